/*************************************************************************/
/*  test_shader_tokenizer.cpp                                            */
/*************************************************************************/
// The shading language's tokenizer and type helpers: token streams with
// their lines, the exact error texts and lines of bad input, and the
// keyword/type mappings the parser builds on.
#include "servers/visual/shader_language.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds text to the shading language's tokenizer and compares the result as one line of text per
// case, so that type, text and line of the tokens are checked together. Good and bad input run
// through tables that share two helpers: shtok_text builds the source and shtok_render prints the
// tokens. Further tests call read_token directly, check the type helpers and names, and compile
// small declarations to see the numbers that the tokens end up as. How tokenize reports trouble
// depends on its error slot: with one it stops at the first error, without one it stores error
// tokens and goes on.
typedef ShaderLanguage SL;

using varlo_test::str;

// Source text from code points, so NULs and odd code points can be written.
String shtok_text(const std::u32string &p_points) {
	String s;
	for (char32_t c : p_points) {
		// Appending one code point at a time keeps a NUL in the middle of the text, where building
		// from a C string would end.
		s += CharType(c);
	}
	return s;
}

// "TYPE[:text]@line" per token, space separated.
std::string shtok_render(const Vector<SL::Token> &p_tokens) {
	std::string out;
	for (int i = 0; i < p_tokens.size(); i++) {
		const SL::Token &tk = p_tokens[i];
		if (!out.empty()) {
			out += " ";
		}
		out += SL::token_names[tk.type];
		String text = tk.text;
		// Operators and keywords carry no text and show as their name alone; names, numbers and
		// errors add theirs after a colon.
		if (!text.empty()) {
			out += ":" + str(text);
		}
		// Lines count from 0, so a token behind one newline shows as @1.
		out += "@" + std::to_string(tk.line);
	}
	return out;
}

// The expected string is in the format of shtok_render and is empty when the source holds nothing
// but blanks and comments.
struct ShtokStreamCase {
	std::u32string source;
	const char *expected;
};

} // namespace

