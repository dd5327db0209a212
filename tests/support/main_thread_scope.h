/*************************************************************************/
/*  main_thread_scope.h                                                  */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_MAIN_THREAD_SCOPE_H
#define VARLO_TESTS_SUPPORT_MAIN_THREAD_SCOPE_H

// A test program never runs the start-up sequence, so no main thread is
// recorded and the operations kept to the main thread take every caller.
// While a MainThreadScope lives, p_id is recorded as the main thread's: the
// test's own thread (Thread::get_caller_ID()) to have threads it starts
// refused, or an ID no thread has to have the test's own thread refused
// without starting one. Afterwards none is recorded again.

#include "core/os/thread.h"

namespace varlo_test {

class MainThreadScope {
	// Reaches the record, which only a Thread may write; never made.
	struct Recorder : public Thread {
		static void record(ID p_id) { _main_thread_id = p_id; }
	};

public:
	explicit MainThreadScope(Thread::ID p_id) { Recorder::record(p_id); }
	~MainThreadScope() { Recorder::record(0); }
	// An ID that is not the caller's.
	static Thread::ID other_than_caller() { return Thread::get_caller_ID() + 1; }
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_MAIN_THREAD_SCOPE_H
