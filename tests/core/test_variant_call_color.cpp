/*************************************************************************/
/*  test_variant_call_color.cpp                                          */
/*************************************************************************/
#include "core/input_map.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/variant.h"
#include "support/test_env.h"
#include "variant_call_test_util.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

using namespace varlo_test;

// ---- Quat --------------------------------------------------------------------

TEST(VariantCallQuat, EveryMethod) {
	// The sum of squares is 1 + 4 + 9 + 16 = 30, and four different components reveal a swapped
	// one. The quaternions below have unit length, for example 0.36 + 0.64 = 1. The one named post
	// has w = -0.8, so its dot product with the identity is negative, which makes slerp() take the
	// other sign.
	const Quat q1234(1, 2, 3, 4);
	// An asymmetric set-up, so swapped arguments would show.
	const Quat a(0, 0, 0, 1), b(0, 0.6f, 0, 0.8f), pre(0.28f, 0, 0, 0.96f), post(0, 0, 0.6f, -0.8f);
	// The interpolation rows take their expected value from the same Quat method called directly,
	// so they test the order and passing of arguments and not the formula. The sums in float are
	// grouped like the expected calculation because another order could round differently.
	// inverse() only negates x, y and z; it does not divide by the squared length, 30 here.
	run_rows({
			{ "length", q1234, {}, (float)sqrt(30.0) },
			{ "length", Quat(0, 0, 3, 4), {}, 5.0 },
			{ "length_squared", q1234, {}, 30.0 },
			{ "length_squared", Quat(0.1f, 0.2f, 0.3f, 0.4f), {}, ((0.1f * 0.1f + 0.2f * 0.2f) + 0.3f * 0.3f) + 0.4f * 0.4f },
			{ "normalized", Quat(0, 0, 0, 2), {}, Quat(0, 0, 0, 1) },
			{ "normalized", Quat(0, -4, 0, 0), {}, Quat(0, -1, 0, 0) },
			{ "inverse", q1234, {}, Quat(-1, -2, -3, 4) },
			{ "dot", q1234, { Quat(1, 1, 1, 1) }, 10.0 },
			{ "dot", Quat(0.1f, 0.2f, 0.3f, 0.4f), { Quat(0.5f, 0.6f, 0.7f, 0.8f) }, ((0.1f * 0.5f + 0.2f * 0.6f) + 0.3f * 0.7f) + 0.4f * 0.8f },
			{ "slerp", a, { b, 0.25 }, a.slerp(b, 0.25f) },
			{ "slerp", a, { post, 0.5 }, a.slerp(post, 0.5f) }, // takes the shorter way
			{ "slerpni", a, { b, 0.25 }, a.slerpni(b, 0.25f) },
			{ "slerpni", a, { post, 0.5 }, a.slerpni(post, 0.5f) }, // no flip
			{ "cubic_slerp", a, { b, pre, post, 0.3 }, a.cubic_slerp(b, pre, post, 0.3f) },
	});
	// The two spherical interpolations differ exactly where the flip applies.
	EXPECT_FALSE(a.slerp(post, 0.5f) == a.slerpni(post, 0.5f));
}

TEST(VariantCallQuat, ArgumentsAreConverted) {
	const Quat q1234(1, 2, 3, 4);
	// The identity has only w set, so the dot product picks out the last component: 4 * 1 = 4.
	run_rows({
			// An int where a Quat is declared arrives as the identity (0, 0, 0, 1).
			{ "dot", q1234, { 5 }, 4.0 },
			// A String where a float is declared is read as its number.
			{ "slerp", Quat(0, 0, 0, 1), { Quat(0, 0.6f, 0, 0.8f), "0.25" }, Quat(0, 0, 0, 1).slerp(Quat(0, 0.6f, 0, 0.8f), 0.25f) },
			// Surplus arguments are ignored.
			{ "inverse", q1234, { 1, 2 }, Quat(-1, -2, -3, 4) },
	});
	// Without a default, a missing argument stops the call before the handler.
	Variant self = q1234;
	Variant::CallError err;
	Variant ret = call(self, "slerp", { Quat() }, err);
	EXPECT_EQ(Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, err.error);
	// slerp() declares two arguments and one was given; the field reports the declared count.
	EXPECT_EQ(2, err.argument);
	EXPECT_EQ(Variant::NIL, ret.get_type());
}

