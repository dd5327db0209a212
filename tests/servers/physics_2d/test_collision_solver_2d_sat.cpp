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

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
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

Query sat_moving_B(const Vector2 &p_motion) {
	Query q;
	q.motion_B = p_motion;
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
// (0.75, 0.75) normalized in float: the length 1.0606601 is rounded before
// the division, which lands one step above 1/sqrt(2).
const float sat_diag_075 = 0.70710683f;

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
		{ "tiny motion of B casts", &s.circle_1, Matrix32(), &s.circle_1, at(0, 3), sat_moving_B(Vector2(0, 1e-30f)), false, {}, Vector2(0, 1) },
		{ "margin 0.5 and 0", &s.circle_1, Matrix32(), &s.circle_1, at(2.25, 0), sat_margins(0.5, 0), true, { { Vector2(1.5, 0), Vector2(1.25, 0) } }, Vector2() },
		// The moving circle has the greater type: after the exchange it is
		// shape B, its sweep from (1, 3) to (1, 0) reaches the segment and
		// its support is taken at the end of the motion.
		{ "castB after exchange", &s.circle_1, at(1, 3), &s.seg_x2, Matrix32(), sat_moving_A(Vector2(0, -3)), true, { { Vector2(1, -1), Vector2(1, 0) } }, Vector2() },
		{ "same circle at rest", &s.circle_1, at(1, 3), &s.seg_x2, Matrix32(), Query(), false, {}, Vector2(0, -1) },
	};
	sat_check_cases(cases);
}

// ---- Contact generation from supports ---------------------------------------

TEST(SatContacts, PairsSupportsByTheirCounts) {
	struct Row {
		const char *name;
		std::vector<Vector2> A, B;
		Vector2 normal;
		std::vector<ContactPair> pairs;
		Vector2 normal_after;
	};
	const Vector2 up(0, 1);
	const std::vector<Row> rows = {
		{ "B within A", { Vector2(0, 0), Vector2(4, 0) }, { Vector2(1, 0.5), Vector2(3, 0.5) }, up, { { Vector2(1, 0), Vector2(1, 0.5) }, { Vector2(3, 0), Vector2(3, 0.5) } }, up },
		{ "partial overlap", { Vector2(0, 0), Vector2(4, 0) }, { Vector2(3, 0.5), Vector2(6, 0.5) }, up, { { Vector2(3, 0), Vector2(3, 0.5) }, { Vector2(4, 0), Vector2(4, 0.5) } }, up },
		{ "partial overlap, B reversed", { Vector2(0, 0), Vector2(4, 0) }, { Vector2(6, 0.5), Vector2(3, 0.5) }, up, { { Vector2(3, 0), Vector2(3, 0.5) }, { Vector2(4, 0), Vector2(4, 0.5) } }, up },
		{ "edges only touch", { Vector2(0, 0), Vector2(4, 0) }, { Vector2(1, 0), Vector2(3, 0) }, up, {}, up },
		{ "B on A's side", { Vector2(0, 0), Vector2(4, 0) }, { Vector2(1, -0.5), Vector2(3, -0.5) }, up, {}, up },
		{ "point-point", { Vector2(1, 2) }, { Vector2(3, 4) }, up, { { Vector2(1, 2), Vector2(3, 4) } }, up },
		{ "foot beyond the edge's end", { Vector2(5, 1) }, { Vector2(0, 0), Vector2(2, 0) }, up, { { Vector2(5, 1), Vector2(5, 0) } }, up },
		{ "edge of coinciding points", { Vector2(0, 0) }, { Vector2(1, 1), Vector2(1, 1) }, up, { { Vector2(0, 0), Vector2(1, 1) } }, up },
		// Two against one: the sides are exchanged and the normal negated,
		// the caller still gets (A side, B side).
		{ "edge against point", { Vector2(0, 0), Vector2(2, 0) }, { Vector2(1, -0.5) }, up, { { Vector2(1, 0), Vector2(1, -0.5) } }, Vector2(0, -1) },
		// A side that found no support reports nothing.
		{ "no supports on A", {}, { Vector2(1, 1) }, up, {}, up },
		{ "no supports on B", { Vector2(1, 1), Vector2(2, 1) }, {}, up, {}, up },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<ContactPair> pairs;
		_CollectorCallback2D collector;
		collector.callback = record_contact;
		collector.userdata = &pairs;
		collector.swap = false;
		collector.collided = false;
		collector.sep_axis = nullptr;
		collector.normal = row.normal;
		_generate_contacts_from_supports(row.A.data(), int(row.A.size()), row.B.data(), int(row.B.size()), &collector);
		EXPECT_EQ(pairs, row.pairs);
		EXPECT_EQ(collector.normal, row.normal_after);
	}
}

