/*************************************************************************/
/*  tween_interpolaters.cpp                                              */
/*************************************************************************/
// The 44 easing equations of Tween: 11 transition families, each with an
// in, out, in-out and out-in form, over (t elapsed, b start, c change,
// d duration), after Robert Penner's easing functions.
//
// Arithmetic is in float, except that pow, sin, cos and sqrt take their
// float argument in double and the sum that holds them is evaluated in
// double before it is rounded to float on return. The constants 2*pi,
// pi/2 and pi are the float ones. Every out-in form eases out to the
// midpoint, then in from it.
#include "scene/animation/tween.h"

#include "core/error_macros.h"

#include <cmath>

namespace {

const float TWEEN_PI = 3.1415927f;
const float TWEEN_PI_2 = 1.5707964f;
const float TWEEN_TAU = 6.2831855f;

// The out-in form of every family but the linear one: out to the
// midpoint over half the change, then in from it.
template <Tween::interpolater IN, Tween::interpolater OUT>
real_t tween_out_in(real_t t, real_t b, real_t c, real_t d) {
	return (t < d / 2) ? OUT(t * 2, b, c / 2, d) : IN((t * 2) - d, b + c / 2, c / 2, d);
}

namespace linear {
real_t in(real_t t, real_t b, real_t c, real_t d) {
	return c * t / d + b;
}
real_t out(real_t t, real_t b, real_t c, real_t d) {
	return c * t / d + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	return c * t / d + b;
}
real_t out_in(real_t t, real_t b, real_t c, real_t d) {
	return c * t / d + b;
}
} // namespace linear

namespace sine {
real_t in(real_t t, real_t b, real_t c, real_t d) {
	return -c * std::cos((double)(t / d * TWEEN_PI_2)) + c + b;
}
real_t out(real_t t, real_t b, real_t c, real_t d) {
	return c * std::sin((double)(t / d * TWEEN_PI_2)) + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	return -c / 2 * (std::cos((double)(TWEEN_PI * t / d)) - 1) + b;
}
} // namespace sine

namespace quint {
real_t in(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d;
	return c * std::pow((double)u, 5.0) + b;
}
real_t out(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d - 1;
	return c * (std::pow((double)u, 5.0) + 1) + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	float h = t / d * 2;
	if (h < 1)
		return c / 2 * std::pow((double)h, 5.0) + b;
	return c / 2 * (std::pow((double)(h - 2), 5.0) + 2) + b;
}
} // namespace quint

namespace quart {
real_t in(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d;
	return c * std::pow((double)u, 4.0) + b;
}
real_t out(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d - 1;
	return -c * (std::pow((double)u, 4.0) - 1) + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	float h = t / d * 2;
	if (h < 1)
		return c / 2 * std::pow((double)h, 4.0) + b;
	return -c / 2 * (std::pow((double)(h - 2), 4.0) - 2) + b;
}
} // namespace quart

namespace quad {
real_t in(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d;
	return c * std::pow((double)u, 2.0) + b;
}
real_t out(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d;
	return -c * u * (u - 2) + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	float h = t / d * 2;
	if (h < 1)
		return c / 2 * std::pow((double)h, 2.0) + b;
	return -c / 2 * ((h - 1) * (h - 3) - 1) + b;
}
} // namespace quad

// The offsets make the in form end a thousandth short of b + c, and the
// in-out form step across its midpoint; both are part of the curve.
namespace expo {
real_t in(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0)
		return b;
	return c * std::pow(2.0, (double)(10 * (t / d - 1))) + b - c * 0.001;
}
real_t out(real_t t, real_t b, real_t c, real_t d) {
	if (t == d)
		return b + c;
	return c * 1.001 * (-std::pow(2.0, (double)(-10 * t / d)) + 1) + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0)
		return b;
	if (t == d)
		return b + c;
	float h = t / d * 2;
	if (h < 1)
		return c / 2 * std::pow(2.0, (double)(10 * (h - 1))) + b - c * 0.0005;
	return c / 2 * 1.0005 * (-std::pow(2.0, (double)(-10 * (h - 1))) + 2) + b;
}
} // namespace expo

namespace elastic {
real_t in(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0)
		return b;
	float u = t / d;
	if (u == 1)
		return b + c;
	float p = d * 0.3f;
	float s = p / 4;
	u -= 1;
	float post_fix = c * std::pow(2.0, (double)(10 * u));
	return -(post_fix * std::sin((double)((u * d - s) * TWEEN_TAU / p))) + b;
}
real_t out(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0)
		return b;
	float u = t / d;
	if (u == 1)
		return b + c;
	float p = d * 0.3f;
	float s = p / 4;
	return c * std::pow(2.0, (double)(-10 * u)) * std::sin((double)((u * d - s) * TWEEN_TAU / p)) + c + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0)
		return b;
	float h = t / (d / 2);
	if (h == 2)
		return b + c;
	float p = d * (0.3f * 1.5f);
	float s = p / 4;
	h -= 1;
	if (h < 0) {
		float post_fix = c * std::pow(2.0, (double)(10 * h));
		return -0.5f * (post_fix * std::sin((double)((h * d - s) * TWEEN_TAU / p))) + b;
	}
	float post_fix = c * std::pow(2.0, (double)(-10 * h));
	return post_fix * std::sin((double)((h * d - s) * TWEEN_TAU / p)) * 0.5f + c + b;
}
} // namespace elastic

