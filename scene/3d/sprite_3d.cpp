/*************************************************************************/
/*  sprite_3d.cpp                                                        */
/*************************************************************************/
#include "scene/3d/sprite_3d.h"

#include "core/core_string_names.h"
#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/scene_string_names.h"

/* ---------------------------------------------------------------------- */
/*  Rebuilds and the colour chain                                         */
/* ---------------------------------------------------------------------- */

void SpriteBase3D::_queue_update() {
	// Merges requests: set_offset, set_opacity and set_axis called in a row queue a single
	// deferred rebuild, which then sees all three values.
	if (pending_update)
		return;
	pending_update = true;
	call_deferred(SceneStringNames::get_singleton()->_im_update);
}

void SpriteBase3D::_im_update() {
	_draw();
	// Cleared after the drawing, so a request made from inside _draw does not queue another
	// rebuild.
	pending_update = false;
}

void SpriteBase3D::_propagate_color_changed() {
	// A dirty sprite can end the walk here because everything below it is dirty as well: marking
	// goes down the whole branch, and _get_color_accum cleans a sprite only after its parents.
	if (color_dirty)
		return;
	_mark_color_changed();
}

// Marks without the early return of _propagate_color_changed. A change of parent needs this, since
// a sprite that is already dirty must still queue its rebuild and reach its children.
void SpriteBase3D::_mark_color_changed() {
	color_dirty = true;
	_queue_update();
	for (List<SpriteBase3D *>::Element *E = children.front(); E; E = E->next())
		E->get()->_propagate_color_changed();
}

Color SpriteBase3D::_get_color_accum() {
	if (!color_dirty)
		return color_accum;
	// Works up the chain, refreshing dirty parents on the way; a sprite without a sprite parent
	// starts from white. With a parent red of 0.5 and an own red of 0.5 the result is 0.25.
	// Opacity is not part of this product.
	color_accum = parent_sprite ? parent_sprite->_get_color_accum() : Color(1, 1, 1, 1);
	color_accum.r *= modulate.r;
	color_accum.g *= modulate.g;
	color_accum.b *= modulate.b;
	color_accum.a *= modulate.a;
	color_dirty = false;
	return color_accum;
}

void SpriteBase3D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// Linked first, then marked: the cached colour must be taken
			// again from the new chain (a rebuild before linking would bake
			// in the chain the sprite had before).
			SpriteBase3D *ps = get_parent() ? Object::cast_to<SpriteBase3D>(get_parent()) : nullptr;
			// Only a direct parent counts: another kind of node in between starts a new colour
			// chain.
			if (ps) {
				parent_sprite = ps;
				// The list element is kept so that leaving the tree can erase this entry without
				// searching for it.
				pI = ps->children.push_back(this);
			}
			_mark_color_changed();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (parent_sprite) {
				parent_sprite->children.erase(pI);
				pI = nullptr;
				parent_sprite = nullptr;
				// The cached colour still contains the old parent's, so it is taken again from
				// white. A sprite that had no sprite parent has nothing to redo.
				_mark_color_changed();
			}
		} break;
	}
}

/* ---------------------------------------------------------------------- */
/*  The quad                                                              */
/* ---------------------------------------------------------------------- */

Point2i SpriteBase3D::_frame_offset(const Point2i &p_size) const {
	// The offset is cut to whole pixels towards zero: 2.7 becomes 2 and -2.7 becomes -2.
	Point2i ofs(int(offset.x), int(offset.y));
	if (centered) {
		// Integer halves keep the corner on a whole pixel: a width of 5 moves it by -2, so the
		// quad runs from -2 to 3.
		ofs.x -= p_size.x / 2;
		ofs.y -= p_size.y / 2;
	}
	return ofs;
}

