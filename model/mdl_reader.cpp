// The MDL grammar: top-level blocks (a word, an optional quoted name and counts, then braces) of
// properties (a word and its value, or a word alone, each ended by a comma) and inner blocks.
// Values are numbers, words, strings, vectors in braces and animated tracks. Counts written before
// a block are not trusted: every list is as long as what it holds.
#include "model/mdl_reader.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/hd_material.h"
#include "model/mdl_lexer.h"
#include "model/mdx_reader.h"

namespace tess {

namespace {

using Kind = MdlToken::Kind;

// Lengths in bytes, without a terminator, at which text() cuts a quoted string. A longer string is
// shortened, not rejected. This one also limits a material's Shader.
constexpr size_t kNameMax = 79;        // node, sequence and level-of-detail names
constexpr size_t kModelNameMax = 335;
constexpr size_t kPathMax = 259;
// A buffer size, unlike the three limits above: it counts the terminating zero, so a geoset's
// made-up name has at most 99 characters.
constexpr size_t kGeosetNameSize = 100;

// Empty because fail() has already put the place and the message in report_. It is thrown there
// and caught only in run().
struct Stop {};  // a syntax error was recorded; the parse ends

// A node as the file lists it, before the bones and helpers are put in the document's order.
struct NodeEntry {
    // Its pivot is still unset at this stage: finish() fills it in once the whole text has been
    // read.
    ModelNode node;
    bool bone = false;
};

// A recursive-descent parser with one token of lookahead. run() reads a top-level word and hands
// over to the method for that block, which consumes everything through its closing brace. Most
// methods append to document_ first and then fill the new element in place, so a syntax error
// keeps what was read up to it. What depends on several blocks waits in nodes_ and pivots_ for
// finish(). The document and report are moved out at the end, so a parser serves for one run.
class MdlParser {
public:
    explicit MdlParser(std::span<const uint8_t> text) : lexer_(text) {}

    MdxLoad run(uint64_t fileSize);

private:
    // Tokens.
    bool at(Kind kind) const { return lexer_.peek().kind == kind; }
    // The kind is checked as well as the text because a quoted string's text comes without its
    // quotes: the string "None" must not pass for the word None.
    bool atWord(std::string_view word) const { return at(Kind::Word) && lexer_.peek().text == word; }
    // Blames the token not yet taken. Once a token has been taken, pass it to the other overload,
    // or the report would point one token too far.
    [[noreturn]] void fail(const std::string& expected) { fail(expected, lexer_.peek()); }
    [[noreturn]] void fail(const std::string& expected, const MdlToken& found);
    MdlToken expect(Kind kind, const char* what);
    void open() { expect(Kind::Open, "'{'"); }
    bool closes();          // the block's '}' (taken), or false
    void endProperty();     // an optional ',' after a property
    std::string word(const char* what = "a word");
    std::string text(size_t max);
    template <class T>
    T parse(const MdlToken& token);
    template <class T>
    T number();
    // A static value, or a track after its key count; true for a track.
    bool staticOrTrack(MdlToken& value);
    int32_t idOrNone();     // a number, or None / Multiple (-1)
    template <size_t N>
    void vector(float (&out)[N]);
    void skipCounts();      // the counts a block's header may write before its '{'
    // "Name counts { Word ..., Word ..., }": body() after each entry's word, other entries passed over.
    template <class Body>
    void entries(std::string_view word, Body body);
    void skipEntry();       // any property or block, by its braces

    // Tracks: "Name count { Interpolation, GlobalSeqId n, time: value, InTan v, OutTan v, ... }".
    template <class Key>
    AnimatedTrack<Key> track();
    template <class Key>
    void keyValue(Key& key);

    // Blocks.
    void version();
    void model();
    void sequences();
    void globalSequences();
    void textures();
    void materials();
    void layer(Material& material);
    void geoset();
    void geosetAnimation();
    void node(bool bone, bool attachment);
    void pivots();
    void finish();

