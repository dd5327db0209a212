/*************************************************************************/
/*  test_rasterizer_gles2_render_target.cpp                              */
/*************************************************************************/
// Render targets and viewport data of the OpenGL driver: framebuffers whose
// colour buffer is an ordinary texture record, sized, remade and released;
// the luminance texel a viewport carries between frames.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "support/test_env.h"

namespace {

using varlo_test::GLTestContext;
using varlo_test::OutputCapture;
using varlo_test::RasterizerGLES2Test;

// Drives render targets through their sizes, flags, binding and canvas use, and compares three
// views of the same thing: the render target record, the texture record that stands for its colour
// buffer, and what GL reports. The texture record exists as soon as the target is created, but it
// has a GL name only while the target has a size. Tests bind framebuffers to inspect them and put
// framebuffer 0 back afterwards. The last test covers viewport data, which has a small framebuffer
// of its own.
class GLES2RenderTargetTest : public RasterizerGLES2Test {
protected:
	RasterizerGLES2::RenderTarget *rt(RID p_rid) { return rasterizer->render_target_owner.get(p_rid); }
};

TEST_F(GLES2RenderTargetTest, SizesMakeRemakeAndReleaseTheFramebuffer) {
	RID target = rasterizer->render_target_create();
	RID tex = rasterizer->render_target_get_texture(target);
	ASSERT_TRUE(rasterizer->is_texture(tex));
	RasterizerGLES2::Texture *record = rasterizer->texture_owner.get(tex);
	EXPECT_EQ(record->render_target, rt(target));
	EXPECT_FALSE(record->active);
	EXPECT_TRUE(record->ignore_mipmaps);

	struct Row {
		int w, h;
		bool sized;
	};
	// The rows build on each other, as all of them resize the same target. They cover a first
	// size, the same size again, a smaller one, a release by zero width, a zero height when
	// already released, a fresh start and a release by 0 x 0.
	const Row rows[] = { { 64, 32, true }, { 64, 32, true }, { 20, 10, true }, { 0, 10, false }, { 20, 0, false }, { 20, 10, true }, { 0, 0, false } };
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.w << "x" << row.h);
		// This is 0 for the first row and for 20 x 0, which follows a row that already released
		// the framebuffer. The check for deletion is skipped there, as there was nothing to
		// delete.
		GLuint before = rt(target)->fbo;
		rasterizer->render_target_set_size(target, row.w, row.h);
		RasterizerGLES2::RenderTarget *r = rt(target);
		// One zero side clears both: 0 x 10 must store 0 x 0, not keep the height of 10.
		EXPECT_EQ(r->width, row.sized ? row.w : 0);
		EXPECT_EQ(r->height, row.sized ? row.h : 0);
		EXPECT_EQ(record->active, row.sized);
		// Without a size the record falls back to name 0, so a texture RID held by a caller never
		// leads to a deleted GL texture.
		EXPECT_EQ(record->tex_id, row.sized ? r->color : 0u);
		EXPECT_EQ(r->fbo != 0, row.sized);
		if (row.sized) {
			EXPECT_EQ(rasterizer->texture_get_width(tex), uint32_t(row.w));
			glBindFramebuffer(GL_FRAMEBUFFER, r->fbo);
			EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
			GLint depth_bits = 0;
			glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth_bits);
			EXPECT_EQ(depth_bits, 24);
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			glBindTexture(GL_TEXTURE_2D, r->color);
			GLint w = 0;
			// Asks GL for the width of the storage, because the record would give the right number
			// even if the colour buffer had been made with another size.
			glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
			EXPECT_EQ(w, row.w);
		} else if (before) {
			EXPECT_EQ(glIsFramebuffer(before), GLboolean(GL_FALSE));
		}
		// The window's framebuffer is bound again.
		GLint bound = -1;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
		EXPECT_EQ(bound, GLint(rasterizer->base_framebuffer));
	}
	EXPECT_EQ(rasterizer->get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 0);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2RenderTargetTest, TheSameSizeAgainMakesNothingNew) {
	RID target = rasterizer->render_target_create();
	rasterizer->render_target_set_size(target, 16, 16);
	GLuint fbo = rt(target)->fbo, color = rt(target)->color;
	// A remake would replace the colour buffer and lose what was drawn into it, so a caller may
	// set an unchanged size repeatedly without harm.
	rasterizer->render_target_set_size(target, 16, 16);
	EXPECT_EQ(rt(target)->fbo, fbo);
	EXPECT_EQ(rt(target)->color, color);
	EXPECT_EQ(glIsFramebuffer(fbo), GLboolean(GL_TRUE));
}

