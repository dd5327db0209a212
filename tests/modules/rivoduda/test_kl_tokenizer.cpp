/*************************************************************************/
/*  test_kl_tokenizer.cpp                                                */
/*************************************************************************/
// Tests for the script token set and the source text tokenizer: every token
// kind with its position, literals of every form, indentation, lexical errors
// with their exact text, and the accessors' refusals.

#include "modules/rivoduda/kl_tokenizer.h"

#include "core/path_db.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// The helpers below reduce a text to one readable string: kltok_lex collects the tokens through
// the accessors, kltok_payload adds what a token carries, and kltok_dump joins them as
// name(payload)@line:column, so a table row can compare a whole token stream at once.
typedef KLTokenizer KLT;

// One lexed token as the parser sees it through the accessors.
struct KLTokSeen {
	KLT::Token type;
	int line;
	// Counted from 0 in characters, not bytes. Where it points depends on the kind: words and
	// operators give their start, numbers the column just past their last digit, string literals
	// their last closing quote.
	int col;
	std::string payload; // identifier, constant, type, func, indent or error
};

// Asks the accessor that matches the token's kind and no other, because an accessor called on the
// wrong kind reports an error, which would disturb a test that captures output. Kinds that carry
// nothing give an empty string, which kltok_dump leaves out.
std::string kltok_payload(const KLTokenizer &p_tk, int p_ofs) {
	switch (p_tk.get_token(p_ofs)) {
		case KLT::TK_IDENTIFIER:
			return String(p_tk.get_token_identifier(p_ofs)).utf8().get_data();
		case KLT::TK_CONSTANT: {
			const Variant &v = p_tk.get_token_constant(p_ofs);
			// The type goes in front of the value so that equal texts stay apart: the literal 1
			// gives "int:1" and a string holding 1 gives "String:1". It also keeps empty values
			// visible, as "Nil:" or "String:".
			return std::string(Variant::get_type_name(v.get_type()).utf8().get_data()) + ":" + String(v).utf8().get_data();
		}
		case KLT::TK_BUILT_IN_TYPE:
			return Variant::get_type_name(p_tk.get_token_type(p_ofs)).utf8().get_data();
		case KLT::TK_BUILT_IN_FUNC:
			return KLFunctions::get_func_name(p_tk.get_token_built_in_func(p_ofs));
		case KLT::TK_NEWLINE:
			// The indentation of the line that begins after the newline, as a number of
			// characters; a tab counts as one, like a space.
			return std::to_string(p_tk.get_token_line_indent(p_ofs));
		case KLT::TK_ERROR:
			return String(p_tk.get_token_error(p_ofs)).utf8().get_data();
		default:
			return "";
	}
}

// Every token of a text up to and including the first EOF or error.
std::vector<KLTokSeen> kltok_lex(const String &p_code) {
	KLTokenizerText tk;
	tk.set_code(p_code);
	std::vector<KLTokSeen> out;
	// The bound ends the loop if the tokenizer never reaches EOF or an error. The list then lacks
	// its closing token and the comparison fails instead of the test hanging.
	for (int guard = 0; guard < 100000; guard++) {
		// Type, position and payload are read at offset 0 before advance moves the window, so they
		// describe the same token.
		KLTokSeen s{ tk.get_token(0), tk.get_token_line(0), tk.get_token_column(0), kltok_payload(tk, 0) };
		out.push_back(s);
		// Both kinds repeat for ever once reached, so going on would only add copies of the last
		// token up to the bound.
		if (s.type == KLT::TK_EOF || s.type == KLT::TK_ERROR)
			break;
		tk.advance(1);
	}
	return out;
}

// Tokens are separated by one space. For example, "a\n\tb" becomes Identifier(a)@1:0 '\n'(1)@2:0
// Identifier(b)@2:1 EOF@2:2. The expected strings of the tables depend on this exact format, so a
// change here touches nearly all of them.
std::string kltok_dump(const std::vector<KLTokSeen> &p_toks) {
	std::string out;
	for (const KLTokSeen &s : p_toks) {
		out += KLT::get_token_name(s.type);
		if (!s.payload.empty())
			out += "(" + s.payload + ")";
		out += "@" + std::to_string(s.line) + ":" + std::to_string(s.col) + " ";
	}
	// Removes the space after the last token; the check is needed because pop_back on an empty
	// string is undefined.
	if (!out.empty())
		out.pop_back();
	return out;
}

// Takes a C string, so a text holding a NUL would be cut off here. Such texts are built as a
// String and passed through kltok_lex directly.
std::string kltok_dump(const char *p_utf8) {
	return kltok_dump(kltok_lex(String::utf8(p_utf8)));
}

} // namespace

