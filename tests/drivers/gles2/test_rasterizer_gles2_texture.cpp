/*************************************************************************/
/*  test_rasterizer_gles2_texture.cpp                                    */
/*************************************************************************/
// Textures of the OpenGL driver: every engine format uploaded and read back
// from GL against the image GL must have been given, storage sizes, wrap
// and filter choices, cube faces, video surfaces, kept copies, reload hooks
// and the texture memory counter.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "support/test_env.h"

#include <vector>

namespace {

using varlo_test::OutputCapture;
using varlo_test::RasterizerGLES2Test;

// Uploads small images through the driver and reads the result back from GL, so that the bytes,
// formats, sizes and filters compared are those GL really holds. Allocation fixes size, format and
// flags, and a later upload must match that format. The helpers look up the record for its GL
// target and name, bind it, and query level 0 or a parameter. Several tests switch the driver's
// capability or copy settings directly, which takes effect for the uploads that follow. The hook
// test at the end covers when the driver stops keeping its own copies.
class GLES2TextureTest : public RasterizerGLES2Test {
protected:
	/// A 2D texture of the image's size and format, uploaded.
	RID make_texture(const Image &p_image, uint32_t p_flags) {
		RID tex = rasterizer->texture_create();
		// Must come before the upload, which is checked against the format given here. The storage
		// takes the size and format from the image, so the two cannot disagree.
		rasterizer->texture_allocate(tex, p_image.get_width(), p_image.get_height(), p_image.get_format(), p_flags);
		rasterizer->texture_set_data(tex, p_image, VisualServer::CUBEMAP_LEFT);
		return tex;
	}

	RasterizerGLES2::Texture *record(RID p_tex) { return rasterizer->texture_owner.get(p_tex); }

	// The target to query is separate from the target to bind: a cube map is bound as a whole,
	// while its levels are asked for by face. The value starts at -1 because a failed GL query
	// leaves it untouched, and no expected value is -1.
	GLint level_param(RID p_tex, int p_level, GLenum p_param, GLenum p_target = GL_TEXTURE_2D) {
		GLint value = -1;
		glBindTexture(record(p_tex)->target, record(p_tex)->tex_id);
		glGetTexLevelParameteriv(p_target, p_level, p_param, &value);
		return value;
	}

	GLint tex_param(RID p_tex, GLenum p_param) {
		GLint value = -1;
		glBindTexture(record(p_tex)->target, record(p_tex)->tex_id);
		glGetTexParameteriv(record(p_tex)->target, p_param, &value);
		return value;
	}

