/*************************************************************************/
/*  main_loop.h                                                          */
/*************************************************************************/
#ifndef VARLO_CORE_OS_MAIN_LOOP_H
#define VARLO_CORE_OS_MAIN_LOOP_H

// The object the platform drives: init once, iteration for every fixed step,
// idle for every drawn frame, input events and window notifications in
// between, finish at the end. The class itself only forwards these calls to
// an attached script, so a game can write its whole main loop as a script;
// the scene tree is the usual subclass and calls these bases so that its
// script still hears them.
//
// A script Thread may run a method of the main loop: finish lets such runs
// end, begun or only started, before it detaches the script, so that the
// method runs with the whole script and the quit goes on only once no
// script Thread uses the main loop.

#include "core/object.h"
#include "core/reference.h"
#include "core/script_language.h"

#include <atomic>

struct InputEvent;

class MainLoop : public Object {
	OBJ_TYPE(MainLoop, Object);

	Ref<Script> init_script;

	// The script Threads' runs whose target is a main loop, counted by
	// their start and let go once the run's thread is done with its target
	// (_Thread). Not a member: the run's last step comes after its count of
	// the target ended, when the target may be gone; and one main loop runs
	// at a time.
	static std::atomic<int> script_thread_runs;
	friend class _Thread;
	static void _script_thread_run_begins();
	// Wakes a finish that waits for the runs.
	static void _script_thread_run_ends();
	// Whether no run is left (p_unused: ServedWait's user pointer).
	static bool _script_thread_runs_over(void *p_unused);
	// Returns once no run is left; on the serving thread it serves the
	// calls queued for it meanwhile, as a Thread's join does.
	static void _wait_for_script_thread_runs();

protected:
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_WM_FOCUS_IN = 5,
		NOTIFICATION_WM_FOCUS_OUT = 6,
		NOTIFICATION_WM_QUIT_REQUEST = 7,
		NOTIFICATION_WM_UNFOCUS_REQUEST = 8,
		NOTIFICATION_OS_MEMORY_WARNING = 9,
	};

	// Passes the event to the script's "input_event".
	virtual void input_event(const InputEvent &p_event);
	// Text input is not forwarded.
	virtual void input_text(const String &p_text);
	// Attaches the init script, if one was set, and calls the script's "init".
	virtual void init();
	// The script's "iteration" as a bool; true ends the frame loop. False without a script.
	virtual bool iteration(float p_time);
	// The script's "idle" as a bool; true ends the frame loop. False without a script.
	virtual bool idle(float p_time);
	// Calls the script's "finish", waits until every script Thread started
	// on a main loop is done with its target (its method ran and returned),
	// and detaches the script. A detached script cannot be called: a run
	// that began only after would find its method gone, and one running
	// would go on under a quit that tears the engine down.
	virtual void finish();

	// The script init attaches (command-line "-script").
	void set_init_script(const Ref<Script> &p_init_script);

	MainLoop() {}
	virtual ~MainLoop() {}
};

#endif // VARLO_CORE_OS_MAIN_LOOP_H
