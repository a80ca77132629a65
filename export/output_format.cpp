/*
 * Converts between an output format and a path's file extension, in both directions.
 */
#include "export/output_format.h"

#include <filesystem>

#include "io/letter_case.h"

namespace tess {

const char* outputFormatName(OutputFormat format) { return format == OutputFormat::Iqm ? "iqm" : "md3"; }

std::optional<OutputFormat> outputFormatOfPath(std::string_view path) {
    const std::string ext = lowerAscii(std::filesystem::path(path).extension().string());
    if (ext == ".md3") return OutputFormat::Md3;
    if (ext == ".iqm") return OutputFormat::Iqm;
    return std::nullopt;
}

std::string withFormatExtension(const std::string& path, OutputFormat format) {
    // Only the last extension is replaced: "a.b.mdx" becomes "a.b.md3", and a path without one
    // gains it.
    return std::filesystem::path(path).replace_extension(std::string(".") + outputFormatName(format)).string();
}

}  // namespace tess
