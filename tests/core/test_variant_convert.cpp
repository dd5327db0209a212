/*************************************************************************/
/*  test_variant_convert.cpp                                             */
/*************************************************************************/

// Conversions of a Variant to every target type: numbers, math values,
// handles, containers, typed arrays into one another, the other array forms,
// and the can_convert predicates. Sources that do not convert must give the
// target's neutral value, so most targets are swept over one value of every
// type.

#include "core/image.h"
#include "core/io/ip_address.h"
#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/variant.h"

#include "support/test_env.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <math.h>
#include <string.h>

using namespace varlo_test;

// Converts Variants to C++ types and compares the results with values written by hand or taken
// from the samples. Most targets go through sweep(), which tries one sample of every type, expects
// a listed result from the few sources that convert and the neutral value from the rest. Tables
// cover numbers and addresses, and two small classes act as objects that own a RID. The last test
// checks can_convert and can_convert_strict, which answer independently of the conversions: both
// accept MATRIX32 to TRANSFORM, yet that conversion gives the identity.
typedef Variant V;

// ---- Numbers ---------------------------------------------------------------

static bool same_bits(double a, double b) {
	// Comparing bytes keeps -0.0 apart from 0.0, which == would treat as equal. NaN needs the
	// second test, because two NaN values may differ in their bits.
	return memcmp(&a, &b, sizeof(double)) == 0 || (isnan(a) && isnan(b));
}
// A separate overload, so float results are compared in single precision and not widened to double
// first.
static bool same_bits(float a, float b) {
	return memcmp(&a, &b, sizeof(float)) == 0 || (isnan(a) && isnan(b));
}

