/*************************************************************************/
/*  test_variant_property_list.cpp                                       */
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

#include <string>

using varlo_test::arr;
using varlo_test::dvec;

namespace {

using varlo_test::event_of;

using varlo_test::str;

// Lists one property of its own.
class Listed : public Object {
	OBJ_TYPE(Listed, Object);

protected:
	// Appends to the caller's list and clears nothing, so entries already there stay.
	// ObjectListsItsOwnProperties searches for the "hp:int" text that this entry produces.
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "hp"));
	}
};

// The test environment has started the core (type registry, core names).
class VariantPropertyListTest : public ::testing::Test {};

// "name:type" entries joined by spaces.
std::string listed(const List<PropertyInfo> &p_list) {
	// The separator is added only once out holds text, so there is no leading or trailing space:
	// entries x and y of type REAL become "x:float y:float", and an empty list gives "".
	std::string out;
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next())
		out += (out.empty() ? "" : " ") + str(E->get().name) + ":" + str(Variant::get_type_name(E->get().type));
	return out;
}

// Lets a table row hand over a Variant directly. It starts from a fresh list because
// get_property_list appends to what it is given, so a reused list would carry entries over from an
// earlier value.
std::string listed(const Variant &p_value) {
	List<PropertyInfo> list;
	p_value.get_property_list(&list);
	return listed(list);
}

// Compares the whole listing as one text, so a member that is added, dropped, renamed, retyped or
// moved fails its row. The event rows show that the list depends on the event's own type, not just
// on the Variant type.
TEST_F(VariantPropertyListTest, PropertyListsNameTheMembers) {
	InputEvent none = event_of(InputEvent::NONE);
	struct Row {
		const char *label;
		Variant value;
		// An empty text means that the value lists no members, which also covers a null object
		// pointer and an empty dictionary.
		const char *expected;
	} rows[] = {
		{ "nil", Variant(), "" },
		{ "int", 3, "" },
		{ "string", "abc", "" },
		{ "array", arr({ 1 }), "" },
		{ "raw array", dvec<uint8_t>({ 1 }), "" },
		{ "color array", dvec<Color>({ Color() }), "" },
		{ "image", Image(2, 2, false, Image::FORMAT_GRAYSCALE), "" },
		{ "null object", (const Object *)nullptr, "" },
		{ "empty dictionary", Dictionary(), "" },
		{ "vector2", Vector2(), "x:float y:float width:float height:float" },
		{ "rect2", Rect2(), "pos:Vector2 size:Vector2 end:Vector2" },
		{ "vector3", Vector3(), "x:float y:float z:float" },
		{ "matrix32", Matrix32(), "x:Vector2 y:Vector2 o:Vector2" },
		{ "plane", Plane(), "normal:Vector3 x:float y:float z:float d:float" },
		{ "quat", Quat(), "x:float y:float z:float w:float" },
		{ "aabb", AABB(), "pos:Vector3 size:Vector3 end:Vector3" },
		{ "matrix3", Matrix3(), "x:Vector3 y:Vector3 z:Vector3" },
		{ "transform", Transform(), "basis:Matrix3 origin:Vector3" },
		{ "color", Color(), "r:float g:float b:float a:float h:float s:float v:float" },
		{ "event none", none, "type:int device:int ID:int" },
		{ "event action", event_of(InputEvent::ACTION), "type:int device:int ID:int" },
		{ "event key", event_of(InputEvent::KEY),
				"type:int device:int ID:int shift:bool alt:bool control:bool meta:bool "
				"pressed:bool echo:bool scancode:int unicode:int" },
		{ "event mouse button", event_of(InputEvent::MOUSE_BUTTON),
				"type:int device:int ID:int shift:bool alt:bool control:bool meta:bool "
				"button_mask:int x:int y:int pos:Vector2 global_x:int global_y:int global_pos:Vector2 "
				"button_index:int pressed:bool doubleclick:bool" },
		{ "event mouse motion", event_of(InputEvent::MOUSE_MOTION),
				"type:int device:int ID:int shift:bool alt:bool control:bool meta:bool "
				"button_mask:int x:int y:int pos:Vector2 global_x:int global_y:int global_pos:Vector2 "
				"relative_x:int relative_y:int relative_pos:Vector2 speed_x:float speed_y:float speed:Vector2" },
		{ "event joystick button", event_of(InputEvent::JOYSTICK_BUTTON),
				"type:int device:int ID:int button_index:int pressed:bool pressure:float" },
		{ "event joystick motion", event_of(InputEvent::JOYSTICK_MOTION),
				"type:int device:int ID:int axis:int value:float" },
		{ "event touch", event_of(InputEvent::SCREEN_TOUCH),
				"type:int device:int ID:int index:int x:float y:float pos:Vector2 pressed:bool" },
		{ "event drag", event_of(InputEvent::SCREEN_DRAG),
				"type:int device:int ID:int index:int x:float y:float pos:Vector2 relative_x:float relative_y:float "
				"relative_pos:Vector2 speed_x:float speed_y:float speed:Vector2" },
	};
	for (const Row &r : rows) {
		// Puts the row's label into failure messages. EXPECT_EQ does not leave the loop, so one
		// bad row doesn't hide the ones after it.
		SCOPED_TRACE(r.label);
		EXPECT_EQ(listed(r.value), r.expected);
	}
}

