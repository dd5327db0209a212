/*************************************************************************/
/*  shader_parser_test_util.h                                            */
/*************************************************************************/
// Test helpers for the shading language's parser: compile a shader and
// read its tree back as a compact text, so tree shapes are checked exactly
// in one line per case.
//
// Dump syntax: a block is "{ s1 s2 }", an operator "(op a b)", a call
// "(call name args)", a constructor "(() type args)", an if "(if c t e)", a
// return "(return e)", a member "owner.name", a constant its value
// ("6", "true", "vec2(1,2)", "vec4(1,1,1,1)", "color(0,0,0,1)",
// "mat3:nil"...), a variable its name.
#ifndef VARLO_TESTS_SERVERS_VISUAL_SHADER_PARSER_TEST_UTIL_H
#define VARLO_TESTS_SERVERS_VISUAL_SHADER_PARSER_TEST_UTIL_H

#include "servers/visual/shader_language.h"

#include "support/test_env.h"

#include <sstream>
#include <string>
#include <vector>

namespace shader_parser_test {

typedef ShaderLanguage SL;

using varlo_test::str;

inline std::string num(double p_v) {
	std::ostringstream os;
	os << p_v;
	return os.str();
}

inline std::string dump_value(const Variant &p_v) {
	switch (p_v.get_type()) {
		case Variant::BOOL: return bool(p_v) ? "true" : "false";
		case Variant::REAL: return num(double(p_v));
		case Variant::VECTOR2: {
			const Vector2 v = p_v;
			return "vec2(" + num(v.x) + "," + num(v.y) + ")";
		}
		case Variant::VECTOR3: {
			const Vector3 v = p_v;
			return "vec3(" + num(v.x) + "," + num(v.y) + "," + num(v.z) + ")";
		}
		case Variant::PLANE: {
			const Plane p = p_v;
			return "vec4(" + num(p.normal.x) + "," + num(p.normal.y) + "," + num(p.normal.z) + "," + num(p.d) + ")";
		}
		case Variant::COLOR: {
			const Color c = p_v;
			return "color(" + num(c.r) + "," + num(c.g) + "," + num(c.b) + "," + num(c.a) + ")";
		}
		case Variant::MATRIX32: return "mat2:" + std::string(Matrix32(p_v) == Matrix32() ? "identity" : "other");
		case Variant::MATRIX3: return "mat3:" + std::string(Matrix3(p_v) == Matrix3() ? "identity" : "other");
		case Variant::TRANSFORM: return "mat4:" + std::string(Transform(p_v) == Transform() ? "identity" : "other");
		case Variant::_RID: return "rid";
		case Variant::NIL: return "nil";
		default: return "?";
	}
}

inline std::string dump(SL::Node *p_node) {
	if (!p_node)
		return "NULL";
	switch (p_node->type) {
		case SL::Node::TYPE_BLOCK: {
			SL::BlockNode *b = static_cast<SL::BlockNode *>(p_node);
			std::string s = "{";
			for (List<SL::Node *>::Element *E = b->statements.front(); E; E = E->next())
				s += " " + dump(E->get());
			return s + " }";
		}
		case SL::Node::TYPE_VARIABLE:
			return str(String(static_cast<SL::VariableNode *>(p_node)->name));
		case SL::Node::TYPE_CONSTANT:
			return dump_value(static_cast<SL::ConstantNode *>(p_node)->value);
		case SL::Node::TYPE_OPERATOR: {
			// Down the first operands of two-operand operators in a loop: a
			// long flat chain (a + b + c ...) is as deep as it is long.
			std::vector<SL::OperatorNode *> spine;
			SL::Node *n = p_node;
			while (n && n->type == SL::Node::TYPE_OPERATOR && static_cast<SL::OperatorNode *>(n)->arguments.size() == 2) {
				spine.push_back(static_cast<SL::OperatorNode *>(n));
				n = spine.back()->arguments[0];
			}
			std::string s;
			if (spine.empty()) {
				SL::OperatorNode *op = static_cast<SL::OperatorNode *>(p_node);
				s = std::string("(") + SL::op_names[op->op];
				for (int i = 0; i < op->arguments.size(); i++)
					s += " " + dump(op->arguments[i]);
				return s + ")";
			}
			for (SL::OperatorNode *op : spine)
				s += std::string("(") + SL::op_names[op->op] + " ";
			s += dump(n);
			for (size_t i = spine.size(); i-- > 0;)
				s += " " + dump(spine[i]->arguments[1]) + ")";
			return s;
		}
		case SL::Node::TYPE_CONTROL_FLOW: {
			SL::ControlFlowNode *cf = static_cast<SL::ControlFlowNode *>(p_node);
			std::string s = cf->flow_op == SL::FLOW_OP_IF ? "(if" : "(return";
			for (int i = 0; i < cf->statements.size(); i++)
				s += " " + dump(cf->statements[i]);
			return s + ")";
		}
		case SL::Node::TYPE_MEMBER: {
			SL::MemberNode *m = static_cast<SL::MemberNode *>(p_node);
			return dump(m->owner) + "." + str(String(m->name));
		}
		default:
			return "?";
	}
}

// What one compile gave: its result, message and line, and what the
// callback saw of the tree (main body dump, functions, uniforms).
struct CompileResult {
	Error err = OK;
	std::string error;
	int line = -1;
	int column = -1;
	bool called = false;
	std::string body;
	std::string functions;
	std::string uniforms;
	// Type of the last statement of the main body, when it is an expression.
	SL::DataType last_type = SL::TYPE_VOID;
};

inline Error capture_program(void *p_ud, SL::ProgramNode *p_program) {
	CompileResult *r = static_cast<CompileResult *>(p_ud);
	r->called = true;
	r->body = dump(p_program->body);
	for (int i = 0; i < p_program->functions.size(); i++) {
		SL::FunctionNode *f = p_program->functions[i].function;
		r->functions += (i ? " " : "") + str(SL::get_datatype_name(f->return_type)) + " " + str(String(f->name)) + "(";
		for (int j = 0; j < f->arguments.size(); j++)
			r->functions += (j ? "," : "") + str(SL::get_datatype_name(f->arguments[j].type)) + " " + str(String(f->arguments[j].name));
		r->functions += ")" + dump(f->body);
	}
	// Uniforms in declaration order.
	for (int order = 0; order < p_program->uniforms.size(); order++) {
		for (Map<StringName, SL::Uniform>::Element *E = p_program->uniforms.front(); E; E = E->next()) {
			if (E->get().order != order)
				continue;
			r->uniforms += (order ? " " : "") + str(String(E->key())) + ":" + str(SL::get_datatype_name(E->get().type)) + "=" + dump_value(E->get().default_value);
		}
	}
	if (p_program->body->statements.size()) {
		SL::Node *last = p_program->body->statements.back()->get();
		if (last->type != SL::Node::TYPE_BLOCK && last->type != SL::Node::TYPE_CONTROL_FLOW)
			r->last_type = SL::compute_node_type(last);
	}
	return OK;
}

inline CompileResult compile(const char *p_code, SL::ShaderType p_type = SL::SHADER_MATERIAL_FRAGMENT) {
	CompileResult r;
	String error;
	String code;
	code.parse_utf8(p_code);
	r.err = SL::compile(code, p_type, capture_program, &r, &error, &r.line, &r.column);
	r.error = str(error);
	return r;
}

} // namespace shader_parser_test

#endif // VARLO_TESTS_SERVERS_VISUAL_SHADER_PARSER_TEST_UTIL_H
