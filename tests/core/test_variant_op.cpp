/*************************************************************************/
/*  test_variant_op.cpp                                                  */
/*************************************************************************/

// Variant::evaluate: which type pairs each operator accepts (the whole
// 29 x 29 matrix per operator), then the exact results and failure reasons
// per operator, and the operator names.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/variant.h"

#include "support/test_env.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace varlo_test;

namespace {

// These are doubles. Rows that need a NaN inside a vector or a float array narrow it with
// float(NaN).
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// What r_ret holds before each evaluation: a value no row produces, so a
// result equal to it means "left untouched".
Variant untouched() {
	// Check_rows also uses this value as a marker, so a row that truly produced this plane would
	// be misread as one that leaves r_ret alone.
	return Plane(9, 9, 9, 9);
}

std::string describe(const Variant &p_value) {
	return std::string(Variant::get_type_name(p_value.get_type()).utf8().get_data()) + "(" +
			String(p_value).utf8().get_data() + ")";
}

// One evaluation and its outcome. Failing operators may still write r_ret, for example with a
// reason text, so valid and expected are stated separately.
struct OpRow {
	Variant a;
	Variant::Operator op;
	Variant b;
	bool valid;
	Variant expected; // r_ret afterwards; untouched() when it must not change
};

// Each row runs twice: r_ret first holding a plain value (which the hot
// pairs overwrite in place), then one that owns memory (general path).
void check_rows(const std::vector<OpRow> &p_rows) {
	const Variant before[] = { untouched(), Variant(dvec<int>({ 9, 9, 9 })) };
	for (size_t i = 0; i < p_rows.size(); i++) {
		const OpRow &row = p_rows[i];
		SCOPED_TRACE("row " + std::to_string(i) + ": " + describe(row.a) + " " +
				Variant::get_operator_name(row.op).utf8().get_data() + " " + describe(row.b));
		// The marker stands for whatever r_ret held at the start, not for the plane itself. In the
		// second run that is the int array {9, 9, 9}, and comparing with the plane would fail
		// although nothing was written.
		const bool keeps_ret = same_variant(row.expected, untouched());
		for (const Variant &initial : before) {
			SCOPED_TRACE("r_ret was " + describe(initial));
			Variant ret = initial;
			// Starting from the opposite of the expected answer shows that evaluate sets the flag
			// on success and on failure alike.
			bool valid = !row.valid;
			Variant::evaluate(row.op, row.a, row.b, ret, valid);
			EXPECT_EQ(valid, row.valid);
			const Variant &expected = keeps_ret ? initial : row.expected;
			EXPECT_TRUE(same_variant(ret, expected)) << "got " << describe(ret) << ", expected " << describe(expected);
		}
	}
}

// ---- The acceptance matrix ----------------------------------------------------

typedef std::set<std::pair<int, int> > Pairs;
// A list of types forms one side of a pair rule. The helpers below turn such lists into sets of
// (left, right) pairs held as plain ints.
typedef std::vector<Variant::Type> Types;

const Types NUMBERS = { Variant::BOOL, Variant::INT, Variant::REAL };
// These are the types with a truth value. The logical operators accept them on both sides, and
// OP_NOT looks only at its left operand.
const Types TRUTH = { Variant::NIL, Variant::BOOL, Variant::INT, Variant::REAL, Variant::STRING,
	Variant::NODE_PATH, Variant::_RID, Variant::OBJECT };
// The arrays with one element type. The generic ARRAY is kept apart because its rules differ: it
// can be compared with any type on its right.
const Types TYPED = { Variant::RAW_ARRAY, Variant::INT_ARRAY, Variant::REAL_ARRAY, Variant::STRING_ARRAY,
	Variant::VECTOR2_ARRAY, Variant::VECTOR3_ARRAY, Variant::COLOR_ARRAY };

Types all_types() {
	Types t;
	for (int i = 0; i < Variant::VARIANT_MAX; i++)
		t.push_back(Variant::Type(i));
	return t;
}

// Every left type is paired with every right type, so NUMBERS against NUMBERS gives 3 * 3 = 9
// pairs, among them (BOOL, REAL) and (REAL, BOOL).
Pairs cross(const Types &p_left, const Types &p_right) {
	Pairs p;
	for (Variant::Type l : p_left)
		for (Variant::Type r : p_right)
			p.insert(std::make_pair(int(l), int(r)));
	return p;
}

// Only the diagonal: each type with itself. Three types give three pairs, not nine.
Pairs same(const Types &p_types) {
	Pairs p;
	for (Variant::Type t : p_types)
		p.insert(std::make_pair(int(t), int(t)));
	return p;
}

// The union of the sets. Rules may overlap freely, since a pair such as (NIL, NIL) that several of
// them name is kept once.
Pairs join(std::initializer_list<Pairs> p_sets) {
	Pairs p;
	for (const Pairs &s : p_sets)
		p.insert(s.begin(), s.end());
	return p;
}

// Used for > and >=, which accept the pairs of < and <= with the sides exchanged. The pair
// (STRING, NODE_PATH) of < becomes (NODE_PATH, STRING) for >.
Pairs swapped(const Pairs &p_pairs) {
	Pairs p;
	for (const std::pair<int, int> &e : p_pairs)
		p.insert(std::make_pair(e.second, e.first));
	return p;
}

Pairs one(Variant::Type p_left, Variant::Type p_right) {
	return cross({ p_left }, { p_right });
}

// The pairs each operator accepts, as its tables list them.
std::vector<std::pair<Variant::Operator, Pairs> > accepted_pairs() {
	const Types ALL = all_types();
	// DICTIONARY and ARRAY on the left accept any right operand, but the reverse does not hold: an
	// ARRAY compared with an INT is valid, an INT compared with an ARRAY is not. NIL is accepted
	// on either side.
	const Pairs equal = join({ cross({ Variant::NIL }, ALL), cross(ALL, { Variant::NIL }), cross(NUMBERS, NUMBERS),
			same(ALL), one(Variant::STRING, Variant::NODE_PATH), one(Variant::NODE_PATH, Variant::STRING),
			cross({ Variant::DICTIONARY, Variant::ARRAY }, ALL) });
	// A text can be ordered before a node path but not the other way round, unlike equality, which
	// takes both directions.
	const Pairs ordered = join({ cross(NUMBERS, NUMBERS), one(Variant::STRING, Variant::STRING),
			one(Variant::STRING, Variant::NODE_PATH), same({ Variant::VECTOR2, Variant::VECTOR3, Variant::_RID, Variant::OBJECT }) });
	// Arrays have < and, through the swap, >. They have no <= or >=, which is why ordered is kept
	// without them.
	const Pairs less = join({ ordered, cross({ Variant::ARRAY }, ALL), same(TYPED) });
	const Pairs vectors = same({ Variant::VECTOR2, Variant::VECTOR3 });
	const Pairs int_int = one(Variant::INT, Variant::INT);
	// Operators with one operand list ALL on the right because that side is ignored.
	// Multiplication is not symmetric: a vector takes a BOOL factor on its right, but a BOOL on
	// the left of a vector is refused. OP_IN has no entry, as it stores false on failure and would
	// break the untouched check of the matrix test.
	return {
		{ Variant::OP_EQUAL, equal },
		{ Variant::OP_NOT_EQUAL, equal },
		{ Variant::OP_LESS, less },
		{ Variant::OP_LESS_EQUAL, ordered },
		{ Variant::OP_GREATER, swapped(less) },
		{ Variant::OP_GREATER_EQUAL, swapped(ordered) },
		{ Variant::OP_ADD, join({ cross(NUMBERS, NUMBERS), one(Variant::STRING, Variant::STRING), one(Variant::STRING, Variant::NODE_PATH), vectors, one(Variant::ARRAY, Variant::ARRAY), same(TYPED) }) },
		{ Variant::OP_SUBSTRACT, join({ cross(NUMBERS, NUMBERS), vectors }) },
		{ Variant::OP_MULTIPLY, join({ cross(NUMBERS, NUMBERS), cross({ Variant::INT, Variant::REAL }, { Variant::VECTOR2, Variant::VECTOR3 }), cross({ Variant::VECTOR2, Variant::VECTOR3 }, NUMBERS), vectors, one(Variant::MATRIX32, Variant::MATRIX32), one(Variant::MATRIX32, Variant::VECTOR2), one(Variant::MATRIX3, Variant::VECTOR3), one(Variant::MATRIX3, Variant::MATRIX3), one(Variant::TRANSFORM, Variant::VECTOR3), one(Variant::TRANSFORM, Variant::TRANSFORM) }) },
		{ Variant::OP_DIVIDE, join({ cross(NUMBERS, NUMBERS), cross({ Variant::VECTOR2, Variant::VECTOR3 }, NUMBERS), vectors }) },
		{ Variant::OP_NEGATE, cross({ Variant::BOOL, Variant::INT, Variant::REAL, Variant::VECTOR2, Variant::VECTOR3, Variant::PLANE, Variant::QUAT }, ALL) },
		{ Variant::OP_MODULE, int_int }, // STRING % x: see the loop
		{ Variant::OP_STRING_CONCAT, cross(ALL, ALL) },
		{ Variant::OP_SHIFT_LEFT, int_int },
		{ Variant::OP_SHIFT_RIGHT, int_int },
		{ Variant::OP_BIT_AND, int_int },
		{ Variant::OP_BIT_OR, int_int },
		{ Variant::OP_BIT_XOR, int_int },
		{ Variant::OP_BIT_NEGATE, cross({ Variant::INT }, ALL) },
		{ Variant::OP_AND, cross(TRUTH, TRUTH) },
		{ Variant::OP_OR, cross(TRUTH, TRUTH) },
		{ Variant::OP_XOR, cross(TRUTH, TRUTH) },
		{ Variant::OP_NOT, cross(TRUTH, ALL) },
	};
}

bool is_comparison_or_logic(Variant::Operator p_op) {
	// This relies on the order of the enumeration: the six comparisons come first, and and, or,
	// xor and not stand next to each other. An operator inserted among them would wrongly be
	// expected to give a BOOL.
	return p_op <= Variant::OP_GREATER_EQUAL || (p_op >= Variant::OP_AND && p_op <= Variant::OP_NOT);
}

} // namespace

