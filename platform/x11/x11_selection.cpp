/*************************************************************************/
/*  x11_selection.cpp                                                    */
/*************************************************************************/
#include "platform/x11/x11_selection.h"

#include <X11/Xatom.h>

#include <poll.h>
#include <stdio.h>
#include <time.h>

namespace x11_selection {

namespace {

enum Answer {
	ANSWER_DELIVERED,
	ANSWER_REFUSED,
	ANSWER_NONE, // no answer within the time limit
};

struct AwaitedNotify {
	Window window;
	Atom selection;
};

Bool is_awaited_notify(Display *, XEvent *p_event, XPointer p_arg) {
	const AwaitedNotify *awaited = (const AwaitedNotify *)p_arg;
	return p_event->type == SelectionNotify && p_event->xselection.requestor == awaited->window &&
			p_event->xselection.selection == awaited->selection;
}

uint64_t now_ns() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (uint64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// Waits for the owner's selection-notify event; false when none came within
// the time limit.
bool wait_for_notify(Display *p_display, const AwaitedNotify &p_awaited, XEvent *r_event) {
	// Kept in nanoseconds: a deadline in whole milliseconds could end the
	// wait up to one early.
	const uint64_t deadline = now_ns() + (uint64_t)FETCH_TIMEOUT_MS * 1000000;
	while (true) {
		if (XCheckIfEvent(p_display, r_event, is_awaited_notify, (XPointer)&p_awaited)) {
			return true;
		}
		const uint64_t now = now_ns();
		if (now >= deadline) {
			return false;
		}
		struct pollfd pfd = { ConnectionNumber(p_display), POLLIN, 0 };
		poll(&pfd, 1, (int)((deadline - now + 999999) / 1000000)); // rounded up
		// Reads what arrived into the queue without blocking.
		XEventsQueued(p_display, QueuedAfterReading);
	}
}

// Asks the owner of p_source for the text as p_target into p_property of
// p_window and waits for the answer.
Answer request(Display *p_display, Window p_window, Atom p_source, Atom p_target, Atom p_property) {
	XConvertSelection(p_display, p_source, p_target, p_property, p_window, CurrentTime);
	XFlush(p_display);

	XEvent event;
	AwaitedNotify awaited = { p_window, p_source };
	if (!wait_for_notify(p_display, awaited, &event)) {
		return ANSWER_NONE;
	}
	// A refusal names no property; what the property holds then is what an
	// earlier answer left there.
	return event.xselection.property == None ? ANSWER_REFUSED : ANSWER_DELIVERED;
}

// STRING is Latin-1 by the X conventions: each byte is its code point.
String decode_latin1(const unsigned char *p_bytes, unsigned long p_count) {
	String text;
	for (unsigned long i = 0; i < p_count; i++) {
		text += (CharType)p_bytes[i];
	}
	return text;
}

// The text an answer delivered into p_property, decoded by the type the
// owner gave it: some owners answer a UTF8_STRING request with their STRING.
String read_text(Display *p_display, Window p_window, Atom p_property) {
	String result;
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long remaining = 0;
	unsigned char *data = nullptr;
	// A first read of no length tells how many bytes wait.
	XGetWindowProperty(p_display, p_window, p_property, 0, 0, False, AnyPropertyType, &type, &format, &count, &remaining, &data);
	if (data) {
		XFree(data);
		data = nullptr;
	}
	if (remaining > 0) {
		// The length argument counts 32-bit units.
		int status = XGetWindowProperty(p_display, p_window, p_property, 0, (long)(remaining + 3) / 4, False, AnyPropertyType,
				&type, &format, &count, &remaining, &data);
		if (status == Success && data && format == 8) {
			if (type == XA_STRING) {
				result = decode_latin1(data, count);
			} else {
				result.parse_utf8((const char *)data, (int)count);
			}
		} else {
			printf("FAIL\n");
			fflush(stdout);
		}
		if (data) {
			XFree(data);
		}
	}
	return result;
}

} // namespace

String fetch(Display *p_display, Window p_window, Atom p_source, const String &p_local) {
	Window owner = XGetSelectionOwner(p_display, p_source);
	if (owner == p_window) {
		printf("returning internal clipboard\n");
		fflush(stdout);
		return p_local;
	}
	if (owner == None) {
		return "";
	}

	const Atom property = XA_PRIMARY;
	// STRING can carry only Latin-1: UTF8_STRING first, so nothing outside
	// it is lost, and STRING only from an owner that cannot give UTF-8.
	Answer answer = request(p_display, p_window, p_source, XInternAtom(p_display, "UTF8_STRING", False), property);
	if (answer == ANSWER_REFUSED) {
		answer = request(p_display, p_window, p_source, XA_STRING, property);
	}
	if (answer != ANSWER_DELIVERED) {
		return "";
	}
	return read_text(p_display, p_window, property);
}

void answer_request(Display *p_display, const XSelectionRequestEvent &p_request, const String &p_text) {
	const Atom utf8_string = XInternAtom(p_display, "UTF8_STRING", False);
	const Atom compound_text = XInternAtom(p_display, "COMPOUND_TEXT", False);
	const Atom targets = XInternAtom(p_display, "TARGETS", False);

	XSelectionEvent answer = {};
	answer.type = SelectionNotify;
	answer.display = p_request.display;
	answer.requestor = p_request.requestor;
	answer.selection = p_request.selection;
	answer.target = p_request.target;
	answer.time = p_request.time;
	answer.property = None;
	// Old clients name no property: the target then serves as one. Writing
	// to None would be an X error, which ends the program.
	const Atom property = p_request.property != None ? p_request.property : p_request.target;

	if (p_request.target == XA_STRING || p_request.target == compound_text || p_request.target == utf8_string) {
		CharString bytes = p_text.utf8();
		XChangeProperty(p_display, p_request.requestor, property, p_request.target, 8, PropModeReplace,
				(const unsigned char *)bytes.get_data(), bytes.length());
		answer.property = property;
	} else if (p_request.target == targets) {
		Atom offered[2] = { utf8_string, XA_STRING };
		XChangeProperty(p_display, p_request.requestor, property, XA_ATOM, 32, PropModeReplace,
				(const unsigned char *)offered, 2);
		answer.property = property;
	} else {
		printf("No String %x\n", (unsigned int)p_request.target);
		fflush(stdout);
	}

	XEvent event;
	event.xselection = answer;
	XSendEvent(p_display, p_request.requestor, False, NoEventMask, &event);
	XFlush(p_display);
}

} // namespace x11_selection
