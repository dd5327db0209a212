/*************************************************************************/
/*  animated_sprite.cpp                                                  */
/*************************************************************************/
// SpriteFrames and AnimatedSprite; see animated_sprite.h.
#include "scene/2d/animated_sprite.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "scene/2d/sprite.h"

// ---- SpriteFrames ----

void SpriteFrames::add_frame(const Ref<Texture> &p_frame, int p_at_pos) {
	// With three frames, position 1 inserts before the second one, while 3 and -1 both fail the
	// test and append.
	if (p_at_pos >= 0 && p_at_pos < frames.size())
		frames.insert(p_at_pos, p_frame);
	else
		frames.push_back(p_frame);
	// Reaches the _res_changed of every AnimatedSprite connected to this list, which then clamps
	// its index and redraws.
	emit_changed();
}

int SpriteFrames::get_frame_count() const {
	return frames.size();
}

Ref<Texture> SpriteFrames::get_frame(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, frames.size(), Ref<Texture>());
	return frames[p_idx];
}

// Since no signal goes out, a node showing this frame picks up the new texture only at its next
// redraw.
void SpriteFrames::set_frame(int p_idx, const Ref<Texture> &p_frame) {
	ERR_FAIL_INDEX(p_idx, frames.size());
	frames.set(p_idx, p_frame);
}

void SpriteFrames::remove_frame(int p_idx) {
	frames.remove(p_idx);
	emit_changed();
}

void SpriteFrames::clear() {
	frames.clear();
	emit_changed();
}

// Makes the list exactly as long as the array, so entries keep their index and an entry that is no
// texture still takes up its place. Used for the stored "frames" property and sends no change
// signal.
void SpriteFrames::_set_frames(const Array &p_frames) {
	frames.resize(p_frames.size());
	for (int i = 0; i < frames.size(); i++)
		frames.set(i, p_frames[i]); // not a texture: a null frame
}

// Null frames are written out as well, so _set_frames restores the same indices.
Array SpriteFrames::_get_frames() const {
	Array a;
	for (int i = 0; i < frames.size(); i++)
		a.push_back(frames[i]);
	return a;
}

void SpriteFrames::_bind_methods() {
	const StringName type = get_type_static();

	// The bound default of -1 matches the header's and means append.
	ObjectTypeDB::bind_method("add_frame", &SpriteFrames::add_frame, -1);
	ObjectTypeDB::bind_method("get_frame_count", &SpriteFrames::get_frame_count);
	ObjectTypeDB::bind_method("get_frame", &SpriteFrames::get_frame);
	ObjectTypeDB::bind_method("set_frame", &SpriteFrames::set_frame);
	ObjectTypeDB::bind_method("remove_frame", &SpriteFrames::remove_frame);
	ObjectTypeDB::bind_method("clear", &SpriteFrames::clear);
	ObjectTypeDB::bind_method("_set_frames", &SpriteFrames::_set_frames);
	ObjectTypeDB::bind_method("_get_frames", &SpriteFrames::_get_frames);

	// The usage flags are spelled out here instead of taking the default set; the accessors are
	// the underscored pair that converts the whole list to and from an Array.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::ARRAY, "frames", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK | PROPERTY_USAGE_STORE_IF_NONZERO), "_set_frames", "_get_frames");
}

SpriteFrames::SpriteFrames() {
}

// ---- AnimatedSprite ----

void AnimatedSprite::edit_set_pivot(const Point2 &p_pivot) {
	// Goes through set_offset, so moving the pivot also redraws and announces the changed
	// rectangle.
	set_offset(p_pivot);
}

Point2 AnimatedSprite::edit_get_pivot() const {
	return offset;
}

bool AnimatedSprite::edit_has_pivot() const {
	return true;
}

Ref<Texture> AnimatedSprite::_current_texture() const {
	// The range test is needed even though set_frame clamps: with an empty list the index rests at
	// 0, and 0 >= 0 ends here with null instead of an error report from get_frame.
	if (frames.is_null() || frame < 0 || frame >= frames->get_frame_count())
		return Ref<Texture>();
	return frames->get_frame(frame);
}

void AnimatedSprite::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	const Ref<Texture> t = _current_texture();
	if (t.is_null())
		return;
	const Size2 ts = t->get_size();
	// The same size and corner steps as in get_item_rect; change both together, or the reported
	// rectangle no longer matches the picture.
	const int w = sprite_truncate(ts.x);
	const int h = sprite_truncate(ts.y);
	// The halves are integer divisions, so a frame 5 units wide is centred with 2, which keeps the
	// corner on whole units.
	Rect2 dst(sprite_corner(offset, centered, w / 2, h / 2), Size2(w, h));
	// A flip is passed on as a negative width or height, while the corner stays where it was
	// computed.
	if (hflip)
		dst.size.x = -dst.size.x;
	if (vflip)
		dst.size.y = -dst.size.y;
	t->draw_rect(get_canvas_item(), dst, false, modulate, false);
}

