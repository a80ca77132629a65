#pragma once
// One place where a file's sizes and its contents disagree, or where a value points outside what
// the file holds: found by the readers, kept in the load report.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tess {

struct DamageSite {
    uint64_t offset = 0;  // where the damaged part starts
    std::string what;     // what disagrees, e.g. "a SKIN bone index names no node (255)"
};

// How many sites a load report keeps; it counts every one.
inline constexpr size_t kMaxDamageSites = 64;

}  // namespace tess
