/*************************************************************************/
/*  object.cpp                                                           */
/*************************************************************************/
#include "core/object.h"

#include "core/core_string_names.h"
#include "core/map.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "core/os/process_barrier.h"
#include "core/os/schedule_perturb.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/translation.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <vector>

// Index:
//   MethodInfo constructors
//   creation and deletion hooks, constructor, destructor
//   properties: set, get, property list
//   notifications, metadata, script, translation, change receptors
//   ObjectDB

/*************************************************************************/
/*  MethodInfo                                                           */
/*************************************************************************/

MethodInfo::MethodInfo(const String &p_name) :
		name(p_name) {}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1) :
		name(p_name) {
	arguments.push_back(p_param1);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2) :
		name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3) :
		name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
	arguments.push_back(p_param3);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4) :
		name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
	arguments.push_back(p_param3);
	arguments.push_back(p_param4);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5) :
		name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
	arguments.push_back(p_param3);
	arguments.push_back(p_param4);
	arguments.push_back(p_param5);
}

MethodInfo::MethodInfo(Variant::Type p_ret) {
	return_val.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name) :
		MethodInfo(p_name) {
	return_val.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1) :
		MethodInfo(p_name, p_param1) {
	return_val.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2) :
		MethodInfo(p_name, p_param1, p_param2) {
	return_val.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3) :
		MethodInfo(p_name, p_param1, p_param2, p_param3) {
	return_val.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4) :
		MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4) {
	return_val.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5) :
		MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4, p_param5) {
	return_val.type = p_ret;
}

/*************************************************************************/
/*  Registration, creation and deletion                                  */
/*************************************************************************/

void Object::initialize_type() {
	std::atomic<bool> &initialized = _type_ready();
	if (initialized.load(std::memory_order_acquire))
		return;
	_TypeDBLock type_db_lock;
	if (initialized.load(std::memory_order_relaxed))
		return;
	_type_db_add(get_type_static(), get_parent_type_static(), &_type_name_cache());
	_bind_methods();
	initialized.store(true, std::memory_order_release);
}

Object::_TypeDBLock::_TypeDBLock() {
	ObjectTypeDB::_registry_lock();
}

Object::_TypeDBLock::~_TypeDBLock() {
	ObjectTypeDB::_registry_unlock();
}

void Object::_type_db_add(const String &p_type, const String &p_inherits, StringName *p_name_cache) {
	ObjectTypeDB::_add_type2(p_type, p_inherits);
	ObjectTypeDB::_keep_type_name(p_name_cache, p_type);
}

void Object::_type_db_property_list(const String &p_type, List<PropertyInfo> *p_list) {
	// This class's own level only: each level of the chain adds its own.
	ObjectTypeDB::get_property_list(p_type, p_list, true);
}

void postinitialize_handler(Object *p_object) {
	p_object->_postinitialize();
}

bool predelete_handler(Object *p_object) {
	return p_object->_predelete();
}

void Object::_postinitialize() {
	// Runs after the most derived constructor, so the whole class chain is
	// in place for the registration and the notification.
	_initialize_typev();
	_postinitialize_unheard();
	notification(NOTIFICATION_POSTINITIALIZE);
}

// The objects whose deletion runs on this thread, from the decision to go
// on with it to the end of ~Object, innermost last (a node's deletion
// deletes its children inside its own): what this thread may still reach
// through a value while lock_instance refuses it. Plain storage that no
// destructor takes down at the thread's end, when objects are still
// deleted: the usual few in place, deeper ones in a block taken with
// malloc (objects outlive the static pool) and given back as the
// deletions return to the few.
namespace {

struct ObjectDeletionsHere {
	enum {
		IN_PLACE = 8
	};
	const Object *in_place[IN_PLACE];
	const Object **deeper;
	int deeper_capacity;
	int depth;

	const Object *&at(int p_index) { return p_index < IN_PLACE ? in_place[p_index] : deeper[p_index - IN_PLACE]; }
	// Inline for the usual few: every object's deletion passes here.
	void push(const Object *p_object) {
		if (likely(depth < IN_PLACE))
			in_place[depth++] = p_object;
		else
			push_deeper(p_object);
	}
	__attribute__((noinline)) void push_deeper(const Object *p_object) {
		if (depth - IN_PLACE == deeper_capacity) {
			const int capacity = deeper_capacity ? deeper_capacity * 2 : IN_PLACE;
			const Object **grown = static_cast<const Object **>(realloc(deeper, sizeof(const Object *) * capacity));
			// Unrecorded, the deletion still runs; only a value's use of
			// the object from inside it reads it as deleted.
			ERR_FAIL_NULL(grown);
			deeper = grown;
			deeper_capacity = capacity;
		}
		at(depth++) = p_object;
	}
	// Takes p_object out (the innermost, but for a destructor that runs
	// without a deletion of its own); nothing when it is not there.
	void remove(const Object *p_object) {
		if (likely(depth > 0 && depth <= IN_PLACE && in_place[depth - 1] == p_object))
			depth--;
		else if (depth > 0)
			remove_deeper(p_object);
	}
	__attribute__((noinline)) void remove_deeper(const Object *p_object) {
		int i = depth - 1;
		while (i >= 0 && at(i) != p_object)
			i--;
		if (i < 0)
			return;
		for (; i < depth - 1; i++)
			at(i) = at(i + 1);
		depth--;
		if (depth <= IN_PLACE && deeper) {
			free(deeper);
			deeper = nullptr;
			deeper_capacity = 0;
		}
	}
	bool has(const Object *p_object) {
		for (int i = depth - 1; i >= 0; i--) {
			if (at(i) == p_object)
				return true;
		}
		return false;
	}
};

thread_local ObjectDeletionsHere object_deletions_here;

} // namespace