TEST_F(GLES2RenderTargetTest, TheTextureFilterFlagChoosesTheColourFilter) {
	for (bool filter : { false, true }) {
		SCOPED_TRACE(filter);
		RID target = rasterizer->render_target_create();
		RID tex = rasterizer->render_target_get_texture(target);
		// A render target's texture keeps only the filter flag.
		rasterizer->texture_set_flags(tex, filter ? VisualServer::TEXTURE_FLAGS_DEFAULT : VisualServer::TEXTURE_FLAG_MIPMAPS);
		EXPECT_EQ(rasterizer->texture_get_flags(tex), filter ? uint32_t(VisualServer::TEXTURE_FLAG_FILTER) : 0u);
		// The colour buffer is made here, so the flags set above have to be picked up from the
		// texture record at this point.
		rasterizer->render_target_set_size(target, 8, 8);
		glBindTexture(GL_TEXTURE_2D, rt(target)->color);
		GLint min = 0, mag = 0, wrap = 0;
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
		// The minifying filter must not be a mipmap one, even when the mipmap flag was passed: the
		// colour buffer has a single level and would be incomplete for sampling.
		EXPECT_EQ(min, filter ? GL_LINEAR : GL_NEAREST);
		EXPECT_EQ(mag, filter ? GL_LINEAR : GL_NEAREST);
		EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
	}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2RenderTargetTest, RenderedInFrameFollowsCanvasUseOfItsTexture) {
	RID target = rasterizer->render_target_create();
	rasterizer->render_target_set_size(target, 8, 8);
	RID tex = rasterizer->render_target_get_texture(target);
	// Frame 0 and a new render target's last pass 0 agree.
	EXPECT_TRUE(rasterizer->render_target_renedered_in_frame(target));
	// The frame count moves on to 1 while the target's last pass stays 0, so the answer turns
	// false. Drawing with the target's texture brings the last pass up to the current frame.
	rasterizer->begin_frame();
	EXPECT_FALSE(rasterizer->render_target_renedered_in_frame(target));
	rasterizer->canvas_draw_rect(Rect2(0, 0, 4, 4), 0, Rect2(), tex, Color(1, 1, 1, 1));
	EXPECT_TRUE(rasterizer->render_target_renedered_in_frame(target));
	rasterizer->begin_frame();
	EXPECT_FALSE(rasterizer->render_target_renedered_in_frame(target));
	// No points and no arrays are passed, so nothing can be drawn. Using the texture is enough to
	// mark the target.
	rasterizer->canvas_draw_polygon(0, nullptr, nullptr, nullptr, nullptr, tex, true);
	EXPECT_TRUE(rasterizer->render_target_renedered_in_frame(target));
}

TEST_F(GLES2RenderTargetTest, SetRenderTargetBindsItsFramebufferOrTheWindow) {
	RID target = rasterizer->render_target_create();
	rasterizer->render_target_set_size(target, 8, 8);
	rasterizer->set_render_target(target, true, false);
	GLint bound = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
	EXPECT_EQ(bound, GLint(rt(target)->fbo));
	EXPECT_EQ(rasterizer->current_rt, rt(target));
	EXPECT_TRUE(rasterizer->current_rt_transparent);

	// An invalid RID is the way to ask for the window, not an error, and clears current_rt.
	rasterizer->set_render_target(RID(), false, false);
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
	EXPECT_EQ(bound, 0);
	EXPECT_EQ(rasterizer->current_rt, nullptr);

	RID unsized = rasterizer->render_target_create();
	OutputCapture capture;
	// A target without a size has no framebuffer. Binding its name 0 would send the drawing to the
	// window unnoticed, so the call is refused and current_rt does not point to the target.
	rasterizer->set_render_target(unsized, false, false);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' rt->fbo==0 ' is true." });
	EXPECT_EQ(rasterizer->current_rt, nullptr);
}

TEST_F(GLES2RenderTargetTest, UnknownRIDsAreReportedWithNeutralAnswers) {
	// A live RID of another kind, so the lookup fails because the owner is the wrong one, not
	// because the RID is empty.
	RID not_a_target = rasterizer->texture_create();
	OutputCapture capture;
	rasterizer->render_target_set_size(not_a_target, 4, 4);
	EXPECT_FALSE(rasterizer->render_target_get_texture(not_a_target).is_valid());
	EXPECT_FALSE(rasterizer->render_target_renedered_in_frame(not_a_target));
	// Three calls with two messages each, one from the failed lookup and one from the method's own
	// check.
	EXPECT_EQ(capture.errors().size(), 6u);
}

TEST_F(GLES2RenderTargetTest, ViewportDataHoldsOneLuminanceTexelOfTheFramebufferFormat) {
	struct Row {
		bool fp16;
		GLint internal_format;
	};
	// An unsized RG format with float texels would be stored in 8 bits on
	// desktop GL, clamping the luminance HDR needs above 1: the float
	// framebuffer asks for float storage by name.
	const Row rows[] = { { true, GL_RG32F }, { false, GL_RGBA } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.fp16);
		// Set before the viewport data is created, because the format of the texel is chosen then
		// and stays with the texture.
		rasterizer->use_fp16_fb = row.fp16;
		RID vd = rasterizer->viewport_data_create();
		RasterizerGLES2::ViewportData *data = rasterizer->viewport_data_owner.get(vd);
		ASSERT_NE(data, nullptr);
		glBindFramebuffer(GL_FRAMEBUFFER, data->lum_fbo);
		EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glBindTexture(GL_TEXTURE_2D, data->lum_color);
		GLint w = 0, internal = 0, red_type = 0;
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
		// The type of the red channel tells float storage from normalized storage directly,
		// whatever name GL gives the format.
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_TYPE, &red_type);
		EXPECT_EQ(w, 1);
		EXPECT_EQ(internal, row.internal_format);
		EXPECT_EQ(red_type, row.fp16 ? GL_FLOAT : GL_UNSIGNED_NORMALIZED);
		// Copied out first, as data points to a record that the next call destroys.
		GLuint lum_color = data->lum_color;
		rasterizer->free(vd);
		EXPECT_EQ(glIsTexture(lum_color), GLboolean(GL_FALSE));
	}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

} // namespace