TEST(VariantOp, EveryOperatorAcceptsExactlyItsTypePairs) {
	// The samples are indexed by type number, so the list must hold one value for each type in
	// enumeration order. The 23 listed operators are each tried on 29 * 29 = 841 pairs.
	const std::vector<Variant> samples = sample_values();
	const Variant format_error = String("not all arguments converted during string formatting");
	for (const auto &entry : accepted_pairs()) {
		const Variant::Operator op = entry.first;
		for (int ta = 0; ta < Variant::VARIANT_MAX; ta++) {
			for (int tb = 0; tb < Variant::VARIANT_MAX; tb++) {
				SCOPED_TRACE(std::string(Variant::get_operator_name(op).utf8().get_data()) + " on " +
						describe(samples[ta]) + ", " + describe(samples[tb]));
				Variant ret = untouched();
				bool valid = false;
				Variant::evaluate(op, samples[ta], samples[tb], ret, valid);

				// This relies on the typed arrays being the last types of the enumeration,
				// starting with RAW_ARRAY.
				const bool typed_left = ta >= Variant::RAW_ARRAY;
				// This case has to come first. STRING on the left is not in the pair set of
				// OP_MODULE, and the last branch would demand an untouched r_ret, whereas
				// formatting leaves its reason there.
				if (op == Variant::OP_MODULE && ta == Variant::STRING) {
					// The sample text "a/b" has no placeholder: every argument is left over.
					EXPECT_FALSE(valid);
					// The ARRAY sample must hold at least one element for this to be true: an
					// empty argument list leaves nothing over and formatting succeeds, as the
					// StringFormatting test shows with "abc".
					EXPECT_TRUE(same_variant(ret, format_error)) << describe(ret);
				} else if (entry.second.count(std::make_pair(ta, tb))) {
					EXPECT_TRUE(valid);
					// An accepted pair has to write its result. Checking the flag alone would miss
					// an operator that claims success and stores nothing.
					EXPECT_FALSE(same_variant(ret, untouched()));
					if (is_comparison_or_logic(op)) {
						EXPECT_EQ(ret.get_type(), Variant::BOOL);
					}
				} else if (op == Variant::OP_ADD && typed_left) {
					EXPECT_FALSE(valid); // a typed array plus a foreign value leaves the INT 0
					EXPECT_TRUE(same_variant(ret, Variant(0))) << describe(ret);
				} else {
					EXPECT_FALSE(valid);
					EXPECT_TRUE(same_variant(ret, untouched())) << describe(ret);
				}
			}
		}
	}
}

