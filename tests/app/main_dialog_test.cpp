// The main window's commands: models in and out, the lists, zoom, speed, options, the keyboard,
// and the failures that end the program.
#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include "app/resource.h"
#include "app/messages.h"
#include "tests/app/app_test_support.h"
#include "tests/support/mdx_builder.h"

namespace tess::app::test {
namespace {

using tess::test::MdxBuilder;

// Builds the smallest drawable geoset: one triangle facing +Z. The vertex, normal, texture
// coordinate and group lists run in parallel, one entry for each corner, and all three corners use
// entry 0 of matrixGroups, so a corner added to one list has to be added to the others.
tess::test::GeosetDesc triangleGeoset() {
    return {.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}},
            .normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
            .uvs = {{0, 0}, {1, 0}, {0, 1}},
            .indices = {0, 1, 2},
            .vertexGroups = {0, 0, 0},
            .matrixGroups = {{0}}};
}

// Writes two model files but creates no window. Each test calls createWindow() itself, so that it
// can change what the window starts from first, as the test without a device does.
class MainDialogCommands : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base SetUp() returns from that function alone, so without this check the
        // rest of the setup would still run.
        if (IsSkipped()) return;
        boxPath = writeFile("box.mdx", twoGeosetModel());
        triPath = writeFile("tri.mdx", oneGeosetModel());
    }
    QString boxPath, triPath;
};

