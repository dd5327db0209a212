/*************************************************************************/
/*  test_animation_player.cpp                                            */
/*************************************************************************/
// AnimationPlayer in a running tree: playback positions and the end of an
// animation, cross-fades with their weights, the blend-time lookup, queues
// and chains, discrete keys and method calls at their keys, the stored
// properties, and targets freed while the caches name them.

#include "scene/animation/animation_player.h"

#include "anim_test_util.h"

#include <functional>

#include <algorithm>

namespace {

using varlo_test::OutputCapture;

class AnimationPlayerTest : public AnimTreeTest {
protected:
	AnimationPlayer *player = nullptr;
	AnimTestTarget *target = nullptr;
	AnimTestTarget *listener = nullptr; // hears the player's signals

	void SetUp() override {
		AnimTreeTest::SetUp();
		target = add_target("Target");
		listener = memnew(AnimTestTarget);
		player = memnew(AnimationPlayer);
		tree->get_root()->add_child(player);
		listener->listen(player, "finished");
		listener->listen(player, "animation_changed");
	}

	void TearDown() override {
		memdelete(listener);
		AnimTreeTest::TearDown();
	}

	// An animation of p_length seconds whose value track on "Target:value"
	// has the given keys.
	static Ref<Animation> value_anim(float p_length, const std::vector<std::pair<float, Variant> > &p_keys, bool p_continuous = true, bool p_loop = false) {
		Ref<Animation> a = memnew(Animation);
		a->set_length(p_length);
		a->set_loop(p_loop);
		int t = a->add_track(Animation::TYPE_VALUE);
		a->track_set_path(t, NodePath("Target:value"));
		a->value_track_set_continuous(t, p_continuous);
		for (const auto &k : p_keys)
			a->track_insert_key(t, k.first, k.second);
		return a;
	}

	// A constant value.
	static Ref<Animation> hold(float p_value, float p_length = 4) {
		return value_anim(p_length, { { 0, p_value } });
	}

	std::vector<float> values() const {
		std::vector<float> out;
		for (const Variant &v : target->sets)
			out.push_back(v);
		return out;
	}
};

TEST_F(AnimationPlayerTest, NewPlayer) {
	EXPECT_EQ(player->get_speed(), 1.0f);
	EXPECT_EQ(player->get_default_blend_time(), 0.0f);
	EXPECT_EQ(player->get_animation_process_mode(), AnimationPlayer::ANIMATION_PROCESS_IDLE);
	EXPECT_TRUE(player->is_active());
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(player->get_root(), NodePath(".."));
	EXPECT_FALSE(player->is_processing());
}

TEST_F(AnimationPlayerTest, PlaysToTheEnd) {
	struct Case {
		const char *what;
		float custom_speed;
		bool from_end;
		std::vector<float> positions;
	};
	const Case cases[] = {
		{ "forward", 1, false, { 0.5, 1.0, 1.5, 2.0 } },
		{ "backwards from the end", -1, true, { 1.5, 1.0, 0.5, 0.0 } },
	};
	ASSERT_EQ(player->add_animation("walk", value_anim(2, { { 0, 0.0 }, { 2, 8.0 } })), OK);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		target->sets.clear();
		listener->signals.clear();
		player->play("walk", -1, c.custom_speed, c.from_end);
		std::vector<float> positions;
		for (int i = 0; i < 4; i++) {
			EXPECT_TRUE(player->is_playing());
			frame(0.5);
			positions.push_back(player->get_current_animation_pos());
		}
		EXPECT_EQ(positions, c.positions);
		std::vector<float> want;
		for (float p : c.positions)
			want.push_back(p * 4);
		EXPECT_EQ(values(), want);
		EXPECT_FALSE(player->is_playing());
		EXPECT_TRUE(player->is_valid()); // the cursor stays at the end
		frame(0.5);
		EXPECT_EQ(listener->signals, std::vector<std::string>{ "finished:" });
	}
}

