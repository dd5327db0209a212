/*************************************************************************/
/*  test_default_theme.cpp                                               */
/*************************************************************************/
// The built-in default theme: its pictures and glyph tables, the items it
// holds type by type, the objects shared between items, the fallbacks it
// installs for lookups no theme answers, what clearing leaves behind, and a
// program without a visual server.

#include "scene/resources/default_theme/default_theme.h"

#include "drivers/png/image_loader_png.h"
#include "scene/resources/default_theme/font_large.h"
#include "scene/resources/default_theme/font_normal.h"
#include "scene/resources/default_theme/font_source.h"
#include "scene/resources/default_theme/theme_data.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The (left, top, right, bottom) content margins a style box reports.
Rect2 default_theme_margins(const Ref<StyleBox> &p_sb) {
	// Rect2 serves here as a plain group of four numbers, so one comparison covers all sides: x is
	// left, y top, width right and height bottom. It isn't an area.
	return Rect2(p_sb->get_margin(MARGIN_LEFT), p_sb->get_margin(MARGIN_TOP), p_sb->get_margin(MARGIN_RIGHT), p_sb->get_margin(MARGIN_BOTTOM));
}

// The borders of the picture that are not stretched, in its own pixels, packed like the content
// margins above.
Rect2 default_theme_nine_patch(const Ref<StyleBoxTexture> &p_sb) {
	return Rect2(p_sb->get_margin_size(MARGIN_LEFT), p_sb->get_margin_size(MARGIN_TOP), p_sb->get_margin_size(MARGIN_RIGHT), p_sb->get_margin_size(MARGIN_BOTTOM));
}

// How far the box is drawn beyond its rectangle on each side, in the same packing.
Rect2 default_theme_expand(const Ref<StyleBoxTexture> &p_sb) {
	return Rect2(p_sb->get_expand_margin_size(MARGIN_LEFT), p_sb->get_expand_margin_size(MARGIN_TOP), p_sb->get_expand_margin_size(MARGIN_RIGHT), p_sb->get_expand_margin_size(MARGIN_BOTTOM));
}

// The process-wide fallbacks, as a theme without items answers them.
Ref<Texture> default_theme_fallback_icon() {
	// The probe has no items, so whatever name is asked for, the answer is the fallback. The probe
	// is freed on return, while the returned reference keeps the icon alive.
	Ref<Theme> probe = memnew(Theme);
	return probe->get_icon("any", "Any");
}
Ref<StyleBox> default_theme_fallback_style() {
	Ref<Theme> probe = memnew(Theme);
	return probe->get_stylebox("any", "Any");
}
Ref<Font> default_theme_fallback_font() {
	Ref<Theme> probe = memnew(Theme);
	return probe->get_font("any", "Any");
}

// Every type name the theme holds items under.
const char *const default_theme_types[] = {
	"Panel", "Button", "ColorPickerButton", "ToolButton", "OptionButton", "MenuButton", "CheckBox", "CheckButton",
	"Label", "LineEdit", "ProgressBar", "TextEdit", "HScrollBar", "VScrollBar", "HSlider", "VSlider", "SpinBox",
	"WindowDialog", "PopupPanel", "PopupMenu", "GraphNode", "Tree", "TabContainer", "Tabs", "HSeparator",
	"VSeparator", "Icons", "Fonts", "Dialogs", "FileDialog", "ColorPicker", "TooltipPanel", "TooltipLabel",
	"RichTextLabel", "VSplitContainer", "HSplitContainer", "HBoxContainer", "VBoxContainer", "MarginContainer",
	"GridContainer", "HButtonArray", "VButtonArray", "ReferenceFrame", "PanelContainer"
};

// A fake server to hold the textures and the engine's PNG decoder for the
// embedded pictures; the theme is made fresh for each case.
class DefaultThemeTest : public ::testing::Test {
protected:
	// Created first and deleted last, because the theme's textures are made through it.
	FakeVisualServer *vs = nullptr;
	// The decoder hook is a static of Image, shared by the whole process. The earlier value is
	// kept here so that other tests find it unchanged.
	Image (*saved_png)(const uint8_t *, int) = nullptr;
	Ref<Theme> t;

	// The order matters: the server and the decoder hook must both be in place before
	// make_default_theme, which builds the textures from the embedded pictures. The two tests at
	// the end of the file show what the theme looks like when either is absent.
	void SetUp() override {
		vs = memnew(FakeVisualServer);
		// These tests look at the theme and not at the server's calls, so nothing is recorded.
		vs->log_calls = false;
		saved_png = Image::_png_mem_loader_func;
		Image::_png_mem_loader_func = _load_mem_png;
		make_default_theme();
		t = Theme::get_default();
		ASSERT_TRUE(t.is_valid());
	}

	// Undoes SetUp from the end. The test's own reference goes first so that clearing can free the
	// theme, and the server goes last so that it is still there while the textures are released.
	void TearDown() override {
		t = Ref<Theme>();
		clear_default_theme();
		Image::_png_mem_loader_func = saved_png;
		memdelete(vs);
	}

	// Checks that the item exists before fetching it, because a lookup that fails answers with the
	// fallback box. That one is a StyleBoxTexture too, so a misspelt name would otherwise give a
	// valid box. The result is null when the item is another kind of style box.
	Ref<StyleBoxTexture> texture_box(const char *p_name, const char *p_type) {
		EXPECT_TRUE(t->has_stylebox(p_name, p_type)) << p_type << "/" << p_name;
		return Ref<StyleBoxTexture>(t->get_stylebox(p_name, p_type));
	}
};

// ---- The embedded data -----------------------------------------------------

