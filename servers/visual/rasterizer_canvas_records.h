// 2D light, placed light-occluder and 2D material records the server fills and the driver reads.
#ifndef VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_RECORDS_H
#define VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_RECORDS_H

#include "servers/visual/rasterizer.h"

#endif // VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_RECORDS_H
