// The game-ready options beyond scale and sequences: size, frame rate and budgets, a player model,
// the bare MD3's material shader names with its skin, the IQM format, and the progress of the frames
// posed. Each compares the window's files with the command line's for the same options.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "app/messages.h"
#include "package/player_package.h"
#include "preview/preview_model.h"
#include "tests/app/export_fixture.h"
#include "tests/support/comma_locale.h"
#include "tests/support/humanoid_model.h"

namespace tess::app::test {
namespace {

using Sizing = ExportChoices::Sizing;

// Exports through the window with the options that set size, frame rate, budgets, player model and
// shader names, and compares the results with the command line's for matching arguments. SetUp
// writes a plain box and a humanoid model and opens the window, so a test can go straight to
// openModel. From there the path is the options dialog, the save chooser, the worker and one box
// with the result. The last test runs ExportJob without a window, on its own thread, to pin down
// when progress is reported and what a cancel removes.
class GameReadyOptionsWindow : public GameReadyExportTest {
protected:
    void SetUp() override {
        GameReadyExportTest::SetUp();
        if (IsSkipped()) return;
        boxPath = writeFile("box.mdx", twoGeosetModel());
        heroPath = writeFile("Hero Knight.mdx", tess::test::humanoidMdx());
        createWindow();
    }
    // mkpath also succeeds for a folder that is already there, so a loop may ask for the same one
    // again.
    QString subfolder(const QString& name) const {
        EXPECT_TRUE(QDir(dir.path()).mkpath(name));
        return dir.filePath(name);
    }
    QString boxPath, heroPath;
};

TEST_F(GameReadyOptionsWindow, SizeFrameRateAndBudgetsGiveTheCommandLinesBytes) {
#ifndef TESS_CONVERT_PATH
    GTEST_SKIP() << "needs tessaline-convert";
#endif
    struct Case {
        const char* name;
        std::function<void(ExportOptionsDialog&)> adjust;
        QStringList arguments;
    };
    const Case cases[] = {
        {"height and frame rate",
         [](ExportOptionsDialog& o) {
             // The command line's defaults, then a height typed in, which chooses it.
             EXPECT_EQ(o.choices().sizing, Sizing::Fitted);
             EXPECT_EQ(o.framesPerSecond->value(), 15);
             EXPECT_EQ(o.frameBudget->value(), 1024);
             EXPECT_EQ(o.memoryBudget->value(), 32);
             o.height->setValue(30);
             o.framesPerSecond->setValue(24);
             EXPECT_EQ(o.choices().sizing, Sizing::Height);
         },
         {"--height", "30", "--fps", "24"}},
        // About 100 units at 100 leave the 16-bit range: an exact scale clamps (fitted, it would be lowered).
        {"exact scale", [](ExportOptionsDialog& o) { o.scale->setValue(100); }, {"--scale", "100"}},
        {"fitted", [](ExportOptionsDialog& o) { o.sizing->button(int(Sizing::Fitted))->setChecked(true); }, {}},
        {"budgets",
         [](ExportOptionsDialog& o) {
             o.sequences->button(int(ExportChoices::Sequences::All))->setChecked(true);
             o.frameBudget->setValue(7);
             o.memoryBudget->setValue(0.004);
         },
         {"--sequences", "all", "--frame-budget", "7", "--memory-budget", "0.004"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A window of its own, in a run that remembers nothing yet: each case starts from the defaults.
        ui.remembered = std::make_unique<ViewerSettings>();
        createWindow();
        openModel(heroPath);
        ui.boxes.clear();
        const QString name = QString::fromLatin1(c.name).replace(u' ', u'_');
        exportWith(dir.filePath(name + ".md3"), 1, c.adjust);
        const QString cli = subfolder("cli") + "/" + name + ".md3";
        EXPECT_EQ(bytesOf(dir.filePath(name + ".md3")), convertModel(heroPath, c.arguments + QStringList{"-o", cli}, cli));
        ASSERT_EQ(ui.boxes.size(), 1u);
        if (c.arguments.contains("--frame-budget")) {
            EXPECT_TRUE(ui.boxes[0].text.contains("Fitted: ")) << ui.boxes[0].text.toStdString();
        }
    }
}

// The toolkit takes the user's locale at start; with a comma for the decimal point the frame tables
// and the message still write rates with a full stop, as the engine reads them.
TEST_F(GameReadyOptionsWindow, ACommaDecimalLocaleChangesNoWrittenNumber) {
    const tess::test::CommaDecimalLocale locale;
    ASSERT_EQ(locale.failure(), "");
    openModel(heroPath);
    ui.boxes.clear();
    exportWith(dir.filePath("rates.md3"), 1, [](ExportOptionsDialog& o) {
        o.sequences->button(int(ExportChoices::Sequences::All))->setChecked(true);
        o.framesPerSecond->setValue(14.5);
        o.frameBudget->setValue(9);
        o.minFramesPerSecond->setValue(0);
    });
    const std::vector<uint8_t> cfg = bytesOf(dir.filePath("rates.animation.cfg"));
    const std::vector<uint8_t> groups = bytesOf(dir.filePath("rates.md3.framegroups"));
    EXPECT_NE(std::string(cfg.begin(), cfg.end()).find("\n7\t2\t0\t0.667\t// Death\n"), std::string::npos);
    EXPECT_NE(std::string(groups.begin(), groups.end()).find("\n7 2 0.667 0 // Death\n"), std::string::npos);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains("78 frames at 14.5 fps")) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains("\nSequences:\n  Stand: 3 frames, 1 fps\n  Walk: 2 frames, 1 fps\n  Attack: 2 frames, 1 fps\n  Death: 2 frames, 0.667 fps\n")) << ui.boxes[0].text.toStdString();
}

TEST_F(GameReadyOptionsWindow, PlayerModelGivesTheCommandLinesPackage) {
#ifndef TESS_CONVERT_PATH
    GTEST_SKIP() << "needs tessaline-convert";
#endif
    openModel(heroPath);
    ui.onModal = [](QDialog& d) {
        auto& o = dynamic_cast<ExportOptionsDialog&>(d);
        // Filter 1 is the bare MD3, and a player needs a package because it consists of several
        // files.
        EXPECT_FALSE(o.player->isEnabled()) << "a bare MD3 is no player";
        o.reject();
    };
    ui.answerSave(dir.filePath("bare.md3"), 1);
    click(IDC_CONVERT_MD3);

    // The model's file name made safe; what a player does not take is off; a name is needed.
    acceptExportOptions([](ExportOptionsDialog& o) {
        // Hero Knight.mdx becomes hero_knight: lower case, with an underscore for the space.
        EXPECT_EQ(o.playerName->text(), "hero_knight");
        EXPECT_FALSE(o.playerName->isEnabled());
        // Checking the box greys out the choices a player does not use and makes the fitted size
        // speak of 56, the height of a player.
        o.player->setChecked(true);
        EXPECT_FALSE(o.framesPerSecond->isEnabled());
        EXPECT_FALSE(o.sequences->button(int(ExportChoices::Sequences::All))->isEnabled());
        EXPECT_TRUE(o.fitted->text().contains("56"));
        // A name of nothing but spaces counts as empty and blocks OK until a usable one is typed.
        o.playerName->setText("  ");
        EXPECT_FALSE(o.ok->isEnabled());
        o.playerName->setText("hero_knight");
        EXPECT_TRUE(o.ok->isEnabled());
    });
    ui.answerSave(dir.filePath("hero.pk3"), 2);
    click(IDC_CONVERT_MD3);
    // The dialog has to be fetched before the wait, while the job runs. QPointer turns null by
    // itself if the window deletes the dialog at the end.
    QPointer<QProgressDialog> progress = dlg->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->maximum(), 0) << "the parts are posed one after another: a busy bar";
    dlg->waitForExport();
    const QString cli = dir.filePath("cli.pk3");
    EXPECT_EQ(bytesOf(dir.filePath("hero.pk3")), convertModel(heroPath, {"--package", cli, "--player", "hero_knight"}, cli));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith("Wrote hero.pk3 (player model \"hero_knight\", scale ")) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains("models/players/hero_knight/head.md3: ")) << ui.boxes[0].text.toStdString();

    // A folder, an exact scale and a name typed in: the answers are offered again.
    ui.boxes.clear();
    exportWith(dir.filePath("folder"), 3, [](ExportOptionsDialog& o) {
        // The player box is still checked from the export before.
        EXPECT_TRUE(o.player->isChecked());
        o.scale->setValue(0.5);
        o.playerName->setText("Sir Knight");
    });
    const QString cliFolder = dir.filePath("cli-folder");
    // The output is a folder, so there are no single bytes to return and the result is ignored.
    // The files are compared one by one below.
    convertModel(heroPath, {"--scale", "0.5", "--package", cliFolder, "--player", "Sir Knight"}, {});
    for (const char* file : {"lower.md3", "upper.md3", "head.md3", "animation.cfg", "lower_default.skin"}) {
        const QString path = QStringLiteral("/models/players/sir_knight/") + file;
        // Needed besides the comparison: a missing file reads as empty, so two missing files would
        // compare equal.
        EXPECT_FALSE(bytesOf(dir.filePath("folder") + path).empty()) << file;
        EXPECT_EQ(bytesOf(dir.filePath("folder") + path), bytesOf(cliFolder + path)) << file;
    }
}