    // Reads from the caller's bytes without owning them, so they must outlive the run.
    MdlLexer lexer_;
    MdxDocument document_;
    LoadReport report_;
    // Bones and helpers in the order of the text, where they may be mixed. The document needs all
    // bones first, so they go there only in finish().
    std::vector<NodeEntry> nodes_;
    // Three floats each, in the order of the text; the position in this list is the object id the
    // pivot belongs to.
    std::vector<std::vector<float>> pivots_;
};

// Fills in the report before throwing, since Stop carries nothing. Never returns, which is why
// callers need no return or break after it.
void MdlParser::fail(const std::string& expected, const MdlToken& found) {
    report_.header = HeaderCheck::MdlSyntaxError;
    report_.syntaxLine = found.line;
    report_.syntaxColumn = found.column;
    report_.syntaxError = "expected " + expected + ", found " + MdlLexer::describe(found);
    throw Stop{};
}

MdlToken MdlParser::expect(Kind kind, const char* what) {
    if (!at(kind)) fail(what);
    return lexer_.take();
}

// Meant as a loop condition: while (!closes()) runs the body for each item and takes the '}' on
// the way out. The body must take at least one token or fail, or the loop would not end. At the
// end of the text this is false, and the body's next read then reports the error.
bool MdlParser::closes() {
    if (!at(Kind::Close)) return false;
    lexer_.take();
    return true;
}

// The comma may be missing, so a last property or a block can end without one.
void MdlParser::endProperty() {
    if (at(Kind::Comma)) lexer_.take();
}

std::string MdlParser::word(const char* what) { return std::string(expect(Kind::Word, what).text); }

std::string MdlParser::text(size_t max) {
    MdlToken t = expect(Kind::String, "a quoted string");
    return t.value.substr(0, max);
}

// Turns the whole token into a T or fails at that token. It takes the token as an argument because
// staticOrTrack() has already removed it from the lexer by the time its value is needed.
template <class T>
T MdlParser::parse(const MdlToken& token) {
    const std::string_view s = token.text;
    // std::from_chars takes a minus sign but no plus sign, so a leading '+' is stepped over.
    const char* first = s.data() + (s.starts_with('+') ? 1 : 0);
    T value{};
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), value);
    if constexpr (std::is_floating_point_v<T>) {
        if (ec == std::errc::result_out_of_range) return s.starts_with('-') ? -HUGE_VALF : HUGE_VALF;
        if (ec != std::errc{} || end != s.data() + s.size()) fail("a number", token);
    } else {
        // Comparing end with the token's end rejects a number read only in part: "1.5" as an
        // integer stops at the point. The type sets the range, so "-1" fails for an unsigned value
        // and "65536" for a uint16_t.
        if (ec != std::errc{} || end != s.data() + s.size()) fail("a whole number in range", token);
    }
    return value;
}

template <class T>
T MdlParser::number() {
    return parse<T>(expect(Kind::Number, "a number"));
}

int32_t MdlParser::idOrNone() {
    if (atWord("None") || atWord("Multiple")) {
        lexer_.take();
        return -1;
    }
    return number<int32_t>();
}

// N comes from the array passed in, and exactly N numbers are required. With N = 3, "{ 1, 2, 3 }"
// and "{ 1, 2, 3, }" both pass, while "{ 1, 2 }" fails at the '}' where a comma was expected.
template <size_t N>
void MdlParser::vector(float (&out)[N]) {
    open();
    for (size_t i = 0; i < N; ++i) {
        out[i] = number<float>();
        if (i + 1 < N) expect(Kind::Comma, "','");
    }
    if (at(Kind::Comma)) lexer_.take();
    expect(Kind::Close, "'}'");
}

// "static Alpha 0.5", and the older "Alpha 0.5": a value; "Alpha 3 { ... }": a track of 3 keys.
bool MdlParser::staticOrTrack(MdlToken& value) {
    value = expect(Kind::Number, "a number");
    return at(Kind::Open);
}

void MdlParser::skipCounts() {
    while (at(Kind::Number)) lexer_.take();
}

// The entry's word is already taken when body() runs. body() must read the rest of the entry, with
// its closing comma if there is one, since nothing is passed over after it returns.
template <class Body>
void MdlParser::entries(std::string_view word, Body body) {
    skipCounts();
    open();
    while (!closes()) {
        if (!atWord(word)) {
            skipEntry();
            continue;
        }
        lexer_.take();
        body();
    }
}

