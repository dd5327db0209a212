/*************************************************************************/
/*  test_thread_posix.cpp                                                */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "drivers/unix/thread_posix.h"
#include "support/test_env.h"
#include "support/thread_census.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

using varlo_test::OutputCapture;

namespace {

class ThreadPosixTest : public ::testing::Test {
protected:
	void SetUp() override { ThreadPosix::make_default(); }
};

// Waits (in short sleeps, at most five seconds) until p_done holds.
template <class F>
bool eventually(F p_done) {
	for (int i = 0; i < 500; i++) {
		if (p_done())
			return true;
		usleep(10000);
	}
	return p_done();
}

struct Gate {
	Semaphore *go = Semaphore::create();
	std::atomic<Thread::ID> seen_id{ 0 };
	std::atomic<size_t> stack_size{ 0 };
	std::atomic<int> detach_state{ -1 };
	~Gate() { memdelete(go); }
};

void wait_at_gate_then_look(void *p_user) {
	Gate *gate = static_cast<Gate *>(p_user);
	gate->go->wait();
	gate->seen_id = Thread::get_caller_ID();
	pthread_attr_t attr;
	if (pthread_getattr_np(pthread_self(), &attr) == 0) {
		size_t size = 0;
		int state = -1;
		pthread_attr_getstacksize(&attr, &size);
		pthread_attr_getdetachstate(&attr, &state);
		gate->stack_size = size;
		gate->detach_state = state;
		pthread_attr_destroy(&attr);
	}
}

TEST_F(ThreadPosixTest, IDIsKnownBeforeTheThreadRunsAndMatchesItsCallerID) {
	Gate gate;
	Thread *t = Thread::create(wait_at_gate_then_look, &gate);
	ASSERT_NE(t, nullptr);
	// The callback is held at the gate, yet the ID is already there.
	Thread::ID before = t->get_ID();
	EXPECT_NE(before, 0u);
	gate.go->post();
	Thread::wait_to_finish(t);
	EXPECT_EQ(gate.seen_id.load(), before);
	EXPECT_EQ(t->get_ID(), before);
	memdelete(t);
}

TEST_F(ThreadPosixTest, ThreadsAreJoinableWith8MiBStacks) {
	Gate gate;
	Thread *t = Thread::create(wait_at_gate_then_look, &gate);
	ASSERT_NE(t, nullptr);
	gate.go->post();
	Thread::wait_to_finish(t);
#if defined(__SANITIZE_THREAD__)
	// The race checker may give a thread more stack than it asks for.
	EXPECT_GE(gate.stack_size.load(), 8u * 1024 * 1024);
#else
	EXPECT_EQ(gate.stack_size.load(), 8u * 1024 * 1024);
#endif
	EXPECT_EQ(gate.detach_state.load(), PTHREAD_CREATE_JOINABLE);
	memdelete(t);
}

void do_nothing(void *) {
}

// Where the calling thread's stack limit lies, seen from its own frame.
struct StackView {
	uintptr_t limit = 0;
	uintptr_t frame = 0;
};

void look_at_stack(void *p_view) {
	StackView *view = static_cast<StackView *>(p_view);
	view->limit = Thread::get_caller_stack_limit();
	view->frame = uintptr_t(__builtin_frame_address(0));
}

// Every thread's limit lies below its frames; an engine thread's, its 8 MiB
// below the top (less, under the race checker, the 0.8 MiB of its own
// state of the thread), and the main thread's is known too.
TEST_F(ThreadPosixTest, TheCallersStackLimitLiesBelowItsFramesWhateverTheThread) {
	const uintptr_t mib = 1024 * 1024;
	StackView engine, main_thread, other;
	Thread *t = Thread::create(look_at_stack, &engine);
	ASSERT_NE(t, nullptr);
	Thread::wait_to_finish(t);
	memdelete(t);
	look_at_stack(&main_thread);
	std::thread plain([&other]() { look_at_stack(&other); });
	plain.join();
	const struct {
		const char *name;
		const StackView *view;
	} rows[] = { { "engine thread", &engine }, { "main thread", &main_thread }, { "std::thread", &other } };
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_NE(r.view->limit, 0u);
		EXPECT_LT(r.view->limit, r.view->frame);
	}
	EXPECT_LE(engine.frame - engine.limit, 8 * mib);
	EXPECT_GT(engine.frame - engine.limit, 7 * mib);
}

