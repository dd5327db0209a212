/*************************************************************************/
/*  test_triangle_mesh.cpp                                               */
/*************************************************************************/
#include "core/math/math_funcs.h"
#include "core/math/math_test_util.h"
#include "core/math/triangle_mesh.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using math_test::expect_vec;

DVector<Vector3> to_dvector(const std::vector<Vector3> &p_points) {
	DVector<Vector3> out;
	for (const Vector3 &v : p_points)
		out.push_back(v);
	return out;
}

// Appends the quad a-b-c-d as two triangles wound so that their plane
// normal (clockwise convention) points along p_outward.
void add_quad(std::vector<Vector3> &r_faces, Vector3 a, Vector3 b, Vector3 c, Vector3 d, const Vector3 &p_outward) {
	// The normal of a-b-c decides for both triangles, so the quad must be flat with its corners in
	// order around the rim. Swapping b and d turns a-b-c-d into a-d-c-b: both triangles reverse
	// and keep the diagonal a-c.
	if (Face3(a, b, c).get_plane().get_normal().dot(p_outward) < 0) {
		SWAP(b, d);
	}
	r_faces.insert(r_faces.end(), { a, b, c, a, c, d });
}

// The unit cube [0,1]^3 as 12 triangles with outward normals.
DVector<Vector3> unit_cube() {
	std::vector<Vector3> f;
	for (int axis = 0; axis < 3; axis++) {
		for (int side = 0; side < 2; side++) {
			int u = (axis + 1) % 3, v = (axis + 2) % 3;
			Vector3 p[4];
			for (int k = 0; k < 4; k++) {
				p[k][axis] = side;
				// For k = 0..3 the pair (u, v) runs (0,0), (1,0), (1,1), (0,1), the rim order
				// add_quad() needs; counting in binary order would give two overlapping triangles
				// that leave part of the square open.
				p[k][u] = (k == 1 || k == 2) ? 1 : 0;
				p[k][v] = (k >= 2) ? 1 : 0;
			}
			Vector3 out;
			out[axis] = side ? 1 : -1;
			add_quad(f, p[0], p[1], p[2], p[3], out);
		}
	}
	return to_dvector(f);
}

// A remainder of 0..20000 becomes a value in -p_scale..p_scale: 15000 with scale 10 gives 1.5 * 10
// - 10 = 5. Calls sharing r_seed continue one sequence, so an added or reordered call changes the
// points drawn after it.
Vector3 random_point(uint32_t *r_seed, real_t p_scale) {
	Vector3 v;
	for (int i = 0; i < 3; i++)
		v[i] = (Math::rand_from_seed(r_seed) % 20001) / 10000.0f * p_scale - p_scale;
	return v;
}

// Nearest hit by testing every face in order; the reference for the
// hierarchy's answers.
bool brute_segment(const DVector<Face3> &p_faces, const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) {
	// Projections on the unit direction rank the hits by distance from p_begin, whose own
	// projection is the same offset for all of them.
	Vector3 n = (p_end - p_begin).normalized();
	bool hit = false;
	real_t d = 0;
	for (int i = 0; i < p_faces.size(); i++) {
		Face3 f = p_faces[i];
		Vector3 res;
		// The first hit is taken whatever its projection, which can be negative, so d = 0 is no
		// limit. The strict < keeps the lower face index on a tie. On a miss the outputs stay
		// unwritten.
		if (f.intersects_segment(p_begin, p_end, &res) && (!hit || n.dot(res) < d)) {
			d = n.dot(res);
			r_point = res;
			r_normal = f.get_plane().get_normal();
			hit = true;
		}
	}
	// Winding in a random soup is arbitrary, so the normal is turned to point back against the
	// segment.
	if (hit && n.dot(r_normal) > 0)
		r_normal = -r_normal;
	return hit;
}

// Works like brute_segment(), but with p_dir as passed: its length scales the projections by one
// positive factor, which leaves the order of the hits unchanged.
bool brute_ray(const DVector<Face3> &p_faces, const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal) {
	bool hit = false;
	real_t d = 0;
	for (int i = 0; i < p_faces.size(); i++) {
		Face3 f = p_faces[i];
		Vector3 res;
		if (f.intersects_ray(p_begin, p_dir, &res) && (!hit || p_dir.dot(res) < d)) {
			d = p_dir.dot(res);
			r_point = res;
			r_normal = f.get_plane().get_normal();
			hit = true;
		}
	}
	if (hit && p_dir.dot(r_normal) > 0)
		r_normal = -r_normal;
	return hit;
}

