/*************************************************************************/
/*  visual_server_raster_canvas_render.cpp                               */
/*************************************************************************/
// The per-frame canvas walk: every visible item of a canvas gets its final
// transform, opacity, clip owner and material owner, and is linked into one
// of 8193 z layers (intrusive lists through `next`); the non-empty layers go
// to the driver from the lowest z up.
//
// Call tree for one canvas layer of a viewport:
//   _render_canvas
//     not mirrored: _render_canvas_item (recursive) for every top-level item,
//                   then canvas_render_items per non-empty layer
//     mirrored:     _render_canvas_item_tree per top-level item and per copy
//   driver canvas_render_items -> _render_canvas_item_viewport (nested viewport)

#include "servers/visual/visual_server_raster.h"

#include "core/sort.h"

#include <alloca.h>
#include <string.h>

namespace {

// Children copied for a y-sort go on the stack of the visit (only visits
// that sort pay for it, so deep trees keep lean frames) unless there are
// more of them than this; a longer list borrows a heap block for the visit.
const int VSR_CANVAS_SORT_STACK_ITEMS = 256;

// Inherited opacity under which a subtree is not drawn at all.
const double VSR_CANVAS_OPACITY_THRESHOLD = 0.007;

} // namespace

void VisualServerRaster::_render_canvas_item_tree(CanvasItem *p_canvas_item, const Matrix32 &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, Rasterizer::CanvasLight *p_lights) {
	Rasterizer::CanvasItem **z_list = _canvas_z_lists_enter();
	Rasterizer::CanvasItem **z_last_list = z_list + CANVAS_Z_LAYERS;

	_render_canvas_item(p_canvas_item, p_transform, p_clip_rect, 1.0, 0, z_list, z_last_list, nullptr, nullptr);

	for (int i = 0; i < CANVAS_Z_LAYERS; i++) {
		if (z_list[i])
			rasterizer->canvas_render_items(z_list[i], CANVAS_ITEM_Z_MIN + i, p_modulate, p_lights);
	}
	canvas_z_depth--;
}

Rasterizer::CanvasItem **VisualServerRaster::_canvas_z_lists_enter() {
	if (canvas_z_depth == canvas_z_lists.size()) {
		canvas_z_lists.push_back(Vector<Rasterizer::CanvasItem *>());
		canvas_z_lists.ptr()[canvas_z_depth].resize(2 * CANVAS_Z_LAYERS);
	}
	Rasterizer::CanvasItem **lists = canvas_z_lists.ptr()[canvas_z_depth++].ptr();
	memset(lists, 0, 2 * CANVAS_Z_LAYERS * sizeof(*lists));
	return lists;
}

