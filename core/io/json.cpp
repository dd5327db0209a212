/*************************************************************************/
/*  json.cpp                                                             */
/*************************************************************************/
#include "core/io/json.h"

#include "core/vector.h"

#include <charconv>
#include <cmath>
#include <emmintrin.h>
#include <string.h>
#include <vector>

/* Writing ------------------------------------------------------------------ */

// Printing walks the value once, writing into a String that grows as it
// fills. The walk itself is what costs: a large value is spread over memory
// that the caches no longer hold, and a walk that first counted the text
// read all of it twice, which cost more than growing the text.
struct _JSONWriteSink {
	String text;
	CharType *w = nullptr;
	CharType *end = nullptr;
	bool failed = false; // a growth failed (reported): the text is dropped

	// Makes room for p_more more code points; false when it cannot. The
	// String grows by an eighth (its block doubles only now and then, and
	// the new slots are left unset until written): a large text then
	// touches little more memory than it ends up using.
	bool grow(int64_t p_more) {
		if (failed)
			return false;
		const int64_t have = text.size();
		const int64_t used = have ? int64_t(w - text.ptr()) : 0;
		const int64_t size = used + MAX(p_more, MAX(used / 8, int64_t(1024))) + 1; // with the terminator
		// A String holds fewer than 2^31 code points with its terminator;
		// size is above have, since the room there was too small.
		if (size >= INT32_MAX || !text.grow_unset(int(size - have))) {
			ERR_PRINT("The JSON text does not fit in a String.");
			failed = true;
			return false;
		}
		CharType *base = text.ptr();
		w = base + used;
		end = base + size - 1;
		return true;
	}
	// Where p_count code points may be written next (then set w past
	// them), or null when there is no room.
	inline CharType *room(int64_t p_count) {
		if (unlikely(end - w < p_count) && !grow(p_count))
			return nullptr;
		return w;
	}
	inline void put(CharType p_c) {
		if (unlikely(w == end) && !grow(1))
			return;
		*w++ = p_c;
	}
	inline void put_ascii(const char *p_text, int p_len) {
		if (unlikely(end - w < p_len) && !grow(p_len))
			return;
		for (int i = 0; i < p_len; i++)
			*w++ = CharType(p_text[i]);
	}
	inline void put_text(const String &p_text) {
		const int len = p_text.length();
		if (unlikely(end - w < len) && !grow(len))
			return;
		memcpy(w, p_text.c_str(), size_t(len) * sizeof(CharType));
		w += len;
	}
	// The text written, cut to its length.
	String finish() {
		if (failed || w == text.ptr())
			return String();
		const int len = int(w - text.ptr());
		*w = 0;
		text.resize(len + 1);
		return std::move(text);
	}
};

// Whether p_c is written as it is inside quotes: no control code below 14
// (negative code points included), no quote and no backslash.
static inline bool _json_is_plain(CharType p_c) {
	return p_c > '\\' || (p_c >= 14 && p_c != '"' && p_c != '\\');
}

// Writes p_c, which is not plain, at r_w (room for six code points);
// returns where the next code point goes.
static inline CharType *_json_put_special(CharType p_c, CharType *r_w) {
	CharType e;
	switch (p_c) {
		case 0:
			for (const char *u = "\\u0000"; *u; u++)
				*r_w++ = CharType(*u);
			return r_w;
		case '\\': e = '\\'; break;
		case '"': e = '"'; break;
		case 8: e = 'b'; break;
		case 12: e = 'f'; break;
		case 10: e = 'n'; break;
		case 13: e = 'r'; break;
		case 9: e = 't'; break;
		default:
			*r_w++ = p_c;
			return r_w;
	}
	*r_w++ = '\\';
	*r_w++ = e;
	return r_w;
}

// Backslash, quote, and the control codes 8, 12, 10, 13, 9 escaped; every
// other code point (other control codes included) written as it is, except
// NUL: the reader takes a raw NUL for the end of the text, so one written
// raw would lose everything after it; it is written as \u0000, which reads
// back as the same code point.
static void _json_put_quoted(const String &p_text, _JSONWriteSink &r_sink) {
	const CharType *c = p_text.c_str();
	const int len = p_text.length();
	// A short text (most keys and many values) one code point at a time,
	// its room made once.
	const int SHORT = 16;
	if (len <= SHORT) {
		CharType *w = r_sink.room(SHORT * 6 + 2);
		if (!w)
			return;
		*w++ = '"';
		for (int i = 0; i < len; i++) {
			const CharType ch = c[i];
			if (likely(_json_is_plain(ch)))
				*w++ = ch;
			else
				w = _json_put_special(ch, w);
		}
		*w++ = '"';
		r_sink.w = w;
		return;
	}
	// In pieces, each with room made for its worst case (every code point a
	// NUL) and the quotes, so that a long text never asks for six times its
	// length at once.
	const int PIECE = 4096;
	int from = 0;
	do {
		const int to = MIN(len, from + PIECE);
		CharType *w = r_sink.room(int64_t(to - from) * 6 + 2);
		if (!w)
			return;
		if (from == 0)
			*w++ = '"';
		int i = from;
		// Plain code points four at a time.
		const __m128i below = _mm_set1_epi32(14);
		const __m128i quote = _mm_set1_epi32('"');
		const __m128i backslash = _mm_set1_epi32('\\');
		while (i < to) {
			if (i + 4 <= to) {
				const __m128i v = _mm_loadu_si128((const __m128i *)(c + i));
				const __m128i stop = _mm_or_si128(_mm_cmplt_epi32(v, below),
						_mm_or_si128(_mm_cmpeq_epi32(v, quote), _mm_cmpeq_epi32(v, backslash)));
				const int lanes = _mm_movemask_ps(_mm_castsi128_ps(stop));
				// All four stored (the room is there); only the plain ones count.
				_mm_storeu_si128((__m128i *)w, v);
				if (!lanes) {
					w += 4;
					i += 4;
					continue;
				}
				const int plain = __builtin_ctz(lanes);
				w += plain;
				i += plain;
			}
			const CharType ch = c[i++];
			if (likely(_json_is_plain(ch)))
				*w++ = ch;
			else
				w = _json_put_special(ch, w);
		}
		if (to == len)
			*w++ = '"';
		r_sink.w = w;
		from = to;
	} while (from < len);
}

// A key or a value of any other type, quoted as its String form; a String
// is read in place.
static inline void _json_put_text(const Variant &p_var, _JSONWriteSink &r_sink) {
	if (const String *text = p_var.get_string_ptr())
		_json_put_quoted(*text, r_sink);
	else
		_json_put_quoted(p_var.operator String(), r_sink);
}

// Two decimal digits at a time: "00" to "99".
static const char _json_digit_pairs[201] =
		"00010203040506070809101112131415161718192021222324252627282930313233343536373839"
		"40414243444546474849505152535455565758596061626364656667686970717273747576777879"
		"8081828384858687888990919293949596979899";

// The digits of p_value written backwards, ending just before r_end; returns
// where they start.
static inline CharType *_json_digits_back(uint64_t p_value, CharType *r_end) {
	while (p_value >= 100) {
		const uint32_t pair = uint32_t(p_value % 100) * 2;
		p_value /= 100;
		r_end -= 2;
		r_end[0] = CharType(_json_digit_pairs[pair]);
		r_end[1] = CharType(_json_digit_pairs[pair + 1]);
	}
	if (p_value >= 10) {
		const uint32_t pair = uint32_t(p_value) * 2;
		r_end -= 2;
		r_end[0] = CharType(_json_digit_pairs[pair]);
		r_end[1] = CharType(_json_digit_pairs[pair + 1]);
	} else {
		*--r_end = CharType('0' + p_value);
	}
	return r_end;
}

