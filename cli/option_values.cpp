/*
 * Declares options whose values are checked while CLI11 parses, with error messages that say what
 * was wanted and give an example. Each typed method hands add a function that reads the text and
 * stores the value; add registers it as a string option and remembers the wording in wants_.
 * reworded looks that wording up again when a value is missing. Both sides use displayName for the
 * key, so they must keep agreeing on it.
 */
#include "cli/option_values.h"

#include <charconv>
#include <cmath>

#include "io/number_text.h"

namespace tess::cli {
namespace {

// The option's longest name, as a user would type it.
std::string displayName(const std::string& names) {
    // For "-j,--jobs" this gives "--jobs"; between names of equal length the first wins. After the
    // last name, comma is the text's size and start moves one past it, which ends the loop.
    std::string best;
    size_t start = 0;
    while (start <= names.size()) {
        const size_t comma = std::min(names.find(',', start), names.size());
        const std::string name = names.substr(start, comma - start);
        if (name.size() > best.size()) best = name;
        start = comma + 1;
    }
    return best;
}

// The whole text as one number of type T, in the C locale's notation whatever the user's locale.
template <class T>
bool readWhole(const std::string& text, T& value) {
    // from_chars stops at the first character that does not fit, so "12x" is caught by the end
    // test. Empty text, leading spaces and numbers too large for T are refused as well.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string numberText(double v) { return generalText(v, 15); }

}  // namespace

// take stores the value itself and returns false to refuse. With "-r,--rate", "a positive number"
// and "15", the text abc gives: --rate must be a positive number (e.g. --rate 15), not 'abc'.
CLI::Option* OptionValues::add(CLI::App& app, const std::string& name, const std::string& wants,
                               const std::string& example, const std::string& description,
                               std::function<bool(const std::string&)> take) {
    const std::string shown = displayName(name);
    const std::string words = wants + " (e.g. " + shown + " " + example + ")";
    wants_[shown] = words;
    return app.add_option_function<std::string>(
        name,
        [shown, words, take](const std::string& text) {
            if (!take(text)) throw CLI::ValidationError(shown + " must be " + words + ", not '" + text + "'");
        },
        description);
}

CLI::Option* OptionValues::positive(CLI::App& app, const std::string& name, double& value, const std::string& example,
                                    const std::string& description) {
    // value is captured by reference, so the caller's variable must outlive the parse. It changes
    // only once the text has passed, and so keeps its default otherwise.
    return add(app, name, "a positive number", example, description, [&value](const std::string& text) {
               double v = 0;
               // from_chars reads "inf" and "nan" as numbers, and neither is caught by v <= 0.
               if (!readWhole(text, v) || !std::isfinite(v) || v <= 0) return false;
               value = v;
               return true;
           })->type_name("NUMBER");
}

CLI::Option* OptionValues::number(CLI::App& app, const std::string& name, double& value, double low, double high,
                                  const std::string& example, const std::string& description) {
    const std::string wants = "a number from " + numberText(low) + " to " + numberText(high);
    return add(app, name, wants, example, description, [&value, low, high](const std::string& text) {
               double v = 0;
               // Written as a negated range so that NaN, which fails every comparison, is refused
               // too. Both bounds are allowed values.
               if (!readWhole(text, v) || !(v >= low && v <= high)) return false;
               value = v;
               return true;
           })->type_name("NUMBER");
}

template <class T>
CLI::Option* OptionValues::wholeOf(CLI::App& app, const std::string& name, T& value, T low, T high, const std::string& example,
                                   const std::string& description) {
    const std::string wants = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    // Reading into T itself refuses "1.5", which stops at the dot, and overflow: 3000000000 does
    // not wrap in an int.
    return add(app, name, wants, example, description, [&value, low, high](const std::string& text) {
               T v = 0;
               if (!readWhole(text, v) || v < low || v > high) return false;
               value = v;
               return true;
           })->type_name("N");
}

CLI::Option* OptionValues::whole(CLI::App& app, const std::string& name, int64_t& value, int64_t low, int64_t high,
                                 const std::string& example, const std::string& description) {
    return wholeOf(app, name, value, low, high, example, description);
}

CLI::Option* OptionValues::whole(CLI::App& app, const std::string& name, int& value, int low, int high,
                                 const std::string& example, const std::string& description) {
    return wholeOf(app, name, value, low, high, example, description);
}

// Only a missing value is reworded; other errors, add's own among them, pass unchanged, as does
// any message not in the expected form.
std::string OptionValues::reworded(const CLI::App& app, const CLI::ParseError& error) const {
    const std::string message = error.what();
    if (error.get_name() != "ArgumentMismatch") return message;
    // "NAME: 1 required TYPE missing", NAME as the user typed it.
    const size_t colon = message.find(':');
    if (colon == std::string::npos || message.find("required", colon) == std::string::npos) return message;
    const CLI::Option* option = app.get_option_no_throw(message.substr(0, colon));
    if (!option) return message;
    const std::string shown = displayName(option->get_name(false, true));
    // Options declared through add have their wording here; the others fall back to their option
    // text or type name.
    if (const auto it = wants_.find(shown); it != wants_.end()) return shown + " needs a value: " + it->second;
    const std::string argument = option->get_option_text().empty() ? option->get_type_name() : option->get_option_text();
    return shown + " needs a value: " + argument;
}

// Looks at the values already parsed, so it has an effect only after parsing; options that were
// not given have no results and pass.
void refuseEmptyValues(CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_type_size_max() == 0) continue;  // a flag
        for (const std::string& value : option->results())
            if (value.empty())
                throw CLI::ValidationError(option->get_name() + " must not be empty");
    }
}

}  // namespace tess::cli
