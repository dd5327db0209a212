/*************************************************************************/
/*  test_object_threads.cpp                                              */
/*************************************************************************/
// Calls of one object from several threads: the thread that made an object
// counts its running calls apart from the others, and a deletion asked for
// during calls must still wait for the last of them, whichever thread that
// is on.

#include "core/core_string_names.h"
#include "core/object.h"
#include "core/object_type_db.h"

#include "support/main_thread_scope.h"
#include "support/test_env.h"
#include "support/thread_freeing.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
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

// A call by name with one flag.
Variant call_flagged(Object *p_object, const StringName &p_method, bool p_flag) {
	Variant arg = p_flag;
	const Variant *args[1] = { &arg };
	Variant::CallError ce;
	return p_object->call(p_method, args, 1, ce);
}

bool call_hold(Object *p_object, bool p_delete) {
	return call_flagged(p_object, "hold", p_delete);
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

// Its "meet" call waits until every expected caller is inside, lets the
// one told to ask for the deletion, and returns as soon as that is asked
// for: the calls end together, and the last of them must delete the
// object, whichever thread it is on.
class MeetingCallee : public Object {
	OBJ_TYPE(MeetingCallee, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("meet", &MeetingCallee::meet);
	}

public:
	static std::atomic<int> destroyed;
	static std::atomic<int> destroyed_during_call;
	std::atomic<int> arrived{ 0 };
	std::atomic<int> inside{ 0 };
	std::atomic<bool> asked{ false };
	int expected = 0;

	void meet(bool p_delete) {
		inside++;
		arrived++;
		spin_until([&]() { return arrived.load() >= expected; });
		if (p_delete) {
			memdelete(this); // waits: calls are running
			asked = true;
		} else {
			spin_until([&]() { return asked.load(); });
		}
		inside--;
	}
	~MeetingCallee() {
		if (inside.load() != 0)
			destroyed_during_call++;
		destroyed++;
	}

	// Busy for a while, then yielding: the threads may share fewer cores.
	template <class F>
	static void spin_until(F p_done) {
		for (int i = 0; !p_done(); i++) {
			if (i > 1000)
				std::this_thread::yield();
		}
	}
};

std::atomic<int> MeetingCallee::destroyed(0);
std::atomic<int> MeetingCallee::destroyed_during_call(0);

TEST_F(ObjectThreadsTest, ADeletionAskedForAsCallsOnSeveralThreadsEndTogetherRunsOnce) {
	// The object is made on the main thread (its home). Rows: whether the
	// main thread calls it, how many other threads do, and who asks for the
	// deletion: 0 the main thread's call, n the call of other thread n, -1
	// the main thread from outside any call, -2 one more thread from
	// outside any call. Each row runs rounds for a bounded time: every
	// round must delete the object exactly once, never while a call runs.
	struct Row {
		bool home_calls;
		int others;
		int deleter;
	};
	const Row rows[] = {
		{ true, 1, 0 },
		{ true, 1, 1 },
		{ true, 2, 2 },
		{ false, 2, 1 },
		{ false, 2, -1 },
		{ false, 1, -1 },
		{ true, 1, -2 },
		{ true, 0, -2 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "home calls " << row.home_calls << ", others " << row.others << ", deleter " << row.deleter);
		MeetingCallee::destroyed = 0;
		MeetingCallee::destroyed_during_call = 0;
		std::atomic<MeetingCallee *> current{ nullptr };
		std::atomic<int> started{ -1 }; // the round the workers may begin
		std::atomic<int> finished{ 0 }; // the workers' calls ended, in all rounds
		std::atomic<bool> stop{ false };
		std::vector<std::thread> workers;
		const int outside = row.others + 1; // the thread of row.deleter -2
		const int threads = row.others + (row.deleter == -2 ? 1 : 0);
		for (int w = 1; w <= threads; w++)
			workers.emplace_back([&, w]() {
				for (int round = 0;; round++) {
					MeetingCallee::spin_until([&]() { return started.load() >= round || stop.load(); });
					if (stop.load())
						return;
					MeetingCallee *o = current.load();
					if (w == outside) {
						MeetingCallee::spin_until([&]() { return o->arrived.load() >= o->expected; });
						o->asked = true; // the calls end as the deletion is asked for
						memdelete(o);
					} else {
						call_flagged(o, "meet", w == row.deleter);
					}
					finished++;
				}
			});

		const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
		int rounds = 0;
		int lost = 0;
		while (std::chrono::steady_clock::now() < deadline && rounds < 200000) {
			MeetingCallee *o = memnew(MeetingCallee);
			o->expected = row.others + (row.home_calls ? 1 : 0);
			current = o;
			started = rounds;
			if (row.home_calls) {
				call_flagged(o, "meet", row.deleter == 0);
			} else if (row.deleter == -1) {
				MeetingCallee::spin_until([&]() { return o->arrived.load() >= o->expected; });
				o->asked = true; // the calls end as the deletion is asked for
				memdelete(o);
			}
			rounds++;
			MeetingCallee::spin_until([&]() { return finished.load() >= rounds * threads; });
			// Every call has ended: the object is gone, or it never will be.
			if (MeetingCallee::destroyed.load() != rounds - lost)
				lost++;
		}
		stop = true;
		for (std::thread &t : workers)
			t.join();
		EXPECT_GT(rounds, 0);
		EXPECT_EQ(lost, 0) << "of " << rounds << " rounds";
		EXPECT_EQ(MeetingCallee::destroyed.load(), rounds - lost);
		EXPECT_EQ(MeetingCallee::destroyed_during_call.load(), 0);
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

// An object found by ID with a call counted, on one thread, while another
// deletes it: the deletion returns at once and waits for the count, and the
// thread that ends the count deletes the object. Rows: the thread that
// made the object (its home, whose count is kept apart).
TEST_F(ObjectThreadsTest, ADeletionOnAnotherThreadWaitsForACallCountedByALookUp) {
	for (bool made_by_deleter : { false, true }) {
		SCOPED_TRACE(made_by_deleter ? "made by the deleting thread" : "made by the looking thread");
		SharedCallee::destroyed = 0;
		SharedCallee *o = nullptr;
		if (made_by_deleter) {
			std::thread maker([&]() { o = memnew(SharedCallee); });
			maker.join();
		} else {
			o = memnew(SharedCallee);
		}
		const ObjectID id = o->get_instance_ID();
		ASSERT_EQ(ObjectDB::lock_instance(id), o);
		std::thread deleter([&]() { memdelete(o); });
		deleter.join();
		EXPECT_EQ(SharedCallee::destroyed.load(), 0);
		EXPECT_EQ(ObjectDB::lock_instance(id), nullptr);
		o->add(1); // still whole
		o->_unlock_call();
		EXPECT_EQ(SharedCallee::destroyed.load(), 1);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

// The thread that made an object finds it by ID with a step of its own, no
// locked instruction, while another thread deletes it: each look-up counts
// a call of a whole object, which the deletion then waits for, or finds
// nothing. The object is used inside every counted call and deleted once.
TEST_F(ObjectThreadsTest, TheHomeThreadsLookUpsNeverReachAnObjectAnotherThreadDeletes) {
	const int ROUNDS = 60000;
	varlo_test::RoundFreer freer(ROUNDS, 37, 40);
	int found = 0;
	for (int round = 0; round < ROUNDS; round++) {
		SharedCallee *o = memnew(SharedCallee);
		const ObjectID id = o->get_instance_ID();
		freer.go(round, o);
		while (!freer.freed(round)) {
			Object *obj = ObjectDB::lock_instance(id);
			if (!obj)
				continue;
			ASSERT_EQ(obj, o);
			o->add(1); // whole while the call is counted
			found++;
			obj->_unlock_call();
		}
	}
	freer.join();
	EXPECT_EQ(SharedCallee::destroyed.load(), ROUNDS);
	EXPECT_GT(found, 0);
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

// The count of objects is kept per making or deleting thread, and past the
// first threads of the run in one shared part: more threads than there are
// parts, eight at a time, each make objects, delete half of them and hand
// the rest to the main thread. The count is exact whenever the threads are
// joined, whichever thread made or deleted what.
TEST_F(ObjectThreadsTest, TheObjectCountIsExactWhateverThreadsMakeAndDeleteObjects) {
	const int THREADS = 80; // more than the count's parts, 64
	const int AT_ONCE = 8;
	const int EACH = 100;
	const int before = ObjectDB::get_object_count();
	std::vector<Object *> handed;
	for (int first = 0; first < THREADS; first += AT_ONCE) {
		std::vector<std::vector<Object *>> kept(AT_ONCE);
		std::vector<std::thread> threads;
		for (int t = 0; t < AT_ONCE; t++)
			threads.emplace_back([&kept, t]() {
				for (int i = 0; i < EACH; i++) {
					Object *o = memnew(Object);
					if (i % 2)
						memdelete(o);
					else
						kept[t].push_back(o);
				}
			});
		for (std::thread &t : threads)
			t.join();
		for (const std::vector<Object *> &k : kept)
			handed.insert(handed.end(), k.begin(), k.end());
		SCOPED_TRACE(first);
		EXPECT_EQ(ObjectDB::get_object_count(), before + int(handed.size()));
	}
	EXPECT_EQ(int(handed.size()), THREADS * EACH / 2);
	for (Object *o : handed)
		memdelete(o);
	EXPECT_EQ(ObjectDB::get_object_count(), before);
}

TEST_F(ObjectThreadsTest, RareStateMadeOnTwoThreadsAtOnceKeepsBoth) {
	// Metadata and a connection both live in the record an object makes on
	// first need: two threads making it at once must end with one record
	// that holds both.
	const int ROUNDS = 300;
	int lost = 0;
	SharedCallee *target = memnew(SharedCallee);
	for (int r = 0; r < ROUNDS; r++) {
		SharedCallee *o = memnew(SharedCallee);
		std::atomic<int> ready{ 0 };
		auto start_together = [&ready]() {
			ready++;
			while (ready.load() < 2)
				std::this_thread::yield();
		};
		std::thread meta([&]() {
			start_together();
			o->set_meta("mark", r);
		});
		std::thread link([&]() {
			start_together();
			o->connect("script_changed", target, "add");
		});
		meta.join();
		link.join();
		List<Object::Connection> conns;
		o->get_signal_connection_list("script_changed", &conns);
		if (!o->has_meta("mark") || conns.size() != 1)
			lost++;
		memdelete(o);
	}
	memdelete(target);
	EXPECT_EQ(lost, 0);
}

// An object that any use through a value reaches in code of its own (its
// call, its property stages, its type's name), and that notes a use begun
// while it is being destroyed: its destructor marks it dying, then takes a
// while before the object goes, as a large node's teardown does. A value
// that names it without counting a reference must never reach it there.
class DyingCallee : public Object {
public:
	static std::atomic<int> destroyed;
	static std::atomic<int> entered_while_dying;
	static std::atomic<int> compared; // calls of "compare", on any object
	std::atomic<bool> dying{ false };
	int value = 1;

	void note_entry() const {
		if (dying.load())
			entered_while_dying++;
	}
	using Object::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		note_entry();
		const CoreStringNames *names = CoreStringNames::get_singleton();
		r_error.error = Variant::CallError::CALL_OK;
		if (p_method == names->_iter_init || p_method == names->_iter_next)
			return true; // the shared iterator left as it is
		if (p_method == names->_iter_get)
			return value;
		if (p_method == names->get_rid)
			return varlo_test::sample_rid();
		if (p_method == StringName("poke"))
			return ++value;
		if (p_method == StringName("compare")) {
			compared++;
			return *p_args[0] < *p_args[1];
		}
		return Object::call(p_method, p_args, p_argcount, r_error);
	}
	String get_type() const override {
		note_entry();
		return "DyingCallee";
	}
	const StringName &get_type_name() const override {
		note_entry();
		return Object::get_type_name();
	}
	~DyingCallee() {
		dying = true;
		std::this_thread::sleep_for(std::chrono::microseconds(300));
		destroyed++;
	}

protected:
	bool _setv(const StringName &p_name, const Variant &p_value) override {
		note_entry();
		if (p_name != StringName("value"))
			return false;
		value = p_value;
		return true;
	}
	bool _getv(const StringName &p_name, Variant &r_value) const override {
		note_entry();
		if (p_name != StringName("value"))
			return false;
		r_value = value;
		return true;
	}
	void _get_property_listv(List<PropertyInfo> *p_list, bool p_reversed) const override {
		note_entry();
		p_list->push_back(PropertyInfo(Variant::INT, "value"));
	}
};

std::atomic<int> DyingCallee::destroyed(0);
std::atomic<int> DyingCallee::entered_while_dying(0);
std::atomic<int> DyingCallee::compared(0);

// Every use of an object through a value that counts no reference, on one
// thread, while another thread deletes the object: each use either runs on
// the whole object (the deletion waits for it) or finds the object gone and
// gives the neutral answer, with the report a deleted object gets; none
// reaches the object as it is destroyed. Rows: the use, and which thread
// uses the value (the one that made the object, whose calls are counted
// apart, or another).
TEST_F(ObjectThreadsTest, AValueThatCountsNoReferenceNeverReachesItsObjectWhileAnotherThreadDeletesIt) {
	struct Use {
		const char *name;
		// Whether the object answered, as a live object does.
		std::function<bool(Variant &)> answered;
		// Reported once the object is gone (the round's last use); null: none.
		const char *report = nullptr;
	};
	const Use uses[] = {
		{ "call", [](Variant &v) { Variant::CallError ce; v.call("poke", nullptr, 0, ce); return ce.error == Variant::CallError::CALL_OK; } },
		{ "has_method", [](Variant &v) { return v.has_method("get_instance_ID"); } },
		{ "get_named", [](Variant &v) { bool valid = false; v.get_named("value", &valid); return valid; } },
		{ "set_named", [](Variant &v) { bool valid = false; v.set_named("value", 5, &valid); return valid; } },
		{ "get", [](Variant &v) { bool valid = false; v.get(Variant("value"), &valid); return valid; } },
		{ "set", [](Variant &v) { bool valid = false; v.set(Variant("value"), 5, &valid); return valid; } },
		{ "in", [](Variant &v) { return v.in(Variant("value")); } },
		{ "iter_init", [](Variant &v) { Variant it; bool valid = false; v.iter_init(it, valid); return valid; } },
		{ "iter_next", [](Variant &v) { Variant it; bool valid = false; v.iter_next(it, valid); return valid; } },
		{ "iter_get", [](Variant &v) { bool valid = false; v.iter_get(Variant(0), valid); return valid; } },
		{ "get_property_list", [](Variant &v) { List<PropertyInfo> list; v.get_property_list(&list); return !list.empty(); } },
		{ "RID", [](Variant &v) { return RID(v) == varlo_test::sample_rid(); } },
		{ "text", [](Variant &v) { return String(v) != "[Object:previously freed]"; } },
		{ "construct string", [](Variant &v) { return v.get_construct_string() != "null"; } },
		{ "Array.sort_custom's object", [](Variant &v) {
			 Variant array = varlo_test::arr({ 2, 1 });
			 const int before = DyingCallee::compared.load();
			 array.call("sort_custom", v, "compare");
			 return DyingCallee::compared.load() > before; },
				"Parameter ' p_obj ' is null." },
	};
	const int ROUNDS = 12;
	for (const Use &use : uses) {
		for (bool maker_uses : { true, false }) {
			SCOPED_TRACE(testing::Message() << use.name << (maker_uses ? ", used by the thread that made it" : ", used by another thread"));
			DyingCallee::destroyed = 0;
			DyingCallee::entered_while_dying = 0;
			varlo_test::OutputCapture capture;
			int unanswered = 0; // rounds whose object still answered at the deadline
			for (int round = 0; round < ROUNDS; round++) {
				DyingCallee *o = memnew(DyingCallee);
				std::atomic<int> answers{ 0 };
				const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
				// Uses the value until the object is gone; false at the deadline.
				auto use_until_gone = [&]() {
					Variant v = static_cast<Object *>(o);
					while (use.answered(v)) {
						answers++;
						if (std::chrono::steady_clock::now() > deadline)
							return false;
					}
					return true;
				};
				auto delete_once_used = [&]() {
					while (answers.load() == 0)
						std::this_thread::yield();
					memdelete(o);
				};
				bool gone = false;
				if (maker_uses) {
					std::thread deleter(delete_once_used);
					gone = use_until_gone();
					deleter.join();
				} else {
					std::thread user([&]() { gone = use_until_gone(); });
					delete_once_used();
					user.join();
				}
				if (!gone)
					unanswered++;
			}
			EXPECT_EQ(unanswered, 0);
			EXPECT_EQ(DyingCallee::entered_while_dying.load(), 0);
			EXPECT_EQ(DyingCallee::destroyed.load(), ROUNDS);
			EXPECT_EQ(capture.errors(), std::vector<std::string>(use.report ? ROUNDS : 0, use.report ? use.report : ""));
		}
	}
}

// An emitter and a target of its signal "ping" that record, on deletion,
// the thread it ran on and whether the target was still connected.
class LinkedEnd : public Object {
	OBJ_TYPE(LinkedEnd, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("on_ping", &LinkedEnd::on_ping);
		ObjectTypeDB::add_signal(get_type_static(), MethodInfo("ping"));
	}

public:
	static std::atomic<int> pings;
	std::thread::id *deleted_on = nullptr;
	std::atomic<int> *deletions = nullptr;
	void on_ping() { pings++; }
	~LinkedEnd() {
		if (deleted_on)
			*deleted_on = std::this_thread::get_id();
		if (deletions)
			(*deletions)++;
	}
};

std::atomic<int> LinkedEnd::pings(0);

// Which deletions another thread hands to the main thread: a connected
// object's, unless it and its peers were all made by the freeing thread.
// Rows: who made the emitter and the target, and whether they are
// connected; the worker frees the target.
TEST_F(ObjectThreadsTest, AConnectedObjectFreedOnAnotherThreadIsDeletedOnTheMainThread) {
	struct Row {
		const char *name;
		bool emitter_by_worker;
		bool target_by_worker;
		bool connected;
		bool handed;
	};
	const Row rows[] = {
		{ "unconnected, made here", false, false, false, false },
		{ "connected, both made here", false, false, true, true },
		{ "connected, target made by the worker", false, true, true, true },
		{ "connected, both made by the worker", true, true, true, false },
	};
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		LinkedEnd::pings = 0;
		std::thread::id target_deleted_on;
		LinkedEnd *emitter = r.emitter_by_worker ? nullptr : memnew(LinkedEnd);
		LinkedEnd *target = r.target_by_worker ? nullptr : memnew(LinkedEnd);
		// The worker makes its ends (and connects them when both are its
		// own), waits while this thread connects the others, then frees the
		// target.
		std::atomic<int> phase(0);
		std::thread::id worker_id;
		std::thread worker([&]() {
			worker_id = std::this_thread::get_id();
			if (!emitter)
				emitter = memnew(LinkedEnd);
			if (!target)
				target = memnew(LinkedEnd);
			if (r.connected && r.emitter_by_worker)
				emitter->connect("ping", target, "on_ping");
			phase = 1;
			while (phase.load() != 2)
				std::this_thread::yield();
			memdelete(target);
		});
		while (phase.load() != 1)
			std::this_thread::yield();
		target->deleted_on = &target_deleted_on;
		if (r.connected && !r.emitter_by_worker)
			emitter->connect("ping", target, "on_ping");
		const ObjectID target_id = target->get_instance_ID();
		phase = 2;
		worker.join();
		if (!r.handed) {
			EXPECT_EQ(target_deleted_on, worker_id);
			EXPECT_EQ(ObjectDB::get_handed_deletion_count(), 0);
		} else {
			// Gone for every look-up and emission, whole until the flush.
			EXPECT_EQ(target_deleted_on, std::thread::id());
			EXPECT_EQ(ObjectDB::get_handed_deletion_count(), 1);
			EXPECT_EQ(ObjectDB::lock_instance(target_id), nullptr);
			EXPECT_TRUE(target->is_deletion_pending());
			emitter->emit_signal("ping");
			EXPECT_EQ(LinkedEnd::pings.load(), 0);
			ObjectDB::flush_handed_deletions();
			EXPECT_EQ(target_deleted_on, std::this_thread::get_id());
			EXPECT_EQ(ObjectDB::get_instance(target_id), nullptr);
			List<Object::Connection> left;
			emitter->get_signal_connection_list("ping", &left);
			EXPECT_TRUE(left.empty());
		}
		memdelete(emitter);
	}
}

// The main thread emits a signal again and again while another thread
// frees its targets, one by one: no emission reaches a target being
// destroyed, and every target is deleted once, by the main thread. Rows:
// how the worker frees (by pointer, or as a script does, inside a call of
// its own that a look-up counted, so that it and the emission's call of the
// target may overlap) and how many emissions make a frame.
TEST_F(ObjectThreadsTest, TargetsFreedOnAnotherThreadWhileTheMainThreadEmits) {
	struct Row {
		const char *name;
		bool as_script;
		int emissions_per_frame;
		int rounds;
	};
	const Row rows[] = {
		{ "by pointer, a frame every 16 emissions", false, 16, 1 },
		{ "as a script, a frame after each emission", true, 1, 32 },
	};
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	const int TARGETS = 64;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		for (int round = 0; round < r.rounds; round++) {
			SCOPED_TRACE(round);
			std::atomic<int> deletions(0);
			std::vector<std::thread::id> deleted_on(TARGETS);
			LinkedEnd *emitter = memnew(LinkedEnd);
			std::vector<LinkedEnd *> targets;
			for (int i = 0; i < TARGETS; i++) {
				targets.push_back(memnew(LinkedEnd));
				targets.back()->deleted_on = &deleted_on[i];
				targets.back()->deletions = &deletions;
				emitter->connect("ping", targets.back(), "on_ping");
			}
			std::vector<ObjectID> ids;
			for (LinkedEnd *t : targets)
				ids.push_back(t->get_instance_ID());
			std::atomic<bool> done(false);
			std::thread freer([&]() {
				for (int i = 0; i < TARGETS; i++) {
					if (r.as_script)
						varlo_test::call_by_id(ids[i], "free");
					else {
						memdelete(targets[i]);
						std::this_thread::yield();
					}
				}
				done = true;
			});
			int emissions = 0;
			while (!done.load()) {
				emitter->emit_signal("ping");
				if (++emissions % r.emissions_per_frame == 0)
					ObjectDB::flush_handed_deletions();
			}
			freer.join();
			ObjectDB::flush_handed_deletions();
			EXPECT_EQ(deletions.load(), TARGETS);
			for (int i = 0; i < TARGETS; i++)
				EXPECT_EQ(deleted_on[i], std::this_thread::get_id()) << i;
			List<Object::Connection> left;
			emitter->get_signal_connection_list("ping", &left);
			EXPECT_TRUE(left.empty());
			memdelete(emitter);
		}
	}
}

// Two threads free the same objects at once, each as a script does, while
// a third keeps calling them: whichever request comes first claims the
// deletion, the other finds it claimed, and each object is deleted once,
// after the last call that was counted ends.
TEST_F(ObjectThreadsTest, AnObjectFreedOnTwoThreadsAtOnceIsDeletedOnce) {
	const int OBJECTS = 400;
	std::atomic<int> deletions(0);
	std::vector<ObjectID> ids;
	for (int i = 0; i < OBJECTS; i++) {
		LinkedEnd *o = memnew(LinkedEnd);
		o->deletions = &deletions;
		ids.push_back(o->get_instance_ID());
	}
	std::atomic<int> ready(0);
	auto freer = [&](bool p_backwards) {
		ready++;
		while (ready.load() < 3)
			std::this_thread::yield();
		for (int i = 0; i < OBJECTS; i++)
			varlo_test::call_by_id(ids[p_backwards ? OBJECTS - 1 - i : i], "free");
	};
	std::atomic<bool> freed(false);
	std::thread a([&]() { freer(false); });
	std::thread b([&]() { freer(true); });
	std::thread caller([&]() {
		ready++;
		while (ready.load() < 3)
			std::this_thread::yield();
		while (!freed.load()) {
			for (ObjectID id : ids)
				varlo_test::call_by_id(id, "on_ping");
		}
	});
	a.join();
	b.join();
	freed = true;
	caller.join();
	EXPECT_EQ(deletions.load(), OBJECTS);
	for (ObjectID id : ids)
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// Threads take IDs a block at a time and fill the table's rows of their
// block with no locked step. Several threads making and freeing objects at
// once, a batch each per round that is no whole number of blocks: while
// every batch lives, no two live objects share an ID; and a look-up by ID
// on another thread, all along, finds the very object made under that ID
// or nothing.
TEST_F(ObjectThreadsTest, ObjectsMadeOnSeveralThreadsAtOnceHaveIDsOfTheirOwn) {
	const int THREADS = 4;
	const int ROUNDS = 40;
	const int BATCH = 100;
	const int before = ObjectDB::get_object_count();
	std::vector<std::vector<Object *>> batches(THREADS);
	// Each entry is an ID with its object, written by its maker, read by
	// the watcher, which compares the object it finds with it (and reads
	// what it found only under the call that lock_instance counts).
	struct Made {
		std::atomic<ObjectID> id{ 0 };
		std::atomic<Object *> object{ nullptr };
	};
	std::vector<Made> recent(THREADS * BATCH);
	std::atomic<int> wrong_finds{ 0 };
	std::atomic<int> finds{ 0 };
	std::atomic<bool> done{ false };
	std::thread watcher([&]() {
		while (!done.load()) {
			for (Made &m : recent) {
				const ObjectID id = m.id.load();
				Object *const expected = m.object.load();
				Object *found = ObjectDB::lock_instance(id);
				if (!found)
					continue;
				// The entry may have moved on to a later object since it was
				// read: only one of the two is the found one's.
				if (found->get_instance_ID() != id || (found != expected && m.id.load() == id))
					wrong_finds++;
				finds++;
				found->_unlock_call();
			}
		}
	});
	std::atomic<int> arrived{ 0 };
	// Every maker and the checker meet twice a round: after the making,
	// and after the check.
	auto meet = [&](int p_round, int p_step) {
		const int target = (p_round * 2 + p_step + 1) * (THREADS + 1);
		arrived++;
		while (arrived.load() < target)
			std::this_thread::yield();
	};
	std::vector<std::thread> makers;
	for (int t = 0; t < THREADS; t++)
		makers.emplace_back([&, t]() {
			for (int r = 0; r < ROUNDS; r++) {
				for (int i = 0; i < BATCH; i++) {
					Object *o = memnew(Object);
					batches[t].push_back(o);
					Made &m = recent[t * BATCH + i];
					m.id = 0;
					m.object = o;
					m.id = o->get_instance_ID();
				}
				meet(r, 0);
				meet(r, 1);
				for (Object *o : batches[t]) {
					const ObjectID id = o->get_instance_ID();
					// Deleted now, or once the watcher's counted call ends:
					// found freed from here on either way.
					memdelete(o);
					if (Object *still = ObjectDB::lock_instance(id)) {
						wrong_finds++;
						still->_unlock_call();
					}
				}
				batches[t].clear();
			}
		});
	int shared_ids = 0;
	int lost = 0;
	for (int r = 0; r < ROUNDS; r++) {
		meet(r, 0);
		std::set<ObjectID> ids;
		for (const std::vector<Object *> &batch : batches) {
			for (Object *o : batch) {
				if (!ids.insert(o->get_instance_ID()).second)
					shared_ids++;
				if (ObjectDB::get_instance(o->get_instance_ID()) != o)
					lost++;
			}
		}
		meet(r, 1);
	}
	for (std::thread &m : makers)
		m.join();
	done = true;
	watcher.join();
	EXPECT_EQ(shared_ids, 0);
	EXPECT_EQ(lost, 0);
	EXPECT_EQ(wrong_finds.load(), 0);
	EXPECT_GT(finds.load(), 0);
	EXPECT_EQ(ObjectDB::get_object_count(), before);
}

// A thread that ends gives back the rows its last block of IDs filled:
// after more short-lived threads than there are groups of rows, each
// leaving a block almost whole, this thread's objects still come with
// IDs one after the other, but for one step where the block it held from
// before the threads ends (a thread finding every group owned would skip
// blocks at each), and every object is found under its ID.
TEST_F(ObjectThreadsTest, ThreadsThatEndGiveTheirRowsOfIDsBack) {
	const int THREADS = 1100; // more than the 1024 groups of rows
	const int AT_ONCE = 8;
	std::vector<Object *> kept(THREADS);
	for (int first = 0; first < THREADS; first += AT_ONCE) {
		std::vector<std::thread> threads;
		for (int t = first; t < first + AT_ONCE && t < THREADS; t++)
			threads.emplace_back([&kept, t]() { kept[t] = memnew(Object); });
		for (std::thread &t : threads)
			t.join();
	}
	const int MINE = 3 * 64; // three blocks' worth
	std::vector<Object *> mine;
	for (int i = 0; i < MINE; i++)
		mine.push_back(memnew(Object));
	int gaps = 0;
	for (int i = 1; i < MINE; i++) {
		if (mine[i]->get_instance_ID() != mine[i - 1]->get_instance_ID() + 1)
			gaps++;
	}
	EXPECT_LE(gaps, 1);
	int lost = 0;
	for (Object *o : kept) {
		if (ObjectDB::get_instance(o->get_instance_ID()) != o)
			lost++;
		memdelete(o);
	}
	for (Object *o : mine) {
		if (ObjectDB::get_instance(o->get_instance_ID()) != o)
			lost++;
		memdelete(o);
	}
	EXPECT_EQ(lost, 0);
}

} // namespace