// Narrow integer targets keep the low bits: 70000 - 65536 = 4464 in 16 bits, and 70000 - 273 * 256
// = 112 in 8 bits. Reals are first cut toward zero, so -3.9 becomes -3, which reads as 65533 in an
// unsigned short and 253 in an unsigned char.
TEST(VariantConvert, Numbers) {
	struct Row {
		const char *what;
		Variant v;
		int i;
		unsigned int u;
		int64_t i64;
		uint64_t u64;
		short s;
		unsigned short us;
		signed char sc;
		unsigned char uc;
		float f;
		double d;
	};
	const double nan = NAN;
	// For reals out of range, the short and char columns are the low bits of the saturated int:
	// INT32_MAX ends in ones and gives -1, 65535 or 255, while INT32_MIN ends in zeros and gives
	// 0. The unsigned int for 1e10 is 10000000000 - 2 * 4294967296 = 1410065408.
	const Row rows[] = {
		{ "bool true", true, 1, 1, 1, 1, 1, 1, 1, 1, 1.0f, 1.0 },
		{ "bool false", false, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0 },
		{ "int 300", 300, 300, 300, 300, 300, 300, 300, 44, 44, 300.0f, 300.0 },
		{ "int -1", -1, -1, 4294967295u, -1, UINT64_MAX, -1, 65535, -1, 255, -1.0f, -1.0 },
		{ "int 70000", 70000, 70000, 70000, 70000, 70000, 4464, 4464, 112, 112, 70000.0f, 70000.0 },
		// The double goes through single precision.
		{ "int 16777217", 16777217, 16777217, 16777217, 16777217, 16777217, 1, 1, 1, 1, 16777216.0f, 16777216.0 },
		{ "real 3.9", 3.9, 3, 3, 3, 3, 3, 3, 3, 3, 3.9f, 3.9 },
		{ "real -3.9", -3.9, -3, 4294967293u, -3, UINT64_MAX - 2, -3, 65533, -3, 253, -3.9f, -3.9 },
		{ "real 300.7", 300.7, 300, 300, 300, 300, 300, 300, 44, 44, 300.7f, 300.7 },
		{ "real 16777217", 16777217.0, 16777217, 16777217, 16777217, 16777217, 1, 1, 1, 1, 16777216.0f, 16777217.0 },
		// Out of range: saturated truncations (unsigned int: low bits of the 64-bit one).
		{ "real 1e10", 1e10, INT32_MAX, 1410065408u, 10000000000LL, 10000000000ULL, -1, 65535, -1, 255, 1e10f, 1e10 },
		{ "real 1e30", 1e30, INT32_MAX, 4294967295u, INT64_MAX, UINT64_MAX, -1, 65535, -1, 255, 1e30f, 1e30 },
		{ "real -1e30", -1e30, INT32_MIN, 0, INT64_MIN, 9223372036854775808ULL, 0, 0, 0, 0, -1e30f, -1e30 },
		{ "real NaN", nan, 0, 0, 0, 0, 0, 0, 0, 0, (float)nan, nan },
		{ "string 12abc", "12abc", 12, 12, 12, 12, 12, 12, 12, 12, 12.0f, 12.0 },
		{ "string 3.9", "3.9", 3, 3, 3, 3, 3, 3, 3, 3, 3.9f, 3.9 },
		{ "string -5", "-5", -5, 4294967291u, -5, UINT64_MAX - 4, -5, 65531, -5, 251, -5.0f, -5.0 },
		{ "string empty", "", 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0 },
		{ "nil", Variant(), 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0 },
		{ "vector2", Vector2(1, 2), 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0 },
		{ "int array", dvec<int>({ 1 }), 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_EQ((int)r.v, r.i);
		EXPECT_EQ((unsigned int)r.v, r.u);
		EXPECT_EQ((int64_t)r.v, r.i64);
		EXPECT_EQ((uint64_t)r.v, r.u64);
		EXPECT_EQ((short)r.v, r.s);
		EXPECT_EQ((unsigned short)r.v, r.us);
		EXPECT_EQ((signed char)r.v, r.sc);
		EXPECT_EQ((unsigned char)r.v, r.uc);
		// CharType has no column of its own; it must match the unsigned int result cast to
		// CharType.
		EXPECT_EQ((CharType)r.v, (CharType)r.u);
		// EXPECT_EQ would fail on the NaN row, since NaN is unequal to itself, so both
		// floating-point results go through same_bits.
		EXPECT_TRUE(same_bits((float)r.v, r.f)) << (float)r.v;
		EXPECT_TRUE(same_bits((double)r.v, r.d)) << (double)r.v;
	}
}

// ---- Sweeps over one value of every type ----------------------------------

// Converts the sample s[t] for every type t and expects `neutral` except where `special`
// names the source type. Results and expectations are compared as Variants.
static void sweep(const std::vector<Variant> &s, const char *p_target, const std::function<Variant(const Variant &)> &p_convert,
		const Variant &p_neutral, const std::map<Variant::Type, Variant> &p_special) {
	// The type number is also the index into s, so the samples must be complete and in type order.
	for (int t = 0; t < V::VARIANT_MAX; t++) {
		SCOPED_TRACE(std::string(p_target) + " from " + V::get_type_name((V::Type)t).utf8().get_data());
		auto it = p_special.find((V::Type)t);
		// Refers to one of the caller's values without copying it. A source missing from the map
		// is held to the neutral value, so a newly supported conversion fails here until it gets
		// an entry.
		const Variant &expected = it == p_special.end() ? p_neutral : it->second;
		// The message is evaluated only when the check fails, so the second conversion does not
		// run on success.
		EXPECT_TRUE(same_variant(p_convert(s[t]), expected)) << ::testing::PrintToString(p_convert(s[t]));
	}
}

TEST(VariantConvert, MathValues) {
	std::vector<Variant> s = sample_values();
	// Negating y and z is a half turn about the x axis, which is why the quaternion (1, 0, 0, 0)
	// describes the same rotation.
	const Matrix3 flip_yz(1, 0, 0, 0, -1, 0, 0, 0, -1); // the MATRIX3 sample; Quat(1, 0, 0, 0) as a matrix
	const Transform t = sample_transform();
	// The 2D matrix expected from the sample transform: elements 0 and 1 are the axes and element
	// 2 is the origin, each with only its x and y parts.
	Matrix32 from_transform;
	from_transform.elements[0] = Vector2(1, 4);
	from_transform.elements[1] = Vector2(2, 5);
	from_transform.elements[2] = Vector2(10, 11);

	// A VECTOR3 loses its z here, but the reverse does not hold: the Vector3 sweep below expects
	// the neutral value from a VECTOR2.
	sweep(s, "Vector2", [](const Variant &v) { return Variant(Vector2(v)); }, Vector2(),
			{ { V::VECTOR2, Vector2(1, 2) }, { V::VECTOR3, Vector2(1, 2) } });
	sweep(s, "Rect2", [](const Variant &v) { return Variant(Rect2(v)); }, Rect2(), { { V::RECT2, Rect2(1, 2, 3, 4) } });
	sweep(s, "Vector3", [](const Variant &v) { return Variant(Vector3(v)); }, Vector3(), { { V::VECTOR3, Vector3(1, 2, 3) } });
	sweep(s, "Plane", [](const Variant &v) { return Variant(Plane(v)); }, Plane(), { { V::PLANE, Plane(1, 2, 3, 4) } });
	sweep(s, "AABB", [](const Variant &v) { return Variant(AABB(v)); }, AABB(),
			{ { V::_AABB, AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) } });
	// The quaternion expected from a TRANSFORM is computed from the basis of the same sample, so
	// it follows the sample if that changes.
	sweep(s, "Quat", [](const Variant &v) { return Variant(Quat(v)); }, Quat(),
			{ { V::QUAT, Quat(1, 0, 0, 0) }, { V::MATRIX3, Quat(1, 0, 0, 0) }, { V::TRANSFORM, t.basis.operator Quat() } });
	// QUAT and MATRIX3 convert into each other, and a TRANSFORM gives its basis while its origin
	// is dropped.
	sweep(s, "Matrix3", [](const Variant &v) { return Variant(Matrix3(v)); }, Matrix3(),
			{ { V::MATRIX3, flip_yz }, { V::QUAT, flip_yz }, { V::TRANSFORM, t.basis } });
	// A MATRIX32 has no rule into a Transform: identity like every other source.
	sweep(s, "Transform", [](const Variant &v) { return Variant(Transform(v)); }, Transform(),
			{ { V::TRANSFORM, t }, { V::MATRIX3, Transform(flip_yz, Vector3()) }, { V::QUAT, Transform(flip_yz, Vector3()) } });
	sweep(s, "Matrix32", [](const Variant &v) { return Variant(Matrix32(v)); }, Matrix32(),
			{ { V::MATRIX32, sample_matrix32() }, { V::TRANSFORM, from_transform } });
	// Both predicates accept STRING and INT for COLOR, the conversion does not.
	sweep(s, "Color", [](const Variant &v) { return Variant(Color(v)); }, Color(0, 0, 0, 1),
			{ { V::COLOR, Color(0.5, 0.25, 1, 0.75) } });
}

