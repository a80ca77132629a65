#include "md3/game_ready.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "anim/fast_pose.h"
#include "md3/frame_table.h"
#include "md3/game_ready_frames.h"
#include "md3/md3_format.h"
#include "md3/frame_budget.h"
#include "md3/game_ready_plan.h"
#include "md3/game_ready_surfaces.h"
#include "md3/game_ready_writer.h"
#include "io/file_io.h"

namespace tess {
namespace {

using md3::GeosetFrames;
using md3::SequencePlan;
using md3::Surface;
using md3::VertexSample;

std::string formatScale(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", s);
    return text;
}

bool isAbsoluteGamePath(const std::string& s) {
    if (s.empty()) return false;
    if (s[0] == '/' || s[0] == '\\') return true;
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

GameReadyImage failure(std::string message) {
    GameReadyImage image;
    image.report.ok = false;
    image.report.error = std::move(message);
    return image;
}


constexpr const char* kTooLarge =
    "The model would need an MD3 file larger than 2 GiB, which the format cannot address; export fewer sequences or "
    "geosets.";

// The selected geosets that have something to draw; a geoset without triangles would only be a
// surface for the skins to name.
std::vector<GeosetFrames> exportedGeosets(const MdxDocument& model, const std::vector<uint8_t>& selected) {
    const size_t available = model.geosets.size();
    std::vector<GeosetFrames> sources;
    for (size_t g = 0; g < available; ++g) {
        if (!selected.empty() && (g >= selected.size() || !selected[g])) continue;
        const Geoset& geoset = model.geosets[g];
        const size_t v = geoset.bindVertices.size();
        const size_t indexTotal = geoset.indices.size();
        if (v == 0 || indexTotal < 3) continue;
        GeosetFrames& source = sources.emplace_back();
        source.geoset = static_cast<int32_t>(g);
        source.vertexCount = v;
    }
    return sources;
}

// Poses every frame once and keeps, for each exported geoset, every vertex's quantised position,
// encoded normal and visibility.
void poseFrames(AnimationState& model, const std::vector<SequencePlan>& plans, bool bakeVisibility,
                md3::Quantiser& quantise, std::vector<GeosetFrames>& sources) {
    model.visibilityAnimationEnabled = bakeVisibility ? 1 : 0;
    FastPoser poser(model);
    poser.setCaptureVertexMatrices(true);
    size_t frame = 0;
    for (const SequencePlan& plan : plans) {
        if (!plan.bindPose) model.selectSequence(plan.index);
        for (int64_t j = 0; j < plan.frameCount; ++j, ++frame) {
            if (!plan.bindPose) poser.poseAtTime(md3::sampleTime(plan.start, plan.end, plan.frameCount, j));
            for (GeosetFrames& source : sources) {
                const Geoset& geoset = model.document().geosets[static_cast<size_t>(source.geoset)];
                const std::vector<GeosetVertex>& posedVertices = model.vertices[static_cast<size_t>(source.geoset)];
                const std::span<const D3DXMATRIX> matrices =
                    plan.bindPose ? std::span<const D3DXMATRIX>{} : poser.vertexMatrices(source.geoset);
                const bool haveMatrices = matrices.size() >= source.vertexCount;
                VertexSample* out = source.samples.data() + frame * source.vertexCount;
                for (size_t v = 0; v < source.vertexCount; ++v) {
                    const GeosetVertex& bind = geoset.bindVertices[v];
                    const GeosetVertex& posed = plan.bindPose ? bind : posedVertices[v];
                    for (int k = 0; k < 3; ++k) out[v].xyz[k] = quantise(posed.position[k]);
                    out[v].normal = md3::posedNormal(bind.normal, haveMatrices ? &matrices[v] : nullptr);
                    if (!plan.bindPose && bakeVisibility && (posed.color >> 24) < md3::kHiddenAlpha) {
                        if (source.hidden.empty()) source.hidden.assign(source.samples.size(), 0);
                        source.hidden[frame * source.vertexCount + v] = 1;
                    }
                }
            }
        }
    }
}

constexpr const char* kNothingToDraw =
    "The model has nothing to draw: none of the exported geosets has a triangle (a model of particles, ribbons or "
    "lights only), and the engine would load an empty model; nothing was written.";

// Rounds of posing again to fit (scale, then frames); the budget's figures converge in one or two.
constexpr int kFitRounds = 6;

// Empty when the options can be used, else why not.
std::string checkOptions(const GameReadyOptions& o) {
    if (!std::isfinite(o.scale) || o.scale <= 0) return "The scale must be a number above zero.";
    if (!std::isfinite(o.height) || o.height < 0) return "The height must be a number above zero.";
    if (!std::isfinite(o.framesPerSecond) || o.framesPerSecond <= 0 || o.framesPerSecond > 1000)
        return "The frame rate must be above zero and at most 1000 frames per second.";
    if (o.frameBudget < 1) return "The frame budget must be at least one frame.";
    if (o.memoryBudget < 1) return "The memory budget must be above zero.";
    if (o.maxFrames < 1) return "The frame limit must be at least one frame.";
    if (std::string why = checkGameShaderName(o.shader); !why.empty()) return why;
    for (const std::string& shader : o.geosetShaders)
        if (std::string why = checkGameShaderName(shader); !why.empty()) return why;
    return {};
}

// From the lowest to the highest bind vertex of the exported geosets (z is up); 0 without any.
double bindHeight(const MdxDocument& model, const std::vector<GeosetFrames>& sources) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const GeosetFrames& source : sources)
        for (const GeosetVertex& v : model.geosets[static_cast<size_t>(source.geoset)].bindVertices)
            if (std::isfinite(v.position[2])) lo = std::min<double>(lo, v.position[2]), hi = std::max<double>(hi, v.position[2]);
    return hi > lo ? hi - lo : 0;
}

// Whether the frame records and every geoset's vertex frames fit the format's offsets.
bool fitsOffsets(const std::vector<GeosetFrames>& sources, int64_t frames) {
    uint64_t vertexTotal = 0;
    for (const GeosetFrames& source : sources) vertexTotal += source.vertexCount;
    const int64_t framesEnd = md3::surfacesOffset(frames);
    const int64_t vertexFrames = md3::blockSize(md3::kVertexSize, static_cast<int64_t>(vertexTotal), frames);
    return md3::addressable(framesEnd) && md3::addressable(vertexFrames) && md3::addressable(framesEnd + vertexFrames);
}

void assignShaders(std::vector<Surface>& surfaces, const std::vector<GeosetFrames>& sources, const GameReadyOptions& o) {
    for (Surface& surface : surfaces) {
        const auto geoset = static_cast<size_t>(sources[surface.pieces.front().source].geoset);
        surface.shader = o.geosetShaders.empty()         ? o.shader
                         : geoset < o.geosetShaders.size() ? o.geosetShaders[geoset]
                                                           : std::string();
    }
}

std::string scaleSummary(const md3::Quantiser& q, double scale, double fitted) {
    const double reach = std::max(q.maxPositive, q.maxNegative) * scale;
    return "Positions reach " + formatScale(reach) + " units from the origin at scale " + formatScale(scale) +
           ", beyond the 512 an MD3 holds; the whole model was scaled by " + formatScale(fitted) + " instead.";
}

// The most frames the surfaces may have: within opengl2's zone per surface (zone), and then within
// the hunk share (hunk); each with what the frames would pass, for the summary.
struct MemoryFit {
    int64_t zone = 0, hunk = 0;
    std::string zoneReason, hunkReason;
};
MemoryFit fitMemory(const std::vector<Surface>& surfaces, int64_t frames, int64_t budget) {
    int64_t largest = 1, vertices = 0, triangles = 0, shaders = 0;
    for (const Surface& s : surfaces) {
        largest = std::max<int64_t>(largest, static_cast<int64_t>(s.vertexCount()));
        vertices += static_cast<int64_t>(s.vertexCount());
        triangles += static_cast<int64_t>(s.triangleCount());
        shaders += s.shader.empty() ? 0 : 1;
    }
    const auto hunk = [&](int64_t f) {
        const int64_t size = md3::layoutGameReady(surfaces, f).size;
        return md3::hunkUse(size, f, 0, static_cast<int64_t>(surfaces.size()), vertices, triangles, shaders).peak();
    };
    MemoryFit fit{std::min(frames, std::max<int64_t>(1, md3::kZoneVertexFrames / largest)), frames, {}, {}};
    fit.zoneReason = "x " + std::to_string(largest) + " vertices of the largest surface pass the " +
                     std::to_string(md3::kZoneVertexFrames) + " vertex-frames a surface may have (renderer opengl2 fails near " +
                     std::to_string(md3::kZoneFailVertexFrames) + ")";
    if (hunk(frames) > budget) {
        int64_t lo = 1, hi = frames;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo + 1) / 2;
            if (hunk(mid) <= budget) lo = mid; else hi = mid - 1;
        }
        fit.hunk = lo;
        fit.hunkReason = "need " + formatScale(static_cast<double>(hunk(frames)) / (1 << 20)) +
                         " MB of the engine's hunk to load, more than the memory budget of " +
                         formatScale(static_cast<double>(budget) / (1 << 20)) + " MB";
    }
    return fit;
}