// Room for the text of one number written by the functions below.
static const int _JSON_SHORT_NUMBER = 32;

// Decimal digits of p_value (1 for 0): the bit length gives the count or one
// more, and one power of ten tells which (0 counts as 1, which has as many).
static inline int _json_digit_count(uint64_t p_value) {
	static const uint64_t powers[20] = {
		1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
		1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
		100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
		1000000000000000000ull, 10000000000000000000ull
	};
	const uint64_t v = p_value | 1;
	const int below = ((64 - __builtin_clzll(v)) * 1233) >> 12; // floor(log10) or one more
	return below + 1 - int(v < powers[below]);
}

// The "%lf" text of p_value (|p_value| < 10^12) with trailing zeros and a
// bare point removed, computed exactly: the double is m * 2^e, so
// m * 10^6 * 2^e is rounded to an integer (ties to even, as printf) in
// 128-bit arithmetic, then split into the integer part and six decimals.
// Written at r_to (room for _JSON_SHORT_NUMBER code points), the integer
// part below 10^4 laid out whole, a longer one backwards from its measured
// end; returns the end of the text.
static CharType *_json_put_fixed6(double p_value, CharType *r_to) {
	uint64_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	const int biased = int((bits >> 52) & 0x7FF);
	uint64_t q = 0; // |p_value| * 10^6, rounded
	if (biased != 0) { // a subnormal rounds to 0
		const uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
		const int e = biased - 1075;
		const unsigned __int128 n = (unsigned __int128)m * 1000000u;
		if (e < 0 && e > -64) {
			// The usual case (|p_value| from about 2^-11), in 64-bit halves: n
			// is below 2^73 and the quotient below 10^18.
			const int shift = -e;
			const uint64_t lo = uint64_t(n);
			const uint64_t hi = uint64_t(n >> 64);
			q = (lo >> shift) | (hi << (64 - shift));
			const uint64_t rest = lo & ((uint64_t(1) << shift) - 1);
			const uint64_t half = uint64_t(1) << (shift - 1);
			// Without a branch: the rest is as good as random.
			q += uint64_t(rest > half) | (uint64_t(rest == half) & q & 1);
		} else if (e >= 0) {
			q = uint64_t(n << e);
		} else if (e > -75) { // n < 2^73: further right, even a tie is out of reach
			const int shift = -e;
			const unsigned __int128 one = 1;
			q = uint64_t(n >> shift);
			const unsigned __int128 rest = n & ((one << shift) - 1);
			const unsigned __int128 half = one << (shift - 1);
			if (rest > half || (rest == half && (q & 1)))
				q++;
		}
	}
	const uint64_t whole = q / 1000000;
	const uint32_t decimals = uint32_t(q % 1000000);
	CharType *w = r_to;
	// The sign slot written either way, kept only for a negative value.
	*w = '-';
	w += bits >> 63;
	if (whole < 10000) {
		// The usual whole part, without a loop whose length varies from
		// value to value: its four digits (leading zeros included) laid out
		// as four lanes of one 128-bit value, shifted right past the leading
		// zeros and stored as one run of four (what lands past the number
		// stays inside the room made for it and is written over by what
		// follows, or cut off with the text). The lanes stay in registers:
		// laid out in memory and read back from an offset, the load spanned
		// two stores, which the processor cannot forward (a quarter of this
		// function's samples waited on it).
		static_assert(sizeof(CharType) == 4, "a code point is a 32-bit lane");
		const int digits = _json_digit_count(whole);
		const uint32_t high = uint32_t(whole) / 100 * 2;
		const uint32_t low = uint32_t(whole) % 100 * 2;
		const uint64_t lanes_low = uint64_t(uint8_t(_json_digit_pairs[high])) | (uint64_t(uint8_t(_json_digit_pairs[high + 1])) << 32);
		const uint64_t lanes_high = uint64_t(uint8_t(_json_digit_pairs[low])) | (uint64_t(uint8_t(_json_digit_pairs[low + 1])) << 32);
		const unsigned __int128 lanes = ((unsigned __int128)lanes_high << 64 | lanes_low) >> (32 * (4 - digits));
		memcpy(w, &lanes, sizeof(lanes));
		w += digits;
	} else {
		w += _json_digit_count(whole);
		_json_digits_back(whole, w);
	}
	if (decimals) {
		// All six, two at a time, then the trailing zeros taken back (counted
		// without a branch: their number varies from value to value).
		const uint32_t high = decimals / 10000 * 2;
		const uint32_t middle = decimals / 100 % 100 * 2;
		const uint32_t low = decimals % 100 * 2;
		w[0] = '.';
		w[1] = CharType(_json_digit_pairs[high]);
		w[2] = CharType(_json_digit_pairs[high + 1]);
		w[3] = CharType(_json_digit_pairs[middle]);
		w[4] = CharType(_json_digit_pairs[middle + 1]);
		w[5] = CharType(_json_digit_pairs[low]);
		w[6] = CharType(_json_digit_pairs[low + 1]);
		const int zeros = int(decimals % 10 == 0) + int(decimals % 100 == 0) + int(decimals % 1000 == 0) +
				int(decimals % 10000 == 0) + int(decimals % 100000 == 0);
		w += 7 - zeros;
	}
	return w;
}

// The text rtos gives ("%lf" with trailing zeros and a bare point removed),
// made without a String of its own: exactly computed below 10^12; above,
// std::to_chars with a precision writes what printf writes for the same
// conversion; values it does not cover in that form (inf, nan) go through
// rtos itself.
static void _json_put_real(double p_value, _JSONWriteSink &r_sink) {
	if (likely(std::fabs(p_value) < 1e12)) { // false for nan
		if (CharType *w = r_sink.room(_JSON_SHORT_NUMBER))
			r_sink.w = _json_put_fixed6(p_value, w);
		return;
	}
	if (!std::isfinite(p_value)) {
		r_sink.put_text(rtos(p_value));
		return;
	}
	char buf[400]; // a sign, 309 integer digits, a point and 6 decimals
	const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), p_value, std::chars_format::fixed, 6);
	if (r.ec != std::errc()) {
		r_sink.put_text(rtos(p_value));
		return;
	}
	int len = int(r.ptr - buf);
	while (len > 1 && buf[len - 1] == '0')
		len--;
	if (buf[len - 1] == '.')
		len--;
	r_sink.put_ascii(buf, len);
}

