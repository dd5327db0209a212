/*************************************************************************/
/*  test_kl_parser_class.cpp                                             */
/*************************************************************************/
// Tests for class bodies: tool, extends, inner classes, functions with their
// arguments and defaults, member variables with export hints and setget,
// constants, every class-level error with its position, and the depth bound
// on nested classes.

#include "modules/rivoduda/kl_parser.h"

#include "tests/modules/rivoduda/kl_parser_tree_text.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kl_tree_text::utf8;

// The cast is unchecked, so call this only when the tree's root is known to be a class, as it is
// after the successful parses here. The pointer leads into the parser's own tree and must not be
// used after that parser is cleared, reused or destroyed.
const KLParser::ClassNode *kl_class_root(const KLParser &p_parser) {
	return static_cast<const KLParser::ClassNode *>(p_parser.get_parse_tree());
}

// Joins with bare commas, so "A" and "B" give "A,B" and an empty vector gives "". The expected
// strings in the tables depend on both: an empty string there means no names at all.
std::string kl_class_names(const Vector<StringName> &p_names) {
	std::string out;
	// The parentheses around the conditional are needed because + binds tighter than ?:, and
	// without them the name would become part of the condition.
	for (int i = 0; i < p_names.size(); i++)
		out += (i ? "," : "") + utf8(String(p_names[i]));
	return out;
}

// One source that must fail, with its message and position. Lines count from 1 and columns from 0,
// with a tab as one column. A number token is the exception: it stands just past its last digit,
// so the 1 in "extends 1" begins at column 8 but is reported at 9.
struct KLClassErrorRow {
	const char *source;
	const char *error;
	int line;
	int column;
};

// Runs each row on a parser of its own, so no state passes from one source to the next. The checks
// are EXPECT rather than ASSERT: a wrong message still lets the position and the remaining rows be
// checked, and the trace names the source that failed.
void kl_class_check_errors(const KLClassErrorRow *p_rows, int p_count) {
	for (int i = 0; i < p_count; i++) {
		const KLClassErrorRow &r = p_rows[i];
		SCOPED_TRACE(r.source);
		KLParser parser;
		EXPECT_EQ(parser.parse(String::utf8(r.source)), ERR_PARSE_ERROR);
		EXPECT_EQ(utf8(parser.get_error()), r.error);
		EXPECT_EQ(parser.get_error_line(), r.line);
		EXPECT_EQ(parser.get_error_column(), r.column);
	}
}

} // namespace

// Covers where `extends` may stand and what it may name. `tool` may come before or after it, and a
// static function may precede it, whereas the error table below shows that a variable, a constant
// or a non-static function may not.
TEST(KLParserClassHeader, ToolAndExtendsForms) {
	const struct {
		const char *source;
		bool tool;
		const char *file;
		const char *classes;
	} rows[] = {
		{ "tool\nextends Node\n", true, "", "Node" },
		{ "extends Node\ntool\n", true, "", "Node" },
		{ "extends A.B\n", false, "", "A,B" },
		{ "extends \"res://a.kl\"\n", false, "res://a.kl", "" },
		{ "extends \"res://a.kl\".Inner.Deeper\n", false, "res://a.kl", "Inner,Deeper" },
		{ "static func s():\n\tpass\nextends Node\n", false, "", "Node" },
		{ "extends Node; var a\n", false, "", "Node" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.source);
		KLParser parser;
		// ASSERT leaves the whole test on failure, which keeps the lines below from reading the
		// tree of a failed parse; the cost is that later rows are then not run.
		ASSERT_EQ(parser.parse(r.source), OK) << utf8(parser.get_error());
		const KLParser::ClassNode *root = kl_class_root(parser);
		EXPECT_EQ(root->tool, r.tool);
		EXPECT_TRUE(root->extends_used);
		EXPECT_EQ(utf8(String(root->extends_file)), r.file);
		EXPECT_EQ(kl_class_names(root->extends_class), r.classes);
	}
}

