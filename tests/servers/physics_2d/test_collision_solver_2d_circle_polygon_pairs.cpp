/*************************************************************************/
/*  test_collision_solver_2d_circle_polygon_pairs.cpp                    */
/*************************************************************************/
// The direct pairs of a circle and a segment, a rectangle or a convex
// polygon against the general separating-axis query, asked in both orders:
// the same answer, the same contact pair and the same hint afterwards, to
// the bit.

#include "tests/servers/physics_2d/sat_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace sat_test;

namespace {

Matrix32 turned(real_t p_angle, const Vector2 &p_scale, const Vector2 &p_origin) {
	real_t c = std::cos(p_angle), s = std::sin(p_angle);
	return xf(Vector2(c, s) * p_scale.x, Vector2(-s, c) * p_scale.y, p_origin);
}

bool direct_pair(const CircleShape2DSW &p_circle, const Matrix32 &p_xform_circle, const Shape2DSW &p_other, const Matrix32 &p_xform_other, Vector2 *r_hint, Vector2 &r_point_circle, Vector2 &r_point_other, int &r_pairs) {
	switch (p_other.get_type()) {
		case Physics2DServer::SHAPE_SEGMENT:
			return sat_2d_circle_segment(&p_circle, p_xform_circle, static_cast<const SegmentShape2DSW *>(&p_other), p_xform_other, r_hint, r_point_circle, r_point_other, r_pairs);
		case Physics2DServer::SHAPE_RECTANGLE:
			return sat_2d_circle_rectangle(&p_circle, p_xform_circle, static_cast<const RectangleShape2DSW *>(&p_other), p_xform_other, r_hint, r_point_circle, r_point_other, r_pairs);
		default:
			return sat_2d_circle_convex_polygon(&p_circle, p_xform_circle, static_cast<const ConvexPolygonShape2DSW *>(&p_other), p_xform_other, r_hint, r_point_circle, r_point_other, r_pairs);
	}
}

void expect_same_vector(const Vector2 &p_general, const Vector2 &p_direct, const char *p_what) {
	SCOPED_TRACE(p_what);
	EXPECT_EQ(bits(p_general.x), bits(p_direct.x));
	EXPECT_EQ(bits(p_general.y), bits(p_direct.y));
}

// Runs the direct pair and the general query, with the circle first and
// with it second, on one placement and hint; a failure names p_what.
void expect_same_pair(const CircleShape2DSW &p_circle, const Matrix32 &p_xform_circle, const Shape2DSW &p_other, const Matrix32 &p_xform_other, const Vector2 &p_hint, const std::string &p_what) {
	SCOPED_TRACE(p_what);
	Vector2 hint = p_hint;
	Vector2 point_circle(-7, -7), point_other(-7, -7);
	int pairs = -1;
	bool collided = direct_pair(p_circle, p_xform_circle, p_other, p_xform_other, &hint, point_circle, point_other, pairs);

	for (int order = 0; order < 2; order++) {
		SCOPED_TRACE(order ? "circle second" : "circle first");
		Query q;
		q.hint = p_hint;
		Result general = order ? run(p_other, p_xform_other, p_circle, p_xform_circle, q) : run(p_circle, p_xform_circle, p_other, p_xform_other, q);
		ASSERT_EQ(general.collided, collided);
		ASSERT_EQ(general.pairs.size(), collided ? size_t(pairs) : 0u);
		if (collided && pairs) {
			expect_same_vector(order ? general.pairs[0].second : general.pairs[0].first, point_circle, "point on the circle");
			expect_same_vector(order ? general.pairs[0].first : general.pairs[0].second, point_other, "point on the other shape");
		}
		expect_same_vector(general.sep_axis, hint, "hint");
	}
}

struct PairShapes {
	SegmentShape2DSW segment;
	SegmentShape2DSW point_segment; // both ends at one point
	RectangleShape2DSW box;
	RectangleShape2DSW plank;
	ConvexPolygonShape2DSW octagon;
	ConvexPolygonShape2DSW triangle;
	ConvexPolygonShape2DSW sliver;
	ConvexPolygonShape2DSW many; // more points than the narrow phase stores
	// The direct path takes a polygon's axes four at a time: counts that
	// fill the last four partly and wholly, up to the most it takes, and
	// edges of zero length.
	ConvexPolygonShape2DSW sixteen;
	ConvexPolygonShape2DSW doubled; // a pentagon, one point given twice
	ConvexPolygonShape2DSW single; // one point

