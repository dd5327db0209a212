/*************************************************************************/
/*  test_collision_solver_2d_sat_random_pairs.cpp                        */
/*************************************************************************/
// The vector forms of the circle-polygon, polygon-polygon,
// rectangle-rectangle and capsule-capsule axes (four lanes at a time, stopping at the first
// group that holds a separating axis) against the loops that test one axis
// after another: the same bits over many random pairs of each kind (near,
// touching to a hair, deep, apart, symmetric so that axes tie, far from the
// origin, scaled and sheared, with margins and hints, and shapes so small
// that their halves round in floats), through the general query and the
// direct circle pair.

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

void sat_random_push(std::vector<uint32_t> &r_bits, const Vector2 &p_v) {
	r_bits.push_back(bits(p_v.x));
	r_bits.push_back(bits(p_v.y));
}

struct SatRandomLoops {
	SatRandomLoops() { sat_2d_vector_paths = false; }
	~SatRandomLoops() { sat_2d_vector_paths = true; }
};

// The pairs built for the base instruction set, where the processor has
// AVX (else they run anyway).
struct SatRandomBaseBuild {
	const bool was = sat_2d_avx_paths;
	SatRandomBaseBuild() { sat_2d_avx_paths = false; }
	~SatRandomBaseBuild() { sat_2d_avx_paths = was; }
};

std::shared_ptr<ConvexPolygonShape2DSW> sat_random_polygon(int p_count, real_t p_rx, real_t p_ry) {
	std::vector<Vector2> pts;
	for (int i = 0; i < p_count; i++) {
		float a = i * 6.2831853f / p_count;
		pts.push_back(Vector2(std::cos(a) * p_rx, std::sin(a) * p_ry));
	}
	std::shared_ptr<ConvexPolygonShape2DSW> polygon = std::make_shared<ConvexPolygonShape2DSW>();
	set_polygon(*polygon, pts);
	return polygon;
}

struct SatRandomKind {
	std::string name;
	std::shared_ptr<Shape2DSW> A; // a circle for the direct kind
	std::shared_ptr<Shape2DSW> B;
	bool direct; // through sat_2d_circle_convex_polygon
	real_t reach; // about the sum of both shapes' extents
};

struct SatRandomPlacement {
	Matrix32 xform_A, xform_B;
	Query query;
};

// One random placement of a style chosen by p_index: near, touching within
// a hair, deep, apart, symmetric (angles in eighths of a turn, B on an
// axis), far from the origin, scaled and sheared.
SatRandomPlacement sat_random_placement(std::mt19937 &r_rng, int p_index, real_t p_reach) {
	std::uniform_real_distribution<float> unit(0.0f, 1.0f);
	const float turn = 6.2831853f;
	SatRandomPlacement p;
	float angle_A = unit(r_rng) * turn, angle_B = unit(r_rng) * turn;
	float direction = unit(r_rng) * turn;
	float distance = unit(r_rng) * p_reach * 1.25f;
	Vector2 base;
	switch (p_index % 7) {
		case 0: break;
		case 1: distance = p_reach * (0.7f + 0.3f * unit(r_rng)) + (unit(r_rng) - 0.5f) * 2e-4f; break;
		case 2: distance *= 0.1f; break;
		case 3: distance = p_reach * (1.1f + unit(r_rng)); break;
		case 4:
			angle_A = float(int(unit(r_rng) * 8)) * turn / 8;
			angle_B = float(int(unit(r_rng) * 8)) * turn / 8;
			direction = float(int(unit(r_rng) * 8)) * turn / 8;
			distance = float(int(unit(r_rng) * 8)) * p_reach / 8;
			break;
		case 5: base = Vector2((unit(r_rng) - 0.5f) * 4e3f, (unit(r_rng) - 0.5f) * 4e3f); break;
		default: break;
	}
	p.xform_A = Matrix32(angle_A, base);
	p.xform_B = Matrix32(angle_B, base + Vector2(std::cos(direction), std::sin(direction)) * distance);
	if (p_index % 7 == 6) {
		p.xform_A.elements[0] *= 0.5f + unit(r_rng);
		p.xform_B.elements[1] += p.xform_B.elements[0] * (unit(r_rng) - 0.5f);
	}
	if (p_index % 5 == 1) {
		p.query.margin_A = 0.0625f * p_reach * unit(r_rng);
		p.query.margin_B = 0.03125f * p_reach * unit(r_rng);
	}
	if (p_index % 3 == 2) {
		p.query.hint = Vector2(unit(r_rng) - 0.5f, unit(r_rng) - 0.5f).normalized();
	}
	return p;
}

