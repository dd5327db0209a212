/*************************************************************************/
/*  test_input_map.cpp                                                   */
/*************************************************************************/
#include "core/array.h"
#include "core/globals.h"
#include "core/input_map.h"
#include "core/object_type_db.h"
#include "core/os/input_event.h"
#include "core/string_db.h"
#include "core/variant.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Pins down how InputMap names actions, binds events to them, matches incoming events and loads
// its table from the settings. Most tests build a local map, bind events made by key(), make() or
// shifted(), then ask event_is_action() or read the live binding list. Failures are compared as
// whole report strings, so the text of the conditions is part of what is tested. InputMap and
// Globals are both reached through singletons, so an instance must be gone before a test that
// expects none.
const std::string NO_ACTION = "Condition ' !input_map.has(p_action) ' is true. returned: -1";
const std::string NO_ID = "Condition ' !input_id_map.has(p_id) ' is true. returned: StringName()";
const std::string NO_ACTION_E = "Condition ' !E ' is true. returned: false";

// Sets nothing but the type and the scancode; device, modifiers and the pressed state stay as the
// InputEvent constructor leaves them. Two calls with the same code therefore give events that
// match.
InputEvent key(uint32_t p_scancode) {
	InputEvent ev;
	ev.type = InputEvent::KEY;
	ev.key.scancode = p_scancode;
	return ev;
}

} // namespace

TEST(InputMap, SingletonFollowsTheInstance) {
	// Holds only while no other InputMap is alive, which is why the tests here keep their maps as
	// locals.
	EXPECT_EQ(nullptr, InputMap::get_singleton());
	{
		InputMap map;
		EXPECT_EQ(&map, InputMap::get_singleton());
		OutputCapture cap;
		{
			InputMap second; // refused: the first stays the singleton
			EXPECT_EQ(&map, InputMap::get_singleton());
		}
		// One report, from constructing the second map. Its destructor has run by now too, and it
		// must neither report nor clear the pointer that belongs to the first.
		EXPECT_EQ(1u, cap.errors().size());
		EXPECT_EQ(&map, InputMap::get_singleton());
	}
	// The pointer must not outlive its instance.
	EXPECT_EQ(nullptr, InputMap::get_singleton());
}

TEST(InputMap, ActionIdsAndNames) {
	InputMap map;
	map.add_action("left");
	map.add_action("right");
	int left = map.get_action_id("left");
	int right = map.get_action_id("right");
	// Ids start at 1 or above, so neither 0 nor the -1 of a failed lookup can be mistaken for an
	// action.
	EXPECT_GE(left, 1);
	EXPECT_EQ(left + 1, right); // one counter, counting up
	EXPECT_EQ(StringName("left"), map.get_action_from_id(left));
	EXPECT_EQ(StringName("right"), map.get_action_from_id(right));

	OutputCapture cap;
	map.add_action("left"); // exists: reported, id kept
	EXPECT_EQ(left, map.get_action_id("left"));
	EXPECT_EQ(1u, cap.errors().size());
}

TEST(InputMap, LookupFailuresReportExactly) {
	InputMap map;
	map.add_action("jump");
	int jump = map.get_action_id("jump");

	// Each call folds its check of the returned value into a bool, which lets lookups with
	// different return types share one table. The report is compared separately.
	struct Row {
		const char *what;
		std::function<bool()> call; // true when the neutral value came back
		std::string report;
	};
	const Row rows[] = {
		{ "unknown name", [&] { return map.get_action_id("nope") == -1; }, NO_ACTION },
		{ "empty name", [&] { return map.get_action_id(StringName()) == -1; }, NO_ACTION },
		{ "unknown id", [&] { return map.get_action_from_id(jump + 1000) == StringName(); }, NO_ID },
		{ "id -1", [&] { return map.get_action_from_id(-1) == StringName(); }, NO_ID },
		{ "event of unknown action", [&] { return map.event_is_action(key(32), "nope") == false; }, NO_ACTION_E },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		OutputCapture cap;
		EXPECT_TRUE(r.call());
		EXPECT_EQ(std::vector<std::string>{ r.report }, cap.errors());
	}
}

