/*
 * Setter calls append a text line to one log and then overwrite a field or map entry. A draw
 * copies that state, along with the vertex and index data it covers, into a RecordedDraw, so later
 * changes to state or buffers leave earlier draws as they were. Whatever a draw should show must
 * therefore be set before it. Buffers log their locks and unlocks through a reference to the
 * device that made them, so the device has to be alive for those calls.
 */
#include "preview/headless_device.h"

#include <algorithm>
#include <cstring>

#include "image/texture_image.h"

namespace tess {

namespace {

const char* transformName(TransformType type) {
    switch (type) {
        case TransformType::View: return "View";
        case TransformType::Projection: return "Projection";
        case TransformType::World: return "World";
    }
    return "?";
}

// The buffer interfaces and MemoryBuffer are unrelated bases that meet only in MemoryBufferOf, so
// getting from one to the other takes a dynamic_cast. The result is null for a null pointer and
// for a buffer of another kind.
const MemoryBuffer* asMemory(const IVertexBuffer* b) { return dynamic_cast<const MemoryBuffer*>(b); }
const MemoryBuffer* asMemory(const IIndexBuffer* b) { return dynamic_cast<const MemoryBuffer*>(b); }

}  // namespace

// Logged before the checks, so refused locks show up in the record too. A second lock is refused
// until an unlock succeeds, even when the two ranges do not overlap.
HRESULT MemoryBuffer::lock(uint32_t offset, uint32_t size, void** data) {
    owner_.record(std::string("lock ") + kind_ + " " + std::to_string(offset) + " " + std::to_string(size));
    // The sum is taken in 64 bits because offset 4294967295 plus size 2 would wrap to 1 in 32 bits
    // and pass.
    if (owner_.failLock || locked_ || uint64_t{offset} + size > bytes_.size()) {
        *data = nullptr;
        return E_FAIL;
    }
    locked_ = true;
    *data = bytes_.data() + offset;
    return S_OK;
}

HRESULT MemoryBuffer::unlock() {
    owner_.record(std::string("unlock ") + kind_);
    // A failure forced by failUnlock leaves locked_ set, so later locks fail as well until an
    // unlock succeeds.
    if (owner_.failUnlock || !locked_) return E_FAIL;
    locked_ = false;
    return S_OK;
}

// The creation counters and the failure switches keep their values too.
void HeadlessDevice::clearRecord() {
    calls.clear();
    draws.clear();
    clears.clear();
    scenesBegun = scenesEnded = presents = 0;
}

// Only the length matters here; usage, vertex format and pool are ignored. A refused creation is
// logged but not counted.
std::unique_ptr<IVertexBuffer> HeadlessDevice::createVertexBuffer(uint32_t length, uint32_t, uint32_t, Pool) {
    record("createVertexBuffer " + std::to_string(length));
    if (failVertexBufferCreation) return nullptr;
    ++vertexBuffersCreated;
    return std::make_unique<MemoryVertexBuffer>(length, *this, "vertex");
}

std::unique_ptr<IIndexBuffer> HeadlessDevice::createIndexBuffer(uint32_t length, uint32_t, IndexFormat, Pool) {
    record("createIndexBuffer " + std::to_string(length));
    if (failIndexBufferCreation) return nullptr;
    ++indexBuffersCreated;
    return std::make_unique<MemoryIndexBuffer>(length, *this, "index");
}

std::unique_ptr<ITexture> HeadlessDevice::createTextureFromFileInMemory(std::span<const uint8_t> fileImage) {
    record("createTexture " + std::to_string(fileImage.size()));
    auto image = decodeTextureImage(fileImage);
    if (!image) return nullptr;
    return makeTexture(std::move(*image));
}

std::unique_ptr<ITexture> HeadlessDevice::createTextureFromImage(const RgbaImage& image) {
    record("createTextureFromImage " + std::to_string(image.width) + " " + std::to_string(image.height));
    // The pixels must be exactly four bytes each, so a 2 x 2 image needs 16. The product is
    // widened to 64 bits, since 65536 x 65536 would wrap to 0 in 32.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != uint64_t{image.width} * image.height * 4)
        return nullptr;
    return makeTexture(image);
}

// Taken by value, so a freshly decoded image is moved in while a caller's image is copied once and
// left intact.
std::unique_ptr<ITexture> HeadlessDevice::makeTexture(RgbaImage image) {
    ++texturesCreated;
    const uint32_t levels = mipLevelCount(image.width, image.height);
    return std::make_unique<HeadlessTexture>(image.width, image.height, std::move(image.pixels), levels);
}

HRESULT HeadlessDevice::setTransform(TransformType type, const D3DXMATRIX& matrix) {
    record(std::string("setTransform ") + transformName(type));
    transforms[type] = matrix;
    return S_OK;
}

HRESULT HeadlessDevice::setLight(uint32_t index, const Light& light) {
    record("setLight " + std::to_string(index));
    lights[index] = light;
    return S_OK;
}

HRESULT HeadlessDevice::lightEnable(uint32_t index, bool enable) {
    record("lightEnable " + std::to_string(index) + (enable ? " 1" : " 0"));
    lightsEnabled[index] = enable;
    return S_OK;
}

HRESULT HeadlessDevice::setMaterial(const LightingMaterial& m) {
    record("setMaterial");
    material = m;
    return S_OK;
}

HRESULT HeadlessDevice::setRenderState(RenderState state, uint32_t value) {
    record("setRenderState " + std::to_string(static_cast<uint32_t>(state)) + " " + std::to_string(value));
    renderStates[state] = value;
    return S_OK;
}

HRESULT HeadlessDevice::setTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    record("setTextureStageState " + std::to_string(stage) + " " + std::to_string(static_cast<uint32_t>(state)) +
           " " + std::to_string(value));
    textureStageStates[{stage, state}] = value;
    return S_OK;
}