// ---- Comparison ----------------------------------------------------------------

TEST(VariantOp, EqualityAndInequality) {
	Object *obj = memnew(Object);
	Dictionary dict(true);
	dict[1] = 2;
	// This has the same entries as dict but a body of its own, to tell identity from contents.
	Dictionary same_entries(true);
	same_entries[1] = 2;
	struct Row {
		Variant a, b;
		bool valid;
		// Ignored when valid is false, since both operators must then leave r_ret alone.
		bool equal;
	};
	// 16777217 is 2^24 + 1, which a float cannot hold: compared in single precision it would round
	// to 16777216 and count as equal. INT 1 equals REAL 1.0 directly, but not as elements of two
	// arrays. A NaN is unequal to itself, also inside a float array.
	const Row rows[] = {
		{ Variant(), Variant(), true, true },
		{ Variant(), (const Object *)nullptr, true, true },
		{ (const Object *)nullptr, Variant(), true, true },
		{ (const Object *)obj, Variant(), true, false },
		{ Variant(), 0, true, false },
		{ 1, 1.0, true, true },
		{ true, 1, true, true },
		{ true, 1.0, true, true },
		{ true, 2, true, false },
		{ 16777217, 16777216.0, true, false }, // the INT converts to double exactly
		{ NaN, NaN, true, false },
		{ "1", 1, false, false },
		{ "ab", "ab", true, true },
		{ "a/b", NodePath("a/b"), true, true },
		{ NodePath("a/b"), "a/b", true, true },
		{ "a/b", NodePath("a/c"), true, false },
		{ NodePath("a/b"), 5, false, false },
		{ Vector2(1, 2), Vector2(1, 2), true, true },
		{ Vector2(1, 2), Vector2(1, 3), true, false },
		{ Vector2(1, 2), Vector3(1, 2, 0), false, false },
		{ Rect2(1, 2, 3, 4), Rect2(1, 2, 3, 5), true, false },
		{ Vector3(1, 2, 3), Vector3(1, 2, 3), true, true },
		{ Vector3(1, 2, 3), Vector3(1, 2, 4), true, false },
		{ sample_matrix32(), sample_matrix32(), true, true },
		{ sample_matrix32(), Matrix32(), true, false },
		{ Plane(1, 2, 3, 4), Plane(1, 2, 3, 5), true, false },
		{ Quat(1, 2, 3, 4), Quat(1, 2, 3, 4), true, true },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), AABB(Vector3(1, 2, 3), Vector3(4, 5, 7)), true, false },
		{ Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 0), true, false },
		{ sample_transform(), sample_transform(), true, true },
		{ sample_transform(), Transform(), true, false },
		{ Color(1, 0, 0, 1), Color(1, 0, 0, 0.5), true, false },
		{ sample_rid(), sample_rid(), true, true },
		{ sample_rid(), RID(), true, false },
		{ (const Object *)obj, (const Object *)obj, true, true },
		{ (const Object *)obj, (const Object *)nullptr, true, false },
		{ sample_input_event(), sample_input_event(), true, true },
		{ sample_input_event(), InputEvent(), true, false },
		{ dict, Dictionary(dict), true, true }, // a copy shares the body
		{ dict, same_entries, true, false }, // identity, not contents
		{ dict, arr({ 1 }), true, false },
		{ arr({ 1, 2 }), arr({ 1, 2 }), true, true },
		{ arr({ 1 }), arr({ 1.0 }), true, false }, // elements of different types differ
		{ arr({ 1 }), arr({ 1, 2 }), true, false },
		{ arr({ 1 }), 5, true, false },
		{ dvec<uint8_t>({ 1 }), dvec<int>({ 1 }), false, false },
		{ dvec<Vector2>({}), dvec<Vector2>({ Vector2() }), true, false },
		{ dvec<Vector2>({ Vector2(1, 2) }), dvec<Vector2>({ Vector2(1, 3) }), true, false },
		{ dvec<String>({ "a", "b" }), dvec<String>({ "a", "b" }), true, true },
		{ dvec<float>({ float(NaN) }), dvec<float>({ float(NaN) }), true, false },
		{ dvec<Color>({ Color(1, 0, 0) }), dvec<Color>({ Color(1, 0, 0) }), true, true },
	};
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		const Row &row = rows[i];
		SCOPED_TRACE("row " + std::to_string(i) + ": " + describe(row.a) + " == " + describe(row.b));
		// Inequality must be the exact opposite of equality for every valid pair, so NaN != NaN is
		// true. For an invalid pair neither operator may store an answer.
		check_rows({
				{ row.a, Variant::OP_EQUAL, row.b, row.valid, row.valid ? Variant(row.equal) : untouched() },
				{ row.a, Variant::OP_NOT_EQUAL, row.b, row.valid, row.valid ? Variant(!row.equal) : untouched() },
		});
	}
	memdelete(obj);
}

