/*************************************************************************/
/*  sprite.cpp                                                           */
/*************************************************************************/
// Sprite and ViewportSprite; see sprite.h.
//
// Drawing keeps a fractional cell size (a sheet 33 pixels wide in two
// columns draws cells 16.5 wide) while the item rectangle works in integers
// throughout; both keep the whole-unit placement of the offset.
#include "scene/2d/sprite.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "scene/main/viewport.h"

#include <cmath>
#include <cstdint>

// NaN has to be tested first: it compares false with everything, so it would pass both range
// checks and reach the cast. The float 2147483647.0f is really 2147483648, so the largest value
// that gets to the cast is the float just below it, which fits. 2.9 gives 2 and -2.9 gives -2.
int sprite_truncate(float p_value) {
	if (std::isnan(p_value))
		return 0;
	if (p_value >= 2147483647.0f)
		return INT32_MAX;
	if (p_value <= -2147483648.0f)
		return INT32_MIN;
	return (int)p_value;
}

// Offset and shift are cut to whole units separately, not their difference: offset (10.7, -3.2)
// with shift (16, 8) gives (10 - 16, -3 - 8) = (-6, -11). Callers pass a shift already halved and
// truncated.
Point2 sprite_corner(const Point2 &p_offset, bool p_centered, int p_shift_x, int p_shift_y) {
	// Held in 64 bits so that the subtraction below cannot overflow before CLAMP sees its result.
	int64_t x = sprite_truncate(p_offset.x);
	int64_t y = sprite_truncate(p_offset.y);
	if (p_centered) {
		x = CLAMP(x - p_shift_x, (int64_t)INT32_MIN, (int64_t)INT32_MAX);
		y = CLAMP(y - p_shift_y, (int64_t)INT32_MIN, (int64_t)INT32_MAX);
	}
	return Point2(x, y);
}

namespace {

// The item rectangle of an integer-sized picture; an empty size counts as
// one unit so that editing tools can still pick the node.
Rect2 sprite_int_rect(const Point2 &p_offset, bool p_centered, int p_w, int p_h) {
	// Integer halves: a width of 33 shifts by 16, not 16.5. The corner is taken from the real
	// size, before an empty one is replaced.
	const Point2 corner = sprite_corner(p_offset, p_centered, p_w / 2, p_h / 2);
	// Both sides must be zero for the replacement; a picture of 0 by 5 keeps its zero width.
	if (p_w == 0 && p_h == 0)
		p_w = p_h = 1;
	return Rect2(corner, Size2(p_w, p_h));
}

} // namespace

// ---- Sprite ----

void Sprite::edit_set_pivot(const Point2 &p_pivot) {
	// Goes through the setter so that moving the pivot also redraws and announces the new
	// rectangle.
	set_offset(p_pivot);
}

Point2 Sprite::edit_get_pivot() const {
	return offset;
}

bool Sprite::edit_has_pivot() const {
	return true;
}

void Sprite::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || texture.is_null())
		return;

	Rect2 src;
	Size2 s;
	// The region wins over the sheet: while the flag is set, frame, hframes and vframes play no
	// part in what is drawn.
	if (region) {
		src = region_rect;
		s = region_rect.size;
	} else {
		// The setters keep both counts at 1 or more, so neither this division nor the remainder
		// below can divide by zero.
		s = texture->get_size() / Size2(hframes, vframes);
		src.size = s;
		// Row-major lookup: with 4 columns, frame 6 is column 6 % 4 = 2 and row 6 / 4 = 1, so a 16
		// by 16 cell starts at (32, 16).
		src.pos.x = float(frame % hframes) * s.x;
		src.pos.y = float(frame / hframes) * s.y;
	}

	// Just the shift is truncated, the size keeps its fraction: a cell 16.5 wide shifts by 8.25
	// cut to 8 and is still drawn 16.5 wide. get_item_rect gets the same 8 from its integer width
	// 16.
	Rect2 dst(sprite_corner(offset, centered, sprite_truncate(s.x / 2), sprite_truncate(s.y / 2)), s);
	// The corner is left alone, so a flipped picture covers the same place as an unflipped one.
	if (hflip)
		dst.size.x = -dst.size.x;
	if (vflip)
		dst.size.y = -dst.size.y;
	texture->draw_rect_region(get_canvas_item(), dst, src, modulate, false);
}

