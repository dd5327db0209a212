/*************************************************************************/
/*  semaphore_posix.cpp                                                  */
/*************************************************************************/
#include "drivers/unix/semaphore_posix.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <errno.h>
#include <stdio.h>

Error SemaphorePosix::wait() {
	// A signal interrupts sem_wait without taking the count: wait again.
	while (sem_wait(&sem) != 0) {
		if (errno == EINTR) {
			errno = 0;
			continue;
		}
		perror("sem waiting");
		return ERR_BUSY;
	}
	return OK;
}

Error SemaphorePosix::post() {
	// Refused when the count is at its ceiling (SEM_VALUE_MAX): the post is
	// lost, which the caller must hear about.
	bool refused = sem_post(&sem) != 0;
	ERR_FAIL_COND_V(refused, ERR_BUSY);
	return OK;
}

int SemaphorePosix::get() const {
	int val = 0;
	if (sem_getvalue(&sem, &val) != 0)
		return 0;
	return val;
}

Semaphore *SemaphorePosix::create_semaphore_posix() {
	return memnew(SemaphorePosix);
}

void SemaphorePosix::make_default() {
	set_create_func(create_semaphore_posix);
}

SemaphorePosix::SemaphorePosix() {
	if (sem_init(&sem, 0, 0) != 0)
		perror("sem creating");
}

SemaphorePosix::~SemaphorePosix() {
	sem_destroy(&sem);
}