// The deletion this thread owns and runs now (the deletion rule,
// core/object.h), from its owner's memdelete to the _predelete that
// memdelete makes: the mark by which _predelete tells the owner's run
// from a request. A mark of the thread, never of the object, whose state
// other threads' requests read.
static thread_local Object *object_owned_run = nullptr;

// Goes on with the deletion of p_object, which this thread owns: memdelete,
// whose _predelete, finding the mark, hands it on, lists it to wait for
// running calls or runs it. p_object may be gone on return.
static void object_run_owned(Object *p_object) {
	object_owned_run = p_object;
	memdelete(p_object);
	object_owned_run = nullptr;
}

bool Object::_predelete() {
	if (object_owned_run == this)
		object_owned_run = nullptr; // the owner's run: this thread goes on
	else if (!_claim_deletion())
		return false; // claimed before (also from inside the run): its owner goes on
	if (!_deletion_may_run_here())
		return false;
	SCHEDULE_PERTURB("deletion: runs");
	_predelete_ok = 1;
	object_deletions_here.push(this);
	// From here on destructors run, and each level answers for itself.
	_call_cache_on = false;
	notification(NOTIFICATION_PREDELETE, true);
	if (!_predelete_ok) {
		// Kept alive after all: callable, found by ID and deletable again.
		_call_cache_on = true;
		object_deletions_here.remove(this);
		ObjectDB::_end_deletion(this);
		_call_state.fetch_and(~(CALL_DELETION_CLAIMED | CALL_DELETION_HANDED), std::memory_order_release);
	}
	return _predelete_ok;
}

bool Object::_claim_deletion() {
	SCHEDULE_PERTURB("deletion: asked");
	if (_call_state.fetch_or(CALL_DELETION_CLAIMED, std::memory_order_acq_rel) & CALL_DELETION_CLAIMED)
		return false;
	SCHEDULE_PERTURB("deletion: claimed");
	// From here on no look-up by ID counts a call of the object, and the
	// calls the look-ups counted so far are seen below: a queue or another
	// thread that finds the object by ID and calls it does so either before
	// the deletion (which then waits for the call) or not at all.
	ObjectDB::_begin_deletion(this);
	return true;
}

bool Object::_deletion_may_run_here() {
	// A deletion that would take the object out of what only the main
	// thread may change goes there, whatever runs now: from the claim it is
	// found freed, and the main thread's flush waits for the calls.
	if (unlikely(_deletion_belongs_to_main_thread())) {
		_hand_deletion_to_main_thread();
		return false;
	}
	return !_wait_for_calls();
}

void Object::_unlock_call_deleting() {
	if (!_claim_deletion()) {
		// The owner of the earlier claim goes on with it; this count may be
		// the one it waits for.
		_unlock_call();
		return;
	}
	// Owned here, so nothing waits for this count (only the owner lists
	// the object as waiting): it ends as a plain count, and the owner's
	// step follows.
	if (_home_thread == _thread_tag())
		_home_calls.store(_home_calls.load(std::memory_order_relaxed) - 1, std::memory_order_release);
	else
		_call_state.fetch_sub(1, std::memory_order_acq_rel);
	object_run_owned(this);
}

void Object::_free_script_instance(ScriptInstance *p_instance) {
	if (_instance_in_place && reinterpret_cast<uint8_t *>(p_instance) == reinterpret_cast<uint8_t *>(this) + _instance_in_place) {
		_instance_in_place = 0;
		p_instance->~ScriptInstance();
		return;
	}
	memdelete(p_instance);
}

void Object::_drop_script_instance(ScriptInstance *p_instance) {
	if (!_calls_running()) {
		_free_script_instance(p_instance);
		return;
	}
	Extras *extras = _extras_made();
	if (!extras) {
		// Out of memory: leaking the instance is what keeps a running
		// function's state whole.
		ERR_PRINT("Out of memory: a script instance replaced during a call is not freed");
		return;
	}
	extras->retired_instances.push_back(p_instance);
	_call_state.fetch_or(CALL_INSTANCES_RETIRED, std::memory_order_release);
}

// The deletions waiting for running calls, and the lock under which they
// are listed and taken (innermost of the lock order written beside
// ObjectDB in object.h).
static std::mutex deferred_deletions_lock;

static std::vector<Object *> &deferred_deletions() {
	static std::vector<Object *> listed;
	return listed;
}

std::atomic<uint32_t> Object::_deletions_waiting(0);

// Takes p_object off the list of waiting deletions; under the lock.
static void unlist_deferred_deletion(Object *p_object, std::atomic<uint32_t> &p_waiting) {
	std::vector<Object *> &listed = deferred_deletions();
	for (size_t i = 0; i < listed.size(); i++) {
		if (listed[i] == p_object) {
			listed[i] = listed.back();
			listed.pop_back();
			p_waiting.fetch_sub(1, std::memory_order_relaxed);
			return;
		}
	}
}

static bool deferred_deletion_listed(Object *p_object) {
	const std::vector<Object *> &listed = deferred_deletions();
	return std::find(listed.begin(), listed.end(), p_object) != listed.end();
}