void Sprite::set_texture(const Ref<Texture> &p_texture) {
	// Besides saving a redraw, leaving here keeps "changed" from being disconnected and connected
	// again for a texture already watched.
	if (p_texture == texture)
		return;
	// The old texture must be released from the signal while the field still refers to it;
	// afterwards its changes would go on redrawing a node that no longer shows it.
	if (texture.is_valid())
		texture->disconnect("changed", this, "update");
	texture = p_texture;
	if (texture.is_valid()) {
		// Re-applying the flags pushes them to the server texture again.
		texture->set_flags(texture->get_flags());
		texture->connect("changed", this, "update");
	}
	// Reached for a null texture as well: the old picture has to vanish and the rectangle falls
	// back to one unit.
	update();
	item_rect_changed();
}

Ref<Texture> Sprite::get_texture() const {
	return texture;
}

void Sprite::set_centered(bool p_center) {
	centered = p_center;
	update();
	item_rect_changed();
}

bool Sprite::is_centered() const {
	return centered;
}

void Sprite::set_offset(const Point2 &p_offset) {
	offset = p_offset;
	update();
	item_rect_changed();
}

Point2 Sprite::get_offset() const {
	return offset;
}

// A redraw is enough here, since mirroring leaves the item rectangle as it was.
void Sprite::set_flip_h(bool p_flip) {
	hflip = p_flip;
	update();
}

bool Sprite::is_flipped_h() const {
	return hflip;
}

void Sprite::set_flip_v(bool p_flip) {
	vflip = p_flip;
	update();
}

bool Sprite::is_flipped_v() const {
	return vflip;
}

void Sprite::set_region(bool p_region) {
	if (p_region == region)
		return;
	region = p_region;
	update();
}

bool Sprite::is_region() const {
	return region;
}

void Sprite::set_region_rect(const Rect2 &p_region_rect) {
	// Compared before the assignment below overwrites the old value.
	const bool changed = region_rect != p_region_rect;
	region_rect = p_region_rect;
	// With the region flag off the rectangle is stored silently, because neither drawing nor
	// get_item_rect reads it then.
	if (region && changed) {
		update();
		item_rect_changed();
	}
}

Rect2 Sprite::get_region_rect() const {
	return region_rect;
}

void Sprite::set_frame(int p_frame) {
	// The cell count in 64 bits: two large factors would overflow an int.
	// Written unspaced: the report quotes the expression as given.
	const int64_t vframes = this->vframes;
	const int64_t hframes = this->hframes;
	// The locals hide the fields of the same name, so the product is formed in 64 bits: 100000
	// rows by 100000 columns is 10000000000, far past an int. A refused index leaves the frame as
	// it was and emits nothing.
	ERR_FAIL_INDEX(p_frame, vframes*hframes);
	if (frame != p_frame)
		item_rect_changed();
	frame = p_frame;
	// Sent after the assignment, so a handler that calls get_frame sees the new cell. It goes out
	// even when the same frame is set again.
	emit_signal("frame_changed");
}

int Sprite::get_frame() const {
	return frame;
}

void Sprite::set_vframes(int p_amount) {
	// Zero must not get through: vframes divides the texture height both when drawing and in
	// get_item_rect.
	ERR_FAIL_COND(p_amount<1);
	vframes = p_amount;
	update();
	item_rect_changed();
}

int Sprite::get_vframes() const {
	return vframes;
}

void Sprite::set_hframes(int p_amount) {
	// hframes is a divisor too, for the cell width and for finding a frame's column and row.
	ERR_FAIL_COND(p_amount<1);
	hframes = p_amount;
	update();
	item_rect_changed();
}

int Sprite::get_hframes() const {
	return hframes;
}

