/*************************************************************************/
/*  os_x11_events.cpp                                                    */
/*************************************************************************/
// The X event pump of the platform object: key, button and motion events
// become input events, focus and the window manager's close request become
// main-loop notifications, and exposure, visibility and size changes update
// the platform's own state. Main thread only, between frames.

#include "platform/x11/os_x11.h"

#include "core/os/keyboard.h"
#include "main/main.h"
#include "platform/x11/key_mapping_x11.h"
#include "platform/x11/x11_selection.h"

namespace {

// Clicks closer than this in time (ms) and space (pixels) make a double click.
const uint64_t os_x11_events_doubleclick_ms = 400;
const float os_x11_events_doubleclick_distance = 5;
// A press this soon (ms) after a release of the same key is auto-repeat.
const Time os_x11_events_echo_ms = 5;

} // namespace

InputModifierState OS_X11::get_key_modifier_state(uint32_t p_x11_state) {
	InputModifierState state;
	state.shift = (p_x11_state & ShiftMask);
	state.control = (p_x11_state & ControlMask);
	state.alt = (p_x11_state & Mod1Mask);
	state.meta = (p_x11_state & Mod4Mask);
	return state;
}

uint32_t OS_X11::get_mouse_button_state(uint32_t p_x11_state) {
	// X numbers the middle button 2 and the right one 3; the engine the
	// other way round.
	uint32_t state = 0;
	if (p_x11_state & Button1Mask) {
		state |= 1 << 0;
	}
	if (p_x11_state & Button3Mask) {
		state |= 1 << 1;
	}
	if (p_x11_state & Button2Mask) {
		state |= 1 << 2;
	}
	if (p_x11_state & Button4Mask) {
		state |= 1 << 3;
	}
	if (p_x11_state & Button5Mask) {
		state |= 1 << 4;
	}
	last_button_state = state;
	return state;
}

void OS_X11::handle_key_event(XKeyEvent *p_event, bool p_echo) {
	// The keysym of the key itself, without the input method.
	char str[256 + 1];
	KeySym keysym_keycode = 0;
	XLookupString(p_event, str, 256, &keysym_keycode, nullptr);

	if (!xmbstring) {
		xmbstring = (char *)Memory::alloc_static(8, "xmbstring");
		ERR_FAIL_NULL(xmbstring);
		xmblen = 8;
	}

	// The keysym of the character typed, which the input method may compose
	// from several keys.
	KeySym keysym_unicode = 0;
	if (p_event->type == KeyPress && xic) {
		Status status;
		while (true) {
			const int got = XmbLookupString(xic, p_event, xmbstring, xmblen - 1, &keysym_unicode, &status);
			if (status != XBufferOverflow) {
				xmbstring[CLAMP(got, 0, xmblen - 1)] = '\0';
				break;
			}
			// The reported length is what the text needs: the buffer grows
			// to hold it and its terminator.
			ERR_FAIL_COND(got <= 0 || got >= (1 << 20));
			char *grown = (char *)Memory::realloc_static(xmbstring, got + 1);
			ERR_FAIL_NULL(grown);
			xmbstring = grown;
			xmblen = got + 1;
		}
		if (status != XLookupKeySym && status != XLookupBoth) {
			keysym_unicode = 0;
		}
	}

	uint32_t keycode = KeyMappingX11::get_keycode(keysym_keycode);
	const uint32_t unicode = keysym_unicode ? KeyMappingX11::get_unicode_from_keysym(keysym_unicode) : 0;

	if (p_event->type == KeyPress && xic) {
		if (XFilterEvent((XEvent *)p_event, x11_window)) {
			return; // the input method took it
		}
	}
	if (keycode == 0 && unicode == 0) {
		return;
	}

	// X reports a held key as release-press pairs at the same time: the
	// press is marked as an echo and the release dropped.
	if (p_event->type == KeyRelease && XPending(x11_display) > 0) {
		XEvent peek;
		XPeekEvent(x11_display, &peek);
		if (peek.type == KeyPress && peek.xkey.time >= p_event->time && peek.xkey.time - p_event->time < os_x11_events_echo_ms) {
			KeySym peek_keysym = 0;
			XLookupString(&peek.xkey, str, 256, &peek_keysym, nullptr);
			if (peek_keysym == keysym_keycode) {
				XEvent press;
				XNextEvent(x11_display, &press);
				handle_key_event(&press.xkey, true);
				return;
			}
		}
	}

	InputEvent event;
	event.ID = ++event_id;
	event.type = InputEvent::KEY;
	event.device = 0;
	event.key.mod = get_key_modifier_state(p_event->state);
	event.key.pressed = p_event->type == KeyPress;
	if (keycode >= 'a' && keycode <= 'z') {
		keycode -= 'a' - 'A';
	}
	if (keycode == KEY_BACKTAB) {
		// Shift+Tab arrives as its own keysym; the engine sees Tab with Shift.
		keycode = KEY_TAB;
		event.key.mod.shift = true;
	}
	event.key.scancode = keycode;
	event.key.unicode = unicode;
	event.key.echo = p_echo;
	input->parse_input_event(event);
}

