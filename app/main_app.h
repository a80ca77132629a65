#pragma once
#include <memory>

#include <QString>

#include "app/ui_services.h"
#include "app/dialog_state.h"

namespace tess::app {

// The application object: runs the main window modally; when it closes, the program ends.
class CMainApp {
public:
    explicit CMainApp(std::unique_ptr<IUiServices> ui = std::make_unique<QtUiServices>(),
                      PreviewServices previewServices = {});
    // A model to open as soon as the window is up (the program's command line).
    void setStartupModel(const QString& path) { m_startupModel = path; }
    // Runs the main window. Always false: there is no message loop beyond the window's own.
    bool InitInstance();
    // The program's exit status: 0, or non-zero when a failure ended it.
    int exitStatus() const { return m_nExitStatus; }

private:
    std::unique_ptr<IUiServices> m_ui;
    PreviewServices m_previewServices;
    int m_nExitStatus = 0;
    QString m_startupModel;
};

}  // namespace tess::app
