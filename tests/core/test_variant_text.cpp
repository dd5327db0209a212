/*************************************************************************/
/*  test_variant_text.cpp                                                */
/*************************************************************************/
#include "core/array.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/variant.h"
#include "core/variant_test_values.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varlo_test::dvec;

using varlo_test::str;

// Items go in by push_back in list order, and p_shared is handed straight to the Array
// constructor. Because each item is a Variant, a call can nest further arrays, as text_array({ 1,
// text_array({ 2, 3 }) }) does.
Array text_array(std::initializer_list<Variant> p_items, bool p_shared = false) {
	Array a(p_shared);
	for (const Variant &v : p_items)
		a.push_back(v);
	return a;
}

// One expectation: display is the plain text of the value, construct is what
// get_construct_string() gives with no object callback.
struct Row {
	const char *name;
	Variant value;
	const char *display;
	const char *construct;
};

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the trace puts the
// row's name into the failure message.
void check(const std::vector<Row> &p_rows) {
	for (const Row &r : p_rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(str(r.value), r.display);
		EXPECT_EQ(str(r.value.get_construct_string()), r.construct);
	}
}

// Ignores which object it is given, so each object gets the same text. p_ud must point to a String
// that outlives the call.
String text_of_object(const Variant &p_object, void *p_ud) {
	return *static_cast<String *>(p_ud);
}

} // namespace

TEST(VariantText, Scalars) {
	check({
			{ "nil", Variant(), "", "null" },
			{ "true", true, "True", "true" },
			{ "false", false, "False", "false" },
			{ "int", -42, "-42", "-42" },
			{ "int min", (int64_t)-2147483648LL, "-2147483648", "-2147483648" },
			{ "real integral", 2.0, "2", "2" },
			{ "real", 2.5, "2.5", "2.5" },
			{ "real six decimals", 0.1234567, "0.123457", "0.123457" },
			{ "real big", 1e20, "100000000000000000000", "100000000000000000000" },
			{ "real tiny", 0.0000001, "0", "0" },
			{ "real tiny negative", -0.0000001, "-0", "-0" },
			{ "real from float", 0.1f, "0.1", "0.1" },
			{ "string", "plain", "plain", "\"plain\"" },
			{ "string escapes", "a\nb?\"\\'", "a\nb?\"\\'", "\"a\\nb\\?\\\"\\\\\\'\"" },
			{ "empty string", "", "", "\"\"" },
	});
}

// Separators differ by type and are part of the expected text: Vector2, Rect2, Quat and Color join
// with a bare comma, Vector3, Plane and Matrix3 with a comma and a space.
TEST(VariantText, MathTypes) {
	Matrix32 m;
	// Changes only the last pair of the text; the leading 1,0, 0,1 comes from the default matrix.
	m.elements[2] = Vector2(5, 6.5);
	AABB box(Vector3(1, 2, 3), Vector3(4, 5, 6));
	Transform t(Matrix3(), Vector3(1, 2, 3));
	check({
			{ "vector2", Vector2(1, 2.5), "1,2.5", "Vector2(1,2.5)" },
			{ "rect2", Rect2(1, 2, 3, 4), "1,2,3,4", "Rect2(1,2,3,4)" },
			{ "vector3", Vector3(1, 2, 3), "1, 2, 3", "Vector3(1, 2, 3)" },
			{ "matrix32", m, "1,0, 0,1, 5,6.5", "Matrix32(1,0, 0,1, 5,6.5)" },
			{ "plane", Plane(0, 1, 0, 5), "0, 1, 0, 5", "Plane(0, 1, 0, 5)" },
			{ "quat", Quat(), "0,0,0,1", "Quat(0,0,0,1)" },
			{ "aabb", box, "1, 2, 3 - 4, 5, 6", "AABB(1, 2, 3 - 4, 5, 6)" },
			{ "matrix3", Matrix3(), "1, 0, 0, 0, 1, 0, 0, 0, 1", "Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1)" },
			{ "transform", t, "1, 0, 0, 0, 1, 0, 0, 0, 1 - 1, 2, 3", "Transform(1, 0, 0, 0, 1, 0, 0, 0, 1 - 1, 2, 3)" },
			{ "color", Color(1, 0.5, 0, 1), "1,0.5,0,1", "Color(1,0.5,0,1)" },
	});
}

