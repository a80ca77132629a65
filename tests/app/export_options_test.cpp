// The game-ready export's options dialog and its worker: the options chosen give the command
// line's bytes for the same options, a cancel leaves no file, a refusal writes nothing.
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "app/export_job.h"
#include "app/messages.h"
#include "app/resource.h"
#include "io/file_io.h"
#include "tests/app/export_fixture.h"

namespace tess::app::test {
namespace {

// Tests the options dialog of the game-ready export in two ways: through the window, comparing its
// files with the command line's, and by calling gameReadyOptionsFor and playerOptionsFor directly
// on hand-made choices. In the window tests a handler adjusts and accepts the dialog, the save
// chooser's answer carries the filter index, and the click then starts the job. Files and boxes
// are looked at only after waitForExport. The window keeps the last answers, so a later export in
// the same test begins from the earlier one's values.
class ExportOptions : public GameReadyExportTest {
protected:
    void SetUp() override {
        GameReadyExportTest::SetUp();
        // Without this check the model would be written even when the base SetUp had skipped the
        // test.
        if (IsSkipped()) return;
        modelPath = writeFile("box.mdx", twoGeosetModel());
    }
    std::vector<uint8_t> convert(const QStringList& arguments, const QString& output) {
        return convertModel(modelPath, arguments, output);
    }
    QString modelPath;
};

TEST_F(ExportOptions, TheChosenOptionsGiveTheCommandLinesBytes) {
#ifndef TESS_CONVERT_PATH
    GTEST_SKIP() << "needs tessaline-convert";
#endif
    createWindow();
    openModel(modelPath);

    // The dialog starts from the window's choices: the selected sequence, the chooser's kind.
    ui.onModal = [](QDialog& d) {
        // The cast is to a reference, so any other dialog turning up here throws and fails the
        // test.
        auto& o = dynamic_cast<ExportOptionsDialog&>(d);
        EXPECT_EQ(o.windowTitle(), "Game-Ready Export");
        EXPECT_EQ(o.choices().sequences, ExportChoices::Sequences::Selected);
        EXPECT_EQ(o.choices().kind, ExportKind::PackageZip);
        EXPECT_EQ(o.sequenceList->count(), 2);
        EXPECT_FALSE(o.sequenceList->isEnabled());
        // Rejecting the dialog ends the command before a job is started, although a destination
        // was already given.
        o.reject();
    };
    ui.answerSave(dir.filePath("nothing"), 2);
    click(IDC_CONVERT_MD3);
    EXPECT_FALSE(dlg->exportRunning());
    EXPECT_FALSE(QFile::exists(dir.filePath("nothing.pk3")));
    EXPECT_TRUE(ui.boxes.empty());

    exportWith(dir.filePath("all.md3"), 1, [](ExportOptionsDialog& o) {
        o.scale->setValue(0.5);
        // The group's button ids are the values of the Sequences enum, so the enum value finds the
        // radio button.
        o.sequences->button(int(ExportChoices::Sequences::All))->setChecked(true);
    });
    EXPECT_EQ(bytesOf(dir.filePath("all.md3")), convert({"--scale", "0.5", "--sequences", "all", "-o", dir.filePath("cli-all.md3")},
                                                        dir.filePath("cli-all.md3")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    // Two sequences of 15 frames each make the 30.
    EXPECT_TRUE(ui.boxes[0].text.contains("30 frames in 2 sequences")) << ui.boxes[0].text.toStdString();

    // The dialog offers the last answers again; a checked list, and a package chosen in the dialog.
    exportWith(dir.filePath("walk"), 1, [](ExportOptionsDialog& o) {
        // The 0.5 comes from the export before, which shows that the answers are kept between
        // dialogs.
        EXPECT_EQ(o.scale->value(), 0.5);
        o.scale->setValue(2);
        o.sequences->button(int(ExportChoices::Sequences::Checked))->setChecked(true);
        EXPECT_TRUE(o.sequenceList->isEnabled());
        EXPECT_FALSE(o.ok->isEnabled()) << "no sequence checked yet";
        o.sequenceList->item(1)->setCheckState(Qt::Checked);
        EXPECT_TRUE(o.ok->isEnabled());
        // The chooser's filter was the bare MD3. The kind chosen in the dialog overrides it, so
        // the file written is walk.pk3.
        o.kind->setCurrentIndex(int(ExportKind::PackageZip));
        o.team->setValue(3);
    });
    EXPECT_EQ(bytesOf(dir.filePath("walk.pk3")),
              convert({"--scale", "2", "--sequences", "1", "--team", "3", "--package", dir.filePath("cli.pk3"), "-o",
                       dir.filePath("walk.md3")},
                      dir.filePath("cli.pk3")));
}

TEST_F(ExportOptions, CancelLeavesNoFile) {
    createWindow();
    openModel(modelPath);
    // Each round gives the typed name, the filter index and the file a finished export would have
    // written, since the kind decides the extension or the folders below the name.
    for (auto [name, filter, written] : {std::tuple{"bare.md3", 1, "bare.md3"}, {"zipped", 2, "zipped.pk3"},
                                         {"folder", 3, "folder/models/folder/folder.md3"}}) {
        SCOPED_TRACE(name);
        acceptExportOptions();
        ui.answerSave(dir.filePath(name), filter);
        click(IDC_CONVERT_MD3);
        // The job must still count as running here, or the cancel would have nothing to act on.
        ASSERT_TRUE(dlg->exportRunning());
        dlg->cancelExport();
        // The cancel is only a request, so the files are checked after the job has ended.
        dlg->waitForExport();
        EXPECT_FALSE(dlg->exportRunning());
        EXPECT_FALSE(QFile::exists(dir.filePath(written)));
        EXPECT_FALSE(QFile::exists(dir.filePath("bare.md3.framegroups")));
        // The user asked for the cancel, so no box reports it.
        EXPECT_TRUE(ui.boxes.empty());
    }
    // The next export runs as usual.
    acceptExportOptions();
    ui.answerSave(dir.filePath("after.md3"), 1);
    click(IDC_CONVERT_MD3);
    dlg->waitForExport();
    EXPECT_TRUE(QFile::exists(dir.filePath("after.md3")));
}

TEST(ExportChoicesToOptions, SequencesAndScale) {
    GameReadyOptions base;
    base.geosetSelected = {1, 0};
    base.modelName = "kept";
    ExportChoices c;
    // The last two arguments are the selected sequence and the number of sequences. The default
    // choice passes on the selected one, here 2 of 4.
    EXPECT_EQ(gameReadyOptionsFor(c, base, 2, 4).sequences, std::vector<int32_t>{2});
    EXPECT_TRUE(gameReadyOptionsFor(c, base, -1, 0).sequences.empty()) << "no sequence: the bind pose";
    c.sequences = ExportChoices::Sequences::All;
    EXPECT_EQ(gameReadyOptionsFor(c, base, 2, 3).sequences, (std::vector<int32_t>{0, 1, 2}));
    c.sequences = ExportChoices::Sequences::Checked;
    // With four sequences the valid ids are 0 to 3, so 9 and -1 are dropped. The other two keep
    // the order they were checked in, 3 before 1.
    c.checked = {3, 1, 9, -1};
    c.framesPerSecond = 24;
    c.frameBudget = 77;
    c.memoryBudgetMb = 0.5;
    const GameReadyOptions o = gameReadyOptionsFor(c, base, 0, 4);
    EXPECT_EQ(o.sequences, (std::vector<int32_t>{3, 1})) << "ids the model does not have are left out";
    EXPECT_EQ(o.framesPerSecond, 24);
    EXPECT_EQ(o.frameBudget, 77);
    // Half a megabyte is 0.5 * 1048576 = 524288 bytes, which is 1 << 19.
    EXPECT_EQ(o.memoryBudget, 1 << 19);
    // The name and the geosets are not choices of the dialog and come through from base unchanged.
    EXPECT_EQ(o.modelName, "kept");
    EXPECT_EQ(o.geosetSelected, (std::vector<uint8_t>{1, 0}));
}

// The size as the command line sets it with no option, --scale and --height; for a player, as
// --player does with none and --scale, and the height in place of a player's 56.
TEST(ExportChoicesToOptions, SizingLikeTheCommandLine) {
    using Sizing = ExportChoices::Sizing;
    struct Case {
        Sizing sizing;
        double scale, height;
        bool fitScale;
        double playerScale, playerHeight;
    };
    // The choices hold both a scale of 0.25 and a height of 40 in each round, so a row also shows
    // that the value not chosen is ignored. Fitted, for example, gives scale 1 and height 0
    // instead of 0.25 and 40.
    const Case cases[] = {
        {Sizing::Fitted, 1, 0, true, 0, 56},
        {Sizing::Scale, 0.25, 0, false, 0.25, 56},
        {Sizing::Height, 1, 40, true, 0, 40},
    };
    GameReadyOptions base;
    base.geosetSelected = {0, 1};
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.sizing));
        ExportChoices c;
        c.sizing = k.sizing;
        c.scale = 0.25;
        c.height = 40;
        c.playerName = "Knight";
        const GameReadyOptions o = gameReadyOptionsFor(c, base, 0, 1);
        EXPECT_EQ(o.scale, k.scale);
        EXPECT_EQ(o.height, k.height);
        EXPECT_EQ(o.fitScale, k.fitScale);
        const PlayerPackageOptions p = playerOptionsFor(c, base);
        // For a player, 0 means that no exact scale is set and the height decides.
        EXPECT_EQ(p.scale, k.playerScale);
        EXPECT_EQ(p.height, k.playerHeight);
        EXPECT_EQ(p.name, "Knight");
        EXPECT_EQ(p.package.gameReady.geosetSelected, base.geosetSelected);
    }
}

}  // namespace
}  // namespace tess::app::test
