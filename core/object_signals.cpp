/*************************************************************************/
/*  object_signals.cpp                                                   */
/*************************************************************************/

// Signals and connections of Object.
//
// Both ends keep every connection: the emitter in the slot map of the
// signal's entry (sorted by target instance ID, then method name identity),
// the target in its list of incoming connections. Each slot stores the list
// element of the target's copy, so a disconnect removes both in one step.
// Every function below adds or removes the two records together.
//
// An emission works on the slot array as it was when the emission began. It
// reads the live map's array in place, and only when someone connects or
// disconnects during the emission does the emission take a reference to
// that array, so that the live map takes a private copy (Vector copy on
// write) and the emission's array stays as it was.
//
// The connections of an object are changed by the thread that emits its
// signals. A connected object that another thread frees is therefore not
// deleted (and disconnected) there: its deletion is handed to the main
// thread, unless it and every object it was connected to were made by the
// freeing thread (Object::_predelete), and an emission passes by a target
// whose deletion waits for the main thread.
//
// A method called by an emission may destroy a later target, or the emitter
// itself. Looking every target up by instance ID would cost two registry
// look-ups (each under the global lock) per delivery, so an emission first
// trusts its array and switches to look-ups only once a connection of its
// emitter has gone away: every way an object of the array can die passes
// through disconnect() on the emitter first (a dying target disconnects its
// incoming connections, a dying emitter its outgoing ones, and a connection
// that was already removed was removed by disconnect()).

#include "core/object.h"

#include "core/message_queue.h"
#include "core/object_type_db.h"

// A one-shot connection that an emission removes once every slot has been
// served. The target is kept by ID as well as by pointer: a later target's
// method may have destroyed it, and a destroyed target has already been
// disconnected by its destructor.
struct _ObjectSignalDisconnectData {
	StringName signal;
	Object *target = nullptr;
	StringName method;
	ObjectID target_id = 0; // to tell whether target still lives
};

// An emission in progress on this thread; emissions nest when a called
// method emits in turn. disconnect() flags the emissions of its object.
//
// An emission reads the live slot array in place, without taking a
// reference to it: that would cost two locked instructions per emission.
// Connections change on the emitter's own thread (they are not safe from
// another while it emits), so before connect() or disconnect() writes a slot
// map, it has each emission of this thread that reads that very array take
// a reference (`kept`): the write then copies, and the emission goes on over
// the array it started with, as it was.
struct _ObjectSignalEmission {
	typedef VMap<Object::Signal::Target, Object::Signal::Slot> SlotMap;

	const Object *emitter;
	const SlotMap::_Pair *slots = nullptr; // the array being delivered
	SlotMap kept; // holds `slots` once a write would change it
	bool disconnected = false; // a connection of the emitter went away meanwhile
	_ObjectSignalEmission *prev;

	static thread_local _ObjectSignalEmission *current;

	explicit _ObjectSignalEmission(const Object *p_emitter) :
			emitter(p_emitter),
			prev(current) { current = this; }
	~_ObjectSignalEmission() { current = prev; }

	// Before p_emitter writes p_map: the emissions reading its array keep it.
	static void keep_slots(const Object *p_emitter, const SlotMap &p_map) {
		const SlotMap::_Pair *live = p_map.get_array();
		if (!live)
			return;
		for (_ObjectSignalEmission *e = current; e; e = e->prev) {
			if (e->emitter == p_emitter && e->slots == live && e->kept.empty())
				e->kept = p_map;
		}
	}
};

thread_local _ObjectSignalEmission *_ObjectSignalEmission::current = nullptr;

/*************************************************************************/
/*  Connection                                                           */
/*************************************************************************/

bool Object::Connection::operator<(const Connection &p_conn) const {
	if (source != p_conn.source)
		return source < p_conn.source;
	if (signal != p_conn.signal)
		return signal < p_conn.signal;
	if (target != p_conn.target)
		return target < p_conn.target;
	return method < p_conn.method;
}

Object::Connection::operator Variant() const {
	Dictionary d;
	d["source"] = source;
	d["signal"] = signal;
	d["target"] = target;
	d["method"] = method;
	d["flags"] = flags;
	d["binds"] = binds;
	return d;
}

Object::Connection::Connection(const Variant &p_variant) {
	Dictionary d = p_variant;
	if (d.has("source"))
		source = d["source"];
	if (d.has("signal"))
		signal = d["signal"];
	if (d.has("target"))
		target = d["target"];
	if (d.has("method"))
		method = d["method"];
	if (d.has("flags"))
		flags = d["flags"];
	if (d.has("binds"))
		binds = d["binds"];
}

/*************************************************************************/
/*  Declaring and connecting                                             */
/*************************************************************************/

