#pragma once
// How far what a pose draws reaches: only the vertices of triangles whose geoset and material
// show at that time (anim/drawn_alpha.h) count, so that geometry the game never shows (a hidden
// effect far away, the parts of another skin) sizes nothing. Nothing here is particular to one
// output format.
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/animation_state.h"
#include "anim/fast_pose.h"
#include "model/mdx_document.h"

namespace tess {

struct DrawnExtent {
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    bool empty = true;  // nothing drawn, or no finite position

    void add(const float p[3]);
    void add(const DrawnExtent& other);
    float height() const { return empty ? 0.0f : max[2] - min[2]; }
};

// Poses the document (on a state of its own) and measures what is drawn.
class DrawnPoser {
public:
    // geosetSelected: one byte per geoset, nonzero = counted; empty: every geoset.
    DrawnPoser(const std::shared_ptr<const MdxDocument>& document, std::vector<uint8_t> geosetSelected);
    ~DrawnPoser();

    // The pose of the sequence at timeMs (on the model's time line); the bind pose for a sequence
    // the model does not have, one that ends before it starts, or a time outside it. Poses of one
    // sequence asked for at later and later times are posed as the export poses its frames, one
    // after another from the sequence's start.
    DrawnExtent at(int32_t sequence, int32_t timeMs);

private:
    std::shared_ptr<const MdxDocument> document_;
    std::vector<uint8_t> selected_;
    std::vector<std::vector<uint8_t>> used_;  // per geoset, per vertex: a corner of a triangle
    AnimationState state_;
    FastPoser poser_;
    int32_t posedSequence_ = -1, posedTime_ = 0;
};

// The sequence that shows the unit standing: the first named Stand (any case, "Stand - 1" and
// "Stand 1" too), else the first whose name begins with the word Stand ("Stand Ready"); -1 for none.
int32_t standingSequence(const MdxDocument& model);

}  // namespace tess
