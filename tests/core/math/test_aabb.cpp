/*************************************************************************/
/*  test_aabb.cpp                                                        */
/*************************************************************************/
#include "core/math/aabb.h"
#include "core/math/math_test_util.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using math_test::expect_vec;
using varlo_test::str;

// Compares position and size exactly, with no tolerance. The box rows use quarters and halves,
// which floats hold exactly, so sums such as 0.25 + 0.5 come out without rounding.
void expect_box(const AABB &p_expected, const AABB &p_actual) {
	expect_vec(p_expected.pos, p_actual.pos);
	expect_vec(p_expected.size, p_actual.size);
}

// The second argument is a size, not a far corner; the two coincide here only because the position
// is zero. The box covers 0..1 on each axis.
const AABB UNIT(Vector3(0, 0, 0), Vector3(1, 1, 1));

} // namespace

TEST(AABB, PointsOnTheFacesAreInside) {
	struct Row {
		Vector3 p;
		bool inside;
	};
	// Both ends of the range are inclusive on each axis, and one axis out of range is enough to be
	// outside. The 1.0001 and -0.0001 rows would catch a comparison that allows a tolerance of
	// that size.
	const Row rows[] = {
		{ Vector3(0, 0, 0), true },
		{ Vector3(1, 1, 1), true },
		{ Vector3(0.5f, 0.5f, 0.5f), true },
		{ Vector3(1.0001f, 0.5f, 0.5f), false },
		{ Vector3(0.5f, -0.0001f, 0.5f), false },
		{ Vector3(0.5f, 0.5f, 2), false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "p " << r.p.x << " " << r.p.y << " " << r.p.z);
		EXPECT_EQ(r.inside, UNIT.has_point(r.p));
	}
}

TEST(AABB, IntersectsIntersectionAndEncloses) {
	struct Row {
		const char *name;
		AABB b;
		bool intersects;
		// The overlap with UNIT. In the overlapping row z runs from -1 to 0.5, so clipping at 0
		// leaves position 0 and size 0.5.
		AABB intersection;
		// Whether UNIT encloses b, not the reverse. Starts may coincide: the inner box begins at x
		// = 0 like UNIT and still counts, while "itself" fails because its end of 1 is not below
		// 1.
		bool encloses;
	};
	const Row rows[] = {
		// Touching along a face: no intersection, but a box of zero thickness.
		{ "touching", AABB(Vector3(1, 0, 0), Vector3(1, 1, 1)), false, AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)), false },
		{ "overlapping", AABB(Vector3(0.5f, 0.5f, -1), Vector3(1, 1, 1.5f)), true, AABB(Vector3(0.5f, 0.5f, 0), Vector3(0.5f, 0.5f, 0.5f)), false },
		// Disjoint far from the origin: the zero box.
		{ "apart", AABB(Vector3(5, 5, 5), Vector3(1, 1, 1)), false, AABB(), false },
		// Ends compare strictly: a box does not enclose itself.
		{ "itself", UNIT, true, UNIT, false },
		{ "inner", AABB(Vector3(0, 0.25f, 0.25f), Vector3(0.5f, 0.5f, 0.5f)), true, AABB(Vector3(0, 0.25f, 0.25f), Vector3(0.5f, 0.5f, 0.5f)), true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.intersects, UNIT.intersects(r.b));
		// The answer must not depend on which box is asked.
		EXPECT_EQ(r.intersects, r.b.intersects(UNIT));
		expect_box(r.intersection, UNIT.intersection(r.b));
		EXPECT_EQ(r.encloses, UNIT.encloses(r.b));
	}
}

TEST(AABB, MergeExpandGrow) {
	// The zero box is a box at the origin, not an empty one.
	const AABB far(Vector3(5, 5, 5), Vector3(1, 1, 1));
	expect_box(AABB(Vector3(0, 0, 0), Vector3(6, 6, 6)), far.merge(AABB()));
	AABB m = far;
	// Changes m in place, whereas merge returns a new box. On x the ranges 5..6 and -1..0 join to
	// -1..6, size 7; on y 5..6 and 6..7 give size 2; on z 5..6 and 2..3 give size 4.
	m.merge_with(AABB(Vector3(-1, 6, 2), Vector3(1, 1, 1)));
	expect_box(AABB(Vector3(-1, 5, 2), Vector3(7, 2, 4)), m);

	// Only the sides short of the point move: x stretches to 3, y starts at -2 and keeps its end
	// at 1, and z is unchanged since 0.5 lies within it.
	expect_box(AABB(Vector3(0, -2, 0), Vector3(3, 3, 1)), UNIT.expand(Vector3(3, -2, 0.5f)));
	AABB e = UNIT;
	e.expand_to(Vector3(0.5f, 0.5f, 0.5f));
	expect_box(UNIT, e);

	// Each face moves outwards by the amount, so a side gains twice that: 1 + 2 * 0.5 = 2. A
	// negative amount shrinks the box the same way.
	expect_box(AABB(Vector3(-0.5f, -0.5f, -0.5f), Vector3(2, 2, 2)), UNIT.grow(0.5f));
	AABB g = UNIT;
	g.grow_by(-0.25f);
	expect_box(AABB(Vector3(0.25f, 0.25f, 0.25f), Vector3(0.5f, 0.5f, 0.5f)), g);
}

