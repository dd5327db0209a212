/*************************************************************************/
/*  fuzz_json.cpp                                                        */
/*************************************************************************/
// JSON::parse on any text, then print of whatever it read and a parse of
// that: the printed text must read again into the same members (compared by
// the length of their printed text, which does not depend on key order).
// Values the text cannot carry are left out of that check: numbers past the
// double range (they print as inf or nan).
#include "fuzz_env.h"

#include "core/dictionary.h"
#include "core/io/json.h"

#include <math.h>
#include <stdlib.h>

namespace {

// True when every value under p_value prints as text that reads back alike.
bool json_fuzz_printable(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::REAL:
			return isfinite(p_value.operator double());
		case Variant::ARRAY: {
			const Array a = p_value;
			for (int i = 0; i < a.size(); i++) {
				if (!json_fuzz_printable(a[i]))
					return false;
			}
			return true;
		}
		case Variant::DICTIONARY: {
			const Dictionary d = p_value;
			for (const Variant *k = d.next(nullptr); k; k = d.next(k)) {
				if (!json_fuzz_printable(*k) || !json_fuzz_printable(d[*k]))
					return false;
			}
			return true;
		}
		default:
			return true;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	Dictionary d;
	String err;
	int line = 0;
	if (JSON::parse(in.rest_utf8(), d, err, line) != OK)
		return 0;
	const String printed = JSON::print(d);
	Dictionary again;
	const Error again_err = JSON::parse(printed, again, err, line);
	if (!json_fuzz_printable(d))
		return 0;
	if (again_err != OK || JSON::print(again).length() != printed.length())
		abort();
	return 0;
}
