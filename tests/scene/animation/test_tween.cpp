/*************************************************************************/
/*  test_tween.cpp                                                       */
/*************************************************************************/
// Tween in a running tree: records stepped frame by frame with their
// signals, callbacks, follow and targeting records, the control operations,
// additions and removals made from handlers, refusals, and objects freed
// while records still name them.

#include "scene/animation/tween.h"

#include "anim_test_util.h"

namespace {

using varlo_test::OutputCapture;

class TweenTest : public AnimTreeTest {
protected:
	Tween *tween = nullptr;
	AnimTestTarget *target = nullptr;

	void SetUp() override {
		AnimTreeTest::SetUp();
		tween = memnew(Tween);
		tree->get_root()->add_child(tween);
		target = add_target("Target");
	}

	// The floats given to "value" so far.
	std::vector<float> values() const {
		std::vector<float> out;
		for (const Variant &v : target->sets)
			out.push_back(v);
		return out;
	}
};

TEST_F(TweenTest, PropertyStepsAndSignals) {
	target->listen(tween, "tween_start");
	target->listen(tween, "tween_step");
	target->listen(tween, "tween_complete");
	target->set("value", 0.0);
	target->sets.clear();
	ASSERT_TRUE(tween->interpolate_property(target, "value", 0, 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	for (int i = 0; i < 5; i++)
		frame(0.25);
	// The start value, then one value per step; the fourth step lands on the
	// duration without passing it, so a fifth finishes the record.
	EXPECT_EQ(values(), (std::vector<float>{ 0, 2.5, 5, 7.5, 10, 10 }));
	EXPECT_EQ(target->sets[1].get_type(), Variant::REAL); // INT ends become REALs
	EXPECT_EQ(target->signals, (std::vector<std::string>{ "tween_start:obj,value", "tween_step:obj,value,0.25,2.5", "tween_step:obj,value,0.5,5", "tween_step:obj,value,0.75,7.5", "tween_step:obj,value,1,10", "tween_step:obj,value,1,10", "tween_complete:obj,value" }));
	EXPECT_EQ(tween->get_runtime(), 0.0f); // removed at the flush
}

TEST_F(TweenTest, ValueTypes) {
	struct Case {
		const char *what;
		Variant from;
		Variant to;
		Variant half;
	};
	Matrix32 m_from;
	Matrix32 m_to(0, Vector2(4, 6));
	m_to.elements[0] = Vector2(3, 0);
	Matrix32 m_half(0, Vector2(2, 3));
	m_half.elements[0] = Vector2(2, 0);
	const Case cases[] = {
		{ "bool flips at one half", false, true, true },
		{ "vector2 per component", Vector2(0, 2), Vector2(4, -2), Vector2(2, 0) },
		{ "quat is not normalised", Quat(0, 0, 0, 1), Quat(0, 1, 0, 0), Quat(0, 0.5, 0, 0.5) },
		{ "matrix32 per number", m_from, m_to, m_half },
		{ "color per channel", Color(0, 0, 0, 1), Color(1, 0.5, 0, 0), Color(0.5, 0.25, 0, 0.5) },
	};
	tween->start();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		target->sets.clear();
		ASSERT_TRUE(tween->interpolate_property(target, "value", c.from, c.to, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
		frame(0.5);
		ASSERT_EQ(target->sets.size(), 2u);
		EXPECT_EQ(target->sets[1], c.half);
		tween->remove_all();
		tween->start();
	}
}

TEST_F(TweenTest, Refusals) {
	struct Case {
		const char *what;
		Variant from;
		Variant to;
		float time;
		int trans;
		float delay;
		const char *property;
		std::vector<std::string> errors;
	};
	const Case cases[] = {
		{ "types differ", false, 1, 1, 0, 0, "value", { "Condition ' p_initial_val.get_type() != p_final_val.get_type() ' is true. returned: false" } },
		{ "zero time", 0, 1, 0, 0, 0, "value", { "Condition ' p_times_in_sec <= 0 ' is true. returned: false" } },
		{ "transition", 0, 1, 1, 11, 0, "value", { "Condition ' p_trans_type < 0 || p_trans_type >= TRANS_COUNT ' is true. returned: false" } },
		{ "negative delay", 0, 1, 1, 0, -1, "value", { "Condition ' p_delay < 0 ' is true. returned: false" } },
		{ "NaN time", 0, 1, NAN, 0, 0, "value", { "Condition ' Math::is_nan(p_times_in_sec) || Math::is_nan(p_delay) ' is true. returned: false" } },
		{ "NaN delay", 0, 1, 1, 0, NAN, "value", { "Condition ' Math::is_nan(p_times_in_sec) || Math::is_nan(p_delay) ' is true. returned: false" } },
		{ "missing property", 0, 1, 1, 0, 0, "nothing", { "Condition ' !prop_valid ' is true. returned: false" } },
		{ "a string", "a", "b", 1, 0, 0, "value", { "Invalid param type, except(int/real/vector2/vector/matrix/matrix32/quat/aabb/transform/color)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		OutputCapture cap;
		EXPECT_FALSE(tween->interpolate_property(target, c.property, c.from, c.to, c.time, Tween::TransitionType(c.trans), Tween::EASE_IN, c.delay));
		EXPECT_EQ(cap.errors(), c.errors);
	}
	OutputCapture cap;
	EXPECT_FALSE(tween->interpolate_property(nullptr, "value", 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	EXPECT_FALSE(tween->interpolate_callback(target, -1, "rec"));
	EXPECT_FALSE(tween->interpolate_callback(target, NAN, "rec"));
	EXPECT_FALSE(tween->interpolate_method(target, "nothing", 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_object == __null ' is true. returned: false", "Condition ' p_times_in_sec < 0 ' is true. returned: false", "Condition ' Math::is_nan(p_times_in_sec) ' is true. returned: false", "Condition ' !p_object->has_method(p_method) ' is true. returned: false" }));
	EXPECT_EQ(tween->get_runtime(), 0.0f);
}

// The tween answers for its own properties only: any other name is not
// handled, so a property record on a tween needs a real property.
TEST_F(TweenTest, OnlyItsOwnProperties) {
	bool valid = true;
	tween->set("no_such_thing", 1, &valid);
	EXPECT_FALSE(valid);
	tween->get("no_such_thing", &valid);
	EXPECT_FALSE(valid);
	OutputCapture cap;
	EXPECT_FALSE(tween->interpolate_property(tween, "no_such_thing", 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	EXPECT_TRUE(tween->interpolate_property(tween, "playback/speed", 1, 2, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->set("speed", 3);
	EXPECT_EQ(float(tween->get("playback/speed")), 3.0f);
	tween->get("speed", &valid);
	EXPECT_FALSE(valid); // the alias is for writing only
}

// A NaN speed (a script's or a stored scene's) or seek is refused: taken,
// it made every record's time NaN, never ending and setting NaN values.
TEST_F(TweenTest, NaNSpeedAndSeekAreRefused) {
	const struct {
		const char *what;
		std::function<void()> step;
		const char *error;
	} cases[] = {
		{ "speed", [&] { tween->set_speed(NAN); }, "Condition ' Math::is_nan(p_speed) ' is true." },
		{ "stored speed", [&] { tween->set("playback/speed", NAN); }, "Condition ' Math::is_nan(p_speed) ' is true." },
		{ "seek", [&] { EXPECT_FALSE(tween->seek(NAN)); }, "Condition ' Math::is_nan(p_time) ' is true. returned: false" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		target->sets.clear();
		ASSERT_TRUE(tween->interpolate_property(target, "value", 0, 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
		tween->start();
		OutputCapture cap;
		c.step();
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
		for (int i = 0; i < 5; i++)
			frame(0.25);
		EXPECT_EQ(values(), (std::vector<float>{ 0, 2.5, 5, 7.5, 10, 10 }));
		EXPECT_EQ(tween->get_speed(), 1.0f);
		EXPECT_EQ(tween->get_runtime(), 0.0f);
	}
}

// A record whose time lands exactly on its delay is still waiting by the
// rule of the step; it must not start a second time in the next one.
TEST_F(TweenTest, ARecordStartsOnce) {
	target->listen(tween, "tween_start");
	ASSERT_TRUE(tween->interpolate_property(target, "value", 0, 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN, 0.25));
	tween->start();
	for (int i = 0; i < 3; i++)
		frame(0.25);
	EXPECT_EQ(target->signals, std::vector<std::string>{ "tween_start:obj,value" });
	EXPECT_EQ(values(), (std::vector<float>{ 0, 0, 2.5, 5 }));
}

// The removal queued by a finished record takes that record, not the
// first one with the same object and key.
TEST_F(TweenTest, AFinishedRecordRemovesItself) {
	ASSERT_TRUE(tween->interpolate_property(target, "value", 0, 10, 2, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->interpolate_property(target, "value", 0, 1, 0.5, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	frame(0.75); // the short record finishes
	EXPECT_EQ(tween->get_runtime(), 2.0f);
	target->sets.clear();
	frame(0.25);
	EXPECT_EQ(values(), (std::vector<float>{ 5 }));
}

TEST_F(TweenTest, Callbacks) {
	struct Case {
		const char *what;
		std::vector<Variant> args;
		std::vector<Variant> called;
		std::vector<Variant> called_deferred; // the queue ends a list at its first nil
	};
	const Case cases[] = {
		{ "trailing nils dropped", { 1, 2, Variant(), Variant(), Variant() }, { 1, 2 }, { 1, 2 } },
		{ "a nil before a value", { Variant(), 5, Variant(), Variant(), Variant() }, { Variant(), 5 }, {} },
		{ "none", { Variant(), Variant(), Variant(), Variant(), Variant() }, {}, {} },
	};
	tween->start();
	for (bool deferred : { false, true }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message() << c.what << (deferred ? ", deferred" : ""));
			target->calls.clear();
			if (deferred)
				ASSERT_TRUE(tween->interpolate_deferred_callback(target, 0, "rec", c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]));
			else
				ASSERT_TRUE(tween->interpolate_callback(target, 0, "rec", c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]));
			frame(0.1);
			ASSERT_EQ(target->calls.size(), 1u);
			EXPECT_EQ(target->calls[0], deferred ? c.called_deferred : c.called);
			frame(0.1);
			EXPECT_EQ(target->calls.size(), 1u); // a finished callback stays, silent
			tween->remove_all();
			tween->start();
		}
	}
}

TEST_F(TweenTest, FollowAndTargeting) {
	AnimTestTarget *leader = add_target("Leader");
	leader->set("value", 10);
	ASSERT_TRUE(tween->follow_property(target, "value", 0, leader, "value", 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	frame(0.25);
	frame(0.25);
	leader->set("value", 20);
	frame(0.25);
	frame(0.25);
	frame(0.25);
	EXPECT_EQ(values(), (std::vector<float>{ 0, 2.5, 5, 15, 20, 20 }));

	tween->remove_all();
	target->sets.clear();
	leader->set("value", 3); // an INT source: whole numbers, truncated
	ASSERT_TRUE(tween->targeting_property(target, "value", leader, "value", 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	frame(0.5);
	ASSERT_EQ(target->sets.size(), 2u);
	EXPECT_EQ(target->sets[1].get_type(), Variant::INT);
	EXPECT_EQ(int(target->sets[1]), 6); // 3 + 7 * 0.5, toward zero

	OutputCapture cap;
	EXPECT_FALSE(tween->follow_property(target, "value", 0, nullptr, "value", 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	EXPECT_FALSE(tween->follow_property(target, "value", 0.0, leader, "other", 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	EXPECT_EQ(cap.errors()[0], "Condition ' p_target == __null ' is true. returned: false");
}

// Records name their objects by ID: a freed object's record is passed
// over, and the moving end of a freed leader falls back to what was last
// read.
TEST_F(TweenTest, FreedObjects) {
	AnimTestTarget *leader = add_target("Leader");
	leader->set("value", 10.0);
	AnimTestTarget *doomed = add_target("Doomed");
	ASSERT_TRUE(tween->interpolate_property(doomed, "value", 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	ASSERT_TRUE(tween->follow_property(target, "value", 0, leader, "value", 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	frame(0.25);
	memdelete(doomed);
	memdelete(leader);
	OutputCapture cap;
	frame(0.25);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' target == __null ' is true. returned: p_data.initial_val" });
	EXPECT_EQ(values(), (std::vector<float>{ 0, 2.5, 5 }));
	cap.take();
	tween->seek(0.5);
	EXPECT_EQ(cap.errors()[0], "Condition ' object == __null ' is true. returned: false");
}

// Acts on the tween from inside its "tween_step" handler.
class TweenStepHandler : public Object {
	OBJ_TYPE(TweenStepHandler, Object);

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("on_step", &TweenStepHandler::on_step); }

public:
	Tween *tween = nullptr;
	AnimTestTarget *target = nullptr;
	int steps = 0;
	int records_seen = 0; // the other record's presence, at its first step

	void on_step(Object *p_object, String p_key, float p_elapsed, Variant p_value) {
		if (p_key != "value")
			return;
		if (steps++ == 0) {
			tween->interpolate_property(target, "other", 0, 1, 1, Tween::TRANS_LINEAR, Tween::EASE_IN);
			tween->remove(target, "value");
		}
	}
};

// Additions made from a handler wait for the next step; a removal waits
// for the message queue.
TEST_F(TweenTest, ChangesFromHandlers) {
	if (!ObjectTypeDB::type_exists("TweenStepHandler"))
		ObjectTypeDB::register_type<TweenStepHandler>();
	TweenStepHandler *h = memnew(TweenStepHandler);
	h->tween = tween;
	h->target = target;
	tween->connect("tween_step", h, "on_step");
	ASSERT_TRUE(tween->interpolate_property(target, "value", 0, 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	tree->idle(0.25);
	EXPECT_EQ(tween->get_runtime(), 1.0f); // both still there until the flush
	EXPECT_EQ(target->get("other"), Variant());
	mq->flush();
	frame(0.25);
	EXPECT_EQ(values(), (std::vector<float>{ 0, 2.5 }));
	EXPECT_EQ(target->get("other"), Variant(0.25));
	memdelete(h);
}

TEST_F(TweenTest, ControlAndSeek) {
	EXPECT_EQ(tween->tell(), 0.0f);
	ASSERT_TRUE(tween->interpolate_property(target, "value", 0, 10, 1, Tween::TRANS_LINEAR, Tween::EASE_IN, 0.5));
	EXPECT_EQ(tween->get_runtime(), 1.5f);
	tween->seek(1.0);
	EXPECT_EQ(values(), (std::vector<float>{ 5 }));
	EXPECT_EQ(tween->tell(), 1.0f);
	tween->seek(9);
	EXPECT_EQ(values().back(), 10.0f);
	EXPECT_EQ(tween->tell(), 1.5f);

	tween->start();
	EXPECT_TRUE(tween->is_processing());
	tween->stop(target, "value");
	EXPECT_TRUE(tween->is_processing()); // the tween stays active
	tween->stop_all();
	EXPECT_FALSE(tween->is_processing());
	tween->resume(tween, "unknown");
	EXPECT_TRUE(tween->is_processing());
	tween->set_tween_process_mode(Tween::TWEEN_PROCESS_FIXED);
	EXPECT_FALSE(tween->is_processing());
	EXPECT_TRUE(tween->is_fixed_processing());

	tree->get_root()->remove_child(tween);
	tree->get_root()->add_child(tween);
	EXPECT_FALSE(tween->is_active()); // leaving the tree stops it
	memdelete(tween);
	tween = nullptr;
}

TEST_F(TweenTest, RepeatRewindsTogether) {
	target->listen(tween, "tween_start");
	tween->set_repeat(true);
	ASSERT_TRUE(tween->interpolate_property(target, "value", 0, 10, 0.5, Tween::TRANS_LINEAR, Tween::EASE_IN));
	tween->start();
	for (int i = 0; i < 4; i++)
		frame(0.3);
	// The rewind applies the start value, and so does the start that follows.
	EXPECT_EQ(values(), (std::vector<float>{ 0, 6, 10, 0, 0, 6, 10 }));
	EXPECT_EQ(target->signals.size(), 2u);
}

TEST_F(TweenTest, ScriptInterface) {
	Variant args[7] = { target, "value", 0, 4, 1, Tween::TRANS_LINEAR, Tween::EASE_IN };
	const Variant *argp[7] = { &args[0], &args[1], &args[2], &args[3], &args[4], &args[5], &args[6] };
	Variant::CallError err;
	Variant ok = tween->call("interpolate_property", argp, 7, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(bool(ok)); // the delay defaults to 0
	EXPECT_TRUE(bool(tween->call("interpolate_callback", target, 0.5, "rec")));
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Tween", "TRANS_BACK"), 10);
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Tween", "EASE_OUT_IN"), 3);
	EXPECT_TRUE(ObjectTypeDB::has_signal("Tween", "tween_step"));
	EXPECT_EQ(float(tween->call("get_runtime")), 1.0f);
}

} // namespace