// ---- Pairs ------------------------------------------------------------------

TEST(SatCirclePairs, HandWorkedCases) {
	SatShapes &s = sat_shapes();
	std::vector<SatCase> cases = {
		{ "overlap", &s.circle_1, Matrix32(), &s.circle_1, at(1.5, 0), Query(), true, { { Vector2(1, 0), Vector2(0.5, 0) } }, Vector2() },
		{ "overlap, swapped", &s.circle_1, Matrix32(), &s.circle_1, at(1.5, 0), sat_swapped(), true, { { Vector2(0.5, 0), Vector2(1, 0) } }, Vector2() },
		{ "A above B", &s.circle_1, at(0, 1), &s.circle_1, Matrix32(), Query(), true, { { Vector2(0, 0), Vector2(0, 1) } }, Vector2() },
		{ "apart", &s.circle_1, Matrix32(), &s.circle_1, at(2.5, 0), Query(), false, {}, Vector2(-1, 0) },
		{ "touching", &s.circle_1, Matrix32(), &s.circle_1, at(2, 0), Query(), true, { { Vector2(1, 0), Vector2(1, 0) } }, Vector2() },
		// The centre axis is zero and tested as (0, 1); equal depths take the
		// negated axis.
		{ "concentric", &s.circle_1, Matrix32(), &s.circle_2, Matrix32(), Query(), true, { { Vector2(0, 1), Vector2(0, -2) } }, Vector2() },
		// The sweep of A reaches B; A's support is taken at the motion's end.
		{ "motion crosses", &s.circle_1, Matrix32(), &s.circle_1, at(2.5, 0), sat_moving_A(Vector2(1, 0)), true, { { Vector2(2, 0), Vector2(1.5, 0) } }, Vector2() },
		// The circle-to-corner axis from (1.8, 1.8) towards (1, 1) separates.
		{ "beyond a corner", &s.circle_1, at(1.8, 1.8), &s.box_1, Matrix32(), Query(), false, {}, Vector2(-sat_inv_sqrt2, -sat_inv_sqrt2) },
		{ "inside the rectangle", &s.circle_half, at(0.5, 0), &s.box_1, Matrix32(), Query(), true, { { Vector2(0, 0), Vector2(1, 0) } }, Vector2() },
		{ "against the capsule's side", &s.circle_1, at(1.2, 0), &s.capsule, Matrix32(), Query(), true, { { Vector2(1.2f - 1.0f, 0), Vector2(0.5, 0) } }, Vector2() },
		{ "on the polygon's top", &s.circle_1, at(0, 1.5), &s.square, Matrix32(), Query(), true, { { Vector2(0, 0.5), Vector2(0, 1) } }, Vector2() },
	};
	sat_check_cases(cases);
}

