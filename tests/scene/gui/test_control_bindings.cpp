/*************************************************************************/
/*  test_control_bindings.cpp                                            */
/*************************************************************************/
// What scripts and saved scenes see of a control: its bound methods in
// their order with their default arguments, its stored properties, its
// constants and signals, and the refusal of sides and anchor modes outside
// their four values through every per-side entry.

#include "control_test_util.h"

#include "scene/resources/packed_scene.h"

#include <algorithm>

namespace {

using ControlBindingsTest = ControlTreeTest;

TEST_F(ControlBindingsTest, MethodsAreRegisteredInTheirOrder) {
	// The order of this list is part of the check. A new bound method has to be inserted at the
	// place where it is registered, and the count of 76 changed in both places below.
	const char *const expected[] = {
		"_window_input_event", "_gui_input", "_input_text", "_window_remove_focus", "_cancel_input_ID", "_cancel_tooltip",
		"_window_show_tooltip", "_size_changed", "_update_minimum_size", "accept_event", "get_minimum_size",
		"get_combined_minimum_size", "is_window", "get_window", "set_anchor", "get_anchor", "set_margin",
		"set_anchor_and_margin", "set_begin", "set_end", "set_pos", "set_size", "set_custom_minimum_size", "set_global_pos",
		"get_margin", "get_begin", "get_end", "get_pos", "get_size", "get_custom_minimum_size", "get_parent_area_size",
		"get_global_pos", "get_rect", "get_global_rect", "set_area_as_parent_rect", "show_modal", "set_focus_mode",
		"has_focus", "grab_focus", "release_focus", "get_focus_owner", "set_h_size_flags", "get_h_size_flags",
		"set_stretch_ratio", "get_stretch_ratio", "set_v_size_flags", "get_v_size_flags", "set_theme", "get_theme",
		"add_icon_override", "add_style_override", "add_font_override", "add_color_override", "add_constant_override",
		"get_icon", "get_stylebox", "get_font", "get_color", "get_constant", "get_parent_control", "set_tooltip",
		"get_tooltip", "_get_tooltip", "set_default_cursor_shape", "get_default_cursor_shape", "get_cursor_shape",
		"set_focus_neighbour", "get_focus_neighbour", "set_ignore_mouse", "is_ignoring_mouse", "force_drag",
		"set_stop_mouse", "is_stopping_mouse", "grab_click_focus", "set_drag_preview", "warp_mouse"
	};
	ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), 76u);
	List<MethodInfo> methods;
	// The last argument leaves out inherited methods, so that the list holds what Control itself
	// binds.
	ObjectTypeDB::get_method_list("Control", &methods, true);
	// Pairs of id and name. Sorting them compares the id first, which puts the names in the order
	// of registration however the method list was ordered.
	std::vector<std::pair<int, std::string> > by_id;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		MethodBind *m = ObjectTypeDB::get_method("Control", E->get().name);
		// Stops before the null pointer would be used on the next line.
		ASSERT_NE(m, nullptr);
		by_id.emplace_back(m->get_method_id(), std::string(E->get().name.utf8().get_data()));
	}
	std::sort(by_id.begin(), by_id.end());
	std::vector<std::string> got;
	for (const auto &p : by_id)
		got.push_back(p.second);
	EXPECT_EQ(got, std::vector<std::string>(expected, expected + 76));
}

