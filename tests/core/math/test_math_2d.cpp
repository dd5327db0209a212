/*************************************************************************/
/*  test_math_2d.cpp                                                     */
/*************************************************************************/
#include "core/math/math_2d.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>

#include <ostream>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

// The test framework finds PrintTo by argument-dependent lookup, so these overloads must stand in
// the same global namespace as the types. Moved into the unnamed namespace below they would no
// longer be found, and failures as well as the PrintToString traces would lose their readable
// form. static keeps them local to this translation unit.
static void PrintTo(const Vector2 &p_v, std::ostream *os) {
	*os << "(" << p_v.x << ", " << p_v.y << ")";
}
static void PrintTo(const Point2i &p_v, std::ostream *os) {
	*os << "(" << p_v.x << ", " << p_v.y << ")";
}
static void PrintTo(const Rect2 &p_r, std::ostream *os) {
	*os << "(" << p_r.pos.x << ", " << p_r.pos.y << ", " << p_r.size.x << ", " << p_r.size.y << ")";
}
static void PrintTo(const Rect2i &p_r, std::ostream *os) {
	*os << "(" << p_r.pos.x << ", " << p_r.pos.y << ", " << p_r.size.x << ", " << p_r.size.y << ")";
}
// Prints the two basis vectors and then the origin, in the same order in which make takes them.
static void PrintTo(const Matrix32 &p_m, std::ostream *os) {
	*os << "[" << p_m[0].x << ", " << p_m[0].y << " | " << p_m[1].x << ", " << p_m[1].y << " | " << p_m[2].x << ", " << p_m[2].y << "]";
}

namespace {

using varlo_test::str;

// Takes the values in storage order: first axis, second axis, origin. A point is mapped to x *
// first + y * second + origin, so make(1, 2, 3, 4, 5, 6) sends (1, 2) to (1 + 6 + 5, 2 + 8 + 6) =
// (12, 16).
Matrix32 make(real_t ax, real_t ay, real_t bx, real_t by, real_t ox, real_t oy) {
	Matrix32 m;
	m[0] = Vector2(ax, ay);
	m[1] = Vector2(bx, by);
	m[2] = Vector2(ox, oy);
	return m;
}

void expect_near(const Vector2 &p_expected, const Vector2 &p_actual, real_t p_tolerance = 1e-6f) {
	EXPECT_NEAR(p_expected.x, p_actual.x, p_tolerance);
	EXPECT_NEAR(p_expected.y, p_actual.y, p_tolerance);
}

// Compares the three columns through the vector overload above; the traced index tells whether an
// axis (0, 1) or the origin (2) is off.
void expect_near(const Matrix32 &p_expected, const Matrix32 &p_actual, real_t p_tolerance = 1e-6f) {
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		expect_near(p_expected[i], p_actual[i], p_tolerance);
	}
}

// cos(π/2) as stored in a float after narrowing: π/2 itself is rounded to
// float first, so the cosine is not 0.
const float COS_HALF_PI = -0x1.777a5cp-25f;
// The hex form fixes the float to its last bit. It lies slightly above the real π/2, which is why
// the cosine above is negative.
const float HALF_PI = 0x1.921fb6p+0f;

} // namespace

// ============================================================================
// Vector2
// ============================================================================

// A float past the range of an int was an undefined conversion (INT_MIN on
// this processor for NaN and for 1e30): truncation toward zero, NaN 0, the
// ends of the range saturating.
TEST(Point2i, FromFloatsTruncatesAndSaturates) {
	struct Case {
		Vector2 from;
		Point2i to;
	};
	// 2147483648 is one more than INT_MAX and must saturate, while its negative is exactly INT_MIN
	// and fits. Each component is converted on its own, so a NaN in x does not affect y.
	const Case cases[] = {
		{ Vector2(2.7f, -2.7f), Point2i(2, -2) },
		{ Vector2(NAN, 1e30f), Point2i(0, INT_MAX) },
		{ Vector2(-1e30f, INFINITY), Point2i(INT_MIN, INT_MAX) },
		{ Vector2(-INFINITY, 2147483648.0f), Point2i(INT_MIN, INT_MAX) },
		{ Vector2(-2147483648.0f, 16777216.0f), Point2i(INT_MIN, 16777216) },
	};
	for (const Case &c : cases) {
		const Point2i p(c.from);
		EXPECT_EQ(std::vector<int>({ p.x, p.y }), std::vector<int>({ c.to.x, c.to.y })) << c.from.x << ", " << c.from.y;
	}
	// Position and size go through the same conversion field by field, including a negative size,
	// which is kept as INT_MIN.
	const Rect2i r(Rect2(NAN, 1e30f, -1e30f, 3.5f));
	EXPECT_EQ(std::vector<int>({ r.pos.x, r.pos.y, r.size.x, r.size.y }), std::vector<int>({ 0, INT_MAX, INT_MIN, 3 }));
}

