#pragma once
// A game-ready export the window runs off its own thread: the options chosen, the build in memory,
// then the writing, with a stage others can watch and a cancel that leaves no file behind.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "md3/game_ready.h"
#include "model/mdx_document.h"
#include "package/package.h"

namespace tess {

enum class ExportKind { BareMd3, PackageZip, PackageFolder };

// What the export options dialog chooses beyond the window's own choices (geosets, texture). A
// new option is one more field here, a row in the dialog and a line in gameReadyOptionsFor.
struct ExportChoices {
    enum class Sequences { Selected, All, Checked };
    double scale = 1.0;
    Sequences sequences = Sequences::Selected;
    std::vector<int32_t> checked;  // with Checked: the sequences to write, in file order
    ExportKind kind = ExportKind::BareMd3;
    int team = 0;
};

// The export's options: base (geosets, model name, shader from the window) with the choices laid
// over it. selectedSequence is the animation list's row, -1 for none.
GameReadyOptions gameReadyOptionsFor(const ExportChoices& choices, GameReadyOptions base, int32_t selectedSequence,
                                     size_t sequenceCount);

struct ExportRequest {
    ExportKind kind = ExportKind::BareMd3;
    GameReadyOptions options;
    std::string destination;  // the MD3, the .pk3 or the folder
    // For a package: its name (before packageName), the model's file and the team.
    std::string packageName;
    std::string modelPath;
    int team = 0;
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
    // After run() returned, on the thread that asked for the export: removes what was written when
    // the export was cancelled, and tells the outcome.
    ExportOutcome finish();

private:
    void writeBareMd3();
    void writePackage();

    std::shared_ptr<const MdxDocument> document_;
    ExportRequest request_;
    std::atomic<bool> cancelled_{false};
    std::atomic<Stage> stage_{Building};
    ExportOutcome outcome_;
    std::vector<std::string> written_;  // files this job wrote, for a late cancel to remove
};

}  // namespace tess