// Written in place, backwards from its measured end.
static void _json_put_int(int64_t p_value, _JSONWriteSink &r_sink) {
	CharType *w = r_sink.room(_JSON_SHORT_NUMBER);
	if (!w)
		return;
	const uint64_t magnitude = p_value < 0 ? uint64_t(0) - uint64_t(p_value) : uint64_t(p_value);
	const int sign = p_value < 0 ? 1 : 0;
	CharType *const end = w + sign + _json_digit_count(magnitude);
	_json_digits_back(magnitude, end);
	if (sign)
		*w = '-';
	r_sink.w = end;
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

// A large value is spread over more memory than the caches hold, and its
// walk waits on one miss after another. While one element is written the
// ones after it are asked for ahead, in three steps: first what the Variant
// points at (a text's block, a container's body), then, for a container
// whose body was asked for two elements earlier, its first entries or
// elements, and last, once those have had two elements' time to come in,
// what its values point at.
static inline void _json_prefetch_body(const Variant &p_var) {
	switch (p_var.get_type()) {
		case Variant::STRING:
			__builtin_prefetch(p_var.get_string_ptr()->ptr());
			return;
		case Variant::DICTIONARY:
			p_var.get_dictionary_ptr()->prefetch_body_and_map();
			return;
		case Variant::ARRAY:
			p_var.get_array_ptr()->prefetch_body();
			return;
		default:
			return;
	}
}

static inline void _json_prefetch_contents(const Variant &p_var) {
	if (p_var.get_type() == Variant::DICTIONARY)
		p_var.get_dictionary_ptr()->prefetch_entries();
	else if (p_var.get_type() == Variant::ARRAY)
		p_var.get_array_ptr()->prefetch_elements();
}

// The third step, for a container whose first entries or elements were
// asked for a step earlier: what its first values point at.
static inline void _json_prefetch_values(const Variant &p_var) {
	if (p_var.get_type() == Variant::DICTIONARY) {
		p_var.get_dictionary_ptr()->prefetch_values(_json_prefetch_body);
	} else if (p_var.get_type() == Variant::ARRAY) {
		const Array &a = *p_var.get_array_ptr();
		const int count = MIN(a.size(), 8);
		for (int i = 0; i < count; i++)
			_json_prefetch_body(a[i]);
	}
}

static void _json_put_var(const Variant &p_var, _JSONWriteSink &r_sink) {
	switch (p_var.get_type()) {
		case Variant::NIL:
			r_sink.put_ascii("null", 4);
			return;
		case Variant::BOOL:
			if (p_var.operator bool())
				r_sink.put_ascii("true", 4);
			else
				r_sink.put_ascii("false", 5);
			return;
		case Variant::INT:
			_json_put_int(p_var.operator int64_t(), r_sink);
			return;
		case Variant::REAL:
			_json_put_real(p_var.operator double(), r_sink);
			return;
		case Variant::INT_ARRAY: {
			DVector<int> a = p_var;
			DVector<int>::Read r = a.read();
			r_sink.put('[');
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					r_sink.put_ascii(", ", 2);
				_json_put_int(r[i], r_sink);
			}
			r_sink.put(']');
			return;
		}
		case Variant::REAL_ARRAY: {
			DVector<float> a = p_var;
			DVector<float>::Read r = a.read();
			r_sink.put('[');
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					r_sink.put_ascii(", ", 2);
				_json_put_real(r[i], r_sink);
			}
			r_sink.put(']');
			return;
		}
		case Variant::STRING_ARRAY: {
			DVector<String> a = p_var;
			DVector<String>::Read r = a.read();
			r_sink.put('[');
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					r_sink.put_ascii(", ", 2);
				_json_put_quoted(r[i], r_sink);
			}
			r_sink.put(']');
			return;
		}
		case Variant::ARRAY: {
			// Read in place, through a const view: a copy costs two count
			// changes, and a writable access would give an unshared array an
			// element copy of its own.
			const Array &a = *p_var.get_array_ptr();
			if (_json_printing(&a, nullptr)) {
				r_sink.put_ascii("null", 4);
				return;
			}
			_JSONPrintFrame frame = { &a, nullptr, _json_print_top };
			_json_print_top = &frame;

			r_sink.put('[');
			const int count = a.size();
			const Variant *elements = count ? &a[0] : nullptr; // one block
			for (int i = 0; i < count; i++) {
				if (i + 5 < count)
					_json_prefetch_body(elements[i + 5]);
				if (i + 3 < count)
					_json_prefetch_contents(elements[i + 3]);
				if (i + 1 < count)
					_json_prefetch_values(elements[i + 1]);
				if (i > 0)
					r_sink.put_ascii(", ", 2);
				_json_put_var(elements[i], r_sink);
			}
			r_sink.put(']');

			_json_print_top = frame.up;
			return;
		}
		case Variant::DICTIONARY: {
			// In place and const for the same reasons: a writable lookup
			// clones the body.
			const Dictionary &d = *p_var.get_dictionary_ptr();
			if (_json_printing(nullptr, &d)) {
				r_sink.put_ascii("null", 4);
				return;
			}
			_JSONPrintFrame frame = { nullptr, &d, _json_print_top };
			_json_print_top = &frame;

			// next() walks the keys in the order of the key list, one key
			// ahead, so that the next value is asked for while this one is
			// written.
			r_sink.put('{');
			const Variant *value = nullptr;
			const Variant *key = d.next(nullptr, &value);
			for (bool first = true; key; first = false) {
				const Variant *next_value = nullptr;
				const Variant *next_key = d.next(key, &next_value);
				if (next_key)
					_json_prefetch_body(*next_value);
				if (!first)
					r_sink.put_ascii(", ", 2);
				_json_put_text(*key, r_sink);
				r_sink.put(':');
				_json_put_var(*value, r_sink);
				key = next_key;
				value = next_value;
			}
			r_sink.put('}');

			_json_print_top = frame.up;
			return;
		}
		default:
			_json_put_text(p_var, r_sink);
			return;
	}
}

String JSON::_print_var(const Variant &p_var) {
	_JSONWriteSink writer;
	_json_put_var(p_var, writer);
	return writer.finish();
}

String JSON::print(const Dictionary &p_dict) {
	return _print_var(p_dict);
}

/* Tokens ------------------------------------------------------------------- */