TEST(Vector2, LengthAndNormalize) {
	struct Row {
		Vector2 in, normalized;
		real_t length;
	};
	const Row rows[] = {
		{ Vector2(3, 4), Vector2(0.6f, 0.8f), 5 },
		{ Vector2(0, 0), Vector2(0, 0), 0 }, // left as it is, no report
		{ Vector2(0, -1e-30f), Vector2(0, -1e-30f), 0 }, // the square sum underflows to exactly 0
		{ Vector2(-8, 0), Vector2(-1, 0), 8 },
	};
	// Captures reports during the loop, as normalizing a vector of length 0 has to pass silently.
	OutputCapture cap;
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.in));
		EXPECT_EQ(r.length, r.in.length());
		EXPECT_EQ(r.normalized, r.in.normalized());
	}
	EXPECT_TRUE(cap.errors().empty());
	// NaN is unequal to itself, so EXPECT_EQ can't be used; both components have to be tested with
	// isnan.
	Vector2 n = Vector2(NAN, 1).normalized();
	EXPECT_TRUE(isnan(n.x) && isnan(n.y));
	EXPECT_EQ(25.0f, Vector2(3, 4).length_squared());
	EXPECT_EQ(5.0f, Vector2(4, 6).distance_to(Vector2(1, 2)));
	EXPECT_EQ(25.0f, Vector2(4, 6).distance_squared_to(Vector2(1, 2)));
}

TEST(Vector2, AnglesFollowTheYToXConvention) {
	struct Row {
		Vector2 v;
		real_t angle;
	};
	// Angles are measured from the +y axis towards +x, as atan2(x, y), and not from +x as usual.
	// So (0, 1) is at 0, (1, 0) at π/2 and (0, -1) at π.
	const Row rows[] = {
		{ Vector2(0, 1), 0 },
		{ Vector2(1, 0), HALF_PI },
		{ Vector2(-1, 0), -HALF_PI },
		{ Vector2(0, -1), 0x1.921fb6p+1f },
		{ Vector2(1, 1), 0x1.921fb6p-1f },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.v));
		EXPECT_EQ(r.angle, r.v.atan2());
	}

	Vector2 v;
	// set_rotation gives (sin, cos) of the angle, the counterpart of atan2 above. rotated adds to
	// the angle and keeps the length, so (0, 2) turns into twice that vector, and a zero vector
	// stays zero.
	v.set_rotation(HALF_PI);
	EXPECT_EQ(Vector2(1, COS_HALF_PI), v);
	EXPECT_EQ(Vector2(2, 2 * COS_HALF_PI), Vector2(0, 2).rotated(HALF_PI));
	EXPECT_EQ(Vector2(0, 0), Vector2(0, 0).rotated(1.0f));

	// The tangent of (1, 0) is (0, -1), so (0, 1) lies at -π/2.
	EXPECT_EQ(-HALF_PI, Vector2(1, 0).angle_to(Vector2(0, 1)));
	EXPECT_EQ(HALF_PI, Vector2(1, 0).angle_to(Vector2(0, -1)));
	// The angle is that of this point minus the argument: (1, 1) - (0, 0) gives π/4, and (0, 0) -
	// (0, -1) = (0, 1) gives 0. With the operands swapped the second would be π.
	EXPECT_EQ(0x1.921fb6p-1f, Vector2(1, 1).angle_to_point(Vector2(0, 0)));
	EXPECT_EQ(0.0f, Vector2(0, 0).angle_to_point(Vector2(0, -1)));
}

TEST(Vector2, ProjectionsAndReflections) {
	// The argument is projected onto the vector the method is called on: (2, 0) * 6 / 4 = (3, 0).
	// A zero vector as the target divides 0 by 0, and the result is NaN in both components.
	EXPECT_EQ(Vector2(3, 0), Vector2(2, 0).project(Vector2(3, 4)));
	Vector2 nan = Vector2(0, 0).project(Vector2(3, 4));
	EXPECT_TRUE(isnan(nan.x) && isnan(nan.y));
	// In these three calls the object is the unit normal and the argument the vector worked on. n
	// · v is 7 for (5, 7), so plane_project moves it back by 7 - 2 = 5 to y = 2. For (1, -1) n · v
	// is -1: reflect removes it twice and gives (1, 1), slide removes it once and gives (1, 0).
	EXPECT_EQ(Vector2(5, 2), Vector2(0, 1).plane_project(2, Vector2(5, 7)));
	EXPECT_EQ(Vector2(1, 1), Vector2(0, 1).reflect(Vector2(1, -1)));
	EXPECT_EQ(Vector2(1, 0), Vector2(0, 1).slide(Vector2(1, -1)));

	struct Row {
		Vector2 v;
		real_t len;
		Vector2 out;
	};
	// clamped only shortens: a length equal to the limit is left alone, and 2.5 halves the vector
	// of length 5. The zero vector with limit 0 must not divide by its length.
	const Row rows[] = {
		{ Vector2(3, 4), 10, Vector2(3, 4) },
		{ Vector2(3, 4), 5, Vector2(3, 4) },
		{ Vector2(3, 4), 2.5f, Vector2(1.5f, 2) },
		{ Vector2(0, -4), 1, Vector2(0, -1) },
		{ Vector2(0, 0), 0, Vector2(0, 0) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.len);
		EXPECT_EQ(r.out, r.v.clamped(r.len));
	}
}

