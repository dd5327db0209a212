/*************************************************************************/
/*  fuzz_base64.cpp                                                      */
/*************************************************************************/
// base64_decode on any text into exactly the documented room, and
// base64_encode of the same bytes, which must decode back to them.
#include "fuzz_env.h"

#include "core/io/base64.h"

#include <stdlib.h>
#include <string.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	uint32_t len = (uint32_t)p_size;

	std::vector<uint8_t> decoded(3 * (len / 4) + 1);
	long n = base64_decode(decoded.data(), (const char *)p_data, len);
	if (n < -1 || n > (long)(3 * (len / 4)))
		abort();

	std::vector<char> text(4 * ((len + 2) / 3) + 1);
	long t = base64_encode(text.data(), p_data, len);
	if (t != (long)text.size() - 1 || text[t] != 0)
		abort();
	std::vector<uint8_t> back(3 * (t / 4) + 1);
	if (base64_decode(back.data(), text.data(), (uint32_t)t) != (long)len)
		abort();
	if (len > 0 && memcmp(back.data(), p_data, len) != 0)
		abort();
	return 0;
}
