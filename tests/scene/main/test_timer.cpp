/*************************************************************************/
/*  test_timer.cpp                                                       */
/*************************************************************************/
#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"
#include "scene/scene_test_types.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Counts "timeout" and can act on the timer from inside the handler.
class TimerTestListener : public Node {
	OBJ_TYPE(TimerTestListener, Node);

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("on_timeout", &TimerTestListener::on_timeout); }

public:
	Timer *timer = nullptr;
	std::vector<int> frames; // the frame of each timeout
	int frame = 0;
	bool restart = false; // start() from the handler
	bool stop = false; // stop() from the handler
	double left_seen = -2; // get_time_left inside the last handler

	void on_timeout() {
		frames.push_back(frame);
		left_seen = timer->get_time_left();
		if (restart)
			timer->start();
		if (stop)
			timer->stop();
	}
};

class TimerTest : public ::testing::Test {
protected:
	Globals *globals = nullptr; // made here when the program has none
	FakeVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	SceneTree *tree = nullptr;
	Timer *timer = nullptr;
	TimerTestListener *listener = nullptr;

	static void SetUpTestSuite() {
		scene_test_register_tree_types();
		if (!ObjectTypeDB::type_exists("Timer"))
			ObjectTypeDB::register_type<Timer>();
		ObjectTypeDB::register_type<TimerTestListener>();
	}

	void SetUp() override {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		vs = memnew(FakeVisualServer);
		mq = memnew(MessageQueue(64));
		tree = memnew(SceneTree);
		tree->init();
		timer = memnew(Timer);
		listener = memnew(TimerTestListener);
		listener->timer = timer;
		timer->connect("timeout", listener, "on_timeout");
		tree->get_root()->add_child(listener);
	}

	void TearDown() override {
		tree->finish();
		memdelete(tree);
		memdelete(mq);
		memdelete(vs);
		if (globals)
			memdelete(globals);
	}

	// Runs one idle frame of p_delta seconds.
	void frame(float p_delta) {
		listener->frame++;
		tree->idle(p_delta);
	}
};

TEST_F(TimerTest, NewTimer) {
	EXPECT_EQ(timer->get_wait_time(), 1.0f);
	EXPECT_FALSE(timer->is_one_shot());
	EXPECT_FALSE(timer->has_autostart());
	EXPECT_EQ(timer->get_time_left(), 0.0f);
	EXPECT_FALSE(timer->is_processing());
	memdelete(timer);

	List<PropertyInfo> props;
	ObjectTypeDB::get_property_list("Timer", &props, true);
	std::string listed;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		listed += std::string(String(E->get().name).utf8().get_data()) + ":" + std::to_string(E->get().type) + ":" + std::to_string(E->get().hint) + ":" +
				String(E->get().hint_string).utf8().get_data() + ":" + std::to_string(E->get().usage) + " ";
	EXPECT_EQ(listed, "wait_time:3:" + std::to_string(PROPERTY_HINT_EXP_RANGE) + ":0.01,4096,0.01:7 one_shot:1:0::7 autostart:1:0::7 ");
	EXPECT_TRUE(ObjectTypeDB::has_signal("Timer", "timeout"));
}

