/*************************************************************************/
/*  test_control_theme.cpp                                               */
/*************************************************************************/
// Control theme lookup: overrides before themes (only without a type), the
// walk over theme owners up the tree, the default theme at the end, the
// default-font step of fonts, owners spread by set_theme and reparenting,
// and the "custom_*/" override properties.

#include "control_test_util.h"

#include "scene/2d/node_2d.h"

#include <algorithm>

namespace {

// Installs a small default theme and looks items up from probe controls at several depths. A
// lookup without a type asks the control's own overrides first, then the themes of the owners from
// the nearest upward, then the default theme; one with a type skips the overrides. Each control
// keeps a pointer to its nearest theme owner, which set_theme() and reparenting must update for
// the whole subtree. Theme changes are logged for a probe without watch(), so tests that check the
// log empty it with take() after the setup.
class ControlThemeTest : public ControlTreeTest {
protected:
	Ref<Theme> def;

	// The base comes first. The colours and the constant have values that the tests don't give to
	// their own themes for the same item, apart from the blue reused for font_color, so a result
	// tells which source answered.
	void SetUp() override {
		ControlTreeTest::SetUp();
		def = Ref<Theme>(memnew(Theme));
		def->set_color("font_color", "ControlProbe", Color(1, 0, 0));
		def->set_color("other", "ControlProbe", Color(0, 0, 1));
		def->set_constant("sep", "ControlProbe", 4);
		Theme::set_default(def);
	}
	// The default theme is static and would outlast the test, so it is reset here, and the
	// fixture's own reference is dropped before the base takes the rest down.
	void TearDown() override {
		Theme::set_default(Ref<Theme>());
		def = Ref<Theme>();
		ControlTreeTest::TearDown();
	}

	// A theme with a single colour, filed under the type name that a probe's lookups use when no
	// type is given.
	Ref<Theme> theme_with(const char *p_name, const Color &p_color) {
		Ref<Theme> t = memnew(Theme);
		t->set_color(p_name, "ControlProbe", p_color);
		return t;
	}
};

// The control's "custom_*/" properties as "<name> <usage> <type>", in list
// order.
std::vector<std::string> override_properties(Control *p_control) {
	List<PropertyInfo> list;
	p_control->get_property_list(&list);
	std::vector<std::string> got;
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		// Keeps the four kinds of override apart from the control's ordinary properties by their
		// shared prefix. The kind itself stays in the name, as in "custom_colors/font_color".
		if (E->get().name.begins_with("custom_"))
			got.push_back(std::string(E->get().name.utf8().get_data()) + " " + std::to_string(E->get().usage) + " " + std::to_string(E->get().type));
	}
	return got;
}

TEST_F(ControlThemeTest, OverridesAnswerOnlyWithoutATypeAndOnlyForTheirControl) {
	ControlProbe *p = add("p");
	ControlProbe *c = add("c", p);
	flush();
	take();
	p->add_color_override("font_color", Color(0, 1, 0));
	p->add_constant_override("sep", 11);
	// One notice for each override, sent at once. The child gets none, since overrides don't reach
	// it.
	EXPECT_EQ(take(), "p:theme_changed p:theme_changed");

	EXPECT_EQ(p->get_color("font_color"), Color(0, 1, 0));
	// Naming the type skips the override even when it is the control's own type, so the default
	// theme's red comes back.
	EXPECT_EQ(p->get_color("font_color", "ControlProbe"), Color(1, 0, 0));
	EXPECT_EQ(p->get_constant("sep"), 11);
	EXPECT_EQ(p->get_constant("sep", "ControlProbe"), 4);
	EXPECT_TRUE(p->has_constant("sep"));
	EXPECT_EQ(c->get_color("font_color"), Color(1, 0, 0));
	EXPECT_EQ(c->get_constant("sep"), 4);
}

TEST_F(ControlThemeTest, TheNearestOwnerAnswersFirstAndTheWalkGoesUp) {
	ControlProbe *g = add("g");
	ControlProbe *p = add("p", g);
	ControlProbe *c = add("c", p);
	ControlProbe *s = add("s", c);
	Ref<Theme> upper = theme_with("font_color", Color(0, 1, 0));
	upper->set_color("only_up", "ControlProbe", Color(0.5, 0.5, 0.5));
	g->set_theme(upper);
	EXPECT_EQ(ControlTestAccess::theme_owner(s), g);
	EXPECT_EQ(s->get_color("font_color"), Color(0, 1, 0));

	// c's own theme shields its subtree; what it lacks is found above it.
	c->set_theme(theme_with("font_color", Color(1, 1, 0)));
	EXPECT_EQ(ControlTestAccess::theme_owner(s), c);
	EXPECT_EQ(ControlTestAccess::theme_owner(p), g);
	EXPECT_EQ(s->get_color("font_color"), Color(1, 1, 0));
	EXPECT_EQ(p->get_color("font_color"), Color(0, 1, 0));
	EXPECT_EQ(s->get_color("only_up"), Color(0.5, 0.5, 0.5));
	EXPECT_EQ(s->get_color("other"), Color(0, 0, 1)); // the default theme
	EXPECT_TRUE(s->has_color("only_up"));

	// A type no theme knows: the default theme's fallbacks.
	EXPECT_EQ(s->get_color("font_color", "Nobody"), Color(0, 0, 0, 1));
	EXPECT_EQ(s->get_constant("sep", "Nobody"), 0);
	EXPECT_FALSE(s->has_color("font_color", "Nobody"));

	// Dropping c's theme makes its subtree follow g again.
	c->set_theme(Ref<Theme>());
	EXPECT_EQ(ControlTestAccess::theme_owner(s), g);
	EXPECT_EQ(s->get_color("font_color"), Color(0, 1, 0));
}

