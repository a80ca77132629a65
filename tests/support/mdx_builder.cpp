/*
 * Assembles MDX files byte by byte from plain descriptions. ByteWriter appends little-endian
 * values, the record functions turn one description each into bytes, and the chunk functions join
 * such records under a tag and store the result as a piece. build() then writes the header and the
 * pieces in the order in which the chunk functions were called. Sizes and counts are derived from
 * the data unless a description overrides them, and an override changes only the number written,
 * so a file can declare something other than it holds.
 */
#include "tests/support/mdx_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tess::test {

// This and the other appending functions return the writer, so that a record reads as one chain in
// file order.
ByteWriter& ByteWriter::u8(uint8_t v) {
    out_.push_back(v);
    return *this;
}
ByteWriter& ByteWriter::u16(uint16_t v) {
    // The low byte goes first, and the cast drops the higher bits: 0x1234 is written as 34 12.
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}
ByteWriter& ByteWriter::u32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<uint8_t>(v >> shift));
    return *this;
}
// Negative numbers keep their two's complement bits, so -1 becomes four bytes of FF.
ByteWriter& ByteWriter::i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
// Copies the bit pattern instead of converting the number: 1.0f is written as 0x3F800000, not as
// 1.
ByteWriter& ByteWriter::f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
ByteWriter& ByteWriter::floats(std::initializer_list<float> values) {
    for (float v : values) f32(v);
    return *this;
}
// Writes the characters alone, with neither length nor padding, so a four-letter tag takes exactly
// four bytes.
ByteWriter& ByteWriter::tag(std::string_view text) {
    out_.insert(out_.end(), text.begin(), text.end());
    return *this;
}
ByteWriter& ByteWriter::text(std::string_view text, size_t n) {
    // The field is always n bytes long: shorter text is filled up with zeros and longer text is
    // cut. Text of n or more characters therefore has no terminating zero.
    size_t used = std::min(text.size(), n);
    out_.insert(out_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(used));
    out_.insert(out_.end(), n - used, 0);
    return *this;
}
ByteWriter& ByteWriter::bytes(const std::vector<uint8_t>& data) {
    out_.insert(out_.end(), data.begin(), data.end());
    return *this;
}
ByteWriter& ByteWriter::zeros(size_t n) {
    out_.insert(out_.end(), n, 0);
    return *this;
}
void ByteWriter::patchU32(size_t offset, uint32_t v) {
    // Overwrites bytes already written and never grows the buffer; at() throws if the offset
    // reaches past the end.
    for (size_t i = 0; i < 4; ++i) out_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

namespace {

bool contains(const std::vector<std::string>& list, std::string_view tag) {
    return std::find(list.begin(), list.end(), tag) != list.end();
}

// Two overloads, so that track() can write float and integer keys with the same code.
void value(ByteWriter& w, float v) { w.f32(v); }
void value(ByteWriter& w, int32_t v) { w.i32(v); }

template <size_t N, typename T>
std::vector<uint8_t> track(std::string_view tag, const TrackDesc<N, T>& t) {
    ByteWriter w;
    // The count may be overridden, but the loop below still writes the keys that exist.
    w.tag(tag).u32(t.countOverride.value_or(static_cast<uint32_t>(t.keys.size())));
    w.u32(t.interpolation).i32(t.globalSequenceId);
    for (const KeyDesc<N, T>& key : t.keys) {
        w.i32(key.time);
        for (T v : key.value) value(w, v);
        // Modes above 1 carry two tangents after each value. A key of three floats takes 16 bytes
        // without them and 40 with them.
        if (t.interpolation > 1) {
            for (T v : key.inTangent) value(w, v);
            for (T v : key.outTangent) value(w, v);
        }
    }
    return w.take();
}

// Inclusive size of a record whose body (everything after the size field) is given.
std::vector<uint8_t> inclusiveRecord(const std::vector<uint8_t>& body, std::optional<uint32_t> sizeOverride) {
    ByteWriter w;
    // The size field counts its own four bytes: a body of 24 bytes is declared as 28. Chunks
    // differ in this, as their size leaves out the header.
    w.u32(sizeOverride.value_or(static_cast<uint32_t>(body.size() + 4))).bytes(body);
    return w.take();
}

}  // namespace

// These give the shared template its tag. Rotation has a fixed one, and so has the scalar form
// without a tag argument, which is the alpha of a geoset animation.
std::vector<uint8_t> MdxBuilder::vectorTrack(std::string_view tag, const VectorTrack& t) { return track(tag, t); }
std::vector<uint8_t> MdxBuilder::quaternionTrack(const QuaternionTrack& t) { return track("KGRT", t); }
std::vector<uint8_t> MdxBuilder::scalarTrack(const ScalarTrack& t) { return track("KGAO", t); }
std::vector<uint8_t> MdxBuilder::scalarTrack(std::string_view tag, const ScalarTrack& t) { return track(tag, t); }
std::vector<uint8_t> MdxBuilder::integerTrack(std::string_view tag, const IntegerTrack& t) { return track(tag, t); }

std::vector<uint8_t> MdxBuilder::layerRecord(const LayerDesc& l) {
    ByteWriter body;
    // The six fixed fields come first. With the size in front, a layer without optional parts
    // takes 28 bytes.
    body.u32(l.filterMode).u32(l.shadingFlags).i32(l.textureId).i32(l.textureAnimationId).u32(l.coordId).f32(l.alpha);
    // The optional fields carry no tag or marker, so their presence and order alone tell a reader
    // where it is. The format version isn't consulted here; the caller has to set the fields that
    // go with it.
    if (l.emissiveGain) body.f32(*l.emissiveGain);
    if (l.fresnel) body.floats({1, 1, 1, 0, 0});
    if (l.shaderType) {
        // Slot textures are written only together with a shader type, as a count followed by pairs
        // of id and slot.
        body.u32(*l.shaderType).u32(static_cast<uint32_t>(l.slotTextures.size()));
        for (const auto& [id, slot] : l.slotTextures) {
            body.i32(id).u32(slot);
            // This track sits inside the list, directly behind the entry for slot 0, and not with
            // the tracks after it.
            if (slot == 0 && l.diffuseTextureTrack) body.bytes(integerTrack("KMTF", *l.diffuseTextureTrack));
        }
    }
    if (l.textureIdTrack) body.bytes(integerTrack("KMTF", *l.textureIdTrack));
    if (l.alphaTrack) body.bytes(scalarTrack("KMTA", *l.alphaTrack));
    body.bytes(l.tail);
    return inclusiveRecord(body.data(), l.sizeOverride);
}

std::vector<uint8_t> MdxBuilder::materialRecord(const MaterialDesc& m) {
    ByteWriter body;
    body.i32(m.priorityPlane).u32(m.flags);
    // The shader name is a field of 80 bytes that is either there in full or missing altogether.
    if (m.shader) body.text(*m.shader, 80);
    body.tag("LAYS");
    // The number after LAYS counts layers, not bytes; each layer carries its own size.
    body.u32(m.layerCountOverride.value_or(static_cast<uint32_t>(m.layers.size())));
    for (const LayerDesc& layer : m.layers) body.bytes(layerRecord(layer));
    body.bytes(m.tail);
    return inclusiveRecord(body.data(), m.sizeOverride);
}

// Prepares each part of the geoset under a name, then puts the parts together in the order asked
// for. That separation lets a description move, drop or repeat a part without touching how it is
// made.
std::vector<uint8_t> MdxBuilder::geosetRecord(const GeosetDesc& g) {
    auto wanted = [&](std::string_view tag, bool hasData) {
        // Being listed in omit wins over everything else. Otherwise a part is written if it has
        // data, or if keepEmpty asks for it even so.
        if (contains(g.omit, tag)) return false;
        return hasData || contains(g.keepEmpty, tag);
    };
    auto count = [&](const std::string& tag, size_t n) {
        // An override replaces the count declared under that tag, not the number of entries that
        // follow.
        auto it = g.countOverride.find(tag);
        return it != g.countOverride.end() ? it->second : static_cast<uint32_t>(n);
    };

    std::map<std::string, std::vector<uint8_t>> parts;
    if (wanted("VRTX", !g.vertices.empty())) {
        ByteWriter w;
        w.tag("VRTX").u32(count("VRTX", g.vertices.size()));
        for (const Vec3& v : g.vertices) w.floats({v[0], v[1], v[2]});
        parts["VRTX"] = w.take();
    }
    if (wanted("NRMS", !g.normals.empty())) {
        ByteWriter w;
        w.tag("NRMS").u32(count("NRMS", g.normals.size()));
        for (const Vec3& v : g.normals) w.floats({v[0], v[1], v[2]});
        parts["NRMS"] = w.take();
    }
    std::vector<uint32_t> primitiveCounts = g.primitiveCounts;
    // With no counts given, all indices form one primitive: 36 indices give a single count of 36.
    if (primitiveCounts.empty() && !g.indices.empty()) primitiveCounts = {static_cast<uint32_t>(g.indices.size())};
    if (wanted("PTYP", !g.indices.empty())) {
        ByteWriter w;
        w.tag("PTYP").u32(count("PTYP", g.primitiveTypes.size()));
        for (uint32_t t : g.primitiveTypes) w.u32(t);
        parts["PTYP"] = w.take();
    }
    if (wanted("PCNT", !primitiveCounts.empty())) {
        ByteWriter w;
        w.tag("PCNT").u32(count("PCNT", primitiveCounts.size()));
        for (uint32_t c : primitiveCounts) w.u32(c);
        parts["PCNT"] = w.take();
    }
    if (wanted("PVTX", !g.indices.empty())) {
        ByteWriter w;
        w.tag("PVTX").u32(count("PVTX", g.indices.size()));
        for (uint16_t i : g.indices) w.u16(i);
        parts["PVTX"] = w.take();
    }
    if (wanted("GNDX", !g.vertexGroups.empty())) {
        ByteWriter w;
        w.tag("GNDX").u32(count("GNDX", g.vertexGroups.size()));
        for (uint8_t v : g.vertexGroups) w.u8(v);
        parts["GNDX"] = w.take();
    }
    size_t idCount = 0;
    for (const auto& group : g.matrixGroups) idCount += group.size();
    // The groups are split over two parts: MTGC holds the length of each, MATS all ids in one row.
    // Groups {4}, {5, 3} and {6, 3} give lengths 1, 2, 2 and ids 4, 5, 3, 6, 3, so both loops must
    // run in the same order.
    if (wanted("MTGC", !g.matrixGroups.empty())) {
        ByteWriter w;
        w.tag("MTGC").u32(count("MTGC", g.matrixGroups.size()));
        for (const auto& group : g.matrixGroups) w.u32(static_cast<uint32_t>(group.size()));
        parts["MTGC"] = w.take();
    }
    if (wanted("MATS", idCount > 0)) {
        ByteWriter w;
        w.tag("MATS").u32(count("MATS", idCount));
        for (const auto& group : g.matrixGroups)
            for (int32_t id : group) w.i32(id);
        parts["MATS"] = w.take();
    }
    {
        Vec3 lo{}, hi{};
        // Starting from the first vertex keeps the origin out of the box when the mesh doesn't
        // reach it. Without vertices the bounds stay zero.
        if (!g.vertices.empty()) lo = hi = g.vertices.front();
        for (const Vec3& v : g.vertices)
            for (size_t k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
        float radius = 0;
        // The radius is the furthest reach from the origin along one axis. A box from (-6, -12,
        // 54) to (6, 12, 80) gives 80.
        for (size_t k = 0; k < 3; ++k) radius = std::max(radius, std::max(-lo[k], hi[k]));
        ByteWriter w;
        w.u32(g.materialId).u32(g.selectionGroup).u32(g.selectionFlags);
        if (g.lod) w.i32(*g.lod).text(g.lodName, 80);
        w.f32(radius);
        w.floats({lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]});
        // BNDS and EXTS are names for the order list only: their bytes have no such tag, and
        // neither omit nor keepEmpty applies to them.
        parts["BNDS"] = w.take();
    }
    {
        ByteWriter w;
        w.u32(static_cast<uint32_t>(g.extents.size()));
        for (const Extent& e : g.extents)
            w.f32(e.radius).floats({e.minimum[0], e.minimum[1], e.minimum[2], e.maximum[0], e.maximum[1], e.maximum[2]});
        if (g.tangents) {
            w.tag("TANG").u32(static_cast<uint32_t>(g.vertices.size()));
            // Each vertex gets the same tangent along +x, with 1 as its fourth number.
            for (size_t v = 0; v < g.vertices.size(); ++v) w.floats({1, 0, 0, 1});
        }
        if (!g.skin.empty() || g.skinBytesOverride) {
            // The number after SKIN counts bytes, eight per entry. An override writes the block
            // even if there are no entries.
            w.tag("SKIN").u32(g.skinBytesOverride.value_or(static_cast<uint32_t>(8 * g.skin.size())));
            for (const auto& entry : g.skin)
                for (uint8_t b : entry) w.u8(b);
        }
        parts["EXTS"] = w.take();
    }
    size_t uvSets = (g.uvs.empty() ? 0 : 1) + g.extraUvSets.size();
    if (wanted("UVAS", uvSets > 0)) {
        ByteWriter w;
        w.tag("UVAS").u32(count("UVAS", uvSets));
        parts["UVAS"] = w.take();
    }
    if (wanted("UVBS", uvSets > 0)) {
        ByteWriter w;
        // Each set has its own UVBS tag and count, while UVAS before them gives the number of
        // sets. An override for UVBS applies to each set alike.
        auto set = [&](const std::vector<Vec2>& uvs) {
            w.tag("UVBS").u32(count("UVBS", uvs.size()));
            for (const Vec2& uv : uvs) w.floats({uv[0], uv[1]});
        };
        set(g.uvs);
        for (const auto& extra : g.extraUvSets) set(extra);
        parts["UVBS"] = w.take();
    }

    static const std::vector<std::string> usualOrder = {"VRTX", "NRMS", "PTYP", "PCNT", "PVTX", "GNDX",
                                                        "MTGC", "MATS", "BNDS", "EXTS", "UVAS", "UVBS"};
    ByteWriter body;
    // An explicit order replaces the usual one entirely: a part it doesn't name is left out, one
    // named twice is written twice, and an unknown name is ignored.
    for (const std::string& tag : g.order.empty() ? usualOrder : g.order) {
        auto it = parts.find(tag);
        if (it != parts.end()) body.bytes(it->second);
    }
    body.bytes(g.tail);
    return inclusiveRecord(body.data(), g.sizeOverride);
}

std::vector<uint8_t> MdxBuilder::nodePart(const NodeDesc& n) {
    ByteWriter body;
    // With the size in front, a node without tracks or extra bytes takes 96 bytes: 4 + 80 + 3 * 4.
    body.text(n.name, 80).i32(n.objectId).i32(n.parentId).u32(n.flags);
    body.bytes(n.extraBeforeTracks);
    if (n.translation) body.bytes(vectorTrack("KGTR", *n.translation));
    if (n.rotation) body.bytes(quaternionTrack(*n.rotation));
    if (n.scaling) body.bytes(vectorTrack("KGSC", *n.scaling));
    body.bytes(n.extraAfterTracks);
    return inclusiveRecord(body.data(), n.sizeOverride);
}

std::vector<uint8_t> MdxBuilder::boneRecord(const NodeDesc& bone) {
    ByteWriter w;
    // The two ids follow the node's own record and aren't counted in its size, so a reader takes
    // them after skipping the node.
    w.bytes(nodePart(bone)).i32(bone.geosetId).i32(bone.geosetAnimationId);
    return w.take();
}

std::vector<uint8_t> MdxBuilder::attachmentRecord(const AttachmentDesc& a) {
    ByteWriter body;
    // The node is nested with its own size inside the attachment's size, which also covers the
    // path, the id and the track.
    body.bytes(nodePart(a.node)).text(a.path, 260).i32(a.attachmentId);
    if (a.visibility) body.bytes(scalarTrack("KATV", *a.visibility));
    body.bytes(a.tail);
    return inclusiveRecord(body.data(), a.sizeOverride);
}

std::vector<uint8_t> MdxBuilder::geosetAnimationRecord(const GeosetAnimationDesc& a) {
    ByteWriter body;
    body.f32(a.staticAlpha).u32(a.flags).floats({a.color[0], a.color[1], a.color[2]}).i32(a.geosetId);
    body.bytes(a.extraBeforeTracks);
    if (a.alpha) body.bytes(scalarTrack(*a.alpha));
    body.bytes(a.extraAfterTracks);
    return inclusiveRecord(body.data(), a.sizeOverride);
}

std::vector<uint8_t> MdxBuilder::versChunk(uint32_t version) {
    ByteWriter w;
    w.tag("VERS").u32(4).u32(version);
    return w.take();
}

MdxBuilder& MdxBuilder::magic(std::string_view fourBytes) {
    magic_ = std::string(fourBytes);
    return *this;
}
MdxBuilder& MdxBuilder::version(uint32_t v) {
    version_ = v;
    return *this;
}
MdxBuilder& MdxBuilder::noHeader() {
    header_ = false;
    return *this;
}

MdxBuilder& MdxBuilder::chunk(std::string_view tag, const std::vector<uint8_t>& content) {
    ByteWriter w;
    // The declared size is that of the content alone, without the eight bytes of tag and size.
    w.tag(tag).u32(static_cast<uint32_t>(content.size())).bytes(content);
    // The size field starts right behind the tag; its offset is kept so that withSize() can find
    // it later.
    pieces_.push_back({w.take(), tag.size()});
    return *this;
}

MdxBuilder& MdxBuilder::raw(const std::vector<uint8_t>& bytes) {
    // Raw bytes have no known size field, which SIZE_MAX marks.
    pieces_.push_back({bytes, SIZE_MAX});
    return *this;
}

MdxBuilder& MdxBuilder::withSize(uint32_t declaredSize) {
    // Acts on the piece added last, so it must directly follow the chunk it is meant for. After
    // raw() or before the first chunk it does nothing. The bytes of the chunk stay as they are;
    // only the four of its size change.
    if (!pieces_.empty() && pieces_.back().sizeOffset != SIZE_MAX) {
        std::vector<uint8_t>& b = pieces_.back().bytes;
        for (size_t i = 0; i < 4; ++i) b[pieces_.back().sizeOffset + i] = static_cast<uint8_t>(declaredSize >> (8 * i));
    }
    return *this;
}

MdxBuilder& MdxBuilder::model(std::string_view name) {
    ByteWriter w;
    w.text(name, 336).zeros(36);
    return chunk("MODL", w.data());
}

MdxBuilder& MdxBuilder::sequences(const std::vector<SequenceDesc>& list) {
    ByteWriter w;
    for (const SequenceDesc& s : list) {
        // Each sequence takes 132 bytes: 80 for the name, six numbers of four bytes, and 28 of
        // zeros.
        w.text(s.name, 80).i32(s.start).i32(s.end).f32(s.moveSpeed).u32(s.nonLooping).f32(s.rarity).u32(0);
        w.zeros(28);  // extents
    }
    return chunk("SEQS", w.data());
}

MdxBuilder& MdxBuilder::globalSequences(const std::vector<uint32_t>& durations) {
    ByteWriter w;
    for (uint32_t d : durations) w.u32(d);
    return chunk("GLBS", w.data());
}

MdxBuilder& MdxBuilder::materials(const std::vector<MaterialDesc>& list) {
    ByteWriter w;
    for (const MaterialDesc& m : list) w.bytes(materialRecord(m));
    return chunk("MTLS", w.data());
}

MdxBuilder& MdxBuilder::textures(const std::vector<TextureDesc>& list) {
    ByteWriter w;
    for (const TextureDesc& t : list) w.u32(t.replaceableId).text(t.path, 260).u32(t.flags);
    return chunk("TEXS", w.data());
}

MdxBuilder& MdxBuilder::geosets(const std::vector<GeosetDesc>& list) {
    ByteWriter w;
    for (const GeosetDesc& g : list) w.bytes(geosetRecord(g));
    return chunk("GEOS", w.data());
}

MdxBuilder& MdxBuilder::geosetAnimations(const std::vector<GeosetAnimationDesc>& list) {
    ByteWriter w;
    for (const GeosetAnimationDesc& a : list) w.bytes(geosetAnimationRecord(a));
    return chunk("GEOA", w.data());
}

MdxBuilder& MdxBuilder::bones(const std::vector<NodeDesc>& list) {
    ByteWriter w;
    for (const NodeDesc& b : list) w.bytes(boneRecord(b));
    return chunk("BONE", w.data());
}

MdxBuilder& MdxBuilder::lights(uint32_t count) {
    ByteWriter w;
    for (uint32_t i = 0; i < count; ++i) {
        // The ids start at 1000, clear of nodes with lower numbers, and the same values are used
        // for each light.
        NodeDesc node{.name = "Light", .objectId = static_cast<int32_t>(1000 + i)};
        ByteWriter body;
        body.bytes(nodePart(node)).u32(0).floats({80, 200}).floats({1, 1, 1}).f32(1).floats({1, 1, 1}).f32(0.5f);
        w.u32(static_cast<uint32_t>(body.size() + 4)).bytes(body.data());
    }
    return chunk("LITE", w.data());
}

MdxBuilder& MdxBuilder::helpers(const std::vector<NodeDesc>& list) {
    ByteWriter w;
    for (const NodeDesc& h : list) w.bytes(nodePart(h));
    return chunk("HELP", w.data());
}

MdxBuilder& MdxBuilder::attachments(const std::vector<std::vector<uint8_t>>& records) {
    ByteWriter w;
    // Each entry is the body of a record without its size, which is added here. The overload below
    // starts from descriptions and also builds the body.
    for (const auto& r : records) w.bytes(inclusiveRecord(r, std::nullopt));
    return chunk("ATCH", w.data());
}

MdxBuilder& MdxBuilder::attachments(const std::vector<AttachmentDesc>& list) {
    ByteWriter w;
    for (const AttachmentDesc& a : list) w.bytes(attachmentRecord(a));
    return chunk("ATCH", w.data());
}

MdxBuilder& MdxBuilder::pivots(const std::vector<Vec3>& list) {
    ByteWriter w;
    // No ids are stored, only positions: entry i is the pivot of the node with object id i, so the
    // list has to follow the ids.
    for (const Vec3& p : list) w.floats({p[0], p[1], p[2]});
    return chunk("PIVT", w.data());
}

std::vector<uint8_t> MdxBuilder::build() const {
    ByteWriter w;
    // The header is written only now, so magic(), version() and noHeader() may be called at any
    // point before. Without it both the magic and the version chunk are missing. Nothing is
    // consumed, so build() can be called again.
    if (header_) w.tag(magic_).bytes(versChunk(version_));
    for (const Piece& p : pieces_) w.bytes(p.bytes);
    return w.take();
}

}  // namespace tess::test
