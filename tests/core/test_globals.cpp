/*************************************************************************/
/*  test_globals.cpp                                                     */
/*************************************************************************/
#include "core/globals.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using varlo_test::OutputCapture;

namespace {

// A fresh store per test, made and destroyed the way start-up does.
class GlobalsStore : public ::testing::Test {
protected:
	// SetUp makes the store and TearDown deletes it. Constructing it also makes it the Globals
	// singleton, so `_GLOBAL_DEF` in these tests reads and writes this same object.
	Globals *g = nullptr;
	// The running platform's name, used to build override names that match wherever the tests run.
	String os_name;

	void SetUp() override {
		g = memnew(Globals);
		os_name = OS::get_singleton()->get_name();
	}
	void TearDown() override { memdelete(g); }

	// The store's settings as listed, without the class category entry.
	std::vector<std::pair<std::string, uint32_t>> listing() const {
		// get_property_list fills the list in the order a caller would see, so the result doubles
		// as a check of the sorting.
		List<PropertyInfo> list;
		g->get_property_list(&list);
		std::vector<std::pair<std::string, uint32_t>> out;
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			// The entry for the class itself carries the category bit. Leaving it out makes index
			// i of the result line up with order i of a fresh store.
			if (E->get().usage & PROPERTY_USAGE_CATEGORY)
				continue;
			out.push_back({ E->get().name.utf8().get_data(), E->get().usage });
		}
		return out;
	}
};

// A plain TEST, as it checks the singleton pointer right after construction and again after
// deletion, which a fixture's TearDown would do too late.
TEST(Globals, GlobalDefStoresTheDefaultOnlyOnce) {
	Globals *g = memnew(Globals);
	ASSERT_EQ(Globals::get_singleton(), g);

	EXPECT_FALSE(g->has("core/size"));
	// The macro gives back the value in effect, which is the passed default just when the setting
	// was not there before.
	EXPECT_EQ((int)_GLOBAL_DEF("core/size", 1024), 1024);
	EXPECT_TRUE(g->has("core/size"));
	// A default is stored without the persisting flag, so a save leaves it out until
	// set_persisting is called.
	EXPECT_FALSE(g->is_persisting("core/size"));
	// An existing setting wins over a later default, whatever its type.
	EXPECT_EQ((int)_GLOBAL_DEF("core/size", 8), 1024);
	// The stored 1024 comes back as an INT; it is not converted to the type of the String default.
	EXPECT_EQ(_GLOBAL_DEF("core/size", "text").get_type(), Variant::INT);
	// An ordinary write does replace a stored default, and from then on 16 is what later defaults
	// yield to.
	g->set("core/size", 16);
	EXPECT_EQ((int)_GLOBAL_DEF("core/size", 8), 16);
	// A NIL default stores nothing.
	EXPECT_EQ(_GLOBAL_DEF("core/none", Variant()).get_type(), Variant::NIL);
	EXPECT_FALSE(g->has("core/none"));

	// Deleting the store must clear the singleton pointer, or a later `_GLOBAL_DEF` would reach
	// freed memory.
	memdelete(g);
	EXPECT_EQ(Globals::get_singleton(), nullptr);
}

// Needs a process with no live store, hence no fixture. The macro reports the null singleton and
// hands back the caller's default, so code that runs without a store still gets a usable value.
TEST(Globals, GlobalDefWithoutStoreReportsAndGivesTheDefault) {
	OutputCapture cap;
	EXPECT_EQ((int)_GLOBAL_DEF("core/size", 5), 5);
	// The report spells out the failed condition and the returned expression, so renaming either
	// in the checked code changes this text.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !g ' is true. returned: p_default" }));
}