TEST(VariantOp, OrderOperators) {
	Object *first = memnew(Object);
	Object *second = memnew(Object);
	// Objects are ordered by address, and the allocator promises no order for two allocations, so
	// the handles are exchanged when needed to make the first one the lower.
	if (second < first)
		SWAP(first, second);
	const Variant o0 = (const Object *)first; // the lower address
	const Variant o1 = (const Object *)second;
	// <, <=, and > / >= as the same comparisons with the operands exchanged.
	struct Row {
		// Validity is stated for < and <= separately, because arrays accept the first and refuse
		// the second.
		Variant a, b;
		bool less_valid, less;
		bool less_equal_valid, less_equal;
	};
	// Vectors compare component by component, and the first difference decides: (1, 5) is less
	// than (2, 0). A NaN component is neither less nor equal, so with x tied and y NaN the z
	// values 0 and 5 do not count. Arrays compare their sizes first, so {9, 9} is less than {0, 0,
	// 0}, and only arrays of one size look at their elements.
	const Row rows[] = {
		{ 1, 2, true, true, true, true },
		{ 2, 1.5, true, false, true, false },
		{ 1.5, 2, true, true, true, true },
		{ false, true, true, true, true, true },
		{ true, 1, true, false, true, true },
		{ NaN, 1, true, false, true, false },
		{ 1, NaN, true, false, true, false },
		{ "a", "b", true, true, true, true },
		{ "b", "b", true, false, true, true },
		{ "a/a", NodePath("a/b"), true, true, true, true },
		{ NodePath("a/a"), "a/b", false, false, false, false },
		{ Vector2(1, 5), Vector2(2, 0), true, true, true, true },
		{ Vector2(1, 2), Vector2(1, 2), true, false, true, true },
		{ Vector3(1, 2, 3), Vector3(1, 2, 3), true, false, true, true },
		{ Vector3(1, 2, 3), Vector3(1, 3, 0), true, true, true, true },
		{ Vector3(float(NaN), 0, 0), Vector3(1, 0, 0), true, false, true, false },
		{ Vector3(1, float(NaN), 0), Vector3(1, float(NaN), 5), true, false, true, false },
		{ RID(), sample_rid(), true, true, true, true },
		{ sample_rid(), sample_rid(), true, false, true, true },
		{ o0, o1, true, true, true, true },
		{ o1, o0, true, false, true, false },
		{ Rect2(1, 2, 3, 4), Rect2(5, 6, 7, 8), false, false, false, false },
		{ Variant(), Variant(), false, false, false, false },
		{ Dictionary(), Dictionary(), false, false, false, false },
		{ arr({ 1, 2 }), arr({ 1, 3 }), true, true, false, false },
		{ arr({ 1, 3 }), arr({ 1, 2 }), true, false, false, false },
		{ arr({ 1, 2 }), arr({ 1, 2 }), true, false, false, false },
		{ arr({ 5 }), arr({ 1, 2 }), true, true, false, false }, // fewer elements first
		{ arr({ 1, 2 }), arr({ 5 }), true, false, false, false },
		{ arr({ 1 }), 5, true, false, false, false },
		{ dvec<int>({ 9, 9 }), dvec<int>({ 0, 0, 0 }), true, true, false, false },
		{ dvec<int>({ 0, 0, 0 }), dvec<int>({ 9, 9 }), true, false, false, false },
		{ dvec<int>({ 1, 2 }), dvec<int>({ 1, 3 }), true, true, false, false },
		{ dvec<int>({ 1, 2 }), dvec<int>({ 1, 2 }), true, false, false, false },
		{ dvec<Vector2>({ Vector2(1, 2) }), dvec<Vector2>({ Vector2(1, 3) }), true, true, false, false },
		{ dvec<Color>({ Color(0, 1, 0) }), dvec<Color>({ Color(0, 0.5, 1) }), true, false, false, false },
		{ dvec<uint8_t>({ 1 }), dvec<int>({ 2 }), false, false, false, false },
	};
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		const Row &row = rows[i];
		SCOPED_TRACE("row " + std::to_string(i) + ": " + describe(row.a) + " < " + describe(row.b));
		const Variant lt = row.less_valid ? Variant(row.less) : untouched();
		const Variant le = row.less_equal_valid ? Variant(row.less_equal) : untouched();
		// Each row also tests the mirrored operator: a < b and b > a must agree in both validity
		// and answer. The row with a text and a node path thus checks that a node path may stand
		// on the left of >.
		check_rows({
				{ row.a, Variant::OP_LESS, row.b, row.less_valid, lt },
				{ row.b, Variant::OP_GREATER, row.a, row.less_valid, lt },
				{ row.a, Variant::OP_LESS_EQUAL, row.b, row.less_equal_valid, le },
				{ row.b, Variant::OP_GREATER_EQUAL, row.a, row.less_equal_valid, le },
		});
	}
	// The exchange above only swapped the two pointers, so each object is still freed exactly
	// once.
	memdelete(first);
	memdelete(second);
}

