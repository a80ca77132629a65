// The viewer's additions around the template: the model's own textures and team colour, and the
// game package written from the window.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QComboBox>
#include <QTest>

#include "app/ground_grid.h"
#include "app/messages.h"
#include "app/resource.h"
#include "io/file_io.h"
#include "materials/team_colour.h"
#include "preview/model_textures.h"
#include "tests/app/app_test_support.h"
#include "tests/support/mdx_builder.h"

namespace tess::app::test {
namespace {

using tess::test::GeosetDesc;
using tess::test::MdxBuilder;

// Builds a quad in the x-z plane facing -y, from two triangles that share the diagonal 0 to 2. All
// four vertices use group 0, whose one entry is bone 0, so the model that holds it must define
// that bone.
GeosetDesc square(float size) {
    return {.vertices = {{0, 0, 0}, {size, 0, 0}, {size, 0, size}, {0, 0, size}},
            .normals = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}},
            .uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
            .indices = {0, 1, 2, 0, 2, 3},
            .vertexGroups = {0, 0, 0, 0},
            .matrixGroups = {{0}}};
}

// A skin found beside the model under its game path, and team colour beneath it.
std::vector<uint8_t> texturedModel() {
    // Layers are drawn in order, so texture 1, the replaceable one without a path, goes down first
    // and texture 0 is blended over it. The tests rely on these indices: texture(1) is the team
    // colour.
    return MdxBuilder()
        .model("Painted")
        .sequences({{.name = "Stand", .start = 0, .end = 1000}})
        .materials({{.layers = {{.filterMode = 0, .textureId = 1}, {.filterMode = 2, .textureId = 0}}}})
        .textures({{.path = "Textures\\Skin.bmp"}, {.replaceableId = 1}})
        .geosets({square(10)})
        .bones({{.name = "Root", .objectId = 0}})
        .pivots({{0, 0, 0}})
        .build();
}

// Fixture that puts a textured model and its skin in the test's folder before any window exists;
// each test calls createWindow() itself, so it can set startup values first.
class Viewer : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip raised in the base SetUp() returns from that function only, so without this check
        // the set-up would go on in a test already marked as skipped.
        if (IsSkipped()) return;
        ASSERT_TRUE(QDir(dir.path()).mkpath("Textures"));
        // The path matches the model's "Textures\\Skin.bmp" relative to the folder of painted.mdx,
        // which is how the skin is found. Its one pixel has alpha 128, so the layer beneath can
        // show through.
        writeFile("Textures/Skin.bmp", bmp32({{0, 0, 255, 128}}));
        modelPath = writeFile("painted.mdx", texturedModel());
    }
    std::vector<uint8_t> bytesOf(const QString& path) const {
        // An unreadable file gives an empty vector, so two absent files would compare equal; a
        // caller comparing files should first assert that one exists.
        return readWholeFile(QFile::encodeName(path).toStdString()).value_or(std::vector<uint8_t>{});
    }
    QString modelPath;
};

