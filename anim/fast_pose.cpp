// Fast posing, exact to the last bit and to the last cursor step.
//
// Why sharing is exact. One evaluation of a chain steps every active track of the chain's nodes once
// and then multiplies their own matrices, each formed from its node's cursor state after the step,
// right-nested from the root end (anim/node_transform.cpp). If after an evaluation no track of the
// chain would step again at this t, every later evaluation in the same pose steps nothing, writes the
// same factors and forms the same product: the value can be kept for the rest of the pose. Until
// then each evaluation is replayed, steps included, so the vertices that see the cursors catch up see
// the same intermediate matrices as the literal walk.
//
// Why suffixes can be shared. A node whose parent chain is acyclic has chain(n) = n, chain(parent):
// its value is own(n) x value(parent), the very product the literal right-nested walk forms. Nodes
// whose walk is cut short by a parent loop do not have that property; their chains are evaluated as
// a whole, the way the literal walk does.
#include "anim/fast_pose.h"

#include <algorithm>
#include <array>
#include <vector>

#include "anim/key_cursor.h"
#include "anim/node_chain.h"
#include "anim/node_transform.h"
#include "anim/pose.h"
#include "anim/skin_pose.h"
#include "math/d3dx_math.h"

namespace tess {

namespace {

using anim::cursorUsable;
using anim::TrackFields;

// Whether anim::stepCursor would change the cursor at time t.
template <class Key>
bool wouldStep(std::span<const Key> keys, int32_t sequenceEnd, int32_t t, int32_t current, int32_t next) {
    if (t < keys[static_cast<size_t>(next)].time) return false;
    if (next != current) return true;
    const auto after = static_cast<size_t>(next) + 1;
    return after < keys.size() && keys[after].time <= sequenceEnd;
}

// Tail links: which cached value completes a node's chain.
constexpr int32_t kChainEnd = -1;  // the chain is the node alone
constexpr int32_t kWhole = -2;     // cut short by a loop: evaluated as a whole

constexpr D3DXMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

}  // namespace

struct FastPoser::State {
    struct ChainCache {
        std::vector<uint32_t> stamp;  // == pose: value holds for the rest of this pose
        std::vector<D3DXMATRIX> value;
    };

    AnimationState& model;
    std::span<const ModelNode> nodes;
    size_t nodeTotal = 0;  // node indices that posing can reach
    std::vector<int32_t> parent;  // the next node on the chains through this one, or NodeLinks::kNoParent
    std::vector<int32_t> tail;    // node whose chain is this chain minus its first node, or kChainEnd, kWhole
    std::vector<int32_t> path;    // scratch for one chain walk
    std::vector<int32_t> loop;    // scratch for the chain of a loop node
    ChainCache chains[3];        // rotation, translation, scaling
    std::vector<uint32_t> boneStamp;
    std::vector<D3DXMATRIX> bone;
    std::vector<uint32_t> colourStamp;
    std::vector<uint32_t> colour;
    std::vector<std::array<int32_t, 256>> groupNode;  // per geoset: vertex group -> node index or -1
    // Geosets moved by skin weights, vertex by vertex (no runs: each vertex blends its own bones).
    std::vector<uint8_t> skinned;
    anim::SkinBoneNodes skinNodes{};
    // Per geoset, its posed vertices grouped by node (ascending within a node), with their bind
    // positions in that order: once every node of a geoset has settled, the rest of it is moved one
    // matrix at a time.
    struct Run {
        int32_t node;
        uint32_t begin, end;
    };
    struct GeosetPlan {
        std::vector<uint32_t> order;
        std::vector<float> x, y, z;
        std::vector<Run> runs;
    };
    std::vector<GeosetPlan> plans;
    uint32_t pose = 0;
    int32_t t = 0;

    bool capture = false;
    std::vector<std::vector<D3DXMATRIX>> matrices;

    explicit State(AnimationState& m);
    void beginPose();
    void poseAll();
    void posePositions(PositionSink& sink);
    size_t posedVertexCount(size_t g) const { return model.vertices[g].size(); }

