/*************************************************************************/
/*  core_bind_thread.cpp                                                 */
/*************************************************************************/
// The script-facing thread, mutex and semaphore objects: each wraps one
// facade object of the platform layer. Their blocking waits go through
// ServedWait, so that the thread that serves other threads' queued calls
// (the main thread of the visual server's one-thread model) goes on serving
// them while it waits for a thread that may be waiting for one.

#include "core/bind/core_bind.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "core/os/main_loop.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/schedule_perturb.h"
#include "core/os/semaphore.h"
#include "core/os/served_wait.h"
#include "core/os/thread.h"

#include <limits.h>

// These objects exist to be used from several threads at once, and every
// bound call reads the lazily cached type name: fill the cache while only
// the constructing thread can see the object, so the calls only read it.
static void _settle_type_name(const Object *p_object) {
	p_object->get_type_name();
}

/* _Thread **************************************************************/

// Set on a _Thread's own thread when that thread dropped the last reference
// to the object it runs for (the method released it): the body must then
// not write its result into the freed object.
static thread_local bool _thread_owner_gone = false;

static const char *_call_error_name(Variant::CallError::Error p_error) {
	switch (p_error) {
		case Variant::CallError::CALL_ERROR_INVALID_METHOD:
			return "invalid method";
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			return "invalid argument";
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			return "too many arguments";
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "too few arguments";
		case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
			return "instance is null";
		default:
			return "unknown error";
	}
}

void _Thread::_start_func(void *p_ud) {
	_Thread *t = reinterpret_cast<_Thread *>(p_ud);
	// Local copies: the method itself may release the last reference to t,
	// and its argument and name must outlive that. The count that holds a
	// Reference target comes along, to be let go here.
	Object *target = t->target_instance;
	Ref<Reference> target_ref;
	target_ref = std::move(t->target_ref);
	const bool call_counted = target_ref.is_null();
	const StringName method = t->target_method;
	const Variant arg = t->userdata;
	const bool main_loop_run = t->target_main_loop;

	// Between start's count of the target and this call, the main thread
	// may be quitting: its finish waits for this run before it detaches
	// the main loop's script.
	SCHEDULE_PERTURB("thread: before its call");
	const Variant *args[1] = { &arg };
	Variant::CallError ce;
	Variant result = target->call(method, args, 1, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		String msg = String("Could not call method '") + String(method) + "' on the thread's target object: " + _call_error_name(ce.error) + ".";
		ERR_PRINT(msg.utf8().get_data());
	}
	if (!_thread_owner_gone)
		t->ret = result;
	// The target may be deleted here (a free() that waited, the last count),
	// and with it the last reference to t.
	if (call_counted)
		target->_unlock_call_elsewhere();
	else
		target_ref = Ref<Reference>();
	// Last of the target's: a finish waiting for this run then detaches
	// the script with no call of ours left to keep it retired.
	if (main_loop_run)
		MainLoop::_script_thread_run_ends();
	if (_thread_owner_gone)
		return;
	// Nothing of t is touched after this: a join may end at once.
	t->finished.store(true);
	ServedWait::wake();
}

Error _Thread::start(Object *p_instance, const StringName &p_method, const Variant &p_userdata, int p_priority) {
	// Let go once the lock is released when no thread could be made: either
	// may delete the target.
	Ref<Reference> unused_ref;
	Object *uncounted = nullptr;
	bool main_loop_run = false;
	{
		_THREAD_SAFE_METHOD_
		ERR_FAIL_COND_V(active, ERR_ALREADY_IN_USE);
		ERR_FAIL_COND_V(!p_instance, ERR_INVALID_PARAMETER);
		ERR_FAIL_COND_V(p_method == StringName(), ERR_INVALID_PARAMETER);
		ERR_FAIL_INDEX_V(p_priority, 3, ERR_INVALID_PARAMETER);

		ret = Variant();
		target_method = p_method;
		target_instance = p_instance;
		userdata = p_userdata;
		finished.store(false);
		// Held from here, on this thread: the caller may let it go as soon
		// as this returns. A Reference no Ref adopted yet is counted as a
		// call instead: its maker deletes it, and a first Ref here would.
		Reference *ref = Object::cast_to<Reference>(p_instance);
		if (ref && ref->is_adopted())
			target_ref = Ref<Reference>(ref);
		if (target_ref.is_null())
			p_instance->_lock_call_elsewhere();
		// Counted before the thread exists, so that a finish that comes
		// before the thread's call waits for it.
		target_main_loop = Object::cast_to<MainLoop>(p_instance) != nullptr;
		if (target_main_loop)
			MainLoop::_script_thread_run_begins();
		active = true;

		Thread::Settings s;
		s.priority = (Thread::Priority)p_priority;
		thread = Thread::create(_start_func, this, s);
		if (thread)
			return OK;
		active = false;
		target_method = StringName();
		target_instance = nullptr;
		userdata = Variant();
		unused_ref = std::move(target_ref);
		if (unused_ref.is_null())
			uncounted = p_instance;
		main_loop_run = target_main_loop;
		target_main_loop = false;
	}
	if (uncounted)
		uncounted->_unlock_call_elsewhere();
	if (main_loop_run)
		MainLoop::_script_thread_run_ends();
	return ERR_CANT_CREATE;
}

String _Thread::get_id() const {
	_THREAD_SAFE_METHOD_
	if (!thread)
		return String();
	return itos((int64_t)thread->get_ID());
}

bool _Thread::is_active() const {
	_THREAD_SAFE_METHOD_
	return active;
}

static bool _thread_run_finished(void *p_thread) {
	return static_cast<const std::atomic<bool> *>(p_thread)->load();
}