// Samples the display names across the token set, then pins the size of the enum, since the names
// are looked up by token number and a token added or removed without its name would shift those
// after it.
TEST(KLTokenizerNames, DisplayNames) {
	const struct {
		KLT::Token tk;
		const char *name;
	} rows[] = {
		{ KLT::TK_EMPTY, "Empty" },
		{ KLT::TK_BUILT_IN_TYPE, "Built-In Type" },
		{ KLT::TK_OP_IN, "In" },
		{ KLT::TK_OP_AND, "'and'" },
		{ KLT::TK_OP_ASSIGN_BIT_OR, "'|='" },
		{ KLT::TK_OP_BIT_INVERT, "'~'" },
		{ KLT::TK_CF_CASE, "case" },
		{ KLT::TK_PR_FUNCTION, "func" },
		{ KLT::TK_PR_YIELD, "yield" },
		{ KLT::TK_COLON, "':'" },
		{ KLT::TK_NEWLINE, "'\\n'" },
		{ KLT::TK_ERROR, "Error" },
		{ KLT::TK_EOF, "EOF" },
		{ KLT::TK_CURSOR, "Cursor" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_STREQ(KLT::get_token_name(r.tk), r.name);
	}
	// Adding or removing a token ahead of the cursor changes both numbers, so these two lines must
	// be updated together with the names.
	EXPECT_EQ((int)KLT::TK_CURSOR, 76);
	EXPECT_EQ((int)KLT::TK_MAX, 77);
	// The name is the printable escape, made of a quote, a backslash, an n and a quote, and not a
	// real line break of three characters.
	EXPECT_EQ(strlen(KLT::get_token_name(KLT::TK_NEWLINE)), 4u);

	// Capturing starts after the valid lookups, so the two errors counted below come from the two
	// refused ones: one index just past the end and one below zero.
	OutputCapture cap;
	EXPECT_STREQ(KLT::get_token_name(KLT::TK_MAX), "<error>");
	EXPECT_STREQ(KLT::get_token_name((KLT::Token)-1), "<error>");
	std::vector<std::string> errs = cap.errors();
	ASSERT_EQ(errs.size(), 2u);
	EXPECT_EQ(errs[0], "Index p_token out of size (TK_MAX).");
	EXPECT_EQ(errs[1], "Index p_token out of size (TK_MAX).");
}

// The table of type names lists exactly what the lexer takes for a type:
// each name lexes as its own type, every value type has a name, and an
// index outside the table is refused.
TEST(KLTokenizerNames, TypeNamesAreTheLexersOwn) {
	std::vector<bool> named(Variant::VARIANT_MAX, false);
	// Without this, an empty table would pass the loop below without checking a single name.
	ASSERT_GT(KLT::get_type_name_count(), 0);
	for (int i = 0; i < KLT::get_type_name_count(); i++) {
		Variant::Type type = Variant::NIL;
		const char *name = KLT::get_type_name(i, type);
		ASSERT_NE(name, nullptr);
		SCOPED_TRACE(name);
		// The name is lexed as a text of its own. It must come back as one type token at column 0
		// with EOF right behind it: "trn", for instance, gives Built-In Type(Transform)@1:0
		// EOF@1:3. The payload is the type's own name, which may differ from the spelling in the
		// table.
		EXPECT_EQ(kltok_dump(name), std::string("Built-In Type(") + Variant::get_type_name(type).utf8().get_data() + ")@1:0 EOF@1:" + std::to_string(strlen(name)));
		// Several spellings may stand for one type, as Rect3 and AABB do, so types are marked
		// rather than counted.
		named[type] = true;
	}
	for (int t = Variant::NIL + 1; t < Variant::VARIANT_MAX; t++)
		EXPECT_TRUE(named[t]) << Variant::get_type_name(Variant::Type(t)).utf8().get_data();
	EXPECT_FALSE(named[Variant::NIL]); // "null" is a constant

	OutputCapture cap;
	// A start value other than NIL shows below that a refused index leaves the caller's variable
	// untouched.
	Variant::Type type = Variant::INT;
	EXPECT_EQ(KLT::get_type_name(KLT::get_type_name_count(), type), nullptr);
	EXPECT_EQ(KLT::get_type_name(-1, type), nullptr);
	EXPECT_EQ(type, Variant::INT);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_index out of size (get_type_name_count()).", "Index p_index out of size (get_type_name_count())." }));
}

// Pins the position rules on whole texts. A newline token sits at column 0 of the line it opens,
// and blank lines give one too. A comment yields no token and adds no columns, so "a # end" has
// its EOF at column 2. A backslash before a line break joins the lines without a newline token but
// still counts the line. A lone carriage return is skipped yet takes a column, which puts b of
// "a\rb" at column 2.
TEST(KLTokenizerTextLex, Streams) {
	const struct {
		const char *code;
		const char *expect;
	} rows[] = {
		{ "", "EOF@1:0" },
		{ "var a = 1", "var@1:0 Identifier(a)@1:4 '='@1:6 Constant(int:1)@1:9 EOF@1:9" },
		{ "a\n\tb", "Identifier(a)@1:0 '\\n'(1)@2:0 Identifier(b)@2:1 EOF@2:2" },
		{ "a\n    b", "Identifier(a)@1:0 '\\n'(4)@2:0 Identifier(b)@2:4 EOF@2:5" },
		{ "a\n\t  b", "Identifier(a)@1:0 '\\n'(3)@2:0 Identifier(b)@2:3 EOF@2:4" },
		{ "a  # note\nb", "Identifier(a)@1:0 '\\n'(0)@2:0 Identifier(b)@2:0 EOF@2:1" },
		{ "a # end", "Identifier(a)@1:0 EOF@1:2" },
		{ "a\n\n  \nb", "Identifier(a)@1:0 '\\n'(0)@2:0 '\\n'(2)@3:0 '\\n'(0)@4:0 Identifier(b)@4:0 EOF@4:1" },
		{ "a = 1 +\\\n 2\nb", "Identifier(a)@1:0 '='@1:2 Constant(int:1)@1:5 '+'@1:6 Constant(int:2)@2:2 '\\n'(0)@3:0 Identifier(b)@3:0 EOF@3:1" },
		{ "a\\\r\nb", "Identifier(a)@1:0 Identifier(b)@2:0 EOF@2:1" },
		{ "a\r\n b\r\n", "Identifier(a)@1:0 '\\n'(1)@2:0 Identifier(b)@2:1 '\\n'(0)@3:0 EOF@3:0" },
		{ "a\rb", "Identifier(a)@1:0 Identifier(b)@1:2 EOF@1:3" },
		{ "func f(): function", "func@1:0 Identifier(f)@1:5 '('@1:6 ')'@1:7 ':'@1:8 func@1:10 EOF@1:18" },
		{ "case Sin sin self", "Identifier(case)@1:0 Identifier(Sin)@1:5 Built-In Func(sin)@1:9 Self@1:13 EOF@1:17" },
		{ "Rect3 AABB FloatArray dict trn", "Built-In Type(AABB)@1:0 Built-In Type(AABB)@1:6 Built-In Type(RealArray)@1:11 Built-In Type(Dictionary)@1:22 Built-In Type(Transform)@1:27 EOF@1:30" },
		{ "null true false", "Constant(Nil:)@1:0 Constant(bool:True)@1:5 Constant(bool:False)@1:10 EOF@1:15" },
		{ "a.b a.5", "Identifier(a)@1:0 '.'@1:1 Identifier(b)@1:2 Identifier(a)@1:4 Constant(float:0.5)@1:7 EOF@1:7" },
		{ "12abc", "Constant(int:12)@1:2 Identifier(abc)@1:2 EOF@1:5" },
		{ "_x9 x_", "Identifier(_x9)@1:0 Identifier(x_)@1:4 EOF@1:6" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.code);
		EXPECT_EQ(kltok_dump(r.code), r.expect);
	}
}

// Covers the fixed spellings, including pairs that share a token, such as "&&" and "and". Words
// have to stand apart from their neighbours, so the table is run with spaces around the entry, and
// matching without spaces is checked separately afterwards.
TEST(KLTokenizerTextLex, EveryOperatorAndPunctuation) {
	const struct {
		const char *code;
		KLT::Token tk;
	} rows[] = {
		{ "==", KLT::TK_OP_EQUAL },
		{ "!=", KLT::TK_OP_NOT_EQUAL },
		{ "<", KLT::TK_OP_LESS },
		{ "<=", KLT::TK_OP_LESS_EQUAL },
		{ ">", KLT::TK_OP_GREATER },
		{ ">=", KLT::TK_OP_GREATER_EQUAL },
		{ "&&", KLT::TK_OP_AND },
		{ "and", KLT::TK_OP_AND },
		{ "||", KLT::TK_OP_OR },
		{ "or", KLT::TK_OP_OR },
		{ "!", KLT::TK_OP_NOT },
		{ "not", KLT::TK_OP_NOT },
		{ "in", KLT::TK_OP_IN },
		{ "+", KLT::TK_OP_ADD },
		{ "-", KLT::TK_OP_SUB },
		{ "*", KLT::TK_OP_MUL },
		{ "/", KLT::TK_OP_DIV },
		{ "%", KLT::TK_OP_MOD },
		{ "<<", KLT::TK_OP_SHIFT_LEFT },
		{ ">>", KLT::TK_OP_SHIFT_RIGHT },
		{ "=", KLT::TK_OP_ASSIGN },
		{ "+=", KLT::TK_OP_ASSIGN_ADD },
		{ "-=", KLT::TK_OP_ASSIGN_SUB },
		{ "*=", KLT::TK_OP_ASSIGN_MUL },
		{ "/=", KLT::TK_OP_ASSIGN_DIV },
		{ "%=", KLT::TK_OP_ASSIGN_MOD },
		{ "<<=", KLT::TK_OP_ASSIGN_SHIFT_LEFT },
		{ ">>=", KLT::TK_OP_ASSIGN_SHIFT_RIGHT },
		{ "&=", KLT::TK_OP_ASSIGN_BIT_AND },
		{ "|=", KLT::TK_OP_ASSIGN_BIT_OR },
		{ "^=", KLT::TK_OP_ASSIGN_BIT_XOR },
		{ "&", KLT::TK_OP_BIT_AND },
		{ "|", KLT::TK_OP_BIT_OR },
		{ "^", KLT::TK_OP_BIT_XOR },
		{ "~", KLT::TK_OP_BIT_INVERT },
		{ "if", KLT::TK_CF_IF },
		{ "elif", KLT::TK_CF_ELIF },
		{ "else", KLT::TK_CF_ELSE },
		{ "for", KLT::TK_CF_FOR },
		{ "do", KLT::TK_CF_DO },
		{ "while", KLT::TK_CF_WHILE },
		{ "switch", KLT::TK_CF_SWITCH },
		{ "break", KLT::TK_CF_BREAK },
		{ "continue", KLT::TK_CF_CONTINUE },
		{ "pass", KLT::TK_CF_PASS },
		{ "return", KLT::TK_CF_RETURN },
		{ "class", KLT::TK_PR_CLASS },
		{ "extends", KLT::TK_PR_EXTENDS },
		{ "tool", KLT::TK_PR_TOOL },
		{ "static", KLT::TK_PR_STATIC },
		{ "export", KLT::TK_PR_EXPORT },
		{ "setget", KLT::TK_PR_SETGET },
		{ "const", KLT::TK_PR_CONST },
		{ "var", KLT::TK_PR_VAR },
		{ "preload", KLT::TK_PR_PRELOAD },
		{ "assert", KLT::TK_PR_ASSERT },
		{ "yield", KLT::TK_PR_YIELD },
		{ "[", KLT::TK_BRACKET_OPEN },
		{ "]", KLT::TK_BRACKET_CLOSE },
		{ "{", KLT::TK_CURLY_BRACKET_OPEN },
		{ "}", KLT::TK_CURLY_BRACKET_CLOSE },
		{ "(", KLT::TK_PARENTHESIS_OPEN },
		{ ")", KLT::TK_PARENTHESIS_CLOSE },
		{ ",", KLT::TK_COMMA },
		{ ";", KLT::TK_SEMICOLON },
		{ ".", KLT::TK_PERIOD },
		{ "?", KLT::TK_QUESTION_MARK },
		{ ":", KLT::TK_COLON },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.code);
		// Between two identifiers, so that the longest match is seen to stop.
		std::vector<KLTokSeen> t = kltok_lex(String("a ") + r.code + " b");
		// The two identifiers, the entry between them and EOF. An entry split in two, such as
		// "<<=" read as "<<" and "=", would give five.
		ASSERT_EQ(t.size(), 4u);
		EXPECT_EQ(t[1].type, r.tk);
		EXPECT_EQ(t[1].col, 2);
		EXPECT_EQ(t[2].type, KLT::TK_IDENTIFIER);
		// The text before the entry is two characters long and one space follows it, so for "<<="
		// the second identifier starts at 3 + 3 = 6.
		EXPECT_EQ(t[2].col, 3 + (int)strlen(r.code));
	}
	// Longest match without spaces between.
	EXPECT_EQ(kltok_dump("a<<=b>>c<=d"), "Identifier(a)@1:0 '<<='@1:1 Identifier(b)@1:4 '>>'@1:5 Identifier(c)@1:7 '<='@1:8 Identifier(d)@1:10 EOF@1:11");
	// The completion cursor character.
	String cur = "a";
	// Appended as a single code point. It takes one column like an ordinary character, so EOF
	// follows at column 2.
	cur += CharType(0xFFFF);
	EXPECT_EQ(kltok_dump(kltok_lex(cur)), "Identifier(a)@1:0 Cursor@1:1 EOF@1:2");
}

