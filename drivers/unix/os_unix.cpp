/*************************************************************************/
/*  os_unix.cpp                                                          */
/*************************************************************************/
#include "drivers/unix/os_unix.h"

#include "core/globals.h"
#include "core/os/memory.h"
#include "core/os/memory_pool_dynamic_static.h"
#include "core/os/memory_pool_static_malloc.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/semaphore_posix.h"

#include <errno.h>
#include <stdlib.h>
#include <stdio.h>
#include <sys/time.h>
#include <time.h>

static MemoryPoolStaticMalloc *mempool_static = nullptr;
static MemoryPoolDynamicStatic *mempool_dynamic = nullptr;

static uint64_t _wall_usec() {
	struct timeval tv;
	gettimeofday(&tv, nullptr);
	return (uint64_t)tv.tv_sec * 1000000 + tv.tv_usec;
}

void OS_Unix::vprint(const char *p_format, va_list p_list) {
	vprintf(p_format, p_list);
}

void OS_Unix::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	const char *text = (p_rationale && p_rationale[0]) ? p_rationale : p_code;
	print("\E[1;31;40mERROR: %s: \E[1;37;40m%s\n", p_function, text);
	print("\E[0;31;40m   At: %s:%i.\E[0;0;37m\n", p_file, p_line);
}

OS::Time OS_Unix::get_time(bool p_utc) const {
	time_t t = time(nullptr);
	struct tm lt;
	if (p_utc)
		gmtime_r(&t, &lt);
	else
		localtime_r(&t, &lt);
	Time ret;
	ret.hour = lt.tm_hour;
	ret.min = lt.tm_min;
	ret.sec = lt.tm_sec;
	return ret;
}

uint64_t OS_Unix::get_ticks_usec() const {
	return _wall_usec() - ticks_start;
}

void OS_Unix::delay_usec(uint32_t p_usec) const {
	// nanosleep resumes after a signal with the time left, so the whole
	// delay is always slept.
	struct timespec req = { (time_t)(p_usec / 1000000), (long)((p_usec % 1000000) * 1000) };
	while (nanosleep(&req, &req) == -1 && errno == EINTR) {
	}
}

String OS_Unix::get_data_dir() const {
	Globals *globals = Globals::get_singleton();
	if (!globals)
		return ".";
	String name = globals->get("application/name");
	const char *home = getenv("HOME");
	if (name == "" || !home)
		return globals->get_resource_path();
	String home_dir = String::utf8(home);
	if (globals->get("application/use_shared_user_dir").operator bool())
		return home_dir + "/.varlo/app_userdata/" + name;
	return home_dir + "/." + name;
}

void OS_Unix::initialize_core() {
	MutexPosix::make_default();
	SemaphorePosix::make_default();
	if (!mempool_static)
		mempool_static = new MemoryPoolStaticMalloc;
	// The dynamic pool keeps its blocks in the static pool, so it comes
	// right after it and goes right before it.
	if (!mempool_dynamic)
		mempool_dynamic = memnew(MemoryPoolDynamicStatic);
}

void OS_Unix::finalize_core() {
	if (mempool_dynamic)
		memdelete(mempool_dynamic);
	mempool_dynamic = nullptr;
	delete mempool_static;
	mempool_static = nullptr;
}

OS_Unix::OS_Unix() {
	ticks_start = _wall_usec();
}
