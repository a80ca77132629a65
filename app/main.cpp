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
    // "tessaline MODEL.mdx", as the desktop entry starts it for a file; Qt has taken its own options.
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(u'-')) continue;
        theApp.setStartupModel(arguments[i]);
        break;
    }
    theApp.InitInstance();
    return theApp.exitStatus();
}
