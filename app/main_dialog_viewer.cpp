// The viewer's own commands around the template's: the camera under the pointer, the timeline,
// the model's textures and team colour, the geoset list's menu, the background and the grid.
#include <algorithm>
#include <cmath>
#include <variant>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeWidget>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include "app/main_dialog.h"
#include "app/preview_widget.h"
#include "app/resource.h"
#include "app/timeline.h"

namespace tess::app {

// Order matters here. The preview and the handlers are hooked up first, and applySettings runs
// after the toggled connections, so a check box it changes also updates the matching member
// through its handler. The last updateTimeline puts the transport controls into their state for
// whether a model is present.
void CMainDialog::connectViewerCommands() {
    m_preview = static_cast<PreviewWidget*>(GetDlgItem(IDC_PREVIEW));
    m_preview->setPointerHandlers({
        .drag =
            [this](Qt::MouseButtons buttons, QPointF delta) {
                const auto dx = static_cast<float>(delta.x()), dy = static_cast<float>(delta.y());
                // The left button wins when several are held, so a drag with left and right
                // together orbits and does not pan.
                if (buttons & Qt::LeftButton)
                    m_camera.orbit(dx, dy);
                else if (buttons & (Qt::RightButton | Qt::MiddleButton))
                    m_camera.pan(dx, dy, m_preview->pixelHeight(), m_fZoom);
            },
        .wheel = [this](int angleDelta) { m_fZoom = zoomAfterWheel(m_fZoom, angleDelta); },
        .doubleClick = [this] { FrameModel(); },
    });
    connect(m_viewer.play, &QAbstractButton::clicked, this, [this] { OnPlayPause(); });
    connect(m_viewer.stepBack, &QAbstractButton::clicked, this, [this] { OnStepFrame(-1); });
    connect(m_viewer.stepForward, &QAbstractButton::clicked, this, [this] { OnStepFrame(1); });
    // Only the user's moves arrive: the program's own updates block the slider's signals.
    connect(m_viewer.timeline, &QSlider::valueChanged, this, [this](int value) { OnScrub(value); });
    // This listens to clicked, which setChecked does not emit, so showModelTexturesWhenFound can
    // check the button without coming through here.
    connect(m_viewer.modelTextures, &QAbstractButton::clicked, this, [this] { OnUseModelTextures(); });
    connect(m_viewer.team, &QComboBox::currentIndexChanged, this, [this](int team) { OnTeamChanged(team); });
    // Unlike clicked, toggled also fires when applySettings changes the box, so the member follows
    // the stored setting; the value written back is then the one just read.
    connect(m_viewer.darkBackground, &QAbstractButton::toggled, this, [this](bool on) {
        m_bDarkBackground = on;
        m_ui.settings().setDarkBackground(on);
    });
    connect(m_viewer.groundGrid, &QAbstractButton::toggled, this, [this](bool on) {
        m_bGroundGrid = on;
        m_ui.settings().setGroundGrid(on);
    });
    connect(m_viewer.gameReadyExport, &QAbstractButton::clicked, this, [this] { OnGameReadyExport(); });
    connect(m_viewer.viewMenu, &QAbstractButton::clicked, this, [this] {
        showViewMenu(m_viewer.viewMenu->mapToGlobal(QPoint(0, m_viewer.viewMenu->height())));
    });
    connect(m_viewer.speedFactor, &QLineEdit::returnPressed, this, [this] { OnSpeedFactor(); });
    // The link names are the href values describeTextures writes: "folders" opens the folder
    // choice, and the other one, "details", lists what is missing.
    connect(m_viewer.textureStatus, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == QLatin1String("folders"))
            OnTextureFolders();
        else
            showMissingTextures();
    });
    // Table rows and list rows share the sequence's index, so the row carries over directly. A row
    // that is already current in the list returns early, which keeps the two views from echoing
    // each other.
    connect(m_viewer.sequenceTable, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QModelIndex current = m_viewer.sequenceTable->currentIndex();
        if (!current.isValid() || current.row() == m_animationList->currentRow()) return;
        {
            // The list is silent while its row moves, and OnAnimationSelChange is then called by
            // hand, so one click in the table handles the change once. The inner scope lifts the
            // block before that call.
            const QSignalBlocker quiet(m_animationList);
            m_animationList->setCurrentRow(current.row(), QItemSelectionModel::ClearAndSelect);
        }
        OnAnimationSelChange();
    });
    m_preview->setOverlaySource([this] {
        std::vector<PreviewWidget::Label> labels;
        for (const OverlayLabel& l : m_overlayLabels) labels.push_back({QPointF(l.x, l.y), QString::fromStdString(l.text)});
        return labels;
    });
    applySettings();
    m_geosetList = static_cast<QListWidget*>(GetDlgItem(IDC_GEOSET_LIST));
    m_geosetList->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the requested position is in viewport coordinates, so it is the
    // viewport that maps it to the screen, not the list itself.
    connect(m_geosetList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showGeosetMenu(m_geosetList->viewport()->mapToGlobal(at)); });
    updateTimeline();
}

