// The two texture slots of the main window: loading a file into a slot, painting the transparent
// areas of a 32-bit bitmap with a chosen colour, and remaking both textures when that option or the
// colour changes.
#include <limits>

#include "app/messages.h"
#include "app/transparent_areas.h"
#include "io/file_io.h"
#include "app/dialog_state.h"

namespace tess {

namespace {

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
    return replaceTransparentAreas(slotData(slotIndex), {colorRefRed(m_crReplaceColor), colorRefGreen(m_crReplaceColor),
                                                          colorRefBlue(m_crReplaceColor)});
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
    // Recolouring may rewrite the file in another format, so the size is taken afterwards.
    if (m_bReplaceTransparent) ReplaceTransparentAreas(slotIndex);
    size = static_cast<uint32_t>(bytes.size());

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
