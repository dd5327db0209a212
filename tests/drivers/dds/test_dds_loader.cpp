/*************************************************************************/
/*  test_dds_loader.cpp                                                  */
/*************************************************************************/
// DDS files written here byte by byte: every layout's conversion, the level
// sums, and the refusals, each with its report.
#include "drivers/dds/texture_loader_dds.h"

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

// File-scope state because the maker handed to the loader is a plain function with no user
// pointer. A test that loads twice sees the image of the latest load here, so it must check one
// load before starting the next.
Image dds_test_image;
uint32_t dds_test_flags = 0;
// Counts calls of the maker. Zero after a refused load shows that the loader gave up before it
// built a texture, not merely that it returned null.
int dds_test_made = 0;

// Stands in for the creation of a real texture. It keeps what the loader passed and returns a bare
// Resource, which is enough for load to give back a valid reference.
RES dds_test_maker(const Image &p_image, uint32_t p_flags) {
	dds_test_image = p_image;
	dds_test_flags = p_flags;
	dds_test_made++;
	return RES(memnew(Resource));
}

// The 128-byte header with the given pixel format words; flags CAPS and
// PIXELFORMAT always, plus p_flags.
struct DDSTestHeader {
	// Indexed by 32-bit word, so word n sits at byte 4n of the file. Words the constructor doesn't
	// set stay zero.
	uint32_t words[32] = {};
	// Nothing is checked for consistency here: pitch and mipmap count are stored even when p_flags
	// lacks their bits. Tests rely on this to build headers that contradict themselves.
	DDSTestHeader(uint32_t p_width, uint32_t p_height, uint32_t p_flags, uint32_t p_pitch, uint32_t p_mipmaps,
			uint32_t p_pf_flags, const char *p_fourcc, uint32_t p_bits, uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a) {
		words[0] = 0x20534444;
		// The header's stated size leaves out the magic word before it: 128 - 4 = 124.
		words[1] = 124;
		words[2] = 0x1 | 0x1000 | p_flags;
		words[3] = p_height;
		words[4] = p_width;
		words[5] = p_pitch;
		words[7] = p_mipmaps;
		words[19] = 32;
		words[20] = p_pf_flags;
		// The first letter lands in the lowest byte, so bytes() writes the letters in reading
		// order; "ABCD" becomes 0x44434241. The casts through uint8_t keep a negative char from
		// spilling ones into the higher bytes.
		if (p_fourcc)
			words[21] = uint32_t(uint8_t(p_fourcc[0])) | (uint32_t(uint8_t(p_fourcc[1])) << 8) |
					(uint32_t(uint8_t(p_fourcc[2])) << 16) | (uint32_t(uint8_t(p_fourcc[3])) << 24);
		words[22] = p_bits;
		words[23] = p_r;
		words[24] = p_g;
		words[25] = p_b;
		words[26] = p_a;
	}
	// Shifts rather than copies memory, so the output is little-endian on any host: 32 words give
	// 128 bytes, lowest byte first.
	std::vector<uint8_t> bytes() const {
		std::vector<uint8_t> out;
		for (uint32_t w : words)
			for (int i = 0; i < 4; i++)
				out.push_back(uint8_t(w >> (8 * i)));
		return out;
	}
};