// Follows three functions from one source into two lists: f and g go to `functions`, h to
// `static_functions`. Code that wants every function of a class has to read both.
TEST(KLParserClassFunctions, ArgumentsDefaultsAndLines) {
	KLParser parser;
	// The source also holds two spellings that must be accepted: `var` before an argument name,
	// and a tab inside the parentheses, which must not count as indentation.
	ASSERT_EQ(parser.parse("func f(a, var b = 1, c = 2):\n\tpass\n\nfunction g(\ta):\n\tpass\nstatic func h():\n\tpass\n"), OK) << utf8(parser.get_error());
	const KLParser::ClassNode *root = kl_class_root(parser);

	ASSERT_EQ(root->functions.size(), 2);
	const KLParser::FunctionNode *f = root->functions[0];
	EXPECT_EQ(utf8(String(f->name)), "f");
	EXPECT_EQ(kl_class_names(f->arguments), "a,b,c");
	// The list holds entries just for the arguments that have a default, and those come last. With
	// 3 arguments and 2 defaults, entry i belongs to argument i + 1. Each entry is an assignment
	// to the argument's name, not the bare value.
	ASSERT_EQ(f->default_values.size(), 2);
	EXPECT_EQ(kl_tree_text::node(f->default_values[0]), "assign(b,#1)");
	EXPECT_EQ(kl_tree_text::node(f->default_values[1]), "assign(c,#2)");
	EXPECT_FALSE(f->_static);
	EXPECT_EQ(f->line, 1);
	EXPECT_EQ(f->body->parent_class, root);

	// `function` is `func`; the line is that of the first token after "(".
	const KLParser::FunctionNode *g = root->functions[1];
	EXPECT_EQ(utf8(String(g->name)), "g");
	EXPECT_EQ(g->line, 4);

	ASSERT_EQ(root->static_functions.size(), 1);
	EXPECT_TRUE(root->static_functions[0]->_static);
	EXPECT_EQ(utf8(String(root->static_functions[0]->name)), "h");
	EXPECT_EQ(root->end_line, 8);
}

// In a class that extends another, the body of `_init` starts with a call to the parent's `_init`,
// placed even before the first line marker. Leaving out the argument list gives the same call as
// an empty `.()`. Without `extends`, or in a function of another name, no call is added.
TEST(KLParserClassFunctions, InitCallsTheBaseConstructorFirst) {
	const struct {
		const char *source;
		const char *body;
	} rows[] = {
		{ "extends Node\nfunc _init():\n\ta()", "{parent(_init) nl:3 call(self,a)}" },
		{ "extends Node\nfunc _init(a).(a, 1):\n\tpass", "{parent(_init,a,#1) nl:3}" },
		{ "extends Node\nfunc _init(a).():\n\tpass", "{parent(_init) nl:3}" },
		{ "func _init():\n\tpass", "{nl:2}" },
		{ "extends Node\nfunc _ready():\n\tpass", "{nl:3}" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.source);
		KLParser parser;
		ASSERT_EQ(parser.parse(r.source), OK) << utf8(parser.get_error());
		ASSERT_EQ(kl_class_root(parser)->functions.size(), 1);
		EXPECT_EQ(kl_tree_text::block(kl_class_root(parser)->functions[0]->body), r.body);
	}
}

// A dedent may close several classes at once. Here `func g` at column 0 ends the function f, class
// B and class A together, and g must then land in the root rather than in either inner class.
TEST(KLParserClassInner, InnerClassesNestAndEnd) {
	KLParser parser;
	ASSERT_EQ(parser.parse("class A:\n\tvar x = 1\n\tclass B extends \"res://b.kl\".C:\n\t\tfunc f():\n\t\t\tpass\nfunc g():\n\tpass"), OK) << utf8(parser.get_error());
	const KLParser::ClassNode *root = kl_class_root(parser);
	ASSERT_EQ(root->subclasses.size(), 1);
	const KLParser::ClassNode *a = root->subclasses[0];
	EXPECT_EQ(utf8(String(a->name)), "A");
	EXPECT_EQ(a->owner, root);
	EXPECT_FALSE(a->extends_used);
	// Each class keeps its own initializer block, so the assignment to x belongs to A and does not
	// show up in the root's.
	EXPECT_EQ(kl_tree_text::block(a->initializer), "{init(x,#1)}");
	EXPECT_EQ(a->initializer->parent_class, a);
	EXPECT_EQ(a->end_line, 6);

	ASSERT_EQ(a->subclasses.size(), 1);
	const KLParser::ClassNode *b = a->subclasses[0];
	EXPECT_EQ(utf8(String(b->name)), "B");
	EXPECT_EQ(b->owner, a);
	EXPECT_EQ(utf8(String(b->extends_file)), "res://b.kl");
	EXPECT_EQ(kl_class_names(b->extends_class), "C");
	ASSERT_EQ(b->functions.size(), 1);
	EXPECT_EQ(b->end_line, 6);

	// The function after the dedent belongs to the root again.
	ASSERT_EQ(root->functions.size(), 1);
	EXPECT_EQ(utf8(String(root->functions[0]->name)), "g");
	EXPECT_EQ(root->end_line, 7);
}

