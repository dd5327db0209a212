/*************************************************************************/
/*  gl_leak_probe.cpp                                                    */
/*************************************************************************/
// A small program for the GL driver residency tests: it makes a GL context
// on $DISPLAY, optionally keeps the loaded libraries resident, leaks what it
// is asked to, closes the display and ends.
//
//   gl_leak_probe <kept|unkept> <list|driver|engine|both>
//
//   list    prints "loaded <path>" for every GL driver still mapped after
//           the display closed
//   driver  leaks a block allocated while the driver's own code is on the
//           stack (from its debug-message callback), as a driver does
//   engine  leaks a block from the engine's static pool
//   both    leaks both blocks
//
// The context is made and the display closed inside a GLDriverLeakScope,
// as the program and the GL tests do.

#include "core/os/memory.h"
#include "core/os/memory_pool_static_malloc.h"
#include "drivers/gl_context/gl_driver_residency.h"
#include "drivers/unix/mutex_posix.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <optional>

#ifdef VARLO_LEAK_CHECKED
extern "C" const char *__lsan_default_suppressions() {
	return gl_driver_leak_suppressions();
}
#endif

namespace {

void GLAPIENTRY probe_driver_leak(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar *, const void *) {
	// Dropped on purpose: only the driver's frames lead here.
	void *block = malloc(100);
	(void)block;
}

// Not inlined, so a leak report names it.
__attribute__((noinline)) void probe_engine_leak() {
	void *block = Memory::alloc_static(48, "probe");
	(void)block;
}

int print_driver(struct dl_phdr_info *p_info, size_t, void *) {
	if (p_info->dlpi_name && strstr(p_info->dlpi_name, "_dri.so"))
		printf("loaded %s\n", p_info->dlpi_name);
	return 0;
}

int fail(const char *p_what) {
	fprintf(stderr, "gl_leak_probe: %s\n", p_what);
	return 2;
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 3)
		return fail("usage: gl_leak_probe <kept|unkept> <list|driver|engine|both>");
	const bool kept = strcmp(argv[1], "kept") == 0;
	const char *mode = argv[2];
	const bool driver_leak = strcmp(mode, "driver") == 0 || strcmp(mode, "both") == 0;
	const bool engine_leak = strcmp(mode, "engine") == 0 || strcmp(mode, "both") == 0;
	if (!driver_leak && !engine_leak && strcmp(mode, "list") != 0)
		return fail("unknown mode");
	// The engine's allocations need its static pool, which needs mutexes.
	MutexPosix::make_default();
	static MemoryPoolStaticMalloc *pool = new MemoryPoolStaticMalloc;
	(void)pool;

	setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
	std::optional<GLDriverLeakScope> setting_up;
	setting_up.emplace();
	Display *display = XOpenDisplay(nullptr);
	if (!display)
		return fail("cannot open $DISPLAY");
	int attributes[] = { GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 24, None };
	XVisualInfo *visual = glXChooseVisual(display, DefaultScreen(display), attributes);
	if (!visual)
		return fail("no GLX visual (install libgl1-mesa-dri)");
	Window root = RootWindow(display, visual->screen);
	XSetWindowAttributes swa;
	memset(&swa, 0, sizeof(swa));
	swa.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
	Window window = XCreateWindow(display, root, 0, 0, 16, 16, 0, visual->depth, InputOutput, visual->visual, CWColormap, &swa);
	GLXContext context = glXCreateContext(display, visual, nullptr, True);
	if (!context || !glXMakeCurrent(display, window, context))
		return fail("cannot make a GLX context");
	glewExperimental = GL_TRUE;
	if (glewInit() != GLEW_OK)
		return fail("glewInit failed");
	if (kept)
		gl_keep_loaded_libraries();
	setting_up.reset();

	if (driver_leak) {
		if (!glDebugMessageCallback)
			return fail("the GL context has no debug output");
		glEnable(GL_DEBUG_OUTPUT);
		glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
		glDebugMessageCallback(probe_driver_leak, nullptr);
		// An invalid enum: the driver reports it through the callback.
		glEnable(0x1234);
		glDebugMessageCallback(nullptr, nullptr);
	}
	if (engine_leak)
		probe_engine_leak();

	GLDriverLeakScope closing;
	glXMakeCurrent(display, None, nullptr);
	glXDestroyContext(display, context);
	XDestroyWindow(display, window);
	XFreeColormap(display, swa.colormap);
	XFree(visual);
	XCloseDisplay(display);
	if (strcmp(mode, "list") == 0)
		dl_iterate_phdr(print_driver, nullptr);
	return 0;
}
