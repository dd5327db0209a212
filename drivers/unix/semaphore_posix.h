/*************************************************************************/
/*  semaphore_posix.h                                                    */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_SEMAPHORE_POSIX_H
#define VARLO_DRIVERS_UNIX_SEMAPHORE_POSIX_H

// POSIX implementation of the semaphore facade (an unnamed sem_t).

#include "core/os/semaphore.h"

#include <semaphore.h>

class SemaphorePosix : public Semaphore {
	mutable sem_t sem;

	static Semaphore *create_semaphore_posix();

public:
	virtual Error wait() override;
	virtual Error post() override;
	virtual int get() const override;

	// Installs this implementation as the factory of Semaphore::create.
	static void make_default();

	// Count 0, private to this process.
	SemaphorePosix();
	~SemaphorePosix();
};

#endif // VARLO_DRIVERS_UNIX_SEMAPHORE_POSIX_H
