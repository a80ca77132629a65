// "Convert To MD3" from the window writes what the shared export writes for the same choices.
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include "app/resource.h"
#include "md3/export.h"
#include "md3/game_ready.h"
#include "app/messages.h"
#include "io/file_io.h"
#include "tests/app/app_test_support.h"

namespace tess::app::test {
namespace {

class ExportCommand : public WindowTest {
protected:
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before any files are written.
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        modelPath = writeFile("box.mdx", twoGeosetModel());
        texturePath = writeFile("skin.bmp", bmp32({{1, 2, 3, 255}}));
    }
    std::vector<uint8_t> bytesOf(const QString& path) const {
        // A file that cannot be read gives an empty vector, so the comparison fails with a
        // readable difference instead of stopping the test.
        return readWholeFile(QFile::encodeName(path).toStdString()).value_or(std::vector<uint8_t>{});
    }
    // The shared export on a model of its own, read from the same file.
    std::vector<uint8_t> reference(int32_t sequence, const std::string& shader, std::vector<uint8_t> selected) {
        HeadlessDevice device;
        MdxModel model(&device, QFile::encodeName(modelPath).toStdString());
        const QString out = dir.filePath("reference.md3");
        // Expects success: the negated ok must be false. The same file name is reused by each
        // call, which is fine because the bytes are read back at once.
        EXPECT_FALSE(
            !exportMd3(model.animation, QFile::encodeName(out).toStdString(), sequence, shader, selected).ok);
        return bytesOf(out);
    }
    QString modelPath, texturePath;
};

TEST_F(ExportCommand, NeedsAModel) {
    createWindow();
    click(IDC_CONVERT_MD3);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, messages::kLoadModelFirst);
    EXPECT_EQ(ui.boxes[0].caption, messages::kExportErrorCaption);
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Stop);
    // The refusal comes before the save chooser, so no file name is asked for in vain.
    EXPECT_TRUE(ui.saveFilters.empty());
}

// Makes four exports from one window and compares each with reference() for the choices the window
// should have passed on: sequence, shader name and one flag per geoset. The choices carry over
// from one export to the next, so the order of the steps matters.
TEST_F(ExportCommand, WritesTheSameBytesAsTheSharedExport) {
    createWindow();
    openModel(modelPath);
    ui.answerOpen(texturePath);
    click(IDC_LOAD_TEXTURE1);

    // Cancelling writes nothing and keeps the preview running.
    click(IDC_CONVERT_MD3);
    // No save answer is queued, so the chooser cancels, but it has already logged its filters.
    // Their order gives the index that answerSave takes.
    EXPECT_EQ(ui.saveFilters.back(),
              (QStringList{"Quake III MD3 (*.md3 *.MD3)", "Quake III MD3, game-ready (*.md3 *.MD3)",
                           "Game package, zipped (*.pk3 *.PK3)", "Game package folder (*)"}));
    EXPECT_TRUE(dlg->isPreviewTimerRunning());

    // No texture chosen: no shader even though texture 1 is loaded.
    ui.answerSave(dir.filePath("plain.md3"));
    click(IDC_CONVERT_MD3);
    // Without any clicks in the lists, the first sequence and both geosets are exported.
    EXPECT_EQ(bytesOf(dir.filePath("plain.md3")), reference(0, "", {1, 1}));
    EXPECT_TRUE(dlg->isPreviewTimerRunning());

    // Texture 1, the second sequence, geoset 1 left out; a name without extension gets ".md3".
    click(IDC_USE_TEXTURE1);
    clickRow(IDC_ANIMATION_LIST, 1);
    // Both geosets start selected, so this click takes the second one out and leaves {1, 0}.
    clickRow(IDC_GEOSET_LIST, 1);
    ui.answerSave(dir.filePath("chosen"));
    click(IDC_CONVERT_MD3);
    const auto chosen = bytesOf(dir.filePath("chosen.md3"));
    EXPECT_EQ(chosen, reference(1, texturePath.toStdString(), {1, 0}));
    // Guards against choices that are ignored: two equal files would mean that the clicks had no
    // effect.
    EXPECT_NE(chosen, bytesOf(dir.filePath("plain.md3")));

    // Texture 2 chosen but never loaded: no shader.
    click(IDC_USE_TEXTURE2);
    ui.answerSave(dir.filePath("second.md3"));
    click(IDC_CONVERT_MD3);
    EXPECT_EQ(bytesOf(dir.filePath("second.md3")), reference(1, "", {1, 0}));

    // Texture 1 replaced by a file that gives no texture: its path is no shader name either.
    ui.answerOpen(writeFile("broken.bmp", {'B', 'M', 1, 2, 3}));
    click(IDC_LOAD_TEXTURE1);
    // Texture 2 is still the chosen one from the step before, so texture 1 has to be chosen again.
    click(IDC_USE_TEXTURE1);
    ui.answerSave(dir.filePath("broken.md3"));
    click(IDC_CONVERT_MD3);
    EXPECT_EQ(bytesOf(dir.filePath("broken.md3")), reference(1, "", {1, 0}));

    // Each export said what it wrote and what the engine makes of it.
    ASSERT_EQ(ui.boxes.size(), 4u);
    for (const ShownBox& box : ui.boxes) {
        EXPECT_EQ(box.icon, MessageIcon::Information) << box.text.toStdString();
        EXPECT_EQ(box.caption, messages::kExportDoneCaption);
        // Both sequences last 1000 ms, which at 15 frames a second makes 15 frames, whichever was
        // chosen.
        EXPECT_TRUE(box.text.contains(" 15 frames, ")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("\nThe engine loads this file")) << box.text.toStdString();
    }
    EXPECT_TRUE(ui.boxes[0].text.startsWith("Wrote plain.md3: 2 surfaces, 15 frames, ")) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[1].text.startsWith("Wrote chosen.md3: 1 surface, ")) << ui.boxes[1].text.toStdString();

