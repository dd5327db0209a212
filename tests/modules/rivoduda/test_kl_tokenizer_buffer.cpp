/*************************************************************************/
/*  test_kl_tokenizer_buffer.cpp                                         */
/*************************************************************************/
// Tests for the compiled token form: the exact bytes the writer produces,
// reading them back to the same token stream the source text gives, the
// reader's refusals of damaged buffers, and the accessors at the stream's
// ends.

#include "modules/rivoduda/kl_tokenizer.h"

#include "core/io/marshalls.h"

#include "support/test_env.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// The identifier scramble byte of the format, as the reader and the writer
// share it.
const uint8_t KLSC_TEST_SCRAMBLE = 0xb6;

// The reader takes the engine's Vector while the tests assemble bytes in std::vector, so each
// hand-built buffer passes through here on its way in.
Vector<uint8_t> klsc_vec(const std::vector<uint8_t> &p_bytes) {
	Vector<uint8_t> v;
	for (uint8_t b : p_bytes)
		v.push_back(b);
	return v;
}

// Copies by pointer range. A refused source gives a buffer of size 0, so both pointers are equal
// and the result is empty, which the refusal tests check for.
std::vector<uint8_t> klsc_std(const Vector<uint8_t> &p_bytes) {
	return std::vector<uint8_t>(p_bytes.ptr(), p_bytes.ptr() + p_bytes.size());
}

// Low byte first, whatever the host's byte order: 300 is 0x12C and goes out as 2C 01 00 00.
void klsc_put32(std::vector<uint8_t> &r_bytes, uint32_t p_value) {
	for (int i = 0; i < 4; i++)
		r_bytes.push_back(uint8_t(p_value >> (8 * i)));
}

// A header with the given counts, followed by p_body.
std::vector<uint8_t> klsc_buffer(int32_t p_ids, int32_t p_consts, int32_t p_lines, int32_t p_tokens, const std::vector<uint8_t> &p_body, uint32_t p_version = 3) {
	// The header is the four magic bytes and five 32-bit fields, 24 bytes in all: version at
	// offset 4, then the identifier, constant, line and token counts at 8, 12, 16 and 20.
	std::vector<uint8_t> b = { 'K', 'L', 'S', 'C' };
	klsc_put32(b, p_version);
	// The counts are signed in the signature and cast here, so that a test can ask for an
	// impossible one: -1 goes out as FF FF FF FF and the reader sees a negative count.
	klsc_put32(b, uint32_t(p_ids));
	klsc_put32(b, uint32_t(p_consts));
	klsc_put32(b, uint32_t(p_lines));
	klsc_put32(b, uint32_t(p_tokens));
	// The body is appended without comparing it to the counts. The tests of damaged buffers depend
	// on that, as they promise entries that the body does not hold.
	b.insert(b.end(), p_body.begin(), p_body.end());
	return b;
}

// One identifier entry holding p_name (ASCII), as the writer lays it out.
std::vector<uint8_t> klsc_identifier(const std::string &p_name) {
	// The stored length includes a closing zero and is rounded up to a multiple of 4. "Node" has 4
	// + 1 = 5 bytes and takes 8. For "abc", l is 4, and the outer % 4 turns the padding of 4 into
	// 0, so it takes 4.
	const size_t l = p_name.size() + 1;
	const size_t entry = l + (4 - l % 4) % 4;
	std::vector<uint8_t> b;
	klsc_put32(b, uint32_t(entry));
	// The terminator and the padding are scrambled like the letters, so each of those bytes
	// appears as the scramble byte itself. The length word in front stays plain.
	for (size_t i = 0; i < entry; i++)
		b.push_back(uint8_t((i < p_name.size() ? p_name[i] : 0) ^ KLSC_TEST_SCRAMBLE));
	return b;
}

// The parts are joined in the order given, and the order matters: the reader expects identifiers,
// then constants, then the line table, then the tokens, with nothing between the sections to tell
// them apart.
std::vector<uint8_t> klsc_concat(std::initializer_list<std::vector<uint8_t> > p_parts) {
	std::vector<uint8_t> b;
	for (const std::vector<uint8_t> &p : p_parts)
		b.insert(b.end(), p.begin(), p.end());
	return b;
}

// The byte length is passed along with the pointer, so the whole std::string is converted. The
// result is empty when the writer refuses the source.
std::vector<uint8_t> klsc_write(const std::string &p_source) {
	return klsc_std(KLTokenizerBuffer::parse_code_string(String::utf8(p_source.c_str(), int(p_source.size()))));
}

