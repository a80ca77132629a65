/*
 * Turns a model into an IQM image for ioquake3, with its frame tables and a report. prepare
 * gathers the sequences, the runs to draw, the recorded frames, the vertex blends, the joints and
 * the mesh pieces in one Prepared, or refuses. buildModel makes the writer's model from it,
 * buildGameReadyIqm writes that to memory and applies the size limits, and exportGameReadyIqm puts
 * the result on disk. The order matters: blends need the recorded frames, the joint plan needs the
 * blends, and the bounds need finished joints and meshes.
 */
#include "iqm/iqm_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "anim/node_chain.h"
#include "export/attachment_tags.h"
#include "export/draw_plan.h"
#include "export/drawn_extent.h"
#include "export/exported_meshes.h"
#include "export/frame_table.h"
#include "export/mesh_split.h"
#include "export/sequence_plan.h"
#include "io/file_io.h"
#include "io/number_text.h"
#include "iqm/engine_skinning.h"
#include "iqm/frame_record.h"
#include "iqm/iqm_format.h"
#include "iqm/iqm_writer.h"
#include "iqm/joint_plan.h"
#include "iqm/joint_poses.h"
#include "iqm/pose_channels.h"
#include "iqm/tangents.h"
#include "iqm/vertex_blends.h"

namespace tess {
namespace {

using iqm::JointPlan;
using iqm::NodeFrame;

std::string formatScale(double s) { return generalText(s, 4); }

constexpr const char* kNothingToDraw =
    "The model has nothing to draw: none of the exported geosets has a triangle (a model of particles, ribbons or "
    "lights only), and the engine would load an empty model; nothing was written.";

// Whether a node's scale ever leaves 1, and whether it ever differs between the axes.
void scaleUse(const iqm::RecordedFrames& frames, size_t node, bool& scaled, bool& uneven) {
    scaled = uneven = false;
    for (size_t f = 0; f < frames.frames; ++f) {
        const double* s = frames.nodes[f * frames.nodeCount + node].scale;
        // Unevenness is measured against the largest axis, so 100, 100 and 100.00005 count as
        // even, while the test for scaling uses a fixed distance from 1. A scale of 0 on all axes
        // is scaled but not uneven.
        const double largest = std::max({std::fabs(s[0]), std::fabs(s[1]), std::fabs(s[2]), 1e-30});
        scaled = scaled || std::fabs(s[0] - 1) > 1e-6 || std::fabs(s[1] - 1) > 1e-6 || std::fabs(s[2] - 1) > 1e-6;
        uneven = uneven || std::fabs(s[0] - s[1]) > 1e-6 * largest || std::fabs(s[0] - s[2]) > 1e-6 * largest;
    }
}

// One run of the draw plan: what of its geoset it draws, with which shader, and when.
struct RunSource {
    int32_t geoset = -1;
    // Counts the geoset's runs from 0 and goes into the mesh name, which keeps the meshes of its
    // several runs apart.
    size_t runOfGeoset = 0;
    std::string shader;
    std::vector<int32_t> corners;  // its triangles, three vertex indices each
    bool leftOut = false;          // the hooks left some triangles out (a player's part)
    // Indexes Prepared::groupShown, and the joint plan's groups in the same order.
    int32_t group = -1;            // the visibility group it hides with, -1 when always drawn
};

// One mesh of the file: a part of a run within the engine's limits.
struct MeshPiece {
    size_t run = 0;
    std::string name;
    MeshPart part;
};

// What prepare hands to the later steps. The lists refer to each other by index: a piece names its
// run, a run its geoset and group, and pivots has one entry for each node in a row of frames.
// Adding to or removing from one list means keeping the others in step.
struct Prepared {
    GameReadyReport report;
    std::vector<SequencePlan> plans;
    DrawPlan draws;
    std::vector<RunSource> runs;
    std::vector<std::vector<uint8_t>> groupShown;  // per group, per frame
    iqm::RecordedFrames frames;
    std::vector<std::array<float, 3>> pivots;  // per node of the plan (the still node last, when used)
    iqm::VertexBlends blends;
    JointPlan joints;
    std::vector<MeshPiece> meshes;
    double scale = 1;
};

// Starts from an empty Prepared, so the warnings and plans gathered before the refusal are not
// passed on. ok is left at its default, and buildGameReadyIqm goes by it.
Prepared refused(Refusal why, std::string message) {
    Prepared p;
    p.report.error = std::move(message);
    p.report.refusal = why;
    return p;
}

// The runs with their triangles and shaders; those that appear and disappear grouped by the frames
// they are drawn in, those never drawn left out.
void collectRuns(const MdxDocument& model, const GameReadyOptions& options, const GameReadyFrameHooks* hooks, Prepared& p) {
    const std::vector<std::string> shaders = runShaders(p.draws, options);
    std::map<std::vector<uint8_t>, int32_t> groups;
    std::vector<uint8_t> warned(model.geosets.size(), 0);
    for (size_t r = 0; r < p.draws.runs.size(); ++r) {
        RunSource& run = p.runs.emplace_back();
        run.geoset = p.draws.runs[r].geoset;
        // Runs of one geoset are numbered as long as they stand next to each other in the plan:
        // geosets 4, 4, 7 give 0, 1, 0.
        run.runOfGeoset = r > 0 && p.runs[r - 1].geoset == run.geoset ? p.runs[r - 1].runOfGeoset + 1 : 0;
        run.shader = shaders[r];
        UsableCorners usable = usableCorners(model, run.geoset, hooks);
        run.corners = std::move(usable.corners);
        run.leftOut = usable.leftOut;
        // The runs of a geoset would report the same dropped triangles again, so the warning is
        // given for the first of them alone.
        if (usable.dropped && !warned[static_cast<size_t>(run.geoset)]++)
            p.report.warnings.push_back(droppedTrianglesWarning(usable.dropped, run.geoset));
        const std::vector<uint8_t>& shown = p.draws.shown[r];
        // An empty list of frames means the run is drawn throughout, so it keeps group -1.
        if (shown.empty() || run.corners.empty()) continue;
        // A run that is never drawn loses its triangles but stays in the list, because runs are
        // matched to the draw plan by index. Later steps pass over runs without corners.
        if (std::none_of(shown.begin(), shown.end(), [](uint8_t v) { return v != 0; })) {
            run.corners.clear();
            continue;
        }
        if (std::all_of(shown.begin(), shown.end(), [](uint8_t v) { return v != 0; })) continue;
        // The pattern of frames is itself the key, so runs shown in exactly the same frames share
        // a group. Two runs with 1, 1, 0 make one group, and a third with 0, 1, 1 makes another.
        const auto [it, added] = groups.emplace(shown, static_cast<int32_t>(p.groupShown.size()));
        if (added) p.groupShown.push_back(shown);
        run.group = it->second;
    }
}

// Each run's triangles split within the engine's limits, every part a mesh named as the MD3
// export names its surfaces, so that the same skins name them.
void splitRuns(const MdxDocument& model, Prepared& p) {
    for (size_t r = 0; r < p.runs.size(); ++r) {
        const RunSource& run = p.runs[r];
        if (run.corners.empty()) continue;
        // The corners index the geoset's whole vertex list, so the split is given the count of
        // that list and not of the vertices this run uses.
        const auto vertices = static_cast<int32_t>(model.geosets[static_cast<size_t>(run.geoset)].bindVertices.size());
        std::vector<MeshPart> parts = splitMesh(vertices, run.corners, static_cast<int32_t>(iqm::kMaxMeshVertices),
                                                static_cast<int32_t>(iqm::kMaxMeshTriangles));
        for (size_t k = 0; k < parts.size(); ++k) {
            if (run.leftOut) dropUnusedVertices(parts[k]);
            p.meshes.push_back({r, meshName(run.geoset, run.runOfGeoset, k, parts.size()), std::move(parts[k])});
        }
    }
}

// The joint plan's input: every node, the still node when a vertex needs it, the tags and the groups.
iqm::JointPlanInput planInput(const Prepared& p, std::span<const ModelNode> nodes) {
    iqm::JointPlanInput in;
    // Taken from the pivots and not from the nodes, as blendVertices may have added the still
    // node; it has to run first.
    const size_t count = p.pivots.size();
    const anim::NodeLinks links(nodes);
    for (size_t i = 0; i < count; ++i) {
        const bool real = i < nodes.size();
        in.nodeNames.push_back(real ? nodes[i].name : "still");
        // The still node is a root, and so is a node that the links report as part of a loop, so
        // that the plan is not given parents that lead round in a circle.
        in.nodeParents.push_back(real && links.loop(i) < 0 ? links.next(i) : -1);
        bool scaled = false, uneven = false;
        if (real) scaleUse(p.frames, i, scaled, uneven);
        in.scaled.push_back(scaled);
        in.unevenScale.push_back(uneven);
    }
    in.skinned.assign(count, 0);
    in.groups.resize(p.groupShown.size());
    for (const RunSource& run : p.runs) {
        // Runs that are always drawn mark their nodes in one common list, and runs that hide mark
        // them in their group's list. The plan then returns one node-to-joint table for the former
        // and one for each group, and meshes picks between them.
        std::vector<uint8_t>& uses = run.group < 0 ? in.skinned : in.groups[static_cast<size_t>(run.group)].nodes;
        // The first run of a group sizes its list and gives the group its name; later runs add to
        // the same list.
        if (run.group >= 0 && uses.empty())
            uses.assign(count, 0), in.groups[static_cast<size_t>(run.group)].name = meshName(run.geoset, run.runOfGeoset, 0, 1);
        const std::vector<iqm::NodeBlend>& blends = p.blends.geosets[static_cast<size_t>(run.geoset)];
        // Slots of weight 0 are passed over, since the node they hold moves nothing and would
        // otherwise be marked as needed.
        for (const int32_t v : run.corners)
            for (size_t k = 0; k < 4; ++k)
                if (blends[static_cast<size_t>(v)].weights[k] > 0) uses[static_cast<size_t>(blends[static_cast<size_t>(v)].nodes[k])] = 1;
    }
    in.tags = p.frames.tagNames;
    return in;
}

// The blends of every vertex an exported triangle uses, and the still node when one needs it.
void blendVertices(const MdxDocument& model, std::span<const ModelNode> nodes, Prepared& p) {
    for (const ModelNode& n : nodes) p.pivots.push_back({n.pivot[0], n.pivot[1], n.pivot[2]});
    std::vector<std::vector<uint8_t>> used(model.geosets.size());
    for (const RunSource& run : p.runs) {
        // Runs of the same geoset share one mask, so a vertex is blended if any of them uses it.
        // Triangles dropped earlier do not count, as they are no longer among the corners.
        std::vector<uint8_t>& u = used[static_cast<size_t>(run.geoset)];
        if (u.empty()) u.assign(model.geosets[static_cast<size_t>(run.geoset)].bindVertices.size(), 0);
        for (const int32_t v : run.corners) u[static_cast<size_t>(v)] = 1;
    }
    // The index one past the last node, handed out before that node exists; it is added below only
    // if a blend refers to it.
    const auto still = static_cast<int32_t>(nodes.size());
    p.blends = iqm::vertexBlends(model, nodes, used, p.frames.nodes, p.pivots, still);
    if (!p.blends.usesStatic) return;
    // A node of its own that never moves, at the origin.
    p.pivots.push_back({0, 0, 0});
    // Frames are stored one after the other with a fixed number of nodes each, so a new node means
    // rebuilding the array. With 3 nodes and 2 frames, 6 entries become 8 and the still node takes
    // places 3 and 7.
    std::vector<NodeFrame> withStill;
    withStill.reserve(p.frames.frames * (nodes.size() + 1));
    for (size_t f = 0; f < p.frames.frames; ++f) {
        const std::span<const NodeFrame> row = p.frames.nodesOf(f);
        withStill.insert(withStill.end(), row.begin(), row.end());
        withStill.emplace_back();
    }
    p.frames.nodes = std::move(withStill);
    // Raised after the copy, because the rows above are still read at the old width. The count and
    // the array must change together, or each frame after the first would be read from the wrong
    // place.
    ++p.frames.nodeCount;
}

void warnOfApproximations(Prepared& p) {
    GameReadyReport& report = p.report;
    if (p.blends.cutVertices > 0)
        report.warnings.emplace_back(WarningCode::GameReady,
                                     std::to_string(p.blends.cutVertices) + " vertices follow vertex groups of more than 4 bones (up to " +
                                         std::to_string(p.blends.largestGroup) +
                                         "); an IQM blends 4, so each keeps the 4 whose average moves it most like the whole group's.");
    if (!p.frames.billboards.empty()) {
        std::string names;
        // At most three names are given; with more than three nodes the list ends in an ellipsis,
        // and the count before it is the full one.
        for (size_t k = 0; k < p.frames.billboards.size() && k < 3; ++k) names += (k ? ", \"" : "\"") + p.frames.billboards[k] + "\"";
        report.warnings.emplace_back(WarningCode::GameReady, std::to_string(p.frames.billboards.size()) + " billboarded nodes (" + names +
                                                                 (p.frames.billboards.size() > 3 ? ", ..." : "") +
                                                                 ") turn with their parents: the engine cannot turn them towards the camera.");
    }
}

// Bad options, an unknown sequence, too many frames, nothing to draw and a standing pose without
// height are refused before recordFrames poses the whole export. Too many joints can be found only
// afterwards, as the plan depends on the blends.
Prepared prepare(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options) {
    const MdxDocument& model = *document;
    if (std::string why = checkGameReadyOptions(options, false); !why.empty()) return refused(Refusal::BadOptions, why);
    std::vector<int32_t> chosen;
    if (const std::optional<int32_t> unknown = chooseSequences(model, options, chosen))
        return refused(Refusal::UnknownChoice, "The model has no sequence " + std::to_string(*unknown) + ".");

    Prepared p;
    GameReadyReport& report = p.report;
    p.plans = planExportSequences(model, chosen, options, report.warnings);
    // Counted from the plans, before frame times are laid out or anything is posed, so a damaged
    // file with an enormous sequence stops here.
    const int64_t frameTotal = totalFrames(p.plans);
    if (frameTotal > options.maxFrames)
        return refused(Refusal::FrameLimit, "The model would have " + std::to_string(frameTotal) + " frames, more than the limit of " +
                       std::to_string(options.maxFrames) + " that guards against damaged files; nothing was written.");

    std::shared_ptr<GameReadyFrameHooks> hooks = options.frameHooks;
    // Tags are chosen here only when the caller brings no hooks of its own. With neither, the
    // pointer stays null and is passed on as such.
    if (!hooks && options.attachmentTags) hooks = std::make_shared<AttachmentTagHooks>(model, chooseTags(model, {}));
    p.draws = planDraws(model, exportedGeosets(model, options.geosetSelected), frameTimes(model, p.plans),
                        static_cast<bool>(options.layerShaders), options.bakeVisibility);
    // The hooks have a say in which triangles remain, so this has to follow their choice and come
    // before the test for an empty model.
    collectRuns(model, options, hooks.get(), p);
    if (std::all_of(p.runs.begin(), p.runs.end(), [](const RunSource& r) { return r.corners.empty(); })) return refused(Refusal::NothingToDraw, kNothingToDraw);

    p.scale = options.scale;
    if (options.height > 0) {
        // A wanted height takes the place of options.scale: 56 units for a model that stands 112
        // high gives 0.5. The negated test refuses a NaN height as well as 0, either of which
        // would spoil the division.
        const double height = standingHeight(document, options.geosetSelected, chosen);
        if (!(height > 0)) return refused(Refusal::CannotFit, "The standing pose has no height to scale to " + formatScale(options.height) + " units.");
        p.scale = options.height / height;
    }
    const auto progress = [&](int64_t posed) {
        if (options.framePosed) options.framePosed(posed, frameTotal);
    };
    p.frames = iqm::recordFrames(document, p.plans, hooks.get(), progress);
    // Collected after the recording, so that warnings the hooks raise while frames are posed are
    // included.
    if (hooks)
        for (Warning& w : hooks->warnings()) report.warnings.push_back(std::move(w));

    const AnimationState state(document);
    // May add the still node to the pivots and the frames, so it comes before planInput, which
    // reads both.
    blendVertices(model, state.nodes(), p);
    warnOfApproximations(p);
    p.joints = iqm::planJoints(planInput(p, state.nodes()), iqm::kMaxJoints);
    if (!p.joints.error.empty()) return refused(Refusal::CannotFit, p.joints.error);
    if (p.joints.foldedNodes > 0)
        report.adjustments.push_back({GameReadyAdjustment::Kind::Surfaces,
                                      std::to_string(p.joints.foldedNodes) + " bones and helpers that move no vertex were left out of the skeleton "
                                      "to stay within the 128 joints ioquake3 loads; their children hang from the nearest bone kept."});
    splitRuns(model, p);
    for (const MeshPiece& m : p.meshes) report.surfaces.push_back({m.name, p.runs[m.run].geoset, p.runs[m.run].shader});
    // Reached only when no step above refused; buildGameReadyIqm builds nothing without it.
    report.ok = true;
    return p;
}

// The meshes: each part's vertices in the bind pose at the export's scale, with tangents made
// over each run's whole triangle list (so that the split's seams agree), and their joints.
std::vector<iqm::ModelMesh> meshes(const MdxDocument& model, const Prepared& p) {
    // One list for each run, left empty for a run without triangles; no piece refers to such a
    // run.
    std::vector<std::vector<std::array<float, 4>>> tangents(p.runs.size());
    for (size_t r = 0; r < p.runs.size(); ++r) {
        const RunSource& run = p.runs[r];
        if (run.corners.empty()) continue;
        const Geoset& g = model.geosets[static_cast<size_t>(run.geoset)];
        std::vector<std::array<float, 3>> positions, normals;
        std::vector<std::array<float, 2>> uv;
        for (const GeosetVertex& v : g.bindVertices) {
            positions.push_back({v.position[0], v.position[1], v.position[2]});
            normals.push_back({v.normal[0], v.normal[1], v.normal[2]});
            uv.push_back({v.texCoord[0], v.texCoord[1]});
        }
        const std::vector<uint32_t> corners(run.corners.begin(), run.corners.end());
        // Given the geoset's full vertex arrays, so the result is indexed by geoset vertex, which
        // is how the pieces look it up below.
        tangents[r] = iqm::vertexTangents(positions, normals, uv, corners);
    }
    std::vector<iqm::ModelMesh> out;
    for (const MeshPiece& piece : p.meshes) {
        const RunSource& run = p.runs[piece.run];
        iqm::ModelMesh& mesh = out.emplace_back();
        mesh.name = piece.name;
        mesh.material = run.shader;
        const Geoset& g = model.geosets[static_cast<size_t>(run.geoset)];
        // The same node can stand for different joints: a mesh that hides uses its group's joints,
        // which can take it out of sight without moving meshes that share the node.
        const std::vector<int32_t>& skin = run.group < 0 ? p.joints.nodeSkin : p.joints.groupSkin[static_cast<size_t>(run.group)];
        // The part lists geoset vertices, and its triangles count by place in that list. With
        // vertices 7, 9, 12, corner 1 means geoset vertex 9, so the order must be kept here.
        for (const int32_t v : piece.part.vertices) {
            const GeosetVertex& bind = g.bindVertices[static_cast<size_t>(v)];
            iqm::ModelVertex& vertex = mesh.vertices.emplace_back();
            for (int k = 0; k < 3; ++k) {
                // The normal is not scaled: one factor for all axes does not change its direction.
                vertex.position[k] = static_cast<float>(bind.position[k] * p.scale);
                vertex.normal[k] = bind.normal[k];
            }
            vertex.texCoord[0] = bind.texCoord[0], vertex.texCoord[1] = bind.texCoord[1];
            const std::array<float, 4>& t = tangents[piece.run][static_cast<size_t>(v)];
            std::copy(t.begin(), t.end(), vertex.tangent);
            const iqm::NodeBlend& b = p.blends.geosets[static_cast<size_t>(run.geoset)][static_cast<size_t>(v)];
            for (size_t k = 0; k < 4; ++k) {
                vertex.blendWeights[k] = b.weights[k];
                // An unused slot gets index 0, because its node may have no joint, and so that
                // equal blends have equal bytes and count as one influence. The cast to a byte
                // relies on the plan keeping within kMaxJoints.
                vertex.blendIndexes[k] = b.weights[k] ? static_cast<uint8_t>(skin[static_cast<size_t>(b.nodes[k])]) : 0;
            }
        }
        // The model's triangle (a, b, c) is drawn as (c, b, a), as the MD3 export stores it.
        for (size_t t = 0; t + 2 < piece.part.triangles.size(); t += 3)
            for (const size_t k : {size_t{2}, size_t{1}, size_t{0}}) mesh.triangles.push_back(static_cast<uint32_t>(piece.part.triangles[t + k]));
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
    // Poses lie frame after frame: with 20 joints, frame 2 fills places 40 to 59. encodePoses is
    // given the array in that layout.
    m.poses.resize(joints * p.frames.frames);
    for (size_t f = 0; f < p.frames.frames; ++f) {
        for (size_t g = 0; g < shown.size(); ++g) shown[g] = p.groupShown[g][f];
        // An empty moved list means there is nothing of the kind for any frame, which poseJoints
        // is told by a null pointer. The spans point into p.frames and shown, so they hold for
        // this pass of the loop.
        const iqm::FramePlaces places{p.frames.nodesOf(f), p.frames.tagsOf(f), shown, p.frames.moved.empty() ? nullptr : &p.frames.moved[f], p.scale};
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
                // A vertex that comes out infinite or NaN is left out, as it would spoil the box
                // and both radii of the frame.
                if (!std::isfinite(out[0]) || !std::isfinite(out[1]) || !std::isfinite(out[2])) continue;
                for (int i = 0; i < 3; ++i) {
                    // The first vertex sets the box outright. Comparing it with the starting
                    // values could stretch the box to a point where the model has no vertex.
                    b.minimum[i] = any ? std::min(b.minimum[i], out[i]) : out[i];
                    b.maximum[i] = any ? std::max(b.maximum[i], out[i]) : out[i];
                }
                any = true;
                // Squares are compared and the roots taken once at the end. A farthest vertex at
                // (3, 4, 12) gives 25 and 169, hence an xyRadius of 5 and a radius of 13.
                const float across = out[0] * out[0] + out[1] * out[1];
                xy = std::max(xy, across);
                r = std::max(r, across + out[2] * out[2]);
            }
        b.xyRadius = std::sqrt(xy), b.radius = std::sqrt(r);
        m.bounds.push_back(b);
    }
}

// Fills the writer's model in the order its parts depend on each other: poseFrames sizes the poses
// by m.joints and takes the bounds from m.meshes, so it must come after both.
iqm::Model buildModel(const MdxDocument& model, const GameReadyOptions& options, const Prepared& p) {
    iqm::Model m;
    // The model's name, as an MD3's header holds it: a package folder tells its models apart by it.
    m.comment = options.modelName.empty() ? model.modelName : options.modelName;
    // Tags have no pivot among the nodes, so their bind place comes from where they stand in frame
    // 0.
    const std::vector<iqm::Transform> bind = iqm::bindJoints(p.joints, p.pivots, p.frames.tagsOf(0), p.scale);
    for (size_t j = 0; j < p.joints.joints.size(); ++j) m.joints.push_back({p.joints.joints[j].name, p.joints.joints[j].parent, bind[j]});
    m.meshes = meshes(model, p);
    poseFrames(p, m);
    for (const SequencePlan& plan : p.plans)
        m.anims.push_back({plan.frames.name, static_cast<uint32_t>(plan.frames.firstFrame), static_cast<uint32_t>(plan.frames.frameCount),
                           static_cast<float>(plan.frames.framesPerSecond), plan.frames.looping});
    return m;
}

std::string megabytes(double bytes) { return trimmedText(bytes / (1 << 20), 1) + " MiB"; }

// Why the file passes the loader's size limit, and what to leave out.
std::string tooLarge(const Prepared& p, const iqm::WrittenImage& image) {
    const int64_t frames = static_cast<int64_t>(p.frames.frames);
    const double frameBytes = static_cast<double>(image.bytesPerFrame) * static_cast<double>(frames);
    std::vector<const SequencePlan*> longest;
    for (const SequencePlan& plan : p.plans) longest.push_back(&plan);
    // Sorts pointers and leaves the plans in their order; sequences of equal length stay in the
    // order of the export, so the message does not vary.
    std::stable_sort(longest.begin(), longest.end(), [](auto* a, auto* b) { return a->frameCount > b->frameCount; });
    std::string named;
    for (size_t k = 0; k < longest.size() && k < 3; ++k)
        named += (k ? ", " : "") + longest[k]->frames.name + " " + std::to_string(longest[k]->frameCount);
    return "The IQM would have " + megabytes(static_cast<double>(image.bytes.size())) + ", more than the 16 MiB ioquake3 loads; its " +
           std::to_string(frames) + " frames take " + megabytes(frameBytes) + " (the longest sequences: " + named +
           " frames) and the meshes the rest. Leave out sequences (--sequences), export at a lower rate (--fps), or leave out geosets (--geosets).";
}

}  // namespace

// Does the whole export in memory. On a refusal the image and both tables stay empty and the
// report says why.
GameReadyIqmImage buildGameReadyIqm(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options) {
    GameReadyIqmImage out;
    Prepared p = prepare(document, options);
    if (p.report.ok) {
        iqm::WrittenImage image = iqm::writeImage(buildModel(*document, options, p));
        GameReadyReport& r = p.report;
        const auto size = static_cast<int64_t>(image.bytes.size());
        // The loader's limit applies to any export, the caller's only when maxBytes is above 0.
        if (!image.error.empty() || size > iqm::kMaxFileSize || (options.maxBytes > 0 && size > options.maxBytes)) {
            r.ok = false;
            // The reasons are tried in a fixed order, the same for the code and the message: the
            // writer's own error, then the engine's limit, then the caller's. A file of 17 MiB
            // with a maxBytes of 10 MiB is thus reported as TooLarge.
            r.refusal = !image.error.empty()    ? Refusal::CannotFit
                        : size > iqm::kMaxFileSize ? Refusal::TooLarge
                                                   : Refusal::SizeLimit;
            r.error = !image.error.empty()    ? image.error
                      : size > iqm::kMaxFileSize ? tooLarge(p, image)
                                                 : "The IQM would be " + std::to_string(size) + " bytes, more than the limit of " +
                                                       std::to_string(options.maxBytes) + " that guards against damaged files; nothing was written.";
            // prepare has already listed the surfaces; they are removed because no file holds
            // them. The other figures are filled in only on success.
            r.surfaces.clear();
        } else {
            r.scale = p.scale;
            r.surfaceCount = static_cast<int32_t>(p.meshes.size());
            r.frameCount = static_cast<int32_t>(p.frames.frames);
            for (const MeshPiece& m : p.meshes) {
                // Counted over the pieces, so a vertex repeated on both sides of a split counts
                // twice, as it does in the file.
                r.vertexCount += static_cast<int32_t>(m.part.vertices.size());
                r.triangleCount += static_cast<int32_t>(m.part.triangles.size() / 3);
            }
            r.fileSize = image.bytes.size();
            // The two tables below are made from this list, so it has to be filled first.
            for (const SequencePlan& plan : p.plans) r.sequences.push_back(plan.frames);
            r.tags = p.frames.tagNames;
            out.iqm = std::move(image.bytes);
            out.animationCfg = animationCfgText(r.sequences);
            out.frameGroups = frameGroupsText(r.sequences);
        }
    }
    // Moved last, because r above refers to this report while it is being filled.
    out.report = std::move(p.report);
    return out;
}

GameReadyReport exportGameReadyIqm(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                   const std::string& outputPath) {
    GameReadyIqmImage image = buildGameReadyIqm(document, options);
    GameReadyReport report = std::move(image.report);
    // A refused export leaves the disk untouched, including a file already at the path.
    if (!report.ok) return report;
    if (std::optional<Error> why = writeWholeFile(outputPath, image.iqm)) {
        report.ok = false;
        // The text is copied before the next line moves the error away.
        report.error = why->message();
        report.fileError = std::move(*why);
        return report;
    }
    // Written after the model itself, so a failed model leaves no new tables beside it. The report
    // is passed along for the tables' own outcome.
    if (options.writeFrameTables) writeFrameTables(outputPath, image.animationCfg, image.frameGroups, report);
    return report;
}

}  // namespace tess
