// The View menu: the preset views and the whole model framed, what is drawn over the model, the
// background, a screenshot of the preview, the texture folders and the models opened lately.
#include <functional>
#include <map>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include "app/main_dialog.h"
#include "app/preview_widget.h"
#include "app/texture_folders_dialog.h"
#include "preview/gl/gl_device.h"

namespace tess::app {

// The menu is built anew at each call, so its check marks and greyed entries show the state of
// that moment. Each entry's handler is kept in a map under its action and runs only once popupMenu
// has returned the choice.
void CMainDialog::showViewMenu(const QPoint& globalPos) {
    QMenu menu(this);
    std::map<QAction*, std::function<void()>> handlers;
    auto add = [&](QMenu& into, const QString& text, std::function<void()> handler, bool enabled = true) {
        QAction* action = into.addAction(text);
        action->setEnabled(enabled);
        handlers[action] = std::move(handler);
        return action;
    };
    // The field is captured by reference, so it must outlive the menu, as the window's members do.
    // The handler flips the member itself; the check mark is only read from it here.
    auto toggle = [&](const QString& text, bool& field) {
        QAction* action = add(menu, text, [&field] { field = !field; });
        action->setCheckable(true);
        action->setChecked(field);
    };
    const bool model = m_pModel != nullptr;
    add(menu, QStringLiteral("Front"), [this] { ShowView(ViewPreset::Front); }, model);
    add(menu, QStringLiteral("Side"), [this] { ShowView(ViewPreset::Side); }, model);
    add(menu, QStringLiteral("Top"), [this] { ShowView(ViewPreset::Top); }, model);
    add(menu, QStringLiteral("Three-Quarter"), [this] { ShowView(ViewPreset::ThreeQuarter); }, model);
    add(menu, QStringLiteral("Frame the Whole Model"), [this] { FrameModel(); }, model);
    menu.addSeparator();
    toggle(QStringLiteral("Wireframe"), m_bWireframe);
    toggle(QStringLiteral("Bones"), m_bShowBones);
    toggle(QStringLiteral("Attachment Points"), m_bShowAttachments);
    menu.addSeparator();
    add(menu, QStringLiteral("Background Colour..."), [this] { chooseBackground(); });
    // Enabled only while a custom colour is in use. The settings are given an invalid QColor,
    // which stands for no colour.
    add(menu, QStringLiteral("Window's Background"), [this] {
        m_bCustomBackground = false;
        m_ui.settings().setBackground(QColor());
    }, m_bCustomBackground);
    add(menu, QStringLiteral("Save Screenshot..."), [this] { saveScreenshot(false); }, m_pDevice != nullptr);
    add(menu, QStringLiteral("Save Screenshot at Size..."), [this] { saveScreenshot(true); }, m_pDevice != nullptr);
    menu.addSeparator();
    add(menu, QStringLiteral("Texture Folders..."), [this] { OnTextureFolders(); });
    QMenu* recent = menu.addMenu(QStringLiteral("Recent Models"));
    const QStringList models = m_ui.settings().recentModels();
    recent->setEnabled(!models.isEmpty());
    // The list and the captured path are copies: openModelFile adds to the recent models while the
    // handler is still using its path.
    for (const QString& path : models)
        add(*recent, path, [this, path] {
            m_ui.rememberFolderOf(path);
            openModelFile(path);
        });
    // A null action means nothing was chosen. The lookup uses find because indexing the map with
    // an unknown action would insert an empty function, and calling that throws.
    if (QAction* chosen = m_ui.popupMenu(menu, globalPos)) {
        const auto handler = handlers.find(chosen);
        if (handler != handlers.end()) handler->second();
    }
}

void CMainDialog::chooseBackground() {
    // The chooser starts from the first that applies: the custom colour, the dark background, then
    // the window's own. With both flags set, the custom colour wins.
    const COLORREF now = m_bCustomBackground ? m_crCustomBackground : m_bDarkBackground ? kDarkBackground : m_crBackground;
    const std::optional<QColor> chosen =
        m_ui.chooseColor(this, QColor(colorRefRed(now), colorRefGreen(now), colorRefBlue(now)));
    if (!chosen) return;
    m_bCustomBackground = true;
    m_crCustomBackground = makeColorRef(static_cast<uint8_t>(chosen->red()), static_cast<uint8_t>(chosen->green()),
                                        static_cast<uint8_t>(chosen->blue()));
    m_ui.settings().setBackground(*chosen);
}

void CMainDialog::OnTextureFolders() {
    TextureFoldersDialog folders(this, m_ui, m_ui.settings().textureFolders());
    m_ui.runModal(folders);
    if (folders.result() != QDialog::Accepted) return;
    m_ui.settings().setTextureFolders(folders.folders());
    // The list is rebuilt whole, in the dialog's order, before the model's textures are made
    // again. Game-ready exports started later take their texture roots from it as well.
    m_textureRoots.clear();
    for (const QString& folder : folders.folders()) m_textureRoots.push_back(QFile::encodeName(folder).toStdString());
    makeModelTextures();
    showModelTexturesWhenFound();
}

// Draws one still frame, at the given size if it is valid, and returns it as an image that owns
// its pixels. Without a device, or when the frame cannot be read, the result is empty.
std::optional<QImage> CMainDialog::previewImage(QSize size) {
    if (!m_pDevice) return std::nullopt;
    if (size.isValid()) m_preview->setRenderSize(size);
    RenderStill();
    std::optional<RgbaImage> frame = gl::readFrame(m_pDevice.get());
    std::optional<QImage> image;
    if (frame) {
        // QImage only wraps the frame's buffer, which dies with this function, so copy() is
        // needed. Rows are tightly packed at four bytes a pixel: 800 pixels make 3200 bytes.
        image = QImage(frame->pixels.data(), static_cast<int>(frame->width), static_cast<int>(frame->height),
                       static_cast<int>(frame->width * 4), QImage::Format_RGBA8888)
                    .copy();
        // The attachments' tags, as the preview writes them over its frame.
        QPainter painter(&*image);
        painter.setPen(Qt::white);
        // The text starts a little right of and above its point: a label at (100, 50) has its
        // baseline start at (104, 46).
        for (const OverlayLabel& l : m_overlayLabels)
            painter.drawText(QPointF(l.x + 4, l.y - 4), QString::fromStdString(l.text));
    }
    // Done even when no frame was read. An early return above this, once the size is set, would
    // leave the preview at the screenshot's size.
    m_preview->setRenderSize(QSize());
    RenderStill();
    return image;
}

// Size and destination are both asked before anything is rendered, so cancelling either leaves the
// preview untouched. Without askSize the size stays invalid, which previewImage takes as no
// change.
void CMainDialog::saveScreenshot(bool askSize) {
    QSize size;
    if (askSize) {
        QDialog ask(this);
        ask.setWindowTitle(QStringLiteral("Screenshot Size"));
        auto* width = new QSpinBox(&ask);
        auto* height = new QSpinBox(&ask);
        width->setObjectName(QStringLiteral("width"));
        height->setObjectName(QStringLiteral("height"));
        // The range must come before the values: a spin box starts with 0 to 99 and clamps what it
        // is given, so a width of 1280 would become 99.
        for (QSpinBox* side : {width, height}) side->setRange(16, 8192);
        width->setValue(m_preview->pixelWidth());
        height->setValue(m_preview->pixelHeight());
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
        connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
        auto* form = new QFormLayout(&ask);
        form->addRow(QStringLiteral("Width (pixels):"), width);
        form->addRow(QStringLiteral("Height (pixels):"), height);
        form->addRow(buttons);
        m_ui.runModal(ask);
        if (ask.result() != QDialog::Accepted) return;
        size = QSize(width->value(), height->value());
    }
    // For "units/footman.mdx" the suggested name is "footman.png"; with no model open it is
    // "preview.png".
    const QString base = m_szModelPath.empty()
                             ? QStringLiteral("preview")
                             : QFileInfo(QFile::decodeName(QByteArray::fromStdString(m_szModelPath))).completeBaseName();
    const std::optional<FileChoice> choice = m_ui.chooseSaveFile(this, {QStringLiteral("PNG Images (*.png *.PNG)")},
                                                                 QStringLiteral("png"), base + QStringLiteral(".png"));
    if (!choice) return;
    const QString path = QFileInfo(choice->path).suffix().isEmpty() ? choice->path + QStringLiteral(".png") : choice->path;
    const std::optional<QImage> image = previewImage(size);
    // The format is named outright, so the data is PNG whatever the suffix. A missing image and a
    // failed write give the same message.
    if (!image || !image->save(path, "PNG")) {
        m_ui.messageBox(this, QStringLiteral("The screenshot could not be written to %1.").arg(path),
                        QStringLiteral("Screenshot"), MessageIcon::Stop);
    }
}

}  // namespace tess::app