TEST(VariantCallQuat, MethodList) {
	Variant self = Quat(1, 2, 3, 4);
	List<MethodInfo> list;
	self.get_method_list(&list);
	EXPECT_EQ(8, list.size());
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		SCOPED_TRACE(E->get().name.utf8().get_data());
		// No Quat method has a default, so a call that leaves out an argument is refused.
		EXPECT_EQ(0, E->get().default_arguments.size());
		EXPECT_EQ(Variant::NIL, E->get().return_val.type);
		EXPECT_TRUE(args_unnamed(E->get()));
	}
	const MethodInfo *cubic = find_method(list, "cubic_slerp");
	// Stops the test here if the method is missing, since the pointer is dereferenced next.
	ASSERT_NE(nullptr, cubic);
	// The three quaternions come before the weight, in the order b, pre, post used by the rows
	// above.
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::QUAT, Variant::QUAT, Variant::QUAT, Variant::REAL }), arg_types(*cubic));
}

// ---- Color -------------------------------------------------------------------

TEST(VariantCallColor, EveryMethod) {
	const Color red(1, 0, 0, 1);
	// Green 0.5 * 255 = 127.5 tells truncation from rounding: the rows expect 7f and not 80.
	const Color orange(1, 0.5f, 0, 1);
	// Channels are scaled by 255 and cut: 0.75, 0.5, 0.25 and 1 become BF, 7F, 3F and FF, and with
	// the top bit set the result is a negative int. contrasted() adds 0.5 and wraps at 1, so 0.75
	// becomes 0.25. In the last blend row alpha is 0.5 * (1 - 0.5) + 0.5 = 0.75; red is 1 * 0.5 *
	// 0.5 = 0.25, divided by that alpha.
	run_rows({
			{ "to_32", red, {}, -65536 }, // 0xFFFF0000, same bits as an int
			{ "to_32", Color(0, 0, 1, 0), {}, 0x000000FF },
			{ "to_32", Color(0.5f, 0.25f, 1, 0.75f), {}, (int)0xBF7F3FFF },
			{ "to_ARGB32", red, {}, -65536 },
			{ "to_ARGB32", Color(0, 1, 0, 0.5f), {}, 0x7F00FF00 },
			{ "gray", Color(0.25f, 0.5f, 0.75f, 1), {}, 0.5 },
			{ "gray", Color(0.1f, 0.2f, 0.4f, 0), {}, (0.1f + 0.2f + 0.4f) / 3.0f },
			{ "inverted", Color(1, 0.25f, 0, 0.5f), {}, Color(0, 0.75f, 1, 0.5f) },
			{ "contrasted", Color(0.25f, 0.75f, 0, 1), {}, Color(0.75f, 0.25f, 0.5f, 1) },
			{ "linear_interpolate", Color(0, 0, 0, 0), { Color(1, 1, 1, 1), 0.5 }, Color(0.5f, 0.5f, 0.5f, 0.5f) },
			{ "linear_interpolate", Color(0.5f, 0, 1, 1), { Color(1, 1, 0, 0), 0.25 }, Color(0.625f, 0.25f, 0.75f, 0.75f) },
			{ "linear_interpolate", Color(0.5f, 0, 1, 1), { Color(1, 1, 0, 0), 2.0 }, Color(1.5f, 2, -1, -1) }, // not clamped
			{ "linear_interpolate", Color(0.1f, 0.2f, 0.3f, 0.4f), { Color(0.9f, 0.7f, 0.5f, 0.3f), 0.3 },
					Color((0.9f - 0.1f) * 0.3f + 0.1f, (0.7f - 0.2f) * 0.3f + 0.2f, (0.5f - 0.3f) * 0.3f + 0.3f, (0.3f - 0.4f) * 0.3f + 0.4f) },
			{ "blend", Color(0.25f, 0.5f, 0.75f, 0.5f), { Color(0.9f, 0.9f, 0.9f, 0) }, Color(0.25f, 0.5f, 0.75f, 0.5f) }, // transparent over
			{ "blend", Color(0.25f, 0.5f, 0.75f, 0.5f), { Color(0.1f, 0.2f, 0.3f, 1) }, Color(0.1f, 0.2f, 0.3f, 1) }, // opaque over
			{ "blend", Color(0.3f, 0.6f, 0.9f, 0), { Color(0.2f, 0.4f, 0.8f, 0) }, Color(0, 0, 0, 0) }, // both transparent
			{ "blend", red, { Color(0, 0, 1, 0.5f) }, Color(0.5f, 0, 0.5f, 1) },
			{ "blend", Color(1, 0, 0, 0.5f), { Color(0, 0, 1, 0.5f) }, Color(0.25f / 0.75f, 0, 0.5f / 0.75f, 0.75f) },
			{ "to_html", orange, {}, "ffff7f00" }, // default: with alpha
			{ "to_html", orange, { false }, "ff7f00" },
			{ "to_html", Color(1.5f, -0.5f, 0.999f, 0.5f), { true }, "7fff00fe" }, // clamped, truncated
	});
}

