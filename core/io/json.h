/*************************************************************************/
/*  json.h                                                               */
/*************************************************************************/
#ifndef JSON_H
#define JSON_H

// JSON: a Dictionary as one line of JSON text, and JSON text read into a
// Dictionary. No state; static functions only.
//
// Reading: a hand-written tokenizer and a recursive-descent reader whose top
// level must be an object. Members are stored into the target as soon as
// each is read (through the Dictionary's writing operator[]), keyed by their
// names as STRING; the target is not cleared first, and the members stored
// before an error stay. Every number reads as REAL. Reaching the end of the
// text inside an object or array ends it successfully with what was read.
// Errors are returned (ERR_PARSE_ERROR, a message and the line, counted
// from 0), never printed.
//
// Writing: "{", pairs `"key":value` joined by ", ", "}"; keys are the
// display text of the key; ARRAY and the int, real and string arrays as
// "[...]"; NIL, BOOL, INT and REAL as JSON literals and numbers; every other
// value as its display text in quotes.

#include "core/dictionary.h"
#include "core/ustring.h"
#include "core/variant.h"

class JSON {
	enum TokenType {
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_IDENTIFIER,
		TK_STRING,
		TK_NUMBER,
		TK_COLON,
		TK_COMMA,
		TK_EOF,
		TK_MAX
	};

	struct Token {
		TokenType type;
		Variant value; // identifier or string text, or the number (REAL)
	};

	// Each token's name in error messages.
	static const char *tk_name[TK_MAX];

	// The JSON text of one value (recursive).
	static String _print_var(const Variant &p_var);

	// Reads the next token from idx; line counts the line feeds passed.
	static Error _get_token(const CharType *p_str, int &idx, int p_len, Token &r_token, int &line, String &r_err_str);
	// Reads the value that begins with token; p_depth counts the enclosing arrays and objects.
	static Error _parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth);
	// Reads the elements after "[" up to "]" (or the end of the text).
	static Error _parse_array(Array &array, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth);
	// Reads the members after "{" up to "}" (or the end of the text).
	static Error _parse_object(Dictionary &object, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth);

public:
	/// Arrays and objects nested deeper than this are refused ("Too deeply nested.").
	enum {
		MAX_DEPTH = 512
	};

	/// The dictionary as JSON text; a shared container met again inside itself prints as null.
	static String print(const Dictionary &p_dict);
	/// Reads a JSON object into r_ret (adding to what it holds); OK or ERR_PARSE_ERROR with r_err_str and r_err_line set.
	static Error parse(const String &p_json, Dictionary &r_ret, String &r_err_str, int &r_err_line);
};

#endif // JSON_H
