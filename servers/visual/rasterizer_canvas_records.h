/*************************************************************************/
/*  rasterizer_canvas_records.h                                          */
/*************************************************************************/
// 2D light, placed light-occluder and 2D material records the server fills
// and the driver reads.
//
// The visual server owns each record (one per canvas light, occluder and
// canvas-item material RID) and frees the driver resources their RIDs name;
// the driver writes only the fields marked as its own. Fields marked per
// frame hold only for the frame in which the server wrote them.
#ifndef VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_RECORDS_H
#define VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_RECORDS_H

#include "servers/visual/rasterizer.h"

#include "core/color.h"
#include "core/map.h"
#include "core/math/camera_matrix.h"
#include "core/math/math_2d.h"
#include "core/rid.h"
#include "core/set.h"
#include "core/string_db.h"
#include "core/variant.h"

/// One 2D light.
struct Rasterizer::CanvasLight {
	/// Switched on.
	bool enabled = true;
	/// Light colour.
	Color color = Color(1, 1, 1, 1);
	/// Transform relative to the canvas.
	Matrix32 xform;
	/// Height above the canvas, for normal-mapped lighting.
	float height = 0;
	/// Brightness factor.
	float energy = 1.0;
	/// Scale of the light texture.
	float scale = 1.0;
	/// Z levels of the items it reaches, ends included.
	int z_min = -1024;
	int z_max = 1024;
	/// Canvas layers it reaches, ends included.
	int layer_min = 0;
	int layer_max = 0;
	/// Reaches items whose light_mask shares a bit with it.
	int item_mask = 1;
	/// Items whose light_mask shares a bit with it receive the shadow; all
	/// bits by default.
	int item_shadow_mask = -1;
	/// How the light's colour combines with what it lights.
	VisualServer::CanvasLightMode mode = VisualServer::CANVAS_LIGHT_MODE_ADD;
	/// The light's shape.
	RID texture;
	/// Offset of the texture's centre from the light's origin.
	Vector2 texture_offset;
	/// The canvas it is attached to.
	RID canvas;
	/// Driver shadow buffer while shadows are on, else empty.
	RID shadow_buffer;
	/// Side of the shadow buffer in texels.
	int shadow_buffer_size = 2048;
	/// Exponent factor of the exponential shadow map.
	float shadow_esm_mult = 80.0;

	// Per frame, for the lights in view.

	/// The driver's own texture record; cleared by the server each frame.
	void *texture_cache = nullptr;
	/// Texture rectangle in light space: size = texture size × scale,
	/// position = texture_offset − size / 2.
	Rect2 rect_cache;
	/// The canvas's transform in the viewport × xform.
	Matrix32 xform_cache;
	/// Length of rect_cache's size vector, for lights with a shadow.
	float radius_cache = 0;
	/// Written by the driver when it updates the shadow buffer.
	CameraMatrix shadow_matrix_cache;
	/// Maps canvas coordinates into the unit square of the light texture.
	Matrix32 light_shader_xform;
	/// Origin of xform_cache.
	Vector2 light_shader_pos;
	/// Next light in view that has a shadow buffer.
	CanvasLight *shadows_next_ptr = nullptr;
	/// Next light that reaches the viewport.
	CanvasLight *filter_next_ptr = nullptr;
	/// Next light whose layer range holds the layer being drawn.
	CanvasLight *next_ptr = nullptr;
};

/// One placed 2D occluder.
struct Rasterizer::CanvasLightOccluderInstance {
	/// Switched on.
	bool enabled = true;
	/// The canvas it is attached to.
	RID canvas;
	/// The occluder polygon it places.
	RID polygon;
	/// The polygon's driver occluder buffer, copied from it.
	RID polygon_buffer;
	/// Bounds of the polygon's points, copied from it.
	Rect2 aabb_cache;
	/// Placement relative to the canvas.
	Matrix32 xform;
	/// Per frame: the canvas's transform in the viewport × xform.
	Matrix32 xform_cache;
	/// Casts shadows for the lights whose item_mask shares a bit with it.
	int light_mask = 1;
	/// The polygon's cull mode, copied when it is set or changed.
	VisualServer::CanvasOccluderPolygonCullMode cull_cache = VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
	/// Per frame: next occluder handed to the shadow update.
	CanvasLightOccluderInstance *next = nullptr;
};

/// One 2D material.
struct Rasterizer::CanvasItemMaterial {
	/// A canvas-item shader.
	RID shader;
	/// Parameters the material sets; a missing one reads the shader default.
	Map<StringName, Variant> shader_param;
	/// For the driver's use; the server never changes it.
	uint32_t shader_version = 0;
	/// The items whose material points here.
	Set<CanvasItem *> owners;
	/// How lights affect the items drawn with it.
	VisualServer::CanvasItemShadingMode shading_mode = VisualServer::CANVAS_ITEM_SHADING_NORMAL;
};

#endif // VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_RECORDS_H
