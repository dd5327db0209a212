/*************************************************************************/
/*  test_plane.cpp                                                       */
/*************************************************************************/
#include "core/math/plane.h"
#include "core/ustring.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// GoogleTest finds this overload through the argument's type, both for failed comparisons and for
// testing::PrintToString in the traces below. Without it, a type that has no stream operator is
// shown as raw bytes.
static void PrintTo(const Vector3 &p_v, std::ostream *os) {
	*os << "(" << p_v.x << ", " << p_v.y << ", " << p_v.z << ")";
}

// Prints the normal and then d, the argument order of the four-number constructor, so a printed
// plane can be pasted back into a row.
static void PrintTo(const Plane &p_p, std::ostream *os) {
	*os << "(" << p_p.normal.x << ", " << p_p.normal.y << ", " << p_p.normal.z << ", " << p_p.d << ")";
}

TEST(Plane, Construction) {
	EXPECT_EQ(Plane(0, 0, 0, 0), Plane());
	EXPECT_EQ(Plane(0, 0, 2, 6), Plane(Vector3(0, 0, 2), 6));
	// d = normal · point.
	EXPECT_EQ(Plane(0, 2, 0, 10), Plane(Vector3(7, 5, -1), Vector3(0, 2, 0)));

	struct Row {
		Vector3 p1, p2, p3;
		ClockDirection dir;
		Plane out;
	};
	// The counterclockwise normal points along (p2 - p1) x (p3 - p1). In the first row that is (1,
	// 0, 0) x (0, 1, 0) = (0, 0, 1), with d = 2 from the height of the points. Clockwise flips
	// both signs, and swapping p2 and p3 as well flips them back.
	const Row rows[] = {
		{ Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2), COUNTERCLOCKWISE, Plane(0, 0, 1, 2) },
		{ Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2), CLOCKWISE, Plane(0, 0, -1, -2) },
		{ Vector3(0, 0, 2), Vector3(0, 1, 2), Vector3(1, 0, 2), CLOCKWISE, Plane(0, 0, 1, 2) },
		// A long edge still gives a unit normal.
		{ Vector3(0, 3, 0), Vector3(0, 3, 5), Vector3(10, 3, 0), COUNTERCLOCKWISE, Plane(0, 1, 0, 3) },
		// Collinear points: the zero normal, and so d 0.
		{ Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2), CLOCKWISE, Plane(0, 0, 0, 0) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.out));
		EXPECT_EQ(r.out, Plane(r.p1, r.p2, r.p3, r.dir));
	}
	EXPECT_EQ(Plane(Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2)), Plane(0, 0, -1, -2)); // clockwise by default
}

TEST(Plane, Normalize) {
	struct Row {
		Plane in, out;
	};
	// Normal and d are divided by the same length, so the plane stays where it is: (3, 0, 4) has
	// length 5, which turns d 10 into 2. A zero normal has no length to divide by and gives the
	// all-zero plane, dropping d.
	const Row rows[] = {
		{ Plane(0, 0, 0, 5), Plane(0, 0, 0, 0) },
		{ Plane(0, 2, 0, 4), Plane(0, 1, 0, 2) },
		{ Plane(3, 0, 4, 10), Plane(0.6f, 0, 0.8f, 2) },
		{ Plane(0, 0, -0.5f, 1), Plane(0, 0, -1, 2) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.in));
		EXPECT_EQ(r.out, r.in.normalized());
		// The rows are const, so the in-place variant works on a copy; it must agree with
		// normalized().
		Plane p = r.in;
		p.normalize();
		EXPECT_EQ(r.out, p);
	}
}