TEST(Vector2, CubicInterpolate) {
	// The points lie on the curve in the order pre_a, a, b, post_b, but the call takes b first and
	// then the two outer points. The curve passes through a and b. At t = 0.5 it is (9a + 9b -
	// pre_a - post_b) / 16, so y = (9 + 10 - 2) / 16 = 1.0625, or 0x1.1p+0.
	const Vector2 pre_a(0, -10), a(1, 0), b(3, 1), post_b(4, 2);
	struct Row {
		real_t t;
		Vector2 out;
	};
	const Row rows[] = {
		{ 0, a },
		{ 1, b },
		{ 0.5f, Vector2(2, 0x1.1p+0f) },
		{ 0.3f, Vector2(0x1.8ed918p+0f, 0x1.ec49bcp-1f) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.t);
		EXPECT_EQ(r.out, a.cubic_interpolate(b, pre_a, post_b, r.t));
	}
}

TEST(Vector2, SmallMembers) {
	const Vector2 v(1.5f, -2.5f);
	// floor goes down and not toward zero: -2.5 becomes -3.
	EXPECT_EQ(Vector2(1, -3), v.floor());
	// Snapping rounds to the nearest multiple of the step, and a half goes up: -7.25 / 0.5 = -14.5
	// becomes -14, hence -7. A step of 0, as in the next check, leaves the component as it is
	// instead of dividing by it.
	EXPECT_EQ(Vector2(0x1.4ccccep+0f, -7), Vector2(1.26f, -7.25f).snapped(Vector2(0.1f, 0.5f)));
	EXPECT_EQ(Vector2(5, 0), Vector2(5, 0).snapped(Vector2(0, 0)));
	EXPECT_EQ(Vector2(1.5f, 2.5f), v.abs());
	EXPECT_EQ(Vector2(-2.5f, -1.5f), v.tangent());
	EXPECT_EQ(-0.6f, v.get_aspect());
	EXPECT_EQ(Vector2(2, 0.5f), Vector2(1, 2).linear_interpolate(Vector2(3, -1), 0.5f));
	EXPECT_EQ(-7.0f, v.dot(Vector2(-3, 1)));
	EXPECT_EQ(-6.0f, v.cross(Vector2(-3, 1))); // 1.5 · 1 - (-2.5) · (-3)
	EXPECT_EQ(Vector2(-5, -3), v.cross(2.0f)); // (y·s, (-s)·x)
	EXPECT_EQ(1.5f, v[0]);
	EXPECT_EQ(-2.5f, v[1]);
	EXPECT_EQ(-2.5f, v[7]); // any index but 0 is y
	// width and height are other names for x and y, so code that treats a vector as a size reads
	// the same values.
	EXPECT_EQ(v.x, v.width);
	EXPECT_EQ(v.y, v.height);
}

TEST(Vector2, Arithmetic) {
	const Vector2 a(1, -2), b(4, 8);
	EXPECT_EQ(Vector2(5, 6), a + b);
	EXPECT_EQ(Vector2(-3, -10), a - b);
	EXPECT_EQ(Vector2(4, -16), a * b);
	EXPECT_EQ(Vector2(0.25f, -0.25f), a / b);
	EXPECT_EQ(Vector2(3, -6), a * 3.0f);
	EXPECT_EQ(Vector2(3, -6), 3.0f * a);
	EXPECT_EQ(Vector2(0x1.aaaaaap+0f, 0x1.2aaaaap+1f), Vector2(5, 7) / 3.0f);
	EXPECT_EQ(Vector2(-1, 2), -a);
	// The steps lead through (5, 6), (4, 5), (8, 10) and (8, 5) to (2, 1.25). All of these are
	// exact in a float, so no tolerance is needed.
	Vector2 c = a;
	c += b;
	c -= Vector2(1, 1);
	c *= 2.0f;
	c *= Vector2(1, 0.5f);
	c /= 4.0f;
	EXPECT_EQ(Vector2(2, 1.25f), c);
}

TEST(Vector2, Ordering) {
	struct Row {
		Vector2 a, b;
		bool less, less_equal;
	};
	// x decides first and y is compared only when the x values are equal: (2, 0) is not less than
	// (1, 5) in spite of its smaller y. The row with equal vectors is where < and <= part.
	const Row rows[] = {
		{ Vector2(1, 5), Vector2(2, 0), true, true },
		{ Vector2(1, 5), Vector2(1, 6), true, true },
		{ Vector2(1, 5), Vector2(1, 5), false, true },
		{ Vector2(2, 0), Vector2(1, 5), false, false },
		{ Vector2(1, 6), Vector2(1, 5), false, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.a) + " vs " + testing::PrintToString(r.b));
		EXPECT_EQ(r.less, r.a < r.b);
		EXPECT_EQ(r.less_equal, r.a <= r.b);
	}
	EXPECT_TRUE(Vector2(1, 2) != Vector2(1, 3));
	EXPECT_FALSE(Vector2(1, 2) != Vector2(1, 2));
}

