// What a modder's viewer offers beside the template: textures not found said with where they were
// looked for, texture folders, the speed as a multiple, sequence lengths, the View menu's overlays,
// screenshots and recent models, the game-ready export's own button, and what is remembered.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "app/resource.h"
#include "app/texture_folders_dialog.h"
#include "tests/app/app_test_support.h"
#include "tests/support/mdx_builder.h"

namespace tess::app::test {
namespace {

using tess::test::MdxBuilder;

// Two textures, one beside the model and one that only a texture folder holds; a bone with a
// child and an attachment; one looping sequence and one played once.
std::vector<uint8_t> unitModel() {
    return MdxBuilder()
        .model("Unit")
        .sequences({{.name = "Stand", .start = 0, .end = 1500}, {.name = "Death", .start = 2000, .end = 2400, .nonLooping = 1}})
        .materials({{.layers = {{.filterMode = 0, .textureId = 0}}}, {.layers = {{.filterMode = 0, .textureId = 1}}}})
        .textures({{.path = "Textures\\Near.bmp"}, {.path = "Textures\\Far.bmp"}})
        .geosets({{.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}},
                   .normals = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}},
                   .uvs = {{0, 0}, {1, 0}, {0, 1}},
                   .indices = {0, 1, 2},
                   .vertexGroups = {0, 0, 0},
                   .matrixGroups = {{0}}}})
        .bones({{.name = "Root", .objectId = 0}, {.name = "Head", .objectId = 1, .parentId = 0}})
        .attachments({tess::test::AttachmentDesc{.node = {.name = "Hand Right Ref", .objectId = 2, .parentId = 0}}})
        .pivots({{0, 0, 0}, {0, 0, 10}, {5, 0, 5}})
        .build();
}

class ViewerBasics : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(QDir(dir.path()).mkpath("unit/Textures") && QDir(dir.path()).mkpath("extracted/Textures"));
        writeFile("unit/Textures/Near.bmp", bmp32({{0, 0, 255, 255}}));
        writeFile("extracted/Textures/Far.bmp", bmp32({{255, 0, 0, 255}}));
        unitPath = writeFile("unit/unit.mdx", unitModel());
    }
    QLabel* status() const { return label(IDC_TEXTURE_STATUS); }
    QString unitPath;
};

// The status line counts what was not found; its link lists each with the folders searched; a
// texture folder added in the dialog finds the rest, at once and in the next run.
TEST_F(ViewerBasics, TexturesNotFoundAreSaidAndATextureFolderFindsThem) {
    createWindow();
    openModel(unitPath);
    EXPECT_TRUE(status()->text().startsWith("1 of 2 textures not found")) << status()->text().toStdString();
    const QString details = dlg->missingTexturesText();
    EXPECT_TRUE(details.contains("1: Textures\\Far.bmp")) << details.toStdString();
    EXPECT_FALSE(details.contains("Near.bmp")) << details.toStdString();
    EXPECT_TRUE(details.contains(QDir(dir.filePath("unit")).absolutePath())) << details.toStdString();
    ASSERT_TRUE(ui.boxes.empty());
    emit status()->linkActivated("details");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, details);

    ui.folderAnswers = {dir.filePath("extracted")};
    ui.onModal = [](QDialog& d) {
        auto* folders = dynamic_cast<TextureFoldersDialog*>(&d);
        ASSERT_NE(folders, nullptr);
        folders->addFolder();
        d.accept();
    };
    emit status()->linkActivated("folders");
    EXPECT_TRUE(status()->text().startsWith("All 2 textures found")) << status()->text().toStdString();
    EXPECT_EQ(ui.settings().textureFolders(), QStringList{dir.filePath("extracted")});
    EXPECT_EQ(dlg->m_nTextureMode, 3);

    // The next run searches the folder from the start.
    dlg.reset();
    createWindow();
    openModel(unitPath);
    EXPECT_TRUE(status()->text().startsWith("All 2 textures found")) << status()->text().toStdString();
}

