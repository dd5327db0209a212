/*************************************************************************/
/*  test_variant_call_string.cpp                                         */
/*************************************************************************/

// The built-in methods of String values, called by name through
// Variant::call: one table row per method (several where the handler's
// argument handling or a default matters), then argument conversion, the
// operations' reports, argument counting and the published method list.
// The String operations themselves are covered in depth by the ustring
// suites; the rows here pin what reaches the caller: type and exact value.

#include "core/object.h"
#include "core/variant.h"

#include "support/test_env.h"
#include "variant_call_test_util.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

using namespace varlo_test;

// ---- One row per method, in table order ---------------------------------------
// No String method changes the String it is called on: no row names a value
// afterwards, so each is checked unchanged.

TEST(VariantCallString, ComparisonCuttingAndSearch) {
	// Positions count from 0, and a cut reaching past the end is shortened: substr(4, 10) of a
	// six-character text gives the two characters left, and a start equal to the length gives an
	// empty String. A negative start means different things: find with -1 finds nothing, while -1
	// is rfind's own default and means the last place the text fits. rfind with 4 walks back from
	// index 4, skips the "c" at 5 and stops at 2; 99 lies past the last fit and is treated like
	// it. An empty String matches no pattern here, not even "*".
	run_rows({
			{ "casecmp_to", "abc", { "abd" }, -1 },
			{ "casecmp_to", "b", { "a" }, 1 },
			{ "casecmp_to", "", { "a" }, -1 },
			{ "nocasecmp_to", "ABC", { "abc" }, 0 },
			{ "nocasecmp_to", "abc", { "ABD" }, -1 },
			{ "length", "hello", {}, 5 },
			{ "length", "", {}, 0 },
			{ "substr", "abcdef", { 1, 3 }, "bcd" },
			{ "substr", "abcdef", { 4, 10 }, "ef" },
			{ "substr", "abcdef", { 6, 1 }, "" },
			{ "find", "abcabc", { "c" }, 2 }, // from defaults to 0
			{ "find", "abcabc", { "c", 3 }, 5 },
			{ "find", "abcabc", { "c", -1 }, -1 },
			{ "find", "abcabc", { "x", 0 }, -1 },
			{ "find_last", "abcabc", { "bc" }, 4 },
			{ "find_last", "abcabc", { "x" }, -1 },
			{ "findn", "ABCabc", { "c" }, 2 },
			{ "findn", "ABCabc", { "C", 3 }, 5 },
			{ "rfind", "abcabc", { "c" }, 5 }, // from defaults to -1: the last fit
			{ "rfind", "abcabc", { "c", 4 }, 2 },
			{ "rfind", "abcabc", { "c", 99 }, 5 },
			{ "rfindn", "abcABC", { "c" }, 5 },
			{ "rfindn", "abcABC", { "C", 3 }, 2 },
			{ "match", "hello.txt", { "*.txt" }, true },
			{ "match", "a.b", { "a?b" }, false }, // '?' never stands for '.'
			{ "match", "HELLO.TXT", { "*.txt" }, false },
			{ "match", "", { "*" }, false },
			{ "matchn", "HELLO.TXT", { "*.txt" }, true },
			{ "begins_with", "hello", { "he" }, true },
			{ "begins_with", "hello", { "" }, true },
			{ "begins_with", "he", { "hello" }, false },
	});
}