TEST(ShaderTokenizer, StreamsOfGoodText) {
	// Operators take the longest match, so "a<=b" has one operator and "a< =b" two. Only a small
	// "e" starts an exponent: "1E5" ends the number after "1" and goes on with the name "E5". A
	// dot followed by a digit starts a number, so "v.5" has no PERIOD while "v.xy" has one.
	const ShtokStreamCase cases[] = {
		{ U"", "" },
		{ U" \t\r\n// only a comment\n/* and\n a block */  ", "" },
		{ U"a<=b", "INDENTIFIER:a@0 OP_LESS_EQUAL@0 INDENTIFIER:b@0" },
		{ U"a< =b", "INDENTIFIER:a@0 OP_LESS@0 OP_ASSIGN@0 INDENTIFIER:b@0" },
		{ U"// note\ny", "INDENTIFIER:y@1" },
		{ U"/* one\ntwo\n*/z", "INDENTIFIER:z@2" },
		{ U"x/**/y//\n\n w", "INDENTIFIER:x@0 INDENTIFIER:y@0 INDENTIFIER:w@2" },
		{ U"== != < <= > >= && || ! + - * / = += -= *= /=",
				"OP_EQUAL@0 OP_NOT_EQUAL@0 OP_LESS@0 OP_LESS_EQUAL@0 OP_GREATER@0 OP_GREATER_EQUAL@0 OP_AND@0 OP_OR@0 "
				"OP_NOT@0 OP_ADD@0 OP_SUB@0 OP_MUL@0 OP_DIV@0 OP_ASSIGN@0 OP_ASSIGN_ADD@0 OP_ASSIGN_SUB@0 OP_ASSIGN_MUL@0 OP_ASSIGN_DIV@0" },
		{ U"(){},;.", "PARENTHESIS_OPEN@0 PARENTHESIS_CLOSE@0 CURLY_BRACKET_OPEN@0 CURLY_BRACKET_CLOSE@0 COMMA@0 SEMICOLON@0 PERIOD@0" },
		{ U"true false void bool float vec2 vec3 vec4\nmat2 mat3 mat4 texture cubemap color if else return uniform",
				"TRUE@0 FALSE@0 TYPE_VOID@0 TYPE_BOOL@0 TYPE_FLOAT@0 TYPE_VEC2@0 TYPE_VEC3@0 TYPE_VEC4@0 "
				"TYPE_MAT2@1 TYPE_MAT3@1 TYPE_MAT4@1 TYPE_TEXTURE@1 TYPE_CUBEMAP@1 TYPE_COLOR@1 CF_IF@1 CF_ELSE@1 CF_RETURN@1 UNIFORM@1" },
		// Keywords are whole words with case.
		{ U"colour Color iff _if if2 Uniform", "INDENTIFIER:colour@0 INDENTIFIER:Color@0 INDENTIFIER:iff@0 INDENTIFIER:_if@0 INDENTIFIER:if2@0 INDENTIFIER:Uniform@0" },
		{ U".5 1.0 1.e5 2e-3 007", "REAL_CONSTANT:.5@0 REAL_CONSTANT:1.0@0 REAL_CONSTANT:1.e5@0 REAL_CONSTANT:2e-3@0 REAL_CONSTANT:007@0" },
		{ U"2y", "REAL_CONSTANT:2@0 INDENTIFIER:y@0" },
		{ U"1E5", "REAL_CONSTANT:1@0 INDENTIFIER:E5@0" },
		// A sign belongs to a number only right after its "e".
		{ U"1e2-3", "REAL_CONSTANT:1e2@0 OP_SUB@0 REAL_CONSTANT:3@0" },
		{ U"1e-2-3", "REAL_CONSTANT:1e-2@0 OP_SUB@0 REAL_CONSTANT:3@0" },
		{ U"2.5+1e+1", "REAL_CONSTANT:2.5@0 OP_ADD@0 REAL_CONSTANT:1e+1@0" },
		{ U"v.xy", "INDENTIFIER:v@0 PERIOD@0 INDENTIFIER:xy@0" },
		{ U"v.5", "INDENTIFIER:v@0 REAL_CONSTANT:.5@0" },
		{ U"a\tb\r\nc", "INDENTIFIER:a@0 INDENTIFIER:b@0 INDENTIFIER:c@1" },
	};
	for (const ShtokStreamCase &c : cases) {
		String source = shtok_text(c.source);
		SCOPED_TRACE(str(source));
		Vector<SL::Token> tokens;
		String error;
		// Start at -1, a value no line has, to show that a successful call leaves both slots
		// alone.
		int err_line = -1;
		int err_col = -1;
		EXPECT_EQ(SL::tokenize(source, &tokens, &error, &err_line, &err_col), OK);
		EXPECT_EQ(str(error), "");
		EXPECT_EQ(err_line, -1);
		EXPECT_EQ(err_col, -1);
		EXPECT_EQ(shtok_render(tokens), c.expected);
	}
}

namespace {

// A source that must fail, with what the caller is left holding afterwards.
struct ShtokErrorCase {
	std::u32string source;
	const char *message;
	// Where the error is reported, counted from 0. For an unclosed comment that is the line it
	// opens on, not the end of the text.
	int line;
	// Tokens left in the caller's vector before the error.
	const char *before;
};

} // namespace

