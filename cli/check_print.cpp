#include "cli/check_print.h"

#include <ostream>

#include "cli/cli.h"
#include "cli/info.h"
#include "io/number_text.h"

namespace tess::cli {
namespace {

const char* plural(int64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

std::string megabytes(int64_t bytes) { return fixedText(static_cast<double>(bytes) / (1 << 20), 1) + " MB"; }

const char* verdict(const Md3CheckReport& r) {
    if (!r.loads()) return "the engine refuses this file";
    if (!r.clean()) return "the engine loads this file but gets some of it wrong";
    return "the engine loads this file";
}

void printText(const std::string& label, const Md3CheckReport& r, std::ostream& out) {
    out << label << ": " << r.surfaceCount << plural(r.surfaceCount, " surface, ", " surfaces, ") << r.frameCount
        << plural(r.frameCount, " frame, ", " frames, ") << r.vertexCount << plural(r.vertexCount, " vertex, ", " vertices, ")
        << r.triangleCount << plural(r.triangleCount, " triangle\n", " triangles\n");
    if (r.hunkBytesOpengl1 > 0)
        out << "  engine: " << megabytes(r.hunkBytesOpengl1) << " (opengl1) and " << megabytes(r.hunkBytesOpengl2)
            << " (opengl2) of the default 128 MB hunk; largest surface " << r.largestVertexFrames << " vertex-frames\n";
    for (const Md3Finding& f : r.findings) out << "  " << severityName(f.severity) << ": " << f.message << "\n";
    out << label << ": " << verdict(r) << (r.clean() && !r.findings.empty() ? " (see the warnings)" : "") << "\n";
}

void printJson(const std::string& label, const Md3CheckReport& r, std::ostream& out) {
    const auto flag = [](bool b) { return b ? "true" : "false"; };
    out << "{\"file\": " << jsonText(label) << ", \"loads\": " << flag(r.loads()) << ", \"clean\": " << flag(r.clean())
        << ", \"verdict\": " << jsonText(verdict(r)) << ", \"frames\": " << r.frameCount << ", \"surfaces\": "
        << r.surfaceCount << ", \"tags\": " << r.tagCount << ", \"vertices\": " << r.vertexCount
        << ", \"triangles\": " << r.triangleCount << ", \"hunkBytesOpengl1\": " << r.hunkBytesOpengl1
        << ", \"hunkBytesOpengl2\": " << r.hunkBytesOpengl2 << ", \"largestVertexFrames\": " << r.largestVertexFrames
        << ", \"findings\": [";
    for (size_t i = 0; i < r.findings.size(); ++i) {
        const Md3Finding& f = r.findings[i];
        out << (i ? "," : "") << "\n  {\"severity\": " << jsonText(severityName(f.severity)) << ", \"code\": "
            << jsonText(f.code) << ", \"message\": " << jsonText(f.message) << ", \"figures\": {";
        for (size_t k = 0; k < f.figures.size(); ++k)
            out << (k ? ", " : "") << jsonText(f.figures[k].name) << ": " << f.figures[k].value;
        out << "}}";
    }
    out << (r.findings.empty() ? "" : "\n") << "]}\n";
}

}  // namespace

int printCheck(const std::string& label, const Md3CheckReport& report, bool json, std::ostream& out) {
    if (json)
        printJson(label, report, out);
    else
        printText(label, report, out);
    return report.clean() ? kExitOk : kExitCheckFailed;
}

}  // namespace tess::cli