bool Object::_wait_for_calls() {
	// Another thread's home count is read after a barrier: a call it began
	// by pointer before the claim is then seen, and one it begins after
	// sees the claim.
	// The home thread's look-up by ID that was under way then is waited
	// out: it counted its call, or it refuses the object.
	const bool home = _home_thread == _thread_tag();
	if (!home) {
		ProcessBarrier::run();
		ThreadSteps::wait_out(_home_thread);
	}
	SCHEDULE_PERTURB("deletion: calls read");
	if (!_calls_running())
		return false;
	std::lock_guard<std::mutex> lock(deferred_deletions_lock);
	deferred_deletions().push_back(this);
	_deletions_waiting.fetch_add(1, std::memory_order_seq_cst);
	_call_state.fetch_or(CALL_DELETION_PENDING, std::memory_order_acq_rel);
	// Either the home thread's last call ends before the barrier and its
	// count reads zero here, or it ends after, and sees the list.
	if (!home)
		ProcessBarrier::run();
	SCHEDULE_PERTURB("deletion: listed as waiting");
	if (_calls_running())
		return true;
	// The calls ended meanwhile, and their threads wait for this lock or
	// found nothing listed yet: the deletion is still this thread's.
	unlist_deferred_deletion(this, _deletions_waiting);
	_call_state.fetch_and(~CALL_DELETION_PENDING, std::memory_order_relaxed);
	return false;
}

// Whether the caller is not the main thread: false while none is recorded
// (a tool or a test that never ran the start-up sequence), where every
// thread counts as the main one.
static inline bool object_off_main_thread() {
	const Thread::ID main = Thread::get_main_ID();
	return main != 0 && Thread::get_caller_ID() != main;
}

bool Object::_deletion_belongs_to_main_thread() const {
	// Most objects are neither: one load settles it, and which thread this
	// is gets asked only for the others.
	const uint32_t state = _call_state.load(std::memory_order_acquire);
	if (likely(!(state & (CALL_MAIN_THREAD_DELETION | CALL_LINKED))) || !object_off_main_thread())
		return false;
	if (state & CALL_MAIN_THREAD_DELETION)
		return true;
	// A connected object's destructor disconnects it at both ends. That is
	// safe here only when every object it was ever connected to was made on
	// this thread, as it was, and so is used and emitted here; else the
	// main thread, where the objects the scene shares live, does it.
	return (state & CALL_LINKED_ACROSS) || _home_thread != _thread_tag();
}

// The deletions handed to the main thread, in the order handed, and the
// lock under which they are listed and taken (innermost of the lock order
// written beside ObjectDB in object.h).
static std::mutex handed_deletions_lock;
static std::atomic<int> handed_deletion_count(0);

static std::vector<Object *> &handed_deletions() {
	static std::vector<Object *> listed;
	return listed;
}

void Object::_hand_deletion_to_main_thread() {
	SCHEDULE_PERTURB("deletion: handed");
	_call_state.fetch_or(CALL_DELETION_HANDED, std::memory_order_release);
	std::lock_guard<std::mutex> lock(handed_deletions_lock);
	handed_deletions().push_back(this);
	handed_deletion_count.fetch_add(1, std::memory_order_release);
}

void Object::_take_waiting_deletion(Object *p_object) {
	const uint32_t waiting = _deletions_waiting.load(std::memory_order_relaxed);
	if (waiting & DELETIONS_FENCED) {
		// No process-wide barrier: the home thread's side of it.
		ProcessBarrier::full_fence();
		if ((_deletions_waiting.load(std::memory_order_relaxed) & ~DELETIONS_FENCED) == 0)
			return;
	}
	SCHEDULE_PERTURB("deletion: last call ended");
	std::unique_lock<std::mutex> lock(deferred_deletions_lock);
	// Listed: not deleted, nor taken by another thread while the lock is
	// held. (An object made since at the same address and listed is as
	// good: the test below is the one its own calls would make.)
	if (!deferred_deletion_listed(p_object))
		return;
	if (p_object->_home_thread != _thread_tag())
		ProcessBarrier::run();
	if (p_object->_calls_running())
		return; // a call still runs: its thread comes here as it ends
	unlist_deferred_deletion(p_object, _deletions_waiting);
	p_object->_call_state.fetch_and(~CALL_DELETION_PENDING, std::memory_order_relaxed);
	lock.unlock();
	// This thread owns the deletion now.
	object_run_owned(p_object);
}

void Object::_unlock_home_last() {
	// Still counted here: the object stays whole.
	if ((_call_state.load(std::memory_order_acquire) & (CALL_INSTANCES_RETIRED | CALL_COUNT_MASK)) == CALL_INSTANCES_RETIRED) {
		// No other call runs: no script function runs on a retired
		// instance any more. An instance's destructor that asks for the
		// object's deletion leaves it to the end of this call.
		_call_state.fetch_and(~CALL_INSTANCES_RETIRED, std::memory_order_relaxed);
		Vector<ScriptInstance *> &retired = _extras_or_null()->retired_instances; // made by the retirement
		while (!retired.empty()) {
			const int last = retired.size() - 1;
			ScriptInstance *si = retired[last];
			retired.remove(last);
			_free_script_instance(si);
		}
	}
	if (_call_state.load(std::memory_order_acquire) & CALL_DELETION_PENDING) {
		// Listed as waiting, when read under the list's lock: a thread that
		// took it off before this call began (by pointer, uncounted by the
		// look-ups its deletion waits for) is its owner now, and this call
		// leaves it alone.
		SCHEDULE_PERTURB("deletion: home's last call ends");
		std::unique_lock<std::mutex> lock(deferred_deletions_lock);
		if ((_call_state.load(std::memory_order_acquire) & (CALL_DELETION_PENDING | CALL_COUNT_MASK)) == CALL_DELETION_PENDING) {
			unlist_deferred_deletion(this, _deletions_waiting);
			_call_state.fetch_and(~CALL_DELETION_PENDING, std::memory_order_relaxed);
			_home_calls.store(0, std::memory_order_release);
			lock.unlock();
			object_run_owned(this);
			return;
		}
		// The last of the other threads' calls takes it, or its owner has.
		_home_calls.store(0, std::memory_order_release);
		return;
	}
	_home_calls.store(0, std::memory_order_release);
	std::atomic_signal_fence(std::memory_order_seq_cst);
	if (unlikely(_deletions_waiting.load(std::memory_order_relaxed) != 0))
		_take_waiting_deletion(this);
}

