/*************************************************************************/
/*  style_box.cpp                                                        */
/*************************************************************************/
#include "scene/resources/style_box.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/visual_server.h"

// ---- StyleBox --------------------------------------------------------------

bool StyleBox::test_mask(const Point2 &p_point, const Rect2 &p_rect) const {
	// The whole rectangle counts as hit, and neither argument is looked at; a style with a finer
	// outline overrides this, as StyleBoxImageMask does.
	return true;
}

void StyleBox::set_default_margin(Margin p_margin, float p_value) {
	ERR_FAIL_INDEX(p_margin, 4);
	// get_margin tests for "below 0", which is false for a NaN, so a stored NaN would pass as a
	// set margin and spread into every sum made from it.
	ERR_FAIL_COND(Math::is_nan(p_value));
	margin[p_margin] = p_value;
	emit_changed();
}

// Gives the raw setting, so an unset side reads as a negative number here; layout code wants
// get_margin, which resolves it.
float StyleBox::get_default_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0.0);
	return margin[p_margin];
}

// Resolves one side on its own. With a style margin of 3, a stored -1 gives 3, a stored 0 gives 0
// and a stored 10 gives 10.
float StyleBox::get_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0.0);
	// 0 is a valid setting that hides a larger style margin; only a
	// negative value means "not set".
	if (margin[p_margin] < 0)
		return get_style_margin(p_margin);
	return margin[p_margin];
}

Size2 StyleBox::get_minimum_size() const {
	// Each side falls back separately, so set and unset margins mix: on a flat box with a border
	// of 3, left set to 10 and right unset, the width is 10 + 3 = 13.
	return Size2(get_margin(MARGIN_LEFT) + get_margin(MARGIN_RIGHT), get_margin(MARGIN_TOP) + get_margin(MARGIN_BOTTOM));
}

Point2 StyleBox::get_offset() const {
	return Point2(get_margin(MARGIN_LEFT), get_margin(MARGIN_TOP));
}

Size2 StyleBox::get_center_size() const {
	return Size2();
}

void StyleBox::register_custom_data_to_otdb() {
	// The same text that get_base_extension returns in the header; the two have to change
	// together.
	ObjectTypeDB::add_resource_base_extension("sbx", get_type_static());
}

void StyleBox::_bind_methods() {
	// Bound once, for the base: the method is virtual, so a call through this binding reaches the
	// override of the concrete style.
	ObjectTypeDB::bind_method("test_mask", &StyleBox::test_mask);
	ObjectTypeDB::bind_method("set_default_margin", &StyleBox::set_default_margin);
	ObjectTypeDB::bind_method("get_default_margin", &StyleBox::get_default_margin);
	ObjectTypeDB::bind_method("get_margin", &StyleBox::get_margin);
	ObjectTypeDB::bind_method("get_minimum_size", &StyleBox::get_minimum_size);
	ObjectTypeDB::bind_method("get_center_size", &StyleBox::get_center_size);
	ObjectTypeDB::bind_method("get_offset", &StyleBox::get_offset);
	ObjectTypeDB::bind_method("draw", &StyleBox::draw);

	// The four sides share one setter and getter, told apart by the trailing index. The getter is
	// the raw one on purpose: get_margin would report the style's margin for an unset side, and
	// writing that value back would turn it into a fixed setting. The range starts at -1 so that
	// "unset" can be chosen.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "content_margin/left", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_LEFT);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "content_margin/right", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_RIGHT);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "content_margin/top", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_TOP);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "content_margin/bottom", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_BOTTOM);
}

StyleBox::StyleBox() {
	// Unset on all sides, so a new box follows its style's margins until one is set; 0 here would
	// hide them.
	for (int i = 0; i < 4; i++)
		margin[i] = -1;
}

// A band size for the nine-patch and mask margins: written so that a NaN
// fails the test as well as a negative size.
#define STYLE_BOX_CHECK_BAND(m_size) ERR_FAIL_COND(!(m_size >= 0))

// ---- StyleBoxTexture -------------------------------------------------------

