/*************************************************************************/
/*  gl_test_context.cpp                                                  */
/*************************************************************************/
#include "support/gl_test_context.h"

#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/xvfb_server.h"

#include "drivers/gl_context/gl_driver_residency.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

namespace {

// The test process's own server, when no shared one is given.
varlo_test::XvfbServer gl_xvfb;
std::string gl_display_name;
Display *gl_display = nullptr;
Window gl_window = 0;
Colormap gl_colormap = 0;
XVisualInfo *gl_visual = nullptr;
GLXContext gl_context = nullptr;

void gl_stop_xvfb() {
	if (gl_display) {
		// What the driver lets go of, or not, as it unloads.
		GLDriverLeakScope closing;
		if (gl_context) {
			glXMakeCurrent(gl_display, None, nullptr);
			glXDestroyContext(gl_display, gl_context);
			gl_context = nullptr;
		}
		if (gl_window)
			XDestroyWindow(gl_display, gl_window);
		if (gl_colormap)
			XFreeColormap(gl_display, gl_colormap);
		if (gl_visual)
			XFree(gl_visual);
		XCloseDisplay(gl_display);
		gl_display = nullptr;
	}
	gl_xvfb.stop();
}

bool gl_start_xvfb(std::string *r_error) {
	if (!gl_xvfb.start({ "-screen", "0", "1280x720x24" }, r_error))
		return false;
	gl_display_name = gl_xvfb.get_name();
	atexit(gl_stop_xvfb);
	return true;
}

bool gl_make_context(std::string *r_error) {
	// What the driver and its loader allocate while the context is made is
	// theirs (gl_driver_residency.h); the tests' own blocks come later.
	GLDriverLeakScope setting_up;
	gl_context = glXCreateContext(gl_display, gl_visual, nullptr, True);
	if (!gl_context) {
		*r_error = "glXCreateContext failed on " + gl_display_name;
		return false;
	}
	if (!glXMakeCurrent(gl_display, gl_window, gl_context)) {
		*r_error = "glXMakeCurrent failed on " + gl_display_name;
		return false;
	}
	glewExperimental = GL_TRUE;
	GLenum err = glewInit();
	if (err != GLEW_OK) {
		*r_error = std::string("glewInit failed: ") + reinterpret_cast<const char *>(glewGetErrorString(err));
		return false;
	}
	while (glGetError() != GL_NO_ERROR) {
	}
	if (!GLEW_VERSION_2_1 || !GLEW_ARB_framebuffer_object) {
		*r_error = std::string("the GL context lacks GL 2.1 with framebuffer objects: ") +
				reinterpret_cast<const char *>(glGetString(GL_VERSION));
		return false;
	}
	// The driver must outlive the display for the leak checker to see what
	// it holds (gl_driver_residency.h).
	gl_keep_loaded_libraries();
	return true;
}

} // namespace

