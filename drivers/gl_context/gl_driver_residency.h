/*************************************************************************/
/*  gl_driver_residency.h                                                */
/*************************************************************************/
#ifndef VARLO_DRIVERS_GL_CONTEXT_GL_DRIVER_RESIDENCY_H
#define VARLO_DRIVERS_GL_CONTEXT_GL_DRIVER_RESIDENCY_H

// The GL library loads its driver when a context is made and unloads it when
// the display closes. The leak checker runs after that, at the very end of
// the process: the blocks the driver keeps in its own globals then look
// lost, and the frames of its allocations belong to no module, so no
// suppression by library name can match them. Under the leak checker the
// program and the tests keep every library loaded once their context exists
// and give the checker the list below.
//
// A suppression matches a block by the frames of its allocation, and those
// are only as good as the unwinder: through a library built without frame
// pointers a stack may stop after one frame, or end in a frame that belongs
// to the C library. So what the driver and its loader allocate while a
// context is made or its display closed is not left to the frames: those
// calls run inside a GLDriverLeakScope, whose blocks the checker ignores
// whatever their stacks look like. The engine's own blocks are allocated
// outside such a scope and stay checked.

// Defined where the leak checker runs (AddressSanitizer, with either
// compiler).
#if defined(__SANITIZE_ADDRESS__)
#define VARLO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARLO_LEAK_CHECKED 1
#endif
#endif

// Marks every shared library loaded now as never to be unloaded (the driver
// among them once a context exists). Safe to call more than once.
void gl_keep_loaded_libraries();

// The leak checker's suppressions for the GL, driver and X libraries, which
// keep some allocations for the life of the process on purpose: one
// "leak:<library>" line each.
const char *gl_driver_leak_suppressions();

// While one exists on a thread, the leak checker ignores what that thread
// allocates (nothing happens without the leak checker). Put around the
// calls that load, set up or unload the GL driver, and nothing else.
class GLDriverLeakScope {
public:
	GLDriverLeakScope();
	~GLDriverLeakScope();
	GLDriverLeakScope(const GLDriverLeakScope &) = delete;
	GLDriverLeakScope &operator=(const GLDriverLeakScope &) = delete;
};

#endif // VARLO_DRIVERS_GL_CONTEXT_GL_DRIVER_RESIDENCY_H