void CMainDialog::showGeosetMenu(const QPoint& globalPos) {
    QMenu menu(this);
    QAction* all = menu.addAction(QStringLiteral("Select All Geosets"));
    QAction* none = menu.addAction(QStringLiteral("Select No Geosets"));
    all->setEnabled(m_geosetList->count() > 0);
    none->setEnabled(m_geosetList->count() > 0);
    // Dismissing the menu gives a null action and leaves the selection alone; otherwise the
    // comparison yields true for "all" and false for "none".
    if (QAction* chosen = m_ui.popupMenu(menu, globalPos)) SelectAllGeosets(chosen == all);
}

// Rows are changed one by one with the list's signals blocked, then OnGeosetSelChange runs once
// for the final selection, so no handler sees a half-changed list.
void CMainDialog::SelectAllGeosets(bool selected) {
    {
        const QSignalBlocker quiet(m_geosetList);
        for (int i = 0; i < m_geosetList->count(); ++i) m_geosetList->item(i)->setSelected(selected);
    }
    OnGeosetSelChange();
}

void CMainDialog::describeGeosets() {
    if (!m_pModel) return;
    const std::vector<Geoset>& geosets = m_pModel->document().geosets;
    // Bounded by both counts because fillModelLists keeps the old rows when a file lacks the
    // chunk: with 5 rows and 3 geosets, only rows 0 to 2 get a new tooltip.
    for (int i = 0; i < m_geosetList->count() && static_cast<size_t>(i) < geosets.size(); ++i) {
        const Geoset& g = geosets[static_cast<size_t>(i)];
        // Three indices make a triangle, so 36 indices are shown as 12 triangles.
        const size_t vertices = g.bindVertices.size(), triangles = g.indices.size() / 3;
        m_geosetList->item(i)->setToolTip(QStringLiteral("%1 %2, %3 %4")
                                              .arg(vertices)
                                              .arg(vertices == 1 ? "vertex" : "vertices")
                                              .arg(triangles)
                                              .arg(triangles == 1 ? "triangle" : "triangles"));
    }
}

// The old set is dropped first, so without a device or a model the pointer stays null, which the
// other texture methods test for. The team and the folders are handed over at construction, so a
// change to either needs a new call here.
void CMainDialog::makeModelTextures() {
    m_pModelTextures.reset();
    // Looked for under the texture folders, then beside the model and in the folders above it.
    if (m_pDevice && m_pModel)
        m_pModelTextures = std::make_unique<ModelTextures>(*m_pDevice, m_pModel->document(), m_szModelPath,
                                                           m_textureRoots, m_nTeam);
    describeTextures();
}

