#pragma once
// What a caller adds to the game-ready export's frames: the tags written into every frame, and, for
// the parts of a player model, a transform of each frame's vertices and the triangles kept. One
// object serves one export at a time: it is told of every frame as it is posed, in order, from 0
// (again for every survey of the frames), and is then only read, from several threads at once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "anim/animation_state.h"
#include "math/d3dx_types.h"
#include "export/tag.h"
#include "io/warning.h"

namespace tess {

class GameReadyFrameHooks {
public:
    virtual ~GameReadyFrameHooks() = default;

    // Frame `frame` was just posed: the state holds the time and the cursors as posing left them
    // (bindPose: no sequence). Its vertices are not the frame's: other threads pose those, from the
    // same cursors. Told on the export's calling thread, before any vertexTransform or tag is read.
    virtual void framePosed(const AnimationState& state, size_t frame, bool bindPose) = 0;
    // Applied to the frame's posed positions (and its rotation to the normals) before they are
    // scaled; null for none. Valid once the frame was posed.
    virtual const D3DXMATRIX* vertexTransform(size_t /*frame*/) const { return nullptr; }
    // Whether vertexTransform may give a transform for some frame: positions then depend on more than
    // the scale, and every frame is surveyed before the export fits its frames.
    virtual bool movesVertices() const { return true; }
    // Whether the geoset's triangle (its corners at 3 x triangle in the index list) is exported.
    virtual bool keepTriangle(int32_t /*geoset*/, size_t /*triangle*/) const { return true; }

    // The tags of every frame, in model units before the scale; valid once every frame was posed.
    virtual size_t tagCount() const { return 0; }
    virtual Tag tag(size_t frame, size_t index) const = 0;
    // What the user should know (attachments left without a tag, ...).
    virtual std::vector<Warning> warnings() const { return {}; }
};

// Every frame's tags, frame after frame, their origins multiplied by the scale.
std::vector<Tag> scaledTags(const GameReadyFrameHooks& hooks, size_t frameCount, double scale);

}  // namespace tess
