#pragma once
// Progress on the error stream: on a terminal one line redrawn in place, elsewhere (a log, a pipe)
// one line per finished model and nothing for a single long conversion.
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "cli/cli.h"

namespace tess::cli {

// "1:05" for 65 seconds, "1:02:03" past the hour.
std::string clockText(double seconds);

// A duration as a person reads it: "under 1 ms", "35 ms", "2.41 s", "1:05".
std::string durationText(double seconds);

// The line cut to fit a terminal of that many columns without wrapping (a wrapped line cannot be
// drawn over in place), at a character's boundary.
std::string fitted(const std::string& line, int columns);

// Frames posed of the total, for one long conversion; drawn only on a terminal, and only once it
// has taken a second, so that quick conversions print exactly what they always did.
class PoseProgress {
public:
    PoseProgress(const Options& options, std::ostream& err, int64_t total);
    void step();
    void update(int64_t done, int64_t total);  // for a caller that counts
    void finish();  // clears the line it drew

private:
    std::ostream& err_;
    bool errIsTerminal_;
    int width_;
    bool enabled_;
    int64_t total_;
    int64_t done_ = 0;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, lastDraw_;
};

// The batch: done of total, the model being converted, time so far and the estimate.
class BatchProgress {
public:
    BatchProgress(const Options& options, std::ostream& err, size_t total);
    void started(const std::string& input);
    // status is "converted", "warned", "skipped" or "failed"; why says more in a few words (may be empty).
    void finished(const std::string& input, const std::string& status, const std::string& why, double seconds);
    void finish();  // clears the line it drew
    double elapsed() const;

private:
    void draw(const std::string& current);

    std::ostream& err_;
    bool terminal_, quiet_;
    int width_;
    size_t total_, done_ = 0;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, lastDraw_;
};

}  // namespace tess::cli
