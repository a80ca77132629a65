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
    std::string message;  // the sentence printed after "warning: "
    bool lostData = false;  // --strict fails on it: input cut short, coordinates clamped, nothing exported, ...
};

struct Outcome {
    std::vector<std::string> outputs;  // every file written, in order
    std::vector<WarningRecord> warnings;
    int32_t surfaces = 0;
    int32_t frames = 0;
    // Each sequence written with the frames it kept and their rate, and those left out to fit.
    std::vector<GameReadySequenceFrames> sequences, leftOut;
    uint64_t bytes = 0;  // of the MD3 (or the package's files together)

    bool lostData() const;
};

// One way of wording a warning in every mode: a sentence begun in lower case (unless it starts
// with a name in capitals, such as "MD3"), without a closing full stop.
std::string warningSentence(const std::string& text);

// Prints the warning (unless --quiet) and records it in options.outcome.
void warn(const Options& options, std::ostream& err, const std::string& code, bool lostData, const std::string& text);

// Records a warning that meant lost data without printing it (it was said otherwise).
void recordLoss(const Options& options, const std::string& code, const std::string& text);

// Records a file written.
void recordOutput(const Options& options, const std::string& path);

}  // namespace tess::cli
