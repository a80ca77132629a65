#pragma once
// A tag: a named point of the model with its own axes, frame by frame, where the game attaches
// things (a weapon in the hand, the head on the torso). Both formats keep one: an MD3 as a record
// of every frame, an IQM as a joint.
#include <string>

namespace tess {

struct Tag {
    std::string name;  // at most 63 characters as the formats keep it
    float origin[3] = {};
    float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // rows: the images of x (forward), y (left), z (up)
};

}  // namespace tess
