/*************************************************************************/
/*  atlas_texture.cpp                                                    */
/*************************************************************************/
// AtlasTexture: a region of another texture, drawn as region draws of that
// texture. The margin lets a trimmed region stand for its untrimmed image:
// sizes include it and drawing offsets the region by it.
#include "scene/resources/texture.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"

void AtlasTexture::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("atex", get_type_static());
}

void AtlasTexture::set_atlas(const Ref<Texture> &p_atlas) {
	// An atlas that is this texture, or draws it, would make every size
	// query and draw recurse for ever.
	ERR_FAIL_COND(texture_draws(p_atlas.ptr(), this));
	atlas = p_atlas;
	emit_changed();
}

Ref<Texture> AtlasTexture::get_atlas() const {
	return atlas;
}

// Whether a region and a margin are numbers of pixels an int holds: each
// of their components, and the width and height they add up to (as
// get_width and get_height add them), strictly within ±2^31, the bound of
// ImageTexture's and LargeTexture's sizes. The conversion of a NaN, an
// infinity or 1e30 to an int is undefined.
static bool atlas_texture_fits(const Rect2 &p_region, const Rect2 &p_margin) {
	const float limit = 2147483648.0f; // 2^31, exact in a float
	const float values[] = {
		p_region.pos.x, p_region.pos.y, p_region.size.x, p_region.size.y,
		p_margin.pos.x, p_margin.pos.y, p_margin.size.x, p_margin.size.y,
		p_region.size.width + p_margin.size.width, p_region.size.height + p_margin.size.height
	};
	for (const float value : values) {
		if (!(value > -limit && value < limit))
			return false;
	}
	return true;
}

void AtlasTexture::set_region(const Rect2 &p_region) {
	ERR_FAIL_COND(!atlas_texture_fits(p_region, margin));
	region = p_region;
	emit_changed();
}

Rect2 AtlasTexture::get_region() const {
	return region;
}

void AtlasTexture::set_margin(const Rect2 &p_margin) {
	ERR_FAIL_COND(!atlas_texture_fits(region, p_margin));
	margin = p_margin;
	emit_changed();
}

Rect2 AtlasTexture::get_margin() const {
	return margin;
}

int AtlasTexture::get_width() const {
	if (region.size.width == 0)
		return atlas.is_valid() ? atlas->get_width() : 1;
	return int(region.size.width + margin.size.width);
}

int AtlasTexture::get_height() const {
	if (region.size.height == 0)
		return atlas.is_valid() ? atlas->get_height() : 1;
	return int(region.size.height + margin.size.height);
}

RID AtlasTexture::get_rid() const {
	return atlas.is_valid() ? atlas->get_rid() : RID();
}

bool AtlasTexture::has_alpha() const {
	return atlas.is_valid() ? atlas->has_alpha() : false;
}

void AtlasTexture::set_flags(uint32_t p_flags) {
	// The flags belong to the atlas, shared by every region cut from it.
	if (atlas.is_valid())
		atlas->set_flags(p_flags);
}

uint32_t AtlasTexture::get_flags() const {
	return atlas.is_valid() ? atlas->get_flags() : 0;
}

Rect2 AtlasTexture::_full_region() const {
	Rect2 rc = region;
	if (rc.size.width == 0)
		rc.size.width = atlas->get_width();
	if (rc.size.height == 0)
		rc.size.height = atlas->get_height();
	return rc;
}

void AtlasTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose) const {
	if (atlas.is_null())
		return;
	const Rect2 rc = _full_region();
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(p_pos + margin.pos, rc.size), atlas->get_rid(), rc, p_modulate, p_transpose);
}

void AtlasTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose) const {
	if (atlas.is_null())
		return;
	const Rect2 rc = _full_region();
	// Scale against the untrimmed image as drawn. A zero region axis stands
	// for the whole atlas, so the resolved region is the divisor: the stored
	// zero would leave only the margin, and with no margin a division by 0.
	const Size2 whole = rc.size + margin.size;
	if (whole.x == 0 || whole.y == 0)
		return;
	const Vector2 scale = p_rect.size / whole;
	// p_tile is not used: an atlas region is always stretched.
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(p_rect.pos + margin.pos * scale, rc.size * scale), atlas->get_rid(), rc, p_modulate, p_transpose);
}

bool AtlasTexture::_region_rects(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
	if (atlas.is_null())
		return false;
	// p_src_rect is in the untrimmed image; move it into atlas space.
	const Rect2 src(p_src_rect.pos + (region.pos - margin.pos), p_src_rect.size);
	const Rect2 clipped = region.clip(src);
	if (clipped.size == Size2())
		return false;
	Vector2 ofs = clipped.pos - src.pos;
	const Vector2 scale = p_rect.size / p_src_rect.size;
	// A mirrored axis keeps the cut-away border on the correct side.
	if (scale.x < 0)
		ofs.x = -(ofs.x + margin.size.x - 2 * margin.pos.x);
	if (scale.y < 0)
		ofs.y = -(ofs.y + margin.size.y - 2 * margin.pos.y);
	r_rect = Rect2(p_rect.pos + ofs * scale, clipped.size * scale);
	r_src_rect = clipped;
	return true;
}

void AtlasTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose) const {
	Rect2 dst, src;
	if (!_region_rects(p_rect, p_src_rect, dst, src))
		return;
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, dst, atlas->get_rid(), src, p_modulate, p_transpose);
}

bool AtlasTexture::get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
	return _region_rects(p_rect, p_src_rect, r_rect, r_src_rect);
}

void AtlasTexture::_bind_methods() {
	ObjectTypeDB::bind_method("set_atlas", &AtlasTexture::set_atlas);
	ObjectTypeDB::bind_method("get_atlas:Texture", &AtlasTexture::get_atlas);
	ObjectTypeDB::bind_method("set_region", &AtlasTexture::set_region);
	ObjectTypeDB::bind_method("get_region", &AtlasTexture::get_region);
	ObjectTypeDB::bind_method("set_margin", &AtlasTexture::set_margin);
	ObjectTypeDB::bind_method("get_margin", &AtlasTexture::get_margin);

	const String type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "atlas", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_atlas", "get_atlas");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::RECT2, "region"), "set_region", "get_region");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::RECT2, "margin"), "set_margin", "get_margin");
}
