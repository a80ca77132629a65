#pragma once
// What a game-ready export is asked for and what it reports, whichever format it writes: the
// sequences and geosets, the scale, the frame rate, the shaders, the tags and a player part's
// changes (frame hooks), and the report's figures, fittings, warnings and surfaces. Each format
// uses what concerns it: an IQM has no frame or memory budget and no 16-bit positions to fit.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/draw_plan.h"
#include "export/engine_memory.h"
#include "export/export_limits.h"
#include "export/frame_hooks.h"
#include "export/refusal.h"
#include "io/error.h"
#include "io/warning.h"

namespace tess {

struct GameReadyOptions {
    // Sequences to write, one after another, as indices into model.sequences. Empty: every sequence
    // of the model in file order (a model without sequences gives one frame of the bind pose).
    std::vector<int32_t> sequences;
    // One byte per geoset, nonzero = export it. Empty: every geoset.
    std::vector<uint8_t> geosetSelected;
    // Positions are multiplied by this before they are quantised; must be finite and above zero.
    // With fitScale, it is lowered (uniformly, never raised) when what is drawn would not fit 16
    // bits: as far as the standing sequence (standingSequence) needs; another sequence whose drawn
    // positions reach further has them clamped instead, and says so. With fitWholeModel, or when
    // no standing sequence is exported, as far as every sequence needs.
    double scale = 1.0;
    bool fitScale = true;
    bool fitWholeModel = false;
    // Above zero: the scale makes the standing pose (the first frame of the model's standing
    // sequence, else of the first exported one; the bind pose without sequences) this many units
    // tall, from its lowest to its highest drawn vertex, in place of scale (and is still fitted).
    double height = 0;
    // Each sequence is sampled at this rate (frames per second, above zero) unless the budget thins it.
    double framesPerSecond = 15;
    // The frames the file holds at most, thinning the longest sequences first (at least 1).
    int64_t frameBudget = kDefaultFrameBudget;
    // No sequence is thinned below this rate (frames per second, at least 0; a sequence shorter
    // than one frame interval keeps one frame). When the budgets cannot hold every sequence at it,
    // whole sequences are left out, the least needed first (sequenceNeed), unless
    // dropSequences is off (a player's parts, whose frame table numbers every sequence): then they
    // are thinned below it.
    double minFramesPerSecond = 5;
    bool dropSequences = true;
    // The hunk share the model may use at the peak of loading in either renderer, in bytes.
    int64_t memoryBudget = engine::kDefaultMemoryBudgetBytes;
    // An output of more frames than this is refused before anything is written.
    int64_t maxFrames = kDefaultMaxFrames;
    // Above zero: a file of more bytes is refused before anything is written.
    int64_t maxBytes = 0;
    // The header's model name; cut to 63 characters.
    std::string modelName;
    // The shader name of every surface, a game path such as "models/mymodel/skin.tga"; empty for none.
    // An absolute path or one of 64 characters or more is refused (see checkGameShaderName).
    std::string shader;
    // One shader name per geoset, by geoset index, for every surface cut from it (checked as shader
    // is; a geoset past the end gets none). Empty: every surface gets shader.
    std::vector<std::string> geosetShaders;
    // In place of shader and geosetShaders: each geoset's material is drawn by runs of its layers
    // (see DrawPlan), a layer whose alpha changes over the export by a surface of its own, and this
    // names the shader of each geoset's runs.
    LayerShaders layerShaders;
    // Apply the geoset animations' and the layers' alpha: what does not show in a frame collapses there.
    bool bakeVisibility = true;
    // Also write <output>.animation.cfg and <output>.framegroups beside the MD3.
    bool writeFrameTables = true;
    // Called as frames are posed, with the frames posed so far and the total (for progress); every
    // frame is posed twice, once to survey the output and once to write it. Always on the calling
    // thread.
    std::function<void(int64_t posed, int64_t total)> framePosed;
    // Threads that pose and encode frames: 0 one per core, 1 every frame in order on the calling
    // thread. The bytes are the same either way.
    int threads = 0;

