/*************************************************************************/
/*  kl_lang_test_fixtures.h                                              */
/*************************************************************************/
// Stand-ins for the language tests: a debugger that records its breaks,
// script classes whose tables the tests fill by hand, a plain script
// instance over them, a way to make the calling thread the main one, and
// a language ready to compile scripts from source.

#ifndef VARLO_TESTS_MODULES_RIVODUDA_KL_LANG_TEST_FIXTURES_H
#define VARLO_TESTS_MODULES_RIVODUDA_KL_LANG_TEST_FIXTURES_H

#include "modules/rivoduda/kl_function.h"
#include "modules/rivoduda/kl_instance.h"
#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_resource.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "core/os/thread.h"
#include "core/reference.h"
#include "core/register_core_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kl_lang_test {

// The debugger's view at each break: what the language answered then.
struct BreakRecord {
	bool can_continue = false;
	std::string error;
	int levels = 0;
};

class RecordingDebugger : public ScriptDebugger {
public:
	std::vector<BreakRecord> breaks;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override {
		BreakRecord r;
		r.can_continue = p_can_continue;
		r.error = p_script->debug_get_error().utf8().get_data();
		r.levels = p_script->debug_get_stack_level_count();
		breaks.push_back(r);
	}
	void send_message(const String &p_message, const Array &p_args) override {
		(void)p_message;
		(void)p_args;
	}
};

// The call stack listens only to the main thread; a test program never
// records one, so the test thread takes the role.
class MainThreadSetter : public Thread {
public:
	static void make_caller_main() { _main_thread_id = get_caller_ID(); }
};

// The project settings and engine singletons the language reads, made for
// the scope when the test program has none.
class ProjectScope {
	Globals *made = nullptr;

public:
	ProjectScope() {
		if (!Globals::get_singleton()) {
			made = memnew(Globals);
			register_core_singletons();
		}
	}
	~ProjectScope() {
		if (made)
			memdelete(made);
	}
	ProjectScope(const ProjectScope &) = delete;
	ProjectScope &operator=(const ProjectScope &) = delete;
};

// A script whose class-chain fields the test sets directly.
class ChainScript : public RIVoduda {
public:
	void set_path(const String &p_path) { path = p_path; }
	void set_inner(ChainScript *p_owner, const String &p_name) {
		_owner = p_owner;
		name = p_name;
		path = p_owner->path;
		p_owner->subclasses[StringName(p_name)] = Ref<RIVoduda>(this);
	}
	void set_base(ChainScript *p_base) {
		base = Ref<RIVoduda>(p_base);
		_base = p_base;
		_base_layout_stamp = p_base->get_layout_stamp();
	}
	void add_member(const String &p_name) { members.insert(p_name); }
	void add_member_slot(const String &p_name, int p_index) {
		MemberInfo mi;
		mi.index = p_index;
		member_indices[p_name] = mi;
	}
	const Map<StringName, MemberInfo> &member_slots() const { return member_indices; }
	int subclass_count() const { return subclasses.size(); }

	bool can_instance() const override { return false; }
	StringName get_instance_base_type() const override { return StringName(); }
	ScriptInstance *instance_create(Object *p_this) override {
		(void)p_this;
		return nullptr;
	}
	bool instance_has(const Object *p_this) const override {
		(void)p_this;
		return false;
	}
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &p_code) override { (void)p_code; }
	Error reload() override { return OK; }
	bool is_tool() const override { return false; }
	String get_node_type() const override { return String(); }
	ScriptLanguage *get_language() const override { return RIVodudaLanguage::get_singleton(); }
};

// A script instance holding its member values in a dictionary.
class HandInstance : public ScriptInstance {
public:
	Ref<Script> script;
	ScriptLanguage *language = nullptr;
	Dictionary values;

