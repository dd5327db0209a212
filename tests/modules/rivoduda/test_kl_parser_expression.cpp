/*************************************************************************/
/*  test_kl_parser_expression.cpp                                        */
/*************************************************************************/
// Tests for the expression scanner: operand forms, postfix chains, call
// arguments, literals, syntax errors with their position, completion records
// and the nesting bound. Trees are read without folding unless a row says so.

#include "kl_expression_probe.h"

#include "core/io/resource_loader.h"
#include "core/resource.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>

using varlo_test::OutputCapture;

namespace {

typedef KLTokenizer KLT;

// Reads without folding, so the scanner's own tree shows.
KLExprProbeMode klexpr_raw(bool p_assign = false, bool p_static = false) {
	KLExprProbeMode m;
	m.reduce = false;
	m.allow_assign = p_assign;
	m.is_static = p_static;
	return m;
}

std::string klexpr_repeat(const std::string &p_piece, int p_count) {
	std::string s;
	s.reserve(p_piece.size() * p_count);
	for (int i = 0; i < p_count; i++)
		s += p_piece;
	return s;
}

struct KLExprTreeRow {
	const char *code;
	const char *tree;
	KLT::Token next; // the token left current after the expression
};

} // namespace

TEST(KLParserExprTree, OperandFormsAndChains) {
	const KLExprTreeRow rows[] = {
		{ "Vector2(1, 2)", "(call T:Vector2 int:1 int:2)", KLT::TK_EOF },
		{ "foo(1)", "(call self foo int:1)", KLT::TK_EOF },
		{ "foo()", "(call self foo)", KLT::TK_EOF },
		{ "sin(x)", "(call F:sin x)", KLT::TK_EOF },
		{ "a.b.c(1)[2]", "(index (call (named a b) c int:1) int:2)", KLT::TK_EOF },
		{ ".f(1)", "(parent_call f int:1)", KLT::TK_EOF },
		{ ".f()", "(parent_call f)", KLT::TK_EOF },
		{ "v.abs()", "(call v abs)", KLT::TK_EOF },
		{ "v.abs", "(named v abs)", KLT::TK_EOF },
		{ "self.x", "(named self x)", KLT::TK_EOF },
		{ "\"s\".length()", "(call String:s length)", KLT::TK_EOF },
		{ "yield()", "(yield)", KLT::TK_EOF },
		{ "yield(a, \"done\")", "(yield a String:done)", KLT::TK_EOF },
		{ "[]", "[]", KLT::TK_EOF },
		{ "[1, 2]", "[int:1 int:2]", KLT::TK_EOF },
		{ "[1, 2,]", "[int:1 int:2]", KLT::TK_EOF },
		{ "[\n1\n,\n2\n]", "[int:1 int:2]", KLT::TK_EOF },
		{ "{}", "{}", KLT::TK_EOF },
		{ "{1: 2, 3: 4,}", "{int:1=>int:2 int:3=>int:4}", KLT::TK_EOF },
		{ "{a = 1, 2: b}", "{String:a=>int:1 int:2=>b}", KLT::TK_EOF },
		{ "{\n1\n:\n2\n}", "{int:1=>int:2}", KLT::TK_EOF },
		{ "Vector3.AXIS_Z", "int:2", KLT::TK_EOF },
		{ "not not x", "(not (not x))", KLT::TK_EOF },
		{ "not -x", "(not (neg x))", KLT::TK_EOF },
		{ "- - x", "(neg (neg x))", KLT::TK_EOF },
		{ "-a * b", "(* (neg a) b)", KLT::TK_EOF },
		{ "(1 +\n2) * 3", "(* (+ int:1 int:2) int:3)", KLT::TK_EOF },
		{ "(f(1,\n2))", "(call self f int:1 int:2)", KLT::TK_EOF },
		{ "a + b\n", "(+ a b)", KLT::TK_NEWLINE },
		// A "." or "[" at the start of the next line does not continue the operand.
		{ "x\n.y", "x", KLT::TK_NEWLINE },
		{ "x\n[1]", "x", KLT::TK_NEWLINE },
		{ "a b", "a", KLT::TK_IDENTIFIER },
		{ "a:", "a", KLT::TK_COLON },
		{ "f(a)[0].b", "(named (index (call self f a) int:0) b)", KLT::TK_EOF },
	};
	for (const KLExprTreeRow &row : rows) {
		SCOPED_TRACE(row.code);
		KLParserExpressionProbe probe;
		KLExprProbeResult r = probe.run(row.code, klexpr_raw());
		EXPECT_EQ(r.error, "");
		EXPECT_EQ(r.tree, row.tree);
		EXPECT_EQ(r.next, row.next);
		EXPECT_EQ(probe.nesting(), 0);
		EXPECT_EQ(probe.parenthesis(), 0);
	}
}

