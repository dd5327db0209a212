/*************************************************************************/
/*  test_math_finite.cpp                                                 */
/*************************************************************************/
#include "core/math/math_finite.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

void set_float(void *p_value, int p_index, float p_f) {
	memcpy(static_cast<unsigned char *>(p_value) + p_index * sizeof(float), &p_f, sizeof(float));
}

// A value of p_floats floats, all of them finite extremes (the largest, the
// smallest denormal, both zeros): finite. Each float in turn made a NaN or
// either infinity: not finite.
template <typename T>
void expect_every_float_decides(const char *p_name, int p_floats) {
	SCOPED_TRACE(p_name);
	ASSERT_EQ(sizeof(T), p_floats * sizeof(float));
	const float extremes[] = { FLT_MAX, -FLT_MAX, std::numeric_limits<float>::denorm_min(), -0.0f, 0.0f, 1.5f };
	T base;
	for (int i = 0; i < p_floats; i++) {
		set_float(&base, i, extremes[i % 6]);
	}
	EXPECT_TRUE(is_finite(base));
	for (int i = 0; i < p_floats; i++) {
		for (float bad : { NAN, INFINITY, -INFINITY }) {
			T value = base;
			set_float(&value, i, bad);
			EXPECT_FALSE(is_finite(value)) << "float " << i << " is " << bad;
		}
	}
}

} // namespace

TEST(MathFinite, EveryFloatOfEachKindDecides) {
	expect_every_float_decides<real_t>("real_t", 1);
	expect_every_float_decides<Vector2>("Vector2", 2);
	expect_every_float_decides<Vector3>("Vector3", 3);
	expect_every_float_decides<Color>("Color", 4);
	expect_every_float_decides<Matrix32>("Matrix32", 6);
	expect_every_float_decides<AABB>("AABB", 6);
	expect_every_float_decides<Matrix3>("Matrix3", 9);
	expect_every_float_decides<Transform>("Transform", 12);
	expect_every_float_decides<CameraMatrix>("CameraMatrix", 16);
}

// A double is narrowed first: one past the float range is infinite, as it
// will be once stored.
TEST(MathFinite, DoubleIsNarrowedFirst) {
	EXPECT_TRUE(is_finite(double(FLT_MAX)));
	EXPECT_FALSE(is_finite(1e300));
	EXPECT_FALSE(is_finite(-1e39));
}
