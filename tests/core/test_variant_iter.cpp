/*************************************************************************/
/*  test_variant_iter.cpp                                                */
/*************************************************************************/
#include "core/core_string_names.h"
#include "core/object.h"
#include "support/test_env.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

using varlo_test::arr;
using varlo_test::dvec;
using varlo_test::OutputCapture;
using varlo_test::same_variant;

namespace {

using varlo_test::str;

// Walks p_value the way a for loop does: init, then get and next while the
// answer is true. Fails the test when a step reports invalid.
std::vector<Variant> walk(const Variant &p_value) {
	std::vector<Variant> items;
	Variant iter;
	bool valid = false;
	// The iterator starts as NIL, and valid starts false, so the first check passes only if
	// iter_init itself sets the flag.
	bool more = p_value.iter_init(iter, valid);
	EXPECT_TRUE(valid);
	// The cap of 1000 items ends the loop even when iter_next keeps answering true. The caller
	// then fails on the item count instead of hanging.
	while (more && items.size() < 1000) {
		items.push_back(p_value.iter_get(iter, valid));
		EXPECT_TRUE(valid);
		more = p_value.iter_next(iter, valid);
		EXPECT_TRUE(valid);
	}
	return items;
}

void expect_items(const std::vector<Variant> &p_got, const std::vector<Variant> &p_expected) {
	// A failed ASSERT returns from this helper alone, which keeps the indexing below inside both
	// vectors. The calling test goes on with its next row.
	ASSERT_EQ(p_got.size(), p_expected.size());
	for (size_t i = 0; i < p_got.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_TRUE(same_variant(p_got[i], p_expected[i])) << ::testing::PrintToString(p_got[i]);
	}
}

// A scripted-style iterable: counts from 0 below `limit` in steps of 1 and
// yields ten times the count. `mode` breaks the protocol on purpose.
class Counter : public Object {
	OBJ_TYPE(Counter, Object);

public:
	// Both broken modes leave the state array with a length other than one, which is what the
	// caller must notice.
	enum Mode {
		WELL_BEHAVED,
		EMPTIES_ARRAY, // _iter_init removes the iterator from its array
		GROWS_ARRAY, // _iter_next appends to its array
	};
	int limit = 3;
	Mode mode = WELL_BEHAVED;

	// The init and next calls get an array whose element 0 is the iterator, while _iter_get gets
	// the bare iterator. With limit 3, init stores 0, and next stores 1, 2 and then 3, where 3 < 3
	// answers false. The values read on the way are 0, 10 and 20.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		const CoreStringNames *names = CoreStringNames::get_singleton();
		r_error.error = Variant::CallError::CALL_OK;
		if (p_method == names->_iter_init || p_method == names->_iter_next) {
			Array state = *p_args[0]; // shared with the caller
			int next = p_method == names->_iter_init ? 0 : int(state[0]) + 1;
			// The new count is stored before the limit is tested, so element 0 has moved even when
			// the answer is false. With limit 0, init leaves 0 in the array and still reports the
			// end.
			state[0] = next;
			if (mode == EMPTIES_ARRAY && p_method == names->_iter_init)
				state.clear();
			if (mode == GROWS_ARRAY && p_method == names->_iter_next)
				state.push_back(1);
			return next < limit;
		}
		if (p_method == names->_iter_get)
			return int(*p_args[0]) * 10;
		// Other method names go to the base class, which may replace the CALL_OK set above with an
		// error of its own.
		return Object::call(p_method, p_args, p_argcount, r_error);
	}
};

// The test environment has started the core (type registry, core names).
class VariantIterTest : public ::testing::Test {};