#define DEFAULT_THEME_PICTURE(m_name, m_w, m_h) \
	{ #m_name, m_name##_png, (int)sizeof(m_name##_png), m_w, m_h }

// Nine-patch margins are measured in these pictures' pixels: the sizes bind.
TEST(DefaultThemeData, EveryPictureIsAnRgbaPngOfItsSize) {
	// Each row takes its label, its data and its byte count from the one name given to the macro.
	// The count comes from sizeof, so the name must refer to the array itself and not to a
	// pointer.
	const struct {
		const char *name;
		const unsigned char *png;
		int bytes;
		int w, h;
	} pictures[] = {
		DEFAULT_THEME_PICTURE(arrow_down, 12, 12),
		DEFAULT_THEME_PICTURE(arrow_right, 12, 12),
		DEFAULT_THEME_PICTURE(button_disabled, 16, 16),
		DEFAULT_THEME_PICTURE(button_hover, 16, 16),
		DEFAULT_THEME_PICTURE(button_normal, 16, 16),
		DEFAULT_THEME_PICTURE(button_pressed, 16, 16),
		DEFAULT_THEME_PICTURE(checked, 16, 16),
		DEFAULT_THEME_PICTURE(close, 16, 16),
		DEFAULT_THEME_PICTURE(close_hl, 16, 16),
		DEFAULT_THEME_PICTURE(dropdown, 8, 8),
		DEFAULT_THEME_PICTURE(error_icon, 32, 32),
		DEFAULT_THEME_PICTURE(focus, 16, 16),
		DEFAULT_THEME_PICTURE(full_panel_bg, 32, 32),
		DEFAULT_THEME_PICTURE(graph_node, 16, 64),
		DEFAULT_THEME_PICTURE(graph_node_close, 12, 12),
		DEFAULT_THEME_PICTURE(graph_port, 10, 10),
		DEFAULT_THEME_PICTURE(hseparator, 8, 8),
		DEFAULT_THEME_PICTURE(hslider_bg, 16, 16),
		DEFAULT_THEME_PICTURE(hslider_grabber, 16, 16),
		DEFAULT_THEME_PICTURE(hslider_grabber_hl, 16, 16),
		DEFAULT_THEME_PICTURE(hslider_tick, 4, 16),
		DEFAULT_THEME_PICTURE(hsplit_bg, 8, 8),
		DEFAULT_THEME_PICTURE(hsplitter, 8, 64),
		DEFAULT_THEME_PICTURE(icon_close, 16, 16),
		DEFAULT_THEME_PICTURE(icon_folder, 16, 16),
		DEFAULT_THEME_PICTURE(line_edit, 16, 16),
		DEFAULT_THEME_PICTURE(line_edit_disabled, 16, 16),
		DEFAULT_THEME_PICTURE(logo, 128, 128),
		DEFAULT_THEME_PICTURE(option_arrow, 16, 16),
		DEFAULT_THEME_PICTURE(option_button_normal, 32, 16),
		DEFAULT_THEME_PICTURE(option_button_pressed, 32, 16),
		DEFAULT_THEME_PICTURE(option_button_hover, 32, 16),
		DEFAULT_THEME_PICTURE(option_button_disabled, 32, 16),
		DEFAULT_THEME_PICTURE(panel_bg, 8, 8),
		DEFAULT_THEME_PICTURE(popup_bg, 16, 16),
		DEFAULT_THEME_PICTURE(popup_bg_disabled, 16, 16),
		DEFAULT_THEME_PICTURE(popup_window, 16, 64),
		DEFAULT_THEME_PICTURE(progress_bar, 16, 16),
		DEFAULT_THEME_PICTURE(progress_fill, 16, 16),
		DEFAULT_THEME_PICTURE(radio_checked, 16, 16),
		DEFAULT_THEME_PICTURE(radio_unchecked, 16, 16),
		DEFAULT_THEME_PICTURE(reference_border, 16, 16),
		DEFAULT_THEME_PICTURE(scroll_bg, 8, 8),
		DEFAULT_THEME_PICTURE(scroll_button_left, 16, 16),
		DEFAULT_THEME_PICTURE(scroll_button_left_hl, 16, 16),
		DEFAULT_THEME_PICTURE(scroll_button_right, 16, 16),
		DEFAULT_THEME_PICTURE(scroll_button_right_hl, 16, 16),
		DEFAULT_THEME_PICTURE(scroll_grabber, 8, 8),
		DEFAULT_THEME_PICTURE(scroll_grabber_hl, 8, 8),
		DEFAULT_THEME_PICTURE(selection, 16, 16),
		DEFAULT_THEME_PICTURE(selection_oof, 16, 16),
		DEFAULT_THEME_PICTURE(spinbox_updown, 16, 16),
		DEFAULT_THEME_PICTURE(submenu, 8, 8),
		DEFAULT_THEME_PICTURE(tab, 8, 8),
		DEFAULT_THEME_PICTURE(tab_behind, 16, 16),
		DEFAULT_THEME_PICTURE(tab_container_bg, 16, 16),
		DEFAULT_THEME_PICTURE(tab_current, 16, 16),
		DEFAULT_THEME_PICTURE(toggle_off, 64, 32),
		DEFAULT_THEME_PICTURE(toggle_on, 64, 32),
		DEFAULT_THEME_PICTURE(tool_button_pressed, 16, 16),
		DEFAULT_THEME_PICTURE(tooltip_bg, 16, 16),
		DEFAULT_THEME_PICTURE(tree_bg, 16, 16),
		DEFAULT_THEME_PICTURE(tree_title, 16, 16),
		DEFAULT_THEME_PICTURE(tree_title_pressed, 16, 16),
		DEFAULT_THEME_PICTURE(unchecked, 16, 16),
		DEFAULT_THEME_PICTURE(updown, 8, 16),
		DEFAULT_THEME_PICTURE(vseparator, 8, 8),
		DEFAULT_THEME_PICTURE(vslider_bg, 16, 16),
		DEFAULT_THEME_PICTURE(vslider_grabber, 16, 16),
		DEFAULT_THEME_PICTURE(vslider_grabber_hl, 16, 16),
		DEFAULT_THEME_PICTURE(vslider_tick, 16, 4),
		DEFAULT_THEME_PICTURE(vsplit_bg, 8, 8),
		DEFAULT_THEME_PICTURE(vsplitter, 64, 8),
	};
	// Counts the rows of this table, so a picture added to it or dropped from it means changing
	// the number too.
	EXPECT_EQ(sizeof(pictures) / sizeof(pictures[0]), 73u);
	for (const auto &p : pictures) {
		SCOPED_TRACE(p.name);
		// Decoded straight from memory by the PNG loader. No texture is made, which is why this
		// test needs neither the fixture nor a server.
		Image img = _load_mem_png(p.png, p.bytes);
		EXPECT_EQ(img.get_width(), p.w);
		EXPECT_EQ(img.get_height(), p.h);
		EXPECT_EQ(img.get_format(), Image::FORMAT_RGBA);
	}
	// The separators' lines: hseparator down its middle column, vseparator
	// across its middle row (the horizontal separator draws the latter).
	Image h = _load_mem_png(hseparator_png, sizeof(hseparator_png));
	// Both pictures are 8 by 8, so one loop index can run down a column of the first and along a
	// row of the second.
	Image v = _load_mem_png(vseparator_png, sizeof(vseparator_png));
	for (int i = 0; i < 8; i++) {
		// Index 3 is the fourth pixel of eight, where the line lies, and index 0 is the clear
		// edge. With 8-bit alpha, above 0.9 means at least 230 of 255.
		EXPECT_GT(h.get_pixel(3, i).a, 0.9f) << i;
		EXPECT_EQ(h.get_pixel(0, i).a, 0.0f) << i;
		EXPECT_GT(v.get_pixel(i, 3).a, 0.9f) << i;
		EXPECT_EQ(v.get_pixel(i, 0).a, 0.0f) << i;
	}
}

// ---- Items -----------------------------------------------------------------

// How many items of each kind every type holds: 314 entries under 44
// types; one missing, misnamed or misfiled item changes a row.
TEST_F(DefaultThemeTest, EachTypeHoldsItsItems) {
	// The counts are of names, not of objects: a style box listed under several types or names
	// counts once for each. The rows follow the order of default_theme_types.
	const struct {
		const char *type;
		int styles, icons, fonts, colors, constants;
	} rows[] = {
		{ "Panel", 3, 0, 0, 0, 0 },
		{ "Button", 5, 0, 1, 4, 1 },
		{ "ColorPickerButton", 5, 0, 1, 4, 1 },
		{ "ToolButton", 5, 0, 1, 4, 1 },
		{ "OptionButton", 5, 1, 1, 4, 2 },
		{ "MenuButton", 4, 0, 1, 4, 1 },
		{ "CheckBox", 5, 4, 1, 4, 2 },
		{ "CheckButton", 5, 2, 1, 4, 2 },
		{ "Label", 0, 0, 1, 2, 3 },
		{ "LineEdit", 3, 0, 1, 4, 1 },
		{ "ProgressBar", 2, 0, 1, 2, 0 },
		{ "TextEdit", 4, 1, 1, 11, 4 },
		{ "HScrollBar", 4, 4, 0, 0, 0 },
		{ "VScrollBar", 4, 4, 0, 0, 0 },
		{ "HSlider", 3, 3, 0, 0, 0 },
		{ "VSlider", 3, 3, 0, 0, 0 },
		{ "SpinBox", 0, 1, 0, 0, 0 },
		{ "WindowDialog", 1, 2, 1, 1, 4 },
		{ "PopupPanel", 1, 0, 0, 0, 0 },
		{ "PopupMenu", 4, 3, 1, 4, 2 },
		{ "GraphNode", 1, 2, 1, 1, 4 },
		{ "Tree", 10, 6, 2, 6, 5 },
		{ "TabContainer", 3, 4, 1, 2, 5 },
		{ "Tabs", 3, 0, 1, 2, 4 },
		{ "HSeparator", 1, 0, 0, 0, 1 },
		{ "VSeparator", 1, 0, 0, 0, 1 },
		{ "Icons", 0, 2, 0, 0, 0 },
		{ "Fonts", 0, 0, 3, 0, 0 },
		{ "Dialogs", 0, 0, 0, 0, 2 },
		{ "FileDialog", 0, 1, 0, 1, 0 },
		{ "ColorPicker", 0, 0, 0, 0, 5 },
		{ "TooltipPanel", 1, 0, 0, 0, 0 },
		{ "TooltipLabel", 0, 0, 1, 2, 2 },
		{ "RichTextLabel", 1, 0, 5, 3, 1 },
		{ "VSplitContainer", 1, 1, 0, 0, 2 },
		{ "HSplitContainer", 1, 1, 0, 0, 2 },
		{ "HBoxContainer", 0, 0, 0, 0, 1 },
		{ "VBoxContainer", 0, 0, 0, 0, 1 },
		{ "MarginContainer", 0, 0, 0, 0, 1 },
		{ "GridContainer", 0, 0, 0, 0, 1 },
		{ "HButtonArray", 4, 0, 2, 2, 2 },
		{ "VButtonArray", 4, 0, 2, 2, 2 },
		{ "ReferenceFrame", 1, 0, 0, 0, 0 },
		{ "PanelContainer", 1, 0, 0, 0, 0 },
	};
	// Ties the length of this table to default_theme_types, which the texture sharing test walks.
	// A type added to one must be added to the other.
	ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), sizeof(default_theme_types) / sizeof(default_theme_types[0]));
	// Indexed in the order of the row's columns: styles, icons, fonts, colours, constants.
	int totals[5] = {};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.type);
		// Declared inside the loop so that every type starts with empty lists.
		List<StringName> styles, icons, fonts, colors, constants;
		t->get_stylebox_list(r.type, &styles);
		t->get_icon_list(r.type, &icons);
		t->get_font_list(r.type, &fonts);
		t->get_color_list(r.type, &colors);
		t->get_constant_list(r.type, &constants);
		EXPECT_EQ(styles.size(), r.styles);
		EXPECT_EQ(icons.size(), r.icons);
		EXPECT_EQ(fonts.size(), r.fonts);
		EXPECT_EQ(colors.size(), r.colors);
		EXPECT_EQ(constants.size(), r.constants);
		// Must keep the same order as totals, since the two are added index by index.
		const int counts[5] = { styles.size(), icons.size(), fonts.size(), colors.size(), constants.size() };
		for (int i = 0; i < 5; i++)
			totals[i] += counts[i];
	}
	// The five sums give the number of entries in the whole theme: 99 + 45 + 31 + 73 + 66 = 314.
	EXPECT_EQ(totals[0], 99);
	EXPECT_EQ(totals[1], 45);
	EXPECT_EQ(totals[2], 31);
	EXPECT_EQ(totals[3], 73);
	EXPECT_EQ(totals[4], 66);
}

