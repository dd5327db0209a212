#include "servers/physics_2d/shape_2d_sw.h"
