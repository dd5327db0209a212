/*************************************************************************/
/*  canvas_item_draw.cpp                                                 */
/*************************************************************************/
// CanvasItem: drawing operations, coordinate queries and the script-facing
// table.
#include "scene/2d/canvas_item.h"

#include "core/object_type_db.h"
#include "core/os/input.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

// ---- drawing ----

void CanvasItem::draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width) {
	// The same test opens each draw method. While drawing is false the call reports an error and
	// returns before anything reaches the server, so no stray command is added to the item outside
	// a draw.
	if (!drawing) {
		ERR_FAIL();
	}
	VisualServer::get_singleton()->canvas_item_add_line(canvas_item, p_from, p_to, p_color, p_width);
}

// Like the other shapes that need no resource, this appends a command to the list the server keeps
// under canvas_item. Nothing about the rectangle is stored in the node, so it has to be issued
// again whenever the item is redrawn.
void CanvasItem::draw_rect(const Rect2 &p_rect, const Color &p_color) {
	if (!drawing) {
		ERR_FAIL();
	}
	VisualServer::get_singleton()->canvas_item_add_rect(canvas_item, p_rect, p_color);
}

void CanvasItem::draw_circle(const Point2 &p_pos, float p_radius, const Color &p_color) {
	if (!drawing) {
		ERR_FAIL();
	}
	VisualServer::get_singleton()->canvas_item_add_circle(canvas_item, p_pos, p_radius, p_color);
}

void CanvasItem::draw_texture(const Ref<Texture> &p_texture, const Point2 &p_pos) {
	if (!drawing) {
		ERR_FAIL();
	}
	// A texture is required here because the texture object itself issues the draw; the null test
	// has to come before the call through the reference. draw_primitive and the polygon methods
	// accept a null texture instead.
	ERR_FAIL_COND(p_texture.is_null());
	// White modulation multiplies each channel by 1, so the texture keeps its own colours. Use
	// draw_texture_rect for a tint.
	p_texture->draw(canvas_item, p_pos, Color(1, 1, 1, 1), false);
}

void CanvasItem::draw_texture_rect(const Ref<Texture> &p_texture, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose) {
	if (!drawing) {
		ERR_FAIL();
	}
	ERR_FAIL_COND(p_texture.is_null());
	p_texture->draw_rect(canvas_item, p_rect, p_tile, p_modulate, p_transpose);
}

void CanvasItem::draw_texture_rect_region(const Ref<Texture> &p_texture, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose) {
	if (!drawing) {
		ERR_FAIL();
	}
	// Both rectangles go on unchanged: p_rect is where the piece lands on the item, p_src_rect is
	// which part of the texture is taken. Neither is checked against the texture's size here.
	ERR_FAIL_COND(p_texture.is_null());
	p_texture->draw_rect_region(canvas_item, p_rect, p_src_rect, p_modulate, p_transpose);
}

void CanvasItem::draw_style_box(const Ref<StyleBox> &p_style_box, const Rect2 &p_rect) {
	if (!drawing) {
		ERR_FAIL();
	}
	ERR_FAIL_COND(p_style_box.is_null());
	// The style box issues its own commands against this item's RID, so one call may add several
	// commands to the item.
	p_style_box->draw(canvas_item, p_rect);
}

void CanvasItem::draw_primitive(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Ref<Texture> &p_texture, float p_width) {
	if (!drawing) {
		ERR_FAIL();
	}
	// A null texture is legal and becomes an empty RID, which the server takes as an untextured
	// primitive. Calling get_rid on the null reference would crash, hence the test first.
	const RID texture = p_texture.is_valid() ? p_texture->get_rid() : RID();
	VisualServer::get_singleton()->canvas_item_add_primitive(canvas_item, p_points, p_colors, p_uvs, texture, p_width);
}

void CanvasItem::draw_polygon(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Ref<Texture> &p_texture) {
	if (!drawing) {
		ERR_FAIL();
	}
	const RID texture = p_texture.is_valid() ? p_texture->get_rid() : RID();
	VisualServer::get_singleton()->canvas_item_add_polygon(canvas_item, p_points, p_colors, p_uvs, texture);
}

