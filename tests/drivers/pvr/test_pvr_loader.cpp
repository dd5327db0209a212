/*************************************************************************/
/*  test_pvr_loader.cpp                                                  */
/*************************************************************************/
// PVR files written here byte by byte: the pixel-type table, texture flags,
// the "flip: " line and the refusals.
#include "drivers/pvr/texture_loader_pvr.h"

#include "core/resource.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Last result of the loader's texture hook: the image it passed, the texture flags, and how many
// textures were asked for. The hook stores them here so a test can inspect them after load()
// returns. SetUp clears all three before a test, but not between the cases of one loop.
Image pvr_test_image;
uint32_t pvr_test_flags = 0;
int pvr_test_made = 0;

// Stands in for the real texture constructor. It hands back a plain Resource, so a successful load
// gives a valid reference, while a load that is refused earlier leaves the counter untouched.
RES pvr_test_maker(const Image &p_image, uint32_t p_flags) {
	pvr_test_image = p_image;
	pvr_test_flags = p_flags;
	pvr_test_made++;
	return RES(memnew(Resource));
}

// Builds a 52-byte header: eleven little-endian words (44 bytes), the four tag bytes, then a last
// word of value 1. The p_hsize argument fills just the first field and does not change the real
// length, so a wrong size can be claimed in an otherwise well-formed header.
std::vector<uint8_t> pvr_header(uint32_t p_hsize, uint32_t p_width, uint32_t p_height, uint32_t p_mipmaps, uint32_t p_flags, uint32_t p_surface, const char *p_tag = "PVR!") {
	// Height comes before width in the file, the reverse of the parameter order.
	const uint32_t words[11] = { p_hsize, p_height, p_width, p_mipmaps, p_flags, p_surface, 32, 0, 0, 0, 0 };
	std::vector<uint8_t> out;
	for (uint32_t w : words)
		for (int i = 0; i < 4; i++)
			out.push_back(uint8_t(w >> (8 * i)));
	for (int i = 0; i < 4; i++)
		out.push_back(uint8_t(p_tag[i]));
	for (int i = 0; i < 4; i++)
		out.push_back(i == 0 ? 1 : 0);
	return out;
}

// Gives each test an empty scratch directory and routes ResourceFormatPVR::texture_maker to the
// recorder above. The hook is static, so TearDown must put it back to null or it would stay in
// place for later tests in the same process.
class PVRLoaderTest : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;
	void SetUp() override {
		ASSERT_TRUE(scratch.make("varlo_pvr_"));
		dir = scratch.path();
		ResourceFormatPVR::texture_maker = pvr_test_maker;
		pvr_test_image = Image();
		pvr_test_flags = 0;
		pvr_test_made = 0;
	}
	void TearDown() override {
		ResourceFormatPVR::texture_maker = nullptr;
		ASSERT_TRUE(scratch.remove());
	}
	// Writes the header followed by p_data_bytes of pattern, where byte i is i * 13 modulo 256.
	// The byte count is separate from the surface size in the header, so the two can be made to
	// disagree. The same file name is reused; "wb" truncates it, so nothing of a longer earlier
	// case remains.
	std::string write(const std::vector<uint8_t> &p_header, size_t p_data_bytes) {
		std::string path = dir + "/t.pvr";
		FILE *f = fopen(path.c_str(), "wb");
		EXPECT_NE(f, nullptr);
		fwrite(p_header.data(), 1, p_header.size(), f);
		for (size_t i = 0; i < p_data_bytes; i++)
			fputc(int(i * 13 & 0xff), f);
		fclose(f);
		return path;
	}
};

