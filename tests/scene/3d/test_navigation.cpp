/*************************************************************************/
/*  test_navigation.cpp                                                  */
/*************************************************************************/
// Navigation over navigation meshes: linking on snapped shared edges, the
// path search and its two walks (edge midpoints and the funnel with its
// clipped legs) as exact point lists, the closest-point queries, bad
// meshes, and NavigationMeshInstance registering itself from a scene tree.

#include "scene/3d/navigation.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/3d/navigation_mesh.h"
#include "scene/fake_server_tree_test_util.h"
#include "scene/resources/mesh.h"
#include "scene/resources/packed_scene.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// A mesh of unit squares on the ground (y = 0), one polygon each, cell
// (x, z) spanning [x, x+1] x [z, z+1]. Corners go (x0,z0) (x1,z0) (x1,z1)
// (x0,z1), or the other way round with p_reverse.
Ref<NavigationMesh> nav_cells(const std::vector<Vector2> &p_cells, bool p_reverse = false) {
	Ref<NavigationMesh> nm = memnew(NavigationMesh);
	DVector<Vector3> verts;
	for (size_t i = 0; i < p_cells.size(); i++) {
		Vector3 o(p_cells[i].x, 0, p_cells[i].y);
		verts.push_back(o);
		verts.push_back(o + Vector3(1, 0, 0));
		verts.push_back(o + Vector3(1, 0, 1));
		verts.push_back(o + Vector3(0, 0, 1));
		Vector<int> poly;
		for (int k = 0; k < 4; k++)
			poly.push_back(i * 4 + (p_reverse ? 3 - k : k));
		nm->add_polygon(poly);
	}
	nm->set_vertices(verts);
	return nm;
}

// One polygon over its own vertices.
Ref<NavigationMesh> nav_polygon(const std::vector<Vector3> &p_corners) {
	Ref<NavigationMesh> nm = memnew(NavigationMesh);
	DVector<Vector3> verts;
	Vector<int> poly;
	for (size_t i = 0; i < p_corners.size(); i++) {
		verts.push_back(p_corners[i]);
		poly.push_back(i);
	}
	nm->set_vertices(verts);
	nm->add_polygon(poly);
	return nm;
}

std::vector<Vector3> nav_vec(const DVector<Vector3> &p_path) {
	std::vector<Vector3> out;
	for (int i = 0; i < p_path.size(); i++)
		out.push_back(p_path.get(i));
	return out;
}

// The printed lines of a capture, without the error reports.
std::vector<std::string> nav_printed(const std::string &p_text) {
	std::vector<std::string> out;
	size_t pos = 0;
	while (pos < p_text.size()) {
		size_t e = p_text.find('\n', pos);
		if (e == std::string::npos)
			e = p_text.size();
		std::string line = p_text.substr(pos, e - pos);
		if (!line.empty() && line[0] != '\x1b' && line.find("At: ") == std::string::npos)
			out.push_back(line);
		pos = e + 1;
	}
	return out;
}

class NavigationTest : public FakeServerTreeTest {
protected:
	Navigation *nav = nullptr;
	NavigationTest() :
			FakeServerTreeTest(1 << 16) {}
	void SetUp() override {
		FakeServerTreeTest::SetUp();
		nav = memnew(Navigation);
	}
	void TearDown() override {
		memdelete(nav);
		FakeServerTreeTest::TearDown();
	}
};

// The 3 x 3 block of cells without its centre.
const std::vector<Vector2> nav_ring = { Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(0, 1), Vector2(2, 1), Vector2(0, 2), Vector2(1, 2), Vector2(2, 2) };