void Sprite::set_modulate(const Color &p_color) {
	modulate = p_color;
	update();
}

Color Sprite::get_modulate() const {
	return modulate;
}

Rect2 Sprite::get_item_rect() const {
	if (texture.is_null())
		return Rect2(0, 0, 1, 1);
	int w, h;
	if (region) {
		w = sprite_truncate(region_rect.size.x);
		h = sprite_truncate(region_rect.size.y);
	} else {
		const Size2 ts = texture->get_size();
		// Truncated first, then divided as integers: a texture 33 wide in 2 columns reports 16,
		// while the cell is drawn 16.5 wide.
		w = sprite_truncate(ts.x) / hframes;
		h = sprite_truncate(ts.y) / vframes;
	}
	return sprite_int_rect(offset, centered, w, h);
}

// The strings are the names scripts and saved scenes use, so renaming one breaks them even though
// the C++ still builds. Each property refers to its accessors by their bound names.
void Sprite::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_texture", &Sprite::set_texture);
	ObjectTypeDB::bind_method("get_texture:Texture", &Sprite::get_texture);
	ObjectTypeDB::bind_method("set_centered", &Sprite::set_centered);
	ObjectTypeDB::bind_method("is_centered", &Sprite::is_centered);
	ObjectTypeDB::bind_method("set_offset", &Sprite::set_offset);
	ObjectTypeDB::bind_method("get_offset", &Sprite::get_offset);
	ObjectTypeDB::bind_method("set_flip_h", &Sprite::set_flip_h);
	ObjectTypeDB::bind_method("is_flipped_h", &Sprite::is_flipped_h);
	ObjectTypeDB::bind_method("set_flip_v", &Sprite::set_flip_v);
	ObjectTypeDB::bind_method("is_flipped_v", &Sprite::is_flipped_v);
	ObjectTypeDB::bind_method("set_region", &Sprite::set_region);
	ObjectTypeDB::bind_method("is_region", &Sprite::is_region);
	ObjectTypeDB::bind_method("set_region_rect", &Sprite::set_region_rect);
	ObjectTypeDB::bind_method("get_region_rect", &Sprite::get_region_rect);
	ObjectTypeDB::bind_method("set_frame", &Sprite::set_frame);
	ObjectTypeDB::bind_method("get_frame", &Sprite::get_frame);
	ObjectTypeDB::bind_method("set_vframes", &Sprite::set_vframes);
	ObjectTypeDB::bind_method("get_vframes", &Sprite::get_vframes);
	ObjectTypeDB::bind_method("set_hframes", &Sprite::set_hframes);
	ObjectTypeDB::bind_method("get_hframes", &Sprite::get_hframes);
	ObjectTypeDB::bind_method("set_modulate", &Sprite::set_modulate);
	ObjectTypeDB::bind_method("get_modulate", &Sprite::get_modulate);

	ObjectTypeDB::add_signal(type, MethodInfo("frame_changed"));

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "flip_h"), "set_flip_h", "is_flipped_h");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "flip_v"), "set_flip_v", "is_flipped_v");
	// Both counts are registered ahead of "frame" because set_frame checks against their product;
	// a loader applying properties in this order has the sheet's size before the index arrives.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "vframes"), "set_vframes", "get_vframes");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "hframes"), "set_hframes", "get_hframes");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "frame"), "set_frame", "get_frame");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "region"), "set_region", "is_region");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::RECT2, "region_rect"), "set_region_rect", "get_region_rect");
}

Sprite::Sprite() {
}

// ---- ViewportSprite ----

void ViewportSprite::edit_set_pivot(const Point2 &p_pivot) {
	set_offset(p_pivot);
}

Point2 ViewportSprite::edit_get_pivot() const {
	return offset;
}

bool ViewportSprite::edit_has_pivot() const {
	return true;
}

// Drops the signal connection before the reference, which is needed to reach the texture. With
// nothing attached it does nothing, so it may be called repeatedly, as when the node leaves the
// tree after a failed attach.
void ViewportSprite::_detach() {
	if (texture.is_null())
		return;
	texture->disconnect("changed", this, "update");
	texture = Ref<Texture>();
}

