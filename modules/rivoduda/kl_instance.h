/*************************************************************************/
/*  kl_instance.h                                                        */
/*************************************************************************/
#ifndef VARLO_MODULES_RIVODUDA_KL_INSTANCE_H
#define VARLO_MODULES_RIVODUDA_KL_INSTANCE_H

#include "core/list.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/string_db.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/rivoduda/kl_script_resource.h"

// A script's state on one object. The script operations arrive with the
// resource's loader; the interpreter reads the fields below.
class KLInstance : public ScriptInstance {
	friend class KLFunction;
	friend class KLFunctionState;
	friend class RIVoduda;
	friend class RIVodudaLanguage; // the debugger lists member slots

protected:
	Object *owner = nullptr; // the interpreter's self
	Ref<RIVoduda> script; // most derived script of the chain
	Vector<Variant> members; // one per member_indices entry, fixed size
	bool base_ref = false; // owner is a Reference: self holds a Ref

public:
	Object *get_owner() const { return owner; }

	// ---- script: instance operations ----
public:
	// A member (its setter told after the store), else each "_set" of the chain.
	bool set(const StringName &p_name, const Variant &p_value) override;
	// A member (through its getter), else each script's constants and "_get".
	bool get(const StringName &p_name, Variant &r_ret) const override;
	// Exported members root first, then "_get_property_list" entries.
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	// One entry per compiled function of every script of the chain.
	void get_method_list(List<MethodInfo> *p_list) const override;
	// Any script of the chain has a function of that name.
	bool has_method(const StringName &p_method) const override;
	// The most derived function of that name.
	using ScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	// Every function of that name along the chain, most derived first.
	using ScriptInstance::call_multilevel;
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	// The same, root base first.
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	// The bases of p_script first, then p_script's own function.
	void _ml_call_reversed(RIVoduda *p_script, const StringName &p_method, const Variant **p_args, int p_argcount);
	// "_notification" of every script of the chain, most derived first.
	void notification(int p_notification) override;
	// The most derived script of the chain.
	Ref<Script> get_script() const override;
	// The language singleton.
	ScriptLanguage *get_language() override;

	// A copy of member slot p_index (Nil, reported, when outside).
	Variant debug_get_member_by_index(int p_index) const;

	// No script, no owner, no members: _create_instance fills them.
	KLInstance() {}
	// Leaves the script's instance set; releases members, then the script.
	~KLInstance() override;
	// ---- end script ----
};

#endif // VARLO_MODULES_RIVODUDA_KL_INSTANCE_H