uint32_t Object::_new_thread_tag() {
	// Settled before any thread counts a call: each thread's first count
	// comes here first.
	static const bool barrier_set = []() {
		if (!ProcessBarrier::settle())
			_deletions_waiting.fetch_or(DELETIONS_FENCED, std::memory_order_seq_cst);
		return true;
	}();
	(void)barrier_set;
	static std::atomic<uint32_t> last_tag(0);
	return last_tag.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Object::cancel_delete() {
	// Read by _predelete once the PREDELETE notification is through.
	_predelete_ok = 0;
}

Object::Object() {
	_home_thread = _thread_tag();
	_instance_ID = ObjectDB::add_instance(this);
}

Object::~Object() {
	if (script_instance)
		_free_script_instance(script_instance);
	script_instance = nullptr;
	// Without the record nothing is connected, retired or kept as metadata.
	Extras *const extras = _extras_or_null();
	if (extras)
		_drop_extras_links(extras);

	ObjectDB::remove_instance(this);
	object_deletions_here.remove(this);
	_instance_ID = 0;
	_predelete_ok = 2;
	if (!extras)
		return;
	// Where the tables went when they were members: after the registry
	// forgot us.
	if (extras->metadata)
		memdelete(extras->metadata);
	if (extras->signal_map)
		memdelete(extras->signal_map);
	if (extras->change_receptors)
		memdelete(extras->change_receptors);
	_extras.store(nullptr, std::memory_order_relaxed);
	memdelete(extras);
}

void Object::_drop_extras_links(Extras *p_extras) {
	// Retired instances go before a deferred deletion runs, so none should
	// be left; whatever is goes with the object.
	for (int i = 0; i < p_extras->retired_instances.size(); i++)
		_free_script_instance(p_extras->retired_instances[i]);
	p_extras->retired_instances.clear();

	// Outgoing connections: disconnect from copies, since disconnecting
	// changes the slot maps (and may erase whole signal entries).
	List<Connection> outgoing;
	const StringName *S = nullptr;
	while (p_extras->signal_map && (S = p_extras->signal_map->next(S))) {
		const Signal *s = p_extras->signal_map->getptr(*S);
		for (int i = 0; i < s->slot_map.size(); i++)
			outgoing.push_back(s->slot_map.getv(i).conn);
	}
	for (List<Connection>::Element *E = outgoing.front(); E; E = E->next()) {
		const Connection &c = E->get();
		ERR_CONTINUE(c.source!=this);
		disconnect(c.signal, c.target, c.method);
	}

	// Incoming connections: each source's disconnect also removes our copy.
	List<Connection> &connections = p_extras->connections;
	while (!connections.empty()) {
		int before = connections.size();
		Connection c = connections.front()->get();
		c.source->disconnect(c.signal, this, c.method);
		// A source that no longer knows the connection cannot remove our
		// copy; drop it here so the loop always ends.
		if (connections.size() == before)
			connections.pop_front();
	}
}

/*************************************************************************/
/*  Properties                                                           */
/*************************************************************************/

void Object::set(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	if (script_instance && script_instance->set(p_name, p_value)) {
		if (r_valid)
			*r_valid = true;
		return;
	}

	if (ObjectTypeDB::set_property(this, p_name, p_value)) {
		if (r_valid)
			*r_valid = true;
		return;
	}

	const CoreStringNames *names = CoreStringNames::get_singleton();
	if (names && p_name == names->_script) {
		set_script(p_value);
		if (r_valid)
			*r_valid = true;
		return;
	}
	if (names && p_name == names->_meta) {
		_metadata_dict() = p_value;
		if (r_valid)
			*r_valid = true;
		return;
	}

	if (_setv(p_name, p_value)) {
		if (r_valid)
			*r_valid = true;
		return;
	}

	setvar(p_name, p_value, r_valid);
}

bool Object::_get_stages(const StringName &p_name, Variant &r_ret) const {
	if (script_instance && script_instance->get(p_name, r_ret))
		return true;
	if (ObjectTypeDB::get_property(const_cast<Object *>(this), p_name, r_ret))
		return true;

	const CoreStringNames *names = CoreStringNames::get_singleton();
	if (names && p_name == names->_script) {
		r_ret = get_script();
		return true;
	}
	if (names && p_name == names->_meta) {
		const Dictionary *metadata = _metadata_or_null();
		r_ret = metadata ? *metadata : Dictionary();
		return true;
	}
	return _getv(p_name, r_ret);
}

Variant Object::get(const StringName &p_name, bool *r_valid) const {
	// Every return hands back `ret`, so the value is built in the caller's
	// slot: a read by name copies the value once, not twice.
	Variant ret;
	if (_get_stages(p_name, ret)) {
		if (r_valid)
			*r_valid = true;
		return ret;
	}
	ret = getvar(p_name, r_valid);
	return ret;
}

void Object::get_property_list(List<PropertyInfo> *p_list, bool p_reversed) const {
	if (script_instance && p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}

	_get_property_listv(p_list, p_reversed);

	if (!_use_builtin_script())
		return;

	// A script cannot carry a script of its own.
	if (!is_type("Script"))
		p_list->push_back(PropertyInfo(Variant::OBJECT, "script/script", PROPERTY_HINT_RESOURCE_TYPE, "Script", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO)); // 519
	const Dictionary *metadata = _metadata_or_null();
	if (metadata && !metadata->empty())
		p_list->push_back(PropertyInfo(Variant::DICTIONARY, "__meta__", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_STORE_IF_NONZERO)); // 517

	if (script_instance && !p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}
}

Variant Object::getvar(const Variant &p_key, bool *r_valid) const {
	if (r_valid)
		*r_valid = false;
	return Variant();
}

void Object::setvar(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	if (r_valid)
		*r_valid = false;
}

void Object::get_translatable_strings(List<String> *p_strings) const {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_INTERNATIONALIZED))
			continue;
		String text = get(E->get().name);
		if (text == "")
			continue;
		p_strings->push_back(text);
	}
}

