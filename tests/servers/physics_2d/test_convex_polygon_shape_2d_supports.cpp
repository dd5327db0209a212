/*************************************************************************/
/*  test_convex_polygon_shape_2d_supports.cpp                            */
/*************************************************************************/
// ConvexPolygonShape2DSW::get_supports takes its points four at a time; it
// must give what one point after another gives: the first edge whose normal
// is within the threshold of the direction, or else the first point of the
// greatest projection. Outlines that fill the last four lanes partly and
// wholly, with a doubled point (a zero-length edge) and a single point;
// directions at random, along edge normals, just either side of the
// threshold, along the axes, zero and NaN.

#include "sat_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace sat_test;

namespace {

struct SupportsResult {
	int amount = -1;
	Vector2 supports[2];
};

// One point after another, as the polygon's outline and normals give them.
SupportsResult supports_one_by_one(const ConvexPolygonShape2DSW &p_polygon, const Vector2 &p_normal) {
	SupportsResult r;
	int support_idx = -1;
	real_t d = -1e10;
	const int count = p_polygon.get_point_count();
	for (int i = 0; i < count; i++) {
		real_t ld = p_normal.dot(p_polygon.get_point(i));
		if (ld > d) {
			support_idx = i;
			d = ld;
		}
		if (p_polygon.get_segment_normal(i).dot(p_normal) > 0.99998) {
			r.amount = 2;
			r.supports[0] = p_polygon.get_point(i);
			r.supports[1] = p_polygon.get_point((i + 1) % count);
			return r;
		}
	}
	if (support_idx >= 0) {
		r.amount = 1;
		r.supports[0] = p_polygon.get_point(support_idx);
	} else {
		r.amount = 0;
	}
	return r;
}

std::vector<uint32_t> supports_bits(const SupportsResult &p_result) {
	std::vector<uint32_t> bits = { uint32_t(p_result.amount) };
	for (int i = 0; i < p_result.amount; i++) {
		uint32_t b[2];
		memcpy(b, &p_result.supports[i], sizeof(b));
		bits.push_back(b[0]);
		bits.push_back(b[1]);
	}
	return bits;
}

} // namespace

TEST(ConvexPolygonSupports, GiveWhatOnePointAfterAnotherGives) {
	std::vector<std::pair<std::string, std::vector<Vector2>>> outlines;
	for (int count : { 3, 4, 5, 8, 13, 16, 17 }) {
		std::vector<Vector2> pts;
		for (int i = 0; i < count; i++) {
			float a = i * 6.2831853f / count;
			pts.push_back(Vector2(std::cos(a) * 1.25f, std::sin(a) * 0.75f));
		}
		outlines.push_back({ std::to_string(count) + "-gon", pts });
	}
	outlines.push_back({ "doubled point", { Vector2(-1, -1), Vector2(1, -1), Vector2(1, -1), Vector2(1.25, 0.5), Vector2(0, 1) } });
	outlines.push_back({ "square", { Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1) } });
	outlines.push_back({ "one point", { Vector2(0.25, -0.5) } });

	std::mt19937 rng(20261230);
	std::uniform_real_distribution<float> unit(0.0f, 1.0f);
	int edges = 0, points = 0;
	for (const std::pair<std::string, std::vector<Vector2>> &o : outlines) {
		ConvexPolygonShape2DSW polygon;
		set_polygon(polygon, o.second);
		std::vector<Vector2> directions = { Vector2(), Vector2(NAN, 0), Vector2(0, NAN), Vector2(0, -1), Vector2(0, 1), Vector2(1, 0) };
		for (int i = 0; i < polygon.get_point_count(); i++) {
			const Vector2 &n = polygon.get_segment_normal(i);
			directions.push_back(n);
			// Just inside and just outside the threshold (about 0.0063 rad).
			for (float turn : { 0.006f, -0.006f, 0.0066f, -0.0066f }) {
				directions.push_back(n.rotated(turn));
			}
		}
		for (int i = 0; i < 200; i++) {
			float a = unit(rng) * 6.2831853f;
			directions.push_back(Vector2(std::cos(a), std::sin(a)));
		}
		for (const Vector2 &dir : directions) {
			SCOPED_TRACE(o.first + " towards " + std::to_string(dir.x) + ", " + std::to_string(dir.y));
			SupportsResult got;
			got.amount = -1;
			polygon.get_supports(dir, got.supports, got.amount);
			SupportsResult want = supports_one_by_one(polygon, dir);
			ASSERT_EQ(supports_bits(want), supports_bits(got));
			(got.amount == 2 ? edges : points)++;
		}
	}
	EXPECT_GT(edges, 50);
	EXPECT_GT(points, 1000);
}

