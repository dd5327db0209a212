/*************************************************************************/
/*  core_bind_thread.cpp                                                 */
/*************************************************************************/
// The script-facing thread, mutex and semaphore objects: each wraps one
// facade object of the platform layer.

#include "core/bind/core_bind.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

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
	// and its argument and name must outlive that.
	Object *target = t->target_instance;
	const StringName method = t->target_method;
	const Variant arg = t->userdata;

	const Variant *args[1] = { &arg };
	Variant::CallError ce;
	Variant result = target->call(method, args, 1, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		String msg = String("Could not call method '") + String(method) + "' on the thread's target object: " + _call_error_name(ce.error) + ".";
		ERR_PRINT(msg.utf8().get_data());
	}
	if (_thread_owner_gone)
		return;
	t->ret = result;
}

Error _Thread::start(Object *p_instance, const StringName &p_method, const Variant &p_userdata, int p_priority) {
	ERR_FAIL_COND_V(active, ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(!p_instance, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_method == StringName(), ERR_INVALID_PARAMETER);
	ERR_FAIL_INDEX_V(p_priority, 3, ERR_INVALID_PARAMETER);

	ret = Variant();
	target_method = p_method;
	target_instance = p_instance;
	userdata = p_userdata;
	active = true;

	Thread::Settings s;
	s.priority = (Thread::Priority)p_priority;
	thread = Thread::create(_start_func, this, s);
	if (!thread) {
		active = false;
		target_method = StringName();
		target_instance = nullptr;
		userdata = Variant();
		return ERR_CANT_CREATE;
	}
	return OK;
}

String _Thread::get_id() const {
	if (!thread)
		return String();
	return itos((int64_t)thread->get_ID());
}

bool _Thread::is_active() const {
	return active;
}

Variant _Thread::wait_to_finish() {
	ERR_FAIL_COND_V(!thread, Variant());
	ERR_FAIL_COND_V(!active, Variant());
	// Its own method asking to join it would wait for itself forever.
	ERR_FAIL_COND_V(Thread::get_caller_ID() == thread->get_ID(), Variant());

	Thread::wait_to_finish(thread);
	Variant r = ret;
	active = false;
	target_method = StringName();
	target_instance = nullptr;
	userdata = Variant();
	memdelete(thread);
	thread = nullptr;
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
		target_instance(nullptr),
		thread(nullptr) {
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
		Thread::wait_to_finish(thread);
	}
	memdelete(thread);
}

/* _Mutex ***************************************************************/

void _Mutex::lock() {
	ERR_FAIL_COND(!mutex);
	mutex->lock();
}

Error _Mutex::try_lock() {
	ERR_FAIL_COND_V(!mutex, ERR_UNCONFIGURED);
	return mutex->try_lock();
}

void _Mutex::unlock() {
	ERR_FAIL_COND(!mutex);
	mutex->unlock();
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

Error _Semaphore::wait() {
	ERR_FAIL_COND_V(!semaphore, ERR_UNCONFIGURED);
	return semaphore->wait();
}

Error _Semaphore::post() {
	ERR_FAIL_COND_V(!semaphore, ERR_UNCONFIGURED);
	return semaphore->post();
}

void _Semaphore::_bind_methods() {
	ObjectTypeDB::bind_method("wait:Error", &_Semaphore::wait);
	ObjectTypeDB::bind_method("post:Error", &_Semaphore::post);
}

_Semaphore::_Semaphore() {
	semaphore = Semaphore::create();
	_settle_type_name(this);
}

_Semaphore::~_Semaphore() {
	if (semaphore)
		memdelete(semaphore);
}