// A misspelt action in an input handler is asked for at every event: it is
// reported once, in a line that names it and the actions there are.
TEST(InputMap, UnknownActionOfAnEventIsNamedAndReportedOnce) {
	InputMap map;
	map.add_action("jump");
	map.add_action("duck");
	{
		OutputCapture cap;
		// Three asks with the same unknown name must still return false each time, but only the
		// first may report.
		for (int i = 0; i < 3; i++)
			EXPECT_FALSE(map.event_is_action(key(32), "jmup"));
		const std::string text = cap.text();
		// Just the first line of the output is compared, up to the newline. The names come out as
		// "duck, jump" although jump was added first, so the list is sorted and not in the order
		// of adding.
		EXPECT_EQ(text.substr(0, text.find('\n')), "Unknown input action \"jmup\" (reported once); the actions of the [input] settings are: duck, jump");
		EXPECT_EQ(std::vector<std::string>{ NO_ACTION_E }, cap.errors());
	}
	// Another unknown name is reported in its turn.
	OutputCapture cap;
	EXPECT_FALSE(map.event_is_action(key(32), "dcuk"));
	EXPECT_FALSE(map.event_is_action(key(32), "jmup"));
	// Two calls, one report: "dcuk" is new, while "jmup" was already reported in the block above
	// and stays silent here.
	EXPECT_EQ(std::vector<std::string>{ NO_ACTION_E }, cap.errors());
	EXPECT_NE(cap.text().find("\"dcuk\""), std::string::npos);
}

TEST(InputMap, EventIsAction) {
	InputMap map;
	map.add_action("jump");
	map.add_action("duck");
	map.action_add_event("jump", key(32));
	map.action_add_event("jump", key(87));

	// An ACTION event carries the numeric id of its action, not the name, so it has to be filled
	// in after add_action() has assigned that id.
	InputEvent jump_action;
	jump_action.type = InputEvent::ACTION;
	jump_action.action.action = map.get_action_id("jump");

	OutputCapture cap;
	map.action_add_event("jump", key(32)); // matches a bound event: dropped quietly
	map.action_add_event("duck", jump_action); // actions are not bound to actions
	map.action_add_event("nope", key(32)); // unknown action
	// Of the three calls above, the duplicate key is silent and the other two report once each.
	// take() then clears them, so that the check after the loop covers the lookups alone.
	EXPECT_EQ(2u, cap.errors().size());
	cap.take();

	struct Row {
		InputEvent ev;
		const char *action;
		bool expected;
	};
	const Row rows[] = {
		{ key(32), "jump", true },
		{ key(87), "jump", true }, // second binding
		{ key(65), "jump", false },
		{ key(32), "duck", false }, // nothing bound
		{ jump_action, "jump", true }, // ACTION events compare ids
		{ jump_action, "duck", false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.action);
		EXPECT_EQ(r.expected, map.event_is_action(r.ev, r.action));
	}
	EXPECT_TRUE(cap.errors().empty());
}

namespace {

// p_index goes to whichever field identifies the event for its type: scancode, button, axis or
// touch index. For other types, such as mouse motion, it is ignored.
InputEvent make(int p_type, int p_device, int p_index) {
	InputEvent ev;
	ev.type = p_type;
	ev.device = p_device;
	switch (p_type) {
		case InputEvent::KEY:
			ev.key.scancode = p_index;
			break;
		case InputEvent::MOUSE_BUTTON:
			ev.mouse_button.button_index = p_index;
			break;
		case InputEvent::JOYSTICK_BUTTON:
			ev.joy_button.button_index = p_index;
			break;
		case InputEvent::JOYSTICK_MOTION:
			ev.joy_motion.axis = p_index;
			break;
		case InputEvent::SCREEN_TOUCH:
			ev.screen_touch.index = p_index;
			break;
		default:
			break;
	}
	return ev;
}

// Works on a copy, so the caller's event keeps its modifiers. It writes to the key part and so
// makes sense only for KEY events.
InputEvent shifted(InputEvent p_ev) {
	p_ev.key.mod.shift = true;
	return p_ev;
}

} // namespace