// What the engine or its skins still cannot hold once the budget did what it could.
void addLimitWarnings(GameReadyReport& report, const md3::Quantiser& quantise, const md3::GameReadyLayout& layout,
                      const std::vector<Surface>& surfaces) {
    if (report.surfaceCount > md3::kMaxSurfaces)
        report.warnings.push_back("The model needs " + std::to_string(report.surfaceCount) +
                                  " surfaces; the engine's skins hold at most 32.");
    if (report.frameCount > md3::kMaxFrames)
        report.warnings.push_back("The model has " + std::to_string(report.frameCount) +
                                  " frames; the MD3 format holds at most 1024.");
    for (const Surface& s : surfaces)
        if (static_cast<int64_t>(s.vertexCount()) * layout.frames > md3::kZoneVertexFrames) {
            report.warnings.push_back("Surface \"" + s.name + "\" has " + std::to_string(s.vertexCount() * static_cast<size_t>(layout.frames)) +
                                      " vertex-frames; renderer opengl2 may fail to load more than " +
                                      std::to_string(md3::kZoneVertexFrames) + ".");
            break;
        }
    if (quantise.clamped > 0)
        report.warnings.push_back(std::to_string(quantise.clamped) +
                                  " coordinate values lie outside the 16-bit range (about 512 units either way) and were "
                                  "clamped; a scale of " +
                                  formatScale(report.largestUnclampedScale) + " or less avoids that.");
    if (quantise.nonFinite > 0)
        report.warnings.push_back(std::to_string(quantise.nonFinite) +
                                  " coordinate values came out of the animation as no finite number; they were "
                                  "written as 0 or as the field's largest value.");
}

}  // namespace