namespace cubic {
real_t in(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d;
	return c * u * u * u + b;
}
real_t out(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d - 1;
	return c * (u * u * u + 1) + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	float h = t / d * 2;
	if (h < 1)
		return c / 2 * h * h * h + b;
	h -= 2;
	return c / 2 * (h * h * h + 2) + b;
}
} // namespace cubic

namespace circ {
real_t in(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d;
	return -c * (std::sqrt((double)(1 - u * u)) - 1) + b;
}
real_t out(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d - 1;
	return c * std::sqrt((double)(1 - u * u)) + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	float h = t / d * 2;
	if (h < 1)
		return -c / 2 * (std::sqrt((double)(1 - h * h)) - 1) + b;
	h -= 2;
	return c / 2 * (std::sqrt((double)(1 - h * h)) + 1) + b;
}
} // namespace circ

// Four parabolic arcs meeting at 1/2.75, 2/2.75 and 2.5/2.75.
namespace bounce {
real_t out(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d;
	if (u < (1 / 2.75f))
		return c * (7.5625f * u * u) + b;
	if (u < (2 / 2.75f)) {
		u -= (1.5f / 2.75f);
		return c * (7.5625f * u * u + .75f) + b;
	}
	if (u < (2.5 / 2.75)) {
		u -= (2.25f / 2.75f);
		return c * (7.5625f * u * u + .9375f) + b;
	}
	u -= (2.625f / 2.75f);
	return c * (7.5625f * u * u + .984375f) + b;
}
real_t in(real_t t, real_t b, real_t c, real_t d) {
	return c - out(d - t, 0, c, d) + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	return (t < d / 2) ? in(t * 2, b, c / 2, d) : out((t * 2) - d, b + c / 2, c / 2, d);
}
} // namespace bounce

namespace back {
const float BACK_S = 1.70158f;
real_t in(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d;
	return c * u * u * ((BACK_S + 1) * u - BACK_S) + b;
}
real_t out(real_t t, real_t b, real_t c, real_t d) {
	float u = t / d - 1;
	return c * (u * u * ((BACK_S + 1) * u + BACK_S) + 1) + b;
}
real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	const float s = BACK_S * 1.525f;
	float h = t / d * 2;
	if (h < 1)
		return c / 2 * (h * h * ((s + 1) * h - s)) + b;
	h -= 2;
	return c / 2 * (h * h * ((s + 1) * h + s) + 2) + b;
}
} // namespace back

} // namespace

// clang-format off
Tween::interpolater Tween::interpolaters[Tween::TRANS_COUNT][Tween::EASE_COUNT] = {
	{ &linear::in, &linear::out, &linear::in_out, &linear::out_in },
	{ &sine::in, &sine::out, &sine::in_out, &tween_out_in<&sine::in, &sine::out> },
	{ &quint::in, &quint::out, &quint::in_out, &tween_out_in<&quint::in, &quint::out> },
	{ &quart::in, &quart::out, &quart::in_out, &tween_out_in<&quart::in, &quart::out> },
	{ &quad::in, &quad::out, &quad::in_out, &tween_out_in<&quad::in, &quad::out> },
	{ &expo::in, &expo::out, &expo::in_out, &tween_out_in<&expo::in, &expo::out> },
	{ &elastic::in, &elastic::out, &elastic::in_out, &tween_out_in<&elastic::in, &elastic::out> },
	{ &cubic::in, &cubic::out, &cubic::in_out, &tween_out_in<&cubic::in, &cubic::out> },
	{ &circ::in, &circ::out, &circ::in_out, &tween_out_in<&circ::in, &circ::out> },
	{ &bounce::in, &bounce::out, &bounce::in_out, &tween_out_in<&bounce::in, &bounce::out> },
	{ &back::in, &back::out, &back::in_out, &tween_out_in<&back::in, &back::out> },
};
// clang-format on

real_t Tween::_run_equation(TransitionType p_trans_type, EaseType p_ease_type, real_t t, real_t b, real_t c, real_t d) {
	interpolater cb = interpolaters[p_trans_type][p_ease_type];
	ERR_FAIL_COND_V(cb == __null, b);
	return cb(t, b, c, d);
}
