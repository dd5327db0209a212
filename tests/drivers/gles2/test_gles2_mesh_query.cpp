/*************************************************************************/
/*  test_gles2_mesh_query.cpp                                            */
/*************************************************************************/
// What a mesh answers: getters and their neutral values, morph settings,
// surface materials, removal, and bounds with and without a skeleton.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "support/test_env.h"

namespace {

// A surface of positions only, the box from p_pos to p_pos + p_size.
Array mesh_query_box_arrays(const Vector3 &p_pos, const Vector3 &p_size) {
	Array a;
	// The array is indexed by the ARRAY_ constants, so it needs its full length even though just
	// the vertex slot is filled; the other slots stay nil.
	a.resize(VisualServer::ARRAY_MAX);
	DVector<Vector3> v;
	// Two opposite corners are enough to fix the bounds. They also make the array length 2, which
	// the getter test relies on.
	v.push_back(p_pos);
	v.push_back(p_pos + p_size);
	a[VisualServer::ARRAY_VERTEX] = v;
	return a;
}

// A software-skinned surface whose vertices all hang on bone p_bone of
// p_bones (the others carry no weight), spanning the box p_pos..p_pos+p_size.
Array mesh_query_skinned_arrays(const Vector3 &p_pos, const Vector3 &p_size, int p_bone, int p_bones) {
	Array a = mesh_query_box_arrays(p_pos, p_size);
	DVector<float> bones, weights;
	for (int v = 0; v < 2; v++) {
		// Each vertex takes four bone indices and four weights, flattened into one list, so two
		// vertices give eight entries in each. The second index names the last bone at weight 0,
		// which brings the highest bone of the surface up to p_bones - 1 without moving anything.
		bones.push_back(p_bone);
		bones.push_back(p_bones - 1);
		bones.push_back(0);
		bones.push_back(0);
		weights.push_back(1);
		weights.push_back(0);
		weights.push_back(0);
		weights.push_back(0);
	}
	a[VisualServer::ARRAY_BONES] = bones;
	a[VisualServer::ARRAY_WEIGHTS] = weights;
	return a;
}

// Gives each test an empty mesh and a skeleton that has no bones until the test resizes it.
class GLES2MeshQueryTest : public varlo_test::RasterizerGLES2Test {
protected:
	void SetUp() override {
		varlo_test::RasterizerGLES2Test::SetUp();
		mesh = rasterizer->mesh_create();
		skeleton = rasterizer->skeleton_create();
	}
	void TearDown() override {
		// Both RIDs go back while the rasterizer still exists, so this has to come before the base
		// TearDown.
		rasterizer->free(mesh);
		rasterizer->free(skeleton);
		varlo_test::RasterizerGLES2Test::TearDown();
	}
	// Passes an empty morph list, so MorphSettings puts the morph target count back to 0 before it
	// calls this.
	void add(const Array &p_arrays) {
		rasterizer->mesh_add_surface(mesh, VisualServer::PRIMITIVE_TRIANGLES, p_arrays, Array(), false);
	}
	RID mesh, skeleton;
};

TEST_F(GLES2MeshQueryTest, BadMeshOrSurfaceGivesTheNeutralValue) {
	add(mesh_query_box_arrays(Vector3(), Vector3(1, 1, 1)));
	RID none = rasterizer->skeleton_create(); // a RID of another kind
	varlo_test::OutputCapture capture;
	struct Row {
		RID m;
		// With one surface present, index 0 is the valid one, and -1 and 1 lie just outside it on
		// either side. The first row has a usable index but the wrong kind of RID, so the lookup
		// of the mesh is what fails there.
		int surface;
	} rows[] = { { none, 0 }, { mesh, -1 }, { mesh, 1 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.surface);
		EXPECT_EQ(0, rasterizer->mesh_get_surface_arrays(r.m, r.surface).size());
		EXPECT_EQ(0, rasterizer->mesh_get_surface_morph_arrays(r.m, r.surface).size());
		EXPECT_EQ(RID(), rasterizer->mesh_surface_get_material(r.m, r.surface));
		EXPECT_EQ(-1, rasterizer->mesh_surface_get_array_len(r.m, r.surface));
		EXPECT_EQ(-1, rasterizer->mesh_surface_get_array_index_len(r.m, r.surface));
		EXPECT_EQ(0u, rasterizer->mesh_surface_get_format(r.m, r.surface));
		EXPECT_EQ(VisualServer::PRIMITIVE_POINTS, rasterizer->mesh_surface_get_primitive_type(r.m, r.surface));
	}
	EXPECT_EQ(-1, rasterizer->mesh_get_surface_count(none));
	EXPECT_EQ(-1, rasterizer->mesh_get_morph_target_count(none));
	// The neutral mode is a real mode, so a caller cannot tell a failed lookup from a normalized
	// mesh by this value alone. The same holds for PRIMITIVE_POINTS above.
	EXPECT_EQ(VisualServer::MORPH_MODE_NORMALIZED, rasterizer->mesh_get_morph_target_mode(none));
	EXPECT_EQ(AABB(), rasterizer->mesh_get_aabb(none, RID()));
	EXPECT_EQ(AABB(), rasterizer->mesh_get_custom_aabb(none));
	// The surface's own answers, for contrast.
	EXPECT_EQ(2, rasterizer->mesh_surface_get_array_len(mesh, 0));
	EXPECT_EQ(0, rasterizer->mesh_surface_get_array_index_len(mesh, 0));
	// Positions were the one array supplied, so the format has a single bit set, the lowest.
	EXPECT_EQ(1u, rasterizer->mesh_surface_get_format(mesh, 0));
	rasterizer->free(none);

	// Drops the reports made by the bad lookups above; without this the next check would pass on
	// old errors.
	capture.take();
	// A custom surface is refused with a report, and the mesh keeps the one surface it had.
	rasterizer->mesh_add_custom_surface(mesh, Variant());
	EXPECT_FALSE(capture.errors().empty());
	EXPECT_EQ(1, rasterizer->mesh_get_surface_count(mesh));
}

TEST_F(GLES2MeshQueryTest, MorphSettings) {
	rasterizer->mesh_set_morph_target_count(mesh, 3);
	EXPECT_EQ(3, rasterizer->mesh_get_morph_target_count(mesh));
	rasterizer->mesh_set_morph_target_mode(mesh, VisualServer::MORPH_MODE_RELATIVE);
	EXPECT_EQ(VisualServer::MORPH_MODE_RELATIVE, rasterizer->mesh_get_morph_target_mode(mesh));

	varlo_test::OutputCapture capture;
	// The cast forces a value that is neither of the two modes used here. It must be refused and
	// leave the earlier relative mode in place.
	rasterizer->mesh_set_morph_target_mode(mesh, (VisualServer::MorphTargetMode)2);
	EXPECT_EQ(VisualServer::MORPH_MODE_RELATIVE, rasterizer->mesh_get_morph_target_mode(mesh));
	// The mode is tested before the lookup: one report, not two.
	capture.take();
	// Both arguments are bad, so a count of one shows that the first failed test returns at once.
	rasterizer->mesh_set_morph_target_mode(RID(), (VisualServer::MorphTargetMode)2);
	EXPECT_EQ(1u, capture.errors().size());

	// The count may change freely while the mesh has no surface. Once one has been added, the
	// later change to 2 is reported and the count stays at 0.
	rasterizer->mesh_set_morph_target_count(mesh, 0);
	add(mesh_query_box_arrays(Vector3(), Vector3(1, 1, 1)));
	capture.take();
	rasterizer->mesh_set_morph_target_count(mesh, 2);
	EXPECT_FALSE(capture.errors().empty());
	EXPECT_EQ(0, rasterizer->mesh_get_morph_target_count(mesh));
}

TEST_F(GLES2MeshQueryTest, RemovingASurfaceShiftsTheLaterOnes) {
	for (int i = 0; i < 3; i++)
		add(mesh_query_box_arrays(Vector3(), Vector3(1, 1, 1) * (i + 1)));
	RID ids[3];
	for (int i = 0; i < 3; i++) {
		ids[i] = rasterizer->mesh_create(); // any freeable RID stands for a material
		rasterizer->mesh_surface_set_material(mesh, i, ids[i], false);
	}
	varlo_test::OutputCapture capture;
	// Three surfaces have indices 0 to 2, so 3 is the first index past the end.
	rasterizer->mesh_remove_surface(mesh, 3);
	EXPECT_FALSE(capture.errors().empty());
	EXPECT_EQ(3, rasterizer->mesh_get_surface_count(mesh));

	// Taking out the first surface moves the others down by one: the material of surface 1 is now
	// found at 0, and that of surface 2 at 1. Indices held by a caller from before the removal no
	// longer match.
	rasterizer->mesh_remove_surface(mesh, 0);
	EXPECT_EQ(2, rasterizer->mesh_get_surface_count(mesh));
	EXPECT_EQ(ids[1], rasterizer->mesh_surface_get_material(mesh, 0));
	EXPECT_EQ(ids[2], rasterizer->mesh_surface_get_material(mesh, 1));
	// The materials were set as not owned, so removing a surface left them alone and the test must
	// free all three itself.
	for (RID id : ids)
		rasterizer->free(id);
}

// Meshes stand in for materials here, so asking mesh_owner whether it still owns a RID tells
// whether the surface freed it.
TEST_F(GLES2MeshQueryTest, OwnedMaterialIsFreedWhenReplacedOrRemoved) {
	add(mesh_query_box_arrays(Vector3(), Vector3(1, 1, 1)));
	RID a = rasterizer->mesh_create(), b = rasterizer->mesh_create(), c = rasterizer->mesh_create();
	rasterizer->mesh_surface_set_material(mesh, 0, a, true);
	rasterizer->mesh_surface_set_material(mesh, 0, b, false);
	EXPECT_FALSE(rasterizer->mesh_owner.owns(a)) << "the owned one is freed";
	rasterizer->mesh_surface_set_material(mesh, 0, c, true);
	EXPECT_TRUE(rasterizer->mesh_owner.owns(b)) << "a material not owned stays";
	// Setting the owned material again must not free what stays assigned.
	rasterizer->mesh_surface_set_material(mesh, 0, c, true);
	EXPECT_TRUE(rasterizer->mesh_owner.owns(c));
	EXPECT_EQ(c, rasterizer->mesh_surface_get_material(mesh, 0));
	rasterizer->mesh_remove_surface(mesh, 0);
	EXPECT_FALSE(rasterizer->mesh_owner.owns(c)) << "removal frees the owned material too";
	// The surface has already freed a and c, which it owned; b is the one still left to the test.
	rasterizer->free(b);
}

TEST_F(GLES2MeshQueryTest, BoundsWithoutASkeletonAndCustomBounds) {
	// With no surfaces there is nothing to merge, and the result is the default box.
	EXPECT_EQ(AABB(), rasterizer->mesh_get_aabb(mesh, RID()));
	add(mesh_query_box_arrays(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	add(mesh_query_box_arrays(Vector3(5, 5, 5), Vector3(1, 1, 1)));
	// The surfaces span 0 to 1 and 5 to 6 on each axis, so their union starts at 0 and has size 6.
	const AABB both(Vector3(0, 0, 0), Vector3(6, 6, 6));
	EXPECT_EQ(both, rasterizer->mesh_get_aabb(mesh, RID()));
	EXPECT_EQ(both, rasterizer->mesh_get_aabb(mesh, skeleton)) << "a skeleton of no bones";
	RID other = rasterizer->mesh_create();
	{
		// Keeps any report about the unknown skeleton out of the test output; the test checks the
		// returned bounds and not the number of reports.
		varlo_test::OutputCapture capture;
		EXPECT_EQ(both, rasterizer->mesh_get_aabb(mesh, other)) << "a RID that names no skeleton";
	}
	rasterizer->free(other);

	// A box of zero size still counts as a custom box. It replaces the surface bounds, even after
	// the skeleton is given bones below.
	const AABB point(Vector3(1, 1, 1), Vector3(0, 0, 0));
	rasterizer->mesh_set_custom_aabb(mesh, point);
	EXPECT_EQ(point, rasterizer->mesh_get_custom_aabb(mesh));
	EXPECT_EQ(point, rasterizer->mesh_get_aabb(mesh, RID()));
	rasterizer->skeleton_resize(skeleton, 2);
	EXPECT_EQ(point, rasterizer->mesh_get_aabb(mesh, skeleton));
	// The default box is the value that switches the custom bounds off, so the merged surface
	// bounds return.
	rasterizer->mesh_set_custom_aabb(mesh, AABB());
	EXPECT_EQ(both, rasterizer->mesh_get_aabb(mesh, RID()));
}

TEST_F(GLES2MeshQueryTest, SkeletonMovesTheUsedBoneBoxes) {
	// Hardware skinning is turned off before the surface is added, so that the arrays are taken as
	// the software-skinned surface the helper describes.
	rasterizer->use_hw_skeleton_xform = false;
	// The resize must come first: bone 1 exists only once the skeleton has two bones.
	rasterizer->skeleton_resize(skeleton, 2);
	Transform t;
	t.origin = Vector3(10, 0, 0);
	rasterizer->skeleton_bone_set_transform(skeleton, 1, t);
	// All the weight is on bone 1, so the box 0 to 1 moves by that bone's offset to 10 to 11 on x.
	// Without a skeleton the same surface reports its rest box.
	add(mesh_query_skinned_arrays(Vector3(0, 0, 0), Vector3(1, 1, 1), 1, 2));
	EXPECT_EQ(AABB(Vector3(10, 0, 0), Vector3(1, 1, 1)), rasterizer->mesh_get_aabb(mesh, skeleton));
	EXPECT_EQ(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)), rasterizer->mesh_get_aabb(mesh, RID()));

	// A rotation of a quarter turn about z maps the box's corners exactly.
	Transform r;
	// The rows give x' = -y and y' = x. The unit box therefore spans -1 to 0 on x and 0 to 1 on y,
	// and the minimum corner becomes (-1, 0, 0).
	r.basis = Matrix3(0, -1, 0, 1, 0, 0, 0, 0, 1);
	rasterizer->skeleton_bone_set_transform(skeleton, 1, r);
	EXPECT_EQ(AABB(Vector3(-1, 0, 0), Vector3(1, 1, 1)), rasterizer->mesh_get_aabb(mesh, skeleton));
}

TEST_F(GLES2MeshQueryTest, SurfaceWithMoreBoneBoxesThanBonesIsLeftOut) {
	rasterizer->use_hw_skeleton_xform = false;
	rasterizer->skeleton_resize(skeleton, 2);
	// The highest bone index is 2, so this surface needs three bone boxes, one more than the
	// skeleton has bones.
	add(mesh_query_skinned_arrays(Vector3(0, 0, 0), Vector3(1, 1, 1), 2, 3));
	add(mesh_query_box_arrays(Vector3(5, 5, 5), Vector3(1, 1, 1)));
	varlo_test::OutputCapture capture;
	EXPECT_EQ(AABB(Vector3(0, 0, 0), Vector3(6, 6, 6)), rasterizer->mesh_get_aabb(mesh, skeleton));
	// One report for two surfaces: the plain box carries no bones and adds none.
	EXPECT_EQ(1u, capture.errors().size());
}

} // namespace