TEST_F(VariantIterTest, WalksArraysAndTypedArraysInOrder) {
	// These components are sums of powers of two, so they are exact as floats and compare without
	// rounding.
	const Color col(0.5f, 0.25f, 1, 0.75f);
	struct Row {
		const char *label;
		Variant value;
		std::vector<Variant> items;
	} rows[] = {
		{ "array", arr({ 5, "x", 2.5 }), { 5, "x", 2.5 } },
		{ "raw array", dvec<uint8_t>({ 0, 200, 255 }), { 0, 200, 255 } },
		{ "int array", dvec<int>({ -1, 300 }), { -1, 300 } },
		{ "real array", dvec<float>({ 2.5f, -1.5f }), { 2.5, -1.5 } },
		{ "string array", dvec<String>({ "a", "" }), { "a", "" } },
		{ "vector2 array", dvec<Vector2>({ Vector2(1, 2) }), { Vector2(1, 2) } },
		{ "vector3 array", dvec<Vector3>({ Vector3(1, 2, 3), Vector3() }), { Vector3(1, 2, 3), Vector3() } },
		{ "color array", dvec<Color>({ col }), { col } },
		{ "empty array", Array(), {} },
		{ "empty int array", DVector<int>(), {} },
		{ "empty dictionary", Dictionary(), {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.label);
		expect_items(walk(r.value), r.items);
	}
}

TEST_F(VariantIterTest, ArrayIteratorIsTheIndexAndStaysAtTheEnd) {
	Variant a = arr({ 5, 6 });
	// A text is no index, so this start value shows that iter_init overwrites whatever the
	// iterator held.
	Variant iter = "junk";
	bool valid = false;
	EXPECT_TRUE(a.iter_init(iter, valid));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same_variant(iter, 0));
	EXPECT_TRUE(same_variant(a.iter_get(iter, valid), 5));
	EXPECT_TRUE(a.iter_next(iter, valid));
	EXPECT_TRUE(same_variant(iter, 1));
	EXPECT_TRUE(same_variant(a.iter_get(iter, valid), 6));
	// Reaching the end is a normal answer: false with valid still true. The index stays at 1, the
	// last element, instead of moving to 2.
	EXPECT_FALSE(a.iter_next(iter, valid));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same_variant(iter, 1));

	// An empty container leaves the iterator alone.
	Variant untouched = "junk";
	EXPECT_FALSE(Variant(Array()).iter_init(untouched, valid));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same_variant(untouched, "junk"));
}

TEST_F(VariantIterTest, IteratorAtTheLargestIndexEndsTheWalk) {
	Variant a = arr({ 1 });
	Variant iter = INT32_MAX;
	bool valid = false;
	// Adding 1 to INT32_MAX would overflow, so the end has to be found without storing an
	// incremented index.
	EXPECT_FALSE(a.iter_next(iter, valid)); // no wrap to INT32_MIN
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same_variant(iter, INT32_MAX));
}

TEST_F(VariantIterTest, DictionaryYieldsItsKeysInKeyOrder) {
	Dictionary d;
	d["a"] = 1;
	d[2] = "two";
	d[Vector2(1, 1)] = Variant();
	// The expected order is read from the dictionary itself, so the test demands that the walk
	// agrees with get_key_list, whatever order that is. The key whose value is NIL must appear
	// too.
	List<Variant> keys;
	d.get_key_list(&keys);
	std::vector<Variant> expected;
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next())
		expected.push_back(E->get());
	// Without this count, a key list that came back empty would match an empty walk and prove
	// nothing.
	ASSERT_EQ(expected.size(), 3u);
	expect_items(walk(d), expected);
}

TEST_F(VariantIterTest, OtherTypesAreNotIterable) {
	std::vector<Variant> samples = varlo_test::sample_values();
	for (const Variant &v : samples) {
		Variant::Type t = v.get_type();
		// Dictionaries and the types from ARRAY upwards can be walked, so they are left out here.
		if (t == Variant::DICTIONARY || t >= Variant::ARRAY)
			continue;
		SCOPED_TRACE(str(Variant::get_type_name(t)));
		Variant iter = 7;
		bool valid = true;
		EXPECT_FALSE(v.iter_init(iter, valid));
		EXPECT_FALSE(valid);
		// The flag is set back to true before each call, so every one of the three has to clear it
		// itself.
		valid = true;
		EXPECT_FALSE(v.iter_next(iter, valid));
		EXPECT_FALSE(valid);
		valid = true;
		EXPECT_TRUE(same_variant(v.iter_get(iter, valid), Variant()));
		EXPECT_FALSE(valid);
		EXPECT_TRUE(same_variant(iter, 7));
	}
}

