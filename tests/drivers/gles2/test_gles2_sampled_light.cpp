/*************************************************************************/
/*  test_gles2_sampled_light.cpp                                         */
/*************************************************************************/
// Sampled lights: colours uploaded unchanged into float textures, clamped
// and rounded into byte textures, read back from GL row by row.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "rasterizer_gles2_test_util.h"
#include "support/test_env.h"

#include <GL/glew.h>

#include <vector>

namespace {

using varlo_test::OutputCapture;

class GLES2SampledLightTest : public varlo_test::RasterizerGLES2Test {
protected:
	RasterizerGLES2 *r = nullptr;
	void SetUp() override {
		varlo_test::RasterizerGLES2Test::SetUp();
		r = rasterizer;
	}
};

// The channel values of the texels, w x h, first row first.
static std::vector<Color> sampled_light_test_colors(int p_w, int p_h) {
	const float values[] = { 0.0f, 0.5f, 1.0f, 1.5f, -0.25f, 0.002f, 0.001f, 0.25f };
	std::vector<Color> colors;
	for (int i = 0; i < p_w * p_h; i++) {
		colors.push_back(Color(values[i % 8], values[(i + 1) % 8], values[(i + 3) % 8], values[(i + 5) % 8]));
	}
	return colors;
}

TEST_F(GLES2SampledLightTest, UploadsFloatsUnchangedAndBytesClampedAndRounded) {
	const int w = 4, h = 8;
	const std::vector<Color> colors = sampled_light_test_colors(w, h);
	// Bytes for each value above: x 255, clamped, rounded half up.
	struct Expect {
		float value;
		uint8_t byte;
	};
	const Expect bytes[] = { { 0.0f, 0 }, { 0.5f, 128 }, { 1.0f, 255 }, { 1.5f, 255 }, { -0.25f, 0 }, { 0.002f, 1 }, { 0.001f, 0 }, { 0.25f, 64 } };

	for (bool is_float : { true, false }) {
		SCOPED_TRACE(is_float ? "float" : "byte");
		r->float_linear_supported = is_float;
		RID sl = r->sampled_light_dp_create(w, h);
		ASSERT_TRUE(sl.is_valid());
		RasterizerGLES2::SampledLight *rec = r->sampled_light_owner.get(sl);
		EXPECT_EQ(is_float, rec->is_float);
		EXPECT_EQ(1.0f, rec->multiplier);

		r->sampled_light_dp_update(sl, colors.data(), 2.5f);
		EXPECT_EQ(2.5f, rec->multiplier);

		glBindTexture(GL_TEXTURE_2D, rec->texture);
		if (is_float) {
			std::vector<float> back(w * h * 4, -9.0f);
			glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, back.data());
			for (int i = 0; i < w * h; i++)
				for (int c = 0; c < 4; c++)
					ASSERT_EQ(colors[i].components[c], back[i * 4 + c]) << i << "/" << c;
		} else {
			std::vector<uint8_t> back(w * h * 4, 7);
			glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
			for (int i = 0; i < w * h; i++) {
				for (int c = 0; c < 4; c++) {
					uint8_t expected = 0;
					for (const Expect &e : bytes)
						if (e.value == colors[i].components[c])
							expected = e.byte;
					ASSERT_EQ(expected, back[i * 4 + c]) << i << "/" << c;
				}
			}
		}
		EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
		r->free(sl);

		// A freed record: lookup and own report, no GL work.
		OutputCapture capture;
		r->sampled_light_dp_update(sl, colors.data(), 1.0f);
		EXPECT_EQ(2u, capture.errors().size());
	}
	r->float_linear_supported = true;
}

TEST_F(GLES2SampledLightTest, SizesThatWouldMisSizeTheUploadAreRefused) {
	struct Row {
		int w, h;
	};
	// A negative size, or one whose bytes overflow an int, would size the
	// byte buffer of every update wrongly.
	const Row rows[] = { { -1, 4 }, { 4, -2 }, { 65536, 65536 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.w << "x" << row.h);
		OutputCapture capture;
		EXPECT_FALSE(r->sampled_light_dp_create(row.w, row.h).is_valid());
		EXPECT_EQ(1u, capture.errors().size());
	}
	OutputCapture capture;
	RID sl = r->sampled_light_dp_create(2, 2);
	r->sampled_light_dp_update(sl, nullptr, 1.0f);
	std::vector<std::string> errors = capture.errors();
	ASSERT_EQ(1u, errors.size());
	EXPECT_EQ("Parameter ' p_data ' is null.", errors[0]);
	r->free(sl);
}

} // namespace
