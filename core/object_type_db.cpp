/*************************************************************************/
/*  object_type_db.cpp                                                   */
/*************************************************************************/
#include "core/object_type_db.h"

#include "core/print_string.h"

#include <atomic>
#include <string.h>

// OBJTYPE_LOCK holds the global lock, then the registry lock, for the rest
// of the scope: for changes, and for look-ups that report, make names or
// create objects. OBJTYPE_READ_LOCK holds the registry lock alone: for plain
// look-ups that take no other lock inside it (see the header's lock order).
// A null lock (before init) locks nothing.
#define OBJTYPE_LOCK RegistryLock _registry_lock_
#define OBJTYPE_READ_LOCK MutexLock _mutex_lock_(lock)

Mutex *ObjectTypeDB::lock = nullptr;
HashMap<StringName, ObjectTypeDB::TypeInfo, StringNameHasher> ObjectTypeDB::types;
HashMap<StringName, StringName, StringNameHasher> ObjectTypeDB::resource_base_extensions;
HashMap<StringName, StringName, StringNameHasher> ObjectTypeDB::compat_types;
Vector<StringName *> ObjectTypeDB::type_name_caches;

/* ---------------------------------------------------------------------- */
/*  Method look-up cache                                                  */
/* ---------------------------------------------------------------------- */

// get_method runs on every dynamic call, and the registry lock alone costs
// about as much as the two hash look-ups behind it. Each thread therefore
// keeps a small direct-mapped cache of answers (nulls included), tagged with
// the generation of the method tables they were read from. Every change that
// can alter an answer (a new class, a new binder, cleanup) raises the
// generation while it holds the lock, which invalidates every cached answer
// at once: a reader that sees the new generation misses, and its locked
// look-up waits for the change to finish. A cache entry is tagged with the
// generation read *before* its locked look-up, so an answer that raced with
// a change is stale at once.
//
// The entries are plain data, so a hit reads thread-local memory directly
// (no per-access initialisation check) and compares name identities. The
// names they stand for are held by a second, ordinary thread-local array
// that only misses touch, so an identity match is never a recycled name
// entry; binders live until cleanup.
//
// That array dies with its thread's thread-locals, which for the main
// thread may come before the engine's teardown (one run from an atexit
// handler, after main returned). So its release happens once, whichever
// comes first: its destructor lets the names go, empties the entries and
// marks the thread's cache gone, after which the thread's look-ups are
// answered uncached and cleanup leaves the dead array alone; a cleanup that
// comes first empties it, and the destructor then finds nothing to let go.
// Cleanup touches only its own thread's cache: another thread's is that
// thread's to read and to let go as it ends.

std::atomic<uint32_t> ObjectTypeDB::method_generation(1);

enum {
	METHOD_CACHE_SIZE = 64 // power of two
};

struct MethodCacheEntry {
	const void *type; // identity of the class name
	const void *name; // identity of the method name
	MethodBind *bind;
	uint32_t generation; // 0: empty
};

static thread_local MethodCacheEntry method_cache[METHOD_CACHE_SIZE];

// Where a thread's cache is in its life. Plain data too, so it is still
// there to read once the thread's other thread-locals have died.
enum MethodCacheLife : uint8_t {
	METHOD_CACHE_UNUSED, // the names below not made yet
	METHOD_CACHE_LIVE,
	METHOD_CACHE_GONE, // the names below destroyed: no entry is kept
};

static thread_local uint8_t method_cache_life = METHOD_CACHE_UNUSED;

// What keeps the cached identities alive, slot for slot.
struct MethodCacheNames {
	StringName type[METHOD_CACHE_SIZE];
	StringName name[METHOD_CACHE_SIZE];

	// Lets the names go now, not by the members' destructors, so that
	// nothing is left for anyone to let go again; the entries, which no
	// name keeps unique any more, go with them.
	void release() {
		for (int i = 0; i < METHOD_CACHE_SIZE; i++) {
			method_cache[i] = MethodCacheEntry();
			type[i] = StringName();
			name[i] = StringName();
		}
	}
	~MethodCacheNames() {
		release();
		method_cache_life = METHOD_CACHE_GONE;
	}
};

