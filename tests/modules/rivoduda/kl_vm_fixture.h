/*************************************************************************/
/*  kl_vm_fixture.h                                                      */
/*************************************************************************/
#ifndef VARLO_TESTS_MODULES_RIVODUDA_KL_VM_FIXTURE_H
#define VARLO_TESTS_MODULES_RIVODUDA_KL_VM_FIXTURE_H

// Hand-assembled byte-code for the interpreter's tests: a function record
// filled word by word, a script that owns functions and constants, and an
// instance attached to an owner object. Shared by the interpreter's test
// files only.

#include "modules/rivoduda/kl_function.h"
#include "modules/rivoduda/kl_instance.h"
#include "modules/rivoduda/kl_native_class.h"
#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_resource.h"

#include "core/globals.h"

#include <vector>

namespace kl_vm_test {

// Operand words.
inline int addr(int p_type, int p_index = 0) { return (p_type << KLFunction::ADDR_BITS) | p_index; }
inline int stk(int p_slot) { return addr(KLFunction::ADDR_TYPE_STACK, p_slot); }
inline int var(int p_slot) { return addr(KLFunction::ADDR_TYPE_STACK_VARIABLE, p_slot); }
inline int mem(int p_slot) { return addr(KLFunction::ADDR_TYPE_MEMBER, p_slot); }
inline int cls_const(int p_name) { return addr(KLFunction::ADDR_TYPE_CLASS_CONSTANT, p_name); }
inline int glob(int p_index) { return addr(KLFunction::ADDR_TYPE_GLOBAL, p_index); }
const int SELF = KLFunction::ADDR_TYPE_SELF << KLFunction::ADDR_BITS;
const int CLASS = KLFunction::ADDR_TYPE_CLASS << KLFunction::ADDR_BITS;
const int NIL = KLFunction::ADDR_TYPE_NIL << KLFunction::ADDR_BITS;

// A function record assembled by hand; seal() sets the caches the
// interpreter reads, as the compiler does once the tables are final.
class Fn : public KLFunction {
public:
	// Address of a new local constant.
	int k(const Variant &p_value) {
		constants.push_back(p_value);
		return addr(ADDR_TYPE_LOCAL_CONSTANT, constants.size() - 1);
	}
	// Index of a new entry of the name table.
	int gname(const StringName &p_name) {
		global_names.push_back(p_name);
		return global_names.size() - 1;
	}
	Fn &frame(int p_args, int p_stack, int p_call = 0) {
		_argument_count = p_args;
		_stack_size = p_stack;
		_call_size = p_call;
		return *this;
	}
	Fn &defaults(const std::vector<int> &p_entries) {
		for (int e : p_entries)
			default_arguments.push_back(e);
		return *this;
	}
	Fn &named(const StringName &p_name) {
		name = p_name;
		return *this;
	}
	Fn &first_line(int p_line) {
		_initial_line = p_line;
		return *this;
	}
	Fn &in(RIVoduda *p_script) {
		_script = p_script;
		return *this;
	}
	Fn &from_source(const StringName &p_source) {
		source = p_source;
		return *this;
	}
	Fn &scope(int p_line, int p_pos, bool p_added, const StringName &p_id) {
		StackDebug sd;
		sd.line = p_line;
		sd.pos = p_pos;
		sd.added = p_added;
		sd.identifier = p_id;
		stack_debug.push_back(sd);
		return *this;
	}
	Fn &code(const std::vector<int> &p_words) {
		for (int w : p_words)
			KLFunction::code.push_back(w);
		return seal();
	}
	Fn &seal() {
		_constants_ptr = constants.size() ? constants.ptr() : nullptr;
		_constant_count = constants.size();
		_global_names_ptr = global_names.size() ? global_names.ptr() : nullptr;
		_global_names_count = global_names.size();
		_default_arg_ptr = default_arguments.size() ? default_arguments.ptr() : nullptr;
		_default_arg_count = default_arguments.size();
		_code_ptr = KLFunction::code.size() ? KLFunction::code.ptr() : nullptr;
		_code_size = KLFunction::code.size();
		return *this;
	}
	// Runs on no instance with the given arguments.
	Variant run(const std::vector<Variant> &p_args = {}, Variant::CallError *r_err = nullptr, KLInstance *p_instance = nullptr) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args)
			ptrs.push_back(&v);
		Variant::CallError err;
		Variant ret = call(p_instance, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), err);
		if (r_err)
			*r_err = err;
		return ret;
	}
};

