/*************************************************************************/
/*  kl_compiler_test_tree.h                                              */
/*************************************************************************/
#ifndef VARLO_TESTS_MODULES_RIVODUDA_KL_COMPILER_TEST_TREE_H
#define VARLO_TESTS_MODULES_RIVODUDA_KL_COMPILER_TEST_TREE_H

// Shared by the compiler's tests: hand-built syntax trees of exact shapes
// (the parser's own tree builder needs a running parse), operand-word
// shorthands, and a probe that reaches the compiler's private steps.

#include "modules/rivoduda/kl_compiler.h"
#include "modules/rivoduda/kl_native_class.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// The compiler befriends this probe so its tests can drive one step at a time.
struct KLCompilerProbe {
	// Friendship covers this struct alone and does not extend to the test classes that use it, so
	// each private step gets a static forwarder here. The arguments go through unchanged.
	static int expression(KLCompiler &c, KLCompiler::CodeGen &g, const KLParser::Node *n, int level, bool root = false, bool initializer = false) {
		return c._parse_expression(g, n, level, root, initializer);
	}
	static Error block(KLCompiler &c, KLCompiler::CodeGen &g, const KLParser::BlockNode *b, int level, int brk = -1, int cont = -1) {
		return c._parse_block(g, b, level, brk, cont);
	}
	static void set_error(KLCompiler &c, const String &text, const KLParser::Node *n) {
		c._set_error(text, n);
	}
};

namespace kl_compiler_test {

// Short names for reaching the enums nested in the node types, as in KLTOp::OP_CALL.
typedef KLParser::OperatorNode KLTOp;
typedef KLParser::ControlFlowNode KLTCf;

// Packs an operand word: the type sits above the low ADDR_BITS bits and the index fills them. Type
// 2 with index 5 gives 2 * 2^ADDR_BITS + 5. The index must be non-negative and below 2^ADDR_BITS,
// or its bits would run into the type.
inline int addr(int type, int index) {
	return (type << KLFunction::ADDR_BITS) | index;
}
// Each shorthand fixes the type and leaves the index to the caller, so S(3) and SV(3) share an
// index but carry different type fields.
inline int S(int i) { return addr(KLFunction::ADDR_TYPE_STACK, i); }
inline int SV(int i) { return addr(KLFunction::ADDR_TYPE_STACK_VARIABLE, i); }
inline int LC(int i) { return addr(KLFunction::ADDR_TYPE_LOCAL_CONSTANT, i); }
inline int MB(int i) { return addr(KLFunction::ADDR_TYPE_MEMBER, i); }
inline int CC(int i) { return addr(KLFunction::ADDR_TYPE_CLASS_CONSTANT, i); }
inline int GL(int i) { return addr(KLFunction::ADDR_TYPE_GLOBAL, i); }
// Written as a plain 0, that is type field 0 with index 0, so unlike the two constants below it
// would not follow a renumbering of the address types.
const int SELF0 = 0;
const int CLASS0 = KLFunction::ADDR_TYPE_CLASS << KLFunction::ADDR_BITS;
const int NIL0 = KLFunction::ADDR_TYPE_NIL << KLFunction::ADDR_BITS;

// Owns every node it makes; nodes may be shared between parents as the
// parser shares them.
class Tree {
	// Nodes live until the tree is destroyed, so the tree must outlast every use of the pointers
	// it hands out. They are deleted through a Node pointer, which relies on Node having a virtual
	// destructor. Growth of the vector moves the owning pointers, not the nodes.
	std::vector<std::unique_ptr<KLParser::Node> > nodes;

	template <class T>
	T *make(int line) {
		T *n = new T;
		n->line = line;
		n->column = line + 100; // distinct from the line, so a swapped pair shows
		// Ownership passes to the tree here; the raw pointer returned is only borrowed and must
		// not be deleted by the caller.
		nodes.emplace_back(n);
		return n;
	}

public:
	// Stays in force until changed, so nodes built in one nested expression all share it. To give
	// a child another line, build it first, then change this and build the parent.
	int line = 1; // position given to the next node

