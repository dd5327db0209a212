// VisualServerRaster: the 2D world. Stand-in bodies so the server links
// and can be tested before the canvas operations are built: canvases,
// items, lights, occluders, polygons and materials can be created (and so
// attached to viewports and freed); every other operation does nothing and
// answers the neutral value. The canvas work replaces this file wholly.
#include "servers/visual/visual_server_raster.h"

/* ---------------------------------------------------------------------- */
/* Canvas                                                                 */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::canvas_create() {
	Canvas *record = memnew(Canvas);
	return canvas_owner.make_rid(record);
}

void VisualServerRaster::canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring) {
}

Point2 VisualServerRaster::canvas_get_item_mirroring(RID p_canvas, RID p_item) {
	return Point2();
}

void VisualServerRaster::canvas_set_modulate(RID p_canvas, const Color &p_color) {
}

/* ---------------------------------------------------------------------- */
/* Canvas item                                                            */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::canvas_item_create() {
	CanvasItem *record = memnew(CanvasItem);
	return canvas_item_owner.make_rid(record);
}

void VisualServerRaster::canvas_item_set_parent(RID p_item, RID p_parent) {
}

RID VisualServerRaster::canvas_item_get_parent(RID p_item) {
	return RID();
}

void VisualServerRaster::canvas_item_set_visible(RID p_item, bool p_visible) {
}

bool VisualServerRaster::canvas_item_is_visible(RID p_item) {
	return false;
}

void VisualServerRaster::canvas_item_set_light_mask(RID p_item, int p_mask) {
}

void VisualServerRaster::canvas_item_set_blend_mode(RID p_item, MaterialBlendMode p_blend) {
}

void VisualServerRaster::canvas_item_attach_viewport(RID p_item, RID p_viewport) {
}

void VisualServerRaster::canvas_item_set_transform(RID p_item, const Matrix32 &p_transform) {
}

void VisualServerRaster::canvas_item_set_clip(RID p_item, bool p_clip) {
}

void VisualServerRaster::canvas_item_set_distance_field_mode(RID p_item, bool p_distance_field) {
}

void VisualServerRaster::canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect) {
}

void VisualServerRaster::canvas_item_set_opacity(RID p_item, float p_opacity) {
}

float VisualServerRaster::canvas_item_get_opacity(RID p_item, float p_opacity) {
	return 0;
}

void VisualServerRaster::canvas_item_set_self_opacity(RID p_item, float p_self_opacity) {
}

float VisualServerRaster::canvas_item_get_self_opacity(RID p_item, float p_self_opacity) {
	return 0;
}

void VisualServerRaster::canvas_item_set_on_top(RID p_item, bool p_on_top) {
}

bool VisualServerRaster::canvas_item_is_on_top(RID p_item) {
	return false;
}

void VisualServerRaster::canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width) {
}

void VisualServerRaster::canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) {
}

void VisualServerRaster::canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color) {
}

void VisualServerRaster::canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose) {
}

void VisualServerRaster::canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose) {
}

void VisualServerRaster::canvas_item_add_style_box(RID p_item, const Rect2 &p_rect, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, bool p_draw_center, const Color &p_modulate) {
}

void VisualServerRaster::canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width) {
}

void VisualServerRaster::canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture) {
}

void VisualServerRaster::canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, int p_count) {
}

void VisualServerRaster::canvas_item_add_triangle_array_ptr(RID p_item, int p_count, const int *p_indices, const Point2 *p_points, const Color *p_colors, const Point2 *p_uvs, RID p_texture) {
}

void VisualServerRaster::canvas_item_add_set_transform(RID p_item, const Matrix32 &p_transform) {
}

void VisualServerRaster::canvas_item_add_set_blend_mode(RID p_item, MaterialBlendMode p_blend) {
}

void VisualServerRaster::canvas_item_add_clip_ignore(RID p_item, bool p_ignore) {
}

void VisualServerRaster::canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) {
}

void VisualServerRaster::canvas_item_set_z(RID p_item, int p_z) {
}

void VisualServerRaster::canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) {
}

void VisualServerRaster::canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) {
}

void VisualServerRaster::canvas_item_clear(RID p_item) {
}

void VisualServerRaster::canvas_item_raise(RID p_item) {
}

void VisualServerRaster::canvas_item_set_material(RID p_item, RID p_material) {
}

void VisualServerRaster::canvas_item_set_use_parent_material(RID p_item, bool p_enable) {
}

