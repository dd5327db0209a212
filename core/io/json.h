/*************************************************************************/
/*  json.h                                                               */
/*************************************************************************/
#ifndef VARLO_CORE_IO_JSON_H
#define VARLO_CORE_IO_JSON_H

// JSON: a Dictionary as one line of JSON text, and JSON text read into a
// Dictionary. No state; static functions only.
//
// Reading: a hand-written tokenizer and a recursive-descent reader whose top
// level must be an object. Members are stored into the target as the
// Dictionary's writing operator[] would store them one by one, keyed by
// their names as STRING; the target is not cleared first, and the members
// read before an error are stored too. Every number reads as REAL. Reaching
// the end of the text inside an object or array ends it successfully with
// what was read.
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
	// The JSON text of one value (recursive).
	static String _print_var(const Variant &p_var);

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

#endif // VARLO_CORE_IO_JSON_H
