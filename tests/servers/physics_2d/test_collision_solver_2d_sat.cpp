/*************************************************************************/
/*  test_collision_solver_2d_sat.cpp                                     */
/*************************************************************************/
// Hand-worked results of the separating-axis narrow phase: the collector, the
// entry's ordering and tables, contact generation from supports, and one
// table of cases per shape pair (separated, touching, overlapping, inside,
// parallel edges, motion that crosses).

#include "sat_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sat_test;

namespace {

// Every shape the tables below use, built once.
struct SatShapes {
	CircleShape2DSW circle_1, circle_2, circle_half;
	RectangleShape2DSW box_1, floor;
	CapsuleShape2DSW capsule;
	SegmentShape2DSW seg_x2, seg_y, seg_x2_up, seg_short, seg_far;
	ConvexPolygonShape2DSW square, square_cw;
	LineShape2DSW line;

	SatShapes() {
		circle_1.set_data(1.0);
		circle_2.set_data(2.0);
		circle_half.set_data(0.5);
		box_1.set_data(Vector2(1, 1));
		floor.set_data(Vector2(10, 1));
		Array cap; // [height, radius]
		cap.push_back(2.0);
		cap.push_back(0.5);
		capsule.set_data(cap);
		set_segment(seg_x2, Vector2(0, 0), Vector2(2, 0));
		set_segment(seg_y, Vector2(0, -0.5), Vector2(0, 2));
		set_segment(seg_x2_up, Vector2(0, 1), Vector2(2, 1));
		set_segment(seg_short, Vector2(0, 0), Vector2(1, 0));
		set_segment(seg_far, Vector2(2, 0), Vector2(3, 0));
		set_polygon(square, { Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1) });
		// The same square in the other winding (clockwise with y up).
		set_polygon(square_cw, { Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1) });
		Array line_data;
		line_data.push_back(Vector2(0, 1));
		line_data.push_back(0.0);
		line.set_data(line_data);
	}
};

SatShapes &sat_shapes() {
	static SatShapes shapes;
	return shapes;
}

struct SatCase {
	const char *name;
	const Shape2DSW *A;
	Matrix32 xform_A;
	const Shape2DSW *B;
	Matrix32 xform_B;
	Query query;
	bool collided;
	std::vector<ContactPair> pairs;
	Vector2 sep_axis; // the hint afterwards
};

void sat_check_cases(const std::vector<SatCase> &p_cases) {
	for (const SatCase &c : p_cases) {
		SCOPED_TRACE(c.name);
		Result r = run(*c.A, c.xform_A, *c.B, c.xform_B, c.query);
		EXPECT_EQ(r.collided, c.collided);
		EXPECT_EQ(r.pairs, c.pairs);
		EXPECT_EQ(r.sep_axis, c.sep_axis);
	}
}

Query sat_moving_A(const Vector2 &p_motion) {
	Query q;
	q.motion_A = p_motion;
	return q;
}

Query sat_margins(float p_A, float p_B) {
	Query q;
	q.margin_A = p_A;
	q.margin_B = p_B;
	return q;
}

Query sat_swapped() {
	Query q;
	q.swap = true;
	return q;
}

Query sat_hint(const Vector2 &p_hint, bool p_with_callback = true) {
	Query q;
	q.hint = p_hint;
	q.with_callback = p_with_callback;
	return q;
}

const float sat_inv_sqrt2 = 0.70710677f; // 1/sqrt(2) rounded to float

} // namespace

// ---- Collector and entry ----------------------------------------------------

TEST(SatCollector, StartsWithZeroNormalAndCallsInSwapOrder) {
	_CollectorCallback2D collector;
	EXPECT_EQ(collector.normal, Vector2());

	std::vector<ContactPair> pairs;
	collector.callback = record_contact;
	collector.userdata = &pairs;
	collector.swap = false;
	collector.call(Vector2(1, 2), Vector2(3, 4));
	collector.swap = true;
	collector.call(Vector2(1, 2), Vector2(3, 4));
	EXPECT_EQ(pairs, (std::vector<ContactPair>{ { Vector2(1, 2), Vector2(3, 4) }, { Vector2(3, 4), Vector2(1, 2) } }));
}

TEST(SatEntry, RefusesLinesAndConcaveShapesWithTheirMessages) {
	SatShapes &s = sat_shapes();
	ConcavePolygonShape2DSW concave;
	DVector<Vector2> segs;
	segs.push_back(Vector2(0, 0));
	segs.push_back(Vector2(1, 0));
	concave.set_data(segs);

	struct Row {
		const Shape2DSW *A, *B;
		const char *message;
	};
	const Row rows[] = {
		{ &s.line, &s.circle_1, "Condition ' type_A==Physics2DServer::SHAPE_LINE ' is true. returned: false" },
		{ &concave, &s.circle_1, "Condition ' p_shape_A->is_concave() ' is true. returned: false" },
		{ &s.circle_1, &s.line, "Condition ' type_B==Physics2DServer::SHAPE_LINE ' is true. returned: false" },
		{ &s.circle_1, &concave, "Condition ' p_shape_B->is_concave() ' is true. returned: false" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.message);
		varlo_test::OutputCapture capture;
		Result r = run(*row.A, Matrix32(), *row.B, Matrix32());
		EXPECT_FALSE(r.collided);
		EXPECT_TRUE(r.pairs.empty());
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.message });
	}
}

