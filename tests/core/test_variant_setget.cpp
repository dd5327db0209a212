/*************************************************************************/
/*  test_variant_setget.cpp                                              */
/*************************************************************************/
#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "support/test_env.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>

using varlo_test::arr;
using varlo_test::dvec;
using varlo_test::same_variant;

namespace {

using varlo_test::event_of;

// Rows (1, 2, 3), (4, 5, 6), (7, 8, 9).
Matrix3 rows123() {
	// Nine different values make a mix-up of rows and columns visible: row 0 is (1, 2, 3), while
	// column 0, which key "x" reads, is (1, 4, 7).
	return Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9);
}

// An object with one property "hp" (through _get/_set) and integer keys
// 0..9 (through getvar/setvar).
class Keyed : public Object {
	OBJ_TYPE(Keyed, Object);

public:
	// Starts at a non-zero value, so a successful read of "hp" can't be confused with a default 0.
	int hp = 10;
	int slots[10] = {};

	// Returns NIL and a false flag for a key it does not know. The key's type is checked as well
	// as its value: 4.0 converts to 4 but is refused because it is a REAL.
	virtual Variant getvar(const Variant &p_key, bool *r_valid) const override {
		// The conversion runs before the type check, so k may be meaningless for a non-INT key. It
		// is used only once ok is true.
		int k = p_key;
		bool ok = p_key.get_type() == Variant::INT && k >= 0 && k < 10;
		// The flag pointer is optional, so it has to be tested before it is written.
		if (r_valid)
			*r_valid = ok;
		return ok ? Variant(slots[k]) : Variant();
	}
	virtual void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid) override {
		int k = p_key;
		bool ok = p_key.get_type() == Variant::INT && k >= 0 && k < 10;
		// The range check guards the array: key 12 would otherwise write past the ten slots. A
		// refused key leaves them as they were.
		if (ok)
			slots[k] = p_value;
		if (r_valid)
			*r_valid = ok;
	}

protected:
	// Returning false reports that the name is not handled here. Returning true claims the write,
	// whatever type the value had before it was converted to int.
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (String(p_name) != "hp")
			return false;
		hp = p_value;
		return true;
	}
	// r_ret is written only when the name matches, so a caller must look at the return value
	// before using it.
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (String(p_name) != "hp")
			return false;
		r_ret = hp;
		return true;
	}
	// Lists the same name that _get and _set answer for, so a renamed property has to change in
	// the three places together.
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "hp"));
	}
};

// The test environment has started the core (type registry, core names).
class VariantSetGetTest : public ::testing::Test {};

/* ---- Reading -------------------------------------------------------- */

struct ReadRow {
	const char *label;
	Variant value;
	// The C++ type of the literal in the row decides the key's type: 1 is an INT, 1.9 a REAL and
	// "x" a STRING, and the rows rely on that difference.
	Variant key;
	// Tells whether the key is accepted. It is checked apart from the result, since NIL alone does
	// not say if the read failed.
	bool valid;
	Variant expected; // NIL for every invalid row
};

