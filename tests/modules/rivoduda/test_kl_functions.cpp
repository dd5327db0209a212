/*************************************************************************/
/*  test_kl_functions.cpp                                                */
/*************************************************************************/
// Tests for the script built-in functions: names, fold flags, and each
// function's results and errors.

#include "modules/rivoduda/kl_functions.h"

#include "core/func_ref.h"
#include "core/math/math_funcs.h"
#include "core/reference.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>

using varlo_test::OutputCapture;

namespace {

struct KLFuncNameRow {
	KLFunctions::Function id;
	const char *name;
};

} // namespace

// Each row pairs an id with the name the lookup must give for it. The rows are spread from the
// first functions to the last, so a name out of step with the ids shows in at least the rows after
// it.
TEST(KLFunctionsNames, TableSpotChecksAndBounds) {
	const KLFuncNameRow rows[] = {
		{ KLFunctions::MATH_SIN, "sin" },
		{ KLFunctions::MATH_ISNAN, "is_nan" },
		{ KLFunctions::MATH_RAND, "randi" },
		{ KLFunctions::MATH_RANDOM, "rand_range" },
		{ KLFunctions::MATH_RANDSEED, "rand_seed" },
		{ KLFunctions::LOGIC_NEAREST_PO2, "nearest_po2" },
		{ KLFunctions::TEXT_PRINT_TABBED, "printt" },
		{ KLFunctions::GEN_RANGE, "range" },
		{ KLFunctions::PRINT_STACK, "print_stack" },
		{ KLFunctions::INSTANCE_FROM_ID, "instance_from_id" },
	};
	for (const KLFuncNameRow &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_STREQ(KLFunctions::get_func_name(r.id), r.name);
	}
	// INSTANCE_FROM_ID at 59 is the last id and FUNC_MAX is the count, 60.
	// DeterministicExactlyTheFoldableIds states its ranges as plain numbers, so an id that moves
	// must be followed there as well.
	EXPECT_EQ((int)KLFunctions::FUNC_MAX, 60);
	EXPECT_EQ((int)KLFunctions::INSTANCE_FROM_ID, 59);
	EXPECT_EQ((int)KLFunctions::LOGIC_MAX, 38);
	EXPECT_EQ((int)KLFunctions::TYPE_CONVERT, 44);

	// The capture has to be in place before the two lookups out of range, because each of them
	// reports one error. An id equal to FUNC_MAX and a negative one both give "", never a null
	// pointer, so callers can use the result as text.
	OutputCapture cap;
	EXPECT_STREQ(KLFunctions::get_func_name(KLFunctions::FUNC_MAX), "");
	EXPECT_STREQ(KLFunctions::get_func_name((KLFunctions::Function)-1), "");
	std::vector<std::string> errs = cap.errors();
	ASSERT_EQ(errs.size(), 2u);
	EXPECT_EQ(errs[0], "Index p_func out of size (FUNC_MAX).");
}

TEST(KLFunctionsNames, NamesAreDistinctAndNonEmpty) {
	// Compares each name with those before it, which for 60 ids makes 60 * 59 / 2 = 1770 pairs.
	// The length is asserted first, so an empty name ends the test at its own id.
	for (int i = 0; i < KLFunctions::FUNC_MAX; i++) {
		const char *a = KLFunctions::get_func_name((KLFunctions::Function)i);
		ASSERT_GT(strlen(a), 0u) << i;
		for (int j = 0; j < i; j++) {
			EXPECT_STRNE(a, KLFunctions::get_func_name((KLFunctions::Function)j)) << i << " " << j;
		}
	}
}

TEST(KLFunctionsNames, DeterministicExactlyTheFoldableIds) {
	// Starts at -2 and ends at 61 so that ids on both sides of the table are asked too; those must
	// answer false.
	for (int i = -2; i <= KLFunctions::FUNC_MAX + 1; i++) {
		// The three ranges hold 28 + 8 + 3 = 39 ids. The other 21 ids, 28 to 33, 42 to 43 and 47
		// to 59, must not be folded. LOGIC_MAX (38) and TYPE_CONVERT (44) are examples inside the
		// second and third range.
		bool want = (i >= 0 && i <= 27) || (i >= 34 && i <= 41) || (i >= 44 && i <= 46);
		EXPECT_EQ(KLFunctions::is_deterministic((KLFunctions::Function)i), want) << i;
	}
}

