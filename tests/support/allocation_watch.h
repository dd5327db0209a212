/*************************************************************************/
/*  allocation_watch.h                                                   */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_ALLOCATION_WATCH_H
#define VARLO_TESTS_SUPPORT_ALLOCATION_WATCH_H

// How much a stretch of a test allocates, seen through the allocator hooks
// of the sanitizer the test program runs under (AddressSanitizer or
// ThreadSanitizer): every heap block of every thread counts, the engine's
// pools and the C++ library alike. Only one watch may be live at a time.

#include <stddef.h>
#include <stdint.h>

namespace varlo_test {

class AllocationWatch {
public:
	// Whether the program was built with a sanitizer's allocator hooks; a
	// watch sees nothing without them.
	static bool available();

	// The largest single block allocated while the watch lived.
	size_t largest() const;
	// The most bytes live at once beyond those live when the watch began
	// (blocks older than the watch that are freed meanwhile lower the count).
	int64_t peak_growth() const;

	AllocationWatch();
	~AllocationWatch();
	AllocationWatch(const AllocationWatch &) = delete;
	AllocationWatch &operator=(const AllocationWatch &) = delete;
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_ALLOCATION_WATCH_H
