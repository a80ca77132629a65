// Runs the desktop program's tests inside one QApplication. Listing the tests needs no display.
// Without an X display Qt runs on its offscreen platform, and every window test skips and says why
// (a QOpenGLWidget cannot exist there).
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>

#include "tests/support/x_display.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // Kept alive to the end: destroying it unloads Qt's plugins and the OpenGL driver, after which
    // the leak checker can no longer name the libraries that hold memory until exit.
    static QApplication* application = nullptr;
    {
        const tess::test::XDisplayHold display;
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            if (display.connected()) {
                qputenv("QT_QPA_PLATFORM", "xcb");
            } else {
                std::fprintf(stderr, "no X display (%s): the window tests skip\n", display.reason().c_str());
                qputenv("QT_QPA_PLATFORM", "offscreen");
            }
        }
        application = new QApplication(argc, argv);
    }
    (void)application;
    return RUN_ALL_TESTS();
}
