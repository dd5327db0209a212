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

class KLInstance;

// The member values of one instance, one slot per member_indices entry: a
// fixed run of values right after the instance (KLInstance::slots_offset),
// in the instance's own allocation. The script makes its instances so
// (RIVoduda::_create_instance), and so does KLInstance::make_with_slots,
// the one way to make an instance some other way (the tests' stand-ins):
// no instance keeps its slots anywhere else, and a member read is the
// instance's address and an offset, with nothing to test.
//
// The slots keep no bytes of their own: their count lives in the
// instance's word (see KLInstance), which they reach from their own
// address, so every instance is a pointer and a count smaller.
class KLMemberSlots {
	friend class KLInstance;

	inline const KLInstance *_instance() const;
	inline KLInstance *_instance();

public:
	inline int size() const;
	inline const Variant *ptr() const;
	inline Variant *ptr();
	const Variant &operator[](int p_index) const { return ptr()[p_index]; }
	Variant &operator[](int p_index) { return ptr()[p_index]; }
	// p_count empty slots in the room right after the instance, which the
	// caller owns and which outlives them; the slots held before go. At
	// most KLInstance::SLOTS_MAX.
	void adopt(int p_count);
	// Destroys the values; no slots after. The room stays the caller's.
	void clear();

	KLMemberSlots() {}
	~KLMemberSlots() { clear(); }
	KLMemberSlots(const KLMemberSlots &) = delete;
	KLMemberSlots &operator=(const KLMemberSlots &) = delete;
};

// A script's state on one object. The script operations arrive with the
// resource's loader; the interpreter reads the fields below.
//
// 32 bytes: the virtual table pointer, the owner, the script, and one word
// of the layout stamp, the slot count and two flags. A two-member instance
// made with its plain Reference is then one request of 152 bytes (72 + 32
// + 2 x 24), which malloc serves in 160 (its 8-byte header, rounded to 16)
// where 48 bytes of instance took 176. The script is counted here and not
// taken from the owner's: an instance retired by a set_script while its
// calls run, or one whose owner has no script (the tests'), still runs its
// script's functions.
class KLInstance : public ScriptInstance {
	friend class KLFunction;
	friend class KLFunctionState;
	friend class KLMemberSlots;
	friend class RIVoduda;
	friend class RIVodudaLanguage; // the debugger lists member slots

protected:
	Object *owner = nullptr; // the interpreter's self
	Ref<RIVoduda> script; // most derived script of the chain
	// The script's member layout stamp (RIVoduda::layout_stamp) when the
	// script made the instance, which a reload refused while instances live
	// keeps; 0 (no layout's) for an instance made some other way. The
	// member instructions compare it with their entry.
	uint32_t layout_stamp = 0;
	// The slot count (SLOTS_MAX at most). Sixteen bits, so that it shares
	// the stamp's word with the flags and each is still a field of its own,
	// read with one load and nothing more: in a bitfield beside them the
	// member instructions' bound check took a shift more on every read.
	uint16_t _slots_size = 0;
	bool base_ref = false; // owner is a Reference: self holds a Ref
	bool counted = false; // in the script's count of its instances
	// One per member_indices entry, fixed size; no bytes of its own.
	[[no_unique_address]] KLMemberSlots members;

public:
	// The most member slots an instance has (the count's sixteen bits): a
	// script with more makes no instance, reported.
	static constexpr int SLOTS_MAX = 0xffff;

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
	// The bytes of an instance before its member slots.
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
	// The same with a count of the script its maker took for it.
	explicit KLInstance(Ref<RIVoduda> &&p_script) { script = std::move(p_script); }
	// Leaves the script's instance set; releases members, then the script.
	~KLInstance() override;
	// ---- end script ----

	// A T made with p_slots empty member slots right after it, the two in
	// one block of the engine allocator, which memdelete frees (as the
	// owner frees its script instance); null, reported, for a count outside
	// 0..SLOTS_MAX or no memory. T adds no fields: its own would lie where
	// the slots are.
	template <class T, class... A>
	static T *make_with_slots(int p_slots, A &&...p_args);
};

static_assert(sizeof(KLInstance) == 4 * sizeof(void *), "an instance is its table, owner, script and one word");

// The slots are a member of no bytes, so that the interpreter reads them as
// members.size() and members.ptr() whatever holds the count; they find
// their instance, whose word and address say both, from their own address.
// offsetof is defined for a class with virtual functions but no virtual
// base, which GCC and Clang both lay out fixed; they warn only because the
// standard leaves it to them. A constant: the read costs no instruction.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline const KLInstance *KLMemberSlots::_instance() const {
	return reinterpret_cast<const KLInstance *>(reinterpret_cast<const char *>(this) - offsetof(KLInstance, members));
}
inline KLInstance *KLMemberSlots::_instance() {
	return reinterpret_cast<KLInstance *>(reinterpret_cast<char *>(this) - offsetof(KLInstance, members));
}
#pragma GCC diagnostic pop

inline int KLMemberSlots::size() const {
	return int(_instance()->_slots_size);
}

inline const Variant *KLMemberSlots::ptr() const {
	return reinterpret_cast<const Variant *>(reinterpret_cast<const char *>(_instance()) + KLInstance::slots_offset());
}

inline Variant *KLMemberSlots::ptr() {
	return reinterpret_cast<Variant *>(reinterpret_cast<char *>(_instance()) + KLInstance::slots_offset());
}

template <class T, class... A>
T *KLInstance::make_with_slots(int p_slots, A &&...p_args) {
	static_assert(sizeof(T) == sizeof(KLInstance), "an instance with slots in place adds no fields");
	ERR_FAIL_COND_V(p_slots < 0 || p_slots > SLOTS_MAX, nullptr);
	void *block = Memory::alloc_static(slots_offset() + sizeof(Variant) * size_t(p_slots), "");
	ERR_FAIL_COND_V(!block, nullptr);
	T *instance = new (block) T(std::forward<A>(p_args)...);
	instance->members.adopt(p_slots);
	return instance;
}

#endif // VARLO_MODULES_RIVODUDA_KL_INSTANCE_H
