#pragma once
// A game-ready export the window runs off its own thread: the options chosen, the build in memory,
// then the writing, with a stage others can watch and a cancel that leaves no file behind.
#include <atomic>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "md3/game_ready.h"
#include "model/mdx_document.h"
#include "package/export_write.h"
#include "package/package.h"
#include "package/model_export.h"
#include "package/player_package.h"

namespace tess {

// What the export options dialog chooses beyond the window's own choices (geosets, texture). A
// new option is one more field here, a row in the dialog and a line in gameReadyOptionsFor.
struct ExportChoices {
    enum class Sequences { Selected, All, Checked };
    // Fitted: scale 1, lowered where the MD3's range needs it (a player: its height); Scale: exactly
    // scale, never fitted; Height: the standing pose made height units tall. fitWholeModel: fitted
    // for every sequence, rather than clamping one that alone reaches further than the standing pose.
    enum class Sizing { Fitted, Scale, Height };
    Sizing sizing = Sizing::Fitted;
    double scale = 1.0;
    double height = 56;
    double framesPerSecond = 15;
    int64_t frameBudget = kDefaultFrameBudget;
    double memoryBudgetMb = 32;
    double minFramesPerSecond = 5;
    bool fitWholeModel = false;
    Sequences sequences = Sequences::Selected;
    std::vector<int32_t> checked;  // with Checked: the sequences to write, in file order
    ExportKind kind = ExportKind::BareModel;
    OutputFormat format = OutputFormat::Md3;  // IQM: skeletal, with no frame or memory budget
    int team = 0;
    bool player = false;     // with a package kind: the model as a player model
    std::string playerName;  // before packageName makes it safe
};

// The export's options: base (geosets, model name, shader from the window) with the choices laid
// over it, as the command line's --scale, --height, --fps, --frame-budget, --memory-budget, --min-fps
// and --fit-whole-model set them. selectedSequence is the animation list's row, -1 for none.
GameReadyOptions gameReadyOptionsFor(const ExportChoices& choices, GameReadyOptions base, int32_t selectedSequence,
                                     size_t sequenceCount);

// A player model's options as --player NAME gives them: of base, the geosets alone count; Scale is
// --scale, Height the player's height in place of a player's usual one.
PlayerPackageOptions playerOptionsFor(const ExportChoices& choices, const GameReadyOptions& base);

struct ExportRequest {
    ExportKind kind = ExportKind::BareModel;
    OutputFormat format = OutputFormat::Md3;
    GameReadyOptions options;
    std::string destination;  // the MD3 or IQM, the .pk3 or the folder
    // For a package: its name (before packageName), the model's file and the team.
    std::string packageName;
    std::string modelPath;
    std::vector<std::string> textureRoots;  // searched before the model's folder, as --textures
    int team = 0;
    // With a package kind: the player model to write in its place, when player.name is not empty.
    PlayerPackageOptions player;
};

struct ExportOutcome {
    bool ok = false;
    bool cancelled = false;
    bool warned = false;  // written, with warnings to read
    std::string text;     // what was written and the check's verdict, or why nothing was
};

class ExportJob {
public:
    enum Stage : int { Building = 0, Writing = 1, Done = 2 };

    ExportJob(std::shared_ptr<const MdxDocument> document, ExportRequest request);

    // On the worker thread: builds the export, then writes it unless cancelled by then.
    void run();
    // From any thread; once run has finished, finish() removes whatever it wrote.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    Stage stage() const { return stage_; }
    // Called on the worker thread when the percentage of frames posed has changed, once until the
    // next takeProgress: a window queues one update at a time, however fast the frames come.
    // Set before run.
    void setProgressListener(std::function<void()> listener) { progressListener_ = std::move(listener); }
    // The percentage of the frames posed so far, -1 before the first (or for a player model, whose
    // parts are posed one after another); from any thread.
    int takeProgress();
    // After run() returned, on the thread that asked for the export: removes what was written when
    // the export was cancelled, and tells the outcome.
    ExportOutcome finish();

private:
    void writeBareModel();
    void writePackage();
    void writePlayer();
    // The package's options of the request (a bare model's surfaces name their materials' shaders
    // as its package would, when no shader was chosen, as on the command line).
    PackageOptions packageOptions() const;
    // Unless cancelled by now, says the files are being written; past this a cancel removes them.
    bool startWriting();
    void framePosed(int64_t posed, int64_t total);

    std::shared_ptr<const MdxDocument> document_;
    ExportRequest request_;
    std::atomic<bool> cancelled_{false};
    std::atomic<Stage> stage_{Building};
    std::function<void()> progressListener_;
    std::atomic<int> percent_{-1};
    std::atomic<bool> progressPending_{false};
    ExportOutcome outcome_;
    std::vector<std::string> written_;  // files this job wrote, for a late cancel to remove
};

}  // namespace tess
