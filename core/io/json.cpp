/*************************************************************************/
/*  json.cpp                                                             */
/*************************************************************************/
#include "core/io/json.h"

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

// Backslash, quote, and the control codes 8, 12, 10, 13, 9 escaped; every
// other code point (other control codes included) written as it is.
static String _json_escape(const String &p_text) {
	String s;
	const CharType *c = p_text.c_str();
	for (int i = 0; c[i]; i++) {
		switch (c[i]) {
			case '\\': s += "\\\\"; break;
			case '"': s += "\\\""; break;
			case 8: s += "\\b"; break;
			case 12: s += "\\f"; break;
			case 10: s += "\\n"; break;
			case 13: s += "\\r"; break;
			case 9: s += "\\t"; break;
			default: s += c[i]; break;
		}
	}
	return s;
}

static String _json_quote(const String &p_text) {
	return "\"" + _json_escape(p_text) + "\"";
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

String JSON::_print_var(const Variant &p_var) {
	switch (p_var.get_type()) {
		case Variant::NIL:
			return "null";
		case Variant::BOOL:
			return p_var.operator bool() ? "true" : "false";
		case Variant::INT:
			return itos(p_var.operator int64_t());
		case Variant::REAL:
			return rtos(p_var.operator double());
		case Variant::INT_ARRAY: {
			DVector<int> a = p_var;
			DVector<int>::Read r = a.read();
			String s = "[";
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					s += ", ";
				s += itos(r[i]);
			}
			return s + "]";
		}
		case Variant::REAL_ARRAY: {
			DVector<float> a = p_var;
			DVector<float>::Read r = a.read();
			String s = "[";
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					s += ", ";
				s += rtos(r[i]);
			}
			return s + "]";
		}
		case Variant::STRING_ARRAY: {
			DVector<String> a = p_var;
			DVector<String>::Read r = a.read();
			String s = "[";
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					s += ", ";
				s += _json_quote(r[i]);
			}
			return s + "]";
		}
		case Variant::ARRAY: {
			Array a = p_var;
			if (_json_printing(&a, nullptr))
				return "null";
			_JSONPrintFrame frame = { &a, nullptr, _json_print_top };
			_json_print_top = &frame;

			String s = "[";
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					s += ", ";
				s += _print_var(a[i]);
			}

			_json_print_top = frame.up;
			return s + "]";
		}
		case Variant::DICTIONARY: {
			Dictionary d = p_var;
			if (_json_printing(nullptr, &d))
				return "null";
			_JSONPrintFrame frame = { nullptr, &d, _json_print_top };
			_json_print_top = &frame;

			String s = "{";
			List<Variant> keys;
			d.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				if (E != keys.front())
					s += ", ";
				s += _json_quote(E->get());
				s += ":";
				s += _print_var(d[E->get()]);
			}

			_json_print_top = frame.up;
			return s + "}";
		}
		default:
			return _json_quote(p_var);
	}
}

String JSON::print(const Dictionary &p_dict) {
	return _print_var(p_dict);
}

/* Tokens ------------------------------------------------------------------- */

static inline bool _is_ascii_letter(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads a quoted string; idx is on the opening quote and ends after the
// closing one. Never reads past the terminating NUL.
static Error _read_string(const CharType *p_str, int &idx, String &r_text, int &line, String &r_err_str) {
	idx++;
	String str;
	while (true) {
		CharType c = p_str[idx];
		if (c == 0) {
			r_err_str = "Unterminated String";
			return ERR_PARSE_ERROR;
		} else if (c == '"') {
			idx++;
			break;
		} else if (c == '\\') {
			idx++;
			CharType next = p_str[idx];
			if (next == 0) {
				r_err_str = "Unterminated String";
				return ERR_PARSE_ERROR;
			}
			CharType res = 0;
			switch (next) {
				case 'b': res = 8; break;
				case 't': res = 9; break;
				case 'n': res = 10; break;
				case 'f': res = 12; break;
				case 'r': res = 13; break;
				case '"':
				case '\\':
				case '/': res = next; break;
				case 'u': {
					// Four hex digits, one 16-bit code; surrogates stay apart.
					for (int j = 1; j <= 4; j++) {
						CharType h = p_str[idx + j];
						if (h == 0) {
							r_err_str = "Unterminated String";
							return ERR_PARSE_ERROR;
						}
						const int digit = hex_digit_value(h);
						if (digit < 0) {
							r_err_str = "Malformed hex constant in string";
							return ERR_PARSE_ERROR;
						}
						res = (res << 4) | digit;
					}
					idx += 4;
				} break;
				default: {
					r_err_str = "Invalid escape sequence";
					return ERR_PARSE_ERROR;
				}
			}
			str += res;
		} else {
			if (c == '\n')
				line++; // a raw line feed stays in the text
			str += c;
		}
		idx++;
	}
	r_text = str;
	return OK;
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
				Error err = _read_string(p_str, idx, text, line, r_err_str);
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
			const CharType *end = nullptr;
			double number = String::to_double(&p_str[idx], &end);
			idx += (int)(end - &p_str[idx]);
			r_token.type = TK_NUMBER;
			r_token.value = number;
			return OK;
		}

		if (_is_ascii_letter(c)) {
			String id;
			while (_is_ascii_letter(p_str[idx])) {
				id += p_str[idx];
				idx++;
			}
			r_token.type = TK_IDENTIFIER;
			r_token.value = id;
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
