/*************************************************************************/
/*  semaphore_posix.cpp                                                  */
/*************************************************************************/
#include "drivers/unix/semaphore_posix.h"

#include "core/os/memory.h"

#include <errno.h>

Error SemaphorePosix::wait() {
	// A signal interrupts sem_wait without taking the count: wait again.
	while (sem_wait(&sem) != 0) {
		if (errno != EINTR)
			return ERR_BUSY;
	}
	return OK;
}

Error SemaphorePosix::post() {
	return (sem_post(&sem) == 0) ? OK : ERR_BUSY;
}

int SemaphorePosix::get() const {
	int val = 0;
	sem_getvalue(&sem, &val);
	return val;
}

Semaphore *SemaphorePosix::create_semaphore_posix() {
	return memnew(SemaphorePosix);
}

void SemaphorePosix::make_default() {
	set_create_func(create_semaphore_posix);
}

SemaphorePosix::SemaphorePosix() {
	sem_init(&sem, 0, 0);
}

SemaphorePosix::~SemaphorePosix() {
	sem_destroy(&sem);
}
