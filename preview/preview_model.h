#pragma once
// The model as the preview holds it: the document read from the file, the preview's own animation
// state over it, and the two device buffers through which the posed, selected geosets are drawn.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "anim/animation_state.h"
#include "io/error.h"
#include "model/mdx_document.h"
#include "preview/device.h"
#include "preview/preview_vertex.h"

namespace tess {

class FastPoser;      // anim/fast_pose.h
class ModelTextures;  // preview/model_textures.h

// How constructing a preview model went.
enum class LoadStatus {
    Loaded,                // the reader ran (the model may still be empty, see the load report's header)
    NoDevice,              // constructed without a device: empty, the file was not opened
    BufferCreationFailed,  // the preview buffers could not be created; the file was not opened
    OpenFailed,            // the file could not be opened or read
};

// What drawing a frame ran into. A buffer that cannot be locked or unlocked ends the frame.
enum class DrawResult { Drawn, LockFailed, UnlockFailed };

// The render states the preview's other drawing expects (the window sets them when it makes the
// device); drawing with the model's materials puts them back when it is done.
struct RenderStateValue {
    RenderState state;
    uint32_t value;
};
inline constexpr RenderStateValue kPreviewRenderStates[] = {
    {RenderState::ZEnable, 1},
    {RenderState::ZWriteEnable, 1},
    {RenderState::Lighting, 1},
    {RenderState::CullMode, CULL_NONE},
    {RenderState::SrcBlend, BLEND_SRCALPHA},
    {RenderState::DestBlend, BLEND_INVSRCALPHA},
    {RenderState::AlphaBlendEnable, 1},
    {RenderState::AlphaTestEnable, 1},
    {RenderState::AlphaRef, 5},
    {RenderState::AlphaFunc, CMP_GREATEREQUAL},
};

// Initial capacity of the preview buffers; they grow to the model's largest geoset after loading.
inline constexpr uint32_t kPreviewVertexCapacity = 800;
inline constexpr uint32_t kPreviewIndexCapacity = 2400;

class MdxModel {
public:
    // Creates the preview buffers on the device, then reads the file at path. Without a device the
    // model stays empty and the file is not opened. Failures are reported through status().
    MdxModel(IDevice* device, const std::string& path);
    // The same, with the file's bytes already in memory.
    MdxModel(IDevice* device, std::span<const uint8_t> fileImage);
    ~MdxModel();
    MdxModel(const MdxModel&) = delete;
    MdxModel& operator=(const MdxModel&) = delete;

    LoadStatus status() const { return status_; }
    // With OpenFailed: the path and the system's reason.
    const std::optional<Error>& openError() const { return openError_; }
    const LoadReport& loadReport() const { return report_; }
    const MdxDocument& document() const { return animation.document(); }

    // Poses the preview's animation state at timeMs (with the visibility animation on or off) and
    // draws the selected geosets (selection byte 1) one after another.
    DrawResult drawPreview(int32_t timeMs, std::span<const uint8_t> geosetSelected, uint8_t visibility);
    // The same with the model's own materials: every layer of a geoset's material in order, with the
    // layer's texture and the render states of its filter mode, and the geoset's and the layer's
    // alpha as the game evaluates them (anim/drawn_alpha.h; their static values while the visibility
    // animation is off) as the vertex alpha; a layer whose alpha does not show is not drawn. A material or texture id that
    // points at nothing draws opaque with the placeholder. The states of kPreviewRenderStates are
    // set back afterwards and the texture is unbound. A layer's animated texture (KMTF) is not
    // followed: its static texture is drawn.
    DrawResult drawPreview(int32_t timeMs, std::span<const uint8_t> geosetSelected, uint8_t visibility,
                           const ModelTextures& materials);

    // The preview's animation state: the window's commands select sequences on it, drawing poses it.
    AnimationState animation;

    std::vector<PreviewVertex> previewVertices;  // staging copy of one geoset
    std::unique_ptr<IVertexBuffer> vertexBuffer;
    std::unique_ptr<IIndexBuffer> indexBuffer;
    IDevice* device = nullptr;  // borrowed
    // Capacities of the two preview buffers, in vertices and indices.
    uint32_t vertexBufferCapacity = 0;
    uint32_t indexBufferCapacity = 0;

private:
    bool createPreviewBuffers();
    void load(std::span<const uint8_t> fileImage);
    void growPreviewBuffers();
    DrawResult drawGeosets(int32_t timeMs, std::span<const uint8_t> geosetSelected, uint8_t visibility,
                           const ModelTextures* materials);
    DrawResult uploadGeoset(const Geoset& geoset, float alphaScale);

    LoadReport report_;
    LoadStatus status_ = LoadStatus::NoDevice;
    std::optional<Error> openError_;
    std::unique_ptr<FastPoser> poser_;  // made on the first draw
};

}  // namespace tess
