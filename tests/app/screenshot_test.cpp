// The whole window with the sample model loaded, textured and animated on the OpenGL device,
// saved as screenshot.png in the build folder for a person to look at.
#include <QImage>
#include <QLabel>
#include <QOpenGLWidget>
#include <QLabel>
#include <QTest>

#include "app/about_dialog.h"
#include "app/artwork.h"
#include "app/resource.h"
#include "tests/app/app_test_support.h"

namespace tess::app::test {
namespace {

class Screenshot : public WindowTest {};

TEST_F(Screenshot, SampleModelAnimatedWithItsTexture) {
    const QString model = QStringLiteral(TESS_SOURCE_DIR "/examples/windmill.mdx");
    const QString texture = QStringLiteral(TESS_SOURCE_DIR "/examples/windmill.bmp");
    if (!QFile::exists(model) || !QFile::exists(texture)) GTEST_SKIP() << "the sample model is not there yet";

    createWindow(/*openGl=*/true);
    ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
    ASSERT_TRUE(dlg->grab().save(QStringLiteral(TESS_APP_TEST_OUTPUT_DIR "/screenshot-start.png")));
    openModel(model);
    ASSERT_NE(dlg->m_pModel, nullptr);
    ui.answerOpen(texture);
    click(IDC_LOAD_TEXTURE1);
    click(IDC_USE_TEXTURE1);
    EXPECT_EQ(label(IDC_TEXTURE1_NAME)->text(), "windmill.bmp");
    const int start = dlg->m_nCurrentTime;
    QTest::qWait(600);  // about 30 ticks of the preview timer
    EXPECT_NE(dlg->m_nCurrentTime, start);
    ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();

    const QImage shot = dlg->grab().toImage();
    const QString out = QStringLiteral(TESS_APP_TEST_OUTPUT_DIR "/screenshot.png");
    ASSERT_TRUE(shot.save(out));

    // The preview shows more than its clear colour: the model is drawn.
    const QRect preview = dlg->GetDlgItem(IDC_PREVIEW)->geometry();
    const QRgb background = shot.pixel(preview.topLeft() + QPoint(2, 2));
    int differing = 0;
    for (int y = preview.top(); y < preview.bottom(); y += 4)
        for (int x = preview.left(); x < preview.right(); x += 4) differing += shot.pixel(x, y) != background;
    EXPECT_GT(differing, 100) << "saved to " << out.toStdString();
}

TEST_F(Screenshot, AboutBox) {
    CAboutDialog about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const QImage shot = about.grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral(TESS_APP_TEST_OUTPUT_DIR "/about-box.png")));
    // The picture is drawn whole inside its frame.
    const QRect frame = about.findChild<QLabel*>("IDC_ABOUT_PICTURE")->geometry();
    const QImage picture = drawAboutBitmap().convertToFormat(QImage::Format_RGB32);
    const QImage screen = shot.convertToFormat(QImage::Format_RGB32);
    bool found = false;
    for (int y = frame.top(); !found && y + kAboutBitmapSize <= frame.bottom() + 1; ++y)
        for (int x = frame.left(); !found && x + kAboutBitmapSize <= frame.right() + 1; ++x)
            found = screen.copy(x, y, kAboutBitmapSize, kAboutBitmapSize) == picture;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace tess::app::test
