/*************************************************************************/
/*  mutex.cpp                                                            */
/*************************************************************************/
#include "core/os/mutex.h"

#include "core/error_macros.h"
#include "core/safe_refcount.h"

Mutex *(*Mutex::create_func)(bool) = nullptr;

Mutex *Mutex::create(bool p_recursive) {
	// Without a factory the caller gets null, which MutexLock accepts.
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func(p_recursive);
}

Mutex *_global_mutex = nullptr;

// Does nothing while the mutex is null, so a lock and its unlock must both fall on the same side
// of its creation or deletion.
void _global_lock() {
	if (_global_mutex)
		_global_mutex->lock();
}

void _global_unlock() {
	if (_global_mutex)
		_global_mutex->unlock();
}
