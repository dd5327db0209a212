/*************************************************************************/
/*  test_theme.cpp                                                       */
/*************************************************************************/
// Theme items by type and name with their fallbacks and "changed" rules,
// and the content margins of style boxes (the empty one and a style with
// margins of its own).

#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Counts the "changed" emissions of what it is connected to.
class ThemeChangeCounter : public Object {
	OBJ_TYPE(ThemeChangeCounter, Object);

public:
	int count = 0;
	void hit() { count++; }

protected:
	// The fixture connects by the name "hit", so the method has to be bound under that name.
	static void _bind_methods() { ObjectTypeDB::bind_method("hit", &ThemeChangeCounter::hit); }
};

// A style whose own margin is 7 on every side.
class ThemeTestStyle : public StyleBox {
	OBJ_TYPE(ThemeTestStyle, StyleBox);

protected:
	// This value is what get_margin() falls back to while no content margin is set; 7 differs from
	// the empty style's 0, so the two sources can be told apart.
	float get_style_margin(Margin p_margin) const override { return 7; }

public:
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override {}
};

// The visual server is the first member, so it is constructed before the theme and destroyed after
// it. The default icon, style and font are static and shared by the whole process, so TearDown
// resets them, or one test's defaults would show up in the next.
class ThemeTest : public ::testing::Test {
protected:
	FakeVisualServer vs;
	Ref<Theme> theme;
	ThemeChangeCounter *counter = nullptr;

	void SetUp() override {
		theme = Ref<Theme>(memnew(Theme));
		counter = memnew(ThemeChangeCounter);
		theme->connect("changed", counter, "hit");
	}
	void TearDown() override {
		// The theme reference is dropped while the counter it is connected to still exists. The
		// counter is a plain Object without a reference count, so it is deleted by hand.
		theme = Ref<Theme>();
		memdelete(counter);
		Theme::set_default_icon(Ref<Texture>());
		Theme::set_default_style(Ref<StyleBox>());
		Theme::set_default_font(Ref<Font>());
	}
};

// With no defaults set, resources come back null, a colour as opaque black and a constant as 0.
TEST_F(ThemeTest, ANewThemeAnswersWithTheFallbacks) {
	EXPECT_TRUE(theme->get_icon("x", "Button").is_null());
	EXPECT_TRUE(theme->get_stylebox("x", "Button").is_null());
	EXPECT_TRUE(theme->get_font("x", "Button").is_null());
	EXPECT_EQ(theme->get_color("x", "Button"), Color(0, 0, 0, 1));
	EXPECT_EQ(theme->get_constant("x", "Button"), 0);
	EXPECT_FALSE(theme->has_icon("x", "Button"));
	EXPECT_FALSE(theme->has_color("x", "Button"));

	Ref<ImageTexture> icon = memnew(ImageTexture);
	Ref<StyleBox> style = memnew(StyleBoxEmpty);
	Ref<Font> font = memnew(Font);
	Theme::set_default_icon(icon);
	Theme::set_default_style(style);
	Theme::set_default_font(font);
	EXPECT_EQ(theme->get_icon("x", "Button"), Ref<Texture>(icon));
	EXPECT_EQ(theme->get_stylebox("x", "Button"), style);
	EXPECT_EQ(theme->get_font("x", "Button"), font);

	// The theme's own default font comes before the process-wide one.
	Ref<Font> own = memnew(Font);
	theme->set_default_theme_font(own);
	EXPECT_EQ(theme->get_font("x", "Button"), own);
	EXPECT_EQ(theme->get_default_theme_font(), own);
	// A fallback is not an entry: get_font() answers with the default while has_font() stays
	// false. Setting defaults, the theme's own font included, does not emit "changed" either.
	EXPECT_FALSE(theme->has_font("x", "Button"));
	EXPECT_EQ(counter->count, 0);
}

TEST_F(ThemeTest, StoresItemsPerTypeAndSignalsNewEntries) {
	Ref<ImageTexture> a = memnew(ImageTexture);
	Ref<ImageTexture> b = memnew(ImageTexture);
	theme->set_icon("check", "Button", a);
	EXPECT_EQ(counter->count, 1);
	theme->set_icon("check", "Button", b); // replaced silently
	EXPECT_EQ(counter->count, 1);
	EXPECT_EQ(theme->get_icon("check", "Button"), Ref<Texture>(b));
	EXPECT_FALSE(theme->has_icon("check", "Label"));

	Ref<StyleBox> s = memnew(StyleBoxEmpty);
	theme->set_stylebox("panel", "Panel", s);
	theme->set_stylebox("panel", "Panel", s); // style boxes signal every store
	// One from the icon and two from the style box.
	EXPECT_EQ(counter->count, 3);

	theme->set_color("font_color", "Label", Color(1, 0, 0));
	theme->set_color("font_color", "Label", Color(0, 1, 0));
	theme->set_constant("sep", "Box", 4);
	theme->set_constant("sep", "Box", 9);
	// Colours and constants follow the icon's rule: two new entries raise 3 to 5, and the two
	// overwrites add nothing.
	EXPECT_EQ(counter->count, 5);
	EXPECT_EQ(theme->get_color("font_color", "Label"), Color(0, 1, 0));
	EXPECT_EQ(theme->get_constant("sep", "Box"), 9);

	theme->set_constant("other", "Box", 1);
	List<StringName> names;
	theme->get_constant_list("Box", &names);
	// An unknown type adds no names and leaves those already in the list. The result is sorted
	// before the comparison, so the test does not depend on the order of the list.
	theme->get_constant_list("Nothing", &names);
	std::vector<std::string> got;
	for (List<StringName>::Element *E = names.front(); E; E = E->next())
		got.push_back(String(E->get()).utf8().get_data());
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, (std::vector<std::string>{ "other", "sep" }));
}