// Swaps the loader's texture maker for the recording one during each test. Tests write a file,
// load it, then compare the recorded image through image_bytes.
class DDSLoaderTest : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;
	void SetUp() override {
		ASSERT_TRUE(scratch.make("varlo_dds_"));
		dir = scratch.path();
		ResourceFormatDDS::texture_maker = dds_test_maker;
		dds_test_image = Image();
		dds_test_flags = 0;
		dds_test_made = 0;
	}
	void TearDown() override {
		// The pointer is static and would outlive this fixture, so later loads in the process
		// would still reach the test's maker.
		ResourceFormatDDS::texture_maker = nullptr;
		ASSERT_TRUE(scratch.remove());
	}
	// Either part may be empty; with both empty the result is a zero-byte file. Opening with "wb"
	// discards earlier contents, so loops can reuse the default name without leftovers from a
	// longer file.
	std::string write(const std::vector<uint8_t> &p_header, const std::vector<uint8_t> &p_data, const char *p_name = "t.dds") {
		std::string path = dir + "/" + p_name;
		FILE *f = fopen(path.c_str(), "wb");
		EXPECT_NE(f, nullptr);
		if (!p_header.empty())
			fwrite(p_header.data(), 1, p_header.size(), f);
		if (!p_data.empty())
			fwrite(p_data.data(), 1, p_data.size(), f);
		fclose(f);
		return path;
	}
	// Copies into a standard vector so that a whole image can be compared, and printed on a
	// mismatch, in one expectation.
	std::vector<uint8_t> image_bytes() const {
		DVector<uint8_t> d = dds_test_image.get_data();
		std::vector<uint8_t> out(d.size());
		for (int i = 0; i < d.size(); i++)
			out[i] = d[i];
		return out;
	}
};

// Two separate words use these bits. The first three belong in p_flags (word 2), the rest in
// p_pf_flags (word 20). Mixing them up goes unnoticed by the compiler: T_ALPHAPIXELS has the same
// value as the CAPS bit in word 2.
enum {
	T_PITCH = 0x8,
	T_MIPMAPCOUNT = 0x20000,
	T_LINEARSIZE = 0x80000,
	T_ALPHAPIXELS = 0x1,
	T_FOURCC = 0x4,
	T_INDEXED = 0x20,
	T_RGB = 0x40,
};