enum _JSONTokenType {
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

// Each token's name in error messages.
static const char *const _json_tk_name[TK_MAX] = {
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

enum _JSONLiteral {
	LITERAL_NONE,
	LITERAL_TRUE,
	LITERAL_FALSE,
	LITERAL_NULL
};

static inline bool _json_is_ascii_letter(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Short texts already read in this document, by their source text: keys and
// short values repeat from record to record, and a repeat shares the String
// read first instead of allocating its own. Only texts without escapes are
// kept, whose source is their text. Direct-mapped: a slot holds the
// last text that hashed to it. Longer texts are rarely repeated and skip it.
class _JSONTextCache {
public:
	struct Slot {
		const CharType *source = nullptr; // the quoted text in the document (null: unused)
		String text;
		int length = 0;
		uint32_t hash = 0; // text.hash()
		// The slot of the key read after this one in its object the last
		// time this one was read as a key, or of the text after it in its
		// array (null: none yet); records of one shape repeat their keys in
		// order, so that the next key is most often the text it holds.
		Slot *next = nullptr;
		// A text of up to HEAD_LENGTH code points once more, here, with its
		// closing quote after it (the rest 0): a look-up compares the
		// source with it without reading the String's block.
		CharType head[8] = {};
	};

private:
	std::vector<Slot> slots;
	uint32_t mask = 0;

public:
	enum {
		MAX_LENGTH = 32, // source code points between the quotes
		HEAD_LENGTH = 7 // texts kept in a slot's head
	};

	// Slots scale with the document (a short one gets few to clear), 16 to 1024.
	explicit _JSONTextCache(int p_document_length) {
		uint32_t n = 16;
		while (n < 1024 && int64_t(n) * 256 < p_document_length)
			n <<= 1;
		slots.resize(n);
		mask = n - 1;
	}

	// The slot for a text of that hash.
	inline Slot &slot(uint32_t p_hash) {
		return slots[(p_hash ^ (p_hash >> 15)) & mask];
	}
	// Whether the slot holds this text (of hash p_hash): it is compared with
	// the String the slot keeps, which repeats are sharing and the caches
	// therefore hold, not with its first source far back in the document.
	// Four code points at a time, the last four overlapping the ones before
	// when the length is not a multiple of four, so nothing outside either
	// text is read; two or three as the first two and the last two.
	// p_room tells that eight code points may be read at p_source.
	static inline bool holds(const Slot &p_slot, const CharType *p_source, int p_length, uint32_t p_hash, bool p_room) {
		if (p_slot.hash != p_hash || p_slot.length != p_length || !p_slot.source)
			return false;
		if (p_room && p_length <= HEAD_LENGTH)
			return head_matches(p_slot, p_source);
		return same_text(p_slot.text.ptr(), p_source, p_length);
	}
	// Whether the source (eight code points readable) begins with the
	// slot's text and its closing quote; the slot's text is no longer than
	// HEAD_LENGTH. One compare of eight lanes, those past the quote left out.
	static inline bool head_matches(const Slot &p_slot, const CharType *p_source) {
		const __m128i low = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)p_slot.head), _mm_loadu_si128((const __m128i *)p_source));
		const __m128i high = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(p_slot.head + 4)), _mm_loadu_si128((const __m128i *)(p_source + 4)));
		const int equal = _mm_movemask_ps(_mm_castsi128_ps(low)) | (_mm_movemask_ps(_mm_castsi128_ps(high)) << 4);
		const int wanted = (2 << p_slot.length) - 1; // the text's lanes and the quote's
		return (equal & wanted) == wanted;
	}
	// Keeps p_text (of p_length code points, at most HEAD_LENGTH) in the
	// slot's head.
	static inline void set_head(Slot &r_slot, const CharType *p_text, int p_length) {
		for (int i = 0; i < 8; i++)
			r_slot.head[i] = i < p_length ? p_text[i] : (i == p_length ? CharType('"') : CharType(0));
	}
	// Whether the p_length code points at p_text and p_source are the same,
	// read as holds() reads them.
	static inline bool same_text(const CharType *text, const CharType *p_source, int p_length) {
		if (p_length < 4) {
			if (p_length < 2)
				return p_length == 0 || text[0] == p_source[0];
			uint64_t first_text, first_source, last_text, last_source;
			memcpy(&first_text, text, 8);
			memcpy(&first_source, p_source, 8);
			memcpy(&last_text, text + p_length - 2, 8);
			memcpy(&last_source, p_source + p_length - 2, 8);
			return ((first_text ^ first_source) | (last_text ^ last_source)) == 0;
		}
		__m128i differ = _mm_setzero_si128();
		for (int i = 0; i + 4 < p_length; i += 4) {
			differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128((const __m128i *)(text + i)), _mm_loadu_si128((const __m128i *)(p_source + i))));
		}
		const int last = p_length - 4;
		differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128((const __m128i *)(text + last)), _mm_loadu_si128((const __m128i *)(p_source + last))));
		return _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xFFFF;
	}
};

struct _JSONToken {
	_JSONTokenType type = TK_EOF;
	// The string (STRING, unless cached is set) or the identifier's text
	// (an IDENTIFIER other than true, false and null).
	Variant value;
	// A STRING the text cache holds: its String there, to be copied before
	// the next string is read (which may replace it).
	const String *cached = nullptr;
	double number = 0; // a NUMBER's value (read as REAL)
	_JSONLiteral literal = LITERAL_NONE; // an IDENTIFIER that is true, false or null
	// A STRING's text hash (String::hash) when hashed is set: known for the
	// texts the cache holds, which keys mostly are.
	bool hashed = false;
	uint32_t hash = 0;
	// The text cache's slot that holds a STRING's text after it is read
	// (null when none does).
	_JSONTextCache::Slot *slot = nullptr;
};

// The lanes of four code points read from a quoted text that may end its
// plain run, as a mask (bit n for lane n): a quote, a backslash or a
// control code below 31 (the scalar test then sorts out which matter).
static inline __attribute__((always_inline)) int _json_stop_lanes(__m128i p_v) {
	const __m128i stop = _mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(31), p_v),
			_mm_or_si128(_mm_cmpeq_epi32(p_v, _mm_set1_epi32('"')), _mm_cmpeq_epi32(p_v, _mm_set1_epi32('\\'))));
	return _mm_movemask_ps(_mm_castsi128_ps(stop));
}

// Puts p_text into r_value without a count change: an empty text first
// (no block), then the block moved into it.
static inline __attribute__((always_inline)) void _json_set_text(Variant &r_value, String &&p_text) {
	r_value = Variant(String());
	*const_cast<String *>(r_value.get_string_ptr()) = std::move(p_text);
}

// Grows the scratch block of an escaped text to hold at least p_need code
// points; returns its first slot.
static CharType *_json_grow_scratch(std::vector<CharType> &r_scratch, size_t p_need) {
	r_scratch.resize(MAX(p_need, MAX(r_scratch.size() * 2, size_t(256))));
	return r_scratch.data();
}

// What a backslash and the code point after it stand for, by that code
// point (below 128): 0 for 'u' (four hex digits follow) and for every code
// point that makes no escape.
static const CharType _json_short_escape[128] = {
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
	0, 0, '"', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '/', //
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\\', 0, 0, 0, //
	0, 0, 8, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 10, 0, //
	0, 0, 13, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 //
};

// The value of a hex digit (either case), -1 for every other code point.
static const int8_t _json_hex_digits[128] = {
	-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, //
	-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, //
	-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, //
	0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1, //
	-1, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, //
	-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, //
	-1, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, //
	-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 //
};

static inline int _json_hex_value(CharType p_c) {
	return uint32_t(p_c) < 128 ? _json_hex_digits[p_c] : -1;
}

