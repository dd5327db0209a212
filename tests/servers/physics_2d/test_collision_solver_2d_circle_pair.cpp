/*************************************************************************/
/*  test_collision_solver_2d_circle_pair.cpp                             */
/*************************************************************************/
// The direct circle pair against the general separating-axis query: the same
// answer, the same contact points and the same hint afterwards, to the bit.

#include "tests/servers/physics_2d/sat_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace sat_test;

namespace {

// Runs both paths on one pair and hint; a failure names p_what.
void expect_same(real_t p_radius_A, const Matrix32 &p_xform_A, real_t p_radius_B, const Matrix32 &p_xform_B, const Vector2 &p_hint, const std::string &p_what) {
	CircleShape2DSW circle_A, circle_B;
	circle_A.set_data(p_radius_A);
	circle_B.set_data(p_radius_B);

	Query q;
	q.hint = p_hint;
	Result general = run(circle_A, p_xform_A, circle_B, p_xform_B, q);

	// The direct pair reads the hint and writes the new one back through the pointer, so it works
	// on a copy and both paths start from the same value.
	Vector2 hint = p_hint;
	// Preset so that a reported hit that leaves the points unwritten shows up as a mismatch.
	Vector2 point_A(-7, -7), point_B(-7, -7);
	bool collided = sat_2d_circle_circle(&circle_A, p_xform_A, &circle_B, p_xform_B, &hint, point_A, point_B);

	SCOPED_TRACE(p_what);
	// A failed ASSERT leaves only this helper, not the test that called it. The two here also
	// guard the reads of pairs[0] below.
	ASSERT_EQ(general.collided, collided);
	ASSERT_EQ(general.pairs.size(), collided ? 1u : 0u);
	if (collided) {
		// Compared as bits because float equality would treat 0 and -0 as the same and fail on two
		// identical NaNs.
		EXPECT_EQ(bits(general.pairs[0].first.x), bits(point_A.x));
		EXPECT_EQ(bits(general.pairs[0].first.y), bits(point_A.y));
		EXPECT_EQ(bits(general.pairs[0].second.x), bits(point_B.x));
		EXPECT_EQ(bits(general.pairs[0].second.y), bits(point_B.y));
	}
	// Checked without a collision too, since the hint left behind feeds a later query.
	EXPECT_EQ(bits(general.sep_axis.x), bits(hint.x));
	EXPECT_EQ(bits(general.sep_axis.y), bits(hint.y));
}

} // namespace

TEST(SatCirclePair, MatchesTheGeneralQueryOnATableOfPairsAndHints) {
	struct Pair {
		const char *what;
		real_t radius_A;
		Matrix32 xform_A;
		real_t radius_B;
		Matrix32 xform_B;
	};
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	// The offsets are chosen around the sum of the radii. In "touching diagonally" the centres lie
	// 1.25 apart along (0.6, 0.8), which is 0.5 + 0.75. In "scaled apart along the short axis" the
	// first circle reaches only 0.5 along y, so 0.5 + 1 stays below 1.6, though the unscaled radii
	// would overlap.
	const Pair pairs[] = {
		{ "touching", 1, at(0, 0), 1, at(2, 0) },
		{ "touching diagonally", 0.5, at(0.1, 0.2), 0.75, at(0.1 + 1.25 * 0.6, 0.2 + 1.25 * 0.8) },
		{ "overlapping", 1, at(0, 0), 1, at(1.5, 0.3) },
		{ "deep", 2, at(3, -1), 1, at(3.2, -0.9) },
		{ "concentric", 1, at(5, 5), 0.5, at(5, 5) },
		{ "centres 1e-6 apart", 1, at(0, 0), 1, at(1e-6, 0) },
		{ "just apart", 1, at(0, 0), 1, at(2.0001, 0) },
		{ "far", 1, at(0, 0), 1, at(100, -40) },
		{ "tiny radii", 1e-6, at(0, 0), 1e-6, at(1.5e-6, 0) },
		{ "huge radii", 1e6, at(0, 0), 2e6, at(2.5e6, 1e5) },
		{ "tiny against huge", 1e-4, at(999.99995, 0), 1e3, at(0, 0) },
		{ "zero radius inside", 0, at(0.2, 0.1), 1, at(0, 0) },
		{ "rotated", 1, placed(0.7, Vector2(1, 1), Vector2(0, 0)), 1, placed(-2.1, Vector2(1, 1), Vector2(1.2, 0.9)) },
		{ "scaled", 1, placed(0, Vector2(2, 0.5), Vector2(0, 0)), 1, placed(0.3, Vector2(0.5, 3), Vector2(2.2, 0.4)) },
		{ "scaled apart along the short axis", 1, placed(0, Vector2(2, 0.5), Vector2(0, 0)), 1, at(0, 1.6) },
		{ "mirrored", 1, xf(Vector2(-1, 0), Vector2(0, 1), Vector2(0, 0)), 1, at(1.8, 0.2) },
		{ "far from the origin", 0.5, at(1e5, -3e4), 0.5, at(1e5 + 0.9, -3e4 + 0.1) },
		{ "NaN origin", 1, at(nan, 0), 1, at(0.5, 0) },
		{ "infinite basis", 1, xf(Vector2(INFINITY, 0), Vector2(0, 1), Vector2(0, 0)), 1, at(0.5, 0) },
	};
	const Vector2 hints[] = {
		Vector2(),
		Vector2(1, 0),
		Vector2(0, -1),
		Vector2(0.6, 0.8),
		Vector2(-0.8, 0.6),
		Vector2(3, 4), // not of unit length
		Vector2(1e-6, 1e-6), // too short: +y stands in
	};
	for (const Pair &p : pairs) {
		for (const Vector2 &h : hints) {
			expect_same(p.radius_A, p.xform_A, p.radius_B, p.xform_B, h, std::string(p.what) + " hint " + std::to_string(h.x) + "," + std::to_string(h.y));
			// The same hint is kept while the circles trade places, so it now points the other way
			// relative to the pair.
			expect_same(p.radius_B, p.xform_B, p.radius_A, p.xform_A, h, std::string(p.what) + " exchanged, hint " + std::to_string(h.x) + "," + std::to_string(h.y));
		}
	}
}