TEST_F(GameReadyOptionsWindow, AModelThatIsNoPlayerShowsTheRefusal) {
    openModel(boxPath);
    acceptExportOptions([](ExportOptionsDialog& o) {
        EXPECT_EQ(o.playerName->text(), "box");
        o.player->setChecked(true);
    });
    ui.answerSave(dir.filePath("refused.pk3"), 2);
    click(IDC_CONVERT_MD3);
    dlg->waitForExport();

    HeadlessDevice device;
    const std::vector<uint8_t> bytes = twoGeosetModel();
    MdxModel model(&device, bytes);
    PlayerPackageOptions options;
    options.name = "box";
    // The expected text is taken from building the same package directly, so the test follows the
    // wording of the refusal instead of repeating it.
    const std::string why = buildPlayerPackage(model.animation.sharedDocument(), options).package.report.error;
    // An empty reason would mean that the model was accepted, and the comparisons after it would
    // show nothing.
    ASSERT_FALSE(why.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.toStdString(), why);
    EXPECT_EQ(ui.boxes[0].caption, messages::kExportErrorCaption);
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Stop);
    EXPECT_FALSE(QFile::exists(dir.filePath("refused.pk3")));
}

TEST_F(GameReadyOptionsWindow, BareMd3NamesItsMaterialsShadersUnlessATextureSlotDoes) {
#ifndef TESS_CONVERT_PATH
    GTEST_SKIP() << "needs tessaline-convert";
#endif
    openModel(heroPath);
    // The same file name in two folders: the skins name the same models/hero/ shaders.
    const QString window = subfolder("window") + "/hero.md3", cli = subfolder("cli") + "/hero.md3";
    exportWith(window, 1, {});
    EXPECT_EQ(bytesOf(window), convertModel(heroPath, {"-o", cli}, cli));
    const std::vector<uint8_t> skin = bytesOf(dir.filePath("window/hero_default.skin"));
    // A skin line is the surface's name, a comma and the shader. The comma in the search text
    // therefore ties models/hero/ to the start of a shader name.
    EXPECT_NE(std::string(skin.begin(), skin.end()).find(",models/hero/"), std::string::npos);
    EXPECT_EQ(skin, bytesOf(dir.filePath("cli/hero_default.skin")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains("Wrote " + dir.filePath("window/hero_default.skin")))
        << ui.boxes[0].text.toStdString();

    // A texture slot's file names every surface's shader, and no skin is written.
    ui.boxes.clear();
    ui.answerOpen(writeFile("paint.bmp", bmp32({{1, 2, 3, 255}})));
    click(IDC_LOAD_TEXTURE1);
    click(IDC_USE_TEXTURE1);
    const QString slot = subfolder("slot") + "/hero.md3", cliSlot = subfolder("cli-slot") + "/hero.md3";
    exportWith(slot, 1, {});
    // The slot's file is known by its name alone, without the test's folder, so the command line
    // gets just paint.bmp.
    EXPECT_EQ(bytesOf(slot), convertModel(heroPath, {"--shader", "paint.bmp", "-o", cliSlot}, cliSlot));
    EXPECT_FALSE(QFile::exists(dir.filePath("slot/hero_default.skin")));
}

// The IQM format: no budget to fit, the chosen .md3 takes the .iqm extension, and the files and the
// check's verdict are the command line's; the choice is remembered for the next export.
TEST_F(GameReadyOptionsWindow, IqmFormatGivesTheCommandLinesFiles) {
#ifndef TESS_CONVERT_PATH
    GTEST_SKIP() << "needs tessaline-convert";
#endif
    openModel(heroPath);
    exportWith(subfolder("window") + "/hero.md3", 1, [](ExportOptionsDialog& o) {
        o.format->setCurrentIndex(int(OutputFormat::Iqm));
        EXPECT_FALSE(o.frameBudget->isEnabled());
        EXPECT_FALSE(o.memoryBudget->isEnabled());
        EXPECT_FALSE(o.fitWholeModel->isEnabled());
        EXPECT_TRUE(o.framesPerSecond->isEnabled());
    });
    EXPECT_FALSE(QFile::exists(dir.filePath("window/hero.md3")));
    const QString cli = subfolder("cli") + "/hero.iqm";
    EXPECT_EQ(bytesOf(dir.filePath("window/hero.iqm")), convertModel(heroPath, {"-o", cli}, cli));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains("hero.iqm: ") && ui.boxes[0].text.contains(" joints, "))
        << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains("The engine loads this file")) << ui.boxes[0].text.toStdString();

    ui.boxes.clear();
    exportWith(dir.filePath("folder"), 3, [](ExportOptionsDialog& o) {
        EXPECT_EQ(o.format->currentIndex(), int(OutputFormat::Iqm));
        o.player->setChecked(true);
    });
    const QString cliFolder = dir.filePath("cli-folder");
    convertModel(heroPath, {"--package", cliFolder, "--player", "hero_knight", "--format", "iqm"}, {});
    for (const char* file : {"lower.iqm", "upper.iqm", "head.iqm", "animation.cfg"}) {
        const QString path = QStringLiteral("/models/players/hero_knight/") + file;
        EXPECT_FALSE(bytesOf(dir.filePath("folder") + path).empty()) << file;
        EXPECT_EQ(bytesOf(dir.filePath("folder") + path), bytesOf(cliFolder + path)) << file;
    }
}

