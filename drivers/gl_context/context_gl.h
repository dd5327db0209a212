/*************************************************************************/
/*  context_gl.h                                                         */
/*************************************************************************/
#ifndef VARLO_DRIVERS_GL_CONTEXT_CONTEXT_GL_H
#define VARLO_DRIVERS_GL_CONTEXT_CONTEXT_GL_H

// The platform-neutral OpenGL context the rasterizer draws in. One instance
// exists at a time; the platform creates it, and the visual server's wrapper
// moves it between threads through release_current and make_current.

#include "core/error_list.h"

class ContextGL {
	static ContextGL *singleton;

public:
	// The context in use, or null.
	static ContextGL *get_singleton();

	// Makes no context current on the calling thread.
	virtual void release_current() = 0;
	// Makes this context current on the calling thread.
	virtual void make_current() = 0;
	// Shows the frame just drawn.
	virtual void swap_buffers() = 0;
	// Creates the context (and whatever it draws into); OK when current.
	virtual Error initialize() = 0;

	// Becomes the singleton unless another instance already is.
	ContextGL();
	virtual ~ContextGL();
};

#endif // VARLO_DRIVERS_GL_CONTEXT_CONTEXT_GL_H