// A shared array that holds itself: comparing it must end.
TEST(VariantOp, SelfHoldingArraysCompareWithoutEndlessRecursion) {
	Array a(true), b(true);
	// The arrays are shared, so the handle pushed next refers to the very body it is stored in,
	// and following it leads back to the start without end.
	a.push_back(1);
	a.push_back(a);
	b.push_back(1);
	b.push_back(b);
	Array c(true);
	c.push_back(2);
	c.push_back(c);
	// Array c differs from a in element 0, so 1 against 2 settles those rows before the nested
	// arrays are reached. The rows of a with itself and with b find no difference there and do
	// reach the nested level, where the comparison has to stop by itself and report equal.
	check_rows({
			{ a, Variant::OP_EQUAL, a, true, true },
			{ a, Variant::OP_EQUAL, b, true, true }, // the same shape all the way round
			{ a, Variant::OP_EQUAL, c, true, false },
			{ a, Variant::OP_LESS, a, true, false },
			{ a, Variant::OP_LESS, c, true, true },
			{ c, Variant::OP_LESS, a, true, false },
	});
	a.clear(); // break the cycles so the bodies are freed
	b.clear();
	c.clear();
}

TEST(VariantOp, LogicalOperators) {
	// Both operands need a truth value even when the first already decides, so false and a vector
	// is invalid. NIL, zero of either sign, the empty text, the empty path and the empty RID count
	// as false. A NaN is not zero and counts as true, so its negation is false.
	check_rows({
			{ false, Variant::OP_AND, Vector2(), false, untouched() }, // no short circuit
			{ Vector2(), Variant::OP_AND, true, false, untouched() },
			{ true, Variant::OP_AND, 1, true, true },
			{ true, Variant::OP_AND, 0.0, true, false },
			{ true, Variant::OP_OR, Variant(), true, true },
			{ Variant(), Variant::OP_OR, "", true, false },
			{ 0, Variant::OP_XOR, "a", true, true },
			{ 1, Variant::OP_XOR, "a", true, false },
			{ NodePath("a"), Variant::OP_AND, sample_rid(), true, true },
			{ NodePath(), Variant::OP_OR, RID(), true, false },
			{ "", Variant::OP_NOT, Variant(), true, true },
			{ -0.0, Variant::OP_NOT, Variant(), true, true },
			{ NaN, Variant::OP_NOT, Variant(), true, false },
			{ arr({ 1 }), Variant::OP_NOT, Variant(), false, untouched() },
	});
}

// ---- Arithmetic ------------------------------------------------------------------

TEST(VariantOp, AddAndSubstract) {
	Array shared(true);
	shared.push_back(1);
	// Two BOOLs add up to the INT 2. INT sums wrap in 32 bits: 2147483647 + 1 gives the smallest
	// INT. That value is written as -2147483647 - 1 because the literal 2147483648 does not fit an
	// int and would change the type of the expression. A typed array plus a foreign value fails
	// but leaves the INT 0 in r_ret.
	check_rows({
			{ true, Variant::OP_ADD, true, true, 2 },
			{ 1, Variant::OP_ADD, 2, true, 3 },
			{ 1, Variant::OP_ADD, 2.5, true, 3.5 },
			{ true, Variant::OP_ADD, 1.5, true, 2.5 },
			{ 2147483647, Variant::OP_ADD, 1, true, -2147483647 - 1 },
			{ "a", Variant::OP_ADD, "b", true, "ab" },
			{ "a", Variant::OP_ADD, 1, false, untouched() },
			{ "a", Variant::OP_ADD, NodePath("b/c"), true, "ab/c" },
			{ NodePath("b"), Variant::OP_ADD, "a", false, untouched() },
			{ Vector2(1, 2), Variant::OP_ADD, Vector2(3, 4.5), true, Vector2(4, 6.5) },
			{ Vector3(1, 2, 3), Variant::OP_ADD, Vector3(3, 4, 5), true, Vector3(4, 6, 8) },
			{ Color(), Variant::OP_ADD, Color(), false, untouched() },
			{ arr({ 1 }), Variant::OP_ADD, arr({ 2, "x" }), true, arr({ 1, 2, "x" }) },
			{ arr({}), Variant::OP_ADD, shared, true, arr({ 1 }) },
			{ dvec<int>({ 1 }), Variant::OP_ADD, dvec<int>({ 2, 3 }), true, dvec<int>({ 1, 2, 3 }) },
			{ dvec<String>({ "a" }), Variant::OP_ADD, dvec<String>({ "b" }), true, dvec<String>({ "a", "b" }) },
			{ dvec<uint8_t>({ 1 }), Variant::OP_ADD, dvec<int>({ 1 }), false, 0 },
			{ dvec<uint8_t>({ 1 }), Variant::OP_ADD, Variant(), false, 0 },
			{ 5, Variant::OP_SUBSTRACT, 7, true, -2 },
			{ -2147483647 - 1, Variant::OP_SUBSTRACT, 1, true, 2147483647 },
			{ 1.5, Variant::OP_SUBSTRACT, true, true, 0.5 },
			{ Vector2(1, 2), Variant::OP_SUBSTRACT, Vector2(3, 5), true, Vector2(-2, -3) },
			{ Vector3(1, 2, 3), Variant::OP_SUBSTRACT, Vector3(1, 1, 1), true, Vector3(0, 1, 2) },
			{ "a", Variant::OP_SUBSTRACT, "a", false, untouched() },
	});
}