// Reads one key per row, with and without a flag. Vector2, Vector3, Matrix32, Matrix3 and
// Transform take both names and indices, while Rect2, Plane, Quat, AABB and input events refuse
// the index keys tried here. An index below zero or past the end is refused too; it neither wraps
// round nor clamps.
TEST_F(VariantSetGetTest, ReadsMembersAndElementsByKey) {
	const Variant nil;
	InputEvent key_event = event_of(InputEvent::KEY);
	key_event.device = 3;
	// With all 32 bits set, the ID reads back as -1, because the bits are taken as a signed
	// number.
	key_event.ID = 0xFFFFFFFFu;
	key_event.key.scancode = 65;
	key_event.key.unicode = 0x263A;
	key_event.key.pressed = true;
	key_event.key.mod.control = true;
	// Fields that are not assigned here stay zero, and some rows rely on it: "speed" is expected
	// as (0, 1.5) because only speed_y is set.
	InputEvent motion = event_of(InputEvent::MOUSE_MOTION);
	motion.mouse_motion.x = 4;
	motion.mouse_motion.y = -5;
	motion.mouse_motion.global_y = 9;
	motion.mouse_motion.relative_x = 7;
	motion.mouse_motion.speed_y = 1.5f;
	motion.mouse_motion.mod.meta = true;
	InputEvent button = event_of(InputEvent::MOUSE_BUTTON);
	button.mouse_button.x = 6;
	button.mouse_button.button_index = 2;
	button.mouse_button.doubleclick = true;
	InputEvent joy = event_of(InputEvent::JOYSTICK_MOTION);
	joy.joy_motion.axis = 3;
	// The field is called axis_value, but scripts reach it under the key "value".
	joy.joy_motion.axis_value = -0.25f;
	InputEvent jb = event_of(InputEvent::JOYSTICK_BUTTON);
	jb.joy_button.pressure = 0.75f;
	InputEvent touch = event_of(InputEvent::SCREEN_TOUCH);
	touch.screen_touch.index = 2;
	touch.screen_touch.x = 11;
	touch.screen_touch.y = 12;
	InputEvent drag = event_of(InputEvent::SCREEN_DRAG);
	drag.screen_drag.relative_y = -3;
	drag.screen_drag.speed_x = 2.5f;
	InputEvent action = event_of(InputEvent::ACTION);
	// The first action is the event's record for this type and the second is the field inside that
	// record.
	action.action.action = 5;
	action.action.pressed = true;

	// One STRING key and one INT key, so a read must match the key by type as well as by content.
	Dictionary dict;
	dict["a"] = 1;
	dict[2] = "two";

	// The four channels differ, so a read of the wrong channel shows up. The expected values are
	// written as float literals too, as 0.2f and 0.2 are not the same number once widened to
	// double.
	const Color col(0.2f, 0.4f, 0.6f, 0.5f);
	// REAL indices are cut toward zero, so 1.9 reads element 1 and -0.5 element 0, and a NaN key
	// also lands on element 0. COLOR differs: INT 3 reads alpha, but REAL 3.0 is refused. The
	// "end" members are computed: for the box at (1, 2, 3) with size (4, 5, 6), end is (5, 7, 9).
	const ReadRow rows[] = {
		// VECTOR2
		{ "v2 x", Vector2(1, 2), "x", true, 1.0 },
		{ "v2 width", Vector2(1, 2), "width", true, 1.0 },
		{ "v2 y", Vector2(1, 2), "y", true, 2.0 },
		{ "v2 height", Vector2(1, 2), "height", true, 2.0 },
		{ "v2 0", Vector2(1, 2), 0, true, 1.0 },
		{ "v2 1", Vector2(1, 2), 1, true, 2.0 },
		{ "v2 1.9 truncates", Vector2(1, 2), 1.9, true, 2.0 },
		{ "v2 -0.5 truncates to 0", Vector2(1, 2), -0.5, true, 1.0 },
		{ "v2 2", Vector2(1, 2), 2, false, nil },
		{ "v2 -1", Vector2(1, 2), -1, false, nil },
		{ "v2 X is case-sensitive", Vector2(1, 2), "X", false, nil },
		{ "v2 z", Vector2(1, 2), "z", false, nil },
		{ "v2 NaN key", Vector2(1, 2), NAN, true, 1.0 },
		{ "v2 vector key", Vector2(1, 2), Vector2(), false, nil },
		// RECT2
		{ "rect pos", Rect2(1, 1, 2, 2), "pos", true, Vector2(1, 1) },
		{ "rect size", Rect2(1, 1, 2, 2), "size", true, Vector2(2, 2) },
		{ "rect end", Rect2(1, 1, 2, 2), "end", true, Vector2(3, 3) },
		{ "rect 0", Rect2(1, 1, 2, 2), 0, false, nil },
		// VECTOR3
		{ "v3 2", Vector3(1, 2, 3), 2, true, 3.0 },
		{ "v3 y", Vector3(1, 2, 3), "y", true, 2.0 },
		{ "v3 3", Vector3(1, 2, 3), 3, false, nil },
		{ "v3 w", Vector3(1, 2, 3), "w", false, nil },
		// MATRIX32
		{ "m32 x", varlo_test::sample_matrix32(), "x", true, Vector2(1, 2) },
		{ "m32 1", varlo_test::sample_matrix32(), 1, true, Vector2(3, 4) },
		{ "m32 o", varlo_test::sample_matrix32(), "o", true, Vector2(5, 6) },
		{ "m32 2", varlo_test::sample_matrix32(), 2, true, Vector2(5, 6) },
		{ "m32 3", varlo_test::sample_matrix32(), 3, false, nil },
		{ "m32 z", varlo_test::sample_matrix32(), "z", false, nil },
		// PLANE
		{ "plane x", Plane(1, 2, 3, 4), "x", true, 1.0 },
		{ "plane z", Plane(1, 2, 3, 4), "z", true, 3.0 },
		{ "plane normal", Plane(1, 2, 3, 4), "normal", true, Vector3(1, 2, 3) },
		{ "plane d", Plane(1, 2, 3, 4), "d", true, 4.0 },
		{ "plane 0", Plane(1, 2, 3, 4), 0, false, nil },
		// QUAT
		{ "quat x", Quat(1, 2, 3, 4), "x", true, 1.0 },
		{ "quat w", Quat(1, 2, 3, 4), "w", true, 4.0 },
		{ "quat 3", Quat(1, 2, 3, 4), 3, false, nil },
		// _AABB
		{ "aabb pos", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "pos", true, Vector3(1, 2, 3) },
		{ "aabb size", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "size", true, Vector3(4, 5, 6) },
		{ "aabb end", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "end", true, Vector3(5, 7, 9) },
		{ "aabb 0", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), 0, false, nil },
		// MATRIX3: columns
		{ "m3 x", rows123(), "x", true, Vector3(1, 4, 7) },
		{ "m3 y", rows123(), "y", true, Vector3(2, 5, 8) },
		{ "m3 1", rows123(), 1, true, Vector3(2, 5, 8) },
		{ "m3 2", rows123(), 2, true, Vector3(3, 6, 9) },
		{ "m3 3", rows123(), 3, false, nil },
		// TRANSFORM
		{ "xf 0", varlo_test::sample_transform(), 0, true, Vector3(1, 4, 7) },
		{ "xf 3 origin", varlo_test::sample_transform(), 3, true, Vector3(10, 11, 12) },
		{ "xf 4", varlo_test::sample_transform(), 4, false, nil },
		{ "xf x", varlo_test::sample_transform(), "x", false, nil },
		{ "xf basis", varlo_test::sample_transform(), "basis", true, rows123() },
		{ "xf origin", varlo_test::sample_transform(), "origin", true, Vector3(10, 11, 12) },
		// COLOR: only INT keys index
		{ "color r", col, "r", true, 0.2f },
		{ "color a", col, "a", true, 0.5f },
		{ "color int 3", col, 3, true, 0.5f },
		{ "color int 1", col, 1, true, 0.4f },
		{ "color real 3.0", col, 3.0, false, nil },
		{ "color int 4", col, 4, false, nil },
		{ "color int -1", col, -1, false, nil },
		{ "color h", col, "h", true, col.get_h() },
		{ "color s", col, "s", true, col.get_s() },
		{ "color v", col, "v", true, col.get_v() },
		{ "red h", Color(1, 0, 0), "h", true, 0.0f },
		{ "red s", Color(1, 0, 0), "s", true, 1.0f },
		// STRING: one character
		{ "str 0", "abc", 0, true, "a" },
		{ "str 2", "abc", 2, true, "c" },
		{ "str 1.5", "abc", 1.5, true, "b" },
		{ "str 3", "abc", 3, false, nil },
		{ "str -1", "abc", -1, false, nil },
		{ "str name", "abc", "x", false, nil },
		{ "empty str 0", "", 0, false, nil },
		// Types without members
		{ "nil", Variant(), 0, false, nil },
		{ "bool", true, "x", false, nil },
		{ "int", 5, 0, false, nil },
		{ "real", 2.5, "x", false, nil },
		{ "image", Image(2, 2, false, Image::FORMAT_GRAYSCALE), 0, false, nil },
		{ "node path", NodePath("a/b"), 0, false, nil },
		{ "rid", varlo_test::sample_rid(), "x", false, nil },
		// INPUT_EVENT
		{ "key type", key_event, "type", true, 1 },
		{ "key device", key_event, "device", true, 3 },
		{ "key ID keeps the 32 bits", key_event, "ID", true, -1 },
		{ "key scancode", key_event, "scancode", true, 65 },
		{ "key unicode", key_event, "unicode", true, 0x263A },
		{ "key pressed", key_event, "pressed", true, true },
		{ "key echo", key_event, "echo", true, false },
		{ "key control", key_event, "control", true, true },
		{ "key shift", key_event, "shift", true, false },
		{ "key x", key_event, "x", false, nil },
		{ "key index key", key_event, 0, false, nil },
		{ "motion pos", motion, "pos", true, Vector2(4, -5) },
		{ "motion y", motion, "y", true, -5 },
		{ "motion global_y", motion, "global_y", true, 9 },
		{ "motion relative_x", motion, "relative_x", true, 7 },
		{ "motion speed_y", motion, "speed_y", true, 1.5 },
		{ "motion speed", motion, "speed", true, Vector2(0, 1.5) },
		{ "motion meta", motion, "meta", true, true },
		{ "motion button_index", motion, "button_index", false, nil },
		{ "button x", button, "x", true, 6 },
		{ "button button_index", button, "button_index", true, 2 },
		{ "button doubleclick", button, "doubleclick", true, true },
		{ "button relative_x", button, "relative_x", false, nil },
		{ "joy axis", joy, "axis", true, 3 },
		{ "joy value", joy, "value", true, -0.25 },
		{ "joy shift", joy, "shift", false, nil },
		{ "joy button pressure", jb, "pressure", true, 0.75 },
		{ "touch index", touch, "index", true, 2 },
		{ "touch pos", touch, "pos", true, Vector2(11, 12) },
		{ "touch speed", touch, "speed", false, nil },
		{ "drag relative_pos", drag, "relative_pos", true, Vector2(0, -3) },
		{ "drag speed_x", drag, "speed_x", true, 2.5 },
		{ "action action", action, "action", true, 5 },
		{ "action pressed", action, "pressed", true, true },
		{ "none pressed", event_of(InputEvent::NONE), "pressed", false, nil },
		// Containers
		{ "array 1", arr({ 1, "x", 2.5 }), 1, true, "x" },
		{ "array 2.0", arr({ 1, "x", 2.5 }), 2.0, true, 2.5 },
		{ "array 3", arr({ 1, "x", 2.5 }), 3, false, nil },
		{ "array -1", arr({ 1, "x", 2.5 }), -1, false, nil },
		{ "array name", arr({ 1, "x", 2.5 }), "x", false, nil },
		{ "raw 1", dvec<uint8_t>({ 1, 200 }), 1, true, 200 },
		{ "raw 2", dvec<uint8_t>({ 1, 200 }), 2, false, nil },
		{ "int array 1", dvec<int>({ 1, 300 }), 1, true, 300 },
		{ "real array 1", dvec<float>({ 2.5f, -1.5f }), 1, true, -1.5 },
		{ "string array 0", dvec<String>({ "1", "x" }), 0, true, "1" },
		{ "vector2 array 0", dvec<Vector2>({ Vector2(1, 2) }), 0, true, Vector2(1, 2) },
		{ "vector3 array 0", dvec<Vector3>({ Vector3(1, 2, 3) }), 0, true, Vector3(1, 2, 3) },
		{ "color array 0", dvec<Color>({ col }), 0, true, col },
		{ "color array -1", dvec<Color>({ col }), -1, false, nil },
		{ "empty int array 0", DVector<int>(), 0, false, nil },
		{ "dict string key", dict, "a", true, 1 },
		{ "dict int key", dict, 2, true, "two" },
		{ "dict missing", dict, "b", false, nil },
		{ "null object", (const Object *)nullptr, "x", false, nil },
	};
	for (const ReadRow &r : rows) {
		SCOPED_TRACE(r.label);
		// Starts as the opposite of the expected flag, so a get() that forgets to write it fails
		// the row, whether the row is valid or not.
		bool valid = !r.valid;
		Variant got = r.value.get(r.key, &valid);
		EXPECT_EQ(valid, r.valid);
		EXPECT_TRUE(same_variant(got, r.expected)) << ::testing::PrintToString(got);
		// The same answer without a flag.
		EXPECT_TRUE(same_variant(r.value.get(r.key), r.expected));
	}
}

