/*
 * Reads an IQM's blend arrays and animation channels back and reports where the engine would skin,
 * cull or place tags wrongly, or run out of hunk. checkBlends walks the vertices of each mesh;
 * checkMotion decodes frames, poses them through EngineSkeleton and holds the blended vertices
 * against the stored bounds. Both work on a CheckedFile, which carries the bytes, the decoded
 * records, the work budget and the list of findings. They index the bytes directly, so the offsets
 * and mesh ranges must have been checked against the file before either runs.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "export/engine_memory.h"
#include "io/little_endian.h"
#include "io/number_text.h"
#include "iqm/engine_skinning.h"
#include "iqm/iqm_check_parts.h"
#include "iqm/pose_channels.h"

namespace tess::iqm {
namespace {

using S = CheckSeverity;

std::string n(int64_t v) { return std::to_string(v); }
std::string megabytes(int64_t bytes) { return fixedText(static_cast<double>(bytes) / (1 << 20), 1) + " MB"; }

// Past this much work (vertex-frames and joint-frames) the motion is checked on evenly spaced
// frames only.
constexpr int64_t kMotionWork = 40'000'000;

// One frame's transforms decoded from its channels, joint after joint.
void decodeFrame(const CheckedFile& c, uint32_t frame, std::vector<Transform>& out) {
    // A frame stores 16 bits for each masked channel, so with 30 channels frame 3 starts 180 bytes
    // past frameOffset. The product is made in 64 bits, so large counts do not wrap.
    uint64_t at = uint64_t{c.header.frameOffset} + 2 * uint64_t(c.channels) * frame;
    for (size_t j = 0; j < c.poses.size(); ++j) {
        const Pose& p = c.poses[j];
        float v[kChannels];
        for (uint32_t k = 0; k < kChannels; ++k) {
            uint16_t value = 0;
            // A channel whose mask bit is clear takes no bytes, so the offset moves on for masked
            // ones alone. The bits set over all poses must add up to c.channels, or later frames
            // would be read out of step.
            if (p.mask & (1u << k)) value = le::readU16(c.file, at), at += 2;
            v[k] = decodedChannel(p, k, value);
        }
        // The caller's array needs an entry for each pose; checkMotion sizes it by the joints, so
        // there must be no fewer joints than poses.
        Transform& t = out[j];
        // Channels 0 to 2 are the translation, 3 to 6 the rotation and 7 to 9 the scale.
        for (int k = 0; k < 3; ++k) t.translate[k] = v[k], t.scale[k] = v[7 + k];
        for (int k = 0; k < 4; ++k) t.rotate[k] = v[3 + k];
    }
}

Transform jointTransform(const Joint& j) {
    Transform t;
    std::memcpy(t.translate, j.translate, sizeof t.translate);
    std::memcpy(t.rotate, j.rotate, sizeof t.rotate);
    std::memcpy(t.scale, j.scale, sizeof t.scale);
    return t;
}

// Whether the columns of the matrix's 3x3 part (the tag's axes) are of unit length and at right angles.
bool unitAxes(const Matrix34& m) {
    // Takes the dot product of each pair of columns once, as b starts at a: a column with itself
    // must give 1, two different ones 0. A uniform scale of 1.01 gives 1.0201 and fails, while
    // 1.0005 gives about 1.001 and passes.
    for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b) {
            // The matrix is stored in rows of four, so column a lies at a, 4 + a and 8 + a; the
            // translation at 3, 7 and 11 is not looked at.
            const float d = m[static_cast<size_t>(a)] * m[static_cast<size_t>(b)] + m[static_cast<size_t>(4 + a)] * m[static_cast<size_t>(4 + b)] +
                            m[static_cast<size_t>(8 + a)] * m[static_cast<size_t>(8 + b)];
            if (std::fabs(d - (a == b ? 1.0f : 0.0f)) > 2e-3f) return false;
        }
    return true;
}

// Vertex v's blend of the skinning matrices, its indexes read as bytes and its weights as the file
// stores them, as RB_IQMSurfaceAnim blends them.
Matrix34 blendOf(const CheckedFile& c, uint32_t v, std::span<const Matrix34> skinning) {
    uint8_t indexes[4], weights[4];
    float w[4];
    for (uint32_t k = 0; k < 4; ++k) {
        indexes[k] = c.file[c.blend.indexOffset + 4 * uint64_t{v} + k];
        w[k] = c.blend.floatWeights ? le::readF32(c.file, c.blend.weightOffset + 16 * uint64_t{v} + 4 * k)
                                    : static_cast<float>(c.file[c.blend.weightOffset + 4 * uint64_t{v} + k]) / 255.0f;
    }
    // Byte weights go through blendMatrix, which the exporter also uses for its bounds, so both
    // sides pose such a vertex alike.
    if (!c.blend.floatWeights) {
        for (uint32_t k = 0; k < 4; ++k) weights[k] = c.file[c.blend.weightOffset + 4 * uint64_t{v} + k];
        return blendMatrix(skinning, indexes, weights);
    }
    // Written as a negation so that a NaN weight counts as no weight; the vertex then stays where
    // the bind pose has it.
    if (!(w[0] > 0)) return identity34();
    Matrix34 m{};
    // Ends at the first weight that is not above 0, so 0.5, 0, 0.5 yields half of one matrix. An
    // index past the joints takes matrix 0 to keep the read inside the array; checkBlends reports
    // such indexes.
    for (int k = 0; k < 4 && w[k] > 0; ++k)
        for (size_t i = 0; i < 12; ++i) m[i] += w[k] * skinning[indexes[k] < skinning.size() ? indexes[k] : 0][i];
    return m;
}

}  // namespace

// With 1000 bytes at hand and a header that claims 1200, extent is 1000. Members are initialised
// in the order of their declaration, so header must stay declared before extent.
CheckedFile::CheckedFile(std::span<const uint8_t> bytes, std::vector<CheckFinding>& out)
    : file(bytes), findings(out), header(readHeader(bytes)),
      extent(std::min<int64_t>(header.fileSize, static_cast<int64_t>(bytes.size()))) {}

// The first request that does not fit adds the warning and sets work to -1. From then on any
// request is refused without a second warning, even one of 0 steps or one the old remainder would
// have covered.
bool CheckedFile::spend(int64_t steps) {
    if (steps > work) {
        if (work >= 0)
            add(S::Warning, "checked-in-part", "The file has more meshes than the check follows in detail; only the first ones were checked.");
        work = -1;
        return false;
    }
    work -= steps;
    return true;
}

void CheckedFile::add(CheckSeverity severity, const char* code, std::string message, std::vector<CheckFigure> figures) {
    findings.push_back({severity, std::move(message), code, std::move(figures)});
}

std::string CheckedFile::text(uint32_t offset) const {
    // The last argument limits the read to what is left of the text block after the offset.
    if (!textReadable || offset >= header.textCount) return {};
    return le::readText(file, uint64_t{header.textOffset} + offset, header.textCount - offset);
}

void checkBlends(CheckedFile& c) {
    const BlendArrays& a = c.blend;
    if (a.intIndexes)
        c.add(S::Wrong, "int-blend-indexes", "The blend indexes are ints: ioquake3 accepts them but reads their bytes as byte indexes, so vertices follow the wrong joints.");
    int64_t outside = 0, unmoved = 0, unweighted = 0, gaps = 0;
    const uint32_t joints = c.header.jointCount;
    for (const Mesh& m : c.meshes) {
        // A mesh is paid for whole before it is read. Once the budget is spent the loop ends, so
        // the counts below and c.influences cover the meshes walked so far.
        if (!c.spend(m.vertexCount)) break;
        // Made anew for each mesh: a blend used in two meshes counts twice, as the influences are
        // summed per mesh. The key is the four indexes followed by the four weights.
        std::set<std::array<uint32_t, 8>> distinct;
        for (uint32_t v = m.firstVertex; v < m.firstVertex + m.vertexCount; ++v) {
            std::array<uint32_t, 8> key{};
            float w[4];
            for (uint32_t k = 0; k < 4; ++k) {
                key[k] = c.file[a.indexOffset + 4 * uint64_t{v} + k];  // as the engine reads them, ints or not
                if (a.floatWeights) {
                    w[k] = le::readF32(c.file, a.weightOffset + 16 * uint64_t{v} + 4 * k);
                    // Float weights are compared by their bits, which gives the set a consistent
                    // order even for NaN.
                    key[4 + k] = le::readU32(c.file, a.weightOffset + 16 * uint64_t{v} + 4 * k);
                } else {
                    key[4 + k] = c.file[a.weightOffset + 4 * uint64_t{v} + k];
                    w[k] = static_cast<float>(key[4 + k]) / 255.0f;
                }
            }
            distinct.insert(key);
            // Such a vertex still counts as an influence, but is left out of the gap, sum and
            // index checks, since its other weights are not used.
            if (!(w[0] > 0)) {
                ++unmoved;
                continue;
            }
            float sum = 0;
            bool ended = false, gap = false;
            for (uint32_t k = 0; k < 4; ++k) {
                // Weights behind the first 0 mark a gap and are neither summed nor checked for
                // their index. Weights 0.5, 0, 0.5 therefore count as a gap and, with a sum of
                // 0.5, as a wrong sum too.
                if (!(w[k] > 0)) {
                    ended = true;
                    continue;
                }
                if (ended) {
                    gap = true;
                    continue;
                }
                sum += w[k];
                if (key[k] >= joints) ++outside;
            }
            gaps += gap;
            // The tolerance leaves room for rounding to bytes: a total of 253 of 255 is 0.992 and
            // passes, 252 is 0.988 and does not.
            unweighted += std::fabs(sum - 1.0f) > 0.01f;
        }
        c.influences += static_cast<int64_t>(distinct.size());
    }
    if (outside)
        c.add(S::Fatal, "blend-index-outside", n(outside) + " blend indexes name joints past the model's " + n(joints) +
                                                   ": the engine reads their matrices outside the ones it poses.");
    if (unmoved)
        c.add(S::Wrong, "unblended-vertices", n(unmoved) + " vertices have a first blend weight of 0: the engine does not move them with any joint.");
    if (gaps)
        c.add(S::Wrong, "blend-weight-gap", n(gaps) + " vertices have a blend weight after one of 0: the engine stops at the first 0 and ignores the rest.");
    if (unweighted)
        c.add(S::Wrong, "blend-weight-sum", n(unweighted) + " vertices have blend weights that do not add up to 1: the engine scales them towards the origin or away from it.");
}

void checkMotion(CheckedFile& c, uint32_t positionOffset) {
    const Header& h = c.header;
    // A file without frames still gets one pass, with its vertices in the bind pose.
    const uint32_t frames = std::max<uint32_t>(h.frameCount, 1);
    std::vector<int32_t> parents;
    std::vector<Transform> bind;
    for (const Joint& j : c.joints) parents.push_back(j.parent), bind.push_back(jointTransform(j));
    const EngineSkeleton skeleton(parents, bind);
    const bool posed = !c.poses.empty() && h.frameCount > 0;

    std::vector<uint8_t> tagJoint(c.joints.size(), 0);
    // Other joints may be scaled freely; the axes matter for those whose name starts with tag_.
    for (size_t j = 0; j < c.joints.size(); ++j) tagJoint[j] = c.text(c.joints[j].name).starts_with("tag_");

    const bool anyTag = std::find(tagJoint.begin(), tagJoint.end(), 1) != tagJoint.end();
    if (!c.boundsReadable && !anyTag) return;
    // Meshes may share vertices: the work of a frame is every mesh's and every joint's.
    int64_t perFrame = static_cast<int64_t>(c.joints.size()) + 1;
    // Capped after each mesh so the sum cannot overflow; even times the largest 32-bit frame count
    // it stays well inside 64 bits.
    for (const Mesh& m : c.meshes) perFrame = std::min<int64_t>(perFrame + m.vertexCount, kMotionWork);
    const int64_t work = perFrame * frames;
    // Rounded up so that the work stays near the limit: 50,000 steps a frame over 2,000 frames is
    // 100 million, which gives a stride of 3 and checks frames 0, 3, 6 and so on. The counts in
    // the findings are then of the sampled frames.
    const auto stride = static_cast<uint32_t>(std::min<int64_t>(UINT32_MAX, std::max<int64_t>(1, (work + kMotionWork - 1) / kMotionWork)));
    std::vector<Transform> poses(c.joints.size());
    std::vector<Matrix34> skinning(c.joints.size(), identity34()), world(c.joints.size(), identity34());
    int64_t outside = 0, scaledTagFrames = 0;
    // The counter is 64 bits wide because frames and stride can each be near the 32-bit limit,
    // where their sum would wrap and the loop not end.
    for (uint64_t f = 0; f < frames; f += stride) {
        if (posed) {
            decodeFrame(c, static_cast<uint32_t>(f), poses);
            skeleton.pose(poses, skinning, world);
        }
        bool tagScaled = false;
        // A frame counts once however many of its tags are off. This comes before the bounds test
        // below, so tags are checked even when the bounds cannot be read.
        for (size_t j = 0; j < world.size(); ++j) tagScaled = tagScaled || (tagJoint[j] && posed && !unitAxes(world[j]));
        scaledTagFrames += tagScaled;
        if (!c.boundsReadable) continue;
        const Bounds b = readBounds(c.file, uint64_t{h.boundsOffset} + uint64_t{kBoundsSize} * f);
        bool miss = false;
        for (const Mesh& m : c.meshes) {
            // One vertex outside settles the frame, so the rest of its vertices are passed over.
            for (uint32_t v = m.firstVertex; v < m.firstVertex + m.vertexCount && !miss; ++v) {
                const uint64_t p = positionOffset + 12 * uint64_t{v};
                const float bindPosition[3] = {le::readF32(c.file, p), le::readF32(c.file, p + 4), le::readF32(c.file, p + 8)};
                float out[3] = {bindPosition[0], bindPosition[1], bindPosition[2]};
                if (posed) transformPoint34(blendOf(c, v, skinning), bindPosition, out);
                for (int k = 0; k < 3; ++k) {
                    // The slack is a thousandth of a unit up to a coordinate of 1 and grows with
                    // it beyond: 0.2 at 200. The negated comparison makes a NaN position count as
                    // a miss.
                    const float slack = 1e-3f * std::max(1.0f, std::fabs(out[k]));
                    miss = miss || !(out[k] >= b.minimum[k] - slack && out[k] <= b.maximum[k] + slack);
                }
            }
        }
        outside += miss;
    }
    if (outside)
        c.add(S::Wrong, "bounds-miss-vertices", n(outside) + " frames have bounds that do not hold their vertices as the engine poses them; it culls by them, so the model vanishes near the edges of the screen.");
    if (scaledTagFrames)
        c.add(S::Wrong, "tag-scaled", n(scaledTagFrames) + " frames give a tag joint axes that are not of unit length at right angles: the engine hands them to the game as they are, so what is attached there is scaled or skewed.");
}

void addHunkFindings(const IqmHunkUse& use, std::vector<CheckFinding>& out) {
    const struct {
        const char* renderer;
        int64_t bytes, free;
    } renderers[] = {{"opengl1", use.opengl1, engine::kHunkFreeOpengl1}, {"opengl2", use.opengl2, engine::kHunkFreeOpengl2}};
    // The renderers are judged apart, so a model may be refused by one and load in the other.
    bool refused = false;
    for (const auto& r : renderers) {
        if (r.bytes <= r.free) continue;
        refused = true;
        out.push_back({S::Fatal,
                       std::string("Renderer ") + r.renderer + " needs " + megabytes(r.bytes) +
                           " of the hunk to load the model; a player's default 128 MB hunk has about " + megabytes(r.free) +
                           " left beside even a small map (\"Hunk_Alloc failed\").",
                       std::string("hunk-") + r.renderer,
                       {{"hunkBytes", r.bytes}, {"freeBytes", r.free}, {"defaultHunkBytes", engine::kDefaultHunkBytes}}});
    }
    // The warning on a large share is given only when neither renderer refuses the model, and goes
    // by the larger of the two figures.
    if (!refused && use.peak() > engine::kDefaultMemoryBudgetBytes)
        out.push_back({S::Warning,
                       "The model needs " + megabytes(use.opengl1) + " of the hunk in renderer opengl1 and " + megabytes(use.opengl2) +
                           " in opengl2, more than the " + megabytes(engine::kDefaultMemoryBudgetBytes) +
                           " that leave a player's default 128 MB for a large map.",
                       "hunk-share",
                       {{"opengl1Bytes", use.opengl1}, {"opengl2Bytes", use.opengl2}, {"budgetBytes", engine::kDefaultMemoryBudgetBytes}}});
}

}  // namespace tess::iqm