// Texture boxes: nine-patch, content margins in effect, expand margins,
// centre, and the size of the picture (which picture it is, by size).
TEST_F(DefaultThemeTest, TextureBoxesHaveTheirMarginsAndPictures) {
	// A sample of the boxes with their margins as left, top, right, bottom. For
	// OptionButton/normal the picture is 32 wide with fixed borders of 5 and 21, which leaves 32 -
	// 5 - 21 = 6 columns to stretch, while the content starts 8 in from either side. In
	// WindowDialog/panel, 64 - 28 - 7 = 29 rows stretch.
	const struct {
		const char *type, *name;
		Rect2 nine, content, expand;
		bool center;
		Size2 picture;
	} rows[] = {
		{ "Panel", "panel", Rect2(0, 0, 0, 0), Rect2(0, 0, 0, 0), Rect2(), true, Size2(8, 8) },
		{ "Panel", "panelnc", Rect2(8, 8, 8, 8), Rect2(8, 8, 8, 8), Rect2(), false, Size2(32, 32) },
		{ "Button", "normal", Rect2(4, 4, 4, 4), Rect2(8, 4, 8, 4), Rect2(), true, Size2(16, 16) },
		{ "Button", "pressed", Rect2(4, 4, 4, 4), Rect2(4, 4, 4, 4), Rect2(), true, Size2(16, 16) },
		{ "OptionButton", "normal", Rect2(5, 5, 21, 5), Rect2(8, 4, 8, 4), Rect2(), true, Size2(32, 16) },
		{ "OptionButton", "disabled", Rect2(5, 5, 21, 5), Rect2(5, 5, 21, 5), Rect2(), true, Size2(32, 16) },
		{ "LineEdit", "read_only", Rect2(6, 6, 6, 6), Rect2(6, 6, 6, 6), Rect2(), true, Size2(16, 16) },
		{ "ProgressBar", "bg", Rect2(4, 4, 4, 4), Rect2(0, 0, 0, 0), Rect2(), true, Size2(16, 16) },
		{ "ProgressBar", "fg", Rect2(6, 6, 6, 6), Rect2(2, 1, 2, 1), Rect2(), true, Size2(16, 16) },
		{ "HScrollBar", "scroll", Rect2(3, 3, 3, 3), Rect2(0, 0, 0, 0), Rect2(), true, Size2(8, 8) },
		{ "VScrollBar", "grabber_hilite", Rect2(3, 3, 3, 3), Rect2(2, 2, 2, 2), Rect2(), true, Size2(8, 8) },
		{ "HSlider", "grabber_hilite", Rect2(6, 6, 6, 6), Rect2(6, 6, 6, 6), Rect2(), true, Size2(16, 16) },
		{ "WindowDialog", "panel", Rect2(6, 28, 6, 7), Rect2(6, 28, 6, 7), Rect2(3, 26, 3, 3), true, Size2(16, 64) },
		{ "PopupPanel", "panel", Rect2(4, 4, 4, 4), Rect2(8, 8, 8, 8), Rect2(), true, Size2(16, 16) },
		{ "PopupMenu", "panel", Rect2(4, 4, 4, 4), Rect2(10, 10, 10, 10), Rect2(), true, Size2(16, 16) },
		{ "PopupMenu", "hover", Rect2(6, 6, 6, 6), Rect2(6, 6, 6, 6), Rect2(2, 2, 2, 2), true, Size2(16, 16) },
		{ "GraphNode", "frame", Rect2(6, 24, 6, 5), Rect2(16, 24, 16, 5), Rect2(), true, Size2(16, 64) },
		{ "Tree", "bg", Rect2(4, 4, 4, 5), Rect2(4, 4, 4, 5), Rect2(), true, Size2(16, 16) },
		{ "Tree", "selected", Rect2(4, 4, 4, 4), Rect2(8, 0, 8, 0), Rect2(), true, Size2(16, 16) },
		{ "TabContainer", "tab_bg", Rect2(4, 4, 4, 4), Rect2(16, 6, 16, 4), Rect2(), true, Size2(16, 16) },
		{ "Tabs", "panel", Rect2(4, 4, 4, 4), Rect2(4, 4, 4, 4), Rect2(), true, Size2(16, 16) },
		{ "HSeparator", "separator", Rect2(3, 3, 3, 3), Rect2(3, 3, 3, 3), Rect2(), true, Size2(8, 8) },
		{ "TooltipPanel", "panel", Rect2(4, 4, 4, 4), Rect2(4, 4, 4, 4), Rect2(4, 4, 4, 4), true, Size2(16, 16) },
		{ "VSplitContainer", "bg", Rect2(1, 1, 1, 1), Rect2(1, 1, 1, 1), Rect2(), true, Size2(8, 8) },
		{ "HButtonArray", "selected", Rect2(4, 4, 4, 4), Rect2(0, 4, 22, 4), Rect2(), true, Size2(16, 16) },
		{ "PanelContainer", "panel", Rect2(4, 4, 4, 4), Rect2(4, 8, 4, 4), Rect2(2, 2, 2, 2), true, Size2(16, 16) },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(std::string(r.type) + "/" + r.name);
		// Fetched through the helper, so a missing item is reported as missing and not just as a
		// box with the fallback's margins.
		Ref<StyleBoxTexture> sb = texture_box(r.name, r.type);
		ASSERT_TRUE(sb.is_valid());
		EXPECT_EQ(default_theme_nine_patch(sb), r.nine);
		// get_margin gives the margin in effect. Some boxes have content margins that differ from
		// the nine-patch, such as Button/normal with 8 against 4 on the left; for others, such as
		// Button/pressed, the two are equal.
		EXPECT_EQ(default_theme_margins(sb), r.content);
		EXPECT_EQ(default_theme_expand(sb), r.expand);
		EXPECT_EQ(sb->get_draw_center(), r.center);
		Ref<Texture> tex = sb->get_texture();
		// The texture is used right below, so a box without one ends the test here.
		ASSERT_TRUE(tex.is_valid());
		EXPECT_EQ(tex->get_size(), r.picture);
		// An exact comparison: filtering is on and no other flag is set.
		EXPECT_EQ(tex->get_flags(), (uint32_t)Texture::FLAG_FILTER);
	}
	// Same picture, same texture: the horizontal separator and the popup
	// menu's separator both show vseparator_png, the vertical one the other.
	EXPECT_EQ(texture_box("separator", "HSeparator")->get_texture(), texture_box("separator", "PopupMenu")->get_texture());
	// The two separator pictures are both 8 by 8, so the size in the table can't tell them apart
	// and the texture objects are compared instead.
	EXPECT_NE(texture_box("separator", "HSeparator")->get_texture(), texture_box("separator", "VSeparator")->get_texture());
}

