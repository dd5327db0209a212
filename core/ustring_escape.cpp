/*************************************************************************/
/*  ustring_escape.cpp                                                   */
/*************************************************************************/
#include "core/ustring.h"

#include "core/color.h"
#include "core/md5.h"
#include "core/ucaps.h"

// Escapes (C backslashes, XML entities, percent-encoding), MD5 texts, letter
// case and the identifier / address / colour tests.

namespace {

const char hex_digits[] = "0123456789abcdef";

// A String of exactly p_len code points, uninitialised, terminator written.
String make_text(int p_len) {
	String s;
	if (p_len > 0) {
		s.resize(p_len + 1);
		s.ptr()[p_len] = 0;
	}
	return s;
}

// Cuts a String written through a worst-case sized buffer to its real length.
void finish_text(String &r_text, int p_len) {
	if (p_len == 0) {
		r_text = String();
		return;
	}
	r_text.resize(p_len + 1);
	r_text.ptr()[p_len] = 0;
}

// The letter of the C escape of p_char, or 0 when p_char is not escaped.
// Control codes in the order a b f n r t v, then the quotes and '?'.
CharType c_escape_letter(CharType p_char) {
	switch (p_char) {
		case '\\': return '\\';
		case 7: return 'a';
		case 8: return 'b';
		case 12: return 'f';
		case 10: return 'n';
		case 13: return 'r';
		case 9: return 't';
		case 11: return 'v';
		case '\'': return '\'';
		case '"': return '"';
		case '?': return '?';
		default: return 0;
	}
}

// The code point an escape letter stands for, or -1 when it is no escape.
CharType c_unescape_letter(CharType p_letter) {
	switch (p_letter) {
		case 'a': return 7;
		case 'b': return 8;
		case 'f': return 12;
		case 'n': return 10;
		case 'r': return 13;
		case 't': return 9;
		case 'v': return 11;
		case '\'': return '\'';
		case '"': return '"';
		case '?': return '?';
		case '\\': return '\\';
		default: return -1;
	}
}

// True when the text at p_at starts with the ASCII word p_word; the caller
// guarantees that enough code points remain.
bool word_at(const CharType *p_at, const char *p_word) {
	for (int i = 0; p_word[i]; i++) {
		if (p_at[i] != CharType(p_word[i]))
			return false;
	}
	return true;
}

// Reads a numeric character reference after "&#" at p_src (p_end bounds it)
// up to and including the next ';' or the end. The engine writes these
// references itself ("&#000a;" for a line feed), always in hexadecimal, so
// every hexadecimal digit counts, with or without a leading "x", and other
// code points in between are skipped. Returns the position after what was
// read.
const CharType *read_char_reference(const CharType *p_src, const CharType *p_end, CharType &r_value) {
	uint32_t value = 0;
	while (p_src < p_end) {
		const CharType c = *p_src++;
		if (c == ';')
			break;
		const int d = hex_digit_value(c);
		if (d >= 0)
			value = value * 16 + uint32_t(d);
	}
	r_value = CharType(int32_t(value));
	return p_src;
}

bool is_unreserved_byte(uint8_t c) {
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
			c == '-' || c == '_' || c == '~' || c == '.';
}

template <int (*MAP)(int)>
String map_case(const String &p_text) {
	const int len = p_text.length();
	String r = make_text(len);
	const CharType *src = p_text.c_str();
	CharType *dst = r.ptr();
	for (int i = 0; i < len; i++)
		dst[i] = MAP(src[i]);
	return r;
}

} // namespace

// ---- C escapes ----------------------------------------------------------------

String String::c_escape() const {
	const int len = length();
	const CharType *src = c_str();
	String r = make_text(len * 2); // every code point at most doubles
	CharType *dst = r.ptr();
	int n = 0;
	for (int i = 0; i < len; i++) {
		const CharType letter = c_escape_letter(src[i]);
		if (letter) {
			dst[n++] = '\\';
			dst[n++] = letter;
		} else {
			dst[n++] = src[i];
		}
	}
	finish_text(r, n);
	return r;
}