// Pairs near touching, where the last bit decides, each run with no hint,
// with the hint the query before left, and with the axis between the centres.
TEST(SatCirclePair, MatchesTheGeneralQueryOnRandomPairsNearTouching) {
	// The fixed seed lets the index in a failure message lead back to the same pair.
	std::mt19937 rng(20261230);
	std::uniform_real_distribution<float> unit(-1, 1);
	Vector2 carried;
	for (int i = 0; i < 20000; i++) {
		// A factor between 0 and 2 times a power of two, so the radii run from almost nothing to
		// just under 1024, and the two circles of a pair often differ widely in size.
		real_t radius_A = std::ldexp(1 + unit(rng), int(unit(rng) * 10));
		real_t radius_B = std::ldexp(1 + unit(rng), int(unit(rng) * 10));
		real_t angle = unit(rng) * 3.1416f;
		// Odd rounds put the centres within about a millionth of the touching distance, even
		// rounds within 30 percent: for two radii of 1, between 1.4 and 2.6.
		real_t gap = (radius_A + radius_B) * (1 + unit(rng) * (i % 2 ? 1e-6f : 0.3f));
		Vector2 origin_A(unit(rng) * 100, unit(rng) * 100);
		Vector2 origin_B = origin_A + Vector2(std::cos(angle), std::sin(angle)) * gap;
		// Every third round stretches circle A by 0.5 to 1.5 on each axis. The gap above ignores
		// this, so those pairs may lie further from touching.
		Vector2 scale = i % 3 ? Vector2(1, 1) : Vector2(1 + unit(rng) * 0.5f, 1 + unit(rng) * 0.5f);
		Matrix32 xform_A = placed(unit(rng) * 3, scale, origin_A);
		Matrix32 xform_B = placed(unit(rng) * 3, Vector2(1, 1), origin_B);
		std::string what = "random pair " + std::to_string(i);
		expect_same(radius_A, xform_A, radius_B, xform_B, Vector2(), what);
		expect_same(radius_A, xform_A, radius_B, xform_B, carried, what + " carried hint");
		expect_same(radius_A, xform_A, radius_B, xform_B, (origin_A - origin_B).normalized(), what + " centre hint");
		// Stops at the first bad pair, as the helper's own ASSERT can't end this loop.
		if (HasFailure()) {
			return;
		}
		CircleShape2DSW a, b;
		a.set_data(radius_A);
		b.set_data(radius_B);
		Query q;
		// The next hint comes from the general query, itself started from the carried one. It then
		// meets an unrelated pair, so both paths are also tried with a hint that doesn't fit.
		q.hint = carried;
		carried = run(a, xform_A, b, xform_B, q).sep_axis;
	}
}
