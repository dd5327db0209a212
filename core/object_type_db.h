/*************************************************************************/
/*  object_type_db.h                                                     */
/*************************************************************************/
#ifndef VARLO_CORE_OBJECT_TYPE_DB_H
#define VARLO_CORE_OBJECT_TYPE_DB_H

// ObjectTypeDB: the process-wide registry of engine classes.
//
// Every class derived from Object enters it once, under its name and its
// parent's name, before it is used by name: through register_type (instanced
// with its plain constructor), register_create_type (through T::create()),
// register_virtual_type (never instanced by name), or implicitly when the
// first object of the class is made (initialize_type, no creation function).
// Registering a class registers its ancestors first.
//
// A class record (TypeInfo) holds only what the class itself declares:
// bound methods, integer constants, signals and properties with their
// setter and getter. Inherited members are found by walking inherits_ptr,
// the most derived declaration winning. Records are never removed before
// cleanup(), and each map entry is allocated by itself, so TypeInfo and
// MethodBind pointers stay valid while further classes are added.
//
// Locks: `lock` is a recursive mutex, null until init(); while it is null the
// locked operations run unlocked. Classes may register on any thread (the
// first object of a class registers it), so every change and every look-up
// holds `lock`. The lock order is fixed: `lock` is only ever taken with the
// global lock already held (RegistryLock takes both), because registering
// makes StringNames, reports errors and creates objects, all of which take
// the global lock. Plain look-ups that do none of these (the hot ones:
// methods, signals, properties) take `lock` alone and never the global lock
// inside it, so they cannot close a cycle either. Nothing runs user code
// with `lock` held: property setters and getters are called after it is
// released (records and binders stay valid until cleanup). get_method
// answers from a per-thread cache that every change to the method tables
// invalidates (object_type_db.cpp), so a repeated dynamic call takes no lock;
// set_property and get_property rule out, without the lock, every name that
// no class declares as a property or constant.
//
// Index:
//   ObjectTypeDB::TypeInfo, PropertySetGet ... records
//   registry ..................... init/cleanup, registration templates, queries
//   instancing ................... instance, can_instance, enabled state, compat names
//   methods ...................... bind_method family, bind_native_method, look-ups
//   properties ................... add_property, set_property, get_property
//   signals and constants
//   resource extensions

#include "core/hash_map.h"
#include "core/list.h"
#include "core/method_bind.h"
#include "core/object.h"
#include "core/os/mutex.h"
#include "core/safe_refcount.h"
#include "core/string_db.h"
#include "core/ustring.h"

#include <atomic>

class ObjectTypeDB {
public:
	// The accessors of one registered property.
	struct PropertySetGet {
		int index = -1; // -1: ordinary; >= 0: passed as the accessors' first argument
		StringName setter; // empty: read-only
		StringName getter; // empty: cannot be read
		MethodBind *_setptr = nullptr; // found when the property was added; not owned
		MethodBind *_getptr = nullptr;
	};

	// The record of one class.
	struct TypeInfo {
		TypeInfo *inherits_ptr = nullptr; // parent's record; null for a root or a missing parent
		HashMap<StringName, MethodBind *, StringNameHasher> method_map; // owned binders
		HashMap<StringName, int, StringNameHasher> constant_map;
		HashMap<StringName, MethodInfo, StringNameHasher> signal_map;
		List<PropertyInfo> property_list; // declaration order
		HashMap<StringName, PropertySetGet, StringNameHasher> property_setget;
		StringName inherits; // parent's name; empty for Object
		StringName name;
		bool disabled = false; // switched off: not instanced, methods not listed
		Object *(*creation_func)() = nullptr; // null: cannot be instanced by name
	};

private:
	static std::atomic<uint32_t> method_generation; // see get_method_generation
	static Mutex *lock;
	static HashMap<StringName, TypeInfo, StringNameHasher> types;
	static HashMap<StringName, StringName, StringNameHasher> resource_base_extensions; // extension -> class
	static HashMap<StringName, StringName, StringNameHasher> compat_types; // asked -> used instead
	static Vector<StringName *> type_name_caches; // see _keep_type_name