// Follows one window through open, tick, cancelled open, replacement and unload. The steps build
// on each other, so their order matters.
TEST_F(MainDialogCommands, OpenReplaceAndUnload) {
    createWindow();
    openModel(boxPath);
    ASSERT_NE(dlg->m_pModel, nullptr);
    EXPECT_EQ(rows(IDC_GEOSET_LIST), (std::vector<std::string>{"Box  0", "Box  1"}));
    EXPECT_EQ(rows(IDC_ANIMATION_LIST), (std::vector<std::string>{"Stand", "Walk"}));
    EXPECT_EQ(selectedRows(IDC_GEOSET_LIST), (std::vector<int>{0, 1}));
    EXPECT_EQ(selectedRows(IDC_ANIMATION_LIST), (std::vector<int>{0}));
    EXPECT_EQ(dlg->m_pGeosetSelected, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(label(IDC_MODEL_NAME)->text(), "box.mdx");
    EXPECT_EQ(dlg->m_nSequenceEnd, 1000);
    EXPECT_EQ(dlg->m_nCurrentTime, 0);
    EXPECT_TRUE(dlg->isPreviewTimerRunning());
    // The preview's background starts as the dialog's own palette colour, so the expected value is
    // taken from the running window and holds under any desktop theme.
    const QColor window = dlg->palette().color(QPalette::Window);
    EXPECT_EQ(dlg->m_crBackground, makeColorRef(static_cast<uint8_t>(window.red()), static_cast<uint8_t>(window.green()),
                                                static_cast<uint8_t>(window.blue())));
    EXPECT_EQ(ui.openFilters.back(), QStringList{"Warcraft Models (*.mdx *.MDX *.mdl *.MDL)"});

    // Ticks animate and loop the sequence.
    for (int i = 0; i < 50; ++i) dlg->OnTimer(0);
    // The speed edit starts at 20, and 50 ticks of 20 make 1000, the sequence's end, so the time
    // is back at its start. Another tick count or default speed would stop somewhere else.
    EXPECT_EQ(dlg->m_nCurrentTime, 0);
    // The time was 0 before the ticks as well, so it is the recorded draws that show the ticks did
    // something.
    EXPECT_GT(headlessDevice()->draws.size(), 0u);

    // Cancelling the chooser keeps everything.
    MdxModel* before = dlg->m_pModel.get();
    // No answerOpen() comes before this click, so the scripted chooser has no file to give.
    click(IDC_OPEN_MDX);
    EXPECT_EQ(dlg->m_pModel.get(), before);
    EXPECT_EQ(rows(IDC_GEOSET_LIST).size(), 2u);

    // A second model replaces the first, with all its geosets selected again.
    clickRow(IDC_GEOSET_LIST, 0);
    // Row 0 was deselected just before. If the old flags were carried over, the new model's single
    // geoset would come up as 0 instead of 1.
    openModel(triPath);
    EXPECT_EQ(rows(IDC_GEOSET_LIST), (std::vector<std::string>{"Tri  0"}));
    EXPECT_EQ(rows(IDC_ANIMATION_LIST), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(dlg->m_pGeosetSelected, (std::vector<uint8_t>{1}));
    // The first sequence of this model starts at 100, so opening has to move the time to the
    // sequence's start and not to zero.
    EXPECT_EQ(dlg->m_nCurrentTime, 100);

    click(IDC_UNLOAD_MODEL);
    EXPECT_EQ(dlg->m_pModel, nullptr);
    EXPECT_TRUE(rows(IDC_GEOSET_LIST).empty());
    EXPECT_TRUE(rows(IDC_ANIMATION_LIST).empty());
    EXPECT_EQ(label(IDC_MODEL_NAME)->text(), "None");
    EXPECT_TRUE(dlg->isPreviewTimerRunning());
    // An empty scene is still cleared and presented.
    headlessDevice()->clearRecord();
    dlg->OnTimer(0);
    // The record was cleared before the tick, so the count of 1 belongs to this tick alone.
    EXPECT_EQ(headlessDevice()->presents, 1);
    EXPECT_TRUE(headlessDevice()->draws.empty());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MainDialogCommands, UserSelectionsDriveTheState) {
    createWindow();
    openModel(boxPath);
    clickRow(IDC_ANIMATION_LIST, 1);
    EXPECT_EQ(dlg->m_nSequence, 1);
    EXPECT_EQ(dlg->m_nSequenceStart, 2000);
    EXPECT_EQ(dlg->m_nSequenceEnd, 3000);
    EXPECT_EQ(dlg->m_nCurrentTime, 2000);

    // A click toggles its row and leaves the others alone. From {1, 1} the three clicks on rows 1,
    // 0 and 1 give {1, 0}, {0, 0} and {0, 1}.
    clickRow(IDC_GEOSET_LIST, 1);
    EXPECT_EQ(dlg->m_pGeosetSelected, (std::vector<uint8_t>{1, 0}));
    clickRow(IDC_GEOSET_LIST, 0);
    EXPECT_EQ(dlg->m_pGeosetSelected, (std::vector<uint8_t>{0, 0}));
    headlessDevice()->clearRecord();
    dlg->OnTimer(0);
    EXPECT_TRUE(headlessDevice()->draws.empty());
    clickRow(IDC_GEOSET_LIST, 1);
    EXPECT_EQ(dlg->m_pGeosetSelected, (std::vector<uint8_t>{0, 1}));

    // The first entry has to name std::pair, because the loop takes the list's element type from
    // it and the bare braces after it have no type of their own. Going from 2 down to 0 makes the
    // second and third clicks change the mode just checked.
    for (auto [id, mode] : {std::pair{IDC_USE_TEXTURE2, 2}, {IDC_USE_TEXTURE1, 1}, {IDC_NO_TEXTURE, 0}}) {
        click(id);
        EXPECT_EQ(dlg->m_nTextureMode, mode);
    }
    // One click on each leaves the two flags opposite, because the camera starts off and the
    // geoset visibility starts on.
    click(IDC_ANIMATE_CAMERA);
    click(IDC_GEOSET_VISIBILITY);
    EXPECT_TRUE(dlg->m_bAnimateCamera);
    EXPECT_FALSE(dlg->m_bGeosetVisibility);
}

TEST_F(MainDialogCommands, ModelWithoutSequencesExportsItsBindPose) {
    createWindow();
    openModel(boxPath);
    // The builder gets no sequences. The box model opened before it had two, so rows that were not
    // cleared would show in the animation list.
    const QString still = writeFile("still.mdx", MdxBuilder().model("Still").geosets({triangleGeoset()}).build());
    openModel(still);
    ASSERT_NE(dlg->m_pModel, nullptr);
    EXPECT_EQ(rows(IDC_GEOSET_LIST).size(), 1u);
    EXPECT_TRUE(rows(IDC_ANIMATION_LIST).empty()) << "no row of the old model survives";
    // The timer keeps running for a model without sequences, so a few ticks have to pass with no
    // time range to loop over before the export.
    for (int i = 0; i < 5; ++i) dlg->OnTimer(0);
    ui.answerSave(dir.filePath("still.md3"));
    click(IDC_CONVERT_MD3);
    EXPECT_TRUE(QFile::exists(dir.filePath("still.md3")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The export succeeded, so the box is a warning and not the Stop icon of a failure.
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(ui.boxes[0].text.contains("bind pose was exported as one static frame")) << ui.boxes[0].text.toStdString();
}

// Every file that gives no model says why, in the command line's words, and the model shown
// before stays as it was: its name, its lists and their selections, its textures.
TEST_F(MainDialogCommands, RefusedAndEmptyModelsSayWhyAndLeaveNoName) {
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* reason;  // the end of the box's text
    };
    // A named string, because the case below builds its bytes from begin() and end(), which must
    // come from the same object.
    const std::string text = "just some text, not a model\n";
    // The cases fail at different depths: a version above the last one read, a wrong first tag, a
    // right tag with no version behind it, and a file that can be read but holds no geosets. For
    // the third, noHeader() drops the usual start and raw() puts the four tag bytes back.
    const Case cases[] = {
        {"newer.mdx", MdxBuilder().version(1300).model("New").build(),
         "newer.mdx is MDX version 1300; versions 800, 900, 1000, 1100 and 1200 are read"},
        {"text.mdx", std::vector<uint8_t>(text.begin(), text.end()),
         "text.mdx is not an MDX file (it does not start with MDLX)"},
        {"sequence-first.mdx",
         MdxBuilder().noHeader().raw({'M', 'D', 'L', 'X'}).sequences({{.name = "A", .start = 0, .end = 10}}).build(),
         "sequence-first.mdx starts like an MDX file, but has no VERS chunk to say its version"},
        {"empty.mdx", emptyModel(), "empty.mdx has no geosets; there is nothing to show or convert."},
    };
    createWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        openModel(boxPath);
        // These two clicks move the selection away from what a fresh load gives, sequence 0 and
        // geosets {1, 1}. If the refused open reloaded box.mdx instead of leaving it alone, the
        // checks below would see the defaults.
        clickRow(IDC_ANIMATION_LIST, 1);
        clickRow(IDC_GEOSET_LIST, 0);
        MdxModel* before = dlg->m_pModel.get();
        const ModelTextures* textures = dlg->m_pModelTextures.get();
        ui.boxes.clear();
        const QString path = writeFile(c.file, c.bytes);
        openModel(path);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text.toStdString(), std::string(c.reason) + "\n\nbox.mdx stays open.");
        EXPECT_EQ(ui.boxes[0].caption, messages::kLoadingErrorCaption);
        EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Stop);
        // The same address shows that the old model object was kept until the new file had proved
        // usable.
        EXPECT_EQ(dlg->m_pModel.get(), before);
        EXPECT_EQ(dlg->m_pModelTextures.get(), textures);
        EXPECT_EQ(label(IDC_MODEL_NAME)->text(), "box.mdx");
        EXPECT_EQ(rows(IDC_GEOSET_LIST), (std::vector<std::string>{"Box  0", "Box  1"}));
        EXPECT_EQ(selectedRows(IDC_GEOSET_LIST), (std::vector<int>{1}));
        EXPECT_EQ(selectedRows(IDC_ANIMATION_LIST), (std::vector<int>{1}));
        EXPECT_EQ(dlg->m_pGeosetSelected, (std::vector<uint8_t>{0, 1}));
        EXPECT_EQ(dlg->m_nSequence, 1);
#ifdef TESS_CONVERT_PATH
        // The command line gives the same reason for the same file.
        if (c.bytes != emptyModel()) {
            QProcess convert;
            // The converter runs in the models' folder, so it can be given the bare file name and
            // its message begins with that name, as the window's does.
            convert.setWorkingDirectory(dir.path());
            convert.start(TESS_CONVERT_PATH, {c.file, "-o", "out.md3"});
            ASSERT_TRUE(convert.waitForFinished(30000));
            EXPECT_EQ(convert.readAllStandardError().toStdString(),
                      std::string("tessaline-convert: error: ") + c.reason + "\n");
        }
#endif
    }

    // A file that ends early is kept, with the command line's warning.
    std::vector<uint8_t> cut = twoGeosetModel();
    // The loss is at the very end, so the start of the file still reads as a model. This is the
    // line between a warning and a refusal.
    cut.resize(cut.size() - 10);
    ui.boxes.clear();
    openModel(writeFile("cut.mdx", cut));
    ASSERT_NE(dlg->m_pModel, nullptr);
    EXPECT_EQ(label(IDC_MODEL_NAME)->text(), "cut.mdx");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(ui.boxes[0].caption, messages::kLoadingWarningCaption);
    EXPECT_TRUE(ui.boxes[0].text.startsWith("cut.mdx ends early")) << ui.boxes[0].text.toStdString();
}

