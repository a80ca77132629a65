/*
 * Lists a loaded model either as aligned text or as JSON. printInfo and printInfoJson walk the
 * same document in much the same order and share the helpers above them, which turn enum values,
 * flag bits and ids into words. Materials and attachments have a function of their own for each
 * form, called from the main one. The JSON is put together by hand, so each block writes its own
 * commas and closing brackets, and the order of the blocks decides whether the result parses.
 * Nothing here changes the model; ids that point nowhere are reported, not followed.
 */
#include "cli/info.h"

#include "cli/json_text.h"
#include "md3/md3_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <ostream>

#include "io/number_text.h"
#include "md3/tag_names.h"

namespace tess::cli {

namespace {

// Counts every node beyond the bones as a helper: 12 nodes with 9 bones give 3. The result is
// unsigned, so boneCount must not exceed the number of nodes.
size_t helperCount(const MdxDocument& model) { return model.nodes.size() - model.boneCount; }

// Counts as the listing prints them: what a record holds, never past the int range of the columns.
int printed(size_t n) { return static_cast<int>(std::min<size_t>(n, INT32_MAX)); }

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a new StandIn value; until it gets a case, it reads as "none".
const char* standInName(StandIn standIn) {
    switch (standIn) {
    case StandIn::TeamColour: return "team colour";
    case StandIn::TeamGlow: return "team glow";
    case StandIn::Placeholder: return "placeholder";
    case StandIn::None: break;
    }
    return "none";
}

// The same cases as standInName in JSON spelling. Programs may compare these strings, so rewording
// the listing should not touch them.
const char* standInKey(StandIn standIn) {
    switch (standIn) {
    case StandIn::TeamColour: return "teamColour";
    case StandIn::TeamGlow: return "teamGlow";
    case StandIn::Placeholder: return "placeholder";
    case StandIn::None: break;
    }
    return "none";
}

// The mode is the index into the table, so the order of the names matters: 2 is "blend". Past the
// end the result is null, which filterModeText turns into a numbered text.
const char* filterModeName(uint32_t mode) {
    static const char* const names[] = {"none", "transparent", "blend", "additive", "addalpha", "modulate", "modulate2x"};
    return mode < std::size(names) ? names[mode] : nullptr;
}

// A filter mode by name; one the format does not know is shown with its number.
std::string filterModeText(uint32_t mode, bool json) {
    // Mode 9 gives "unknown (9)" in the listing and "unknown 9" in JSON.
    if (const char* name = filterModeName(mode)) return name;
    return (json ? "unknown " : "unknown (") + std::to_string(mode) + (json ? "" : ")");
}

// The shading bits by name, as the layer's flags field has them.
std::string shadingNames(uint32_t flags) {
    // Names come out in table order, whatever the flags hold. For example 0x15 gives "unshaded,
    // two-sided, 0x4": 0x1 and 0x10 are in the table, 0x4 is not.
    static const std::pair<uint32_t, const char*> bits[] = {{0x1, "unshaded"},     {0x2, "sphere env map"},
                                                            {0x10, "two-sided"},   {0x20, "unfogged"},
                                                            {0x40, "no depth test"}, {0x80, "no depth set"}};
    std::string names;
    for (const auto& [bit, name] : bits)
        if (flags & bit) names += (names.empty() ? "" : ", ") + std::string(name);
    // 0xF3 is the sum of the bits in the table. A bit added there must join this mask too, or it
    // would be shown by name and again in the hex remainder.
    if (const uint32_t rest = flags & ~0xF3u) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%x", rest);
        names += (names.empty() ? "" : ", ") + std::string(buf);
    }
    return names;
}

// Ids from the file are checked before anything is looked up by them.
template <class T>
bool refersTo(int64_t id, const std::vector<T>& list) { return id >= 0 && static_cast<uint64_t>(id) < list.size(); }

// A track read with no keys animates nothing; it counts as absent.
template <class Key>
bool hasTrack(const AnimatedTrack<Key>& track) { return !track.keys.empty(); }

// JSON has no NaN or infinity; a file may hold them.
std::string jsonNumber(float v) {
    // Written without quotes, so a reader of the JSON must expect either a number or null.
    if (!std::isfinite(v)) return "null";
    return generalText(static_cast<double>(v), 9);
}

const char* yesNo(bool b) { return b ? "yes" : "no"; }

const char* formatName(const LoadReport& report) { return report.format == ModelFormat::Mdl ? "MDL" : "MDX"; }
const char* jsonBool(bool b) { return b ? "true" : "false"; }

// What the game-ready export made of the sequence: {"frames": N, "fps": R} as it was written (the
// first time, should --sequences name it twice), {"leftOut": true}, or null when not exported.
std::string gameReadySequenceJson(const GameReadyReport& plan, int32_t sequence) {
    // The exported sequences are searched before the left-out ones, so an index found in both
    // lists is reported with its frames.
    for (const GameReadySequenceFrames& s : plan.sequences)
        if (s.sequenceIndex == sequence)
            return "{\"frames\": " + std::to_string(s.frameCount) + ", \"fps\": " + trimmedText(s.framesPerSecond, 3) + "}";
    for (const GameReadySequenceFrames& s : plan.leftOut)
        if (s.sequenceIndex == sequence) return "{\"leftOut\": true}";
    return "null";
}

// Each attachment's tag in the game-ready export; empty for one left without.
std::vector<std::string> tagNames(const MdxDocument& model) {
    // Holds one entry per attachment, in the model's order, so callers can index it with the
    // attachment's own index. The attachment numbers from chooseTags are used as indexes unchecked
    // and must lie within the model. If two tags name the same attachment, the first is kept.
    std::vector<std::string> names(model.attachments.size());
    for (const TagChoice& c : chooseTags(model, {}).tags)
        if (names[static_cast<size_t>(c.attachment)].empty()) names[static_cast<size_t>(c.attachment)] = c.name;
    return names;
}

// The slot number is the index, so slot 2 is "orm". slotKey repeats this order in JSON spelling; a
// new slot goes into both tables at the same place.
const char* slotName(uint32_t slot) {
    static const char* const names[] = {"diffuse", "normal", "orm", "emissive", "team colour", "environment"};
    return slot < std::size(names) ? names[slot] : nullptr;
}

const char* slotKey(uint32_t slot) {
    static const char* const keys[] = {"diffuse", "normal", "orm", "emissive", "teamColour", "environment"};
    return slot < std::size(keys) ? keys[slot] : nullptr;
}

// An HD material's slots, e.g. "diffuse 3, normal 4, orm 5".
std::string slotList(const Material& m) {
    std::string list;
    for (const SlotTexture& t : m.hdSlots) {
        const char* name = slotName(t.slot);
        // A slot without a name keeps its number: slot 7 with texture 2 reads "slot 7 2".
        list += (list.empty() ? "" : ", ") + (name ? std::string(name) : "slot " + std::to_string(t.slot)) + " " +
                std::to_string(t.textureId);
    }
    return list;
}

void printMaterialsAndAttachments(const MdxDocument& model, std::ostream& out) {
    // Buffer for the rows that need column widths; snprintf cuts a row at 511 characters. The
    // shader name goes straight to the stream, so its length does not count here.
    char line[512];
    out << "Materials: " << model.materials.size() << "\n";
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const Material& m = model.materials[i];
        std::snprintf(line, sizeof line, "  %5zu  priority plane %d, flags 0x%x, layers %d", i, m.priorityPlane,
                      m.flags, printed(m.layers.size()));
        out << line;
        if (!m.shader.empty()) out << ", shader " << m.shader;
        out << "\n";
        if (!m.hdSlots.empty()) out << "         HD textures: " << slotList(m) << " (the diffuse is drawn)\n";
        for (size_t k = 0; k < m.layers.size(); ++k) {
            const MaterialLayer& l = m.layers[k];
            // The id is printed even when it points nowhere. With 8 textures, ids 0 to 7 stand
            // alone and 8 gets the note.
            const std::string texture = std::to_string(l.textureId) + (refersTo(l.textureId, model.textures) ? "" : " (no such texture)");
            const std::string names = shadingNames(l.shadingFlags);
            const std::string shading = names.empty() ? "" : " (" + names + ")";
            // The strings made inside the call live until the whole statement ends, so their
            // c_str() pointers are valid while snprintf reads them. Stored in a const char*
            // beforehand, they would dangle.
            std::snprintf(line, sizeof line, "         layer %zu: %-11s shading 0x%x%s, texture %s, alpha %s, KMTF %s, KMTA %s\n",
                          k, filterModeText(l.filterMode, false).c_str(), l.shadingFlags, shading.c_str(), texture.c_str(),
                          generalText(static_cast<double>(l.alpha), 6).c_str(), yesNo(hasTrack(l.textureIdTrack)), yesNo(hasTrack(l.alphaTrack)));
            out << line;
        }
    }

