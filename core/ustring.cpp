/*************************************************************************/
/*  ustring.cpp                                                          */
/*************************************************************************/
// String storage, comparison, concatenation, cutting and hashing. UTF-8 lives
// in ustring_utf8.cpp; the text operations each in their own file.
//
// Hot paths work on raw pointers taken once (ptr() unshares the block, so
// writing through it is safe) instead of the checked element access.

#include "core/ustring.h"

#include "core/error_macros.h"
#include "core/ucaps.h"

#include <string.h>

// ---- Local helpers -------------------------------------------------------

// A byte of 8-bit text as a code point: sign-extended (0xE9 -> -23).
static inline CharType _sx(char p_byte) {
	return (CharType)(signed char)p_byte;
}

static inline int _wide_len(const CharType *p_str) {
	int len = 0;
	while (p_str[len])
		len++;
	return len;
}

// Length up to the first 0, but never more than p_max code points read.
static inline int _wide_len_clipped(const CharType *p_str, int p_max) {
	int len = 0;
	while (len < p_max && p_str[len])
		len++;
	return len;
}

// Code points p[0] and p[1] as one word, p[0] in the low lane (one 64-bit
// load on a little-endian machine).
static inline uint64_t _lane_pair(const CharType *p) {
	return (uint64_t)(uint32_t)p[0] | ((uint64_t)(uint32_t)p[1] << 32);
}

// First position below p_len where p_a and p_b differ or p_a holds a 0;
// p_len when there is none. That is where a code-point-by-code-point walk
// that stops at the first 0 reaches its verdict, found two code points per
// step, flagging the lanes that differ or where p_a is 0. The lane test
// (x - 1) & ~x & 0x80000000 is exact in the low lane, and in the high one
// whenever the low lane is not 0 (only a 0 lane borrows from above).
static inline int _first_stop(const CharType *p_a, const CharType *p_b, int p_len) {
	const uint64_t LANE_ONES = 0x0000000100000001ull;
	const uint64_t LANE_HIGHS = 0x8000000080000000ull;
	int i = 0;
	for (; i + 2 <= p_len; i += 2) {
		uint64_t a = _lane_pair(p_a + i);
		uint64_t stop = (a ^ _lane_pair(p_b + i)) | ((a - LANE_ONES) & ~a & LANE_HIGHS);
		if (stop != 0)
			return i + ((uint32_t)stop == 0 ? 1 : 0);
	}
	if (i < p_len && p_a[i] == p_b[i] && p_a[i] != 0)
		i++;
	return i;
}

// ---- Construction and assignment ----------------------------------------

void String::_set_from_8bit(const char *p_str) {
	int len = p_str ? (int)strlen(p_str) : 0;
	if (len == 0) {
		clear();
		return;
	}
	if (resize(len + 1) != OK)
		return;
	CharType *dst = ptr();
	for (int i = 0; i < len; i++)
		dst[i] = _sx(p_str[i]);
	dst[len] = 0;
}

void String::_set_from_wide(const CharType *p_str, int p_clip_to_len) {
	int len = 0;
	if (p_str)
		len = p_clip_to_len >= 0 ? _wide_len_clipped(p_str, p_clip_to_len) : _wide_len(p_str);
	if (len == 0) {
		clear();
		return;
	}
	if (resize(len + 1) != OK)
		return;
	CharType *dst = ptr();
	memcpy(dst, p_str, len * sizeof(CharType));
	dst[len] = 0;
}

String::String(const char *p_str) {
	_set_from_8bit(p_str);
}

String::String(const CharType *p_str, int p_clip_to_len) {
	_set_from_wide(p_str, p_clip_to_len);
}

String::String(const StrRange &p_range) {
	if (!p_range.c_str)
		return;
	_set_from_wide(p_range.c_str, p_range.len);
}

String &String::operator=(const char *p_str) {
	_set_from_8bit(p_str);
	return *this;
}

String &String::operator=(const CharType *p_str) {
	// Assigning a pointer into this String's own block must still work, so
	// build aside first.
	String tmp(p_str);
	*this = tmp;
	return *this;
}

void String::copy_from(const CharType &p_char) {
	CharType c = p_char; // p_char may live in this String's block
	if (resize(2) != OK)
		return;
	CharType *dst = ptr();
	dst[0] = c;
	dst[1] = 0;
}

String String::chr(CharType p_char) {
	CharType c[2] = { p_char, 0 };
	return String(c);
}

// ---- Access ------------------------------------------------------------------

CharType String::ord_at(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, length(), 0);
	return ptr()[p_idx];
}