TEST_F(ThemeTest, RefusesNullResourcesAndClearsOnlyWhatItHolds) {
	varlo_test::OutputCapture cap;
	theme->set_icon("i", "T", Ref<Texture>());
	theme->set_stylebox("s", "T", Ref<StyleBox>());
	theme->set_font("f", "T", Ref<Font>());
	// The two failing clears reach different checks: here type "T" has no constants at all, while
	// "d" below is missing from a type that exists by then.
	theme->clear_constant("c", "T");
	theme->set_constant("c", "T", 3);
	theme->clear_constant("d", "T");
	// The messages quote the source text of each condition, so renaming a parameter or
	// constant_map in the theme changes what is expected here.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' p_icon.is_null() ' is true.",
									"Condition ' p_style.is_null() ' is true.",
									"Condition ' p_font.is_null() ' is true.",
									"Condition ' !constant_map.has(p_type) ' is true.",
									"Condition ' !constant_map[p_type].has(p_name) ' is true.",
							}));
	EXPECT_FALSE(theme->has_icon("i", "T"));
	// Only the stored constant signalled; the refused calls did not. Clearing an existing entry
	// signals as well, which makes 2 below.
	EXPECT_EQ(counter->count, 1);

	theme->clear_constant("c", "T");
	EXPECT_EQ(counter->count, 2);
	EXPECT_FALSE(theme->has_constant("c", "T"));
	List<StringName> names;
	theme->get_constant_list("T", &names);
	EXPECT_EQ(names.size(), 0);
}

TEST_F(ThemeTest, StyleBoxMarginsFallBackToTheStyleWhenUnset) {
	Ref<StyleBox> empty = memnew(StyleBoxEmpty);
	Ref<StyleBox> styled = memnew(ThemeTestStyle);
	for (int i = 0; i < 4; i++) {
		// get_default_margin() reports the stored setting, -1 while unset; get_margin() resolves
		// it to the style's own value.
		EXPECT_EQ(empty->get_default_margin((Margin)i), -1);
		EXPECT_EQ(empty->get_margin((Margin)i), 0);
		EXPECT_EQ(styled->get_margin((Margin)i), 7);
	}
	EXPECT_EQ(empty->get_minimum_size(), Size2(0, 0));
	// Left plus right and top plus bottom: 7 + 7 each way.
	EXPECT_EQ(styled->get_minimum_size(), Size2(14, 14));
	EXPECT_EQ(styled->get_center_size(), Size2(0, 0));
	// The base test_mask() accepts even a point far outside the rectangle.
	EXPECT_TRUE(styled->test_mask(Point2(-100, -100), Rect2(0, 0, 1, 1)));

	ThemeChangeCounter *c = memnew(ThemeChangeCounter);
	styled->connect("changed", c, "hit");
	styled->set_default_margin(MARGIN_LEFT, 3);
	styled->set_default_margin(MARGIN_RIGHT, 5);
	styled->set("content_margin/top", 0); // 0 is a setting, not "unset"
	// Width is 3 + 5 = 8. Height is the set top 0 plus the bottom's fallback 7. The offset is the
	// left and top margins, (3, 0).
	EXPECT_EQ(styled->get_minimum_size(), Size2(8, 7));
	EXPECT_EQ(styled->get_offset(), Point2(3, 0));
	EXPECT_EQ(styled->get("content_margin/top"), Variant(0.0f));
	// -5 counts as unset just as -1 does, so the margin is 7 again, yet the stored number is
	// returned unchanged.
	styled->set_default_margin(MARGIN_LEFT, -5);
	EXPECT_EQ(styled->get_margin(MARGIN_LEFT), 7);
	EXPECT_EQ(styled->get_default_margin(MARGIN_LEFT), -5);
	// Three setter calls and one store through the property, each signalled once.
	EXPECT_EQ(c->count, 4);

	varlo_test::OutputCapture cap;
	// Indexes 4 and -1 lie just outside the four sides: the setter reports an error and emits
	// nothing, so the count stays 4, and the getter reports one and returns 0.
	styled->set_default_margin((Margin)4, 1);
	EXPECT_EQ(styled->get_margin((Margin)-1), 0);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_margin out of size (4).", "Index p_margin out of size (4)." }));
	EXPECT_EQ(c->count, 4);
	memdelete(c);
}

} // namespace