TEST(ShaderTokenizer, FirstErrorWithItsLine) {
	const ShtokErrorCase cases[] = {
		{ U"1.", "Invalid numeric constant", 0, "" },
		{ U"a = 1.2.3;", "Invalid numeric constant", 0, "INDENTIFIER:a@0 OP_ASSIGN@0" },
		{ U"\n1e2e3", "Invalid numeric constant", 1, "" },
		{ U"2x3", "Invalid numeric constant", 0, "" },
		{ U"2e", "Invalid numeric constant", 0, "" },
		{ U"3e+", "Invalid numeric constant", 0, "" },
		{ U"1e+-2", "Invalid numeric constant", 0, "" },
		// Hexadecimal forms would only ever be read as 0: refused.
		{ U"0x10", "Invalid numeric constant", 0, "" },
		{ U"0x1f", "Invalid numeric constant", 0, "" },
		{ U"a & b", "Unknown character", 0, "INDENTIFIER:a@0" },
		{ U"a\n|b", "Unknown character", 1, "INDENTIFIER:a@0" },
		{ U"v[0]", "Tokenizer: Unknown character #91: '['", 0, "INDENTIFIER:v@0" },
		{ U"x\n\n y @", "Tokenizer: Unknown character #64: '@'", 2, "INDENTIFIER:x@0 INDENTIFIER:y@2" },
		{ U"\f", "Tokenizer: Unknown character #12", 0, "" },
		{ U"\u00e9", "Tokenizer: Unknown character #233: '\u00e9'", 0, "" },
		// Not Unicode scalar values: named by number only.
		{ std::u32string(1, char32_t(0xD800)), "Tokenizer: Unknown character #55296", 0, "" },
		{ std::u32string(1, char32_t(0x110000)), "Tokenizer: Unknown character #1114112", 0, "" },
		// NUL characters, wherever they stand, are reported on their own line.
		{ std::u32string(U"a\nb") + char32_t(0) + U"c", "Tokenizer: Unknown character #0", 1, "INDENTIFIER:a@0 INDENTIFIER:b@1" },
		{ std::u32string(U"// x") + char32_t(0) + U"\ny", "Tokenizer: Unknown character #0", 0, "" },
		{ std::u32string(U"/* \n") + char32_t(0) + U" */ y", "Tokenizer: Unknown character #0", 1, "" },
		// An unclosed comment would silently swallow the rest of the shader.
		{ U"a;\n/* never\nclosed\n", "Unterminated comment", 1, "INDENTIFIER:a@0 SEMICOLON@0" },
		{ U"/*/", "Unterminated comment", 0, "" },
	};
	for (const ShtokErrorCase &c : cases) {
		String source = shtok_text(c.source);
		SCOPED_TRACE(str(source));
		Vector<SL::Token> tokens;
		String error;
		int err_line = -1;
		int err_col = -1;
		EXPECT_EQ(SL::tokenize(source, &tokens, &error, &err_line, &err_col), ERR_COMPILATION_FAILED);
		EXPECT_EQ(str(error), c.message);
		EXPECT_EQ(err_line, c.line);
		// The column slot stays unwritten even on failure; callers have to give it a starting
		// value of their own.
		EXPECT_EQ(err_col, -1);
		// Tokens read before the error are kept, so a failed call does not mean an empty vector.
		EXPECT_EQ(shtok_render(tokens), c.before);
	}
}

TEST(ShaderTokenizer, BytesThatAreNotUtf8) {
	// Bytes taken one by one come in sign-extended, the way the engine's
	// 8-bit text conversion passes them on.
	String source("float a;\n\xff\xfe");
	Vector<SL::Token> tokens;
	String error;
	int err_line = -1;
	EXPECT_EQ(SL::tokenize(source, &tokens, &error, &err_line, nullptr), ERR_COMPILATION_FAILED);
	// The byte 0xff taken as a signed 8-bit value is -1. The message names the number alone, as
	// there is no character to show for it.
	EXPECT_EQ(str(error), "Tokenizer: Unknown character #-1");
	EXPECT_EQ(err_line, 1);
	EXPECT_EQ(tokens.size(), 3);
}

TEST(ShaderTokenizer, LinesPastSixteenBits) {
	String source;
	for (int i = 0; i < 70000; i++) {
		if (i == 65536) {
			source += "a";
		}
		source += "\n";
	}
	source += "b @";
	Vector<SL::Token> tokens;
	String error;
	int err_line = -1;
	EXPECT_EQ(SL::tokenize(source, &tokens, &error, &err_line, nullptr), ERR_COMPILATION_FAILED);
	EXPECT_EQ(str(error), "Tokenizer: Unknown character #64: '@'");
	EXPECT_EQ(err_line, 70000);
	EXPECT_EQ(shtok_render(tokens), "INDENTIFIER:a@65536 INDENTIFIER:b@70000");
}

TEST(ShaderTokenizer, WithoutErrorSlotErrorsAreTokens) {
	Vector<SL::Token> tokens;
	// Put in beforehand to show that tokenize appends and does not clear the vector.
	tokens.push_back(SL::Token(SL::TK_COMMA));
	// OK despite two errors, so a caller without an error slot must look for error tokens itself.
	// For "2." the error covers just the "2"; the scan then meets the dot by itself and gives a
	// PERIOD.
	EXPECT_EQ(SL::tokenize(String("a @ 2.\nb"), &tokens, nullptr, nullptr, nullptr), OK);
	// Appended to what the vector held; each error token carries its text
	// and covers one code point, so the scan goes on right behind it.
	EXPECT_EQ(shtok_render(tokens),
			"COMMA@0 INDENTIFIER:a@0 ERROR:Tokenizer: Unknown character #64: '@'@0 "
			"ERROR:Invalid numeric constant@0 PERIOD@0 INDENTIFIER:b@1");
}