TEST_F(ThreadPosixTest, JoiningWhatCannotBeJoinedIsReportedAndReturns) {
	struct Case {
		const char *name;
		Thread *(*make)();
		const char *report;
	};
	const Case cases[] = {
		{ "null", []() -> Thread * { return nullptr; }, "Condition ' !tp ' is true." },
		{ "never started", []() { return ThreadPosix::create_thread_posix(); }, "Condition ' tp->pthread == 0 ' is true." },
		{ "joined already", []() {
			 Thread *t = Thread::create(do_nothing, nullptr);
			 Thread::wait_to_finish(t);
			 return t;
		 },
				"Condition ' tp->pthread == 0 ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Thread *t = c.make();
		OutputCapture cap;
		Thread::wait_to_finish(t);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.report });
		if (t) {
			EXPECT_EQ(static_cast<ThreadPosix *>(t)->get_ID() == 0, c.make == cases[1].make);
			memdelete(t);
		}
		EXPECT_EQ(cap.errors().size(), 1u);
	}
}

struct SelfJoin {
	Semaphore *go = Semaphore::create();
	std::atomic<Thread *> self{ nullptr };
	~SelfJoin() { memdelete(go); }
};

void join_myself(void *p_user) {
	SelfJoin *sj = static_cast<SelfJoin *>(p_user);
	sj->go->wait();
	Thread::wait_to_finish(sj->self.load());
}

TEST_F(ThreadPosixTest, AThreadJoiningItselfIsReportedInsteadOfDeadlocking) {
	SelfJoin sj;
	OutputCapture cap;
	Thread *t = Thread::create(join_myself, &sj);
	ASSERT_NE(t, nullptr);
	sj.self = t;
	sj.go->post();
	Thread::wait_to_finish(t);
	memdelete(t);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' pthread_equal(tp->pthread, pthread_self()) ' is true." });
}

struct SlowWork {
	std::atomic<bool> done{ false };
};

void work_slowly(void *p_user) {
	usleep(30000);
	static_cast<SlowWork *>(p_user)->done = true;
}

TEST_F(ThreadPosixTest, DeletingAnUnjoinedThreadIsReportedAndJoinsIt) {
	SlowWork work;
	Thread *t = Thread::create(work_slowly, &work);
	ASSERT_NE(t, nullptr);
	OutputCapture cap;
	memdelete(t);
	// The thread ended before its object went, so it never read freed memory.
	EXPECT_TRUE(work.done.load());
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "A thread was deleted before Thread::wait_to_finish; joining it now." });
}

struct TryLock {
	Mutex *mutex;
	Error result;
};

void try_and_release(void *p_user) {
	TryLock *tl = static_cast<TryLock *>(p_user);
	tl->result = tl->mutex->try_lock();
	if (tl->result == OK)
		tl->mutex->unlock();
}

Error try_lock_on_other_thread(Mutex *p_mutex) {
	TryLock tl = { p_mutex, FAILED };
	Thread *t = Thread::create(try_and_release, &tl);
	if (!t)
		return FAILED;
	Thread::wait_to_finish(t);
	memdelete(t);
	return tl.result;
}

TEST_F(ThreadPosixTest, RecursiveMutexLockedThriceNeedsThreeUnlocks) {
	Mutex *m = Mutex::create(true);
	ASSERT_NE(m, nullptr);
	for (int i = 0; i < 3; i++)
		m->lock();
	const Error after_unlocks[] = { ERR_BUSY, ERR_BUSY, OK };
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		m->unlock();
		EXPECT_EQ(try_lock_on_other_thread(m), after_unlocks[i]);
	}
	memdelete(m);
}