// Does no bounds check, so a caller has to make sure first that the buffer holds a whole header.
// The header test does this by asserting the exact size.
uint32_t klsc_header_field(const std::vector<uint8_t> &p_buf, int p_offset) {
	return decode_uint32(p_buf.data() + p_offset);
}

using varlo_test::str;

// Node paths by their text: a decoded path without a property holds an
// interned empty name where the parsed one holds none, and NodePath's ==
// tells the two apart.
bool klsc_same_constant(const Variant &p_a, const Variant &p_b) {
	// Text is compared just when both sides are paths. A path against a plain string still goes to
	// Variant's own comparison and does not pass on equal text alone.
	if (p_a.get_type() == Variant::NODE_PATH && p_b.get_type() == Variant::NODE_PATH)
		return str(p_a) == str(p_b);
	return p_a == p_b;
}

// Walks the source text and its compiled form side by side and checks that
// every token carries the same type, payload and line; columns are 0.
void klsc_expect_same_stream(const std::string &p_source) {
	const String source = String::utf8(p_source.c_str(), int(p_source.size()));
	const Vector<uint8_t> buf = KLTokenizerBuffer::parse_code_string(source);
	// Even an empty source compiles to 33 bytes, more than the bare header, so a failure here
	// means that the writer refused the sample.
	ASSERT_GT(buf.size(), 24);
	KLTokenizerBuffer tb;
	ASSERT_EQ(tb.set_code_buffer(buf), OK);
	KLTokenizerText tt;
	tt.set_code(source);

	for (int i = 0;; i++) {
		SCOPED_TRACE("token " + std::to_string(i));
		const KLTokenizer::Token type = tt.get_token(0);
		// This has to be an ASSERT: after a type mismatch the accessors below would be asked for
		// the payload of another kind of token. It returns from this helper alone, so the calling
		// loop still goes on to its next sample.
		ASSERT_EQ(tb.get_token(0), type);
		EXPECT_EQ(tb.get_token_line(0), tt.get_token_line(0));
		EXPECT_EQ(tb.get_token_column(0), 0);
		switch (type) {
			case KLTokenizer::TK_IDENTIFIER:
				EXPECT_EQ(str(tb.get_token_identifier(0)), str(tt.get_token_identifier(0)));
				break;
			case KLTokenizer::TK_CONSTANT:
				// The type is compared separately, so that an int 1 coming back as a real 1.0
				// fails here however == treats the two.
				EXPECT_EQ(tb.get_token_constant(0).get_type(), tt.get_token_constant(0).get_type());
				EXPECT_TRUE(klsc_same_constant(tb.get_token_constant(0), tt.get_token_constant(0)));
				break;
			case KLTokenizer::TK_BUILT_IN_TYPE:
				EXPECT_EQ(tb.get_token_type(0), tt.get_token_type(0));
				break;
			case KLTokenizer::TK_BUILT_IN_FUNC:
				EXPECT_EQ(tb.get_token_built_in_func(0), tt.get_token_built_in_func(0));
				break;
			case KLTokenizer::TK_NEWLINE:
				EXPECT_EQ(tb.get_token_line_indent(0), tt.get_token_line_indent(0));
				break;
			default:
				break;
		}
		// The loop leaves before advancing, because moving the compiled tokenizer past its last
		// token reports an error, and the callers expect no errors.
		if (type == KLTokenizer::TK_EOF)
			break;
		tb.advance(1);
		tt.advance(1);
	}
}

// Shared by the side-by-side, truncation and line lookup tests, so it mixes many forms: three
// kinds of quotes, a string running over two lines, an escaped and a raw accented letter, hex and
// exponent numbers, a continued line, and both tab and space indentation. The last literal holds
// 1, 1.0, "1" and true, which must stay separate constants, and a second 1.
const char *const klsc_sample_script =
		"extends \"res://base.klx\"\n"
		"# a comment line\n"
		"const SPEED = 10.5\n"
		"export(int) var hp = 100 setget set_hp\n"
		"var names = [\"a\", 'b', \"\"\"multi\n"
		"line\"\"\", \"\\u00e9t\\u00e9\", \"\xc3\xa9\"]\n"
		"var path = @\"/root/x\"\n"
		"\n"
		"func _ready():\n"
		"\tvar v = Vector2(1, 2)\n"
		"\tif hp >= 0x1F and not false:\n"
		"\t\tprint(v.x, null, sin(.5))\n"
		"\telif hp != 3e2 || hp == -1:\n"
		"\t\tpass\n"
		"\tfor i in range(10):\n"
		"\t\thp += i * 2 % 3 << 1\n"
		"\treturn hp \\\n"
		"\t\t+ 1\n"
		"\n"
		"class Inner:\n"
		"    static func f(a, b):\n"
		"        return {a: b, \"k\": [1, 1.0, \"1\", true, 1]}\n";

} // namespace

