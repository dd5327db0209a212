/*************************************************************************/
/*  test_variant_compare.cpp                                             */
/*************************************************************************/

// Truth values, equality, order and the default test of Variant values.

#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/variant.h"

#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>

using namespace varlo_test;

// Checks how a Variant behaves as a truth value, under == and <, and against the default of its
// type; no state passes from one test to the next. Tables of named rows pin single cases, while
// sweeps walk sample_values(), which is indexed by type number. Each loop puts a label in
// SCOPED_TRACE, so a failure tells which row, type or pair of types broke. The rules differ
// between the tests: NaN is true yet not equal to itself, and an all-zero quaternion is not its
// type's default.
typedef Variant V;

static std::string type_name(int p_type) {
	return V::get_type_name((V::Type)p_type).utf8().get_data();
}

// Zero, empty and null values are false, and other values of the types with a truth value are
// true. The string "0" is therefore true because it is not empty, and NaN is true because it
// differs from zero.
TEST(VariantCompare, Booleanize) {
	// The rows hold this object as a plain pointer without a reference, so the test has to free it
	// after the loop.
	Object *obj = memnew(Object);
	struct Row {
		const char *what;
		Variant value;
		bool truth;
		bool valid;
	};
	const Row rows[] = {
		{ "nil", Variant(), false, true },
		{ "true", true, true, true },
		{ "false", false, false, true },
		{ "int 0", 0, false, true },
		{ "int -1", -1, true, true },
		{ "real 0.0", 0.0, false, true },
		{ "real -0.0", -0.0, false, true },
		{ "real NaN", (double)NAN, true, true },
		{ "real 0.5", 0.5, true, true },
		{ "empty string", "", false, true },
		{ "string 0", "0", true, true },
		{ "empty path", NodePath(), false, true },
		{ "path a", NodePath("a"), true, true },
		{ "empty rid", RID(), false, true },
		{ "rid", sample_rid(), true, true },
		{ "null object", (const Object *)nullptr, false, true },
		{ "object", (const Object *)obj, true, true },
		{ "empty RefPtr", RefPtr(), false, true },
		{ "vector2 (1, 1)", Vector2(1, 1), false, false },
		{ "array with elements", arr({ 1 }), false, false },
		{ "dictionary", Dictionary(), false, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		// Starts as the opposite of the expected flag, so a booleanize that leaves it unwritten
		// fails the check below.
		bool valid = !r.valid;
		EXPECT_EQ(r.value.booleanize(valid), r.truth);
		EXPECT_EQ(valid, r.valid);
		// The bool operator cannot report validity, so a type without a truth value reads as plain
		// false here.
		EXPECT_EQ((bool)r.value, r.truth);
	}
	memdelete(obj);
}

// Types without a truth value, whatever they hold, are false and invalid.
TEST(VariantCompare, TypesWithoutTruth) {
	std::vector<Variant> s = sample_values();
	// This list is kept by hand: unlike the sweeps that run to VARIANT_MAX, it does not pick up a
	// newly added type.
	const int without[] = { V::VECTOR2, V::RECT2, V::VECTOR3, V::MATRIX32, V::PLANE, V::QUAT, V::_AABB, V::MATRIX3,
		V::TRANSFORM, V::COLOR, V::IMAGE, V::INPUT_EVENT, V::DICTIONARY, V::ARRAY, V::RAW_ARRAY, V::INT_ARRAY,
		V::REAL_ARRAY, V::STRING_ARRAY, V::VECTOR2_ARRAY, V::VECTOR3_ARRAY, V::COLOR_ARRAY };
	for (int t : without) {
		SCOPED_TRACE(type_name(t));
		// Starts true, so only a write by booleanize can clear it.
		bool valid = true;
		EXPECT_FALSE(s[t].booleanize(valid));
		EXPECT_FALSE(valid);
		EXPECT_FALSE((bool)s[t]);
	}
}

// Values of different types are never equal; each sample equals its copy.
TEST(VariantCompare, EqualityAcrossAllTypes) {
	std::vector<Variant> s = sample_values();
	for (int a = 0; a < V::VARIANT_MAX; a++)
		for (int b = 0; b < V::VARIANT_MAX; b++) {
			SCOPED_TRACE(type_name(a) + " == " + type_name(b));
			// A copy, not a second set of samples: a dictionary equals its copy but not another
			// empty dictionary, so separately built samples would fail where a == b.
			Variant copy = s[b];
			EXPECT_EQ(s[a] == copy, a == b);
		}
}

TEST(VariantCompare, Equality) {
	// Both sides of one row are copies of this dictionary. Dictionaries compare by body and not by
	// content, which is why two separate empty ones are unequal.
	Dictionary d(true);
	// The rule of no promotion reaches into arrays too, so [1] differs from [1.0]. REAL values
	// follow the floating-point rules: -0.0 equals 0.0, and NaN differs from itself.
	struct Row {
		const char *what;
		Variant a, b;
		bool equal;
	};
	const Row rows[] = {
		{ "int 1, real 1.0: no promotion", 1, 1.0, false },
		{ "bool true, int 1", true, 1, false },
		{ "nil, null object", Variant(), (const Object *)nullptr, false },
		{ "null object, nil", (const Object *)nullptr, Variant(), false },
		{ "nil, nil", Variant(), Variant(), true },
		{ "int 2, int 2", 2, 2, true },
		{ "int 2, int 3", 2, 3, false },
		{ "real NaN, itself", (double)NAN, (double)NAN, false },
		{ "real -0.0, 0.0", -0.0, 0.0, true },
		{ "strings", "abc", "abc", true },
		{ "strings differing in case", "abc", "ABC", false },
		{ "vector2", Vector2(1, 2), Vector2(1, 2), true },
		{ "vector2 differing", Vector2(1, 2), Vector2(1, 3), false },
		{ "arrays, equal elements", arr({ 1, 2 }), arr({ 1, 2 }), true },
		{ "arrays, int and real elements", arr({ 1 }), arr({ 1.0 }), false },
		{ "dictionary and a copy of it", d, d, true },
		{ "two empty dictionaries", Dictionary(), Dictionary(), false },
		{ "int arrays", dvec<int>({ 1, 2 }), dvec<int>({ 1, 2 }), true },
		{ "int arrays differing", dvec<int>({ 1, 2 }), dvec<int>({ 1, 3 }), false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_EQ(r.a == r.b, r.equal);
	}
}

// Different types order by type number, whatever the values.
TEST(VariantCompare, OrderAcrossAllTypes) {
	std::vector<Variant> s = sample_values();
	for (int a = 0; a < V::VARIANT_MAX; a++)
		for (int b = 0; b < V::VARIANT_MAX; b++) {
			if (a == b)
				continue;
			SCOPED_TRACE(type_name(a) + " < " + type_name(b));
			// Each pair is visited in both orders, so exactly one of the two comparisons must
			// hold.
			EXPECT_EQ(s[a] < s[b], a < b);
		}
}

// Within one type the values decide, if the type has an order at all. Vector2 compares x first, so
// (1, 5) comes before (2, 0) although its y is larger. Two different Rect2 values give false both
// ways, so a false result does not mean greater or equal.
TEST(VariantCompare, Order) {
	struct Row {
		const char *what;
		Variant a, b;
		bool less;
	};
	const Row rows[] = {
		{ "int 5 < real 1.0: by type", 5, 1.0, true },
		{ "real 1.0 < int 5: by type", 1.0, 5, false },
		{ "nil < int", Variant(), -100, true },
		{ "int 1 < int 2", 1, 2, true },
		{ "int 2 < int 1", 2, 1, false },
		{ "int 2 < int 2", 2, 2, false },
		{ "string a < b", "a", "b", true },
		{ "string b < a", "b", "a", false },
		{ "vector2 (1, 5) < (2, 0)", Vector2(1, 5), Vector2(2, 0), true },
		{ "rect2 one way", Rect2(0, 0, 1, 1), Rect2(1, 1, 2, 2), false },
		{ "rect2 other way", Rect2(1, 1, 2, 2), Rect2(0, 0, 1, 1), false },
		{ "nil < nil", Variant(), Variant(), false },
		{ "color < color", Color(0, 0, 0), Color(1, 1, 1), false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_EQ(r.a < r.b, r.less);
	}
}

TEST(VariantCompare, IsZero) {
	Object *obj = memnew(Object);
	// Matrix32() is the identity, so both axes are cleared to get a matrix of zeros; the origin is
	// zero already.
	Matrix32 zero_matrix32;
	zero_matrix32.elements[0] = Vector2();
	zero_matrix32.elements[1] = Vector2();
	InputEvent key;
	// The type alone makes the event differ from the default, whose type is NONE.
	key.type = InputEvent::KEY;
	// Zero here means equal to the type's default, not made of zeros: the identity matrix and
	// opaque black count as zero, while an all-zero matrix or color does not.
	struct Row {
		const char *what;
		Variant value;
		bool zero;
	};
	const Row rows[] = {
		// Each type's default.
		{ "nil", Variant(), true },
		{ "false", false, true },
		{ "int 0", 0, true },
		{ "real 0", 0.0, true },
		{ "real -0.0", -0.0, true },
		{ "empty string", String(), true },
		{ "vector2", Vector2(), true },
		{ "rect2", Rect2(), true },
		{ "vector3", Vector3(), true },
		{ "identity matrix32", Matrix32(), true },
		{ "plane", Plane(), true },
		{ "quat (0, 0, 0, 1)", Quat(0, 0, 0, 1), true },
		{ "aabb", AABB(), true },
		{ "identity matrix3", Matrix3(), true },
		{ "identity transform", Transform(), true },
		{ "opaque black", Color(), true },
		{ "empty image", Image(), true },
		{ "empty path", NodePath(), true },
		{ "empty rid", RID(), true },
		{ "null object", (const Object *)nullptr, true },
		{ "event of type NONE", InputEvent(), true },
		{ "empty dictionary", Dictionary(), true },
		{ "empty array", Array(), true },
		{ "raw array", DVector<uint8_t>(), true },
		{ "int array", DVector<int>(), true },
		{ "real array", DVector<float>(), true },
		{ "string array", DVector<String>(), true },
		{ "vector2 array", DVector<Vector2>(), true },
		{ "vector3 array", DVector<Vector3>(), true },
		{ "color array", DVector<Color>(), true },
		// Anything else.
		{ "true", true, false },
		{ "int 1", 1, false },
		{ "real NaN", (double)NAN, false },
		{ "string", "0", false },
		{ "vector3 with NaN", Vector3(0, NAN, 0), false },
		{ "all-zero matrix32", zero_matrix32, false },
		{ "all-zero quat", Quat(0, 0, 0, 0), false },
		{ "all-zero color", Color(0, 0, 0, 0), false },
		{ "object", (const Object *)obj, false },
		{ "key event", key, false },
		{ "array with an element", arr({ Variant() }), false },
		{ "int array with an element", dvec<int>({ 0 }), false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_EQ(r.value.is_zero(), r.zero);
	}
	// Every non-neutral sample is not zero.
	std::vector<Variant> s = sample_values();
	// Starts at 1 because type 0 is NIL, whose only value is its default.
	for (int t = 1; t < V::VARIANT_MAX; t++) {
		if (t == V::OBJECT || t == V::DICTIONARY)
			continue; // those samples are the neutral values
		SCOPED_TRACE(type_name(t));
		EXPECT_FALSE(s[t].is_zero());
	}
	memdelete(obj);
}
