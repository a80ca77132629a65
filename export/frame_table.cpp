/*
 * Formats the per-sequence frame tables as text and writes them next to a model. Both text
 * builders walk the same sequence entries in the order given and differ only in column order,
 * separators and how looping is expressed. Writing takes the finished strings, and its failures go
 * into the report instead of stopping the caller.
 */
#include "export/frame_table.h"

#include "io/file_io.h"
#include "io/number_text.h"

namespace tess {
namespace {

// Up to three decimals, without trailing zeros: 15, 14.5, 14.286.
std::string rate(double fps) { return trimmedText(fps, 3); }

// A name from the model file goes into a one-line comment: no line breaks or other controls.
std::string commentText(const std::string& name) {
    std::string out = name;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, compare
    // below 0x20 and be blanked.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

}  // namespace

std::string animationCfgText(std::span<const GameReadySequenceFrames> sequences) {
    std::string out = "// first frame, frame count, looping frames, frames per second\n";
    for (const GameReadySequenceFrames& s : sequences) {
        // A looping sequence of 20 frames from frame 30 at 15 fps gives 30, 20, 20, 15; one that
        // plays once gives 30, 20, 0, 15.
        out += std::to_string(s.firstFrame) + '\t' + std::to_string(s.frameCount) + '\t' +
               std::to_string(s.looping ? s.frameCount : 0) + '\t' + rate(s.framesPerSecond) + "\t// " +
               commentText(s.name) + '\n';
    }
    return out;
}

std::string frameGroupsText(std::span<const GameReadySequenceFrames> sequences) {
    std::string out = "// first frame, frame count, frames per second, looping (1) or not (0)\n";
    for (const GameReadySequenceFrames& s : sequences) {
        out += std::to_string(s.firstFrame) + ' ' + std::to_string(s.frameCount) + ' ' + rate(s.framesPerSecond) +
               ' ' + (s.looping ? "1" : "0") + " // " + commentText(s.name) + '\n';
    }
    return out;
}

void writeFrameTables(const std::string& outputPath, const std::string& animationCfg, const std::string& frameGroups,
                      GameReadyReport& report) {
    const std::string* texts[] = {&animationCfg, &frameGroups};
    const std::string paths[] = {animationCfgPath(outputPath), frameGroupsPath(outputPath)};
    for (size_t i = 0; i < 2; ++i) {
        const std::string& text = *texts[i];
        // Each file is tried on its own, so a failure of the first still lets the second be
        // written.
        if (std::optional<Error> why = writeWholeFile(paths[i], {reinterpret_cast<const uint8_t*>(text.data()), text.size()}))
            report.frameTableErrors.push_back(std::move(*why));
        else
            report.frameTablePaths.push_back(paths[i]);
    }
}

}  // namespace tess
