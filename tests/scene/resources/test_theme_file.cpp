/*************************************************************************/
/*  test_theme_file.cpp                                                  */
/*************************************************************************/
// ".theme" text files read from real files through the resource loader: the
// value forms, the library, "default" items, the constructors and their
// resources, and every malformed line, which fails the load with a report
// naming the file and line.
#include "scene/resources/theme.h"

#include "core/io/resource_loader.h"
#include "theme_test_env.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Every item of a theme as "Type/kind/item=value", sorted: numbers and
// colours by value, resources by class (and texture size).
std::vector<std::string> theme_file_dump(const Ref<Theme> &p_theme) {
	List<PropertyInfo> props;
	p_theme->get_property_list(&props);
	std::vector<std::string> out;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.name.get_slice_count("/") != 3) // items only: Type/kind/item
			continue;
		const Variant v = p_theme->get(pi.name);
		String text;
		if (v.get_type() == Variant::OBJECT) {
			Object *o = v;
			text = o ? o->get_type() : String("null");
			if (Texture *t = Object::cast_to<Texture>(o))
				text += "(" + itos(t->get_width()) + "x" + itos(t->get_height()) + ")";
		} else {
			text = v;
		}
		out.push_back((pi.name + "=" + text).utf8().get_data());
	}
	return out;
}

class ThemeFile : public ThemeSceneTest {
protected:
	// The default theme the "default" values read: a few items of Button.
	Ref<Theme> defaults;

	void SetUp() override {
		ThemeSceneTest::SetUp();
		if (HasFatalFailure())
			return;
		defaults = Ref<Theme>(memnew(Theme));
		defaults->set_font("font", "Button", memnew(Font));
		defaults->set_stylebox("panel", "Button", memnew(StyleBoxEmpty));
		defaults->set_color("font_color", "Button", Color(0, 0, 1, 1));
		defaults->set_constant("hseparation", "Button", 2);
		Theme::set_default(defaults);
		int status = -1;
		varlo_test::run_command("cd '" + game() + "' && mkdir ui && convert -size 4x2 xc:red a.png && convert -size 3x5 xc:blue ui/b.png", &status);
		ASSERT_EQ(status, 0);
	}
	void TearDown() override {
		Theme::set_default(Ref<Theme>());
		defaults = Ref<Theme>();
		ThemeSceneTest::TearDown();
	}

	// Writes res://<p_name> and loads it past the cache.
	Ref<Theme> load(const std::string &p_name, const std::string &p_text) {
		write(p_name, p_text);
		return ResourceLoader::load(String("res://") + p_name.c_str(), "", true);
	}
};

TEST_F(ThemeFile, ValueFormsSectionsAndKeys) {
	const struct {
		const char *text;
		std::vector<std::string> items;
	} rows[] = {
		{ "", {} },
		{ "; only a comment\n\n   \t\n", {} },
		// No header: theme entries. Integers before colours.
		{ "Button.hseparation = 4\nButton.big = 123456\nButton.neg = -7\nButton.pos = +7\n",
				{ "Button/constants/big=123456", "Button/constants/hseparation=4", "Button/constants/neg=-7", "Button/constants/pos=7" } },
		{ "Button.font_color = #ff0000\nLabel.font_color = ff0000\nLabel.shadow = 80ff0000\nLabel.hash_digits = #123456\n",
				{ "Button/colors/font_color=1,0,0,1", "Label/colors/font_color=1,0,0,1", "Label/colors/hash_digits=0.070588,0.203922,0.337255,1", "Label/colors/shadow=1,0,0,0.501961" } },
		// "[theme]" directly followed by a comment is a header; blanks round
		// the "." are trimmed; the second entry of an item wins.
		{ "[theme]; the theme\n  Button . font_color = #00ff00  \nButton.font_color = #0000ff ; blue\n", { "Button/colors/font_color=0,0,1,1" } },
		{ "[library]\nsep = 5\ncol=#ffffff\n[theme]\nA.x = @sep\n[library]\nmore = 6\n[theme]\nA.y = @more\nA.c = @col\n",
				{ "A/colors/c=1,1,1,1", "A/constants/x=5", "A/constants/y=6" } },
		// "default" takes the default theme's item, whatever follows the word.
		{ "Button.font = default\nButton.panel = defaults\nButton.font_color = default\nButton.hseparation = default\n",
				{ "Button/colors/font_color=0,0,1,1", "Button/constants/hseparation=2", "Button/fonts/font=Font", "Button/styles/panel=StyleBoxEmpty" } },
		{ "[library]\nx = default\n[theme]\nButton.font = @x\n", { "Button/fonts/font=Font" } },
		// Relative paths from the file's folder (res:// itself here); text
		// after the last ")" is ignored.
		{ "A.i = icon(a.png) and more\nA.j = icon(res://ui/b.png)\nA.k = icon(ui/b.png)\n",
				{ "A/icons/i=ImageTexture(4x2)", "A/icons/j=ImageTexture(3x5)", "A/icons/k=ImageTexture(3x5)" } },
		{ "A.t = sboxt(a.png,1,2,3,4)\nA.u = sboxt(a.png,1,2,3,4,5,6,7,8)\nA.f = sboxf(2,#000000)\nA.g = sboxf(1,#ff0000,1,2,3,4)\n",
				{ "A/styles/f=StyleBoxFlat", "A/styles/g=StyleBoxFlat", "A/styles/t=StyleBoxTexture", "A/styles/u=StyleBoxTexture" } },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.text);
		OutputCapture cap;
		Ref<Theme> t = load("t.theme", row.text);
		ASSERT_TRUE(t.is_valid());
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
		EXPECT_NE(t, defaults);
		EXPECT_EQ(theme_file_dump(t), row.items);
	}
}

