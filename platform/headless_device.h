/*
 * Stands in for a graphics device by keeping buffer contents in ordinary memory and accepting
 * state and draw calls without acting on them. HeadlessDevice creates the buffers, and each buffer
 * keeps a reference back to it to read the failure flags. A caller locks a range, writes through
 * the pointer and unlocks; what it wrote can then be read back through bytes().
 */
#pragma once
// An in-memory device for the command line and the tests: buffers are plain byte arrays, nothing
// is drawn. Failures can be injected so that "buffers could not be created" and lock failures can
// be exercised without a GPU.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"

namespace tess {

class HeadlessDevice : public IDevice {
public:
    // Failure injection.
    bool failVertexBufferCreation = false;
    bool failIndexBufferCreation = false;
    // Read at every lock and unlock, not at creation, so setting these also affects buffers that
    // already exist.
    bool failLock = false;
    bool failUnlock = false;

    // Counts successful creations only, and does not go down when a buffer is destroyed.
    int vertexBuffersCreated = 0;
    int indexBuffersCreated = 0;

    std::unique_ptr<IVertexBuffer> createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                      Pool pool) override;
    std::unique_ptr<IIndexBuffer> createIndexBuffer(uint32_t length, uint32_t usage, IndexFormat format,
                                                    Pool pool) override;
    std::unique_ptr<ITexture> createTextureFromFileInMemory(std::span<const uint8_t> fileImage) override;

    // From here on the calls keep nothing and report success, so calling code runs its normal path
    // to the end of the frame.
    HRESULT setTransform(TransformType, const D3DXMATRIX&) override { return S_OK; }
    HRESULT setLight(uint32_t, const Light&) override { return S_OK; }
    HRESULT lightEnable(uint32_t, bool) override { return S_OK; }
    HRESULT setMaterial(const Material&) override { return S_OK; }
    HRESULT setRenderState(RenderState, uint32_t) override { return S_OK; }
    HRESULT setTextureStageState(uint32_t, TextureStageState, uint32_t) override { return S_OK; }
    HRESULT setSamplerState(uint32_t, SamplerState, uint32_t) override { return S_OK; }
    HRESULT setTexture(uint32_t, ITexture*) override { return S_OK; }
    HRESULT setFVF(uint32_t) override { return S_OK; }
    HRESULT setIndices(IIndexBuffer*) override { return S_OK; }
    HRESULT setStreamSource(uint32_t, IVertexBuffer*, uint32_t, uint32_t) override { return S_OK; }
    HRESULT drawIndexedPrimitive(PrimitiveType, int32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
        return S_OK;
    }
    HRESULT clear(uint32_t, uint32_t, float, uint32_t) override { return S_OK; }
    HRESULT beginScene() override { return S_OK; }
    HRESULT endScene() override { return S_OK; }
    HRESULT present() override { return S_OK; }
};

// A buffer held in memory; lock hands out a pointer into it and refuses ranges beyond its length.
class MemoryBuffer {
public:
    // The bytes start as zero and the size never changes afterwards, so a locked pointer is not
    // moved by a reallocation. The owner must outlive the buffer, because lock and unlock read its
    // flags.
    MemoryBuffer(uint32_t length, const HeadlessDevice& owner) : bytes_(length), owner_(owner) {}
    HRESULT lock(uint32_t offset, uint32_t size, void** data);
    HRESULT unlock();
    uint32_t length() const { return static_cast<uint32_t>(bytes_.size()); }
    // Readable whether or not the buffer is locked, so contents can be checked without taking the
    // lock.
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    bool locked() const { return locked_; }

private:
    std::vector<uint8_t> bytes_;
    const HeadlessDevice& owner_;
    bool locked_ = false;
};

class MemoryVertexBuffer final : public IVertexBuffer, public MemoryBuffer {
public:
    using MemoryBuffer::MemoryBuffer;
    // Joins the two bases: the interface's lock is answered by the shared memory version, and the
    // flags are ignored.
    HRESULT lock(uint32_t offset, uint32_t size, void** data, uint32_t) override {
        return MemoryBuffer::lock(offset, size, data);
    }
    // The MemoryBuffer:: prefix is needed here; without it the method would call itself without
    // end.
    HRESULT unlock() override { return MemoryBuffer::unlock(); }
    uint32_t length() const override { return MemoryBuffer::length(); }
};

class MemoryIndexBuffer final : public IIndexBuffer, public MemoryBuffer {
public:
    using MemoryBuffer::MemoryBuffer;
    // Same forwarding as for vertex buffers, so the one-lock-at-a-time rule and the range check
    // apply to indices too.
    HRESULT lock(uint32_t offset, uint32_t size, void** data, uint32_t) override {
        return MemoryBuffer::lock(offset, size, data);
    }
    HRESULT unlock() override { return MemoryBuffer::unlock(); }
    uint32_t length() const override { return MemoryBuffer::length(); }
};

}  // namespace tess
