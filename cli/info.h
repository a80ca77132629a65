#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "materials/texture_lookup.h"
#include "md3/game_ready.h"
#include "model/mdx_document.h"

namespace tess::cli {

// What the model holds: its name, sequences (with their frames at framesPerSecond and whether
// they loop), geosets (with their material ids), bones, helpers,
// geoset animations, its textures (one per model texture, in order) with where each was found or
// what stands in for it, its materials layer by layer, and its attachments.
void printInfo(const MdxDocument& model, const LoadReport& report, const std::vector<ResolvedTexture>& textures,
               const std::string& path, std::ostream& out, int32_t framesPerSecond = 15);
// plan (may be null): the game-ready export of the sequences; each sequence then says the frames it
// keeps there and their rate, or that it was left out, and the export's frames and scale follow.
void printInfoJson(const MdxDocument& model, const LoadReport& report, const std::vector<ResolvedTexture>& textures,
                   const std::string& path, std::ostream& out, int32_t framesPerSecond = 15,
                   const GameReadyReport* plan = nullptr);

// A JSON string of any bytes, as the listings write them (invalid UTF-8 read as Latin-1).
std::string jsonText(const std::string& text);

}  // namespace tess::cli