TEST_F(ThemeFile, ConstructorsFillTheirStyleBoxes) {
	Ref<Theme> t = load("ui/t.theme",
			"A.t = sboxt(b.png,1,2,3,4)\n"
			"A.u = sboxt(../a.png,1,2,3,4,5,6,7,8)\n"
			"A.f1 = sboxf(2,#000000)\n"
			"A.f2 = sboxf(1,#ff0000,#00ff00)\n"
			"A.f3 = sboxf(3,#ff0000,#00ff00,#0000ff,1,2,3,-1)\n");
	ASSERT_TRUE(t.is_valid());

	Ref<StyleBoxTexture> st = t->get_stylebox("t", "A");
	ASSERT_TRUE(st.is_valid());
	EXPECT_EQ(Ref<Texture>(st->get_texture())->get_size(), Size2(3, 5));
	EXPECT_EQ(st->get_expand_margin_size(MARGIN_LEFT), 1);
	EXPECT_EQ(st->get_expand_margin_size(MARGIN_TOP), 2);
	EXPECT_EQ(st->get_expand_margin_size(MARGIN_RIGHT), 3);
	EXPECT_EQ(st->get_expand_margin_size(MARGIN_BOTTOM), 4);
	EXPECT_EQ(st->get_margin_size(MARGIN_LEFT), 0);
	Ref<StyleBoxTexture> su = t->get_stylebox("u", "A");
	ASSERT_TRUE(su.is_valid());
	EXPECT_EQ(Ref<Texture>(su->get_texture())->get_size(), Size2(4, 2));
	EXPECT_EQ(Rect2(su->get_margin_size(MARGIN_LEFT), su->get_margin_size(MARGIN_TOP), su->get_margin_size(MARGIN_RIGHT), su->get_margin_size(MARGIN_BOTTOM)), Rect2(5, 6, 7, 8));
	EXPECT_EQ(su->get_expand_margin_size(MARGIN_BOTTOM), 4);

	const struct {
		const char *item;
		int border;
		Color bg, light, dark;
		float margins[4]; // left, top, right, bottom content margins
	} flats[] = {
		{ "f1", 2, Color(0, 0, 0), Color(0, 0, 0), Color(0, 0, 0), { -1, -1, -1, -1 } },
		{ "f2", 1, Color(1, 0, 0), Color(0, 1, 0), Color(0, 1, 0), { -1, -1, -1, -1 } },
		{ "f3", 3, Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), { 1, 2, 3, -1 } },
	};
	for (const auto &f : flats) {
		SCOPED_TRACE(f.item);
		Ref<StyleBoxFlat> sb = t->get_stylebox(f.item, "A");
		ASSERT_TRUE(sb.is_valid());
		EXPECT_EQ(sb->get_border_size(), f.border);
		EXPECT_EQ(sb->get_bg_color(), f.bg);
		EXPECT_EQ(sb->get_light_color(), f.light);
		EXPECT_EQ(sb->get_dark_color(), f.dark);
		const Margin sides[4] = { MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM };
		for (int i = 0; i < 4; i++)
			EXPECT_EQ(sb->get_default_margin(sides[i]), f.margins[i]) << i;
	}
}