TEST_F(GameReadyOptionsWindow, ProgressShowsThePercentagePosed) {
    openModel(boxPath);
    acceptExportOptions([](ExportOptionsDialog& o) { o.sequences->button(int(ExportChoices::Sequences::All))->setChecked(true); });
    ui.answerSave(dir.filePath("progress.md3"), 1);
    click(IDC_CONVERT_MD3);
    QPointer<QProgressDialog> progress = dlg->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->maximum(), 100);
    std::vector<int> shown;
    // The values are collected from the bar inside the dialog, in the order they are shown.
    const QMetaObject::Connection watch = QObject::connect(progress->findChild<QProgressBar*>(), &QProgressBar::valueChanged,
                                                           [&shown](int v) { shown.push_back(v); });
    // The updates are queued to the window's thread, before the worker's end.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dlg->exportRunning(); }, 20000));
    ASSERT_FALSE(shown.empty());
    // Equal neighbours would pass here; the strictly rising order is checked on the job itself
    // below.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 100);
    // By now the dialog may be deleted or just hidden, and either will do.
    EXPECT_TRUE(progress.isNull() || !progress->isVisible());
    // The lambda refers to shown, which ends with this function, so the connection must not
    // outlive it.
    QObject::disconnect(watch);
    ASSERT_EQ(ui.boxes.size(), 1u);
}