namespace {

typedef KLFunctions KLFn;

// The result of one call: r_ret starts as the text "untouched" so a test
// can tell whether the function wrote it.
struct KLFuncOutcome {
	Variant ret;
	Variant::CallError err;
};

// Calls one built-in function the way a caller holding argument pointers does. The pointers refer
// to the elements of p_args, which stay in place for the whole call; the result and the error are
// returned together.
KLFuncOutcome kl_func_run(KLFunctions::Function p_func, const std::vector<Variant> &p_args) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args)
		ptrs.push_back(&v);
	KLFuncOutcome o;
	o.ret = "untouched";
	// Starting from an error that no test here expects means that CALL_OK afterwards can only have
	// been written by the call itself.
	o.err.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL; // must be cleared
	// With no arguments the array pointer is null and the count is 0, so a function must look at
	// the count before it reads an argument.
	KLFunctions::call(p_func, ptrs.empty() ? nullptr : ptrs.data(), (int)ptrs.size(), o.ret, o.err);
	return o;
}

std::string kl_func_text(const Variant &p_v) {
	return String(p_v).utf8().get_data();
}

// The type is checked first, since a nil or a number also converts to String. A function that
// really returned the text "untouched" could not be told apart from one that wrote nothing.
bool kl_func_untouched(const Variant &p_ret) {
	return p_ret.get_type() == Variant::STRING && String(p_ret) == "untouched";
}

struct KLFuncValueRow {
	const char *what;
	KLFunctions::Function func;
	std::vector<Variant> args;
	Variant::Type type;
	// A double holds each 32-bit integer exactly, so even INT32_MIN survives the trip through this
	// field. A BOOL row uses 0 or 1.
	double value; // for INT, BOOL and REAL results
};

// Gives text such as "[0,3,6]", without spaces, so that a whole array is compared in one step.
// Elements are converted to int, so their own types are not checked here.
std::string kl_func_array_text(const Variant &p_v) {
	Array a = p_v;
	std::string s = "[";
	for (int i = 0; i < a.size(); i++) {
		if (i)
			s += ",";
		s += std::to_string((int)a[i]);
	}
	return s + "]";
}

} // namespace

