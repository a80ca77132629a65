#include "md3/game_ready.h"
#include "md3/engine_budget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "export/attachment_tags.h"
#include "export/drawn_extent.h"
#include "export/exported_meshes.h"
#include "export/frame_table.h"
#include "md3/game_ready_frames.h"
#include "md3/md3_format.h"
#include "export/frame_budget.h"
#include "md3/game_ready_fit.h"
#include "md3/game_ready_passes.h"
#include "export/sequence_plan.h"
#include "md3/game_ready_surfaces.h"
#include "md3/game_ready_sampler.h"
#include "md3/game_ready_writer.h"
#include "md3/positioned_output.h"
#include "io/file_io.h"
#include "io/number_text.h"

namespace tess {
namespace {

using md3::GeosetFrames;
using md3::Surface;
using md3::VertexSample;

std::string formatScale(double s) { return generalText(s, 4); }

constexpr const char* kTooLarge =
    "The model would need an MD3 file larger than 2 GiB, which the format cannot address; export fewer sequences or "
    "geosets.";

constexpr const char* kNothingToDraw =
    "The model has nothing to draw: none of the exported geosets has a triangle (a model of particles, ribbons or "
    "lights only), and the engine would load an empty model; nothing was written.";

// Rounds of posing again to fit (scale, then frames); the budget's figures converge in one or two.
constexpr int kFitRounds = 6;

// Whether the frame records and every geoset's vertex frames fit the format's offsets.
bool fitsOffsets(const std::vector<GeosetFrames>& sources, int64_t frames) {
    // An early test, made before any frame is posed: it counts the frame records and vertex frames
    // alone, so passing it does not prove that the whole file fits. prepare tests the full size
    // once the layout is known. The sum is formed only if both terms pass by themselves.
    uint64_t vertexTotal = 0;
    for (const GeosetFrames& source : sources) vertexTotal += source.vertexCount;
    const int64_t framesEnd = md3::surfacesOffset(frames);
    const int64_t vertexFrames = md3::blockSize(md3::kVertexSize, static_cast<int64_t>(vertexTotal), frames);
    return md3::addressable(framesEnd) && md3::addressable(vertexFrames) && md3::addressable(framesEnd + vertexFrames);
}

void assignShaders(std::vector<Surface>& surfaces, const std::vector<GeosetFrames>& sources, const std::vector<std::string>& shaders) {
    for (Surface& surface : surfaces) surface.shader = shaders[sources[surface.pieces.front().source].run];
}

// The most frames the surfaces may have: within opengl2's zone per surface (zone), and then within
// the hunk share (hunk); each with what the frames would pass, for the summary.
struct MemoryFit {
    int64_t zone = 0, hunk = 0;
    std::string zoneReason, hunkReason;
    std::string zoneHolds, hunkHolds;  // what holds that many frames, for the sequences left out
};
MemoryFit fitMemory(const std::vector<Surface>& surfaces, int64_t frames, int64_t tags, int64_t budget) {
    int64_t largest = 1, vertices = 0, triangles = 0, shaders = 0;
    for (const Surface& s : surfaces) {
        largest = std::max<int64_t>(largest, static_cast<int64_t>(s.vertexCount()));
        vertices += static_cast<int64_t>(s.vertexCount());
        triangles += static_cast<int64_t>(s.triangleCount());
        shaders += s.shader.empty() ? 0 : 1;
    }
    const auto hunk = [&](int64_t f) {
        const int64_t size = md3::layoutGameReady(surfaces, f, tags).size;
        return md3::hunkUse(size, f, tags, static_cast<int64_t>(surfaces.size()), vertices, triangles, shaders).peak();
    };
    MemoryFit fit{std::min(frames, std::max<int64_t>(1, md3::kZoneVertexFrames / largest)), frames, {}, {}, {}, {}};
    fit.zoneHolds = "the " + std::to_string(md3::kZoneVertexFrames / largest) + " frames that the " +
                    std::to_string(largest) + " vertices of the largest surface may have";
    fit.hunkHolds = "the memory budget of " + formatScale(static_cast<double>(budget) / (1 << 20)) + " MB holds";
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
// quantise: what the drawn positions did outside the sequences whose clamping the fit chose.
void addLimitWarnings(GameReadyReport& report, const md3::Quantiser& quantise, const md3::GameReadyLayout& layout,
                      const std::vector<Surface>& surfaces) {
    if (report.surfaceCount > md3::kMaxSurfaces)
        report.warnings.emplace_back(WarningCode::GameReady, "The model needs " + std::to_string(report.surfaceCount) +
                                                                 " surfaces; the engine's skins hold at most 32.");
    if (report.frameCount > md3::kMaxFrames)
        report.warnings.emplace_back(WarningCode::GameReady, "The model has " + std::to_string(report.frameCount) +
                                                                 " frames; the MD3 format holds at most 1024.");
    for (const Surface& s : surfaces)
        if (static_cast<int64_t>(s.vertexCount()) * layout.frames > md3::kZoneVertexFrames) {
            report.warnings.emplace_back(WarningCode::GameReady,
                                         "Surface \"" + s.name + "\" has " +
                                             std::to_string(s.vertexCount() * static_cast<size_t>(layout.frames)) +
                                             " vertex-frames; renderer opengl2 may fail to load more than " +
                                             std::to_string(md3::kZoneVertexFrames) + ".");
            break;
        }
    if (quantise.clamped > 0)
        report.warnings.emplace_back(WarningCode::Clamped,
                                     std::to_string(quantise.clamped) +
                                         " coordinate values lie outside the 16-bit range (about 512 units either way) and were "
                                         "clamped; a scale of " +
                                         formatScale(report.largestUnclampedScale) + " or less avoids that.");
    if (quantise.nonFinite > 0)
        report.warnings.emplace_back(WarningCode::NonFinite,
                                     std::to_string(quantise.nonFinite) +
                                         " coordinate values came out of the animation as no finite number; they were "
                                         "written as 0 or as the field's largest value.");
}

// Everything the file needs before its first byte: the frames, the scale, the surfaces and where
// each part goes. report.ok stays false, with error saying why, when the export is refused.
struct Prepared {
    GameReadyReport report;
    std::vector<SequencePlan> plans;
    std::vector<size_t> clampedPlans;  // whose drawn positions the scale fit chose to clamp
    std::vector<int32_t> geosets;  // exported, in order
    DrawPlan draws;                // what each of them draws in each frame of the plans
    std::vector<std::string> shaders;  // per run of draws
    std::vector<GeosetFrames> sources;  // one per run of draws
    std::vector<Surface> surfaces;
    // Set after the fitting loop has settled the surfaces and frame counts; a refused export may
    // leave it at its defaults.
    md3::GameReadyLayout layout;
    // Starts as options.scale, may be replaced by the one that gives the requested height, and can
    // then be lowered by the fitting loop.
    double scale = 1;
    std::shared_ptr<GameReadyFrameHooks> hooks;  // the tags (and a player part's changes); may be null
    int64_t tagsPerFrame = 0;
    md3::FrameChunks chunks;  // how the last survey shared out the frames
};

Prepared refused(Refusal why, std::string message) {
    Prepared p;
    p.report.error = std::move(message);
    p.report.refusal = why;
    return p;
}

md3::FramePassOptions passOptions(const GameReadyOptions& options, const Prepared& p, int64_t offset, int64_t total) {
    md3::FramePassOptions o{.draws = &p.draws, .threads = options.threads, .hooks = p.hooks.get(), .progress = {}};
    if (options.framePosed) o.progress = [&options, offset, total](int64_t posed) { options.framePosed(offset + posed, total); };
    return o;
}

// The draw plan over the plans' frames, a source for each of its runs with the triangles it
// draws, and the runs' shaders; whether anything has a triangle.
bool drawFrames(const MdxDocument& model, const GameReadyOptions& options, Prepared& p, std::vector<Warning>& warnings) {
    p.draws = planDraws(model, p.geosets, frameTimes(model, p.plans), static_cast<bool>(options.layerShaders),
                        options.bakeVisibility);
    p.sources.clear();
    for (size_t r = 0; r < p.draws.runs.size(); ++r) {
        GeosetFrames& source = p.sources.emplace_back();
        source.geoset = p.draws.runs[r].geoset;
        source.run = r;
        source.vertexCount = model.geosets[static_cast<size_t>(source.geoset)].bindVertices.size();
    }
    collectCorners(model, p.sources, p.hooks.get(), warnings);
    p.shaders = runShaders(p.draws, options);
    return std::any_of(p.sources.begin(), p.sources.end(), [](const GeosetFrames& s) { return !s.corners.empty(); });
}

// Thins the frames that the engine's memory cannot hold before any is posed, when that gives what
// surveying every frame first would: the memory fit needs the surfaces, so which vertices each
// frame hides, which the draw plan alone says; the scale fit needs only the standing sequence's
// reach (unless the whole model is fitted), found by posing its frames. Left to the survey: hooks
// that may move vertices, and a standing sequence that reaches beyond the field
// (how far the others reach is said then). Whether it thinned.
bool thinBeforeSurvey(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options, Prepared& p) {
    if (options.frameHooks && options.frameHooks->movesVertices()) return false;
    const MdxDocument& model = *document;
    const int64_t frames = totalFrames(p.plans);
    md3::surveyHiddenVertices(p.plans, p.draws, p.sources);
    std::vector<Surface> surfaces = md3::buildSurfaces(p.sources);
    assignShaders(surfaces, p.sources, p.shaders);
    md3::mergeSurfaces(surfaces, p.sources, md3::kMaxSurfaces);
    const MemoryFit memory = fitMemory(surfaces, frames, p.tagsPerFrame, options.memoryBudget);
    if (memory.zone >= frames && memory.hunk >= frames) return false;
    if (options.fitScale) {
        if (options.fitWholeModel) return false;
        const int32_t standing = standingSequence(model);
        size_t stand = p.plans.size();
        for (size_t i = 0; i < p.plans.size() && stand == p.plans.size(); ++i)
            if (!p.plans[i].bindPose && p.plans[i].index == standing) stand = i;
        if (stand == p.plans.size()) return false;
        md3::SampleFigures reach(p.scale, p.plans.size());
        md3::surveyPlanReach(document, p.plans, passOptions(options, p, 0, 2 * frames), stand, p.sources, reach);
        if (md3::fitScale(model, p.plans, reach, p.scale, false).scale < p.scale) return false;
    }
    using Kind = GameReadyAdjustment::Kind;
    return md3::fitPlanFrames(p.plans, memory.zone, options, Kind::Zone, memory.zoneReason, memory.zoneHolds, p.report) ||
           md3::fitPlanFrames(p.plans, memory.hunk, options, Kind::Memory, memory.hunkReason, memory.hunkHolds, p.report);
}

Prepared prepare(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options) {
    const MdxDocument& model = *document;
    if (std::string why = checkGameReadyOptions(options, true); !why.empty()) return refused(Refusal::BadOptions, why);
    std::vector<int32_t> chosen;
    if (const std::optional<int32_t> unknown = chooseSequences(model, options, chosen))
        return refused(Refusal::UnknownChoice, "The model has no sequence " + std::to_string(*unknown) + ".");

    Prepared p;
    GameReadyReport& report = p.report;
    const double fps = options.framesPerSecond;
    p.plans = planExportSequences(model, chosen, options, report.warnings);
    for (SequencePlan& plan : p.plans) plan.wantedFrames = plan.frameCount;
    const std::string budget = "the frame budget of " + std::to_string(options.frameBudget);
    md3::fitPlanFrames(p.plans, options.frameBudget, options, GameReadyAdjustment::Kind::Frames,
                       "at " + formatScale(fps) + " fps pass " + budget, budget + " holds", report);
    if (const int64_t frames = totalFrames(p.plans); frames > options.maxFrames)
        return refused(Refusal::FrameLimit, "The model would have " + std::to_string(frames) + " frames, more than the limit of " +
                       std::to_string(options.maxFrames) + " that guards against damaged files; nothing was written.");

    p.hooks = options.frameHooks;
    if (!p.hooks && options.attachmentTags) p.hooks = std::make_shared<AttachmentTagHooks>(model, chooseTags(model, {}));
    p.tagsPerFrame = p.hooks ? static_cast<int64_t>(p.hooks->tagCount()) : 0;
    p.geosets = exportedGeosets(model, options.geosetSelected);
    if (!drawFrames(model, options, p, report.warnings)) return refused(Refusal::NothingToDraw, kNothingToDraw);
    p.scale = options.scale;
    if (options.height > 0) {
        const double height = standingHeight(document, options.geosetSelected, chosen);
        if (!(height > 0)) return refused(Refusal::CannotFit, "The standing pose has no height to scale to " + formatScale(options.height) + " units.");
        p.scale = options.height / height;
    }

    // Surveyed again when the scale or the frames must change to fit: each round lowers one of them.
    // Positions are proportional to the scale unless the hooks move them, so a new scale alone
    // leaves the survey's extents and visibility as they were.
    bool surveyed = false, framesChanged = false;
    md3::SampleFigures figures(p.scale, p.plans.size());
    for (int round = 0;; ++round) {
        if (!fitsOffsets(p.sources, totalFrames(p.plans))) return refused(Refusal::TooLarge, kTooLarge);
        if (!surveyed) {
            if (framesChanged) {
                // What each run draws is found again (its warnings were given the first time).
                std::vector<Warning> again;
                if (!drawFrames(model, options, p, again)) return refused(Refusal::NothingToDraw, kNothingToDraw);
                framesChanged = false;
            }
            // The round as the survey would have gone, without it, when the memory thins the frames.
            if (round < kFitRounds && thinBeforeSurvey(document, options, p)) {
                framesChanged = true;
                continue;
            }
            figures = md3::SampleFigures(p.scale, p.plans.size());
            const int64_t frames = totalFrames(p.plans);
            const bool moved = md3::surveyFrames(document, p.plans, passOptions(options, p, 0, 2 * frames), p.sources,
                                                 figures, p.chunks);
            surveyed = !moved;
        }
        p.surfaces = md3::buildSurfaces(p.sources);
        assignShaders(p.surfaces, p.sources, p.shaders);
        const size_t merged = md3::mergeSurfaces(p.surfaces, p.sources, md3::kMaxSurfaces);
        if (round >= kFitRounds) break;
        // Surveyed at another scale, the same extents give the same fit: no lower scale helps.
        if (options.fitScale && figures.hidden.scale == p.scale) {
            const md3::ScaleFit fit = md3::fitScale(model, p.plans, figures, p.scale, options.fitWholeModel);
            if (fit.scale < p.scale || fit.clamped != p.clampedPlans) {
                std::erase_if(report.adjustments, [](const GameReadyAdjustment& a) {
                    return a.kind == GameReadyAdjustment::Kind::Clamped;
                });
                md3::sayScaleFit(fit, p.plans, figures, p.scale, report);
                p.clampedPlans = fit.clamped;
                if (fit.scale < p.scale) {
                    p.scale = fit.scale;
                    continue;
                }
            }
        }
        const MemoryFit memory = fitMemory(p.surfaces, totalFrames(p.plans), p.tagsPerFrame, options.memoryBudget);
        const auto thin = [&](int64_t limit, GameReadyAdjustment::Kind kind, const std::string& reason, const std::string& holds) {
            if (!md3::fitPlanFrames(p.plans, limit, options, kind, reason, holds, report)) return false;
            p.clampedPlans.clear();
            surveyed = false;
            framesChanged = true;
            return true;
        };
        if (thin(memory.zone, GameReadyAdjustment::Kind::Zone, memory.zoneReason, memory.zoneHolds) ||
            thin(memory.hunk, GameReadyAdjustment::Kind::Memory, memory.hunkReason, memory.hunkHolds))
            continue;
        if (merged > 0)
            report.adjustments.push_back({GameReadyAdjustment::Kind::Surfaces,
                                          std::to_string(p.surfaces.size() + merged) + " surfaces pass the 32 skins hold; " +
                                              "pieces of one shader and the same visibility were packed into " +
                                              std::to_string(p.surfaces.size()) + "."});
        break;
    }
    p.layout = md3::layoutGameReady(p.surfaces, totalFrames(p.plans), p.tagsPerFrame);
    if (!md3::addressable(p.layout.size)) return refused(Refusal::TooLarge, kTooLarge);
    if (options.maxBytes > 0 && p.layout.size > options.maxBytes)
        return refused(Refusal::SizeLimit, "The MD3 would be " + std::to_string(p.layout.size) + " bytes, more than the limit of " +
                       std::to_string(options.maxBytes) + " that guards against damaged files; nothing was written.");
    for (const Surface& surface : p.surfaces)
        report.surfaces.push_back({surface.name, p.sources[surface.pieces.front().source].geoset, surface.shader});
    report.ok = true;
    return p;
}

// Poses every frame once more and writes it where the layout puts it; then the report's figures.
void write(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options, Prepared& p,
           md3::PositionedOutput& out) {
    md3::SampleFigures figures(p.scale, p.plans.size());
    std::vector<size_t> firstFrames;  // of each plan, to name the frames
    for (const SequencePlan& plan : p.plans) firstFrames.push_back(static_cast<size_t>(plan.frames.firstFrame));
    const auto frameName = [&](int64_t f) {
        const auto at = std::upper_bound(firstFrames.begin(), firstFrames.end(), static_cast<size_t>(f));
        return p.plans[static_cast<size_t>(at - firstFrames.begin()) - 1].frames.name;
    };
    const std::string name = options.modelName.empty() ? document->modelName : options.modelName;
    const int64_t frames = p.layout.frames;
    // Tags are in model units: their origins take the positions' scale.
    const auto frameTag = [&](int64_t f, int64_t i) {
        md3::Tag tag = p.hooks->tag(static_cast<size_t>(f), static_cast<size_t>(i));
        for (float& v : tag.origin) v = static_cast<float>(v * p.scale);
        return tag;
    };
    md3::writeFrames(document, p.plans, passOptions(options, p, frames, 2 * frames), p.chunks, p.sources, p.surfaces,
                     p.layout, name, frameName, frameTag, figures, out);
    // What the drawn positions did, apart from the sequences the fit chose to clamp.
    const md3::Quantiser quantise = figures.allDrawn(p.clampedPlans);
    const md3::Quantiser all = figures.allDrawn();

    GameReadyReport& report = p.report;
    report.scale = p.scale;
    report.surfaceCount = static_cast<int32_t>(p.surfaces.size());
    report.frameCount = static_cast<int32_t>(p.layout.frames);
    for (const Surface& s : p.surfaces) {
        report.vertexCount += static_cast<int32_t>(s.vertexCount());
        report.triangleCount += static_cast<int32_t>(s.triangleCount());
    }
    report.fileSize = static_cast<uint64_t>(p.layout.size);
    report.clampedValues = all.clamped;
    report.largestUnclampedScale = md3::largestUnclampedScale(all.maxPositive, all.maxNegative);
    for (const SequencePlan& plan : p.plans) report.sequences.push_back(plan.frames);
    if (p.hooks) {
        for (int64_t i = 0; i < p.tagsPerFrame && frames > 0; ++i) report.tags.push_back(p.hooks->tag(0, static_cast<size_t>(i)).name);
        for (Warning& w : p.hooks->warnings()) report.warnings.push_back(std::move(w));
    }
    addLimitWarnings(report, quantise, p.layout, p.surfaces);
}

}  // namespace


GameReadyImage buildGameReadyMd3(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options) {
    Prepared p = prepare(document, options);
    GameReadyImage image;
    if (p.report.ok) {
        md3::MemoryOutput out(static_cast<size_t>(p.layout.size));
        write(document, options, p, out);
        image.md3 = std::move(out.bytes);
        image.animationCfg = animationCfgText(p.report.sequences);
        image.frameGroups = frameGroupsText(p.report.sequences);
    }
    image.report = std::move(p.report);
    return image;
}

GameReadyReport exportGameReadyMd3(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                   const std::string& outputPath) {
    Prepared p = prepare(document, options);
    if (!p.report.ok) return std::move(p.report);
    const auto fileFailed = [&](Error why) {
        p.report.ok = false;
        p.report.error = why.message();
        p.report.fileError = std::move(why);
        return std::move(p.report);
    };
    {
        // Written frame by frame in place: nothing of the file is held beside one frame.
        md3::FileOutput out(outputPath, p.layout.size);
        if (std::optional<Error> why = out.openError()) return fileFailed(std::move(*why));
        write(document, options, p, out);
        if (std::optional<Error> why = out.commit()) return fileFailed(std::move(*why));
    }
    GameReadyReport report = std::move(p.report);
    if (options.writeFrameTables)
        writeFrameTables(outputPath, animationCfgText(report.sequences), frameGroupsText(report.sequences), report);
    return report;
}

}  // namespace tess
