/*************************************************************************/
/*  thread_posix.h                                                       */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_THREAD_POSIX_H
#define VARLO_DRIVERS_UNIX_THREAD_POSIX_H

// POSIX implementation of the thread facade: joinable threads with 8 MiB
// stacks, and the calling thread's stack limit as the C library knows it.
// The requested priority is not applied.

#include "core/os/thread.h"

#include <pthread.h>

#include <atomic>

class ThreadPosix : public Thread {
	// The running thread; 0 before it starts and once it has been joined.
	pthread_t pthread;
	// The attributes the thread was created with.
	pthread_attr_t pthread_attr;
	// What the thread runs and its argument.
	ThreadCreateCallback callback;
	void *user;
	// Written by both the creating thread (from pthread_create) and the new
	// thread itself (pthread_self), always with the same value, so the ID is
	// valid as soon as create returns, whichever of the two runs first.
	std::atomic<ID> id;

	static Thread *create_func_posix(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings);
	static ID get_thread_ID_func_posix();
	static void wait_to_finish_func_posix(Thread *p_thread);
	static uintptr_t get_caller_stack_limit_func_posix();
	static void *thread_callback(void *p_userdata);

	ThreadPosix();

public:
	// The identifier pthread_self gives on this thread.
	virtual ID get_ID() const override;

	// An unstarted thread object (joining it is reported); the engine itself
	// starts threads through Thread::create.
	static Thread *create_thread_posix();

	// Installs the factory, caller-ID, join and stack-limit hooks of the
	// Thread facade.
	static void make_default();

	~ThreadPosix();
};

#endif // VARLO_DRIVERS_UNIX_THREAD_POSIX_H