// Checks samples of the items that have no picture. The last row of the colour table and of the
// constant table asks for an item the theme lacks, to fix what such a lookup returns.
TEST_F(DefaultThemeTest, EmptyBoxesColoursAndConstantsHaveTheirValues) {
	const struct {
		const char *type, *name;
		Rect2 content;
	} empties[] = {
		{ "ToolButton", "normal", Rect2(8, 4, 8, 4) },
		{ "ToolButton", "disabled", Rect2(4, 4, 4, 4) },
		{ "MenuButton", "disabled", Rect2(0, 0, 0, 0) },
		{ "CheckBox", "hover", Rect2(22, 4, 4, 5) },
		{ "CheckButton", "pressed", Rect2(6, 4, 70, 4) },
	};
	for (const auto &e : empties) {
		SCOPED_TRACE(std::string(e.type) + "/" + e.name);
		Ref<StyleBox> sb = t->get_stylebox(e.name, e.type);
		ASSERT_TRUE(sb.is_valid());
		// The class name is checked as well, because a box with a texture could report the same
		// margins.
		EXPECT_EQ(sb->get_type(), "StyleBoxEmpty");
		EXPECT_EQ(default_theme_margins(sb), e.content);
	}

	// The names are the hexadecimal channel bytes: e0 is 224, b0 is 176 and f0 is 240; sel is 125.
	// They are written as divisions and not as rounded decimals such as 0.88, because the colours
	// are compared for equality.
	const float e0 = 224 / 255.0f, b0 = 176 / 255.0f, f0 = 240 / 255.0f, sel = 125 / 255.0f;
	const struct {
		const char *type, *name;
		Color value;
	} colors[] = {
		{ "Button", "font_color", Color(e0, e0, e0, 1) },
		{ "Button", "font_color_disabled", Color(0.9, 0.9, 0.9, 0.2) },
		{ "Button", "font_color_pressed", Color(1, 1, 1, 1) },
		{ "ColorPickerButton", "font_color_pressed", Color(0.8, 0.8, 0.8, 1) },
		{ "ToolButton", "font_color_disabled", Color(0.9, 0.95, 1, 0.3) },
		{ "MenuButton", "font_color_disabled", Color(1, 1, 1, 0.3) },
		{ "CheckBox", "font_color_hover", Color(f0, f0, f0, 1) },
		{ "Label", "font_color", Color(1, 1, 1, 1) },
		{ "Label", "font_color_shadow", Color(0, 0, 0, 0) },
		{ "LineEdit", "selection_color", Color(sel, sel, sel, 1) },
		{ "ProgressBar", "font_color_shadow", Color(0, 0, 0, 1) },
		{ "TextEdit", "current_line_color", Color(0.25, 0.25, 0.26, 0.8) },
		{ "TextEdit", "brace_mismatch_color", Color(1, 0.2, 0.2, 1) },
		{ "WindowDialog", "title_color", Color(0, 0, 0, 1) },
		{ "PopupMenu", "font_color_accel", Color(0.7, 0.7, 0.7, 0.8) },
		{ "Tree", "font_color", Color(b0, b0, b0, 1) },
		{ "Tree", "guide_color", Color(0, 0, 0, 0.1) },
		{ "TabContainer", "font_color_bg", Color(b0, b0, b0, 1) },
		{ "FileDialog", "files_disabled", Color(0, 0, 0, 0.7) },
		{ "TooltipLabel", "font_color_shadow", Color(0, 0, 0, 0.1) },
		{ "RichTextLabel", "selection_color", Color(0.1, 0.1, 1, 0.8) },
		{ "VButtonArray", "font_color_selected", Color(f0, f0, f0, 1) },
		// Not in the theme: opaque black.
		{ "SpinBox", "font_color", Color(0, 0, 0, 1) },
	};
	for (const auto &c : colors) {
		SCOPED_TRACE(std::string(c.type) + "/" + c.name);
		// An unknown colour reads as opaque black, which is also the real value of
		// WindowDialog/title_color. Whether the items exist is settled by the counts in
		// EachTypeHoldsItsItems.
		EXPECT_EQ(t->get_color(c.name, c.type), c.value);
	}

	const struct {
		const char *type, *name;
		int value;
	} constants[] = {
		{ "Button", "hseparation", 2 },
		{ "ToolButton", "hseparation", 0 },
		{ "OptionButton", "arrow_margin", 2 },
		{ "CheckBox", "hseparation", 4 },
		{ "CheckButton", "check_vadjust", 0 },
		{ "Label", "shadow_offset_y", 1 },
		{ "LineEdit", "minimum_spaces", 12 },
		{ "TextEdit", "completion_max_width", 50 },
		{ "TextEdit", "line_spacing", 4 },
		{ "WindowDialog", "close_h_ofs", 22 },
		{ "WindowDialog", "title_height", 20 },
		{ "PopupMenu", "vseparation", 4 },
		{ "GraphNode", "port_offset", 3 },
		{ "Tree", "item_margin", 12 },
		{ "TabContainer", "top_margin", 24 },
		{ "Tabs", "label_valign_bg", 2 },
		{ "VSeparator", "separation", 4 },
		{ "Dialogs", "button_margin", 32 },
		{ "ColorPicker", "color_width", 100 },
		{ "TooltipLabel", "shadow_offset_x", 1 },
		{ "RichTextLabel", "line_separation", 1 },
		{ "HSplitContainer", "separation", 12 },
		{ "VSplitContainer", "autohide", 1 },
		{ "MarginContainer", "margin", 8 },
		{ "GridContainer", "separation", 4 },
		{ "HButtonArray", "button_separator", 8 },
		// Not in the theme: 0.
		{ "SpinBox", "hseparation", 0 },
	};
	for (const auto &c : constants) {
		SCOPED_TRACE(std::string(c.type) + "/" + c.name);
		// The same holds for constants: an unknown one reads as 0, which is also the real value of
		// ToolButton/hseparation.
		EXPECT_EQ(t->get_constant(c.name, c.type), c.value);
	}
}