    out << "Attachments: " << model.attachments.size() << "\n";
    if (!model.attachments.empty()) {
        // The widths repeat those of the rows below; change both together or the columns no longer
        // line up. With no attachments the heading is left out.
        std::snprintf(line, sizeof line, "  %5s  %-34s %7s %7s  %-16s  %s\n", "index", "name", "object", "parent",
                      "visibility track", "tag");
        out << line;
    }
    // Worked out once for the whole model, before the loop, because tagNames runs chooseTags over
    // all attachments.
    const std::vector<std::string> tags = tagNames(model);
    for (size_t i = 0; i < model.attachments.size(); ++i) {
        const Attachment& a = model.attachments[i];
        // Quoted: names keep their stray spaces as stored.
        std::snprintf(line, sizeof line, "  %5zu  %-34s %7d %7d  %-16s  %s\n", i, ("\"" + a.node.name + "\"").c_str(),
                      a.node.objectId, a.node.parentId, yesNo(hasTrack(a.visibility)),
                      tags[i].empty() ? "(none: 16 at most)" : tags[i].c_str());
        out << line;
    }
}

// Writes a fragment, not a whole object: it starts at the "materials" key and ends after the
// attachments with a comma and the next line's indent. The caller must therefore write another key
// right after it.
void printMaterialsAndAttachmentsJson(const MdxDocument& model, std::ostream& out) {
    out << "\"materials\": [";
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const Material& m = model.materials[i];
        out << (i ? "," : "") << "\n    {\"index\": " << i << ", \"priorityPlane\": " << m.priorityPlane
            << ", \"flags\": " << m.flags;
        if (!m.shader.empty()) out << ", \"shader\": " << jsonString(m.shader);
        if (!m.hdSlots.empty()) {
            out << ", \"hdTextures\": [";
            for (size_t k = 0; k < m.hdSlots.size(); ++k) {
                const char* key = slotKey(m.hdSlots[k].slot);
                // A known slot is written as a string, such as "normal", an unknown one as a bare
                // number, such as 7, so readers have to accept both types.
                out << (k ? ", " : "") << "{\"slot\": " << (key ? "\"" + std::string(key) + "\"" : std::to_string(m.hdSlots[k].slot))
                    << ", \"textureId\": " << m.hdSlots[k].textureId << "}";
            }
            out << "]";
        }
        out << ", \"layers\": [";
        for (size_t k = 0; k < m.layers.size(); ++k) {
            const MaterialLayer& l = m.layers[k];
            out << (k ? "," : "") << "\n      {\"index\": " << k << ", \"filterMode\": \""
                << filterModeText(l.filterMode, true) << "\", \"shadingFlags\": " << l.shadingFlags
                << ", \"textureId\": " << l.textureId;
            // The key appears only when the id points nowhere; its absence means the texture
            // exists.
            if (!refersTo(l.textureId, model.textures)) out << ", \"noSuchTexture\": true";
            out << ", \"alpha\": " << jsonNumber(l.alpha) << ", \"hasTextureIdTrack\": "
                << jsonBool(hasTrack(l.textureIdTrack)) << ", \"hasAlphaTrack\": " << jsonBool(hasTrack(l.alphaTrack))
                << "}";
        }
        // The line break before the bracket is written only after at least one layer, so an empty
        // list comes out as []. The other lists with one entry per line close the same way.
        out << (m.layers.empty() ? "" : "\n    ") << "]}";
    }
    out << (model.materials.empty() ? "" : "\n  ") << "],\n  \"attachments\": [";
    const std::vector<std::string> tags = tagNames(model);
    for (size_t i = 0; i < model.attachments.size(); ++i) {
        const Attachment& a = model.attachments[i];
        out << (i ? "," : "") << "\n    {\"index\": " << i << ", \"name\": " << jsonString(a.node.name)
            << ", \"objectId\": " << a.node.objectId << ", \"parentId\": " << a.node.parentId
            << ", \"hasVisibilityTrack\": " << jsonBool(hasTrack(a.visibility))
            << ", \"tag\": " << (tags[i].empty() ? std::string("null") : jsonString(tags[i])) << "}";
    }
    out << (model.attachments.empty() ? "" : "\n  ") << "],\n  ";
}

}  // namespace

