/*************************************************************************/
/*  test_face_clipping.cpp                                               */
/*************************************************************************/
// The clipping of one face (or edge) by the side planes of another against
// the plain computation it replaces, one side plane at a time: for every
// pair the same points in the same order, to the bit.

#include "servers/physics/collision_solver_sat.h"

#include "shape_sw_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace shape3d_test;

namespace {

Vector3 clip_normalized(const Vector3 &p_v) {
	real_t l = std::sqrt(p_v.length_squared());
	return l == 0 ? Vector3() : Vector3(p_v.x / l, p_v.y / l, p_v.z / l);
}

// A's polygon clipped by each side plane of B in turn, then the points
// below B's surface along p_normal, each with its foot on B's plane.
std::vector<ContactPair> clip_one_plane_at_a_time(const std::vector<Vector3> &p_a, const std::vector<Vector3> &p_b, const Vector3 &p_normal) {
	std::vector<Vector3> src = p_a;
	Plane plane_B(p_b[0], p_b[1], p_b[2]);
	for (size_t i = 0; i < p_b.size(); i++) {
		Vector3 edge0 = p_b[i], edge1 = p_b[(i + 1) % p_b.size()];
		Plane clip(edge0, clip_normalized((edge0 - edge1).cross(plane_B.normal)));
		std::vector<Vector3> dst;
		bool edge = src.size() == 2;
		for (size_t j = 0; j < src.size(); j++) {
			Vector3 a0 = src[j], a1 = src[(j + 1) % src.size()];
			real_t d0 = clip.distance_to(a0), d1 = clip.distance_to(a1);
			if (d0 <= 0)
				dst.push_back(a0);
			if (d0 * d1 < 0 && (!edge || j == 0)) {
				Vector3 rel = a1 - a0;
				real_t t = -(clip.normal.dot(a0) - clip.d) / clip.normal.dot(rel);
				dst.push_back(a0 + rel * t);
			}
		}
		src = dst;
	}
	std::vector<ContactPair> out;
	for (const Vector3 &p : src) {
		Vector3 foot = p - plane_B.normal * plane_B.distance_to(p);
		if (p_normal.dot(p) < p_normal.dot(foot))
			out.emplace_back(p, foot);
	}
	return out;
}

// A convex polygon of p_count corners about p_centre in the plane spanned
// by p_u and p_v, its radius jittered a little at each corner.
std::vector<Vector3> clip_polygon(Lcg &r_lcg, int p_count, const Vector3 &p_centre, const Vector3 &p_u, const Vector3 &p_v, float p_radius) {
	std::vector<Vector3> out;
	float start = r_lcg.next(0, 6.283f);
	for (int k = 0; k < p_count; k++) {
		float angle = start + 6.283f * float(k) / float(p_count);
		float radius = p_radius * r_lcg.next(0.9f, 1.1f);
		out.push_back(p_centre + p_u * (radius * std::cos(angle)) + p_v * (radius * std::sin(angle)));
	}
	return out;
}

TEST(FaceClipping, PointsMatchThePlaneByPlaneClip) {
	Lcg lcg{ 777 };
	int compared = 0, cut_pairs = 0;
	for (int i = 0; i < 400; i++) {
		// B's face tilted every way, three to seven corners (the side
		// planes go in fours); A's face (or edge) a little under it, tilted
		// a little more, and off centre so that B's sides cut it.
		Vector3 n = clip_normalized(Vector3(lcg.next(-1, 1), lcg.next(-1, 1), lcg.next(-1, 1)) + Vector3(0, 0.05f, 0));
		Vector3 u = clip_normalized(n.cross(Vector3(0.3f, 0.1f, 1)));
		Vector3 v = n.cross(u);
		int count_B = 3 + i % 5;
		int count_A = 2 + (i / 5) % (count_B - 1);
		Vector3 centre(lcg.next(-2, 2), lcg.next(-2, 2), lcg.next(-2, 2));
		std::vector<Vector3> b = clip_polygon(lcg, count_B, centre, u, v, lcg.next(0.5f, 2));
		Vector3 tilt_u = clip_normalized(u + n * lcg.next(-0.2f, 0.2f));
		Vector3 tilt_v = clip_normalized(v + n * lcg.next(-0.2f, 0.2f));
		Vector3 off = u * lcg.next(-1, 1) + v * lcg.next(-1, 1) - n * lcg.next(0.01f, 0.2f);
		std::vector<Vector3> a = clip_polygon(lcg, count_A, centre + off, tilt_u, tilt_v, lcg.next(0.5f, 2));

		std::vector<ContactPair> want = clip_one_plane_at_a_time(a, b, n);
		Contacts got;
		_CollectorCallback cb = contacts_collector(&got, n);
		_generate_contacts_from_supports(a.data(), count_A, b.data(), count_B, &cb);
		ASSERT_EQ(got.pairs.size(), want.size()) << "case " << i;
		for (size_t k = 0; k < want.size(); k++) {
			EXPECT_EQ(memcmp(&got.pairs[k], &want[k], sizeof(ContactPair)), 0) << "case " << i << " point " << k;
		}
		compared += int(want.size());
		cut_pairs += want.size() != size_t(count_A);
	}
	// Enough points, and enough faces that B's sides cut.
	EXPECT_GT(compared, 600);
	EXPECT_GT(cut_pairs, 150);
}

// Two sixteen-gons of one size, B's turned half a step about their common
// axis and A's a little under it: each of B's sides cuts one corner off A,
// and the clip holds all 32 points it can hold, the last ones written with
// no room to spare.
TEST(FaceClipping, SixteenGonsTurnedHalfAStepClipToThirtyTwoPoints) {
	std::vector<Vector3> a, b;
	for (int k = 0; k < 16; k++) {
		float angle = 6.2831853f * float(k) / 16.0f;
		a.push_back(Vector3(std::cos(angle), -0.1f, std::sin(angle)));
		b.push_back(Vector3(std::cos(angle + 0.19634954f), 0, std::sin(angle + 0.19634954f)));
	}
	const Vector3 n(0, 1, 0);
	std::vector<ContactPair> want = clip_one_plane_at_a_time(a, b, n);
	ASSERT_EQ(want.size(), 32u);
	Contacts got;
	_CollectorCallback cb = contacts_collector(&got, n);
	_generate_contacts_from_supports(a.data(), 16, b.data(), 16, &cb);
	ASSERT_EQ(got.pairs.size(), want.size());
	for (size_t k = 0; k < want.size(); k++) {
		EXPECT_EQ(memcmp(&got.pairs[k], &want[k], sizeof(ContactPair)), 0) << "point " << k;
	}
}

} // namespace
