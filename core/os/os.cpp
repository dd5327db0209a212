/*************************************************************************/
/*  os.cpp                                                               */
/*************************************************************************/
#include "core/os/os.h"

#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "core/safe_refcount.h"

#include <string.h>

OS *OS::singleton = nullptr;

OS *OS::get_singleton() {
	return singleton;
}

void OS::print(const char *p_format, ...) {
	va_list list;
	va_start(list, p_format);
	vprint(p_format, list);
	va_end(list);
}

void OS::set_last_error(const char *p_error) {
	GLOBAL_LOCK_FUNCTION
	if (p_error == nullptr)
		p_error = "Unknown Error";
	if (last_error)
		Memory::free_static(last_error);
	last_error = nullptr;
	size_t len = strlen(p_error);
	last_error = (char *)Memory::alloc_static(len + 1, "");
	if (last_error)
		memcpy(last_error, p_error, len + 1);
}

const char *OS::get_last_error() const {
	GLOBAL_LOCK_FUNCTION
	return last_error ? last_error : "";
}

void OS::clear_last_error() {
	GLOBAL_LOCK_FUNCTION
	if (last_error)
		Memory::free_static(last_error);
	last_error = nullptr;
}

OS::OS() {
	singleton = this;
	// Every run draws the same sequence unless something reseeds.
	Math::seed(1234567);
}

OS::~OS() {
	clear_last_error();
	if (singleton == this)
		singleton = nullptr;
}

String OS::get_data_dir() const {
	return ".";
}