TEST(Vector2, Text) {
	EXPECT_EQ("1.5,2", str(Vector2(1.5f, 2)));
	EXPECT_EQ("-0.25,100", str(Vector2(-0.25f, 100)));
}

// ============================================================================
// Point2i
// ============================================================================

TEST(Point2i, ConversionsAndArithmetic) {
	EXPECT_EQ(Point2i(-1, 2), Point2i(Vector2(-1.7f, 2.9f)));
	EXPECT_EQ(Vector2(-1, 2), Vector2(Point2i(-1, 2)));
	// Integer division drops the fraction toward zero, so -7 / 2 is -3. The same holds per
	// component when dividing by another point.
	EXPECT_EQ(Point2i(3, -3), Point2i(7, -7) / 2);
	EXPECT_EQ(Point2i(2, -1), Point2i(7, -7) / Point2i(3, 5));
	EXPECT_EQ(Point2i(5, 1), Point2i(2, 3) + Point2i(3, -2));
	EXPECT_EQ(Point2i(-1, 5), Point2i(2, 3) - Point2i(3, -2));
	EXPECT_EQ(Point2i(6, -6), Point2i(2, 3) * Point2i(3, -2));
	EXPECT_EQ(Point2i(4, 6), Point2i(2, 3) * 2);
	EXPECT_EQ(Point2i(-2, -3), -Point2i(2, 3));
	Point2i p(2, 3);
	p += Point2i(1, 1);
	p -= Point2i(0, 2);
	p *= 3;
	p /= 2;
	EXPECT_EQ(Point2i(4, 3), p);
	EXPECT_TRUE(Point2i(1, 9) < Point2i(2, 0));
	EXPECT_TRUE(Point2i(1, 5) < Point2i(1, 6));
	EXPECT_FALSE(Point2i(1, 5) < Point2i(1, 5));
	EXPECT_TRUE(Point2i(1, 5) != Point2i(1, 6));
}

// ============================================================================
// Rect2
// ============================================================================

TEST(Rect2, PointAndRectangleTests) {
	const Rect2 r(0, 0, 10, 10);
	struct PointRow {
		Vector2 p;
		bool inside;
	};
	const PointRow points[] = {
		{ Vector2(0, 0), true }, // start edges belong to it
		{ Vector2(9.99f, 5), true },
		{ Vector2(10, 5), false }, // end edges do not
		{ Vector2(5, 10), false },
		{ Vector2(-0.01f, 5), false },
	};
	for (const PointRow &row : points) {
		SCOPED_TRACE(testing::PrintToString(row.p));
		EXPECT_EQ(row.inside, r.has_point(row.p));
	}

	struct RectRow {
		Rect2 other;
		bool intersects, encloses;
	};
	// The limits of encloses differ by side: sharing the start edges is allowed, sharing the end
	// edges is not. That is why (0, 0, 9, 9) is enclosed and (0, 0, 10, 10) is not.
	const RectRow rects[] = {
		{ Rect2(10, 0, 5, 5), false, false }, // touching is not overlapping
		{ Rect2(9, 9, 5, 5), true, false },
		{ Rect2(0, 0, 10, 10), true, false }, // a rectangle does not enclose itself
		{ Rect2(0, 0, 9, 9), true, true },
		{ Rect2(2, 2, 2, 2), true, true },
		{ Rect2(-5, -5, 5, 20), false, false },
	};
	for (const RectRow &row : rects) {
		SCOPED_TRACE(testing::PrintToString(row.other));
		EXPECT_EQ(row.intersects, r.intersects(row.other));
		// intersects has to give the same answer with the operands exchanged, while encloses is
		// asked in one direction because it is not symmetric.
		EXPECT_EQ(row.intersects, row.other.intersects(r));
		EXPECT_EQ(row.encloses, r.encloses(row.other));
	}

	EXPECT_EQ(100.0f, r.get_area());
	EXPECT_FALSE(r.has_no_area());
	EXPECT_TRUE(Rect2(0, 0, 0, 5).has_no_area());
	EXPECT_TRUE(Rect2(0, 0, 5, -1).has_no_area());
}