void AnimatedSprite::set_sprite_frames(const Ref<SpriteFrames> &p_frames) {
	// The old list must be let go before the reference is replaced, or its later changes would
	// still reach this node. Setting the same list again disconnects and reconnects it, leaving
	// one connection.
	if (frames.is_valid())
		frames->disconnect("changed", this, "_res_changed");
	frames = p_frames;
	if (frames.is_valid())
		frames->connect("changed", this, "_res_changed");
	// Without a list the index returns to 0 silently. With one, set_frame clamps the old index and
	// emits "frame_changed" only if it had to move.
	if (frames.is_null())
		frame = 0;
	else
		set_frame(frame);
	// Needed because set_frame returns early when the index stays the same, though the texture
	// behind it may differ.
	update();
}

Ref<SpriteFrames> AnimatedSprite::get_sprite_frames() const {
	return frames;
}

void AnimatedSprite::set_frame(int p_frame) {
	if (frames.is_null())
		return;
	const int count = frames->get_frame_count();
	// The upper bound goes first so that an empty list works: count - 1 is -1, which the next test
	// lifts to 0. With three frames, 7 becomes 2 and -4 becomes 0.
	if (p_frame >= count)
		p_frame = count - 1;
	if (p_frame < 0)
		p_frame = 0;
	if (p_frame == frame)
		return;
	// Stored before the signal, so a handler calling get_frame reads the new index.
	frame = p_frame;
	update();
	emit_signal("frame_changed");
}

int AnimatedSprite::get_frame() const {
	return frame;
}

// Called by name through the list's "changed" signal. The extra update covers a change that leaves
// the index alone but puts another texture under it, such as an insertion before it.
void AnimatedSprite::_res_changed() {
	set_frame(frame);
	update();
}

// Centring and offset move the rectangle, so both setters announce it besides redrawing; flips and
// modulate only alter the drawing and just redraw.
void AnimatedSprite::set_centered(bool p_center) {
	centered = p_center;
	update();
	item_rect_changed();
}

bool AnimatedSprite::is_centered() const {
	return centered;
}

void AnimatedSprite::set_offset(const Point2 &p_offset) {
	offset = p_offset;
	update();
	item_rect_changed();
}

Point2 AnimatedSprite::get_offset() const {
	return offset;
}

void AnimatedSprite::set_flip_h(bool p_flip) {
	hflip = p_flip;
	update();
}

bool AnimatedSprite::is_flipped_h() const {
	return hflip;
}

void AnimatedSprite::set_flip_v(bool p_flip) {
	vflip = p_flip;
	update();
}

bool AnimatedSprite::is_flipped_v() const {
	return vflip;
}

void AnimatedSprite::set_modulate(const Color &p_color) {
	modulate = p_color;
	update();
}

Color AnimatedSprite::get_modulate() const {
	return modulate;
}

Rect2 AnimatedSprite::get_item_rect() const {
	const Ref<Texture> t = _current_texture();
	if (t.is_null())
		return Node2D::get_item_rect();
	const Size2 ts = t->get_size();
	int w = sprite_truncate(ts.x);
	int h = sprite_truncate(ts.y);
	const Point2 corner = sprite_corner(offset, centered, w / 2, h / 2);
	if (w == 0 && h == 0)
		w = h = 1;
	return Rect2(corner, Size2(w, h));
}

void AnimatedSprite::_bind_methods() {
	const StringName type = get_type_static();
	const int store_nz = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;

	ObjectTypeDB::bind_method("set_sprite_frames", &AnimatedSprite::set_sprite_frames);
	ObjectTypeDB::bind_method("get_sprite_frames:SpriteFrames", &AnimatedSprite::get_sprite_frames);
	ObjectTypeDB::bind_method("set_centered", &AnimatedSprite::set_centered);
	ObjectTypeDB::bind_method("is_centered", &AnimatedSprite::is_centered);
	ObjectTypeDB::bind_method("set_offset", &AnimatedSprite::set_offset);
	ObjectTypeDB::bind_method("get_offset", &AnimatedSprite::get_offset);
	ObjectTypeDB::bind_method("set_flip_h", &AnimatedSprite::set_flip_h);
	ObjectTypeDB::bind_method("is_flipped_h", &AnimatedSprite::is_flipped_h);
	ObjectTypeDB::bind_method("set_flip_v", &AnimatedSprite::set_flip_v);
	ObjectTypeDB::bind_method("is_flipped_v", &AnimatedSprite::is_flipped_v);
	ObjectTypeDB::bind_method("set_frame", &AnimatedSprite::set_frame);
	ObjectTypeDB::bind_method("get_frame", &AnimatedSprite::get_frame);
	ObjectTypeDB::bind_method("set_modulate", &AnimatedSprite::set_modulate);
	ObjectTypeDB::bind_method("get_modulate", &AnimatedSprite::get_modulate);
	// Must stay bound under this exact name, which set_sprite_frames uses to connect.
	ObjectTypeDB::bind_method("_res_changed", &AnimatedSprite::_res_changed);

	ObjectTypeDB::add_signal(type, MethodInfo("frame_changed"));

	// "frames" before "frame": a restored index is clamped against the list.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "frames", PROPERTY_HINT_RESOURCE_TYPE, "SpriteFrames", store_nz), "set_sprite_frames", "get_sprite_frames");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "frame", PROPERTY_HINT_NONE, "", store_nz), "set_frame", "get_frame");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "offset", PROPERTY_HINT_NONE, "", store_nz), "set_offset", "get_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "flip_h"), "set_flip_h", "is_flipped_h");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "flip_v"), "set_flip_v", "is_flipped_v");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
}

AnimatedSprite::AnimatedSprite() {
}
