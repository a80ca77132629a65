#include "cli/outcome.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "cli/cli_support.h"

namespace tess::cli {

bool Outcome::lostData() const {
    return std::any_of(warnings.begin(), warnings.end(), [](const WarningRecord& w) { return w.lostData; });
}

std::string warningSentence(const std::string& text) {
    std::string s = text;
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    const auto lower = [&s](size_t i) { return i < s.size() && std::islower(static_cast<unsigned char>(s[i])); };
    const bool word = s.size() == 1 || (s[1] == ' ' && s[0] != 'I');  // "A model ..."
    if (!s.empty() && std::isupper(static_cast<unsigned char>(s[0])) && (lower(1) || word))
        s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

void warn(const Options& options, std::ostream& err, const std::string& code, bool lostData, const std::string& text) {
    const std::string sentence = warningSentence(text);
    if (!options.quiet) warning(err) << sentence << "\n";
    if (options.outcome) options.outcome->warnings.push_back({code, sentence, lostData});
}

void recordLoss(const Options& options, const std::string& code, const std::string& text) {
    if (options.outcome) options.outcome->warnings.push_back({code, warningSentence(text), true});
}

void recordOutput(const Options& options, const std::string& path) {
    if (options.outcome) options.outcome->outputs.push_back(path);
}

}  // namespace tess::cli