static thread_local MethodCacheNames method_cache_names;

void ObjectTypeDB::_method_tables_changed() {
	method_generation.fetch_add(1, std::memory_order_release);
}

/* ---------------------------------------------------------------------- */
/*  Property name filter                                                  */
/* ---------------------------------------------------------------------- */

// Object::get and Object::set ask the registry first for every name, and
// most names they are given belong to no class at all: settings of the
// project store, script variables, keyed values. The filter holds the
// identity of every name that some class declares as a property or an
// integer constant, so those questions are answered without the lock or a
// walk along the class chain. A name's identity is unique while the
// registry keeps the name (as a map key) and the registry keeps every name
// until cleanup, so an identity never stands for two names.
//
// Open addressing with linear probing over atomic slots: the one writer
// (the registry lock holder) fills a slot with a release store, readers
// probe without a lock. A full table is copied into one twice its size and
// the new one is published; the old stays readable (a reader may still be
// in it) and is freed at cleanup with the rest. Doubling keeps all the old
// tables together no larger than the current one. No table (before the
// first declaration, or after a failed allocation switched the filter off)
// makes every name a candidate, which only costs the locked look-up.

struct PropertyNameTable {
	uint32_t mask = 0; // slot count - 1; fixed once published
	uint32_t count = 0; // filled slots; the writer's alone
	PropertyNameTable *retired_next = nullptr; // chain of replaced tables
	std::atomic<const void *> *slots = nullptr;
};

static std::atomic<PropertyNameTable *> property_name_table(nullptr);
// Under the registry lock: replaced tables, and whether the filter gave up.
static PropertyNameTable *property_name_retired = nullptr;
static bool property_name_filter_off = false;