TEST(SatSegmentPairs, HandWorkedCases) {
	SatShapes &s = sat_shapes();
	std::vector<SatCase> cases = {
		// Crossing: the shallower normal is the segment's own (0, -1).
		{ "crossing segments", &s.seg_x2, at(-1, 0), &s.seg_y, Matrix32(), Query(), true, { { Vector2(0, 0), Vector2(0, -0.5) } }, Vector2() },
		{ "parallel apart", &s.seg_x2, Matrix32(), &s.seg_x2_up, Matrix32(), Query(), false, {}, Vector2(0, -1) },
		// Collinear with a gap: depth 0 on both normals, so they collide
		// without margins (and the edges only touch: no pair)...
		{ "collinear gap", &s.seg_short, Matrix32(), &s.seg_far, Matrix32(), Query(), true, {}, Vector2() },
		// ...while the endpoint axes of the margin instance see the gap.
		{ "collinear gap, margins", &s.seg_short, Matrix32(), &s.seg_far, Matrix32(), sat_margins(0.25, 0.25), false, {}, Vector2(-1, 0) },
		// Closer than the radius to the line but not to the end: the
		// endpoint axis from the end (2, 0) separates.
		{ "circle beyond the end", &s.seg_x2, Matrix32(), &s.circle_1, at(2.75, 0.75), Query(), false, {}, Vector2(-sat_diag_075, -sat_diag_075) },
		{ "in the rectangle", &s.seg_x2, at(-1, 0.5), &s.box_1, Matrix32(), Query(), true, { { Vector2(-1, 0.5), Vector2(-1, 1) }, { Vector2(1, 0.5), Vector2(1, 1) } }, Vector2() },
		{ "across the capsule", &s.seg_x2, at(-1, 0), &s.capsule, Matrix32(), Query(), true, { { Vector2(0, 0), Vector2(0, 1.5) } }, Vector2() },
		{ "on the polygon's top", &s.seg_x2, at(-1, 0.75), &s.square, Matrix32(), Query(), true, { { Vector2(-1, 0.75), Vector2(-1, 1) }, { Vector2(1, 0.75), Vector2(1, 1) } }, Vector2() },
	};
	sat_check_cases(cases);
}

TEST(SatRectangleCapsulePolygonPairs, HandWorkedCases) {
	SatShapes &s = sat_shapes();
	Query no_callback_margins = sat_margins(0.4f, 0.4f);
	no_callback_margins.with_callback = false;
	const std::vector<ContactPair> offset_boxes = { { Vector2(1, -0.5), Vector2(0.5, -0.5) }, { Vector2(1, 1), Vector2(0.5, 1) } };
	std::vector<SatCase> cases = {
		{ "boxes apart", &s.box_1, Matrix32(), &s.box_1, at(3, 0), Query(), false, {}, Vector2(1, 0) },
		{ "boxes face to face", &s.box_1, Matrix32(), &s.box_1, at(2, 0), Query(), true, {}, Vector2() },
		{ "boxes overlap", &s.box_1, Matrix32(), &s.box_1, at(1.5, 0.5), Query(), true, offset_boxes, Vector2() },
		// The margins bridge the face gaps of 0.5; the corner-to-corner axis
		// still sees about 0.707 between (1, 1) and (1.5, 1.5).
		{ "boxes, corner gap over the margins", &s.box_1, Matrix32(), &s.box_1, at(2.5, 2.5), sat_margins(0.3f, 0.3f), false, {}, Vector2(-sat_inv_sqrt2, -sat_inv_sqrt2) },
		{ "boxes, corner gap within the margins", &s.box_1, Matrix32(), &s.box_1, at(2.5, 2.5), no_callback_margins, true, {}, Vector2() },
		{ "boxes, corner gap without margins", &s.box_1, Matrix32(), &s.box_1, at(2.5, 2.5), Query(), false, {}, Vector2(1, 0) },
		{ "capsule standing in the box", &s.box_1, Matrix32(), &s.capsule, at(0, 2.25), Query(), true, { { Vector2(0, 1), Vector2(0, 0.75) } }, Vector2() },
		{ "box and square overlap", &s.box_1, Matrix32(), &s.square, at(1.5, 0.5), Query(), true, offset_boxes, Vector2() },
		// Side by side: two pairs along the facing straight sides.
		{ "capsules side by side", &s.capsule, Matrix32(), &s.capsule, at(0.8f, 0), Query(), true, { { Vector2(0.5, -1), Vector2(0.8f - 0.5f, -1) }, { Vector2(0.5, 1), Vector2(0.8f - 0.5f, 1) } }, Vector2() },
		{ "capsule standing on the square", &s.capsule, at(0, 2.25), &s.square, Matrix32(), Query(), true, { { Vector2(0, 0.75), Vector2(0, 1) } }, Vector2() },
		{ "squares overlap", &s.square, Matrix32(), &s.square, at(1.5, 0.5), Query(), true, offset_boxes, Vector2() },
	};
	sat_check_cases(cases);
}