TEST(VariantConvert, HandlesAndRecords) {
	std::vector<Variant> s = sample_values();
	// A STRING is parsed as a path, so the text sample and the path sample must give the same
	// NodePath.
	sweep(s, "NodePath", [](const Variant &v) { return Variant(NodePath(v)); }, NodePath(),
			{ { V::NODE_PATH, NodePath("a/b") }, { V::STRING, NodePath("a/b") } });
	sweep(s, "RID", [](const Variant &v) { return Variant(RID(v)); }, RID(), { { V::_RID, sample_rid() } });
	// The inner cast runs the conversion under test, and the outer one gives the const pointer
	// from which the Variant is built. No source is listed because the OBJECT sample is itself
	// null; objects that exist are covered by RidFromObjects.
	sweep(s, "Object*", [](const Variant &v) { return Variant((const Object *)(Object *)v); }, (const Object *)nullptr, {});
	sweep(s, "InputEvent", [](const Variant &v) { return Variant(InputEvent(v)); }, InputEvent(),
			{ { V::INPUT_EVENT, sample_input_event() } });
	sweep(s, "Image", [](const Variant &v) { return Variant(Image(v)); }, Image(), { { V::IMAGE, s[V::IMAGE] } });
	sweep(s, "RefPtr", [](const Variant &v) { return Variant(RefPtr(v)); }, RefPtr(), {});
}

// Enumerations are reached through the integer value: "3" is parsed to 3, and 1.5 is cut to 1,
// which is VERTICAL. The values used here all name an existing enumerator.
TEST(VariantConvert, EnumerationsInRange) {
	EXPECT_EQ((Margin)Variant(2), MARGIN_RIGHT);
	EXPECT_EQ((Margin)Variant("3"), MARGIN_BOTTOM);
	EXPECT_EQ((Orientation)Variant(1.5), VERTICAL);
}

// A container converts to itself by sharing; everything else gives a new,
// empty, unshared container.
TEST(VariantConvert, Containers) {
	std::vector<Variant> s = sample_values();
	for (int t = 0; t < V::VARIANT_MAX; t++) {
		SCOPED_TRACE(V::get_type_name((V::Type)t).utf8().get_data());
		Dictionary d = s[t];
		if (t == V::DICTIONARY) {
			// Dictionary equality compares bodies, so this holds only if both conversions hand out
			// the body kept in the sample; two fresh empty dictionaries would be unequal.
			EXPECT_TRUE(d == Dictionary(s[t])); // the same body
		} else {
			EXPECT_EQ(d.size(), 0);
			EXPECT_FALSE(d.is_shared());
		}
		Array a = s[t];
		// Holds for the ARRAY sample too, because that one was not built as shared.
		EXPECT_FALSE(a.is_shared());
		// Types numbered from ARRAY upward are the array types, which do have elements to hand
		// over; ArraysIntoOneAnother checks their contents.
		if (t < V::ARRAY) {
			EXPECT_EQ(a.size(), 0);
		}
	}
	Array shared(true);
	shared.push_back(1);
	Array back = Variant(shared);
	EXPECT_TRUE(back == shared); // a shared body stays shared
}