TEST(Rect2, ClipMergeGrowExpand) {
	const Rect2 r(0, 0, 10, 10);
	struct Row {
		Rect2 other, clip, merge;
	};
	// Without an overlap, touching included, clip gives an empty Rect2 at the origin, while merge
	// still spans both. The third rectangle covers x from -2 to 2 and y from 3 to 7: the common
	// part is (0, 3, 2, 4), and the span from -2 to 10 gives the width 12.
	const Row rows[] = {
		{ Rect2(20, 20, 1, 1), Rect2(), Rect2(0, 0, 21, 21) },
		{ Rect2(5, 5, 10, 10), Rect2(5, 5, 5, 5), Rect2(0, 0, 15, 15) },
		{ Rect2(-2, 3, 4, 4), Rect2(0, 3, 2, 4), Rect2(-2, 0, 12, 10) },
		{ Rect2(10, 0, 5, 5), Rect2(), Rect2(0, 0, 15, 10) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::PrintToString(row.other));
		EXPECT_EQ(row.clip, r.clip(row.other));
		EXPECT_EQ(row.merge, r.merge(row.other));
	}
	// grow moves all four sides, so the size changes by twice the amount and the position by once
	// its negative.
	EXPECT_EQ(Rect2(-1, -1, 4, 4), Rect2(0, 0, 2, 2).grow(1));
	EXPECT_EQ(Rect2(1, 1, 0, 0), Rect2(0, 0, 2, 2).grow(-1));

	Rect2 e(0, 0, 2, 2);
	// expand_to changes the rectangle in place, while expand below returns the result. Reaching
	// (-1, 5) moves the start to x = -1 and the end to y = 5, so the size becomes (3, 5).
	e.expand_to(Vector2(-1, 5));
	EXPECT_EQ(Rect2(-1, 0, 3, 5), e);
	EXPECT_EQ(Rect2(0, -3, 4, 5), Rect2(0, 0, 2, 2).expand(Vector2(4, -3)));
	EXPECT_EQ(Rect2(0, 0, 2, 2), Rect2(0, 0, 2, 2).expand(Vector2(1, 1)));
}

TEST(Rect2, IntersectsSegment) {
	const Rect2 r(0, 0, 10, 10);
	struct Row {
		Vector2 from, to;
		bool hit;
		Vector2 pos, normal;
	};
	// The normal belongs to the side crossed on entry; a start inside crosses none and reports its
	// own position with a zero normal. In the corner row the segment is within the x range from
	// 2/3 of its length on, but leaves the y range at 1/3, so it is never in both at once.
	const Row rows[] = {
		{ Vector2(-5, 5), Vector2(5, 5), true, Vector2(0, 5), Vector2(-1, 0) },
		{ Vector2(15, 5), Vector2(5, 5), true, Vector2(10, 5), Vector2(1, 0) },
		{ Vector2(5, -5), Vector2(5, 5), true, Vector2(5, 0), Vector2(0, -1) },
		{ Vector2(5, 20), Vector2(5, 0), true, Vector2(5, 10), Vector2(0, 1) },
		{ Vector2(5, 5), Vector2(20, 5), true, Vector2(5, 5), Vector2(0, 0) }, // starts inside
		{ Vector2(-5, 20), Vector2(5, 20), false, Vector2(), Vector2() },
		{ Vector2(-5, 5), Vector2(-1, 5), false, Vector2(), Vector2() }, // stops short
		{ Vector2(-10, 5), Vector2(5, 20), false, Vector2(), Vector2() }, // passes the corner
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::PrintToString(row.from) + " to " + testing::PrintToString(row.to));
		Vector2 pos(7, 7), normal(7, 7);
		EXPECT_EQ(row.hit, r.intersects_segment(row.from, row.to, &pos, &normal));
		EXPECT_EQ(row.hit ? row.pos : Vector2(7, 7), pos);
		EXPECT_EQ(row.hit ? row.normal : Vector2(7, 7), normal);
		// Both output pointers may be left out, and the answer must be the same without them.
		EXPECT_EQ(row.hit, r.intersects_segment(row.from, row.to));
	}
}

TEST(Rect2, Text) {
	EXPECT_EQ("1,2,3,4", str(Rect2(1, 2, 3, 4)));
	EXPECT_EQ("-0.5,0,2.25,1", str(Rect2(-0.5f, 0, 2.25f, 1)));
}

// ============================================================================
// Rect2i
// ============================================================================