// Adds one textured quad to the immediate and records its bounding box. The caller must have
// cleared the immediate and ruled out a zero p_tsize, which the texture coordinates are divided
// by.
void SpriteBase3D::_draw_quad(const Ref<Texture> &p_texture, const Vector2 &p_tsize, const Rect2 &p_src_rect, const Point2i &p_size) {
	VisualServer *vs = VisualServer::get_singleton();
	const Point2i ofs = _frame_offset(p_size);
	const Rect2 dst_rect(Point2(ofs.x, ofs.y), Size2(p_size.x, p_size.y));
	Rect2 final_rect;
	Rect2 final_src_rect;
	// The texture may adjust both rectangles, so everything below uses the final ones. False means
	// there is nothing to draw.
	if (!p_texture->get_rect_region(dst_rect, p_src_rect, final_rect, final_src_rect))
		return;
	if (final_rect.size.x == 0 || final_rect.size.y == 0)
		return;

	Color color = _get_color_accum();
	// Opacity is applied to this local copy, so it fades this sprite alone, while modulate also
	// reaches the child sprites.
	color.a *= opacity;

	const float p = pixel_size;
	// Corners run around the quad from the upper left, with y pointing up. For a rectangle at
	// (-32, -32) of size 64 and a pixel size of 0.01, the first is (-0.32, 0.32) and the third
	// (0.32, -0.32).
	const Vector2 vertices[4] = {
		Vector2(final_rect.pos.x * p, (final_rect.pos.y + final_rect.size.y) * p),
		Vector2((final_rect.pos.x + final_rect.size.x) * p, (final_rect.pos.y + final_rect.size.y) * p),
		Vector2((final_rect.pos.x + final_rect.size.x) * p, final_rect.pos.y * p),
		Vector2(final_rect.pos.x * p, final_rect.pos.y * p),
	};
	// Same corner order as the vertices, scaled to 0..1. A 32 by 32 source at (32, 0) in a 64 by
	// 64 texture spans 0.5 to 1 across and 0 to 0.5 down.
	Vector2 uvs[4] = {
		final_src_rect.pos / p_tsize,
		(final_src_rect.pos + Vector2(final_src_rect.size.x, 0)) / p_tsize,
		(final_src_rect.pos + final_src_rect.size) / p_tsize,
		(final_src_rect.pos + Vector2(0, final_src_rect.size.y)) / p_tsize,
	};
	// Flipping exchanges texture coordinates and leaves the corners in place, so the shape, its
	// winding and the bounding box do not change. With both flips the image is turned by 180
	// degrees.
	if (hflip) {
		SWAP(uvs[0], uvs[1]);
		SWAP(uvs[2], uvs[3]);
	}
	if (vflip) {
		SWAP(uvs[0], uvs[3]);
		SWAP(uvs[1], uvs[2]);
	}

	Vector3 normal;
	normal[axis] = 1.0;

	// ALPHA_CUT_DISABLED leaves both of the last two arguments false.
	const RID mat = vs->material_2d_get(flags[FLAG_SHADED], flags[FLAG_TRANSPARENT], alpha_cut == ALPHA_CUT_DISCARD, alpha_cut == ALPHA_CUT_OPAQUE_PREPASS);
	vs->immediate_set_material(immediate, mat);
	// A fan of four vertices makes two triangles, which is why the corners must stay in order
	// around the edge.
	vs->immediate_begin(immediate, VisualServer::PRIMITIVE_TRIANGLE_FAN, p_texture->get_rid());

	// Picks the two axes that span the quad. For Z this gives X and Y directly. For X the swap
	// puts the width on Z and the height on Y; for Y it puts the width on X and the height on Z.
	int x_axis = (axis + 1) % 3;
	int y_axis = (axis + 2) % 3;
	if (axis != Vector3::AXIS_Z)
		SWAP(x_axis, y_axis);

	AABB box;
	for (int i = 0; i < 4; i++) {
		Vector2 v = vertices[i];
		// One direction is mirrored so that the image reads the right way round when seen from the
		// positive side of the axis, and the winding matches the Z case. With axis X, a corner at
		// (0.32, 0.16) lands at (0, 0.16, -0.32).
		if (axis == Vector3::AXIS_X)
			v.x = -v.x;
		else if (axis == Vector3::AXIS_Y)
			v.y = -v.y;
		Vector3 vtx;
		vtx[x_axis] = v.x;
		vtx[y_axis] = v.y;
		// Normal, colour and texture coordinate come before the vertex, which takes on the values
		// current at that moment.
		vs->immediate_normal(immediate, normal);
		vs->immediate_color(immediate, color);
		vs->immediate_uv(immediate, uvs[i]);
		vs->immediate_vertex(immediate, vtx);
		// The first corner starts the box. Growing a default box instead would pull in the origin:
		// a quad from x = 1 to 2 would report 0 to 2.
		if (i == 0)
			box = AABB(vtx, Vector3());
		else
			box.expand_to(vtx);
	}
	aabb = box;
	vs->immediate_end(immediate);
}