// ---- Shared objects --------------------------------------------------------

TEST_F(DefaultThemeTest, SharedObjectsAreOneObjectUnderAllTheirItems) {
	// Each group lists items that must return the very same object, not just equal ones. Changing
	// such a box for one control changes it for every item in its group.
	const struct {
		const char *what;
		std::vector<std::pair<const char *, const char *> > items; // (type, name)
	} groups[] = {
		{ "focus", { { "Button", "focus" }, { "ColorPickerButton", "focus" }, { "ToolButton", "focus" }, { "OptionButton", "focus" }, { "CheckBox", "focus" }, { "CheckButton", "focus" }, { "LineEdit", "focus" }, { "TextEdit", "focus" }, { "HSlider", "focus" }, { "VSlider", "focus" }, { "RichTextLabel", "focus" }, { "HButtonArray", "focus" }, { "VButtonArray", "focus" }, { "Tree", "bg_focus" }, { "Tree", "cursor" }, { "Tree", "cursor_unfocused" } } },
		{ "cbx_empty", { { "CheckBox", "normal" }, { "CheckBox", "pressed" }, { "CheckBox", "disabled" }, { "CheckBox", "hover" } } },
		{ "cb_empty", { { "CheckButton", "normal" }, { "CheckButton", "pressed" }, { "CheckButton", "disabled" }, { "CheckButton", "hover" } } },
		{ "tc_sb", { { "TabContainer", "panel" }, { "Panel", "panelf" }, { "PanelContainer", "panel" } } },
		{ "tree_selected", { { "Tree", "selected_focus" }, { "TextEdit", "completion_selected" } } },
	};
	for (const auto &g : groups) {
		SCOPED_TRACE(g.what);
		// The pairs are (type, name) but the getters take the name first, hence second before
		// first. The plain pointer stays valid after the temporary reference is gone because the
		// theme still holds the box.
		const StyleBox *first = t->get_stylebox(g.items[0].second, g.items[0].first).ptr();
		for (const auto &i : g.items)
			EXPECT_EQ(t->get_stylebox(i.second, i.first).ptr(), first) << i.first << "/" << i.second;
	}
	// The CheckBox step's content margins hold for every item of the box.
	Ref<StyleBoxTexture> focus = texture_box("cursor", "Tree");
	// One box serves all 16 items of the focus group, so the content margins read here through
	// Tree/cursor, with 22 on the right, are also those of Button/focus and LineEdit/focus.
	EXPECT_EQ(default_theme_margins(focus), Rect2(4, 4, 22, 5));
	EXPECT_EQ(default_theme_nine_patch(focus), Rect2(5, 5, 5, 5));
	EXPECT_EQ(default_theme_expand(focus), Rect2(2, 2, 2, 2));

	// The scroll bars' four arrows are one texture without a picture.
	const Texture *empty_icon = t->get_icon("increment", "HScrollBar").ptr();
	// Has to stop the test on null, since the pointer is used on the next line.
	ASSERT_NE(empty_icon, nullptr);
	EXPECT_EQ(empty_icon->get_size(), Size2(0, 0));
	for (const char *type : { "HScrollBar", "VScrollBar" })
		for (const char *name : { "increment", "increment_hilite", "decrement", "decrement_hilite" })
			EXPECT_EQ(t->get_icon(name, type).ptr(), empty_icon) << type << "/" << name;

	// Icons are never shared: one picture, three icons.
	const Texture *checked[] = { t->get_icon("checked", "CheckBox").ptr(), t->get_icon("checked", "PopupMenu").ptr(), t->get_icon("checked", "Tree").ptr() };
	// A set drops equal pointers, so a size of 3 means three different texture objects.
	EXPECT_EQ(std::set<const Texture *>(checked, checked + 3).size(), 3u);
	EXPECT_EQ(checked[0]->get_size(), Size2(16, 16));
	// A picture used as icon and as box is two textures.
	EXPECT_NE(t->get_icon("grabber_hilite", "HSlider"), texture_box("grabber_hilite", "HSlider")->get_texture());
}

