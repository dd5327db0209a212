/*************************************************************************/
/*  test_collision_solver_2d_sat_properties.cpp                          */
/*************************************************************************/
// Properties of the narrow phase over many random pairs of every kind, still,
// moving and with margins, checked against a double-precision model of each
// shape (its core points swept along the motion, grown by a radius): the
// result is the same with the pair swapped, contacts lie on or within both
// shapes, and a reported separating axis really separates them. Then bad
// input: degenerate shapes, NaN and huge transforms and motions.

#include "sat_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace sat_test;

namespace {

struct SatPoint {
	double x, y;
};

// A shape as the set of points within `radius` of the convex hull of `core`.
struct SatModel {
	std::vector<SatPoint> core;
	double radius = 0;
	double scale = 1; // a size for the tolerances
};

SatPoint sat_world(const Matrix32 &p_xform, const Vector2 &p_local) {
	const Vector2 &x = p_xform.elements[0];
	const Vector2 &y = p_xform.elements[1];
	const Vector2 &o = p_xform.elements[2];
	return { double(x.x) * p_local.x + double(y.x) * p_local.y + o.x, double(x.y) * p_local.x + double(y.y) * p_local.y + o.y };
}

// The model of one placed shape, swept along p_motion and grown by p_margin.
SatModel sat_model(const Shape2DSW &p_shape, const Matrix32 &p_xform, const Vector2 &p_motion, float p_margin) {
	SatModel m;
	std::vector<Vector2> local;
	switch (p_shape.get_type()) {
		case Physics2DServer::SHAPE_SEGMENT: {
			const SegmentShape2DSW &s = static_cast<const SegmentShape2DSW &>(p_shape);
			local = { s.get_a(), s.get_b() };
		} break;
		case Physics2DServer::SHAPE_CIRCLE: {
			local = { Vector2() };
			m.radius = static_cast<const CircleShape2DSW &>(p_shape).get_radius();
		} break;
		case Physics2DServer::SHAPE_RECTANGLE: {
			Vector2 he = static_cast<const RectangleShape2DSW &>(p_shape).get_half_extents();
			local = { Vector2(-he.x, -he.y), Vector2(he.x, -he.y), Vector2(he.x, he.y), Vector2(-he.x, he.y) };
		} break;
		case Physics2DServer::SHAPE_CAPSULE: {
			const CapsuleShape2DSW &c = static_cast<const CapsuleShape2DSW &>(p_shape);
			local = { Vector2(0, c.get_height() * 0.5f), Vector2(0, -c.get_height() * 0.5f) };
			m.radius = c.get_radius();
		} break;
		case Physics2DServer::SHAPE_CONVEX_POLYGON: {
			const ConvexPolygonShape2DSW &p = static_cast<const ConvexPolygonShape2DSW &>(p_shape);
			for (int i = 0; i < p.get_point_count(); i++) {
				local.push_back(p.get_point(i));
			}
		} break;
		default:
			break;
	}
	for (const Vector2 &v : local) {
		SatPoint w = sat_world(p_xform, v);
		m.core.push_back(w);
		m.core.push_back({ w.x + p_motion.x, w.y + p_motion.y });
		m.scale = std::max(m.scale, std::max(std::fabs(w.x), std::fabs(w.y)));
	}
	m.radius += p_margin;
	m.scale += m.radius + std::fabs(p_motion.x) + std::fabs(p_motion.y);
	return m;
}

// [min, max] of the model on the unit axis (p_x, p_y).
void sat_model_range(const SatModel &p_model, double p_x, double p_y, double &r_min, double &r_max) {
	r_min = std::numeric_limits<double>::infinity();
	r_max = -r_min;
	for (const SatPoint &p : p_model.core) {
		double d = p.x * p_x + p.y * p_y;
		r_min = std::min(r_min, d);
		r_max = std::max(r_max, d);
	}
	r_min -= p_model.radius;
	r_max += p_model.radius;
}

double sat_cross(const SatPoint &o, const SatPoint &a, const SatPoint &b) {
	return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double sat_segment_distance(const SatPoint &p, const SatPoint &a, const SatPoint &b) {
	double dx = b.x - a.x, dy = b.y - a.y;
	double len2 = dx * dx + dy * dy;
	double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
	t = std::min(1.0, std::max(0.0, t));
	return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

// How far p lies outside the model (0 inside or on it).
double sat_model_distance(const SatModel &p_model, const SatPoint &p) {
	// Monotone chain hull of the core.
	std::vector<SatPoint> pts = p_model.core;
	std::sort(pts.begin(), pts.end(), [](const SatPoint &a, const SatPoint &b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
	std::vector<SatPoint> hull(2 * pts.size());
	size_t k = 0;
	for (size_t i = 0; i < pts.size(); i++) {
		while (k >= 2 && sat_cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) {
			k--;
		}
		hull[k++] = pts[i];
	}
	for (size_t i = pts.size() - 1, t = k + 1; i > 0; i--) {
		while (k >= t && sat_cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) {
			k--;
		}
		hull[k++] = pts[i - 1];
	}
	hull.resize(k > 1 ? k - 1 : k);

	double outside = std::numeric_limits<double>::infinity();
	bool inside = hull.size() >= 3;
	for (size_t i = 0; i < hull.size(); i++) {
		const SatPoint &a = hull[i];
		const SatPoint &b = hull[(i + 1) % hull.size()];
		outside = std::min(outside, sat_segment_distance(p, a, b));
		if (sat_cross(a, b, p) < 0) {
			inside = false;
		}
	}
	if (hull.size() == 1) {
		outside = std::hypot(p.x - hull[0].x, p.y - hull[0].y);
	}
	return inside ? 0 : std::max(0.0, outside - p_model.radius);
}

// ---- Random pairs

struct SatRandom {
	std::mt19937 rng{ 20261219 };

	float uniform(float p_min, float p_max) { return std::uniform_real_distribution<float>(p_min, p_max)(rng); }
	int pick(int p_count) { return std::uniform_int_distribution<int>(0, p_count - 1)(rng); }
	Vector2 vec(float p_extent) { return Vector2(uniform(-p_extent, p_extent), uniform(-p_extent, p_extent)); }

	// One shape of each kind, given new random data on every use.
	struct Shapes {
		SegmentShape2DSW segment;
		CircleShape2DSW circle;
		RectangleShape2DSW rectangle;
		CapsuleShape2DSW capsule;
		ConvexPolygonShape2DSW polygon;
	};

	const Shape2DSW *shape(Shapes &r_shapes, int p_type) {
		switch (p_type) {
			case Physics2DServer::SHAPE_SEGMENT:
				set_segment(r_shapes.segment, vec(2), vec(2));
				return &r_shapes.segment;
			case Physics2DServer::SHAPE_CIRCLE:
				r_shapes.circle.set_data(uniform(0.1f, 2));
				return &r_shapes.circle;
			case Physics2DServer::SHAPE_RECTANGLE:
				r_shapes.rectangle.set_data(Vector2(uniform(0.1f, 2), uniform(0.1f, 2)));
				return &r_shapes.rectangle;
			case Physics2DServer::SHAPE_CAPSULE:
				r_shapes.capsule.set_data(Vector2(uniform(0.1f, 1.5f), uniform(0, 3)));
				return &r_shapes.capsule;
			default: {
				// A convex outline on an ellipse, in either winding.
				int n = 3 + pick(6);
				float rx = uniform(0.2f, 2), ry = uniform(0.2f, 2);
				std::vector<float> angles;
				for (int i = 0; i < n; i++) {
					angles.push_back(uniform(0, 6.2831853f));
				}
				std::sort(angles.begin(), angles.end());
				if (pick(2)) {
					std::reverse(angles.begin(), angles.end());
				}
				std::vector<Vector2> pts;
				for (float a : angles) {
					pts.push_back(Vector2(rx * std::cos(a), ry * std::sin(a)));
				}
				set_polygon(r_shapes.polygon, pts);
				return &r_shapes.polygon;
			}
		}
	}

	Matrix32 xform(float p_extent) { return Matrix32(uniform(-3.1415926f, 3.1415926f), vec(p_extent)); }
	Vector2 motion() { return pick(3) == 0 ? Vector2() : vec(3); }
	float margin() { return pick(2) == 0 ? 0.0f : uniform(0, 0.5f); }
};

struct SatRandomPair {
	SatRandom::Shapes shapes_A, shapes_B;
	const Shape2DSW *A = nullptr;
	const Shape2DSW *B = nullptr;
	Matrix32 xform_A, xform_B;
	Query query;
};

void sat_random_pair(SatRandom &p_random, SatRandomPair &pair) {
	pair.A = p_random.shape(pair.shapes_A, Physics2DServer::SHAPE_SEGMENT + p_random.pick(5));
	pair.B = p_random.shape(pair.shapes_B, Physics2DServer::SHAPE_SEGMENT + p_random.pick(5));
	pair.xform_A = p_random.xform(3);
	pair.xform_B = p_random.xform(3);
	pair.query.motion_A = p_random.motion();
	pair.query.motion_B = p_random.motion();
	if (p_random.pick(2)) {
		pair.query.margin_A = p_random.margin();
		pair.query.margin_B = p_random.margin();
	} else {
		pair.query.margin_A = pair.query.margin_B = 0;
	}
}

Query sat_swapped_query(const Query &p_query) {
	Query q = p_query;
	std::swap(q.motion_A, q.motion_B);
	std::swap(q.margin_A, q.margin_B);
	return q;
}

const int sat_random_pairs = 4000;

// Runs p_check on each of the random pairs and what the query gave.
template <class F>
void sat_each_random_pair(F p_check) {
	SatRandom random;
	SatRandomPair p;
	for (int i = 0; i < sat_random_pairs; i++) {
		sat_random_pair(random, p);
		SCOPED_TRACE(i);
		p_check(p, run(*p.A, p.xform_A, *p.B, p.xform_B, p.query));
	}
}

} // namespace

TEST(SatProperties, SwappingThePairSwapsTheResult) {
	int collided = 0;
	sat_each_random_pair([&](const SatRandomPair &p, const Result &ab) {
		Result ba = run(*p.B, p.xform_B, *p.A, p.xform_A, sat_swapped_query(p.query));
		EXPECT_EQ(ab.collided, ba.collided);
		collided += ab.collided;
		// With p_swap the same query hands each pair over reversed.
		Query swapped = p.query;
		swapped.swap = true;
		Result ab_swapped = run(*p.A, p.xform_A, *p.B, p.xform_B, swapped);
		ASSERT_EQ(ab_swapped.pairs.size(), ab.pairs.size());
		for (size_t k = 0; k < ab.pairs.size(); k++) {
			EXPECT_EQ(ab_swapped.pairs[k], ContactPair(ab.pairs[k].second, ab.pairs[k].first));
		}
		if (p.A->get_type() != p.B->get_type()) {
			// The entry orders the pair by type: the same work runs either way.
			EXPECT_EQ(ba.pairs, ab_swapped.pairs);
			EXPECT_EQ(ba.sep_axis, ab.sep_axis);
		}
	});
	// Both outcomes are well represented.
	EXPECT_GT(collided, sat_random_pairs / 5);
	EXPECT_LT(collided, sat_random_pairs * 4 / 5);
}

TEST(SatProperties, ContactsLieOnOrWithinBothShapes) {
	int contacts = 0;
	sat_each_random_pair([&](const SatRandomPair &p, const Result &r) {
		SatModel mA = sat_model(*p.A, p.xform_A, p.query.motion_A, p.query.margin_A);
		SatModel mB = sat_model(*p.B, p.xform_B, p.query.motion_B, p.query.margin_B);
		for (const ContactPair &c : r.pairs) {
			SatPoint a = { c.first.x, c.first.y };
			SatPoint b = { c.second.x, c.second.y };
			// A pair's points are at most its own length from either shape:
			// the point on a side's edge line may overhang the edge's end.
			double slack = std::hypot(a.x - b.x, a.y - b.y) + 1e-4 * (mA.scale + mB.scale);
			EXPECT_LE(sat_model_distance(mA, a), 1e-4 * mA.scale);
			EXPECT_LE(sat_model_distance(mB, b), 1e-4 * mB.scale);
			EXPECT_LE(sat_model_distance(mB, a), slack);
			EXPECT_LE(sat_model_distance(mA, b), slack);
			contacts++;
		}
	});
	EXPECT_GT(contacts, sat_random_pairs / 5);
}

// Every operation of the capsule pair commutes with a power of two: the
// capsules and their placements shrunk by 2^-8 give the same contacts and
// hints shrunk by 2^-8, bit for bit, through each way the supports pair
// (a point to a point, a point to its foot on a side, side to side), with
// and without margins. A threshold that a short side falls under (the
// foot's, a side then counting as a point) breaks it.
TEST(SatProperties, CapsulePairScalesByAPowerOfTwo) {
	const float s = 1.0f / 256;
	std::mt19937 rng(31);
	auto uniform = [&rng](float p_min, float p_max) { return p_min + (p_max - p_min) * float((rng() >> 8) / 16777216.0); };
	CapsuleShape2DSW A, B, small_A, small_B;
	int one_pair = 0, two_pairs = 0;
	for (int i = 0; i < 600; i++) {
		const float radius_A = uniform(0.25f, 1), height_A = uniform(0.5f, 3);
		const float radius_B = uniform(0.25f, 1), height_B = uniform(0.5f, 3);
		A.set_data(Vector2(radius_A, height_A));
		B.set_data(Vector2(radius_B, height_B));
		small_A.set_data(Vector2(radius_A * s, height_A * s));
		small_B.set_data(Vector2(radius_B * s, height_B * s));
		const float angle_A = uniform(0, 6.2831853f);
		// Every fourth pair parallel, so that sides meet sides.
		const float angle_B = i % 4 == 0 ? angle_A : uniform(0, 6.2831853f);
		const Matrix32 xform_A(angle_A, Vector2(uniform(-1, 1), uniform(-1, 1)));
		const Matrix32 xform_B(angle_B, Vector2(uniform(-2.5f, 2.5f), uniform(-2.5f, 2.5f)));
		Matrix32 small_xform_A = xform_A, small_xform_B = xform_B;
		small_xform_A.elements[2] *= s;
		small_xform_B.elements[2] *= s;
		Query q, small_q;
		if (i % 3 == 1) {
			q.margin_A = small_q.margin_A = 0.125f;
			small_q.margin_A *= s;
		}
		const Result r = run(A, xform_A, B, xform_B, q);
		const Result small_r = run(small_A, small_xform_A, small_B, small_xform_B, small_q);
		SCOPED_TRACE("pair " + std::to_string(i));
		EXPECT_EQ(small_r.collided, r.collided);
		EXPECT_EQ(small_r.sep_axis, r.sep_axis);
		ASSERT_EQ(small_r.pairs.size(), r.pairs.size());
		for (size_t k = 0; k < r.pairs.size(); k++) {
			EXPECT_EQ(small_r.pairs[k], ContactPair(r.pairs[k].first * s, r.pairs[k].second * s));
		}
		(r.pairs.size() == 1 ? one_pair : two_pairs) += r.pairs.size() > 0;
	}
	EXPECT_GT(one_pair, 100);
	EXPECT_GT(two_pairs, 20);
}

TEST(SatProperties, ASeparatingAxisSeparates) {
	int separated = 0;
	sat_each_random_pair([&](const SatRandomPair &p, const Result &r) {
		if (r.collided) {
			EXPECT_EQ(r.sep_axis, Vector2());
			return;
		}
		EXPECT_NE(r.sep_axis, Vector2());
		EXPECT_TRUE(r.pairs.empty());
		SatModel mA = sat_model(*p.A, p.xform_A, p.query.motion_A, p.query.margin_A);
		SatModel mB = sat_model(*p.B, p.xform_B, p.query.motion_B, p.query.margin_B);
		double len = std::hypot(double(r.sep_axis.x), double(r.sep_axis.y));
		double minA, maxA, minB, maxB;
		sat_model_range(mA, r.sep_axis.x / len, r.sep_axis.y / len, minA, maxA);
		sat_model_range(mB, r.sep_axis.x / len, r.sep_axis.y / len, minB, maxB);
		double gap = std::max(minB - maxA, minA - maxB);
		EXPECT_GE(gap, -1e-5 * (mA.scale + mB.scale));
		separated++;
	});
	EXPECT_GT(separated, sat_random_pairs / 5);
}

// ---- Bad input ----------------------------------------------------------------

namespace {

// Degenerate shapes of every kind the entry takes.
struct SatDegenerateShapes {
	SegmentShape2DSW point_segment;
	CircleShape2DSW zero_circle;
	RectangleShape2DSW flat_box;
	CapsuleShape2DSW zero_capsule;
	ConvexPolygonShape2DSW one_point, two_points, repeated, collinear, empty;
	// Sound shapes to pair them with.
	CircleShape2DSW circle;
	RectangleShape2DSW box;
	ConvexPolygonShape2DSW triangle;

	SatDegenerateShapes() {
		set_segment(point_segment, Vector2(0.5, 0.5), Vector2(0.5, 0.5));
		zero_circle.set_data(0.0);
		flat_box.set_data(Vector2(1, 0));
		zero_capsule.set_data(Vector2(0, 0));
		set_polygon(one_point, { Vector2(0.25, 0.25) });
		set_polygon(two_points, { Vector2(-1, 0), Vector2(1, 0) });
		set_polygon(repeated, { Vector2(0, 0), Vector2(0, 0), Vector2(1, 0), Vector2(1, 0), Vector2(0, 1) });
		set_polygon(collinear, { Vector2(-1, 0), Vector2(0, 0), Vector2(1, 0) });
		circle.set_data(1.0);
		box.set_data(Vector2(1, 1));
		set_polygon(triangle, { Vector2(-1, -1), Vector2(1, -1), Vector2(0, 1) });
	}

	std::vector<const Shape2DSW *> all() const {
		return { &point_segment, &zero_circle, &flat_box, &zero_capsule, &one_point, &two_points, &repeated, &collinear, &empty, &circle, &box, &triangle };
	}
};

bool sat_finite(const Vector2 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y);
}

} // namespace

// Every degenerate shape against every shape, overlapping and apart, still,
// moving and with margins: finite contacts (or none), never a read outside a
// shape's points (AddressSanitizer watches the polygons' arrays).
TEST(SatBadInput, DegenerateShapesGiveFiniteResults) {
	SatDegenerateShapes s;
	const Vector2 offsets[] = { Vector2(0, 0), Vector2(0.3f, 0.2f), Vector2(5, 0) };
	const Vector2 motions[] = { Vector2(), Vector2(0, 2) };
	const float margins[] = { 0, 0.1f };
	int collided = 0;
	for (const Shape2DSW *A : s.all()) {
		for (const Shape2DSW *B : s.all()) {
			for (const Vector2 &offset : offsets) {
				for (const Vector2 &motion : motions) {
					for (float margin : margins) {
						Query q;
						q.motion_A = motion;
						q.margin_A = q.margin_B = margin;
						Result r = run(*A, Matrix32(), *B, at(offset.x, offset.y), q);
						collided += r.collided;
						for (const ContactPair &c : r.pairs) {
							EXPECT_TRUE(sat_finite(c.first) && sat_finite(c.second));
						}
						if (A == &s.empty || B == &s.empty) {
							EXPECT_FALSE(r.collided);
						}
					}
				}
			}
		}
	}
	EXPECT_GT(collided, 0);
}

// NaN or infinite transforms and motions: no contact (a rectangle's
// projection skips NaN corners, so it would otherwise collide as if at rest);
// huge ones: finite contacts or none.
TEST(SatBadInput, NanAndHugeTransformsAndMotions) {
	SatDegenerateShapes s;
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Row {
		const char *name;
		Matrix32 xform_B;
		Vector2 motion_A;
		bool not_finite;
	};
	const Row rows[] = {
		{ "NaN origin", at(nan, 0), Vector2(), true },
		{ "NaN basis", xf(Vector2(nan, 0), Vector2(0, 1), Vector2()), Vector2(), true },
		{ "NaN motion", Matrix32(), Vector2(nan, nan), true },
		{ "NaN motion x only", Matrix32(), Vector2(nan, 0), true },
		{ "huge origin", at(1e30f, -1e30f), Vector2(), false },
		{ "huge basis", xf(Vector2(1e30f, 0), Vector2(0, 1e30f), Vector2()), Vector2(), false },
		{ "infinite origin", at(inf, 0), Vector2(), true },
		{ "infinite motion", Matrix32(), Vector2(0, -inf), true },
		{ "huge motion", Matrix32(), Vector2(3e38f, -3e38f), false },
		{ "zero basis", xf(Vector2(), Vector2(), Vector2()), Vector2(), false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		for (const Shape2DSW *A : s.all()) {
			for (const Shape2DSW *B : s.all()) {
				Query q;
				q.motion_A = row.motion_A;
				for (float margin : { 0.0f, 0.2f }) {
					q.margin_A = q.margin_B = margin;
					varlo_test::OutputCapture capture; // a singular basis reports its inverse
					Result r = run(*A, Matrix32(), *B, row.xform_B, q);
					if (row.not_finite) {
						EXPECT_FALSE(r.collided);
						EXPECT_TRUE(r.pairs.empty());
					}
					for (const ContactPair &c : r.pairs) {
						EXPECT_TRUE(sat_finite(c.first) && sat_finite(c.second));
					}
				}
			}
		}
	}
}

// A polygon whose points all lie more than 1e10 from its own origin finds no
// support along most directions. The shapes still overlap, but no contact
// pair can be made from a side without points: none is reported, and nothing
// is read or written past the two-point support arrays.
TEST(SatBadInput, PolygonWithoutSupportsReportsNoContact) {
	ConvexPolygonShape2DSW far;
	set_polygon(far, { Vector2(-5000, -2e10f), Vector2(5000, -2e10f), Vector2(0, -2e10f + 4096) });
	CircleShape2DSW circle;
	circle.set_data(100.0);
	// In the world the polygon's apex is at (0, 4096), the circle's centre
	// 50 above it.
	varlo_test::OutputCapture capture;
	Result r = run(circle, at(0, 4146), far, at(0, 2e10f));
	EXPECT_TRUE(r.collided);
	EXPECT_TRUE(r.pairs.empty());
	EXPECT_EQ(capture.errors().size(), 1u); // the polygon's failed support search
}
