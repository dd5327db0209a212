/*************************************************************************/
/*  visual_server_raster_canvas_light.cpp                                */
/*************************************************************************/
// 2D lights, placed light occluders and occluder polygons. The operations
// here only change records (none counts a change): the viewport drawing
// fills the lights' and occluders' per-frame caches itself. The one derived
// state kept eagerly is the copy each placed occluder holds of its
// polygon's buffer, bounds and cull mode.
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.

#include "servers/visual/visual_server_raster.h"

/* creation */

RID VisualServerRaster::canvas_light_create() {
	// A new light belongs to no canvas set yet; it enters one through the attach operation.
	Rasterizer::CanvasLight *clight = memnew(Rasterizer::CanvasLight);
	ERR_FAIL_COND_V(!clight, RID());
	return canvas_light_owner.make_rid(clight);
}

RID VisualServerRaster::canvas_light_occluder_create() {
	Rasterizer::CanvasLightOccluderInstance *occluder = memnew(Rasterizer::CanvasLightOccluderInstance);
	ERR_FAIL_COND_V(!occluder, RID());
	return canvas_light_occluder_owner.make_rid(occluder);
}

RID VisualServerRaster::canvas_occluder_polygon_create() {
	CanvasLightOccluderPolygon *occluder_poly = memnew(CanvasLightOccluderPolygon);
	ERR_FAIL_COND_V(!occluder_poly, RID());
	// The driver's buffer is made together with the polygon and keeps its RID when the shape
	// changes later. That is why placed occluders can hold a plain copy of this RID.
	occluder_poly->occluder = rasterizer->canvas_light_occluder_create();
	return canvas_light_occluder_polygon_owner.make_rid(occluder_poly);
}

template <class T>
void VisualServerRaster::_canvas_reattach(T *p_record, RID &r_canvas, Set<T *> Canvas::*p_members, RID p_canvas) {
	// `r_canvas` refers to the record's own canvas field, and `p_members` selects which of the
	// canvas's sets holds it, so lights and occluders share this code. The old canvas may no
	// longer resolve, in which case there is no set to remove the record from.
	if (r_canvas.is_valid()) {
		Canvas *canvas = canvas_owner.get(r_canvas);
		if (canvas)
			(canvas->*p_members).erase(p_record);
	}

	// A RID that is not a canvas counts as an empty one, so passing either simply detaches the
	// record, without an error.
	if (!canvas_owner.owns(p_canvas))
		p_canvas = RID();

	r_canvas = p_canvas;

	// Attaching to the current canvas again removes and reinserts the record, which leaves one
	// entry.
	if (r_canvas.is_valid())
		(canvas_owner.get(r_canvas)->*p_members).insert(p_record);
}

/* lights */

void VisualServerRaster::canvas_light_attach_to_canvas(RID p_light, RID p_canvas) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	_canvas_reattach(clight, clight->canvas, &Canvas::lights, p_canvas);
}

void VisualServerRaster::canvas_light_set_enabled(RID p_light, bool p_enabled) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->enabled = p_enabled;
}

void VisualServerRaster::canvas_light_set_transform(RID p_light, const Matrix32 &p_transform) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->xform = p_transform;
}

void VisualServerRaster::canvas_light_set_scale(RID p_light, float p_scale) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->scale = p_scale;
}

void VisualServerRaster::canvas_light_set_texture(RID p_light, RID p_texture) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->texture = p_texture;
}

void VisualServerRaster::canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->texture_offset = p_offset;
}

void VisualServerRaster::canvas_light_set_color(RID p_light, const Color &p_color) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->color = p_color;
}

void VisualServerRaster::canvas_light_set_height(RID p_light, float p_height) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->height = p_height;
}

void VisualServerRaster::canvas_light_set_energy(RID p_light, float p_energy) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->energy = p_energy;
}

void VisualServerRaster::canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	// Both ends are stored as given; they are neither swapped nor limited here.
	clight->z_min = p_min_z;
	clight->z_max = p_max_z;
}

