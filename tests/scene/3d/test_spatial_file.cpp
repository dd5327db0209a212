/*************************************************************************/
/*  test_spatial_file.cpp                                                */
/*************************************************************************/
// A scene of the 3D nodes through the binary and XML resource formats: the
// stored properties of each node come back as saved, and loading reports
// nothing.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/message_queue.h"
#include "scene/3d/baked_light_instance.h"
#include "scene/3d/bone_attachment.h"
#include "scene/3d/camera.h"
#include "scene/3d/interpolated_camera.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/particles.h"
#include "scene/3d/path.h"
#include "scene/3d/portal.h"
#include "scene/3d/proximity_group.h"
#include "scene/3d/quad.h"
#include "scene/3d/room_instance.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/sprite_3d.h"
#include "scene/3d/test_cube.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_test_types.h"
#include "servers/fake_visual_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using varlo_test::OutputCapture;

// Builds a tree of 3D nodes in memory, packs and saves it, loads the file into a second tree and
// compares the two, once for the .scn path and once for the .xml one. The fixture supplies the
// project directory, the fake visual server and the message queue the nodes rely on, and child()
// names, parents and assigns an owner to the nodes. Values go in through setters on the first tree
// and are read through getters on the second. The first tree stays alive until the comparisons
// end, because some of them take the wanted value from it.
class SpatialFile : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	FakeVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr; // the sprites queue their rebuilds

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_spatial_file", false));
		scene_test_register_tree_types();
		vs = memnew(FakeVisualServer);
		mq = memnew(MessageQueue(8192));
	}
	// The test body has deleted its nodes by now. Calls still queued run while the visual server
	// exists, then both objects go in the reverse of the order SetUp made them.
	void TearDown() override {
		mq->flush();
		memdelete(mq);
		memdelete(vs);
		project.release();
	}

	template <class T>
	T *child(Node *p_parent, const char *p_name) {
		T *n = memnew(T);
		n->set_name(p_name);
		p_parent->add_child(n);
		// PackedScene stores the nodes that the packed root owns, so a node without an owner would
		// be missing from the file. The root has no owner and is used itself; deeper nodes copy
		// their parent's, so "Hand" under "Skel" also gets "Level". The owner must be an ancestor,
		// hence add_child comes first.
		n->set_owner(p_parent->get_owner() ? p_parent->get_owner() : p_parent);
		return n;
	}
};

