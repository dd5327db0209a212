/*************************************************************************/
/*  test_input_map.cpp                                                   */
/*************************************************************************/
#include "core/input_map.h"
#include "core/os/input_event.h"
#include "core/string_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

const std::string NO_ACTION = "Condition ' !input_map.has(p_action) ' is true. returned: -1";
const std::string NO_ID = "Condition ' !input_id_map.has(p_id) ' is true. returned: StringName()";
const std::string NO_ACTION_E = "Condition ' !E ' is true. returned: false";

InputEvent key(uint32_t p_scancode) {
	InputEvent ev;
	ev.type = InputEvent::KEY;
	ev.key.scancode = p_scancode;
	return ev;
}

} // namespace

TEST(InputMap, SingletonFollowsTheInstance) {
	EXPECT_EQ(nullptr, InputMap::get_singleton());
	{
		InputMap map;
		EXPECT_EQ(&map, InputMap::get_singleton());
		OutputCapture cap;
		{
			InputMap second; // refused: the first stays the singleton
			EXPECT_EQ(&map, InputMap::get_singleton());
		}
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

TEST(InputMap, EventIsAction) {
	InputMap map;
	map.add_action("jump");
	map.add_action("duck");
	map.action_add_event("jump", key(32));
	map.action_add_event("jump", key(87));

	InputEvent jump_action;
	jump_action.type = InputEvent::ACTION;
	jump_action.action.action = map.get_action_id("jump");

	OutputCapture cap;
	map.action_add_event("jump", key(32)); // matches a bound event: dropped quietly
	map.action_add_event("duck", jump_action); // actions are not bound to actions
	map.action_add_event("nope", key(32)); // unknown action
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
