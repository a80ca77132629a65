#include "app/model_bounds.h"

#include <algorithm>
#include <cmath>

#include "md3/drawn_extent.h"
#include "md3/game_ready_frames.h"

namespace tess {

D3DXVECTOR3 ModelBounds::centre() const {
    return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
}

float ModelBounds::radius() const {
    if (empty) return 0;
    // Doubles keep the squares in range: a side of 1e20 squares to 1e40, beyond what a float
    // holds.
    const double dx = double{max.x} - min.x, dy = double{max.y} - min.y, dz = double{max.z} - min.z;
    return static_cast<float>(0.5 * std::sqrt(dx * dx + dy * dy + dz * dz));
}

ModelBounds modelBounds(const std::shared_ptr<const MdxDocument>& document) {
    DrawnPoser poser(document, {});
    DrawnExtent drawn;
    if (document->sequences.empty()) drawn = poser.at(-1, 0);
    // Posing steps each track at most one key per pose: sampled much more sparsely than it is
    // played, a vertex can be thrown far from where it is ever drawn. So each sequence is sampled
    // at the rate the preview steps at, as far as a bound on the work allows.
    // The standing sequence alone when there is one: what the unit looks like, not where its death
    // throws it.
    std::vector<size_t> framed;
    if (const int32_t stand = standingSequence(*document); stand >= 0)
        framed.push_back(static_cast<size_t>(stand));
    else
        for (size_t s = 0; s < document->sequences.size(); ++s) framed.push_back(s);
    uint64_t vertices = 1, wanted = 0;
    for (const Geoset& g : document->geosets) vertices += g.bindVertices.size();
    const auto frames = [](const Sequence& s) {
        return std::max<int64_t>(2, static_cast<int64_t>(md3::exactFrameCount(s.start, s.end, kBoundsFramesPerSecond)));
    };
    for (size_t s : framed) wanted += static_cast<uint64_t>(frames(document->sequences[s]));
    const uint64_t poses = std::min<uint64_t>(kBoundsPoses, kBoundsVertexPoses / vertices);
    const double share = std::min(1.0, static_cast<double>(poses) / static_cast<double>(std::max<uint64_t>(wanted, 1)));
    for (size_t s : framed) {
        const Sequence& sequence = document->sequences[s];
        if (sequence.end < sequence.start) continue;
        const int64_t n = std::max<int64_t>(2, static_cast<int64_t>(static_cast<double>(frames(sequence)) * share));
        for (int64_t i = 0; i < n; ++i)
            drawn.add(poser.at(static_cast<int32_t>(s), md3::sampleTime(sequence.start, sequence.end, n, i)));
    }
    // Nothing is ever drawn: every vertex as it stands, so that the camera still has something to frame.
    if (drawn.empty)
        for (const Geoset& geoset : document->geosets)
            for (const GeosetVertex& v : geoset.bindVertices) drawn.add(v.position);
    ModelBounds bounds;
    if (drawn.empty) return bounds;
    bounds.min = {drawn.min[0], drawn.min[1], drawn.min[2]};
    bounds.max = {drawn.max[0], drawn.max[1], drawn.max[2]};
    bounds.empty = false;
    return bounds;
}

}  // namespace tess
