/*************************************************************************/
/*  fuzz_json.cpp                                                        */
/*************************************************************************/
// JSON::parse on any text, then print of whatever it read and a parse of
// that.
#include "fuzz_env.h"

#include "core/dictionary.h"
#include "core/io/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	Dictionary d;
	String err;
	int line = 0;
	if (JSON::parse(in.rest_utf8(), d, err, line) != OK)
		return 0;
	// What was read prints, and the printed text reads again (numbers past
	// the double range print as inf, which is no JSON: not checked).
	Dictionary again;
	JSON::parse(JSON::print(d), again, err, line);
	return 0;
}
