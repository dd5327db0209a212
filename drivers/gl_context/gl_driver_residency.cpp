/*************************************************************************/
/*  gl_driver_residency.cpp                                              */
/*************************************************************************/
#include "drivers/gl_context/gl_driver_residency.h"

#include <dlfcn.h>
#include <link.h>

#ifdef VARLO_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

int keep_library(struct dl_phdr_info *p_info, size_t p_size, void *p_data) {
	(void)p_size;
	(void)p_data;
	// The program itself and the kernel's virtual library have no path.
	if (!p_info->dlpi_name || p_info->dlpi_name[0] != '/')
		return 0;
	// Opening a loaded library again with RTLD_NOLOAD only changes its flags;
	// the extra reference is dropped at once, RTLD_NODELETE stays.
	void *handle = dlopen(p_info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
	if (handle)
		dlclose(handle);
	return 0;
}

} // namespace

void gl_keep_loaded_libraries() {
	dl_iterate_phdr(keep_library, nullptr);
}

const char *gl_driver_leak_suppressions() {
	// Mesa's drivers live in <name>_dri.so (or libgallium in later versions)
	// and JIT with LLVM.
	return "leak:libGLX_mesa.so\n"
		   "leak:libGLX.so\n"
		   "leak:libGL.so\n"
		   "leak:_dri.so\n"
		   "leak:libgallium\n"
		   "leak:libLLVM\n"
		   "leak:libX11.so\n"
		   "leak:libxcb\n"
		   "leak:libglapi.so\n"
		   "leak:libGLEW.so\n";
}

GLDriverLeakScope::GLDriverLeakScope() {
#ifdef VARLO_LEAK_CHECKED
	__lsan_disable();
#endif
}

GLDriverLeakScope::~GLDriverLeakScope() {
#ifdef VARLO_LEAK_CHECKED
	__lsan_enable();
#endif
}