// Every array form into every other: the samples are ARRAY [1, "x", 2.5],
// RAW [1, 200], INT [1, 300], REAL [2.5, -1.5], STRING ["1", "x"],
// VECTOR2 [(1, 2)], VECTOR3 [(1, 2, 3)], COLOR [(0.5, 0.25, 1, 0.75)].
TEST(VariantConvert, ArraysIntoOneAnother) {
	std::vector<Variant> s = sample_values();
	const Color c(0.5, 0.25, 1, 0.75);
	// Color() is opaque black, so this is what an element that is not a color turns into.
	const Color black(0, 0, 0, 1);

	// Each element is wrapped in a Variant of its own kind: bytes and ints become INT, floats
	// become REAL, and the others keep their type.
	sweep(s, "Array", [](const Variant &v) { return Variant(Array(v)); }, Array(),
			{ { V::ARRAY, s[V::ARRAY] },
					{ V::RAW_ARRAY, arr({ 1, 200 }) },
					{ V::INT_ARRAY, arr({ 1, 300 }) },
					{ V::REAL_ARRAY, arr({ 2.5, -1.5 }) },
					{ V::STRING_ARRAY, arr({ "1", "x" }) },
					{ V::VECTOR2_ARRAY, arr({ Vector2(1, 2) }) },
					{ V::VECTOR3_ARRAY, arr({ Vector3(1, 2, 3) }) },
					{ V::COLOR_ARRAY, arr({ c }) } });
	// Elements are cut to 8 bits: 300 - 256 = 44, and -1.5 becomes -1, which is stored as 255.
	// Text that is no number, such as "x", gives 0, and so do vectors and colors, so the length
	// stays that of the source.
	sweep(s, "RawArray", [](const Variant &v) { return Variant(DVector<uint8_t>(v)); }, DVector<uint8_t>(),
			{ { V::ARRAY, dvec<uint8_t>({ 1, 0, 2 }) },
					{ V::RAW_ARRAY, s[V::RAW_ARRAY] },
					{ V::INT_ARRAY, dvec<uint8_t>({ 1, 44 }) },
					{ V::REAL_ARRAY, dvec<uint8_t>({ 2, 255 }) },
					{ V::STRING_ARRAY, dvec<uint8_t>({ 1, 0 }) },
					{ V::VECTOR2_ARRAY, dvec<uint8_t>({ 0 }) },
					{ V::VECTOR3_ARRAY, dvec<uint8_t>({ 0 }) },
					{ V::COLOR_ARRAY, dvec<uint8_t>({ 0 }) } });
	// Reals are cut toward zero and not rounded down, so -1.5 gives -1.
	sweep(s, "IntArray", [](const Variant &v) { return Variant(DVector<int>(v)); }, DVector<int>(),
			{ { V::ARRAY, dvec<int>({ 1, 0, 2 }) },
					{ V::RAW_ARRAY, dvec<int>({ 1, 200 }) },
					{ V::INT_ARRAY, s[V::INT_ARRAY] },
					{ V::REAL_ARRAY, dvec<int>({ 2, -1 }) },
					{ V::STRING_ARRAY, dvec<int>({ 1, 0 }) },
					{ V::VECTOR2_ARRAY, dvec<int>({ 0 }) },
					{ V::VECTOR3_ARRAY, dvec<int>({ 0 }) },
					{ V::COLOR_ARRAY, dvec<int>({ 0 }) } });
	// The ARRAY source mixes types, and each element converts by its own: 1 stays 1, "x" gives 0
	// and 2.5 is kept.
	sweep(s, "RealArray", [](const Variant &v) { return Variant(DVector<float>(v)); }, DVector<float>(),
			{ { V::ARRAY, dvec<float>({ 1, 0, 2.5f }) },
					{ V::RAW_ARRAY, dvec<float>({ 1, 200 }) },
					{ V::INT_ARRAY, dvec<float>({ 1, 300 }) },
					{ V::REAL_ARRAY, s[V::REAL_ARRAY] },
					{ V::STRING_ARRAY, dvec<float>({ 1, 0 }) },
					{ V::VECTOR2_ARRAY, dvec<float>({ 0 }) },
					{ V::VECTOR3_ARRAY, dvec<float>({ 0 }) },
					{ V::COLOR_ARRAY, dvec<float>({ 0 }) } });
	// The texts are compared exactly, and their separators differ by type: Vector3 puts a space
	// after each comma, while Vector2 and Color do not.
	sweep(s, "StringArray", [](const Variant &v) { return Variant(DVector<String>(v)); }, DVector<String>(),
			{ { V::ARRAY, dvec<String>({ "1", "x", "2.5" }) },
					{ V::RAW_ARRAY, dvec<String>({ "1", "200" }) },
					{ V::INT_ARRAY, dvec<String>({ "1", "300" }) },
					{ V::REAL_ARRAY, dvec<String>({ "2.5", "-1.5" }) },
					{ V::STRING_ARRAY, s[V::STRING_ARRAY] },
					{ V::VECTOR2_ARRAY, dvec<String>({ "1,2" }) },
					{ V::VECTOR3_ARRAY, dvec<String>({ "1, 2, 3" }) },
					{ V::COLOR_ARRAY, dvec<String>({ "0.5,0.25,1,0.75" }) } });
	// A source element without a rule still takes up a place as Vector2(), so [1, "x", 2.5] gives
	// three of them and not an empty array. Only VECTOR3 elements carry values over, without their
	// z.
	sweep(s, "Vector2Array", [](const Variant &v) { return Variant(DVector<Vector2>(v)); }, DVector<Vector2>(),
			{ { V::ARRAY, dvec<Vector2>({ Vector2(), Vector2(), Vector2() }) },
					{ V::RAW_ARRAY, dvec<Vector2>({ Vector2(), Vector2() }) },
					{ V::INT_ARRAY, dvec<Vector2>({ Vector2(), Vector2() }) },
					{ V::REAL_ARRAY, dvec<Vector2>({ Vector2(), Vector2() }) },
					{ V::STRING_ARRAY, dvec<Vector2>({ Vector2(), Vector2() }) },
					{ V::VECTOR2_ARRAY, s[V::VECTOR2_ARRAY] },
					{ V::VECTOR3_ARRAY, dvec<Vector2>({ Vector2(1, 2) }) },
					{ V::COLOR_ARRAY, dvec<Vector2>({ Vector2() }) } });
	// Vector2 elements are not widened: (1, 2) gives Vector3() and not (1, 2, 0).
	sweep(s, "Vector3Array", [](const Variant &v) { return Variant(DVector<Vector3>(v)); }, DVector<Vector3>(),
			{ { V::ARRAY, dvec<Vector3>({ Vector3(), Vector3(), Vector3() }) },
					{ V::RAW_ARRAY, dvec<Vector3>({ Vector3(), Vector3() }) },
					{ V::INT_ARRAY, dvec<Vector3>({ Vector3(), Vector3() }) },
					{ V::REAL_ARRAY, dvec<Vector3>({ Vector3(), Vector3() }) },
					{ V::STRING_ARRAY, dvec<Vector3>({ Vector3(), Vector3() }) },
					{ V::VECTOR2_ARRAY, dvec<Vector3>({ Vector3() }) },
					{ V::VECTOR3_ARRAY, s[V::VECTOR3_ARRAY] },
					{ V::COLOR_ARRAY, dvec<Vector3>({ Vector3() }) } });
	// Fallback elements are opaque black and not transparent, so their alpha is 1.
	sweep(s, "ColorArray", [](const Variant &v) { return Variant(DVector<Color>(v)); }, DVector<Color>(),
			{ { V::ARRAY, dvec<Color>({ black, black, black }) },
					{ V::RAW_ARRAY, dvec<Color>({ black, black }) },
					{ V::INT_ARRAY, dvec<Color>({ black, black }) },
					{ V::REAL_ARRAY, dvec<Color>({ black, black }) },
					{ V::STRING_ARRAY, dvec<Color>({ black, black }) },
					{ V::VECTOR2_ARRAY, dvec<Color>({ black }) },
					{ V::VECTOR3_ARRAY, dvec<Color>({ black }) },
					{ V::COLOR_ARRAY, s[V::COLOR_ARRAY] } });
}

