/*************************************************************************/
/*  test_animation_skeleton_pixels.cpp                                   */
/*************************************************************************/
// A skinned mesh posed by animation transform tracks and drawn for real:
// the column of the 3D nodes' skinning test, whose upper bone the animation
// player, and then the animation tree, bends to the pose that test sets by
// hand, so both match its reference picture.

#include "scene/scene_pixels_test_util.h"

#include "scene/3d/camera.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree_player.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "support/image_compare.h"

namespace {

// The same column as the skinning test's: four boxes along Y, the lower
// two vertex rows on bone 0, the upper two on bone 1.
Ref<Mesh> anim_skinned_column() {
	DVector<Vector3> vertices, normals;
	DVector<float> bones, weights;
	DVector<int> indices;
	const float ys[4] = { -1, 0, 0, 1 };
	for (int row = 0; row < 4; row++) {
		for (int corner = 0; corner < 2; corner++) {
			vertices.push_back(Vector3(corner ? 0.3f : -0.3f, ys[row], 0));
			normals.push_back(Vector3(0, 0, 1));
			for (int k = 0; k < 4; k++) {
				bones.push_back(k == 0 ? (row < 2 ? 0 : 1) : 0);
				weights.push_back(k == 0 ? 1 : 0);
			}
		}
	}
	for (int q : { 0, 4 }) {
		for (int i : { 0, 3, 1, 0, 2, 3 })
			indices.push_back(q + i);
	}
	Array arr;
	arr.resize(VisualServer::ARRAY_MAX);
	arr[VisualServer::ARRAY_VERTEX] = vertices;
	arr[VisualServer::ARRAY_NORMAL] = normals;
	arr[VisualServer::ARRAY_BONES] = bones;
	arr[VisualServer::ARRAY_WEIGHTS] = weights;
	arr[VisualServer::ARRAY_INDEX] = indices;
	Ref<Mesh> mesh = memnew(Mesh);
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, arr);
	Ref<FixedMaterial> mat = memnew(FixedMaterial);
	mat->set_flag(Material::FLAG_UNSHADED, true);
	mat->set_flag(Material::FLAG_DOUBLE_SIDED, true);
	mesh->surface_set_material(0, mat);
	return mesh;
}

class AnimationSkeletonPixels : public varlo_test::ScenePixelTest {
protected:
	static constexpr int PX = 64;
	Size2i screen_size() const override { return Size2i(PX, PX); }
	int message_queue_bytes() const override { return 8192; }

	Skeleton *sk = nullptr;

	void SetUp() override {
		ScenePixelTest::SetUp();
		if (HasFatalFailure())
			return;
		Camera *c = memnew(Camera);
		c->make_current();
		tree->get_root()->add_child(c);
		c->look_at_from_pos(Vector3(0, 0, 4), Vector3(), Vector3(0, 1, 0));
		sk = memnew(Skeleton);
		sk->set_name("Skeleton");
		sk->add_bone("low");
		sk->add_bone("high");
		sk->set_bone_parent(1, 0);
		tree->get_root()->add_child(sk);
		MeshInstance *mi = memnew(MeshInstance);
		mi->set_mesh(anim_skinned_column());
		sk->add_child(mi);
	}

	// The upper bone bent sideways about the joint, by a transform track,
	// from p_from degrees of the same turn at 0 s to the pose at 1 s.
	static Ref<Animation> bend(float p_from) {
		Ref<Animation> a = memnew(Animation);
		int t = a->add_track(Animation::TYPE_TRANSFORM);
		a->track_set_path(t, NodePath("Skeleton:high"));
		a->transform_track_insert_key(t, 0, Vector3(), Quat(Vector3(0, 0, 1), p_from));
		a->transform_track_insert_key(t, 1, Vector3(), Quat(Vector3(0, 0, 1), -1.0f));
		return a;
	}

	void expect_bent_column() {
		frame();
		frame(); // the second frame draws what the first one's flush placed
		const std::string rgba = varlo_test::GLTestContext::read_pixels(0, 0, PX, PX);
		Image img = varlo_test::image_from_rgba((const uint8_t *)rgba.data(), PX, PX, true);
		EXPECT_TRUE(varlo_test::image_matches_reference(img, "scene/3d/data/ref/skinned_column.png", 2, 8));
	}
};

TEST_F(AnimationSkeletonPixels, PlayerPosesTheSkinnedMesh) {
	AnimationPlayer *ap = memnew(AnimationPlayer);
	tree->get_root()->add_child(ap);
	ap->add_animation("bend", bend(0));
	ap->play("bend");
	ap->seek(1, true);
	expect_bent_column();
}

TEST_F(AnimationSkeletonPixels, TreePosesTheSkinnedMesh) {
	AnimationTreePlayer *atp = memnew(AnimationTreePlayer);
	tree->get_root()->add_child(atp);
	atp->add_node(AnimationTreePlayer::NODE_ANIMATION, "bend");
	atp->animation_node_set_animation("bend", bend(0.5f));
	atp->add_node(AnimationTreePlayer::NODE_TIMESEEK, "at");
	atp->connect("bend", "at", 0);
	ASSERT_EQ(atp->connect("at", "out", 0), OK);
	atp->timeseek_node_seek("at", 1);
	atp->set_active(true);
	expect_bent_column();
}

} // namespace
