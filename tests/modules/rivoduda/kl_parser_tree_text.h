/*************************************************************************/
/*  kl_parser_tree_text.h                                                */
/*************************************************************************/
#ifndef VARLO_TESTS_MODULES_RIVODUDA_KL_PARSER_TREE_TEXT_H
#define VARLO_TESTS_MODULES_RIVODUDA_KL_PARSER_TREE_TEXT_H

// A compact one-line text of a parse tree, so that statement and class tests
// can compare whole shapes against one expected string per table row:
//   {...}            a block's statements, space separated
//   nl:N             a line marker for line N
//   if(c){..}else{..}, while(c){..}, for(i,e){..}, break, continue, return(x)
//   var a=e          a LocalVarNode (its initialiser when it has one)
//   assign(a,e)      OP_ASSIGN; other operators print their enum index
//   call(r,f,args)   OP_CALL; parent(f,args) OP_PARENT_CALL; init(a,e) OP_INIT_ASSIGN
//   self, names as they are, constants as #text

#include "modules/rivoduda/kl_parser.h"

#include <string>

namespace kl_tree_text {

// The bytes are copied into the returned string, because the buffer that p_text.utf8() makes is
// gone once this statement ends.
inline std::string utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

// Declared ahead of its body because block() and args() call it for each child, and it calls them
// back for nested nodes.
inline std::string node(const KLParser::Node *p_node);

// A null block gives "null" and a block without statements gives "{}", so an expected string can
// tell them apart.
inline std::string block(const KLParser::BlockNode *p_block) {
	if (!p_block)
		return "null";
	std::string out = "{";
	bool first = true;
	for (const List<KLParser::Node *>::Element *e = p_block->statements.front(); e; e = e->next()) {
		if (!first)
			out += " ";
		first = false;
		out += node(e->get());
	}
	return out + "}";
}

inline std::string args(const Vector<KLParser::Node *> &p_args, int p_from = 0) {
	std::string out;
	for (int i = p_from; i < p_args.size(); i++) {
		// Compared with p_from, not 0, so that a list started part-way has no leading comma: a, b,
		// c from 1 gives "b,c".
		if (i > p_from)
			out += ",";
		out += node(p_args[i]);
	}
	return out;
}

// Walks the tree depth first. Each cast relies on the type tag matching the node's real class, and
// a null child prints as "null" instead of being dereferenced.
inline std::string node(const KLParser::Node *p_node) {
	if (!p_node)
		return "null";
	switch (p_node->type) {
		case KLParser::Node::TYPE_NEWLINE:
			return "nl:" + std::to_string(static_cast<const KLParser::NewLineNode *>(p_node)->line);
		case KLParser::Node::TYPE_BLOCK:
			return block(static_cast<const KLParser::BlockNode *>(p_node));
		case KLParser::Node::TYPE_IDENTIFIER:
			return utf8(String(static_cast<const KLParser::IdentifierNode *>(p_node)->name));
		case KLParser::Node::TYPE_SELF:
			return "self";
		case KLParser::Node::TYPE_CONSTANT:
			// The value's type is not shown, so the integer 1 and the text "1" both give "#1".
			return "#" + utf8(String(static_cast<const KLParser::ConstantNode *>(p_node)->value));
		case KLParser::Node::TYPE_ARRAY:
			return "[" + args(static_cast<const KLParser::ArrayNode *>(p_node)->elements) + "]";
		case KLParser::Node::TYPE_LOCAL_VAR: {
			const KLParser::LocalVarNode *lv = static_cast<const KLParser::LocalVarNode *>(p_node);
			std::string out = "var " + utf8(String(lv->name));
			// Without this test, a variable with no initialiser would print "=null", as node()
			// gives that for a null pointer.
			if (lv->assign)
				out += "=" + node(lv->assign);
			return out;
		}
		case KLParser::Node::TYPE_ASSERT:
			return "assert(" + node(static_cast<const KLParser::AssertNode *>(p_node)->condition) + ")";
		case KLParser::Node::TYPE_OPERATOR: {
			const KLParser::OperatorNode *op = static_cast<const KLParser::OperatorNode *>(p_node);
			switch (op->op) {
				case KLParser::OperatorNode::OP_CALL:
					return "call(" + args(op->arguments) + ")";
				case KLParser::OperatorNode::OP_PARENT_CALL:
					return "parent(" + args(op->arguments) + ")";
				case KLParser::OperatorNode::OP_ASSIGN:
					return "assign(" + args(op->arguments) + ")";
				case KLParser::OperatorNode::OP_INIT_ASSIGN:
					return "init(" + args(op->arguments) + ")";
				default:
					// The number follows the enum's order, so expected strings that contain it
					// change when an operator is inserted before it.
					return "op" + std::to_string(int(op->op)) + "(" + args(op->arguments) + ")";
			}
		}
		case KLParser::Node::TYPE_CONTROL_FLOW: {
			const KLParser::ControlFlowNode *cf = static_cast<const KLParser::ControlFlowNode *>(p_node);
			switch (cf->cf_type) {
				case KLParser::ControlFlowNode::CF_IF: {
					std::string out = "if(" + args(cf->arguments) + ")" + block(cf->body);
					// An absent else prints nothing, while an empty one prints "else{}".
					if (cf->body_else)
						out += "else" + block(cf->body_else);
					return out;
				}
				case KLParser::ControlFlowNode::CF_WHILE:
					return "while(" + args(cf->arguments) + ")" + block(cf->body);
				case KLParser::ControlFlowNode::CF_FOR:
					return "for(" + args(cf->arguments) + ")" + block(cf->body);
				case KLParser::ControlFlowNode::CF_BREAK:
					return "break";
				case KLParser::ControlFlowNode::CF_CONTINUE:
					return "continue";
				case KLParser::ControlFlowNode::CF_RETURN:
					// A bare return has no parentheses; a null argument would still show, as
					// "return(null)".
					return cf->arguments.empty() ? "return" : "return(" + args(cf->arguments) + ")";
				default:
					return "cf?";
			}
		}
		default:
			// Keeps the type's number, so a failed comparison shows which kind of node has no case
			// here.
			return "?" + std::to_string(int(p_node->type));
	}
}

} // namespace kl_tree_text

#endif // VARLO_TESTS_MODULES_RIVODUDA_KL_PARSER_TREE_TEXT_H