// A conversion to the value's own typed array shares the block; any other
// builds a new one and leaves the source alone.
TEST(VariantConvert, ArrayConversionSharesOrCopies) {
	DVector<int> ints = dvec<int>({ 1, 300 });
	Variant v = ints;
	// Equal contents would not prove sharing, so the addresses of the two blocks are compared.
	EXPECT_EQ(DVector<int>(v).read().ptr(), ints.read().ptr());
	DVector<uint8_t> bytes = v;
	EXPECT_TRUE(same_dvector(bytes, dvec<uint8_t>({ 1, 44 })));
	// The source must still hold 300 after the narrowing to 44, which shows that the bytes went
	// into a block of their own.
	EXPECT_TRUE(same_dvector(ints, dvec<int>({ 1, 300 })));

	Variant mixed = arr({ 1, "x", 2.5 });
	EXPECT_TRUE(same_dvector(DVector<float>(mixed), dvec<float>({ 1, 0, 2.5f })));
	// Converting the elements to float must not change them in place, so "x" is still a string
	// here.
	EXPECT_TRUE(same_array(mixed, arr({ 1, "x", 2.5 })));
}

// Covers the Vector<> targets and the element types that have no typed array in Variant, RID and
// Plane. The size is asserted before any indexing, so a result that is too short ends the test
// instead of being read past its end.
TEST(VariantConvert, OtherArrayForms) {
	Variant ints = dvec<int>({ 1, 300 });
	Vector<Variant> vars = ints;
	ASSERT_EQ(vars.size(), 2);
	EXPECT_TRUE(same_variant(vars[1], 300));
	// NIL is no array, so it gives an empty vector and not a vector with one NIL element.
	EXPECT_EQ(Vector<Variant>(Variant()).size(), 0);

	// The elements follow the same rules as for DVector targets, so 300 is again cut to 44.
	Vector<uint8_t> bytes = ints;
	ASSERT_EQ(bytes.size(), 2);
	EXPECT_EQ(bytes[1], 44);
	Vector<int> from_reals = Variant(dvec<float>({ 2.5f, -1.5f }));
	ASSERT_EQ(from_reals.size(), 2);
	EXPECT_EQ(from_reals[1], -1);
	Vector<float> reals = ints;
	ASSERT_EQ(reals.size(), 2);
	EXPECT_EQ(reals[1], 300.0f);
	Vector<String> texts = Variant(dvec<String>({ "a", "b" }));
	ASSERT_EQ(texts.size(), 2);
	EXPECT_EQ(texts[1], String("b"));
	// The element type changes along with the container: the VECTOR3 source loses its z on the
	// way.
	Vector<Vector2> v2 = Variant(dvec<Vector3>({ Vector3(1, 2, 3) }));
	ASSERT_EQ(v2.size(), 1);
	EXPECT_EQ(v2[0], Vector2(1, 2));
	EXPECT_EQ(Vector<Vector2>(Variant()).size(), 0);
	Vector<Vector3> v3 = Variant(dvec<Vector3>({ Vector3(1, 2, 3) }));
	ASSERT_EQ(v3.size(), 1);
	EXPECT_EQ(v3[0], Vector3(1, 2, 3));
	Vector<Color> colors = Variant(dvec<Color>({ Color(1, 0, 0) }));
	ASSERT_EQ(colors.size(), 1);
	EXPECT_EQ(colors[0], Color(1, 0, 0));

	// A mixed source shows that elements convert one by one: those that do not fit become the
	// neutral RID or Plane and keep their place, so the plane is still found at index 2.
	Variant mixed = arr({ sample_rid(), 5, Plane(1, 2, 3, 4) });
	Vector<RID> rids = mixed;
	ASSERT_EQ(rids.size(), 3);
	EXPECT_EQ(rids[0], sample_rid());
	EXPECT_EQ(rids[1], RID());
	Vector<Plane> planes = mixed;
	ASSERT_EQ(planes.size(), 3);
	EXPECT_EQ(planes[0], Plane());
	EXPECT_EQ(planes[2], Plane(1, 2, 3, 4));
	DVector<Plane> dplanes = mixed;
	ASSERT_EQ(dplanes.size(), 3);
	EXPECT_EQ(dplanes[2], Plane(1, 2, 3, 4));
}

