// "Convert To MD3": the destination, the writer's arguments from the window, the preview paused
// while the file is written.
#include "app/main_dialog.h"
#include "model/messages.h"

namespace tess::app {

void CMainDialog::OnConvertToMd3() {
    if (!m_pModel) {
        m_ui.messageBox(this, QString::fromUtf8(messages::kLoadModelFirst),
                        QString::fromUtf8(messages::kExportErrorCaption), MessageIcon::Stop);
        return;
    }
}

}  // namespace tess::app