namespace {

// One call of read_token: its input, the token it returns and the two counts it passes back.
struct ShtokReadCase {
	std::u32string text;
	int len; // -1: the whole text
	SL::TokenType type;
	const char *token_text;
	// Code points used up, by which the caller moves on to the next token.
	int chars;
	// Newlines inside those code points, added to the caller's line.
	int lines;
};

} // namespace

TEST(ShaderTokenizer, ReadTokenCoversAndCounts) {
	// Blanks and comments come back as EMPTY tokens with their length. A line comment stops before
	// its newline, so "// x" takes 4 and counts no line, while the block comment takes 6 and
	// counts the 2 it spans. Even with a length of 0 the count is 1, so a loop that steps by it
	// still moves.
	const ShtokReadCase cases[] = {
		{ U"", 0, SL::TK_ERROR, "Tokenizer: Unknown character #0", 1, 0 },
		{ U"\n", -1, SL::TK_EMPTY, "", 1, 1 },
		{ U"+=1", -1, SL::TK_OP_ASSIGN_ADD, "", 2, 0 },
		// Reading stops at p_len even when the text goes on.
		{ U"+=1", 1, SL::TK_OP_ADD, "", 1, 0 },
		{ U"abc", 2, SL::TK_INDENTIFIER, "ab", 2, 0 },
		{ U"1.5e3", 3, SL::TK_REAL_CONSTANT, "1.5", 3, 0 },
		{ U"// x\ny", -1, SL::TK_EMPTY, "", 4, 0 },
		{ U"/*\n\n*/ z", -1, SL::TK_EMPTY, "", 6, 2 },
		{ U"/=2", -1, SL::TK_OP_ASSIGN_DIV, "", 2, 0 },
		{ U"/2", -1, SL::TK_OP_DIV, "", 1, 0 },
		{ U"&&", -1, SL::TK_OP_AND, "", 2, 0 },
		{ U"vec4(", -1, SL::TK_TYPE_VEC4, "", 4, 0 },
		{ U"12.25;", -1, SL::TK_REAL_CONSTANT, "12.25", 5, 0 },
	};
	for (const ShtokReadCase &c : cases) {
		String text = shtok_text(c.text);
		SCOPED_TRACE(str(text));
		// Starts above 0 to show that read_token adds to the line it is given: the block comment
		// with two newlines must turn 7 into 9, not 2.
		int line = 7;
		int chars = -1;
		// The length is passed apart from the text, so a case can cut it short: "1.5e3" with 3
		// reads as 1.5 and leaves the exponent out.
		int len = c.len < 0 ? text.length() : c.len;
		SL::Token tk = SL::read_token(text.ptr(), len, line, chars);
		EXPECT_EQ(tk.type, c.type);
		EXPECT_EQ(str(tk.text), c.token_text);
		EXPECT_EQ(chars, c.chars);
		EXPECT_EQ(line, 7 + c.lines);
		EXPECT_EQ(tk.col, 0);
	}
}

// Lists a token per row as name, line, column and text, with the last colon kept when the text is
// empty. On an error the message replaces the whole listing: the "a" read before "1." does not
// appear.
TEST(ShaderTokenizer, LexDebugListing) {
	EXPECT_EQ(str(SL::lex_debug(String("abc;"))), "INDENTIFIER:0:0:abc\nSEMICOLON:0:0:\n");
	EXPECT_EQ(str(SL::lex_debug(String("x\n 2.0"))), "INDENTIFIER:0:0:x\nREAL_CONSTANT:1:0:2.0\n");
	EXPECT_EQ(str(SL::lex_debug(String("a 1."))), "Invalid numeric constant");
	EXPECT_EQ(str(SL::lex_debug(String())), "");
}

