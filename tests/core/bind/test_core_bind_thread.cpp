/*************************************************************************/
/*  test_core_bind_thread.cpp                                            */
/*************************************************************************/
#include "core/bind/core_bind.h"
#include "core/object_type_db.h"
#include "core/os/main_loop.h"
#include "core/os/memory.h"
#include "core/os/semaphore.h"
#include "core/os/served_wait.h"
#include "core/os/thread.h"
#include "core/script_test_stubs.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Takes the thread factory away for a while, as on a platform without one.
class ThreadFactoryHook : public Thread {
public:
	typedef Thread *(*CreateFunc)(ThreadCreateCallback, void *, const Settings &);
	static CreateFunc swap(CreateFunc p_func) {
		CreateFunc old = create_func;
		create_func = p_func;
		return old;
	}
};

// Holds every thread started while it lives at its entry, before it runs
// its body, until release: a test acts between a start and the target's
// call. The factory is the platform's, wrapped.
class HeldThreadStarts {
	struct Entry {
		ThreadCreateCallback callback;
		void *user;
	};
	static ThreadFactoryHook::CreateFunc real_create;
	static std::mutex gate_mutex;
	static std::condition_variable gate_cv;
	static bool gate_open;

	static void entry(void *p_entry) {
		std::unique_ptr<Entry> e(static_cast<Entry *>(p_entry));
		{
			std::unique_lock<std::mutex> l(gate_mutex);
			gate_cv.wait(l, [] { return gate_open; });
		}
		e->callback(e->user);
	}
	static Thread *create(ThreadCreateCallback p_callback, void *p_user, const Thread::Settings &p_settings) {
		Entry *e = new Entry{ p_callback, p_user };
		Thread *t = real_create(entry, e, p_settings);
		if (!t)
			delete e;
		return t;
	}

public:
	HeldThreadStarts() {
		gate_open = false;
		real_create = ThreadFactoryHook::swap(create);
	}
	void release() {
		std::lock_guard<std::mutex> l(gate_mutex);
		gate_open = true;
		gate_cv.notify_all();
	}
	~HeldThreadStarts() {
		release();
		ThreadFactoryHook::swap(real_create);
	}
};
ThreadFactoryHook::CreateFunc HeldThreadStarts::real_create = nullptr;
std::mutex HeldThreadStarts::gate_mutex;
std::condition_variable HeldThreadStarts::gate_cv;
bool HeldThreadStarts::gate_open = false;

// Where a thread target ran and where it was deleted.
struct TargetLog {
	std::atomic<Thread::ID> ran_on{ 0 };
	std::atomic<Thread::ID> deleted_on{ 0 };
	std::atomic<bool> deleted{ false };
	// Set by the method: whether it was deleted before the method returned.
	std::atomic<bool> deleted_under_call{ false };

	// A target's method: runs a while, noting whether its object went
	// meanwhile.
	int twice(int p_v) {
		ran_on = Thread::get_caller_ID();
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		deleted_under_call = deleted.load();
		return p_v * 2;
	}
	void note_deleted() {
		deleted_on = Thread::get_caller_ID();
		deleted = true;
	}
};
TargetLog target_log;

// A target the thread's caller may drop (a Reference) or free (an Object)
// as soon as start returns.
class RefTarget : public Reference {
	OBJ_TYPE(RefTarget, Reference);

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("twice", &RefTarget::twice); }

public:
	int twice(int p_v) { return target_log.twice(p_v); }
	~RefTarget() { target_log.note_deleted(); }
};

class ObjectTarget : public Object {
	OBJ_TYPE(ObjectTarget, Object);

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("twice", &ObjectTarget::twice); }

public:
	int twice(int p_v) { return target_log.twice(p_v); }
	~ObjectTarget() { target_log.note_deleted(); }
};

void reset_target_log() {
	target_log.ran_on = 0;
	target_log.deleted_on = 0;
	target_log.deleted = false;
	target_log.deleted_under_call = false;
}

