/*************************************************************************/
/*  test_math_value_components.cpp                                       */
/*************************************************************************/
#include "core/array.h"
#include "core/io/math_value_components.h"
#include "core/io/math_value_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Checks that math values split into components and rebuild from them as the shared table of rows
// says. For each row the count, the components in order and the rebuilt value must match. The
// second test passes types that are no math values, which must give a count of zero, leave the
// buffer untouched and rebuild as nil.
TEST(MathValueComponents, EveryMathTypeListsItsComponentsInStoredOrder) {
	for (const varlo_test::MathValueRow &row : varlo_test::math_value_rows()) {
		SCOPED_TRACE(row.name);
		const Variant::Type type = row.value.get_type();
		EXPECT_EQ(math_value_component_count(type), int(row.components.size()));

		real_t got[MATH_VALUE_MAX_COMPONENTS];
		ASSERT_EQ(math_value_get_components(row.value, got), int(row.components.size()));
		for (size_t i = 0; i < row.components.size(); i++) {
			EXPECT_EQ(got[i], row.components[i]) << "component " << i;
			// The sign is compared separately because -0.0 == 0.0, so the check above would let a
			// lost minus sign through.
			EXPECT_EQ(std::signbit(got[i]), std::signbit(row.components[i])) << "component " << i;
		}

		const Variant made = math_value_from_components(type, row.components.data());
		EXPECT_EQ(made.get_type(), type);
		EXPECT_TRUE(made == row.value);
	}
}

TEST(MathValueComponents, OtherTypesHaveNone) {
	// The string of two numbers and the array of vectors resemble math values, yet neither may be
	// split.
	const Variant others[] = { Variant(), Variant(7), Variant(0.5), Variant("1, 2"), Variant(DVector<Vector2>()), Variant(Array()) };
	for (const Variant &value : others) {
		SCOPED_TRACE(Variant::get_type_name(value.get_type()).utf8().get_data());
		EXPECT_EQ(math_value_component_count(value.get_type()), 0);
		real_t got[MATH_VALUE_MAX_COMPONENTS] = { 42 };
		EXPECT_EQ(math_value_get_components(value, got), 0);
		EXPECT_EQ(got[0], 42); // nothing written
		const real_t none[MATH_VALUE_MAX_COMPONENTS] = {};
		EXPECT_EQ(math_value_from_components(value.get_type(), none).get_type(), Variant::NIL);
	}
}