void VisualServerRaster::_render_canvas_item(CanvasItem *p_canvas_item, const Matrix32 &p_transform, const Rect2 &p_clip_rect, float p_opacity, int p_z, Rasterizer::CanvasItem **z_list, Rasterizer::CanvasItem **z_last_list, CanvasItem *p_canvas_clip, CanvasItem *p_material_owner) {
	CanvasItem *ci = p_canvas_item;

	if (!ci->visible)
		return;
	// The inherited opacity decides, not the item's own: an item at 0 is
	// still put in its layer, its descendants are not visited.
	if (double(p_opacity) < VSR_CANVAS_OPACITY_THRESHOLD)
		return;

	Rect2 rect = ci->get_rect();
	Matrix32 xform = p_transform * ci->xform;
	// Window pixels, like the clip rectangle.
	Rect2 global_rect = xform.xform(rect);
	global_rect.pos += p_clip_rect.pos;

	// A request the driver left unconsumed would otherwise leak.
	if (ci->vp_render) {
		memdelete(ci->vp_render);
		ci->vp_render = nullptr;
	}
	if (global_rect.intersects(p_clip_rect) && ci->viewport.is_valid() && viewport_owner.owns(ci->viewport)) {
		Viewport *vp = viewport_owner.get(ci->viewport);

		// Placed at the item's origin and scaled by its axes; rotation is
		// not carried over.
		Point2i from = Point2i(int(xform.get_origin().x + viewport_rect.x), int(xform.get_origin().y + viewport_rect.y));
		Point2i size = Point2i(int(rect.size.x), int(rect.size.y));
		size.x = int(size.x * xform[0].length());
		size.y = int(size.y * xform[1].length());

		ci->vp_render = memnew(Rasterizer::CanvasItem::ViewportRender);
		ci->vp_render->owner = this;
		ci->vp_render->udata = vp;
		ci->vp_render->rect = Rect2(from.x, from.y, size.x, size.y);
	}

	if (ci->use_parent_material && p_material_owner) {
		ci->material_owner = p_material_owner;
	} else {
		p_material_owner = ci;
		ci->material_owner = nullptr;
	}

	float opacity = p_opacity * ci->opacity;

	// The stored order is never changed by the walk: a y-sort works on a copy.
	int child_item_count = ci->child_items.size();
	CanvasItem *const *child_items = ci->child_items.ptr();
	CanvasItem **sort_heap = nullptr;
	if (ci->sort_y && child_item_count > 1) {
		CanvasItem **sorted;
		if (child_item_count <= VSR_CANVAS_SORT_STACK_ITEMS) {
			sorted = (CanvasItem **)alloca(sizeof(CanvasItem *) * child_item_count);
		} else {
			sort_heap = (CanvasItem **)Memory::alloc_static(sizeof(CanvasItem *) * child_item_count);
			sorted = sort_heap;
		}
		if (sorted) {
			memcpy(sorted, child_items, sizeof(CanvasItem *) * child_item_count);
			SortArray<CanvasItem *, CanvasItemPtrSort> sorter;
			sorter.sort(sorted, child_item_count);
			child_items = sorted;
		}
	}

	if (ci->clip) {
		ci->final_clip_rect = global_rect;
		ci->final_clip_owner = ci;
	} else {
		ci->final_clip_owner = p_canvas_clip;
	}
	CanvasItem *clip_owner = static_cast<CanvasItem *>(ci->final_clip_owner);

	int z;
	if (ci->z_relative)
		z = CLAMP(p_z + ci->z, CANVAS_ITEM_Z_MIN, CANVAS_ITEM_Z_MAX);
	else
		z = ci->z;

	for (int i = 0; i < child_item_count; i++) {
		if (child_items[i]->ontop)
			continue;
		_render_canvas_item(child_items[i], xform, p_clip_rect, opacity, z, z_list, z_last_list, clip_owner, p_material_owner);
	}

	if (ci->copy_back_buffer) {
		// screen_rect is in drawing-area coordinates (the driver adds the
		// viewport's position when it copies), so it is limited by the
		// viewport's own area there, not by its window rectangle.
		Rect2 area(Point2(), p_clip_rect.size);
		Rect2 screen = xform.xform(ci->copy_back_buffer->rect).clip(area);
		// A NaN transform or rectangle (or infinite ends that meet) places
		// no pixel: the driver copies nothing, as for an empty one.
		if (Math::is_nan(screen.pos.x) || Math::is_nan(screen.pos.y) || Math::is_nan(screen.size.x) || Math::is_nan(screen.size.y))
			screen = Rect2();
		ci->copy_back_buffer->screen_rect = screen;
	}

	if ((!ci->commands.empty() && p_clip_rect.intersects(global_rect)) || ci->vp_render || ci->copy_back_buffer) {
		ci->final_transform = xform;
		ci->final_opacity = opacity * ci->self_opacity;
		ci->global_rect_cache = global_rect;
		ci->global_rect_cache.pos -= p_clip_rect.pos;

		int zidx = z - CANVAS_ITEM_Z_MIN;
		if (z_last_list[zidx]) {
			z_last_list[zidx]->next = ci;
			z_last_list[zidx] = ci;
		} else {
			z_list[zidx] = ci;
			z_last_list[zidx] = ci;
		}
		ci->next = nullptr;
	}

	for (int i = 0; i < child_item_count; i++) {
		if (!child_items[i]->ontop)
			continue;
		_render_canvas_item(child_items[i], xform, p_clip_rect, opacity, z, z_list, z_last_list, clip_owner, p_material_owner);
	}

	if (sort_heap)
		Memory::free_static(sort_heap);
}