void VisualServerRaster::canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->layer_min = p_min_layer;
	clight->layer_max = p_max_layer;
}

void VisualServerRaster::canvas_light_set_item_mask(RID p_light, int p_mask) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->item_mask = p_mask;
}

void VisualServerRaster::canvas_light_set_item_shadow_mask(RID p_light, int p_mask) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->item_shadow_mask = p_mask;
}

void VisualServerRaster::canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->mode = p_mode;
}

void VisualServerRaster::canvas_light_set_shadow_enabled(RID p_light, bool p_enabled) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);

	// Shadows are on exactly while the buffer exists.
	if (clight->shadow_buffer.is_valid() == p_enabled)
		return;

	if (p_enabled) {
		// A driver that fails hands back an empty RID: the light then simply
		// casts no shadow.
		clight->shadow_buffer = rasterizer->canvas_light_shadow_buffer_create(clight->shadow_buffer_size);
	} else {
		rasterizer->free(clight->shadow_buffer);
		// The RID must be cleared because its validity is the on/off state: a stale one would make
		// the next enable return early and the next disable free the same buffer twice.
		clight->shadow_buffer = RID();
	}
}

void VisualServerRaster::canvas_light_set_shadow_buffer_size(RID p_light, int p_size) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);

	ERR_FAIL_COND(p_size<32 || p_size>16384);

	// The smallest power of two not below the size.
	int pot = p_size - 1;
	// Each step copies the highest set bit further down until all lower bits are set. For a size
	// of 1000, 999 becomes 1015, then 1023, and adding one gives 1024. The earlier subtraction
	// keeps exact powers unchanged: 1024 stays 1024 instead of becoming 2048. As both limits are
	// powers of two, the result stays within them.
	pot |= pot >> 1;
	pot |= pot >> 2;
	pot |= pot >> 4;
	pot |= pot >> 8;
	pot |= pot >> 16;
	pot++;
	// Kept even while shadows are off, so that the next enable uses it.
	clight->shadow_buffer_size = pot;

	// An existing buffer has the old size and must be replaced. If the driver fails to create the
	// new one, the RID ends up empty, which is the same state as shadows switched off.
	if (clight->shadow_buffer.is_valid()) {
		rasterizer->free(clight->shadow_buffer);
		clight->shadow_buffer = rasterizer->canvas_light_shadow_buffer_create(clight->shadow_buffer_size);
	}
}

void VisualServerRaster::canvas_light_set_shadow_esm_multiplier(RID p_light, float p_multiplier) {
	Rasterizer::CanvasLight *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->shadow_esm_mult = p_multiplier;
}

/* placed occluders */

void VisualServerRaster::canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) {
	Rasterizer::CanvasLightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	_canvas_reattach(occluder, occluder->canvas, &Canvas::occluders, p_canvas);
}

void VisualServerRaster::canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled) {
	Rasterizer::CanvasLightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->enabled = p_enabled;
}

void VisualServerRaster::canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) {
	Rasterizer::CanvasLightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);

	// The polygon's owner set lists the occluders that receive its later changes. The occluder has
	// to leave the old set first, or the old polygon would go on overwriting its cached bounds and
	// cull mode.
	if (occluder->polygon.is_valid()) {
		CanvasLightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(occluder->polygon);
		if (occluder_poly)
			occluder_poly->owners.erase(occluder);
	}

	occluder->polygon = p_polygon;
	// Cleared before the new polygon is looked up, so an empty or unknown RID leaves the occluder
	// without a buffer. The cached bounds and cull mode keep their former values in that case.
	occluder->polygon_buffer = RID();

	if (occluder->polygon.is_valid()) {
		CanvasLightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(p_polygon);
		if (!occluder_poly)
			occluder->polygon = RID();
		// The polygon field has been emptied by now, so the refused RID is not kept in the record.
		ERR_FAIL_COND(!occluder_poly);
		// Joining the owner set and copying the current values belong together: the copies give
		// the present state, the set brings the later updates.
		occluder_poly->owners.insert(occluder);
		occluder->polygon_buffer = occluder_poly->occluder;
		occluder->aabb_cache = occluder_poly->aabb;
		occluder->cull_cache = occluder_poly->cull_mode;
	}
}