TEST_F(VariantIterTest, OutOfRangeIteratorReadsNilWithTheContainersReport) {
	// All the indexed containers must give this same text, whatever their element type.
	const std::string index_report = "Condition ' p_index<0 || p_index>=size() ' is true. returned: aux";
	struct Row {
		const char *label;
		Variant value;
		Variant iter;
	} rows[] = {
		{ "array past end", arr({ 1, 2 }), 2 },
		{ "array negative", arr({ 1, 2 }), -1 },
		{ "raw array past end", dvec<uint8_t>({ 1 }), 1 },
		{ "int array negative", dvec<int>({ 1 }), -1 },
		{ "string array past end", dvec<String>({ "a" }), 5 },
		{ "color array past end", dvec<Color>({ Color() }), 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.label);
		// A fresh capture for each row makes the count of one below belong to that row alone.
		OutputCapture cap;
		bool valid = false;
		EXPECT_TRUE(same_variant(r.value.iter_get(r.iter, valid), Variant()));
		// Here valid says that the type can be iterated, not that the index was in range. A bad
		// index shows only as NIL plus the report.
		EXPECT_TRUE(valid);
		ASSERT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(cap.errors()[0], index_report);
	}
}

TEST_F(VariantIterTest, DictionaryNextWithAForeignKeyEndsWithAReport) {
	Dictionary d;
	d["a"] = 1;
	Variant v = d;
	Variant iter = "not a key";
	bool valid = false;
	OutputCapture cap;
	EXPECT_FALSE(v.iter_next(iter, valid));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same_variant(iter, "not a key"));
	ASSERT_EQ(cap.errors().size(), 1u);
	// The report quotes the return value after macro expansion, so this text depends on how the
	// compiler's headers define NULL.
	EXPECT_EQ(cap.errors()[0], "Condition ' !e ' is true. returned: __null");
}

TEST_F(VariantIterTest, ObjectsIterateThroughTheirOwnMethods) {
	Counter *c = memnew(Counter);
	Variant v = c;
	expect_items(walk(v), { 0, 10, 20 });

	c->limit = 0;
	Variant iter;
	bool valid = false;
	EXPECT_FALSE(v.iter_init(iter, valid));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same_variant(iter, 0)); // the method's element 0 is taken over
	// The Variant does not own the object, so the test frees it after the last call through v.
	memdelete(c);
}

TEST_F(VariantIterTest, BrokenObjectProtocolsAreInvalid) {
	struct Row {
		const char *label;
		Counter::Mode mode;
		bool next_step; // the break happens in iter_next rather than iter_init
	} rows[] = {
		{ "init empties the array", Counter::EMPTIES_ARRAY, false },
		{ "next grows the array", Counter::GROWS_ARRAY, true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.label);
		Counter *c = memnew(Counter);
		c->mode = r.mode;
		Variant v = c;
		Variant iter = "before";
		bool valid = false;
		// For a break in iter_next, the walk must first start properly, so that the failure below
		// can only come from the second call.
		if (r.next_step) {
			ASSERT_TRUE(v.iter_init(iter, valid));
			ASSERT_TRUE(valid);
		}
		// This is taken after any successful init. In the growing case the method has already put
		// 1 in element 0 when it appends, yet the caller's iterator must stay at 0, because a
		// broken array is not taken over.
		Variant kept = iter;
		bool more = r.next_step ? v.iter_next(iter, valid) : v.iter_init(iter, valid);
		EXPECT_FALSE(more);
		EXPECT_FALSE(valid);
		EXPECT_TRUE(same_variant(iter, kept));
		memdelete(c);
	}
}

TEST_F(VariantIterTest, ObjectsWithoutTheMethodsAndNullObjectsAreInvalid) {
	Object *plain = memnew(Object);
	struct Row {
		const char *label;
		Variant value;
	} rows[] = {
		{ "plain object", plain },
		{ "null object", (const Object *)nullptr },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.label);
		// Both rows start from valid set to true and an iterator of 1, so a call that did nothing
		// at all would fail the checks on the flag.
		Variant iter = 1;
		bool valid = true;
		EXPECT_FALSE(r.value.iter_init(iter, valid));
		EXPECT_FALSE(valid);
		valid = true;
		EXPECT_FALSE(r.value.iter_next(iter, valid));
		EXPECT_FALSE(valid);
		valid = true;
		EXPECT_TRUE(same_variant(r.value.iter_get(iter, valid), Variant()));
		EXPECT_FALSE(valid);
		EXPECT_TRUE(same_variant(iter, 1));
	}
	memdelete(plain);
}

} // namespace