// Capsules whose half height is not a float (1.5 * 2^-149, between two
// subnormals) stacked end to end, their radius the float after 2^-126 (an
// odd last bit): each support's end lies at the radius plus that half
// made in double and rounded once (to the even neighbour, one step up),
// not at the sum with the half rounded to a float first (two steps up).
TEST(SatRectangleCapsulePolygonPairs, CapsuleSupportsAddTheHalfHeightInDouble) {
	const float radius = std::nextafter(std::numeric_limits<float>::min(), 1.0f);
	const float height = 3 * std::numeric_limits<float>::denorm_min();
	CapsuleShape2DSW capsule;
	capsule.set_data(Vector2(radius, height));
	const float reach = float(double(radius) + double(height) * 0.5);
	ASSERT_EQ(reach, std::nextafter(radius, 1.0f));
	ASSERT_NE(reach, radius + height * 0.5f);
	const Result r = run(capsule, Matrix32(), capsule, at(0, 2 * radius));
	EXPECT_TRUE(r.collided);
	EXPECT_EQ(r.pairs, std::vector<ContactPair>({ { Vector2(0, reach), Vector2(0, 2 * radius - reach) } }));
}

// A capsule whose half height is exact beside one whose half is not (a
// height below 2^-125): each keeps its own length along its axis, the
// long one reaching 1.5 up to the short one's 1.4 below.
TEST(SatRectangleCapsulePolygonPairs, CapsulePairOfExactAndInexactHalves) {
	CapsuleShape2DSW tall, short_one;
	tall.set_data(Vector2(0.5f, 2.0f));
	short_one.set_data(Vector2(0.5f, 1e-38f));
	ASSERT_TRUE(tall.get_height_halves());
	ASSERT_FALSE(short_one.get_height_halves());
	const struct {
		float y;
		bool collided;
	} cases[] = { { 1.9f, true }, { 2.1f, false } };
	for (const auto &c : cases) {
		for (bool swap : { false, true }) {
			const Result r = swap ? run(short_one, at(0, c.y), tall, Matrix32()) : run(tall, Matrix32(), short_one, at(0, c.y));
			EXPECT_EQ(r.collided, c.collided) << "at " << c.y << (swap ? ", swapped" : "");
		}
	}
}

// A capsule lying with its end against the side of an upright one whose
// height is the shortest float at least 1e-10 (in double), or the float
// below it: the end point's foot on the side's line is made only for a
// side at least 1e-10 long; a shorter side's first end stands for it.
TEST(SatRectangleCapsulePolygonPairs, CapsuleSideBelowTheFootLengthKeepsItsEnd) {
	const float shortest = 0x1.b7cdfep-34f;
	const float below = std::nextafter(shortest, 0.0f);
	ASSERT_GE(double(shortest), 1e-10);
	ASSERT_LT(double(below), 1e-10);
	CapsuleShape2DSW lying, upright;
	lying.set_data(Vector2(0.5, 1));
	const Matrix32 across = xf(Vector2(0, 1), Vector2(-1, 0), Vector2(-1.375, 0));
	const struct {
		float height;
		Vector2 on_side;
	} cases[] = { { shortest, Vector2(-0.5, 0) }, { below, Vector2(-0.5, below * 0.5f) } };
	for (const auto &c : cases) {
		upright.set_data(Vector2(0.5, c.height));
		const Result r = run(lying, across, upright, Matrix32());
		EXPECT_TRUE(r.collided) << c.height;
		EXPECT_EQ(r.pairs, std::vector<ContactPair>({ { Vector2(-0.375, 0), c.on_side } })) << c.height;
	}
}