// Checks the type of each result as well as its value, because several functions choose between
// INT and REAL by their arguments: max of 1 and 2 is the integer 2, while max of 1 and 2.5 is the
// real 2.5.
TEST(KLFunctionsCall, NumericResultsAndTypes) {
	const double pi = 3.141592653589793;
	// Some rows worked out: fmod(-7, 3) keeps the sign of the dividend and gives -1, while fposmod
	// gives -1 + 3 = 2. dectime(10, 2, 3) is 10 - 2 * 3 = 4, and from 1 it stops at 0 instead of
	// crossing it. clamp(5, 10, 0) gives 10, so the low bound is tested first. nearest_po2 of 2^31
	// + 1 would be 2^32, which is 0 in 32 bits.
	const KLFuncValueRow rows[] = {
		{ "sin 0", KLFn::MATH_SIN, { 0.0 }, Variant::REAL, 0.0 },
		{ "sin 1", KLFn::MATH_SIN, { 1.0 }, Variant::REAL, ::sin(1.0) },
		{ "cos int", KLFn::MATH_COS, { 0 }, Variant::REAL, 1.0 },
		{ "tan", KLFn::MATH_TAN, { 0.5 }, Variant::REAL, ::tan(0.5) },
		{ "sinh", KLFn::MATH_SINH, { 0.5 }, Variant::REAL, ::sinh(0.5) },
		{ "cosh", KLFn::MATH_COSH, { 0.5 }, Variant::REAL, ::cosh(0.5) },
		{ "tanh", KLFn::MATH_TANH, { 0.5 }, Variant::REAL, ::tanh(0.5) },
		{ "asin", KLFn::MATH_ASIN, { 1.0 }, Variant::REAL, pi / 2 },
		{ "acos", KLFn::MATH_ACOS, { 1.0 }, Variant::REAL, 0.0 },
		{ "atan", KLFn::MATH_ATAN, { 1.0 }, Variant::REAL, pi / 4 },
		{ "atan2 y first", KLFn::MATH_ATAN2, { 1.0, 0.0 }, Variant::REAL, pi / 2 },
		{ "sqrt int", KLFn::MATH_SQRT, { 16 }, Variant::REAL, 4.0 },
		{ "sqrt text", KLFn::MATH_SQRT, { "abc" }, Variant::REAL, 0.0 },
		{ "fmod", KLFn::MATH_FMOD, { -7.0, 3.0 }, Variant::REAL, -1.0 },
		{ "fposmod", KLFn::MATH_FPOSMOD, { -7.0, 3.0 }, Variant::REAL, 2.0 },
		{ "floor", KLFn::MATH_FLOOR, { -2.5 }, Variant::REAL, -3.0 },
		{ "ceil", KLFn::MATH_CEIL, { 2.1 }, Variant::REAL, 3.0 },
		{ "round half away", KLFn::MATH_ROUND, { -2.5 }, Variant::REAL, -3.0 },
		{ "pow", KLFn::MATH_POW, { 2, 10 }, Variant::REAL, 1024.0 },
		{ "log", KLFn::MATH_LOG, { 1.0 }, Variant::REAL, 0.0 },
		{ "exp", KLFn::MATH_EXP, { 1.0 }, Variant::REAL, ::exp(1.0) },
		{ "ease linear", KLFn::MATH_EASE, { 0.25, 1.0 }, Variant::REAL, 0.25 },
		{ "ease in", KLFn::MATH_EASE, { 0.5, 2.0 }, Variant::REAL, 0.25 },
		{ "decimals", KLFn::MATH_DECIMALS, { 0.01 }, Variant::INT, 2 },
		{ "stepify", KLFn::MATH_STEPIFY, { 7.3, 0.5 }, Variant::REAL, 7.5 },
		{ "stepify zero step", KLFn::MATH_STEPIFY, { 7.3, 0.0 }, Variant::REAL, 7.3 },
		{ "lerp single precision", KLFn::MATH_LERP, { 0.0, 1.0, 0.1 }, Variant::REAL, (double)0.1f },
		{ "lerp ints", KLFn::MATH_LERP, { 10, 20, 0.5 }, Variant::REAL, 15.0 },
		{ "dectime", KLFn::MATH_DECTIME, { 10.0, 2.0, 3.0 }, Variant::REAL, 4.0 },
		{ "dectime negative", KLFn::MATH_DECTIME, { -10.0, 2.0, 3.0 }, Variant::REAL, -4.0 },
		{ "dectime floor 0", KLFn::MATH_DECTIME, { 1.0, 2.0, 3.0 }, Variant::REAL, 0.0 },
		{ "deg2rad", KLFn::MATH_DEG2RAD, { 180 }, Variant::REAL, pi },
		{ "rad2deg", KLFn::MATH_RAD2DEG, { pi }, Variant::REAL, 180.0 },
		{ "linear2db", KLFn::MATH_LINEAR2DB, { 1.0 }, Variant::REAL, 0.0 },
		{ "db2linear", KLFn::MATH_DB2LINEAR, { 0.0 }, Variant::REAL, 1.0 },
		{ "abs int", KLFn::MATH_ABS, { -3 }, Variant::INT, 3 },
		{ "abs real", KLFn::MATH_ABS, { -2.5 }, Variant::REAL, 2.5 },
		{ "abs real to float", KLFn::MATH_ABS, { -0.1 }, Variant::REAL, (double)0.1f },
		{ "abs int min wraps", KLFn::MATH_ABS, { (int)INT32_MIN }, Variant::INT, (double)INT32_MIN },
		{ "sign int", KLFn::MATH_SIGN, { -7 }, Variant::INT, -1 },
		{ "sign int zero", KLFn::MATH_SIGN, { 0 }, Variant::INT, 0 },
		{ "sign real zero", KLFn::MATH_SIGN, { 0.0 }, Variant::REAL, 0.0 },
		{ "sign real", KLFn::MATH_SIGN, { 2.5 }, Variant::REAL, 1.0 },
		{ "sign nan", KLFn::MATH_SIGN, { NAN }, Variant::REAL, 0.0 },
		{ "is_nan", KLFn::MATH_ISNAN, { NAN }, Variant::BOOL, 1 },
		{ "is_nan number", KLFn::MATH_ISNAN, { 1.0 }, Variant::BOOL, 0 },
		{ "is_inf", KLFn::MATH_ISINF, { -INFINITY }, Variant::BOOL, 1 },
		{ "is_inf number", KLFn::MATH_ISINF, { 1e308 }, Variant::BOOL, 0 },
		{ "max ints", KLFn::LOGIC_MAX, { 1, 2 }, Variant::INT, 2 },
		{ "max mixed", KLFn::LOGIC_MAX, { 1, 2.5 }, Variant::REAL, 2.5 },
		{ "max reals single", KLFn::LOGIC_MAX, { 0.1, 0.2 }, Variant::REAL, 0.20000000298023224 },
		{ "min ints", KLFn::LOGIC_MIN, { -4, 2 }, Variant::INT, -4 },
		{ "min reals", KLFn::LOGIC_MIN, { 0.5, -1.5 }, Variant::REAL, -1.5 },
		{ "clamp int low", KLFn::LOGIC_CLAMP, { -5, 0, 10 }, Variant::INT, 0 },
		{ "clamp int high", KLFn::LOGIC_CLAMP, { 50, 0, 10 }, Variant::INT, 10 },
		{ "clamp int inside", KLFn::LOGIC_CLAMP, { 5, 0, 10 }, Variant::INT, 5 },
		{ "clamp low above high", KLFn::LOGIC_CLAMP, { 5, 10, 0 }, Variant::INT, 10 },
		{ "clamp real", KLFn::LOGIC_CLAMP, { 1.5, 0, 1 }, Variant::REAL, 1.0 },
		{ "nearest_po2 0", KLFn::LOGIC_NEAREST_PO2, { 0 }, Variant::INT, 0 },
		{ "nearest_po2 1", KLFn::LOGIC_NEAREST_PO2, { 1 }, Variant::INT, 1 },
		{ "nearest_po2 3", KLFn::LOGIC_NEAREST_PO2, { 3 }, Variant::INT, 4 },
		{ "nearest_po2 4", KLFn::LOGIC_NEAREST_PO2, { 4 }, Variant::INT, 4 },
		{ "nearest_po2 17", KLFn::LOGIC_NEAREST_PO2, { 17 }, Variant::INT, 32 },
		{ "nearest_po2 real", KLFn::LOGIC_NEAREST_PO2, { 5.5 }, Variant::INT, 8 },
		{ "nearest_po2 wraps past 2^31", KLFn::LOGIC_NEAREST_PO2, { 2147483649.0 }, Variant::INT, 0 },
		{ "typeof real", KLFn::TYPE_OF, { 1.0 }, Variant::INT, (double)Variant::REAL },
		{ "typeof nil", KLFn::TYPE_OF, { Variant() }, Variant::INT, (double)Variant::NIL },
		{ "convert text to int", KLFn::TYPE_CONVERT, { "5", 2 }, Variant::INT, 5 },
		{ "convert real to bool", KLFn::TYPE_CONVERT, { 2.5, (int)Variant::BOOL }, Variant::BOOL, 1 },
	};
	for (const KLFuncValueRow &r : rows) {
		SCOPED_TRACE(r.what);
		KLFuncOutcome o = kl_func_run(r.func, r.args);
		// A wrong error or type ends the test at this row, since converting a result of another
		// type would only give a misleading value below.
		ASSERT_EQ(o.err.error, Variant::CallError::CALL_OK);
		ASSERT_EQ(o.ret.get_type(), r.type);
		if (r.type == Variant::REAL) {
			// Exact equality is intended. It separates results computed in single precision from
			// those in double: 0.1f widened to double is about 0.1000000015, not 0.1, and the
			// lerp, abs and max rows depend on that difference.
			EXPECT_EQ((double)o.ret, r.value);
		} else if (r.type == Variant::INT) {
			EXPECT_EQ((int64_t)o.ret, (int64_t)r.value);
		} else {
			EXPECT_EQ((bool)o.ret, r.value != 0);
		}
	}
}

