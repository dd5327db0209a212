/*************************************************************************/
/*  test_shader_syntax_tree.cpp                                          */
/*************************************************************************/
// The shading language's syntax tree: node kinds and their starting values,
// how expression nodes report their type, the parser's token cursor and
// error slot, and the node list that owns every node of a parse.
#include "servers/visual/shader_language.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds syntax tree nodes, first by hand through a parser's create_node and later by compiling a
// whole shader, and checks what they hold. Nodes made by a parser go into its nodegc list, which
// frees them, so the raw pointers in these tests are borrowed and die with the parser or with
// clear_nodes. The hand-built tests need no source text and run on an empty token list, while the
// cursor test feeds real tokens in. The last test hands compile a callback that turns the finished
// tree into one line of text, where a wrong parent link shows up as a changed label.
typedef ShaderLanguage SL;

using varlo_test::str;

// Passing an error slot makes bad text fail the call instead of turning into error tokens. The
// check is not fatal, so after a failure the tokens read so far are still returned and the caller
// has to check the count before relying on it.
Vector<SL::Token> shtree_tokens(const char *p_code) {
	Vector<SL::Token> tokens;
	String error;
	int line = 0;
	EXPECT_EQ(SL::tokenize(String(p_code), &tokens, &error, &line, nullptr), OK);
	return tokens;
}

} // namespace

TEST(ShaderSyntaxTree, NodesStartAsDeclared) {
	// The braces matter: with empty parentheses in their place this line would declare a function
	// instead of a parser.
	SL::Parser parser(Vector<SL::Token>{});
	SL::ProgramNode *program = parser.create_node<SL::ProgramNode>(nullptr);
	SL::BlockNode *block = parser.create_node<SL::BlockNode>(program);
	SL::FunctionNode *function = parser.create_node<SL::FunctionNode>(program);
	SL::VariableNode *variable = parser.create_node<SL::VariableNode>(block);
	SL::ConstantNode *constant = parser.create_node<SL::ConstantNode>(block);
	SL::OperatorNode *op = parser.create_node<SL::OperatorNode>(block);
	SL::ControlFlowNode *flow = parser.create_node<SL::ControlFlowNode>(block);
	// The parent here is an operator, not a block: create_node records whichever node it is given.
	SL::MemberNode *member = parser.create_node<SL::MemberNode>(op);

	// Rows pair a node with its expected tag and parent, so their order is free; function stands
	// before block here although it was created after it.
	const struct {
		SL::Node *node;
		SL::Node::Type type;
		SL::Node *parent;
	} rows[] = {
		{ program, SL::Node::TYPE_PROGRAM, nullptr },
		{ function, SL::Node::TYPE_FUNCTION, program },
		{ block, SL::Node::TYPE_BLOCK, program },
		{ variable, SL::Node::TYPE_VARIABLE, block },
		{ constant, SL::Node::TYPE_CONSTANT, block },
		{ op, SL::Node::TYPE_OPERATOR, block },
		{ flow, SL::Node::TYPE_CONTROL_FLOW, block },
		{ member, SL::Node::TYPE_MEMBER, op },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(int(r.type));
		EXPECT_EQ(r.node->type, r.type);
		EXPECT_EQ(r.node->parent, r.parent);
		// Variables, constants, operators and members answer with a stored type, so void here also
		// shows that those fields start as TYPE_VOID and not as leftover memory.
		EXPECT_EQ(r.node->get_datatype(), SL::TYPE_VOID);
	}
	// Creation order is kept by the owning list.
	std::vector<SL::Node *> owned;
	for (int i = 0; i < parser.nodegc.size(); i++) {
		owned.push_back(parser.nodegc[i]);
	}
	// Compares pointers, so a missing, doubled or reordered entry fails. Block comes before
	// function because it was created first, though both have the same parent.
	EXPECT_EQ(owned, (std::vector<SL::Node *>{ program, block, function, variable, constant, op, flow, member }));

	EXPECT_TRUE(program->builtin_variables.empty());
	EXPECT_TRUE(program->uniforms.empty());
	EXPECT_EQ(program->functions.size(), 0);
	EXPECT_EQ(program->body, nullptr);
	EXPECT_EQ(function->body, nullptr);
	EXPECT_EQ(function->arguments.size(), 0);
	EXPECT_TRUE(block->variables.empty());
	EXPECT_TRUE(block->statements.empty());
	EXPECT_FALSE(variable->uniform);
	// NIL tells a constant that was never given a value from one that holds 0.0 or false.
	EXPECT_EQ(constant->value.get_type(), Variant::NIL);
	EXPECT_EQ(op->arguments.size(), 0);
	// A new control flow node already reads as an "if", so code that builds a "return" has to set
	// flow_op itself.
	EXPECT_EQ(flow->flow_op, SL::FLOW_OP_IF);
	EXPECT_EQ(flow->statements.size(), 0);
	EXPECT_EQ(member->owner, nullptr);
}