// A polygon given clockwise (y up) resting 0.125 deep in a floor gets its
// contacts on its bottom edge, as the same polygon given counter-clockwise.
TEST(SatRectangleCapsulePolygonPairs, PolygonOfEitherWindingRestsOnItsNearSide) {
	SatShapes &s = sat_shapes();
	const std::vector<ContactPair> bottom = { { Vector2(1, -0.125), Vector2(1, 0) }, { Vector2(-1, -0.125), Vector2(-1, 0) } };
	const std::vector<ContactPair> bottom_ccw = { { Vector2(-1, -0.125), Vector2(-1, 0) }, { Vector2(1, -0.125), Vector2(1, 0) } };
	std::vector<SatCase> cases = {
		{ "clockwise", &s.square_cw, at(0, 0.875), &s.floor, at(0, -1), Query(), true, bottom, Vector2() },
		{ "counter-clockwise", &s.square, at(0, 0.875), &s.floor, at(0, -1), Query(), true, bottom_ccw, Vector2() },
	};
	sat_check_cases(cases);
}

// ---- the vector forms of the polygon pairs' axis loops ------------------------

namespace {

// Every output bit of one query: collided, each contact pair, the hint.
std::vector<uint32_t> sat_vector_result_bits(const Result &p_result) {
	std::vector<uint32_t> out = { uint32_t(p_result.collided), uint32_t(p_result.pairs.size()), bits(p_result.sep_axis.x), bits(p_result.sep_axis.y) };
	for (const ContactPair &c : p_result.pairs) {
		for (const Vector2 &v : { c.first, c.second }) {
			out.push_back(bits(v.x));
			out.push_back(bits(v.y));
		}
	}
	return out;
}

// The direct circle and polygon pair's outputs as one query's: the contact
// pair it gives when it gives one, and the hint.
Result sat_direct_result(bool p_collided, const Vector2 &p_hint, int p_pairs, const Vector2 &p_point_circle, const Vector2 &p_point_polygon) {
	Result r;
	r.collided = p_collided;
	r.sep_axis = p_hint;
	if (p_collided && p_pairs == 1)
		r.pairs.push_back(ContactPair(p_point_circle, p_point_polygon));
	return r;
}

struct SatVectorPathsOff {
	SatVectorPathsOff() { sat_2d_vector_paths = false; }
	~SatVectorPathsOff() { sat_2d_vector_paths = true; }
};

} // namespace