// ---- Comparison ----------------------------------------------------------

bool String::operator==(const String &p_str) const {
	int len = length();
	if (len != p_str.length())
		return false;
	if (len == 0)
		return true;
	if (ptr() == p_str.ptr())
		return true; // shared block
	return memcmp(ptr(), p_str.ptr(), len * sizeof(CharType)) == 0;
}

bool String::operator==(const CharType *p_str) const {
	int len = length();
	if (len != _wide_len(p_str))
		return false;
	if (len == 0)
		return true;
	return memcmp(ptr(), p_str, len * sizeof(CharType)) == 0;
}

bool String::operator==(const char *p_str) const {
	int len = length();
	if (len != (int)strlen(p_str))
		return false;
	const CharType *a = c_str();
	for (int i = 0; i < len; i++) {
		if (a[i] != _sx(p_str[i]))
			return false;
	}
	return true;
}

bool String::operator==(const StrRange &p_range) const {
	int len = length();
	if (len != p_range.len)
		return false;
	if (len == 0)
		return true;
	return memcmp(ptr(), p_range.c_str, len * sizeof(CharType)) == 0;
}

bool String::operator<(const String &p_str) const {
	// The same verdict as the walk of operator<(const CharType *): both
	// texts hold a 0 right after their lengths, so the stop lies at or
	// before the shorter one's terminator and both code points there exist.
	const CharType *a = c_str();
	const CharType *b = p_str.c_str();
	int i = _first_stop(a, b, MIN(length(), p_str.length()));
	if (a[i] == 0)
		return b[i] != 0; // equal texts are not less; a prefix is
	if (b[i] == 0)
		return false;
	return a[i] < b[i];
}

bool String::operator<(const CharType *p_str) const {
	if (empty())
		return p_str[0] != 0;
	const CharType *a = ptr();
	while (true) {
		if (*a == 0)
			return *p_str != 0; // equal texts are not less; a prefix is
		if (*p_str == 0)
			return false;
		if (*a < *p_str)
			return true;
		if (*a > *p_str)
			return false;
		a++;
		p_str++;
	}
}

bool String::operator<(const char *p_str) const {
	if (empty())
		return p_str[0] != 0;
	const CharType *a = ptr();
	while (true) {
		CharType b = _sx(*p_str);
		if (*a == 0)
			return b != 0;
		if (b == 0)
			return false;
		if (*a < b)
			return true;
		if (*a > b)
			return false;
		a++;
		p_str++;
	}
}

// Three-way comparison code point by code point through p_map: two empty
// texts are equal, an empty text or a proper prefix sorts first.
template <class Map>
static signed char _compare_mapped(const String &p_a, const String &p_b, Map p_map) {
	if (p_a.empty() && p_b.empty())
		return 0;
	if (p_a.empty())
		return -1;
	if (p_b.empty())
		return 1;
	const CharType *a = p_a.ptr();
	const CharType *b = p_b.ptr();
	// Equal code points map to equal values: the common run is skipped at
	// memory speed, the mapping runs from the first difference (or 0) on.
	int skip = _first_stop(a, b, MIN(p_a.length(), p_b.length()));
	a += skip;
	b += skip;
	while (true) {
		if (*a == 0 && *b == 0)
			return 0;
		if (*a == 0)
			return -1;
		if (*b == 0)
			return 1;
		int ua = p_map(*a);
		int ub = p_map(*b);
		if (ua < ub)
			return -1;
		if (ua > ub)
			return 1;
		a++;
		b++;
	}
}

signed char String::casecmp_to(const String &p_str) const {
	return _compare_mapped(*this, p_str, [](CharType c) { return (int)c; });
}

signed char String::nocasecmp_to(const String &p_str) const {
	return _compare_mapped(*this, p_str, [](CharType c) { return (int)_find_upper(c); });
}

signed char String::nocasecmp_to(const char *p_str) const {
	// The walk of _compare_mapped, with each byte sign-extended as
	// String(p_str) would store it (null reads as the empty text).
	const bool other_empty = !p_str || !p_str[0];
	if (empty())
		return other_empty ? 0 : -1;
	if (other_empty)
		return 1;
	const CharType *a = ptr();
	while (true) {
		const CharType b = _sx(*p_str);
		if (*a == 0 && b == 0)
			return 0;
		if (*a == 0)
			return -1;
		if (b == 0)
			return 1;
		const int ua = (int)_find_upper(*a);
		const int ub = (int)_find_upper(b);
		if (ua < ub)
			return -1;
		if (ua > ub)
			return 1;
		a++;
		p_str++;
	}
}

