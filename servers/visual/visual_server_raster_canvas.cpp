/*************************************************************************/
/*  visual_server_raster_canvas.cpp                                      */
/*************************************************************************/
// The 2D world of the concrete visual server: canvases, the trees of canvas
// items under them and canvas-item materials. These operations only change
// records; everything a frame derives from them (global transforms,
// opacity, clip and material owners, z layers) is recomputed by the walk.
//
// The 2D side is cut in four files:
//   visual_server_raster_canvas.cpp .......... canvases, item structure and
//                                              state, materials (this file)
//   visual_server_raster_canvas_commands.cpp . canvas_item_add_*
//   visual_server_raster_canvas_render.cpp ... the per-frame walk:
//       _render_canvas -> _render_canvas_item (recursive)
//                      -> driver canvas_render_items per z layer
//   visual_server_raster_canvas_light.cpp .... 2D lights, occluders, polygons
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.

#include "servers/visual/visual_server_raster.h"

/* canvases */

int VisualServerRaster::Canvas::find_item(CanvasItem *p_item) const {
	// A linear search by pointer. The index is good only until the list next changes, because a
	// removal shifts the later entries down by one.
	for (int i = 0; i < child_items.size(); i++) {
		if (child_items[i].item == p_item)
			return i;
	}
	// Callers read -1 in two ways: erase_item() takes it as nothing to do, while the mirroring
	// calls and canvas_item_raise() treat it as an error.
	return -1;
}

// An item that is not in the list is ignored, so the caller need not test first. The entry's
// mirroring goes with it, and the remaining entries keep their order.
void VisualServerRaster::Canvas::erase_item(CanvasItem *p_item) {
	int idx = find_item(p_item);
	if (idx >= 0)
		child_items.remove(idx);
}

RID VisualServerRaster::canvas_create() {
	Canvas *canvas = memnew(Canvas);
	ERR_FAIL_COND_V(!canvas, RID());
	return canvas_owner.make_rid(canvas);
}

void VisualServerRaster::canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring) {
	Canvas *canvas = canvas_owner.get(p_canvas);
	// The ERR_FAIL macros report the error and return from the function, so the code below can use
	// the pointer without another null test. Nearly every operation here starts with this lookup
	// and check.
	ERR_FAIL_COND(!canvas);
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	int idx = canvas->find_item(canvas_item);
	// Mirroring is stored in the canvas's list entry, not in the item, so the item must be a
	// direct child of this canvas. One nested under another item is not found and the call fails.
	ERR_FAIL_COND(idx==-1);
	canvas->child_items[idx].mirror = p_mirroring;
}

Point2 VisualServerRaster::canvas_get_item_mirroring(RID p_canvas, RID p_item) {
	Canvas *canvas = canvas_owner.get(p_canvas);
	ERR_FAIL_COND_V(!canvas, Point2());
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND_V(!canvas_item, Point2());

	int idx = canvas->find_item(canvas_item);
	// The zero point returned on failure can also be a stored mirroring, so the result alone does
	// not tell the two apart.
	ERR_FAIL_COND_V(idx==-1, Point2());
	return canvas->child_items[idx].mirror;
}

void VisualServerRaster::canvas_set_modulate(RID p_canvas, const Color &p_color) {
	Canvas *canvas = canvas_owner.get(p_canvas);
	ERR_FAIL_COND(!canvas);
	canvas->modulate = p_color;
}

/* canvas items: structure */

RID VisualServerRaster::canvas_item_create() {
	CanvasItem *canvas_item = memnew(CanvasItem);
	ERR_FAIL_COND_V(!canvas_item, RID());
	return canvas_item_owner.make_rid(canvas_item);
}

// Tells whether hanging p_item under p_parent would close a loop, by climbing the parent links
// from p_parent. With A over B over C, moving A under C visits C, B, then A and returns true;
// moving C under A visits A and leaves at its canvas, so it returns false.
bool VisualServerRaster::_canvas_item_is_ancestor_or_self(RID p_item, RID p_parent) {
	// The tree is acyclic before the move, so the walk up from the new parent
	// ends at a canvas, at nothing or at a freed record.
	RID walk = p_parent;
	while (walk.is_valid() && canvas_item_owner.owns(walk)) {
		// Tested before the first step up, so an item given as its own parent is caught at once.
		if (walk == p_item)
			return true;
		walk = canvas_item_owner.get(walk)->parent;
	}
	return false;
}