TEST_F(VariantPropertyListTest, PropertyListEntriesUseTheDefaultDescriptor) {
	List<PropertyInfo> list;
	// This entry stands first, with a type, hint and usage unlike those expected of the appended
	// ones. If get_property_list cleared the list or changed existing entries, the checks on
	// "kept" would fail.
	list.push_back(PropertyInfo(Variant::NIL, "kept", PROPERTY_HINT_RANGE, "0,1", 0));
	Variant(Vector2()).get_property_list(&list);
	EXPECT_EQ(listed(list), "kept:Nil x:float y:float width:float height:float");
	EXPECT_EQ(list.front()->get().hint, PROPERTY_HINT_RANGE);
	// Starts at the second element: the first is the "kept" entry, whose hint is deliberately not
	// PROPERTY_HINT_NONE.
	for (const List<PropertyInfo>::Element *E = list.front()->next(); E; E = E->next()) {
		SCOPED_TRACE(str(E->get().name));
		EXPECT_EQ(E->get().hint, PROPERTY_HINT_NONE);
		EXPECT_EQ(str(E->get().hint_string), "");
		EXPECT_EQ(E->get().usage, 7u);
	}
}

// Both entries read "String" although the values are an INT and a Vector2: a dictionary's entry is
// not typed by the value stored under the key.
TEST_F(VariantPropertyListTest, DictionaryListsItsStringKeysAsStrings) {
	Dictionary d(true);
	d["a"] = 1;
	d[2] = "x";
	d["c"] = Vector2();
	// Two STRING keys, listed in the dictionary's key order; the INT key is skipped.
	List<Variant> keys;
	d.get_key_list(&keys);
	// The test assumes no fixed key order. It finds the first STRING key and picks the matching
	// text: for the order 2, "c", "a" the flag stays false and "c:String a:String" is expected.
	bool a_first = false;
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		if (E->get().get_type() == Variant::STRING) {
			a_first = str(E->get()) == "a";
			break;
		}
	}
	EXPECT_EQ(listed(d), a_first ? "a:String c:String" : "c:String a:String");
}

TEST_F(VariantPropertyListTest, ObjectListsItsOwnProperties) {
	Listed *obj = memnew(Listed);
	List<PropertyInfo> direct;
	// The object's direct answer serves as the reference, so the test need not know what Object
	// itself adds to the list.
	obj->get_property_list(&direct);
	EXPECT_EQ(listed(Variant(obj)), listed(direct));
	// Equality alone would also hold for two lists that both lack the property, so its presence is
	// checked separately.
	EXPECT_NE(listed(direct).find("hp:int"), std::string::npos);
	// The object made with memnew is released by hand here; the temporary Variant built from the
	// pointer is already gone by then.
	memdelete(obj);
}

} // namespace
