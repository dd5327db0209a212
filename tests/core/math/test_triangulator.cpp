/*************************************************************************/
/*  test_triangulator.cpp                                                */
/*************************************************************************/
#include "core/math/triangulator.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<float, float> > Pts;

// Init() comes first so that the indexed writes have room, and SetHole() has to follow it, because
// Init() clears the flag.
TriangulatorPoly make_poly(const Pts &p_points, bool p_hole = false) {
	TriangulatorPoly poly;
	poly.Init((long)p_points.size());
	for (size_t i = 0; i < p_points.size(); i++)
		poly[(int)i] = Vector2(p_points[i].first, p_points[i].second);
	poly.SetHole(p_hole);
	return poly;
}

Pts points_of(TriangulatorPoly &p_poly) {
	Pts out;
	for (long i = 0; i < p_poly.GetNumPoints(); i++)
		out.push_back({ p_poly.GetPoint(i).x, p_poly.GetPoint(i).y });
	return out;
}

// Pieces stay in list order, so a change that finds the same pieces in another order, or starts
// one at another corner, fails the comparisons.
std::vector<Pts> all_points(List<TriangulatorPoly> &p_list) {
	std::vector<Pts> out;
	for (List<TriangulatorPoly>::Element *e = p_list.front(); e; e = e->next())
		out.push_back(points_of(e->get()));
	return out;
}

// Doubled signed area, exact for the small integer inputs used here.
float doubled_area(const Pts &p) {
	float a = 0;
	for (size_t i = 0; i < p.size(); i++) {
		// The last point pairs with the first to close the ring. kSquare sums 0 + 1 + 1 + 0 = 2,
		// twice its area; a clockwise ring gives a negative sum.
		size_t j = (i + 1) % p.size();
		a += p[i].first * p[j].second - p[i].second * p[j].first;
	}
	return a;
}

const Pts kSquare = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
const Pts kSquareCW = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
// One reflex corner, (1,1) at index 3, which forces at least one cut to get convex pieces.
const Pts kL = { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } };

struct PartCase {
	const char *name;
	Pts input;
	bool hole;
	// Expected return value, 1 for success and 0 for failure. The output list is compared in both
	// cases, so a failure must leave it empty.
	int ok;
	std::vector<Pts> pieces;
};

TEST(TriangulatorPartition, EarClipping) {
	const std::vector<PartCase> cases = {
		{ "square", kSquare, false, 1, { { { 0, 1 }, { 0, 0 }, { 1, 0 } }, { { 0, 1 }, { 1, 0 }, { 1, 1 } } } },
		{ "L shape", kL, false, 1,
				{ { { 0, 0 }, { 2, 0 }, { 2, 1 } }, { { 0, 0 }, { 2, 1 }, { 1, 1 } },
						{ { 0, 2 }, { 0, 0 }, { 1, 1 } }, { { 0, 2 }, { 1, 1 }, { 1, 2 } } } },
		{ "square clockwise", kSquareCW, false, 0, {} },
		{ "triangle clockwise, passed through", { { 0, 0 }, { 0, 1 }, { 1, 0 } }, true, 1, { { { 0, 0 }, { 0, 1 }, { 1, 0 } } } },
		{ "two points", { { 0, 0 }, { 1, 1 } }, false, 0, {} },
		{ "empty", {}, false, 0, {} },
		// Self-intersection is not detected.
		{ "bow-tie", { { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } }, false, 1,
				{ { { 0, 2 }, { 0, 0 }, { 2, 2 } }, { { 0, 2 }, { 2, 2 }, { 2, 0 } } } },
		// Only straight corners: no ear at all.
		{ "collinear", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, false, 0, {} },
	};
	for (const PartCase &c : cases) {
		SCOPED_TRACE(c.name);
		TriangulatorPoly poly = make_poly(c.input, c.hole);
		List<TriangulatorPoly> out;
		TriangulatorPartition part;
		EXPECT_EQ(part.Triangulate_EC(&poly, &out), c.ok);
		EXPECT_EQ(all_points(out), c.pieces);
		// A triangle is handed back as it came, whatever its winding or hole flag, so the
		// clockwise one succeeds where the clockwise square returns 0.
		if (c.ok && c.input.size() == 3) {
			EXPECT_EQ(out.front()->get().IsHole(), c.hole); // unchanged copy
		}
	}
}