TEST_F(GlobalsStore, ConstructionWritesTheDefaultsInOrder) {
	// The second value is the usage flags. Names under "input/" list with 17, which is 19 without
	// the bit of value 2; names under "export/" do the same in the listing test below.
	const std::vector<std::pair<std::string, uint32_t>> expected = {
		{ "application/name", 19 },
		{ "application/main_scene", 19 },
		{ "application/disable_stdout", 19 },
		{ "application/use_shared_user_dir", 19 },
		{ "input/ui_accept", 17 },
		{ "input/ui_cancel", 17 },
		{ "input/ui_focus_next", 17 },
		{ "input/ui_focus_prev", 17 },
		{ "input/ui_left", 17 },
		{ "input/ui_right", 17 },
		{ "input/ui_up", 17 },
		{ "input/ui_down", 17 },
		{ "input/ui_page_up", 17 },
		{ "input/ui_page_down", 17 },
		{ "display/emulate_touchscreen", 19 },
	};
	EXPECT_EQ(listing(), expected);
	for (int i = 0; i < (int)expected.size(); i++) {
		// Orders start at 0 and rise by one per default, so "input/ui_accept", fifth in the table,
		// has order 4. The 15 defaults use up 0 to 14, which the listing test below builds on.
		EXPECT_EQ(g->get_order(expected[i].first.c_str()), i) << expected[i].first;
		EXPECT_FALSE(g->is_persisting(expected[i].first.c_str())) << expected[i].first;
	}
	EXPECT_EQ(g->get("application/use_shared_user_dir"), Variant(true));
	EXPECT_EQ(g->get("application/name"), Variant(""));
	EXPECT_EQ(g->get_resource_path(), "");
	EXPECT_FALSE(g->is_using_datapack());

	// The class category comes first, then the main scene with its file hint.
	List<PropertyInfo> list;
	g->get_property_list(&list);
	EXPECT_EQ(list.front()->get().name, "Globals");
	EXPECT_EQ(list.front()->get().usage, (uint32_t)PROPERTY_USAGE_CATEGORY);
	// Two steps from the front: past the class category, then past "application/name". The
	// reference points into `list`, so it is valid only while that list lives.
	const PropertyInfo &scene = list.front()->next()->next()->get();
	EXPECT_EQ(scene.name, "application/main_scene");
	EXPECT_EQ(scene.hint, PROPERTY_HINT_FILE);
	EXPECT_EQ(scene.hint_string, "xml,res,scn,xscn");
	EXPECT_EQ(scene.usage, 19u);
}

TEST_F(GlobalsStore, DefaultActionsHoldTheirEvents) {
	struct Row {
		const char *action;
		std::vector<std::pair<int, uint32_t>> events; // type, key code or button
		// Applies to each key event of the row. It is the one thing that tells ui_focus_next from
		// ui_focus_prev, which share the same key code.
		bool shift;
	};
	// Bit 24, or'ed into the key codes below except 0x20: SPKEY | 0x05 is 0x01000005.
	const uint32_t SPKEY = 1 << 24;
	const Row rows[] = {
		{ "input/ui_accept", { { InputEvent::KEY, SPKEY | 0x05 }, { InputEvent::KEY, SPKEY | 0x06 }, { InputEvent::KEY, 0x20 }, { InputEvent::JOYSTICK_BUTTON, 0 } }, false },
		{ "input/ui_cancel", { { InputEvent::KEY, SPKEY | 0x01 }, { InputEvent::JOYSTICK_BUTTON, 1 } }, false },
		{ "input/ui_focus_next", { { InputEvent::KEY, SPKEY | 0x02 } }, false },
		{ "input/ui_focus_prev", { { InputEvent::KEY, SPKEY | 0x02 } }, true },
		{ "input/ui_left", { { InputEvent::KEY, SPKEY | 0x0F }, { InputEvent::JOYSTICK_BUTTON, 14 } }, false },
		{ "input/ui_right", { { InputEvent::KEY, SPKEY | 0x11 }, { InputEvent::JOYSTICK_BUTTON, 15 } }, false },
		{ "input/ui_up", { { InputEvent::KEY, SPKEY | 0x10 }, { InputEvent::JOYSTICK_BUTTON, 12 } }, false },
		{ "input/ui_down", { { InputEvent::KEY, SPKEY | 0x12 }, { InputEvent::JOYSTICK_BUTTON, 13 } }, false },
		{ "input/ui_page_up", { { InputEvent::KEY, SPKEY | 0x13 } }, false },
		{ "input/ui_page_down", { { InputEvent::KEY, SPKEY | 0x14 } }, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.action);
		Array events = g->get(row.action);
		// Stops the test on a size mismatch, since the loop below indexes row.events by the stored
		// array's size.
		ASSERT_EQ(events.size(), (int)row.events.size());
		for (int i = 0; i < events.size(); i++) {
			InputEvent ie = events[i];
			EXPECT_EQ(ie.type, row.events[i].first);
			EXPECT_EQ(ie.device, 0);
			EXPECT_FALSE(ie.is_pressed());
			// The type decides which part of the event holds data: key events are read through
			// `key`, the others in the table through `joy_button`.
			if (ie.type == InputEvent::KEY) {
				EXPECT_EQ(ie.key.scancode, row.events[i].second);
				EXPECT_EQ(ie.key.mod.shift, row.shift);
				EXPECT_FALSE(ie.key.mod.control || ie.key.mod.alt || ie.key.mod.meta);
			} else {
				EXPECT_EQ(ie.joy_button.button_index, (int)row.events[i].second);
			}
		}
	}
	// Each action has an array of its own.
	Array up = g->get("input/ui_up");
	up.push_back(1);
	// The element pushed onto the fetched array must not show up in the stored one: ui_up still
	// has its 2 events, not 3.
	EXPECT_EQ(((Array)g->get("input/ui_up")).size(), 2);
}