TEST(KLParserExprTree, AssignmentOnlyWhereAllowed) {
	KLParserExpressionProbe probe;
	EXPECT_EQ(probe.run("a = b + c", klexpr_raw(true)).tree, "(= a (+ b c))");
	EXPECT_EQ(probe.run("a.x += 1", klexpr_raw(true)).tree, "(+= (named a x) int:1)");
	EXPECT_EQ(probe.run("a = b or c", klexpr_raw(true)).tree, "(= a (or b c))");
}

TEST(KLParserExprTree, RootConstantIsSharedNotCopied) {
	KLParserExpressionProbe probe;
	KLExprProbeMode m = klexpr_raw();
	m.constants = { { "A", Variant(5) } };
	KLExprProbeResult r = probe.run("A", m);
	ASSERT_NE(r.root, nullptr);
	const KLParser::ClassNode *root = static_cast<const KLParser::ClassNode *>(probe.parser.get_parse_tree());
	EXPECT_EQ(r.root, root->constant_expressions[0].expression);
	EXPECT_EQ(probe.run("A + B", m).tree, "(+ int:5 B)");
}

TEST(KLParserExprError, SyntaxErrorsWithPosition) {
	struct Row {
		const char *code;
		bool assign;
		bool is_static;
		const char *error;
		int line;
		int column;
	};
	// Numbers record the column just past their end, strings their closing
	// quote, and a newline the next line at column 0.
	const Row rows[] = {
		{ "(1 + 2", false, false, "Expected ')' in expression", 1, 6 },
		{ "(1 + 2 3)", false, false, "Expected ')' in expression", 1, 8 },
		{ "preload", false, false, "Expected '(' after 'preload'", 1, 7 },
		{ "preload(1)", false, false, "Expected string constant as 'preload' argument.", 1, 9 },
		{ "yield", false, false, "Expected '(' after 'yield'", 1, 5 },
		{ "yield(a)", false, false, "Expected ',' after first argument of 'yield'", 1, 7 },
		{ "yield(a, b, c)", false, false, "Expected ')' after second argument of 'yield'", 1, 10 },
		{ "self", false, true, "'self'' not allowed in static function or constant expression", 1, 0 },
		{ "Vector3.\n", false, false, "Built-in type constant expected after '.'", 2, 0 },
		{ "Vector3.FOO", false, false, "Static constant  'FOO' not present in built-in type Vector3.", 1, 11 },
		{ "-not x", false, false, "Misplaced 'not'.", 1, 1 },
		{ "~not x", false, false, "Misplaced 'not'.", 1, 1 },
		{ "[, 1]", false, false, "expression or ']' expected", 1, 1 },
		{ "[1 2]", false, false, "',' or ']' expected", 1, 4 },
		{ "[1, 2", false, false, "Unterminated array", 1, 5 },
		{ "{1 2}", false, false, "':' expected", 1, 4 },
		{ "{1:}", false, false, "value expected", 1, 3 },
		{ "{:1}", false, false, "key or '}' expected", 1, 1 },
		{ "{1: 2 3: 4}", false, false, "',' or '}' expected", 1, 7 },
		{ "{1: 2", false, false, "Unterminated dictionary", 1, 5 },
		{ "+1", false, false, "Error parsing expression, misplaced: '+'", 1, 0 },
		{ "a +\nb", false, false, "Error parsing expression, misplaced: '\\n'", 2, 0 },
		{ "Vector2", false, false, "Error parsing expression, misplaced: Built-In Type", 1, 0 },
		{ "a.(", false, false, "Expected identifier as member", 1, 1 },
		{ "a[1", false, false, "Expected ']'", 1, 3 },
		{ "a = b = c", true, false, "Unexpected assign.", 1, 6 },
		{ "(a = b)", true, false, "Unexpected assign.", 1, 3 },
		{ "a = b", false, false, "Unexpected assign.", 1, 2 },
		{ "foo(a,)", false, false, "Expression expected", 1, 5 },
		{ "foo(a b)", false, false, "Expected ',' or ')'", 1, 6 },
		{ "foo(a,\n b)", false, false, "Error parsing expression, misplaced: '\\n'", 2, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.code);
		KLParserExpressionProbe probe;
		KLExprProbeResult r = probe.run(row.code, klexpr_raw(row.assign, row.is_static));
		EXPECT_EQ(r.root, nullptr);
		EXPECT_EQ(r.error, row.error);
		EXPECT_EQ(r.line, row.line);
		EXPECT_EQ(r.column, row.column);
		// Every failure path gives back the levels and groups it took.
		EXPECT_EQ(probe.nesting(), 0);
		EXPECT_EQ(probe.parenthesis(), 0);
	}
}