TEST_F(Viewer, ModelTexturesAreChosenWhenFoundAndFollowTheTeam) {
    createWindow();
    // A model without textures of its own keeps the choice made.
    openModel(writeFile("box.mdx", twoGeosetModel()));
    // Mode 0 is no texture, 1 and 2 are the two loaded slots, and 3 is the model's own textures,
    // as the tests in this fixture use them.
    EXPECT_EQ(dlg->m_nTextureMode, 0);
    EXPECT_TRUE(button(IDC_NO_TEXTURE)->isChecked());

    openModel(modelPath);
    ASSERT_NE(dlg->m_pModelTextures, nullptr);
    EXPECT_EQ(dlg->m_nTextureMode, 3);
    EXPECT_TRUE(button(IDC_USE_MODEL_TEXTURES)->isChecked());
    // Looks the texture up again on every call, so the pixels are those after the latest team
    // change. The cast holds only because the window draws on the headless device.
    auto teamPixels = [&] {
        return static_cast<const HeadlessTexture*>(dlg->m_pModelTextures->texture(1))->rgba();
    };
    EXPECT_EQ(teamPixels(), teamColourImage(0).pixels);

    auto* team = qobject_cast<QComboBox*>(dlg->GetDlgItem(IDC_TEAM));
    ASSERT_NE(team, nullptr);
    // Asserted rather than expected, since the indices read below go up to 11.
    ASSERT_EQ(team->count(), 12);
    EXPECT_EQ(team->itemText(0), "Red");
    EXPECT_EQ(team->itemText(6), "Green");
    EXPECT_EQ(team->itemText(11), "Brown");
    EXPECT_FALSE(team->itemIcon(6).isNull()) << "each name has its swatch";
    team->setCurrentIndex(6);
    EXPECT_EQ(dlg->m_nTeam, 6);
    EXPECT_EQ(teamPixels(), teamColourImage(6).pixels);
    // Emptying the record first makes the count below that of a single timer tick: one geoset
    // times two layers gives 2 draws.
    headlessDevice()->clearRecord();
    dlg->OnTimer(0);
    EXPECT_EQ(headlessDevice()->draws.size(), 2u) << "both layers are drawn";

    // The template's choices still work beside it, and the fourth comes back on a click.
    click(IDC_NO_TEXTURE);
    EXPECT_EQ(dlg->m_nTextureMode, 0);
    click(IDC_USE_MODEL_TEXTURES);
    EXPECT_EQ(dlg->m_nTextureMode, 3);
}

// The pointer over the preview moves the camera; a new model starts framed at zoom 1.
TEST_F(Viewer, ThePointerOrbitsPansAndZoomsAndANewModelIsFramed) {
    createWindow();
    openModel(modelPath);
    QWidget* preview = dlg->GetDlgItem(IDC_PREVIEW);
    // Delivers a mouse event synchronously, so its effect can be checked on the next line.
    // Following Qt's convention, a move names no button of its own but lists those held, and a
    // release lists the buttons still down afterwards, here none.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, preview->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(preview, &event);
    };
    send(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {90, 60}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {90, 60}, Qt::LeftButton, Qt::NoButton);
    // The drag covers 40 pixels across and 10 down, at 0.01 per pixel: yaw goes to -0.4 and pitch
    // rises by 0.1 from its starting value.
    EXPECT_NEAR(dlg->m_camera.yaw(), -0.4f, 1e-4);
    EXPECT_NEAR(dlg->m_camera.pitch(), kCameraStartPitch + 0.1f, 1e-4);

    // An angle delta of 240 is two wheel notches of 120 each. Each notch multiplies the zoom by
    // 0.9, so 1 becomes 0.9 and then 0.81.
    QWheelEvent wheel({50, 50}, preview->mapToGlobal(QPointF(50, 50)), {}, {0, 240}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(preview, &wheel);
    EXPECT_NEAR(dlg->m_fZoom, 0.81f, 1e-5);
    click(IDC_ZOOM_OUT);
    EXPECT_NEAR(dlg->m_fZoom, 0.91f, 1e-5) << "the zoom buttons step the same factor";

    send(QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(dlg->m_fZoom, 1.0f);
    EXPECT_EQ(dlg->m_camera.yaw(), 0.0f);

    // The double click has already put the zoom back to 1, so it is moved away again; otherwise
    // the check after opening the next model would pass without any reset.
    dlg->m_fZoom = 2.5f;
    openModel(writeFile("box.mdx", twoGeosetModel()));
    EXPECT_EQ(dlg->m_fZoom, 1.0f);
    EXPECT_TRUE(dlg->m_camera.framed());
}

// The sequence lasts 1000 ms and is shown as 15 frames counted from 0, so one frame is 1000 / 14
// ms, cut to a whole number. Frame 1 is at 71, frame 7 at 500 and frame 6 at 428.
TEST_F(Viewer, TheTimelineStepsScrubsAndFollowsTheSequence) {
    createWindow();
    auto* slider = qobject_cast<QSlider*>(dlg->GetDlgItem(IDC_TIMELINE));
    auto* readout = qobject_cast<QLabel*>(dlg->GetDlgItem(IDC_TIME_READOUT));
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->isEnabled()) << "nothing to scrub without a model";
    openModel(writeFile("box.mdx", twoGeosetModel()));
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 1000);
    EXPECT_EQ(button(IDC_PLAY)->text(), "Pause");

    click(IDC_STEP_FORWARD);
    EXPECT_TRUE(dlg->m_bPaused);
    EXPECT_EQ(dlg->m_nCurrentTime, 71);
    EXPECT_EQ(slider->value(), 71);
    EXPECT_EQ(readout->text(), "Frame 1 of 15, 0.07 s of 1.00 s");
    EXPECT_EQ(button(IDC_PLAY)->text(), "Play");
    // Several ticks are sent, because a timer that still advanced the time would show up as a
    // value other than 71.
    for (int i = 0; i < 5; ++i) dlg->OnTimer(0);
    EXPECT_EQ(dlg->m_nCurrentTime, 71) << "paused";

    // Setting the value from code emits the slider's change signal just as dragging does, so this
    // takes the scrubbing path.
    slider->setValue(500);
    EXPECT_EQ(dlg->m_nCurrentTime, 500);
    EXPECT_EQ(readout->text(), "Frame 7 of 15, 0.50 s of 1.00 s");
    // Stepping back from frame 7 lands on frame 6: 6 * 1000 / 14 is 428.57, cut to 428.
    click(IDC_STEP_BACK);
    EXPECT_EQ(dlg->m_nCurrentTime, 428);

    // Another sequence gives the slider its interval; Play runs again, by the speed.
    clickRow(IDC_ANIMATION_LIST, 1);
    EXPECT_EQ(slider->minimum(), 2000);
    EXPECT_EQ(slider->maximum(), 3000);
    EXPECT_EQ(slider->value(), 2000);
    click(IDC_PLAY);
    EXPECT_FALSE(dlg->m_bPaused);
    // One tick adds m_nSpeed to the time, which is counted from the start of the sequence at 2000
    // and not from 0.
    dlg->OnTimer(0);
    EXPECT_EQ(dlg->m_nCurrentTime, 2000 + dlg->m_nSpeed);
}

