/*************************************************************************/
/*  variant_parser.h                                                     */
/*************************************************************************/
#ifndef VARLO_CORE_VARIANT_PARSER_H
#define VARLO_CORE_VARIANT_PARSER_H

// The engine text value syntax: how one Variant is written as the value text
// of a settings line ("engine.cfg", "override.cfg", ConfigFile) and read
// back. One copy serves the settings store and the configuration files.
//
//   true false nil          booleans and NIL (read ignoring case)
//   12 -3                   INT
//   2.0 1e-07 -0.0 inf nan  REAL: always a point, an exponent or a word, so
//                           it never reads back as an INT
//   "text"                  STRING, XML-escaped with this engine's swapped
//                           &gt;/&lt; pair and &quot; for a quote
//   #aarrggbb               COLOR
//   img(rgba, 0, 2, 1, A0B1...)   IMAGE (format, mipmaps, width, height, hex)
//   key(A, CS) mbutton(0, 1) jbutton(0, 2) jaxis(0, 1)   INPUT_EVENT
//   [a, b] {k:v, k2:v2}     ARRAY and typed arrays, DICTIONARY
//   1, 2   1, 2, 3          read as VECTOR2 / VECTOR3 (top level only)
//
// Reading never throws and never recurses past VARIANT_TEXT_MAX_DEPTH nested
// containers: a deeper text is reported and reads as NIL, so hostile files
// cannot exhaust the stack. Writing stops at the same depth, which also ends
// a shared container that holds itself.
//
// The reader of the script language's constructor form (var2str's output,
// Variant::get_construct_string) lives here too: both readers share the
// number reading and the depth cap.

#include "core/variant.h"
#include "core/vector.h"

// Deepest nesting of containers read or written; far above any settings
// file, far below what the stack can hold (even with sanitizers).
static const int VARIANT_TEXT_MAX_DEPTH = 128;

// The value's text in the engine text value syntax.
String _encode_variant(const Variant &p_variant);
// The value read from p_string; NIL (or an empty Image) after a report on
// malformed text, NIL without one for a text that matches no form.
Variant _decode_variant(const String &p_string);
// Cuts the next element of the array or dictionary text p_str starting at
// r_pos, whose closing bracket or brace is at p_close, and moves r_pos past it
// and past the separators behind it. p_dictionary_key makes ":" end the
// element too, so that bare keys (numbers, words) stay apart from their
// values. An unclosed element is reported, gives "" and leaves r_pos alone.
String _get_chunk(const String &p_str, int &r_pos, int p_close, bool p_dictionary_key = false);
// The comma-separated parameters of the first parenthesised group of
// p_string, not stripped; "()" gives one empty parameter.
Vector<String> _decode_params(const String &p_string);

// Reads the constructor form that Variant::get_construct_string writes into
// r_value. Object("...") is handed to p_obj_construct (refused without one).
// Returns false, with a report and r_value NIL, on malformed text.
bool _decode_construct_string(const String &p_string, Variant &r_value, Variant::ObjectConstruct p_obj_construct = nullptr, void *p_construct_ud = nullptr);

#endif // VARLO_CORE_VARIANT_PARSER_H