TEST_F(ThemeFile, OneLibraryEntryIsOneSharedResource) {
	Ref<StyleBoxFlat> bg = memnew(StyleBoxFlat);
	ASSERT_EQ(save(bg, "res://bg.xsbx"), OK);
	bg = Ref<StyleBoxFlat>();
	Ref<StyleBox> cached = ResourceLoader::load("res://bg.xsbx");
	ASSERT_TRUE(cached.is_valid());
	Ref<Theme> t = load("t.theme", "[library]\nbg = sbox(bg.xsbx)\nic = icon(a.png)\n[theme]\nA.p = @bg\nB.p = @bg\nC.p = sbox(bg.xsbx)\nA.i = @ic\nB.i = @ic\n");
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(t->get_stylebox("p", "A"), cached);
	EXPECT_EQ(t->get_stylebox("p", "B"), cached);
	EXPECT_EQ(t->get_stylebox("p", "C"), cached);
	EXPECT_EQ(t->get_icon("i", "A"), t->get_icon("i", "B"));

	// "default" shares the default theme's object too.
	Ref<Theme> d = load("d.theme", "[library]\nx = default\n[theme]\nButton.font = @x\nButton.panel = default\n");
	ASSERT_TRUE(d.is_valid());
	EXPECT_EQ(d->get_font("font", "Button"), defaults->get_font("font", "Button"));
	EXPECT_EQ(d->get_stylebox("panel", "Button"), defaults->get_stylebox("panel", "Button"));
}

TEST_F(ThemeFile, AnyBadLineFailsTheLoadNamingFileAndLine) {
	const struct {
		const char *text;
		const char *error; // after "<path>:"
	} rows[] = {
		{ "[Theme]\n", "1: unknown section \"[Theme]\" (only [library] and [theme])" },
		{ "A.x = 1\n[theme] ; note\n", "2: unknown section \"[theme] \" (only [library] and [theme])" },
		{ "A.x 4\n", "1: no \"=\" in the entry \"A.x 4\"" },
		{ "A.x =   \n", "1: no value after \"=\"" },
		{ "A.x = 99999999999\n", "1: the number 99999999999 is out of range" },
		{ "A.x = -2147483649\n", "1: the number -2147483649 is out of range" },
		{ "A.x = @nothing\n", "1: \"@nothing\" names no library entry defined above" },
		{ "[library]\nx = @y\ny = 1\n", "2: \"@y\" names no library entry defined above" },
		{ "[library]\nx = @x\n", "2: \"@x\" names no library entry defined above" },
		{ "[library]\n1x = 1\n", "2: the library name \"1x\" is not an identifier" },
		{ "[library]\nx = 1\nx = 2\n", "3: the library name \"x\" is defined twice" },
		{ "A.x = red\n", "1: \"red\" is no number, colour, reference, default or constructor" },
		{ "A.x = icon (a.png)\n", "1: unknown constructor \"icon \" (icon, sbox, sboxt or sboxf)" },
		{ "A.x = sbox(a;b)\n", "1: no \")\" after \"(\" in \"sbox(a\"" },
		{ "A.x = x)y(z\n", "1: no \")\" after \"(\" in \"x)y(z\"" },
		{ "A.x = icon(missing.png)\n", "1: \"res://missing.png\" does not load as a Texture" },
		{ "A.x = sbox(a.png)\n", "1: \"res://a.png\" does not load as a StyleBox" },
		{ "A.x = sboxt(a.png,1,2,3)\n", "1: sboxt takes a path and 4 or 8 margins, not 4 pieces" },
		{ "A.x = sboxt(a.png, 1,2,3,4)\n", "1: sboxt margin \" 1\" is not a whole number of 0 or more" },
		{ "A.x = sboxt(a.png,1,2,3,4,5,6,7,-8)\n", "1: sboxt margin \"-8\" is not a whole number of 0 or more" },
		{ "A.x = sboxt(a.png,1,2,3,4,5,6,7,99999999999)\n", "1: sboxt margin \"99999999999\" is not a whole number of 0 or more" },
		{ "A.x = sboxf(1)\n", "1: sboxf takes a border size and at least one colour" },
		{ "A.x = sboxf(x,#ff0000)\n", "1: sboxf border size \"x\" is not a whole number of 0 or more" },
		{ "A.x = sboxf(-1,#ff0000)\n", "1: sboxf border size \"-1\" is not a whole number of 0 or more" },
		{ "A.x = sboxf(1,red)\n", "1: sboxf colour \"red\" is not a colour" },
		{ "A.x = sboxf(1,#ff0000,1,2)\n", "1: sboxf takes a border size, 1 colour(s) and 0 or 4 margins, not 4 pieces" },
		{ "A.x = sboxf(1,#ff0000,1,2,3,x)\n", "1: sboxf margin \"x\" is not a whole number" },
		{ "Ax = 1\n", "1: the key \"Ax\" is not Type.item" },
		{ "1A.x = 1\n", "1: the type name \"1A\" is not an identifier" },
		{ "A.x.y = 1\n", "1: the item name \"x.y\" is not an identifier" },
		{ "A. = 1\n", "1: the item name \"\" is not an identifier" },
		{ "Button.nothing = default\n", "1: the default theme has no Button.nothing" },
		// The value comes before the key: a bad key with a bad value reports
		// the value.
		{ "A.x = 1\n\n1A = @q\n", "3: \"@q\" names no library entry defined above" },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.text);
		OutputCapture cap;
		Ref<Theme> t = load("bad.theme", row.text);
		EXPECT_TRUE(t.is_null());
		const std::vector<std::string> errors = cap.errors();
		const std::string expected = std::string("res://bad.theme:") + row.error;
		EXPECT_NE(std::find(errors.begin(), errors.end(), expected), errors.end()) << cap.text();
		ASSERT_FALSE(errors.empty());
		EXPECT_EQ(errors.back(), "Method/Function Failed, returning: RES()");
	}
}

