// tessaline-screenshot MODEL OUT.png [--sequence I] [--frame N] [--size WxH] [--dark] [--grid]
//     [--textures DIR] [--model-textures] [--orbit DX,DY] [--wheel NOTCHES] [--view front|side|top|three-quarter]
//     [--wireframe] [--bones] [--attachments] [--missing-textures BOX.png]
// The desktop window as the program opens it for MODEL, played for a moment, then paused on the
// frame N of the sequence I and saved as a picture: for the documentation, under a virtual display.
// The camera may be dragged (pixels), wheeled (notches, forward positive) or turned to a preset
// view; --textures adds a texture folder for this run; --missing-textures also saves the box that
// the status line's link opens.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include "app/artwork.h"
#include "app/main_dialog.h"
#include "app/resource.h"
#include "app/timeline.h"
#include "io/number_text.h"

namespace {

// Runs an event loop rather than sleeping, so the window's timers and painting go on during the
// wait.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(tess::app::appIcon());
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tessaline-screenshot MODEL OUT.png [--sequence I] [--frame N] [--size WxH] [--dark] [--grid]\n");
        return 2;
    }
    int sequence = 0, frame = -1, wheel = 0;
    QSize size;
    QPointF orbit;
    QString textures, view, details;
    bool dark = false, grid = false, modelTextures = false, wireframe = false, bones = false, attachments = false;
    for (qsizetype i = 3; i < args.size(); ++i) {
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == "--sequence") sequence = next.toInt(), ++i;
        else if (args[i] == "--frame") frame = next.toInt(), ++i;
        else if (args[i] == "--size") size = QSize(next.section('x', 0, 0).toInt(), next.section('x', 1, 1).toInt()), ++i;
        else if (args[i] == "--dark") dark = true;
        else if (args[i] == "--grid") grid = true;
        else if (args[i] == "--textures") textures = next, ++i;
        else if (args[i] == "--model-textures") modelTextures = true;
        else if (args[i] == "--orbit") orbit = QPointF(next.section(',', 0, 0).toDouble(), next.section(',', 1, 1).toDouble()), ++i;
        else if (args[i] == "--wheel") wheel = next.toInt(), ++i;
        else if (args[i] == "--view") view = next, ++i;
        else if (args[i] == "--wireframe") wireframe = true;
        else if (args[i] == "--bones") bones = true;
        else if (args[i] == "--attachments") attachments = true;
        else if (args[i] == "--missing-textures") details = next, ++i;
    }

    // Settings of this run only: the user's own are neither read nor changed.
    tess::app::QtUiServices ui(QString{});
    if (!textures.isEmpty()) ui.settings().setTextureFolders({textures});
    tess::app::CMainDialog window(nullptr, ui);
    window.setStartupModel(args[1]);
    window.show();
    if (size.isValid()) window.resize(size);
    wait(500);
    if (window.m_pModel == nullptr) {
        std::fprintf(stderr, "%s gave no model\n", qPrintable(args[1]));
        return 1;
    }
    if (modelTextures) window.OnUseModelTextures(), static_cast<QAbstractButton*>(window.GetDlgItem(tess::app::IDC_USE_MODEL_TEXTURES))->setChecked(true);
    window.m_bWireframe = wireframe;
    window.m_bShowBones = bones;
    window.m_bShowAttachments = attachments;
    using View = tess::MainDialogState::ViewPreset;
    if (view == "front") window.ShowView(View::Front);
    if (view == "side") window.ShowView(View::Side);
    if (view == "top") window.ShowView(View::Top);
    if (view == "three-quarter") window.ShowView(View::ThreeQuarter);
    if (!orbit.isNull()) window.m_camera.orbit(static_cast<float>(orbit.x()), static_cast<float>(orbit.y()));
    for (int n = 0; n < std::abs(wheel); ++n) window.m_fZoom = tess::zoomAfterWheel(window.m_fZoom, wheel > 0 ? 120 : -120);
    if (dark) static_cast<QCheckBox*>(window.GetDlgItem(tess::app::IDC_DARK_BACKGROUND))->click();
    if (grid) static_cast<QCheckBox*>(window.GetDlgItem(tess::app::IDC_GROUND_GRID))->click();
    if (sequence > 0 && sequence < window.m_animationList->count()) {
        window.m_animationList->setCurrentRow(sequence);
        window.OnAnimationSelChange();
    }
    wait(1000);  // it plays
    if (frame >= 0) {
        window.OnScrub(tess::timelineFrameTime(frame, window.m_nSequenceStart, window.m_nSequenceEnd));
    }
    wait(300);
    if (!window.grab().save(args[2])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    if (!details.isEmpty()) {
        bool saved = false;
        QTimer::singleShot(500, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                saved = box->grab().save(details);
                box->close();
            }
        });
        emit static_cast<QLabel*>(window.GetDlgItem(tess::app::IDC_TEXTURE_STATUS))->linkActivated("details");
        if (!saved) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(details));
            return 1;
        }
    }
    std::printf("%s: %s at %d ms, frame %d, zoom %s\n", qPrintable(args[2]), qPrintable(args[1]), window.m_nCurrentTime,
                tess::timelineFrameAt(window.m_nCurrentTime, window.m_nSequenceStart, window.m_nSequenceEnd),
                tess::fixedText(static_cast<double>(window.m_fZoom), 2).c_str());
    return 0;
}