// A likely edge handed to get_support_indices must not change its answer:
// taken only where no other normal can pass with it. Outlines whose
// normals lie apart, two edges 0.005 rad apart (both pass along either
// normal), and normals given 1.5 long (both of a corner pass between
// them); directions along each normal, turned just inside and outside the
// threshold, 1.5 long, halfway between neighbours, and at random; every
// edge as the likely one.
TEST(ConvexPolygonSupports, ALikelyEdgeGivesWhatTheSearchGives) {
	std::vector<std::pair<std::string, ConvexPolygonShape2DSW *>> outlines;
	std::vector<std::unique_ptr<ConvexPolygonShape2DSW>> keep;
	auto add = [&](const std::string &p_name) {
		keep.emplace_back(new ConvexPolygonShape2DSW);
		outlines.push_back({ p_name, keep.back().get() });
		return keep.back().get();
	};
	for (int count : { 5, 8, 17 }) {
		std::vector<Vector2> pts;
		for (int i = 0; i < count; i++) {
			float a = i * 6.2831853f / count;
			pts.push_back(Vector2(std::cos(a) * 1.25f, std::sin(a) * 0.75f));
		}
		set_polygon(*add(std::to_string(count) + "-gon"), pts);
	}
	set_polygon(*add("nearly straight"), { Vector2(-1, -1), Vector2(0, -1), Vector2(1, -0.995f), Vector2(1, 1), Vector2(-1, 1) });
	{
		DVector<real_t> numbers;
		const float square[4][4] = { { -1, -1, 0, -1.5f }, { 1, -1, 1.5f, 0 }, { 1, 1, 0, 1.5f }, { -1, 1, -1.5f, 0 } };
		for (const float(&p)[4] : square) {
			for (float f : p) {
				numbers.push_back(f);
			}
		}
		add("long normals")->set_data(numbers);
	}

	std::mt19937 rng(20261231);
	std::uniform_real_distribution<float> unit(0.0f, 1.0f);
	int edges = 0;
	for (const std::pair<std::string, ConvexPolygonShape2DSW *> &o : outlines) {
		const ConvexPolygonShape2DSW &polygon = *o.second;
		const int count = polygon.get_point_count();
		ASSERT_GT(count, 0) << o.first;
		std::vector<Vector2> directions = { Vector2(), Vector2(NAN, 0) };
		for (int i = 0; i < count; i++) {
			const Vector2 n = polygon.get_segment_normal(i).normalized();
			for (float turn : { 0.0f, 0.006f, -0.006f, 0.0066f, -0.0066f }) {
				directions.push_back(n.rotated(turn));
				directions.push_back(n.rotated(turn) * 1.5f);
			}
			const Vector2 between = (n + polygon.get_segment_normal((i + 1) % count).normalized()).normalized();
			directions.push_back(between);
			directions.push_back(between * 1.5f);
		}
		for (int i = 0; i < 100; i++) {
			float a = unit(rng) * 6.2831853f;
			directions.push_back(Vector2(std::cos(a), std::sin(a)));
		}
		for (const Vector2 &dir : directions) {
			int want[2] = { -1, -1 }, want_amount = -1;
			polygon.get_support_indices(dir, want, want_amount);
			edges += want_amount == 2;
			for (int edge = -1; edge < count; edge++) {
				SCOPED_TRACE(o.first + " towards " + std::to_string(dir.x) + ", " + std::to_string(dir.y) + ", edge " + std::to_string(edge));
				int got[2] = { -1, -1 }, got_amount = -1;
				polygon.get_support_indices(dir, got, got_amount, edge);
				ASSERT_EQ(want_amount, got_amount);
				for (int k = 0; k < want_amount; k++) {
					ASSERT_EQ(want[k], got[k]);
				}
			}
		}
	}
	EXPECT_GT(edges, 100);
}
