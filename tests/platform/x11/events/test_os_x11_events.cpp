/*************************************************************************/
/*  test_os_x11_events.cpp                                               */
/*************************************************************************/
// The X event pump, on an Xvfb server of the test process's own: keys and
// clicks injected with xdotool, and exact event sequences (auto-repeat,
// double clicks, captured motion) put on the connection's queue directly.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/os/input_default.h"
#include "core/os/keyboard.h"
#include "core/os/main_loop.h"
#include "platform/x11/os_x11.h"
#include "platform/x11/x11win_server.h"
#include "support/test_env.h"

namespace {

// An Xvfb for the whole process, stopped when the process ends.
x11win_test::BareServer &events_xvfb() {
	static x11win_test::BareServer server({ "-screen", "0", "640x480x24" });
	return server;
}

// Keeps what the input object hands on, and the window notifications.
class EventsRecordingLoop : public MainLoop {
public:
	std::vector<InputEvent> events;
	std::vector<int> notifications;

	void input_event(const InputEvent &p_event) override { events.push_back(p_event); }
	void _notificationv(int p_notification, bool p_reversed) override {
		notifications.push_back(p_notification);
		MainLoop::_notificationv(p_notification, p_reversed);
	}
};

// One key record as the tests compare it.
struct EventsKey {
	bool pressed;
	uint32_t scancode;
	uint32_t unicode;
	bool shift;
	bool echo;

	bool operator==(const EventsKey &p_other) const {
		return pressed == p_other.pressed && scancode == p_other.scancode && unicode == p_other.unicode && shift == p_other.shift && echo == p_other.echo;
	}
};

std::ostream &operator<<(std::ostream &p_out, const EventsKey &p_key) {
	return p_out << (p_key.pressed ? "press " : "release ") << std::hex << p_key.scancode << " u" << p_key.unicode << std::dec
				 << (p_key.shift ? " shift" : "") << (p_key.echo ? " echo" : "");
}

} // namespace

// Drives the pump of one platform object on a window of its own. The
// object is made once per process and never initialised nor deleted: it
// registers its audio drivers for good and becomes the process's OS (which
// is why these tests are a program of their own).
class OS_X11EventsTest : public ::testing::Test {
protected:
	static OS_X11 *os;
	EventsRecordingLoop *loop = nullptr;
	Display *display = nullptr;
	Window window = 0;

	void SetUp() override {
		ASSERT_NE(events_xvfb().get_display(), nullptr) << events_xvfb().error;
		if (!os) {
			os = new OS_X11;
		}
		display = XOpenDisplay(events_xvfb().get_name().c_str());
		ASSERT_NE(display, nullptr);
		window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
		XSelectInput(display, window, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask | ExposureMask | StructureNotifyMask);
		XMapWindow(display, window);
		XSync(display, False);
		XSetInputFocus(display, window, RevertToParent, CurrentTime);
		XSync(display, False);

		os->x11_display = display;
		os->x11_window = window;
		os->current_videomode.width = 200;
		os->current_videomode.height = 100;
		os->minimized = false;
		os->mouse_mode = OS::MOUSE_MODE_VISIBLE;
		os->last_mouse_pos = Point2i();
		os->last_mouse_pos_valid = false;
		os->last_click_ms = 0;
		os->last_click_pos = Point2i();
		os->center = Point2i();
		os->event_id = 0;
		os->wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
		XSetLocaleModifiers("@im=none");
		os->xim = XOpenIM(display, nullptr, nullptr, nullptr);
		ASSERT_NE(os->xim, nullptr);
		os->xic = XCreateIC(os->xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window, XNFocusWindow, window, (char *)nullptr);
		ASSERT_NE(os->xic, nullptr);
		os->input = memnew(InputDefault);
		loop = new EventsRecordingLoop;
		os->input->set_main_loop(loop);
		os->main_loop = loop;
		drain();
	}