// The polygon-polygon, circle-polygon and capsule-capsule queries with
// their axes taken four at a time against the same queries through the
// loops: the same
// bits over polygons that fill the last four lanes partly and wholly, one
// with an edge of zero length, one of a single point and one past the
// points the vector form takes, turned, scaled, touching, apart and deep,
// with and without margins and hints.
TEST(SatVectorPaths, GiveTheLoopsBits) {
	std::vector<std::pair<std::string, std::vector<Vector2>>> outlines;
	for (int count : { 3, 4, 8, 13, 16, 17 }) {
		std::vector<Vector2> pts;
		for (int i = 0; i < count; i++) {
			float a = i * 6.2831853f / count;
			pts.push_back(Vector2(std::cos(a) * 1.25f, std::sin(a) * 0.75f));
		}
		outlines.push_back({ std::to_string(count) + "-gon", pts });
	}
	outlines.push_back({ "doubled point", { Vector2(-1, -1), Vector2(1, -1), Vector2(1, -1), Vector2(1.25, 0.5), Vector2(0, 1) } });
	outlines.push_back({ "one point", { Vector2(0.25, -0.5) } });
	std::vector<std::unique_ptr<ConvexPolygonShape2DSW>> polygons;
	for (const std::pair<std::string, std::vector<Vector2>> &o : outlines) {
		polygons.emplace_back(new ConvexPolygonShape2DSW);
		set_polygon(*polygons.back(), o.second);
	}
	CircleShape2DSW circle;
	circle.set_data(0.75);

	const Matrix32 placements[] = {
		Matrix32(0, Vector2(0, 0)), // concentric
		Matrix32(0.3, Vector2(1.9, 0.2)),
		Matrix32(-1.2, Vector2(0.4, 1.45)),
		Matrix32(2.5, Vector2(2.6, -0.1)), // about touching
		Matrix32(0.8, Vector2(5, 4)), // apart
		xf(Vector2(1.5, 0.2), Vector2(-0.3, 0.6), Vector2(1.1, -0.9)), // sheared
		Matrix32(1.0, Vector2(1e4 + 0.5, -2e4)), // far from the origin
	};
	const Vector2 hints[] = { Vector2(), Vector2(0.6, 0.8), Vector2(3, 4), Vector2(1e-6, 1e-6) };
	const float margins[] = { 0, 0.125f };

	int touching = 0, apart = 0;
	for (size_t a = 0; a < polygons.size(); a++) {
		for (size_t b = 0; b <= polygons.size(); b++) {
			const Shape2DSW &shape_B = b < polygons.size() ? static_cast<const Shape2DSW &>(*polygons[b]) : circle;
			for (const Matrix32 &place : placements) {
				for (const Vector2 &hint : hints) {
					for (float margin : margins) {
						SCOPED_TRACE(outlines[a].first + " with " + (b < polygons.size() ? outlines[b].first : std::string("circle")) + ", hint " + std::to_string(hint.x) + ", margin " + std::to_string(margin));
						Query q;
						q.hint = hint;
						q.margin_A = margin;
						q.margin_B = margin * 0.5f;
						Matrix32 xform_A(0.4, Vector2(0.1, -0.2));
						Result vector_result = run(*polygons[a], xform_A, shape_B, place, q);
						Result loop_result;
						{
							SatVectorPathsOff off;
							loop_result = run(*polygons[a], xform_A, shape_B, place, q);
						}
						ASSERT_EQ(sat_vector_result_bits(loop_result), sat_vector_result_bits(vector_result));
						(vector_result.collided ? touching : apart)++;
					}
				}
			}
		}
	}
	// Capsules long and short, scaled along their length or not, and one
	// so wide that no overlap with it is below the fold's starting depth.
	CapsuleShape2DSW capsules[4];
	capsules[0].set_data(Vector2(0.5, 2));
	capsules[1].set_data(Vector2(0.75, 0));
	capsules[2].set_data(Vector2(0.25, 3));
	capsules[3].set_data(Vector2(1e16, 1));
	const Matrix32 capsule_placements[] = {
		Matrix32(0, Vector2(0, 0)),
		Matrix32(1.5707964, Vector2(0.4, 1.0)),
		Matrix32(0.7, Vector2(1.1, -0.6)),
		Matrix32(-2.0, Vector2(1.9, 1.7)), // about touching
		Matrix32(0.2, Vector2(6, -1)), // apart
		xf(Vector2(0.8, 0.3), Vector2(-0.6, 1.6), Vector2(0.3, 0.9)), // sheared
	};
	for (int a = 0; a < 4; a++) {
		for (int b = 0; b < 4; b++) {
			for (const Matrix32 &place : capsule_placements) {
				for (const Vector2 &hint : hints) {
					for (float margin : margins) {
						SCOPED_TRACE("capsules " + std::to_string(a) + " and " + std::to_string(b) + ", hint " + std::to_string(hint.x) + ", margin " + std::to_string(margin));
						Query q;
						q.hint = hint;
						q.margin_A = margin;
						q.margin_B = margin * 0.5f;
						Matrix32 xform_A(-0.3, Vector2(0.2, 0.1));
						Result vector_result = run(capsules[a], xform_A, capsules[b], place, q);
						Result loop_result;
						{
							SatVectorPathsOff off;
							loop_result = run(capsules[a], xform_A, capsules[b], place, q);
						}
						ASSERT_EQ(sat_vector_result_bits(loop_result), sat_vector_result_bits(vector_result));
						(vector_result.collided ? touching : apart)++;
					}
				}
			}
		}
	}
	EXPECT_GT(touching, 150);
	EXPECT_GT(apart, 150);
}