// The speed field takes Enter, and says when a value was not taken as typed; the multiple beside the
// timeline sets the same speed.
TEST_F(ViewerBasics, SpeedAsTypedOrAsAMultipleWithWhatWasRefusedSaid) {
    createWindow();
    openModel(unitPath);
    auto* factor = qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_SPEED_FACTOR));
    auto* readout = label(IDC_TIME_READOUT);
    EXPECT_EQ(factor->text(), "1x");
    struct Case {
        QLineEdit* edit;
        const char* typed;
        int32_t speed;
        const char* factor;
        const char* note;  // the end of the readout, empty for none
    };
    const Case cases[] = {
        {speedEdit(), "40", 40, "2x", ""},
        {speedEdit(), "500", 100, "5x", "; speed 500 is outside 1 to 100, 100 is used"},
        {speedEdit(), "0", 1, "0.05x", "; speed 0 is outside 1 to 100, 1 is used"},
        {factor, "1.5x", 30, "1.5x", ""},
        {factor, "0,25", 5, "0.25x", ""},
        {factor, "9", 5, "0.25x", "; \"9\" is no speed from 0.05x to 5x"},
        {factor, "fast", 5, "0.25x", "; \"fast\" is no speed from 0.05x to 5x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        c.edit->setFocus();
        c.edit->clear();
        QTest::keyClicks(c.edit, c.typed);
        QTest::keyClick(c.edit, Qt::Key_Return);
        EXPECT_EQ(dlg->m_nSpeed, c.speed);
        EXPECT_EQ(factor->text(), c.factor);
        EXPECT_EQ(speedEdit()->text(), QString::number(c.speed));
        if (*c.note) {
            EXPECT_TRUE(readout->text().endsWith(c.note)) << readout->text().toStdString();
        } else {
            EXPECT_FALSE(readout->text().contains(';')) << readout->text().toStdString();
        }
    }
    EXPECT_TRUE(dlg->isVisible()) << "Enter in the fields closes nothing";
}

// Each sequence's length and looping, in its row's tip and in the table a taller window shows; the
// table's rows choose the sequence as the list's do.
TEST_F(ViewerBasics, SequenceLengthsAndLoopingInTipsAndTheTableThatGrows) {
    createWindow();
    openModel(unitPath);
    QListWidget* sequences = list(IDC_ANIMATION_LIST);
    EXPECT_EQ(sequences->item(0)->toolTip(), "1.50 s, 22 frames at 15 a second, loops");
    EXPECT_EQ(sequences->item(1)->toolTip(), "0.40 s, 6 frames at 15 a second, plays once");
    auto* table = qobject_cast<QTreeWidget*>(dlg->GetDlgItem(IDC_SEQUENCE_TABLE));
    ASSERT_EQ(table->topLevelItemCount(), 2);
    EXPECT_EQ(table->topLevelItem(1)->text(3), "no");
    EXPECT_FALSE(table->isVisible()) << "no room in the first window";
    dlg->resize(dlg->size() + QSize(0, 300));
    QApplication::processEvents();
    EXPECT_TRUE(table->isVisible());
    EXPECT_GT(table->height(), 250);
    table->setCurrentItem(table->topLevelItem(1));
    EXPECT_EQ(dlg->m_nSequence, 1);
    EXPECT_EQ(sequences->currentRow(), 1);
}

// The View menu's overlays reach the device: the triangles as lines, the bones and the
// attachments' marks as lines over the model, each attachment's tag where its mark is.
TEST_F(ViewerBasics, WireframeBonesAndAttachmentTags) {
    createWindow();
    openModel(unitPath);
    auto choose = [&](const QString& entry) {
        ui.menuAnswers = {entry};
        click(IDC_VIEW_MENU);
    };
    for (const char* entry : {"Wireframe", "Bones", "Attachment Points"}) choose(entry);
    EXPECT_TRUE(dlg->m_bWireframe && dlg->m_bShowBones && dlg->m_bShowAttachments);
    headlessDevice()->clearRecord();
    dlg->OnTimer(0);
    const auto& draws = headlessDevice()->draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, PrimitiveType::TriangleList);
    EXPECT_EQ(draws[1].type, PrimitiveType::LineList);
    // One bone (Head to Root) and the attachment's cross of three lines.
    EXPECT_EQ(draws[1].primitiveCount, 4u);
    EXPECT_EQ(headlessDevice()->renderStates[RenderState::FillMode], FILL_SOLID) << "set back after the model";
    ASSERT_EQ(dlg->m_overlayLabels.size(), 1u);
    EXPECT_EQ(dlg->m_overlayLabels[0].text, "Hand Right Ref");
    const QWidget* preview = dlg->GetDlgItem(IDC_PREVIEW);
    EXPECT_GT(dlg->m_overlayLabels[0].x, 0);
    EXPECT_LT(dlg->m_overlayLabels[0].x, preview->width() * preview->devicePixelRatioF());

    choose("Wireframe");
    EXPECT_FALSE(dlg->m_bWireframe);
    choose("Top");
    EXPECT_NEAR(dlg->m_camera.pitch(), 1.55f, 1e-3);
}

