/*************************************************************************/
/*  script_test_stubs.h                                                  */
/*************************************************************************/
// Shared by the tests that attach a script to an object: a script with no
// source whose instances keep no state and take every method, so that a test
// only writes what a call does.
#ifndef VARLO_TESTS_CORE_SCRIPT_TEST_STUBS_H
#define VARLO_TESTS_CORE_SCRIPT_TEST_STUBS_H

#include "core/os/memory.h"
#include "core/script_language.h"

// An instance without properties that says it has every method; a subclass
// writes call().
class StubScriptInstance : public ScriptInstance {
public:
	/// The script that made this instance.
	Ref<Script> script;

	bool set(const StringName &p_name, const Variant &p_value) override { return false; }
	bool get(const StringName &p_name, Variant &r_ret) const override { return false; }
	void get_property_list(List<PropertyInfo> *p_properties) const override {}
	void get_method_list(List<MethodInfo> *p_list) const override {}
	bool has_method(const StringName &p_method) const override { return true; }
	using ScriptInstance::call;
	void notification(int p_notification) override {}
	Ref<Script> get_script() const override { return script; }
	ScriptLanguage *get_language() override { return nullptr; }
};

// An instance with one method, which frees the owner by name, as "free()"
// in a script would.
class SelfFreeingScriptInstance : public StubScriptInstance {
	Object *owner;
	StringName method;

public:
	SelfFreeingScriptInstance(Object *p_owner, const char *p_method) :
			owner(p_owner), method(p_method) {}
	bool has_method(const StringName &p_method) const override { return p_method == method; }
	using StubScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (p_method != method) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		owner->call("free");
		return Variant();
	}
};

// A script for objects of base_type whose instances come from make_instance.
class StubScript : public Script {
	OBJ_TYPE(StubScript, Script);

public:
	/// The class the script extends.
	StringName base_type;
	/// Makes one new instance; the script fills in its back reference.
	StubScriptInstance *(*make_instance)() = nullptr;

	StubScript(const StringName &p_base_type = StringName(), StubScriptInstance *(*p_make_instance)() = nullptr) :
			base_type(p_base_type), make_instance(p_make_instance) {}

	bool can_instance() const override { return make_instance != nullptr; }
	StringName get_instance_base_type() const override { return base_type; }
	ScriptInstance *instance_create(Object *p_this) override {
		if (!make_instance)
			return nullptr;
		StubScriptInstance *si = make_instance();
		si->script = Ref<Script>(this);
		return si;
	}
	bool instance_has(const Object *p_this) const override { return false; }
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &p_code) override {}
	Error reload() override { return OK; }
	bool is_tool() const override { return false; }
	String get_node_type() const override { return String(); }
	ScriptLanguage *get_language() const override { return nullptr; }
};

#endif // VARLO_TESTS_CORE_SCRIPT_TEST_STUBS_H