TEST(VariantCallString, EditingAndCase) {
	// Replacement scans from the left and goes on after each match, so in "aaa" the first "aa"
	// becomes "b" and the lone "a" stays. insert appends when the position is past the end but
	// leaves the text alone when it is negative. left takes a count, whereas right takes the
	// position where the kept part starts: right(2) of "hello" drops "he". For right, 5 equals the
	// length and gives nothing, while 6 is beyond it and gives the whole text, so the two rows
	// guard a real boundary.
	run_rows({
			{ "replace", "aaa", { "aa", "b" }, "ba" },
			{ "replacen", "aAa", { "a", "x" }, "xxx" },
			{ "insert", "abc", { 1, "X" }, "aXbc" },
			{ "insert", "abc", { 10, "X" }, "abcX" },
			{ "insert", "abc", { -1, "X" }, "abc" },
			{ "capitalize", "hello_world", {}, "Hello World" },
			{ "capitalize", "_private", {}, " Private" },
			{ "capitalize", "mIxEd cASE", {}, "Mixed Case" },
			{ "split", "a,,b", { "," }, dvec<String>({ "a", "", "b" }) }, // allow_empty defaults to true
			{ "split", "a,,b", { ",", false }, dvec<String>({ "a", "b" }) },
			{ "split", "a,", { "," }, dvec<String>({ "a", "" }) },
			{ "split", "", { "," }, dvec<String>({ "" }) },
			{ "split", "", { ",", false }, DVector<String>() },
			{ "split_floats", "1.5,x,2", { "," }, dvec<float>({ 1.5f, 0.0f, 2.0f }) },
			{ "split_floats", "1,,2.25", { ",", false }, dvec<float>({ 1.0f, 2.25f }) },
			{ "split_floats", "0.1;-3", { ";" }, dvec<float>({ 0.1f, -3.0f }) },
			{ "to_upper", "abc_x1", {}, "ABC_X1" },
			{ "to_lower", "ABC_X1", {}, "abc_x1" },
			{ "left", "hello", { 2 }, "he" },
			{ "left", "hello", { 0 }, "" },
			{ "left", "hello", { 9 }, "hello" },
			{ "right", "hello", { 2 }, "llo" },
			{ "right", "hello", { 5 }, "" },
			{ "right", "hello", { -1 }, "" },
			{ "right", "hello", { 6 }, "hello" },
			{ "strip_edges", " \t a b \n", {}, "a b" },
	});
}

// Paths are cut as plain text, so no file has to exist. The hash and digest rows hold fixed
// values: a change to the algorithm, or to the bytes fed into it, shows up here.
TEST(VariantCallString, PathsHashesAndEscapes) {
	run_rows({
			{ "extension", "a.tar.gz", {}, "gz" },
			{ "extension", "abc", {}, "abc" },
			{ "basename", "a.tar.gz", {}, "a.tar" },
			{ "basename", "abc", {}, "abc" },
			{ "plus_file", "res://a", { "b.png" }, "res://a/b.png" },
			{ "plus_file", "res://a/", { "b.png" }, "res://a/b.png" },
			{ "ord_at", "abc", { 1 }, 98 },
			{ "ord_at", L"\u00e9", { 0 }, 0xE9 },
			{ "hash", "", {}, 5381 },
			{ "hash", "hello", {}, 261238937 },
			// 3079683036 and 3631913211 unsigned: the INT keeps the bits.
			{ "hash", "abcdefghij", {}, -1215284260 },
			{ "hash", "zzzzzzz", {}, -663054085 },
			{ "md5_text", "abc", {}, "900150983cd24fb0d6963f7d28e17f72" },
			{ "md5_text", L"\u00e9", {}, "66ddcd97cfdeabb2f6fb8a999b4bc76f" }, // of the UTF-8 bytes
			{ "md5_buffer", "abc", {}, dvec<uint8_t>({ 144, 1, 80, 152, 60, 210, 79, 176, 214, 150, 63, 125, 40, 225, 127, 114 }) },
			{ "empty", "", {}, true },
			{ "empty", " ", {}, false },
			{ "is_abs_path", "/x", {}, true },
			{ "is_abs_path", "res://x", {}, true },
			{ "is_abs_path", "c:\\x", {}, true },
			{ "is_abs_path", "x/y", {}, false },
			{ "is_abs_path", "", {}, false },
			{ "is_rel_path", "x/y", {}, true },
			{ "is_rel_path", "/x", {}, false },
			{ "get_base_dir", "res://a/b.png", {}, "res://a" },
			{ "get_base_dir", "res://b.png", {}, "res://" },
			{ "get_base_dir", "/x", {}, "/" },
			{ "get_base_dir", "x", {}, "" },
			{ "get_file", "a/b\\c.png", {}, "c.png" },
			{ "get_file", "c.png", {}, "c.png" },
			// '<' is written "&gt;" and '>' "&lt;"; quotes stay.
			{ "xml_escape", "a<b>&\"'", {}, "a&gt;b&lt;&amp;\"'" },
			{ "xml_unescape", "a&gt;b&lt;&amp;", {}, "a<b>&" },
			{ "xml_unescape", "&#41;&#x41;", {}, "AA" }, // hexadecimal, "x" or not
			{ "percent_encode", L"a b/\u00e9-_~.", {}, "a%20b%2f%c3%a9-_~." },
			{ "percent_decode", "a%20b%2F%c3%a9", {}, L"a b/\u00e9" },
	});
}