// Each three vertices in a row make one face, and vertices left over at the end are dropped: 7 / 3
// = 2 faces, with vertex 6 unused.
TEST(VariantConvert, VerticesToFaces) {
	DVector<Vector3> seven;
	for (int i = 0; i < 7; i++)
		seven.push_back(Vector3(i, 0, 0));
	DVector<Face3> faces = Variant(seven);
	ASSERT_EQ(faces.size(), 2);
	// Runs to 6 and not 7, because faces[2] does not exist. Vertex i belongs to face i / 3 at
	// corner i % 3, so vertex 5 is corner 2 of face 1.
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(faces[i / 3].vertex[i % 3], Vector3(i, 0, 0));
	}
	// Two vertices are too few for a face, so the result is empty.
	EXPECT_EQ(DVector<Face3>(Variant(dvec<Vector3>({ Vector3(), Vector3() }))).size(), 0);
	EXPECT_EQ(DVector<Face3>(Variant(5)).size(), 0);
}

TEST(VariantConvert, StringNames) {
	NodePath single("a");
	// Taken from the path itself, for comparison with what the conversion returns.
	StringName interned = single.get_name(0);
	EXPECT_TRUE(StringName(Variant(single)) == interned); // that very name
	EXPECT_TRUE(StringName(Variant(NodePath("a/b"))) == StringName("a/b"));
	// This path has one name but also a subname, so its full text must be used; returning its
	// first name would lose the ":b".
	EXPECT_TRUE(StringName(Variant(NodePath("a:b"))) == StringName("a:b"));
	EXPECT_TRUE(StringName(Variant("text")) == StringName("text"));
	EXPECT_TRUE(StringName(Variant()) == StringName());
	EXPECT_TRUE(StringName(Variant(12)) == StringName("12"));
}

