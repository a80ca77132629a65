#include "md3/fast_export.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "md3/md3_format.h"

namespace tess {


namespace {

bool posesAt(const AnimationState& model, int32_t time) {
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

// Vertex records straight from the poser, into one frame buffer per wanted geoset.
class RecordSink final : public PositionSink {
public:
    explicit RecordSink(size_t geosets) : records_(geosets, nullptr), clamped_(geosets, 0) {}
    void target(size_t geoset, uint8_t* records) {
        records_[geoset] = records;
        clamped_[geoset] = 0;
    }
    int64_t clamped(size_t geoset) const { return clamped_[geoset]; }

    bool wants(size_t geoset) const override { return records_[geoset] != nullptr; }
    void vertex(size_t geoset, const D3DXMATRIX& m, const float bind[3], uint32_t index) override {
        md3::fast::transformAndEncode(m, bind, records_[geoset] + size_t{index} * md3::kVertexSize, clamped_[geoset]);
    }
    void run(size_t geoset, const D3DXMATRIX& m, const float* xs, const float* ys, const float* zs,
             const uint32_t* index, size_t n) override {
        md3::fast::transformAndEncodeRun(m, xs, ys, zs, index, n, records_[geoset], clamped_[geoset]);
    }

private:
    std::vector<uint8_t*> records_;
    std::vector<int64_t> clamped_;
};

}  // namespace

void FastVertexFrames::Free::operator()(uint8_t* p) const { std::free(p); }

FastVertexFrames::FastVertexFrames(AnimationState& model, std::span<const uint8_t> geosetSelected)
    : model_(model), poser_(model) {
    const size_t total = std::min(model.document().geosets.size(), geosetSelected.size());
    for (size_t i = 0; i < total; ++i)
        if (geosetSelected[i]) surfaces_.push_back(Surface{static_cast<int32_t>(i), 0, nullptr, 0, false});
}

void FastVertexFrames::attach(Md3Writer& writer) {
    writer.setVertexFrameWriter([this](int32_t geosetIndex, int32_t frames, Md3Sink& sink) {
        return write(geosetIndex, frames, sink);
    });
}

size_t FastVertexFrames::vertexCount(int32_t geosetIndex) const {
    return model_.vertices[static_cast<size_t>(geosetIndex)].size();
}

int64_t FastVertexFrames::encode(int32_t geosetIndex, uint8_t* out, size_t from) const {
    const GeosetVertex* vertices = model_.vertices[static_cast<size_t>(geosetIndex)].data();
    const size_t n = vertexCount(geosetIndex);
    int64_t clamped = 0;
    for (size_t v = from; v < n; ++v) md3::fast::encodeRecord(vertices[v].position, out + v * md3::kVertexSize, clamped);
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
        surfaces_[k].frameBytes = vertexCount(surfaces_[k].geoset) * md3::kVertexSize;
        if (k != first) kept += surfaces_[k].frameBytes * static_cast<size_t>(frames);
    }
    // Everything is allocated before the first pose and the first byte, so that running short of
    // memory leaves nothing half done.
    std::vector<int32_t> times;
    std::optional<RecordSink> targets;
    std::vector<int64_t> frameClamped;
    try {
        if (kept > 0) {
            store_.reset(allocateStore(kept));
            if (!store_) return false;
        }
        scratch_.assign(surfaces_[first].frameBytes, 0);
        times.resize(static_cast<size_t>(frames));
        targets.emplace(model_.vertices.size());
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
            for (size_t k = 0; k < surfaces_.size(); ++k)
                targets->target(static_cast<size_t>(surfaces_[k].geoset), frameOf(k, j));
            poser_.posePositions(time, *targets);
            for (size_t k = 0; k < surfaces_.size(); ++k) {
                const int32_t g = surfaces_[k].geoset;
                // Vertices that posing does not rewrite keep what the state holds.
                frameClamped[k] = targets->clamped(static_cast<size_t>(g)) + encode(g, frameOf(k, j), poser_.posedVertexCount(g));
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
    scratch_.resize(vertexCount(geosetIndex) * md3::kVertexSize);
    int64_t clamped = 0;
    for (int32_t j = 0; j < frames; ++j) {
        poser_.poseAtTime(md3PoseTime(md3SampleTime(j, frames, model_.sequenceStart, model_.sequenceEnd)));
        clamped += encode(geosetIndex, scratch_.data());
        sink.write(scratch_);
    }
    return clamped;
}

void FastVertexFrames::saveCursors() {
    savedCursors_ = model_.cursors;
    animationTime_ = model_.animationTime;
}

void FastVertexFrames::restoreCursors() {
    model_.cursors = savedCursors_;
    model_.animationTime = animationTime_;
}

}  // namespace tess
