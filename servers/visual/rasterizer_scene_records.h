// Per-instance records the server hands the driver with each 3D draw.
#ifndef VARLO_SERVERS_VISUAL_RASTERIZER_SCENE_RECORDS_H
#define VARLO_SERVERS_VISUAL_RASTERIZER_SCENE_RECORDS_H

#include "servers/visual/rasterizer.h"

#endif // VARLO_SERVERS_VISUAL_RASTERIZER_SCENE_RECORDS_H