String String::c_unescape() const {
	// One pass from the left: an escaped backslash is consumed with its
	// escape, so the letter after it stays a letter ("\\\\n" is "\\n").
	const int len = length();
	const CharType *src = c_str();
	String r = make_text(len);
	CharType *dst = r.ptr();
	int n = 0;
	for (int i = 0; i < len; i++) {
		if (src[i] == '\\' && i + 1 < len) {
			const CharType c = c_unescape_letter(src[i + 1]);
			if (c >= 0) {
				dst[n++] = c;
				i++;
				continue;
			}
		}
		dst[n++] = src[i];
	}
	finish_text(r, n);
	return r;
}

// ---- XML entities -------------------------------------------------------------

String String::xml_escape(bool p_escape_quotes) const {
	// '<' is written "&gt;" and '>' "&lt;": the reverse of standard XML, which
	// stored files depend on; xml_unescape() reads it back the same way.
	const int len = length();
	const CharType *src = c_str();
	String r = make_text(len * 6); // "&quot;" is the longest replacement
	CharType *dst = r.ptr();
	int n = 0;
	for (int i = 0; i < len; i++) {
		const char *entity = nullptr;
		switch (src[i]) {
			case '&': entity = "&amp;"; break;
			case '<': entity = "&gt;"; break;
			case '>': entity = "&lt;"; break;
			case '\'': entity = p_escape_quotes ? "&apos;" : nullptr; break;
			case '"': entity = p_escape_quotes ? "&quot;" : nullptr; break;
			default: break;
		}
		if (entity) {
			while (*entity)
				dst[n++] = *entity++;
		} else {
			dst[n++] = src[i];
		}
	}
	finish_text(r, n);
	return r;
}

String String::xml_unescape() const {
	// Every entity is at least as long as what it stands for, so the input
	// length bounds the output.
	const int len = length();
	const CharType *src = c_str();
	const CharType *end = src + len;
	String r = make_text(len);
	CharType *dst = r.ptr();
	int n = 0;
	for (const CharType *p = src; p < end;) {
		const int remaining = int(end - p);
		if (*p != '&') {
			dst[n++] = *p++;
		} else if (remaining >= 4 && p[1] == '#') {
			p = read_char_reference(p + 2, end, dst[n++]);
		} else if (remaining >= 4 && word_at(p, "&gt;")) {
			dst[n++] = '<';
			p += 4;
		} else if (remaining >= 4 && word_at(p, "&lt;")) {
			dst[n++] = '>';
			p += 4;
		} else if (remaining >= 5 && word_at(p, "&amp;")) {
			dst[n++] = '&';
			p += 5;
		} else if (remaining >= 6 && word_at(p, "&quot;")) {
			dst[n++] = '"';
			p += 6;
		} else if (remaining >= 6 && word_at(p, "&apos;")) {
			dst[n++] = '\'';
			p += 6;
		} else {
			dst[n++] = *p++;
		}
	}
	finish_text(r, n);
	return r;
}

// ---- Percent-encoding ---------------------------------------------------------

String String::percent_encode() const {
	const CharString bytes = utf8();
	const int len = bytes.length();
	const uint8_t *b = (const uint8_t *)bytes.get_data();
	String r = make_text(len * 3);
	CharType *dst = r.ptr();
	int n = 0;
	for (int i = 0; i < len; i++) {
		if (is_unreserved_byte(b[i])) {
			dst[n++] = b[i];
		} else {
			dst[n++] = '%';
			dst[n++] = hex_digits[b[i] >> 4];
			dst[n++] = hex_digits[b[i] & 15];
		}
	}
	finish_text(r, n);
	return r;
}

