/*************************************************************************/
/*  fuzz_wildcard.cpp                                                    */
/*************************************************************************/
// Wildcard match ("*" and "?") of any text against any pattern, both cases.
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	const String pattern = in.text(64);
	const String text = in.rest_utf8();
	volatile bool sink = text.match(pattern);
	sink = text.matchn(pattern);
	sink = pattern.match(text);
	(void)sink;
	return 0;
}