// Timeouts per frame for a started timer: reaching exactly 0 does not fire,
// the overshoot carries over, and a long frame is caught up one timeout per
// frame.
TEST_F(TimerTest, TimeoutFrames) {
	struct Case {
		const char *what;
		float wait;
		bool one_shot;
		std::vector<float> deltas;
		std::vector<int> timeouts;
		float left_after; // get_time_left after the last frame
	};
	const Case cases[] = {
		{ "repeating, quarter frames", 1.0f, false, std::vector<float>(13, 0.25f), { 5, 9, 13 }, 0.75f },
		{ "repeating, one long frame", 0.25f, false, { 0.875f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f }, { 1, 2, 3, 4, 5, 7 }, 0.125f },
		{ "one-shot", 0.5f, true, std::vector<float>(6, 0.25f), { 3 }, 0.0f },
		{ "repeating, exact zero", 0.5f, false, { 0.25f, 0.25f }, {}, 0.0f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Timer *t = memnew(Timer);
		t->set_wait_time(c.wait);
		t->set_one_shot(c.one_shot);
		listener->timer = t;
		listener->frames.clear();
		listener->frame = 0;
		t->connect("timeout", listener, "on_timeout");
		tree->get_root()->add_child(t);
		t->start();
		for (float d : c.deltas)
			frame(d);
		EXPECT_EQ(listener->frames, c.timeouts);
		EXPECT_EQ(t->get_time_left(), c.left_after);
		EXPECT_EQ(t->is_processing(), !c.one_shot);
		memdelete(t);
	}
	memdelete(timer);
}

TEST_F(TimerTest, OneShotStopsAndForgetsAutostart) {
	timer->set_one_shot(true);
	timer->set_autostart(true);
	timer->set_wait_time(0.5);
	tree->get_root()->add_child(timer);
	EXPECT_TRUE(timer->is_processing()); // autostart on ready
	EXPECT_EQ(timer->get_time_left(), 0.5f);
	for (int i = 0; i < 4; i++)
		frame(0.25);
	EXPECT_EQ(listener->frames, std::vector<int>{ 3 });
	EXPECT_EQ(listener->left_seen, 0.0); // already stopped inside the handler
	EXPECT_FALSE(timer->is_processing());
	EXPECT_FALSE(timer->has_autostart());
	EXPECT_EQ(timer->get_time_left(), 0.0f);

	// Leaving and entering the tree again does not restart it.
	tree->get_root()->remove_child(timer);
	tree->get_root()->add_child(timer);
	EXPECT_FALSE(timer->is_processing());
}

// Only idle frames count: fixed steps and paused frames do not.
TEST_F(TimerTest, OnlyRunningIdleFramesCount) {
	timer->set_wait_time(0.5);
	tree->get_root()->add_child(timer);
	timer->start();
	for (int i = 0; i < 5; i++)
		tree->iteration(1.0);
	EXPECT_EQ(timer->get_time_left(), 0.5f);

	tree->set_pause(true);
	for (int i = 0; i < 5; i++)
		frame(1.0);
	EXPECT_TRUE(listener->frames.empty());
	EXPECT_EQ(timer->get_time_left(), 0.5f);

	tree->set_pause(false);
	frame(0.375);
	EXPECT_EQ(timer->get_time_left(), 0.125f);
	frame(0.25);
	EXPECT_EQ(listener->frames, std::vector<int>{ 7 });
	EXPECT_EQ(timer->get_time_left(), 0.375f);
}

// A timer that processes while paused keeps counting through the pause.
TEST_F(TimerTest, PauseModeProcessKeepsCounting) {
	timer->set_wait_time(0.5);
	timer->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	tree->get_root()->add_child(timer);
	timer->start();
	tree->set_pause(true);
	for (int i = 0; i < 3; i++)
		frame(0.25);
	EXPECT_EQ(listener->frames, std::vector<int>{ 3 });
	EXPECT_EQ(timer->get_time_left(), 0.25f);
}

TEST_F(TimerTest, WaitTimeMustBePositive) {
	const struct {
		float bad;
		const char *error;
	} cases[] = {
		{ 0.0f, "Condition ' p_time<=0 ' is true." },
		{ -1.0f, "Condition ' p_time<=0 ' is true." },
		{ NAN, "Condition ' Math::is_nan(p_time) ' is true." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.bad);
		OutputCapture cap;
		timer->set_wait_time(c.bad);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
		EXPECT_EQ(timer->get_wait_time(), 1.0f);
	}
	memdelete(timer);
}

// start() on a running timer reloads the full period; a new period waits for
// the next start or repeat.
TEST_F(TimerTest, RestartAndPeriodChange) {
	tree->get_root()->add_child(timer);
	timer->start();
	frame(0.75);
	EXPECT_EQ(timer->get_time_left(), 0.25f);
	timer->start();
	EXPECT_EQ(timer->get_time_left(), 1.0f);
	timer->set_wait_time(2);
	EXPECT_EQ(timer->get_time_left(), 1.0f);
	frame(1.5);
	EXPECT_EQ(listener->frames, std::vector<int>{ 2 });
	EXPECT_EQ(timer->get_time_left(), 1.5f); // -0.5 + the new period
	timer->stop();
	EXPECT_EQ(timer->get_time_left(), 0.0f);
	EXPECT_FALSE(timer->is_processing());
}

// A handler sees the timer already rearmed or stopped, and may change that.
TEST_F(TimerTest, HandlerCanRestartOrStop) {
	tree->get_root()->add_child(timer);
	timer->set_wait_time(0.5);

	timer->set_one_shot(true);
	listener->restart = true;
	timer->start();
	for (int i = 0; i < 6; i++)
		frame(0.25);
	EXPECT_EQ(listener->frames, (std::vector<int>{ 3, 6 }));
	EXPECT_TRUE(timer->is_processing());

	timer->set_one_shot(false);
	listener->restart = false;
	listener->stop = true;
	listener->frames.clear();
	timer->start();
	frame(0.75);
	EXPECT_EQ(listener->frames, std::vector<int>{ 7 });
	EXPECT_FLOAT_EQ(listener->left_seen, 0.25f); // rearmed before the signal
	frame(1.0);
	EXPECT_EQ(listener->frames, std::vector<int>{ 7 });
	EXPECT_FALSE(timer->is_processing());
}

} // namespace
