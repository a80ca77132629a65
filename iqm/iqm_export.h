#pragma once
// The game-ready IQM export: a skeletal model that ioquake3-family engines load, with no frame
// budget. Every node (bone and helper) is a joint, its parents first, posed in every frame of every
// chosen sequence at the chosen rate; each vertex blends the joints of its vertex group (the game
// averages a group's bone matrices) or of its skin weights; meshes that appear and disappear hang
// from joints of their own that scale to nothing where they are hidden; tags are joints; every frame
// has its bounds. The options and the report are the MD3 export's; what concerns only an MD3 (the
// frame and memory budgets, fitting the scale to 16 bits) does not apply.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/game_ready_options.h"
#include "model/mdx_document.h"

namespace tess {

struct GameReadyIqmImage {
    GameReadyReport report;  // result, error, warnings and figures; frameTablePaths stays empty
    std::vector<uint8_t> iqm;
    std::string animationCfg;
    std::string frameGroups;
};

GameReadyIqmImage buildGameReadyIqm(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options);

// buildGameReadyIqm, then the file at outputPath (replaced only once complete) and, when asked, the
// frame tables beside it.
GameReadyReport exportGameReadyIqm(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                   const std::string& outputPath);

}  // namespace tess
