// The structure of the file, in the order R_LoadIQM reads it; then the motion (iqm_check_motion.cpp)
// and the memory. A refusal ends the checks that would follow the block it concerns.
#include "iqm/iqm_check.h"

#include <algorithm>
#include <bit>
#include <map>
#include <set>

#include "io/letter_case.h"
#include "io/little_endian.h"
#include "io/number_text.h"
#include "iqm/iqm_check_parts.h"
#include "iqm/iqm_engine_budget.h"
#include "iqm/iqm_format.h"

namespace tess {
namespace {

using iqm::CheckedFile;
using S = CheckSeverity;

// The 64-bit parameter lets unsigned header fields above the int range print as they are.
std::string n(int64_t v) { return std::to_string(v); }
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// R_LoadIQM's range test: count records of `size` bytes at offset lie inside the header's file
// size, with a count and an offset above zero (the engine reads both as int).
bool inRange(const CheckedFile& c, uint32_t offset, uint32_t count, int64_t size) {
    // A field of 2^31 or more turns negative here and fails the tests for being above zero.
    const auto o = static_cast<int32_t>(offset), k = static_cast<int32_t>(count);
    // The sum is made in 64 bits, so it cannot wrap: 3 records of 20 bytes at offset 124 end at
    // 184, which must not exceed the extent.
    return k > 0 && o > 0 && int64_t{o} + int64_t{k} * size <= c.extent;
}

struct ArrayUse {
    int32_t format = -1;  // per known type, -1 when absent
    // Means something only where format is not -1.
    uint32_t offset = 0;
};

// The vertex arrays: each one's components, format and range; which types are present.
bool checkArrays(CheckedFile& c, std::array<ArrayUse, iqm::kColor + 1>& arrays) {
    const iqm::Header& h = c.header;
    if (!inRange(c, h.vertexArrayOffset, h.vertexArrayCount, iqm::kVertexArraySize)) {
        c.add(S::Fatal, "arrays-outside-file", "The vertex arrays' records (" + n(h.vertexArrayCount) + " at " +
                                                 n(h.vertexArrayOffset) + ") do not lie inside the file: the engine refuses it.");
        return false;
    }
    for (uint32_t i = 0; i < h.vertexArrayCount; ++i) {
        const iqm::VertexArray a = iqm::readVertexArray(c.file, uint64_t{h.vertexArrayOffset} + uint64_t{iqm::kVertexArraySize} * i);
        const std::string label = "Vertex array " + n(i);
        // A size of 0 marks a format that is not among the readable ones; the test below relies on
        // it.
        const uint32_t bytes = iqm::componentSize(a.format);
        if (a.size == 0 || a.size > 4 || bytes == 0) {
            c.add(S::Fatal, "array-format", label + " has " + n(a.size) + " components of format " + n(a.format) +
                                                "; the engine reads 1 to 4 of bytes, ints or floats and refuses the file.");
            return false;
        }
        // The count is of components, not vertices: 100 positions of 3 floats are 300 components
        // of 4 bytes, 1200 bytes in all.
        if (!inRange(c, a.offset, static_cast<uint32_t>(int64_t{h.vertexCount} * a.size), bytes)) {
            c.add(S::Fatal, "array-outside-file", label + " does not lie inside the file: the engine refuses it.");
            return false;
        }
        struct Rule {
            uint32_t type;
            uint32_t size;
            std::initializer_list<uint32_t> formats;
            const char* what;
        };
        static const Rule rules[] = {{iqm::kPosition, 3, {iqm::kFloat}, "positions must be 3 floats"},
                                     {iqm::kNormal, 3, {iqm::kFloat}, "normals must be 3 floats"},
                                     {iqm::kTangent, 4, {iqm::kFloat}, "tangents must be 4 floats"},
                                     {iqm::kTexCoord, 2, {iqm::kFloat}, "texture coordinates must be 2 floats"},
                                     {iqm::kBlendIndexes, 4, {iqm::kInt, iqm::kUbyte}, "blend indexes must be 4 ints or bytes"},
                                     {iqm::kBlendWeights, 4, {iqm::kFloat, iqm::kUbyte}, "blend weights must be 4 floats or bytes"},
                                     {iqm::kColor, 4, {iqm::kUbyte}, "colours must be 4 bytes"}};
        // A type without a rule has passed the general tests above and is left at that.
        for (const Rule& r : rules) {
            if (a.type != r.type) continue;
            if (a.size != r.size || std::find(r.formats.begin(), r.formats.end(), a.format) == r.formats.end()) {
                c.add(S::Fatal, "array-format", label + ": " + r.what + "; the engine refuses the file.");
                return false;
            }
        }
        // When a type occurs twice, the later array replaces the earlier. The test keeps other
        // types from indexing past the table.
        if (a.type <= iqm::kColor) arrays[a.type] = {static_cast<int32_t>(a.format), a.offset};
    }
    // An entry still at -1 was named by none of the records.
    if (arrays[iqm::kPosition].format < 0 || arrays[iqm::kNormal].format < 0 || arrays[iqm::kTexCoord].format < 0) {
        c.add(S::Fatal, "missing-array", "The file lacks positions, normals or texture coordinates: the engine refuses it.");
        return false;
    }
    // A model without joints needs no blend arrays, so they are asked for only here.
    if (h.jointCount > 0 && (arrays[iqm::kBlendIndexes].format < 0 || arrays[iqm::kBlendWeights].format < 0)) {
        c.add(S::Fatal, "missing-array", "The model has joints but its vertices no blend indexes or weights: the engine refuses it.");
        return false;
    }
    if (arrays[iqm::kTangent].format < 0)
        c.add(S::Fatal, "missing-tangents", "The vertices have no tangents: renderer opengl2 refuses the file (opengl1 loads it).");
    // Missing tangents stop only one renderer, so the remaining structure is still examined. The
    // fatal finding does end checkIqm before the blends and the motion.
    return true;
}

// The text block as the engine uses it: strings read to their NUL, from offsets below its size.
bool checkText(CheckedFile& c) {
    const iqm::Header& h = c.header;
    // An empty block counts as readable so that checkMeshes and checkJoints still run; there any
    // name offset, even 0, fails the test against textCount.
    c.textReadable = h.textCount == 0;  // then every name's offset lies past it
    if (h.textCount == 0) return true;
    // Widening the offset first makes this a 64-bit sum, so a large offset and count cannot wrap
    // round to a small end.
    if (int64_t{h.textOffset} + h.textCount > c.extent || h.textOffset == 0) {
        c.add(S::Fatal, "text-outside-file", "The text block (" + n(h.textCount) + " bytes at " + n(h.textOffset) +
                                                 ") reaches outside the file, and the engine reads names from it unchecked.");
        return false;
    }
    // With a NUL as the last byte, a string read from any offset below textCount ends inside the
    // block. The range test above has to come first, since it makes this index valid.
    if (c.file[h.textOffset + h.textCount - 1] != 0) {
        c.add(S::Fatal, "text-without-end", "The text block does not end with a NUL: the engine reads its last name past it.");
        return false;
    }
    c.textReadable = true;
    return true;
}

// The result says whether the corners can be read, not whether they are right: corners that name
// missing vertices still give true, and checkMeshes can go through them.
bool checkTriangles(CheckedFile& c) {
    const iqm::Header& h = c.header;
    if (!inRange(c, h.triangleOffset, h.triangleCount, iqm::kTriangleSize)) {
        c.add(S::Fatal, "triangles-outside-file", "The triangles (" + n(h.triangleCount) + " at " + n(h.triangleOffset) +
                                                      ") do not lie inside the file: the engine refuses it.");
        c.structureOk = false;
        return false;
    }
    int64_t past = 0, at = 0;
    // Counted in 64 bits, as three corners per triangle could exceed 32.
    for (uint64_t k = 0; k < uint64_t{h.triangleCount} * 3; ++k) {
        const uint32_t v = le::readU32(c.file, h.triangleOffset + 4 * k);
        // With 100 vertices the valid corners are 0 to 99; 100 itself goes to `at` and 101 or more
        // to `past`, because the engine treats the two differently.
        past += v > h.vertexCount, at += v == h.vertexCount;
    }
    // The refusal is reported in preference: once a corner lies past the count the file never
    // loads, so the corners equal to it no longer matter.
    if (past)
        c.add(S::Fatal, "triangle-index-outside",
              n(past) + " triangle corners name vertices past the file's " + n(h.vertexCount) + ": the engine refuses it.");
    else if (at)
        c.add(S::Fatal, "triangle-index-outside", n(at) + " triangle corners name vertex " + n(h.vertexCount) +
                                                      ", one past the last: the engine loads the file and reads outside its vertices.");
    // Corners equal to the count leave structureOk alone, but their fatal finding stops checkIqm
    // at the same place.
    c.structureOk = c.structureOk && !past;
    return true;
}

// Findings about meshes, each kind said once for the first mesh it concerns, with how many more
// it concerns: a file may hold many meshes.
class MeshFindings {
public:
    void add(CheckSeverity severity, const char* code, std::string message) {
        // Codes are compared by address, not by text. That works because checkMeshes passes each
        // code as a literal from a single call; a code used in two places would need a comparison
        // of its characters.
        for (Entry& e : entries_)
            if (e.code == code) {
                ++e.more;
                return;
            }
        entries_.push_back({severity, code, std::move(message), 0});
    }
    // Findings come out in the order their kinds were first met, with the first mesh's message.
    void report(CheckedFile& c) const {
        for (const Entry& e : entries_)
            c.add(e.severity, e.code, e.message + (e.more ? " So do " + n(e.more) + " more meshes." : ""));
    }

private:
    struct Entry {
        CheckSeverity severity;
        const char* code;
        std::string message;
        // Meshes beyond the first: five with the same trouble give "So do 4 more meshes."
        int64_t more;
    };
    std::vector<Entry> entries_;
};

// Looks at every mesh even after one is refused, so that a single run names each kind of trouble.
// Needs readable text for the names.
void checkMeshes(CheckedFile& c, bool trianglesReadable) {
    const iqm::Header& h = c.header;
    if (!inRange(c, h.meshOffset, h.meshCount, iqm::kMeshSize)) {
        c.add(S::Fatal, "meshes-outside-file", "The meshes (" + n(h.meshCount) + " at " + n(h.meshOffset) +
                                                   ") do not lie inside the file: the engine refuses it.");
        c.structureOk = false;
        return;
    }
    MeshFindings found;
    // From the name as the engine keeps it, cut and in lower case, to the full name of the first
    // mesh that has it.
    std::map<std::string, std::string> engineNames;
    for (uint32_t i = 0; i < h.meshCount; ++i) {
        const iqm::Mesh m = iqm::readMesh(c.file, uint64_t{h.meshOffset} + uint64_t{iqm::kMeshSize} * i);
        const std::string name = c.text(m.name);
        const std::string label = "Mesh " + n(i) + (name.empty() ? std::string() : " " + quoted(name));
        // Exceeding a limit does not end the mesh's checks, so its ranges and names are looked at
        // as well.
        if (m.vertexCount > iqm::kMaxMeshVertices)
            found.add(S::Fatal, "too-many-vertices", label + " has " + n(m.vertexCount) + " vertices; the engine refuses more than 999.");
        if (m.triangleCount > iqm::kMaxMeshTriangles)
            found.add(S::Fatal, "too-many-triangles", label + " has " + n(m.triangleCount) + " triangles; the engine refuses more than 1999.");
        // The end may equal the count: of 100 vertices a mesh may take 10 from 90, but not 11. A
        // mesh that starts at the count is refused even when it is empty.
        if (m.firstVertex >= h.vertexCount || int64_t{m.firstVertex} + m.vertexCount > h.vertexCount ||
            m.firstTriangle >= h.triangleCount || int64_t{m.firstTriangle} + m.triangleCount > h.triangleCount ||
            m.name >= h.textCount || m.material >= h.textCount) {
            found.add(S::Fatal, "mesh-outside", label + " names vertices, triangles or text the file does not have: the engine refuses it.");
            c.structureOk = false;
            // Skipping the rest keeps such a mesh out of c.meshes, whose entries therefore all
            // have ranges inside the file's counts.
            continue;
        }
        c.meshes.push_back(m);
        const std::string material = c.text(m.material);
        if (name.size() >= 64) found.add(S::Wrong, "long-name", label + ": the engine keeps 63 characters of its name, so no skin line names it.");
        if (material.size() >= 64)
            found.add(S::Wrong, "long-material", label + ": its material " + quoted(material) + " has 64 characters or more; the engine finds no shader by it.");
        // Cut to 63 characters before comparing, so two long names that differ only after that
        // clash, as do "Head" and "head" or two meshes without a name.
        const std::string lower = lowerAscii(std::string_view(name).substr(0, 63));
        // emplace leaves an existing entry as it is, so it->second is the earlier mesh that the
        // message names.
        if (auto [it, added] = engineNames.emplace(lower, name); !added)
            found.add(S::Wrong, "mesh-names-clash", label + " and mesh " + quoted(it->second) + " both become " + quoted(lower) +
                                                        " in the engine: a skin cannot tell them apart.");
        // If the corners cannot be read or c.spend declines their number, the mesh stays in
        // c.meshes and only this last test is left out.
        if (!trianglesReadable || !c.spend(int64_t{m.triangleCount} * 3)) continue;
        int64_t foreign = 0;
        for (uint64_t k = 0; k < uint64_t{m.triangleCount} * 3; ++k) {
            // A triangle takes 12 bytes, three corners of 4: for a mesh starting at triangle 5,
            // its third corner (k = 2) lies 60 + 8 = 68 bytes into the block.
            const uint32_t v = le::readU32(c.file, h.triangleOffset + 12 * uint64_t{m.firstTriangle} + 4 * k);
            // The sum cannot wrap, because the range test above keeps it within the file's vertex
            // count.
            foreign += v < m.firstVertex || v >= m.firstVertex + m.vertexCount;
        }
        if (foreign)
            found.add(S::Wrong, "triangle-outside-mesh", label + ": " + n(foreign) + " triangle corners name vertices of other meshes; the engine draws them from whatever it holds there.");
    }
    // Has to follow the loop, since the number of further meshes is known only then.
    found.report(c);
}

void checkJoints(CheckedFile& c) {
    const iqm::Header& h = c.header;
    if (h.poseCount != h.jointCount && h.poseCount != 0) {
        c.add(S::Fatal, "poses-joints", "The file has " + n(h.poseCount) + " poses and " + n(h.jointCount) +
                                            " joints: the engine refuses anything but the same number or no poses.");
        c.structureOk = false;
        return;
    }
    // Has to precede the range test, which refuses a count of 0, while a model without joints is
    // allowed.
    if (h.jointCount == 0) return;
    if (!inRange(c, h.jointOffset, h.jointCount, iqm::kJointSize)) {
        c.add(S::Fatal, "joints-outside-file", "The joints do not lie inside the file: the engine refuses it.");
        c.structureOk = false;
        return;
    }
    int64_t late = 0;
    for (uint32_t j = 0; j < h.jointCount; ++j) {
        const iqm::Joint joint = iqm::readJoint(c.file, uint64_t{h.jointOffset} + uint64_t{iqm::kJointSize} * j);
        // -1 marks a joint without a parent. Any joint of the file passes as a parent here, even
        // the joint itself or a later one; those are counted below.
        if (joint.parent < -1 || joint.parent >= static_cast<int64_t>(h.jointCount) || joint.name >= h.textCount) {
            c.add(S::Fatal, "joint-outside", "Joint " + n(j) + " names a parent or a name the file does not have: the engine refuses it.");
            c.structureOk = false;
            return;
        }
        // A joint that names itself counts too. The cast keeps the comparison signed, so a parent
        // of -1 does not turn into a huge number.
        late += joint.parent >= static_cast<int64_t>(j);
        c.joints.push_back(joint);
        // One more byte for each name's NUL, so "root" adds 5; addHunk uses the total.
        c.jointNameBytes += static_cast<int64_t>(c.text(joint.name).size()) + 1;
    }
    // The engine loads such a file, so this finding lets the later checks go on.
    if (late)
        c.add(S::Wrong, "parent-after-joint", n(late) + " joints have a parent that comes at or after them: the engine builds each joint from its parent's matrix in file order, so they are posed from matrices not yet made.");
}

// Uses no names, so it runs even when the text block cannot be read.
void checkPosesAndBounds(CheckedFile& c) {
    const iqm::Header& h = c.header;
    if (h.poseCount > 0) {
        if (!inRange(c, h.poseOffset, h.poseCount, iqm::kPoseSize)) {
            c.add(S::Fatal, "poses-outside-file", "The poses do not lie inside the file: the engine refuses it.");
            c.structureOk = false;
            return;
        }
        int64_t channels = 0;
        for (uint32_t j = 0; j < h.poseCount; ++j) {
            c.poses.push_back(iqm::readPose(c.file, uint64_t{h.poseOffset} + uint64_t{iqm::kPoseSize} * j));
            // Each of the mask's low ten bits that is set stands for one value stored per frame:
            // masks 0x3FF and 0x7 give 10 + 3 = 13 channels.
            channels += std::popcount(c.poses.back().mask & 0x3FFu);
        }
        c.channels = channels;
        // A stored value takes two bytes, so 13 channels over 20 frames take 520.
        const int64_t bytes = 2 * channels * h.frameCount;
        if (h.frameCount == 0) {
            c.add(S::Fatal, "no-frames", "The model has poses but no frames: the engine draws frame 0 from poses it never made.");
        } else if (channels > 0 && (h.frameOffset == 0 || int64_t{h.frameOffset} + bytes > c.extent)) {
            c.add(S::Fatal, "frames-outside-file", "The frames' channels (" + n(bytes) + " bytes at " + n(h.frameOffset) +
                                                       ") reach outside the file, and the engine reads them unchecked.");
        } else {
            // Also reached when no mask has a bit set: nothing is stored per frame then, so the
            // frame offset does not matter.
            c.framesReadable = true;
        }
        // A warning is enough because the sizes above were worked out from the masks, not from the
        // header's number.
        if (channels != h.frameChannelCount)
            c.add(S::Warning, "frame-channels", "The header counts " + n(h.frameChannelCount) + " channels per frame; the poses' masks have " +
                                                    n(channels) + ". ioquake3 goes by the masks; other tools by the header.");
    }
    // An offset of 0 means the file has no bounds. With an offset but no frames the range test
    // fails, as it refuses a count of 0.
    if (h.boundsOffset != 0) {
        if (!inRange(c, h.boundsOffset, h.frameCount, iqm::kBoundsSize)) {
            c.add(S::Fatal, "bounds-outside-file", "The bounds (one per frame at " + n(h.boundsOffset) +
                                                       ") do not lie inside the file: the engine refuses it.");
            c.structureOk = false;
            return;
        }
        c.boundsReadable = true;
    }
}

// Needs the earlier checks to have run, since figures such as jointNameBytes are gathered while
// they read the file.
void addHunk(CheckedFile& c, IqmCheckReport& report) {
    const iqm::Header& h = c.header;
    iqm::HunkFigures f;
    f.fileSize = h.fileSize;
    f.meshes = h.meshCount, f.vertices = h.vertexCount, f.triangles = h.triangleCount;
    f.joints = h.jointCount, f.jointNameBytes = c.jointNameBytes;
    f.poses = h.poseCount, f.frames = h.frameCount;
    f.influences = c.influences;
    f.blended = h.jointCount > 0;
    f.floatWeights = c.floatWeights;
    f.colors = c.colors;
    f.bounds = h.boundsOffset != 0;
    const iqm::IqmHunkUse use = iqm::iqmHunkUse(f);
    report.hunkBytesOpengl1 = use.opengl1;
    report.hunkBytesOpengl2 = use.opengl2;
    iqm::addHunkFindings(use, report.findings);
}

}  // namespace

// Goes from the header to the blocks and on to blends, motion and memory, and returns early once a
// finding makes the following steps pointless. c adds to report.findings directly, so each early
// return already carries what was found.
IqmCheckReport checkIqm(std::span<const uint8_t> file) {
    IqmCheckReport report;
    CheckedFile c(file, report.findings);
    const auto size = static_cast<int64_t>(file.size());
    // Has to come before the magic is compared, which reads the file's first bytes.
    if (size < iqm::kHeaderSize) {
        c.add(S::Fatal, "short-file", "The file has " + n(size) + " bytes, fewer than an IQM header's 124.");
        return report;
    }
    if (!std::equal(file.begin(), file.begin() + iqm::kMagicSize, reinterpret_cast<const uint8_t*>(iqm::kMagic))) {
        c.add(S::Fatal, "not-iqm", "The file does not start with \"INTERQUAKEMODEL\": it is not an IQM file.");
        return report;
    }
    const iqm::Header& h = c.header;
    // Filled in before the version and size tests, so that a report of a refusal there still shows
    // the header's counts.
    report.frameCount = h.frameCount, report.meshCount = h.meshCount, report.jointCount = h.jointCount;
    report.animCount = h.animCount, report.vertexCount = h.vertexCount, report.triangleCount = h.triangleCount;
    if (h.version != iqm::kVersion) {
        c.add(S::Fatal, "wrong-version", "The file has IQM version " + n(h.version) + "; the engine loads version 2 only.");
        return report;
    }
    // From here on the header's size is no larger than the data, so a block that lies inside the
    // first also lies inside the second.
    if (h.fileSize > size) {
        c.add(S::Fatal, "end-outside-file", "The header gives a file size of " + n(h.fileSize) + " bytes, more than the file's " + n(size) + ".");
        return report;
    }
    if (h.fileSize > iqm::kMaxFileSize) {
        c.add(S::Fatal, "file-too-large", "The file has " + trimmedText(static_cast<double>(h.fileSize) / (1 << 20), 1) +
                                              " MiB; ioquake3 loads IQM files of at most 16 MiB.",
              {{"fileSize", h.fileSize}, {"limit", iqm::kMaxFileSize}});
        return report;
    }
    // Only a smaller header size gets this far, meaning bytes left over at the end.
    if (h.fileSize != size)
        c.add(S::Warning, "size-mismatch", "The header gives a file size of " + n(h.fileSize) + " bytes, the file has " + n(size) +
                                               "; other engines and tools refuse a file whose sizes differ.");
    // Tested before any joint is read, which also bounds the work done on them.
    if (h.jointCount > iqm::kMaxJoints) {
        c.add(S::Fatal, "too-many-joints", "The model has " + n(h.jointCount) + " joints; ioquake3 refuses more than 128.",
              {{"joints", h.jointCount}, {"limit", iqm::kMaxJoints}});
        return report;
    }
    // The result is not needed: c.textReadable decides below whether the checks that read names
    // run.
    checkText(c);
    // Without meshes every entry keeps format -1 and offset 0, and the code further down sees the
    // arrays as absent.
    std::array<ArrayUse, iqm::kColor + 1> arrays;
    if (h.meshCount > 0) {
        if (!checkArrays(c, arrays)) return report;
        // A failure here does not end the run, as the meshes' names, sizes and ranges can be
        // checked without the corners.
        const bool triangles = checkTriangles(c);
        if (c.textReadable) checkMeshes(c, triangles);
        c.colors = arrays[iqm::kColor].format >= 0;
        c.floatWeights = arrays[iqm::kBlendWeights].format == static_cast<int32_t>(iqm::kFloat);
    }
    if (c.textReadable) checkJoints(c);
    checkPosesAndBounds(c);
    // Both tests are needed: missing tangents or a corner equal to the vertex count are fatal yet
    // leave structureOk set.
    if (!c.structureOk || report.has(S::Fatal)) return report;
    if (h.meshCount == 0) c.add(S::Wrong, "no-meshes", "The model has no meshes: the engine loads it and draws nothing.");
    // checkArrays has made sure of both blend arrays if there are meshes; without meshes the
    // offsets passed on are 0.
    if (h.jointCount > 0) {
        c.blend = {arrays[iqm::kBlendIndexes].offset, arrays[iqm::kBlendWeights].offset,
                   arrays[iqm::kBlendIndexes].format == static_cast<int32_t>(iqm::kInt), c.floatWeights};
        iqm::checkBlends(c);
    }
    // A model without poses is passed on too; one whose frames could not be read was stopped above
    // by its fatal finding.
    if (c.framesReadable || h.poseCount == 0) iqm::checkMotion(c, arrays[iqm::kPosition].offset);
    // Asked again because the blend and motion checks may have added a fatal finding, and memory
    // figures matter only for a file that loads.
    if (!report.has(S::Fatal)) addHunk(c, report);
    report.findings.shrink_to_fit();
    return report;
}

}  // namespace tess
