#pragma once
// Option values that CLI11 would take too readily or word poorly: numbers it reads by the locale,
// reads as "nan" or shows as "INT:INT in [1 - 2147483648]", and empty strings that would quietly
// mean the default. Each option here says in plain words what it wants, with an example, when its
// value is wrong or missing.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace tess::cli {

class OptionValues {
public:
    // A finite number above zero: "--scale must be a positive number (e.g. --scale 0.5), not 'nan'".
    CLI::Option* positive(CLI::App& app, const std::string& name, double& value, const std::string& example,
                          const std::string& description);
    // A number from low to high, both included.
    CLI::Option* number(CLI::App& app, const std::string& name, double& value, double low, double high,
                        const std::string& example, const std::string& description);
    // A whole number from low to high, both included.
    CLI::Option* whole(CLI::App& app, const std::string& name, int& value, int low, int high, const std::string& example,
                       const std::string& description);
    CLI::Option* whole(CLI::App& app, const std::string& name, int64_t& value, int64_t low, int64_t high,
                       const std::string& example, const std::string& description);

    // CLI11's words for an option given without its value ("--fps: 1 required NUMBER missing"),
    // said plainly: "--fps needs a value: a number from 0.001 to 1000 (e.g. --fps 24)". Other
    // messages come back as they are.
    std::string reworded(const CLI::App& app, const CLI::ParseError& error) const;

private:
    CLI::Option* add(CLI::App& app, const std::string& name, const std::string& wants, const std::string& example,
                     const std::string& description, std::function<bool(const std::string&)> take);
    template <class T>
    CLI::Option* wholeOf(CLI::App& app, const std::string& name, T& value, T low, T high, const std::string& example,
                         const std::string& description);

    std::map<std::string, std::string> wants_;  // by the option's longest name: "a positive number (e.g. ...)"
};

// Throws CLI::ValidationError for the first option given an empty value ("-o ''").
void refuseEmptyValues(CLI::App& app);

}  // namespace tess::cli
