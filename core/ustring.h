/*************************************************************************/
/*  ustring.h                                                            */
/*************************************************************************/
#ifndef VARLO_CORE_USTRING_H
#define VARLO_CORE_USTRING_H

// The engine's text type.
//
// String is a copy-on-write array of 32-bit code points (CharType): it derives
// from Vector<CharType> and adds no field (its blocks carry a capacity field,
// see core/vector.h). Invariants:
//   - an empty String holds no block at all;
//   - a non-empty String holds length() + 1 code points, the last one 0, so
//     c_str() is always a terminated text (a static 0 for the empty String);
//   - copies share the block; every write unshares it first (Vector's CoW).
// 8-bit text (const char*) converts byte by byte with each byte sign-extended
// (0xE9 becomes -23); UTF-8 goes only through utf8() and parse_utf8().
// Code points are never validated: any 32-bit value may be stored.
//
// Index:
//   CharString ........ 8-bit byte string (results of utf8() and ascii())
//   StrRange .......... non-owning view of code points
//   String ............ construction, access, comparison, concatenation,
//                       cutting, hashing, UTF-8 / 8-bit conversion, then the
//                       marked block of text operations (numbers, search,
//                       paths, escapes, formatting)
//   free operators .... 8-bit / code point on the left-hand side
//   NoCaseComparator .. ordering by the upper-case mapping

#include "core/typedefs.h"
#include "core/vector.h"

#include <string.h>

// ---- BEGIN text operations: forward declarations ----
class Array;
// ---- END text operations: forward declarations ----

// 8-bit byte string: its bytes followed by a terminating 0 byte; no block
// when empty.
class CharString : public Vector<char> {
public:
	// Number of bytes before the terminator; 0 without a block.
	inline int length() const { return size() ? size() - 1 : 0; }
	// The bytes, terminated; a static "" when empty (never null).
	inline const char *get_data() const { return size() ? ptr() : ""; }
	// For a writer that fills the bytes in place: p_count (> 0) more bytes
	// at the end of the block, left unset, as String::grow_unset gives
	// code points; the first of them, or null (reported) without memory.
	// The caller writes every byte, the terminator last, before any other use.
	char *grow_unset(int p_count) { return _grow_fresh(p_count); }
};

// A pair (first code point, count) pointing into someone else's text.
struct StrRange {
	const CharType *c_str;
	int len;

	StrRange(const CharType *p_c_str = nullptr, int p_len = 0) {
		c_str = p_c_str;
		len = p_len;
	}
};

