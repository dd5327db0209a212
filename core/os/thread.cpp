/*************************************************************************/
/*  thread.cpp                                                           */
/*************************************************************************/
#include "core/os/thread.h"

#include "core/error_macros.h"

Thread *(*Thread::create_func)(ThreadCreateCallback, void *, const Settings &) = nullptr;
Thread::ID (*Thread::get_thread_ID_func)() = nullptr;
void (*Thread::wait_to_finish_func)(Thread *) = nullptr;
uintptr_t (*Thread::get_caller_stack_limit_func)() = nullptr;

Thread::ID Thread::_main_thread_id = 0;

Thread::ID Thread::get_caller_ID() {
	if (get_thread_ID_func)
		return get_thread_ID_func();
	return 0;
}

uintptr_t Thread::get_caller_stack_limit() {
	if (get_caller_stack_limit_func)
		return get_caller_stack_limit_func();
	return 0;
}

Thread *Thread::create(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings) {
	// Checked here rather than on the new thread, where a null call would
	// bring the whole process down far from the caller that made the mistake.
	ERR_FAIL_NULL_V(p_callback, nullptr);
	if (create_func)
		return create_func(p_callback, p_user, p_settings);
	return nullptr;
}

void Thread::wait_to_finish(Thread *p_thread) {
	if (wait_to_finish_func)
		wait_to_finish_func(p_thread);
}
