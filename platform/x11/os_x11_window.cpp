/*************************************************************************/
/*  os_x11_window.cpp                                                    */
/*************************************************************************/
// Window management of the X11 platform: video mode queries, fullscreen,
// the Xinerama screens, position and size, resizability, minimising and
// maximising, title, icon and raising. Changes go to the one window through
// Xlib, or as requests to the window manager (x11_wm). Without a window
// (no display could be opened) every operation does nothing and answers
// the neutral value.

#include "platform/x11/os_x11.h"

#include "platform/x11/x11_wm.h"

#include <X11/Xatom.h>

// Serves window queries and changes by three routes: some answers come from the flags in
// current_videomode, others from the X server at the moment of the call, and changes go out as
// Xlib calls or window manager requests. Screen queries need just the display, while the window's
// own operations test x11_window before touching X. Positions are read against the root window and
// made relative to the current screen by subtracting its origin. This size helper makes no test
// itself, so its callers must already hold a window.
Size2i OS_X11::_get_window_size_i() const {
	XWindowAttributes attributes;
	XGetWindowAttributes(x11_display, x11_window, &attributes);
	return Size2i(attributes.width, attributes.height);
}

void OS_X11::set_video_mode(const VideoMode &p_video_mode, int p_screen) {
}

// Answers the recorded mode whatever the screen. Its width and height follow ConfigureNotify
// events, so after set_window_size they keep the old size until the event pump has run.
OS::VideoMode OS_X11::get_video_mode(int p_screen) const {
	return current_videomode;
}

// Leaves the list as the caller passed it, adding no modes.
void OS_X11::get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const {
}

void OS_X11::set_window_fullscreen(bool p_enabled) {
	if (x11_window) {
		x11_wm::send_request(x11_display, x11_window, "_NET_WM_STATE", p_enabled ? 1 : 0,
				x11_wm::atom(x11_display, "_NET_WM_STATE_FULLSCREEN"), 0, x11_wm::REQUEST_REDIRECT_NOTIFY);
	}
	// Recorded even without a window. is_window_fullscreen answers from this flag instead of
	// asking the server, so it tells what was last requested here.
	current_videomode.fullscreen = p_enabled;
	if (visual_server) {
		visual_server->init();
	}
}

bool OS_X11::is_window_fullscreen() const {
	return current_videomode.fullscreen;
}

int OS_X11::get_screen_count() const {
	if (!x11_display) {
		return 0;
	}
	return x11_wm::get_screen_count(x11_display);
}

int OS_X11::get_current_screen() const {
	if (!x11_window) {
		return 0;
	}
	// One point, the window's origin, decides: a window lying across two screens counts as on the
	// screen found for that point.
	return x11_wm::get_screen_at(x11_display, x11_wm::get_root_origin(x11_display, x11_window));
}

void OS_X11::set_current_screen(int p_screen) {
	if (!x11_window || p_screen >= get_screen_count()) {
		return;
	}
	Rect2i screen;
	if (!x11_wm::get_screen_rect(x11_display, p_screen, &screen)) {
		return;
	}
	if (current_videomode.fullscreen) {
		XMoveResizeWindow(x11_display, x11_window, screen.pos.x, screen.pos.y, screen.size.x, screen.size.y);
	} else if (p_screen != get_current_screen()) {
		// A window already on that screen keeps its place; otherwise it moves to the screen's
		// origin with its size unchanged.
		XMoveWindow(x11_display, x11_window, screen.pos.x, screen.pos.y);
	}
}

Point2 OS_X11::get_screen_position(int p_screen) const {
	Rect2i screen;
	// The display is tested first, so the lookup never runs on a null one. A failed lookup gives
	// the zero point too, which a caller cannot tell from a screen at the root's origin.
	if (!x11_display || !x11_wm::get_screen_rect(x11_display, p_screen, &screen)) {
		return Point2();
	}
	return Point2(screen.pos.x, screen.pos.y);
}

Size2 OS_X11::get_screen_size(int p_screen) const {
	Rect2i screen;
	if (!x11_display || !x11_wm::get_screen_rect(x11_display, p_screen, &screen)) {
		return Size2();
	}
	return Size2(screen.size.x, screen.size.y);
}

