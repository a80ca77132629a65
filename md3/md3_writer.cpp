// The plain MD3 export. Record layouts (little-endian; surface offsets relative to the surface header):
//
//   header, 108 bytes:  0 "IDP3" | 4 version 15 | 8 name[64] | 72 flags 0 | 76 numFrames F | 80 numTags 0 |
//                       84 numSurfaces | 88 numSkins 0 | 92 ofsFrames 108 | 96 ofsTags 0 |
//                       100 ofsSurfaces 108 + 56F | 104 ofsEnd (file size)
//   frame, 56 bytes, F times: all zero (bounds, origin, radius, name)
//   surface header, 108 bytes: 0 "IDP3" | 4 name[64] "Mesh%3d" of the surface ordinal | 68 flags 0 |
//                       72 numFrames F | 76 numShaders 0/1 | 80 numVerts V | 84 numTriangles T |
//                       88 ofsTriangles H (176 with a shader record, else 108) | 92 ofsShaders 108 |
//                       96 ofsSt H + 12T | 100 ofsXyzNormals H + 12T + 8V | 104 ofsEnd H + 12T + 8V + 8VF
//   shader, 68 bytes (only with a shader name): name[64] | 64 shaderIndex 0
//   triangle, 12 bytes: int32 c, b, a for the indices a, b, c (the winding reversed)
//   texture coordinate, 8 bytes: u, v as floats, unchanged
//   vertex, 8 bytes, V per frame, frame after frame: int16 x, y, z in 1/64 units | normal 0, 0
#include "md3/md3_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace tess {

