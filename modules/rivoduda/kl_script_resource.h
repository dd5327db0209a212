/*************************************************************************/
/*  kl_script_resource.h                                                 */
/*************************************************************************/
#ifndef VARLO_MODULES_RIVODUDA_KL_SCRIPT_RESOURCE_H
#define VARLO_MODULES_RIVODUDA_KL_SCRIPT_RESOURCE_H

#include "core/list.h"
#include "core/map.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/set.h"
#include "core/string_db.h"
#include "core/variant.h"
#include "modules/rivoduda/kl_function.h"
#include "modules/rivoduda/kl_native_class.h"

#include <atomic>

class KLInstance;

// The script resource: one per file and one per inner class. The compiler
// fills the tables; the interpreter and the instances only read them. The
// Script operations arrive with the resource's loader.
class RIVoduda : public Script {
	OBJ_TYPE(RIVoduda, Script);

	friend class KLFunction;
	friend class KLFunctionState;
	friend class KLInstance;
	friend class KLCompiler;
	friend class RIVodudaLanguage;
	friend class KLInstanceListHold; // names its InstanceList
	friend class KLFunctions; // inst2dict/dict2inst walk the class chain
	// ---- classgen: test access, base file ----
	friend struct KLCompilerClassProbe; // the class compiler's tests read the tables
	// The file whose inner class is `base`, when the base was named by a
	// path and inner-class names. An inner script reaches its file only by
	// a plain pointer (_owner), so without this the file could be freed
	// while its inner class still looks names up through it.
	Ref<RIVoduda> _base_file;
	// ---- end classgen ----

public:
	// A member variable's slot in every instance of the chain below it.
	struct MemberInfo {
		int index = 0;
		StringName setter; // empty: none
		StringName getter; // empty: none
	};

protected:
	bool tool = false;
	bool valid = false; // the last compilation succeeded
	Variant _static_ref; // this script as a value: ADDR_TYPE_CLASS
	Ref<KLNativeClass> native; // engine class extended directly (root only)
	Ref<RIVoduda> base; // keeps the base script alive
	RIVoduda *_base = nullptr; // the same, for walks up the chain
	RIVoduda *_owner = nullptr; // enclosing class of an inner script
	Set<StringName> members; // declared here, not inherited
	Map<StringName, Variant> constants; // inner scripts included
	Map<StringName, KLFunction> member_functions;
	Map<StringName, MemberInfo> member_indices; // the whole chain
	Map<StringName, Ref<RIVoduda>> subclasses;
	Map<StringName, PropertyInfo> member_info; // exports declared here
	KLFunction *initializer = nullptr; // "_init" of member_functions
	// Names the member layout (member_indices) this script has now among
	// every layout any script of the process has had: a new one at every
	// compilation that gives the script other members (names, slots,
	// setters or getters), never 0 and never handed out twice (until 2^32
	// of them), so that a member instruction can remember a slot by it
	// alone, with no script pointer or code epoch beside it
	// (kl_function_run.h).
	std::atomic<uint32_t> layout_stamp{ _next_layout_stamp() };
	static uint32_t _next_layout_stamp();
	// The base's layout stamp when this script compiled against it: its
	// member slots start with the base's as they were then. A base
	// recompiled with other members since (it had no instances, nor had
	// this script) makes this script's layout stale: it makes no instance
	// until it compiles again (_stale_base).
	uint32_t _base_layout_stamp = 0;
	// The owners of the live instances this script made (a reload waits
	// until none is left): each instance knows whether it is counted here,
	// so that its leaving gives its entry back once. instance_has finds an
	// object here by its address alone, without reading an object that may
	// be gone, and without the registry of all objects; the instance
	// carries no links. The addresses are kept as bits: a record per 8 KiB
	// of address space that holds owners, a bit per 16 bytes of it (no two
	// objects start closer), in an open table of records under a spin of a
	// few stores, which the list's home thread does without (see
	// KLInstanceListHold). Owners made one after another share a record, which
	// the list finds again first (`last`): a table of the addresses
	// themselves cost a cache miss per instance made, a fifth of the time
	// of a "new". An owner listed a second time (a retired instance of this
	// script beside its new one) has that entry in `extra`. Counting an
	// instance also counts it in derived_instances of every script up its
	// chain.
	class InstanceList {
		struct Region {
			uintptr_t key; // the address >> 13; 0: a free record (no object lies below 8 KiB, which the system never maps)
			uint64_t words[8]; // bit i: an owner starting in the 16 bytes at key << 13 | i << 4
		};

