/*************************************************************************/
/*  served_wait.cpp                                                      */
/*************************************************************************/
#include "core/os/served_wait.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/semaphore.h"

std::atomic<Thread::ID> ServedWait::serving_thread(0);
std::atomic<const void *> ServedWait::waited_key(nullptr);
// At start-up rather than at the first serving: every unlock and post
// before that would fence. A changer that runs before this initialiser
// finds the barrier unsettled and fences.
static const bool served_wait_barrier_settled = ProcessBarrier::settle();
ServedWait::ServeFunc ServedWait::serve_func = nullptr;
void *ServedWait::serve_user = nullptr;
Semaphore *ServedWait::bell = nullptr;
std::atomic<bool> ServedWait::waiting(false);

bool ServedWait::begin_serving(ServeFunc p_serve, void *p_user) {
	ERR_FAIL_COND_V(serving_thread.load() != 0, false);
	Semaphore *new_bell = Semaphore::create();
	if (!new_bell)
		return false; // reported by the factory
	bell = new_bell;
	serve_func = p_serve;
	serve_user = p_user;
	serving_thread.store(Thread::get_caller_ID());
	return true;
}

void ServedWait::end_serving(void *p_user) {
	// serve_user is the serving thread's own: checked only there.
	if (!is_serving_thread() || serve_user != p_user)
		return;
	serve_func = nullptr;
	serve_user = nullptr;
	// No wait runs (this is its thread), so no changer is ringing.
	memdelete(bell);
	bell = nullptr;
	// Last: the next begin_serving, on any thread, reads it and then writes
	// the fields above.
	serving_thread.store(0);
}

bool ServedWait::is_serving_thread() {
	const Thread::ID id = serving_thread.load();
	return id != 0 && id == Thread::get_caller_ID();
}

void ServedWait::_serve_rounds(ReadyFunc p_ready, void *p_user) {
	while (true) {
		// An exchange, not a store: a changer's exchange before it hands
		// this one the change it made, so the question below sees it.
		waiting.exchange(true);
		SCHEDULE_PERTURB("served wait: raised, before serving");
		serve_func(serve_user);
		SCHEDULE_PERTURB("served wait: served, before the question");
		if (p_ready(p_user))
			break;
		SCHEDULE_PERTURB("served wait: not ready, before sleeping");
		// Rung by the changer that takes `waiting` down, once.
		bell->wait();
	}
	// A changer that found the flag up since the last raise rings once:
	// that ring is taken here, so the next wait starts on a silent bell.
	if (!waiting.exchange(false))
		bell->wait();
}

bool ServedWait::serve_until(ReadyFunc p_ready, void *p_user) {
	if (!is_serving_thread())
		return false;
	if (p_ready(p_user))
		return true;
	_serve_rounds(p_ready, p_user);
	return true;
}

void ServedWait::_barrier_after_key() {
	// Both: the fence pairs with a changer that found the barrier unsettled
	// (or read it before it was settled), the barrier with one that found
	// it there.
	ProcessBarrier::full_fence();
	if (ProcessBarrier::is_expedited())
		ProcessBarrier::run();
}

bool ServedWait::serve_until_keyed(ReadyFunc p_ready, void *p_key) {
	if (!is_serving_thread())
		return false;
	if (p_ready(p_key))
		return true;
	waited_key.store(p_key);
	_barrier_after_key();
	SCHEDULE_PERTURB("served wait: key shown, before the rounds");
	_serve_rounds(p_ready, p_key);
	// A changer that still finds the key wakes a wait that is over: its
	// exchange finds `waiting` down (or the next wait's, up: a round more).
	waited_key.store(nullptr, std::memory_order_relaxed);
	return true;
}

void ServedWait::wake() {
	SCHEDULE_PERTURB("served wait: changed, before the exchange");
	if (waiting.exchange(false))
		bell->post();
}
