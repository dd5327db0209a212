/*************************************************************************/
/*  test_semaphore.cpp                                                   */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/semaphore.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using varlo_test::OutputCapture;

namespace {

// Gives access to the installed factory so a test can remove it for a while.
class FactorySwap : public Semaphore {
public:
	static Semaphore *(*factory())() { return create_func; }
};

TEST(Semaphore, TwoPostsLetTwoWaitsThrough) {
	Semaphore *s = Semaphore::create();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->get(), 0);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->get(), 2);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->get(), 0);
	memdelete(s);
}

TEST(Semaphore, WaitBlocksUntilAnotherThreadPosts) {
	Semaphore *s = Semaphore::create();
	ASSERT_NE(s, nullptr);
	std::atomic<bool> passed(false);
	std::thread waiter([&] {
		s->wait();
		passed = true;
	});
	// The waiter cannot pass before the post; give it time to block.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(passed);
	s->post();
	waiter.join();
	EXPECT_TRUE(passed);
	memdelete(s);
}

TEST(Semaphore, ProducersAndConsumersTogetherBalanceExactly) {
	Semaphore *s = Semaphore::create();
	ASSERT_NE(s, nullptr);
	const int rounds = 2000;
	std::atomic<int> failures(0);
	// Threads 0-3 post, 4-7 wait: every wait is matched by one post, so all
	// end, and the count returns to 0.
	varlo_test::run_together(8, [&](int i) {
		for (int r = 0; r < rounds; r++) {
			if ((i < 4 ? s->post() : s->wait()) != OK)
				failures++;
		}
	});
	EXPECT_EQ(failures.load(), 0);
	EXPECT_EQ(s->get(), 0);
	memdelete(s);
}

TEST(Semaphore, CreateWithoutFactoryReportsAndGivesNull) {
	Semaphore *(*saved)() = FactorySwap::factory();
	Semaphore::set_create_func(nullptr);
	OutputCapture cap;
	EXPECT_EQ(Semaphore::create(), nullptr);
	Semaphore::set_create_func(saved);
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Condition ' !create_func ' is true. returned: 0");
}

} // namespace
