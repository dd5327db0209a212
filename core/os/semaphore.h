/*************************************************************************/
/*  semaphore.h                                                          */
/*************************************************************************/
#ifndef VARLO_CORE_OS_SEMAPHORE_H
#define VARLO_CORE_OS_SEMAPHORE_H

// The counting-semaphore facade. The platform installs a factory at start-up;
// everything else creates semaphores through Semaphore::create and destroys
// them with memdelete.

#include "core/error_list.h"

class Semaphore {
protected:
	static Semaphore *(*create_func)();

public:
	// Blocks until the count is above 0, then lowers it by one.
	virtual Error wait() = 0;
	// Raises the count by one and wakes one waiter.
	virtual Error post() = 0;
	// The current count.
	virtual int get() const = 0;

	// A new semaphore (count 0) from the installed factory; reports and
	// returns null when no factory is installed.
	static Semaphore *create();

	// Installs the platform's factory (null removes it).
	static void set_create_func(Semaphore *(*p_func)()) { create_func = p_func; }

	virtual ~Semaphore() {}
};

#endif // VARLO_CORE_OS_SEMAPHORE_H