// p_inner lies in p_outer (faces included), allowing the rounding of
// recomputed box ends.
bool holds(const AABB &p_outer, const AABB &p_inner) {
	for (int i = 0; i < 3; i++) {
		// The lower corner is compared exactly; just the upper end gets the 1e-5 slack, because it
		// is the sum pos + size, formed anew here for both boxes.
		if (p_inner.pos[i] < p_outer.pos[i] || p_inner.pos[i] + p_inner.size[i] > p_outer.pos[i] + p_outer.size[i] + 1e-5f)
			return false;
	}
	return true;
}

// The logged text is matched character for character, inner spaces included, so respelling the
// condition in create() breaks the tests that use it even if its meaning stays the same.
const char *BAD_SIZE = "Condition ' !fc || ((fc%3) != 0) ' is true.";

} // namespace

TEST(TriangleMesh, BadVertexCountIsReportedAndLeavesMeshInvalid) {
	// 0 passes the remainder test, as 0 % 3 == 0, and is caught by !fc; 4 and 8 leave the
	// remainders 1 and 2.
	struct Case {
		int vertex_count;
	} cases[] = { { 0 }, { 4 }, { 8 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.vertex_count);
		Ref<TriangleMesh> tm = memnew(TriangleMesh);
		std::vector<Vector3> pts;
		for (int i = 0; i < c.vertex_count; i++)
			pts.push_back(Vector3(i, i * i, 1));
		OutputCapture cap;
		tm->create(to_dvector(pts));
		EXPECT_EQ(std::vector<std::string>(1, BAD_SIZE), cap.errors());
		EXPECT_FALSE(tm->is_valid());
		EXPECT_EQ(0, tm->get_faces().size());
		EXPECT_EQ(0, tm->get_bvh().size());
		EXPECT_EQ(0, tm->get_max_depth());

		// Queries on a mesh never built: no hit, outputs untouched, zero normal.
		Vector3 p(7, 7, 7), nrm(8, 8, 8);
		EXPECT_FALSE(tm->intersect_segment(Vector3(-5, -5, -5), Vector3(5, 5, 5), p, nrm));
		EXPECT_FALSE(tm->intersect_ray(Vector3(-5, -5, -5), Vector3(1, 1, 1), p, nrm));
		expect_vec(Vector3(7, 7, 7), p);
		expect_vec(Vector3(8, 8, 8), nrm);
		expect_vec(Vector3(), tm->get_area_normal(AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20))));
	}
}

TEST(TriangleMesh, FailedRebuildMakesMeshInvalidAgain) {
	Ref<TriangleMesh> tm = memnew(TriangleMesh);
	tm->create(unit_cube());
	// Without this, the checks further down would also hold for a mesh whose first build had
	// failed.
	ASSERT_TRUE(tm->is_valid());
	OutputCapture cap;
	tm->create(to_dvector({ Vector3(1, 2, 3) }));
	EXPECT_EQ(std::vector<std::string>(1, BAD_SIZE), cap.errors());
	EXPECT_FALSE(tm->is_valid());
	EXPECT_EQ(0, tm->get_faces().size());
}

