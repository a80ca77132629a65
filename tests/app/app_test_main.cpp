// Runs the desktop program's tests inside one QApplication. Listing the tests needs no display;
// without an X display Qt falls back to the offscreen platform and every test skips (a
// QOpenGLWidget cannot exist there).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    // Kept alive to the end: destroying it unloads Qt's plugins and the OpenGL driver, after which
    // the leak checker can no longer name the libraries that hold memory until exit.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    return RUN_ALL_TESTS();
}
