/*************************************************************************/
/*  test_animation.cpp                                                   */
/*************************************************************************/
// Animation: track and key editing, sampling at exact times, the key
// windows of playback steps, the stored property form with its refusals,
// the script interface and the transform-key reduction.

#include "scene/resources/animation.h"

#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Checks Animation through its C++ methods, its named properties and its script calls, all against
// one object that SetUp makes anew for each test. The helpers build tracks and stored key
// dictionaries and read key times back, so the tests can compare whole lists. Refusals are checked
// twice over: by the exact error text an OutputCapture collects, and by the state left behind.
// Table-driven tests reuse the object and call clear() between rows, which does not reset the
// step.
class AnimationTest : public ::testing::Test {
protected:
	Ref<Animation> anim;

	void SetUp() override {
		// The type database outlives a single test while SetUp runs before each one, so the class
		// is registered just the first time.
		if (!ObjectTypeDB::type_exists("Animation"))
			ObjectTypeDB::register_type<Animation>();
		anim = Ref<Animation>(memnew(Animation));
	}

	// A value track with the given (time, value) keys.
	int value_track(const std::vector<std::pair<float, Variant> > &p_keys, Animation::InterpolationType p_interp = Animation::INTERPOLATION_LINEAR) {
		int t = anim->add_track(Animation::TYPE_VALUE);
		anim->track_set_interpolation_type(t, p_interp);
		for (const auto &k : p_keys)
			anim->track_insert_key(t, k.first, k.second);
		return t;
	}

	// Reads by key index, so comparing the result with a list checks the order and the number of
	// keys as well as their times.
	std::vector<float> key_times(int p_track) const {
		std::vector<float> out;
		for (int i = 0; i < anim->track_get_key_count(p_track); i++)
			out.push_back(anim->track_get_key_time(p_track, i));
		return out;
	}

	// Sets a stored property; whether the animation took it.
	bool store(const String &p_name, const Variant &p_value) {
		// Starts false, so a property that nothing handles counts as refused even if the flag is
		// never written.
		bool valid = false;
		anim->set(p_name, p_value, &valid);
		return valid;
	}

	// A value or method track's stored keys: their times and values.
	static Dictionary stored_keys(const std::vector<float> &p_times, const Array &p_values) {
		DVector<float> times;
		for (float t : p_times)
			times.push_back(t);
		// Holds neither "transitions" nor "cont". The tests that store this form successfully show
		// that both may be left out.
		Dictionary d;
		d["times"] = times;
		d["values"] = p_values;
		return d;
	}

	static Array reals(const std::vector<double> &p_values) {
		Array a;
		for (double v : p_values)
			a.push_back(v);
		return a;
	}

	static Dictionary method_key(const char *p_name, const Array &p_args) {
		Dictionary d;
		d["method"] = p_name;
		d["args"] = p_args;
		return d;
	}
};

TEST_F(AnimationTest, TrackPlacement) {
	anim->add_track(Animation::TYPE_VALUE);
	anim->add_track(Animation::TYPE_TRANSFORM);
	// Both -1 and a position past the end append, giving 2 and then 3. The insertion at 0 that
	// follows pushes every track up by one, so the order becomes method, value, transform, value,
	// value.
	EXPECT_EQ(anim->add_track(Animation::TYPE_VALUE, -1), 2);
	EXPECT_EQ(anim->add_track(Animation::TYPE_VALUE, 99), 3);
	EXPECT_EQ(anim->add_track(Animation::TYPE_METHOD, 0), 0);
	EXPECT_EQ(anim->track_get_type(0), Animation::TYPE_METHOD);
	EXPECT_EQ(anim->track_get_type(1), Animation::TYPE_VALUE);
	EXPECT_EQ(anim->track_get_type(2), Animation::TYPE_TRANSFORM);

	// The path marks the transform track, so find_track can follow it through the moves: 2, up to
	// 3, back to 2, and finally 1 once the track before it is removed.
	anim->track_set_path(2, NodePath("A:b"));
	EXPECT_EQ(anim->find_track(NodePath("A:b")), 2);
	EXPECT_EQ(anim->find_track(NodePath("A:c")), -1);
	anim->track_move_up(2); // towards the end
	EXPECT_EQ(anim->find_track(NodePath("A:b")), 3);
	anim->track_move_down(3);
	anim->track_move_down(0); // nothing before the first
	EXPECT_EQ(anim->find_track(NodePath("A:b")), 2);
	anim->remove_track(0);
	EXPECT_EQ(anim->get_track_count(), 4);
	EXPECT_EQ(anim->find_track(NodePath("A:b")), 1);
}

// No track was made, so no position may be handed out for one.
TEST_F(AnimationTest, UnknownTrackTypeIsRefused) {
	anim->add_track(Animation::TYPE_VALUE);
	OutputCapture cap;
	EXPECT_EQ(anim->add_track(Animation::TrackType(7), 0), -1);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Unknown track type" });
	EXPECT_EQ(anim->get_track_count(), 1);
}

