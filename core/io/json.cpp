/*************************************************************************/
/*  json.cpp                                                             */
/*************************************************************************/
#include "core/io/json.h"

#include <charconv>
#include <cmath>

const char *JSON::tk_name[TK_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"identifier",
	"string",
	"number",
	"':'",
	"','",
	"EOF"
};

/* Writing ------------------------------------------------------------------ */

// Printing runs twice over the value: once counting the code points, once
// writing them into a String made at that exact size. A text grown as it is
// written would move (and on first touch fault in) about twice its final
// size of memory, which cost more than the whole second walk.

// Counts what is printed.
struct _JSONCountSink {
	int64_t count = 0;
	void put(CharType) { count++; }
	void put_ascii(const char *, int p_len) { count += p_len; }
	void put_text(const String &p_text) { count += p_text.length(); }
};

// Writes what is printed into a block counted beforehand. The end is still
// checked: a shared container changed by another thread between the two
// walks (a race of the caller's) must not make the writer run past it.
struct _JSONWriteSink {
	CharType *w;
	CharType *end;
	void put(CharType p_c) {
		if (w < end)
			*w++ = p_c;
	}
	void put_ascii(const char *p_text, int p_len) {
		for (int i = 0; i < p_len; i++)
			put(CharType(p_text[i]));
	}
	void put_text(const String &p_text) {
		const CharType *c = p_text.c_str();
		for (int i = 0; i < p_text.length(); i++)
			put(c[i]);
	}
};

// Backslash, quote, and the control codes 8, 12, 10, 13, 9 escaped; every
// other code point (other control codes included) written as it is, except
// NUL: the reader takes a raw NUL for the end of the text, so one written
// raw would lose everything after it; it is written as \u0000, which reads
// back as the same code point.
template <class S>
static void _json_put_quoted(const String &p_text, S &r_sink) {
	r_sink.put('"');
	const CharType *c = p_text.c_str();
	const int len = p_text.length();
	for (int i = 0; i < len; i++) {
		CharType e;
		switch (c[i]) {
			case 0:
				r_sink.put_ascii("\\u0000", 6);
				continue;
			case '\\': e = '\\'; break;
			case '"': e = '"'; break;
			case 8: e = 'b'; break;
			case 12: e = 'f'; break;
			case 10: e = 'n'; break;
			case 13: e = 'r'; break;
			case 9: e = 't'; break;
			default:
				r_sink.put(c[i]);
				continue;
		}
		r_sink.put('\\');
		r_sink.put(e);
	}
	r_sink.put('"');
}

// The text rtos gives ("%lf" with trailing zeros and a bare point removed),
// made without a String of its own. std::to_chars with a precision writes
// what printf writes for the same conversion, only faster; values it does not
// cover in that form (inf, nan) go through rtos itself.
template <class S>
static void _json_put_real(double p_value, S &r_sink) {
	if (!std::isfinite(p_value)) {
		r_sink.put_text(rtos(p_value));
		return;
	}
	char buf[400]; // a sign, 309 integer digits, a point and 6 decimals
	const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), p_value, std::chars_format::fixed, 6);
	if (r.ec != std::errc()) {
		r_sink.put_text(rtos(p_value));
		return;
	}
	int len = int(r.ptr - buf);
	while (len > 1 && buf[len - 1] == '0')
		len--;
	if (buf[len - 1] == '.')
		len--;
	r_sink.put_ascii(buf, len);
}

template <class S>
static void _json_put_int(int64_t p_value, S &r_sink) {
	char buf[24];
	const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), p_value);
	r_sink.put_ascii(buf, int(r.ptr - buf));
}

// The containers being printed on this thread, innermost first (frames on
// the C stack). Only a shared container can hold itself; when one is met
// again inside itself it is written as null, since JSON has no way to
// refer back and the text would otherwise never end.
struct _JSONPrintFrame {
	const Array *array;
	const Dictionary *dict;
	const _JSONPrintFrame *up;
};
static thread_local const _JSONPrintFrame *_json_print_top = nullptr;