void CanvasItem::draw_colored_polygon(const Vector<Point2> &p_points, const Color &p_color, const Vector<Point2> &p_uvs, const Ref<Texture> &p_texture) {
	if (!drawing) {
		ERR_FAIL();
	}
	// The server takes a list of colours, and a list with one entry colours the whole polygon. A
	// five-point polygon therefore still sends one colour, not five copies.
	Vector<Color> colors;
	colors.push_back(p_color);
	const RID texture = p_texture.is_valid() ? p_texture->get_rid() : RID();
	VisualServer::get_singleton()->canvas_item_add_polygon(canvas_item, p_points, colors, p_uvs, texture);
}

void CanvasItem::draw_string(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_text, const Color &p_modulate, int p_clip_w) {
	if (!drawing) {
		ERR_FAIL();
	}
	ERR_FAIL_COND(p_font.is_null());
	p_font->draw(canvas_item, p_pos, p_text, p_modulate, p_clip_w);
}

// Draws one character and returns the value the font reports for it, which lets a caller place the
// next character. Each failure path returns 0, so a caller adding up the results does not move
// forward.
float CanvasItem::draw_char(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_char, const String &p_next, const Color &p_modulate) {
	if (!drawing) {
		ERR_FAIL_V(0);
	}
	// This must come before p_char[0] is read. An empty string and a longer one such as "ab" are
	// both refused with 0.
	ERR_FAIL_COND_V(p_char.length()!=1, 0);
	ERR_FAIL_COND_V(p_font.is_null(), 0);
	// Only the first character of p_next counts, and an empty string becomes 0, meaning that
	// nothing follows. Indexing the empty string without this test would read past its text.
	const CharType next = p_next.length() ? p_next[0] : 0;
	return p_font->draw_char(canvas_item, p_pos, p_char[0], next, p_modulate);
}

// Adds a transform command to the item's list, so it acts on the commands issued after it and
// leaves those already added alone. It does not change the node's own transform.
void CanvasItem::draw_set_transform(const Point2 &p_offset, float p_rot, const Size2 &p_scale) {
	if (!drawing) {
		ERR_FAIL();
	}
	Matrix32 m(p_rot, p_offset);
	// scale_basis scales the axes and leaves the offset as given. With no rotation, offset (10,
	// 20) and scale (2, 2), the point (1, 1) lands on (12, 22); scaling the whole matrix would
	// double the offset too.
	m.scale_basis(p_scale);
	VisualServer::get_singleton()->canvas_item_add_set_transform(canvas_item, m);
}

// ---- coordinates ----

Matrix32 CanvasItem::get_global_transform_with_canvas() const {
	const CanvasItem *ci = this;
	Matrix32 xform;
	const CanvasItem *last_valid = nullptr;
	// Each parent's transform is multiplied on the left, so a point passes through the item first
	// and its outermost ancestor last. With the item at (5, 0) in a parent at (100, 0), the item's
	// origin ends at (105, 0). The loop starts at this, so last_valid is never null afterwards and
	// names the topmost item reached.
	while (ci) {
		last_valid = ci;
		xform = ci->get_transform() * xform;
		ci = ci->get_parent_item();
	}
	// The layer pointer is read from the topmost item, and the layer's transform goes leftmost
	// because it applies after all the items. Without a layer the accumulated item transforms are
	// the result.
	if (last_valid->canvas_layer)
		return last_valid->canvas_layer->get_transform() * xform;
	return xform;
}

// Gives the step from canvas space to viewport space. An item whose top-level item sits in a
// CanvasLayer uses the layer's transform in place of the viewport's canvas transform; the two are
// never combined. Outside the tree it reports an error and returns the identity.
Matrix32 CanvasItem::get_canvas_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Matrix32());
	const CanvasLayer *layer = get_toplevel()->canvas_layer;
	if (layer)
		return layer->get_transform();
	return get_viewport()->get_canvas_transform();
}