class String : public Vector<CharType> {
	// Replace the content by the bytes of p_str (sign-extended).
	void _set_from_8bit(const char *p_str);
	// Replace the content by p_str, at most p_clip_to_len code points when
	// that is 0 or more; never reads past the clip length.
	void _set_from_wide(const CharType *p_str, int p_clip_to_len);
	// Writable code points without the unsharing check. Valid only right
	// after a resize() that changed the size and returned OK (a resize that
	// changes the size always unshares the block first).
	inline CharType *_ptrw() { return const_cast<CharType *>(static_cast<const String *>(this)->ptr()); }
	// The append of a text when the block cannot simply grow in place: the
	// first one, one into a shared block, one that needs a larger block.
	String &_append_slow(const String &p_str);
	// The same cases for one code point: grows the block (a block of its
	// own, room for one more) and tells operator+=(CharType) what its tail
	// writes, packed as (code point << 32) | n: the code point at slot
	// n - 1, a 0 at slot n, n + 1 as the count. On failure (reported) those
	// are the values already there, the text unchanged.
	uint64_t _append_room(CharType p_char);
	// Makes room for p_count (> 0) more code points at the end of a block
	// of its own, grown by the appends' rule (_append_block_bytes); the
	// first new slot, or null (reported).
	CharType *_append_grow(int p_count);
	// Vector's block layout with a capacity field: the sharing count at
	// byte 0, the element count at byte 4, the room (in code points,
	// terminator included) at byte 8, the code points from byte 12. These
	// read it from the address of the first code point.
	static inline int *_block_size(const CharType *p_data) {
		return const_cast<int *>(reinterpret_cast<const int *>(p_data) - 2);
	}
	static inline int _block_capacity(const CharType *p_data) {
		return reinterpret_cast<const int *>(p_data)[-1];
	}
	// The block's header (sharing count, count, room; the code points
	// follow), or for an empty String a stand-in (no holder, one slot, no
	// room). Chosen without a branch, so that an append reads the count
	// before it knows whether there is a block: the compiler can then carry
	// the count from one append to the next in a register instead of
	// reading back what the last one stored. Only a failed append writes the
	// stand-in, the values it holds.
	static int _no_block[4];
	inline int *_header() const {
		const uintptr_t block = reinterpret_cast<uintptr_t>(_block());
		const uintptr_t none = (uintptr_t)0 - (uintptr_t)(block == 0);
		return reinterpret_cast<int *>(block | (reinterpret_cast<uintptr_t>(_no_block) & none));
	}
	// True when no other String shares the block whose first code point is
	// at p_data.
	static inline bool _sole_owner(const CharType *p_data);
	// Copies p_count (> 0) code points to p_dst, which lies wholly after
	// p_src + p_count or wholly before p_src. Up to 8 code points in two
	// fixed-size copies that may overlap each other (all loads of a copy
	// before its stores), instead of a call.
	static inline void _copy_code_points(CharType *p_dst, const CharType *p_src, int p_count) {
		if (p_count >= 4 && p_count <= 8) {
			char head[16], tail[16];
			memcpy(head, p_src, 16);
			memcpy(tail, p_src + p_count - 4, 16);
			memcpy(p_dst, head, 16);
			memcpy(p_dst + p_count - 4, tail, 16);
		} else if (p_count >= 2 && p_count < 4) {
			char head[8], tail[8];
			memcpy(head, p_src, 8);
			memcpy(tail, p_src + p_count - 2, 8);
			memcpy(p_dst, head, 8);
			memcpy(p_dst + p_count - 2, tail, 8);
		} else if (p_count == 1) {
			*p_dst = *p_src;
		} else {
			memcpy(p_dst, p_src, (size_t)p_count * sizeof(CharType));
		}
	}

public:
	// ---- Construction and assignment ---------------------------------

	// The empty text, no block.
	String() {}
	// Shares p_str's block.
	String(const String &p_str) :
			Vector<CharType>(p_str) {}
	// Takes p_str's block (no count change); p_str is left empty.
	String(String &&p_str) noexcept :
			Vector<CharType>(static_cast<Vector<CharType> &&>(p_str)) {}
	// Bytes up to the first 0, each sign-extended; null or "" give empty.
	String(const char *p_str);
	// Code points up to the first 0, at most p_clip_to_len when it is >= 0.
	String(const CharType *p_str, int p_clip_to_len = -1);
	// The range's code points; empty when its c_str is null.
	String(const StrRange &p_range);

	// Shares p_str's block.
	String &operator=(const String &p_str) {
		Vector<CharType>::operator=(p_str);
		return *this;
	}
	// Takes p_str's block (no count change); p_str is left empty.
	String &operator=(String &&p_str) noexcept {
		Vector<CharType>::operator=(static_cast<Vector<CharType> &&>(p_str));
		return *this;
	}
	String &operator=(const char *p_str);
	String &operator=(const CharType *p_str);

	// Exactly one code point (also 0) followed by the terminator.
	void copy_from(const CharType &p_char);
	// One-character text; chr(0) is empty.
	static String chr(CharType p_char);

	// ---- Access ------------------------------------------------------

	// Code points before the terminator.
	inline int length() const {
		int s = size();
		return s ? s - 1 : 0;
	}
	inline bool empty() const { return length() == 0; }
	// Always a valid terminated text.
	inline const CharType *c_str() const {
		static const CharType zero = 0;
		return size() ? ptr() : &zero;
	}
	// Code point at p_idx; reports and returns 0 outside 0..length()-1.
	CharType ord_at(int p_idx) const;