namespace {

template <size_t N>
void putI32(std::array<uint8_t, N>& record, size_t offset, int64_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void putU32(uint8_t* out, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A fixed text field: the text (already known to fit) followed by zeros.
template <size_t N>
void putText(std::array<uint8_t, N>& record, size_t offset, size_t width, const std::string& text) {
    std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), width, uint8_t{0});
    std::copy_n(text.begin(), std::min(text.size(), width - 1), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Texts are zero-terminated; one of 64 characters or more does not fit a name field and is dropped.
std::string fieldText(const std::string& text) {
    std::string s(text.c_str());
    return s.size() < 64 ? s : std::string();
}

size_t clampedCount(int32_t count, size_t available) {
    return count <= 0 ? 0 : std::min(static_cast<size_t>(count), available);
}

}  // namespace

int32_t md3FrameCount(int32_t sequenceStart, int32_t sequenceEnd, int32_t framesPerSecond) {
    const double frames =
        static_cast<double>(static_cast<int64_t>(sequenceEnd) - sequenceStart) * framesPerSecond * 0.001;
    if (!(frames > 0)) return 0;
    return static_cast<int32_t>(std::min(frames, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

float md3SampleTime(int32_t j, int32_t frameCount, int32_t sequenceStart, int32_t sequenceEnd) {
    if (frameCount <= 1) return static_cast<float>(sequenceStart);
    const double duration = static_cast<double>(static_cast<int64_t>(sequenceEnd) - sequenceStart);
    return static_cast<float>((j / (frameCount - 1.0)) * duration + sequenceStart);
}

int32_t md3PoseTime(float timeMs) {
    if (std::isnan(timeMs)) return 0;
    const double t = std::trunc(static_cast<double>(timeMs));
    if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(t);
}

int16_t md3Coordinate(float value, bool& clamped) {
    const double scaled = std::trunc(static_cast<double>(value) * 64.0);
    clamped = !(scaled >= -32768.0 && scaled <= 32767.0);
    if (std::isnan(scaled)) return 0;
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

Md3Writer::Md3Writer(const std::string& modelName, const std::string& outputPath, AnimationState* model_,
                     int32_t sequenceIndex_, const std::string& shaderText, int32_t surfaceCount)
    : Md3Writer(modelName, std::make_unique<FileSink>(outputPath), model_, sequenceIndex_, shaderText, surfaceCount) {
    outputPath_ = outputPath;
}

Md3Writer::Md3Writer(const std::string& modelName, std::unique_ptr<Md3Sink> sink, AnimationState* model_,
                     int32_t sequenceIndex_, const std::string& shaderText, int32_t surfaceCount)
    : shaderName(fieldText(shaderText)), model(model_), sequenceIndex(sequenceIndex_), sink_(std::move(sink)) {
    std::memcpy(headerRecord.data(), "IDP3", 4);
    putI32(headerRecord, 4, 15);
    putText(headerRecord, 8, 64, fieldText(modelName));
    putI32(headerRecord, 76, 0);
    putI32(headerRecord, 80, 0);
    putI32(headerRecord, 84, surfaceCount);
    putI32(headerRecord, 88, 0);
    putI32(headerRecord, 92, kMd3HeaderSize);
    putI32(headerRecord, 96, 0);
}

void Md3Writer::pose(int32_t timeMs) {
    if (poser_)
        poser_(timeMs);
    else
        model->poseAtTime(timeMs);
}

int32_t Md3Writer::currentFrameCount() const {
    if (staticBindPose_) return 1;
    return md3FrameCount(model->sequenceStart, model->sequenceEnd, framesPerSecond);
}

bool Md3Writer::triangleFits(const Geoset& geoset, size_t first, int32_t vertexCount) const {
    for (size_t k = first; k < first + 3; ++k)
        if (geoset.indices[k] >= vertexCount) return false;
    return true;
}

Md3Writer::SurfaceLayout Md3Writer::surfaceLayout(int32_t geosetIndex, int32_t frames) const {
    const Geoset& geoset = model->document().geosets[static_cast<size_t>(geosetIndex)];
    SurfaceLayout s;
    s.vertices = static_cast<int32_t>(geoset.bindVertices.size());
    const size_t indexTotal = geoset.indices.size();
    for (size_t t = 0; t + 3 <= indexTotal; t += 3)
        if (triangleFits(geoset, t, s.vertices)) ++s.triangles;
    const int64_t h = kMd3SurfaceHeaderSize + (shaderName.empty() ? 0 : kMd3ShaderSize);
    s.size = h + int64_t{kMd3TriangleSize} * s.triangles + int64_t{kMd3TexCoordSize} * s.vertices +
             int64_t{kMd3VertexSize} * s.vertices * frames;
    return s;
}

HRESULT Md3Writer::writeFile(std::span<const uint8_t> geosetSelected, int32_t geosetCount) {
    frameCount_ = surfacesWritten_ = droppedTriangles_ = 0;
    bytesWritten_ = 0;
    clampedValues_ = 0;
    exceedsOffsets_ = false;
    if (!sink_ || !sink_->isOpen() || model == nullptr) return E_FAIL;

    const MdxDocument& document = model->document();
    const size_t sequencesAvailable = document.sequences.size();
    staticBindPose_ = sequenceIndex < 0 || static_cast<size_t>(sequenceIndex) >= sequencesAvailable;
    // The frame count comes from the current interval; selecting the exported sequence first keeps
    // the header's count equal to the surfaces' even when the caller left another one current.
    model->selectSequence(sequenceIndex);
    const int32_t frames = currentFrameCount();

    const size_t geosetTotal =
        std::min({clampedCount(geosetCount, document.geosets.size()), document.geosets.size(), geosetSelected.size()});
    std::vector<int32_t> selected;
    int64_t total = kMd3HeaderSize + int64_t{kMd3FrameSize} * frames;
    for (size_t i = 0; i < geosetTotal; ++i) {
        if (!geosetSelected[i]) continue;
        selected.push_back(static_cast<int32_t>(i));
        total += surfaceLayout(static_cast<int32_t>(i), frames).size;
    }
    // Every offset of the format is a signed 32-bit value.
    if (total > std::numeric_limits<int32_t>::max()) {
        exceedsOffsets_ = true;
        return E_FAIL;
    }

    putI32(headerRecord, 76, frames);
    // The surfaces actually written, which is the count given at construction when the caller
    // counted the selection as it should; a header that promised more would send readers astray.
    putI32(headerRecord, 84, static_cast<int64_t>(selected.size()));
    putI32(headerRecord, 100, kMd3HeaderSize + int64_t{kMd3FrameSize} * frames);
    putI32(headerRecord, 104, total);
    sink_->write(headerRecord);
    frameCount_ = frames;
    writeFrames();

    int32_t k = 0;
    for (int32_t i : selected) {
        // Every surface samples the sequence from freshly placed cursors.
        model->selectSequence(sequenceIndex);
        const int32_t surfaceFrames = currentFrameCount();
        const SurfaceLayout s = surfaceLayout(i, surfaceFrames);
        const int32_t h = kMd3SurfaceHeaderSize + (shaderName.empty() ? 0 : kMd3ShaderSize);
        char name[64];
        std::snprintf(name, sizeof name, "Mesh%3d", k);
        surfaceRecord.fill(0);
        std::memcpy(surfaceRecord.data(), "IDP3", 4);
        putText(surfaceRecord, 4, 64, name);
        putI32(surfaceRecord, 72, surfaceFrames);
        putI32(surfaceRecord, 76, shaderName.empty() ? 0 : 1);
        putI32(surfaceRecord, 80, s.vertices);
        putI32(surfaceRecord, 84, s.triangles);
        putI32(surfaceRecord, 88, h);
        putI32(surfaceRecord, 92, kMd3SurfaceHeaderSize);
        putI32(surfaceRecord, 96, h + int64_t{kMd3TriangleSize} * s.triangles);
        putI32(surfaceRecord, 100, h + int64_t{kMd3TriangleSize} * s.triangles + int64_t{kMd3TexCoordSize} * s.vertices);
        putI32(surfaceRecord, 104, s.size);
        sink_->write(surfaceRecord);
        if (!shaderName.empty()) writeShader();
        writeTriangles(i);
        writeTexCoords(i);
        writeVertexFrames(i);
        ++k;
    }
    surfacesWritten_ = k;

    // The layout was computed before the first byte; a file that disagrees with it is never kept.
    if (sink_->size() != static_cast<uint64_t>(total)) return E_FAIL;
    const HRESULT hr = sink_->finish();
    if (failed(hr)) return hr;
    bytesWritten_ = static_cast<uint64_t>(total);
    return S_OK;
}

void Md3Writer::writeFrames() {
    for (int32_t j = 0; j < frameCount_; ++j) sink_->write(frameRecord);
}

void Md3Writer::writeShader() {
    shaderRecord.fill(0);
    putText(shaderRecord, 0, 64, shaderName);
    sink_->write(shaderRecord);
}

void Md3Writer::writeTriangles(int32_t geosetIndex) {
    const Geoset& geoset = model->document().geosets[static_cast<size_t>(geosetIndex)];
    const auto vertexCount = static_cast<int32_t>(geoset.bindVertices.size());
    const size_t indexTotal = geoset.indices.size();
    std::array<uint8_t, kMd3TriangleSize> record{};
    for (size_t t = 0; t + 3 <= indexTotal; t += 3) {
        // A triangle naming a vertex the surface does not have would send a reader out of its array.
        if (!triangleFits(geoset, t, vertexCount)) {
            ++droppedTriangles_;
            continue;
        }
        putU32(record.data() + 0, geoset.indices[t + 2]);
        putU32(record.data() + 4, geoset.indices[t + 1]);
        putU32(record.data() + 8, geoset.indices[t]);
        sink_->write(record);
    }
}

void Md3Writer::writeTexCoords(int32_t geosetIndex) {
    const std::vector<GeosetVertex>& vertices = model->document().geosets[static_cast<size_t>(geosetIndex)].bindVertices;
    const size_t vertexCount = vertices.size();
    std::vector<uint8_t>& block = scratch_;
    block.resize(vertexCount * kMd3TexCoordSize);
    for (size_t v = 0; v < vertexCount; ++v) {
        putU32(block.data() + v * kMd3TexCoordSize, std::bit_cast<uint32_t>(vertices[v].texCoord[0]));
        putU32(block.data() + v * kMd3TexCoordSize + 4, std::bit_cast<uint32_t>(vertices[v].texCoord[1]));
    }
    sink_->write(block);
}

void Md3Writer::writeVertexFrames(int32_t geosetIndex) {
    const int32_t frames = currentFrameCount();
    if (frameWriter_) {
        clampedValues_ += frameWriter_(geosetIndex, frames, *sink_);
        return;
    }
    for (int32_t j = 0; j < frames; ++j)
        writeVertexFrame(geosetIndex, md3SampleTime(j, frames, model->sequenceStart, model->sequenceEnd));
}

void Md3Writer::writeVertexFrame(int32_t geosetIndex, float timeMs) {
    pose(md3PoseTime(timeMs));  // poses every geoset; only this one is read
    const std::vector<GeosetVertex>& posed = model->vertices[static_cast<size_t>(geosetIndex)];
    const size_t vertexCount = posed.size();
    std::vector<uint8_t>& block = scratch_;
    block.resize(vertexCount * kMd3VertexSize);
    for (size_t v = 0; v < vertexCount; ++v) {
        uint8_t* out = block.data() + v * kMd3VertexSize;
        for (size_t c = 0; c < 3; ++c) {
            bool clamped = false;
            const int16_t q = md3Coordinate(posed[v].position[c], clamped);
            clampedValues_ += clamped;
            out[2 * c] = static_cast<uint8_t>(static_cast<uint16_t>(q));
            out[2 * c + 1] = static_cast<uint8_t>(static_cast<uint16_t>(q) >> 8);
        }
        out[6] = out[7] = 0;
    }
    sink_->write(block);
}

}  // namespace tess