// Every output bit of one query of p_kind.
std::vector<uint32_t> sat_random_query_bits(const SatRandomKind &p_kind, const SatRandomPlacement &p_place, int &r_touching) {
	std::vector<uint32_t> bits;
	if (p_kind.direct) {
		Vector2 hint = p_place.query.hint, point_circle, point_other;
		int pairs = -1;
		bool touching = sat_2d_circle_convex_polygon(static_cast<const CircleShape2DSW *>(p_kind.A.get()), p_place.xform_A, static_cast<const ConvexPolygonShape2DSW *>(p_kind.B.get()), p_place.xform_B, &hint, point_circle, point_other, pairs);
		r_touching += touching;
		bits = { uint32_t(touching) };
		sat_random_push(bits, hint);
		if (touching) {
			bits.push_back(uint32_t(pairs));
			sat_random_push(bits, point_circle);
			sat_random_push(bits, point_other);
		}
		return bits;
	}
	Result r = run(*p_kind.A, p_place.xform_A, *p_kind.B, p_place.xform_B, p_place.query);
	r_touching += r.collided;
	bits = { uint32_t(r.collided), uint32_t(r.pairs.size()) };
	sat_random_push(bits, r.sep_axis);
	for (const ContactPair &c : r.pairs) {
		sat_random_push(bits, c.first);
		sat_random_push(bits, c.second);
	}
	return bits;
}

struct SatRandomCount {
	int differing = 0;
	int touching = 0;
	int total = 0;
};

// The pairs of p_kind through the vector forms, of both builds, against the
// loops; the first difference is reported.
SatRandomCount sat_random_compare(const SatRandomKind &p_kind) {
	std::mt19937 rng(20261230);
	SatRandomCount count;
	const int pairs = 6000;
	for (int i = 0; i < pairs; i++) {
		SatRandomPlacement place = sat_random_placement(rng, i, p_kind.reach);
		int touching = 0, ignored = 0;
		std::vector<uint32_t> vector_bits = sat_random_query_bits(p_kind, place, touching);
		std::vector<uint32_t> loops, base_build;
		{
			SatRandomLoops off;
			loops = sat_random_query_bits(p_kind, place, ignored);
		}
		{
			SatRandomBaseBuild base;
			base_build = sat_random_query_bits(p_kind, place, ignored);
		}
		count.total++;
		count.touching += touching;
		if (vector_bits != loops || base_build != loops) {
			if (count.differing == 0) {
				ADD_FAILURE() << p_kind.name << ": pair " << i << " differs from the loops" << (vector_bits == loops ? " in the base build" : "");
			}
			count.differing++;
		}
	}
	return count;
}