TEST_F(NavigationTest, PathsFollowTheRouteAndPullTight) {
	const std::vector<Vector2> corridor = { Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(3, 0) };
	const std::vector<Vector2> ell = { Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(2, 1), Vector2(2, 2) };
	const struct {
		const char *name;
		std::vector<Vector2> cells;
		Vector3 from, to;
		bool optimize;
		std::vector<Vector3> want;
		// When the clockwise corners give another result: the crossing of
		// a portal taken from its other end rounds differently.
		std::vector<Vector3> want_clockwise;
	} rows[] = {
		// A straight corridor pulls tight to its two ends, with no point on
		// the edges crossed between them.
		{ "corridor", corridor, Vector3(0.5, 0, 0.5), Vector3(3.5, 0, 0.5), true, { Vector3(0.5, 0, 0.5), Vector3(3.5, 0, 0.5) } },
		{ "corridor midpoints", corridor, Vector3(0.5, 0, 0.5), Vector3(3.5, 0, 0.5), false, { Vector3(0.5, 0, 0.5), Vector3(1, 0, 0.5), Vector3(2, 0, 0.5), Vector3(3, 0, 0.5), Vector3(3.5, 0, 0.5) } },
		// Round the inner corner of an L: the corner, then the crossing of
		// the leg from the corner to the end with the portal between.
		// The walk goes from the end back, so the clipped leg is the one
		// at the end, whichever way round.
		{ "ell", ell, Vector3(0.5, 0, 0.25), Vector3(2.75, 0, 2.5), true, { Vector3(0.5, 0, 0.25), Vector3(2, 0, 1), Vector3(2.5, 0, 2), Vector3(2.75, 0, 2.5) },
				{ Vector3(0.5, 0, 0.25), Vector3(2, 0, 1), Vector3(2.50000024f, 0, 2), Vector3(2.75, 0, 2.5) } },
		{ "ell backwards", ell, Vector3(2.75, 0, 2.5), Vector3(0.5, 0, 0.25), true, { Vector3(2.75, 0, 2.5), Vector3(2, 0, 1), Vector3(1, 0, 0.5), Vector3(0.5, 0, 0.25) } },
		// Round the hole of the ring, from below it to the right of it.
		{ "ring", nav_ring, Vector3(0.5, 0, 1.25), Vector3(2.5, 0, 1.25), true, { Vector3(0.5, 0, 1.25), Vector3(1, 0, 1), Vector3(2, 0, 1), Vector3(2.5, 0, 1.25) } },
		// Ends off the mesh start and end at their nearest mesh points; in
		// one polygon the path is just those two.
		{ "one cell", corridor, Vector3(-4, 3, 0.25), Vector3(0.75, -2, 0.75), true, { Vector3(0, 0, 0.25), Vector3(0.75, 0, 0.75) } },
	};
	for (const auto &row : rows) {
		for (bool reverse : { false, true }) {
			SCOPED_TRACE(testing::Message() << row.name << (reverse ? " (clockwise corners)" : ""));
			Navigation n;
			OutputCapture capture;
			n.navmesh_create(nav_cells(row.cells, reverse), Transform());
			EXPECT_EQ(nav_vec(n.get_simple_path(row.from, row.to, row.optimize)), (reverse && !row.want_clockwise.empty()) ? row.want_clockwise : row.want);
			EXPECT_TRUE(capture.errors().empty());
		}
	}
}

