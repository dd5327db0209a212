/*************************************************************************/
/*  test_command_queue_mt.cpp                                            */
/*************************************************************************/
#include "core/color.h"
#include "core/command_queue_mt.h"
#include "core/math/math_2d.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using varlo_test::str;

// A payload big enough that 31 commands fill the ring to just before its end.
struct Big {
	char bytes[8192];
	int id;
};

// The target of every command: records what it receives and where it runs.
class Receiver {
public:
	std::vector<std::string> log; // written by the consuming thread only
	std::thread::id ran_on;
	int value = 0;
	CommandQueueMT *queue = nullptr;

	void none() { log.push_back("none"); }
	void text(const String &p_text, const Rect2 &p_rect, const Color &p_color) {
		log.push_back(str(p_text) + " " + std::to_string(p_rect.size.x) + " " + std::to_string(p_color.g));
	}
	void seven(int a, int b, int c, int d, int e, int f, const String &g) {
		log.push_back(std::to_string(a + b + c + d + e + f) + str(g));
	}
	void big(const Big &p_big) { log.push_back(std::to_string(p_big.id)); }
	void hold(Ref<Reference> p_ref) {}
	// Queues a follow-up from inside a command.
	void chain(int p_left) {
		log.push_back("chain" + std::to_string(p_left));
		if (p_left > 0)
			queue->push(this, &Receiver::chain, p_left - 1);
	}
	// Queues p_count big records from inside a command.
	void flood(int p_count) {
		std::unique_ptr<Big> b(new Big());
		for (int i = 0; i < p_count; i++) {
			b->id = i;
			queue->push(this, &Receiver::big, *b);
		}
	}
	// Waits, from inside a command, for another command of the same queue.
	void wait_on_self() {
		queue->push_and_sync(this, &Receiver::none);
		int sum = -1;
		queue->push_and_ret(this, &Receiver::add, 1, 2, &sum);
		log.push_back("returned " + std::to_string(sum));
	}
	int add(int a, int b) {
		ran_on = std::this_thread::get_id();
		return a + b;
	}
	String name() const { return "receiver"; }
	void set2(int a, int b) {
		ran_on = std::this_thread::get_id();
		value = a * b;
	}
};

// A consumer thread for a queue with signalling; stopped by a command.
class Consumer {
	CommandQueueMT *queue;
	bool stop = false; // read and written on the consumer thread only
	std::thread thread;

	void _stop() { stop = true; }

public:
	explicit Consumer(CommandQueueMT *p_queue) :
			queue(p_queue),
			thread([this]() {
				while (!stop)
					queue->wait_and_flush_one();
			}) {}
	std::thread::id id() const { return thread.get_id(); }
	void finish() {
		queue->push(this, &Consumer::_stop);
		thread.join();
	}
};

TEST(CommandQueueMT, PushRunsNothingUntilFlushedThenExactlyThatCommand) {
	std::unique_ptr<CommandQueueMT> q(new CommandQueueMT(false));
	Receiver r;
	q->push(&r, &Receiver::none);
	EXPECT_TRUE(r.log.empty());

	q->lock();
	EXPECT_TRUE(q->flush_one());
	EXPECT_FALSE(q->flush_one()); // read position caught up with the writer
	q->unlock();
	EXPECT_EQ(r.log, std::vector<std::string>{ "none" });
}

TEST(CommandQueueMT, ArgumentsAreCopiedWhenQueued) {
	std::unique_ptr<CommandQueueMT> q(new CommandQueueMT(false));
	Receiver r;
	String text = "first";
	Rect2 rect(0, 0, 3, 4);
	Color color(0.25, 0.5, 0.75);
	q->push(&r, &Receiver::text, text, rect, color);
	// Passed as const references, stored as values: later changes are not seen.
	text = "changed";
	rect.size.x = 9;
	color.g = 1;
	// Arguments convert to the parameter types when queued.
	q->push(&r, &Receiver::seven, 1, 2, 3, 4, 5, 6, "x");
	q->push(&r, &Receiver::none);

	q->flush_all();
	EXPECT_EQ(r.log, (std::vector<std::string>{ "first 3.000000 0.500000", "21x", "none" }));
}