bool operator==(const char *p_chr, const String &p_str) {
	return p_str == p_chr;
}

// ---- Concatenation -------------------------------------------------------

String String::operator+(const String &p_str) const {
	// One fresh block of the final size instead of share-then-unshare.
	int la = length();
	int lb = p_str.length();
	if (lb == 0)
		return *this;
	if (la == 0)
		return p_str;
	// Every code point and the terminator are written below: the block is
	// taken without zeroing it first (resize would zero all of it).
	String res;
	CharType *dst = res._grow_fresh(la + lb + 1);
	if (!dst)
		return res;
	memcpy(dst, ptr(), la * sizeof(CharType));
	memcpy(dst + la, p_str.ptr(), lb * sizeof(CharType));
	dst[la + lb] = 0;
	return res;
}

// The appends grow a block geometrically, from room for 18 code points on:
// appending n code points one by one then makes about log2(n / 18) blocks
// instead of one for each power of two from the first code point on. Sizes
// are reckoned in what the block costs the C library: the static pool asks
// for 16 bytes more than the block, and glibc serves that plus its own 8
// bytes rounded up to 16. A block of 16k - 8 bytes fills its chunk exactly;
// the chunks double from 112 bytes (an 88-byte block) on, so that those
// glibc keeps in its per-thread cache (chunks up to 1,040 bytes) come from
// it, while a 1,024-byte block would not (1,056 bytes). Blocks built at
// their exact size (copies, literals, decodes) keep the power-of-two rule.
static uint32_t _append_block_bytes(int p_slots, int p_room) {
	const uint64_t LIBRARY_OVERHEAD = 16 + 8;
	const uint64_t FIRST_CHUNK = 112;
	const uint64_t header = 12; // Vector's header with its capacity field
	const uint64_t needed = header + (uint64_t)p_slots * sizeof(CharType);
	const uint64_t current = p_room > 0 ? header + (uint64_t)p_room * sizeof(CharType) : 0;
	uint64_t chunk = current ? 2 * ((current + LIBRARY_OVERHEAD + 15) & ~(uint64_t)15) : FIRST_CHUNK;
	chunk = MAX(chunk, (needed + LIBRARY_OVERHEAD + 15) & ~(uint64_t)15);
	chunk = MAX(chunk, FIRST_CHUNK);
	const uint64_t bytes = chunk - LIBRARY_OVERHEAD;
	// Never past Vector's largest block; a text too large even for that
	// asks for its exact size, which the growth reports.
	const uint64_t MAX_BYTES = 0x80000000u;
	if (bytes <= MAX_BYTES)
		return (uint32_t)bytes;
	return (uint32_t)(needed <= MAX_BYTES ? MAX_BYTES : MIN(needed, (uint64_t)0xffffffffu));
}

CharType *String::_append_grow(int p_count) {
	const int n = size();
	ERR_FAIL_COND_V(p_count <= 0 || p_count > 0x7fffffff - n, nullptr);
	return _grow_out_of_place(p_count, _append_block_bytes(n + p_count, _capacity()));
}

String &String::_append_slow(const String &p_str) {
	if (empty()) {
		*this = p_str;
		return *this;
	}
	int lb = p_str.length();
	if (lb == 0)
		return *this;
	// Self-append is safe: lb was taken before the growth, which keeps the
	// old text in front (p_str then reads it from the new block), and source
	// [0, lb) and target [la, la + lb) do not overlap. A different String
	// sharing our block keeps it alive (we are grown into a copy).
	CharType *slot = _append_grow(lb);
	if (!slot)
		return *this;
	memcpy(slot - 1, p_str.ptr(), lb * sizeof(CharType));
	slot[lb - 1] = 0;
	return *this;
}

String &String::operator+=(const CharType *p_str) {
	*this += String(p_str);
	return *this;
}

int String::_no_block[4] = { 0, 1, 0, 0 };

uint64_t String::_append_room(CharType p_char) {
	// A text has its terminator already, which the code point overwrites;
	// an empty one gets both slots.
	const bool had_text = size() > 0;
	CharType c = p_char;
	if (!_append_grow(had_text ? 1 : 2)) {
		// The tail then writes back what its slots hold already (the last
		// code point or the header's room field, the terminator, the
		// count), here or in the stand-in: nothing changes.
		const int *header = _header();
		c = (CharType)header[header[1] + 1];
	}
	return ((uint64_t)(uint32_t)c << 32) | (uint32_t)(_header()[1] - 1);
}