// A cross-fade of 1 s in passes of 0.25 s: B's weight grows from 0 by a
// quarter a pass, and B alone is written once the blend has run out.
TEST_F(AnimationPlayerTest, CrossFade) {
	player->add_animation("a", hold(0));
	player->add_animation("b", hold(10));
	player->set_blend_time("a", "b", 1);
	player->play("a");
	frame(0.25);
	target->sets.clear();
	player->play("b");
	for (int i = 0; i < 6; i++)
		frame(0.25);
	EXPECT_EQ(values(), (std::vector<float>{ 0, 2.5, 5, 7.5, 10, 10 }));
}

TEST_F(AnimationPlayerTest, BlendTimeLookup) {
	struct Case {
		const char *what;
		std::vector<std::pair<std::pair<const char *, const char *>, float> > pairs;
		float default_time;
		float custom;
		float want; // the fade-out time of b when a starts
	};
	const Case cases[] = {
		{ "the pair first", { { { "b", "a" }, 0.5f }, { { "*", "a" }, 2.0f } }, 0, -1, 0.5 },
		{ "any to a", { { { "*", "a" }, 2.0f } }, 0, -1, 2.0 },
		{ "b to any", { { { "b", "*" }, 1.0f } }, 0, -1, 1.0 },
		{ "nothing", {}, 0, -1, 0 },
		{ "the default", {}, 0.3f, -1, 0.3f },
		{ "a custom 0 forces a switch", { { { "b", "a" }, 0.5f } }, 1.0f, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		AnimationPlayer *p = memnew(AnimationPlayer);
		tree->get_root()->add_child(p);
		p->add_animation("a", hold(0));
		p->add_animation("b", hold(10));
		for (const auto &pr : c.pairs)
			p->set_blend_time(pr.first.first, pr.first.second, pr.second);
		p->set_default_blend_time(c.default_time);
		p->play("b");
		p->play("a", c.custom);
		// A fading cursor is first to write, so its weight-0 successor shows
		// its value in the first pass only while a fade runs.
		target->sets.clear();
		p->advance(0);
		EXPECT_EQ(values(), std::vector<float>{ c.want > 0 ? 10.0f : 0.0f });
		memdelete(p);
	}
	OutputCapture cap;
	player->set_blend_time("a", "b", -1);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_time<0 ' is true." });
}

TEST_F(AnimationPlayerTest, QueueAndChain) {
	player->add_animation("a", hold(1, 0.5));
	player->add_animation("b", hold(2, 0.5));
	player->add_animation("c", hold(3, 0.5));
	player->play("a");
	player->queue("b");
	player->queue("c");
	frame(0.5);
	EXPECT_EQ(player->get_current_animation(), "b");
	EXPECT_EQ(listener->signals, std::vector<std::string>{ "animation_changed:a,b" });
	frame(0.5);
	frame(0.5);
	EXPECT_EQ(listener->signals, (std::vector<std::string>{ "animation_changed:a,b", "animation_changed:b,c", "finished:" }));

	player->animation_set_next("a", "c");
	player->queue("b");
	player->play("a"); // a fresh play empties the queue, then follows the chain
	frame(0.5);
	EXPECT_EQ(player->get_current_animation(), "c");
}

// A queued name that is not in the set is dropped at the end of the
// current animation, and the queue goes on (or playback ends) instead of
// the player sticking at the end of the previous animation.
TEST_F(AnimationPlayerTest, AMissingQueuedNameIsDropped) {
	player->add_animation("a", hold(1, 0.5));
	player->add_animation("b", hold(2, 0.5));
	player->play("a");
	player->queue("lost");
	player->queue("b");
	OutputCapture cap;
	frame(0.5);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Method/Function Failed." });
	EXPECT_EQ(player->get_current_animation(), "b");
	EXPECT_EQ(listener->signals, std::vector<std::string>{ "animation_changed:a,b" });

	player->queue("lost");
	frame(0.5);
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(listener->signals.back(), "finished:");
}

TEST_F(AnimationPlayerTest, DiscreteKeysAndMethodCalls) {
	Ref<Animation> a = value_anim(1, { { 0.25f, 1.0 }, { 0.5f, 2.0 }, { 1.0f, 3.0 } }, false, true);
	int m = a->add_track(Animation::TYPE_METHOD);
	a->track_set_path(m, NodePath("Target"));
	Array args;
	args.push_back(7);
	args.push_back("x");
	args.push_back(Variant());
	Dictionary key;
	key["method"] = "rec";
	key["args"] = args;
	a->track_insert_key(m, 0.9f, key);
	player->add_animation("a", a);
	player->play("a");
	frame(0.5); // sweeps 0 .. 0.5: the key at 0.25 only
	EXPECT_EQ(values(), std::vector<float>{ 1 });
	frame(0.6); // 0.5 .. 1.1, wrapping: the keys at 0.5 and 0.9, then at 0 nothing
	EXPECT_EQ(values(), (std::vector<float>{ 1, 2, 3 }));
	// Called at the flush, with its trailing nil left out.
	ASSERT_EQ(target->calls.size(), 1u);
	EXPECT_EQ(target->calls[0], (std::vector<Variant>{ 7, "x" }));
	EXPECT_TRUE(listener->signals.empty()); // a loop never ends

	// Seeking with update samples a discrete track like a continuous one,
	// and fires no key.
	target->sets.clear();
	player->seek(0.75, true);
	EXPECT_EQ(values(), std::vector<float>{ 2.5 });
	mq->flush();
	EXPECT_EQ(target->calls.size(), 1u);
}

// A renamed animation must survive storing and loading the scene, so the
// names add_animation refuses are refused here too.
TEST_F(AnimationPlayerTest, RenameRefusesWhatLoadingRefuses) {
	player->add_animation("a", hold(1));
	OutputCapture cap;
	for (const char *bad : { "x,y", "x[0]", "x/y", "x:y" }) {
		SCOPED_TRACE(bad);
		EXPECT_EQ(player->add_animation(bad, hold(1)), ERR_INVALID_PARAMETER);
		player->rename_animation("a", bad);
		EXPECT_TRUE(player->has_animation("a"));
	}
	EXPECT_EQ(cap.errors().size(), 8u);
}

TEST_F(AnimationPlayerTest, Rename) {
	player->add_animation("a", hold(1));
	player->add_animation("c", hold(2));
	player->set_blend_time("a", "c", 1);
	player->set_blend_time("c", "a", 2);
	player->set_blend_time("a", "a", 3);
	player->set_autoplay("a");
	player->play("a");
	player->rename_animation("a", "b");
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(player->get_blend_time("b", "c"), 1.0f);
	EXPECT_EQ(player->get_blend_time("c", "b"), 2.0f);
	EXPECT_EQ(player->get_blend_time("b", "b"), 3.0f);
	EXPECT_EQ(player->get_blend_time("a", "c"), 0.0f);
	EXPECT_EQ(player->get_autoplay(), "b");
}

TEST_F(AnimationPlayerTest, StoredProperties) {
	player->add_animation("walk", hold(1));
	player->add_animation("run", hold(2));
	player->animation_set_next("walk", "run");
	player->set_blend_time("walk", "run", 0.5);
	player->set_autoplay("walk");

	List<PropertyInfo> props;
	player->get_property_list(&props);
	std::vector<std::string> stored;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		std::string n = varlo_test::str(E->get().name);
		if ((E->get().usage & PROPERTY_USAGE_STORAGE) && (n.find("anims/") == 0 || n.find("next/") == 0 || n.find("playback/") == 0 || n == "blend_times" || n == "autoplay" || n == "root/root"))
			stored.push_back(n);
	}
	std::vector<std::string> anims_first = { "playback/process_mode", "playback/default_blend_time", "root/root" };
	ASSERT_GE(stored.size(), 10u);
	EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.begin() + 3), anims_first);
	EXPECT_EQ(std::vector<std::string>(stored.end() - 4, stored.end()), (std::vector<std::string>{ "playback/active", "playback/speed", "blend_times", "autoplay" }));

	AnimationPlayer *back = memnew(AnimationPlayer);
	for (const std::string &n : stored)
		back->set(String(n.c_str()), player->get(String(n.c_str())));
	EXPECT_TRUE(back->has_animation("walk"));
	EXPECT_EQ(back->animation_get_next("walk"), StringName("run"));
	EXPECT_EQ(back->get_blend_time("walk", "run"), 0.5f);
	EXPECT_EQ(back->get_autoplay(), "walk");
	EXPECT_FALSE(back->is_playing()); // autoplay waits for the ready notification
	EXPECT_EQ(String(back->get("playback/play")), "[stop]");

	OutputCapture cap;
	Array four;
	for (int i = 0; i < 4; i++)
		four.push_back(1);
	bool valid = true;
	back->set("blend_times", four, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' len%3 ' is true. returned: false" });
	memdelete(back);
}

