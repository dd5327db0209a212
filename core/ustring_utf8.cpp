/*************************************************************************/
/*  ustring_utf8.cpp                                                     */
/*************************************************************************/
// UTF-8 (RFC 2279: up to six bytes, 31-bit values, not limited to the Unicode
// range) and the plain 8-bit conversion of String.
//
// Decoding runs in one pass into a block of a code point per byte (exact for
// ASCII), shrunk afterwards to what the text took. Where it stops short, the
// rest of the text is judged as a measuring pass would: a bad lead byte or a
// cut sequence anywhere leaves the String untouched; else the bad sequence
// keeps the code points before it. Every rejection prints one line
// "unicode error: <reason>" through print_line.
//
// Encoding runs in one pass too, into a block of a byte per code point that
// grows only when longer sequences use up its slack (see String::utf8).
//
// Overlong forms (a value written with more bytes than it needs) are refused:
// they would let a forbidden character such as '/' or '\0' slip past a byte
// filter in disguise (E0 80 AF would otherwise read as '/').

#include "core/os/memory_advice.h"
#include "core/print_string.h"
#include "core/ustring.h"

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

// Bytes needed for a code point taken as unsigned 32 bits; 0 for negative
// code points (bit 31 set), which have no encoding and are dropped.
static inline int _utf8_bytes(uint32_t c) {
	if (c < 0x80)
		return 1;
	if (c < 0x800)
		return 2;
	if (c < 0x10000)
		return 3;
	if (c < 0x200000)
		return 4;
	if (c < 0x4000000)
		return 5;
	if (c < 0x80000000)
		return 6;
	return 0;
}

// Sequence length announced by a lead byte, 0 when the byte cannot lead.
static inline int _utf8_sequence_len(uint8_t c) {
	if (c < 0x80)
		return 1;
	if (c < 0xC0)
		return 0; // continuation byte
	if (c < 0xE0)
		return 2;
	if (c < 0xF0)
		return 3;
	if (c < 0xF8)
		return 4;
	if (c < 0xFC)
		return 5;
	if (c < 0xFE)
		return 6;
	return 0; // 0xFE, 0xFF
}

// Smallest value that needs a sequence of the given length; anything below it
// is an overlong form. Index = sequence length.
static const uint32_t _utf8_min_value[7] = { 0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000 };

// True when the eight bytes at p_src are all ASCII and none is a NUL.
static inline bool _utf8_plain_ascii8(const uint8_t *p_src) {
	uint64_t w;
	memcpy(&w, p_src, 8);
	const uint64_t lows = 0x0101010101010101ull, highs = 0x8080808080808080ull;
	// A byte with its high bit set, or a zero byte (which borrows).
	return ((w | ((w - lows) & ~w)) & highs) == 0;
}

// Bytes of the ASCII run at p_src taken sixteen at a time: a multiple of 16, none with its high bit set and none a NUL, at most
// p_max bytes.
static inline int _utf8_ascii_run16(const uint8_t *p_src, int p_max) {
	const __m128i zero = _mm_setzero_si128();
	int n = 0;
	while (n + 16 <= p_max) {
		const __m128i v = _mm_loadu_si128((const __m128i *)(p_src + n));
		// The high bits, and a set bit for every NUL byte.
		if (_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, zero))))
			break;
		n += 16;
	}
	return n;
}

// Widens 16 ASCII bytes into code points at r_dst, through streaming
// stores with STREAM (r_dst then on a 16-byte boundary).
template <bool STREAM>
static inline void _utf8_widen_block(__m128i v, CharType *r_dst) {
	const __m128i zero = _mm_setzero_si128();
	const __m128i lo = _mm_unpacklo_epi8(v, zero);
	const __m128i hi = _mm_unpackhi_epi8(v, zero);
	__m128i *d = (__m128i *)r_dst;
	if (STREAM) {
		_mm_stream_si128(d, _mm_unpacklo_epi16(lo, zero));
		_mm_stream_si128(d + 1, _mm_unpackhi_epi16(lo, zero));
		_mm_stream_si128(d + 2, _mm_unpacklo_epi16(hi, zero));
		_mm_stream_si128(d + 3, _mm_unpackhi_epi16(hi, zero));
	} else {
		_mm_storeu_si128(d, _mm_unpacklo_epi16(lo, zero));
		_mm_storeu_si128(d + 1, _mm_unpackhi_epi16(lo, zero));
		_mm_storeu_si128(d + 2, _mm_unpacklo_epi16(hi, zero));
		_mm_storeu_si128(d + 3, _mm_unpackhi_epi16(hi, zero));
	}
}