// A number's column is where its text ends, so it equals that of the token directly behind it: in
// "1e5-3" both the constant and the '-' are at 3. Errors point at the start of the literal
// instead. Only a lower-case 'e' or 'x' belongs to a number, and 'x' only after a single leading
// 0; "1E5" therefore splits into 1 and the identifier E5. In "0xffe" the 'e' is a digit and not an
// exponent.
TEST(KLTokenizerTextLiterals, Numbers) {
	const struct {
		const char *code;
		const char *expect;
	} rows[] = {
		{ "0", "Constant(int:0)@1:1 EOF@1:1" },
		{ "2147483647", "Constant(int:2147483647)@1:10 EOF@1:10" },
		{ "1e5", "Constant(float:100000)@1:3 EOF@1:3" },
		{ "1.5e-3", "Constant(float:0.0015)@1:6 EOF@1:6" },
		{ "2e+2", "Constant(float:200)@1:4 EOF@1:4" },
		{ ".5", "Constant(float:0.5)@1:2 EOF@1:2" },
		{ "0x1F", "Constant(int:31)@1:4 EOF@1:4" },
		{ "0xffe", "Constant(int:4094)@1:5 EOF@1:5" },
		{ "0xAb", "Constant(int:171)@1:4 EOF@1:4" },
		{ "1E5", "Constant(int:1)@1:1 Identifier(E5)@1:1 EOF@1:3" },
		{ "0X1F", "Constant(int:0)@1:1 Identifier(X1F)@1:1 EOF@1:4" },
		// The exponent's sign stands right after the 'e'; later it is an operator.
		{ "1e5-3", "Constant(float:100000)@1:3 '-'@1:3 Constant(int:3)@1:5 EOF@1:5" },
		{ "2e3-y", "Constant(float:2000)@1:3 '-'@1:3 Identifier(y)@1:4 EOF@1:5" },
		{ "x-1", "Identifier(x)@1:0 '-'@1:1 Constant(int:1)@1:3 EOF@1:3" },
		{ "1e5e3", "Error(Invalid numeric constant at 'e')@1:0" },
		{ "1.2.3", "Error(Invalid numeric constant at '.')@1:0" },
		{ "1e5.2", "Error(Invalid numeric constant at '.')@1:0" },
		{ "1x", "Error(Invalid numeric constant at 'x')@1:0" },
		{ "00x1", "Error(Invalid numeric constant at 'x')@1:0" },
		{ "a 0x", "Identifier(a)@1:0 Error(Invalid numeric constant: 0x)@1:2" },
		{ "1.", "Error(Invalid numeric constant: 1.)@1:0" },
		{ "1.foo", "Error(Invalid numeric constant: 1.)@1:0" },
		{ "1e", "Error(Invalid numeric constant: 1e)@1:0" },
		{ "1e-", "Error(Invalid numeric constant: 1e-)@1:0" },
		{ "1e+-3", "Error(Invalid numeric constant: 1e+)@1:0" },
		// A period in a hexadecimal literal is refused rather than read as 0.
		{ "0x1.5", "Error(Invalid numeric constant at '.')@1:0" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.code);
		EXPECT_EQ(kltok_dump(r.code), r.expect);
	}
	// Reals carry single precision.
	KLTokenizerText tk;
	tk.set_code("0.1");
	EXPECT_EQ(tk.get_token_constant(0).get_type(), Variant::REAL);
	// Widened back to double, 0.1f is about 0.10000000149, so a value kept in double precision
	// would not compare equal.
	EXPECT_EQ((double)tk.get_token_constant(0), (double)0.1f);
}