	KLParser::IdentifierNode *id(const char *name) {
		KLParser::IdentifierNode *n = make<KLParser::IdentifierNode>(line);
		n->name = name;
		return n;
	}
	KLParser::ConstantNode *cst(const Variant &v) {
		KLParser::ConstantNode *n = make<KLParser::ConstantNode>(line);
		n->value = v;
		return n;
	}
	KLParser::SelfNode *self() { return make<KLParser::SelfNode>(line); }
	KLParser::TypeNode *type(Variant::Type t) {
		KLParser::TypeNode *n = make<KLParser::TypeNode>(line);
		n->vtype = t;
		return n;
	}
	KLParser::BuiltInFunctionNode *builtin(KLFunctions::Function f) {
		KLParser::BuiltInFunctionNode *n = make<KLParser::BuiltInFunctionNode>(line);
		n->function = f;
		return n;
	}
	// Arguments keep the order of the list and are stored as pointers, not copies, so one node may
	// be handed to several operators.
	KLParser::OperatorNode *op(KLTOp::Operator o, std::initializer_list<KLParser::Node *> args) {
		KLParser::OperatorNode *n = make<KLParser::OperatorNode>(line);
		n->op = o;
		for (KLParser::Node *a : args)
			n->arguments.push_back(a);
		return n;
	}
	// a.name(args...)
	KLParser::OperatorNode *call(KLParser::Node *object, const char *name, std::initializer_list<KLParser::Node *> args) {
		// The object is argument 0 and the method's name argument 1, so the call's own arguments
		// start at index 2: call(x, "f", { a, b }) holds x, f, a, b.
		KLParser::OperatorNode *n = op(KLTOp::OP_CALL, { object, id(name) });
		for (KLParser::Node *a : args)
			n->arguments.push_back(a);
		return n;
	}
	KLParser::ArrayNode *array(std::initializer_list<KLParser::Node *> elements) {
		KLParser::ArrayNode *n = make<KLParser::ArrayNode>(line);
		for (KLParser::Node *e : elements)
			n->elements.push_back(e);
		return n;
	}
	// Pairs are appended as given and keys are not compared, so a key passed twice yields two
	// entries.
	KLParser::DictionaryNode *dict(std::initializer_list<std::pair<KLParser::Node *, KLParser::Node *> > pairs) {
		KLParser::DictionaryNode *n = make<KLParser::DictionaryNode>(line);
		for (const std::pair<KLParser::Node *, KLParser::Node *> &p : pairs) {
			KLParser::DictionaryNode::Pair pair;
			pair.key = p.first;
			pair.value = p.second;
			n->elements.push_back(pair);
		}
		return n;
	}
	// The position comes from l, so the tree's current line is neither used nor changed for the
	// nodes that follow.
	KLParser::NewLineNode *newline(int l) {
		KLParser::NewLineNode *n = make<KLParser::NewLineNode>(l);
		n->line = l; // the record's own line field
		return n;
	}
	KLParser::LocalVarNode *local(const char *name) {
		KLParser::LocalVarNode *n = make<KLParser::LocalVarNode>(line);
		n->name = name;
		return n;
	}
	// The trailing underscore keeps the name clear of the standard assert macro.
	KLParser::AssertNode *assert_(KLParser::Node *condition) {
		KLParser::AssertNode *n = make<KLParser::AssertNode>(line);
		n->condition = condition;
		return n;
	}
	// Fills the statement list and nothing else; a test that needs other fields of the block sets
	// them on the returned node.
	KLParser::BlockNode *block(std::initializer_list<KLParser::Node *> statements) {
		KLParser::BlockNode *n = make<KLParser::BlockNode>(line);
		for (KLParser::Node *s : statements)
			n->statements.push_back(s);
		return n;
	}
	// The bodies are kept apart from the arguments, and either may stay null for a statement that
	// has no such block.
	KLParser::ControlFlowNode *cf(KLTCf::CFType t, std::initializer_list<KLParser::Node *> args, KLParser::BlockNode *body = nullptr, KLParser::BlockNode *body_else = nullptr) {
		KLParser::ControlFlowNode *n = make<KLParser::ControlFlowNode>(line);
		n->cf_type = t;
		for (KLParser::Node *a : args)
			n->arguments.push_back(a);
		n->body = body;
		n->body_else = body_else;
		return n;
	}
	// Only the name and the static flag are set; parameters and body are left to the caller.
	KLParser::FunctionNode *function(const char *name, bool is_static) {
		KLParser::FunctionNode *n = make<KLParser::FunctionNode>(line);
		n->name = name;
		n->_static = is_static;
		return n;
	}
};

// A script with hand-set tables: the compiler reads members, constants,
// bases, owners and the native class; nothing here runs.
class TestScript : public RIVoduda {
public:
	// These overrides put fixed answers in place of the real script's behaviour: no instances, no
	// source, and a reload that reports ERR_UNAVAILABLE. get_language gives null, so code that
	// needs the language cannot be driven with this class.
	bool can_instance() const override { return false; }
	StringName get_instance_base_type() const override { return StringName(); }
	ScriptInstance *instance_create(Object *) override { return nullptr; }
	bool instance_has(const Object *) const override { return false; }
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &) override {}
	Error reload() override { return ERR_UNAVAILABLE; }
	bool is_tool() const override { return false; }
	String get_node_type() const override { return String(); }
	ScriptLanguage *get_language() const override { return nullptr; }

