/*************************************************************************/
/*  error_macros.h                                                       */
/*************************************************************************/
#ifndef VARLO_CORE_ERROR_MACROS_H
#define VARLO_CORE_ERROR_MACROS_H

// Failure reporting. The engine never throws: a check that fails prints a
// fixed message (the condition quoted exactly as written at the check) with
// the function, source path and line, hands it to every registered error
// handler, and the caller returns a neutral value.
//
// Every check whose condition is found false clears _err_error_exists, so a
// pending explanation belongs only to the report right after it. Both the
// flag and the text (OS::set_last_error) are the calling thread's own: a
// report carries the explanation its own thread set, never another's, and
// spends only that one.
//
// This header works on plain 8-bit texts only, so String itself can use it.

#include "core/typedefs.h"

enum ErrorHandlerType {
	ERR_HANDLER_ERROR = 0,
	ERR_HANDLER_WARNING = 1,
	ERR_HANDLER_SCRIPT = 2
};

typedef void (*ErrorHandlerFunc)(void *p_userdata, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_explanation, ErrorHandlerType p_type);

// One node per registered handler, owned by whoever registers it.
struct ErrorHandlerList {
	ErrorHandlerFunc errfunc = nullptr;
	void *userdata = nullptr;
	ErrorHandlerList *next = nullptr;
};

// Pushes p_handler at the head (the newest handler is called first).
void add_error_handler(ErrorHandlerList *p_handler);
// Unlinks p_handler; an unregistered node is ignored silently.
void remove_error_handler(ErrorHandlerList *p_handler);

// Prints through OS::print_error, then calls every handler under the global
// lock, with the explanation pending on the calling thread, which it spends.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
// For reports that may repeat every frame (a script's run-time error).
// While folding is on, the first report of a place (function, file and
// line) prints as above, later ones of that place are only counted, and at
// most once a second one report of the place says how many came since
// ("... repeated 59 times"). While it is off (the default) each prints as
// _err_print_error. The handlers hear every report. Cheap and safe from any
// thread.
void _err_print_repeatable(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
// The program's frame loop runs the same failing call every frame, so it
// folds repeats for its run; a tool or test that runs a script once wants
// every report and leaves folding off.
void _err_set_fold_repeats(bool p_enable);
// The same at the time p_now_usec of a steady clock in microseconds (the
// frame loop's clock; tests choose their own).
void _err_print_repeatable_at(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type, uint64_t p_now_usec);
// Prints the counts still pending: those whose place last printed a second
// or more before p_now_usec, or with p_all every one (at the end of a run).
void _err_flush_repeats(uint64_t p_now_usec, bool p_all);
// Forgets every place and its count, printing nothing.
void _err_reset_repeats();

void _err_set_last_error(const char *p_err);
void _err_clear_last_error();

// An explanation text is pending on this thread and belongs to its next
// report. Each thread has its own flag, so a check never writes a line
// another thread reads. __thread rather than thread_local: every check of
// every unit reads it, and thread_local's extern form goes through an
// initialisation wrapper that __thread (constant start value only) has no
// need for.
extern __thread bool _err_error_exists;

#define ERR_EXPLAIN(m_string)          \
	{                                  \
		_err_set_last_error(m_string); \
		_err_error_exists = true;      \
	}

#define _ERR_CLEAR_PENDING()       \
	do {                           \
		_err_error_exists = false; \
	} while (0)

#ifndef likely
#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
#endif

#define _ERR_REPORT(m_text) _err_print_error(__FUNCTION__, __FILE__, __LINE__, m_text)

// "Index <index> out of size (<size>)." then return.
#define ERR_FAIL_INDEX(m_index, m_size)                                             \
	do {                                                                            \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                     \
			_ERR_REPORT("Index " _STR(m_index) " out of size (" _STR(m_size) ")."); \
			return;                                                                 \
		}                                                                           \
		_ERR_CLEAR_PENDING();                                                       \
	} while (0)

// As ERR_FAIL_INDEX, returning m_retval; the value is not named in the text.
#define ERR_FAIL_INDEX_V(m_index, m_size, m_retval)                                 \
	do {                                                                            \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                     \
			_ERR_REPORT("Index " _STR(m_index) " out of size (" _STR(m_size) ")."); \
			return m_retval;                                                        \
		}                                                                           \
		_ERR_CLEAR_PENDING();                                                       \
	} while (0)