// Can start before a property's word or just after it, since it only looks for the end. For "Foo {
// 1, 2 }, Bar" it takes everything up to Bar: the comma between 1 and 2 is at depth 1 and ends
// nothing.
void MdlParser::skipEntry() {
    // Tokens up to the comma that ends the property, or through the block it opens (and a comma
    // after it); nesting is counted, not recursed into.
    size_t depth = 0;
    for (;;) {
        switch (lexer_.peek().kind) {
            // Without this an unclosed block would loop forever at the end of the text.
            case Kind::End: fail("'}'");
            case Kind::Bad: fail("a word, a number or a mark");
            case Kind::Open:
                ++depth;
                break;
            case Kind::Close:
                // Left untaken, so that the caller's closes() sees it. This is how a last property
                // without a comma ends.
                if (depth == 0) return;  // the enclosing block's
                lexer_.take();
                if (--depth == 0) {
                    endProperty();
                    return;
                }
                // The brace has been taken above; going on to the take() below would swallow the
                // token after it.
                continue;
            case Kind::Comma:
                if (depth == 0) {
                    lexer_.take();
                    return;
                }
                break;
            default: break;
        }
        lexer_.take();
    }
}

// The key's type picks the form: a whole number for IntegerKey, a braced vector as long as the
// array for array values, and otherwise a single float.
template <class Key>
void MdlParser::keyValue(Key& key) {
    if constexpr (std::is_same_v<Key, IntegerKey>) {
        key.value = number<int32_t>();
    } else if constexpr (std::is_array_v<decltype(key.value)>) {
        vector(key.value);
    } else {
        key.value = number<float>();
    }
}

// Works whether or not the key count has been taken: after staticOrTrack() the lexer is at the
// '{', while node() calls this with the count still ahead. It takes the comma after its closing
// brace too, so callers go on without endProperty().
template <class Key>
AnimatedTrack<Key> MdlParser::track() {
    AnimatedTrack<Key> t;
    skipCounts();
    open();
    // The position is the value stored, so the order matters: "Linear" gives 1 and "Bezier" gives
    // 3.
    static constexpr std::string_view kInterpolations[] = {"DontInterp", "Linear", "Hermite", "Bezier"};
    const auto named = std::find(std::begin(kInterpolations), std::end(kInterpolations), lexer_.peek().text);
    // The kind is tested too, since a quoted "Linear" has the same text as the word.
    if (!at(Kind::Word) || named == std::end(kInterpolations)) fail("DontInterp, Linear, Hermite or Bezier");
    lexer_.take();
    t.interpolation = static_cast<uint32_t>(named - std::begin(kInterpolations));
    endProperty();
    while (!closes()) {
        // Accepted before any key, not just ahead of the first one.
        if (atWord("GlobalSeqId")) {
            lexer_.take();
            t.globalSequenceId = number<int32_t>();
            endProperty();
            continue;
        }
        Key& key = t.keys.emplace_back();
        key.time = number<int32_t>();
        expect(Kind::Colon, "':'");
        keyValue(key);
        endProperty();
        // Hermite (2) and Bezier (3) keys must each be followed by InTan and then OutTan. Both
        // lists grow with the keys, so index i means the same key in all three; for the other two
        // modes they stay empty.
        if (t.interpolation > 1) {
            Key& in = t.inTangents.emplace_back();
            Key& out = t.outTangents.emplace_back();
            // The tangents are written without a time of their own and take their key's.
            in.time = out.time = key.time;
            if (!atWord("InTan")) fail("InTan");
            lexer_.take();
            keyValue(in);
            endProperty();
            if (!atWord("OutTan")) fail("OutTan");
            lexer_.take();
            keyValue(out);
            endProperty();
        }
    }
    endProperty();
    return t;
}

void MdlParser::version() {
    open();
    while (!closes()) {
        if (atWord("FormatVersion")) {
            lexer_.take();
            document_.formatVersion = number<uint32_t>();
            endProperty();
        } else {
            skipEntry();
        }
    }
}