// --help and --version print and end before any window, so that they work without a display.
TEST(Program, HelpAndVersionPrintWithoutAWindow) {
    for (const char* option : {"--help", "--version"}) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All three variables have to go. QT_QPA_PLATFORM may select a platform such as offscreen,
        // with which a program that wrongly created its application object first would still start
        // without a display.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(environment);
        program.start(TESS_APP_PATH, {option});
        // A program that opened a window and waited for the user would not end, and would fail
        // here after 30 seconds.
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        // The string_view makes this a comparison of text and not of pointers. TESS_VERSION has to
        // be a string literal, since it is joined with its neighbours at compile time.
        EXPECT_TRUE(out.startsWith(std::string_view(option) == "--help" ? "Usage: tessaline [MODEL.mdx]\n"
                                                                        : "tessaline " TESS_VERSION "\n"))
            << out.toStdString();
    }
}

TEST_F(MainDialogCommands, UnreadableModelFileKeepsTheProgramRunning) {
    createWindow();
    // Without a model open, the box has nothing to add.
    openModel(dir.filePath("missing.mdx"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The last part is the system's own wording for a missing file, so this check depends on the
    // platform's error text.
    EXPECT_EQ(ui.boxes[0].text, QString::fromUtf8(messages::kOpenFailed) + "\n\ncannot read " + dir.filePath("missing.mdx") +
                                    ": No such file or directory");
    EXPECT_EQ(ui.boxes[0].caption, messages::kLoadingErrorCaption);
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Stop);
    // endStatus stays empty as long as nothing has asked the program to end. The device failures
    // in the next test set it to 1.
    EXPECT_FALSE(ui.endStatus);
    EXPECT_EQ(dlg->m_pModel, nullptr);
    EXPECT_EQ(label(IDC_MODEL_NAME)->text(), "None");
    EXPECT_TRUE(dlg->isVisible());
    // Still usable afterwards.
    openModel(triPath);
    EXPECT_EQ(rows(IDC_GEOSET_LIST).size(), 1u);
}

TEST_F(MainDialogCommands, DeviceFailuresShowTheirBoxAndEndWithFailure) {
    struct Case {
        const char* name;
        std::function<void(HeadlessDevice&)> inject;
        // Buffer creation already fails while a model is opened, so that fault goes in before
        // openModel(). Lock and unlock are set to fail after the open, so that the model loads and
        // the next tick meets the fault.
        bool failsOnOpen;
        const char* text;
    };
    const Case cases[] = {
        {"buffer creation", [](HeadlessDevice& d) { d.failVertexBufferCreation = true; }, true,
         messages::kBufferCreateFailed},
        {"lock", [](HeadlessDevice& d) { d.failLock = true; }, false, messages::kBufferLockFailed},
        {"unlock", [](HeadlessDevice& d) { d.failUnlock = true; }, false, messages::kBufferUnlockFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the boxes and the end status of the case before. Otherwise the count of one box
        // would fail from the second case on.
        ui = ScriptedUi{};
        createWindow();
        if (c.failsOnOpen) c.inject(*headlessDevice());
        openModel(boxPath);
        if (!c.failsOnOpen) {
            c.inject(*headlessDevice());
            dlg->OnTimer(0);
        }
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, c.text);
        EXPECT_EQ(ui.boxes[0].caption, messages::kD3DErrorCaption);
        EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Stop);
        EXPECT_EQ(ui.endStatus, 1);
        EXPECT_EQ(dlg->exitStatus(), 1);
        // The timer must stop with the failure, or the next tick could meet the same fault and
        // show another box.
        EXPECT_FALSE(dlg->isPreviewTimerRunning());
        EXPECT_FALSE(dlg->isVisible());
    }
}

