#pragma once
// What one conversion did, as the batch summary, --report and --strict need it: the files written,
// the figures, and each warning as a record rather than a line of text.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "io/warning.h"
#include "md3/game_ready.h"

namespace tess::cli {

struct Outcome {
    std::vector<std::string> outputs;  // every file written, in order
    // Each warning and note as it was printed: its text the sentence after "warning: " (or "note: ").
    // A batch says each note once, with the count of models it applies to.
    std::vector<Warning> warnings;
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

// Prints the warning (unless --quiet), its sentence followed by what the command line adds (such as
// which option changes it), and records it in options.outcome. In a batch the line names the model's
// file. A note is printed on its own (a batch prints it with -v only, and once in the summary).
void warn(const Options& options, std::ostream& err, const Warning& warning, const std::string& hint = {});

// Says why the model is refused before anything was written and gives kExitRefused. One with
// nothing to write (skip set, e.g. "nothing to draw") is recorded as skipped: a batch passes it over
// and names it with -v only.
int refuseModel(const Options& options, std::ostream& err, const std::string& why, const std::string& skip = {});

// The most bytes an output may have: --max-ratio times the model's file; 0 when there is no limit.
uint64_t outputByteLimit(const Options& options);
// What a refusal for the limit adds: " (1000 times the model's 2000 bytes; --max-ratio R lifts the limit)".
std::string ratioHint(const Options& options);

// Records a warning without printing it (it was said otherwise).
void recordWarning(const Options& options, const Warning& warning);

// Records a file written.
void recordOutput(const Options& options, const std::string& path);

}  // namespace tess::cli