TEST(ShaderTokenizer, TokenTypeHelpers) {
	for (int t = 0; t < SL::TK_MAX; t++) {
		SCOPED_TRACE(SL::token_names[t]);
		SL::TokenType type = SL::TokenType(t);
		// Relies on the type keywords standing together in the enum, from void to color. A keyword
		// for a new type has to go inside that range to be seen as one.
		bool datatype = t >= SL::TK_TYPE_VOID && t <= SL::TK_TYPE_COLOR;
		EXPECT_EQ(SL::is_token_datatype(type), datatype);
		EXPECT_EQ(SL::is_token_nonvoid_datatype(type), datatype && t != SL::TK_TYPE_VOID);
	}
	// Color is a second spelling of vec4 and gets no data type of its own. Tokens that name no
	// type map to void as well, so void alone does not prove a type keyword; is_token_datatype
	// tells them apart.
	const struct {
		SL::TokenType token;
		SL::DataType type;
	} mapping[] = {
		{ SL::TK_TYPE_VOID, SL::TYPE_VOID },
		{ SL::TK_TYPE_BOOL, SL::TYPE_BOOL },
		{ SL::TK_TYPE_FLOAT, SL::TYPE_FLOAT },
		{ SL::TK_TYPE_VEC2, SL::TYPE_VEC2 },
		{ SL::TK_TYPE_VEC3, SL::TYPE_VEC3 },
		{ SL::TK_TYPE_VEC4, SL::TYPE_VEC4 },
		{ SL::TK_TYPE_MAT2, SL::TYPE_MAT2 },
		{ SL::TK_TYPE_MAT3, SL::TYPE_MAT3 },
		{ SL::TK_TYPE_MAT4, SL::TYPE_MAT4 },
		{ SL::TK_TYPE_TEXTURE, SL::TYPE_TEXTURE },
		{ SL::TK_TYPE_CUBEMAP, SL::TYPE_CUBEMAP },
		{ SL::TK_TYPE_COLOR, SL::TYPE_VEC4 },
		{ SL::TK_INDENTIFIER, SL::TYPE_VOID },
		{ SL::TK_REAL_CONSTANT, SL::TYPE_VOID },
		{ SL::TK_UNIFORM, SL::TYPE_VOID },
		{ SL::TK_ERROR, SL::TYPE_VOID },
	};
	for (const auto &m : mapping) {
		SCOPED_TRACE(SL::token_names[m.token]);
		EXPECT_EQ(SL::get_token_datatype(m.token), m.type);
	}
}

TEST(ShaderTokenizer, DataTypeNames) {
	// Indexed by the enum value, so the order here must match the order of DataType.
	const char *names[] = { "void", "bool", "float", "vec2", "vec3", "vec4", "mat2", "mat3", "mat4", "texture", "cubemap" };
	for (int i = 0; i <= SL::TYPE_CUBEMAP; i++) {
		EXPECT_EQ(str(SL::get_datatype_name(SL::DataType(i))), names[i]);
	}
	// Cubemap is number 10, which makes 11 the first value behind the list. Values outside it on
	// either side give an empty name and must not index a table.
	EXPECT_EQ(str(SL::get_datatype_name(SL::DataType(11))), "");
	EXPECT_EQ(str(SL::get_datatype_name(SL::DataType(-1))), "");
}

// token_names is indexed by token type, so a name added or left out in the middle shifts those
// behind it. Samples from the start, middle and end catch that.
TEST(ShaderTokenizer, TokenNamesDropThePrefix) {
	EXPECT_STREQ(SL::token_names[SL::TK_EMPTY], "EMPTY");
	EXPECT_STREQ(SL::token_names[SL::TK_INDENTIFIER], "INDENTIFIER");
	EXPECT_STREQ(SL::token_names[SL::TK_OP_ASSIGN_ADD], "OP_ASSIGN_ADD");
	EXPECT_STREQ(SL::token_names[SL::TK_CURLY_BRACKET_OPEN], "CURLY_BRACKET_OPEN");
	EXPECT_STREQ(SL::token_names[SL::TK_UNIFORM], "UNIFORM");
	EXPECT_STREQ(SL::token_names[SL::TK_ERROR], "ERROR");
	// Pins the size of the enum: ERROR stays the last real token, so TK_MAX is one more and works
	// as the loop bound used above.
	EXPECT_EQ(int(SL::TK_ERROR), 49);
	EXPECT_EQ(int(SL::TK_MAX), 50);
}