TEST(VariantOp, ArraySumHasABodyOfItsOwn) {
	struct Row {
		bool left_shared, right_shared;
	};
	// All four combinations are tried, since an implementation that reused the body of a shared
	// operand would fail in only some of them.
	const Row rows[] = { { false, false }, { true, false }, { false, true }, { true, true } };
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.left_shared ? "shared" : "unshared") + " + " + (row.right_shared ? "shared" : "unshared"));
		Array left(row.left_shared), right(row.right_shared);
		left.push_back(1);
		right.push_back(2);
		Variant sum;
		bool valid = false;
		Variant::evaluate(Variant::OP_ADD, left, right, sum, valid);
		ASSERT_TRUE(valid);
		Array result = sum;
		// One shared operand is enough to make the sum shared. Only two unshared operands give an
		// unshared result.
		EXPECT_EQ(result.is_shared(), row.left_shared || row.right_shared);
		// Writing to the sum shows whose body it uses. If it were that of an operand, the 3 would
		// turn up in left or right below.
		result.push_back(3);
		EXPECT_TRUE(same_variant(left, arr({ 1 })));
		EXPECT_TRUE(same_variant(right, arr({ 2 })));
		EXPECT_FALSE(result == left);
		EXPECT_FALSE(result == right);
	}
}

TEST(VariantOp, MultiplyAndDivide) {
	// The rows are 1 2 3, 4 5 6 and 7 8 9, so multiplying by (1, 1, 1) gives the row sums 6, 15
	// and 24. The first element of m * m is 1*1 + 2*4 + 3*7 = 30.
	const Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
	const Matrix32 m32 = sample_matrix32();
	// INT products keep their low 32 bits: 65536 * 65536 is 2^32 and gives 0. INT quotients drop
	// the fraction, so -7 / 2 is -3. A zero divisor fails only when both sides are whole numbers,
	// and the reason text then lands in r_ret, while a REAL on either side gives infinity. The
	// smallest INT divided by -1 would be 2147483648, which does not fit; plain C++ division is
	// undefined there, so it needs handling of its own.
	check_rows({
			{ true, Variant::OP_MULTIPLY, 2.5, true, 2.5 },
			{ 3, Variant::OP_MULTIPLY, true, true, 3 },
			{ 65536, Variant::OP_MULTIPLY, 65536, true, 0 },
			{ -2147483647 - 1, Variant::OP_MULTIPLY, -1, true, -2147483647 - 1 },
			{ 2, Variant::OP_MULTIPLY, Vector2(1.5, -2), true, Vector2(3, -4) },
			{ Vector2(1.5, -2), Variant::OP_MULTIPLY, 2, true, Vector2(3, -4) },
			{ Vector2(1.5, -2), Variant::OP_MULTIPLY, true, true, Vector2(1.5, -2) },
			{ true, Variant::OP_MULTIPLY, Vector2(1, 1), false, untouched() },
			{ 0.1, Variant::OP_MULTIPLY, Vector2(1, 3), true, Vector2(0.1f, 0.1f * 3) }, // the scalar as a float
			{ Vector2(2, 3), Variant::OP_MULTIPLY, Vector2(4, 5), true, Vector2(8, 15) },
			{ 2, Variant::OP_MULTIPLY, Vector3(1, 2, 3), true, Vector3(2, 4, 6) },
			{ Vector3(1, 2, 3), Variant::OP_MULTIPLY, 0.5, true, Vector3(0.5, 1, 1.5) },
			{ Vector3(1, 2, 3), Variant::OP_MULTIPLY, Vector3(2, 2, -1), true, Vector3(2, 4, -3) },
			{ m32, Variant::OP_MULTIPLY, Vector2(1, 1), true, Vector2(9, 12) }, // origin applied
			{ m32, Variant::OP_MULTIPLY, m32, true, m32 * m32 },
			{ m, Variant::OP_MULTIPLY, Vector3(1, 1, 1), true, Vector3(6, 15, 24) }, // no origin
			{ m, Variant::OP_MULTIPLY, m, true, Matrix3(30, 36, 42, 66, 81, 96, 102, 126, 150) },
			{ sample_transform(), Variant::OP_MULTIPLY, Vector3(1, 1, 1), true, Vector3(16, 26, 36) },
			{ sample_transform(), Variant::OP_MULTIPLY, sample_transform(), true, sample_transform() * sample_transform() },
			{ Quat(), Variant::OP_MULTIPLY, Quat(), false, untouched() },
			{ "a", Variant::OP_MULTIPLY, 2, false, untouched() },
			{ 7, Variant::OP_DIVIDE, 2, true, 3 },
			{ -7, Variant::OP_DIVIDE, 2, true, -3 },
			{ 7, Variant::OP_DIVIDE, 2.0, true, 3.5 },
			{ 5.0, Variant::OP_DIVIDE, 0, true, INF },
			{ 5, Variant::OP_DIVIDE, 0.0, true, INF },
			{ 5, Variant::OP_DIVIDE, 0, false, "Division By Zero" },
			{ true, Variant::OP_DIVIDE, 0, false, "Division By Zero" },
			{ 5, Variant::OP_DIVIDE, false, false, "Division By False" },
			{ true, Variant::OP_DIVIDE, false, false, "Division By False" },
			{ -2147483647 - 1, Variant::OP_DIVIDE, -1, true, -2147483647 - 1 }, // wraps like the product
			{ Vector2(3, 4), Variant::OP_DIVIDE, 2, true, Vector2(1.5, 2) },
			{ Vector2(1, -1), Variant::OP_DIVIDE, 0, true, Vector2(INF, -INF) },
			{ Vector2(3, 4), Variant::OP_DIVIDE, Vector2(2, 8), true, Vector2(1.5, 0.5) },
			{ Vector3(3, 4, 5), Variant::OP_DIVIDE, 2, true, Vector3(1.5, 2, 2.5) },
			{ Vector3(3, 4, 5), Variant::OP_DIVIDE, Vector3(3, 2, 5), true, Vector3(1, 2, 1) },
			{ 2, Variant::OP_DIVIDE, Vector2(1, 1), false, untouched() },
	});
}

