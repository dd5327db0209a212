/*************************************************************************/
/*  test_kl_compiler_source.cpp                                          */
/*************************************************************************/
// Tests that compile function bodies of parsed source text: the trees the
// parser really builds (line markers, locals with their assignment, elif
// chains, plain calls on self) compile to the expected words and errors.

#include "tests/modules/rivoduda/kl_compiler_test_tree.h"

#include <gtest/gtest.h>

using namespace kl_compiler_test;

namespace {

// Runs script source through the real parser and compiles one function's body with
// KLCompilerProbe::block, then compares the emitted words, stack size and errors with literal
// lists. A single helper does the parsing, finds the function, gives its arguments the lowest
// slots and copies the outcome into a plain result struct. Each test asserts that the parse
// succeeded before it looks at anything the compiler produced.
typedef KLFunction KLF;

// When the parse fails, compile stays OK and words stays empty, so these fields mean something
// only after parse has been checked.
struct KLCSourceResult {
	Error parse = OK;
	Error compile = OK;
	std::vector<int> words;
	int stack_max = 0;
	String error;
	int error_line = -1;
};

// Parses p_source and compiles the body of its function p_function the way
// a function is laid out: arguments in the first slots, the body above them.
KLCSourceResult kl_csource_compile(const char *p_source, const char *p_function, RIVoduda *p_script = nullptr) {
	KLCSourceResult r;
	KLParser parser;
	r.parse = parser.parse(String::utf8(p_source));
	if (r.parse != OK) {
		r.error = parser.get_error();
		return r;
	}
	const KLParser::ClassNode *cls = static_cast<const KLParser::ClassNode *>(parser.get_parse_tree());
	const KLParser::FunctionNode *fn = nullptr;
	for (int i = 0; i < cls->functions.size(); i++) {
		if (cls->functions[i]->name == StringName(p_function))
			fn = cls->functions[i];
	}
	// Static functions sit in a list of their own, so both lists are searched; with the same name
	// in both, the static one would win because it is looked up last.
	for (int i = 0; i < cls->static_functions.size(); i++) {
		if (cls->static_functions[i]->name == StringName(p_function))
			fn = cls->static_functions[i];
	}
	// A misspelled function name shows up as a failed parse with an empty error text.
	if (!fn) {
		r.parse = ERR_DOES_NOT_EXIST;
		return r;
	}
	KLCompiler c;
	KLCompiler::CodeGen g;
	g.script = p_script;
	g.class_node = cls;
	g.function_node = fn;
	// Argument i is bound to slot i, and the slot is also allocated so that it counts towards
	// stack_max.
	for (int i = 0; i < fn->arguments.size(); i++) {
		g.add_stack_identifier(fn->arguments[i], i);
		g.alloc_stack(i);
	}
	// The body starts at the first slot after the arguments: for f(a, b) the level is 2, so the
	// local c gets slot 2, its sum is computed in slot 3, and stack_max is 4.
	r.compile = KLCompilerProbe::block(c, g, fn->body, fn->arguments.size());
	r.words = words(g);
	r.stack_max = g.stack_max;
	r.error = c.get_error();
	r.error_line = c.get_error_line();
	return r;
}

} // namespace

