/*************************************************************************/
/*  mutex_posix.cpp                                                      */
/*************************************************************************/
#include "drivers/unix/mutex_posix.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

void MutexPosix::lock() {
	pthread_mutex_lock(&mutex);
}

void MutexPosix::unlock() {
	pthread_mutex_unlock(&mutex);
}

Error MutexPosix::try_lock() {
	return (pthread_mutex_trylock(&mutex) == 0) ? OK : ERR_BUSY;
}

Mutex *MutexPosix::create_func_posix(bool p_recursive) {
	return memnew(MutexPosix(p_recursive));
}

void MutexPosix::make_default() {
	set_create_func(create_func_posix);
}

MutexPosix::MutexPosix(bool p_recursive) {
	pthread_mutexattr_init(&attr);
	if (p_recursive)
		pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
	pthread_mutex_init(&mutex, &attr);
}

MutexPosix::~MutexPosix() {
	pthread_mutexattr_destroy(&attr);
	// Destroying a held mutex is undefined; a holder that is still there is
	// reported and the mutex is left undestroyed rather than broken. The
	// try-lock sees any holder of a plain mutex and another thread's hold of
	// a recursive one; the destroy call itself refuses this thread's own
	// recursive hold.
	bool locked = pthread_mutex_trylock(&mutex) != 0;
	ERR_FAIL_COND(locked);
	pthread_mutex_unlock(&mutex);
	bool still_locked = pthread_mutex_destroy(&mutex) != 0;
	ERR_FAIL_COND(still_locked);
}