// Fixes which fields decide a match. Keys compare scancode and modifiers but not the device; mouse
// buttons, joystick buttons and axes compare the device as well. State such as pressed, echo,
// position or axis value is left out. Mouse motion and touch match nothing, not even an identical
// event.
TEST(InputMap, MatchingRules) {
	InputEvent key_a = make(InputEvent::KEY, 0, 'A');
	InputEvent mouse_1 = make(InputEvent::MOUSE_BUTTON, 0, 1);
	InputEvent joy_3 = make(InputEvent::JOYSTICK_BUTTON, 1, 3);
	InputEvent axis_0 = make(InputEvent::JOYSTICK_MOTION, 0, 0);
	axis_0.joy_motion.axis_value = 0.5f;
	InputEvent motion = make(InputEvent::MOUSE_MOTION, 0, 0);
	InputEvent touch = make(InputEvent::SCREEN_TOUCH, 0, 0);

	struct Row {
		const char *what;
		InputEvent bound;
		InputEvent probe;
		bool expected;
	};
	// Not const, because some probes are adjusted below.
	Row rows[] = {
		{ "key from another device", key_a, make(InputEvent::KEY, 7, 'A'), true },
		{ "key released, echoed, typed", key_a, key_a, true },
		{ "Shift+A against A", shifted(key_a), key_a, false },
		{ "A against Shift+A", key_a, shifted(key_a), false },
		{ "other key", key_a, make(InputEvent::KEY, 0, 'B'), false },
		{ "mouse button, other position", mouse_1, mouse_1, true },
		{ "mouse button of another device", mouse_1, make(InputEvent::MOUSE_BUTTON, 1, 1), false },
		{ "joystick button, same device", joy_3, make(InputEvent::JOYSTICK_BUTTON, 1, 3), true },
		{ "joystick button, other device", joy_3, make(InputEvent::JOYSTICK_BUTTON, 0, 3), false },
		{ "axis, other direction", axis_0, make(InputEvent::JOYSTICK_MOTION, 0, 0), true },
		{ "other axis", axis_0, make(InputEvent::JOYSTICK_MOTION, 0, 1), false },
		{ "axis of another device", axis_0, make(InputEvent::JOYSTICK_MOTION, 2, 0), false },
		{ "type differs", mouse_1, make(InputEvent::JOYSTICK_BUTTON, 0, 1), false },
		{ "mouse motion", motion, motion, false },
		{ "screen touch", touch, touch, false },
	};
	// These edits find their rows by position: 1 is the released and echoed key, 5 the mouse
	// button, 9 the axis. A row inserted higher up shifts them, and the indices must move with it.
	rows[1].probe.key.pressed = true;
	rows[1].probe.key.echo = true;
	rows[1].probe.key.unicode = 'a';
	rows[5].probe.mouse_button.x = 40;
	rows[5].probe.mouse_button.pressed = true;
	rows[5].probe.mouse_button.doubleclick = true;
	// The binding was made at 0.5 and the probe is at -1.0, yet it must match: an axis binding
	// does not tell directions apart.
	rows[9].probe.joy_motion.axis_value = -1.0f;

	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		// A fresh map per row leaves one binding at most, so a match can't come from an earlier
		// row.
		InputMap map;
		map.add_action("act");
		map.action_add_event("act", r.bound);
		EXPECT_EQ(r.expected, map.event_is_action(r.probe, "act"));
		// Both lookups must give the same answer, whether asked by event or by action.
		EXPECT_EQ(r.expected, map.action_has_event("act", r.probe));
	}
}

