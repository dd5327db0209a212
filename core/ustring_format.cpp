/*************************************************************************/
/*  ustring_format.cpp                                                   */
/*************************************************************************/
// String::sprintf: printf-style formatting over an Array of Variants, with
// its own small rule set and error texts (they reach script authors through
// the "%" operator on strings).
//
// Where this departs from a literal reading of printf:
//   - zero padding goes between the sign and the digits ("%05d" of -42 is
//     "-0042"), and a left-justified number is never padded with zeros
//     ("%-05d" of 5 is "5    "): zeros after the digits would change the value;
//   - "%f" pads with spaces only, "0" has no effect there;
//   - a precision above 12 prints the value's true digits (String::num stops
//     at 12 decimals, so those would otherwise come out as zeros).
//
// Two ways give each piece. The short way writes a number's digits, a text
// and its padding straight into the result, and a run of plain text at once:
// it takes a piece whose padding is at most SHORT_WIDTH_MAX, while the
// result is below SHORT_TEXT_MAX code points, so that nothing there can fail
// short of the memory itself. The long way, every other piece, builds the
// piece as its own String (String::num, pad_decimals, lpad ...) and appends
// it, and its failures report as they always did. Both give the same text:
// "%.Nf" of a finite value, N from 0 to 12, is printf's "%.*f" either way
// (num's stripped zeros are put back by pad_decimals), which the short way
// computes exactly (_fixed_text).

#include "core/array.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

namespace {

// One decimal digit appended to a width or precision; saturates at the ends
// of the int range instead of overflowing on absurdly long digit runs (a
// width taken by '*' may be negative, down to INT_MIN).
inline int _append_digit(int p_value, int p_digit) {
	const int64_t v = (int64_t)p_value * 10 + p_digit;
	return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : (int)v);
}

// Whether a text with p_decimals > 0 decimals got them all; padding past
// what a String can hold is refused (reported) and leaves it short.
inline bool _has_decimals(const String &p_text, int p_decimals) {
	const int point = p_text.find(".");
	return p_decimals <= 0 || (point != -1 && p_text.length() - (point + 1) >= p_decimals);
}

const char *const TEXT_TOO_LONG = "formatted text is too long";

// Appends p_padded, padded to p_min_chars, to r_text. The error text when the
// padding or the sum does not fit in a String (reported, nothing appended),
// else null.
const char *_append_padded(String &r_text, const String &p_padded, int p_min_chars) {
	if (p_padded.length() < p_min_chars)
		return "width is too large";
	const int before = r_text.length();
	r_text += p_padded;
	return r_text.length() == before + p_padded.length() ? nullptr : TEXT_TOO_LONG;
}

// Appends one code point to r_text; false when it no longer fits (reported).
inline bool _append_char(String &r_text, CharType p_char) {
	const int before = r_text.length();
	r_text += p_char;
	return r_text.length() == before + 1;
}

inline bool _is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::REAL;
}

// Pads p_text to p_min_chars with spaces: after it when left-justified,
// else before it.
inline String _pad_spaces(const String &p_text, int p_min_chars, bool p_left_justified) {
	return p_left_justified ? p_text.rpad(p_min_chars) : p_text.lpad(p_min_chars);
}

// The number text p_text (sign included) padded to p_min_chars: zeros go
// between the sign and the digits; a left-justified number gets spaces.
String _pad_number(const String &p_text, int p_min_chars, bool p_pad_with_zeroes, bool p_left_justified) {
	if (!p_pad_with_zeroes || p_left_justified || p_min_chars <= p_text.length())
		return _pad_spaces(p_text, p_min_chars, p_left_justified);

	CharType first = p_text.length() ? p_text[0] : 0;
	if (first != '-' && first != '+')
		return p_text.lpad(p_min_chars, "0");
	String digits = p_text.substr(1, p_text.length() - 1);
	return String::chr(first) + digits.lpad(p_min_chars - 1, "0");
}

// Fixed-point text with exactly p_decimals decimals, p_decimals > 12: every
// digit is the value's own. A double's exact decimal expansion ends within
// 1074 places, so beyond that the true digits are zeros and come from padding.
String _num_true_decimals(double p_num, int p_decimals) {
	const int EXACT_DECIMALS_MAX = 1100;
	int printed = p_decimals < EXACT_DECIMALS_MAX ? p_decimals : EXACT_DECIMALS_MAX;

	// Sign, at most 309 integer digits, the point, the decimals and the NUL.
	char buf[1 + 309 + 1 + EXACT_DECIMALS_MAX + 1 + 8];
	int len = snprintf(buf, sizeof(buf), "%.*f", printed, p_num);
	if (len < 0 || len >= (int)sizeof(buf))
		return String(); // cannot happen for a finite double, see the size

	String text(buf);
	if (printed < p_decimals)
		text = text.pad_decimals(p_decimals);
	return text;
}

