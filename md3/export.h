#pragma once
// One plain MD3 export, as both the desktop program and the command line run it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "md3/engine_budget.h"
#include "md3/md3_writer.h"
#include "anim/animation_state.h"
#include "io/warning.h"

namespace tess {

struct ExportSummary {
    bool ok = false;    // the file was written
    std::string error;  // why nothing was written, one sentence; empty on success
    int32_t surfaces = 0;
    int32_t frames = 0;
    uint64_t bytes = 0;
    int64_t clampedValues = 0;     // coordinates beyond the 16-bit range, clamped
    int32_t droppedTriangles = 0;  // triangles naming a vertex their geoset does not have, left out
    bool staticBindPose = false;   // the model has no sequences: one frame of the bind pose
    int64_t refusedFrames = 0;     // above zero: the frames that passed maxFrames, and nothing was written
    // What the figures above mean for the user, one record each: a shader name too long, the bind
    // pose, no surfaces or frames, clamped coordinates, triangles left out.
    std::vector<Warning> warnings;
};

// The header's name: the first geoset list entry (the model name followed by the geoset number in
// three columns) without its last three characters; empty for a model without geosets.
std::string md3ModelName(const MdxDocument& model);

// Writes outputPath (replacing it only once the new file is complete) from the geosets whose
// selection byte is nonzero, over the sequence at sequenceIndex, with shaderText as every surface's
// shader (empty: none). A sequence index that names no sequence is refused unless the model has no
// sequences at all, which exports its bind pose as one frame. The export poses the state it is
// given, starting from where it stands, and leaves it with the sequence selected and posed at the
// last frame written: a caller that keeps animating its own state passes a copy. Without a poser
// each frame is posed once for all surfaces (md3/fast_export.h); a poser, such as the state's own
// poseAtTime for the literal reference, poses every frame of every surface instead (see
// Md3Writer::setPoser). Both give the same bytes. An export of more than maxFrames frames is refused
// before the output is created.
ExportSummary exportMd3(AnimationState& model, const std::string& outputPath, int32_t sequenceIndex,
                        const std::string& shaderText, std::span<const uint8_t> geosetSelected,
                        const Md3Writer::Poser& poser = {}, int64_t maxFrames = md3::kDefaultMaxFrames);

// The same export into memory: image holds the file's bytes when the summary says ok.
ExportSummary exportMd3Image(AnimationState& model, std::vector<uint8_t>& image, int32_t sequenceIndex,
                             const std::string& shaderText, std::span<const uint8_t> geosetSelected,
                             int64_t maxFrames = md3::kDefaultMaxFrames);

// The same export into any sink (standard output, memory); outputName names it in messages.
ExportSummary exportMd3(AnimationState& model, std::unique_ptr<Md3Sink> sink, const std::string& outputName,
                        int32_t sequenceIndex, const std::string& shaderText, std::span<const uint8_t> geosetSelected,
                        const Md3Writer::Poser& poser = {}, int64_t maxFrames = md3::kDefaultMaxFrames);

}  // namespace tess