TEST_F(ThreadPosixTest, DeletingAHeldMutexIsReported) {
	struct Case {
		bool recursive;
		const char *report;
	};
	// A plain mutex refuses the try-lock; a recursive one held by this very
	// thread takes it, and only the destroy call tells.
	const Case cases[] = {
		{ false, "Condition ' locked ' is true." },
		{ true, "Condition ' still_locked ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.recursive);
#if defined(__SANITIZE_THREAD__)
		// The destroy call that refuses the recursive hold is itself what
		// the race checker reports as an error.
		if (c.recursive)
			continue;
#endif
		Mutex *m = Mutex::create(c.recursive);
		ASSERT_NE(m, nullptr);
		m->lock();
		OutputCapture cap;
		memdelete(m);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.report });
	}
}

TEST_F(ThreadPosixTest, DeletingAFreeMutexIsQuiet) {
	const bool kinds[] = { false, true };
	for (bool recursive : kinds) {
		SCOPED_TRACE(recursive);
		Mutex *m = Mutex::create(recursive);
		ASSERT_NE(m, nullptr);
		m->lock();
		m->unlock();
		OutputCapture cap;
		memdelete(m);
		EXPECT_EQ(cap.text(), "");
	}
}

std::atomic<int> signals_seen(0);

void count_signal(int) {
	signals_seen++;
}

struct Waiter {
	Semaphore *sem = Semaphore::create();
	std::atomic<bool> returned{ false };
	std::atomic<int> result{ -1 };
	~Waiter() { memdelete(sem); }
};

void wait_once(void *p_user) {
	Waiter *w = static_cast<Waiter *>(p_user);
	w->result = w->sem->wait();
	w->returned = true;
}

TEST_F(ThreadPosixTest, SemaphoreWaitInterruptedBySignalWaitsOn) {
	struct sigaction action = {};
	struct sigaction old_action = {};
	action.sa_handler = count_signal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0; // no SA_RESTART: the wait really is interrupted
	ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);

	// Kept on the heap: should the waiter never return, the test fails
	// without joining (no hang) and leaves the waiter's state alive.
	Waiter *w = new Waiter;
	Thread *t = Thread::create(wait_once, w);
	ASSERT_NE(t, nullptr);
	usleep(30000); // let it reach the wait
	pthread_kill((pthread_t)t->get_ID(), SIGUSR1);
	EXPECT_TRUE(eventually([] { return signals_seen.load() > 0; }));
	usleep(30000);
	EXPECT_FALSE(w->returned.load());
	w->sem->post();
	ASSERT_TRUE(eventually([w] { return w->returned.load(); }));
	Thread::wait_to_finish(t);
	memdelete(t);
	sigaction(SIGUSR1, &old_action, nullptr);
	EXPECT_EQ(w->result.load(), OK);
	EXPECT_EQ(w->sem->get(), 0);
	delete w;
}

// The test support counts every thread a test starts, the engine's own and
// the C++ library's, against the files listed for the race checker.
TEST_F(ThreadPosixTest, TheThreadCensusCountsEveryThreadATestStarts) {
	const int before = varlo_test::thread_census_count();
	Gate gate;
	Thread *t = Thread::create(wait_at_gate_then_look, &gate);
	ASSERT_NE(t, nullptr);
	gate.go->post();
	Thread::wait_to_finish(t);
	memdelete(t);
	std::thread plain([]() {});
	plain.join();
	EXPECT_EQ(varlo_test::thread_census_count(), before + 2);
}

TEST(ThreadCensus, DeclaredFilesMatchByTheirPathBelowTests) {
	struct Row {
		const char *file;
		bool declared;
	} rows[] = {
		{ "tests/drivers/unix/test_thread_posix.cpp", true },
		{ "/home/me/varlo/tests/drivers/unix/test_thread_posix.cpp", true },
		{ "drivers/unix/test_thread_posix.cpp", false }, // no folder above it
		{ "tests/xdrivers/unix/test_thread_posix.cpp", false },
		{ "tests/drivers/unix/test_thread_posix.cpp.orig", false },
		{ "tests/core/test_not_listed.cpp", false },
		{ "", false },
		{ nullptr, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.file ? row.file : "null");
		EXPECT_EQ(varlo_test::thread_census_declares(row.file), row.declared);
	}
}

} // namespace