std::string checkGameShaderName(const std::string& shader) {
    if (shader.empty()) return {};
    if (shader.size() >= md3::kNameSize)
        return "The shader name \"" + shader + "\" has " + std::to_string(shader.size()) +
               " characters; the engine keeps names of at most 63.";
    if (isAbsoluteGamePath(shader))
        return "The shader name \"" + shader +
               "\" is an absolute path; give a path inside the game's folders, such as models/mymodel/skin.tga.";
    if (shader.find('\\') != std::string::npos)
        return "The shader name \"" + shader + "\" contains a backslash; game paths use forward slashes.";
    if (shader == ".." || shader.starts_with("../") || shader.find("/../") != std::string::npos ||
        shader.ends_with("/.."))
        return "The shader name \"" + shader + "\" leaves the game's folders (\"..\"); give a path inside them.";
    return {};
}

std::string animationCfgPath(const std::string& outputPath) {
    std::string stem = outputPath;
    const size_t slash = stem.find_last_of('/');
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
    return stem + ".animation.cfg";
}

std::string frameGroupsPath(const std::string& outputPath) { return outputPath + ".framegroups"; }

GameReadyImage buildGameReadyMd3(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options) {
    const MdxDocument& model = *document;
    if (std::string why = checkOptions(options); !why.empty()) return failure(why);
    const size_t sequencesAvailable = model.sequences.size();
    std::vector<int32_t> chosen = options.sequences;
    if (chosen.empty())
        for (size_t s = 0; s < sequencesAvailable; ++s) chosen.push_back(static_cast<int32_t>(s));
    for (int32_t s : chosen)
        if (s < 0 || static_cast<size_t>(s) >= sequencesAvailable)
            return failure("The model has no sequence " + std::to_string(s) + ".");

    GameReadyImage image;
    GameReadyReport& report = image.report;
    const double fps = options.framesPerSecond;
    std::vector<SequencePlan> plans = md3::planSequences(model, chosen, fps, report.warnings);
    const std::vector<int64_t> wanted = md3::frameCounts(plans);
    md3::setFrameCounts(plans, md3::fitFrameBudget(wanted, options.frameBudget), fps);
    if (md3::frameCounts(plans) != wanted)
        report.adjustments.push_back({GameReadyAdjustment::Kind::Frames,
                                      md3::thinningSummary(plans, wanted, "at " + formatScale(fps) +
                                                                              " fps pass the frame budget of " +
                                                                              std::to_string(options.frameBudget))});
    if (const int64_t frames = md3::totalFrames(plans); frames > options.maxFrames)
        return failure("The model would have " + std::to_string(frames) + " frames, more than the limit of " +
                       std::to_string(options.maxFrames) + " that guards against damaged files; nothing was written.");

    const std::vector<GeosetFrames> exported = exportedGeosets(model, options.geosetSelected);
    if (exported.empty()) return failure(kNothingToDraw);
    double scale = options.scale;
    if (options.height > 0) {
        const double height = bindHeight(model, exported);
        if (!(height > 0)) return failure("The bind pose has no height to scale to " + formatScale(options.height) + " units.");
        scale = options.height / height;
    }

    // Posed again when the scale or the frames must change to fit: each round lowers one of them.
    md3::Quantiser quantise;
    std::vector<GeosetFrames> sources;
    std::vector<Surface> surfaces;
    size_t merged = 0;
    for (int round = 0;; ++round) {
        const auto frameCount = static_cast<size_t>(md3::totalFrames(plans));
        // Refused before anything is allocated: the samples alone are as large as the vertex frames.
        if (!fitsOffsets(exported, md3::totalFrames(plans))) return failure(kTooLarge);
        sources = exported;
        for (GeosetFrames& source : sources) source.samples.resize(source.vertexCount * frameCount);
        quantise = md3::Quantiser{.scale = scale};
        AnimationState state(document);
        poseFrames(state, plans, options.bakeVisibility, quantise, sources);
        std::vector<std::string> surfaceWarnings;
        surfaces = md3::buildSurfaces(model, sources, frameCount, surfaceWarnings);
        if (surfaces.empty()) return failure(kNothingToDraw);
        assignShaders(surfaces, sources, options);
        merged = md3::mergeSurfaces(surfaces, sources, frameCount, md3::kMaxSurfaces);
        if (round >= kFitRounds) {
            report.warnings.insert(report.warnings.end(), surfaceWarnings.begin(), surfaceWarnings.end());
            break;
        }
        if (options.fitScale && quantise.clamped > 0) {
            const double fitted = md3::largestUnclampedScale(quantise.maxPositive, quantise.maxNegative);
            if (fitted > 0 && fitted < scale) {
                report.adjustments.push_back({GameReadyAdjustment::Kind::Scale, scaleSummary(quantise, scale, fitted)});
                scale = fitted;
                continue;
            }
        }
        const MemoryFit memory = fitMemory(surfaces, md3::totalFrames(plans), options.memoryBudget);
        const auto thin = [&](int64_t limit, GameReadyAdjustment::Kind kind, const std::string& reason) {
            const std::vector<int64_t> before = md3::frameCounts(plans);
            if (limit >= md3::totalFrames(plans)) return false;
            md3::setFrameCounts(plans, md3::fitFrameBudget(before, limit), fps);
            if (md3::frameCounts(plans) == before) return false;
            report.adjustments.push_back({kind, md3::thinningSummary(plans, before, reason)});
            return true;
        };
        if (thin(memory.zone, GameReadyAdjustment::Kind::Zone, memory.zoneReason) ||
            thin(memory.hunk, GameReadyAdjustment::Kind::Memory, memory.hunkReason))
            continue;
        report.warnings.insert(report.warnings.end(), surfaceWarnings.begin(), surfaceWarnings.end());
        break;
    }
    const int64_t frames = md3::totalFrames(plans);
    if (merged > 0)
        report.adjustments.push_back({GameReadyAdjustment::Kind::Surfaces,
                                      std::to_string(surfaces.size() + merged) + " surfaces pass the 32 skins hold; " +
                                          "pieces of one shader and the same visibility were packed into " +
                                          std::to_string(surfaces.size()) + "."});
    for (const Surface& surface : surfaces)
        report.surfaces.push_back({surface.name, sources[surface.pieces.front().source].geoset, surface.shader});

    const md3::GameReadyLayout layout = md3::layoutGameReady(surfaces, frames);
    if (!md3::addressable(layout.size)) return failure(kTooLarge);
    std::vector<std::string> frameNames;
    frameNames.reserve(static_cast<size_t>(frames));
    for (const SequencePlan& plan : plans) frameNames.insert(frameNames.end(), static_cast<size_t>(plan.frameCount), plan.frames.name);
    md3::MemoryOutput out(static_cast<size_t>(layout.size));
    md3::writeGameReady(model, sources, surfaces, layout, options.modelName.empty() ? model.modelName : options.modelName,
                        frameNames, out);
    image.md3 = std::move(out.bytes);

    report.ok = true;
    report.scale = scale;
    report.surfaceCount = static_cast<int32_t>(surfaces.size());
    report.frameCount = static_cast<int32_t>(frames);
    for (const Surface& s : surfaces) {
        report.vertexCount += static_cast<int32_t>(s.vertexCount());
        report.triangleCount += static_cast<int32_t>(s.triangleCount());
    }
    report.fileSize = image.md3.size();
    report.clampedValues = quantise.clamped;
    report.largestUnclampedScale = md3::largestUnclampedScale(quantise.maxPositive, quantise.maxNegative);
    for (const SequencePlan& plan : plans) report.sequences.push_back(plan.frames);
    addLimitWarnings(report, quantise, layout, surfaces);

    image.animationCfg = md3::animationCfgText(report.sequences);
    image.frameGroups = md3::frameGroupsText(report.sequences);
    return image;
}