TEST_F(DDSLoaderTest, PlainLayoutsConvertToEngineByteOrder) {
	struct Case {
		const char *name;
		uint32_t pf_flags, bits, r, g, b, a;
		std::vector<uint8_t> pixels; // two pixels as stored
		Image::Format format;
		std::vector<uint8_t> expected;
	};
	// Narrow channels are expected to be shifted up, with the low bits left zero: a full 5-bit
	// value gives 31 << 3 = 248 and a full 6-bit one 63 << 2 = 252, not 255. Alpha differs, since
	// its highest value must come out fully opaque: the single bit gives 255, and two bits give 64
	// for 01 but 255 for 11.
	const Case cases[] = {
		{ "BGRA8", T_RGB | T_ALPHAPIXELS, 32, 0xff0000, 0xff00, 0xff, 0xff000000,
				{ 1, 2, 3, 4, 5, 6, 7, 8 }, Image::FORMAT_RGBA, { 3, 2, 1, 4, 7, 6, 5, 8 } },
		{ "BGR8", T_RGB, 24, 0xff0000, 0xff00, 0xff, 0,
				{ 1, 2, 3, 4, 5, 6 }, Image::FORMAT_RGB, { 3, 2, 1, 6, 5, 4 } },
		{ "RGBA8", T_RGB | T_ALPHAPIXELS, 32, 0xff, 0xff00, 0xff0000, 0xff000000,
				{ 1, 2, 3, 4, 5, 6, 7, 8 }, Image::FORMAT_RGBA, { 1, 2, 3, 4, 5, 6, 7, 8 } },
		{ "RGB8", T_RGB, 24, 0xff, 0xff00, 0xff0000, 0,
				{ 1, 2, 3, 4, 5, 6 }, Image::FORMAT_RGB, { 1, 2, 3, 4, 5, 6 } },
		// 0x801F: blue and alpha; 0x7C00: red without alpha.
		{ "BGR5A1", T_RGB | T_ALPHAPIXELS, 16, 0x7c00, 0x3e0, 0x1f, 0x8000,
				{ 0x1f, 0x80, 0x00, 0x7c }, Image::FORMAT_RGBA, { 0, 0, 248, 255, 248, 0, 0, 0 } },
		// 0xF800 pure red; 0x07E0 pure green.
		{ "BGR565", T_RGB, 16, 0xf800, 0x7e0, 0x1f, 0,
				{ 0x00, 0xf8, 0xe0, 0x07 }, Image::FORMAT_RGB, { 248, 0, 0, 0, 252, 0 } },
		// Alpha bits 01 with red 0x3FF; alpha bits 11 with blue 0x3FF.
		{ "BGR10A2", T_RGB | T_ALPHAPIXELS, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000,
				{ 0x00, 0x00, 0xf0, 0x7f, 0xff, 0x03, 0x00, 0xc0 }, Image::FORMAT_RGBA, { 255, 0, 0, 64, 0, 0, 255, 255 } },
		{ "GRAYSCALE", 0, 8, 0xff, 0xff, 0xff, 0,
				{ 9, 200 }, Image::FORMAT_GRAYSCALE, { 9, 200 } },
		{ "GRAYSCALE_ALPHA", T_ALPHAPIXELS, 16, 0xff, 0xff, 0xff, 0xff00,
				{ 9, 10, 200, 201 }, Image::FORMAT_GRAYSCALE_ALPHA, { 9, 10, 200, 201 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		DDSTestHeader h(2, 1, 0, 0, 0, c.pf_flags, nullptr, c.bits, c.r, c.g, c.b, c.a);
		std::string path = write(h.bytes(), c.pixels);
		ResourceFormatDDS loader;
		OutputCapture cap;
		RES res = loader.load(path.c_str());
		ASSERT_TRUE(res.is_valid());
		EXPECT_TRUE(cap.errors().empty());
		EXPECT_EQ(dds_test_flags, 7u);
		EXPECT_EQ(dds_test_image.get_width(), 2);
		EXPECT_EQ(dds_test_image.get_height(), 1);
		// The image counts the levels after the first, so 0 means the base level alone.
		EXPECT_EQ(dds_test_image.get_mipmaps(), 0);
		EXPECT_EQ(dds_test_image.get_format(), c.format);
		EXPECT_EQ(image_bytes(), c.expected);
	}
}

TEST_F(DDSLoaderTest, CompressedLevelsAreSummedDownToOneByOne) {
	// DXT1 256x256 with 9 levels: 32768 + 8192 + 2048 + 512 + 128 + 32 + 8
	// + 8 + 8 bytes (the levels below 4x4 count one block each).
	const uint32_t total = 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8;
	std::vector<uint8_t> data(total);
	// As 7 is odd, any 256 consecutive bytes are all different. Data read from a slightly wrong
	// offset therefore fails the comparison, which a constant fill would not show.
	for (uint32_t i = 0; i < total; i++)
		data[i] = uint8_t(i * 7);
	DDSTestHeader h(256, 256, T_LINEARSIZE | T_MIPMAPCOUNT, 32768, 9, T_FOURCC, "DXT1", 0, 0, 0, 0, 0);
	std::string path = write(h.bytes(), data);
	ResourceFormatDDS loader;
	ASSERT_TRUE(loader.load(path.c_str()).is_valid());
	EXPECT_EQ(dds_test_image.get_format(), Image::FORMAT_BC1);
	// The header counts the base level and the image doesn't: 9 levels become 8 mipmaps.
	EXPECT_EQ(dds_test_image.get_mipmaps(), 8);
	EXPECT_EQ(image_bytes(), data);

	// Without the mipmap flag the count word is ignored: one level is read.
	DDSTestHeader one(64, 32, T_LINEARSIZE, 2048, 9, T_FOURCC, "DXT5", 0, 0, 0, 0, 0);
	// 64x32 is 16 x 8 blocks of 16 bytes, 2048 in all. If the count of 9 were honoured, the file
	// would be too short and the load would fail.
	std::vector<uint8_t> level(2048, 0x5a);
	path = write(one.bytes(), level, "one.dds");
	ASSERT_TRUE(loader.load(path.c_str()).is_valid());
	EXPECT_EQ(dds_test_image.get_format(), Image::FORMAT_BC3);
	EXPECT_EQ(dds_test_image.get_width(), 64);
	EXPECT_EQ(dds_test_image.get_height(), 32);
	EXPECT_EQ(dds_test_image.get_mipmaps(), 0);
	EXPECT_EQ(image_bytes(), level);
}

TEST_F(DDSLoaderTest, IndexedDataKeepsPaletteAfterIndices) {
	// Palette entries are stored blue, green, red, alpha.
	for (int alpha_case = 0; alpha_case < 2; alpha_case++) {
		SCOPED_TRACE(alpha_case);
		DDSTestHeader h(2, 2, T_PITCH, 2, 0, T_INDEXED, nullptr, 8, 0, 0, 0, 0);
		// In the file the 1024-byte palette comes first and the four indices follow; the image
		// must hold them the other way round.
		std::vector<uint8_t> data(1024 + 4);
		for (int i = 0; i < 256; i++) {
			data[i * 4 + 0] = uint8_t(i);
			data[i * 4 + 1] = uint8_t(i + 1);
			data[i * 4 + 2] = uint8_t(i + 2);
			data[i * 4 + 3] = 255;
		}
		// The header is the same in both passes, so the format has to come from the palette
		// itself: one entry whose alpha isn't 255 is enough to select the format with alpha.
		if (alpha_case)
			data[5 * 4 + 3] = 17;
		data[1024] = 0;
		data[1025] = 5;
		data[1026] = 255;
		data[1027] = 1;
		std::string path = write(h.bytes(), data);
		ResourceFormatDDS loader;
		ASSERT_TRUE(loader.load(path.c_str()).is_valid());
		const int colsize = alpha_case ? 4 : 3;
		EXPECT_EQ(dds_test_image.get_format(), alpha_case ? Image::FORMAT_INDEXED_ALPHA : Image::FORMAT_INDEXED);
		std::vector<uint8_t> bytes = image_bytes();
		// Four indices plus the palette: 4 + 768 = 772 bytes without alpha, 4 + 1024 = 1028 with
		// it.
		ASSERT_EQ(bytes.size(), size_t(4 + 256 * colsize));
		EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{ 0, 5, 255, 1 }));
		// Entry 5 rewritten as red, green, blue (and alpha).
		EXPECT_EQ(bytes[4 + 5 * colsize + 0], 7);
		EXPECT_EQ(bytes[4 + 5 * colsize + 1], 6);
		EXPECT_EQ(bytes[4 + 5 * colsize + 2], 5);
		if (alpha_case) {
			EXPECT_EQ(bytes[4 + 5 * colsize + 3], 17);
		}
	}
}