void Object::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
}

/*************************************************************************/
/*  Notifications                                                        */
/*************************************************************************/

void Object::notification(int p_notification, bool p_reversed) {
	// A handler that deletes the object (a node freeing itself in _process)
	// is still running: the deletion waits for the notification to end.
	_lock_call();
	_notificationv(p_notification, p_reversed);

	// The script hears every notification after the whole class chain.
	if (script_instance)
		script_instance->notification(p_notification);
	_unlock_call();
}

/*************************************************************************/
/*  Metadata                                                             */
/*************************************************************************/

namespace {

// What get_meta asks of the table, which may not exist: its check keeps the
// words of its report.
struct ObjectMetaView {
	const Dictionary *table;
	bool has(const Variant &p_key) const { return table && table->has(p_key); }
};

} // namespace

Object::Extras *Object::_extras_made() {
	Extras *extras = _extras.load(std::memory_order_acquire);
	if (likely(extras != nullptr))
		return extras;
	Extras *made = memnew(Extras);
	if (!made)
		return nullptr;
	if (_extras.compare_exchange_strong(extras, made, std::memory_order_acq_rel, std::memory_order_acquire))
		return made;
	memdelete(made); // another thread's came first
	return extras;
}

Dictionary &Object::_metadata_dict() {
	Extras *extras = _extras_made();
	if (!extras->metadata)
		extras->metadata = memnew(Dictionary);
	return *extras->metadata;
}

Object::SignalMap &Object::_signal_map_made() {
	Extras *extras = _extras_made();
	if (!extras->signal_map)
		extras->signal_map = memnew(SignalMap);
	return *extras->signal_map;
}

void Object::set_meta(const String &p_name, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		Dictionary *metadata = _metadata_or_null();
		if (metadata && metadata->has(p_name))
			metadata->erase(p_name);
		return;
	}
	_metadata_dict()[p_name] = p_value;
}

Variant Object::get_meta(const String &p_name) const {
	const ObjectMetaView metadata = { _metadata_or_null() };
	ERR_FAIL_COND_V(!metadata.has(p_name),Variant());
	return (*static_cast<const Dictionary *>(metadata.table))[p_name];
}

bool Object::has_meta(const String &p_name) const {
	const Dictionary *metadata = _metadata_or_null();
	return metadata && metadata->has(p_name);
}

void Object::get_meta_list(List<String> *p_list) const {
	const Dictionary *metadata = _metadata_or_null();
	if (!metadata)
		return;
	List<Variant> keys;
	metadata->get_key_list(&keys);
	for (List<Variant>::Element *E = keys.front(); E; E = E->next())
		p_list->push_back(E->get());
}

/*************************************************************************/
/*  Script                                                               */
/*************************************************************************/

void Object::set_script(const RefPtr &p_script) {
	if (script == p_script)
		return;

	// A function of the old instance may be what called us.
	if (script_instance) {
		_drop_script_instance(script_instance);
		script_instance = nullptr;
	}

	script = p_script;
	Ref<Script> s(script);
	if (s.is_valid() && s->can_instance())
		script_instance = s->instance_create(this);

	// Also for a null script or one that cannot be instanced: the slot changed.
	const CoreStringNames *names = CoreStringNames::get_singleton();
	if (names)
		emit_signal(names->script_changed);
}

RefPtr Object::get_script() const {
	return script;
}

bool Object::set_script_instance_in_place(ScriptInstance *p_instance) {
	Ref<Reference> counted;
	if (p_instance && p_instance != script_instance)
		counted = p_instance->get_script(); // its count moves in
	return set_script_instance_in_place(p_instance, std::move(counted));
}

bool Object::set_script_instance_in_place(ScriptInstance *p_instance, Ref<Reference> &&p_script) {
	Ref<Reference> held; // goes on a refusal
	held = std::move(p_script); // a Ref has no move constructor: assigned
	ERR_FAIL_NULL_V(p_instance, false);
	ERR_FAIL_COND_V(_instance_in_place != 0, false); // one per allocation
	const uintptr_t at = reinterpret_cast<uintptr_t>(p_instance);
	const uintptr_t self = reinterpret_cast<uintptr_t>(this);
	ERR_FAIL_COND_V(at < self + sizeof(Object) || at - self > UINT32_MAX, false);
	// Known as in place before it is set: whatever the setting drops or
	// replaces is destroyed the right way.
	_instance_in_place = uint32_t(at - self);
	if (script_instance != p_instance)
		_install_script_instance(p_instance, std::move(held));
	return true;
}

void Object::set_script_instance(ScriptInstance *p_instance) {
	if (script_instance == p_instance)
		return;
	// A null instance leaves no script: the reference follows the instance.
	Ref<Reference> counted;
	if (p_instance)
		counted = p_instance->get_script(); // its count moves in
	_install_script_instance(p_instance, std::move(counted));
}

void Object::_install_script_instance(ScriptInstance *p_instance, Ref<Reference> &&p_script) {
	if (script_instance)
		_drop_script_instance(script_instance);

	script_instance = p_instance;

	// The RefPtr holds a Ref<Reference> in place: given the script's count
	// straight, without a RefPtr between (a count taken and given back less).
	*reinterpret_cast<Ref<Reference> *>(script.get_data()) = std::move(p_script);
}