void Object::add_user_signal(const MethodInfo &p_signal) {
	ERR_FAIL_COND(p_signal.name=="");
	ERR_FAIL_COND(ObjectTypeDB::has_signal(get_type_name(),p_signal.name ));
	SignalMap &signal_map = _signal_map_made();
	ERR_FAIL_COND(signal_map.has(p_signal.name));

	Signal s;
	s.user = p_signal;
	signal_map[p_signal.name] = s;
}

bool Object::_has_user_signal(const StringName &p_name) const {
	const Signal *s = _signal_or_null(p_name);
	return s && s->user.name.length() > 0;
}

Error Object::connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds, uint32_t p_flags) {
	ERR_FAIL_NULL_V(p_to_object, ERR_INVALID_PARAMETER);
	Extras *const to_extras = p_to_object->_extras_made(); // keeps the target's copy
	ERR_FAIL_NULL_V(to_extras, ERR_OUT_OF_MEMORY);

	Signal *s = _signal_or_null(p_signal);
	if (!s) {
		// Not a user signal: a class signal gets its entry on first connect.
		bool signal_is_valid = ObjectTypeDB::has_signal(get_type_name(), p_signal);
		ERR_FAIL_COND_V(!signal_is_valid, ERR_INVALID_PARAMETER);
		s = &_signal_map_made()[p_signal];
	}

	Signal::Target target(p_to_object->get_instance_ID(), p_to_method);
	ERR_FAIL_COND_V(s->slot_map.has(target), ERR_INVALID_PARAMETER);

	Connection conn;
	conn.source = this;
	conn.signal = p_signal;
	conn.target = p_to_object;
	conn.method = p_to_method;
	conn.flags = p_flags;
	conn.binds = p_binds;

	Signal::Slot slot;
	slot.conn = conn;
	slot.cE = to_extras->connections.push_back(conn);
	_ObjectSignalEmission::keep_slots(this, s->slot_map);
	s->slot_map.insert(target, slot);

	// Tells where a deletion of either end may run (Object::_predelete).
	const uint32_t linked = CALL_LINKED | (_home_thread != p_to_object->_home_thread ? CALL_LINKED_ACROSS : 0);
	_mark_linked(linked);
	p_to_object->_mark_linked(linked);
	return OK;
}

void Object::disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) {
	ERR_FAIL_NULL(p_to_object);
	Signal *s = _signal_or_null(p_signal);
	ERR_FAIL_COND(!s);

	Signal::Target target(p_to_object->get_instance_ID(), p_to_method);
	int pos = s->slot_map.find(target);
	if (pos < 0) {
		ERR_FAIL();
	}

	// A const read: an emission may be reading this array, and only the
	// erase below, once the emission keeps it, may copy or change it.
	const Signal::Slot &slot = static_cast<const VMap<Signal::Target, Signal::Slot> &>(s->slot_map).getv(pos);
	// The target's record holds the copy, so it was made by the connect.
	p_to_object->_extras_or_null()->connections.erase(slot.cE);
	_ObjectSignalEmission::keep_slots(this, s->slot_map);
	s->slot_map.erase(target);

	for (_ObjectSignalEmission *e = _ObjectSignalEmission::current; e; e = e->prev) {
		if (e->emitter == this)
			e->disconnected = true;
	}

	// A class signal's entry lives only while it has connections; a user
	// signal's entry (non-empty definition) lives as long as the object.
	if (s->slot_map.empty() && s->user.name.length() == 0)
		_signal_map_or_null()->erase(p_signal);
}

bool Object::is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const {
	ERR_FAIL_NULL_V(p_to_object, false);
	const Signal *s = _signal_or_null(p_signal);
	if (!s) {
		// A class signal without connections has no entry: simply false.
		if (ObjectTypeDB::has_signal(get_type_name(), p_signal))
			return false;
		ERR_FAIL_COND_V(!s, false);
	}
	return s->slot_map.has(Signal::Target(p_to_object->get_instance_ID(), p_to_method));
}

/*************************************************************************/
/*  Emission                                                             */
/*************************************************************************/

