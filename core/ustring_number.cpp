/*************************************************************************/
/*  ustring_number.cpp                                                   */
/*************************************************************************/
#include "core/ustring.h"

#include "core/error_macros.h"

#include <charconv>
#include <limits.h>
#include <math.h>
#include <stdio.h>

// Number text: formatting (num, num_real, num_int64, num_scientific,
// humanize_size, pad_*), parsing (to_int*, to_double, hex_to_int), validity
// tests and the number lists (split_floats, split_ints and their
// several-splitter forms).
//
// Decimal text is read by built_in_strtod below: the engine's own syntax
// (blanks, sign, mantissa, optional exponent) scanned here, the value then
// computed correctly rounded by std::from_chars from the significant digits,
// so that long mantissas and values near the smallest normal double read
// exactly as the standard library would.

namespace {

inline bool is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

// Longest "%.12lf" text of a finite double: a sign, 309 integer digits
// (DBL_MAX), a point and 12 decimals, plus the terminator; non-finite values
// print as "inf"/"nan". So this buffer always holds the whole text.
const int FIXED_TEXT_MAX = 1 + 309 + 1 + 12 + 1;

// ---- Decimal reader ------------------------------------------------------

// Largest exponent whose report the reader stays silent about; beyond it the
// warning "Exponent too high" is given (the value is still read correctly:
// it overflows to infinity or underflows to zero as the digits dictate).
const int MAX_EXPONENT = 511;

// Mantissa digits that take part in the exponent of the warning above.
const int REPORT_DIGITS = 18;

// Significant digits handed to the exact conversion. A halfway point between
// two doubles has at most 767 significant decimal digits, so keeping 780 and
// standing in a single '1' for any non-zero rest rounds exactly like the
// whole text would.
const int KEPT_DIGITS = 780;

// Exponent digits are accumulated only up to this size; anything larger
// over- or underflows anyway, and the cap keeps the sum from wrapping.
const int64_t EXPONENT_CAP = 100000000;

// Reads a decimal number from p_string. Reading stops at the first code point
// that does not fit the syntax, at a 0, and at p_limit when that is not null
// (the number lists read each piece only up to its end). r_end, when given,
// receives the position after the last code point read, or p_string when no
// digit was found.
//
// Syntax: blanks (space, tab, line feed), an optional '-' or '+', digits with
// at most one '.', then optionally 'e' or 'E', an optional sign and digits;
// an 'e' without digits after it (and its sign) is not part of the number.
template <class C>
double built_in_strtod(const C *p_string, const C *p_limit, const C **r_end) {
	// The limit reads as a terminator; p never moves past it.
	auto at = [p_limit](const C *p) -> CharType {
		return (p == p_limit) ? 0 : CharType(*p);
	};

	const C *p = p_string;
	while (at(p) == ' ' || at(p) == '\t' || at(p) == '\n')
		p++;

	bool negative = false;
	if (at(p) == '-') {
		negative = true;
		p++;
	} else if (at(p) == '+') {
		p++;
	}

	// Mantissa: every digit counts; keep the significant ones (from the first
	// non-zero digit) up to KEPT_DIGITS, plus a sticky '1' for a non-zero rest.
	char digits[KEPT_DIGITS + 1 + 32];
	int kept = 0;
	bool sticky = false;
	int64_t mantissa_digits = 0; // digits read, leading zeros included
	int64_t dropped = 0; // significant digits past KEPT_DIGITS
	int64_t dec_pt = -1; // digits before the point
	for (;; p++) {
		const CharType c = at(p);
		if (is_digit(c)) {
			mantissa_digits++;
			if (kept < KEPT_DIGITS) {
				if (kept > 0 || c != '0')
					digits[kept++] = char(c);
			} else {
				dropped++;
				sticky = sticky || c != '0';
			}
		} else if (c == '.' && dec_pt < 0) {
			dec_pt = mantissa_digits;
		} else {
			break;
		}
	}
	if (mantissa_digits == 0) {
		if (r_end)
			*r_end = p_string;
		return 0.0;
	}
	if (dec_pt < 0)
		dec_pt = mantissa_digits;

	int64_t exponent = 0;
	if (at(p) == 'e' || at(p) == 'E') {
		const C *q = p + 1;
		bool exp_negative = false;
		if (at(q) == '-') {
			exp_negative = true;
			q++;
		} else if (at(q) == '+') {
			q++;
		}
		if (is_digit(at(q))) {
			for (; is_digit(at(q)); q++) {
				if (exponent < EXPONENT_CAP)
					exponent = exponent * 10 + (at(q) - '0');
			}
			if (exp_negative)
				exponent = -exponent;
			p = q;
		}
	}
	if (r_end)
		*r_end = p;

	// The warning keeps its traditional trigger: the exponent of the last of
	// the first 18 mantissa digits.
	const int64_t used_digits = mantissa_digits > REPORT_DIGITS ? REPORT_DIGITS : mantissa_digits;
	const int64_t report_exp = dec_pt - used_digits + exponent;
	if (report_exp > MAX_EXPONENT || report_exp < -MAX_EXPONENT) {
		WARN_PRINT("Exponent too high");
	}

	double value = 0.0;
	if (kept > 0) {
		// value = digits x 10^scale, scale being the exponent of the last kept
		// digit (or of the sticky digit).
		int64_t scale = dec_pt - mantissa_digits + exponent + dropped;
		if (!sticky && kept <= 19 && scale >= -22 && scale <= 22) {
			// An integer below 2^53 and a power of ten up to 10^22 are both
			// exact doubles, so one multiplication or division rounds once,
			// correctly: the value from_chars would give.
			uint64_t m = 0;
			for (int i = 0; i < kept; i++)
				m = m * 10 + uint64_t(digits[i] - '0');
			if (m <= (uint64_t(1) << 53)) {
				static const double pow10[23] = {
					1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
					1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22
				};
				value = scale >= 0 ? double(m) * pow10[scale] : double(m) / pow10[-scale];
				return negative ? -value : value;
			}
		}
		if (sticky) {
			digits[kept++] = '1';
			scale--;
		}
		int len = kept;
		digits[len++] = 'e';
		// The exponent's decimal text ("%lld" of it).
		char exp_digits[24];
		int exp_len = 0;
		uint64_t magnitude = scale < 0 ? uint64_t(0) - uint64_t(scale) : uint64_t(scale);
		do {
			exp_digits[exp_len++] = char('0' + magnitude % 10);
			magnitude /= 10;
		} while (magnitude);
		if (scale < 0)
			digits[len++] = '-';
		while (exp_len)
			digits[len++] = exp_digits[--exp_len];

		const std::from_chars_result r = std::from_chars(digits, digits + len, value);
		if (r.ec == std::errc::result_out_of_range) {
			// Exponent of the leading digit decides overflow or underflow.
			value = (scale + kept - 1 > 0) ? HUGE_VAL : 0.0;
		}
	}
	return negative ? -value : value;
}

// Reads the piece [p_begin, p_end) of a text as a number.
inline float read_float_piece(const CharType *p_begin, const CharType *p_end) {
	return float(built_in_strtod<CharType>(p_begin, p_end, nullptr));
}

inline int read_int_piece(const CharType *p_begin, const CharType *p_end) {
	return String::to_int(p_begin, int(p_end - p_begin));
}

// The several-splitter cut shared by split_floats_mk and split_ints_mk.
// Empty splitters are left out: one would match everywhere without moving on.
template <class T, class F>
Vector<T> split_mk(const String &p_text, const Vector<String> &p_splitters, bool p_allow_empty, F p_read) {
	Vector<String> keys = p_splitters; // shared, copied only when filtered
	for (int i = keys.size() - 1; i >= 0; i--) {
		if (p_splitters[i].empty()) // same index: only later ones moved
			keys.remove(i);
	}

	Vector<T> ret;
	const CharType *text = p_text.c_str();
	const int len = p_text.length();
	int from = 0;
	while (true) {
		int key = 0;
		int end = p_text.findmk(keys, from, &key);
		int splitter_len = 1;
		if (end < 0)
			end = len;
		else
			splitter_len = keys[key].length();
		if (p_allow_empty || from < end)
			ret.push_back(p_read(text + from, text + end));
		if (end == len)
			break;
		from = end + splitter_len;
	}
	return ret;
}

// The one-splitter cut of split(), each piece read by p_read.
template <class T, class F>
Vector<T> split_one(const String &p_text, const String &p_splitter, bool p_allow_empty, F p_read) {
	Vector<T> ret;
	const CharType *text = p_text.c_str();
	const int len = p_text.length();
	int from = 0;
	while (true) {
		int end = p_text.find(p_splitter, from);
		if (end < 0)
			end = len;
		if (p_allow_empty || from < end)
			ret.push_back(p_read(text + from, text + end));
		if (end == len)
			break;
		from = end + p_splitter.length();
	}
	return ret;
}

} // namespace