	/// Level 0 as GL holds it, in p_format bytes (compressed bytes when
	/// p_format is 0).
	std::vector<uint8_t> read_level(RID p_tex, GLenum p_format, GLenum p_target = GL_TEXTURE_2D) {
		glBindTexture(record(p_tex)->target, record(p_tex)->tex_id);
		// By default GL pads each row to a multiple of 4 bytes. A 2 x 2 RGB level would then take
		// 6 + 2 + 6 = 14 bytes and write past the 12 reserved below.
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		std::vector<uint8_t> bytes;
		if (p_format == 0) {
			GLint size = 0;
			// GL states the size of compressed data itself, so the buffer does not depend on a
			// block size known here.
			glGetTexLevelParameteriv(p_target, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
			bytes.resize(size);
			glGetCompressedTexImage(p_target, 0, bytes.data());
		} else {
			GLint w = 0, h = 0;
			glGetTexLevelParameteriv(p_target, 0, GL_TEXTURE_WIDTH, &w);
			glGetTexLevelParameteriv(p_target, 0, GL_TEXTURE_HEIGHT, &h);
			int comps = p_format == GL_LUMINANCE ? 1 : p_format == GL_LUMINANCE_ALPHA ? 2
					: p_format == GL_RGB                                              ? 3
																					  : 4;
			// The cast comes first, so the whole product is worked out as size_t and not as int.
			// Any format not named above counts as 4 bytes per texel.
			bytes.resize(size_t(w) * h * comps);
			glGetTexImage(p_target, 0, p_format, GL_UNSIGNED_BYTE, bytes.data());
		}
		return bytes;
	}
};

std::vector<uint8_t> gles2_tex_bytes(const Image &p_image) {
	// Held in a local so that the array outlives the read access and the copy made from it.
	DVector<uint8_t> data = p_image.get_data();
	DVector<uint8_t>::Read r = data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
}

Image gles2_tex_image(int p_w, int p_h, Image::Format p_format, const std::vector<uint8_t> &p_bytes) {
	DVector<uint8_t> data;
	data.resize(p_bytes.size());
	{
		// The write access ends with this inner block, before the image below takes the array
		// over.
		DVector<uint8_t>::Write w = data.write();
		for (size_t i = 0; i < p_bytes.size(); i++)
			w[i] = p_bytes[i];
	}
	return Image(p_w, p_h, 0, p_format, data);
}

// A 4x4 BC1 block: two colours and a 2-bit index per texel; BC3 adds an
// 8-byte alpha block in front; BC4 and BC5 are one and two alpha-like blocks.
const std::vector<uint8_t> GLES2_TEX_BC1 = { 0x00, 0xF8, 0x1F, 0x00, 0x1B, 0xE4, 0x1B, 0xE4 };
const std::vector<uint8_t> GLES2_TEX_BC3 = { 0xFF, 0x00, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x00, 0xF8, 0x1F, 0x00, 0x1B, 0xE4, 0x1B, 0xE4 };
const std::vector<uint8_t> GLES2_TEX_BC4 = { 0xF0, 0x10, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24 };

TEST_F(GLES2TextureTest, EveryUncompressedFormatReachesGLAsTheConvertedImage) {
	// Indexed images carry their palette after the indices.
	std::vector<uint8_t> indexed_bytes = { 0, 1, 2, 1 };
	// The palette bytes follow i * 7, cut to 8 bits. Index 1 reads bytes 3 to 5, which are 21, 28
	// and 35, and index 2 reads 42, 49 and 56. These are the triples in the expected row of the
	// table below.
	for (int i = 0; i < 256 * 3; i++)
		indexed_bytes.push_back(uint8_t(i * 7));
	Image indexed = gles2_tex_image(2, 2, Image::FORMAT_INDEXED, indexed_bytes);
	std::vector<uint8_t> indexed_alpha_bytes = { 3, 1, 0, 2 };
	for (int i = 0; i < 256 * 4; i++)
		indexed_alpha_bytes.push_back(uint8_t(i * 5 + 1));
	Image indexed_alpha = gles2_tex_image(2, 2, Image::FORMAT_INDEXED_ALPHA, indexed_alpha_bytes);
	// Three bytes per texel, twelve in all. The expected pixels are not written out but taken from
	// Image::converted, as the test is about what reaches GL and not about the colour formula.
	Image yuv = gles2_tex_image(2, 2, Image::FORMAT_YUV_444, { 100, 90, 160, 30, 128, 128, 200, 60, 70, 235, 128, 128 });

	struct Row {
		const char *name;
		Image image;
		GLenum read_format;
		GLint internal_format;
		std::vector<uint8_t> expected;
	};
	// Formats that GL takes directly list their own bytes as expected. The others expect the
	// converted image: intensity becomes RGBA, and an indexed image becomes RGB or RGBA depending
	// on its palette.
	const Row rows[] = {
		{ "grayscale", gles2_tex_image(2, 2, Image::FORMAT_GRAYSCALE, { 10, 20, 30, 40 }), GL_LUMINANCE, GL_LUMINANCE, { 10, 20, 30, 40 } },
		{ "grayscale alpha", gles2_tex_image(2, 2, Image::FORMAT_GRAYSCALE_ALPHA, { 10, 255, 20, 128, 30, 0, 40, 64 }), GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, { 10, 255, 20, 128, 30, 0, 40, 64 } },
		{ "rgb", gles2_tex_image(2, 2, Image::FORMAT_RGB, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252 }), GL_RGB, GL_RGB, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252 } },
		{ "rgba", gles2_tex_image(2, 2, Image::FORMAT_RGBA, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }), GL_RGBA, GL_RGBA, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
		{ "intensity", gles2_tex_image(2, 2, Image::FORMAT_INTENSITY, { 10, 20, 30, 40 }), GL_RGBA, GL_RGBA, gles2_tex_bytes(gles2_tex_image(2, 2, Image::FORMAT_INTENSITY, { 10, 20, 30, 40 }).converted(Image::FORMAT_RGBA)) },
		{ "indexed", indexed, GL_RGB, GL_RGB, { 0, 7, 14, 21, 28, 35, 42, 49, 56, 21, 28, 35 } },
		{ "indexed alpha", indexed_alpha, GL_RGBA, GL_RGBA, gles2_tex_bytes(indexed_alpha.converted(Image::FORMAT_RGBA)) },
		{ "yuv 444", yuv, GL_RGB, GL_RGB, gles2_tex_bytes(yuv.converted(Image::FORMAT_RGB)) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Without flags there is no scaling to a power of two and no change of colour space, so
		// level 0 can be compared byte for byte.
		RID tex = make_texture(row.image, 0);
		EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
		EXPECT_EQ(read_level(tex, row.read_format), row.expected);
		GLint internal = level_param(tex, 0, GL_TEXTURE_INTERNAL_FORMAT);
		// Mesa names the sized form of an unsized request.
		const GLint sized[][2] = { { GL_LUMINANCE, GL_LUMINANCE8 }, { GL_LUMINANCE_ALPHA, GL_LUMINANCE8_ALPHA8 }, { GL_RGB, GL_RGB8 }, { GL_RGBA, GL_RGBA8 } };
		// The sized name is accepted only for the format that was asked for. If RGB was requested,
		// GL_RGB and GL_RGB8 pass, but GL_RGBA8 still fails.
		GLint expected_internal = row.internal_format;
		for (const auto &pair : sized) {
			if (pair[0] == row.internal_format && internal == pair[1])
				expected_internal = pair[1];
		}
		EXPECT_EQ(internal, expected_internal);
		// Counts the bytes after conversion: the intensity image comes in with 4 bytes and is
		// counted as 16.
		EXPECT_EQ(record(tex)->total_data_size, int(row.expected.size()));
		rasterizer->free(tex);
	}
	EXPECT_EQ(rasterizer->get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 0);
}

TEST_F(GLES2TextureTest, LinearIsAnSRGBFormatOrLinearisedPixels) {
	Image rgb = gles2_tex_image(2, 1, Image::FORMAT_RGB, { 0, 64, 128, 188, 255, 30 });
	RID tex = make_texture(rgb, VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR);
	EXPECT_EQ(level_param(tex, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_SRGB);
	// The bytes are stored unchanged, because an sRGB format leaves the conversion to GL when the
	// texture is sampled.
	EXPECT_EQ(read_level(tex, GL_RGB), gles2_tex_bytes(rgb));

	// Without sRGB textures the driver has to convert the pixels itself before the upload.
	rasterizer->srgb_supported = false;
	RID lin = make_texture(rgb, VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR);
	Image expected = rgb;
	expected.srgb_to_linear();
	// Guards the next check: if the conversion left these bytes as they were, an upload that
	// skipped it would pass as well.
	EXPECT_NE(gles2_tex_bytes(expected), gles2_tex_bytes(rgb));
	// GL gets the linear pixels, while the kept copy has to stay as the caller gave it. A reload
	// uploads from that copy and would otherwise convert the same pixels twice.
	EXPECT_EQ(read_level(lin, GL_RGB), gles2_tex_bytes(expected));
	// The kept copy is the caller's image, unchanged.
	EXPECT_EQ(gles2_tex_bytes(rasterizer->texture_get_data(lin, VisualServer::CUBEMAP_LEFT)), gles2_tex_bytes(rgb));
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2TextureTest, CompressedFormatsGoToGLAsTheyAreOrExpanded) {
	struct Row {
		const char *name;
		Image::Format format;
		std::vector<uint8_t> block;
		uint32_t flags;
		bool s3tc_srgb;
		GLint internal_format;
		bool compressed;
	};
	// The fourth and fifth rows differ only in the linear flag. Without sRGB S3TC, a linear BC1
	// texture is expanded and stored as sRGB pixels, while one that needs no conversion still goes
	// to GL in compressed form.
	const Row rows[] = {
		{ "bc1", Image::FORMAT_BC1, GLES2_TEX_BC1, 0, true, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, true },
		{ "bc1 linear", Image::FORMAT_BC1, GLES2_TEX_BC1, VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, true },
		{ "bc3", Image::FORMAT_BC3, GLES2_TEX_BC3, 0, true, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, true },
		{ "bc1 linear without srgb s3tc", Image::FORMAT_BC1, GLES2_TEX_BC1, VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR, false, GL_SRGB_ALPHA, false },
		{ "bc1 without srgb s3tc, not linear", Image::FORMAT_BC1, GLES2_TEX_BC1, 0, false, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, true },
		{ "bc4", Image::FORMAT_BC4, GLES2_TEX_BC4, 0, true, 0x8C70, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Set anew for every row before the upload, which reads it; a value left from the previous
		// row would choose the wrong path.
		rasterizer->s3tc_srgb_supported = row.s3tc_srgb;
		Image image = gles2_tex_image(4, 4, row.format, row.block);
		RID tex = make_texture(image, row.flags);
		EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
		EXPECT_EQ(record(tex)->compressed, row.compressed);
		EXPECT_EQ(level_param(tex, 0, GL_TEXTURE_INTERNAL_FORMAT), row.internal_format);
		// A compressed texture must come back as exactly the block that was passed in. An expanded
		// one is compared with Image's own decompression, 4 x 4 texels of 4 bytes.
		if (row.compressed)
			EXPECT_EQ(read_level(tex, 0), row.block);
		else
			EXPECT_EQ(read_level(tex, GL_RGBA), gles2_tex_bytes(image.decompressed()));
		rasterizer->free(tex);
	}
}

TEST_F(GLES2TextureTest, CompressedDataNothingCanExpandIsRefused) {
	// No GL here takes ATC, and nothing expands it: the texels must not be
	// handed to GL as if they were RGB pixels.
	Image atc = gles2_tex_image(4, 4, Image::FORMAT_ATC, GLES2_TEX_BC1);
	RID tex = rasterizer->texture_create();
	// Allocation accepts the format; the refusal comes with the data, when the driver finds that
	// it can neither pass it on nor expand it.
	rasterizer->texture_allocate(tex, 4, 4, Image::FORMAT_ATC, 0);
	OutputCapture capture;
	rasterizer->texture_set_data(tex, atc, VisualServer::CUBEMAP_LEFT);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !expanded ' is true. returned: Image()" });
	// A width of 0 means that GL never received storage for level 0, so the refusal came before
	// the upload.
	EXPECT_EQ(level_param(tex, 0, GL_TEXTURE_WIDTH), 0);
	EXPECT_EQ(rasterizer->get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 0);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2TextureTest, CustomFormatAndFormatMismatchAreRefused) {
	RID tex = rasterizer->texture_create();
	rasterizer->texture_allocate(tex, 2, 2, Image::FORMAT_GRAYSCALE, 0);
	// An empty image reports the grayscale format. The texture is allocated with the same one, so
	// that Image() passes the format check and reaches the check for emptiness.
	ASSERT_EQ(Image().get_format(), Image::FORMAT_GRAYSCALE);
	OutputCapture capture;
	rasterizer->texture_set_data(tex, gles2_tex_image(2, 2, Image::FORMAT_RGBA, std::vector<uint8_t>(16, 9)), VisualServer::CUBEMAP_LEFT);
	rasterizer->texture_set_data(tex, Image(), VisualServer::CUBEMAP_LEFT);
	// Sides run from 0 to 5, so 6 is the first value outside. Format and size are right here,
	// which leaves the side as the only reason to refuse.
	rasterizer->texture_set_data(tex, gles2_tex_image(2, 2, Image::FORMAT_GRAYSCALE, std::vector<uint8_t>(4, 9)), VisualServer::CubeMapSide(6));
	std::vector<std::string> expected = {
		"Condition ' texture->format != p_image.get_format() ' is true.",
		"Condition ' p_image.empty() ' is true.",
		"Index int(p_cube_side) out of size (6).",
	};
	EXPECT_EQ(capture.errors(), expected);
	EXPECT_EQ(rasterizer->get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 0);
	EXPECT_EQ(level_param(tex, 0, GL_TEXTURE_WIDTH), 0);

	// The outputs start with values that a refusal must not leave behind, so the zeros and falses
	// below were really written by the call.
	GLenum format = 1, internal = 1;
	int comps = 1;
	bool alpha = true, compressed = true;
	Image out = rasterizer->_get_gl_image_and_format(gles2_tex_image(2, 2, Image::FORMAT_CUSTOM, { 1, 2, 3, 4 }), Image::FORMAT_CUSTOM, 0, format, internal, comps, alpha, compressed);
	EXPECT_TRUE(out.empty());
	EXPECT_EQ(format, 0u);
	EXPECT_FALSE(alpha);
	EXPECT_FALSE(compressed);
	// The three messages checked above and one more for the custom format.
	EXPECT_EQ(capture.errors().size(), 4u);
}

TEST_F(GLES2TextureTest, StorageIsPowerOfTwoOnlyWhereMipmapsNeedIt) {
	struct Row {
		int w, h;
		uint32_t flags;
		int alloc_w, alloc_h;
		GLint wrap;
		GLint min_filter;
		int top_level; // last level GL holds
	};
	const uint32_t MIP = VisualServer::TEXTURE_FLAG_MIPMAPS, REP = VisualServer::TEXTURE_FLAG_REPEAT, FIL = VisualServer::TEXTURE_FLAG_FILTER;
	// In the first row mipmaps round 100 x 60 up to 128 x 64, and seven halvings take 128 down to
	// 1, so level 7 is the last. In the second row the size stays as it is, and repeat gives way
	// to clamping, because OpenGL ES 2 cannot repeat textures whose sides are not powers of two.
	// The last two rows show that a power of two size repeats only when asked to.
	const Row rows[] = {
		{ 100, 60, MIP | REP | FIL, 128, 64, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, 7 },
		{ 100, 60, REP | FIL, 100, 60, GL_CLAMP_TO_EDGE, GL_LINEAR, 0 },
		{ 128, 64, REP, 128, 64, GL_REPEAT, GL_NEAREST, 0 },
		{ 128, 64, 0, 128, 64, GL_CLAMP_TO_EDGE, GL_NEAREST, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.w << "x" << row.h << " flags " << row.flags);
		Image image(row.w, row.h, false, Image::FORMAT_RGB);
		RID tex = make_texture(image, row.flags);
		EXPECT_EQ(record(tex)->alloc_width, row.alloc_w);
		EXPECT_EQ(record(tex)->alloc_height, row.alloc_h);
		EXPECT_EQ(level_param(tex, 0, GL_TEXTURE_WIDTH), row.alloc_w);
		EXPECT_EQ(level_param(tex, 0, GL_TEXTURE_HEIGHT), row.alloc_h);
		// With mipmaps the last level must be one texel wide, which shows that the chain was built
		// to its end. Without them this asks for level 0 again.
		EXPECT_EQ(level_param(tex, row.top_level, GL_TEXTURE_WIDTH), row.top_level ? 1 : row.alloc_w);
		EXPECT_EQ(tex_param(tex, GL_TEXTURE_WRAP_S), row.wrap);
		EXPECT_EQ(tex_param(tex, GL_TEXTURE_WRAP_T), row.wrap);
		EXPECT_EQ(tex_param(tex, GL_TEXTURE_MIN_FILTER), row.min_filter);
		EXPECT_EQ(tex_param(tex, GL_TEXTURE_MAG_FILTER), (row.flags & FIL) ? GL_LINEAR : GL_NEAREST);
		// Callers still see the size they asked for; rounding up affects only the storage.
		EXPECT_EQ(rasterizer->texture_get_width(tex), uint32_t(row.w));
		EXPECT_EQ(rasterizer->texture_get_height(tex), uint32_t(row.h));
		EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
		rasterizer->free(tex);
	}
}

TEST_F(GLES2TextureTest, StorageBeyondTheGLLimitIsRefusedAtAllocation) {
	// GL would refuse the upload and leave no storage while the texture
	// counted its bytes; the driver says so up front instead.
	const int max = rasterizer->max_texture_size;
	// All sizes in the table derive from the limit, so a limit of 0 would make the rows
	// meaningless.
	ASSERT_GT(max, 0);
	struct Row {
		int w, h;
		uint32_t flags;
		bool accepted;
	};
	// The limit applies to the size after rounding, not to the one asked for. With a limit of
	// 4096, 2049 with mipmaps becomes 4096 and fits, while 4097 becomes 8192 and does not.
	const Row rows[] = {
		{ max, 1, 0, true },
		{ max + 1, 1, 0, false },
		{ max / 2 + 1, 1, VisualServer::TEXTURE_FLAG_MIPMAPS, true }, // scaled to max
		{ max + 1, 1, VisualServer::TEXTURE_FLAG_MIPMAPS, false }, // scaled to 2 max
		{ 1, max + 1, 0, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.w << "x" << row.h);
		RID tex = rasterizer->texture_create();
		OutputCapture capture;
		// No data is uploaded. The refusal has to show in the active flag straight after
		// allocation, with one message.
		rasterizer->texture_allocate(tex, row.w, row.h, Image::FORMAT_GRAYSCALE, row.flags);
		EXPECT_EQ(record(tex)->active, row.accepted);
		EXPECT_EQ(capture.errors().size(), row.accepted ? 0u : 1u);
		rasterizer->free(tex);
	}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2TextureTest, FastFilterAndAnisotropyFollowSettingsAndFlags) {
	// Set before the texture is made; it trades the blend between two mipmap levels for the nearer
	// level.
	rasterizer->use_fast_texture_filter = true;
	Image image(16, 16, false, Image::FORMAT_RGBA);
	RID tex = make_texture(image, VisualServer::TEXTURE_FLAG_MIPMAPS | VisualServer::TEXTURE_FLAG_ANISOTROPIC_FILTER);
	EXPECT_EQ(tex_param(tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
	GLfloat aniso = 0;
	glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
	EXPECT_EQ(aniso, 4.0f);

	// Flags take effect at once, without data; the cube bit stays.
	rasterizer->texture_set_flags(tex, VisualServer::TEXTURE_FLAG_FILTER | VisualServer::TEXTURE_FLAG_CUBEMAP);
	EXPECT_EQ(rasterizer->texture_get_flags(tex), uint32_t(VisualServer::TEXTURE_FLAG_FILTER));
	EXPECT_EQ(tex_param(tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
	// Anisotropy is stored with the GL texture, so dropping the flag has to write 1, GL's value
	// for none. Leaving the parameter alone would keep the 4 from before.
	glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
	EXPECT_EQ(aniso, 1.0f);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2TextureTest, CompressedWithoutLevelsIsFilteredWithoutMipmaps) {
	Image image = gles2_tex_image(4, 4, Image::FORMAT_BC1, GLES2_TEX_BC1);
	// The image brings one level only, and the driver does not generate more from compressed data.
	// With a mipmap filter GL would treat the texture as incomplete and sample it as black, so the
	// flag is ignored for filtering.
	RID tex = make_texture(image, VisualServer::TEXTURE_FLAG_MIPMAPS | VisualServer::TEXTURE_FLAG_FILTER | VisualServer::TEXTURE_FLAG_REPEAT);
	EXPECT_TRUE(record(tex)->ignore_mipmaps);
	EXPECT_EQ(tex_param(tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
	// Repeat still applies, as 4 x 4 is a power of two; only the mipmap flag is dropped.
	EXPECT_EQ(tex_param(tex, GL_TEXTURE_WRAP_S), GL_REPEAT);
	EXPECT_EQ(level_param(tex, 1, GL_TEXTURE_WIDTH), 0);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2TextureTest, CubeFacesLandOnTheirGLFacesAndNeverRepeat) {
	RID tex = rasterizer->texture_create();
	rasterizer->texture_allocate(tex, 2, 2, Image::FORMAT_RGB, VisualServer::TEXTURE_FLAG_CUBEMAP | VisualServer::TEXTURE_FLAG_REPEAT);
	EXPECT_EQ(record(tex)->target, GLenum(GL_TEXTURE_CUBE_MAP));
	// Indexed by the engine's side number. The engine has the negative side of each axis first and
	// GL the positive one, so adding the side to GL's first face would swap every pair.
	const GLenum faces[6] = { GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Z };
	for (int side = 0; side < 6; side++) {
		SCOPED_TRACE(side);
		// Each face gets one value of its own, from 1 to 201 in steps of 40, so data that lands on
		// the wrong face cannot match.
		Image face = gles2_tex_image(2, 2, Image::FORMAT_RGB, std::vector<uint8_t>(12, uint8_t(side * 40 + 1)));
		rasterizer->texture_set_data(tex, face, VisualServer::CubeMapSide(side));
		EXPECT_EQ(RasterizerGLES2::_cube_side_enum(VisualServer::CubeMapSide(side)), faces[side]);
		EXPECT_EQ(read_level(tex, GL_RGB, faces[side]), std::vector<uint8_t>(12, uint8_t(side * 40 + 1)));
		EXPECT_EQ(gles2_tex_bytes(rasterizer->texture_get_data(tex, VisualServer::CubeMapSide(side))), gles2_tex_bytes(face));
	}
	// Repeat was requested and the size would allow it, so the clamping comes from the texture
	// being a cube map.
	EXPECT_EQ(tex_param(tex, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
	// Each upload replaces the texture's share: the last side's bytes.
	EXPECT_EQ(rasterizer->get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 12);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2TextureTest, VideoSurfacesGetStorageAtOnceAndKeepNothing) {
	RID tex = rasterizer->texture_create();
	// The mipmap flag is passed along to show that it is dropped: only the video flag is left
	// afterwards.
	rasterizer->texture_allocate(tex, 4, 2, Image::FORMAT_RGBA, VisualServer::TEXTURE_FLAG_VIDEO_SURFACE | VisualServer::TEXTURE_FLAG_MIPMAPS);
	EXPECT_EQ(rasterizer->texture_get_flags(tex), uint32_t(VisualServer::TEXTURE_FLAG_VIDEO_SURFACE));
	// No data has been set so far, so this width comes from the allocation alone.
	EXPECT_EQ(level_param(tex, 0, GL_TEXTURE_WIDTH), 4);
	std::vector<uint8_t> texels(32);
	for (size_t i = 0; i < texels.size(); i++)
		texels[i] = uint8_t(i * 3 + 100); // alpha bytes blended
	rasterizer->texture_set_data(tex, gles2_tex_image(4, 2, Image::FORMAT_RGBA, texels), VisualServer::CUBEMAP_LEFT);
	EXPECT_EQ(read_level(tex, GL_RGBA), texels);
	// The alpha bytes lie between 109 and 193, which would count as blended in an ordinary
	// texture. For a video surface the upload does not look at them.
	EXPECT_FALSE(rasterizer->texture_has_alpha(tex));
	OutputCapture capture;
	// An empty answer without a message: having no copy is the normal state of a video surface and
	// not an error by the caller.
	EXPECT_TRUE(rasterizer->texture_get_data(tex, VisualServer::CUBEMAP_LEFT).empty());
	EXPECT_EQ(capture.text(), "");
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2TextureTest, ReadBackAndAlphaFollowWhatWasUploaded) {
	RID tex = rasterizer->texture_create();
	rasterizer->texture_allocate(tex, 2, 1, Image::FORMAT_RGBA, 0);
	{
		OutputCapture capture;
		// Here the empty answer comes with an error, because the texture was allocated but nothing
		// was ever uploaded to it.
		EXPECT_TRUE(rasterizer->texture_get_data(tex, VisualServer::CUBEMAP_LEFT).empty());
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' texture->data_size == 0 ' is true. returned: Image()" });
	}
	// Alpha is only 255 or 0, fully opaque or fully cut out, which does not count as having alpha.
	// One value in between, such as the 128 in the next image, does.
	Image opaque_or_cut = gles2_tex_image(2, 1, Image::FORMAT_RGBA, { 1, 2, 3, 255, 4, 5, 6, 0 });
	rasterizer->texture_set_data(tex, opaque_or_cut, VisualServer::CUBEMAP_LEFT);
	EXPECT_FALSE(rasterizer->texture_has_alpha(tex));
	Image blended = gles2_tex_image(2, 1, Image::FORMAT_RGBA, { 1, 2, 3, 128, 4, 5, 6, 255 });
	rasterizer->texture_set_data(tex, blended, VisualServer::CUBEMAP_LEFT);
	EXPECT_TRUE(rasterizer->texture_has_alpha(tex));
	// Uploading again does not clear it; allocating does.
	rasterizer->texture_set_data(tex, opaque_or_cut, VisualServer::CUBEMAP_LEFT);
	EXPECT_TRUE(rasterizer->texture_has_alpha(tex));
	// 2 x 1 texels of 4 bytes make 8 after three uploads, as each upload replaces the previous
	// share.
	EXPECT_EQ(rasterizer->get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 8);
	EXPECT_EQ(gles2_tex_bytes(rasterizer->texture_get_data(tex, VisualServer::CUBEMAP_LEFT)), gles2_tex_bytes(opaque_or_cut));
	rasterizer->texture_allocate(tex, 2, 1, Image::FORMAT_RGBA, 0);
	EXPECT_FALSE(rasterizer->texture_has_alpha(tex));

	// With copies switched off the upload still works, but reading back gives an empty image
	// without a message.
	rasterizer->keep_copies = false;
	RID unkept = make_texture(blended, 0);
	OutputCapture capture;
	EXPECT_TRUE(rasterizer->texture_get_data(unkept, VisualServer::CUBEMAP_LEFT).empty());
	EXPECT_EQ(capture.text(), "");
}

TEST_F(GLES2TextureTest, SizeOverrideChangesOnlyTheLogicalSize) {
	RID tex = make_texture(Image(8, 8, false, Image::FORMAT_RGB), 0);
	struct Row {
		int w, h;
		bool accepted;
	};
	// Both sides must lie within 1 to 16384. Each refused row has one good side, so a check that
	// came after storing the first value would be caught.
	const Row rows[] = { { 16384, 3, true }, { 0, 3, false }, { 16385, 3, false }, { 5, 0, false }, { 5, 16385, false }, { 1, 1, true } };
	// Carries the last accepted size across the rows. After 16384 x 3 the refused 5 x 0 must leave
	// the width at 16384 and not at 5.
	uint32_t w = 8, h = 8;
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.w << "x" << row.h);
		OutputCapture capture;
		rasterizer->texture_set_size_override(tex, row.w, row.h);
		if (row.accepted) {
			w = row.w;
			h = row.h;
		}
		EXPECT_EQ(capture.errors().size(), row.accepted ? 0u : 1u);
		EXPECT_EQ(rasterizer->texture_get_width(tex), w);
		EXPECT_EQ(rasterizer->texture_get_height(tex), h);
		// The storage keeps its 8 texels, since the override changes only what the size getters
		// report.
		EXPECT_EQ(record(tex)->alloc_width, 8);
	}
}

TEST_F(GLES2TextureTest, GettersOfAnUnknownRIDReportAndReturnNeutralValues) {
	// A live RID from another owner: it is valid in itself but finds no texture record.
	RID not_a_texture = rasterizer->canvas_light_occluder_create();
	OutputCapture capture;
	// Seven getters are called in all, and each adds two messages, which makes the fourteen
	// counted at the end.
	EXPECT_EQ(rasterizer->texture_get_flags(not_a_texture), 0u);
	EXPECT_EQ(rasterizer->texture_get_format(not_a_texture), Image::FORMAT_GRAYSCALE);
	EXPECT_EQ(rasterizer->texture_get_width(not_a_texture), 0u);
	EXPECT_EQ(rasterizer->texture_get_height(not_a_texture), 0u);
	EXPECT_FALSE(rasterizer->texture_has_alpha(not_a_texture));
	EXPECT_EQ(rasterizer->_texture_get_name(not_a_texture), 0u);
	EXPECT_TRUE(rasterizer->texture_get_data(not_a_texture, VisualServer::CUBEMAP_LEFT).empty());
	// Each reports the failed lookup and then its own check.
	EXPECT_EQ(capture.errors().size(), 14u);
}

// Turns on reload hooks for the driver under test, which the other texture tests leave as the base
// fixture has them.
class GLES2TextureHookTest : public RasterizerGLES2Test {
protected:
	bool use_reload_hooks() const override { return true; }
};

TEST_F(GLES2TextureHookTest, AHookWithAnOwnerReplacesTheKeptCopies) {
	Image image(2, 2, false, Image::FORMAT_RGB);
	RID tex = rasterizer->texture_create();
	rasterizer->texture_allocate(tex, 2, 2, Image::FORMAT_RGB, 0);
	rasterizer->texture_set_data(tex, image, VisualServer::CUBEMAP_LEFT);

	// With owner 0 the function name is stored, but there is no object to call. The kept copy must
	// stay, or the contents could not be restored after a lost context.
	rasterizer->texture_set_reload_hook(tex, 0, "_reload");
	EXPECT_EQ(rasterizer->texture_owner.get(tex)->reloader_func, StringName("_reload"));
	EXPECT_FALSE(rasterizer->texture_get_data(tex, VisualServer::CUBEMAP_LEFT).empty());

	// Any owner other than 0 drops the existing copy at once. The 42 stands for no real object,
	// which does not matter here because nothing is reloaded.
	rasterizer->texture_set_reload_hook(tex, 42, "_reload");
	EXPECT_TRUE(rasterizer->texture_get_data(tex, VisualServer::CUBEMAP_LEFT).empty());
	// The hook also governs later uploads: the new data goes to GL, and no copy of it is kept.
	rasterizer->texture_set_data(tex, image, VisualServer::CUBEMAP_LEFT);
	EXPECT_TRUE(rasterizer->texture_get_data(tex, VisualServer::CUBEMAP_LEFT).empty());
}

} // namespace