// The L's two pieces share the cut (0,0)-(1,1), which ends at the reflex corner, where ear
// clipping gave four triangles. Convex input comes back as a copy, and that includes two points or
// none, which Triangulate_EC() turns down.
TEST(TriangulatorPartition, HertelMehlhorn) {
	const std::vector<PartCase> cases = {
		{ "square unchanged", kSquare, false, 1, { kSquare } },
		{ "L shape", kL, false, 1,
				{ { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 } }, { { 0, 2 }, { 0, 0 }, { 1, 1 }, { 1, 2 } } } },
		{ "square clockwise", kSquareCW, false, 0, {} },
		{ "two points", { { 0, 0 }, { 1, 1 } }, false, 1, { { { 0, 0 }, { 1, 1 } } } },
		{ "empty", {}, false, 1, { {} } },
	};
	for (const PartCase &c : cases) {
		SCOPED_TRACE(c.name);
		TriangulatorPoly poly = make_poly(c.input, c.hole);
		List<TriangulatorPoly> out;
		TriangulatorPartition part;
		EXPECT_EQ(part.ConvexPartition_HM(&poly, &out), c.ok);
		EXPECT_EQ(all_points(out), c.pieces);
	}
}

// The expected L has the cuts (0,0)-(1,1), (1,1)-(0,2) and (2,0)-(1,1), together 3 * sqrt(2),
// about 4.24. Ear clipping uses (0,0)-(2,1) in place of the last, about 5.06 in total, so the two
// methods need separate tables.
TEST(TriangulatorPartition, OptimalTriangulation) {
	const std::vector<PartCase> cases = {
		// Equal diagonals: the smaller apex wins.
		{ "square", kSquare, false, 1, { { { 0, 0 }, { 1, 0 }, { 0, 1 } }, { { 1, 0 }, { 1, 1 }, { 0, 1 } } } },
		{ "triangle", { { 0, 0 }, { 1, 0 }, { 0, 1 } }, false, 1, { { { 0, 0 }, { 1, 0 }, { 0, 1 } } } },
		{ "L shape", kL, false, 1,
				{ { { 0, 0 }, { 1, 1 }, { 0, 2 } }, { { 0, 0 }, { 2, 0 }, { 1, 1 } },
						{ { 1, 1 }, { 1, 2 }, { 0, 2 } }, { { 2, 0 }, { 2, 1 }, { 1, 1 } } } },
		{ "square clockwise", kSquareCW, false, 0, {} },
		{ "bow-tie", { { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } }, false, 0, {} },
		{ "two points", { { 0, 0 }, { 1, 1 } }, false, 0, {} },
		{ "empty", {}, false, 0, {} },
	};
	for (const PartCase &c : cases) {
		SCOPED_TRACE(c.name);
		TriangulatorPoly poly = make_poly(c.input, c.hole);
		List<TriangulatorPoly> out;
		TriangulatorPartition part;
		EXPECT_EQ(part.Triangulate_OPT(&poly, &out), c.ok);
		EXPECT_EQ(all_points(out), c.pieces);
	}
}

