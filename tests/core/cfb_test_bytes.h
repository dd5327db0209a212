/*************************************************************************/
/*  cfb_test_bytes.h                                                     */
/*************************************************************************/
#ifndef VARLO_TESTS_CORE_CFB_TEST_BYTES_H
#define VARLO_TESTS_CORE_CFB_TEST_BYTES_H

// Binary settings files ("engine.cfb") built byte by byte, independently of
// the reader under test: a good one, the damaged files made from it that
// the reader must refuse, each with the one report it gives and the plain
// line after it, and values the decoder refuses, whose entries the reader
// skips. Shared by the reader's tests and the start-up's.

#include <stdint.h>
#include <string>
#include <vector>

namespace cfb_test {

inline std::string u32le(uint32_t p_v) {
	std::string s(4, '\0');
	for (int i = 0; i < 4; i++)
		s[i] = (char)(p_v >> (8 * i));
	return s;
}

// One entry: name length, name, value length, value.
inline std::string entry(const std::string &p_name, const std::string &p_value) {
	return u32le((uint32_t)p_name.size()) + p_name + u32le((uint32_t)p_value.size()) + p_value;
}

inline std::string file(uint32_t p_count, const std::vector<std::string> &p_entries) {
	std::string out = "ECFG" + u32le(p_count);
	for (const std::string &e : p_entries)
		out += e;
	return out;
}

// Encoded values: a tag, then the payload.
inline std::string int_value(uint32_t p_v) { return u32le(2) + u32le(p_v); }
inline std::string string_value(const std::string &p_text) {
	std::string out = u32le(4) + u32le((uint32_t)p_text.size()) + p_text;
	while (out.size() % 4)
		out.push_back('\0');
	return out;
}
// p_depth arrays, each holding the next, the innermost holding one NIL.
inline std::string nested_arrays(int p_depth) {
	std::string out;
	for (int i = 0; i < p_depth; i++)
		out += u32le(21) + u32le(1);
	return out + u32le(0);
}

// The entries of the good file: a name the start-up reads, then "a" = 5.
inline std::string good_first() { return entry("application/name", string_value("Good")); }
inline std::string good_second() { return entry("a", int_value(5)); }
inline std::string good_file() { return file(2, { good_first(), good_second() }); }

// A damaged file: how it was made, its bytes, the message of the one error
// report the reader gives (core/error_macros.h's text, as
// OutputCapture::errors gives it), the plain line after the report less the
// file's path and ": " that lead it, and the line the text decoder prints
// before the report, if any.
struct Damaged {
	const char *label;
	std::string bytes;
	std::string report;
	std::string note;
	std::string before = "";
};

inline std::vector<Damaged> damaged_files() {
	const std::string first = good_first();
	return {
		{ "cut right after the magic", "ECFG", "Condition ' left < 4 ' is true. returned: ERR_FILE_CORRUPT", "the file ends before the count of its entries" },
		{ "count smaller than the entries", file(1, { first, good_second() }), "Condition ' left != 0 ' is true. returned: ERR_FILE_CORRUPT", "its count names 1 entry, and 17 more bytes follow" },
		{ "a name that is not UTF-8", file(2, { first, entry("a\xff\xfe", int_value(5)) }), "Condition ' name_not_utf8 ' is true. returned: ERR_FILE_CORRUPT", "entry 2 of 2: its name is not UTF-8", "unicode error: invalid skip" },
	};
}

// A value the decoder refuses: how it was made, its bytes, and the reports
// the decoder gives for it (core/error_macros.h's text, as
// OutputCapture::errors gives it), where it fails and then once for each
// container around it.
struct Undecodable {
	const char *label;
	std::string value;
	std::vector<std::string> reports;
};

inline std::vector<Undecodable> undecodable_values() {
	const std::string nested = "Condition ' err ' is true. returned: err";
	std::vector<std::string> past_depth{ "Condition ' p_depth > MARSHALLS_MAX_DEPTH ' is true. returned: ERR_INVALID_DATA" };
	past_depth.insert(past_depth.end(), 257, nested); // the levels from 1 to 257
	return {
		{ "garbage value type", u32le(29) + u32le(0), { "Condition ' type>=Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA" } },
		{ "string length past the value", u32le(4) + u32le(100) + "ab", { "Condition ' (int)strlen>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "array length past the value", u32le(21) + u32le(3) + int_value(1), { "Condition ' len<4 ' is true. returned: ERR_INVALID_DATA", nested } },
		{ "a string cut inside arrays", u32le(21) + u32le(1) + u32le(21) + u32le(1) + u32le(4) + u32le(9) + "ab", { "Condition ' (int)strlen>len ' is true. returned: ERR_INVALID_DATA", nested, nested } },
		{ "empty value", "", { "Condition ' len<4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "100,000 nested arrays", nested_arrays(100000), past_depth },
	};
}

} // namespace cfb_test

#endif // VARLO_TESTS_CORE_CFB_TEST_BYTES_H