// ---- Formatting -------------------------------------------------------------

String String::num(double p_num, int p_decimals) {
	if (p_decimals > 12)
		p_decimals = 12;

	char buf[FIXED_TEXT_MAX];
	int len;
	if (p_decimals < 0)
		len = snprintf(buf, sizeof(buf), "%lf", p_num);
	else
		len = snprintf(buf, sizeof(buf), "%.*lf", p_decimals, p_num);
	if (len < 0)
		return String();
	if (len >= FIXED_TEXT_MAX)
		len = FIXED_TEXT_MAX - 1; // cannot happen, see FIXED_TEXT_MAX

	// Trailing zeros of the decimals go, then a bare point.
	bool has_point = false;
	for (int i = 0; i < len; i++) {
		if (buf[i] == '.') {
			has_point = true;
			break;
		}
	}
	if (has_point) {
		while (len > 1 && buf[len - 1] == '0')
			len--;
		if (buf[len - 1] == '.')
			len--;
	}
	buf[len] = 0;
	return String(buf);
}

String String::num_scientific(double p_num) {
	// "%lg" keeps at most 6 significant digits and a 3-digit exponent, far
	// below this size.
	char buf[64];
	int len = snprintf(buf, sizeof(buf), "%lg", p_num);
	if (len < 0)
		return String();
	return String(buf);
}