// The texture cache: 70 texture boxes in the theme and the fallback style
// share 42 textures, one per picture they use.
TEST_F(DefaultThemeTest, TextureBoxesOfOnePictureShareItsTexture) {
	// Sets of addresses, so a box listed under many items, such as the focus box, counts once. The
	// theme keeps the objects alive, which makes plain pointers enough.
	std::set<const StyleBox *> boxes;
	std::set<const Object *> textures;
	for (const char *type : default_theme_types) {
		List<StringName> names;
		t->get_stylebox_list(type, &names);
		for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
			Ref<StyleBoxTexture> sb = t->get_stylebox(E->get(), type);
			// The conversion gives null for a box that is not a StyleBoxTexture, such as the empty
			// boxes of ToolButton; those have no texture to count.
			if (sb.is_null())
				continue;
			boxes.insert(sb.ptr());
			textures.insert(sb->get_texture().ptr());
		}
	}
	EXPECT_EQ(boxes.size(), 70u);
	// Fewer textures than boxes, because boxes made from one picture get the same texture object.
	EXPECT_EQ(textures.size(), 41u);
	// Neither the name nor the type exists, so this is the fallback box and not an item of the
	// theme.
	Ref<StyleBoxTexture> fallback = t->get_stylebox("no", "Such");
	ASSERT_TRUE(fallback.is_valid());
	textures.insert(fallback->get_texture().ptr());
	// The number grows by exactly one: the fallback's picture is not used by any texture box found
	// in the theme.
	EXPECT_EQ(textures.size(), 42u);
	// Seven boxes show button_normal_png.
	const Object *normal = texture_box("normal", "Button")->get_texture().ptr();
	int users = 0;
	for (const char *type : default_theme_types) {
		List<StringName> names;
		t->get_stylebox_list(type, &names);
		for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
			Ref<StyleBoxTexture> sb = t->get_stylebox(E->get(), type);
			// Adds 1 or 0 for each item. The null check comes first, so an empty box is never
			// asked for its texture. The count is by item, so a box found under two names would
			// add 2.
			users += sb.is_valid() && sb->get_texture().ptr() == normal;
		}
	}
	EXPECT_EQ(users, 7);
}