// Sorting goes by order first and by name on a tie. The 15 defaults hold orders 0 to 14, so the
// first setting added here gets 15.
TEST_F(GlobalsStore, ListingFollowsOrderThenNameWithFlags) {
	g->set("b/x", 1); // order 15
	g->set("a/x", 2); // order 16
	g->set("export/x", 3); // order 17
	g->set_order("a/x", 15); // ties with b/x: listed by name
	g->set_persisting("export/x", true);
	g->clear("application/name");
	// Orders 0 to 17 have been handed out by now. Neither the cleared name nor the 16 that a/x
	// gave up is used again, so this one gets 18 although only 17 settings are left.
	g->set("a/new", 4); // removals do not give their order back
	EXPECT_EQ(g->get_order("a/new"), 18);

	std::vector<std::pair<std::string, uint32_t>> all = listing();
	std::vector<std::pair<std::string, uint32_t>> tail(all.end() - 4, all.end());
	// a/x and b/x share order 15 and sort by name, then come 17 and 18. Persisting adds 32 to the
	// 17 of an "export/" name.
	EXPECT_EQ(tail, (std::vector<std::pair<std::string, uint32_t>>{ { "a/x", 19 }, { "b/x", 19 }, { "export/x", 17 | 32 }, { "a/new", 19 } }));
	EXPECT_EQ(all.front().first, "application/main_scene");
}

TEST_F(GlobalsStore, WritingNilRemovesAndOrdinaryWritesKeepOrder) {
	g->set("core/a", 1);
	int order = g->get_order("core/a");
	g->set_persisting("core/a", true);
	// Changing the type from int to string still counts as an ordinary write: the value is
	// replaced, while order and persisting flag stay.
	g->set("core/a", "two");
	EXPECT_EQ(g->get("core/a"), Variant("two"));
	EXPECT_EQ(g->get_order("core/a"), order);
	EXPECT_TRUE(g->is_persisting("core/a"));

	// Writing NIL erases the whole record, so the name is gone from lookups and from the listing
	// instead of remaining with an empty value.
	g->set("core/a", Variant());
	EXPECT_FALSE(g->has("core/a"));
	// Starts as true so that the check passes only if get() itself writes false.
	bool valid = true;
	g->get("core/a", &valid);
	EXPECT_FALSE(valid);
	for (const auto &entry : listing())
		EXPECT_NE(entry.first, "core/a");
}

