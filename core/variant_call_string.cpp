/*************************************************************************/
/*  variant_call_string.cpp                                              */
/*************************************************************************/

// The 49 built-in methods of String values.
//
// Each handler applies one String operation to the String held in the
// called value's payload and returns a new value: no String method changes
// the String it is called on. Arguments arrive already counted (see
// variant_call.h) and are converted here to their declared types, so a float
// passed for an int is truncated and any value passed for a String is used in
// its text form.
//
// Index:
//   handlers ........ comparison, cutting, search, case, paths, hashing,
//                     escapes, validation, numbers (registration order)
//   registration .... register_string_methods, one line per method

#include "core/variant_call.h"

namespace {

// Returns a reference into the payload, not a copy, so p_self must hold a String and must outlive
// the use. The const keeps handlers from calling a String method that edits in place.
inline const String &self_string(Variant &p_self) {
	return _VariantCall::_in_place<String>(p_self);
}

} // namespace

// ---- Handlers ----------------------------------------------------------------

static void _call_String_casecmp_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The result is -1, 0 or 1, and the cast stores it as a plain int. Character codes decide, so
	// "B" against "a" gives -1 (66 is below 97), whereas nocasecmp_to gives 1 for the same pair.
	r_ret = (int)self_string(p_self).casecmp_to(String(*p_args[0]));
}
static void _call_String_nocasecmp_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = (int)self_string(p_self).nocasecmp_to(String(*p_args[0]));
}
static void _call_String_length(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).length();
}
static void _call_String_substr(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// A count that runs past the end is cut to what is there: "hello" from 3 for 10 characters
	// gives "lo".
	r_ret = self_string(p_self).substr(int(*p_args[0]), int(*p_args[1]));
}
static void _call_String_find(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Gives the index of the first match at or after the start position, or -1 when there is none,
	// so 0 is a hit and the result must not be read as a bool.
	r_ret = self_string(p_self).find(String(*p_args[0]), int(*p_args[1]));
}
static void _call_String_find_last(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).find_last(String(*p_args[0]));
}
static void _call_String_findn(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).findn(String(*p_args[0]), int(*p_args[1]));
}
static void _call_String_rfind(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Searches backwards from the start position: in "abcab", looking for "ab" from 2 gives 0, and
	// from the default -1, which stands for the end, gives 3.
	r_ret = self_string(p_self).rfind(String(*p_args[0]), int(*p_args[1]));
}
static void _call_String_rfindn(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).rfindn(String(*p_args[0]), int(*p_args[1]));
}
static void _call_String_match(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The pattern must cover the whole string, with * for a run of characters and ? for a single
	// one: "image.png" matches "*.png" but not "image".
	r_ret = self_string(p_self).match(String(*p_args[0]));
}
static void _call_String_matchn(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).matchn(String(*p_args[0]));
}
static void _call_String_begins_with(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).begins_with(String(*p_args[0]));
}
static void _call_String_replace(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Replaces matches from left to right and goes on after each one, without looking again at the
	// text it put in: "aaa" with "aa" replaced by "b" gives "ba".
	r_ret = self_string(p_self).replace(String(*p_args[0]), String(*p_args[1]));
}
static void _call_String_replacen(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).replacen(String(*p_args[0]), String(*p_args[1]));
}
static void _call_String_insert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// A negative position returns the string unchanged, and one past the end appends.
	r_ret = self_string(p_self).insert(int(*p_args[0]), String(*p_args[1]));
}
static void _call_String_capitalize(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Also turns underscores into spaces, so "some_value" becomes "Some Value"; it does more than
	// raise the first letter.
	r_ret = self_string(p_self).capitalize();
}
static void _call_String_split(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The flag decides whether empty pieces are kept: "a,,b" split at "," gives three strings with
	// true and two with false.
	r_ret = self_string(p_self).split(String(*p_args[0]), bool(*p_args[1]));
}
static void _call_String_split_floats(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Pieces are parsed as numbers with no error for bad text. An empty piece that is kept counts
	// as 0, so "1,,3" gives 1, 0, 3 with true and 1, 3 with false.
	r_ret = self_string(p_self).split_floats(String(*p_args[0]), bool(*p_args[1]));
}
static void _call_String_to_upper(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).to_upper();
}
static void _call_String_to_lower(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).to_lower();
}
static void _call_String_left(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).left(int(*p_args[0]));
}
static void _call_String_right(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The argument is a position counted from the start, not a number of characters from the end:
	// "hello" with 2 gives "llo". Together, left(n) and right(n) make up the whole string for an n
	// inside it.
	r_ret = self_string(p_self).right(int(*p_args[0]));
}
static void _call_String_strip_edges(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Called without arguments, it trims both ends; blanks between words stay.
	r_ret = self_string(p_self).strip_edges();
}
static void _call_String_extension(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).extension();
}
static void _call_String_basename(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Drops only the extension and keeps the directory: "a/b.png" gives "a/b". For the bare file
	// name use get_file, which gives "b.png".
	r_ret = self_string(p_self).basename();
}
static void _call_String_plus_file(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Adds a "/" between the parts only when neither side brings one, so "a" and "a/" joined with
	// "b" both give "a/b".
	r_ret = self_string(p_self).plus_file(String(*p_args[0]));
}
static void _call_String_ord_at(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The character code as a plain int, so "A" gives 65 and not a one-letter string.
	r_ret = (int)self_string(p_self).ord_at(int(*p_args[0]));
}
static void _call_String_hash(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The unsigned hash keeps its 32 bits: from 2^31 up it reads negative.
	r_ret = (unsigned int)self_string(p_self).hash();
}
static void _call_String_md5_text(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The digest as 32 hexadecimal digits; md5_buffer gives the same digest as 16 raw bytes.
	r_ret = self_string(p_self).md5_text();
}
static void _call_String_md5_buffer(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).md5_buffer();
}
static void _call_String_empty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).empty();
}
static void _call_String_is_abs_path(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).is_abs_path();
}
static void _call_String_is_rel_path(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).is_rel_path();
}
static void _call_String_get_base_dir(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).get_base_dir();
}
static void _call_String_get_file(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).get_file();
}
static void _call_String_xml_escape(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Scripts get the form without quote entities.
	r_ret = self_string(p_self).xml_escape(false);
}
static void _call_String_xml_unescape(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).xml_unescape();
}
static void _call_String_percent_encode(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Works on the UTF-8 bytes, so a character that takes two bytes there becomes two escapes; a
	// space becomes "%20".
	r_ret = self_string(p_self).percent_encode();
}
static void _call_String_percent_decode(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).percent_decode();
}
static void _call_String_is_valid_identifier(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).is_valid_identifier();
}
static void _call_String_is_valid_integer(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Checks the form of the text, not whether the number fits an int. It matters before to_int,
	// which gives 0 for text without digits and so cannot tell "abc" from "0".
	r_ret = self_string(p_self).is_valid_integer();
}
static void _call_String_is_valid_float(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).is_valid_float();
}
static void _call_String_is_valid_html_color(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).is_valid_html_color();
}
static void _call_String_is_valid_ip_address(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).is_valid_ip_address();
}
static void _call_String_to_int(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_string(p_self).to_int();
}
static void _call_String_to_float(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Single precision, widened exactly into the REAL.
	r_ret = self_string(p_self).to_float();
}
static void _call_String_hex_to_int(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Reads the text as base 16: "0xff" gives 255.
	r_ret = self_string(p_self).hex_to_int();
}
static void _call_String_pad_decimals(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Extra decimals are cut, not rounded: "1.999" with 2 gives "1.99", and "2" with 2 gives
	// "2.00".
	r_ret = self_string(p_self).pad_decimals(int(*p_args[0]));
}
static void _call_String_pad_zeros(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Zeros go in front of the integer part only, and decimals do not count: "7.5" with 3 gives
	// "007.5".
	r_ret = self_string(p_self).pad_zeros(int(*p_args[0]));
}