TEST_F(MainDialogCommands, NoDeviceShowsTheBoxAndEnds) {
    // Has to be replaced before createWindow(), because the device is created along with the
    // window. The null pointer stands for Direct3D being unavailable.
    direct3DCreate = [] { return std::unique_ptr<IDirect3D>(); };
    createWindow();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, messages::kInitD3DFailed);
    EXPECT_EQ(ui.boxes[0].caption, messages::kD3DErrorCaption);
    EXPECT_EQ(ui.endStatus, 1);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(MainDialogCommands, ZoomStepsInDoublePrecisionWithAFloor) {
    createWindow();
    for (int i = 0; i < 8; ++i) click(IDC_ZOOM_IN);
    // Eight steps of 0.1 down from 1.0 end slightly below 0.2 through rounding. A ninth full step
    // would land below 0.1, so the floor sets exactly 0.1f, and a tenth click changes nothing.
    EXPECT_LT(dlg->m_fZoom, 0.2f);
    EXPECT_GT(dlg->m_fZoom, 0.19f);
    click(IDC_ZOOM_IN);
    EXPECT_EQ(dlg->m_fZoom, 0.1f);
    click(IDC_ZOOM_IN);
    EXPECT_EQ(dlg->m_fZoom, 0.1f);

    // Each step rounds to float, so the third lands one float above 1.3f.
    dlg->m_fZoom = 1.0f;
    // 1.2f is about 1.20000005, and adding 0.1 gives 1.30000005. That is nearer to the float
    // 1.30000007 than to 1.3f, which is about 1.29999995.
    for (float expected : {1.1f, 1.2f, std::nextafter(1.3f, 2.0f)}) {
        click(IDC_ZOOM_OUT);
        // An exact comparison on purpose: EXPECT_FLOAT_EQ accepts neighbouring floats and would
        // not notice a change of rounding.
        EXPECT_EQ(dlg->m_fZoom, expected);
    }
}