// Decodes the ASCII run at p_src sixteen bytes at a time, each block read
// once: checked and widened into code points at r_dst. Returns the bytes
// decoded, a multiple of 16, at most p_max; a block with a NUL ends the run.
// With STREAM, r_dst must lie on a 16-byte boundary.
template <bool STREAM>
static inline int _utf8_widen_run16(const uint8_t *p_src, int p_max, CharType *r_dst) {
	const __m128i zero = _mm_setzero_si128();
	int n = 0;
	while (n + 16 <= p_max) {
		const __m128i v = _mm_loadu_si128((const __m128i *)(p_src + n));
		if (_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, zero))))
			break;
		_utf8_widen_block<STREAM>(v, r_dst + n);
		n += 16;
	}
	return n;
}

// Code points from which a decoded text asks for huge pages: its block is
// then 4 MiB or more, a size the C library maps fresh from the kernel for
// each allocation.
static const int _UTF8_HUGE_PAGES_FROM = 1 << 20;

// Decodes the sequence of p_seq (2 to 6) whole bytes at p_src into r_value;
// the reason it is refused, else null.
static inline const char *_utf8_sequence(const uint8_t *p_src, int p_seq, uint32_t &r_value) {
	uint32_t value = p_src[0] & (0x7F >> p_seq); // payload bits of the lead byte
	for (int i = 1; i < p_seq; i++) {
		uint8_t c = p_src[i];
		if ((c & 0xC0) != 0x80)
			return "invalid utf8";
		if (i == 2 && value == 0 && ((c & 0x7F) >> (7 - p_seq)) == 0)
			return "invalid utf8 overlong";
		value = (value << 6) | (c & 0x3F);
	}
	if (value < _utf8_min_value[p_seq])
		return "invalid utf8 overlong"; // every remaining overlong form
	r_value = value;
	return nullptr;
}

// The measuring walk over p_src up to p_end, from a sequence's start: the
// reason of its first bad lead byte (or C0 / C1) or of a sequence cut by the
// end or by a NUL, else null. A NUL between sequences ends the text, and
// continuation bytes are only counted, not judged. r_bytes and r_count get
// the bytes up to the end of the text and the code points in them.
static const char *_utf8_measure(const uint8_t *p_src, const uint8_t *p_end, int &r_bytes, int &r_count) {
	const int len = int(p_end - p_src);
	int bytes = 0; // bytes walked
	int count = 0; // code points found
	int skip = 0; // continuation bytes still owed by the current sequence
	while (bytes < len) {
		// Runs of ASCII, sixteen then eight bytes without a high bit or a
		// NUL at a time.
		if (!skip && bytes + 16 <= len) {
			const int run = _utf8_ascii_run16(p_src + bytes, len - bytes);
			if (run) {
				bytes += run;
				count += run;
				continue;
			}
		}
		if (!skip && bytes + 8 <= len && _utf8_plain_ascii8(p_src + bytes)) {
			bytes += 8;
			count += 8;
			continue;
		}
		uint8_t c = p_src[bytes];
		if (c == 0)
			break;
		bytes++;
		if (skip) {
			skip--; // judged by the decoder
			continue;
		}
		if (c < 0x80) {
			count++;
			continue;
		}
		int seq = _utf8_sequence_len(c);
		if (seq == 0)
			return "invalid skip";
		if (seq == 2 && (c & 0x1E) == 0)
			return "overlong rejected"; // C0 and C1 could only lead an overlong 7-bit value
		count++;
		skip = seq - 1;
	}
	r_bytes = bytes;
	r_count = count;
	return skip ? "no space left" : nullptr;
}

