/*************************************************************************/
/*  test_served_wait.cpp                                                 */
/*************************************************************************/
#include "core/command_queue_mt.h"
#include "core/os/served_wait.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using varlo_test::OutputCapture;

namespace {

// A serving thread's queue: the calls other threads wait for, and how often
// the waits served it.
struct ServedQueue {
	CommandQueueMT queue{ false };
	std::atomic<int> serves{ 0 };
	std::atomic<Thread::ID> answered_on{ 0 };

	static void serve(void *p_user) {
		ServedQueue *q = static_cast<ServedQueue *>(p_user);
		q->serves++;
		q->queue.flush_all();
	}
	int answer(int p_v) {
		answered_on = Thread::get_caller_ID();
		return p_v + 1;
	}
};

bool served_flag_set(void *p_flag) {
	return static_cast<std::atomic<bool> *>(p_flag)->load();
}

TEST(ServedWait, OnlyTheServingThreadServesAndOnlyWhileItMustWait) {
	ServedQueue q;
	std::atomic<bool> ready(true);
	EXPECT_FALSE(ServedWait::serve_until(served_flag_set, &ready)); // nobody serves
	ASSERT_TRUE(ServedWait::begin_serving(ServedQueue::serve, &q));
	EXPECT_TRUE(ServedWait::is_serving_thread());
	EXPECT_TRUE(ServedWait::serve_until(served_flag_set, &ready));
	EXPECT_EQ(q.serves.load(), 0); // ready at once: nothing served
	bool elsewhere = true;
	bool serving_elsewhere = true;
	std::thread([&] {
		serving_elsewhere = ServedWait::is_serving_thread();
		elsewhere = ServedWait::serve_until(served_flag_set, &ready);
	}).join();
	EXPECT_FALSE(serving_elsewhere);
	EXPECT_FALSE(elsewhere);
	{
		OutputCapture cap;
		ServedQueue other;
		EXPECT_FALSE(ServedWait::begin_serving(ServedQueue::serve, &other));
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' serving_thread.load() != 0 ' is true. returned: false" });
		ServedWait::end_serving(&other); // not its serving: nothing
	}
	EXPECT_TRUE(ServedWait::is_serving_thread());
	ServedWait::end_serving(&q);
	EXPECT_FALSE(ServedWait::is_serving_thread());
	EXPECT_FALSE(ServedWait::serve_until(served_flag_set, &ready));
}

// A producer that waits for its answer wakes the serving thread, which
// answers on its own thread; a wait with nothing to do sleeps (a round per
// wake-up, not a spin) until the one it waits for says it is done.
TEST(ServedWait, AnswersAProducerWhileWaitingAndSleepsOtherwise) {
	ServedQueue q;
	ASSERT_TRUE(ServedWait::begin_serving(ServedQueue::serve, &q));
	std::atomic<bool> done(false);
	int answer = 0;
	std::thread producer([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		q.queue.push_and_ret(&q, &ServedQueue::answer, 41, &answer);
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		done = true;
		ServedWait::wake();
	});
	EXPECT_TRUE(ServedWait::serve_until(served_flag_set, &done));
	producer.join();
	EXPECT_EQ(answer, 42);
	EXPECT_EQ(q.answered_on.load(), Thread::get_caller_ID());
	// A round to begin with, one for the producer and one for the end; a
	// wake-up may fall into a round that is running (fewer).
	EXPECT_GE(q.serves.load(), 1);
	EXPECT_LE(q.serves.load(), 3);
	// Every ring was taken: the next wait sleeps again until woken.
	done = false;
	// Timed from before the waker starts: its sleep begins after this.
	const int serves_before = q.serves.load();
	const auto start = std::chrono::steady_clock::now();
	std::thread waker([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		done = true;
		ServedWait::wake();
	});
	EXPECT_TRUE(ServedWait::serve_until(served_flag_set, &done));
	const auto waited = std::chrono::steady_clock::now() - start;
	waker.join();
	EXPECT_GE(waited, std::chrono::milliseconds(100));
	EXPECT_LE(q.serves.load() - serves_before, 2);
	ServedWait::end_serving(&q);
}

} // namespace