TEST(VariantCallColor, ArgumentsAreConverted) {
	const Color orange(1, 0.5f, 0, 1);
	// The blend row puts the converted colour on top. Since it is opaque, it hides the white
	// below, and the result shows directly what the handler received.
	run_rows({
			// An empty String is false; a non-zero int is true.
			{ "to_html", orange, { "" }, "ff7f00" },
			{ "to_html", orange, { 2 }, "ffff7f00" },
			// Surplus arguments are ignored.
			{ "to_html", orange, { false, 99 }, "ff7f00" },
			// An int where a Color is declared arrives as opaque black.
			{ "blend", Color(1, 1, 1, 1), { 3 }, Color(0, 0, 0, 1) },
			// A String t is read as its number.
			{ "linear_interpolate", Color(0, 0, 0, 0), { Color(1, 1, 1, 1), "0.25" }, Color(0.25f, 0.25f, 0.25f, 0.25f) },
	});
}

TEST(VariantCallColor, MethodList) {
	EXPECT_EQ(8, method_count(Color()));

	const MethodInfo to_html = listed_method(Color(), "to_html");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::BOOL }), arg_types(to_html));
	ASSERT_EQ(1, to_html.default_arguments.size());
	// This stored default is why to_html() without arguments writes eight digits.
	EXPECT_PRED2(same_variant, Variant(true), to_html.default_arguments[0]);

	const MethodInfo lerp = listed_method(Color(), "linear_interpolate");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::COLOR, Variant::REAL }), arg_types(lerp));
	EXPECT_EQ(0, lerp.default_arguments.size());
}

// ---- InputEvent --------------------------------------------------------------

namespace {

using varlo_test::event_of;

// Device 3 is there to be recognised later: the test of set_as_action() checks that it survives
// the change of type.
InputEvent key_event(uint32_t p_scancode, bool p_pressed, bool p_echo = false) {
	InputEvent ev;
	ev.type = InputEvent::KEY;
	ev.device = 3;
	ev.key.scancode = p_scancode;
	ev.key.pressed = p_pressed;
	ev.key.echo = p_echo;
	return ev;
}

// Both texts are compared whole, spaces included. The first comes from asking whether an event
// matches an unknown action, the second from looking up its id, where -1 is returned.
const std::string NO_ACTION_E = "Condition ' !E ' is true. returned: false";
const std::string NO_ACTION_ID = "Condition ' !input_map.has(p_action) ' is true. returned: -1";

// An input map with "jump" bound to the space key (32).
class VariantCallInputEvent : public ::testing::Test {
protected:
	// The events are never given this map, yet they resolve "jump" through it, so it has to exist
	// while their methods run.
	InputMap map;
	int jump = 0;
	void SetUp() override {
		// The action must exist before an event can be bound to it or its id read; for an unknown
		// name the map reports an error and the id is -1.
		map.add_action("jump");
		// Bound as a released key, while the rows below match a pressed one: the scancode decides,
		// not the pressed state.
		map.action_add_event("jump", key_event(32, false));
		jump = map.get_action_id("jump");
	}
};

} // namespace

