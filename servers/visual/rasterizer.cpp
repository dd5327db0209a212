#include "servers/visual/rasterizer.h"