TEST_F(NavigationTest, MeshesJoinOnlyOnSnappedSharedEdges) {
	OutputCapture capture;
	EXPECT_EQ(nav->navmesh_create(nav_cells({ Vector2(0, 0) }), Transform()), 1);
	// Moved by 1.009 along x and a hair up: every corner still snaps into
	// the cells of the first mesh's right edge.
	int right = nav->navmesh_create(nav_cells({ Vector2(0, 0) }), Transform(Matrix3(), Vector3(1.009, 0.004, 0)));
	EXPECT_EQ(right, 2);
	EXPECT_EQ(nav_vec(nav->get_simple_path(Vector3(0.5, 0, 0.5), Vector3(1.5, 0, 0.5), false)), (std::vector<Vector3>{ Vector3(0.5, 0, 0.5), Vector3(1, 0, 0.5), Vector3(1.5, 0, 0.5) }));
	// Half a cell along z: a T-junction, not a shared edge.
	nav->navmesh_set_transform(right, Transform(Matrix3(), Vector3(1, 0, 0.5)));
	EXPECT_TRUE(nav_vec(nav->get_simple_path(Vector3(0.5, 0, 0.5), Vector3(1.5, 0, 1.2))).empty());
	// The same transform again changes nothing.
	nav->navmesh_set_transform(right, Transform(Matrix3(), Vector3(1, 0, 0.5)));
	EXPECT_EQ(nav_printed(capture.take()), (std::vector<std::string>{ "LINK", "LINK", "UNLINK", "LINK" }));
	// Back in place they join again; an id is never given twice.
	nav->navmesh_set_transform(right, Transform(Matrix3(), Vector3(1, 0, 0)));
	EXPECT_EQ(nav->get_simple_path(Vector3(0.5, 0, 0.5), Vector3(1.5, 0, 0.5)).size(), 2);
	nav->navmesh_remove(1);
	EXPECT_EQ(nav->navmesh_create(nav_cells({ Vector2(0, 0) }), Transform()), 3);
	EXPECT_EQ(nav->get_simple_path(Vector3(0.5, 0, 0.5), Vector3(1.5, 0, 0.5)).size(), 2);
	EXPECT_TRUE(capture.errors().empty());

	// Snapping takes the lower corner of each 0.01 cell: -0.005 lies in
	// cell -1, and 0.0149 and 0.0101 share cell 1.
	Navigation snap;
	snap.navmesh_create(nav_polygon({ Vector3(-0.005, 0, 0), Vector3(0.0149, 0, 1), Vector3(0.0149, 0, 0) }), Transform());
	snap.navmesh_create(nav_polygon({ Vector3(0.0101, 0, 0), Vector3(0.0101, 0, 1), Vector3(1, 0, 0) }), Transform());
	EXPECT_EQ(snap.get_closest_point(Vector3(-5, 0, 0)), Vector3(-0.01, 0, 0));
	EXPECT_EQ(snap.get_simple_path(Vector3(-0.005, 0, 0.2), Vector3(0.5, 0, 0.2)).size(), 2);
}

TEST_F(NavigationTest, RemovingARefusedThirdPolygonKeepsTheOtherTwoJoined) {
	OutputCapture capture;
	nav->navmesh_create(nav_cells({ Vector2(0, 0), Vector2(1, 0) }), Transform());
	// A copy of the right cell: its left edge is already shared by two.
	int third = nav->navmesh_create(nav_cells({ Vector2(1, 0) }), Transform());
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' C->get().B!=__null ' is true. Continuing..:" });
	EXPECT_EQ(nav_printed(capture.take()), (std::vector<std::string>{ "LINK", "LINK", "1, 0, 0 -> 1, 0, 1" }));
	const std::vector<Vector3> across = { Vector3(0.5, 0, 0.5), Vector3(1, 0, 0.5), Vector3(1.5, 0, 0.5) };
	EXPECT_EQ(nav_vec(nav->get_simple_path(Vector3(0.5, 0, 0.5), Vector3(1.5, 0, 0.5), false)), across);
	nav->navmesh_remove(third);
	// The first mesh's two cells are still joined.
	EXPECT_EQ(nav_vec(nav->get_simple_path(Vector3(0.5, 0, 0.5), Vector3(1.5, 0, 0.5), false)), across);
	EXPECT_TRUE(capture.errors().empty());
}

