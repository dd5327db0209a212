/*************************************************************************/
/*  ustring_search.cpp                                                   */
/*************************************************************************/
#include "core/ustring.h"

#include "core/error_macros.h"
#include "core/ucaps.h"

#include <limits.h>

// Search, split, replace, trim, pad and wildcard match. Every search compares
// code point by code point from each start position, without preprocessing:
// the texts searched are short (names, paths, settings lines).

namespace {

struct SameCase {
	static inline CharType map(CharType c) { return c; }
};

struct LowerCase {
	static inline CharType map(CharType c) { return _find_lower(c); }
};

struct UpperCase {
	static inline CharType map(CharType c) { return _find_upper(c); }
};

// True when the p_len code points at p_a and p_b are equal after mapping.
template <class M>
inline bool same_at(const CharType *p_a, const CharType *p_b, int p_len) {
	for (int i = 0; i < p_len; i++) {
		if (M::map(p_a[i]) != M::map(p_b[i]))
			return false;
	}
	return true;
}

template <class M>
int find_forward(const String &p_text, const String &p_str, int p_from) {
	const int len = p_text.length();
	const int src_len = p_str.length();
	if (p_from < 0 || src_len == 0 || len == 0)
		return -1;

	const CharType *text = p_text.c_str();
	const CharType *src = p_str.c_str();
	for (int i = p_from; i <= len - src_len; i++) {
		if (same_at<M>(text + i, src, src_len))
			return i;
	}
	return -1;
}

template <class M>
int find_backward(const String &p_text, const String &p_str, int p_from) {
	const int len = p_text.length();
	const int src_len = p_str.length();
	int limit = len - src_len;
	if (limit < 0)
		return -1;
	if (p_from >= 0 && p_from <= limit)
		limit = p_from;
	if (src_len == 0 || len == 0)
		return -1;

	const CharType *text = p_text.c_str();
	const CharType *src = p_str.c_str();
	for (int i = limit; i >= 0; i--) {
		if (same_at<M>(text + i, src, src_len))
			return i;
	}
	return -1;
}

// Wildcard match without recursion: on a mismatch, go back to the last '*'
// and let it take one more code point. Earlier stars never need revisiting,
// because a later star can absorb whatever an earlier one would have taken.
// Runs in O(pattern x text) time and constant stack on any input.
template <class M>
bool wildcard_match(const CharType *p_pattern, const CharType *p_text) {
	const CharType *star = nullptr; // position after the last '*' seen
	const CharType *star_text = nullptr; // text position that star resumes at
	const CharType *p = p_pattern;
	const CharType *t = p_text;
	while (*t) {
		if (*p == '*') {
			star = ++p;
			star_text = t;
		} else if (*p && (*p == '?' ? *t != '.' : M::map(*p) == M::map(*t))) {
			p++;
			t++;
		} else if (star) {
			p = star;
			t = ++star_text;
		} else {
			return false;
		}
	}
	while (*p == '*')
		p++;
	return *p == 0;
}

inline bool is_blank(CharType c) {
	return c <= 32;
}

inline bool is_escape_blank(CharType c) {
	return c <= 31;
}

template <bool (*BLANK)(CharType)>
String strip(const String &p_text) {
	const int len = p_text.length();
	const CharType *c = p_text.c_str();
	int beg = 0;
	while (beg < len && BLANK(c[beg]))
		beg++;
	if (beg == len)
		return String(); // all blanks (or empty)
	int end = len;
	while (end > beg && BLANK(c[end - 1]))
		end--;
	if (beg == 0 && end == len)
		return p_text; // shares the block
	return p_text.substr(beg, end - beg);
}

// The repetition of p_pad p_count times (empty when p_count <= 0). A
// repetition longer than a String can hold is refused with a report and
// comes back empty.
String repeat(const String &p_pad, int p_count) {
	const int pad_len = p_pad.length();
	if (p_count <= 0 || pad_len == 0)
		return String();
	const int64_t chars = (int64_t)p_count * pad_len;
	ERR_FAIL_COND_V(chars >= INT_MAX, String());
	String r;
	if (r.resize((int)chars + 1) != OK)
		return String(); // reported by resize
	CharType *w = r.ptr();
	const CharType *src = p_pad.c_str();
	for (int i = 0; i < p_count; i++) {
		for (int j = 0; j < pad_len; j++)
			*w++ = src[j];
	}
	*w = 0;
	return r;
}

// p_text with copies of p_pad added in front of it or behind it until it is
// at least p_min_length long. A padding that does not fit in a String is
// refused with a report, and p_text comes back as it is.
String pad_to(const String &p_text, int p_min_length, const String &p_pad, bool p_in_front) {
	// In 64 bits: p_min_length may be any int, INT_MIN included.
	const int64_t missing = (int64_t)p_min_length - p_text.length();
	if (missing <= 0 || p_pad.empty())
		return p_text;
	const String padding = repeat(p_pad, (int)missing);
	if (padding.empty())
		return p_text; // reported by repeat
	const String r = p_in_front ? padding + p_text : p_text + padding;
	if (r.length() != padding.length() + p_text.length())
		return p_text; // reported by the concatenation
	return r;
}

template <class M>
String replace_occurrences(const String &p_text, const String &p_key, const String &p_with, bool p_only_first) {
	int pos = find_forward<M>(p_text, p_key, 0);
	if (pos < 0)
		return p_text;

	String result;
	int from = 0;
	while (pos >= 0) {
		result += p_text.substr(from, pos - from);
		result += p_with;
		from = pos + p_key.length();
		if (p_only_first)
			break;
		pos = find_forward<M>(p_text, p_key, from);
	}
	result += p_text.substr(from, p_text.length() - from);
	return result;
}

} // namespace