TEST_F(AnimationTest, KeysStaySortedAndUnique) {
	int t = anim->add_track(Animation::TYPE_TRANSFORM);
	// The return value is the index where the key landed. 0.5 goes to 0, 0.1 then takes 0 and
	// pushes 0.5 to 1, and 0.3 lands between them at 1.
	EXPECT_EQ(anim->transform_track_insert_key(t, 0.5, Vector3()), 0);
	EXPECT_EQ(anim->transform_track_insert_key(t, 0.1, Vector3()), 0);
	EXPECT_EQ(anim->transform_track_insert_key(t, 0.3, Vector3()), 1);
	EXPECT_EQ(key_times(t), (std::vector<float>{ 0.1f, 0.3f, 0.5f }));
	// Gives the key at 0.3 a transition other than the default, so the next insertion at that time
	// shows that the whole key is replaced and not just its location.
	anim->track_set_key_transition(t, 1, 0.5);
	anim->transform_track_insert_key(t, 0.3, Vector3(1, 2, 3));
	EXPECT_EQ(anim->track_get_key_transition(t, 1), 1.0f); // the replaced key's
	EXPECT_EQ(anim->track_get_key_count(t), 3);

	int v = value_track({ { 0.3f, 1 } });
	// A key at an existing time replaces it, value and transition alike. The key at 0.3001 is a
	// distinct one, so times 0.0001 apart must not be merged.
	anim->track_insert_key(v, 0.3, 2, 0.25);
	anim->track_insert_key(v, 0.3001, 3);
	EXPECT_EQ(key_times(v), (std::vector<float>{ 0.3f, 0.3001f }));
	EXPECT_EQ(anim->track_get_key_value(v, 0), Variant(2));
	EXPECT_EQ(anim->track_get_key_transition(v, 0), 0.25f);

	// A NaN time has no place among the others: the key is refused.
	OutputCapture cap;
	anim->track_insert_key(v, NAN, 4);
	EXPECT_EQ(anim->transform_track_insert_key(t, NAN, Vector3()), -1);
	// The two messages differ in their ending because the value insertion is refused without a
	// return value, while the transform insertion reports -1 in place of an index.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' Math::is_nan(p_time) ' is true.", "Condition ' Math::is_nan(p_time) ' is true. returned: -1" }));
	EXPECT_EQ(key_times(v), (std::vector<float>{ 0.3f, 0.3001f }));
	EXPECT_EQ(key_times(t), (std::vector<float>{ 0.1f, 0.3f, 0.5f }));
}

TEST_F(AnimationTest, FindKey) {
	int t = value_track({ { 0, 0 }, { 1, 1 }, { 2, 2 } });
	struct Case {
		float time;
		bool exact;
		int want;
	};
	// An inexact search gives the last key at or before the time: 1.5 finds key 1, 2.5 finds key
	// 2, and -0.5 has nothing before it and gives -1. An exact search needs a key at the time
	// itself, so 1.5 gives -1 there.
	const Case cases[] = { { 1.5, false, 1 }, { 2.5, false, 2 }, { -0.5, false, -1 }, { 1.5, true, -1 }, { 1.0, true, 1 }, { 0, false, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.time);
		EXPECT_EQ(anim->track_find_key(t, c.time, c.exact), c.want);
	}
	int empty = anim->add_track(Animation::TYPE_VALUE);
	EXPECT_EQ(anim->track_find_key(empty, 0, false), -1);

	OutputCapture cap;
	// Removal by time needs a key at that very time. An inexact search would find key 0 for 0.5
	// and delete a key the caller did not name.
	anim->track_remove_key_at_pos(t, 0.5);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' idx < 0 ' is true." });
	anim->track_remove_key_at_pos(t, 1.0);
	EXPECT_EQ(key_times(t), (std::vector<float>{ 0, 2 }));
}

// A key inserted without a scale keeps the node's size instead of
// collapsing it to a point.
TEST_F(AnimationTest, TransformKeyWithoutScaleHasUnitScale) {
	int t = anim->add_track(Animation::TYPE_TRANSFORM);
	Dictionary d;
	d["loc"] = Vector3(1, 2, 3);
	anim->track_insert_key(t, 0.5, d, 0.5);
	Vector3 loc, scale;
	// Starts from a value other than the default, so the comparison below proves that the call
	// wrote the rotation for a key that was given none.
	Quat rot(1, 1, 1, 1);
	ASSERT_EQ(anim->transform_track_get_key(t, 0, &loc, &rot, &scale), OK);
	EXPECT_EQ(loc, Vector3(1, 2, 3));
	EXPECT_EQ(rot, Quat());
	EXPECT_EQ(scale, Vector3(1, 1, 1));
	EXPECT_EQ(anim->track_get_key_transition(t, 0), 0.5f);

	// Changing a transform key's value merges: "rot" is replaced, while the location set earlier
	// and the filled-in scale of 1 stay because the dictionary does not name them.
	Dictionary rot_only;
	rot_only["rot"] = Quat(0, 1, 0, 0);
	anim->track_set_key_value(t, 0, rot_only);
	Dictionary back = anim->track_get_key_value(t, 0);
	EXPECT_EQ(Vector3(back["loc"]), Vector3(1, 2, 3));
	EXPECT_EQ(Quat(back["rot"]), Quat(0, 1, 0, 0));
	EXPECT_EQ(Vector3(back["scale"]), Vector3(1, 1, 1));
}

