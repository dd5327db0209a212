/*************************************************************************/
/*  print_string.cpp                                                     */
/*************************************************************************/
#include "core/print_string.h"

#include "core/error_macros.h"
#include "core/os/os.h"
#include "core/safe_refcount.h"

#include <stddef.h>

// Keeps print handlers in a linked list threaded through the registrants' own nodes, headed here.
// Printing walks it under the global lock that adding and removing also take, so no other thread
// can unlink a node during a walk.
static PrintHandlerList *print_handler_list = nullptr;

bool _print_line_enabled = true;

void add_print_handler(PrintHandlerList *p_handler) {
	_global_lock();
	// Overwrites the node's link, so a node already in the list must not be added again.
	p_handler->next = print_handler_list;
	print_handler_list = p_handler;
	_global_unlock();
}

void remove_print_handler(PrintHandlerList *p_handler) {
	OS::get_singleton()->print("pre-removing print handler...\n");
	_global_lock();
	OS::get_singleton()->print("removing print handler...\n");

	// A null prev means the match is the head, so the head pointer moves instead of a node's link.
	// The break keeps l non-null, which the final check relies on.
	PrintHandlerList *prev = nullptr;
	PrintHandlerList *l = print_handler_list;
	while (l) {
		if (l == p_handler) {
			OS::get_singleton()->print("found\n");
			if (prev)
				prev->next = l->next;
			else
				print_handler_list = l->next;
			break;
		}
		prev = l;
		l = l->next;
	}

	OS::get_singleton()->print("print hanlder list is %p\n", (void *)print_handler_list);
	_global_unlock();

	// Reported after the lock is released; the list is unchanged.
	ERR_FAIL_COND(l==__null);
}

void print_line(String p_string) {
	if (!_print_line_enabled)
		return;

	// The platform printing happens before the lock is taken.
	OS::get_singleton()->print("%s\n", p_string.utf8().get_data());

	_global_lock();
	PrintHandlerList *l = print_handler_list;
	while (l) {
		l->printfunc(l->userdata, p_string);
		l = l->next;
	}
	_global_unlock();
}

void print_report_line(const String &p_line) {
	OS::get_singleton()->print("%s\n", p_line.utf8().get_data());
}