TEST(InputMap, BindingListKeepsOrderAndDropsMatches) {
	InputMap map;
	map.add_action("fire");
	InputEvent a_release = make(InputEvent::KEY, 0, 'A');
	InputEvent a_press = a_release;
	a_press.key.pressed = true;
	InputEvent shift_a_press = shifted(a_press);
	InputEvent joy = make(InputEvent::JOYSTICK_BUTTON, 0, 2);

	map.action_add_event("fire", a_release);
	map.action_add_event("fire", shift_a_press); // modifiers differ: kept
	map.action_add_event("fire", a_press); // matches the release: dropped
	map.action_add_event("fire", joy);

	// The pointer is a live view, not a snapshot: after the erasures below, the same list is read
	// again and shows two entries instead of three.
	const List<InputEvent> *list = map.get_action_list("fire");
	ASSERT_NE(nullptr, list);
	ASSERT_EQ(3, list->size());
	EXPECT_EQ(a_release, (*list)[0]);
	EXPECT_EQ(shift_a_press, (*list)[1]);
	EXPECT_EQ(joy, (*list)[2]);

	OutputCapture cap;
	// Erasing matches as binding does: the press removes the bound release.
	map.action_erase_event("fire", a_press);
	map.action_erase_event("fire", make(InputEvent::KEY, 0, 'Z')); // not bound: nothing, quietly
	ASSERT_EQ(2, list->size());
	EXPECT_EQ(shift_a_press, (*list)[0]);
	EXPECT_EQ(joy, (*list)[1]);
	EXPECT_TRUE(cap.errors().empty());

	// A null list is the quiet way to ask for an unknown action. It differs from an action without
	// bindings, which has a list of size 0.
	EXPECT_EQ(nullptr, map.get_action_list("nope"));
	EXPECT_TRUE(cap.errors().empty()); // the unknown list is not reported
}

TEST(InputMap, EraseActionKeepsItsIdUsed) {
	InputMap map;
	map.add_action("a");
	int a = map.get_action_id("a");
	EXPECT_TRUE(map.has_action("a"));
	map.erase_action("a");
	EXPECT_FALSE(map.has_action("a"));

	OutputCapture cap;
	// The erased id no longer leads to a name and is reported like one never issued.
	EXPECT_EQ(StringName(), map.get_action_from_id(a));
	EXPECT_EQ(1u, cap.errors().size());
	cap.take();

	map.add_action("a");
	EXPECT_EQ(a + 1, map.get_action_id("a")); // never handed out twice
	EXPECT_TRUE(cap.errors().empty());
}

// Every call that names a missing action must report once, must not create "b" as a side effect,
// and must leave "a" with its single binding.
TEST(InputMap, UnknownActionsReportAndChangeNothing) {
	InputMap map;
	map.add_action("a");
	map.action_add_event("a", key('A'));

	const std::string not_e = "Condition ' !E ' is true.";
	struct Row {
		const char *what;
		std::function<void()> call;
		std::string report;
	};
	const Row rows[] = {
		{ "erase_action", [&] { map.erase_action("b"); }, not_e },
		{ "action_erase_event", [&] { map.action_erase_event("b", key('A')); }, not_e },
		{ "action_has_event", [&] { EXPECT_FALSE(map.action_has_event("b", key('A'))); }, not_e + " returned: false" },
		{ "action_add_event", [&] { map.action_add_event("b", key('B')); }, not_e },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		OutputCapture cap;
		r.call();
		EXPECT_EQ(std::vector<std::string>{ r.report }, cap.errors());
		EXPECT_TRUE(map.has_action("a"));
		EXPECT_FALSE(map.has_action("b"));
		ASSERT_EQ(1, map.get_action_list("a")->size());
	}
}

TEST(InputMap, ScriptsSeeWhetherTheListExists) {
	// Calls by name find their method through the type's registration, so this has to come before
	// the first map.call().
	ObjectTypeDB::register_type<InputMap>();
	InputMap map;
	map.add_action("jump");
	// Scripts get true or false here where C++ callers get the list pointer.
	EXPECT_EQ(Variant(true), map.call("get_action_list", "jump"));
	EXPECT_EQ(Variant(false), map.call("get_action_list", "nope"));
	map.call("action_add_event", "jump", key('J'));
	EXPECT_EQ(Variant(true), map.call("event_is_action", key('J'), "jump"));
	EXPECT_EQ(Variant(map.get_action_id("jump")), map.call("get_action_id", "jump"));
}

