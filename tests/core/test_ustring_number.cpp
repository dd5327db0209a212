/*************************************************************************/
/*  test_ustring_number.cpp                                              */
/*************************************************************************/
#include "core/ustring.h"
#include "core/ustring_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using ustring_test::keys;

using varlo_test::str;

// The bit pattern of a double. Comparing patterns demands the exact value and tells -0.0 from 0.0,
// which == treats as equal.
uint64_t bits(double p_v) {
	uint64_t b;
	memcpy(&b, &p_v, sizeof(b));
	return b;
}

// Copies the elements in order into a std::vector, which gtest can compare with a braced list and
// print when they differ.
template <class T>
std::vector<T> to_std(const Vector<T> &p_v) {
	std::vector<T> r;
	for (int i = 0; i < p_v.size(); i++)
		r.push_back(p_v[i]);
	return r;
}

const double INF = std::numeric_limits<double>::infinity();

// 1e300 written out: the double nearest to 10^300, all 301 digits.
const char *const E300_DIGITS =
		"1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160";

} // namespace

// ---- Formatting ---------------------------------------------------------------

TEST(StringNumber, NumStripsZerosAndCapsDecimals) {
	struct Row {
		double value;
		int decimals;
		std::string expected;
	};
	// A negative count works like six decimals: 0.1234567 becomes "0.123457". Zeros are stripped
	// only after the point, and a bare point goes with them, so 3.0 is "3" while 100.0 keeps its
	// zeros. The tie -2.75 goes to the even digit, "-2.8".
	const Row rows[] = {
		{ 2.5, 2, "2.5" },
		{ 3.0, 3, "3" },
		{ 100.0, 0, "100" },
		{ 0.125, 2, "0.12" }, // the C library's tie rounding
		{ 1.5, 20, "1.5" }, // 12 decimals at most, then stripped
		{ 1.0 / 3.0, 20, "0.333333333333" },
		{ 1e-13, 20, "0" },
		{ 0.1, -1, "0.1" },
		{ 1.0, -1, "1" },
		{ -0.0, -1, "-0" },
		{ 0.1234567, -1, "0.123457" },
		{ 1000.0, -1, "1000" },
		{ -2.75, 1, "-2.8" },
		{ INF, -1, "inf" },
		{ -INF, 3, "-inf" },
		// Long texts come whole (they were once cut at 255 characters).
		{ 1e300, -1, E300_DIGITS },
		{ -1e300, 12, std::string("-") + E300_DIGITS },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.expected);
		EXPECT_EQ(str(String::num(r.value, r.decimals)), r.expected);
	}
	EXPECT_EQ(str(rtos(0.1)), "0.1");
	EXPECT_EQ(str(rtos(-0.0)), "-0");
	// A sign and 301 digits. This checks the length apart from the long literal.
	EXPECT_EQ(String::num(-1e300, 12).length(), 302);
}

TEST(StringNumber, NumScientific) {
	// Six significant digits are kept, and an exponent appears only where the magnitude calls for
	// one: 0.0001 stays plain. rtoss() must give the same text.
	const std::pair<double, std::string> rows[] = {
		{ 1e20, "1e+20" },
		{ 0.0001, "0.0001" },
		{ 123456789.0, "1.23457e+08" },
		{ -2.5, "-2.5" },
		{ 0.0, "0" },
		{ -INF, "-inf" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.second);
		EXPECT_EQ(str(String::num_scientific(r.first)), r.second);
		EXPECT_EQ(str(rtoss(r.first)), r.second);
	}
}

TEST(StringNumber, NumRealAlwaysHasAPoint) {
	// Here -0.0 loses its sign, while num() keeps it. 0.9999999 rounds up at the sixth decimal,
	// and the carry has to reach the integer part. Trailing zeros stay in some texts, such as
	// "12.340000", and not in others, such as "2.25"; the rows pin both forms.
	const std::pair<double, std::string> rows[] = {
		{ 1.0, "1.0" },
		{ 2.25, "2.25" },
		{ -1.5, "-1.5" },
		{ 0.9999999, "1.000000" }, // all nines round into the integer part
		{ 12.34, "12.340000" },
		{ 0.0000001, "0.000000" },
		{ 0.0, "0.0" },
		{ -0.0, "0.0" },
		{ 0.05, "0.05" },
		{ 0.5, "0.5" },
		{ 3e9, "3000000000.0" }, // beyond 32 bits
		{ 4294967296.5, "4294967296.5" },
		{ 1e20, "100000000000000000000.0" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.second);
		EXPECT_EQ(str(String::num_real(r.first)), r.second);
	}
}

