#pragma once
// MD3 vertex frames posed once for every surface of an export.
//
// Each surface of an export selects the sequence afresh and poses the same sample times, so every
// surface sees the same poses. Here each frame is posed once (with FastPoser) and the vertex
// records of every selected geoset are taken from it: the first surface's go straight to the sink,
// the others' are kept until their surface is written, which holds at most the file's own size.
// The bytes, the clamped counts and the state's animation when the export ends (cursors, animationTime,
// vertices) are those of posing every surface frame by frame.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "anim/fast_pose.h"
#include "md3/md3_sink.h"
#include "md3/md3_writer.h"

namespace tess {

class FastVertexFrames {
public:
    // geosetSelected: the selection the writer's writeFile receives (one byte per geoset).
    FastVertexFrames(AnimationState& model, std::span<const uint8_t> geosetSelected);

    // Plugs this object into the writer as its vertex-frame writer; it must outlive writeFile.
    void attach(Md3Writer& writer);

    // Md3Writer::VertexFrameWriter: the vertex frames of one surface.
    int64_t write(int32_t geosetIndex, int32_t frames, Md3Sink& sink);

private:
    struct Surface {
        int32_t geoset = 0;
        size_t frameBytes = 0;       // one frame of its vertex records
        uint8_t* records = nullptr;  // every frame, in store_, for the surfaces after the first
        int64_t clamped = 0;
        bool written = false;
    };

    // Poses every frame once: the first surface's records to the sink, the others' kept. False, with
    // nothing posed or written, when the kept records do not fit in memory.
    bool replay(size_t first, int32_t frames, Md3Sink& sink);
    int64_t poseFrameByFrame(int32_t geosetIndex, int32_t frames, Md3Sink& sink);
    size_t vertexCount(int32_t geosetIndex) const;
    // The records of the state's vertices as they stand, from vertex `from` on.
    int64_t encode(int32_t geosetIndex, uint8_t* out, size_t from = 0) const;
    void saveCursors();
    void restoreCursors();

    AnimationState& model_;
    FastPoser poser_;
    struct Free {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, Free> store_;  // the kept records of every surface but the first
    std::vector<Surface> surfaces_;
    std::vector<uint8_t> scratch_;  // one frame of the first surface
    std::vector<NodeCursors> savedCursors_;  // as the replay left them
    int32_t animationTime_ = 0;
    int32_t frames_ = -1;  // -1 until the poses have been replayed
};

}  // namespace tess