TEST_F(AnimationPlayerTest, AutoplayOnReady) {
	AnimationPlayer *p = memnew(AnimationPlayer);
	p->add_animation("idle", hold(5));
	p->set_autoplay("idle");
	EXPECT_FALSE(p->is_playing());
	tree->get_root()->add_child(p);
	EXPECT_TRUE(p->is_playing());
	EXPECT_EQ(p->get_current_animation(), "idle");
	tree->get_root()->remove_child(p);
	EXPECT_FALSE(p->is_playing()); // leaving the tree stops it
	memdelete(p);
}

// Targets are looked up by instance ID, so a target freed while the caches
// name it (here outside the tree, where no "exit_tree" tells the player)
// is not written to.
TEST_F(AnimationPlayerTest, FreedTargetIsNotWritten) {
	Node *holder = memnew(Node);
	AnimationPlayer *p = memnew(AnimationPlayer);
	AnimTestTarget *t = memnew(AnimTestTarget);
	t->set_name("Target");
	holder->add_child(p);
	holder->add_child(t);
	p->add_animation("a", value_anim(1, { { 0, 0.0 }, { 1, 1.0 } }));
	p->play("a");
	p->advance(0.25);
	EXPECT_EQ(t->sets.size(), 1u);
	memdelete(t);
	p->advance(0.25);
	EXPECT_EQ(p->get_current_animation_pos(), 0.5f);
	memdelete(holder);
}