// For a wrong count, the argument field holds the count that was allowed, not the index of an
// argument: the least count when too few are given and the greatest when too many. For range,
// which takes 1 to 3, no arguments report 1 and four report 3.
TEST(KLFunctionsCall, ArgumentCountErrorsLeaveResultAlone) {
	struct Row {
		KLFunctions::Function func;
		int given;
		Variant::CallError::Error error;
		int argument;
	} rows[] = {
		{ KLFn::MATH_SIN, 0, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1 },
		{ KLFn::MATH_SIN, 2, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 1 },
		{ KLFn::MATH_ATAN2, 1, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 2 },
		{ KLFn::MATH_LERP, 4, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 3 },
		{ KLFn::MATH_RANDOMIZE, 1, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 0 },
		{ KLFn::LOGIC_CLAMP, 2, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 3 },
		{ KLFn::FUNC_FUNCREF, 1, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 2 },
		{ KLFn::INST2DICT, 0, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1 },
		{ KLFn::PRINT_STACK, 1, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 0 },
		{ KLFn::INSTANCE_FROM_ID, 2, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 1 },
		{ KLFn::GEN_RANGE, 0, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1 },
		{ KLFn::GEN_RANGE, 4, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 3 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(KLFunctions::get_func_name(r.func)) + " with " + std::to_string(r.given));
		// All arguments are the integer 1, which is the wrong type for some of these functions.
		// The funcref row still expects "too few", so the count must be checked before any type.
		KLFuncOutcome o = kl_func_run(r.func, std::vector<Variant>(r.given, Variant(1)));
		EXPECT_EQ(o.err.error, r.error);
		EXPECT_EQ(o.err.argument, r.argument);
		EXPECT_TRUE(kl_func_untouched(o.ret));
	}
	// Functions of any count take none as well as many.
	EXPECT_EQ(kl_func_text(kl_func_run(KLFn::TEXT_STR, {}).ret), "");
	// The parts are joined with nothing between them, and the nil at the end adds no text.
	EXPECT_EQ(kl_func_text(kl_func_run(KLFn::TEXT_STR, { 1, "a", 2.5, true, Variant() }).ret), "1a2.5True");
}

