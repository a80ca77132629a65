#pragma once
// JSON text for what tessaline-convert prints and writes (--info --json, --check --json, --report).
#include <string>

namespace tess::cli {

// A JSON string. Paths are normally UTF-8 and pass as they are; model texts are single bytes in
// whatever code page the modeller used, so a byte that does not begin well-formed UTF-8 is written
// as the Latin-1 character of that value, which keeps the output valid UTF-8.
std::string jsonString(const std::string& text);

}  // namespace tess::cli
