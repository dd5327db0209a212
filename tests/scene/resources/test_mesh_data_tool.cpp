/*************************************************************************/
/*  test_mesh_data_tool.cpp                                              */
/*************************************************************************/
// MeshDataTool: adjacency of hand-worked surfaces, accessors widening the
// format, commits, and refusals that leave the tool as it was.
#include "scene/resources/mesh_data_tool.h"

#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Copies into a std::vector, which can be compared with a literal list in one check and is printed
// element by element when it fails.
std::vector<int> mdt_list(const Vector<int> &p_list) {
	std::vector<int> out;
	for (int i = 0; i < p_list.size(); i++)
		out.push_back(p_list[i]);
	return out;
}

class MeshDataToolTest : public ::testing::Test {
protected:
	FakeVisualServer *vs = nullptr;
	Ref<Mesh> mesh;
	Ref<MeshDataTool> tool;

	void SetUp() override {
		vs = memnew(FakeVisualServer);
		mesh = Ref<Mesh>(memnew(Mesh));
		tool = Ref<MeshDataTool>(memnew(MeshDataTool));
	}
	// The tool may hold a reference to a material and the mesh has its own RID, so both are
	// dropped before the server they were made against.
	void TearDown() override {
		tool = Ref<MeshDataTool>();
		mesh = Ref<Mesh>();
		memdelete(vs);
	}
	// A surface of the given positions and, when not empty, indices.
	void add(const std::vector<Vector3> &p_v, const std::vector<int> &p_i, Mesh::PrimitiveType p_primitive = Mesh::PRIMITIVE_TRIANGLES) {
		Array a;
		a.resize(Mesh::ARRAY_MAX);
		DVector<Vector3> v;
		for (const Vector3 &p : p_v)
			v.push_back(p);
		a[Mesh::ARRAY_VERTEX] = v;
		// Without indices the slot stays nil, which makes a plain surface: each three vertices in
		// a row form a triangle.
		if (!p_i.empty()) {
			DVector<int> idx;
			for (int i : p_i)
				idx.push_back(i);
			a[Mesh::ARRAY_INDEX] = idx;
		}
		mesh->add_surface(p_primitive, a);
	}
};

// A tetrahedron, closed and consistently wound.
const std::vector<Vector3> mdt_tetra = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
// Each side is walked once in each direction, for example 1 -> 3 in face 1 and 3 -> 1 in face 3.
// The twelve sides therefore pair up into six edges.
const std::vector<int> mdt_tetra_faces = { 0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3 };

TEST_F(MeshDataToolTest, ClosedMeshEdgesHaveTwoFacesEach) {
	add(mdt_tetra, mdt_tetra_faces);
	ASSERT_EQ(tool->create_from_surface(mesh, 0), OK);
	EXPECT_EQ(tool->get_vertex_count(), 4);
	EXPECT_EQ(tool->get_face_count(), 4);
	EXPECT_EQ(tool->get_edge_count(), 6);
	for (int e = 0; e < 6; e++)
		EXPECT_EQ(tool->get_edge_faces(e).size(), 2) << e;
	// Vertex 0 is a corner of faces 0, 1, 2, and each edge at it is named once.
	EXPECT_EQ(mdt_list(tool->get_vertex_faces(0)), (std::vector<int>{ 0, 1, 2 }));
	// Edges are numbered as the faces first meet them: face 0 gives 0-2, 2-1 and 1-0 as edges 0, 1
	// and 2, and face 1 adds 1-3 and 3-0 as 3 and 4. Vertex 0 lies on 0, 2 and 4. The list is
	// sorted because its order is not what is tested.
	std::vector<int> at0 = mdt_list(tool->get_vertex_edges(0));
	std::sort(at0.begin(), at0.end());
	EXPECT_EQ(at0, (std::vector<int>{ 0, 2, 4 }));
	EXPECT_EQ(tool->get_edge_vertex(0, 0), 0);
	EXPECT_EQ(tool->get_edge_vertex(0, 1), 2);
	EXPECT_EQ(tool->get_face_edge(0, 1), 1); // 2 -> 1
	// For corners a, b, c the normal is (c - a) x (b - a). Face 0 has corners 0, 2, 1, which gives
	// (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
	EXPECT_EQ(tool->get_face_normal(0), Vector3(0, 0, 1));
}

TEST_F(MeshDataToolTest, PlainSurfaceGetsOwnVerticesPerTriangle) {
	// Vertices 3 and 4 repeat the positions of 0 and 1, but adjacency goes by vertex index and not
	// by position. The side the two triangles seem to share therefore counts as two edges with one
	// face each.
	add({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }, {});
	ASSERT_EQ(tool->create_from_surface(mesh, 0), OK);
	EXPECT_EQ(tool->get_edge_count(), 6);
	for (int e = 0; e < 6; e++)
		EXPECT_EQ(tool->get_edge_faces(e).size(), 1);
	ASSERT_EQ(tool->commit_to_surface(mesh), OK);
	// The commit adds a new surface after the source, here number 1, and writes an index list even
	// though the source had none.
	DVector<int> idx = mesh->surface_get_arrays(1)[Mesh::ARRAY_INDEX];
	ASSERT_EQ(idx.size(), 6);
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(idx[i], i);
}