TEST(ShaderSyntaxTree, ExpressionNodesReportTheirType) {
	SL::Parser parser(Vector<SL::Token>{});
	SL::FunctionNode *function = parser.create_node<SL::FunctionNode>(nullptr);
	function->return_type = SL::TYPE_BOOL;
	SL::VariableNode *variable = parser.create_node<SL::VariableNode>(nullptr);
	variable->datatype_cache = SL::TYPE_VEC3;
	SL::ConstantNode *constant = parser.create_node<SL::ConstantNode>(nullptr);
	constant->datatype = SL::TYPE_FLOAT;
	SL::OperatorNode *op = parser.create_node<SL::OperatorNode>(nullptr);
	op->return_cache = SL::TYPE_MAT4;
	SL::MemberNode *member = parser.create_node<SL::MemberNode>(nullptr);
	// Base type and result type differ on purpose, as in taking .xy of a vec4: the row below
	// expects vec2, so reporting the type of the owner would fail.
	member->basetype = SL::TYPE_VEC4;
	member->datatype = SL::TYPE_VEC2;

	// The two columns are two ways to ask: compute_node_type, which takes any node pointer, and
	// the virtual get_datatype. They part only for the function row, bool against void.
	const struct {
		SL::Node *node;
		SL::DataType computed;
		SL::DataType virtual_type;
	} rows[] = {
		// A function stands for its result where it is called, but as a node it has no value.
		{ function, SL::TYPE_BOOL, SL::TYPE_VOID },
		{ variable, SL::TYPE_VEC3, SL::TYPE_VEC3 },
		{ constant, SL::TYPE_FLOAT, SL::TYPE_FLOAT },
		{ op, SL::TYPE_MAT4, SL::TYPE_MAT4 },
		{ member, SL::TYPE_VEC2, SL::TYPE_VEC2 },
	};
	// Has to exist before the loop, since a lookup that fails still returns a type and is told
	// apart by the error it prints.
	varlo_test::OutputCapture cap;
	for (const auto &r : rows) {
		SCOPED_TRACE(int(r.node->type));
		EXPECT_EQ(SL::compute_node_type(r.node), r.computed);
		EXPECT_EQ(r.node->get_datatype(), r.virtual_type);
	}
	EXPECT_TRUE(cap.errors().empty());
}

// Void is both a real answer and the failure answer of compute_node_type, so the printed errors
// are what proves that these nodes were refused.
TEST(ShaderSyntaxTree, StatementNodesHaveNoType) {
	SL::Parser parser(Vector<SL::Token>{});
	SL::Node *nodes[] = {
		parser.create_node<SL::ProgramNode>(nullptr),
		parser.create_node<SL::BlockNode>(nullptr),
		parser.create_node<SL::ControlFlowNode>(nullptr),
		nullptr,
	};
	varlo_test::OutputCapture cap;
	for (SL::Node *n : nodes) {
		EXPECT_EQ(SL::compute_node_type(n), SL::TYPE_VOID);
	}
	// One message per entry, in loop order: program, block and control flow give the same text,
	// and the null pointer is caught by a different check with its own text.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Method/Function Failed, returning: TYPE_VOID",
									"Method/Function Failed, returning: TYPE_VOID",
									"Method/Function Failed, returning: TYPE_VOID",
									"Parameter ' p_node ' is null.",
							}));
}