// The worker's side, on the test's own thread: one call until the window takes the percentage,
// and a cancel after the writing removes the skin as well.
TEST(ExportJobProgress, OneCallUntilTakenAndALateCancelRemovesEverything) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HeadlessDevice device;
    const std::vector<uint8_t> bytes = tess::test::humanoidMdx();
    MdxModel model(&device, bytes);
    const auto request = [&dir](const char* name) {
        ExportRequest r;
        r.destination = QFile::encodeName(dir.filePath(name)).toStdString();
        // One thread reports every frame; with more, how often the calling thread gets to report
        // depends on the machine's load.
        r.options.threads = 1;
        return r;
    };

    ExportJob untaken(model.animation.sharedDocument(), request("untaken.md3"));
    int calls = 0;
    untaken.setProgressListener([&calls] { ++calls; });
    untaken.run();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(untaken.takeProgress(), 100);

    ExportJob taken(model.animation.sharedDocument(), request("taken.md3"));
    std::vector<int> seen;
    taken.setProgressListener([&] { seen.push_back(taken.takeProgress()); });
    taken.run();
    ASSERT_GT(seen.size(), 2u);
    EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end(), std::greater_equal<int>()) == seen.end()) << "rising";
    EXPECT_EQ(seen.back(), 100);
    ASSERT_TRUE(taken.finish().ok);
    EXPECT_TRUE(QFile::exists(dir.filePath("taken_default.skin")));

    ExportJob late(model.animation.sharedDocument(), request("late.md3"));
    late.run();
    late.cancel();
    EXPECT_TRUE(late.finish().cancelled);
    for (const char* file : {"late.md3", "late_default.skin", "late.animation.cfg", "late.md3.framegroups"})
        EXPECT_FALSE(QFile::exists(dir.filePath(file))) << file;

    // A skin that cannot be written is said beside the model that was, as the command line says it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("blocked_default.skin"));
    ExportJob blocked(model.animation.sharedDocument(), request("blocked.md3"));
    blocked.run();
    const ExportOutcome outcome = blocked.finish();
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.warned);
    EXPECT_NE(outcome.text.find("cannot write " + QFile::encodeName(dir.filePath("blocked_default.skin")).toStdString() + ": "),
              std::string::npos)
        << outcome.text;
    EXPECT_TRUE(QFile::exists(dir.filePath("blocked.md3")));
}

}  // namespace
}  // namespace tess::app::test
