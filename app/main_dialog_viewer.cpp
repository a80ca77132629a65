// The viewer's own commands around the template's: the camera under the pointer, the timeline,
// the model's textures and team colour, the geoset list's menu, the background and the grid.
#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "app/main_dialog.h"
#include "app/preview_widget.h"
#include "app/resource.h"
#include "app/timeline.h"

namespace tess::app {

// Connects the viewer's controls to the camera, the playback and the texture choice, and keeps the
// timeline in step with them. Play, step and scrub change the playback state and then call
// updateTimeline(), which writes that state back to the controls with the slider's signals
// blocked. The controls must exist before the connections are made, and the model, its textures
// and the sequence times must be set before modelOpened() runs.
void CMainDialog::connectViewerCommands() {
    // The cast is unchecked, so the control with this id has to be a PreviewWidget.
    m_preview = static_cast<PreviewWidget*>(GetDlgItem(IDC_PREVIEW));
    m_preview->setPointerHandlers({
        .drag =
            [this](Qt::MouseButtons buttons, QPointF delta) {
                const auto dx = static_cast<float>(delta.x()), dy = static_cast<float>(delta.y());
                // Left is tested first, so a drag with both left and right held orbits.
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
    connect(m_viewer.modelTextures, &QAbstractButton::clicked, this, [this] { OnUseModelTextures(); });
    connect(m_viewer.team, &QSpinBox::valueChanged, this, [this](int team) { OnTeamChanged(team); });
    // toggled also fires when the program changes the box, unlike clicked, so the member follows
    // either way.
    connect(m_viewer.darkBackground, &QAbstractButton::toggled, this, [this](bool on) { m_bDarkBackground = on; });
    connect(m_viewer.groundGrid, &QAbstractButton::toggled, this, [this](bool on) { m_bGroundGrid = on; });
    m_geosetList = static_cast<QListWidget*>(GetDlgItem(IDC_GEOSET_LIST));
    m_geosetList->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as this list, Qt gives the point in the viewport's coordinates, so
    // the viewport does the mapping.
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
    // A menu closed without a choice gives null and leaves the selection alone. With two entries,
    // anything other than "all" means none.
    if (QAction* chosen = m_ui.popupMenu(menu, globalPos)) SelectAllGeosets(chosen == all);
}

void CMainDialog::SelectAllGeosets(bool selected) {
    {
        // Blocked so that a list of 20 geosets does not report 20 changes. The single call below
        // then copies the final selection into the flags, which would otherwise stay as they were.
        const QSignalBlocker quiet(m_geosetList);
        for (int i = 0; i < m_geosetList->count(); ++i) m_geosetList->item(i)->setSelected(selected);
    }
    OnGeosetSelChange();
}

void CMainDialog::describeGeosets() {
    if (!m_pModel) return;
    const std::vector<Geoset>& geosets = m_pModel->document().geosets;
    // Bounded by both the list and the document, so neither is read past its end if their counts
    // differ.
    for (int i = 0; i < m_geosetList->count() && static_cast<size_t>(i) < geosets.size(); ++i) {
        const Geoset& g = geosets[static_cast<size_t>(i)];
        // Three indices make a triangle: 36 give 12, and a remainder is dropped by the division.
        const size_t vertices = g.bindVertices.size(), triangles = g.indices.size() / 3;
        m_geosetList->item(i)->setToolTip(QStringLiteral("%1 %2, %3 %4")
                                              .arg(vertices)
                                              .arg(vertices == 1 ? "vertex" : "vertices")
                                              .arg(triangles)
                                              .arg(triangles == 1 ? "triangle" : "triangles"));
    }
}

void CMainDialog::makeModelTextures() {
    // Dropped first, so without a device or a model no old set is left behind.
    m_pModelTextures.reset();
    // Looked for beside the model and in the folders above it.
    if (m_pDevice && m_pModel)
        m_pModelTextures = std::make_unique<ModelTextures>(*m_pDevice, m_pModel->document(), m_szModelPath,
                                                           std::vector<std::string>{}, m_nTeam);
}

void CMainDialog::modelOpened() {
    FrameModel();
    describeGeosets();
    SetPaused(false);
    updateTimeline();
    // A model whose own textures were found is shown with them; otherwise the choice stays.
    if (!m_pModelTextures) return;
    for (TextureSource source : m_pModelTextures->sources()) {
        // One texture that came from a file is enough to switch to the model's own.
        if (source != TextureSource::File) continue;
        m_nTextureMode = 3;
        // setChecked() does not emit clicked, so OnUseModelTextures() does not run and the mode is
        // set by hand above.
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

void CMainDialog::updateTimeline() {
    // setRange() can clamp the old value and setValue() moves it. Unblocked, either would reach
    // OnScrub() and be taken for the user's move: an old value of 500 under a new range from 1000
    // would scrub to 1000.
    const QSignalBlocker quiet(m_viewer.timeline);
    const bool model = m_pModel != nullptr;
    // An end before the start gives a range of one point: 1000 and 900 become 1000 to 1000.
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
    // With a start of 1000 and a current time of 1250, this reads 1250 ms, 250 into the sequence.
    m_viewer.readout->setText(QStringLiteral("%1 ms (%2 into the sequence), frame %3 of %4")
                                  .arg(m_nCurrentTime)
                                  .arg(m_nCurrentTime - m_nSequenceStart)
                                  .arg(frame)
                                  .arg(frames));
}

void CMainDialog::OnUseModelTextures() { m_nTextureMode = 3; }

void CMainDialog::OnTeamChanged(int team) {
    // Stored first because makeModelTextures() passes it on. With no model open, only the number
    // is kept, and the next model opened uses it.
    m_nTeam = team;
    makeModelTextures();
}

}  // namespace tess::app