TEST_F(AnimationTest, MethodKeyValidation) {
	int t = anim->add_track(Animation::TYPE_METHOD);
	Dictionary no_args;
	no_args["method"] = "jump";
	struct Case {
		Variant value;
		const char *error;
	};
	// Each row gets one step further through the checks: not a dictionary, a dictionary without
	// "method", then one with a method name but no "args".
	const Case cases[] = {
		{ 5, "Condition ' p_value.get_type() != Variant::DICTIONARY ' is true." },
		{ Dictionary(), "Condition ' !d.has(\"method\") || d[\"method\"].get_type()!=Variant::STRING ' is true." },
		{ no_args, "Condition ' !d.has(\"args\") || !d[\"args\"].is_array() ' is true." },
	};
	for (const Case &c : cases) {
		// Made anew for each row, so the list compared below holds the errors of that row alone.
		OutputCapture cap;
		anim->track_insert_key(t, 0, c.value);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
	}
	EXPECT_EQ(anim->track_get_key_count(t), 0);

	Array args;
	args.push_back(1);
	args.push_back(2);
	anim->track_insert_key(t, 0.5, method_key("jump", args));
	// The key comes back as a dictionary of the same shape it was inserted with. The two
	// method_track getters below reach the same name and arguments without it.
	Dictionary back = anim->track_get_key_value(t, 0);
	EXPECT_EQ(String(back["method"]), "jump");
	Array back_args = back["args"];
	ASSERT_EQ(back_args.size(), 2);
	EXPECT_EQ(back_args[1], Variant(2));
	EXPECT_EQ(anim->method_track_get_name(t, 0), StringName("jump"));
	EXPECT_EQ(anim->method_track_get_params(t, 0).size(), 2);
}

TEST_F(AnimationTest, Settings) {
	EXPECT_EQ(anim->get_length(), 1.0f);
	EXPECT_EQ(anim->get_step(), 0.1f);
	EXPECT_FALSE(anim->has_loop());
	{
		OutputCapture cap;
		// Two separate refusals: NaN is not below 0, so the sign check alone would let it through.
		// A length of 0 is the lowest one accepted, as tested further down.
		anim->set_length(-1);
		anim->set_length(NAN);
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_length<0 ' is true.", "Condition ' Math::is_nan(p_length) ' is true." }));
	}
	EXPECT_EQ(anim->get_length(), 1.0f);
	anim->set_length(0);
	EXPECT_EQ(anim->get_length(), 0.0f);
	anim->set_step(0.5);
	anim->set_loop(true);
	anim->add_track(Animation::TYPE_VALUE);
	// Drops the tracks and puts length and loop back to 1 and false, but keeps the step at 0.5.
	// The table tests rely on this and set loop and length again after each clear().
	anim->clear();
	EXPECT_EQ(anim->get_track_count(), 0);
	EXPECT_EQ(anim->get_length(), 1.0f);
	EXPECT_FALSE(anim->has_loop());
	EXPECT_EQ(anim->get_step(), 0.5f);
}

// ---- sampling ----