namespace varlo_test {

bool GLTestContext::ensure(std::string *r_error, int p_width, int p_height) {
	if (gl_context) {
		if (glXGetCurrentContext() != gl_context)
			glXMakeCurrent(gl_display, gl_window, gl_context);
		return true;
	}
	// The software renderer: the same pixels on every machine.
	setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
	// One rasterizer thread: test programs run side by side on few cores.
	setenv("LP_NUM_THREADS", "1", 0);
	if (!gl_display) {
		const char *given = getenv("VARLO_TEST_DISPLAY");
		if (given && *given) {
			gl_display_name = given;
		} else {
			// The server ctest started for the whole run, when it is up; a
			// program run alone, or a run whose server has gone, starts
			// its own.
			gl_display_name = varlo_test::shared_xvfb_display();
			if (!gl_display_name.empty())
				gl_display = XOpenDisplay(gl_display_name.c_str());
			if (!gl_display && !gl_start_xvfb(r_error))
				return false;
		}
		if (!gl_display)
			gl_display = XOpenDisplay(gl_display_name.c_str());
		if (!gl_display) {
			*r_error = "cannot open the X display " + gl_display_name;
			return false;
		}
		// The driver loads here (gl_driver_residency.h).
		GLDriverLeakScope loading;
		int attributes[] = { GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
			GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24, None };
		gl_visual = glXChooseVisual(gl_display, DefaultScreen(gl_display), attributes);
		if (!gl_visual) {
			*r_error = "no GLX visual with RGBA8 and a 24-bit depth buffer on " + gl_display_name +
					" (install libgl1-mesa-dri)";
			return false;
		}
		Window root = RootWindow(gl_display, gl_visual->screen);
		gl_colormap = XCreateColormap(gl_display, root, gl_visual->visual, AllocNone);
		XSetWindowAttributes swa;
		memset(&swa, 0, sizeof(swa));
		swa.colormap = gl_colormap;
		swa.border_pixel = 0;
		gl_window = XCreateWindow(gl_display, root, 0, 0, p_width, p_height, 0, gl_visual->depth, InputOutput,
				gl_visual->visual, CWColormap | CWBorderPixel, &swa);
		XMapWindow(gl_display, gl_window);
		XSync(gl_display, False);
	}
	return gl_make_context(r_error);
}

void GLTestContext::lose_context() {
	if (!gl_context)
		return;
	glXMakeCurrent(gl_display, None, nullptr);
	glXDestroyContext(gl_display, gl_context);
	gl_context = nullptr;
}

bool GLTestContext::recreate_context(std::string *r_error) {
	lose_context();
	if (!gl_display) {
		*r_error = "no display: call ensure first";
		return false;
	}
	return gl_make_context(r_error);
}

void GLTestContext::swap_buffers() {
	if (gl_context)
		glXSwapBuffers(gl_display, gl_window);
}

Display *GLTestContext::get_display() {
	return gl_display;
}

unsigned long GLTestContext::get_window() {
	return gl_window;
}

std::string GLTestContext::get_display_name() {
	return gl_display_name;
}

std::string GLTestContext::read_pixels(int p_x, int p_y, int p_width, int p_height) {
	std::string out(size_t(p_width) * p_height * 4, '\0');
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(p_x, p_y, p_width, p_height, GL_RGBA, GL_UNSIGNED_BYTE, &out[0]);
	return out;
}

std::string GLTestContext::compile_error(unsigned int p_stage, const std::string &p_source) {
	GLuint shader = glCreateShader(p_stage);
	const char *text = p_source.c_str();
	glShaderSource(shader, 1, &text, nullptr);
	glCompileShader(shader);
	GLint ok = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	std::string log;
	if (!ok) {
		GLint len = 0;
		glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
		log.assign(len > 0 ? len : 1, '\0');
		glGetShaderInfoLog(shader, len, nullptr, &log[0]);
		log.resize(strlen(log.c_str()));
		if (log.empty())
			log = "compile failed without a log";
	}
	glDeleteShader(shader);
	return log;
}

std::string GLTestContext::glslang_error(const std::string &p_stage, const std::string &p_source) {
	TempDir scratch;
	if (!scratch.make("varlo_glsl"))
		return "cannot make a temporary folder for glslangValidator";
	const std::string path = scratch.file("shader." + p_stage);
	FILE *f = fopen(path.c_str(), "w");
	if (!f)
		return "cannot write the text for glslangValidator";
	fwrite(p_source.data(), 1, p_source.size(), f);
	fclose(f);
	int status = 0;
	std::string out = run_command("glslangValidator -S " + p_stage + " " + path + " 2>&1", &status);
	if (status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 127))
		return "glslangValidator is missing (install glslang-tools)";
	return status == 0 ? std::string() : out;
}

void GLTest::SetUp() {
	std::string error;
	ASSERT_TRUE(GLTestContext::ensure(&error)) << error;
	while (glGetError() != GL_NO_ERROR) {
	}
}

namespace {

// Puts back the context's defaults for every piece of state the GL driver
// sets (its glEnable switches, masks, blend and depth functions, pixel
// alignment, bound buffers and textures, vertex attributes) and leaves no
// program or framebuffer bound: the context outlives each test, and the next
// test of the process, whichever it is, starts from the same state (a scene
// begun in wireframe and never ended drew lines for the next test; an
// attribute array left on read a freed buffer when it drew).
void gl_test_reset_state() {
	glUseProgram(0);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
	const GLenum switches[] = { GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_POINT_SPRITE, GL_VERTEX_PROGRAM_POINT_SIZE };
	for (GLenum cap : switches)
		glDisable(cap);
	glEnable(GL_DITHER);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	glDepthMask(GL_TRUE);
	glDepthFunc(GL_LESS);
	glBlendEquation(GL_FUNC_ADD);
	glBlendFunc(GL_ONE, GL_ZERO);
	glCullFace(GL_BACK);
	glFrontFace(GL_CCW);
	glLineWidth(1.0f);
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClearDepth(1.0);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	GLint attributes = 0;
	glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
	for (GLint i = 0; i < attributes; i++) {
		glDisableVertexAttribArray(i);
		glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 1.0f);
	}
	GLint units = 0;
	glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
	for (GLint i = 0; i < units; i++) {
		glActiveTexture(GL_TEXTURE0 + i);
		glBindTexture(GL_TEXTURE_2D, 0);
		glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	}
	glActiveTexture(GL_TEXTURE0);
	while (glGetError() != GL_NO_ERROR) {
	}
}

} // namespace

void GLTest::TearDown() {
	if (glXGetCurrentContext())
		gl_test_reset_state();
}

} // namespace varlo_test