    template <class Key>
    bool stepOwn(const TrackFields<Key>& f, int32_t index, D3DXMATRIX& out);
    template <class Key>
    bool wholeChain(const TrackFields<Key>& f, int32_t index, D3DXMATRIX& out);
    template <class Key>
    bool chainValue(const TrackFields<Key>& f, ChainCache& cache, int32_t index, D3DXMATRIX& out);
    const D3DXMATRIX& boneOf(int32_t index, D3DXMATRIX& scratch);
    uint32_t colourOf(int32_t index);
    int32_t skinVertex(const SkinWeights& weights, D3DXMATRIX* out);
    void poseSkinned(size_t g, PositionSink* sink);
    std::span<const int32_t> loopChainOf(int32_t index);
};

FastPoser::State::State(AnimationState& m) : model(m), nodes(m.nodes()) {
    const anim::NodeLinks links(nodes);
    nodeTotal = links.size();

    // Off a loop a chain is the node and then its parent's chain. On a loop the parent's chain comes
    // back round to the node, which this chain stops short of; a node naming itself is its own chain.
    parent.resize(nodeTotal);
    tail.assign(nodeTotal, kChainEnd);
    for (size_t i = 0; i < nodeTotal; ++i) {
        const int32_t next = links.next(i);
        parent[i] = next;
        if (next == anim::NodeLinks::kNoParent || static_cast<size_t>(next) == i) continue;
        tail[i] = links.loop(i) < 0 ? next : kWhole;
    }
    path.assign(nodeTotal, 0);
    loop.assign(nodeTotal, 0);
    for (ChainCache& cache : chains) {
        cache.stamp.assign(nodeTotal, 0);
        cache.value.assign(nodeTotal, kIdentity);
    }
    boneStamp.assign(nodeTotal, 0);
    bone.assign(nodeTotal, kIdentity);
    colourStamp.assign(nodeTotal, 0);
    colour.assign(nodeTotal, 0xFFFFFFFFu);

    const std::vector<Geoset>& geosets = m.document().geosets;
    const size_t geosetTotal = geosets.size();
    groupNode.resize(geosetTotal);
    for (size_t g = 0; g < geosetTotal; ++g) {
        const Geoset& geoset = geosets[g];
        const size_t groupTotal = geoset.matrixGroups.size();
        for (size_t k = 0; k < groupNode[g].size(); ++k) {
            int32_t node = -1;
            if (k < groupTotal) {
                const MatrixGroup& group = geoset.matrixGroups[k];
                if (!group.objectIds.empty()) {
                    node = links.find(group.objectIds[0]);
                    if (static_cast<size_t>(node) >= nodeTotal) node = -1;
                }
            }
            groupNode[g][k] = node;
        }
    }

    skinNodes = anim::skinBoneNodes(nodes);
    skinned.resize(geosetTotal);
    for (size_t g = 0; g < geosetTotal; ++g)
        skinned[g] = geosets[g].skin.size() == posedVertexCount(g) && !geosets[g].skin.empty();

    plans.resize(geosetTotal);
    for (size_t g = 0; g < geosetTotal; ++g) {
        const std::vector<GeosetVertex>& bind = geosets[g].bindVertices;
        const size_t n = posedVertexCount(g);
        std::vector<uint32_t> first(nodeTotal + 2, 0);  // counting sort by node + 1 (-1 first)
        for (size_t v = 0; v < n; ++v) ++first[static_cast<size_t>(groupNode[g][bind[v].vertexGroup] + 1) + 1];
        for (size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
        GeosetPlan& plan = plans[g];
        for (size_t k = 0; k + 1 < first.size(); ++k)
            if (first[k + 1] > first[k]) plan.runs.push_back(Run{static_cast<int32_t>(k) - 1, first[k], first[k + 1]});
        plan.order.resize(n);
        plan.x.resize(n), plan.y.resize(n), plan.z.resize(n);
        for (size_t v = 0; v < n; ++v) {
            const uint32_t at = first[static_cast<size_t>(groupNode[g][bind[v].vertexGroup] + 1)]++;
            plan.order[at] = static_cast<uint32_t>(v);
            plan.x[at] = bind[v].position[0], plan.y[at] = bind[v].position[1], plan.z[at] = bind[v].position[2];
        }
    }
}

void FastPoser::State::beginPose() {
    if (++pose == 0) {  // wrapped: forget every stamp rather than trust a stale one
        for (ChainCache& cache : chains) std::fill(cache.stamp.begin(), cache.stamp.end(), 0u);
        std::fill(boneStamp.begin(), boneStamp.end(), 0u);
        std::fill(colourStamp.begin(), colourStamp.end(), 0u);
        pose = 1;
    }
    t = anim::wrapAdd(model.sequenceStart, model.animationTime);
}

// The node's own part of one chain evaluation: its step, then its own matrix. True when its track
// cannot step again at this t.
template <class Key>
bool FastPoser::State::stepOwn(const TrackFields<Key>& f, int32_t index, D3DXMATRIX& out) {
    const ModelNode& node = nodes[static_cast<size_t>(index)];
    NodeCursors& cursor = model.cursors[static_cast<size_t>(index)];
    const std::span<const Key> keys = node.*f.keys;
    bool settled = true;
    if (cursor.*f.active && cursorUsable(keys, cursor.*f.current, cursor.*f.next)) {
        cursor.*f.factor = anim::stepAndFraction(keys, model.sequenceEnd, t, cursor.*f.current, cursor.*f.next);
        settled = !wouldStep(keys, model.sequenceEnd, t, cursor.*f.current, cursor.*f.next);
    }
    f.own(node, cursor, &out);
    return settled;
}

// The chain of a node on a parent loop of two nodes or more: once round the loop, stopping short
// of the node itself.
std::span<const int32_t> FastPoser::State::loopChainOf(int32_t index) {
    size_t size = 0;
    loop[size++] = index;
    for (int32_t n = parent[static_cast<size_t>(index)]; n != index && size < loop.size(); n = parent[static_cast<size_t>(n)])
        loop[size++] = n;
    return {loop.data(), size};
}

// The literal evaluation of a chain, for chains that a parent loop cuts short.
template <class Key>
bool FastPoser::State::wholeChain(const TrackFields<Key>& f, int32_t index, D3DXMATRIX& out) {
    const auto chain = loopChainOf(index);
    bool settled = true;
    for (int32_t n : chain) {
        const std::span<const Key> keys = nodes[static_cast<size_t>(n)].*f.keys;
        NodeCursors& cursor = model.cursors[static_cast<size_t>(n)];
        if (!(cursor.*f.active) || !cursorUsable(keys, cursor.*f.current, cursor.*f.next)) continue;
        cursor.*f.factor = anim::stepAndFraction(keys, model.sequenceEnd, t, cursor.*f.current, cursor.*f.next);
        settled = settled && !wouldStep(keys, model.sequenceEnd, t, cursor.*f.current, cursor.*f.next);
    }
    const auto own = [&](int32_t n, D3DXMATRIX* m) {
        f.own(nodes[static_cast<size_t>(n)], model.cursors[static_cast<size_t>(n)], m);
    };
    own(chain.back(), &out);
    for (size_t i = chain.size() - 1; i-- > 0;) {
        D3DXMATRIX m;
        own(chain[i], &m);
        D3DXMatrixMultiply(&out, &m, &out);
    }
    return settled;
}

// One evaluation of the node's chain of one kind: the same steps and the same product as the literal
// walk, from the nearest ancestor whose chain is already settled in this pose.
template <class Key>
bool FastPoser::State::chainValue(const TrackFields<Key>& f, ChainCache& cache, int32_t index, D3DXMATRIX& out) {
    size_t depth = 0;
    bool haveTail = false;
    bool settled = true;
    for (int32_t n = index;;) {
        if (cache.stamp[static_cast<size_t>(n)] == pose) {
            out = cache.value[static_cast<size_t>(n)];
            haveTail = true;
            break;
        }
        path[depth++] = n;
        const int32_t next = tail[static_cast<size_t>(n)];
        if (next < 0) break;
        n = next;
    }
    // Down from the top of the walk: value(n) = own(n) x value(tail(n)).
    while (depth > 0) {
        const int32_t n = path[--depth];
        if (!haveTail) {
            settled = tail[static_cast<size_t>(n)] == kWhole ? wholeChain(f, n, out) : stepOwn(f, n, out);
            haveTail = true;
        } else {
            D3DXMATRIX own;
            settled = stepOwn(f, n, own) && settled;
            D3DXMatrixMultiply(&out, &own, &out);
        }
        if (settled) {
            cache.stamp[static_cast<size_t>(n)] = pose;
            cache.value[static_cast<size_t>(n)] = out;
        }
    }
    return settled;
}

// The bone matrix one vertex bound to the node gets (anim::boneMatrix), shared once it is settled.
const D3DXMATRIX& FastPoser::State::boneOf(int32_t index, D3DXMATRIX& scratch) {
    if (boneStamp[static_cast<size_t>(index)] == pose) return bone[static_cast<size_t>(index)];
    const NodeCursors& node = model.cursors[static_cast<size_t>(index)];
    D3DXMATRIX r = kIdentity, tr = kIdentity, s = kIdentity;
    bool settled = true;
    if (node.rotationActive || node.rotationFromAncestor) settled = chainValue(anim::kRotationTrack, chains[0], index, r);
    if (node.translationActive || node.translationFromAncestor)
        settled = chainValue(anim::kTranslationTrack, chains[1], index, tr) && settled;
    if (node.scalingActive || node.scalingFromAncestor) settled = chainValue(anim::kScalingTrack, chains[2], index, s) && settled;
    D3DXMATRIX rt;
    D3DXMatrixMultiply(&rt, &r, &tr);
    D3DXMatrixMultiply(&scratch, &s, &rt);
    if (!settled) return scratch;
    boneStamp[static_cast<size_t>(index)] = pose;
    bone[static_cast<size_t>(index)] = scratch;
    return bone[static_cast<size_t>(index)];
}

// The colour of a vertex bound to the node with visibility animation on, its alpha step included.
uint32_t FastPoser::State::colourOf(int32_t index) {
    if (colourStamp[static_cast<size_t>(index)] == pose) return colour[static_cast<size_t>(index)];
    NodeCursors& node = model.cursors[static_cast<size_t>(index)];
    uint32_t c = 0xFFFFFFFFu;
    bool settled = true;
    const int32_t id = nodes[static_cast<size_t>(index)].geosetAnimationId;
    const std::vector<GeosetAnimation>& animations = model.document().geosetAnimations;
    if (node.alphaActive && id >= 0 && static_cast<size_t>(id) < animations.size()) {
        const std::span<const ScalarKey> keys = animations[static_cast<size_t>(id)].alphaKeys;
        if (node.alphaKey >= 0 && node.alphaKey <= node.alphaNextKey &&
            static_cast<size_t>(node.alphaNextKey) < keys.size()) {
            anim::stepCursor(keys, model.sequenceEnd, t, node.alphaKey, node.alphaNextKey);
            c = anim::alphaColor(keys[static_cast<size_t>(node.alphaKey)].value);
            settled = !wouldStep(keys, model.sequenceEnd, t, node.alphaKey, node.alphaNextKey);
        }
    }
    if (settled) {
        colourStamp[static_cast<size_t>(index)] = pose;
        colour[static_cast<size_t>(index)] = c;
    }
    return c;
}

// The blend of a skinned vertex's bones, each evaluated as a vertex bound to it would be.
int32_t FastPoser::State::skinVertex(const SkinWeights& weights, D3DXMATRIX* out) {
    return anim::skinMatrix(
        weights, skinNodes,
        [&](int32_t n, D3DXMATRIX* m) {
            D3DXMATRIX scratch;
            *m = boneStamp[static_cast<size_t>(n)] == pose ? bone[static_cast<size_t>(n)] : boneOf(n, scratch);
        },
        out);
}

// A skinned geoset, vertex by vertex in order, as the literal posing walks it: into the state's
// vertices, or (with a sink) to the sink when it wants the geoset, else only stepping the cursors.
void FastPoser::State::poseSkinned(size_t g, PositionSink* sink) {
    const bool visibility = model.visibilityAnimationEnabled != 0;
    const Geoset& geoset = model.document().geosets[g];
    const bool wanted = !sink || sink->wants(g);
    D3DXMATRIX* captured = !sink && capture && g < matrices.size() ? matrices[g].data() : nullptr;
    for (size_t v = 0; v < posedVertexCount(g); ++v) {
        D3DXMATRIX m;
        const int32_t node = skinVertex(geoset.skin[v], &m);
        const uint32_t c = node >= 0 && visibility ? colourOf(node) : 0xFFFFFFFFu;
        if (!wanted) continue;
        if (sink) {
            sink->vertex(g, m, geoset.bindVertices[v].position, static_cast<uint32_t>(v));
            continue;
        }
        GeosetVertex& out = model.vertices[g][v];
        transformPoint(m, geoset.bindVertices[v].position, out.position);
        out.color = c;
        if (captured && v < matrices[g].size()) captured[v] = m;
    }
}

void FastPoser::State::poseAll() {
    beginPose();
    const bool visibility = model.visibilityAnimationEnabled != 0;
    D3DXMATRIX scratch;
    for (size_t g = 0; g < groupNode.size(); ++g) {
        if (skinned[g]) {
            poseSkinned(g, nullptr);
            continue;
        }
        const size_t vertexTotal = posedVertexCount(g);
        const std::array<int32_t, 256>& nodeOfGroup = groupNode[g];
        const GeosetVertex* bind = model.document().geosets[g].bindVertices.data();
        GeosetVertex* out = model.vertices[g].data();
        D3DXMATRIX* captured = capture && g < matrices.size() ? matrices[g].data() : nullptr;
        for (size_t v = 0; v < vertexTotal; ++v) {
            const int32_t node = nodeOfGroup[bind[v].vertexGroup];
            const D3DXMATRIX* m = &kIdentity;
            if (node >= 0)
                m = boneStamp[static_cast<size_t>(node)] == pose ? &bone[static_cast<size_t>(node)] : &boneOf(node, scratch);
            transformPoint(*m, bind[v].position, out[v].position);
            out[v].color = node >= 0 && visibility ? colourOf(node) : 0xFFFFFFFFu;
            if (captured && v < matrices[g].size()) captured[v] = *m;
        }
    }
}

// poseAll without writing the vertices: the positions of the wanted geosets go to the sink, and for
// the others only what their vertices do to the cursors happens (nothing, once their nodes have
// settled).
void FastPoser::State::posePositions(PositionSink& sink) {
    beginPose();
    const bool visibility = model.visibilityAnimationEnabled != 0;
    D3DXMATRIX scratch;
    for (size_t g = 0; g < groupNode.size(); ++g) {
        if (skinned[g]) {
            poseSkinned(g, &sink);
            continue;
        }
        const size_t vertexTotal = posedVertexCount(g);
        const std::array<int32_t, 256>& nodeOfGroup = groupNode[g];
        const GeosetVertex* bind = model.document().geosets[g].bindVertices.data();
        // In locals: the sink's stores could otherwise alias every member.
        const uint32_t now = pose;
        const uint32_t* settled = boneStamp.data();
        const uint32_t* coloured = colourStamp.data();
        const D3DXMATRIX* bones = bone.data();
        const auto done = [&](int32_t node) {
            return settled[node] == now && (!visibility || coloured[node] == now);
        };
        const GeosetPlan& plan = plans[g];
        size_t pending = 0;  // nodes of this geoset whose cursors may still step in this pose
        for (const Run& run : plan.runs) pending += run.node >= 0 && !done(run.node);
        if (!sink.wants(g)) {
            // Once every node of the geoset has settled its other vertices step nothing.
            for (size_t v = 0; v < vertexTotal && pending > 0; ++v) {
                const int32_t node = nodeOfGroup[bind[v].vertexGroup];
                if (node < 0) continue;
                const bool wasDone = done(node);
                if (settled[node] != now) boneOf(node, scratch);
                if (visibility && coloured[node] != now) colourOf(node);
                pending -= !wasDone && done(node);
            }
            continue;
        }

        // In vertex order while some node may still step: each vertex sees the cursors as it finds them.
        size_t v = 0;
        for (; v < vertexTotal && pending > 0; ++v) {
            const int32_t node = nodeOfGroup[bind[v].vertexGroup];
            const D3DXMATRIX* m = &kIdentity;
            if (node >= 0) {
                const bool wasDone = done(node);
                m = settled[node] == now ? &bones[node] : &boneOf(node, scratch);
                if (visibility && coloured[node] != now) colourOf(node);
                pending -= !wasDone && done(node);
            }
            sink.vertex(g, *m, bind[v].position, static_cast<uint32_t>(v));
        }
        // The rest one node at a time: nothing steps any more, every vertex of a node gets its matrix.
        if (v < vertexTotal) {
            const auto cutoff = static_cast<uint32_t>(v);
            for (const Run& run : plan.runs) {
                const uint32_t* begin = plan.order.data() + run.begin;
                const uint32_t* from = std::lower_bound(begin, plan.order.data() + run.end, cutoff);
                const size_t i = static_cast<size_t>(from - plan.order.data());
                sink.run(g, run.node < 0 ? kIdentity : bones[run.node], plan.x.data() + i, plan.y.data() + i,
                         plan.z.data() + i, from, run.end - i);
            }
        }
    }
}

FastPoser::FastPoser(AnimationState& state) : state_(std::make_unique<State>(state)) {}
FastPoser::~FastPoser() = default;

AnimationState& FastPoser::state() const { return state_->model; }

namespace {

// The gate of AnimationState::poseAtTime, in 64 bits: sets animationTime, true when the time lies
// within the sequence.
bool enterPose(AnimationState& s, int32_t timeMs) {
    const int64_t relative = static_cast<int64_t>(timeMs) - s.sequenceStart;
    s.animationTime = anim::wrapSub(timeMs, s.sequenceStart);
    return relative >= 0 && relative <= static_cast<int64_t>(s.sequenceEnd) - s.sequenceStart;
}

}  // namespace

void FastPoser::poseAtTime(int32_t timeMs) {
    if (enterPose(state_->model, timeMs)) state_->poseAll();
}

bool FastPoser::posePositions(int32_t timeMs, PositionSink& sink) {
    if (!enterPose(state_->model, timeMs)) return false;
    state_->posePositions(sink);
    return true;
}

size_t FastPoser::posedVertexCount(int32_t geosetIndex) const {
    if (geosetIndex < 0 || static_cast<size_t>(geosetIndex) >= state_->groupNode.size()) return 0;
    return state_->posedVertexCount(static_cast<size_t>(geosetIndex));
}

void FastPoser::setCaptureVertexMatrices(bool on) {
    state_->capture = on;
    if (!on) return;
    state_->matrices.resize(state_->groupNode.size());
    for (size_t g = 0; g < state_->groupNode.size(); ++g) state_->matrices[g].resize(state_->posedVertexCount(g), kIdentity);
}

std::span<const D3DXMATRIX> FastPoser::vertexMatrices(int32_t geosetIndex) const {
    if (!state_->capture || geosetIndex < 0 || static_cast<size_t>(geosetIndex) >= state_->matrices.size()) return {};
    return state_->matrices[static_cast<size_t>(geosetIndex)];
}

}  // namespace tess
