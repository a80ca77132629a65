/*
 * Turns the figures gathered from an MD3 file into findings about how an engine would cope with
 * it, and appends them to the caller's report. The zone is judged surface by surface, the hunk on
 * totals over the checked surfaces, and the scale on the bounds of all positions. The helpers
 * share no state beyond the report, and none reads the file's bytes. Limits apart from the
 * collapsed extent come from the included headers.
 */
#include "md3/md3_check_engine.h"

#include <algorithm>

#include "io/number_text.h"
#include "md3/engine_budget.h"
#include "md3/md3_format.h"

namespace tess::md3 {
namespace {

// Counts 2^20 bytes to the megabyte, so 1572864 bytes read as 1.5 MB.
std::string megabytes(int64_t bytes) { return fixedText(static_cast<double>(bytes) / (1 << 20), 1) + " MB"; }

// Below this extent in every axis (2 units) a model is a speck, whatever it was meant to be.
constexpr int32_t kCollapsedExtent = 2 * 64;

// Each surface is tested alone, because the limit is on one allocation and not on their sum. A
// surface gets at most one finding: the margin warning is tried only when the fatal test fails.
void checkZone(const EngineFigures& f, Md3CheckReport& report) {
    std::vector<Md3Finding>& out = report.findings;
    for (const CheckedSurface& s : f.checked) {
        const int64_t vertexFrames = blockSize(s.vertices, s.frames);
        report.largestVertexFrames = std::max(report.largestVertexFrames, vertexFrames);
        const int64_t bytes = zoneBytes(s.vertices, s.frames);
        // Built once for both findings; the branches exclude each other, so the list is moved from
        // at most once.
        std::vector<Md3Figure> figures = {{"vertexFrames", vertexFrames}, {"zoneBytes", bytes},
                                          {"limitVertexFrames", kZoneFailVertexFrames}, {"marginVertexFrames", kZoneVertexFrames}};
        if (bytes > kZoneFailBytes)
            out.push_back({Md3Severity::Fatal,
                           s.label + " has " + std::to_string(vertexFrames) + " vertex-frames: renderer opengl2 ends the engine " +
                               "loading it (one zone allocation of " + megabytes(bytes) + "; about " +
                               std::to_string(kZoneFailVertexFrames) + " vertex-frames fit the default zone).",
                           "zone-limit", std::move(figures)});
        else if (vertexFrames > kZoneVertexFrames)
            out.push_back({Md3Severity::Warning,
                           s.label + " has " + std::to_string(vertexFrames) + " vertex-frames, close to the " +
                               std::to_string(kZoneFailVertexFrames) + " at which renderer opengl2 ends the engine.",
                           "zone-margin", std::move(figures)});
    }
}

// The header's frame, tag and surface counts go in beside sums over the checked surfaces. Each
// renderer is compared with its own free figure, so one model can give two fatal findings.
void checkHunk(const EngineFigures& f, Md3CheckReport& report) {
    std::vector<Md3Finding>& out = report.findings;
    int64_t vertices = 0, triangles = 0, shaders = 0;
    for (const CheckedSurface& s : f.checked) vertices += s.vertices, triangles += s.triangles, shaders += s.shaders;
    const HunkUse use = hunkUse(f.fileSize, f.frames, f.tags, f.surfaces, vertices, triangles, shaders);
    report.hunkBytesOpengl1 = use.opengl1;
    report.hunkBytesOpengl2 = use.opengl2;
    const struct {
        const char* renderer;
        int64_t bytes, free;
    } renderers[] = {{"opengl1", use.opengl1, kHunkFreeOpengl1}, {"opengl2", use.opengl2, kHunkFreeOpengl2}};
    bool refused = false;
    for (const auto& r : renderers) {
        // A need exactly equal to the free bytes still fits.
        if (r.bytes <= r.free) continue;
        refused = true;
        out.push_back({Md3Severity::Fatal,
                       std::string("Renderer ") + r.renderer + " needs " + megabytes(r.bytes) +
                           " of the hunk to load the model; a player's default 128 MB hunk has about " + megabytes(r.free) +
                           " left beside even a small map (\"Hunk_Alloc failed\").",
                       std::string("hunk-") + r.renderer, {{"hunkBytes", r.bytes}, {"freeBytes", r.free}, {"defaultHunkBytes", kDefaultHunkBytes}}});
    }
    // Skipped after a refusal, which already tells the user more than this warning would.
    if (!refused && use.peak() > kDefaultMemoryBudgetBytes)
        out.push_back({Md3Severity::Warning,
                       "The model needs " + megabytes(use.opengl1) + " of the hunk in renderer opengl1 and " +
                           megabytes(use.opengl2) + " in opengl2, more than the " + megabytes(kDefaultMemoryBudgetBytes) +
                           " that leave a player's default 128 MB for a large map.",
                       "hunk-share",
                       {{"opengl1Bytes", use.opengl1}, {"opengl2Bytes", use.opengl2}, {"budgetBytes", kDefaultMemoryBudgetBytes}}});
}

}  // namespace

void addEngineFindings(const EngineFigures& f, Md3CheckReport& report) {
    std::vector<Md3Finding>& out = report.findings;
    // Tests the header's count, so surfaces that are declared but absent from the checked list do
    // not count as none.
    if (f.surfaces == 0)
        out.push_back({Md3Severity::Wrong, "The model has no surfaces: the engine loads it and draws nothing.", "no-surfaces",
                       {{"surfaces", 0}}});
    checkZone(f, report);
    checkHunk(f, report);
    // Without a position the bounds keep their inverted defaults, the extent stays 0, and the
    // model would be reported as a speck.
    if (f.anyPosition) {
        int32_t extent = 0;
        // The largest axis decides, so a flat but wide model passes. An extent of 127 is reported
        // as 1.984 units; 128 is not reported.
        for (int k = 0; k < 3; ++k) extent = std::max(extent, f.highest[k] - f.lowest[k]);
        if (extent < kCollapsedExtent)
            out.push_back({Md3Severity::Warning,
                           "Every position of every frame lies within " + fixedText(extent / kXyzScale, 6).substr(0, 5) +
                               " units: the model was scaled to a speck (a player stands about 56 units tall).",
                           "collapsed-scale", {{"extent64", extent}}});
    }
}

}  // namespace tess::md3