void CMainDialog::describeTextures() {
    const QString folders = QStringLiteral(" <a href=\"folders\">Texture folders...</a>");
    if (!m_pModelTextures || m_pModelTextures->size() == 0) {
        m_viewer.textureStatus->setText(m_pModel ? QStringLiteral("The model names no textures.") + folders : QString());
        return;
    }
    const size_t total = m_pModelTextures->size();
    size_t missing = 0;
    // Each comparison adds 0 or 1. Whatever did not come from a file counts, including a file that
    // was found but could not be read: one File among three sources gives "2 of 3".
    for (TextureSource source : m_pModelTextures->sources()) missing += source != TextureSource::File;
    if (missing == 0) {
        m_viewer.textureStatus->setText(QStringLiteral("All %1 textures found.").arg(total) + folders);
        return;
    }
    m_viewer.textureStatus->setText(QStringLiteral("%1 of %2 textures not found: <a href=\"details\">which, and where "
                                                   "looked for</a>.")
                                        .arg(missing)
                                        .arg(total) +
                                    folders);
}

QString CMainDialog::missingTexturesText() const {
    if (!m_pModelTextures) return {};
    QStringList lines;
    const std::vector<ResolvedTexture>& resolved = m_pModelTextures->resolved();
    for (size_t i = 0; i < resolved.size(); ++i) {
        // sources() and resolved() run in parallel, so the same index describes one texture in
        // both; it is also the number shown at the start of the line.
        const TextureSource source = m_pModelTextures->sources()[i];
        if (source == TextureSource::File) continue;
        // The lookup succeeded but the source is not File, so the file exists and its contents
        // were the trouble.
        if (const auto* found = std::get_if<TextureFound>(&resolved[i].lookup)) {
            lines << QStringLiteral("%1: found as %2, but it is not an image that can be read")
                         .arg(i)
                         .arg(QFile::decodeName(QByteArray::fromStdString(found->path)));
            continue;
        }
        // std::get throws on the wrong alternative; the found case has already continued by now.
        const TextureMissing& missing = std::get<TextureMissing>(resolved[i].lookup);
        const QString name = QString::fromStdString(missing.lookedFor);
        switch (missing.reason) {
            case MissingReason::NotFound: lines << QStringLiteral("%1: %2").arg(i).arg(name); break;
            case MissingReason::NothingToLookFor:
                lines << QStringLiteral("%1: replaceable %2, which names no file").arg(i).arg(resolved[i].replaceableId);
                break;
            case MissingReason::LeavesTheRoot:
                lines << QStringLiteral("%1: %2 (leaves its folder, not followed)").arg(i).arg(name);
                break;
        }
    }
    QStringList roots;
    // The same folders and model path that makeModelTextures passes on, so the list shown matches
    // the search. decodeName undoes the encodeName of applySettings.
    for (const std::string& root : textureSearchRoots(m_textureRoots, m_szModelPath))
        roots << QStringLiteral("  ") + QFile::decodeName(QByteArray::fromStdString(root));
    return QStringLiteral("Not found, shown with a stand-in:\n") + lines.join(u'\n') +
           QStringLiteral("\n\nLooked for under these folders, in this order:\n") + roots.join(u'\n') +
           QStringLiteral("\n\nAdd the folder your textures were extracted to with \"Texture folders...\".");
}

void CMainDialog::showMissingTextures() {
    m_ui.messageBox(this, missingTexturesText(), QStringLiteral("Textures Not Found"), MessageIcon::Information);
}

// Expects the model, both lists and the model's textures to be in place already, since it only
// describes them. Playback is resumed before updateTimeline so that the button's text reflects it.
void CMainDialog::modelOpened() {
    FrameModel();
    describeGeosets();
    describeSequences();
    describeTextures();
    SetPaused(false);
    updateTimeline();
    showModelTexturesWhenFound();
}

