/*
 * Checks an export's options before use and derives the names of the frame tables. Each check
 * returns an empty string when the value passes and otherwise a sentence for the user. The options
 * check stops at the first problem and runs the shader name check on the common shader and then on
 * each per-geoset one.
 */
#include "export/game_ready_options.h"

#include <cmath>

namespace tess {
namespace {

// Longer names are cut by the engine (MAX_QPATH) and no shader is found by them.
constexpr size_t kGamePathSize = 64;

bool isAbsoluteGamePath(const std::string& s) {
    if (s.empty()) return false;
    if (s[0] == '/' || s[0] == '\\') return true;
    // A drive letter counts even without a slash after it, so "c:skin.tga" is absolute too.
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

}  // namespace

std::string checkGameShaderName(const std::string& shader) {
    if (shader.empty()) return {};
    // The engine's 64-byte buffer includes the terminating zero, so 63 characters pass and 64 do
    // not.
    if (shader.size() >= kGamePathSize)
        return "The shader name \"" + shader + "\" has " + std::to_string(shader.size()) +
               " characters; the engine keeps names of at most 63.";
    if (isAbsoluteGamePath(shader))
        return "The shader name \"" + shader +
               "\" is an absolute path; give a path inside the game's folders, such as models/mymodel/skin.tga.";
    if (shader.find('\\') != std::string::npos)
        return "The shader name \"" + shader + "\" contains a backslash; game paths use forward slashes.";
    // Only whole ".." components match: "a/../b" is refused, "a/..b" passes. Backslashes were
    // refused above, so testing forward slashes is enough.
    if (shader == ".." || shader.starts_with("../") || shader.find("/../") != std::string::npos ||
        shader.ends_with("/.."))
        return "The shader name \"" + shader + "\" leaves the game's folders (\"..\"); give a path inside them.";
    return {};
}

std::string animationCfgPath(const std::string& outputPath) {
    std::string stem = outputPath;
    const size_t slash = stem.find_last_of('/');
    const size_t dot = stem.find_last_of('.');
    // A dot before the last slash belongs to a folder: "out.v2/model" keeps its whole name, while
    // "out/x.md3" is cut to "out/x".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
    return stem + ".animation.cfg";
}

std::string frameGroupsPath(const std::string& outputPath) { return outputPath + ".framegroups"; }

std::string frameTableWarning(const Error& failure) {
    return "The frame table " + failure.path + " could not be written" +
           (failure.reason.empty() ? "" : ": " + failure.reason) + ".";
}


std::string checkGameReadyOptions(const GameReadyOptions& o, bool budgets) {
    // Ordered comparisons with NaN are false, so without isfinite it would slip past the range
    // test.
    if (!std::isfinite(o.scale) || o.scale <= 0) return "The scale must be a number above zero.";
    if (!std::isfinite(o.height) || o.height < 0) return "The height must be a number above zero.";
    if (!std::isfinite(o.framesPerSecond) || o.framesPerSecond <= 0 || o.framesPerSecond > 1000)
        return "The frame rate must be above zero and at most 1000 frames per second.";
    if (budgets) {
        if (o.frameBudget < 1) return "The frame budget must be at least one frame.";
        if (!std::isfinite(o.minFramesPerSecond) || o.minFramesPerSecond < 0 || o.minFramesPerSecond > 1000)
            return "The least frame rate must be at least zero and at most 1000 frames per second.";
        if (o.memoryBudget < 1) return "The memory budget must be above zero.";
    }
    if (o.maxFrames < 1) return "The frame limit must be at least one frame.";
    if (std::string why = checkGameShaderName(o.shader); !why.empty()) return why;
    for (const std::string& shader : o.geosetShaders)
        if (std::string why = checkGameShaderName(shader); !why.empty()) return why;
    return {};
}
}  // namespace tess
