/*************************************************************************/
/*  test_tween_equations.cpp                                             */
/*************************************************************************/
// The 44 easing equations of Tween: the values the curves are known by,
// the exact end points, and every cell of the table against a double
// precision evaluation of its own formula.

#include "scene/animation/tween.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// The tests here drive the tween's static equation lookup through one small wrapper and compare
// the result with hand-computed numbers or with reference functions. The in and out references
// hold the base formulas. The in-out and out-in references mostly reuse them, running one on each
// half of the time over half the change. In all of them b is the start value, c the change and not
// the end value, t the elapsed time and d the duration, so a finished curve gives b + c. The
// references divide by d, which must not be zero.
typedef Tween T;

real_t tween_eq(T::TransitionType p_trans, T::EaseType p_ease, real_t t, real_t b, real_t c, real_t d) {
	return T::_run_equation(p_trans, p_ease, t, b, c, d);
}

TEST(TweenEquations, LinearInEveryMode) {
	for (int e = 0; e < T::EASE_COUNT; e++) {
		SCOPED_TRACE(e);
		// 8 * 0.5 / 2 + 2 = 4, and at t = 1.5 it is 8 * 1.5 / 2 + 2 = 8; linear has to give the
		// same in each ease mode.
		EXPECT_EQ(tween_eq(T::TRANS_LINEAR, T::EaseType(e), 0.5, 2, 8, 2), 4.0f);
		EXPECT_EQ(tween_eq(T::TRANS_LINEAR, T::EaseType(e), 1.5, 2, 8, 2), 8.0f);
	}
}