TEST(KLTokenizerTextLiterals, Strings) {
	const struct {
		const char *code;
		const char *expect;
	} rows[] = {
		{ "\"\"", "Constant(String:)@1:1 EOF@1:2" },
		{ "''", "Constant(String:)@1:1 EOF@1:2" },
		{ "'say \"hi\"'", "Constant(String:say \"hi\")@1:9 EOF@1:10" },
		{ "\"it's\"", "Constant(String:it's)@1:5 EOF@1:6" },
		{ "\"a\\tb\\\\c\\/\\\"\\'\"", "Constant(String:a\tb\\c/\"')@1:14 EOF@1:15" },
		{ "\"\\a\\b\\f\\n\\r\\v\"", "Constant(String:\a\b\f\n\r\v)@1:13 EOF@1:14" },
		{ "\"\\u00e9\\u20AC\"", "Constant(String:\xc3\xa9\xe2\x82\xac)@1:13 EOF@1:14" },
		{ "\"\"\"a\nb\"\"\" c", "Constant(String:a\nb)@2:3 Identifier(c)@2:5 EOF@2:6" },
		{ "\"\"\"\"\"\"", "Constant(String:)@1:5 EOF@1:6" },
		{ "\"\"\"x\"y\"\"\"", "Constant(String:x\"y)@1:8 EOF@1:9" },
		{ "@\"/root/x\"", "Constant(NodePath:/root/x)@1:9 EOF@1:10" },
		{ "@'a'", "Constant(NodePath:a)@1:3 EOF@1:4" },
		{ "'\xc3\xa9t\xc3\xa9'", "Constant(String:\xc3\xa9t\xc3\xa9)@1:4 EOF@1:5" },
		{ "a \"x\ny\"", "Identifier(a)@1:0 Error(Unexpected EOL at String.)@1:2" },
		{ "\"a\\q\"", "Error(Invalid escape sequence)@1:0" },
		{ "\"\\u00g9\"", "Error(Malformed hex constant in string)@1:0" },
		{ "\"\\u00", "Error(Unterminated String)@1:0" },
		{ "\"abc", "Error(Unterminated String)@1:0" },
		{ "'abc\\", "Error(Unterminated String)@1:0" },
		{ "\"\"\"abc\n\"\"", "Error(Unterminated String)@1:0" },
		{ "x @\"abc", "Identifier(x)@1:0 Error(Unterminated String)@1:3" },
		{ "@x", "Error(Unexpected '@')@1:0" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.code);
		EXPECT_EQ(kltok_dump(r.code), r.expect);
	}
	// The dump shows the type by name; here the constant itself is read, to see that the '@' form
	// holds a real NodePath that converts back to its text.
	KLTokenizerText tk;
	tk.set_code("@\"/root/x\"");
	EXPECT_EQ(tk.get_token_constant(0).get_type(), Variant::NODE_PATH);
	EXPECT_EQ(String(NodePath(tk.get_token_constant(0))), String("/root/x"));
}