// ---- The short way ---------------------------------------------------------

// The widest padding and the longest result the short way takes; past them
// the long way runs, with its own reports.
const int SHORT_WIDTH_MAX = 256;
const int SHORT_TEXT_MAX = 1 << 24;

// Code points of the longest number text the short way writes: a sign and 64
// binary digits, or a sign, 19 integer digits, the point and 12 decimals.
const int SHORT_NUMBER_MAX = 72;

// The digits of p_magnitude in p_base, written backwards so that they end
// just before p_end; the first of them.
inline CharType *_digits_backwards(uint64_t p_magnitude, int p_base, bool p_capitalize, CharType *p_end) {
	CharType *at = p_end;
	if (p_base == 10) {
		// A constant divisor: a multiplication, not a division, a digit.
		do {
			*--at = CharType('0' + int(p_magnitude % 10));
			p_magnitude /= 10;
		} while (p_magnitude);
		return at;
	}
	const CharType letter = p_capitalize ? 'A' : 'a';
	do {
		const int digit = int(p_magnitude % uint64_t(p_base));
		*--at = digit < 10 ? CharType('0' + digit) : CharType(letter + digit - 10);
		p_magnitude /= uint64_t(p_base);
	} while (p_magnitude);
	return at;
}

// "%.*f" of p_value, as printf writes it (the exact binary value rounded to
// the nearest multiple of 10^-p_decimals, a tie to the even one), into
// r_text: its length, or -1 for a value the short way leaves to printf (not
// finite, or of magnitude 2^63 or more). 0 <= p_decimals <= 12, and r_text
// has room for SHORT_NUMBER_MAX code points.
//
// The value is m * 2^e with an integer m below 2^53; times 10^p_decimals
// (below 2^40) that is an integer below 2^93 shifted by e, so one 128-bit
// product and shift give the scaled value and its rounding, without the
// multi-precision arithmetic printf falls back on.
int _fixed_text(double p_value, int p_decimals, CharType *r_text) {
#if defined(__SIZEOF_INT128__)
	typedef unsigned __int128 U128;
	static const uint64_t POW10[13] = {
		1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
		100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull
	};
	uint64_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	const bool negative = (bits >> 63) != 0; // -0.0 and values rounding to 0 keep their '-'
	bits &= ~(uint64_t(1) << 63);
	const int biased = int(bits >> 52);
	if (biased >= 1023 + 63)
		return -1; // 2^63 or more, infinity, NaN
	const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
	const uint64_t m = biased ? fraction | (uint64_t(1) << 52) : fraction;
	const int e = biased ? biased - 1075 : -1074;
	const uint64_t scale = POW10[p_decimals];

	U128 scaled; // the value times 10^p_decimals, rounded
	if (e >= 0) {
		scaled = U128(m << e) * scale; // m << e is the value, below 2^63
	} else if (-e >= 127) {
		scaled = 0; // m * scale is below 2^93, far below half of 2^-e
	} else {
		const int shift = -e;
		const U128 exact = U128(m) * scale;
		U128 q = exact >> shift;
		const U128 rest = exact - (q << shift);
		const U128 half = U128(1) << (shift - 1);
		if (rest > half || (rest == half && (q & 1)))
			q++;
		scaled = q;
	}

	uint64_t whole, decimals;
	if (scaled >> 64) {
		whole = uint64_t(scaled / scale); // below 2^63 + 1
		decimals = uint64_t(scaled % scale);
	} else {
		whole = uint64_t(scaled) / scale;
		decimals = uint64_t(scaled) % scale;
	}

	CharType digits[SHORT_NUMBER_MAX];
	CharType *end = digits + SHORT_NUMBER_MAX;
	CharType *at = end;
	for (int i = 0; i < p_decimals; i++) {
		*--at = CharType('0' + int(decimals % 10));
		decimals /= 10;
	}
	if (p_decimals > 0)
		*--at = '.';
	at = _digits_backwards(whole, 10, false, at);
	if (negative)
		*--at = '-';
	const int len = int(end - at);
	memcpy(r_text, at, sizeof(CharType) * size_t(len));
	return len;
#else
	(void)p_value;
	(void)p_decimals;
	(void)r_text;
	return -1;
#endif
}

} // namespace

