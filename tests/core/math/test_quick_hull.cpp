/*************************************************************************/
/*  test_quick_hull.cpp                                                  */
/*************************************************************************/
#include "core/math/quick_hull.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <vector>

using varlo_test::OutputCapture;

namespace {

Vector<Vector3> to_vector(const std::vector<Vector3> &p_points) {
	Vector<Vector3> out;
	for (const Vector3 &p : p_points)
		out.push_back(p);
	return out;
}

std::vector<Vector3> cube_corners() {
	std::vector<Vector3> pts;
	for (int i = 0; i < 8; i++)
		pts.push_back(Vector3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
	return pts;
}

// A mesh that marks "untouched": one face, one edge, one vertex.
Geometry::MeshData sentinel_mesh() {
	Geometry::MeshData m;
	Geometry::MeshData::Face f;
	f.indices.push_back(42);
	m.faces.push_back(f);
	m.edges.push_back({ 4, 2 });
	m.vertices.push_back(Vector3(4, 2, 0));
	return m;
}

// Checks a closed, outward-wound hull of p_points:
// - every output edge has a < b and the list is sorted by b, then a;
// - every face edge is an output edge, used once in each direction
//   (so each edge borders two faces and V - E + F = 2 over used vertices);
// - corners lie on their face's plane and run clockwise seen from outside;
// - no input point lies more than the tolerance outside any face.
// A polygon merged from triangles keeps its first triangle's plane, and its
// other planes only point almost the same way (normals within about 2.5
// degrees), so its corners and the points near it get a looser bound
// (about sin 2.5° times the size of a unit-scale cloud). Far from the
// origin the float planes of the result round by more than the outside
// tolerance (p_tolerance).
void expect_valid_hull(const Vector<Vector3> &p_points, const Geometry::MeshData &p_mesh, float p_merged_tolerance = 1e-4f, float p_tolerance = 1e-4f) {
	ASSERT_EQ(p_points.size(), p_mesh.vertices.size());
	for (int i = 0; i < p_points.size(); i++)
		EXPECT_EQ(p_points[i], p_mesh.vertices[i]);

	std::set<std::pair<int, int> > edges;
	for (int i = 0; i < p_mesh.edges.size(); i++) {
		const Geometry::MeshData::Edge &e = p_mesh.edges[i];
		EXPECT_LT(e.a, e.b);
		if (i > 0) {
			const Geometry::MeshData::Edge &pe = p_mesh.edges[i - 1];
			EXPECT_TRUE(pe.b < e.b || (pe.b == e.b && pe.a < e.a)) << "edge " << i;
		}
		edges.insert(std::make_pair(e.a, e.b));
	}

	std::map<std::pair<int, int>, int> directed;
	std::set<int> used;
	for (int i = 0; i < p_mesh.faces.size(); i++) {
		SCOPED_TRACE(::testing::Message() << "face " << i);
		const Geometry::MeshData::Face &f = p_mesh.faces[i];
		ASSERT_GE(f.indices.size(), 3);
		const float tol = f.indices.size() == 3 ? p_tolerance : p_merged_tolerance;
		Vector3 area;
		for (int j = 0; j < f.indices.size(); j++) {
			int a = f.indices[j], b = f.indices[(j + 1) % f.indices.size()];
			used.insert(a);
			directed[std::make_pair(a, b)]++;
			EXPECT_EQ(1u, edges.count(std::make_pair(std::min(a, b), std::max(a, b)))) << a << "-" << b;
			area += p_mesh.vertices[a].cross(p_mesh.vertices[b]);
			EXPECT_NEAR(0, f.plane.distance_to(p_mesh.vertices[a]), tol);
		}
		// Clockwise from outside: the area vector points inwards.
		EXPECT_GT((-area).normalized().dot(f.plane.normal), 0.999f);
		for (int k = 0; k < p_points.size(); k++)
			EXPECT_LE(f.plane.distance_to(p_points[k]), tol) << "point " << k;
	}
	for (const auto &d : directed) {
		EXPECT_EQ(1, d.second);
		EXPECT_EQ(1u, directed.count(std::make_pair(d.first.second, d.first.first)));
	}
	EXPECT_EQ(2, (int)used.size() - p_mesh.edges.size() + p_mesh.faces.size());
}

TEST(QuickHull, NoVolumeIsRejected) {
	struct Row {
		const char *name;
		std::vector<Vector3> points;
	};
	const Row rows[] = {
		{ "no points", {} },
		{ "one point", { Vector3(1, 2, 3) } },
		{ "the same point repeatedly", { Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3) } },
		{ "two points", { Vector3(0, 0, 0), Vector3(1, 1, 1) } },
		{ "three points", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) } },
		{ "collinear", { Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(2, 2, 0), Vector3(3, 3, 0), Vector3(-1, -1, 0) } },
		{ "coplanar", { Vector3(0, 0, 5), Vector3(1, 0, 5), Vector3(0, 1, 5), Vector3(1, 1, 5), Vector3(0.3, 0.6, 5) } },
		{ "a tetrahedron of duplicates flattened", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 1, 0.00001) } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		Geometry::MeshData mesh = sentinel_mesh();
		EXPECT_EQ(ERR_CANT_CREATE, QuickHull::build(to_vector(r.points), mesh));
		ASSERT_EQ(1, mesh.faces.size());
		EXPECT_EQ(42, mesh.faces[0].indices[0]);
		EXPECT_EQ(1, mesh.edges.size());
		EXPECT_EQ(1, mesh.vertices.size());
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(QuickHull, FaceAndEdgeCounts) {
	std::vector<Vector3> cube_plus = cube_corners();
	cube_plus.push_back(Vector3(0.5, 0.5, 0.5)); // interior
	cube_plus.push_back(Vector3(1, 1, 0)); // repeated corner
	cube_plus.push_back(Vector3(1.00001, 1, 0)); // equal after snapping

	struct Row {
		const char *name;
		std::vector<Vector3> points;
		int faces, corners_per_face, edges;
	};
	const Row rows[] = {
		{ "tetrahedron", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) }, 4, 3, 6 },
		{ "cube", cube_corners(), 6, 4, 12 },
		{ "cube with centre and repeats", cube_plus, 6, 4, 12 },
		{ "octahedron", { Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 2, 0), Vector3(0, -2, 0), Vector3(0, 0, 3), Vector3(0, 0, -3) }, 8, 3, 12 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		Vector<Vector3> points = to_vector(r.points);
		Geometry::MeshData mesh;
		ASSERT_EQ(OK, QuickHull::build(points, mesh));
		EXPECT_TRUE(cap.errors().empty());
		EXPECT_EQ(r.faces, mesh.faces.size());
		EXPECT_EQ(r.edges, mesh.edges.size());
		for (int i = 0; i < mesh.faces.size(); i++)
			EXPECT_EQ(r.corners_per_face, mesh.faces[i].indices.size()) << "face " << i;
		expect_valid_hull(points, mesh);
	}
}

