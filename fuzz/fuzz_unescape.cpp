/*************************************************************************/
/*  fuzz_unescape.cpp                                                    */
/*************************************************************************/
// c_unescape and xml_unescape on any text, and the escape round trips they
// promise: c_unescape(c_escape(s)) == s, xml_unescape(xml_escape(s)) == s.
#include "fuzz_env.h"

#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	const bool quotes = in.u8() & 1;
	const String s = in.rest_utf8();
	s.c_unescape();
	s.xml_unescape();
	s.percent_decode();
	if (s.c_escape().c_unescape() != s)
		abort();
	if (s.xml_escape(quotes).xml_unescape() != s)
		abort();
	return 0;
}
