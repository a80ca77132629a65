/*
 * Puts the results of an export and of the file check into text for the user. The export functions
 * each build one string: a "Wrote" line with the main figures, then details and warnings. The
 * checkVerdictText() overloads start with the file's figures and end with a sentence on whether
 * the engine loads it. Every further line begins with its own line break, so no text ends in one
 * and a caller can append another block after a blank line. Nothing here touches the disk or keeps
 * state; all figures come from the reports and bytes passed in.
 */
#include "app/export_messages.h"

#include <sstream>

#include "io/number_text.h"

namespace tess {

namespace {

// Only exactly 1 takes the singular, so zero reads "0 frames". The words carry their own leading
// space and any comma after them, which is why callers put nothing between the number and the
// word.
const char* plural(int64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// Each sequence written with its frames and their rate, and those left out to fit the budgets.
void sequenceLines(std::ostringstream& out, const GameReadyReport& r) {
    // Each heading appears only when its list has entries, so an export without sequences adds no
    // lines.
    if (!r.sequences.empty()) out << "\nSequences:";
    for (const GameReadySequenceFrames& s : r.sequences)
        out << "\n  " << s.name << ": " << s.frameCount << plural(s.frameCount, " frame", " frames") << ", "
            << trimmedText(s.framesPerSecond, 3) << " fps";
    // For the sequences left out, frameCount is shown as the number of frames wanted, not as
    // frames in the file.
    if (r.leftOut.empty()) return;
    out << "\nLeft out to fit the budgets:";
    for (const GameReadySequenceFrames& s : r.leftOut)
        out << "\n  " << s.name << " (" << s.frameCount << plural(s.frameCount, " frame", " frames") << " wanted)";
}

}  // namespace

// Stops at the shorter of the two: a geoset without a flag counts as not selected, and flags
// beyond the model's geosets are ignored. With 3 geosets and flags {1, 0, 1, 1} the count is 2.
int32_t selectedSurfaceCount(size_t geosetCount, std::span<const uint8_t> geosetSelected) {
    int32_t count = 0;
    for (size_t i = 0; i < geosetCount && i < geosetSelected.size(); ++i) count += geosetSelected[i] != 0;
    return count;
}

std::string plainExportText(const ExportSummary& s, const std::string& name) {
    std::ostringstream out;
    out << "Wrote " << name << ": " << s.surfaces << plural(s.surfaces, " surface, ", " surfaces, ") << s.frames
        << plural(s.frames, " frame, ", " frames, ") << s.bytes << " bytes";
    for (const Warning& w : s.warnings) out << "\n" << w.text;
    return out.str();
}

// Files that were written come first, then tags, fitting and sequences, and last the warnings and
// what failed. The frame tables and the skin can thus show up as a "Wrote" line near the top or as
// an error at the end, while the model itself is reported as written.
std::string gameReadyExportText(const WrittenExport& written, const std::string& name) {
    const GameReadyReport& r = written.package.report;
    std::ostringstream out;
    out << "Wrote " << name << " (game-ready): " << r.surfaceCount << plural(r.surfaceCount, " surface, ", " surfaces, ")
        << r.frameCount << plural(r.frameCount, " frame", " frames") << " in " << r.sequences.size()
        << plural(static_cast<int64_t>(r.sequences.size()), " sequence, ", " sequences, ") << r.fileSize << " bytes";
    for (const std::string& path : r.frameTablePaths) out << "\nWrote " << path;
    if (!written.skinPath.empty()) out << "\nWrote " << written.skinPath;
    if (!r.tags.empty()) out << "\n" << r.tags.size() << plural(static_cast<int64_t>(r.tags.size()), " tag", " tags");
    for (const GameReadyAdjustment& fitted : r.adjustments) out << "\nFitted: " << fitted.text;
    sequenceLines(out, r);
    for (const Warning& w : r.warnings) out << "\n" << w.text;
    for (const Error& failure : r.frameTableErrors) out << "\n" << frameTableWarning(failure);
    if (written.skinError) out << "\n" << written.skinError->message();
    return out.str();
}

// Names both the destination and the package, since the two can differ, and then lists every file
// under its path inside the package.
std::string packageExportText(const Package& package, const std::string& destination) {
    const GameReadyReport& r = package.report;
    std::ostringstream out;
    out << "Wrote " << destination << " (game package \"" << package.name << "\"): " << package.files.size()
        << plural(static_cast<int64_t>(package.files.size()), " file; ", " files; ") << r.surfaceCount
        << plural(r.surfaceCount, " surface, ", " surfaces, ") << r.frameCount << plural(r.frameCount, " frame", " frames")
        << " in " << r.sequences.size() << plural(static_cast<int64_t>(r.sequences.size()), " sequence", " sequences");
    // Sizes are those of the contents held in memory; inside a compressed archive a file may take
    // up less.
    for (const PackageFile& file : package.files) out << "\n  " << file.path << " (" << file.bytes.size() << " bytes)";
    for (const GameReadyAdjustment& fitted : r.adjustments) out << "\nFitted: " << fitted.text;
    sequenceLines(out, r);
    for (const Warning& w : r.warnings) out << "\n" << w.text;
    return out.str();
}

std::string playerExportText(const PlayerPackage& player, const std::string& destination) {
    const Package& package = player.package;
    std::ostringstream out;
    out << "Wrote " << destination << " (player model \"" << package.name << "\", scale " << generalText(player.scale, 6) << "): "
        << package.files.size() << plural(static_cast<int64_t>(package.files.size()), " file", " files");
    // The names are matched to player.triangles and player.frames by position: 0 is lower, 1 is
    // upper, 2 is head. Reordering this list would put the figures beside the wrong part.
    const char* parts[] = {"lower", "upper", "head"};
    for (size_t i = 0; i < 3; ++i)
        out << "\n  " << parts[i] << ".md3: " << player.triangles[i] << plural(player.triangles[i], " triangle, ", " triangles, ")
            << player.frames[i] << plural(player.frames[i], " frame", " frames");
    out << "\nAnimations:";
    for (const std::string& line : player.mapping) out << "\n  " << line;
    for (const PackageFile& file : package.files) out << "\n  " << file.path << " (" << file.bytes.size() << " bytes)";
    for (const Warning& w : package.report.warnings) out << "\n" << w.text;
    return out.str();
}

// Returns the first file that lies inside a folder and has a model's extension; one at the top
// level of the package is passed over. The pointer leads into package.files, so it is valid only
// while the package lives and that list is unchanged.
const PackageFile* packageModel(const Package& package) {
    for (const PackageFile& file : package.files)
        if (file.path.find('/') != std::string::npos && outputFormatOfPath(file.path)) return &file;
    return nullptr;
}

namespace {

// Two overloads under one name let verdict() serve both kinds of report, whose findings use
// different severity types.
const char* severityText(Md3Severity s) { return severityName(s); }
const char* severityText(CheckSeverity s) { return checkSeverityName(s); }

// The findings and the verdict, after the figures.
template <class Report>
void verdict(const Report& r, std::ostringstream& out) {
    // Findings are listed before the conclusion, so the last line of the text is always the
    // verdict.
    for (const auto& f : r.findings) out << "\n  " << severityText(f.severity) << ": " << f.message;
    // Refusal is tested first, so a file that does not load gets that sentence alone, whatever
    // clean() says. A clean report can still hold findings, and the last case then points the
    // reader to them.
    if (!r.loads())
        out << "\nThe engine refuses this file.";
    else if (!r.clean())
        out << "\nThe engine loads this file but gets some of it wrong.";
    else
        out << "\nThe engine loads this file" << (r.findings.empty() ? "." : " (see the warnings).");
}

}  // namespace

std::string checkVerdictText(const Md3CheckReport& r, const std::string& name) {
    std::ostringstream out;
    out << name << ": " << r.surfaceCount << plural(r.surfaceCount, " surface, ", " surfaces, ") << r.frameCount
        << plural(r.frameCount, " frame, ", " frames, ") << r.vertexCount << plural(r.vertexCount, " vertex, ", " vertices, ")
        << r.triangleCount << plural(r.triangleCount, " triangle", " triangles");
    verdict(r, out);
    return out.str();
}

// The name's extension picks the check, not the contents: a name that is not recognised as IQM,
// including one with no known extension, is checked as an MD3.
std::string checkVerdictText(std::span<const uint8_t> file, const std::string& name) {
    if (outputFormatOfPath(name) != OutputFormat::Iqm) return checkVerdictText(checkMd3(file), name);
    // An IQM is described by meshes and joints in place of surfaces, so it has its own line of
    // figures, but it shares the findings and the closing sentence.
    const IqmCheckReport r = checkIqm(file);
    std::ostringstream out;
    out << name << ": " << r.meshCount << plural(r.meshCount, " mesh, ", " meshes, ") << r.frameCount
        << plural(r.frameCount, " frame, ", " frames, ") << r.jointCount << plural(r.jointCount, " joint, ", " joints, ")
        << r.vertexCount << plural(r.vertexCount, " vertex, ", " vertices, ") << r.triangleCount
        << plural(r.triangleCount, " triangle", " triangles");
    verdict(r, out);
    return out.str();
}

}  // namespace tess