static bool _json_printing(const Array *p_array, const Dictionary *p_dict) {
	for (const _JSONPrintFrame *f = _json_print_top; f; f = f->up) {
		if (p_array && f->array && *f->array == *p_array)
			return true;
		if (p_dict && f->dict && *f->dict == *p_dict)
			return true;
	}
	return false;
}

template <class S>
static void _json_put_var(const Variant &p_var, S &r_sink) {
	switch (p_var.get_type()) {
		case Variant::NIL:
			r_sink.put_ascii("null", 4);
			return;
		case Variant::BOOL:
			if (p_var.operator bool())
				r_sink.put_ascii("true", 4);
			else
				r_sink.put_ascii("false", 5);
			return;
		case Variant::INT:
			_json_put_int(p_var.operator int64_t(), r_sink);
			return;
		case Variant::REAL:
			_json_put_real(p_var.operator double(), r_sink);
			return;
		case Variant::INT_ARRAY: {
			DVector<int> a = p_var;
			DVector<int>::Read r = a.read();
			r_sink.put('[');
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					r_sink.put_ascii(", ", 2);
				_json_put_int(r[i], r_sink);
			}
			r_sink.put(']');
			return;
		}
		case Variant::REAL_ARRAY: {
			DVector<float> a = p_var;
			DVector<float>::Read r = a.read();
			r_sink.put('[');
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					r_sink.put_ascii(", ", 2);
				_json_put_real(r[i], r_sink);
			}
			r_sink.put(']');
			return;
		}
		case Variant::STRING_ARRAY: {
			DVector<String> a = p_var;
			DVector<String>::Read r = a.read();
			r_sink.put('[');
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					r_sink.put_ascii(", ", 2);
				_json_put_quoted(r[i], r_sink);
			}
			r_sink.put(']');
			return;
		}
		case Variant::ARRAY: {
			// Read only through a const handle: a writable access would give
			// this copy of an unshared array an element copy of its own.
			const Array a = p_var;
			if (_json_printing(&a, nullptr)) {
				r_sink.put_ascii("null", 4);
				return;
			}
			_JSONPrintFrame frame = { &a, nullptr, _json_print_top };
			_json_print_top = &frame;

			r_sink.put('[');
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					r_sink.put_ascii(", ", 2);
				_json_put_var(a[i], r_sink);
			}
			r_sink.put(']');

			_json_print_top = frame.up;
			return;
		}
		case Variant::DICTIONARY: {
			// Const for the same reason: a writable lookup clones the body.
			const Dictionary d = p_var;
			if (_json_printing(nullptr, &d)) {
				r_sink.put_ascii("null", 4);
				return;
			}
			_JSONPrintFrame frame = { nullptr, &d, _json_print_top };
			_json_print_top = &frame;

			// next() walks the keys in the order of the key list.
			r_sink.put('{');
			bool first = true;
			for (const Variant *key = d.next(nullptr); key; key = d.next(key)) {
				if (!first)
					r_sink.put_ascii(", ", 2);
				first = false;
				_json_put_quoted(*key, r_sink);
				r_sink.put(':');
				_json_put_var(d[*key], r_sink);
			}
			r_sink.put('}');

			_json_print_top = frame.up;
			return;
		}
		default:
			_json_put_quoted(p_var, r_sink);
			return;
	}
}

String JSON::_print_var(const Variant &p_var) {
	_JSONCountSink counter;
	_json_put_var(p_var, counter);
	// A String holds fewer than 2^31 code points with its terminator.
	ERR_FAIL_COND_V(counter.count >= INT32_MAX, String());

	String s;
	if (counter.count == 0 || s.resize(int(counter.count) + 1) != OK)
		return s;
	_JSONWriteSink writer = { &s[0], &s[0] + counter.count };
	_json_put_var(p_var, writer);
	*writer.w = 0; // short only after such a race: then the text ends early
	return s;
}

String JSON::print(const Dictionary &p_dict) {
	return _print_var(p_dict);
}

/* Tokens ------------------------------------------------------------------- */

