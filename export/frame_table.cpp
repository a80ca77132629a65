#include "export/frame_table.h"

#include "io/number_text.h"

namespace tess {
namespace {

// Up to three decimals, without trailing zeros: 15, 14.5, 14.286.
std::string rate(double fps) { return trimmedText(fps, 3); }

// A name from the model file goes into a one-line comment: no line breaks or other controls.
std::string commentText(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

}  // namespace

std::string animationCfgText(std::span<const GameReadySequenceFrames> sequences) {
    std::string out = "// first frame, frame count, looping frames, frames per second\n";
    for (const GameReadySequenceFrames& s : sequences) {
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

}  // namespace tess