namespace {

// The value the first declaration of the main code is initialized to.
Error shtok_first_initializer(void *p_userdata, SL::ProgramNode *p_program) {
	// p_userdata must point to a Variant. It is written only after the tree has passed the checks
	// below, so on ERR_BUG it stays as it was.
	Variant *out = static_cast<Variant *>(p_userdata);
	if (p_program->body->statements.empty()) {
		return ERR_BUG;
	}
	SL::Node *first = p_program->body->statements.front()->get();
	if (first->type != SL::Node::TYPE_OPERATOR) {
		return ERR_BUG;
	}
	// A declaration with an initializer is stored as an operator node, with the variable as
	// argument 0 and the value as argument 1.
	SL::OperatorNode *assign = static_cast<SL::OperatorNode *>(first);
	// The count is tested first because the second half reads argument 1. Asking for a constant
	// also means that "1e2-3.0" must have been folded to a single value by the time the callback
	// runs.
	if (assign->arguments.size() != 2 || assign->arguments[1]->type != SL::Node::TYPE_CONSTANT) {
		return ERR_BUG;
	}
	*out = static_cast<SL::ConstantNode *>(assign->arguments[1])->value;
	return OK;
}

} // namespace

TEST(ShaderTokenizer, ExponentSignInCompiledConstants) {
	// The sign is part of the number only behind the "e": "1e2-3.0" is 100 - 3 = 97, while in
	// "2.5e+1-5.0" the plus belongs to the exponent and the minus does not, 25 - 5 = 20.
	const struct {
		const char *code;
		double value;
	} cases[] = {
		{ "float a = 1e2-3.0;", 97.0 },
		{ "float a = 1e2+3.0;", 103.0 },
		{ "float a = 1e-2;", 0.01 },
		{ "float a = 2.5e+1-5.0;", 20.0 },
		{ "float a = .5-1.0;", -0.5 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.code);
		Variant value;
		String error;
		int line = -1;
		int column = -1;
		ASSERT_EQ(SL::compile(String(c.code), SL::SHADER_MATERIAL_VERTEX, shtok_first_initializer, &value, &error, &line, &column), OK) << str(error);
		ASSERT_EQ(value.get_type(), Variant::REAL);
		// Exact comparison, so even 0.01 has to come out as the very double that the C++ compiler
		// makes of it.
		EXPECT_EQ(double(value), c.value);
	}
}

// Past a few hundred distinct names the tokenizer stops remembering new
// ones; every token must still carry its own text and line, names seen
// again must be the very same names, and tokens already in the list stay.
TEST(ShaderTokenizer, ManyDistinctNamesKeepTheirText) {
	std::string source;
	for (int i = 0; i < 700; i++) {
		// Line i reads like "n7 7.5": two tokens not seen before, so the loop gives 1400 distinct
		// texts, far more than are remembered.
		source += "n" + std::to_string(i) + " " + std::to_string(i) + ".5\n";
	}
	source += "n3 n699 0.5";
	Vector<SL::Token> tokens;
	tokens.push_back(SL::Token(SL::TK_SEMICOLON));
	String error;
	int err_line = -1;
	ASSERT_EQ(SL::tokenize(String(source.c_str()), &tokens, &error, &err_line, nullptr), OK);
	// One token put in beforehand, two for each of the 700 lines and three at the end make 1404.
	// Fatal, as the checks below index up to 1403.
	ASSERT_EQ(tokens.size(), 1 + 2 * 700 + 3);
	EXPECT_EQ(tokens[0].type, SL::TK_SEMICOLON);
	for (int i = 0; i < 700; i++) {
		SCOPED_TRACE(i);
		const SL::Token &name = tokens[1 + 2 * i];
		const SL::Token &number = tokens[2 + 2 * i];
		EXPECT_EQ(name.type, SL::TK_INDENTIFIER);
		EXPECT_EQ(str(name.text), "n" + std::to_string(i));
		EXPECT_EQ(name.line, i);
		EXPECT_EQ(number.type, SL::TK_REAL_CONSTANT);
		EXPECT_EQ(str(number.text), std::to_string(i) + ".5");
		EXPECT_EQ(number.line, i);
	}
	// The three repeated tokens are the last ones, 1401 to 1403, and are compared with where they
	// first appeared: n3 at 7, n699 at 1399 and 0.5 at 2.
	EXPECT_TRUE(tokens[1401].text == tokens[1 + 2 * 3].text);
	EXPECT_TRUE(tokens[1402].text == tokens[1 + 2 * 699].text);
	EXPECT_TRUE(tokens[1403].text == tokens[2].text);
	EXPECT_EQ(tokens[1403].line, 700);
}