	// ---- Comparison --------------------------------------------------

	bool operator==(const String &p_str) const;
	bool operator==(const CharType *p_str) const;
	bool operator==(const char *p_str) const;
	bool operator==(const StrRange &p_range) const;
	bool operator!=(const String &p_str) const { return !(*this == p_str); }
	bool operator!=(const CharType *p_str) const { return !(*this == p_str); }
	bool operator!=(const char *p_str) const { return !(*this == p_str); }

	// Lexicographic by code point; a prefix sorts first.
	bool operator<(const CharType *p_str) const;
	// As above, each byte sign-extended.
	bool operator<(const char *p_str) const;
	// Same order as operator<(p_str.c_str()).
	bool operator<(const String &p_str) const;
	bool operator<=(const String &p_str) const { return (*this < p_str) || (*this == p_str); }

	// -1, 0 or 1, lexicographic by code point.
	signed char casecmp_to(const String &p_str) const;
	// -1, 0 or 1, lexicographic by the upper-case mapping of each code point.
	signed char nocasecmp_to(const String &p_str) const;
	// As against String(p_str), without making that String.
	signed char nocasecmp_to(const char *p_str) const;

	// ---- Concatenation -----------------------------------------------

	// A new text: this one followed by p_str.
	String operator+(const String &p_str) const;
	// Appends; an empty String simply shares p_str's block.
	inline String &operator+=(const String &p_str);
	// Appends a terminated wide text.
	String &operator+=(const CharType *p_str);
	// Appends one code point (0 included).
	inline String &operator+=(CharType p_char);
	// Appends the bytes, sign-extended; null or "" change nothing.
	String &operator+=(const char *p_str);

	// ---- Cutting (out-of-range positions clip, never report) ---------

	// p_chars code points from p_from, clipped at the end.
	String substr(int p_from, int p_chars) const;
	// The first p_pos code points.
	String left(int p_pos) const;
	// The code points from p_pos on; the whole text when p_pos >= size().
	String right(int p_pos) const;
	// p_string inserted before position p_at_pos (clipped to length()).
	String insert(int p_at_pos, const String &p_string) const;
	// Removes p_chars code points at p_pos, in place.
	void erase(int p_pos, int p_chars);

	// ---- Hashing (djb2: h = h * 33 + c from 5381) ---------------------

	// Code points up to the first 0, 32-bit (inline: every String key of a
	// map is hashed at each look-up).
	inline uint32_t hash() const;
	// Code points up to the first 0, 64-bit, each sign-extended.
	uint64_t hash64() const;
	static uint32_t hash(const CharType *p_cstr);
	// p_len code points, 0 included, four a step (inline: the JSON
	// reader's text cache hashes every short text it reads).
	static inline uint32_t hash(const CharType *p_cstr, int p_len);
	// Bytes sign-extended, so an ASCII literal hashes like its String.
	static uint32_t hash(const char *p_cstr);
	static uint32_t hash(const char *p_cstr, int p_len);

	// ---- UTF-8 and 8-bit conversion ----------------------------------

	// UTF-8 (RFC 2279, up to six bytes); negative code points are dropped.
	CharString utf8() const;
	// Decodes UTF-8 (up to the first 0, or p_len bytes when >= 0) into this
	// String. Returns true on error, after printing "unicode error: <why>".
	bool parse_utf8(const char *p_utf8, int p_len = -1);
	// A String filled by parse_utf8 (the error flag is dropped).
	static String utf8(const char *p_utf8, int p_len = -1);
	// Each code point cut to its low 8 bits (the flag changes nothing).
	CharString ascii(bool p_allow_extended = false) const;