Matrix32 CanvasItem::get_viewport_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Matrix32());
	const CanvasLayer *layer = get_toplevel()->canvas_layer;
	const Viewport *vp = get_viewport();
	// The viewport's final transform applies last, so it stands on the left. With a final scale of
	// 2 and a layer moved by (10, 0), the canvas point (1, 0) goes to (11, 0) and then to (22, 0).
	if (layer) {
		if (vp)
			return vp->get_final_transform() * layer->get_transform();
		return layer->get_transform();
	}
	if (vp)
		return vp->get_final_transform() * vp->get_canvas_transform();
	return Matrix32();
}

Rect2 CanvasItem::get_viewport_rect() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Rect2());
	return get_viewport()->get_visible_rect();
}

RID CanvasItem::get_canvas() const {
	ERR_FAIL_COND_V(!is_inside_tree(), RID());
	const CanvasLayer *layer = get_toplevel()->canvas_layer;
	// Both sources may yield no world; that case ends in an empty RID below, so callers must be
	// ready for one even when the item is inside the tree.
	Ref<World2D> world = layer ? layer->get_world_2d() : get_viewport()->find_world_2d();
	return world.is_valid() ? world->get_canvas() : RID();
}

// Looks the world up in the same order as get_canvas, the layer first and then the viewport, but
// starts from the top-level item and returns a null reference when neither is there.
Ref<World2D> CanvasItem::get_world_2d() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Ref<World2D>());
	const CanvasItem *root = get_toplevel();
	if (root->canvas_layer)
		return root->canvas_layer->get_world_2d();
	if (root->get_viewport())
		return root->get_viewport()->find_world_2d();
	return Ref<World2D>();
}

RID CanvasItem::get_viewport_rid() const {
	ERR_FAIL_COND_V(!is_inside_tree(), RID());
	return get_viewport()->get_viewport();
}

// Undoes the viewport transform on the raw mouse position. With the final scale of 2 and layer
// offset (10, 0) used above, a mouse at (22, 0) gives (1, 0) on the canvas. Outside the tree the
// viewport transform is the identity, so the raw position comes back after the error.
Vector2 CanvasItem::get_global_mouse_pos() const {
	return get_viewport_transform().affine_inverse().xform(Input::get_singleton()->get_mouse_pos());
}

Vector2 CanvasItem::get_local_mouse_pos() const {
	// The product takes item space to the screen, so its inverse takes the mouse back in one step.
	// The order matters: the global transform must be on the right, since it applies first on the
	// way out.
	return (get_viewport_transform() * get_global_transform()).affine_inverse().xform(Input::get_singleton()->get_mouse_pos());
}

namespace {

// Maps integer event coordinates through m, truncating toward zero (NaN
// gives 0, the ends of the int range saturate: an event far out, or a
// transform that scales it past that range).
void canvas_item_xform_point(const Matrix32 &p_m, int &r_x, int &r_y) {
	// Both inputs are read into v before either reference is written. Writing r_x first would feed
	// the new x into the computation of y whenever the matrix rotates or skews. With a scale of
	// 0.5, x = 5 gives 2.5 and becomes 2, and -5 becomes -2.
	const Vector2 v = p_m.xform(Vector2(r_x, r_y));
	r_x = Point2i::truncate(v.x);
	r_y = Point2i::truncate(v.y);
}

// Maps integer event offsets through m's basis, truncating toward zero.
void canvas_item_xform_offset(const Matrix32 &p_m, int &r_x, int &r_y) {
	// An offset is a difference between two points, so the translation must stay out of it. If m
	// halves and moves by -100, a relative x of 10 becomes 5; xform would make it -95.
	const Vector2 v = p_m.basis_xform(Vector2(r_x, r_y));
	r_x = Point2i::truncate(v.x);
	r_y = Point2i::truncate(v.y);
}

// Maps speeds through m's basis.
void canvas_item_xform_speed(const Matrix32 &p_m, float &r_x, float &r_y) {
	// Speeds are floats and are not truncated, so fractions survive here, unlike in the two
	// helpers above.
	const Vector2 v = p_m.basis_xform(Vector2(r_x, r_y));
	r_x = v.x;
	r_y = v.y;
}

} // namespace