TEST_F(NavigationTest, BadMeshesAreReportedAndLeftOut) {
	const float nan = NAN;
	const struct {
		const char *name;
		std::vector<Vector3> verts;
		std::vector<std::vector<int> > polys;
		Transform xform;
		std::vector<std::string> errors;
	} rows[] = {
		{ "index past the end", { Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(3, 0, 1) }, { { 0, 1, 3 } }, Transform(), { "Condition ' !valid ' is true. Continuing..:" } },
		{ "negative index", { Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(3, 0, 1) }, { { 0, -1, 2 } }, Transform(), { "Condition ' !valid ' is true. Continuing..:" } },
		// Zero area: a repeated corner, collinear corners, a sliver.
		{ "repeated corner", { Vector3(2, 0, 0), Vector3(3, 0, 0) }, { { 0, 1, 1 } }, Transform(), {} },
		{ "collinear", { Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(4, 0, 0) }, { { 0, 1, 2 } }, Transform(), {} },
		{ "too few corners", { Vector3(2, 0, 0), Vector3(3, 0, 0) }, { {}, { 0 }, { 0, 1 } }, Transform(), {} },
		{ "NaN vertex", { Vector3(nan, 0, 0), Vector3(3, 0, 0), Vector3(3, 0, 1) }, { { 0, 1, 2 } }, Transform(), {} },
		// Every corner snaps to one pinned point: the polygon's three edges
		// share one key, and the third is refused.
		{ "NaN transform", { Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(3, 0, 1) }, { { 0, 1, 2 } }, Transform(Matrix3(), Vector3(nan, 0, 0)), { "Condition ' C->get().B!=__null ' is true. Continuing..:" } },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		Navigation n;
		n.navmesh_create(nav_cells({ Vector2(0, 0), Vector2(1, 0) }), Transform());
		Ref<NavigationMesh> bad = memnew(NavigationMesh);
		DVector<Vector3> verts;
		for (const Vector3 &v : row.verts)
			verts.push_back(v);
		bad->set_vertices(verts);
		for (const auto &p : row.polys) {
			Vector<int> poly;
			for (int i : p)
				poly.push_back(i);
			bad->add_polygon(poly);
		}
		OutputCapture capture;
		int id = n.navmesh_create(bad, row.xform);
		EXPECT_EQ(capture.errors(), row.errors);
		// The good mesh still routes, and the path never goes through the
		// bad polygons, which touch its end edge x = 2.
		EXPECT_EQ(nav_vec(n.get_simple_path(Vector3(0.5, 0, 0.5), Vector3(1.5, 0, 0.5), false)), (std::vector<Vector3>{ Vector3(0.5, 0, 0.5), Vector3(1, 0, 0.5), Vector3(1.5, 0, 0.5) }));
		EXPECT_EQ(n.get_closest_point(Vector3(1.5, 1, 0.5)), Vector3(1.5, 0, 0.5));
		EXPECT_EQ(n.get_simple_path(Vector3(nan, 0, 0), Vector3(1.5, 0, 0.5)).size(), 0);
		EXPECT_EQ(n.get_simple_path(Vector3(0.5, 0, 0.5), Vector3(INFINITY, 0, 0)).size(), 0);
		n.navmesh_remove(id);
		EXPECT_EQ(n.get_simple_path(Vector3(0.5, 0, 0.5), Vector3(1.5, 0, 0.5)).size(), 2);
		EXPECT_EQ(capture.errors(), row.errors);
	}
}

TEST_F(NavigationTest, ANaNUpVectorEndsEveryQuery) {
	// Every winding and funnel test then compares NaN: the walks still end.
	nav->set_up_vector(Vector3(NAN, 0, 0));
	nav->navmesh_create(nav_cells(nav_ring), Transform());
	for (bool optimize : { true, false }) {
		DVector<Vector3> path = nav->get_simple_path(Vector3(0.5, 0, 1.25), Vector3(2.5, 0, 1.25), optimize);
		ASSERT_GE(path.size(), 2);
		EXPECT_EQ(path.get(0), Vector3(0.5, 0, 1.25));
		EXPECT_EQ(path.get(path.size() - 1), Vector3(2.5, 0, 1.25));
	}
	EXPECT_EQ(nav->get_closest_point(Vector3(0.5, 1, 0.5)), Vector3(0.5, 0, 0.5));
}