// Takes the item out of its parent's list (a canvas or another item) and
// leaves it without a parent.
void VisualServerRaster::_canvas_item_detach(CanvasItem *p_canvas_item) {
	if (!p_canvas_item->parent.is_valid())
		return;
	// The parent is kept as an RID, so its kind is found by asking each owner. If neither knows
	// it, there is no list left to edit and only the link is cleared.
	if (canvas_owner.owns(p_canvas_item->parent)) {
		Canvas *canvas = canvas_owner.get(p_canvas_item->parent);
		canvas->erase_item(p_canvas_item);
	} else if (canvas_item_owner.owns(p_canvas_item->parent)) {
		CanvasItem *item_owner = canvas_item_owner.get(p_canvas_item->parent);
		item_owner->child_items.erase(p_canvas_item);
	}
	// List and link must be dropped together: a link left behind would name a parent whose list no
	// longer holds the item, and canvas_item_raise() would then fail on its search.
	p_canvas_item->parent = RID();
}

void VisualServerRaster::canvas_item_set_parent(RID p_item, RID p_parent) {
	// Counted before the checks, so a refused call still advances the counter. Most of the setters
	// below follow the same order.
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	// The frame walk recurses through children without a guard: an item
	// under itself would never end it. Refused before anything moves.
	bool parent_in_own_subtree = _canvas_item_is_ancestor_or_self(p_item, p_parent);
	ERR_FAIL_COND(parent_in_own_subtree);

	// Leaving the old list first keeps an item in at most one list. It also means that setting the
	// same parent again moves the item to the end: A in [A, B, C] gives [B, C, A].
	_canvas_item_detach(canvas_item);

	// An empty parent RID is a valid request: the item stays detached and no error is raised.
	if (p_parent.is_valid()) {
		if (canvas_owner.owns(p_parent)) {
			Canvas *canvas = canvas_owner.get(p_parent);
			// A fresh entry is made, so mirroring set under an earlier canvas, or under this same
			// one, is not carried over and has to be set again after the move.
			Canvas::ChildItem ci;
			ci.item = canvas_item;
			canvas->child_items.push_back(ci);
		} else if (canvas_item_owner.owns(p_parent)) {
			CanvasItem *item_owner = canvas_item_owner.get(p_parent);
			item_owner->child_items.push_back(canvas_item);
		} else {
			// The detach has already happened, so a parent RID that is neither canvas nor item
			// leaves the item with no parent, not under its former one.
			ERR_FAIL();
		}
	}

	// Written last, once the new list holds the item, so that link and list agree.
	canvas_item->parent = p_parent;
}

RID VisualServerRaster::canvas_item_get_parent(RID p_item) {
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND_V(!canvas_item, RID());
	return canvas_item->parent;
}

// Moves the item behind its siblings in the parent's list, leaving their relative order alone:
// raising B in [A, B, C] gives [A, C, B]. An item without a parent is left as it is, with no
// error.
void VisualServerRaster::canvas_item_raise(RID p_item) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	if (canvas_item->parent.is_valid()) {
		if (canvas_owner.owns(canvas_item->parent)) {
			Canvas *canvas = canvas_owner.get(canvas_item->parent);
			int idx = canvas->find_item(canvas_item);
			ERR_FAIL_COND(idx<0);
			// The whole entry is copied before the removal, so the mirroring survives a raise,
			// unlike a call to canvas_item_set_parent().
			Canvas::ChildItem ci = canvas->child_items[idx];
			canvas->child_items.remove(idx);
			canvas->child_items.push_back(ci);
		} else if (canvas_item_owner.owns(canvas_item->parent)) {
			CanvasItem *item_owner = canvas_item_owner.get(canvas_item->parent);
			int idx = item_owner->child_items.find(canvas_item);
			ERR_FAIL_COND(idx<0);
			item_owner->child_items.remove(idx);
			// Under an item the list holds bare pointers, so there is no per-entry data to carry
			// along.
			item_owner->child_items.push_back(canvas_item);
		}
	}
}