/* ---- Writing ---------------------------------------------------------- */

struct WriteRow {
	const char *label;
	Variant value;
	Variant key;
	// Its type matters as much as its value: 5 is accepted for a Vector2's "x", while "3" and true
	// are refused.
	Variant written;
	bool valid;
	Variant expected; // the value after the write; ignored for invalid rows
};

// Each row writes to a fresh copy of its value and compares the whole value afterwards, so a write
// that also disturbs a neighbouring member is caught.
TEST_F(VariantSetGetTest, WritesMembersOnlyWhenTheKeyAndValueAreAccepted) {
	const Variant same; // invalid rows: the value must stay as it was
	const Color col(0.2f, 0.4f, 0.6f, 0.5f);
	Color hue0 = col, sat = col, val = col;
	// The last argument is the alpha. The expected colours for "h", "s" and "v" get alpha 1 in
	// place of col's 0.5, because writing one of these keys resets it.
	hue0.set_hsv(0.0f, col.get_s(), col.get_v(), 1.0f);
	sat.set_hsv(col.get_h(), 0.5f, col.get_v(), 1.0f);
	val.set_hsv(col.get_h(), col.get_s(), 0.25f, 1.0f);
	Matrix32 m32 = varlo_test::sample_matrix32();
	// Element 2 is what both the key "o" and the index 2 address, so two rows share this expected
	// matrix.
	m32.elements[2] = Vector2(7, 8);
	Transform xf = varlo_test::sample_transform();
	xf.origin = Vector3(0, 0, 1);
	Transform xf_col1 = varlo_test::sample_transform();
	// The basis with column 1 set to zero. Two rows expect it: one writes the zero vector to index
	// 1, the other writes this whole matrix to "basis".
	xf_col1.basis = Matrix3(1, 0, 3, 4, 0, 6, 7, 0, 9);

	// Writing "end" keeps pos and changes size: end (5, 5) with pos (1, 1) gives size (4, 4). A
	// string index replaces one character by a whole text, so "XY" at 1 turns "abc" into "aXYc",
	// and a number there is taken as a character code. Storing 300 in a byte array leaves 300 -
	// 256 = 44, and 7.9 in an int array becomes 7. A plane's "d" accepts text and NIL, unlike its
	// "x", which refuses "1".
	const WriteRow rows[] = {
		// VECTOR2
		{ "v2 x int", Vector2(1, 2), "x", 5, true, Vector2(5, 2) },
		{ "v2 height real", Vector2(1, 2), "height", 2.5, true, Vector2(1, 2.5) },
		{ "v2 index 1", Vector2(1, 2), 1, 7, true, Vector2(1, 7) },
		{ "v2 x string", Vector2(1, 2), "x", "3", false, same },
		{ "v2 x bool", Vector2(1, 2), "x", true, false, same },
		{ "v2 index 2", Vector2(1, 2), 2, 1, false, same },
		// RECT2
		{ "rect end keeps pos", Rect2(1, 1, 2, 2), "end", Vector2(5, 5), true, Rect2(1, 1, 4, 4) },
		{ "rect pos", Rect2(1, 1, 2, 2), "pos", Vector2(0, 3), true, Rect2(0, 3, 2, 2) },
		{ "rect size", Rect2(1, 1, 2, 2), "size", Vector2(6, 7), true, Rect2(1, 1, 6, 7) },
		{ "rect end vector3", Rect2(1, 1, 2, 2), "end", Vector3(5, 5, 5), false, same },
		{ "rect index 0", Rect2(1, 1, 2, 2), 0, Vector2(1, 1), false, same },
		// VECTOR3
		{ "v3 z", Vector3(1, 2, 3), "z", 9, true, Vector3(1, 2, 9) },
		{ "v3 index 0 real", Vector3(1, 2, 3), 0, -0.5, true, Vector3(-0.5, 2, 3) },
		{ "v3 z vector", Vector3(1, 2, 3), "z", Vector3(), false, same },
		// MATRIX32
		{ "m32 o", varlo_test::sample_matrix32(), "o", Vector2(7, 8), true, m32 },
		{ "m32 index 2", varlo_test::sample_matrix32(), 2, Vector2(7, 8), true, m32 },
		{ "m32 x number", varlo_test::sample_matrix32(), "x", 5, false, same },
		{ "m32 index 3", varlo_test::sample_matrix32(), 3, Vector2(), false, same },
		// PLANE
		{ "plane d from text", Plane(1, 2, 3, 4), "d", "2.5", true, Plane(1, 2, 3, 2.5) },
		{ "plane d from nil", Plane(1, 2, 3, 4), "d", Variant(), true, Plane(1, 2, 3, 0) },
		{ "plane y", Plane(1, 2, 3, 4), "y", 8, true, Plane(1, 8, 3, 4) },
		{ "plane x string", Plane(1, 2, 3, 4), "x", "1", false, same },
		{ "plane normal", Plane(1, 2, 3, 4), "normal", Vector3(0, 1, 0), true, Plane(0, 1, 0, 4) },
		{ "plane normal number", Plane(1, 2, 3, 4), "normal", 1, false, same },
		// QUAT
		{ "quat w", Quat(1, 2, 3, 4), "w", 0.5, true, Quat(1, 2, 3, 0.5) },
		{ "quat x string", Quat(1, 2, 3, 4), "x", "0", false, same },
		// _AABB
		{ "aabb end keeps pos", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "end", Vector3(10, 10, 10), true, AABB(Vector3(1, 2, 3), Vector3(9, 8, 7)) },
		{ "aabb size", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "size", Vector3(1, 1, 1), true, AABB(Vector3(1, 2, 3), Vector3(1, 1, 1)) },
		{ "aabb pos vector2", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "pos", Vector2(), false, same },
		// MATRIX3: a column
		{ "m3 z", rows123(), "z", Vector3(0, 0, 0), true, Matrix3(1, 2, 0, 4, 5, 0, 7, 8, 0) },
		{ "m3 index 0", rows123(), 0, Vector3(-1, -2, -3), true, Matrix3(-1, 2, 3, -2, 5, 6, -3, 8, 9) },
		{ "m3 index 0 vector2", rows123(), 0, Vector2(), false, same },
		{ "m3 w", rows123(), "w", Vector3(), false, same },
		// TRANSFORM
		{ "xf 3 origin", varlo_test::sample_transform(), 3, Vector3(0, 0, 1), true, xf },
		{ "xf origin", varlo_test::sample_transform(), "origin", Vector3(0, 0, 1), true, xf },
		{ "xf column 1", varlo_test::sample_transform(), 1, Vector3(0, 0, 0), true, xf_col1 },
		{ "xf basis", varlo_test::sample_transform(), "basis", Matrix3(1, 0, 3, 4, 0, 6, 7, 0, 9), true, xf_col1 },
		{ "xf basis vector3", varlo_test::sample_transform(), "basis", Vector3(), false, same },
		{ "xf x", varlo_test::sample_transform(), "x", Vector3(), false, same },
		{ "xf index 4", varlo_test::sample_transform(), 4, Vector3(), false, same },
		// COLOR
		{ "color r", col, "r", 1, true, Color(1, 0.4f, 0.6f, 0.5f) },
		{ "color int 3", col, 3, 0.25, true, Color(0.2f, 0.4f, 0.6f, 0.25f) },
		{ "color real 3.0", col, 3.0, 0.25, false, same },
		{ "color h resets alpha", col, "h", 0.0, true, hue0 },
		{ "color s", col, "s", 0.5, true, sat },
		{ "color v", col, "v", 0.25, true, val },
		{ "color h string", col, "h", "0", false, same },
		// STRING: a character replaced by a text
		{ "str XY", "abc", 1, "XY", true, "aXYc" },
		{ "str empty", "abc", 1, "", true, "ac" },
		{ "str code 65", "abc", 0, 65, true, "Abc" },
		{ "str code 66", "abc", 1, 66, true, "aBc" },
		{ "str real key", "abc", 2.7, "Z", true, "abZ" },
		{ "str vector", "abc", 1, Vector2(), false, same },
		{ "str 3", "abc", 3, "z", false, same },
		{ "str -1", "abc", -1, "z", false, same },
		{ "str name key", "abc", "x", "z", false, same },
		// Types without members
		{ "nil", Variant(), 0, 1, false, same },
		{ "int", 5, "x", 1, false, same },
		{ "node path", NodePath("a"), 0, "b", false, same },
		// ARRAY
		{ "array 0", arr({ 1, 2, 3 }), 0, "q", true, arr({ "q", 2, 3 }) },
		{ "array 3", arr({ 1, 2, 3 }), 3, 9, false, same },
		{ "array -1", arr({ 1, 2, 3 }), -1, 9, false, same },
		{ "array name", arr({ 1, 2, 3 }), "x", 9, false, same },
		// Typed arrays
		{ "raw wraps to a byte", dvec<uint8_t>({ 1, 2 }), 0, 300, true, dvec<uint8_t>({ 44, 2 }) },
		{ "raw string", dvec<uint8_t>({ 1, 2 }), 0, "1", false, same },
		{ "raw 2", dvec<uint8_t>({ 1, 2 }), 2, 1, false, same },
		{ "int array real", dvec<int>({ 1, 2 }), 1, 7.9, true, dvec<int>({ 1, 7 }) },
		{ "int array -7", dvec<int>({ 1, 2 }), 1, -7, true, dvec<int>({ 1, -7 }) },
		{ "real array int", dvec<float>({ 1, 2 }), 0, 3, true, dvec<float>({ 3, 2 }) },
		{ "real array bool", dvec<float>({ 1, 2 }), 0, true, false, same },
		{ "string array", dvec<String>({ "a" }), 0, "q", true, dvec<String>({ "q" }) },
		{ "string array int", dvec<String>({ "a" }), 0, 5, false, same },
		{ "vector2 array", dvec<Vector2>({ Vector2() }), 0, Vector2(1, 2), true, dvec<Vector2>({ Vector2(1, 2) }) },
		{ "vector2 array vector3", dvec<Vector2>({ Vector2() }), 0, Vector3(), false, same },
		{ "vector3 array", dvec<Vector3>({ Vector3() }), 0, Vector3(1, 2, 3), true, dvec<Vector3>({ Vector3(1, 2, 3) }) },
		{ "color array", dvec<Color>({ Color() }), 0, col, true, dvec<Color>({ col }) },
		{ "color array -1", dvec<Color>({ Color() }), -1, col, false, same },
		{ "null object", (const Object *)nullptr, "x", 1, false, same },
	};
	for (const WriteRow &r : rows) {
		SCOPED_TRACE(r.label);
		// The write goes to a copy, so r.value keeps its first state. It serves below as the
		// reference for refused rows and as the start of the second write.
		Variant v = r.value;
		bool valid = !r.valid;
		v.set(r.key, r.written, &valid);
		EXPECT_EQ(valid, r.valid);
		// A refused write has to leave the value exactly as it was, so such rows are compared with
		// r.value and their expected field is ignored.
		EXPECT_TRUE(same_variant(v, r.valid ? r.expected : r.value)) << ::testing::PrintToString(v);

		// A null flag changes nothing about the write.
		Variant w = r.value;
		w.set(r.key, r.written);
		// Compared with v and not with the table, so this also holds for refused rows, where both
		// stay unchanged.
		EXPECT_TRUE(same_variant(w, v));
	}
}

