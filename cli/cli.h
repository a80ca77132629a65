#pragma once
// tessaline-convert: what the command line asked for (parse) and doing it (run), kept apart so
// that both can be tested without a process.
#include <functional>
#include <iosfwd>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/output_format.h"

namespace tess {
struct MdxDocument;
}

namespace tess::cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitRefused = 1,       // refused by design before anything was written: nothing to draw, past
                            // --max-frames or --max-ratio, no player to cut from the model, a name
                            // another model has
    kExitUsage = 2,         // the command line itself is wrong
    kExitBadInput = 3,      // the model (or --texture's image) cannot be read or decoded
    kExitUnknownChoice = 4, // no such sequence or geoset
    kExitCannotWrite = 5,   // the output could not be written
    kExitCheckFailed = 6,   // --check: the engine would refuse the MD3 or get some of it wrong
    kExitStrict = 7,        // --strict: a warning said that data was lost
};

struct Outcome;

struct Options {
    std::vector<std::string> inputs;  // files and folders as given; "-" is standard input
    std::string model;       // the one MDX file run() converts (the batch sets it for each input)
    bool info = false;       // describe the model instead of converting it
    bool json = false;       // with info or check: as JSON
    std::string output;      // empty: beside the model, with the format's extension
    // The model format written (--format, or the output's extension): an MD3, or a skeletal IQM that
    // keeps every sequence at its full rate (no frame or memory budget, no 16-bit range).
    OutputFormat format = OutputFormat::Md3;
    std::string sequence;    // index or name; empty: sequence 0
    std::string geosets;     // e.g. "0,1,3" or "0-2,5"; empty: every geoset
    std::optional<int32_t> levelOfDetail;  // the geosets of this level (and of every level) are read; nothing: level 0
    std::string shader;      // every surface's shader name; empty: none
    bool literalPose = false;  // pose with the reference path instead of the fast one (same bytes)
    bool gameReady = true;     // an MD3 engines load, light and cull; false (--plain): the window's plain MD3
    double scale = 1.0;        // with gameReady: positions multiplied before quantisation
    bool scaleGiven = false;   // --scale was given: exactly that scale, never fitted (a player is otherwise sized to its height)
    int exportThreads = 0;     // threads one game-ready export poses frames on; 0: one per core
    double height = 0;         // with gameReady: above zero, scale the bind pose to this many units tall
    double fps = 15;           // with gameReady: each sequence's frame rate before the budget
    int64_t frameBudget = 1024;        // with gameReady: the most frames, the longest sequences thinned first
    double minFps = 5;                 // with gameReady: the least rate a kept sequence is thinned to
    bool fitWholeModel = false;        // with gameReady: scale down for every sequence rather than clamp one
    double memoryBudgetMb = 32;        // with gameReady: the model's share of the engine's hunk
    int64_t maxFrames = 100000;        // refuse an output of more frames (both modes)
    double maxRatio = 1000;            // refuse an MD3 more than this many times its model's size (both modes)
    uint64_t modelBytes = 0;           // the model file's size, once it is read (for maxRatio)
    std::string sequences;     // with gameReady: "all" or a list of indices, ranges and names
    bool check = false;        // check the MD3 file MODEL, or the MD3 that the conversion writes
    std::vector<std::string> textureRoots;  // with info or package: searched for the textures before the model's folders
    int team = 0;                           // with info or package: the player whose team colour and glow are looked for
    std::string package;       // with gameReady: a folder, or a .pk3 file, to write the game package to
    std::string texture;       // an image to convert to options.output (PNG or TGA) instead of a model

    std::string outDir;        // several inputs: the folder their outputs go to, mirroring their paths
    int jobs = 0;              // models converted at once; 0: one per core, as memory allows
    std::string report;        // the JSON file describing every input's result
    bool strict = false;       // warnings that mean lost data fail the conversion
    bool inPlace = false;      // a file in a folder that allows no new file may be overwritten where it stands
    bool replace = false;      // with package: another model's package of the same name is replaced
    bool quiet = false;        // errors only
    bool verbose = false;      // say more: the job count, each model's time
    bool errIsTerminal = false;  // err is a terminal: progress is drawn on one line
    int terminalWidth = 80;      // its columns, which a progress line must not pass
    bool inBatch = false;        // one of several inputs: each warning names the model's file
    std::istream* in = nullptr;  // where the input "-" is read from
    std::ostream* stdoutData = nullptr;  // where "-o -" writes the MD3
    Outcome* outcome = nullptr;  // where a conversion records what it did; nullptr: nowhere
    // Called once the model has been read, before it is converted (the batch waits there for memory).
    std::function<void(const MdxDocument&)> loaded;
    std::vector<std::string> tags;  // with gameReady: NAME=ATTACHMENT, the attachment's tag named NAME
    std::string player;               // with package: write the model as the player NAME
    std::string splitBones;           // with player: HEAD,CHEST, the bones the parts are cut below
    std::vector<std::string> anims;   // with player: GAME_ANIM=SEQUENCE
};

// Parses the command line. Returns an exit code when the program should end at once (--help,
// --version, or a usage error, after printing what belongs to each); nullopt to go on and run.
std::optional<int> parse(int argc, const char* const* argv, Options& options, std::ostream& out, std::ostream& err);

// Describes or converts the inputs (one model as given, or several files and folders as a batch),
// or converts the texture; returns the exit code, the worst of all inputs'.
int run(const Options& options, std::ostream& out, std::ostream& err);

// Describes, checks or converts the one model options.model; returns the exit code.
int runOne(const Options& options, std::ostream& out, std::ostream& err);

// parse, then run. in is standard input (for the input "-"); errIsTerminal says whether err is
// a terminal, where progress is drawn on one line.
int main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
int main(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal,
         int terminalWidth = 80);

}  // namespace tess::cli