// The values the curves are known by, with b = 1, c = 2, d = 4.
TEST(TweenEquations, KnownValues) {
	struct Case {
		const char *what;
		T::TransitionType trans;
		T::EaseType ease;
		float t;
		float want; // as a fraction of c above b
		// True where the result must match to the last bit, mostly at ends that the equations
		// return without evaluating the curve.
		bool exact;
	};
	const Case cases[] = {
		{ "quad out, half way", T::TRANS_QUAD, T::EASE_OUT, 2, 0.75f, true },
		{ "sine in, half way", T::TRANS_SINE, T::EASE_IN, 2, 0.29289f, false },
		{ "circ in, half way", T::TRANS_CIRC, T::EASE_IN, 2, 0.13397f, false },
		{ "back in undershoots", T::TRANS_BACK, T::EASE_IN, 2, -0.0877f, false },
		{ "expo in at 0", T::TRANS_EXPO, T::EASE_IN, 0, 0, true },
		{ "expo in ends short", T::TRANS_EXPO, T::EASE_IN, 4, 0.999f, false },
		{ "expo out at the end", T::TRANS_EXPO, T::EASE_OUT, 4, 1, true },
		{ "expo in-out steps at the middle", T::TRANS_EXPO, T::EASE_IN_OUT, 2, 0.50025f, false },
		{ "elastic in at 0", T::TRANS_ELASTIC, T::EASE_IN, 0, 0, true },
		{ "elastic in at the end", T::TRANS_ELASTIC, T::EASE_IN, 4, 1, true },
		{ "elastic out at 0", T::TRANS_ELASTIC, T::EASE_OUT, 0, 0, true },
		{ "elastic out at the end", T::TRANS_ELASTIC, T::EASE_OUT, 4, 1, true },
		{ "elastic out, half way", T::TRANS_ELASTIC, T::EASE_OUT, 2, 1.015625f, false },
		{ "bounce out at the end", T::TRANS_BOUNCE, T::EASE_OUT, 4, 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		float got = tween_eq(c.trans, c.ease, c.t, 1, 2, 4);
		// The fraction is turned back into a value with b = 1 and c = 2: quad out half way wants
		// 0.75, so 1 + 2 * 0.75 = 2.5. The doubling also means that 2e-4 here allows an error of
		// 1e-4 in the fraction.
		if (c.exact)
			EXPECT_EQ(got, 1 + 2 * c.want);
		else
			EXPECT_NEAR(got, 1 + 2 * c.want, 2e-4);
	}
	// back out overshoots before it settles.
	EXPECT_GT(tween_eq(T::TRANS_BACK, T::EASE_OUT, 3, 1, 2, 4), 3.0f);
}

// Every in-out form but expo's passes the middle, and every out-in form
// starts its second half there.
TEST(TweenEquations, Midpoints) {
	for (int tr = 0; tr < T::TRANS_COUNT; tr++) {
		SCOPED_TRACE(tr);
		// Expo in-out gives 0.50025 of the change at the middle, 2.0005 here, which would miss the
		// 1e-5 tolerance.
		if (tr != T::TRANS_EXPO) {
			EXPECT_NEAR(tween_eq(T::TransitionType(tr), T::EASE_IN_OUT, 2, 1, 2, 4), 2.0f, 1e-5);
		}
		EXPECT_NEAR(tween_eq(T::TransitionType(tr), T::EASE_OUT_IN, 2, 1, 2, 4), 2.0f, tr == T::TRANS_EXPO ? 2e-3 : 1e-5);
	}
}

// The bounce arcs meet where the pieces change.
TEST(TweenEquations, BounceArcsMeet) {
	// With 7.5625 = 2.75 * 2.75 the neighbouring arcs both reach 1 at each of these times. At 1 /
	// 2.75 the first gives 1 and the second 0.25 + 0.75. The samples lie 1e-4 to either side,
	// where the slope moves the value by less than 6e-4, well within the tolerance.
	for (double u : { 1 / 2.75, 2 / 2.75, 2.5 / 2.75 }) {
		SCOPED_TRACE(u);
		float before = tween_eq(T::TRANS_BOUNCE, T::EASE_OUT, float(u) - 1e-4f, 0, 1, 1);
		float after = tween_eq(T::TRANS_BOUNCE, T::EASE_OUT, float(u) + 1e-4f, 0, 1, 1);
		EXPECT_NEAR(before, after, 2e-3);
	}
}

// Each formula in double, as the peer of the table's float evaluation.
double tween_ref_in(int p_trans, double t, double b, double c, double d);
double tween_ref_out(int p_trans, double t, double b, double c, double d);

// Four parabolas of the same steepness, each shifted so that its lowest point lies inside its own
// piece. At t = d the last gives 0.015625 + 0.984375 = 1, so the curve ends on b + c.
double tween_ref_bounce_out(double t, double b, double c, double d) {
	double u = t / d;
	if (u < 1 / 2.75)
		return c * (7.5625 * u * u) + b;
	if (u < 2 / 2.75) {
		u -= 1.5 / 2.75;
		return c * (7.5625 * u * u + .75) + b;
	}
	if (u < 2.5 / 2.75) {
		u -= 2.25 / 2.75;
		return c * (7.5625 * u * u + .9375) + b;
	}
	u -= 2.625 / 2.75;
	return c * (7.5625 * u * u + .984375) + b;
}

double tween_ref_in(int p_trans, double t, double b, double c, double d) {
	const double pi = 3.141592653589793;
	double u = t / d;
	const double s = 1.70158;
	switch (p_trans) {
		case T::TRANS_LINEAR:
			return c * u + b;
		case T::TRANS_SINE:
			return -c * std::cos(u * pi / 2) + c + b;
		case T::TRANS_QUINT:
			return c * std::pow(u, 5) + b;
		case T::TRANS_QUART:
			return c * std::pow(u, 4) + b;
		case T::TRANS_QUAD:
			return c * u * u + b;
		case T::TRANS_EXPO:
			// The subtracted 0.001 * c nearly cancels 2^-10 at the start but leaves the end at
			// 0.999 of the change. Only t = 0 is made exact.
			return t == 0 ? b : c * std::pow(2, 10 * (u - 1)) + b - 0.001 * c;
		case T::TRANS_ELASTIC:
			// The period is 0.3 * d and the shift of 0.075 * d is a quarter of it, so the sine is
			// -1 at u = 1 and the curve reaches b + c. At t = 0 the bare formula would be off by
			// about 0.0005 * c, hence the separate branch.
			return t == 0 ? b : (u == 1 ? b + c : b - c * std::pow(2, 10 * (u - 1)) * std::sin(((u - 1) * d - 0.075 * d) * 2 * pi / (0.3 * d)));
		case T::TRANS_CUBIC:
			return c * u * u * u + b;
		case T::TRANS_CIRC:
			return -c * (std::sqrt(1 - u * u) - 1) + b;
		case T::TRANS_BOUNCE:
			// Bounce in is bounce out run backwards and turned upside down: at t = 0 it takes c -
			// c and starts on b.
			return c - tween_ref_bounce_out(d - t, 0, c, d) + b;
		case T::TRANS_BACK:
			return c * u * u * ((s + 1) * u - s) + b;
	}
	return 0;
}

double tween_ref_out(int p_trans, double t, double b, double c, double d) {
	const double pi = 3.141592653589793;
	double u = t / d;
	const double s = 1.70158;
	switch (p_trans) {
		case T::TRANS_LINEAR:
			return c * u + b;
		case T::TRANS_SINE:
			return c * std::sin(u * pi / 2) + b;
		case T::TRANS_QUINT:
			return c * (std::pow(u - 1, 5) + 1) + b;
		case T::TRANS_QUART:
			// An even power of u - 1 is positive, so the sign is turned here, while the odd powers
			// of cubic and quint just add 1. Both forms give 0 at u = 0 and 1 at u = 1.
			return -c * (std::pow(u - 1, 4) - 1) + b;
		case T::TRANS_QUAD:
			return -c * u * (u - 2) + b;
		case T::TRANS_EXPO:
			// At the end the formula would give 1.001 * (1 - 2^-10), slightly above 1, so t = d
			// returns the end value itself.
			return t == d ? b + c : 1.001 * c * (1 - std::pow(2, -10 * u)) + b;
		case T::TRANS_ELASTIC:
			return t == 0 ? b : (u == 1 ? b + c : c * std::pow(2, -10 * u) * std::sin((u * d - 0.075 * d) * 2 * pi / (0.3 * d)) + c + b);
		case T::TRANS_CUBIC:
			return c * (std::pow(u - 1, 3) + 1) + b;
		case T::TRANS_CIRC:
			return c * std::sqrt(1 - (u - 1) * (u - 1)) + b;
		case T::TRANS_BOUNCE:
			return tween_ref_bounce_out(t, b, c, d);
		case T::TRANS_BACK:
			return c * ((u - 1) * (u - 1) * ((s + 1) * (u - 1) + s) + 1) + b;
	}
	return 0;
}

double tween_ref_in_out(int p_trans, double t, double b, double c, double d) {
	const double pi = 3.141592653589793;
	// h runs from 0 to 2 and the halves meet at h = 1.
	double h = 2 * t / d;
	switch (p_trans) {
		case T::TRANS_LINEAR:
			return c * t / d + b;
		case T::TRANS_SINE:
			return -c / 2 * (std::cos(pi * t / d) - 1) + b;
		case T::TRANS_EXPO:
			if (t == 0)
				return b;
			if (t == d)
				return b + c;
			// The halves do not quite meet: the first approaches 0.4995 of the change and the
			// second starts at 0.50025.
			return h < 1 ? c / 2 * std::pow(2, 10 * (h - 1)) + b - 0.0005 * c : 1.0005 * c / 2 * (2 - std::pow(2, -10 * (h - 1))) + b;
		case T::TRANS_ELASTIC: {
			if (t == 0)
				return b;
			if (h == 2)
				return b + c;
			double p = 0.45 * d;
			// At h = 1 the angle is -pi / 2 whatever p is, so the sine is -1 and both halves give
			// c / 2 there.
			double arg = ((h - 1) * d - p / 4) * 2 * pi / p;
			return h < 1 ? -0.5 * c * std::pow(2, 10 * (h - 1)) * std::sin(arg) + b : 0.5 * c * std::pow(2, -10 * (h - 1)) * std::sin(arg) + c + b;
		}
		case T::TRANS_BOUNCE:
			return t < d / 2 ? tween_ref_in(p_trans, 2 * t, b, c / 2, d) : tween_ref_out(p_trans, 2 * t - d, b + c / 2, c / 2, d);
		case T::TRANS_BACK: {
			// The overshoot is larger than in the plain in and out forms, so this case cannot be
			// built from them as the default is.
			const double s = 1.70158 * 1.525;
			if (h < 1)
				return c / 2 * (h * h * ((s + 1) * h - s)) + b;
			h -= 2;
			return c / 2 * (h * h * ((s + 1) * h + s) + 2) + b;
		}
		default:
			// The polynomial and circular families: in on the first half, out
			// on the second, each over half the change.
			return h < 1 ? tween_ref_in(p_trans, t, b, c / 2, d / 2) : tween_ref_out(p_trans, t - d / 2, b + c / 2, c / 2, d / 2);
	}
}

TEST(TweenEquations, EveryCellAgainstItsFormula) {
	// Indexed by the ease value, so the order of the entries must follow EaseType.
	std::function<double(int, double, double, double, double)> refs[T::EASE_COUNT] = {
		tween_ref_in,
		tween_ref_out,
		tween_ref_in_out,
		[](int p_trans, double t, double b, double c, double d) {
			// Doubling t while keeping d runs each half at full length: t = 1.25 with d = 2
			// becomes in at 0.5, starting from b + c / 2.
			return t < d / 2 ? tween_ref_out(p_trans, 2 * t, b, c / 2, d) : tween_ref_in(p_trans, 2 * t - d, b + c / 2, c / 2, d);
		},
	};
	const float b = -3;
	const float c = 10;
	const float d = 2;
	for (int tr = 0; tr < T::TRANS_COUNT; tr++) {
		for (int e = 0; e < T::EASE_COUNT; e++) {
			// Both ends and the exact middle are included because the special branches and the
			// change of halves lie there.
			for (float t : { 0.0f, 0.3f, 0.7f, 1.0f, 1.25f, 1.9f, 2.0f }) {
				SCOPED_TRACE(testing::Message() << "trans " << tr << " ease " << e << " t " << t);
				EXPECT_NEAR(tween_eq(T::TransitionType(tr), T::EaseType(e), t, b, c, d), refs[e](tr, t, b, c, d), 1e-4);
			}
		}
	}
}

} // namespace
