/*
 * Builds a flat grid as plain vertex and index arrays, then copies them into device buffers and
 * draws them. groundGridGeometry() needs no device: it takes the step, the plane and the middle
 * from the bounds and makes each line a thin quad. The GroundGrid constructor uploads the result
 * once; its counts stay zero until both copies succeed, which is what draw() checks.
 */
#include "app/ground_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tess {

namespace {

constexpr int kCellsAcross = 12;
constexpr uint32_t kLineColour = 0xFF808080u;
constexpr float kLineWidth = 0.03f;  // of a step

// The smallest of 1, 2 and 5 times a power of ten that is at least x.
float roundStep(float x) {
    // The logarithm needs x above zero, which the caller's 1e-3 floor on the width ensures. For
    // 37.5 the power is 10, and 5 * 10 is the first product to reach it, so the step is 50.
    const float power = std::pow(10.0f, std::floor(std::log10(x)));
    for (float k : {1.0f, 2.0f, 5.0f, 10.0f})
        if (k * power >= x) return k * power;
    return 10 * power;
}

void addStrip(GridGeometry& g, float x0, float y0, float x1, float y1) {
    // Indices count on from the vertices already there; 16 bits suffice, as a grid has only about
    // a hundred vertices.
    const auto base = static_cast<uint16_t>(g.vertices.size());
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners) g.vertices.push_back({c[0], c[1], g.ground, 0, 0, 1, kLineColour, 0, 0});
    for (int i : {0, 1, 2, 0, 2, 3}) g.indices.push_back(static_cast<uint16_t>(base + i));
}

}  // namespace

GridGeometry groundGridGeometry(const ModelBounds& bounds) {
    GridGeometry g;
    const D3DXVECTOR3 centre = bounds.empty ? D3DXVECTOR3{0, 0, 0} : bounds.centre();
    const float across = bounds.empty ? 100.0f * kCellsAcross
                                      : 1.5f * std::max({bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y, 1e-3f});
    g.step = roundStep(across / kCellsAcross);
    // The model's own ground when it stands on it, else just below it.
    g.ground = !bounds.empty && (bounds.min.z > 0 || bounds.max.z < 0) ? bounds.min.z : 0.0f;
    // Lines on each side of the middle one: 450 across with a step of 50 gives 4.5, rounded up to
    // 5, so 11 lines each way.
    const int half = static_cast<int>(std::ceil(across / g.step / 2));
    // Snapping the middle to a multiple of the step puts the lines on round coordinates: with a
    // step of 50, a centre at 30 moves to 50.
    const float x0 = std::round(centre.x / g.step) * g.step, y0 = std::round(centre.y / g.step) * g.step;
    const float extent = static_cast<float>(half) * g.step;
    const float w = g.step * kLineWidth / 2;
    for (int i = -half; i <= half; ++i) {
        const float offset = static_cast<float>(i) * g.step;
        addStrip(g, x0 + offset - w, y0 - extent, x0 + offset + w, y0 + extent);
        addStrip(g, x0 - extent, y0 + offset - w, x0 + extent, y0 + offset + w);
    }
    return g;
}

// The device is kept by reference, so it must outlive the grid.
GroundGrid::GroundGrid(IDevice& device, const ModelBounds& bounds) : device_(device) {
    const GridGeometry g = groundGridGeometry(bounds);
    step_ = g.step;
    const auto vertexBytes = static_cast<uint32_t>(g.vertices.size() * sizeof(PreviewVertex));
    const auto indexBytes = static_cast<uint32_t>(g.indices.size() * sizeof(uint16_t));
    vertices_ = device.createVertexBuffer(vertexBytes, 0, kPreviewVertexFvf, Pool::Managed);
    indices_ = device.createIndexBuffer(indexBytes, 0, IndexFormat::Index16, Pool::Managed);
    if (!vertices_ || !indices_) return;
    void* v = nullptr;
    void* i = nullptr;
    if (failed(vertices_->lock(0, vertexBytes, &v, 0)) || v == nullptr) return;
    std::memcpy(v, g.vertices.data(), vertexBytes);
    if (failed(vertices_->unlock()) || failed(indices_->lock(0, indexBytes, &i, 0)) || i == nullptr) return;
    std::memcpy(i, g.indices.data(), indexBytes);
    if (failed(indices_->unlock())) return;
    vertexCount_ = static_cast<uint32_t>(g.vertices.size());
    indexCount_ = static_cast<uint32_t>(g.indices.size());
}

GroundGrid::~GroundGrid() = default;

void GroundGrid::draw() {
    if (indexCount_ == 0) return;
    device_.setRenderState(RenderState::Lighting, 0);
    device_.setTexture(0, nullptr);
    device_.setFVF(kPreviewVertexFvf);
    device_.setIndices(indices_.get());
    device_.setStreamSource(0, vertices_.get(), 0, sizeof(PreviewVertex));
    device_.drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, vertexCount_, 0, indexCount_ / 3);
    device_.setRenderState(RenderState::Lighting, 1);
}

}  // namespace tess