/* ---------------------------------------------------------------------- */

TEST(KLTokenizerBufferWrite, ExtendsNodeBytes) {
	const uint8_t s = KLSC_TEST_SCRAMBLE;
	// The total is 24 header bytes, 12 for the identifier, 8 for one line entry and 3 for the
	// tokens. Each token fits in one byte because "Node" is identifier 0 and the other two carry
	// no payload.
	const std::vector<uint8_t> expected = {
		'K', 'L', 'S', 'C', 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, // header
		8, 0, 0, 0, uint8_t('N' ^ s), uint8_t('o' ^ s), uint8_t('d' ^ s), uint8_t('e' ^ s), s, s, s, s, // "Node"
		0, 0, 0, 0, 1, 0, 0, 0, // token 0 on line 1
		0x34, 0x01, 0x4B // extends, Node, EOF
	};
	EXPECT_EQ(klsc_write("extends Node"), expected);
}

TEST(KLTokenizerBufferWrite, TokenWordForms) {
	struct Row {
		const char *source;
		std::vector<uint8_t> stream; // the token stream, the buffer's tail
	};
	// A token whose payload is 0 takes one byte. Otherwise the top bit of the first byte is set
	// and the payload follows in three bytes, low byte first. In "a b", identifier 0 is 01 and
	// identifier 1 is 81 01 00 00. A newline is 49, or C9 04 00 00 before four spaces. Two tabs
	// give 2, so indentation counts characters, not columns.
	const Row rows[] = {
		{ "", { 0x4B } },
		{ "a b", { 0x01, 0x81, 0x01, 0x00, 0x00, 0x4B } },
		{ "a\nb", { 0x01, 0x49, 0x81, 0x01, 0x00, 0x00, 0x4B } },
		{ "a\n    b", { 0x01, 0xC9, 0x04, 0x00, 0x00, 0x81, 0x01, 0x00, 0x00, 0x4B } },
		{ "a\n\t\tpass", { 0x01, 0xC9, 0x02, 0x00, 0x00, 0x30, 0x4B } },
		{ "int", { 0x84, 0x02, 0x00, 0x00, 0x4B } },
		{ "sin abs", { 0x05, 0x85, 0x10, 0x00, 0x00, 0x4B } },
		{ "1 + 1.0", { 0x02, 0x10, 0x82, 0x01, 0x00, 0x00, 0x4B } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.source);
		const std::vector<uint8_t> buf = klsc_write(r.source);
		// Without this check a buffer shorter than the expected tail would make the iterator below
		// start before the beginning.
		ASSERT_GE(buf.size(), r.stream.size());
		EXPECT_EQ(std::vector<uint8_t>(buf.end() - r.stream.size(), buf.end()), r.stream);
	}
}

TEST(KLTokenizerBufferWrite, HeaderCountsPoolIdentifiersAndConstants) {
	struct Row {
		const char *source;
		uint32_t ids, consts, lines, tokens;
		size_t size;
	};
	// The sizes add up by section: 24 for the header, 8 for each one-letter identifier, the
	// constants, 8 for each line entry, then the tokens. In "x = 1 + 1.0" the int and the real
	// take 8 bytes each. The second constant has index 1 and needs a 4-byte token, so six tokens
	// take 5 + 4 = 9 bytes. With two equal constants, both tokens name index 0 and six bytes are
	// enough.
	const Row rows[] = {
		{ "", 0, 0, 1, 1, 33 },
		{ "x = 's' + 's'", 1, 1, 1, 6, 24 + 8 + 12 + 8 + 6 },
		{ "x = 1 + 1", 1, 1, 1, 6, 24 + 8 + 8 + 8 + 6 },
		{ "x = 1 + 1.0", 1, 2, 1, 6, 24 + 8 + 16 + 8 + 9 },
		{ "x = true + 1", 1, 2, 1, 6, 24 + 8 + 16 + 8 + 9 },
		{ "x = x + x", 1, 0, 1, 6, 24 + 8 + 8 + 6 },
		// a line entry at each change of line: tokens 0, 1, 3 and 4
		{ "a\nb\n\nc", 3, 0, 4, 7, 24 + 3 * 8 + 4 * 8 + 13 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.source);
		const std::vector<uint8_t> buf = klsc_write(r.source);
		// Asserted before the fields are read, since the reads below do no bounds check of their
		// own.
		ASSERT_EQ(buf.size(), r.size);
		EXPECT_EQ(klsc_header_field(buf, 4), 3u);
		EXPECT_EQ(klsc_header_field(buf, 8), r.ids);
		EXPECT_EQ(klsc_header_field(buf, 12), r.consts);
		EXPECT_EQ(klsc_header_field(buf, 16), r.lines);
		EXPECT_EQ(klsc_header_field(buf, 20), r.tokens);
	}
}

