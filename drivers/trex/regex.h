/*************************************************************************/
/*  regex.h                                                              */
/*************************************************************************/
#ifndef VARLO_DRIVERS_TREX_REGEX_H
#define VARLO_DRIVERS_TREX_REGEX_H

// Script-facing regular expressions: compile a pattern once, search texts
// for it, read the captures of the last search. Positions and lengths count
// the String's 32-bit characters, which the engine (drivers/trex) works on
// directly.
//
// The search range ends at the text's length by default. It used to run one
// character further, over the String's terminating NUL, so that "c$" could
// never match at the end of "abc"; the NUL is not part of the text and no
// search looks at it.

#include "core/dvector.h"
#include "core/list.h"
#include "core/reference.h"
#include "core/ustring.h"

class TRex;

class RegEx : public Reference {
	OBJ_TYPE(RegEx, Reference);

	String text; // of the last search; capture positions refer to it
	TRex *exp = nullptr; // owned; null: nothing compiled

	// Script forms.
	int _bind_find(const String &p_text, int p_start = 0, int p_end = -1);
	DVector<String> _bind_get_captures() const;

protected:
	static void _bind_methods();

public:
	// Frees any compiled expression, then compiles p_pattern; FAILED (with
	// a failed check) when the engine rejects it.
	Error compile(const String &p_pattern);
	// Whether an expression is compiled.
	bool is_valid() const;
	// Frees the compiled expression.
	void clear();
	// Searches characters [p_start, p_end) of p_text (p_end -1: to its
	// length; an end past the length stops at it) for the first match;
	// r_start and r_end get its bounds (r_start -1 when there is none) and
	// p_captures, when given, gets the text of every capture appended.
	bool find(const String &p_text, int &r_start, int &r_end, List<String> *p_captures = nullptr, int p_start = 0, int p_end = -1);
	// The search of find without its bounds.
	bool match(const String &p_text, List<String> *p_captures = nullptr, int p_start = 0, int p_end = -1);
	// Captures of the compiled expression, 0 being the whole match; -1
	// when nothing is compiled.
	int get_capture_count() const;
	// Start (in characters of the last searched text) and length of a
	// capture of the last search.
	Error get_capture_limits(int p_capture, int &r_start, int &r_len) const;
	// The text of a capture of the last search; "" for an empty capture.
	String get_capture(int p_index) const;

	RegEx();
	// Constructs, then compiles p_pattern.
	RegEx(const String &p_pattern);
	~RegEx();
};

#endif // VARLO_DRIVERS_TREX_REGEX_H
