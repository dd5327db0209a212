/*************************************************************************/
/*  test_thread.cpp                                                      */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "drivers/unix/thread_posix.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using varlo_test::OutputCapture;

namespace {

// Reaches the facade's hooks so a test can take them away for a while and
// set the recorded main thread.
class ThreadHooks : public Thread {
public:
	// Holds the four hooks in the order in which remove() lists them; the initializer there
	// depends on that order.
	struct Saved {
		Thread *(*create)(ThreadCreateCallback, void *, const Settings &);
		Thread::ID (*caller)();
		void (*wait)(Thread *);
		uintptr_t (*stack_limit)();
	};
	// Reads the hooks before clearing them. They are static and shared by all tests, so the result
	// must be handed to restore() before the test ends.
	static Saved remove() {
		Saved s = { create_func, get_thread_ID_func, wait_to_finish_func, get_caller_stack_limit_func };
		create_func = nullptr;
		get_thread_ID_func = nullptr;
		wait_to_finish_func = nullptr;
		get_caller_stack_limit_func = nullptr;
		return s;
	}
	static void restore(const Saved &p_saved) {
		create_func = p_saved.create;
		get_thread_ID_func = p_saved.caller;
		wait_to_finish_func = p_saved.wait;
		get_caller_stack_limit_func = p_saved.stack_limit;
	}
	static void set_main(ID p_id) { _main_thread_id = p_id; }
};

class ThreadTest : public ::testing::Test {
protected:
	// Each test starts with the POSIX implementation in place, whatever ran before it.
	void SetUp() override { ThreadPosix::make_default(); }
};

// The fields are atomic because the new thread writes them while the test's thread owns the
// object. A Seen must outlive the thread that was given its address.
struct Seen {
	std::atomic<int> calls{ 0 };
	std::atomic<Thread::ID> caller{ 0 };
};

void record_caller(void *p_user) {
	Seen *seen = static_cast<Seen *>(p_user);
	seen->caller = Thread::get_caller_ID();
	seen->calls++;
}

TEST_F(ThreadTest, CallbackRunsOnceOnANewThreadWithTheUserPointer) {
	Seen seen;
	Thread *t = Thread::create(record_caller, &seen);
	ASSERT_NE(t, nullptr);
	// Waiting ends the thread but leaves the Thread object alive, so get_ID() can still be asked
	// until memdelete().
	Thread::wait_to_finish(t);
	EXPECT_EQ(seen.calls.load(), 1);
	EXPECT_EQ(seen.caller.load(), t->get_ID());
	EXPECT_NE(seen.caller.load(), Thread::get_caller_ID());
	EXPECT_NE(seen.caller.load(), 0u);
	memdelete(t);
}

// Checks that a thread with each priority starts and runs its callback once; whether the system
// applies the priority is not examined.
TEST_F(ThreadTest, PrioritySettingsStillStartTheThread) {
	const Thread::Priority priorities[] = { Thread::PRIORITY_LOW, Thread::PRIORITY_NORMAL, Thread::PRIORITY_HIGH };
	EXPECT_EQ(Thread::Settings().priority, Thread::PRIORITY_NORMAL);
	for (Thread::Priority p : priorities) {
		SCOPED_TRACE(p);
		Thread::Settings settings;
		settings.priority = p;
		Seen seen;
		Thread *t = Thread::create(record_caller, &seen, settings);
		ASSERT_NE(t, nullptr);
		Thread::wait_to_finish(t);
		EXPECT_EQ(seen.calls.load(), 1);
		memdelete(t);
	}
}

TEST_F(ThreadTest, CallerIDOfAThreadNotMadeHereIsItsOwn) {
	Thread::ID main_id = Thread::get_caller_ID();
	Thread::ID other_id = 0;
	Thread::ID other_self = 0;
	// This thread is made by the standard library, not by Thread::create(), yet it must get an ID
	// of its own, equal to its pthread handle. The join makes the plain variables readable
	// afterwards.
	std::thread other([&] {
		other_id = Thread::get_caller_ID();
		other_self = (Thread::ID)pthread_self();
	});
	other.join();
	EXPECT_EQ(main_id, (Thread::ID)pthread_self());
	EXPECT_EQ(other_id, other_self);
	EXPECT_NE(other_id, main_id);
}

TEST_F(ThreadTest, MainIDIsWhatStartUpRecorded) {
	EXPECT_EQ(Thread::get_main_ID(), 0u);
	ThreadHooks::set_main(Thread::get_caller_ID());
	EXPECT_EQ(Thread::get_main_ID(), Thread::get_caller_ID());
	// The recorded ID is static, so it goes back to 0, the value this test expects at its start.
	ThreadHooks::set_main(0);
}

TEST_F(ThreadTest, WithoutHooksNothingStartsAndNothingIsReported) {
	ThreadHooks::Saved saved = ThreadHooks::remove();
	Seen seen;
	OutputCapture cap;
	// Until restore() the checks are EXPECT ones, which carry on after a failure; an ASSERT would
	// return and leave later tests without hooks.
	EXPECT_EQ(Thread::create(record_caller, &seen), nullptr);
	EXPECT_EQ(Thread::get_caller_ID(), 0u);
	EXPECT_EQ(Thread::get_caller_stack_limit(), 0u);
	Thread::wait_to_finish(nullptr);
	ThreadHooks::restore(saved);
	EXPECT_EQ(cap.text(), "");
	// No thread was created, so the callback never touched seen.
	EXPECT_EQ(seen.calls.load(), 0);
}

TEST_F(ThreadTest, NullCallbackIsReportedAndStartsNothing) {
	OutputCapture cap;
	EXPECT_EQ(Thread::create(nullptr, nullptr), nullptr);
	// ASSERT stops the test here if nothing was reported, before errors()[0] would read past the
	// end.
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Parameter ' p_callback ' is null.");
}

// Many threads add to one plain counter under one mutex: a lost update
// would show in the total.
struct Shared {
	Mutex *mutex;
	// Deliberately a plain int: the mutex alone keeps the additions from being lost.
	int counter;
};

const int ADDS_PER_THREAD = 20000;

void add_under_lock(void *p_user) {
	Shared *shared = static_cast<Shared *>(p_user);
	for (int i = 0; i < ADDS_PER_THREAD; i++) {
		// The lock lasts for one addition and is released at the end of each round, so the threads
		// compete for it 20000 times each.
		MutexLock lock(shared->mutex);
		shared->counter++;
	}
}

TEST_F(ThreadTest, ThreadsContendingForAMutexLoseNoUpdate) {
	// The same load runs on a non-recursive and then a recursive mutex.
	const bool kinds[] = { false, true };
	for (bool recursive : kinds) {
		SCOPED_TRACE(recursive);
		Shared shared = { Mutex::create(recursive), 0 };
		ASSERT_NE(shared.mutex, nullptr);
		Thread *threads[4];
		// Taken by reference, so that the new pointers land in the array. All four threads are
		// started before the first is waited for; otherwise they would run one after another
		// without contention.
		for (Thread *&t : threads) {
			t = Thread::create(add_under_lock, &shared);
			ASSERT_NE(t, nullptr);
		}
		for (Thread *t : threads) {
			Thread::wait_to_finish(t);
			memdelete(t);
		}
		// Four threads of 20000 additions give 80000. Reading without the lock is fine here, and
		// so is deleting the mutex next, because every thread has finished.
		EXPECT_EQ(shared.counter, 4 * ADDS_PER_THREAD);
		memdelete(shared.mutex);
	}
}

} // namespace
