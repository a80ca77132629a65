// Reads arbitrary bytes as MDL text: a syntax error must say where, and whatever was read must be
// as consistent as the binary reader keeps it (every vertex with its first texture coordinates,
// skin weights for every vertex or none), then survive posing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "anim/fast_pose.h"
#include "model/mdl_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tess::MdxLoad load = tess::readMdlDocument(std::span<const uint8_t>(data, size));
    const tess::LoadReport& report = load.report;
    if (!load.document) std::abort();
    if (report.header == tess::HeaderCheck::MdlSyntaxError && (report.syntaxLine == 0 || report.syntaxColumn == 0 ||
                                                               report.syntaxError.empty()))
        std::abort();
    for (const tess::Geoset& g : load.document->geosets) {
        if (!g.skin.empty() && g.skin.size() != g.bindVertices.size()) std::abort();
        if (!g.uvSets.empty() && g.uvSets[0].size() != g.bindVertices.size()) std::abort();
    }
    if (load.document->boneCount > load.document->nodes.size()) std::abort();
    tess::AnimationState state(load.document);
    tess::FastPoser poser(state);
    state.selectSequence(0);
    state.visibilityAnimationEnabled = 1;
    poser.poseAtTime(state.sequenceStart + (state.sequenceEnd - state.sequenceStart) / 2);
    return 0;
}
