// The two texture slots of the main window: loading a file into a slot, painting the transparent
// areas of a 32-bit bitmap with a chosen colour, and remaking both textures when that option or the
// colour changes.
#include <cstring>
#include <limits>

#include "app/messages.h"
#include "io/file_io.h"
#include "app/dialog_state.h"

namespace tess {

namespace {

constexpr size_t kBitmapHeadersSize = 54;  // file header (14) + information header (40)
constexpr size_t kWidthOffset = 18;
constexpr size_t kHeightOffset = 22;
constexpr size_t kBitsPerPixelOffset = 28;

int32_t readInt32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t v = uint32_t{bytes[offset]} | (uint32_t{bytes[offset + 1]} << 8) | (uint32_t{bytes[offset + 2]} << 16) |
                 (uint32_t{bytes[offset + 3]} << 24);
    return static_cast<int32_t>(v);
}

// The pixel laid over the colour c with its own alpha; the two terms are scaled separately and the
// sum truncated, which is why 131 over 131 with alpha 1 gives 130.
uint8_t blendOver(uint32_t c, uint32_t x, uint32_t a) {
    constexpr double k = 0.00392156862745098;
    const double value = static_cast<double>(c * (255 - a)) * k + static_cast<double>(x * a) * k;
    const auto truncated = static_cast<uint32_t>(value);
    return static_cast<uint8_t>(truncated > 255 ? 255 : truncated);
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::unique_ptr<ITexture>& MainDialogState::slotTexture(int32_t slotIndex) {
    return slotIndex == 0 ? m_pTexture1 : m_pTexture2;
}
std::vector<uint8_t>& MainDialogState::slotData(int32_t slotIndex) {
    return slotIndex == 0 ? m_pTextureData1 : m_pTextureData2;
}
uint32_t& MainDialogState::slotDataSize(int32_t slotIndex) {
    return slotIndex == 0 ? m_nTextureDataSize1 : m_nTextureDataSize2;
}
std::string& MainDialogState::slotPath(int32_t slotIndex) {
    return slotIndex == 0 ? m_szTexturePath1 : m_szTexturePath2;
}

HRESULT MainDialogState::ReplaceTransparentAreas(int32_t slotIndex) {
    if (slotIndex != 0 && slotIndex != 1) return E_FAIL;
    std::vector<uint8_t>& bytes = slotData(slotIndex);
    // Too short to hold the sizes and the depth: nothing to read them from.
    if (bytes.size() < kBitsPerPixelOffset + 2) return E_FAIL;

    const int64_t width = readInt32(bytes, kWidthOffset);
    const int64_t height = readInt32(bytes, kHeightOffset);
    // Exact in 64 bits for any two 32-bit sizes.
    const int64_t expected = int64_t{kBitmapHeadersSize} + 4 * width * height;
    if (expected != static_cast<int64_t>(bytes.size())) return E_FAIL;
    // The size alone lets through 24-bit bitmaps one to three pixels wide, whose padded rows come to
    // four bytes a pixel; recolouring those would scramble them.
    const uint32_t bitsPerPixel = uint32_t{bytes[kBitsPerPixelOffset]} | (uint32_t{bytes[kBitsPerPixelOffset + 1]} << 8);
    if (bitsPerPixel != 32) return E_FAIL;
    if (width <= 0 || height <= 0) return S_OK;

    const uint32_t cr = colorRefRed(m_crReplaceColor);
    const uint32_t cg = colorRefGreen(m_crReplaceColor);
    const uint32_t cb = colorRefBlue(m_crReplaceColor);
    uint8_t* pixel = bytes.data() + kBitmapHeadersSize;
    const uint8_t* const end = bytes.data() + bytes.size();
    for (; pixel < end; pixel += 4) {
        const uint32_t b = pixel[0], g = pixel[1], r = pixel[2], a = pixel[3];
        if (a >= 250 || r > 230 || g > 230 || b > 230) continue;
        pixel[0] = blendOver(cb, b, a);
        pixel[1] = blendOver(cg, g, a);
        pixel[2] = blendOver(cr, r, a);
        pixel[3] = 255;
    }
    return S_OK;
}

void MainDialogState::refreshSlot(int32_t slotIndex) {
    std::vector<uint8_t>& bytes = slotData(slotIndex);
    uint32_t& size = slotDataSize(slotIndex);
    std::unique_ptr<ITexture>& texture = slotTexture(slotIndex);

    // A file that cannot be read whole leaves the slot without bytes, so no texture is made from a
    // partial or stale image.
    auto file = readWholeFile(slotPath(slotIndex));
    if (file && file->size() <= std::numeric_limits<uint32_t>::max()) {
        bytes = std::move(*file);
    } else {
        bytes.clear();
    }
    size = static_cast<uint32_t>(bytes.size());

    if (m_bReplaceTransparent) ReplaceTransparentAreas(slotIndex);

    texture.reset();
    if (m_pDevice && !bytes.empty()) texture = m_pDevice->createTextureFromFileInMemory(bytes);
}

std::string MainDialogState::LoadTexture(int32_t slotIndex, const std::string& path) {
    if (slotIndex != 0 && slotIndex != 1) return messages::kErrorLoading;
    slotTexture(slotIndex).reset();
    slotPath(slotIndex) = path;
    refreshSlot(slotIndex);
    return slotTexture(slotIndex) ? fileNameOf(path) : std::string(messages::kErrorLoading);
}

void MainDialogState::ReloadTextures() {
    for (int32_t slot = 0; slot < kTextureSlotCount; ++slot) {
        if (!slotPath(slot).empty()) refreshSlot(slot);
    }
}

}  // namespace tess
