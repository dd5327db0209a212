/*************************************************************************/
/*  visual_server_raster_canvas_commands.cpp                             */
/*************************************************************************/
// Draw commands of canvas items: each add operation appends one command
// record that the driver replays every frame until the item is cleared.
// Nothing is drawn here; shape commands only mark the cached bounds dirty,
// and the frame walk recomputes them once.
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.

#include "servers/visual/visual_server_raster.h"

#include "core/math/geometry.h"

// Appends a command to the item; shapes invalidate the cached bounds.
static inline void vsr_canvas_push_command(Rasterizer::CanvasItem *p_item, Rasterizer::CanvasItem::Command *p_command, bool p_shape) {
	// Commands keep the order of the calls that added them, so a transform or blend command
	// precedes the shapes added after it.
	p_item->commands.push_back(p_command);
	// The flag is only ever raised here: a command that is not a shape leaves it as it was, so
	// bounds already marked dirty by an earlier shape stay dirty.
	if (p_shape)
		p_item->rect_dirty = true;
}

// Appends a new command record of type T; the caller fills it in place.
template <class T>
static inline T *vsr_canvas_append(Rasterizer::CanvasItem *p_item, bool p_shape) {
	// The record enters the item's list before its fields are set. Callers therefore finish every
	// check on their input first and fill the record straight afterwards; a return in between
	// would leave a half-filled command in the list.
	T *command = memnew(T);
	if (command)
		vsr_canvas_push_command(p_item, command, p_shape);
	// Null means that nothing was appended. Callers test for it and return, leaving the item's
	// command list and dirty flag untouched.
	return command;
}

// Both polygon forms keep their own copies of the arrays.
static inline void vsr_canvas_fill_polygon(Rasterizer::CanvasItem::CommandPolygon *p_polygon, RID p_texture, const Vector<Point2> &p_points, const Vector<Point2> &p_uvs, const Vector<Color> &p_colors, const Vector<int> &p_indices, int p_count) {
	// The count is in vertices, not triangles, and may be lower than the number of indices when
	// only the first part of an array is to be drawn.
	p_polygon->texture = p_texture;
	p_polygon->points = p_points;
	p_polygon->uvs = p_uvs;
	p_polygon->colors = p_colors;
	p_polygon->indices = p_indices;
	p_polygon->count = p_count;
}

// Negative sizes become flips (the rectangle stays where it was given), a
// transpose swaps the stored sides.
static inline void vsr_canvas_fit_texture_rect(Rasterizer::CanvasItem::CommandRect *p_rect, const Rect2 &p_given, bool p_transpose) {
	// Flags are only added here, never reset, so the caller must give them their starting value
	// before the call. For example, position (5, 5) with size (-20, 10) and a transpose ends as
	// position (5, 5), size (10, 20), with the horizontal flip and transpose flags set.
	p_rect->rect = p_given;
	if (p_rect->rect.size.x < 0) {
		p_rect->flags |= Rasterizer::CANVAS_RECT_FLIP_H;
		p_rect->rect.size.x = -p_rect->rect.size.x;
	}
	if (p_rect->rect.size.y < 0) {
		p_rect->flags |= Rasterizer::CANVAS_RECT_FLIP_V;
		p_rect->rect.size.y = -p_rect->rect.size.y;
	}
	// The swap comes after both sign tests, so each flip refers to the axis as the caller gave it.
	// Swapping first would turn a negative width into a vertical flip.
	if (p_transpose) {
		p_rect->flags |= Rasterizer::CANVAS_RECT_TRANSPOSE;
		SWAP(p_rect->rect.size.x, p_rect->rect.size.y);
	}
}

void VisualServerRaster::canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width) {
	// The change is counted before the item is looked up, so a call that is then refused has still
	// raised the counter. The other add operations follow the same order.
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	Rasterizer::CanvasItem::CommandLine *line = vsr_canvas_append<Rasterizer::CanvasItem::CommandLine>(canvas_item, true);
	ERR_FAIL_COND(!line);
	line->color = p_color;
	line->from = p_from;
	line->to = p_to;
	line->width = p_width;
}

// Unlike the textured forms, this one stores the rectangle as given: a negative size is not turned
// into a flip.
void VisualServerRaster::canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	Rasterizer::CanvasItem::CommandRect *rect = vsr_canvas_append<Rasterizer::CanvasItem::CommandRect>(canvas_item, true);
	ERR_FAIL_COND(!rect);
	rect->modulate = p_color;
	rect->rect = p_rect;
}

