// The main window as its template describes it, and its state before any command.
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QOpenGLWidget>
#include <QTest>
#include <QTimer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>

#include "app/about_dialog.h"
#include "app/artwork.h"
#include "app/controls.h"
#include "app/dialog_template.h"
#include "app/resource.h"
#include "tests/app/app_test_support.h"

namespace tess::app::test {
namespace {

// Dialog units become pixels as x * base width / 4 and y * base height / 8. With a 6 by 13 base, x
// 285 gives 427.5, hence 428, and y 22 gives 35.75, hence 36.
TEST(DialogUnits, RoundLikeMulDiv) {
    struct Case {
        QRect du;
        DialogBaseUnits units;
        QRect pixels;
    };
    // The edges are converted, not the sizes. In the fourth case the left edge 1 becomes 0.5,
    // rounded to 1, and the right edge 2 becomes 1, so a width of 1 shrinks to 0.
    const Case cases[] = {
        // 6 x 13 is the classic base of an 8 pt dialog font.
        {{285, 22, 222, 203}, {6, 13}, {428, 36, 333, 330}},
        {{0, 0, 520, 262}, {6, 13}, {0, 0, 780, 426}},
        {{13, 17, 149, 9}, {7, 14}, {23, 30, 261, 16}},
        // Halves round away from zero.
        {{1, 1, 1, 1}, {2, 4}, {1, 1, 0, 0}},
        {{3, 3, 0, 0}, {2, 4}, {2, 2, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(mapDialogRect(c.du, c.units), c.pixels) << c.du.x() << "," << c.du.y();
    // -6 / 4 is -1.5, which goes to -2, away from zero. A zero divisor gives -1 instead of a
    // crash, as the Windows function does.
    EXPECT_EQ(mulDiv(-3, 2, 4), -2);
    EXPECT_EQ(mulDiv(5, 1, 0), -1);
}

class DialogLayout : public WindowTest {};

// Each control is looked up by its id and compared with its template entry, in pixels computed
// from the font the window really has. The test therefore holds whatever that font measures.
TEST_F(DialogLayout, EveryControlOfTheTemplateWhereItSays) {
    createWindow();
    const DialogBaseUnits units = dialogBaseUnits(dlg->font());
    EXPECT_EQ(dlg->windowTitle(), "Tessaline");
    // The template's size, with the viewer's rows below it.
    EXPECT_EQ(dlg->size(), mapDialogRect(QRect(0, 0, 520, 300), units).size());
    EXPECT_EQ(dlg->font().pointSizeF(), 8.0);

    int groups = 0, labels = 0;
    for (const ControlTemplate& c : kMainDialogTemplate.controls) {
        // Entries with IDC_STATIC share one id and cannot be looked up by it. They are only
        // counted here, as group boxes or labels, and the group boxes are checked by title further
        // down.
        if (c.id == IDC_STATIC) {
            const bool group = c.kind == ControlKind::GroupBox;
            groups += group;
            labels += !group;
            continue;
        }
        QWidget* w = dlg->GetDlgItem(c.id);
        ASSERT_NE(w, nullptr) << c.symbol;
        EXPECT_EQ(w->objectName().toStdString(), c.symbol);
        EXPECT_EQ(w->geometry(), mapDialogRect(c.rect, units)) << c.symbol;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text().toStdString(), c.text) << c.symbol;
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text().toStdString(), c.text) << c.symbol;
        }
    }
    EXPECT_EQ(groups, 4);
    EXPECT_EQ(labels, 7);
    const auto groupTitles = [&] {
        QStringList titles;
        for (auto* g : dlg->findChildren<QGroupBox*>()) titles << g->title();
        // Sorted, so that the order in which the boxes were created does not matter.
        titles.sort();
        return titles;
    }();
    EXPECT_EQ(groupTitles, (QStringList{"Preview", "Scene Objects", "Scene Textures", "Various Options"}));

    EXPECT_EQ(list(IDC_GEOSET_LIST)->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(list(IDC_ANIMATION_LIST)->selectionMode(), QAbstractItemView::SingleSelection);
    // The preview control is an OpenGL widget even though this window draws on the headless
    // device.
    EXPECT_NE(qobject_cast<QOpenGLWidget*>(dlg->GetDlgItem(IDC_PREVIEW)), nullptr);

    // 1005 to 1007 form the radio group with the viewer's model textures as the fourth, and no push
    // button is a default button.
    auto radios = dlg->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 4);
    QButtonGroup* group = radios[0]->group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->buttons().size(), 4);
    // The group's ids run from 0 for no texture to 3 for the model's textures.
    EXPECT_EQ(group->button(0), button(IDC_NO_TEXTURE));
    EXPECT_EQ(group->button(2), button(IDC_USE_TEXTURE2));
    EXPECT_EQ(group->button(3), button(IDC_USE_MODEL_TEXTURES));
    // The viewer's controls lie below the template's, overlapping none of them.
    const QRect templateArea(QPoint(0, 0), mapDialogRect(QRect(0, 0, 520, 262), units).size());
    for (int id : {IDC_USE_MODEL_TEXTURES, IDC_TEAM, IDC_DARK_BACKGROUND, IDC_GROUND_GRID, IDC_PLAY, IDC_TIMELINE}) {
        ASSERT_NE(dlg->GetDlgItem(id), nullptr) << id;
        // With a 6 by 13 base the area is 780 by 426 pixels and covers rows 0 to 425. A control at
        // unit row 262 starts at pixel 426, so it borders the area without intersecting it.
        EXPECT_FALSE(dlg->GetDlgItem(id)->geometry().intersects(templateArea)) << id;
    }
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
        // Inside a QDialog, Qt makes push buttons autoDefault unless told otherwise, and Return in
        // a field could then press one of them.
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
    }
}