// ---- Registration ------------------------------------------------------------

void _VariantCall::register_string_methods() {
	VCALL_METHOD(STRING, INT, String, casecmp_to, varray(), Arg(Variant::STRING, "str"));
	VCALL_METHOD(STRING, INT, String, nocasecmp_to, varray(), Arg(Variant::STRING, "str"));
	VCALL_METHOD(STRING, INT, String, length, varray());
	VCALL_METHOD(STRING, STRING, String, substr, varray(), Arg(Variant::INT, "from"), Arg(Variant::INT, "chars"));
	// A single default belongs to the last argument, so from may be left out and is then 0, while
	// str must be given.
	VCALL_METHOD(STRING, INT, String, find, varray(0), Arg(Variant::STRING, "str"), Arg(Variant::INT, "from"));
	VCALL_METHOD(STRING, INT, String, find_last, varray(), Arg(Variant::STRING, "str"));
	VCALL_METHOD(STRING, INT, String, findn, varray(0), Arg(Variant::STRING, "str"), Arg(Variant::INT, "from"));
	// The backward searches default to -1, the end of the string; a default of 0 would only test
	// the match at the very start.
	VCALL_METHOD(STRING, INT, String, rfind, varray(-1), Arg(Variant::STRING, "str"), Arg(Variant::INT, "from"));
	VCALL_METHOD(STRING, INT, String, rfindn, varray(-1), Arg(Variant::STRING, "str"), Arg(Variant::INT, "from"));
	VCALL_METHOD(STRING, BOOL, String, match, varray(), Arg(Variant::STRING, "wildcard"));
	VCALL_METHOD(STRING, BOOL, String, matchn, varray(), Arg(Variant::STRING, "wildcard"));
	VCALL_METHOD(STRING, BOOL, String, begins_with, varray(), Arg(Variant::STRING, "string"));
	VCALL_METHOD(STRING, STRING, String, replace, varray(), Arg(Variant::STRING, "key"), Arg(Variant::STRING, "with"));
	VCALL_METHOD(STRING, STRING, String, replacen, varray(), Arg(Variant::STRING, "key"), Arg(Variant::STRING, "with"));
	// The position comes first and the text second, in the order the handler reads p_args.
	VCALL_METHOD(STRING, STRING, String, insert, varray(), Arg(Variant::INT, "at_pos"), Arg(Variant::STRING, "string"));
	VCALL_METHOD(STRING, STRING, String, capitalize, varray());
	// Empty pieces are kept unless the caller passes false, and the same default applies to
	// split_floats.
	VCALL_METHOD(STRING, STRING_ARRAY, String, split, varray(true), Arg(Variant::STRING, "splitter"), Arg(Variant::BOOL, "allow_empty"));
	VCALL_METHOD(STRING, REAL_ARRAY, String, split_floats, varray(true), Arg(Variant::STRING, "splitter"), Arg(Variant::BOOL, "allow_empty"));
	VCALL_METHOD(STRING, STRING, String, to_upper, varray());
	VCALL_METHOD(STRING, STRING, String, to_lower, varray());
	VCALL_METHOD(STRING, STRING, String, left, varray(), Arg(Variant::INT, "pos"));
	VCALL_METHOD(STRING, STRING, String, right, varray(), Arg(Variant::INT, "pos"));
	VCALL_METHOD(STRING, STRING, String, strip_edges, varray());
	VCALL_METHOD(STRING, STRING, String, extension, varray());
	VCALL_METHOD(STRING, STRING, String, basename, varray());
	VCALL_METHOD(STRING, STRING, String, plus_file, varray(), Arg(Variant::STRING, "file"));
	VCALL_METHOD(STRING, INT, String, ord_at, varray(), Arg(Variant::INT, "idx"));
	VCALL_METHOD(STRING, INT, String, hash, varray());
	VCALL_METHOD(STRING, STRING, String, md5_text, varray());
	VCALL_METHOD(STRING, RAW_ARRAY, String, md5_buffer, varray());
	VCALL_METHOD(STRING, BOOL, String, empty, varray());
	VCALL_METHOD(STRING, BOOL, String, is_abs_path, varray());
	VCALL_METHOD(STRING, BOOL, String, is_rel_path, varray());
	VCALL_METHOD(STRING, STRING, String, get_base_dir, varray());
	VCALL_METHOD(STRING, STRING, String, get_file, varray());
	// No argument is declared because the handler fixes the quote choice itself; offering it to
	// scripts would need a change in both places.
	VCALL_METHOD(STRING, STRING, String, xml_escape, varray());
	VCALL_METHOD(STRING, STRING, String, xml_unescape, varray());
	VCALL_METHOD(STRING, STRING, String, percent_encode, varray());
	VCALL_METHOD(STRING, STRING, String, percent_decode, varray());
	VCALL_METHOD(STRING, BOOL, String, is_valid_identifier, varray());
	VCALL_METHOD(STRING, BOOL, String, is_valid_integer, varray());
	VCALL_METHOD(STRING, BOOL, String, is_valid_float, varray());
	VCALL_METHOD(STRING, BOOL, String, is_valid_html_color, varray());
	VCALL_METHOD(STRING, BOOL, String, is_valid_ip_address, varray());
	VCALL_METHOD(STRING, INT, String, to_int, varray());
	// Declared REAL, unlike the INT of to_int and hex_to_int on either side, to match the float
	// the handler stores.
	VCALL_METHOD(STRING, REAL, String, to_float, varray());
	VCALL_METHOD(STRING, INT, String, hex_to_int, varray());
	VCALL_METHOD(STRING, STRING, String, pad_decimals, varray(), Arg(Variant::INT, "digits"));
	VCALL_METHOD(STRING, STRING, String, pad_zeros, varray(), Arg(Variant::INT, "digits"));
}
