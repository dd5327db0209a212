// Tests for the script built-in functions: names, fold flags, and each
// function's results and errors.

#include "modules/rivoduda/kl_functions.h"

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
	EXPECT_EQ((int)KLFunctions::FUNC_MAX, 60);
	EXPECT_EQ((int)KLFunctions::INSTANCE_FROM_ID, 59);
	EXPECT_EQ((int)KLFunctions::LOGIC_MAX, 38);
	EXPECT_EQ((int)KLFunctions::TYPE_CONVERT, 44);

	OutputCapture cap;
	EXPECT_STREQ(KLFunctions::get_func_name(KLFunctions::FUNC_MAX), "");
	EXPECT_STREQ(KLFunctions::get_func_name((KLFunctions::Function)-1), "");
	std::vector<std::string> errs = cap.errors();
	ASSERT_EQ(errs.size(), 2u);
	EXPECT_EQ(errs[0], "Index p_func out of size (FUNC_MAX).");
}

TEST(KLFunctionsNames, NamesAreDistinctAndNonEmpty) {
	for (int i = 0; i < KLFunctions::FUNC_MAX; i++) {
		const char *a = KLFunctions::get_func_name((KLFunctions::Function)i);
		ASSERT_GT(strlen(a), 0u) << i;
		for (int j = 0; j < i; j++) {
			EXPECT_STRNE(a, KLFunctions::get_func_name((KLFunctions::Function)j)) << i << " " << j;
		}
	}
}

TEST(KLFunctionsNames, DeterministicExactlyTheFoldableIds) {
	for (int i = -2; i <= KLFunctions::FUNC_MAX + 1; i++) {
		bool want = (i >= 0 && i <= 27) || (i >= 34 && i <= 41) || (i >= 44 && i <= 46);
		EXPECT_EQ(KLFunctions::is_deterministic((KLFunctions::Function)i), want) << i;
	}
}