/*************************************************************************/
/*  Translation and change receptors                                     */
/*************************************************************************/

StringName Object::XL_MESSAGE(const StringName &p_message) const {
	TranslationServer *ts = TranslationServer::get_singleton();
	if (!_can_translate || !ts)
		return p_message;
	return ts->translate(p_message);
}

StringName Object::tr(const StringName &p_message) const {
	return XL_MESSAGE(p_message);
}

void Object::add_change_receptor(Object *p_receptor) {
	Extras *extras = _extras_made();
	ERR_FAIL_NULL(extras);
	if (!extras->change_receptors)
		extras->change_receptors = memnew(Set<Object *>);
	extras->change_receptors->insert(p_receptor);
}

void Object::remove_change_receptor(Object *p_receptor) {
	Extras *extras = _extras_or_null();
	if (extras && extras->change_receptors)
		extras->change_receptors->erase(p_receptor);
}

void Object::property_list_changed_notify() {
}

/*************************************************************************/
/*  ObjectDB                                                             */
/*************************************************************************/

HashMap<uint32_t, Object *> ObjectDB::instances;
std::atomic<uint64_t> ObjectDB::instance_counter(0);
ObjectDB::CountPart ObjectDB::count_parts[ObjectDB::COUNT_PARTS];
alignas(4096) std::atomic<uint32_t> ObjectDB::live_ids[(1 << LIVE_ROW_BITS) * LIVE_WAYS];
alignas(4096) std::atomic<Object *> ObjectDB::live_objects[(1 << LIVE_ROW_BITS) * LIVE_WAYS];
alignas(4096) std::atomic<uint16_t> ObjectDB::live_homes[(1 << LIVE_ROW_BITS) * LIVE_WAYS];
std::atomic<bool> ObjectDB::ids_wrapped(false);
std::atomic<uint32_t> ObjectDB::live_guards[1 << LIVE_ROW_BITS];
std::atomic<uint32_t> ObjectDB::id_group_owners[ObjectDB::ID_GROUPS];

namespace {

// The calling thread's block of IDs: next up to end (none left when they
// meet), their group of rows owned while any is left. Plain fields: only
// the thread itself reads or writes them. Trivial, so that reading them
// takes no check of a thread-local's construction.
struct ObjectIDBlock {
	uint32_t next = 0;
	uint32_t end = 0;
	uint32_t group = 0;
	bool gone = false; // the thread is ending: it takes no more blocks
};
thread_local ObjectIDBlock object_id_block;

} // namespace

// Gives the group back when the thread ends with IDs of its block left:
// made by the thread's first block, so that only a thread that makes
// objects registers it.
struct ObjectIDBlockRelease {
	~ObjectIDBlockRelease() {
		ObjectIDBlock &block = object_id_block;
		if (block.next != block.end)
			ObjectDB::_release_id_group();
		block.next = block.end = 0;
		block.gone = true;
	}
};

ObjectID ObjectDB::add_instance(Object *p_object) {
	ERR_FAIL_COND_V(p_object->get_instance_ID()!=0,0);

	const ObjectIDBlock &block = object_id_block;
	if (unlikely(block.next == block.end))
		return _add_from_new_block(p_object);
	return _add_in_block(p_object);
}

ObjectID ObjectDB::_add_in_block(Object *p_object) {
	ObjectIDBlock &block = object_id_block;
	const ObjectID id = block.next++;
	const size_t row = _live_row(id);
	const uint32_t home = p_object->_home_thread;
	for (int i = 0; i < LIVE_WAYS; i++) {
		std::atomic<uint32_t> &slot = live_ids[row + i];
		// Plain steps: this thread alone fills the rows of its group, and
		// another thread only empties a slot (remove_instance), which at
		// worst is seen late and passed by.
		if (slot.load(std::memory_order_acquire) != 0)
			continue;
		live_objects[row + i].store(p_object, std::memory_order_relaxed);
		live_homes[row + i].store(uint16_t(ThreadSteps::word(home) ? home : 0), std::memory_order_relaxed);
		slot.store(id, std::memory_order_release);
		_count_change(home, 1);
		if (unlikely(block.next == block.end))
			_release_id_group();
		return id;
	}
	_add_to_map(id, p_object);
	if (unlikely(block.next == block.end))
		_release_id_group();
	return id;
}

void ObjectDB::_add_to_map(ObjectID p_id, Object *p_object) {
	_GlobalLock lock;
	instances[p_id] = p_object;
	_count_change(p_object->_home_thread, 1);
}

void ObjectDB::_release_id_group() {
	// After the fills: the next owner of the group sees every slot filled.
	SCHEDULE_PERTURB("ids: group given back");
	id_group_owners[object_id_block.group].store(0, std::memory_order_release);
}