TEST_F(AnimationTest, ValueSampling) {
	struct Case {
		const char *what;
		std::vector<std::pair<float, Variant> > keys;
		Animation::InterpolationType interp;
		bool loop;
		float length;
		// Transition of key 0, which shapes the stretch from it to the next key: 1 is a straight
		// line, 0 holds the value, and 2 squares the progress, so halfway gives 0.25 of 10, or
		// 2.5.
		float first_transition;
		float time;
		Variant want;
	};
	typedef Animation A;
	// In a loop of length 1 the gap from the key at 0.75 round to the one at 0.25 is 0.5 long.
	// Time 0.875 is a quarter into it, 10 down to 7.5; time 0.125 is three quarters in, down to
	// 2.5. The cubic rows sample halfway between 10 and 30, where the outer keys 0 and 0 lift the
	// result from 20 to 22.5. Mixed types cannot be blended, so the key before is returned. Keys
	// 0.000005 apart are not blended either; a straight line would give 8 there.
	const Case cases[] = {
		{ "before the first key", { { 0.5f, 0.0 }, { 1, 10.0 } }, A::INTERPOLATION_LINEAR, false, 2, 1, 0.25, 0.0 },
		{ "between", { { 0, 0.0 }, { 1, 10.0 } }, A::INTERPOLATION_LINEAR, false, 2, 1, 0.25, 2.5 },
		{ "at the last", { { 0, 0.0 }, { 1, 10.0 } }, A::INTERPOLATION_LINEAR, false, 2, 1, 1, 10.0 },
		{ "after the last", { { 0, 0.0 }, { 1, 10.0 } }, A::INTERPOLATION_LINEAR, false, 2, 1, 1.5, 10.0 },
		{ "loop, past the last", { { 0.25f, 0.0 }, { 0.75f, 10.0 } }, A::INTERPOLATION_LINEAR, true, 1, 1, 0.875, 7.5 },
		{ "loop, before the first", { { 0.25f, 0.0 }, { 0.75f, 10.0 } }, A::INTERPOLATION_LINEAR, true, 1, 1, 0.125, 2.5 },
		{ "transition 0 holds", { { 0, 0.0 }, { 1, 10.0 } }, A::INTERPOLATION_LINEAR, false, 2, 0, 0.75, 0.0 },
		{ "transition 2 eases in", { { 0, 0.0 }, { 1, 10.0 } }, A::INTERPOLATION_LINEAR, false, 2, 2, 0.5, 2.5 },
		{ "nearest takes the key before", { { 0, 0.0 }, { 1, 10.0 } }, A::INTERPOLATION_NEAREST, false, 2, 1, 0.9, 0.0 },
		{ "keys closer than 1e-5", { { 0, 0.0 }, { 0.000005f, 10.0 } }, A::INTERPOLATION_LINEAR, false, 2, 1, 0.000004, 0.0 },
		{ "cubic of reals", { { 0, 0.0 }, { 1, 10.0 }, { 2, 30.0 }, { 3, 0.0 } }, A::INTERPOLATION_CUBIC, false, 4, 1, 1.5, 22.5 },
		{ "cubic of ints and reals", { { 0, 0 }, { 1, 10.0 }, { 2, 30 }, { 3, 0 } }, A::INTERPOLATION_CUBIC, false, 4, 1, 1.5, 22.5 },
		{ "cubic of ints is linear", { { 0, 0 }, { 1, 10 }, { 2, 30 }, { 3, 0 } }, A::INTERPOLATION_CUBIC, false, 4, 1, 1.5, 20 },
		{ "cubic of mixed types", { { 0, 0.0 }, { 1, Vector2(1, 2) }, { 2, 30.0 }, { 3, 0.0 } }, A::INTERPOLATION_CUBIC, false, 4, 1, 1.5, Vector2(1, 2) },
		{ "one key", { { 0.5f, 7.0 } }, A::INTERPOLATION_LINEAR, false, 1, 1, 0.1, 7.0 },
		{ "keys after the length", { { 1.5f, 7.0 } }, A::INTERPOLATION_LINEAR, false, 1, 1, 1.5, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Has to come before the loop and length are set, since it resets both.
		anim->clear();
		anim->set_loop(c.loop);
		anim->set_length(c.length);
		int t = value_track(c.keys, c.interp);
		// Set after the keys are in, because the transition belongs to a key that must exist.
		// Every row has at least one.
		anim->track_set_key_transition(t, 0, c.first_transition);
		EXPECT_EQ(anim->value_track_interpolate(t, c.time), c.want);
	}
}

// Samples remember where they started and how many keys lie within the
// length; every edit in between must be seen.
TEST_F(AnimationTest, SamplingFollowsEdits) {
	anim->set_length(2);
	int t = value_track({ { 0, 0.0 }, { 1, 10.0 } });
	EXPECT_EQ(anim->value_track_interpolate(t, 0.5), Variant(5.0));
	// Splits the stretch just sampled. Time 0.625 now lies halfway between 20 at 0.25 and 10 at 1,
	// so a start remembered from the earlier sample would give a wrong value.
	anim->track_insert_key(t, 0.25, 20.0);
	EXPECT_EQ(anim->value_track_interpolate(t, 0.625), Variant(15.0));
	// Leaves keys at 0, 1 and 3. There are three again, as before the removal, but the one at 3 is
	// past the length of 2, so sampling at 1.5 holds the 10 from time 1.
	anim->track_remove_key(t, 1);
	anim->track_insert_key(t, 3, 0.0); // the count is back, past the length
	EXPECT_EQ(anim->value_track_interpolate(t, 1.5), Variant(10.0));
	// Brings the key at 3 into range without touching any key: time 2 is now halfway from 10 to 0.
	anim->set_length(4);
	EXPECT_EQ(anim->value_track_interpolate(t, 2), Variant(5.0));
	// As many keys, the last one past the length now.
	ASSERT_TRUE(store("tracks/0/keys", stored_keys({ 0, 0.5f, 8 }, reals({ 0.0, 4.0, 100.0 }))));
	// The stored keys replace the three old ones with three new ones. The key at 8 is past the
	// length of 4, so 4.0 holds after 0.5; counting it in would pull the result towards 100.
	EXPECT_EQ(anim->value_track_interpolate(t, 2), Variant(4.0));
	EXPECT_EQ(anim->value_track_interpolate(t, 0.25), Variant(2.0));
}

TEST_F(AnimationTest, TransformSampling) {
	anim->set_length(2);
	int t = anim->add_track(Animation::TYPE_TRANSFORM);
	anim->transform_track_insert_key(t, 0, Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1));
	anim->transform_track_insert_key(t, 1, Vector3(4, 8, -2), Quat(), Vector3(3, 1, 2));
	Vector3 loc, scale;
	Quat rot;
	ASSERT_EQ(anim->transform_track_interpolate(t, 0.25, &loc, &rot, &scale), OK);
	// A quarter of the way: (4, 8, -2) gives (1, 2, -0.5), and the scale goes from (1, 1, 1) a
	// quarter of the way to (3, 1, 2).
	EXPECT_EQ(loc, Vector3(1, 2, -0.5));
	EXPECT_EQ(scale, Vector3(1.5, 1, 1.25));
	// Each output pointer may be null, for callers that need just some of the three parts.
	EXPECT_EQ(anim->transform_track_interpolate(t, 0.25, nullptr, nullptr, nullptr), OK);

	int v = anim->add_track(Animation::TYPE_VALUE);
	OutputCapture cap;
	EXPECT_EQ(anim->transform_track_interpolate(v, 0, &loc, &rot, &scale), ERR_INVALID_PARAMETER);
	// The script form has no error code to return. It gives an array of three even on a refusal,
	// holding default values, so the scale is then zero and not 1.
	Array a = anim->call("transform_track_interpolate", v, 0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>(2, "Condition ' t->type!=TYPE_TRANSFORM ' is true. returned: ERR_INVALID_PARAMETER"));
	ASSERT_EQ(a.size(), 3);
	EXPECT_EQ(Vector3(a[0]), Vector3());
	EXPECT_EQ(Quat(a[1]), Quat());
	EXPECT_EQ(Vector3(a[2]), Vector3());

	// The length is 2 and the sole key is at 3, so no key is usable. That is reported as
	// unavailable, unlike the wrong track type above, which is an invalid parameter.
	int late = anim->add_track(Animation::TYPE_TRANSFORM);
	anim->transform_track_insert_key(late, 3, Vector3(1, 1, 1));
	EXPECT_EQ(anim->transform_track_interpolate(late, 3, &loc, &rot, &scale), ERR_UNAVAILABLE);
}