	PairShapes() {
		set_segment(segment, Vector2(-1, 0.25), Vector2(1.5, -0.5));
		set_segment(point_segment, Vector2(0.5, 0.5), Vector2(0.5, 0.5));
		box.set_data(Vector2(1, 1));
		plank.set_data(Vector2(3, 0.125));
		std::vector<Vector2> pts;
		for (int i = 0; i < 8; i++) {
			pts.push_back(Vector2(std::cos(i * 0.7853982f), std::sin(i * 0.7853982f)));
		}
		set_polygon(octagon, pts);
		set_polygon(triangle, { Vector2(-1, -0.5), Vector2(1.25, -0.25), Vector2(0, 1) });
		set_polygon(sliver, { Vector2(-2, 0), Vector2(2, 0), Vector2(0, 1e-3f) });
		pts.clear();
		for (int i = 0; i < 21; i++) {
			pts.push_back(Vector2(std::cos(i * 0.2991993f) * 1.5f, std::sin(i * 0.2991993f)));
		}
		set_polygon(many, pts);
		pts.clear();
		for (int i = 0; i < 16; i++) {
			pts.push_back(Vector2(std::cos(i * 0.3926991f) * 0.75f, std::sin(i * 0.3926991f) * 1.25f));
		}
		set_polygon(sixteen, pts);
		set_polygon(doubled, { Vector2(-1, -1), Vector2(1, -1), Vector2(1, -1), Vector2(1.25, 0.5), Vector2(0, 1) });
		set_polygon(single, { Vector2(0.25, -0.5) });
	}

	std::vector<std::pair<const char *, const Shape2DSW *>> all() const {
		return { { "segment", &segment }, { "point segment", &point_segment }, { "box", &box }, { "plank", &plank }, { "octagon", &octagon }, { "triangle", &triangle }, { "sliver", &sliver }, { "21-gon", &many }, { "16-gon", &sixteen }, { "doubled point", &doubled }, { "one point", &single } };
	}
};

const Vector2 pair_hints[] = {
	Vector2(),
	Vector2(1, 0),
	Vector2(0, -1),
	Vector2(0.6, 0.8),
	Vector2(-0.8, 0.6),
	Vector2(3, 4), // not of unit length
	Vector2(1e-6, 1e-6), // too short: +y stands in
};

} // namespace

TEST(SatCirclePolygonPairs, MatchTheGeneralQueryOnATableOfPlacementsAndHints) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	struct Placement {
		const char *what;
		real_t radius;
		Matrix32 xform_circle;
		Matrix32 xform_other;
	};
	const Placement placements[] = {
		{ "resting on top", 0.5, at(0, 1.5), at(0, 0) },
		{ "a little into the top", 0.5, at(0.25, 1.45), at(0, 0) },
		{ "on a corner", 0.5, at(1.3, 1.3), at(0, 0) },
		{ "centre inside", 0.5, at(0.1, -0.2), at(0, 0) },
		{ "concentric", 2, at(0, 0), at(0, 0) },
		{ "just apart", 0.5, at(0, 1.5001), at(0, 0) },
		{ "far", 1, at(40, -30), at(0, 0) },
		{ "on a vertex", 0.25, at(0.5, 0.5), at(0, 0) },
		{ "centre on a vertex", 0.25, at(1, -1), at(0, 0) },
		{ "rotated both", 0.75, turned(0.7, Vector2(1, 1), Vector2(0.4, 1.1)), turned(-2.1, Vector2(1, 1), Vector2(0, 0)) },
		{ "scaled circle", 0.5, turned(0.3, Vector2(2, 0.5), Vector2(0.2, 1.2)), at(0, 0) },
		{ "scaled other", 0.5, at(1.5, 0.4), turned(0.2, Vector2(0.5, 3), Vector2(0, 0)) },
		{ "mirrored other", 0.5, at(0.9, 0.8), xf(Vector2(-1, 0), Vector2(0, 1), Vector2(0, 0)) },
		{ "far from the origin", 0.5, at(1e5 + 0.3, -3e4 + 1.4), at(1e5, -3e4) },
		{ "tiny circle", 1e-5, at(0.3, 1.0 - 1e-6), at(0, 0) },
		{ "huge circle", 1e4, at(0, 1e4 + 0.5), at(0, 0) },
		{ "NaN origin", 1, at(nan, 0), at(0, 0) },
		{ "infinite basis", 1, at(0.5, 0), xf(Vector2(INFINITY, 0), Vector2(0, 1), Vector2(0, 0)) },
	};
	PairShapes shapes;
	for (const std::pair<const char *, const Shape2DSW *> &other : shapes.all()) {
		for (const Placement &p : placements) {
			CircleShape2DSW circle;
			circle.set_data(p.radius);
			for (const Vector2 &h : pair_hints) {
				expect_same_pair(circle, p.xform_circle, *other.second, p.xform_other, h, std::string(other.first) + ", " + p.what + ", hint " + std::to_string(h.x) + "," + std::to_string(h.y));
			}
		}
	}
}