TEST_F(VariantSetGetTest, HueWriteSetsAlphaToOne) {
	// Alpha starts at 0.5, so the 1 checked below can only come from the write to "h".
	Variant v = Color(0.2f, 0.4f, 0.6f, 0.5f);
	bool valid = false;
	v.set("h", 0.0, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Color(v).a, 1.0f);
}

// Covers payloads of different kinds, because a write through one Variant must not show through
// another that was copied from it earlier.
TEST_F(VariantSetGetTest, WritesDoNotReachCopiesOfTheValue) {
	// Heap-held and shared-block payloads are written in the value's own copy.
	struct Row {
		const char *label;
		Variant value;
		Variant key;
		Variant written;
	} rows[] = {
		{ "transform", varlo_test::sample_transform(), "origin", Vector3() },
		{ "input event", event_of(InputEvent::KEY), "scancode", 9 },
		{ "int array", dvec<int>({ 1, 2 }), 0, 5 },
		{ "array", arr({ 1, 2 }), 0, 5 },
		{ "string", "abc", 0, "z" },
	};
	// Taken by non-const reference, because the write goes into the row's own value while its
	// copies are watched.
	for (Row &r : rows) {
		SCOPED_TRACE(r.label);
		Variant copy = r.value;
		// Two copies are taken before the write, and the two checks below need each other. If the
		// write reached both copies, they would still equal one another, but r.value would then
		// equal before and the last check would fail.
		Variant before = r.value;
		bool valid = false;
		r.value.set(r.key, r.written, &valid);
		// ASSERT and not EXPECT: when the write was refused, nothing has changed and the
		// comparisons below say nothing.
		ASSERT_TRUE(valid);
		EXPECT_TRUE(same_variant(copy, before));
		EXPECT_FALSE(same_variant(r.value, before));
	}
}

