/*************************************************************************/
/*  context_gl_x11.h                                                     */
/*************************************************************************/
#ifndef VARLO_PLATFORM_X11_CONTEXT_GL_X11_H
#define VARLO_PLATFORM_X11_CONTEXT_GL_X11_H

// The GLX implementation of the GL context. It also creates the X window,
// since the window must use the visual of the chosen frame-buffer
// configuration; the window's id is written into the platform's field.

#include "core/os/os.h"
#include "drivers/gl_context/context_gl.h"

#include <X11/Xlib.h>

// Xlib names a size class after the engine's cursor-shape type.
#undef CursorShape

struct ContextGL_X11_Private;

class ContextGL_X11 : public ContextGL {
	// Holds the GLX context handle, null until created.
	ContextGL_X11_Private *p;
	// The mode given at construction.
	OS::VideoMode default_video_mode;
	// The display connection.
	::Display *x11_display;
	// The platform's window-id field; initialize writes the new window here.
	::Window &x11_window;
	// Ask for an OpenGL 3.0 context instead of a legacy one.
	bool opengl_3_context;

public:
	virtual void release_current() override;
	virtual void make_current() override;
	virtual void swap_buffers() override;
	// Chooses a configuration, creates and maps the window, creates the
	// context and makes it current; ERR_UNCONFIGURED on any failure.
	virtual Error initialize() override;

	// The window's current width from its attributes.
	int get_window_width();
	// The window's current height from its attributes.
	int get_window_height();

	ContextGL_X11(::Display *p_x11_display, ::Window &p_x11_window, const OS::VideoMode &p_default_video_mode, bool p_opengl_3_context);
	~ContextGL_X11();
};

// Resolves a GL entry point, trying the "ARB" and then the "EXT" name when
// the plain one is not exported.
void *glewGetProcAddress(const char *p_procname);

#endif // VARLO_PLATFORM_X11_CONTEXT_GL_X11_H
