/*
 * Turns a model document into MDL text, block by block. writeMdl() walks the document in a fixed
 * order and passes each part to a helper such as layer(), geoset() or nodeBody(), and these push
 * single lines into a shared Text, which works out the indentation from the braces. Tracks of all
 * kinds end up in track(), whose value() picks the notation from the type of the key. Blocks for
 * empty lists are mostly left out, and the pivots come last because their number depends on the
 * highest object id met on the way.
 */
#include "tests/support/mdl_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <type_traits>

namespace tess::test {

namespace {

// Collects the output and keeps the nesting depth. It holds the options by reference, so they must
// outlive it.
class Text {
public:
    explicit Text(const MdlWriteOptions& o) : options_(o) {}

    // One line at the current depth; "{" at its end opens a level, a line starting with "}" closes one.
    void line(const std::string& s) {
        // A closing line steps back before it is written and an opening one steps in afterwards,
        // so both braces stand at the same depth. Each "}" line needs an earlier line ending in
        // "{": a negative depth would become a huge tab count in the cast below. Rows such as "{
        // 1, 2 }," begin with a brace but end in a comma, so they leave the depth alone.
        if (s.starts_with("}")) --depth_;
        out_.append(static_cast<size_t>(depth_), '\t');
        out_ += s;
        out_ += options_.crlf ? "\r\n" : "\n";
        if (s.ends_with("{")) ++depth_;
    }
    void comment(const std::string& s) {
        // The comment goes through line() as well, so its text must not end in "{".
        if (options_.comments) line("// " + s);
    }
    // Moves the text out, so this is the last call made on the object.
    std::string take() { return std::move(out_); }

private:
    const MdlWriteOptions& options_;
    std::string out_;
    int depth_ = 0;
};

std::string num(float v) {
    char buf[32];
    // Without a precision, to_chars gives the shortest digits that read back to the same float:
    // 0.1f becomes "0.1", not "0.100000001". It writes no terminating zero, hence the string is
    // built from the end pointer.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : "0";
}
// Callers widen with int64_t{...}. A plain int32_t would convert equally well to float or int64_t
// and the call would be ambiguous; the braces also reject a narrowing conversion at compile time.
std::string num(int64_t v) { return std::to_string(v); }

std::string quoted(const std::string& s) {
    std::string q = "\"";
    // Only the double quote is escaped. Backslashes pass through as they are, so a path such as
    // Textures\Humanoid.blp keeps its single backslash.
    for (char c : s) q += c == '"' ? std::string("\\\"") : std::string(1, c);
    return q + "\"";
}

// Takes the array by reference so that its length is deduced and not lost to a pointer; three
// floats give "{ 1, 2, 3 }".
template <size_t N>
std::string vec(const float (&v)[N]) {
    std::string s = "{ ";
    for (size_t i = 0; i < N; ++i) s += (i ? ", " : "") + num(v[i]);
    return s + " }";
}

template <class Key>
std::string value(const Key& key) {
    // decltype of a member yields its declared type, without the const of the key, which is why
    // the comparison with plain int32_t works. Only the branch that fits is compiled for each key
    // type.
    if constexpr (std::is_array_v<decltype(key.value)>)
        return vec(key.value);
    else if constexpr (std::is_same_v<decltype(key.value), int32_t>)
        return num(int64_t{key.value});
    else
        return num(key.value);
}

const char* interpolationName(uint32_t i) {
    static const char* const names[] = {"DontInterp", "Linear", "Hermite", "Bezier"};
    return i < 4 ? names[i] : "Linear";
}

// Writes the key count, the interpolation, the global sequence if there is one, and then a line
// per key as "time: value,". The keys keep their order in the document.
template <class Key>
void track(Text& t, const std::string& name, const AnimatedTrack<Key>& tr) {
    t.line(name + " " + std::to_string(tr.keys.size()) + " {");
    t.line(std::string(interpolationName(tr.interpolation)) + ",");
    if (tr.globalSequenceId >= 0) t.line("GlobalSeqId " + num(int64_t{tr.globalSequenceId}) + ",");
    // Modes 2 and 3, Hermite and Bezier, carry two tangents per key; modes 0 and 1 have none.
    const bool tangents = tr.interpolation > 1;
    for (size_t k = 0; k < tr.keys.size(); ++k) {
        t.line(num(int64_t{tr.keys[k].time}) + ": " + value(tr.keys[k]) + ",");
        if (!tangents) continue;
        // The tangent lists may be shorter than the keys; the key's own value then stands in, so
        // each key still gets both lines. The extra tab is written by hand because no brace opens
        // a level here.
        t.line("\tInTan " + (k < tr.inTangents.size() ? value(tr.inTangents[k]) : value(tr.keys[k])) + ",");
        t.line("\tOutTan " + (k < tr.outTangents.size() ? value(tr.outTangents[k]) : value(tr.keys[k])) + ",");
    }
    t.line("}");
}

template <class Key>
void nodeTrack(Text& t, const std::string& name, const std::vector<Key>& keys) {
    if (keys.empty()) return;
    AnimatedTrack<Key> tr;
    // Nodes keep bare key lists without a mode, so they are written as linear tracks, which also
    // means without tangents.
    tr.interpolation = 1;
    tr.keys = keys;
    track(t, name, tr);
}

void nodeBody(Text& t, const ModelNode& n, bool bone) {
    t.line("ObjectId " + num(int64_t{n.objectId}) + ",");
    // A parent of -1 marks a root, and the line is left out for it.
    if (n.parentId != -1) t.line("Parent " + num(int64_t{n.parentId}) + ",");
    // Only bones have this line. A negative id is spelled None instead of being left out.
    if (bone) t.line(n.geosetAnimationId >= 0 ? "GeosetAnimId " + num(int64_t{n.geosetAnimationId}) + "," : "GeosetAnimId None,");
    nodeTrack(t, "Translation", n.translationKeys);
    nodeTrack(t, "Rotation", n.rotationKeys);
    nodeTrack(t, "Scaling", n.scalingKeys);
}

void layer(Text& t, const MaterialLayer& l, const Material& m, bool slots) {
    static const char* const modes[] = {"None", "Transparent", "Blend", "Additive", "AddAlpha", "Modulate", "Modulate2x"};
    static const std::pair<uint32_t, const char*> shading[] = {{0x1, "Unshaded"},  {0x2, "SphereEnvMap"}, {0x10, "TwoSided"},
                                                               {0x20, "Unfogged"}, {0x40, "NoDepthTest"}, {0x80, "NoDepthSet"}};
    t.line("Layer {");
    t.line(std::string("FilterMode ") + (l.filterMode < 7 ? modes[l.filterMode] : "None") + ",");
    // Each bit set adds a line of its own: flags 0x11 give "Unshaded," and "TwoSided,".
    for (const auto& [bit, name] : shading)
        if (l.shadingFlags & bit) t.line(std::string(name) + ",");
    // One of three forms names the texture: the material's slots, an animated id, or a fixed id.
    // In the first form the textures come from the material, not from the layer, and the slot
    // number picks the keyword, so slot 1 becomes NormalTextureID. Slots above 5 have no keyword
    // and are skipped.
    if (slots) {
        static const char* const names[] = {"TextureID", "NormalTextureID", "ORMTextureID", "EmissiveTextureID",
                                            "TeamColorTextureID", "ReflectionsTextureID"};
        t.line("ShaderTypeId 1,");
        for (const SlotTexture& s : m.hdSlots)
            if (s.slot < 6) t.line(std::string("static ") + names[s.slot] + " " + num(int64_t{s.textureId}) + ",");
    } else if (!l.textureIdTrack.keys.empty()) {
        track(t, "TextureID", l.textureIdTrack);
    } else {
        t.line("static TextureID " + num(int64_t{l.textureId}) + ",");
    }
    if (!l.alphaTrack.keys.empty())
        track(t, "Alpha", l.alphaTrack);
    else
        t.line("static Alpha " + num(l.alpha) + ",");
    if (l.textureAnimationId >= 0) t.line("TVertexAnimId " + num(int64_t{l.textureAnimationId}) + ",");
    t.line("CoordId " + num(int64_t{l.coordId}) + ",");
    t.line("}");
}

void geoset(Text& t, const Geoset& g, const MdlWriteOptions& o, bool newer) {
    t.line("Geoset {");
    // Positions, normals and vertex groups all come from the same vertex list, so their counts
    // agree and entry i of each block describes the same vertex.
    t.line("Vertices " + std::to_string(g.bindVertices.size()) + " {");
    for (const GeosetVertex& v : g.bindVertices) t.line(vec(v.position) + ",");
    t.line("}");
    t.line("Normals " + std::to_string(g.bindVertices.size()) + " {");
    for (const GeosetVertex& v : g.bindVertices) t.line(vec(v.normal) + ",");
    t.line("}");
    for (const auto& set : g.uvSets) {
        t.line("TVertices " + std::to_string(set.size()) + " {");
        for (const TexCoord& uv : set) t.line("{ " + num(uv.u) + ", " + num(uv.v) + " },");
        t.line("}");
    }
    t.line("VertexGroup {");
    for (const GeosetVertex& v : g.bindVertices) t.line(num(int64_t{v.vertexGroup}) + ",");
    t.line("}");
    if (!g.skin.empty()) {
        t.line(o.skinCounts ? "SkinWeights " + std::to_string(g.skin.size()) + " {" : "SkinWeights {");
        for (const SkinWeights& s : g.skin) {
            std::string row;
            for (uint8_t b : s.bones) row += num(int64_t{b}) + ", ";
            for (uint8_t w : s.weights) row += num(int64_t{w}) + ", ";
            // Cuts the space after the last comma but keeps the comma itself, as the row's end.
            t.line(row.substr(0, row.size() - 1));
        }
        t.line("}");
    }
    // All triangles go out as a single run of indices, hence the fixed 1 before the count.
    t.line("Faces 1 " + std::to_string(g.indices.size()) + " {");
    t.line("Triangles {");
    std::string indices = "{ ";
    for (size_t i = 0; i < g.indices.size(); ++i) indices += (i ? ", " : "") + num(int64_t{g.indices[i]});
    t.line(indices + " },");
    t.line("}");
    t.line("}");
    // The header needs the total of ids over all groups before the groups themselves. Five groups
    // with one bone and two with two give "Groups 7 9 {".
    size_t ids = 0;
    for (const MatrixGroup& group : g.matrixGroups) ids += group.objectIds.size();
    t.line("Groups " + std::to_string(g.matrixGroups.size()) + " " + std::to_string(ids) + " {");
    for (const MatrixGroup& group : g.matrixGroups) {
        std::string row = "Matrices { ";
        for (size_t i = 0; i < group.objectIds.size(); ++i) row += (i ? ", " : "") + num(int64_t{group.objectIds[i]});
        t.line(row + " },");
    }
    t.line("}");
    t.line("MaterialID " + num(int64_t{g.materialId}) + ",");
    t.line("SelectionGroup " + num(int64_t{g.selectionGroup}) + ",");
    if (g.selectionFlags & 4) t.line("Unselectable,");
    if (newer) {
        t.line("LevelOfDetail " + num(int64_t{g.lod}) + ",");
        if (!g.lodName.empty()) t.line("Name " + quoted(g.lodName) + ",");
    }
    t.line("}");
}

}  // namespace

std::string writeMdl(const MdxDocument& d, const MdlWriteOptions& o) {
    Text t(o);
    // Only versions above 800 get the level of detail lines in a geoset; 800 itself does not.
    const bool newer = d.formatVersion > 800;
    t.comment("MDL text of the model, as the binary file holds it");
    t.line("Version {");
    t.line("FormatVersion " + num(int64_t{d.formatVersion}) + ",");
    t.line("}");
    t.line("Model " + quoted(d.modelName) + " {");
    t.line("BlendTime 150,");
    t.line("}");
    // Tests for the chunk and not for entries, so a document with an empty chunk yields "Sequences
    // 0 {" and stays distinct from one without the chunk.
    if (d.hasSequenceChunk) {
        t.comment("sequences");
        t.line("Sequences " + std::to_string(d.sequences.size()) + " {");
        for (const Sequence& s : d.sequences) {
            t.line("Anim " + quoted(s.name) + " {");
            t.line("Interval { " + num(int64_t{s.start}) + ", " + num(int64_t{s.end}) + " },");
            if (s.nonLooping) t.line("NonLooping,");
            t.line("}");
        }
        t.line("}");
    }
    if (!d.globalSequences.empty()) {
        t.line("GlobalSequences " + std::to_string(d.globalSequences.size()) + " {");
        for (uint32_t g : d.globalSequences) t.line("Duration " + num(int64_t{g}) + ",");
        t.line("}");
    }
    if (!d.textures.empty()) {
        t.line("Textures " + std::to_string(d.textures.size()) + " {");
        for (const Texture& x : d.textures) {
            t.line("Bitmap {");
            t.line("Image " + quoted(x.path) + ",");
            if (x.replaceableId) t.line("ReplaceableId " + num(int64_t{x.replaceableId}) + ",");
            if (x.flags & 1) t.line("WrapWidth,");
            if (x.flags & 2) t.line("WrapHeight,");
            t.line("}");
        }
        t.line("}");
    }
    if (!d.materials.empty()) {
        static const std::pair<uint32_t, const char*> flags[] = {
            {0x1, "ConstantColor"}, {0x8, "SortPrimsNearZ"}, {0x10, "SortPrimsFarZ"}, {0x20, "FullResolution"}};
        t.line("Materials " + std::to_string(d.materials.size()) + " {");
        for (const Material& m : d.materials) {
            t.line("Material {");
            for (const auto& [bit, name] : flags)
                if (m.flags & bit) t.line(std::string(name) + ",");
            if (m.priorityPlane) t.line("PriorityPlane " + num(int64_t{m.priorityPlane}) + ",");
            // The slots belong to the material as a whole, so they are written once, in its first
            // layer. Further layers name their own texture.
            for (size_t k = 0; k < m.layers.size(); ++k) layer(t, m.layers[k], m, k == 0 && !m.hdSlots.empty());
            t.line("}");
        }
        t.line("}");
    }
    for (const Geoset& g : d.geosets) geoset(t, g, o, newer);
    for (const GeosetAnimation& a : d.geosetAnimations) {
        t.line("GeosetAnim {");
        if (!a.alphaKeys.empty()) {
            // The document keeps the parts of this track in separate fields. They are put together
            // here so that track() can write them with mode, global sequence and tangents.
            AnimatedTrack<ScalarKey> alpha;
            alpha.interpolation = a.alphaInterpolation;
            alpha.globalSequenceId = a.alphaGlobalSequenceId;
            alpha.keys = a.alphaKeys;
            alpha.inTangents = a.alphaInTangents;
            alpha.outTangents = a.alphaOutTangents;
            track(t, "Alpha", alpha);
        } else {
            t.line("static Alpha " + num(a.staticAlpha) + ",");
        }
        t.line("static Color { 1, 1, 1 },");
        t.line("GeosetId " + num(int64_t{a.geosetId}) + ",");
        t.line("}");
    }
    int32_t lastId = -1;
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        // The first boneCount nodes are bones and the rest helpers, so the order of the list
        // decides the keyword.
        const bool bone = i < d.boneCount;
        t.line(std::string(bone ? "Bone " : "Helper ") + quoted(d.nodes[i].name) + " {");
        nodeBody(t, d.nodes[i], bone);
        t.line("}");
        // The highest id seen sets the length of the pivot list; attachments raise it in the loop
        // below.
        lastId = std::max(lastId, d.nodes[i].objectId);
    }
    for (const Attachment& a : d.attachments) {
        t.line("Attachment " + quoted(a.node.name) + " {");
        nodeBody(t, a.node, false);
        t.line("AttachmentID " + num(int64_t{a.attachmentId}) + ",");
        if (!a.path.empty()) t.line("Path " + quoted(a.path) + ",");
        if (!a.visibility.keys.empty()) track(t, "Visibility", a.visibility);
        t.line("}");
        lastId = std::max(lastId, a.node.objectId);
    }
    // The pivots in object id order, (0, 0, 0) for ids no node has.
    if (lastId >= 0) {
        // The list starts out as zeros and has one entry per id up to the highest: with ids 0 and
        // 2 it has three, the middle one left at zero. Without any id of 0 or above the block is
        // left out.
        std::vector<std::array<float, 3>> pivots(static_cast<size_t>(lastId) + 1);
        std::vector<bool> placed(pivots.size());
        const auto place = [&](const ModelNode& n) {
            // The first node with an id wins. Nodes are placed before attachments, so an
            // attachment repeating a node's id doesn't replace its pivot. Negative ids have no
            // entry.
            if (n.objectId < 0 || placed[static_cast<size_t>(n.objectId)]) return;
            placed[static_cast<size_t>(n.objectId)] = true;
            std::copy(n.pivot, n.pivot + 3, pivots[static_cast<size_t>(n.objectId)].begin());
        };
        for (const ModelNode& n : d.nodes) place(n);
        for (const Attachment& a : d.attachments) place(a.node);
        t.line("PivotPoints " + std::to_string(pivots.size()) + " {");
        for (const auto& p : pivots) t.line("{ " + num(p[0]) + ", " + num(p[1]) + ", " + num(p[2]) + " },");
        t.line("}");
    }
    return t.take();
}

}  // namespace tess::test