TEST_F(GlobalsStore, CustomPropertyInfoTakesTheSettingsNameAndFlags) {
	// Stored at construction, before the setting exists.
	g->set("display/orientation", "portrait");
	g->set("core/level", 3);
	g->set_persisting("core/level", true);
	// Type, hint and hint string are taken from this description, so an int value of 3 is listed
	// as REAL. The name "other" and the usage passed here are dropped for the setting's own:
	// "core/level" and 19 | 32.
	g->set_custom_property_info("core/level", PropertyInfo(Variant::REAL, "other", PROPERTY_HINT_RANGE, "0,10", PROPERTY_USAGE_DEFAULT));
	List<PropertyInfo> list;
	g->get_property_list(&list);
	const PropertyInfo &level = list.back()->get();
	EXPECT_EQ(level.name, "core/level");
	EXPECT_EQ(level.type, Variant::REAL);
	EXPECT_EQ(level.hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(level.hint_string, "0,10");
	EXPECT_EQ(level.usage, 19u | 32u);
	// "display/orientation" was written just before "core/level", so it is listed second to last.
	const PropertyInfo &orientation = list.back()->prev()->get();
	EXPECT_EQ(orientation.name, "display/orientation");
	EXPECT_EQ(orientation.hint, PROPERTY_HINT_ENUM);
	EXPECT_EQ(orientation.hint_string, "landscape,portrait,reverse_landscape,reverse_portrait,sensor_landscape,sensor_portrait,sensor");
}

TEST_F(GlobalsStore, OperationsOnMissingSettingsReportAndChangeNothing) {
	OutputCapture cap;
	g->set_persisting("no/such", true);
	EXPECT_FALSE(g->is_persisting("no/such"));
	EXPECT_EQ(g->get_order("no/such"), -1);
	g->set_order("no/such", 3);
	g->clear("no/such");
	g->set_custom_property_info("no/such", PropertyInfo(Variant::INT, "no/such"));
	// has() is a plain question and reports nothing for a missing name. The six calls before it
	// give one report each, in call order.
	EXPECT_FALSE(g->has("no/such"));
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' !props.has(p_name) ' is true.",
									"Condition ' !props.has(p_name) ' is true. returned: false",
									"Condition ' !props.has(p_name) ' is true. returned: -1",
									"Condition ' !props.has(p_name) ' is true.",
									"Condition ' !props.has(p_name) ' is true.",
									"Condition ' !props.has(p_prop) ' is true.",
							}));
	// The refused description is not kept for a later setting.
	g->set("no/such", 1);
	List<PropertyInfo> list;
	g->get_property_list(&list);
	EXPECT_EQ(list.back()->get().type, Variant::INT);
	EXPECT_EQ(list.back()->get().hint, PROPERTY_HINT_NONE);
}

// An override name has a platform among the "."-separated parts before its first "/". Writing it
// on that platform also writes the plain name, the base before the first "." plus the rest:
// "display.Other.<os>/height" writes "display/height". The plain setting is then frozen against
// later writes and defaults.
TEST_F(GlobalsStore, PlatformOverrideWritesAndFreezesThePlainSetting) {
	struct Row {
		String name;
		const char *plain; // the setting the override writes, or null
	};
	// Each matching row has a plain name of its own, because a setting frozen by one row would
	// refuse the value of the next.
	const Row rows[] = {
		{ "display." + os_name + "/width", "display/width" },
		{ "display.Other." + os_name + "/height", "display/height" },
		{ "display.Other/depth", nullptr },
		{ "display/size." + os_name, nullptr }, // the "." after the "/" makes no override
		{ "plain_" + os_name + "/x", nullptr },
		{ "." + os_name + "/empty_base", "/empty_base" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name.utf8().get_data());
		g->set(row.name, 1024);
		EXPECT_EQ(g->get(row.name), Variant(1024)); // stored under its own name too
		if (!row.plain)
			continue;
		EXPECT_EQ(g->get(row.plain), Variant(1024));
		g->set(row.plain, 16); // ordinary writes leave it
		EXPECT_EQ((int)_GLOBAL_DEF(row.plain, 8), 1024);
		EXPECT_EQ(g->get(row.plain), Variant(1024));
		// The two records part here: the override's own name takes 2048, while the plain setting
		// keeps the first override's 1024.
		g->set(row.name, 2048); // and so does a second override
		EXPECT_EQ(g->get(row.plain), Variant(1024));
		EXPECT_EQ(g->get(row.name), Variant(2048));
	}
	EXPECT_FALSE(g->has("display/depth"));
	EXPECT_FALSE(g->has("display/size"));
}

TEST_F(GlobalsStore, RewritingAStoredOverrideNameOverridesAgain) {
	// The second write finds the override name's own record already there;
	// it must still carry the value over to the plain setting.
	const String name = "display." + os_name + "/width";
	g->set(name, 1024);
	// Clearing drops the freeze together with the value. Without that, the 800 written next could
	// not get through.
	g->clear("display/width");
	ASSERT_FALSE(g->has("display/width"));
	g->set(name, 800);
	EXPECT_EQ(g->get("display/width"), Variant(800));
	// The second override froze the setting again, so this 16 is ignored.
	g->set("display/width", 16);
	EXPECT_EQ(g->get("display/width"), Variant(800));

	// And a stored ordinary name never does.
	g->set("display/other", 1);
	g->set("display/other", 2);
	EXPECT_EQ(g->get("display/other"), Variant(2));
	EXPECT_FALSE(g->has("/other"));
}