// With n = 1 the tree has 2 * 1 - 1 = 1 node, leaf and root at once: it carries a face index and
// has -1 for both children. Depth counts nodes, not links, hence 1.
TEST(TriangleMesh, OneFaceIsItsOwnRoot) {
	Ref<TriangleMesh> tm = memnew(TriangleMesh);
	tm->create(to_dvector({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	ASSERT_TRUE(tm->is_valid());
	ASSERT_EQ(1, tm->get_bvh().size());
	EXPECT_EQ(1, tm->get_max_depth());
	TriangleMesh::BVH root = tm->get_bvh()[0];
	EXPECT_EQ(0, root.face_index);
	EXPECT_EQ(-1, root.left);
	EXPECT_EQ(-1, root.right);
	expect_vec(Vector3(0, 0, 0), root.aabb.pos);
	expect_vec(Vector3(1, 1, 0), root.aabb.size);
	expect_vec(Vector3(0.5, 0.5, 0), root.center);
	// Seen from +z these corners run counter-clockwise. In the clockwise convention the normal
	// points to the side from which they run clockwise, here -z.
	expect_vec(Vector3(0, 0, -1), tm->get_triangles()[0].normal);
	EXPECT_EQ(3, tm->get_vertices().size());
}

TEST(TriangleMesh, CornersSnapAndMerge) {
	struct Case {
		const char *name;
		std::vector<Vector3> faces;
		// Distinct corners left after snapping. In the first case six corners use (1,0,0) and
		// (0,1,0) twice, which leaves 4.
		int vertex_count;
		std::vector<Vector3> snapped_corners; // of get_faces, in order
	} cases[] = {
		{ "shared edge", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) }, 4,
				{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) } },
		// 0.00001 and 0.00002 both snap to 0 and merge with the origin.
		{ "same after snapping", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.00001f, 0, 0.00002f), Vector3(1, 0, 0), Vector3(0, 0, 1) }, 4,
				{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) } },
		// 0.00012 snaps to 0.0001 and stays apart from the origin.
		{ "apart after snapping", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.00012f, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }, 5,
				{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.0001f, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<TriangleMesh> tm = memnew(TriangleMesh);
		tm->create(to_dvector(c.faces));
		ASSERT_TRUE(tm->is_valid());
		EXPECT_EQ(c.vertex_count, tm->get_vertices().size());
		DVector<Face3> faces = tm->get_faces();
		ASSERT_EQ(2, faces.size());
		for (int i = 0; i < 6; i++) {
			SCOPED_TRACE(i);
			expect_vec(c.snapped_corners[i], faces[i / 3].vertex[i % 3]);
		}
	}
}

TEST(TriangleMesh, HierarchyLayoutOfRandomSoup) {
	const int counts[] = { 2, 3, 7, 64, 1000 };
	for (int n : counts) {
		SCOPED_TRACE(n);
		uint32_t seed = 77 + n;
		std::vector<Vector3> pts;
		for (int i = 0; i < n * 3; i++)
			pts.push_back(random_point(&seed, 10));
		Ref<TriangleMesh> tm = memnew(TriangleMesh);
		tm->create(to_dvector(pts));
		ASSERT_TRUE(tm->is_valid());
		DVector<TriangleMesh::BVH> bvh = tm->get_bvh();
		// Joining n leaves in pairs takes n - 1 inner nodes: 7 faces give 13 nodes.
		ASSERT_EQ(2 * n - 1, bvh.size());
		// Median splits halve the count: depth is 1 + ceil(log2 n).
		int depth = 1;
		// Integer form of the formula: for n = 7 the powers 1, 2 and 4 are too small and 8 is not,
		// so depth is 4; n = 1000 stops at 1024 with 11.
		while ((1 << (depth - 1)) < n)
			depth++;
		EXPECT_EQ(depth, tm->get_max_depth());
		for (int i = 0; i < n; i++) {
			EXPECT_EQ(i, bvh[i].face_index);
			EXPECT_EQ(-1, bvh[i].left);
		}
		for (int i = n; i < 2 * n - 1; i++) {
			TriangleMesh::BVH b = bvh[i];
			EXPECT_EQ(-1, b.face_index);
			// Children stand before their parent in the array, so the links cannot form a cycle.
			// This is an ASSERT because the next check uses both indices for array access.
			ASSERT_TRUE(b.left >= 0 && b.left < i && b.right >= 0 && b.right < i) << i;
			EXPECT_TRUE(holds(b.aabb, bvh[b.left].aabb) && holds(b.aabb, bvh[b.right].aabb)) << i;
		}
	}
}