	bool set(const StringName &p_name, const Variant &p_value) override {
		values[String(p_name)] = p_value;
		return true;
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (!values.has(String(p_name)))
			return false;
		r_ret = values[String(p_name)];
		return true;
	}
	void get_property_list(List<PropertyInfo> *p_properties) const override { (void)p_properties; }
	void get_method_list(List<MethodInfo> *p_list) const override { (void)p_list; }
	bool has_method(const StringName &p_method) const override {
		(void)p_method;
		return false;
	}
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		(void)p_method;
		(void)p_args;
		(void)p_argcount;
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	void notification(int p_notification) override { (void)p_notification; }
	Ref<Script> get_script() const override { return script; }
	ScriptLanguage *get_language() override { return language; }
};

// A compiled function with only a name, an owning script and the scope
// events of its locals.
class NamedFunction : public KLFunction {
public:
	NamedFunction(const char *p_name, RIVoduda *p_script) {
		name = p_name;
		_script = p_script;
	}
	void add_local(const char *p_name, int p_line, int p_pos, bool p_added = true) {
		StackDebug sd;
		sd.identifier = p_name;
		sd.line = p_line;
		sd.pos = p_pos;
		sd.added = p_added;
		stack_debug.push_back(sd);
	}
};

// An instance with member slots and a script, and nothing else. Made with
// its slots in place by make, freed with memdelete.
class SlotInstance : public KLInstance {
public:
	explicit SlotInstance(const Ref<RIVoduda> &p_script) { script = p_script; }
	static SlotInstance *make(const Ref<RIVoduda> &p_script, int p_slots) {
		return KLInstance::make_with_slots<SlotInstance>(p_slots, p_script);
	}
	void set_slot(int p_idx, const Variant &p_value) { members[p_idx] = p_value; }

	bool set(const StringName &p_name, const Variant &p_value) override {
		(void)p_name;
		(void)p_value;
		return false;
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		(void)p_name;
		(void)r_ret;
		return false;
	}
	void get_property_list(List<PropertyInfo> *p_properties) const override { (void)p_properties; }
	void get_method_list(List<MethodInfo> *p_list) const override { (void)p_list; }
	bool has_method(const StringName &p_method) const override {
		(void)p_method;
		return false;
	}
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		(void)p_method;
		(void)p_args;
		(void)p_argcount;
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	void notification(int p_notification) override { (void)p_notification; }
	Ref<Script> get_script() const override { return script; }
	ScriptLanguage *get_language() override { return RIVodudaLanguage::get_singleton(); }
};

// The language with its globals, the script class known to the registry
// (for "new"), and scripts compiled from source.
struct CompiledScriptWorld {
	Globals *globals = nullptr;
	RIVodudaLanguage *lang = nullptr;
	CompiledScriptWorld() {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		if (!ObjectTypeDB::type_exists("RIVoduda"))
			ObjectTypeDB::register_type<RIVoduda>();
		lang = memnew(RIVodudaLanguage);
		lang->init();
	}
	~CompiledScriptWorld() {
		memdelete(lang);
		if (globals)
			memdelete(globals);
	}
	CompiledScriptWorld(const CompiledScriptWorld &) = delete;
	CompiledScriptWorld &operator=(const CompiledScriptWorld &) = delete;
	// A script compiled from p_code, at p_path when one is given (its
	// reports name it); a failed compilation fails the test.
	static Ref<RIVoduda> compile(const char *p_code, const char *p_path = nullptr) {
		Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
		if (p_path)
			s->set_script_path(p_path);
		s->set_source_code(String::utf8(p_code));
		EXPECT_EQ(s->reload(), OK) << p_code;
		return s;
	}
	// A Reference running p_script.
	static Ref<Reference> instance(const Ref<RIVoduda> &p_script) {
		Ref<Reference> o = Ref<Reference>(memnew(Reference));
		o->set_script(p_script.get_ref_ptr());
		return o;
	}
	// p_object's p_method called with p_args; a failed call fails the test.
	static Variant call(Object *p_object, const char *p_method, const std::vector<Variant> &p_args) {
		std::vector<const Variant *> args;
		for (const Variant &v : p_args)
			args.push_back(&v);
		Variant::CallError err;
		const Variant r = p_object->call(StringName(p_method), args.data(), int(args.size()), err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK) << p_method;
		return r;
	}
};

} // namespace kl_lang_test

#endif // VARLO_TESTS_MODULES_RIVODUDA_KL_LANG_TEST_FIXTURES_H
