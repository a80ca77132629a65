#pragma once
// What a check of a model file found that an engine would refuse or get wrong, in a form every
// format's checker shares, so that the command line prints and scripts read them alike.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tess {

enum class CheckSeverity {
    Fatal,    // the engine refuses the file, or would read outside it or its own arrays
    Wrong,    // it loads, but is drawn, lit, culled, animated or skinned wrongly
    Warning,  // beyond what skins or other tools hold, or otherwise suspect
};

// A figure a finding rests on, by name ("hunkBytes", "limit", ...).
struct CheckFigure {
    std::string name;
    int64_t value = 0;
};

struct CheckFinding {
    CheckSeverity severity = CheckSeverity::Warning;
    std::string message;
    std::string code;  // what kind of finding, stable for scripts: "too-many-joints", "hunk-opengl2", ...
    std::vector<CheckFigure> figures;
};

bool hasSeverity(std::span<const CheckFinding> findings, CheckSeverity severity);

const char* checkSeverityName(CheckSeverity severity);  // "refused", "wrong", "warning"

}  // namespace tess
