// The viewer's own commands around the template's: the camera under the pointer, the model's
// textures and team colour.
#include <QRadioButton>
#include <QSpinBox>

#include "app/main_dialog.h"
#include "app/preview_widget.h"
#include "app/resource.h"

namespace tess::app {

void CMainDialog::connectViewerCommands() {
    m_preview = static_cast<PreviewWidget*>(GetDlgItem(IDC_PREVIEW));
    m_preview->setPointerHandlers({
        .drag =
            [this](Qt::MouseButtons buttons, QPointF delta) {
                const auto dx = static_cast<float>(delta.x()), dy = static_cast<float>(delta.y());
                if (buttons & Qt::LeftButton)
                    m_camera.orbit(dx, dy);
                else if (buttons & (Qt::RightButton | Qt::MiddleButton))
                    m_camera.pan(dx, dy, m_preview->pixelHeight(), m_fZoom);
            },
        .wheel = [this](int angleDelta) { m_fZoom = zoomAfterWheel(m_fZoom, angleDelta); },
        .doubleClick = [this] { FrameModel(); },
    });
    connect(m_viewer.modelTextures, &QAbstractButton::clicked, this, [this] { OnUseModelTextures(); });
    connect(m_viewer.team, &QSpinBox::valueChanged, this, [this](int team) { OnTeamChanged(team); });
}

void CMainDialog::makeModelTextures() {
    m_pModelTextures.reset();
    // Looked for beside the model and in the folders above it.
    if (m_pDevice && m_pModel)
        m_pModelTextures = std::make_unique<ModelTextures>(*m_pDevice, m_pModel->document(), m_szModelPath,
                                                           std::vector<std::string>{}, m_nTeam);
}

void CMainDialog::modelOpened() {
    FrameModel();
    // A model whose own textures were found is shown with them; otherwise the choice stays.
    if (!m_pModelTextures) return;
    for (TextureSource source : m_pModelTextures->sources()) {
        if (source != TextureSource::File) continue;
        m_nTextureMode = 3;
        m_viewer.modelTextures->setChecked(true);
        return;
    }
}

void CMainDialog::OnUseModelTextures() { m_nTextureMode = 3; }

void CMainDialog::OnTeamChanged(int team) {
    m_nTeam = team;
    makeModelTextures();
}

}  // namespace tess::app