// ---- Search -----------------------------------------------------------------

int String::find(const String &p_str, int p_from) const {
	return find_forward<SameCase>(*this, p_str, p_from);
}

int String::findn(const String &p_str, int p_from) const {
	return find_forward<LowerCase>(*this, p_str, p_from);
}

int String::rfind(const String &p_str, int p_from) const {
	return find_backward<SameCase>(*this, p_str, p_from);
}

int String::rfindn(const String &p_str, int p_from) const {
	return find_backward<LowerCase>(*this, p_str, p_from);
}

int String::findmk(const Vector<String> &p_keys, int p_from, int *r_key) const {
	const int len = length();
	if (p_from < 0 || p_keys.size() == 0 || len == 0)
		return -1;

	const CharType *text = c_str();
	const int key_count = p_keys.size();
	const String *keys = p_keys.ptr();
	int last_tried = -1;
	for (int i = p_from; i < len; i++) {
		for (int k = 0; k < key_count; k++) {
			last_tried = k;
			const int key_len = keys[k].length();
			if (i + key_len > len)
				continue;
			if (same_at<SameCase>(text + i, keys[k].c_str(), key_len)) {
				if (r_key)
					*r_key = k;
				return i;
			}
		}
	}
	if (r_key && last_tried >= 0)
		*r_key = last_tried;
	return -1;
}

int String::find_last(const String &p_str) const {
	// The last start position that matches, overlapping hits included.
	return rfind(p_str);
}

// ---- Tests --------------------------------------------------------------------

bool String::begins_with(const String &p_string) const {
	const int l = p_string.length();
	if (l > length())
		return false;
	return same_at<SameCase>(c_str(), p_string.c_str(), l);
}

bool String::begins_with(const char *p_string) const {
	if (empty() || !p_string)
		return false;
	const int len = length();
	const CharType *c = c_str();
	int i = 0;
	for (; p_string[i]; i++) {
		if (i >= len || c[i] != CharType(p_string[i]))
			return false;
	}
	return true;
}

bool String::ends_with(const String &p_string) const {
	const int l = p_string.length();
	const int len = length();
	if (l == 0 || l > len)
		return false;
	return same_at<SameCase>(c_str() + len - l, p_string.c_str(), l);
}

bool String::match(const String &p_wildcard) const {
	if (p_wildcard.empty() || empty())
		return false;
	return wildcard_match<SameCase>(p_wildcard.c_str(), c_str());
}

bool String::matchn(const String &p_wildcard) const {
	if (p_wildcard.empty() || empty())
		return false;
	return wildcard_match<UpperCase>(p_wildcard.c_str(), c_str());
}

// ---- Cutting and joining ------------------------------------------------------

Vector<String> String::split(const String &p_splitter, bool p_allow_empty) const {
	Vector<String> ret;
	const int len = length();
	int from = 0;
	while (true) {
		int end = find(p_splitter, from);
		if (end < 0)
			end = len;
		if (p_allow_empty || from < end)
			ret.push_back(substr(from, end - from));
		if (end == len)
			break;
		from = end + p_splitter.length();
	}
	return ret;
}

Vector<String> String::split_spaces() const {
	Vector<String> ret;
	const int len = length();
	const CharType *c = c_str();
	int from = -1; // start of the current piece, -1 between pieces
	// The terminator at position len counts as a blank and closes the last piece.
	for (int i = 0; i <= len; i++) {
		const bool blank = (i == len) || is_blank(c[i]);
		if (!blank && from < 0) {
			from = i;
		} else if (blank && from >= 0) {
			ret.push_back(substr(from, i - from));
			from = -1;
		}
	}
	return ret;
}

int String::get_slice_count(const String &p_splitter) const {
	if (empty() || p_splitter.empty())
		return 0;
	int count = 1;
	int pos = 0;
	while ((pos = find(p_splitter, pos)) >= 0) {
		count++;
		pos += p_splitter.length();
	}
	return count;
}

String String::get_slice(const String &p_splitter, int p_slice) const {
	if (empty() || p_splitter.empty() || p_slice < 0)
		return String();

	int pos = find(p_splitter, 0);
	if (pos < 0)
		return *this;

	int from = 0;
	for (int i = 0; i < p_slice; i++) {
		if (pos < 0)
			return String(); // fewer pieces than asked for
		from = pos + p_splitter.length();
		pos = find(p_splitter, from);
	}
	const int end = pos < 0 ? length() : pos;
	return substr(from, end - from);
}

String String::replace(const String &p_key, const String &p_with) const {
	return replace_occurrences<SameCase>(*this, p_key, p_with, false);
}

String String::replace_first(const String &p_key, const String &p_with) const {
	return replace_occurrences<SameCase>(*this, p_key, p_with, true);
}

String String::replacen(const String &p_key, const String &p_with) const {
	return replace_occurrences<LowerCase>(*this, p_key, p_with, false);
}

String String::strip_edges() const {
	return strip<is_blank>(*this);
}

String String::strip_escapes() const {
	return strip<is_escape_blank>(*this);
}

String String::lpad(int min_length, const String &p_character) const {
	return pad_to(*this, min_length, p_character, true);
}

String String::rpad(int min_length, const String &p_character) const {
	return pad_to(*this, min_length, p_character, false);
}