TEST(QuickHull, CubeExtrasUseNoFace) {
	std::vector<Vector3> pts = cube_corners();
	pts.push_back(Vector3(0.5, 0.5, 0.5));
	pts.push_back(Vector3(1, 1, 0));
	Geometry::MeshData mesh;
	ASSERT_EQ(OK, QuickHull::build(to_vector(pts), mesh));
	for (int i = 0; i < mesh.faces.size(); i++)
		for (int j = 0; j < mesh.faces[i].indices.size(); j++)
			EXPECT_LT(mesh.faces[i].indices[j], 8);
}

// Random clouds: the hull's corners are exactly the points that are corners
// of some triple whose plane has every other point strictly on one side, and
// every triangle of the hull is such a triple (nearly coplanar neighbours may
// merge into polygons).
TEST(QuickHull, RandomCloudsMatchBruteForce) {
	std::mt19937 rng(12345);
	std::uniform_real_distribution<float> u(-1, 1);
	for (int n = 0; n < 30; n++) {
		SCOPED_TRACE(n);
		int count = 5 + n;
		std::vector<Vector3> pts;
		for (int i = 0; i < count; i++)
			pts.push_back(Vector3(u(rng), u(rng), u(rng)));
		Vector<Vector3> points = to_vector(pts);

		std::set<std::array<int, 3> > facets;
		std::set<int> corners;
		for (int a = 0; a < count; a++)
			for (int b = a + 1; b < count; b++)
				for (int c = b + 1; c < count; c++) {
					Vector3 nrm = (pts[b] - pts[a]).cross(pts[c] - pts[a]);
					int over = 0, under = 0;
					for (int k = 0; k < count; k++) {
						if (k == a || k == b || k == c)
							continue;
						double d = (double)nrm.dot(pts[k] - pts[a]);
						over += d > 0;
						under += d < 0;
					}
					if (over == 0 || under == 0) {
						facets.insert({ { a, b, c } });
						corners.insert(a);
						corners.insert(b);
						corners.insert(c);
					}
				}

		Geometry::MeshData mesh;
		OutputCapture cap;
		ASSERT_EQ(OK, QuickHull::build(points, mesh));
		EXPECT_TRUE(cap.errors().empty());
		std::set<int> used;
		int triangles = 0;
		for (int i = 0; i < mesh.faces.size(); i++) {
			const Vector<int> &ind = mesh.faces[i].indices;
			for (int j = 0; j < ind.size(); j++)
				used.insert(ind[j]);
			if (ind.size() != 3)
				continue;
			triangles++;
			std::array<int, 3> t = { { ind[0], ind[1], ind[2] } };
			std::sort(t.begin(), t.end());
			EXPECT_EQ(1u, facets.count(t)) << t[0] << " " << t[1] << " " << t[2];
		}
		EXPECT_EQ(corners, used);
		EXPECT_GT(triangles, 0);
		expect_valid_hull(points, mesh, 0.05f);
	}
}