TEST(VariantCallString, ValidationAndNumbers) {
	// to_int stops at the dot, so "12.7" is cut and not rounded, but a hyphen after the first
	// digit is skipped. hex_to_int needs a lower-case "0x" after the optional sign and gives 0
	// otherwise. pad_decimals cuts surplus digits without rounding, as "3.7" with 0 places shows.
	// pad_zeros counts only the digits before the dot: "-5.2" padded to 3 gains two zeros after
	// the sign, and a longer number is left as it is.
	run_rows({
			{ "is_valid_identifier", "_a1", {}, true },
			{ "is_valid_identifier", "1a", {}, false },
			{ "is_valid_identifier", "", {}, false },
			{ "is_valid_integer", "-12", {}, true },
			{ "is_valid_integer", "+7", {}, true },
			{ "is_valid_integer", "+", {}, false }, // a lone sign is no number
			{ "is_valid_integer", "-", {}, false },
			{ "is_valid_integer", "1.0", {}, false },
			{ "is_valid_float", "1e", {}, true },
			{ "is_valid_float", "-1.5e+3", {}, true },
			{ "is_valid_float", ".", {}, false },
			{ "is_valid_float", "1.2.3", {}, false },
			{ "is_valid_html_color", "#ff00ff", {}, true },
			{ "is_valid_html_color", "FF00FF80", {}, true },
			{ "is_valid_html_color", "#ff00f", {}, false },
			{ "is_valid_ip_address", "192.168.0.255", {}, true },
			{ "is_valid_ip_address", "1.2.3.256", {}, false },
			{ "is_valid_ip_address", "1.2.3", {}, false },
			{ "to_int", "12.7", {}, 12 },
			{ "to_int", "1-2", {}, 12 },
			{ "to_int", "-42", {}, -42 },
			// Single precision, widened exactly: not the double 3.9.
			{ "to_float", "3.9", {}, (double)3.9f },
			{ "to_float", "-2.5e2", {}, -250.0 },
			{ "to_float", "abc", {}, 0.0 },
			{ "hex_to_int", "0x1F", {}, 31 },
			{ "hex_to_int", "-0x1f", {}, -31 },
			{ "hex_to_int", "0X1F", {}, 0 },
			{ "hex_to_int", "1F", {}, 0 },
			{ "pad_decimals", "3", { 2 }, "3.00" },
			{ "pad_decimals", "3.14159", { 2 }, "3.14" },
			{ "pad_decimals", "3.7", { 0 }, "3" },
			{ "pad_zeros", "-5.2", { 3 }, "-005.2" },
			{ "pad_zeros", "12345", { 3 }, "12345" },
	});
}

// ---- Argument conversion ---------------------------------------------------

TEST(VariantCallString, ArgumentsAreConvertedToTheirDeclaredTypes) {
	// The results show which value arrived. { "2", "3x" } becomes start 2 and count 3, hence
	// "cde"; { true, Vector2(5, 5) } becomes start 1 and count 0, hence an empty String. -0.9
	// truncates to 0, not to -1. Nil as the replacement text acts as an empty String, which turns
	// "a-b" into "ab". For a bool, a String counts by being empty or not, so "x" is true although
	// it reads as no number.
	run_rows({
			// int arguments: a float truncates toward zero, a String is read
			// with to_int, a bool is 0 or 1, any other type is 0.
			{ "substr", "abcdef", { 1.9, 2 }, "bc" },
			{ "substr", "abcdef", { "2", "3x" }, "cde" },
			{ "substr", "abcdef", { true, Vector2(5, 5) }, "" },
			{ "left", "abcdef", { -0.9 }, "" },
			{ "ord_at", "abc", { 2.99 }, 99 },
			// String arguments take any value's text form.
			{ "find", "a12b", { 12 }, 1 },
			{ "find", "xTruex", { true }, 1 },
			{ "plus_file", "dir", { 2.5 }, "dir/2.5" },
			{ "replace", "a-b", { "-", Variant() }, "ab" },
			// bool arguments: an empty String and 0 are false.
			{ "split", "a,,b", { ",", "" }, dvec<String>({ "a", "b" }) },
			{ "split", "a,,b", { ",", 0 }, dvec<String>({ "a", "b" }) },
			{ "split", "a,,b", { ",", "x" }, dvec<String>({ "a", "", "b" }) },
	});
}

TEST(VariantCallString, SurplusArgumentsAreIgnored) {
	// The declared arguments still count when more follow: find starts at 3 and gives 5, where its
	// default start would give 2.
	run_rows({
			{ "length", "abc", { 1, 2, 3 }, 3 },
			{ "find", "abcabc", { "c", 3, "extra" }, 5 },
	});
}

