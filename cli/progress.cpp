/*
 * Draws progress on the error stream by clearing the current line and writing it again, which
 * works only while the text never wraps. Both classes therefore cut their line to the terminal's
 * width, counting UTF-8 characters rather than bytes, and limit how often they draw. Each
 * remembers whether a line is showing, so finish() clears it once and writes nothing if none was
 * drawn. Time left is estimated from the average pace so far.
 */
#include "cli/progress.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "io/number_text.h"

namespace tess::cli {
namespace {

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is changed, so elapsed times never run
// backwards.
double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Back to the first column, then the terminal's code for erasing to the end of the line; without
// it the tail of a longer line would stay visible.
constexpr const char* kClearLine = "\r\033[K";

// In UTF-8 every byte of a character after its first has the form 10xxxxxx.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The characters of UTF-8 text (a byte that is no UTF-8 counts as one).
size_t characters(const std::string& s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !continuation(c); }));
}

// The last `count` characters.
std::string lastCharacters(const std::string& s, size_t count) {
    // Walks back until `count` first bytes have been passed, so the cut never falls inside a
    // character. A shorter text comes back whole.
    size_t at = s.size();
    for (size_t seen = 0; at > 0 && seen < count;) {
        --at;
        if (!continuation(s[at])) ++seen;
    }
    return s.substr(at);
}

}  // namespace

std::string clockText(double seconds) {
    // Rounded to whole seconds before splitting, so no part can show 60: 59.6 becomes 60 and reads
    // "1:00".
    const auto s = static_cast<long long>(seconds + 0.5);
    const auto two = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    if (s >= 3600) return std::to_string(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
    return std::to_string(s / 60) + ":" + two(s % 60);
}

// The bounds lie where rounding would spill into the next unit: 0.9994 is "999 ms" but 0.9995 is
// "1.00 s", not "1000 ms", and 59.995 goes to clockText as "1:00", not "60.00 s".
std::string durationText(double seconds) {
    if (seconds < 0.0005) return "under 1 ms";
    if (seconds < 0.9995) return std::to_string(static_cast<long long>(seconds * 1000 + 0.5)) + " ms";
    if (seconds < 59.995) return fixedText(seconds, 2) + " s";
    return clockText(seconds);
}

std::string fitted(const std::string& line, int columns) {
    // The last column is left free: some terminals wrap as soon as it is written.
    const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 1;
    if (characters(line) <= room) return line;
    std::string out;
    size_t taken = 0;
    for (char c : line) {
        // Stops only at the first byte of the character that no longer fits, so the one before it
        // keeps all its bytes.
        if (!continuation(c) && ++taken > room) break;
        out += c;
    }
    return out;
}

PoseProgress::PoseProgress(const Options& options, std::ostream& err, int64_t total)
    : err_(err), errIsTerminal_(options.errIsTerminal && !options.quiet), width_(options.terminalWidth),
      enabled_(errIsTerminal_ && total > 0),
      total_(total), start_(Clock::now()),
      lastDraw_(start_) {}

void PoseProgress::update(int64_t done, int64_t total) {
    // One less, because step() counts this frame itself.
    done_ = done - 1;
    total_ = total;
    enabled_ = enabled_ || (errIsTerminal_ && total > 0);
    step();
}

void PoseProgress::step() {
    ++done_;
    // The clock is read only at every sixteenth frame, which keeps the cost per frame to a count
    // and a test.
    if (!enabled_ || (done_ & 15) != 0) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - lastDraw_ < std::chrono::milliseconds(200)) return;
    lastDraw_ = now;
    const double elapsed = secondsSince(start_);
    // 100 of 400 frames in 30 s leave 30 * 300 / 100 = 90 s.
    const double left = elapsed * static_cast<double>(total_ - done_) / static_cast<double>(done_);
    const std::string line = "posing frame " + std::to_string(done_) + " of " + std::to_string(total_) + ", " +
                             clockText(elapsed) + " elapsed, about " + clockText(left) + " left";
    err_ << kClearLine << fitted(line, width_) << std::flush;
    drawn_ = true;
}

void PoseProgress::finish() {
    if (drawn_) err_ << kClearLine << std::flush;
    drawn_ = false;
}

BatchProgress::BatchProgress(const Options& options, std::ostream& err, size_t total)
    : err_(err), terminal_(options.errIsTerminal), quiet_(options.quiet), width_(options.terminalWidth), total_(total),
      start_(Clock::now()) {}

double BatchProgress::elapsed() const { return secondsSince(start_); }

void BatchProgress::draw(const std::string& current) {
    if (!terminal_ || quiet_) return;
    // Ten lines a second are as many as anyone reads; the last one is always drawn.
    const Clock::time_point now = Clock::now();
    if (drawn_ && done_ < total_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    const double elapsed = secondsSince(start_);
    std::ostringstream text;
    text << "[" << done_ << "/" << total_ << "] " << clockText(elapsed) << " elapsed";
    if (done_ > 0) text << ", about " << clockText(elapsed * static_cast<double>(total_ - done_) / static_cast<double>(done_)) << " left";
    text << "  ";
    // The model's path gives way first, from its start: its end names it.
    const std::string counts = text.str();
    const size_t room = width_ > 1 ? static_cast<size_t>(width_ - 1) : 1;
    // With 80 columns and 40 characters of counts, room is 79 and left 39: a 50-character path
    // shows as "..." and its last 36. Unless more than 3 characters remain, left is 0 and the path
    // is dropped.
    const size_t left = room > characters(counts) + 3 ? room - characters(counts) : 0;
    const std::string name = characters(current) <= left ? current : left > 3 ? "..." + lastCharacters(current, left - 3) : "";
    err_ << kClearLine << fitted(counts + name, width_) << std::flush;
    drawn_ = true;
}

void BatchProgress::started(const std::string& input) { draw(input); }

void BatchProgress::finished(const std::string& input, const std::string& status, const std::string& why, double seconds) {
    ++done_;
    if (quiet_) return;
    if (terminal_) {
        draw(input);
        return;
    }
    err_ << "[" << done_ << "/" << total_ << "] " << input << ": " << status << " (" << (why.empty() ? "" : why + ", ")
         << durationText(seconds) << ")\n";
}

void BatchProgress::finish() {
    if (drawn_) err_ << kClearLine << std::flush;
    drawn_ = false;
}

}  // namespace tess::cli