Point2 OS_X11::get_window_position() const {
	if (!x11_window) {
		return Point2();
	}
	Point2i origin = x11_wm::get_root_origin(x11_display, x11_window);
	Point2 screen = get_screen_position(get_current_screen());
	// An origin at root x 2020 on a screen that starts at 1920 gives 100.
	return Point2(origin.x - screen.x, origin.y - screen.y);
}

void OS_X11::set_window_position(const Point2 &p_position) {
	if (!x11_window) {
		return;
	}
	// The manager places the frame, not the window, at the position asked
	// for: the frame's left and top widths are taken off beforehand.
	Point2i frame = x11_wm::get_frame_offset(x11_display, x11_window);
	Point2 screen = get_screen_position(get_current_screen());
	// With frame.x 5 and screen.x 0, left is 5, and a requested x of 100 is sent as 95.
	const double left = frame.x - screen.x;
	const double top = frame.y - screen.y;
	XMoveWindow(x11_display, x11_window, (int)(p_position.x - left), (int)(p_position.y - top));
}

Size2 OS_X11::get_window_size() const {
	if (!x11_window) {
		return Size2();
	}
	Size2i size = _get_window_size_i();
	return Size2(size.x, size.y);
}

void OS_X11::set_window_size(const Size2 p_size) {
	if (!x11_window) {
		return;
	}
	// Fractions are cut, so 640.9 asks for 640. X answers a width or height of zero with a
	// BadValue error.
	XResizeWindow(x11_display, x11_window, (int)p_size.x, (int)p_size.y);
}

void OS_X11::set_window_resizable(bool p_enabled) {
	if (x11_window) {
		// Passes the window's real size, read now, because the one in current_videomode may lag
		// until the event pump runs.
		x11_wm::set_fixed_size(x11_display, x11_window, !p_enabled, _get_window_size_i());
	}
	current_videomode.resizable = p_enabled;
}

bool OS_X11::is_window_resizable() const {
	return current_videomode.resizable;
}

void OS_X11::set_window_minimized(bool p_enabled) {
	if (!x11_window) {
		return;
	}
	x11_wm::send_request(x11_display, x11_window, "WM_CHANGE_STATE", p_enabled ? IconicState : NormalState, 0, 0,
			x11_wm::REQUEST_REDIRECT_NOTIFY);
	// Restoring takes the hidden state away again (0 removes).
	x11_wm::send_request(x11_display, x11_window, "_NET_WM_STATE", p_enabled ? 1 : 0,
			x11_wm::atom(x11_display, "_NET_WM_STATE_HIDDEN"), 0, x11_wm::REQUEST_REDIRECT_NOTIFY);
}

bool OS_X11::is_window_minimized() const {
	if (!x11_window) {
		return false;
	}
	return x11_wm::is_iconic(x11_display, x11_window);
}

void OS_X11::set_window_maximized(bool p_enabled) {
	if (!x11_window) {
		return;
	}
	// Both axes travel in one request, so they are set or cleared together.
	x11_wm::send_request(x11_display, x11_window, "_NET_WM_STATE", p_enabled ? 1 : 0,
			x11_wm::atom(x11_display, "_NET_WM_STATE_MAXIMIZED_HORZ"),
			x11_wm::atom(x11_display, "_NET_WM_STATE_MAXIMIZED_VERT"), x11_wm::REQUEST_REDIRECT_NOTIFY);
}

bool OS_X11::is_window_maximized() const {
	if (!x11_window) {
		return false;
	}
	return x11_wm::is_maximized(x11_display, x11_window);
}

void OS_X11::set_window_title(const String &p_title) {
	if (!x11_window) {
		return;
	}
	// The temporary UTF-8 string lives until this statement ends, which is enough because Xlib
	// copies the title during the call.
	XStoreName(x11_display, x11_window, p_title.utf8().get_data());
}

void OS_X11::set_icon(const Image &p_icon) {
	if (!x11_window) {
		return;
	}
	x11_wm::set_icon(x11_display, x11_window, p_icon);
}

void OS_X11::move_window_to_foreground() {
	if (!x11_window) {
		return;
	}
	// Changes the stacking order without asking for keyboard focus.
	XRaiseWindow(x11_display, x11_window);
}
