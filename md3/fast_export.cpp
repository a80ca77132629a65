#include "md3/fast_export.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "md3/md3_format.h"

namespace tess {

// The MD3 vertex records written straight from posed positions.
namespace fast = md3::fast;
constexpr size_t kMd3VertexSize = md3::kVertexSize;

namespace {

size_t clampedCount(int32_t count, size_t available) {
    return count <= 0 ? 0 : std::min(static_cast<size_t>(count), available);
}

bool posesAt(const MdxModel& model, int32_t time) {
    const int64_t relative = static_cast<int64_t>(time) - model.sequenceStart;
    return relative >= 0 && relative <= static_cast<int64_t>(model.sequenceEnd) - model.sequenceStart;
}

// Room for the records kept until their surface is written. Large stores ask for huge pages: the
// records are written once and read once, and faulting in small pages would cost more than
// encoding them.
uint8_t* allocateStore(size_t bytes) {
    constexpr size_t kHugePage = size_t{2} << 20;
    if (bytes < 2 * kHugePage) return static_cast<uint8_t*>(std::malloc(bytes));
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(kHugePage, rounded));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

}  // namespace

void FastVertexFrames::Free::operator()(uint8_t* p) const { std::free(p); }

FastVertexFrames::FastVertexFrames(MdxModel& model, std::span<const uint8_t> geosetSelected)
    : model_(model), poser_(model) {
    const size_t total = std::min(clampedCount(model.geosetCount, model.geosets.size()), geosetSelected.size());
    for (size_t i = 0; i < total; ++i)
        if (geosetSelected[i]) surfaces_.push_back(Surface{static_cast<int32_t>(i), 0, nullptr, 0, false});
    cursors_.resize(model.nodes.size());
}

void FastVertexFrames::attach(Md3Writer& writer) {
    writer.setVertexFrameWriter([this](int32_t geosetIndex, int32_t frames, Md3Sink& sink) {
        return write(geosetIndex, frames, sink);
    });
}

size_t FastVertexFrames::vertexCount(int32_t geosetIndex) const {
    const Geoset& geoset = model_.geosets[static_cast<size_t>(geosetIndex)];
    return clampedCount(geoset.vertexCount, geoset.vertices.size());
}

int64_t FastVertexFrames::encode(int32_t geosetIndex, uint8_t* out, size_t from) const {
    const GeosetVertex* vertices = model_.geosets[static_cast<size_t>(geosetIndex)].vertices.data();
    const size_t n = vertexCount(geosetIndex);
    int64_t clamped = 0;
    for (size_t v = from; v < n; ++v) fast::encodeRecord(vertices[v].position, out + v * kMd3VertexSize, clamped);
    return clamped;
}

int64_t FastVertexFrames::write(int32_t geosetIndex, int32_t frames, Md3Sink& sink) {
    const auto it = std::find_if(surfaces_.begin(), surfaces_.end(),
                                 [&](const Surface& s) { return s.geoset == geosetIndex && !s.written; });
    if (it == surfaces_.end()) return poseFrameByFrame(geosetIndex, frames, sink);
    if (frames_ < 0) {
        if (!replay(static_cast<size_t>(it - surfaces_.begin()), frames, sink)) {
            // Too large to keep: every surface poses its own frames, which needs one frame of memory.
            surfaces_.clear();
            return poseFrameByFrame(geosetIndex, frames, sink);
        }
        it->written = true;
        return it->clamped;
    }
    if (frames != frames_) return poseFrameByFrame(geosetIndex, frames, sink);
    // The writer has just selected the sequence again; the frame-by-frame path would now pose the
    // same frames and end where the replay ended.
    restoreCursors();
    sink.write(std::span<const uint8_t>(it->records, it->frameBytes * static_cast<size_t>(frames)));
    it->records = nullptr;
    it->written = true;
    if (std::none_of(surfaces_.begin(), surfaces_.end(), [](const Surface& s) { return s.records; })) store_.reset();
    return it->clamped;
}

bool FastVertexFrames::replay(size_t first, int32_t frames, Md3Sink& sink) {
    size_t kept = 0;
    for (size_t k = 0; k < surfaces_.size(); ++k) {
        surfaces_[k].frameBytes = vertexCount(surfaces_[k].geoset) * kMd3VertexSize;
        if (k != first) kept += surfaces_[k].frameBytes * static_cast<size_t>(frames);
    }
    // Everything is allocated before the first pose and the first byte, so that running short of
    // memory leaves nothing half done.
    std::vector<int32_t> times;
    std::vector<uint8_t*> targets;
    std::vector<int64_t> clamped, frameClamped;
    try {
        if (kept > 0) {
            store_.reset(allocateStore(kept));
            if (!store_) return false;
        }
        scratch_.assign(surfaces_[first].frameBytes, 0);
        times.resize(static_cast<size_t>(frames));
        targets.assign(model_.geosets.size(), nullptr);
        clamped.assign(model_.geosets.size(), 0);
        frameClamped.assign(surfaces_.size(), 0);  // of each surface's latest frame
    } catch (const std::bad_alloc&) {
        store_.reset();
        return false;
    }
    uint8_t* at = store_.get();
    for (size_t k = 0; k < surfaces_.size(); ++k) {
        if (k == first) continue;
        surfaces_[k].records = at;
        at += surfaces_[k].frameBytes * static_cast<size_t>(frames);
    }
    const auto frameOf = [&](size_t k, int32_t j) {
        return k == first ? scratch_.data() : surfaces_[k].records + surfaces_[k].frameBytes * static_cast<size_t>(j);
    };
    frames_ = frames;

    const int32_t start = model_.sequenceStart, end = model_.sequenceEnd;
    int32_t firstPosed = -1, lastPosed = -1;
    for (int32_t j = 0; j < frames; ++j) {
        times[static_cast<size_t>(j)] = md3PoseTime(md3SampleTime(j, frames, start, end));
        if (!posesAt(model_, times[static_cast<size_t>(j)])) continue;
        if (firstPosed < 0) firstPosed = j;
        lastPosed = j;
    }

    for (int32_t j = 0; j < frames; ++j) {
        const int32_t time = times[static_cast<size_t>(j)];
        const bool posed = posesAt(model_, time);
        if (posed && j != lastPosed) {
            // The model's vertices are not needed until the last pose: records straight from the pose.
            for (size_t k = 0; k < surfaces_.size(); ++k) {
                targets[static_cast<size_t>(surfaces_[k].geoset)] = frameOf(k, j);
                clamped[static_cast<size_t>(surfaces_[k].geoset)] = 0;
            }
            poser_.poseRecords(time, targets, clamped);
            for (size_t k = 0; k < surfaces_.size(); ++k) {
                const int32_t g = surfaces_[k].geoset;
                // Vertices that posing does not rewrite keep what the model holds.
                frameClamped[k] = clamped[static_cast<size_t>(g)] + encode(g, frameOf(k, j), poser_.posedVertexCount(g));
            }
        } else {
            poser_.poseAtTime(time);  // the last pose in full, leaving the model's vertices; otherwise only animationTime
            for (size_t k = 0; k < surfaces_.size(); ++k) {
                if (k != first && j < firstPosed) continue;  // filled once the replay is done
                if (posed || j < firstPosed || firstPosed < 0)
                    frameClamped[k] = encode(surfaces_[k].geoset, frameOf(k, j));
                else if (k != first)  // no pose since the last frame: the same records again
                    std::copy_n(frameOf(k, j - 1), surfaces_[k].frameBytes, frameOf(k, j));
            }
        }
        for (size_t k = 0; k < surfaces_.size(); ++k)
            if (k == first || j >= firstPosed) surfaces_[k].clamped += frameClamped[k];
        sink.write(scratch_);
    }
    // Frames before the first pose show the vertices as their surface found them: the first surface
    // the state before the export, every later one the state the surface before it left, which is
    // the state now.
    for (size_t k = 0; k < surfaces_.size(); ++k) {
        if (k == first) continue;
        for (int32_t j = 0; j < firstPosed; ++j) surfaces_[k].clamped += encode(surfaces_[k].geoset, frameOf(k, j));
    }
    saveCursors();
    return true;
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
