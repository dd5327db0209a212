/*************************************************************************/
/*  semaphore_posix.h                                                    */
/*************************************************************************/
#ifndef SEMAPHORE_POSIX_H
#define SEMAPHORE_POSIX_H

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

#endif // SEMAPHORE_POSIX_H