TEST(KLTokenizerTextErrors, LexicalErrorsAndPositions) {
	const struct {
		const char *code;
		const char *expect;
	} rows[] = {
		{ "a $b", "Identifier(a)@1:0 Error(Unknown character)@1:2" },
		{ "`", "Error(Unknown character)@1:0" },
		{ "\f", "Error(Unknown character)@1:0" },
		{ "\v", "Error(Unknown character)@1:0" },
		{ "x\n  \xc3\xa9", "Identifier(x)@1:0 '\\n'(2)@2:0 Error(Unknown character)@2:2" },
		{ "a \\ b", "Identifier(a)@1:0 Error(Expected newline after '\\'.)@1:3" },
		{ "a \\\r b", "Identifier(a)@1:0 Error(Expected newline after '\\'.)@1:4" },
		{ "a \\", "Identifier(a)@1:0 Error(Expected newline after '\\'.)@1:3" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.code);
		EXPECT_EQ(kltok_dump(r.code), r.expect);
	}
}

// A NUL inside the text must not end the script quietly: the rest would be
// dropped and the parse reported as a success.
TEST(KLTokenizerTextErrors, NulInsideTextIsAnError) {
	// Code points are listed one by one because a C string would end at the NUL. The second row
	// puts it inside a comment, where other characters are skipped but this one must still be an
	// error, at column 3.
	const struct {
		std::vector<CharType> code;
		const char *expect;
	} rows[] = {
		{ { 'a', 0, 'b' }, "Identifier(a)@1:0 Error(Unknown character)@1:1" },
		{ { 'a', '#', 'c', 0, '\n', 'b' }, "Identifier(a)@1:0 Error(Unknown character)@1:3" },
		{ { '\n', 0 }, "'\\n'(0)@2:0 Error(Unknown character)@2:0" },
	};
	for (const auto &r : rows) {
		String code;
		for (CharType c : r.code)
			code += c;
		// Makes sure that appending a zero really lengthened the String. Otherwise the NUL would
		// be missing from the text and the row would test something else.
		ASSERT_EQ(code.length(), (int)r.code.size());
		EXPECT_EQ(kltok_dump(kltok_lex(code)), r.expect);
	}
}

