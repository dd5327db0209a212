/*************************************************************************/
/*  context_gl_x11.cpp                                                   */
/*************************************************************************/
#include "platform/x11/context_gl_x11.h"

#include "core/error_macros.h"
#include "drivers/gl_context/gl_driver_residency.h"

// GLEW first: it refuses to come after the GL headers GLX brings.
#include <GL/glew.h>
#include <GL/glx.h>

#include <stdlib.h>
#include <string.h>

// Opens an X11 window with an OpenGL context on it through GLX, and looks up GL entry points by
// name. The constructor stores its arguments; initialize() then creates the window, waits until it
// is mapped, makes the context and asks GLX to make it current. make_current(), swap_buffers() and
// the size queries work on that window, so they come after a successful initialize(). The
// destructor detaches the context if it is current and destroys it.
struct ContextGL_X11_Private {
	GLXContext glx_context = nullptr;
};

void ContextGL_X11::release_current() {
	glXMakeCurrent(x11_display, None, nullptr);
}

void ContextGL_X11::make_current() {
	glXMakeCurrent(x11_display, x11_window, p->glx_context);
}

void ContextGL_X11::swap_buffers() {
	glXSwapBuffers(x11_display, x11_window);
}

Error ContextGL_X11::initialize() {
	// What the driver and its loader allocate while the context is made is
	// theirs (gl_driver_residency.h).
	GLDriverLeakScope loading;
	// Looked up and required on both paths, so a missing entry point fails here even when
	// opengl_3_context is false.
	PFNGLXCREATECONTEXTATTRIBSARBPROC create_context_attribs = (PFNGLXCREATECONTEXTATTRIBSARBPROC)glXGetProcAddress((const GLubyte *)"glXCreateContextAttribsARB");
	ERR_FAIL_COND_V(!create_context_attribs, ERR_UNCONFIGURED);

	static const int visual_attribs[] = {
		GLX_RENDER_TYPE, GLX_RGBA_BIT,
		GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
		GLX_DOUBLEBUFFER, true,
		GLX_RED_SIZE, 1,
		GLX_GREEN_SIZE, 1,
		GLX_BLUE_SIZE, 1,
		GLX_DEPTH_SIZE, 24,
		None
	};

	int fbcount = 0;
	GLXFBConfig *fbc = glXChooseFBConfig(x11_display, DefaultScreen(x11_display), visual_attribs, &fbcount);
	ERR_FAIL_COND_V(!fbc || fbcount < 1, ERR_UNCONFIGURED);
	// XFree() releases only the array, so the handle copied out of it stays usable.
	GLXFBConfig config = fbc[0];
	XFree(fbc);

	XVisualInfo *vi = glXGetVisualFromFBConfig(x11_display, config);
	ERR_FAIL_COND_V(!vi, ERR_UNCONFIGURED);

	::Window root = RootWindow(x11_display, vi->screen);
	XSetWindowAttributes swa;
	memset(&swa, 0, sizeof(swa));
	// The chosen visual may differ from the root window's; X then refuses a window that inherits
	// the parent's colormap and border, so both are given explicitly.
	swa.colormap = XCreateColormap(x11_display, root, vi->visual, AllocNone);
	swa.border_pixel = 0;
	// Without this mask no MapNotify would be delivered to this window's client and the wait below
	// would not end.
	swa.event_mask = StructureNotifyMask;

	const OS::VideoMode mode = OS::get_singleton()->get_video_mode();
	x11_window = XCreateWindow(x11_display, root, 0, 0, mode.width, mode.height, 0, vi->depth, InputOutput, vi->visual, CWBorderPixel | CWColormap | CWEventMask, &swa);
	if (!x11_window) {
		XFree(vi);
		ERR_FAIL_V(ERR_UNCONFIGURED);
	}

	XMapWindow(x11_display, x11_window);
	// Drawing before the window is mapped would be lost.
	XEvent xev;
	do {
		XNextEvent(x11_display, &xev);
	} while (xev.type != MapNotify);

	if (opengl_3_context) {
		static const int context_attribs[] = {
			GLX_CONTEXT_MAJOR_VERSION_ARB, 3,
			GLX_CONTEXT_MINOR_VERSION_ARB, 0,
			None
		};
		p->glx_context = create_context_attribs(x11_display, config, nullptr, true, context_attribs);
		if (!p->glx_context) {
			XFree(vi);
			ERR_FAIL_V(ERR_UNCONFIGURED);
		}
	} else {
		p->glx_context = glXCreateContext(x11_display, vi, nullptr, GL_TRUE);
	}
	XFree(vi);

	glXMakeCurrent(x11_display, x11_window, p->glx_context);
#ifdef VARLO_LEAK_CHECKED
	// The driver is loaded now; see gl_driver_residency.h.
	gl_keep_loaded_libraries();
#endif
	return OK;
}

// Asks the X server on each call, so the answer follows a resized window.
int ContextGL_X11::get_window_width() {
	XWindowAttributes xwa;
	XGetWindowAttributes(x11_display, x11_window, &xwa);
	return xwa.width;
}

int ContextGL_X11::get_window_height() {
	XWindowAttributes xwa;
	XGetWindowAttributes(x11_display, x11_window, &xwa);
	return xwa.height;
}

ContextGL_X11::ContextGL_X11(::Display *p_x11_display, ::Window &p_x11_window, const OS::VideoMode &p_default_video_mode, bool p_opengl_3_context) :
		p(new ContextGL_X11_Private),
		default_video_mode(p_default_video_mode),
		x11_display(p_x11_display),
		x11_window(p_x11_window),
		opengl_3_context(p_opengl_3_context) {
}

ContextGL_X11::~ContextGL_X11() {
	GLDriverLeakScope closing;
	// Closing the display would not free what the GL library keeps on the
	// client side for the context.
	if (p->glx_context) {
		// GLX puts off destroying a context while it is current, so it is detached first.
		if (glXGetCurrentContext() == p->glx_context)
			glXMakeCurrent(x11_display, None, nullptr);
		glXDestroyContext(x11_display, p->glx_context);
	}
	delete p;
}

// Falls back from the plain name to its ARB and then its EXT variant, so a caller may get an
// extension's function under the core name; the result is nullptr if none of the three turns up.
void *glewGetProcAddress(const char *p_procname) {
	void *func = (void *)glXGetProcAddressARB((const GLubyte *)p_procname);
	static const char *const suffixes[] = { "ARB", "EXT" };
	for (int i = 0; !func && i < 2; i++) {
		size_t len = strlen(p_procname);
		char *name = (char *)malloc(len + 4);
		if (!name)
			return nullptr;
		memcpy(name, p_procname, len);
		// Four bytes are the three letters of the suffix plus its terminating 0: "glGenBuffers"
		// takes 12 + 4 bytes and becomes "glGenBuffersARB".
		memcpy(name + len, suffixes[i], 4);
		func = (void *)glXGetProcAddressARB((const GLubyte *)name);
		free(name);
	}
	return func;
}
