/*************************************************************************/
/*  mutex.h                                                              */
/*************************************************************************/
#ifndef VARLO_CORE_OS_MUTEX_H
#define VARLO_CORE_OS_MUTEX_H

// The mutex facade. The platform installs a factory at start-up; everything
// else creates mutexes through Mutex::create and destroys them with memdelete.

#include "core/error_list.h"
#include "core/typedefs.h"

class Mutex {
protected:
	static Mutex *(*create_func)(bool);

public:
	virtual void lock() = 0;
	virtual void unlock() = 0;
	// OK when the lock was taken, ERR_BUSY when another thread holds it.
	virtual Error try_lock() = 0;

	// A new mutex from the installed factory (recursive when asked); reports
	// and returns null when no factory is installed.
	static Mutex *create(bool p_recursive = true);

	// Installs the platform's factory (null removes it).
	static void set_create_func(Mutex *(*p_func)(bool)) { create_func = p_func; }

	virtual ~Mutex() {}
};

// Scoped guard; a null mutex is accepted and nothing is locked.
class MutexLock {
	Mutex *mutex;

public:
	explicit MutexLock(Mutex *p_mutex) :
			mutex(p_mutex) {
		if (mutex)
			mutex->lock();
	}
	~MutexLock() {
		if (mutex)
			mutex->unlock();
	}
};

// The process-wide recursive lock behind _global_lock()/_global_unlock()
// (core/safe_refcount.h). Created first when the core types register, deleted
// last when they unregister; null outside that span.
extern Mutex *_global_mutex;

#endif // VARLO_CORE_OS_MUTEX_H