// Trailing arguments a script may leave out.
TEST_F(ControlBindingsTest, ScriptsMayLeaveOutTheDefaultArguments) {
	ControlProbe *parent = add("p");
	// A size different from the child's, so that the parent area and the stretched size below
	// cannot be mistaken for the child's own 50 by 40.
	parent->set_size(Size2(300, 200));
	ControlProbe *c = add("c", parent);
	c->set_size(Size2(50, 40));
	c->set_tooltip("tip");
	c->add_color_override("font_color", Color(0, 1, 0));
	c->set_default_cursor_shape(Control::CURSOR_IBEAM);

	EXPECT_EQ(c->call("get_tooltip"), Variant("tip"));
	// The last whole position inside the 50 by 40 control; the tooltip is the same as with the
	// position left out.
	EXPECT_EQ(c->call("get_tooltip", Vector2(49, 39)), Variant("tip"));
	EXPECT_EQ(c->call("get_cursor_shape"), Variant(Control::CURSOR_IBEAM));
	// The empty type: the control's own override first.
	EXPECT_EQ(c->call("get_color", "font_color"), Variant(Color(0, 1, 0)));
	// A constant found nowhere answers 0.
	EXPECT_EQ(c->call("get_constant", "nothing"), Variant(0));
	EXPECT_EQ(c->call("get_parent_area_size"), Variant(Vector2(300, 200)));
	EXPECT_EQ(c->call("get_size"), Variant(Vector2(50, 40)));

	// The margin is left out and counts as 0. Left and top are then anchored to the parent's
	// beginning, right and bottom to its end, so the control covers the parent's whole 300 by 200.
	c->call("set_area_as_parent_rect");
	for (int side = 0; side < 4; side++) {
		SCOPED_TRACE(side);
		EXPECT_EQ(c->get_margin((Margin)side), 0);
		EXPECT_EQ(c->get_anchor((Margin)side), side < 2 ? Control::ANCHOR_BEGIN : Control::ANCHOR_END);
	}
	EXPECT_EQ(c->get_size(), Size2(300, 200));
}

TEST_F(ControlBindingsTest, PropertiesAreDeclaredForStorage) {
	const std::string enum_hint = "Begin,End,Ratio,Center";
	const struct {
		const char *name;
		Variant::Type type;
		PropertyHint hint;
		std::string hint_string;
		// The expected masks are written as plain numbers, so a change in a property's flags or in
		// the value of a flag fails here.
		uint32_t usage;
	} rows[] = {
		{ "anchor/left", Variant::INT, PROPERTY_HINT_ENUM, enum_hint, 519 },
		{ "anchor/top", Variant::INT, PROPERTY_HINT_ENUM, enum_hint, 519 },
		{ "anchor/right", Variant::INT, PROPERTY_HINT_ENUM, enum_hint, 519 },
		{ "anchor/bottom", Variant::INT, PROPERTY_HINT_ENUM, enum_hint, 519 },
		{ "margin/left", Variant::INT, PROPERTY_HINT_RANGE, "-4096,4096", 519 },
		{ "margin/top", Variant::INT, PROPERTY_HINT_RANGE, "-4096,4096", 519 },
		{ "margin/right", Variant::INT, PROPERTY_HINT_RANGE, "-4096,4096", 519 },
		{ "margin/bottom", Variant::INT, PROPERTY_HINT_RANGE, "-4096,4096", 519 },
		{ "rect/pos", Variant::VECTOR2, PROPERTY_HINT_NONE, "", 514 },
		{ "rect/size", Variant::VECTOR2, PROPERTY_HINT_NONE, "", 514 },
		{ "rect/min_size", Variant::VECTOR2, PROPERTY_HINT_NONE, "", 519 },
		{ "hint/tooltip", Variant::STRING, PROPERTY_HINT_MULTILINE_TEXT, "", 519 },
		{ "focus_neighbour/left", Variant::NODE_PATH, PROPERTY_HINT_NONE, "", 7 },
		{ "focus_neighbour/top", Variant::NODE_PATH, PROPERTY_HINT_NONE, "", 7 },
		{ "focus_neighbour/right", Variant::NODE_PATH, PROPERTY_HINT_NONE, "", 7 },
		{ "focus_neighbour/bottom", Variant::NODE_PATH, PROPERTY_HINT_NONE, "", 7 },
		{ "focus/ignore_mouse", Variant::BOOL, PROPERTY_HINT_NONE, "", 7 },
		{ "focus/stop_mouse", Variant::BOOL, PROPERTY_HINT_NONE, "", 7 },
		// Stored even when 0, which is not their default.
		{ "size_flags/horizontal", Variant::INT, PROPERTY_HINT_FLAGS, "Expand,Fill", 7 },
		{ "size_flags/vertical", Variant::INT, PROPERTY_HINT_FLAGS, "Expand,Fill", 7 },
		{ "size_flags/stretch_ratio", Variant::REAL, PROPERTY_HINT_RANGE, "1,128,0.01", 7 },
		{ "theme/theme", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Theme", 519 },
	};
	List<PropertyInfo> list;
	ObjectTypeDB::get_property_list("Control", &list, true);
	// Must hold before the loop, which indexes rows by the position in the list: a longer list
	// would read past the end of the table.
	ASSERT_EQ(list.size(), 22);
	int i = 0;
	// The list and the table advance together, so the order of the properties is checked along
	// with their contents.
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next(), i++) {
		const PropertyInfo &p = E->get();
		SCOPED_TRACE(rows[i].name);
		EXPECT_EQ(p.name, rows[i].name);
		EXPECT_EQ(p.type, rows[i].type);
		EXPECT_EQ(p.hint, rows[i].hint);
		EXPECT_EQ(p.hint_string, String(rows[i].hint_string.c_str()));
		EXPECT_EQ(p.usage, rows[i].usage);
	}
}

