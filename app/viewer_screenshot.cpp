// tessaline-screenshot MODEL OUT.png [--sequence I] [--frame N] [--size WxH] [--dark] [--grid]
// The desktop window as the program opens it for MODEL, played for a moment, then paused on the
// frame N of the sequence I and saved as a picture: for the documentation, under a virtual display.
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>

#include "app/artwork.h"
#include "app/main_dialog.h"
#include "app/resource.h"
#include "app/timeline.h"
#include "io/number_text.h"

namespace {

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
    int sequence = 0, frame = -1;
    QSize size;
    bool dark = false, grid = false;
    for (qsizetype i = 3; i < args.size(); ++i) {
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == "--sequence") sequence = next.toInt(), ++i;
        else if (args[i] == "--frame") frame = next.toInt(), ++i;
        else if (args[i] == "--size") size = QSize(next.section('x', 0, 0).toInt(), next.section('x', 1, 1).toInt()), ++i;
        else if (args[i] == "--dark") dark = true;
        else if (args[i] == "--grid") grid = true;
    }

    tess::app::QtUiServices ui;
    tess::app::CMainDialog window(nullptr, ui);
    window.setStartupModel(args[1]);
    window.show();
    if (size.isValid()) window.resize(size);
    wait(500);
    if (window.m_pModel == nullptr) {
        std::fprintf(stderr, "%s gave no model\n", qPrintable(args[1]));
        return 1;
    }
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
    std::printf("%s: %s at %d ms, frame %d, zoom %s\n", qPrintable(args[2]), qPrintable(args[1]), window.m_nCurrentTime,
                tess::timelineFrameAt(window.m_nCurrentTime, window.m_nSequenceStart, window.m_nSequenceEnd),
                tess::fixedText(static_cast<double>(window.m_fZoom), 2).c_str());
    return 0;
}
