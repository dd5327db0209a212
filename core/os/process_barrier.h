/*************************************************************************/
/*  process_barrier.h                                                    */
/*************************************************************************/
#ifndef VARLO_CORE_OS_PROCESS_BARRIER_H
#define VARLO_CORE_OS_PROCESS_BARRIER_H

// Asymmetric fences: where one side of a store-then-load handshake runs at
// every step (a call counted, a lock let go) and the other rarely (a
// deletion, a served wait), the rare side takes a barrier on every thread
// of the process (Linux's expedited membarrier) and the frequent side only
// keeps its load after its store with a compiler barrier. Each thread's
// part of the barrier falls before its load or after its store, so either
// the frequent side's load sees the rare side's store, or the rare side
// sees the frequent side's. Where the kernel has no such barrier the
// frequent side fences for itself (is_expedited false), which gives the
// same either-or.

#include <atomic>
#include <stdint.h>

class ProcessBarrier {
	// The expedited barrier is registered, for good.
	static std::atomic<bool> expedited;
#if defined(__SANITIZE_THREAD__)
	static std::atomic<uint32_t> fence_word;
#endif

public:
	// Registers the process for the expedited barrier, once (any thread;
	// later calls answer at once); true when it is there.
	static bool settle();
	// Whether settle() registered it. False before settle has run: a
	// frequent side that reads it so fences for itself, which is safe.
	static bool is_expedited() { return expedited.load(std::memory_order_relaxed); }
	// A full fence on the calling thread. ThreadSanitizer models no
	// standalone fence, so under it every fence is a sequentially
	// consistent step on one word instead: those steps are ordered, as the
	// fences are, and each one's stores before it are seen by the loads
	// after the later ones.
	static inline void full_fence() {
#if defined(__SANITIZE_THREAD__)
		fence_word.fetch_add(0, std::memory_order_seq_cst);
#else
		std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
	}
	// A full fence on every thread of the process, the caller's too; a full
	// fence on the caller's alone where the expedited barrier is not there
	// (its frequent sides then fence for themselves).
	static void run();
};

#endif // VARLO_CORE_OS_PROCESS_BARRIER_H
