// The texture commands: loading a file into either slot, the transparent-area option and its colour.
#include <QFile>

#include "app/main_dialog.h"
#include "app/resource.h"

namespace tess::app {

namespace {

const QStringList& textureFilters() {
    static const QStringList filters = {
        QStringLiteral("All Images (*.bmp *.BMP *.png *.PNG *.tga *.TGA *.jpg *.JPG *.jpeg *.JPEG *.blp *.BLP *.dds *.DDS)"),
        QStringLiteral("32-Bit Bitmaps (*.bmp *.BMP)"),
    };
    return filters;
}

}  // namespace

// slotIndex counts from 0 and labelId must name the same slot's label, since nothing here checks
// that the two agree. A cancelled chooser leaves slot and label as they were. The label shows the
// text LoadTexture returns, not the chosen path.
void CMainDialog::loadTexture(int32_t slotIndex, int labelId) {
    const std::optional<FileChoice> choice = m_ui.chooseOpenFile(this, textureFilters(), QStringLiteral("bmp"));
    if (!choice) return;
    const std::string label = LoadTexture(slotIndex, QFile::encodeName(choice->path).toStdString());
    setLabel(labelId, QFile::decodeName(QByteArray::fromStdString(label)));
}

// For a path already known, as from dropEvent: the label follows from the slot, 0 giving the first
// and any other value the second.
void CMainDialog::loadTextureFile(int32_t slotIndex, const QString& path) {
    const std::string label = LoadTexture(slotIndex, QFile::encodeName(path).toStdString());
    setLabel(slotIndex == 0 ? IDC_TEXTURE1_NAME : IDC_TEXTURE2_NAME, QFile::decodeName(QByteArray::fromStdString(label)));
}

void CMainDialog::OnLoadTexture1() { loadTexture(0, IDC_TEXTURE1_NAME); }

void CMainDialog::OnLoadTexture2() { loadTexture(1, IDC_TEXTURE2_NAME); }

void CMainDialog::OnReplaceTransparent() {
    // The controls are read into the members first, so that the reload works with the option as it
    // now stands.
    UpdateData(true);
    ReloadTextures();
}

void CMainDialog::OnChooseColor() {
    const QColor initial(colorRefRed(m_crReplaceColor), colorRefGreen(m_crReplaceColor), colorRefBlue(m_crReplaceColor));
    if (const std::optional<QColor> chosen = m_ui.chooseColor(this, initial)) {
        m_crReplaceColor = makeColorRef(static_cast<uint8_t>(chosen->red()), static_cast<uint8_t>(chosen->green()),
                                        static_cast<uint8_t>(chosen->blue()));
    }
    // Reached after a cancelled chooser too, with m_crReplaceColor then unchanged.
    PaintColorSwatch();
    ReloadTextures();
}

}  // namespace tess::app
