#pragma once
// tessaline-convert --plain: the MD3 exactly as the desktop program's "Convert To MD3" writes it,
// to a file or standard output, or made in memory and checked (--check). Refused before its first
// byte when it would pass --max-frames or --max-ratio; written, it is checked as --check would, and
// what the engine would refuse is a warning.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "anim/animation_state.h"
#include "cli/cli.h"

namespace tess::cli {

// Writes the sequence's frames of the selected geosets to output ("-": standard output); prints the
// summary and every warning; returns the exit code.
int exportPlain(AnimationState& model, const Options& options, int32_t sequence, const std::vector<uint8_t>& selected,
                const std::string& output, std::ostream& out, std::ostream& err);

// --check of a model with --plain: the plain export's image, made in memory, checked.
int checkPlainImage(AnimationState& model, const Options& options, int32_t sequence, const std::vector<uint8_t>& selected,
                    std::ostream& out, std::ostream& err);

}  // namespace tess::cli
