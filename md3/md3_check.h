#pragma once
// What a Quake III engine would refuse or get wrong in an MD3 file, from its bytes alone: any MD3,
// whoever wrote it. Every count and offset is checked against the file before it is followed, so
// any bytes are safe to check.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tess {

enum class Md3Severity {
    Fatal,    // the engine refuses the file, or would read outside it
    Wrong,    // it loads, but is drawn, lit, culled or skinned wrongly
    Warning,  // beyond what skins or the format's tools hold, or otherwise suspect
};

// A figure a finding rests on, by name ("vertexFrames", "limit", ...).
struct Md3Figure {
    std::string name;
    int64_t value = 0;
};

struct Md3Finding {
    Md3Severity severity = Md3Severity::Warning;
    std::string message;
    std::string code;  // what kind of finding, stable for scripts: "too-many-vertices", "zone-limit", ...
    std::vector<Md3Figure> figures;
};

struct Md3CheckReport {
    std::vector<Md3Finding> findings;
    // As the header gives them (0 when the header could not be read).
    int32_t frameCount = 0;
    int32_t surfaceCount = 0;
    int32_t tagCount = 0;
    // Over the surfaces that could be read.
    int64_t vertexCount = 0;
    int64_t triangleCount = 0;
    // What a player's engine would take for the file (0 when it refuses it on its structure): the
    // hunk per renderer while loading, and the largest surface's vertex-frames (opengl2's zone).
    int64_t hunkBytesOpengl1 = 0;
    int64_t hunkBytesOpengl2 = 0;
    int64_t largestVertexFrames = 0;

    bool has(Md3Severity severity) const;
    bool loads() const { return !has(Md3Severity::Fatal); }
    bool clean() const { return !has(Md3Severity::Fatal) && !has(Md3Severity::Wrong); }
};

Md3CheckReport checkMd3(std::span<const uint8_t> file);

const char* severityName(Md3Severity severity);  // "refused", "wrong", "warning"

}  // namespace tess