float StyleBoxTexture::get_style_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0.0);
	// By default the content starts where the unstretched bands end; a content margin set in the
	// base overrides this side by side.
	return patch_margin[p_margin];
}

void StyleBoxTexture::set_texture(RES p_texture) {
	texture = p_texture;
	emit_changed();
}

RES StyleBoxTexture::get_texture() const {
	return texture;
}

void StyleBoxTexture::set_margin_size(Margin p_margin, float p_size) {
	ERR_FAIL_INDEX(p_margin, 4);
	STYLE_BOX_CHECK_BAND(p_size);
	// This band has two uses: it cuts the nine-patch in draw and, on sides without a content
	// margin, it also sets the content margin. A change can therefore alter get_minimum_size as
	// well as the picture.
	patch_margin[p_margin] = p_size;
	emit_changed();
}

float StyleBoxTexture::get_margin_size(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0.0);
	return patch_margin[p_margin];
}

void StyleBoxTexture::set_expand_margin_size(Margin p_expand_margin, float p_size) {
	ERR_FAIL_INDEX(p_expand_margin, 4);
	STYLE_BOX_CHECK_BAND(p_size);
	// Read by draw alone; the minimum size and the content offset stay as they were.
	expand_margin[p_expand_margin] = p_size;
	emit_changed();
}

float StyleBoxTexture::get_expand_margin_size(Margin p_expand_margin) const {
	ERR_FAIL_INDEX_V(p_expand_margin, 4, 0.0);
	return expand_margin[p_expand_margin];
}

void StyleBoxTexture::set_draw_center(bool p_draw) {
	draw_center = p_draw;
	emit_changed();
}

bool StyleBoxTexture::get_draw_center() const {
	return draw_center;
}

Size2 StyleBoxTexture::get_center_size() const {
	if (texture.is_null())
		return Size2();
	// Subtracts the margins in effect, not the patch bands. For a 32 x 32 texture with bands of 8
	// the result is 16 x 16; setting the left content margin to 20 makes the width 32 - 20 - 8 =
	// 4.
	return texture->get_size() - get_minimum_size();
}

void StyleBoxTexture::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	if (texture.is_null())
		return;
	// Only the drawing grows: get_margin ignores the expand margins, so a
	// shadow does not move a control's content.
	Rect2 r = p_rect;
	// The origin moves by the left and top margins, so the size has to grow by both margins of an
	// axis for the far edge to move too. For x = 10, width 100, left 4 and right 6: x becomes 6
	// and the width 110, so the right edge goes from 110 to 116.
	r.pos.x -= expand_margin[MARGIN_LEFT];
	r.pos.y -= expand_margin[MARGIN_TOP];
	r.size.x += expand_margin[MARGIN_LEFT] + expand_margin[MARGIN_RIGHT];
	r.size.y += expand_margin[MARGIN_TOP] + expand_margin[MARGIN_BOTTOM];
	// The bands go over as two corner pairs, (left, top) and then (right, bottom), not in the
	// order of the Margin index. They are not enlarged by the expand margins; just the target
	// rectangle is.
	VisualServer::get_singleton()->canvas_item_add_style_box(p_canvas_item, r, texture->get_rid(),
			Vector2(patch_margin[MARGIN_LEFT], patch_margin[MARGIN_TOP]),
			Vector2(patch_margin[MARGIN_RIGHT], patch_margin[MARGIN_BOTTOM]), draw_center, Color(1, 1, 1, 1));
}

