// tessaline: the desktop program.
#include <cstdio>
#include <cstring>

#include <QApplication>

#include "app/artwork.h"
#include "app/main_app.h"

namespace {

// Answers the two print-only options first, and otherwise builds the Qt application, hands over at
// most one model path and runs the main window. The exit status comes from the printing or from
// the application object.
constexpr const char* kUsage =
    "Usage: tessaline [MODEL.mdx]\n"
    "Shows a Warcraft III model (MDX) animated in a 3D preview and converts it into a Quake III\n"
    "model (MD3).\n"
    "\n"
    "  MODEL.mdx    the model to open at start\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME, are taken as well. tessaline-convert converts models\n"
    "without a window; see tessaline(1) and tessaline-convert(1).\n";

// --help and --version print and end before the window (or a display) is needed.
int printedOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            // Flushing here brings out a write error still hidden by buffering, such as a full
            // disk, so it ends in status 1.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("tessaline " TESS_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    // Negative, so it cannot be mistaken for the statuses 0 and 1, and main carries on.
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = printedOption(argc, argv); status >= 0) return status;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    QApplication::setApplicationVersion(QStringLiteral(TESS_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tessaline"));
    QApplication::setWindowIcon(tess::app::appIcon());

    // Declared after the QApplication, so it is destroyed before it.
    tess::app::CMainApp theApp;
    // "tessaline MODEL.mdx", as the desktop entry starts it for a file; Qt has taken its own options.
    const QStringList arguments = QApplication::arguments();
    // The first argument without a leading dash wins: "-x a.mdx b.mdx" opens a.mdx.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(u'-')) continue;
        theApp.setStartupModel(arguments[i]);
        break;
    }
    // The result is always false; failure shows in exitStatus().
    theApp.InitInstance();
    return theApp.exitStatus();
}