TEST_F(AnimationTest, KeyWindows) {
	struct Case {
		const char *what;
		bool method;
		bool loop;
		std::vector<float> times;
		float time;
		float delta;
		std::vector<int> want;
	};
	// A step covers the time from time - delta up to time. With time 0.5 and delta 0.5 that is 0
	// up to 0.5, and the key at 0.5 is left for the next step. A step that reaches the length
	// takes the key there too, since no later step would. Backwards, 0.5 with -0.5 covers 0.5 to
	// 1. Across the loop point, 0.05 with 0.2 starts at -0.15, which wraps to 0.85, so key 1 at
	// 0.95 comes before key 0 at 0.02.
	const Case cases[] = {
		{ "start closed, end open", false, false, { 0, 0.5f, 1 }, 0.5, 0.5, { 0 } },
		{ "the key at the length", false, false, { 0, 0.5f, 1 }, 1, 0.5, { 1, 2 } },
		{ "past the end is clamped", true, false, { 0, 0.5f, 1 }, 1.25, 0.5, { 2 } },
		{ "backwards", false, false, { 0, 0.5f, 1 }, 0.5, -0.5, { 1, 2 } },
		{ "a delta of 0", false, false, { 0, 0.5f, 1 }, 0.5, 0, {} },
		{ "method, across the loop point", true, true, { 0.02f, 0.95f }, 0.05, 0.2, { 1, 0 } },
		{ "value, across the loop point", false, true, { 0.02f, 0.95f }, 0.05, 0.2, { 1, 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		anim->clear();
		anim->set_loop(c.loop);
		int t = anim->add_track(c.method ? Animation::TYPE_METHOD : Animation::TYPE_VALUE);
		// A method track refuses anything but a well-formed method dictionary, so the two kinds of
		// track need different values here.
		for (float k : c.times)
			anim->track_insert_key(t, k, c.method ? Variant(method_key("m", Array())) : Variant(k));
		List<int> got;
		if (c.method)
			anim->method_track_get_key_indices(t, c.time, c.delta, &got);
		else
			anim->value_track_get_key_indices(t, c.time, c.delta, &got);
		std::vector<int> v;
		for (List<int>::Element *E = got.front(); E; E = E->next())
			v.push_back(E->get());
		// Compares the order as well as the set, which matters for the loop rows, where the
		// indices are expected in playing order.
		EXPECT_EQ(v, c.want);
	}
}

// ---- stored form ----

TEST_F(AnimationTest, StoredFormRoundTrips) {
	anim->set_length(2);
	anim->set_loop(true);
	int tt = anim->add_track(Animation::TYPE_TRANSFORM);
	anim->track_set_path(tt, NodePath("Arm"));
	anim->transform_track_insert_key(tt, 0.5, Vector3(1, 2, 3), Quat(), Vector3(1, 1, 1));
	int vt = value_track({ { 0, 1.5 }, { 1, Color(1, 0, 0, 1) } }, Animation::INTERPOLATION_CUBIC);
	anim->track_set_path(vt, NodePath("Sprite:modulate"));
	// A negative transition, a cubic interpolation and a non-continuous track all differ from what
	// a new track starts with, so losing any of them on the way shows up below.
	anim->track_set_key_transition(vt, 1, -2);
	anim->value_track_set_continuous(vt, false);
	int mt = anim->add_track(Animation::TYPE_METHOD);
	Array args;
	args.push_back("x");
	anim->track_insert_key(mt, 0.25, method_key("shout", args), 0.5);

	Variant keys = anim->get("tracks/0/keys");
	DVector<float> floats = keys;
	// One transform key is twelve floats: time, transition, location (3), rotation (4, with the 1
	// last) and scale (3).
	const float want[12] = { 0.5, 1, 1, 2, 3, 0, 0, 0, 1, 1, 1, 1 };
	ASSERT_EQ(floats.size(), 12);
	for (int i = 0; i < 12; i++)
		EXPECT_EQ(floats.get(i), want[i]) << i;

	List<PropertyInfo> props;
	anim->get_property_list(&props);
	Ref<Animation> back = memnew(Animation);
	int stored = 0;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		// Keeps the animation's own stored properties and skips those that come from its base
		// classes.
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE) || (!String(E->get().name).begins_with("tracks/") && E->get().name != "length" && E->get().name != "loop" && E->get().name != "step"))
			continue;
		bool valid = false;
		// Relies on the listing order: a track's "type" has to arrive before its other properties,
		// since setting the type is what creates the track.
		back->set(E->get().name, anim->get(E->get().name), &valid);
		EXPECT_TRUE(valid) << varlo_test::str(E->get().name);
		stored++;
	}
	// Length, loop and step, then type, path, interp and keys for each of the three tracks: 15 in
	// all.
	EXPECT_EQ(stored, 3 + 3 * 4);
	EXPECT_EQ(back->get_length(), 2.0f);
	EXPECT_TRUE(back->has_loop());
	ASSERT_EQ(back->get_track_count(), 3);
	for (int t = 0; t < 3; t++) {
		SCOPED_TRACE(t);
		EXPECT_EQ(back->track_get_type(t), anim->track_get_type(t));
		EXPECT_EQ(back->track_get_path(t), anim->track_get_path(t));
		EXPECT_EQ(back->track_get_interpolation_type(t), anim->track_get_interpolation_type(t));
		ASSERT_EQ(back->track_get_key_count(t), anim->track_get_key_count(t));
		for (int k = 0; k < anim->track_get_key_count(t); k++) {
			EXPECT_EQ(back->track_get_key_time(t, k), anim->track_get_key_time(t, k));
			EXPECT_EQ(back->track_get_key_transition(t, k), anim->track_get_key_transition(t, k));
			// Compared as text because transform and method keys come back as dictionaries, and
			// this compares what they hold.
			EXPECT_EQ(back->track_get_key_value(t, k).get_construct_string(), anim->track_get_key_value(t, k).get_construct_string());
		}
	}
	EXPECT_FALSE(back->value_track_is_continuous(vt));
}

