/*************************************************************************/
/*  fuzz_json.cpp                                                        */
/*************************************************************************/
// JSON::parse on any text, then print of whatever it read and a parse of
// that: the printed text must read again into the same members (compared by
// the length of their printed text, which does not depend on key order).
// Values the text cannot carry are left out of that check: numbers past the
// double range (they print as inf or nan). The line count a successful
// reading ends with must be that of the raw line feeds before some place
// it can end at. The same text read again into
// a copy of what the first reading made must leave the copy with the same
// members (every key written again with the same value) and the first one
// as it was, and read into a shared dictionary must give the same members.
// A first byte 0xFF (never UTF-8) takes the rest as code points of a String
// built directly, as a String made in the engine may hold what no UTF-8
// decode gives (NULs inside it, negative code points, surrogates): each
// byte is one code point, except that a byte from 0xF0 up takes the four
// after it as one 32-bit code point.
#include "fuzz_env.h"

#include "core/dictionary.h"
#include "core/io/json.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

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

// Whether the two hold the same keys with values that print alike; the
// order may differ (a shared dictionary keeps the order of the writes, and
// a copy's first write clones the body in an order of its own).
bool json_fuzz_same_members(const Dictionary &p_a, const Dictionary &p_b) {
	if (p_a.size() != p_b.size())
		return false;
	for (const Variant *k = p_a.next(nullptr); k; k = p_a.next(k)) {
		const Variant *other = p_b.getptr(*k);
		if (!other)
			return false;
		Dictionary one, two;
		one[*k] = p_a[*k];
		two[*k] = *other;
		if (JSON::print(one) != JSON::print(two))
			return false;
	}
	return true;
}

// The raw form of the text (see the top).
String json_fuzz_raw_text(const uint8_t *p_data, size_t p_size) {
	std::vector<CharType> points;
	for (size_t i = 0; i < p_size; i++) {
		uint32_t c = p_data[i];
		if (c >= 0xF0) {
			c = 0;
			for (int j = 0; j < 4; j++)
				c = (c << 8) | (++i < p_size ? p_data[i] : 0);
		}
		points.push_back(CharType(c));
	}
	String text;
	if (points.empty())
		return text;
	CharType *w = text.grow_unset(int(points.size()) + 1);
	if (!w)
		return String();
	memcpy(w, points.data(), points.size() * sizeof(CharType));
	w[points.size()] = 0;
	return text;
}

// Whether p_line is a line count a reading that succeeded can end with:
// the raw line feeds before the end of the text or before the end of one
// of its '}' (where the top-level object may have closed).
bool json_fuzz_line_possible(const String &p_text, int p_line) {
	const CharType *c = p_text.c_str();
	const int len = p_text.length();
	int lines = 0;
	for (int i = 0; i < len; i++) {
		if (c[i] == '}' && lines == p_line)
			return true;
		lines += c[i] == '\n';
	}
	return lines == p_line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	const String text = p_size > 0 && p_data[0] == 0xFF ? json_fuzz_raw_text(p_data + 1, p_size - 1) : in.rest_utf8();
	Dictionary d;
	String err;
	int line = 0;
	if (JSON::parse(text, d, err, line) != OK)
		return 0;
	if (!json_fuzz_line_possible(text, line))
		abort(); // a line feed passed and not counted, or counted twice
	const String printed = JSON::print(d);
	// A copy shares d's body until written: the second reading must leave
	// d alone.
	Dictionary twice = d;
	if (JSON::parse(text, twice, err, line) != OK || !json_fuzz_same_members(twice, d) || JSON::print(d) != printed)
		abort();
	// A shared dictionary takes the members one write at a time.
	Dictionary shared(true);
	if (JSON::parse(text, shared, err, line) != OK || !json_fuzz_same_members(shared, d))
		abort();
	Dictionary again;
	const Error again_err = JSON::parse(printed, again, err, line);
	if (!json_fuzz_printable(d))
		return 0;
	if (again_err != OK || JSON::print(again).length() != printed.length())
		abort();
	return 0;
}