TEST(Plane, PointQueries) {
	const Plane p(0, 1, 0, 2); // y = 2
	struct Row {
		Vector3 point;
		real_t distance;
		bool over, on;
		Vector3 projected;
	};
	// The distance is signed, here y - 2. Being over the plane is a strict test without tolerance,
	// while has_point accepts a small distance, so the last point is both over and on. Floats just
	// above 2 are 2^-22 apart: 2.00001f is 42 steps up, or 0x1.5p-17, slightly more than 1e-5.
	const Row rows[] = {
		{ Vector3(5, 7, -1), 5, true, false, Vector3(5, 2, -1) },
		{ Vector3(0, -1, 0), -3, false, false, Vector3(0, 2, 0) },
		{ Vector3(1, 2, 3), 0, false, true, Vector3(1, 2, 3) }, // on the plane is not over it
		{ Vector3(0, 2.00001f, 0), 0x1.5p-17f, true, false, Vector3(0, 2, 0) }, // just beyond 1e-5
		{ Vector3(0, 2.000008f, 0), 0x1.1p-17f, true, true, Vector3(0, 2, 0) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.point));
		EXPECT_EQ(r.distance, p.distance_to(r.point));
		EXPECT_EQ(r.over, p.is_point_over(r.point));
		EXPECT_EQ(r.on, p.has_point(r.point));
		EXPECT_EQ(r.projected, p.project(r.point));
	}
	// The tolerance is inclusive: a distance of exactly 0.5 passes with 0.5.
	EXPECT_TRUE(p.has_point(Vector3(0, 2.5f, 0), 0.5f));
	EXPECT_FALSE(p.has_point(Vector3(0, 2.5f, 0), 0.4f));

	EXPECT_EQ(Vector3(0, 2, 0), p.center());
	EXPECT_EQ(Vector3(0, 2, 0), p.get_any_point());
	// Negation flips the normal and d together, which keeps the same points on the plane but swaps
	// its sides.
	EXPECT_EQ(Plane(0, -1, 0, -2), -p);
	EXPECT_NE(Plane(0, 1, 0, 2.5f), p);
}

TEST(Plane, AnyPerpendicularNormal) {
	struct Row {
		Vector3 normal, out;
	};
	// The x axis is the expected answer unless the normal itself runs along x, in either
	// direction; then it is y.
	const Row rows[] = {
		{ Vector3(1, 0, 0), Vector3(0, 1, 0) },
		{ Vector3(-1, 0, 0), Vector3(0, 1, 0) },
		{ Vector3(0, 0, 1), Vector3(1, 0, 0) },
		{ Vector3(0, 1, 0), Vector3(1, 0, 0) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.normal));
		EXPECT_EQ(r.out, Plane(r.normal, 3).get_any_perpendicular_normal());
	}
	// For a slanted normal only the properties are checked, a right angle and unit length, with
	// room for rounding.
	Vector3 n = Vector3(0.6f, 0.8f, 0);
	Vector3 perp = Plane(n, 0).get_any_perpendicular_normal();
	EXPECT_NEAR(0.0f, perp.dot(n), 1e-6);
	EXPECT_NEAR(1.0f, perp.length(), 1e-6);
}

TEST(Plane, IntersectThree) {
	const Plane x1(1, 0, 0, 1), y2(0, 1, 0, 2), z3(0, 0, 1, 3);
	// A marker value that no expected point equals, so a failed call that wrote to the result
	// would show.
	Vector3 result(9, 9, 9);
	EXPECT_TRUE(x1.intersect_3(y2, z3, &result));
	EXPECT_EQ(Vector3(1, 2, 3), result);
	// The result pointer is optional, and the order of the planes does not matter.
	EXPECT_TRUE(z3.intersect_3(x1, y2, nullptr));

	// Two parallel planes: no single point, result untouched.
	result = Vector3(9, 9, 9);
	EXPECT_FALSE(x1.intersect_3(Plane(1, 0, 0, 5), z3, &result));
	EXPECT_EQ(Vector3(9, 9, 9), result);
	// Three planes through one line.
	EXPECT_FALSE(x1.intersect_3(y2, Plane(Vector3(1, 1, 0).normalized(), 0), &result));
	EXPECT_EQ(Vector3(9, 9, 9), result);
}