// The rest of a quoted string from its first escape, at p_at (the code
// points from p_begin up to it plain): decoded in one pass into the
// reader's scratch block, then copied after the plain part (taken from the
// source) into a String of its exact size. idx ends after the closing
// quote; the errors and the line count are those of the plain scan.
static __attribute__((noinline)) Error _json_read_escaped(const CharType *p_str, int p_len, int p_begin, int p_at, int &idx, Variant &r_value, int &line, String &r_err_str, std::vector<CharType> &r_scratch) {
	// Room for four code points more than written is kept ahead, so that a
	// step stores four at once before it knows how many count.
	size_t o = 0;
	CharType *buf = r_scratch.size() >= 4 ? r_scratch.data() : _json_grow_scratch(r_scratch, 4);
	size_t cap = r_scratch.size();
	int i = p_at;
	while (true) {
		CharType c;
		while (i + 4 <= p_len) {
			const __m128i v = _mm_loadu_si128((const __m128i *)(p_str + i));
			_mm_storeu_si128((__m128i *)(buf + o), v);
			const int lanes = _json_stop_lanes(v);
			if (lanes) {
				const int plain = __builtin_ctz(lanes);
				i += plain;
				o += plain;
				c = p_str[i];
				goto special;
			}
			i += 4;
			o += 4;
			if (unlikely(o + 4 > cap)) {
				buf = _json_grow_scratch(r_scratch, o + 4);
				cap = r_scratch.size();
			}
		}
		c = p_str[i];
		if (likely(c > '\\' || (c >= 32 && c != '"' && c != '\\'))) {
			buf[o++] = c;
			i++;
		} else {
		special:
			if (c == '\\') {
				// The backslash and the code point after it in one step: a
				// short escape by the table, a hex escape by its four digits,
				// each read only after a digit (the text's terminator is none).
				const CharType e = p_str[i + 1];
				const CharType plain = uint32_t(e) < 128 ? _json_short_escape[e] : 0;
				if (likely(plain != 0)) {
					c = plain;
					i++;
				} else if (e == 'u') {
					// One 16-bit code; surrogates stay apart.
					const int d0 = _json_hex_value(p_str[i + 2]);
					const int d1 = d0 >= 0 ? _json_hex_value(p_str[i + 3]) : -1;
					const int d2 = d1 >= 0 ? _json_hex_value(p_str[i + 4]) : -1;
					const int d3 = d2 >= 0 ? _json_hex_value(p_str[i + 5]) : -1;
					if (likely(d3 >= 0)) {
						c = (d0 << 12) | (d1 << 8) | (d2 << 4) | d3;
						i += 5;
					} else {
						// The first code point that is no hex digit tells the report.
						i++;
						for (int j = 1; j <= 4; j++) {
							const CharType h = p_str[i + j];
							if (h == 0) {
								r_err_str = "Unterminated String";
								return ERR_PARSE_ERROR;
							}
							if (hex_digit_value(h) < 0) {
								r_err_str = "Malformed hex constant in string";
								return ERR_PARSE_ERROR;
							}
						}
					}
				} else if (e == 0) {
					r_err_str = "Unterminated String";
					return ERR_PARSE_ERROR;
				} else {
					r_err_str = "Invalid escape sequence";
					return ERR_PARSE_ERROR;
				}
			} else if (c == '"') {
				break;
			} else if (c == 0) {
				r_err_str = "Unterminated String";
				return ERR_PARSE_ERROR;
			} else if (c == '\n') {
				line++; // a raw line feed stays in the text
			}
			// Other control codes (and negative code points) stay as they are.
			buf[o++] = c;
			i++;
		}
		if (unlikely(o + 4 > cap)) {
			buf = _json_grow_scratch(r_scratch, o + 4);
			cap = r_scratch.size();
		}
	}
	idx = i + 1;
	// An escape makes a code point, so the text is never empty.
	const size_t plain = size_t(p_at - p_begin);
	String str;
	CharType *w = str.grow_unset_fitted(int(plain + o) + 1);
	if (w) {
		memcpy(w, p_str + p_begin, plain * sizeof(CharType));
		memcpy(w + plain, buf, o * sizeof(CharType));
		w[plain + o] = 0;
	}
	_json_set_text(r_value, std::move(str));
	return OK;
}

// Reads a quoted string; idx is on the opening quote and ends after the
// closing one. Never reads past the terminating NUL. A text without escapes
// is checked and measured first, then copied from the source into a String
// of its size (or shared from the text cache); one with escapes is decoded
// from its first escape on by _json_read_escaped (an escaped NUL stays in
// the text as a code point).
static inline __attribute__((always_inline)) Error _json_read_string(const CharType *p_str, int p_len, int &idx, _JSONToken &r_token, int &line, String &r_err_str, _JSONTextCache &r_cache, std::vector<CharType> &r_scratch) {
	Variant &r_value = r_token.value;
	r_token.hashed = false;
	r_token.cached = nullptr;
	r_token.slot = nullptr;
	const int line_before = line;
	const int begin = idx + 1;
	int i = begin;
	while (true) {
		// Plain code points (as below) four at a time, never past the text.
		CharType c;
		while (i + 4 <= p_len) {
			const __m128i v = _mm_loadu_si128((const __m128i *)(p_str + i));
			const int lanes = _json_stop_lanes(v);
			if (lanes) {
				// A special code point: handled at once.
				i += __builtin_ctz(lanes);
				c = p_str[i];
				goto special;
			}
			i += 4;
		}
		c = p_str[i];
		// The last few code points one at a time. Most are plain: above the
		// backslash, or printable ASCII other than the quote and the backslash.
		if (likely(c > '\\' || (c >= 32 && c != '"' && c != '\\'))) {
			i++;
			continue;
		}
	special:
		if (c == '"') {
			break;
		} else if (c == 0) {
			r_err_str = "Unterminated String";
			return ERR_PARSE_ERROR;
		} else if (c == '\\') {
			return _json_read_escaped(p_str, p_len, begin, i, idx, r_value, line, r_err_str, r_scratch);
		} else if (c == '\n') {
			line++; // a raw line feed stays in the text
		}
		// Other control codes (and negative code points) stay as they are.
		i++;
	}
	const int end = i;
	idx = end + 1;
	const int count = end - begin;

	_JSONTextCache::Slot *slot = nullptr;
	uint32_t hash = 0;
	if (count <= _JSONTextCache::MAX_LENGTH) {
		hash = String::hash(p_str + begin, count);
		slot = &r_cache.slot(hash);
		if (_JSONTextCache::holds(*slot, p_str + begin, count, hash, begin + 8 <= p_len + 1)) {
			r_token.cached = &slot->text;
			r_token.hashed = true;
			r_token.hash = slot->hash;
			// A text with a raw line feed is never looked for as the next
			// key (that look counts no lines).
			r_token.slot = line == line_before ? slot : nullptr;
			return OK;
		}
	}

	String str;
	// Every code point and the terminator are written below.
	CharType *w = count > 0 ? str.grow_unset_fitted(count + 1) : nullptr;
	if (w) {
		memcpy(w, p_str + begin, count * sizeof(CharType));
		w[count] = 0;
	}
	// A text with a raw line feed is not kept: a slot may be looked for as
	// the next key through a link made while it held another text, and
	// that look counts no lines.
	if (slot && str.length() == count && line == line_before) {
		slot->source = p_str + begin;
		slot->length = count;
		slot->text = str;
		// A text without escapes holds no NUL (a raw one ends the
		// document), so the hash over its length is the String's.
		slot->hash = hash;
		slot->next = nullptr;
		if (count <= _JSONTextCache::HEAD_LENGTH)
			_JSONTextCache::set_head(*slot, p_str + begin, count);
		r_token.hashed = true;
		r_token.hash = slot->hash;
		r_token.slot = line == line_before ? slot : nullptr;
	}
	_json_set_text(r_value, std::move(str));
	return OK;
}