void VisualServerRaster::canvas_item_clear(RID p_item) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->clear();
}

void VisualServerRaster::canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	// The pointer itself is the on/off state, so memory is allocated or freed only when that state
	// changes. Enabling twice reuses the record and just replaces the rectangle.
	if (bool(canvas_item->copy_back_buffer != nullptr) != p_enable) {
		if (p_enable) {
			canvas_item->copy_back_buffer = memnew(Rasterizer::CanvasItem::CopyBackBuffer);
		} else {
			memdelete(canvas_item->copy_back_buffer);
			// Must be reset after the delete: a dangling pointer would read as enabled, and the
			// next disable would free it a second time.
			canvas_item->copy_back_buffer = nullptr;
		}
	}

	// p_rect is ignored when disabling, as there is no record to hold it by then.
	if (p_enable) {
		canvas_item->copy_back_buffer->rect = p_rect;
		// An all-zero rectangle asks for the whole drawing area.
		canvas_item->copy_back_buffer->full = p_rect == Rect2();
	}
}

void VisualServerRaster::canvas_item_set_material(RID p_item, RID p_material) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);

	// The item's pointer and the material's owners set mirror each other. The item has to leave
	// the old set before the pointer is overwritten, or that material would go on listing an item
	// that no longer uses it.
	if (canvas_item->material)
		canvas_item->material->owners.erase(canvas_item);
	canvas_item->material = nullptr;

	// An RID that names no material, the empty one included, simply leaves the item without a
	// material. Passing the current material removes and reinserts the item, with the same end
	// result.
	if (canvas_item_material_owner.owns(p_material)) {
		canvas_item->material = canvas_item_material_owner.get(p_material);
		canvas_item->material->owners.insert(canvas_item);
	}
}

/* canvas items: state */

void VisualServerRaster::canvas_item_set_visible(RID p_item, bool p_visible) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->visible = p_visible;
}

bool VisualServerRaster::canvas_item_is_visible(RID p_item) {
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	// The neutral value is written as an empty RID, which reads false.
	ERR_FAIL_COND_V(!canvas_item, RID());
	// This is the item's own flag. Hidden ancestors are not consulted, so true does not mean that
	// the item shows on screen.
	return canvas_item->visible;
}

void VisualServerRaster::canvas_item_set_light_mask(RID p_item, int p_mask) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	if (canvas_item->light_mask == p_mask)
		return;
	canvas_item->light_mask = p_mask;
}

void VisualServerRaster::canvas_item_set_blend_mode(RID p_item, MaterialBlendMode p_blend) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	if (canvas_item->blend_mode == p_blend)
		return;
	canvas_item->blend_mode = p_blend;
}

void VisualServerRaster::canvas_item_attach_viewport(RID p_item, RID p_viewport) {
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	// Counted after the lookup here, so an unknown item does not advance the counter.
	changes++;
	// Not checked here: the frame walk ignores an RID that names no viewport.
	canvas_item->viewport = p_viewport;
}

void VisualServerRaster::canvas_item_set_clip(RID p_item, bool p_clip) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->clip = p_clip;
}

void VisualServerRaster::canvas_item_set_distance_field_mode(RID p_item, bool p_distance_field) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->distance_field = p_distance_field;
}

void VisualServerRaster::canvas_item_set_transform(RID p_item, const Matrix32 &p_transform) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->xform = p_transform;
}

void VisualServerRaster::canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->custom_rect = p_custom_rect;
	// Turning it off keeps the last rectangle until a command marks it dirty.
	if (p_custom_rect)
		canvas_item->rect = p_rect;
}

void VisualServerRaster::canvas_item_set_opacity(RID p_item, float p_opacity) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	// Stored as passed, with no clamping to a range.
	canvas_item->opacity = p_opacity;
}

float VisualServerRaster::canvas_item_get_opacity(RID p_item, float p_opacity) {
	(void)p_opacity;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	// The -1 stands for an unknown item, but since the setter does not clamp, it could also be a
	// stored value.
	ERR_FAIL_COND_V(!canvas_item, -1);
	return canvas_item->opacity;
}