TEST(KLTokenizerBufferWrite, LexicalErrorWritesNothing) {
	// An unclosed string, a character outside the language, an @ with no string after it, and a
	// backslash that does not end its line. Each stops the writer with one report and an empty
	// buffer, so a caller can test for failure by emptiness.
	const char *const sources[] = { "x = \"abc", "a $ b", "@x", "a \\ b" };
	for (const char *src : sources) {
		SCOPED_TRACE(src);
		OutputCapture cap;
		EXPECT_TRUE(klsc_write(src).empty());
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Method/Function Failed, returning: Vector<uint8_t>()" }));
	}
}

TEST(KLTokenizerBufferWrite, IndentationUpTo24Bits) {
	// The largest indentation a token word holds reads back as itself.
	const int largest = (1 << 24) - 1;
	{
		// The source is about 16 MB long. The inner block releases it and its tokenizer before the
		// second source is built.
		const std::string source = "a\n" + std::string(largest, ' ') + "b";
		KLTokenizerBuffer tb;
		ASSERT_EQ(tb.set_code_buffer(KLTokenizerBuffer::parse_code_string(String::utf8(source.c_str()))), OK);
		ASSERT_EQ(tb.get_token(1), KLTokenizer::TK_NEWLINE);
		EXPECT_EQ(tb.get_token_line_indent(1), largest);
	}
	// One more would spill into the next byte of the word and read back as
	// another token: refused.
	const std::string source = "a\n" + std::string(largest + 1, ' ') + "b";
	OutputCapture cap;
	EXPECT_TRUE(KLTokenizerBuffer::parse_code_string(String::utf8(source.c_str())).empty());
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' payload<0 || payload>KLSC_PAYLOAD_MAX ' is true. returned: Vector<uint8_t>()" }));
}

TEST(KLTokenizerBufferWrite, LineBeyond24BitsRefused) {
	// Continued lines reach line 2^24 with two tokens: its line word would
	// read back as line 0, column 1.
	std::string source = "a";
	source.reserve(2 * (1 << 24) + 2);
	for (int i = 0; i < (1 << 24) - 1; i++)
		source += "\\\n";
	source += " b";
	OutputCapture cap;
	EXPECT_TRUE(KLTokenizerBuffer::parse_code_string(String::utf8(source.c_str(), int(source.size()))).empty());
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' line < 0 || line > KLSC_PAYLOAD_MAX ' is true. returned: Vector<uint8_t>()" }));
}

/* ---------------------------------------------------------------------- */