// Reads the number at p_str when it is simple enough to compute exactly
// here: a mantissa of at most 19 digits whose integer value fits in 53 bits
// and a decimal scale within 22, so that one multiplication or division by
// an exact power of ten rounds once, as the full reader (String::to_double)
// does. Then r_len is the count of code points read, which is what the full
// reader would read too. False, with nothing set, for every other number
// (and for a "-" without digits), which the full reader then takes.
static inline __attribute__((always_inline)) bool _json_read_simple_number(const CharType *p_str, int &r_len, double &r_value) {
	static const double pow10[23] = {
		1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
		1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22
	};
	int i = 0;
	const bool negative = p_str[0] == '-';
	if (negative)
		i++;
	// The integer digits, then those after a point: each run in a loop of
	// its own, with one unsigned compare per digit.
	// A pointer walks the digits (no index to widen at each one).
	uint64_t mantissa = 0;
	const CharType *const first = p_str + i;
	const CharType *p = first;
	uint32_t d;
	while ((d = uint32_t(*p) - '0') < 10) {
		mantissa = mantissa * 10 + d;
		p++;
	}
	int digits = int(p - first);
	int decimals = 0;
	if (*p == '.') {
		const CharType *const point = ++p;
		while ((d = uint32_t(*p) - '0') < 10) {
			mantissa = mantissa * 10 + d;
			p++;
		}
		decimals = int(p - point);
		digits += decimals;
	}
	i = int(p - p_str);
	// Past 19 digits the mantissa may have wrapped: the full reader's case.
	if (digits == 0 || digits > 19)
		return false;

	int exponent = 0;
	if (p_str[i] == 'e' || p_str[i] == 'E') {
		int j = i + 1;
		bool exp_negative = false;
		if (p_str[j] == '-' || p_str[j] == '+') {
			exp_negative = p_str[j] == '-';
			j++;
		}
		if (p_str[j] >= '0' && p_str[j] <= '9') {
			for (int n = 0; p_str[j] >= '0' && p_str[j] <= '9'; j++, n++) {
				if (n >= 3)
					return false; // large exponents: the full reader's case
				exponent = exponent * 10 + int(p_str[j] - '0');
			}
			if (exp_negative)
				exponent = -exponent;
			i = j;
		} // an 'e' without digits is not part of the number
	}

	if (mantissa > (uint64_t(1) << 53))
		return false;
	const int scale = exponent - decimals;
	if (scale < -22 || scale > 22)
		return false;
	double value = double(mantissa);
	if (scale >= 0)
		value *= pow10[scale];
	else
		value /= pow10[-scale];
	// The sign put in without a branch: a sign that changes from number
	// to number mispredicts one. -0 for "-0", as the negation gives.
	uint64_t bits;
	memcpy(&bits, &value, sizeof(bits));
	bits ^= uint64_t(negative) << 63;
	memcpy(&r_value, &bits, sizeof(bits));
	r_len = i;
	return true;
}

/* Reader ------------------------------------------------------------------- */

// The values gathered for the open containers: pushed in place at the top
// and taken down to a mark when a container ends. Its slots are kept as NIL
// values between uses, so a push is a store into one and the block only
// grows (by doubling, moving the values).
class _JSONValueStack {
	std::vector<Variant> slots;
	// slots' block and size, kept apart so that a push reads neither
	// through the vector.
	Variant *first = nullptr;
	size_t capacity = 0;
	size_t count = 0;

	void _grow() {
		slots.resize(MAX(slots.size() * 2, size_t(64)));
		first = slots.data();
		capacity = slots.size();
	}

public:
	inline size_t size() const { return count; }
	// The first of the values from p_at up (valid until the next push).
	inline Variant *at(size_t p_at) { return first + p_at; }
	// A copy of p_value, or p_value itself moved in (then NIL).
	template <class T>
	inline void push(T &&p_value) {
		if (unlikely(count == capacity))
			_grow();
		// The slot is a NIL: nothing to release before it is built anew.
		new (first + count) Variant(static_cast<T &&>(p_value));
		count++;
	}
	// A copy of the text p_held, which the text cache holds throughout the
	// reading (see Variant::construct_held_string).
	inline void push_held(const String &p_held) {
		if (unlikely(count == capacity))
			_grow();
		Variant::construct_held_string(first + count, p_held);
		count++;
	}
	// Releases the values from p_base up; the stack ends at p_base. Most
	// were moved out (NIL, type 0) and are left as they are: their types
	// are gathered first without a branch a slot, and only a run that
	// still holds a value is walked again to release it.
	inline void cut(size_t p_base) {
		static_assert(Variant::NIL == 0, "a moved-out slot's type gathers as 0");
		int live = 0;
		for (size_t i = p_base; i < count; i++)
			live |= int(first[i].get_type());
		if (unlikely(live != 0)) {
			for (size_t i = p_base; i < count; i++) {
				if (first[i].get_type() != Variant::NIL)
					first[i].clear();
			}
		}
		count = p_base;
	}
};

// One reading of a document. The members of an object and the elements of an
// array are gathered first and stored when it ends: an object's all at once
// (Dictionary::write_pairs into the target, Dictionary::from_pairs for a
// nested object, both giving the order the writes one by one would), an
// array's into a block of the final size. The gathered values of
// every open container share three stacks; each container's own run sits on
// top while it is read and is taken off when it ends.
class _JSONReader {
	const CharType *str;
	int len;
	int idx = 0;

	_JSONValueStack keys, values, elements;
	std::vector<uint32_t> key_hashes; // beside keys: each one's text hash
	_JSONTextCache texts;
	// Per depth of nesting (the first few), the slot of the first key read
	// in the last object there.
	enum {
		FIRST_KEY_DEPTHS = 16
	};
	_JSONTextCache::Slot *first_keys[FIRST_KEY_DEPTHS] = {};
	// The same for the first text of the last array at each depth.
	_JSONTextCache::Slot *first_elements[FIRST_KEY_DEPTHS] = {};
	std::vector<CharType> scratch; // an escaped text as it is decoded

	// Reads the next token from idx; line counts the line feeds passed.
	Error _get_token(_JSONToken &r_token);
	// Takes p_char when it comes next after spaces, the common case of a
	// ':' or ',' that _get_token would read; false otherwise (idx then past
	// the spaces only, which _get_token skips too).
	inline bool _take(CharType p_char) {
		int i = idx;
		while (str[i] == ' ')
			i++;
		if (str[i] != p_char) {
			idx = i;
			return false;
		}
		idx = i + 1;
		return true;
	}
	// Takes the usual ", " after a value at once: true when idx was on it
	// (then past it), what _take(',') and the space skip before the next
	// value would read. Not when the text ends after it: the reader then
	// stops on the space inside the text, as it always has (a value is
	// expected there).
	inline bool _take_comma_space() {
		if (idx + 2 < len && str[idx] == ',' && str[idx + 1] == ' ') {
			idx += 2;
			return true;
		}
		return false;
	}
	// Reads the number at idx (on a '-' or a digit) and moves past it. A
	// lone '-' reads as 0 and does not move: the reader then fails on the
	// token after the value.
	inline __attribute__((always_inline)) double _read_number() {
		int n = 0;
		double number = 0;
		if (!_json_read_simple_number(&str[idx], n, number)) {
			const CharType *end = nullptr;
			number = String::to_double(&str[idx], &end);
			n = int(end - &str[idx]);
		}
		idx += n;
		return number;
	}
	// With idx on the opening quote of a key (or of an array's text): when
	// it is the text that p_slot holds, moves past it and returns true: the
	// text is then the slot's, as _json_read_string would have found it in
	// the cache (the same String, hash and slot); otherwise false, nothing
	// changed. The slot's text has no quote, no backslash and no line feed,
	// so the same code points followed by a quote are the whole text; all
	// of them lie before the document's end.
	inline __attribute__((always_inline)) bool _take_key(const _JSONTextCache::Slot &p_slot) {
		const int length = p_slot.length;
		const int begin = idx + 1;
		if (likely(length <= _JSONTextCache::HEAD_LENGTH && begin + 8 <= len + 1)) {
			if (!_JSONTextCache::head_matches(p_slot, str + begin))
				return false;
		} else if (begin + length > len || str[begin + length] != '"' ||
				!_JSONTextCache::same_text(p_slot.text.c_str(), str + begin, length)) {
			return false;
		}
		idx = begin + length + 1;
		return true;
	}
	// Skips the spaces at idx; true when a quote follows (idx then on it).
	inline bool _at_quote() {
		int i = idx;
		while (str[i] == ' ')
			i++;
		idx = i;
		return str[i] == '"';
	}
	// Reads the value that comes next and appends it to r_out (nothing on
	// an error): a string, a number or a literal read at once, an object
	// or an array from its bracket on; what else comes through _get_token
	// and _parse_value, with r_token as their token.
	inline __attribute__((always_inline)) Error _read_value(_JSONValueStack &r_out, _JSONToken &r_token, int p_depth);
	// Reads the value that begins with token and appends it to r_out
	// (nothing on an error); p_depth counts the enclosing arrays and objects.
	Error _parse_value(_JSONValueStack &r_out, _JSONToken &token, int p_depth);
	// Reads the elements after "[" up to "]" (or the end of the text) and appends the array to r_out.
	Error _parse_array(_JSONValueStack &r_out, int p_depth);
	// The members after "{" up to "}" (or the end of the text) onto the stacks.
	Error _read_members(int p_depth);

public:
	int line = 0;
	String err_str;