static inline bool _json_is_ascii_letter(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads a quoted string; idx is on the opening quote and ends after the
// closing one. Never reads past the terminating NUL. A first pass checks the
// text and counts its code points, so the String is allocated once and
// filled by the second (an escaped NUL stays in the text as a code point).
static Error _json_read_string(const CharType *p_str, int &idx, String &r_text, int &line, String &r_err_str) {
	const int begin = idx + 1;
	int count = 0;
	bool escaped = false;
	int i = begin;
	while (true) {
		CharType c = p_str[i];
		if (c == 0) {
			r_err_str = "Unterminated String";
			return ERR_PARSE_ERROR;
		} else if (c == '"') {
			break;
		} else if (c == '\\') {
			escaped = true;
			i++;
			switch (p_str[i]) {
				case 0:
					r_err_str = "Unterminated String";
					return ERR_PARSE_ERROR;
				case 'b':
				case 't':
				case 'n':
				case 'f':
				case 'r':
				case '"':
				case '\\':
				case '/':
					break;
				case 'u': {
					// Four hex digits, one 16-bit code; surrogates stay apart.
					for (int j = 1; j <= 4; j++) {
						CharType h = p_str[i + j];
						if (h == 0) {
							r_err_str = "Unterminated String";
							return ERR_PARSE_ERROR;
						}
						if (hex_digit_value(h) < 0) {
							r_err_str = "Malformed hex constant in string";
							return ERR_PARSE_ERROR;
						}
					}
					i += 4;
				} break;
				default: {
					r_err_str = "Invalid escape sequence";
					return ERR_PARSE_ERROR;
				}
			}
		} else if (c == '\n') {
			line++; // a raw line feed stays in the text
		}
		count++;
		i++;
	}
	const int end = i;
	idx = end + 1;

	String str;
	if (count > 0 && str.resize(count + 1) == OK) {
		CharType *w = &str[0];
		if (!escaped) {
			memcpy(w, p_str + begin, count * sizeof(CharType));
		} else {
			int o = 0;
			for (int k = begin; k < end; k++) {
				CharType c = p_str[k];
				if (c == '\\') {
					k++;
					switch (p_str[k]) {
						case 'b': c = 8; break;
						case 't': c = 9; break;
						case 'n': c = 10; break;
						case 'f': c = 12; break;
						case 'r': c = 13; break;
						case 'u': {
							c = 0;
							for (int j = 1; j <= 4; j++)
								c = (c << 4) | hex_digit_value(p_str[k + j]);
							k += 4;
						} break;
						default: c = p_str[k]; break; // '"', '\\', '/'
					}
				}
				w[o++] = c;
			}
		}
		w[count] = 0;
	}
	r_text = str;
	return OK;
}

// Reads the number at p_str when it is simple enough to compute exactly
// here: a mantissa of at most 19 digits whose integer value fits in 53 bits
// and a decimal scale within 22, so that one multiplication or division by
// an exact power of ten rounds once, as the full reader (String::to_double)
// does. Then r_len is the count of code points read, which is what the full
// reader would read too. False, with nothing set, for every other number
// (and for a "-" without digits), which the full reader then takes.
static bool _json_read_simple_number(const CharType *p_str, int &r_len, double &r_value) {
	static const double pow10[23] = {
		1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
		1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22
	};
	int i = 0;
	const bool negative = p_str[0] == '-';
	if (negative)
		i++;
	uint64_t mantissa = 0;
	int digits = 0;
	int decimals = 0;
	bool point = false;
	for (;; i++) {
		const CharType c = p_str[i];
		if (c >= '0' && c <= '9') {
			if (++digits > 19)
				return false;
			mantissa = mantissa * 10 + uint64_t(c - '0');
			if (point)
				decimals++;
		} else if (c == '.' && !point) {
			point = true;
		} else {
			break;
		}
	}
	if (digits == 0)
		return false;

	int exponent = 0;
	if (p_str[i] == 'e' || p_str[i] == 'E') {
		int j = i + 1;
		bool exp_negative = false;
		if (p_str[j] == '-' || p_str[j] == '+') {
			exp_negative = p_str[j] == '-';
			j++;
		}
		if (p_str[j] >= '0' && p_str[j] <= '9') {
			for (int n = 0; p_str[j] >= '0' && p_str[j] <= '9'; j++, n++) {
				if (n >= 3)
					return false; // large exponents: the full reader's case
				exponent = exponent * 10 + int(p_str[j] - '0');
			}
			if (exp_negative)
				exponent = -exponent;
			i = j;
		} // an 'e' without digits is not part of the number
	}

	if (mantissa > (uint64_t(1) << 53))
		return false;
	const int scale = exponent - decimals;
	if (scale < -22 || scale > 22)
		return false;
	double value = double(mantissa);
	if (scale >= 0)
		value *= pow10[scale];
	else
		value /= pow10[-scale];
	r_value = negative ? -value : value;
	r_len = i;
	return true;
}

Error JSON::_get_token(const CharType *p_str, int &idx, int p_len, Token &r_token, int &line, String &r_err_str) {
	while (true) {
		CharType c = p_str[idx];
		switch (c) {
			case 0:
				r_token.type = TK_EOF; // the position stays on the NUL
				return OK;
			case '\n':
				line++;
				idx++;
				continue;
			case '{':
				r_token.type = TK_CURLY_BRACKET_OPEN;
				idx++;
				return OK;
			case '}':
				r_token.type = TK_CURLY_BRACKET_CLOSE;
				idx++;
				return OK;
			case '[':
				r_token.type = TK_BRACKET_OPEN;
				idx++;
				return OK;
			case ']':
				r_token.type = TK_BRACKET_CLOSE;
				idx++;
				return OK;
			case ':':
				r_token.type = TK_COLON;
				idx++;
				return OK;
			case ',':
				r_token.type = TK_COMMA;
				idx++;
				return OK;
			case '"': {
				String text;
				Error err = _json_read_string(p_str, idx, text, line, r_err_str);
				if (err)
					return err;
				r_token.type = TK_STRING;
				r_token.value = text;
				return OK;
			}
			default:
				break;
		}

		if (c <= 32) {
			idx++; // space, tab, carriage return, other control codes
			continue;
		}

		if (c == '-' || (c >= '0' && c <= '9')) {
			// A lone '-' reads as 0 and does not move: the reader then fails
			// on the token after the value.
			int len = 0;
			double number = 0;
			if (!_json_read_simple_number(&p_str[idx], len, number)) {
				const CharType *end = nullptr;
				number = String::to_double(&p_str[idx], &end);
				len = int(end - &p_str[idx]);
			}
			idx += len;
			r_token.type = TK_NUMBER;
			r_token.value = number;
			return OK;
		}

		if (_json_is_ascii_letter(c)) {
			int len = 1;
			while (_json_is_ascii_letter(p_str[idx + len]))
				len++;
			// The three literals share one String each instead of a new one
			// per token.
			static const String s_true = "true", s_false = "false", s_null = "null";
			const CharType *id = &p_str[idx];
			if (len == 4 && id[0] == 't' && id[1] == 'r' && id[2] == 'u' && id[3] == 'e')
				r_token.value = s_true;
			else if (len == 5 && id[0] == 'f' && id[1] == 'a' && id[2] == 'l' && id[3] == 's' && id[4] == 'e')
				r_token.value = s_false;
			else if (len == 4 && id[0] == 'n' && id[1] == 'u' && id[2] == 'l' && id[3] == 'l')
				r_token.value = s_null;
			else
				r_token.value = String(id, len);
			idx += len;
			r_token.type = TK_IDENTIFIER;
			return OK;
		}

		r_err_str = "Unexpected character.";
		return ERR_PARSE_ERROR;
	}
}

/* Reader ------------------------------------------------------------------- */

Error JSON::_parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth) {
	if (token.type == TK_CURLY_BRACKET_OPEN || token.type == TK_BRACKET_OPEN) {
		// Each level descends once on the C stack: cap it, so that hostile
		// input cannot overflow the stack.
		if (p_depth >= MAX_DEPTH) {
			r_err_str = "Too deeply nested.";
			return ERR_PARSE_ERROR;
		}
		if (token.type == TK_CURLY_BRACKET_OPEN) {
			Dictionary d;
			Error err = _parse_object(d, p_str, index, p_len, line, r_err_str, p_depth + 1);
			if (err)
				return err;
			value = d;
		} else {
			Array a;
			Error err = _parse_array(a, p_str, index, p_len, line, r_err_str, p_depth + 1);
			if (err)
				return err;
			value = a;
		}
		return OK;
	}

	switch (token.type) {
		case TK_IDENTIFIER: {
			String id = token.value;
			if (id == "true")
				value = true;
			else if (id == "false")
				value = false;
			else if (id == "null")
				value = Variant();
			else {
				r_err_str = "Expected 'true','false' or 'null', got '" + id + "'.";
				return ERR_PARSE_ERROR;
			}
			return OK;
		}
		case TK_NUMBER:
		case TK_STRING:
			value = token.value;
			return OK;
		default:
			r_err_str = "Expected value, got " + String(tk_name[token.type]) + ".";
			return ERR_PARSE_ERROR;
	}
}