// "Parameter ' <name> ' is null." then return.
#define ERR_FAIL_NULL(m_param)                                       \
	do {                                                             \
		if (unlikely(!(m_param))) {                                  \
			_ERR_REPORT("Parameter ' " _STR(m_param) " ' is null."); \
			return;                                                  \
		}                                                            \
		_ERR_CLEAR_PENDING();                                        \
	} while (0)

#define ERR_FAIL_NULL_V(m_param, m_retval)                           \
	do {                                                             \
		if (unlikely(!(m_param))) {                                  \
			_ERR_REPORT("Parameter ' " _STR(m_param) " ' is null."); \
			return m_retval;                                         \
		}                                                            \
		_ERR_CLEAR_PENDING();                                        \
	} while (0)

// "Condition ' <cond> ' is true." then return.
#define ERR_FAIL_COND(m_cond)                                       \
	do {                                                            \
		if (unlikely(m_cond)) {                                     \
			_ERR_REPORT("Condition ' " _STR(m_cond) " ' is true."); \
			return;                                                 \
		}                                                           \
		_ERR_CLEAR_PENDING();                                       \
	} while (0)

// "Condition ' <cond> ' is true. returned: <retval>" then return m_retval.
#define ERR_FAIL_COND_V(m_cond, m_retval)                                                     \
	do {                                                                                      \
		if (unlikely(m_cond)) {                                                               \
			_ERR_REPORT("Condition ' " _STR(m_cond) " ' is true. returned: " _STR(m_retval)); \
			return m_retval;                                                                  \
		}                                                                                     \
		_ERR_CLEAR_PENDING();                                                                 \
	} while (0)

// As ERR_FAIL_COND, returning m_retval; the value is not named in the text.
// For a helper that answers whether it did its work, where the report reads
// as the check of the operation it serves, which returns nothing.
#define ERR_FAIL_COND_V_UNNAMED(m_cond, m_retval)                   \
	do {                                                            \
		if (unlikely(m_cond)) {                                     \
			_ERR_REPORT("Condition ' " _STR(m_cond) " ' is true."); \
			return m_retval;                                        \
		}                                                           \
		_ERR_CLEAR_PENDING();                                       \
	} while (0)

// "Condition ' <cond> ' is true. Continuing..:" then continue the loop.
// Written as a plain block so that `continue` applies to the caller's loop.
#define ERR_CONTINUE(m_cond)                                                      \
	{                                                                             \
		if (unlikely(m_cond)) {                                                   \
			_ERR_REPORT("Condition ' " _STR(m_cond) " ' is true. Continuing..:"); \
			continue;                                                             \
		}                                                                         \
		_ERR_CLEAR_PENDING();                                                     \
	}

// "Condition ' <cond> ' is true. Breaking..:" then break the loop.
#define ERR_BREAK(m_cond)                                                       \
	{                                                                           \
		if (unlikely(m_cond)) {                                                 \
			_ERR_REPORT("Condition ' " _STR(m_cond) " ' is true. Breaking..:"); \
			break;                                                              \
		}                                                                       \
		_ERR_CLEAR_PENDING();                                                   \
	}

// "Method/Function Failed." then return.
#define ERR_FAIL()                              \
	do {                                        \
		_ERR_REPORT("Method/Function Failed."); \
		return;                                 \
	} while (0)

// "Method/Function Failed, returning: <retval>" then return m_retval.
#define ERR_FAIL_V(m_retval)                                               \
	do {                                                                   \
		_ERR_REPORT("Method/Function Failed, returning: " _STR(m_retval)); \
		return m_retval;                                                   \
	} while (0)

// Prints the given text as it is and goes on.
#define ERR_PRINT(m_string) _ERR_REPORT(m_string)

// The given text as it is, as a warning, and go on.
#define WARN_PRINT(m_string) _err_print_error(__FUNCTION__, __FILE__, __LINE__, m_string, ERR_HANDLER_WARNING)

#endif // VARLO_CORE_ERROR_MACROS_H
