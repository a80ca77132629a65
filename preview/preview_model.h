#pragma once
// The model as the preview holds it: the document read from the file, the preview's own animation
// state over it, and the two device buffers through which the posed, selected geosets are drawn.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "anim/animation_state.h"
#include "model/mdx_document.h"
#include "preview/device.h"
#include "preview/preview_vertex.h"

namespace tess {

class FastPoser;  // anim/fast_pose.h

// How constructing a preview model went.
enum class LoadStatus {
    Loaded,                // the reader ran (the model may still be empty, see the load report's header)
    NoDevice,              // constructed without a device: empty, the file was not opened
    BufferCreationFailed,  // the preview buffers could not be created; the file was not opened
    OpenFailed,            // the file could not be opened or read
};

// What drawing a frame ran into. A buffer that cannot be locked or unlocked ends the frame.
enum class DrawResult { Drawn, LockFailed, UnlockFailed };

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
    const LoadReport& loadReport() const { return report_; }
    const MdxDocument& document() const { return animation.document(); }

    // Poses the preview's animation state at timeMs (with the visibility animation on or off) and
    // draws the selected geosets (selection byte 1) one after another.
    DrawResult drawPreview(int32_t timeMs, std::span<const uint8_t> geosetSelected, uint8_t visibility);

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

    LoadReport report_;
    LoadStatus status_ = LoadStatus::NoDevice;
    std::unique_ptr<FastPoser> poser_;  // made on the first draw
};

}  // namespace tess