TEST_F(SpatialFile, NodesRoundTripThroughBothFormats) {
	// The extension selects the format. The tree is built anew in each pass, so the second format
	// does not start from the first one's nodes.
	for (const char *path : { "res://level.scn", "res://level.xml" }) {
		SCOPED_TRACE(path);
		Spatial *root = memnew(Spatial);
		root->set_name("Level");
		// Half a radian about Y puts sines and cosines into the basis, while the origin holds
		// whole numbers, so the basis gets a tolerance below and the origin does not.
		root->set_transform(Transform(Matrix3(Vector3(0, 1, 0), 0.5f), Vector3(1, 2, 3)));

		Camera *cam = child<Camera>(root, "Cam");
		cam->set_orthogonal(7, 0.5f, 60);
		cam->set_keep_aspect_mode(Camera::KEEP_WIDTH);
		cam->set("h_offset", 0.25);
		InterpolatedCamera *icam = child<InterpolatedCamera>(root, "ICam");
		icam->set_target_path(NodePath("../Cam"));
		icam->set_speed(3);
		DirectionalLight *sun = child<DirectionalLight>(root, "Sun");
		sun->set_parameter(Light::PARAM_ENERGY, 2.5f);
		sun->set_color(Light::COLOR_DIFFUSE, Color(1, 0.5f, 0.25f));
		sun->set_project_shadows(true);
		sun->set_shadow_mode(DirectionalLight::SHADOW_PARALLEL_4_SPLITS);
		SpotLight *spot = child<SpotLight>(root, "Spot");
		spot->set_parameter(Light::PARAM_SPOT_ANGLE, 12);
		spot->hide();

		Skeleton *sk = child<Skeleton>(root, "Skel");
		// Bones are numbered in the order they are added, so "root" is 0 and "arm" is 1 in the
		// calls below.
		sk->add_bone("root");
		sk->add_bone("arm");
		sk->set_bone_parent(1, 0);
		sk->set_bone_rest(1, Transform(Matrix3(), Vector3(0, 2, 0)));
		sk->set_bone_enabled(0, false);
		BoneAttachment *ba = child<BoneAttachment>(sk, "Hand");
		ba->set_bone_name("arm");
		MeshInstance *mi = child<MeshInstance>(sk, "Body");
		mi->set_skeleton_path(NodePath(".."));
		mi->set_flag(GeometryInstance::FLAG_CAST_SHADOW, false);
		mi->set_extra_cull_margin(1.5f);

		Quad *quad = child<Quad>(root, "Quad");
		quad->set_axis(Vector3::AXIS_X);
		quad->set_size(Vector2(3, 4));
		Sprite3D *spr = child<Sprite3D>(root, "Sprite");
		spr->set_modulate(Color(1, 0, 0, 0.5f));
		spr->set_pixel_size(0.05f);
		// The columns come before the frame: a frame index must lie below hframes * vframes, so 2
		// is the last cell of this 3 x 1 sheet and would be refused on the single cell a new
		// sprite has.
		spr->set_hframes(3);
		spr->set_frame(2);

		Room *room = child<Room>(root, "Room");
		Ref<RoomBounds> rb = memnew(RoomBounds);
		BSP_Tree bsp;
		bsp.from_aabb(AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)));
		rb->set_bounds(bsp);
		room->set_room(rb);
		Portal *portal = child<Portal>(room, "Door");
		Vector<Point2> tri;
		tri.push_back(Point2(0, 0));
		tri.push_back(Point2(2, 0));
		tri.push_back(Point2(2, 2));
		portal->set_shape(tri);
		portal->set_connect_range(1.5f);

		Particles *fx = child<Particles>(root, "Sparks");
		fx->set_amount(200);
		fx->set_variable(Particles::VAR_GRAVITY, -3);
		fx->set_randomness(Particles::VAR_LIFETIME, 0.5f);
		fx->set_color_phases(2);
		fx->set_color_phase_color(1, Color(0, 1, 0));

		Path *p = child<Path>(root, "Rail");
		p->get_curve()->add_point(Vector3());
		// The rail runs 10 units along Z, so the follower's offset of 4 lies on it.
		p->get_curve()->add_point(Vector3(0, 0, 10));
		PathFollow *pf = child<PathFollow>(p, "Cart");
		pf->set_offset(4);
		pf->set_rotation_mode(PathFollow::ROTATION_Y);
		ProximityGroup *pg = child<ProximityGroup>(root, "Near");
		pg->set_grid_radius(Vector3(2, 0, 1));
		VisibilityNotifier *vn = child<VisibilityNotifier>(root, "Seen");
		vn->set_aabb(AABB(Vector3(-3, -3, -3), Vector3(6, 6, 6)));
		BakedLightSampler *bls = child<BakedLightSampler>(root, "Probe");
		bls->set_param(BakedLightSampler::PARAM_STRENGTH, 4);
		bls->set_resolution(8);

		Ref<PackedScene> scene = memnew(PackedScene);
		ASSERT_EQ(scene->pack(root), OK);
		{
			// This capture ends with its block, so what the saver prints cannot show up among the
			// errors collected for the load.
			OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, scene), OK);
		}
		// Stays open across load() and instance(), since the nodes get their properties in the
		// second step and a refused value would be reported there.
		OutputCapture capture;
		// The last argument asks for a load past the resource cache, so the result comes from the
		// file.
		Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid());
		Spatial *back = Object::cast_to<Spatial>(loaded->instance());
		ASSERT_TRUE(back);
		EXPECT_EQ(capture.errors(), std::vector<std::string>());

		// The text format writes reals to the precision it keeps.
		const Transform t = back->get_transform(), want = root->get_transform();
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(t.basis.get_axis(i).distance_to(want.basis.get_axis(i)), 0, 1e-6f);
			EXPECT_EQ(t.origin[i], want.origin[i]);
		}
		Camera *cam2 = Object::cast_to<Camera>(back->get_node(NodePath("Cam")));
		ASSERT_TRUE(cam2);
		EXPECT_EQ(cam2->get_projection(), Camera::PROJECTION_ORTHOGONAL);
		EXPECT_EQ(cam2->get_size(), 7);
		EXPECT_EQ(cam2->get_znear(), 0.5f);
		EXPECT_EQ(cam2->get_zfar(), 60);
		EXPECT_EQ(cam2->get_keep_aspect_mode(), Camera::KEEP_WIDTH);
		EXPECT_EQ(cam2->get_h_offset(), 0.25f);
		InterpolatedCamera *icam2 = Object::cast_to<InterpolatedCamera>(back->get_node(NodePath("ICam")));
		EXPECT_EQ(String(icam2->get_target_path()), "../Cam");
		EXPECT_EQ(icam2->get_speed(), 3);

		DirectionalLight *sun2 = Object::cast_to<DirectionalLight>(back->get_node(NodePath("Sun")));
		EXPECT_EQ(sun2->get_parameter(Light::PARAM_ENERGY), 2.5f);
		EXPECT_EQ(sun2->get_color(Light::COLOR_DIFFUSE), Color(1, 0.5f, 0.25f));
		EXPECT_TRUE(sun2->has_project_shadows());
		EXPECT_EQ(sun2->get_shadow_mode(), DirectionalLight::SHADOW_PARALLEL_4_SPLITS);
		SpotLight *spot2 = Object::cast_to<SpotLight>(back->get_node(NodePath("Spot")));
		EXPECT_EQ(spot2->get_parameter(Light::PARAM_SPOT_ANGLE), 12);
		EXPECT_TRUE(spot2->is_hidden());

		Skeleton *sk2 = Object::cast_to<Skeleton>(back->get_node(NodePath("Skel")));
		// Fatal on a wrong count, because the checks after it index bone 1.
		ASSERT_EQ(sk2->get_bone_count(), 2);
		EXPECT_EQ(sk2->get_bone_name(1), "arm");
		EXPECT_EQ(sk2->get_bone_parent(1), 0);
		EXPECT_EQ(sk2->get_bone_rest(1), Transform(Matrix3(), Vector3(0, 2, 0)));
		EXPECT_FALSE(sk2->is_bone_enabled(0));
		EXPECT_EQ(Object::cast_to<BoneAttachment>(back->get_node(NodePath("Skel/Hand")))->get_bone_name(), "arm");
		MeshInstance *mi2 = Object::cast_to<MeshInstance>(back->get_node(NodePath("Skel/Body")));
		EXPECT_EQ(String(mi2->get_skeleton_path()), "..");
		EXPECT_FALSE(mi2->get_flag(GeometryInstance::FLAG_CAST_SHADOW));
		EXPECT_EQ(mi2->get_extra_cull_margin(), 1.5f);

		Quad *quad2 = Object::cast_to<Quad>(back->get_node(NodePath("Quad")));
		EXPECT_EQ(quad2->get_axis(), Vector3::AXIS_X);
		EXPECT_EQ(quad2->get_size(), Vector2(3, 4));
		Sprite3D *spr2 = Object::cast_to<Sprite3D>(back->get_node(NodePath("Sprite")));
		EXPECT_EQ(spr2->get_modulate(), Color(1, 0, 0, 0.5f));
		// 0.05f has no exact binary form, so equality here needs the format to keep enough digits
		// to give back the same float.
		EXPECT_EQ(spr2->get_pixel_size(), 0.05f);
		// Frame 2 exists only with the three columns, so this also fails if hframes is lost.
		EXPECT_EQ(spr2->get_frame(), 2);

		Room *room2 = Object::cast_to<Room>(back->get_node(NodePath("Room")));
		ASSERT_TRUE(room2->get_room().is_valid());
		Portal *portal2 = Object::cast_to<Portal>(back->get_node(NodePath("Room/Door")));
		EXPECT_EQ(portal2->get_connect_range(), 1.5f);
		// The wanted outline is read from the original portal, which root still keeps alive.
		EXPECT_EQ(Variant(portal2->get("shape")), Variant(portal->get("shape")));

		Particles *fx2 = Object::cast_to<Particles>(back->get_node(NodePath("Sparks")));
		EXPECT_EQ(fx2->get_amount(), 200);
		EXPECT_EQ(fx2->get_variable(Particles::VAR_GRAVITY), -3);
		EXPECT_EQ(fx2->get_randomness(Particles::VAR_LIFETIME), 0.5f);
		EXPECT_EQ(fx2->get_color_phases(), 2);
		EXPECT_EQ(fx2->get_color_phase_color(1), Color(0, 1, 0));
		// A timer stored in the file would come back next to the one the node makes itself, giving
		// 2.
		EXPECT_EQ(fx2->get_child_count(), 1); // its own timer only, not a saved one

		Path *p2 = Object::cast_to<Path>(back->get_node(NodePath("Rail")));
		EXPECT_EQ(p2->get_curve()->get_point_count(), 2);
		PathFollow *pf2 = Object::cast_to<PathFollow>(back->get_node(NodePath("Rail/Cart")));
		EXPECT_EQ(pf2->get_offset(), 4);
		EXPECT_EQ(pf2->get_rotation_mode(), PathFollow::ROTATION_Y);
		EXPECT_EQ(Object::cast_to<ProximityGroup>(back->get_node(NodePath("Near")))->get_grid_radius(), Vector3(2, 0, 1));
		EXPECT_EQ(Object::cast_to<VisibilityNotifier>(back->get_node(NodePath("Seen")))->get_aabb(), AABB(Vector3(-3, -3, -3), Vector3(6, 6, 6)));
		BakedLightSampler *bls2 = Object::cast_to<BakedLightSampler>(back->get_node(NodePath("Probe")));
		EXPECT_EQ(bls2->get_param(BakedLightSampler::PARAM_STRENGTH), 4);
		EXPECT_EQ(bls2->get_resolution(), 8);

		// Deleting a root deletes its children. Both trees go inside the loop, before TearDown
		// frees the server their nodes use.
		memdelete(back);
		memdelete(root);
	}
}

} // namespace
