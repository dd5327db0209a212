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

// The member values of one instance, one slot per member_indices entry: a
// fixed run of values in the instance's own allocation when the script made
// the instance (RIVoduda::_create_instance), else in a block of their own
// (an instance made some other way, as the tests make theirs).
class KLMemberSlots {
	Variant *_ptr = nullptr;
	int _size = 0;
	bool _own = false; // the block is the slots' own: freed with them

public:
	int size() const { return _size; }
	const Variant *ptr() const { return _ptr; }
	Variant *ptr() { return _ptr; }
	const Variant &operator[](int p_index) const { return _ptr[p_index]; }
	Variant &operator[](int p_index) { return _ptr[p_index]; }
	// p_count empty slots in the room at p_at, which the caller owns and
	// which outlives them; the slots held before go.
	void adopt(void *p_at, int p_count);
	// p_count slots in a block of their own, the values held before kept as
	// far as they fit, the others empty; ERR_OUT_OF_MEMORY leaves them as
	// they were.
	Error resize(int p_count);
	// Destroys the values (and frees their own block); no slots after.
	void clear();

	KLMemberSlots() {}
	~KLMemberSlots() { clear(); }
	KLMemberSlots(const KLMemberSlots &) = delete;
	KLMemberSlots &operator=(const KLMemberSlots &) = delete;
};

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
	KLMemberSlots members; // one per member_indices entry, fixed size
	bool base_ref = false; // owner is a Reference: self holds a Ref
	bool counted = false; // in the script's count of its instances
	// The script's member layout stamp (RIVoduda::layout_stamp) when the
	// script made the instance, which a reload refused while instances live
	// keeps; 0 (no layout's) for an instance made some other way. The
	// member instructions compare it with their entry.
	uint32_t layout_stamp = 0;

public:
	Object *get_owner() const { return owner; }
	uint32_t get_layout_stamp() const { return layout_stamp; }
	// The script, uncounted, for the interpreter's caches.
	RIVoduda *get_script_ptr() const { return const_cast<RIVoduda *>(script.ptr()); }
	// Member slot p_index, or null outside the members. The members are
	// the instance's alone (never copied, so never shared): the read-only
	// pointer spares the copy-on-write check.
	Variant *get_member_slot(int p_index) const {
		return unsigned(p_index) < unsigned(members.size()) ? const_cast<Variant *>(&members.ptr()[p_index]) : nullptr;
	}
	// The bytes of an instance before its member slots, when they share its
	// allocation.
	static size_t slots_offset() { return (sizeof(KLInstance) + alignof(Variant) - 1) & ~(alignof(Variant) - 1); }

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
	// The script alone, held from the start.
	explicit KLInstance(RIVoduda *p_script) :
			script(p_script) {}
	// Leaves the script's instance set; releases members, then the script.
	~KLInstance() override;
	// ---- end script ----
};

#endif // VARLO_MODULES_RIVODUDA_KL_INSTANCE_H
