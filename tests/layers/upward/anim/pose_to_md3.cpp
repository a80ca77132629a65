// anim/ must not know the MD3 format: the layer check refuses this file.
#include "md3/md3_writer.h"