TEST_F(ThemeFile, WithoutADefaultThemeDefaultIsAnError) {
	Theme::set_default(Ref<Theme>());
	OutputCapture cap;
	EXPECT_TRUE(load("t.theme", "Button.font = default\n").is_null());
	const std::vector<std::string> errors = cap.errors();
	const std::string expected = "res://t.theme:1: no default theme to take Button.font from";
	EXPECT_NE(std::find(errors.begin(), errors.end(), expected), errors.end()) << cap.text();
}

TEST_F(ThemeFile, ThemesThatNameEachOtherFailInsteadOfRecursing) {
	write("a.theme", "A.x = 1\nA.p = sbox(b.theme)\n");
	write("b.theme", "B.p = sbox(a.theme)\n");
	write("self.theme", "A.p = icon(self.theme)\n");
	for (const char *name : { "a.theme", "self.theme" }) {
		SCOPED_TRACE(name);
		OutputCapture cap;
		EXPECT_TRUE(ResourceLoader::load(String("res://") + name, "", true).is_null());
		const std::vector<std::string> errors = cap.errors();
		const std::string cycle = std::string("res://") + name + ": the theme uses itself";
		bool found = false;
		for (const std::string &e : errors)
			found = found || e.rfind(cycle, 0) == 0;
		EXPECT_TRUE(found) << cap.text();
	}
	// A theme that another uses as a plain resource is fine.
	write("c.theme", "A.x = 3\n");
	OutputCapture cap;
	EXPECT_TRUE(load("d.theme", "A.p = icon(c.theme)\n").is_null()); // a theme is no texture
	EXPECT_TRUE(ResourceLoader::load("res://c.theme").is_valid());
}

TEST_F(ThemeFile, LoaderAnswersForThemeFilesOnly) {
	ResourceFormatLoaderTheme loader;
	List<String> ext;
	loader.get_recognized_extensions(&ext);
	ASSERT_EQ(ext.size(), 1);
	EXPECT_EQ(ext.front()->get(), "theme");
	EXPECT_TRUE(loader.handles_type("Theme"));
	EXPECT_FALSE(loader.handles_type("Resource"));
	const struct {
		const char *path;
		const char *type;
	} rows[] = { { "res://a.theme", "Theme" }, { "res://a.THEME", "Theme" }, { "res://a.thm", "" }, { "res://a.theme.png", "" }, { "", "" } };
	for (const auto &r : rows)
		EXPECT_EQ(loader.get_resource_type(r.path), r.type) << r.path;

	OutputCapture cap;
	EXPECT_TRUE(loader.load(String((game() + "/none.theme").c_str())).is_null());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' err ' is true. returned: RES()" }));
}

} // namespace
