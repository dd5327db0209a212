// 2D item records: the draw commands of a canvas item, as the server fills them and the driver draws them, with their bounds.
#ifndef VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_ITEM_H
#define VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_ITEM_H

#include "servers/visual/rasterizer.h"

#endif // VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_ITEM_H
