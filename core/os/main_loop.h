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

#include "core/object.h"
#include "core/reference.h"
#include "core/script_language.h"

struct InputEvent;

class MainLoop : public Object {
	OBJ_TYPE(MainLoop, Object);

	Ref<Script> init_script;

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
	// Calls the script's "finish" and detaches the script.
	virtual void finish();

	// The script init attaches (command-line "-script").
	void set_init_script(const Ref<Script> &p_init_script);

	MainLoop() {}
	virtual ~MainLoop() {}
};

#endif // VARLO_CORE_OS_MAIN_LOOP_H