TEST(AABB, AreaAndAxes) {
	struct Row {
		Vector3 size;
		// The product of all three sides, sign included: 1 * 3 * 5 = 15, and -1 * 2 * 3 = -6.
		float area;
		// One tiny or negative side is enough for no_area, even where the product is not zero. The
		// row with sides 1, 1e-5, 1 still has a surface; the row with all three sides tiny has
		// none.
		bool no_area, no_surface;
		// Axis indices, 0 for x to 2 for z. Sides compare by signed value, so -1 is the shortest
		// of -1, 2, 3.
		int longest, shortest;
		float longest_size, shortest_size;
	};
	const Row rows[] = {
		{ Vector3(2, 2, 1), 4, false, false, 0, 2, 2, 1 }, // ties keep the earlier axis
		{ Vector3(1, 2, 1), 2, false, false, 1, 0, 2, 1 },
		{ Vector3(1, 3, 5), 15, false, false, 2, 0, 5, 1 },
		{ Vector3(1, 1e-5f, 1), 1e-5f, true, false, 0, 1, 1, 1e-5f },
		{ Vector3(0, 0, 1e-6f), 0, true, true, 2, 0, 1e-6f, 0 },
		{ Vector3(-1, 2, 3), -6, true, false, 2, 0, 3, -1 },
	};
	const Vector3 unit_axes[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "size " << r.size.x << " " << r.size.y << " " << r.size.z);
		// A position away from the origin shows up any result that wrongly depends on where the
		// box lies.
		const AABB b(Vector3(7, 8, 9), r.size);
		EXPECT_EQ(r.area, b.get_area());
		EXPECT_EQ(r.no_area, b.has_no_area());
		EXPECT_EQ(r.no_surface, b.has_no_surface());
		EXPECT_EQ(r.longest, b.get_longest_axis_index());
		expect_vec(unit_axes[r.longest], b.get_longest_axis());
		EXPECT_EQ(r.longest_size, b.get_longest_axis_size());
		EXPECT_EQ(r.shortest, b.get_shortest_axis_index());
		expect_vec(unit_axes[r.shortest], b.get_shortest_axis());
		EXPECT_EQ(r.shortest_size, b.get_shortest_axis_size());
	}
}

TEST(AABB, SupportAndProjection) {
	// The corner furthest along the direction, as a convex search needs it;
	// zero components take the minimum.
	expect_vec(Vector3(1, 1, 1), UNIT.get_support(Vector3(1, 1, 1)));
	expect_vec(Vector3(0, 0, 0), UNIT.get_support(Vector3(0, 0, 0)));
	// Each axis is chosen on its own by the sign of the direction: negative x and z give 0,
	// positive y gives 1. The lengths of the components do not matter.
	expect_vec(Vector3(0, 1, 0), UNIT.get_support(Vector3(-1, 2, -0.5f)));

	real_t min = 0, max = 0;
	// The range holds signed distances of the box from the plane. With normal +y and d = 3 the
	// distance is y - 3, so y in 0..1 gives -3..-2.
	UNIT.project_range_in_plane(Plane(Vector3(0, 1, 0), 3), min, max);
	EXPECT_EQ(-3.0f, min);
	EXPECT_EQ(-2.0f, max);
	// A normal of -x turns the range around: the far face at x = 1 gives the minimum, -1. The
	// earlier results in min and max must be overwritten, not widened.
	UNIT.project_range_in_plane(Plane(Vector3(-1, 0, 0), 0), min, max);
	EXPECT_EQ(-1.0f, min);
	EXPECT_EQ(0.0f, max);
}

