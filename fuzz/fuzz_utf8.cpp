/*************************************************************************/
/*  fuzz_utf8.cpp                                                        */
/*************************************************************************/
// String::parse_utf8 on any bytes, with and without a length; a text that
// decodes cleanly must encode back to the same bytes.
// After a first byte 0xFF (which no text begins with), a clean rest is
// also repeated past the megabyte from which a decode streams its stores
// (and past as many code points), and that text must decode to as many
// copies of the rest's code points; when the rest's length is odd, the
// repeats are followed by a bad sequence, and the decode must fail keeping
// every copy. A rest with a NUL must decode, repeated so, to what the rest
// alone decodes to: the text ends at its first NUL.
#include "fuzz_env.h"

#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

// The text's size (in bytes, once in code points) from which parse_utf8
// streams (ustring_utf8.cpp).
const int FUZZ_UTF8_STREAM_FROM = 1 << 20;

void fuzz_utf8_streamed(const uint8_t *p_data, size_t p_size) {
	String one;
	if (p_size == 0 || one.parse_utf8((const char *)p_data, (int)p_size))
		return;
	if (p_size >= 3 && p_data[0] == 0xEF && p_data[1] == 0xBB && p_data[2] == 0xBF)
		return; // only the first copy's mark would be dropped
	const bool nul = memchr(p_data, 0, p_size) != nullptr;
	const int count = one.length();
	if (!nul && count == 0)
		return;
	const int copies = (FUZZ_UTF8_STREAM_FROM + (nul ? (int)p_size : count) - 1) / (nul ? (int)p_size : count);
	std::string text;
	text.reserve(p_size * copies + 2);
	for (int i = 0; i < copies; i++)
		text.append((const char *)p_data, p_size);
	const bool cut = p_size & 1;
	if (cut)
		text.append("\xC3"
					"A"); // a lead byte whose next byte does not continue it
	String many;
	const bool error = many.parse_utf8(text.data(), (int)text.size());
	if (nul) {
		if (error || many.length() != count || (count && memcmp(many.c_str(), one.c_str(), (size_t)count * sizeof(CharType)) != 0))
			abort(); // decoded past the NUL
		return;
	}
	if (error != cut || many.length() != count * copies)
		abort();
	for (int i = 0; i < copies; i++) {
		if (memcmp(many.c_str() + (size_t)i * count, one.c_str(), (size_t)count * sizeof(CharType)) != 0)
			abort();
	}
}

} // namespace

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
	if (p_size > 1 && p_data[0] == 0xFF)
		fuzz_utf8_streamed(p_data + 1, p_size - 1);
	return 0;
}