TEST_F(Viewer, FilesFromTheCommandLineAndDroppedOnTheWindow) {
    // Must be set before createWindow(), since the model is opened while the window comes up.
    startupModel = modelPath;
    createWindow();
    ASSERT_NE(dlg->m_pModel, nullptr) << "opened as soon as the window is up";
    EXPECT_EQ(label(IDC_MODEL_NAME)->text(), "painted.mdx");
    EXPECT_TRUE(ui.boxes.empty());

    // Sends the pair of events a real drag makes. Qt delivers a drop only where the enter was
    // accepted, so the drop is held back after a refusal and the verdict returned. The mime data
    // can live on the stack because sendEvent() returns only when the event is handled.
    auto drop = [&](const QStringList& files, QPoint at) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files) urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        if (accepted) QApplication::sendEvent(dlg.get(), &event);
        return accepted;
    };
    // A text file is already refused at the enter event, so no drop follows and the open model
    // stays.
    EXPECT_FALSE(drop({writeFile("notes.txt", {'h', 'i'})}, {10, 10}));
    // In any letter case, as on the command line.
    ASSERT_TRUE(drop({writeFile("CRATE.MDX", twoGeosetModel())}, {10, 10}));
    EXPECT_EQ(label(IDC_MODEL_NAME)->text(), "CRATE.MDX");
    ASSERT_TRUE(drop({writeFile("box.mdx", twoGeosetModel())}, {10, 10}));
    EXPECT_EQ(label(IDC_MODEL_NAME)->text(), "box.mdx");
    EXPECT_EQ(rows(IDC_GEOSET_LIST).size(), 2u);

    // An image goes into the slot whose part of the group it lands on, and is shown.
    const QString skin = dir.filePath("Textures/Skin.bmp");
    // geometry() is given in the parent's coordinates, like the drop position, so the centre of
    // the second slot's button picks slot 2. The preview, used below, picks slot 1.
    ASSERT_TRUE(drop({skin}, dlg->GetDlgItem(IDC_LOAD_TEXTURE2)->geometry().center()));
    EXPECT_EQ(label(IDC_TEXTURE2_NAME)->text(), "Skin.bmp");
    EXPECT_EQ(dlg->m_nTextureMode, 2);
    EXPECT_TRUE(button(IDC_USE_TEXTURE2)->isChecked());
    ASSERT_TRUE(drop({skin}, dlg->GetDlgItem(IDC_PREVIEW)->geometry().center()));
    EXPECT_EQ(label(IDC_TEXTURE1_NAME)->text(), "Skin.bmp");
    EXPECT_EQ(dlg->m_nTextureMode, 1);

    // The export offers the model's own name.
    click(IDC_CONVERT_MD3);
    ASSERT_FALSE(ui.suggestedNames.empty());
    // The images dropped in between leave the model's name alone, so the suggestion still comes
    // from box.mdx.
    EXPECT_EQ(ui.suggestedNames.back(), "box.md3");
}

