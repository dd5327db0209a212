/*************************************************************************/
/*  test_collision_solver_2d_rectangle_pair.cpp                          */
/*************************************************************************/
// The rectangle pair's own entry, which a contact pair's setup takes for two
// boxes standing still, against the separator's entry: the same answer, the
// same contact points in the same order and the same hint afterwards, to the
// bit.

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

// Runs one pair of boxes through the general query and through the direct rectangle entry,
// starting both from the same hint, and compares everything they produce. Floats are compared as
// bit patterns, so a zero of the other sign counts as a difference and equal NaN patterns count as
// a match. A table of hand-picked pairs and a loop of random ones both feed this check, and the
// loop also passes the axis left by one query on as the next pair's hint.
void expect_same(const Vector2 &p_half_A, const Matrix32 &p_xform_A, const Vector2 &p_half_B, const Matrix32 &p_xform_B, const Vector2 &p_hint, const std::string &p_what) {
	RectangleShape2DSW box_A, box_B;
	box_A.set_data(p_half_A);
	box_B.set_data(p_half_B);

	Query q;
	q.hint = p_hint;
	const Result general = run(box_A, p_xform_A, box_B, p_xform_B, q);

	Result direct;
	// The axis is both input and output: it holds the hint going in and is compared after the
	// call, so it has to be seeded first.
	direct.sep_axis = p_hint;
	direct.collided = sat_2d_rectangle_rectangle(&box_A, p_xform_A, &box_B, p_xform_B, record_contact, &direct.pairs, &direct.sep_axis);

	SCOPED_TRACE(p_what);
	ASSERT_EQ(general.collided, direct.collided);
	// Fatal on a mismatch, because the loop below indexes both lists by the general result's size.
	ASSERT_EQ(general.pairs.size(), direct.pairs.size());
	for (size_t i = 0; i < general.pairs.size(); i++) {
		EXPECT_EQ(bits(general.pairs[i].first.x), bits(direct.pairs[i].first.x));
		EXPECT_EQ(bits(general.pairs[i].first.y), bits(direct.pairs[i].first.y));
		EXPECT_EQ(bits(general.pairs[i].second.x), bits(direct.pairs[i].second.x));
		EXPECT_EQ(bits(general.pairs[i].second.y), bits(direct.pairs[i].second.y));
	}
	EXPECT_EQ(bits(general.sep_axis.x), bits(direct.sep_axis.x));
	EXPECT_EQ(bits(general.sep_axis.y), bits(direct.sep_axis.y));
}

} // namespace