TEST_F(ControlBindingsTest, PropertiesRunTheAccessors) {
	ControlProbe *c = add("c");
	// Set through the method and read through the property; the lines below also go the other way,
	// so both accessors of a property are seen to reach the same state.
	c->set_anchor(MARGIN_RIGHT, Control::ANCHOR_END);
	EXPECT_EQ(c->get("anchor/right"), Variant(Control::ANCHOR_END));
	c->set("size_flags/stretch_ratio", 1.5);
	// 1.5, like the 12.5 below, has an exact binary form, so exact comparison holds whether the
	// value passes through a float or a double.
	EXPECT_EQ(c->get("size_flags/stretch_ratio"), Variant(1.5));
	// Declared whole, held real.
	c->set("margin/left", 12.5);
	// The table above declares margin/left as an integer, yet the fraction survives; converting on
	// the way would give 12.
	EXPECT_EQ(c->get_margin(MARGIN_LEFT), 12.5f);
	EXPECT_EQ(c->get("margin/left"), Variant(12.5f));
	c->set("focus_neighbour/bottom", NodePath("../x"));
	EXPECT_EQ(c->get_focus_neighbour(MARGIN_BOTTOM), NodePath("../x"));
	c->set_tooltip("stored");
	EXPECT_EQ(c->get("hint/tooltip"), Variant("stored"));
}

