/*
 * Draws progress for one long conversion and for a batch, timed by a steady clock that changes of
 * the system time do not disturb. Both classes estimate the time left from the average pace so far
 * and hold back redraws that follow too soon. finish has to come before other text goes to the
 * stream, or that text lands on the drawn line. Neither class takes a lock, so calls on one object
 * must not overlap.
 */
#include "cli/progress.h"

#include <cstdio>
#include <ostream>
#include <sstream>

namespace tess::cli {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr const char* kClearLine = "\r\033[K";

// The tail of a long path, so that the line fits a terminal of 80 columns.
std::string shortened(const std::string& path, size_t width) {
    // width must be at least 3, or the unsigned subtraction wraps; at 10, a longer path becomes
    // "..." and its last 7 characters.
    return path.size() <= width ? path : "..." + path.substr(path.size() - (width - 3));
}

}  // namespace

std::string clockText(double seconds) {
    // Rounds to the nearest second before splitting, so 59.6 becomes 60 and prints as 1:00.
    const auto s = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

PoseProgress::PoseProgress(const Options& options, std::ostream& err, int64_t total)
    : err_(err), errIsTerminal_(options.errIsTerminal && !options.quiet), enabled_(errIsTerminal_ && total > 0),
      total_(total), start_(Clock::now()),
      lastDraw_(start_) {}

void PoseProgress::update(int64_t done, int64_t total) {
    // One less than done, because step adds one itself.
    done_ = done - 1;
    total_ = total;
    enabled_ = enabled_ || (errIsTerminal_ && total > 0);
    step();
}

void PoseProgress::step() {
    ++done_;
    // The clock is read only at multiples of 16 frames, which keeps a step cheap.
    if (!enabled_ || (done_ & 15) != 0) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - lastDraw_ < std::chrono::milliseconds(200)) return;
    lastDraw_ = now;
    const double elapsed = secondsSince(start_);
    // With 160 of 400 frames posed after 8 seconds, 8 * 240 / 160 gives 12 seconds left.
    const double left = elapsed * static_cast<double>(total_ - done_) / static_cast<double>(done_);
    err_ << kClearLine << "posing frame " << done_ << " of " << total_ << ", " << clockText(elapsed) << " elapsed, about "
         << clockText(left) << " left" << std::flush;
    drawn_ = true;
}

void PoseProgress::finish() {
    if (drawn_) err_ << kClearLine << std::flush;
    drawn_ = false;
}

BatchProgress::BatchProgress(const Options& options, std::ostream& err, size_t total)
    : err_(err), terminal_(options.errIsTerminal), quiet_(options.quiet), total_(total), start_(Clock::now()) {}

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
    // No estimate before the first model is done, since it divides by done_.
    if (done_ > 0) text << ", about " << clockText(elapsed * static_cast<double>(total_ - done_) / static_cast<double>(done_)) << " left";
    text << "  ";
    const std::string line = text.str();
    // A prefix of 50 characters leaves 29 for the path, 79 in all, so the line does not wrap at 80
    // columns; from 76 on, the path gets 3, the least that shortened can take.
    err_ << kClearLine << line << shortened(current, line.size() < 76 ? 79 - line.size() : 3) << std::flush;
    drawn_ = true;
}

void BatchProgress::started(const std::string& input) { draw(input); }

void BatchProgress::finished(const std::string& input, const std::string& status, double seconds) {
    // Counted before drawing, so that the line shows this model as done and the last draw finds
    // done_ equal to total_, which lifts the time limit.
    ++done_;
    if (quiet_) return;
    if (terminal_) {
        draw(input);
        return;
    }
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    err_ << "[" << done_ << "/" << total_ << "] " << input << ": " << status << " (" << time << ")\n";
}

void BatchProgress::finish() {
    if (drawn_) err_ << kClearLine << std::flush;
    drawn_ = false;
}

}  // namespace tess::cli