// Only the name is kept; the block's contents are passed over. A later Model block would replace
// the name.
void MdlParser::model() {
    document_.modelName = text(kModelNameMax);
    open();
    while (!closes()) skipEntry();
}

void MdlParser::sequences() {
    // Set before any entry is read, so a block with no Anim in it still counts as present and
    // empties the list.
    document_.hasSequenceChunk = true;
    entries("Anim", [&] {
        Sequence& s = document_.sequences.emplace_back();
        s.name = text(kNameMax);
        open();
        while (!closes()) {
            if (atWord("Interval")) {
                lexer_.take();
                // Two whole numbers, so vector(), which reads floats, does not fit. Unlike there,
                // no comma is allowed before the '}'.
                open();
                s.start = number<int32_t>();
                expect(Kind::Comma, "','");
                s.end = number<int32_t>();
                expect(Kind::Close, "'}'");
                endProperty();
            } else if (atWord("NonLooping")) {
                lexer_.take();
                s.nonLooping = 1;
                endProperty();
            } else {
                skipEntry();
            }
        }
    });
}

void MdlParser::globalSequences() {
    entries("Duration", [&] {
        document_.globalSequences.push_back(number<uint32_t>());
        endProperty();
    });
}

void MdlParser::textures() {
    entries("Bitmap", [&] {
        Texture& t = document_.textures.emplace_back();
        open();
        while (!closes()) {
            // Each property must start with a word here. The word is taken first, and skipEntry()
            // can then pass over the value alone.
            const std::string name = word();
            if (name == "Image") t.path = text(kPathMax);
            else if (name == "ReplaceableId") t.replaceableId = number<uint32_t>();
            else if (name == "WrapWidth") t.flags |= 1;
            else if (name == "WrapHeight") t.flags |= 2;
            else {
                skipEntry();
                // skipEntry() has taken the ending comma already, so endProperty() below is left
                // out.
                continue;
            }
            endProperty();
        }
    });
}

// The flags and modes a layer names by word.
struct NamedBit {
    std::string_view name;
    uint32_t bit;
};
constexpr NamedBit kShadingFlags[] = {{"Unshaded", 0x1},   {"SphereEnvMap", 0x2}, {"TwoSided", 0x10},
                                      {"Unfogged", 0x20},  {"NoDepthTest", 0x40}, {"NoDepthSet", 0x80}};
constexpr NamedBit kMaterialFlags[] = {{"ConstantColor", 0x1}, {"SortPrimsNearZ", 0x8}, {"SortPrimsFarZ", 0x10},
                                       {"FullResolution", 0x20}};
// The position is the stored mode: "Additive" gives 3.
constexpr std::string_view kFilterModes[] = {"None", "Transparent", "Blend", "Additive", "AddAlpha", "Modulate", "Modulate2x"};
// The texture of each slot, as version 1100 names them (slot 0 is the layer's own TextureID).
constexpr std::string_view kSlotTextureNames[] = {"TextureID", "NormalTextureID", "ORMTextureID", "EmissiveTextureID",
                                                  "TeamColorTextureID", "ReflectionsTextureID"};

// The result points into the table passed in, so it is valid as long as that table is; null when
// the name is not in it.
const NamedBit* findBit(std::span<const NamedBit> bits, std::string_view name) {
    for (const NamedBit& b : bits)
        if (b.name == name) return &b;
    return nullptr;
}

void MdlParser::materials() {
    entries("Material", [&] {
        Material& material = document_.materials.emplace_back();
        open();
        while (!closes()) {
            // Tested before the plain properties because layer() reads its own braces and adds the
            // finished layer to this material.
            if (atWord("Layer")) {
                lexer_.take();
                layer(material);
                continue;
            }
            const std::string name = word();
            if (const NamedBit* bit = findBit(kMaterialFlags, name)) material.flags |= bit->bit;
            else if (name == "PriorityPlane") material.priorityPlane = number<int32_t>();
            else if (name == "Shader") material.shader = text(kNameMax);
            else {
                skipEntry();
                continue;
            }
            endProperty();
        }
        // Done after the closing brace because Shader may be written after the layers, and both
        // must be known.
        if (isHdShader(material.shader) && material.hdSlots.empty()) keepDiffuseLayer(material);
    });
}