// Returns a copy of the event in this item's space; the caller's event is untouched, and outside
// the tree it comes back unconverted. The matrix undoes the canvas and global transforms but not
// the viewport's final transform, so positions are expected without that last step. With the item
// at (100, 50) and an identity canvas transform, a click at (130, 70) becomes (30, 20).
InputEvent CanvasItem::make_input_local(const InputEvent &p_event) const {
	ERR_FAIL_COND_V(!is_inside_tree(), p_event);

	const Matrix32 m = (get_canvas_transform() * get_global_transform()).affine_inverse();
	InputEvent ev = p_event;
	// The type decides which group of fields holds data, so each case touches only its own group.
	// A new event type that carries positions needs a case here, or it passes through in the old
	// coordinates.
	switch (ev.type) {
		case InputEvent::MOUSE_BUTTON: {
			canvas_item_xform_point(m, ev.mouse_button.x, ev.mouse_button.y);
			// The global pair goes through the same matrix, so in the returned event it is in item
			// space as well.
			canvas_item_xform_point(m, ev.mouse_button.global_x, ev.mouse_button.global_y);
		} break;
		case InputEvent::MOUSE_MOTION: {
			canvas_item_xform_point(m, ev.mouse_motion.x, ev.mouse_motion.y);
			canvas_item_xform_point(m, ev.mouse_motion.global_x, ev.mouse_motion.global_y);
			canvas_item_xform_offset(m, ev.mouse_motion.relative_x, ev.mouse_motion.relative_y);
			canvas_item_xform_speed(m, ev.mouse_motion.speed_x, ev.mouse_motion.speed_y);
		} break;
		case InputEvent::SCREEN_TOUCH: {
			// A touch has a position but no movement, so there is no offset or speed to convert.
			canvas_item_xform_point(m, ev.screen_touch.x, ev.screen_touch.y);
		} break;
		case InputEvent::SCREEN_DRAG: {
			canvas_item_xform_point(m, ev.screen_drag.x, ev.screen_drag.y);
			canvas_item_xform_offset(m, ev.screen_drag.relative_x, ev.screen_drag.relative_y);
			canvas_item_xform_speed(m, ev.screen_drag.speed_x, ev.screen_drag.speed_y);
		} break;
		// Events without a case, such as keys, have no position to convert and are returned as
		// they came.
		default:
			break;
	}
	return ev;
}

// ---- script-facing table ----