// The background chosen and the models opened come back in the next run; a recent model opens
// from the menu.
TEST_F(ViewerBasics, BackgroundAndRecentModelsAreRemembered) {
    createWindow();
    ui.colorAnswers = {QColor(10, 20, 30)};
    ui.menuAnswers = {"Background Colour..."};
    click(IDC_VIEW_MENU);
    openModel(unitPath);
    openModel(writeFile("box.mdx", twoGeosetModel()));
    EXPECT_EQ(ui.settings().recentModels(), (QStringList{dir.filePath("box.mdx"), unitPath}));

    dlg.reset();
    createWindow();
    EXPECT_TRUE(dlg->m_bCustomBackground);
    EXPECT_EQ(dlg->m_crCustomBackground, makeColorRef(10, 20, 30));
    ui.menuAnswers = {unitPath};
    click(IDC_VIEW_MENU);
    EXPECT_EQ(label(IDC_MODEL_NAME)->text(), "unit.mdx");
    headlessDevice()->clearRecord();
    dlg->OnTimer(0);
    EXPECT_EQ(headlessDevice()->clears.back().color, 0xFF0A141Eu);
}

// The game-ready export's own button offers its kinds alone; a package folder keeps the name
// typed, and the result names the full path.
TEST_F(ViewerBasics, GameReadyExportButtonWritesAFolderAsNamed) {
    createWindow();
    openModel(unitPath);
    acceptExportOptions();
    ui.answerSave(dir.filePath("pkgdir"), 2);
    click(IDC_GAME_READY_EXPORT);
    dlg->waitForExport();
    ASSERT_EQ(ui.saveFilters.back().size(), 3);
    EXPECT_EQ(ui.saveFilters.back()[2], "Game package folder (*)");
    EXPECT_TRUE(QFileInfo(dir.filePath("pkgdir/models/pkgdir/pkgdir.md3")).isFile());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pkgdir.md3")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.endsWith("Written to " + QFileInfo(dir.filePath("pkgdir")).absoluteFilePath()))
        << ui.boxes[0].text.toStdString();
}

// A screenshot of the preview at its own size, or at one chosen, on the OpenGL device.
TEST_F(ViewerBasics, ScreenshotsAtThePreviewsSizeOrAChosenOne) {
    createWindow(/*openGl=*/true);
    openModel(unitPath);
    const QWidget* preview = dlg->GetDlgItem(IDC_PREVIEW);
    ui.answerSave(dir.filePath("own"));
    ui.menuAnswers = {"Save Screenshot..."};
    click(IDC_VIEW_MENU);
    EXPECT_EQ(QImage(dir.filePath("own.png")).size(), preview->size() * preview->devicePixelRatioF());

    ui.onModal = [](QDialog& ask) {
        ask.findChild<QSpinBox*>("width")->setValue(320);
        ask.findChild<QSpinBox*>("height")->setValue(200);
        ask.accept();
    };
    ui.answerSave(dir.filePath("chosen.png"));
    ui.menuAnswers = {"Save Screenshot at Size..."};
    click(IDC_VIEW_MENU);
    EXPECT_EQ(QImage(dir.filePath("chosen.png")).size(), QSize(320, 200));
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
}

}  // namespace
}  // namespace tess::app::test
