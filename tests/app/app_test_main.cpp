// Runs the desktop program's tests inside one QApplication. Listing the tests needs no display;
// without an X display Qt falls back to the offscreen platform and every test skips (a
// QOpenGLWidget cannot exist there).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