TEST(KLCompilerSource, BodiesCompileToTheirWords) {
	struct Row {
		const char *source;
		const char *function;
		std::vector<int> words;
		int stack_max;
	};
	// Jump operands are absolute word indexes. In the elif row a false first test goes to word 11,
	// and both early branches jump to 33, the length of the list, thus past the closing line
	// marker. That final marker is one line beyond the source text.
	const Row rows[] = {
		{ "func f(a, b):\n\tvar c = a + b\n\treturn c\n", "f",
				{ KLF::OPCODE_LINE, 2,
						KLF::OPCODE_OPERATOR, Variant::OP_ADD, SV(0), SV(1), S(3), KLF::OPCODE_ASSIGN, SV(2), S(3),
						KLF::OPCODE_LINE, 3, KLF::OPCODE_RETURN, SV(2), KLF::OPCODE_LINE, 4 },
				4 },
		{ "func f(a):\n\tif a:\n\t\treturn 1\n\telif a == 2:\n\t\treturn 2\n\telse:\n\t\treturn 3\n", "f",
				{ KLF::OPCODE_LINE, 2, KLF::OPCODE_JUMP_IF_NOT, SV(0), 11,
						KLF::OPCODE_LINE, 3, KLF::OPCODE_RETURN, LC(0), KLF::OPCODE_JUMP, 33,
						KLF::OPCODE_LINE, 4, KLF::OPCODE_OPERATOR, Variant::OP_EQUAL, SV(0), LC(1), S(1), KLF::OPCODE_JUMP_IF_NOT, S(1), 27,
						KLF::OPCODE_LINE, 5, KLF::OPCODE_RETURN, LC(1), KLF::OPCODE_JUMP, 33,
						KLF::OPCODE_LINE, 7, KLF::OPCODE_RETURN, LC(2), KLF::OPCODE_LINE, 8 },
				2 },
		{ "func f():\n\tvar x\n\tg(x)\n", "f",
				{ KLF::OPCODE_LINE, 2, KLF::OPCODE_ASSIGN, SV(0), LC(0),
						KLF::OPCODE_LINE, 3, KLF::OPCODE_CALL, 1, SELF0, 0, SV(0), S(1), KLF::OPCODE_LINE, 4 },
				2 },
		{ "static func f(a):\n\treturn g(a)\n", "f",
				{ KLF::OPCODE_LINE, 2, KLF::OPCODE_CALL_RETURN, 1, CLASS0, 0, SV(0), S(1), KLF::OPCODE_RETURN, S(1), KLF::OPCODE_LINE, 3 },
				2 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.source);
		KLCSourceResult res = kl_csource_compile(r.source, r.function);
		ASSERT_EQ(res.parse, OK) << res.error.utf8().get_data();
		EXPECT_EQ(res.compile, OK) << res.error.utf8().get_data();
		EXPECT_EQ(res.words, r.words);
		EXPECT_EQ(res.stack_max, r.stack_max);
	}
}

// A member named like the loop variable is what range() reads.
TEST(KLCompilerSource, ForOverRangeOfTheMemberOfTheSameName) {
	// The member is registered by hand at index 0, which is why range() is expected to read MB(0).
	Ref<TestScript> script = memnew(TestScript);
	script->add_member("i", 0);
	KLCSourceResult res = kl_csource_compile("var i = 3\nfunc f():\n\tfor i in range(i):\n\t\tg(i)\n", "f", script.ptr());
	ASSERT_EQ(res.parse, OK);
	ASSERT_EQ(res.compile, OK);
	// Slot 0 is the loop variable, 1 the iteration state, 2 the container and 3 the temporary for
	// range(). Word 17 is the exit jump to 36, 19 advances the loop and 24 starts the body.
	const std::vector<int> expected = {
		KLF::OPCODE_LINE,
		3,
		KLF::OPCODE_CALL_BUILT_IN,
		KLFunctions::GEN_RANGE,
		1,
		MB(0),
		S(3),
		KLF::OPCODE_ASSIGN,
		S(2),
		S(3),
		KLF::OPCODE_ITERATE_BEGIN,
		S(1),
		S(2),
		17,
		S(0),
		KLF::OPCODE_JUMP,
		24,
		KLF::OPCODE_JUMP,
		36,
		KLF::OPCODE_ITERATE,
		S(1),
		S(2),
		17,
		S(0),
		KLF::OPCODE_LINE,
		4,
		KLF::OPCODE_CALL,
		1,
		SELF0,
		0,
		SV(0),
		S(3),
		KLF::OPCODE_LINE,
		5,
		KLF::OPCODE_JUMP,
		19,
	};
	EXPECT_EQ(res.words, expected);
}

TEST(KLCompilerSource, ErrorsCarryTheLineOfTheirStatement) {
	struct Row {
		const char *source;
		Error result;
		const char *error;
		int line; // 0: the line is the parser's to choose
	};
	// An unresolved name yields ERR_PARSE_ERROR although parsing succeeded: that result comes from
	// the compiler.
	const Row rows[] = {
		{ "func f():\n\tpass\n\tnowhere = 1\n", ERR_PARSE_ERROR, "Identifier not found: nowhere", 3 },
		{ "func f():\n\tvar n = 1\n\tn = m.size()\n", ERR_PARSE_ERROR, "Identifier not found: m", 3 },
		{ "func f():\n\tif true:\n\t\tbreak\n", ERR_COMPILATION_FAILED, "'break'' not within loop", 0 },
		{ "func f():\n\twhile true:\n\t\tpass\n\tcontinue\n", ERR_COMPILATION_FAILED, "'continue' not within loop", 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.source);
		KLCSourceResult res = kl_csource_compile(r.source, "f");
		ASSERT_EQ(res.parse, OK) << res.error.utf8().get_data();
		EXPECT_EQ(res.compile, r.result);
		EXPECT_EQ(res.error, String(r.error));
		if (r.line) {
			EXPECT_EQ(res.error_line, r.line);
		}
	}
}