/* ---------------------------------------------------------------------- */
/*  Settings                                                              */
/* ---------------------------------------------------------------------- */

void SpriteBase3D::set_centered(bool p_center) {
	centered = p_center;
	_queue_update();
}

// Whether the value is a number and finite: a NaN or infinite size or
// offset would make the bounding box NaN.
static bool sprite_3d_finite(float p_v) {
	return is_finite(p_v);
}

void SpriteBase3D::set_offset(const Point2 &p_offset) {
	// Both coordinates are checked before anything is stored, so a rejected offset leaves the old
	// one in place.
	ERR_FAIL_COND(!sprite_3d_finite(p_offset.x) || !sprite_3d_finite(p_offset.y));
	offset = p_offset;
	_queue_update();
}

void SpriteBase3D::set_flip_h(bool p_flip) {
	hflip = p_flip;
	_queue_update();
}

void SpriteBase3D::set_flip_v(bool p_flip) {
	vflip = p_flip;
	_queue_update();
}

void SpriteBase3D::set_modulate(const Color &p_color) {
	modulate = p_color;
	_propagate_color_changed();
	// Still needed after the propagation, which returns without queuing anything when the colour
	// is already dirty.
	_queue_update();
}

void SpriteBase3D::set_opacity(float p_amount) {
	opacity = p_amount;
	// Child sprites need no rebuild, as opacity does not enter the accumulated colour.
	_queue_update();
}

void SpriteBase3D::set_pixel_size(float p_amount) {
	// Only finiteness is checked; the editor's range below is not enforced here.
	ERR_FAIL_COND(!sprite_3d_finite(p_amount));
	pixel_size = p_amount;
	_queue_update();
}

void SpriteBase3D::set_axis(int p_axis) {
	// The rebuild indexes the normal and the vertex with it.
	ERR_FAIL_INDEX(p_axis, 3);
	axis = Vector3::Axis(p_axis);
	_queue_update();
}

void SpriteBase3D::set_draw_flag(DrawFlags p_flag, bool p_enable) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	flags[p_flag] = p_enable;
	_queue_update();
}