ObjectID ObjectDB::_add_from_new_block(Object *p_object) {
	ObjectIDBlock &block = object_id_block;
	if (!block.gone) {
		static thread_local ObjectIDBlockRelease release;
		(void)release;
	}
	const uint32_t tag = Object::_thread_tag();
	for (int tries = 0; tries < ID_BLOCK_TRIES && !block.gone; tries++) {
		const uint64_t start = instance_counter.fetch_add(ID_BLOCK, std::memory_order_relaxed);
		if (start + ID_BLOCK > uint64_t(UINT32_MAX) + 1)
			return _add_locked(p_object);
		const uint32_t group = _id_group(start);
		uint32_t free_group = 0;
		// A thread that sat on a block while the IDs came round again still
		// owns its group: this block's IDs are left unused (never given).
		if (id_group_owners[group].load(std::memory_order_relaxed) != 0 || !id_group_owners[group].compare_exchange_strong(free_group, tag, std::memory_order_seq_cst))
			continue;
		SCHEDULE_PERTURB("ids: group claimed");
		// Either this sees the wrap, or the wrap's search sees the group
		// owned (both sides seq_cst): an ID of the block is never given
		// again by the search before this thread gives it.
		if (ids_wrapped.load(std::memory_order_seq_cst)) {
			id_group_owners[group].store(0, std::memory_order_release);
			return _add_locked(p_object);
		}
		block.group = group;
		block.next = start < 2 ? 2 : uint32_t(start); // 0 and 1 name no object
		block.end = uint32_t(start) + ID_BLOCK;
		// The first object (ID 2) and every LIVE_POPULATE_ROWS-th after it,
		// until the rows wrap.
		if (unlikely(start < (1u << LIVE_ROW_BITS) && (start & (LIVE_POPULATE_ROWS - 1)) == 0))
			_populate_rows(block.next);
		return _add_in_block(p_object);
	}
	// No group free after several blocks, or the thread is ending: the
	// first ID of a block of its own, in the map.
	const uint64_t start = instance_counter.fetch_add(ID_BLOCK, std::memory_order_relaxed);
	if (start + ID_BLOCK > uint64_t(UINT32_MAX) + 1)
		return _add_locked(p_object);
	const ObjectID id = start < 2 ? 2 : ObjectID(start);
	_add_to_map(id, p_object);
	return id;
}

namespace {

// Linux 5.14's advice, which older headers do not name.
#ifdef MADV_POPULATE_WRITE
const int OBJECT_POPULATE_WRITE = MADV_POPULATE_WRITE;
#else
const int OBJECT_POPULATE_WRITE = 23;
#endif

} // namespace

void ObjectDB::_populate_rows(ObjectID p_id) {
	// The first 65,536 objects of a run reach a fresh page of the IDs every
	// 256 objects and one of the objects every 128: left to fault, each
	// page of the 3.5 MiB was a fault, two for the IDs (the search's read
	// maps the zero page, the claim's write faults again), some 1,000 in
	// all, a few percent of the time of making those objects. The kernel
	// fills a range for one call at about half the cost of its faults. An
	// older kernel refuses the advice: the pages fault as before.
	const size_t row = _live_row(p_id & ~ObjectID(LIVE_POPULATE_ROWS - 1));
	madvise(static_cast<void *>(&live_ids[row]), sizeof(live_ids[0]) * LIVE_POPULATE_ROWS * LIVE_WAYS, OBJECT_POPULATE_WRITE);
	madvise(static_cast<void *>(&live_objects[row]), sizeof(live_objects[0]) * LIVE_POPULATE_ROWS * LIVE_WAYS, OBJECT_POPULATE_WRITE);
	madvise(static_cast<void *>(&live_homes[row]), sizeof(live_homes[0]) * LIVE_POPULATE_ROWS * LIVE_WAYS, OBJECT_POPULATE_WRITE);
}

ObjectID ObjectDB::_add_locked(Object *p_object) {
	_GlobalLock lock;
	// Past the 32-bit range IDs restart at 2 and skip those still in use,
	// so a live object never shares its ID; they go to the map alone. An
	// ID of a group that a thread owns may be one of its block's, still to
	// be given: skipped too (see _add_from_new_block for the order).
	ids_wrapped.store(true, std::memory_order_seq_cst);
	ObjectID id;
	do {
		id = ObjectID(instance_counter.fetch_add(1, std::memory_order_relaxed));
	} while (id < 2 || id_group_owners[_id_group(id)].load(std::memory_order_seq_cst) != 0 || instances.has(id) || _table_find(id));
	instances[id] = p_object;
	_count_change(p_object->_home_thread, 1);
	return id;
}

int ObjectDB::_table_way(ObjectID p_id) {
	const size_t row = _live_row(p_id);
	for (int i = 0; i < LIVE_WAYS; i++) {
		if (live_ids[row + i].load(std::memory_order_relaxed) == p_id)
			return i;
	}
	return -1;
}

void ObjectDB::remove_instance(Object *p_object) {
	const ObjectID id = p_object->get_instance_ID();
	if (id < 2)
		return;
	const int way = _table_way(id);
	if (way >= 0) {
		live_ids[_live_row(id) + way].store(0, std::memory_order_release);
		// After the ID: a look-up that sees the bit clear then finds the
		// slot no longer holds its ID.
		_live_guard(id).fetch_and(~(uint32_t(LIVE_DYING) << way), std::memory_order_release);
		_count_change(Object::_thread_tag(), -1);
		return;
	}
	_GlobalLock lock;
	if (instances.erase(id))
		_count_change(Object::_thread_tag(), -1);
}

Object *ObjectDB::lock_instance(ObjectID p_id) {
	return lock_instance_inline(p_id);
}

Object *ObjectDB::_lock_instance_in_map(ObjectID p_id) {
	_GlobalLock lock;
	Object **in_map = instances.getptr(p_id);
	if (!in_map || ((*in_map)->_call_state.load(std::memory_order_relaxed) & Object::CALL_DELETION_BEGUN))
		return nullptr;
	(*in_map)->_lock_call();
	return *in_map;
}

Object *ObjectDB::lock_instance_here(ObjectID p_id) {
	if (Object *obj = lock_instance(p_id))
		return obj;
	// Refused or gone: the object under the ID, if any, is read only when
	// this thread runs its deletion.
	Object *dying = get_instance(p_id);
	if (!dying || !object_deletions_here.has(dying))
		return nullptr;
	dying->_lock_call();
	return dying;
}

