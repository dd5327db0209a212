/*************************************************************************/
/*  test_animation_skeleton.cpp                                          */
/*************************************************************************/
// Transform tracks on a Skeleton: a path naming a bone poses that bone, a
// path without one moves the skeleton node, a name that is no bone has no
// effect; the animation tree blends two animations of one bone.

#include "scene/3d/skeleton.h"

#include "anim_test_util.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree_player.h"

namespace {

class AnimationSkeletonTest : public AnimTreeTest {
protected:
	Skeleton *sk = nullptr;

	void SetUp() override {
		AnimTreeTest::SetUp();
		if (!ObjectTypeDB::type_exists("Skeleton"))
			ObjectTypeDB::register_type<Skeleton>();
		sk = memnew(Skeleton);
		sk->set_name("Skeleton");
		sk->add_bone("low");
		sk->add_bone("high");
		sk->set_bone_parent(1, 0);
		tree->get_root()->add_child(sk);
	}

	// One transform track on p_path holding p_loc and p_rot from time 0.
	static Ref<Animation> pose(const char *p_path, const Vector3 &p_loc, const Quat &p_rot = Quat()) {
		Ref<Animation> a = memnew(Animation);
		int t = a->add_track(Animation::TYPE_TRANSFORM);
		a->track_set_path(t, NodePath(p_path));
		a->transform_track_insert_key(t, 0, p_loc, p_rot);
		return a;
	}
};

TEST_F(AnimationSkeletonTest, PlayerPosesBones) {
	AnimationPlayer *ap = memnew(AnimationPlayer);
	tree->get_root()->add_child(ap);
	const Quat bend(Vector3(0, 0, 1), -1.0f);
	ap->add_animation("bend", pose("Skeleton:high", Vector3(0, 1, 0), bend));
	ap->add_animation("move", pose("Skeleton", Vector3(2, 0, 0)));
	ap->add_animation("none", pose("Skeleton:tail", Vector3(5, 5, 5)));

	ap->play("bend");
	ap->seek(0, true);
	Transform want(Matrix3(bend), Vector3(0, 1, 0));
	EXPECT_EQ(sk->get_bone_pose(1).origin, want.origin);
	EXPECT_EQ(sk->get_bone_pose(1).basis, want.basis);
	EXPECT_EQ(sk->get_bone_pose(0), Transform());
	EXPECT_EQ(sk->get_transform(), Transform());

	ap->play("move");
	ap->seek(0, true);
	EXPECT_EQ(sk->get_transform().origin, Vector3(2, 0, 0));

	varlo_test::OutputCapture cap;
	ap->play("none");
	ap->seek(0, true);
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_EQ(sk->get_transform().origin, Vector3(2, 0, 0));
	EXPECT_EQ(sk->get_bone_pose(1).origin, Vector3(0, 1, 0));
}

// Two animations of one bone under a blend of 0.25: their shares add up in
// the one cached track of the bone.
TEST_F(AnimationSkeletonTest, TreeBlendsOneBone) {
	AnimationTreePlayer *atp = memnew(AnimationTreePlayer);
	tree->get_root()->add_child(atp);
	atp->add_node(AnimationTreePlayer::NODE_ANIMATION, "a");
	atp->animation_node_set_animation("a", pose("Skeleton:low", Vector3(4, 0, 0)));
	atp->add_node(AnimationTreePlayer::NODE_ANIMATION, "b");
	atp->animation_node_set_animation("b", pose("Skeleton:low", Vector3(8, 0, 0)));
	atp->add_node(AnimationTreePlayer::NODE_BLEND2, "mix");
	atp->connect("a", "mix", 0);
	atp->connect("b", "mix", 1);
	ASSERT_EQ(atp->connect("mix", "out", 0), OK);
	atp->blend2_node_set_amount("mix", 0.25);
	atp->set_active(true);
	frame(0.1);
	EXPECT_EQ(sk->get_bone_pose(0).origin, Vector3(5, 0, 0));
	EXPECT_EQ(sk->get_bone_pose(0).basis, Matrix3());
	EXPECT_EQ(sk->get_transform(), Transform()); // only the bone is fed
}

} // namespace
