/*
 * Turns an MDX document into an IQM skeletal model, with a report and the frame table texts.
 * prepare() checks the options, plans the sequences and draw runs, records how the nodes move,
 * finds each vertex's blend and plans the joints, gathering the results in a Prepared.
 * buildModel() makes meshes, poses and bounds from it, and buildGameReadyIqm() writes the image in
 * memory and holds it to the loader's size limit. exportGameReadyIqm() puts the result on disk. A
 * refusal at any stage travels in the report, as an error text with ok false.
 */
#include "wip/iqm_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "anim/node_chain.h"
#include "io/file_io.h"
#include "io/number_text.h"
#include "iqm/engine_skinning.h"
#include "iqm/iqm_format.h"
#include "iqm/pose_channels.h"
#include "iqm/iqm_writer.h"
#include "iqm/joint_plan.h"
#include "iqm/joint_poses.h"
#include "iqm/tangents.h"
#include "md3/attachment_tags.h"
#include "md3/draw_plan.h"
#include "md3/frame_table.h"
#include "md3/game_ready_frames.h"
#include "md3/game_ready_plan.h"
#include "md3/game_ready_surfaces.h"
#include "md3/md3_format.h"
#include "wip/frame_record.h"
#include "wip/vertex_blends.h"

namespace tess {
namespace {

using iqm::JointPlan;
using iqm::NodeFrame;
using md3::GeosetFrames;
using md3::SequencePlan;
using md3::Surface;

std::string formatScale(double s) { return generalText(s, 4); }

constexpr const char* kNothingToDraw =
    "The model has nothing to draw: none of the exported geosets has a triangle (a model of particles, ribbons or "
    "lights only), and the engine would load an empty model; nothing was written.";

// Returns the first reason to refuse the options, or empty text when there is none. The isfinite
// tests are needed because NaN fails every comparison, so "o.scale <= 0" alone would let it pass.
// A height of 0 is accepted and leaves options.scale in charge.
std::string checkOptions(const GameReadyOptions& o) {
    if (!std::isfinite(o.scale) || o.scale <= 0) return "The scale must be a number above zero.";
    if (!std::isfinite(o.height) || o.height < 0) return "The height must be a number above zero.";
    if (!std::isfinite(o.framesPerSecond) || o.framesPerSecond <= 0 || o.framesPerSecond > 1000)
        return "The frame rate must be above zero and at most 1000 frames per second.";
    if (o.maxFrames < 1) return "The frame limit must be at least one frame.";
    if (std::string why = checkGameShaderName(o.shader); !why.empty()) return why;
    for (const std::string& shader : o.geosetShaders)
        if (std::string why = checkGameShaderName(shader); !why.empty()) return why;
    return {};
}

// An empty selection means every geoset. Otherwise it holds one flag per geoset, and those past
// its end count as not selected. A geoset with no vertices, or fewer than 3 indices and so no
// whole triangle, is dropped, so the result can be empty.
std::vector<int32_t> exportedGeosets(const MdxDocument& model, const std::vector<uint8_t>& selected) {
    std::vector<int32_t> geosets;
    for (size_t g = 0; g < model.geosets.size(); ++g) {
        if (!selected.empty() && (g >= selected.size() || !selected[g])) continue;
        const Geoset& geoset = model.geosets[g];
        if (!geoset.bindVertices.empty() && geoset.indices.size() >= 3) geosets.push_back(static_cast<int32_t>(g));
    }
    return geosets;
}

// Gives one shader per run, in run order. Neighbouring runs of one geoset are taken as a block, so
// the layerShaders callback sees them together.
std::vector<std::string> runShaders(const DrawPlan& draws, const GameReadyOptions& o) {
    std::vector<std::string> shaders;
    for (size_t first = 0, end = 0; first < draws.runs.size(); first = end) {
        const int32_t geoset = draws.runs[first].geoset;
        for (end = first; end < draws.runs.size() && draws.runs[end].geoset == geoset;) ++end;
        if (o.layerShaders) {
            std::vector<std::string> names = o.layerShaders(std::span(draws.runs).subspan(first, end - first));
            // The callback may return too few or too many names. Padding with empty ones or
            // cutting the surplus keeps the list in step with draws.runs, since prepare looks
            // shaders up by run number.
            names.resize(end - first);
            for (std::string& name : names) shaders.push_back(std::move(name));
            continue;
        }
        const auto g = static_cast<size_t>(geoset);
        // Once geosetShaders has an entry, o.shader is no longer used: a geoset past the list's
        // end gets an empty name.
        const std::string& shader = o.geosetShaders.empty() ? o.shader : g < o.geosetShaders.size() ? o.geosetShaders[g] : std::string();
        shaders.insert(shaders.end(), end - first, shader);
    }
    return shaders;
}

// The extent along z of the bind pose, over drawn vertices only, so stray unused ones do not
// affect the scale. Returns 0 for a flat model, and also when no finite vertex was met, since lo
// then stays at infinity above hi.
double bindHeight(const MdxDocument& model, const std::vector<GeosetFrames>& sources) {
    double lo = INFINITY, hi = -INFINITY;
    for (const GeosetFrames& source : sources)
        for (const int32_t v : source.corners) {
            const float z = model.geosets[static_cast<size_t>(source.geoset)].bindVertices[static_cast<size_t>(v)].position[2];
            if (std::isfinite(z)) lo = std::min<double>(lo, z), hi = std::max<double>(hi, z);
        }
    return hi > lo ? hi - lo : 0;
}

// Whether a node's scale ever leaves 1, and whether it ever differs between the axes.
void scaleUse(const iqm::RecordedFrames& frames, size_t node, bool& scaled, bool& uneven) {
    scaled = uneven = false;
    for (size_t f = 0; f < frames.frames; ++f) {
        const double* s = frames.nodes[f * frames.nodeCount + node].scale;
        // Unevenness is judged against the largest axis, so (100, 100.00005, 100) counts as even:
        // 0.00005 is below 100 * 1e-6 = 0.0001. The 1e-30 keeps that limit above zero for a node
        // scaled to nothing.
        const double largest = std::max({std::fabs(s[0]), std::fabs(s[1]), std::fabs(s[2]), 1e-30});
        scaled = scaled || std::fabs(s[0] - 1) > 1e-6 || std::fabs(s[1] - 1) > 1e-6 || std::fabs(s[2] - 1) > 1e-6;
        uneven = uneven || std::fabs(s[0] - s[1]) > 1e-6 * largest || std::fabs(s[0] - s[2]) > 1e-6 * largest;
    }
}

// What prepare() hands to the later steps. draws.runs, sources, shaders and groupOfRun are
// parallel, indexed by run, so a run that is not drawn keeps its entry and only loses its corners.
// pivots and each frame's row of nodes must keep the same length, the still node included.
struct Prepared {
    GameReadyReport report;
    std::vector<SequencePlan> plans;
    DrawPlan draws;
    std::vector<GeosetFrames> sources;  // one per run
    std::vector<std::string> shaders;   // per run
    std::vector<int32_t> groupOfRun;    // per run: its visibility group, -1 when always drawn
    std::vector<std::vector<uint8_t>> groupShown;  // per group, per frame
    iqm::RecordedFrames frames;
    std::vector<std::array<float, 3>> pivots;  // per node of the plan (the still node last, when used)
    iqm::VertexBlends blends;
    JointPlan joints;
    std::vector<Surface> surfaces;
    double scale = 1;
};

// Starts from a fresh Prepared, so warnings and plans gathered before the refusal are dropped and
// only the error reaches the caller.
Prepared refused(std::string message) {
    Prepared p;
    p.report.error = std::move(message);
    return p;
}

// The runs that appear and disappear, grouped by the frames they are drawn in; runs never drawn are
// left out.
void groupRuns(Prepared& p) {
    // Keyed by the whole list of per-frame flags: two runs that are both shown as {1, 1, 0} share
    // one group, while {1, 0, 0} starts another.
    std::map<std::vector<uint8_t>, int32_t> groups;
    p.groupOfRun.assign(p.sources.size(), -1);
    for (size_t r = 0; r < p.sources.size(); ++r) {
        const std::vector<uint8_t>& shown = p.draws.shown[r];
        if (shown.empty() || p.sources[r].corners.empty()) continue;
        if (std::none_of(shown.begin(), shown.end(), [](uint8_t s) { return s != 0; })) {
            // Clearing the corners takes the run out of the later loops over corners without
            // shifting the other runs' indexes.
            p.sources[r].corners.clear();
            continue;
        }
        if (std::all_of(shown.begin(), shown.end(), [](uint8_t s) { return s != 0; })) continue;
        // The number offered is the current size of groupShown, which is where the next line puts
        // a new group. For a list already known, emplace keeps the earlier number.
        const auto [it, added] = groups.emplace(shown, static_cast<int32_t>(p.groupShown.size()));
        if (added) p.groupShown.push_back(shown);
        p.groupOfRun[r] = it->second;
        p.sources[r].visibility = shown;  // surfaces of different groups are never packed together
    }
}

// The first run of geoset 3 is "mesh3", and its second, with runOfGeoset 1, is "mesh3r2".
std::string runName(const GeosetFrames& source, size_t runOfGeoset) {
    return "mesh" + std::to_string(source.geoset) + (runOfGeoset > 0 ? "r" + std::to_string(runOfGeoset + 1) : std::string());
}

// The joint plan's input: every node, the still node when a vertex needs it, the tags and the groups.
iqm::JointPlanInput planInput(const Prepared& p, std::span<const ModelNode> nodes) {
    iqm::JointPlanInput in;
    // One more than the nodes when the still node was added. That last index has no ModelNode, so
    // it gets a fixed name, no parent and no scaling.
    const size_t count = p.pivots.size();
    const anim::NodeLinks links(nodes);
    for (size_t i = 0; i < count; ++i) {
        const bool real = i < nodes.size();
        in.nodeNames.push_back(real ? nodes[i].name : "still");
        // A node for which the links report a loop becomes a root, so the planner is not handed a
        // parent chain without an end.
        in.nodeParents.push_back(real && links.loop(i) < 0 ? links.next(i) : -1);
        bool scaled = false, uneven = false;
        if (real) scaleUse(p.frames, i, scaled, uneven);
        in.scaled.push_back(scaled);
        in.unevenScale.push_back(uneven);
    }
    in.skinned.assign(count, 0);
    in.groups.resize(p.groupShown.size());
    for (size_t r = 0, run = 0; r < p.sources.size(); ++r) {
        // Numbers the runs within their geoset, starting again at 0 when the geoset changes.
        // Undrawn runs are counted too, so dropping one does not rename those after it.
        run = r > 0 && p.sources[r - 1].geoset == p.sources[r].geoset ? run + 1 : 0;
        const int32_t g = p.groupOfRun[r];
        // Nodes that move always-drawn runs are marked in the common list, and those that move a
        // visibility group in the group's own. A node can be marked in both.
        std::vector<uint8_t>& uses = g < 0 ? in.skinned : in.groups[static_cast<size_t>(g)].nodes;
        // A group is set up at its first run, and takes its name from that run.
        if (g >= 0 && uses.empty()) uses.assign(count, 0), in.groups[static_cast<size_t>(g)].name = runName(p.sources[r], run);
        const std::vector<iqm::NodeBlend>& blends = p.blends.geosets[static_cast<size_t>(p.sources[r].geoset)];
        // Only slots with weight mark their node, so a node that is merely named in an unused slot
        // does not count as moving a vertex.
        for (const int32_t v : p.sources[r].corners)
            for (size_t k = 0; k < 4; ++k)
                if (blends[static_cast<size_t>(v)].weights[k] > 0) uses[static_cast<size_t>(blends[static_cast<size_t>(v)].nodes[k])] = 1;
    }
    in.tags = p.frames.tagNames;
    return in;
}

// Refuses as early as it can: the options and the frame total are checked before recordFrames
// poses every frame. The order of the later steps matters too, because the blends need the
// recorded motion, and the joint plan needs the blends, the groups and the still node.
Prepared prepare(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options) {
    const MdxDocument& model = *document;
    if (std::string why = checkOptions(options); !why.empty()) return refused(why);
    std::vector<int32_t> chosen = options.sequences;
    if (chosen.empty())
        for (size_t s = 0; s < model.sequences.size(); ++s) chosen.push_back(static_cast<int32_t>(s));
    for (int32_t s : chosen)
        if (s < 0 || static_cast<size_t>(s) >= model.sequences.size()) return refused("The model has no sequence " + std::to_string(s) + ".");

    Prepared p;
    GameReadyReport& report = p.report;
    const double fps = options.framesPerSecond;
    p.plans = md3::planSequences(model, chosen, fps, report.warnings);
    // The caller's counts match options.sequences by position, so they are ignored when no
    // sequences were named. Missing, zero and negative entries keep the planned count: a plan of
    // 30 and 45 frames with {0, 20} becomes 30 and 20.
    if (!options.sequenceFrameCounts.empty() && !options.sequences.empty()) {
        std::vector<int64_t> fixed = md3::frameCounts(p.plans);
        for (size_t c = 0; c < fixed.size() && c < options.sequenceFrameCounts.size(); ++c)
            if (options.sequenceFrameCounts[c] > 0) fixed[c] = options.sequenceFrameCounts[c];
        md3::setFrameCounts(p.plans, fixed, fps);
    }
    // Counted after the caller's own counts are in, so they cannot get round the limit.
    const int64_t frameTotal = md3::totalFrames(p.plans);
    if (frameTotal > options.maxFrames)
        return refused("The model would have " + std::to_string(frameTotal) + " frames, more than the limit of " +
                       std::to_string(options.maxFrames) + " that guards against damaged files; nothing was written.");

    std::shared_ptr<GameReadyFrameHooks> hooks = options.frameHooks;
    // Hooks given by the caller win; the attachmentTags option only matters when there are none.
    if (!hooks && options.attachmentTags) hooks = std::make_shared<AttachmentTagHooks>(model, chooseTags(model, {}));
    const std::vector<int32_t> geosets = exportedGeosets(model, options.geosetSelected);
    p.draws = planDraws(model, geosets, md3::frameTimes(model, p.plans), static_cast<bool>(options.layerShaders), options.bakeVisibility);
    for (size_t r = 0; r < p.draws.runs.size(); ++r) {
        GeosetFrames& source = p.sources.emplace_back();
        source.geoset = p.draws.runs[r].geoset;
        source.run = r;
        source.vertexCount = model.geosets[static_cast<size_t>(source.geoset)].bindVertices.size();
    }
    md3::collectCorners(model, p.sources, hooks.get(), report.warnings);
    p.shaders = runShaders(p.draws, options);
    // Has to follow collectCorners, because it clears the corners of runs never shown, and come
    // before the test below, which refuses a model with no corners left.
    groupRuns(p);
    if (std::all_of(p.sources.begin(), p.sources.end(), [](const GeosetFrames& s) { return s.corners.empty(); })) return refused(kNothingToDraw);

    const auto progress = [&](int64_t posed) {
        if (options.framePosed) options.framePosed(posed, frameTotal);
    };
    p.frames = iqm::recordFrames(document, p.plans, hooks.get(), progress);
    // Asked after recording, so warnings the hooks raise while frames are posed are included.
    if (hooks)
        for (std::string& w : hooks->warnings()) report.warnings.push_back(std::move(w));

    p.scale = options.scale;
    // A height replaces options.scale instead of multiplying it: a bind pose 50 units high and a
    // wanted height of 100 give a scale of 2.
    if (options.height > 0) {
        const double height = bindHeight(model, p.sources);
        if (!(height > 0)) return refused("The bind pose has no height to scale to " + formatScale(options.height) + " units.");
        p.scale = options.height / height;
    }

    const AnimationState state(document);
    const std::span<const ModelNode> nodes = state.nodes();
    for (const ModelNode& n : nodes) p.pivots.push_back({n.pivot[0], n.pivot[1], n.pivot[2]});
    // Marks the vertices used by any run of a geoset, as several runs can draw the same geoset and
    // share its blends. Geosets that are not drawn keep an empty list.
    std::vector<std::vector<uint8_t>> used(model.geosets.size());
    for (const GeosetFrames& s : p.sources) {
        std::vector<uint8_t>& u = used[static_cast<size_t>(s.geoset)];
        if (u.empty()) u.assign(s.vertexCount, 0);
        for (const int32_t v : s.corners) u[static_cast<size_t>(v)] = 1;
    }
    // The index just past the last node, lent to vertexBlends for vertices that need a node that
    // never moves. It becomes a real entry only if usesStatic is set.
    const auto still = static_cast<int32_t>(nodes.size());
    p.blends = iqm::vertexBlends(model, nodes, used, p.frames.nodes, p.pivots, still);
    if (p.blends.usesStatic) {
        // A node of its own that never moves, at the origin.
        p.pivots.push_back({0, 0, 0});
        std::vector<NodeFrame> withStill;
        withStill.reserve(p.frames.frames * (nodes.size() + 1));
        // Frames are stored row after row, so the still node has to be added at the end of each
        // row, not once at the end. With 2 nodes and 3 frames, 6 entries become 9.
        for (size_t f = 0; f < p.frames.frames; ++f) {
            const std::span<const NodeFrame> row = p.frames.nodesOf(f);
            withStill.insert(withStill.end(), row.begin(), row.end());
            withStill.emplace_back();
        }
        p.frames.nodes = std::move(withStill);
        // Raised only after the copy, because rows are found by f * nodeCount and the old rows
        // still had the old width.
        ++p.frames.nodeCount;
    }
    if (p.blends.cutVertices > 0)
        report.warnings.push_back(std::to_string(p.blends.cutVertices) + " vertices follow vertex groups of more than 4 bones (up to " +
                                  std::to_string(p.blends.largestGroup) +
                                  "); an IQM blends 4, so each keeps the 4 whose average moves it most like the whole group's.");
    if (!p.frames.billboards.empty()) {
        std::string names;
        for (size_t k = 0; k < p.frames.billboards.size() && k < 3; ++k) names += (k ? ", \"" : "\"") + p.frames.billboards[k] + "\"";
        report.warnings.push_back(std::to_string(p.frames.billboards.size()) + " billboarded nodes (" + names +
                                  (p.frames.billboards.size() > 3 ? ", ..." : "") +
                                  ") turn with their parents: the engine cannot turn them towards the camera.");
    }

    p.joints = iqm::planJoints(planInput(p, nodes), iqm::kMaxJoints);
    if (!p.joints.error.empty()) return refused(p.joints.error);
    if (p.joints.foldedNodes > 0)
        report.adjustments.push_back({GameReadyAdjustment::Kind::Surfaces,
                                      std::to_string(p.joints.foldedNodes) + " bones and helpers that move no vertex were left out of the skeleton "
                                      "to stay within the 128 joints ioquake3 loads; their children hang from the nearest bone kept."});

    p.surfaces = md3::buildSurfaces(p.sources);
    // Set before merging, which packs pieces of one shader. The first piece can speak for its
    // surface here.
    for (Surface& s : p.surfaces) s.shader = p.shaders[p.sources[s.pieces.front().source].run];
    // merged is how many surfaces packing saved, so adding it to the new size gives the old count:
    // 40 meshes packed into 32 return 8.
    if (const size_t merged = md3::mergeSurfaces(p.surfaces, p.sources, md3::kMaxSurfaces); merged > 0)
        report.adjustments.push_back({GameReadyAdjustment::Kind::Surfaces,
                                      std::to_string(p.surfaces.size() + merged) + " meshes pass the 32 skins hold; pieces of one shader and "
                                      "the same visibility were packed into " + std::to_string(p.surfaces.size()) + "."});
    for (const Surface& s : p.surfaces)
        report.surfaces.push_back({s.name, p.sources[s.pieces.front().source].geoset, s.shader});
    // Set only at the end, so no earlier return can pass for a finished plan.
    report.ok = true;
    return p;
}

// The meshes: each surface's vertices in the bind pose at the export's scale, with tangents made
// over each source's whole triangle list (so that the split's seams agree), and their joints.
std::vector<iqm::ModelMesh> meshes(const MdxDocument& model, const Prepared& p) {
    std::vector<std::vector<std::array<float, 4>>> tangents(p.sources.size());
    for (size_t r = 0; r < p.sources.size(); ++r) {
        const GeosetFrames& s = p.sources[r];
        if (s.corners.empty()) continue;
        const Geoset& g = model.geosets[static_cast<size_t>(s.geoset)];
        // These cover all of the geoset's vertices, used or not, so corners can index them
        // directly and the tangents come back under the geoset's vertex numbers.
        std::vector<std::array<float, 3>> positions, normals;
        std::vector<std::array<float, 2>> uv;
        for (const GeosetVertex& v : g.bindVertices) {
            positions.push_back({v.position[0], v.position[1], v.position[2]});
            normals.push_back({v.normal[0], v.normal[1], v.normal[2]});
            uv.push_back({v.texCoord[0], v.texCoord[1]});
        }
        const std::vector<uint32_t> corners(s.corners.begin(), s.corners.end());
        tangents[r] = iqm::vertexTangents(positions, normals, uv, corners);
    }
    std::vector<iqm::ModelMesh> out;
    for (const Surface& surface : p.surfaces) {
        iqm::ModelMesh& mesh = out.emplace_back();
        mesh.name = surface.name;
        mesh.material = surface.shader;
        for (const md3::SurfacePiece& piece : surface.pieces) {
            const GeosetFrames& source = p.sources[piece.source];
            const Geoset& g = model.geosets[static_cast<size_t>(source.geoset)];
            const int32_t group = p.groupOfRun[piece.source];
            // Runs of a visibility group look their joints up in the group's own table, because
            // hiding them must not move meshes that are always drawn.
            const std::vector<int32_t>& skin = group < 0 ? p.joints.nodeSkin : p.joints.groupSkin[static_cast<size_t>(group)];
            // A piece numbers its vertices from 0, so its triangles are shifted by what the mesh
            // already holds. After a first piece of 100 vertices, corner 4 of the second becomes
            // 104.
            const auto base = static_cast<uint32_t>(mesh.vertices.size());
            for (const int32_t v : piece.vertices) {
                const GeosetVertex& bind = g.bindVertices[static_cast<size_t>(v)];
                iqm::ModelVertex& vertex = mesh.vertices.emplace_back();
                for (int k = 0; k < 3; ++k) {
                    vertex.position[k] = static_cast<float>(bind.position[k] * p.scale);
                    vertex.normal[k] = bind.normal[k];
                }
                vertex.texCoord[0] = bind.texCoord[0], vertex.texCoord[1] = bind.texCoord[1];
                const std::array<float, 4>& t = tangents[piece.source][static_cast<size_t>(v)];
                std::copy(t.begin(), t.end(), vertex.tangent);
                const iqm::NodeBlend& b = p.blends.geosets[static_cast<size_t>(source.geoset)][static_cast<size_t>(v)];
                for (size_t k = 0; k < 4; ++k) {
                    vertex.blendWeights[k] = b.weights[k];
                    // An unweighted slot gets joint 0 without a lookup. The joint number fits in a
                    // byte because prepare() had the joints planned within kMaxJoints.
                    vertex.blendIndexes[k] = b.weights[k] ? static_cast<uint8_t>(skin[static_cast<size_t>(b.nodes[k])]) : 0;
                }
            }
            // The model's triangle (a, b, c) is drawn as (c, b, a), as the MD3 export stores it.
            for (size_t t = 0; t + 2 < piece.triangles.size(); t += 3)
                for (const size_t k : {size_t{2}, size_t{1}, size_t{0}}) mesh.triangles.push_back(base + static_cast<uint32_t>(piece.triangles[t + k]));
        }
    }
    return out;
}

// Every frame's joints, then its bounds from them as the engine poses them: the poses decoded from
// the 16-bit channels the file stores, each vertex blended from its joints' skinning matrices. The
// bounds hold every vertex, a hidden mesh's too (all at its visibility joint, where the engine puts
// them), so that they hold whatever the engine poses.
void poseFrames(const Prepared& p, iqm::Model& m) {
    const size_t joints = m.joints.size();
    std::vector<uint8_t> shown(p.groupShown.size());
    m.frameCount = static_cast<uint32_t>(p.frames.frames);
    m.poses.resize(joints * p.frames.frames);
    for (size_t f = 0; f < p.frames.frames; ++f) {
        // groupShown is stored by group and then by frame, so this gathers one frame's flags
        // across the groups for poseJoints.
        for (size_t g = 0; g < shown.size(); ++g) shown[g] = p.groupShown[g][f];
        const iqm::FramePlaces places{p.frames.nodesOf(f), p.frames.tagsOf(f), shown, p.frames.moved.empty() ? nullptr : &p.frames.moved[f], p.scale};
        // Poses lie frame after frame with one entry per joint, so frame 2 of a 50-joint model
        // fills entries 100 to 149.
        iqm::poseJoints(p.joints, places, std::span(m.poses).subspan(f * joints, joints));
    }
    std::vector<int32_t> parents;
    std::vector<iqm::Transform> bind;
    for (const iqm::ModelJoint& j : m.joints) parents.push_back(j.parent), bind.push_back(j.bind);
    const iqm::EncodedPoses encoded = iqm::encodePoses(parents, m.poses, m.frameCount);
    const iqm::EngineSkeleton skeleton(parents, bind);
    std::vector<iqm::Transform> decoded(joints);
    std::vector<iqm::Matrix34> skinning(joints), world(joints);
    for (uint32_t f = 0; f < m.frameCount; ++f) {
        iqm::decodeFrame(encoded, f, decoded);
        skeleton.pose(decoded, skinning, world);
        iqm::Bounds b;
        bool any = false;
        float xy = 0, r = 0;
        for (const iqm::ModelMesh& mesh : m.meshes)
            for (const iqm::ModelVertex& v : mesh.vertices) {
                float out[3];
                iqm::transformPoint34(iqm::blendMatrix(skinning, v.blendIndexes, v.blendWeights), v.position, out);
                // One infinite coordinate would stretch the frame's box and radii without limit,
                // so such a vertex is left out.
                if (!std::isfinite(out[0]) || !std::isfinite(out[1]) || !std::isfinite(out[2])) continue;
                for (int i = 0; i < 3; ++i) {
                    // The first finite vertex sets both corners. Starting from zero would pull the
                    // origin into the box of a model that stands away from it.
                    b.minimum[i] = any ? std::min(b.minimum[i], out[i]) : out[i];
                    b.maximum[i] = any ? std::max(b.maximum[i], out[i]) : out[i];
                }
                any = true;
                // Radii are measured from the origin, not the box's centre, and kept squared until
                // the loop ends. A vertex at (3, 4, 12) gives 25 and 169, so 5 across and 13 in
                // all.
                const float across = out[0] * out[0] + out[1] * out[1];
                xy = std::max(xy, across);
                r = std::max(r, across + out[2] * out[2]);
            }
        b.xyRadius = std::sqrt(xy), b.radius = std::sqrt(r);
        m.bounds.push_back(b);
    }
}

// Joints and meshes must be in place before poseFrames, which sizes the poses by m.joints and
// takes the bounds over the vertices of m.meshes.
iqm::Model buildModel(const MdxDocument& model, const Prepared& p) {
    iqm::Model m;
    // Tags have no pivot in p.pivots, so their places in frame 0 are handed over for the bind
    // pose.
    const std::vector<iqm::Transform> bind = iqm::bindJoints(p.joints, p.pivots, p.frames.tagsOf(0), p.scale);
    for (size_t j = 0; j < p.joints.joints.size(); ++j) m.joints.push_back({p.joints.joints[j].name, p.joints.joints[j].parent, bind[j]});
    m.meshes = meshes(model, p);
    poseFrames(p, m);
    for (const SequencePlan& plan : p.plans)
        m.anims.push_back({plan.frames.name, static_cast<uint32_t>(plan.frames.firstFrame), static_cast<uint32_t>(plan.frames.frameCount),
                           static_cast<float>(plan.frames.framesPerSecond), plan.frames.looping});
    return m;
}

// Counts in units of 1 << 20 bytes, so 18350080 bytes come to 17.5 MiB.
std::string megabytes(double bytes) { return trimmedText(bytes / (1 << 20), 1) + " MiB"; }

// Why the file passes the loader's size limit, and what to leave out.
std::string tooLarge(const Prepared& p, const iqm::WrittenImage& image) {
    const int64_t frames = static_cast<int64_t>(p.frames.frames);
    const double frameBytes = static_cast<double>(image.bytesPerFrame) * static_cast<double>(frames);
    std::vector<const SequencePlan*> longest;
    for (const SequencePlan& plan : p.plans) longest.push_back(&plan);
    // Sorts pointers, so the plans keep their own order. Sequences of equal length stay in plan
    // order, and the three longest are named in the message.
    std::stable_sort(longest.begin(), longest.end(), [](auto* a, auto* b) { return a->frameCount > b->frameCount; });
    std::string named;
    for (size_t k = 0; k < longest.size() && k < 3; ++k)
        named += (k ? ", " : "") + longest[k]->frames.name + " " + std::to_string(longest[k]->frameCount);
    return "The IQM would have " + megabytes(static_cast<double>(image.bytes.size())) + ", more than the 16 MiB ioquake3 loads; its " +
           std::to_string(frames) + " frames take " + megabytes(frameBytes) + " (the longest sequences: " + named +
           " frames) and the meshes the rest. Leave out sequences (--sequences), export at a lower rate (--fps), or leave out geosets (--geosets).";
}

}  // namespace

// Works in memory and writes no file. When it refuses, the image and both texts stay empty and
// only the report says why.
GameReadyIqmImage buildGameReadyIqm(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options) {
    GameReadyIqmImage out;
    Prepared p = prepare(document, options);
    if (p.report.ok) {
        iqm::WrittenImage image = iqm::writeImage(buildModel(*document, p));
        GameReadyReport& r = p.report;
        // The size is known only once the image is written. A file of exactly kMaxFileSize still
        // passes. The writer's own error goes before the size message.
        if (!image.error.empty() || static_cast<int64_t>(image.bytes.size()) > iqm::kMaxFileSize) {
            r.ok = false;
            r.error = image.error.empty() ? tooLarge(p, image) : image.error;
            // prepare() had already listed the surfaces and set ok, so both are taken back here.
            r.surfaces.clear();
        } else {
            r.scale = p.scale;
            r.surfaceCount = static_cast<int32_t>(p.surfaces.size());
            r.frameCount = static_cast<int32_t>(p.frames.frames);
            for (const Surface& s : p.surfaces) {
                r.vertexCount += static_cast<int32_t>(s.vertexCount());
                r.triangleCount += static_cast<int32_t>(s.triangleCount());
            }
            // Read before the bytes are moved into out.iqm below, which leaves image.bytes without
            // a dependable size.
            r.fileSize = image.bytes.size();
            for (const SequencePlan& plan : p.plans) r.sequences.push_back(plan.frames);
            r.tags = p.frames.tagNames;
            out.iqm = std::move(image.bytes);
            // Both texts are made from r.sequences, so they must come after the loop that fills
            // it.
            out.animationCfg = md3::animationCfgText(r.sequences);
            out.frameGroups = md3::frameGroupsText(r.sequences);
        }
    }
    out.report = std::move(p.report);
    return out;
}

// The model file comes first, and failing to write it fails the export before any table is tried.
// A table that cannot be written is only listed in frameTableErrors, and ok stays true.
GameReadyReport exportGameReadyIqm(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                   const std::string& outputPath) {
    GameReadyIqmImage image = buildGameReadyIqm(document, options);
    GameReadyReport report = std::move(image.report);
    if (!report.ok) return report;
    if (std::optional<Error> why = writeWholeFile(outputPath, image.iqm)) {
        report.ok = false;
        // The message is copied out before the error itself is moved into the report.
        report.error = why->message();
        report.fileError = std::move(*why);
        return report;
    }
    if (options.writeFrameTables) {
        const std::string texts[] = {image.animationCfg, image.frameGroups};
        const std::string paths[] = {animationCfgPath(outputPath), frameGroupsPath(outputPath)};
        // Each table is tried on its own, so a failure with the first does not stop the second.
        for (size_t i = 0; i < 2; ++i) {
            if (std::optional<Error> why = writeWholeFile(paths[i], {reinterpret_cast<const uint8_t*>(texts[i].data()), texts[i].size()}))
                report.frameTableErrors.push_back(std::move(*why));
            else
                report.frameTablePaths.push_back(paths[i]);
        }
    }
    return report;
}

}  // namespace tess
