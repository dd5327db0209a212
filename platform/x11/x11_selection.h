/*************************************************************************/
/*  x11_selection.h                                                      */
/*************************************************************************/
#ifndef VARLO_PLATFORM_X11_X11_SELECTION_H
#define VARLO_PLATFORM_X11_X11_SELECTION_H

// The X11 clipboard: fetching the text of a selection another program owns,
// and answering other programs' requests for the text this window offers
// (as STRING, "UTF8_STRING" and "COMPOUND_TEXT", listed through "TARGETS").
//
// The owner's answer is waited for at most FETCH_TIMEOUT_MS: an owner that
// never answers (hung, or gone between our request and its reply) would
// otherwise freeze the program. Only the awaited selection-notify event is
// taken from the queue; the input events that arrive meanwhile stay queued
// for the event pump instead of being dropped.
//
// Private to platform/x11.

#include "core/ustring.h"

#include <X11/Xlib.h>

namespace x11_selection {

// How long a fetch waits for the selection owner's answer.
static const int FETCH_TIMEOUT_MS = 3000;

// The text of selection p_source (PRIMARY or "CLIPBOARD"), converted into
// p_window's PRIMARY property: to "UTF8_STRING", or to STRING (Latin-1)
// when the owner refuses that. When p_window itself owns the selection,
// prints "returning internal clipboard" and returns p_local. "" when nobody
// owns it, the owner refuses both, or no answer came in time.
String fetch(Display *p_display, Window p_window, Atom p_source, const String &p_local);

// Answers one selection request with the UTF-8 bytes of p_text and sends
// the requestor its selection-notify event; flushes.
void answer_request(Display *p_display, const XSelectionRequestEvent &p_request, const String &p_text);

} // namespace x11_selection

#endif // VARLO_PLATFORM_X11_X11_SELECTION_H