struct EventWriteRow {
	const char *label;
	// Picks the record that event_of prepares, and with it the set of keys the event accepts:
	// "shift" works for a key event but is refused for a joystick button.
	int event_type;
	const char *key;
	Variant written;
	bool valid;
	// May differ from the written key, so that a row can check a side effect: writing "pos" is
	// read back through "x" and "y" as well.
	const char *read_key; // read back after the write
	Variant expected; // what read_key yields afterwards
};

// Which conversions are accepted depends on the event type. Key, mouse and joystick fields refuse
// text, while touch and action fields convert it: "12" becomes 12 for a touch "x" and "7" becomes
// action 7.
TEST_F(VariantSetGetTest, WritesInputEventFields) {
	// Whole-number fields cut toward zero, so (1.7, -1.7) is stored as (1, -1), and positions
	// beyond the int range stop at its limits. The type key refuses -1 and 9. Type 8 is accepted
	// and proven by reading "action", a key that exists only after the change, and 2.9 becomes
	// type 2.
	const EventWriteRow rows[] = {
		{ "button pos truncates", InputEvent::MOUSE_BUTTON, "pos", Vector2(1.7, -1.7), true, "pos", Vector2(1, -1) },
		{ "button pos x", InputEvent::MOUSE_BUTTON, "pos", Vector2(1.7, -1.7), true, "x", 1 },
		{ "button pos y", InputEvent::MOUSE_BUTTON, "pos", Vector2(1.7, -1.7), true, "y", -1 },
		{ "button pos saturates", InputEvent::MOUSE_BUTTON, "global_pos", Vector2(1e10, -1e10), true, "global_pos", Vector2(INT32_MAX, INT32_MIN) },
		{ "button pos number", InputEvent::MOUSE_BUTTON, "pos", 1, false, "x", 0 },
		{ "button pressed int", InputEvent::MOUSE_BUTTON, "pressed", 2, true, "pressed", true },
		{ "button doubleclick string", InputEvent::MOUSE_BUTTON, "doubleclick", "1", false, "doubleclick", false },
		{ "button mask real", InputEvent::MOUSE_BUTTON, "button_mask", 5.9, true, "button_mask", 5 },
		{ "motion relative_pos", InputEvent::MOUSE_MOTION, "relative_pos", Vector2(3.9, -3.9), true, "relative_pos", Vector2(3, -3) },
		{ "motion speed", InputEvent::MOUSE_MOTION, "speed", Vector2(1.5, 2.5), true, "speed_y", 2.5 },
		{ "motion speed number", InputEvent::MOUSE_MOTION, "speed", 1, false, "speed_x", 0.0 },
		{ "motion alt", InputEvent::MOUSE_MOTION, "alt", true, true, "alt", true },
		{ "key type 9", InputEvent::KEY, "type", 9, false, "type", 1 },
		{ "key type -1", InputEvent::KEY, "type", -1, false, "type", 1 },
		{ "key type text", InputEvent::KEY, "type", "8", false, "type", 1 },
		{ "key type 8", InputEvent::KEY, "type", 8, true, "action", 0 },
		{ "key type 2.9", InputEvent::KEY, "type", 2.9, true, "type", 2 },
		{ "key x", InputEvent::KEY, "x", 1, false, "type", 1 },
		{ "key scancode real", InputEvent::KEY, "scancode", 66.5, true, "scancode", 66 },
		{ "key scancode text", InputEvent::KEY, "scancode", "66", false, "scancode", 0 },
		{ "key unicode", InputEvent::KEY, "unicode", 0x263A, true, "unicode", 0x263A },
		{ "key pressed bool", InputEvent::KEY, "pressed", true, true, "pressed", true },
		{ "key echo vector", InputEvent::KEY, "echo", Vector2(), false, "echo", false },
		{ "key control", InputEvent::KEY, "control", 1, true, "control", true },
		{ "key ID -1", InputEvent::KEY, "ID", -1, true, "ID", -1 },
		{ "key device", InputEvent::KEY, "device", 4, true, "device", 4 },
		{ "joy axis", InputEvent::JOYSTICK_MOTION, "axis", 3, true, "axis", 3 },
		{ "joy value", InputEvent::JOYSTICK_MOTION, "value", 0.5, true, "value", 0.5 },
		{ "joy button pressure", InputEvent::JOYSTICK_BUTTON, "pressure", 1, true, "pressure", 1.0 },
		{ "joy button shift", InputEvent::JOYSTICK_BUTTON, "shift", true, false, "pressed", false },
		{ "touch x from text", InputEvent::SCREEN_TOUCH, "x", "12", true, "x", 12 },
		{ "touch pos from nil", InputEvent::SCREEN_TOUCH, "pos", Variant(), true, "pos", Vector2() },
		{ "touch pressed from text", InputEvent::SCREEN_TOUCH, "pressed", "x", true, "pressed", true },
		{ "drag speed", InputEvent::SCREEN_DRAG, "speed", Vector2(0.5, -0.5), true, "speed", Vector2(0.5, -0.5) },
		{ "drag relative_y", InputEvent::SCREEN_DRAG, "relative_y", 2.5, true, "relative_y", 2 },
		{ "action from text", InputEvent::ACTION, "action", "7", true, "action", 7 },
		{ "action pressed", InputEvent::ACTION, "pressed", 1, true, "pressed", true },
		{ "none pressed", InputEvent::NONE, "pressed", true, false, "type", 0 },
	};
	for (const EventWriteRow &r : rows) {
		SCOPED_TRACE(r.label);
		Variant v = event_of(r.event_type);
		// Kept for the refused rows: the whole event must stay the same, not just the field that
		// is read back.
		Variant before = v;
		bool valid = !r.valid;
		v.set(r.key, r.written, &valid);
		EXPECT_EQ(valid, r.valid);
		if (!r.valid) {
			EXPECT_TRUE(same_variant(v, before));
		}
		// Starts false, so the read itself has to report success. This also holds for refused
		// rows, which is why they name a read_key that the unchanged event knows: "key x" reads
		// back "type".
		bool read_valid = false;
		Variant got = v.get(r.read_key, &read_valid);
		EXPECT_TRUE(read_valid);
		EXPECT_TRUE(same_variant(got, r.expected)) << ::testing::PrintToString(got);
	}
}