// An empty polygon collides with nothing, on either path.
TEST(SatCirclePolygonPairs, AnEmptyPolygonTouchesNothing) {
	ConvexPolygonShape2DSW empty;
	CircleShape2DSW circle;
	circle.set_data(1);
	Vector2 hint(1, 0), point_circle, point_other;
	int pairs = -1;
	EXPECT_FALSE(sat_2d_circle_convex_polygon(&circle, at(0, 0), &empty, at(0, 0), &hint, point_circle, point_other, pairs));
	EXPECT_FALSE(run(circle, at(0, 0), empty, at(0, 0)).collided);
	EXPECT_EQ(Vector2(1, 0), hint);
}

// Circles near every shape's outline, where the last bit decides, each run
// with no hint, with the hint the query before left, and with the axis from
// the shape's origin to the circle.
TEST(SatCirclePolygonPairs, MatchTheGeneralQueryOnRandomPlacementsNearTouching) {
	PairShapes shapes;
	std::mt19937 rng(20261230);
	std::uniform_real_distribution<float> unit(-1, 1);
	for (const std::pair<const char *, const Shape2DSW *> &other : shapes.all()) {
		Vector2 carried;
		for (int i = 0; i < 4000; i++) {
			real_t radius = std::ldexp(1 + unit(rng), int(unit(rng) * 4));
			Vector2 scale = i % 3 ? Vector2(1, 1) : Vector2(1 + unit(rng) * 0.5f, 1 + unit(rng) * 0.5f);
			Matrix32 xform_other = turned(unit(rng) * 3, scale, Vector2(unit(rng) * 50, unit(rng) * 50));
			// Out from the origin to the outline along a random direction,
			// then a radius on, give or take a little.
			Vector2 dir(std::cos(unit(rng) * 3.1416f), std::sin(unit(rng) * 3.1416f));
			real_t lo, hi;
			other.second->project_rangev(dir, xform_other, lo, hi);
			real_t reach = hi - dir.dot(xform_other.get_origin());
			real_t gap = radius * (1 + unit(rng) * (i % 2 ? 1e-6f : 0.3f));
			Matrix32 xform_circle = turned(unit(rng) * 3, i % 5 ? Vector2(1, 1) : Vector2(1.25, 0.75), xform_other.get_origin() + dir * (reach + gap));
			CircleShape2DSW circle;
			circle.set_data(radius);
			std::string what = std::string(other.first) + ", random placement " + std::to_string(i);
			expect_same_pair(circle, xform_circle, *other.second, xform_other, Vector2(), what);
			expect_same_pair(circle, xform_circle, *other.second, xform_other, carried, what + ", carried hint");
			expect_same_pair(circle, xform_circle, *other.second, xform_other, dir, what + ", outward hint");
			if (HasFailure()) {
				return;
			}
			Query q;
			q.hint = carried;
			carried = run(circle, xform_circle, *other.second, xform_other, q).sep_axis;
		}
	}
}