namespace {

// A settings store that lists its settings in the order they were set, so
// the test does not lean on how the real store orders or hides them.
class ListingGlobals : public Globals {
	std::vector<String> names;

public:
	// Settings must go in through put(): one stored with plain set() would have a value but would
	// not be listed, because the listing walks names alone.
	void put(const String &p_name, const Variant &p_value) {
		set(p_name, p_value);
		names.push_back(p_name);
	}
	// Ignores p_reversed and gives the names in the order of put(), each with the type of its
	// current value.
	void _get_property_listv(List<PropertyInfo> *p_list, bool p_reversed) const override {
		for (const String &name : names)
			p_list->push_back(PropertyInfo(get(name).get_type(), name));
	}
};

} // namespace

TEST(InputMap, LoadFromGlobals) {
	// The map is not handed this store. load_from_globals() finds it through the Globals
	// singleton, so it has to exist before the load.
	ListingGlobals globals;
	InputMap map;
	map.add_action("old");
	int old_id = map.get_action_id("old");

	InputEvent joy = make(InputEvent::JOYSTICK_BUTTON, 0, 1);
	Array accept;
	accept.push_back(key('A'));
	accept.push_back(Variant(5)); // no event: skipped
	accept.push_back(key('A')); // a duplicate: dropped
	accept.push_back(joy);
	// Only names under "input/" become actions, without that prefix: "input/a/b" gives "a/b", and
	// "display/width" gives nothing. A value that is not an array still makes an action, with no
	// bindings.
	globals.put("input/ui_accept", accept);
	globals.put("input/empty", Array());
	globals.put("input/not_array", Variant(3));
	globals.put("input/a/b", Array());
	globals.put("display/width", Variant(640));

	OutputCapture cap;
	map.load_from_globals();
	EXPECT_TRUE(cap.errors().empty());

	EXPECT_FALSE(map.has_action("old"));
	EXPECT_EQ(StringName("old"), map.get_action_from_id(old_id)); // the old id keeps its name
	EXPECT_FALSE(map.has_action("width"));
	for (const char *name : { "ui_accept", "empty", "not_array", "a/b" }) {
		SCOPED_TRACE(name);
		ASSERT_TRUE(map.has_action(name));
		// Loading replaces the table but does not restart the id counter, so every loaded action
		// has an id above that of "old".
		EXPECT_GT(map.get_action_id(name), old_id);
	}
	const List<InputEvent> *list = map.get_action_list("ui_accept");
	// Four array entries leave two bindings: the number 5 is skipped and the second 'A' is
	// dropped.
	ASSERT_EQ(2, list->size());
	EXPECT_EQ(key('A'), (*list)[0]);
	EXPECT_EQ(joy, (*list)[1]);
	EXPECT_EQ(0, map.get_action_list("empty")->size());
	EXPECT_EQ(0, map.get_action_list("not_array")->size());

	// Loading again hands out new ids: an ACTION event made before no longer
	// is the action.
	InputEvent accept_action;
	accept_action.type = InputEvent::ACTION;
	// Taken before the second load, so it holds the id that the reload is about to replace.
	accept_action.action.action = map.get_action_id("ui_accept");
	map.load_from_globals();
	EXPECT_FALSE(map.event_is_action(accept_action, "ui_accept"));
	EXPECT_TRUE(map.event_is_action(key('A'), "ui_accept"));
}

TEST(InputMap, LoadWithoutSettingsKeepsTheTable) {
	// Needs a process with no settings store alive; the ASSERT ends the test here if one is, since
	// the load would then succeed and replace the table.
	ASSERT_EQ(nullptr, Globals::get_singleton());
	InputMap map;
	map.add_action("kept");
	OutputCapture cap;
	map.load_from_globals();
	EXPECT_EQ(std::vector<std::string>{ "Condition ' !globals ' is true." }, cap.errors());
	EXPECT_TRUE(map.has_action("kept"));
}