	_JSONReader(const CharType *p_str, int p_len) :
			str(p_str), len(p_len), texts(p_len) {}

	// Reads the first token, which must be "{".
	Error parse_open();
	// Reads the members after "{" and stores them into r_object, also those read before an error.
	Error parse_object(Dictionary &r_object, int p_depth);
};

Error _JSONReader::_get_token(_JSONToken &r_token) {
	while (true) {
		CharType c = str[idx];
		if (c == ' ') {
			idx++;
			continue;
		}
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
				Error err = _json_read_string(str, len, idx, r_token, line, err_str, texts, scratch);
				if (err)
					return err;
				r_token.type = TK_STRING;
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
			r_token.type = TK_NUMBER;
			r_token.number = _read_number();
			return OK;
		}

		if (_json_is_ascii_letter(c)) {
			int n = 1;
			while (_json_is_ascii_letter(str[idx + n]))
				n++;
			const CharType *id = &str[idx];
			if (n == 4 && id[0] == 't' && id[1] == 'r' && id[2] == 'u' && id[3] == 'e')
				r_token.literal = LITERAL_TRUE;
			else if (n == 5 && id[0] == 'f' && id[1] == 'a' && id[2] == 'l' && id[3] == 's' && id[4] == 'e')
				r_token.literal = LITERAL_FALSE;
			else if (n == 4 && id[0] == 'n' && id[1] == 'u' && id[2] == 'l' && id[3] == 'l')
				r_token.literal = LITERAL_NULL;
			else {
				r_token.literal = LITERAL_NONE;
				r_token.value = Variant(String(id, n));
			}
			idx += n;
			r_token.type = TK_IDENTIFIER;
			return OK;
		}

		err_str = "Unexpected character.";
		return ERR_PARSE_ERROR;
	}
}

inline __attribute__((always_inline)) Error _JSONReader::_read_value(_JSONValueStack &r_out, _JSONToken &r_token, int p_depth) {
	if (_at_quote()) {
		const Error err = _json_read_string(str, len, idx, r_token, line, err_str, texts, scratch);
		if (err)
			return err;
		if (r_token.cached)
			r_out.push_held(*r_token.cached);
		else
			r_out.push(std::move(r_token.value));
		return OK;
	}
	const CharType c = str[idx];
	if (c == '-' || (c >= '0' && c <= '9')) {
		r_out.push(_read_number());
		return OK;
	}
	// The literals whole (no letter after them), and the containers' open
	// brackets, also at once; the compares stop at the first that fails, so
	// none reads past the text's NUL.
	// true and false take one way, so that a value that changes from
	// record to record mispredicts no branch.
	const CharType *at = str + idx;
	if ((c == 't' && at[1] == 'r' && at[2] == 'u' && at[3] == 'e' && !_json_is_ascii_letter(at[4])) ||
			(c == 'f' && at[1] == 'a' && at[2] == 'l' && at[3] == 's' && at[4] == 'e' && !_json_is_ascii_letter(at[5]))) {
		const bool value = c == 't';
		idx += 5 - int(value);
		r_out.push(value);
		return OK;
	}
	if (c == 'n' && at[1] == 'u' && at[2] == 'l' && at[3] == 'l' && !_json_is_ascii_letter(at[4])) {
		idx += 4;
		r_out.push(Variant());
		return OK;
	}
	if (c == '{' || c == '[') {
		idx++;
		r_token.type = c == '{' ? TK_CURLY_BRACKET_OPEN : TK_BRACKET_OPEN;
		return _parse_value(r_out, r_token, p_depth);
	}
	const Error err = _get_token(r_token);
	if (err)
		return err;
	return _parse_value(r_out, r_token, p_depth);
}

Error _JSONReader::_parse_value(_JSONValueStack &r_out, _JSONToken &token, int p_depth) {
	if (token.type == TK_CURLY_BRACKET_OPEN || token.type == TK_BRACKET_OPEN) {
		// Each level descends once on the C stack: cap it, so that hostile
		// input cannot overflow the stack.
		if (p_depth >= JSON::MAX_DEPTH) {
			err_str = "Too deeply nested.";
			return ERR_PARSE_ERROR;
		}
		if (token.type == TK_CURLY_BRACKET_OPEN) {
			// A nested object is stored whole when it ends (what the members
			// read before an error would make is dropped with it).
			// The values' own base: the key this object is the value of
			// may already sit on the keys' stack.
			const size_t base = keys.size(), value_base = values.size();
			Error err = _read_members(p_depth + 1);
			Variant object;
			if (!err)
				object = Variant::dictionary_from_pairs(keys.at(base), values.at(value_base), int(keys.size() - base), key_hashes.data() + base);
			keys.cut(base);
			key_hashes.resize(base);
			values.cut(value_base);
			// Only now: r_out may be the values stack just cut back.
			if (!err)
				r_out.push(std::move(object));
			return err;
		}
		return _parse_array(r_out, p_depth + 1);
	}

	switch (token.type) {
		case TK_IDENTIFIER:
			switch (token.literal) {
				case LITERAL_TRUE:
					r_out.push(true);
					return OK;
				case LITERAL_FALSE:
					r_out.push(false);
					return OK;
				case LITERAL_NULL:
					r_out.push(Variant());
					return OK;
				default:
					err_str = "Expected 'true','false' or 'null', got '" + String(token.value) + "'.";
					return ERR_PARSE_ERROR;
			}
		case TK_NUMBER:
			r_out.push(token.number);
			return OK;
		case TK_STRING:
			if (token.cached)
				r_out.push_held(*token.cached);
			else
				r_out.push(std::move(token.value));
			return OK;
		default:
			err_str = "Expected value, got " + String(_json_tk_name[token.type]) + ".";
			return ERR_PARSE_ERROR;
	}
}

