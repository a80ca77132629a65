#pragma once
// The game-ready MD3 export: files that Quake III engines load, light and cull correctly.
//
// Beside the plain export (Md3Writer, whose bytes never change), this mode
//  - splits a geoset into several surfaces so that none has more than 999 vertices or 1999
//    triangles (only the vertices on the seams are duplicated),
//  - writes every frame's normals (the bind normals turned by each vertex's bone matrix), its
//    bounds, local origin, radius and name,
//  - fits a budget a player's engine holds: frames (thinning the longest sequences first), each
//    surface's vertex-frames within what renderer opengl2 can load, the model's hunk share, a scale
//    that clamps nothing, surfaces packed together when there are more than skins hold,
//  - refuses a model with nothing to draw, and any output past a frame cap,
//  - writes at least one frame per sequence and several sequences one after another, with a frame
//    table beside the MD3 (animation.cfg style and DarkPlaces .framegroups style),
//  - collapses the triangles that the geoset animation or their layer's alpha hides in a frame,
//    and draws a layer whose alpha changes by a surface of its own,
//  - gives surfaces names that stay unique in the engine and refuses shader names it cannot use.
// Qt-free: the command line and the desktop program both call exportGameReadyMd3.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/game_ready_options.h"
#include "model/mdx_document.h"

namespace tess {

// The MD3 image and the texts of the frame tables, built without touching the file system.
struct GameReadyImage {
    GameReadyReport report;  // result, error, warnings and figures; frameTablePaths stays empty
    std::vector<uint8_t> md3;
    std::string animationCfg;
    std::string frameGroups;
};

// Poses the document through the chosen sequences, on an animation state of its own, and builds
// the MD3 image.
GameReadyImage buildGameReadyMd3(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options);

// buildGameReadyMd3, then writes the MD3 to outputPath (replacing it only once it is complete) and,
// when asked, the two frame tables beside it. ok says whether the MD3 was written; error says why
// not, and fileError too when writing was what failed. A frame table that cannot be written is
// listed in frameTableErrors.
GameReadyReport exportGameReadyMd3(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                   const std::string& outputPath);

}  // namespace tess
