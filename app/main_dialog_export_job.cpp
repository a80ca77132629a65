// The game-ready export from the window: its options dialog, then the export on a worker thread
// with a progress window and Cancel while the preview goes on, and its result at the end.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressDialog>
#include <QThread>

#include "app/export_options_dialog.h"
#include "app/main_dialog.h"
#include "app/messages.h"

namespace tess::app {

namespace {

QString destinationFor(const QString& chosen, ExportKind kind, OutputFormat format) {
    switch (kind) {
        case ExportKind::BareModel: {
            // The chooser offers .md3: an IQM takes its own extension.
            const QString md3 = md3DestinationPath(chosen);
            if (format != OutputFormat::Iqm) return md3;
            const QFileInfo info(md3);
            return info.dir().filePath(info.completeBaseName() + QStringLiteral(".iqm"));
        }
        case ExportKind::PackageZip: return pk3DestinationPath(chosen);
        case ExportKind::PackageFolder: break;
    }
    return chosen;
}

const char* stageText(ExportJob::Stage stage) {
    return stage == ExportJob::Writing ? "Writing the files..." : "Posing the frames and building the model...";
}

}  // namespace

void CMainDialog::startGameReadyExport(const QString& chosen, ExportKind kind) {
    if (m_exportThread != nullptr) {
        m_ui.messageBox(this, QString::fromUtf8(messages::kExportRunning), QString::fromUtf8(messages::kExportErrorCaption),
                        MessageIcon::Exclamation);
        return;
    }
    std::vector<std::string> names;
    for (const Sequence& sequence : m_pModel->document().sequences) names.push_back(sequence.name);
    ExportChoices initial = m_exportChoices;
    initial.kind = kind;
    initial.team = m_nTeam;
    // A player is named after its model until the user names it otherwise.
    if (m_exportChoicesModel != m_szModelPath) initial.playerName = packageName(m_szModelPath);
    ExportOptionsDialog options(this, names, initial);
    m_ui.runModal(options);
    if (options.result() != QDialog::Accepted) return;
    m_exportChoices = options.choices();
    m_exportChoicesModel = m_szModelPath;

    m_ui.settings().setExportChoices(m_exportChoices);
    const QString destination = destinationFor(chosen, m_exportChoices.kind, m_exportChoices.format);
    m_exportDestination = QFileInfo(destination).absoluteFilePath();
    ExportRequest request;
    request.kind = m_exportChoices.kind;
    request.format = m_exportChoices.format;
    request.options = gameReadyOptionsFor(m_exportChoices, gameReadyOptions(), m_animationList->currentRow(),
                                          m_pModel->document().sequences.size());
    request.destination = QFile::encodeName(destination).toStdString();
    request.packageName = QFile::encodeName(QFileInfo(destination).fileName()).toStdString();
    request.modelPath = m_szModelPath;
    request.textureRoots = m_textureRoots;
    request.team = m_exportChoices.team;
    const bool player = m_exportChoices.player && m_exportChoices.kind != ExportKind::BareModel;
    if (player) request.player = playerOptionsFor(m_exportChoices, request.options);

    // The job keeps the document alive on its own, whatever the window opens meanwhile.
    m_exportJob = std::make_shared<ExportJob>(m_pModel->animation.sharedDocument(), std::move(request));
    std::shared_ptr<ExportJob> job = m_exportJob;
    // The worker asks for one update at a time; the window's thread draws it.
    job->setProgressListener([this] { QMetaObject::invokeMethod(this, [this] { updateExportProgress(); }, Qt::QueuedConnection); });
    m_exportThread = QThread::create([job] { job->run(); });
    connect(m_exportThread, &QThread::finished, this, [this] { exportFinished(); });

    // A percentage of the frames posed; a player's parts are posed one after another, so it stays busy.
    m_exportProgress = new QProgressDialog(QString::fromUtf8(stageText(ExportJob::Building)), QStringLiteral("Cancel"),
                                           0, player ? 0 : 100, this);
    m_exportProgress->setAutoReset(false);
    m_exportProgress->setAutoClose(false);
    m_exportProgress->setWindowTitle(QStringLiteral("Exporting ") + QFileInfo(destination).fileName());
    m_exportProgress->setMinimumDuration(0);
    m_exportProgress->setWindowModality(Qt::WindowModal);
    connect(m_exportProgress, &QProgressDialog::canceled, this, [this] { cancelExport(); });
    m_exportProgress->show();
    m_exportThread->start();
}

void CMainDialog::updateExportProgress() {
    if (m_exportProgress == nullptr || !m_exportJob) return;
    m_exportProgress->setLabelText(QString::fromUtf8(stageText(m_exportJob->stage())));
    const int percent = m_exportJob->takeProgress();
    // Last: a window-modal progress window handles events while it takes the value.
    if (percent >= 0 && m_exportProgress->maximum() > 0) m_exportProgress->setValue(percent);
}

void CMainDialog::cancelExport() {
    if (m_exportJob) m_exportJob->cancel();
}

void CMainDialog::waitForExport() {
    if (m_exportThread != nullptr) m_exportThread->wait();
    exportFinished();
}

void CMainDialog::exportFinished() {
    if (m_exportThread == nullptr) return;
    m_exportThread->wait();
    delete m_exportThread;
    m_exportThread = nullptr;
    if (m_exportProgress != nullptr) {
        m_exportProgress->hide();
        m_exportProgress->deleteLater();
        m_exportProgress = nullptr;
    }
    const ExportOutcome outcome = m_exportJob->finish();
    m_exportJob.reset();
    if (outcome.cancelled) return;
    if (!outcome.ok) {
        m_ui.messageBox(this, QString::fromStdString(outcome.text), QString::fromUtf8(messages::kExportErrorCaption),
                        MessageIcon::Stop);
        return;
    }
    m_ui.messageBox(this, QString::fromStdString(outcome.text) + QStringLiteral("\n\nWritten to ") + m_exportDestination,
                    QString::fromUtf8(messages::kExportDoneCaption),
                    outcome.warned ? MessageIcon::Exclamation : MessageIcon::Information);
}

}  // namespace tess::app
