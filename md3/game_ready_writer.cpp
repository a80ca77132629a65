/*
 * Lays out the MD3 file and fills it by position. layoutGameReady computes where each block
 * starts, writeGameReadyHead writes the header and each surface's unchanging data, and FrameWriter
 * fills the gaps left for frame records, tags and vertices. Frames are encoded into memory in
 * batches because one frame's data is spread over all those blocks. Surfaces must not change once
 * the layout is made, since sizes, offsets and vertex order all come from them.
 */
#include "md3/game_ready_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tess::md3 {
namespace {

// The last argument reserves room for a shader record, so the shader must already be set here and
// must match what surfaceFixedPart sees later.
SurfaceLayout layoutOf(const Surface& s, int64_t frames) {
    return surfaceLayout(static_cast<int64_t>(s.vertexCount()), static_cast<int64_t>(s.triangleCount()), frames,
                         !s.shader.empty());
}

// Saturating sum of block lengths.
int64_t plus(int64_t a, int64_t b) {
    // A negative length gives -1, which carries through every later sum. With that case gone b is
    // not negative, so the subtraction below cannot overflow.
    if (a < 0 || b < 0) return -1;
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

// The bounds of what the frame draws, their centre, and a radius from it that holds every vertex.
Frame frameRecord(const std::vector<std::vector<VertexSample>>& vertices, const std::string& name) {
    // The bounds start inverted, so the first vertex replaces both ends on each axis.
    int32_t lo[3] = {32767, 32767, 32767}, hi[3] = {-32768, -32768, -32768};
    bool any = false;
    for (const std::vector<VertexSample>& surface : vertices) {
        for (const VertexSample& v : surface)
            for (int k = 0; k < 3; ++k) lo[k] = std::min<int32_t>(lo[k], v.xyz[k]), hi[k] = std::max<int32_t>(hi[k], v.xyz[k]);
        any = any || !surface.empty();
    }
    Frame frame;
    frame.name = name;
    // Without vertices the bounds are still inverted, so the record keeps its defaults apart from
    // the name.
    if (!any) return frame;
    for (int k = 0; k < 3; ++k) {
        // Positions are stored in steps of 1/64: lo -64 and hi 192 give minimum -1, maximum 3 and
        // origin 1.
        frame.minimum[k] = static_cast<float>(lo[k] / kXyzScale);
        frame.maximum[k] = static_cast<float>(hi[k] / kXyzScale);
        // Exact: a multiple of 1/128.
        frame.origin[k] = static_cast<float>((lo[k] + hi[k]) / (2 * kXyzScale));
    }
    double farthest = 0;
    for (const std::vector<VertexSample>& surface : vertices) {
        for (const VertexSample& v : surface) {
            double d2 = 0;
            for (int k = 0; k < 3; ++k) {
                const double d = v.xyz[k] / kXyzScale - frame.origin[k];
                d2 += d * d;
            }
            farthest = std::max(farthest, d2);
        }
    }
    const double exact = std::sqrt(farthest);
    frame.radius = static_cast<float>(exact);
    // Rounding to float may have made the radius slightly too small, leaving the farthest vertex
    // outside, so it moves up to the next float.
    if (static_cast<double>(frame.radius) < exact)
        frame.radius = std::nextafter(frame.radius, std::numeric_limits<float>::infinity());
    return frame;
}

// The surface's header, shader, triangles and texture coordinates: everything but its vertex frames.
std::vector<uint8_t> surfaceFixedPart(const MdxDocument& model, const std::vector<GeosetFrames>& sources,
                                      const Surface& surface, const SurfaceLayout& offsets, int64_t frames) {
    // The buffer ends where the vertex frames begin, so writing it does not touch them. Bytes that
    // no record fills stay zero.
    std::vector<uint8_t> bytes(static_cast<size_t>(offsets.ofsVertices), 0);
    SurfaceHeader header;
    header.name = surface.name;
    header.frames = static_cast<int32_t>(frames);
    header.shaders = surface.shader.empty() ? 0 : 1;
    header.vertices = static_cast<int32_t>(surface.vertexCount());
    header.triangles = static_cast<int32_t>(surface.triangleCount());
    header.ofsTriangles = static_cast<int32_t>(offsets.ofsTriangles);
    header.ofsShaders = static_cast<int32_t>(offsets.ofsShaders);
    header.ofsTexCoords = static_cast<int32_t>(offsets.ofsTexCoords);
    header.ofsVertices = static_cast<int32_t>(offsets.ofsVertices);
    // The end offset counts the vertex frames too, although they are not in this buffer.
    header.ofsEnd = static_cast<int32_t>(offsets.size);
    putSurfaceHeader(bytes.data(), header);
    if (!surface.shader.empty()) putShader(bytes.data() + offsets.ofsShaders, surface.shader, 0);
    uint8_t* tri = bytes.data() + offsets.ofsTriangles;
    uint8_t* st = bytes.data() + offsets.ofsTexCoords;
    // Piece indices start at 0, so each piece is shifted by the vertices before it: after a piece
    // of 100, index 7 becomes 107. The two write pointers run on across pieces in the same way.
    uint32_t base = 0;
    for (const SurfacePiece& piece : surface.pieces) {
        const Geoset& geoset = model.geosets[static_cast<size_t>(sources[piece.source].geoset)];
        for (size_t t = 0; t + 3 <= piece.triangles.size(); t += 3, tri += kTriangleSize)
            putTriangle(tri, base + static_cast<uint32_t>(piece.triangles[t]), base + static_cast<uint32_t>(piece.triangles[t + 1]),
                        base + static_cast<uint32_t>(piece.triangles[t + 2]));
        // Texture coordinates follow the same piece and vertex order as encodeFrame, so one index
        // finds both. A separated corner repeats the coordinates of the vertex it copies.
        for (int32_t v : piece.vertices) {
            const GeosetVertex& vertex = geoset.bindVertices[static_cast<size_t>(v)];
            putTexCoord(st, vertex.texCoord[0], vertex.texCoord[1]);
            st += kTexCoordSize;
        }
        base += static_cast<uint32_t>(piece.vertices.size());
    }
    return bytes;
}

}  // namespace

GameReadyLayout layoutGameReady(const std::vector<Surface>& surfaces, int64_t frames, int64_t tagsPerFrame) {
    GameReadyLayout layout;
    layout.frames = frames;
    layout.tagsPerFrame = tagsPerFrame;
    layout.ofsTags = surfacesOffset(frames);
    layout.ofsSurfaces = plus(layout.ofsTags, blockSize(kTagSize, tagsPerFrame, frames));
    int64_t at = layout.ofsSurfaces;
    for (const Surface& s : surfaces) {
        // Each start is recorded before its surface's size is added, so the final value of at is
        // the end of the file.
        layout.surfaceAt.push_back(at);
        layout.surfaces.push_back(layoutOf(s, frames));
        at = plus(at, layout.surfaces.back().size);
    }
    layout.size = at;
    return layout;
}

void writeGameReadyHead(const MdxDocument& model, const std::vector<GeosetFrames>& sources,
                        const std::vector<Surface>& surfaces, const GameReadyLayout& layout, const std::string& modelName,
                        PositionedOutput& out) {
    Header header;
    header.name = modelName;
    header.frames = static_cast<int32_t>(layout.frames);
    header.tags = static_cast<int32_t>(layout.tagsPerFrame);
    header.surfaces = static_cast<int32_t>(surfaces.size());
    header.ofsFrames = static_cast<int32_t>(layout.ofsFrames);
    // The header holds 32-bit offsets, so layout.size must fit in 32 bits before this is called.
    header.ofsTags = static_cast<int32_t>(layout.ofsTags);
    header.ofsSurfaces = static_cast<int32_t>(layout.ofsSurfaces);
    header.ofsEnd = static_cast<int32_t>(layout.size);
    uint8_t record[kHeaderSize];
    putHeader(record, header);
    out.writeAt(0, record);
    for (size_t s = 0; s < surfaces.size(); ++s)
        out.writeAt(layout.surfaceAt[s], surfaceFixedPart(model, sources, surfaces[s], layout.surfaces[s], layout.frames));
}

FrameWriter::FrameWriter(const std::vector<Surface>& surfaces, const GameReadyLayout& layout, PositionedOutput& out)
    : surfaces_(surfaces), layout_(layout), out_(out), vertices_(surfaces.size()), surfaceBytes_(surfaces.size()) {
    // Bytes that one frame adds across all blocks: its record, its tags and every surface's
    // vertices.
    int64_t frameBytes = kFrameSize + layout.tagsPerFrame * kTagSize;
    for (const Surface& s : surfaces) frameBytes += static_cast<int64_t>(s.vertexCount()) * kVertexSize;
    // A frame larger than kBatchBytes divides to 0 and is raised to 1. write relies on this, as a
    // batch of 0 would never advance its loop.
    batch_ = std::clamp<int64_t>(kBatchBytes / std::max<int64_t>(frameBytes, 1), 1, kMaxBatchFrames);
}

void FrameWriter::write(int64_t first, int64_t count, std::vector<GeosetFrames>& sources,
                        const std::function<void(int64_t)>& nextFrame, const std::function<std::string(int64_t)>& frameName,
                        const std::function<Tag(int64_t, int64_t)>& frameTag) {
    for (int64_t done = 0; done < count;) {
        // The last batch may be short: 40 frames in batches of 16 go as 16, 16 and 8. The buffers
        // are resized to match, so a write carries no stale frames from the batch before.
        const int64_t n = std::min(batch_, count - done);
        frameBytes_.resize(static_cast<size_t>(n) * kFrameSize);
        tagBytes_.resize(static_cast<size_t>(n * layout_.tagsPerFrame) * kTagSize);
        for (size_t s = 0; s < surfaces_.size(); ++s)
            surfaceBytes_[s].resize(static_cast<size_t>(n) * surfaces_[s].vertexCount() * kVertexSize);
        // Frames are encoded strictly in ascending order, which suits a sampler that poses them in
        // turn. The first argument is the frame's number in the file, the second its slot in this
        // batch.
        for (int64_t k = 0; k < n; ++k) encodeFrame(first + done + k, k, sources, nextFrame, frameName, frameTag);
        // Consecutive frames lie one after another in every block: one write per block and batch.
        const int64_t f = first + done;
        // Offsets use the frame's number in the file, not its place in this call, so a call
        // covering frames 100 to 199 lands in its own range of every block.
        out_.writeAt(layout_.ofsFrames + f * kFrameSize, frameBytes_);
        if (layout_.tagsPerFrame > 0) out_.writeAt(layout_.ofsTags + f * layout_.tagsPerFrame * kTagSize, tagBytes_);
        for (size_t s = 0; s < surfaces_.size(); ++s) {
            const auto frameSize = static_cast<int64_t>(surfaces_[s].vertexCount()) * kVertexSize;
            out_.writeAt(layout_.surfaceAt[s] + layout_.surfaces[s].ofsVertices + f * frameSize, surfaceBytes_[s]);
        }
        done += n;
    }
}

void FrameWriter::encodeFrame(int64_t f, int64_t slot, std::vector<GeosetFrames>& sources,
                              const std::function<void(int64_t)>& nextFrame,
                              const std::function<std::string(int64_t)>& frameName,
                              const std::function<Tag(int64_t, int64_t)>& frameTag) {
    // Must come first: the loop below reads samples and hidden flags from sources, which have to
    // hold frame f by then.
    nextFrame(f);
    for (size_t s = 0; s < surfaces_.size(); ++s) {
        std::vector<VertexSample>& all = vertices_[s];
        all.clear();
        for (const SurfacePiece& p : surfaces_[s].pieces) {
            // Evaluated piece by piece because triangle indices and owners belong to one piece and
            // its source. Hidden groups therefore do not join across merged geosets.
            evaluator_.evaluate(p.vertices, p.owners, p.triangles, sources[p.source], piece_);
            all.insert(all.end(), piece_.begin(), piece_.end());
        }
    }
    // The bounds are taken after hidden triangles have collapsed, so they enclose the positions
    // that are actually written.
    putFrame(frameBytes_.data() + slot * kFrameSize, frameRecord(vertices_, frameName(f)));
    // Tags are stored frame by frame: with 3 tags per frame, tag 1 of slot 2 is record 7 of the
    // batch.
    for (int64_t i = 0; i < layout_.tagsPerFrame; ++i)
        putTag(tagBytes_.data() + (slot * layout_.tagsPerFrame + i) * kTagSize, frameTag(f, i));
    for (size_t s = 0; s < surfaces_.size(); ++s) {
        // evaluate returns one sample per piece vertex, so this size equals the vertexCount that
        // write used to size the buffer.
        uint8_t* r = surfaceBytes_[s].data() + static_cast<size_t>(slot) * vertices_[s].size() * kVertexSize;
        for (const VertexSample& v : vertices_[s]) {
            putVertex(r, v.xyz[0], v.xyz[1], v.xyz[2], v.normal);
            r += kVertexSize;
        }
    }
}

}  // namespace tess::md3