TEST_F(PVRLoaderTest, PixelTypesGiveTheirFormats) {
	struct Case {
		uint32_t flags;
		Image::Format format;
	};
	// The pixel type sits in the low bits, and 0x8000 is a separate flag that picks the alpha
	// variant: 25 gives PVRTC4 and 25 | 0x8000 gives PVRTC4_ALPHA. Several types share one format,
	// such as 32 and 129 for BC1.
	const Case cases[] = {
		{ 4, Image::FORMAT_RGB },
		{ 21, Image::FORMAT_RGB },
		{ 5, Image::FORMAT_RGBA },
		{ 18, Image::FORMAT_RGBA },
		{ 12, Image::FORMAT_PVRTC2 },
		{ 24 | 0x8000, Image::FORMAT_PVRTC2_ALPHA },
		{ 13, Image::FORMAT_PVRTC4 },
		{ 25, Image::FORMAT_PVRTC4 },
		{ 25 | 0x8000, Image::FORMAT_PVRTC4_ALPHA },
		{ 22, Image::FORMAT_GRAYSCALE },
		{ 23, Image::FORMAT_GRAYSCALE_ALPHA },
		{ 32, Image::FORMAT_BC1 },
		{ 129, Image::FORMAT_BC1 },
		{ 34, Image::FORMAT_BC2 },
		{ 131, Image::FORMAT_BC2 },
		{ 36, Image::FORMAT_BC3 },
		{ 132, Image::FORMAT_BC3 },
		{ 54, Image::FORMAT_ETC },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.flags);
		// The surface size comes from Image itself, so the data fits exactly; 16x16 RGB without
		// mipmaps takes 768 bytes.
		const int size = Image::get_image_data_size(16, 16, c.format, 0);
		std::string path = write(pvr_header(52, 16, 16, 0, c.flags, size), size);
		ResourceFormatPVR loader;
		OutputCapture cap;
		ASSERT_TRUE(loader.load(path.c_str()).is_valid());
		EXPECT_EQ(cap.text(), "flip: 0\n");
		EXPECT_EQ(pvr_test_image.get_format(), c.format);
		EXPECT_EQ(pvr_test_image.get_width(), 16);
		EXPECT_EQ(pvr_test_image.get_height(), 16);
		DVector<uint8_t> d = pvr_test_image.get_data();
		ASSERT_EQ(d.size(), size);
		// The last byte shows that reading began right after the header and ran to the end. For
		// 768 bytes it is 767 * 13 = 9971, which is 243 modulo 256; data shifted by one byte would
		// differ.
		EXPECT_EQ(d[size - 1], uint8_t((size - 1) * 13));
	}
}