#ifdef TESS_CONVERT_PATH
    // The command line writes the same file for the same choices.
    const QString cli = dir.filePath("cli.md3");
    QProcess convert;
    // "Walk" is the sequence at index 1 and geoset 0 alone is {1, 0}. No texture is named, so the
    // file to match is second.md3, the export without a shader.
    convert.start(TESS_CONVERT_PATH, {modelPath, "--plain", "-o", cli, "--sequence", "Walk", "--geosets", "0"});
    ASSERT_TRUE(convert.waitForFinished(30000));
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    EXPECT_EQ(bytesOf(cli), bytesOf(dir.filePath("second.md3")));
#endif
}

TEST_F(ExportCommand, GameReadyEntryWritesTheGameReadyFile) {
    createWindow();
    openModel(modelPath);
    acceptExportOptions();
    // Index 1 picks the second filter, the game-ready one.
    ui.answerSave(dir.filePath("game.md3"), 1);
    click(IDC_CONVERT_MD3);
    EXPECT_TRUE(dlg->isPreviewTimerRunning()) << "the preview goes on while the export runs";
    // This export runs beside the window, so its box and files can be relied on only after this
    // wait.
    dlg->waitForExport();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith("Wrote game.md3 (game-ready): 2 surfaces, 15 frames in 1 sequence, "))
        << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains("The engine loads this file")) << ui.boxes[0].text.toStdString();
    // Emptied so that the count further down sees only the refused export's box.
    ui.boxes.clear();

    HeadlessDevice device;
    MdxModel model(&device, QFile::encodeName(modelPath).toStdString());
    GameReadyOptions options;
    // These repeat the window's starting choices: the first sequence and both geosets.
    options.sequences = {0};
    options.geosetSelected = {1, 1};
    options.modelName = md3ModelName(model.document());
    const GameReadyImage image = buildGameReadyMd3(model.animation.sharedDocument(), options);
    EXPECT_EQ(bytesOf(dir.filePath("game.md3")), image.md3);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(animationCfgPath(dir.filePath("game.md3").toStdString()))));