// An object that answers get_rid with a chosen value or error.
class RidProbe : public Reference {
	OBJ_TYPE(RidProbe, Reference);

public:
	// Returned from every call, even one that reports an error, so the test can show that the
	// error decides and not the returned value.
	Variant answer;
	Variant::CallError::Error error = Variant::CallError::CALL_OK;
	// Counts calls of any method, so an unchanged count proves that the object was not asked at
	// all.
	int calls = 0;

	using Object::call;
	// Overriding one overload would hide the others inherited from Object, which is why the using
	// declaration above is needed.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		calls++;
		r_error.error = p_method == StringName("get_rid") ? error : Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return answer;
	}
};

TEST(VariantConvert, RidFromObjects) {
	RidProbe *probe = memnew(RidProbe);
	// Owns the reference that keeps the probe alive; the plain pointer in the next variable does
	// not, so this must last until the end of the test.
	Ref<RidProbe> keep(probe);
	Variant plain = (const Object *)probe;
	struct Row {
		const char *what;
		Variant answer;
		Variant::CallError::Error error;
		RID expected;
	};
	const Row rows[] = {
		{ "answers a RID", sample_rid(), Variant::CallError::CALL_OK, sample_rid() },
		{ "answers an int", 5, Variant::CallError::CALL_OK, RID() },
		{ "fails", sample_rid(), Variant::CallError::CALL_ERROR_INVALID_METHOD, RID() },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		probe->answer = r.answer;
		probe->error = r.error;
		// One capture for each row. An object that cannot answer, or answers with something other
		// than a RID, must give an empty RID without printing an error.
		OutputCapture cap;
		EXPECT_EQ(RID(plain).get_id(), r.expected.get_id());
		EXPECT_TRUE(cap.errors().empty());
	}
	// A counted value asks its RefPtr (no Resource here: empty), not the object.
	probe->answer = sample_rid();
	// The probe is set up to answer with a valid RID, so an empty result below can only mean that
	// it was not asked.
	probe->error = Variant::CallError::CALL_OK;
	// Recorded before the conversion, as the rows above have already raised the count.
	int calls = probe->calls;
	// Built from the RefPtr and not from the pointer, so this value holds a reference of its own,
	// and conversion to RID takes another route than for plain.
	Variant counted = keep.get_ref_ptr();
	EXPECT_EQ(RID(counted), RID());
	EXPECT_EQ(probe->calls, calls);
	// Both kinds of value still give the same object pointer; they differ only in whether a
	// reference can be taken back out.
	EXPECT_EQ((Object *)counted, probe);
	RefPtr rp = counted;
	EXPECT_FALSE(rp.is_null());
	EXPECT_TRUE(RefPtr(plain).is_null()); // a plain pointer carries no reference
}