std::vector<SatRandomKind> sat_random_kinds() {
	std::shared_ptr<CircleShape2DSW> circle = std::make_shared<CircleShape2DSW>();
	circle->set_data(1.0);
	std::shared_ptr<CircleShape2DSW> small_circle = std::make_shared<CircleShape2DSW>();
	small_circle->set_data(0.25);
	std::shared_ptr<ConvexPolygonShape2DSW> octagon = sat_random_polygon(8, 1, 1);
	std::shared_ptr<ConvexPolygonShape2DSW> box = sat_random_polygon(4, 1.4142135f, 1.4142135f);
	std::shared_ptr<ConvexPolygonShape2DSW> triangle = sat_random_polygon(3, 1.5f, 0.5f);
	std::shared_ptr<ConvexPolygonShape2DSW> sixteen = sat_random_polygon(16, 1.25f, 0.75f);
	std::shared_ptr<RectangleShape2DSW> wide = std::make_shared<RectangleShape2DSW>();
	wide->set_data(Vector2(1, 0.5));
	std::shared_ptr<RectangleShape2DSW> square = std::make_shared<RectangleShape2DSW>();
	square->set_data(Vector2(0.75, 0.75));
	// Widths and centres below 2^-125, whose halves round in floats.
	std::shared_ptr<CircleShape2DSW> tiny_circle = std::make_shared<CircleShape2DSW>();
	tiny_circle->set_data(3e-39);
	std::shared_ptr<ConvexPolygonShape2DSW> tiny_octagon = sat_random_polygon(8, 3e-39f, 2e-39f);
	std::shared_ptr<ConvexPolygonShape2DSW> doubled = std::make_shared<ConvexPolygonShape2DSW>();
	set_polygon(*doubled, { Vector2(-1, -1), Vector2(1, -1), Vector2(1, -1), Vector2(1.25, 0.5), Vector2(0, 1) });
	std::shared_ptr<CapsuleShape2DSW> capsule = std::make_shared<CapsuleShape2DSW>();
	capsule->set_data(Vector2(0.5, 2));
	std::shared_ptr<CapsuleShape2DSW> long_capsule = std::make_shared<CapsuleShape2DSW>();
	long_capsule->set_data(Vector2(0.25, 3));
	std::shared_ptr<CapsuleShape2DSW> round_capsule = std::make_shared<CapsuleShape2DSW>();
	round_capsule->set_data(Vector2(0.75, 0));
	// A height below 2^-125 whose half rounds in floats.
	std::shared_ptr<CapsuleShape2DSW> tiny_capsule = std::make_shared<CapsuleShape2DSW>();
	tiny_capsule->set_data(Vector2(3e-39f, 0x1.000002p-126f));
	return {
		{ "circle-octagon", circle, octagon, false, 2 },
		{ "circle-octagon direct", circle, octagon, true, 2 },
		{ "small circle-triangle direct", small_circle, triangle, true, 1.75f },
		{ "circle-16-gon", circle, sixteen, false, 2.25f },
		{ "octagon-octagon", octagon, octagon, false, 2 },
		{ "square-square", box, box, false, 2.4f },
		{ "triangle-16-gon", triangle, sixteen, false, 2.75f },
		{ "16-gon-16-gon", sixteen, sixteen, false, 2.5f },
		{ "doubled point-octagon", doubled, octagon, false, 2.4f },
		{ "rectangle-rectangle", wide, square, false, 2 },
		{ "rectangle-rectangle same", square, square, false, 2 },
		{ "tiny circle-tiny octagon", tiny_circle, tiny_octagon, false, 5e-39f },
		{ "tiny octagon-tiny octagon", tiny_octagon, tiny_octagon, false, 5e-39f },
		{ "capsule-capsule", capsule, capsule, false, 2.5f },
		{ "long capsule-round capsule", long_capsule, round_capsule, false, 2 },
		{ "tiny capsule-tiny capsule", tiny_capsule, tiny_capsule, false, 2e-38f },
	};
}

} // namespace

TEST(SatVectorPaths, GiveTheLoopsBitsOverRandomPairs) {
	for (const SatRandomKind &kind : sat_random_kinds()) {
		SCOPED_TRACE(kind.name);
		SatRandomCount count = sat_random_compare(kind);
		EXPECT_EQ(count.differing, 0);
		// Both outcomes well represented.
		EXPECT_GT(count.touching, count.total / 5);
		EXPECT_LT(count.touching, count.total * 4 / 5);
	}
}
