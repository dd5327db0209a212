/*************************************************************************/
/*  object.h                                                             */
/*************************************************************************/
#ifndef VARLO_CORE_OBJECT_H
#define VARLO_CORE_OBJECT_H

// The object model's base class.
//
// Every engine class derives from Object and declares itself with
// OBJ_TYPE(Class, Parent) at the top of its body. That one declaration gives
// the class its name, its parent's name, a type tag for cheap run-time casts,
// its registration in ObjectTypeDB and the virtual "chains" that walk the
// class hierarchy: property writes (_set, base class first), property reads
// (_get, most derived first), property lists and notifications.
//
// An object is made with memnew (which runs postinitialize_handler: class
// registration, then NOTIFICATION_POSTINITIALIZE) and destroyed with memdelete
// (predelete_handler: NOTIFICATION_PREDELETE, then the destructors). An
// object outlives its own calls: a deletion asked for while one of its calls
// is on the stack (a node freeing itself in _input) waits until the last of
// them returns. Each live object is entered in ObjectDB under a 32-bit
// instance ID, which is how deferred work and OBJECT values name objects
// that may be gone by the time they are used.
//
// Index:
//   PropertyHint, PropertyUsageFlags, PropertyInfo ... descriptor of a property
//   MethodFlags, MethodInfo .......................... descriptor of a method
//   _ObjectMemberClass ............................... handler detection
//   OBJ_TYPE, OBJ_SAVE_TYPE .......................... the per-class declaration
//   Object ........................................... the base class
//   ObjectDB ......................................... live objects by ID
//
// Source files:
//   object.cpp ........... identity, lifecycle, properties, metadata, script,
//                          notifications, ObjectDB
//   object_signals.cpp ... signals and connections
//   object_call.cpp ...... dynamic calls by name and the script-facing
//                          method table (Object::_bind_methods)

#include "core/dvector.h"
#include "core/hash_map.h"
#include "core/list.h"
#include "core/object_fwd.h"
#include "core/os/schedule_perturb.h"
#include "core/os/thread_steps.h"
#include "core/ref_ptr.h"
#include "core/set.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "core/vmap.h"

#include "core/array.h"
#include "core/dictionary.h"

#include <atomic>
#include <type_traits>

class Reference;
template <class T>
class Ref; // core/reference.h

/*************************************************************************/
/*  Property and method descriptors                                      */
/*************************************************************************/

// How an editor presents a property value. Stored in saved class data: the
// numbers must not move.
enum PropertyHint {
	PROPERTY_HINT_NONE,
	PROPERTY_HINT_RANGE, // "min,max[,step]"
	PROPERTY_HINT_EXP_RANGE, // "min,max[,step]", exponential
	PROPERTY_HINT_ENUM, // "item0,item1,..."
	PROPERTY_HINT_EXP_EASING,
	PROPERTY_HINT_LENGTH, // maximum text length
	PROPERTY_HINT_KEY_ACCEL,
	PROPERTY_HINT_FLAGS, // "flag0,flag1,..."
	PROPERTY_HINT_ALL_FLAGS,
	PROPERTY_HINT_FILE, // "*.ext,..."
	PROPERTY_HINT_DIR,
	PROPERTY_HINT_GLOBAL_FILE,
	PROPERTY_HINT_GLOBAL_DIR,
	PROPERTY_HINT_RESOURCE_TYPE, // 13: the resource class name
	PROPERTY_HINT_MULTILINE_TEXT,
	PROPERTY_HINT_COLOR_NO_ALPHA,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSY,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS, // 17
	PROPERTY_HINT_MAX
};

// Bits of PropertyInfo::usage.
enum PropertyUsageFlags {
	PROPERTY_USAGE_STORAGE = 1,
	PROPERTY_USAGE_EDITOR = 2,
	PROPERTY_USAGE_NETWORK = 4,
	PROPERTY_USAGE_EDITOR_HELPER = 8,
	PROPERTY_USAGE_CHECKABLE = 16,
	PROPERTY_USAGE_CHECKED = 32,
	PROPERTY_USAGE_INTERNATIONALIZED = 64,
	PROPERTY_USAGE_BUNDLE = 128,
	PROPERTY_USAGE_CATEGORY = 256,
	PROPERTY_USAGE_STORE_IF_NONZERO = 512,
	PROPERTY_USAGE_NO_INSTANCE_STATE = 1024,

	PROPERTY_USAGE_DEFAULT = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_NETWORK, // 7
	PROPERTY_USAGE_DEFAULT_INTL = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_INTERNATIONALIZED, // 71
	PROPERTY_USAGE_NOEDITOR = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK, // 5
};

// One property, or one argument or return value of a method.
struct PropertyInfo {
	Variant::Type type = Variant::NIL; // NIL: any type, or a category entry
	String name; // property, argument or category name
	PropertyHint hint = PROPERTY_HINT_NONE;
	String hint_string; // the hint's parameters
	uint32_t usage = PROPERTY_USAGE_DEFAULT; // PropertyUsageFlags bits

	// NIL, no name, no hint, usage PROPERTY_USAGE_DEFAULT.
	PropertyInfo() {}
	// All five fields.
	PropertyInfo(Variant::Type p_type, const String &p_name, PropertyHint p_hint = PROPERTY_HINT_NONE, const String &p_hint_string = "", uint32_t p_usage = PROPERTY_USAGE_DEFAULT) :
			type(p_type),
			name(p_name),
			hint(p_hint),
			hint_string(p_hint_string),
			usage(p_usage) {}

	// By name alone, so sorting a list groups nothing else.
	bool operator<(const PropertyInfo &p_info) const { return name < p_info.name; }
};

// Bits of MethodInfo::flags.
enum MethodFlags {
	METHOD_FLAG_NORMAL = 1,
	METHOD_FLAG_EDITOR = 2,
	METHOD_FLAG_NOSCRIPT = 4,
	METHOD_FLAG_CONST = 8,
	METHOD_FLAG_REVERSE = 16, // multilevel calls go derived class first
	METHOD_FLAG_VIRTUAL = 32,
	METHOD_FLAGS_DEFAULT = METHOD_FLAG_NORMAL,
};

// One method or signal.
struct MethodInfo {
	String name;
	List<PropertyInfo> arguments; // in order
	Vector<Variant> default_arguments; // values of the trailing arguments
	PropertyInfo return_val; // its type; NIL for none or any
	uint32_t flags = METHOD_FLAG_NORMAL; // MethodFlags bits
	int id = 0; // for the registry's own use

	MethodInfo() {}
	MethodInfo(const String &p_name);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5);
	// The same forms with a return type first.
	MethodInfo(Variant::Type p_ret);
	MethodInfo(Variant::Type p_ret, const String &p_name);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5);
};

// Converts a property list to the script-facing form: an unshared Array of
// unshared Dictionaries with the keys "name", "type", "hint", "hint_string"
// and "usage", in list order.
Array convert_property_list(const List<PropertyInfo> *p_list);

/*************************************************************************/
/*  The per-class declaration                                            */
/*************************************************************************/