GameReadyReport exportGameReadyMd3(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                   const std::string& outputPath) {
    GameReadyImage image = buildGameReadyMd3(document, options);
    GameReadyReport report = std::move(image.report);
    if (!report.ok) return report;

    // Nothing when the file was written, else why not.
    const auto writeFile = [](const std::string& path, std::span<const uint8_t> bytes) -> std::optional<Error> {
        AtomicFileWriter writer(path);
        writer.write(bytes);
        if (!failed(writer.commit())) return std::nullopt;
        return writer.error().value_or(Error(ErrorCode::CannotWrite, path));
    };
    if (std::optional<Error> why = writeFile(outputPath, image.md3)) {
        report.ok = false;
        report.error = why->message();
        report.fileError = std::move(why);
        return report;
    }
    if (options.writeFrameTables) {
        const std::pair<std::string, const std::string*> tables[] = {
            {animationCfgPath(outputPath), &image.animationCfg}, {frameGroupsPath(outputPath), &image.frameGroups}};
        for (const auto& [path, text] : tables) {
            const auto* data = reinterpret_cast<const uint8_t*>(text->data());
            if (const std::optional<Error> why = writeFile(path, {data, text->size()}))
                report.warnings.push_back("The frame table " + path + " could not be written" +
                                          (why->reason.empty() ? "" : ": " + why->reason) + ".");
            else
                report.frameTablePaths.push_back(path);
        }
    }
    return report;
}

}  // namespace tess
