/*
 * Writes the MD3 vertex records of the selected geosets while posing the sequence once for all of
 * them where it can. The first surface asked for triggers the replay: its own frames go straight
 * to the sink, and the frames of the other surfaces are encoded into memory in the same pass. Each
 * later surface then hands over its stored bytes and puts the cursors and the animation time back
 * to where the replay ended. A surface that is not listed, is already written or comes with
 * another frame count is posed again frame by frame, as is every surface once memory has run out.
 */
#include "anim/fast_export.h"

#include <algorithm>
#include <new>

#include "anim/key_cursor.h"

namespace tess {

namespace {

// The sign is tested before the cast, since -1 as size_t would be huge and pass as "all
// available". A count of 5 over 3 elements gives 3.
size_t clampedCount(int32_t count, size_t available) {
    return count <= 0 ? 0 : std::min(static_cast<size_t>(count), available);
}

// md3Coordinate, with the common case inline: x * 64 is exact in float as in double, so inside the
// 16-bit range its truncation is the same value.
inline uint16_t coordinate(float x, int64_t& clamped) {
    const float scaled = x * 64.0f;
    // Truncation goes toward zero, so everything strictly between -32769 and 32768 lands in
    // -32768..32767. For example 1.51 scales to 96.64 and gives 96. A NaN fails both comparisons
    // and takes the slow path, as does 600, which scales to 38400.
    if (scaled > -32769.0f && scaled < 32768.0f) return static_cast<uint16_t>(static_cast<int32_t>(scaled));
    bool out = false;
    const int16_t q = md3Coordinate(x, out);
    clamped += out;
    return static_cast<uint16_t>(q);
}

}  // namespace

FastVertexFrames::FastVertexFrames(MdxModel& model, std::span<const uint8_t> geosetSelected)
    : model_(model), poser_(model) {
    // The shorter of the two lists bounds the loop, so every surface index is valid in
    // model_.geosets.
    const size_t total = std::min(clampedCount(model.geosetCount, model.geosets.size()), geosetSelected.size());
    for (size_t i = 0; i < total; ++i)
        if (geosetSelected[i]) surfaces_.push_back(Surface{static_cast<int32_t>(i), {}, 0, false});
    cursors_.resize(model.nodes.size());
}

void FastVertexFrames::attach(Md3Writer& writer) {
    // The callback holds this, so the object must stay alive and in place for as long as the
    // writer may call it.
    writer.setVertexFrameWriter([this](int32_t geosetIndex, int32_t frames, Md3Sink& sink) {
        return write(geosetIndex, frames, sink);
    });
}

size_t FastVertexFrames::vertexCount(int32_t geosetIndex) const {
    const Geoset& geoset = model_.geosets[static_cast<size_t>(geosetIndex)];
    return clampedCount(geoset.vertexCount, geoset.vertices.size());
}

// Encodes the geoset's current vertices; out needs room for vertexCount() records. Coordinates are
// stored low byte first in two's complement: -1.0 becomes -64, written as C0 FF. Returns how many
// coordinates were clamped.
int64_t FastVertexFrames::encode(int32_t geosetIndex, uint8_t* out) const {
    const Geoset& geoset = model_.geosets[static_cast<size_t>(geosetIndex)];
    const size_t n = vertexCount(geosetIndex);
    const GeosetVertex* vertices = geoset.vertices.data();
    int64_t clamped = 0;
    for (size_t v = 0; v < n; ++v, out += kMd3VertexSize) {
        const uint16_t x = coordinate(vertices[v].position[0], clamped);
        const uint16_t y = coordinate(vertices[v].position[1], clamped);
        const uint16_t z = coordinate(vertices[v].position[2], clamped);
        out[0] = static_cast<uint8_t>(x), out[1] = static_cast<uint8_t>(x >> 8);
        out[2] = static_cast<uint8_t>(y), out[3] = static_cast<uint8_t>(y >> 8);
        out[4] = static_cast<uint8_t>(z), out[5] = static_cast<uint8_t>(z >> 8);
        out[6] = out[7] = 0;
    }
    return clamped;
}

int64_t FastVertexFrames::write(int32_t geosetIndex, int32_t frames, Md3Sink& sink) {
    // A written surface no longer matches because its records have been released; asking for it
    // again poses it afresh.
    const auto it = std::find_if(surfaces_.begin(), surfaces_.end(),
                                 [&](const Surface& s) { return s.geoset == geosetIndex && !s.written; });
    if (it == surfaces_.end()) return poseFrameByFrame(geosetIndex, frames, sink);
    if (frames_ < 0) {
        try {
            replay(static_cast<size_t>(it - surfaces_.begin()), frames, sink);
        } catch (const std::bad_alloc&) {
            // Too large to keep: every surface poses its own frames, which needs one frame of memory.
            for (Surface& s : surfaces_) std::vector<uint8_t>().swap(s.records);
            frames_ = -1;
            // With the list empty, later calls find no entry and do not try the large allocation
            // again.
            surfaces_.clear();
            return poseFrameByFrame(geosetIndex, frames, sink);
        }
        it->written = true;
        return it->clamped;
    }
    // The records are laid out for frames_ frames and cannot serve another count.
    if (frames != frames_) return poseFrameByFrame(geosetIndex, frames, sink);
    // The writer has just selected the sequence again; the frame-by-frame path would now pose the
    // same frames and end where the replay ended.
    restoreCursors();
    sink.write(it->records);
    // Swapping with an empty vector gives the memory back at once, where clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(it->records);
    it->written = true;
    return it->clamped;
}

void FastVertexFrames::replay(size_t first, int32_t frames, Md3Sink& sink) {
    // These buffers and the scratch frame are allocated before the first pose and the first write,
    // so running out of memory here leaves the sink untouched for the fallback.
    for (size_t k = 0; k < surfaces_.size(); ++k)
        if (k != first)
            surfaces_[k].records.assign(vertexCount(surfaces_[k].geoset) * kMd3VertexSize * static_cast<size_t>(frames), 0);
    Surface& direct = surfaces_[first];
    scratch_.assign(vertexCount(direct.geoset) * kMd3VertexSize, 0);
    frames_ = frames;

    const int32_t start = model_.sequenceStart, end = model_.sequenceEnd;
    int32_t leading = 0;  // frames before the first that poses
    for (int32_t j = 0; j < frames; ++j) {
        const int32_t time = md3PoseTime(md3SampleTime(j, frames, start, end));
        // Widened to 64 bits because the difference of two int32_t times can overflow.
        const int64_t relative = static_cast<int64_t>(time) - model_.sequenceStart;
        const bool posed = relative >= 0 && relative <= static_cast<int64_t>(model_.sequenceEnd) - model_.sequenceStart;
        poser_.poseAtTime(time);
        // Counts only the unbroken run of unposed frames at the start: if frames 0 and 1 do not
        // pose and 2 does, it stays 2. A later unposed frame is stored at once, since it repeats
        // the last pose.
        if (!posed && leading == j) ++leading;

        direct.clamped += encode(direct.geoset, scratch_.data());
        sink.write(scratch_);
        if (leading > j) continue;
        for (size_t k = 0; k < surfaces_.size(); ++k) {
            if (k == first) continue;
            Surface& s = surfaces_[k];
            const size_t frameBytes = vertexCount(s.geoset) * kMd3VertexSize;
            s.clamped += encode(s.geoset, s.records.data() + frameBytes * static_cast<size_t>(j));
        }
    }
    // Frames before the first pose show the vertices as their surface found them: the first surface
    // the state before the export, every later one the state the surface before it left, which is
    // the state now.
    for (size_t k = 0; k < surfaces_.size(); ++k) {
        if (k == first) continue;
        Surface& s = surfaces_[k];
        const size_t frameBytes = vertexCount(s.geoset) * kMd3VertexSize;
        for (int32_t j = 0; j < leading; ++j)
            s.clamped += encode(s.geoset, s.records.data() + frameBytes * static_cast<size_t>(j));
    }
    saveCursors();
}

int64_t FastVertexFrames::poseFrameByFrame(int32_t geosetIndex, int32_t frames, Md3Sink& sink) {
    scratch_.resize(vertexCount(geosetIndex) * kMd3VertexSize);
    int64_t clamped = 0;
    for (int32_t j = 0; j < frames; ++j) {
        poser_.poseAtTime(md3PoseTime(md3SampleTime(j, frames, model_.sequenceStart, model_.sequenceEnd)));
        clamped += encode(geosetIndex, scratch_.data());
        sink.write(scratch_);
    }
    return clamped;
}

// Keeps what stepping changes, in the order rotation, translation, scaling, alpha, which
// restoreCursors must read back alike. Alpha has no factor.
void FastVertexFrames::saveCursors() {
    for (size_t i = 0; i < cursors_.size() && i < model_.nodes.size(); ++i) {
        const ModelNode& n = model_.nodes[i];
        cursors_[i] = Cursors{{n.rotationKey, n.translationKey, n.scalingKey, n.alphaKey},
                              {n.rotationNextKey, n.translationNextKey, n.scalingNextKey, n.alphaNextKey},
                              {n.rotationFactor, n.translationFactor, n.scalingFactor}};
    }
    animationTime_ = model_.animationTime;
}

void FastVertexFrames::restoreCursors() {
    for (size_t i = 0; i < cursors_.size() && i < model_.nodes.size(); ++i) {
        ModelNode& n = model_.nodes[i];
        const Cursors& c = cursors_[i];
        n.rotationKey = c.key[0], n.translationKey = c.key[1], n.scalingKey = c.key[2], n.alphaKey = c.key[3];
        n.rotationNextKey = c.next[0], n.translationNextKey = c.next[1], n.scalingNextKey = c.next[2],
        n.alphaNextKey = c.next[3];
        n.rotationFactor = c.factor[0], n.translationFactor = c.factor[1], n.scalingFactor = c.factor[2];
    }
    model_.animationTime = animationTime_;
}

}  // namespace tess