void VisualServerRaster::_render_canvas(Canvas *p_canvas, const Matrix32 &p_transform, Rasterizer::CanvasLight *p_lights) {
	rasterizer->canvas_begin();

	int l = p_canvas->child_items.size();
	const Canvas::ChildItem *ci = p_canvas->child_items.ptr();

	bool has_mirror = false;
	for (int i = 0; i < l; i++) {
		if (ci[i].mirror.x || ci[i].mirror.y) {
			has_mirror = true;
			break;
		}
	}

	Rect2 clip_rect(viewport_rect.x, viewport_rect.y, viewport_rect.width, viewport_rect.height);

	if (!has_mirror) {
		// All top-level trees share the layers, so z orders items across trees.
		Rasterizer::CanvasItem **z_list = _canvas_z_lists_enter();
		Rasterizer::CanvasItem **z_last_list = z_list + CANVAS_Z_LAYERS;

		for (int i = 0; i < l; i++)
			_render_canvas_item(ci[i].item, p_transform, clip_rect, 1.0, 0, z_list, z_last_list, nullptr, nullptr);

		for (int i = 0; i < CANVAS_Z_LAYERS; i++) {
			if (z_list[i])
				rasterizer->canvas_render_items(z_list[i], CANVAS_ITEM_Z_MIN + i, p_canvas->modulate, p_lights);
		}
		canvas_z_depth--;
	} else {
		// Each copy of each tree is flushed on its own, so z orders items only
		// within one copy. The shift is in canvas units, before the transform.
		for (int i = 0; i < l; i++) {
			const Canvas::ChildItem &entry = ci[i];
			_render_canvas_item_tree(entry.item, p_transform, clip_rect, p_canvas->modulate, p_lights);

			if (entry.mirror.x != 0) {
				Matrix32 mirror_xform;
				mirror_xform.elements[2] = Vector2(entry.mirror.x, 0);
				_render_canvas_item_tree(entry.item, p_transform * mirror_xform, clip_rect, p_canvas->modulate, p_lights);
			}
			if (entry.mirror.y != 0) {
				Matrix32 mirror_xform;
				mirror_xform.elements[2] = Vector2(0, entry.mirror.y);
				_render_canvas_item_tree(entry.item, p_transform * mirror_xform, clip_rect, p_canvas->modulate, p_lights);
			}
			if (entry.mirror.x != 0 && entry.mirror.y != 0) {
				Matrix32 mirror_xform;
				mirror_xform.elements[2] = Vector2(entry.mirror.x, entry.mirror.y);
				_render_canvas_item_tree(entry.item, p_transform * mirror_xform, clip_rect, p_canvas->modulate, p_lights);
			}
		}
	}
}

void VisualServerRaster::_render_canvas_item_viewport(VisualServer *p_self, void *p_vp, const Rect2 &p_rect) {
	VisualServerRaster *self = static_cast<VisualServerRaster *>(p_self);
	Viewport *vp = static_cast<Viewport *>(p_vp);

	// A viewport shown, through canvas items, inside its own drawing would
	// nest without end: the second entry into the same viewport is refused.
	bool viewport_drawing_inside_itself = self->canvas_nested_viewports.has(vp);
	ERR_FAIL_COND(viewport_drawing_inside_itself);

	self->canvas_nested_viewports.insert(vp);
	self->_draw_viewport(vp, int(p_rect.pos.x), int(p_rect.pos.y), int(p_rect.size.x), int(p_rect.size.y));
	self->canvas_nested_viewports.erase(vp);

	// The nested drawing changed the driver's 2D state.
	self->rasterizer->canvas_begin();
}
