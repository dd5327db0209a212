/*************************************************************************/
/*  process_barrier.cpp                                                  */
/*************************************************************************/
#include "core/os/process_barrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

// Registers the process once for Linux's private expedited membarrier, then issues it on request,
// with a fence on the calling thread as the fallback.
std::atomic<bool> ProcessBarrier::expedited(false);
#if defined(__SANITIZE_THREAD__)
std::atomic<uint32_t> ProcessBarrier::fence_word(0);
#endif

bool ProcessBarrier::settle() {
	static const bool registered = []() {
		// A kernel without this call answers -1, which has every bit set, so the test for above 0
		// must precede the mask tests.
		const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
		const bool done = commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) && (commands & MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) &&
				syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
		// Stored only after registration, so no frequent side drops its own fence before the
		// kernel accepts the barrier.
		expedited.store(done, std::memory_order_seq_cst);
		return done;
	}();
	return registered;
}

void ProcessBarrier::run() {
	if (!is_expedited() || syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
		full_fence();
}