    // Tags, and for player parts a vertex transform and the triangles kept (export/frame_hooks.h);
    // serves one export at a time. Null: the attachment points as tags (chooseTags) unless
    // attachmentTags is off.
    std::shared_ptr<GameReadyFrameHooks> frameHooks;
    bool attachmentTags = true;
    // Beside sequences: a fixed number of frames for that entry (0 or missing: sampled at
    // framesPerSecond); the frame budget may still thin them.
    std::vector<int32_t> sequenceFrameCounts;
};

// One exported sequence's place in the MD3's frame list.
struct GameReadySequenceFrames {
    int32_t sequenceIndex = -1;  // -1 for the bind pose of a model without sequences
    std::string name;
    int32_t firstFrame = 0;
    int32_t frameCount = 0;
    bool looping = true;         // from the sequence's non-looping flag
    double framesPerSecond = 15; // the rate at which the frames were sampled
};

// One surface of the MD3, in file order: a skin names it, and it was cut from this geoset.
struct GameReadySurface {
    std::string name;  // "mesh3" or "mesh3p2": lowercase already, as the engine keeps it
    int32_t geoset = -1;
    std::string shader;  // the name written into the surface; empty for none
};

// One fitting of the output to the engine's budget, said in one line.
struct GameReadyAdjustment {
    // Clamped: a sequence's positions were clamped rather than the whole model scaled down;
    // LeftOut: whole sequences were left out. Both lose data.
    enum class Kind { Frames, Zone, Memory, Scale, Surfaces, Clamped, LeftOut };
    Kind kind = Kind::Frames;
    std::string text;
};

struct GameReadyReport {
    bool ok = false;  // the image was built (and, by exportGameReadyMd3, the MD3 written)
    // Why nothing was written, one or two sentences fit for a message box; empty on success.
    std::string error;
    Refusal refusal = Refusal::None;
    // When the MD3 file itself could not be written: its path and the system's reason.
    std::optional<Error> fileError;
    // Things the user should know about a file that was written (limits the engine cannot hold,
    // clamped coordinates with the largest scale that avoids them, triangles left out, ...).
    std::vector<Warning> warnings;

    // What was changed to fit the budget, one line each.
    std::vector<GameReadyAdjustment> adjustments;

    int32_t surfaceCount = 0;
    int32_t frameCount = 0;
    int32_t vertexCount = 0;     // over all surfaces, seam and visibility duplicates included
    int32_t triangleCount = 0;
    uint64_t fileSize = 0;
    int32_t clampedValues = 0;   // coordinates that did not fit 16 bits and were clamped
    double largestUnclampedScale = 0;  // the largest --scale that clamps nothing (0 when no vertex)
    double scale = 1;  // the scale the positions were written at
    std::vector<GameReadySequenceFrames> sequences;
    // The sequences left out to fit the budgets, in the order they were left out (firstFrame -1,
    // frameCount what they wanted before any budget).
    std::vector<GameReadySequenceFrames> leftOut;
    std::vector<GameReadySurface> surfaces;
    std::vector<std::string> tags;  // the names of the tags every frame carries, in file order
    std::vector<std::string> frameTablePaths;  // the frame tables written beside the MD3
    // The frame tables that could not be written (the MD3 itself was); see frameTableWarning.
    std::vector<Error> frameTableErrors;
};

// "The frame table X could not be written: reason." for the desktop program's warning box.
std::string frameTableWarning(const Error& failure);

// Empty when the options can be used, else why not; with budgets, the frame and memory budgets
// and the least rate are checked too (the formats that have them).
std::string checkGameReadyOptions(const GameReadyOptions& options, bool budgets);

// Empty when the engine can use the shader name (empty is allowed: no shader), else the message
// that refuses it.
std::string checkGameShaderName(const std::string& shader);

// The frame tables' paths for a model at outputPath: "x.animation.cfg" and "x.md3.framegroups"
// for "x.md3" ("x.iqm.framegroups" for "x.iqm").
std::string animationCfgPath(const std::string& outputPath);
std::string frameGroupsPath(const std::string& outputPath);

}  // namespace tess