// Nesting must end in an ordinary parse error however deep the source goes. At 2000 levels the
// source is far beyond the bound of 256, so the error has to come long before the end of the text.
TEST(KLParserClassInner, DeeplyNestedClassesStopAtTheBound) {
	std::string source;
	for (int i = 0; i < 2000; i++)
		source += std::string(i, ' ') + "class C" + std::to_string(i) + ":\n";
	source += std::string(2000, ' ') + "var x\n";
	KLParser parser;
	EXPECT_EQ(parser.parse(String::utf8(source.c_str())), ERR_PARSE_ERROR);
	EXPECT_EQ(utf8(parser.get_error()), "Too many nested levels (more than 256).");
	EXPECT_EQ(parser.get_error_line(), 258); // the first line of the 257th body
}

// An error is reported at the token the parser has reached, which is often the one after the
// culprit. In "func f(a, b = 2, c)" the name c is at column 17, but it has been read by the time
// the missing default is noticed, so the position is the ")" at 18.
TEST(KLParserClassErrors, MessagesAndPositions) {
	const KLClassErrorRow rows[] = {
		{ "tool\ntool\n", "tool used more than once", 2, 0 },
		{ "extends A\nextends B\n", "'extends' already used for this class.", 2, 0 },
		{ "var a\nextends B\n", "'extends' must be used before anything else.", 2, 0 },
		{ "const A = 1\nextends B\n", "'extends' must be used before anything else.", 2, 0 },
		{ "func f():\n\tpass\nextends B\n", "'extends' must be used before anything else.", 3, 0 },
		{ "class I:\n\tpass\nextends B\n", "Unexpected token: pass:", 2, 1 },
		{ "extends 1\n", "'extends' constant must be a string.", 1, 9 },
		{ "extends\n", "Invalid 'extends' syntax, expected string constant (path) and/or identifier (parent class).", 2, 0 },
		{ "extends \"res://a.kl\".\n", "Invalid 'extends' syntax, expected string constant (path) and/or identifier (parent class).", 2, 0 },
		{ "extends A.(\n", "Invalid 'extends' syntax, expected string constant (path) and/or identifier (parent class).", 1, 10 },
		{ "class 1:\n", "'class' syntax: 'class <Name>:' or 'class <Name> extends <BaseClass>:'", 1, 0 },
		{ "class A:\nvar x\n", "Indented block expected.", 2, 0 },
		{ "class A var x\n", "':' expected at end of line.", 1, 8 },
		{ "static var x\n", "Expected 'func'.", 1, 7 },
		{ "func (a):\n\tpass\n", "Expected identifier after 'func' (syntax: 'func <identifier>([arguments]):' ).", 1, 5 },
		{ "func f():\n\tpass\nfunc f():\n\tpass\n", "Function 'f' already exists in this class (at line: 1).", 3, 6 },
		{ "func f():\n\tpass\nstatic func f():\n\tpass\n", "Function 'f' already exists in this class (at line: 1).", 3, 13 },
		{ "func f:\n\tpass\n", "Expected '(' after identifier (syntax: 'func <identifier>([arguments]):' ).", 1, 6 },
		{ "func f(1):\n\tpass\n", "Expected identifier for argument.", 1, 8 },
		{ "func f(a, b = 2, c):\n\tpass\n", "Default parameter expected.", 1, 18 },
		{ "func f(a b):\n\tpass\n", "Expected ',' or ')'.", 1, 9 },
		{ "func f():\npass\n", "Indented block expected.", 2, 0 },
		{ "extends A\nfunc _init().x:\n\tpass\n", "expected '(' for parent constructor arguments.", 2, 13 },
		{ "extends A\nfunc _init().(1 2):\n\tpass\n", "Expected ',' or ')'.", 2, 17 },
		{ "func _init().():\n\tpass\n", "Parent constructor call found for a class without inheritance.", 1, 12 },
		{ "pass\n", "Unexpected token: pass:", 1, 0 },
		{ "foo\n", "Unexpected token: Identifier:foo", 1, 0 },
		{ "1\n", "Unexpected token: Constant:", 1, 1 },
	};
	// The division gives the number of rows only because `rows` is still an array here; inside the
	// called function it is a pointer, so the count has to be passed along.
	kl_class_check_errors(rows, sizeof(rows) / sizeof(rows[0]));
}

