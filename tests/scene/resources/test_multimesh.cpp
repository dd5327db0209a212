/*************************************************************************/
/*  test_multimesh.cpp                                                   */
/*************************************************************************/
// MultiMesh over a server double that keeps its instances: the generated
// box, the stored arrays and their checks, and the resource through the
// binary and XML formats under its own extension.

#include "scene/resources/multimesh.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/surface_tool.h"
#include "scene/scene_test_types.h"
#include "servers/fake_visual_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Keeps every multimesh's instances, as the real server does.
class MultiMeshServer : public FakeVisualServer {
public:
	struct Instances {
		std::vector<Transform> xforms;
		std::vector<Color> colors;
		AABB aabb;
		// Counts box updates, so a test can tell a call that sent nothing from one that sent the
		// same box again.
		int aabb_sets = 0;
	};
	// Keyed by RID id. Access goes through operator[], so an id not seen before gets an empty
	// record and a count of 0 instead of an error.
	std::map<uint32_t, Instances> mm;

	void multimesh_set_instance_count(RID p_multimesh, int p_count) override {
		mm[p_multimesh.get_id()].xforms.resize(p_count);
		mm[p_multimesh.get_id()].colors.resize(p_count);
	}
	int multimesh_get_instance_count(RID p_multimesh) override { return (int)mm[p_multimesh.get_id()].xforms.size(); }
	void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) override { mm[p_multimesh.get_id()].xforms.at(p_index) = p_transform; }
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) override { return mm[p_multimesh.get_id()].xforms.at(p_index); }
	void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) override { mm[p_multimesh.get_id()].colors.at(p_index) = p_color; }
	Color multimesh_instance_get_color(RID p_multimesh, int p_index) override { return mm[p_multimesh.get_id()].colors.at(p_index); }
	void multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) override {
		mm[p_multimesh.get_id()].aabb = p_aabb;
		mm[p_multimesh.get_id()].aabb_sets++;
	}
};

class MultiMeshTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	MultiMeshServer *vs = nullptr;
	Ref<MultiMesh> mm;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_multimesh", false));
		scene_test_register_tree_types();
		// The server has to exist before the multimesh takes its RID; TearDown goes the other way
		// and drops the multimesh first.
		vs = memnew(MultiMeshServer);
		mm = Ref<MultiMesh>(memnew(MultiMesh));
	}
	void TearDown() override {
		mm = Ref<MultiMesh>();
		memdelete(vs);
		project.release();
	}

	// A mesh whose box is (0, 0, 0) to p_size.
	static Ref<Mesh> box_mesh(const Vector3 &p_size) {
		Ref<SurfaceTool> st = memnew(SurfaceTool);
		st->begin(Mesh::PRIMITIVE_TRIANGLES);
		st->add_vertex(Vector3());
		// The far corner alone stretches the box to p_size, as long as no component is negative;
		// the next vertex just completes the triangle.
		st->add_vertex(p_size);
		st->add_vertex(Vector3(p_size.x, 0, 0));
		return st->commit();
	}

	MultiMeshServer::Instances &server() { return vs->mm[mm->get_rid().get_id()]; }
};

TEST_F(MultiMeshTest, GeneratedBoxHoldsEveryInstance) {
	OutputCapture capture;
	mm->set_aabb(AABB(Vector3(1, 1, 1), Vector3(2, 2, 2)));
	// With no mesh set, generating reports one error and leaves the box alone: the update count
	// stays at the 1 made by set_aabb.
	mm->generate_aabb();
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' mesh.is_null() ' is true." });
	EXPECT_EQ(mm->get_aabb(), AABB(Vector3(1, 1, 1), Vector3(2, 2, 2)));
	EXPECT_EQ(server().aabb_sets, 1);

	mm->set_mesh(box_mesh(Vector3(1, 2, 3)));
	// A mesh with zero instances is no error: the result is the empty box, and it is sent to the
	// server, raising the update count to 2.
	mm->generate_aabb();
	EXPECT_EQ(mm->get_aabb(), AABB());
	EXPECT_EQ(server().aabb, AABB());
	EXPECT_EQ(server().aabb_sets, 2);

	// A quarter turn about y: x axis (0, 0, -1), z axis (1, 0, 0).
	mm->set_instance_count(1);
	Transform turn;
	turn.basis.set_axis(0, Vector3(0, 0, -1));
	turn.basis.set_axis(1, Vector3(0, 1, 0));
	turn.basis.set_axis(2, Vector3(1, 0, 0));
	mm->set_instance_transform(0, turn);
	// The turn takes a point (x, y, z) to (z, y, -x), so the mesh box (0, 0, 0) to (1, 2, 3)
	// becomes (0, 0, -1) to (3, 2, 0): position (0, 0, -1), size (3, 2, 1).
	mm->generate_aabb();
	EXPECT_EQ(mm->get_aabb(), AABB(Vector3(0, 0, -1), Vector3(3, 2, 1)));

	mm->set_mesh(box_mesh(Vector3(1, 1, 1)));
	mm->set_instance_count(2);
	// Raising the count keeps the quarter turn in instance 0, so it is reset here. The unit boxes
	// then span x 0 to 1 and 10 to 11, which merge into a box 11 wide.
	mm->set_instance_transform(0, Transform());
	mm->set_instance_transform(1, Transform(Matrix3(), Vector3(10, 0, 0)));
	mm->generate_aabb();
	EXPECT_EQ(mm->get_aabb(), AABB(Vector3(), Vector3(11, 1, 1)));
	EXPECT_EQ(server().aabb, mm->get_aabb());
}

