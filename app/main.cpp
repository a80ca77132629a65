// tessaline: the desktop program.
#include <QApplication>

#include "app/artwork.h"
#include "app/main_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    QApplication::setApplicationVersion(QStringLiteral(TESS_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tessaline"));
    QApplication::setWindowIcon(tess::app::appIcon());

    tess::app::CMainApp theApp;
    theApp.InitInstance();
    return theApp.exitStatus();
}
