/*************************************************************************/
/*  test_spatial_report_texts.cpp                                        */
/*************************************************************************/
// The fixed texts of the 3D nodes' refusals, each compared as the whole
// line the report prints: the check is quoted as it is written, so a change
// of spacing inside a check's parentheses fails here.

#include "spatial_test_util.h"

#include "scene/3d/camera.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/skeleton.h"

namespace {

TEST_F(SpatialTreeTest, RefusalsPrintTheirFixedLines) {
	MeshInstance *no_mesh = memnew(MeshInstance);
	Spatial *outside = memnew(Spatial);
	Camera *camera = memnew(Camera);
	Skeleton *skeleton = memnew(Skeleton);
	varlo_test::expect_report_lines({
			{ "collision of no mesh", [&] { no_mesh->create_trimesh_collision(); }, { "ERROR: mesh_instance_add_collision: Condition ' !static_body ' is true." } },
			{ "world outside the tree", [&] { EXPECT_TRUE(outside->get_world().is_null()); }, { "ERROR: get_world: Condition ' !is_inside_world() ' is true. returned: Ref<World>()" } },
			{ "frustum outside the tree", [&] { EXPECT_EQ(camera->get_frustum().size(), 0); }, { "ERROR: get_frustum: Condition ' !is_inside_world() ' is true. returned: Vector<Plane>()" } },
			{ "bone name with a colon", [&] { skeleton->add_bone("arm:left"); }, { "ERROR: add_bone: Condition ' p_name==\"\" || p_name.find(\":\")!=-1 || p_name.find(\"/\")!=-1 ' is true." } },
	});
	EXPECT_EQ(no_mesh->get_child_count(), 0);
	EXPECT_EQ(skeleton->get_bone_count(), 0);
	memdelete(skeleton);
	memdelete(camera);
	memdelete(outside);
	memdelete(no_mesh);
}

} // namespace
