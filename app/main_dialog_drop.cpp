// Files dropped on the window: a model opens as from "Open MDX File"; an image goes into the
// texture slot whose part of the Scene Textures group it lands on (the first one elsewhere) and is
// shown at once.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "app/main_dialog.h"
#include "app/resource.h"
#include "io/letter_case.h"

namespace tess::app {

namespace {

bool isModelFile(const QString& path) {
    const std::string suffix = QFileInfo(path).suffix().toStdString();
    return equalIgnoringCase(suffix, "mdx") || equalIgnoringCase(suffix, "mdl");
}

bool isImageFile(const QString& path) {
    const std::string suffix = lowerAscii(QFileInfo(path).suffix().toStdString());
    for (const char* type : {"bmp", "png", "tga", "jpg", "jpeg", "blp"})
        if (suffix == type) return true;
    return false;
}

QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

void CMainDialog::dragEnterEvent(QDragEnterEvent* event) {
    for (const QString& file : localFiles(event->mimeData())) {
        if (isModelFile(file) || isImageFile(file)) {
            event->acceptProposedAction();
            return;
        }
    }
}

void CMainDialog::dropEvent(QDropEvent* event) {
    // The second slot's part of the group: from its label down to its button.
    const QRect second = GetDlgItem(IDC_TEXTURE2_NAME)->geometry().united(GetDlgItem(IDC_LOAD_TEXTURE2)->geometry());
    const QPoint at = event->position().toPoint();
    const bool secondSlot = at.y() >= second.top() - 12 && at.y() <= second.bottom() && at.x() >= second.left() - 12 &&
                            at.x() <= second.right() + 12;
    bool used = false;
    for (const QString& file : localFiles(event->mimeData())) {
        if (isModelFile(file)) {
            m_ui.rememberFolderOf(file);
            openModelFile(file);
            used = true;
        } else if (isImageFile(file)) {
            m_ui.rememberFolderOf(file);
            loadTextureFile(secondSlot ? 1 : 0, file);
            m_nTextureMode = secondSlot ? 2 : 1;
            m_textureGroup->button(m_nTextureMode)->setChecked(true);
            used = true;
        }
    }
    if (used) event->acceptProposedAction();
}

}  // namespace tess::app
