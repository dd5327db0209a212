/*************************************************************************/
/*  test_context_gl.cpp                                                  */
/*************************************************************************/
// The one-at-a-time rule of the GL context: a second context never takes
// the first one's place, neither when made nor when deleted.

#include "support/test_env.h"

#include "drivers/gl_context/context_gl.h"

#include <gtest/gtest.h>

namespace {

class ContextGLProbe : public ContextGL {
public:
	void release_current() override {}
	void make_current() override {}
	void swap_buffers() override {}
	Error initialize() override { return OK; }
};

TEST(ContextGLTest, SecondInstanceNeverBecomesTheSingleton) {
	ASSERT_EQ(ContextGL::get_singleton(), nullptr);
	ContextGLProbe *first = new ContextGLProbe;
	EXPECT_EQ(ContextGL::get_singleton(), first);
	{
		varlo_test::OutputCapture cap;
		ContextGLProbe *second = new ContextGLProbe;
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' singleton ' is true." }));
		EXPECT_EQ(ContextGL::get_singleton(), first);
		delete second;
		EXPECT_EQ(ContextGL::get_singleton(), first);
	}
	delete first;
	EXPECT_EQ(ContextGL::get_singleton(), nullptr);
}

} // namespace
