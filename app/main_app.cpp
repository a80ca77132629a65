/*
 * Hands the startup model over before exec(), because the dialog opens it when first shown, and
 * copies the exit status out before the dialog is destroyed.
 */
#include "app/main_app.h"

#include "app/main_dialog.h"

namespace tess::app {

CMainApp::CMainApp(std::unique_ptr<IUiServices> ui, PreviewServices previewServices)
    : m_ui(std::move(ui)), m_previewServices(std::move(previewServices)) {}

bool CMainApp::InitInstance() {
    CMainDialog dlg(nullptr, *m_ui, m_previewServices);
    dlg.setStartupModel(m_startupModel);
    dlg.exec();
    m_nExitStatus = dlg.exitStatus();
    return false;
}

}  // namespace tess::app