TEST(StringNumber, NumInt64AndItos) {
	struct Row {
		int64_t value;
		int base;
		bool caps;
		std::string expected;
	};
	// INT64_MIN has no positive counterpart in 64 bits, so its digits can't come from simply
	// negating it. In base 2 it takes 65 characters: the sign, a 1 and 63 zeros. Negative values
	// print as a sign and a magnitude in each base.
	const Row rows[] = {
		{ 255, 16, false, "ff" },
		{ 255, 16, true, "FF" },
		{ -8, 8, false, "-10" },
		{ 0, 10, false, "0" },
		{ 5, 2, false, "101" },
		{ INT64_MAX, 36, false, "1y2p0ij32e8e7" },
		{ INT64_MIN, 10, false, "-9223372036854775808" },
		{ INT64_MIN, 16, true, "-8000000000000000" },
		{ INT64_MAX, 10, false, "9223372036854775807" },
		{ INT64_MIN, 2, false, "-1" + std::string(63, '0') }, // the longest text
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.expected);
		EXPECT_EQ(str(String::num_int64(r.value, r.base, r.caps)), r.expected);
	}
	EXPECT_EQ(str(itos(0)), "0");
	EXPECT_EQ(str(itos(-42)), "-42");
	EXPECT_EQ(str(itos(1234567890123LL)), "1234567890123");

	// Bases 1 and 37 are the nearest ones outside 2 to 36. Both must give an empty String and one
	// report each.
	OutputCapture cap;
	EXPECT_TRUE(String::num_int64(7, 1).empty());
	EXPECT_TRUE(String::num_int64(7, 37).empty());
	// An ASSERT, because the next line indexes the list. The message quotes the condition as it is
	// spelled in the code, so rewriting that condition changes this text.
	ASSERT_EQ(cap.errors().size(), 2u);
	EXPECT_EQ(cap.errors()[0], "Condition ' base < 2 || base > 36 ' is true. returned: String()");
}

TEST(StringNumber, HumanizeSize) {
	// A unit is left only when the size goes above its limit: 1024 is still in Bytes and 1025 is
	// "1 KB". 2000 KB is 1.953 MB and shows two decimals. UINT64_MAX is just under 16 times 2^60.
	// The TB and HB rows have no space before the unit, and the comparison is exact about that.
	const std::pair<uint64_t, std::string> rows[] = {
		{ 0, "0 Bytes" },
		{ 1024, "1024 Bytes" },
		{ 1025, "1 KB" },
		{ 1536, "1.5 KB" },
		{ 150 * 1024, "150 KB" },
		{ 2000 * 1024, "1.95 MB" },
		{ 3ULL << 30, "3 GB" },
		{ (3ULL << 30) + 1, "3 GB" },
		{ 5ULL << 40, "5TB" },
		{ 7ULL << 50, "7 PB" },
		{ UINT64_MAX, "16HB" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.second);
		EXPECT_EQ(str(String::humanize_size(r.first)), r.second);
	}
}