TEST_F(NavigationTest, AMissingMeshIsReportedAndStaysUnlinked) {
	OutputCapture capture;
	int id = nav->navmesh_create(Ref<NavigationMesh>(), Transform());
	EXPECT_EQ(id, 1);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' nm.navmesh.is_null() ' is true." });
	capture.take();
	// Like a mesh without vertices: moving and removing it find it unlinked.
	nav->navmesh_set_transform(id, Transform(Matrix3(), Vector3(1, 0, 0)));
	nav->navmesh_remove(id);
	int empty = nav->navmesh_create(memnew(NavigationMesh), Transform());
	nav->navmesh_remove(empty);
	nav->navmesh_remove(77);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' !nm.linked ' is true.", "Condition ' nm.navmesh.is_null() ' is true.", "Condition ' !nm.linked ' is true.", "Condition ' !nm.linked ' is true.", "Condition ' !navmesh_map.has(p_id) ' is true." }));
	EXPECT_EQ(nav->get_simple_path(Vector3(), Vector3(1, 0, 0)).size(), 0);
	EXPECT_EQ(nav->get_closest_point(Vector3(1, 2, 3)), Vector3());
	EXPECT_EQ(nav->get_closest_point_normal(Vector3(1, 2, 3)), Vector3());
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(1, 2, 3)), nullptr);
	EXPECT_EQ(nav->get_closest_point_to_segment(Vector3(0, 1, 0), Vector3(0, -1, 0)), Vector3());
}

TEST_F(NavigationTest, ClosestPointsNormalsOwnersAndSegments) {
	Object lower, upper;
	// Two stacked floors, at y = 0 and y = 2; the upper one counter-wound.
	nav->navmesh_create(nav_cells({ Vector2(0, 0) }), Transform(), &lower);
	nav->navmesh_create(nav_cells({ Vector2(0, 0) }, true), Transform(Matrix3(), Vector3(0, 2, 0)), &upper);
	const struct {
		Vector3 point, want, normal;
		Object *owner;
	} rows[] = {
		{ Vector3(0.25, -1, 0.5), Vector3(0.25, 0, 0.5), Vector3(0, 1, 0), &lower },
		{ Vector3(0.25, 1.5, 0.5), Vector3(0.25, 2, 0.5), Vector3(0, -1, 0), &upper },
		{ Vector3(3, 0, -2), Vector3(1, 0, 0), Vector3(0, 1, 0), &lower },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(testing::Message() << row.point.y);
		EXPECT_EQ(nav->get_closest_point(row.point), row.want);
		EXPECT_EQ(nav->get_closest_point_normal(row.point), row.normal);
		EXPECT_EQ(nav->get_closest_point_owner(row.point), row.owner);
	}
	// A segment piercing both floors meets the one nearer its start; one
	// beside the mesh gives the nearest border point, or nothing when only
	// a crossing counts.
	EXPECT_EQ(nav->get_closest_point_to_segment(Vector3(0.5, 3, 0.5), Vector3(0.5, -1, 0.5)), Vector3(0.5, 2, 0.5));
	EXPECT_EQ(nav->get_closest_point_to_segment(Vector3(0.5, -1, 0.5), Vector3(0.5, 3, 0.5)), Vector3(0.5, 0, 0.5));
	EXPECT_EQ(nav->get_closest_point_to_segment(Vector3(3, -1, 0.5), Vector3(3, 0.5, 0.5)), Vector3(1, 0, 0.5));
	EXPECT_EQ(nav->get_closest_point_to_segment(Vector3(3, -1, 0.5), Vector3(3, 0.5, 0.5), true), Vector3());
}

