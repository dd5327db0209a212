/*************************************************************************/
/*  message_queue.h                                                      */
/*************************************************************************/
#ifndef VARLO_CORE_MESSAGE_QUEUE_H
#define VARLO_CORE_MESSAGE_QUEUE_H

// The process-wide queue of deferred work: method calls (up to five
// arguments), property sets and notifications, each addressed to an object
// by instance ID. Nothing runs when a message is queued; flush() delivers
// every queued message in queuing order. Deferred signal connections and
// Object::call_deferred queue here; the frame loop flushes.
//
// Storage: one buffer allocated at construction and never grown. Messages lie
// end to end: a Message record, then `args` Variants (the call's arguments,
// or the one value of a set; none for a notification), all constructed in
// place. Queuing costs no allocation; a full buffer refuses the message
// (ERR_OUT_OF_MEMORY) and leaves the queued ones untouched. The buffer always
// keeps at least one byte free.
//
// Names: a record points at its method or property name in the queue's
// name store instead of holding a reference of its own, so that queuing and
// delivering a call touch no reference count. The store keeps one reference
// per distinct name recently queued (a small direct-mapped index finds it
// again) and lets them all go when the buffer is emptied.
//
// Locking: the recursive lock guards the buffer, its positions and the name
// store, and is never held while anything else runs: a flush claims every
// record queued so far under the lock, then delivers them in place with the
// lock let go, and the report of a full buffer is printed after the lock is
// released. User code and print or error handlers (which hold the global
// lock) may therefore queue from any thread at any time, and no lock is ever
// taken inside it. Queuing takes the lock once; delivering takes it once per
// claimed run of records, not per record.
//
// A flush started from inside a delivery goes on from the message after the
// one being delivered: it first delivers the rest of the runs that the
// flushes around it on its thread have claimed. Only the last flush to
// finish, on whatever thread, empties the buffer, so a record is never
// overwritten while it is being delivered.
//
// Threads: every public member may be called from any thread, flush
// included (the frame loop flushes on the main thread). A delivery finds
// its target by ID with a call of it counted (ObjectDB::lock_instance; the
// deletion rule, core/object.h), so
// a target that another thread deletes meanwhile is either delivered to,
// whole, before the deletion completes, or skipped. The queue itself is
// made at start-up and destroyed at shut-down, while no other thread can
// reach it.

#include "core/object_fwd.h"
#include "core/os/thread_safe.h"
#include "core/string_db.h"
#include "core/variant.h"

class MessageQueue {
	// The lock of "Locking" above; its place in the lock order is written
	// beside ObjectDB (core/object.h).
	_THREAD_SAFE_CLASS_

	enum {
		TYPE_CALL,
		TYPE_NOTIFICATION,
		TYPE_SET
	};

	// The head of every message; `args` Variants follow it.
	struct Message {
		ObjectID instance_ID; // the target
		const StringName *target; // method or property name, in the name store; null for a notification
		int16_t type; // TYPE_*
		// 32 bits wide (the record is 24 bytes either way), so every
		// non-negative notification number is delivered unchanged.
		union {
			int32_t notification; // TYPE_NOTIFICATION
			int32_t args; // Variants that follow: 0-5 for a call, 1 for a set
		};

		// p_count is `args`, or `notification` for TYPE_NOTIFICATION.
		Message(ObjectID p_id, const StringName *p_target, int16_t p_type, int32_t p_count) :
				instance_ID(p_id),
				target(p_target),
				type(p_type),
				args(p_count) {}
	};

	// The name store: blocks that never move, filled in order, so that a
	// record's name stays put while other threads queue.
	enum {
		NAME_BLOCK_SIZE = 64,
		NAME_INDEX_SIZE = 32 // power of two
	};
	struct NameBlock {
		StringName names[NAME_BLOCK_SIZE];
		NameBlock *next = nullptr;
	};
	NameBlock *name_first = nullptr; // owned chain; null while nothing is held
	NameBlock *name_last = nullptr;
	int name_last_used = 0; // names held in name_last
	const StringName *name_index[NAME_INDEX_SIZE] = {}; // recently held names by identity