void CanvasItem::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("_sort_children", &CanvasItem::_sort_children);
	ObjectTypeDB::bind_method("_raise_self", &CanvasItem::_raise_self);
	ObjectTypeDB::bind_method("_update_callback", &CanvasItem::_update_callback);
	// The visibility property below names this setter and getter by string, so both must be bound
	// under exactly these names although scripts have show and hide.
	ObjectTypeDB::bind_method("_set_visible_", &CanvasItem::_set_visible_);
	ObjectTypeDB::bind_method("_is_visible_", &CanvasItem::_is_visible_);
	ObjectTypeDB::bind_method("edit_set_state", &CanvasItem::edit_set_state);
	// The name scripts use differs from the method's name here; lookups by string must use
	// "edit_get".
	ObjectTypeDB::bind_method("edit_get", &CanvasItem::edit_get_state);
	ObjectTypeDB::bind_method("edit_set_rect", &CanvasItem::edit_set_rect);
	ObjectTypeDB::bind_method("edit_rotate", &CanvasItem::edit_rotate);
	ObjectTypeDB::bind_method("get_item_rect", &CanvasItem::get_item_rect);
	ObjectTypeDB::bind_method("get_canvas_item", &CanvasItem::get_canvas_item);
	ObjectTypeDB::bind_method("is_visible", &CanvasItem::is_visible);
	ObjectTypeDB::bind_method("is_hidden", &CanvasItem::is_hidden);
	ObjectTypeDB::bind_method("show", &CanvasItem::show);
	ObjectTypeDB::bind_method("hide", &CanvasItem::hide);
	ObjectTypeDB::bind_method("update", &CanvasItem::update);
	ObjectTypeDB::bind_method("set_as_toplevel", &CanvasItem::set_as_toplevel);
	ObjectTypeDB::bind_method("is_set_as_toplevel", &CanvasItem::is_set_as_toplevel);
	ObjectTypeDB::bind_method("set_blend_mode", &CanvasItem::set_blend_mode);
	ObjectTypeDB::bind_method("get_blend_mode", &CanvasItem::get_blend_mode);
	ObjectTypeDB::bind_method("set_light_mask", &CanvasItem::set_light_mask);
	ObjectTypeDB::bind_method("get_light_mask", &CanvasItem::get_light_mask);
	ObjectTypeDB::bind_method("set_opacity", &CanvasItem::set_opacity);
	ObjectTypeDB::bind_method("get_opacity", &CanvasItem::get_opacity);
	ObjectTypeDB::bind_method("set_self_opacity", &CanvasItem::set_self_opacity);
	ObjectTypeDB::bind_method("get_self_opacity", &CanvasItem::get_self_opacity);
	ObjectTypeDB::bind_method("set_draw_behind_parent", &CanvasItem::set_draw_behind_parent);
	ObjectTypeDB::bind_method("is_draw_behind_parent_enabled", &CanvasItem::is_draw_behind_parent_enabled);
	ObjectTypeDB::bind_method("_set_on_top", &CanvasItem::_set_on_top);
	ObjectTypeDB::bind_method("_is_on_top", &CanvasItem::_is_on_top);

	// Values after the method pointer are defaults for the last parameters, in order. Here 1.0
	// fills p_width, so a script may leave the width out.
	ObjectTypeDB::bind_method("draw_line", &CanvasItem::draw_line, 1.0);
	ObjectTypeDB::bind_method("draw_rect", &CanvasItem::draw_rect);
	ObjectTypeDB::bind_method("draw_circle", &CanvasItem::draw_circle);
	ObjectTypeDB::bind_method("draw_texture", &CanvasItem::draw_texture);
	// The two defaults fill p_modulate and p_transpose, so a script must still pass p_tile.
	ObjectTypeDB::bind_method("draw_texture_rect", &CanvasItem::draw_texture_rect, Color(1, 1, 1, 1), false);
	ObjectTypeDB::bind_method("draw_texture_rect_region", &CanvasItem::draw_texture_rect_region, Color(1, 1, 1, 1), false);
	ObjectTypeDB::bind_method("draw_style_box", &CanvasItem::draw_style_box);
	// The three defaults stand for p_uvs, p_texture and p_width. The empty Variant arrives as a
	// null texture, which the method turns into an empty RID.
	ObjectTypeDB::bind_method("draw_primitive", &CanvasItem::draw_primitive, Array(), Variant(), 1.0);
	ObjectTypeDB::bind_method("draw_polygon", &CanvasItem::draw_polygon, Array(), Variant());
	ObjectTypeDB::bind_method("draw_colored_polygon", &CanvasItem::draw_colored_polygon, Array(), Variant());
	ObjectTypeDB::bind_method("draw_string", &CanvasItem::draw_string, Color(1, 1, 1, 1), -1);
	ObjectTypeDB::bind_method("draw_char", &CanvasItem::draw_char, Color(1, 1, 1, 1));
	ObjectTypeDB::bind_method("draw_set_transform", &CanvasItem::draw_set_transform);

	ObjectTypeDB::bind_method("get_transform", &CanvasItem::get_transform);
	ObjectTypeDB::bind_method("get_global_transform", &CanvasItem::get_global_transform);
	ObjectTypeDB::bind_method("get_global_transform_with_canvas", &CanvasItem::get_global_transform_with_canvas);
	ObjectTypeDB::bind_method("get_viewport_transform", &CanvasItem::get_viewport_transform);
	ObjectTypeDB::bind_method("get_viewport_rect", &CanvasItem::get_viewport_rect);
	ObjectTypeDB::bind_method("get_canvas_transform", &CanvasItem::get_canvas_transform);
	ObjectTypeDB::bind_method("get_local_mouse_pos", &CanvasItem::get_local_mouse_pos);
	ObjectTypeDB::bind_method("get_global_mouse_pos", &CanvasItem::get_global_mouse_pos);
	ObjectTypeDB::bind_method("get_canvas", &CanvasItem::get_canvas);
	ObjectTypeDB::bind_method("get_world_2d", &CanvasItem::get_world_2d);

	ObjectTypeDB::bind_method("set_material", &CanvasItem::set_material);
	// The text after the colon gives the return type; the method itself is bound as
	// "get_material", the name the material property uses below.
	ObjectTypeDB::bind_method("get_material:CanvasItemMaterial", &CanvasItem::get_material);
	ObjectTypeDB::bind_method("set_use_parent_material", &CanvasItem::set_use_parent_material);
	ObjectTypeDB::bind_method("get_use_parent_material", &CanvasItem::get_use_parent_material);
	ObjectTypeDB::bind_method("make_input_local", &CanvasItem::make_input_local);

	// This usage skips saving a value that is zero, false or null. It suits only properties whose
	// default is such a value: visible and opacity keep the ordinary usage, because an opacity of
	// 0 or a hidden item would otherwise be lost on saving.
	const int store_nz = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "visibility/visible"), "_set_visible_", "_is_visible_");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "visibility/opacity", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_opacity", "get_opacity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "visibility/self_opacity", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_self_opacity", "get_self_opacity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "visibility/behind_parent", PROPERTY_HINT_NONE, "", store_nz), "set_draw_behind_parent", "is_draw_behind_parent_enabled");
	// Usage 0 keeps the property out of saved files and the editor, while it can still be set and
	// read by name.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "visibility/on_top", PROPERTY_HINT_NONE, "", 0), "_set_on_top", "_is_on_top");
	// The labels stand for 0 to 4 in this order, so the list has to follow the numeric values of
	// the blend modes.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "visibility/blend_mode", PROPERTY_HINT_ENUM, "Mix,Add,Sub,Mul,PMAlpha", store_nz), "set_blend_mode", "get_blend_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "visibility/light_mask", PROPERTY_HINT_ALL_FLAGS, "", store_nz), "set_light_mask", "get_light_mask");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "material/material", PROPERTY_HINT_RESOURCE_TYPE, "CanvasItemMaterial", store_nz), "set_material", "get_material");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "material/use_parent", PROPERTY_HINT_NONE, "", store_nz), "set_use_parent_material", "get_use_parent_material");

	// The signals carry no arguments, so a receiver has to query the item for its new state.
	// "hide" is also a method name; signals and methods are looked up separately.
	ObjectTypeDB::add_signal(type, MethodInfo("draw"));
	ObjectTypeDB::add_signal(type, MethodInfo("visibility_changed"));
	ObjectTypeDB::add_signal(type, MethodInfo("hide"));
	ObjectTypeDB::add_signal(type, MethodInfo("item_rect_changed"));

	ObjectTypeDB::bind_integer_constant(type, "BLEND_MODE_MIX", BLEND_MODE_MIX);
	ObjectTypeDB::bind_integer_constant(type, "BLEND_MODE_ADD", BLEND_MODE_ADD);
	ObjectTypeDB::bind_integer_constant(type, "BLEND_MODE_SUB", BLEND_MODE_SUB);
	ObjectTypeDB::bind_integer_constant(type, "BLEND_MODE_MUL", BLEND_MODE_MUL);
	ObjectTypeDB::bind_integer_constant(type, "BLEND_MODE_PREMULT_ALPHA", BLEND_MODE_PREMULT_ALPHA);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_DRAW", NOTIFICATION_DRAW);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_VISIBILITY_CHANGED", NOTIFICATION_VISIBILITY_CHANGED);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_ENTER_CANVAS", NOTIFICATION_ENTER_CANVAS);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_EXIT_CANVAS", NOTIFICATION_EXIT_CANVAS);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_TRANSFORM_CHANGED", NOTIFICATION_TRANSFORM_CHANGED);
}
