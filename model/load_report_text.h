#pragma once
// What a load report means for the user, in the words both the command line and the desktop
// program show: why a file is refused, and what was wrong with one that was read anyway.
#include <optional>
#include <string>
#include <vector>

#include "io/warning.h"
#include "model/mdx_document.h"

namespace tess {

// Why the file at path cannot be used as a model; nothing when its header is valid.
std::optional<std::string> loadRefusal(const LoadReport& report, const std::string& path);
// The problems of a file that was read (chunks out of order, an early end, cut counts, damage),
// each a sentence without its full stop that begins with the path. Damage sites get a line each,
// up to kDamageLinesShown, and one more line counts the rest.
inline constexpr size_t kDamageLinesShown = 4;
std::vector<Warning> loadWarnings(const LoadReport& report, const std::string& path);

}  // namespace tess
