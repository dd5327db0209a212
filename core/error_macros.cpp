/*************************************************************************/
/*  error_macros.cpp                                                     */
/*************************************************************************/
#include "core/error_macros.h"

#include "core/os/os.h"
#include "core/safe_refcount.h"

bool _err_error_exists = false;

static ErrorHandlerList *error_handler_list = nullptr;

void _err_set_last_error(const char *p_err) {
	OS::get_singleton()->set_last_error(p_err);
}

void _err_clear_last_error() {
	OS::get_singleton()->clear_last_error();
}

void add_error_handler(ErrorHandlerList *p_handler) {
	_global_lock();
	p_handler->next = error_handler_list;
	error_handler_list = p_handler;
	_global_unlock();
}

void remove_error_handler(ErrorHandlerList *p_handler) {
	_global_lock();
	ErrorHandlerList *prev = nullptr;
	ErrorHandlerList *l = error_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev)
				prev->next = l->next;
			else
				error_handler_list = l->next;
			break;
		}
		prev = l;
		l = l->next;
	}
	_global_unlock();
}

static const char *_current_explanation() {
	return __atomic_load_n(&_err_error_exists, __ATOMIC_RELAXED) ? OS::get_singleton()->get_last_error() : "";
}

// Printing comes first, before the lock is taken; the handlers run under the
// (recursive) global lock, so a handler may itself report.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type) {
	OS::get_singleton()->print_error(p_function, p_file, p_line, p_error, _current_explanation(), (OS::ErrorType)p_type);

	_global_lock();
	ErrorHandlerList *l = error_handler_list;
	while (l) {
		l->errfunc(l->userdata, p_function, p_file, p_line, p_error, _current_explanation(), p_type);
		l = l->next;
	}
	_global_unlock();

	if (__atomic_load_n(&_err_error_exists, __ATOMIC_RELAXED)) {
		OS::get_singleton()->clear_last_error();
		__atomic_store_n(&_err_error_exists, false, __ATOMIC_RELAXED);
	}
}