// ---- Fonts -----------------------------------------------------------------

TEST_F(DefaultThemeTest, TheBuiltInFontsAreTheirGlyphTables) {
	// What each built-in font must report, next to the glyph table it is made from. The three
	// fonts share the same checks and differ only in these numbers.
	const struct {
		const char *role;
		Ref<Font> font;
		int height, ascent;
		// Points to rows of eight integers. As read below they are the character code, the glyph's
		// x, y, width and height on the page, the vertical offset, the horizontal offset and the
		// advance.
		const int (*rects)[8];
		Size2 page;
	} fonts[] = {
		{ "normal", t->get_font("normal", "Fonts"), 13, 11, _builtin_normal_font_charrects, Size2(256, 256) },
		{ "source", t->get_font("source", "Fonts"), 15, 11, _builtin_source_font_charrects, Size2(128, 256) },
		{ "large", t->get_font("large", "Fonts"), 16, 13, _builtin_large_font_charrects, Size2(256, 256) },
	};
	for (const auto &f : fonts) {
		SCOPED_TRACE(f.role);
		ASSERT_TRUE(f.font.is_valid());
		EXPECT_EQ(f.font->get_height(), f.height);
		EXPECT_EQ(f.font->get_ascent(), f.ascent);
		// Exactly the codes 32..126 and 160..255; the tables' one all-zero
		// kerning triple adds nothing.
		std::set<int> codes;
		Vector<CharType> keys = f.font->get_char_keys();
		for (int i = 0; i < keys.size(); i++)
			codes.insert(keys[i]);
		// Built by rule and not read from the table: 32 to 126 gives 95 codes and 160 to 255 gives
		// 96, together the 191 records that the loops below walk.
		std::set<int> expected;
		for (int c = 32; c <= 255; c++)
			if (c <= 126 || c >= 160)
				expected.insert(c);
		// Comparing whole sets catches a missing code as well as an extra one, whatever order the
		// keys come in.
		EXPECT_EQ(codes, expected);
		EXPECT_EQ(f.font->get_kerning_pair_keys().size(), 0);
		// The record's sixth integer is the vertical offset, the seventh the
		// horizontal one.
		for (int i = 0; i < 191; i++) {
			const int *r = f.rects[i];
			// Looked up by the record's own code, so the check doesn't depend on the order in
			// which the font stores its glyphs.
			Font::Character c = f.font->get_character(r[0]);
			// Stops at the first wrong glyph and names its code, where a shifted table would
			// otherwise report nearly every record.
			ASSERT_EQ(c.rect, Rect2(r[1], r[2], r[3], r[4])) << r[0];
			ASSERT_EQ(c.v_align, r[5]) << r[0];
			ASSERT_EQ(c.h_align, r[6]) << r[0];
			ASSERT_EQ(c.advance, r[7]) << r[0];
			ASSERT_EQ(c.texture_idx, 0) << r[0];
		}
		// One page per font, which is why every glyph above must have texture index 0.
		ASSERT_EQ(f.font->get_texture_count(), 1);
		Ref<ImageTexture> page = f.font->get_texture(0);
		ASSERT_TRUE(page.is_valid());
		EXPECT_EQ(page->get_size(), f.page);
		// Pages hold two channels, grey and alpha, unlike the embedded pictures, which are RGBA.
		EXPECT_EQ(page->get_format(), Image::FORMAT_GRAYSCALE_ALPHA);
		// The pages use the default texture flags, whereas the textures of the style boxes have
		// the filter flag alone.
		EXPECT_EQ(page->get_flags(), (uint32_t)Texture::FLAGS_DEFAULT);
	}
	// The source font is the monospaced one.
	for (int i = 0; i < 191; i++)
		EXPECT_EQ(_builtin_source_font_charrects[i][7], 8) << _builtin_source_font_charrects[i][0];

	// default_font is every "font" item and the fallback font.
	const Font *normal = fonts[0].font.ptr();
	// Compared by address: the fallback is the same font object that the theme lists, not a second
	// copy with equal metrics.
	EXPECT_EQ(default_theme_fallback_font().ptr(), normal);
	EXPECT_EQ(t->get_font("font", "Button").ptr(), normal);
	EXPECT_EQ(t->get_font("font", "TooltipLabel").ptr(), normal);
	EXPECT_EQ(t->get_font("mono_font", "RichTextLabel").ptr(), normal);
	EXPECT_EQ(t->get_font("title_font", "GraphNode").ptr(), normal);
	// The window title uses the large font, while the title of a GraphNode uses the normal one.
	EXPECT_EQ(t->get_font("title_font", "WindowDialog").ptr(), fonts[2].font.ptr());
	// Not in the theme: the fallback, which is the same font.
	EXPECT_EQ(t->get_font("font", "SpinBox").ptr(), normal);
}

// ---- Fallbacks and lifecycle -----------------------------------------------

TEST_F(DefaultThemeTest, LookupsNoThemeAnswersGetTheFallbacks) {
	// Missing style boxes: the error picture's box, 2 on every side.
	for (const auto &item : { std::make_pair("MenuButton", "focus"), std::make_pair("LineEdit", "disabled"), std::make_pair("No", "such") }) {
		SCOPED_TRACE(std::string(item.first) + "/" + item.second);
		// The pairs are (type, name) again, so they are swapped for the getter. The first two
		// types exist but lack the item; the third type doesn't exist at all. All three must end
		// the same way.
		Ref<StyleBoxTexture> sb = t->get_stylebox(item.second, item.first);
		ASSERT_TRUE(sb.is_valid());
		// The same object that an empty theme answers with, so the fallback does not depend on
		// which theme is asked.
		EXPECT_EQ(sb.ptr(), default_theme_fallback_style().ptr());
		EXPECT_EQ(default_theme_margins(sb), Rect2(2, 2, 2, 2));
		EXPECT_EQ(default_theme_nine_patch(sb), Rect2(2, 2, 2, 2));
		EXPECT_TRUE(sb->get_draw_center());
		// 32 by 32 is the size of error_icon in the picture table.
		EXPECT_EQ(Ref<Texture>(sb->get_texture())->get_size(), Size2(32, 32));
	}
	// Missing icons: the error picture, filtered.
	Ref<Texture> icon = t->get_icon("checked", "Button");
	ASSERT_TRUE(icon.is_valid());
	// "checked" exists for CheckBox but not for Button. An icon is found only under its own type,
	// so the answer is the fallback and not the CheckBox picture.
	EXPECT_EQ(icon, default_theme_fallback_icon());
	EXPECT_EQ(icon->get_size(), Size2(32, 32));
	EXPECT_EQ(icon->get_flags(), (uint32_t)Texture::FLAG_FILTER);
	// Two unrelated misses give one object, so no new icon is made for a failed lookup.
	EXPECT_EQ(t->get_icon("a", "B").ptr(), t->get_icon("c", "D").ptr());
}