TEST_F(NavigationTest, MeshFromTriangleSurfaces) {
	Ref<Mesh> mesh = memnew(Mesh);
	const auto surface = [&](const std::vector<Vector3> &p_verts, const std::vector<int> &p_indices, Mesh::PrimitiveType p_type) {
		Array arrays;
		arrays.resize(Mesh::ARRAY_MAX);
		DVector<Vector3> v;
		for (const Vector3 &p : p_verts)
			v.push_back(p);
		arrays[Mesh::ARRAY_VERTEX] = v;
		if (!p_indices.empty()) {
			DVector<int> ind;
			for (int i : p_indices)
				ind.push_back(i);
			arrays[Mesh::ARRAY_INDEX] = ind;
		}
		mesh->add_surface(p_type, arrays);
	};
	surface({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 1) }, { 0, 1, 2, 0, 2, 3 }, Mesh::PRIMITIVE_TRIANGLES);
	surface({ Vector3(5, 0, 5), Vector3(6, 0, 5) }, {}, Mesh::PRIMITIVE_TRIANGLES); // no indices
	surface({ Vector3(7, 0, 7), Vector3(8, 0, 7) }, { 0, 1 }, Mesh::PRIMITIVE_LINES);
	// Three vertices, three indices and two more that name no triangle.
	surface({ Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(3, 0, 1) }, { 0, 2, 1, 0, 1 }, Mesh::PRIMITIVE_TRIANGLES);

	Ref<NavigationMesh> nm = nav_cells({ Vector2(4, 4) });
	nm->create_from_mesh(mesh);
	EXPECT_EQ(nm->get_vertices().size(), 7);
	ASSERT_EQ(nm->get_polygon_count(), 3);
	const std::vector<int> want[] = { { 0, 1, 2 }, { 0, 2, 3 }, { 4, 6, 5 } };
	for (int i = 0; i < 3; i++) {
		Vector<int> p = nm->get_polygon(i);
		EXPECT_EQ(std::vector<int>(p.ptr(), p.ptr() + p.size()), want[i]) << i;
	}
	// The stored form gives the same polygons back.
	Ref<NavigationMesh> copy = memnew(NavigationMesh);
	copy->_set_polygons(nm->_get_polygons());
	EXPECT_EQ(copy->get_polygon_count(), 3);
	EXPECT_EQ(copy->get_polygon(2)[1], 6);
	OutputCapture capture;
	EXPECT_EQ(copy->get_polygon(3).size(), 0);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Index p_idx out of size (polygons.size())." });
	// A mesh with no triangle surface leaves the resource empty.
	nm->create_from_mesh(memnew(Mesh));
	EXPECT_EQ(nm->get_vertices().size(), 0);
	EXPECT_EQ(nm->get_polygon_count(), 0);
}

TEST_F(NavigationTest, InstancesRegisterWithTheNavigationAboveThem) {
	OutputCapture capture;
	Navigation *n = memnew(Navigation);
	n->set_translation(Vector3(100, 0, 0));
	root()->add_child(n);
	Spatial *holder = memnew(Spatial);
	holder->set_translation(Vector3(0, 0, 5));
	n->add_child(holder);
	NavigationMeshInstance *inst = memnew(NavigationMeshInstance);
	inst->set_navigation_mesh(nav_cells({ Vector2(0, 0) }));
	holder->add_child(inst);
	// Placed by the transform relative to the Navigation, owned by the node.
	EXPECT_EQ(n->get_closest_point(Vector3(0.5, 1, 5.5)), Vector3(0.5, 0, 5.5));
	EXPECT_EQ(n->get_closest_point_owner(Vector3(0.5, 1, 5.5)), inst);
	EXPECT_EQ(nav_printed(capture.take()), std::vector<std::string>{ "LINK" });

	// The Navigation moving changes no relative transform: nothing relinks.
	n->set_translation(Vector3(50, 0, 0));
	tree->iteration(0.1);
	mq->flush();
	EXPECT_EQ(nav_printed(capture.take()), std::vector<std::string>());
	holder->set_translation(Vector3(0, 0, 7));
	tree->iteration(0.1);
	mq->flush();
	EXPECT_EQ(n->get_closest_point(Vector3(0.5, 1, 7.5)), Vector3(0.5, 0, 7.5));
	EXPECT_EQ(nav_printed(capture.take()), (std::vector<std::string>{ "UNLINK", "LINK" }));

	// The same mesh again does nothing; disabling withdraws it, enabling
	// registers it anew; leaving the tree withdraws it.
	inst->set_navigation_mesh(inst->get_navigation_mesh());
	inst->set_enabled(false);
	EXPECT_EQ(n->get_closest_point_owner(Vector3()), nullptr);
	inst->set_enabled(true);
	EXPECT_EQ(n->get_closest_point_owner(Vector3()), inst);
	inst->set_navigation_mesh(nav_cells({ Vector2(3, 0) }));
	EXPECT_EQ(n->get_closest_point(Vector3(3.5, 1, 7.5)), Vector3(3.5, 0, 7.5));
	holder->remove_child(inst);
	EXPECT_EQ(n->get_closest_point_owner(Vector3()), nullptr);
	EXPECT_EQ(nav_printed(capture.take()), (std::vector<std::string>{ "UNLINK", "LINK", "UNLINK", "LINK", "UNLINK" }));

	// Below a plain Node the Navigation is not found; outside the tree
	// enabling only stores the flag.
	Node *plain = memnew(Node);
	n->add_child(plain);
	inst->set_enabled(false);
	inst->set_enabled(true);
	plain->add_child(inst);
	EXPECT_EQ(n->get_closest_point_owner(Vector3()), nullptr);
	EXPECT_TRUE(capture.errors().empty());
	EXPECT_EQ(nav_printed(capture.take()), std::vector<std::string>());
	root()->remove_child(n);
	memdelete(n);
}