TEST_F(PVRLoaderTest, FlagsFollowMipmapsAndFlipIsPrinted) {
	struct Case {
		uint32_t mipmaps;
		uint32_t flags;
		uint32_t tex_flags;
		const char *line;
	};
	// Bit 0 of the texture flags is set when the file has mipmaps, turning 6 into 7. The flip bit
	// 0x10000 is printed as its raw value, 65536, and leaves the texture flags at 6.
	const Case cases[] = {
		{ 0, 5, 6, "flip: 0\n" },
		{ 4, 5, 7, "flip: 0\n" },
		{ 0, 5 | 0x10000, 6, "flip: 65536\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		// The mipmap count excludes the base level: 4 means 8x8, 4x4, 2x2 and 1x1 after the 16x16
		// one, so 1024 + 340 = 1364 bytes.
		const int size = Image::get_image_data_size(16, 16, Image::FORMAT_RGBA, c.mipmaps);
		std::string path = write(pvr_header(52, 16, 16, c.mipmaps, c.flags, size), size);
		ResourceFormatPVR loader;
		OutputCapture cap;
		ASSERT_TRUE(loader.load(path.c_str()).is_valid());
		EXPECT_EQ(cap.text(), c.line);
		EXPECT_EQ(pvr_test_flags, c.tex_flags);
		EXPECT_EQ(pvr_test_image.get_mipmaps(), int(c.mipmaps));
	}
}

TEST_F(PVRLoaderTest, MalformedFilesAreRefusedWithOneReport) {
	struct Case {
		const char *name;
		std::vector<uint8_t> header;
		size_t data_bytes;
		const char *error;
	};
	// Apart from the field under test, the values describe a valid 16x16 RGBA file of 16 * 16 * 4
	// = 1024 bytes, so the expected report can come from that one fault.
	const Case cases[] = {
		{ "old header size", pvr_header(44, 16, 16, 0, 5, 1024), 1024, "Condition ' hsize!=52 ' is true. returned: RES()" },
		{ "bad tag", pvr_header(52, 16, 16, 0, 5, 1024, "PVR?"), 1024, "Condition ' String((char*)pvrid)!=\"PVR!\" ' is true. returned: RES()" },
		{ "empty surface", pvr_header(52, 16, 16, 0, 5, 0), 0, "Condition ' data.size()==0 ' is true. returned: RES()" },
		// A 4 GB surface in a short file fails as the read would, and
		// nothing of that size is allocated first.
		{ "huge surface", pvr_header(52, 16, 16, 0, 5, 0xffffffff), 1024, "Condition ' err!=OK ' is true. returned: RES()" },
		{ "short surface", pvr_header(52, 16, 16, 0, 5, 1024), 1023, "Condition ' err!=OK ' is true. returned: RES()" },
		{ "unlisted type", pvr_header(52, 16, 16, 0, 99, 1024), 1024, "Method/Function Failed, returning: RES()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = write(c.header, c.data_bytes);
		ResourceFormatPVR loader;
		OutputCapture cap;
		EXPECT_TRUE(loader.load(path.c_str()).is_null());
		// The counter is not reset between cases, so zero here also covers the cases before.
		EXPECT_EQ(pvr_test_made, 0);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
	}

	// Data that does not fit the image's size is judged by the image: the
	// "flip: " line, then the image's own report and the loader's.
	std::string path = write(pvr_header(52, 16, 16, 0, 5, 1000), 1000);
	// The 1000 bytes agree with the header's surface size, so the read succeeds and the fault
	// shows up later, against the 1024 bytes the image needs. Only the last report is compared,
	// since the image's own wording is not the loader's concern.
	ResourceFormatPVR loader;
	OutputCapture cap;
	EXPECT_TRUE(loader.load(path.c_str()).is_null());
	std::vector<std::string> errors = cap.errors();
	ASSERT_FALSE(errors.empty());
	EXPECT_EQ(errors.back(), "Condition ' image.empty() ' is true. returned: RES()");
}

TEST_F(PVRLoaderTest, EveryTruncationIsRefused) {
	// A PVRTC4 file of 8x8 (32 bytes); cut anywhere short of the end, it is
	// refused and no texture is made.
	std::vector<uint8_t> file = pvr_header(52, 8, 8, 0, 13, 32);
	file.resize(file.size() + 32, 0x42);
	ResourceFormatPVR loader;
	// Lengths 0 to 51 cut the header and 52 to 83 cut the data. One loader serves all of them, so
	// a refusal must not affect the next load.
	for (size_t len = 0; len < file.size(); len++) {
		std::string path = dir + "/cut.pvr";
		FILE *f = fopen(path.c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(file.data(), 1, len, f);
		fclose(f);
		OutputCapture cap;
		ASSERT_TRUE(loader.load(path.c_str()).is_null()) << len;
		ASSERT_EQ(cap.errors().size(), 1u) << len;
	}
	// This must come before the full load below, which raises the counter.
	EXPECT_EQ(pvr_test_made, 0);
	// The uncut bytes load, which shows that the refusals came from the cut and not from the
	// contents. The data is already part of the vector, so no pattern bytes are added.
	std::string path = write(file, 0);
	OutputCapture cap;
	ASSERT_TRUE(loader.load(path.c_str()).is_valid());
	EXPECT_EQ(pvr_test_image.get_format(), Image::FORMAT_PVRTC4);
}

TEST_F(PVRLoaderTest, MissingFileIsReported) {
	ResourceFormatPVR loader;
	OutputCapture cap;
	EXPECT_TRUE(loader.load((dir + "/absent.pvr").c_str()).is_null());
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !f ' is true. returned: RES()" });
}

TEST_F(PVRLoaderTest, DescribesItsFilesAndInstallsHooks) {
	// Loaders built by earlier tests may have left these hooks set, so they are cleared first;
	// otherwise the checks would pass even if the constructor installed nothing.
	Image::_image_decompress_pvrtc = nullptr;
	Image::_image_compress_pvrtc2_func = nullptr;
	Image::_image_compress_pvrtc4_func = nullptr;
	ResourceFormatPVR loader;
	EXPECT_NE(Image::_image_decompress_pvrtc, nullptr);
	EXPECT_NE(Image::_image_compress_pvrtc4_func, nullptr);
	// Both compression hooks hold the same function, so a request for 2-bit PVRTC goes to the same
	// encoder as one for 4-bit.
	EXPECT_EQ(Image::_image_compress_pvrtc2_func, Image::_image_compress_pvrtc4_func);
	List<String> ext;
	loader.get_recognized_extensions(&ext);
	ASSERT_EQ(ext.size(), 1);
	EXPECT_EQ(ext.front()->get(), "pvr");
	// The type is judged by the extension without regard to case; no such file is created here.
	EXPECT_EQ(loader.get_resource_type("res://x.PVR"), "ImageTexture");
	EXPECT_EQ(loader.get_resource_type("res://x.dds"), "");
	EXPECT_TRUE(loader.handles_type("Texture"));
	EXPECT_FALSE(loader.handles_type("Resource"));
}

} // namespace