// Collects the textures in `slots` whatever the dialect, because ShaderTypeId, which tells the
// dialects apart, may come after them. The layer joins the material only at the end, so a syntax
// error inside it leaves the layer out.
void MdlParser::layer(Material& material) {
    MaterialLayer layer;
    std::vector<SlotTexture> slots;
    AnimatedTrack<IntegerKey> diffuseTrack;
    uint32_t shaderType = 0;
    bool slotted = false;  // the 1100 dialect: ShaderTypeId and the textures by slot
    open();
    while (!closes()) {
        // "static" rules out a track, so the number after the name can be read directly. Without
        // it staticOrTrack() has to look further.
        const bool isStatic = atWord("static");
        if (isStatic) lexer_.take();
        const std::string name = word();
        const auto slot = std::find(std::begin(kSlotTextureNames), std::end(kSlotTextureNames), name);
        if (slot != std::end(kSlotTextureNames)) {
            SlotTexture& t = slots.emplace_back();
            // The slot is the name's position in the table: "NormalTextureID" gives 1.
            t.slot = static_cast<uint32_t>(slot - std::begin(kSlotTextureNames));
            MdlToken value;
            if (!isStatic && staticOrTrack(value)) {
                // A track: its first key stands for the static id the binary form also holds.
                AnimatedTrack<IntegerKey> track = this->track<IntegerKey>();
                // Read before the move below empties the track. A track without keys leaves the id
                // at its default.
                if (!track.keys.empty()) t.textureId = track.keys.front().value;
                // Only slot 0 keeps its animation; the other slots are left with the first key's
                // id.
                if (t.slot == 0) diffuseTrack = std::move(track);
                continue;
            }
            // With "static" the number is still in the lexer; otherwise staticOrTrack() has taken
            // it into `value`.
            t.textureId = isStatic ? number<int32_t>() : parse<int32_t>(value);
            endProperty();
            continue;
        }
        if (const NamedBit* bit = findBit(kShadingFlags, name)) {
            layer.shadingFlags |= bit->bit;
        } else if (name == "FilterMode") {
            const std::string mode = word();
            const auto m = std::find(std::begin(kFilterModes), std::end(kFilterModes), mode);
            // Fails, where an unknown property is merely passed over.
            if (m == std::end(kFilterModes)) fail("a filter mode (None, Transparent, Blend, Additive, AddAlpha, Modulate, Modulate2x)");
            layer.filterMode = static_cast<uint32_t>(m - std::begin(kFilterModes));
        } else if (name == "Alpha") {
            MdlToken value;
            if (!isStatic && staticOrTrack(value)) {
                layer.alphaTrack = track<FloatKey>();
                continue;
            }
            layer.alpha = isStatic ? number<float>() : parse<float>(value);
        } else if (name == "TVertexAnimId") {
            layer.textureAnimationId = idOrNone();
        } else if (name == "CoordId") {
            layer.coordId = number<uint32_t>();
        } else if (name == "ShaderTypeId") {
            shaderType = number<uint32_t>();
            slotted = true;
        } else {
            skipEntry();
            continue;
        }
        endProperty();
    }
    // The classic dialects name one texture; the 1100 one lists them by slot.
    const auto diffuse = std::find_if(slots.begin(), slots.end(), [](const SlotTexture& t) { return t.slot == 0; });
    // The id and the copy of the track must be taken before the call below, which gives away both
    // `slots` and `diffuseTrack`. Without ShaderTypeId that call is not made, and textures of
    // slots other than 0 are dropped with the local list.
    if (diffuse != slots.end()) layer.textureId = diffuse->textureId;
    layer.textureIdTrack = diffuseTrack;
    if (slotted) takeSlotTextures(material, layer, shaderType, std::move(slots), std::move(diffuseTrack));
    material.layers.push_back(std::move(layer));
}