	// For a writer that fills a text in place: p_count (> 0) more slots at
	// the end of the block, left unset, in a block of its own; the first
	// of them, or null (reported) when the memory is not there. The caller
	// writes every slot and ends the text with its terminator (resizing it
	// to the length written plus one) before any other use.
	// An empty String's first block is made inline (a text of a known
	// length made fresh), the same block the general growth gives.
	CharType *grow_unset(int p_count) { return _grow_fresh(p_count); }

	// ---- BEGIN text operations (number, search, path, escape, format) ----

	// ---- Number text (ustring_number.cpp) ----------------------------

	// Fixed-point text, at most 12 decimals (6 when p_decimals < 0), then
	// trailing zeros and a bare point removed: num(2.50, 2) is "2.5".
	static String num(double p_num, int p_decimals = -1);
	// "%lg" text of the value.
	static String num_scientific(double p_num);
	// Decimal text that always holds a point (usable as a float literal),
	// at most 6 decimals.
	static String num_real(double p_num);
	// Integer text in base 2..36, letters from 'a' (or 'A').
	static String num_int64(int64_t p_num, int base = 10, bool capitalize_hex = false);
	// The byte count in powers of 1024 with its unit: "1.5 KB".
	static String humanize_size(uint64_t p_size);
	// Exactly p_digits digits after the point (cut, never rounded).
	String pad_decimals(int p_digits) const;
	// At least p_digits digits before the point; a sign stays in front.
	String pad_zeros(int p_digits) const;

	// Decimal digits before the first '.', other code points skipped; a '-'
	// before the first non-zero digit flips the sign; wraps on overflow.
	int to_int() const;
	// As to_int(), in 64 bits.
	int64_t to_int64() const;
	// As to_int() over bytes, except that a space is skipped and any other
	// non-digit ends the number.
	static int to_int(const char *p_str);
	// Optional sign, then digits; reads at most p_len code points (all when
	// p_len < 0); code points before the number are skipped.
	static int to_int(const CharType *p_str, int p_len = -1);
	// The decimal number at the start of the text (0 when none).
	double to_double() const;
	static double to_double(const char *p_str);
	// As above; r_end, when given, receives the position after the number
	// (p_str itself when no number was read).
	static double to_double(const CharType *p_str, const CharType **r_end = nullptr);
	// to_double() narrowed to single precision.
	float to_float() const;
	// Value of a "0x" text, optionally after a '-'; 0 when malformed.
	int hex_to_int() const;

	// Optional '-', then digits with at most one '.' (one digit at least).
	bool is_numeric() const;
	// Optional sign, then one digit or more.
	bool is_valid_integer() const;
	// Optional sign, mantissa (digits, one '.'), optional 'e' exponent.
	bool is_valid_float() const;

