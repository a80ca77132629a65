// The plain MD3 export. What it puts in the records (md3/md3_format.h has their layout):
//
//   header:             name | numFrames F | numTags 0 | numSurfaces | numSkins 0 | ofsFrames 108 |
//                       ofsTags 0 | ofsSurfaces 108 + 56F | ofsEnd (file size)
//   frame, F times:     all zero (bounds, origin, radius, name)
//   surface header:     name "Mesh%3d" of the surface ordinal | numFrames F | numShaders 0/1 |
//                       numVerts V | numTriangles T | ofsTriangles H (176 with a shader record, else 108) |
//                       ofsShaders 108 | ofsSt H + 12T | ofsXyzNormals H + 12T + 8V | ofsEnd H + 12T + 8V + 8VF
//   shader (only with a shader name): name | shaderIndex 0
//   triangle:           the indices a, b, c as c, b, a (the winding reversed)
//   texture coordinate: u, v unchanged
//   vertex, V per frame, frame after frame: x, y, z by md3Coordinate | normal 0
#include "md3/md3_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace tess {

namespace {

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

Md3Writer::Md3Writer(const std::string& modelName, const std::string& outputPath, AnimationState* model_,
                     int32_t sequenceIndex_, const std::string& shaderText, int32_t surfaceCount)
    : Md3Writer(modelName, std::make_unique<FileSink>(outputPath), model_, sequenceIndex_, shaderText, surfaceCount) {
    outputPath_ = outputPath;
}

Md3Writer::Md3Writer(const std::string& modelName, std::unique_ptr<Md3Sink> sink, AnimationState* model_,
                     int32_t sequenceIndex_, const std::string& shaderText, int32_t surfaceCount)
    : shaderName(fieldText(shaderText)), model(model_), sequenceIndex(sequenceIndex_), sink_(std::move(sink)) {
    header_.name = fieldText(modelName);
    header_.surfaces = surfaceCount;
    header_.ofsFrames = md3::kHeaderSize;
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
    s.offsets = md3::surfaceLayout(s.vertices, s.triangles, frames, !shaderName.empty());
    s.size = s.offsets.size;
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
    int64_t total = md3::surfacesOffset(frames);
    for (size_t i = 0; i < geosetTotal; ++i) {
        if (!geosetSelected[i]) continue;
        selected.push_back(static_cast<int32_t>(i));
        total += surfaceLayout(static_cast<int32_t>(i), frames).size;
    }
    if (!md3::addressable(total)) {
        exceedsOffsets_ = true;
        return E_FAIL;
    }

    if (!sink_->expectSize(static_cast<uint64_t>(total))) return E_FAIL;
    header_.frames = frames;
    // The surfaces actually written, which is the count given at construction when the caller
    // counted the selection as it should; a header that promised more would send readers astray.
    header_.surfaces = static_cast<int32_t>(selected.size());
    header_.ofsSurfaces = static_cast<int32_t>(md3::surfacesOffset(frames));
    header_.ofsEnd = static_cast<int32_t>(total);
    md3::putHeader(headerRecord.data(), header_);
    sink_->write(headerRecord);
    frameCount_ = frames;
    writeFrames();

    int32_t k = 0;
    for (int32_t i : selected) {
        // Every surface samples the sequence from freshly placed cursors.
        model->selectSequence(sequenceIndex);
        const int32_t surfaceFrames = currentFrameCount();
        const SurfaceLayout s = surfaceLayout(i, surfaceFrames);
        char name[md3::kNameSize];
        std::snprintf(name, sizeof name, "Mesh%3d", k);
        md3::SurfaceHeader header;
        header.name = name;
        header.frames = surfaceFrames;
        header.shaders = shaderName.empty() ? 0 : 1;
        header.vertices = s.vertices;
        header.triangles = s.triangles;
        // Each surface lies within the file, whose size was found addressable.
        header.ofsTriangles = static_cast<int32_t>(s.offsets.ofsTriangles);
        header.ofsShaders = static_cast<int32_t>(s.offsets.ofsShaders);
        header.ofsTexCoords = static_cast<int32_t>(s.offsets.ofsTexCoords);
        header.ofsVertices = static_cast<int32_t>(s.offsets.ofsVertices);
        header.ofsEnd = static_cast<int32_t>(s.offsets.size);
        md3::putSurfaceHeader(surfaceRecord.data(), header);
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
    md3::putFrame(frameRecord.data(), md3::Frame{});  // no bounds, origin, radius or name
    for (int32_t j = 0; j < frameCount_; ++j) sink_->write(frameRecord);
}

void Md3Writer::writeShader() {
    md3::putShader(shaderRecord.data(), shaderName, 0);
    sink_->write(shaderRecord);
}

void Md3Writer::writeTriangles(int32_t geosetIndex) {
    const Geoset& geoset = model->document().geosets[static_cast<size_t>(geosetIndex)];
    const auto vertexCount = static_cast<int32_t>(geoset.bindVertices.size());
    const size_t indexTotal = geoset.indices.size();
    std::array<uint8_t, md3::kTriangleSize> record{};
    for (size_t t = 0; t + 3 <= indexTotal; t += 3) {
        // A triangle naming a vertex the surface does not have would send a reader out of its array.
        if (!triangleFits(geoset, t, vertexCount)) {
            ++droppedTriangles_;
            continue;
        }
        md3::putTriangle(record.data(), geoset.indices[t], geoset.indices[t + 1], geoset.indices[t + 2]);
        sink_->write(record);
    }
}

void Md3Writer::writeTexCoords(int32_t geosetIndex) {
    const std::vector<GeosetVertex>& vertices = model->document().geosets[static_cast<size_t>(geosetIndex)].bindVertices;
    const size_t vertexCount = vertices.size();
    std::vector<uint8_t>& block = scratch_;
    block.resize(vertexCount * md3::kTexCoordSize);
    for (size_t v = 0; v < vertexCount; ++v)
        md3::putTexCoord(block.data() + v * md3::kTexCoordSize, vertices[v].texCoord[0], vertices[v].texCoord[1]);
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
    block.resize(vertexCount * md3::kVertexSize);
    for (size_t v = 0; v < vertexCount; ++v) {
        int16_t xyz[3];
        for (size_t c = 0; c < 3; ++c) {
            bool clamped = false;
            const int16_t q = md3Coordinate(posed[v].position[c], clamped);
            clampedValues_ += clamped;
            xyz[c] = q;
        }
        md3::putVertex(block.data() + v * md3::kVertexSize, xyz[0], xyz[1], xyz[2], 0);
    }
    sink_->write(block);
}

}  // namespace tess
