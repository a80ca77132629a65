/*
 * Turns each warning or refusal of a conversion into a line on the error stream and an entry in
 * options.outcome, which may be null when nothing collects results. Printing depends on quiet,
 * inBatch and verbose; recording does not, so a batch summary can still report what was never
 * printed. The same options also give the size limit that a refusal quotes.
 */
#include "cli/outcome.h"

#include <algorithm>
#include <ostream>

#include "cli/cli_support.h"
#include "io/letter_case.h"
#include "io/number_text.h"

namespace tess::cli {

bool Outcome::lostData() const {
    return std::any_of(warnings.begin(), warnings.end(), [](const Warning& w) { return w.lostData(); });
}

bool Outcome::warned() const {
    return std::any_of(warnings.begin(), warnings.end(), [](const Warning& w) { return !w.note(); });
}

std::string warningSentence(const std::string& text) {
    std::string s = text;
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    // True only for a lower case letter, since those alone change in upperAscii. "The model"
    // becomes "the model" because 'h' is lower case, while "MD3 is large" keeps its capital
    // because 'D' is not.
    const auto lower = [&s](size_t i) { return i < s.size() && s[i] != upperAscii(s[i]); };
    const bool word = s.size() == 1 || (s[1] == ' ' && s[0] != 'I');  // "A model ..."
    if (!s.empty() && s[0] != lowerAscii(s[0]) && (lower(1) || word)) s[0] = lowerAscii(s[0]);
    return s;
}

namespace {

// "PATH: " before a sentence in a batch, unless the sentence begins with the path already.
std::string named(const Options& options, const std::string& sentence) {
    if (!options.inBatch || sentence.starts_with(options.model)) return sentence;
    return options.model + ": " + sentence;
}

}  // namespace

void warn(const Options& options, std::ostream& err, const Warning& w, const std::string& hint) {
    Warning printed = w;
    // The full stop is stripped before the hint is added, so the hint continues the sentence, and
    // the record holds the hint too.
    printed.text = warningSentence(w.text) + hint;
    if (options.quiet) {
    } else if (!w.note()) {
        warning(err) << named(options, printed.text) << "\n";
    } else if (!options.inBatch || options.verbose) {
        err << kProgram << ": note: " << named(options, printed.text) << "\n";
    }
    recordWarning(options, printed);
}

int refuseModel(const Options& options, std::ostream& err, const std::string& why, const std::string& skip) {
    if (skip.empty() || !options.inBatch)
        error(err) << options.model << ": " << why << "\n";
    else if (options.verbose)
        err << kProgram << ": skipped " << options.model << ": " << why << "\n";
    if (options.outcome) options.outcome->skipped = skip;
    return kExitRefused;
}

uint64_t outputByteLimit(const Options& options) {
    if (options.modelBytes == 0) return 0;
    const double limit = options.maxRatio * static_cast<double>(options.modelBytes);
    // Casting a double beyond the range of uint64_t is undefined, so a product of 9e18 or more
    // counts as no limit. A ratio of 1000 and 2000 bytes give 2000000.
    return limit >= 9e18 ? 0 : static_cast<uint64_t>(limit);
}

std::string ratioHint(const Options& options) {
    return " (" + generalText(options.maxRatio, 6) + " times the model's " + countText(static_cast<int64_t>(options.modelBytes), "byte", "bytes") +
           "; --max-ratio R lifts the limit)";
}

void recordWarning(const Options& options, const Warning& w) {
    if (options.outcome) options.outcome->warnings.push_back(w);
}

void recordOutput(const Options& options, const std::string& path) {
    if (options.outcome) options.outcome->outputs.push_back(path);
}

}  // namespace tess::cli
