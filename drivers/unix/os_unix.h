/*************************************************************************/
/*  os_unix.h                                                            */
/*************************************************************************/
#ifndef OS_UNIX_H
#define OS_UNIX_H

// The Unix side of the platform object: printing to the standard output, the
// coloured two-line error report, time of day and ticks,
// sleeping.

#include "core/os/os.h"

class OS_Unix : public OS {
	uint64_t ticks_start;

public:
	virtual void vprint(const char *p_format, va_list p_list) override;
	virtual void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR) override;

	virtual Time get_time(bool p_utc = false) const override;
	virtual uint64_t get_ticks_usec() const override;
	virtual void delay_usec(uint32_t p_usec) const override;
	// "$HOME/.<application/name>" (or the shared user folder), else the
	// resource path.
	virtual String get_data_dir() const override;

	// Installs the malloc static pool and the POSIX mutex and semaphore
	// factories; the first
	// thing the platform does, before anything allocates.
	static void initialize_core();
	// Removes the static pool again, last of all.
	static void finalize_core();

	OS_Unix();
};

#endif // OS_UNIX_H
