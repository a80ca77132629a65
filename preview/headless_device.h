#pragma once
// An in-memory device for the command line and the tests: buffers are plain byte arrays, nothing
// is drawn. It records what was set and drawn, so tests can check the calls of the preview without
// a GPU, and failures can be injected so that "buffers could not be created" and lock failures can
// be exercised. Textures are decoded like on a real device.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "preview/device.h"

namespace tess {

class IVertexBuffer;
class IIndexBuffer;

// What a draw call saw: its arguments, the state it was made with and the data it read.
struct RecordedDraw {
    PrimitiveType type = PrimitiveType::TriangleList;
    int32_t baseVertex = 0;
    uint32_t minIndex = 0, numVertices = 0, startIndex = 0, primitiveCount = 0;

    uint32_t fvf = 0;
    uint32_t streamOffset = 0, stride = 0;
    const IVertexBuffer* vertexBuffer = nullptr;
    const IIndexBuffer* indexBuffer = nullptr;
    const ITexture* texture = nullptr;  // stage 0
    LightingMaterial material{};
    D3DXMATRIX world{}, view{}, projection{};

    // The bytes of vertices baseVertex .. baseVertex + numVertices - 1 of stream 0, and the indices
    // startIndex .. startIndex + 3 x primitiveCount - 1, as they were at the draw. False in
    // dataInRange when a range reached past its buffer (the data then stops at the buffer's end).
    std::vector<uint8_t> vertexBytes;
    std::vector<uint16_t> indices;
    bool dataInRange = true;
};

struct RecordedClear {
    uint32_t flags = 0, color = 0;
    float z = 0;
    uint32_t stencil = 0;
};

// A texture decoded into memory with its full mip chain (only the top level is kept).
class HeadlessTexture final : public ITexture {
public:
    HeadlessTexture(uint32_t width, uint32_t height, std::vector<uint8_t> rgba, uint32_t levels)
        : width_(width), height_(height), rgba_(std::move(rgba)), levels_(levels) {}
    uint32_t width() const override { return width_; }
    uint32_t height() const override { return height_; }
    uint32_t levels() const { return levels_; }
    const std::vector<uint8_t>& rgba() const { return rgba_; }  // R, G, B, A; first row = top

private:
    uint32_t width_, height_;
    std::vector<uint8_t> rgba_;
    uint32_t levels_;
};

class HeadlessDevice : public IDevice {
public:
    // Failure injection.
    bool failVertexBufferCreation = false;
    bool failIndexBufferCreation = false;
    bool failLock = false;
    bool failUnlock = false;

    int vertexBuffersCreated = 0;
    int indexBuffersCreated = 0;
    int texturesCreated = 0;

    // --- the record ---
    // Every call in order, one short text each: "clear", "beginScene", "setTransform World",
    // "setRenderState 22 1", "lock vertex 0 108", "unlock index", "draw 3 1", ...
    std::vector<std::string> calls;
    std::vector<RecordedDraw> draws;
    std::vector<RecordedClear> clears;
    int scenesBegun = 0, scenesEnded = 0, presents = 0;

    // --- the current state, as the calls left it ---
    std::map<TransformType, D3DXMATRIX> transforms;
    std::map<uint32_t, Light> lights;
    std::map<uint32_t, bool> lightsEnabled;
    std::optional<LightingMaterial> material;
    std::map<RenderState, uint32_t> renderStates;
    std::map<std::pair<uint32_t, TextureStageState>, uint32_t> textureStageStates;
    std::map<std::pair<uint32_t, SamplerState>, uint32_t> samplerStates;
    std::map<uint32_t, ITexture*> textures;  // absent or null: nothing bound
    uint32_t fvf = 0;
    IIndexBuffer* indexBuffer = nullptr;
    IVertexBuffer* streamBuffer = nullptr;
    uint32_t streamOffset = 0, streamStride = 0;

    // Forgets the record (not the state), e.g. between frames.
    void clearRecord();