HRESULT HeadlessDevice::setSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
    record("setSamplerState " + std::to_string(sampler) + " " + std::to_string(static_cast<uint32_t>(state)) +
           " " + std::to_string(value));
    samplerStates[{sampler, state}] = value;
    return S_OK;
}

HRESULT HeadlessDevice::setTexture(uint32_t stage, ITexture* texture) {
    record("setTexture " + std::to_string(stage) + (texture ? " texture" : " null"));
    // Only the pointer is kept, so the caller retains ownership.
    textures[stage] = texture;
    return S_OK;
}

HRESULT HeadlessDevice::setFVF(uint32_t value) {
    record("setFVF " + std::to_string(value));
    fvf = value;
    return S_OK;
}

HRESULT HeadlessDevice::setIndices(IIndexBuffer* indices) {
    record("setIndices");
    indexBuffer = indices;
    return S_OK;
}

HRESULT HeadlessDevice::setStreamSource(uint32_t stream, IVertexBuffer* vertices, uint32_t offset,
                                        uint32_t stride) {
    record("setStreamSource " + std::to_string(stream) + " " + std::to_string(offset) + " " + std::to_string(stride));
    // Other streams are logged but refused, and the binding of stream 0 stays as it was.
    if (stream != 0) return E_FAIL;
    streamBuffer = vertices;
    streamOffset = offset;
    streamStride = stride;
    return S_OK;
}