		friend class KLInstanceListHold;
		mutable std::atomic<bool> busy{ false };
		// The thread tag (Object::thread_tag) of the first thread that used
		// the list, 0 before; and whether another thread has used it since
		// (a KLInstanceListHold::Sharing).
		mutable std::atomic<uint32_t> home{ 0 };
		mutable std::atomic<uint8_t> sharing{ 0 };
		Region *regions = nullptr;
		uint32_t capacity = 0; // records; 0 or a power of two
		uint32_t used = 0; // records holding owners
		// The record found last, where the next owner made (or let go)
		// most likely lies; 0 after the records moved (a guess like any).
		uint32_t last = 0;
		Vector<const Object *> extra;
		std::atomic<int> count{ 0 };

		// The record of p_key, or the free one where it would go; the
		// table has one (capacity is not 0).
		uint32_t _find(uintptr_t p_key) const;
		// The record of p_key, made when missing (the table grown as
		// needed), now the last one found; null, reported, when the memory
		// runs out.
		Region *_record_for(uintptr_t p_key);
		// The table, capacity p_capacity (0: none), the records kept;
		// false, with nothing changed, when the memory runs out.
		bool _resize(uint32_t p_capacity);
		// Frees record p_index, which holds no owner now.
		void _free_record(uint32_t p_index);

	public:
		void add(KLInstance *p_instance);
		void remove(KLInstance *p_instance);
		int size() const { return count.load(std::memory_order_acquire); }
		// p_owner is listed and its script instance now is a counted one of
		// p_script: read under the hold, so the owner stays meanwhile.
		bool has_current(const Object *p_owner, const RIVoduda *p_script) const;

		InstanceList() {}
		~InstanceList();
		InstanceList(const InstanceList &) = delete;
		InstanceList &operator=(const InstanceList &) = delete;
	} instances;
	// A count of what still runs or holds this script's code or member
	// layout besides its own instances, each refusing a reload as they do.
	class UseCount {
		std::atomic<int> count{ 0 };

	public:
		void add() { count.fetch_add(1, std::memory_order_acq_rel); }
		void remove() { count.fetch_sub(1, std::memory_order_acq_rel); }
		int size() const { return count.load(std::memory_order_acquire); }
	};
	// Live instances of the scripts that extend this one, at any depth
	// (inner classes of other files among them): their slots follow this
	// script's layout, and this script's code runs on them.
	UseCount derived_instances;
	// Calls of this script's functions with no instance running now (a
	// static function called on the script, by name, from code, through a
	// funcref or a signal): counted around the call (RIVoduda::call).
	UseCount running_calls;
	// Yield states of this script's functions not spent yet (waiting, or
	// being resumed), which hold the function record they resume.
	UseCount yield_states;
	String source;
	String path; // error reports; inner scripts carry their file's
	String name; // inner class name; empty for a file's top class

public:
	// Script path used in error reports; may be empty (built-in).
	const String &get_script_path() const { return path; }

	RIVoduda() { _static_ref = this; }
	// Moves the code epoch on: call sites may remember this script's functions.
	~RIVoduda() override;

	// ---- script: resource operations ----
protected:
	// Constants (inner scripts included) up the chain, then the source text.
	bool _get(const StringName &p_name, Variant &r_ret) const;
	// The source text: stored, then compiled.
	bool _set(const StringName &p_name, const Variant &p_value);
	// The source text is the one stored property.
	void _get_property_list(List<PropertyInfo> *p_properties) const;
	static void _bind_methods();