// A token that cannot begin an operand is reported as an error only: nothing
// is printed besides it.
TEST(KLParserExprError, MisplacedTokenPrintsNothing) {
	OutputCapture capture;
	KLParserExpressionProbe probe;
	KLExprProbeResult r = probe.run("+1", klexpr_raw());
	EXPECT_EQ(r.error, "Error parsing expression, misplaced: '+'");
	EXPECT_EQ(capture.text(), "");
}

TEST(KLParserExprCompletion, CursorPositions) {
	struct Row {
		const char *code;
		KLParser::CompletionType type;
		const char *cursor;
		const char *tree; // the tree read around the cursor
		const char *node; // rendering of completion_node, "" when none
		int argument; // -1 when not recorded
	};
	// U+FFFF is the cursor character.
	const Row rows[] = {
		{ "ab\xEF\xBF\xBF", KLParser::COMPLETION_IDENTIFIER, "ab", "ab", "", -1 },
		{ "a.\xEF\xBF\xBF", KLParser::COMPLETION_INDEX, "", "(named a @temp)", "(named a @temp)", -1 },
		{ "a.po\xEF\xBF\xBFs", KLParser::COMPLETION_INDEX, "po", "(named a pos)", "(named a pos)", -1 },
		{ "a.fo\xEF\xBF\xBF()", KLParser::COMPLETION_INDEX, "fo", "(named a fo)", "(named a fo)", -1 },
		{ "a.\xEF\xBF\xBF()", KLParser::COMPLETION_METHOD, "", "(call a )", "(call a )", -1 },
		{ ".\xEF\xBF\xBF()", KLParser::COMPLETION_PARENT_FUNCTION, "", "(parent_call )", "", -1 },
		{ "Vector3.AX\xEF\xBF\xBF", KLParser::COMPLETION_BUILT_IN_TYPE_CONSTANT, "AX", "", "", -1 },
		{ "f(\xEF\xBF\xBF"
		  "1)",
				KLParser::COMPLETION_CALL_ARGUMENTS, "", "(call self f int:1)", "(call self f int:1)", 0 },
		{ "f(1, \xEF\xBF\xBF"
		  "2)",
				KLParser::COMPLETION_CALL_ARGUMENTS, "", "(call self f int:1 int:2)", "(call self f int:1 int:2)", 1 },
		{ "a.m(1, \xEF\xBF\xBF"
		  "2)",
				KLParser::COMPLETION_CALL_ARGUMENTS, "", "(call a m int:1 int:2)", "(call a m int:1 int:2)", 1 },
		{ "\xEF\xBF\xBF"
		  "1",
				KLParser::COMPLETION_NONE, "", "int:1", "", -1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.code);
		KLParserExpressionProbe probe;
		KLExprProbeResult r = probe.run(row.code, klexpr_raw());
		EXPECT_EQ(r.tree, row.tree);
		EXPECT_EQ(probe.completion_type(), row.type);
		if (row.type == KLParser::COMPLETION_NONE)
			continue;
		EXPECT_EQ(probe.completion_cursor(), row.cursor);
		EXPECT_EQ(probe.completion_line(), 1);
		EXPECT_EQ(probe.completion_node() ? KLParserExpressionProbe::render(probe.completion_node()) : "", row.node);
		if (row.argument >= 0) {
			EXPECT_EQ(probe.completion_argument(), row.argument);
		}
	}
	KLParserExpressionProbe probe;
	probe.run("Vector3.\xEF\xBF\xBF", klexpr_raw());
	EXPECT_EQ(probe.completion_type(), KLParser::COMPLETION_BUILT_IN_TYPE_CONSTANT);
	EXPECT_EQ(probe.completion_built_in_constant(), Variant::VECTOR3);
}