TEST(Plane, IntersectsRay) {
	const Plane ground(0, 1, 0, 0);
	struct Row {
		Vector3 from, dir;
		bool hit;
		Vector3 at;
	};
	// In the second row y falls from 4 by 2 per unit of direction, so the hit comes after 2 units,
	// at x = 3 + 2 = 5.
	const Row rows[] = {
		{ Vector3(0, 5, 0), Vector3(0, -1, 0), true, Vector3(0, 0, 0) },
		{ Vector3(3, 4, 1), Vector3(1, -2, 0), true, Vector3(5, 0, 1) },
		{ Vector3(0, 5, 0), Vector3(0, 1, 0), false, Vector3() }, // pointing away
		{ Vector3(0, 5, 0), Vector3(1, 0, 0), false, Vector3() }, // parallel
		{ Vector3(0, -1, 0), Vector3(0, -1, 0), false, Vector3() }, // crossing behind the start
		{ Vector3(0, -1e-6f, 0), Vector3(0, -1, 0), true, Vector3(0, 0, 0) }, // within the tolerance
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.from) + " along " + testing::PrintToString(r.dir));
		// On a miss the output must keep this marker.
		Vector3 at(7, 7, 7);
		EXPECT_EQ(r.hit, ground.intersects_ray(r.from, r.dir, &at));
		EXPECT_EQ(r.hit ? r.at : Vector3(7, 7, 7), at);
		EXPECT_EQ(r.hit, ground.intersects_ray(r.from, r.dir, nullptr));
	}
}

TEST(Plane, IntersectsSegment) {
	const Plane ground(0, 1, 0, 0);
	struct Row {
		Vector3 begin, end;
		bool hit;
		Vector3 at;
	};
	// The second segment crosses from below: y climbs 4 in total and reaches 0 after a quarter of
	// the way, so x = 4 / 4 = 1.
	const Row rows[] = {
		{ Vector3(0, 1, 0), Vector3(0, -1, 0), true, Vector3(0, 0, 0) },
		{ Vector3(0, -1, 0), Vector3(4, 3, 0), true, Vector3(1, 0, 0) },
		{ Vector3(0, 2, 0), Vector3(0, 1, 0), false, Vector3() },
		{ Vector3(0, 1, 0), Vector3(5, 1, 0), false, Vector3() }, // parallel
		{ Vector3(0, 1, 0), Vector3(0, 0, 0), true, Vector3(0, 0, 0) }, // ends on the plane
		{ Vector3(0, 1, 0), Vector3(0, 0.000005f, 0), true, Vector3(0, 0, 0) }, // 5e-6 short: tolerated
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.begin) + " to " + testing::PrintToString(r.end));
		Vector3 at(7, 7, 7);
		EXPECT_EQ(r.hit, ground.intersects_segment(r.begin, r.end, &at));
		// A computed hit may carry rounding error and is compared by distance; a miss has to leave
		// the marker in place.
		if (r.hit)
			EXPECT_NEAR(0.0f, (at - r.at).length(), 1e-6f);
		else
			EXPECT_EQ(Vector3(7, 7, 7), at);
	}
}

TEST(Plane, IsAlmostLike) {
	const Plane p(0, 1, 0, 2);
	struct Row {
		Plane other;
		bool like;
	};
	// Normal and d are each compared with a tolerance. A d off by 0.00005 passes and one off by
	// 0.0002 fails; a normal tilted by about 0.6 degrees passes and one tilted by about 5.7
	// degrees fails.
	const Row rows[] = {
		{ Plane(0, 1, 0, 2), true },
		{ Plane(0, -1, 0, 2), false }, // opposite normal
		{ Plane(0, 1, 0, 2.00005f), true },
		{ Plane(0, 1, 0, 2.0002f), false },
		{ Plane(Vector3(0.01f, 1, 0).normalized(), 2), true },
		{ Plane(Vector3(0.1f, 1, 0).normalized(), 2), false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.other));
		EXPECT_EQ(r.like, p.is_almost_like(r.other));
	}
}

TEST(Plane, Text) {
	// Whole numbers print without a decimal point. Wrapping both sides in std::string compares the
	// characters, not the pointers.
	EXPECT_EQ(std::string("0, 1, 0, 2"), std::string(String(Plane(0, 1, 0, 2)).utf8().get_data()));
	EXPECT_EQ(std::string("0.5, -1, 0, -2.25"), std::string(String(Plane(0.5f, -1, 0, -2.25f)).utf8().get_data()));
}