// Points on a sphere are all extreme; points well inside are never corners.
TEST(QuickHull, SphereCloud) {
	std::mt19937 rng(99);
	std::normal_distribution<float> g;
	std::vector<Vector3> pts;
	for (int i = 0; i < 300; i++)
		pts.push_back(Vector3(g(rng), g(rng), g(rng)).normalized());
	for (int i = 0; i < 100; i++)
		pts.push_back(Vector3(g(rng), g(rng), g(rng)).normalized() * 0.5);
	Vector<Vector3> points = to_vector(pts);
	Geometry::MeshData mesh;
	OutputCapture cap;
	ASSERT_EQ(OK, QuickHull::build(points, mesh));
	EXPECT_TRUE(cap.errors().empty());
	std::set<int> used;
	for (int i = 0; i < mesh.faces.size(); i++)
		for (int j = 0; j < mesh.faces[i].indices.size(); j++)
			used.insert(mesh.faces[i].indices[j]);
	EXPECT_EQ(300u, used.size());
	EXPECT_LT(*used.rbegin(), 300);
	expect_valid_hull(points, mesh, 0.05f);
}

// A cube sampled densely on its sides: coplanar triangles merge into one
// polygon per side.
TEST(QuickHull, CoplanarSidesMerge) {
	std::vector<Vector3> pts;
	for (int x = 0; x <= 4; x++)
		for (int y = 0; y <= 4; y++)
			for (int z = 0; z <= 4; z++)
				if (x == 0 || x == 4 || y == 0 || y == 4 || z == 0 || z == 4)
					pts.push_back(Vector3(x, y, z));
	Vector<Vector3> points = to_vector(pts);
	Geometry::MeshData mesh;
	OutputCapture cap;
	ASSERT_EQ(OK, QuickHull::build(points, mesh));
	EXPECT_EQ(6, mesh.faces.size());
	EXPECT_TRUE(cap.errors().empty());
}