TEST(KLParserExprDepth, DeepNestingFailsWithError) {
	const int depths[] = { 10000, 100000 };
	struct Shape {
		const char *open;
		const char *inner;
		const char *close;
	};
	const Shape shapes[] = {
		{ "(", "1", ")" },
		{ "[", "1", "]" },
		{ "{1: ", "1", "}" },
		{ "f(", "1", ")" },
		{ "a[", "1", "]" },
		{ "-", "1", "" },
		{ "not ", "x", "" },
		{ "yield(a, ", "1", ")" },
	};
	for (const Shape &shape : shapes) {
		for (int depth : depths) {
			SCOPED_TRACE(std::string(shape.open) + " x " + std::to_string(depth));
			KLParserExpressionProbe probe;
			std::string code = klexpr_repeat(shape.open, depth) + shape.inner + klexpr_repeat(shape.close, depth);
			KLExprProbeResult r = probe.run(code);
			EXPECT_EQ(r.root, nullptr);
			EXPECT_EQ(r.error, "Too many nested levels (more than 256).");
			EXPECT_EQ(r.line, 1);
			EXPECT_EQ(probe.nesting(), 0);
		}
	}
}

TEST(KLParserExprDepth, NestingBelowTheBoundParses) {
	KLParserExpressionProbe probe;
	KLExprProbeResult r = probe.run(klexpr_repeat("(", 200) + "1 + 2" + klexpr_repeat(")", 200));
	EXPECT_EQ(r.error, "");
	EXPECT_EQ(r.tree, "int:3");
	r = probe.run(klexpr_repeat("[", 100) + klexpr_repeat("]", 100), klexpr_raw());
	EXPECT_EQ(r.error, "");
	EXPECT_EQ(r.tree, klexpr_repeat("[", 100) + klexpr_repeat("]", 100));
}

namespace {

// Answers every ".klfake" path with a fresh resource, and records the paths.
class KLExprFakeLoader : public ResourceFormatLoader {
public:
	std::vector<std::string> loaded;
	RES load(const String &p_path, const String &p_original_path) override {
		(void)p_original_path;
		loaded.push_back(p_path.utf8().get_data());
		return RES(memnew(Resource));
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		p_extensions->push_back("klfake");
	}
};

// Keeps a loader registered for one scope, also when an assertion returns early.
struct KLExprLoaderScope {
	ResourceFormatLoader *loader;
	explicit KLExprLoaderScope(ResourceFormatLoader *p_loader) :
			loader(p_loader) { ResourceLoader::add_resource_format_loader(loader); }
	~KLExprLoaderScope() { ResourceLoader::remove_resource_format_loader(loader); }
};

} // namespace

TEST(KLParserExprPreload, PathsResolveAgainstTheBase) {
	KLExprFakeLoader loader;
	KLExprLoaderScope registration(&loader);
	struct Row {
		const char *code;
		const char *path;
	};
	const Row rows[] = {
		{ "preload(\"x.klfake\")", "res://dir/x.klfake" },
		{ "preload(\"../x.klfake\")", "res://x.klfake" },
		{ "preload(\"res:///a/./b/../c.klfake\")", "res://a/c.klfake" },
		{ "preload(\"/abs/d.klfake\")", "/abs/d.klfake" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.code);
		loader.loaded.clear();
		KLParserExpressionProbe probe;
		KLExprProbeMode m = klexpr_raw();
		m.base_path = "res://dir";
		KLExprProbeResult r = probe.run(row.code, m);
		EXPECT_EQ(r.error, "");
		ASSERT_NE(r.root, nullptr);
		ASSERT_EQ(r.root->type, KLParser::Node::TYPE_CONSTANT);
		EXPECT_EQ(static_cast<const KLParser::ConstantNode *>(r.root)->value.get_type(), Variant::OBJECT);
		EXPECT_EQ(loader.loaded, std::vector<std::string>{ row.path });
	}

	// The script's own path is refused before anything loads; a load only
	// then checks the closing parenthesis.
	loader.loaded.clear();
	KLParserExpressionProbe probe;
	KLExprProbeMode m = klexpr_raw();
	m.base_path = "res://dir";
	m.self_path = "res://dir/me.klfake";
	KLExprProbeResult r = probe.run("preload(\"me.klfake\")", m);
	EXPECT_EQ(r.error, "Can't preload itself (use 'get_script()').");
	EXPECT_TRUE(loader.loaded.empty());
	r = probe.run("preload(\"x.klfake\" 1)", m);
	EXPECT_EQ(r.error, "Expected ')' after 'preload' path");
	EXPECT_EQ(loader.loaded, std::vector<std::string>{ "res://dir/x.klfake" });
}

TEST(KLParserExprPreload, MissingResourceNamesResolvedPath) {
	OutputCapture capture;
	KLParserExpressionProbe probe;
	KLExprProbeMode m = klexpr_raw();
	m.base_path = "res://dir";
	KLExprProbeResult r = probe.run("preload(\"../none.nothing\")", m);
	EXPECT_EQ(r.error, "Can't preload resource at path: res://none.nothing");
	EXPECT_EQ(r.column, 24); // a string token stands at its closing quote
}
