/*************************************************************************/
/*  large_texture.cpp                                                    */
/*************************************************************************/
// LargeTexture: pieces placed at offsets inside one declared size, drawn
// piece by piece through each piece's own texture. The whole state is one
// array property: [offset, texture]... followed by the size.
#include "scene/resources/texture.h"

#include "core/object_type_db.h"

void LargeTexture::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("ltex", get_type_static());
}

// Tells whether drawing p_texture would end up drawing p_other, by following atlases to their
// source and large textures to their pieces. If large texture A holds an atlas cut from large
// texture B, the answer for (A, B) is true, so adding A to B is refused. Without that refusal,
// drawing would recurse without end.
bool texture_draws(const Texture *p_texture, const Texture *p_other) {
	if (!p_texture)
		return false;
	if (p_texture == p_other)
		return true;
	if (const AtlasTexture *atlas = Object::cast_to<AtlasTexture>(p_texture))
		return texture_draws(atlas->get_atlas().ptr(), p_other);
	if (const LargeTexture *large = Object::cast_to<LargeTexture>(p_texture)) {
		for (int i = 0; i < large->get_piece_count(); i++) {
			if (texture_draws(large->get_piece_texture(i).ptr(), p_other))
				return true;
		}
	}
	return false;
}

// Returns the new piece's index, or -1 when the texture is null or would make this texture contain
// itself. Later pieces are drawn after earlier ones, so they land on top where they overlap.
int LargeTexture::add_piece(const Point2 &p_offset, const Ref<Texture> &p_texture) {
	ERR_FAIL_COND_V(p_texture.is_null(), -1);
	ERR_FAIL_COND_V(texture_draws(p_texture.ptr(), this), -1);
	Piece p;
	p.offset = p_offset;
	p.texture = p_texture;
	pieces.push_back(p);
	return pieces.size() - 1;
}

void LargeTexture::set_piece_offset(int p_idx, const Point2 &p_offset) {
	ERR_FAIL_INDEX(p_idx, pieces.size());
	pieces[p_idx].offset = p_offset;
}

void LargeTexture::set_piece_texture(int p_idx, const Ref<Texture> &p_texture) {
	ERR_FAIL_INDEX(p_idx, pieces.size());
	// Every query and draw uses each piece's texture without looking, so a
	// null one is refused here as add_piece refuses it.
	ERR_FAIL_COND(p_texture.is_null());
	// The same cycle check as in add_piece: replacing a texture can close a loop just as adding
	// one can.
	ERR_FAIL_COND(texture_draws(p_texture.ptr(), this));
	pieces[p_idx].texture = p_texture;
}

// The range test is written as a negated "inside" so that NaN, for which the comparisons are
// false, is refused too. Fractions are cut off: 100.9 becomes 100. A refused size leaves the old
// one in place.
void LargeTexture::set_size(const Size2 &p_size) {
	// Pixels, as ints: NaN, infinity or 1e30 is no size.
	ERR_FAIL_COND(!(p_size.x > -2147483648.0f && p_size.x < 2147483648.0f && p_size.y > -2147483648.0f && p_size.y < 2147483648.0f));
	size = Size2i(int(p_size.x), int(p_size.y));
}

void LargeTexture::clear() {
	pieces.clear();
	size = Size2i();
}

int LargeTexture::get_piece_count() const {
	return pieces.size();
}

Vector2 LargeTexture::get_piece_offset(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, pieces.size(), Vector2());
	return pieces[p_idx].offset;
}

Ref<Texture> LargeTexture::get_piece_texture(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, pieces.size(), Ref<Texture>());
	return pieces[p_idx].texture;
}

// Two pieces give five elements: offset, texture, offset, texture, size. _set_data relies on this
// layout.
Array LargeTexture::_get_data() const {
	Array arr;
	for (int i = 0; i < pieces.size(); i++) {
		arr.push_back(pieces[i].offset);
		arr.push_back(pieces[i].texture);
	}
	arr.push_back(Size2(size.width, size.height));
	return arr;
}

void LargeTexture::_set_data(const Array &p_array) {
	ERR_FAIL_COND(p_array.size()<1);
	// Pairs plus one size always make an odd count. Both checks run before clear, so a malformed
	// array leaves the current pieces alone.
	ERR_FAIL_COND(!(p_array.size()&1));
	clear();
	for (int i = 0; i < p_array.size() - 1; i += 2) {
		// A pair that add_piece refuses is left out while the rest are still added, so the pieces
		// after it get lower indices than in the array.
		add_piece(p_array[i], Ref<Texture>(p_array[i + 1]));
	}
	set_size(p_array[p_array.size() - 1]);
}

