/*************************************************************************/
/*  test_ustring_format.cpp                                              */
/*************************************************************************/
#include "core/array.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <math.h>
#include <stdio.h>
#include <string>
#include <vector>

namespace {

// One sprintf call with its outcome. When error is true, expected holds the message, because
// sprintf returns its error text in place of the formatted one.
struct Row {
	const char *format;
	std::vector<Variant> values;
	std::string expected;
	bool error;
};

using varlo_test::str;

// Runs the rows through String::sprintf and compares both the text and the error flag. It uses
// EXPECT, so one failing row does not hide the rows after it; the trace gives the format and the
// row's index.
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
	// The width counts the sign: "%05d" of -42 has room for two zeros, and "%02d" of -42 is
	// already too long to pad. Hex and octal print a sign and the magnitude, so -255 is "-ff" and
	// not a two's complement pattern. A '*' takes its width from the argument just before the
	// value.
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
	// Exact ties go to the even digit: 2.5 gives "2" and -1.25 gives "-1.2". For "%.*f" the
	// precision argument comes before the value. The double nearest 0.1 lies slightly above it,
	// which is why twenty decimals end in 555.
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
	// Starting from true shows that sprintf clears the flag on success and doesn't merely leave it
	// alone.
	bool error = true;
	String out = String("%.1200f").sprintf(values, &error);
	EXPECT_FALSE(error);
	// The leading zero, the point and 1200 decimals.
	EXPECT_EQ(out.length(), 1202);
	EXPECT_EQ(str(out.substr(0, 4)), "0.50");
	EXPECT_EQ(out.find("1"), -1);
}

TEST(StringFormat, TextAndCharacters) {
	// A precision does not shorten "%s", and a width does not pad "%%". A number given to "%c" is
	// cut to an integer code, where 255 is the highest accepted; 300 fails in the error rows
	// further down.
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
	// Too few and too many arguments are both errors, and a format that ends inside a conversion
	// fails even when an argument is waiting, as "%5" shows. The messages are compared character
	// by character, so rewording one in sprintf means changing its rows here.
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
	// 600000000 fits an int and is refused all the same, so the limit is the String's and not the
	// integer type's. With "%*s" and "%.*f" the size arrives as an argument, and it must meet the
	// same check as a size written in the format.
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
		// A new capture for each row, so a report from an earlier row can't satisfy the check
		// below. It has to be in place before check() runs, because the padding reports during
		// sprintf.
		varlo_test::OutputCapture cap;
		check(&r, 1);
		// The format is added by hand, since the trace set inside check() has ended by now.
		EXPECT_FALSE(cap.errors().empty()) << r.format;
	}
}

// Edge rows of every conversion, with widths on both sides of the widest
// padding (256) and precisions on both sides of 12, where the formatter
// changes how it builds a piece: the text must not change with it.
TEST(StringFormat, EdgesOfEveryConversion) {
	const double inf = INFINITY;
	// Strings of 255, 256 and 257 spaces. A row drops one space for each printed character:
	// w255.substr(1) + "1" is 254 spaces and a digit, 255 in all, and "1.00" needs substr(4).
	const std::string w255(255, ' '), w256(256, ' '), w257(257, ' ');
	// A negative precision cuts instead of rounding: 2.75 gives "2", not "3". A negative value
	// keeps its "-" even when its digits round to zero, as -0.4 does. Infinity gets a point and
	// zeros like a finite number. Text longer than its width is not cut, so "%3s" of true is
	// "True". A bool is no number for "%d", and an error in a later conversion replaces the text
	// already built: "%d%q" returns just the message.
	const std::vector<Row> rows = {
		{ "%x", { (int64_t)-2147483648LL }, "-80000000", false },
		{ "%o", { -8 }, "-10", false },
		{ "%+08x", { 255 }, "+00000ff", false },
		{ "%-+8X|", { 255 }, "+FF     |", false },
		{ "%08X", { -255 }, "-00000FF", false },
		{ "%+d", { 0 }, "+0", false },
		{ "%03d", { 0 }, "000", false },
		{ "%0d", { 7 }, "7", false },
		{ "%-0d|", { 7 }, "7|", false },
		{ "%d", { 2147483647 }, "2147483647", false },
		{ "%d", { -2.9 }, "-2", false },
		{ "%.2f", { 0.125 }, "0.12", false }, // an exact tie goes to the even digit
		{ "%.2f", { 0.375 }, "0.38", false },
		{ "%.0f", { 3.5 }, "4", false },
		{ "%.0f", { -2.5 }, "-2", false },
		{ "%.2f", { 1.005 }, "1.00", false }, // the double is below 1.005
		{ "%.2f", { -18500.0 }, "-18500.00", false },
		{ "%.1f", { 0.05 }, "0.1", false },
		{ "%.6f", { -1e-7 }, "-0.000000", false },
		{ "%.0f", { -0.0 }, "-0", false },
		{ "%+.0f", { -0.4 }, "-0", false },
		{ "%.3f", { 5e-324 }, "0.000", false },
		{ "%.12f", { 0.1 }, "0.100000000000", false },
		{ "%.12f", { 123456789.987654321 }, "123456789.987654328346", false },
		{ "%.2f", { 1e18 }, "1000000000000000000.00", false },
		{ "%.1f", { 9223372036854774784.0 }, "9223372036854774784.0", false }, // the last double below 2^63
		{ "%.1f", { 9223372036854775808.0 }, "9223372036854775808.0", false }, // 2^63
		{ "%.2f", { 1e22 }, "10000000000000000000000.00", false },
		{ "%f", { inf }, "inf.000000", false },
		{ "%.2f", { -inf }, "-inf.00", false },
		{ "%.0f", { inf }, "inf", false },
		{ "%+.1f", { inf }, "+inf.0", false },
		{ "%8.1f|", { -inf }, "  -inf.0|", false },
		{ "%.*f", { -1, 2.75 }, "2", false }, // a negative precision cuts at the point
		{ "%.*f", { -1, 3.0 }, "3", false },
		{ "%*f", { -9, 1.5 }, "1.500000", false },
		{ "%-*s|", { -3, "ab" }, "ab|", false },
		{ "%s|%s", { "", "" }, "|", false },
		{ "%s", { Vector2(1, 2) }, "1,2", false },
		{ "%3s", { true }, "True", false },
		{ "%s %d %05d %.2f", { "alpha", 7, 7, -3.14159 }, "alpha 7 00007 -3.14", false },
		{ "a%%b%sc%%", { "x" }, "a%bxc%", false },
		{ "%%%d%%", { 5 }, "%5%", false },
		{ "%-%|", {}, "%|", false },
		{ "%255d", { 1 }, w255.substr(1) + "1", false },
		{ "%256d", { 1 }, w256.substr(1) + "1", false },
		{ "%257d", { 1 }, w257.substr(1) + "1", false },
		{ "%0257d", { -1 }, "-" + std::string(255, '0') + "1", false },
		{ "%-257s|", { "x" }, "x" + w256 + "|", false },
		{ "%256.2f", { 1.0 }, w256.substr(4) + "1.00", false },
		{ "%257.2f", { 1.0 }, w257.substr(4) + "1.00", false },
		{ "%.13f", { 0.125 }, "0.1250000000000", false },
		{ "%d%q", { 1 }, "unsupported format character", true },
		{ "%s%s", { "a" }, "not enough arguments for format string", true },
		{ "ab%", {}, "incomplete format", true },
		{ "%.2f %d", { 1.0, true }, "a number is required", true },
	};
	check(rows.data(), int(rows.size()));
}

