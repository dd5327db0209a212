/*************************************************************************/
/*  test_mesh_geometry.cpp                                               */
/*************************************************************************/
// Geometry derived from a Mesh: the outline, the cached triangle mesh and
// its faces, and a surface built from convex mesh data.
#include "scene/resources/mesh.h"

#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Without indices the index slot stays nil and the surface is plain. Several tests rely on the
// difference, since plain and indexed surfaces take different ways into the merged triangles.
Array geometry_test_arrays(const std::vector<Vector3> &p_vertices, const std::vector<int> &p_indices = {}) {
	Array a;
	a.resize(Mesh::ARRAY_MAX);
	DVector<Vector3> v;
	for (const Vector3 &p : p_vertices)
		v.push_back(p);
	a[Mesh::ARRAY_VERTEX] = v;
	if (!p_indices.empty()) {
		DVector<int> idx;
		for (int i : p_indices)
			idx.push_back(i);
		a[Mesh::ARRAY_INDEX] = idx;
	}
	return a;
}

std::vector<Vector3> geometry_test_vertices(const Ref<Mesh> &p_mesh, int p_surface) {
	DVector<Vector3> v = p_mesh->surface_get_arrays(p_surface)[Mesh::ARRAY_VERTEX];
	std::vector<Vector3> out;
	for (int i = 0; i < v.size(); i++)
		out.push_back(v[i]);
	return out;
}

// A surface without an index list gives an empty vector, so comparing with a literal list also
// checks that the outline is indexed.
std::vector<int> geometry_test_indices(const Ref<Mesh> &p_mesh, int p_surface) {
	DVector<int> v = p_mesh->surface_get_arrays(p_surface)[Mesh::ARRAY_INDEX];
	std::vector<int> out;
	for (int i = 0; i < v.size(); i++)
		out.push_back(v[i]);
	return out;
}

class MeshGeometry : public ::testing::Test {
protected:
	FakeVisualServer *vs = nullptr;
	Ref<Mesh> mesh;

	void SetUp() override {
		vs = memnew(FakeVisualServer);
		mesh = Ref<Mesh>(memnew(Mesh));
	}
	// The mesh is released while the server that knows its RID is still there.
	void TearDown() override {
		mesh = Ref<Mesh>();
		memdelete(vs);
	}
};

TEST_F(MeshGeometry, OutlineOfOneTriangleMovesAlongItsNormalAndReversesIt) {
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, geometry_test_arrays({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	struct Row {
		float margin;
		std::vector<Vector3> moved;
	};
	// The normal is (c - a) x (b - a) = (0, 1, 0) x (1, 0, 0) = (0, 0, -1), so a margin of 0.5
	// takes z from 0 to -0.5. A margin of 0 leaves the points in place, yet the winding is still
	// reversed, from 0, 1, 2 to 0, 2, 1.
	const Row rows[] = {
		{ 0.5f, { Vector3(0, 0, -0.5), Vector3(1, 0, -0.5), Vector3(0, 1, -0.5) } },
		{ 0.0f, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.margin);
		Ref<Mesh> outline = mesh->create_outline(r.margin);
		ASSERT_TRUE(outline.is_valid());
		ASSERT_EQ(outline->get_surface_count(), 1);
		EXPECT_EQ(geometry_test_vertices(outline, 0), r.moved);
		EXPECT_EQ(geometry_test_indices(outline, 0), (std::vector<int>{ 0, 2, 1 }));
	}
}

TEST_F(MeshGeometry, OutlineSmoothsSharedPositions) {
	// Three faces of a corner at the origin, normals -x, -y, -z.
	const Vector3 o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
	// The origin is entered three times, as vertices 0, 3 and 6, once for each face. The three
	// normals add up to (-1, -1, -1), which normalized is about -0.577 on each axis, and with a
	// margin of 1 that is where the origin lands.
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, geometry_test_arrays({ o, y, z, o, z, x, o, x, y }));
	Ref<Mesh> outline = mesh->create_outline(1.0f);
	ASSERT_TRUE(outline.is_valid());
	const std::vector<Vector3> v = geometry_test_vertices(outline, 0);
	Vector3 along = Vector3(-1, -1, -1);
	along.normalize();
	EXPECT_NEAR(v[0].x, along.x, 1e-6);
	EXPECT_NEAR(v[0].y, along.y, 1e-6);
	EXPECT_NEAR(v[0].z, along.z, 1e-6);
	// The copies are compared exactly, without the tolerance used above: they must move by the
	// same vector, or the outline would open at the corner.
	EXPECT_EQ(v[0], v[3]);
	EXPECT_EQ(v[0], v[6]);
}

TEST_F(MeshGeometry, OutlineMergesOnlyTriangleSurfaces) {
	mesh->add_surface(Mesh::PRIMITIVE_LINES, geometry_test_arrays({ Vector3(5, 5, 5), Vector3(6, 6, 6) }));
	const std::vector<Vector3> quad = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) };
	// Each quad adds four vertices, so the indices of the second are shifted by 4. Its triangle 0,
	// 1, 2 becomes 4, 5, 6 and is written reversed as 4, 6, 5. The line surface adds neither
	// vertices nor indices, or the numbers would start higher.
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, geometry_test_arrays(quad, { 0, 1, 2, 0, 2, 3 }));
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, geometry_test_arrays(quad, { 0, 1, 2, 0, 2, 3 }));
	Ref<Mesh> outline = mesh->create_outline(0.0f);
	ASSERT_TRUE(outline.is_valid());
	EXPECT_EQ(geometry_test_vertices(outline, 0).size(), 8u);
	EXPECT_EQ(geometry_test_indices(outline, 0), (std::vector<int>{ 0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6 }));
}