// The parser may look past the end or past an error at will, so the final token has to fill the
// window ahead and keep its position, however far the caller advances.
TEST(KLTokenizerTextState, ErrorIsStickyAndEofRepeats) {
	KLTokenizerText tk;
	tk.set_code("a $ b c");
	EXPECT_EQ(tk.get_token(0), KLT::TK_IDENTIFIER);
	EXPECT_EQ(tk.get_token(1), KLT::TK_ERROR);
	// Twelve steps are more than the three tokens kept behind the current one, so the identifier
	// has left the window and even offset -3 shows the error.
	for (int i = 0; i < 12; i++)
		tk.advance(1);
	EXPECT_EQ(tk.get_token(0), KLT::TK_ERROR);
	EXPECT_EQ(tk.get_token(-3), KLT::TK_ERROR);
	EXPECT_EQ(tk.get_token_error(0), String("Unknown character"));
	EXPECT_EQ(tk.get_token_line(0), 1);
	EXPECT_EQ(tk.get_token_column(0), 2);

	tk.set_code("a");
	// One jump far beyond both the text and the window must end on EOF, just as single steps
	// would.
	tk.advance(20);
	EXPECT_EQ(tk.get_token(0), KLT::TK_EOF);
	EXPECT_EQ(tk.get_token(3), KLT::TK_EOF);
	EXPECT_EQ(tk.get_token_column(0), 1);
}

// Offsets from -3 to 3 can be read. Those ahead are lexed already and repeat EOF past the end;
// those behind the start of the text are TK_EMPTY, which is no error.
TEST(KLTokenizerTextState, LookAheadAndBehind) {
	KLTokenizerText tk;
	tk.set_code("");
	for (int ofs = 0; ofs <= 3; ofs++) {
		SCOPED_TRACE(ofs);
		EXPECT_EQ(tk.get_token(ofs), KLT::TK_EOF);
		EXPECT_EQ(tk.get_token_line(ofs), 1);
		EXPECT_EQ(tk.get_token_column(ofs), 0);
	}
	EXPECT_EQ(tk.get_token(-1), KLT::TK_EMPTY);

	tk.set_code("a b c d e f g h");
	EXPECT_EQ(tk.get_token(-1), KLT::TK_EMPTY);
	EXPECT_EQ(tk.get_token(0), KLT::TK_IDENTIFIER);
	// Makes "e" the current token, the one place in this text where the full window holds
	// identifiers: "b" at offset -3 and "h" at offset 3.
	tk.advance(4);
	const char *names[] = { "b", "c", "d", "e", "f", "g", "h" };
	for (int ofs = -3; ofs <= 3; ofs++) {
		SCOPED_TRACE(ofs);
		EXPECT_EQ(tk.get_token_identifier(ofs), StringName(names[ofs + 3]));
		// The letters stand two columns apart and "e" is at 8, so offset -3 gives 2 * 1 = 2 and
		// offset 3 gives 2 * 7 = 14.
		EXPECT_EQ(tk.get_token_column(ofs), 2 * (ofs + 4));
	}
	// "g" is now current, so "h" is at offset 1 and EOF at offset 2, while "d" is the oldest token
	// still kept.
	tk.advance(2);
	EXPECT_EQ(tk.get_token_identifier(-3), StringName("d"));
	EXPECT_EQ(tk.get_token(2), KLT::TK_EOF);
}

