/*************************************************************************/
/*  thread_posix.cpp                                                     */
/*************************************************************************/
#include "drivers/unix/thread_posix.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <type_traits>

static_assert(std::is_integral<pthread_t>::value && sizeof(pthread_t) <= sizeof(Thread::ID),
		"thread IDs are pthread_t values widened to Thread::ID");

// The stack a program's main thread gets by default, so that a script run
// on an engine thread nests its calls as deep as on the main thread: the
// interpreter allows 1024 nested script calls, and a level through the
// engine (a call by name, a funcref, a signal) takes 1.3 to 1.9 KiB
// optimised, up to 7.4 KiB under the address sanitizer and 3.4 KiB under
// the race checker (whose own state of each thread, 0.8 MiB, comes out of
// the same block). Pages are committed only as the stack reaches them. The
// interpreter also stops short of the stack's end, whatever its calls
// cost (get_caller_stack_limit).
static const size_t THREAD_STACK_SIZE = 8 * 1024 * 1024;

static Thread::ID _id_of(pthread_t p_thread) {
	return (Thread::ID)p_thread;
}

void *ThreadPosix::thread_callback(void *p_userdata) {
	ThreadPosix *t = reinterpret_cast<ThreadPosix *>(p_userdata);
	t->id.store(_id_of(pthread_self()));
	t->callback(t->user);
	return nullptr;
}

Thread *ThreadPosix::create_thread_posix() {
	return memnew(ThreadPosix);
}

Thread *ThreadPosix::create_func_posix(ThreadCreateCallback p_callback, void *p_user, const Settings &) {
	ThreadPosix *tr = memnew(ThreadPosix);
	tr->callback = p_callback;
	tr->user = p_user;
	pthread_attr_setdetachstate(&tr->pthread_attr, PTHREAD_CREATE_JOINABLE);
	pthread_attr_setstacksize(&tr->pthread_attr, THREAD_STACK_SIZE);

	pthread_t handle;
	int err = pthread_create(&handle, &tr->pthread_attr, thread_callback, tr);
	if (err != 0) {
		memdelete(tr);
		ERR_FAIL_COND_V(err != 0, nullptr);
	}
	tr->pthread = handle;
	tr->id.store(_id_of(handle));
	return tr;
}

Thread::ID ThreadPosix::get_thread_ID_func_posix() {
	return _id_of(pthread_self());
}

void ThreadPosix::wait_to_finish_func_posix(Thread *p_thread) {
	ThreadPosix *tp = static_cast<ThreadPosix *>(p_thread);
	ERR_FAIL_COND(!tp);
	ERR_FAIL_COND(tp->pthread == 0);
	// Joining itself would fail with EDEADLK and leave the thread unjoined.
	ERR_FAIL_COND(pthread_equal(tp->pthread, pthread_self()));
	pthread_join(tp->pthread, nullptr);
	tp->pthread = 0;
}

uintptr_t ThreadPosix::get_caller_stack_limit_func_posix() {
	// The lowest usable address: above the guard page of a thread the C
	// library started, the size limit's reach below the top for the main
	// thread (whose stack grows on demand), for any thread, the engine's
	// or not.
	pthread_attr_t attr;
	if (pthread_getattr_np(pthread_self(), &attr) != 0)
		return 0;
	void *lowest = nullptr;
	size_t size = 0;
	const int err = pthread_attr_getstack(&attr, &lowest, &size);
	pthread_attr_destroy(&attr);
	return err == 0 ? uintptr_t(lowest) : 0;
}

Thread::ID ThreadPosix::get_ID() const {
	return id.load();
}

void ThreadPosix::make_default() {
	create_func = create_func_posix;
	get_thread_ID_func = get_thread_ID_func_posix;
	wait_to_finish_func = wait_to_finish_func_posix;
	get_caller_stack_limit_func = get_caller_stack_limit_func_posix;
}

ThreadPosix::ThreadPosix() :
		pthread(0),
		callback(nullptr),
		user(nullptr),
		id(0) {
	pthread_attr_init(&pthread_attr);
}

ThreadPosix::~ThreadPosix() {
	if (pthread != 0) {
		// Deleted while still joinable: the thread may not even have read its
		// callback from this object yet, so it is joined before the memory
		// goes (a thread deleting its own object has read it already, and is
		// detached instead).
		ERR_PRINT("A thread was deleted before Thread::wait_to_finish; joining it now.");
		if (pthread_equal(pthread, pthread_self()))
			pthread_detach(pthread);
		else
			pthread_join(pthread, nullptr);
		pthread = 0;
	}
	pthread_attr_destroy(&pthread_attr);
}
