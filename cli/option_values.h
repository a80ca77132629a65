#pragma once
// Option values that CLI11 would take too readily: numbers it reads as "nan" or prints as a
// 300-digit range, and empty strings that would quietly mean the default.
#include <CLI/CLI.hpp>

#include <string>

namespace tess::cli {

// An option taking a finite number above zero; anything else is refused as
// "--scale must be a positive number, not 'nan'".
CLI::Option* addPositiveNumber(CLI::App& app, const std::string& name, double& value, const std::string& description);

// An option taking a whole number from low to high (inclusive).
CLI::Option* addWholeNumber(CLI::App& app, const std::string& name, int& value, int low, int high,
                            const std::string& description);

// Throws CLI::ValidationError for the first option given an empty value ("-o ''").
void refuseEmptyValues(CLI::App& app);

}  // namespace tess::cli