TEST(StringNumber, PadDecimalsAndZeros) {
	// For pad_decimals() digits counts the places after the point, for pad_zeros() the digits
	// before it.
	struct Row {
		const char *text;
		int digits;
		std::string expected;
	};
	// Surplus decimals are cut and not rounded: "1.5" with 0 gives "1", and the point goes too. A
	// text without a point gets one only when there are decimals to add.
	const Row decimals[] = {
		{ "1.5", 2, "1.50" },
		{ "1.2345", 2, "1.23" },
		{ "7", 2, "7.00" },
		{ "1.5", 0, "1" },
		{ "7", 0, "7" },
		{ "7", -1, "7" },
		{ "2.", 1, "2.0" },
	};
	for (const Row &r : decimals) {
		SCOPED_TRACE(std::string(r.text) + " " + std::to_string(r.digits));
		EXPECT_EQ(str(String(r.text).pad_decimals(r.digits)), r.expected);
	}
	// Zeros go in front of the first digit, after a sign or other text: "-5" becomes "-005" and
	// "x7" becomes "x07". With no digit before the point, as in ".5" or "abc", there is no place
	// to pad and the text comes back unchanged.
	const Row zeros[] = {
		{ "5.25", 3, "005.25" },
		{ "-5", 3, "-005" },
		{ "abc", 3, "abc" },
		{ "123", 2, "123" },
		{ ".5", 3, ".5" },
		{ "", 3, "" },
		{ "x7", 2, "x07" },
	};
	for (const Row &r : zeros) {
		SCOPED_TRACE(std::string(r.text) + " " + std::to_string(r.digits));
		EXPECT_EQ(str(String(r.text).pad_zeros(r.digits)), r.expected);
	}

	// Counts past what a String can hold are refused with a report and give
	// the text back; the smallest int pads nothing.
	for (int digits : { INT_MAX, 600000000 }) {
		SCOPED_TRACE(digits);
		// The capture lives for one count, so the three reports expected below match the three
		// calls.
		varlo_test::OutputCapture cap;
		EXPECT_EQ(str(String("1.5").pad_decimals(digits)), "1.5");
		EXPECT_EQ(str(String("7").pad_decimals(digits)), "7");
		EXPECT_EQ(str(String("-5").pad_zeros(digits)), "-5");
		EXPECT_EQ(cap.errors().size(), 3u);
	}
	// A negative count acts as zero decimals here, so the fraction is cut off.
	EXPECT_EQ(str(String("1.5").pad_decimals(INT_MIN)), "1");
	EXPECT_EQ(str(String("-5").pad_zeros(INT_MIN)), "-5");
}

// ---- Parsing ------------------------------------------------------------------

TEST(StringNumber, ToIntForms) {
	// The member form skips characters that are not digits and stops at a point, so "a1b2" is 12
	// and "12.9" is 12. In "-0-5" the value is still 0 at the second '-', so the sign flips twice;
	// in "1-2" the '-' comes after a non-zero digit and is ignored. 4294967297 is 2^32 + 1, which
	// leaves 1.
	const std::pair<const char *, int> member[] = {
		{ "12.9", 12 },
		{ "--5", 5 },
		{ "1-2", 12 },
		{ "a1b2", 12 },
		{ "", 0 },
		{ "-12", -12 },
		{ "-0-5", 5 }, // each '-' before a non-zero digit flips the sign
		{ "4294967297", 1 }, // wraps in 32 bits
	};
	for (const auto &r : member) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(String(r.first).to_int(), r.second);
	}

	// The magnitude of INT64_MIN is one more than INT64_MAX, so it tests the very edge of the
	// range.
	const std::pair<const char *, int64_t> member64[] = {
		{ "9223372036854775807", INT64_MAX },
		{ "-9223372036854775808", INT64_MIN },
		{ "12.9", 12 },
		{ "", 0 },
	};
	for (const auto &r : member64) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(String(r.first).to_int64(), r.second);
	}

	// The static form differs from the member: it skips blanks but stops at other characters, so
	// "1a2" is 1 here and would be 12 there.
	const std::pair<const char *, int> bytes[] = {
		{ "1 2", 12 },
		{ "1a2", 1 },
		{ "-42", -42 },
		{ "12.7", 12 },
		{ "4-2", 4 },
		{ "", 0 },
	};
	for (const auto &r : bytes) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(String::to_int(r.first), r.second);
	}

	struct WideRow {
		const char *text;
		int len;
		int expected;
	};
	// A length of -1 reads up to the terminator, and any other value limits the characters read.
	// Text before the number is skipped, so "x+7" is 7, but a blank after the sign ends the search
	// and "- 5" is 0.
	const WideRow wide[] = {
		{ "  -42abc", -1, -42 },
		{ "- 5", -1, 0 },
		{ "x+7", -1, 7 },
		{ "12345", 3, 123 },
		{ "12345", 0, 0 },
		{ "", -1, 0 },
		{ "4294967296", -1, 0 }, // cut to 32 bits
		{ "-2147483648", -1, INT32_MIN },
	};
	for (const WideRow &r : wide) {
		SCOPED_TRACE(r.text);
		// The temporary String lives until the whole expression ends, so its c_str() stays valid
		// during the call.
		EXPECT_EQ(String::to_int(String(r.text).c_str(), r.len), r.expected);
	}
}