TEST_F(DefaultThemeTest, ClearingDropsTheFourDefaultsAndHoldersKeepTheirObjects) {
	// Both references are taken before clearing, to show that the objects outlive the theme that
	// held them. As locals they are released at the end of the body, before TearDown deletes the
	// server.
	Ref<StyleBox> held = t->get_stylebox("normal", "Button");
	Ref<Font> font = t->get_font("font", "Label");
	t = Ref<Theme>();
	// TearDown calls this a second time, so clearing must also work when there is nothing left to
	// clear.
	clear_default_theme();
	// The four defaults are the theme itself and the fallback icon, style box and font; each must
	// be null now.
	EXPECT_TRUE(Theme::get_default().is_null());
	EXPECT_TRUE(default_theme_fallback_icon().is_null());
	EXPECT_TRUE(default_theme_fallback_style().is_null());
	EXPECT_TRUE(default_theme_fallback_font().is_null());
	Ref<Theme> other = memnew(Theme);
	// These names were all in the default theme. With it gone, and the fallbacks too, an empty
	// theme has nothing left to answer with.
	EXPECT_TRUE(other->get_stylebox("panel", "Panel").is_null());
	EXPECT_TRUE(other->get_icon("checked", "CheckBox").is_null());
	EXPECT_TRUE(other->get_font("font", "Label").is_null());
	ASSERT_TRUE(held.is_valid());
	// The box still has the margins of Button/normal, so clearing released a reference and did not
	// reset the object.
	EXPECT_EQ(default_theme_margins(held), Rect2(8, 4, 8, 4));
	ASSERT_TRUE(font.is_valid());
	EXPECT_EQ(font->get_height(), 13);
}

// A program without a visual server (a tool run) still gets every item but
// the icons; the boxes have no texture and the fonts no page. Nothing is
// reported.
TEST(DefaultTheme, WithoutAVisualServerEverythingButThePicturesIsMade) {
	// The precondition of the test: a server left over from another test would be used for the
	// textures, and the results below would differ.
	ASSERT_EQ(VisualServer::get_singleton(), nullptr);
	varlo_test::OutputCapture out;
	make_default_theme();
	Ref<Theme> t = Theme::get_default();
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(t->get_constant("separation", "HBoxContainer"), 4);
	EXPECT_TRUE(t->has_stylebox("panel", "TooltipPanel"));
	// The margins belong to the box and not to its picture, so they are the same as with a server.
	EXPECT_EQ(default_theme_margins(t->get_stylebox("normal", "Button")), Rect2(8, 4, 8, 4));
	// The icon is not entered at all, so has_icon is false. The lookup then gives null, because
	// the fallback icon is not there either.
	EXPECT_FALSE(t->has_icon("grabber", "HSplitContainer"));
	EXPECT_TRUE(t->get_icon("grabber", "HSplitContainer").is_null());
	// The fallback style box, in contrast, is still made and keeps its margins of 2.
	EXPECT_EQ(default_theme_margins(t->get_stylebox("x", "Y")), Rect2(2, 2, 2, 2));
	Ref<Font> font = t->get_font("font", "Label");
	ASSERT_TRUE(font.is_valid());
	EXPECT_EQ(font->get_texture_count(), 0);
	// The height comes from the font's own metrics, so text can be measured without a page to draw
	// from. 13 is the height of the normal font.
	EXPECT_EQ(font->get_string_size("Hi").height, 13);
	// Both references are dropped before clearing, so the objects are freed while the output is
	// still being captured.
	t = Ref<Theme>();
	font = Ref<Font>();
	clear_default_theme();
	EXPECT_TRUE(Theme::get_default().is_null());
	// Checked last, so it covers making the theme, using it and clearing it.
	EXPECT_TRUE(out.errors().empty());
}

// Without the PNG decoder the pictures stay empty: the textures are 0 by 0
// and nothing is reported; every item is still there.
TEST(DefaultTheme, WithoutThePngDecoderThePicturesAreEmpty) {
	// Declared first among the locals and so destroyed last, after every reference to a texture.
	FakeVisualServer vs;
	vs.log_calls = false;
	Image (*saved)(const uint8_t *, int) = Image::_png_mem_loader_func;
	// With the hook empty, the embedded pictures can't be decoded when the theme is made on the
	// lines below.
	Image::_png_mem_loader_func = nullptr;
	varlo_test::OutputCapture out;
	make_default_theme();
	Ref<Theme> t = Theme::get_default();
	ASSERT_TRUE(t.is_valid());
	// Here the item exists and has a texture of size 0 by 0. Without a server, the icon would not
	// be in the theme at all.
	EXPECT_TRUE(t->has_icon("checked", "CheckBox"));
	EXPECT_EQ(t->get_icon("checked", "CheckBox")->get_size(), Size2(0, 0));
	Ref<StyleBoxTexture> sb = t->get_stylebox("normal", "Button");
	ASSERT_TRUE(sb.is_valid());
	EXPECT_EQ(Ref<Texture>(sb->get_texture())->get_size(), Size2(0, 0));
	// The font pages keep their full size, because they are not read through the PNG hook.
	EXPECT_EQ(t->get_font("font", "Label")->get_texture(0)->get_size(), Size2(256, 256));
	// The test's references go first, then the defaults, so the textures are released while the
	// server still exists and before the errors are read.
	sb = Ref<StyleBoxTexture>();
	t = Ref<Theme>();
	clear_default_theme();
	// Put back for the tests that follow, since the hook belongs to the whole process.
	Image::_png_mem_loader_func = saved;
	EXPECT_TRUE(out.errors().empty());
}

} // namespace