// Decodes p_src up to p_end into r_dst, counting the code points written in
// r_written; stops at p_end, at a NUL between sequences, or at the lead byte
// of a sequence it cannot decode (a bad lead byte, a cut or bad sequence).
// Returns where it stopped. STREAM for a text far past the caches (see
// parse_utf8).
template <bool STREAM>
static const uint8_t *_utf8_decode(const uint8_t *p_src, const uint8_t *p_end, CharType *r_dst, int &r_written) {
	const uint8_t *src = p_src;
	const uint8_t *const end = p_end;
	CharType *const dst = r_dst;
	int written = 0;
	while (src < end) {
		// A streamed run starts on a 16-byte boundary of the block: one
		// code point at a time up to it.
		const bool aligned = !STREAM || !((uintptr_t)(dst + written) & 15);
		if (aligned && end - src >= 16) {
			int run;
			if (STREAM) {
				run = _utf8_widen_run16<true>(src, int(end - src), dst + written);
			} else {
				run = _utf8_ascii_run16(src, int(end - src));
				for (int n = 0; n < run; n += 16)
					_utf8_widen_block<false>(_mm_loadu_si128((const __m128i *)(src + n)), dst + written + n);
			}
			if (run) {
				written += run;
				src += run;
				continue;
			}
		}
		if (aligned && end - src >= 8 && _utf8_plain_ascii8(src)) {
			for (int i = 0; i < 8; i++)
				dst[written + i] = src[i];
			written += 8;
			src += 8;
			continue;
		}
		uint8_t lead = *src;
		if (lead < 0x80) {
			if (lead == 0)
				break; // the text ends here
			dst[written++] = lead;
			src++;
			continue;
		}
		const int seq = _utf8_sequence_len(lead);
		uint32_t value;
		if (seq == 0 || seq > end - src || _utf8_sequence(src, seq, value))
			break;
		dst[written++] = (CharType)value;
		src += seq;
	}

	r_written = written;
	return src;
}

// The streamed form kept out of line: the short texts' loop stays as tight
// as it is without it.
static __attribute__((noinline)) const uint8_t *_utf8_decode_streamed(const uint8_t *p_src, const uint8_t *p_end, CharType *r_dst, int &r_written) {
	return _utf8_decode<true>(p_src, p_end, r_dst, r_written);
}

static void _unicode_error(const char *p_reason) {
	print_line(String("unicode error: ") + String(p_reason));
}

// Whether the sixteen code points at p_src are all ASCII (0 to 127; a
// negative one has its high bits set too), their bytes then in r_bytes.
static inline bool _utf8_narrow16(const CharType *p_src, __m128i &r_bytes) {
	const __m128i a = _mm_loadu_si128((const __m128i *)p_src);
	const __m128i b = _mm_loadu_si128((const __m128i *)(p_src + 4));
	const __m128i c = _mm_loadu_si128((const __m128i *)(p_src + 8));
	const __m128i d = _mm_loadu_si128((const __m128i *)(p_src + 12));
	const __m128i high = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), _mm_set1_epi32(~0x7F));
	if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) != 0xFFFF)
		return false;
	// Every lane below 128: the saturating packs keep each value.
	r_bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
	return true;
}

// Writes the 1 to 6 bytes (p_bytes, from _utf8_bytes) of p_c at r_dst.
static inline void _utf8_put(uint32_t p_c, int p_bytes, uint8_t *r_dst) {
	if (p_bytes == 1) {
		r_dst[0] = (uint8_t)p_c;
		return;
	}
	// The lead byte: p_bytes high bits set, then the value's top bits; each
	// continuation byte 10 and six bits, the last one the lowest.
	for (int i = p_bytes - 1; i > 0; i--) {
		r_dst[i] = (uint8_t)(0x80 | (p_c & 0x3F));
		p_c >>= 6;
	}
	r_dst[0] = (uint8_t)((0xFF00 >> p_bytes) | p_c);
}

// Encoding runs in one pass into a block of a byte per code point (exact
// for ASCII), grown only when sequences of several bytes use up its slack.
// A pass that measured first read the whole text twice: a large text (four
// bytes a code point) is far past the caches, and reading it again cost
// more than the encoding itself.
CharString String::utf8() const {
	const int len = length();
	if (len == 0)
		return CharString();

	const CharType *src = ptr();
	CharString out;
	// The block holds `room` bytes, at least a byte for each code point left
	// and the terminator after what was written: `slack` is what it holds
	// past that, which an ASCII code point leaves as it is, a longer
	// sequence uses up and a dropped (negative) code point adds to.
	int room = len + 1;
	uint8_t *dst = (uint8_t *)out.grow_unset(room);
	if (!dst)
		return CharString();
	int64_t slack = 0;
	int written = 0;
	int i = 0;
	while (i < len) {
		// Runs of ASCII sixteen code points at a time, each taking its byte
		// of the room kept for it.
		__m128i narrow;
		while (i + 16 <= len && _utf8_narrow16(src + i, narrow)) {
			_mm_storeu_si128((__m128i *)(dst + written), narrow);
			written += 16;
			i += 16;
		}
		// Then one code point at a time up to the next sixteen, so that a
		// text past ASCII does not try the run at every code point.
		const int to = MIN(len, i + 16);
		for (; i < to; i++) {
			const uint32_t c = (uint32_t)src[i];
			if (c < 0x80) {
				dst[written++] = (uint8_t)c;
				continue;
			}
			const int n = _utf8_bytes(c);
			if (n == 0) {
				slack++; // dropped: no encoding
				continue;
			}
			if (unlikely(n - 1 > slack)) {
				// Grown by a quarter at least, so that a text of long
				// sequences grows geometrically; the block's rounded size
				// often has the room already (no copy).
				// Past what a CharString holds only the bytes needed are
				// asked for, and the growth's own check reports them.
				const int need = int(int64_t(n - 1) - slack);
				const int more = int(MIN(MAX(int64_t(need), int64_t(room / 4) + 16), MAX(int64_t(need), int64_t(INT32_MAX) - room)));
				if (!out.grow_unset(more))
					return CharString();
				dst = (uint8_t *)out.ptr();
				room += int(more);
				slack += more;
			}
			slack -= n - 1;
			_utf8_put(c, n, dst + written);
			written += n;
		}
	}
	if (written == 0)
		return CharString(); // every code point dropped
	dst[written] = 0;
	if (written + 1 < room)
		out.resize(written + 1); // within the same rounded block most often
	return out;
}