String String::sprintf(const Array &p_values, bool *error) const {
	String formatted;
	const CharType *self = c_str();
	bool in_format = false;
	int value_index = 0;
	int min_chars = 0;
	int min_decimals = 6;
	bool in_decimals = false;
	bool pad_with_zeroes = false;
	bool left_justified = false;
	bool show_sign = false;

	*error = true;

	// The short way's appends: p_count (> 0) more code points at the end of
	// the result, grown as its appends grow it, the terminator written after
	// them; the first of them, or null (reported) without the memory.
	auto room = [&formatted](int p_count) -> CharType * {
		const bool had_text = formatted.size() > 0;
		const int grow = had_text ? p_count : p_count + 1;
		CharType *slot = formatted._grow_in_place(grow);
		if (!slot && !(slot = formatted._append_grow(grow)))
			return nullptr;
		CharType *dst = had_text ? slot - 1 : slot;
		dst[p_count] = 0;
		return dst;
	};
	// Appends p_len code points of p_text, padded to p_min_chars: with
	// spaces after it when left-justified, else with spaces before it, or
	// with zeros after its first p_sign_len code points (a number's sign)
	// when p_zeros. False when the memory is not there (reported).
	auto append_short = [&room](const CharType *p_text, int p_len, int p_min_chars, bool p_left_justified, bool p_zeros, int p_sign_len) -> bool {
		const int pad = p_min_chars > p_len ? p_min_chars - p_len : 0;
		if (p_len + pad == 0)
			return true;
		CharType *dst = room(p_len + pad);
		if (!dst)
			return false;
		if (p_left_justified) {
			memcpy(dst, p_text, sizeof(CharType) * size_t(p_len));
			for (int i = 0; i < pad; i++)
				dst[p_len + i] = ' ';
		} else if (p_zeros) {
			memcpy(dst, p_text, sizeof(CharType) * size_t(p_sign_len));
			for (int i = 0; i < pad; i++)
				dst[p_sign_len + i] = '0';
			memcpy(dst + p_sign_len + pad, p_text + p_sign_len, sizeof(CharType) * size_t(p_len - p_sign_len));
		} else {
			for (int i = 0; i < pad; i++)
				dst[i] = ' ';
			memcpy(dst + pad, p_text, sizeof(CharType) * size_t(p_len));
		}
		return true;
	};
	// Whether the piece to come takes the short way (see the file's note).
	auto short_way = [&formatted, &min_chars]() {
		return min_chars <= SHORT_WIDTH_MAX && formatted.length() < SHORT_TEXT_MAX;
	};

	for (; *self; self++) {
		const CharType c = *self;

		if (!in_format) {
			if (c == '%') {
				in_format = true;
				min_chars = 0;
				min_decimals = 6;
				pad_with_zeroes = false;
				left_justified = false;
				show_sign = false;
				in_decimals = false;
			} else if (formatted.length() < SHORT_TEXT_MAX) {
				// The plain text up to the next directive, at once.
				const CharType *end = self + 1;
				while (*end && *end != '%' && end - self < SHORT_TEXT_MAX)
					end++;
				const int len = int(end - self);
				CharType *dst = room(len);
				if (!dst)
					return TEXT_TOO_LONG;
				memcpy(dst, self, sizeof(CharType) * size_t(len));
				self = end - 1;
			} else if (!_append_char(formatted, c)) {
				return TEXT_TOO_LONG;
			}
			continue;
		}

		switch (c) {
			case '%': { // a literal '%'; flags and width before it are dropped
				if (!_append_char(formatted, c))
					return TEXT_TOO_LONG;
				in_format = false;
			} break;

			case 'd':
			case 'o':
			case 'x':
			case 'X': {
				if (value_index >= p_values.size())
					return "not enough arguments for format string";
				if (!_is_number(p_values[value_index]))
					return "a number is required";

				int64_t value = p_values[value_index];
				int base = 10;
				bool capitalize = false;
				switch (c) {
					case 'o': base = 8; break;
					case 'x': base = 16; break;
					case 'X':
						base = 16;
						capitalize = true;
						break;
					default: break;
				}

				if (short_way()) {
					// num_int64's text and its sign, then _pad_number's padding.
					CharType text[SHORT_NUMBER_MAX];
					CharType *end = text + SHORT_NUMBER_MAX;
					const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
					CharType *at = _digits_backwards(magnitude, base, capitalize, end);
					if (value < 0)
						*--at = '-';
					else if (show_sign)
						*--at = '+';
					const int len = int(end - at);
					const bool zeros = pad_with_zeroes && !left_justified && min_chars > len;
					const int sign_len = (*at == '-' || *at == '+') ? 1 : 0;
					if (!append_short(at, len, min_chars, left_justified, zeros, sign_len))
						return TEXT_TOO_LONG;
				} else {
					String str = String::num_int64(value, base, capitalize);
					if (show_sign && value >= 0)
						str = "+" + str;

					if (const char *err = _append_padded(formatted, _pad_number(str, min_chars, pad_with_zeroes, left_justified), min_chars))
						return err;
				}
				++value_index;
				in_format = false;
			} break;

			case 'f': {
				if (value_index >= p_values.size())
					return "not enough arguments for format string";
				if (!_is_number(p_values[value_index]))
					return "a number is required";

				double value = p_values[value_index];
				CharType text[SHORT_NUMBER_MAX + 1];
				const int len = (min_decimals >= 0 && min_decimals <= 12 && short_way()) ? _fixed_text(value, min_decimals, text + 1) : -1;
				if (len > 0) {
					// The text, not the value, decides the sign, as below.
					const bool plus = show_sign && text[1] != '-';
					text[0] = '+';
					if (!append_short(text + (plus ? 0 : 1), len + (plus ? 1 : 0), min_chars, left_justified, false, 0))
						return TEXT_TOO_LONG;
				} else {
					String str;
					if (min_decimals > 12 && isfinite(value))
						str = _num_true_decimals(value, min_decimals);
					else
						str = String::num(value, min_decimals).pad_decimals(min_decimals);
					if (!_has_decimals(str, min_decimals))
						return "precision is too large";

					// The text, not the value, decides: -0.0 already prints "-0".
					if (show_sign && (str.empty() || str[0] != '-'))
						str = "+" + str;

					if (const char *err = _append_padded(formatted, _pad_spaces(str, min_chars, left_justified), min_chars))
						return err;
				}
				++value_index;
				in_format = false;
			} break;

			case 's': {
				if (value_index >= p_values.size())
					return "not enough arguments for format string";

				// A STRING is read where it is; anything else is converted.
				const Variant &v = p_values[value_index];
				String converted;
				const String *text = v.get_string_ptr();
				if (!text) {
					converted = v;
					text = &converted;
				}
				if (short_way() && text->length() < SHORT_TEXT_MAX) {
					if (!append_short(text->c_str(), text->length(), min_chars, left_justified, false, 0))
						return TEXT_TOO_LONG;
				} else if (const char *err = _append_padded(formatted, _pad_spaces(*text, min_chars, left_justified), min_chars)) {
					return err;
				}
				++value_index;
				in_format = false;
			} break;

			case 'c': {
				if (value_index >= p_values.size())
					return "not enough arguments for format string";

				const Variant &v = p_values[value_index];
				String str;
				if (_is_number(v)) {
					int value = v;
					if (value < 0)
						return "unsigned byte integer is lower than maximum";
					if (value > 255)
						return "unsigned byte integer is greater than maximum";
					str = String::chr(v.operator CharType());
				} else if (v.get_type() == Variant::STRING) {
					String text = v;
					if (text.length() != 1)
						return "%c requires number or single-character string";
					str = text;
				} else {
					return "%c requires number or single-character string";
				}

				if (const char *err = _append_padded(formatted, _pad_spaces(str, min_chars, left_justified), min_chars))
					return err;
				++value_index;
				in_format = false;
			} break;

			case '-': {
				left_justified = true;
			} break;

			case '+': {
				show_sign = true;
			} break;

			case '0':
			case '1':
			case '2':
			case '3':
			case '4':
			case '5':
			case '6':
			case '7':
			case '8':
			case '9': {
				int n = c - '0';
				if (in_decimals) {
					min_decimals = _append_digit(min_decimals, n);
				} else if (c == '0' && min_chars == 0) {
					pad_with_zeroes = true;
				} else {
					min_chars = _append_digit(min_chars, n);
				}
			} break;

			case '.': {
				if (in_decimals)
					return "too many decimal points in format";
				in_decimals = true;
				min_decimals = 0;
			} break;

			case '*': { // width or precision taken from the values
				if (value_index >= p_values.size())
					return "not enough arguments for format string";
				if (!_is_number(p_values[value_index]))
					return "* wants number";

				int size = p_values[value_index];
				if (in_decimals)
					min_decimals = size;
				else
					min_chars = size;

				++value_index;
			} break;

			default: {
				return "unsupported format character";
			}
		}
	}

	if (in_format)
		return "incomplete format";

	if (value_index != p_values.size())
		return "not all arguments converted during string formatting";

	*error = false;
	return formatted;
}
