/*************************************************************************/
/*  test_variant_hash.cpp                                                */
/*************************************************************************/

// Variant::hash is a stored format: every row below is the exact value,
// worked out by hand from the djb2 recipe (h = h * 33 + input, seeds 5381
// and 5831, floats by bit pattern), not by calling the code under test.
// Then the types that hash by delegation or identity, and Variant keys in a
// HashMap.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/variant.h"

#include "support/test_env.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>

using namespace varlo_test;

namespace {

Matrix32 zero_matrix32() {
	Matrix32 m;
	m.elements[0] = m.elements[1] = m.elements[2] = Vector2();
	return m;
}

} // namespace

TEST(VariantHash, ExactValuesPerType) {
	struct Row {
		Variant value;
		uint32_t hash;
	};
	const Row rows[] = {
		{ Variant(), 0 },
		{ true, 1 },
		{ false, 0 },
		{ 1, 1 },
		{ -1, 4294967295u },
		{ 1.0, 1065353216 }, // the pattern of 1.0f
		{ 0.0, 0 },
		{ -0.0, 2147483648u },
		{ 0.1, 1036831949 },
		{ 0.1 + 1e-12, 1036831949 }, // rounds to the same float
		{ "", 5381 },
		{ "a", 177670 },
		{ "hello", 261238937 },
		{ Vector2(), 5859909 },
		{ Vector2(1, 2), 1876519493 },
		{ Rect2(1, 2, 3, 4), 1419579269 },
		{ Vector3(1, 2, 3), 2873537253u },
		{ zero_matrix32(), 1472057351 }, // seed 5831
		{ sample_matrix32(), 3579695111u },
		{ Plane(1, 2, 3, 4), 1419579269 },
		{ Quat(), 3151826821u },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), 2036191239 }, // pos and size interleaved per axis
		{ Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), 3242174119u },
		{ sample_transform(), 3419502919u }, // each row followed by its origin component
		{ Color(0.5, 0.25, 1, 0.75), 2828865413u },
		{ Image(2, 2, false, Image::FORMAT_GRAYSCALE), 0 },
		{ (const Object *)nullptr, 177573 },
		{ Array(), 177573 },
		{ arr({ 1, 2 }), 193377032 },
		{ arr({ 1, "a" }), 193554700 },
		{ arr({ arr({ 1 }) }), 11719819 },
		{ dvec<uint8_t>({}), 5381 },
		{ dvec<uint8_t>({ 1, 200 }), 5860142 },
		{ dvec<int>({}), 5381 },
		{ dvec<int>({ 1, 300 }), 1745699795 }, // bytes 01 00 00 00 2C 01 00 00
		{ dvec<int>({ -1 }), 2095923905 },
		{ dvec<float>({}), 5381 },
		{ dvec<float>({ 2.5f, -1.5f }), 3403585508u },
		{ dvec<String>({}), 5831 },
		{ dvec<String>({ "1", "x" }), 12389178 },
		{ dvec<Vector2>({}), 5831 },
		{ dvec<Vector2>({ Vector2(1, 2) }), 1877009543 },
		{ dvec<Vector2>({ Vector2(1, 2), Vector2(3, 4) }), 1953243719 },
		{ dvec<Vector3>({}), 5831 },
		{ dvec<Vector3>({ Vector3(1, 2, 3) }), 2889708903u },
		{ dvec<Color>({}), 5831 },
		{ dvec<Color>({ Color(0.5, 0.25, 1, 0.75) }), 3362529863u },
	};
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		SCOPED_TRACE("row " + std::to_string(i) + ": " + Variant::get_type_name(rows[i].value.get_type()).utf8().get_data());
		EXPECT_EQ(rows[i].value.hash(), rows[i].hash);
	}
}

TEST(VariantHash, IdentityAndDelegatedTypes) {
	const RID rid = sample_rid();
	EXPECT_EQ(Variant(rid).hash(), uint32_t(rid.get_id() + 177573u));

	Object *obj = memnew(Object);
	EXPECT_EQ(Variant((const Object *)obj).hash(), uint32_t(uintptr_t(obj) + 177573u)); // low 32 bits of the address step
	memdelete(obj);

	const NodePath path("a/b:c");
	EXPECT_EQ(Variant(path).hash(), path.hash());

	Dictionary shared(true);
	Variant held = shared;
	EXPECT_EQ(held.hash(), shared.hash());
	shared[1] = 2;
	EXPECT_EQ(held.hash(), shared.hash()); // a shared body keeps its identity

	Dictionary unshared;
	held = unshared;
	const uint32_t before = held.hash();
	unshared[1] = 2; // the write gives the handle a new body
	EXPECT_EQ(held.hash(), before);
	EXPECT_NE(Variant(unshared).hash(), before);

	// The whole zeroed record: 5381 * 33^n for an event of n bytes.
	uint32_t zeros = 5381;
	for (size_t i = 0; i < sizeof(InputEvent); i++)
		zeros *= 33;
	EXPECT_EQ(Variant(InputEvent()).hash(), zeros);
	EXPECT_NE(Variant(sample_input_event()).hash(), zeros);
}

TEST(VariantHash, SharedArrayHoldingItselfHashes) {
	Array a(true);
	a.push_back(1);
	a.push_back(a);
	// The inner occurrence counts as an empty array: (177573 * 33 + 1) * 33 + 177573.
	EXPECT_EQ(Variant(a).hash(), 193554603u);
	a.clear();
}

TEST(VariantHash, VariantKeysInAHashMap) {
	HashMap<Variant, int, VariantHasher> map;
	struct Row {
		Variant key;
		int value;
	};
	const Row rows[] = {
		{ 1, 10 },
		{ 1.0, 11 }, // a REAL key apart from the INT 1
		{ true, 12 }, // hashes like the INT 1, yet a different key
		{ "1", 13 },
		{ Vector2(1, 2), 14 },
		{ Variant(), 15 },
		{ arr({ 1, 2 }), 16 },
	};
	for (const Row &row : rows)
		map[row.key] = row.value;
	EXPECT_EQ(map.size(), sizeof(rows) / sizeof(rows[0]));
	for (const Row &row : rows) {
		SCOPED_TRACE(row.value);
		const int *found = map.getptr(row.key);
		ASSERT_NE(found, nullptr);
		EXPECT_EQ(*found, row.value);
	}
	EXPECT_EQ(map.getptr(2), nullptr);
	EXPECT_EQ(map.getptr(Vector2(2, 1)), nullptr);
	EXPECT_TRUE(map.erase(true));
	EXPECT_EQ(map.getptr(true), nullptr);
	ASSERT_NE(map.getptr(1), nullptr); // the INT 1 stays
	EXPECT_EQ(*map.getptr(1), 10);
}
