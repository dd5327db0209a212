/*************************************************************************/
/*  test_animation_file.cpp                                              */
/*************************************************************************/
// Animation through the resource files, alone and inside a packed scene
// with an AnimationPlayer and an AnimationTreePlayer: tracks, keys and
// settings, and the players' animations, chains, blend times and graph,
// come back as saved, in the binary and the XML form.

#include "scene/resources/animation.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree_player.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_test_types.h"
#include "servers/fake_visual_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using varlo_test::OutputCapture;

class AnimationFile : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	FakeVisualServer *vs = nullptr;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_animation", false));
		OutputCapture quiet;
		scene_test_register_tree_types();
		vs = memnew(FakeVisualServer);
	}
	void TearDown() override {
		memdelete(vs);
		project.release();
	}

	// Builds a new Animation on each call, with the transform track at index 0, the value track at
	// 1 and the method track at 2. Length, step and key times such as 2.5, 0.25 and 1.5 are exact
	// in binary, so they can pass through the XML text and still compare equal.
	static Ref<Animation> sample() {
		Ref<Animation> a = memnew(Animation);
		a->set_length(2.5);
		a->set_loop(true);
		a->set_step(0.25);
		int t = a->add_track(Animation::TYPE_TRANSFORM);
		a->track_set_path(t, NodePath("Arm:hand"));
		a->track_set_interpolation_type(t, Animation::INTERPOLATION_CUBIC);
		// The rotation has unit length (0.36 + 0.64 = 1). The next key leaves rotation and scale
		// to their defaults, so both full and partial calls are covered.
		a->transform_track_insert_key(t, 0, Vector3(1, 2, 3), Quat(0, 0.6f, 0, 0.8f), Vector3(1, 2, 1));
		a->transform_track_insert_key(t, 1.5, Vector3(-1, 0, 0.5));
		int v = a->add_track(Animation::TYPE_VALUE);
		a->track_set_path(v, NodePath("Sprite:modulate"));
		// An explicit negative transition here, the default one on the next key: a file that
		// dropped transitions would differ on this key.
		a->track_insert_key(v, 0.5, Color(1, 0.5, 0, 1), -2);
		a->track_insert_key(v, 2, Color(0, 0, 1, 0.5));
		a->value_track_set_continuous(v, false);
		int m = a->add_track(Animation::TYPE_METHOD);
		a->track_set_path(m, NodePath("."));
		Dictionary key;
		key["method"] = "say";
		Array args;
		args.push_back("hi");
		args.push_back(3);
		key["args"] = args;
		a->track_insert_key(m, 1, key, 0.5);
		return a;
	}

	// The ASSERT lines return from this helper only, so a caller goes on after a mismatch. They
	// guard what follows: a null result is never dereferenced, and equal counts keep the indexes
	// below valid for both animations.
	static void expect_same(const Ref<Animation> &p_got, const Ref<Animation> &p_want) {
		ASSERT_TRUE(p_got.is_valid());
		EXPECT_EQ(p_got->get_length(), p_want->get_length());
		EXPECT_EQ(p_got->has_loop(), p_want->has_loop());
		EXPECT_EQ(p_got->get_step(), p_want->get_step());
		ASSERT_EQ(p_got->get_track_count(), p_want->get_track_count());
		for (int t = 0; t < p_want->get_track_count(); t++) {
			SCOPED_TRACE(t);
			EXPECT_EQ(p_got->track_get_type(t), p_want->track_get_type(t));
			// By text: the binary loader gives a path without a property an empty
			// one, which prints alike but compares unequal.
			EXPECT_EQ(String(p_got->track_get_path(t)), String(p_want->track_get_path(t)));
			EXPECT_EQ(p_got->track_get_interpolation_type(t), p_want->track_get_interpolation_type(t));
			ASSERT_EQ(p_got->track_get_key_count(t), p_want->track_get_key_count(t));
			for (int k = 0; k < p_want->track_get_key_count(t); k++) {
				EXPECT_EQ(p_got->track_get_key_time(t, k), p_want->track_get_key_time(t, k));
				EXPECT_EQ(p_got->track_get_key_transition(t, k), p_want->track_get_key_transition(t, k));
				// The text form gives one comparison for all three kinds of value: transform,
				// color and the method call's dictionary.
				EXPECT_EQ(p_got->track_get_key_value(t, k).get_construct_string(), p_want->track_get_key_value(t, k).get_construct_string());
			}
		}
		// Track 1 is fixed here, so p_want must have its value track at that index, as sample()
		// does.
		EXPECT_EQ(p_got->value_track_is_continuous(1), p_want->value_track_is_continuous(1));
	}
};

