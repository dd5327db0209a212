/*************************************************************************/
/*  test_triangulate.cpp                                                 */
/*************************************************************************/
#include "core/math/geometry.h"
#include "core/math/triangulate.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Vector<Vector2> poly(const std::vector<Vector2> &p_points) {
	Vector<Vector2> out;
	for (const Vector2 &p : p_points)
		out.push_back(p);
	return out;
}

// Gives EXPECT_EQ a type it can compare and print.
std::vector<int> to_std(const Vector<int> &p_v) {
	std::vector<int> out;
	for (int i = 0; i < p_v.size(); i++)
		out.push_back(p_v[i]);
	return out;
}

struct TriCase {
	const char *name;
	std::vector<Vector2> points;
	bool ok;
	std::vector<int> indices; // contents of the result after the call
};

// Three indices in a row name one triangle by positions in the input. Triangles come out
// counter-clockwise for both windings: the clockwise square's 0, 3, 2 is (0,1), (0,0), (1,0).
TEST(Triangulate, IndexListsAndFailures) {
	const std::vector<TriCase> cases = {
		{ "square ccw", { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true, { 3, 0, 1, 1, 2, 3 } },
		{ "square cw", { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } }, true, { 0, 3, 2, 2, 1, 0 } },
		{ "triangle ccw", { { 0, 0 }, { 1, 0 }, { 0, 1 } }, true, { 2, 0, 1 } },
		{ "triangle cw", { { 0, 0 }, { 0, 1 }, { 1, 0 } }, true, { 0, 2, 1 } },
		// Concave L: the notch (1,1) blocks ears touching it on their border.
		{ "L shape", { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } }, true,
				{ 0, 1, 2, 3, 4, 5, 0, 2, 3, 3, 5, 0 } },
		{ "empty", {}, false, {} },
		{ "two points", { { 0, 0 }, { 1, 1 } }, false, {} },
		{ "collinear", { { 0, 0 }, { 1, 1 }, { 2, 2 } }, false, {} },
		{ "tiny triangle", { { 0, 0 }, { 0.001f, 0 }, { 0, 0.001f } }, false, {} },
		// Self-intersecting bow-tie: one triangle is cut before giving up.
		{ "bow-tie", { { 0, 0 }, { 1, 1 }, { 1, 0 }, { 0, 1 } }, false, { 3, 2, 1 } },
		// A repeated corner lies on every candidate ear that uses its twin.
		{ "duplicate corner", { { 0, 0 }, { 2, 0 }, { 1, 1 }, { 2, 2 }, { 0, 2 }, { 1, 1 } }, false, {} },
	};
	for (const TriCase &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh list per case, since triangulate() appends.
		Vector<int> result;
		EXPECT_EQ(Triangulate::triangulate(poly(c.points), result), c.ok);
		// Compared after failures too: the bow-tie returns false yet leaves 3, 2, 1 in the list,
		// so a caller has to look at the return value before using the indices.
		EXPECT_EQ(to_std(result), c.indices);
	}
}

TEST(Triangulate, AppendsWithoutClearing) {
	Vector<int> result;
	// A caller that reuses a list must clear it itself; new indices go after what it already
	// holds.
	result.push_back(42);
	ASSERT_TRUE(Triangulate::triangulate(poly({ { 0, 0 }, { 1, 0 }, { 0, 1 } }), result));
	EXPECT_EQ(to_std(result), (std::vector<int>{ 42, 2, 0, 1 }));
}

TEST(Triangulate, AreaAndInsideTest) {
	// The sign tells the winding: the 2 x 3 rectangle gives 6 counter-clockwise and -6 clockwise.
	EXPECT_EQ(Triangulate::get_area(poly({ { 0, 0 }, { 2, 0 }, { 2, 3 }, { 0, 3 } })), 6.0f);
	EXPECT_EQ(Triangulate::get_area(poly({ { 0, 3 }, { 2, 3 }, { 2, 0 }, { 0, 0 } })), -6.0f);
	EXPECT_EQ(Triangulate::get_area(poly({})), 0.0f);

	struct InsideCase {
		const char *name;
		float px, py;
		bool inside;
	};
	// Comparisons with NaN are false, so the inside test has to be written as conditions that must
	// hold for a point to count as inside.
	const float nan = NAN;
	const InsideCase cases[] = {
		{ "interior", 0.25f, 0.25f, true },
		{ "on edge", 0.5f, 0.0f, true },
		{ "on corner", 1.0f, 0.0f, true },
		{ "outside", 1.0f, 1.0f, false },
		{ "nan", nan, 0.25f, false },
	};
	for (const InsideCase &c : cases) {
		SCOPED_TRACE(c.name);
		// The triangle is (0,0), (1,0), (0,1). Its border counts as inside, which is what makes a
		// corner on an ear's edge block that ear.
		EXPECT_EQ(Triangulate::is_inside_triangle(0, 0, 1, 0, 0, 1, c.px, c.py), c.inside);
	}
}

TEST(Triangulate, LargeConvexPolygon) {
	// A regular 2000-gon: every cut is an ear on the first try, n-2 triangles.
	const int n = 2000;
	Vector<Vector2> circle;
	for (int i = 0; i < n; i++) {
		// At radius 1000 neighbours are about 3.14 apart, and an ear of three neighbours has an
		// area near 0.0155, far above the 0.0000005 of the tiny triangle refused above.
		double a = 2.0 * 3.14159265358979 * i / n;
		circle.push_back(Vector2((real_t)(1000.0 * cos(a)), (real_t)(1000.0 * sin(a))));
	}
	Vector<int> result;
	ASSERT_TRUE(Triangulate::triangulate(circle, result));
	EXPECT_EQ(result.size(), 3 * (n - 2));
}

TEST(Triangulate, GeometryEntryPoints) {
	Vector<Vector2> square;
	square.push_back(Vector2(0, 0));
	square.push_back(Vector2(1, 0));
	square.push_back(Vector2(1, 1));
	square.push_back(Vector2(0, 1));
	Vector<int> direct;
	ASSERT_TRUE(Triangulate::triangulate(square, direct));
	Vector<int> through = Geometry::triangulate_polygon(square);
	// Stops here on a wrong size, as the loop reads six entries from both lists.
	ASSERT_EQ(through.size(), 6);
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(through[i], direct[i]);

	Vector<Vector2> line;
	line.push_back(Vector2(0, 0));
	line.push_back(Vector2(1, 0));
	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(Geometry::triangulate_polygon(line).size(), 0);
	}

	// No decomposition hook is installed: no pieces.
	EXPECT_EQ(Geometry::decompose_polygon(square).size(), 0);
}

} // namespace
