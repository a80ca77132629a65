/*
 * Turns a model into the bytes of an IQM file by gathering, measuring and then filling. writeImage
 * has checkModel refuse a model whose indexes and counts disagree, then collects the records and
 * names, and only then places the blocks, since the text and the channel count must be final
 * before offsets can be fixed. Layout hands out offsets in file order, and a zeroed buffer of the
 * final size is filled through them. Block sizes and offsets add up in 64 bits and are narrowed to
 * 32 once the total has passed the limit.
 */
#include "iqm/iqm_writer.h"

#include <cstring>
#include <limits>
#include <map>
#include <string_view>

#include "io/little_endian.h"
#include "iqm/pose_channels.h"

namespace tess::iqm {
namespace {

// Held as int64_t so that 64-bit totals are compared with it before they are narrowed, not after
// they have wrapped.
constexpr int64_t kMaxOffset = std::numeric_limits<uint32_t>::max();

// Rounds up to a multiple of 4: 5 gives 8 / 4 * 4 = 8, and 8 gives 11 / 4 * 4 = 8, since the
// division drops the remainder.
int64_t aligned(int64_t n) { return (n + 3) / 4 * 4; }

// Every string once, the empty one first, each ending in a NUL; a name is cut at a NUL it holds.
class TextTable {
public:
    // Puts the empty string at offset 0, so an unnamed record and an offset left at 0 both read as
    // "".
    TextTable() { add(""); }
    uint32_t add(std::string_view s) {
        s = s.substr(0, s.find('\0'));
        // The offset is the text's length before the append, and emplace leaves an existing entry
        // alone, so a repeated name gets its first offset back. After the empty string, "ab" lands
        // at 1 and the next new name at 4.
        const auto [it, added] = offsets_.emplace(std::string(s), static_cast<uint32_t>(text_.size()));
        if (added) text_.append(s).push_back('\0');
        return it->second;
    }
    const std::string& text() const { return text_; }

private:
    std::map<std::string, uint32_t, std::less<>> offsets_;
    std::string text_;
};

struct Block {
    int64_t offset = 0, size = 0;
};

// Where each block goes, in file order.
struct Layout {
    Block text, meshes, arrays, positions, texCoords, normals, tangents, blendIndexes, blendWeights, triangles, joints,
        poses, anims, frames, bounds, comment;
    int64_t size = 0;

