// The built-in default theme: the items it holds, the fallbacks it installs
// for lookups no theme answers, what clearing leaves behind, and a program
// without a visual server.

#include "scene/resources/default_theme.h"

#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// The (left, top, right, bottom) margins a style box reports.
Rect2 default_theme_margins(const Ref<StyleBox> &p_sb) {
	return Rect2(p_sb->get_margin(MARGIN_LEFT), p_sb->get_margin(MARGIN_TOP), p_sb->get_margin(MARGIN_RIGHT), p_sb->get_margin(MARGIN_BOTTOM));
}

struct DefaultThemeConstant {
	const char *name;
	const char *type;
	int value;
};

const DefaultThemeConstant default_theme_constants[] = {
	{ "separation", "HBoxContainer", 4 },
	{ "separation", "VBoxContainer", 4 },
	{ "separation", "GridContainer", 4 },
	{ "margin", "MarginContainer", 8 },
	{ "separation", "HSplitContainer", 12 },
	{ "separation", "VSplitContainer", 12 },
	{ "autohide", "HSplitContainer", 1 },
	{ "autohide", "VSplitContainer", 1 },
	{ "shadow_offset_x", "TooltipLabel", 1 },
	{ "shadow_offset_y", "TooltipLabel", 1 },
};

TEST(DefaultTheme, MakeInstallsTheThemeAndTheFallbacksAndClearDropsThem) {
	FakeVisualServer vs;
	ASSERT_TRUE(Theme::get_default().is_null());
	make_default_theme();
	Ref<Theme> t = Theme::get_default();
	ASSERT_TRUE(t.is_valid());

	for (const DefaultThemeConstant &c : default_theme_constants) {
		SCOPED_TRACE(std::string(c.type) + "/" + c.name);
		EXPECT_TRUE(t->has_constant(c.name, c.type));
		EXPECT_EQ(t->get_constant(c.name, c.type), c.value);
	}
	EXPECT_EQ(t->get_color("font_color", "TooltipLabel"), Color(0, 0, 0, 1));
	EXPECT_EQ(t->get_color("font_color_shadow", "TooltipLabel"), Color(0, 0, 0, 0.1));

	struct BoxRow {
		const char *name;
		const char *type;
		Rect2 margins;
	} boxes[] = {
		{ "panel", "TooltipPanel", Rect2(4, 4, 4, 4) },
		{ "panel", "PanelContainer", Rect2(0, 0, 0, 0) },
		{ "bg", "HSplitContainer", Rect2(0, 0, 0, 0) },
		// Not in the theme: the fallback style, 2 on every side.
		{ "panel", "Panel", Rect2(2, 2, 2, 2) },
	};
	for (const BoxRow &b : boxes) {
		SCOPED_TRACE(std::string(b.type) + "/" + b.name);
		Ref<StyleBox> sb = t->get_stylebox(b.name, b.type);
		ASSERT_TRUE(sb.is_valid());
		EXPECT_EQ(default_theme_margins(sb), b.margins);
	}

	struct IconRow {
		const char *name;
		const char *type;
		Size2 size;
		uint32_t flags;
	} icons[] = {
		{ "grabber", "HSplitContainer", Size2(4, 16), 0 },
		{ "grabber", "VSplitContainer", Size2(16, 4), 0 },
		// Not in the theme: the fallback icon, filtered.
		{ "checked", "CheckBox", Size2(32, 32), Texture::FLAG_FILTER },
	};
	for (const IconRow &i : icons) {
		SCOPED_TRACE(std::string(i.type) + "/" + i.name);
		Ref<Texture> tex = t->get_icon(i.name, i.type);
		ASSERT_TRUE(tex.is_valid());
		EXPECT_EQ(tex->get_size(), i.size);
		EXPECT_EQ(tex->get_flags(), i.flags);
	}
	// Every missing icon is the one fallback object.
	EXPECT_EQ(t->get_icon("a", "B").ptr(), t->get_icon("c", "D").ptr());
	// No font is built in yet.
	EXPECT_TRUE(t->get_font("font", "TooltipLabel").is_null());

	// Clearing drops all four; what a holder kept stays usable.
	Ref<StyleBox> held = t->get_stylebox("panel", "Panel");
	t = Ref<Theme>();
	clear_default_theme();
	EXPECT_TRUE(Theme::get_default().is_null());
	Ref<Theme> other = memnew(Theme);
	EXPECT_TRUE(other->get_stylebox("panel", "Panel").is_null());
	EXPECT_TRUE(other->get_icon("checked", "CheckBox").is_null());
	EXPECT_TRUE(other->get_font("font", "Label").is_null());
	ASSERT_TRUE(held.is_valid());
	EXPECT_EQ(default_theme_margins(held), Rect2(2, 2, 2, 2));
}

TEST(DefaultTheme, WithoutAVisualServerEverythingButThePicturesIsMade) {
	ASSERT_EQ(VisualServer::get_singleton(), nullptr);
	varlo_test::OutputCapture out;
	make_default_theme();
	Ref<Theme> t = Theme::get_default();
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(t->get_constant("separation", "HBoxContainer"), 4);
	EXPECT_TRUE(t->has_stylebox("panel", "TooltipPanel"));
	EXPECT_FALSE(t->has_icon("grabber", "HSplitContainer"));
	EXPECT_TRUE(t->get_icon("grabber", "HSplitContainer").is_null());
	EXPECT_EQ(default_theme_margins(t->get_stylebox("x", "Y")), Rect2(2, 2, 2, 2));
	t = Ref<Theme>();
	clear_default_theme();
	EXPECT_TRUE(Theme::get_default().is_null());
	EXPECT_TRUE(out.errors().empty());
}

} // namespace
