/*************************************************************************/
/*  mutex_posix.h                                                        */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_MUTEX_POSIX_H
#define VARLO_DRIVERS_UNIX_MUTEX_POSIX_H

// POSIX implementation of the mutex facade.

#include "core/os/mutex.h"

#include <pthread.h>

class MutexPosix : public Mutex {
	pthread_mutexattr_t attr;
	pthread_mutex_t mutex;

	static Mutex *create_func_posix(bool p_recursive);

public:
	virtual void lock() override;
	virtual void unlock() override;
	virtual Error try_lock() override;

	// Installs this implementation as the factory of Mutex::create.
	static void make_default();

	// A plain mutex, or a recursive one that its holder may lock again.
	MutexPosix(bool p_recursive);
	// Reports a mutex that is still held instead of destroying it.
	~MutexPosix();
};

#endif // VARLO_DRIVERS_UNIX_MUTEX_POSIX_H