	void TearDown() override {
		if (!os) {
			return;
		}
		os->main_loop = nullptr;
		delete loop;
		if (os->input) {
			memdelete(os->input);
			os->input = nullptr;
		}
		if (os->xic) {
			XDestroyIC(os->xic);
			os->xic = nullptr;
		}
		if (os->xim) {
			XCloseIM(os->xim);
			os->xim = nullptr;
		}
		if (os->xmbstring) {
			Memory::free_static(os->xmbstring);
			os->xmbstring = nullptr;
			os->xmblen = 0;
		}
		os->x11_display = nullptr;
		os->x11_window = 0;
		if (display) {
			XCloseDisplay(display);
		}
	}

	// Handles what is queued and forgets the events it made (the window's
	// own start-up events).
	void drain() {
		XSync(display, False);
		os->process_xevents();
		loop->events.clear();
		loop->notifications.clear();
	}

	// Runs xdotool against the server, then pumps until the server has
	// delivered what it caused.
	void xdotool(const std::string &p_args) {
		const std::string command = "xdotool " + p_args + " 2>&1";
		int status = 0;
		const std::string out = events_xvfb().run(command, &status);
		ASSERT_EQ(status, 0) << command << ": " << out;
		XSync(display, False);
		usleep(50000);
		XSync(display, False);
		os->process_xevents();
	}

	// Gives p_keysym a free keycode of the server's keyboard, and makes this
	// connection's copy of the mapping current.
	void map_keysym(KeySym p_keysym) {
		int min_code = 0, max_code = 0;
		XDisplayKeycodes(display, &min_code, &max_code);
		int per_code = 0;
		KeySym *map = XGetKeyboardMapping(display, min_code, max_code - min_code + 1, &per_code);
		ASSERT_NE(map, nullptr);
		int free_code = 0;
		for (int code = max_code; code >= min_code && !free_code; code--) {
			bool empty = true;
			for (int i = 0; i < per_code; i++) {
				empty = empty && map[(code - min_code) * per_code + i] == NoSymbol;
			}
			if (empty) {
				free_code = code;
			}
		}
		XFree(map);
		ASSERT_NE(free_code, 0);
		XChangeKeyboardMapping(display, free_code, 1, &p_keysym, 1);
		XSync(display, False);
		XEvent ev;
		while (XCheckTypedEvent(display, MappingNotify, &ev)) {
			XRefreshKeyboardMapping(&ev.xmapping);
		}
		ASSERT_EQ(XKeysymToKeycode(display, p_keysym), KeyCode(free_code));
	}

	std::vector<EventsKey> keys() const {
		std::vector<EventsKey> out;
		for (const InputEvent &ev : loop->events) {
			if (ev.type == InputEvent::KEY) {
				out.push_back({ ev.key.pressed, ev.key.scancode, ev.key.unicode, ev.key.mod.shift, ev.key.echo });
			}
		}
		return out;
	}

	XEvent key_event(int p_type, KeySym p_keysym, Time p_time) const {
		XEvent ev = {};
		ev.xkey.type = p_type;
		ev.xkey.display = display;
		ev.xkey.window = window;
		ev.xkey.root = DefaultRootWindow(display);
		ev.xkey.time = p_time;
		ev.xkey.keycode = XKeysymToKeycode(display, p_keysym);
		ev.xkey.same_screen = True;
		return ev;
	}

	XEvent pointer_event(int p_type, int p_x, int p_y, unsigned int p_button = 0, unsigned int p_state = 0) const {
		XEvent ev = {};
		ev.type = p_type;
		if (p_type == MotionNotify) {
			ev.xmotion.display = display;
			ev.xmotion.window = window;
			ev.xmotion.x = p_x;
			ev.xmotion.y = p_y;
			ev.xmotion.state = p_state;
			ev.xmotion.same_screen = True;
		} else {
			ev.xbutton.display = display;
			ev.xbutton.window = window;
			ev.xbutton.x = p_x;
			ev.xbutton.y = p_y;
			ev.xbutton.button = p_button;
			ev.xbutton.state = p_state;
			ev.xbutton.same_screen = True;
		}
		return ev;
	}