void VisualServerRaster::canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	Rasterizer::CanvasItem::CommandCircle *circle = vsr_canvas_append<Rasterizer::CanvasItem::CommandCircle>(canvas_item, true);
	ERR_FAIL_COND(!circle);
	circle->color = p_color;
	circle->pos = p_pos;
	circle->radius = p_radius;
}

void VisualServerRaster::canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	Rasterizer::CanvasItem::CommandRect *rect = vsr_canvas_append<Rasterizer::CanvasItem::CommandRect>(canvas_item, true);
	ERR_FAIL_COND(!rect);
	rect->modulate = p_modulate;
	// The flags need a known start because both the tile bit and the fitting step below only add
	// bits.
	rect->flags = 0;
	if (p_tile)
		rect->flags |= Rasterizer::CANVAS_RECT_TILE;
	vsr_canvas_fit_texture_rect(rect, p_rect, p_transpose);
	rect->texture = p_texture;
}

void VisualServerRaster::canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	Rasterizer::CanvasItem::CommandRect *rect = vsr_canvas_append<Rasterizer::CanvasItem::CommandRect>(canvas_item, true);
	ERR_FAIL_COND(!rect);
	rect->modulate = p_modulate;
	rect->source = p_src_rect;
	// Assigned before the fitting step, which adds its bits to it: a target size of (-8, 8) gives
	// the region and horizontal flip flags with a stored size of (8, 8). The source rectangle is
	// stored unchanged, so only the target's sign decides a flip.
	rect->flags = Rasterizer::CANVAS_RECT_REGION;
	vsr_canvas_fit_texture_rect(rect, p_rect, p_transpose);
	rect->texture = p_texture;
}

void VisualServerRaster::canvas_item_add_style_box(RID p_item, const Rect2 &p_rect, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, bool p_draw_center, const Color &p_modulate) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	Rasterizer::CanvasItem::CommandStyle *style = vsr_canvas_append<Rasterizer::CanvasItem::CommandStyle>(canvas_item, true);
	ERR_FAIL_COND(!style);
	style->texture = p_texture;
	style->rect = p_rect;
	style->draw_center = p_draw_center;
	style->color = p_modulate;
	// Two vectors carry four margins: a top-left of (4, 6) and a bottom-right of (8, 10) become
	// left 4, top 6, right 8 and bottom 10.
	style->margin[MARGIN_LEFT] = p_topleft.x;
	style->margin[MARGIN_TOP] = p_topleft.y;
	style->margin[MARGIN_RIGHT] = p_bottomright.x;
	style->margin[MARGIN_BOTTOM] = p_bottomright.y;
}

void VisualServerRaster::canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	Rasterizer::CanvasItem::CommandPrimitive *prim = vsr_canvas_append<Rasterizer::CanvasItem::CommandPrimitive>(canvas_item, true);
	ERR_FAIL_COND(!prim);
	prim->texture = p_texture;
	// The points go into the record as they come, with no triangulation and no index list.
	prim->points = p_points;
	prim->uvs = p_uvs;
	prim->colors = p_colors;
	prim->width = p_width;
}

void VisualServerRaster::canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	// The driver reads colours and uvs per point: a shorter array would be
	// read past its end.
	int ps = p_points.size();
	// Colours may be absent, a single one, or one per point; uvs have no single form. With 5
	// points, 0, 1 or 5 colours pass and 3 are refused, while uvs must number 0 or 5.
	ERR_FAIL_COND(!p_colors.empty() && p_colors.size()!=ps && p_colors.size()!=1);
	ERR_FAIL_COND(!p_uvs.empty() && p_uvs.size()!=ps);

	// The outline is cut into triangles now, once, rather than at each replay. A square of 4
	// points gives 2 triangles, so 6 indices and a count of 6. An empty result means there is
	// nothing to draw, and the call ends before a record exists.
	Vector<int> indices = Geometry::triangulate_polygon(p_points);
	if (indices.empty()) {
		ERR_FAIL_V();
	}

	Rasterizer::CanvasItem::CommandPolygon *polygon = vsr_canvas_append<Rasterizer::CanvasItem::CommandPolygon>(canvas_item, true);
	ERR_FAIL_COND(!polygon);
	vsr_canvas_fill_polygon(polygon, p_texture, p_points, p_uvs, p_colors, indices, indices.size());
}

