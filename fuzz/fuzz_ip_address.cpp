/*************************************************************************/
/*  fuzz_ip_address.cpp                                                  */
/*************************************************************************/
// IP_Address from any text, and the validity test on the same text.
#include "fuzz_env.h"

#include "core/io/ip_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	const String text = in.rest_utf8();
	volatile bool sink = text.is_valid_ip_address();
	const IP_Address ip(text);
	const String back = ip;
	sink = back.is_valid_ip_address();
	(void)sink;
	return 0;
}