// NaN prints as printf writes it, with the decimals added as for infinity.
TEST(StringFormat, NotANumber) {
	// C libraries differ in how they spell NaN, with or without a sign for instance, so the
	// expected text is taken from snprintf. Printf writes no decimals for NaN; the ".00" is what
	// sprintf adds.
	char nan_text[8];
	snprintf(nan_text, sizeof(nan_text), "%.2f", (double)NAN);
	const std::vector<Row> rows = {
		{ "%.2f", { (double)NAN }, std::string(nan_text) + ".00", false },
		{ "%.0f", { (double)NAN }, nan_text, false },
	};
	check(rows.data(), int(rows.size()));
}

// "%.Nf" for N from 0 to 12 gives printf's "%.*f" for every finite value:
// random values over a wide range of magnitudes, exact ties of each
// precision (the odd multiples of 2^-(N+1)), subnormals, and values either
// side of 2^63.
TEST(StringFormat, FixedPointMatchesPrintf) {
	// The fixed starting state gives the same values on each run, so a mismatch can be repeated.
	// The arithmetic is unsigned and wraps by definition.
	uint64_t state = 0x9e3779b97f4a7c15ull;
	auto next = [&state]() {
		uint64_t z = (state += 0x9e3779b97f4a7c15ull);
		z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
		z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
		return z ^ (z >> 31);
	};
	std::vector<double> values = { 0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 1e-13, 0.5, 1.5,
		9223372036854774784.0, -9223372036854774784.0, 9223372036854775808.0, 1.8446744073709552e19, 1e300, -1e300 };
	for (int i = 0; i < 3000; i++) {
		// The shift leaves 53 bits, as many as a double's mantissa holds, and the divisor is 2^53,
		// so the conversion and the division are both exact.
		const double mantissa = double(next() >> 11) / 9007199254740992.0; // [0, 1)
		const int exponent = int(next() % 100) - 40; // 2^-40 .. 2^59
		const double v = ldexp(mantissa, exponent);
		values.push_back((next() & 1) ? -v : v);
	}
	for (int decimals = 0; decimals <= 12; decimals++) {
		for (int i = 0; i < 40; i++) {
			// An odd number over 2^(N+1) lies exactly halfway between two N-decimal texts: for one
			// decimal, 5 / 4 is 1.25, between 1.2 and 1.3. The odd numbers stay below 200000, so
			// the double holds the tie exactly. Each tie is later tried at all 13 precisions.
			const double tie = ldexp(double(2 * int64_t(next() % 100000) + 1), -(decimals + 1));
			values.push_back((i & 1) ? -tie : tie);
		}
	}

	// Mismatches are counted and just the first ten are printed, because 3534 values at 13
	// precisions could flood the log.
	int mismatches = 0;
	for (int decimals = 0; decimals <= 12; decimals++) {
		const String format = "%." + itos(decimals) + "f";
		for (double v : values) {
			Array args;
			args.push_back(v);
			bool error = true;
			const std::string got = str(format.sprintf(args, &error));
			// The longest text is that of -1e300 with 12 decimals: a sign, 301 digits, a point and
			// 12 more, 315 characters and the terminator.
			char expected[400];
			snprintf(expected, sizeof(expected), "%.*f", decimals, v);
			if (error || got != expected) {
				if (++mismatches <= 10)
					ADD_FAILURE() << "%." << decimals << "f of " << v << ": " << got << " instead of " << expected;
			}
		}
	}
	EXPECT_EQ(mismatches, 0);
}
