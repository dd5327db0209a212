/*************************************************************************/
/*  os_x11_cursor.cpp                                                    */
/*************************************************************************/
// Cursor shapes from the desktop's Xcursor theme and the three mouse modes
// of the X11 platform. In the hidden and captured modes the window shows an
// invisible cursor; a shape chosen meanwhile is only recorded.

#include "platform/x11/os_x11.h"

#include "core/print_string.h"

#include <X11/Xcursor/Xcursor.h>

namespace {

// The theme's cursor of each OS::CursorShape, in the order of the enum.
const char *const x11win_cursor_names[OS::CURSOR_MAX] = {
	"left_ptr", // CURSOR_ARROW
	"xterm", // CURSOR_IBEAM
	"hand2", // CURSOR_POINTING_HAND
	"cross", // CURSOR_CROSS
	"watch", // CURSOR_WAIT
	"left_ptr_watch", // CURSOR_BUSY
	"fleur", // CURSOR_DRAG
	"hand1", // CURSOR_CAN_DROP
	"X_cursor", // CURSOR_FORBIDDEN
	"sb_v_double_arrow", // CURSOR_VSIZE
	"sb_h_double_arrow", // CURSOR_HSIZE
	"size_bdiag", // CURSOR_BDIAGSIZE
	"size_fdiag", // CURSOR_FDIAGSIZE
	"hand1", // CURSOR_MOVE
	"sb_v_double_arrow", // CURSOR_VSPLIT
	"sb_h_double_arrow", // CURSOR_HSPLIT
	"question_arrow", // CURSOR_HELP
};

} // namespace

void OS_X11::_load_cursors() {
	if (!x11_display) {
		return;
	}
	XcursorSetTheme(x11_display, "default");
	cursor_size = XcursorGetDefaultSize(x11_display);
	const char *theme = XcursorGetTheme(x11_display);
	if (!theme) {
		print_line("not found theme");
		theme = "default";
	}
	cursor_theme = theme;

	for (int i = 0; i < CURSOR_MAX; i++) {
		cursors[i] = 0;
	}
	current_cursor = CURSOR_ARROW;
	for (int i = 0; i < CURSOR_MAX; i++) {
		XcursorImage *image = XcursorLibraryLoadImage(x11win_cursor_names[i], theme, cursor_size);
		if (image) {
			cursors[i] = XcursorImageLoadCursor(x11_display, image);
			XcursorImageDestroy(image);
		} else if (is_stdout_verbose()) {
			print_line(String("failed cursor: ") + x11win_cursor_names[i]);
		}
	}

	// The invisible cursor: a cleared 1x1 bitmap as both source and mask.
	::Window root = DefaultRootWindow(x11_display);
	Pixmap bitmap = XCreatePixmap(x11_display, root, 1, 1, 1);
	XGCValues values;
	values.function = GXclear;
	GC gc = XCreateGC(x11_display, bitmap, GCFunction, &values);
	XFillRectangle(x11_display, bitmap, gc, 0, 0, 1, 1);
	XColor black = {};
	null_cursor = XCreatePixmapCursor(x11_display, bitmap, bitmap, &black, &black, 0, 0);
	XFreePixmap(x11_display, bitmap);
	XFreeGC(x11_display, gc);
	if (null_cursor == None) {
		ERR_PRINT("FAILED CREATING CURSOR");
	}
}

void OS_X11::set_cursor_shape(CursorShape p_shape) {
	ERR_FAIL_INDEX(p_shape, CURSOR_MAX);
	if (p_shape == current_cursor) {
		return;
	}
	if (mouse_mode == MOUSE_MODE_VISIBLE && x11_window) {
		Cursor cursor = cursors[p_shape] ? cursors[p_shape] : cursors[CURSOR_ARROW];
		if (cursor) {
			XDefineCursor(x11_display, x11_window, cursor);
		}
	}
	current_cursor = p_shape;
}

void OS_X11::set_mouse_mode(MouseMode p_mode) {
	if (p_mode == mouse_mode) {
		return;
	}
	if (!x11_window) {
		mouse_mode = p_mode;
		return;
	}
	if (mouse_mode == MOUSE_MODE_CAPTURED) {
		XUngrabPointer(x11_display, CurrentTime);
	}
	if (mouse_mode != MOUSE_MODE_VISIBLE && p_mode == MOUSE_MODE_VISIBLE) {
		XUndefineCursor(x11_display, x11_window);
	}
	if (mouse_mode == MOUSE_MODE_VISIBLE && p_mode != MOUSE_MODE_VISIBLE) {
		XDefineCursor(x11_display, x11_window, null_cursor);
	}
	mouse_mode = p_mode;

	if (mouse_mode == MOUSE_MODE_CAPTURED) {
		int result = XGrabPointer(x11_display, x11_window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
				GrabModeAsync, GrabModeAsync, x11_window, None, CurrentTime);
		if (result != GrabSuccess) {
			ERR_PRINT("NO GRAB");
		}
		center = Point2i(current_videomode.width / 2, current_videomode.height / 2);
		XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, center.x, center.y);
		if (input) {
			input->set_mouse_pos(Point2(center.x, center.y));
		}
	}
}

OS::MouseMode OS_X11::get_mouse_mode() const {
	return mouse_mode;
}

// Whether both coordinates truncate to an int: NaN, an infinity or one past
// the int range is no place in the window.
static bool _x11_int_point(const Point2 &p_point) {
	return p_point.x > -2147483649.0 && p_point.x < 2147483648.0 && p_point.y > -2147483649.0 && p_point.y < 2147483648.0;
}

void OS_X11::warp_mouse_pos(const Point2 &p_to) {
	ERR_FAIL_COND(!_x11_int_point(p_to));
	if (mouse_mode == MOUSE_MODE_CAPTURED) {
		// The real pointer stays at the centre; only the reported one moves.
		last_mouse_pos = Point2i(p_to.x, p_to.y);
	} else if (x11_window) {
		XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, (int)p_to.x, (int)p_to.y);
	}
}

Point2 OS_X11::get_mouse_pos() const {
	return Point2(last_mouse_pos.x, last_mouse_pos.y);
}

int OS_X11::get_mouse_button_state() const {
	return last_button_state;
}
