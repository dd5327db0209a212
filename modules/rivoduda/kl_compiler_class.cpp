/*************************************************************************/
/*  kl_compiler_class.cpp                                                */
/*************************************************************************/
// Whole scripts: what a class extends, its member slots, constants and
// inner classes, and every function turned into a KLFunction record.
//
// A class fills its tables in a fixed order (members, constants, inner
// classes, functions) because code compiled later resolves names against
// what is already registered: a function sees every member and inner class,
// an inner class sees only the inner classes declared before it.

#include "modules/rivoduda/kl_compiler.h"
#include "modules/rivoduda/kl_function_run.h"
#include "modules/rivoduda/kl_native_class.h"
#include "modules/rivoduda/kl_script_language.h"

#include "core/io/resource_loader.h"
#include "core/object_type_db.h"

namespace {

// Turns a parsed class tree into a filled RIVoduda, depth first. compile resets the error record
// and source path that the later steps share; _parse_class then clears the script, links its base
// through _parse_class_base, lays out the members and calls itself for inner classes before it
// hands the functions to _parse_function. That last step grows a CodeGen through the block and
// expression compilers and copies its tables into a KLFunction owned by the script. The first
// nonzero Error ends the whole walk, so a failed compile leaves the script partly filled.
inline int kl_compiler_class_stack(int p_slot) {
	return (KLFunction::ADDR_TYPE_STACK << KLFunction::ADDR_BITS) | p_slot;
}

// Whether two member layouts give every name the same slot, setter and
// getter (the member instructions' entries depend on nothing else).
bool kl_compiler_same_layout(const Map<StringName, RIVoduda::MemberInfo> &p_a, const Map<StringName, RIVoduda::MemberInfo> &p_b) {
	if (p_a.size() != p_b.size())
		return false;
	// Both maps keep their keys in the same sorted order, so one parallel walk compares them
	// without lookups.
	const Map<StringName, RIVoduda::MemberInfo>::Element *A = p_a.front();
	const Map<StringName, RIVoduda::MemberInfo>::Element *B = p_b.front();
	for (; A && B; A = A->next(), B = B->next()) {
		if (A->key() != B->key() || A->get().index != B->get().index || A->get().setter != B->get().setter || A->get().getter != B->get().getter)
			return false;
	}
	return true;
}

} // namespace