String String::num_real(double p_num) {
	if (!isfinite(p_num))
		return num(p_num); // "inf", "-inf", "nan": no decimal form exists

	const bool negative = p_num < 0; // -0.0 writes as "0.0"
	const double p = fabs(p_num);

	// Integer part in 64 bits, so values past 2^31 keep their digits. From
	// 2^53 on every double is an integer, so the fraction below is exact.
	if (p >= 9223372036854775808.0) { // 2^63
		String s = num(p, 0) + ".0";
		return negative ? "-" + s : s;
	}

	int64_t n = int64_t(p);
	String dec;
	if (double(n) == p) {
		dec = ".0";
	} else {
		double f = p - double(n);
		int digits = 0;
		int64_t value = 0;
		int64_t all_nines = 0;
		do {
			f *= 10.0;
			value = value * 10 + int64_t(f) % 10;
			all_nines = all_nines * 10 + 9;
			digits++;
		} while (f - double(int64_t(f)) >= 0.000001 && digits < 6);

		// Round on the next digit; 5 itself does not round up.
		f *= 10.0;
		if (int64_t(f) % 10 > 5) {
			if (value == all_nines) {
				value = 0;
				n++;
			} else {
				value++;
			}
		}

		String v = itos(value);
		dec = ".";
		for (int i = v.length(); i < digits; i++)
			dec += "0";
		dec += v;
	}

	String s = itos(n) + dec;
	return negative ? "-" + s : s;
}

String String::num_int64(int64_t p_num, int base, bool capitalize_hex) {
	ERR_FAIL_COND_V(base < 2 || base > 36, String());

	const bool negative = p_num < 0;
	// Magnitude in unsigned arithmetic: also right for the smallest int64.
	const uint64_t magnitude = negative ? (uint64_t(0) - uint64_t(p_num)) : uint64_t(p_num);

	// The digits are written backwards into room for the longest text (64
	// binary digits and the sign), then copied into the text's one block,
	// taken without zeroing it. Base 10, which itos and a script's str()
	// ask for, divides by a constant: a multiplication, where a division by
	// a base only known at run time costs tens of cycles a digit.
	CharType digits[65];
	int at = 65;
	uint64_t n = magnitude;
	if (base == 10) {
		do {
			digits[--at] = CharType('0' + int(n % 10));
			n /= 10;
		} while (n);
	} else {
		do {
			const int digit = int(n % uint64_t(base));
			digits[--at] = digit < 10 ? CharType('0' + digit) : CharType((capitalize_hex ? 'A' : 'a') + digit - 10);
			n /= uint64_t(base);
		} while (n);
	}
	if (negative)
		digits[--at] = '-';
	const int chars = 65 - at;

	String s;
	CharType *c = s._grow_fresh(chars + 1);
	if (!c)
		return s;
	memcpy(c, digits + at, sizeof(CharType) * size_t(chars));
	c[chars] = 0;
	return s;
}

