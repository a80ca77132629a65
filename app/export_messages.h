#pragma once
// What the window tells after an export: what was written, the warnings the command line prints
// for the same file, and what the engine would make of it.
#include <cstdint>
#include <span>
#include <string>

#include "md3/export.h"
#include "md3/game_ready.h"
#include "iqm/iqm_check.h"
#include "md3/md3_check.h"
#include "package/export_write.h"
#include "package/package.h"
#include "package/player_package.h"

namespace tess {

// The surfaces an export of this selection writes: one per selected geoset the model has.
int32_t selectedSurfaceCount(size_t geosetCount, std::span<const uint8_t> geosetSelected);

// "Wrote NAME: 2 surfaces, 15 frames, 1234 bytes", then one line per warning.
std::string plainExportText(const ExportSummary& summary, const std::string& name);
// The same for a game-ready model (frames in sequences, the frame tables and the skin when they were
// written, the export's warnings, what could not be written beside it).
std::string gameReadyExportText(const WrittenExport& written, const std::string& name);
// The same for a game package written to destination, with its files.
std::string packageExportText(const Package& package, const std::string& destination);
// The same for a player model: its scale, each part's triangles and frames, the animations, the files.
std::string playerExportText(const PlayerPackage& player, const std::string& destination);
// The package's model (MD3 or IQM), for the check; null when it has none.
const PackageFile* packageModel(const Package& package);
// The check's figures and verdict on the written bytes, with its findings.
std::string checkVerdictText(const Md3CheckReport& report, const std::string& name);
// The same for a file's bytes, an MD3 or (by the name's extension) an IQM.
std::string checkVerdictText(std::span<const uint8_t> file, const std::string& name);

}  // namespace tess