TEST(Rect2i, TouchingCountsAsIntersecting) {
	const Rect2i r(0, 0, 10, 10);
	struct Row {
		Rect2i other;
		bool intersects;
		Rect2i clip;
	};
	// Both ends belong to the rectangle here, so a shared edge intersects and clips to a rectangle
	// of width 0. A false result therefore comes with a zero Rect2i, but an area of 0 does not
	// mean that nothing was touched.
	const Row rows[] = {
		{ Rect2i(10, 0, 5, 5), true, Rect2i(10, 0, 0, 5) },
		{ Rect2i(5, 5, 10, 10), true, Rect2i(5, 5, 5, 5) },
		{ Rect2i(11, 0, 5, 5), false, Rect2i() },
		{ Rect2i(0, -6, 3, 5), false, Rect2i() },
		{ Rect2i(3, 3, 0, 0), true, Rect2i(3, 3, 0, 0) },
		// Ends beyond the int range compare as they are, without wrapping.
		{ Rect2i(INT_MAX - 1, 0, 10, 10), false, Rect2i() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::PrintToString(row.other));
		EXPECT_EQ(row.intersects, r.intersects(row.other));
		EXPECT_EQ(row.clip, r.clip(row.other));
	}
	EXPECT_TRUE(Rect2i(INT_MAX - 1, 0, 10, 10).intersects(Rect2i(INT_MAX - 5, 0, 5, 5)));
	// The same two rectangles as in the first row, but as Rect2, do not intersect. Converting
	// between the types can change the answer for neighbours that touch.
	EXPECT_FALSE(Rect2(0, 0, 10, 10).intersects(Rect2(10, 0, 5, 5)));
}

TEST(Rect2i, PointsAndConversions) {
	const Rect2i r(0, 0, 10, 10);
	EXPECT_TRUE(r.has_point(Vector2(9.5f, 0)));
	EXPECT_TRUE(r.has_point(Vector2(0, 9.99f)));
	EXPECT_FALSE(r.has_point(Vector2(10, 0)));
	// The point is compared as a float. Truncating it first would turn -0.5 into 0 and place it
	// inside.
	EXPECT_FALSE(r.has_point(Vector2(-0.5f, 3)));

	// Position and size are truncated separately, so the end is not the truncated end: 1.7 + 2.9 =
	// 4.6, but the integer rectangle ends at 1 + 2 = 3.
	EXPECT_EQ(Rect2i(1, -1, 2, 3), Rect2i(Rect2(1.7f, -1.7f, 2.9f, 3.1f)));
	EXPECT_EQ(Rect2i(1, -1, 2, 3), Rect2i(Vector2(1.7f, -1.7f), Vector2(2.9f, 3.1f)));
	EXPECT_EQ(Rect2(1, -1, 2, 3), Rect2(Rect2i(1, -1, 2, 3)));
	EXPECT_TRUE(Rect2i(1, 2, 3, 4) != Rect2i(1, 2, 3, 5));
}

// ============================================================================
// Matrix32
// ============================================================================

TEST(Matrix32, RotationConvention) {
	// A positive angle takes (1, 0) to (cos, -sin), here about (0, -1), which matches the angles
	// of Vector2 measured from +y towards +x.
	const Matrix32 m(HALF_PI, Vector2());
	EXPECT_EQ(Vector2(COS_HALF_PI, -1), m.xform(Vector2(1, 0)));
	EXPECT_EQ(HALF_PI, m.get_rotation());
	EXPECT_EQ(0.5f, Matrix32().rotated(0.5f).get_rotation());
	EXPECT_EQ(Vector2(3, 4), Matrix32(0, Vector2(3, 4)).get_origin());

	Matrix32 s(1.0f, Vector2(7, 8));
	s.set_rotation_and_scale(0, Vector2(2, 3));
	EXPECT_EQ(make(2, 0, 0, 3, 7, 8), s);
	EXPECT_EQ(Vector2(2, 3), s.get_scale());
	s.set_rotation(0);
	EXPECT_EQ(Matrix32(0, Vector2(7, 8)), s); // scale discarded, origin kept

	// rotate acts in the local frame, before the transform.
	Matrix32 scaled_x = make(2, 0, 0, 1, 5, 5);
	// The turn comes first and the scale after it: (1, 0) turns to (0, -1), where a scale of 2 on
	// x has no effect, and (0, 1) turns to (1, 0) and is doubled. In the other order the first
	// axis would be (0, -2).
	expect_near(make(0, -1, 2, 0, 5, 5), scaled_x.rotated(HALF_PI));
}

TEST(Matrix32, Inversion) {
	const Matrix32 m = make(2, 0, 0, 4, 1, 1);
	const Matrix32 inv = m.affine_inverse();
	EXPECT_EQ(make(0.5f, 0, 0, 0.25f, -0.5f, -0.25f), inv);
	const Vector2 points[] = { Vector2(3, -7), Vector2(0, 0), Vector2(0.5f, 2) };
	for (const Vector2 &p : points) {
		SCOPED_TRACE(testing::PrintToString(p));
		// Scales of 2 and 4 have inverses that floats hold exactly, so the round trip returns the
		// very same point.
		EXPECT_EQ(p, inv.xform(m.xform(p)));
	}
	// invert only transposes the basis.
	EXPECT_EQ(make(2, 0, 0, 4, -2, -4), m.inverse());

	const Matrix32 rot(0.3f, Vector2(2, -1));
	expect_near(Matrix32(), rot * rot.inverse());
	expect_near(Matrix32(), rot * rot.affine_inverse());
	const Matrix32 shear = make(1, 0, 1, 1, 3, 2);
	EXPECT_EQ(make(1, 0, -1, 1, -1, -2), shear.affine_inverse());

	OutputCapture cap;
	// The determinant is 1 * 4 - 2 * 2 = 0. Both calls leave the values as they are and report
	// once each, so a caller can't tell from the result that the inversion did not happen.
	Matrix32 singular = make(1, 2, 2, 4, 5, 6);
	singular.affine_invert();
	EXPECT_EQ(make(1, 2, 2, 4, 5, 6), singular);
	EXPECT_EQ(make(1, 2, 2, 4, 5, 6), singular.affine_inverse());
	EXPECT_EQ((std::vector<std::string>{ "Condition ' det==0 ' is true.", "Condition ' det==0 ' is true." }), cap.errors());
}

