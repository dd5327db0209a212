/*************************************************************************/
/*  semaphore.cpp                                                        */
/*************************************************************************/
#include "core/os/semaphore.h"

#include "core/error_macros.h"

// Creates semaphores through an installed function pointer; its null is set before any dynamic
// initializer runs, so it cannot erase a factory installed by one.
Semaphore *(*Semaphore::create_func)() = nullptr;

Semaphore *Semaphore::create() {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func();
}