	// The index is the caller's choice and is not checked against other members, so two names can
	// share a slot. Adding a name again replaces its entry.
	void add_member(const char *p_name, int p_index) {
		MemberInfo mi;
		mi.index = p_index;
		member_indices[p_name] = mi;
	}
	void add_constant(const char *p_name, const Variant &p_value) { constants[p_name] = p_value; }
	// Sets the _base pointer alone and takes no counted reference to the base, so the test must
	// keep the base script alive for as long as this one is used.
	void set_base(TestScript *p_base) { _base = p_base; }
	void set_owner(TestScript *p_owner) { _owner = p_owner; }
	void set_native(const Ref<KLNativeClass> &p_native) { native = p_native; }
};

// Copies the code into a standard vector, so a test can compare the whole sequence with a literal
// list and have both printed on a mismatch.
inline std::vector<int> words(const KLCompiler::CodeGen &g) {
	std::vector<int> out;
	for (int i = 0; i < g.opcodes.size(); i++)
		out.push_back(g.opcodes[i]);
	return out;
}

// One scope event the code generator records for the debugger.
struct ScopeEvent {
	int line;
	int pos;
	bool added;
	// The text is not copied, so it has to outlive the event, as a string literal does.
	const char *identifier;
};

// Checks the generator's scope events against p_expected, in order.
inline void expect_scope_events(const KLCompiler::CodeGen &g, const std::vector<ScopeEvent> &p_expected) {
	// The sizes must agree before the walk, because p_expected is indexed in step with the list. A
	// failed ASSERT returns from this helper only, and the calling test goes on; it also requires
	// the helper to return void.
	ASSERT_EQ(g.stack_debug.size(), (int)p_expected.size());
	int i = 0;
	for (const List<KLFunction::StackDebug>::Element *E = g.stack_debug.front(); E; E = E->next(), i++) {
		// Adds the event's index to any failure in this pass, since the same four checks run for
		// each event.
		SCOPED_TRACE(i);
		EXPECT_EQ(E->get().line, p_expected[i].line);
		EXPECT_EQ(E->get().pos, p_expected[i].pos);
		EXPECT_EQ(E->get().added, p_expected[i].added);
		// Both sides are turned into String, so the names are compared by their text and not by
		// pointer.
		EXPECT_EQ(String(E->get().identifier), String(p_expected[i].identifier));
	}
}

} // namespace kl_compiler_test

#endif // VARLO_TESTS_MODULES_RIVODUDA_KL_COMPILER_TEST_TREE_H