// One texture read from a file is enough to switch; if there is none, the current texture mode
// stays. The mode is set by hand because checking the button does not emit clicked.
void CMainDialog::showModelTexturesWhenFound() {
    if (!m_pModelTextures) return;
    for (TextureSource source : m_pModelTextures->sources()) {
        if (source != TextureSource::File) continue;
        m_nTextureMode = 3;
        m_viewer.modelTextures->setChecked(true);
        return;
    }
}

void CMainDialog::OnPlayPause() {
    SetPaused(!m_bPaused);
    updateTimeline();
}

void CMainDialog::OnStepFrame(int32_t frames) {
    StepFrame(frames);
    updateTimeline();
}

void CMainDialog::OnScrub(int timeMs) {
    ScrubTo(timeMs);
    updateTimeline();
}

// Brings the slider, buttons and readout in line with the playback members. The blocker is
// essential: setRange and setValue can both emit valueChanged, which would come back through
// OnScrub and call this again.
void CMainDialog::updateTimeline() {
    const QSignalBlocker quiet(m_viewer.timeline);
    const bool model = m_pModel != nullptr;
    // The range goes before the value because a slider clamps its value to the current range. An
    // end before the start collapses to a single point instead of a reversed range.
    m_viewer.timeline->setRange(m_nSequenceStart, std::max(m_nSequenceStart, m_nSequenceEnd));
    m_viewer.timeline->setValue(m_nCurrentTime);
    m_viewer.timeline->setEnabled(model);
    m_viewer.stepBack->setEnabled(model);
    m_viewer.stepForward->setEnabled(model);
    m_viewer.play->setText(m_bPaused ? QStringLiteral("Play") : QStringLiteral("Pause"));
    if (!model) {
        m_viewer.readout->setText(QString());
        return;
    }
    const int32_t frames = timelineFrameCount(m_nSequenceStart, m_nSequenceEnd);
    const int32_t frame = timelineFrameAt(m_nCurrentTime, m_nSequenceStart, m_nSequenceEnd);
    // One clock: the time into the sequence, against its length.
    const double into = (static_cast<double>(m_nCurrentTime) - m_nSequenceStart) / 1000.0;
    // Widened to double before subtracting, so extreme times cannot overflow an int32. With start
    // 1000, end 3000 and time 1500 the readout says 0.50 s of 2.00 s.
    const double length = (static_cast<double>(std::max(m_nSequenceStart, m_nSequenceEnd)) - m_nSequenceStart) / 1000.0;
    m_viewer.readout->setText(QStringLiteral("Frame %1 of %2, %3 s of %4 s")
                                  .arg(frame)
                                  .arg(frames)
                                  .arg(into, 0, 'f', 2)
                                  .arg(length, 0, 'f', 2) +
                              m_speedNote);
}

void CMainDialog::describeSequences() {
    QTreeWidget* table = m_viewer.sequenceTable;
    // Clearing and refilling can change the table's selection, which would otherwise move the
    // animation list's row through the connected handler.
    const QSignalBlocker quiet(table);
    table->clear();
    if (!m_pModel) return;
    const std::vector<Sequence>& sequences = m_pModel->document().sequences;
    for (int i = 0; i < m_animationList->count() && static_cast<size_t>(i) < sequences.size(); ++i) {
        const Sequence& s = sequences[static_cast<size_t>(i)];
        const double seconds = (static_cast<double>(std::max(s.start, s.end)) - s.start) / 1000.0;
        const int32_t frames = timelineFrameCount(s.start, s.end);
        const QString length = QString::number(seconds, 'f', 2) + QStringLiteral(" s");
        const QString loops = s.nonLooping ? QStringLiteral("no") : QStringLiteral("yes");
        m_animationList->item(i)->setToolTip(QStringLiteral("%1, %2 frames at 15 a second, %3")
                                                 .arg(length)
                                                 .arg(frames)
                                                 .arg(s.nonLooping ? QStringLiteral("plays once")
                                                                   : QStringLiteral("loops")));
        // Passing the table as parent both appends the row and gives the table ownership, so
        // clear() deletes it. The texts follow the column order: name, length, frames, loops.
        auto* row = new QTreeWidgetItem(table, {m_animationList->item(i)->text(), length, QString::number(frames), loops});
        row->setTextAlignment(1, Qt::AlignRight);
        row->setTextAlignment(2, Qt::AlignRight);
    }
    for (int c = 0; c < table->columnCount(); ++c) table->resizeColumnToContents(c);
    // Its own blocker nests without harm, as each one restores the state it found.
    showSequenceInTable();
}

