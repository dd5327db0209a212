/*************************************************************************/
/*  test_theme.cpp                                                       */
/*************************************************************************/
// The theme resource beyond its item tables: items as properties, the type
// list, copying the default theme, the script-facing lists, and a theme of
// every item kind and style box class through the binary and XML resource
// files.
#include "scene/resources/theme.h"

#include "core/io/resource_loader.h"
#include "core/object_type_db.h"
#include "theme_test_env.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

std::vector<std::string> theme_resource_strings(const DVector<String> &p_list) {
	std::vector<std::string> out;
	for (int i = 0; i < p_list.size(); i++)
		out.push_back(p_list[i].utf8().get_data());
	return out;
}

// Whether the theme handled the property write.
bool theme_resource_set(Ref<Theme> p_theme, const StringName &p_name, const Variant &p_value) {
	bool valid = false;
	p_theme->set(p_name, p_value, &valid);
	return valid;
}

class ThemeResource : public ::testing::Test {
protected:
	FakeVisualServer vs;
	Ref<Theme> theme;
	ResourceChangeCounter *counter = nullptr;

	void SetUp() override {
		theme = Ref<Theme>(memnew(Theme));
		counter = memnew(ResourceChangeCounter);
		theme->connect("changed", counter, "hit");
	}
	void TearDown() override {
		theme = Ref<Theme>();
		memdelete(counter);
		Theme::set_default(Ref<Theme>());
		Theme::set_default_icon(Ref<Texture>());
	}
};

TEST_F(ThemeResource, ItemsArePropertiesTypeKindItem) {
	Ref<ImageTexture> icon = memnew(ImageTexture);
	Ref<StyleBox> style = memnew(StyleBoxFlat);
	Ref<Font> font = memnew(Font);
	EXPECT_TRUE(theme_resource_set(theme, "Button/icons/check", icon));
	EXPECT_TRUE(theme_resource_set(theme, "Button/styles/normal", style));
	EXPECT_TRUE(theme_resource_set(theme, "Button/fonts/font", font));
	EXPECT_TRUE(theme_resource_set(theme, "Label/colors/font_color", Color(1, 0, 0)));
	EXPECT_TRUE(theme_resource_set(theme, "Button/constants/hseparation", 3));
	EXPECT_TRUE(theme_resource_set(theme, "Button/colors/font_color", Color(0, 1, 0)));
	EXPECT_TRUE(theme_resource_set(theme, "Box/icons", icon)); // two slices: the empty item name
	EXPECT_TRUE(theme_resource_set(theme, "Box/constants/sep/extra", 5)); // later slices ignored
	EXPECT_EQ(theme->get_icon("check", "Button"), Ref<Texture>(icon));
	EXPECT_EQ(theme->get_stylebox("normal", "Button"), style);
	EXPECT_EQ(theme->get_font("font", "Button"), font);
	EXPECT_EQ(theme->get_color("font_color", "Label"), Color(1, 0, 0));
	EXPECT_EQ(theme->get_constant("hseparation", "Button"), 3);
	EXPECT_TRUE(theme->has_icon(StringName(String()), "Box"));
	EXPECT_EQ(theme->get_constant("sep", "Box"), 5);

	// A wrong value is refused by the setter, yet the property is handled.
	{
		OutputCapture cap;
		EXPECT_TRUE(theme_resource_set(theme, "Button/icons/bad", Color(1, 1, 1)));
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_icon.is_null() ' is true." }));
		EXPECT_FALSE(theme->has_icon("bad", "Button"));
	}
	// Names without "/" or of another kind are not theme items.
	EXPECT_FALSE(theme_resource_set(theme, "Button", 1));
	EXPECT_FALSE(theme_resource_set(theme, "Button/sizes/x", 1));

	// Reads answer with the fallbacks too.
	Ref<ImageTexture> fallback = memnew(ImageTexture);
	Theme::set_default_icon(fallback);
	bool valid = false;
	EXPECT_EQ(theme->get("Button/icons/missing", &valid), Variant(Ref<Texture>(fallback)));
	EXPECT_TRUE(valid);
	EXPECT_EQ(theme->get("Button/colors/missing", &valid), Variant(Color(0, 0, 0, 1)));
	EXPECT_EQ(theme->get("Button/constants/hseparation", &valid), Variant(3));
	theme->get("Button/sizes/x", &valid);
	EXPECT_FALSE(valid);

	// Sorted by full name, kind by kind within a type.
	List<PropertyInfo> list;
	theme->get_property_list(&list);
	std::vector<std::string> items;
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.name.find("/") == -1 || pi.name.begins_with("resource/") || pi.name.begins_with("script/"))
			continue;
		EXPECT_EQ(pi.usage, (uint32_t)PROPERTY_USAGE_DEFAULT);
		items.push_back((pi.name + ":" + itos(pi.type) + ":" + itos(pi.hint) + ":" + pi.hint_string).utf8().get_data());
	}
	EXPECT_EQ(items, (std::vector<std::string>{
							 "Box/constants/sep:2:0:",
							 "Box/icons/:18:13:Texture",
							 "Button/colors/font_color:14:0:",
							 "Button/constants/hseparation:2:0:",
							 "Button/fonts/font:18:13:Font",
							 "Button/icons/check:18:13:Texture",
							 "Button/styles/normal:18:13:StyleBox",
							 "Label/colors/font_color:14:0:",
					 }));
}