void OS_X11::process_xevents() {
	ERR_FAIL_NULL(x11_display);
	ERR_FAIL_NULL(input);

	bool do_mouse_warp = false;

	while (XPending(x11_display) > 0) {
		XEvent event;
		XNextEvent(x11_display, &event);

		switch (event.type) {
			case Expose:
				Main::force_redraw();
				break;

			case NoExpose:
				minimized = true;
				break;

			case VisibilityNotify:
				minimized = (event.xvisibility.state == VisibilityFullyObscured);
				break;

			case FocusIn:
				minimized = false;
				if (main_loop) {
					main_loop->notification(MainLoop::NOTIFICATION_WM_FOCUS_IN);
				}
				if (mouse_mode == MOUSE_MODE_CAPTURED) {
					XGrabPointer(x11_display, x11_window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
							GrabModeAsync, GrabModeAsync, x11_window, None, CurrentTime);
				}
				break;

			case FocusOut:
				if (main_loop) {
					main_loop->notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT);
				}
				if (mouse_mode == MOUSE_MODE_CAPTURED) {
					XUngrabPointer(x11_display, CurrentTime);
				}
				break;

			case ConfigureNotify:
				if (event.xconfigure.width != current_videomode.width || event.xconfigure.height != current_videomode.height) {
					current_videomode.width = event.xconfigure.width;
					current_videomode.height = event.xconfigure.height;
				}
				break;

			case ButtonPress:
			case ButtonRelease: {
				if (mouse_mode == MOUSE_MODE_CAPTURED) {
					event.xbutton.x = last_mouse_pos.x;
					event.xbutton.y = last_mouse_pos.y;
				}

				InputEvent mouse_event;
				mouse_event.ID = ++event_id;
				mouse_event.type = InputEvent::MOUSE_BUTTON;
				mouse_event.device = 0;
				mouse_event.mouse_button.mod = get_key_modifier_state(event.xbutton.state);
				mouse_event.mouse_button.button_mask = get_mouse_button_state(event.xbutton.state);
				mouse_event.mouse_button.x = event.xbutton.x;
				mouse_event.mouse_button.y = event.xbutton.y;
				mouse_event.mouse_button.global_x = event.xbutton.x;
				mouse_event.mouse_button.global_y = event.xbutton.y;
				int button = int(event.xbutton.button);
				if (button == 2) {
					button = 3;
				} else if (button == 3) {
					button = 2;
				}
				mouse_event.mouse_button.button_index = button;
				mouse_event.mouse_button.pressed = (event.type == ButtonPress);

				if (event.type == ButtonPress && button == 1) {
					const uint64_t now = get_ticks_usec() / 1000;
					const uint64_t diff = now - last_click_ms;
					const Point2i here(event.xbutton.x, event.xbutton.y);
					const float distance = Point2(last_click_pos.x, last_click_pos.y).distance_to(Point2(here.x, here.y));
					if (diff < os_x11_events_doubleclick_ms && distance < os_x11_events_doubleclick_distance) {
						last_click_ms = 0;
						last_click_pos = Point2i(-100, -100);
						mouse_event.mouse_button.doubleclick = true;
						mouse_event.ID = ++event_id;
					} else {
						last_click_ms = now;
						last_click_pos = here;
					}
				}

				input->parse_input_event(mouse_event);
			} break;

			case MotionNotify: {
				Point2i pos(event.xmotion.x, event.xmotion.y);

				if (mouse_mode == MOUSE_MODE_CAPTURED) {
					const Point2i window_center(current_videomode.width / 2, current_videomode.height / 2);
					if (pos == window_center) {
						// The echo of our own warp.
						center = pos;
						break;
					}
					const Point2i delta = pos - center;
					center = pos;
					pos = last_mouse_pos + delta;
					do_mouse_warp = true;
				}

				if (!last_mouse_pos_valid) {
					last_mouse_pos = pos;
					last_mouse_pos_valid = true;
				}

				InputEvent motion_event;
				motion_event.ID = ++event_id;
				motion_event.type = InputEvent::MOUSE_MOTION;
				motion_event.device = 0;
				motion_event.mouse_motion.mod = get_key_modifier_state(event.xmotion.state);
				motion_event.mouse_motion.button_mask = get_mouse_button_state(event.xmotion.state);
				motion_event.mouse_motion.x = pos.x;
				motion_event.mouse_motion.y = pos.y;
				motion_event.mouse_motion.global_x = pos.x;
				motion_event.mouse_motion.global_y = pos.y;
				motion_event.mouse_motion.relative_x = pos.x - last_mouse_pos.x;
				motion_event.mouse_motion.relative_y = pos.y - last_mouse_pos.y;
				input->set_mouse_pos(Point2(pos.x, pos.y));
				const Point2 speed = input->get_mouse_speed();
				motion_event.mouse_motion.speed_x = speed.x;
				motion_event.mouse_motion.speed_y = speed.y;
				last_mouse_pos = pos;

				input->parse_input_event(motion_event);
			} break;

			case KeyPress:
			case KeyRelease:
				handle_key_event(&event.xkey);
				break;

			case SelectionRequest:
				// Another program pastes what this one copied: the local text.
				x11_selection::answer_request(x11_display, event.xselectionrequest, OS::get_clipboard());
				break;

			case ClientMessage:
				if (Atom(event.xclient.data.l[0]) == wm_delete && main_loop) {
					main_loop->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
				}
				break;

			default:
				break;
		}
	}

	XFlush(x11_display);

	if (do_mouse_warp) {
		XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, current_videomode.width / 2, current_videomode.height / 2);
	}
}
