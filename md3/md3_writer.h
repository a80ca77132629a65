#pragma once
// The plain MD3 export: every selected geoset becomes one surface, and the exported sequence is baked
// into vertex frames sampled at 15 frames per second. The bytes are fixed by what md3_writer.cpp puts
// in the records of md3/md3_format.h; a faster posing path can be plugged in through setPoser()
// without changing them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "md3/md3_format.h"
#include "md3/md3_sink.h"
#include "anim/animation_state.h"
#include "io/hresult.h"

namespace tess {

inline constexpr int32_t kMd3FramesPerSecond = 15;

// Frames of a sequence from start to end: (end - start) x fps x 0.001 in double precision, truncated
// toward zero; an interval that runs backwards gives none.
int32_t md3FrameCount(int32_t sequenceStart, int32_t sequenceEnd, int32_t framesPerSecond = kMd3FramesPerSecond);

// The time of frame j of frameCount: (j / (F - 1.0)) x (end - start) + start in double precision,
// in that order, then rounded to a float; a single frame lies at the start.
float md3SampleTime(int32_t j, int32_t frameCount, int32_t sequenceStart, int32_t sequenceEnd);

// A float time truncated toward zero to whole milliseconds, saturating at the ends of the int32 range.
int32_t md3PoseTime(float timeMs);

class Md3Writer {
public:
    // Poses every geoset of the state at a time in whole milliseconds; the default is the state's
    // own poseAtTime. Whatever is plugged in must leave the vertices exactly as that would.
    using Poser = std::function<void(int32_t timeMs)>;

    // Creates the output (a temporary file beside outputPath, renamed into place when writeFile has
    // written everything). Names of 64 characters or more become empty.
    Md3Writer(const std::string& modelName, const std::string& outputPath, AnimationState* model, int32_t sequenceIndex,
              const std::string& shaderText, int32_t surfaceCount);
    // The same, writing to the given sink.
    Md3Writer(const std::string& modelName, std::unique_ptr<Md3Sink> sink, AnimationState* model, int32_t sequenceIndex,
              const std::string& shaderText, int32_t surfaceCount);

    void setPoser(Poser poser) { poser_ = std::move(poser); }

    // Writes one surface's vertex frames in place of posing and encoding them frame by frame: the
    // frames x the geoset's vertex records, frame after frame, into the sink, leaving the bytes and
    // the animation state exactly as the frame-by-frame path would. Called once per surface, right after the
    // sequence has been selected for it; returns the number of coordinates clamped.
    using VertexFrameWriter = std::function<int64_t(int32_t geosetIndex, int32_t frames, Md3Sink& sink)>;
    void setVertexFrameWriter(VertexFrameWriter writer) { frameWriter_ = std::move(writer); }

    // Writes the whole file. geosetSelected holds one byte per geoset (nonzero: export it; missing
    // bytes count as zero); geosetCount is the model's geoset count. E_FAIL when the output could not
    // be created, a write failed, or the file would not fit the format's 32-bit offsets; an existing
    // file at the destination is then left as it was.
    HRESULT writeFile(std::span<const uint8_t> geosetSelected, int32_t geosetCount);

    // What the last writeFile wrote.
    int32_t frameCount() const { return frameCount_; }
    int32_t surfacesWritten() const { return surfacesWritten_; }
    uint64_t bytesWritten() const { return bytesWritten_; }
    // Coordinates that did not fit 16 bits and were clamped (over all frames and surfaces).
    int64_t clampedValues() const { return clampedValues_; }
    // Triangles left out because they name a vertex the geoset does not have (per surface written,
    // summed).
    int32_t droppedTriangles() const { return droppedTriangles_; }
    // The sequence index named no sequence (a model without sequences): one frame of the bind pose.
    bool staticBindPose() const { return staticBindPose_; }
    // writeFile refused because the file would pass the 2 GiB that 32-bit offsets can address.
    bool exceedsOffsets() const { return exceedsOffsets_; }
    // Why the output could not be created or written, when its sink knows.
    std::optional<Error> outputError() const { return sink_ ? sink_->error() : std::nullopt; }

private:
    struct SurfaceLayout {
        int32_t vertices = 0;
        int32_t triangles = 0;  // triangles whose three indices name vertices of the geoset
        int64_t size = 0;
        md3::SurfaceLayout offsets;
    };
    SurfaceLayout surfaceLayout(int32_t geosetIndex, int32_t frames) const;
    int32_t currentFrameCount() const;
    bool triangleFits(const Geoset& geoset, size_t first, int32_t vertexCount) const;

    void writeFrames();
    void writeShader();
    void writeTriangles(int32_t geosetIndex);
    void writeTexCoords(int32_t geosetIndex);
    void writeVertexFrames(int32_t geosetIndex);
    void writeVertexFrame(int32_t geosetIndex, float timeMs);
    void pose(int32_t timeMs);

    std::string outputPath_;
    std::string shaderName;  // empty: no shader record
    AnimationState* model = nullptr;  // the state the export poses (its own copy)
    int32_t sequenceIndex = 0;
    int32_t framesPerSecond = kMd3FramesPerSecond;
    md3::Header header_;
    std::array<uint8_t, md3::kHeaderSize> headerRecord{};
    std::array<uint8_t, md3::kFrameSize> frameRecord{};
    std::array<uint8_t, md3::kSurfaceHeaderSize> surfaceRecord{};
    std::array<uint8_t, md3::kShaderSize> shaderRecord{};
    std::unique_ptr<Md3Sink> sink_;
    Poser poser_;
    VertexFrameWriter frameWriter_;
    std::vector<uint8_t> scratch_;  // one frame of vertex records, reused

    int32_t frameCount_ = 0;
    int32_t surfacesWritten_ = 0;
    uint64_t bytesWritten_ = 0;
    int64_t clampedValues_ = 0;
    int32_t droppedTriangles_ = 0;
    bool staticBindPose_ = false;
    bool exceedsOffsets_ = false;
};

}  // namespace tess