// The U has reflex corners at (2,1) and (1,1); one cut to each, from (3,0) and (0,0), gives three
// pieces. Degenerate input differs from ConvexPartition_HM(): two points succeed without a piece,
// and an empty polygon fails.
TEST(TriangulatorPartition, OptimalConvexPartition) {
	const std::vector<PartCase> cases = {
		{ "square", kSquare, false, 1, { kSquare } },
		{ "L shape", kL, false, 1,
				{ { { 0, 0 }, { 1, 1 }, { 1, 2 }, { 0, 2 } }, { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 } } } },
		{ "U shape", { { 0, 0 }, { 3, 0 }, { 3, 2 }, { 2, 2 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } }, false, 1,
				{ { { 0, 0 }, { 1, 1 }, { 1, 2 }, { 0, 2 } }, { { 0, 0 }, { 3, 0 }, { 2, 1 }, { 1, 1 } },
						{ { 3, 0 }, { 3, 2 }, { 2, 2 }, { 2, 1 } } } },
		// Convex input is its own single piece, even where the pair table
		// finds no transition (a triangle; straight corners next to point 0).
		{ "triangle", { { 0, 0 }, { 1, 0 }, { 0, 1 } }, false, 1, { { { 0, 0 }, { 1, 0 }, { 0, 1 } } } },
		{ "straight corners", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 0, 1 } }, false, 1,
				{ { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 0, 1 } } } },
		{ "square clockwise", kSquareCW, false, 0, {} },
		{ "two points", { { 0, 0 }, { 1, 1 } }, false, 1, {} },
		{ "empty", {}, false, 0, {} },
	};
	for (const PartCase &c : cases) {
		SCOPED_TRACE(c.name);
		TriangulatorPoly poly = make_poly(c.input, c.hole);
		List<TriangulatorPoly> out;
		TriangulatorPartition part;
		EXPECT_EQ(part.ConvexPartition_OPT(&poly, &out), c.ok);
		EXPECT_EQ(all_points(out), c.pieces);
	}
}

const Pts kOuter = { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 } };
// Winds clockwise, opposite to the outer square, so that a ring joined from both keeps one
// orientation. The areas are 16 and 4.
const Pts kHole = { { 1, 1 }, { 1, 3 }, { 3, 3 }, { 3, 1 } };

