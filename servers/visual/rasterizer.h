// The rendering driver below the concrete visual server: it owns the
// GPU-side records that the server's RIDs stand for and draws each frame.
#ifndef VARLO_SERVERS_VISUAL_RASTERIZER_H
#define VARLO_SERVERS_VISUAL_RASTERIZER_H

#include "servers/visual_server.h"

/// Abstract rendering driver; the base carries what every driver shares.
class Rasterizer {
public:
	// Records the server fills and the driver reads; each is defined in its
	// own header, included at the end of this one.
	struct CanvasItem;
	struct CanvasLight;
	struct CanvasLightOccluderInstance;
	struct CanvasItemMaterial;
	struct InstanceData;
	struct BakedLightData;

	virtual ~Rasterizer() {}
};

// The record definitions need the class above to be complete.
#include "servers/visual/rasterizer_canvas_item.h"
#include "servers/visual/rasterizer_canvas_records.h"
#include "servers/visual/rasterizer_scene_records.h"

#endif // VARLO_SERVERS_VISUAL_RASTERIZER_H