TEST(KLTokenizerBufferRoundTrip, SameStreamAsSource) {
	// Gives 300 different names, so that identifier indices pass 255 and need a second payload
	// byte: index 256 is written as 81 00 01 00. After every seventh name comes a newline with i
	// tabs, which takes the indentation up to 294, also beyond one byte.
	std::string many_names;
	for (int i = 0; i < 300; i++)
		many_names += "v" + std::to_string(i) + (i % 7 ? " " : "\n" + std::string(i, '\t'));
	const std::string samples[] = {
		"",
		"extends Node",
		klsc_sample_script,
		"var a = 1\r\n\tvar b = 2.5\r\n\t\t# note\r\nfunc f():\r\n  return a\r\n",
		many_names,
		"a = 1 # ends inside a comment",
		"x = [\n\"\"\"one\ntwo\nthree\"\"\", y, z]\nw",
	};
	for (const std::string &s : samples) {
		SCOPED_TRACE(s.substr(0, 40));
		// The capture covers the writer and both tokenizers, so a sample that matches but prints
		// an error on the way still fails.
		OutputCapture cap;
		klsc_expect_same_stream(s);
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(KLTokenizerBufferRoundTrip, ValuesAndLinesOfSampleScript) {
	KLTokenizerBuffer tb;
	ASSERT_EQ(tb.set_code_buffer(KLTokenizerBuffer::parse_code_string(String::utf8("var p = @\"/root/x\"\nvar q = \"\"\"a\nb\"\"\" + 0.1"))), OK);
	struct Row {
		KLTokenizer::Token type;
		int line;
	};
	const Row rows[] = {
		{ KLTokenizer::TK_PR_VAR, 1 },
		{ KLTokenizer::TK_IDENTIFIER, 1 },
		{ KLTokenizer::TK_OP_ASSIGN, 1 },
		{ KLTokenizer::TK_CONSTANT, 1 },
		{ KLTokenizer::TK_NEWLINE, 2 },
		{ KLTokenizer::TK_PR_VAR, 2 },
		{ KLTokenizer::TK_IDENTIFIER, 2 },
		{ KLTokenizer::TK_OP_ASSIGN, 2 },
		{ KLTokenizer::TK_CONSTANT, 3 }, // the closing quote's line
		{ KLTokenizer::TK_OP_ADD, 3 },
		{ KLTokenizer::TK_CONSTANT, 3 },
		{ KLTokenizer::TK_EOF, 3 },
	};
	for (int i = 0; i < int(sizeof(rows) / sizeof(rows[0])); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(tb.get_token(i), rows[i].type);
		EXPECT_EQ(tb.get_token_line(i), rows[i].line);
	}
	EXPECT_EQ(tb.get_token_constant(3).get_type(), Variant::NODE_PATH);
	EXPECT_EQ(str(tb.get_token_constant(3)), "/root/x");
	EXPECT_EQ(str(tb.get_token_constant(8)), "a\nb");
	EXPECT_EQ(tb.get_token_constant(10).get_type(), Variant::REAL);
	// The constant comes back in single precision, about 0.10000000149, so a comparison with the
	// double 0.1 would fail.
	EXPECT_EQ(double(tb.get_token_constant(10)), double(0.1f));
	EXPECT_EQ(str(tb.get_token_identifier(6)), "q");
}

/* ---------------------------------------------------------------------- */

TEST(KLTokenizerBufferRead, DamagedBuffersRefused) {
	const std::vector<uint8_t> node = klsc_write("extends Node");
	const std::vector<uint8_t> ab = klsc_write("a b");
	// Each copy changes one byte of a good buffer. Four tokens are promised where three exist, so
	// the fourth read finds no byte left. A hundred line entries would need 800 bytes where 11
	// remain.
	std::vector<uint8_t> bad_magic = node;
	bad_magic[3] = 'D';
	std::vector<uint8_t> more_tokens = node;
	more_tokens[20] = 4;
	std::vector<uint8_t> more_lines = node;
	more_lines[16] = 100;

	struct Row {
		const char *name;
		std::vector<uint8_t> bytes;
		// The refusing check's text as the report quotes it, spacing included. It pins down which
		// check fired, so rewording or reformatting a condition in the reader means changing the
		// row too.
		const char *condition;
	};
	// The counts near the top of the range aim at overflow. In 32 bits, 2^28 line entries times 8
	// turns negative and 2^29 times 8 wraps to 0, and both would pass the comparison, so the
	// product has to be wider. In the 4-byte forms the top bit only marks the length, so FF names
	// type 7F.
	const Row rows[] = {
		{ "empty", {}, "p_buffer.size()<24 || p_buffer[0]!='K' || p_buffer[1]!='L' || p_buffer[2]!='S' || p_buffer[3]!='C'" },
		{ "23 bytes", std::vector<uint8_t>(node.begin(), node.begin() + 23), "p_buffer.size()<24 || p_buffer[0]!='K' || p_buffer[1]!='L' || p_buffer[2]!='S' || p_buffer[3]!='C'" },
		{ "magic", bad_magic, "p_buffer.size()<24 || p_buffer[0]!='K' || p_buffer[1]!='L' || p_buffer[2]!='S' || p_buffer[3]!='C'" },
		{ "version 4", klsc_buffer(0, 0, 0, 0, {}, 4), "version>3" },
		{ "negative count", klsc_buffer(0, 0, -1, 0, {}), "identifier_count < 0 || constant_count < 0 || line_count < 0 || token_count < 0" },
		{ "token count past the end", more_tokens, "total_len < 1" },
		{ "4-byte token cut", std::vector<uint8_t>(ab.begin(), ab.end() - 3), "total_len < 4" },
		{ "line count past the end", more_lines, "line_count*8>total_len" },
		{ "line count 2^28", klsc_buffer(0, 0, 1 << 28, 1, { 0x4B }), "line_count*8>total_len" },
		{ "line count 2^29", klsc_buffer(0, 0, 1 << 29, 1, { 0x4B }), "line_count*8>total_len" },
		{ "identifier count 2^31-1", klsc_buffer(INT_MAX, 0, 0, 0, {}), "total_len<4" },
		{ "token count 2^31-1", klsc_buffer(0, 0, 0, INT_MAX, { 0x4B }), "total_len < 1" },
		{ "identifier of length 0", klsc_buffer(1, 0, 0, 0, { 0, 0, 0, 0 }), "len<1" },
		{ "identifier past the end", klsc_buffer(1, 0, 0, 0, { 12, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 }), "len>total_len" },
		{ "token outside the set", klsc_buffer(0, 0, 0, 1, { 0x4D }), "type >= TK_MAX" },
		{ "4-byte token outside the set", klsc_buffer(0, 0, 0, 1, { 0xFF, 0, 0, 0 }), "type >= TK_MAX" },
		{ "built-in type outside the types", klsc_buffer(0, 0, 0, 1, { 0x84, 29, 0, 0 }), "type == TK_BUILT_IN_TYPE && payload >= Variant::VARIANT_MAX" },
		{ "built-in function outside the functions", klsc_buffer(0, 0, 0, 1, { 0x85, 60, 0, 0 }), "type == TK_BUILT_IN_FUNC && payload >= KLFunctions::FUNC_MAX" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		KLTokenizerBuffer tb;
		OutputCapture cap;
		EXPECT_EQ(tb.set_code_buffer(klsc_vec(r.bytes)), ERR_INVALID_DATA);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ std::string("Condition ' ") + r.condition + " ' is true. returned: ERR_INVALID_DATA" }));
	}
}