// Bytes from which parse_utf8 measures the text before it decodes it: a
// block of a code point per byte (256 MiB and more) would then reserve up to
// four times the room a text of multi-byte sequences takes, or be refused.
static const int _UTF8_MEASURE_FROM = 1 << 26;

bool String::parse_utf8(const char *p_utf8, int p_len) {
	const uint8_t *src = (const uint8_t *)p_utf8;

	// Byte-order mark; with p_len 0 to 2 none is looked for.
	if ((p_len < 0 || p_len > 2) && src[0] == 0xEF && src[1] == 0xBB && src[2] == 0xBF) {
		src += 3;
		if (p_len >= 0)
			p_len -= 3;
	}

	// A text that ends at its NUL is measured first, so that the decoder
	// may read it eight bytes at a time.
	if (p_len < 0)
		p_len = (int)strlen((const char *)src);
	const uint8_t *end = src + p_len;

	// Room for a code point per byte, or for a huge text the code points
	// its measure counts (its bad lead bytes and cut sequences then found
	// before any block is taken).
	int room = p_len;
	if (p_len >= _UTF8_MEASURE_FROM) {
		int bytes = 0;
		if (const char *reason = _utf8_measure(src, end, bytes, room)) {
			_unicode_error(reason);
			return true;
		}
		end = src + bytes;
	}
	if (room == 0 || *src == 0) {
		clear();
		return false;
	}

	// Decoded into a block of its own: the String stays as it is when the
	// text is refused. Every code point and the terminator are written
	// below: the block is taken without zeroing it first.
	String text;
	CharType *dst = text._grow_out_of_place(room + 1);
	if (!dst) {
		clear();
		return true;
	}
	// A text this large is far past the caches by the time it is read: its
	// runs are read once and streamed to memory, into huge pages. A smaller
	// one is in the caches: its runs are found first and then widened,
	// which costs less on short runs.
	const bool stream = room >= _UTF8_HUGE_PAGES_FROM;
	if (stream)
		memory_advise_huge_pages(dst, ((size_t)room + 1) * sizeof(CharType));
	int written = 0;
	const uint8_t *stop = stream ? _utf8_decode_streamed(src, end, dst, written)
								 : _utf8_decode<false>(src, end, dst, written);
	if (stream)
		_mm_sfence(); // the streamed stores are seen before any later one

	const char *reason = nullptr;
	if (stop < end && *stop != 0) {
		// Judged from the sequence it stopped at, as a measure of the whole
		// text would: the sequences before it are whole and sound.
		int bytes, count;
		if ((reason = _utf8_measure(stop, end, bytes, count))) {
			_unicode_error(reason);
			return true;
		}
		uint32_t value;
		reason = _utf8_sequence(stop, _utf8_sequence_len(*stop), value);
	}

	// Keep exactly what was decoded; no position is left unset.
	if (written == 0) {
		clear();
	} else {
		dst[written] = 0;
		if (written < room)
			text.resize(written + 1);
		*this = static_cast<String &&>(text);
	}
	if (reason) {
		_unicode_error(reason);
		return true;
	}
	return false;
}

String String::utf8(const char *p_utf8, int p_len) {
	String ret;
	ret.parse_utf8(p_utf8, p_len);
	return ret;
}

CharString String::ascii(bool p_allow_extended) const {
	if (empty())
		return CharString();
	int n = size(); // text and terminator
	CharString out;
	if (out.resize(n) != OK)
		return out;
	char *dst = out.ptr();
	const CharType *src = ptr();
	for (int i = 0; i < n; i++)
		dst[i] = (char)(uint8_t)src[i];
	return out;
}
