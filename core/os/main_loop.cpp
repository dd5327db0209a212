/*************************************************************************/
/*  main_loop.cpp                                                        */
/*************************************************************************/
#include "core/os/main_loop.h"

#include "core/object_type_db.h"
#include "core/os/input_event.h"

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
	if (get_script_instance()) {
		get_script_instance()->call("finish");
		set_script(RefPtr());
	}
}