void StyleBoxTexture::_bind_methods() {
	ObjectTypeDB::bind_method("set_texture", &StyleBoxTexture::set_texture);
	// The property below refers to this method as "get_texture", without the part after the colon.
	ObjectTypeDB::bind_method("get_texture:Texture", &StyleBoxTexture::get_texture);
	ObjectTypeDB::bind_method("set_margin_size", &StyleBoxTexture::set_margin_size);
	ObjectTypeDB::bind_method("get_margin_size", &StyleBoxTexture::get_margin_size);
	ObjectTypeDB::bind_method("set_expand_margin_size", &StyleBoxTexture::set_expand_margin_size);
	ObjectTypeDB::bind_method("get_expand_margin_size", &StyleBoxTexture::get_expand_margin_size);
	ObjectTypeDB::bind_method("set_draw_center", &StyleBoxTexture::set_draw_center);
	ObjectTypeDB::bind_method("get_draw_center", &StyleBoxTexture::get_draw_center);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	// These ranges start at 0, unlike the content margins: the setters refuse a negative size, as
	// a band has no "unset" state.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "margin/left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_LEFT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "margin/right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_RIGHT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "margin/top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_TOP);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "margin/bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_BOTTOM);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "expand_margin/left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_LEFT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "expand_margin/right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_RIGHT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "expand_margin/top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_TOP);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "expand_margin/bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_BOTTOM);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "get_draw_center");
}

StyleBoxTexture::StyleBoxTexture() {
	// With bands of 0 the entire texture is centre patch, and the style asks for no content
	// margin.
	for (int i = 0; i < 4; i++) {
		expand_margin[i] = 0;
		patch_margin[i] = 0;
	}
	draw_center = true;
}

// ---- StyleBoxFlat ----------------------------------------------------------

float StyleBoxFlat::get_style_margin(Margin p_margin) const {
	// The rings are equally thick on all sides, so the side does not matter. Content without
	// margins of its own starts just inside the frame.
	return border_size;
}

void StyleBoxFlat::set_bg_color(const Color &p_color) {
	bg_color = p_color;
	emit_changed();
}

Color StyleBoxFlat::get_bg_color() const {
	return bg_color;
}

void StyleBoxFlat::set_light_color(const Color &p_color) {
	light_color = p_color;
	emit_changed();
}

Color StyleBoxFlat::get_light_color() const {
	return light_color;
}

void StyleBoxFlat::set_dark_color(const Color &p_color) {
	dark_color = p_color;
	emit_changed();
}

Color StyleBoxFlat::get_dark_color() const {
	return dark_color;
}

void StyleBoxFlat::set_border_size(int p_size) {
	// Also moves the content on sides without a content margin: a border of 3 gives a box with no
	// margins set a minimum size of 6 x 6.
	border_size = p_size;
	emit_changed();
}

int StyleBoxFlat::get_border_size() const {
	return border_size;
}

void StyleBoxFlat::set_border_blend(bool p_blend) {
	blend = p_blend;
	emit_changed();
}

bool StyleBoxFlat::get_border_blend() const {
	return blend;
}

void StyleBoxFlat::set_draw_center(bool p_draw) {
	draw_center = p_draw;
	emit_changed();
}

bool StyleBoxFlat::get_draw_center() const {
	return draw_center;
}

Size2 StyleBoxFlat::get_center_size() const {
	return Size2();
}

namespace {

// A border colour ring p_ring of p_rings moved towards the fill: each
// product is divided before the two terms are added, in float, so the
// outermost ring keeps the pure colour; alpha stays as stored.
Color style_box_flat_fade(const Color &p_c, const Color &p_bg, int p_ring, int p_rings) {
	// Floats, because dividing the int counts would drop the fraction. The divisor is at least 1:
	// draw calls this only inside its ring loop, where p_ring is below p_rings.
	const float b = p_rings;
	const float keep = p_rings - p_ring;
	const float i = p_ring;
	Color c = p_c;
	// For ring 1 of 4, from 0.8 towards a fill of 0.6: 3 * 0.8 / 4 + 1 * 0.6 / 4 = 0.6 + 0.15 =
	// 0.75. The last ring, 3, gives 0.65, so the fade stops one step short of the fill colour.
	c.r = (keep * p_c.r) / b + (i * p_bg.r) / b;
	c.g = (keep * p_c.g) / b + (i * p_bg.g) / b;
	c.b = (keep * p_c.b) / b + (i * p_bg.b) / b;
	return c;
}

} // namespace

