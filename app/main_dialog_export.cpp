// "Convert To MD3": the destination, the writer's arguments from the window, the preview paused
// while the file is written. The second entry of the chooser's type list writes the game-ready
// variant of the same choices, the third and fourth the game package as a zip or a folder.
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include "app/export_messages.h"
#include "app/main_dialog.h"
#include "io/file_io.h"
#include "md3/export.h"
#include "md3/game_ready.h"
#include "package/package.h"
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
        const QString folder = parts[i].toLower();
        if (folder == QLatin1String("models") || folder == QLatin1String("textures"))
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

void CMainDialog::exportPackage(const QString& destination, bool zip) {
    PackageOptions options;
    options.gameReady = gameReadyOptions();
    options.name = QFile::encodeName(QFileInfo(destination).fileName()).toStdString();
    options.modelPath = m_szModelPath;
    options.team = m_nTeam;
    const Package package = buildPackage(m_pModel->animation.sharedDocument(), options);
    if (!package.report.ok) {
        m_ui.messageBox(this, QString::fromStdString(package.report.error),
                        QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
        return;
    }
    const std::string path = QFile::encodeName(destination).toStdString();
    if (const std::optional<Error> why = zip ? writePackageZip(package.files, path) : writePackageFolder(package.files, path)) {
        m_ui.messageBox(this, QString::fromStdString(why->message()), QString::fromUtf8(messages::kExportErrorCaption),
                        MessageIcon::Stop);
        return;
    }
    std::string text = packageExportText(package, QFile::encodeName(QFileInfo(destination).fileName()).toStdString());
    if (const PackageFile* md3 = packageMd3(package)) text += "\n\n" + checkVerdictText(checkMd3(md3->bytes), md3->path);
    m_ui.messageBox(this, QString::fromStdString(text), QString::fromUtf8(messages::kExportDoneCaption),
                    package.report.warnings.empty() ? MessageIcon::Information : MessageIcon::Exclamation);
}

void CMainDialog::OnConvertToMd3() {
    if (!m_pModel) {
        m_ui.messageBox(this, QString::fromUtf8(messages::kLoadModelFirst),
                        QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
        return;
    }
    if (selectedSurfaceCount(m_pModel->document().geosets.size(), m_pGeosetSelected) == 0) {
        m_ui.messageBox(this, QString::fromUtf8(messages::kNoSurfaceSelected),
                        QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
        return;
    }
    // The model's own name, as the command line's default output is.
    const QString suggested =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(m_szModelPath))).completeBaseName() + QStringLiteral(".md3");
    const std::optional<FileChoice> choice = m_ui.chooseSaveFile(this, md3Filters(), QStringLiteral("md3"), suggested);
    if (!choice) return;

    m_timer.stop();

    if (choice->filterIndex == kPackageZip || choice->filterIndex == kPackageFolder) {
        exportPackage(choice->filterIndex == kPackageZip ? pk3DestinationPath(choice->path) : choice->path,
                      choice->filterIndex == kPackageZip);
        startPreviewTimer();
        return;
    }
    const std::string shaderText = chosenTextureShader();
    const std::string outputPath = QFile::encodeName(md3DestinationPath(choice->path)).toStdString();
    const std::string outputName = QFile::encodeName(QFileInfo(md3DestinationPath(choice->path)).fileName()).toStdString();
    // -1 when the model has no sequences: the export then writes the bind pose.
    const int32_t sequenceIndex = m_animationList->currentRow();

    if (choice->filterIndex == kGameReadyMd3) {
        const GameReadyOptions options = gameReadyOptions();
        const GameReadyReport report = exportGameReadyMd3(m_pModel->animation.sharedDocument(), options, outputPath);
        if (!report.ok) {
            const bool useBoxText = report.fileError.has_value() || report.error.empty();
            m_ui.messageBox(this, QString::fromUtf8(useBoxText ? messages::kExportFailed : report.error.c_str()),
                            QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
        } else {
            showExportResult(outputPath, gameReadyExportText(report, outputName), !report.warnings.empty());
        }
    } else {
        // The export poses a copy of the preview's state, so the preview goes on where it was.
        AnimationState exportState = m_pModel->animation;
        const ExportSummary summary =
            exportMd3(exportState, outputPath, sequenceIndex, shaderText, m_pGeosetSelected);
        if (!summary.ok) {
            m_ui.messageBox(this, QString::fromUtf8(messages::kExportFailed),
                            QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
        } else {
            const bool warned = shaderText.size() >= 64 || summary.staticBindPose || summary.frames == 0 ||
                                summary.clampedValues > 0 || summary.droppedTriangles > 0;
            showExportResult(outputPath, plainExportText(summary, outputName, shaderText.size()), warned);
        }
    }

    startPreviewTimer();
}

}  // namespace tess::app