// The switch is consulted on each write, so turning it back on affects later writes only. The
// final write finds its own name already stored and still carries over, as in the test above.
TEST_F(GlobalsStore, PlatformOverrideCanBeSwitchedOff) {
	g->set_disable_platform_override(true);
	g->set("display." + os_name + "/width", 1024);
	EXPECT_FALSE(g->has("display/width"));
	g->set_disable_platform_override(false);
	g->set("display." + os_name + "/width", 1024);
	EXPECT_EQ(g->get("display/width"), Variant(1024));
}

TEST_F(GlobalsStore, NilOverrideRemovesTheSettingWithoutFreezingIt) {
	const String name = "display." + os_name + "/width";
	g->set(name, 1024);
	ASSERT_EQ(g->get("display/width"), Variant(1024));

	// NIL gets through the freeze where another value would not: a second override of 2048 would
	// leave 1024 in place, but this removes both records.
	g->set(name, Variant());
	EXPECT_FALSE(g->has(name));
	EXPECT_FALSE(g->has("display/width"));
	// Nothing is left behind to block the next writes.
	g->set("display/width", 640);
	EXPECT_EQ(g->get("display/width"), Variant(640));
	EXPECT_EQ((int)_GLOBAL_DEF("display/height", 480), 480);

	// A NIL override of a setting never written makes nothing either.
	g->set("display." + os_name + "/fresh", Variant());
	EXPECT_FALSE(g->has("display/fresh"));
	// Had the NIL override left a frozen record, the default 7 could not be stored and returned
	// here.
	EXPECT_EQ((int)_GLOBAL_DEF("display/fresh", 7), 7);
}

TEST_F(GlobalsStore, GlobalizePathReplacesTheResourcePrefix) {
	struct Row {
		const char *path;
		const char *expected;
	};
	const Row rows[] = {
		{ "res://a/b", "a/b" }, // no resource path yet
		{ "res://", "" },
		{ "/abs/res://x", "/abs/res://x" },
		{ "user://a", "user://a" },
		{ "", "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		EXPECT_EQ(g->globalize_path(row.path), row.expected);
	}
}

// A bare prefix comparison would place "/p/game2" inside "/p/game". The match must end at a "/" or
// at the end of the path. A root that keeps its "/" does not contain the same folder written
// without one.
TEST(Globals, PathInRootComparesWholeComponents) {
	struct Row {
		const char *dir;
		const char *root;
		bool inside;
	};
	const Row rows[] = {
		{ "/p/game", "/p/game", true },
		{ "/p/game/sub", "/p/game", true },
		{ "/p/game2", "/p/game", false },
		{ "/p/game2/sub", "/p/game", false },
		{ "/p/gam", "/p/game", false },
		{ "/p/game/sub", "/p/game/", true }, // a root kept with its "/"
		{ "/p/game", "/p/game/", false },
		{ "/other", "/p/game", false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.dir) + " in " + row.root);
		EXPECT_EQ(Globals::_is_path_in_root(row.dir, row.root), row.inside);
	}
}

// The list keeps each added entry, duplicates and null pointers included, while lookup by name
// stops at the first match.
TEST_F(GlobalsStore, SingletonsKeepTheirOrderAndTheFirstNameWins) {
	Object *a = memnew(Object);
	g->add_singleton(Globals::Singleton("A", a));
	g->add_singleton(Globals::Singleton("B", g));
	g->add_singleton(Globals::Singleton("A", nullptr)); // no duplicate check
	g->add_singleton(Globals::Singleton("Null", nullptr));

	List<Globals::Singleton> list;
	g->get_singletons(&list);
	ASSERT_EQ(list.size(), 4);
	const List<Globals::Singleton>::Element *E = list.front();
	EXPECT_TRUE(E->get().name == StringName("A"));
	EXPECT_EQ(E->get().ptr, a);
	E = E->next();
	EXPECT_TRUE(E->get().name == StringName("B"));
	EXPECT_EQ(E->get().ptr, g);
	EXPECT_EQ(E->next()->get().ptr, nullptr);

	// The later "A" with a null pointer does not hide the first one.
	EXPECT_EQ(g->get_singleton_object("A"), a);
	EXPECT_EQ(g->get_singleton_object("B"), g);
	EXPECT_EQ(g->get_singleton_object("C"), nullptr);
	EXPECT_TRUE(g->has_singleton("A"));
	// An entry whose pointer is null is listed but counts as absent, so has_singleton agrees with
	// a null result from get_singleton_object.
	EXPECT_FALSE(g->has_singleton("Null"));
	EXPECT_FALSE(g->has_singleton("C"));

	// The store keeps bare pointers and does not own the objects, so the test frees `a` itself,
	// after the last lookup.
	memdelete(a);
}

