/*************************************************************************/
/*  kl_expression_probe.h                                                */
/*************************************************************************/
// Test driver of the parser's expression routines: reads ONE expression from
// source text, with a root class around it that may hold constants, and
// renders the resulting tree as a compact text so that tests compare whole
// trees exactly. Shared by the expression and folding tests.
#ifndef VARLO_TESTS_MODULES_RIVODUDA_KL_EXPRESSION_PROBE_H
#define VARLO_TESTS_MODULES_RIVODUDA_KL_EXPRESSION_PROBE_H

#include "modules/rivoduda/kl_parser.h"
#include "modules/rivoduda/kl_tokenizer.h"

#include <string>
#include <utility>
#include <vector>

// How one expression is read.
struct KLExprProbeMode {
	bool reduce = true; // through _parse_and_reduce_expression, else _parse_expression alone
	bool is_static = false; // "self" refused
	bool to_const = false; // literals fold too
	bool allow_assign = false; // one top-level assignment allowed
	bool render = true; // off for trees too deep to render by recursion
	String base_path; // for preload
	String self_path; // for preload
	std::vector<std::pair<std::string, Variant>> constants; // root-class constants, in order
};

// What one read produced.
struct KLExprProbeResult {
	const KLParser::Node *root = nullptr; // null on failure
	std::string tree; // rendering of root, empty on failure
	std::string error; // the recorded error text
	int line = 0; // its line
	int column = 0; // its column
	KLTokenizer::Token next = KLTokenizer::TK_EMPTY; // the current token afterwards
};

class KLParserExpressionProbe {
public:
	KLTokenizerText tokenizer;
	KLParser parser;

	// Reads p_code (UTF-8) as one expression.
	KLExprProbeResult run(const std::string &p_code, const KLExprProbeMode &p_mode = KLExprProbeMode()) {
		parser.tokenizer = &tokenizer;
		parser.clear();
		parser.base_path = p_mode.base_path;
		parser.self_path = p_mode.self_path;
		tokenizer.set_code(String::utf8(p_code.c_str()));

		KLParser::ClassNode *root = parser.alloc_node<KLParser::ClassNode>();
		root->initializer = parser.alloc_node<KLParser::BlockNode>();
		root->initializer->parent_class = root;
		parser.current_class = root;
		for (const std::pair<std::string, Variant> &c : p_mode.constants) {
			KLParser::ConstantNode *value = parser.alloc_node<KLParser::ConstantNode>();
			value->value = c.second;
			KLParser::ClassNode::Constant constant;
			constant.identifier = StringName(String::utf8(c.first.c_str()));
			constant.expression = value;
			root->constant_expressions.push_back(constant);
		}

		KLExprProbeResult r;
		KLParser::Node *node = p_mode.reduce ? parser._parse_and_reduce_expression(root, p_mode.is_static, p_mode.to_const, p_mode.allow_assign) : parser._parse_expression(root, p_mode.is_static, p_mode.allow_assign);
		r.root = node;
		r.tree = node && p_mode.render ? render(node) : "";
		r.error = parser.error.utf8().get_data();
		r.line = parser.error_line;
		r.column = parser.error_column;
		r.next = tokenizer.get_token();
		return r;
	}

	// The completion state the last read recorded.
	KLParser::CompletionType completion_type() const { return parser.completion_type; }
	std::string completion_cursor() const { return String(parser.completion_cursor).utf8().get_data(); }
	const KLParser::Node *completion_node() const { return parser.completion_node; }
	int completion_argument() const { return parser.completion_argument; }
	int completion_line() const { return parser.completion_line; }
	Variant::Type completion_built_in_constant() const { return parser.completion_built_in_constant; }
	int nesting() const { return parser.nesting; }
	int parenthesis() const { return parser.parenthesis; }

	// (op arg...) for operators, Type:value for constants, [..] and {k:v ..}
	// for literals, T:Type and F:func for callees, names as they are.
	static std::string render(const KLParser::Node *p_node) {
		static const char *op_names[] = {
			"call", "parent_call", "yield", "extends", "index", "named", "neg", "not", "bit_invert",
			"preinc", "predec", "inc", "dec", "in", "==", "!=", "<", "<=", ">", ">=", "and", "or",
			"+", "-", "*", "/", "%", "<<", ">>", "init_assign", "=", "+=", "-=", "*=", "/=", "%=",
			"<<=", ">>=", "&=", "|=", "^=", "&", "|", "^"
		};
		switch (p_node->type) {
			case KLParser::Node::TYPE_CONSTANT: {
				const Variant &v = static_cast<const KLParser::ConstantNode *>(p_node)->value;
				return std::string(Variant::get_type_name(v.get_type()).utf8().get_data()) + ":" + String(v).utf8().get_data();
			}
			case KLParser::Node::TYPE_IDENTIFIER:
				return String(static_cast<const KLParser::IdentifierNode *>(p_node)->name).utf8().get_data();
			case KLParser::Node::TYPE_SELF:
				return "self";
			case KLParser::Node::TYPE_TYPE:
				return std::string("T:") + Variant::get_type_name(static_cast<const KLParser::TypeNode *>(p_node)->vtype).utf8().get_data();
			case KLParser::Node::TYPE_BUILT_IN_FUNCTION:
				return std::string("F:") + KLFunctions::get_func_name(static_cast<const KLParser::BuiltInFunctionNode *>(p_node)->function);
			case KLParser::Node::TYPE_ARRAY: {
				const KLParser::ArrayNode *a = static_cast<const KLParser::ArrayNode *>(p_node);
				std::string s = "[";
				for (int i = 0; i < a->elements.size(); i++)
					s += (i ? " " : "") + render(a->elements[i]);
				return s + "]";
			}
			case KLParser::Node::TYPE_DICTIONARY: {
				const KLParser::DictionaryNode *d = static_cast<const KLParser::DictionaryNode *>(p_node);
				std::string s = "{";
				for (int i = 0; i < d->elements.size(); i++)
					s += (i ? " " : "") + render(d->elements[i].key) + "=>" + render(d->elements[i].value);
				return s + "}";
			}
			case KLParser::Node::TYPE_OPERATOR: {
				const KLParser::OperatorNode *o = static_cast<const KLParser::OperatorNode *>(p_node);
				std::string s = std::string("(") + op_names[o->op];
				for (int i = 0; i < o->arguments.size(); i++)
					s += " " + render(o->arguments[i]);
				return s + ")";
			}
			default:
				return "?";
		}
	}
};

#endif // VARLO_TESTS_MODULES_RIVODUDA_KL_EXPRESSION_PROBE_H