// The keys step the zoom as the buttons do, wherever the focus is.
TEST_F(MainDialogCommands, PlusAndMinusKeysZoomWhereverTheFocusIs) {
    createWindow();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        float zoom;
    };
    // Plus lowers the value and minus raises it. The equals key counts as plus because on many
    // keyboards the two share a key, and this way no Shift is needed.
    for (const Case& c : {Case{Qt::Key_Plus, Qt::NoModifier, 0.9f}, Case{Qt::Key_Plus, Qt::KeypadModifier, 0.9f},
                          Case{Qt::Key_Equal, Qt::NoModifier, 0.9f}, Case{Qt::Key_Minus, Qt::NoModifier, 1.1f},
                          Case{Qt::Key_Minus, Qt::KeypadModifier, 1.1f}}) {
        // The targets include widgets that handle typed keys themselves, the lists and the speed
        // edit, so the window has to get the key before they use it. The casts give the braced
        // list one element type.
        for (QWidget* target : {static_cast<QWidget*>(list(IDC_GEOSET_LIST)), static_cast<QWidget*>(list(IDC_ANIMATION_LIST)),
                                static_cast<QWidget*>(button(IDC_OPEN_MDX)), static_cast<QWidget*>(speedEdit()),
                                static_cast<QWidget*>(dlg.get())}) {
            dlg->m_fZoom = 1.0f;
            QTest::keyClick(target, c.key, c.modifiers);
            EXPECT_FLOAT_EQ(dlg->m_fZoom, c.zoom) << c.key << " on " << target->objectName().toStdString();
        }
    }
    // The plus, equals and minus keys pressed in the edit were taken as zoom commands and left no
    // character behind.
    EXPECT_EQ(speedEdit()->text(), "20");
}