TEST_F(DDSLoaderTest, MalformedFilesAreRefusedWithOneReport) {
	struct Case {
		const char *name;
		DDSTestHeader header;
		size_t data_bytes;
		const char *error;
	};
	// Data lengths are picked so that the named check is the one that trips. An 8x8 DXT1 level
	// takes 2 x 2 blocks of 8 bytes, 32 in all: the mismatch case supplies all 32 but declares 16,
	// while the short file declares 32 and supplies 31. For the 65536 square, 65536 * 65536 * 4 is
	// 2^34, which is 0 in 32 bits, so a size check alone would let it pass.
	const Case cases[] = {
		{ "bad magic", [] { DDSTestHeader h(4, 4, T_LINEARSIZE, 8, 0, T_FOURCC, "DXT1", 0, 0, 0, 0, 0); h.words[0] = 0; return h; }(),
				8, "Method/Function Failed, returning: RES()" },
		{ "bad header size", [] { DDSTestHeader h(4, 4, T_LINEARSIZE, 8, 0, T_FOURCC, "DXT1", 0, 0, 0, 0, 0); h.words[1] = 120; return h; }(),
				8, "Method/Function Failed, returning: RES()" },
		{ "no pixel format flag", [] { DDSTestHeader h(4, 4, T_LINEARSIZE, 8, 0, T_FOURCC, "DXT1", 0, 0, 0, 0, 0); h.words[2] = 0x1; return h; }(),
				8, "Method/Function Failed, returning: RES()" },
		{ "linear size mismatch", DDSTestHeader(8, 8, T_LINEARSIZE, 16, 0, T_FOURCC, "DXT1", 0, 0, 0, 0, 0),
				32, "Condition ' size!=pitch ' is true. returned: RES()" },
		{ "no linear size flag", DDSTestHeader(8, 8, 0, 64, 0, T_FOURCC, "DXT5", 0, 0, 0, 0, 0),
				64, "Condition ' !(flags&DDSD_LINEARSIZE) ' is true. returned: RES()" },
		{ "indexed without pitch", DDSTestHeader(2, 2, 0, 2, 0, T_INDEXED, nullptr, 8, 0, 0, 0, 0),
				1028, "Condition ' !(flags&DDSD_PITCH) ' is true. returned: RES()" },
		{ "indexed pitch mismatch", DDSTestHeader(2, 2, T_PITCH, 3, 0, T_INDEXED, nullptr, 8, 0, 0, 0, 0),
				1030, "Condition ' size != width*height * info.block_size ' is true. returned: RES()" },
		// Sizes wrapping the 32-bit sums to nothing, and a header asking for
		// far more than the file holds, are refused before any allocation.
		{ "65536 square", DDSTestHeader(65536, 65536, 0, 0, 0, T_RGB | T_ALPHAPIXELS, nullptr, 32, 0xff0000, 0xff00, 0xff, 0xff000000),
				16, "Condition ' width==0 || height==0 || width>Image::MAX_WIDTH || height>Image::MAX_HEIGHT ' is true. returned: RES()" },
		{ "zero width", DDSTestHeader(0, 4, 0, 0, 0, T_RGB, nullptr, 24, 0xff0000, 0xff00, 0xff, 0),
				16, "Condition ' width==0 || height==0 || width>Image::MAX_WIDTH || height>Image::MAX_HEIGHT ' is true. returned: RES()" },
		{ "short plain file", DDSTestHeader(16384, 16384, 0, 0, 0, T_RGB | T_ALPHAPIXELS, nullptr, 32, 0xff0000, 0xff00, 0xff, 0xff000000),
				64, "Condition ' size>file_left ' is true. returned: RES()" },
		{ "short compressed file", DDSTestHeader(8, 8, T_LINEARSIZE, 32, 0, T_FOURCC, "DXT1", 0, 0, 0, 0, 0),
				31, "Condition ' data_size>file_left ' is true. returned: RES()" },
		{ "short indexed file", DDSTestHeader(2, 2, T_PITCH, 2, 0, T_INDEXED, nullptr, 8, 0, 0, 0, 0),
				1027, "Condition ' index_size+DDS_PALETTE_BYTES>file_left ' is true. returned: RES()" },
		{ "too many levels", DDSTestHeader(4, 4, T_MIPMAPCOUNT, 0, 33, T_RGB, nullptr, 24, 0xff0000, 0xff00, 0xff, 0),
				4096, "Condition ' mipmaps>DDS_MAX_LEVELS ' is true. returned: RES()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = write(c.header.bytes(), std::vector<uint8_t>(c.data_bytes, 0x11));
		ResourceFormatDDS loader;
		OutputCapture cap;
		RES res = loader.load(path.c_str());
		EXPECT_TRUE(res.is_null());
		// Never reset inside the loop, so one texture made by any case also fails the cases after
		// it.
		EXPECT_EQ(dds_test_made, 0);
		// Compares the whole list, so a second report fails as much as a wrong one.
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
	}
}

TEST_F(DDSLoaderTest, EveryTruncationIsRefused) {
	// Each layout class with one further level; cut anywhere short of the
	// end, the file is refused and no texture is made.
	struct Case {
		const char *name;
		DDSTestHeader header;
		size_t data_bytes;
	};
	// Data sizes are the exact sums of both levels. BGR565 at 4x2 takes 16 bytes and its 2x1 level
	// 4; the indexed file has the palette, four indices, then one.
	const Case cases[] = {
		{ "DXT1", DDSTestHeader(8, 8, T_LINEARSIZE | T_MIPMAPCOUNT, 32, 2, T_FOURCC, "DXT1", 0, 0, 0, 0, 0), 32 + 8 },
		{ "BGR565", DDSTestHeader(4, 2, T_MIPMAPCOUNT, 0, 2, T_RGB, nullptr, 16, 0xf800, 0x7e0, 0x1f, 0), 16 + 4 },
		{ "INDEXED", DDSTestHeader(2, 2, T_PITCH | T_MIPMAPCOUNT, 2, 2, T_INDEXED, nullptr, 8, 0, 0, 0, 0), 1024 + 4 + 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> file = c.header.bytes();
		file.resize(file.size() + c.data_bytes, 0x42);
		// The complete file loaded at the end of the previous case raised the count.
		dds_test_made = 0;
		ResourceFormatDDS loader;
		// Starts with an empty file and passes through every cut inside the header before reaching
		// the pixel data.
		for (size_t len = 0; len < file.size(); len++) {
			std::string path = write(std::vector<uint8_t>(file.begin(), file.begin() + len), {});
			OutputCapture cap;
			ASSERT_TRUE(loader.load(path.c_str()).is_null()) << len;
			ASSERT_EQ(cap.errors().size(), 1u) << len;
		}
		EXPECT_EQ(dds_test_made, 0);
		// The uncut file must load; otherwise the refusals above could come from a bad header
		// rather than from the missing bytes.
		std::string path = write(file, {});
		ASSERT_TRUE(loader.load(path.c_str()).is_valid());
		EXPECT_EQ(dds_test_image.get_mipmaps(), 1);
	}
}

TEST_F(DDSLoaderTest, MipmapCountZeroReadsOneLevel) {
	// The flag with a count of 0 names no level; the first is still there.
	DDSTestHeader h(8, 8, T_LINEARSIZE | T_MIPMAPCOUNT, 32, 0, T_FOURCC, "DXT1", 0, 0, 0, 0, 0);
	// Exactly one level's bytes, so reading any further level would run past the end of the file.
	std::string path = write(h.bytes(), std::vector<uint8_t>(32, 3));
	ResourceFormatDDS loader;
	ASSERT_TRUE(loader.load(path.c_str()).is_valid());
	EXPECT_EQ(dds_test_image.get_mipmaps(), 0);
	EXPECT_EQ(dds_test_image.get_data().size(), 32);
}

TEST_F(DDSLoaderTest, UnrecognizedLayoutPrintsItsWords) {
	// The bit count and the masks all differ, so two values swapped in the printed line would
	// show.
	DDSTestHeader h(4, 4, 0, 0, 0, T_FOURCC, "ABCD", 12, 1, 2, 3, 4);
	std::string path = write(h.bytes(), std::vector<uint8_t>(64, 0));
	ResourceFormatDDS loader;
	OutputCapture cap;
	::testing::internal::CaptureStdout();
	RES res = loader.load(path.c_str());
	// Ends the capture before the expectations run, so their own failure output isn't swallowed.
	std::string out = ::testing::internal::GetCapturedStdout();
	EXPECT_TRUE(res.is_null());
	EXPECT_EQ(out, "unrecognized fourcc 44434241 format_flags: 4 - rgbbits 12 - red_mask 1 green mask 2 blue mask 3 alpha mask 4\n");
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Method/Function Failed, returning: RES()" });
}

TEST_F(DDSLoaderTest, MissingFileIsReported) {
	ResourceFormatDDS loader;
	OutputCapture cap;
	RES res = loader.load((dir + "/absent.dds").c_str());
	EXPECT_TRUE(res.is_null());
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !f ' is true. returned: RES()" });
}

TEST_F(DDSLoaderTest, DescribesItsFiles) {
	ResourceFormatDDS loader;
	List<String> ext;
	loader.get_recognized_extensions(&ext);
	ASSERT_EQ(ext.size(), 1);
	EXPECT_EQ(ext.front()->get(), "dds");
	// The upper-case extension checks that matching ignores case, though the list above holds just
	// the lower-case form.
	EXPECT_EQ(loader.get_resource_type("res://a/b.DDS"), "ImageTexture");
	EXPECT_EQ(loader.get_resource_type("res://a/b.png"), "");
	EXPECT_TRUE(loader.handles_type("Texture"));
	EXPECT_FALSE(loader.handles_type("Resource"));
}

} // namespace