void Object::emit_signal(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	if (_block_signals)
		return;
	const Signal *s = _signal_or_null(p_name);
	if (!s)
		return; // no connections, or no such signal: silent
	_emit_signal_entry(s, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
}

// A slot with binds or flags (CONNECT_DEFERRED, CONNECT_ONESHOT): the rare
// kinds, kept out of the emission's loop so that the loop over plain slots
// stays short. A deferred slot goes to p_queue (null for the others); a
// one-shot slot is recorded in r_oneshots once delivered.
static void _object_signal_deliver_flagged(Object *p_target, ObjectID p_target_id, const Object::Connection &c, MessageQueue *p_queue, const Variant *const *p_emitted, int p_emitted_argc, Vector<_ObjectSignalDisconnectData> &r_oneshots) {
	// Binds fill the NIL positions of the emitted arguments, in order.
	const Variant *bound[5];
	const Variant *const *args = p_emitted;
	int argc = p_emitted_argc;
	const int bind_count = c.binds.size();
	if (bind_count) {
		for (int j = 0; j < 5; j++)
			bound[j] = p_emitted[j];
		for (int j = 0, b = 0; j < 5 && b < bind_count; j++) {
			if (bound[j]->get_type() == Variant::NIL)
				bound[j] = &c.binds[b++];
		}
		args = bound;
		argc = 0;
		while (argc < 5 && args[argc]->get_type() != Variant::NIL)
			argc++;
	}

	if (p_queue) {
		p_queue->push_call(p_target_id, c.method, *args[0], *args[1], *args[2], *args[3], *args[4]);
	} else {
		// The five-argument call: the list ends at the first NIL.
		Variant::CallError ce;
		p_target->call(c.method, const_cast<const Variant **>(args), argc, ce);
	}

	if (c.flags & Object::CONNECT_ONESHOT) {
		_ObjectSignalDisconnectData dd;
		dd.signal = c.signal;
		dd.target = p_target;
		dd.method = c.method;
		dd.target_id = p_target_id;
		r_oneshots.push_back(dd);
	}
}

// The entry's name is not needed here: a one-shot slot's connection holds
// it, and that copy lives in the array the emission keeps.
void Object::_emit_signal_entry(const Signal *s, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	// The live array, read in place: a write to the map during the
	// emission first makes the emission keep it (see _ObjectSignalEmission).
	const VMap<Signal::Target, Signal::Slot> &live = s->slot_map;
	const int slot_count = live.size();
	_ObjectSignalEmission emission(this);
	emission.slots = live.get_array();
	const VMap<Signal::Target, Signal::Slot>::_Pair *slots = emission.slots;

	const ObjectID self_id = get_instance_ID();
	Vector<_ObjectSignalDisconnectData> oneshots;

	// The emitted arguments as a call passes them (the list ends at the
	// first NIL); a slot without binds, the usual kind, takes them as they are.
	const Variant *emitted[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	int emitted_argc = 0;
	while (emitted_argc < 5 && emitted[emitted_argc]->get_type() != Variant::NIL)
		emitted_argc++;

	for (int i = 0; i < slot_count; i++) {
		const Connection &c = slots[i].value.conn;

		Object *target = c.target;
		if (unlikely(emission.disconnected)) {
			// Possibly destroyed earlier in this emission.
			target = ObjectDB::get_instance(slots[i].key._id);
			if (!target)
				continue;
		}
		// Passed by once freed on another thread (its deletion handed to
		// this one, for the end of the frame: already gone for its callers).
		// Read with nothing counted: a connected object's deletion runs only
		// on the thread that emits to it (the main thread, or the one thread
		// that made both ends), never under this loop, which the call below
		// counts for itself (the deletion rule, core/object.h).
		if (unlikely(target->is_deletion_handed()))
			continue;

		if (likely(!(c.flags & (CONNECT_DEFERRED | CONNECT_ONESHOT)) && c.binds.empty())) {
			// The five-argument call: the list ends at the first NIL.
			Variant::CallError ce;
			target->call(c.method, const_cast<const Variant **>(emitted), emitted_argc, ce);
		} else {
			MessageQueue *queue = nullptr;
			if (c.flags & CONNECT_DEFERRED) {
				// Before start-up has made the queue there is nowhere to put it.
				queue = MessageQueue::get_singleton();
				ERR_CONTINUE(!queue);
			}
			_object_signal_deliver_flagged(target, slots[i].key._id, c, queue, emitted, emitted_argc, oneshots);
		}

		// The method may have destroyed the emitter: its destructor has
		// then removed every connection, and nothing of it may be touched.
		if (unlikely(emission.disconnected) && !ObjectDB::get_instance(self_id))
			return;
	}

	for (int i = 0; i < oneshots.size(); i++) {
		const _ObjectSignalDisconnectData &dd = oneshots[i];
		// A target destroyed after its delivery is already disconnected.
		if (emission.disconnected && !ObjectDB::get_instance(dd.target_id))
			continue;
		disconnect(dd.signal, dd.target, dd.method);
	}
}

void Object::set_block_signals(bool p_block) {
	_block_signals = p_block;
}

bool Object::is_blocking_signals() const {
	return _block_signals;
}

/*************************************************************************/
/*  Listing                                                              */
/*************************************************************************/

void Object::get_signal_list(List<MethodInfo> *p_signals) const {
	ObjectTypeDB::get_signal_list(get_type_name(), p_signals, false);

	const StringName *k = nullptr;
	const SignalMap *signal_map = _signal_map_or_null();
	while (signal_map && (k = signal_map->next(k))) {
		const Signal &s = *signal_map->getptr(*k);
		if (s.user.name.length() > 0)
			p_signals->push_back(s.user);
	}
}

void Object::get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const {
	const Signal *s = _signal_or_null(p_signal);
	if (!s)
		return;
	for (int i = 0; i < s->slot_map.size(); i++)
		p_connections->push_back(s->slot_map.getv(i).conn);
}
