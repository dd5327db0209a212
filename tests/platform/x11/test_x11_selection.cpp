/*************************************************************************/
/*  test_x11_selection.cpp                                               */
/*************************************************************************/
#include "platform/x11/x11_selection.h"

#include "platform/x11/x11win_server.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <poll.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using x11win_test::BareServer;

class X11Selection : public ::testing::Test {
protected:
	BareServer server;
	Display *d = nullptr;
	Window w = 0;
	Atom clipboard = None;

	// xclip takes the selection in a background child of its own: waits
	// until that child owns it (taking it from p_previous, when one owned it).
	bool wait_for_owner(Atom p_selection, Window p_previous = None) {
		for (int i = 0; i < 500; i++) {
			const Window owner = XGetSelectionOwner(d, p_selection);
			if (owner != None && owner != p_previous) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return false;
	}

	void SetUp() override {
		ASSERT_NE(server.get_display(), nullptr) << server.error;
		d = server.get_display();
		w = server.make_window();
		clipboard = XInternAtom(d, "CLIPBOARD", False);
	}

	// Answers the selection requests that reach the window with p_text
	// while p_command runs; returns the command's output.
	std::string serve_while(const std::string &p_command, const String &p_text, int *r_status) {
		std::string out;
		std::atomic<bool> done(false);
		std::thread client([&]() {
			out = server.run(p_command, r_status);
			done = true;
		});
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (!done && std::chrono::steady_clock::now() < deadline) {
			while (XPending(d)) {
				XEvent ev;
				XNextEvent(d, &ev);
				if (ev.type == SelectionRequest) {
					x11_selection::answer_request(d, ev.xselectionrequest, p_text);
				}
			}
			struct pollfd pfd = { ConnectionNumber(d), POLLIN, 0 };
			poll(&pfd, 1, 20);
		}
		client.join();
		return out;
	}
};

TEST_F(X11Selection, FetchWithoutOwnerIsEmpty) {
	EXPECT_EQ(x11_selection::fetch(d, w, clipboard, "local"), "");
	EXPECT_EQ(x11_selection::fetch(d, w, XA_PRIMARY, "local"), "");
}

TEST_F(X11Selection, FetchOwnSelectionReturnsLocalText) {
	XSetSelectionOwner(d, clipboard, w, CurrentTime);
	testing::internal::CaptureStdout();
	String text = x11_selection::fetch(d, w, clipboard, "x");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "returning internal clipboard\n");
	EXPECT_EQ(text, "x");
}

// Text copied in another program arrives as that program meant it: UTF-8
// where the owner offers it, Latin-1 from an owner that gives only STRING.
TEST_F(X11Selection, FetchFromAnotherProgram) {
	struct Selection {
		const char *name;
		Atom atom;
	} selections[] = { { "clipboard", clipboard }, { "primary", XA_PRIMARY } };
	struct Row {
		const char *what;
		const char *xclip_input; // printf format of the bytes the owner holds
		const char *xclip_target;
		const char *expected; // UTF-8
	} rows[] = {
		{ "ascii", "copied text", "UTF8_STRING", "copied text" },
		{ "latin-1 letters", "h\\303\\251llo \\303\\274ber", "UTF8_STRING", "h\303\251llo \303\274ber" },
		{ "outside latin-1", "h\\303\\251llo \\342\\202\\254", "UTF8_STRING", "h\303\251llo \342\202\254" },
		{ "only STRING, latin-1", "h\\351llo \\374ber", "STRING", "h\303\251llo \303\274ber" },
	};
	for (const Selection &selection : selections) {
		for (const Row &row : rows) {
			SCOPED_TRACE(std::string(selection.name) + ": " + row.what);
			int status = -1;
			const Window previous = XGetSelectionOwner(d, selection.atom);
			// xclip stays in the background as the owner until another takes it.
			server.run(std::string("printf '") + row.xclip_input + "' | xclip -selection " + selection.name + " -t " +
							row.xclip_target + " -i >/dev/null",
					&status);
			ASSERT_EQ(status, 0) << "xclip is missing (install the xclip package)";
			ASSERT_TRUE(wait_for_owner(selection.atom, previous));
			String text = x11_selection::fetch(d, w, selection.atom, "local");
			EXPECT_EQ(std::string(text.utf8().get_data()), row.expected);
		}
	}
}