String String::percent_decode() const {
	const int len = length();
	if (len == 0)
		return String();
	const CharType *src = c_str();

	CharString bytes;
	bytes.resize(len + 1);
	char *dst = bytes.ptr();
	int n = 0;
	for (int i = 0; i < len; i++) {
		const uint8_t c = uint8_t(src[i]);
		if (c == '%' && i + 2 < len) {
			uint8_t a = uint8_t(src[i + 1]);
			uint8_t b = uint8_t(src[i + 2]);
			if (a >= 'A' && a <= 'Z')
				a += 'a' - 'A';
			if (b >= 'A' && b <= 'Z')
				b += 'a' - 'A';
			const int hi = hex_digit_value(a);
			const int lo = hex_digit_value(b);
			if (hi < 0 || lo < 0)
				continue; // a bad escape loses its '%'
			dst[n++] = char(hi * 16 + lo);
			i += 2;
		} else {
			dst[n++] = char(c);
		}
	}
	dst[n] = 0;
	return String::utf8(bytes.get_data());
}

// ---- MD5 ----------------------------------------------------------------------

String String::md5_text() const {
	const CharString bytes = utf8();
	MD5_CTX ctx;
	MD5Init(&ctx);
	MD5Update(&ctx, (const uint8_t *)bytes.get_data(), uint32_t(bytes.length()));
	MD5Final(&ctx);
	return md5(ctx.digest);
}

Vector<uint8_t> String::md5_buffer() const {
	const CharString bytes = utf8();
	MD5_CTX ctx;
	MD5Init(&ctx);
	MD5Update(&ctx, (const uint8_t *)bytes.get_data(), uint32_t(bytes.length()));
	MD5Final(&ctx);

	Vector<uint8_t> ret;
	ret.resize(16);
	uint8_t *w = ret.ptr();
	for (int i = 0; i < 16; i++)
		w[i] = ctx.digest[i];
	return ret;
}

String String::md5(const uint8_t *p_md5) {
	String r = make_text(32);
	CharType *dst = r.ptr();
	for (int i = 0; i < 16; i++) {
		dst[i * 2] = hex_digits[p_md5[i] >> 4];
		dst[i * 2 + 1] = hex_digits[p_md5[i] & 15];
	}
	return r;
}

// ---- Case ---------------------------------------------------------------------

String String::to_upper() const {
	return map_case<_find_upper>(*this);
}

String String::to_lower() const {
	return map_case<_find_lower>(*this);
}

CharType String::char_uppercase(CharType p_char) {
	return _find_upper(p_char);
}

CharType String::char_lowercase(CharType p_char) {
	return _find_lower(p_char);
}

String String::capitalize() const {
	const Vector<String> words = replace("_", " ").to_lower().split(" ");
	String cap;
	for (int i = 0; i < words.size(); i++) {
		String word = words[i];
		if (word.empty())
			continue; // repeated spaces add nothing themselves
		CharType *w = word.ptr();
		w[0] = _find_upper(w[0]);
		if (i > 0)
			cap += " ";
		cap += word;
	}
	return cap;
}

String String::camelcase_to_underscore() const {
	const CharType *c = c_str();
	const int len = length();
	String r;
	int start = 0;
	for (int i = 1; i < len; i++) {
		if (c[i] >= 'A' && c[i] <= 'Z') {
			r += "_";
			r += substr(start, i - start);
			start = i;
		}
	}
	r += "_";
	r += substr(start, len - start);
	return r;
}

// ---- Identifier, address and colour tests -------------------------------------

bool String::is_valid_identifier() const {
	const int len = length();
	if (len == 0)
		return false;
	const CharType *c = c_str();
	if (c[0] >= '0' && c[0] <= '9')
		return false;
	for (int i = 0; i < len; i++) {
		const bool ok = (c[i] >= '0' && c[i] <= '9') || (c[i] >= 'a' && c[i] <= 'z') ||
				(c[i] >= 'A' && c[i] <= 'Z') || c[i] == '_';
		if (!ok)
			return false;
	}
	return true;
}

bool String::is_valid_ip_address() const {
	const Vector<String> parts = split(".");
	if (parts.size() != 4)
		return false;
	for (int i = 0; i < 4; i++) {
		const String &n = parts[i];
		if (!n.is_valid_integer())
			return false;
		const int v = n.to_int();
		if (v < 0 || v > 255)
			return false;
	}
	return true;
}

bool String::is_valid_html_color() const {
	return Color::html_is_valid(*this);
}
