// "Convert To MD3": the destination, the writer's arguments from the window, the preview paused
// while the file is written. The second entry of the chooser's type list writes the game-ready
// variant of the same choices.
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include "app/main_dialog.h"
#include "md3/export.h"
#include "md3/game_ready.h"
#include "app/messages.h"

namespace tess::app {

namespace {

enum SaveFilter { kPlainMd3 = 0, kGameReadyMd3 = 1 };

const QStringList& md3Filters() {
    static const QStringList filters = {
        QStringLiteral("Quake III MD3 (*.md3 *.MD3)"),
        QStringLiteral("Quake III MD3, game-ready (*.md3 *.MD3)"),
    };
    return filters;
}

}  // namespace

QString md3DestinationPath(const QString& chosen) {
    // A name typed without an extension gets the format's.
    return QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".md3") : chosen;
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

void CMainDialog::OnConvertToMd3() {
    if (!m_pModel) {
        m_ui.messageBox(this, QString::fromUtf8(messages::kLoadModelFirst),
                        QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
        return;
    }
    const std::optional<FileChoice> choice = m_ui.chooseSaveFile(this, md3Filters(), QStringLiteral("md3"));
    if (!choice) return;

    m_timer.stop();

    const std::string shaderText = m_nTextureMode == 1   ? m_szTexturePath1
                                   : m_nTextureMode == 2 ? m_szTexturePath2
                                                         : std::string();
    const std::string outputPath = QFile::encodeName(md3DestinationPath(choice->path)).toStdString();
    // -1 when the model has no sequences: the export then writes the bind pose.
    const int32_t sequenceIndex = m_animationList->currentRow();

    if (choice->filterIndex == kGameReadyMd3) {
        GameReadyOptions options;
        if (sequenceIndex >= 0) options.sequences = {sequenceIndex};
        options.geosetSelected = m_pGeosetSelected;
        options.modelName = md3ModelName(m_pModel->document());
        options.shader = gameShaderPath(shaderText);
        const GameReadyReport report = exportGameReadyMd3(m_pModel->animation.sharedDocument(), options, outputPath);
        if (!report.ok) {
            const bool useBoxText = report.fileError.has_value() || report.error.empty();
            m_ui.messageBox(this, QString::fromUtf8(useBoxText ? messages::kExportFailed : report.error.c_str()),
                            QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
        } else if (!report.warnings.empty() || !report.frameTableErrors.empty() || !report.adjustments.empty()) {
            QStringList lines;
            for (const GameReadyAdjustment& fitted : report.adjustments) lines << QString::fromStdString(fitted.text);
            for (const std::string& warning : report.warnings) lines << QString::fromStdString(warning);
            for (const Error& failure : report.frameTableErrors) lines << QString::fromStdString(frameTableWarning(failure));
            m_ui.messageBox(this, lines.join(u'\n'), QStringLiteral("Tessaline"), MessageIcon::Exclamation);
        }
    } else {
        // The export poses a copy of the preview's state, so the preview goes on where it was.
        AnimationState exportState = m_pModel->animation;
        const ExportSummary summary =
            exportMd3(exportState, outputPath, sequenceIndex, shaderText, m_pGeosetSelected);
        if (!summary.ok)
            m_ui.messageBox(this, QString::fromUtf8(messages::kExportFailed),
                            QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
    }

    startPreviewTimer();
}

}  // namespace tess::app