// Works from the outside in: each pass frames r with four one-pixel strips and then shrinks it,
// and what is left of r becomes the centre. A 10 x 6 box with a border of 2 gets rings at 10 x 6
// and 8 x 4 and a 6 x 2 centre. With a border of 4 the rings end after the 6 x 2 one, as the next
// size would be 4 x 0, and no centre is drawn.
void StyleBoxFlat::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	VisualServer *vs = VisualServer::get_singleton();
	// Position and size truncated apart, not the corners.
	Rect2i r(p_rect);
	// Rings stop once the rectangle has no room left, and so does the
	// centre: a zero or negative size covers nothing of the box (the visual
	// server would take it as a rectangle flipped out of it), and a border
	// of ten million would otherwise cost forty million rectangles a draw.
	for (int i = 0; i < border_size && r.size.x > 0 && r.size.y > 0; i++) {
		// Fresh copies for each ring: the fade is worked out from the stored colours and the ring
		// number, so it does not build up from one ring to the next.
		Color light = light_color;
		Color dark = dark_color;
		if (blend) {
			// Scaled by the full border_size, not by the number of rings that fit, so a small box
			// shows just the outer part of the fade.
			light = style_box_flat_fade(light_color, bg_color, i, border_size);
			dark = style_box_flat_fade(dark_color, bg_color, i, border_size);
		}
		// Light edges last: the top-right and bottom-left corners show them.
		vs->canvas_item_add_rect(p_canvas_item, Rect2(r.pos.x, r.pos.y + r.size.y - 1, r.size.x, 1), dark);
		// The strips lie inside r, hence the - 1 on the far edges. They overlap at the corners,
		// where the later strip covers the earlier one.
		vs->canvas_item_add_rect(p_canvas_item, Rect2(r.pos.x + r.size.x - 1, r.pos.y, 1, r.size.y), dark);
		vs->canvas_item_add_rect(p_canvas_item, Rect2(r.pos.x, r.pos.y, r.size.x, 1), light);
		vs->canvas_item_add_rect(p_canvas_item, Rect2(r.pos.x, r.pos.y, 1, r.size.y), light);
		// One pixel in from each edge: the origin moves by 1 and the size drops by 2, one for each
		// of the two opposite sides. An odd size such as 1 goes to -1, which is why the loop tests
		// for "above 0" and not for "not 0".
		r.pos.x += 1;
		r.pos.y += 1;
		r.size.x -= 2;
		r.size.y -= 2;
	}
	// r is the inside of the last ring by now, so the fill does not paint over the frame. With no
	// border it is the whole truncated rectangle.
	if (draw_center && r.size.x > 0 && r.size.y > 0)
		vs->canvas_item_add_rect(p_canvas_item, Rect2(r), bg_color);
}

void StyleBoxFlat::_bind_methods() {
	ObjectTypeDB::bind_method("set_bg_color", &StyleBoxFlat::set_bg_color);
	ObjectTypeDB::bind_method("get_bg_color", &StyleBoxFlat::get_bg_color);
	ObjectTypeDB::bind_method("set_light_color", &StyleBoxFlat::set_light_color);
	ObjectTypeDB::bind_method("get_light_color", &StyleBoxFlat::get_light_color);
	ObjectTypeDB::bind_method("set_dark_color", &StyleBoxFlat::set_dark_color);
	ObjectTypeDB::bind_method("get_dark_color", &StyleBoxFlat::get_dark_color);
	ObjectTypeDB::bind_method("set_border_size", &StyleBoxFlat::set_border_size);
	ObjectTypeDB::bind_method("get_border_size", &StyleBoxFlat::get_border_size);
	ObjectTypeDB::bind_method("set_border_blend", &StyleBoxFlat::set_border_blend);
	ObjectTypeDB::bind_method("get_border_blend", &StyleBoxFlat::get_border_blend);
	ObjectTypeDB::bind_method("set_draw_center", &StyleBoxFlat::set_draw_center);
	ObjectTypeDB::bind_method("get_draw_center", &StyleBoxFlat::get_draw_center);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "bg_color"), "set_bg_color", "get_bg_color");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "light_color"), "set_light_color", "get_light_color");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "dark_color"), "set_dark_color", "get_dark_color");
	// The range is a hint for the editor; the setter stores any int, so draw has to cope with
	// values outside it.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "border_size", PROPERTY_HINT_RANGE, "0,4096"), "set_border_size", "get_border_size");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "border_blend"), "set_border_blend", "get_border_blend");
	// The property is named "draw_bg" while its methods say draw_center; code that goes by the
	// property name has to use "draw_bg".
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "draw_bg"), "set_draw_center", "get_draw_center");
}

