#pragma once
// Laying out and writing the game-ready MD3. The layout is computed before the first byte, so every
// record has a known place: the header, the frame records, the surfaces' fixed parts (header,
// shader, triangles, texture coordinates), and then, frame by frame, the frame record and each
// surface's vertex frame written at their places. A frame's vertices are evaluated once and held
// only until the few frames gathered with it are written.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "md3/game_ready_frames.h"
#include "md3/game_ready_surfaces.h"
#include "md3/game_ready_visibility.h"
#include "md3/md3_format.h"
#include "md3/positioned_output.h"
#include "model/mdx_document.h"

namespace tess::md3 {

// Where each part of the file goes.
struct GameReadyLayout {
    int64_t frames = 0;
    int64_t ofsFrames = kHeaderSize;
    int64_t ofsTags = 0;      // the tag block, tagsPerFrame records per frame, frame after frame
    int64_t tagsPerFrame = 0;
    int64_t ofsSurfaces = 0;
    std::vector<int64_t> surfaceAt;  // each surface's offset in the file
    std::vector<SurfaceLayout> surfaces;
    int64_t size = 0;  // saturating: test with addressable()
};
GameReadyLayout layoutGameReady(const std::vector<Surface>& surfaces, int64_t frames, int64_t tagsPerFrame = 0);

// The header and every surface's fixed part: all of the file but the frames' records.
void writeGameReadyHead(const MdxDocument& model, const std::vector<GeosetFrames>& sources,
                        const std::vector<Surface>& surfaces, const GameReadyLayout& layout, const std::string& modelName,
                        PositionedOutput& out);

// Writes runs of frames: their frame records, tags and every surface's vertex frames, a few frames
// gathered per write (up to about kBatchBytes, at least one frame). One per thread: it holds the
// frames being gathered.
class FrameWriter {
public:
    static constexpr int64_t kBatchBytes = int64_t{512} << 10;
    static constexpr int64_t kMaxBatchFrames = 16;

    FrameWriter(const std::vector<Surface>& surfaces, const GameReadyLayout& layout, PositionedOutput& out);
    // Frames first .. first + count - 1, in order: before each frame f nextFrame(f) fills the
    // sources' frame buffers; frameName(f) is its name, and once it is posed frameTag(f, i) gives
    // its layout.tagsPerFrame tags.
    void write(int64_t first, int64_t count, std::vector<GeosetFrames>& sources,
               const std::function<void(int64_t)>& nextFrame, const std::function<std::string(int64_t)>& frameName,
               const std::function<Tag(int64_t, int64_t)>& frameTag);

private:
    void encodeFrame(int64_t f, int64_t slot, std::vector<GeosetFrames>& sources,
                     const std::function<void(int64_t)>& nextFrame, const std::function<std::string(int64_t)>& frameName,
                     const std::function<Tag(int64_t, int64_t)>& frameTag);

    const std::vector<Surface>& surfaces_;
    const GameReadyLayout& layout_;
    PositionedOutput& out_;
    int64_t batch_ = 1;
    FrameVertices evaluator_;
    std::vector<std::vector<VertexSample>> vertices_;  // of the frame being encoded, per surface
    std::vector<VertexSample> piece_;
    std::vector<uint8_t> frameBytes_, tagBytes_;
    std::vector<std::vector<uint8_t>> surfaceBytes_;  // the batch's vertex frames, per surface
};

}  // namespace tess::md3