// What the scripts would call: every method a test runs on a _Thread.
class Worker : public Object {
	OBJ_TYPE(Worker, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("double_it", &Worker::double_it);
		ObjectTypeDB::bind_method("echo", &Worker::echo);
		ObjectTypeDB::bind_method("slow", &Worker::slow);
		ObjectTypeDB::bind_method("wait_on", &Worker::wait_on);
		ObjectTypeDB::bind_method("drop_held", &Worker::drop_held);
	}

public:
	std::atomic<Thread::ID> ran_on{ 0 };
	std::atomic<int> calls{ 0 };
	std::atomic<bool> done{ false };
	// A _Thread this object keeps alive until drop_held lets it go.
	Ref<_Thread> held;

	int double_it(int p_v) {
		ran_on = Thread::get_caller_ID();
		calls++;
		done = true;
		return p_v * 2;
	}
	Variant echo(const Variant &p_v) {
		calls++;
		return p_v;
	}
	int slow(int p_v) {
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		done = true;
		return p_v;
	}
	// Blocks on the semaphore in p_sem, then answers.
	String wait_on(const Variant &p_sem) {
		Object *sem = p_sem;
		int err = sem->call("wait");
		done = true;
		return err == OK ? "woken" : "failed";
	}
	// Waits for the go-ahead, then releases what may be the last reference
	// to the _Thread this very method runs on.
	int drop_held(const Variant &p_sem) {
		Object *sem = p_sem;
		sem->call("wait");
		held = Ref<_Thread>();
		done = true;
		return 7;
	}
};

class CoreBindThread : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ObjectTypeDB::register_type<Worker>();
		ObjectTypeDB::register_type<RefTarget>();
		ObjectTypeDB::register_type<ObjectTarget>();
	}
	Worker worker;
};

// Waits (bounded) until p_flag is set.
bool eventually(const std::atomic<bool> &p_flag) {
	for (int i = 0; i < 2000 && !p_flag; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	return p_flag;
}

TEST_F(CoreBindThread, RunsTheMethodOnItsOwnThreadAndHandsBackItsResult) {
	Ref<_Thread> t = memnew(_Thread);
	EXPECT_EQ(t->call("get_id"), Variant(String()));
	EXPECT_EQ(t->call("is_active"), Variant(false));

	for (int run = 1; run <= 2; run++) { // joined objects start again
		SCOPED_TRACE(run);
		EXPECT_EQ((int)t->call("start", &worker, "double_it", 21 * run), OK);
		EXPECT_EQ(t->call("is_active"), Variant(true));
		String id = t->call("get_id");
		EXPECT_EQ(t->call("wait_to_finish"), Variant(42 * run));
		EXPECT_EQ(id, itos((int64_t)worker.ran_on.load()));
		EXPECT_NE(worker.ran_on.load(), Thread::get_caller_ID());
		EXPECT_EQ(t->call("is_active"), Variant(false));
		EXPECT_EQ(t->call("get_id"), Variant(String()));
	}
	EXPECT_EQ(worker.calls.load(), 2);
}

TEST_F(CoreBindThread, BadStartsFailAndLeaveTheObjectIdle) {
	struct Case {
		Object *instance;
		const char *method;
		int priority;
		const char *report;
	};
	const Case cases[] = {
		{ nullptr, "double_it", 1, "Condition ' !p_instance ' is true. returned: ERR_INVALID_PARAMETER" },
		{ &worker, "", 1, "Condition ' p_method == StringName() ' is true. returned: ERR_INVALID_PARAMETER" },
		{ &worker, "double_it", 3, "Index p_priority out of size (3)." },
		{ &worker, "double_it", -1, "Index p_priority out of size (3)." },
	};
	Ref<_Thread> t = memnew(_Thread);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		OutputCapture cap;
		EXPECT_EQ((int)t->call("start", c.instance, String(c.method), 5, c.priority), ERR_INVALID_PARAMETER);
		ASSERT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(cap.errors()[0], c.report);
		EXPECT_EQ(t->call("is_active"), Variant(false));
		EXPECT_EQ(t->call("get_id"), Variant(String()));
	}
	// Every priority in range is taken.
	for (int p = 0; p <= 2; p++) {
		EXPECT_EQ((int)t->call("start", &worker, "double_it", p, p), OK);
		EXPECT_EQ(t->call("wait_to_finish"), Variant(2 * p));
	}
}

