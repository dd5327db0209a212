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

#include "core/array.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>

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

				String str = String::num_int64(value, base, capitalize);
				if (show_sign && value >= 0)
					str = "+" + str;

				if (const char *err = _append_padded(formatted, _pad_number(str, min_chars, pad_with_zeroes, left_justified), min_chars))
					return err;
				++value_index;
				in_format = false;
			} break;

			case 'f': {
				if (value_index >= p_values.size())
					return "not enough arguments for format string";
				if (!_is_number(p_values[value_index]))
					return "a number is required";

				double value = p_values[value_index];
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
				++value_index;
				in_format = false;
			} break;

			case 's': {
				if (value_index >= p_values.size())
					return "not enough arguments for format string";

				String str = p_values[value_index];
				if (const char *err = _append_padded(formatted, _pad_spaces(str, min_chars, left_justified), min_chars))
					return err;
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
