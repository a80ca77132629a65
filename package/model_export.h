#pragma once
// The game-ready export in the format asked for: an MD3 (baked vertex frames, within the frame and
// memory budgets) or an IQM (skeletal, every sequence at its full rate). The command line, the
// desktop program and the packages go through here, so that each format is one choice away.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/game_ready_options.h"
#include "export/output_format.h"
#include "model/mdx_document.h"

namespace tess {

// The model's file and the texts of its frame tables, built without touching the file system.
struct GameReadyModel {
    GameReadyReport report;
    std::vector<uint8_t> bytes;
    std::string animationCfg;
    std::string frameGroups;
};

GameReadyModel buildGameReadyModel(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                   OutputFormat format);

// buildGameReadyModel, then the file at outputPath and, when asked, its frame tables beside it.
GameReadyReport exportGameReadyModel(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                     OutputFormat format, const std::string& outputPath);

}  // namespace tess