// Starts as a plain grey fill. Blending is on but shows nothing until border_size is above 0, and
// the frame looks the same on all sides until the light and dark colours differ.
StyleBoxFlat::StyleBoxFlat() :
		bg_color(0.6, 0.6, 0.6, 1.0),
		light_color(0.8, 0.8, 0.8, 1.0),
		dark_color(0.8, 0.8, 0.8, 1.0),
		border_size(0),
		draw_center(true),
		blend(true) {}

// ---- StyleBoxImageMask -----------------------------------------------------

float StyleBoxImageMask::get_style_margin(Margin p_margin) const {
	// The mask affects hit tests alone, so neither the image nor its bands take room from the
	// content.
	return 0;
}

void StyleBoxImageMask::set_image(const Image &p_image) {
	image = p_image;
}

Image StyleBoxImageMask::get_image() const {
	return image;
}

void StyleBoxImageMask::set_expand(bool p_expand) {
	expand = p_expand;
}

bool StyleBoxImageMask::get_expand() const {
	return expand;
}

void StyleBoxImageMask::set_expand_margin_size(Margin p_expand_margin, float p_size) {
	ERR_FAIL_INDEX(p_expand_margin, 4);
	STYLE_BOX_CHECK_BAND(p_size);
	// Despite the shared name, this is not the overhang of StyleBoxTexture: it is a band of the
	// image that test_mask maps without stretching, and it has no effect unless expand is on.
	expand_margin[p_expand_margin] = p_size;
}

float StyleBoxImageMask::get_expand_margin_size(Margin p_expand_margin) const {
	ERR_FAIL_INDEX_V(p_expand_margin, 4, 0.0);
	return expand_margin[p_expand_margin];
}

namespace {

// A float truncated toward zero, saturated to the int range (NaN gives 0):
// the sizes and offsets come from scripts and may be anything.
int image_mask_trunc(float p_v) {
	// Negated so that a NaN, which fails every comparison, lands here as well. Converting a float
	// outside the int range is undefined in C++, so such values must not reach the cast below.
	if (!(p_v > -2147483520.0f))
		return Math::is_nan(p_v) ? 0 : -2147483647;
	// 2147483520 is the largest float below 2^31, as floats of that size lie 128 apart; anything
	// above it no longer fits an int.
	if (p_v > 2147483520.0f)
		return 2147483647;
	return (int)p_v;
}

// The image column (or row) of the decisive pixel on one axis, or -1 when
// the point falls outside the image. p_begin and p_end are the bands kept at
// their pixel size in expand mode.
int image_mask_axis(float p_point, float p_pos, float p_size, int p_image, float p_begin, float p_end, bool p_expand) {
	// A point before the rectangle takes the first column or row, in either mode.
	if (p_point < p_pos)
		return 0;
	const float offset = p_point - p_pos;
	float at;
	if (!p_expand) {
		// One image pixel for each unit, with the rectangle's size playing no part: for an image
		// 20 wide, offset 7 is column 7 and offset 25 is off the image.
		at = offset;
	} else if (p_point >= p_pos + p_size) {
		// In expand mode a point at or past the far edge is held at the last column or row, so it
		// does not miss the image.
		return p_image - 1;
	} else if (offset < p_begin) {
		// The near band is tested before the far one, so it wins where the two overlap in a small
		// rectangle.
		at = offset;
	} else if (p_pos + p_size - p_point < p_end) {
		// Counted back from the far edge, to keep that band at its pixel size. For an image 20
		// wide and a far band of 6, a point 3 before the edge gives 20 - 3 = 17.
		at = p_image - (p_pos + p_size - p_point);
	} else {
		// What is left between the bands, in image pixels and in rectangle units; their ratio is
		// the scale of the stretched part.
		const int image_middle = image_mask_trunc(p_image - p_begin - p_end);
		int rect_middle = image_mask_trunc(p_size - p_begin - p_end);
		// A middle narrower than 1 truncates to 0, as with a size of 10.5 and two bands of 5; the
		// floor of 1 keeps the division below valid.
		if (rect_middle < 1)
			rect_middle = 1;
		// For an image of 20, a size of 100 and bands of 4 and 6, the middles are 10 and 90:
		// offset 49 gives 4 + 10 * 45 / 90 = 9. At offset 94, where the far band is about to
		// start, it gives 14, which is 20 - 6, so the parts join without a jump.
		at = p_begin + (float)image_middle * (offset - p_begin) / (float)rect_middle;
	}
	// Truncation maps (-1, p_image) onto the image; anything else is off it.
	if (!(at > -1.0f && at < (float)p_image))
		return -1;
	// The range test comes before this cast and is written as a negated "inside", so a NaN from
	// the point or the rectangle ends as -1 too.
	return (int)at;
}

} // namespace

