// "Convert To MD3": the destination, the writer's arguments from the window, the preview paused
// while the file is written. The other entries of the chooser's type list start the game-ready
// export (main_dialog_export_job.cpp): a bare MD3, or the game package as a zip or a folder.
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include "app/export_messages.h"
#include "app/main_dialog.h"
#include "io/file_io.h"
#include "io/letter_case.h"
#include "md3/export.h"
#include "md3/game_ready.h"
#include "app/messages.h"

namespace tess::app {

namespace {

enum SaveFilter { kPlainMd3 = 0, kGameReadyMd3 = 1, kPackageZip = 2, kPackageFolder = 3 };

const QStringList& md3Filters() {
    static const QStringList filters = {
        QStringLiteral("Quake III MD3 (*.md3 *.MD3)"),
        QStringLiteral("Quake III MD3, game-ready (*.md3 *.MD3)"),
        QStringLiteral("Game package, zipped (*.pk3 *.PK3)"),
        QStringLiteral("Game package folder (*)"),
    };
    return filters;
}

}  // namespace

QString md3DestinationPath(const QString& chosen) {
    // A name typed without an extension gets the format's.
    return QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".md3") : chosen;
}

QString pk3DestinationPath(const QString& chosen) {
    return QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".pk3") : chosen;
}

std::string gameShaderPath(const std::string& texturePath) {
    // Engines look textures up by game path ("models/mymodel/skin.tga"): keep the part from the
    // last models/ or textures/ folder on, else the file name alone.
    const QString path = QFile::decodeName(QByteArray::fromStdString(texturePath));
    if (path.isEmpty()) return {};
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = parts.size() - 2; i >= 0; --i) {
        const std::string folder = parts[i].toStdString();
        if (equalIgnoringCase(folder, "models") || equalIgnoringCase(folder, "textures"))
            return QFile::encodeName(parts.mid(i).join(u'/')).toStdString();
    }
    return QFile::encodeName(parts.isEmpty() ? path : parts.back()).toStdString();
}

std::string CMainDialog::chosenTextureShader() const {
    // A slot whose file gave no texture names nothing: its path would send the engine looking for
    // an image that is not there.
    if (m_nTextureMode == 1 && m_pTexture1) return m_szTexturePath1;
    if (m_nTextureMode == 2 && m_pTexture2) return m_szTexturePath2;
    return {};
}

void CMainDialog::showExportResult(const std::string& outputPath, const std::string& text, bool warned) {
    const std::string name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(outputPath))).fileName().toStdString();
    std::string shown = text;
    if (const auto bytes = readWholeFile(outputPath)) shown += "\n\n" + checkVerdictText(checkMd3(*bytes), name);
    shown += "\n\nWritten to " + QFile::encodeName(QFileInfo(QFile::decodeName(QByteArray::fromStdString(outputPath)))
                                                       .absoluteFilePath())
                                      .toStdString();
    m_ui.messageBox(this, QString::fromStdString(shown), QString::fromUtf8(messages::kExportDoneCaption),
                    warned ? MessageIcon::Exclamation : MessageIcon::Information);
}

GameReadyOptions CMainDialog::gameReadyOptions() const {
    GameReadyOptions options;
    // None when the model has no sequences: the export then writes the bind pose.
    const int32_t sequenceIndex = m_animationList->currentRow();
    if (sequenceIndex >= 0) options.sequences = {sequenceIndex};
    options.geosetSelected = m_pGeosetSelected;
    options.modelName = md3ModelName(m_pModel->document());
    options.shader = gameShaderPath(chosenTextureShader());
    return options;
}

bool CMainDialog::exportable() {
    if (!m_pModel) {
        m_ui.messageBox(this, QString::fromUtf8(messages::kLoadModelFirst),
                        QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
        return false;
    }
    if (selectedSurfaceCount(m_pModel->document().geosets.size(), m_pGeosetSelected) == 0) {
        m_ui.messageBox(this, QString::fromUtf8(messages::kNoSurfaceSelected),
                        QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
        return false;
    }
    return true;
}

QString CMainDialog::suggestedExportName() const {
    // The model's own name, as the command line's default output is.
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(m_szModelPath))).completeBaseName() +
           QStringLiteral(".md3");
}

void CMainDialog::OnGameReadyExport() {
    if (!exportable()) return;
    // The chooser's game-ready kinds, in the order "Convert To MD3" lists them after the plain MD3.
    const QStringList filters = md3Filters().mid(kGameReadyMd3);
    const std::optional<FileChoice> choice =
        m_ui.chooseSaveFile(this, filters, QStringLiteral("md3"), suggestedExportName());
    if (!choice) return;
    const int kind = choice->filterIndex + kGameReadyMd3;
    startGameReadyExport(choice->path, kind == kPackageZip     ? ExportKind::PackageZip
                                       : kind == kPackageFolder ? ExportKind::PackageFolder
                                                                : ExportKind::BareModel);
}

void CMainDialog::OnConvertToMd3() {
    if (!exportable()) return;
    const std::optional<FileChoice> choice =
        m_ui.chooseSaveFile(this, md3Filters(), QStringLiteral("md3"), suggestedExportName());
    if (!choice) return;

    // The game-ready kinds ask for their options and run off the window's thread.
    if (choice->filterIndex != kPlainMd3) {
        const ExportKind kind = choice->filterIndex == kPackageZip     ? ExportKind::PackageZip
                                : choice->filterIndex == kPackageFolder ? ExportKind::PackageFolder
                                                                        : ExportKind::BareModel;
        startGameReadyExport(choice->path, kind);
        return;
    }

    m_timer.stop();
    const std::string shaderText = chosenTextureShader();
    const std::string outputPath = QFile::encodeName(md3DestinationPath(choice->path)).toStdString();
    const std::string outputName = QFile::encodeName(QFileInfo(md3DestinationPath(choice->path)).fileName()).toStdString();
    // -1 when the model has no sequences: the export then writes the bind pose.
    const int32_t sequenceIndex = m_animationList->currentRow();

    // The export poses a copy of the preview's state, so the preview goes on where it was.
    AnimationState exportState = m_pModel->animation;
    const ExportSummary summary = exportMd3(exportState, outputPath, sequenceIndex, shaderText, m_pGeosetSelected);
    if (!summary.ok) {
        // A sequence past the frame cap (a damaged file) is refused before anything is written: say so,
        // rather than blame the destination.
        QString why = QString::fromStdString(summary.error);
        if (!why.isEmpty()) why[0] = why[0].toUpper();
        m_ui.messageBox(this, summary.refusedFrames ? why + u'.' : QString::fromUtf8(messages::kExportFailed),
                        QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
    } else {
        showExportResult(outputPath, plainExportText(summary, outputName), !summary.warnings.empty());
    }

    startPreviewTimer();
}

}  // namespace tess::app
