/*************************************************************************/
/*  test_collision_solver_2d_sat_fingerprint.cpp                         */
/*************************************************************************/
// The narrow phase's results, bit for bit, over many random pairs of every
// kind: rotated, scaled and sheared placements, still and moving, with and
// without margins and hints. Each block of pairs folds every output bit
// (collided, each contact pair, the separating axis) into one FNV-1a hash;
// the hashes were recorded before the pair tests were made faster, so any
// change of arithmetic, axis order or rounding shows here, and the failing
// block narrows down where.

#include "sat_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace sat_test;

namespace {

struct SatFingerprintShapes {
	SegmentShape2DSW segment;
	CircleShape2DSW circle;
	RectangleShape2DSW rectangle;
	CapsuleShape2DSW capsule;
	ConvexPolygonShape2DSW polygon;
};

struct SatFingerprintRandom {
	std::mt19937 rng{ 4242 };

	float uniform(float p_min, float p_max) {
		// From the raw 32 bits, so the draws do not hang on the library's
		// distribution code.
		return p_min + (p_max - p_min) * float((rng() >> 8) / 16777216.0);
	}
	int pick(int p_count) { return int(rng() % uint32_t(p_count)); }
	Vector2 vec(float p_extent) {
		float x = uniform(-p_extent, p_extent);
		return Vector2(x, uniform(-p_extent, p_extent));
	}

	const Shape2DSW *shape(SatFingerprintShapes &r_shapes, int p_type) {
		switch (p_type) {
			case Physics2DServer::SHAPE_SEGMENT: {
				Vector2 a = vec(2);
				set_segment(r_shapes.segment, a, vec(2));
				return &r_shapes.segment;
			}
			case Physics2DServer::SHAPE_CIRCLE:
				r_shapes.circle.set_data(uniform(0.1f, 2));
				return &r_shapes.circle;
			case Physics2DServer::SHAPE_RECTANGLE: {
				float x = uniform(0.1f, 2);
				r_shapes.rectangle.set_data(Vector2(x, uniform(0.1f, 2)));
				return &r_shapes.rectangle;
			}
			case Physics2DServer::SHAPE_CAPSULE: {
				float radius = uniform(0.1f, 1.5f);
				r_shapes.capsule.set_data(Vector2(radius, uniform(0, 3)));
				return &r_shapes.capsule;
			}
			default: {
				// A regular outline, in either winding, stretched per axis:
				// its points come from a fixed table, not from libm.
				static const float unit[8][2] = {
					{ 1, 0 }, { 0.70710677f, 0.70710677f }, { 0, 1 }, { -0.70710677f, 0.70710677f },
					{ -1, 0 }, { -0.70710677f, -0.70710677f }, { 0, -1 }, { 0.70710677f, -0.70710677f }
				};
				int step = 1 + pick(2); // octagon or square
				float rx = uniform(0.2f, 2);
				float ry = uniform(0.2f, 2);
				bool reversed = pick(2) == 1;
				std::vector<Vector2> pts;
				for (int i = 0; i < 8; i += step) {
					int k = reversed ? 7 - i : i;
					pts.push_back(Vector2(rx * unit[k][0], ry * unit[k][1]));
				}
				set_polygon(r_shapes.polygon, pts);
				return &r_shapes.polygon;
			}
		}
	}

	// A rotation from a random unit direction, sometimes scaled or sheared.
	Matrix32 xform(float p_extent) {
		Vector2 x = vec(1);
		while (x.length_squared() < 0.01f) {
			x = vec(1);
		}
		x = x.normalized();
		Vector2 y(-x.y, x.x);
		switch (pick(4)) {
			case 0:
				x *= uniform(0.5f, 2);
				y *= uniform(0.5f, 2);
				break;
			case 1:
				y += x * uniform(-0.5f, 0.5f);
				break;
			default: break;
		}
		return xf(x, y, vec(p_extent));
	}
	Vector2 motion() { return pick(3) == 0 ? Vector2() : vec(3); }
	float margin() { return pick(2) == 0 ? 0.0f : uniform(0, 0.5f); }
};

struct SatFnv {
	uint64_t hash = 1469598103934665603ull;

	void add(uint32_t p_word) {
		for (int i = 0; i < 4; i++) {
			hash ^= (p_word >> (8 * i)) & 0xff;
			hash *= 1099511628211ull;
		}
	}
	void add(float p_value) {
		uint32_t bits;
		std::memcpy(&bits, &p_value, sizeof(bits));
		add(bits);
	}
	void add(const Vector2 &p_v) {
		add(p_v.x);
		add(p_v.y);
	}
};

const int sat_fingerprint_blocks = 8;
const int sat_fingerprint_block_pairs = 2500;

// Recorded from the plain implementation (each axis projecting every point
// of both shapes through their transforms).
const uint64_t sat_fingerprint_recorded[sat_fingerprint_blocks] = {
	0x44c34a14ac705d64, 0xd098fb0c28116319, 0xf8f3d69423c5803a, 0x0781a948a6dbce54,
	0x756f4d34a0fc7e96, 0x06c0d37335d63adc, 0x1bb158405b728efb, 0xa4af7c980105141b
};

} // namespace

TEST(SatFingerprint, ResultsMatchTheRecordedOnesBitForBit) {
	SatFingerprintRandom random;
	SatFingerprintShapes shapes_A, shapes_B;
	int collided = 0, contacts = 0;
	for (int block = 0; block < sat_fingerprint_blocks; block++) {
		SatFnv fnv;
		for (int i = 0; i < sat_fingerprint_block_pairs; i++) {
			const Shape2DSW *A = random.shape(shapes_A, Physics2DServer::SHAPE_SEGMENT + random.pick(5));
			const Shape2DSW *B = random.shape(shapes_B, Physics2DServer::SHAPE_SEGMENT + random.pick(5));
			Matrix32 xform_A = random.xform(3);
			Matrix32 xform_B = random.xform(3);
			Query q;
			q.motion_A = random.motion();
			q.motion_B = random.motion();
			if (random.pick(2)) {
				q.margin_A = random.margin();
				q.margin_B = random.margin();
			}
			if (random.pick(4) == 0) {
				q.hint = random.vec(1);
			}
			q.swap = random.pick(2) == 1;
			Result r = run(*A, xform_A, *B, xform_B, q);
			fnv.add(uint32_t(r.collided));
			fnv.add(uint32_t(r.pairs.size()));
			for (const ContactPair &c : r.pairs) {
				fnv.add(c.first);
				fnv.add(c.second);
			}
			fnv.add(r.sep_axis);
			collided += r.collided;
			contacts += int(r.pairs.size());
		}
		SCOPED_TRACE(block);
		EXPECT_EQ(fnv.hash, sat_fingerprint_recorded[block]) << std::hex << "0x" << fnv.hash;
	}
	// Both outcomes are well represented.
	const int total = sat_fingerprint_blocks * sat_fingerprint_block_pairs;
	EXPECT_GT(collided, total / 5);
	EXPECT_LT(collided, total * 4 / 5);
	EXPECT_GT(contacts, total / 5);
}