TEST_F(ControlBindingsTest, ConstantsAndSignalsAreDeclared) {
	const struct {
		const char *name;
		int value;
	} constants[] = {
		{ "ANCHOR_BEGIN", 0 },
		{ "ANCHOR_END", 1 },
		{ "ANCHOR_RATIO", 2 },
		{ "ANCHOR_CENTER", 3 },
		{ "FOCUS_NONE", 0 },
		{ "FOCUS_CLICK", 1 },
		{ "FOCUS_ALL", 2 },
		{ "NOTIFICATION_RESIZED", 40 },
		{ "NOTIFICATION_MOUSE_ENTER", 41 },
		{ "NOTIFICATION_MOUSE_EXIT", 42 },
		{ "NOTIFICATION_FOCUS_ENTER", 43 },
		{ "NOTIFICATION_FOCUS_EXIT", 44 },
		{ "NOTIFICATION_THEME_CHANGED", 45 },
		{ "NOTIFICATION_MODAL_CLOSE", 46 },
		{ "CURSOR_ARROW", 0 },
		{ "CURSOR_IBEAM", 1 },
		{ "CURSOR_POINTING_HAND", 2 },
		{ "CURSOR_CROSS", 3 },
		{ "CURSOR_WAIT", 4 },
		{ "CURSOR_BUSY", 5 },
		{ "CURSOR_DRAG", 6 },
		{ "CURSOR_CAN_DROP", 7 },
		{ "CURSOR_FORBIDDEN", 8 },
		{ "CURSOR_VSIZE", 9 },
		{ "CURSOR_HSIZE", 10 },
		{ "CURSOR_BDIAGSIZE", 11 },
		{ "CURSOR_FDIAGSIZE", 12 },
		{ "CURSOR_MOVE", 13 },
		{ "CURSOR_VSPLIT", 14 },
		{ "CURSOR_HSPLIT", 15 },
		{ "CURSOR_HELP", 16 },
		{ "SIZE_EXPAND", 1 },
		{ "SIZE_FILL", 2 },
		{ "SIZE_EXPAND_FILL", 3 },
	};
	List<String> names;
	ObjectTypeDB::get_integer_constant_list("Control", &names, true);
	// The count catches a constant that was added, the loop below one that is missing or has
	// changed its value.
	EXPECT_EQ(names.size(), 34);
	for (const auto &k : constants) {
		SCOPED_TRACE(k.name);
		// Tells a missing constant from one whose value is 0, such as ANCHOR_BEGIN or FOCUS_NONE.
		bool found = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("Control", k.name, &found), k.value);
		EXPECT_TRUE(found);
	}
	// Starts as true so that the lookup itself has to clear it. CURSOR_MAX is not offered to
	// scripts.
	bool found = true;
	ObjectTypeDB::get_integer_constant("Control", "CURSOR_MAX", &found);
	EXPECT_FALSE(found);

	List<MethodInfo> signals;
	ObjectTypeDB::get_signal_list("Control", &signals, true);
	// Each signal becomes one string: its name, then a space and "name:type" for each argument.
	// Comparing the strings therefore also checks the arguments.
	std::vector<std::string> got;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		std::string s = E->get().name.utf8().get_data();
		for (const List<PropertyInfo>::Element *A = E->get().arguments.front(); A; A = A->next())
			s += std::string(" ") + A->get().name.utf8().get_data() + ":" + std::to_string(A->get().type);
		got.push_back(s);
	}
	// Sorted because the order in which signals are listed does not matter here; the expected
	// names below are in alphabetical order for the same reason.
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, (std::vector<std::string>{ "focus_enter", "focus_exit", "input_event ev:" + std::to_string(Variant::INPUT_EVENT), "minimum_size_changed", "mouse_enter", "mouse_exit", "resized", "size_flags_changed" }));
}

// A script may pass any integer as a side or an anchor mode: the side
// tables have four entries, so anything else is refused, reported, and
// changes nothing.
TEST_F(ControlBindingsTest, SidesAndAnchorModesOutsideTheFourAreRefused) {
	ControlProbe *c = add("c");
	// The margins become 10, 11, 12 and 13. With a different value on every side, a refused call
	// that wrote to the wrong one would show.
	for (int side = 0; side < 4; side++)
		c->set_anchor_and_margin((Margin)side, Control::ANCHOR_BEGIN, 10 + side);
	const Rect2 rect = c->get_rect();
	// The rows cover the first values past either end, -1 and 4, for sides and for anchor modes,
	// as well as distant ones. The lowest int is written as -2147483647 - 1 because 2147483648
	// does not fit an int, so negating it would give a wider type.
	const struct {
		const char *method;
		std::vector<Variant> args;
		// Left as nil for setters, whose return value is then not compared.
		Variant result; // what a getter answers
		const char *error;
	} rows[] = {
		{ "set_anchor", { -1, 1 }, Variant(), "Index p_margin out of size (4)." },
		{ "set_anchor", { 4, 1 }, Variant(), "Index p_margin out of size (4)." },
		{ "set_anchor", { 1, 4 }, Variant(), "Index p_anchor out of size (4)." },
		{ "set_anchor", { 2, -1 }, Variant(), "Index p_anchor out of size (4)." },
		{ "set_margin", { 4, 5.0 }, Variant(), "Index p_margin out of size (4)." },
		{ "set_margin", { -2147483647 - 1, 5.0 }, Variant(), "Index p_margin out of size (4)." },
		{ "set_anchor_and_margin", { 7, 1, 5.0 }, Variant(), "Index p_margin out of size (4)." },
		{ "set_focus_neighbour", { 4, NodePath("x") }, Variant(), "Index p_margin out of size (4)." },
		{ "get_anchor", { 4 }, Variant(Control::ANCHOR_BEGIN), "Index p_margin out of size (4)." },
		{ "get_margin", { -1 }, Variant(0.0f), "Index p_margin out of size (4)." },
		{ "get_focus_neighbour", { 100 }, Variant(NodePath()), "Index p_margin out of size (4)." },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(std::string(r.method) + " " + std::to_string((int)r.args[0]));
		varlo_test::OutputCapture out;
		// call() takes an array of pointers to the arguments, which stay owned by the row. The
		// longest rows have three arguments; a row with more would need a larger array here.
		const Variant *argp[3] = {};
		for (size_t i = 0; i < r.args.size(); i++)
			argp[i] = &r.args[i];
		Variant::CallError ce;
		Variant got = c->call(r.method, argp, (int)r.args.size(), ce);
		// The call itself succeeds, since the method exists and the arguments have usable types.
		// The refusal happens inside the method, so it shows in the error output and the unchanged
		// state, not in this code.
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		if (r.result.get_type() != Variant::NIL) {
			EXPECT_EQ(got, r.result);
		}
		std::vector<std::string> errors = out.errors();
		// Checked before the first entry is read. Only that entry is compared, so further messages
		// are tolerated.
		ASSERT_FALSE(errors.empty());
		EXPECT_EQ(errors[0], r.error);
		// Run after getters as well as setters, and over all four sides, because an index out of
		// range could have landed on a neighbouring entry.
		for (int side = 0; side < 4; side++) {
			EXPECT_EQ(c->get_anchor((Margin)side), Control::ANCHOR_BEGIN) << side;
			EXPECT_EQ(c->get_margin((Margin)side), 10 + side) << side;
			// No row gives a valid side for a focus neighbour, so all four must still be empty.
			EXPECT_TRUE(c->get_focus_neighbour((Margin)side).is_empty()) << side;
		}
		EXPECT_EQ(c->get_rect(), rect);
	}
}