// Clouds on or a hair off a small integer grid, with many coplanar points:
// - five of the six points share a plane; a later point lies on that plane
//   up to rounding, and lighting that face as well would leave the lit faces
//   in two pieces and fold the hull (its merges then read a freed face);
// - two coplanar polygons end up sharing two edges in a row, so their merge
//   must drop the corner between those edges;
// - lighting only faces the point lies more than the outside tolerance over
//   left lit faces touching at a corner only: the fan of new faces passed
//   that corner twice and tore the hull ("O==NULL" reports, edges with one
//   face, points 0.5 outside);
// - the same left a face the point lay slightly over in place, next to new
//   faces: the hull went concave there and later lost a point by 1;
// - in the last rows a new face is a sliver whose plane, turned outwards,
//   runs its horizon edge the wrong way, or has no normal (the point on the
//   edge's line), or has a neighbour's corner over it (the cap is folded),
//   or the lit faces are bounded by more than one loop: each time the face
//   next to the fault is lit as well.
// Each must come out a closed hull of its points, without reports.
TEST(QuickHull, DegenerateCoplanarClouds) {
	struct Row {
		const char *name;
		std::vector<Vector3> points;
	};
	const Row rows[] = {
		{ "a point on a plane up to rounding", { Vector3(2, 1, 3), Vector3(0, 1, 1), Vector3(3, 0, 2), Vector3(0, 2, 3), Vector3(1, 0, 0), Vector3(3, 0, 0) } },
		{ "polygons sharing two edges in a row", { Vector3(0, 3, 0), Vector3(0, 3, 3), Vector3(1, 3, 1), Vector3(2, 2, 0), Vector3(3, 2, 2), Vector3(2, 3, 3), Vector3(1, 0, 0), Vector3(1, 0, 2), Vector3(2, 3, 0), Vector3(1, 0, 0), Vector3(3, 2, 3) } },
		{ "lit faces touching at a corner", { Vector3(5.00062466, 5, 1), Vector3(5.00000048, 0, 1), Vector3(5, 2, 5), Vector3(5, 0, 3), Vector3(0, 5, 0), Vector3(1, 2, 4), Vector3(0, 0, 4), Vector3(5, 0, 2), Vector3(0, 4, 1.9999963) } },
		{ "a face lit within the tolerance", { Vector3(1, 5, 3), Vector3(0, 0, 4), Vector3(0.000353644486, 4, 4), Vector3(0, 2, 4), Vector3(4.99983263, 3, 3), Vector3(2, 2, 5) } },
		{ "a sliver turned against its edge", { Vector3(3, 1, -9.6159356e-06), Vector3(5, -9.04272639e-15, 1), Vector3(5, 4, 1), Vector3(0, 4, 0), Vector3(2, 0, 4), Vector3(3, 0, 5), Vector3(5, 5, 5), Vector3(0, 0, 0), Vector3(3, 0, 2) } },
		{ "a point on a horizon edge's line", { Vector3(0, 2, 1), Vector3(1, 1, 5), Vector3(5, 3, 5), Vector3(1, 0, 1), Vector3(0, 3, 0), Vector3(3, 2, 4), Vector3(3, 0, 0), Vector3(0, 0, 0), Vector3(-4.91553252e-15, 1, 2), Vector3(0, 5, 2), Vector3(0, 4, 3), Vector3(0, 5, 0) } },
		{ "a folded cap", { Vector3(5, 5, 3), Vector3(1, 4, 0), Vector3(6.83613314e-15, 4, 1), Vector3(0, 1, 3), Vector3(0, 3, 0), Vector3(0, 5, 2) } },
		{ "a horizon of two loops", { Vector3(5, 5, 5), Vector3(0, 0, 4), Vector3(2, 4, 0), Vector3(0, 2, 5), Vector3(5, 0, 1), Vector3(3, 3, 0), Vector3(0, 4, 3), Vector3(0, 2, 4), Vector3(0, 4, 1), Vector3(0, 0, 0), Vector3(2, 5, 0), Vector3(4, 3, -3.078807e-15) } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector<Vector3> points = to_vector(r.points);
		Geometry::MeshData mesh;
		OutputCapture cap;
		ASSERT_EQ(OK, QuickHull::build(points, mesh));
		EXPECT_TRUE(cap.errors().empty());
		expect_valid_hull(points, mesh);
	}
}

// 8000 points uniformly inside the unit ball: lighting only faces lit by
// more than the tolerance tore this hull too (33 reports, points 1.2
// outside).
TEST(QuickHull, BallCloud) {
	std::mt19937 rng(23);
	std::uniform_real_distribution<float> u(-1, 1);
	std::vector<Vector3> pts;
	while (pts.size() < 8000) {
		Vector3 p(u(rng), u(rng), u(rng));
		if (p.length_squared() <= 1)
			pts.push_back(p);
	}
	Vector<Vector3> points = to_vector(pts);
	Geometry::MeshData mesh;
	OutputCapture cap;
	ASSERT_EQ(OK, QuickHull::build(points, mesh));
	EXPECT_TRUE(cap.errors().empty());
	expect_valid_hull(points, mesh, 0.05f);
}

// Three points near each other and one some 460000 away: float rounding in
// the choice of the starting tetrahedron took a corner twice (the hull then
// came out torn, with "O==E" reports, and OK); the choice is made again in
// double. The result is the tetrahedron itself.
TEST(QuickHull, FarApartThinTetrahedron) {
	Vector<Vector3> points = to_vector({ Vector3(3, 0, 5), Vector3(-68350.7891, -302447.25, -353797.094), Vector3(3, 3, 5), Vector3(5, 3, 3) });
	Geometry::MeshData mesh;
	OutputCapture cap;
	ASSERT_EQ(OK, QuickHull::build(points, mesh));
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_EQ(4, mesh.faces.size());
	EXPECT_EQ(6, mesh.edges.size());
	// Plane distances here round to about 0.03.
	expect_valid_hull(points, mesh, 0.5f, 0.5f);
}

} // namespace