TEST(VariantOp, NegateAndModule) {
	// The right operand of a negation is ignored, so the rows pass NIL. A BOOL becomes an INT, and
	// the smallest INT stays as it is because its opposite does not fit. A remainder takes the
	// sign of the left operand: -7 % 2 is -1 and 7 % -2 is 1. Both sides must be INT, so a BOOL or
	// REAL on the left is refused instead of converted.
	check_rows({
			{ true, Variant::OP_NEGATE, Variant(), true, -1 },
			{ false, Variant::OP_NEGATE, Variant(), true, 0 },
			{ 5, Variant::OP_NEGATE, Variant(), true, -5 },
			{ -2147483647 - 1, Variant::OP_NEGATE, Variant(), true, -2147483647 - 1 },
			{ 2.5, Variant::OP_NEGATE, Variant(), true, -2.5 },
			{ 0.0, Variant::OP_NEGATE, Variant(), true, -0.0 },
			{ Vector2(1, -2), Variant::OP_NEGATE, Variant(), true, Vector2(-1, 2) },
			{ Vector3(1, -2, 3), Variant::OP_NEGATE, Variant(), true, Vector3(-1, 2, -3) },
			{ Plane(1, 2, 3, 4), Variant::OP_NEGATE, Variant(), true, Plane(-1, -2, -3, -4) },
			{ Quat(1, 2, 3, 4), Variant::OP_NEGATE, Variant(), true, Quat(-1, -2, -3, -4) },
			{ Color(), Variant::OP_NEGATE, Variant(), false, untouched() },
			{ 7, Variant::OP_MODULE, 2, true, 1 },
			{ -7, Variant::OP_MODULE, 2, true, -1 },
			{ 7, Variant::OP_MODULE, -2, true, 1 },
			{ -2147483647 - 1, Variant::OP_MODULE, -1, true, 0 },
			{ 5, Variant::OP_MODULE, 0, false, "Division By Zero" },
			{ true, Variant::OP_MODULE, 1, false, untouched() },
			{ 7.5, Variant::OP_MODULE, 2, false, untouched() },
	});
}

TEST(VariantOp, StringFormatting) {
	// An ARRAY on the right is the list of arguments, and any other value tried here is a single
	// argument. NIL therefore counts as one: "abc" % NIL has an argument left over and fails,
	// while "abc" % [] succeeds. On failure r_ret holds the reason as text, not its old value.
	check_rows({
			{ "x=%d", Variant::OP_MODULE, 3, true, "x=3" },
			{ "%d,%d", Variant::OP_MODULE, arr({ 1, 2 }), true, "1,2" },
			{ "%s", Variant::OP_MODULE, Variant(), true, "" }, // NIL is the one argument
			{ "%d", Variant::OP_MODULE, "a", false, "a number is required" },
			{ "%d %d", Variant::OP_MODULE, 1, false, "not enough arguments for format string" },
			{ "abc", Variant::OP_MODULE, Variant(), false, "not all arguments converted during string formatting" },
			{ "abc", Variant::OP_MODULE, arr({}), true, "abc" },
	});
}

TEST(VariantOp, TextConcatenationNeverFails) {
	// NIL adds no text. Where the expected side is built from String conversions, the row checks
	// the joining and the order of the two texts, not how an array or a color is spelled.
	check_rows({
			{ 1, Variant::OP_STRING_CONCAT, Variant(), true, "1" },
			{ 2.5, Variant::OP_STRING_CONCAT, true, true, "2.5True" },
			{ "a", Variant::OP_STRING_CONCAT, arr({ 1, "b" }), true, String("a") + String(Variant(arr({ 1, "b" }))) },
			{ Vector2(1, 2), Variant::OP_STRING_CONCAT, Color(1, 0, 0), true, String(Vector2(1, 2)) + String(Variant(Color(1, 0, 0))) },
	});
}

