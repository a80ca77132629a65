#pragma once
// The rendering device the preview and the model's preview buffers talk to. It is shaped after the
// fixed-function device the preview was designed for: buffers that are locked and unlocked, states
// that persist until changed, one frame per Clear/BeginScene/EndScene/Present. The OpenGL device
// (preview/gl) and the headless device (platform/headless_device.h) implement it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "image/texture_image.h"
#include "math/d3dx_types.h"
#include "io/hresult.h"

namespace tess {

// Flexible vertex format bits used by the preview vertex.
inline constexpr uint32_t FVF_XYZ = 0x002;
inline constexpr uint32_t FVF_NORMAL = 0x010;
inline constexpr uint32_t FVF_DIFFUSE = 0x040;
inline constexpr uint32_t FVF_TEX1 = 0x100;

enum class Pool : uint32_t { Default = 0, Managed = 1 };
enum class IndexFormat : uint32_t { Index16 = 101 };
enum class TransformType : uint32_t { View = 2, Projection = 3, World = 256 };
enum class PrimitiveType : uint32_t { LineList = 2, TriangleList = 4 };
// Indices a primitive of the type takes.
inline constexpr uint32_t indicesPerPrimitive(PrimitiveType type) { return type == PrimitiveType::LineList ? 2 : 3; }

enum class RenderState : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ZWriteEnable = 14,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    AlphaRef = 24,
    AlphaFunc = 25,
    AlphaBlendEnable = 27,
    AlphaTestEnable = 15,
    Lighting = 137,
    Ambient = 139,
};
enum class TextureStageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
};
enum class SamplerState : uint32_t { MagFilter = 5, MinFilter = 6, MipFilter = 7, MipMapLodBias = 8 };

// Values of the states above.
inline constexpr uint32_t FILL_WIREFRAME = 2;
inline constexpr uint32_t FILL_SOLID = 3;
inline constexpr uint32_t CULL_NONE = 1;
inline constexpr uint32_t CULL_CW = 2;   // drops the triangles whose corners turn clockwise on screen
inline constexpr uint32_t CULL_CCW = 3;  // counter-clockwise
inline constexpr uint32_t BLEND_ZERO = 1;
inline constexpr uint32_t BLEND_ONE = 2;
inline constexpr uint32_t BLEND_SRCCOLOR = 3;
inline constexpr uint32_t BLEND_SRCALPHA = 5;
inline constexpr uint32_t BLEND_INVSRCALPHA = 6;
inline constexpr uint32_t BLEND_DESTCOLOR = 9;
inline constexpr uint32_t CMP_GREATEREQUAL = 7;
inline constexpr uint32_t TOP_MODULATE = 4;
inline constexpr uint32_t TA_DIFFUSE = 0;
inline constexpr uint32_t TA_TEXTURE = 2;
inline constexpr uint32_t TEXF_LINEAR = 2;
inline constexpr uint32_t CLEAR_TARGET = 1;
inline constexpr uint32_t CLEAR_ZBUFFER = 2;

struct ColorValue {
    float r, g, b, a;
};

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

struct Light {
    LightType type = LightType::Point;
    ColorValue diffuse{}, specular{}, ambient{};
    D3DXVECTOR3 position{}, direction{};
    float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};

struct LightingMaterial {
    ColorValue diffuse{}, ambient{}, specular{}, emissive{};
    float power = 0;
};

class IVertexBuffer {
public:
    virtual ~IVertexBuffer() = default;
    // A writable pointer to [offset, offset + size); negative result on failure.
    virtual HRESULT lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT unlock() = 0;
    virtual uint32_t length() const = 0;
};

class IIndexBuffer {
public:
    virtual ~IIndexBuffer() = default;
    virtual HRESULT lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT unlock() = 0;
    virtual uint32_t length() const = 0;
};

class ITexture {
public:
    virtual ~ITexture() = default;
    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
};

class IDevice {
public:
    virtual ~IDevice() = default;

    // Null when the buffer cannot be made.
    virtual std::unique_ptr<IVertexBuffer> createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                              Pool pool) = 0;
    virtual std::unique_ptr<IIndexBuffer> createIndexBuffer(uint32_t length, uint32_t usage, IndexFormat format,
                                                            Pool pool) = 0;
    // A fully mip-mapped texture decoded from the bytes of an image file; null when it cannot be made.
    virtual std::unique_ptr<ITexture> createTextureFromFileInMemory(std::span<const uint8_t> fileImage) = 0;
    // The same from pixels already decoded (or generated); null for an empty image or one the device
    // cannot hold.
    virtual std::unique_ptr<ITexture> createTextureFromImage(const RgbaImage& image) = 0;

    virtual HRESULT setTransform(TransformType type, const D3DXMATRIX& matrix) = 0;
    virtual HRESULT setLight(uint32_t index, const Light& light) = 0;
    virtual HRESULT lightEnable(uint32_t index, bool enable) = 0;
    virtual HRESULT setMaterial(const LightingMaterial& material) = 0;
    virtual HRESULT setRenderState(RenderState state, uint32_t value) = 0;
    virtual HRESULT setTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) = 0;
    virtual HRESULT setSamplerState(uint32_t sampler, SamplerState state, uint32_t value) = 0;
    // Null unbinds.
    virtual HRESULT setTexture(uint32_t stage, ITexture* texture) = 0;

    virtual HRESULT setFVF(uint32_t fvf) = 0;
    virtual HRESULT setIndices(IIndexBuffer* indices) = 0;
    virtual HRESULT setStreamSource(uint32_t stream, IVertexBuffer* vertices, uint32_t offset, uint32_t stride) = 0;
    virtual HRESULT drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) = 0;

    virtual HRESULT clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual HRESULT beginScene() = 0;
    virtual HRESULT endScene() = 0;
    virtual HRESULT present() = 0;
};

// The window a device renders into: the desktop program's preview widget, or an offscreen surface in
// tests. A device with its own context (OpenGL) makes it current around its work; present() hands
// the finished frame over with framePresented().
class IPreviewSurface {
public:
    virtual ~IPreviewSurface() = default;
    // The size of the picture in pixels; the back buffer follows it, like a windowed swap chain that
    // takes the client area's size. Zero or less while the window has no size yet.
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    // Makes the surface's rendering context current on this thread; false when it has none (yet).
    virtual bool makeCurrent() = 0;
    virtual void doneCurrent() = 0;
    // A new frame is ready to be shown (a widget schedules its repaint here).
    virtual void framePresented() = 0;
};

enum class DepthFormat : uint32_t { D32 = 71, D24X8 = 77, D16 = 80 };
inline constexpr uint32_t FORMAT_X8R8G8B8 = 22;

struct DisplayMode {
    uint32_t width = 0, height = 0, refreshRate = 0;
    uint32_t format = FORMAT_X8R8G8B8;
};

struct PresentParameters {
    uint32_t backBufferFormat = FORMAT_X8R8G8B8;
    DepthFormat autoDepthStencilFormat = DepthFormat::D32;
    bool windowed = true;
};

// The object devices are made from (one per program).
class IDirect3D {
public:
    virtual ~IDirect3D() = default;
    virtual HRESULT getAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) = 0;
    // A windowed device rendering into the surface with a depth buffer of the given format, or null.
    // The surface must outlive the device and everything made on it.
    virtual std::unique_ptr<IDevice> createDevice(IPreviewSurface& surface, const PresentParameters& params) = 0;
};

}  // namespace tess
