/*
 * Builds the About box from its dialog template, then fills in the picture and wires the button.
 * Both are looked up by the object names that createControls assigns, so it has to run before the
 * lookups.
 */
#include "app/about_dialog.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/artwork.h"
#include "app/dialog_template.h"

namespace tess::app {

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    createControls(*this, kAboutDialogTemplate, {});
    findChild<QLabel*>(QStringLiteral("IDC_ABOUT_PICTURE"))->setPixmap(QPixmap::fromImage(drawAboutBitmap()));
    auto* ok = findChild<QPushButton*>(QStringLiteral("IDOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}

}  // namespace tess::app