// Here the argument field is the zero-based index of the offending argument, and expected is the
// type it should have had. The last row has the right type, a Dictionary, but an empty one; it is
// still an invalid argument 0, with OBJECT as the expected type.
TEST(KLFunctionsCall, ArgumentTypeErrors) {
	struct Row {
		const char *what;
		KLFunctions::Function func;
		std::vector<Variant> args;
		int argument;
		Variant::Type expected;
		// Some functions set the result to nil before they report the error and others never write
		// it. Both habits are pinned, so moving an assignment across a type check changes a row.
		bool ret_nil; // else untouched
	} rows[] = {
		{ "abs text", KLFn::MATH_ABS, { "x" }, 0, Variant::REAL, false },
		{ "sign bool", KLFn::MATH_SIGN, { true }, 0, Variant::REAL, false },
		{ "weakref int", KLFn::OBJ_WEAKREF, { 3 }, 0, Variant::OBJECT, false },
		{ "funcref first", KLFn::FUNC_FUNCREF, { 3, "f" }, 0, Variant::OBJECT, true },
		{ "funcref second", KLFn::FUNC_FUNCREF, { Variant((Object *)nullptr), 5 }, 1, Variant::STRING, true },
		{ "instance_from_id text", KLFn::INSTANCE_FROM_ID, { "1" }, 0, Variant::REAL, true },
		{ "str2var int", KLFn::STR_TO_VAR, { 5 }, 0, Variant::STRING, true },
		{ "load int", KLFn::RESOURCE_LOAD, { 5 }, 0, Variant::STRING, true },
		{ "inst2dict int", KLFn::INST2DICT, { 5 }, 0, Variant::OBJECT, true },
		{ "dict2inst int", KLFn::DICT2INST, { 5 }, 0, Variant::DICTIONARY, false },
		{ "dict2inst no path", KLFn::DICT2INST, { Dictionary() }, 0, Variant::OBJECT, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		KLFuncOutcome o = kl_func_run(r.func, r.args);
		EXPECT_EQ(o.err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
		EXPECT_EQ(o.err.argument, r.argument);
		EXPECT_EQ(o.err.expected, r.expected);
		if (r.ret_nil)
			EXPECT_EQ(o.ret.get_type(), Variant::NIL);
		else
			EXPECT_TRUE(kl_func_untouched(o.ret));
	}
}

// One argument is the end, two are start and end, three add the step; the end is never included.
// So (0, 9, 3) stops at 6, while (0, 10, 3) reaches 9. A real bound is cut to an integer, 5.9 to
// 5, and a step that leads away from the end gives an empty array, not an error.
TEST(KLFunctionsCall, RangeForms) {
	struct Row {
		std::vector<Variant> args;
		const char *expected;
	} rows[] = {
		{ { 5 }, "[0,1,2,3,4]" },
		{ { 2, 5 }, "[2,3,4]" },
		{ { 0, 10, 3 }, "[0,3,6,9]" },
		{ { 10, 0, -3 }, "[10,7,4,1]" },
		{ { 0, 9, 3 }, "[0,3,6]" },
		{ { 5.9 }, "[0,1,2,3,4]" },
		{ { 5, 5 }, "[]" },
		{ { -3 }, "[]" },
		{ { 0 }, "[]" },
		{ { 0, 5, -1 }, "[]" },
		{ { 5, 0, 1 }, "[]" },
		// Bounds whose distance does not fit 32 bits.
		{ { (int)INT32_MIN, (int)INT32_MAX, 1 << 30 }, "[-2147483648,-1073741824,0,1073741824]" },
		{ { (int)INT32_MAX, (int)INT32_MIN, -(1 << 30) }, "[2147483647,1073741823,-1,-1073741825]" },
	};
	// In the wide rows the distance is 2^32 - 1. Divided by a step of 2^30 and rounded up, that
	// makes 4 elements; the next value would be 2^31, which an int cannot hold, so both the count
	// and the stepping need care at the ends.
	for (const Row &r : rows) {
		SCOPED_TRACE(r.expected);
		KLFuncOutcome o = kl_func_run(KLFn::GEN_RANGE, r.args);
		ASSERT_EQ(o.err.error, Variant::CallError::CALL_OK);
		ASSERT_EQ(o.ret.get_type(), Variant::ARRAY);
		EXPECT_EQ(kl_func_array_text(o.ret), r.expected);
	}
}

// Both calls fail with CALL_ERROR_INVALID_METHOD, but they differ in the result: a zero step
// leaves it unwritten, while a count too large for an Array leaves nil.
TEST(KLFunctionsCall, RangeZeroStepAndUnholdableCount) {
	OutputCapture cap;
	KLFuncOutcome o = kl_func_run(KLFn::GEN_RANGE, { 0, 5, 0 });
	EXPECT_EQ(o.err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_TRUE(kl_func_untouched(o.ret));
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Method/Function Failed.");

	// 2^32 - 1 elements: more than an Array can count.
	o = kl_func_run(KLFn::GEN_RANGE, { (int)INT32_MIN, (int)INT32_MAX });
	EXPECT_EQ(o.err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(o.ret.get_type(), Variant::NIL);
}

// A shared Array is one that its copies refer to as well, so writing through one is seen through
// the others. Two calls must still not share: after a[0] becomes 99, b[0] has to be 0, which would
// fail if range handed out one stored array.
TEST(KLFunctionsCall, RangeResultIsSharedAndFresh) {
	Array a = kl_func_run(KLFn::GEN_RANGE, { 3 }).ret;
	Array b = kl_func_run(KLFn::GEN_RANGE, { 3 }).ret;
	EXPECT_TRUE(a.is_shared());
	a[0] = 99;
	EXPECT_EQ((int)b[0], 0);
}

// An invalid type number is reported in the error output only. The call itself counts as
// successful and gives the integer 0, even though the text "5" could have been converted.
TEST(KLFunctionsCall, ConvertTypeOutOfRange) {
	for (int t : { -1, 29, 99 }) {
		SCOPED_TRACE(t);
		// A new capture for each type number keeps the expected count of errors at one per pass.
		OutputCapture cap;
		KLFuncOutcome o = kl_func_run(KLFn::TYPE_CONVERT, { "5", t });
		EXPECT_EQ(o.err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(o.ret.get_type(), Variant::INT);
		EXPECT_EQ((int)o.ret, 0);
		ASSERT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(cap.errors()[0], "Invalid type argument to convert()");
	}
}

// The same three arguments go through each function, so the rows differ only in the separator and
// the line end: printt puts tabs between the parts, and printraw leaves out the newline. What
// printerr writes also arrives in the captured text.
TEST(KLFunctionsCall, PrintFamilyOutput) {
	struct Row {
		KLFunctions::Function func;
		const char *expected;
	} rows[] = {
		{ KLFn::TEXT_PRINT, "1a2.5\n" },
		{ KLFn::TEXT_PRINT_TABBED, "1\ta\t2.5\n" },
		{ KLFn::TEXT_PRINTERR, "1a2.5\n" },
		{ KLFn::TEXT_PRINTRAW, "1a2.5" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(KLFunctions::get_func_name(r.func));
		OutputCapture cap;
		KLFuncOutcome o = kl_func_run(r.func, { 1, "a", 2.5 });
		EXPECT_EQ(o.err.error, Variant::CallError::CALL_OK);
		// Printing functions overwrite the result with nil, unlike print_stack, which is tested
		// further down.
		EXPECT_EQ(o.ret.get_type(), Variant::NIL);
		EXPECT_EQ(cap.text(), r.expected);
	}
	OutputCapture cap;
	// Without arguments there is nothing to separate, but the line is still ended.
	kl_func_run(KLFn::TEXT_PRINT_TABBED, {});
	EXPECT_EQ(cap.text(), "\n");
}

TEST(KLFunctionsCall, TextConversionRoundTrip) {
	KLFuncOutcome o = kl_func_run(KLFn::VAR_TO_STR, { Vector2(1, 2) });
	ASSERT_EQ(o.ret.get_type(), Variant::STRING);
	EXPECT_EQ(kl_func_text(o.ret), "Vector2(1,2)");
	// Feeds the produced text straight back, so the writer and the parser must agree on the
	// format, not just each match a fixed string.
	KLFuncOutcome back = kl_func_run(KLFn::STR_TO_VAR, { o.ret });
	EXPECT_EQ(back.err.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(back.ret.get_type(), Variant::VECTOR2);
	EXPECT_EQ(Vector2(back.ret), Vector2(1, 2));

	KLFuncOutcome h = kl_func_run(KLFn::HASH, { "abc" });
	ASSERT_EQ(h.ret.get_type(), Variant::INT);
	// Both sides are cast to int because the script sees the hash as a signed integer; a hash with
	// its top bit set appears negative on both.
	EXPECT_EQ((int)h.ret, (int)Variant("abc").hash());
}

// The script functions and Math must draw from one generator. The test seeds through the script,
// draws an integer and then a real, seeds again through Math and draws in the same order; swapping
// two draws would change both values.
TEST(KLFunctionsCall, RandomFunctionsFollowTheGlobalGenerator) {
	kl_func_run(KLFn::MATH_SEED, { 12345 });
	const int first = kl_func_run(KLFn::MATH_RAND, {}).ret;
	const double second = kl_func_run(KLFn::MATH_RANDF, {}).ret;
	Math::seed(12345);
	EXPECT_EQ(first, (int)Math::rand());
	EXPECT_EQ(second, Math::randf());

	Math::seed(777);
	KLFuncOutcome r = kl_func_run(KLFn::MATH_RANDOM, { 10, 20 });
	ASSERT_EQ(r.ret.get_type(), Variant::REAL);
	// The seed is set again because the draw above has already moved the generator on.
	Math::seed(777);
	EXPECT_EQ((double)r.ret, Math::random(10, 20));
	// Called last, after the seeded comparisons, so that nothing it does to the generator can
	// reach them.
	EXPECT_EQ(kl_func_run(KLFn::MATH_RANDOMIZE, {}).ret.get_type(), Variant::NIL);
}

// rand_seed returns an array of two: the value drawn and the seed to pass in next time. It works
// on the seed it is given, so the global seed of 42 must still be there at the end.
TEST(KLFunctionsCall, RandSeedLeavesTheGlobalGeneratorAlone) {
	Math::seed(42);
	KLFuncOutcome a = kl_func_run(KLFn::MATH_RANDSEED, { 1000 });
	ASSERT_EQ(a.ret.get_type(), Variant::ARRAY);
	Array pa = a.ret;
	ASSERT_EQ(pa.size(), 2);
	// Unlike the array from range, this one is not shared.
	EXPECT_FALSE(pa.is_shared());
	// The local seed follows the same path as the script's: rand_from_seed changes it in place, so
	// after the first draw it must equal pa[1].
	uint32_t s = 1000;
	const uint32_t v1 = Math::rand_from_seed(&s);
	EXPECT_EQ((int)pa[0], (int)v1);
	EXPECT_EQ((int)pa[1], (int)s);
	const uint32_t v2 = Math::rand_from_seed(&s);
	// Passing the returned seed back continues the sequence, so this draw must be the second one,
	// v2, and not a repeat of v1.
	Array pb = kl_func_run(KLFn::MATH_RANDSEED, { pa[1] }).ret;
	EXPECT_EQ((int)pb[0], (int)v2);
	EXPECT_EQ(Math::default_seed, 42u);
}

TEST(KLFunctionsCall, ObjectHandles) {
	// weakref of a live reference, of an empty one and of a plain object.
	Ref<Reference> target = memnew(Reference);
	KLFuncOutcome w = kl_func_run(KLFn::OBJ_WEAKREF, { Variant(target) });
	ASSERT_EQ(w.err.error, Variant::CallError::CALL_OK);
	// This pointer is borrowed from w.ret, so w has to stay in scope for as long as the pointer is
	// used.
	WeakRef *wr = Object::cast_to<WeakRef>((Object *)w.ret);
	ASSERT_NE(wr, nullptr);
	EXPECT_EQ((Object *)wr->get_ref(), target.ptr());

	// An empty reference and a null object both give nil, not a weak reference to nothing.
	EXPECT_EQ(kl_func_run(KLFn::OBJ_WEAKREF, { Variant(Ref<Reference>()) }).ret.get_type(), Variant::NIL);
	EXPECT_EQ(kl_func_run(KLFn::OBJ_WEAKREF, { Variant((Object *)nullptr) }).ret.get_type(), Variant::NIL);

	// A plain Object has no reference count, so the test must delete it itself. That also lets it
	// choose the moment at which the handles have to notice the loss.
	Object *plain = memnew(Object);
	KLFuncOutcome wp = kl_func_run(KLFn::OBJ_WEAKREF, { Variant(plain) });
	WeakRef *wpr = Object::cast_to<WeakRef>((Object *)wp.ret);
	ASSERT_NE(wpr, nullptr);
	EXPECT_EQ((Object *)wpr->get_ref(), plain);

	// funcref names the object and the method.
	KLFuncOutcome f = kl_func_run(KLFn::FUNC_FUNCREF, { Variant(plain), "get_type" });
	ASSERT_EQ(f.err.error, Variant::CallError::CALL_OK);
	FuncRef *fr = Object::cast_to<FuncRef>((Object *)f.ret);
	ASSERT_NE(fr, nullptr);
	Variant::CallError ce;
	// The method runs on the plain object and returns its class name, which shows that both the
	// object and the method name were kept.
	EXPECT_EQ(kl_func_text(fr->call_func(nullptr, 0, ce)), "Object");

	// instance_from_id finds live objects by id, as INT or REAL.
	EXPECT_EQ((Object *)kl_func_run(KLFn::INSTANCE_FROM_ID, { (int)plain->get_instance_ID() }).ret, plain);
	EXPECT_EQ((Object *)kl_func_run(KLFn::INSTANCE_FROM_ID, { (double)plain->get_instance_ID() }).ret, plain);
	// The id is read before the deletion, since the pointer may not be used afterwards.
	const ObjectID gone = plain->get_instance_ID();
	memdelete(plain);
	KLFuncOutcome g = kl_func_run(KLFn::INSTANCE_FROM_ID, { (int)gone });
	// An id with no live object gives a null of type OBJECT, not nil. The weak reference made
	// earlier does answer nil once its object is gone.
	EXPECT_EQ(g.ret.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)g.ret, nullptr);
	EXPECT_EQ(wpr->get_ref().get_type(), Variant::NIL);
}

// Failing to load is no call error: the script gets a null object and has to test for it. The
// capture keeps any messages about the file out of the test's output.
TEST(KLFunctionsCall, LoadOfMissingFileIsNullObject) {
	OutputCapture cap;
	KLFuncOutcome o = kl_func_run(KLFn::RESOURCE_LOAD, { "res://no/such/file.kl" });
	EXPECT_EQ(o.err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(o.ret.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)o.ret, nullptr);
}

// Nil and a null object have nothing to convert and give nil without an error. A live object that
// has no script instance is refused instead: the result stays unwritten, and the expected type is
// DICTIONARY, not the OBJECT that the plain type check reports.
TEST(KLFunctionsCall, Inst2DictWithoutScriptInstance) {
	EXPECT_EQ(kl_func_run(KLFn::INST2DICT, { Variant() }).err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(kl_func_run(KLFn::INST2DICT, { Variant() }).ret.get_type(), Variant::NIL);
	KLFuncOutcome n = kl_func_run(KLFn::INST2DICT, { Variant((Object *)nullptr) });
	EXPECT_EQ(n.err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(n.ret.get_type(), Variant::NIL);

	Ref<Reference> plain = memnew(Reference);
	OutputCapture cap;
	KLFuncOutcome o = kl_func_run(KLFn::INST2DICT, { Variant(plain) });
	EXPECT_EQ(o.err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(o.err.expected, Variant::DICTIONARY);
	EXPECT_TRUE(kl_func_untouched(o.ret));
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Not a script with an instance");
}

// FUNC_MAX itself is reported, yet it returns CALL_OK and writes no result. Ids further out, 61
// and -1, do nothing at all, so the number of errors is still one at the end.
TEST(KLFunctionsCall, IdsOutsideTheTable) {
	OutputCapture cap;
	KLFuncOutcome o = kl_func_run(KLFn::FUNC_MAX, { 1 });
	EXPECT_EQ(o.err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(kl_func_untouched(o.ret));
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Method/Function Failed, returning: ");
	o = kl_func_run((KLFunctions::Function)61, {});
	EXPECT_EQ(o.err.error, Variant::CallError::CALL_OK);
	o = kl_func_run((KLFunctions::Function)-1, {});
	EXPECT_EQ(o.err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(cap.errors().size(), 1u);
}

// With no stack to show, the function prints nothing and leaves the result as it was, rather than
// setting nil.
TEST(KLFunctionsCall, PrintStackWithoutLanguageOrDebugger) {
	OutputCapture cap;
	KLFuncOutcome o = kl_func_run(KLFn::PRINT_STACK, {});
	EXPECT_EQ(o.err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(kl_func_untouched(o.ret));
	EXPECT_EQ(cap.text(), "");
}

// The description is empty even for a function that has a name: get_func_name gives "sin" for this
// id, while the name in its MethodInfo is "".
TEST(KLFunctionsInfo, EmptyDescriptions) {
	MethodInfo mi = KLFunctions::get_info(KLFn::MATH_SIN);
	EXPECT_TRUE(mi.name.empty());
	EXPECT_EQ(mi.arguments.size(), 0);
	EXPECT_EQ(mi.flags, (uint32_t)METHOD_FLAG_NORMAL);
}
