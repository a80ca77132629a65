#include "cli/info.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace tess::cli {

namespace {

size_t helperCount(const MdxDocument& model) { return model.nodes.size() - model.boneCount; }

// Counts as the listing prints them: what a record holds, never past the int range of the columns.
int printed(size_t n) { return static_cast<int>(std::min<size_t>(n, INT32_MAX)); }

// The length of the well-formed UTF-8 sequence at text[i], or 0 when the bytes there are not one
// (overlong forms, surrogates and values above U+10FFFF are not).
size_t utf8SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

// A JSON string. Paths are normally UTF-8 and pass as they are; model texts are single bytes in
// whatever code page the modeller used, so a byte that does not begin well-formed UTF-8 is written
// as the Latin-1 character of that value, which keeps the output valid UTF-8.
std::string jsonString(const std::string& text) {
    std::string s = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    s += static_cast<char>(c);
                } else if (const size_t length = c >= 0x80 ? utf8SequenceLength(text, i) : 0) {
                    s.append(text, i, length);
                    i += length - 1;
                } else {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    s += buf;
                }
        }
    }
    return s + "\"";
}

const char* standInName(StandIn standIn) {
    switch (standIn) {
    case StandIn::TeamColour: return "team colour";
    case StandIn::TeamGlow: return "team glow";
    case StandIn::Placeholder: return "placeholder";
    case StandIn::None: break;
    }
    return "none";
}

const char* standInKey(StandIn standIn) {
    switch (standIn) {
    case StandIn::TeamColour: return "teamColour";
    case StandIn::TeamGlow: return "teamGlow";
    case StandIn::Placeholder: return "placeholder";
    case StandIn::None: break;
    }
    return "none";
}

}  // namespace

void printInfo(const MdxDocument& model, const LoadReport& report, const std::vector<ResolvedTexture>& textures,
               const std::string& path, std::ostream& out) {
    char line[512];
    out << "Model: " << model.modelName << "\n";
    out << "File: " << path << " (" << report.fileSize << " bytes)\n";

    const size_t sequences = model.sequences.size();
    out << "Sequences: " << sequences << "\n";
    if (sequences > 0) {
        std::snprintf(line, sizeof line, "  %5s  %-32s %10s %10s\n", "index", "name", "start", "end");
        out << line;
    }
    for (size_t i = 0; i < sequences; ++i) {
        const Sequence& s = model.sequences[i];
        std::snprintf(line, sizeof line, "  %5zu  %-32s %10d %10d\n", i, s.name.c_str(), s.start, s.end);
        out << line;
    }

    const size_t geosets = model.geosets.size();
    out << "Geosets: " << geosets << "\n";
    if (geosets > 0) {
        std::snprintf(line, sizeof line, "  %5s  %-32s %9s %10s %14s\n", "index", "name", "vertices", "triangles",
                      "matrix groups");
        out << line;
    }
    for (size_t i = 0; i < geosets; ++i) {
        const Geoset& g = model.geosets[i];
        std::snprintf(line, sizeof line, "  %5zu  %-32s %9d %10d %14d\n", i, g.name.c_str(), printed(g.bindVertices.size()),
                      printed(g.indices.size() / 3), printed(g.matrixGroups.size()));
        out << line;
    }
    out << "Bones: " << model.boneCount << "\n";
    out << "Helpers: " << helperCount(model) << "\n";
    out << "Geoset animations: " << model.geosetAnimations.size() << "\n";

    out << "Textures: " << textures.size() << "\n";
    for (size_t i = 0; i < textures.size(); ++i) {
        const ResolvedTexture& t = textures[i];
        std::snprintf(line, sizeof line, "  %5zu  replaceable %-3u ", i, t.replaceableId);
        out << line;
        if (const auto* found = std::get_if<TextureFound>(&t.lookup)) {
            out << "found " << found->path << "\n";
            continue;
        }
        const TextureMissing& missing = std::get<TextureMissing>(t.lookup);
        out << "missing ";
        switch (missing.reason) {
        case MissingReason::NotFound: out << missing.lookedFor; break;
        case MissingReason::NothingToLookFor: out << "(no path)"; break;
        case MissingReason::LeavesTheRoot: out << missing.lookedFor << " (leaves its folder, not followed)"; break;
        }
        out << ", shown as " << standInName(t.standIn) << "\n";
    }
}

void printInfoJson(const MdxDocument& model, const LoadReport& report, const std::vector<ResolvedTexture>& textures,
                   const std::string& path, std::ostream& out) {
    out << "{\n  \"file\": " << jsonString(path) << ",\n  \"fileSize\": " << report.fileSize
        << ",\n  \"model\": " << jsonString(model.modelName) << ",\n  \"sequences\": [";
    const size_t sequences = model.sequences.size();
    for (size_t i = 0; i < sequences; ++i) {
        const Sequence& s = model.sequences[i];
        out << (i ? "," : "") << "\n    {\"index\": " << i << ", \"name\": " << jsonString(s.name)
            << ", \"start\": " << s.start << ", \"end\": " << s.end << "}";
    }
    out << (sequences ? "\n  " : "") << "],\n  \"geosets\": [";
    const size_t geosets = model.geosets.size();
    for (size_t i = 0; i < geosets; ++i) {
        const Geoset& g = model.geosets[i];
        out << (i ? "," : "") << "\n    {\"index\": " << i << ", \"name\": " << jsonString(g.name)
            << ", \"vertices\": " << g.bindVertices.size() << ", \"triangles\": " << g.indices.size() / 3
            << ", \"matrixGroups\": " << g.matrixGroups.size() << "}";
    }
    out << (geosets ? "\n  " : "") << "],\n  \"bones\": " << model.boneCount << ",\n  \"helpers\": " << helperCount(model)
        << ",\n  \"geosetAnimations\": " << model.geosetAnimations.size() << ",\n  \"textures\": [";
    for (size_t i = 0; i < textures.size(); ++i) {
        const ResolvedTexture& t = textures[i];
        out << (i ? "," : "") << "\n    {\"index\": " << i << ", \"replaceableId\": " << t.replaceableId;
        if (const auto* found = std::get_if<TextureFound>(&t.lookup)) {
            out << ", \"found\": " << jsonString(found->path) << "}";
            continue;
        }
        const TextureMissing& missing = std::get<TextureMissing>(t.lookup);
        out << ", \"found\": null, \"lookedFor\": " << jsonString(missing.lookedFor) << ", \"reason\": \""
            << (missing.reason == MissingReason::NotFound           ? "notFound"
                : missing.reason == MissingReason::NothingToLookFor ? "nothingToLookFor"
                                                                    : "leavesTheRoot")
            << "\", \"standIn\": \"" << standInKey(t.standIn) << "\"}";
    }
    out << (textures.empty() ? "" : "\n  ") << "]\n}\n";
}

}  // namespace tess::cli
