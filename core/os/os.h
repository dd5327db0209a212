/*************************************************************************/
/*  os.h                                                                 */
/*************************************************************************/
#ifndef OS_H
#define OS_H

// The platform object: one per process, created by the platform layer before
// anything else and alive for the whole run of main(). Only the services the
// core needs so far live here: printing, the error printer, the last-error
// text, the verbose flag, the time of day and the tick counter.

#include "core/typedefs.h"
#include "core/ustring.h"

#include <stdarg.h>

class OS {
	static OS *singleton;

	char *last_error = nullptr;

protected:
	bool _verbose_stdout = false;

public:
	enum ErrorType {
		ERR_ERROR = 0,
		ERR_WARNING = 1,
		ERR_SCRIPT = 2
	};

	struct Time {
		int hour;
		int min;
		int sec;
	};

	static OS *get_singleton();

	// printf-style output; forwards to vprint.
	void print(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	virtual void vprint(const char *p_format, va_list p_list) = 0;

	// The two-line report of a failed check (see the platform's form).
	virtual void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR) = 0;

	// The explanation text kept for the next report, guarded by the global lock.
	void set_last_error(const char *p_error);
	const char *get_last_error() const;
	void clear_last_error();

	bool is_stdout_verbose() const { return _verbose_stdout; }
	void set_stdout_verbose(bool p_verbose) { _verbose_stdout = p_verbose; }

	// Local time of day.
	virtual Time get_time(bool p_utc = false) const = 0;
	// Microseconds since the platform layer started.
	virtual uint64_t get_ticks_usec() const = 0;
	// Sleeps the calling thread for at least p_usec microseconds.
	virtual void delay_usec(uint32_t p_usec) const = 0;

	// The directory that "user://" stands for; "." where a platform has none.
	virtual String get_data_dir() const;

	OS();
	virtual ~OS();
};

#endif // OS_H
