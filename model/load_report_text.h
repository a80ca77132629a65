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
// One problem of a file that was read (chunks out of order, an early end, cut counts).
struct LoadWarning {
    const char* code;   // "chunkOrder", "truncatedInput", "countsCut", "damaged": for reports and --strict
    bool lostData;      // part of the file could not be used
    std::string text;   // one sentence, without its full stop
};
// Damage sites get a line each, up to kDamageLinesShown, and one more line counts the rest.
inline constexpr size_t kDamageLinesShown = 4;
std::vector<LoadWarning> loadWarnings(const LoadReport& report, const std::string& path);

}  // namespace tess