void CMainDialog::showSequenceInTable() {
    QTreeWidget* table = m_viewer.sequenceTable;
    const int row = m_animationList->currentRow();
    // The list has no current row (-1), or it has more rows than the table because the document
    // holds fewer sequences.
    if (row < 0 || row >= table->topLevelItemCount()) return;
    const QSignalBlocker quiet(table);
    table->setCurrentItem(table->topLevelItem(row));
}

void CMainDialog::OnUseModelTextures() { m_nTextureMode = 3; }

void CMainDialog::OnTeamChanged(int team) {
    m_nTeam = team;
    makeModelTextures();
}

void CMainDialog::applySettings() {
    ViewerSettings& settings = m_ui.settings();
    m_viewer.darkBackground->setChecked(settings.darkBackground());
    m_viewer.groundGrid->setChecked(settings.groundGrid());
    const QColor background = settings.background();
    // An invalid colour means no custom background; m_crCustomBackground then keeps its old value,
    // so this flag has to be checked before using it.
    m_bCustomBackground = background.isValid();
    if (background.isValid())
        m_crCustomBackground = makeColorRef(static_cast<uint8_t>(background.red()), static_cast<uint8_t>(background.green()),
                                            static_cast<uint8_t>(background.blue()));
    // Emptied first so that applying the settings again does not repeat folders. Textures already
    // made are not rebuilt here; that takes a call to makeModelTextures.
    m_textureRoots.clear();
    for (const QString& folder : settings.textureFolders()) m_textureRoots.push_back(QFile::encodeName(folder).toStdString());
    m_exportChoices = settings.exportChoices();
    showSpeedFactor();
}

void CMainDialog::showSpeedFactor() {
    // 20 is real time, so 30 shows as "1.5x" and 1 as "0.05x".
    m_viewer.speedFactor->setText(QString::number(m_nSpeed / 20.0, 'g', 3) + u'x');
}

void CMainDialog::OnSpeedFactor() {
    // "1.5", "1.5x", "1,5x": the multiple of real time, 0.05 to 5, in steps of 0.05 (one millisecond
    // of animation per tick of the speed field).
    QString text = m_viewer.speedFactor->text().trimmed();
    if (text.endsWith(u'x', Qt::CaseInsensitive)) text.chop(1);
    // The C locale expects a point whatever the user's locale is. A grouped number such as
    // "1,234.5" becomes "1.234.5" and is refused.
    text.replace(u',', u'.');
    bool ok = false;
    const double factor = QLocale::c().toDouble(text.trimmed(), &ok);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // The small tolerance admits limits that are off by rounding.
    if (!ok || !(factor >= 0.05 - 1e-9 && factor <= 5 + 1e-9)) {
        // The note quotes the field as typed, so it must be built before showSpeedFactor puts the
        // speed still in force back. It stays in the readout until a valid factor clears it.
        m_speedNote = QStringLiteral("; \"%1\" is no speed from 0.05x to 5x").arg(m_viewer.speedFactor->text());
        showSpeedFactor();
        updateTimeline();
        return;
    }
    m_speedNote.clear();
    // Rounds to the nearest step: 1.53 gives 30.6, so 31, and the field then reads "1.55x".
    m_nSpeed = std::clamp(static_cast<int32_t>(std::lround(factor * 20)), 1, 100);
    UpdateData(false);
    showSpeedFactor();
    updateTimeline();
}

}  // namespace tess::app