	// The pieces between the splitters, each read as a number bounded by its
	// own piece; empty pieces read as 0 and are kept when p_allow_empty.
	Vector<float> split_floats(const String &p_splitter, bool p_allow_empty = true) const;
	Vector<int> split_ints(const String &p_splitter, bool p_allow_empty = true) const;
	// As above with any of several splitters (empty splitters are ignored).
	Vector<float> split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty = true) const;
	Vector<int> split_ints_mk(const Vector<String> &p_splitters, bool p_allow_empty = true) const;

	// ---- Search, split, replace, match (ustring_search.cpp) ----------

	// First position >= p_from where p_str occurs; -1 when none, when p_from
	// is negative or when either text is empty.
	int find(const String &p_str, int p_from = 0) const;
	// As find(), comparing lower-cased code points.
	int findn(const String &p_str, int p_from = 0) const;
	// Last position <= p_from (any position when p_from is negative or past
	// the last possible one) where p_str occurs; -1 when none.
	int rfind(const String &p_str, int p_from = -1) const;
	// As rfind(), comparing lower-cased code points.
	int rfindn(const String &p_str, int p_from = -1) const;
	// First position >= p_from where any of the keys occurs; r_key receives
	// the index of the first key matching there (an empty key matches at once).
	int findmk(const Vector<String> &p_keys, int p_from = 0, int *r_key = nullptr) const;
	// Last position where p_str occurs; -1 when none.
	int find_last(const String &p_str) const;

	// True when the text starts with p_string (always for an empty one).
	bool begins_with(const String &p_string) const;
	// Bytes sign-extended; false on an empty String or a null pointer.
	bool begins_with(const char *p_string) const;
	// True when the text ends with the non-empty p_string.
	bool ends_with(const String &p_string) const;
	// Wildcard match: '*' any run, '?' any one code point except '.'.
	// False when either text is empty.
	bool match(const String &p_wildcard) const;
	// As match(), case-insensitive.
	bool matchn(const String &p_wildcard) const;

	// The pieces between occurrences of p_splitter, empty ones only when
	// p_allow_empty; an empty splitter gives the whole text.
	Vector<String> split(const String &p_splitter, bool p_allow_empty = true) const;
	// The runs of code points above 32.
	Vector<String> split_spaces() const;
	// Occurrences of p_splitter plus one; 0 when either text is empty.
	int get_slice_count(const String &p_splitter) const;
	// Piece number p_slice (empty pieces counted); the whole text when the
	// splitter never occurs; empty when out of range.
	String get_slice(const String &p_splitter, int p_slice) const;
	// Every occurrence of p_key (left to right, no overlap) replaced.
	String replace(const String &p_key, const String &p_with) const;
	// The first occurrence of p_key replaced.
	String replace_first(const String &p_key, const String &p_with) const;
	// As replace(), finding p_key case-insensitively.
	String replacen(const String &p_key, const String &p_with) const;
	// Without leading and trailing code points not above 32.
	String strip_edges() const;
	// Without leading and trailing code points not above 31.
	String strip_escapes() const;
	// p_character prepended (min_length - length()) times.
	String lpad(int min_length, const String &p_character = " ") const;
	// p_character appended (min_length - length()) times.
	String rpad(int min_length, const String &p_character = " ") const;

	// ---- Path helpers (ustring_path.cpp); text only, no file system ---

	// '.' and '..' resolved, '\' made '/', the drive prefix kept.
	String simplify_path() const;
	// The directory part, keeping a "xxx://" or "/" prefix.
	String get_base_dir() const;
	// The text after the last '/' or '\'.
	String get_file() const;
	// The text after the last '.' (the whole text when there is none).
	String extension() const;
	// The text before the last '.' (the whole text when there is none).
	String basename() const;
	// This path and p_file joined by exactly one '/'.
	String plus_file(const String &p_file) const;
	// Relative path from this directory to the directory p_path.
	String path_to(const String &p_path) const;
	// Relative path from this file's directory to the file p_path.
	String path_to_file(const String &p_path) const;
	// Starts with '/' or '\', or holds ":/" or ":\".
	bool is_abs_path() const;
	bool is_rel_path() const;
	// Starts with "res://" and names no sub-resource ("::").
	bool is_resource_file() const;

	// ---- Escapes, case, identifiers, MD5 (ustring_escape.cpp) --------

	// C backslash escapes of '\', the control codes a b f n r t v, quotes
	// and '?'.
	String c_escape() const;
	// The escapes of c_escape() resolved in one left-to-right pass, so that
	// c_unescape(c_escape(s)) == s; unknown escapes stay as they are.
	String c_unescape() const;
	// '&' '<' '>' (and quotes when asked) as entities; '<' is written
	// "&gt;" and '>' "&lt;", the pairing xml_unescape() reads back.
	String xml_escape(bool p_escape_quotes = false) const;
	// Entities resolved: "&#NN;" decimal, "&#xNN;" hexadecimal, and the
	// named ones of xml_escape().
	String xml_unescape() const;
	// UTF-8 bytes, unreserved ones as they are, others as "%xx".
	String percent_encode() const;
	// "%xx" escapes resolved, then the bytes decoded as UTF-8.
	String percent_decode() const;

	// MD5 of the UTF-8 bytes as 32 lower-case hexadecimal digits.
	String md5_text() const;
	// MD5 of the UTF-8 bytes, 16 bytes.
	Vector<uint8_t> md5_buffer() const;
	// The 16 bytes at p_md5 as 32 lower-case hexadecimal digits.
	static String md5(const uint8_t *p_md5);

	String to_upper() const;
	String to_lower() const;
	static CharType char_uppercase(CharType p_char);
	static CharType char_lowercase(CharType p_char);
	// '_' as spaces, every word lower case with a capital first letter.
	String capitalize() const;
	// "fooBar" -> "_foo_Bar": a '_' before the start and every capital.
	String camelcase_to_underscore() const;
	// Non-empty, no leading digit, only ASCII letters, digits and '_'.
	bool is_valid_identifier() const;
	// Four dot-separated integers 0..255.
	bool is_valid_ip_address() const;
	// A valid HTML colour text ("#rgb", "#rrggbb", ...).
	bool is_valid_html_color() const;

	// ---- Formatting (ustring_format.cpp) -----------------------------

	// This text as a printf-style format over p_values ("%d %o %x %X %f %s %c
	// %%", flags "-+0", width, ".precision", "*"). *error is true unless the
	// result is the formatted text; on failure the result is the error text.
	String sprintf(const Array &p_values, bool *error) const;

	// ---- END text operations ----
};