// ---- Reports of the operations ----------------------------------------------

TEST(VariantCallString, OrdAtOutOfRangeReportsAndGivesZero) {
	// The call itself goes through and returns 0, so this report is what tells a bad index from a
	// character whose code is 0.
	const Messages out_of_size = { "Index p_idx out of size (length())." };
	// The last two columns are the value after the call, left nil here, and the expected reports.
	// Valid indices of "abc" are 0 to 2, so 3 is the first one refused, and -1 does not count from
	// the end.
	run_rows({
			{ "ord_at", "abc", { 3 }, 0, Variant(), out_of_size },
			{ "ord_at", "abc", { 5 }, 0, Variant(), out_of_size },
			{ "ord_at", "abc", { -1 }, 0, Variant(), out_of_size },
	});
}

TEST(VariantCallString, ExponentTooHighWarnsAndClamps) {
	// The same text is expected for a huge and for a tiny exponent; only the result tells them
	// apart, infinity for 1e600 and 0 for 1e-600.
	const Messages too_high = { "Exponent too high" };
	// In the split_floats row only the second piece has such an exponent, so one message is
	// expected and the 2 before it is kept.
	run_rows({
			{ "to_float", "1e600", {}, (double)INFINITY, Variant(), too_high },
			{ "to_float", "1e-600", {}, 0.0, Variant(), too_high },
			{ "split_floats", "2,1e600", { "," }, dvec<float>({ 2.0f, INFINITY }), Variant(), too_high },
	});
}

// ---- Argument counting ------------------------------------------------------

TEST(VariantCallString, MissingArgumentsWithoutDefaultAreRefused) {
	const Variant::CallError::Error too_few = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	// These rows name the value first and the method second, the other way round from run_rows.
	// The number after the error is how many arguments the method declares, not how many are
	// missing: substr got one of two and reports 2. An unknown method reports 0.
	run_error_rows({
			{ "abcabc", "substr", { 1 }, too_few, 2, Variant() }, // one missing, no default
			{ "abcabc", "find", {}, too_few, 2, Variant() }, // two missing: the default covers only one
			{ "abcabc", "casecmp_to", {}, too_few, 1, Variant() },
			{ "abcabc", "pad_zeros", {}, too_few, 1, Variant() },
			{ "abc", "no_such_method", {}, Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant() },
	});
}

// ---- Published list ---------------------------------------------------------

TEST(VariantCallString, MethodListHasEveryMethodWithTypesAndDefaults) {
	// A method added to or removed from String has to be changed here and in the count below.
	const std::vector<const char *> names = { "casecmp_to", "nocasecmp_to", "length", "substr", "find", "find_last",
		"findn", "rfind", "rfindn", "match", "matchn", "begins_with", "replace", "replacen", "insert", "capitalize",
		"split", "split_floats", "to_upper", "to_lower", "left", "right", "strip_edges", "extension", "basename",
		"plus_file", "ord_at", "hash", "md5_text", "md5_buffer", "empty", "is_abs_path", "is_rel_path", "get_base_dir",
		"get_file", "xml_escape", "xml_unescape", "percent_encode", "percent_decode", "is_valid_identifier",
		"is_valid_integer", "is_valid_float", "is_valid_html_color", "is_valid_ip_address", "to_int", "to_float",
		"hex_to_int", "pad_decimals", "pad_zeros" };
	// Checks this test's own list first, and stops the test if a name was lost or doubled while
	// editing it.
	ASSERT_EQ(names.size(), 49u);
	// Any String would do in place of "x". The names cover the whole list, the rows below only a
	// sample with argument types and defaults. Defaults belong to the trailing arguments: the
	// single 0 of find is its start position, not the text to look for.
	check_method_list("x", names,
			{
					{ "length", {}, {} },
					{ "substr", { Variant::INT, Variant::INT }, {} },
					{ "find", { Variant::STRING, Variant::INT }, { 0 } },
					{ "rfindn", { Variant::STRING, Variant::INT }, { -1 } },
					{ "insert", { Variant::INT, Variant::STRING }, {} },
					{ "split", { Variant::STRING, Variant::BOOL }, { true } },
					{ "split_floats", { Variant::STRING, Variant::BOOL }, { true } },
					{ "pad_zeros", { Variant::INT }, {} },
			});
}
