/*************************************************************************/
/*  test_image_pixels.cpp                                                */
/*************************************************************************/
#include "core/image.h"
#include "image_test_bytes.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using image_test::Bytes;
using image_test::bytes;
using image_test::cat;
using image_test::make;
using image_test::palette;
using image_test::to_dvector;
using varlo_test::OutputCapture;

namespace {

// Checks single-pixel access on an Image and the queries that read its alpha. Table rows give a
// format, raw bytes or a colour, and the expected result; the loops build an image from each row,
// act on it and compare bytes, colours and captured error reports. Much of the expected data
// follows from the buffer layout: level 0 first, then the smaller levels, then a single palette
// for indexed formats. Refused calls are followed by a comparison of the buffer with its earlier
// bytes.
typedef Image I;

// Builds a Color from byte values, so that expected colours can be written as stored bytes. The
// divisor has to be a floating-point number: with integers, 127 / 255 would be 0.
Color c8(int r, int g, int b, int a) {
	return Color(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

// ---- Codec -----------------------------------------------------------------

TEST(ImagePixels, PutThenGetPerFormat) {
	struct Row {
		I::Format format;
		Color in;
		Bytes stored; // bytes of pixel (1, 0) of a 2x1 image
		Color out;
	};
	// Channels are scaled by 255 and the fraction is dropped: 0.5 gives 127.5, stored as 127. Grey
	// is the plain mean of red, green and blue, so (1, 1, 0) gives 510 / 3 = 170. Without
	// clamping, the low byte is kept: 1.5 gives 382, stored as 382 - 256 = 126, and -0.1 gives
	// -25, stored as 231.
	const Row rows[] = {
		{ I::FORMAT_RGB, Color(1.0, 0.5, 0.0, 0.3), { 255, 127, 0 }, c8(255, 127, 0, 255) },
		{ I::FORMAT_GRAYSCALE, Color(1, 0, 0, 1), { 85 }, c8(85, 85, 85, 255) },
		{ I::FORMAT_INTENSITY, Color(0.2, 0.4, 0.6, 0.5), { 127 }, c8(255, 255, 255, 127) },
		{ I::FORMAT_GRAYSCALE_ALPHA, Color(1, 1, 0, 0.5), { 170, 127 }, c8(170, 170, 170, 127) },
		{ I::FORMAT_RGBA, Color(1.5, -0.1, 0.999, 1.0), { 126, 231, 254, 255 }, c8(126, 231, 254, 255) }, // no clamping
		{ I::FORMAT_RGBA, Color(NAN, 1e30, -1e30, 0), { 0, 0, 0, 0 }, c8(0, 0, 0, 0) }, // no 32-bit value: 0
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.format);
		int ps = I::get_format_pixel_size(row.format);
		// Writing to the second of two pixels shows a wrong pixel size or offset, since the first
		// pixel must stay zero.
		Image img(2, 1, false, row.format);
		OutputCapture cap;
		img.put_pixel(1, 0, row.in);
		EXPECT_EQ(bytes(img), cat(Bytes(ps, 0), row.stored));
		Color got = img.get_pixel(1, 0);
		// The colour read back is that of the stored bytes, not the one written: intensity keeps
		// alpha alone and returns white, and formats without alpha return opaque.
		EXPECT_EQ(got, row.out);
		EXPECT_TRUE(cap.errors().empty());
	}
}

// Writing drops the fraction, so a byte whose trip through Color came back slightly too small
// would be stored one lower. Trying all 256 values in each channel rules that out.
TEST(ImagePixels, EveryByteSurvivesTheRoundTrip) {
	Bytes all(256 * 4);
	for (int i = 0; i < 256; i++) {
		// The offset of 64 per channel gives each pixel four different bytes, such as 0, 64, 128,
		// 192 at x = 0, so swapped channels show up.
		for (int c = 0; c < 4; c++)
			all[i * 4 + c] = (i + c * 64) & 255;
	}
	Image img = make(256, 1, I::FORMAT_RGBA, all);
	Image out(256, 1, false, I::FORMAT_RGBA);
	for (int x = 0; x < 256; x++)
		out.put_pixel(x, 0, img.get_pixel(x, 0));
	EXPECT_EQ(bytes(out), all);
}

TEST(ImagePixels, DecodeTable) {
	// The index bytes come first and the palette follows. Index 7 must pick palette entry 7, which
	// the table expects to be (7, 248, 3).
	Bytes indexed = cat({ 0, 7 }, palette(3));
	Bytes indexed_alpha = cat({ 0, 200 }, palette(4));

	struct Row {
		const char *name;
		int w;
		I::Format format;
		Bytes bytes;
		int x;
		Color out;
	};
	// In the YUV rows, luma 16 decodes to black and 235 to 254, not 255. In YUV 4:2:2 two pixels
	// share U and V: the bytes 100, 90, 200, 240 give luma 100 to pixel 0 and 200 to pixel 1, both
	// with U 90 and V 240. Block-compressed and custom images give transparent black.
	const Row rows[] = {
		{ "grayscale", 2, I::FORMAT_GRAYSCALE, { 1, 77 }, 1, c8(77, 77, 77, 255) },
		{ "intensity", 2, I::FORMAT_INTENSITY, { 1, 77 }, 1, c8(255, 255, 255, 77) },
		{ "indexed", 2, I::FORMAT_INDEXED, indexed, 1, c8(7, 248, 3, 255) },
		{ "indexed alpha", 2, I::FORMAT_INDEXED_ALPHA, indexed_alpha, 1, c8(200, 55, 100, 155) },
		{ "yuv444 white", 1, I::FORMAT_YUV_444, { 235, 128, 128 }, 0, c8(254, 254, 254, 255) },
		{ "yuv444 red", 1, I::FORMAT_YUV_444, { 81, 90, 240 }, 0, c8(254, 0, 0, 255) },
		{ "yuv444 black", 1, I::FORMAT_YUV_444, { 16, 128, 128 }, 0, c8(0, 0, 0, 255) },
		{ "yuv444 low", 1, I::FORMAT_YUV_444, { 0, 255, 0 }, 0, c8(0, 35, 237, 255) },
		// Pairs are Y0 U Y1 V.
		{ "yuv422 even", 2, I::FORMAT_YUV_422, { 100, 90, 200, 240 }, 0, c8(255, 21, 21, 255) },
		{ "yuv422 odd", 2, I::FORMAT_YUV_422, { 100, 90, 200, 240 }, 1, c8(255, 137, 137, 255) },
		// The unpaired last pixel of an odd row has no V byte: 128 is used.
		{ "yuv422 unpaired", 3, I::FORMAT_YUV_422, { 100, 90, 200, 240, 235, 128 }, 2, c8(254, 254, 254, 255) },
		{ "bc1", 4, I::FORMAT_BC1, Bytes(8, 0xAB), 1, Color(0, 0, 0, 0) },
		{ "custom", 4, I::FORMAT_CUSTOM, Bytes(3, 0xAB), 1, Color(0, 0, 0, 0) },
		{ "custom without bytes", 4, I::FORMAT_CUSTOM, Bytes(), 3, Color(0, 0, 0, 0) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// BC1 stores 4x4 blocks, so the 8 bytes of its row need a height of 4. The other rows are
		// one pixel high.
		int h = row.format == I::FORMAT_BC1 ? 4 : 1;
		Image img = make(row.w, h, row.format, row.bytes);
		OutputCapture cap;
		EXPECT_EQ(img.get_pixel(row.x, 0), row.out);
		size_t custom_reports = row.format == I::FORMAT_CUSTOM ? 1 : 0; // its pixel size
		EXPECT_EQ(cap.errors().size(), custom_reports);
	}
}

TEST(ImagePixels, WritesIgnoredOrRefused) {
	struct Row {
		const char *name;
		I::Format format;
		int w, h;
		Bytes bytes;
		const char *message; // nullptr: silent
	};
	// A 2x2 indexed image has 4 index bytes and a palette of 256 * 3 = 768 bytes.
	Bytes indexed(4 + 768, 3);
	const Row rows[] = {
		{ "yuv444", I::FORMAT_YUV_444, 2, 1, Bytes(6, 3), nullptr },
		{ "yuv422", I::FORMAT_YUV_422, 2, 1, Bytes(4, 3), nullptr },
		{ "bc1", I::FORMAT_BC1, 4, 4, Bytes(8, 3), nullptr },
		{ "indexed", I::FORMAT_INDEXED, 2, 2, indexed, "Method/Function Failed." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Image img = make(row.w, row.h, row.format, row.bytes);
		OutputCapture cap;
		img.put_pixel(1, 0, Color(1, 1, 1, 1));
		EXPECT_EQ(bytes(img), row.bytes);
		if (row.message) {
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.message });
			// The report has to name _put_pixelw and not put_pixel, so moving the check into
			// another function breaks this line.
			EXPECT_NE(cap.text().find("ERROR: _put_pixelw: "), std::string::npos) << cap.text();
		} else {
			EXPECT_EQ(cap.text(), "");
		}
	}
}

TEST(ImagePixels, OutOfRange) {
	Image img(4, 2, true, I::FORMAT_RGBA); // levels 4x2, 2x1, 1x1
	ASSERT_EQ(img.get_mipmaps(), 2);
	Bytes before = bytes(img);
	struct Row {
		int x, y, mipmap;
		const char *message;
	};
	// The limits are those of the chosen level: x = 2 is valid in level 0, which is 4 wide, but
	// not in level 1, which is 2 wide. Levels run from 0 to the mipmap count, so 2 is the last
	// valid one here and 3 is refused.
	const Row rows[] = {
		{ 0, 0, -1, "Index p_mipmap out of size (mipmaps+1)." },
		{ 0, 0, 3, "Index p_mipmap out of size (mipmaps+1)." },
		{ -1, 0, 0, "Index p_x out of size (w)." },
		{ 4, 0, 0, "Index p_x out of size (w)." },
		{ 2, 0, 1, "Index p_x out of size (w)." },
		{ 0, -1, 0, "Index p_y out of size (h)." },
		{ 0, 2, 0, "Index p_y out of size (h)." },
		{ 0, 1, 1, "Index p_y out of size (h)." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.x << "," << row.y << " level " << row.mipmap);
		OutputCapture cap;
		// A failed read gives opaque black, unlike the transparent black that DecodeTable expects
		// from formats without readable pixels.
		EXPECT_EQ(img.get_pixel(row.x, row.y, row.mipmap), Color(0, 0, 0, 1));
		img.put_pixel(row.x, row.y, Color(1, 1, 1, 1), row.mipmap);
		// One report comes from the read and one from the write, with the same text.
		EXPECT_EQ(cap.errors(), std::vector<std::string>(2, row.message));
	}
	EXPECT_EQ(bytes(img), before);
}

TEST(ImagePixels, MipmapLevelPixels) {
	Image img(4, 4, true, I::FORMAT_RGBA); // 4x4, 2x2, 1x1
	img.put_pixel(1, 1, c8(1, 2, 3, 4), 1);
	img.put_pixel(0, 0, c8(9, 8, 7, 6), 2);
	Bytes b = bytes(img);
	ASSERT_EQ(b.size(), 84u);
	Bytes expected(84, 0);
	// Level 1 starts after the 4 * 4 * 4 = 64 bytes of level 0. Pixel (1, 1) in a row width of 2
	// is pixel 3, which puts it at byte 64 + 12 = 76.
	int at1 = 64 + (1 * 2 + 1) * 4;
	expected[at1] = 1, expected[at1 + 1] = 2, expected[at1 + 2] = 3, expected[at1 + 3] = 4;
	// Level 1 takes 16 bytes, so level 2 starts at 64 + 16 = 80.
	expected[80] = 9, expected[81] = 8, expected[82] = 7, expected[83] = 6;
	EXPECT_EQ(b, expected);
	EXPECT_EQ(img.get_pixel(1, 1, 1), c8(1, 2, 3, 4));
	EXPECT_EQ(img.get_pixel(0, 0, 2), c8(9, 8, 7, 6));
}

TEST(ImagePixels, WritingACopyLeavesTheOriginal) {
	Image a(1, 1, false, I::FORMAT_GRAYSCALE);
	// Copies may share a buffer until one of them is written, so the write to b must not reach a.
	Image b = a;
	b.put_pixel(0, 0, Color(1, 1, 1));
	EXPECT_EQ(bytes(a), Bytes{ 0 });
	EXPECT_EQ(bytes(b), Bytes{ 255 });
}

// ---- Indexed pixels and palette ----------------------------------------------

TEST(ImagePixels, IndexedPixelsUseOnePaletteForAllLevels) {
	Image img(4, 4, true, I::FORMAT_INDEXED); // 16 + 4 + 1 index bytes, palette
	img.set_pallete(to_dvector(palette(3)));
	img.put_indexed_pixel(1, 0, 7, 1);
	img.put_indexed_pixel(3, 3, 250, 0);

	Bytes b = bytes(img);
	ASSERT_EQ(b.size(), 21u + 768u);
	// Level 1 begins after 16 index bytes, so its pixel (1, 0) is byte 17. In level 0, pixel (3,
	// 3) is byte 3 * 4 + 3 = 15.
	EXPECT_EQ(b[16 + 1], 7);
	EXPECT_EQ(b[15], 250);
	EXPECT_EQ(Bytes(b.begin() + 21, b.end()), palette(3));

	EXPECT_EQ(img.get_indexed_pixel(1, 0, 1), 7);
	EXPECT_EQ(img.get_indexed_pixel(3, 3), 250);
	EXPECT_EQ(img.get_pixel(1, 0, 1), c8(7, 248, 3, 255));
	EXPECT_EQ(img.get_pixel(3, 3), c8(250, 5, 125, 255));
	// This index was not written and is still 0, so the colour is palette entry 0. A palette
	// looked up right after level 0 would give another colour.
	EXPECT_EQ(img.get_pixel(0, 0, 2), c8(0, 255, 0, 255));
}

TEST(ImagePixels, IndexedAccessFailures) {
	const char *not_indexed = "Condition ' format != FORMAT_INDEXED && format != FORMAT_INDEXED_ALPHA ' is true.";
	Image rgb(2, 2, false, I::FORMAT_RGB);
	{
		OutputCapture cap;
		EXPECT_EQ(rgb.get_indexed_pixel(0, 0), 0);
		rgb.put_indexed_pixel(0, 0, 9);
		rgb.set_pallete(to_dvector(palette(3)));
		// The getter's report ends with the value it returns; the two calls without a return value
		// report the bare condition.
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ std::string(not_indexed) + " returned: 0", not_indexed, not_indexed }));
		EXPECT_EQ(bytes(rgb), Bytes(12, 0));
	}

	Image img(2, 2, false, I::FORMAT_INDEXED_ALPHA);
	Bytes before = bytes(img);
	struct Row {
		int x, y, mipmap;
		const char *message;
	};
	const Row rows[] = {
		{ 0, 0, 1, "Index p_mipmap out of size (mipmaps+1)." },
		{ 2, 0, 0, "Index p_x out of size (w)." },
		{ 0, -1, 0, "Index p_y out of size (h)." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.message);
		OutputCapture cap;
		// The failure value 0 is also a valid index, so the reports checked below are what tells a
		// refusal from a real pixel.
		EXPECT_EQ(img.get_indexed_pixel(row.x, row.y, row.mipmap), 0);
		img.put_indexed_pixel(row.x, row.y, 9, row.mipmap);
		EXPECT_EQ(cap.errors(), std::vector<std::string>(2, row.message));
	}
	EXPECT_EQ(bytes(img), before);
}