// Checks what an export clause turns into. Without a type in parentheses the type comes from the
// assigned value, and an array or dictionary literal is enough even if its elements are not
// constant. A plain `var` and an empty `export()` both give NIL with no hint, so these fields
// cannot tell them apart.
TEST(KLParserClassMembers, ExportDescriptions) {
	// A numeric hint with a single number takes it as the upper bound and 0 as the lower, so (int,
	// 10) becomes "0,10"; a third number is the step. Strings after int or String form an
	// enumeration joined by commas. For Color, only RGB sets a hint. A resource class is exported
	// as OBJECT with its name as the hint string.
	const struct {
		const char *source;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
	} rows[] = {
		{ "var x = 5", Variant::NIL, PROPERTY_HINT_NONE, "" },
		{ "export var x = 5", Variant::INT, PROPERTY_HINT_NONE, "" },
		{ "export var x = \"s\"", Variant::STRING, PROPERTY_HINT_NONE, "" },
		{ "export var d = {}", Variant::DICTIONARY, PROPERTY_HINT_NONE, "" },
		{ "export var a = [1, 2]", Variant::ARRAY, PROPERTY_HINT_NONE, "" },
		{ "export var a = [y]", Variant::ARRAY, PROPERTY_HINT_NONE, "" },
		{ "export var a = {1: y}", Variant::DICTIONARY, PROPERTY_HINT_NONE, "" },
		{ "export() var x", Variant::NIL, PROPERTY_HINT_NONE, "" },
		{ "export(int) var x", Variant::INT, PROPERTY_HINT_NONE, "" },
		{ "export(int, 10) var x", Variant::INT, PROPERTY_HINT_RANGE, "0,10" },
		{ "export(int, -5, 5) var x", Variant::INT, PROPERTY_HINT_RANGE, "-5,5" },
		{ "export(float, -1, 1, 0.1) var x", Variant::REAL, PROPERTY_HINT_RANGE, "-1,1,0.1" },
		{ "export(int, \"a\", \"b<c\") var x", Variant::INT, PROPERTY_HINT_ENUM, "a,b&gt;c" },
		{ "export(String, \"x\") var s", Variant::STRING, PROPERTY_HINT_ENUM, "x" },
		{ "export(String, FILE, \"*.png\") var f", Variant::STRING, PROPERTY_HINT_FILE, "*.png" },
		{ "export(String, FILE) var f", Variant::STRING, PROPERTY_HINT_FILE, "" },
		{ "export(String, DIR) var d", Variant::STRING, PROPERTY_HINT_DIR, "" },
		{ "export(Color, RGB) var c", Variant::COLOR, PROPERTY_HINT_COLOR_NO_ALPHA, "" },
		{ "export(Color, RGBA) var c", Variant::COLOR, PROPERTY_HINT_NONE, "" },
		{ "export(Translation) var t", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Translation" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.source);
		KLParser parser;
		ASSERT_EQ(parser.parse(r.source), OK) << utf8(parser.get_error());
		const KLParser::ClassNode *root = kl_class_root(parser);
		ASSERT_EQ(root->variables.size(), 1);
		const PropertyInfo &e = root->variables[0]._export;
		EXPECT_EQ(e.type, r.type);
		EXPECT_EQ(e.hint, r.hint);
		EXPECT_EQ(utf8(e.hint_string), r.hint_string);
		// Name and usage are filled in for every row, including the member with no export clause
		// at all.
		EXPECT_EQ(e.name, String(root->variables[0].identifier));
		EXPECT_EQ(e.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	}
}

TEST(KLParserClassMembers, FailedExportLeavesNothingForTheNextMember) {
	// A clause with a hint fails after it was read; the next clause on the
	// same parser, without a hint, must not inherit it.
	KLParser parser;
	// The clause itself is complete and its file hint has been read; the newline before `var` is
	// what fails, since `var` must follow on the same line.
	ASSERT_EQ(parser.parse("export(String, FILE, \"*.a\")\nvar y"), ERR_PARSE_ERROR);
	EXPECT_EQ(utf8(parser.get_error()), "Expected 'var'.");
	// Reusing the same parser is the point of the test: a new one would have no earlier hint to
	// carry over.
	ASSERT_EQ(parser.parse("export(String) var z"), OK);
	const PropertyInfo &e = kl_class_root(parser)->variables[0]._export;
	EXPECT_EQ(e.type, Variant::STRING);
	EXPECT_EQ(e.hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(utf8(e.hint_string), "");
}

TEST(KLParserClassMembers, VariablesSetgetAndInitializer) {
	KLParser parser;
	ASSERT_EQ(parser.parse("var x = 1 setget set_x\nvar y setget , get_y\nvar z\nvar w = 2 setget set_w, get_w; var v"), OK) << utf8(parser.get_error());
	const KLParser::ClassNode *root = kl_class_root(parser);
	const struct {
		const char *name;
		const char *setter;
		const char *getter;
		int line;
		const char *expression;
	} rows[] = {
		{ "x", "set_x", "", 1, "#1" },
		{ "y", "", "get_y", 2, "null" },
		{ "z", "", "", 3, "null" },
		{ "w", "set_w", "get_w", 4, "#2" },
		{ "v", "", "", 4, "null" },
	};
	ASSERT_EQ(root->variables.size(), 5);
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(rows[i].name);
		const KLParser::ClassNode::Member &m = root->variables[i];
		EXPECT_EQ(utf8(String(m.identifier)), rows[i].name);
		EXPECT_EQ(utf8(String(m.setter)), rows[i].setter);
		EXPECT_EQ(utf8(String(m.getter)), rows[i].getter);
		EXPECT_EQ(m.line, rows[i].line);
		EXPECT_EQ(kl_tree_text::node(m.expression), rows[i].expression);
	}
	// Only members with an initialiser appear, sharing its node.
	EXPECT_EQ(kl_tree_text::block(root->initializer), "{init(x,#1) init(w,#2)}");
	const KLParser::OperatorNode *init = static_cast<const KLParser::OperatorNode *>(root->initializer->statements.front()->get());
	// Compares pointers, because a copy of the node would give the same text and go unnoticed.
	// Since the node is reachable from both the member and the initializer, code that walks or
	// frees the tree meets it twice.
	EXPECT_EQ(init->arguments[1], root->variables[0].expression);
}

// Constants are replaced by their values while parsing: A folds to 5, B to 5 * 2 = 10, and the
// variable c holds the constant 10 instead of a reference to B.
TEST(KLParserClassMembers, ConstantsFoldAndAreSeenByLaterExpressions) {
	KLParser parser;
	ASSERT_EQ(parser.parse("const A = 2 + 3\nconst B = A * 2; var c = B"), OK) << utf8(parser.get_error());
	const KLParser::ClassNode *root = kl_class_root(parser);
	ASSERT_EQ(root->constant_expressions.size(), 2);
	EXPECT_EQ(utf8(String(root->constant_expressions[0].identifier)), "A");
	EXPECT_EQ(kl_tree_text::node(root->constant_expressions[0].expression), "#5");
	EXPECT_EQ(kl_tree_text::node(root->constant_expressions[1].expression), "#10");
	EXPECT_EQ(kl_tree_text::node(root->variables[0].expression), "#10");
}

// Errors inside export clauses, variables and constants. A minus sign is read apart from its
// number, so in "-x" the step error stands at the x, column 19, not at the sign. A rejected
// built-in name is reported at the name itself.
TEST(KLParserClassMembers, MemberErrors) {
	const KLClassErrorRow rows[] = {
		{ "export(Vector2, 1) var v", "Type 'Vector2' can't take hints.", 1, 17 },
		{ "export(Reference) var n", "Export hint not a type or resource.", 1, 7 },
		{ "export(int, \"a\", 1) var x", "Expected a string constant in enumeration hint.", 1, 18 },
		{ "export(int, \"a\" \"b\") var x", "Expected ')' or ',' in enumeration hint.", 1, 18 },
		{ "export(float, x) var x", "Expected a range in numeric hint.", 1, 14 },
		{ "export(int, \"a\" ; var x", "Expected ')' or ',' in enumeration hint.", 1, 16 },
		{ "export(int, 1 2) var x", "Expected ',' or ')' in numeric range hint.", 1, 15 },
		{ "export(int, 1, x) var x", "Expected a number as upper bound in numeric range hint.", 1, 15 },
		{ "export(int, 1, 2 3) var x", "Expected ',' or ')' in numeric range hint.", 1, 18 },
		{ "export(int, 1, 2, -x) var x", "Expected a number as step in numeric range hint.", 1, 19 },
		{ "export(String, DIR, 1) var x", "Expected ')' in hint.", 1, 18 },
		{ "export(String, FILE, 1) var x", "Expected string constant with filter", 1, 22 },
		{ "export(String, FILE, \"a\" 1) var x", "Expected ')' in hint.", 1, 26 },
		{ "export(String, 1) var x", "Expected ')' or ',' after export hint.", 1, 16 },
		{ "export(Color, RGBX) var c", "Color type hint expects RGB or RGBA as hints", 1, 14 },
		{ "export(Color, 1) var c", "Color type hint expects RGB or RGBA as hints", 1, 15 },
		{ "export(int x) var x", "Expected ')' or ',' after export hint.", 1, 11 },
		{ "export(int) x", "Expected 'var'.", 1, 12 },
		{ "var 1", "Expected identifier for member variable name.", 1, 5 },
		{ "var round = 0", "Expected identifier for member variable name. 'round' is the name of a built-in function: give the variable another name.", 1, 4 },
		{ "var print", "Expected identifier for member variable name. 'print' is the name of a built-in function: give the variable another name.", 1, 4 },
		{ "export var x", "Type-less export needs a constant expression assigned to infer type.", 1, 12 },
		{ "export var x = y", "Type-less export needs a constant expression assigned to infer type.", 1, 16 },
		{ "export var n = null", "Can't accept a null constant expression for infering export type.", 1, 19 },
		{ "var x setget 1", "Expected identifier for setter function after 'notify'.", 1, 14 },
		{ "var x setget s,", "Expected identifier for getter function after ','.", 1, 15 },
		{ "const 1 = 2", "Expected name (identifier) for constant.", 1, 7 },
		{ "const A 2", "Constant expects assignment.", 1, 9 },
		{ "const B = some_function()", "Expected constant expression", 1, 25 },
		// PI is a global of the language, not a constant of the parser; the
		// error is on the line of the constant, not the next one.
		{ "const D = PI\nvar e", "Expected constant expression", 1, 10 },
		{ "const C = self", "'self'' not allowed in static function or constant expression", 1, 10 },
	};
	kl_class_check_errors(rows, sizeof(rows) / sizeof(rows[0]));
}

namespace {

// Everything a class holds, recursively, as one text.
std::string kl_class_text(const KLParser::ClassNode *p_class) {
	std::string out = "class " + utf8(String(p_class->name)) + (p_class->tool ? " tool" : "");
	out += " extends " + utf8(String(p_class->extends_file)) + ":" + kl_class_names(p_class->extends_class);
	out += " end " + std::to_string(p_class->end_line) + " init" + kl_tree_text::block(p_class->initializer);
	// A member is written as name@line/type/hint/hint string/setter/getter. Its value is not
	// repeated here; it appears in the initializer block written above.
	for (int i = 0; i < p_class->variables.size(); i++) {
		const KLParser::ClassNode::Member &m = p_class->variables[i];
		out += " var " + utf8(String(m.identifier)) + "@" + std::to_string(m.line) + "/" + std::to_string(m._export.type) + "/" + std::to_string(m._export.hint) + "/" + utf8(m._export.hint_string);
		out += "/" + utf8(String(m.setter)) + "/" + utf8(String(m.getter));
	}
	for (int i = 0; i < p_class->constant_expressions.size(); i++)
		out += " const " + utf8(String(p_class->constant_expressions[i].identifier)) + "=" + kl_tree_text::node(p_class->constant_expressions[i].expression);
	// Both lists go through one loop, static functions last. The "static" mark is taken from the
	// node's own flag rather than from the list, so a function filed in the wrong list would still
	// change the text.
	const Vector<KLParser::FunctionNode *> *lists[] = { &p_class->functions, &p_class->static_functions };
	for (const Vector<KLParser::FunctionNode *> *list : lists) {
		for (int i = 0; i < list->size(); i++) {
			const KLParser::FunctionNode *f = (*list)[i];
			out += std::string(f->_static ? " static" : "") + " func " + utf8(String(f->name)) + "(" + kl_class_names(f->arguments) + ")@" + std::to_string(f->line);
			out += kl_tree_text::args(f->default_values) + kl_tree_text::block(f->body);
		}
	}
	// Brackets mark where an inner class starts and ends, so the same members at another depth
	// give different text. The recursion ends at classes without inner ones, and the parser's
	// nesting bound limits its depth.
	for (int i = 0; i < p_class->subclasses.size(); i++)
		out += " [" + kl_class_text(p_class->subclasses[i]) + "]";
	return out;
}

} // namespace

namespace {

const char *kl_class_full_script =

		"tool\n"
		"extends \"res://base.kl\".Inner\n"
		"const K = 3 * 2\n"
		"export(int, \"a\", \"b\") var e = 1\n"
		"export var auto = 2.5 setget set_auto, get_auto\n"
		"export(float, -1, 1, 0.5) var r\n"
		"var plain setget , get_plain\n"
		"\n"
		"class Sub extends Other:\n"
		"  func m(x):\n"
		"    return x\n"
		"\n"
		"static func s(a, b = K):\n"
		"\tfor i in range(b):\n"
		"\t\tif i == a:\n"
		"\t\t\tbreak\n"
		"\t\telif i > a:\n"
		"\t\t\tcontinue\n"
		"\t\telse:\n"
		"\t\t\tpass\n"
		"\twhile a < 10:\n"
		"\t\ta += 1\n"
		"\tassert(a)\n"
		"\tvar v = [a, {1: b}]\n"
		"\treturn v\n"
		"func _init(q).(q):\n"
		"\tpass\n";

} // namespace

TEST(KLParserClassBytecode, CompiledTokensGiveTheSameTree) {
	// Look-behind (`static`, a bare `export`) and indentation must read the
	// same from compiled tokens as from text.
	const char *source = kl_class_full_script;

	KLParser from_text;
	ASSERT_EQ(from_text.parse(source), OK) << utf8(from_text.get_error());
	// The tree is kept as a string of its own, so the comparison does not depend on the nodes of
	// the first parser.
	std::string text_tree = kl_class_text(kl_class_root(from_text));

	Vector<uint8_t> bytecode = KLTokenizerBuffer::parse_code_string(source);
	ASSERT_GT(bytecode.size(), 0);
	KLParser from_bytecode;
	ASSERT_EQ(from_bytecode.parse_bytecode(bytecode), OK) << utf8(from_bytecode.get_error());
	// Lines can be compared, but compiled tokens carry no columns, so a column added to this text
	// would make the two sides differ.
	EXPECT_EQ(kl_class_text(kl_class_root(from_bytecode)), text_tree);

	// A spot check that the text itself is what the source says.
	EXPECT_NE(text_tree.find(" static func s(a,b)@13assign(b,#6){nl:14 for(i,call("), std::string::npos) << text_tree;
	EXPECT_NE(text_tree.find(" var auto@5/3/0//set_auto/get_auto"), std::string::npos) << text_tree;
}

// The cursor mark stands directly after "_re", and the text before it is what completion reports.
// The mark must not break the parse: the source is still accepted and both functions are in the
// tree.
TEST(KLParserClassFunctions, CursorInAFunctionNameRecordsVirtualFunctionCompletion) {
	KLParser parser;
	String source = "func f():\n\tpass\nfunc _re";
	source += CharType(0xFFFF); // the cursor
	source += "():\n\tpass\n";
	ASSERT_EQ(parser.parse(source), OK) << utf8(parser.get_error());
	EXPECT_EQ(parser.get_completion_type(), KLParser::COMPLETION_VIRTUAL_FUNC);
	EXPECT_EQ(utf8(String(parser.get_completion_cursor())), "_re");
	EXPECT_EQ(parser.get_completion_line(), 3);
	const KLParser::ClassNode *root = kl_class_root(parser);
	EXPECT_EQ(parser.get_completion_class(), root);
	// The function before the cursor is the last one entered.
	EXPECT_EQ(parser.get_completion_function(), root->functions[0]);
	// The body of f has been left by the time the second name is read, so no block is current,
	// although the function pointer still refers to f. Code using these results cannot assume that
	// a function comes with a block.
	EXPECT_EQ(parser.get_completion_block(), nullptr);
	ASSERT_EQ(root->functions.size(), 2);
	// The mark is dropped from the name, which stays "_re" as if no cursor had been there.
	EXPECT_EQ(utf8(String(root->functions[1]->name)), "_re");
}