// Transform tracks write the blended location, rotation and scale as one
// local transform; a value track of the same node bound first does not
// keep the transform track from it.
TEST_F(AnimationPlayerTest, TransformTracks) {
	Spatial *mesh = memnew(Spatial);
	mesh->set_name("Mesh");
	tree->get_root()->add_child(mesh);
	Ref<Animation> a = memnew(Animation);
	a->set_length(1);
	int v = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(v, NodePath("Mesh:name"));
	a->value_track_set_continuous(v, false);
	int t = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(t, NodePath("Mesh"));
	a->transform_track_insert_key(t, 0, Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1));
	a->transform_track_insert_key(t, 1, Vector3(4, 0, 8), Quat(), Vector3(3, 1, 1));
	Ref<Animation> b = memnew(Animation);
	b->set_length(1);
	int bt = b->add_track(Animation::TYPE_TRANSFORM);
	b->track_set_path(bt, NodePath("Mesh"));
	b->transform_track_insert_key(bt, 0, Vector3(0, 4, 0));
	player->add_animation("a", a);
	player->add_animation("b", b);
	player->play("a");
	player->seek(0.25, true);
	Transform x = mesh->call("get_transform");
	EXPECT_EQ(x.origin, Vector3(1, 0, 2));
	EXPECT_EQ(x.basis, Matrix3(1.5, 0, 0, 0, 1, 0, 0, 0, 1));

	// A cross-fade of 1 s into b: a pass weighs b by the time the fade
	// had left before it, so b counts half in the pass after half a second.
	player->play("b", 1);
	player->advance(0.5);
	player->advance(0);
	x = mesh->call("get_transform");
	EXPECT_EQ(x.origin, Vector3(1.5, 2, 3)); // a at 0.75 is (3, 0, 6)
	memdelete(mesh);
}

