/*************************************************************************/
/*  thread_safe.cpp                                                      */
/*************************************************************************/
#include "core/os/thread_safe.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

// Ties a mutex's lifetime to its owning object; a failed creation leaves null, which lock(),
// unlock() and the destructor skip.
ThreadSafe::ThreadSafe() {
	// Recursive, so one guarded method can call another on the same thread without deadlocking.
	mutex = Mutex::create(true);
	if (!mutex) {
		WARN_PRINT("THREAD_SAFE defined, but no default mutex type");
	}
}

ThreadSafe::~ThreadSafe() {
	if (mutex)
		memdelete(mutex);
}