// Byte, int and real arrays of exactly four elements are the octets; every
// other value goes through its text.
TEST(VariantConvert, Addresses) {
	struct Row {
		const char *what;
		Variant value;
		const char *address;
		bool reported;
	};
	const Row rows[] = {
		{ "int array of 4", dvec<int>({ 1, 2, 3, 4 }), "1.2.3.4", false },
		{ "raw array of 4", dvec<uint8_t>({ 10, 0, 0, 1 }), "10.0.0.1", false },
		{ "real array of 4, cut to 8 bits", dvec<float>({ 1.5f, 2, 3, 256 }), "1.2.3.0", false },
		{ "int array of 3", dvec<int>({ 1, 2, 3 }), "0.0.0.0", true },
		{ "text", "192.168.0.7", "192.168.0.7", false },
		{ "text of 3 parts", "1.2.3", "0.0.0.0", true },
		{ "int", 5, "0.0.0.0", true },
		{ "nil", Variant(), "0.0.0.0", true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		// Made anew for each row, so the errors of one row are not counted in the next.
		OutputCapture cap;
		IP_Address ip = r.value;
		EXPECT_EQ(String(ip), String(r.address));
		std::vector<std::string> errors = cap.errors();
		if (r.reported) {
			// An assertion, because the next line reads the first element and needs it to exist.
			ASSERT_EQ(errors.size(), 1u);
			EXPECT_EQ(errors[0], "Method/Function Failed.");
		} else
			EXPECT_TRUE(errors.empty());
	}
}

// A resource with a server handle.
class RidResource : public Resource {
	OBJ_TYPE(RidResource, Resource);

public:
	// Reached through the RefPtr of a counted value. RidProbe is a Reference but not a Resource,
	// which is why the same route gives an empty RID for it.
	RID get_rid() const override { return sample_rid(); }
};

TEST(VariantConvert, RidFromCountedResource) {
	Ref<RidResource> res = memnew(RidResource);
	Variant counted = res.get_ref_ptr();
	EXPECT_EQ(RID(counted).get_id(), sample_rid().get_id());
}

// ---- can_convert ----------------------------------------------------------

TEST(VariantConvert, CanConvert) {
	// loose is the answer of can_convert and strict that of can_convert_strict. In these rows
	// strict never accepts what loose refuses. It drops, among others, BOOL and STRING to INT, and
	// STRING is the target of only NODE_PATH besides itself.
	struct Row {
		V::Type from, to;
		bool loose, strict;
	};
	const Row rows[] = {
		{ V::INT, V::INT, true, true },
		{ V::NIL, V::NIL, true, true },
		{ V::DICTIONARY, V::NIL, true, true },
		{ V::NIL, V::OBJECT, true, true },
		{ V::NIL, V::INT, false, false },
		{ V::NIL, V::STRING, false, false },
		{ V::INT, V::BOOL, true, false },
		{ V::REAL, V::BOOL, true, false },
		{ V::STRING, V::BOOL, true, false },
		{ V::BOOL, V::INT, true, false },
		{ V::REAL, V::INT, true, true },
		{ V::STRING, V::INT, true, false },
		{ V::INT, V::REAL, true, true },
		{ V::BOOL, V::REAL, true, false },
		{ V::VECTOR2, V::REAL, false, false },
		{ V::INT, V::STRING, true, false },
		{ V::NODE_PATH, V::STRING, true, true },
		{ V::COLOR_ARRAY, V::STRING, true, false },
		{ V::OBJECT, V::STRING, false, false },
		{ V::IMAGE, V::STRING, false, false },
		{ V::TRANSFORM, V::MATRIX32, true, true },
		{ V::MATRIX3, V::MATRIX32, false, false },
		{ V::MATRIX3, V::QUAT, true, true },
		{ V::TRANSFORM, V::QUAT, false, false },
		{ V::QUAT, V::MATRIX3, true, true },
		{ V::TRANSFORM, V::MATRIX3, false, false },
		{ V::MATRIX32, V::TRANSFORM, true, true },
		{ V::QUAT, V::TRANSFORM, true, true },
		{ V::MATRIX3, V::TRANSFORM, true, true },
		{ V::STRING, V::COLOR, true, true },
		{ V::INT, V::COLOR, true, true },
		{ V::REAL, V::COLOR, false, false },
		{ V::STRING, V::NODE_PATH, true, true },
		{ V::OBJECT, V::_RID, true, true },
		{ V::INT, V::OBJECT, false, false },
		{ V::RAW_ARRAY, V::ARRAY, true, true },
		{ V::COLOR_ARRAY, V::ARRAY, true, true },
		{ V::DICTIONARY, V::ARRAY, false, false },
		{ V::ARRAY, V::INT_ARRAY, true, true },
		{ V::ARRAY, V::VECTOR3_ARRAY, true, true },
		{ V::INT_ARRAY, V::RAW_ARRAY, false, false },
		{ V::VECTOR3, V::VECTOR2, false, false },
		{ V::STRING, V::VECTOR2, false, false },
		{ V::ARRAY, V::DICTIONARY, false, false },
		{ V::STRING, V::INPUT_EVENT, false, false },
		{ V::STRING, V::IMAGE, false, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(V::get_type_name(r.from).utf8().get_data()) + " -> " + V::get_type_name(r.to).utf8().get_data());
		EXPECT_EQ(V::can_convert(r.from, r.to), r.loose);
		EXPECT_EQ(V::can_convert_strict(r.from, r.to), r.strict);
	}
	// Whole-matrix counts: every type converts to itself and to NIL; STRING
	// accepts all but OBJECT, IMAGE and NIL.
	int loose = 0, strict = 0;
	// The rows above name only chosen pairs, so the totals catch a rule added or lost anywhere
	// else. Each answer adds 0 or 1.
	for (int f = 0; f < V::VARIANT_MAX; f++)
		for (int t = 0; t < V::VARIANT_MAX; t++) {
			loose += V::can_convert((V::Type)f, (V::Type)t);
			strict += V::can_convert_strict((V::Type)f, (V::Type)t);
		}
	// 29 identities + 28 to NIL + NIL to OBJECT + listed pairs (loose:
	// 3+3+3+25+1+1+1+3+2+1+1+7+7, strict: 0+1+1+1+1+1+1+3+2+1+1+7+7).
	EXPECT_EQ(loose, 29 + 28 + 1 + 58);
	// The totals are 116 loose and 85 strict. The term 25 is the 29 types less OBJECT, IMAGE, NIL
	// and STRING itself, which counts as an identity; each 7 stands for the typed arrays, once
	// into ARRAY and once out of it. A new type or rule changes these sums.
	EXPECT_EQ(strict, 29 + 28 + 1 + 27);
}