bool SpriteBase3D::get_draw_flag(DrawFlags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void SpriteBase3D::set_alpha_cut_mode(AlphaCutMode p_mode) {
	ERR_FAIL_INDEX(p_mode, 3);
	alpha_cut = p_mode;
	_queue_update();
}

// Reports no triangles whatever flags are asked for, so callers that gather faces get nothing from
// a sprite.
DVector<Face3> SpriteBase3D::get_faces(uint32_t) const {
	return DVector<Face3>();
}

void SpriteBase3D::_bind_methods() {
	ObjectTypeDB::bind_method("set_centered", &SpriteBase3D::set_centered);
	ObjectTypeDB::bind_method("is_centered", &SpriteBase3D::is_centered);
	ObjectTypeDB::bind_method("set_offset", &SpriteBase3D::set_offset);
	ObjectTypeDB::bind_method("get_offset", &SpriteBase3D::get_offset);
	ObjectTypeDB::bind_method("set_flip_h", &SpriteBase3D::set_flip_h);
	ObjectTypeDB::bind_method("is_flipped_h", &SpriteBase3D::is_flipped_h);
	ObjectTypeDB::bind_method("set_flip_v", &SpriteBase3D::set_flip_v);
	ObjectTypeDB::bind_method("is_flipped_v", &SpriteBase3D::is_flipped_v);
	ObjectTypeDB::bind_method("set_modulate", &SpriteBase3D::set_modulate);
	ObjectTypeDB::bind_method("get_modulate", &SpriteBase3D::get_modulate);
	ObjectTypeDB::bind_method("set_opacity", &SpriteBase3D::set_opacity);
	ObjectTypeDB::bind_method("get_opacity", &SpriteBase3D::get_opacity);
	ObjectTypeDB::bind_method("set_pixel_size", &SpriteBase3D::set_pixel_size);
	ObjectTypeDB::bind_method("get_pixel_size", &SpriteBase3D::get_pixel_size);
	ObjectTypeDB::bind_method("set_axis", &SpriteBase3D::set_axis);
	ObjectTypeDB::bind_method("get_axis", &SpriteBase3D::get_axis);
	ObjectTypeDB::bind_method("set_draw_flag", &SpriteBase3D::set_draw_flag);
	ObjectTypeDB::bind_method("get_draw_flag", &SpriteBase3D::get_draw_flag);
	ObjectTypeDB::bind_method("set_alpha_cut_mode", &SpriteBase3D::set_alpha_cut_mode);
	ObjectTypeDB::bind_method("get_alpha_cut_mode", &SpriteBase3D::get_alpha_cut_mode);
	ObjectTypeDB::bind_method("get_item_rect", &SpriteBase3D::get_item_rect);
	// These two are reached by name, through the changed signal of textures and frames and through
	// call_deferred, so they must stay bound under the names used there.
	ObjectTypeDB::bind_method("_queue_update", &SpriteBase3D::_queue_update);
	ObjectTypeDB::bind_method("_im_update", &SpriteBase3D::_im_update);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "flip_h"), "set_flip_h", "is_flipped_h");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "flip_v"), "set_flip_v", "is_flipped_v");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "opacity", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_opacity", "get_opacity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "pixel_size", PROPERTY_HINT_RANGE, "0.0001,128,0.0001"), "set_pixel_size", "get_pixel_size");
	// The position of a label is the stored number, so X, Y and Z have to stand for 0, 1 and 2 in
	// this order.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "axis", PROPERTY_HINT_ENUM, "X-Axis,Y-Axis,Z-Axis"), "set_axis", "get_axis");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "flags/transparent"), "set_draw_flag", "get_draw_flag", FLAG_TRANSPARENT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "flags/shaded"), "set_draw_flag", "get_draw_flag", FLAG_SHADED);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "flags/alpha_cut", PROPERTY_HINT_ENUM, "Disabled,Discard,Opaque Pre-Pass"), "set_alpha_cut_mode", "get_alpha_cut_mode");

	ObjectTypeDB::bind_integer_constant(type, "FLAG_TRANSPARENT", FLAG_TRANSPARENT);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_SHADED", FLAG_SHADED);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_MAX", FLAG_MAX);
	ObjectTypeDB::bind_integer_constant(type, "ALPHA_CUT_DISABLED", ALPHA_CUT_DISABLED);
	ObjectTypeDB::bind_integer_constant(type, "ALPHA_CUT_DISCARD", ALPHA_CUT_DISCARD);
	ObjectTypeDB::bind_integer_constant(type, "ALPHA_CUT_OPAQUE_PREPASS", ALPHA_CUT_OPAQUE_PREPASS);
}

SpriteBase3D::SpriteBase3D() {
	// Made once and kept until the destructor frees it; rebuilds clear and refill the same
	// immediate.
	immediate = VisualServer::get_singleton()->immediate_create();
	set_base(immediate);
}

SpriteBase3D::~SpriteBase3D() {
	VisualServer::get_singleton()->free(immediate);
}

/* ---------------------------------------------------------------------- */
/*  Sprite3D                                                              */
/* ---------------------------------------------------------------------- */

void Sprite3D::_frame_rect(const Vector2 &p_tsize, Point2i &r_size, Rect2 &r_src) const {
	// A region takes the place of the frame grid: frame, hframes and vframes play no part while it
	// is on. Its position and size are cut to whole pixels.
	if (region) {
		r_size = Point2i(int(region_rect.size.x), int(region_rect.size.y));
		r_src = Rect2(Point2(int(region_rect.pos.x), int(region_rect.pos.y)), Size2(r_size.x, r_size.y));
	} else {
		// Cells have whole pixel sizes, so a width of 100 with 3 columns gives 33 and leaves the
		// last pixel column unused.
		r_size = Point2i(int(p_tsize.x) / hframes, int(p_tsize.y) / vframes);
		// Frames count along the rows first. With 4 columns of 32 by 32 cells, frame 5 is column 1
		// of row 1, so its source starts at (32, 32).
		r_src = Rect2(Point2(r_size.x * (frame % hframes), r_size.y * (frame / hframes)), Size2(r_size.x, r_size.y));
	}
}

