#pragma once
// What every part of tessaline-convert prints and parses the same way.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/error.h"

namespace tess::cli {

inline constexpr const char* kProgram = "tessaline-convert";

// Start a line of the error stream: "tessaline-convert: error: " and "...: warning: ".
std::ostream& error(std::ostream& err);
std::ostream& warning(std::ostream& err);

// Without the spaces and tabs at either end.
std::string trim(std::string_view s);

// A whole non-negative decimal number, nothing before or after it.
bool parseIndex(std::string_view text, int64_t& value);

// "3" or "2-5" (spaces around the dash allowed), both ends included.
struct IndexRange {
    int64_t first = 0;
    int64_t last = 0;
};
// Nothing for anything else, a range that runs backwards included.
std::optional<IndexRange> parseIndexRange(std::string_view item);

// The entries of a comma-separated list, trimmed, in order; an empty entry stays as one.
std::vector<std::string> splitList(std::string_view list);

// Why writing a stream failed, as the error says it: "cannot write standard output: Broken pipe"
// (the system's reason is errno's at the failure, when there is one).
Error streamFailure(const std::string& name, int errnum);

// "there is no geoset 7 (the model has 3, 0 to 2)", for an index at or past count.
void reportNoSuchIndex(std::ostream& err, const char* what, int64_t index, int64_t count);

}  // namespace tess::cli