/* ---------------------------------------------------------------------- */
/* Canvas light                                                           */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::canvas_light_create() {
	Rasterizer::CanvasLight *record = memnew(Rasterizer::CanvasLight);
	return canvas_light_owner.make_rid(record);
}

void VisualServerRaster::canvas_light_attach_to_canvas(RID p_light, RID p_canvas) {
}

void VisualServerRaster::canvas_light_set_enabled(RID p_light, bool p_enabled) {
}

void VisualServerRaster::canvas_light_set_scale(RID p_light, float p_scale) {
}

void VisualServerRaster::canvas_light_set_transform(RID p_light, const Matrix32 &p_transform) {
}

void VisualServerRaster::canvas_light_set_texture(RID p_light, RID p_texture) {
}

void VisualServerRaster::canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) {
}

void VisualServerRaster::canvas_light_set_color(RID p_light, const Color &p_color) {
}

void VisualServerRaster::canvas_light_set_height(RID p_light, float p_height) {
}

void VisualServerRaster::canvas_light_set_energy(RID p_light, float p_energy) {
}

void VisualServerRaster::canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z) {
}

void VisualServerRaster::canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer) {
}

void VisualServerRaster::canvas_light_set_item_mask(RID p_light, int p_mask) {
}

void VisualServerRaster::canvas_light_set_item_shadow_mask(RID p_light, int p_mask) {
}

void VisualServerRaster::canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) {
}

void VisualServerRaster::canvas_light_set_shadow_enabled(RID p_light, bool p_enabled) {
}

void VisualServerRaster::canvas_light_set_shadow_buffer_size(RID p_light, int p_size) {
}

void VisualServerRaster::canvas_light_set_shadow_esm_multiplier(RID p_light, float p_multiplier) {
}

/* ---------------------------------------------------------------------- */
/* Canvas light occluder                                                  */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::canvas_light_occluder_create() {
	Rasterizer::CanvasLightOccluderInstance *record = memnew(Rasterizer::CanvasLightOccluderInstance);
	return canvas_light_occluder_owner.make_rid(record);
}

void VisualServerRaster::canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) {
}

void VisualServerRaster::canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled) {
}

void VisualServerRaster::canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) {
}

void VisualServerRaster::canvas_light_occluder_set_transform(RID p_occluder, const Matrix32 &p_xform) {
}

void VisualServerRaster::canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) {
}

/* ---------------------------------------------------------------------- */
/* Canvas occluder polygon                                                */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::canvas_occluder_polygon_create() {
	CanvasLightOccluderPolygon *record = memnew(CanvasLightOccluderPolygon);
	record->occluder = rasterizer->canvas_light_occluder_create();
	return canvas_light_occluder_polygon_owner.make_rid(record);
}

void VisualServerRaster::canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const DVector<Vector2> &p_shape, bool p_close) {
}

void VisualServerRaster::canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const DVector<Vector2> &p_shape) {
}

void VisualServerRaster::canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, CanvasOccluderPolygonCullMode p_mode) {
}

/* ---------------------------------------------------------------------- */
/* Canvas-item material                                                   */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::canvas_item_material_create() {
	Rasterizer::CanvasItemMaterial *record = memnew(Rasterizer::CanvasItemMaterial);
	return canvas_item_material_owner.make_rid(record);
}

void VisualServerRaster::canvas_item_material_set_shader(RID p_material, RID p_shader) {
}

void VisualServerRaster::canvas_item_material_set_shader_param(RID p_material, const StringName &p_param, const Variant &p_value) {
}

Variant VisualServerRaster::canvas_item_material_get_shader_param(RID p_material, const StringName &p_param) {
	return Variant();
}

void VisualServerRaster::canvas_item_material_set_shading_mode(RID p_material, CanvasItemShadingMode p_mode) {
}
/* ---------------------------------------------------------------------- */
/* Drawing                                                                */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::_render_canvas(Canvas *p_canvas, const Matrix32 &p_transform, Rasterizer::CanvasLight *p_lights) {
	rasterizer->canvas_begin();
}

void VisualServerRaster::_render_canvas_item_viewport(VisualServer *p_self, void *p_vp, const Rect2 &p_rect) {
	VisualServerRaster *self = (VisualServerRaster *)p_self;
	Viewport *vp = (Viewport *)p_vp;
	self->_draw_viewport(vp, p_rect.pos.x, p_rect.pos.y, p_rect.size.x, p_rect.size.y);
	self->rasterizer->canvas_begin();
}