// A script whose tables the tests fill directly.
class VmScript : public RIVoduda {
public:
	bool can_instance() const override { return true; }
	StringName get_instance_base_type() const override { return StringName(); }
	ScriptInstance *instance_create(Object *p_this) override { return nullptr; }
	bool instance_has(const Object *p_this) const override { return false; }
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &p_code) override {}
	Error reload() override { return OK; }
	bool is_tool() const override { return false; }
	String get_node_type() const override { return String(); }
	ScriptLanguage *get_language() const override { return RIVodudaLanguage::get_singleton(); }

	void set_file(const String &p_path) { path = p_path; }
	void set_class_name(const String &p_name) { name = p_name; }
	void add_constant(const StringName &p_name, const Variant &p_value) { constants[p_name] = p_value; }
	void extend(VmScript *p_base) {
		base = Ref<RIVoduda>(p_base);
		_base = p_base;
		_base_layout_stamp = p_base->get_layout_stamp();
	}
	void extend_native(const Ref<KLNativeClass> &p_native) { native = p_native; }
	void nest_in(VmScript *p_owner) { _owner = p_owner; }
	// Stores a copy of the record under p_name; the copy shares the tables.
	KLFunction *add_function(const StringName &p_name, const KLFunction &p_fn) {
		member_functions[p_name] = p_fn;
		return &member_functions[p_name];
	}
	const Variant &self_value() const { return _static_ref; }
	// The most derived function of that name along the chain, or null.
	KLFunction *find_function(const StringName &p_name) {
		for (VmScript *s = this; s; s = static_cast<VmScript *>(s->_base)) {
			Map<StringName, KLFunction>::Element *E = s->member_functions.find(p_name);
			if (E)
				return &E->get();
		}
		return nullptr;
	}
};

// An instance with a given number of member slots, calling its script
// chain's functions. Made with its slots in place by make, freed with
// memdelete (or by its owner).
class VmInstance : public KLInstance {
public:
	VmInstance(Object *p_owner, RIVoduda *p_script) {
		owner = p_owner;
		script = Ref<RIVoduda>(p_script);
		base_ref = Object::cast_to<Reference>(p_owner) != nullptr;
	}
	static VmInstance *make(Object *p_owner, RIVoduda *p_script, int p_members) {
		return KLInstance::make_with_slots<VmInstance>(p_members, p_owner, p_script);
	}
	Variant &member(int p_idx) { return members.ptr()[p_idx]; }

	bool set(const StringName &p_name, const Variant &p_value) override { return false; }
	bool get(const StringName &p_name, Variant &r_ret) const override { return false; }
	void get_property_list(List<PropertyInfo> *p_properties) const override {}
	void get_method_list(List<MethodInfo> *p_list) const override {}
	bool has_method(const StringName &p_method) const override { return _find(p_method) != nullptr; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		KLFunction *f = _find(p_method);
		if (!f) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		return f->call(this, p_args, p_argcount, r_error);
	}
	using KLInstance::call;
	void notification(int p_notification) override {}
	Ref<::Script> get_script() const override { return script; }
	ScriptLanguage *get_language() override { return RIVodudaLanguage::get_singleton(); }

private:
	KLFunction *_find(const StringName &p_method) const {
		return static_cast<VmScript *>(const_cast<RIVoduda *>(script.ptr()))->find_function(p_method);
	}
};

// The language singleton for one test, with the project settings it reads
// at construction.
struct LanguageScope {
	Globals *globals = nullptr;
	RIVodudaLanguage *lang = nullptr;
	LanguageScope() {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		lang = memnew(RIVodudaLanguage);
	}
	~LanguageScope() {
		memdelete(lang);
		if (globals)
			memdelete(globals);
	}
};

} // namespace kl_vm_test

#endif // VARLO_TESTS_MODULES_RIVODUDA_KL_VM_FIXTURE_H