TEST_F(ControlThemeTest, AnOwnersDefaultFontEndsTheFontWalkButNotHasFont) {
	Ref<Font> up_font = memnew(Font);
	Ref<Font> own_default = memnew(Font);
	Ref<Font> def_font = memnew(Font);
	// Gives the walk a last stop as well, so each of the three fonts marks a different place where
	// the lookup can end.
	def->set_font("font", "ControlProbe", def_font);
	ControlProbe *g = add("g");
	ControlProbe *c = add("c", g);
	Ref<Theme> upper = memnew(Theme);
	upper->set_font("font", "ControlProbe", up_font);
	g->set_theme(upper);
	Ref<Theme> near = memnew(Theme);
	near->set_default_theme_font(own_default);
	c->set_theme(near);

	// c's theme has no "font" item, but its default font answers before the walk gets to g, which
	// does have one.
	EXPECT_EQ(c->get_font("font"), own_default);
	EXPECT_TRUE(c->has_font("font"));
	// A default font would satisfy get_font() for any name, so has_font() must leave it out, or it
	// could never say no here.
	EXPECT_FALSE(c->has_font("missing"));
	// Changes the theme in place without another set_theme(); the next lookup sees it and goes on
	// to g.
	near->set_default_theme_font(Ref<Font>());
	EXPECT_EQ(c->get_font("font"), up_font);
}

TEST_F(ControlThemeTest, AControlUnderANonControlInheritsNoOwner) {
	ControlProbe *g = add("g");
	g->set_theme(theme_with("font_color", Color(0, 1, 0)));
	Node2D *n = memnew(Node2D);
	g->add_child(n);
	ControlProbe *c = add("c", n);
	// The owner passes from a control to its direct child controls. The Node2D breaks that chain,
	// so c goes straight to the default theme's red and not to g's green.
	EXPECT_EQ(ControlTestAccess::theme_owner(c), nullptr);
	EXPECT_EQ(c->get_color("font_color"), Color(1, 0, 0));
}

TEST_F(ControlThemeTest, ReparentingCarriesOrDropsTheOwner) {
	ControlProbe *a = add("a");
	ControlProbe *b = add("b");
	a->set_theme(theme_with("font_color", Color(0, 1, 0)));
	b->set_theme(theme_with("font_color", Color(0, 0, 1)));
	ControlProbe *plain = add("plain", a);
	// One level deeper than the node that is moved, to show that the owner is updated through the
	// whole subtree.
	ControlProbe *below = add("below", plain);
	ControlProbe *themed = add("themed", a);
	themed->set_theme(theme_with("font_color", Color(1, 1, 1)));

	a->remove_child(plain);
	a->remove_child(themed);
	EXPECT_EQ(ControlTestAccess::theme_owner(plain), nullptr);
	EXPECT_EQ(ControlTestAccess::theme_owner(below), nullptr);
	// A control with a theme of its own is its own owner, so leaving a changes nothing for it.
	EXPECT_EQ(ControlTestAccess::theme_owner(themed), themed);

	b->add_child(plain);
	EXPECT_EQ(ControlTestAccess::theme_owner(below), b);
	EXPECT_EQ(below->get_color("font_color"), Color(0, 0, 1));
	// Still outside the tree, so it is deleted by hand; plain now belongs to b.
	memdelete(themed);
}

TEST_F(ControlThemeTest, SetThemeNotifiesDescendantsBeforeAncestors) {
	ControlProbe *p = add("p");
	ControlProbe *c = add("c", p);
	add("d", c);
	flush();
	take();
	p->set_theme(theme_with("x", Color()));
	// The notice goes to the children before the control itself, so by the time p hears of the
	// change its descendants already have. It is sent during set_theme(), with no flush().
	EXPECT_EQ(take(), "d:theme_changed c:theme_changed p:theme_changed");
}