TEST_F(AnimationTest, StoredTrackCreation) {
	OutputCapture cap;
	// Storing a type at the index just past the last track adds a track there, here the first one.
	EXPECT_TRUE(store("tracks/0/type", "value"));
	bool valid = true;
	anim->set("tracks/0/type", "value", &valid);
	EXPECT_FALSE(valid); // track 0 exists already
	// With one track the next index to create is 1, so 2 would leave a gap and is refused.
	anim->set("tracks/2/type", "value", &valid);
	EXPECT_FALSE(valid);
	anim->set("tracks/1/type", "spline", &valid);
	EXPECT_FALSE(valid);
	anim->set("tracks/1/path", NodePath("x"), &valid);
	EXPECT_FALSE(valid);
	// Four assignments were refused but two errors are expected: the other refusals are reported
	// through the valid flag alone.
	EXPECT_EQ(cap.errors(), std::vector<std::string>(2, "Index track out of size (tracks.size())."));
	EXPECT_EQ(anim->get_track_count(), 1);
	anim->get("tracks/0/key_values", &valid);
	EXPECT_FALSE(valid);
}

// A refused stored value leaves the track exactly as it was: nothing is
// emptied or half written before the check that refuses it.
TEST_F(AnimationTest, RefusedStoredKeysChangeNothing) {
	int vt = value_track({ { 0, 1.0 }, { 1, 2.0 } });
	int mt = anim->add_track(Animation::TYPE_METHOD);
	anim->track_insert_key(mt, 0, method_key("a", Array()));
	anim->track_insert_key(mt, 1, method_key("b", Array()));
	int tt = anim->add_track(Animation::TYPE_TRANSFORM);
	anim->transform_track_insert_key(tt, 0, Vector3(1, 1, 1));

	DVector<float> three;
	three.push_back(0);
	three.push_back(1);
	three.push_back(2);
	Array two;
	two.push_back(5.0);
	two.push_back(6.0);
	// Three times against two values. It also carries "cont" as false, so the check at the end of
	// the test can tell whether that flag was applied before the sizes were compared.
	Dictionary size_mismatch;
	size_mismatch["times"] = three;
	size_mismatch["values"] = two;
	size_mismatch["cont"] = false;
	// Times and values agree at three and just the transitions are short. On the method track its
	// values are plain numbers, yet the transitions error is the one expected, so the sizes must
	// be compared before the keys are read.
	Dictionary bad_transitions;
	bad_transitions["times"] = three;
	Array three_values = two;
	three_values.push_back(7.0);
	bad_transitions["values"] = three_values;
	bad_transitions["transitions"] = two;
	Dictionary no_values;
	no_values["times"] = three;
	// The bad entry sits between two good ones, so a reader that writes keys as it goes would
	// already have stored "x" when it meets the 5.
	Array one_bad_key;
	one_bad_key.push_back(method_key("x", Array()));
	one_bad_key.push_back(5);
	one_bad_key.push_back(method_key("y", Array()));
	Dictionary bad_method;
	bad_method["times"] = three;
	bad_method["values"] = one_bad_key;
	// One float more than a single key of twelve, so the list cannot be cut into whole keys.
	DVector<float> thirteen;
	thirteen.resize(13);

	struct Case {
		const char *what;
		int track;
		Variant value;
		const char *error;
	};
	const Case cases[] = {
		{ "value, sizes differ", vt, size_mismatch, "Condition ' times.size()!=values.size() ' is true. returned: false" },
		{ "value, transitions", vt, bad_transitions, "Condition ' transitions.size()!=valcount ' is true. returned: false" },
		{ "method, no values", mt, no_values, "Condition ' !d.has(\"values\") ' is true. returned: false" },
		{ "method, transitions", mt, bad_transitions, "Condition ' transitions.size()!=valcount ' is true. returned: false" },
		{ "method, a bad key", mt, bad_method, "Condition ' p_value.get_type() != Variant::DICTIONARY ' is true." },
		{ "transform, 13 floats", tt, thirteen, "Condition ' vcount%12 ' is true. returned: false" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Taken before the refused assignment and compared as text afterwards, which covers times,
		// values and transitions at once.
		Variant before = anim->get("tracks/" + itos(c.track) + "/keys");
		OutputCapture cap;
		bool valid = true;
		anim->set("tracks/" + itos(c.track) + "/keys", c.value, &valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
		EXPECT_EQ(anim->get("tracks/" + itos(c.track) + "/keys").get_construct_string(), before.get_construct_string());
	}
	EXPECT_TRUE(anim->value_track_is_continuous(vt));
}

// Keys written in any order are found by the binary search afterwards; two
// keys at one time are refused, since the search could reach only one.
TEST_F(AnimationTest, StoredKeysAreSorted) {
	int vt = anim->add_track(Animation::TYPE_VALUE);
	// Each value has to move with its time: sorted, the keys are 0, 5 and 10 at 0, 0.5 and 1, so
	// time 0.75 gives 7.5.
	EXPECT_TRUE(store("tracks/0/keys", stored_keys({ 1, 0, 0.5f }, reals({ 10.0, 0.0, 5.0 }))));
	EXPECT_EQ(key_times(vt), (std::vector<float>{ 0, 0.5f, 1 }));
	EXPECT_EQ(anim->value_track_interpolate(vt, 0.75), Variant(7.5));

	DVector<float> floats;
	// Two keys of twelve floats, the later one first: time 1 at x = 8, then time 0 at x = 2. After
	// sorting, key 0 must be the one at x = 2.
	const float two_keys[24] = { 1, 1, 8, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 2, 0, 0, 0, 0, 0, 1, 1, 1, 1 };
	for (float f : two_keys)
		floats.push_back(f);
	int tt = anim->add_track(Animation::TYPE_TRANSFORM);
	EXPECT_TRUE(store("tracks/1/keys", floats));
	EXPECT_EQ(key_times(tt), (std::vector<float>{ 0, 1 }));
	Vector3 loc;
	anim->transform_track_get_key(tt, 0, &loc, nullptr, nullptr);
	EXPECT_EQ(loc, Vector3(2, 0, 0));

	OutputCapture cap;
	bool valid = true;
	// The equal times are not next to each other in the input, so comparing neighbours before
	// sorting would miss them. The keys stored earlier must remain.
	anim->set("tracks/0/keys", stored_keys({ 0.5f, 0, 0.5f }, reals({ 10.0, 0.0, 5.0 })), &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !unique_times ' is true. returned: false" });
	EXPECT_EQ(key_times(vt), (std::vector<float>{ 0, 0.5f, 1 }));
}

// Stored keys do not pass through the insertion, which refuses a NaN time:
// their own reading refuses it for every kind of track, keeping the keys.
TEST_F(AnimationTest, StoredKeysRefuseANaNTime) {
	// The NaN stands between two valid times. Since every comparison with NaN is false, sorting
	// could not give it a place, so it has to be found before that.
	const std::vector<float> times = { 0.5f, NAN, 0 };
	const Dictionary value_keys = stored_keys(times, reals({ 5.0, 1.0, 0.0 }));
	Array calls;
	for (int i = 0; i < 3; i++)
		calls.push_back(method_key("f", Array()));
	const Dictionary method_keys = stored_keys(times, calls);
	DVector<float> transforms;
	// The NaN is the thirteenth float, the time of the second key, so checking the first key alone
	// would not find it.
	const float nan_key[24] = { 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, NAN, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1 };
	for (float f : nan_key)
		transforms.push_back(f);
	const struct {
		Animation::TrackType type;
		Variant keys;
	} cases[] = {
		{ Animation::TYPE_VALUE, value_keys },
		{ Animation::TYPE_METHOD, method_keys },
		{ Animation::TYPE_TRANSFORM, transforms },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(int(c.type));
		int t = anim->add_track(c.type);
		OutputCapture cap;
		EXPECT_FALSE(store("tracks/" + itos(t) + "/keys", c.keys));
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' anim_keys_have_nan_time(keys) ' is true. returned: false" });
		// The track was empty before, so any key here would be one taken from the refused list.
		EXPECT_EQ(key_times(t), std::vector<float>{});
	}
}

// A refused interpolation or length is not taken, and the stored form says
// so instead of reporting the name as handled.
TEST_F(AnimationTest, RefusedSettingsAreNotHandled) {
	anim->add_track(Animation::TYPE_VALUE);
	OutputCapture cap;
	bool valid = true;
	// There are three interpolation types, so 5 is out of range. The stored form carries the type
	// as a plain number and must check it before using it as one.
	anim->set("tracks/0/interp", 5, &valid);
	EXPECT_FALSE(valid);
	anim->set("length", -2.0, &valid);
	EXPECT_FALSE(valid);
	// The length error is worded differently from the one set_length gives in the Settings test:
	// the stored form checks the value itself.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index interp out of size (3).", "Condition ' float(p_value)<0 ' is true. returned: false" }));
	EXPECT_EQ(anim->track_get_interpolation_type(0), Animation::INTERPOLATION_LINEAR);
	EXPECT_EQ(anim->get_length(), 1.0f);
}

TEST_F(AnimationTest, ScriptInterface) {
	EXPECT_EQ(int(anim->call("add_track", Animation::TYPE_VALUE)), 0);
	// Leaves out the transition, and the search below leaves out its exact flag, to check the
	// defaults scripts get: transition 1, and an inexact search in which 0.75 finds the key at
	// 0.5.
	anim->call("track_insert_key", 0, 0.5, 3.0);
	EXPECT_EQ(float(anim->call("track_get_key_transition", 0, 0)), 1.0f);
	EXPECT_EQ(int(anim->call("track_find_key", 0, 0.75)), 0);
	// Time 1 with delta 1 covers the whole animation, so the one key at 0.5 is found. Scripts get
	// the indices as a returned array, where C++ callers pass a list to fill.
	DVector<int> idx = anim->call("value_track_get_key_indices", 0, 1.0, 1.0);
	EXPECT_EQ(idx.size(), 1);
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Animation", "INTERPOLATION_CUBIC"), 2);
	EXPECT_EQ(anim->get_base_extension(), "anm");
	// The reduction can be called from C++ but is not bound for scripts.
	EXPECT_FALSE(ObjectTypeDB::has_method("Animation", "optimize"));
}

// ---- transform-key reduction ----

TEST_F(AnimationTest, Optimize) {
	// Turns the table's degrees into radians for the quaternions. The angle limit in the table is
	// in radians already.
	const float deg = 3.14159265358979323846f / 180;
	struct Case {
		const char *what;
		std::vector<float> times;
		std::vector<Vector3> locs;
		std::vector<float> y_angles;
		float linear_err;
		float max_angle;
		int keys_left;
	};
	// The middle key out of step is at 0.75 of the time but 0.5 of the way, and that difference of
	// 0.25 lies between the tolerances 0.2 and 0.3. In distance it would be 0.5, over both. The
	// turning rows span 60 degrees in all, about 1.047 radians, which is between 1.0 and 1.1, so
	// the limit applies to the whole turn between the outer keys and not to each 30 degree step.
	const Case cases[] = {
		{ "on the line, in step", { 0, 1, 2 }, { Vector3(), Vector3(1, 0, 0), Vector3(2, 0, 0) }, { 0, 0, 0 }, 0.05, 1, 2 },
		{ "on the line, out of step", { 0, 1.5, 2 }, { Vector3(), Vector3(1, 0, 0), Vector3(2, 0, 0) }, { 0, 0, 0 }, 0.2, 1, 3 },
		{ "out of step, within tolerance", { 0, 1.5, 2 }, { Vector3(), Vector3(1, 0, 0), Vector3(2, 0, 0) }, { 0, 0, 0 }, 0.3, 1, 2 },
		{ "off the line", { 0, 1, 2 }, { Vector3(), Vector3(1, 1, 0), Vector3(2, 0, 0) }, { 0, 0, 0 }, 0.05, 1, 3 },
		{ "beyond the end", { 0, 1, 2 }, { Vector3(), Vector3(3, 0, 0), Vector3(2, 0, 0) }, { 0, 0, 0 }, 0.05, 1, 3 },
		{ "all equal", { 0, 0.1, 2 }, { Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1) }, { 10, 10, 10 }, 0.05, 1, 2 },
		{ "turning within the angle", { 0, 1, 2 }, { Vector3(), Vector3(), Vector3() }, { 0, 30, 60 }, 0.05, 1.1, 2 },
		{ "turning past the angle", { 0, 1, 2 }, { Vector3(), Vector3(), Vector3() }, { 0, 30, 60 }, 0.05, 1.0, 3 },
		{ "two keys", { 0, 2 }, { Vector3(), Vector3(2, 0, 0) }, { 0, 0 }, 0.05, 1, 2 },
		{ "a run collapses", { 0, 1, 2, 3, 4 }, { Vector3(), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(4, 0, 0) }, { 0, 0, 0, 0, 0 }, 0.05, 1, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		anim->clear();
		int t = anim->add_track(Animation::TYPE_TRANSFORM);
		int v = anim->add_track(Animation::TYPE_VALUE);
		for (size_t i = 0; i < c.times.size(); i++) {
			anim->transform_track_insert_key(t, c.times[i], c.locs[i], Quat(Vector3(0, 1, 0), c.y_angles[i] * deg), Vector3(1, 1, 1));
			// Equal values at the same times would be just as redundant as the transform keys, so
			// an unchanged count shows that the reduction skips this kind of track.
			anim->track_insert_key(v, c.times[i], 1.0);
		}
		// The second tolerance is the same for every row, so the rows differ by the linear error
		// and the largest angle.
		anim->optimize(c.linear_err, 0.01, c.max_angle);
		EXPECT_EQ(anim->track_get_key_count(t), c.keys_left);
		EXPECT_EQ(anim->track_get_key_time(t, 0), c.times.front());
		// Whatever is dropped in between, the first and the last key must survive, or the track
		// would cover a shorter time than before.
		EXPECT_EQ(anim->track_get_key_time(t, c.keys_left - 1), c.times.back());
		EXPECT_EQ(anim->track_get_key_count(v), int(c.times.size())); // value tracks are left alone
	}
}

} // namespace