TEST_F(AnimationFile, RoundTripsAlone) {
	for (const char *path : { "res://walk.res", "res://walk.xml", "res://walk.anm" }) {
		SCOPED_TRACE(path);
		Ref<Animation> a = sample();
		{
			OutputCapture quiet; // savers print the paths they write
			ASSERT_EQ(ResourceSaver::save(path, a), OK);
		}
		// The last argument bypasses the resource cache, so the animation is read from the file
		// just written.
		Ref<Animation> back = ResourceLoader::load(path, "", true);
		expect_same(back, a);
	}
}

TEST_F(AnimationFile, RoundTripsInAScene) {
	for (const char *path : { "res://actor.scn", "res://actor.xml" }) {
		SCOPED_TRACE(path);
		Node *root = memnew(Node);
		root->set_name("Actor");
		AnimationPlayer *ap = memnew(AnimationPlayer);
		ap->set_name("Player");
		root->add_child(ap);
		// Packing stores only nodes owned by the packed root, and an owner must already be an
		// ancestor, so this follows add_child.
		ap->set_owner(root);
		ap->add_animation("walk", sample());
		ap->add_animation("run", sample());
		// The chain and the blend time refer to animations by name, so both are added first.
		ap->animation_set_next("walk", "run");
		ap->set_blend_time("walk", "run", 0.75);
		ap->set_autoplay("walk");
		ap->set_speed(1.5);
		AnimationTreePlayer *atp = memnew(AnimationTreePlayer);
		atp->set_name("Tree");
		root->add_child(atp);
		atp->set_owner(root);
		atp->add_node(AnimationTreePlayer::NODE_ANIMATION, "a");
		atp->animation_node_set_animation("a", sample());
		atp->add_node(AnimationTreePlayer::NODE_TIMESCALE, "slow");
		atp->timescale_node_set_scale("slow", 0.5);
		// The graph runs from "a" through input 0 of "slow" to input 0 of "out", the output node
		// the player already has.
		atp->connect("a", "slow", 0);
		atp->connect("slow", "out", 0);

		Ref<PackedScene> scene = memnew(PackedScene);
		ASSERT_EQ(scene->pack(root), OK);
		{
			OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, scene), OK);
		}
		Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid());
		Node *copy = loaded->instance();
		ASSERT_TRUE(copy);
		AnimationPlayer *ap2 = Object::cast_to<AnimationPlayer>(copy->get_node(NodePath("Player")));
		ASSERT_TRUE(ap2);
		expect_same(ap2->get_animation("walk"), ap->get_animation("walk"));
		EXPECT_EQ(ap2->animation_get_next("walk"), StringName("run"));
		EXPECT_EQ(ap2->get_blend_time("walk", "run"), 0.75f);
		EXPECT_EQ(ap2->get_autoplay(), "walk");
		EXPECT_EQ(ap2->get_speed(), 1.5f);
		AnimationTreePlayer *atp2 = Object::cast_to<AnimationTreePlayer>(copy->get_node(NodePath("Tree")));
		ASSERT_TRUE(atp2);
		// The links are not read back one by one; the restored graph is checked through its error
		// state.
		EXPECT_EQ(atp2->get_last_error(), AnimationTreePlayer::CONNECT_OK);
		EXPECT_EQ(atp2->timescale_node_get_scale("slow"), 0.5f);
		expect_same(atp2->animation_node_get_animation("a"), atp->animation_node_get_animation("a"));
		// Deleting a root frees its children too, so both trees must last until the final
		// comparison, which still reads the original players.
		memdelete(copy);
		memdelete(root);
	}
}

} // namespace