// ---- Appends: the in-place cases inline ---------------------------------

// Threads that share a block only ever read it, and a block with a sharing
// count of 1 has one holder, which may write it: the appends read the
// length and test the room first, then the count, and write only when it is
// 1. On x86 a plain aligned load is atomic and no later store passes it (an
// acquire load in hardware); written as asm rather than an atomic builtin,
// after which the compiler reloads every field, it lets the text's block
// address stay in a register from one append to the next. ThreadSanitizer
// sees only the builtin, so its builds (and other machines) use that.
#if defined(__SANITIZE_THREAD__)
#define VARLO_STRING_OWNER_ATOMIC 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARLO_STRING_OWNER_ATOMIC 1
#endif
#endif
#if !defined(VARLO_STRING_OWNER_ATOMIC) && !defined(__x86_64__) && !defined(__i386__)
#define VARLO_STRING_OWNER_ATOMIC 1
#endif

bool String::_sole_owner(const CharType *p_data) {
	const int *count = reinterpret_cast<const int *>(p_data) - 3;
#ifdef VARLO_STRING_OWNER_ATOMIC
	return __atomic_load_n(count, __ATOMIC_ACQUIRE) == 1;
#else
	int value;
	__asm__("movl %1, %0"
			: "=r"(value)
			: "m"(*count));
	return value == 1;
#endif
}

// h * 33^4 plus the four terms weighed 33^3, 33^2, 33, 1: the same sum
// modulo 2^32 as four steps of h * 33 + c, with a quarter of the serial
// steps.
uint32_t String::hash(const CharType *p_cstr, int p_len) {
	uint32_t h = 5381;
	int i = 0;
	for (; i + 4 <= p_len; i += 4) {
		h = h * 1185921u + uint32_t(p_cstr[i]) * 35937u + uint32_t(p_cstr[i + 1]) * 1089u +
				uint32_t(p_cstr[i + 2]) * 33u + uint32_t(p_cstr[i + 3]);
	}
	for (; i < p_len; i++)
		h = h * 33 + uint32_t(p_cstr[i]);
	return h;
}

// The same four-a-step sum while no code point of the group is 0; from a
// group holding one, step by step up to the first 0 (at the latest the
// terminator).
uint32_t String::hash() const {
	const CharType *p = c_str();
	const int len = length();
	uint32_t h = 5381;
	int i = 0;
	for (; i + 4 <= len; i += 4) {
		const uint32_t a = uint32_t(p[i]), b = uint32_t(p[i + 1]), c = uint32_t(p[i + 2]), d = uint32_t(p[i + 3]);
		if (unlikely((a == 0) | (b == 0) | (c == 0) | (d == 0)))
			break;
		h = h * 1185921u + a * 35937u + b * 1089u + c * 33u + d;
	}
	for (uint32_t c; (c = uint32_t(p[i])); i++)
		h = h * 33 + c;
	return h;
}