TEST(TriangleMesh, CubeSegmentAndRayHits) {
	Ref<TriangleMesh> tm = memnew(TriangleMesh);
	tm->create(unit_cube());
	ASSERT_TRUE(tm->is_valid());
	struct Case {
		Vector3 begin, end;
		bool hit;
		// The hit points avoid the diagonals that split the cube's sides: on the bottom the
		// diagonal is x = y and the hits lie at (0.25, 0.5). An expected hit thus belongs to one
		// triangle, not to an edge shared by two.
		Vector3 point, normal;
	} cases[] = {
		{ Vector3(0.25, 0.5, -1), Vector3(0.25, 0.5, 2), true, Vector3(0.25, 0.5, 0), Vector3(0, 0, -1) },
		{ Vector3(0.25, 0.5, 2), Vector3(0.25, 0.5, -1), true, Vector3(0.25, 0.5, 1), Vector3(0, 0, 1) },
		{ Vector3(-3, 0.25, 0.75), Vector3(3, 0.25, 0.75), true, Vector3(0, 0.25, 0.75), Vector3(-1, 0, 0) },
		{ Vector3(0.5, 4, 0.25), Vector3(0.5, -4, 0.25), true, Vector3(0.5, 1, 0.25), Vector3(0, 1, 0) },
		// From inside: the outward normal of the top is turned against the segment.
		{ Vector3(0.25, 0.5, 0.5), Vector3(0.25, 0.5, 2), true, Vector3(0.25, 0.5, 1), Vector3(0, 0, -1) },
		// Ends exactly on the bottom face: a hit.
		{ Vector3(0.25, 0.5, -1), Vector3(0.25, 0.5, 0), true, Vector3(0.25, 0.5, 0), Vector3(0, 0, -1) },
		// Starts on the bottom face: only the top is hit.
		{ Vector3(0.25, 0.5, 0), Vector3(0.25, 0.5, 3), true, Vector3(0.25, 0.5, 1), Vector3(0, 0, -1) },
		// Stops short, and passes beside.
		{ Vector3(0.25, 0.5, -1), Vector3(0.25, 0.5, -0.5), false, Vector3(), Vector3() },
		{ Vector3(2, 0.5, -1), Vector3(2, 0.5, 2), false, Vector3(), Vector3() },
		// Zero length.
		{ Vector3(0.25, 0.5, -1), Vector3(0.25, 0.5, -1), false, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "segment from " << c.begin.x << "," << c.begin.y << "," << c.begin.z << " to " << c.end.x << "," << c.end.y << "," << c.end.z);
		// Values that no row expects, so a miss that still writes to an output shows up.
		Vector3 p(9, 9, 9), nrm(8, 8, 8);
		ASSERT_EQ(c.hit, tm->intersect_segment(c.begin, c.end, p, nrm));
		expect_vec(c.hit ? c.point : Vector3(9, 9, 9), p);
		expect_vec(c.hit ? c.normal : Vector3(8, 8, 8), nrm);

		Vector3 dir = c.end - c.begin;
		if (dir == Vector3())
			continue;
		// The ray continues past the segment's end; only the stopping-short
		// row changes (the ray reaches the bottom face).
		bool stops_short = c.begin.z == -1 && c.end.z == -0.5;
		Vector3 rp(9, 9, 9), rn(8, 8, 8);
		ASSERT_EQ(c.hit || stops_short, tm->intersect_ray(c.begin, dir, rp, rn));
		if (stops_short) {
			expect_vec(Vector3(0.25, 0.5, 0), rp);
			expect_vec(Vector3(0, 0, -1), rn);
		} else {
			expect_vec(c.hit ? c.point : Vector3(9, 9, 9), rp);
			expect_vec(c.hit ? c.normal : Vector3(8, 8, 8), rn);
		}
	}
}

TEST(TriangleMesh, CubeAreaNormal) {
	Ref<TriangleMesh> tm = memnew(TriangleMesh);
	tm->create(unit_cube());
	struct Case {
		const char *name;
		AABB box;
		// Average of the normals of the triangles whose boxes overlap the query, not normalized.
		// The second box meets two bottom and two x=0 triangles: (-2, 0, -2) / 4 = (-0.5, 0,
		// -0.5). Sharing just a plane is no overlap: the fourth box ends at z = 0, where the
		// bottom lies and the sides begin.
		Vector3 expected;
	} cases[] = {
		{ "bottom only", AABB(Vector3(0.1, 0.1, -0.1), Vector3(0.2, 0.2, 0.2)), Vector3(0, 0, -1) },
		{ "bottom and x=0 side", AABB(Vector3(-0.1, 0.2, -0.1), Vector3(0.2, 0.2, 0.2)), Vector3(-0.5, 0, -0.5) },
		{ "whole cube: opposite faces cancel", AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3)), Vector3(0, 0, 0) },
		{ "touches the bottom only at its boundary", AABB(Vector3(-1, -1, -1), Vector3(3, 3, 1)), Vector3(0, 0, 0) },
		{ "misses everything", AABB(Vector3(5, 5, 5), Vector3(1, 1, 1)), Vector3(0, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		expect_vec(c.expected, tm->get_area_normal(c.box));
	}
}