#ifdef TESS_CONVERT_PATH
    const QString cli = dir.filePath("cli.md3");
    QProcess convert;
    convert.start(TESS_CONVERT_PATH, {modelPath, "-o", cli, "--game-ready", "--sequence", "0"});
    ASSERT_TRUE(convert.waitForFinished(30000));
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    EXPECT_EQ(bytesOf(cli), bytesOf(dir.filePath("game.md3")));
#endif

    // A texture whose name the engine cannot use is refused with the export's own reason.
    const std::string longName = std::string(70, 'w') + ".bmp";
    ui.answerOpen(writeFile(QString::fromStdString(longName), bmp32({{1, 2, 3, 255}})));
    click(IDC_LOAD_TEXTURE1);
    click(IDC_USE_TEXTURE1);
    // The handler set by acceptExportOptions is still in place and accepts this second options
    // dialog too.
    ui.answerSave(dir.filePath("refused.md3"), 1);
    click(IDC_CONVERT_MD3);
    dlg->waitForExport();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.toStdString(), checkGameShaderName(longName));
    EXPECT_EQ(ui.boxes[0].caption, messages::kExportErrorCaption);
    EXPECT_FALSE(QFile::exists(dir.filePath("refused.md3")));
    EXPECT_TRUE(dlg->isPreviewTimerRunning());
}

TEST_F(ExportCommand, RefusesAnExportWithoutSurfaces) {
    createWindow();
    openModel(modelPath);
    clickRow(IDC_GEOSET_LIST, 0);
    clickRow(IDC_GEOSET_LIST, 1);
    // Confirms that the two clicks cleared both flags, so the refusal below has the cause the test
    // is about.
    ASSERT_EQ(dlg->m_pGeosetSelected, (std::vector<uint8_t>{0, 0}));
    click(IDC_CONVERT_MD3);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, messages::kNoSurfaceSelected);
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Stop);
    EXPECT_TRUE(ui.saveFilters.empty()) << "no destination is asked for";
}

TEST_F(ExportCommand, FailureIsReportedWithThePreviewPausedThenResumed) {
    createWindow();
    openModel(modelPath);
    // Stays empty if no box appears, so a missing box is not mistaken for a stopped timer.
    std::optional<bool> timerDuringBox;
    ui.onBox = [&](const ShownBox&) { timerDuringBox = dlg->isPreviewTimerRunning(); };
    // The folder does not exist, so the file cannot be created.
    ui.answerSave(dir.filePath("no/such/folder/out.md3"));
    click(IDC_CONVERT_MD3);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, messages::kExportFailed);
    EXPECT_EQ(ui.boxes[0].caption, messages::kExportErrorCaption);
    EXPECT_EQ(timerDuringBox, false);
    EXPECT_TRUE(dlg->isPreviewTimerRunning());
}

// A sequence past the frame cap is refused before anything is written, and the box says why.
TEST_F(ExportCommand, ASequencePastTheFrameCapIsRefusedWithItsFigure) {
    createWindow();
    openModel(writeFile("endless.mdx", endlessSequenceModel()));
    const QString out = dir.filePath("endless.md3");
    ui.answerSave(out);
    click(IDC_CONVERT_MD3);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // 1,000,000,000 ms at 15 frames a second makes 15,000,000 frames, 150 times the limit.
    EXPECT_TRUE(ui.boxes[0].text.contains("15000000 frames, more than the limit of 100000")) << ui.boxes[0].text.toStdString();
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Stop);
    EXPECT_FALSE(QFile::exists(out));
}

TEST(ExportNames, DestinationAndGameShaderPaths) {
    EXPECT_EQ(md3DestinationPath("/tmp/out"), "/tmp/out.md3");
    // An extension in capitals counts and is kept as written. In the next case the dot belongs to
    // a folder, so ".md3" is still added.
    EXPECT_EQ(md3DestinationPath("/tmp/out.MD3"), "/tmp/out.MD3");
    EXPECT_EQ(md3DestinationPath("/tmp/a.b/out"), "/tmp/a.b/out.md3");
    // The path is cut to start at its "models" or "textures" folder, and "Textures" shows that
    // capitals match and are kept. Without such a folder only the file name remains, and an empty
    // path stays empty.
    const std::pair<const char*, const char*> shaders[] = {
        {"/home/me/baseq3/models/mapobjects/mill/skin.tga", "models/mapobjects/mill/skin.tga"},
        {"/home/me/Textures/wood/planks.bmp", "Textures/wood/planks.bmp"},
        {"/tmp/skin.bmp", "skin.bmp"},
        {"", ""},
    };
    for (auto [path, shader] : shaders) EXPECT_EQ(gameShaderPath(path), shader) << path;
}

}  // namespace
}  // namespace tess::app::test