TEST(TriangulatorPartition, RemoveHoles) {
	struct Case {
		const char *name;
		std::vector<std::pair<Pts, bool> > input;
		int ok;
		// The join walks the outer ring to (4,4), crosses to the hole's (3,3), goes round the hole
		// back to (3,3) and returns to (4,4). Both ends of the bridge thus occur twice: 4 + 4 + 2
		// = 10 points.
		std::vector<Pts> output;
	};
	const std::vector<Case> cases = {
		{ "square with hole", { { kOuter, false }, { kHole, true } }, 1,
				{ { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 3, 3 }, { 3, 1 }, { 1, 1 }, { 1, 3 }, { 3, 3 }, { 4, 4 }, { 0, 4 } } } },
		{ "no holes, passed through in order", { { kSquare, false }, { kOuter, false } }, 1, { kSquare, kOuter } },
		{ "empty", {}, 1, {} },
		{ "holes only", { { kHole, true } }, 0, {} },
		// An empty hole is left as it is instead of being read out of range.
		{ "empty hole", { { kSquare, false }, { {}, true } }, 1, { kSquare, {} } },
		{ "hole outside", { { kSquare, false }, { { { 5, 5 }, { 5, 6 }, { 6, 6 }, { 6, 5 } }, true } }, 0, {} },
		// Polygons without a join come first, joined ones after them.
		{ "untouched first", { { kOuter, false }, { kHole, true }, { { { 10, 0 }, { 11, 0 }, { 10, 1 } }, false } }, 1,
				{ { { 10, 0 }, { 11, 0 }, { 10, 1 } },
						{ { 0, 0 }, { 4, 0 }, { 4, 4 }, { 3, 3 }, { 3, 1 }, { 1, 1 }, { 1, 3 }, { 3, 3 }, { 4, 4 }, { 0, 4 } } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		List<TriangulatorPoly> in, out;
		for (const auto &p : c.input)
			in.push_back(make_poly(p.first, p.second));
		TriangulatorPartition part;
		EXPECT_EQ(part.RemoveHoles(&in, &out), c.ok);
		EXPECT_EQ(all_points(out), c.output);
		// No output may still be flagged as a hole, apart from the empty one that is passed
		// through; it is the one output here without points.
		for (List<TriangulatorPoly>::Element *e = out.front(); e; e = e->next())
			EXPECT_EQ(e->get().IsHole(), e->get().GetNumPoints() == 0);
	}
}

TEST(TriangulatorPartition, ListFormsWithHole) {
	struct Case {
		const char *name;
		bool convex;
	};
	for (const Case &c : { Case{ "ear clipping", false }, Case{ "convex partition", true } }) {
		SCOPED_TRACE(c.name);
		List<TriangulatorPoly> in, out;
		in.push_back(make_poly(kOuter));
		in.push_back(make_poly(kHole, true));
		TriangulatorPartition part;
		// Both list forms remove holes first, so they go on to work with the 10-point ring.
		int ok = c.convex ? part.ConvexPartition_HM(&in, &out) : part.Triangulate_EC(&in, &out);
		ASSERT_EQ(ok, 1);
		float area = 0;
		for (List<TriangulatorPoly>::Element *e = out.front(); e; e = e->next()) {
			TriangulatorPoly &p = e->get();
			long n = p.GetNumPoints();
			if (!c.convex) {
				EXPECT_EQ(n, 3);
			}
			// Adding n - 1 instead of subtracting 1 keeps the index of the previous corner
			// non-negative: for i = 0 and n = 3 it is 2.
			for (long i = 0; i < n; i++) // every piece convex and counter-clockwise
				EXPECT_FALSE(part.IsReflex(p[(int)((i + n - 1) % n)], p[(int)i], p[(int)((i + 1) % n)]));
			// Counter-clockwise pieces add positive areas, so a piece lost or counted twice would
			// shift the sum.
			area += doubled_area(points_of(p));
		}
		EXPECT_EQ(area, 24.0f); // 16 - 4, doubled
		// A ring of 10 points splits into 10 - 2 = 8 triangles; the number of convex pieces is
		// left open.
		if (!c.convex) {
			EXPECT_EQ(out.size(), 8); // 10 points after the bridge
		}
	}
	// A failing hole removal appends nothing.
	List<TriangulatorPoly> in, out;
	// A hole without an outer polygon cannot be joined. Both calls share one output list, so the
	// size check covers them together.
	in.push_back(make_poly(kHole, true));
	TriangulatorPartition part;
	EXPECT_EQ(part.Triangulate_EC(&in, &out), 0);
	EXPECT_EQ(part.ConvexPartition_HM(&in, &out), 0);
	EXPECT_EQ(out.size(), 0);
}

TEST(TriangulatorPartition, Monotone) {
	struct Case {
		const char *name;
		std::vector<std::pair<Pts, bool> > input;
		int ok;
		std::vector<Pts> pieces;
		std::vector<Pts> triangles; // checked when the partition succeeds
	};
	const std::vector<Case> cases = {
		{ "square", { { kSquare, false } }, 1, { kSquare },
				{ { { 1, 1 }, { 0, 1 }, { 1, 0 } }, { { 1, 0 }, { 0, 1 }, { 0, 0 } } } },
		{ "triangle", { { { { 0, 0 }, { 1, 0 }, { 0, 1 } }, false } }, 1, { { { 0, 0 }, { 1, 0 }, { 0, 1 } } },
				{ { { 0, 0 }, { 1, 0 }, { 0, 1 } } } },
		{ "L shape", { { kL, false } }, 1,
				{ { { 0, 0 }, { 2, 0 }, { 1, 1 }, { 1, 2 }, { 0, 2 } }, { { 2, 1 }, { 1, 1 }, { 2, 0 } } },
				{ { { 1, 2 }, { 0, 2 }, { 1, 1 } }, { { 1, 1 }, { 0, 2 }, { 0, 0 } }, { { 2, 0 }, { 1, 1 }, { 0, 0 } },
						{ { 2, 1 }, { 1, 1 }, { 2, 0 } } } },
		{ "square clockwise", { { kSquareCW, false } }, 0, {}, {} },
		{ "bow-tie", { { { { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } }, false } }, 0, {}, {} },
		// Two of its edges are equal in the sweep order: the second could
		// not get a place of its own in the edge tree.
		{ "repeated vertex", { { { { 3, 6 }, { 0, 3 }, { 3, 6 }, { 0, 5 }, { 0, 0 } }, false } }, 0, {}, {} },
		{ "empty", {}, 1, {}, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		List<TriangulatorPoly> in, pieces, triangles;
		for (const auto &p : c.input)
			in.push_back(make_poly(p.first, p.second));
		TriangulatorPartition part;
		// The input list is used again for Triangulate_MONO() below, so the partition must leave
		// it as it was.
		EXPECT_EQ(part.MonotonePartition(&in, &pieces), c.ok);
		EXPECT_EQ(all_points(pieces), c.pieces);
		// Triangles come piece by piece: the L's 5-point piece gives the first three and its
		// 3-point piece the fourth.
		EXPECT_EQ(part.Triangulate_MONO(&in, &triangles), c.ok);
		EXPECT_EQ(all_points(triangles), c.triangles);
	}

	// The hole is recognised by its winding; the flag changes nothing.
	for (bool flag : { false, true }) {
		SCOPED_TRACE(flag ? "hole flag set" : "hole flag clear");
		List<TriangulatorPoly> in, pieces, triangles;
		in.push_back(make_poly(kOuter));
		in.push_back(make_poly(kHole, flag));
		TriangulatorPartition part;
		EXPECT_EQ(part.MonotonePartition(&in, &pieces), 1);
		EXPECT_EQ(all_points(pieces), (std::vector<Pts>{ { { 0, 0 }, { 4, 0 }, { 1, 1 }, { 1, 3 }, { 3, 3 }, { 0, 4 } }, { { 4, 4 }, { 0, 4 }, { 3, 3 }, { 3, 1 }, { 1, 1 }, { 4, 0 } } }));
		EXPECT_EQ(part.Triangulate_MONO(&in, &triangles), 1);
		// Two pieces of 6 points give 4 + 4 triangles, the same 8 that ear clipping gets from the
		// bridged ring.
		EXPECT_EQ(triangles.size(), 8);
	}

	// The L shape is not monotone as a single piece; two points are too few.
	TriangulatorPoly l = make_poly(kL), two = make_poly({ { 0, 0 }, { 1, 1 } });
	List<TriangulatorPoly> out;
	TriangulatorPartition part;
	// Passed in directly, without MonotonePartition() to cut off the corner (2,1) along
	// (2,0)-(1,1) as in the table above.
	EXPECT_EQ(part.TriangulateMonotone(&l, &out), 0);
	EXPECT_EQ(part.TriangulateMonotone(&two, &out), 0);
	EXPECT_EQ(out.size(), 0);
	// The single-polygon form wraps the list form.
	TriangulatorPoly sq = make_poly(kSquare);
	// The output list is still empty after the two refused calls, so the size below counts the
	// square's triangles alone.
	EXPECT_EQ(part.Triangulate_MONO(&sq, &out), 1);
	EXPECT_EQ(out.size(), 2);
}

TEST(TriangulatorPoly, OrientationAndCopies) {
	struct Case {
		const char *name;
		Pts points;
		int orientation;
		Pts after_set_cw; // points after SetOrientation(-1)
	};
	const std::vector<Case> cases = {
		{ "ccw square", kSquare, 1, { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } } },
		{ "cw square", kSquareCW, -1, kSquareCW },
		{ "collinear", { { 0, 0 }, { 1, 1 }, { 2, 2 } }, 0, { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
		{ "two points", { { 0, 0 }, { 1, 0 } }, 0, { { 0, 0 }, { 1, 0 } } },
		{ "empty", {}, 0, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TriangulatorPoly p = make_poly(c.points, true);
		EXPECT_EQ(p.GetOrientation(), c.orientation);
		// Reversing flips the whole list, so the first point ends up last. Zero area has
		// orientation 0, and such a ring, like one already clockwise, is left as it is.
		p.SetOrientation(-1);
		EXPECT_EQ(points_of(p), c.after_set_cw);
		EXPECT_TRUE(p.IsHole()); // reversing keeps the flag
	}

	TriangulatorPoly a = make_poly(kSquare, true);
	TriangulatorPoly b(a);
	b[0] = Vector2(9, 9);
	EXPECT_EQ(points_of(a), kSquare); // deep copy
	EXPECT_TRUE(b.IsHole());
	TriangulatorPoly &self = a;
	// Assigning a polygon to itself must not release its points before they have been copied.
	a = self;
	EXPECT_EQ(points_of(a), kSquare);
	// Init() drops the old points along with the hole flag; the two new points read as (0,0).
	a.Init(2);
	EXPECT_FALSE(a.IsHole());
	EXPECT_EQ(points_of(a), (Pts{ { 0, 0 }, { 0, 0 } }));
}

TEST(TriangulatorPartition, Predicates) {
	TriangulatorPartition part;
	struct SegCase {
		const char *name;
		Vector2 a, b, c, d;
		int meets;
	};
	// Sharing an end point does not count as meeting, so neighbouring edges of a ring do not block
	// each other; touching the inside of a segment does.
	const SegCase segs[] = {
		{ "collinear apart", { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, 1 },
		{ "shared end point", { 0, 0 }, { 1, 0 }, { 1, 0 }, { 2, 5 }, 0 },
		{ "touching", { 0, 0 }, { 2, 0 }, { 1, 0 }, { 1, 5 }, 1 },
		{ "crossing", { 0, 0 }, { 2, 2 }, { 0, 2 }, { 2, 0 }, 1 },
		{ "apart", { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 2 }, 0 },
	};
	for (SegCase c : segs) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(part.Intersects(c.a, c.b, c.c, c.d), c.meets);
	}

	// A zero vector has no direction and must come back as zero instead of being divided by its
	// length 0.
	Vector2 zero = part.Normalize(Vector2(0, 0));
	EXPECT_EQ(zero.x, 0.0f);
	EXPECT_EQ(zero.y, 0.0f);
	// The length is 5, so 3 and 4 become 0.6 and 0.8; the results are compared exactly, without a
	// tolerance.
	Vector2 n = part.Normalize(Vector2(3, 4));
	EXPECT_EQ(n.x, 0.6f);
	EXPECT_EQ(n.y, 0.8f);
	EXPECT_EQ(part.Distance(Vector2(1, 1), Vector2(4, 5)), 5.0f);

	// A straight corner accepts the points strictly left of its line; a
	// convex corner excludes the lines of its edges.
	struct ConeCase {
		const char *name;
		// p1, p2, p3 are consecutive corners of a counter-clockwise ring, and p is tested against
		// the corner at p2. A right turn such as (1,1), (0,0), (-1,1) is reflex: the wedge between
		// its edges, which holds (0,1), lies outside, whereas (0,-1) lies inside.
		Vector2 p1, p2, p3, p;
		bool in;
	};
	const ConeCase cones[] = {
		{ "straight, left", { 0, 0 }, { 1, 0 }, { 2, 0 }, { 5, 1 }, true },
		{ "straight, on line", { 0, 0 }, { 1, 0 }, { 2, 0 }, { 5, 0 }, false },
		{ "straight, right", { 0, 0 }, { 1, 0 }, { 2, 0 }, { 1, -1 }, false },
		{ "convex, inside", { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0.5f, 0.5f }, true },
		{ "convex, on edge line", { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0.5f, 0 }, false },
		{ "reflex, outside the notch", { 1, 1 }, { 0, 0 }, { -1, 1 }, { 0, 1 }, false },
		{ "reflex, below", { 1, 1 }, { 0, 0 }, { -1, 1 }, { 0, -1 }, true },
	};
	for (ConeCase c : cones) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(part.InCone(c.p1, c.p2, c.p3, c.p), c.in);
	}
}

} // namespace