TEST_F(ControlThemeTest, OverridePropertiesAddReadAndRemove) {
	ControlProbe *c = add("c");
	flush();
	take();
	c->set("custom_colors/font_color", Color(0, 1, 0));
	// Two notices for one property write, where a direct add_color_override() sends one.
	EXPECT_EQ(take(), "c:theme_changed c:theme_changed");
	EXPECT_EQ(c->get_color("font_color"), Color(0, 1, 0));
	EXPECT_EQ(c->get("custom_colors/font_color"), Variant(Color(0, 1, 0)));
	c->set("custom_constants/sep", 9);
	EXPECT_EQ(c->get_constant("sep"), 9);

	bool valid = false;
	// No such override exists, yet the name is a known one: the value is nil and valid is true. A
	// caller can tell an unset override from an unknown property by valid alone.
	EXPECT_EQ(c->get("custom_fonts/font", &valid), Variant());
	EXPECT_TRUE(valid);

	// Writing nil removes the override, so the lookup returns to the default theme's red.
	c->set("custom_colors/font_color", Variant());
	EXPECT_EQ(c->get_color("font_color"), Color(1, 0, 0));
	EXPECT_EQ(c->get("custom_colors/font_color"), Variant());

	Ref<ImageTexture> icon = memnew(ImageTexture);
	c->set("custom_icons/check", icon);
	{
		varlo_test::OutputCapture cap;
		// The Theme converts to a null texture reference, which the override refuses with an
		// error. The property name was still recognised, so valid is true, and the earlier icon
		// stays in place.
		c->set("custom_icons/check", Variant(def), &valid); // not a texture
		EXPECT_TRUE(valid);
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_icon.is_null() ' is true." }));
	}
	EXPECT_EQ(c->get_icon("check"), Ref<Texture>(icon));

	// Shares the letters "custom" but not the underscore, so it is no override property. The name
	// read below has the right prefix but an unknown kind.
	c->set("customize/x", 1, &valid);
	EXPECT_FALSE(valid);
	c->get("custom_things/x", &valid);
	EXPECT_FALSE(valid);
}

TEST_F(ControlThemeTest, TheThemeItemsAreListedCheckedWhenOverridden) {
	ControlProbe *c = add("c");
	c->add_color_override("font_color", Color(0, 1, 0));
	std::vector<std::string> got = override_properties(c);
	// An ASSERT, since the sort below needs at least two entries. The items come from the default
	// theme's entries for ControlProbe; the overridden one has usage 51 and the others 18.
	ASSERT_EQ(got.size(), 3u);
	std::sort(got.begin(), got.begin() + 2); // the theme's own order within a kind
	EXPECT_EQ(got, (std::vector<std::string>{
						   "custom_colors/font_color 51 " + std::to_string(Variant::COLOR),
						   "custom_colors/other 18 " + std::to_string(Variant::COLOR),
						   "custom_constants/sep 18 " + std::to_string(Variant::INT),
				   }));
}

// Overrides of items the consulted theme does not list come after the
// listed items of their kind, in name order, stored and checked; with no
// theme at all they are all there is.
TEST_F(ControlThemeTest, OverridesOfUnlistedItemsAreStoredToo) {
	ControlProbe *c = add("c");
	// Added in reverse name order, here and for the constants, so the expected lists can't come
	// from the order of insertion.
	c->add_color_override("zeta", Color(0, 1, 0));
	c->add_color_override("alpha", Color(0, 0, 1));
	c->add_constant_override("sep", 2);
	c->add_constant_override("gap", 3);
	const std::string color = std::to_string(Variant::COLOR);
	const std::string integer = std::to_string(Variant::INT);
	struct Row {
		bool default_theme;
		std::vector<std::string> expected; // the theme's own two colours sorted, as above
	};
	// With the default theme, sep is a listed item and precedes gap, which the theme doesn't know.
	// With no theme neither is listed, so name order puts gap first.
	const Row rows[] = {
		{ true, { "custom_colors/font_color 18 " + color, "custom_colors/other 18 " + color, "custom_colors/alpha 51 " + color, "custom_colors/zeta 51 " + color, "custom_constants/sep 51 " + integer, "custom_constants/gap 51 " + integer } },
		{ false, { "custom_colors/alpha 51 " + color, "custom_colors/zeta 51 " + color, "custom_constants/gap 51 " + integer, "custom_constants/sep 51 " + integer } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.default_theme ? "default theme" : "no theme");
		// Swapped while the control is alive, since the list is built afresh on each call. The
		// second row leaves no default theme behind, and TearDown() clears it in either case.
		Theme::set_default(row.default_theme ? def : Ref<Theme>());
		std::vector<std::string> got = override_properties(c);
		// The size is checked first because a shorter list would make begin() + 2 run past its
		// end.
		if (row.default_theme && got.size() >= 2)
			std::sort(got.begin(), got.begin() + 2);
		EXPECT_EQ(got, row.expected);
	}
}

} // namespace