TEST(SatRectanglePair, MatchesTheEntryOnATableOfPairsAndHints) {
	struct Pair {
		const char *what;
		Vector2 half_A;
		Matrix32 xform_A;
		Vector2 half_B;
		Matrix32 xform_B;
		bool collides; // what the entry says, so the table covers both answers
	};
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const Vector2 box(16, 16);
	// The boxes reach 16 from their centres, so unturned ones meet at a distance of 32: 31.9
	// overlaps by 0.1, 32.5 leaves a gap of 0.5. Turned by 0.5 radians, a box reaches 16 * (cos
	// 0.5 + sin 0.5), about 21.7, so the corner at distance 37 goes about 0.7 deep.
	const Pair pairs[] = {
		{ "stacked, faces flush", box, at(0, 0), box, at(0, 31.9f), true },
		{ "side by side, shifted", box, at(0, 0), box, at(31.5f, 7), true },
		{ "on a wide ground", box, at(3, -15.8f), Vector2(1600, 16), at(0, 16), true },
		{ "corner into a face", box, placed(0.5f, Vector2(1, 1), Vector2(0, 0)), box, at(0, 37), true },
		{ "both turned", Vector2(10, 4), placed(-1.1f, Vector2(1, 1), Vector2(2, 3)), Vector2(6, 9), placed(2.4f, Vector2(1, 1), Vector2(9, -4)), true },
		{ "scaled", box, placed(0.2f, Vector2(2, 0.5f), Vector2(0, 0)), box, at(40, 4), true },
		{ "apart", box, at(0, 0), box, at(0, 32.5f), false },
		{ "far from the origin", box, at(1e5f, -3e4f), box, at(1e5f + 31.8f, -3e4f + 2), true },
		{ "NaN origin", box, at(nan, 0), box, at(4, 0), false },
		{ "infinite basis", box, xf(Vector2(INFINITY, 0), Vector2(0, 1), Vector2(0, 0)), box, at(4, 0), false },
	};
	// For the "apart" row, (0, 1) separates at once, while (-1, 0) and (0.6, 0.8) show an overlap
	// and the remaining axes must find the gap.
	const Vector2 hints[] = {
		Vector2(),
		Vector2(0, 1),
		Vector2(-1, 0),
		Vector2(0.6f, 0.8f),
		Vector2(1e-6f, 1e-6f), // too short: +y stands in
	};
	for (const Pair &p : pairs) {
		RectangleShape2DSW box_A, box_B;
		box_A.set_data(p.half_A);
		box_B.set_data(p.half_B);
		// Pins the answer itself; the comparisons below would also pass if both entries were wrong
		// in the same way.
		EXPECT_EQ(run(box_A, p.xform_A, box_B, p.xform_B).collided, p.collides) << p.what;
		for (const Vector2 &h : hints) {
			const std::string hint = " hint " + std::to_string(h.x) + "," + std::to_string(h.y);
			expect_same(p.half_A, p.xform_A, p.half_B, p.xform_B, h, std::string(p.what) + hint);
			expect_same(p.half_B, p.xform_B, p.half_A, p.xform_A, h, std::string(p.what) + " exchanged," + hint);
		}
	}
}

// Boxes of a settling pile: near touching, slightly turned, each run with no
// hint and with the hint the query before left.
TEST(SatRectanglePair, MatchesTheEntryOnRandomPairsNearTouching) {
	// The fixed seed lets a failing pair number be reproduced with the same build.
	std::mt19937 rng(20270101);
	std::uniform_real_distribution<float> unit(-1, 1);
	Vector2 carried;
	for (int i = 0; i < 5000; i++) {
		const Vector2 half_A(16 + unit(rng) * 8, 16 + unit(rng) * 8);
		const Vector2 half_B(16 + unit(rng) * 8, 16 + unit(rng) * 8);
		// Odd pairs turn by at most 0.05 radians, even ones by up to half a turn either way.
		const real_t angle_A = unit(rng) * (i % 2 ? 0.05f : 3.1416f);
		const real_t angle_B = unit(rng) * (i % 2 ? 0.05f : 3.1416f);
		const Vector2 origin_A(unit(rng) * 500, unit(rng) * 500);
		// Every third pair is stacked along y, the others stand side by side along x, with up to
		// 20 of sideways shift.
		const Vector2 gap = i % 3 ? Vector2(half_A.x + half_B.x, unit(rng) * 20) : Vector2(unit(rng) * 20, half_A.y + half_B.y);
		// Scales the offset by 0.98 to 1.02: for half widths of 16 and 16 the distance runs from
		// 31.36 to 32.64, on both sides of touching for unturned boxes.
		const Vector2 origin_B = origin_A + gap * (1 + unit(rng) * 0.02f);
		const Matrix32 xform_A = placed(angle_A, Vector2(1, 1), origin_A);
		const Matrix32 xform_B = placed(angle_B, Vector2(1, 1), origin_B);
		const std::string what = "random pair " + std::to_string(i);
		expect_same(half_A, xform_A, half_B, xform_B, Vector2(), what);
		expect_same(half_A, xform_A, half_B, xform_B, carried, what + " carried hint");
		// An ASSERT in the helper leaves only the helper, so the loop has to stop itself after the
		// first failing pair.
		if (HasFailure()) {
			return;
		}
		RectangleShape2DSW a, b;
		a.set_data(half_A);
		b.set_data(half_B);
		Query q;
		q.hint = carried;
		// Must follow the comparisons, which still need the previous pair's axis.
		carried = run(a, xform_A, b, xform_B, q).sep_axis;
	}
}