// A larger window gives its room to the preview: the left part stays, the rows under the preview
// move down with it.
TEST_F(DialogLayout, ThePreviewTakesWhatTheWindowGains) {
    createWindow();
    const DialogBaseUnits units = dialogBaseUnits(dlg->font());
    const QSize first = dlg->size();
    // The starting size is also the smallest, so the window can only gain room and the layout need
    // not handle a loss.
    EXPECT_EQ(dlg->minimumSize(), first);
    dlg->resize(first + QSize(300, 200));
    QApplication::processEvents();
    // The expected rectangles below all assume this exact gain, so the test stops if the window
    // did not get the size it asked for.
    ASSERT_EQ(dlg->size(), first + QSize(300, 200));
    for (const ControlTemplate& c : kMainDialogTemplate.controls) {
        if (c.id == IDC_STATIC) continue;
        const QRect placed = mapDialogRect(c.rect, units);
        // Three outcomes: the preview grows by the whole gain, controls below unit row 225 and
        // right of column 279 move down 200 pixels, and the others stay where the template puts
        // them.
        QRect expected = placed;
        if (c.id == IDC_PREVIEW)
            expected.setSize(placed.size() + QSize(300, 200));
        else if (c.rect.y() > 225 && c.rect.x() > 279)
            expected.translate(0, 200);
        EXPECT_EQ(dlg->GetDlgItem(c.id)->geometry(), expected) << c.symbol;
    }
    const QRect timeline = dlg->GetDlgItem(IDC_TIMELINE)->geometry();
    EXPECT_GT(timeline.top(), dlg->GetDlgItem(IDC_PREVIEW)->geometry().bottom());
    // The timeline is stretched, not moved sideways: its right edge follows the window's. With a 6
    // by 13 base that edge goes from 769 to 1069.
    EXPECT_EQ(timeline.right(), mapDialogRect(QRect(348, 262, 165, 13), units).right() + 300);
}

// Builds the expected order from the template, leaving out controls that take no focus, and then
// walks Qt's focus chain from the geoset list. The ASSERT makes sure both start at the same
// control.
TEST_F(DialogLayout, TabOrderFollowsTheTemplate) {
    createWindow();
    std::vector<std::string> expected;
    for (const ControlTemplate& c : kMainDialogTemplate.controls) {
        QWidget* w = c.id == IDC_STATIC ? nullptr : dlg->GetDlgItem(c.id);
        if (w != nullptr && w->focusPolicy() != Qt::NoFocus) expected.push_back(c.symbol);
    }
    ASSERT_EQ(expected.front(), "IDC_GEOSET_LIST");
    std::vector<std::string> chain;
    QWidget* w = dlg->GetDlgItem(IDC_GEOSET_LIST);
    // Takes as many stops as the template has focusable controls. The chain is a ring that also
    // holds widgets without focus, which the inner loop skips. A viewer control placed between the
    // template's would displace the rest and show up in the comparison.
    for (size_t i = 0; i < expected.size(); ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
        chain.push_back(w->objectName().toStdString());
    }
    EXPECT_EQ(chain, expected);
}

TEST_F(DialogLayout, StartState) {
    createWindow();
    EXPECT_EQ(list(IDC_GEOSET_LIST)->count(), 0);
    EXPECT_EQ(list(IDC_ANIMATION_LIST)->count(), 0);
    for (int id : {IDC_TEXTURE1_NAME, IDC_TEXTURE2_NAME, IDC_MODEL_NAME}) EXPECT_EQ(label(id)->text(), "None");
    EXPECT_EQ(speedEdit()->text(), "20");
    EXPECT_TRUE(button(IDC_GEOSET_VISIBILITY)->isChecked());
    EXPECT_FALSE(button(IDC_ANIMATE_CAMERA)->isChecked());
    EXPECT_FALSE(button(IDC_REPLACE_TRANSPARENT)->isChecked());
    EXPECT_TRUE(button(IDC_NO_TEXTURE)->isChecked());
    EXPECT_EQ(static_cast<ColorSwatch*>(dlg->GetDlgItem(IDC_COLOR_SWATCH))->color(), QColor(Qt::black));
    EXPECT_FALSE(dlg->isPreviewTimerRunning());
    // focusWidget() names the control that would have the focus, which works without activating
    // the window. hasFocus() would be false here.
    EXPECT_EQ(dlg->focusWidget(), list(IDC_GEOSET_LIST));
    EXPECT_NE(dlg->m_pDevice, nullptr);
    EXPECT_FALSE(dlg->windowIcon().isNull());
    // One picture for each size in kIconSizes.
    EXPECT_EQ(dlg->m_hIcon.availableSizes().size(), kIconSizes.size());
}