// Bad input plays on: a track to a missing node is left out with a report
// at each cache build, a value of the wrong type is refused by the
// property, an animation of length 0 never ends and a negative speed plays
// backwards.
TEST_F(AnimationPlayerTest, BadInputPlaysOn) {
	Ref<Animation> a = value_anim(1, { { 0, 0.0 }, { 1, 4.0 } });
	int lost = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(lost, NodePath("Missing:value"));
	a->track_insert_key(lost, 0, 1.0);
	int wrong = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(wrong, NodePath("Target:name"));
	a->track_insert_key(wrong, 0, Vector2(1, 2));
	player->add_animation("a", a);
	player->add_animation("empty", value_anim(0, { { 0, 7.0 } }));
	OutputCapture cap;
	player->play("a");
	frame(0.5);
	frame(0.25);
	std::vector<std::string> errors = cap.errors();
	EXPECT_EQ(std::count(errors.begin(), errors.end(), "Condition ' !child ' is true. Continuing..:"), 1);
	EXPECT_EQ(values(), (std::vector<float>{ 2, 3 }));
	EXPECT_EQ(String(target->get_name()), "Target");

	player->set_speed(-2);
	frame(0.25);
	EXPECT_EQ(player->get_current_animation_pos(), 0.25f);
	player->set_speed(1);
	player->play("empty");
	for (int i = 0; i < 3; i++)
		frame(0.5);
	EXPECT_TRUE(player->is_playing());
	EXPECT_EQ(values().back(), 7.0f);
}

// A NaN time, step or speed, or an infinite step into a loop, is refused:
// the cursor stays where it was and no NaN reaches the animated property.
TEST_F(AnimationPlayerTest, NonFiniteTimesLeaveTheCursor) {
	const char *const seek_nan = "Condition ' Math::is_nan(p_time) ' is true.";
	const char *const bad_step = "Condition ' Math::is_nan(next_pos) || (loop && Math::is_inf(next_pos)) ' is true.";
	struct Case {
		const char *what;
		bool loop;
		std::function<void(AnimationPlayer *)> act;
		std::vector<std::string> errors;
	};
	const Case cases[] = {
		{ "seek NaN", true, [](AnimationPlayer *p) { p->seek(NAN, true); }, { seek_nan } },
		{ "advance NaN", false, [](AnimationPlayer *p) { p->advance(NAN); }, { bad_step } },
		{ "advance inf in a loop", true, [](AnimationPlayer *p) { p->advance(INFINITY); }, { bad_step } },
		{ "speed NaN", true, [](AnimationPlayer *p) { p->set_speed(NAN); p->advance(0.5); }, { "Condition ' Math::is_nan(p_speed) ' is true." } },
		{ "custom speed NaN", true, [](AnimationPlayer *p) { p->play("walk", -1, NAN); p->advance(0.5); }, { bad_step } },
		{ "infinite speed, zero step", false, [](AnimationPlayer *p) { p->set_speed(INFINITY); p->seek(1, true); }, { bad_step } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if (player->has_animation("walk"))
			player->remove_animation("walk");
		ASSERT_EQ(player->add_animation("walk", value_anim(2, { { 0, 0.0 }, { 2, 8.0 } }, true, c.loop)), OK);
		player->set_speed(1);
		player->play("walk");
		player->advance(0.5);
		target->sets.clear();
		OutputCapture cap;
		c.act(player);
		EXPECT_EQ(cap.errors(), c.errors);
		EXPECT_FALSE(Math::is_nan(player->get_current_animation_pos()));
		for (float v : values())
			EXPECT_FALSE(Math::is_nan(v));
	}
}

TEST_F(AnimationPlayerTest, ScriptInterface) {
	player->add_animation("a", hold(3));
	player->call("play", "a");
	EXPECT_TRUE(player->is_playing());
	EXPECT_EQ(float(player->call("get_pos")), 0.0f);
	DVector<String> names = player->call("get_animation_list");
	EXPECT_EQ(names.size(), 1);
	List<String> options;
	player->get_argument_options("play", 0, &options);
	ASSERT_GE(options.size(), 1);
	EXPECT_EQ(options.front()->get(), "\"a\"");
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("AnimationPlayer", "ANIMATION_PROCESS_IDLE"), 1);
	player->set_active(false);
	EXPECT_FALSE(player->is_processing());
	EXPECT_TRUE(player->is_playing());
	player->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_FIXED);
	player->set_active(true);
	EXPECT_TRUE(player->is_fixed_processing());
	EXPECT_FALSE(player->is_processing());
}

} // namespace