TEST_F(MainDialogCommands, SpeedIsClampedAndNonIntegersArePrompted) {
    createWindow();
    struct Case {
        const char* text;
        int speed;  // -1: the prompt, the previous speed comes back
    };
    // Integers are clamped to 1 through 100, even one too large for an int, and surrounding blanks
    // are ignored. Empty text, trailing letters and "-0" are not accepted as integers, although
    // "-5" is and becomes 1.
    const Case cases[] = {{"250", 100}, {"0", 1}, {"100", 100}, {"1", 1}, {"37", 37},
                          {"-5", 1},    {" 42\t", 42}, {"99999999999", 100}, {"", -1}, {"7x", -1}, {"-0", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ui.boxes.clear();
        // The window is shared by the cases, so the order of the table counts: for the empty text
        // the previous speed is the 100 left by "99999999999", and the refused entries after it
        // keep that value.
        const int before = dlg->m_nSpeed;
        speedEdit()->setText(QString::fromUtf8(c.text));
        click(IDC_UPDATE_SPEED);
        if (c.speed < 0) {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, "Please enter an integer.");
            EXPECT_EQ(dlg->m_nSpeed, before);
            EXPECT_EQ(speedEdit()->text(), QString::number(before));
            // The focus returns to the edit, so that the user can correct the entry at once.
            EXPECT_EQ(dlg->focusWidget(), speedEdit());
        } else {
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_EQ(dlg->m_nSpeed, c.speed);
            EXPECT_EQ(speedEdit()->text(), QString::number(c.speed));
        }
    }

    // Leaving the edit for another control reads it too; another window taking over does not.
    speedEdit()->setText("250");
    // The events are sent straight to the edit, so the test does not depend on a window manager
    // really moving the focus.
    QFocusEvent windowChange(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(speedEdit(), &windowChange);
    EXPECT_EQ(dlg->m_nSpeed, 100);
    // The speed was already 100 and 250 would clamp to 100 too, so the untouched text is what
    // shows that the edit was not read.
    EXPECT_EQ(speedEdit()->text(), "250");
    QFocusEvent tabbedAway(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(speedEdit(), &tabbedAway);
    EXPECT_EQ(dlg->m_nSpeed, 100);
    EXPECT_EQ(speedEdit()->text(), "100");
    // A value different from the current speed, to show that leaving the edit changes the speed
    // itself and not just the text.
    speedEdit()->setText("7");
    QApplication::sendEvent(speedEdit(), &tabbedAway);
    EXPECT_EQ(dlg->m_nSpeed, 7);
}

TEST_F(MainDialogCommands, AFailedReadLeavesTheLaterBindingsUnread) {
    createWindow();
    {
        // With its signals blocked, the check box changes without running the window's handler, so
        // m_bAnimateCamera can change through UpdateData() alone.
        const QSignalBlocker quiet(button(IDC_ANIMATE_CAMERA));
        button(IDC_ANIMATE_CAMERA)->setChecked(true);
    }
    speedEdit()->setText("");
    // The speed is read before the camera flag, and the read stops at the first failure. The
    // checked box therefore stays unread until the edit holds an integer again.
    EXPECT_FALSE(dlg->UpdateData(true));
    EXPECT_FALSE(dlg->m_bAnimateCamera);
    speedEdit()->setText("30");
    EXPECT_TRUE(dlg->UpdateData(true));
    EXPECT_TRUE(dlg->m_bAnimateCamera);
    EXPECT_EQ(dlg->m_nSpeed, 30);
}

TEST_F(MainDialogCommands, EnterAndEscape) {
    // Enter on a push button clicks it; anywhere else it does nothing.
    createWindow();
    button(IDC_ZOOM_OUT)->setFocus();
    QTest::keyClick(button(IDC_ZOOM_OUT), Qt::Key_Return);
    EXPECT_FLOAT_EQ(dlg->m_fZoom, 1.1f);
    speedEdit()->setFocus();
    QTest::keyClick(speedEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());

    // In a list neither Enter closes the program or reads the edit.
    for (int id : {IDC_GEOSET_LIST, IDC_ANIMATION_LIST}) {
        // The focus moves while the edit still holds a number, and the text is emptied afterwards.
        // The other way round, leaving the edit would itself bring up the prompt.
        list(id)->setFocus();
        speedEdit()->setText("");
        QTest::keyClick(list(id), Qt::Key_Return);
        // Qt gives the main Return key and the keypad's Enter different key codes, so both are
        // pressed.
        QTest::keyClick(list(id), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(dlg->isVisible());
        // With the edit empty, any read of it would have shown the prompt, so no box means no
        // read.
        EXPECT_TRUE(ui.boxes.empty());
    }

    // Escape closes without reading, even with no integer in the edit.
    ui = ScriptedUi{};
    createWindow();
    speedEdit()->setText("");
    speedEdit()->setFocus();
    QTest::keyClick(speedEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    // Escape is an ordinary way out: the dialog is rejected, yet the exit status stays 0, unlike
    // the 1 of a device failure.
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(dlg->exitStatus(), 0);
}

}  // namespace
}  // namespace tess::app::test
