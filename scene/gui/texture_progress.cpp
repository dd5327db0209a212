/*************************************************************************/
/*  texture_progress.cpp                                                 */
/*************************************************************************/
// Minimum size and drawing of the textured progress bar.
#include "scene/gui/texture_progress.h"

#include "core/object_type_db.h"

// Sizes and paints a bar from three stacked textures, each of them optional. Drawing goes from
// back to front, and the middle texture is cut to the fraction of the range reached so far. The
// minimum size comes from the first texture set, in the order under, over, progress, so each
// setter reports a possible size change along with the redraw.
Size2 TextureProgress::get_minimum_size() const {
	if (under.is_valid())
		return under->get_size();
	if (over.is_valid())
		return over->get_size();
	if (progress.is_valid())
		return progress->get_size();
	// With no texture at all the bar still claims one pixel each way instead of vanishing from the
	// layout.
	return Size2(1, 1);
}

void TextureProgress::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	if (under.is_valid())
		draw_texture(under, Point2());
	if (progress.is_valid()) {
		Size2 s = progress->get_size();
		// A 200 pixel wide texture at unit value 0.25 gives a part 50 wide at full height.
		Rect2 part(0, 0, (float)(s.x * get_unit_value()), s.y);
		// The same rectangle serves as target and source, so the texture is uncovered from the
		// left and not squeezed.
		draw_texture_rect_region(progress, part, part);
	}
	if (over.is_valid())
		draw_texture(over, Point2());
}

void TextureProgress::set_under_texture(const Ref<Texture> &p_texture) {
	under = p_texture;
	update();
	minimum_size_changed();
}

Ref<Texture> TextureProgress::get_under_texture() const { return under; }

void TextureProgress::set_progress_texture(const Ref<Texture> &p_texture) {
	progress = p_texture;
	update();
	minimum_size_changed();
}

Ref<Texture> TextureProgress::get_progress_texture() const { return progress; }

void TextureProgress::set_over_texture(const Ref<Texture> &p_texture) {
	over = p_texture;
	update();
	minimum_size_changed();
}

Ref<Texture> TextureProgress::get_over_texture() const { return over; }

void TextureProgress::_bind_methods() {
	ObjectTypeDB::bind_method("set_under_texture", &TextureProgress::set_under_texture);
	ObjectTypeDB::bind_method("get_under_texture", &TextureProgress::get_under_texture);
	ObjectTypeDB::bind_method("set_progress_texture", &TextureProgress::set_progress_texture);
	ObjectTypeDB::bind_method("get_progress_texture", &TextureProgress::get_progress_texture);
	ObjectTypeDB::bind_method("set_over_texture", &TextureProgress::set_over_texture);
	ObjectTypeDB::bind_method("get_over_texture", &TextureProgress::get_over_texture);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "texture/under", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_under_texture", "get_under_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "texture/over", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_over_texture", "get_over_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "texture/progress", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_progress_texture", "get_progress_texture");
}

TextureProgress::TextureProgress() {}