String String::humanize_size(uint64_t p_size) {
	// The unit words exactly as the engine prints them: "TB" and "HB" have
	// no leading space.
	static const char *const units[] = { " Bytes", " KB", " MB", " GB", "TB", " PB", "HB", "" };

	uint64_t divisor = 1;
	int unit = 0;
	// The end-marker test comes first, so divisor never passes 2^60.
	while (units[unit + 1][0] != 0 && divisor * 1024 < p_size) {
		divisor *= 1024;
		unit++;
	}

	int decimals = 0;
	if (unit > 0) {
		const uint64_t q = p_size / divisor;
		decimals = q < 100 ? 2 : (q < 1024 ? 1 : 0);
	}
	return num(double(p_size) / double(divisor), decimals) + units[unit];
}

String String::pad_decimals(int p_digits) const {
	String s = *this;
	int c = s.find(".");
	if (c == -1) {
		if (p_digits <= 0)
			return s;
		s += ".";
		if (s.length() != length() + 1)
			return *this; // the point did not fit (reported)
		c = s.length() - 1;
	} else if (p_digits <= 0) {
		return s.left(c);
	}

	const int have = s.length() - (c + 1);
	if (have >= p_digits)
		return have > p_digits ? s.left(c + p_digits + 1) : s;

	// The missing zeros in one block. A count past what a String can hold is
	// refused with a report, and the text comes back as it was.
	const int64_t total = (int64_t)c + 1 + p_digits;
	ERR_FAIL_COND_V(total >= INT_MAX, *this);
	if (s.resize((int)total + 1) != OK)
		return *this; // reported by resize
	CharType *w = s.ptr();
	for (int i = c + 1 + have; i < (int)total; i++)
		w[i] = '0';
	w[total] = 0;
	return s;
}

String String::pad_zeros(int p_digits) const {
	int end = find(".");
	if (end == -1)
		end = length();
	if (end == 0)
		return *this;

	const CharType *c = c_str();
	int begin = 0;
	while (begin < end && !is_digit(c[begin]))
		begin++;
	if (begin >= end)
		return *this;

	const int64_t missing64 = (int64_t)p_digits - (end - begin);
	if (missing64 <= 0)
		return *this;
	const int missing = (int)missing64; // below p_digits, so an int
	String zeros;
	if (zeros.resize(missing + 1) != OK)
		return *this; // more than a String can hold (reported)
	CharType *z = zeros.ptr();
	for (int i = 0; i < missing; i++)
		z[i] = '0';
	z[missing] = 0;
	return insert(begin, zeros);
}

String itos(int64_t p_val) {
	return String::num_int64(p_val);
}

String rtos(double p_val) {
	return String::num(p_val);
}

String rtoss(double p_val) {
	return String::num_scientific(p_val);
}

// ---- Parsing ----------------------------------------------------------------

// Shared by to_int and to_int64: sums digits before the first '.', wrapping
// in unsigned arithmetic as the value's width dictates.
template <class U>
static U sum_digits_before_point(const String &p_str, bool &r_negative) {
	r_negative = false;
	const CharType *c = p_str.c_str();
	U value = 0;
	for (int i = 0; c[i] && c[i] != '.'; i++) {
		if (is_digit(c[i]))
			value = value * 10 + U(c[i] - '0');
		else if (c[i] == '-' && value == 0)
			r_negative = !r_negative;
	}
	return value;
}

int String::to_int() const {
	if (empty())
		return 0;
	bool negative;
	const uint32_t value = sum_digits_before_point<uint32_t>(*this, negative);
	return int32_t(negative ? uint32_t(0) - value : value);
}

int64_t String::to_int64() const {
	if (empty())
		return 0;
	bool negative;
	const uint64_t value = sum_digits_before_point<uint64_t>(*this, negative);
	return int64_t(negative ? uint64_t(0) - value : value);
}

int String::to_int(const char *p_str) {
	if (!p_str)
		return 0;
	uint32_t value = 0;
	bool negative = false;
	for (const char *c = p_str; *c && *c != '.'; c++) {
		if (*c >= '0' && *c <= '9')
			value = value * 10 + uint32_t(*c - '0');
		else if (*c == '-' && value == 0)
			negative = !negative;
		else if (*c != ' ')
			break;
	}
	return int32_t(negative ? uint32_t(0) - value : value);
}

