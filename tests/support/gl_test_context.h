/*************************************************************************/
/*  gl_test_context.h                                                    */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_GL_TEST_CONTEXT_H
#define VARLO_TESTS_SUPPORT_GL_TEST_CONTEXT_H

// A real OpenGL context for tests that draw or upload: an Xvfb server of the
// test process's own (a free display number, stopped when the process ends;
// VARLO_TEST_DISPLAY names an existing display instead, and under ctest
// VARLO_TEST_DISPLAY_FILE names the file holding the display of the server
// shared by the whole run, see tests/xvfb_fixture.sh), a window on it and a
// GLX context on Mesa's software renderer, current on the calling thread,
// with GLEW's entry points loaded. Nothing is skipped: a missing Xvfb, GLX
// or GL version fails the test with a message saying what is missing.

#include <gtest/gtest.h>

#include <string>

typedef struct _XDisplay Display;

namespace varlo_test {

class GLTestContext {
public:
	// Starts the display and the context the first time (window of
	// p_width x p_height), makes the context current on this thread and
	// returns true; on failure returns false and sets r_error.
	static bool ensure(std::string *r_error, int p_width = 256, int p_height = 256);
	// Destroys the GL context (every GL object dies with it), as a driver
	// losing its device does; the window and display stay.
	static void lose_context();
	// A new context on the same window, current, entry points loaded again.
	static bool recreate_context(std::string *r_error);
	// Shows the back buffer of the window.
	static void swap_buffers();
	static Display *get_display();
	// The X window id of the test window (0 before ensure).
	static unsigned long get_window();
	// The display name, e.g. ":12".
	static std::string get_display_name();
	// Reads p_width x p_height RGBA8 pixels of the bound read framebuffer at
	// (p_x, p_y), rows bottom first as GL gives them.
	static std::string read_pixels(int p_x, int p_y, int p_width, int p_height);
	// The GL info log of a shader compile: empty when it compiled. p_stage is
	// GL_VERTEX_SHADER or GL_FRAGMENT_SHADER; p_source is the whole text.
	static std::string compile_error(unsigned int p_stage, const std::string &p_source);
	// Checks one GLSL text with glslangValidator (stage "vert" or "frag");
	// returns its output when it refuses the text, empty when it passes.
	static std::string glslang_error(const std::string &p_stage, const std::string &p_source);
};

// Test fixture: every test starts with a current context (failing at once
// with the reason when none can be made) and a clear GL error state.
//
// The leak checker watches GL tests like any other: the driver stays loaded
// to the end of the process and its libraries are suppressed by name (see
// drivers/gl_context/gl_driver_residency.h), so a report names a leak of
// the engine or of the test.
class GLTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_GL_TEST_CONTEXT_H