	// A new instance attached to p_owner, its initializer run with the
	// arguments; null (owner left without an instance) when that fails.
	// p_owner_value: the caller's value of the owner, which nothing changes
	// while the initializer runs: its self is that value (KLFunction::_call).
	KLInstance *_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_reference, void *p_room = nullptr, const Variant *p_owner_value = nullptr);
	// _create_instance's first half: an instance in p_block (the owner's
	// own room when p_in_place) attached to p_owner, its initializer not
	// run yet; null when the owner refuses it.
	KLInstance *_attach_instance(void *p_block, Object *p_owner, bool p_is_reference, bool p_in_place);
	// The bytes of an instance of this script with its member slots.
	size_t _instance_bytes() const;
	// The first script up the chain (this one or a base) whose base
	// recompiled with other members since it compiled against it; null
	// when none.
	const RIVoduda *_stale_base() const;
	// Reports why the script makes no instance and answers true: a stale
	// base (_stale_base) or more members than an instance holds; false
	// when neither. Out of _attach_instance's way.
	__attribute__((noinline, cold)) bool _refuses_instances() const;
	// Gives p_script and all its inner scripts, at every depth, p_path, and
	// marks them valid: they compiled with the file.
	void _set_subclass_path(Ref<RIVoduda> &p_script, const String &p_path);
	// Compiles the tree p_parser holds into the tables; p_func names the
	// operation in the reports, p_debugger hands a failure to the debugger.
	Error _compile_parsed(class KLParser &p_parser, const char *p_func, bool p_debugger);

public:
	// _create_instance's second half: the initializer run on p_instance,
	// attached already; null (the owner left without an instance) when the
	// call fails.
	KLInstance *_create_instance(KLInstance *p_instance, const Variant **p_args, int p_argcount, const Variant *p_owner_value);
	// The engine class at the root of the chain is a plain Reference (or
	// none): _new makes it with room for the instance past it.
	bool _makes_plain_reference() const;
	// _new's first half for such a script that compiled: the new
	// Reference, held by r_result, with this script's instance attached;
	// null (r_result Nil) when that fails. The interpreter runs the
	// initializer in its own loop after it.
	KLInstance *_new_plain_begin(Variant &r_result);
	// The script method "new": a new object running this script, or Nil.
	Variant _new(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// Valid, or any non-tool script while scripting is switched off.
	bool can_instance() const override;
	// The engine class at the root of the chain; empty when none.
	StringName get_instance_base_type() const override;
	// An instance for an existing object, its initializer run without
	// arguments; null for an owner of another engine class.
	ScriptInstance *instance_create(Object *p_this) override;
	// p_this's script instance is a live one this script made.
	bool instance_has(const Object *p_this) const override;
	bool has_source_code() const override;
	String get_source_code() const override;
	// Replaces the text when it differs; compiles nothing.
	void set_source_code(const String &p_code) override;
	// Compiles the source text; refused while anything uses the code or
	// the layout: instances of this script or of one extending it, a call
	// of one of its functions with no instance, a yield state of one.
	Error reload() override;
	bool is_tool() const override;
	// Always empty.
	String get_node_type() const override;
	// The language singleton.
	ScriptLanguage *get_language() const override;
	// Nothing to update: exports are read from the tables when asked.
	void update_exports() override {}

	// Runs a function of the chain without an instance; other names reach
	// the bound methods ("new").
	using Object::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;

	// Reads the source text of a file; compiles nothing.
	Error load_source_code(const String &p_path);
	// Reads a compiled token file (".kle": encrypted) and compiles it.
	Error load_byte_code(const String &p_path);
	void set_script_path(const String &p_path) { path = p_path; }
	// The script this one extends; null when none.
	Ref<RIVoduda> get_base() const { return base; }
	// Whether the last compilation succeeded.
	bool is_valid() const { return valid; }

	// The stamp of the member layout the script has now (see layout_stamp).
	uint32_t get_layout_stamp() const { return layout_stamp.load(std::memory_order_relaxed); }
	// Members of the whole chain with their slots.
	const Map<StringName, MemberInfo> &debug_get_member_indices() const { return member_indices; }
	// Functions of this script itself by name.
	const Map<StringName, KLFunction> &debug_get_member_functions() const { return member_functions; }
	// Name of the member in slot p_idx; "<error>" when none has it.
	StringName debug_get_member_by_index(int p_idx) const;
	// Nothing changes: false.
	bool _update_exports() { return false; }
	// ---- end script ----
};

// The steps instance_has's look-ups took on this thread: the records they
// probed and the objects they read. The tests count them to show that a
// question costs the same whatever else lives.
uint64_t kl_instance_look_up_steps();

#endif // VARLO_MODULES_RIVODUDA_KL_SCRIPT_RESOURCE_H