TEST(ImagePixels, SetPalleteLength) {
	struct Row {
		I::Format format;
		int len;
		const char *message; // nullptr: accepted
	};
	// The length must be exactly 256 entries of 3 bytes, or of 4 with alpha. The length that fits
	// the other indexed format is refused too, and so is an empty palette.
	const Row rows[] = {
		{ I::FORMAT_INDEXED, 768, nullptr },
		{ I::FORMAT_INDEXED, 1024, "Condition ' format == FORMAT_INDEXED && len!=(256*3) ' is true." },
		{ I::FORMAT_INDEXED, 0, "Condition ' format == FORMAT_INDEXED && len!=(256*3) ' is true." },
		{ I::FORMAT_INDEXED_ALPHA, 1024, nullptr },
		{ I::FORMAT_INDEXED_ALPHA, 768, "Condition ' format == FORMAT_INDEXED_ALPHA && len!=(256*4) ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.format << " " << row.len);
		Image img(2, 1, false, row.format);
		Bytes before = bytes(img);
		Bytes pal(row.len, 0x5A);
		OutputCapture cap;
		img.set_pallete(to_dvector(pal));
		if (row.message) {
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.message });
			EXPECT_EQ(bytes(img), before);
		} else {
			EXPECT_TRUE(cap.errors().empty());
			// The palette goes behind the two index bytes of the 2x1 image, which stay 0.
			EXPECT_EQ(bytes(img), cat({ 0, 0 }, pal));
		}
	}
}

