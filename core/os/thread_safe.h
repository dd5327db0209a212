/*************************************************************************/
/*  thread_safe.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_OS_THREAD_SAFE_H
#define VARLO_CORE_OS_THREAD_SAFE_H

// A recursive mutex owned by an object. Without a mutex factory it warns once
// at construction and then works without locking.

#include "core/os/mutex.h"

class ThreadSafe {
	Mutex *mutex;

public:
	inline void lock() const {
		if (mutex)
			mutex->lock();
	}
	inline void unlock() const {
		if (mutex)
			mutex->unlock();
	}

	ThreadSafe();
	~ThreadSafe();
};

// Scoped guard over a ThreadSafe.
class ThreadSafeMethod {
	const ThreadSafe *_ts;

public:
	ThreadSafeMethod(const ThreadSafe *p_ts) {
		_ts = p_ts;
		_ts->lock();
	}
	~ThreadSafeMethod() { _ts->unlock(); }
};

#define _THREAD_SAFE_CLASS_ ThreadSafe __thread__safe__;
#define _THREAD_SAFE_METHOD_ ThreadSafeMethod __thread_safe_method__(&__thread__safe__);
#define _THREAD_SAFE_LOCK_ __thread__safe__.lock();
#define _THREAD_SAFE_UNLOCK_ __thread__safe__.unlock();

#endif // VARLO_CORE_OS_THREAD_SAFE_H