TEST(KLTokenizerBufferRead, EveryTruncationRefused) {
	// Every section of the sample is cut somewhere: the header, identifier
	// entries, constants of several types, the line table, 1- and 4-byte
	// tokens. Bytes after the stream are ignored.
	const std::vector<uint8_t> full = klsc_write(klsc_sample_script);
	// Keeps the test meaningful: a sample shrunk to little more than a header would leave most
	// sections uncut.
	ASSERT_GT(full.size(), 200u);
	OutputCapture cap;
	for (size_t len = 0; len < full.size(); len++) {
		SCOPED_TRACE(len);
		KLTokenizerBuffer tb;
		// Only OK is ruled out, not one fixed code demanded, because a cut inside a constant
		// returns whatever error the constant decoder gives. Even the longest prefix fails, as it
		// lacks the final end token.
		ASSERT_NE(tb.set_code_buffer(klsc_vec(std::vector<uint8_t>(full.begin(), full.begin() + len))), OK);
	}
	std::vector<uint8_t> longer = full;
	longer.push_back(0xFF);
	KLTokenizerBuffer tb;
	EXPECT_EQ(tb.set_code_buffer(klsc_vec(longer)), OK);
	EXPECT_EQ(tb.get_token(0), KLTokenizer::TK_PR_EXTENDS);
}