// A second text starts clean: nothing of the first is served behind it.
TEST(KLTokenizerTextState, SecondSetCodeStartsClean) {
	KLTokenizerText tk;
	tk.set_code("a b c d e f");
	tk.advance(3);
	tk.set_code("x");
	for (int ofs = -3; ofs <= -1; ofs++) {
		SCOPED_TRACE(ofs);
		EXPECT_EQ(tk.get_token(ofs), KLT::TK_EMPTY);
		EXPECT_EQ(tk.get_token_line(ofs), 0);
	}
	EXPECT_EQ(tk.get_token_identifier(0), StringName("x"));

	// An error normally stays for good; a new text has to lift it, or the tokenizer could not be
	// used again after a failed script.
	tk.set_code("$");
	EXPECT_EQ(tk.get_token(0), KLT::TK_ERROR);
	tk.set_code("y");
	EXPECT_EQ(tk.get_token(0), KLT::TK_IDENTIFIER);
	EXPECT_EQ(tk.get_token(1), KLT::TK_EOF);
}

// A refused call returns a neutral value and reports exactly one error. The reports are compared
// in call order, so the calls and the expected list must be changed together. The texts contain
// the refused conditions as written in the tokenizer, down to their spacing, so rewording a check
// there breaks this test.
TEST(KLTokenizerTextState, AccessorRefusals) {
	KLTokenizerText tk;
	tk.set_code("a 1");
	OutputCapture cap;
	EXPECT_EQ(tk.get_token(4), KLT::TK_ERROR);
	EXPECT_EQ(tk.get_token(-4), KLT::TK_ERROR);
	EXPECT_EQ(tk.get_token_line(4), -1);
	EXPECT_EQ(tk.get_token_column(-4), -1);
	EXPECT_EQ(tk.get_token_identifier(1), StringName());
	EXPECT_EQ(tk.get_token_error(0), String());
	EXPECT_EQ(tk.get_token_built_in_func(0), KLFunctions::FUNC_MAX);
	EXPECT_EQ(tk.get_token_type(0), Variant::NIL);
	EXPECT_EQ(tk.get_token_line_indent(0), 0);
	// The accessor returns a reference, so a refusal needs an object that outlives the call.
	// Comparing addresses shows that a wrong kind and a wrong offset both hand out the same one.
	const Variant *wrong_type = &tk.get_token_constant(0);
	const Variant *wrong_offset = &tk.get_token_constant(9);
	EXPECT_EQ(wrong_type, wrong_offset);
	// Steps of zero or less are refused without moving the window: the current token is still "a"
	// below, and that valid read adds no report.
	tk.advance(0);
	tk.advance(-1);
	EXPECT_EQ(tk.get_token_identifier(0), StringName("a"));
	const std::vector<std::string> expect = {
		"Condition ' p_offset >= MAX_LOOKAHEAD ' is true. returned: TK_ERROR",
		"Condition ' p_offset <= -MAX_LOOKAHEAD ' is true. returned: TK_ERROR",
		"Condition ' p_offset >= MAX_LOOKAHEAD ' is true. returned: -1",
		"Condition ' p_offset <= -MAX_LOOKAHEAD ' is true. returned: -1",
		"Condition ' tk_rb[ofs].type!=TK_IDENTIFIER ' is true. returned: StringName()",
		"Condition ' tk_rb[ofs].type!=TK_ERROR ' is true. returned: String()",
		"Condition ' tk_rb[ofs].type!=TK_BUILT_IN_FUNC ' is true. returned: KLFunctions::FUNC_MAX",
		"Condition ' tk_rb[ofs].type!=TK_BUILT_IN_TYPE ' is true. returned: Variant::NIL",
		"Condition ' tk_rb[ofs].type!=TK_NEWLINE ' is true. returned: 0",
		"Condition ' tk_rb[ofs].type!=TK_CONSTANT ' is true. returned: tk_rb[0].constant",
		"Condition ' p_offset >= MAX_LOOKAHEAD ' is true. returned: tk_rb[0].constant",
		"Condition ' p_amount <=0 ' is true.",
		"Condition ' p_amount <=0 ' is true.",
	};
	EXPECT_EQ(cap.errors(), expect);
}

