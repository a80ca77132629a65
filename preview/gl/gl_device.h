#pragma once
// The preview device on OpenGL 3.3 core (through Qt's OpenGL classes). It draws the picture the
// fixed-function pipeline of the device interface describes: row-vector matrices, depth 0..1,
// per-vertex lighting in view space with the vertex colour as the diffuse material, one modulating
// texture stage, alpha test and blending.
//
// Frames are rendered into the device's own framebuffer, sized like the surface; present() tells
// the surface that a frame is ready, and the widget shows it from its paint handler with
// paintPreviewFrame(). Every call makes the surface's context current when it is not.
#include <memory>
#include <optional>

#include "preview/device.h"
#include "image/texture_image.h"

class QSurfaceFormat;

namespace tess::gl {

// The format the preview widget's (or an offscreen surface's) context must be created with.
QSurfaceFormat previewSurfaceFormat();

class GlDirect3D final : public IDirect3D {
public:
    HRESULT getAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
    // Null when the surface has no current-able context, the context is older than OpenGL 3.3, the
    // shaders do not build, or the depth format cannot be attached.
    std::unique_ptr<IDevice> createDevice(IPreviewSurface& surface, const PresentParameters& params) override;
};

class GlDevice;

// The device behind an IDevice made by GlDirect3D, or null for any other device.
GlDevice* asGlDevice(IDevice* device);

// For the widget's paint handler (its context current): shows the last presented frame of the
// device scaled to target's size, or clears the target to black when there is none (no device yet).
void paintPreviewFrame(IDevice* device, unsigned targetFramebuffer, int targetWidth, int targetHeight);

// The last frame rendered (the back buffer), first row = top; nothing when there is no frame.
std::optional<RgbaImage> readFrame(IDevice* device);

}  // namespace tess::gl