// The textures listed are the resolved ones passed in, not model.textures. The material layers are
// checked against model.textures, so both lists need the same order for a layer's textureId to
// match a row.
void printInfo(const MdxDocument& model, const LoadReport& report, const std::vector<ResolvedTexture>& textures,
               const std::string& path, std::ostream& out, int32_t framesPerSecond) {
    char line[512];
    out << "Model: " << model.modelName << "\n";
    out << "File: " << path << " (" << report.fileSize << " bytes)\n";
    out << "Format: " << formatName(report) << " version " << model.formatVersion << "\n";
    // Version 800 and lower print no levels of detail; the geoset rows below and the JSON geosets
    // use the same limit for their level and skin fields.
    if (model.formatVersion > 800) {
        out << "Levels of detail:";
        for (size_t i = 0; i < report.levelsOfDetail.size(); ++i)
            out << (i ? ", " : " ") << report.levelsOfDetail[i];
        out << (report.levelsOfDetail.empty() ? " none" : "")
            << " (-1: geosets of every level; --lod N reads level N, by default 0)\n";
    }

    const size_t sequences = model.sequences.size();
    out << "Sequences: " << sequences;
    if (sequences > 0) out << " (frames at " << framesPerSecond << " per second)";
    out << "\n";
    if (sequences > 0) {
        std::snprintf(line, sizeof line, "  %5s  %-32s %10s %10s %7s  %s\n", "index", "name", "start", "end", "frames", "loops");
        out << line;
    }
    for (size_t i = 0; i < sequences; ++i) {
        const Sequence& s = model.sequences[i];
        // The frame count is derived from start, end and the rate passed in, so the same model
        // shows other numbers at another rate. The JSON calls md3FrameCount with the same values
        // and therefore agrees.
        std::snprintf(line, sizeof line, "  %5zu  %-32s %10d %10d %7d  %s\n", i, s.name.c_str(), s.start, s.end,
                      md3FrameCount(s.start, s.end, framesPerSecond), s.nonLooping ? "no" : "yes");
        out << line;
    }

    const size_t geosets = model.geosets.size();
    out << "Geosets: " << geosets << "\n";
    if (geosets > 0) {
        std::snprintf(line, sizeof line, "  %5s  %-32s %9s %10s %14s  %s\n", "index", "name", "vertices", "triangles",
                      "matrix groups", "material");
        out << line;
    }
    for (size_t i = 0; i < geosets; ++i) {
        const Geoset& g = model.geosets[i];
        // Three indices make a triangle, so 36 indices show as 12; the division drops a remainder.
        // The row has no line break yet, because the level and skin details may still follow on
        // the same line.
        std::snprintf(line, sizeof line, "  %5zu  %-32s %9d %10d %14d  %u%s", i, g.name.c_str(),
                      printed(g.bindVertices.size()), printed(g.indices.size() / 3), printed(g.matrixGroups.size()),
                      g.materialId, refersTo(g.materialId, model.materials) ? "" : " (no such material)");
        out << line;
        if (model.formatVersion > 800)
            out << ", lod " << g.lod << (g.lodName.empty() ? "" : " \"" + g.lodName + "\"")
                << (g.skin.empty() ? "" : ", skin weights");
        out << "\n";
    }
    out << "Bones: " << model.boneCount << "\n";
    out << "Helpers: " << helperCount(model) << "\n";
    out << "Geoset animations: " << model.geosetAnimations.size() << "\n";

    out << "Textures: " << textures.size() << "\n";
    for (size_t i = 0; i < textures.size(); ++i) {
        const ResolvedTexture& t = textures[i];
        std::snprintf(line, sizeof line, "  %5zu  replaceable %-3u ", i, t.replaceableId);
        out << line;
        // A found texture ends its row here; the code after the continue deals with missing ones
        // only.
        if (const auto* found = std::get_if<TextureFound>(&t.lookup)) {
            out << "found " << found->path << "\n";
            continue;
        }
        // Relies on the lookup holding either TextureFound or TextureMissing. With a third
        // alternative std::get would throw std::bad_variant_access.
        const TextureMissing& missing = std::get<TextureMissing>(t.lookup);
        out << "missing ";
        switch (missing.reason) {
        case MissingReason::NotFound: out << missing.lookedFor; break;
        case MissingReason::NothingToLookFor: out << "(no path)"; break;
        case MissingReason::LeavesTheRoot: out << missing.lookedFor << " (leaves its folder, not followed)"; break;
        }
        out << ", shown as " << standInName(t.standIn) << "\n";
    }
    printMaterialsAndAttachments(model, out);
}

