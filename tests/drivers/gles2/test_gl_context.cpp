/*************************************************************************/
/*  test_gl_context.cpp                                                  */
/*************************************************************************/
// The test context itself: a real software GL that compiles GLSL 1.20, draws
// into its window and survives being lost and made again.

#include "support/gl_test_context.h"

#include <GL/glew.h>

namespace {

using varlo_test::GLTestContext;

// Adds nothing to the shared GL fixture; it gives these tests a suite name of their own.
class GLContextTest : public varlo_test::GLTest {};

TEST_F(GLContextTest, ClearsReadsBackAndCompilesGLSL120) {
	glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	std::string px = GLTestContext::read_pixels(3, 3, 1, 1);
	// The length 4 is needed because the pixel holds zero bytes, at which a plain C string would
	// end.
	EXPECT_EQ(std::string("\xff\x00\x00\xff", 4), px);

	const std::string good = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
	EXPECT_EQ("", GLTestContext::compile_error(GL_FRAGMENT_SHADER, good));
	EXPECT_EQ("", GLTestContext::glslang_error("frag", good));
	// A vec3 cannot be assigned to the vec4 gl_FragColor, so both compilers must return a message;
	// an empty string means success.
	const std::string bad = "#version 120\nvoid main() { gl_FragColor = vec3(1.0); }\n";
	EXPECT_NE("", GLTestContext::compile_error(GL_FRAGMENT_SHADER, bad));
	EXPECT_NE("", GLTestContext::glslang_error("frag", bad));
}

TEST_F(GLContextTest, ALostContextTakesItsObjectsAndANewOneWorks) {
	GLuint tex = 0;
	glGenTextures(1, &tex);
	// glGenTextures only reserves the name; glIsTexture answers true once the name has been bound.
	glBindTexture(GL_TEXTURE_2D, tex);
	EXPECT_EQ(GL_TRUE, glIsTexture(tex));
	GLTestContext::lose_context();
	std::string error;
	ASSERT_TRUE(GLTestContext::recreate_context(&error)) << error;
	// The old name is asked of the new context, where it was never bound.
	EXPECT_EQ(GL_FALSE, glIsTexture(tex));
	glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	EXPECT_EQ(std::string("\x00\x00\xff\xff", 4), GLTestContext::read_pixels(0, 0, 1, 1));
}

} // namespace