TEST_F(MeshDataToolTest, SetterWidensTheFormatAndCommitWritesEveryVertex) {
	add(mdt_tetra, mdt_tetra_faces);
	ASSERT_EQ(tool->create_from_surface(mesh, 0), OK);
	EXPECT_EQ(tool->get_format() & Mesh::ARRAY_FORMAT_NORMAL, 0);
	// Setting one normal turns the normal bit on for the whole surface, so the commit must write a
	// normal for each of the four vertices. Those not set come out as zero vectors.
	tool->set_vertex_normal(2, Vector3(0, 1, 0));
	EXPECT_NE(tool->get_format() & Mesh::ARRAY_FORMAT_NORMAL, 0);
	Vector<int> bones;
	bones.push_back(2);
	tool->set_vertex_bones(1, bones); // fewer than four: the rest are 0
	Ref<FixedMaterial> m = memnew(FixedMaterial);
	tool->set_material(m);
	ASSERT_EQ(tool->commit_to_surface(mesh), OK);
	// A commit leaves the tool's data in place, so a second one adds another full surface. With
	// the source that makes three, and the last must carry the material too.
	ASSERT_EQ(tool->commit_to_surface(mesh), OK);
	ASSERT_EQ(mesh->get_surface_count(), 3);
	EXPECT_EQ(mesh->surface_get_material(2), m);
	const Array a = mesh->surface_get_arrays(1);
	DVector<Vector3> n = a[Mesh::ARRAY_NORMAL];
	ASSERT_EQ(n.size(), 4);
	EXPECT_EQ(n[0], Vector3());
	EXPECT_EQ(n[2], Vector3(0, 1, 0));
	DVector<float> b = a[Mesh::ARRAY_BONES];
	ASSERT_EQ(b.size(), 16);
	// Bones are stored four to a vertex, 4 * 4 = 16 values in all, so vertex 1 starts at entry 4.
	// Its second bone was not given and is filled with 0.
	EXPECT_EQ(b[4], 2.0f);
	EXPECT_EQ(b[5], 0.0f);
}

TEST_F(MeshDataToolTest, RefusedSurfacesLeaveTheToolAsItWas) {
	add(mdt_tetra, mdt_tetra_faces);
	add({ Vector3(), Vector3(1, 0, 0) }, {}, Mesh::PRIMITIVE_LINES);
	ASSERT_EQ(tool->create_from_surface(mesh, 0), OK);
	// The meta value lives only in the tool, not in the mesh, so it would be lost if a refused
	// load cleared the records before checking its arguments.
	tool->set_vertex_meta(0, "kept");
	OutputCapture capture;
	// Three separate grounds for refusal: no mesh, a surface that is not made of triangles, and an
	// index past the two surfaces.
	EXPECT_EQ(tool->create_from_surface(Ref<Mesh>(), 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(tool->create_from_surface(mesh, 1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(tool->create_from_surface(mesh, 7), ERR_INVALID_PARAMETER);
	EXPECT_EQ(tool->get_vertex_meta(0), Variant("kept"));
	EXPECT_EQ(tool->get_face_count(), 4);
}

TEST_F(MeshDataToolTest, EmptyToolCommitsNothingAndSaysSo) {
	OutputCapture capture;
	EXPECT_EQ(tool->commit_to_surface(mesh), ERR_INVALID_DATA);
	EXPECT_EQ(mesh->get_surface_count(), 0);
	EXPECT_EQ(vs->count("mesh_add_surface"), 0);
	EXPECT_EQ(capture.errors().size(), 1u);
}

TEST_F(MeshDataToolTest, BadRecordIndices) {
	add(mdt_tetra, mdt_tetra_faces);
	ASSERT_EQ(tool->create_from_surface(mesh, 0), OK);
	// The tetrahedron has four vertices and four faces, so 4 is the first bad index for both, and
	// an edge has only ends 0 and 1. The messages must come in the order of the calls, with the
	// setter reporting like the getters.
	OutputCapture capture;
	EXPECT_EQ(tool->get_vertex(4), Vector3());
	EXPECT_EQ(tool->get_edge_vertex(0, 2), -1);
	EXPECT_EQ(tool->get_face_vertex(4, 0), -1);
	EXPECT_EQ(tool->get_face_normal(-1), Vector3());
	tool->set_vertex(4, Vector3(1, 1, 1));
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{
										"Index p_idx out of size (vertices.size()).",
										"Index p_vertex out of size (2).",
										"Index p_face out of size (faces.size()).",
										"Index p_face out of size (faces.size()).",
										"Index p_idx out of size (vertices.size()).",
								}));
}

} // namespace
