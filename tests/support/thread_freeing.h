/*************************************************************************/
/*  thread_freeing.h                                                     */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_THREAD_FREEING_H
#define VARLO_TESTS_SUPPORT_THREAD_FREEING_H

// What the cross-thread tests do to objects another thread uses: a call by
// ID as a script makes it, and a thread that frees one object a round at a
// moment that moves from round to round.

#include "core/object.h"
#include "core/os/memory.h"

#include <atomic>
#include <thread>

namespace varlo_test {

// A script's call of p_method ("free" among them) on the object named
// p_id: found with a call counted, called by name, the count ended. False
// when no live object has the ID.
inline bool call_by_id(ObjectID p_id, const StringName &p_method) {
	Object *obj = ObjectDB::lock_instance(p_id);
	if (!obj)
		return false;
	Variant::CallError ce;
	obj->call(p_method, nullptr, 0, ce);
	obj->_unlock_call();
	return true;
}

// A thread that frees, in each of p_rounds rounds, the object the test
// hands it with go(), after a spin of (round % p_spread) * p_unit steps,
// so that the free falls at a different moment of the test's own work from
// round to round; freed(round) tells that round's object is gone.
class RoundFreer {
	std::atomic<int> round_go{ -1 };
	std::atomic<int> round_freed{ -1 };
	std::atomic<Object *> doomed{ nullptr };
	std::thread thread;

public:
	RoundFreer(int p_rounds, int p_spread, int p_unit) :
			thread([this, p_rounds, p_spread, p_unit]() {
				for (int round = 0; round < p_rounds; round++) {
					while (round_go.load(std::memory_order_acquire) != round)
						std::this_thread::yield();
					for (volatile int spin = 0; spin < (round % p_spread) * p_unit; spin++) {
					}
					memdelete(doomed.load(std::memory_order_relaxed));
					round_freed.store(round, std::memory_order_release);
				}
			}) {}
	// Hands round p_round's object over; it may be freed from now on.
	void go(int p_round, Object *p_doomed) {
		doomed.store(p_doomed, std::memory_order_relaxed);
		round_go.store(p_round, std::memory_order_release);
	}
	bool freed(int p_round) const { return round_freed.load(std::memory_order_acquire) == p_round; }
	// Waits for the last round's free.
	void join() { thread.join(); }
	~RoundFreer() {
		if (thread.joinable())
			thread.join();
	}
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_THREAD_FREEING_H
