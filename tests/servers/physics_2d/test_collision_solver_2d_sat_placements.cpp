/*************************************************************************/
/*  test_collision_solver_2d_sat_placements.cpp                          */
/*************************************************************************/
// A pair whose placement or motion holds a NaN or an infinity, in any one of
// its sixteen floats (each side's two columns, origin and motion), is
// refused by the general query and by the direct circle-polygon pair, while
// finite values at the ends of the range (a subnormal, the largest float)
// are not.

#include "sat_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace sat_test;

namespace {

// The sixteen floats of one query: A's placement (six), A's motion (two),
// B's placement (six), B's motion (two).
struct SatPlacementFloats {
	Matrix32 xform_A, xform_B = Matrix32(0.25, Vector2(0.5, 0.1));
	Vector2 motion_A, motion_B;

	float &at_index(int p_index) {
		if (p_index < 6) {
			return xform_A.elements[p_index / 2][p_index % 2];
		}
		if (p_index < 8) {
			return motion_A[p_index - 6];
		}
		if (p_index < 14) {
			return xform_B.elements[(p_index - 8) / 2][(p_index - 8) % 2];
		}
		return motion_B[p_index - 14];
	}
};

Result sat_placement_query(const Shape2DSW &p_A, const Shape2DSW &p_B, const SatPlacementFloats &p_floats, float p_margin = 0) {
	Query q;
	q.motion_A = p_floats.motion_A;
	q.motion_B = p_floats.motion_B;
	q.margin_A = q.margin_B = p_margin;
	return run(p_A, p_floats.xform_A, p_B, p_floats.xform_B, q);
}

// One of each convex kind, all about the size of a unit box.
struct SatPlacementShapes {
	SegmentShape2DSW segment;
	CircleShape2DSW circle;
	RectangleShape2DSW box;
	CapsuleShape2DSW capsule;
	ConvexPolygonShape2DSW triangle;

	SatPlacementShapes() {
		set_segment(segment, Vector2(-1, 0), Vector2(1, 0));
		circle.set_data(1.0);
		box.set_data(Vector2(1, 1));
		capsule.set_data(Vector2(0.5, 1.5));
		set_polygon(triangle, { Vector2(-1, -1), Vector2(1, -1), Vector2(0, 1) });
	}
	std::vector<const Shape2DSW *> all() const { return { &segment, &circle, &box, &capsule, &triangle }; }
};

} // namespace

TEST(SatPlacements, NonFiniteFloatAnywhereIsRefused) {
	SatPlacementShapes shapes;
	const float bad[] = { std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY };

	// Unspoilt, every pair touches.
	SatPlacementFloats good;
	for (const Shape2DSW *A : shapes.all()) {
		for (const Shape2DSW *B : shapes.all()) {
			ASSERT_TRUE(sat_placement_query(*A, *B, good).collided);
		}
	}

	for (int index = 0; index < 16; index++) {
		for (float value : bad) {
			SCOPED_TRACE("float " + std::to_string(index) + " = " + std::to_string(value));
			SatPlacementFloats floats;
			floats.at_index(index) = value;
			for (const Shape2DSW *A : shapes.all()) {
				for (const Shape2DSW *B : shapes.all()) {
					for (float margin : { 0.0f, 0.125f }) {
						Result r = sat_placement_query(*A, *B, floats, margin);
						EXPECT_FALSE(r.collided);
						EXPECT_TRUE(r.pairs.empty());
					}
				}
			}
			if (index % 8 < 6) {
				// The direct pair has no motions: only the placements' floats.
				Vector2 hint, point_circle, point_other;
				int pair_count = -1;
				EXPECT_FALSE(sat_2d_circle_convex_polygon(&shapes.circle, floats.xform_A, &shapes.triangle, floats.xform_B, &hint, point_circle, point_other, pair_count));
				EXPECT_EQ(pair_count, -1);
			}
		}
	}
}

TEST(SatPlacements, FiniteEndsOfTheRangeAreNotRefused) {
	SatPlacementShapes shapes;
	const RectangleShape2DSW &box = shapes.box;
	// A subnormal where the placement or motion holds a zero leaves the
	// boxes overlapping; so does the largest float as a motion, which
	// sweeps a box away from where it overlaps.
	for (int index = 0; index < 16; index++) {
		SatPlacementFloats floats;
		if (floats.at_index(index) != 0) {
			continue;
		}
		SCOPED_TRACE("float " + std::to_string(index));
		floats.at_index(index) = 1e-40f;
		EXPECT_TRUE(sat_placement_query(box, box, floats).collided);
		if (index % 8 >= 6) {
			floats.at_index(index) = std::numeric_limits<float>::max();
			EXPECT_TRUE(sat_placement_query(box, box, floats).collided);
		}
	}
}
