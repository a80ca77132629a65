#include "export/output_format.h"

#include <filesystem>

namespace tess {

const char* outputFormatName(OutputFormat format) { return format == OutputFormat::Iqm ? "iqm" : "md3"; }

std::optional<OutputFormat> outputFormatOfPath(std::string_view path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == ".md3") return OutputFormat::Md3;
    if (ext == ".iqm") return OutputFormat::Iqm;
    return std::nullopt;
}

std::string withFormatExtension(const std::string& path, OutputFormat format) {
    return std::filesystem::path(path).replace_extension(std::string(".") + outputFormatName(format)).string();
}

}  // namespace tess