	// Holds the global lock, then `lock`, while it lives.
	struct RegistryLock {
		RegistryLock();
		~RegistryLock();
	};

	// The accessors or (with p_constants) the constant p_property names for
	// class p_type or its nearest ancestor, copied out under the lock.
	static bool _find_property(const StringName &p_type, const StringName &p_property, bool p_constants, PropertySetGet &r_setget, int &r_constant, bool &r_is_constant);

	// Enters a property or constant name in the lock-free filter that lets
	// look-ups of other names skip the registry; with the lock held.
	static void _declare_property_name(const StringName &p_name);
	// False only when no class declares p_name as a property or a constant;
	// takes no lock (object_type_db.cpp).
	static bool _may_declare_property(const StringName &p_name);

	// set_property and get_property for a name the filter let through, kept
	// out of line so that the common early exit sets up nothing.
	static bool _set_declared_property(Object *p_object, const StringName &p_property, const Variant &p_value);
	static bool _get_declared_property(Object *p_object, const StringName &p_property, Variant &r_value);

	// get_method's walk along the class chain, under the lock.
	static MethodBind *_get_method_locked(const StringName &p_type, const StringName &p_name);
	// Marks every cached get_method answer stale; called after each change
	// that can alter one, with the lock held.
	static void _method_tables_changed();

	ObjectTypeDB() {}

public:
	/* ------------------------------------------------------------------ */
	/*  Registry                                                          */
	/* ------------------------------------------------------------------ */

	// Creates the registry lock.
	static void init();
	// Take and release what RegistryLock holds: for lazy registration
	// (Object::initialize_type), which cannot see this header.
	static void _registry_lock();
	static void _registry_unlock();
	// Deletes the lock, then every binder, then empties the three maps.
	static void cleanup();

	// Adds the record of p_type under parent p_inherits (empty for a root).
	// A duplicate is reported and ignored; a missing parent is reported and
	// the record stays without a parent link.
	static void _add_type2(const StringName &p_type, const StringName &p_inherits);
	// Sets a class's own copy of its name (Object::get_type_name gives new
	// objects a copy of it), which cleanup empties before the name table
	// ends. Under the registry's lock.
	static void _keep_type_name(StringName *p_cache, const StringName &p_name);

	// Adds T's record (called by T::initialize_type).
	template <class T>
	static void _add_type() { _add_type2(T::get_type_static(), T::get_parent_type_static()); }

	// Creation function of register_type.
	template <class T>
	static Object *creator() { return memnew(T); }

	// Creation function of register_create_type; may answer null.
	template <class T>
	static Object *_create_ptr_func() { return T::create(); }

	// Registers T (and its ancestors, and their members); T is instanced by
	// name with its plain constructor.
	template <class T>
	static void register_type() {
		RegistryLock registry_lock;
		T::initialize_type();
		T::register_custom_data_to_otdb();
		TypeInfo *t = types.getptr(T::get_type_static());
		ERR_FAIL_COND(!t);
		t->creation_func = &creator<T>;
	}

	// Registers an abstract T: known by name, never instanced by name.
	template <class T>
	static void register_virtual_type() {
		RegistryLock registry_lock;
		T::initialize_type();
		T::register_custom_data_to_otdb();
	}

	// Registers T, instanced by name through its static factory T::create().
	template <class T>
	static void register_create_type() {
		RegistryLock registry_lock;
		T::initialize_type();
		T::register_custom_data_to_otdb();
		TypeInfo *t = types.getptr(T::get_type_static());
		ERR_FAIL_COND(!t);
		t->creation_func = &_create_ptr_func<T>;
	}

	static bool type_exists(const String &p_type);
	// The parent's name; reported and "" for an unknown class.
	static String type_inherits_from(const String &p_type);
	// p_type is p_inherits or derives from it, walking parent names (a name is
	// always itself, registered or not; the empty name is nothing).
	static bool is_type(const String &p_type, const String &p_inherits);
	// Appends every class name, then sorts the whole list.
	static void get_type_list(List<String> *p_types);
	// Appends every class other than p_type that derives from it (map order).
	static void get_inheriters_from(const String &p_type, List<String> *p_types);

