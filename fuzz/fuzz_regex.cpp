/*************************************************************************/
/*  fuzz_regex.cpp                                                       */
/*************************************************************************/
// Any pattern compiled and searched for in any text over any range, then
// every capture read back.
#include "drivers/trex/regex.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	// The read order is the input layout: rest_utf8 takes whatever the pattern and the two bounds
	// leave, so it must come last.
	const String pattern = in.text(64);
	const int start = in.small_int();
	const int end = in.small_int();
	const String text = in.rest_utf8();
	Ref<RegEx> re = memnew(RegEx);
	if (re->compile(pattern) != OK) {
		return 0;
	}
	List<String> captures;
	int r_start = 0, r_end = 0;
	if (re->find(text, r_start, r_end, &captures, start, end)) {
		// An empty match (r_end equal to r_start) passes, as does one ending exactly at
		// text.length().
		if (r_start < 0 || r_end < r_start || r_end > text.length() || captures.size() != re->get_capture_count()) {
			__builtin_trap();
		}
	}
	// Runs whether or not the first search matched, so the loop below reads captures after a
	// search without a list or explicit range.
	re->find(text, r_start, r_end);
	// Goes one past each end of 0..count-1: with two captures, i takes -1, 0, 1 and 2.
	for (int i = -1; i <= re->get_capture_count(); i++) {
		int s = 0, l = 0;
		re->get_capture_limits(i, s, l);
		volatile int sink = re->get_capture(i).length();
		(void)sink;
	}
	return 0;
}