// ---- Alpha detection ---------------------------------------------------------

TEST(ImagePixels, DetectAlpha) {
	struct Row {
		const char *name;
		I::Format format;
		int w, h, mipmaps;
		Bytes bytes;
		I::AlphaMode expected;
	};
	Bytes indexed_alpha(1 + 1024, 255);
	// Alpha 0 and 1 count as fully transparent, 254 and 255 as opaque, and 2 to 253 as blended.
	// One blended pixel decides the result even beside transparent ones, as in the row with 0 and
	// 128; without any, one transparent pixel gives ALPHA_BIT.
	const Row rows[] = {
		{ "rgba 0 and 255", I::FORMAT_RGBA, 2, 1, 0, { 9, 9, 9, 0, 9, 9, 9, 255 }, I::ALPHA_BIT },
		{ "rgba 1", I::FORMAT_RGBA, 2, 1, 0, { 9, 9, 9, 1, 9, 9, 9, 255 }, I::ALPHA_BIT },
		{ "rgba 2", I::FORMAT_RGBA, 2, 1, 0, { 9, 9, 9, 2, 9, 9, 9, 255 }, I::ALPHA_BLEND },
		{ "rgba 128 after 0", I::FORMAT_RGBA, 2, 1, 0, { 9, 9, 9, 0, 9, 9, 9, 128 }, I::ALPHA_BLEND },
		{ "rgba 253", I::FORMAT_RGBA, 2, 1, 0, { 9, 9, 9, 253, 9, 9, 9, 255 }, I::ALPHA_BLEND },
		{ "rgba 254 and 255", I::FORMAT_RGBA, 2, 1, 0, { 0, 0, 0, 254, 0, 0, 0, 255 }, I::ALPHA_NONE },
		// Level 1 holds alpha 128 but only level 0 is looked at.
		{ "rgba alpha in level 1", I::FORMAT_RGBA, 2, 1, 1, { 9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 128 }, I::ALPHA_NONE },
		{ "intensity", I::FORMAT_INTENSITY, 2, 1, 0, { 255, 0 }, I::ALPHA_BIT },
		{ "intensity blend", I::FORMAT_INTENSITY, 2, 1, 0, { 255, 100 }, I::ALPHA_BLEND },
		{ "grayscale alpha", I::FORMAT_GRAYSCALE_ALPHA, 2, 1, 0, { 100, 255, 100, 0 }, I::ALPHA_BIT },
		{ "grayscale alpha, grey not read", I::FORMAT_GRAYSCALE_ALPHA, 2, 1, 0, { 100, 255, 100, 255 }, I::ALPHA_NONE },
		{ "grayscale", I::FORMAT_GRAYSCALE, 2, 1, 0, { 100, 0 }, I::ALPHA_NONE },
		{ "rgb", I::FORMAT_RGB, 1, 1, 0, { 0, 0, 100 }, I::ALPHA_NONE },
		{ "indexed alpha, palette not read", I::FORMAT_INDEXED_ALPHA, 1, 1, 0, indexed_alpha, I::ALPHA_BLEND },
		{ "yuv444", I::FORMAT_YUV_444, 1, 1, 0, { 0, 0, 100 }, I::ALPHA_NONE },
		{ "bc3", I::FORMAT_BC3, 4, 4, 0, Bytes(16, 0), I::ALPHA_BLEND },
		{ "bc2", I::FORMAT_BC2, 4, 4, 0, Bytes(16, 0), I::ALPHA_BLEND },
		{ "pvrtc4 alpha", I::FORMAT_PVRTC4_ALPHA, 8, 8, 0, Bytes(32, 0), I::ALPHA_BLEND },
		{ "bc1", I::FORMAT_BC1, 4, 4, 0, Bytes(8, 0), I::ALPHA_NONE },
		{ "atc explicit", I::FORMAT_ATC_ALPHA_EXPLICIT, 8, 8, 0, Bytes(64, 0), I::ALPHA_NONE },
		{ "custom", I::FORMAT_CUSTOM, 1, 1, 0, Bytes(5, 100), I::ALPHA_NONE },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Image img = make(row.w, row.h, row.format, row.bytes, row.mipmaps);
		OutputCapture cap;
		EXPECT_EQ(img.detect_alpha(), row.expected);
		EXPECT_TRUE(cap.errors().empty());
	}
	// With no pixels to look at, the answer is ALPHA_NONE even for a format that has alpha.
	EXPECT_EQ(Image().detect_alpha(), I::ALPHA_NONE);
	EXPECT_EQ(Image(0, 0, false, I::FORMAT_RGBA).detect_alpha(), I::ALPHA_NONE);
}

