/*************************************************************************/
/*  test_tween_threads.cpp                                               */
/*************************************************************************/
// A tween steps on the main thread while another thread frees the objects
// its records name: a step either reaches the whole object or passes it by.

#include "scene/animation/tween.h"

#include "anim_test_util.h"
#include "support/thread_freeing.h"

#include <atomic>
#include <thread>

namespace {

// Not a node: its deletion runs on whichever thread frees it.
class TweenThreadTarget : public Object {
	OBJ_TYPE(TweenThreadTarget, Object);

	Variant value;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name != StringName("value"))
			return false;
		value = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name != StringName("value"))
			return false;
		r_ret = value;
		return true;
	}

public:
	static std::atomic<int> destroyed;
	~TweenThreadTarget() { destroyed++; }
};

std::atomic<int> TweenThreadTarget::destroyed(0);

class TweenThreadsTest : public AnimTreeTest {
protected:
	Tween *tween = nullptr;

	void SetUp() override {
		AnimTreeTest::SetUp();
		if (!ObjectTypeDB::type_exists("TweenThreadTarget"))
			ObjectTypeDB::register_type<TweenThreadTarget>();
		tween = memnew(Tween);
		tree->get_root()->add_child(tween);
	}
};

// Each round a fresh object, followed by a record that reads it (a
// targeting record reads its start from it) and one that sets it, is freed
// by another thread at a different moment of the steps.
TEST_F(TweenThreadsTest, AnObjectFreedOnAnotherThreadIsSteppedWholeOrNotAtAll) {
	const int ROUNDS = 600;
	TweenThreadTarget::destroyed = 0;
	varlo_test::RoundFreer freer(ROUNDS, 41, 25);
	varlo_test::OutputCapture quiet; // a record whose object went mid-step reports
	for (int round = 0; round < ROUNDS; round++) {
		TweenThreadTarget *target = memnew(TweenThreadTarget);
		target->set("value", 1.0);
		ASSERT_TRUE(tween->interpolate_property(target, "value", 0, 1, 1000, Tween::TRANS_LINEAR, Tween::EASE_IN));
		ASSERT_TRUE(tween->targeting_property(target, "value", target, "value", 2, 1000, Tween::TRANS_LINEAR, Tween::EASE_IN));
		tween->start();
		tween->notification(Node::NOTIFICATION_PROCESS);
		freer.go(round, target);
		while (!freer.freed(round))
			tween->notification(Node::NOTIFICATION_PROCESS);
		tween->notification(Node::NOTIFICATION_PROCESS);
		ASSERT_TRUE(tween->remove_all()); // stops the tween too
	}
	freer.join();
	EXPECT_EQ(TweenThreadTarget::destroyed.load(), ROUNDS);
}

} // namespace