TEST(Matrix32, TranslateAndScale) {
	Matrix32 m(HALF_PI, Vector2());
	m.translate(Vector2(1, 0)); // along the transform's own x axis
	EXPECT_EQ(Vector2(COS_HALF_PI, -1), m.get_origin());
	EXPECT_EQ(Vector2(COS_HALF_PI, -1), Matrix32(HALF_PI, Vector2()).translated(Vector2(1, 0)).get_origin());
	Matrix32 t;
	t.translate(2, 3);
	EXPECT_EQ(make(1, 0, 0, 1, 2, 3), t);

	const Matrix32 base = make(1, 2, 3, 4, 5, 6);
	// scaled acts after the transform and also multiplies the origin, giving (10, 18).
	// basis_scaled leaves the origin where it was.
	EXPECT_EQ(make(2, 6, 6, 12, 10, 18), base.scaled(Vector2(2, 3)));
	EXPECT_EQ(make(2, 6, 6, 12, 5, 6), base.basis_scaled(Vector2(2, 3)));
	EXPECT_EQ(make(1, 2, 3, 4, 0, 0), base.untranslated());
	EXPECT_EQ(-2.0f, base.basis_determinant());
	EXPECT_EQ(7.0f, base.tdotx(Vector2(1, 2)));
	EXPECT_EQ(10.0f, base.tdoty(Vector2(1, 2)));
	EXPECT_EQ(Vector2(7, 10), base.basis_xform(Vector2(1, 2)));
	EXPECT_EQ(Vector2(12, 16), base.xform(Vector2(1, 2)));
	// The _inv functions take dot products with the axes, (1 + 4, 3 + 8) = (5, 11), and so undo
	// the transform only for a rotation. xform_inv subtracts the origin first: (-4, -4) gives (-4
	// - 8, -12 - 16) = (-12, -28).
	EXPECT_EQ(Vector2(5, 11), base.basis_xform_inv(Vector2(1, 2)));
	EXPECT_EQ(Vector2(-12, -28), base.xform_inv(Vector2(1, 2)));
}

TEST(Matrix32, CompositionAppliesTheRightOperandFirst) {
	const Matrix32 mats[] = {
		make(1, 2, 3, 4, 5, 6),
		make(0, -1, 1, 0, 2, 0),
		make(2, 0, 0, 0.5f, -3, 1),
		Matrix32(),
	};
	const Vector2 v(3, -2);
	// Runs all 16 ordered pairs, each matrix with itself included. The entries are small multiples
	// of 0.5, so both ways of computing give identical floats.
	for (const Matrix32 &a : mats) {
		for (const Matrix32 &b : mats) {
			SCOPED_TRACE(testing::PrintToString(a) + " * " + testing::PrintToString(b));
			EXPECT_EQ(a.xform(b.xform(v)), (a * b).xform(v));
			Matrix32 c = a;
			// The in-place form must not read components it has already overwritten; the
			// comparison with a * b would show that.
			c *= b;
			EXPECT_EQ(a * b, c);
		}
	}
	EXPECT_EQ(make(7, 10, 15, 22, 28, 40), make(1, 2, 3, 4, 5, 6) * make(1, 2, 3, 4, 5, 6));
}

TEST(Matrix32, OrthonormalizeAndCompare) {
	// The first axis keeps its direction and the second gives up its share along it: (1, 3) loses
	// (1, 0) and becomes (0, 3), then (0, 1). The origin is untouched.
	EXPECT_EQ(make(1, 0, 0, 1, 5, 6), make(2, 0, 1, 3, 5, 6).orthonormalized());
	EXPECT_EQ(make(0.6f, 0.8f, -0.8f, 0.6f, 0, 0), make(3, 4, -4, 3, 0, 0).orthonormalized());
	Matrix32 zero = make(0, 0, 0, 2, 1, 1);
	// An axis without length stays zero and does not turn into NaN, and the second axis is still
	// normalized.
	zero.orthonormalize();
	EXPECT_EQ(make(0, 0, 0, 1, 1, 1), zero);

	EXPECT_TRUE(make(1, 2, 3, 4, 5, 6) == make(1, 2, 3, 4, 5, 6));
	EXPECT_FALSE(make(1, 2, 3, 4, 5, 6) != make(1, 2, 3, 4, 5, 6));
	EXPECT_TRUE(make(1, 2, 3, 4, 5, 6) != make(1, 2, 3, 4, 5, 7));
	EXPECT_FALSE(make(1, 2, 3, 4, 5, 6) == make(9, 2, 3, 4, 5, 6));
}

