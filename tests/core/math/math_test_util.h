/*************************************************************************/
/*  math_test_util.h                                                     */
/*************************************************************************/
#ifndef VARLO_TESTS_CORE_MATH_MATH_TEST_UTIL_H
#define VARLO_TESTS_CORE_MATH_MATH_TEST_UTIL_H

// Checks the math tests share.

#include "core/math/math_funcs.h"
#include "core/math/quat.h"
#include "core/math/vector3.h"

#include <gtest/gtest.h>

namespace math_test {

// Pi as the float the engine's single-precision math works with.
const float PI_F = (float)Math_PI;

// Exact comparison, reported component by component.
inline void expect_vec(const Vector3 &p_expected, const Vector3 &p_actual) {
	EXPECT_EQ(p_expected.x, p_actual.x) << "x";
	EXPECT_EQ(p_expected.y, p_actual.y) << "y";
	EXPECT_EQ(p_expected.z, p_actual.z) << "z";
}

// Exact comparison of all four components (as Quat::operator==, but
// reported per component).
inline void expect_quat(const Quat &p_expected, const Quat &p_actual) {
	EXPECT_EQ(p_expected.x, p_actual.x) << "x";
	EXPECT_EQ(p_expected.y, p_actual.y) << "y";
	EXPECT_EQ(p_expected.z, p_actual.z) << "z";
	EXPECT_EQ(p_expected.w, p_actual.w) << "w";
}

} // namespace math_test

#endif // VARLO_TESTS_CORE_MATH_MATH_TEST_UTIL_H