int String::to_int(const CharType *p_str, int p_len) {
	if (p_len == 0 || !p_str || !p_str[0])
		return 0;

	bool in_digits = false;
	bool negative = false;
	uint64_t value = 0;
	for (int i = 0; p_str[i] && (p_len < 0 || i < p_len); i++) {
		const CharType c = p_str[i];
		if (!in_digits) {
			if (is_digit(c)) {
				in_digits = true;
				value = uint64_t(c - '0');
			} else if (c == '-') {
				negative = true;
				in_digits = true;
			} else if (c == '+') {
				in_digits = true;
			}
		} else {
			if (!is_digit(c))
				break;
			value = value * 10 + uint64_t(c - '0');
		}
	}
	return int32_t(uint32_t(negative ? uint64_t(0) - value : value));
}

double String::to_double() const {
	if (empty())
		return 0.0;
	return built_in_strtod<CharType>(c_str(), nullptr, nullptr);
}

double String::to_double(const char *p_str) {
	if (!p_str)
		return 0.0;
	return built_in_strtod<char>(p_str, nullptr, nullptr);
}

double String::to_double(const CharType *p_str, const CharType **r_end) {
	if (!p_str) {
		if (r_end)
			*r_end = p_str;
		return 0.0;
	}
	return built_in_strtod<CharType>(p_str, nullptr, r_end);
}

float String::to_float() const {
	return float(to_double());
}

int String::hex_to_int() const {
	const int len = length();
	if (len < 3)
		return 0;

	const CharType *s = c_str();
	bool negative = false;
	if (s[0] == '-') {
		negative = true;
		s++;
	}
	if (s[0] != '0' || s[1] != 'x')
		return 0;
	s += 2;

	uint32_t value = 0;
	for (; *s; s++) {
		CharType c = *s;
		if (c >= 'A' && c <= 'F')
			c += 'a' - 'A';
		int digit;
		if (is_digit(c))
			digit = c - '0';
		else if (c >= 'a' && c <= 'f')
			digit = c - 'a' + 10;
		else
			return 0;
		value = value * 16 + uint32_t(digit);
	}
	return int32_t(negative ? uint32_t(0) - value : value);
}

// ---- Validity tests -------------------------------------------------------

bool String::is_numeric() const {
	const CharType *s = c_str();
	int i = (s[0] == '-') ? 1 : 0;
	bool point = false;
	bool digit = false;
	for (; s[i]; i++) {
		if (is_digit(s[i])) {
			digit = true;
		} else if (s[i] == '.' && !point) {
			point = true;
		} else {
			return false;
		}
	}
	// A sign or a point alone is no number.
	return digit;
}

bool String::is_valid_integer() const {
	const CharType *s = c_str();
	int i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
	if (!s[i])
		return false; // empty, or a sign alone
	for (; s[i]; i++) {
		if (!is_digit(s[i]))
			return false;
	}
	return true;
}

bool String::is_valid_float() const {
	const CharType *s = c_str();
	int i = (s[0] == '+' || s[0] == '-') ? 1 : 0;

	bool mantissa_digits = false;
	bool point = false;
	bool exponent = false;
	bool exponent_digits = false;
	bool exponent_sign = false;
	for (; s[i]; i++) {
		const CharType c = s[i];
		if (is_digit(c)) {
			if (exponent)
				exponent_digits = true;
			else
				mantissa_digits = true;
		} else if (c == 'e' && mantissa_digits && !exponent) {
			exponent = true;
		} else if (c == '.' && !point && !exponent) {
			point = true;
		} else if ((c == '-' || c == '+') && exponent && !exponent_digits && !exponent_sign) {
			exponent_sign = true;
		} else {
			return false;
		}
	}
	return mantissa_digits;
}

// ---- Number lists -----------------------------------------------------------

Vector<float> String::split_floats(const String &p_splitter, bool p_allow_empty) const {
	return split_one<float>(*this, p_splitter, p_allow_empty, read_float_piece);
}

Vector<int> String::split_ints(const String &p_splitter, bool p_allow_empty) const {
	return split_one<int>(*this, p_splitter, p_allow_empty, read_int_piece);
}

Vector<float> String::split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	return split_mk<float>(*this, p_splitters, p_allow_empty, read_float_piece);
}

Vector<int> String::split_ints_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	return split_mk<int>(*this, p_splitters, p_allow_empty, read_int_piece);
}