	// Queues p_events, in order, ahead of anything the server sends.
	void queue(std::vector<XEvent> p_events) {
		for (auto it = p_events.rbegin(); it != p_events.rend(); ++it) {
			XPutBackEvent(display, &*it);
		}
	}

	InputModifierState modifiers(uint32_t p_state) { return os->get_key_modifier_state(p_state); }
	uint32_t buttons(uint32_t p_state) { return os->get_mouse_button_state(p_state); }
	uint32_t last_button_state() const { return os->last_button_state; }
	uint64_t last_click_ms() const { return os->last_click_ms; }
	void set_last_click_ms(uint64_t p_ms) { os->last_click_ms = p_ms; }
	void set_captured(const Point2i &p_center, const Point2i &p_last) {
		os->mouse_mode = OS::MOUSE_MODE_CAPTURED;
		os->center = p_center;
		os->last_mouse_pos = p_last;
		os->last_mouse_pos_valid = true;
	}
	void set_visible() { os->mouse_mode = OS::MOUSE_MODE_VISIBLE; }
	Atom wm_delete() const { return os->wm_delete; }
	void set_local_clipboard(const String &p_text) { os->OS::set_clipboard(p_text); }
	void os_pump() { os->process_xevents(); }
	Point2 os_input_mouse_pos() const { return os->input->get_mouse_pos(); }
	bool os_can_draw() const { return !os->minimized; }
	OS::VideoMode os_video_mode() const { return os->current_videomode; }
};

OS_X11 *OS_X11EventsTest::os = nullptr;

TEST_F(OS_X11EventsTest, StateMasks) {
	struct Row {
		uint32_t state;
		bool shift, alt, control, meta;
		uint32_t buttons;
	};
	const Row rows[] = {
		{ 0, false, false, false, false, 0 },
		{ ShiftMask, true, false, false, false, 0 },
		{ Mod1Mask, false, true, false, false, 0 },
		{ ControlMask, false, false, true, false, 0 },
		{ Mod4Mask, false, false, false, true, 0 },
		{ LockMask | Mod2Mask | Mod3Mask | Mod5Mask, false, false, false, false, 0 },
		{ Button1Mask, false, false, false, false, 1 },
		{ Button3Mask, false, false, false, false, 2 },
		{ Button2Mask, false, false, false, false, 4 },
		{ Button4Mask, false, false, false, false, 8 },
		{ Button5Mask, false, false, false, false, 16 },
		{ ShiftMask | ControlMask | Button1Mask | Button5Mask, true, false, true, false, 17 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.state);
		const InputModifierState mod = modifiers(row.state);
		EXPECT_EQ(mod.shift, row.shift);
		EXPECT_EQ(mod.alt, row.alt);
		EXPECT_EQ(mod.control, row.control);
		EXPECT_EQ(mod.meta, row.meta);
		EXPECT_EQ(buttons(row.state), row.buttons);
		EXPECT_EQ(last_button_state(), row.buttons);
	}
}

TEST_F(OS_X11EventsTest, KeysTypedWithXdotool) {
	struct Row {
		const char *args;
		std::vector<EventsKey> expected;
	};
	const Row rows[] = {
		{ "key a", { { true, KEY_A, 0x61, false, false }, { false, KEY_A, 0, false, false } } },
		{ "key shift+Tab", {
								   { true, KEY_SHIFT, 0, false, false }, { true, KEY_TAB, 0, true, false }, { false, KEY_SHIFT, 0, true, false }, { false, KEY_TAB, 0, false, false }, // Shift let go first
						   } },
		{ "key eacute", { { true, 0xE9, 0xE9, false, false }, { false, 0xE9, 0, false, false } } }, { "key F17", {} }, // neither a key code nor a character
	};
	// Keys the server's keyboard lacks get keycodes of their own first.
	map_keysym(XK_eacute);
	map_keysym(XK_F17);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.args);
		loop->events.clear();
		xdotool(row.args);
		EXPECT_EQ(keys(), row.expected);
	}
	// Every event numbered from the one counter.
	uint32_t last = 0;
	for (const InputEvent &ev : loop->events) {
		EXPECT_GT(ev.ID, last);
		last = ev.ID;
	}
}