// With a null plan no "gameReady" key is written anywhere. With a failed plan the sequences stay
// without one, and the top-level object holds "ok": false and the error. With a successful plan
// each sequence has its own entry and the top level gives frames, surfaces and scale.
void printInfoJson(const MdxDocument& model, const LoadReport& report, const std::vector<ResolvedTexture>& textures,
                   const std::string& path, std::ostream& out, int32_t framesPerSecond, const GameReadyReport* plan) {
    out << "{\n  \"file\": " << jsonString(path) << ",\n  \"fileSize\": " << report.fileSize
        << ",\n  \"format\": \"" << formatName(report) << "\", \"version\": " << model.formatVersion
        << ",\n  \"levelsOfDetail\": [";
    for (size_t i = 0; i < report.levelsOfDetail.size(); ++i) out << (i ? ", " : "") << report.levelsOfDetail[i];
    out << "],\n  \"model\": " << jsonString(model.modelName) << ",\n  \"sequences\": [";
    const size_t sequences = model.sequences.size();
    for (size_t i = 0; i < sequences; ++i) {
        const Sequence& s = model.sequences[i];
        // The comma goes before every entry but the first, so no entry needs to know whether it is
        // the last; JSON allows no trailing comma.
        out << (i ? "," : "") << "\n    {\"index\": " << i << ", \"name\": " << jsonString(s.name)
            << ", \"start\": " << s.start << ", \"end\": " << s.end
            << ", \"frames\": " << md3FrameCount(s.start, s.end, framesPerSecond)
            << ", \"looping\": " << (s.nonLooping ? "false" : "true");
        // Asked only of a successful plan. Here null means that the sequence was not part of the
        // export, which differs from the key being absent.
        if (plan && plan->ok) out << ", \"gameReady\": " << gameReadySequenceJson(*plan, static_cast<int32_t>(i));
        out << "}";
    }
    out << (sequences ? "\n  " : "") << "],\n  ";
    if (plan) {
        out << "\"gameReady\": {\"ok\": " << jsonBool(plan->ok);
        if (plan->ok)
            out << ", \"frames\": " << plan->frameCount << ", \"surfaces\": " << plan->surfaceCount
                << ", \"scale\": " << generalText(plan->scale, 6);
        else
            out << ", \"error\": " << jsonString(plan->error);
        out << "},\n  ";
    }
    out << "\"geosets\": [";
    const size_t geosets = model.geosets.size();
    for (size_t i = 0; i < geosets; ++i) {
        const Geoset& g = model.geosets[i];
        out << (i ? "," : "") << "\n    {\"index\": " << i << ", \"name\": " << jsonString(g.name)
            << ", \"vertices\": " << g.bindVertices.size() << ", \"triangles\": " << g.indices.size() / 3
            << ", \"matrixGroups\": " << g.matrixGroups.size() << ", \"materialId\": " << g.materialId;
        if (!refersTo(g.materialId, model.materials)) out << ", \"noSuchMaterial\": true";
        // Older versions leave these three keys out altogether, so a reader cannot count on them.
        if (model.formatVersion > 800)
            out << ", \"lod\": " << g.lod << ", \"lodName\": " << jsonString(g.lodName)
                << ", \"skinWeights\": " << jsonBool(!g.skin.empty());
        out << "}";
    }
    out << (geosets ? "\n  " : "") << "],\n  \"bones\": " << model.boneCount << ",\n  \"helpers\": " << helperCount(model)
        << ",\n  \"geosetAnimations\": " << model.geosetAnimations.size() << ",\n  ";
    // Before the textures, which stay last as they always were.
    printMaterialsAndAttachmentsJson(model, out);
    out << "\"textures\": [";
    for (size_t i = 0; i < textures.size(); ++i) {
        const ResolvedTexture& t = textures[i];
        out << (i ? "," : "") << "\n    {\"index\": " << i << ", \"replaceableId\": " << t.replaceableId;
        if (const auto* found = std::get_if<TextureFound>(&t.lookup)) {
            out << ", \"found\": " << jsonString(found->path) << "}";
            continue;
        }
        const TextureMissing& missing = std::get<TextureMissing>(t.lookup);
        // Unlike the text listing, this writes lookedFor for every reason, also when there was
        // nothing to look for. The last branch takes any reason but the first two, so a new
        // MissingReason would be reported as "leavesTheRoot" until it gets a branch.
        out << ", \"found\": null, \"lookedFor\": " << jsonString(missing.lookedFor) << ", \"reason\": \""
            << (missing.reason == MissingReason::NotFound           ? "notFound"
                : missing.reason == MissingReason::NothingToLookFor ? "nothingToLookFor"
                                                                    : "leavesTheRoot")
            << "\", \"standIn\": \"" << standInKey(t.standIn) << "\"}";
    }
    out << (textures.empty() ? "" : "\n  ") << "]\n}\n";
}

// Makes jsonString available through cli/info.h, so both give identical text.
std::string jsonText(const std::string& text) { return jsonString(text); }

}  // namespace tess::cli