int LargeTexture::get_width() const {
	return size.width;
}

int LargeTexture::get_height() const {
	return size.height;
}

// No single server texture holds the whole image, so the RID is empty. Users have to go through
// the draw methods, which forward to the pieces.
RID LargeTexture::get_rid() const {
	return RID();
}

bool LargeTexture::has_alpha() const {
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].texture->has_alpha())
			return true;
	}
	return false;
}

// The pieces are shared references, so the new flags also show wherever else those textures are
// used.
void LargeTexture::set_flags(uint32_t p_flags) {
	for (int i = 0; i < pieces.size(); i++) {
		pieces[i].texture->set_flags(p_flags);
	}
}

// Answers for the first piece only; the others may differ if their flags were set separately.
uint32_t LargeTexture::get_flags() const {
	if (pieces.size() == 0)
		return 0;
	return pieces[0].texture->get_flags();
}

void LargeTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose) const {
	for (int i = 0; i < pieces.size(); i++) {
		pieces[i].texture->draw(p_canvas_item, p_pos + pieces[i].offset, p_modulate, p_transpose);
	}
}

// Scales offsets and piece sizes by the same factor. With a declared size of 200x100 drawn into
// 400x100, the scale is (2, 1), and a 100x100 piece at (100, 0) lands at (200, 0) as 200x100. The
// zero check above the division keeps it defined.
void LargeTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose) const {
	if (size.width == 0 || size.height == 0)
		return;
	const Vector2 scale = p_rect.size / Size2(size.width, size.height);
	for (int i = 0; i < pieces.size(); i++) {
		const Piece &p = pieces[i];
		// Pieces are stretched as parts of one image; tiling would show seams.
		p.texture->draw_rect(p_canvas_item, Rect2(p_rect.pos + p.offset * scale, p.texture->get_size() * scale), false, p_modulate, p_transpose);
	}
}

void LargeTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose) const {
	if (p_src_rect.size.width == 0 || p_src_rect.size.height == 0)
		return;
	const Vector2 scale = p_rect.size / p_src_rect.size;
	for (int i = 0; i < pieces.size(); i++) {
		const Piece &p = pieces[i];
		const Rect2 area(p.offset, p.texture->get_size());
		// Pieces outside the requested region add no command.
		if (!p_src_rect.intersects(area))
			continue;
		// Example: source (50, 0) of 100x100 drawn at (0, 0) as 200x200 gives scale 2. For a
		// 100x100 piece at (100, 0) the shared part is (100, 0) of 50x100, the target is (100, 0)
		// of 100x200, and the piece's own source rectangle starts at (0, 0).
		const Rect2 part = area.clip(p_src_rect);
		const Rect2 dst(p_rect.pos + (part.pos - p_src_rect.pos) * scale, part.size * scale);
		p.texture->draw_rect_region(p_canvas_item, dst, Rect2(part.pos - p.offset, part.size), p_modulate, p_transpose);
	}
}

void LargeTexture::_bind_methods() {
	ObjectTypeDB::bind_method("add_piece", &LargeTexture::add_piece);
	ObjectTypeDB::bind_method("set_piece_offset", &LargeTexture::set_piece_offset);
	ObjectTypeDB::bind_method("set_piece_texture", &LargeTexture::set_piece_texture);
	ObjectTypeDB::bind_method("set_size", &LargeTexture::set_size);
	ObjectTypeDB::bind_method("clear", &LargeTexture::clear);
	ObjectTypeDB::bind_method("get_piece_count", &LargeTexture::get_piece_count);
	ObjectTypeDB::bind_method("get_piece_offset", &LargeTexture::get_piece_offset);
	ObjectTypeDB::bind_method("get_piece_texture:Texture", &LargeTexture::get_piece_texture);
	ObjectTypeDB::bind_method("_set_data", &LargeTexture::_set_data);
	ObjectTypeDB::bind_method("_get_data", &LargeTexture::_get_data);

	// The usage flags name storage and network but not the editor, and this one property carries
	// both the pieces and the size.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::ARRAY, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK), "_set_data", "_get_data");
}
