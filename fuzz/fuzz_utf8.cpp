/*************************************************************************/
/*  fuzz_utf8.cpp                                                        */
/*************************************************************************/
// String::parse_utf8 on any bytes, with and without a length; a text that
// decodes cleanly must encode back to the same bytes.
#include "fuzz_env.h"

#include <stdlib.h>
#include <string.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	String s;
	bool error = s.parse_utf8((const char *)p_data, (int)p_size);
	// The terminated form stops at the first 0 byte.
	std::string terminated((const char *)p_data, p_size);
	String t;
	t.parse_utf8(terminated.c_str());
	if (!error && memchr(p_data, 0, p_size) == nullptr) {
		// A leading byte-order mark is read and dropped.
		size_t skip = p_size >= 3 && p_data[0] == 0xEF && p_data[1] == 0xBB && p_data[2] == 0xBF ? 3 : 0;
		CharString back = s.utf8();
		if ((size_t)back.length() != p_size - skip || memcmp(back.get_data(), p_data + skip, p_size - skip) != 0)
			abort(); // clean UTF-8 that does not round-trip
	}
	return 0;
}