// Groups, texture coordinates and skin values are gathered in local lists and given to the
// vertices after the closing brace, so these blocks may stand before Vertices. A syntax error
// inside the geoset keeps the geoset but skips that last step.
void MdlParser::geoset() {
    Geoset& g = document_.geosets.emplace_back();
    document_.hasGeosetChunk = true;
    std::vector<uint8_t> groups;
    std::vector<std::vector<TexCoord>> uvSets;
    std::vector<uint8_t> skin;
    open();
    while (!closes()) {
        const std::string name = word();
        if (name == "Vertices" || name == "Normals") {
            const bool normals = name == "Normals";
            skipCounts();
            open();
            size_t v = 0;
            while (!closes()) {
                // Only positions add vertices; normals are matched by index to those already
                // there. A normal with no vertex at its index is read and dropped.
                if (!normals && v >= g.bindVertices.size()) g.bindVertices.emplace_back();
                float value[3];
                vector(value);
                endProperty();
                if (v < g.bindVertices.size()) std::copy(value, value + 3, normals ? g.bindVertices[v].normal : g.bindVertices[v].position);
                ++v;
            }
        } else if (name == "TVertices") {
            skipCounts();
            open();
            // Each TVertices block is a further set, in the order written.
            std::vector<TexCoord>& set = uvSets.emplace_back();
            while (!closes()) {
                float uv[2];
                vector(uv);
                endProperty();
                set.push_back({uv[0], uv[1]});
            }
        } else if (name == "VertexGroup") {
            skipCounts();
            open();
            while (!closes()) {
                groups.push_back(static_cast<uint8_t>(number<uint32_t>()));
                endProperty();
            }
        } else if (name == "Tangents") {
            // Only the presence of tangents is recorded; their values are passed over.
            g.hasTangents = true;
            skipEntry();
        } else if (name == "SkinWeights") {
            skipCounts();
            open();
            while (!closes()) {
                skin.push_back(static_cast<uint8_t>(number<uint32_t>()));
                endProperty();
            }
        } else if (name == "Faces") {
            // The lists inside Triangles are joined into one run of indices: "{ 0, 1, 2 }, { 2, 1,
            // 3 }" gives 0 1 2 2 1 3.
            entries("Triangles", [&] {
                open();
                while (!closes()) {
                    open();
                    while (!closes()) {
                        g.indices.push_back(number<uint16_t>());
                        endProperty();
                    }
                    endProperty();
                }
                endProperty();
            });
        } else if (name == "Groups") {
            entries("Matrices", [&] {
                // An empty Matrices entry still adds a group, so the groups after it keep their
                // positions.
                MatrixGroup& group = g.matrixGroups.emplace_back();
                open();
                while (!closes()) {
                    group.objectIds.push_back(number<int32_t>());
                    endProperty();
                }
                endProperty();
            });
        } else if (name == "MaterialID") {
            g.materialId = number<uint32_t>();
            endProperty();
        } else if (name == "SelectionGroup") {
            g.selectionGroup = number<uint32_t>();
            endProperty();
        } else if (name == "Unselectable") {
            g.selectionFlags |= 4;
            endProperty();
        } else if (name == "LevelOfDetail") {
            g.lod = number<int32_t>();
            endProperty();
        } else if (name == "Name") {
            g.lodName = text(kNameMax);
            endProperty();
        } else {
            skipEntry();
        }
    }
    // As the binary reader keeps them: every vertex has the first set's pair and a group.
    for (size_t v = 0; v < g.bindVertices.size(); ++v) {
        // Vertices past the end of the list keep the default group, and surplus entries are
        // ignored.
        if (v < groups.size()) g.bindVertices[v].vertexGroup = groups[v];
        if (!uvSets.empty() && v < uvSets[0].size()) {
            g.bindVertices[v].texCoord[0] = uvSets[0][v].u;
            g.bindVertices[v].texCoord[1] = uvSets[0][v].v;
        }
    }
    if (!uvSets.empty()) {
        std::vector<TexCoord>& first = g.uvSets.emplace_back();
        // Rebuilt from the vertices, so that the first set has exactly one pair per vertex: with 4
        // vertices, 6 written pairs are cut to 4, and 3 are filled up with the fourth vertex's
        // default. Later sets keep the length they were written with.
        for (const GeosetVertex& v : g.bindVertices) first.push_back({v.texCoord[0], v.texCoord[1]});
        for (size_t k = 1; k < uvSets.size(); ++k) g.uvSets.push_back(std::move(uvSets[k]));
    }
    if (!skin.empty()) {
        g.skin.resize(g.bindVertices.size());
        // Each vertex has eight values, four bones and then four weights. The bound admits only
        // whole groups: for 3 vertices and 20 values, vertices 0 and 1 are filled from values 0 to
        // 15, and vertex 2 would need 24, so it keeps its defaults.
        for (size_t v = 0; v < g.skin.size() && 8 * v + 8 <= skin.size(); ++v) {
            std::copy(skin.begin() + 8 * v, skin.begin() + 8 * v + 4, g.skin[v].bones);
            std::copy(skin.begin() + 8 * v + 4, skin.begin() + 8 * v + 8, g.skin[v].weights);
        }
        // Too few or too many values are reported as damage, and the geoset is kept. The list of
        // sites stops at kMaxDamageSites, but damageCount goes on counting.
        if (skin.size() != 8 * g.bindVertices.size()) {
            if (report_.damage.size() < kMaxDamageSites)
                report_.damage.push_back({0, "geoset " + std::to_string(document_.geosets.size() - 1) + "'s SkinWeights hold " +
                                                 std::to_string(skin.size()) + " values for " +
                                                 std::to_string(g.bindVertices.size()) + " vertices of 8 each"});
            ++report_.damageCount;
        }
    }
}

