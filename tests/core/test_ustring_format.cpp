/*************************************************************************/
/*  test_ustring_format.cpp                                              */
/*************************************************************************/
#include "core/array.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct Row {
	const char *format;
	std::vector<Variant> values;
	const char *expected;
	bool error;
};

using varlo_test::str;

void check(const Row *p_rows, int p_count) {
	for (int i = 0; i < p_count; i++) {
		const Row &r = p_rows[i];
		SCOPED_TRACE(std::string("'") + r.format + "' row " + std::to_string(i));
		Array values;
		for (const Variant &v : r.values)
			values.push_back(v);
		bool error = false;
		String out = String(r.format).sprintf(values, &error);
		EXPECT_EQ(str(out), r.expected);
		EXPECT_EQ(error, r.error);
	}
}

} // namespace

TEST(StringFormat, Integers) {
	const Row rows[] = {
		{ "%d", { 5 }, "5", false },
		{ "%5d", { 5 }, "    5", false },
		{ "%-5d|", { 5 }, "5    |", false },
		{ "%05d", { 5 }, "00005", false },
		{ "%+d", { 5 }, "+5", false },
		{ "%+d", { -5 }, "-5", false },
		{ "%x", { 255 }, "ff", false },
		{ "%X", { 255 }, "FF", false },
		{ "%o", { 8 }, "10", false },
		{ "%x", { -255 }, "-ff", false },
		{ "%d", { 2.9 }, "2", false }, // a REAL is cut to an integer
		{ "%d", { (int64_t)-2147483648LL }, "-2147483648", false },
		{ "a%db%dc", { 1, 2 }, "a1b2c", false },
		// Zeros go between the sign and the digits; a left-justified number
		// is padded with spaces.
		{ "%05d", { -42 }, "-0042", false },
		{ "%+05d", { 5 }, "+0005", false },
		{ "%-05d|", { 5 }, "5    |", false },
		{ "%-+5d|", { 5 }, "+5   |", false },
		{ "%02d", { -42 }, "-42", false },
		{ "%*d", { 5, 42 }, "   42", false },
		{ "%-*d|", { 4, 1 }, "1   |", false },
		// A negative width pads nothing, down to the smallest int; digits
		// after it saturate instead of overflowing.
		{ "%*d", { (int64_t)-2147483648LL, 1 }, "1", false },
		{ "%-*d|", { (int64_t)-2147483648LL, 1 }, "1|", false },
		{ "%*0d", { (int64_t)-2147483648LL, 1 }, "1", false },
		{ "%*05d", { (int64_t)-2147483648LL, -1 }, "-1", false },
	};
	check(rows, sizeof(rows) / sizeof(rows[0]));
}

TEST(StringFormat, Reals) {
	const Row rows[] = {
		{ "%f", { 1.5 }, "1.500000", false },
		{ "%.2f", { 3.14159 }, "3.14", false },
		{ "%.0f", { 2.5 }, "2", false },
		{ "%5.1f", { 3.14159 }, "  3.1", false },
		{ "%08.2f", { 1.5 }, "    1.50", false }, // "0" does not apply to reals
		{ "%-8.2f|", { 1.5 }, "1.50    |", false },
		{ "%+.1f", { 0.0 }, "+0.0", false },
		{ "%+.1f", { -1.25 }, "-1.2", false },
		{ "%+.1f", { -0.0 }, "-0.0", false }, // no "+" before a printed "-"
		{ "%f", { 7 }, "7.000000", false },
		{ "%.*f", { 2, 3.14159 }, "3.14", false },
		{ "%.12f", { 1.0 / 3.0 }, "0.333333333333", false },
		// Precisions above 12 print the value's own digits.
		{ "%.13f", { 1.0 / 3.0 }, "0.3333333333333", false },
		{ "%.15f", { 1.0 / 3.0 }, "0.333333333333333", false },
		{ "%.20f", { 0.1 }, "0.10000000000000000555", false },
		{ "%.14f", { 2.0 }, "2.00000000000000", false },
	};
	check(rows, sizeof(rows) / sizeof(rows[0]));

	// Far past the last non-zero digit of the exact value the digits are zeros.
	Array values;
	values.push_back(0.5);
	bool error = true;
	String out = String("%.1200f").sprintf(values, &error);
	EXPECT_FALSE(error);
	EXPECT_EQ(out.length(), 1202);
	EXPECT_EQ(str(out.substr(0, 4)), "0.50");
	EXPECT_EQ(out.find("1"), -1);
}

