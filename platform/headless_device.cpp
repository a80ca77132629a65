/*
 * Creates the memory buffers and makes creation, lock or unlock fail on request, by the flags of
 * the device that made the buffer.
 */
#include "platform/headless_device.h"

namespace tess {

HRESULT MemoryBuffer::lock(uint32_t offset, uint32_t size, void** data) {
    // The sum is taken in 64 bits, so offset 0xFFFFFFF0 with size 0x20 is refused instead of
    // wrapping to 0x10.
    if (owner_.failLock || locked_ || uint64_t{offset} + size > bytes_.size()) {
        *data = nullptr;
        return E_FAIL;
    }
    locked_ = true;
    *data = bytes_.data() + offset;
    return S_OK;
}

HRESULT MemoryBuffer::unlock() {
    // A forced failure leaves the buffer locked, so further locks are refused until an unlock
    // succeeds.
    if (owner_.failUnlock || !locked_) return E_FAIL;
    locked_ = false;
    return S_OK;
}

std::unique_ptr<IVertexBuffer> HeadlessDevice::createVertexBuffer(uint32_t length, uint32_t, uint32_t, Pool) {
    if (failVertexBufferCreation) return nullptr;
    ++vertexBuffersCreated;
    return std::make_unique<MemoryVertexBuffer>(length, *this);
}

std::unique_ptr<IIndexBuffer> HeadlessDevice::createIndexBuffer(uint32_t length, uint32_t, IndexFormat, Pool) {
    if (failIndexBufferCreation) return nullptr;
    ++indexBuffersCreated;
    return std::make_unique<MemoryIndexBuffer>(length, *this);
}

std::unique_ptr<ITexture> HeadlessDevice::createTextureFromFileInMemory(std::span<const uint8_t>) {
    return nullptr;
}

}  // namespace tess