    std::unique_ptr<IVertexBuffer> createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                      Pool pool) override;
    std::unique_ptr<IIndexBuffer> createIndexBuffer(uint32_t length, uint32_t usage, IndexFormat format,
                                                    Pool pool) override;
    std::unique_ptr<ITexture> createTextureFromFileInMemory(std::span<const uint8_t> fileImage) override;
    std::unique_ptr<ITexture> createTextureFromImage(const RgbaImage& image) override;

    HRESULT setTransform(TransformType type, const D3DXMATRIX& matrix) override;
    HRESULT setLight(uint32_t index, const Light& light) override;
    HRESULT lightEnable(uint32_t index, bool enable) override;
    HRESULT setMaterial(const LightingMaterial& material) override;
    HRESULT setRenderState(RenderState state, uint32_t value) override;
    HRESULT setTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
    HRESULT setSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override;
    HRESULT setTexture(uint32_t stage, ITexture* texture) override;
    HRESULT setFVF(uint32_t fvf) override;
    HRESULT setIndices(IIndexBuffer* indices) override;
    HRESULT setStreamSource(uint32_t stream, IVertexBuffer* vertices, uint32_t offset, uint32_t stride) override;
    HRESULT drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t primitiveCount) override;
    HRESULT clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    HRESULT beginScene() override;
    HRESULT endScene() override;
    HRESULT present() override;

    void record(std::string call) { calls.push_back(std::move(call)); }

private:
    std::unique_ptr<ITexture> makeTexture(RgbaImage image);
};

// A buffer held in memory; lock hands out a pointer into it and refuses ranges beyond its length.
class MemoryBuffer {
public:
    MemoryBuffer(uint32_t length, HeadlessDevice& owner, const char* kind)
        : bytes_(length), owner_(owner), kind_(kind) {}
    HRESULT lock(uint32_t offset, uint32_t size, void** data);
    HRESULT unlock();
    uint32_t length() const { return static_cast<uint32_t>(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    bool locked() const { return locked_; }

private:
    std::vector<uint8_t> bytes_;
    HeadlessDevice& owner_;
    const char* kind_;
    bool locked_ = false;
};

// Vertex and index buffers differ only in the interface they answer to.
template <class Interface>
class MemoryBufferOf final : public Interface, public MemoryBuffer {
public:
    MemoryBufferOf(uint32_t length, HeadlessDevice& owner, const char* kind) : MemoryBuffer(length, owner, kind) {}
    HRESULT lock(uint32_t offset, uint32_t size, void** data, uint32_t) override {
        return MemoryBuffer::lock(offset, size, data);
    }
    HRESULT unlock() override { return MemoryBuffer::unlock(); }
    uint32_t length() const override { return MemoryBuffer::length(); }
};
using MemoryVertexBuffer = MemoryBufferOf<IVertexBuffer>;
using MemoryIndexBuffer = MemoryBufferOf<IIndexBuffer>;

// The object headless devices are made from, for tests of device creation: depth formats listed in
// refusedDepthFormats make creation fail, as a driver without them would.
class HeadlessDirect3D final : public IDirect3D {
public:
    bool failDisplayMode = false;
    std::vector<DepthFormat> refusedDepthFormats;
    std::vector<DepthFormat> attemptedDepthFormats;
    HeadlessDevice* lastDevice = nullptr;  // the device made last, owned by the caller

    HRESULT getAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
    std::unique_ptr<IDevice> createDevice(IPreviewSurface& surface, const PresentParameters& params) override;
};

// A surface with a fixed size and nothing behind it.
class HeadlessSurface final : public IPreviewSurface {
public:
    int width = 256, height = 256;
    int framesPresented = 0;
    int pixelWidth() const override { return width; }
    int pixelHeight() const override { return height; }
    bool makeCurrent() override { return true; }
    void doneCurrent() override {}
    void framePresented() override { ++framesPresented; }
};

}  // namespace tess
