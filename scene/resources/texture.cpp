/*************************************************************************/
/*  texture.cpp                                                          */
/*************************************************************************/
// The Texture base: the drawing defaults every kind inherits and the
// script-facing registration shared by all kinds.
#include "scene/resources/texture.h"

#include "core/object_type_db.h"

// Built from the virtual get_width and get_height, so a kind that overrides those reports a
// matching size here, and draw uses that same size for its rectangle.
Size2 Texture::get_size() const {
	return Size2(get_width(), get_height());
}

void Texture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose) const {
	// Drawing at the texture's own size never tiles, whatever its flags say.
	VisualServer::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, get_size()), get_rid(), false, p_modulate, p_transpose);
}

// Passes the caller's tiling choice through with the whole texture as the source; the variant with
// a source rectangle has no tiling argument.
void Texture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose) const {
	VisualServer::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, p_rect, get_rid(), p_tile, p_modulate, p_transpose);
}

void Texture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose) const {
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, get_rid(), p_src_rect, p_modulate, p_transpose);
}

// The base case has nothing to clip or shift, so both rectangles come back unchanged and the
// answer is true even for an empty region. AtlasTexture overrides this to map into its atlas and
// may answer false.
bool Texture::get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
	r_rect = p_rect;
	r_src_rect = p_src_rect;
	return true;
}

// The numbers follow the Storage enums of ImageTexture and CubeMap, which both count up from 0.
// Raw (0) and unknown values give no hint, so reordering either enum would change how its images
// are stored.
PropertyHint texture_stored_image_hint(int p_storage) {
	switch (p_storage) {
		case 1:
			return PROPERTY_HINT_IMAGE_COMPRESS_LOSSY;
		case 2:
			return PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS;
		default:
			return PROPERTY_HINT_NONE;
	}
}

void Texture::_bind_methods() {
	ObjectTypeDB::bind_method("get_width", &Texture::get_width);
	ObjectTypeDB::bind_method("get_height", &Texture::get_height);
	ObjectTypeDB::bind_method("get_size", &Texture::get_size);
	ObjectTypeDB::bind_method("get_rid", &Texture::get_rid);
	ObjectTypeDB::bind_method("has_alpha", &Texture::has_alpha);
	ObjectTypeDB::bind_method("set_flags", &Texture::set_flags);
	ObjectTypeDB::bind_method("get_flags", &Texture::get_flags);
	// C++ default arguments are not part of a method pointer, so the white modulate and the false
	// transpose are repeated here for the last two parameters. Keep them equal to the defaults in
	// the header.
	ObjectTypeDB::bind_method("draw", &Texture::draw, Color(1, 1, 1, 1), false);
	ObjectTypeDB::bind_method("draw_rect", &Texture::draw_rect, Color(1, 1, 1, 1), false);
	ObjectTypeDB::bind_method("draw_rect_region", &Texture::draw_rect_region, Color(1, 1, 1, 1), false);

	const String type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "FLAG_MIPMAPS", FLAG_MIPMAPS);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_REPEAT", FLAG_REPEAT);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_FILTER", FLAG_FILTER);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_VIDEO_SURFACE", FLAG_VIDEO_SURFACE);
	ObjectTypeDB::bind_integer_constant(type, "FLAGS_DEFAULT", FLAGS_DEFAULT);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_ANISOTROPIC_FILTER", FLAG_ANISOTROPIC_FILTER);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_CONVERT_TO_LINEAR", FLAG_CONVERT_TO_LINEAR);
}