TEST_F(CoreBindThread, NoThreadFactoryGivesCantCreateAndStaysIdle) {
	ThreadFactoryHook::CreateFunc saved = ThreadFactoryHook::swap(nullptr);
	Ref<_Thread> t = memnew(_Thread);
	Error err = (Error)(int)t->call("start", &worker, "double_it", 1);
	// The targets are let go again: a Reference's count is given back, and
	// an Object's counted call ended, so its deletion is not held back.
	reset_target_log();
	Ref<RefTarget> ref_target = memnew(RefTarget);
	Error ref_err = (Error)(int)t->call("start", ref_target, "twice", 1);
	ObjectTarget *object_target = memnew(ObjectTarget);
	Error object_err = (Error)(int)t->call("start", object_target, "twice", 1);
	ThreadFactoryHook::swap(saved);
	EXPECT_EQ(err, ERR_CANT_CREATE);
	EXPECT_EQ(ref_err, ERR_CANT_CREATE);
	EXPECT_EQ(object_err, ERR_CANT_CREATE);
	EXPECT_EQ(ref_target->reference_get_count(), 1);
	memdelete(object_target);
	EXPECT_TRUE(target_log.deleted.load());
	EXPECT_EQ(t->call("is_active"), Variant(false));
	EXPECT_EQ((int)t->call("start", &worker, "double_it", 4), OK);
	EXPECT_EQ(t->call("wait_to_finish"), Variant(8));
}

TEST_F(CoreBindThread, SecondStartBeforeTheJoinIsRefusedEvenOnceTheMethodReturned) {
	Ref<_Thread> t = memnew(_Thread);
	ASSERT_EQ((int)t->call("start", &worker, "double_it", 3), OK);
	ASSERT_TRUE(eventually(worker.done));
	{
		OutputCapture cap;
		EXPECT_EQ((int)t->call("start", &worker, "double_it", 100), ERR_ALREADY_IN_USE);
		ASSERT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(cap.errors()[0], "Condition ' active ' is true. returned: ERR_ALREADY_IN_USE");
	}
	EXPECT_EQ(t->call("is_active"), Variant(true));
	EXPECT_EQ(t->call("wait_to_finish"), Variant(6));
	EXPECT_EQ(worker.calls.load(), 1);
}

TEST_F(CoreBindThread, WaitWithoutARunIsReportedAndGivesNil) {
	Ref<_Thread> t = memnew(_Thread);
	OutputCapture cap;
	EXPECT_EQ(t->call("wait_to_finish").get_type(), Variant::NIL);
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Condition ' !thread ' is true. returned: Variant()");
}

TEST_F(CoreBindThread, UnknownMethodIsReportedByTheThreadAndGivesNil) {
	Ref<_Thread> t = memnew(_Thread);
	OutputCapture cap;
	ASSERT_EQ((int)t->call("start", &worker, "missing", 3), OK);
	EXPECT_EQ(t->call("wait_to_finish").get_type(), Variant::NIL);
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Could not call method 'missing' on the thread's target object: invalid method.");
	EXPECT_EQ(t->call("is_active"), Variant(false));
	EXPECT_EQ((int)t->call("start", &worker, "echo", "again"), OK); // idle again
	EXPECT_EQ(t->call("wait_to_finish"), Variant(String("again")));
}

TEST_F(CoreBindThread, WithoutUserDataTheMethodGetsOneNilArgument) {
	Ref<_Thread> t = memnew(_Thread);
	ASSERT_EQ((int)t->call("start", &worker, "echo"), OK);
	EXPECT_EQ(t->call("wait_to_finish").get_type(), Variant::NIL);
	EXPECT_EQ(worker.calls.load(), 1);
}