void _Thread::_join(Thread *p_thread) {
	ServedWait::serve_until(_thread_run_finished, &finished);
	Thread::wait_to_finish(p_thread);
}

Variant _Thread::wait_to_finish() {
	Thread *joined = nullptr;
	{
		_THREAD_SAFE_METHOD_
		ERR_FAIL_COND_V(!thread, Variant());
		ERR_FAIL_COND_V(!active, Variant());
		// Its own method asking to join it would wait for itself forever.
		ERR_FAIL_COND_V(Thread::get_caller_ID() == thread->get_ID(), Variant());
		// A thread is joined once: the other caller would join one that is
		// gone, and the result is handed to one caller only. Refused rather
		// than made to wait, as a join of an idle object is.
		ERR_FAIL_COND_V(joining, Variant());
		joining = true;
		joined = thread;
	}
	_join(joined);

	// Let go outside the lock: either may hold the last count of an object.
	Variant r;
	Variant arg;
	{
		_THREAD_SAFE_METHOD_
		r = ret;
		ret = Variant();
		arg = userdata;
		userdata = Variant();
		active = false;
		joining = false;
		target_method = StringName();
		target_instance = nullptr;
		thread = nullptr;
	}
	memdelete(joined);
	return r;
}

void _Thread::_bind_methods() {
	ObjectTypeDB::bind_method("start:Error", &_Thread::start, Variant(), PRIORITY_NORMAL);
	ObjectTypeDB::bind_method("get_id", &_Thread::get_id);
	ObjectTypeDB::bind_method("is_active", &_Thread::is_active);
	ObjectTypeDB::bind_method("wait_to_finish:var", &_Thread::wait_to_finish);

	ObjectTypeDB::bind_integer_constant(get_type_static(), "PRIORITY_LOW", PRIORITY_LOW);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "PRIORITY_NORMAL", PRIORITY_NORMAL);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "PRIORITY_HIGH", PRIORITY_HIGH);
}

_Thread::_Thread() :
		active(false),
		joining(false),
		target_instance(nullptr),
		target_main_loop(false),
		thread(nullptr),
		finished(false) {
	_settle_type_name(this);
}

_Thread::~_Thread() {
	if (active) {
		// The script lost its last reference while the run was still
		// joinable: said as the failed check it is.
		ERR_PRINT("Condition ' active ' is true.");
	}
	if (!thread)
		return;
	if (Thread::get_caller_ID() == thread->get_ID()) {
		// Released by its own method: the thread cannot join itself, so its
		// object lets it go (detached) and the body keeps off this memory.
		_thread_owner_gone = true;
	} else {
		// The body still reads and writes this object: it must end first.
		_join(thread);
	}
	memdelete(thread);
}

/* _Mutex ***************************************************************/

static bool _mutex_taken(void *p_mutex) {
	return static_cast<Mutex *>(p_mutex)->try_lock() == OK;
}

void _Mutex::lock() {
	ERR_FAIL_COND(!mutex);
	// The holder may be waiting for a call the serving thread runs.
	if (!ServedWait::serve_until_keyed(_mutex_taken, mutex))
		mutex->lock();
}

Error _Mutex::try_lock() {
	ERR_FAIL_COND_V(!mutex, ERR_UNCONFIGURED);
	return mutex->try_lock();
}

void _Mutex::unlock() {
	ERR_FAIL_COND(!mutex);
	mutex->unlock();
	// A load, unless the serving thread waits for this very lock: no
	// process-wide word is written at every unlock.
	ServedWait::wake_keyed(mutex);
}

void _Mutex::_bind_methods() {
	ObjectTypeDB::bind_method("lock", &_Mutex::lock);
	ObjectTypeDB::bind_method("try_lock:Error", &_Mutex::try_lock);
	ObjectTypeDB::bind_method("unlock", &_Mutex::unlock);
}

_Mutex::_Mutex() {
	mutex = Mutex::create(true);
	_settle_type_name(this);
}

_Mutex::~_Mutex() {
	if (mutex)
		memdelete(mutex);
}

/* _Semaphore ***********************************************************/

bool _Semaphore::_take_count(void *p_semaphore) {
	std::atomic<int> &count = static_cast<_Semaphore *>(p_semaphore)->count;
	int c = count.load();
	while (c > 0) {
		if (count.compare_exchange_weak(c, c - 1))
			return true;
	}
	return false;
}

Error _Semaphore::wait() {
	ERR_FAIL_COND_V(!semaphore, ERR_UNCONFIGURED);
	// The poster may be waiting for a call the serving thread runs.
	if (ServedWait::serve_until_keyed(_take_count, this))
		return OK;
	if (count.fetch_sub(1) > 0)
		return OK;
	return semaphore->wait();
}

Error _Semaphore::post() {
	ERR_FAIL_COND_V(!semaphore, ERR_UNCONFIGURED);
	int c = count.load();
	do {
		// The ceiling of the platform's semaphores, whose post is refused
		// there with the same words.
		const bool refused = c == INT_MAX;
		ERR_FAIL_COND_V(refused, ERR_BUSY);
	} while (!count.compare_exchange_weak(c, c + 1));
	// Below 0 before: a thread sleeps on the facade for this count.
	Error err = c < 0 ? semaphore->post() : OK;
	ServedWait::wake_keyed(this);
	return err;
}

void _Semaphore::_bind_methods() {
	ObjectTypeDB::bind_method("wait:Error", &_Semaphore::wait);
	ObjectTypeDB::bind_method("post:Error", &_Semaphore::post);
}

_Semaphore::_Semaphore() :
		count(0) {
	semaphore = Semaphore::create();
	_settle_type_name(this);
}

_Semaphore::~_Semaphore() {
	if (semaphore)
		memdelete(semaphore);
}