TEST(VariantOp, ShiftsAndBits) {
	// Only the low five bits of a shift count are used: 33 acts as 1, -1 as 31 and 36 as 4, so 256
	// >> 36 is 16. C++ leaves such counts undefined, so they must be masked before shifting. Right
	// shifts keep the sign, giving -4 for -8 >> 1. In binary, 12 is 1100 and 10 is 1010, hence
	// 1000, 1110 and 0110 for and, or and xor.
	check_rows({
			{ 1, Variant::OP_SHIFT_LEFT, 33, true, 2 },
			{ 1, Variant::OP_SHIFT_LEFT, -1, true, -2147483647 - 1 },
			{ 0x40000000, Variant::OP_SHIFT_LEFT, 1, true, -2147483647 - 1 },
			{ -8, Variant::OP_SHIFT_RIGHT, 1, true, -4 },
			{ -1, Variant::OP_SHIFT_RIGHT, 31, true, -1 },
			{ 256, Variant::OP_SHIFT_RIGHT, 36, true, 16 },
			{ true, Variant::OP_SHIFT_LEFT, 1, false, untouched() },
			{ 1.0, Variant::OP_SHIFT_LEFT, 1, false, untouched() },
			{ 12, Variant::OP_BIT_AND, 10, true, 8 },
			{ 12, Variant::OP_BIT_OR, 10, true, 14 },
			{ 12, Variant::OP_BIT_XOR, 10, true, 6 },
			{ 12, Variant::OP_BIT_AND, true, false, untouched() },
			{ 0, Variant::OP_BIT_NEGATE, Variant(), true, -1 },
			{ 5, Variant::OP_BIT_NEGATE, Variant(), true, -6 },
			{ true, Variant::OP_BIT_NEGATE, Variant(), false, untouched() },
	});
}

// The result is complete before r_ret is written, so r_ret may be an operand.
TEST(VariantOp, ResultMayBeAnOperand) {
	Variant a = arr({ 1 });
	bool valid = false;
	// One Variant is left operand, right operand and result. Clearing r_ret before reading the
	// operands would lose the input and give an empty sum instead of [1, 1].
	Variant::evaluate(Variant::OP_ADD, a, a, a, valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same_variant(a, arr({ 1, 1 })));

	// A text is tried as well as an array, because each type has its own addition.
	Variant s = "ab";
	Variant::evaluate(Variant::OP_ADD, s, s, s, valid);
	EXPECT_TRUE(same_variant(s, "abab"));
}

// ---- Membership and the operator enumeration -------------------------------------

TEST(VariantOp, InStoresItsAnswerEvenWhenInvalid) {
	// An INT cannot contain anything, so the first row is invalid, yet r_ret becomes false instead
	// of keeping its old value. Code that ignores the flag therefore reads "not contained".
	check_rows({
			{ 1, Variant::OP_IN, 5, false, false },
			{ 2, Variant::OP_IN, arr({ 1, 2 }), true, true },
			{ 3, Variant::OP_IN, arr({ 1, 2 }), true, false },
	});
}

TEST(VariantOp, OperatorNames) {
	// The names stand in enumeration order, since the loop below uses the operator's number as the
	// index.
	const char *const names[] = { "==", "!=", "<", "<=", ">", ">=", "+", "-", "*", "/", "- (negation)", "%",
		"..", "<<", ">>", "&", "|", "^", "~", "and", "or", "xor", "not", "in" };
	// Adding an operator without extending the list stops the build here, before the loop could
	// read past the end of the array.
	static_assert(sizeof(names) / sizeof(names[0]) == Variant::OP_MAX, "one name per operator");
	for (int i = 0; i < Variant::OP_MAX; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(Variant::get_operator_name(Variant::Operator(i)), String(names[i]));
	}

	// 31 is the largest value the enumeration can hold (its range is 0..31).
	const Variant::Operator outside[] = { Variant::OP_MAX, Variant::Operator(31) };
	for (Variant::Operator op : outside) {
		SCOPED_TRACE(int(op));
		OutputCapture cap;
		EXPECT_EQ(Variant::get_operator_name(op), String());
		// The whole list is compared, so a call must report exactly once, besides returning the
		// empty name.
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Index p_op out of size (OP_MAX)." });
	}
}

TEST(VariantOp, OperatorsOutsideTheEnumerationFail) {
	struct Row {
		int op;
		std::vector<std::string> errors;
	};
	// OP_MAX itself is refused with a report, whereas larger values, here 25 and 31, fail
	// silently. In all three cases valid is cleared and r_ret keeps its value.
	const Row rows[] = {
		{ Variant::OP_MAX, { "Method/Function Failed." } },
		{ Variant::OP_MAX + 1, {} },
		{ 31, {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.op);
		OutputCapture cap;
		Variant ret = untouched();
		bool valid = true;
		Variant::evaluate(Variant::Operator(row.op), 1, 1, ret, valid);
		EXPECT_FALSE(valid);
		EXPECT_TRUE(same_variant(ret, untouched()));
		EXPECT_EQ(cap.errors(), row.errors);
	}
}

TEST(VariantOp, FailedEvaluationReportsFromThisFile) {
	OutputCapture cap;
	Variant ret;
	bool valid = true;
	Variant::evaluate(Variant::OP_MAX, 1, 1, ret, valid);
	// The full captured text is searched here because the function name and source path are not
	// part of the bare messages that errors() gives in the tests above. Moving evaluate to another
	// source file would make this test fail.
	EXPECT_NE(cap.text().find("evaluate"), std::string::npos);
	EXPECT_NE(cap.text().find("core/variant_op.cpp"), std::string::npos);
}