// Resolves the path and takes the viewport's render target; on failure
// nothing stays attached.
void ViewportSprite::_attach() {
	// Callers make sure nothing is attached at this point: set_viewport_path detaches first, and
	// leaving the tree has detached before the node can enter again. Without that, the old
	// target's connection would be left behind.
	Node *n = get_node(viewport_path);
	ERR_FAIL_COND(!n);
	Viewport *vp = Object::cast_to<Viewport>(n);
	ERR_FAIL_COND(!vp);
	texture = vp->get_render_target_texture();
	if (texture.is_valid())
		texture->connect("changed", this, "update");
	// The rectangle grows from the one-unit placeholder to the size of the render target.
	item_rect_changed();
}

// Attachment lasts as long as the stay in the tree: the path is resolved on entry and the target
// let go on exit, while the path itself is kept for the next entry.
void ViewportSprite::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			if (!viewport_path.is_empty())
				_attach();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			_detach();
		} break;
		case NOTIFICATION_DRAW: {
			if (texture.is_null())
				break;
			const Size2 ts = texture->get_size();
			const int w = sprite_truncate(ts.x);
			const int h = sprite_truncate(ts.y);
			// Source and destination share the same whole size, so the picture is not scaled. A
			// 320 by 240 target centred at offset (0, 0) is drawn from (-160, -120).
			const Rect2 dst(sprite_corner(offset, centered, w / 2, h / 2), Size2(w, h));
			texture->draw_rect_region(get_canvas_item(), dst, Rect2(0, 0, w, h), modulate, false);
		} break;
	}
}

void ViewportSprite::set_viewport_path(const NodePath &p_viewport) {
	viewport_path = p_viewport;
	update();
	// Outside the tree the path is just remembered; the enter-tree notification resolves it later.
	if (!is_inside_tree())
		return;
	// Done before the new path is looked at, so an empty or unresolvable path leaves the node
	// blank and not showing the former viewport.
	_detach();
	if (viewport_path.is_empty())
		return;
	_attach();
}

NodePath ViewportSprite::get_viewport_path() const {
	return viewport_path;
}

void ViewportSprite::set_centered(bool p_center) {
	centered = p_center;
	update();
	item_rect_changed();
}

bool ViewportSprite::is_centered() const {
	return centered;
}

void ViewportSprite::set_offset(const Point2 &p_offset) {
	offset = p_offset;
	update();
	item_rect_changed();
}

Point2 ViewportSprite::get_offset() const {
	return offset;
}

void ViewportSprite::set_modulate(const Color &p_color) {
	modulate = p_color;
	update();
}

Color ViewportSprite::get_modulate() const {
	return modulate;
}

Rect2 ViewportSprite::get_item_rect() const {
	if (texture.is_null())
		return Rect2(0, 0, 1, 1);
	const Size2 ts = texture->get_size();
	return sprite_int_rect(offset, centered, sprite_truncate(ts.x), sprite_truncate(ts.y));
}

void ViewportSprite::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_viewport_path", &ViewportSprite::set_viewport_path);
	ObjectTypeDB::bind_method("get_viewport_path", &ViewportSprite::get_viewport_path);
	ObjectTypeDB::bind_method("set_centered", &ViewportSprite::set_centered);
	ObjectTypeDB::bind_method("is_centered", &ViewportSprite::is_centered);
	ObjectTypeDB::bind_method("set_offset", &ViewportSprite::set_offset);
	ObjectTypeDB::bind_method("get_offset", &ViewportSprite::get_offset);
	ObjectTypeDB::bind_method("set_modulate", &ViewportSprite::set_modulate);
	ObjectTypeDB::bind_method("get_modulate", &ViewportSprite::get_modulate);

	// The property is named "viewport", without the "_path" of its accessors; that shorter name is
	// the one by which it is looked up.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::NODE_PATH, "viewport"), "set_viewport_path", "get_viewport_path");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
}

ViewportSprite::ViewportSprite() {
}