TEST(SatEntry, RefusesARayWithoutReadingOutsideTheTables) {
	RayShape2DSW ray;
	ray.set_data(1.0);
	varlo_test::OutputCapture capture;
	Result r = run(ray, Matrix32(), sat_shapes().circle_1, Matrix32());
	EXPECT_FALSE(r.collided);
	EXPECT_EQ(capture.errors().size(), 1u);
}

TEST(SatEntry, OrdersByTypeAndKeepsTheCallersOrderOfPoints) {
	SatShapes &s = sat_shapes();
	// Circle at (1, 0.5) of radius 1 over the segment (0,0)-(2,0): the
	// segment is the pair function's shape A, the points still come back as
	// (circle, segment) and, with p_swap, as (segment, circle).
	std::vector<SatCase> cases = {
		{ "circle first", &s.circle_1, at(1, 0.5), &s.seg_x2, Matrix32(), Query(), true, { { Vector2(1, -0.5), Vector2(1, 0) } }, Vector2() },
		{ "segment first", &s.seg_x2, Matrix32(), &s.circle_1, at(1, 0.5), Query(), true, { { Vector2(1, 0), Vector2(1, -0.5) } }, Vector2() },
		{ "circle first, swapped", &s.circle_1, at(1, 0.5), &s.seg_x2, Matrix32(), sat_swapped(), true, { { Vector2(1, 0), Vector2(1, -0.5) } }, Vector2() },
	};
	sat_check_cases(cases);
}

TEST(SatEntry, HintIsTestedFirstStoredOnSeparationAndClearedOnContact) {
	SatShapes &s = sat_shapes();
	std::vector<SatCase> cases = {
		// Apart along x: the stored hint (1, 0) separates again at once.
		{ "separating hint", &s.circle_1, Matrix32(), &s.circle_1, at(-3, 0), sat_hint(Vector2(1, 0)), false, {}, Vector2(1, 0) },
		// A zero axis is tested as (0, 1), and that is what is stored.
		{ "zero-length hint", &s.circle_1, at(0, 3), &s.circle_1, Matrix32(), sat_hint(Vector2(1e-6f, 0)), false, {}, Vector2(0, 1) },
		// Touching shapes clear a hint that no longer separates them...
		{ "hint cleared", &s.circle_1, Matrix32(), &s.circle_1, at(1.5, 0), sat_hint(Vector2(0, 1)), true, { { Vector2(1, 0), Vector2(0.5, 0) } }, Vector2() },
		// ...but not a yes-or-no query, which generates no contact.
		{ "hint kept without callback", &s.circle_1, Matrix32(), &s.circle_1, at(1.5, 0), sat_hint(Vector2(0, 1), false), true, {}, Vector2(0, 1) },
	};
	sat_check_cases(cases);
}

TEST(SatEntry, ChoosesTheInstanceFromMotionsAndMargins) {
	SatShapes &s = sat_shapes();
	Query tiny_motion = sat_moving_A(Vector2(0, 1e-30f));
	std::vector<SatCase> cases = {
		// A motion of (0, 1e-30) is not zero: the cast instance tests the
		// motion axis first (its square underflows, so it stays unnormalized
		// and is tested as (0, 1)), where the still instance would have
		// stored the centre axis (0, -1).
		{ "tiny motion casts", &s.circle_1, Matrix32(), &s.circle_1, at(0, 3), tiny_motion, false, {}, Vector2(0, 1) },
		{ "margin 0.5 and 0", &s.circle_1, Matrix32(), &s.circle_1, at(2.25, 0), sat_margins(0.5, 0), true, { { Vector2(1.5, 0), Vector2(1.25, 0) } }, Vector2() },
		// The moving circle has the greater type: after the exchange it is
		// shape B, its sweep from (1, 3) to (1, 0) reaches the segment and
		// its support is taken at the end of the motion.
		{ "castB after exchange", &s.circle_1, at(1, 3), &s.seg_x2, Matrix32(), sat_moving_A(Vector2(0, -3)), true, { { Vector2(1, -1), Vector2(1, 0) } }, Vector2() },
		{ "same circle at rest", &s.circle_1, at(1, 3), &s.seg_x2, Matrix32(), Query(), false, {}, Vector2(0, -1) },
	};
	sat_check_cases(cases);
}