// Both keep the text terminated: the block ends in a 0, which the first
// appended code point overwrites, and the last new slot takes a new 0. The
// block's capacity field tells its room; a block the appends grew has room
// beyond the power-of-two rule of the blocks built at their exact size.

// operator+=(CharType) ends in one tail for all of its paths, the count
// stored through the header read afresh: after it the compiler knows the
// count the next append reads, whichever way this one went. A failed growth
// (out of memory; reported) goes through the tail too, which then writes
// back the values its slots hold (in the block, shared or not, or in the
// stand-in): a failure that stored nothing would leave the compiler without
// the count, and every append would read it back from memory again.
// The count is read through the chosen header, the room and the sharing
// count through the block after a test for one: past that test the
// compiler knows the header is the block, so an append that finds room
// neither chooses a header nor stores through a chosen one. The new code
// point and the terminator after it go in one 8-byte store (a vector of
// two code points, which aliases only code points).
String &String::operator+=(CharType p_char) {
	const int *block = reinterpret_cast<const int *>(_block());
	// Code points and terminator: 1 or more in a block, 1 in the stand-in.
	uint32_t n = (uint32_t)_header()[1];
	CharType c = p_char;
	if (unlikely(!(block != nullptr && (int)n < block[2] && _sole_owner(reinterpret_cast<const CharType *>(block + 3))))) {
		const uint64_t tail = _append_room(p_char);
		n = (uint32_t)tail;
		c = (CharType)(uint32_t)(tail >> 32);
	}
	int *h = _header();
	typedef CharType CodePointPair __attribute__((vector_size(2 * sizeof(CharType)), aligned(alignof(CharType))));
	*reinterpret_cast<CodePointPair *>(reinterpret_cast<CharType *>(h + 3) + n - 1) = CodePointPair{ c, 0 };
	h[1] = (int)n + 1;
	return *this;
}

String &String::operator+=(const String &p_str) {
	const CharType *src = p_str.ptr();
	const CharType *data = static_cast<const String *>(this)->ptr();
	if (src != nullptr && data != nullptr) {
		// Both taken before any write: p_str may be this String (the copy
		// then reads [0, lb) and writes from lb on, which do not overlap).
		const int lb = *_block_size(src) - 1;
		const int n = *_block_size(data);
		if (lb > 0 && lb <= _block_capacity(data) - n && _sole_owner(data)) {
			CharType *w = const_cast<CharType *>(data);
			_copy_code_points(w + n - 1, src, lb);
			w[n - 1 + lb] = 0;
			*_block_size(data) = n + lb;
			return *this;
		}
	}
	return _append_slow(p_str);
}

// ---- Free operators with the String on the right ----------------------

bool operator==(const char *p_chr, const String &p_str);
String operator+(const char *p_chr, const String &p_str);
String operator+(CharType p_chr, const String &p_str);

// ---- BEGIN text operations: free functions ----

// num_int64(p_val) in base 10.
String itos(int64_t p_val);
// String::num(p_val).
String rtos(double p_val);
// String::num_scientific(p_val).
String rtoss(double p_val);

// ---- END text operations: free functions ----

// Value of a hexadecimal digit (either case), -1 for any other character.
inline int hex_digit_value(CharType p_c) {
	if (p_c >= '0' && p_c <= '9')
		return p_c - '0';
	if (p_c >= 'a' && p_c <= 'f')
		return p_c - 'a' + 10;
	if (p_c >= 'A' && p_c <= 'F')
		return p_c - 'A' + 10;
	return -1;
}

// Ordering functor for sorted containers: case-insensitive.
struct NoCaseComparator {
	bool operator()(const String &p_a, const String &p_b) const {
		return p_a.nocasecmp_to(p_b) < 0;
	}
};

#endif // VARLO_CORE_USTRING_H