// The per-type records share their bytes: after a change of type every field
// of the new type reads 0 or false, whatever the old type held (0xCD bytes
// here, which read as a bool are neither true nor false).
TEST_F(VariantSetGetTest, WritingTheEventTypeClearsTheFields) {
	struct Row {
		int type;
		// A vector because the number of fields differs by event type. A name the type does not
		// know would fail the read_valid check.
		std::vector<const char *> fields;
	};
	// MOUSE_MOTION is left out as a target, since it is the type that the event starts from.
	const Row rows[] = {
		{ InputEvent::KEY, { "pressed", "echo", "shift", "alt", "control", "meta", "scancode", "unicode" } },
		{ InputEvent::MOUSE_BUTTON, { "pressed", "doubleclick", "shift", "button_index", "x", "global_y" } },
		{ InputEvent::JOYSTICK_BUTTON, { "pressed", "button_index", "pressure" } },
		{ InputEvent::SCREEN_TOUCH, { "pressed", "index", "x" } },
		{ InputEvent::ACTION, { "pressed", "action" } },
		{ InputEvent::JOYSTICK_MOTION, { "axis", "value" } },
		{ InputEvent::SCREEN_DRAG, { "index", "relative_x", "speed_y" } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.type);
		InputEvent old = event_of(InputEvent::MOUSE_MOTION);
		// ID and device are common to the event types and are set to non-zero values here, so the
		// test can tell at the end whether the change of type kept them.
		old.ID = 7;
		old.device = 3;
		// The mouse motion record marks where the shared bytes begin. Access through char * is
		// what lets them be filled without regard to their types.
		char *from = (char *)&old.mouse_motion;
		// Fills from the start of the record to the end of the whole event, so bytes used only by
		// a larger record are covered too. This relies on type, ID and device lying before the
		// record; otherwise the fill would overwrite them.
		memset(from, 0xCD, (char *)(&old + 1) - from);
		Variant v = old;
		bool valid = false;
		v.set("type", r.type, &valid);
		// Stops the test if the type change was refused, because the fields looked up below belong
		// to the new type.
		ASSERT_TRUE(valid);
		for (const char *field : r.fields) {
			SCOPED_TRACE(field);
			bool read_valid = false;
			Variant got = v.get(field, &read_valid);
			EXPECT_TRUE(read_valid);
			// One check serves the INT, REAL and BOOL fields, since 0, 0.0 and false convert to
			// false alike. Calling the operator by name fixes which of Variant's conversions is
			// used.
			EXPECT_FALSE(got.operator bool()) << ::testing::PrintToString(got);
		}
		// Only the per-type fields are cleared; the common ones keep the values set above.
		EXPECT_TRUE(same_variant(v.get("ID"), 7));
		EXPECT_TRUE(same_variant(v.get("device"), 3));
	}
}