TEST_F(OS_X11EventsTest, HeldKeyRepeatsAsEchoes) {
	// A release and a press of the same key less than 5 ms apart are
	// auto-repeat; a later press is a new one.
	queue({
			key_event(KeyPress, XK_b, 1000),
			key_event(KeyRelease, XK_b, 1100),
			key_event(KeyPress, XK_b, 1100),
			key_event(KeyRelease, XK_b, 1200),
			key_event(KeyPress, XK_b, 1204),
			key_event(KeyRelease, XK_b, 1300),
			key_event(KeyPress, XK_b, 1305), // 5 ms: a new press
			key_event(KeyRelease, XK_b, 1400),
			key_event(KeyPress, XK_c, 1401), // another key
			key_event(KeyRelease, XK_c, 1500),
	});
	os_pump();
	const std::vector<EventsKey> expected = {
		{ true, KEY_B, 'b', false, false },
		{ true, KEY_B, 'b', false, true },
		{ true, KEY_B, 'b', false, true },
		{ false, KEY_B, 0, false, false },
		{ true, KEY_B, 'b', false, false },
		{ false, KEY_B, 0, false, false },
		{ true, KEY_C, 'c', false, false },
		{ false, KEY_C, 0, false, false },
	};
	EXPECT_EQ(keys(), expected);
}

TEST_F(OS_X11EventsTest, ButtonsClickedWithXdotool) {
	xdotool("mousemove --window " + std::to_string(window) + " 40 30");
	loop->events.clear();
	struct Row {
		const char *button;
		int index;
		int mask_on_release; // the state before the release: the button held
	};
	const Row rows[] = {
		{ "1", 1, 1 },
		{ "2", 3, 4 }, // X's middle button
		{ "3", 2, 2 }, // X's right button
		{ "4", 4, 8 },
		{ "5", 5, 16 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.button);
		loop->events.clear();
		xdotool(std::string("click ") + row.button);
		ASSERT_EQ(loop->events.size(), 2u);
		const InputEvent &press = loop->events[0];
		const InputEvent &release = loop->events[1];
		EXPECT_EQ(press.type, InputEvent::MOUSE_BUTTON);
		EXPECT_EQ(press.mouse_button.button_index, row.index);
		EXPECT_TRUE(press.mouse_button.pressed);
		EXPECT_EQ(press.mouse_button.button_mask, 0);
		EXPECT_EQ(press.mouse_button.x, 40);
		EXPECT_EQ(press.mouse_button.y, 30);
		EXPECT_EQ(press.mouse_button.global_x, 40);
		EXPECT_EQ(press.mouse_button.global_y, 30);
		EXPECT_FALSE(press.mouse_button.doubleclick);
		EXPECT_EQ(release.mouse_button.button_index, row.index);
		EXPECT_FALSE(release.mouse_button.pressed);
		EXPECT_EQ(release.mouse_button.button_mask, row.mask_on_release);
		EXPECT_EQ(release.ID, press.ID + 1);
	}
}

TEST_F(OS_X11EventsTest, DoubleClickNeedsTwoCloseLeftPresses) {
	struct Step {
		int x, y;
		unsigned int button;
		uint64_t wait_before_ms;
		bool doubleclick;
	};
	const Step steps[] = {
		{ 10, 10, 1, 0, false },
		{ 13, 10, 1, 300, true }, // 300 ms, 3 pixels
		{ 13, 10, 1, 300, false }, // the memory was cleared
		{ 17, 10, 1, 100, true }, // 100 ms, 4 pixels
		{ 60, 60, 1, 0, false }, // too far
		{ 60, 60, 3, 0, false }, // only the left button counts
		{ 60, 61, 1, 0, true },
		{ 60, 61, 1, 450, false },
		{ 60, 61, 1, 450, false }, // too late
	};
	uint32_t last_id = 0;
	int i = 0;
	for (const Step &step : steps) {
		SCOPED_TRACE(i++);
		// The time between the presses on the engine's own clock: the last
		// press is moved back by it rather than the test sleeping, so a
		// loaded machine's late wake-up adds nothing.
		if (last_click_ms() != 0)
			set_last_click_ms(last_click_ms() - step.wait_before_ms);
		loop->events.clear();
		queue({ pointer_event(ButtonPress, step.x, step.y, step.button) });
		os_pump();
		ASSERT_EQ(loop->events.size(), 1u);
		const InputEvent &ev = loop->events[0];
		EXPECT_EQ(ev.mouse_button.doubleclick, step.doubleclick);
		// A double click takes a second ID of its own.
		EXPECT_EQ(ev.ID, last_id + (step.doubleclick ? 2 : 1));
		last_id = ev.ID;
	}
}