// Entry point for a file's top class. The error record is reset before the arguments are checked,
// so a null parser or script returns an error code while get_error stays empty.
Error KLCompiler::compile(const KLParser *p_parser, RIVoduda *p_script) {
	err_line = -1;
	err_column = -1;
	error = "";
	parser = p_parser;
	ERR_FAIL_NULL_V(p_parser, ERR_INVALID_PARAMETER);
	ERR_FAIL_NULL_V(p_script, ERR_INVALID_PARAMETER);

	const KLParser::Node *root = p_parser->get_parse_tree();
	// A parser that failed or never ran holds no tree at all.
	ERR_FAIL_NULL_V(root, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(root->type!=KLParser::Node::TYPE_CLASS, ERR_INVALID_DATA);

	// Taken from the top script only; functions of inner classes are stamped with the same path.
	source = p_script->get_path();
	return _parse_class(p_script, nullptr, static_cast<const KLParser::ClassNode *>(root));
}

// Moves r_script one class deeper per name. With names A, B, C and p_from 1 it looks up B and then
// C; with p_from at or past the end it leaves r_script alone and succeeds. On failure r_script
// stays at the last class that was found.
bool KLCompiler::_descend_subclasses(RIVoduda *&r_script, const Vector<StringName> &p_names, int p_from, const KLParser::ClassNode *p_class) {
	for (int i = p_from; i < p_names.size(); i++) {
		Map<StringName, Ref<RIVoduda>>::Element *E = r_script->subclasses.find(p_names[i]);
		if (!E) {
			_set_error("Could not find subclass: " + String(p_names[i]), p_class);
			return false;
		}
		r_script = E->get().ptr();
	}
	return true;
}

// Tries the sources of a base in order: a script file if a path is given, else an inner class of
// an enclosing class, else an engine class among the language's globals. Exactly one of script and
// native is set when the linking at the end is reached.
Error KLCompiler::_parse_class_base(RIVoduda *p_script, RIVoduda *p_owner, const KLParser::ClassNode *p_class) {
	String path = p_class->extends_file;
	Ref<RIVoduda> script;
	Ref<KLNativeClass> native;

	if (path != "") {
		// A relative path is resolved against the folder of this script, which therefore needs an
		// absolute path of its own.
		if (path.is_rel_path()) {
			const String base = p_script->get_path();
			if (base == "" || base.is_rel_path()) {
				_set_error("Could not resolve relative path for parent class: " + path, p_class);
				return ERR_FILE_NOT_FOUND;
			}
			path = base.get_base_dir().plus_file(path).simplify_path();
		}
		script = ResourceLoader::load(path);
		if (script.is_null()) {
			_set_error("Could not load base class: " + path, p_class);
			return ERR_FILE_NOT_FOUND;
		}
		// Two scripts that preload each other meet here half-compiled.
		if (!script->valid) {
			_set_error("Script not fully loaded (cyclic preload?): " + path, p_class);
			return ERR_BUSY;
		}
		// The names after the file path pick an inner class of the loaded file; with no names, the
		// file's top class itself is the base.
		RIVoduda *found = script.ptr();
		if (!_descend_subclasses(found, p_class->extends_class, 0, p_class))
			return ERR_FILE_NOT_FOUND;
		// When the base is an inner class, the file's top script is held as well, so the loaded
		// file stays referenced for as long as this script extends part of it.
		if (found != script.ptr())
			p_script->_base_file = script;
		script = Ref<RIVoduda>(found);
	} else {
		ERR_FAIL_COND_V(p_class->extends_class.size()==0, ERR_BUG);
		const StringName first = p_class->extends_class[0];

		RIVoduda *inner = nullptr;
		// Searches outwards from the nearest enclosing class, so an inner class hides one of the
		// same name further out. Only classes already registered there can be found.
		for (RIVoduda *owner = p_owner; owner; owner = owner->_owner) {
			Map<StringName, Ref<RIVoduda>>::Element *E = owner->subclasses.find(first);
			if (E) {
				inner = E->get().ptr();
				break;
			}
		}

		if (inner) {
			if (!_descend_subclasses(inner, p_class->extends_class, 1, p_class))
				return ERR_FILE_NOT_FOUND;
			script = Ref<RIVoduda>(inner);
		} else {
			// Engine classes have no inner classes to descend into, so a dotted name that matched
			// no script class cannot be resolved.
			if (p_class->extends_class.size() > 1) {
				_set_error("Invalid inheritance (unknown class+subclasses)", p_class);
				return ERR_FILE_NOT_FOUND;
			}
			const RIVodudaLanguage *language = RIVodudaLanguage::get_singleton();
			const Map<StringName, int>::Element *G = language ? language->get_global_map().find(first) : nullptr;
			if (!G) {
				_set_error("Unknown class: '" + String(first) + "'", p_class);
				return ERR_FILE_NOT_FOUND;
			}
			// The index came from the same language's map, so it is inside
			// the array; checked anyway since the two are separate fields.
			ERR_FAIL_INDEX_V(G->get(), language->get_global_array_size(), ERR_BUG);
			native = Ref<KLNativeClass>(Object::cast_to<KLNativeClass>((Object *)language->get_global_array()[G->get()]));
			if (native.is_null()) {
				_set_error("Global not a class: '" + String(first) + "'", p_class);
				return ERR_FILE_NOT_FOUND;
			}
		}
	}

	// The member table is copied from the base, so inherited members keep their slots and this
	// class's own members are numbered after them. The base's stamp is remembered to tell later
	// whether the base's layout has changed since.
	if (script.is_valid()) {
		p_script->base = script;
		p_script->_base = script.ptr();
		p_script->_base_layout_stamp = script->get_layout_stamp();
		p_script->member_indices = script->member_indices;
	} else if (native.is_valid()) {
		p_script->native = native;
	} else {
		_set_error("Could not determine inheritance", p_class);
		return ERR_FILE_NOT_FOUND;
	}
	return OK;
}

// Rebuilds p_script from scratch. Inner classes are compiled through the same method with this
// script as their owner, which is what lets them resolve names outwards.
Error KLCompiler::_parse_class(RIVoduda *p_script, RIVoduda *p_owner, const KLParser::ClassNode *p_class) {
	// Nothing of an earlier compilation may survive: reloading a script
	// rebuilds every table, and inner scripts are made anew.
	p_script->native = Ref<KLNativeClass>();
	p_script->base = Ref<RIVoduda>();
	p_script->_base = nullptr;
	p_script->_base_file = Ref<RIVoduda>();
	p_script->members.clear();
	p_script->constants.clear();
	p_script->member_functions.clear();
	kl_code_epoch_advance(); // every call site that found one of them looks again
	// The layout as it was, to keep its stamp if the members come out the
	// same: scripts extending this one stay laid out right, and member
	// sites keep their entries.
	const Map<StringName, RIVoduda::MemberInfo> old_members = p_script->member_indices;
	p_script->member_indices.clear();
	const uint32_t old_stamp = p_script->get_layout_stamp();
	// A fresh stamp is stored before anything can fail, so a compile that stops early does not
	// leave the old stamp on an incomplete layout.
	p_script->layout_stamp.store(RIVoduda::_next_layout_stamp(), std::memory_order_relaxed);
	p_script->_base_layout_stamp = 0;
	p_script->member_info.clear();
	p_script->subclasses.clear();
	p_script->initializer = nullptr;
	p_script->_owner = p_owner;
	p_script->tool = p_class->tool;
	p_script->name = p_class->name;

	if (p_class->extends_used) {
		Error err = _parse_class_base(p_script, p_owner, p_class);
		if (err)
			return err;
	}

	for (int i = 0; i < p_class->variables.size(); i++) {
		const KLParser::ClassNode::Member &member = p_class->variables[i];
		const StringName &name = member.identifier;
		// The table already holds the inherited names, so this catches a clash with a base member
		// as well as a duplicate in the class itself.
		if (p_script->member_indices.has(name)) {
			_set_error("Member '" + String(name) + "' already exists (in current or parent class)", p_class);
			return ERR_ALREADY_EXISTS;
		}
		if (member._export.type != Variant::NIL)
			p_script->member_info[name] = member._export;
		RIVoduda::MemberInfo info;
		// The next free slot is the number of names so far: after a base with members in slots 0
		// and 1, the first own member gets slot 2.
		info.index = p_script->member_indices.size();
		info.setter = member.setter;
		info.getter = member.getter;
		p_script->member_indices[name] = info;
		p_script->members.insert(name);
	}
	// Reloading a script that declares a, b again gives slots 0 and 1 as before and the old stamp
	// returns; declaring b first swaps the slots, so the new stamp stays.
	if (kl_compiler_same_layout(old_members, p_script->member_indices))
		p_script->layout_stamp.store(old_stamp, std::memory_order_relaxed);

	for (int i = 0; i < p_class->constant_expressions.size(); i++) {
		const StringName &name = p_class->constant_expressions[i].identifier;
		// A constant whose expression was not reduced to a plain value is reported and left out;
		// the rest of the class still compiles.
		ERR_CONTINUE(p_class->constant_expressions[i].expression->type!=KLParser::Node::TYPE_CONSTANT);
		p_script->constants.insert(name, static_cast<const KLParser::ConstantNode *>(p_class->constant_expressions[i].expression)->value);
	}

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		const KLParser::ClassNode *inner = p_class->subclasses[i];
		Ref<RIVoduda> subclass = Ref<RIVoduda>(memnew(RIVoduda));
		// Compiled before it is registered with its owner, so an inner class can name neither
		// itself nor a later sibling as its base.
		Error err = _parse_class(subclass.ptr(), p_script, inner);
		if (err)
			return err;
		// Registered twice: as a constant, so expressions can name the class, and as a subclass,
		// so an extends clause can.
		p_script->constants.insert(inner->name, Variant(subclass));
		p_script->subclasses.insert(inner->name, subclass);
	}

	const StringName init_name = "_init";
	bool has_initializer = false;
	for (int i = 0; i < p_class->functions.size(); i++) {
		if (p_class->functions[i]->name == init_name)
			has_initializer = true;
		Error err = _parse_function(p_script, p_class, p_class->functions[i]);
		if (err)
			return err;
	}
	for (int i = 0; i < p_class->static_functions.size(); i++) {
		Error err = _parse_function(p_script, p_class, p_class->static_functions[i]);
		if (err)
			return err;
	}
	// Without an "_init" of its own the class still needs one, since member initial values are set
	// by code compiled into the initializer.
	if (!has_initializer) {
		Error err = _parse_function(p_script, p_class, nullptr);
		if (err)
			return err;
	}
	return OK;
}