void VisualServerRaster::canvas_item_set_self_opacity(RID p_item, float p_self_opacity) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->self_opacity = p_self_opacity;
}

float VisualServerRaster::canvas_item_get_self_opacity(RID p_item, float p_self_opacity) {
	(void)p_self_opacity;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND_V(!canvas_item, -1);
	return canvas_item->self_opacity;
}

void VisualServerRaster::canvas_item_set_on_top(RID p_item, bool p_on_top) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->ontop = p_on_top;
}

bool VisualServerRaster::canvas_item_is_on_top(RID p_item) {
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND_V(!canvas_item, false);
	return canvas_item->ontop;
}

void VisualServerRaster::canvas_item_set_z(RID p_item, int p_z) {
	// Both limits are allowed, and a value beyond them is refused rather than clamped. The test
	// comes before the counter and the lookup, so a bad z changes nothing at all.
	ERR_FAIL_COND(p_z<CANVAS_ITEM_Z_MIN || p_z>CANVAS_ITEM_Z_MAX);
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->z = p_z;
}

void VisualServerRaster::canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	// The stored z is not converted when this flag changes.
	canvas_item->z_relative = p_enable;
}

void VisualServerRaster::canvas_item_set_use_parent_material(RID p_item, bool p_enable) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	// The item's own material link stays in place, so turning the flag off needs no new
	// canvas_item_set_material() call.
	canvas_item->use_parent_material = p_enable;
}

void VisualServerRaster::canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) {
	changes++;
	CanvasItem *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	// Only the flag changes. The child list keeps its order, which canvas_item_set_parent() and
	// canvas_item_raise() determine.
	canvas_item->sort_y = p_enable;
}

/* canvas item materials */

RID VisualServerRaster::canvas_item_material_create() {
	Rasterizer::CanvasItemMaterial *material = memnew(Rasterizer::CanvasItemMaterial);
	ERR_FAIL_COND_V(!material, RID());
	return canvas_item_material_owner.make_rid(material);
}

void VisualServerRaster::canvas_item_material_set_shader(RID p_material, RID p_shader) {
	changes++;
	Rasterizer::CanvasItemMaterial *material = canvas_item_material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	// The RID is stored unchecked, and parameters already set are kept by name, so values given
	// for the previous shader remain until they are set to nil.
	material->shader = p_shader;
}

void VisualServerRaster::canvas_item_material_set_shader_param(RID p_material, const StringName &p_param, const Variant &p_value) {
	changes++;
	Rasterizer::CanvasItemMaterial *material = canvas_item_material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	// A nil value falls back to the shader's default.
	if (p_value.get_type() == Variant::NIL)
		material->shader_param.erase(p_param);
	else
		material->shader_param[p_param] = p_value;
}

// Looks for a value set on the material first and asks the rasterizer for the shader's default
// only when there is none. After setting a parameter to 2 this returns 2; after setting it to nil
// it returns the default again.
Variant VisualServerRaster::canvas_item_material_get_shader_param(RID p_material, const StringName &p_param) {
	Rasterizer::CanvasItemMaterial *material = canvas_item_material_owner.get(p_material);
	ERR_FAIL_COND_V(!material, Variant());
	// The setter never stores nil, so a missing name means exactly that no value is set. Testing
	// first also matters because indexing, as the setter uses it, adds a missing name.
	if (!material->shader_param.has(p_param)) {
		// Without a shader there is no default to ask for, so the caller gets an error and a nil
		// value.
		ERR_FAIL_COND_V(!material->shader.is_valid(), Variant());
		return rasterizer->shader_get_default_param(material->shader, p_param);
	}
	return material->shader_param[p_param];
}

void VisualServerRaster::canvas_item_material_set_shading_mode(RID p_material, CanvasItemShadingMode p_mode) {
	changes++;
	Rasterizer::CanvasItemMaterial *material = canvas_item_material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	// The mode belongs to the material, so one call affects every item that points at it.
	material->shading_mode = p_mode;
}