static inline uint32_t property_name_slot(const void *p_identity, uint32_t p_mask) {
	// Name entries are heap blocks: the low bits carry no information.
	return (uint32_t)((((uintptr_t)p_identity >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & p_mask;
}

static bool property_name_listed(const PropertyNameTable *p_table, const void *p_identity) {
	for (uint32_t i = property_name_slot(p_identity, p_table->mask);; i = (i + 1) & p_table->mask) {
		const void *in_slot = p_table->slots[i].load(std::memory_order_relaxed);
		if (in_slot == p_identity)
			return true;
		if (!in_slot)
			return false; // never full: every probe meets a gap
	}
}

static void property_name_place(PropertyNameTable *p_table, const void *p_identity) {
	uint32_t i = property_name_slot(p_identity, p_table->mask);
	while (p_table->slots[i].load(std::memory_order_relaxed))
		i = (i + 1) & p_table->mask;
	p_table->slots[i].store(p_identity, std::memory_order_release);
	p_table->count++;
}

static PropertyNameTable *property_name_table_make(uint32_t p_capacity) {
	PropertyNameTable *table = memnew(PropertyNameTable);
	if (!table)
		return nullptr;
	table->slots = memnew_arr(std::atomic<const void *>, p_capacity);
	if (!table->slots) {
		memdelete(table);
		return nullptr;
	}
	for (uint32_t i = 0; i < p_capacity; i++)
		table->slots[i].store(nullptr, std::memory_order_relaxed);
	table->mask = p_capacity - 1;
	return table;
}

static void property_name_tables_free() {
	PropertyNameTable *table = property_name_table.exchange(nullptr, std::memory_order_acq_rel);
	if (table) {
		table->retired_next = property_name_retired;
		property_name_retired = table;
	}
	while (property_name_retired) {
		PropertyNameTable *next = property_name_retired->retired_next;
		memdelete_arr(property_name_retired->slots);
		memdelete(property_name_retired);
		property_name_retired = next;
	}
	property_name_filter_off = false;
}

void ObjectTypeDB::_declare_property_name(const StringName &p_name) {
	const void *identity = p_name.data_unique_pointer();
	if (!identity || property_name_filter_off)
		return; // the empty name is always a candidate (_may_declare_property)
	PropertyNameTable *table = property_name_table.load(std::memory_order_relaxed);
	if (table && property_name_listed(table, identity))
		return;

	// At most a quarter full: a name that is not there (the common question)
	// is then ruled out after 1.4 slots on average, and every probe ends at
	// a gap.
	if (!table || (table->count + 1) * 4 > table->mask + 1) {
		PropertyNameTable *grown = nullptr;
		if (!table || table->mask < 0x10000000u)
			grown = property_name_table_make(table ? (table->mask + 1) * 2 : 64);
		if (grown && table) {
			for (uint32_t i = 0; i <= table->mask; i++) {
				const void *in_slot = table->slots[i].load(std::memory_order_relaxed);
				if (in_slot)
					property_name_place(grown, in_slot);
			}
		}
		// Readers may still be probing the old table: it is freed at cleanup.
		property_name_table.store(grown, std::memory_order_release);
		if (table) {
			table->retired_next = property_name_retired;
			property_name_retired = table;
		}
		// Without a complete table no name can be ruled out any more.
		property_name_filter_off = !grown;
		ERR_FAIL_COND(!grown);
		table = grown;
	}
	property_name_place(table, identity);
}

bool ObjectTypeDB::_may_declare_property(const StringName &p_name) {
	const void *identity = p_name.data_unique_pointer();
	const PropertyNameTable *table = property_name_table.load(std::memory_order_acquire);
	if (!identity || !table)
		return true;
	return property_name_listed(table, identity);
}

/* ---------------------------------------------------------------------- */
/*  Registry                                                              */
/* ---------------------------------------------------------------------- */

ObjectTypeDB::RegistryLock::RegistryLock() {
	_registry_lock();
}

ObjectTypeDB::RegistryLock::~RegistryLock() {
	_registry_unlock();
}

void ObjectTypeDB::_registry_lock() {
	_global_lock();
	if (lock)
		lock->lock();
}

void ObjectTypeDB::_registry_unlock() {
	if (lock)
		lock->unlock();
	_global_unlock();
}

void ObjectTypeDB::init() {
	lock = Mutex::create(true);
}

void ObjectTypeDB::cleanup() {
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}

	const StringName *k = nullptr;
	while ((k = types.next(k))) {
		TypeInfo &ti = types[*k];
		const StringName *m = nullptr;
		while ((m = ti.method_map.next(m)))
			memdelete(ti.method_map[*m]);
	}
	types.clear();
	resource_base_extensions.clear();
	compat_types.clear();
	for (int i = 0; i < type_name_caches.size(); i++)
		*type_name_caches[i] = StringName();
	type_name_caches.clear();
	property_name_tables_free();

	_method_tables_changed();
	// Shut-down runs on this thread: let go of its cached names before the
	// name table is cleaned up, unless they went with the thread's
	// thread-locals already (other threads drop theirs when they end).
	if (method_cache_life == METHOD_CACHE_LIVE)
		method_cache_names.release();
}

void ObjectTypeDB::_keep_type_name(StringName *p_cache, const StringName &p_name) {
	OBJTYPE_LOCK;
	*p_cache = p_name;
	type_name_caches.push_back(p_cache);
}

void ObjectTypeDB::_add_type2(const StringName &p_type, const StringName &p_inherits) {
	OBJTYPE_LOCK;

	StringName name = p_type;
	ERR_FAIL_COND(types.has(name));

	types[name] = TypeInfo();
	TypeInfo &ti = types[name];
	ti.name = name;
	ti.inherits = p_inherits;
	_method_tables_changed(); // answers for this name were "no class"

	// A root has an empty parent name (the interned "" counts as empty).
	if (ti.inherits) {
		ERR_FAIL_COND(!types.has(ti.inherits)); // the record stays, unlinked
		ti.inherits_ptr = &types[ti.inherits];
	} else {
		ti.inherits_ptr = nullptr;
	}
}

bool ObjectTypeDB::type_exists(const String &p_type) {
	OBJTYPE_LOCK;
	return types.has(p_type);
}

String ObjectTypeDB::type_inherits_from(const String &p_type) {
	OBJTYPE_LOCK;
	TypeInfo *ti = types.getptr(p_type);
	ERR_FAIL_COND_V(!ti, "");
	return ti->inherits;
}

bool ObjectTypeDB::is_type(const String &p_type, const String &p_inherits) {
	OBJTYPE_LOCK;

	// Parent names are free text (a record may name a parent registered
	// later), so names can form a cycle; a walk longer than the number of
	// records must be in one and cannot reach p_inherits.
	int steps_left = types.size() + 1;
	String inherits = p_type;
	while (inherits != "" && steps_left-- >= 0) {
		if (inherits == p_inherits)
			return true;
		inherits = type_inherits_from(inherits);
	}
	return false;
}

void ObjectTypeDB::get_type_list(List<String> *p_types) {
	OBJTYPE_LOCK;
	const StringName *k = nullptr;
	while ((k = types.next(k)))
		p_types->push_back(*k);
	p_types->sort();
}

void ObjectTypeDB::get_inheriters_from(const String &p_type, List<String> *p_types) {
	OBJTYPE_LOCK;
	const StringName *k = nullptr;
	while ((k = types.next(k))) {
		String name = *k;
		if (name != p_type && is_type(name, p_type))
			p_types->push_back(name);
	}
}

/* ---------------------------------------------------------------------- */
/*  Instancing                                                            */
/* ---------------------------------------------------------------------- */

Object *ObjectTypeDB::instance(const String &p_type) {
	TypeInfo *ti;
	{
		OBJTYPE_LOCK;
		StringName type = p_type;
		ti = types.getptr(type);
		if (!ti || ti->disabled || !ti->creation_func) {
			const StringName *fallback = compat_types.getptr(type);
			if (fallback)
				ti = types.getptr(*fallback);
		}
		ERR_FAIL_COND_V(!ti, __null);
		ERR_FAIL_COND_V(ti->disabled, __null);
		ERR_FAIL_COND_V(!ti->creation_func, __null);
	}
	// Constructors run without the registry lock.
	return ti->creation_func();
}

bool ObjectTypeDB::can_instance(const String &p_type) {
	OBJTYPE_LOCK;
	TypeInfo *ti = types.getptr(p_type);
	ERR_FAIL_COND_V(!ti, false);
	return !ti->disabled && ti->creation_func != nullptr;
}

void ObjectTypeDB::set_type_enabled(StringName p_type, bool p_enable) {
	OBJTYPE_LOCK;
	ERR_FAIL_COND(!types.has(p_type));
	types[p_type].disabled = !p_enable;
}

bool ObjectTypeDB::is_type_enabled(StringName p_type) {
	OBJTYPE_LOCK;
	TypeInfo *ti = types.getptr(p_type);
	if (!ti || !ti->creation_func) {
		// Unlike instance, a disabled class with a creation function is not
		// redirected: it answers for itself.
		const StringName *fallback = compat_types.getptr(p_type);
		if (fallback)
			ti = types.getptr(*fallback);
	}
	ERR_FAIL_COND_V(!ti, false);
	return !ti->disabled;
}

void ObjectTypeDB::add_compatibility_type(const StringName &p_type, const StringName &p_fallback) {
	OBJTYPE_LOCK;
	compat_types[p_type] = p_fallback;
}

StringName ObjectTypeDB::get_category(const StringName &p_node) {
	OBJTYPE_LOCK;
	ERR_FAIL_COND_V(!types.has(p_node), StringName());
	return StringName();
}

/* ---------------------------------------------------------------------- */
/*  Methods                                                               */
/* ---------------------------------------------------------------------- */

MethodBind *ObjectTypeDB::bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const char *method_name, const Variant **p_defs, int p_defcount) {
	// "get_ref:Object" binds get_ref: the return-type note is dropped. A
	// plain name is interned from the static text without a copy.
	StringName mdname;
	const char *colon = strchr(method_name, ':');
	if (colon)
		mdname = String(method_name).substr(0, colon - method_name);
	else
		mdname = _scs_create(method_name);

	OBJTYPE_LOCK;
	ERR_FAIL_COND_V(!p_bind, __null);
	p_bind->set_name(mdname);

	String instance_type = p_bind->get_instance_type();
	TypeInfo *type = types.getptr(instance_type);
	if (!type) {
		print_line("couldn't bind method " + String(mdname) + " for instance: " + instance_type);
		memdelete(p_bind);
		ERR_FAIL_COND_V(!type, __null);
	}

	// Only this class is checked: a derived class may rebind an ancestor's
	// name, and look-ups then find its own binder first.
	if (type->method_map.has(mdname)) {
		memdelete(p_bind);
		ERR_FAIL_V(__null);
	}
	type->method_map[mdname] = p_bind;
	_method_tables_changed();

	// Defaults arrive in parameter order and are stored last parameter first.
	Vector<Variant> defvals;
	defvals.resize(p_defcount);
	for (int i = 0; i < p_defcount; i++)
		defvals.set(i, *p_defs[p_defcount - i - 1]);

	p_bind->set_default_arguments(defvals);
	p_bind->set_hint_flags(p_flags);
	return p_bind;
}

MethodBind *ObjectTypeDB::_get_method_locked(const StringName &p_type, const StringName &p_name) {
	OBJTYPE_READ_LOCK;
	TypeInfo *type = types.getptr(p_type);
	while (type) {
		MethodBind **method = type->method_map.getptr(p_name);
		if (method && *method)
			return *method;
		type = type->inherits_ptr;
	}
	return nullptr;
}

MethodBind *ObjectTypeDB::get_method(const StringName &p_type, const StringName &p_name) {
	uint32_t generation = method_generation.load(std::memory_order_acquire);
	// The slot comes from the two identities themselves: no load from the
	// name entries on the way to a hit.
	const void *type_id = p_type.data_unique_pointer();
	const void *name_id = p_name.data_unique_pointer();
	const uint32_t slot = (uint32_t)(((uintptr_t)type_id >> 4) * 31 + ((uintptr_t)name_id >> 4)) & (METHOD_CACHE_SIZE - 1);
	MethodCacheEntry &entry = method_cache[slot];
	if (entry.generation == generation && entry.type == type_id && entry.name == name_id)
		return entry.bind;

	MethodBind *bind = _get_method_locked(p_type, p_name);
	if (unlikely(method_cache_life != METHOD_CACHE_LIVE)) {
		// Nothing would keep an entry's names: answered uncached.
		if (method_cache_life == METHOD_CACHE_GONE)
			return bind;
		method_cache_life = METHOD_CACHE_LIVE; // the names are made below
	}
	MethodCacheNames &names = method_cache_names;
	names.type[slot] = p_type;
	names.name[slot] = p_name;
	entry.type = type_id;
	entry.name = name_id;
	entry.bind = bind;
	entry.generation = generation;
	return bind;
}

bool ObjectTypeDB::has_method(const StringName &p_type, const StringName &p_method, bool p_no_inheritance) {
	OBJTYPE_READ_LOCK;
	TypeInfo *type = types.getptr(p_type);
	while (type) {
		if (type->method_map.has(p_method))
			return true;
		if (p_no_inheritance)
			return false;
		type = type->inherits_ptr;
	}
	return false;
}

void ObjectTypeDB::get_method_list(const StringName &p_type, List<MethodInfo> *p_methods, bool p_no_inheritance) {
	OBJTYPE_LOCK;
	TypeInfo *type = types.getptr(p_type);
	while (type) {
		if (!type->disabled) {
			const StringName *k = nullptr;
			while ((k = type->method_map.next(k)))
				p_methods->push_back(MethodInfo(String(type->method_map[*k]->get_name())));
		}
		if (p_no_inheritance)
			break;
		type = type->inherits_ptr;
	}
}

void ObjectTypeDB::set_method_flags(const StringName &p_type, const StringName &p_method, int p_flags) {
	OBJTYPE_LOCK;
	TypeInfo *check = types.getptr(p_type);
	ERR_FAIL_COND(!check);
	ERR_FAIL_COND(!check->method_map.has(p_method));
	check->method_map[p_method]->set_hint_flags(p_flags);
}

void ObjectTypeDB::add_virtual_method(const StringName &p_type, const MethodInfo &p_method, bool p_virtual) {
	OBJTYPE_LOCK;
	ERR_FAIL_COND(!types.has(p_type));
}

void ObjectTypeDB::get_virtual_methods(const StringName &p_type, List<MethodInfo> *p_methods, bool p_no_inheritance) {
	OBJTYPE_LOCK;
	ERR_FAIL_COND(!types.has(p_type));
}

/* ---------------------------------------------------------------------- */
/*  Properties                                                            */
/* ---------------------------------------------------------------------- */

void ObjectTypeDB::add_property(const StringName &p_type, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index) {
	OBJTYPE_LOCK;
	TypeInfo *type = types.getptr(p_type);
	ERR_FAIL_COND(!type);

	// Looked up once now, so that setting or reading the property later
	// calls the binder directly instead of searching by name.
	MethodBind *mb_set = nullptr;
	if (p_setter)
		mb_set = get_method(p_type, p_setter);
	MethodBind *mb_get = nullptr;
	if (p_getter)
		mb_get = get_method(p_type, p_getter);

	type->property_list.push_back(p_pinfo);

	StringName name = p_pinfo.name;
	_declare_property_name(name);
	PropertySetGet psg;
	psg.index = p_index;
	psg.setter = p_setter;
	psg.getter = p_getter;
	psg._setptr = mb_set;
	psg._getptr = mb_get;
	type->property_setget[name] = psg;
}

void ObjectTypeDB::get_property_list(const StringName &p_type, List<PropertyInfo> *p_list, bool p_no_inheritance) {
	OBJTYPE_READ_LOCK;
	TypeInfo *type = types.getptr(p_type);
	while (type) {
		for (const List<PropertyInfo>::Element *E = type->property_list.front(); E; E = E->next())
			p_list->push_back(E->get());
		if (p_no_inheritance)
			break;
		type = type->inherits_ptr;
	}
}

bool ObjectTypeDB::_find_property(const StringName &p_type, const StringName &p_property, bool p_constants, PropertySetGet &r_setget, int &r_constant, bool &r_is_constant) {
	OBJTYPE_READ_LOCK;
	TypeInfo *type = types.getptr(p_type);
	while (type) {
		// At one level a property wins over a constant of the same name.
		const PropertySetGet *psg = type->property_setget.getptr(p_property);
		if (psg) {
			r_setget = *psg;
			r_is_constant = false;
			return true;
		}
		if (p_constants) {
			const int *c = type->constant_map.getptr(p_property);
			if (c) {
				r_constant = *c;
				r_is_constant = true;
				return true;
			}
		}
		type = type->inherits_ptr;
	}
	return false;
}

bool ObjectTypeDB::set_property(Object *p_object, const StringName &p_property, const Variant &p_value) {
	// Most names asked here are no property: they leave before any set-up.
	return _may_declare_property(p_property) && _set_declared_property(p_object, p_property, p_value);
}

bool ObjectTypeDB::_set_declared_property(Object *p_object, const StringName &p_property, const Variant &p_value) {
	// Found under the lock; the setter runs without it.
	PropertySetGet psg;
	int constant = 0;
	bool is_constant = false;
	if (!_find_property(p_object->get_type_name(), p_property, false, psg, constant, is_constant))
		return false;
	if (!psg.setter)
		return true; // read-only: taken, nothing done

	// The result and the call error are dropped.
	Variant::CallError ce;
	if (psg.index >= 0) {
		Variant index = psg.index;
		const Variant *arg[2] = { &index, &p_value };
		p_object->call(psg.setter, arg, 2, ce);
	} else {
		const Variant *arg[1] = { &p_value };
		if (psg._setptr)
			psg._setptr->call(p_object, arg, 1, ce);
		else
			p_object->call(psg.setter, arg, 1, ce);
	}
	return true;
}

bool ObjectTypeDB::get_property(Object *p_object, const StringName &p_property, Variant &r_value) {
	return _may_declare_property(p_property) && _get_declared_property(p_object, p_property, r_value);
}

bool ObjectTypeDB::_get_declared_property(Object *p_object, const StringName &p_property, Variant &r_value) {
	// Found under the lock; the getter runs without it.
	PropertySetGet psg;
	int constant = 0;
	bool is_constant = false;
	if (!_find_property(p_object->get_type_name(), p_property, true, psg, constant, is_constant))
		return false;
	if (is_constant) {
		r_value = constant;
		return true;
	}
	if (!psg.getter)
		return true; // write-only: taken, r_value untouched

	Variant::CallError ce;
	if (psg.index >= 0) {
		Variant index = psg.index;
		const Variant *arg[1] = { &index };
		r_value = p_object->call(psg.getter, arg, 1, ce);
	} else if (psg._getptr) {
		r_value = psg._getptr->call(p_object, nullptr, 0, ce);
	} else {
		r_value = p_object->call(psg.getter, nullptr, 0, ce);
	}
	return true;
}

/* ---------------------------------------------------------------------- */
/*  Signals and constants                                                 */
/* ---------------------------------------------------------------------- */

void ObjectTypeDB::add_signal(const StringName &p_type, const MethodInfo &p_signal) {
	OBJTYPE_LOCK;
	TypeInfo *type = types.getptr(p_type);
	ERR_FAIL_COND(!type);
	type->signal_map[p_signal.name] = p_signal;
}

bool ObjectTypeDB::has_signal(const StringName &p_type, const StringName &p_signal) {
	OBJTYPE_READ_LOCK;
	TypeInfo *type = types.getptr(p_type);
	while (type) {
		if (type->signal_map.has(p_signal))
			return true;
		type = type->inherits_ptr;
	}
	return false;
}

void ObjectTypeDB::get_signal_list(const StringName &p_type, List<MethodInfo> *p_signals, bool p_no_inheritance) {
	OBJTYPE_LOCK;
	TypeInfo *type = types.getptr(p_type);
	ERR_FAIL_COND(!type);
	while (type) {
		const StringName *k = nullptr;
		while ((k = type->signal_map.next(k)))
			p_signals->push_back(type->signal_map[*k]);
		if (p_no_inheritance)
			break;
		type = type->inherits_ptr;
	}
}

void ObjectTypeDB::bind_integer_constant(const StringName &p_type, const StringName &p_name, int p_constant) {
	OBJTYPE_LOCK;
	TypeInfo *type = types.getptr(p_type);
	ERR_FAIL_COND(!type);
	if (type->constant_map.has(p_name)) {
		ERR_FAIL(); // the first value stays
	}
	type->constant_map[p_name] = p_constant;
	_declare_property_name(p_name);
}

void ObjectTypeDB::get_integer_constant_list(const StringName &p_type, List<String> *p_constants, bool p_no_inheritance) {
	OBJTYPE_LOCK;
	TypeInfo *type = types.getptr(p_type);
	while (type) {
		const StringName *k = nullptr;
		while ((k = type->constant_map.next(k)))
			p_constants->push_back(*k);
		if (p_no_inheritance)
			break;
		type = type->inherits_ptr;
	}
}

int ObjectTypeDB::get_integer_constant(const StringName &p_type, const StringName &p_name, bool *p_success) {
	OBJTYPE_LOCK;
	TypeInfo *type = types.getptr(p_type);
	while (type) {
		const int *c = type->constant_map.getptr(p_name);
		if (c) {
			if (p_success)
				*p_success = true;
			return *c;
		}
		type = type->inherits_ptr;
	}
	if (p_success)
		*p_success = false;
	return 0;
}

/* ---------------------------------------------------------------------- */
/*  Resource extensions                                                   */
/* ---------------------------------------------------------------------- */

void ObjectTypeDB::add_resource_base_extension(const StringName &p_extension, const StringName &p_type) {
	OBJTYPE_LOCK;
	if (resource_base_extensions.has(p_extension))
		return;
	resource_base_extensions[p_extension] = p_type;
}

void ObjectTypeDB::get_resource_base_extensions(List<String> *p_extensions) {
	OBJTYPE_LOCK;
	const StringName *k = nullptr;
	while ((k = resource_base_extensions.next(k)))
		p_extensions->push_back(*k);
}

void ObjectTypeDB::get_extensions_for_type(const StringName &p_type, List<String> *p_extensions) {
	OBJTYPE_LOCK;
	const StringName *k = nullptr;
	while ((k = resource_base_extensions.next(k))) {
		StringName owner = resource_base_extensions[*k];
		if (is_type(owner, p_type))
			p_extensions->push_back(*k);
	}
}
