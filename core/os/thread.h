/*************************************************************************/
/*  thread.h                                                             */
/*************************************************************************/
#ifndef VARLO_CORE_OS_THREAD_H
#define VARLO_CORE_OS_THREAD_H

// The thread facade. The platform installs its hooks at start-up, before any
// other thread exists; engine code starts threads with Thread::create and
// joins them with Thread::wait_to_finish, never naming the implementation.
// The caller owns the returned object and joins it before deleting it.

#include "core/error_list.h"
#include "core/typedefs.h"

#include <stdint.h>

// What a new thread runs: one untyped user pointer, nothing returned.
typedef void (*ThreadCreateCallback)(void *p_userdata);

class Thread {
public:
	// How urgent a thread is; recorded by callers, not every platform applies it.
	enum Priority {
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH
	};

	// Options of a new thread.
	struct Settings {
		// PRIORITY_NORMAL unless asked otherwise.
		Priority priority;
		Settings() { priority = PRIORITY_NORMAL; }
	};

	// A thread's identifier: 64 bits, unsigned, 0 for none.
	typedef uint64_t ID;

protected:
	// Makes and starts a thread; null when the system cannot.
	static Thread *(*create_func)(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings);
	// The calling thread's ID.
	static ID (*get_thread_ID_func)();
	// Blocks until the thread's callback has returned.
	static void (*wait_to_finish_func)(Thread *p_thread);
	// The lowest address the calling thread's stack may reach, or 0.
	static uintptr_t (*get_caller_stack_limit_func)();

	// The start-up sequence records the main thread here once the core types
	// are registered.
	friend class Main;
	static ID _main_thread_id;

	Thread() {}

public:
	// This thread's identifier.
	virtual ID get_ID() const = 0;

	// The main thread's ID as recorded at start-up (0 before).
	static ID get_main_ID() { return _main_thread_id; }
	// Blocks until p_thread's callback has returned; nothing without a hook.
	static void wait_to_finish(Thread *p_thread);
	// The calling thread's ID, or 0 without a hook.
	static ID get_caller_ID();
	// The lowest address the calling thread's stack may reach (it grows
	// down towards it), whichever thread it is: for code that must stop
	// before its recursion runs out of stack. 0 without a hook, or when
	// the platform cannot tell.
	static uintptr_t get_caller_stack_limit();
	// Starts p_callback(p_user) on a new thread; null without a factory.
	// A null callback is reported and gives null.
	static Thread *create(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings = Settings());

	virtual ~Thread() {}
};

#endif // VARLO_CORE_OS_THREAD_H