TEST(Matrix32, XformRect) {
	// The result is the axis-aligned box around the turned corners. The corner (2, 0) lands at x =
	// 2 * COS_HALF_PI, a little below 0, so the width up to 1 comes out one float step above 1.
	EXPECT_EQ(Rect2(-0x1.777a5cp-24f, -2, 0x1.000002p+0f, 2), Matrix32(HALF_PI, Vector2()).xform(Rect2(0, 0, 2, 1)));
	EXPECT_EQ(Rect2(3, 2, 4, 3), make(2, 0, 0, 3, 1, -1).xform(Rect2(1, 1, 2, 1)));
	EXPECT_EQ(Rect2(-2, 0, 2, 3), make(0, 1, -1, 0, 0, 0).xform(Rect2(0, 0, 3, 2)));
}

TEST(Matrix32, IntersectsTransformed) {
	const Rect2 r(0, 0, 10, 10);
	const float s2 = 0x1.6a09e6p+0f; // sqrt(2)
	// A square whose half side is sqrt(2); turned by 45 degrees its corners lie 2 from the centre.
	// At (11.5, 11.5) it starts at x = 9.5, so its bounds overlap r, yet the corner (10, 10) is
	// 1.5 * sqrt(2) from the centre along the diagonal, more than the half side. At (10.5, 10.5)
	// that distance is 0.5 * sqrt(2), and they meet.
	const Rect2 diamond(-s2, -s2, 2 * s2, 2 * s2);
	struct Row {
		Matrix32 xf;
		Rect2 other;
		bool hit;
	};
	const Row rows[] = {
		{ Matrix32(), Rect2(10, 0, 5, 5), false }, // no corner has x < 10
		{ Matrix32(), Rect2(5, 5, 10, 10), true },
		{ Matrix32(), Rect2(2, 2, 1, 1), true },
		// Passes the quick rejection, separated on the turned square's own axis.
		{ Matrix32(0x1.921fb6p-1f, Vector2(11.5f, 11.5f)), diamond, false },
		{ Matrix32(0x1.921fb6p-1f, Vector2(10.5f, 10.5f)), diamond, true },
		{ Matrix32(0x1.921fb6p-1f, Vector2(5, 5)), diamond, true },
		{ make(2, 0, 0, 2, 20, 0), Rect2(-6, 0, 2, 2), true }, // scaled: spans x 8..12
		{ make(2, 0, 0, 2, 20, 0), Rect2(-4, 0, 2, 2), false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::PrintToString(row.xf) + " " + testing::PrintToString(row.other));
		EXPECT_EQ(row.hit, r.intersects_transformed(row.xf, row.other));
	}
}

TEST(Matrix32, InterpolateWithBlendsRotationScaleAndOrigin) {
	const Matrix32 a(0, Vector2(0, 0));
	Matrix32 b;
	b.set_rotation_and_scale(HALF_PI, Vector2(3, 3));
	b.set_origin(Vector2(4, 2));

	expect_near(a, a.interpolate_with(b, 0));
	expect_near(b, a.interpolate_with(b, 1));
	// Angle, scale and origin are each blended on their own: half of π/2, midway between 1 and 3,
	// and half of (4, 2). Blending the matrix entries directly would shrink the axes midway
	// through the turn.
	Matrix32 half;
	half.set_rotation_and_scale(0x1.921fb6p-1f, Vector2(2, 2));
	half.set_origin(Vector2(2, 1));
	expect_near(half, a.interpolate_with(b, 0.5f));

	// Shorter arc: from 3 to -3 radians passes through π, not through 0.
	const Matrix32 from(3.0f, Vector2()), to(-3.0f, Vector2());
	// Averaging the angles 3 and -3 would give 0, the opposite direction. The absolute value is
	// taken because the same rotation may be reported as π or as -π.
	EXPECT_NEAR(Math_PI, Math::absd(from.interpolate_with(to, 0.5f).get_rotation()), 1e-6);

	// A mirrored basis stays mirrored.
	const Matrix32 mirror = make(-1, 0, 0, 1, 0, 0);
	// The determinant of this basis is -1, which a rotation with positive scales can't express, so
	// the sign has to be carried through the blend for the matrix to come back unchanged.
	expect_near(mirror, mirror.interpolate_with(mirror, 0.5f));
}

TEST(Matrix32, Text) {
	// The pairs come in storage order with the origin last; a space follows the comma between
	// pairs but not the one inside a pair.
	EXPECT_EQ("1,0, 0,1, 0,0", str(Matrix32()));
	EXPECT_EQ("1,2, 3,4.5, -5,6", str(make(1, 2, 3, 4.5f, -5, 6)));
}
