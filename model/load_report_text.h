#pragma once
// What a load report means for the user, in the words both the command line and the desktop
// program show: why a file is refused, and what was wrong with one that was read anyway.
#include <optional>
#include <string>
#include <vector>

#include "model/mdx_document.h"

namespace tess {

// Why the file at path cannot be used as a model; nothing when its header is valid.
std::optional<std::string> loadRefusal(const LoadReport& report, const std::string& path);
// One sentence per problem of a file that was read (chunks out of order, an early end, cut counts).
std::vector<std::string> loadWarnings(const LoadReport& report, const std::string& path);

}  // namespace tess
