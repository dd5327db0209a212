/*************************************************************************/
/*  thread_steps.h                                                       */
/*************************************************************************/
#ifndef VARLO_CORE_OS_THREAD_STEPS_H
#define VARLO_CORE_OS_THREAD_STEPS_H

// A thread's short steps on what it alone writes, which another thread may
// have to wait out.
//
// THE STEP RULE. Some steps read state that another thread may change and
// write only what their own thread owns, with plain loads and stores: the
// home thread's look-up by ID of an object it made, which counts a call in
// the object's home count (ObjectDB::lock_instance_inline); the holds of a
// script's instance list by the one thread that has used it, until another
// thread marks it shared (KLInstanceListHold, modules/rivoduda). The home
// thread brackets each such step with begin and end on its own word: the
// word is odd inside a step. A thread that must change what the steps rely
// on (begin a deletion, Object::_wait_for_calls) stores its change, runs
// ProcessBarrier::run(), then wait_out(home): the step that was in flight
// ends, and every later step reads the change. The barrier falls on the
// home thread either before its begin, and its step reads the change, or
// after, and the word shows the step until its end. Until wait_out returns
// a step may still run: a third thread that acts on the change waits until
// the changing thread is through (the instance list's sharing state). A
// step never waits for another thread.
//
// Threads past the first STEP_WORDS have no word (word() gives null): the
// objects they make are looked up the shared way, through the row's guard.

#include "core/os/process_barrier.h"

#include <atomic>
#include <stdint.h>

class ThreadSteps {
public:
	enum { STEP_WORDS = 1024 };

private:
	struct alignas(64) Word {
		std::atomic<uint32_t> sequence{ 0 };
	};
	static Word words[STEP_WORDS];

public:
	// The word of the thread tagged p_tag (Object::_thread_tag), or null.
	static inline std::atomic<uint32_t> *word(uint32_t p_tag) {
		return p_tag < STEP_WORDS ? &words[p_tag].sequence : nullptr;
	}
	// Enter and leave a step, on the calling thread's own word. Where the
	// kernel has no expedited barrier the step fences for itself.
	static inline void begin(std::atomic<uint32_t> &p_word) {
		p_word.store(p_word.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
		if (__builtin_expect(!ProcessBarrier::is_expedited(), 0))
			ProcessBarrier::full_fence();
		else
			std::atomic_signal_fence(std::memory_order_seq_cst);
	}
	static inline void end(std::atomic<uint32_t> &p_word) {
		p_word.store(p_word.load(std::memory_order_relaxed) + 1, std::memory_order_release);
	}
	// For the rare side, after its change and ProcessBarrier::run(): returns
	// once the thread tagged p_tag is outside the step it was in (at once
	// for a thread without a word).
	static void wait_out(uint32_t p_tag);
};

#endif // VARLO_CORE_OS_THREAD_STEPS_H
