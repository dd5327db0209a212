/*************************************************************************/
/*  test_e2e_window.cpp                                                  */
/*************************************************************************/
// The built program running a project on the tests' X server: its window
// appears with the project's name as title, and closing it the way a window
// manager does (a WM_DELETE_WINDOW request) ends the program with exit code
// 0 through the frame loop and the shut-down.

#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace {

// Other tests' programs open and close windows on the same X server: one
// may go between listing the windows and asking for its title. Xlib's own
// handler ends the process on that error; this one lets the search go on.
int e2e_ignore_x_error(Display *, XErrorEvent *) {
	return 0;
}

// The top-level window titled p_title once it is viewable, or 0 (the
// request goes to a window that is up, not to one still being made).
Window e2e_find_window(Display *p_display, const char *p_title) {
	Window root_return, parent_return;
	Window *children = nullptr;
	unsigned int count = 0;
	Window found = 0;
	if (!XQueryTree(p_display, DefaultRootWindow(p_display), &root_return, &parent_return, &children, &count))
		return 0;
	for (unsigned int i = 0; i < count && !found; i++) {
		char *name = nullptr;
		if (XFetchName(p_display, children[i], &name) && name) {
			XWindowAttributes attributes;
			if (std::string(name) == p_title && XGetWindowAttributes(p_display, children[i], &attributes) && attributes.map_state == IsViewable)
				found = children[i];
			XFree(name);
		}
	}
	if (children)
		XFree(children);
	return found;
}

TEST(E2EWindow, ClosingTheWindowEndsTheProgram) {
	const std::string display_name = varlo_test::varlo_test_display();
	ASSERT_NE(display_name, "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	Display *display = XOpenDisplay(display_name.c_str());
	ASSERT_NE(display, nullptr) << display_name;
	XErrorHandler previous_handler = XSetErrorHandler(e2e_ignore_x_error);

	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", std::string(VARLO_E2E_PROJECTS) + "/window" };
	options.cwd = "/tmp";
	options.display = display_name;
	Window window = 0;
	options.on_tick = [&]() {
		if (window)
			return;
		window = e2e_find_window(display, "E2E Window");
		if (!window)
			return;
		XEvent ev = {};
		ev.xclient.type = ClientMessage;
		ev.xclient.window = window;
		ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
		ev.xclient.format = 32;
		ev.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
		ev.xclient.data.l[1] = CurrentTime;
		XSendEvent(display, window, False, NoEventMask, &ev);
		XFlush(display);
	};
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	XCloseDisplay(display);
	XSetErrorHandler(previous_handler);

	ASSERT_TRUE(r.started) << r.err;
	EXPECT_NE(window, 0u) << "no window titled \"E2E Window\" appeared";
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	// Nothing of the platform object outlives the memory pools (error
	// reports go to the standard output).
	EXPECT_EQ((r.out + r.err).find("free_static"), std::string::npos) << r.out << r.err;
}

} // namespace