// The real choosers start where the last file of their kind came from, the open and the save
// chooser each in its own folder, in this run and the next; the save chooser offers its name and
// adds no extension of its own (a package folder keeps the name typed).
TEST_F(Viewer, ChoosersStartInTheLastFolderOfTheirKind) {
    // A settings file inside the test's folder keeps the folders remembered here apart from those
    // of an installed program, and lets a second QtUiServices read what the first one stored.
    const QString settingsFile = dir.filePath("tessaline.ini");
    auto services = std::make_unique<QtUiServices>(settingsFile);
    QString seenFolder, seenFile;
    // Must be called before the chooser is opened: the modal chooser blocks the test in its own
    // event loop, and the zero timer fires inside that loop to look at it and answer. An empty
    // answer cancels. The answer is captured by value because the timer runs after this call has
    // returned and its argument is gone.
    auto look = [&](const QString& answer = {}) {
        QTimer::singleShot(0, [&, answer] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            seenFolder = chooser->directory().absolutePath();
            seenFile = chooser->selectedFiles().value(0);
            if (answer.isEmpty()) {
                chooser->reject();
                return;
            }
            chooser->selectNameFilter(QStringLiteral("Game package folder (*)"));
            chooser->selectFile(answer);
            // QFileDialog makes accept() protected while QDialog has it public, so the call goes
            // through the base class; being virtual, it still runs the file dialog's version.
            static_cast<QDialog*>(chooser)->accept();
        });
    };
    ASSERT_TRUE(QDir(dir.path()).mkpath("models/deep") && QDir(dir.path()).mkpath("out"));
    const QStringList saveFilters = {QStringLiteral("Quake III MD3 (*.md3 *.MD3)"), QStringLiteral("Game package folder (*)")};
    // Only the folder for opening is set here; the save chooser has to get its own from the file
    // saved below. The folder was created above because a chooser cannot start in one that does
    // not exist.
    services->rememberFolderOf(dir.filePath("models/deep/unit.mdx"));
    look();
    EXPECT_FALSE(services->chooseOpenFile(nullptr, {QStringLiteral("All (*)")}, QString()));
    EXPECT_EQ(seenFolder, QDir(dir.filePath("models/deep")).absolutePath());

    look(dir.filePath("out/pkgdir"));
    const std::optional<FileChoice> saved =
        services->chooseSaveFile(nullptr, saveFilters, QStringLiteral("md3"), QStringLiteral("unit.md3"));
    ASSERT_TRUE(saved);
    // No ".md3" was added to "pkgdir", although md3 is passed as the default extension: the folder
    // filter was the one selected, at index 1 counted from 0.
    EXPECT_EQ(saved->path, dir.filePath("out/pkgdir"));
    EXPECT_EQ(saved->filterIndex, 1);

    // A fresh object on the same settings file stands for the next run of the program; it can know
    // the folders only from that file.
    services = std::make_unique<QtUiServices>(settingsFile);
    look();
    EXPECT_FALSE(services->chooseSaveFile(nullptr, saveFilters, QStringLiteral("md3"), QStringLiteral("unit.md3")));
    // The folder remembered is the one that contains the chosen path, so "out" and not
    // "out/pkgdir".
    EXPECT_EQ(seenFolder, QDir(dir.filePath("out")).absolutePath());
    EXPECT_TRUE(seenFile.endsWith("/unit.md3")) << seenFile.toStdString();
    look();
    EXPECT_FALSE(services->chooseOpenFile(nullptr, {QStringLiteral("All (*)")}, QString()));
    EXPECT_EQ(seenFolder, QDir(dir.filePath("models/deep")).absolutePath());
}