Error JSON::_parse_array(Array &array, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth) {
	Token token;
	bool need_comma = false;

	while (index < p_len) {
		Error err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err)
			return err;

		if (token.type == TK_BRACKET_CLOSE)
			return OK;

		if (need_comma) {
			if (token.type != TK_COMMA) {
				r_err_str = "Expected ','";
				return ERR_PARSE_ERROR;
			}
			need_comma = false;
			continue;
		}

		Variant v;
		err = _parse_value(v, token, p_str, index, p_len, line, r_err_str, p_depth);
		if (err)
			return err;
		array.push_back(v);
		need_comma = true;
	}

	return OK; // the text ended inside the array: keep what was read
}

Error JSON::_parse_object(Dictionary &object, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth) {
	Token token;
	bool at_key = true;
	bool need_comma = false;
	String key;

	while (index < p_len) {
		Error err;
		if (at_key) {
			err = _get_token(p_str, index, p_len, token, line, r_err_str);
			if (err)
				return err;

			if (token.type == TK_CURLY_BRACKET_CLOSE)
				return OK;

			if (need_comma) {
				if (token.type != TK_COMMA) {
					r_err_str = "Expected '}' or ','";
					return ERR_PARSE_ERROR;
				}
				need_comma = false;
				continue;
			}

			if (token.type != TK_STRING) {
				r_err_str = "Expected key";
				return ERR_PARSE_ERROR;
			}
			key = token.value;

			err = _get_token(p_str, index, p_len, token, line, r_err_str);
			if (err)
				return err;
			if (token.type != TK_COLON) {
				r_err_str = "Expected ':'";
				return ERR_PARSE_ERROR;
			}
			at_key = false;
		} else {
			err = _get_token(p_str, index, p_len, token, line, r_err_str);
			if (err)
				return err;

			Variant v;
			err = _parse_value(v, token, p_str, index, p_len, line, r_err_str, p_depth);
			if (err)
				return err;
			object[key] = v; // a repeated key replaces the earlier value
			need_comma = true;
			at_key = true;
		}
	}

	return OK; // the text ended inside the object: keep what was read
}

Error JSON::parse(const String &p_json, Dictionary &r_ret, String &r_err_str, int &r_err_line) {
	const CharType *str = p_json.c_str();
	int idx = 0;
	int len = p_json.length();
	Token token;
	r_err_line = 0;

	Error err = _get_token(str, idx, len, token, r_err_line, r_err_str);
	if (err)
		return err;

	if (token.type != TK_CURLY_BRACKET_OPEN) {
		r_err_str = "Expected '{'";
		return ERR_PARSE_ERROR;
	}

	return _parse_object(r_ret, str, idx, len, r_err_line, r_err_str, 1);
}