TEST_F(MultiMeshTest, TransformAndColorArrays) {
	EXPECT_EQ(mm->get("transform_array").operator DVector<Vector3>().size(), 0);
	EXPECT_EQ(mm->get("color_array").operator DVector<Color>().size(), 0);
	OutputCapture capture;
	mm->set("transform_array", DVector<Vector3>());
	mm->set("color_array", DVector<Color>());
	EXPECT_TRUE(capture.errors().empty());

	mm->set_instance_count(2);
	Transform t;
	t.basis = Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9);
	t.origin = Vector3(10, 11, 12);
	mm->set_instance_transform(0, t);
	DVector<Vector3> arr = mm->get("transform_array");
	// Four vectors per instance: the three matrix rows, then the origin. Instance i starts at 4 *
	// i, so vector 4 is the first row of instance 1, still identity.
	ASSERT_EQ(arr.size(), 8);
	EXPECT_EQ(arr.get(0), Vector3(1, 2, 3));
	EXPECT_EQ(arr.get(1), Vector3(4, 5, 6));
	EXPECT_EQ(arr.get(2), Vector3(7, 8, 9));
	EXPECT_EQ(arr.get(3), Vector3(10, 11, 12));
	EXPECT_EQ(arr.get(4), Vector3(1, 0, 0));

	// Nine vectors for two instances: the ninth is ignored. Seven: refused.
	DVector<Vector3> nine;
	for (int i = 0; i < 9; i++)
		nine.push_back(Vector3(i, i, i));
	// The length check divides as integers: 9 / 4 is 2 and passes, 7 / 4 is 1 and fails. Instance
	// 1 reads vectors 4 to 7, so its origin is (7, 7, 7).
	mm->set("transform_array", nine);
	EXPECT_EQ(mm->get_instance_transform(1).origin, Vector3(7, 7, 7));
	DVector<Vector3> seven = nine;
	seven.resize(7);
	mm->set("transform_array", seven);
	DVector<Color> one;
	one.push_back(Color(1, 0, 0));
	mm->set("color_array", one);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' (len/4) != instance_count ' is true.", "Condition ' len != instance_count ' is true." }));
	// A refused array leaves the stored instances untouched: the origin still comes from the nine
	// vectors, and the colour is still the default.
	EXPECT_EQ(mm->get_instance_transform(1).origin, Vector3(7, 7, 7));
	EXPECT_EQ(mm->get_instance_color(0), Color());
}

TEST_F(MultiMeshTest, RoundTripsUnderItsOwnExtension) {
	mm->set_mesh(box_mesh(Vector3(1, 1, 1)));
	mm->set_instance_count(2);
	// This matrix differs from its transpose, so rows and columns swapped on the way through a
	// file would show up.
	mm->set_instance_transform(1, Transform(Matrix3(0, 1, 0, -1, 0, 0, 0, 0, 1), Vector3(3, 4, 5)));
	mm->set_instance_color(0, Color(0.25, 0.5, 1, 1));
	mm->generate_aabb();
	for (const char *path : { "res://m.mmsh", "res://m.xmmsh" }) {
		SCOPED_TRACE(path);
		{
			OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, mm), OK);
		}
		// The last argument skips the resource cache, so the result is built from the file.
		Ref<MultiMesh> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_instance_count(), 2);
		EXPECT_EQ(back->get_instance_transform(1), mm->get_instance_transform(1));
		EXPECT_EQ(back->get_instance_color(0), Color(0.25, 0.5, 1, 1));
		EXPECT_EQ(back->get_aabb(), mm->get_aabb());
		ASSERT_TRUE(back->get_mesh().is_valid());
		EXPECT_EQ(back->get_mesh()->get_aabb(), AABB(Vector3(), Vector3(1, 1, 1)));
	}
}

} // namespace