// Unlike an array index, an unknown dictionary key is accepted on writing and creates an entry,
// whatever the type of the key.
TEST_F(VariantSetGetTest, DictionaryWritesAddKeys) {
	Dictionary d(true);
	d["a"] = 1;
	// The writes go through v but the results are read from d, so the test depends on the two
	// working on the same entries.
	Variant v = d;
	bool valid = false;
	v.set("b", 2, &valid);
	EXPECT_TRUE(valid);
	v.set(3, "three", &valid);
	EXPECT_TRUE(valid);
	// Writing NIL stores NIL under the key and does not remove it, so this entry still counts in
	// the size below.
	v.set("a", Variant(), &valid);
	EXPECT_TRUE(valid);
	// One entry at the start, two new keys and one overwritten make 3. The size is checked before
	// the d[...] reads because indexing can itself create a key, as the first assignment to "a"
	// does.
	EXPECT_EQ(d.size(), 3);
	EXPECT_TRUE(same_variant(d["b"], 2));
	EXPECT_TRUE(same_variant(d[3], "three"));
	EXPECT_TRUE(same_variant(d["a"], Variant()));
}

// Checks that get_named and set_named agree with the keyed calls: "height" reaches the second
// component just as it does through get().
TEST_F(VariantSetGetTest, NamedAccessUsesTheNameAsAStringKey) {
	Variant v = Vector2(1, 2);
	bool valid = false;
	EXPECT_TRUE(same_variant(v.get_named("height", &valid), 2.0));
	EXPECT_TRUE(valid);
	v.set_named("x", 8, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same_variant(v, Vector2(8, 2)));
	// The previous call left the flag true, so the false checked next has to come from this
	// refused write.
	v.set_named("q", 8, &valid);
	EXPECT_FALSE(valid);
	// Also shows that the refused write has not added a member: "q" still reads as NIL.
	EXPECT_TRUE(same_variant(v.get_named("q", &valid), Variant()));
	EXPECT_FALSE(valid);

	// The cast selects the object pointer constructor, giving a Variant of object type that points
	// at nothing, which is not the same as a NIL Variant.
	Variant null_obj = (const Object *)nullptr;
	valid = true;
	EXPECT_TRUE(same_variant(null_obj.get_named("x", &valid), Variant()));
	EXPECT_FALSE(valid);
	// Set back to true before the call, so the false result proves that set_named reported the
	// failure on a null object.
	valid = true;
	null_obj.set_named("x", 1, &valid);
	EXPECT_FALSE(valid);
}

// Covers both ways into an object, its properties and getvar/setvar. Writes are checked on the C++
// fields, so they do not depend on the read path being right.
TEST_F(VariantSetGetTest, ObjectsAnswerForThemselves) {
	Keyed *obj = memnew(Keyed);
	// Set directly on the object, past setvar, so the read through the Variant is tested on its
	// own.
	obj->slots[4] = 44;
	Variant v = obj;
	bool valid = false;

	// Names go to the object's properties, other keys to getvar/setvar.
	EXPECT_TRUE(same_variant(v.get("hp", &valid), 10));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same_variant(v.get_named("hp", &valid), 10));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same_variant(v.get(4, &valid), 44));
	EXPECT_TRUE(valid);
	// The result is dropped because only the flag is of interest: neither _get nor getvar knows
	// this name.
	v.get("mana", &valid);
	EXPECT_FALSE(valid);
	// One past the last slot: keys 0 to 9 are accepted, so 10 is the first to be refused.
	v.get(10, &valid);
	EXPECT_FALSE(valid);
	v.get(4.0, &valid); // a REAL key reaches getvar unchanged: this object wants INT
	EXPECT_FALSE(valid);

	v.set("hp", 3, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj->hp, 3);
	// Writes a value other than the 3 set before, so the check on hp can't pass on the earlier
	// write.
	v.set_named("hp", 4, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj->hp, 4);
	v.set(2, 22, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj->slots[2], 22);
	// Refused by the range check in Keyed::setvar, which passes its false flag back through the
	// Variant.
	v.set(12, 1, &valid);
	EXPECT_FALSE(valid);

	// A plain Object knows no keys.
	Object *plain = memnew(Object);
	Variant p = plain;
	valid = true;
	EXPECT_TRUE(same_variant(p.get(0, &valid), Variant()));
	EXPECT_FALSE(valid);
	// Both objects are freed by hand while p and v still hold their pointers, so no use of these
	// Variants may be added after this point.
	memdelete(plain);
	memdelete(obj);
}

