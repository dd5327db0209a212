/*************************************************************************/
/*  thread_steps.cpp                                                     */
/*************************************************************************/
#include "core/os/thread_steps.h"

#include <sched.h>

ThreadSteps::Word ThreadSteps::words[STEP_WORDS];

void ThreadSteps::wait_out(uint32_t p_tag) {
	std::atomic<uint32_t> *const w = word(p_tag);
	if (!w)
		return;
	const uint32_t seen = w->load(std::memory_order_acquire);
	if (!(seen & 1))
		return;
	// A step is a few instructions; one whose thread was preempted there
	// is waited for without holding the core.
	for (int spins = 0; w->load(std::memory_order_acquire) == seen; spins++) {
		if (spins >= 64)
			sched_yield();
	}
}
