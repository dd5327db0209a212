/*************************************************************************/
/*  os_x11_clipboard.cpp                                                 */
/*************************************************************************/
// The clipboard of the X11 platform: the window owns PRIMARY and
// "CLIPBOARD" while it offers text (kept in the OS's local clipboard), and
// reads another owner's text through x11_selection.

#include "platform/x11/os_x11.h"

#include "platform/x11/x11_selection.h"

#include <X11/Xatom.h>

void OS_X11::set_clipboard(const String &p_text) {
	OS::set_clipboard(p_text);
	if (!x11_window) {
		return;
	}
	XSetSelectionOwner(x11_display, XA_PRIMARY, x11_window, CurrentTime);
	XSetSelectionOwner(x11_display, XInternAtom(x11_display, "CLIPBOARD", False), x11_window, CurrentTime);
}

String OS_X11::get_clipboard() const {
	if (!x11_window) {
		return OS::get_clipboard();
	}
	const String local = OS::get_clipboard();
	String text = x11_selection::fetch(x11_display, x11_window, XInternAtom(x11_display, "CLIPBOARD", False), local);
	if (text.empty()) {
		text = x11_selection::fetch(x11_display, x11_window, XA_PRIMARY, local);
	}
	return text;
}