TEST_F(ThemeResource, TypeListNamesEachTypeOnceEvenWhenEmptied) {
	theme->set_color("c", "Button", Color());
	theme->set_constant("k", "Button", 1);
	theme->set_icon("i", "Label", memnew(ImageTexture));
	theme->clear_icon("i", "Label");
	List<StringName> types;
	theme->get_type_list(&types);
	std::vector<std::string> got;
	for (List<StringName>::Element *E = types.front(); E; E = E->next())
		got.push_back(String(E->get()).utf8().get_data());
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, (std::vector<std::string>{ "Button", "Label" }));
	List<StringName> icons;
	theme->get_icon_list("Label", &icons);
	EXPECT_EQ(icons.size(), 0);

	// The script forms return StringArrays; get_type_list takes one
	// argument, which it does not read.
	std::vector<std::string> script_types = theme_resource_strings(theme->call("get_type_list", "anything"));
	std::sort(script_types.begin(), script_types.end());
	EXPECT_EQ(script_types, (std::vector<std::string>{ "Button", "Label" }));
	EXPECT_EQ(theme_resource_strings(theme->call("get_color_list", "Button")), (std::vector<std::string>{ "c" }));
	EXPECT_EQ(theme_resource_strings(theme->call("get_constant_list", "Nothing")), std::vector<std::string>());
}

TEST_F(ThemeResource, CopyDefaultThemeTakesItsTablesAndKeepsTheOwnFont) {
	{
		OutputCapture cap;
		theme->set_constant("own", "Mine", 1);
		const int before = counter->count;
		theme->copy_default_theme(); // no default theme installed
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' from.is_null() ' is true." }));
		EXPECT_TRUE(theme->has_constant("own", "Mine"));
		EXPECT_EQ(counter->count, before);
	}
	Ref<Theme> defaults = memnew(Theme);
	Ref<StyleBox> panel = memnew(StyleBoxFlat);
	defaults->set_stylebox("panel", "Panel", panel);
	defaults->set_color("font_color", "Label", Color(1, 1, 0));
	Theme::set_default(defaults);
	Ref<Font> own_font = memnew(Font);
	theme->set_default_theme_font(own_font);
	const int before = counter->count;
	theme->copy_default_theme();
	EXPECT_EQ(counter->count, before + 1);
	EXPECT_FALSE(theme->has_constant("own", "Mine"));
	EXPECT_EQ(theme->get_stylebox("panel", "Panel"), panel); // shared, not copied
	EXPECT_EQ(theme->get_color("font_color", "Label"), Color(1, 1, 0));
	EXPECT_EQ(theme->get_default_theme_font(), own_font);
	// The tables are the theme's own from now on.
	theme->set_constant("later", "Panel", 2);
	EXPECT_FALSE(defaults->has_constant("later", "Panel"));
	List<StringName> types;
	theme->get_type_list(&types);
	EXPECT_EQ(types.size(), 2); // Panel and Label
}

// ---- Through the resource files --------------------------------------------

class ThemeResourceFile : public ThemeSceneTest, public ::testing::WithParamInterface<const char *> {};

// A 2 x 2 image: white, black / black, white.
Image theme_resource_image() {
	Image img(2, 2, false, Image::FORMAT_RGBA);
	img.put_pixel(0, 0, Color(1, 1, 1));
	img.put_pixel(1, 0, Color(0, 0, 0));
	img.put_pixel(0, 1, Color(0, 0, 0));
	img.put_pixel(1, 1, Color(1, 1, 1));
	return img;
}