/* ---- Membership ------------------------------------------------------- */

struct InRow {
	const char *label;
	Variant container;
	Variant key;
	// Is also false where the question makes no sense, so it has to be read together with valid.
	bool expected;
	// Separates "not a member" from "cannot be asked": looking for "d" in "abc" is valid and
	// false, while looking for the INT 1 in a string is invalid and false.
	bool valid;
};

// Strings search for a substring, dictionaries look at keys and arrays compare elements. Members
// that get() can read do not count: "r" in a color and "type" in an input event are both refused
// as invalid.
TEST_F(VariantSetGetTest, InTestsMembershipByContainerType) {
	Dictionary d;
	d["a"] = 1;
	// The value is NIL on purpose: the key must still be found, so the test fails if membership is
	// judged by the stored value.
	d[2] = Variant();
	const Color col(0.5f, 0.25f, 1, 0.75f);
	// A plain array compares types too, so 1 is not in [1.0], but a float array accepts the INT 3.
	// Byte arrays do not wrap the key: 300 is not found in {44}, although writing 300 would store
	// 44. 200.5 is cut to 200 and found. Float arrays compare at float precision: 0.1 rounds to
	// 0.1f and matches, while 0.10000001 rounds to the next float and does not. An empty text is
	// not found in "abc".
	const InRow rows[] = {
		{ "b in abc", "abc", "b", true, true },
		{ "bc in abc", "abc", "bc", true, true },
		{ "d in abc", "abc", "d", false, true },
		{ "empty in abc", "abc", "", false, true },
		{ "abc in empty", "", "abc", false, true },
		{ "int in string", "a1", 1, false, false },
		{ "dict key", d, "a", true, true },
		{ "dict int key", d, 2, true, true },
		{ "dict value is no key", d, 1, false, true },
		{ "dict missing", d, "b", false, true },
		{ "empty dict", Dictionary(), "a", false, true },
		{ "array element", arr({ 1, "x" }), "x", true, true },
		{ "array int is not real", arr({ 1.0 }), 1, false, true },
		{ "array real", arr({ 1.0 }), 1.0, true, true },
		{ "empty array", Array(), 1, false, true },
		{ "raw 200", dvec<uint8_t>({ 1, 200 }), 200, true, true },
		{ "raw 200.5", dvec<uint8_t>({ 1, 200 }), 200.5, true, true },
		{ "raw 300 never", dvec<uint8_t>({ 44 }), 300, false, true },
		{ "raw -1 never", dvec<uint8_t>({ 255 }), -1, false, true },
		{ "raw string", dvec<uint8_t>({ 1 }), "1", false, false },
		{ "int array", dvec<int>({ 1, 300 }), 300, true, true },
		{ "int array string", dvec<int>({ 1 }), "1", false, false },
		{ "empty int array", DVector<int>(), 1, false, true },
		{ "real array int key", dvec<float>({ 2.5f, 3 }), 3, true, true },
		{ "real array float", dvec<float>({ 0.1f }), 0.1, true, true },
		{ "real array exact", dvec<float>({ 0.1f }), 0.10000001, false, true },
		{ "string array", dvec<String>({ "1", "x" }), "x", true, true },
		{ "string array no substring", dvec<String>({ "xy" }), "x", false, true },
		{ "string array int", dvec<String>({ "1" }), 1, false, false },
		{ "vector2 array", dvec<Vector2>({ Vector2(1, 2) }), Vector2(1, 2), true, true },
		{ "vector2 array other", dvec<Vector2>({ Vector2(1, 2) }), Vector2(2, 1), false, true },
		{ "vector2 array vector3", dvec<Vector2>({ Vector2(1, 2) }), Vector3(1, 2, 0), false, false },
		{ "vector3 array", dvec<Vector3>({ Vector3(1, 2, 3) }), Vector3(1, 2, 3), true, true },
		{ "color array", dvec<Color>({ col }), col, true, true },
		{ "color array alpha differs", dvec<Color>({ col }), Color(0.5f, 0.25f, 1, 1), false, true },
		{ "nil", Variant(), 1, false, false },
		{ "int", 5, 5, false, false },
		{ "vector2", Vector2(1, 2), 1.0, false, false },
		{ "color", col, "r", false, false },
		{ "input event", varlo_test::sample_input_event(), "type", false, false },
		{ "null object", (const Object *)nullptr, "x", false, false },
	};
	for (const InRow &r : rows) {
		SCOPED_TRACE(r.label);
		// Starts as the opposite of the expected flag, so in() has to write it for valid and
		// invalid rows alike.
		bool valid = !r.valid;
		EXPECT_EQ(r.container.in(r.key, &valid), r.expected);
		EXPECT_EQ(valid, r.valid);
		// Without a flag an invalid question can't be told from a plain miss; the result must
		// still be the same false.
		EXPECT_EQ(r.container.in(r.key), r.expected);
	}
}

// Names are matched against the object's properties and integers against the keys that getvar
// accepts. A miss is still a valid question here, unlike on a null object, where the flag becomes
// false.
TEST_F(VariantSetGetTest, InOnAnObjectAsksTheObjectAndKeepsTheFlag) {
	Keyed *obj = memnew(Keyed);
	Variant v = obj;
	struct Row {
		Variant key;
		bool expected;
	} rows[] = { { "hp", true }, { "mana", false }, { 3, true }, { 11, false } };
	// Slot 3 holds 0 and must still count as a member: what matters is that the object accepts the
	// key, not the value behind it. Key 11 lies outside the ten slots.
	for (const Row &r : rows) {
		// These rows have no label, so the key itself is printed to identify a failing row.
		SCOPED_TRACE(::testing::PrintToString(r.key));
		bool valid = false;
		EXPECT_EQ(v.in(r.key, &valid), r.expected);
		// Expected for the missing keys "mana" and 11 as well. The flag starts false, so it can
		// only be true if in() sets it.
		EXPECT_TRUE(valid);
	}
	memdelete(obj);
}

} // namespace