TEST_F(VariantCallInputEvent, EveryMethod) {
	InputEvent button = event_of(InputEvent::MOUSE_BUTTON);
	button.mouse_button.pressed = true;
	InputEvent motion = event_of(InputEvent::MOUSE_MOTION);
	// Bytes that would read as a set echo flag in a key event.
	motion.key.echo = true;
	// Set as well, so is_pressed() on the motion event returns false only if it looks at the event
	// type before the key data.
	motion.key.pressed = true;
	InputEvent action = event_of(InputEvent::ACTION);
	// An action event matches by this id and needs no key bound to it.
	action.action.action = jump;
	action.action.pressed = true;

	run_rows({
			{ "is_pressed", key_event(32, true), {}, true },
			{ "is_pressed", key_event(32, false), {}, false },
			{ "is_pressed", button, {}, true },
			{ "is_pressed", motion, {}, false },
			{ "is_pressed", action, {}, true },
			{ "is_action", key_event(32, true), { "jump" }, true },
			{ "is_action", key_event(33, true), { "jump" }, false },
			{ "is_action", action, { "jump" }, true },
			{ "is_echo", key_event(32, true, true), {}, true },
			{ "is_echo", key_event(32, true, false), {}, false },
			{ "is_echo", motion, {}, false }, // only key events echo
	});
}

TEST_F(VariantCallInputEvent, SetAsActionChangesTheCallersEvent) {
	// Starts as a released key from device 3, so the type and the pressed state must both change
	// while the device stays.
	Variant ev = key_event(32, false);
	Variant::CallError err;
	Variant ret = call(ev, "set_as_action", { "jump", true }, err);
	EXPECT_EQ(Variant::CallError::CALL_OK, err.error);
	EXPECT_EQ(Variant::NIL, ret.get_type()); // no result

	// The call changed the event stored inside ev; this copy is taken afterwards only to read its
	// fields.
	InputEvent changed = ev;
	EXPECT_EQ(InputEvent::ACTION, changed.type);
	EXPECT_EQ(jump, changed.action.action);
	EXPECT_TRUE(changed.action.pressed);
	EXPECT_EQ(3, changed.device); // kept

	ret = call(ev, "is_pressed", {}, err);
	EXPECT_PRED2(same_variant, Variant(true), ret);
	ret = call(ev, "is_action", { "jump" }, err);
	EXPECT_PRED2(same_variant, Variant(true), ret);

	// A String where a bool is declared: "" is false.
	call(ev, "set_as_action", { "jump", "" }, err);
	EXPECT_FALSE(InputEvent(ev).action.pressed);
}

TEST_F(VariantCallInputEvent, UnknownActionsAreReportedByTheMap) {
	Variant ev = key_event(32, true);
	Variant::CallError err;
	{
		// Each call has its own capture, so each list holds just the message of that call.
		OutputCapture cap;
		Variant ret = call(ev, "is_action", { "fly" }, err);
		// An unknown action is no failure of the call: the method was found and ran, so the call
		// error stays OK and the problem appears only in the output. The result is a real false,
		// not NIL.
		EXPECT_EQ(Variant::CallError::CALL_OK, err.error);
		EXPECT_PRED2(same_variant, Variant(false), ret);
		EXPECT_EQ(std::vector<std::string>{ NO_ACTION_E }, cap.errors());
	}
	{
		OutputCapture cap;
		Variant ret = call(ev, "set_as_action", { "fly", true }, err);
		EXPECT_EQ(Variant::CallError::CALL_OK, err.error);
		EXPECT_EQ(Variant::NIL, ret.get_type());
		EXPECT_EQ(std::vector<std::string>{ NO_ACTION_ID }, cap.errors());
	}
	// The event is converted even though the lookup failed. It ends up as an action event with id
	// -1, and the key it held before is gone.
	InputEvent changed = ev;
	EXPECT_EQ(InputEvent::ACTION, changed.type);
	EXPECT_EQ(-1, changed.action.action);
	EXPECT_TRUE(changed.action.pressed);
}

TEST_F(VariantCallInputEvent, MethodList) {
	EXPECT_EQ(4, method_count(InputEvent()));
	const MethodInfo set_as_action = listed_method(InputEvent(), "set_as_action");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::STRING, Variant::BOOL }), arg_types(set_as_action));
	// Neither argument has a default, so the pressed state must be passed along with the name.
	EXPECT_EQ(0, set_as_action.default_arguments.size());
}
