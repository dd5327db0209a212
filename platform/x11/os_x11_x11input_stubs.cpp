/*************************************************************************/
/*  os_x11_x11input_stubs.cpp                                            */
/*************************************************************************/
// Stand-in bodies of the event pump and the joystick polling, so the
// platform object links before their real code lands. The file is removed
// when it does.

#include "platform/x11/os_x11.h"

void OS_X11::process_xevents() {
	while (XPending(x11_display) > 0) {
		XEvent event;
		XNextEvent(x11_display, &event);
	}
}

void OS_X11::handle_key_event(XKeyEvent *p_event, bool p_echo) {
}

InputModifierState OS_X11::get_key_modifier_state(uint32_t p_x11_state) {
	return InputModifierState();
}

uint32_t OS_X11::get_mouse_button_state(uint32_t p_x11_state) {
	return 0;
}

void OS_X11::probe_joystick(int p_id) {
}

void OS_X11::close_joystick(int p_id) {
}

void OS_X11::process_joysticks() {
}