void VisualServerRaster::canvas_item_add_triangle_array_ptr(RID p_item, int p_count, const int *p_indices, const Point2 *p_points, const Color *p_colors, const Point2 *p_uvs, RID p_texture) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	ERR_FAIL_COND(p_count <= 0);
	// Only the points are required. Null indices, colours or uvs are passed on to the record as
	// null.
	ERR_FAIL_COND(p_points == __null);
	// Three vertices per triangle must still fit the command's count.
	const int max_triangles = INT32_MAX / 3;
	// 715827882 triangles give 2147483646 vertices, which still fits an int; one triangle more
	// would overflow the multiplication below.
	ERR_FAIL_COND(p_count > max_triangles);

	// Borrowed, not copied: the caller keeps the arrays alive while the item
	// refers to them.
	Rasterizer::CanvasItem::CommandPolygonPtr *polygon = vsr_canvas_append<Rasterizer::CanvasItem::CommandPolygonPtr>(canvas_item, true);
	ERR_FAIL_COND(!polygon);
	polygon->texture = p_texture;
	polygon->points = p_points;
	polygon->uvs = p_uvs;
	polygon->colors = p_colors;
	polygon->indices = p_indices;
	// The parameter counts triangles, the record counts vertices: 2 becomes 6.
	polygon->count = p_count * 3;
}

void VisualServerRaster::canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, int p_count) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	int ps = p_points.size();
	ERR_FAIL_COND(!p_colors.empty() && p_colors.size()!=ps && p_colors.size()!=1);
	ERR_FAIL_COND(!p_uvs.empty() && p_uvs.size()!=ps);

	// An empty index list is allowed and means that the points themselves are taken three by
	// three. A count of -1 asks for the whole array; other values are a number of triangles.
	Vector<int> indices = p_indices;
	// Wide, so that a huge count cannot wrap before it is checked.
	int64_t count = int64_t(p_count) * 3;

	if (indices.empty()) {
		// Checked even when an explicit count would use fewer points: 7 points are refused
		// although 2 triangles need only 6.
		ERR_FAIL_COND(ps % 3 != 0);
		if (p_count == -1)
			count = ps;
	} else {
		// Here the indices must form whole triangles; the number of points is free, since
		// triangles can share them.
		ERR_FAIL_COND(indices.size() % 3 != 0);
		if (p_count == -1)
			count = indices.size();
	}

	// The driver draws `count` vertices through the indices (or straight
	// from the points): nothing beyond the arrays may be named.
	int drawable = indices.empty() ? ps : indices.size();
	// With 6 indices, a count of -1 gives 6, 1 gives 3, and 3 gives 9, which is refused. Negative
	// counts other than -1 are caught here too, while 0 passes and stores a command that draws no
	// vertices.
	ERR_FAIL_COND(count < 0 || count > drawable);
	if (!indices.empty()) {
		const int *idx = indices.ptr();
		bool index_out_of_range = false;
		// Only the indices that will be drawn are tested; those after the count may hold other
		// values.
		for (int i = 0; i < count; i++) {
			if (idx[i] < 0 || idx[i] >= ps) {
				index_out_of_range = true;
				break;
			}
		}
		ERR_FAIL_COND(index_out_of_range);
	}

	Rasterizer::CanvasItem::CommandPolygon *polygon = vsr_canvas_append<Rasterizer::CanvasItem::CommandPolygon>(canvas_item, true);
	ERR_FAIL_COND(!polygon);
	// Narrowing back to int loses nothing, because the count was limited to an array size above.
	vsr_canvas_fill_polygon(polygon, p_texture, p_points, p_uvs, p_colors, indices, int(count));
}

void VisualServerRaster::canvas_item_add_set_transform(RID p_item, const Matrix32 &p_transform) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	// A transform covers no area of its own, so the cached bounds are not marked; a shape added
	// after it marks them itself.
	Rasterizer::CanvasItem::CommandTransform *tr = vsr_canvas_append<Rasterizer::CanvasItem::CommandTransform>(canvas_item, false);
	ERR_FAIL_COND(!tr);
	tr->xform = p_transform;
}

void VisualServerRaster::canvas_item_add_set_blend_mode(RID p_item, MaterialBlendMode p_blend) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	// Blending changes how later shapes are mixed, not where they lie, so the bounds stay as they
	// are.
	Rasterizer::CanvasItem::CommandBlendMode *bm = vsr_canvas_append<Rasterizer::CanvasItem::CommandBlendMode>(canvas_item, false);
	ERR_FAIL_COND(!bm);
	bm->blend_mode = p_blend;
}

void VisualServerRaster::canvas_item_add_clip_ignore(RID p_item, bool p_ignore) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	// Also a state command: it takes its place among the shapes without marking the bounds.
	Rasterizer::CanvasItem::CommandClipIgnore *ci = vsr_canvas_append<Rasterizer::CanvasItem::CommandClipIgnore>(canvas_item, false);
	ERR_FAIL_COND(!ci);
	ci->ignore = p_ignore;
}