// The class that declares a member function, read from the type of its
// pointer: &Derived::f has type "pointer to member of Base" when f is
// inherited from Base. This is how a class's chain calls only the handlers
// (_set, _get, _get_property_list, _notification) that it declares itself.
template <class M>
struct _ObjectMemberClass;
template <class R, class C, class... A>
struct _ObjectMemberClass<R (C::*)(A...)> {
	typedef C type;
};
template <class R, class C, class... A>
struct _ObjectMemberClass<R (C::*)(A...) const> {
	typedef C type;
};

#define _OBJ_DECLARES(m_type, m_member) \
	(std::is_same<typename _ObjectMemberClass<decltype(&m_type::m_member)>::type, m_type>::value)

// The declaration every class derived from Object starts with. Handlers a
// class may declare (protected, with exactly these signatures):
//   bool _set(const StringName &p_name, const Variant &p_value);
//   bool _get(const StringName &p_name, Variant &r_ret) const;
//   void _get_property_list(List<PropertyInfo> *p_list) const;
//   void _notification(int p_what);
//   static void _bind_methods();
// Leaves the access at private.
#define OBJ_TYPE(m_type, m_inherits)                                                                                                          \
public:                                                                                                                                       \
	virtual String get_type() const override { return String(#m_type); }                                                                      \
	/* The class's own name, with no copy in the object: registered first */                                                                  \
	/* when an object asks before its class is (from a constructor). */                                                                       \
	virtual const StringName &get_type_name() const override {                                                                                \
		if (unlikely(!_type_ready().load(std::memory_order_acquire)))                                                                         \
			initialize_type();                                                                                                                \
		return _type_name_cache();                                                                                                            \
	}                                                                                                                                         \
	/* The class's name, interned once by initialize_type under the */                                                                        \
	/* registry's lock (which empties it at its cleanup), and whether */                                                                      \
	/* that happened. */                                                                                                                      \
	static StringName &_type_name_cache() {                                                                                                   \
		static StringName name;                                                                                                               \
		return name;                                                                                                                          \
	}                                                                                                                                         \
	static std::atomic<bool> &_type_ready() {                                                                                                 \
		static std::atomic<bool> ready(false);                                                                                                \
		return ready;                                                                                                                         \
	}                                                                                                                                         \
	static String get_type_static() { return String(#m_type); }                                                                               \
	static String get_parent_type_static() { return m_inherits::get_type_static(); }                                                          \
	static void *get_type_ptr_static() {                                                                                                      \
		static int ptr;                                                                                                                       \
		return &ptr;                                                                                                                          \
	}                                                                                                                                         \
	virtual bool is_type(const String &p_type) const override { return (p_type == #m_type) ? true : m_inherits::is_type(p_type); }            \
	virtual bool is_type_ptr(void *p_ptr) const override { return (p_ptr == get_type_ptr_static()) ? true : m_inherits::is_type_ptr(p_ptr); } \
	/* Registers the ancestors, then the class; binds its members once, */                                                                    \
	/* under the registry lock, whichever thread makes the first object. */                                                                   \
	static void initialize_type() {                                                                                                           \
		std::atomic<bool> &initialized = _type_ready();                                                                                       \
		if (initialized.load(std::memory_order_acquire))                                                                                      \
			return;                                                                                                                           \
		Object::_TypeDBLock type_db_lock;                                                                                                     \
		if (initialized.load(std::memory_order_relaxed))                                                                                      \
			return;                                                                                                                           \
		m_inherits::initialize_type();                                                                                                        \
		Object::_type_db_add(get_type_static(), get_parent_type_static(), &_type_name_cache());                                               \
		if (&m_type::_bind_methods != &m_inherits::_bind_methods)                                                                             \
			m_type::_bind_methods();                                                                                                          \
		initialized.store(true, std::memory_order_release);                                                                                   \
	}                                                                                                                                         \
                                                                                                                                              \
protected:                                                                                                                                    \
	virtual void _initialize_typev() override { initialize_type(); }                                                                          \
	virtual bool _setv(const StringName &p_name, const Variant &p_property) override {                                                        \
		if (m_inherits::_setv(p_name, p_property))                                                                                            \
			return true;                                                                                                                      \
		if (_OBJ_DECLARES(m_type, _set))                                                                                                      \
			return m_type::_set(p_name, p_property);                                                                                          \
		return false;                                                                                                                         \
	}                                                                                                                                         \
	virtual bool _getv(const StringName &p_name, Variant &r_property) const override {                                                        \
		if (_OBJ_DECLARES(m_type, _get) && m_type::_get(p_name, r_property))                                                                  \
			return true;                                                                                                                      \
		return m_inherits::_getv(p_name, r_property);                                                                                         \
	}                                                                                                                                         \
	virtual void _get_property_listv(List<PropertyInfo> *p_list, bool p_reversed) const override {                                            \
		if (!p_reversed)                                                                                                                      \
			m_inherits::_get_property_listv(p_list, p_reversed);                                                                              \
		p_list->push_back(PropertyInfo(Variant::NIL, get_type_static(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));              \
		if (!_is_gpl_reversed())                                                                                                              \
			Object::_type_db_property_list(get_type_static(), p_list);                                                                        \
		if (_OBJ_DECLARES(m_type, _get_property_list))                                                                                        \
			m_type::_get_property_list(p_list);                                                                                               \
		if (_is_gpl_reversed())                                                                                                               \
			Object::_type_db_property_list(get_type_static(), p_list);                                                                        \
		if (p_reversed)                                                                                                                       \
			m_inherits::_get_property_listv(p_list, p_reversed);                                                                              \
	}                                                                                                                                         \
	virtual void _notificationv(int p_notification, bool p_reversed) override {                                                               \
		if (!p_reversed)                                                                                                                      \
			m_inherits::_notificationv(p_notification, p_reversed);                                                                           \
		if (_OBJ_DECLARES(m_type, _notification))                                                                                             \
			m_type::_notification(p_notification);                                                                                            \
		if (p_reversed)                                                                                                                       \
			m_inherits::_notificationv(p_notification, p_reversed);                                                                           \
	}                                                                                                                                         \
                                                                                                                                              \
private:

// For a class whose every subclass is saved under the class's own name.
#define OBJ_SAVE_TYPE(m_class)                                         \
public:                                                                \
	virtual String get_save_type() const override { return #m_class; } \
                                                                       \
private:

/*************************************************************************/
/*  Object                                                               */
/*************************************************************************/

class MethodBind;
class ScriptInstance;
class SceneTree;

class Object {
public:
	// Bits of Connection::flags.
	enum ConnectFlags {
		CONNECT_DEFERRED = 1, // queued in the MessageQueue instead of called
		CONNECT_PERSIST = 2, // saved with the scene
		CONNECT_ONESHOT = 4 // removed after the first emission that reaches it
	};

	// One connection. The source keeps it in its signal's slot map, the
	// target in its list of incoming connections; the two always exist
	// together.
	struct Connection {
		Object *source = nullptr;
		StringName signal;
		Object *target = nullptr;
		StringName method;
		uint32_t flags = 0; // ConnectFlags bits
		Vector<Variant> binds; // appended to the emitted arguments

		// By source, signal, target, method (addresses and name identities:
		// stable within a run only).
		bool operator<(const Connection &p_conn) const;

		// The Dictionary form with the keys "source", "signal", "target",
		// "method", "flags", "binds".
		operator Variant() const;
		Connection() {}
		// Reads the keys that the value's Dictionary form has.
		Connection(const Variant &p_variant);
	};

private:
	// One entry of signal_map.
	struct Signal {
		// The key of a slot: connections of one signal sort by target
		// instance ID, then by method name identity.
		struct Target {
			ObjectID _id = 0;
			StringName method;

			bool operator<(const Target &p_target) const { return (_id == p_target._id) ? (method < p_target.method) : (_id < p_target._id); }

			Target(const ObjectID &p_id, const StringName &p_method) :
					_id(p_id),
					method(p_method) {}
			Target() {}
		};

		struct Slot {
			Connection conn;
			List<Connection>::Element *cE = nullptr; // the target's copy
		};

		MethodInfo user; // a user signal's definition; empty name for a class signal
		VMap<Target, Slot> slot_map;
	};

	friend struct _ObjectSignalDisconnectData;
	friend struct _ObjectSignalEmission;
	friend class SceneTree;
	friend class ObjectDB;
	friend void postinitialize_handler(Object *);
	friend bool predelete_handler(Object *);

	// The rarely used state of an object, in a record of its own made by
	// the first use that needs it: most objects (a script's instances, a
	// resource's) never connect a signal, get metadata, are called by name
	// from the engine or replace a running script instance, and the fields
	// below would cost them more bytes than the rest of the object.
	struct Extras {
		// The class's binder of the method called last by name, for the
		// home thread: a signal or queue delivering to the object again and
		// again asks the registry once. Valid while the registry's method
		// generation is call_cache_generation.
		uint32_t call_cache_generation = 0;
		StringName call_cache_name;
		MethodBind *call_cache_bind = nullptr;
		// User signals, and class signals with connections; made by the
		// first that needs an entry (the empty table would cost forty bytes).
		typedef HashMap<StringName, Signal, StringNameHasher> SignalMap;
		SignalMap *signal_map = nullptr;
		List<Connection> connections; // incoming
		Set<Object *> *change_receptors = nullptr; // made by the first add_change_receptor
		// Instances replaced while calls ran; deleted once the last returns,
		// since a script function may still be running on one.
		Vector<ScriptInstance *> retired_instances;
		// String keys, never shared; made by the first set_meta.
		Dictionary *metadata = nullptr;
	};
	typedef Extras::SignalMap SignalMap;

	// What every call and notification reads comes first, beside the
	// virtual table pointer; the whole object is 64 bytes, one line.
	//
	// Running calls are counted in two parts (see _lock_call): those of the
	// thread that made the object, which only that thread writes and so
	// counts without a locked instruction, and those of every other thread,
	// in one atomic word with what waits for the last call to end.
	uint32_t _home_thread = 0; // _thread_tag() of the making thread
	std::atomic<uint32_t> _home_calls{ 0 }; // written by the home thread only
	std::atomic<uint32_t> _call_state{ 0 }; // other threads' calls (CALL_COUNT_MASK), CALL_ bits
	// Whether the home thread's call by name may use the call cache: on
	// only between construction and deletion, while the class is the
	// object's whole class.
	bool _call_cache_on = false;
	bool _block_signals = false;
	bool _can_translate = true;
	ScriptInstance *script_instance = nullptr; // owned
	ObjectID _instance_ID = 0;
	int8_t _predelete_ok = 0; // 0 alive, 1 being deleted, 2 destroyed
	// Set by the scene tree's queue_delete, which any thread may call, and
	// read on any other: atomic, with no order to keep beside it.
	std::atomic<bool> _is_queued_for_deletion{ false };
	RefPtr script; // a Script, or null
	// Made once, by the first use that needs it, and installed with one
	// atomic step: two threads making theirs at once keep one.
	std::atomic<Extras *> _extras{ nullptr };
	// The script instance built in the object's own allocation, as its
	// offset from the object's start (0: none): destroyed by the object,
	// never freed on its own. Last, so that a derived class's first four
	// bytes fill the object's last eight (Reference's count).
	uint32_t _instance_in_place = 0;

	// Registration and creation hooks (memnew runs the first, memdelete the
	// second; a false answer leaves the object alive).
	void _postinitialize();
	bool _predelete();
	// The record of the rarely used state, or null while none is made.
	Extras *_extras_or_null() const { return _extras.load(std::memory_order_acquire); }
	// The same, made when missing (null only when memory ran out).
	Extras *_extras_made();
	// The destructor's part for the record: retired instances freed, every
	// connection out and in undone.
	void _drop_extras_links(Extras *p_extras);
	// The tables of the record, or null while none is made.
	SignalMap *_signal_map_or_null() const {
		const Extras *e = _extras_or_null();
		return e ? e->signal_map : nullptr;
	}
	// The entry of signal p_name, or null.
	Signal *_signal_or_null(const StringName &p_name) const {
		SignalMap *signal_map = _signal_map_or_null();
		return signal_map ? signal_map->getptr(p_name) : nullptr;
	}
	// The same for a name given as text: no StringName is made for it (that
	// would take the global lock), its stored hash is String::hash.
	Signal *_signal_or_null(const String &p_name) const {
		SignalMap *signal_map = _signal_map_or_null();
		return signal_map ? signal_map->custom_getptr(p_name, p_name.hash()) : nullptr;
	}
	Dictionary *_metadata_or_null() const {
		const Extras *e = _extras_or_null();
		return e ? e->metadata : nullptr;
	}
	// The metadata table, made when missing.
	Dictionary &_metadata_dict();
	// The signal table, made when missing.
	SignalMap &_signal_map_made();
	// Deletes p_instance, or keeps it until the last running call returns.
	void _drop_script_instance(ScriptInstance *p_instance);
	// Deletes p_instance now: destroyed in place when it is the one built in
	// the object's allocation, else destroyed and freed.
	void _free_script_instance(ScriptInstance *p_instance);
	// Installs p_instance (its old one dropped) and p_script, which holds a
	// count of its script or nothing, as the script reference.
	void _install_script_instance(ScriptInstance *p_instance, Ref<Reference> &&p_script);
	// The bits of _call_state.
	enum : uint32_t {
		// Listed as waiting for the running calls (the deletion rule): the
		// thread whose call ends last takes it. Set and cleared under the
		// list's lock.
		CALL_DELETION_PENDING = 1u << 31,
		CALL_INSTANCES_RETIRED = 1u << 30, // _retired_instances wait for the last
		// An object of the map (not the table) of ObjectDB whose deletion has
		// begun: ObjectDB::lock_instance refuses it. Set and read under the
		// global lock.
		CALL_DELETION_BEGUN = 1u << 29,
		// The deletion is asked for and has its one owner (the deletion
		// rule): set by the first request's fetch_or, cleared only when a
		// PREDELETE handler keeps the object.
		CALL_DELETION_CLAIMED = 1u << 28,
		// Set for good by the first connection of the object, at either
		// end; and the second when that or a later connection joins it to
		// an object made on another thread. They tell where a deletion of a
		// connected object may run: disconnecting writes the other ends'
		// tables, which their own thread reads as it emits.
		CALL_LINKED = 1u << 27,
		CALL_LINKED_ACROSS = 1u << 26,
		// Set for good by _delete_on_main_thread: the object's deletion runs
		// on the main thread whichever thread asks for it.
		CALL_MAIN_THREAD_DELETION = 1u << 25,
		// Freed on another thread and handed to the main thread, which
		// deletes it at the end of the frame: its walks and emissions pass
		// it by from then on (is_deletion_handed). Set by the handing, kept
		// while the deletion waits there.
		CALL_DELETION_HANDED = 1u << 24,
		CALL_COUNT_MASK = CALL_DELETION_HANDED - 1,
	};
	// The bits of _deletions_waiting: the objects listed, and whether the
	// home thread fences for itself (no process-wide barrier on this system).
	enum : uint32_t {
		DELETIONS_FENCED = 1u << 31,
	};
	// Non-zero while a deletion waits for running calls, on any object:
	// the home thread reads it as its last call of an object ends.
	static std::atomic<uint32_t> _deletions_waiting;
	// Ends the home thread's last running call while retired instances or
	// a deletion wait.
	void _unlock_home_last();
	// The steps of the deletion rule (see "Lifetime under calls" below).
	// A request's claim: true when this thread now owns the deletion (and
	// look-ups by ID refuse the object), false when it was claimed before.
	bool _claim_deletion();
	// The owner's step: true when the deletion runs now, on this thread;
	// false when it was listed, waiting or handed, for another to take.
	bool _deletion_may_run_here();
	// Whether a call of the object is counted on any thread; if so, the
	// object is listed as waiting, for the thread whose call ends last.
	bool _wait_for_calls();
	// When p_object is listed as waiting and no call of it is counted on
	// any thread, takes it off the list and goes on as its owner. p_object
	// is read only once found on the list: it may have been freed already.
	static void _take_waiting_deletion(Object *p_object);
	// Whether a deletion that is about to run on this thread, not the main
	// one, must be handed to the main thread instead: the class says so,
	// or the object is connected to objects this thread does not own.
	bool _deletion_belongs_to_main_thread() const;
	// Lists the object for the main thread's next flush of handed
	// deletions (ObjectDB::flush_handed_deletions).
	void _hand_deletion_to_main_thread();
	// Records a connection at this end (the CALL_LINKED bits).
	void _mark_linked(uint32_t p_bits) {
		if ((_call_state.load(std::memory_order_relaxed) & p_bits) != p_bits)
			_call_state.fetch_or(p_bits, std::memory_order_relaxed);
	}
	// Whether a call of the object is on any thread's stack.
	bool _calls_running() const {
		return _home_calls.load(std::memory_order_acquire) != 0 || (_call_state.load(std::memory_order_acquire) & CALL_COUNT_MASK) != 0;
	}
	// A number for the calling thread, never 0 and never given to another
	// thread: a thread's first call takes the next one.
	static inline uint32_t _thread_tag() {
		static thread_local uint32_t tag = 0;
		if (unlikely(tag == 0))
			tag = _new_thread_tag();
		return tag;
	}
	static uint32_t _new_thread_tag();

	// The binder a call by name reaches (the class's, not the script's).
	MethodBind *_find_method(const StringName &p_method);
	// The same on the home thread, the only one that uses the cache.
	MethodBind *_find_home_method(const StringName &p_method);
	// A call by name of the home thread on an object without a script.
	Variant _call_home(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// No binder for the call: CALL_ERROR_INVALID_METHOD, and NIL.
	static Variant _no_method(Variant::CallError &r_error);
	// Its cache miss: asks the registry and keeps the answer.
	MethodBind *_find_method_slow(const StringName &p_method, uint32_t p_generation);

	// Script-facing entries, registered by _bind_methods.
	Variant _call_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _call_deferred_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _emit_signal(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// emit_signal's delivery over the entry p_signal of this object's table.
	void _emit_signal_entry(const Signal *p_signal, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5);
	// notification for scripts: the birth and death notifications are the
	// engine's own (a node deletes its children on NOTIFICATION_PREDELETE,
	// under a widget that still uses them).
	void _notification_bind(int p_notification, bool p_reversed);
	void _set_bind(const String &p_set, const Variant &p_value);
	Variant _get_bind(const String &p_name) const;
	Array _get_property_list_bind() const;
	// get's stages before the keyed fallback; true when one took the name.
	bool _get_stages(const StringName &p_name, Variant &r_ret) const;
	DVector<String> _get_meta_list_bind() const;
	void _add_user_signal(const String &p_name, const Array &p_args = Array());
	bool _has_user_signal(const StringName &p_name) const;
	Array _get_signal_list() const;
	Array _get_signal_connection_list(const String &p_signal) const;

	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;

protected:
	// Class-chain steps of the per-class declaration (virtual slots 1 to 7).
	virtual bool _use_builtin_script() const { return false; }
	virtual void _initialize_typev() { initialize_type(); }
	virtual bool _setv(const StringName &p_name, const Variant &p_property) { return false; }
	virtual bool _getv(const StringName &p_name, Variant &r_property) const { return false; }
	virtual void _get_property_listv(List<PropertyInfo> *p_list, bool p_reversed) const {}
	virtual void _notificationv(int p_notification, bool p_reversed) {}
	// What a change receptor receives; nothing delivers changes yet.
	virtual void _changed_callback(Object *p_changed, const char *p_what) {}
	// For the constructor of a class whose deletion must run on the main
	// thread whichever thread asks for it (or ends the last running call):
	// its destructor takes it out of a structure only the main thread may
	// change, such as the scene tree. Such an object freed on another
	// thread is deleted when the main thread next flushes the handed
	// deletions, at the end of the frame; from the moment it is freed it
	// is found freed. A bit of the object, not a virtual question: every
	// deletion asks.
	void _delete_on_main_thread() { _call_state.fetch_or(CALL_MAIN_THREAD_DELETION, std::memory_order_relaxed); }
	// _postinitialize's steps between the registration and the
	// notification (it runs them too), alone for a maker that knows the
	// class chain has no handler of the notification and that no script
	// instance is set yet, so that it would reach no one
	// (Reference::postinitialize_plain, which registers the class itself).
	void _postinitialize_unheard() { _call_cache_on = true; }

	// Object's own handlers: empty. A class declares its own by defining a
	// member of the same name (see OBJ_TYPE).
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_property) { return false; }
	bool _get(const StringName &p_name, Variant &r_property) const { return false; }
	void _get_property_list(List<PropertyInfo> *p_list) const {}
	void _notification(int p_notification) {}
	// Where a class's registered properties go in its property list: false
	// puts them before the class's own entries.
	inline bool _is_gpl_reversed() const { return false; }

	// The registry calls the per-class declaration makes, kept out of line
	// so this header does not depend on ObjectTypeDB.
	// p_name_cache: the class's own copy of its interned name, set here
	// and emptied by the registry's cleanup.
	static void _type_db_add(const String &p_type, const String &p_inherits, StringName *p_name_cache);
	static void _type_db_property_list(const String &p_type, List<PropertyInfo> *p_list);
	// Holds the registry's lock (see ObjectTypeDB) while it lives.
	struct _TypeDBLock {
		_TypeDBLock();
		~_TypeDBLock();
	};

	// Lets a PREDELETE handler keep the object alive: memdelete then stops.
	void cancel_delete();

public:
	enum {
		NOTIFICATION_POSTINITIALIZE = 0, // once, base class first
		NOTIFICATION_PREDELETE = 1 // once, most derived class first
	};

	// ---- Identity and type --------------------------------------------

	// Never 0 while the object lives.
	ObjectID get_instance_ID() const { return _instance_ID; }
	// The calling thread's number (never 0, never another thread's), for a
	// structure that keeps THE STEP RULE (core/os/thread_steps.h) on the
	// thread that uses it first.
	static uint32_t thread_tag() { return _thread_tag(); }

	virtual String get_type() const { return "Object"; }
	// The name a saver writes for this object's type.
	virtual String get_save_type() const { return get_type(); }
	// The class name, interned once per class as it registers and handed
	// out by reference: calls by name ask for it on every call. Empty after
	// the registry's cleanup, which lets the names go.
	virtual const StringName &get_type_name() const {
		if (unlikely(!_type_ready().load(std::memory_order_acquire)))
			initialize_type();
		return _type_name_cache();
	}
	// Object's name and whether it is registered, as each class keeps its
	// own (see OBJ_TYPE).
	static StringName &_type_name_cache() {
		static StringName name;
		return name;
	}
	static std::atomic<bool> &_type_ready() {
		static std::atomic<bool> ready(false);
		return ready;
	}
	// The class or an ancestor is named p_type.
	virtual bool is_type(const String &p_type) const { return (p_type == "Object"); }
	// The class or an ancestor has the tag p_ptr (get_type_ptr_static()).
	virtual bool is_type_ptr(void *p_ptr) const { return p_ptr == get_type_ptr_static(); }

	static String get_type_static() { return "Object"; }
	static String get_parent_type_static() { return String(); }
	static void *get_type_ptr_static() {
		static int ptr;
		return &ptr;
	}
	// Registers Object and binds its script-facing methods, once.
	static void initialize_type();
	// Class-wide data a class enters in the type registry when it is
	// registered, beside its members (a resource class's file extension);
	// nothing for Object.
	static void register_custom_data_to_otdb() {}

	// The object as a T, or null when p_object is null or is not a T. A
	// static check rather than a member so that a null pointer is a valid
	// argument.
	template <class T>
	static T *cast_to(Object *p_object) {
		if (!p_object || !p_object->is_type_ptr(T::get_type_ptr_static()))
			return nullptr;
		return static_cast<T *>(p_object);
	}
	template <class T>
	static const T *cast_to(const Object *p_object) {
		if (!p_object || !p_object->is_type_ptr(T::get_type_ptr_static()))
			return nullptr;
		return static_cast<const T *>(p_object);
	}

	// ---- Lifetime under calls ---------------------------------------------

	// Counts one more call of this object on the stack. While any is
	// counted, a deletion (memdelete, "free") waits, and so does the deletion
	// of a script instance the object stops using; the last _unlock_call
	// does what waited. Calls by name, notifications and script functions
	// count themselves; code that goes on using an object across calls that
	// may free it holds a CallLock. An object may be called from several
	// threads at once (a script's Thread, a server), so the count is atomic;
	// but nearly every call comes from the thread that made the object, and
	// a locked add and subtract would cost more than the rest of a call by
	// name. That thread's calls are therefore counted apart, by a plain
	// load and store that only it does; other threads add and subtract, in
	// the word that also holds the deletion's bits.
	//
	// THE DELETION RULE. A deletion (memdelete, "free", the last Ref let go)
	// is asked for by a thread that holds the object: inside a call of it that
	// is counted, or through the one pointer that reaches it. The first
	// request claims the deletion, in one atomic step on the call state
	// (CALL_DELETION_CLAIMED); a later request finds it claimed and does
	// nothing. From the claim the object is found freed by look-ups by ID,
	// which refuse it; an object freed on another thread and handed to the
	// main thread is passed by in the main thread's walks and emissions too
	// (is_deletion_handed), which reach it by pointer: it dies on that thread
	// only, never under them. The claim makes its thread the deletion's one
	// owner, and the deletion changes hands only through a list, under the
	// list's lock, so that one thread takes it: the owner lists it as waiting
	// while any thread's call of it is counted, and the thread whose call ends
	// last takes it back; and it lists it as handed when the object must die
	// on the main thread and this is another
	// (_deletion_belongs_to_main_thread), for the main thread's flush at the
	// end of the frame to take. An owner on the right thread that finds no
	// call counted runs the deletion, and so exactly one thread finishes it;
	// it tells its own run from a request by a mark of its thread (the owned
	// run), never by a field of the object. A thread that reads another
	// thread's home count issues a process-wide barrier first, and the home
	// thread stores its count before it reads the claim or the lists: so
	// either the reader sees the count, or the home thread sees what the
	// reader did.
	//
	// Places that count, claim, list, take or run a deletion cite this rule
	// as "the deletion rule (core/object.h)".
	inline void _lock_call() {
		if (likely(_home_thread == _thread_tag()))
			_lock_home_call();
		else
			_lock_call_elsewhere();
	}
	// Ends one counted call. May delete the object: the caller must not
	// touch it afterwards.
	inline void _unlock_call() {
		if (likely(_home_thread == _thread_tag())) {
			_unlock_home_call();
			return;
		}
		_unlock_call_elsewhere();
	}
	// Counts a call in the other threads' word whatever the calling thread,
	// for a call that another thread will end (a script Thread's target,
	// counted by start, ended on the new thread).
	inline void _lock_call_elsewhere() {
		_call_state.fetch_add(1, std::memory_order_relaxed);
		SCHEDULE_PERTURB("call: counted");
	}
	// Ends a call counted in the other threads' word, from any thread. May
	// delete the object: the caller must not touch it afterwards.
	inline void _unlock_call_elsewhere() {
		// The count and the pending deletion come out of one atomic step:
		// a thread that does not see its call end the last of the other
		// threads' with the deletion pending is done with the object here.
		SCHEDULE_PERTURB("call: ends");
		const uint32_t before = _call_state.fetch_sub(1, std::memory_order_acq_rel);
		if (unlikely((before & (CALL_DELETION_PENDING | CALL_COUNT_MASK)) == (CALL_DELETION_PENDING | 1)))
			_take_waiting_deletion(this);
	}
	// The home thread's halves of the two, for a caller that knows it runs
	// there (a call by name tests the thread once for the whole call).
	// Always inlined: a signal delivers one call by name to each target,
	// and the count's own work is a few loads and stores.
	inline void _lock_home_call() {
		_home_calls.store(_home_calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
		SCHEDULE_PERTURB("call: counted");
	}
	inline __attribute__((always_inline)) void _unlock_home_call() {
		SCHEDULE_PERTURB("call: ends");
		const uint32_t calls = _home_calls.load(std::memory_order_relaxed);
		if (calls == 1 && unlikely(_call_state.load(std::memory_order_relaxed) & (CALL_DELETION_PENDING | CALL_INSTANCES_RETIRED))) {
			_unlock_home_last();
			return;
		}
		_home_calls.store(calls - 1, std::memory_order_release);
		// Kept after the store by the compiler; the processor by the
		// other side's barrier.
		std::atomic_signal_fence(std::memory_order_seq_cst);
		if (calls == 1 && unlikely(_deletions_waiting.load(std::memory_order_relaxed) != 0))
			_take_waiting_deletion(this);
	}
	// The object whose call by name (call) is running its script
	// instance's call on this thread now, or null: call sets it around the
	// instance's call and puts back the one before after it. So an object
	// found here is inside that call, whose count lasts until after
	// whatever runs in it returns (a nested call of another object
	// replaces it and puts it back while it still holds): the instance's
	// function need not count the object again. Thread-local, so read and
	// written by one thread only.
	static inline Object *&_script_call_holder() {
		static thread_local Object *holder = nullptr;
		return holder;
	}
	// Whether this object is the one call holds counted now (see above).
	bool _script_call_held() const { return _script_call_holder() == this; }
	// Counts a call for the scope of the lock.
	class CallLock {
		Object *object;

	public:
		explicit CallLock(Object *p_object) :
				object(p_object) { object->_lock_call(); }
		~CallLock() { object->_unlock_call(); }
		CallLock(const CallLock &) = delete;
		CallLock &operator=(const CallLock &) = delete;
	};
	// Ends one counted call of the calling thread (a CallLock's, a
	// lock_instance's) and asks for the object's deletion in the same step:
	// for a holder that kept the object counted while it took it out of
	// what reaches it (a node's children, the delete queue), so that a
	// deletion claimed elsewhere meanwhile cannot run under it. Where the
	// claim was made before, only the count ends. The object may be gone on
	// return.
	void _unlock_call_deleting();

	// ---- Dynamic calls (object_call.cpp) --------------------------------

	// "free" deletes the object (once its running calls return); otherwise
	// the script instance first, then the method registered for the class or
	// an ancestor.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Calls every level that has the method: script first, then the class.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	// The class first, then the script; no "free" case.
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);

	// Keyed access (obj[key]); Object knows no keys.
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const;
	virtual void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);

	// The non-empty texts of the properties marked PROPERTY_USAGE_INTERNATIONALIZED.
	virtual void get_translatable_strings(List<String> *p_strings) const;
	// Suggested values for argument p_idx of p_function.
	virtual void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const;

	// The leading non-NIL arguments are passed; the call error is dropped.
	Variant call(const StringName &p_name, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// Every element of p_args is passed, NILs included; the error is dropped.
	Variant callv(const StringName &p_method, const Array &p_args);
	void call_multilevel(const StringName &p_name, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// Queued in the MessageQueue, addressed by instance ID.
	void call_deferred(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// True for "free", a script method or a registered method.
	bool has_method(const StringName &p_method) const;
	// The registered methods, then the script's.
	void get_method_list(List<MethodInfo> *p_list) const;

	// ---- Signals (object_signals.cpp) -----------------------------------

	void add_user_signal(const MethodInfo &p_signal);
	Error connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds = Vector<Variant>(), uint32_t p_flags = 0);
	void disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method);
	bool is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const;
	// Calls every connected method, in ascending target instance ID order.
	void emit_signal(const StringName &p_name, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	void set_block_signals(bool p_block);
	bool is_blocking_signals() const;
	// The class signals, then the user signals.
	void get_signal_list(List<MethodInfo> *p_signals) const;
	void get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const;

	// ---- Notifications ---------------------------------------------------

	// The class chain (base class first, or most derived first when
	// p_reversed), then the script instance.
	void notification(int p_notification, bool p_reversed = false);

	// ---- Properties --------------------------------------------------------

	// Script, registered setter, "script/script", "__meta__", the _set chain,
	// setvar; *r_valid (when given) tells whether a stage took the name.
	void set(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	// The same stages with getters; NIL when no stage knows the name.
	Variant get(const StringName &p_name, bool *r_valid = nullptr) const;
	void get_property_list(List<PropertyInfo> *p_list, bool p_reversed = false) const;

	// ---- Metadata ----------------------------------------------------------

	// A NIL value erases the key.
	void set_meta(const String &p_name, const Variant &p_value);
	Variant get_meta(const String &p_name) const;
	bool has_meta(const String &p_name) const;
	void get_meta_list(List<String> *p_list) const;

	// ---- Script ------------------------------------------------------------

	// Replaces the script instance (when the script can instance) and emits
	// "script_changed"; the same reference again does nothing.
	void set_script(const RefPtr &p_script);
	RefPtr get_script() const;
	// Installs an instance made elsewhere; the script reference follows it.
	void set_script_instance(ScriptInstance *p_instance);
	// The same for an instance built inside this object's own allocation,
	// past the object (made with room for it): the object destroys it in
	// place and never frees it. One per object; false (reported, nothing
	// installed) for an instance elsewhere or a second one.
	bool set_script_instance_in_place(ScriptInstance *p_instance);
	// The same with the count of the instance's script that the script
	// reference is to hold, taken by the maker beside the instance's own in
	// one step (a script's "new"); the count goes when nothing is installed.
	bool set_script_instance_in_place(ScriptInstance *p_instance, Ref<Reference> &&p_script);
	ScriptInstance *get_script_instance() const { return script_instance; }

	// ---- Translation -------------------------------------------------------

	void set_message_translation(bool p_enable) { _can_translate = p_enable; }
	bool can_translate_messages() const { return _can_translate; }
	// The message translated by the TranslationServer, when enabled.
	StringName XL_MESSAGE(const StringName &p_message) const;
	StringName tr(const StringName &p_message) const;

	// ---- Change receptors ------------------------------------------------

	void add_change_receptor(Object *p_receptor);
	void remove_change_receptor(Object *p_receptor);
	// Does nothing yet; callable by scripts.
	void property_list_changed_notify();

	// Whether the scene tree was asked to delete the object at the end of
	// its step. Any thread.
	bool is_queued_for_deletion() const { return _is_queued_for_deletion.load(std::memory_order_relaxed); }
	/// Freed, and its deletion not yet running: it waits for running calls
	/// (or a CallLock) or for the main thread's flush at the end of the
	/// frame, and is found freed meanwhile (the deletion rule); code holding
	/// a CallLock should stop using it.
	bool is_deletion_pending() const { return (_call_state.load(std::memory_order_acquire) & CALL_DELETION_CLAIMED) && _predelete_ok == 0; }
	/// Freed on another thread, and its deletion handed to the main thread
	/// for the end of the frame (the deletion rule): the main thread's
	/// walks over what it reaches by pointer (emissions, groups, the tree's
	/// processing) pass it by.
	bool is_deletion_handed() const { return (_call_state.load(std::memory_order_relaxed) & CALL_DELETION_HANDED) != 0; }

	Object();
	virtual ~Object();
};

/*************************************************************************/
/*  ObjectDB                                                             */
/*************************************************************************/

// Every live object by instance ID. Most objects sit in a table of slots
// that is read and written without a lock: a slot holds an ID and the
// object entered under it, in rows of LIVE_WAYS picked by the low bits of
// the ID. IDs count up, so the objects alive together spread over the rows;
// an object that finds its row full goes to the map `instances`, which the
// global lock guards, and so does every object once the 32-bit IDs have
// wrapped. Making and deleting an object therefore takes no lock on the
// usual way, and neither does finding a live object of the table.
//
// Threads: every member may be called from any thread. An object may be
// deleted on any thread too (memdelete, "free", the last Ref), so code that
// finds an object by ID and then uses it while other threads may delete it
// finds it with lock_instance, which counts a call the deletion waits for.
//
// Lock order of deletion and deferred work, outermost first:
//   1. the global lock (_GlobalLock, core/safe_refcount.h; recursive): it
//      guards `instances`, and print and error handlers that hold it may
//      queue messages, queue deletions and delete objects;
//   2. MessageQueue's lock and SceneTree's lock: taken under 1, never one
//      under the other, and nothing but the memory pool runs under them
//      (a flush delivers, and a full queue reports, with its lock let go);
//   3. the list of deferred deletions and the list of deletions handed to
//      the main thread (object.cpp): taken by a deletion or a call's end
//      under any of the above, never one under the other; nothing is taken
//      under them.
// A row's guard (live_guards) is held only by a look-up, for a few
// instructions that take nothing, so a deletion waiting for it may hold
// any lock.
class ObjectDB {
	static HashMap<uint32_t, Object *> instances; // the objects outside the table
	// The first ID not handed out yet, counted past the 32-bit range: the
	// table takes only IDs of the first round. A thread takes IDs from it
	// ID_BLOCK at a time (see add_instance).
	static std::atomic<uint64_t> instance_counter;
	// The count of live objects in parts, so that making and deleting an
	// object takes no locked step for it: part t (0 < t < COUNT_PARTS) is
	// written by the thread of tag t alone (Object::_thread_tag), with a
	// load and a store; part 0 by every later thread, with a locked add. A
	// part may go below 0 (an object made on one thread and deleted on
	// another); the sum of the parts is the count. A line each, as every
	// part is written by another thread.
	enum { COUNT_PARTS = 64 };
	struct alignas(64) CountPart {
		std::atomic<int> count{ 0 };
	};
	static CountPart count_parts[COUNT_PARTS];
	static inline void _count_change(uint32_t p_thread_tag, int p_delta) {
		if (likely(p_thread_tag < COUNT_PARTS)) {
			std::atomic<int> &part = count_parts[p_thread_tag].count;
			part.store(part.load(std::memory_order_relaxed) + p_delta, std::memory_order_relaxed);
		} else
			count_parts[0].count.fetch_add(p_delta, std::memory_order_relaxed);
	}

	enum {
		LIVE_ROW_BITS = 16,
		LIVE_WAYS = 4,
		// The bits of a row's guard (live_guards): the look-ups inside the
		// row below LIVE_DYING, and from LIVE_DYING up one bit per way.
		LIVE_DYING = 1 << 28,
		LIVE_PIN_MASK = LIVE_DYING - 1,
		// The rows whose pages are made present at once (16 KiB of IDs,
		// 32 KiB of objects and 8 KiB of homes), as the first round of IDs
		// reaches them.
		LIVE_POPULATE_ROWS = 1024,
	};
	// A slot's ID (0: free), object and home. The ID is written last when a
	// slot is filled and first when it is freed, so that a reader that finds
	// an ID, reads the object and finds the ID again has that ID's object: an
	// ID of the first round is never given twice. 3.5 MiB in all (room for a
	// quarter of a million objects), whose pages stay untouched until rows
	// in them are used: the first round of IDs makes them present
	// LIVE_POPULATE_ROWS rows at a time (_populate_rows), page-aligned for
	// that.
	alignas(4096) static std::atomic<uint32_t> live_ids[(1 << LIVE_ROW_BITS) * LIVE_WAYS];
	alignas(4096) static std::atomic<Object *> live_objects[(1 << LIVE_ROW_BITS) * LIVE_WAYS];
	// A slot's object's home thread (Object::_home_thread), where that
	// thread has a step word (core/os/thread_steps.h), else 0; written with
	// the object. The home thread's look-ups of its own objects take its
	// step instead of the row's guard: see lock_instance_inline.
	alignas(4096) static std::atomic<uint16_t> live_homes[(1 << LIVE_ROW_BITS) * LIVE_WAYS];
	// One word per row: how many lock_instance look-ups are inside the row,
	// and for each way whether the deletion of its object has begun (set
	// by _begin_deletion, cleared as the slot is freed). A look-up enters,
	// counts a call of an object whose bit is clear, and leaves; a deletion
	// sets its bit and waits until no look-up is inside. Both steps are on
	// this one word, so either the look-up sees the bit or the deletion
	// sees the call, and a look-up never reads an object that is freed
	// meanwhile. 256 KiB, whose pages stay untouched until rows are used.
	static std::atomic<uint32_t> live_guards[1 << LIVE_ROW_BITS];
	// Set once the ID counter has wrapped: an ID may then name a later
	// object, so each check of a value's object compares the address too.
	static std::atomic<bool> ids_wrapped;

	// IDs are handed out in aligned blocks of ID_BLOCK, a block to a thread
	// at a time, so that making an object takes no locked step: the block's
	// IDs fill ID_BLOCK rows of the table that no other thread fills while
	// the thread owns that group of rows (id_group_owners, its thread tag
	// or 0). A thread's IDs rise; they interleave with other threads' by
	// blocks.
	enum {
		ID_BLOCK = 64,
		ID_GROUPS = (1 << LIVE_ROW_BITS) / ID_BLOCK,
		// Blocks tried for a group before an object goes to the map.
		ID_BLOCK_TRIES = 8,
	};
	static std::atomic<uint32_t> id_group_owners[ID_GROUPS];
	static inline uint32_t _id_group(uint64_t p_id) {
		return uint32_t(p_id & ((1u << LIVE_ROW_BITS) - 1)) / ID_BLOCK;
	}

	friend class Object;
	friend struct ObjectIDBlockRelease;

	// Enters the object under its thread's next ID (the first object gets
	// 2) and returns it; 0 when the object already has an ID.
	static ObjectID add_instance(Object *p_object);
	// add_instance when the thread holds no IDs: takes a block first.
	static ObjectID _add_from_new_block(Object *p_object);
	// Gives the thread's next ID to p_object and enters it in its slot of
	// the thread's rows (the map when the row is full).
	static ObjectID _add_in_block(Object *p_object);
	// Enters p_object under p_id in the map of the objects outside the table.
	static void _add_to_map(ObjectID p_id, Object *p_object);
	// Gives back the thread's group of rows (its block is used up).
	static void _release_id_group();
	static void remove_instance(Object *p_object);
	static inline size_t _live_row(ObjectID p_id) {
		return size_t(p_id & ((1u << LIVE_ROW_BITS) - 1)) * LIVE_WAYS;
	}
	static inline std::atomic<uint32_t> &_live_guard(ObjectID p_id) {
		return live_guards[p_id & ((1u << LIVE_ROW_BITS) - 1)];
	}
	// The way of p_id's row that holds it, or -1 (in the map). For the
	// object's own deletion: no other thread frees or fills its slot.
	static int _table_way(ObjectID p_id);
	// The object of the table entered under p_id, or null.
	static Object *_table_find(ObjectID p_id);
	// The locked ways: the map, and an ID of a later round.
	static ObjectID _add_locked(Object *p_object);
	// Makes the pages of the LIVE_POPULATE_ROWS rows from p_id's on
	// present, for the first ID of the first round that reaches them.
	static void _populate_rows(ObjectID p_id);
	static bool _is_live_slow(ObjectID p_id, const Object *p_object);
	// The deletion of p_object begins: lock_instance refuses it from now
	// on, and once this returns, every call a look-up through the row's
	// guard counted before is seen by the caller's reads of the object's
	// counts; the home thread's look-ups, steps of its own, are waited out
	// after the barrier that comes before those reads on another thread
	// (Object::_wait_for_calls). Any thread.
	static void _begin_deletion(Object *p_object);
	// Undoes _begin_deletion for an object that its PREDELETE handler kept.
	static void _end_deletion(Object *p_object);
	// lock_instance's look-up of an ID outside the table, under the lock.
	static Object *_lock_instance_in_map(ObjectID p_id);

public:
	// The live object with that ID; null for 0, 1 and destroyed objects.
	// The object may be deleted on another thread as soon as it is found:
	// code that uses an object that other threads may delete finds it with
	// lock_instance instead.
	static Object *get_instance(ObjectID p_instance_ID);
	// The live object with that ID with one call of it counted (as
	// Object::_lock_call), or null, also for an object whose deletion has
	// begun. The look-up and the count are one step for a deletion on any
	// other thread, which therefore waits for the call: the caller ends it
	// with _unlock_call, which may delete the object. Any thread; takes no
	// lock for an object of the table.
	static Object *lock_instance(ObjectID p_id);
	// lock_instance inline, for a caller that makes such a look-up at each
	// of its calls (a FuncRef's call of a script method).
	// The object of way p_way of row p_row, read after its ID p_id, when
	// the slot still holds that ID and the object's deletion has not begun
	// (the row's guard p_guard), else null: for a look-up that a deletion
	// waits out, inside the row or in its home thread's step.
	static inline Object *_live_slot_object(size_t p_row, int p_way, ObjectID p_id, const std::atomic<uint32_t> &p_guard) {
		Object *const found = live_objects[p_row + p_way].load(std::memory_order_acquire);
		// Read after the ID: a bit cleared by the slot's freeing shows the
		// ID gone on the second read, and a bit set before this look-up
		// entered is seen.
		const uint32_t bits = p_guard.load(std::memory_order_acquire);
		SCHEDULE_PERTURB("look-up: slot read");
		if ((bits & (uint32_t(LIVE_DYING) << p_way)) || live_ids[p_row + p_way].load(std::memory_order_acquire) != p_id)
			return nullptr;
		return found;
	}
	static inline Object *lock_instance_inline(ObjectID p_id) {
		if (p_id < 2)
			return nullptr;
		const size_t row = _live_row(p_id);
		std::atomic<uint32_t> &guard = _live_guard(p_id);
		// The home thread's own objects (THE STEP RULE, core/os/thread_steps.h):
		// the look-up is a step of its own, which a deletion begun on
		// another thread waits out (Object::_wait_for_calls), so the guard's
		// two locked steps are not needed. The slot is read once outside the
		// step to pick the way, and again inside it.
		const uint32_t tag = Object::_thread_tag();
		for (int i = 0; i < LIVE_WAYS; i++) {
			if (live_ids[row + i].load(std::memory_order_relaxed) != p_id)
				continue;
			if (live_homes[row + i].load(std::memory_order_relaxed) != tag)
				break;
			std::atomic<uint32_t> &step = *ThreadSteps::word(tag);
			ThreadSteps::begin(step);
			// The home read after the ID it was written with.
			const bool ours = live_ids[row + i].load(std::memory_order_acquire) == p_id && live_homes[row + i].load(std::memory_order_relaxed) == tag;
			Object *const obj = ours ? _live_slot_object(row, i, p_id, guard) : nullptr;
			if (obj)
				obj->_lock_home_call();
			ThreadSteps::end(step);
			if (ours)
				return obj;
			break;
		}
		// Inside the row: a deletion that begins now waits until this look-up
		// has left, so the object found stays whole meanwhile.
		guard.fetch_add(1, std::memory_order_acquire);
		Object *obj = nullptr;
		bool in_table = false;
		for (int i = 0; i < LIVE_WAYS; i++) {
			if (live_ids[row + i].load(std::memory_order_acquire) != p_id)
				continue;
			// The ID lives in one place: found here, it is not in the map.
			in_table = true;
			obj = _live_slot_object(row, i, p_id, guard);
			if (obj)
				obj->_lock_call();
			break;
		}
		guard.fetch_sub(1, std::memory_order_release);
		if (in_table)
			return obj;
		return _lock_instance_in_map(p_id);
	}
	// lock_instance for a use on the calling thread: also the object whose
	// deletion this thread runs and is inside now (its PREDELETE
	// notification, its destructors), which stays whole until that
	// deletion returns; lock_instance refuses it from the deletion's start,
	// for the other threads' sake. Its count is ended with _unlock_call as
	// any other (in a deletion that runs it changes nothing). Any thread.
	static Object *lock_instance_here(ObjectID p_id);
	// Whether p_object, entered under p_id, still lives. Never reads
	// p_object, so it answers for a deleted one too. Lock-free on the
	// usual path; a deletion running on another thread at the same time is
	// a race of the caller's.
	static inline bool is_live(ObjectID p_id, const Object *p_object) {
		if (unlikely(p_id < 2))
			return false;
		if (likely(!ids_wrapped.load(std::memory_order_relaxed))) {
			const size_t row = _live_row(p_id);
			for (int i = 0; i < LIVE_WAYS; i++) {
				if (live_ids[row + i].load(std::memory_order_relaxed) == p_id)
					return true;
			}
		}
		return _is_live_slow(p_id, p_object);
	}
	// Deletes the objects whose deletion another thread handed to the main
	// thread (see Object::_delete_on_main_thread), those handed during
	// the flush too. The main thread's frame calls it, and so do the scene
	// tree's delete-queue flush and the shut-down; nothing on another thread.
	static void flush_handed_deletions();
	// How many handed deletions wait for the main thread.
	static int get_handed_deletion_count();
	// Calls p_func for every live object with the lock held; p_func must not
	// create or destroy objects. Objects made or deleted on other threads
	// meanwhile (which take no lock) may be visited or not.
	static void debug_objects(void (*p_func)(Object *));
	static int get_object_count();
	// At shut-down: warns about (and, when verbose, lists) the objects left,
	// then empties the registry without touching them.
	static void cleanup();
};

#endif // VARLO_CORE_OBJECT_H