TEST_F(CoreBindThread, PriorityConstantsMatchTheFacade) {
	struct Case {
		const char *name;
		int value;
	};
	const Case cases[] = {
		{ "PRIORITY_LOW", Thread::PRIORITY_LOW },
		{ "PRIORITY_NORMAL", Thread::PRIORITY_NORMAL },
		{ "PRIORITY_HIGH", Thread::PRIORITY_HIGH },
	};
	for (const Case &c : cases) {
		bool found = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("_Thread", c.name, &found), c.value) << c.name;
		EXPECT_TRUE(found) << c.name;
	}
}

TEST_F(CoreBindThread, ScriptFacingClassesAreCreatableByName) {
	for (const char *name : { "_Thread", "_Mutex", "_Semaphore" }) {
		SCOPED_TRACE(name);
		Object *o = ObjectTypeDB::instance(name);
		ASSERT_NE(o, nullptr);
		EXPECT_EQ(o->get_type(), String(name));
		EXPECT_TRUE(o->is_type("Reference"));
		memdelete(o);
	}
}

TEST_F(CoreBindThread, SemaphoreWakesTheThreadWaitingOnIt) {
	Ref<_Semaphore> sem = memnew(_Semaphore);
	Ref<_Thread> t = memnew(_Thread);
	ASSERT_EQ((int)t->call("start", &worker, "wait_on", Variant(sem)), OK);
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(worker.done.load()); // count 0: it waits
	EXPECT_EQ((int)sem->call("post"), OK);
	EXPECT_EQ(t->call("wait_to_finish"), Variant(String("woken")));
}

TEST_F(CoreBindThread, SemaphorePostedTwiceLetsTwoWaitsThrough) {
	Ref<_Semaphore> sem = memnew(_Semaphore);
	EXPECT_EQ((int)sem->call("post"), OK);
	EXPECT_EQ((int)sem->call("post"), OK);
	EXPECT_EQ((int)sem->call("wait"), OK);
	EXPECT_EQ((int)sem->call("wait"), OK);
}

TEST_F(CoreBindThread, MutexIsRecursiveAndBusyForOtherThreads) {
	Ref<_Mutex> m = memnew(_Mutex);
	auto try_elsewhere = [&]() {
		int r = -1;
		std::thread other([&]() {
			r = m->call("try_lock");
			if (r == OK)
				m->call("unlock");
		});
		other.join();
		return r;
	};
	m->call("lock");
	EXPECT_EQ((int)m->call("try_lock"), OK); // the holder locks again
	m->call("unlock");
	EXPECT_EQ(try_elsewhere(), ERR_BUSY); // still held once
	m->call("unlock");
	EXPECT_EQ(try_elsewhere(), OK);
}

