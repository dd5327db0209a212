/*************************************************************************/
/*  message_queue.cpp                                                    */
/*************************************************************************/
#include "core/message_queue.h"

#include "core/globals.h"
#include "core/map.h"
#include "core/print_string.h"

#include <new>

// Index:
//   construction and destruction
//   queuing: push_call, push_set, push_notification
//   flush
//   statistics

MessageQueue *MessageQueue::singleton = nullptr;
thread_local MessageQueue::Run *MessageQueue::current_run = nullptr;

// Arguments a queued call can carry.
static const int MAX_CALL_ARGS = 5;

// Records and values must land aligned when placed end to end.
static_assert(sizeof(Variant) % alignof(Variant) == 0 && sizeof(Variant) % 8 == 0, "Variant size breaks buffer alignment");

/*************************************************************************/
/*  Construction and destruction                                         */
/*************************************************************************/

void MessageQueue::_init(uint64_t p_size_kb) {
	ERR_FAIL_COND(singleton!=__null);
	singleton = this;

	// The byte count is 32 bits: a larger setting would wrap to a tiny buffer
	// (and a negative one reads as one just below 2^32 KiB).
	if (p_size_kb > UINT32_MAX / 1024) {
		ERR_PRINT("Message queue size does not fit 32 bits; using the default.");
		p_size_kb = DEFAULT_SIZE_KB;
	}

	buffer_end = 0;
	buffer_max_used = 0;
	buffer = memnew_arr(uint8_t, p_size_kb * 1024);
	// A failed allocation leaves a queue that refuses every message.
	buffer_size = buffer ? (uint32_t)(p_size_kb * 1024) : 0;
}

MessageQueue::MessageQueue() {
	Variant size_kb = (int)DEFAULT_SIZE_KB;
	if (Globals::get_singleton())
		size_kb = _GLOBAL_DEF("core/message_queue_size_kb", size_kb);
	_init(size_kb.operator unsigned int());
}

MessageQueue::MessageQueue(uint32_t p_size_kb) {
	_init(p_size_kb);
}

MessageQueue::~MessageQueue() {
	// Still-queued messages are released, not delivered.
	uint32_t pos = read_pos;
	while (pos < buffer_end) {
		Message *message = (Message *)&buffer[pos];
		pos += _message_size(message);
		_destroy_message(message);
	}

	_release_names(_detach_names());

	// A refused second queue must not unregister the real one.
	if (singleton == this)
		singleton = nullptr;
	if (buffer)
		memdelete_arr(buffer);
}

const StringName *MessageQueue::_hold_name(const StringName &p_name) {
	// The slot comes from the name's identity: a hit reads no name entry.
	const uint32_t slot = (uint32_t)((uintptr_t)p_name.data_unique_pointer() >> 4) & (NAME_INDEX_SIZE - 1);
	const StringName *held = name_index[slot];
	if (likely(held && *held == p_name))
		return held;

	if (!name_last || name_last_used == NAME_BLOCK_SIZE) {
		NameBlock *block = memnew(NameBlock);
		if (!block)
			return nullptr;
		if (name_last)
			name_last->next = block;
		else
			name_first = block;
		name_last = block;
		name_last_used = 0;
	}
	StringName *name = &name_last->names[name_last_used++];
	*name = p_name;
	name_index[slot] = name;
	return name;
}

MessageQueue::NameBlock *MessageQueue::_detach_names() {
	NameBlock *first = name_first;
	name_first = nullptr;
	name_last = nullptr;
	name_last_used = 0;
	for (int i = 0; i < NAME_INDEX_SIZE; i++)
		name_index[i] = nullptr;
	return first;
}

void MessageQueue::_release_names(NameBlock *p_first) {
	while (p_first) {
		NameBlock *next = p_first->next;
		memdelete(p_first);
		p_first = next;
	}
}

void MessageQueue::_destroy_message(Message *p_message) {
	if (p_message->type != TYPE_NOTIFICATION) {
		Variant *values = (Variant *)(p_message + 1);
		for (int i = 0; i < p_message->args; i++)
			values[i].~Variant();
	}
	p_message->~Message();
}

String MessageQueue::_type_of(ObjectID p_id) {
	// Counted while it is read: another thread may be deleting it (the
	// deletion rule, core/object.h).
	Object *obj = ObjectDB::lock_instance(p_id);
	if (!obj)
		return String();
	const String type = obj->get_type();
	obj->_unlock_call();
	return type;
}

/*************************************************************************/
/*  Queuing                                                              */
/*************************************************************************/