// Lays out the code as base constructor call, member initial values, default arguments, body and
// end marker, leaving out the parts that do not apply. Only after all of it has compiled is a
// record made in the script, so a failing function adds no entry.
Error KLCompiler::_parse_function(RIVoduda *p_script, const KLParser::ClassNode *p_class, const KLParser::FunctionNode *p_func) {
	const StringName init_name = "_init";

	CodeGen codegen;
	codegen.script = p_script;
	codegen.class_node = p_class;
	codegen.function_node = p_func;
	codegen.debug_stack = ScriptDebugger::get_singleton() != nullptr;

	int stack_level = 0;
	if (p_func) {
		// Arguments take the lowest slots and temporaries start above them: for f(a, b), a is slot
		// 0, b is slot 1, and code compiles from level 2 with three slots reserved.
		for (int i = 0; i < p_func->arguments.size(); i++)
			codegen.add_stack_identifier(p_func->arguments[i], i);
		stack_level = p_func->arguments.size();
	}
	codegen.alloc_stack(stack_level);

	const bool is_initializer = !p_func || p_func->name == init_name;
	if (is_initializer) {
		// An explicit "_init" calls its base's constructor itself (through
		// the parent-call syntax); the implicit one has to do it here.
		if (!p_func && p_class->extends_used && p_script->native.is_null()) {
			// The same word order as a parent call in an expression: method name, argument count
			// of zero, destination. Level 0 is free here because the implicit initializer has no
			// arguments.
			codegen.opcodes.push_back(KLFunction::OPCODE_CALL_SELF_BASE);
			codegen.opcodes.push_back(codegen.get_name_map_pos(init_name));
			codegen.opcodes.push_back(0);
			codegen.opcodes.push_back(kl_compiler_class_stack(0));
		}
		// Runs ahead of the constructor's body, so the body sees members with their initial
		// values.
		Error err = _parse_block(codegen, p_class->initializer, stack_level);
		if (err)
			return err;
	}

	Vector<int> defarg_addr;
	// Notes the address where each default starts plus the one after the last, then reverses them.
	// Two defaults starting at words 10 and 14 and ending at 19 give 19, 14, 10: entry 0 skips
	// both, entry 1 computes only the last one, entry 2 computes both.
	if (p_func && p_func->default_values.size()) {
		codegen.opcodes.push_back(KLFunction::OPCODE_JUMP_TO_DEF_ARGUMENT);
		defarg_addr.push_back(codegen.opcodes.size());
		for (int i = 0; i < p_func->default_values.size(); i++) {
			// Only failure is looked at, not the operand, so the expression itself has to store
			// the value in its argument.
			if (_parse_expression(codegen, p_func->default_values[i], stack_level, true) < 0)
				return ERR_PARSE_ERROR;
			defarg_addr.push_back(codegen.opcodes.size());
		}
		defarg_addr.invert();
	}

	if (p_func) {
		Error err = _parse_block(codegen, p_func->body, stack_level);
		if (err)
			return err;
	}
	codegen.opcodes.push_back(KLFunction::OPCODE_END);

	const StringName func_name = p_func ? p_func->name : init_name;
	p_script->member_functions[func_name] = KLFunction();
	// Filled in place, because the raw pointers set below refer to this record's own vectors.
	KLFunction &gdfunc = p_script->member_functions[func_name];

	gdfunc._static = p_func ? p_func->_static : false;

	gdfunc.constants.resize(codegen.constant_map.size());
	// Turns the value-to-index map around. Indices were handed out as 0, 1, 2 and so on at first
	// use, so the loop fills the table without gaps.
	for (const Variant *K = codegen.constant_map.next(nullptr); K; K = codegen.constant_map.next(K))
		gdfunc.constants[codegen.constant_map[*K]] = *K;
	gdfunc._constant_count = gdfunc.constants.size();
	gdfunc._constants_ptr = gdfunc._constant_count ? gdfunc.constants.ptr() : nullptr;

	gdfunc.global_names.resize(codegen.name_map.size());
	for (const Map<StringName, int>::Element *E = codegen.name_map.front(); E; E = E->next())
		gdfunc.global_names[E->get()] = E->key();
	gdfunc._global_names_count = gdfunc.global_names.size();
	gdfunc._global_names_ptr = gdfunc._global_names_count ? gdfunc.global_names.ptr() : nullptr;

	gdfunc.code = codegen.opcodes;
	gdfunc._code_size = gdfunc.code.size();
	gdfunc._code_ptr = gdfunc._code_size ? gdfunc.code.ptr() : nullptr;

	gdfunc.default_arguments = defarg_addr;
	gdfunc._default_arg_count = gdfunc.default_arguments.size();
	gdfunc._default_arg_ptr = gdfunc._default_arg_count ? gdfunc.default_arguments.ptr() : nullptr;

	gdfunc._argument_count = p_func ? p_func->arguments.size() : 0;
	// Both sizes are the highest needs noted by alloc_stack and alloc_call while the code was
	// emitted, so they can be read only after the last statement is compiled.
	gdfunc._stack_size = codegen.stack_max;
	gdfunc._call_size = codegen.call_max;
	gdfunc.name = func_name;
	gdfunc._script = p_script;
	gdfunc.source = source;
	gdfunc._initial_line = p_func ? p_func->line : 0;
	if (codegen.debug_stack)
		gdfunc.stack_debug = codegen.stack_debug;

	if (is_initializer)
		p_script->initializer = &gdfunc;
	// Checked and made ready to run once, here, rather than at its first call.
	gdfunc._prepare_run_code(true);
	return OK;
}
