/*************************************************************************/
/*  test_object_threads.cpp                                              */
/*************************************************************************/
// Calls of one object from several threads: the thread that made an object
// counts its running calls apart from the others, and a deletion asked for
// during calls must still wait for the last of them, whichever thread that
// is on.

#include "core/object.h"
#include "core/object_type_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Counts its destructions; "hold" waits until `inside` threads are in it at
// once, and the thread that is told to deletes the object from inside.
class SharedCallee : public Object {
	OBJ_TYPE(SharedCallee, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("hold", &SharedCallee::hold);
		ObjectTypeDB::bind_method("add", &SharedCallee::add);
	}

public:
	static std::atomic<int> destroyed;
	// Set once the deleting call has returned: the other calls end after it.
	static std::atomic<bool> deleter_returned;
	std::atomic<int> inside{ 0 };
	std::atomic<int> total{ 0 };
	int expected_inside = 0;
	std::atomic<bool> deleted_from_inside{ false };

	// True when every expected caller was inside together and the object
	// was still whole when this call ended.
	bool hold(bool p_delete) {
		inside++;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (inside.load() < expected_inside && std::chrono::steady_clock::now() < deadline)
			std::this_thread::yield();
		bool all_inside = inside.load() >= expected_inside;
		if (p_delete) {
			memdelete(this); // waits: calls are running
			deleted_from_inside = true;
		}
		// The other callers leave only after the deleting call has ended,
		// and then read the object again.
		if (!p_delete) {
			while (!deleter_returned.load() && std::chrono::steady_clock::now() < deadline)
				std::this_thread::yield();
		}
		return all_inside && deleted_from_inside.load() && destroyed.load() == 0;
	}
	void add(int p_value) { total += p_value; }

	~SharedCallee() { destroyed++; }
};

std::atomic<int> SharedCallee::destroyed(0);
std::atomic<bool> SharedCallee::deleter_returned(false);

class ObjectThreadsTest : public ::testing::Test {
protected:
	void SetUp() override {
		SharedCallee::destroyed = 0;
		SharedCallee::deleter_returned = true; // no deleter to wait for
	}
};

// Variant arguments for a call by name.
bool call_hold(Object *p_object, bool p_delete) {
	Variant arg = p_delete;
	const Variant *args[1] = { &arg };
	Variant::CallError ce;
	return p_object->call("hold", args, 1, ce);
}

TEST_F(ObjectThreadsTest, ADeletionAskedForDuringCallsOnSeveralThreadsWaitsForTheLast) {
	// Rows: the thread that asks for the deletion from inside its call
	// (0 is the thread that made the object), and whether that thread made it.
	const int THREADS = 4;
	for (int deleter = 0; deleter < THREADS; deleter++) {
		SCOPED_TRACE(deleter);
		SharedCallee::destroyed = 0;
		SharedCallee::deleter_returned = false;
		SharedCallee *o = memnew(SharedCallee);
		o->expected_inside = THREADS;
		const ObjectID id = o->get_instance_ID();

		std::vector<std::thread> others;
		std::atomic<int> whole(0);
		for (int t = 1; t < THREADS; t++)
			others.emplace_back([&, t]() {
				if (call_hold(o, t == deleter))
					whole++;
				if (t == deleter)
					SharedCallee::deleter_returned = true;
			});
		if (call_hold(o, deleter == 0))
			whole++;
		if (deleter == 0)
			SharedCallee::deleter_returned = true;
		for (std::thread &t : others)
			t.join();

		EXPECT_EQ(whole.load(), THREADS);
		EXPECT_EQ(SharedCallee::destroyed.load(), 1);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

TEST_F(ObjectThreadsTest, AnObjectMadeOnAnotherThreadIsCalledAndFreedByName) {
	SharedCallee *o = nullptr;
	std::thread maker([&]() { o = memnew(SharedCallee); });
	maker.join();
	const ObjectID id = o->get_instance_ID();

	for (int i = 1; i <= 100; i++)
		o->call("add", i);
	EXPECT_EQ(o->total.load(), 5050);
	// Freed from inside its own call on the main thread, which did not make
	// it: the call still ends on a whole object.
	o->expected_inside = 1;
	EXPECT_TRUE(call_hold(o, true));
	EXPECT_EQ(SharedCallee::destroyed.load(), 1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(ObjectThreadsTest, ConcurrentCallsOfTheHomeAndOtherThreadsAllArrive) {
	SharedCallee *o = memnew(SharedCallee);
	const int THREADS = 4;
	const int CALLS = 2000;
	std::vector<std::thread> others;
	for (int t = 1; t < THREADS; t++)
		others.emplace_back([&]() {
			for (int i = 0; i < CALLS; i++)
				o->call("add", 1);
		});
	for (int i = 0; i < CALLS; i++)
		o->call("add", 1);
	for (std::thread &t : others)
		t.join();
	EXPECT_EQ(o->total.load(), THREADS * CALLS);
	// No call is counted as still running: the deletion happens at once.
	memdelete(o);
	EXPECT_EQ(SharedCallee::destroyed.load(), 1);
}

// Objects made and deleted on several threads at once, with no lock on the
// way: each is found under its own ID while it lives and never after,
// while another thread keeps looking up the IDs the makers give (it never
// reads what it finds: an object found may be in its deletion on its own
// thread). The count of objects comes back to where it was.
TEST_F(ObjectThreadsTest, ObjectsMadeAndDeletedOnSeveralThreadsAreFoundWhileTheyLive) {
	const int THREADS = 4;
	const int ROUNDS = 200;
	const int BATCH = 64;
	const int before = ObjectDB::get_object_count();
	std::atomic<int> faults{ 0 };
	std::atomic<bool> done{ false };
	// IDs lately given on the making threads, read by the watcher.
	std::atomic<ObjectID> recent[THREADS];
	for (std::atomic<ObjectID> &r : recent)
		r = 0;
	std::thread watcher([&]() {
		while (!done.load()) {
			for (std::atomic<ObjectID> &r : recent)
				(void)ObjectDB::get_instance(r.load());
		}
	});
	std::vector<std::thread> makers;
	for (int t = 0; t < THREADS; t++)
		makers.emplace_back([&, t]() {
			std::vector<Object *> made;
			for (int r = 0; r < ROUNDS; r++) {
				for (int i = 0; i < BATCH; i++) {
					made.push_back(memnew(Object));
					recent[t] = made.back()->get_instance_ID();
				}
				for (Object *o : made) {
					if (ObjectDB::get_instance(o->get_instance_ID()) != o || !ObjectDB::is_live(o->get_instance_ID(), o))
						faults++;
				}
				for (Object *o : made) {
					const ObjectID id = o->get_instance_ID();
					memdelete(o);
					if (ObjectDB::get_instance(id) != nullptr || ObjectDB::is_live(id, o))
						faults++;
				}
				made.clear();
			}
		});
	for (std::thread &m : makers)
		m.join();
	done = true;
	watcher.join();
	EXPECT_EQ(faults.load(), 0);
	EXPECT_EQ(ObjectDB::get_object_count(), before);
}

} // namespace