// Rules out cases with nothing to hit, maps each axis separately to an image coordinate, and then
// reads that one pixel. An empty image or a rectangle under one unit on either axis is never hit.
bool StyleBoxImageMask::test_mask(const Point2 &p_point, const Rect2 &p_rect) const {
	if (image.empty())
		return false;
	if (p_rect.size.x < 1 || p_rect.size.y < 1)
		return false;
	const int w = image.get_width();
	const int h = image.get_height();
	if (w <= 0 || h <= 0)
		return false;
	// The horizontal axis pairs left with right and the vertical one top with bottom; the near
	// band comes first in each call.
	const int x = image_mask_axis(p_point.x, p_rect.pos.x, p_rect.size.x, w, expand_margin[MARGIN_LEFT], expand_margin[MARGIN_RIGHT], expand);
	const int y = image_mask_axis(p_point.y, p_rect.pos.y, p_rect.size.y, h, expand_margin[MARGIN_TOP], expand_margin[MARGIN_BOTTOM], expand);
	// A miss on one axis is enough, and get_pixel must not be asked for a coordinate of -1.
	if (x < 0 || y < 0)
		return false;
	// Alpha does not count; exactly one half is outside.
	return image.get_pixel(x, y).gray() > 0.5f;
}

void StyleBoxImageMask::_bind_methods() {
	ObjectTypeDB::bind_method("set_image", &StyleBoxImageMask::set_image);
	ObjectTypeDB::bind_method("get_image", &StyleBoxImageMask::get_image);
	ObjectTypeDB::bind_method("set_expand", &StyleBoxImageMask::set_expand);
	ObjectTypeDB::bind_method("get_expand", &StyleBoxImageMask::get_expand);
	ObjectTypeDB::bind_method("set_expand_margin_size", &StyleBoxImageMask::set_expand_margin_size);
	ObjectTypeDB::bind_method("get_expand_margin_size", &StyleBoxImageMask::get_expand_margin_size);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::IMAGE, "image"), "set_image", "get_image");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "expand"), "set_expand", "get_expand");
	// Same property names as on StyleBoxTexture, but there they enlarge the drawing and here they
	// set the unstretched image bands.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "expand_margin/left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_LEFT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "expand_margin/right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_RIGHT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "expand_margin/top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_TOP);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "expand_margin/bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_BOTTOM);
}

StyleBoxImageMask::StyleBoxImageMask() {
	for (int i = 0; i < 4; i++)
		expand_margin[i] = 0;
	// Together with the zero bands this stretches the whole image over the rectangle: with an
	// image 20 wide on a width of 100, offset 50 reads column 10.
	expand = true;
}

#undef STYLE_BOX_CHECK_BAND
