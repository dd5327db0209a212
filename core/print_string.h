/*************************************************************************/
/*  print_string.h                                                       */
/*************************************************************************/
#ifndef VARLO_CORE_PRINT_STRING_H
#define VARLO_CORE_PRINT_STRING_H

// Ordinary printed output. print_line writes one line (UTF-8) to the standard
// output through the platform, then hands the text to every registered print
// handler (the remote debugger forwards output this way). Failed checks are
// reported through error_macros.h instead.
//
// The handler list is read and changed only under the global lock, and the
// handlers run while it is held: a handler must not wait for another thread
// that needs the global lock.

#include "core/ustring.h"

typedef void (*PrintHandlerFunc)(void *p_userdata, const String &p_string);

// One node per registered handler, owned by the registrant.
struct PrintHandlerList {
	PrintHandlerFunc printfunc;
	void *userdata;
	PrintHandlerList *next;

	PrintHandlerList() {
		printfunc = nullptr;
		userdata = nullptr;
		next = nullptr;
	}
};

// Pushes p_handler at the head: the newest handler is called first.
void add_print_handler(PrintHandlerList *p_handler);
// Unlinks p_handler, printing diagnostic lines; reports when it is unknown.
void remove_print_handler(PrintHandlerList *p_handler);

// When false, print_line prints nothing and calls no handler. Start-up clears
// it for "-quiet" or "application/disable_stdout". A plain flag, unsynchronised.
extern bool _print_line_enabled;

// Prints p_string and a line break, then calls every print handler.
void print_line(String p_string);

// The line a person reads before the report of a failed check, which is the
// engine's internal detail: what went wrong, naming what it is about (the
// path, the action, the file and line). Printed as the report is, on the
// standard output, also under "-quiet"; no print handler is called.
void print_report_line(const String &p_line);

#endif // VARLO_CORE_PRINT_STRING_H