// A saved control comes back as it was. Values equal to the defaults may
// be left out, but size flags of 0 (neither expand nor fill) differ from
// the default fill and must be stored.
TEST_F(ControlBindingsTest, APackedControlKeepsItsStoredState) {
	Control *c = memnew(Control);
	root()->add_child(c);
	c->set_anchor(MARGIN_RIGHT, Control::ANCHOR_END);
	// A fraction in a property declared as an integer, which has to come through packing
	// unrounded.
	c->set_margin(MARGIN_LEFT, 3.5);
	// The margins are set after the anchor, so that changing the anchor cannot alter the values
	// compared below.
	c->set_margin(MARGIN_RIGHT, 0);
	c->set_h_size_flags(0);
	c->set_v_size_flags(Control::SIZE_EXPAND);
	c->set_stretch_ratio(2);
	c->set_tooltip("tip");
	c->set_custom_minimum_size(Size2(5, 6));
	Ref<PackedScene> scene = memnew(PackedScene);
	// Without a successful pack there is nothing to instance, so the test stops here.
	ASSERT_EQ(scene->pack(c), OK);
	Control *copy = Object::cast_to<Control>(scene->instance());
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->get_anchor(MARGIN_RIGHT), Control::ANCHOR_END);
	// This anchor was not set on the original, so the copy has to show the default.
	EXPECT_EQ(copy->get_anchor(MARGIN_LEFT), Control::ANCHOR_BEGIN);
	EXPECT_EQ(copy->get_margin(MARGIN_LEFT), 3.5f);
	EXPECT_EQ(copy->get_margin(MARGIN_RIGHT), 0);
	// Had the 0 been left out of the scene, the copy would come back with the default fill flag.
	EXPECT_EQ(copy->get_h_size_flags(), 0);
	EXPECT_EQ(copy->get_v_size_flags(), Control::SIZE_EXPAND);
	EXPECT_EQ(copy->get_stretch_ratio(), 2);
	EXPECT_EQ(copy->_get_tooltip(), "tip");
	EXPECT_EQ(copy->get_custom_minimum_size(), Size2(5, 6));
	// The copy was never added to the tree, so nothing else frees it; the original goes with the
	// root.
	memdelete(copy);
}

} // namespace
