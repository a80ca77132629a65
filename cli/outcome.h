#pragma once
// What one conversion did, as the batch summary, --report and --strict need it: the files written,
// the figures, and each warning as a record rather than a line of text.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "md3/game_ready.h"

namespace tess::cli {

struct WarningRecord {
    std::string code;     // what kind of warning, e.g. "clamped", "truncatedInput", "missingTexture"
    std::string message;  // the sentence printed after "warning: " (or "note: ")
    bool lostData = false;  // --strict fails on it: input cut short, coordinates clamped, nothing exported, ...
    // Something to know that is no fault of the model's, such as a step left to the user; a batch
    // says each note once, with the count of models it applies to.
    bool note = false;
};

struct Outcome {
    std::vector<std::string> outputs;  // every file written, in order
    std::vector<WarningRecord> warnings;
    int32_t surfaces = 0;
    int32_t frames = 0;
    // Each sequence written with the frames it kept and their rate, and those left out to fit.
    std::vector<GameReadySequenceFrames> sequences, leftOut;
    uint64_t bytes = 0;  // of the MD3 (or the package's files together)
    // Nothing was written because the model has nothing to write (nothing to draw): a batch skips it.
    std::string skipped;  // why, in a few words; empty when it was not skipped

    bool lostData() const;
    bool warned() const;  // a warning that is more than a note
};

// One way of wording a warning in every mode: a sentence begun in lower case (unless it starts
// with a name in capitals, such as "MD3"), without a closing full stop.
std::string warningSentence(const std::string& text);

// Prints the warning (unless --quiet) and records it in options.outcome. In a batch the line names
// the model's file.
void warn(const Options& options, std::ostream& err, const std::string& code, bool lostData, const std::string& text);

// The same for a note: printed on its own (a batch prints it with -v only, and once in the summary).
void note(const Options& options, std::ostream& err, const std::string& code, const std::string& text);

// Says why the model is refused before anything was written and gives kExitRefused. One with
// nothing to write (skip set, e.g. "nothing to draw") is recorded as skipped: a batch passes it over
// and names it with -v only.
int refuseModel(const Options& options, std::ostream& err, const std::string& why, const std::string& skip = {});

// The most bytes an output may have: --max-ratio times the model's file; 0 when there is no limit.
uint64_t outputByteLimit(const Options& options);
// What a refusal for the limit adds: " (1000 times the model's 2000 bytes; --max-ratio R lifts the limit)".
std::string ratioHint(const Options& options);

// Records a warning that meant lost data without printing it (it was said otherwise).
void recordLoss(const Options& options, const std::string& code, const std::string& text);

// Records a file written.
void recordOutput(const Options& options, const std::string& path);

}  // namespace tess::cli