	/* ------------------------------------------------------------------ */
	/*  Instancing                                                        */
	/* ------------------------------------------------------------------ */

	// A new instance of p_type, or of its replacement name when p_type is
	// missing, disabled or abstract; null (reported) when that fails too.
	static Object *instance(const String &p_type);
	// Not disabled and has a creation function; replacements not consulted.
	static bool can_instance(const String &p_type);
	static void set_type_enabled(StringName p_type, bool p_enable);
	static bool is_type_enabled(StringName p_type);
	// p_fallback is instanced when p_type cannot be.
	static void add_compatibility_type(const StringName &p_type, const StringName &p_fallback);
	// Categories are not kept: always the empty name.
	static StringName get_category(const StringName &p_node);

	/* ------------------------------------------------------------------ */
	/*  Methods                                                           */
	/* ------------------------------------------------------------------ */

	// Enters p_bind (taking ownership) under method_name, cut at its first
	// ':'; p_defs are the defaults in parameter order, stored reversed.
	// Null, with p_bind deleted, when the class is unknown or already binds
	// that name.
	static MethodBind *bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const char *method_name, const Variant **p_defs, int p_defcount);

	// Binds p_method under p_name with 0 to 5 defaults for its last
	// parameters, written in parameter order.
	template <class M>
	static MethodBind *bind_method(const char *p_name, M p_method) {
		return bind_methodfi(METHOD_FLAGS_DEFAULT, create_method_bind(p_method), p_name, nullptr, 0);
	}
	template <class M>
	static MethodBind *bind_method(const char *p_name, M p_method, const Variant &p_def1) {
		const Variant *defs[1] = { &p_def1 };
		return bind_methodfi(METHOD_FLAGS_DEFAULT, create_method_bind(p_method), p_name, defs, 1);
	}
	template <class M>
	static MethodBind *bind_method(const char *p_name, M p_method, const Variant &p_def1, const Variant &p_def2) {
		const Variant *defs[2] = { &p_def1, &p_def2 };
		return bind_methodfi(METHOD_FLAGS_DEFAULT, create_method_bind(p_method), p_name, defs, 2);
	}
	template <class M>
	static MethodBind *bind_method(const char *p_name, M p_method, const Variant &p_def1, const Variant &p_def2, const Variant &p_def3) {
		const Variant *defs[3] = { &p_def1, &p_def2, &p_def3 };
		return bind_methodfi(METHOD_FLAGS_DEFAULT, create_method_bind(p_method), p_name, defs, 3);
	}
	template <class M>
	static MethodBind *bind_method(const char *p_name, M p_method, const Variant &p_def1, const Variant &p_def2, const Variant &p_def3, const Variant &p_def4) {
		const Variant *defs[4] = { &p_def1, &p_def2, &p_def3, &p_def4 };
		return bind_methodfi(METHOD_FLAGS_DEFAULT, create_method_bind(p_method), p_name, defs, 4);
	}
	template <class M>
	static MethodBind *bind_method(const char *p_name, M p_method, const Variant &p_def1, const Variant &p_def2, const Variant &p_def3, const Variant &p_def4, const Variant &p_def5) {
		const Variant *defs[5] = { &p_def1, &p_def2, &p_def3, &p_def4, &p_def5 };
		return bind_methodfi(METHOD_FLAGS_DEFAULT, create_method_bind(p_method), p_name, defs, 5);
	}

	// Binds a vararg method `Variant T::f(const Variant **, int, Variant::CallError &)`.
	// The defaults are kept in the order given and never applied; p_flags is
	// not applied (the binder keeps METHOD_FLAGS_DEFAULT).
	template <class M>
	static MethodBind *bind_native_method(uint32_t p_flags, const StringName &p_name, M p_method, const MethodInfo &p_info = MethodInfo(), const Vector<Variant> &p_default_args = Vector<Variant>()) {
		RegistryLock registry_lock; // method_map changes: readers hold the lock
		MethodBind *bind = create_native_method_bind(p_method, p_info);
		ERR_FAIL_COND_V(!bind, __null);
		bind->set_name(p_name);
		bind->set_default_arguments(p_default_args);

		TypeInfo *type = types.getptr(bind->get_instance_type());
		if (!type) {
			memdelete(bind);
			ERR_FAIL_COND_V(!type, __null);
		}
		if (type->method_map.has(p_name)) {
			memdelete(bind);
			ERR_FAIL_V(__null);
		}
		type->method_map[p_name] = bind;
		_method_tables_changed();
		return bind;
	}

	// The binder of p_name in p_type or its nearest ancestor that has one.
	static MethodBind *get_method(const StringName &p_type, const StringName &p_name);
	// Raised by every change that can alter an answer of get_method: an
	// answer read under generation g holds while the generation is g.
	static inline uint32_t get_method_generation() { return method_generation.load(std::memory_order_acquire); }
	static bool has_method(const StringName &p_type, const StringName &p_method, bool p_no_inheritance = false);
	// Appends a MethodInfo (name only) per method of the class and, unless
	// p_no_inheritance, of each ancestor; disabled classes contribute nothing.
	static void get_method_list(const StringName &p_type, List<MethodInfo> *p_methods, bool p_no_inheritance = false);
	// Replaces the hint flags of a method the class itself binds.
	static void set_method_flags(const StringName &p_type, const StringName &p_method, int p_flags);
	// Virtual methods are not kept: both only check that the class exists.
	static void add_virtual_method(const StringName &p_type, const MethodInfo &p_method, bool p_virtual = true);
	static void get_virtual_methods(const StringName &p_type, List<MethodInfo> *p_methods, bool p_no_inheritance = false);

	/* ------------------------------------------------------------------ */
	/*  Properties                                                        */
	/* ------------------------------------------------------------------ */

	// Declares a property; its accessors' binders are looked up now (they
	// must already be bound by the class or an ancestor to be called directly).
	static void add_property(const StringName &p_type, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	// The class's properties in declaration order, then each ancestor's.
	static void get_property_list(const StringName &p_type, List<PropertyInfo> *p_list, bool p_no_inheritance = false);
	// Calls the registered setter; false when no class of the object's chain
	// registers the property.
	static bool set_property(Object *p_object, const StringName &p_property, const Variant &p_value);
	// Calls the registered getter, or reads an integer constant of that name;
	// false (r_value untouched) when neither exists along the chain.
	static bool get_property(Object *p_object, const StringName &p_property, Variant &r_value);

	/* ------------------------------------------------------------------ */
	/*  Signals and constants                                             */
	/* ------------------------------------------------------------------ */

	// Declares (or replaces) the signal named p_signal.name.
	static void add_signal(const StringName &p_type, const MethodInfo &p_signal);
	static bool has_signal(const StringName &p_type, const StringName &p_signal);
	static void get_signal_list(const StringName &p_type, List<MethodInfo> *p_signals, bool p_no_inheritance = false);

	// Declares a constant; a second value for the same name is refused.
	static void bind_integer_constant(const StringName &p_type, const StringName &p_name, int p_constant);
	static void get_integer_constant_list(const StringName &p_type, List<String> *p_constants, bool p_no_inheritance = false);
	// The value from the nearest class that declares it, else 0.
	static int get_integer_constant(const StringName &p_type, const StringName &p_name, bool *p_success = nullptr);

	/* ------------------------------------------------------------------ */
	/*  Resource extensions                                               */
	/* ------------------------------------------------------------------ */

	// The first class to claim an extension (without the dot) keeps it.
	static void add_resource_base_extension(const StringName &p_extension, const StringName &p_type);
	static void get_resource_base_extensions(List<String> *p_extensions);
	// The extensions claimed by p_type and the classes derived from it.
	static void get_extensions_for_type(const StringName &p_type, List<String> *p_extensions);
};

#endif // VARLO_CORE_OBJECT_TYPE_DB_H
