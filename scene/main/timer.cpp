/*************************************************************************/
/*  timer.cpp                                                            */
/*************************************************************************/
#include "scene/main/timer.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

void Timer::set_wait_time(float p_time) {
	ERR_FAIL_COND(p_time<=0);
	ERR_FAIL_COND(Math::is_nan(p_time)); // passes the sign check; would never time out
	wait_time = p_time;
}

float Timer::get_wait_time() const {
	return wait_time;
}

void Timer::set_one_shot(bool p_one_shot) {
	one_shot = p_one_shot;
}

bool Timer::is_one_shot() const {
	return one_shot;
}

void Timer::set_autostart(bool p_start) {
	autostart = p_start;
}

bool Timer::has_autostart() const {
	return autostart;
}

// Restarting discards whatever was left, including a negative remainder carried over from a long
// frame.
void Timer::start() {
	time_left = wait_time;
	set_process(true);
}

// A one-shot timer also comes through here when it fires, so its autostart is cleared by the
// timeout as well as by an explicit call.
void Timer::stop() {
	time_left = -1;
	set_process(false);
	autostart = false;
}

float Timer::get_time_left() const {
	// Negative counts read as 0: the -1 of a stopped timer, and the debt a repeating one still
	// owes.
	return time_left > 0 ? (float)time_left : 0;
}

void Timer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY: {
			if (autostart)
				start();
		} break;
		case NOTIFICATION_PROCESS: {
			// A stopped timer holds -1, so counting it down even once would pass the test below
			// and emit a false timeout.
			if (!is_processing())
				return;
			// With a period of 0.5, 0.1 left and a frame of 0.7, the count drops to -0.6, the
			// repeat lifts it to -0.1, and the next frame fires again however short it is.
			time_left -= (double)get_process_delta_time();
			// Reaching exactly 0 does not fire.
			if (time_left < 0) {
				// The state changes before the signal, so a handler sees the
				// timer rearmed or stopped and may start or stop it again.
				if (one_shot)
					stop();
				else
					time_left += wait_time;
				emit_signal("timeout");
			}
		} break;
	}
}

void Timer::_bind_methods() {
	ObjectTypeDB::bind_method("set_wait_time", &Timer::set_wait_time);
	ObjectTypeDB::bind_method("get_wait_time", &Timer::get_wait_time);
	ObjectTypeDB::bind_method("set_one_shot", &Timer::set_one_shot);
	ObjectTypeDB::bind_method("is_one_shot", &Timer::is_one_shot);
	ObjectTypeDB::bind_method("set_autostart", &Timer::set_autostart);
	ObjectTypeDB::bind_method("has_autostart", &Timer::has_autostart);
	ObjectTypeDB::bind_method("start", &Timer::start);
	ObjectTypeDB::bind_method("stop", &Timer::stop);
	ObjectTypeDB::bind_method("get_time_left", &Timer::get_time_left);

	ObjectTypeDB::add_signal(get_type_static(), MethodInfo("timeout"));

	// The range is only a property hint: the setter itself takes any positive number, such as
	// 0.005. Accessors are given by their bound names, so renaming a binding above means changing
	// it here too.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "wait_time", PROPERTY_HINT_EXP_RANGE, "0.01,4096,0.01"), "set_wait_time", "get_wait_time");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "is_one_shot");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "autostart"), "set_autostart", "has_autostart");
}
