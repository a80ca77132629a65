#pragma once
// tessaline-convert's game-ready export (--game-ready, --scale, --sequences) and the MD3 check
// (--check), on top of the plain conversion in run.cpp.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "md3/game_ready.h"
#include "model/mdx_document.h"

namespace tess::cli {

// True when the file starts like an MDX file ("MDLX"); --check then checks what the conversion writes.
bool looksLikeModel(const std::string& path);

// Whether the --package destination is a zip archive (ends in .pk3, any letter case).
bool endsWithPk3(const std::string& path);

// Checks an MD3 or IQM file (told apart by their first bytes) and prints what the engine would
// refuse or get wrong (printCheck); an IQM with the frame tables beside it that the game reads.
// kExitOk when nothing is refused or wrong (warnings allowed), kExitCheckFailed otherwise,
// kExitBadInput when the file cannot be read.
int checkModelFile(const std::string& path, bool json, std::ostream& out, std::ostream& err);

// --check of an MDX file with --game-ready: the game-ready image is built in memory and checked;
// nothing is written. Prints what fitting it changed and its warnings, then the check.
int checkGameReadyImage(const std::shared_ptr<const MdxDocument>& document, const Options& options, int32_t sequence,
                        const std::vector<uint8_t>& selected, const std::string& label, std::ostream& out,
                        std::ostream& err);

// --check of one MD3 or IQM file as the command line asked for it; the batch calls it for each file.
int checkOne(const Options& options, const std::string& path, std::ostream& out, std::ostream& err);

// The game-ready export the command line's options would write of every sequence (or of those of
// --sequences), built in memory: what --info --json says of each sequence. Null when the options
// are wrong (said on err).
std::optional<GameReadyReport> gameReadyPlan(const std::shared_ptr<const MdxDocument>& document, const Options& options,
                                             std::ostream& err);

// Prints a game-ready report's warnings, each sorted as losing data or not (for --strict and the report).
void warnAll(const Options& options, const GameReadyReport& r, std::ostream& err);

// Says why a game-ready export wrote nothing, with the model's path, and gives the exit status:
// kExitCannotWrite when a file could not be written, kExitRefused when the model was refused (one
// with nothing to draw is recorded as skipped).
int refuse(const Options& options, const GameReadyReport& r, std::ostream& err);

// Records the surfaces, frames and bytes of a written export in options.outcome, when there is one.
void recordFigures(const Options& options, const GameReadyReport& r, uint64_t bytes);

// Writes the game-ready MD3 of the loaded model: the sequences of --sequences, else `sequence`
// (a model without sequences gives its bind pose), the geosets of `selected`. Prints the summary and
// every warning.
int exportGameReady(const std::shared_ptr<const MdxDocument>& document, const Options& options, int32_t sequence, const std::vector<uint8_t>& selected,
                    const std::string& output, std::ostream& out, std::ostream& err);

// The same export as a game package (--package): written as the folder options.package, or as a
// zip when it ends in .pk3; the package's name comes from `output`. Prints the files and every
// warning, such as each texture that stands in for one that is missing.
int exportPackage(const std::shared_ptr<const MdxDocument>& document, const Options& options, int32_t sequence,
                  const std::vector<uint8_t>& selected, const std::string& output, std::ostream& out, std::ostream& err);

}  // namespace tess::cli