	// A run of records claimed by a flush on this thread, delivered in
	// order; the flushes of one thread nest, and so do their runs.
	struct Run {
		MessageQueue *queue;
		uint32_t pos; // next record to deliver
		uint32_t end;
		Run *prev;
	};
	static thread_local Run *current_run;

	uint8_t *buffer = nullptr; // owned; memnew_arr
	uint32_t buffer_end = 0; // bytes in use; the next message goes here
	uint32_t buffer_max_used = 0; // buffer_end at the start of the latest flush
	uint32_t buffer_size = 0; // capacity in bytes
	uint32_t read_pos = 0; // next message to deliver; 0 outside a flush
	int flush_depth = 0; // flushes in progress (nested, or on several threads)

	static MessageQueue *singleton;

	// Becomes the singleton and allocates p_size_kb KiB, unless a queue
	// exists already (then stays unusable: no buffer, every push refused).
	void _init(uint64_t p_size_kb);
	// Bytes from a message's start to the next one's.
	static inline uint32_t _message_size(const Message *p_message) {
		uint32_t size = sizeof(Message);
		if (p_message->type != TYPE_NOTIFICATION)
			size += sizeof(Variant) * p_message->args;
		return size;
	}
	// Destroys the values that follow p_message, then the record.
	static void _destroy_message(Message *p_message);
	// The store's copy of p_name, entered when missing; null when no block
	// can be had. Lock held.
	const StringName *_hold_name(const StringName &p_name);
	// Takes the store's chain away (lock held), to be released with
	// _release_names once the lock is let go: the last reference to a name
	// takes the name table's lock.
	NameBlock *_detach_names();
	static void _release_names(NameBlock *p_first);
	// Delivers the records of p_run one by one (no lock held).
	void _deliver_run(Run &p_run);
	// Prints p_first_line, the census and the full-buffer error (no lock held).
	void _report_full(const String &p_first_line);
	// The class name of the live object p_id, or "" when there is none.
	static String _type_of(ObjectID p_id);

	MessageQueue(const MessageQueue &) = delete;
	MessageQueue &operator=(const MessageQueue &) = delete;

public:
	enum {
		DEFAULT_SIZE_KB = 1024 // "core/message_queue_size_kb" default
	};

	// The queue made at start-up, or null.
	static MessageQueue *get_singleton() { return singleton; }

	// Queues a call; the arguments are stored up to the last non-NIL one,
	// and delivery passes those before the first NIL. OK, or
	// ERR_OUT_OF_MEMORY when the buffer is full (nothing queued).
	Error push_call(ObjectID p_id, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// Queues setting property p_prop to p_value.
	Error push_set(ObjectID p_id, const StringName &p_prop, const Variant &p_value);
	// Queues a notification; a negative number is refused
	// (ERR_INVALID_PARAMETER).
	Error push_notification(ObjectID p_id, int p_notification);

	// The same, addressed by the object's instance ID. A null object is
	// reported and refused (ERR_INVALID_PARAMETER).
	Error push_call(Object *p_object, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	Error push_set(Object *p_object, const StringName &p_prop, const Variant &p_value);
	Error push_notification(Object *p_object, int p_notification);

	// Delivers every queued message in order, those queued meanwhile
	// included, and empties the queue. Messages whose target is gone, or
	// is being deleted, are dropped silently.
	void flush();

	// Prints a census of the queued messages: total bytes, messages to
	// freed objects, then counts per property, method and notification.
	// Lists the messages under the lock, prints without it.
	void statistics();

	// Bytes queued when the latest flush started (not a running maximum).
	int get_max_buffer_usage() const;

	// Does nothing.
	bool print() { return false; }

	// Sized by the project setting "core/message_queue_size_kb" when the
	// settings store exists, else DEFAULT_SIZE_KB.
	MessageQueue();
	// Sized p_size_kb KiB. A size whose byte count does not fit 32 bits is
	// reported and replaced by DEFAULT_SIZE_KB.
	explicit MessageQueue(uint32_t p_size_kb);
	// Drops the messages still queued without delivering them.
	~MessageQueue();
};

#endif // VARLO_CORE_MESSAGE_QUEUE_H
