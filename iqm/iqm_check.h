#pragma once
// What an ioquake3-family engine would refuse or get wrong in an IQM file, from its bytes alone:
// R_LoadIQM's refusals, the reads outside the file or the engine's arrays that it does not guard
// against, what is drawn, skinned or culled wrongly, and the hunk each renderer takes. Every count
// and offset is checked against the file before it is followed, so any bytes are safe to check.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/check_finding.h"

namespace tess {

struct IqmCheckReport {
    std::vector<CheckFinding> findings;
    // As the header gives them (0 when it could not be read).
    int64_t frameCount = 0, meshCount = 0, jointCount = 0, animCount = 0, vertexCount = 0, triangleCount = 0;
    // What a player's engine would take for the file (0 when it refuses it on its structure).
    int64_t hunkBytesOpengl1 = 0, hunkBytesOpengl2 = 0;

    bool has(CheckSeverity severity) const { return hasSeverity(findings, severity); }
    bool loads() const { return !has(CheckSeverity::Fatal); }
    bool clean() const { return !has(CheckSeverity::Fatal) && !has(CheckSeverity::Wrong); }
};

IqmCheckReport checkIqm(std::span<const uint8_t> file);

// A frame table beside an IQM, and what of it the game plays from the model: a player's
// animation.cfg read for its lower part (the BOTH_ and LEGS_ lines, the LEGS_ ones moved back as
// the game moves them) or its upper part (the BOTH_ and TORSO_ lines), or the export's own tables
// (NAME.animation.cfg: first, count, looping, rate per line; NAME.iqm.framegroups: first, count,
// rate, loop).
enum class FrameTableKind { PlayerLower, PlayerUpper, Sequences, FrameGroups };

// Adds a finding for the frames the table asks for at or past the file's last frame: the engine
// does not clamp a tag's frame (R_IQMLerpTag reads past its poses) and draws a frame it does not
// have as frame 0. label names the table in the messages.
void checkFrameTable(IqmCheckReport& report, std::string_view table, FrameTableKind kind, const std::string& label);

}  // namespace tess