// ---- Used rectangle ------------------------------------------------------------

TEST(ImagePixels, UsedRect) {
	struct Pixel {
		int x, y, alpha;
	};
	struct Row {
		const char *name;
		I::Format format;
		std::vector<Pixel> pixels; // on a 10x10 image of alpha 0
		Rect2 expected;
	};
	// A pixel counts as used from alpha 3 upwards. The size includes both end pixels: (2, 7) and
	// (8, 1) span x 2 to 8 and y 1 to 7, giving 8 - 2 + 1 = 7 by 7 - 1 + 1 = 7. Formats without
	// alpha count as used everywhere.
	const Row rows[] = {
		{ "one pixel", I::FORMAT_RGBA, { { 3, 4, 255 } }, Rect2(3, 4, 1, 1) },
		{ "alpha 3 counts", I::FORMAT_RGBA, { { 3, 4, 3 } }, Rect2(3, 4, 1, 1) },
		{ "alpha 2 does not", I::FORMAT_RGBA, { { 3, 4, 2 } }, Rect2() },
		{ "transparent", I::FORMAT_RGBA, {}, Rect2() },
		{ "two corners", I::FORMAT_RGBA, { { 2, 7, 200 }, { 8, 1, 200 } }, Rect2(2, 1, 7, 7) },
		{ "full", I::FORMAT_RGBA, { { 0, 0, 200 }, { 9, 9, 200 } }, Rect2(0, 0, 10, 10) },
		{ "intensity", I::FORMAT_INTENSITY, { { 5, 6, 100 } }, Rect2(5, 6, 1, 1) },
		{ "grayscale alpha", I::FORMAT_GRAYSCALE_ALPHA, { { 0, 9, 100 } }, Rect2(0, 9, 1, 1) },
		{ "rgb: whole image", I::FORMAT_RGB, {}, Rect2(0, 0, 10, 10) },
		{ "grayscale: whole image", I::FORMAT_GRAYSCALE, {}, Rect2(0, 0, 10, 10) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Image img(10, 10, false, row.format);
		for (const Pixel &p : row.pixels)
			img.put_pixel(p.x, p.y, c8(0, 0, 0, p.alpha));
		EXPECT_EQ(img.get_used_rect(), row.expected);
	}

	// Four zero indices with an all-zero palette give an empty rectangle, while the BC1 image
	// below counts as fully used although its bytes are zero as well.
	Bytes indexed_alpha(4 + 1024, 0);
	EXPECT_EQ(make(2, 2, I::FORMAT_INDEXED_ALPHA, indexed_alpha).get_used_rect(), Rect2());
	EXPECT_EQ(make(4, 4, I::FORMAT_BC1, Bytes(8, 0)).get_used_rect(), Rect2(0, 0, 4, 4));
	EXPECT_EQ(Image(0, 0, false, I::FORMAT_RGBA).get_used_rect(), Rect2());
}

} // namespace