String &String::operator+=(const char *p_str) {
	if (!p_str || !p_str[0])
		return *this;
	int lb = (int)strlen(p_str);
	// As the String appends: the first new code point goes where the
	// terminator was, unless there was none.
	const bool had_text = size() > 0;
	const int grow = had_text ? lb : lb + 1;
	CharType *slot = _grow_in_place(grow);
	if (!slot && !(slot = _append_grow(grow)))
		return *this;
	CharType *dst = had_text ? slot - 1 : slot;
	for (int i = 0; i < lb; i++)
		dst[i] = _sx(p_str[i]);
	dst[lb] = 0;
	return *this;
}

String operator+(const char *p_chr, const String &p_str) {
	String tmp = p_chr;
	tmp += p_str;
	return tmp;
}

String operator+(CharType p_chr, const String &p_str) {
	return String::chr(p_chr) + p_str;
}

// ---- Cutting -------------------------------------------------------------

String String::substr(int p_from, int p_chars) const {
	int len = length();
	if (len == 0 || p_from < 0 || p_from >= len || p_chars <= 0)
		return String();
	if (p_from == 0 && p_chars >= len)
		return *this;
	int count = MIN(p_chars, len - p_from);
	// Exact copy of the span (embedded 0 code points included).
	String res;
	if (res.resize(count + 1) != OK)
		return res;
	CharType *dst = res._ptrw();
	memcpy(dst, ptr() + p_from, count * sizeof(CharType));
	dst[count] = 0;
	return res;
}

String String::left(int p_pos) const {
	if (p_pos <= 0)
		return String();
	if (p_pos >= length())
		return *this;
	return substr(0, p_pos);
}

String String::right(int p_pos) const {
	if (p_pos >= size())
		return *this;
	if (p_pos < 0)
		return String();
	return substr(p_pos, length() - p_pos);
}

String String::insert(int p_at_pos, const String &p_string) const {
	if (p_at_pos < 0)
		return *this;
	int len = length();
	if (p_at_pos > len)
		p_at_pos = len;
	int lb = p_string.length();
	if (lb == 0)
		return *this;
	String res;
	if (res.resize(len + lb + 1) != OK)
		return res;
	CharType *dst = res._ptrw();
	const CharType *src = c_str();
	memcpy(dst, src, p_at_pos * sizeof(CharType));
	memcpy(dst + p_at_pos, p_string.ptr(), lb * sizeof(CharType));
	memcpy(dst + p_at_pos + lb, src + p_at_pos, (len - p_at_pos) * sizeof(CharType));
	dst[len + lb] = 0;
	return res;
}

void String::erase(int p_pos, int p_chars) {
	int len = length();
	if (p_pos >= 0 && p_chars >= 0 && p_chars <= len - p_pos) {
		// The plain case, done in place: close the gap, shrink once.
		if (p_chars == 0)
			return;
		int new_len = len - p_chars;
		if (new_len == 0) {
			clear();
			return;
		}
		CharType *data = ptr();
		memmove(data + p_pos, data + p_pos + p_chars, (len - p_pos - p_chars + 1) * sizeof(CharType));
		resize(new_len + 1);
		return;
	}
	// Position arithmetic in 64 bits: huge counts clip instead of wrapping.
	int64_t from = (int64_t)p_pos + p_chars;
	int64_t rest = (int64_t)length() - p_pos - p_chars;
	String tail;
	if (from >= 0 && from <= INT32_MAX && rest > 0)
		tail = substr((int)from, (int)MIN(rest, (int64_t)INT32_MAX));
	*this = left(p_pos) + tail;
}

// ---- Hashing ---------------------------------------------------------------

uint32_t String::hash(const CharType *p_cstr) {
	uint32_t hashv = 5381;
	uint32_t c;
	while ((c = (uint32_t)*p_cstr++))
		hashv = ((hashv << 5) + hashv) + c; // hash * 33 + c
	return hashv;
}

uint32_t String::hash(const char *p_cstr) {
	uint32_t hashv = 5381;
	uint32_t c;
	while ((c = (uint32_t)_sx(*p_cstr++)))
		hashv = ((hashv << 5) + hashv) + c;
	return hashv;
}

uint32_t String::hash(const char *p_cstr, int p_len) {
	uint32_t hashv = 5381;
	for (int i = 0; i < p_len; i++)
		hashv = ((hashv << 5) + hashv) + (uint32_t)_sx(p_cstr[i]);
	return hashv;
}

uint64_t String::hash64() const {
	const CharType *chr = c_str();
	uint64_t hashv = 5381;
	uint64_t c;
	while ((c = (uint64_t)(int64_t)*chr++))
		hashv = ((hashv << 5) + hashv) + c;
	return hashv;
}
