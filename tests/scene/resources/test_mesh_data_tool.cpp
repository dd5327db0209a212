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
	std::vector<int> at0 = mdt_list(tool->get_vertex_edges(0));
	std::sort(at0.begin(), at0.end());
	EXPECT_EQ(at0, (std::vector<int>{ 0, 2, 4 }));
	EXPECT_EQ(tool->get_edge_vertex(0, 0), 0);
	EXPECT_EQ(tool->get_edge_vertex(0, 1), 2);
	EXPECT_EQ(tool->get_face_edge(0, 1), 1); // 2 -> 1
	EXPECT_EQ(tool->get_face_normal(0), Vector3(0, 0, 1));
}

TEST_F(MeshDataToolTest, PlainSurfaceGetsOwnVerticesPerTriangle) {
	add({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }, {});
	ASSERT_EQ(tool->create_from_surface(mesh, 0), OK);
	EXPECT_EQ(tool->get_edge_count(), 6);
	for (int e = 0; e < 6; e++)
		EXPECT_EQ(tool->get_edge_faces(e).size(), 1);
	ASSERT_EQ(tool->commit_to_surface(mesh), OK);
	DVector<int> idx = mesh->surface_get_arrays(1)[Mesh::ARRAY_INDEX];
	ASSERT_EQ(idx.size(), 6);
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(idx[i], i);
}

TEST_F(MeshDataToolTest, SetterWidensTheFormatAndCommitWritesEveryVertex) {
	add(mdt_tetra, mdt_tetra_faces);
	ASSERT_EQ(tool->create_from_surface(mesh, 0), OK);
	EXPECT_EQ(tool->get_format() & Mesh::ARRAY_FORMAT_NORMAL, 0);
	tool->set_vertex_normal(2, Vector3(0, 1, 0));
	EXPECT_NE(tool->get_format() & Mesh::ARRAY_FORMAT_NORMAL, 0);
	Vector<int> bones;
	bones.push_back(2);
	tool->set_vertex_bones(1, bones); // fewer than four: the rest are 0
	Ref<FixedMaterial> m = memnew(FixedMaterial);
	tool->set_material(m);
	ASSERT_EQ(tool->commit_to_surface(mesh), OK);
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
	EXPECT_EQ(b[4], 2.0f);
	EXPECT_EQ(b[5], 0.0f);
}

TEST_F(MeshDataToolTest, RefusedSurfacesLeaveTheToolAsItWas) {
	add(mdt_tetra, mdt_tetra_faces);
	add({ Vector3(), Vector3(1, 0, 0) }, {}, Mesh::PRIMITIVE_LINES);
	ASSERT_EQ(tool->create_from_surface(mesh, 0), OK);
	tool->set_vertex_meta(0, "kept");
	OutputCapture capture;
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

// A server whose surface 0 comes back with the arrays set here, whatever
// was added: the tool must not trust what the server hands it.
class MeshDataToolLyingServer : public FakeVisualServer {
public:
	Array arrays;
	Array mesh_get_surface_arrays(RID p_mesh, int p_surface) override {
		FakeVisualServer::mesh_get_surface_arrays(p_mesh, p_surface);
		return arrays;
	}
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) override {
		uint32_t format = 0;
		for (int i = 0; i < arrays.size(); i++)
			format |= arrays[i].get_type() == Variant::NIL ? 0 : 1 << i;
		return format;
	}
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) override {
		return DVector<int>(arrays[Mesh::ARRAY_INDEX]).size();
	}
};

TEST(MeshDataToolBadArrays, RefusedWithoutReadingPastThem) {
	MeshDataToolLyingServer *vs = memnew(MeshDataToolLyingServer);
	{
		Ref<Mesh> mesh = memnew(Mesh);
		Array good;
		good.resize(Mesh::ARRAY_MAX);
		DVector<Vector3> v;
		v.push_back(Vector3());
		v.push_back(Vector3(1, 0, 0));
		v.push_back(Vector3(0, 1, 0));
		good[Mesh::ARRAY_VERTEX] = v;
		mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, good);
		Ref<MeshDataTool> tool = memnew(MeshDataTool);

		struct Row {
			const char *what;
			int slot;
			Variant value;
		};
		DVector<Vector3> one_normal;
		one_normal.push_back(Vector3(0, 0, 1));
		DVector<float> short_tangents;
		short_tangents.resize(5);
		DVector<int> far_index;
		far_index.push_back(0);
		far_index.push_back(1);
		far_index.push_back(7);
		DVector<int> two_indices;
		two_indices.push_back(0);
		two_indices.push_back(1);
		const Row rows[] = {
			{ "one normal for three vertices", Mesh::ARRAY_NORMAL, one_normal },
			{ "tangents short of four per vertex", Mesh::ARRAY_TANGENT, short_tangents },
			{ "an index past the vertices", Mesh::ARRAY_INDEX, far_index },
			{ "no whole triangle", Mesh::ARRAY_INDEX, two_indices },
		};
		for (const Row &r : rows) {
			SCOPED_TRACE(r.what);
			vs->arrays = good;
			vs->arrays[r.slot] = r.value;
			OutputCapture capture;
			EXPECT_EQ(tool->create_from_surface(mesh, 0), ERR_INVALID_DATA);
			EXPECT_EQ(capture.errors().size(), 1u);
			EXPECT_EQ(tool->get_vertex_count(), 0);
		}
		// The triangle mesh refuses an index that names no vertex.
		vs->arrays = good;
		vs->arrays[Mesh::ARRAY_INDEX] = far_index;
		OutputCapture capture;
		EXPECT_TRUE(mesh->generate_triangle_mesh().is_null());
		EXPECT_EQ(capture.errors().size(), 1u);
	}
	memdelete(vs);
}

} // namespace
