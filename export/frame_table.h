#pragma once
// The frame tables written beside a game-ready MD3 that holds several sequences: one line per
// sequence with its first frame, frame count, looping and frame rate, and its name as a comment.
#include <span>
#include <string>

#include "export/game_ready_options.h"

namespace tess {

// animation.cfg style: "first count looping fps // name", looping frames being the frame count for
// a looping sequence and 0 for one that plays once.
std::string animationCfgText(std::span<const GameReadySequenceFrames> sequences);

// DarkPlaces .framegroups style: "first count fps loop // name", loop 1 or 0.
std::string frameGroupsText(std::span<const GameReadySequenceFrames> sequences);

// Writes both tables beside the model at outputPath; each one written is listed in
// report.frameTablePaths, each failure in report.frameTableErrors (the model stays written).
void writeFrameTables(const std::string& outputPath, const std::string& animationCfg, const std::string& frameGroups,
                      GameReadyReport& report);

}  // namespace tess