// A full buffer is reported once the lock is let go: the report looks up
// objects and prints, which takes the global lock, and a print or error
// handler holding the global lock may itself be queuing here.
void MessageQueue::_report_full(const String &p_first_line) {
	print_line(p_first_line);
	statistics();
	ERR_PRINT("Condition ' (buffer_end+room_needed) >= buffer_size ' is true. returned: ERR_OUT_OF_MEMORY");
}

Error MessageQueue::push_call(ObjectID p_id, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *argptr[MAX_CALL_ARGS] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	// Stored up to the last non-NIL argument; NILs before it are kept.
	int args = MAX_CALL_ARGS;
	while (args > 0 && argptr[args - 1]->get_type() == Variant::NIL)
		args--;

	uint32_t room_needed = sizeof(Message) + sizeof(Variant) * args;
	{
		_THREAD_SAFE_METHOD_
		const StringName *name;
		if ((buffer_end + room_needed) < buffer_size && (name = _hold_name(p_method))) {
			new (&buffer[buffer_end]) Message(p_id, name, TYPE_CALL, args);
			buffer_end += sizeof(Message);

			for (int i = 0; i < args; i++) {
				new (&buffer[buffer_end]) Variant(*argptr[i]);
				buffer_end += sizeof(Variant);
			}
			return OK;
		}
	}
	_report_full("failed method: " + _type_of(p_id) + ":" + String(p_method) + " target ID: " + itos(p_id));
	return ERR_OUT_OF_MEMORY;
}

Error MessageQueue::push_set(ObjectID p_id, const StringName &p_prop, const Variant &p_value) {
	uint32_t room_needed = sizeof(Message) + sizeof(Variant);
	{
		_THREAD_SAFE_METHOD_
		const StringName *name;
		if ((buffer_end + room_needed) < buffer_size && (name = _hold_name(p_prop))) {
			new (&buffer[buffer_end]) Message(p_id, name, TYPE_SET, 1);
			buffer_end += sizeof(Message);

			new (&buffer[buffer_end]) Variant(p_value);
			buffer_end += sizeof(Variant);
			return OK;
		}
	}
	_report_full("failed set: " + _type_of(p_id) + ":" + String(p_prop) + " target ID: " + itos(p_id));
	return ERR_OUT_OF_MEMORY;
}

Error MessageQueue::push_notification(ObjectID p_id, int p_notification) {
	ERR_FAIL_COND_V(p_notification<0, ERR_INVALID_PARAMETER);

	uint32_t room_needed = sizeof(Message);
	{
		_THREAD_SAFE_METHOD_
		if ((buffer_end + room_needed) < buffer_size) {
			new (&buffer[buffer_end]) Message(p_id, nullptr, TYPE_NOTIFICATION, p_notification);
			buffer_end += sizeof(Message);
			return OK;
		}
	}
	_report_full("failed notification: " + itos(p_notification) + " target ID: " + itos(p_id));
	return ERR_OUT_OF_MEMORY;
}

