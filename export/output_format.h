#pragma once
// Which model format an export writes: an MD3 (baked vertex frames) or an IQM (skeletal).
#include <optional>
#include <string>
#include <string_view>

namespace tess {

enum class OutputFormat { Md3, Iqm };

// "md3" or "iqm": the file's extension without its dot, and the word the options use.
const char* outputFormatName(OutputFormat format);
// The format a path's extension names (any letter case), or none.
std::optional<OutputFormat> outputFormatOfPath(std::string_view path);
// The path with its extension (if any) replaced by the format's.
std::string withFormatExtension(const std::string& path, OutputFormat format);

}  // namespace tess