// The part after "optimizer_presets/" up to the next "/" is the preset's name, so
// "optimizer_presets/alpha/extra" yields "alpha". The names are written as zeta, alpha, mid to
// show that the result is sorted and does not follow the write order.
TEST_F(GlobalsStore, OptimizerPresetsAreSortedSecondNames) {
	g->set("optimizer_presets/zeta", Array());
	g->set("optimizer_presets/alpha/extra", 1);
	g->set("optimizer_presets/mid", 2);
	g->set("optimizer/other", 3);
	Vector<String> presets = g->get_optimizer_presets();
	ASSERT_EQ(presets.size(), 3);
	EXPECT_EQ(presets[0], "alpha");
	EXPECT_EQ(presets[1], "mid");
	EXPECT_EQ(presets[2], "zeta");
}

TEST_F(GlobalsStore, GlobalDefaultsOfOtherPlatformsKeepLoadedValues) {
	// Written before the defaults are registered, as a loaded project file would do; registration
	// must then leave the value alone.
	g->set("display.iOS/driver", "GLES1");
	g->register_global_defaults();
	EXPECT_EQ(g->get("display.iOS/driver"), Variant("GLES1"));
	EXPECT_EQ(g->get("display.Android/driver"), Variant("GLES2"));
	EXPECT_EQ(g->get("rasterizer.Android/fp16_framebuffer"), Variant(false));
	// The two settings are registered back to back, so their orders differ by exactly one.
	EXPECT_EQ(g->get_order("rasterizer.Android/use_fragment_lighting") + 1, g->get_order("rasterizer.Android/fp16_framebuffer"));

	List<PropertyInfo> list;
	g->get_property_list(&list);
	// The iOS driver existed already and kept its earlier order, which leaves the Android driver
	// as the last one added.
	const PropertyInfo &android = list.back()->get();
	EXPECT_EQ(android.name, "display.Android/driver");
	EXPECT_EQ(android.type, Variant::STRING);
	EXPECT_EQ(android.hint, PROPERTY_HINT_ENUM);
	EXPECT_EQ(android.hint_string, "GLES2");
	EXPECT_EQ(android.usage, 19u);
}

// Goes through call() with method names as strings, so it breaks if a bound name changes even
// while the C++ callers still compile.
TEST_F(GlobalsStore, ScriptsReachTheStoreByBoundNames) {
	EXPECT_EQ(g->call("has", "application/name"), Variant(true));
	g->call("set_persisting", "application/name", true);
	EXPECT_EQ(g->call("is_persisting", "application/name"), Variant(true));
	EXPECT_EQ(g->call("get_order", "application/main_scene"), Variant(1));
	g->add_singleton(Globals::Singleton("Self", g));
	EXPECT_EQ(g->call("has_singleton", "Self"), Variant(true));
	// Under the bound name "get_singleton" a script looks up a named singleton, as
	// get_singleton_object does in C++. The C++ get_singleton() takes no name and returns the
	// store.
	EXPECT_EQ((Object *)g->call("get_singleton", "Self"), (Object *)g);
	g->call("clear", "application/name");
	EXPECT_FALSE(g->has("application/name"));
}

TEST_F(GlobalsStore, ReadsAndWritesFromManyThreads) {
	// Four threads write, query and list the one store at once, so a list is built while other
	// threads insert settings.
	varlo_test::run_together(4, [this](int i) {
		for (int n = 0; n < 200; n++) {
			// The thread index keeps the names apart, so no thread overwrites another's value. n %
			// 20 gives each thread 20 names written ten times each: "_19" is written at n = 19, 39
			// and so on up to 199, the value checked at the end.
			String name = "thread/t" + itos(i) + "_" + itos(n % 20);
			g->set(name, n);
			EXPECT_TRUE(g->has(name));
			List<PropertyInfo> list;
			g->get_property_list(&list);
		}
	});
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(g->get("thread/t" + itos(i) + "_19"), Variant(199));
}

} // namespace