Error MessageQueue::push_call(Object *p_object, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	ERR_FAIL_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_call(p_object->get_instance_ID(), p_method, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
}

Error MessageQueue::push_set(Object *p_object, const StringName &p_prop, const Variant &p_value) {
	ERR_FAIL_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_set(p_object->get_instance_ID(), p_prop, p_value);
}

Error MessageQueue::push_notification(Object *p_object, int p_notification) {
	ERR_FAIL_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_notification(p_object->get_instance_ID(), p_notification);
}

/*************************************************************************/
/*  Flush                                                                */
/*************************************************************************/

void MessageQueue::_deliver_run(Run &p_run) {
	// The target of the latest record, held with a call of it counted
	// while the records go to it: found by ID and counted in one step, so
	// that a deletion on another thread waits for the hold instead of
	// freeing the object under a delivery, and a run of records to one
	// object finds it once. Null once the object is gone: the records to
	// that ID are dropped.
	ObjectID target_id = 0;
	Object *target = nullptr;

	// p_run.pos moves past a record before its delivery: a flush nested in
	// the delivery goes on from the next one.
	while (p_run.pos < p_run.end) {
		Message *message = (Message *)&buffer[p_run.pos];

		// A target deleted during the hold (by a delivery, or on another
		// thread) gets no more: letting it go deletes it, and the look-up
		// refuses it.
		if (message->instance_ID != target_id || (target && target->is_deletion_pending())) {
			if (target) {
				// Let go before this record is claimed: a destructor that
				// flushes delivers from this record on, in order.
				Object *held = target;
				target = nullptr;
				target_id = 0;
				held->_unlock_call();
				continue;
			}
			target_id = message->instance_ID;
			target = ObjectDB::lock_instance(target_id);
		}
		p_run.pos += _message_size(message);
		if (target) {
			Variant *values = (Variant *)(message + 1);
			switch (message->type) {
				case TYPE_NOTIFICATION: {
					target->notification(message->notification, false);
				} break;
				case TYPE_SET: {
					target->set(*message->target, values[0]);
				} break;
				case TYPE_CALL: {
					// As the five-argument call: the list ends at the first NIL.
					const Variant *argptr[MAX_CALL_ARGS];
					int argc = 0;
					while (argc < message->args && values[argc].get_type() != Variant::NIL) {
						argptr[argc] = &values[argc];
						argc++;
					}
					Variant::CallError ce;
					target->call(*message->target, argptr, argc, ce);
				} break;
			}
		}
		// A freed target: dropped without a report, its values released all
		// the same.
		_destroy_message(message);
	}
	if (target)
		target->_unlock_call();
}

void MessageQueue::flush() {
	_THREAD_SAFE_LOCK_
	buffer_max_used = buffer_end;
	flush_depth++;
	_THREAD_SAFE_UNLOCK_

	// Nested in a delivery: the rest of what the flushes around this one
	// claimed comes first, innermost run first (an outer run is spent
	// before an inner one is claimed, so this keeps queuing order).
	for (Run *r = current_run; r; r = r->prev) {
		if (r->queue == this)
			_deliver_run(*r);
	}

	_THREAD_SAFE_LOCK_
	// buffer_end is read anew after every run: what the deliveries (or
	// other threads) queue meanwhile is delivered by this same flush.
	while (read_pos < buffer_end) {
		// The records are claimed under the lock and delivered in place with
		// the lock let go: user code runs and takes other locks, the global
		// one among them, and a handler holding those may be queuing here.
		// Queuing only appends, and the buffer is emptied only when no flush
		// is running on any thread, so the claimed records stay put.
		Run run = { this, read_pos, buffer_end, current_run };
		read_pos = buffer_end;
		_THREAD_SAFE_UNLOCK_

		current_run = &run;
		_deliver_run(run);
		current_run = run.prev;

		_THREAD_SAFE_LOCK_
	}

	// Emptying and the end check above share one hold of the lock, so
	// nothing queued in between is lost. Only the last flush to finish
	// empties the buffer (flushes nest inside deliveries and may run on
	// several threads at once).
	NameBlock *names = nullptr;
	if (--flush_depth == 0) {
		buffer_end = 0;
		read_pos = 0;
		names = _detach_names();
	}
	_THREAD_SAFE_UNLOCK_
	_release_names(names);
}

/*************************************************************************/
/*  Statistics                                                           */
/*************************************************************************/

int MessageQueue::get_max_buffer_usage() const {
	// A flush on another thread writes it.
	_THREAD_SAFE_METHOD_
	return buffer_max_used;
}

void MessageQueue::statistics() {
	// The queued records are listed under the lock, then looked up and
	// printed without it (both take the global lock).
	struct Queued {
		ObjectID instance_ID;
		StringName target;
		int16_t type;
		int32_t notification;
	};
	Vector<Queued> queued;
	uint32_t total_bytes;
	{
		_THREAD_SAFE_METHOD_
		total_bytes = buffer_end;
		// Messages before read_pos are already delivered and released.
		uint32_t pos = read_pos;
		while (pos < buffer_end) {
			const Message *message = (const Message *)&buffer[pos];
			pos += _message_size(message);
			queued.push_back(Queued{ message->instance_ID, message->target ? *message->target : StringName(), message->type, message->notification });
		}
	}

	Map<StringName, int> set_count;
	Map<int, int> notify_count;
	Map<StringName, int> call_count;
	int null_count = 0;
	for (int i = 0; i < queued.size(); i++) {
		const Queued &message = queued[i];
		if (!ObjectDB::get_instance(message.instance_ID)) {
			null_count++;
			continue;
		}
		switch (message.type) {
			case TYPE_CALL:
				call_count[message.target]++;
				break;
			case TYPE_NOTIFICATION:
				notify_count[message.notification]++;
				break;
			case TYPE_SET:
				set_count[message.target]++;
				break;
		}
	}

	print_line("TOTAL BYTES: " + itos(total_bytes));
	print_line("NULL count: " + itos(null_count));
	for (Map<StringName, int>::Element *E = set_count.front(); E; E = E->next())
		print_line("SET " + String(E->key()) + ": " + itos(E->get()));
	for (Map<StringName, int>::Element *E = call_count.front(); E; E = E->next())
		print_line("CALL " + String(E->key()) + ": " + itos(E->get()));
	for (Map<int, int>::Element *E = notify_count.front(); E; E = E->next())
		print_line("NOTIFY " + itos(E->key()) + ": " + itos(E->get()));
}