void MdlParser::geosetAnimation() {
    GeosetAnimation& a = document_.geosetAnimations.emplace_back();
    open();
    while (!closes()) {
        const bool isStatic = atWord("static");
        if (isStatic) lexer_.take();
        const std::string name = word();
        if (name == "Alpha") {
            MdlToken value;
            if (!isStatic && staticOrTrack(value)) {
                // The animation has no track member, so the parts are moved into its separate
                // fields. staticAlpha then keeps its default.
                AnimatedTrack<ScalarKey> alpha = track<ScalarKey>();
                a.alphaKeys = std::move(alpha.keys);
                a.alphaInterpolation = alpha.interpolation;
                a.alphaGlobalSequenceId = alpha.globalSequenceId;
                a.alphaInTangents = std::move(alpha.inTangents);
                a.alphaOutTangents = std::move(alpha.outTangents);
                continue;
            }
            a.staticAlpha = isStatic ? number<float>() : parse<float>(value);
            endProperty();
        } else if (name == "GeosetId") {
            a.geosetId = idOrNone();
            endProperty();
        } else {
            skipEntry();
        }
    }
}

// Reads a bone, a helper (both arguments false) or an attachment, as the three blocks share most
// properties. The result is stored only after the closing brace, so a syntax error inside leaves
// the node out.
void MdlParser::node(bool bone, bool attachment) {
    ModelNode n;
    Attachment a;
    n.name = text(kNameMax);
    // Set from the kind of block alone; flag words inside it are passed over with the other
    // unknown properties.
    n.flags = bone ? 0x100 : attachment ? 0x800 : 0;
    open();
    while (!closes()) {
        const std::string name = word();
        if (name == "ObjectId") {
            n.objectId = number<int32_t>();
        } else if (name == "Parent") {
            n.parentId = idOrNone();
        } else if (name == "GeosetAnimId") {
            n.geosetAnimationId = idOrNone();
        } else if (name == "Translation" || name == "Scaling") {
            (name == "Translation" ? n.translationKeys : n.scalingKeys) = track<VectorKey>().keys;
            continue;
        } else if (name == "Rotation") {
            // Only the keys are kept, as for Translation and Scaling above; the interpolation,
            // global sequence and tangents are read and dropped. Visibility keeps its whole track.
            n.rotationKeys = track<QuaternionKey>().keys;
            continue;
        } else if (attachment && name == "Path") {
            a.path = text(kPathMax);
        } else if (attachment && name == "AttachmentID") {
            a.attachmentId = number<int32_t>();
        } else if (attachment && name == "Visibility") {
            a.visibility = track<FloatKey>();
            continue;
        } else {
            skipEntry();
            continue;
        }
        endProperty();
    }
    // Only bones refer to a geoset animation, so an id written in a helper or an attachment is
    // discarded.
    if (!bone) n.geosetAnimationId = -1;
    if (attachment) {
        a.node = std::move(n);
        document_.attachments.push_back(std::move(a));
    } else {
        nodes_.push_back({std::move(n), bone});
    }
}