HRESULT HeadlessDevice::drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                             uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) {
    record("draw " + std::to_string(numVertices) + " " + std::to_string(primitiveCount));
    RecordedDraw d;
    d.type = type;
    d.baseVertex = baseVertex;
    d.minIndex = minIndex;
    d.numVertices = numVertices;
    d.startIndex = startIndex;
    d.primitiveCount = primitiveCount;
    d.fvf = fvf;
    d.streamOffset = streamOffset;
    d.stride = streamStride;
    d.vertexBuffer = streamBuffer;
    d.indexBuffer = indexBuffer;
    auto bound = textures.find(0);
    d.texture = bound == textures.end() ? nullptr : bound->second;
    d.material = material.value_or(LightingMaterial{});
    auto transform = [&](TransformType which) {
        // Looked up with find, because operator[] would add an entry for a transform that was
        // never set.
        auto it = transforms.find(which);
        return it == transforms.end() ? D3DXMATRIX{} : it->second;
    };
    d.world = transform(TransformType::World);
    d.view = transform(TransformType::View);
    d.projection = transform(TransformType::Projection);

    if (const MemoryBuffer* vb = asMemory(streamBuffer)) {
        // Signed 64-bit arithmetic, since baseVertex may be negative. With offset 0, baseVertex 2,
        // stride 36 and 3 vertices, the range is bytes 72 to 180; a 144-byte buffer yields bytes
        // 72 to 143 and dataInRange false.
        const int64_t first = int64_t{streamOffset} + int64_t{baseVertex} * streamStride;
        const int64_t wanted = int64_t{numVertices} * streamStride;
        const int64_t size = static_cast<int64_t>(vb->bytes().size());
        const int64_t begin = std::clamp<int64_t>(first, 0, size);
        const int64_t end = std::clamp<int64_t>(first + wanted, 0, size);
        d.dataInRange = first >= 0 && first + wanted <= size;
        d.vertexBytes.assign(vb->bytes().begin() + begin, vb->bytes().begin() + end);
    } else {
        d.dataInRange = false;
    }
    if (const MemoryBuffer* ib = asMemory(indexBuffer)) {
        const uint64_t count = uint64_t{primitiveCount} * indicesPerPrimitive(type);
        // Indices are read as 16-bit values whatever format the buffer was created with.
        const uint64_t available = ib->bytes().size() / 2;
        const uint64_t begin = std::min<uint64_t>(startIndex, available);
        const uint64_t end = std::min<uint64_t>(uint64_t{startIndex} + count, available);
        // Only ever lowers the flag, so a vertex range already found too long stays reported.
        if (uint64_t{startIndex} + count > available) d.dataInRange = false;
        d.indices.resize(end - begin);
        if (end > begin) std::memcpy(d.indices.data(), ib->bytes().data() + begin * 2, (end - begin) * 2);
    } else {
        d.dataInRange = false;
    }
    draws.push_back(std::move(d));
    // An out-of-range draw still succeeds; dataInRange is the only sign of it.
    return S_OK;
}

HRESULT HeadlessDevice::clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    record("clear");
    clears.push_back({flags, color, z, stencil});
    return S_OK;
}

// Begin and end are merely counted; their pairing is not checked.
HRESULT HeadlessDevice::beginScene() {
    record("beginScene");
    ++scenesBegun;
    return S_OK;
}

HRESULT HeadlessDevice::endScene() {
    record("endScene");
    ++scenesEnded;
    return S_OK;
}

// The surface is not told about the frame, as createDevice does not pass it on.
HRESULT HeadlessDevice::present() {
    record("present");
    ++presents;
    return S_OK;
}

HRESULT HeadlessDirect3D::getAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) {
    // On failure the caller's mode is left untouched.
    if (failDisplayMode || adapter != 0) return E_FAIL;
    *mode = DisplayMode{1280, 1024, 60, FORMAT_X8R8G8B8};
    return S_OK;
}

std::unique_ptr<IDevice> HeadlessDirect3D::createDevice(IPreviewSurface&, const PresentParameters& params) {
    // Noted before the refusal check, so the list shows every format tried, in order.
    attemptedDepthFormats.push_back(params.autoDepthStencilFormat);
    if (std::find(refusedDepthFormats.begin(), refusedDepthFormats.end(), params.autoDepthStencilFormat) !=
        refusedDepthFormats.end())
        return nullptr;
    auto device = std::make_unique<HeadlessDevice>();
    // A refused attempt does not reach this, so lastDevice still points to the device before it.
    lastDevice = device.get();
    return device;
}

}  // namespace tess