// The text stops in the middle of a construct, where the tokenizer looks at characters beyond the
// end. It must give an error for an open literal or number and a plain EOF for an open comment,
// trailing indentation or an unclosed parenthesis, which is for the parser to refuse.
TEST(KLTokenizerTextBadInput, TextEndingInsideAConstruct) {
	const struct {
		const char *code;
		const char *expect;
	} rows[] = {
		{ "@", "Error(Unexpected '@')@1:0" },
		{ "'", "Error(Unterminated String)@1:0" },
		{ "\"\"\"", "Error(Unterminated String)@1:0" },
		{ "\"\\", "Error(Unterminated String)@1:0" },
		{ "'\\u12", "Error(Unterminated String)@1:0" },
		{ "#", "EOF@1:0" },
		{ "a\n#", "Identifier(a)@1:0 '\\n'(0)@2:0 EOF@2:0" },
		{ "a\n  ", "Identifier(a)@1:0 '\\n'(2)@2:0 EOF@2:2" },
		{ "f(", "Identifier(f)@1:0 '('@1:1 EOF@1:2" },
		{ "1.5e", "Error(Invalid numeric constant: 1.5e)@1:0" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.code);
		EXPECT_EQ(kltok_dump(r.code), r.expect);
	}
}

// Text that did not come from valid UTF-8 (read byte for byte) or holds code
// points no encoder makes: outside a literal every one is refused, inside a
// literal it is kept as it is.
TEST(KLTokenizerTextBadInput, CodePointsOutsideAscii) {
	// Among them are a lone surrogate (0xD800) and the first value past the Unicode range
	// (0x110000). 0xFFFF is not listed because it lexes as the cursor token outside a literal.
	const CharType odd[] = { 0xFF, 0xD800, 0xFFFE, 0x110000, CharType(-1), 0x7FFFFFFF };
	for (CharType c : odd) {
		SCOPED_TRACE((long long)c);
		String bare = "x ";
		bare += c;
		EXPECT_EQ(kltok_dump(kltok_lex(bare)), "Identifier(x)@1:0 Error(Unknown character)@1:2");

		String quoted = "'";
		quoted += c;
		quoted += "'";
		KLTokenizerText tk;
		tk.set_code(quoted);
		ASSERT_EQ(tk.get_token(0), KLT::TK_CONSTANT);
		String s = tk.get_token_constant(0);
		// Exactly one character must come back, neither dropped nor expanded into several; it also
		// has to hold before s[0] is read.
		ASSERT_EQ(s.length(), 1);
		EXPECT_EQ(s[0], c);
		EXPECT_EQ(tk.get_token(1), KLT::TK_EOF);
	}
}

// Lines of 2^20 = 1048576 characters check that lengths and columns stay exact at that size, for
// one huge token as well as for very many small ones.
TEST(KLTokenizerTextBadInput, MegabyteLines) {
	const int n = 1 << 20;
	String word;
	// The size includes the terminating zero, which is set after the loop, so the length is n.
	word.resize(n + 1);
	for (int i = 0; i < n; i++)
		word.set(i, 'a' + i % 26);
	word.set(n, 0);

	{
		SCOPED_TRACE("one identifier");
		KLTokenizerText tk;
		tk.set_code(word + "\nb");
		// The identifier, the newline and "b" are read through offsets 0 to 2 without advancing,
		// so the huge token is already behind the lexer while it is still current.
		EXPECT_EQ(String(tk.get_token_identifier(0)).length(), n);
		EXPECT_EQ(tk.get_token_line_indent(1), 0);
		EXPECT_EQ(tk.get_token_column(2), 0);
		EXPECT_EQ(tk.get_token_line(2), 2);
	}
	{
		SCOPED_TRACE("one string literal");
		KLTokenizerText tk;
		tk.set_code("x = '" + word + "' y");
		ASSERT_EQ(tk.get_token(2), KLT::TK_CONSTANT);
		EXPECT_EQ(String(tk.get_token_constant(2)), word);
		// The opening quote is at column 4 and the word fills 5 to n + 4, which puts the closing
		// quote at n + 5 and, after a space, y at n + 7.
		EXPECT_EQ(tk.get_token_column(2), n + 5);
		EXPECT_EQ(tk.get_token_column(3), n + 7);
	}
	{
		SCOPED_TRACE("an unterminated literal");
		KLTokenizerText tk;
		tk.set_code("x = \"" + word);
		EXPECT_EQ(tk.get_token(2), KLT::TK_ERROR);
		EXPECT_EQ(tk.get_token_error(2), String("Unterminated String"));
	}
	{
		SCOPED_TRACE("many short tokens");
		String many;
		many.resize(n + 1);
		// The text is 1+1+ and so on, where no two neighbours join, so n characters must give n
		// tokens.
		for (int i = 0; i < n; i++)
			many.set(i, i % 2 ? '+' : '1');
		many.set(n, 0);
		KLTokenizerText tk;
		tk.set_code(many);
		int count = 0;
		// Walks the tokenizer directly, since kltok_lex stops after 100000 tokens. The assertion
		// inside also ends the loop on an error, which would otherwise repeat and never turn into
		// EOF.
		while (tk.get_token(0) != KLT::TK_EOF) {
			ASSERT_NE(tk.get_token(0), KLT::TK_ERROR);
			count++;
			tk.advance(1);
		}
		EXPECT_EQ(count, n);
		EXPECT_EQ(tk.get_token_column(0), n);
	}
}