TEST_F(NavigationTest, ScenesRoundTripThroughBothFormats) {
	varlo_test::ScratchProject project;
	ASSERT_TRUE(project.make("varlo_navigation_3d", false));
	Navigation *level = memnew(Navigation);
	level->set_name("Level");
	level->set_up_vector(Vector3(0, 0, 1));
	NavigationMeshInstance *inst = memnew(NavigationMeshInstance);
	inst->set_name("Floor");
	inst->set_translation(Vector3(0, 0, 5));
	level->add_child(inst);
	inst->set_owner(level);
	Ref<NavigationMesh> nm = nav_cells({ Vector2(0, 0), Vector2(1, 0) });
	inst->set_navigation_mesh(nm);
	NavigationMeshInstance *off = memnew(NavigationMeshInstance);
	off->set_name("Off");
	off->set_enabled(false);
	level->add_child(off);
	off->set_owner(level);
	Ref<PackedScene> scene = memnew(PackedScene);
	ASSERT_EQ(scene->pack(level), OK);
	memdelete(level);

	for (const char *path : { "res://level.scn", "res://level.xml" }) {
		SCOPED_TRACE(path);
		{
			OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, scene), OK);
		}
		Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid());
		Navigation *copy = Object::cast_to<Navigation>(loaded->instance());
		ASSERT_NE(copy, nullptr);
		EXPECT_EQ(copy->get_up_vector(), Vector3(0, 0, 1));
		NavigationMeshInstance *floor = Object::cast_to<NavigationMeshInstance>(copy->get_node(NodePath("Floor")));
		ASSERT_NE(floor, nullptr);
		EXPECT_TRUE(floor->is_enabled());
		EXPECT_FALSE(Object::cast_to<NavigationMeshInstance>(copy->get_node(NodePath("Off")))->is_enabled());
		Ref<NavigationMesh> m = floor->get_navigation_mesh();
		ASSERT_TRUE(m.is_valid());
		EXPECT_EQ(nav_vec(m->get_vertices()), nav_vec(nm->get_vertices()));
		ASSERT_EQ(m->get_polygon_count(), 2);
		EXPECT_EQ(m->get_polygon(1)[3], 7);
		// In a tree the loaded mesh registers and routes as the original.
		OutputCapture capture;
		copy->set_up_vector(Vector3(0, 1, 0));
		root()->add_child(copy);
		EXPECT_EQ(nav_vec(copy->get_simple_path(Vector3(0.5, 0, 5.5), Vector3(1.5, 0, 5.5), false)), (std::vector<Vector3>{ Vector3(0.5, 0, 5.5), Vector3(1, 0, 5.5), Vector3(1.5, 0, 5.5) }));
		root()->remove_child(copy);
		memdelete(copy);
		EXPECT_TRUE(capture.errors().empty());
	}
	project.release();
}

} // namespace