TEST(CommandQueueMT, CommandsQueuedByACommandRunInTheSameFlush) {
	std::unique_ptr<CommandQueueMT> q(new CommandQueueMT(false));
	Receiver r;
	r.queue = q.get();
	q->push(&r, &Receiver::chain, 2);
	q->push(&r, &Receiver::none);
	q->flush_all();
	EXPECT_EQ(r.log, (std::vector<std::string>{ "chain2", "none", "chain1", "chain0" }));
}

TEST(CommandQueueMT, ResultsAndSyncCallsWaitForTheConsumerThread) {
	std::unique_ptr<CommandQueueMT> q(new CommandQueueMT(true));
	Receiver r;
	Consumer consumer(q.get());

	int sum = 0;
	q->push_and_ret(&r, &Receiver::add, 2, 40, &sum);
	EXPECT_EQ(sum, 42);
	EXPECT_EQ(r.ran_on, consumer.id());

	String name;
	q->push_and_ret(&r, &Receiver::name, &name);
	EXPECT_EQ(str(name), "receiver");

	r.ran_on = std::thread::id();
	q->push_and_sync(&r, &Receiver::set2, 6, 7);
	EXPECT_EQ(r.value, 42); // already run when push_and_sync returns
	EXPECT_EQ(r.ran_on, consumer.id());

	consumer.finish();
}

TEST(CommandQueueMT, MoreWaitingProducersThanSyncSemaphores) {
	const int PRODUCERS = 16; // twice the sync semaphores
	const int CALLS = 200;
	std::unique_ptr<CommandQueueMT> q(new CommandQueueMT(true));
	Receiver r;
	Consumer consumer(q.get());

	std::atomic<int> wrong(0);
	std::vector<std::thread> producers;
	for (int p = 0; p < PRODUCERS; p++) {
		producers.emplace_back([&, p]() {
			for (int i = 0; i < CALLS; i++) {
				int got = -1;
				q->push_and_ret(&r, &Receiver::add, p * 1000, i, &got);
				if (got != p * 1000 + i)
					wrong++;
			}
		});
	}
	for (std::thread &t : producers)
		t.join();
	consumer.finish();
	EXPECT_EQ(wrong.load(), 0);
}

TEST(CommandQueueMT, FullRingMakesTheProducerWaitThenWraps) {
	std::unique_ptr<CommandQueueMT> q(new CommandQueueMT(false));
	std::unique_ptr<Receiver> r(new Receiver);
	std::unique_ptr<Big> big(new Big());
	for (int i = 0; i < 31; i++) {
		big->id = i;
		q->push(r.get(), &Receiver::big, *big);
	}

	// The next one does not fit before the end, and the reader is still at
	// the start: it must wait instead of wrapping.
	std::atomic<bool> queued(false);
	std::thread producer([&]() {
		Big last = Big();
		last.id = 31;
		q->push(r.get(), &Receiver::big, last);
		queued = true;
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_FALSE(queued.load());

	// One record freed at the start is not enough: the writer may never
	// reach the reader from behind.
	q->lock();
	q->flush_one();
	q->unlock();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(queued.load());

	q->lock();
	q->flush_one();
	q->unlock();
	producer.join(); // wrapped to the start of the ring
	EXPECT_TRUE(queued.load());

	q->flush_all();
	ASSERT_EQ(r->log.size(), 32u);
	for (int i = 0; i < 32; i++)
		EXPECT_EQ(r->log[i], std::to_string(i));
}

TEST(CommandQueueMT, WrongConsumerForTheModeIsRefused) {
	struct Row {
		bool sync;
		const char *error;
	} rows[] = { { true, "Condition ' sync ' is true." }, { false, "Condition ' !sync ' is true." } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.sync);
		std::unique_ptr<CommandQueueMT> q(new CommandQueueMT(r.sync));
		Receiver recv;
		q->push(&recv, &Receiver::none);
		{
			OutputCapture cap;
			if (r.sync)
				q->flush_all();
			else
				q->wait_and_flush_one();
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ r.error });
		}
		EXPECT_TRUE(recv.log.empty());
		// The command is still queued for the right consumer.
		if (r.sync)
			q->wait_and_flush_one();
		else
			q->flush_all();
		EXPECT_EQ(recv.log, std::vector<std::string>{ "none" });
	}
}

