/*************************************************************************/
/*  os_x11_x11win_stubs.cpp                                              */
/*************************************************************************/
// Stand-in bodies of the window, clipboard, cursor, mouse-mode and desktop
// operations, so the platform object links before their real code lands.
// The file is removed when it does.

#include "platform/x11/os_x11.h"

// Keeps just enough state for callers to read back what they set: cursor shape, mouse mode,
// pointer position and the fullscreen and resizable flags go into members, and the matching
// getters return them. Other operations do nothing or answer a constant, and the one direct Xlib
// call is the title's. These are the same members that the window, clipboard, cursor and desktop
// sources define, so linking both sets into one program fails with duplicate definitions.
void OS_X11::set_clipboard(const String &p_text) {
	OS::set_clipboard(p_text);
}

String OS_X11::get_clipboard() const {
	return OS::get_clipboard();
}

void OS_X11::set_cursor_shape(CursorShape p_shape) {
	// An index out of range returns here, leaving the earlier shape recorded.
	ERR_FAIL_INDEX(p_shape, CURSOR_MAX);
	current_cursor = p_shape;
}

void OS_X11::set_mouse_mode(MouseMode p_mode) {
	// Records the mode without grabbing the pointer or changing the visible cursor.
	mouse_mode = p_mode;
}

OS::MouseMode OS_X11::get_mouse_mode() const {
	return mouse_mode;
}

void OS_X11::warp_mouse_pos(const Point2 &p_to) {
	// Moves the reported position, not the real pointer. Fractions are cut: 12.7 is stored as 12,
	// and get_mouse_pos then returns 12.
	last_mouse_pos = Point2i(p_to.x, p_to.y);
}

Point2 OS_X11::get_mouse_pos() const {
	return Point2(last_mouse_pos.x, last_mouse_pos.y);
}

int OS_X11::get_mouse_button_state() const {
	return last_button_state;
}

void OS_X11::set_window_title(const String &p_title) {
	XStoreName(x11_display, x11_window, p_title.utf8().get_data());
}

void OS_X11::set_icon(const Image &p_icon) {
}

void OS_X11::set_video_mode(const VideoMode &p_video_mode, int p_screen) {
}

OS::VideoMode OS_X11::get_video_mode(int p_screen) const {
	return current_videomode;
}

void OS_X11::get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const {
}

int OS_X11::get_screen_count() const {
	// With a count of zero, a loop over the screens runs no times.
	return 0;
}

int OS_X11::get_current_screen() const {
	return 0;
}

void OS_X11::set_current_screen(int p_screen) {
}

Point2 OS_X11::get_screen_position(int p_screen) const {
	return Point2();
}

Size2 OS_X11::get_screen_size(int p_screen) const {
	return Size2();
}

Point2 OS_X11::get_window_position() const {
	return Point2();
}

void OS_X11::set_window_position(const Point2 &p_position) {
}

Size2 OS_X11::get_window_size() const {
	// The recorded size, which set_window_size here does not change.
	return Size2(current_videomode.width, current_videomode.height);
}

void OS_X11::set_window_size(const Size2 p_size) {
}

void OS_X11::set_window_fullscreen(bool p_enabled) {
	current_videomode.fullscreen = p_enabled;
}

bool OS_X11::is_window_fullscreen() const {
	return current_videomode.fullscreen;
}

void OS_X11::set_window_resizable(bool p_enabled) {
	current_videomode.resizable = p_enabled;
}

bool OS_X11::is_window_resizable() const {
	return current_videomode.resizable;
}

void OS_X11::set_window_minimized(bool p_enabled) {
}

bool OS_X11::is_window_minimized() const {
	return false;
}

void OS_X11::set_window_maximized(bool p_enabled) {
}

bool OS_X11::is_window_maximized() const {
	return false;
}

void OS_X11::move_window_to_foreground() {
}

Error OS_X11::shell_open(String p_uri) {
	// No program is started, and the error lets the caller notice.
	return ERR_UNAVAILABLE;
}

String OS_X11::get_system_dir(SystemDir p_dir) const {
	// The same answer for every folder, with p_dir not checked.
	return ".";
}