void Sprite3D::_draw() {
	// Cleared before any early return, so removing the texture also removes the old quad.
	VisualServer::get_singleton()->immediate_clear(get_immediate());
	if (texture.is_null())
		return;
	const Vector2 tsize = texture->get_size();
	if (tsize.x == 0 || tsize.y == 0)
		return;
	Point2i s;
	Rect2 src_rect;
	_frame_rect(tsize, s, src_rect);
	_draw_quad(texture, tsize, src_rect, s);
}

// Measured in texture pixels: neither pixel_size nor the axis is applied. Without a texture a 1 by
// 1 rectangle stands in.
Rect2 Sprite3D::get_item_rect() const {
	if (texture.is_null())
		return Rect2(0, 0, 1, 1);
	Point2i s;
	Rect2 src_rect;
	_frame_rect(texture->get_size(), s, src_rect);
	const Point2i ofs = _frame_offset(s);
	if (s == Point2i())
		s = Point2i(1, 1);
	return Rect2(Point2(ofs.x, ofs.y), Size2(s.x, s.y));
}

void Sprite3D::set_texture(const Ref<Texture> &p_texture) {
	// Besides saving a rebuild, this keeps the changed signal from being connected twice for the
	// same texture.
	if (p_texture == texture)
		return;
	if (texture.is_valid())
		texture->disconnect(CoreStringNames::get_singleton()->changed, this, SceneStringNames::get_singleton()->_queue_update);
	texture = p_texture;
	if (texture.is_valid()) {
		texture->set_flags(texture->get_flags());
		texture->connect(CoreStringNames::get_singleton()->changed, this, SceneStringNames::get_singleton()->_queue_update);
	}
	_queue_update();
}

void Sprite3D::set_region(bool p_region) {
	if (p_region == region)
		return;
	region = p_region;
	_queue_update();
}

void Sprite3D::set_region_rect(const Rect2 &p_region_rect) {
	ERR_FAIL_COND(!sprite_3d_finite(p_region_rect.pos.x) || !sprite_3d_finite(p_region_rect.pos.y) || !sprite_3d_finite(p_region_rect.size.x) || !sprite_3d_finite(p_region_rect.size.y));
	// Compared before the old rectangle is overwritten. A change made while the region is off is
	// only stored, and set_region queues the rebuild when it is turned on.
	const bool changed = region_rect != p_region_rect;
	region_rect = p_region_rect;
	if (region && changed)
		_queue_update();
}

void Sprite3D::set_frame(int p_frame) {
	// The cell count in 64 bits, as Sprite counts it: two large factors
	// would overflow an int. Written unspaced: the report quotes it.
	const int64_t vframes = this->vframes;
	const int64_t hframes = this->hframes;
	// With 4 columns and 2 rows, frames 0 to 7 pass.
	ERR_FAIL_INDEX(p_frame, vframes*hframes);
	frame = p_frame;
	_queue_update();
	// Sent on each accepted call, even when the frame stays the same, unlike in AnimatedSprite3D.
	emit_signal(SceneStringNames::get_singleton()->frame_changed);
}

void Sprite3D::set_vframes(int p_amount) {
	// _frame_rect divides by this count, so zero must not get in; set_hframes keeps the same rule.
	ERR_FAIL_COND(p_amount<1);
	vframes = p_amount;
	_queue_update();
}

void Sprite3D::set_hframes(int p_amount) {
	ERR_FAIL_COND(p_amount<1);
	hframes = p_amount;
	_queue_update();
}

void Sprite3D::_bind_methods() {
	ObjectTypeDB::bind_method("set_texture", &Sprite3D::set_texture);
	ObjectTypeDB::bind_method("get_texture", &Sprite3D::get_texture);
	ObjectTypeDB::bind_method("set_region", &Sprite3D::set_region);
	ObjectTypeDB::bind_method("is_region", &Sprite3D::is_region);
	ObjectTypeDB::bind_method("set_region_rect", &Sprite3D::set_region_rect);
	ObjectTypeDB::bind_method("get_region_rect", &Sprite3D::get_region_rect);
	ObjectTypeDB::bind_method("set_frame", &Sprite3D::set_frame);
	ObjectTypeDB::bind_method("get_frame", &Sprite3D::get_frame);
	ObjectTypeDB::bind_method("set_vframes", &Sprite3D::set_vframes);
	ObjectTypeDB::bind_method("get_vframes", &Sprite3D::get_vframes);
	ObjectTypeDB::bind_method("set_hframes", &Sprite3D::set_hframes);
	ObjectTypeDB::bind_method("get_hframes", &Sprite3D::get_hframes);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	// The grid counts are listed ahead of frame because set_frame checks against the current grid:
	// with 1 by 1 cells, a frame of 5 would be refused.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "vframes"), "set_vframes", "get_vframes");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "hframes"), "set_hframes", "get_hframes");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "frame"), "set_frame", "get_frame");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "region"), "set_region", "is_region");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::RECT2, "region_rect"), "set_region_rect", "get_region_rect");
	ObjectTypeDB::add_signal(type, MethodInfo("frame_changed"));
}