// A circle beyond a regular polygon's point 0, on the line from the
// polygon's origin through it, by gaps (in units of the pair's magnitude,
// the sum of the centres' coordinates, radius and reach times the bases'
// entries) from an overlap through the float roundings of the axis test to
// either side of the allowance the vector forms ask before they answer from
// that first axis alone: the loops' bits through the general query (with
// and without hint and margins, with no hint pointer) and the direct pair,
// the polygon turned near the origin or far from it, the circle turned or
// stretched.
TEST(SatVectorPaths, CircleBeyondPointZeroGivesTheLoopsBits) {
	std::vector<Vector2> pts;
	for (int i = 0; i < 6; i++) {
		pts.push_back(Vector2(std::cos(i * 6.2831853f / 6) * 1.5f, std::sin(i * 6.2831853f / 6) * 1.5f));
	}
	ConvexPolygonShape2DSW polygon;
	set_polygon(polygon, pts);
	CircleShape2DSW circle;
	circle.set_data(0.75);
	const Matrix32 polygon_placements[] = { Matrix32(0.7, Vector2(0.5, -0.25)), Matrix32(-2.2, Vector2(1e3, 2e3)) };
	const Vector2 circle_bases[][2] = { { Vector2(0.9553365, 0.2955202), Vector2(-0.2955202, 0.9553365) }, { Vector2(0.5, 0), Vector2(0, 1) } };
	const double gaps[] = { -1e-6, 0, 1e-8, 1e-7, 1e-6, 0x1p-12 * 0.98, 0x1p-12 * 1.02, 0x1p-10 };
	int apart = 0;
	for (const Matrix32 &place : polygon_placements) {
		const Vector2 o = place.get_origin(), v0 = place.xform(pts[0]);
		const double dx = double(v0.x) - o.x, dy = double(v0.y) - o.y, length = std::sqrt(dx * dx + dy * dy);
		for (const auto &basis : circle_bases) {
			const double magnitude = 2 * (std::fabs(o.x) + std::fabs(o.y)) + 0.75 * (std::fabs(basis[0].x) + std::fabs(basis[0].y) + std::fabs(basis[1].x) + std::fabs(basis[1].y)) + 1.5 * (std::fabs(place.elements[0].x) + std::fabs(place.elements[0].y) + std::fabs(place.elements[1].x) + std::fabs(place.elements[1].y)) + 2.25;
			// The circle's reach along the line: 0.75 times its stretch there.
			const double ux = dx / length, uy = dy / length;
			const double reach = 0.75 * std::sqrt(std::pow(basis[0].x * ux + basis[0].y * uy, 2) + std::pow(basis[1].x * ux + basis[1].y * uy, 2));
			for (double gap : gaps) {
				const double along = length + reach + gap * magnitude;
				Matrix32 xform_circle;
				xform_circle.elements[0] = basis[0];
				xform_circle.elements[1] = basis[1];
				xform_circle.elements[2] = Vector2(o.x + ux * along, o.y + uy * along);
				const Vector2 hints[] = { Vector2(), Vector2(-uy, ux) }; // none; along the polygon's side (no gap)
				for (const Vector2 &hint : hints) {
					for (float margin : { 0.0f, 1e-3f }) {
						SCOPED_TRACE("polygon at " + std::to_string(o.x) + ", circle stretched " + std::to_string(basis[0].x) + ", gap " + std::to_string(gap) + ", hint " + std::to_string(hint.y) + ", margin " + std::to_string(margin));
						Query q;
						q.hint = hint;
						q.margin_A = margin;
						q.margin_B = margin * 0.5f;
						Result vector_result = run(circle, xform_circle, polygon, place, q), unhinted, loop_unhinted;
						unhinted.collided = sat_2d_calculate_penetration(&circle, xform_circle, Vector2(), &polygon, place, Vector2(), record_contact, &unhinted.pairs, false, nullptr, q.margin_A, q.margin_B);
						Vector2 direct_hint = hint, point_circle, point_polygon;
						int direct_pairs = -1;
						bool direct = sat_2d_circle_convex_polygon(&circle, xform_circle, &polygon, place, &direct_hint, point_circle, point_polygon, direct_pairs);
						Result loop_result;
						bool loop_direct;
						Vector2 loop_direct_hint = hint, loop_point_circle, loop_point_polygon;
						int loop_direct_pairs = -1;
						{
							SatVectorPathsOff off;
							loop_result = run(circle, xform_circle, polygon, place, q);
							loop_unhinted.collided = sat_2d_calculate_penetration(&circle, xform_circle, Vector2(), &polygon, place, Vector2(), record_contact, &loop_unhinted.pairs, false, nullptr, q.margin_A, q.margin_B);
							loop_direct = sat_2d_circle_convex_polygon(&circle, xform_circle, &polygon, place, &loop_direct_hint, loop_point_circle, loop_point_polygon, loop_direct_pairs);
						}
						ASSERT_EQ(sat_vector_result_bits(loop_result), sat_vector_result_bits(vector_result));
						EXPECT_EQ(sat_vector_result_bits(loop_unhinted), sat_vector_result_bits(unhinted));
						if (margin == 0) {
							EXPECT_EQ(loop_direct_pairs, direct_pairs);
							EXPECT_EQ(sat_vector_result_bits(sat_direct_result(loop_direct, loop_direct_hint, loop_direct_pairs, loop_point_circle, loop_point_polygon)), sat_vector_result_bits(sat_direct_result(direct, direct_hint, direct_pairs, point_circle, point_polygon)));
						}
						apart += !vector_result.collided;
					}
				}
			}
		}
	}
	// Most gaps leave the pair apart; the overlap and the smallest gaps may not.
	EXPECT_GT(apart, 40);
}