TEST(ShaderSyntaxTree, ParserCursorAndErrorSlot) {
	SL::Parser parser(shtree_tokens("a ;\n\n\nb"));
	// Fatal, because the steps below move the cursor by fixed amounts that fit three tokens.
	ASSERT_EQ(parser.tokens.size(), 3);
	EXPECT_EQ(parser.pos, 0);

	// Offsets count from the cursor, so -1 at position 0 lies before the list. The answer is an
	// error token with empty text, not a failure the caller must handle.
	SL::Token before = parser.get_token(-1);
	EXPECT_EQ(before.type, SL::TK_ERROR);
	EXPECT_EQ(str(before.text), "");
	EXPECT_EQ(parser.get_token_type(-1), SL::TK_ERROR);
	EXPECT_EQ(parser.get_token_type(0), SL::TK_INDENTIFIER);
	EXPECT_EQ(parser.get_token_type(1), SL::TK_SEMICOLON);
	EXPECT_FALSE(parser.is_at_end());

	// Moves from position 0 to 2, the last token, so the error below is reported at "b".
	parser.advance(2);
	EXPECT_EQ(str(parser.get_token().text), "b");
	parser.set_error("first");
	// The slot holds one message and the later call replaces the earlier one, so a caller that
	// wants to keep the first error must stop after setting it.
	parser.set_error("second");
	String error;
	int line = -1;
	int column = -1;
	parser.get_error(&error, &line, &column);
	EXPECT_EQ(str(error), "second");
	EXPECT_EQ(line, 3);
	// Tokens made by the tokenizer keep column 0, so this is a fixed value and not the place of
	// "b" in its line.
	EXPECT_EQ(column, 0);

	// Position 3 equals the token count: that is the end state, one step behind the last token.
	parser.advance();
	EXPECT_TRUE(parser.is_at_end());
	SL::Token past = parser.get_token(0);
	EXPECT_EQ(past.type, SL::TK_ERROR);
	EXPECT_EQ(str(past.text), "");
	EXPECT_EQ(parser.get_token_type(0), SL::TK_ERROR);
	// A cursor far outside the list must not index it.
	EXPECT_EQ(parser.get_token_type(0x7fffffff), SL::TK_ERROR);
	// With the cursor at 3 this offset gives -0x7ffffffc, which still fits an int, while the
	// positive one above would pass the largest int if simply added. The range check has to cope
	// with both.
	EXPECT_EQ(parser.get_token_type(-0x7fffffff), SL::TK_ERROR);
	line = -1;
	column = -1;
	parser.get_error(&error, &line, &column);
	EXPECT_EQ(line, 0);
	EXPECT_EQ(column, 0);
}

namespace {

// A node that notes when it is destroyed, to watch the owning list at work.
struct ShtreeCountedNode : public SL::Node {
	// Borrowed from the test; it must outlive the parser, whose destructor may still write to it.
	std::vector<int> *log;
	int id;
	// create_node builds the node without arguments, so log and id are filled in afterwards. The
	// block tag is just a valid value: this is no BlockNode and must not be cast to one.
	ShtreeCountedNode() :
			SL::Node(SL::Node::TYPE_BLOCK), log(nullptr), id(0) {}
	// Runs when the parser deletes the node through a base pointer, which works because the base
	// destructor is virtual. A node without a log goes silently.
	~ShtreeCountedNode() override {
		if (log) {
			log->push_back(id);
		}
	}
};

} // namespace

