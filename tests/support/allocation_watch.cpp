/*************************************************************************/
/*  allocation_watch.cpp                                                 */
/*************************************************************************/
#include "support/allocation_watch.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARLO_ALLOCATION_HOOKS 1
// The sanitizers' allocator interface (the compiler ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*p_malloc_hook)(const volatile void *, size_t), void (*p_free_hook)(const volatile void *));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *p_block);
#endif

namespace varlo_test {

namespace {

// Counted only while a watch lives; the hooks stay installed for good (the
// interface has no way to take them out).
std::atomic<bool> allocation_watching(false);
std::atomic<int64_t> allocation_live(0);
std::atomic<int64_t> allocation_peak(0);
std::atomic<size_t> allocation_largest(0);

#ifdef VARLO_ALLOCATION_HOOKS
void allocation_malloc_hook(const volatile void *, size_t p_size) {
	if (!allocation_watching.load(std::memory_order_relaxed))
		return;
	int64_t live = allocation_live.fetch_add(int64_t(p_size)) + int64_t(p_size);
	int64_t peak = allocation_peak.load();
	while (live > peak && !allocation_peak.compare_exchange_weak(peak, live)) {
	}
	size_t largest = allocation_largest.load();
	while (p_size > largest && !allocation_largest.compare_exchange_weak(largest, p_size)) {
	}
}

void allocation_free_hook(const volatile void *p_block) {
	if (!allocation_watching.load(std::memory_order_relaxed) || !p_block)
		return;
	// Called before the block is freed, so its size is still known.
	allocation_live.fetch_sub(int64_t(__sanitizer_get_allocated_size(p_block)));
}
#endif

} // namespace

bool AllocationWatch::available() {
#ifdef VARLO_ALLOCATION_HOOKS
	return true;
#else
	return false;
#endif
}

size_t AllocationWatch::largest() const {
	return allocation_largest.load();
}

int64_t AllocationWatch::peak_growth() const {
	return allocation_peak.load();
}

AllocationWatch::AllocationWatch() {
#ifdef VARLO_ALLOCATION_HOOKS
	static bool installed = __sanitizer_install_malloc_and_free_hooks(allocation_malloc_hook, allocation_free_hook) != 0;
	(void)installed;
#endif
	allocation_live = 0;
	allocation_peak = 0;
	allocation_largest = 0;
	allocation_watching = true;
}

AllocationWatch::~AllocationWatch() {
	allocation_watching = false;
}

} // namespace varlo_test
