#pragma once
// Something the user should know about a file that was read or written anyway, as a record made
// where it is found: what kind it is, whether data was lost, what it concerns, and the sentence.
// Programs print the sentence and sort by the code; nothing recovers either from the other.
#include <cstdint>
#include <string>
#include <utility>

namespace tess {

enum class WarningCode {
    // Reading a model
    ChunkOrder,        // chunks found by their sizes rather than in their usual order
    TruncatedInput,    // the file ends before what it promises; what could be read is kept
    CountsCut,         // counts larger than their records hold, cut
    Damaged,           // sizes and contents that disagree
    // Exporting
    Clamped,           // coordinates beyond the 16-bit range, clamped
    NonFinite,         // coordinates that came out of the animation as no finite number
    NoSurfaces,        // nothing exported: the file has no surfaces
    NoFrames,          // the sequence gives no frame
    DroppedTriangles,  // triangles naming vertices their geoset does not have, left out
    MissingTexture,    // a texture not found or not readable; something stands in for it
    SequenceClamped,   // a sequence's positions clamped rather than the whole model scaled down
    SequencesLeftOut,  // whole sequences left out to fit the budgets
    ShaderTooLong,     // a shader name longer than the file holds; the surfaces carry none
    BindPose,          // no sequences: the bind pose as one frame
    EngineRefuses,     // the engine would refuse the file written (a plain export)
    GameReady,         // a limit of the engine or the format that the file still passes, and the like
    // Notes: no fault of the model's
    ShaderScript,      // materials need the shader script that a game package writes
};

struct Warning {
    Warning(WarningCode what, std::string sentence) : code(what), text(std::move(sentence)) {}

    WarningCode code;
    // The sentence as a message box shows it. Programs print it and never look into it.
    std::string text;
    // What it concerns, where it concerns one: a geoset's or a sequence's index in the model
    // (-1 for none), and a file (the model, a texture; empty for none).
    int32_t geoset = -1;
    int32_t sequence = -1;
    std::string file;

    // Part of the model is missing from what was written, or changed (--strict fails on it).
    bool lostData() const;
    // No fault of the model's, such as a step left to the user.
    bool note() const;
};

// The code's name in reports: "clamped", "truncatedInput", "shaderScript".
const char* warningCodeName(WarningCode code);

}  // namespace tess