// Kept aside because this block may come before or after the nodes it belongs to.
void MdlParser::pivots() {
    skipCounts();
    open();
    while (!closes()) {
        float p[3];
        vector(p);
        endProperty();
        pivots_.push_back({p[0], p[1], p[2]});
    }
}

// The document in the binary reader's order: bones before helpers, pivots by object id, geosets
// named after the model.
void MdlParser::finish() {
    // Runs after a syntax error too, on whatever was read. The two passes below keep the written
    // order within each kind: helper A, bone B, helper C, bone D becomes B, D, A, C, with
    // boneCount 2.
    for (const NodeEntry& e : nodes_) document_.boneCount += e.bone ? 1 : 0;
    for (bool bones : {true, false})
        for (NodeEntry& e : nodes_)
            if (e.bone == bones) document_.nodes.push_back(std::move(e.node));
    const auto place = [&](ModelNode& n) {
        // ObjectId 5 takes the sixth pivot. A node with a negative id, or one past the end of the
        // list, keeps its default pivot.
        if (n.objectId >= 0 && static_cast<size_t>(n.objectId) < pivots_.size())
            std::copy(pivots_[static_cast<size_t>(n.objectId)].begin(), pivots_[static_cast<size_t>(n.objectId)].end(), n.pivot);
    };
    for (ModelNode& n : document_.nodes) {
        place(n);
        // Without geoset animations an id would refer to nothing.
        if (document_.geosetAnimations.empty()) n.geosetAnimationId = -1;
    }
    for (Attachment& a : document_.attachments) place(a.node);
    for (size_t i = 0; i < document_.geosets.size(); ++i) {
        char name[kGeosetNameSize];
        // The index is padded with spaces to three places: model "Tree" names its geoset 2 "Tree
        // 2". snprintf cuts the result to the buffer, so a very long model name loses its end and
        // the index.
        std::snprintf(name, sizeof name, "%s%3d", document_.modelName.c_str(), static_cast<int>(i));
        document_.geosets[i].name = name;
    }
}

MdxLoad MdlParser::run(uint64_t fileSize) {
    report_.format = ModelFormat::Mdl;
    report_.fileSize = fileSize;
    report_.header = HeaderCheck::Valid;
    // The version assumed for a text without a FormatVersion.
    document_.formatVersion = 800;
    try {
        // Blocks may come in any order and more than once; repeated ones add to the same lists.
        while (!at(Kind::End)) {
            const std::string name = word("a block such as Model, Geoset or Bone");
            if (name == "Version") version();
            else if (name == "Model") model();
            else if (name == "Sequences") sequences();
            else if (name == "GlobalSequences") globalSequences();
            else if (name == "Textures") textures();
            else if (name == "Materials") materials();
            else if (name == "Geoset") geoset();
            else if (name == "GeosetAnim") geosetAnimation();
            else if (name == "Bone" || name == "Helper" || name == "Attachment") node(name == "Bone", name == "Attachment");
            else if (name == "PivotPoints") pivots();
            else skipEntry();
        }
    } catch (const Stop&) {
    }
    report_.version = document_.formatVersion;
    // A syntax error keeps its place in the report, even when the version is unsupported as well.
    if (report_.header == HeaderCheck::Valid && !isSupportedVersion(document_.formatVersion))
        report_.header = HeaderCheck::UnsupportedVersion;
    // Must come before document_ is moved out below, and before the skin check, which gets the
    // finished document with its nodes in their final order.
    finish();
    report_.magicFound = true;
    auto document = std::make_shared<MdxDocument>(std::move(document_));
    reportUnknownSkinBones(*document, report_);
    return MdxLoad{std::move(document), std::move(report_)};
}

}  // namespace

// The document owns its strings and lists, so the bytes are needed only during the call.
MdxLoad readMdlDocument(std::span<const uint8_t> text) { return MdlParser(text).run(text.size()); }

}  // namespace tess