TEST_F(OS_X11EventsTest, MotionReportsPositionAndMovement) {
	queue({
			pointer_event(MotionNotify, 20, 30),
			pointer_event(MotionNotify, 25, 27, 0, Button1Mask | ShiftMask),
	});
	os_pump();
	ASSERT_EQ(loop->events.size(), 2u);
	const InputEvent &first = loop->events[0];
	EXPECT_EQ(first.type, InputEvent::MOUSE_MOTION);
	EXPECT_EQ(first.mouse_motion.x, 20);
	EXPECT_EQ(first.mouse_motion.global_y, 30);
	EXPECT_EQ(first.mouse_motion.relative_x, 0); // the first one moves nothing
	EXPECT_EQ(first.mouse_motion.relative_y, 0);
	const InputEvent &second = loop->events[1];
	EXPECT_EQ(second.mouse_motion.x, 25);
	EXPECT_EQ(second.mouse_motion.y, 27);
	EXPECT_EQ(second.mouse_motion.relative_x, 5);
	EXPECT_EQ(second.mouse_motion.relative_y, -3);
	EXPECT_EQ(second.mouse_motion.button_mask, 1);
	EXPECT_TRUE(second.mouse_motion.mod.shift);
	EXPECT_EQ(os_input_mouse_pos(), Point2(25, 27));
}

TEST_F(OS_X11EventsTest, CapturedMotionIsRelativeAndWarpsBack) {
	// The window is 200x100: its centre is (100, 50).
	set_captured(Point2i(100, 50), Point2i(20, 20));
	queue({
			pointer_event(MotionNotify, 100, 50), // a warp's echo
			pointer_event(MotionNotify, 110, 55),
			pointer_event(MotionNotify, 107, 60), // from the last raw position
	});
	os_pump();
	ASSERT_EQ(loop->events.size(), 2u);
	EXPECT_EQ(loop->events[0].mouse_motion.x, 30);
	EXPECT_EQ(loop->events[0].mouse_motion.y, 25);
	EXPECT_EQ(loop->events[0].mouse_motion.relative_x, 10);
	EXPECT_EQ(loop->events[0].mouse_motion.relative_y, 5);
	EXPECT_EQ(loop->events[1].mouse_motion.x, 27);
	EXPECT_EQ(loop->events[1].mouse_motion.y, 30);
	EXPECT_EQ(loop->events[1].mouse_motion.relative_x, -3);
	EXPECT_EQ(loop->events[1].mouse_motion.relative_y, 5);

	// The pointer was put back at the centre; the motion that makes is
	// dropped, and a click lands where the game's pointer is.
	XSync(display, False);
	Window root, child;
	int root_x, root_y, x, y;
	unsigned int mask;
	ASSERT_TRUE(XQueryPointer(display, window, &root, &child, &root_x, &root_y, &x, &y, &mask));
	EXPECT_EQ(x, 100);
	EXPECT_EQ(y, 50);
	loop->events.clear();
	usleep(50000);
	XSync(display, False);
	queue({ pointer_event(ButtonPress, 150, 90, 1) });
	os_pump();
	ASSERT_EQ(loop->events.size(), 1u);
	EXPECT_EQ(loop->events[0].type, InputEvent::MOUSE_BUTTON);
	EXPECT_EQ(loop->events[0].mouse_button.x, 27);
	EXPECT_EQ(loop->events[0].mouse_button.y, 30);
	set_visible();
}