void VisualServerRaster::canvas_light_occluder_set_transform(RID p_occluder, const Matrix32 &p_xform) {
	Rasterizer::CanvasLightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	// The cached bounds are not touched: they are a copy of the polygon's own, without this
	// transform.
	occluder->xform = p_xform;
}

void VisualServerRaster::canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) {
	Rasterizer::CanvasLightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->light_mask = p_mask;
}

/* occluder polygons */

void VisualServerRaster::canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const DVector<Vector2> &p_shape, bool p_closed) {
	if (p_shape.size() < 3) {
		// Two points are one segment, none an empty list; one is refused
		// there as an odd count.
		canvas_occluder_polygon_set_shape_as_lines(p_occluder_polygon, p_shape);
		// `p_closed` makes no difference for so few points; closing two points would only repeat
		// their segment backwards.
		return;
	}

	DVector<Vector2> lines;
	int lc = p_shape.size() * 2;

	// Each segment takes two entries. Four points give 8 entries when closed, and 6 when open,
	// since the segment from last to first is left out.
	lines.resize(lc - (p_closed ? 0 : 2));
	{
		// The enclosing braces end both array accesses before `lines` is handed on below.
		DVector<Vector2>::Write w = lines.write();
		DVector<Vector2>::Read r = p_shape.read();

		int max = lc / 2;
		if (!p_closed)
			max--;
		for (int i = 0; i < max; i++) {
			Vector2 a = r[i];
			// `lc / 2` is the number of points, so the index wraps only at the last segment of a
			// closed shape. Three points give 0-1, 1-2 and 2-0 when closed, and just 0-1 and 1-2
			// when open.
			Vector2 b = r[(i + 1) % (lc / 2)];
			w[i * 2 + 0] = a;
			w[i * 2 + 1] = b;
		}
	}

	canvas_occluder_polygon_set_shape_as_lines(p_occluder_polygon, lines);
}

void VisualServerRaster::canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const DVector<Vector2> &p_shape) {
	CanvasLightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(p_occluder_polygon);
	ERR_FAIL_COND(!occluder_poly);
	// Points are read in pairs, one pair per segment. An odd number is refused before the bounds
	// or the driver's buffer change.
	ERR_FAIL_COND(p_shape.size()&1);

	int lc = p_shape.size();
	occluder_poly->aabb = Rect2();
	{
		DVector<Vector2>::Read r = p_shape.read();
		for (int i = 0; i < lc; i++) {
			// The first point sets the position of the fresh rectangle; expanding from the default
			// would pull the origin into the bounds. Points (10, 10) and (30, 20) give position
			// (10, 10) and size (20, 10). An empty list leaves the default rectangle.
			if (i == 0)
				occluder_poly->aabb.pos = r[i];
			else
				occluder_poly->aabb.expand_to(r[i]);
		}
	}

	// The shape is replaced inside the existing buffer, so the occluders' copies of its RID stay
	// valid and only the bounds need passing on below.
	rasterizer->canvas_light_occluder_set_polylines(occluder_poly->occluder, p_shape);

	for (Set<Rasterizer::CanvasLightOccluderInstance *>::Element *E = occluder_poly->owners.front(); E; E = E->next())
		E->get()->aabb_cache = occluder_poly->aabb;
}

void VisualServerRaster::canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, CanvasOccluderPolygonCullMode p_mode) {
	CanvasLightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(p_occluder_polygon);
	ERR_FAIL_COND(!occluder_poly);
	occluder_poly->cull_mode = p_mode;
	// The driver is not told here; the new mode reaches the placed occluders through their cached
	// copies, and one linked later copies it from the polygon.
	for (Set<Rasterizer::CanvasLightOccluderInstance *>::Element *E = occluder_poly->owners.front(); E; E = E->next())
		E->get()->cull_cache = p_mode;
}