TEST(KLTokenizerBufferRead, VersionsUpToThreeReadAlike) {
	for (uint32_t version : { 0u, 1u, 2u, 3u }) {
		SCOPED_TRACE(version);
		KLTokenizerBuffer tb;
		OutputCapture cap;
		ASSERT_EQ(tb.set_code_buffer(klsc_vec(klsc_buffer(1, 0, 1, 2, klsc_concat({ klsc_identifier("ab"), { 0, 0, 0, 0, 7, 0, 0, 0 }, { 0x01, 0x4B } }), version))), OK);
		EXPECT_EQ(tb.get_token(0), KLTokenizer::TK_IDENTIFIER);
		EXPECT_EQ(str(tb.get_token_identifier(0)), "ab");
		EXPECT_EQ(tb.get_token_line(1), 7);
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(KLTokenizerBufferRead, ConstantDecoderErrorReturnedUnchanged) {
	// A value tag of no type: the decoder's own verdict comes back.
	const std::vector<uint8_t> value = { 0xEE, 0, 0, 0 };
	OutputCapture cap;
	Variant v;
	// The decoder is asked directly first, so the test requires the same error from the reader
	// without fixing which code that is.
	const Error expected = decode_variant(v, value.data(), int(value.size()));
	ASSERT_NE(expected, OK);
	// Drops what the direct call printed, so that the reports checked below come from the reader's
	// run.
	cap.take();
	KLTokenizerBuffer tb;
	EXPECT_EQ(tb.set_code_buffer(klsc_vec(klsc_buffer(0, 1, 0, 0, value))), expected);
	const std::vector<std::string> errs = cap.errors();
	ASSERT_FALSE(errs.empty());
	// Just the last report is compared. The decoder may print its own before it, and their number
	// is not part of the rule.
	EXPECT_EQ(errs.back(), "Condition ' err != OK ' is true. returned: err");

	// A constant count no bytes are left for fails the same way, without
	// sizing anything from it.
	KLTokenizerBuffer huge;
	EXPECT_NE(huge.set_code_buffer(klsc_vec(klsc_buffer(0, INT_MAX, 0, 0, {}))), OK);
}

TEST(KLTokenizerBufferRead, LineTableLookup) {
	struct Row {
		const char *name;
		std::vector<uint8_t> lines; // the line table entries
		std::vector<int> line, column; // for tokens 0, 1, 2
	};
	const Row rows[] = {
		// the column lives in the top byte of a line word
		{ "column bits", { 0, 0, 0, 0, 3, 0, 0, 5, 2, 0, 0, 0, 9, 0, 0, 0 }, { 3, 3, 9 }, { 5, 5, 0 } },
		{ "no entry before token 1", { 1, 0, 0, 0, 4, 0, 0, 0 }, { -1, 4, 4 }, { -1, 0, 0 } },
		// out of order, and index 0 twice: the later entry wins
		{ "unsorted", { 2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0 }, { 5, 5, 7 }, { 0, 0, 0 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		KLTokenizerBuffer tb;
		OutputCapture cap;
		ASSERT_EQ(tb.set_code_buffer(klsc_vec(klsc_buffer(0, 0, int32_t(r.lines.size() / 8), 3, klsc_concat({ r.lines, { 0x30, 0x30, 0x4B } })))), OK);
		for (int t = 0; t < 3; t++) {
			SCOPED_TRACE(t);
			EXPECT_EQ(tb.get_token_line(t), r.line[t]);
			EXPECT_EQ(tb.get_token_column(t), r.column[t]);
		}
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(KLTokenizerBufferRead, LineLookupInAnyOrder) {
	// The lines the source text gives, token by token, then asked of the
	// compiled form forwards, backwards and striding from the middle.
	const String source = String::utf8(klsc_sample_script);
	std::vector<int> expected;
	KLTokenizerText tt;
	tt.set_code(source);
	// The end token's line is stored before the loop leaves, so the list has one line per token,
	// the end token included.
	for (;;) {
		expected.push_back(tt.get_token_line(0));
		if (tt.get_token(0) == KLTokenizer::TK_EOF)
			break;
		tt.advance(1);
	}
	KLTokenizerBuffer tb;
	ASSERT_EQ(tb.set_code_buffer(KLTokenizerBuffer::parse_code_string(source)), OK);
	const int n = int(expected.size());
	std::vector<int> order;
	for (int i = 0; i < n; i++)
		order.push_back(i);
	for (int i = n - 1; i >= 0; i--)
		order.push_back(i);
	// 37 is prime, so the stride reaches each token once unless n is a multiple of 37. The two
	// sweeps above cover them all in any case; this one adds jumps in both directions.
	for (int i = 0; i < n; i++)
		order.push_back((n / 2 + i * 37) % n);
	for (int t : order) {
		SCOPED_TRACE(t);
		ASSERT_EQ(tb.get_token_line(t), expected[t]);
	}
	EXPECT_EQ(tb.get_token_line(-1), -1);
	// Past the end the lookup answers with the last line, while before the start it gives -1.
	EXPECT_EQ(tb.get_token_line(n + 5), expected.back());
}

TEST(KLTokenizerBufferRead, SecondBufferStartsClean) {
	KLTokenizerBuffer tb;
	// Leaves three identifiers and four tokens behind. If the second load kept any of them, index
	// 2 would still give "c" and token 2 would still be an identifier.
	ASSERT_EQ(tb.set_code_buffer(KLTokenizerBuffer::parse_code_string("a b c")), OK);
	// One identifier, and a token that names index 2.
	ASSERT_EQ(tb.set_code_buffer(klsc_vec(klsc_buffer(1, 0, 1, 2, klsc_concat({ klsc_identifier("z"), { 0, 0, 0, 0, 1, 0, 0, 0 }, { 0x81, 0x02, 0, 0, 0x4B } })))), OK);
	OutputCapture cap;
	// Loading accepts the index although the table has one entry. The range is checked when the
	// identifier is asked for, which gives an empty name and a report.
	EXPECT_EQ(str(tb.get_token_identifier(0)), "");
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Index identifier out of size (identifiers.size())." }));
	EXPECT_EQ(tb.get_token(1), KLTokenizer::TK_EOF);
	EXPECT_EQ(tb.get_token(2), KLTokenizer::TK_EOF);
}

/* ---------------------------------------------------------------------- */

TEST(KLTokenizerBufferAccess, StreamEnds) {
	KLTokenizerBuffer tb;
	ASSERT_EQ(tb.set_code_buffer(KLTokenizerBuffer::parse_code_string("extends Node")), OK);
	OutputCapture cap;
	// Looking outside the stream is allowed and gives the end token without a report, even at the
	// ends of the int range. Only advance() and the payload accessors refuse.
	EXPECT_EQ(tb.get_token(-1), KLTokenizer::TK_EOF);
	EXPECT_EQ(tb.get_token(INT_MIN), KLTokenizer::TK_EOF);
	EXPECT_EQ(tb.get_token(INT_MAX), KLTokenizer::TK_EOF);
	EXPECT_EQ(tb.get_token(0), KLTokenizer::TK_PR_EXTENDS);
	EXPECT_EQ(tb.get_token_line(-1), -1);
	EXPECT_EQ(tb.get_token_line(100), 1);
	EXPECT_TRUE(cap.errors().empty());

	tb.advance(2);
	EXPECT_EQ(tb.get_token(0), KLTokenizer::TK_EOF);
	EXPECT_EQ(tb.get_token(1), KLTokenizer::TK_EOF);
	// The tokenizer stands on token 2 of 0 to 2. Steps of 1 and -3 lead to 3 and -1, just outside
	// on either side. INT_MAX added to 2 does not fit in an int, so the range check has to survive
	// that sum.
	const int amounts[] = { 1, INT_MAX, -3, INT_MIN };
	for (int amount : amounts) {
		SCOPED_TRACE(amount);
		cap.take();
		tb.advance(amount);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Index p_amount+token out of size (tokens.size())." }));
		EXPECT_EQ(tb.get_token(-1), KLTokenizer::TK_IDENTIFIER); // still on the last token
	}
	cap.take();
	tb.advance(-2); // backwards within the stream is inside it
	EXPECT_EQ(tb.get_token(0), KLTokenizer::TK_PR_EXTENDS);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(KLTokenizerBufferAccess, RefusalsGiveNeutralValues) {
	// An identifier index and a constant index past their tables.
	KLTokenizerBuffer tb;
	// Token 0 names identifier 3 of a table of one, token 1 names constant 0 of an empty table,
	// and token 2 is the end. Loading accepts both indices.
	ASSERT_EQ(tb.set_code_buffer(klsc_vec(klsc_buffer(1, 0, 1, 3, klsc_concat({ klsc_identifier("n"), { 0, 0, 0, 0, 1, 0, 0, 0 }, { 0x81, 0x03, 0, 0, 0x02, 0x4B } })))), OK);

	struct Row {
		const char *name;
		std::function<bool()> call; // true when the neutral value came back
		const char *message;
	};
	// The offsets lie just outside the three tokens or at the ends of the int range. FUNC_MAX is
	// the neutral function and NIL the neutral type, so a caller cannot mistake a refusal for a
	// real function. The error text is refused even at a valid offset.
	const std::vector<Row> rows = {
		{ "identifier offset", [&] { return tb.get_token_identifier(5) == StringName(); }, "Index offset out of size (tokens.size())." },
		{ "identifier index", [&] { return tb.get_token_identifier(0) == StringName(); }, "Index identifier out of size (identifiers.size())." },
		{ "constant offset", [&] { return tb.get_token_constant(-1).get_type() == Variant::NIL; }, "Index offset out of size (tokens.size())." },
		{ "constant index", [&] { return tb.get_token_constant(1).get_type() == Variant::NIL; }, "Index constant out of size (constants.size())." },
		{ "function offset", [&] { return tb.get_token_built_in_func(3) == KLFunctions::FUNC_MAX; }, "Index offset out of size (tokens.size())." },
		{ "type offset", [&] { return tb.get_token_type(INT_MAX) == Variant::NIL; }, "Index offset out of size (tokens.size())." },
		{ "indent offset", [&] { return tb.get_token_line_indent(INT_MIN) == 0; }, "Index offset out of size (tokens.size())." },
		{ "error", [&] { return tb.get_token_error(0) == String(); }, "Method/Function Failed, returning: String()" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		EXPECT_TRUE(r.call());
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ r.message }));
	}
	// None of them moved the tokenizer.
	EXPECT_EQ(tb.get_token(0), KLTokenizer::TK_IDENTIFIER);
}
