/*
 * Writes a finished MD3 or IQM check report to a stream, as text or as one JSON object, and turns
 * it into an exit code. Each printCheck overload picks the text or JSON printer for its report
 * type; that printer writes the counts particular to the format, then hands over to templates that
 * both types share for the findings. The severityText overloads let those templates name either
 * format's severity. No state is kept between calls, and the exit code comes from clean() alone,
 * so text and JSON give the same one.
 */
#include "cli/check_print.h"

#include <ostream>

#include "cli/cli.h"
#include "cli/info.h"
#include "io/number_text.h"

namespace tess::cli {
namespace {

const char* plural(int64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// Divides by 2^20, not by a million: 1572864 bytes print as "1.5 MB".
std::string megabytes(int64_t bytes) { return fixedText(static_cast<double>(bytes) / (1 << 20), 1) + " MB"; }

const char* severityText(Md3Severity s) { return severityName(s); }
const char* severityText(CheckSeverity s) { return checkSeverityName(s); }

// Tests loads() before clean(), so that a refused file which is also not clean is never described
// as loading. Text and JSON both carry this wording.
template <class Report>
const char* verdict(const Report& r) {
    if (!r.loads()) return "the engine refuses this file";
    if (!r.clean()) return "the engine loads this file but gets some of it wrong";
    return "the engine loads this file";
}

// The verdict comes last, below the findings it sums up. It points to the warnings only when the
// report is clean yet has findings; otherwise the verdict already tells of the trouble.
template <class Report>
void printFindings(const std::string& label, const Report& r, std::ostream& out) {
    for (const auto& f : r.findings) out << "  " << severityText(f.severity) << ": " << f.message << "\n";
    out << label << ": " << verdict(r) << (r.clean() && !r.findings.empty() ? " (see the warnings)" : "") << "\n";
}

// Finishes an object its caller began: it opens with a comma and closes the outer brace, so at
// least one field must come before it and nothing may follow.
template <class Report>
void printJsonFindings(const Report& r, std::ostream& out) {
    out << ", \"findings\": [";
    for (size_t i = 0; i < r.findings.size(); ++i) {
        const auto& f = r.findings[i];
        // Strings pass through jsonText, but a figure's value is written bare, so it must print as
        // a valid JSON number.
        out << (i ? "," : "") << "\n  {\"severity\": " << jsonText(severityText(f.severity)) << ", \"code\": "
            << jsonText(f.code) << ", \"message\": " << jsonText(f.message) << ", \"figures\": {";
        for (size_t k = 0; k < f.figures.size(); ++k)
            out << (k ? ", " : "") << jsonText(f.figures[k].name) << ": " << f.figures[k].value;
        out << "}}";
    }
    // Without findings the array closes on the same line, as "findings": []}.
    out << (r.findings.empty() ? "" : "\n") << "]}\n";
}

void printText(const std::string& label, const Md3CheckReport& r, std::ostream& out) {
    // The nouns carry their own separators, and the last one ends the line. Zero takes the plural:
    // "0 surfaces, 1 frame, ".
    out << label << ": " << r.surfaceCount << plural(r.surfaceCount, " surface, ", " surfaces, ") << r.frameCount
        << plural(r.frameCount, " frame, ", " frames, ") << r.vertexCount << plural(r.vertexCount, " vertex, ", " vertices, ")
        << r.triangleCount << plural(r.triangleCount, " triangle\n", " triangles\n");
    // The opengl1 figure alone decides whether this line appears; at zero the opengl2 figure is
    // left out too.
    if (r.hunkBytesOpengl1 > 0)
        out << "  engine: " << megabytes(r.hunkBytesOpengl1) << " (opengl1) and " << megabytes(r.hunkBytesOpengl2)
            << " (opengl2) of the default 128 MB hunk; largest surface " << r.largestVertexFrames << " vertex-frames\n";
    printFindings(label, r, out);
}

void printText(const std::string& label, const IqmCheckReport& r, std::ostream& out) {
    out << label << ": " << r.meshCount << plural(r.meshCount, " mesh, ", " meshes, ") << r.frameCount
        << plural(r.frameCount, " frame, ", " frames, ") << r.jointCount << plural(r.jointCount, " joint, ", " joints, ")
        << r.animCount << plural(r.animCount, " animation, ", " animations, ") << r.vertexCount
        << plural(r.vertexCount, " vertex, ", " vertices, ") << r.triangleCount << plural(r.triangleCount, " triangle\n", " triangles\n");
    if (r.hunkBytesOpengl1 > 0)
        out << "  engine: " << megabytes(r.hunkBytesOpengl1) << " (opengl1) and " << megabytes(r.hunkBytesOpengl2)
            << " (opengl2) of the default 128 MB hunk\n";
    printFindings(label, r, out);
}

void printJson(const std::string& label, const Md3CheckReport& r, std::ostream& out) {
    // A bool streamed directly would print as 1 or 0 by default, not as a JSON true or false.
    const auto flag = [](bool b) { return b ? "true" : "false"; };
    // Unlike the text, the JSON keeps the hunk figures even when they are zero, so its fields are
    // the same for every MD3 file.
    out << "{\"file\": " << jsonText(label) << ", \"loads\": " << flag(r.loads()) << ", \"clean\": " << flag(r.clean())
        << ", \"verdict\": " << jsonText(verdict(r)) << ", \"frames\": " << r.frameCount << ", \"surfaces\": "
        << r.surfaceCount << ", \"tags\": " << r.tagCount << ", \"vertices\": " << r.vertexCount
        << ", \"triangles\": " << r.triangleCount << ", \"hunkBytesOpengl1\": " << r.hunkBytesOpengl1
        << ", \"hunkBytesOpengl2\": " << r.hunkBytesOpengl2 << ", \"largestVertexFrames\": " << r.largestVertexFrames;
    printJsonFindings(r, out);
}

void printJson(const std::string& label, const IqmCheckReport& r, std::ostream& out) {
    const auto flag = [](bool b) { return b ? "true" : "false"; };
    out << "{\"file\": " << jsonText(label) << ", \"format\": \"iqm\", \"loads\": " << flag(r.loads()) << ", \"clean\": "
        << flag(r.clean()) << ", \"verdict\": " << jsonText(verdict(r)) << ", \"frames\": " << r.frameCount
        << ", \"meshes\": " << r.meshCount << ", \"joints\": " << r.jointCount << ", \"anims\": " << r.animCount
        << ", \"vertices\": " << r.vertexCount << ", \"triangles\": " << r.triangleCount
        << ", \"hunkBytesOpengl1\": " << r.hunkBytesOpengl1 << ", \"hunkBytesOpengl2\": " << r.hunkBytesOpengl2;
    printJsonFindings(r, out);
}

}  // namespace

int printCheck(const std::string& label, const Md3CheckReport& report, bool json, std::ostream& out) {
    if (json)
        printJson(label, report, out);
    else
        printText(label, report, out);
    // A file that loads but is not clean still fails the check; loads() only affects what is
    // printed.
    return report.clean() ? kExitOk : kExitCheckFailed;
}

int printCheck(const std::string& label, const IqmCheckReport& report, bool json, std::ostream& out) {
    if (json)
        printJson(label, report, out);
    else
        printText(label, report, out);
    return report.clean() ? kExitOk : kExitCheckFailed;
}

}  // namespace tess::cli