TEST_F(OS_X11EventsTest, WindowEventsBecomeNotifications) {
	XEvent close = {};
	close.xclient.type = ClientMessage;
	close.xclient.display = display;
	close.xclient.window = window;
	close.xclient.format = 32;
	close.xclient.data.l[0] = long(wm_delete());
	XEvent other = close;
	other.xclient.data.l[0] = long(wm_delete() + 1);
	XEvent focus_in = {};
	focus_in.xfocus.type = FocusIn;
	focus_in.xfocus.display = display;
	focus_in.xfocus.window = window;
	XEvent focus_out = focus_in;
	focus_out.xfocus.type = FocusOut;
	queue({ focus_out, focus_in, other, close });
	os_pump();
	const std::vector<int> expected = {
		MainLoop::NOTIFICATION_WM_FOCUS_OUT,
		MainLoop::NOTIFICATION_WM_FOCUS_IN,
		MainLoop::NOTIFICATION_WM_QUIT_REQUEST,
	};
	EXPECT_EQ(loop->notifications, expected);
	EXPECT_TRUE(loop->events.empty());
}

TEST_F(OS_X11EventsTest, WindowStateFollowsTheServer) {
	struct Row {
		const char *what;
		XEvent event;
		bool minimized;
		int width, height;
	};
	XEvent no_expose = {};
	no_expose.type = NoExpose;
	XEvent obscured = {};
	obscured.xvisibility.type = VisibilityNotify;
	obscured.xvisibility.state = VisibilityFullyObscured;
	XEvent partly = obscured;
	partly.xvisibility.state = VisibilityPartiallyObscured;
	XEvent configure = {};
	configure.xconfigure.type = ConfigureNotify;
	configure.xconfigure.width = 320;
	configure.xconfigure.height = 240;
	XEvent focus_in = {};
	focus_in.xfocus.type = FocusIn;
	const Row rows[] = {
		{ "no expose", no_expose, true, 200, 100 },
		{ "visible", partly, false, 200, 100 },
		{ "obscured", obscured, true, 200, 100 },
		{ "focus", focus_in, false, 200, 100 },
		{ "configure", configure, false, 320, 240 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		XEvent ev = row.event;
		ev.xany.display = display;
		ev.xany.window = window;
		queue({ ev });
		os_pump();
		EXPECT_EQ(!os_can_draw(), row.minimized);
		EXPECT_EQ(os_video_mode().width, row.width);
		EXPECT_EQ(os_video_mode().height, row.height);
	}
}

TEST_F(OS_X11EventsTest, PastingElsewhereGetsTheLocalText) {
	set_local_clipboard(String::utf8("caf\xc3\xa9 \xe2\x82\xac"));
	const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
	XSetSelectionOwner(display, clipboard, window, CurrentTime);
	XSync(display, False);
	ASSERT_EQ(XGetSelectionOwner(display, clipboard), window);

	struct Row {
		const char *target;
		std::string expected;
	};
	const Row rows[] = {
		{ "UTF8_STRING", "caf\xc3\xa9 \xe2\x82\xac" },
		{ "STRING", "caf\xc3\xa9 \xe2\x82\xac" }, // the same bytes
		{ "TARGETS", "UTF8_STRING\nSTRING\n" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.target);
		// xclip waits for this program's answer (at most 5 s): pump until it
		// has it.
		const std::string command = "DISPLAY=" + events_xvfb().get_name() + " timeout 5 xclip -o -selection clipboard -t " + row.target;
		FILE *paste = popen(command.c_str(), "r");
		ASSERT_NE(paste, nullptr);
		const int fd = fileno(paste);
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
		std::string out;
		for (int i = 0; i < 200; i++) {
			os_pump();
			char buf[256];
			ssize_t n;
			while ((n = read(fd, buf, sizeof(buf))) > 0) {
				out.append(buf, n);
			}
			if (n == 0) {
				break; // xclip is done
			}
			usleep(10000);
		}
		EXPECT_EQ(pclose(paste), 0);
		EXPECT_EQ(out, row.expected);
	}
}
