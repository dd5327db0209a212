/*************************************************************************/
/*  fuzz_number_text.cpp                                                 */
/*************************************************************************/
// Number parsing on any text: to_int, to_int64, to_double, to_float,
// hex_to_int, the validity tests, the static forms over bytes and code
// points, and split_floats / split_ints with a splitter taken from the bytes.
#include "fuzz_env.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	const bool allow_empty = in.u8() & 1;
	const String splitter = in.text(3);
	const String s = in.rest_utf8();

	volatile double sink = 0;
	sink += s.to_int();
	sink += s.to_int64();
	sink += s.to_double();
	sink += s.to_float();
	sink += s.hex_to_int();
	sink += s.is_valid_integer() + s.is_valid_float();
	sink += String::to_double(s.c_str());
	sink += String::to_int(s.c_str());
	sink += String::to_int(s.c_str(), s.length() / 2);
	std::string bytes((const char *)p_data, p_size);
	sink += String::to_int(bytes.c_str());
	sink += String::to_double(bytes.c_str());

	sink += s.split_floats(splitter, allow_empty).size();
	sink += s.split_ints(splitter, allow_empty).size();
	Vector<String> several;
	several.push_back(splitter);
	several.push_back(",");
	sink += s.split_floats_mk(several, allow_empty).size();
	sink += s.split_ints_mk(several, allow_empty).size();
	(void)sink;
	return 0;
}
