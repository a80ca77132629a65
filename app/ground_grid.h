#pragma once
// A grid on the ground under the model, so that its size, its footing and the camera's turns can be
// judged: lines one "round" step apart (1, 2 or 5 times a power of ten) over a square half again as
// wide as the model, drawn unlit in grey as thin flat strips on the model's ground plane.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/model_bounds.h"
#include "preview/device.h"
#include "preview/preview_vertex.h"

namespace tess {

struct GridGeometry {
    float step = 0;
    float ground = 0;  // the plane's height in the model's z
    std::vector<PreviewVertex> vertices;
    std::vector<uint16_t> indices;
};

// The grid's vertices and indices for the bounds (a grid of 100-unit squares for empty bounds).
GridGeometry groundGridGeometry(const ModelBounds& bounds);

class GroundGrid {
public:
    // Makes the grid's buffers on the device; draw() does nothing when they could not be made.
    GroundGrid(IDevice& device, const ModelBounds& bounds);
    ~GroundGrid();
    GroundGrid(const GroundGrid&) = delete;
    GroundGrid& operator=(const GroundGrid&) = delete;

    // Draws with the current transforms, unlit and untextured; lighting is on again afterwards and
    // no texture is bound.
    void draw();
    float step() const { return step_; }

private:
    IDevice& device_;
    std::unique_ptr<IVertexBuffer> vertices_;
    std::unique_ptr<IIndexBuffer> indices_;
    uint32_t vertexCount_ = 0, indexCount_ = 0;
    float step_ = 0;
};

}  // namespace tess
