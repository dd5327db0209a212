/*************************************************************************/
/*  main_loop.cpp                                                        */
/*************************************************************************/
#include "core/os/main_loop.h"

#include "core/object_type_db.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "core/os/schedule_perturb.h"
#include "core/os/served_wait.h"

std::atomic<int> MainLoop::script_thread_runs(0);

void MainLoop::_script_thread_run_begins() {
	script_thread_runs.fetch_add(1, std::memory_order_relaxed);
}

void MainLoop::_script_thread_run_ends() {
	// Release: what the run did to the main loop is seen by the finish that
	// finds the runs over.
	script_thread_runs.fetch_sub(1, std::memory_order_release);
	ServedWait::wake();
}

bool MainLoop::_script_thread_runs_over(void *p_unused) {
	return script_thread_runs.load(std::memory_order_acquire) == 0;
}

void MainLoop::_wait_for_script_thread_runs() {
	if (ServedWait::serve_until(_script_thread_runs_over, nullptr))
		return;
	// Not the serving thread: nothing to serve, and no one thread to join.
	while (!_script_thread_runs_over(nullptr)) {
		OS *os = OS::get_singleton();
		if (os)
			os->delay_usec(1000);
	}
}

void MainLoop::_bind_methods() {
	ObjectTypeDB::bind_method("input_event", &MainLoop::input_event);

	ObjectTypeDB::bind_integer_constant("MainLoop", "NOTIFICATION_WM_FOCUS_IN", NOTIFICATION_WM_FOCUS_IN);
	ObjectTypeDB::bind_integer_constant("MainLoop", "NOTIFICATION_WM_FOCUS_OUT", NOTIFICATION_WM_FOCUS_OUT);
	ObjectTypeDB::bind_integer_constant("MainLoop", "NOTIFICATION_WM_QUIT_REQUEST", NOTIFICATION_WM_QUIT_REQUEST);
	ObjectTypeDB::bind_integer_constant("MainLoop", "NOTIFICATION_WM_UNFOCUS_REQUEST", NOTIFICATION_WM_UNFOCUS_REQUEST);
	ObjectTypeDB::bind_integer_constant("MainLoop", "NOTIFICATION_OS_MEMORY_WARNING", NOTIFICATION_OS_MEMORY_WARNING);
}

void MainLoop::set_init_script(const Ref<Script> &p_init_script) {
	init_script = p_init_script;
}

void MainLoop::input_event(const InputEvent &p_event) {
	if (get_script_instance())
		get_script_instance()->call("input_event", p_event);
}

void MainLoop::input_text(const String &p_text) {
}

void MainLoop::init() {
	if (init_script.is_valid())
		set_script(init_script.get_ref_ptr());
	if (get_script_instance())
		get_script_instance()->call("init");
}

bool MainLoop::iteration(float p_time) {
	if (get_script_instance())
		return get_script_instance()->call("iteration", p_time);
	return false;
}

bool MainLoop::idle(float p_time) {
	if (get_script_instance())
		return get_script_instance()->call("idle", p_time);
	return false;
}

void MainLoop::finish() {
	if (get_script_instance())
		get_script_instance()->call("finish");
	// The script's finish may have let its threads stop, or started more.
	// Waited for here, not left to the main loop's deletion (which a
	// running call puts off to that call's end, on its thread): the quit
	// tears the engine down next.
	_wait_for_script_thread_runs();
	SCHEDULE_PERTURB("quit: before the script goes");
	if (get_script_instance())
		set_script(RefPtr());
}
