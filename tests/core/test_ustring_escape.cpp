/*************************************************************************/
/*  test_ustring_escape.cpp                                              */
/*************************************************************************/
#include "core/md5.h"
#include "core/ustring.h"
#include "core/ustring_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ustring_test::u;

using varlo_test::str;

// Each byte gives two lowercase digits, high nibble first: 0xd4 becomes "d4". The expected digests
// are spelled the same way, so a plain string comparison works.
std::string hex(const uint8_t *p_bytes, int p_len) {
	static const char digits[] = "0123456789abcdef";
	std::string r;
	for (int i = 0; i < p_len; i++) {
		r += digits[p_bytes[i] >> 4];
		r += digits[p_bytes[i] & 15];
	}
	return r;
}

// The test suite of RFC 1321, appendix A.5.
const std::pair<const char *, const char *> rfc1321_suite[] = {
	{ "", "d41d8cd98f00b204e9800998ecf8427e" },
	{ "a", "0cc175b9c0f1b6a831c399e269772661" },
	{ "abc", "900150983cd24fb0d6963f7d28e17f72" },
	{ "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
	{ "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
	{ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
	{ "12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a" },
};

} // namespace

// ---- C escapes ----------------------------------------------------------------

TEST(StringEscape, CEscape) {
	// The compiler unescapes each literal once, so "a\\tb" is the four characters a, backslash, t,
	// b. In the first row, escaping the line feed before the backslash would double the new
	// backslash too and give four of them.
	const std::pair<const char *, std::string> rows[] = {
		{ "\\\n", "\\\\\\n" }, // three backslashes and 'n'
		{ "a\tb", "a\\tb" },
		{ "\a\b\f\n\r\t\v", "\\a\\b\\f\\n\\r\\t\\v" },
		{ "'\"?", "\\'\\\"\\?" },
		{ "plain", "plain" },
		{ "", "" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.second);
		EXPECT_EQ(str(String(r.first).c_escape()), r.second);
	}
}

// Replacing one kind of escape after another would fail the first row: the second backslash could
// pair with the 'n' and turn into a line feed.
TEST(StringEscape, CUnescapeIsOnePassFromTheLeft) {
	const std::pair<const char *, std::string> rows[] = {
		{ "\\\\n", "\\n" }, // an escaped backslash, then a plain 'n'
		{ "\\\\", "\\" },
		{ "\\\\\\n", "\\\n" },
		{ "\\n", "\n" },
		{ "\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v" },
		{ "\\'\\\"\\?", "'\"?" },
		{ "\\q", "\\q" }, // not an escape: kept
		{ "a\\", "a\\" }, // a backslash at the very end: kept
		{ "", "" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(str(String(r.first).c_unescape()), r.second);
	}

	// Escaping first makes these hold even for text that already looks like an escape. The other
	// order has no such promise: "\\q" unescapes to itself, and escaping that doubles its
	// backslash.
	const char *const round_trips[] = { "\\n", "\\\\", "a\\tb\n", "\\\\a'?\"\\v", "\\\\\\" };
	for (const char *text : round_trips) {
		SCOPED_TRACE(text);
		EXPECT_EQ(str(String(text).c_escape().c_unescape()), text);
	}
}

// ---- XML entities -------------------------------------------------------------

TEST(StringEscape, XmlEscape) {
	struct Row {
		const char *text;
		bool quotes;
		std::string expected;
	};
	// The "&lt;" row pins that an ampersand which already starts an entity is escaped again, so
	// escaping twice differs from escaping once.
	const Row rows[] = {
		{ "a<b", false, "a&gt;b" }, // the engine's own pairing, reversed from XML
		{ "a>b", false, "a&lt;b" },
		{ "x&y", false, "x&amp;y" },
		{ "\"", true, "&quot;" },
		{ "\"'", false, "\"'" },
		{ "'", true, "&apos;" },
		{ "&lt;", false, "&amp;lt;" },
		{ "", true, "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(str(String(r.text).xml_escape(r.quotes)), r.expected);
	}
}

TEST(StringEscape, XmlUnescape) {
	// "&#41;" is 0x41, the letter A; read as decimal it would be ')'. "&lt;" gives '>' to mirror
	// xml_escape(), which the round trips below depend on.
	const std::pair<const char *, std::string> rows[] = {
		{ "&lt;&gt;&amp;", "><&" },
		{ "&#41;", "A" }, // digits are hexadecimal, "x" or not
		{ "&#x41;", "A" },
		{ "&#X41;", "A" },
		{ "&#e9;", "\xC3\xA9" },
		{ "&#000a;", "\n" },
		{ "&#1F600;", "\xF0\x9F\x98\x80" },
		{ "&#x1F600;", "\xF0\x9F\x98\x80" },
		{ "&#4-1;", "A" }, // other code points inside are skipped
		{ "&#41", "A" }, // no ';': read to the end
		{ "&#4", "&#4" }, // too short for a reference
		{ "&nbsp;", "&nbsp;" },
		{ "&quot;&apos;", "\"'" },
		{ "&am", "&am" },
		{ "a&b", "a&b" },
		{ "", "" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(str(String(r.first).xml_unescape()), r.second);
	}

	// One digit is enough once the ';' is there: "&#4;" decodes, while "&#4" in the table above
	// stays text.
	const String control = String("&#4;").xml_unescape();
	ASSERT_EQ(control.length(), 1);
	EXPECT_EQ(control[0], 4);

	const char *const round_trips[] = { "<a href=\"x\">&'</a>", "&&;&#", "plain" };
	for (const char *text : round_trips) {
		SCOPED_TRACE(text);
		EXPECT_EQ(str(String(text).xml_escape(true).xml_unescape()), text);
	}
}

// ---- Percent-encoding ---------------------------------------------------------

TEST(StringEscape, PercentEncoding) {
	// The work is done on UTF-8 bytes, so one "é" becomes two escapes. The hex digits come out in
	// lowercase, and '/' is escaped as well.
	const std::pair<const char *, std::string> encode[] = {
		{ "a b/", "a%20b%2f" },
		{ "\xC3\xA9", "%c3%a9" },
		{ "A-z_0.~", "A-z_0.~" },
		{ "", "" },
	};
	for (const auto &r : encode) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(str(u(r.first).percent_encode()), r.second);
	}

	// In "%%41" the first '%' is followed by "%4", which is no hex pair, so it alone is dropped
	// and "%41" then reads as 'A'. The two bytes of "%C3%A9" must be joined before they are read
	// as UTF-8.
	const std::pair<const char *, std::string> decode[] = {
		{ "%41%62", "Ab" },
		{ "%4G", "4G" }, // a bad escape loses its '%'
		{ "a%2", "a%2" }, // too short: kept
		{ "100%", "100%" },
		{ "%C3%A9", "\xC3\xA9" },
		{ "%c3%a9", "\xC3\xA9" },
		{ "%%41", "A" },
		{ "a+b", "a+b" },
		{ "", "" },
	};
	for (const auto &r : decode) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(str(String(r.first).percent_decode()), r.second);
	}
	EXPECT_EQ(str(u("x y/\xC3\xA9").percent_encode().percent_decode()), "x y/\xC3\xA9");
}

// ---- MD5 ----------------------------------------------------------------------

TEST(StringEscape, Md5Rfc1321Suite) {
	for (const auto &r : rfc1321_suite) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(str(String(r.first).md5_text()), r.second);

		const Vector<uint8_t> buf = String(r.first).md5_buffer();
		// An ASSERT, because hex() and String::md5() below read 16 bytes through a bare pointer
		// that carries no length.
		ASSERT_EQ(buf.size(), 16);
		EXPECT_EQ(hex(buf.ptr(), 16), r.second);
		EXPECT_EQ(str(String::md5(buf.ptr())), r.second);
	}
	// The digest covers the UTF-8 bytes: "é" is C3 A9.
	EXPECT_EQ(str(u("\xC3\xA9").md5_text()), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
}

TEST(StringEscape, Md5FedInPieces) {
	// Every cut of the longest suite message gives the same digest.
	const char *msg = rfc1321_suite[6].first;
	const uint32_t len = uint32_t(strlen(msg));
	// The message has 80 bytes and MD5 works on blocks of 64, so the cuts cover a first piece that
	// is empty, below, at and above one block, and an empty second piece.
	for (uint32_t cut = 0; cut <= len; cut++) {
		SCOPED_TRACE(cut);
		MD5_CTX ctx;
		MD5Init(&ctx);
		MD5Update(&ctx, (const uint8_t *)msg, cut);
		// An empty piece with a null pointer must leave the bytes already buffered as they are.
		MD5Update(&ctx, nullptr, 0);
		MD5Update(&ctx, (const uint8_t *)msg + cut, len - cut);
		MD5Final(&ctx);
		EXPECT_EQ(hex(ctx.digest, 16), rfc1321_suite[6].second);
	}

	// One million 'a', fed in uneven pieces.
	std::vector<uint8_t> a(1000000, 'a');
	MD5_CTX ctx;
	MD5Init(&ctx);
	// The increment first moves past the piece just fed, then picks the next length: 1, 2, up to
	// 97, then 1 again, as 97 % 97 + 1 is 1. Lengths on both sides of 64 meet a partly filled
	// block at many offsets. std::min cuts the last piece to the bytes left.
	for (size_t at = 0, step = 1; at < a.size(); at += step, step = step % 97 + 1)
		MD5Update(&ctx, a.data() + at, uint32_t(std::min(step, a.size() - at)));
	MD5Final(&ctx);
	EXPECT_EQ(hex(ctx.digest, 16), "7707d6ae4e027c70eea2a935c2296f21");
}

// ---- Case ---------------------------------------------------------------------

TEST(StringEscape, CaseMapping) {
	EXPECT_EQ(str(u("h\xC3\xA9llo 1").to_upper()), "H\xC3\x89LLO 1");
	// The literals are split because a hex escape takes in each hex digit that follows: "\x80B"
	// would be read as one escape.
	EXPECT_EQ(str(u("\xC3\x80"
					"B\xC5\xB8")
							  .to_lower()),
			"\xC3\xA0"
			"b\xC3\xBF");
	EXPECT_TRUE(String().to_upper().empty());
	EXPECT_EQ(String::char_uppercase('a'), 'A');
	// Some pairs cross the Latin-1 border, so the mapping can't be a fixed offset: U+0131 goes to
	// plain 'I', U+0178 to U+00FF.
	EXPECT_EQ(String::char_uppercase(0x131), 'I');
	EXPECT_EQ(String::char_lowercase(0x178), 0xFF);
	EXPECT_EQ(String::char_lowercase('1'), '1');
}

TEST(StringEscape, CapitalizeAndUnderscore) {
	const std::pair<const char *, std::string> capitalize[] = {
		{ "hello_world", "Hello World" },
		{ "ABC def", "Abc Def" },
		{ "", "" },
		{ "  x", " X" }, // empty words add nothing themselves
		{ "a  b", "A B" },
		{ "\xC3\xA9lan vital", "\xC3\x89lan Vital" },
	};
	for (const auto &r : capitalize) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(str(u(r.first).capitalize()), r.second);
	}

	// The leading underscore comes even for empty text, and "Foo" still gets just one. Each
	// capital starts a new part, so "aBC" splits twice. Letters keep their case.
	const std::pair<const char *, std::string> underscore[] = {
		{ "fooBar", "_foo_Bar" },
		{ "Foo", "_Foo" },
		{ "", "_" },
		{ "aBC", "_a_B_C" },
		{ "snake_case", "_snake_case" },
	};
	for (const auto &r : underscore) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(str(String(r.first).camelcase_to_underscore()), r.second);
	}
}

// ---- Identifier, address and colour tests -------------------------------------

TEST(StringEscape, ValidityTests) {
	const std::pair<const char *, bool> identifiers[] = {
		{ "_a1", true },
		{ "A_", true },
		{ "1a", false },
		{ "", false },
		{ "a-b", false },
		{ "\xC3\xA9", false },
	};
	for (const auto &r : identifiers) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(u(r.first).is_valid_identifier(), r.second);
	}

	// Each part is read as a signed integer and then checked for range, so "+1" and "-0" pass
	// while 256 and a sign alone fail. The trailing dot in "1.2.3.4." makes a fifth, empty part.
	const std::pair<const char *, bool> addresses[] = {
		{ "192.168.0.1", true },
		{ "256.1.1.1", false },
		{ "1.2.3", false },
		{ "1..2.3", false },
		{ "+1.2.3.4", true },
		{ "-0.0.0.0", true },
		{ "1.2.3.4.", false },
		{ "1.2.3.a", false },
		{ "-.1.2.3", false },
		{ "", false },
	};
	for (const auto &r : addresses) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(String(r.first).is_valid_ip_address(), r.second);
	}

	const std::pair<const char *, bool> colors[] = {
		{ "#00ff00", true },
		{ "", false },
		{ "#zz0000", false },
	};
	for (const auto &r : colors) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(String(r.first).is_valid_html_color(), r.second);
	}
}