void ObjectDB::_begin_deletion(Object *p_object) {
	const ObjectID id = p_object->get_instance_ID();
	if (id < 2)
		return;
	const int way = _table_way(id);
	if (way >= 0) {
		std::atomic<uint32_t> &guard = _live_guard(id);
		uint32_t bits = guard.fetch_or(uint32_t(LIVE_DYING) << way, std::memory_order_acq_rel);
		// The look-ups inside count a call, or refuse, in a few
		// instructions; one that was preempted there is waited for.
		for (int spins = 0; bits & LIVE_PIN_MASK; spins++) {
			if (spins >= 64)
				sched_yield();
			bits = guard.load(std::memory_order_acquire);
		}
		return;
	}
	// In the map, whose look-ups count under the lock.
	_GlobalLock lock;
	p_object->_call_state.fetch_or(Object::CALL_DELETION_BEGUN, std::memory_order_relaxed);
}

void ObjectDB::_end_deletion(Object *p_object) {
	const ObjectID id = p_object->get_instance_ID();
	if (id < 2)
		return;
	const int way = _table_way(id);
	if (way >= 0) {
		_live_guard(id).fetch_and(~(uint32_t(LIVE_DYING) << way), std::memory_order_release);
		return;
	}
	_GlobalLock lock;
	p_object->_call_state.fetch_and(~Object::CALL_DELETION_BEGUN, std::memory_order_relaxed);
}

Object *ObjectDB::_table_find(ObjectID p_id) {
	const size_t row = _live_row(p_id);
	for (int i = 0; i < LIVE_WAYS; i++) {
		if (live_ids[row + i].load(std::memory_order_acquire) != p_id)
			continue;
		Object *obj = live_objects[row + i].load(std::memory_order_acquire);
		// Still that ID: the object read is the one entered under it (the
		// slot was not freed and filled again in between).
		return live_ids[row + i].load(std::memory_order_relaxed) == p_id ? obj : nullptr;
	}
	return nullptr;
}

bool ObjectDB::_is_live_slow(ObjectID p_id, const Object *p_object) {
	if (p_id < 2)
		return false;
	if (Object *obj = _table_find(p_id))
		return obj == p_object;
	_GlobalLock lock;
	Object **obj = instances.getptr(p_id);
	return obj && *obj == p_object;
}

Object *ObjectDB::get_instance(ObjectID p_instance_ID) {
	if (p_instance_ID < 2)
		return nullptr;
	if (Object *obj = _table_find(p_instance_ID))
		return obj;
	_GlobalLock lock;
	Object **obj = instances.getptr(p_instance_ID);
	return obj ? *obj : nullptr;
}

void ObjectDB::flush_handed_deletions() {
	if (handed_deletion_count.load(std::memory_order_acquire) == 0 || object_off_main_thread())
		return;
	// Taken a batch at a time, each deleted with the lock let go: a
	// deletion runs destructors, which may free (and hand) other objects.
	std::vector<Object *> batch;
	while (true) {
		{
			std::lock_guard<std::mutex> lock(handed_deletions_lock);
			if (handed_deletions().empty())
				return;
			batch.swap(handed_deletions());
			handed_deletion_count.fetch_sub(int(batch.size()), std::memory_order_relaxed);
		}
		for (Object *obj : batch) {
			// Listed and handed: whole until this thread, its owner now,
			// runs it, or lists it to wait for a call running meanwhile on
			// another thread (the deletion rule).
			SCHEDULE_PERTURB("deletion: flush takes one");
			object_run_owned(obj);
		}
		batch.clear();
	}
}

int ObjectDB::get_handed_deletion_count() {
	return handed_deletion_count.load(std::memory_order_acquire);
}

void ObjectDB::debug_objects(void (*p_func)(Object *)) {
	_GlobalLock lock;
	for (size_t i = 0; i < sizeof(live_ids) / sizeof(live_ids[0]); i++) {
		if (live_ids[i].load(std::memory_order_acquire) >= 2)
			p_func(live_objects[i].load(std::memory_order_acquire));
	}
	const uint32_t *K = nullptr;
	while ((K = instances.next(K)))
		p_func(instances[*K]);
}

int ObjectDB::get_object_count() {
	int count = 0;
	for (const CountPart &part : count_parts)
		count += part.count.load(std::memory_order_relaxed);
	return count;
}

void ObjectDB::cleanup() {
	_GlobalLock lock;

	if (get_object_count()) {
		WARN_PRINT("ObjectDB Instances still exist!");
		if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
			// The table's and the map's objects together, by ID.
			Map<uint32_t, Object *> left;
			for (size_t i = 0; i < sizeof(live_ids) / sizeof(live_ids[0]); i++) {
				const uint32_t id = live_ids[i].load(std::memory_order_acquire);
				if (id >= 2)
					left[id] = live_objects[i].load(std::memory_order_acquire);
			}
			const uint32_t *K = nullptr;
			while ((K = instances.next(K)))
				left[*K] = instances[*K];
			for (Map<uint32_t, Object *>::Element *E = left.front(); E; E = E->next()) {
				Object *obj = E->get();
				String extra;
				if (obj->is_type("Node"))
					extra = " - Node Name: " + String(obj->call("get_name"));
				if (obj->is_type("Resource"))
					extra = " - Resource Name: " + String(obj->call("get_name")) + " Path: " + String(obj->call("get_path"));
				print_line("Leaked Instance: " + obj->get_type() + ":" + itos(E->key()) + extra);
			}
		}
	}

	instances.clear();
	for (std::atomic<uint32_t> &id : live_ids)
		id.store(0, std::memory_order_relaxed);
	for (std::atomic<uint32_t> &guard : live_guards)
		guard.store(0, std::memory_order_relaxed);
	for (CountPart &part : count_parts)
		part.count.store(0, std::memory_order_relaxed);
}
