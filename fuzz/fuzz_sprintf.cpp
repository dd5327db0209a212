/*************************************************************************/
/*  fuzz_sprintf.cpp                                                     */
/*************************************************************************/
// String % Array: a format from the bytes formats values made from the
// bytes. Widths and precisions between 4096 and what a String can hold are
// skipped: they are honoured, and would only fill memory.
#include "fuzz_env.h"

#include "core/array.h"

#include <stdint.h>

namespace {

// True when a digit run of p_format, or a number among the values, could
// ask for a padding of many megabytes that a String can still hold.
bool asks_for_huge_padding(const String &p_format, const Array &p_values) {
	const int64_t low = 4096, high = 600000000;
	int64_t run = 0;
	for (int i = 0; i <= p_format.length(); i++) {
		CharType c = i < p_format.length() ? p_format[i] : 0;
		if (c >= '0' && c <= '9') {
			run = run * 10 + (c - '0');
			if (run > high)
				run = high; // saturated: refused, cheap
			continue;
		}
		if (run > low && run < high)
			return true;
		run = 0;
	}
	for (int i = 0; i < p_values.size(); i++) {
		if (p_values[i].get_type() != Variant::INT && p_values[i].get_type() != Variant::REAL)
			continue;
		double v = p_values[i];
		if (v > low && v < high)
			return true;
	}
	return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	Array values;
	const int count = in.u8() % 8;
	for (int i = 0; i < count; i++) {
		switch (in.u8() % 4) {
			case 0: values.push_back(in.small_int()); break;
			case 1: values.push_back(in.real()); break;
			case 2: values.push_back(in.text(8)); break;
			default: values.push_back(in.variant(1)); break;
		}
	}
	const String format = in.rest_utf8();
	if (asks_for_huge_padding(format, values))
		return 0;
	bool error = false;
	format.sprintf(values, &error);
	return 0;
}
