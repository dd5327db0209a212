/*************************************************************************/
/*  served_wait.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_OS_SERVED_WAIT_H
#define VARLO_CORE_OS_SERVED_WAIT_H

// Blocking waits on a thread that other threads wait on in turn.
//
// One thread may run calls that other threads queue for it and wait for: the
// main thread of the visual server's one-thread model runs them at its next
// frame. When that thread blocks in a wait a script reaches (a Thread's
// join, a Mutex, a Semaphore) on a thread that is itself waiting for one of
// those calls, no frame comes and both wait for ever. Such waits therefore
// go through serve_until, which on that thread runs the queued calls while it
// waits, and sleeps between rounds until wake() says a call was queued or
// what it waits for may be ready. On every other thread the callers wait
// as before.
//
// Wake-ups: the waiter raises `waiting`, serves, then asks whether it is
// done, and sleeps on the bell only when it is not. Whoever makes a waiter's
// progress possible (queues a call it will block on, releases a lock,
// raises a count, ends a thread) does so first and then takes `waiting`
// down; the one that finds it raised rings the bell once. Both steps are
// exchanges of the one word, so either the waiter's question comes after
// the change, or the changer finds the waiter up and rings. A wait ends
// only after it has taken the ring of every changer that found it up: the
// bell's count is back at 0 between waits.
//
// Threads: begin_serving and end_serving on the serving thread; the rest
// on any thread. One serving thread at a time.

#include "core/os/thread.h"

#include <atomic>

class Semaphore;

class ServedWait {
public:
	// Runs, on the serving thread, the calls other threads queued for it.
	// It must not reach a served wait itself.
	typedef void (*ServeFunc)(void *p_user);
	// Whether the wait is over; asked on the serving thread.
	typedef bool (*ReadyFunc)(void *p_user);

private:
	static std::atomic<Thread::ID> serving_thread; // 0: none
	static ServeFunc serve_func; // written and read on the serving thread
	static void *serve_user;
	static Semaphore *bell; // exists while a thread serves
	static std::atomic<bool> waiting; // the serving thread may sleep on the bell

public:
	// Makes the calling thread the serving thread, served by p_serve(p_user);
	// false (reported) when another one serves or no semaphore can be made.
	static bool begin_serving(ServeFunc p_serve, void *p_user);
	// Ends the serving that p_user began; nothing for any other p_user.
	static void end_serving(void *p_user);
	// True on the serving thread. Any thread.
	static bool is_serving_thread();
	// On the serving thread: returns true once p_ready(p_user) is true,
	// serving whenever it is not, and sleeping between rounds until woken;
	// p_ready is asked first, so a wait that is over at once serves
	// nothing. On any other thread: false at once, p_ready not asked, and
	// the caller waits its own way.
	static bool serve_until(ReadyFunc p_ready, void *p_user);
	// After a change that may let the serving thread's wait progress: wakes
	// it when it sleeps. Any thread; one exchange when nobody waits.
	static void wake();
};

#endif // VARLO_CORE_OS_SERVED_WAIT_H