TEST(AABB, CornersAndEdges) {
	const AABB b(Vector3(1, 2, 3), Vector3(10, 20, 30));
	// The corner index is three bits, x highest and z lowest, a set bit choosing the far side.
	// Index 5 is binary 101: far x, near y, far z, so (11, 2, 33).
	const Vector3 corners[8] = {
		Vector3(1, 2, 3), Vector3(1, 2, 33), Vector3(1, 22, 3), Vector3(1, 22, 33),
		Vector3(11, 2, 3), Vector3(11, 2, 33), Vector3(11, 22, 3), Vector3(11, 22, 33)
	};
	for (int i = 0; i < 8; i++) {
		SCOPED_TRACE(::testing::Message() << "corner " << i);
		expect_vec(corners[i], b.get_endpoint(i));
	}

	// Corner indices as from, to; the direction counts too. The two ends differ in one bit, so an
	// edge runs along one axis. Four edges go round the low y side, four round the high y side,
	// and the last four join them.
	const int edges[12][2] = {
		{ 4, 0 }, { 5, 4 }, { 1, 5 }, { 0, 1 }, { 2, 6 }, { 6, 7 },
		{ 7, 3 }, { 3, 2 }, { 1, 3 }, { 0, 2 }, { 4, 6 }, { 5, 7 }
	};
	for (int i = 0; i < 12; i++) {
		SCOPED_TRACE(::testing::Message() << "edge " << i);
		Vector3 from, to;
		b.get_edge(i, from, to);
		expect_vec(corners[edges[i][0]], from);
		expect_vec(corners[edges[i][1]], to);
	}
}

TEST(AABB, BadCornerOrEdgeReports) {
	OutputCapture cap;
	expect_vec(Vector3(), UNIT.get_endpoint(8));
	expect_vec(Vector3(), UNIT.get_endpoint(-1));
	// Values other than zero, so that the checks below can tell untouched outputs from cleared
	// ones.
	Vector3 from(5, 5, 5), to(6, 6, 6);
	UNIT.get_edge(12, from, to);
	expect_vec(Vector3(5, 5, 5), from);
	expect_vec(Vector3(6, 6, 6), to);
	const std::vector<std::string> expected = {
		"Method/Function Failed, returning: Vector3()",
		"Method/Function Failed, returning: Vector3()",
		"Index p_edge out of size (12).",
	};
	EXPECT_EQ(expected, cap.errors());
}

TEST(AABB, IntersectsSegment) {
	struct Row {
		const char *name;
		Vector3 from, to;
		bool hit;
		// The entry point and the normal of the face entered, compared only on a hit. A start
		// inside the box gives the start itself and a zero normal. At the corner touch x and y are
		// entered together, and the earlier axis supplies the normal.
		Vector3 clip, normal;
	};
	const Row rows[] = {
		{ "through +x", Vector3(-1, 0.5f, 0.5f), Vector3(2, 0.5f, 0.5f), true, Vector3(0, 0.5f, 0.5f), Vector3(-1, 0, 0) },
		{ "through -x", Vector3(2, 0.5f, 0.5f), Vector3(-1, 0.5f, 0.5f), true, Vector3(1, 0.5f, 0.5f), Vector3(1, 0, 0) },
		{ "starting inside", Vector3(0.5f, 0.5f, 0.5f), Vector3(3, 0.5f, 0.5f), true, Vector3(0.5f, 0.5f, 0.5f), Vector3(0, 0, 0) },
		{ "down through the top", Vector3(0.5f, 3, 0.5f), Vector3(0.5f, -1, 0.5f), true, Vector3(0.5f, 1, 0.5f), Vector3(0, 1, 0) },
		{ "touching a corner", Vector3(-1, -1, 0), Vector3(1, 1, 0), true, Vector3(0, 0, 0), Vector3(-1, 0, 0) },
		{ "ending short", Vector3(-2, 0.5f, 0.5f), Vector3(-0.5f, 0.5f, 0.5f), false, Vector3(), Vector3() },
		{ "passing beside", Vector3(-1, 2, 0.5f), Vector3(2, 2, 0.5f), false, Vector3(), Vector3() },
		{ "missing diagonally", Vector3(-1, 0.5f, 0.5f), Vector3(0.5f, 3, 0.5f), false, Vector3(), Vector3() },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// Filled with values no row expects, so a hit that leaves an output unwritten fails.
		Vector3 clip(9, 9, 9), normal(9, 9, 9);
		EXPECT_EQ(r.hit, UNIT.intersects_segment(r.from, r.to, &clip, &normal));
		if (r.hit) {
			expect_vec(r.clip, clip);
			expect_vec(r.normal, normal);
		}
		// Leaving out the output pointers must not change the answer.
		EXPECT_EQ(r.hit, UNIT.intersects_segment(r.from, r.to));
	}
}