TEST_P(ThemeResourceFile, EveryItemKindAndStyleBoxComesBack) {
	const String path = String("res://look.") + GetParam();
	{
		Ref<Theme> t = memnew(Theme);
		Ref<ImageTexture> icon = memnew(ImageTexture);
		icon->create_from_image(theme_resource_image(), 0);
		t->set_icon("check", "CheckBox", icon);

		Ref<StyleBoxTexture> tex = memnew(StyleBoxTexture);
		tex->set_texture(icon);
		tex->set_margin_size(MARGIN_LEFT, 1);
		tex->set_margin_size(MARGIN_BOTTOM, 2);
		tex->set_expand_margin_size(MARGIN_TOP, 3);
		tex->set_draw_center(false);
		tex->set_default_margin(MARGIN_RIGHT, 4);
		t->set_stylebox("normal", "Button", tex);

		Ref<StyleBoxFlat> flat = memnew(StyleBoxFlat);
		flat->set_bg_color(Color(0.25, 0.5, 0.75, 1));
		flat->set_light_color(Color(1, 0, 0, 0.5));
		flat->set_dark_color(Color(0, 0, 1, 1));
		flat->set_border_size(3);
		flat->set_border_blend(false);
		flat->set_draw_center(false);
		t->set_stylebox("panel", "Panel", flat);

		Ref<StyleBoxImageMask> mask = memnew(StyleBoxImageMask);
		mask->set_image(theme_resource_image());
		mask->set_expand(false);
		mask->set_expand_margin_size(MARGIN_LEFT, 1);
		t->set_stylebox("mask", "Panel", mask);

		Ref<StyleBoxEmpty> empty = memnew(StyleBoxEmpty);
		empty->set_default_margin(MARGIN_TOP, 6);
		t->set_stylebox("empty", "Panel", empty);

		Ref<Font> font = memnew(Font);
		font->set_height(11);
		t->set_font("font", "Label", font);
		t->set_default_theme_font(font);
		t->set_color("font_color", "Label", Color(0.5, 0.25, 1, 0.75));
		t->set_constant("hseparation", "Button", -7);
		ASSERT_EQ(save(t, path), OK);
	}

	Ref<Theme> t = ResourceLoader::load(path, "", true);
	ASSERT_TRUE(t.is_valid());
	Ref<Texture> icon = t->get_icon("check", "CheckBox");
	ASSERT_TRUE(t->has_icon("check", "CheckBox"));
	EXPECT_EQ(icon->get_size(), Size2(2, 2));

	Ref<StyleBoxTexture> tex = t->get_stylebox("normal", "Button");
	ASSERT_TRUE(tex.is_valid());
	EXPECT_EQ(Ref<Texture>(tex->get_texture()), icon); // one texture, shared
	EXPECT_EQ(tex->get_margin_size(MARGIN_LEFT), 1);
	EXPECT_EQ(tex->get_margin_size(MARGIN_BOTTOM), 2);
	EXPECT_EQ(tex->get_margin_size(MARGIN_TOP), 0);
	EXPECT_EQ(tex->get_expand_margin_size(MARGIN_TOP), 3);
	EXPECT_FALSE(tex->get_draw_center());
	EXPECT_EQ(tex->get_default_margin(MARGIN_RIGHT), 4);
	EXPECT_EQ(tex->get_default_margin(MARGIN_LEFT), -1);

	Ref<StyleBoxFlat> flat = t->get_stylebox("panel", "Panel");
	ASSERT_TRUE(flat.is_valid());
	EXPECT_EQ(flat->get_bg_color(), Color(0.25, 0.5, 0.75, 1));
	EXPECT_EQ(flat->get_light_color(), Color(1, 0, 0, 0.5));
	EXPECT_EQ(flat->get_dark_color(), Color(0, 0, 1, 1));
	EXPECT_EQ(flat->get_border_size(), 3);
	EXPECT_FALSE(flat->get_border_blend());
	EXPECT_FALSE(flat->get_draw_center());

	Ref<StyleBoxImageMask> mask = t->get_stylebox("mask", "Panel");
	ASSERT_TRUE(mask.is_valid());
	EXPECT_FALSE(mask->get_expand());
	EXPECT_EQ(mask->get_expand_margin_size(MARGIN_LEFT), 1);
	EXPECT_EQ(mask->get_image().get_width(), 2);
	EXPECT_TRUE(mask->test_mask(Point2(1.5, 1.5), Rect2(0, 0, 10, 10)));
	EXPECT_FALSE(mask->test_mask(Point2(1.5, 0.5), Rect2(0, 0, 10, 10)));

	Ref<StyleBoxEmpty> empty = t->get_stylebox("empty", "Panel");
	ASSERT_TRUE(empty.is_valid());
	EXPECT_EQ(empty->get_minimum_size(), Size2(0, 6));

	Ref<Font> font = t->get_font("font", "Label");
	ASSERT_TRUE(t->has_font("font", "Label"));
	EXPECT_EQ(font->get_height(), 11);
	EXPECT_EQ(t->get_default_theme_font(), font);
	EXPECT_EQ(t->get_color("font_color", "Label"), Color(0.5, 0.25, 1, 0.75));
	EXPECT_EQ(t->get_constant("hseparation", "Button"), -7);
	List<StringName> types;
	t->get_type_list(&types);
	EXPECT_EQ(types.size(), 4);
}

INSTANTIATE_TEST_SUITE_P(BinaryAndXml, ThemeResourceFile, ::testing::Values("thm", "xthm"));

} // namespace
