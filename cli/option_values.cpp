/*
 * Adds number options that check their own text, so that a bad value gives a message with the
 * option's name, the allowed range and what was typed. Both add functions parse the whole text and
 * throw CLI::ValidationError before touching the target.
 */
#include "cli/option_values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tess::cli {
namespace {

// The option's longest name, as a user would type it.
std::string displayName(const std::string& names) {
    // For "-o,--output" this gives "--output"; of equally long names the first wins.
    std::string best;
    size_t start = 0;
    while (start <= names.size()) {
        // Without a further comma the end of the text is used, and start then passes the size and
        // ends the loop.
        const size_t comma = std::min(names.find(',', start), names.size());
        const std::string name = names.substr(start, comma - start);
        if (name.size() > best.size()) best = name;
        start = comma + 1;
    }
    return best;
}

}  // namespace

CLI::Option* addPositiveNumber(CLI::App& app, const std::string& name, double& value, const std::string& description) {
    const std::string shown = displayName(name);
    // The target is captured by reference and must outlive parsing; the name is copied.
    auto* option = app.add_option_function<std::string>(
        name,
        [&value, shown](const std::string& text) {
            double v = 0;
            // from_chars stops at the first character it cannot use, so "2x" is caught by
            // comparing end. It also accepts "inf" and "nan", hence isfinite.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v <= 0)
                throw CLI::ValidationError(shown + " must be a positive number, not '" + text + "'");
            value = v;
        },
        description);
    return option->type_name("NUMBER");
}

CLI::Option* addWholeNumber(CLI::App& app, const std::string& name, int& value, int low, int high,
                            const std::string& description) {
    const std::string shown = displayName(name);
    auto* option = app.add_option_function<std::string>(
        name,
        [&value, shown, low, high](const std::string& text) {
            int v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec == std::errc() && end == text.data() + text.size() && v >= low && v <= high) {
                value = v;
                return;
            }
            // A limit of INT_MAX reads as "from 1 up" instead of showing the huge number.
            const std::string range = high == std::numeric_limits<int>::max()
                                          ? "a whole number from " + std::to_string(low) + " up"
                                          : "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
            throw CLI::ValidationError(shown + " must be " + range + ", not '" + text + "'");
        },
        description);
    return option->type_name("N");
}

// Works on the collected results, so it has to run after parsing.
void refuseEmptyValues(CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_type_size_max() == 0) continue;  // a flag
        for (const std::string& value : option->results())
            if (value.empty())
                throw CLI::ValidationError(option->get_name() + " must not be empty");
    }
}

}  // namespace tess::cli