TEST(ShaderSyntaxTree, ParserOwnsEveryNode) {
	// Declared outside the inner scope because the parser's destructor at the closing brace adds
	// to it.
	std::vector<int> log;
	{
		SL::Parser parser(Vector<SL::Token>{});
		SL::Node *parent = nullptr;
		// Chains the nodes, 0 above 1 above 2, to show that freeing follows the owning list and
		// not the parent links: a walk that freed children as well would log an id twice.
		for (int i = 0; i < 3; i++) {
			ShtreeCountedNode *n = parser.create_node<ShtreeCountedNode>(parent);
			n->log = &log;
			n->id = i;
			parent = n;
		}
		parser.program = parser.create_node<SL::ProgramNode>(nullptr);
		parser.clear_nodes();
		EXPECT_EQ(log, (std::vector<int>{ 0, 1, 2 }));
		EXPECT_TRUE(parser.nodegc.empty());
		// The program node was in the list too, so the pointer would dangle if clear_nodes did not
		// reset it.
		EXPECT_EQ(parser.program, nullptr);

		// What is made after a clear is freed with the parser.
		ShtreeCountedNode *late = parser.create_node<ShtreeCountedNode>(nullptr);
		late->log = &log;
		late->id = 9;
	}
	// One 9 and no second 0, 1, 2: the clear emptied the list, so the destructor had just the late
	// node left.
	EXPECT_EQ(log, (std::vector<int>{ 0, 1, 2, 9 }));
}

TEST(ShaderSyntaxTree, RecordsAreValues) {
	SL::Token tk(SL::TK_INDENTIFIER, "speed");
	// Larger than 65535, so a line field of 16 bits would come back as 4464.
	tk.line = 70000;
	tk.col = 3;
	SL::Token copy = tk;
	SL::Token assigned;
	assigned = tk;
	for (const SL::Token *t : { &copy, &assigned }) {
		EXPECT_EQ(t->type, SL::TK_INDENTIFIER);
		EXPECT_EQ(str(t->text), "speed");
		EXPECT_EQ(t->line, 70000);
		EXPECT_EQ(t->col, 3);
	}
	SL::Token keyword(SL::TK_CF_IF);
	EXPECT_EQ(str(keyword.text), "");
	EXPECT_EQ(keyword.line, 0);
	EXPECT_EQ(keyword.col, 0);

	SL::Uniform fresh;
	EXPECT_EQ(fresh.default_value.get_type(), Variant::NIL);
	SL::Uniform u;
	u.order = 2;
	u.type = SL::TYPE_VEC4;
	u.default_value = Color(1, 0, 0, 1);
	// Copied after all fields are set, so the checks below cover the Variant with its colour as
	// well as the plain fields.
	SL::Uniform v = u;
	EXPECT_EQ(v.order, 2);
	EXPECT_EQ(v.type, SL::TYPE_VEC4);
	EXPECT_EQ(v.default_value, Variant(Color(1, 0, 0, 1)));

	SL::FunctionNode::Argument arg;
	EXPECT_EQ(arg.type, SL::TYPE_VOID);
	SL::ProgramNode::Function entry;
	EXPECT_EQ(entry.function, nullptr);
}

namespace {

// Walks a finished tree and writes every node as "label^parent label", in
// walk order, so the parent links of a whole program read as one line.
// Blocks are numbered in the order they are reached.
struct ShtreeParentDump {
	std::string out;
	int blocks = 0;
	// Nodes visited so far with their labels. Looked up by pointer, since several nodes can share
	// one label, such as the uses of "v".
	std::vector<std::pair<SL::Node *, std::string>> labels;

	// "?" means a parent that the walk has not reached, which a well-linked tree does not give
	// because parents are entered before their children.
	std::string label_of(SL::Node *p_node) {
		if (!p_node) {
			return "null";
		}
		for (const auto &l : labels) {
			if (l.first == p_node) {
				return l.second;
			}
		}
		return "?";
	}

	void visit(SL::Node *p_node, const std::string &p_label) {
		// Entered before the parent is looked up and before any child is walked, so children find
		// their label.
		labels.push_back({ p_node, p_label });
		if (!out.empty()) {
			out += " ";
		}
		out += p_label + "^" + label_of(p_node->parent);
	}

