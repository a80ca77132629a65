// md3/ may use anim/: the layer check accepts this file.
#include "anim/animation_state.h"