TEST(TriangleMesh, RandomSoupMatchesBruteForce) {
	uint32_t seed = 4242;
	std::vector<Vector3> pts;
	for (int i = 0; i < 300; i++) {
		// Centres reach 10 and corners lie within 2 of them, so the soup ends at 12 per axis.
		// Query points go up to 14, so some start outside it.
		Vector3 c = random_point(&seed, 10);
		for (int j = 0; j < 3; j++)
			pts.push_back(c + random_point(&seed, 2));
	}
	Ref<TriangleMesh> tm = memnew(TriangleMesh);
	tm->create(to_dvector(pts));
	ASSERT_TRUE(tm->is_valid());
	// Read back from the mesh, so that the brute force works on the snapped corners and not on the
	// raw points.
	DVector<Face3> faces = tm->get_faces();
	ASSERT_EQ(300, faces.size());

	int segment_hits = 0, ray_hits = 0;
	for (int q = 0; q < 2000; q++) {
		SCOPED_TRACE(q);
		Vector3 a = random_point(&seed, 14), b = random_point(&seed, 14);

		Vector3 ep, en, p, n;
		bool expected = brute_segment(faces, a, b, ep, en);
		ASSERT_EQ(expected, tm->intersect_segment(a, b, p, n));
		if (expected) {
			segment_hits++;
			expect_vec(ep, p);
			expect_vec(en, n);
		}

		// The ray follows the segment and runs on past b, so a segment hit is a ray hit too; the
		// final comparison of the two counters rests on this.
		expected = brute_ray(faces, a, b - a, ep, en);
		ASSERT_EQ(expected, tm->intersect_ray(a, b - a, p, n));
		if (expected) {
			ray_hits++;
			expect_vec(ep, p);
			expect_vec(en, n);
		}

		// Area normal: average of the faces whose own boxes intersect.
		AABB box(a, Vector3(1, 1, 1));
		Vector3 sum;
		int count = 0;
		for (int i = 0; i < faces.size(); i++) {
			if (box.intersects(faces[i].get_aabb())) {
				sum += tm->get_triangles()[i].normal;
				count++;
			}
		}
		Vector3 avg = count ? sum / count : Vector3();
		Vector3 got = tm->get_area_normal(box);
		// The hierarchy may add up the normals in another order, which rounds differently, so
		// exact equality cannot be asked for.
		EXPECT_NEAR(avg.x, got.x, 1e-5);
		EXPECT_NEAR(avg.y, got.y, 1e-5);
		EXPECT_NEAR(avg.z, got.z, 1e-5);
	}
	// The soup is dense enough that both kinds of answer occur often.
	EXPECT_GT(segment_hits, 200);
	EXPECT_LT(segment_hits, 1800);
	EXPECT_GT(ray_hits, segment_hits);
}

// A hit lying beyond 1e10 along the direction is still the nearest hit.
TEST(TriangleMesh, FarHitIsNotDropped) {
	// In y and z the origin lies strictly inside the triangle, whose slanted edge is y + z = 1e5.
	// The segment is twice as long as the distance to the plane, so it crosses at its middle.
	const real_t x = 2e10;
	Ref<TriangleMesh> tm = memnew(TriangleMesh);
	tm->create(to_dvector({ Vector3(x, -1e5, -1e5), Vector3(x, 2e5, -1e5), Vector3(x, -1e5, 2e5) }));
	ASSERT_TRUE(tm->is_valid());
	Vector3 p, n;
	ASSERT_TRUE(tm->intersect_segment(Vector3(0, 0, 0), Vector3(2 * x, 0, 0), p, n));
	EXPECT_FLOAT_EQ(x, p.x);
	expect_vec(Vector3(-1, 0, 0), n);
}

TEST(TriangleMesh, TypeQueriesAndPropertyCategory) {
	Ref<TriangleMesh> tm = memnew(TriangleMesh);
	EXPECT_EQ(String("TriangleMesh"), tm->get_type());
	EXPECT_EQ(StringName("TriangleMesh"), tm->get_type_name());
	EXPECT_TRUE(tm->is_type("TriangleMesh"));
	EXPECT_TRUE(tm->is_type("Reference"));
	EXPECT_FALSE(tm->is_type("Resource"));

	List<PropertyInfo> props;
	tm->get_property_list(&props);
	ASSERT_GT(props.size(), 0);
	// The class's own category entry is expected last: a heading that carries the class name and
	// no value type.
	const PropertyInfo &last = props.back()->get();
	EXPECT_EQ(String("TriangleMesh"), last.name);
	EXPECT_EQ(Variant::NIL, last.type);
	EXPECT_EQ((uint32_t)PROPERTY_USAGE_CATEGORY, last.usage);
}
