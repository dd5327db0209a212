/*************************************************************************/
/*  default_theme.cpp                                                    */
/*************************************************************************/
// The built-in default theme: the builders (pictures to textures and style
// boxes, glyph tables to fonts) and the theme's items, type by type.
//
// Every texture style box made from one picture shares that picture's
// texture (tex_cache, alive only while the theme is built), so each picture
// is decoded and uploaded once; icons get a texture each. Objects entered
// under several names (the focus box, the check boxes' empty boxes, the tab
// panel...) are one object for all of them: a change made to one through
// any item is seen by all.
#include "scene/resources/default_theme/default_theme.h"

#include "core/image.h"
#include "core/io/compression.h"
#include "core/map.h"
#include "scene/resources/default_theme/font_large.h"
#include "scene/resources/default_theme/font_normal.h"
#include "scene/resources/default_theme/font_source.h"
#include "scene/resources/default_theme/theme_data.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

namespace {

// Picture address to its texture, while make_default_theme runs.
Map<const unsigned char *, Ref<ImageTexture> > *tex_cache = nullptr;

// Textures live in the visual server; a program without one (a tool run, a
// test) still gets every other item.
bool default_theme_has_server() {
	// Asked again at each use instead of being remembered. Without a server the builders differ in
	// what they give: make_stylebox a box whose texture is null, make_icon a null reference,
	// make_font2 a font with its metrics but no page.
	return VisualServer::get_singleton() != nullptr;
}

// A filtered texture of an embedded picture. A picture that does not decode
// (no PNG decoder installed) leaves an empty texture, 0 by 0, which the
// server is not asked to hold.
Ref<ImageTexture> default_theme_texture(const unsigned char *p_src, int p_size) {
	// The result is not null even when decoding fails, so a caller that tests is_valid() tells
	// only whether there is a server, not whether the picture was readable.
	Ref<ImageTexture> texture(memnew(ImageTexture));
	// This constructor takes the encoded file bytes, so p_size is the length of the embedded array
	// and not a pixel count.
	Image image(p_src, p_size);
	if (!image.empty())
		texture->create_from_image(image, Texture::FLAG_FILTER);
	return texture;
}

// A nine-patch box over an embedded picture; content margins of -1 leave
// the side to the nine-patch margin.
template <size_t N>
Ref<StyleBoxTexture> make_stylebox(const unsigned char (&p_src)[N], float p_left, float p_top, float p_right, float p_botton, float p_margin_left = -1, float p_margin_top = -1, float p_margin_right = -1, float p_margin_botton = -1, bool p_draw_center = true) {
	// Stays null without a visual server; the box below is still built, so its margins can be read
	// as usual.
	Ref<ImageTexture> texture;
	if (default_theme_has_server()) {
		// The key is the address of the array, to which p_src decays, not its contents: two arrays
		// with equal bytes would get two textures. tex_cache has to exist here, which limits calls
		// made with a server present to the time make_default_theme is running.
		Map<const unsigned char *, Ref<ImageTexture> >::Element *E = tex_cache->find(p_src);
		if (E) {
			texture = E->get();
		} else {
			// N is deduced from the array's type, so the size can't drift from the data. It also
			// means that a plain pointer won't compile as p_src; the picture must be visible as an
			// array.
			texture = default_theme_texture(p_src, (int)N);
			// A texture left empty by a failed decode is entered too, so later boxes over that
			// picture reuse it and do not try again.
			tex_cache->insert(p_src, texture);
		}
	}

	// The box is new on each call and only the texture is shared. Two items made from one picture
	// can therefore have different margins, and changing one box leaves the other alone.
	Ref<StyleBoxTexture> style(memnew(StyleBoxTexture));
	style->set_texture(texture);
	// These are the strips of the picture that keep their size while the middle stretches. The
	// arguments run left, top, right, bottom, but the calls here go left, right, bottom, top; the
	// MARGIN_ constant decides the side, so the order of the calls is free.
	style->set_margin_size(MARGIN_LEFT, p_left);
	style->set_margin_size(MARGIN_RIGHT, p_right);
	style->set_margin_size(MARGIN_BOTTOM, p_botton);
	style->set_margin_size(MARGIN_TOP, p_top);
	// Content margins say how far inside the box its content starts. With p_left = 4 and
	// p_margin_left = 8 content starts 8 pixels in; with -1 it starts at the 4 of the nine-patch.
	// Zero is a real margin and does not fall back.
	style->set_default_margin(MARGIN_LEFT, p_margin_left);
	style->set_default_margin(MARGIN_RIGHT, p_margin_right);
	style->set_default_margin(MARGIN_BOTTOM, p_margin_botton);
	style->set_default_margin(MARGIN_TOP, p_margin_top);
	style->set_draw_center(p_draw_center);
	return style;
}

// make_stylebox with one nine-patch margin for all four sides.
template <size_t N>
Ref<StyleBoxTexture> make_stylebox(const unsigned char (&p_src)[N], float p_all) {
	// Leaves the four content margins at -1, so they follow p_all:
	// make_stylebox(button_pressed_png, 4) has 4-pixel borders and 4-pixel content margins on all
	// sides.
	return make_stylebox(p_src, p_all, p_all, p_all, p_all);
}

// The same picture's box with expand margins on every side.
Ref<StyleBoxTexture> default_theme_expand(Ref<StyleBoxTexture> p_style, float p_left, float p_top, float p_right, float p_bottom) {
	// The reference is passed by value but the box behind it is not copied: these calls change the
	// caller's object. The callers here pass a box fresh from make_stylebox; an already shared box
	// would change for all its items.
	p_style->set_expand_margin_size(MARGIN_LEFT, p_left);
	p_style->set_expand_margin_size(MARGIN_TOP, p_top);
	p_style->set_expand_margin_size(MARGIN_RIGHT, p_right);
	p_style->set_expand_margin_size(MARGIN_BOTTOM, p_bottom);
	return p_style;
}

// An icon: a texture of its own, never shared through the cache. Null
// without a visual server (the theme then holds no icon).
template <size_t N>
Ref<Texture> make_icon(const unsigned char (&p_src)[N]) {
	// Tested before decoding, so that no picture is unpacked when there is nowhere to put its
	// texture.
	if (!default_theme_has_server())
		return Ref<Texture>();
	// Each call decodes again. checked_png, for one, is entered for CheckBox, PopupMenu and Tree
	// and so becomes three separate textures.
	return default_theme_texture(p_src, (int)N);
}

// Margins without a picture, for states that must place their content but show no frame. The
// callers below give all four sides, in the order left, top, right, bottom.
Ref<StyleBox> make_empty_stylebox(float p_margin_left = -1, float p_margin_top = -1, float p_margin_right = -1, float p_margin_botton = -1) {
	Ref<StyleBox> style(memnew(StyleBoxEmpty));
	style->set_default_margin(MARGIN_LEFT, p_margin_left);
	style->set_default_margin(MARGIN_RIGHT, p_margin_right);
	style->set_default_margin(MARGIN_BOTTOM, p_margin_botton);
	style->set_default_margin(MARGIN_TOP, p_margin_top);
	return style;
}

// A font from a glyph table: one page of p_w by p_h luminance+alpha pixels
// (p_img, 2 bytes each), records of eight integers: code, x, y, width,
// height, vertical offset, horizontal offset, advance.
Ref<Font> make_font2(int p_height, int p_ascent, int p_charcount, const int *p_char_rects, int p_kerning_count, const int *p_kernings, int p_w, int p_h, const unsigned char *p_img) {
	// The font is filled in two independent parts: the page, which needs the visual server, and
	// the glyph records, which don't. Text can therefore be measured from the records in a run
	// without a server.
	Ref<Font> font(memnew(Font));

	if (default_theme_has_server()) {
		DVector<uint8_t> pixels;
		// Two bytes per pixel, luminance then alpha: a page of 256 by 128 would take 65536 bytes.
		// p_img must hold at least that many, since the loop below reads them all without a
		// further length check.
		pixels.resize(p_w * p_h * 2);
		{
			// The inner block ends the write access before the array is handed to the Image. The
			// bytes are copied, so p_img only has to live until this function returns.
			DVector<uint8_t>::Write w = pixels.write();
			for (int i = 0; i < p_w * p_h * 2; i++)
				w[i] = p_img[i];
		}
		Image image(p_w, p_h, 0, Image::FORMAT_GRAYSCALE_ALPHA, pixels);
		Ref<ImageTexture> page(memnew(ImageTexture));
		page->create_from_image(image, Texture::FLAGS_DEFAULT);
		// The first texture added has index 0, which is the page number that each glyph record is
		// given below.
		font->add_texture(page);
	}

	for (int i = 0; i < p_charcount; i++) {
		// The table is flat, eight integers to a glyph, so glyph 2 starts at element 16.
		const int *r = &p_char_rects[i * 8];
		// The table stores the vertical offset before the horizontal one, hence r[6] ahead of
		// r[5]. A record 65, 10, 20, 7, 9, 3, 1, 8 means character 65, cut from the page at (10,
		// 20) with size 7 by 9, drawn at offset (1, 3), advancing 8.
		font->add_char(r[0], 0, Rect2(r[1], r[2], r[3], r[4]), Size2(r[6], r[5]), r[7]);
	}
	for (int i = 0; i < p_kerning_count; i++) {
		// Three integers to a pair: the two characters and the amount. A count of 0 skips the
		// loop, and p_kernings is then not read.
		const int *k = &p_kernings[i * 3];
		font->add_kerning_pair(k[0], k[1], k[2]);
	}
	font->set_height(p_height);
	font->set_ascent(p_ascent);
	return font;
}

// The tables keep their page compressed (it is mostly empty); it is
// expanded here, once per build, to the bytes make_font2 reads.
#define DEFAULT_THEME_FONT(m_role)                                                                                           \
	default_theme_font(_builtin_##m_role##_font_height, _builtin_##m_role##_font_ascent, _builtin_##m_role##_font_charcount, \
			&_builtin_##m_role##_font_charrects[0][0], &_builtin_##m_role##_font_kerning_pairs[0][0],                        \
			_builtin_##m_role##_font_img_width, _builtin_##m_role##_font_img_height,                                         \
			_builtin_##m_role##_font_img_data, (int)sizeof(_builtin_##m_role##_font_img_data))

// Called through DEFAULT_THEME_FONT, which pastes the role into the names of the tables: the role
// normal reads _builtin_normal_font_height and its siblings. The [0][0] addresses turn the
// two-dimensional tables into the flat ones make_font2 walks. The packed size comes from sizeof,
// so the image data must be visible as an array, not as a pointer.
Ref<Font> default_theme_font(int p_height, int p_ascent, int p_charcount, const int *p_char_rects, const int *p_kernings, int p_w, int p_h, const unsigned char *p_packed, int p_packed_size) {
	Vector<uint8_t> page;
	// The buffer gets its full unpacked size before decompression, because the call below writes
	// straight into it and takes page.size() as the room it has. The size must match what
	// make_font2 later reads, two bytes for each pixel.
	page.resize(p_w * p_h * 2);
	Compression::decompress(page.ptr(), page.size(), p_packed, p_packed_size, Compression::MODE_DEFLATE);
	// Every table carries one all-zero pair that is no kerning.
	const Vector<uint8_t> &bytes = page;
	// The count of 0 makes make_font2 pass over the kerning table. bytes is a const view of page,
	// so its ptr() gives read-only access; page itself is released on return, after make_font2 has
	// copied what it needs.
	return make_font2(p_height, p_ascent, p_charcount, p_char_rects, 0, p_kernings, p_w, p_h, bytes.ptr());
}

// Enters the five items every push button family shares the names of.
void default_theme_button_fonts(Ref<Theme> &t, const char *p_type, const Ref<Font> &p_font, const Color &p_normal, const Color &p_pressed, const Color &p_hover, const Color &p_disabled) {
	// The four colors are told apart by position alone, in the order normal, pressed, hover,
	// disabled. Swapping two of them compiles without complaint, so check the order when adding a
	// button type. The font is shared, not copied, by all types given the same reference.
	t->set_font("font", p_type, p_font);
	t->set_color("font_color", p_type, p_normal);
	t->set_color("font_color_pressed", p_type, p_pressed);
	t->set_color("font_color_hover", p_type, p_hover);
	t->set_color("font_color_disabled", p_type, p_disabled);
}

// The items of HButtonArray and VButtonArray, which are the same.
void default_theme_button_array(Ref<Theme> &t, const char *p_type, const Ref<StyleBox> &p_focus, const Ref<Font> &p_font, const Color &p_low, const Color &p_hover) {
	// Nine-patch borders of 4, then content margins of left 0, top 4, right 22, bottom 4. The
	// normal and selected boxes use the same figures, so selecting a button changes the picture
	// but not the room for its content.
	t->set_stylebox("normal", p_type, make_stylebox(button_normal_png, 4, 4, 4, 4, 0, 4, 22, 4));
	t->set_stylebox("selected", p_type, make_stylebox(button_pressed_png, 4, 4, 4, 4, 0, 4, 22, 4));
	// No content margins are given here, so all four follow the nine-patch and are 4.
	t->set_stylebox("hover", p_type, make_stylebox(button_hover_png, 4));
	t->set_font("font", p_type, p_font);
	// Both states share one font object; a selected button differs by its box and color.
	t->set_font("font_selected", p_type, p_font);
	t->set_color("font_color", p_type, p_low);
	t->set_color("font_color_selected", p_type, p_hover);
	t->set_constant("icon_separator", p_type, 4);
	t->set_constant("button_separator", p_type, 8);
	// The same focus box that the other types hold, so its margins come from the CheckBox step and
	// not from this function.
	t->set_stylebox("focus", p_type, p_focus);
}

// The items TabContainer and Tabs have alike.
void default_theme_tabs(Ref<Theme> &t, const char *p_type, const Ref<Font> &p_font, const Color &p_hover, const Color &p_low) {
	// The current and the background tab differ in one margin: the top is 4 here and 6 for tab_bg,
	// which puts the content of a background tab 2 pixels lower. The side margins are 16 for both.
	t->set_stylebox("tab_fg", p_type, make_stylebox(tab_current_png, 4, 4, 4, 4, 16, 4, 16, 4));
	t->set_stylebox("tab_bg", p_type, make_stylebox(tab_behind_png, 4, 4, 4, 4, 16, 6, 16, 4));
	t->set_font("font", p_type, p_font);
	t->set_color("font_color_fg", p_type, p_hover);
	t->set_color("font_color_bg", p_type, p_low);
	t->set_constant("top_margin", p_type, 24);
	t->set_constant("label_valign_fg", p_type, 0);
	// The same 2 pixels as the difference between the top margins of tab_bg and tab_fg; keep the
	// two in mind together when changing either.
	t->set_constant("label_valign_bg", p_type, 2);
	t->set_constant("hseparation", p_type, 4);
}

// The items of HScrollBar and VScrollBar, which are the same.
void default_theme_scroll_bar(Ref<Theme> &t, const char *p_type, const Ref<Texture> &p_empty_icon) {
	// The content margins are an explicit 0. Leaving them out would give -1 and thus the 3 pixels
	// of the nine-patch.
	t->set_stylebox("scroll", p_type, make_stylebox(scroll_bg_png, 3, 3, 3, 3, 0, 0, 0, 0));
	// Drawn like "scroll" but a separate box, so one can be restyled without the other. The
	// texture behind both is the same.
	t->set_stylebox("scroll_focus", p_type, make_stylebox(scroll_bg_png, 3, 3, 3, 3, 0, 0, 0, 0));
	t->set_stylebox("grabber", p_type, make_stylebox(scroll_grabber_png, 3, 3, 3, 3, 2, 2, 2, 2));
	t->set_stylebox("grabber_hilite", p_type, make_stylebox(scroll_grabber_hl_png, 3, 3, 3, 3, 2, 2, 2, 2));
	// One icon object serves all four names, so a single test is enough. Without a visual server
	// the names stay unset.
	if (p_empty_icon.is_valid()) {
		t->set_icon("increment", p_type, p_empty_icon);
		t->set_icon("increment_hilite", p_type, p_empty_icon);
		t->set_icon("decrement", p_type, p_empty_icon);
		t->set_icon("decrement_hilite", p_type, p_empty_icon);
	}
}

// Theme::set_icon refuses a null icon, which is what make_icon gives
// without a visual server: such icons are left out.
void default_theme_icon(Ref<Theme> &t, const char *p_name, const char *p_type, const Ref<Texture> &p_icon) {
	// The caller has already built the icon when this runs; only entering it depends on the test,
	// so callers need no server check of their own.
	if (p_icon.is_valid())
		t->set_icon(p_name, p_type, p_icon);
}

} // namespace

// ---- The theme -------------------------------------------------------------

void make_default_theme() {
	// Must come before the first box is made, because make_stylebox looks pictures up in it. The
	// doubled parentheses keep the comma between the template arguments from splitting the
	// argument of the memnew macro. Each call of make_default_theme starts with an empty cache.
	tex_cache = memnew((Map<const unsigned char *, Ref<ImageTexture> >));

	Ref<Theme> t(memnew(Theme));

	// Each table is unpacked once here, and the resulting font is then entered by reference
	// wherever it is needed. default_font serves most of the controls below and finally becomes
	// the fallback font, so changing its metrics changes all of those places.
	Ref<Font> default_font = DEFAULT_THEME_FONT(normal);
	Ref<Font> source_font = DEFAULT_THEME_FONT(source);
	Ref<Font> large_font = DEFAULT_THEME_FONT(large);

	// The opaque greys rise in brightness from low through normal and hover to pressed: b0, e0,
	// f0, ff. In the 0 to 1 scale of the other colors, e0 is 224 / 255, about 0.88.
	const Color control_font_color = Color::html("e0e0e0");
	const Color control_font_color_low = Color::html("b0b0b0");
	const Color control_font_color_hover = Color::html("f0f0f0");
	// Fades by alpha and not by a darker grey: at 0.2 a fifth of the text color is mixed over
	// whatever lies behind it.
	const Color control_font_color_disabled = Color(0.9, 0.9, 0.9, 0.2);
	const Color control_font_color_pressed = Color::html("ffffff");
	// Fills the selection of LineEdit and TextEdit, where selected text is black. RichTextLabel
	// uses it the other way round, as the color of the selected text over a translucent blue.
	const Color font_color_selection = Color::html("7d7d7d");

	// Its content margins are set in the CheckBox step below, for all.
	Ref<StyleBoxTexture> focus = default_theme_expand(make_stylebox(focus_png, 5), 2, 2, 2, 2);

	// ---- Panel ----
	Ref<StyleBoxTexture> tc_sb = default_theme_expand(make_stylebox(tab_container_bg_png, 4, 4, 4, 4, 4, 8, 4, 4), 2, 2, 2, 2);
	// With nine-patch margins of 0 there is no border: the whole picture is the stretched center,
	// and the content margins fall back to 0 as well.
	t->set_stylebox("panel", "Panel", make_stylebox(panel_bg_png, 0));
	Ref<StyleBoxTexture> panelnc = make_stylebox(full_panel_bg_png, 8);
	// Leaves only the 8-pixel border visible, so what lies behind the panel shows through. Content
	// still starts 8 pixels in, since the margins do not depend on the center.
	panelnc->set_draw_center(false);
	t->set_stylebox("panelnc", "Panel", panelnc);
	// One object with the "panel" of TabContainer and of PanelContainer further down. To restyle
	// this panel alone, give it a box of its own.
	t->set_stylebox("panelf", "Panel", tc_sb);

	// ---- Button ----
	t->set_stylebox("normal", "Button", make_stylebox(button_normal_png, 4, 4, 4, 4, 8, 4, 8, 4));
	// The normal box sets side margins of 8, while this one and the next two fall back to their
	// 4-pixel borders. Content of a box 100 wide thus has 84 pixels in the normal state and 92 in
	// these.
	t->set_stylebox("pressed", "Button", make_stylebox(button_pressed_png, 4));
	t->set_stylebox("hover", "Button", make_stylebox(button_hover_png, 4));
	t->set_stylebox("disabled", "Button", make_stylebox(button_disabled_png, 4));
	// Enters a reference, so the content margins given to the box later, in the CheckBox step,
	// apply here too.
	t->set_stylebox("focus", "Button", focus);
	default_theme_button_fonts(t, "Button", default_font, control_font_color, control_font_color_pressed, control_font_color_hover, control_font_color_disabled);
	t->set_constant("hseparation", "Button", 2);

	// ---- ColorPickerButton ----
	t->set_stylebox("normal", "ColorPickerButton", make_stylebox(button_normal_png, 4));
	t->set_stylebox("pressed", "ColorPickerButton", make_stylebox(button_pressed_png, 4));
	t->set_stylebox("hover", "ColorPickerButton", make_stylebox(button_hover_png, 4));
	t->set_stylebox("disabled", "ColorPickerButton", make_stylebox(button_disabled_png, 4));
	t->set_stylebox("focus", "ColorPickerButton", focus);
	// This type has its own greys. Pressed is darker than normal here, while for Button it is
	// brighter.
	default_theme_button_fonts(t, "ColorPickerButton", default_font, Color(1, 1, 1, 1), Color(0.8, 0.8, 0.8, 1), Color(1, 1, 1, 1), Color(0.9, 0.9, 0.9, 0.3));
	t->set_constant("hseparation", "ColorPickerButton", 2);

	// ---- ToolButton ----
	t->set_stylebox("normal", "ToolButton", make_empty_stylebox(8, 4, 8, 4));
	// The frame appears only on interaction: normal and disabled draw nothing, hover shows the
	// picture Button uses at rest, and pressed shows Button's pressed picture.
	t->set_stylebox("pressed", "ToolButton", make_stylebox(button_pressed_png, 4));
	t->set_stylebox("hover", "ToolButton", make_stylebox(button_normal_png, 4));
	t->set_stylebox("disabled", "ToolButton", make_empty_stylebox(4, 4, 4, 4));
	t->set_stylebox("focus", "ToolButton", focus);
	default_theme_button_fonts(t, "ToolButton", default_font, control_font_color, control_font_color_pressed, control_font_color_hover, Color(0.9, 0.95, 1, 0.3));
	t->set_constant("hseparation", "ToolButton", 0);

	// ---- OptionButton ----
	t->set_stylebox("normal", "OptionButton", make_stylebox(option_button_normal_png, 5, 5, 21, 5, 8, 4, 8, 4));
	// The right border of 21 keeps that strip of the picture from being stretched. As no content
	// margins are given, content also stops 21 pixels from the right: a box 100 wide leaves 100 -
	// 5 - 21 = 74, against 84 for the normal box with its explicit 8 and 8.
	t->set_stylebox("pressed", "OptionButton", make_stylebox(option_button_pressed_png, 5, 5, 21, 5));
	t->set_stylebox("hover", "OptionButton", make_stylebox(option_button_hover_png, 5, 5, 21, 5));
	t->set_stylebox("disabled", "OptionButton", make_stylebox(option_button_disabled_png, 5, 5, 21, 5));
	t->set_stylebox("focus", "OptionButton", focus);
	default_theme_icon(t, "arrow", "OptionButton", make_icon(option_arrow_png));
	default_theme_button_fonts(t, "OptionButton", default_font, control_font_color, control_font_color_pressed, control_font_color_hover, control_font_color_disabled);
	t->set_constant("hseparation", "OptionButton", 2);
	t->set_constant("arrow_margin", "OptionButton", 2);

	// ---- MenuButton ----
	t->set_stylebox("normal", "MenuButton", make_stylebox(button_normal_png, 4, 4, 4, 4, 8, 4, 8, 4));
	t->set_stylebox("pressed", "MenuButton", make_stylebox(tool_button_pressed_png, 4));
	// The same picture as the normal state, but with content margins of 4 from the borders in
	// place of the 8 at the sides.
	t->set_stylebox("hover", "MenuButton", make_stylebox(button_normal_png, 4));
	t->set_stylebox("disabled", "MenuButton", make_empty_stylebox(0, 0, 0, 0));
	default_theme_button_fonts(t, "MenuButton", default_font, control_font_color, control_font_color_pressed, control_font_color_hover, Color(1, 1, 1, 0.3));
	t->set_constant("hseparation", "MenuButton", 0);

	// ---- CheckBox ----
	Ref<StyleBox> cbx_empty = make_empty_stylebox(22, 4, 4, 5);
	// A second reference to the focus box, not a copy. The four calls below replace its -1 margins
	// for Button, LineEdit, Tree and the other holders, whether entered before or after this
	// point. Without them content margins would be the nine-patch 5 on every side. A margin meant
	// for CheckBox alone needs a new box.
	Ref<StyleBoxTexture> cbx_focus = focus;
	cbx_focus->set_default_margin(MARGIN_LEFT, 4);
	cbx_focus->set_default_margin(MARGIN_RIGHT, 22);
	cbx_focus->set_default_margin(MARGIN_TOP, 4);
	cbx_focus->set_default_margin(MARGIN_BOTTOM, 5);
	// One empty box for all four states, so the content does not shift between them. Its left
	// margin of 22 and right margin of 4 leave a box 100 wide with content from 22 to 96.
	t->set_stylebox("normal", "CheckBox", cbx_empty);
	t->set_stylebox("pressed", "CheckBox", cbx_empty);
	t->set_stylebox("disabled", "CheckBox", cbx_empty);
	t->set_stylebox("hover", "CheckBox", cbx_empty);
	t->set_stylebox("focus", "CheckBox", cbx_focus);
	default_theme_icon(t, "checked", "CheckBox", make_icon(checked_png));
	default_theme_icon(t, "unchecked", "CheckBox", make_icon(unchecked_png));
	default_theme_icon(t, "radio_checked", "CheckBox", make_icon(radio_checked_png));
	default_theme_icon(t, "radio_unchecked", "CheckBox", make_icon(radio_unchecked_png));
	default_theme_button_fonts(t, "CheckBox", default_font, control_font_color, control_font_color_pressed, control_font_color_hover, control_font_color_disabled);
	t->set_constant("hseparation", "CheckBox", 4);
	t->set_constant("check_vadjust", "CheckBox", 0);

	// ---- CheckButton ----
	Ref<StyleBox> cb_empty = make_empty_stylebox(6, 4, 70, 4);
	// Here the wide margin is on the right: with 6 on the left and 70 on the right, a box 100 wide
	// keeps content from 6 to 30. As with CheckBox, the four states share the object.
	t->set_stylebox("normal", "CheckButton", cb_empty);
	t->set_stylebox("pressed", "CheckButton", cb_empty);
	t->set_stylebox("disabled", "CheckButton", cb_empty);
	t->set_stylebox("hover", "CheckButton", cb_empty);
	t->set_stylebox("focus", "CheckButton", focus);
	default_theme_icon(t, "on", "CheckButton", make_icon(toggle_on_png));
	default_theme_icon(t, "off", "CheckButton", make_icon(toggle_off_png));
	default_theme_button_fonts(t, "CheckButton", default_font, control_font_color, control_font_color_pressed, control_font_color_hover, control_font_color_disabled);
	t->set_constant("hseparation", "CheckButton", 4);
	t->set_constant("check_vadjust", "CheckButton", 0);

	// ---- Label ----
	t->set_font("font", "Label", default_font);
	t->set_color("font_color", "Label", Color(1, 1, 1, 1));
	// Alpha 0 makes the shadow invisible. The offsets below already hold a usable value, so a
	// theme that wants a shadow has to override only this color.
	t->set_color("font_color_shadow", "Label", Color(0, 0, 0, 0));
	t->set_constant("shadow_offset_x", "Label", 1);
	t->set_constant("shadow_offset_y", "Label", 1);
	// Theme constants are integers, so a switch is stored as 0 for off and 1 for on; "autohide"
	// below works the same way.
	t->set_constant("shadow_as_outline", "Label", 0);

	// ---- LineEdit ----
	t->set_stylebox("normal", "LineEdit", make_stylebox(line_edit_png, 5));
	t->set_stylebox("focus", "LineEdit", focus);
	// The border is 6 here and 5 in the normal box, so read-only text begins one pixel further in.
	t->set_stylebox("read_only", "LineEdit", make_stylebox(line_edit_disabled_png, 6));
	t->set_font("font", "LineEdit", default_font);
	t->set_color("font_color", "LineEdit", control_font_color);
	t->set_color("font_color_selected", "LineEdit", Color(0, 0, 0, 1));
	t->set_color("cursor_color", "LineEdit", control_font_color_hover);
	t->set_color("selection_color", "LineEdit", font_color_selection);
	t->set_constant("minimum_spaces", "LineEdit", 12);

	// ---- ProgressBar ----
	t->set_stylebox("bg", "ProgressBar", make_stylebox(progress_bar_png, 4, 4, 4, 4, 0, 0, 0, 0));
	// The borders that stay unstretched are 6 wide, but the content margins are set apart from
	// them: 2 at the sides, 1 above and below. Left at -1 they would be 6 each.
	t->set_stylebox("fg", "ProgressBar", make_stylebox(progress_fill_png, 6, 6, 6, 6, 2, 1, 2, 1));
	t->set_font("font", "ProgressBar", default_font);
	t->set_color("font_color", "ProgressBar", control_font_color_hover);
	t->set_color("font_color_shadow", "ProgressBar", Color(0, 0, 0, 1));

	// ---- TextEdit ----
	Ref<StyleBoxTexture> tree_selected = make_stylebox(selection_png, 4, 4, 4, 4, 8, 0, 8, 0);
	t->set_stylebox("normal", "TextEdit", make_stylebox(tree_bg_png, 3));
	t->set_stylebox("focus", "TextEdit", focus);
	// Same picture and margins as "normal", in a second box: the completion list can be restyled
	// without touching the editor's background.
	t->set_stylebox("completion", "TextEdit", make_stylebox(tree_bg_png, 3));
	default_theme_icon(t, "tab", "TextEdit", make_icon(tab_png));
	t->set_font("font", "TextEdit", default_font);
	t->set_color("completion_scroll_color", "TextEdit", control_font_color_pressed);
	t->set_color("completion_existing", "TextEdit", control_font_color);
	t->set_color("font_color", "TextEdit", control_font_color);
	t->set_color("font_color_selected", "TextEdit", Color(0, 0, 0, 1));
	t->set_color("selection_color", "TextEdit", font_color_selection);
	// This and the next two colors are translucent, so what is already drawn beneath them stays
	// visible.
	t->set_color("mark_color", "TextEdit", Color(1.0, 0.4, 0.4, 0.4));
	t->set_color("breakpoint_color", "TextEdit", Color(0.8, 0.8, 0.4, 0.2));
	t->set_color("current_line_color", "TextEdit", Color(0.25, 0.25, 0.26, 0.8));
	t->set_color("cursor_color", "TextEdit", control_font_color);
	t->set_color("symbol_color", "TextEdit", control_font_color_hover);
	t->set_color("brace_mismatch_color", "TextEdit", Color(1, 0.2, 0.2, 1));
	t->set_constant("completion_lines", "TextEdit", 7);
	t->set_constant("completion_max_width", "TextEdit", 50);
	t->set_constant("completion_scroll_width", "TextEdit", 3);
	t->set_constant("line_spacing", "TextEdit", 4);
	// The same object as "selected_focus" of Tree; a change to either item shows in both.
	t->set_stylebox("completion_selected", "TextEdit", tree_selected);

	// ---- Scroll bars: their step buttons are drawn as nothing ----
	Ref<Texture> empty_icon;
	// A texture that never gets an image: it is valid, so it can be entered as an icon, yet has
	// nothing to draw. Leaving the names unset would not do the same, since a lookup that finds no
	// icon ends at the fallback icon.
	if (default_theme_has_server())
		empty_icon = Ref<Texture>(memnew(ImageTexture));
	default_theme_scroll_bar(t, "HScrollBar", empty_icon);
	default_theme_scroll_bar(t, "VScrollBar", empty_icon);

	// ---- Sliders ----
	t->set_stylebox("slider", "HSlider", make_stylebox(hslider_bg_png, 4));
	// A style box and an icon may carry the same name for one type, as "grabber_hilite" does here;
	// the setter decides which kind is meant. The box takes its texture from the cache and the
	// icon decodes its own copy.
	t->set_stylebox("grabber_hilite", "HSlider", make_stylebox(hslider_grabber_hl_png, 6));
	t->set_stylebox("focus", "HSlider", focus);
	default_theme_icon(t, "grabber", "HSlider", make_icon(hslider_grabber_png));
	default_theme_icon(t, "grabber_hilite", "HSlider", make_icon(hslider_grabber_hl_png));
	default_theme_icon(t, "tick", "HSlider", make_icon(hslider_tick_png));

	t->set_stylebox("slider", "VSlider", make_stylebox(vslider_bg_png, 4));
	t->set_stylebox("grabber_hilite", "VSlider", make_stylebox(vslider_grabber_hl_png, 6));
	t->set_stylebox("focus", "VSlider", focus);
	default_theme_icon(t, "grabber", "VSlider", make_icon(vslider_grabber_png));
	default_theme_icon(t, "grabber_hilite", "VSlider", make_icon(vslider_grabber_hl_png));
	default_theme_icon(t, "tick", "VSlider", make_icon(vslider_tick_png));

	// ---- SpinBox ----
	default_theme_icon(t, "updown", "SpinBox", make_icon(spinbox_updown_png));

	// ---- WindowDialog ----
	t->set_stylebox("panel", "WindowDialog", default_theme_expand(make_stylebox(popup_window_png, 6, 28, 6, 7), 3, 26, 3, 3));
	default_theme_icon(t, "close", "WindowDialog", make_icon(close_png));
	default_theme_icon(t, "close_hilite", "WindowDialog", make_icon(close_hl_png));
	// The window's box has an expand margin of 26 at the top and a 28-pixel top border, so 26
	// pixels of that border are drawn above the dialog's rectangle and 2 inside it. The title
	// colors and offsets here go with that strip; change them together.
	t->set_font("title_font", "WindowDialog", large_font);
	t->set_color("title_color", "WindowDialog", Color(0, 0, 0, 1));
	t->set_constant("close_h_ofs", "WindowDialog", 22);
	t->set_constant("close_v_ofs", "WindowDialog", 20);
	t->set_constant("titlebar_height", "WindowDialog", 18);
	t->set_constant("title_height", "WindowDialog", 20);

	// ---- Popups ----
	t->set_stylebox("panel", "PopupPanel", make_stylebox(popup_bg_png, 4, 4, 4, 4, 8, 8, 8, 8));

	// The background of PopupPanel with content margins of 10 in place of 8; the cached texture is
	// the same.
	t->set_stylebox("panel", "PopupMenu", make_stylebox(popup_bg_png, 4, 4, 4, 4, 10, 10, 10, 10));
	t->set_stylebox("panel_disabled", "PopupMenu", make_stylebox(popup_bg_disabled_png, 4));
	t->set_stylebox("hover", "PopupMenu", default_theme_expand(make_stylebox(selection_png, 6), 2, 2, 2, 2));
	// The line between two entries runs across the menu, so this is the picture that HSeparator
	// uses as well, in a box of its own.
	t->set_stylebox("separator", "PopupMenu", make_stylebox(vseparator_png, 3));
	default_theme_icon(t, "checked", "PopupMenu", make_icon(checked_png));
	default_theme_icon(t, "unchecked", "PopupMenu", make_icon(unchecked_png));
	default_theme_icon(t, "submenu", "PopupMenu", make_icon(submenu_png));
	t->set_font("font", "PopupMenu", default_font);
	t->set_color("font_color", "PopupMenu", control_font_color);
	t->set_color("font_color_accel", "PopupMenu", Color(0.7, 0.7, 0.7, 0.8));
	t->set_color("font_color_disabled", "PopupMenu", Color(0.4, 0.4, 0.4, 0.8));
	// Equal to the normal color, so hovering is shown by the "hover" box alone.
	t->set_color("font_color_hover", "PopupMenu", control_font_color);
	t->set_constant("hseparation", "PopupMenu", 4);
	t->set_constant("vseparation", "PopupMenu", 4);

	// ---- GraphNode ----
	t->set_stylebox("frame", "GraphNode", make_stylebox(graph_node_png, 6, 24, 6, 5, 16, 24, 16, 5));
	// The frame above has 24 as both its top border and its top content margin: that strip is not
	// stretched vertically and content begins below it. At the sides content starts 16 pixels in,
	// though the border is only 6.
	t->set_constant("separation", "GraphNode", 1);
	default_theme_icon(t, "port", "GraphNode", make_icon(graph_port_png));
	default_theme_icon(t, "close", "GraphNode", make_icon(graph_node_close_png));
	t->set_font("title_font", "GraphNode", default_font);
	t->set_color("title_color", "GraphNode", Color(0, 0, 0, 1));
	t->set_constant("title_offset", "GraphNode", 18);
	t->set_constant("close_offset", "GraphNode", 18);
	t->set_constant("port_offset", "GraphNode", 3);

	// ---- Tree ----
	t->set_stylebox("bg", "Tree", make_stylebox(tree_bg_png, 4, 4, 4, 5));
	// The focus box also stands for both cursor items below, so the cursor looks alike with and
	// without focus.
	t->set_stylebox("bg_focus", "Tree", focus);
	// Has the margins of tree_selected, 8 at the sides and 0 above and below, so gaining or losing
	// focus swaps the picture without moving the text.
	t->set_stylebox("selected", "Tree", make_stylebox(selection_oof_png, 4, 4, 4, 4, 8, 0, 8, 0));
	t->set_stylebox("selected_focus", "Tree", tree_selected);
	t->set_stylebox("cursor", "Tree", focus);
	t->set_stylebox("cursor_unfocused", "Tree", focus);
	t->set_stylebox("button_pressed", "Tree", make_stylebox(button_pressed_png, 4));
	t->set_stylebox("title_button_normal", "Tree", make_stylebox(tree_title_png, 4));
	t->set_stylebox("title_button_pressed", "Tree", make_stylebox(tree_title_pressed_png, 4));
	// The picture and margins of the normal title button, so hovering changes nothing visible; the
	// separate box leaves room to restyle it.
	t->set_stylebox("title_button_hover", "Tree", make_stylebox(tree_title_png, 4));
	default_theme_icon(t, "checked", "Tree", make_icon(checked_png));
	default_theme_icon(t, "unchecked", "Tree", make_icon(unchecked_png));
	default_theme_icon(t, "updown", "Tree", make_icon(updown_png));
	default_theme_icon(t, "select_arrow", "Tree", make_icon(dropdown_png));
	default_theme_icon(t, "arrow", "Tree", make_icon(arrow_down_png));
	default_theme_icon(t, "arrow_collapsed", "Tree", make_icon(arrow_right_png));
	t->set_font("title_button_font", "Tree", default_font);
	t->set_font("font", "Tree", default_font);
	t->set_color("title_button_color", "Tree", control_font_color);
	// Unselected rows use the dim grey and selected ones pure white, so the text color marks the
	// selection as well as the box does.
	t->set_color("font_color", "Tree", control_font_color_low);
	t->set_color("font_color_selected", "Tree", control_font_color_pressed);
	t->set_color("selection_color", "Tree", Color(0.1, 0.1, 1, 0.8));
	t->set_color("cursor_color", "Tree", Color(0, 0, 0, 1));
	t->set_color("guide_color", "Tree", Color(0, 0, 0, 0.1));
	t->set_constant("hseparation", "Tree", 4);
	t->set_constant("vseparation", "Tree", 2);
	t->set_constant("guide_width", "Tree", 2);
	t->set_constant("item_margin", "Tree", 12);
	t->set_constant("button_margin", "Tree", 4);

	// ---- TabContainer and Tabs ----
	default_theme_tabs(t, "TabContainer", default_font, control_font_color_hover, control_font_color_low);
	// Shared with "panelf" of Panel and "panel" of PanelContainer. Its top content margin is 8,
	// against 4 on the other sides.
	t->set_stylebox("panel", "TabContainer", tc_sb);
	default_theme_icon(t, "increment", "TabContainer", make_icon(scroll_button_right_png));
	default_theme_icon(t, "increment_hilite", "TabContainer", make_icon(scroll_button_right_hl_png));
	default_theme_icon(t, "decrement", "TabContainer", make_icon(scroll_button_left_png));
	default_theme_icon(t, "decrement_hilite", "TabContainer", make_icon(scroll_button_left_hl_png));
	t->set_constant("side_margin", "TabContainer", 8);

	// A second call builds new tab boxes, so Tabs and TabContainer can be restyled apart, though
	// they draw from the same cached textures.
	default_theme_tabs(t, "Tabs", default_font, control_font_color_hover, control_font_color_low);
	// The picture of the shared tab panel, but a separate box: its content margins are 4 all round
	// and it has no expand margins.
	t->set_stylebox("panel", "Tabs", make_stylebox(tab_container_bg_png, 4));

	// ---- Separators: the horizontal one draws the picture of a horizontal
	// line, which is vseparator_png ----
	t->set_stylebox("separator", "HSeparator", make_stylebox(vseparator_png, 3));
	t->set_constant("separation", "HSeparator", 4);
	t->set_stylebox("separator", "VSeparator", make_stylebox(hseparator_png, 3));
	t->set_constant("separation", "VSeparator", 4);

	// ---- Groups that are no class ----
	default_theme_icon(t, "close", "Icons", make_icon(icon_close_png));
	default_theme_icon(t, "logo", "Icons", make_icon(logo_png));
	t->set_font("source", "Fonts", source_font);
	t->set_font("normal", "Fonts", default_font);
	t->set_font("large", "Fonts", large_font);
	t->set_constant("margin", "Dialogs", 8);
	t->set_constant("button_margin", "Dialogs", 32);

	// ---- Dialogs and pickers ----
	default_theme_icon(t, "folder", "FileDialog", make_icon(icon_folder_png));
	t->set_color("files_disabled", "FileDialog", Color(0, 0, 0, 0.7));
	t->set_constant("value_height", "ColorPicker", 23);
	t->set_constant("value_width", "ColorPicker", 50);
	t->set_constant("color_width", "ColorPicker", 100);
	t->set_constant("label_width", "ColorPicker", 20);
	// The key is "hseparator", not the "hseparation" used by the button types, and a lookup has to
	// spell it this way.
	t->set_constant("hseparator", "ColorPicker", 4);

	// ---- Tooltips ----
	t->set_stylebox("panel", "TooltipPanel", default_theme_expand(make_stylebox(tooltip_bg_png, 4), 4, 4, 4, 4));
	// The panel above expands by 4 on every side, so a tooltip rectangle of 50 by 20 is drawn as
	// 58 by 28, while content still starts 4 pixels inside the rectangle.
	t->set_font("font", "TooltipLabel", default_font);
	t->set_color("font_color", "TooltipLabel", Color(0, 0, 0, 1));
	t->set_color("font_color_shadow", "TooltipLabel", Color(0, 0, 0, 0.1));
	t->set_constant("shadow_offset_x", "TooltipLabel", 1);
	t->set_constant("shadow_offset_y", "TooltipLabel", 1);

	// ---- RichTextLabel ----
	t->set_stylebox("focus", "RichTextLabel", focus);
	// The five font roles all receive the same object, so bold, italic and monospaced text look
	// like normal text until a theme supplies other fonts.
	t->set_font("normal_font", "RichTextLabel", default_font);
	t->set_font("bold_font", "RichTextLabel", default_font);
	t->set_font("italics_font", "RichTextLabel", default_font);
	t->set_font("bold_italics_font", "RichTextLabel", default_font);
	t->set_font("mono_font", "RichTextLabel", default_font);
	t->set_color("default_color", "RichTextLabel", control_font_color);
	t->set_color("font_color_selected", "RichTextLabel", font_color_selection);
	t->set_color("selection_color", "RichTextLabel", Color(0.1, 0.1, 1, 0.8));
	t->set_constant("line_separation", "RichTextLabel", 1);

	// ---- Containers ----
	t->set_stylebox("bg", "VSplitContainer", make_stylebox(vsplit_bg_png, 1));
	// Borders of 1, and through the fallback also content margins of 1.
	t->set_stylebox("bg", "HSplitContainer", make_stylebox(hsplit_bg_png, 1));
	default_theme_icon(t, "grabber", "VSplitContainer", make_icon(vsplitter_png));
	default_theme_icon(t, "grabber", "HSplitContainer", make_icon(hsplitter_png));
	t->set_constant("separation", "HSplitContainer", 12);
	t->set_constant("separation", "VSplitContainer", 12);
	t->set_constant("autohide", "HSplitContainer", 1);
	t->set_constant("autohide", "VSplitContainer", 1);
	t->set_constant("separation", "HBoxContainer", 4);
	t->set_constant("separation", "VBoxContainer", 4);
	t->set_constant("margin", "MarginContainer", 8);
	t->set_constant("separation", "GridContainer", 4);

	// ---- Button arrays ----
	default_theme_button_array(t, "HButtonArray", focus, default_font, control_font_color_low, control_font_color_hover);
	// The second call makes boxes of its own, so the two array types share textures, font and
	// focus box but not their button boxes.
	default_theme_button_array(t, "VButtonArray", focus, default_font, control_font_color_low, control_font_color_hover);

	// ---- The rest ----
	t->set_stylebox("border", "ReferenceFrame", make_stylebox(reference_border_png, 4));
	t->set_stylebox("panel", "PanelContainer", tc_sb);

	// The theme is complete before it becomes the default. The fallback
	// style reports its 2-pixel nine-patch margin on every side.
	Theme::set_default(t);
	// Set directly and not through default_theme_icon, so without a visual server the fallback
	// icon becomes a null reference.
	Theme::set_default_icon(make_icon(error_icon_png));
	// Goes through the texture cache, so it has to stay ahead of the memdelete below. The -1
	// content margins resolve to the borders of 2. The fallback icon above has decoded the same
	// picture for itself.
	Theme::set_default_style(make_stylebox(error_icon_png, 2, 2, 2, 2, -1, -1, -1, -1, true));
	Theme::set_default_font(default_font);

	// Drops only the cache's own references; a texture lives on as long as a style box holds it.
	// Any make_stylebox call added to this function has to come before this point.
	memdelete(tex_cache);
	// Back to the state before the call, so make_default_theme can run again and build a fresh
	// cache.
	tex_cache = nullptr;
}

// Undoes the four assignments at the end of make_default_theme by putting null references in their
// place. The theme, with the boxes, fonts and textures it holds, is freed once nothing else refers
// to it; an object still referenced elsewhere lives on. Between this call and a new
// make_default_theme, lookups have no defaults to fall back on.
void clear_default_theme() {
	Theme::set_default(Ref<Theme>());
	Theme::set_default_icon(Ref<Texture>());
	Theme::set_default_style(Ref<StyleBox>());
	Theme::set_default_font(Ref<Font>());
}