// A polygon whose last world point overflows to infinity under a finite
// placement, beside a zero-length edge (whose +y stand-in axis projects
// that point as NaN): the vector forms, which take every projection for a
// number, are not used for it, and the general query and the direct pair
// give the loops' bits; the circle touching and apart, with and without
// hint.
TEST(SatVectorPaths, PolygonWithAnOverflowingPointGivesTheLoopsBits) {
	ConvexPolygonShape2DSW polygon;
	set_polygon(polygon, { Vector2(-1, -1), Vector2(1, -1), Vector2(1, -1), Vector2(0, 1), Vector2(3e38f, 0) });
	CircleShape2DSW circle;
	circle.set_data(1.0);
	const Matrix32 place = xf(Vector2(2, 0), Vector2(0, 2), Vector2(0, 0)); // the last point's x overflows
	const Vector2 centres[] = { Vector2(0.5, 2.5), Vector2(-1.5, 1.0), Vector2(0.25, -2.5), Vector2(0.5, 4.5) };
	const Vector2 hints[] = { Vector2(), Vector2(0, 1) };
	for (const Vector2 &centre : centres) {
		for (const Vector2 &hint : hints) {
			SCOPED_TRACE("centre " + std::to_string(centre.x) + ", " + std::to_string(centre.y) + ", hint " + std::to_string(hint.y));
			const Matrix32 xform_circle = xf(Vector2(1, 0), Vector2(0, 1), centre);
			Query q;
			q.hint = hint;
			Result vector_result = run(circle, xform_circle, polygon, place, q), loop_result;
			Vector2 direct_hint = hint, point_circle, point_polygon, loop_direct_hint = hint, loop_point_circle, loop_point_polygon;
			int direct_pairs = -1, loop_direct_pairs = -1;
			bool direct = sat_2d_circle_convex_polygon(&circle, xform_circle, &polygon, place, &direct_hint, point_circle, point_polygon, direct_pairs);
			bool loop_direct;
			{
				SatVectorPathsOff off;
				loop_result = run(circle, xform_circle, polygon, place, q);
				loop_direct = sat_2d_circle_convex_polygon(&circle, xform_circle, &polygon, place, &loop_direct_hint, loop_point_circle, loop_point_polygon, loop_direct_pairs);
			}
			ASSERT_EQ(sat_vector_result_bits(loop_result), sat_vector_result_bits(vector_result));
			EXPECT_EQ(loop_direct_pairs, direct_pairs);
			EXPECT_EQ(sat_vector_result_bits(sat_direct_result(loop_direct, loop_direct_hint, loop_direct_pairs, loop_point_circle, loop_point_polygon)), sat_vector_result_bits(sat_direct_result(direct, direct_hint, direct_pairs, point_circle, point_polygon)));
		}
	}
}