TEST(CommandQueueMT, UnrunCommandsReleaseTheirArgumentsWithTheQueue) {
	Ref<Reference> ref = memnew(Reference);
	Receiver r;
	{
		std::unique_ptr<CommandQueueMT> q(new CommandQueueMT(false));
		q->push(&r, &Receiver::hold, ref);
		q->push(&r, &Receiver::hold, ref);
		EXPECT_EQ(ref->reference_get_count(), 3);
	}
	EXPECT_EQ(ref->reference_get_count(), 1);
}

// Runs p_scenario on a thread of its own and ends the program when it has
// not returned after 10 s: a consumer waiting on itself never returns.
void run_or_end_on_hang(const std::function<void()> &p_scenario) {
	std::atomic<bool> done(false);
	std::thread t([&]() {
		p_scenario();
		done = true;
	});
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (!done.load() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	if (!done.load()) {
		fprintf(stderr, "hang: the consuming thread waited for a flush only it can do\n");
		std::_Exit(1);
	}
	t.join();
}

// The consuming thread never waits on itself: a push into a full ring, or a
// waiting push, is reported and refused, and what was queued still runs.
TEST(CommandQueueMT, TheConsumerIsRefusedWhereItWouldWaitOnItself) {
	const std::string refused = "Command queue: call refused on the consuming thread, which would wait for a flush only it can do.";
	enum Scenario { FLOOD_IN_FLUSH_ALL,
		FLOOD_ON_CONSUMER_THREAD,
		FLOOD_AFTER_FLUSHING,
		WAIT_IN_FLUSH_ALL,
		WAIT_ON_CONSUMER_THREAD };
	for (Scenario sc : { FLOOD_IN_FLUSH_ALL, FLOOD_ON_CONSUMER_THREAD, FLOOD_AFTER_FLUSHING, WAIT_IN_FLUSH_ALL, WAIT_ON_CONSUMER_THREAD }) {
		SCOPED_TRACE(sc);
		const bool signalling = sc == FLOOD_ON_CONSUMER_THREAD || sc == WAIT_ON_CONSUMER_THREAD;
		std::unique_ptr<CommandQueueMT> q(new CommandQueueMT(signalling));
		std::unique_ptr<Receiver> r(new Receiver);
		r->queue = q.get();
		OutputCapture cap;
		run_or_end_on_hang([&]() {
			switch (sc) {
				case FLOOD_IN_FLUSH_ALL:
					q->push(r.get(), &Receiver::flood, 40);
					q->flush_all();
					break;
				case FLOOD_AFTER_FLUSHING:
					q->flush_all(); // this thread is the consumer from now on
					r->flood(40);
					q->flush_all();
					break;
				case WAIT_IN_FLUSH_ALL:
					q->push(r.get(), &Receiver::wait_on_self);
					q->flush_all();
					break;
				case FLOOD_ON_CONSUMER_THREAD:
				case WAIT_ON_CONSUMER_THREAD: {
					Consumer consumer(q.get());
					if (sc == FLOOD_ON_CONSUMER_THREAD)
						q->push(r.get(), &Receiver::flood, 40);
					else
						q->push(r.get(), &Receiver::wait_on_self);
					// Returns once that command has run and queued what it
					// queues, so the stop command comes after all of it.
					q->push_and_sync(r.get(), &Receiver::set2, 1, 1);
					consumer.finish();
				} break;
			}
		});
		const std::vector<std::string> errors = cap.errors();
		for (const std::string &e : errors)
			EXPECT_EQ(e, refused);
		if (sc == WAIT_IN_FLUSH_ALL || sc == WAIT_ON_CONSUMER_THREAD) {
			// Both waiting pushes refused; nothing was queued, the result untouched.
			EXPECT_EQ(errors.size(), 2u);
			EXPECT_EQ(r->log, std::vector<std::string>{ "returned -1" });
		} else {
			// The records that fitted ran, in order; the rest were refused.
			ASSERT_GE(errors.size(), 1u);
			ASSERT_EQ(r->log.size() + errors.size(), 40u);
			for (size_t i = 0; i < r->log.size(); i++)
				EXPECT_EQ(r->log[i], std::to_string(i));
		}
	}
}

} // namespace
