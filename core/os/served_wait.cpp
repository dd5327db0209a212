/*************************************************************************/
/*  served_wait.cpp                                                      */
/*************************************************************************/
#include "core/os/served_wait.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/semaphore.h"

std::atomic<Thread::ID> ServedWait::serving_thread(0);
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

bool ServedWait::serve_until(ReadyFunc p_ready, void *p_user) {
	if (!is_serving_thread())
		return false;
	if (p_ready(p_user))
		return true;
	while (true) {
		// An exchange, not a store: a changer's exchange before it hands
		// this one the change it made, so the question below sees it.
		waiting.exchange(true);
		serve_func(serve_user);
		if (p_ready(p_user))
			break;
		// Rung by the changer that takes `waiting` down, once.
		bell->wait();
	}
	// A changer that found the flag up since the last raise rings once:
	// that ring is taken here, so the next wait starts on a silent bell.
	if (!waiting.exchange(false))
		bell->wait();
	return true;
}

void ServedWait::wake() {
	if (waiting.exchange(false))
		bell->post();
}