	void walk(SL::Node *p_node) {
		// A missing child is written out instead of skipped, so a hole in the tree changes the
		// line.
		if (!p_node) {
			out += " NULL";
			return;
		}
		switch (p_node->type) {
			case SL::Node::TYPE_PROGRAM: {
				SL::ProgramNode *p = static_cast<SL::ProgramNode *>(p_node);
				visit(p, "program");
				// Functions come before the main code, which is why the body of twice() is B0 and
				// the main block B1 in the expected text.
				for (int i = 0; i < p->functions.size(); i++) {
					walk(p->functions[i].function);
				}
				walk(p->body);
			} break;
			case SL::Node::TYPE_FUNCTION: {
				SL::FunctionNode *f = static_cast<SL::FunctionNode *>(p_node);
				visit(f, "fn:" + str(f->name));
				walk(f->body);
			} break;
			case SL::Node::TYPE_BLOCK: {
				SL::BlockNode *b = static_cast<SL::BlockNode *>(p_node);
				visit(b, "B" + std::to_string(blocks++));
				for (List<SL::Node *>::Element *e = b->statements.front(); e; e = e->next()) {
					walk(e->get());
				}
			} break;
			case SL::Node::TYPE_VARIABLE:
				visit(p_node, str(static_cast<SL::VariableNode *>(p_node)->name));
				break;
			case SL::Node::TYPE_CONSTANT:
				visit(p_node, "const");
				break;
			case SL::Node::TYPE_OPERATOR: {
				SL::OperatorNode *op = static_cast<SL::OperatorNode *>(p_node);
				visit(op, std::string("op") + SL::op_names[op->op]);
				for (int i = 0; i < op->arguments.size(); i++) {
					walk(op->arguments[i]);
				}
			} break;
			case SL::Node::TYPE_CONTROL_FLOW: {
				SL::ControlFlowNode *cf = static_cast<SL::ControlFlowNode *>(p_node);
				// Any flow other than "if" is labelled "return".
				visit(cf, cf->flow_op == SL::FLOW_OP_IF ? "if" : "return");
				for (int i = 0; i < cf->statements.size(); i++) {
					walk(cf->statements[i]);
				}
			} break;
			case SL::Node::TYPE_MEMBER: {
				SL::MemberNode *m = static_cast<SL::MemberNode *>(p_node);
				visit(m, "." + str(m->name));
				// The owner is written after the member although it stands before the dot in the
				// source: v.x reads ".x" and then "v".
				walk(m->owner);
			} break;
		}
	}
};

// Matches the callback type of compile; p_userdata must point to a std::string. The text is copied
// out, so the caller keeps no pointer into the tree.
Error shtree_dump_parents(void *p_userdata, SL::ProgramNode *p_program) {
	ShtreeParentDump dump;
	dump.walk(p_program);
	*static_cast<std::string *>(p_userdata) = dump.out;
	return OK;
}

} // namespace

TEST(ShaderSyntaxTree, ParentsFollowTheCreatingStep) {
	// Both branch forms are covered: the braced one gets its own block, B2^if, while the bare
	// assignment after "else" hangs straight from the if, op=^if. "vec3 v;" has no initializer but
	// still shows up as an assignment with a constant, and the uniform leaves no statement.
	const char *code =
			"uniform float u;\n"
			"float twice(float x) { return x * 2.0; }\n"
			"vec3 v;\n"
			"if (u > 0.5) { v = vec3(twice(u), 1.0, u).zyx; } else v.x = 1.0;\n";
	std::string parents;
	String error;
	int line = -1;
	int column = -1;
	ASSERT_EQ(SL::compile(String(code), SL::SHADER_MATERIAL_FRAGMENT, shtree_dump_parents, &parents, &error, &line, &column), OK) << str(error);
	// Statements hang from their block (or the if that holds them), the parts
	// of a declaration and the arguments of a call from their operator, and
	// every other expression node from the statement context it was read in.
	EXPECT_EQ(parents,
			"program^null"
			" fn:twice^program B0^fn:twice return^B0 op*^return x^return const^return"
			" B1^program op=^B1 v^op= const^op="
			" if^B1 op>^if u^if const^if"
			" B2^if op=^B2 v^B2 .zyx^B2 op()^B2 vec3^op() opcall^op() twice^opcall u^opcall const^op() u^op()"
			" op=^if .x^if v^if const^if");
}