TEST(StringNumber, ToDoubleSyntaxAndEnd) {
	struct Row {
		const char *text;
		double expected;
		// Number of characters consumed, counted from the start of the text with leading blanks
		// included.
		int end;
	};
	const Row rows[] = {
		{ "1.5e", 1.5, 3 }, // an 'e' without digits is not taken
		{ "1.5e+", 1.5, 3 },
		{ "  -3.25", -3.25, 7 },
		{ ".5", 0.5, 2 },
		{ "abc", 0.0, 0 },
		{ "  x", 0.0, 0 }, // no digit: the end is the very start
		{ "-.", 0.0, 0 },
		{ "1e5x", 100000.0, 3 },
		{ "1e+2", 100.0, 4 },
		{ "1e-2", 0.01, 4 },
		{ "1E3", 1000.0, 3 },
		{ "1.2.3", 1.2, 3 },
		{ "+7", 7.0, 2 },
		{ "\t\n 9", 9.0, 4 },
		{ "\r9", 0.0, 0 }, // only space, tab and line feed are blanks
		{ "0.1", 0.1, 3 },
		{ "3.14159", 3.14159, 7 },
		{ "1e23", 1e23, 4 },
		{ "0012.50", 12.5, 7 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		// A named String, because end points into its buffer and is compared with c_str() after
		// the call.
		const String s = r.text;
		const CharType *end = nullptr;
		EXPECT_EQ(bits(String::to_double(s.c_str(), &end)), bits(r.expected));
		EXPECT_EQ(end - s.c_str(), r.end);
		EXPECT_EQ(bits(String::to_double(r.text)), bits(r.expected));
		EXPECT_EQ(bits(s.to_double()), bits(r.expected));
	}

	const double neg_zero = String("-0").to_double();
	EXPECT_EQ(neg_zero, 0.0);
	// The comparison above would pass for +0.0 as well, so the sign needs its own check.
	EXPECT_TRUE(signbit(neg_zero));
	EXPECT_EQ(String().to_double(), 0.0);
	EXPECT_EQ(String("2.5").to_float(), 2.5f);
	EXPECT_EQ(String("0.1").to_float(), 0.1f);
}

TEST(StringNumber, ToDoubleIsCorrectlyRounded) {
	const std::string halfway = "9007199254740993"; // 2^53 + 1, between two doubles
	// Doubles next to 2^53 are 2 apart, so 9007199254740993 is an exact tie and any later non-zero
	// digit tips it up to ...994, even one 801 places after the point. 2e-324 is less than half
	// the smallest subnormal and becomes 0. In the last row 1 with 400 zeros would overflow by
	// itself, so the digits and the exponent must be weighed together.
	const std::pair<std::string, double> rows[] = {
		// Near the smallest normal double: once read as 0.
		{ "2.2250738585072011e-308", 2.2250738585072011e-308 },
		{ "2.2250738585072014e-308", 2.2250738585072014e-308 },
		{ "4.9e-324", 4.9406564584124654e-324 },
		{ "2e-324", 0.0 },
		{ "1.7976931348623157e308", 1.7976931348623157e308 },
		{ "1.7976931348623159e308", INF },
		{ "1e400", INF },
		// Digits past the eighteenth count.
		{ "0.0000000000000000001", 1e-19 },
		{ halfway + ".0000000000001", 9007199254740994.0 },
		{ halfway, 9007199254740992.0 }, // an exact tie goes to even
		{ halfway + std::string(800, '0') + "1e-801", 9007199254740994.0 },
		{ "0." + std::string(1000, '1'), 0.1111111111111111 },
		{ "1" + std::string(400, '0') + "e-400", 1.0 },
	};
	// None of these rows may report, not even those that end in infinity: 1e400 overflows
	// silently.
	OutputCapture cap;
	for (const auto &r : rows) {
		SCOPED_TRACE(r.first.substr(0, 40));
		EXPECT_EQ(bits(String::to_double(r.first.c_str())), bits(r.second));
		EXPECT_EQ(bits(String(r.first.c_str()).to_double()), bits(r.second));
	}
	EXPECT_TRUE(cap.errors().empty());
}

// Short mantissas with small scales take a quicker exact route; the C
// library's strtod (correctly rounded) is the peer on generated texts in and
// just around that route: up to 21 digits, scales from -25 to 25, and the
// mantissas next to 2^53.
TEST(StringNumber, ToDoubleMatchesTheCLibraryAroundItsQuickRoute) {
	// The fixed seed makes the same texts on each run.
	std::mt19937_64 rng(77);
	// 10^22 is the largest power of ten a double holds exactly, hence the pairs 1e22 and 1e23,
	// 1e-22 and 1e-23.
	std::vector<std::string> texts = { "9007199254740992", "9007199254740993", "9007199254740991e-3", "9007199254740993e22",
		"1e22", "1e23", "1e-22", "1e-23", "4.35", "0.1", "123456789012345678", "1234567890123456789e-22", "12345678901234567890" };
	for (int i = 0; i < 20000; i++) {
		const int digits = 1 + int(rng() % 21);
		std::string t = (rng() & 1) ? "-" : "";
		for (int d = 0; d < digits; d++)
			t += char('0' + rng() % 10);
		// The offset from the end is 0 to digits - 1, so the point lands after the first digit at
		// the earliest and never before the sign. At 0 it ends the text, as in "12.".
		if (rng() & 1)
			t.insert(t.size() - size_t(rng() % digits), ".");
		if (rng() & 1)
			t += "e" + std::to_string(int(rng() % 51) - 25);
		texts.push_back(t);
	}
	for (const std::string &t : texts) {
		SCOPED_TRACE(t);
		// strtod reads the decimal point of the current C locale, so this comparison needs one
		// that uses '.'. The ASSERT stops at the first difference, which keeps the log short.
		ASSERT_EQ(bits(String(t.c_str()).to_double()), bits(strtod(t.c_str(), nullptr)));
	}
}

TEST(StringNumber, ToDoubleReportsExponentTooHigh) {
	// The report depends on the size of the exponent and not on the result: 1e-600 and 0e600 both
	// give 0 and still report.
	const std::pair<const char *, double> rows[] = {
		{ "1e600", INF },
		{ "-1e600", -INF },
		{ "1e-600", 0.0 },
		{ "1e99999999999999999999", INF }, // exponent digits never wrap
		{ "0e600", 0.0 },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.first);
		OutputCapture cap;
		EXPECT_EQ(bits(String(r.first).to_double()), bits(r.second));
		ASSERT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(cap.errors()[0], "Exponent too high");
	}
	OutputCapture cap;
	// This overflows to infinity as well, but the exponent is still low enough to pass without a
	// report.
	EXPECT_EQ(String("1e511").to_double(), INF);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(StringNumber, HexToInt) {
	// The prefix must be a lowercase "0x", while the digits may have either case. One bad digit
	// voids the whole text: "0x1g" is 0, not 1. A result of 0 therefore can't tell a failure from
	// a real zero. 0xFFFFFFFF wraps to -1 in 32 bits.
	const std::pair<const char *, int> rows[] = {
		{ "0x1F", 31 },
		{ "-0xff", -255 },
		{ "0X1F", 0 },
		{ "0x", 0 },
		{ "0x1g", 0 },
		{ "0xabCD", 0xabcd },
		{ "0xFFFFFFFF", -1 },
		{ "-0x", 0 },
		{ "x12", 0 },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(String(r.first).hex_to_int(), r.second);
	}
}

// ---- Validity tests -------------------------------------------------------------

TEST(StringNumber, ValidityTests) {
	struct Row {
		const char *text;
		bool numeric, integer, real;
	};
	// The three tests disagree on purpose rows: "+7" is a valid integer and float but not numeric.
	// is_valid_float() takes "1e" without exponent digits and refuses a capital 'E', though
	// to_double() reads "1E3" as 1000.
	const Row rows[] = {
		{ "-12", true, true, true },
		{ "12.5", true, false, true },
		{ "1.2.3", false, false, false },
		{ "", false, false, false },
		{ "-", false, false, false }, // a sign alone is no number
		{ "+", false, false, false },
		{ ".", false, false, false },
		{ "-.", false, false, false },
		{ ".5", true, false, true },
		{ "5.", true, false, true },
		{ "+7", false, true, true },
		{ "7.0", true, false, true },
		{ "-0", true, true, true },
		{ "12a", false, false, false },
		{ "1e5", false, false, true },
		{ "-.5", true, false, true },
		{ "1e", false, false, true },
		{ "1e-5", false, false, true },
		{ "e5", false, false, false },
		{ "1E5", false, false, false },
		{ "1e--5", false, false, false },
		{ "1e5.0", false, false, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		const String s = r.text;
		EXPECT_EQ(s.is_numeric(), r.numeric);
		EXPECT_EQ(s.is_valid_integer(), r.integer);
		EXPECT_EQ(s.is_valid_float(), r.real);
	}
}

// ---- Number lists ---------------------------------------------------------------

TEST(StringNumber, SplitFloatsReadsEachPieceOnly) {
	struct Row {
		const char *text;
		const char *splitter;
		bool allow_empty;
		std::vector<float> expected;
	};
	// In "152" split at "5" the first piece is "1", but its characters run straight on into the
	// rest of the text, so the reader needs the piece's end as a limit. The same holds for "1e5"
	// split at "e". An empty piece counts as 0, so the empty text gives one 0 when empty pieces
	// are allowed and an empty list when not.
	const Row rows[] = {
		{ "1.5,2", ",", true, { 1.5f, 2.0f } },
		{ "152", "5", true, { 1.0f, 2.0f } }, // not 152: the read stops at its piece
		{ "1e5", "e", true, { 1.0f, 5.0f } },
		{ "1,,2", ",", true, { 1.0f, 0.0f, 2.0f } },
		{ "1,,2", ",", false, { 1.0f, 2.0f } },
		{ "0.1 -3", " ", true, { 0.1f, -3.0f } },
		{ "", ",", true, { 0.0f } },
		{ "", ",", false, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(to_std(String(r.text).split_floats(r.splitter, r.allow_empty)), r.expected);
	}
}

TEST(StringNumber, SplitInts) {
	// A piece without digits gives 0 and keeps its place in the list.
	EXPECT_EQ(to_std(String("1,x,3").split_ints(",")), (std::vector<int>{ 1, 0, 3 }));
	EXPECT_EQ(to_std(String("12,-34").split_ints(",")), (std::vector<int>{ 12, -34 }));
	EXPECT_EQ(to_std(String("152").split_ints("5")), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(to_std(String("1,,2").split_ints(",", false)), (std::vector<int>{ 1, 2 }));
}

TEST(StringNumber, SplitSeveralSplitters) {
	EXPECT_EQ(to_std(String("1;2,3.5").split_floats_mk(keys({ ",", ";" }))), (std::vector<float>{ 1.0f, 2.0f, 3.5f }));
	// The empty piece between the two commas becomes 0 here and is dropped in the next check,
	// where empty pieces are not allowed.
	EXPECT_EQ(to_std(String("1;-2,,3").split_ints_mk(keys({ ",", ";" }))), (std::vector<int>{ 1, -2, 0, 3 }));
	EXPECT_EQ(to_std(String("1;-2,,3").split_ints_mk(keys({ ",", ";" }), false)), (std::vector<int>{ 1, -2, 3 }));
	EXPECT_EQ(to_std(String("1, 2").split_ints_mk(keys({ ", ", "," }))), (std::vector<int>{ 1, 2 }));
	// An empty splitter would match everywhere without advancing; it is left out.
	EXPECT_EQ(to_std(String("1,2").split_ints_mk(keys({ "", "," }))), (std::vector<int>{ 1, 2 }));
	// With its one splitter left out, the whole text is a single piece, read as far as the comma.
	EXPECT_EQ(to_std(String("1,2").split_floats_mk(keys({ "" }))), (std::vector<float>{ 1.0f }));
	// The 'e' is a splitter here, so the first number must end before it and not be read as 400.
	EXPECT_EQ(to_std(String("4e2").split_floats_mk(keys({ "e" }))), (std::vector<float>{ 4.0f, 2.0f }));
}