// Some types print just a bracketed type name in both forms, whatever they hold. The int, real,
// string and Vector3 arrays list their elements, and the display form runs vectors together
// without marking where one ends.
TEST(VariantText, OtherTypes) {
	check({
			{ "image", Image(), "[Image]", "[Image]" },
			{ "node path", NodePath("/a/b:c"), "/a/b:c", "@\"/a/b:c\"" },
			{ "rid", RID(), "[RID]", "[RID]" },
			{ "null object", Variant((Object *)nullptr), "[Object:null]", "null" },
			{ "input event", InputEvent(), "Event: None", "InputEvent()" },
			{ "raw array", dvec<uint8_t>({ 1, 2 }), "[RawArray]", "[RawArray]" },
			{ "vector2 array", dvec<Vector2>({ Vector2(1, 2) }), "[Vector2Array]", "[Vector2Array]" },
			{ "color array", dvec<Color>({ Color() }), "[ColorArray]", "[ColorArray]" },
			{ "int array", dvec<int>({ 1, -2 }), "1, -2", "IntArray([1, -2])" },
			{ "empty int array", DVector<int>(), "", "IntArray([])" },
			{ "real array", dvec<float>({ 1.5f, 2.0f }), "1.5, 2", "FloatArray([1.5, 2])" },
			{ "string array", dvec<String>({ "a", "b\"c" }), "a, b\"c", "StringArray([\"a\", \"b\\\"c\"])" },
			{ "vector3 array", dvec<Vector3>({ Vector3(1, 2, 3), Vector3(0, 0.5, 0) }), "1, 2, 3, 0, 0.5, 0", "Vector3Array([Vector3(1, 2, 3), Vector3(0, 0.5, 0)])" },
	});
}

// Keys are ordered by their text in the form being produced, so one dictionary can list its
// entries in a different order in each form, as mixed does.
TEST(VariantText, Containers) {
	// Inserted in reverse, so the expected a before b can only come from sorting.
	Dictionary by_text;
	by_text["b"] = 1;
	by_text["a"] = 2;
	Dictionary by_digits; // sorted as texts: "10" before "9"
	by_digits[9] = "x";
	by_digits[10] = "y";
	Dictionary mixed; // the quote of a STRING key sorts before digits
	mixed[1] = 1;
	mixed["z"] = 2;

	check({
			{ "array", text_array({ 1, 2 }), "1, 2", "[1, 2]" },
			{ "empty array", Array(), "", "[]" },
			{ "array in array", text_array({ Array() }), "", "[[]]" },
			{ "nested arrays flatten in display", text_array({ 1, text_array({ 2, 3 }) }), "1, 2, 3", "[1, [2, 3]]" },
			{ "array of strings", text_array({ "a", Variant() }), "a, ", "[\"a\", null]" },
			{ "empty dictionary", Dictionary(), "", "{}" },
			{ "dictionary by key text", by_text, "(a:2), (b:1)", "{(\"a\":2), (\"b\":1)}" },
			{ "dictionary of int keys", by_digits, "(10:y), (9:x)", "{(10:\"y\"), (9:\"x\")}" },
			{ "dictionary mixed keys", mixed, "(1:1), (z:2)", "{(\"z\":2), (1:1)}" },
	});
}

// A container met again while it is still being printed becomes [...] or {...}, which ends the
// recursion.
TEST(VariantText, ContainersThatHoldThemselves) {
	Array a(true);
	a.push_back(1);
	a.push_back(a);
	Dictionary d(true);
	d["me"] = d;
	d["list"] = a;

	// The marker depends on nesting, not on having been seen before: in the last row the second a
	// is written out in full again, because the first had already finished.
	check({
			{ "array", a, "1, [...]", "[1, [...]]" },
			{ "dictionary", d, "(list:1, [...]), (me:{...})", "{(\"list\":[1, [...]]), (\"me\":{...})}" },
			{ "array holding it twice", text_array({ a, a }), "1, [...], 1, [...]", "[[1, [...]], [1, [...]]]" },
	});

	a.clear(); // break the cycles so the bodies are freed
	d.clear();
}

TEST(VariantText, Objects) {
	Object *obj = memnew(Object);
	// The id is assigned at run time, so the expected text is built from it.
	std::string id = std::to_string(obj->get_instance_ID());
	Variant v(obj);
	EXPECT_EQ(str(v), "[Object:" + id + "]");
	EXPECT_EQ(str(v.get_construct_string()), "Object.new()");

	// The callback's text is escaped and quoted; containers pass it on.
	String label = "res://a \"b\".tres";
	EXPECT_EQ(str(v.get_construct_string(text_of_object, &label)), "Object(\"res://a \\\"b\\\".tres\")");
	Dictionary d;
	// The object is both a key and an element of a nested array, so the callback and its user data
	// must reach both places.
	d[v] = text_array({ v });
	EXPECT_EQ(str(Variant(d).get_construct_string(text_of_object, &label)),
			"{(Object(\"res://a \\\"b\\\".tres\"):[Object(\"res://a \\\"b\\\".tres\")])}");

	// Drop the references in d and v first, so that no Variant still refers to the object when it
	// is deleted.
	d.clear();
	v = Variant();
	memdelete(obj);
}