TEST(AABB, IntersectsRay) {
	struct Row {
		const char *name;
		// The direction need not be of unit length, and its length sets no limit: the first row
		// starts 4 above the top with a direction of length 1. In the slanted hit, (2, 1, 0)
		// reaches x = 0 after half its length, where y is 0.5.
		Vector3 from, dir;
		bool hit;
		Vector3 clip, normal;
	};
	const Row rows[] = {
		{ "down onto the top", Vector3(0.5f, 5, 0.5f), Vector3(0, -1, 0), true, Vector3(0.5f, 1, 0.5f), Vector3(0, 1, 0) },
		{ "away from the box", Vector3(0.5f, 5, 0.5f), Vector3(0, 1, 0), false, Vector3(), Vector3() },
		{ "parallel outside the x slab", Vector3(2, 5, 0.5f), Vector3(0, -1, 0), false, Vector3(), Vector3() },
		{ "starting inside", Vector3(0.5f, 0.5f, 0.5f), Vector3(1, 1, 0), true, Vector3(0.5f, 0.5f, 0.5f), Vector3(0, 0, 0) },
		{ "slanted into -x face", Vector3(-1, 0, 0.5f), Vector3(2, 1, 0), true, Vector3(0, 0.5f, 0.5f), Vector3(-1, 0, 0) },
		{ "slanted past", Vector3(-1, 0, 0.5f), Vector3(1, 2, 0), false, Vector3(), Vector3() },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector3 clip(9, 9, 9), normal(9, 9, 9);
		EXPECT_EQ(r.hit, UNIT.intersects_ray(r.from, r.dir, &clip, &normal));
		if (r.hit) {
			expect_vec(r.clip, clip);
			expect_vec(r.normal, normal);
		}
		EXPECT_EQ(r.hit, UNIT.intersects_ray(r.from, r.dir));
	}
}

TEST(AABB, Planes) {
	struct Row {
		const char *name;
		Plane plane;
		// True when at least one corner is over the plane and at least one is not. A corner
		// exactly on the plane is not over it, hence false for y = 1 and true for y = 0.
		bool intersects;
	};
	const Row rows[] = {
		{ "y = 1: no corner is over", Plane(0, 1, 0, 1), false },
		{ "y = 0.5", Plane(0, 1, 0, 0.5f), true },
		// Resting on the plane from above: the face on it counts as under.
		{ "y = 0", Plane(0, 1, 0, 0), true },
		{ "y = -1", Plane(0, 1, 0, -1), false },
		{ "diagonal through a corner", Plane(Vector3(1, 1, 1).normalized(), 0), true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.intersects, UNIT.intersects_plane(r.plane));
	}

	// The unit cube's own six outward planes: region x, y, z in 0..1.
	const Plane cube[6] = {
		Plane(1, 0, 0, 1), Plane(-1, 0, 0, 0), Plane(0, 1, 0, 1),
		Plane(0, -1, 0, 0), Plane(0, 0, 1, 1), Plane(0, 0, -1, 0)
	};
	struct Shape {
		const char *name;
		AABB box;
		// A box is out when it lies wholly over one of the planes. Touching counts as inside here,
		// since the face at x = 1 is not over that plane, although intersects() rejects the same
		// pair of boxes.
		bool inside;
	};
	const Shape shapes[] = {
		{ "inside", AABB(Vector3(0.25f, 0.25f, 0.25f), Vector3(0.5f, 0.5f, 0.5f)), true },
		{ "overlapping", AABB(Vector3(0.5f, 0.5f, 0.5f), Vector3(2, 2, 2)), true },
		{ "touching", AABB(Vector3(1, 0, 0), Vector3(1, 1, 1)), true },
		{ "outside", AABB(Vector3(1.5f, 0, 0), Vector3(1, 1, 1)), false },
		{ "below", AABB(Vector3(0, -3, 0), Vector3(1, 1, 1)), false },
	};
	for (const Shape &s : shapes) {
		SCOPED_TRACE(s.name);
		EXPECT_EQ(s.inside, s.box.intersects_convex_shape(cube, 6));
	}
	// With a count of 0 no plane can rule the box out, so even a distant one is inside.
	EXPECT_TRUE(AABB(Vector3(50, 50, 50), Vector3(1, 1, 1)).intersects_convex_shape(cube, 0));
}

TEST(AABB, AccessorsComparisonAndText) {
	AABB b;
	b.set_pos(Vector3(1, 2, 3));
	b.set_size(Vector3(4, 5, 6));
	expect_vec(Vector3(1, 2, 3), b.get_pos());
	expect_vec(Vector3(4, 5, 6), b.get_size());
	EXPECT_TRUE(b == AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	EXPECT_TRUE(b != AABB(Vector3(1, 2, 3), Vector3(4, 5, 7)));
	EXPECT_FALSE(b != b);

	// Whole numbers print without a decimal point.
	EXPECT_EQ("0, 0, 0 - 1, 2, 3", str(AABB(Vector3(0, 0, 0), Vector3(1, 2, 3))));
}