/* ---------------------------------------------------------------------- */
/*  AnimatedSprite3D                                                      */
/* ---------------------------------------------------------------------- */

Ref<Texture> AnimatedSprite3D::_current_texture() const {
	// The range is tested on each use, since the frame count belongs to the shared resource and
	// may change after the frame was chosen.
	if (frames.is_null() || frame < 0 || frame >= frames->get_frame_count())
		return Ref<Texture>();
	return frames->get_frame(frame);
}

void AnimatedSprite3D::_draw() {
	VisualServer::get_singleton()->immediate_clear(get_immediate());
	const Ref<Texture> tex = _current_texture();
	if (tex.is_null())
		return;
	const Vector2 tsize = tex->get_size();
	if (tsize.x == 0 || tsize.y == 0)
		return;
	// The whole texture is the source here; there is no grid or region.
	const Point2i s(int(tsize.x), int(tsize.y));
	_draw_quad(tex, tsize, Rect2(Point2(), Size2(s.x, s.y)), s);
}

Rect2 AnimatedSprite3D::get_item_rect() const {
	const Ref<Texture> tex = _current_texture();
	if (tex.is_null())
		return Rect2(0, 0, 1, 1);
	Point2i s(int(tex->get_size().x), int(tex->get_size().y));
	const Point2i ofs = _frame_offset(s);
	// Only a size of zero in both directions is replaced, and after the offset was worked out from
	// the real size.
	if (s == Point2i())
		s = Point2i(1, 1);
	return Rect2(Point2(ofs.x, ofs.y), Size2(s.x, s.y));
}

void AnimatedSprite3D::set_sprite_frames(const Ref<SpriteFrames> &p_sprite_frames) {
	if (p_sprite_frames == frames)
		return;
	if (frames.is_valid())
		frames->disconnect(CoreStringNames::get_singleton()->changed, this, SceneStringNames::get_singleton()->_queue_update);
	frames = p_sprite_frames;
	if (frames.is_valid())
		frames->connect(CoreStringNames::get_singleton()->changed, this, SceneStringNames::get_singleton()->_queue_update);
	// A frame outside the new set goes back to the first: frame 7 with a set of 4 becomes 0. No
	// frame_changed is sent for this.
	if (frames.is_null() || frame >= frames->get_frame_count())
		frame = 0;
	_queue_update();
}

void AnimatedSprite3D::set_frame(int p_frame) {
	// Without a frame set the call is dropped silently and the number is not remembered, so the
	// frames must be set first.
	if (frames.is_null())
		return;
	ERR_FAIL_INDEX(p_frame, frames->get_frame_count());
	if (frame == p_frame)
		return;
	// Stored before the signal goes out, so listeners that read the frame get the new one.
	frame = p_frame;
	_queue_update();
	emit_signal(SceneStringNames::get_singleton()->frame_changed);
}

void AnimatedSprite3D::_bind_methods() {
	ObjectTypeDB::bind_method("set_sprite_frames", &AnimatedSprite3D::set_sprite_frames);
	ObjectTypeDB::bind_method("get_sprite_frames", &AnimatedSprite3D::get_sprite_frames);
	ObjectTypeDB::bind_method("set_frame", &AnimatedSprite3D::set_frame);
	ObjectTypeDB::bind_method("get_frame", &AnimatedSprite3D::get_frame);

	const StringName type = get_type_static();
	// Listed before frame, as set_frame has an effect only once the frames are there.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "frames", PROPERTY_HINT_RESOURCE_TYPE, "SpriteFrames"), "set_sprite_frames", "get_sprite_frames");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "frame"), "set_frame", "get_frame");
	ObjectTypeDB::add_signal(type, MethodInfo("frame_changed"));
}
