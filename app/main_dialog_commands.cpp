// The main window's commands: opening and unloading models, the lists, the texture choice, zoom,
// speed, the options and the About box.
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalBlocker>

#include "app/about_dialog.h"
#include "app/main_dialog.h"
#include "app/resource.h"
#include "app/messages.h"
#include "app/model_lists.h"
#include "model/load_report_text.h"

namespace tess::app {

namespace {

const QStringList& mdxFilters() {
    static const QStringList filters = {QStringLiteral("Warcraft Models (*.mdx *.MDX *.mdl *.MDL)")};
    return filters;
}

}  // namespace

void CMainDialog::OnOpenMdxFile() {
    const std::optional<FileChoice> choice = m_ui.chooseOpenFile(this, mdxFilters(), QStringLiteral("mdx"));
    if (!choice) return;
    openModelFile(choice->path);
}

void CMainDialog::refuseModel(const QString& text) {
    // The model shown before stays, whole: the box says why the new file gave none.
    QString shown = text;
    if (m_pModel)
        shown += QStringLiteral("\n\n") + QFileInfo(QFile::decodeName(QByteArray::fromStdString(m_szModelPath))).fileName() +
                 QStringLiteral(" stays open.");
    m_ui.messageBox(this, shown, QString::fromUtf8(messages::kLoadingErrorCaption), MessageIcon::Stop);
}

void CMainDialog::openModelFile(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    const std::string shownName = QFile::encodeName(fileName).toStdString();
    // The new model is read beside the one shown, which is replaced only once the new one is known
    // to be good. Nothing below runs the event loop before the swap, so a tick never sees a model
    // that is half built or going away.
    auto model = std::make_unique<MdxModel>(m_pDevice.get(), QFile::encodeName(path).toStdString());
    switch (model->status()) {
        case LoadStatus::BufferCreationFailed:
            fatal(messages::kBufferCreateFailed, messages::kD3DErrorCaption);
            return;
        case LoadStatus::OpenFailed:
        case LoadStatus::NoDevice: {
            // The file's own failure says which file and why, as the command line's does.
            QString text = QString::fromUtf8(messages::kOpenFailed);
            if (model->openError()) text += QStringLiteral("\n\n") + QString::fromStdString(model->openError()->message());
            refuseModel(text);
            return;
        }
        case LoadStatus::Loaded:
            break;
    }
    // A file the reader refuses, or one it reads to nothing, is not kept: the box says why.
    if (const std::optional<std::string> why = loadRefusal(model->loadReport(), shownName)) {
        refuseModel(QString::fromStdString(*why));
        return;
    }
    if (model->document().geosets.empty()) {
        refuseModel(fileName + QString::fromUtf8(messages::kNoGeosets));
        return;
    }

    m_pModelTextures.reset();
    m_pModel.reset();
    setLabel(IDC_MODEL_NAME, fileName);
    m_ui.settings().addRecentModel(QFileInfo(path).absoluteFilePath());
    // A list is filled only when the file has a chunk for it; no row of the old model may survive
    // into the new one.
    m_animationListBox.resetContent();
    m_geosetListBox.resetContent();
    fillModelLists(model->document(), m_geosetListBox, m_animationListBox);
    m_pModel = std::move(model);
    m_szModelPath = QFile::encodeName(path).toStdString();
    makeModelTextures();

    m_nSequence = 0;
    {
        const QSignalBlocker quiet(m_animationList);
        if (m_animationList->count() > 0) m_animationList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    }
    {
        const QSignalBlocker quiet(m_geosetList);
        m_pGeosetSelected.assign(static_cast<size_t>(m_geosetList->count()), 0);
        for (int i = 0; i < m_geosetList->count(); ++i) {
            m_pGeosetSelected[static_cast<size_t>(i)] = 1;
            m_geosetList->item(i)->setSelected(true);
        }
    }
    // Safe without sequences too: the model then stands in its bind pose over an empty interval.
    m_pModel->animation.selectSequence(m_nSequence);

    const QColor background = palette().color(QPalette::Window);
    m_crBackground = makeColorRef(static_cast<uint8_t>(background.red()), static_cast<uint8_t>(background.green()),
                                  static_cast<uint8_t>(background.blue()));
    startPreviewTimer();

    m_nSequenceStart = m_pModel->animation.sequenceStart;
    m_nSequenceEnd = m_pModel->animation.sequenceEnd;
    m_nCurrentTime = m_pModel->animation.sequenceStart;
    modelOpened();

    const std::vector<Warning> warnings = loadWarnings(m_pModel->loadReport(), shownName);
    if (!warnings.empty()) {
        QStringList lines;
        for (const Warning& warning : warnings) lines << QString::fromStdString(warning.text);
        m_ui.messageBox(this, lines.join(u'\n'), QString::fromUtf8(messages::kLoadingWarningCaption),
                        MessageIcon::Exclamation);
    }
}

void CMainDialog::OnUnloadModel() {
    m_pModelTextures.reset();
    m_pModel.reset();
    m_szModelPath.clear();
    m_animationListBox.resetContent();
    m_geosetListBox.resetContent();
    setLabel(IDC_MODEL_NAME, QStringLiteral("None"));
    // This also serves the empty window: with no model the tooltips are skipped and the timeline
    // is disabled, and with no model textures the texture choice stays.
    modelOpened();
}

// The mode is 0 for no texture, 1 or 2 for a slot, and 3 for the model's own textures. The export
// takes a shader path from modes 1 and 2 only.
void CMainDialog::OnNoTexture() { m_nTextureMode = 0; }
void CMainDialog::OnUseTexture1() { m_nTextureMode = 1; }
void CMainDialog::OnUseTexture2() { m_nTextureMode = 2; }

void CMainDialog::OnAnimationSelChange() {
    const int row = m_animationList->currentRow();
    if (!m_pModel || row < 0 || static_cast<size_t>(row) >= m_pModel->document().sequences.size()) return;
    m_nSequence = row;
    AnimationState& animation = m_pModel->animation;
    animation.selectSequence(m_nSequence);
    m_nSequenceStart = animation.sequenceStart;
    m_nSequenceEnd = animation.sequenceEnd;
    m_nCurrentTime = animation.sequenceStart;
    updateTimeline();
    showSequenceInTable();
}

void CMainDialog::OnGeosetSelChange() {
    for (int i = 0; i < m_geosetList->count(); ++i) {
        // The flags grow when the list has more rows than they cover: with two flags and three
        // rows, row 2 makes it three. They are not cut back here.
        if (static_cast<size_t>(i) >= m_pGeosetSelected.size()) m_pGeosetSelected.resize(static_cast<size_t>(i) + 1, 0);
        m_pGeosetSelected[static_cast<size_t>(i)] = m_geosetList->item(i)->isSelected() ? 1 : 0;
    }
}

void CMainDialog::OnZoomIn() {
    // A smaller value is nearer. Each step takes 0.1 off with a floor of 0.1, so 0.15 would become
    // 0.05 and is set to 0.1.
    const double zoom = static_cast<double>(m_fZoom) - 0.1;
    m_fZoom = static_cast<float>(zoom);
    if (zoom < 0.1) m_fZoom = 0.1f;
}

void CMainDialog::OnZoomOut() { m_fZoom = static_cast<float>(static_cast<double>(m_fZoom) + 0.1); }

void CMainDialog::OnUpdateSpeed() {
    UpdateData(true);
    const int32_t asked = m_nSpeed;
    if (m_nSpeed > 100) m_nSpeed = 100;
    if (m_nSpeed < 1) m_nSpeed = 1;
    UpdateData(false);
    // The clamping is said, beside the time, until the next speed is set.
    m_speedNote = asked == m_nSpeed ? QString()
                                    : QStringLiteral("; speed %1 is outside 1 to 100, %2 is used").arg(asked).arg(m_nSpeed);
    showSpeedFactor();
    updateTimeline();
}

void CMainDialog::OnOptionChanged() { UpdateData(true); }

void CMainDialog::OnAbout() {
    CAboutDialog about(this);
    m_ui.runModal(about);
}

}  // namespace tess::app