// What Qt's own choosers would remember (folders, custom colours) is neither read from nor written
// to the user's settings: the program keeps its own.
TEST_F(DialogLayout, TheChoosersLeaveNoSettingsBehind) {
    QtUiServices services(dir.filePath("tessaline.ini"));
    const QString settingsFile = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    const QString userConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The added slash keeps a sibling folder out: without it, a path in "config2" would count as
    // lying in "config".
    EXPECT_FALSE(settingsFile.startsWith(userConfig + u'/')) << settingsFile.toStdString();

    // A real chooser, closed as soon as it is up, saves what it remembers when it goes.
    QTimer::singleShot(0, [] {
        if (QWidget* chooser = QApplication::activeModalWidget()) chooser->close();
    });
    // This is the real chooser, which blocks in its own event loop. The timer has to be set
    // beforehand, because only that loop can fire it and close the chooser. Closing counts as
    // cancelling, so no choice comes back.
    EXPECT_FALSE(services.chooseOpenFile(nullptr, {QStringLiteral("All (*)")}, QString()));
    EXPECT_FALSE(QFileInfo::exists(settingsFile)) << settingsFile.toStdString();
}

TEST_F(DialogLayout, AboutBoxFromTheButtonAndTheContextMenu) {
    createWindow();
    QString text, ok;
    QSize picture;
    bool okIsDefault = false;
    // Copies out what is checked later, since the dialog need not outlive runModal. The handler
    // stays set and runs again for the context menu.
    ui.onModal = [&](QDialog& about) {
        text = about.findChild<QLabel*>("IDC_ABOUT_TEXT")->text();
        auto* button = about.findChild<QPushButton*>("IDOK");
        ok = button->text();
        okIsDefault = button->isDefault();
        picture = about.findChild<QLabel*>("IDC_ABOUT_PICTURE")->pixmap().size();
    };
    click(IDC_ABOUT);
    ASSERT_EQ(ui.modalTitles.size(), 1u);
    EXPECT_EQ(ui.modalTitles[0], "About Tessaline");
    EXPECT_EQ(text,
              "Tessaline Version 1.0\n\nThis utility can convert Warcraft MDX models with their animations into Quake "
              "III MD3 files.");
    EXPECT_EQ(ok, "OK");
    EXPECT_TRUE(okIsDefault);
    EXPECT_EQ(picture, QSize(kAboutBitmapSize, kAboutBitmapSize));

    // The window menu's item lives in the window's context menu.
    QTimer::singleShot(0, [] {
        // Runs inside the popup's event loop, so it is scheduled before the event that opens the
        // menu.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), kAboutMenuText);
        // Return triggers the active entry, so the entry is made active first.
        menu->setActiveAction(menu->actions()[0]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dlg->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(dlg.get(), &event);
    // The titles are never cleared, so 2 means that the menu opened the box once more.
    EXPECT_EQ(ui.modalTitles.size(), 2u);
}

TEST(Artwork, IconSizesAndAboutBitmap) {
    for (int size : kIconSizes) {
        const QImage icon = drawAppIcon(size);
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        // A transparent corner and an opaque centre tell a drawn icon from a blank or completely
        // filled picture.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size;             // rounded corner
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << size;
    }
    const QImage about = drawAboutBitmap();
    EXPECT_EQ(about.size(), QSize(kAboutBitmapSize, kAboutBitmapSize));
    // RGB888 has no alpha channel, so the picture is opaque throughout.
    EXPECT_EQ(about.format(), QImage::Format_RGB888);
}

// The icons are installed as committed, so that a cross-build need not run what it built; they
// must be what the window draws.
TEST(Artwork, TheCommittedIconsAreTheDrawnOnes) {
    for (int size : kIconSizes) {
        // arg() fills both markers, so size 48 gives the folder 48x48.
        const QString path = QStringLiteral(TESS_SOURCE_DIR "/app/resources/icons/hicolor/%1x%1/apps/tessaline.png").arg(size);
        const QImage committed(path);
        ASSERT_FALSE(committed.isNull()) << path.toStdString() << " is missing: run tools/update_generated.sh";
        // Both are brought to one format first: the PNG reader picks its own, and images in
        // different formats do not compare equal.
        EXPECT_TRUE(committed.convertToFormat(QImage::Format_ARGB32) == drawAppIcon(size).convertToFormat(QImage::Format_ARGB32))
            << path.toStdString() << " is not the drawn icon: run tools/update_generated.sh";
    }
}

}  // namespace
}  // namespace tess::app::test