    // Relies on size being a multiple of 4 on entry, which it keeps by padding after each block.
    // With size at 8, place(5) returns offset 8 and size 5 and moves size to 16. The returned size
    // leaves the padding out, so it can serve as a count. An empty block takes no room and gets
    // offset 0.
    Block place(int64_t bytes) {
        if (bytes == 0) return {};
        const Block b{size, bytes};
        size = aligned(size + bytes);
        return b;
    }
};

std::string checkModel(const Model& m) {
    const size_t joints = m.joints.size();
    // Joint 0 can therefore only be a root (-1), and a parent's record comes before its
    // children's.
    for (size_t j = 0; j < joints; ++j)
        if (m.joints[j].parent >= static_cast<int64_t>(j) || m.joints[j].parent < -1)
            return "Joint " + std::to_string(j) + " names a parent that is not an earlier joint.";
    if (joints > 0 && m.poses.size() != size_t{m.frameCount} * joints) return "The poses are not one per joint and frame.";
    if (joints == 0 && !m.poses.empty()) return "The model has poses but no joints.";
    if (!m.bounds.empty() && m.bounds.size() != m.frameCount) return "The bounds are not one per frame.";
    for (const ModelMesh& mesh : m.meshes) {
        if (mesh.triangles.size() % 3 != 0) return "Mesh \"" + mesh.name + "\" has a triangle list that is not whole triangles.";
        // Indexes count within their own mesh here; writeImage adds the mesh's first vertex later,
        // so this check also keeps a triangle from reaching into the next mesh.
        for (uint32_t index : mesh.triangles)
            if (index >= mesh.vertices.size()) return "Mesh \"" + mesh.name + "\" has a triangle naming a vertex it does not have.";
        // An index whose weight is 0 may hold anything. Without joints the blend data is not
        // checked, because no blend arrays are written then.
        for (const ModelVertex& v : mesh.vertices)
            for (int k = 0; k < 4; ++k)
                if (v.blendWeights[k] > 0 && v.blendIndexes[k] >= joints && joints > 0)
                    return "Mesh \"" + mesh.name + "\" has a vertex blended with a joint the model does not have.";
    }
    return {};
}

uint8_t* at(std::vector<uint8_t>& out, const Block& b) { return out.data() + b.offset; }

}  // namespace

WrittenImage writeImage(const Model& m) {
    WrittenImage result;
    // Runs before anything is built, as the code below uses the parents, indexes and counts
    // without testing them again. Each error return leaves bytes empty.
    if (std::string why = checkModel(m); !why.empty()) {
        result.error = why;
        return result;
    }
    TextTable text;
    std::vector<Mesh> meshes;
    int64_t vertices = 0, triangles = 0;
    for (const ModelMesh& mesh : m.meshes) {
        // The running totals before this mesh are its first vertex and first triangle: after a
        // mesh of 4 vertices and 2 triangles, the next starts at vertex 4 and triangle 2.
        Mesh record{text.add(mesh.name), text.add(mesh.material), static_cast<uint32_t>(vertices),
                    static_cast<uint32_t>(mesh.vertices.size()), static_cast<uint32_t>(triangles),
                    static_cast<uint32_t>(mesh.triangles.size() / 3)};
        meshes.push_back(record);
        vertices += static_cast<int64_t>(mesh.vertices.size());
        triangles += static_cast<int64_t>(mesh.triangles.size() / 3);
        // Tested after each mesh, so the totals narrowed into the next record are known to fit.
        if (vertices > kMaxOffset || triangles > kMaxOffset) {
            result.error = "The model has more vertices or triangles than the format counts.";
            return result;
        }
    }
    std::vector<Joint> joints;
    std::vector<int32_t> parents;
    for (const ModelJoint& joint : m.joints) {
        Joint record;
        record.name = text.add(joint.name);
        record.parent = joint.parent;
        std::memcpy(record.translate, joint.bind.translate, sizeof record.translate);
        std::memcpy(record.rotate, joint.bind.rotate, sizeof record.rotate);
        std::memcpy(record.scale, joint.bind.scale, sizeof record.scale);
        joints.push_back(record);
        parents.push_back(joint.parent);
    }
    std::vector<Anim> anims;
    for (const ModelAnim& anim : m.anims)
        anims.push_back({text.add(anim.name), anim.firstFrame, anim.frameCount, anim.rate, anim.loop ? kLoopFlag : 0});
    const EncodedPoses poses = encodePoses(parents, m.poses, m.frameCount);
    const bool blended = !joints.empty();
    const int64_t frameValues = int64_t{poses.channelCount} * m.frameCount;

    Layout l;
    // The header takes the start of the file, which leaves offset 0 free to mean an absent block.
    l.place(kHeaderSize);
    l.text = l.place(static_cast<int64_t>(text.text().size()));
    const bool arrays = !meshes.empty();
    const int arrayCount = arrays ? (blended ? 6 : 4) : 0;
    l.meshes = l.place(int64_t{kMeshSize} * static_cast<int64_t>(meshes.size()));
    l.arrays = l.place(int64_t{kVertexArraySize} * arrayCount);
    if (arrays) {
        // Bytes per vertex: 3 floats take 12, 2 take 8 and 4 take 16. The same strides are used
        // again where the vertices are written, and the two must change together.
        l.positions = l.place(12 * vertices);
        l.texCoords = l.place(8 * vertices);
        l.normals = l.place(12 * vertices);
        l.tangents = l.place(16 * vertices);
        if (blended) l.blendIndexes = l.place(4 * vertices), l.blendWeights = l.place(4 * vertices);
    }
    l.triangles = l.place(int64_t{kTriangleSize} * triangles);
    l.joints = l.place(int64_t{kJointSize} * static_cast<int64_t>(joints.size()));
    l.poses = l.place(int64_t{kPoseSize} * static_cast<int64_t>(poses.poses.size()));
    l.anims = l.place(int64_t{kAnimSize} * static_cast<int64_t>(anims.size()));
    l.frames = l.place(2 * frameValues);
    l.bounds = l.place(int64_t{kBoundsSize} * static_cast<int64_t>(m.bounds.size()));
    // One byte more for the closing NUL, which the header's comment count then includes.
    l.comment = l.place(m.comment.empty() ? 0 : static_cast<int64_t>(m.comment.size()) + 1);
    // Each offset and block size is at most this total, so passing here makes the narrowing below
    // lossless. It also comes before the buffer is allocated.
    if (l.size > kMaxOffset) {
        result.error = "The model would need an IQM file of more than 4 GiB, which the format cannot address.";
        return result;
    }
    result.bytesPerFrame = 2 * int64_t{poses.channelCount} + (m.bounds.empty() ? 0 : kBoundsSize);

    std::vector<uint8_t>& out = result.bytes;
    // The zeros supply the padding between blocks and the comment's closing NUL, neither of which
    // is written later.
    out.assign(static_cast<size_t>(l.size), 0);
    const auto u32 = [](int64_t v) { return static_cast<uint32_t>(v); };
    Header h;
    h.fileSize = u32(l.size);
    // The text count is in bytes, NULs included, not in strings.
    h.textCount = u32(l.text.size), h.textOffset = u32(l.text.offset);
    h.meshCount = u32(meshes.size()), h.meshOffset = u32(l.meshes.offset);
    h.vertexArrayCount = u32(arrayCount), h.vertexCount = u32(vertices), h.vertexArrayOffset = u32(l.arrays.offset);
    h.triangleCount = u32(triangles), h.triangleOffset = u32(l.triangles.offset);
    h.jointCount = u32(joints.size()), h.jointOffset = u32(l.joints.offset);
    h.poseCount = u32(poses.poses.size()), h.poseOffset = u32(l.poses.offset);
    h.animCount = u32(anims.size()), h.animOffset = u32(l.anims.offset);
    h.frameCount = m.frameCount, h.frameChannelCount = poses.channelCount, h.frameOffset = u32(l.frames.offset);
    h.boundsOffset = u32(l.bounds.offset);
    h.commentCount = u32(l.comment.size), h.commentOffset = u32(l.comment.offset);
    putHeader(out.data(), h);

    std::memcpy(at(out, l.text), text.text().data(), text.text().size());
    for (size_t i = 0; i < meshes.size(); ++i) putMesh(at(out, l.meshes) + kMeshSize * i, meshes[i]);
    if (arrays) {
        // The blend arrays stand last so that an arrayCount of 4 simply stops before them; their
        // offsets are 0 then and go unused.
        const VertexArray records[] = {{kPosition, 0, kFloat, 3, u32(l.positions.offset)},
                                       {kTexCoord, 0, kFloat, 2, u32(l.texCoords.offset)},
                                       {kNormal, 0, kFloat, 3, u32(l.normals.offset)},
                                       {kTangent, 0, kFloat, 4, u32(l.tangents.offset)},
                                       {kBlendIndexes, 0, kUbyte, 4, u32(l.blendIndexes.offset)},
                                       {kBlendWeights, 0, kUbyte, 4, u32(l.blendWeights.offset)}};
        for (int i = 0; i < arrayCount; ++i) putVertexArray(at(out, l.arrays) + kVertexArraySize * static_cast<size_t>(i), records[i]);
        // Runs on across the meshes in the order that gave each its firstVertex. Vertex 5 has its
        // y position at 12 * 5 + 4 = 64 bytes into the block.
        size_t v = 0;
        for (const ModelMesh& mesh : m.meshes)
            for (const ModelVertex& vertex : mesh.vertices) {
                for (size_t k = 0; k < 3; ++k) {
                    le::putF32(at(out, l.positions) + 12 * v + 4 * k, vertex.position[k]);
                    le::putF32(at(out, l.normals) + 12 * v + 4 * k, vertex.normal[k]);
                }
                for (size_t k = 0; k < 2; ++k) le::putF32(at(out, l.texCoords) + 8 * v + 4 * k, vertex.texCoord[k]);
                for (size_t k = 0; k < 4; ++k) le::putF32(at(out, l.tangents) + 16 * v + 4 * k, vertex.tangent[k]);
                if (blended) {
                    std::memcpy(at(out, l.blendIndexes) + 4 * v, vertex.blendIndexes, 4);
                    std::memcpy(at(out, l.blendWeights) + 4 * v, vertex.blendWeights, 4);
                }
                ++v;
            }
    }
    size_t t = 0;
    // Makes each index count from the start of the shared vertex arrays: index 2 of a mesh whose
    // first vertex is 4 is written as 6. The sum stays below the vertex total, so it cannot wrap.
    for (size_t i = 0; i < m.meshes.size(); ++i)
        for (uint32_t index : m.meshes[i].triangles) le::putU32(at(out, l.triangles) + 4 * t++, meshes[i].firstVertex + index);
    for (size_t j = 0; j < joints.size(); ++j) putJoint(at(out, l.joints) + kJointSize * j, joints[j]);
    for (size_t j = 0; j < poses.poses.size(); ++j) putPose(at(out, l.poses) + kPoseSize * j, poses.poses[j]);
    for (size_t a = 0; a < anims.size(); ++a) putAnim(at(out, l.anims) + kAnimSize * a, anims[a]);
    // The block was sized as channelCount times frameCount values, so encodePoses has to return
    // exactly that many.
    for (size_t i = 0; i < poses.values.size(); ++i) le::putU16(at(out, l.frames) + 2 * i, poses.values[i]);
    for (size_t f = 0; f < m.bounds.size(); ++f) putBounds(at(out, l.bounds) + kBoundsSize * f, m.bounds[f]);
    if (!m.comment.empty()) std::memcpy(at(out, l.comment), m.comment.data(), m.comment.size());
    return result;
}

}  // namespace tess::iqm