TEST(StringFormat, TextAndCharacters) {
	const Row rows[] = {
		{ "%s", { 1 }, "1", false },
		{ "%s", { 2.5 }, "2.5", false },
		{ "%s", { Variant() }, "", false },
		{ "%5s", { "ab" }, "   ab", false },
		{ "%-5s|", { "ab" }, "ab   |", false },
		{ "%.1s", { "abc" }, "abc", false },
		{ "%c", { 65 }, "A", false },
		{ "%c", { 65.9 }, "A", false },
		{ "%c", { "A" }, "A", false },
		{ "%3c", { "A" }, "  A", false },
		{ "%c", { 255 }, "\xc3\xbf", false }, // U+00FF, printed as UTF-8 here
		{ "%%", {}, "%", false },
		{ "%5%", {}, "%", false },
		{ "100%% sure", {}, "100% sure", false },
		{ "", {}, "", false },
	};
	check(rows, sizeof(rows) / sizeof(rows[0]));
}

TEST(StringFormat, Errors) {
	const Row rows[] = {
		{ "%c", { "AB" }, "%c requires number or single-character string", true },
		{ "%c", { "" }, "%c requires number or single-character string", true },
		{ "%c", { Variant() }, "%c requires number or single-character string", true },
		{ "%c", { 300 }, "unsigned byte integer is greater than maximum", true },
		{ "%c", { -1 }, "unsigned byte integer is lower than maximum", true },
		{ "%*d", { "x", 1 }, "* wants number", true },
		{ "%*d", {}, "not enough arguments for format string", true },
		{ "100%", {}, "incomplete format", true },
		{ "%5", { 1 }, "incomplete format", true },
		{ "%d", {}, "not enough arguments for format string", true },
		{ "%d %d", { 1 }, "not enough arguments for format string", true },
		{ "%s", {}, "not enough arguments for format string", true },
		{ "%c", {}, "not enough arguments for format string", true },
		{ "%f", {}, "not enough arguments for format string", true },
		{ "%d", { "x" }, "a number is required", true },
		{ "%f", { "x" }, "a number is required", true },
		{ "abc", { 1 }, "not all arguments converted during string formatting", true },
		{ "%q", { 1 }, "unsupported format character", true },
		{ "%.1.2f", { 1 }, "too many decimal points in format", true },
	};
	check(rows, sizeof(rows) / sizeof(rows[0]));
}

// A width or precision past what a String can hold is refused: the padding
// reports it, and sprintf fails with its own text.
TEST(StringFormat, SizesPastWhatAStringHolds) {
	const Row rows[] = {
		{ "%2147483647d", { 42 }, "width is too large", true },
		{ "%-2147483647d", { 42 }, "width is too large", true },
		{ "%02147483647d", { -42 }, "width is too large", true },
		{ "%*s", { 2147483647, "a" }, "width is too large", true },
		{ "%600000000c", { "a" }, "width is too large", true },
		{ "%999999999999f", { 1.0 }, "width is too large", true },
		{ "%.600000000f", { 1.0 }, "precision is too large", true },
		{ "%.*f", { 2147483647, 0.5 }, "precision is too large", true },
	};
	for (const Row &r : rows) {
		varlo_test::OutputCapture cap;
		check(&r, 1);
		EXPECT_FALSE(cap.errors().empty()) << r.format;
	}
}