Error _JSONReader::_parse_array(_JSONValueStack &r_out, int p_depth) {
	const size_t base = elements.size();
	_JSONToken token;
	bool need_comma = false;
	Error err = OK;
	_JSONTextCache::Slot *previous = nullptr; // the previous element's text's slot

	while (idx < len) {
		if (need_comma) {
			if (_take(',')) {
				need_comma = false;
				continue;
			}
			// The closing bracket, as _get_token would read it (idx is past
			// the spaces).
			if (str[idx] == ']') {
				idx++;
				break;
			}
		}
		if (!need_comma) {
			// A string or a number read at once; a string most often as the
			// one that followed the previous element the last time (for the
			// first element: the first text of the last array at this
			// depth), looked for as a member's key is.
			const CharType c = _at_quote() ? CharType('"') : str[idx];
			if (c == '"') {
				_JSONTextCache::Slot **first = previous == nullptr && elements.size() == base && p_depth < FIRST_KEY_DEPTHS ? &first_elements[p_depth] : nullptr;
				_JSONTextCache::Slot *expected = previous ? previous->next : (first ? *first : nullptr);
				_JSONTextCache::Slot *slot = expected;
				if (expected && _take_key(*expected)) {
					elements.push_held(expected->text);
				} else {
					err = _read_value(elements, token, p_depth);
					if (err)
						break;
					slot = token.slot;
				}
				if (previous)
					previous->next = slot;
				else if (first)
					*first = slot;
				previous = slot;
				need_comma = !_take_comma_space();
				continue;
			}
			if (c == '-' || (c >= '0' && c <= '9')) {
				elements.push(_read_number());
				previous = nullptr;
				need_comma = !_take_comma_space();
				continue;
			}
			// An object or an array from its bracket on, as _get_token
			// would give its bracket.
			if (c == '{' || c == '[') {
				idx++;
				token.type = c == '{' ? TK_CURLY_BRACKET_OPEN : TK_BRACKET_OPEN;
				err = _parse_value(elements, token, p_depth);
				if (err)
					break;
				previous = nullptr;
				need_comma = !_take_comma_space();
				continue;
			}
		}
		err = _get_token(token);
		if (err || token.type == TK_BRACKET_CLOSE)
			break;

		if (need_comma) {
			if (token.type != TK_COMMA) {
				err_str = "Expected ','";
				err = ERR_PARSE_ERROR;
				break;
			}
			need_comma = false;
			continue;
		}

		err = _parse_value(elements, token, p_depth);
		if (err)
			break;
		previous = nullptr;
		need_comma = !_take_comma_space();
	}
	// The text ending inside the array ends it too: keep what was read.

	if (err) {
		elements.cut(base);
		return err;
	}
	// The elements moved into an array made in place inside the value at
	// its size (a small one then holds them in its own body's block).
	const int count = int(elements.size() - base);
	Variant array = Variant::array_sized(count);
	Array &elements_of = *const_cast<Array *>(array.get_array_ptr());
	if (count > 0 && elements_of.size() == count) {
		Variant *w = &elements_of[0]; // the elements lie one after another
		Variant *from = elements.at(base);
		for (int i = 0; i < count; i++)
			w[i] = std::move(from[i]);
	}
	elements.cut(base);
	// Only now: r_out may be the elements stack just cut back.
	r_out.push(std::move(array));
	return OK;
}

Error _JSONReader::_read_members(int p_depth) {
	_JSONToken token;
	bool need_comma = false;
	// The slot of the key read last in this object, and so of the key
	// looked for next (see _take_key); the first key is looked for as the
	// first key read at this depth the last time.
	_JSONTextCache::Slot **first_key = p_depth < FIRST_KEY_DEPTHS ? &first_keys[p_depth] : nullptr;
	_JSONTextCache::Slot *previous = nullptr;

	while (idx < len) {
		Error err = OK;
		if (need_comma) {
			if (_take(',')) {
				need_comma = false;
				continue;
			}
			// The closing brace, as _get_token would read it (idx is past
			// the spaces).
			if (str[idx] == '}') {
				idx++;
				return OK;
			}
		}
		if (!need_comma && _at_quote()) {
			// The common case, read at once: most often the key that came
			// after the previous one the last time, else read whole.
		key:
			_JSONTextCache::Slot *expected = previous ? previous->next : (first_key ? *first_key : nullptr);
			if (expected && _take_key(*expected)) {
				// The key and its hash straight from the slot (the links
				// that led to it stay as they are).
				previous = expected;
				// The usual ": " after it looked at before the pushes, whose
				// stores would have the position and the text read again.
				const int at = idx;
				const bool colon = at + 2 < len && str[at] == ':' && str[at + 1] == ' ';
				if (colon)
					idx = at + 2;
				key_hashes.push_back(expected->hash);
				keys.push_held(expected->text);
				if (colon)
					goto have_colon; // not at the text's end: a value follows
				goto have_key;
			}
			err = _json_read_string(str, len, idx, token, line, err_str, texts, scratch);
			if (err)
				return err;
			if (previous)
				previous->next = token.slot;
			else if (first_key)
				*first_key = token.slot;
			previous = token.slot;
		} else {
			err = _get_token(token);
			if (err)
				return err;

			if (token.type == TK_CURLY_BRACKET_CLOSE)
				return OK;

			if (need_comma) {
				if (token.type != TK_COMMA) {
					err_str = "Expected '}' or ','";
					return ERR_PARSE_ERROR;
				}
				need_comma = false;
				continue;
			}

			if (token.type != TK_STRING) {
				err_str = "Expected key";
				return ERR_PARSE_ERROR;
			}
		}
		// The key and its hash go onto their stacks at once, the key built
		// in its slot, and come off again when no value follows it. A
		// nested object's members then sit above them.
		key_hashes.push_back(token.hashed ? token.hash : token.value.get_string_ptr()->hash());
		if (token.cached)
			keys.push_held(*token.cached);
		else
			keys.push(std::move(token.value));

	have_key:
		// The usual ": " taken at once, but not at the text's end (see
		// _take_comma_space).
		if (idx + 2 < len && str[idx] == ':' && str[idx + 1] == ' ') {
			idx += 2;
		} else if (!_take(':')) {
			err = _get_token(token);
			if (!err && token.type != TK_COLON) {
				err_str = "Expected ':'";
				err = ERR_PARSE_ERROR;
			}
		}
		// The text ending after the colon ends the object without the key.
		if (!err && idx >= len) {
			keys.cut(keys.size() - 1);
			key_hashes.pop_back();
			return OK;
		}
		if (!err) {
		have_colon:
			err = _read_value(values, token, p_depth);
		}
		if (err) {
			keys.cut(keys.size() - 1);
			key_hashes.pop_back();
			return err;
		}
		// A repeated key replaces the earlier value when stored.
		// The usual ", " before the next key's quote taken at once (three
		// code points before the text's NUL).
		{
			const CharType *at = str + idx;
			if (at[0] == ',' && at[1] == ' ' && at[2] == '"') {
				idx += 2;
				goto key;
			}
		}
		need_comma = true;
	}

	return OK; // the text ended inside the object: keep what was read
}

Error _JSONReader::parse_object(Dictionary &r_object, int p_depth) {
	const size_t base = keys.size(), value_base = values.size();
	Error err = _read_members(p_depth);
	r_object.write_pairs(keys.at(base), values.at(value_base), int(keys.size() - base), key_hashes.data() + base);
	keys.cut(base);
	key_hashes.resize(base);
	values.cut(value_base);
	return err;
}

Error _JSONReader::parse_open() {
	_JSONToken token;
	Error err = _get_token(token);
	if (err)
		return err;
	if (token.type != TK_CURLY_BRACKET_OPEN) {
		err_str = "Expected '{'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error JSON::parse(const String &p_json, Dictionary &r_ret, String &r_err_str, int &r_err_line) {
	_JSONReader reader(p_json.c_str(), p_json.length());
	Error err = reader.parse_open();
	if (!err)
		err = reader.parse_object(r_ret, 1);
	r_err_line = reader.line;
	if (err)
		r_err_str = reader.err_str;
	return err;
}
