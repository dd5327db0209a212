/*************************************************************************/
/*  thread_census.cpp                                                    */
/*************************************************************************/
#include "support/thread_census.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>
#include <string.h>

namespace {

typedef int (*PthreadCreate)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

std::atomic<int> started(0);

// The libraries that start threads for themselves behind the GL calls.
bool started_by_gl_driver(void *p_caller) {
	Dl_info info;
	if (!dladdr(p_caller, &info) || !info.dli_fname)
		return false;
	static const char *const driver_libraries[] = { "_dri.so", "libgallium", "libGLX", "libLLVM", "libglapi" };
	for (const char *name : driver_libraries)
		if (strstr(info.dli_fname, name))
			return true;
	return false;
}

void census(void *p_caller) {
	if (started_by_gl_driver(p_caller))
		return;
	started++;
	const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
	if (!test || varlo_test::thread_census_declares(test->file()))
		return;
	ADD_FAILURE() << test->file() << " starts a thread but is not in VARLO_THREAD_SUITES "
				  << "(tests/CMakeLists.txt): add it there so that it runs under ThreadSanitizer";
}

} // namespace

namespace varlo_test {

bool thread_census_declares(const char *p_file) {
	if (!p_file)
		return false;
	// "tests/core/test_globals.cpp" or an absolute path ending in it, against
	// entries relative to tests/ ("core/test_globals.cpp").
	const size_t len = strlen(p_file);
	const char *list = VARLO_THREAD_SUITES;
	while (*list) {
		const char *end = strchr(list, ';');
		const size_t entry = end ? size_t(end - list) : strlen(list);
		if (entry > 0 && entry < len && strncmp(p_file + len - entry, list, entry) == 0 &&
				p_file[len - entry - 1] == '/')
			return true;
		if (!end)
			break;
		list = end + 1;
	}
	return false;
}

int thread_census_count() {
	return started.load();
}

} // namespace varlo_test

// Every thread of a test program starts here: the engine's own calls bind to
// this definition when the program is linked, the C++ library's std::thread
// through the dynamic linker, which finds the program's symbols first.
extern "C" int pthread_create(pthread_t *p_thread, const pthread_attr_t *p_attr, void *(*p_start)(void *), void *p_arg) {
	static PthreadCreate next = (PthreadCreate)dlsym(RTLD_NEXT, "pthread_create");
	census(__builtin_return_address(0));
	return next(p_thread, p_attr, p_start, p_arg);
}