TEST_F(MeshGeometry, OutlineRefusals) {
	{
		// Each refusal has its own capture, so its error is not counted with those of the next
		// case. Here the mesh has no surface at all, while in the next one it has a surface but no
		// triangles.
		OutputCapture capture;
		EXPECT_TRUE(mesh->create_outline(1.0f).is_null());
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !vc ' is true. returned: Ref<Mesh>()" });
	}
	mesh->add_surface(Mesh::PRIMITIVE_LINES, geometry_test_arrays({ Vector3(), Vector3(1, 0, 0) }));
	{
		OutputCapture capture;
		EXPECT_TRUE(mesh->create_outline(1.0f).is_null());
		EXPECT_EQ(capture.errors().size(), 1u);
	}
	// An indexed and a plain surface merge into four plain vertices: no
	// whole triangles, refused rather than read past the end.
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, geometry_test_arrays({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }, { 0, 1, 2 }));
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, geometry_test_arrays({ Vector3(9, 0, 0) }));
	{
		OutputCapture capture;
		EXPECT_TRUE(mesh->create_outline(1.0f).is_null());
		EXPECT_EQ(capture.errors().size(), 1u);
	}
	// The three calls are the three surfaces added by this test itself.
	EXPECT_EQ(vs->count("mesh_add_surface"), 3); // no outline mesh got a surface
}

TEST_F(MeshGeometry, TriangleMeshIsCachedUntilTheSurfacesChange) {
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, geometry_test_arrays({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	mesh->add_surface(Mesh::PRIMITIVE_LINE_STRIP, geometry_test_arrays({ Vector3(4, 4, 4), Vector3(5, 5, 5) }));
	Ref<TriangleMesh> tm = mesh->generate_triangle_mesh();
	ASSERT_TRUE(tm.is_valid());
	// The line strip gives no faces, so the single triangle is the whole result.
	EXPECT_EQ(mesh->get_faces().size(), 1);
	EXPECT_EQ(mesh->generate_triangle_mesh(), tm);
	// Removing the strip leaves the triangles as they were, but any change to the surface list
	// drops the cache. Since tm still holds the old object, the new one cannot have the same
	// address, and the comparison below means what it says.
	mesh->surface_remove(1);
	EXPECT_NE(mesh->generate_triangle_mesh(), tm);

	Ref<Mesh> four = memnew(Mesh);
	// Four plain vertices are not a whole number of triangles, so no triangle mesh is made, and
	// get_faces() must cope with the null result and return an empty list.
	four->add_surface(Mesh::PRIMITIVE_TRIANGLES, geometry_test_arrays({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0) }));
	EXPECT_TRUE(four->generate_triangle_mesh().is_null());
	EXPECT_EQ(four->get_faces().size(), 0);
}

TEST_F(MeshGeometry, SurfaceFromConvexMeshData) {
	// The argument holds half sizes, so the box runs from (-1, -2, -3) to (1, 2, 3) and measures
	// (2, 4, 6). Six faces of two triangles with three vertices each make the 36 vertices expected
	// below.
	Geometry::MeshData cube = Geometry::build_convex_mesh(Geometry::build_box_planes(Vector3(1, 2, 3)));
	mesh->add_surface_from_mesh_data(cube);
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ(mesh->surface_get_array_len(0), 36);
	EXPECT_EQ(mesh->surface_get_primitive_type(0), Mesh::PRIMITIVE_TRIANGLES);
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)));

	// Data without one whole triangle makes no server surface, so none is
	// recorded either.
	Geometry::MeshData empty;
	// One vertex and no face: the data is not empty, but it yields no triangle. The count of 1
	// below is the cube's surface, both in the mesh and on the server.
	empty.vertices.push_back(Vector3(7, 7, 7));
	OutputCapture capture;
	mesh->add_surface_from_mesh_data(empty);
	EXPECT_EQ(capture.errors().size(), 1u);
	EXPECT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ((int)vs->surfaces(mesh->get_rid()).size(), 1);
}

} // namespace