// Losing the last reference while the method still runs used to leave the
// thread writing its result into freed memory: the object now waits for it.
TEST_F(CoreBindThread, DroppingARunningThreadWaitsForItsMethod) {
	OutputCapture cap;
	{
		Ref<_Thread> t = memnew(_Thread);
		ASSERT_EQ((int)t->call("start", &worker, "slow", 9), OK);
	}
	EXPECT_TRUE(worker.done.load());
	ASSERT_GE(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Condition ' active ' is true.");
}

// The method itself releases the last reference to its _Thread: the object
// goes at once, and the thread must not write its result into it afterwards.
TEST_F(CoreBindThread, MethodReleasingItsOwnThreadObjectLeavesItAlone) {
	OutputCapture cap;
	Ref<_Semaphore> go = memnew(_Semaphore);
	{
		Ref<_Thread> t = memnew(_Thread);
		worker.held = t;
		ASSERT_EQ((int)t->call("start", &worker, "drop_held", Variant(go)), OK);
	}
	go->call("post");
	ASSERT_TRUE(eventually(worker.done));
	// The thread is detached; give it time to finish its body.
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	ASSERT_GE(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Condition ' active ' is true.");
}

// A target let go as soon as start returned: the Reference a script made
// for the call alone (`t.start(Worker.new(), "work", 1)` in a function that
// returns t) and an Object the script frees (`o.free()`). The thread holds
// it until its method returned; then it goes, on the thread.
TEST_F(CoreBindThread, TargetLetGoAfterStartLivesUntilItsMethodReturned) {
	struct Case {
		const char *what;
		std::function<Object *()> make;
		std::function<void(Object *)> let_go;
	};
	Ref<RefTarget> held_by_test;
	const Case cases[] = {
		{ "reference dropped", [&] { held_by_test = Ref<RefTarget>(memnew(RefTarget)); return held_by_test.ptr(); }, [&](Object *) { held_by_test = Ref<RefTarget>(); } },
		{ "object freed", [] { return memnew(ObjectTarget); }, [](Object *p_o) { p_o->call("free"); } },
		{ "object deleted", [] { return memnew(ObjectTarget); }, [](Object *p_o) { memdelete(p_o); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		reset_target_log();
		Ref<_Thread> t = memnew(_Thread);
		{
			HeldThreadStarts held;
			Object *target = c.make();
			ASSERT_EQ((int)t->call("start", target, "twice", 21), OK);
			c.let_go(target);
			EXPECT_FALSE(target_log.deleted.load()); // still the thread's
		} // the thread goes on
		EXPECT_EQ(t->call("wait_to_finish"), Variant(42));
		EXPECT_FALSE(target_log.deleted_under_call.load());
		EXPECT_TRUE(target_log.deleted.load());
		EXPECT_EQ(target_log.deleted_on.load(), target_log.ran_on.load());
		EXPECT_NE(target_log.ran_on.load(), Thread::get_caller_ID());
	}
}

// Two threads join one run at once: one gets the method's result, the other
// a report and NIL at once, while the run still goes on.
TEST_F(CoreBindThread, TwoJoinsAtOnceJoinOnceAndTheOtherIsRefused) {
	Ref<_Semaphore> go = memnew(_Semaphore);
	Ref<_Thread> t = memnew(_Thread);
	ASSERT_EQ((int)t->call("start", &worker, "wait_on", Variant(go)), OK);
	OutputCapture cap;
	Variant results[2];
	std::atomic<int> returned{ 0 };
	std::thread joiners[2];
	for (int i = 0; i < 2; i++) {
		joiners[i] = std::thread([&, i] {
			results[i] = t->call("wait_to_finish");
			returned++;
		});
	}
	for (int i = 0; i < 5000 && returned.load() == 0; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	EXPECT_EQ(returned.load(), 1); // the refused one, while the run waits
	EXPECT_FALSE(worker.done.load());
	go->call("post");
	for (std::thread &j : joiners)
		j.join();
	const int joined = results[0].get_type() == Variant::STRING ? 0 : 1;
	EXPECT_EQ(results[joined], Variant(String("woken")));
	EXPECT_EQ(results[1 - joined].get_type(), Variant::NIL);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' joining ' is true. returned: Variant()" });
	EXPECT_EQ(t->call("is_active"), Variant(false));
}

// The rounds the serving thread's waits served.
std::atomic<int> served_rounds{ 0 };
void count_served_round(void *) {
	served_rounds++;
}

// Lends the semaphore factory to a test for a while.
class SemaphoreFactoryHook : public Semaphore {
public:
	typedef Semaphore *(*CreateFunc)();
	static CreateFunc swap(CreateFunc p_func) {
		CreateFunc old = create_func;
		create_func = p_func;
		return old;
	}
};

// A semaphore of the platform's that counts the waits that went to it: a
// test acts once a thread is asleep there (or just about to be).
class WatchedSemaphore : public Semaphore {
	Semaphore *inner;

public:
	std::atomic<int> waits{ 0 };

	Error wait() override {
		waits++;
		return inner->wait();
	}
	Error post() override { return inner->post(); }
	int get() const override { return inner->get(); }
	explicit WatchedSemaphore(Semaphore *p_inner) :
			inner(p_inner) {}
	~WatchedSemaphore() { memdelete(inner); }
};

// Every semaphore made while it lives is watched, in the order made.
class WatchedSemaphores {
	static SemaphoreFactoryHook::CreateFunc real_create;
	static std::mutex made_mutex;
	static std::vector<WatchedSemaphore *> made;

	static Semaphore *create() {
		Semaphore *inner = real_create();
		if (!inner)
			return nullptr;
		WatchedSemaphore *w = memnew(WatchedSemaphore(inner));
		std::lock_guard<std::mutex> l(made_mutex);
		made.push_back(w);
		return w;
	}

public:
	WatchedSemaphores() {
		made.clear();
		real_create = SemaphoreFactoryHook::swap(create);
	}
	~WatchedSemaphores() { SemaphoreFactoryHook::swap(real_create); }
	// The p_index-th made, once made; null until then.
	WatchedSemaphore *get(size_t p_index) {
		std::lock_guard<std::mutex> l(made_mutex);
		return p_index < made.size() ? made[p_index] : nullptr;
	}
	// Waits (bounded) until the p_index-th has had p_waits waits.
	bool wait_for_waits(size_t p_index, int p_waits) {
		for (int i = 0; i < 10000; i++) {
			WatchedSemaphore *w = get(p_index);
			if (w && w->waits.load() >= p_waits)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return false;
	}
};
SemaphoreFactoryHook::CreateFunc WatchedSemaphores::real_create = nullptr;
std::mutex WatchedSemaphores::made_mutex;
std::vector<WatchedSemaphore *> WatchedSemaphores::made;

// On the serving thread (ServedWait) each script wait serves while it
// waits, sleeps between rounds, and is woken by what ends it: the run's
// end, the unlock, the post (one shared with a plain waiter too), and by
// nothing else (the post a joined run waits for wakes no join). Each
// release comes once the wait sleeps on its bell, so the rounds are
// exact: one, then one per wake-up that finds it asleep.
TEST_F(CoreBindThread, WaitsOfTheServingThreadServeUntilWoken) {
	enum Wait {
		WAIT_JOIN,
		WAIT_LOCK,
		WAIT_SEMAPHORE,
		WAIT_SEMAPHORE_SHARED,
	};
	// The order the semaphores are made in: the script semaphore's, then
	// the serving thread's bell.
	const size_t sem_facade = 0, bell = 1;
	for (Wait w : { WAIT_JOIN, WAIT_LOCK, WAIT_SEMAPHORE, WAIT_SEMAPHORE_SHARED }) {
		SCOPED_TRACE(w);
		served_rounds = 0;
		WatchedSemaphores watched;
		Ref<_Semaphore> sem = memnew(_Semaphore);
		ASSERT_NE(watched.get(sem_facade), nullptr);
		Ref<_Mutex> m = memnew(_Mutex);
		Ref<_Thread> t = memnew(_Thread);
		if (w == WAIT_JOIN) {
			ASSERT_EQ((int)t->call("start", &worker, "wait_on", Variant(sem)), OK);
		}
		std::thread plain_waiter;
		if (w == WAIT_SEMAPHORE_SHARED) {
			plain_waiter = std::thread([&] { sem->call("wait"); });
			EXPECT_TRUE(watched.wait_for_waits(sem_facade, 1)) << "the plain waiter never slept";
		}
		std::atomic<bool> locked{ false };
		std::thread releaser([&] {
			if (w == WAIT_LOCK) {
				m->call("lock");
				locked = true;
			}
			EXPECT_TRUE(watched.wait_for_waits(bell, 1)) << "the wait never slept";
			if (w == WAIT_LOCK)
				m->call("unlock");
			else
				sem->call("post");
			if (w == WAIT_SEMAPHORE_SHARED) {
				// The plain waiter took that one: the wait sleeps again.
				EXPECT_TRUE(watched.wait_for_waits(bell, 2)) << "the wait never slept again";
				sem->call("post");
			}
		});
		while (w == WAIT_LOCK && !locked)
			std::this_thread::yield();

		Variant joined;
		std::atomic<bool> returned{ false };
		std::thread serving([&] {
			ASSERT_TRUE(ServedWait::begin_serving(count_served_round, nullptr));
			if (w == WAIT_JOIN)
				joined = t->call("wait_to_finish");
			else if (w == WAIT_LOCK) {
				m->call("lock");
				m->call("unlock");
			} else
				sem->call("wait");
			ServedWait::end_serving(nullptr);
			returned = true;
		});
		for (int i = 0; i < 10000 && !returned; i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		EXPECT_TRUE(returned.load()) << "nothing woke the wait";
		while (!returned) { // wake it from here, so that the threads end
			ServedWait::wake();
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		serving.join();
		releaser.join();
		if (plain_waiter.joinable())
			plain_waiter.join();
		EXPECT_EQ(served_rounds.load(), w == WAIT_SEMAPHORE_SHARED ? 3 : 2);
		if (w == WAIT_JOIN) {
			EXPECT_EQ(joined, Variant(String("woken")));
		}
	}
}

// Many waits of the serving thread, on a lock another thread holds or a
// count another thread posts, each released a little earlier or later
// around the waiter's steps (and moved further by the perturbing points),
// while a third thread locks and posts objects of its own: none sleeps
// through its release. A lost wake-up hangs its wait; the watchdog then
// fails, naming it, and wakes it so that the test ends.
TEST_F(CoreBindThread, ServedWaitsNeverSleepThroughTheirRelease) {
	const int waits = 2000;
	Ref<_Mutex> m = memnew(_Mutex);
	Ref<_Semaphore> sem = memnew(_Semaphore);
	Ref<_Mutex> other_m = memnew(_Mutex);
	Ref<_Semaphore> other_sem = memnew(_Semaphore);
	std::atomic<int> held_for{ -1 }; // the wait whose lock the releaser holds
	std::atomic<int> begun{ -1 }; // the wait the serving thread goes to
	std::atomic<int> done{ 0 }; // waits over
	std::atomic<bool> stop{ false };
	// Moves the release around the waiter's steps, by wait: from at once
	// to well into its rounds.
	auto pause = [](int p_wait) {
		const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(p_wait % 16 * 5);
		while (std::chrono::steady_clock::now() < until)
			std::this_thread::yield();
	};
	std::thread releaser([&] {
		for (int i = 0; i < waits && !stop; i++) {
			if (i % 2 == 0) {
				m->call("lock");
				held_for = i;
			}
			while (begun.load() != i && !stop)
				std::this_thread::yield();
			pause(i / 2);
			if (i % 2 == 0)
				m->call("unlock");
			else
				sem->call("post");
			while (done.load() <= i && !stop)
				std::this_thread::yield();
		}
	});
	std::thread bystander([&] {
		while (!stop) {
			other_m->call("lock");
			other_m->call("unlock");
			other_sem->call("post");
		}
	});
	std::thread serving([&] {
		ASSERT_TRUE(ServedWait::begin_serving(count_served_round, nullptr));
		for (int i = 0; i < waits; i++) {
			while (i % 2 == 0 && held_for.load() != i)
				std::this_thread::yield();
			begun = i;
			if (i % 2 == 0) {
				m->call("lock");
				m->call("unlock");
			} else
				sem->call("wait");
			done = i + 1;
		}
		ServedWait::end_serving(nullptr);
	});
	int seen = 0;
	auto last_progress = std::chrono::steady_clock::now();
	while (done.load() < waits) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
		if (done.load() != seen) {
			seen = done.load();
			last_progress = std::chrono::steady_clock::now();
		} else if (std::chrono::steady_clock::now() - last_progress > std::chrono::seconds(10)) {
			ADD_FAILURE() << "wait " << seen << " (" << (seen % 2 ? "a post" : "an unlock") << ") slept through its release: a lost wake-up";
			while (done.load() == seen) { // wake it from here, so that the threads end
				ServedWait::wake();
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
			last_progress = std::chrono::steady_clock::now();
		}
	}
	stop = true;
	serving.join();
	releaser.join();
	bystander.join();
}

/* The quit *************************************************************/

// What the main loop's script saw of its thread as the game quit.
struct QuitLog {
	MainLoop *main_loop = nullptr; // the owner of the instances made
	std::atomic<bool> finish_called{ false }; // the script's "finish"
	std::atomic<bool> entered{ false }; // "work" began
	std::atomic<bool> worked{ false }; // "work" returned
	// Whether the main loop had the working instance as its script as the
	// method began and as it returned.
	std::atomic<bool> attached_at_call{ false };
	std::atomic<bool> attached_at_return{ false };
	// "work" returns only a while after the script's finish.
	bool work_outlasts_finish = false;
};
QuitLog quit_log;

// Waits (bounded) until p_flag is set, then a while longer.
void quit_wait_then_linger(const std::atomic<bool> &p_flag) {
	for (int i = 0; i < 2000 && !p_flag; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// A main loop's script: "work" doubles its argument, "finish" is noted.
class QuitScriptInstance : public StubScriptInstance {
public:
	// As a script's member variable holds the Thread it started.
	Ref<_Thread> held;

	using StubScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_OK;
		if (p_method == StringName("finish")) {
			quit_log.finish_called = true;
			return Variant();
		}
		if (p_method != StringName("work") || p_argcount != 1) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		quit_log.attached_at_call = quit_log.main_loop->get_script_instance() == this;
		quit_log.entered = true;
		if (quit_log.work_outlasts_finish)
			quit_wait_then_linger(quit_log.finish_called);
		quit_log.attached_at_return = quit_log.main_loop->get_script_instance() == this;
		quit_log.worked = true;
		return int(*p_args[0]) * 2;
	}
};

StubScriptInstance *make_quit_instance() {
	return memnew(QuitScriptInstance);
}

// A game starts a Thread on its main loop's script and quits at once. The
// main loop's finish waits for the run before it detaches the script,
// whether the run's call has not begun yet (its thread held at its start
// until a while after the script's finish) or is running: the method runs
// with the script attached to its end and hands its result to the join,
// the game's wait_to_finish or the engine's own, as the dropped script lets
// go of the Thread it held (which reports the run it was not asked to
// join).
TEST_F(CoreBindThread, QuitWaitsForTheMainLoopsThreadBeforeItDetachesTheScript) {
	struct Case {
		const char *what;
		bool start_held; // else the call runs when the quit comes
		bool held_by_script; // else the game joins
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "call not begun, the game joins", true, false, {} },
		{ "call running, the game joins", false, false, {} },
		{ "call not begun, the script holds the Thread", true, true, { "Condition ' active ' is true." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		quit_log.finish_called = false;
		quit_log.entered = false;
		quit_log.worked = false;
		quit_log.attached_at_call = false;
		quit_log.attached_at_return = false;
		quit_log.work_outlasts_finish = !c.start_held;
		MainLoop *ml = memnew(MainLoop);
		quit_log.main_loop = ml;
		ml->set_init_script(Ref<Script>(memnew(StubScript("MainLoop", make_quit_instance))));
		ml->init();
		ASSERT_NE(ml->get_script_instance(), nullptr);
		OutputCapture cap;
		Ref<_Thread> t = memnew(_Thread);
		{
			std::unique_ptr<HeldThreadStarts> held(c.start_held ? new HeldThreadStarts : nullptr);
			ASSERT_EQ((int)t->call("start", ml, "work", 21), OK);
			if (c.held_by_script) {
				static_cast<QuitScriptInstance *>(ml->get_script_instance())->held = t;
				t = Ref<_Thread>();
			}
			std::thread opener;
			if (held)
				opener = std::thread([&] {
					quit_wait_then_linger(quit_log.finish_called);
					held->release();
				});
			else
				ASSERT_TRUE(eventually(quit_log.entered));
			ml->finish();
			if (opener.joinable())
				opener.join();
		}
		EXPECT_TRUE(quit_log.worked.load()); // before finish returned
		EXPECT_TRUE(quit_log.attached_at_call.load());
		EXPECT_TRUE(quit_log.attached_at_return.load());
		EXPECT_EQ(ml->get_script_instance(), nullptr);
		if (t.is_valid()) {
			EXPECT_EQ(t->call("wait_to_finish"), Variant(42));
		}
		EXPECT_EQ(cap.errors(), c.reports);
		memdelete(ml);
	}
}

} // namespace
