/*
 * Lays the user's choices over the window's options, then builds, writes and reports one export.
 * run() works on the worker thread and picks one of three writers by request kind and player name.
 * The chosen writer leaves its result in outcome_ and the paths it wrote in written_. Those two
 * are plain members, so finish() may read them only after run() has returned; the cancel flag,
 * stage and progress are atomics that other threads may use meanwhile. A cancel does not interrupt
 * a write under way: startWriting() stops one that has not begun, and finish() removes the files
 * listed otherwise.
 */
#include "app/export_job.h"

#include <algorithm>
#include <filesystem>

#include "app/export_messages.h"
#include "app/messages.h"
#include "io/file_io.h"

namespace tess {

namespace {

// Keeps the last path component for messages: "out/hero.md3" gives "hero.md3", and a path ending
// in a separator gives an empty name.
std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// Works on its own copy of base, so fields not assigned here, such as the selected geosets, pass
// through as the caller set them.
GameReadyOptions gameReadyOptionsFor(const ExportChoices& choices, GameReadyOptions base, int32_t selectedSequence,
                                     size_t sequenceCount) {
    // One sizing mode is active at a time, and the other modes' fields go back to neutral. With
    // Scale 2.5 the result is scale 2.5, no fitting and height 0; with Height 56 it is scale 1,
    // fitting on and height 56.
    base.scale = choices.sizing == ExportChoices::Sizing::Scale ? choices.scale : 1.0;
    base.fitScale = choices.sizing != ExportChoices::Sizing::Scale;
    base.height = choices.sizing == ExportChoices::Sizing::Height ? choices.height : 0;
    base.framesPerSecond = choices.framesPerSecond;
    base.frameBudget = choices.frameBudget;
    // Megabytes become bytes, with any fraction cut off: 32 gives 33554432, and 0.001 gives 1048.
    base.memoryBudget = static_cast<int64_t>(choices.memoryBudgetMb * (1 << 20));
    base.minFramesPerSecond = choices.minFramesPerSecond;
    base.fitWholeModel = choices.fitWholeModel;
    switch (choices.sequences) {
        case ExportChoices::Sequences::Selected:
            base.sequences.clear();
            // With no row selected (-1) the list stays empty.
            if (selectedSequence >= 0) base.sequences = {selectedSequence};
            break;
        case ExportChoices::Sequences::All:
            base.sequences.clear();
            for (size_t i = 0; i < sequenceCount; ++i) base.sequences.push_back(static_cast<int32_t>(i));
            break;
        case ExportChoices::Sequences::Checked:
            base.sequences.clear();
            // Rows the model does not have are dropped, and the order is kept: with 3 sequences,
            // {0, 2, 5} becomes {0, 2}.
            for (int32_t s : choices.checked)
                if (s >= 0 && static_cast<size_t>(s) < sequenceCount) base.sequences.push_back(s);
            break;
    }
    return base;
}

// With Fitted neither scale nor height is assigned, so the defaults of PlayerPackageOptions stand.
PlayerPackageOptions playerOptionsFor(const ExportChoices& choices, const GameReadyOptions& base) {
    PlayerPackageOptions p;
    p.name = choices.playerName;
    p.package.gameReady.geosetSelected = base.geosetSelected;
    if (choices.sizing == ExportChoices::Sizing::Scale) p.scale = choices.scale;
    if (choices.sizing == ExportChoices::Sizing::Height) p.height = choices.height;
    return p;
}

ExportJob::ExportJob(std::shared_ptr<const MdxDocument> document, ExportRequest request)
    : document_(std::move(document)), request_(std::move(request)) {}

void ExportJob::run() {
    // The callback captures this, so the job must outlive the build. It is set on
    // request_.options, which writePlayer() does not use, so a player export leaves the percentage
    // at -1.
    request_.options.framePosed = [this](int64_t posed, int64_t total) { framePosed(posed, total); };
    if (request_.kind == ExportKind::BareModel)
        writeBareModel();
    else if (!request_.player.name.empty())
        writePlayer();
    else
        writePackage();
    // Set last, after outcome_ and written_ are filled, and reached whether the writer succeeded,
    // failed or returned early on a cancel.
    stage_ = Done;
}

// Turns a frame count into a whole percentage and calls the listener only when that changes: of
// 150 frames, the 37th gives 24 and the 38th gives 25. The test on total also keeps the division
// from meeting zero.
void ExportJob::framePosed(int64_t posed, int64_t total) {
    if (total <= 0) return;
    const int percent = static_cast<int>(std::clamp<int64_t>(posed * 100 / total, 0, 100));
    // exchange() returns the previous value, so storing the new percentage and detecting a change
    // are one step. The percentage must be stored before progressPending_ is tested, or a reader
    // could clear the flag and miss it.
    if (percent_.exchange(percent) == percent) return;
    if (progressListener_ && !progressPending_.exchange(true)) progressListener_();
}

int ExportJob::takeProgress() {
    // Cleared before the read: a percentage stored after it calls the listener again.
    progressPending_ = false;
    return percent_;
}

PackageOptions ExportJob::packageOptions() const {
    PackageOptions p;
    p.gameReady = request_.options;
    p.name = request_.kind == ExportKind::BareModel ? request_.destination : request_.packageName;
    p.modelPath = request_.modelPath;
    p.textureRoots = request_.textureRoots;
    p.team = request_.team;
    p.format = request_.format;
    return p;
}

// A cancel can still arrive between the test and the return; the files are then written, and
// finish() removes them.
bool ExportJob::startWriting() {
    if (cancelled_) return false;
    stage_ = Writing;
    return true;
}

void ExportJob::writeBareModel() {
    if (cancelled_) return;
    const std::string& model = request_.destination;
    const WrittenExport written = writeExport(document_, packageOptions(), {ExportKind::BareModel, model});
    // Recorded before the result is checked, so files written ahead of a failure are also known to
    // finish().
    written_ = written.written;
    const GameReadyReport& report = written.package.report;
    if (!report.ok) {
        // The window's box for a file it cannot write; the export's own reason for the rest.
        outcome_.text = report.fileError.has_value() || report.error.empty() ? messages::kExportFailed : report.error;
        return;
    }
    outcome_.ok = true;
    // The export counts as done even when a frame table or the skin could not be written; such
    // failures only mark it as warned.
    outcome_.warned = !report.warnings.empty() || !report.frameTableErrors.empty() || written.skinError || !report.adjustments.empty();
    outcome_.text = gameReadyExportText(written, fileName(model));
    // The verdict is on the bytes read back from disk. If the file cannot be read, the text simply
    // ends without one.
    if (const auto bytes = readWholeFile(model)) outcome_.text += "\n\n" + checkVerdictText(*bytes, fileName(model));
}

// Hands startWriting() to writeExport() as a callback, so the cancel test and the change of stage
// happen inside that call. What outcome_ holds after a cancel does not matter, because finish()
// replaces it.
void ExportJob::writePackage() {
    // The window writes where its user chose, replacing what a package of that name left there.
    const WrittenExport written =
        writeExport(document_, packageOptions(), {request_.kind, request_.destination, true}, [this] { return startWriting(); });
    written_ = written.written;
    const Package& package = written.package;
    if (!package.report.ok) {
        outcome_.text = package.report.fileError ? package.report.fileError->message() : package.report.error;
        return;
    }
    outcome_.ok = true;
    outcome_.warned = !package.report.warnings.empty() || !package.report.adjustments.empty();
    outcome_.text = packageExportText(package, fileName(request_.destination));
    // Checks the bytes held in memory, under the model's path inside the package, since the
    // destination may be an archive or a folder.
    if (const PackageFile* model = packageModel(package)) outcome_.text += "\n\n" + checkVerdictText(model->bytes, model->path);
}

void ExportJob::writePlayer() {
    // A copy of the player options, completed with the request's paths, team and format; values
    // the caller put in those fields are overwritten.
    PlayerPackageOptions options = request_.player;
    options.package.modelPath = request_.modelPath;
    options.package.textureRoots = request_.textureRoots;
    options.package.team = request_.team;
    options.package.format = request_.format;
    const PlayerPackage player = buildPlayerPackage(document_, options);
    const Package& package = player.package;
    if (!package.report.ok) {
        outcome_.text = package.report.error;
        return;
    }
    // Everything is built in memory by now, so a cancel up to here leaves nothing on disk.
    // outcome_ keeps its defaults, and finish() supplies the text.
    if (!startWriting()) return;
    const Result<std::vector<std::string>> written = writePackageFiles(package, request_.kind, request_.destination);
    if (!written) {
        outcome_.text = written.error().message();
        return;
    }
    written_ = *written;
    outcome_.ok = true;
    outcome_.warned = !package.report.warnings.empty();
    outcome_.text = playerExportText(player, fileName(request_.destination));
    // A player consists of several models, so each file with a model's extension gets its own
    // verdict.
    for (const PackageFile& file : package.files)
        if (outputFormatOfPath(file.path)) outcome_.text += "\n\n" + checkVerdictText(file.bytes, file.path);
}

// A cancel counts even when it arrives after run() has ended, as long as it comes before this
// call: a finished export is then removed and reported as cancelled.
ExportOutcome ExportJob::finish() {
    if (!cancelled_) return outcome_;
    // With an error code remove() does not throw, so one file that cannot be deleted does not stop
    // the removal of the rest.
    std::error_code ignored;
    for (const std::string& path : written_) std::filesystem::remove(path, ignored);
    ExportOutcome cancelled;
    cancelled.cancelled = true;
    cancelled.text = "The export was cancelled; nothing was written.";
    return cancelled;
}

}  // namespace tess