// A well-behaved owner gives UTF8_STRING as UTF-8 and STRING as Latin-1
// (where a character outside Latin-1 is lost): UTF8_STRING is asked for
// first. An owner that cannot give it refuses (answers with no property);
// the text is then asked for as STRING and read as Latin-1.
TEST_F(X11Selection, FetchAsksForUtf8ThenString) {
	struct Row {
		const char *what;
		const char *utf8_answer; // nullptr: refused
		const char *string_answer; // nullptr: refused
		const char *expected; // UTF-8
		std::vector<std::string> asked;
	} rows[] = {
		{ "both", "h\xC3\xA9llo \xE2\x82\xAC", "h\xE9llo ?", "h\xC3\xA9llo \xE2\x82\xAC", { "UTF8_STRING" } },
		{ "only STRING", nullptr, "h\xE9llo", "h\xC3\xA9llo", { "UTF8_STRING", "STRING" } },
		// What the row before delivered still sits in the window's property.
		{ "nothing", nullptr, nullptr, "", { "UTF8_STRING", "STRING" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Display *od = XOpenDisplay(server.get_name().c_str());
		ASSERT_NE(od, nullptr);
		Window owner = XCreateSimpleWindow(od, DefaultRootWindow(od), 0, 0, 1, 1, 0, 0, 0);
		XSetSelectionOwner(od, clipboard, owner, CurrentTime);
		XSync(od, False);

		std::vector<std::string> asked;
		std::atomic<bool> stop(false);
		std::thread answering([&]() {
			while (!stop) {
				while (XPending(od)) {
					XEvent ev;
					XNextEvent(od, &ev);
					if (ev.type != SelectionRequest) {
						continue;
					}
					const XSelectionRequestEvent &request = ev.xselectionrequest;
					char *name = XGetAtomName(od, request.target);
					asked.push_back(name);
					XFree(name);
					XEvent answer = {};
					answer.xselection.type = SelectionNotify;
					answer.xselection.requestor = request.requestor;
					answer.xselection.selection = request.selection;
					answer.xselection.target = request.target;
					answer.xselection.time = request.time;
					answer.xselection.property = None;
					const char *given = request.target == XA_STRING                   ? row.string_answer
							: request.target == XInternAtom(od, "UTF8_STRING", False) ? row.utf8_answer
																					  : nullptr;
					if (given) {
						XChangeProperty(od, request.requestor, request.property, request.target, 8, PropModeReplace,
								(const unsigned char *)given, (int)strlen(given));
						answer.xselection.property = request.property;
					}
					XSendEvent(od, request.requestor, False, NoEventMask, &answer);
					XFlush(od);
				}
				struct pollfd pfd = { ConnectionNumber(od), POLLIN, 0 };
				poll(&pfd, 1, 20);
			}
		});
		String text = x11_selection::fetch(d, w, clipboard, "local");
		stop = true;
		answering.join();
		XCloseDisplay(od);
		EXPECT_EQ(std::string(text.utf8().get_data()), row.expected);
		EXPECT_EQ(asked, row.asked);
	}
}

// The fetch takes only the owner's answer off the queue: what else came
// for the window meanwhile is still there for the event pump.
TEST_F(X11Selection, FetchKeepsOtherEventsQueued) {
	int status = -1;
	server.run("printf 'abc' | xclip -selection clipboard -i >/dev/null", &status);
	ASSERT_EQ(status, 0) << "xclip is missing (install the xclip package)";
	ASSERT_TRUE(wait_for_owner(clipboard));

	Display *other = XOpenDisplay(server.get_name().c_str());
	ASSERT_NE(other, nullptr);
	XEvent message = {};
	message.xclient.type = ClientMessage;
	message.xclient.window = w;
	message.xclient.message_type = XInternAtom(other, "VARLO_TEST", False);
	message.xclient.format = 32;
	message.xclient.data.l[0] = 42;
	XSendEvent(other, w, False, NoEventMask, &message);
	XSync(other, False);
	XCloseDisplay(other);

	EXPECT_EQ(x11_selection::fetch(d, w, clipboard, "local"), "abc");
	ASSERT_GE(XPending(d), 1);
	XEvent ev;
	XNextEvent(d, &ev);
	EXPECT_EQ(ev.type, ClientMessage);
	EXPECT_EQ(ev.xclient.data.l[0], 42);
}

// An owner that never answers costs the time limit, not the program.
TEST_F(X11Selection, FetchFromSilentOwnerGivesUp) {
	Display *silent = XOpenDisplay(server.get_name().c_str());
	ASSERT_NE(silent, nullptr);
	Window owner = XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
	XSetSelectionOwner(silent, clipboard, owner, CurrentTime);
	XSync(silent, False);

	auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(x11_selection::fetch(d, w, clipboard, "local"), "");
	auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
	EXPECT_GE(waited, x11_selection::FETCH_TIMEOUT_MS);
	EXPECT_LT(waited, x11_selection::FETCH_TIMEOUT_MS + 2000);
	XCloseDisplay(silent);
}

TEST_F(X11Selection, AnswersOtherProgramsRequests) {
	XSetSelectionOwner(d, clipboard, w, CurrentTime);
	XSync(d, False);
	const String text = String::utf8("h\xC3\xA9llo");
	struct Row {
		const char *target;
		const char *output;
		int status;
	} rows[] = {
		{ "UTF8_STRING", "h\xC3\xA9llo", 0 },
		{ "STRING", "h\xC3\xA9llo", 0 },
		{ "COMPOUND_TEXT", "h\xC3\xA9llo", 0 },
		{ "TARGETS", "UTF8_STRING\nSTRING\n", 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.target);
		int status = -1;
		std::string out = serve_while(std::string("xclip -selection clipboard -o -t ") + row.target, text, &status);
		EXPECT_EQ(status, row.status);
		EXPECT_EQ(out, row.output);
	}
}

TEST_F(X11Selection, RefusesOtherTargets) {
	XSetSelectionOwner(d, clipboard, w, CurrentTime);
	XSync(d, False);
	const Atom image = XInternAtom(d, "image/png", False);
	char expected[64];
	snprintf(expected, sizeof(expected), "No String %x\n", (unsigned int)image);
	testing::internal::CaptureStdout();
	int status = -1;
	std::string out = serve_while("xclip -selection clipboard -o -t image/png 2>/dev/null", "text", &status);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
	EXPECT_EQ(out, "");
	EXPECT_NE(status, 0);
}

} // namespace

namespace {

// Old clients name no property; the answer then goes to the property named
// by the target instead of failing the whole program with an X error.
TEST_F(X11Selection, RequestWithoutPropertyUsesTarget) {
	XSetErrorHandler([](Display *, XErrorEvent *) -> int { std::abort(); });
	Window requestor = server.make_window();
	XSelectionRequestEvent request = {};
	request.type = SelectionRequest;
	request.display = d;
	request.owner = w;
	request.requestor = requestor;
	request.selection = clipboard;
	request.target = XA_STRING;
	request.property = None;
	request.time = CurrentTime;
	x11_selection::answer_request(d, request, "abc");
	XSync(d, False);

	Atom type = None;
	int format = 0;
	unsigned long count = 0, remaining = 0;
	unsigned char *data = nullptr;
	ASSERT_EQ(XGetWindowProperty(d, requestor, XA_STRING, 0, 16, False, AnyPropertyType, &type, &format, &count, &remaining, &data), Success);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(std::string((const char *)data, count), "abc");
	EXPECT_EQ(type, (Atom)XA_STRING);
	XFree(data);
	XSetErrorHandler(nullptr);
}

} // namespace