TEST(DesktopEntry, OpensTheFileItIsGivenAndNamesTheModelType) {
    QFile entry(QStringLiteral(TESS_SOURCE_DIR "/app/resources/tessaline.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The line breaks in the searched text make it match a whole line. %f passes a single file,
    // the one opened at startup.
    EXPECT_TRUE(text.contains("\nExec=tessaline %f\n"));
    EXPECT_TRUE(text.contains("\nMimeType=application/x-mdx;application/x-mdl;\n"));
    QFile types(QStringLiteral(TESS_SOURCE_DIR "/app/resources/tessaline-mdx.xml"));
    ASSERT_TRUE(types.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(types.readAll());
    // The type declared here must be spelled as in the desktop entry's MimeType line, or *.mdx
    // files would not be offered to the program.
    EXPECT_TRUE(xml.contains("<mime-type type=\"application/x-mdx\">"));
    EXPECT_TRUE(xml.contains("<glob pattern=\"*.mdx\"/>"));
}

TEST_F(Viewer, GeosetMenuDarkBackgroundAndGrid) {
    createWindow();
    openModel(writeFile("box.mdx", twoGeosetModel()));
    QListWidget* geosets = list(IDC_GEOSET_LIST);
    EXPECT_EQ(geosets->item(0)->toolTip(), "3 vertices, 1 triangle");

    // The answers are used up in order, one per menu opened: the first request selects nothing,
    // the second everything. ui.menus records the entries each menu offered.
    ui.menuAnswers = {"Select No Geosets", "Select All Geosets"};
    emit geosets->customContextMenuRequested({5, 5});
    ASSERT_EQ(ui.menus.size(), 1u);
    EXPECT_EQ(ui.menus[0], (QStringList{"Select All Geosets", "Select No Geosets"}));
    EXPECT_TRUE(selectedRows(IDC_GEOSET_LIST).empty());
    // The window keeps one byte per geoset beside the list's own selection, and both must change
    // together.
    EXPECT_EQ(dlg->m_pGeosetSelected, (std::vector<uint8_t>{0, 0}));
    emit geosets->customContextMenuRequested({5, 5});
    EXPECT_EQ(selectedRows(IDC_GEOSET_LIST), (std::vector<int>{0, 1}));
    EXPECT_EQ(dlg->m_pGeosetSelected, (std::vector<uint8_t>{1, 1}));

    // The dark background replaces the window's colour; the grid adds one draw under the model.
    headlessDevice()->clearRecord();
    dlg->OnTimer(0);
    // The model's own draw count is measured instead of written down, so the grid check below
    // stays right if the model changes.
    const size_t modelDraws = headlessDevice()->draws.size();
    // The ordinary colour must differ from the dark one, or the later check would prove nothing
    // about the switch.
    EXPECT_NE(headlessDevice()->clears.back().color, 0xFF2B2D30u);
    click(IDC_DARK_BACKGROUND);
    click(IDC_GROUND_GRID);
    headlessDevice()->clearRecord();
    dlg->OnTimer(0);
    EXPECT_EQ(headlessDevice()->clears.back().color, 0xFF2B2D30u);
    EXPECT_EQ(headlessDevice()->draws.size(), modelDraws + 1);
    // Each button is a toggle, so a second click takes both settings back to off.
    click(IDC_DARK_BACKGROUND);
    click(IDC_GROUND_GRID);
    EXPECT_FALSE(dlg->m_bDarkBackground);
    EXPECT_FALSE(dlg->m_bGroundGrid);
}

// The expected steps are 1 or 2 times a power of ten and put between five and seven cells across
// the model: 100 / 20 is 5 and 64 / 10 is 6.4.
TEST(GroundGrid, RoundStepsOverTheModelsFootprint) {
    struct Case {
        float size;
        float step;
    };
    for (const Case& c : {Case{1, 0.2f}, {100, 20}, {10000, 2000}, {64, 10}}) {
        ModelBounds bounds{.min = {0, 0, 0}, .max = {c.size, c.size / 2, c.size}, .empty = false};
        const GridGeometry g = groundGridGeometry(bounds);
        EXPECT_FLOAT_EQ(g.step, c.step) << c.size;
        EXPECT_EQ(g.ground, 0.0f);
        // Starting from values beyond any vertex lets the first vertex set both ends. The grid may
        // reach past the model but must cover it from 0 to its size.
        float minX = 1e30f, maxX = -1e30f;
        for (const PreviewVertex& v : g.vertices) minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        EXPECT_LE(minX, 0.0f) << c.size;
        EXPECT_GE(maxX, c.size) << c.size;
        // The step grows with the model, so the vertex count stays bounded whether the size is 1
        // or 10000.
        EXPECT_LT(g.vertices.size(), 200u);
    }
    // A model hovering above its origin gets the grid at its lowest point.
    const GridGeometry raised = groundGridGeometry({.min = {0, 0, 50}, .max = {10, 10, 60}, .empty = false});
    // z is the upward axis, so the ground is the lower z bound, 50 here.
    EXPECT_EQ(raised.ground, 50.0f);
}

TEST_F(Viewer, GameReadyExportWritesTheCommandLinesPackage) {
    createWindow();
    openModel(modelPath);
    // Team 2 has to match the "--team 2" passed to the command line below, since the two archives
    // are compared byte by byte.
    qobject_cast<QComboBox*>(dlg->GetDlgItem(IDC_TEAM))->setCurrentIndex(2);
    acceptExportOptions();
    // The second argument is the chosen filter counted from 0: 2 writes a .pk3 archive and 3, used
    // further down, a package folder. The name typed, "out", becomes the package's name too.
    ui.answerSave(dir.filePath("out"), 2);
    click(IDC_CONVERT_MD3);
    // The click only starts the export; the message and the files may be looked at once this
    // returns.
    dlg->waitForExport();
    EXPECT_EQ(ui.saveFilters.back().size(), 4);
    ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.startsWith("Wrote out.pk3 (game package \"out\"): ")) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains("models/out/out.md3")) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains("The engine loads this file")) << ui.boxes[0].text.toStdString();
    // Asserted here, which also keeps the later byte comparison from passing on two empty results.
    ASSERT_TRUE(QFile::exists(dir.filePath("out.pk3")));

    ui.answerSave(dir.filePath("folder"), 3);
    click(IDC_CONVERT_MD3);
    dlg->waitForExport();
    EXPECT_TRUE(QFile::exists(dir.filePath("folder/models/folder/folder.md3")));
    EXPECT_TRUE(QFile::exists(dir.filePath("folder/models/folder/folder_default.skin")));
#ifdef TESS_CONVERT_PATH
    // Built in only where the converter's path is defined. The archive is called cli.pk3, but -o
    // names out.md3, the same name as inside the window's archive; the entries must agree for the
    // bytes to be equal.
    QProcess convert;
    convert.start(TESS_CONVERT_PATH, {modelPath, "--game-ready", "--package", dir.filePath("cli.pk3"), "-o",
                                      dir.filePath("out.md3"), "--team", "2"});
    ASSERT_TRUE(convert.waitForFinished(30000));
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    EXPECT_EQ(bytesOf(dir.filePath("cli.pk3")), bytesOf(dir.filePath("out.pk3")));
#endif
}

}  // namespace
}  // namespace tess::app::test
