/*************************************************************************/
/*  test_image_compress.cpp                                              */
/*************************************************************************/
#include "core/image.h"
#include "image_test_bytes.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <array>

using image_test::Bytes;
using image_test::bytes;
using image_test::level;
using image_test::make;
using varlo_test::OutputCapture;

namespace {

typedef std::vector<std::string> Messages;
typedef std::array<int, 4> RGBA;

// An 8-byte colour block: endpoints c0, c1 and the four index rows.
Bytes color_block(int c0, int c1, const std::array<int, 4> &rows) {
	return { c0 & 255, c0 >> 8, c1 & 255, c1 >> 8, rows[0], rows[1], rows[2], rows[3] };
}

// Every pixel of a block using index p_index.
Bytes color_block(int c0, int c1, int p_index) {
	int row = p_index * 0x55;
	return color_block(c0, c1, { row, row, row, row });
}

// An 8-byte interpolated block with pixel i at index p_index(i).
Bytes alpha_block(int a0, int a1, int (*p_index)(int)) {
	uint64_t bits = 0;
	for (int i = 0; i < 16; i++)
		bits |= uint64_t(p_index(i)) << (3 * i);
	Bytes b = { a0, a1 };
	for (int i = 0; i < 6; i++)
		b.push_back(int((bits >> (8 * i)) & 255));
	return b;
}

int index_cycle(int i) {
	return i & 7;
}

Bytes operator+(Bytes a, const Bytes &b) {
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

std::vector<RGBA> decode_4x4(Image::Format p_format, const Bytes &p_block) {
	Image img = make(4, 4, p_format, p_block);
	OutputCapture cap; // "decompressing bc"
	EXPECT_EQ(img.decompress(), OK);
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGBA);
	Bytes out = bytes(img);
	std::vector<RGBA> pixels;
	for (size_t i = 0; i + 3 < out.size(); i += 4)
		pixels.push_back({ out[i], out[i + 1], out[i + 2], out[i + 3] });
	EXPECT_EQ(pixels.size(), 16u);
	return pixels;
}

TEST(ImageCompress, Bc1UniformBlocks) {
	const struct {
		int c0, c1, index;
		RGBA expected;
	} cases[] = {
		{ 0xF800, 0x001F, 0, { 255, 0, 0, 255 } },
		{ 0xF800, 0x001F, 1, { 0, 0, 255, 255 } },
		{ 0xF800, 0x001F, 2, { 170, 0, 85, 255 } }, // (2 c0 + c1) / 3, floored
		{ 0xF800, 0x001F, 3, { 85, 0, 170, 255 } },
		// 5- and 6-bit maxima widen to 255 (high bits replicated), not to
		// 248 and 252.
		{ 0xFFFF, 0xFFFF, 0, { 255, 255, 255, 255 } },
		{ 0xFFFF, 0xFFFF, 2, { 255, 255, 255, 255 } }, // c0 <= c1: average
		{ 0xFFFF, 0xFFFF, 3, { 0, 0, 0, 0 } }, // c0 <= c1: transparent
		{ 0x001F, 0xF800, 2, { 127, 0, 127, 255 } },
		{ 0x001F, 0xF800, 3, { 0, 0, 0, 0 } },
		{ 0x8410, 0x0000, 0, { 132, 130, 132, 255 } }, // 16, 32, 16
		{ 0x07E0, 0x0000, 2, { 0, 170, 0, 255 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.c0 << " " << c.c1 << " index " << c.index);
		EXPECT_EQ(decode_4x4(Image::FORMAT_BC1, color_block(c.c0, c.c1, c.index)), std::vector<RGBA>(16, c.expected));
	}
}

TEST(ImageCompress, Bc1IndexPlacement) {
	// Byte 4 + r is row r; pixel x uses bits 2x and 2x + 1.
	const RGBA red = { 255, 0, 0, 255 }, blue = { 0, 0, 255, 255 };
	const RGBA c2 = { 170, 0, 85, 255 }, c3 = { 85, 0, 170, 255 };
	std::vector<RGBA> expected = {
		red, blue, c2, c3,
		c3, c2, blue, red,
		red, red, red, red,
		c3, c3, c3, c3
	};
	EXPECT_EQ(decode_4x4(Image::FORMAT_BC1, color_block(0xF800, 0x001F, { 0xE4, 0x1B, 0x00, 0xFF })), expected);
}

TEST(ImageCompress, Bc2ExplicitAlphaAndFourColours) {
	// Row 0 nibbles 0, 8, 0, 15; row 1 nibbles 1, 2, 3, 4; n * 17.
	Bytes alpha = { 0x80, 0xF0, 0x21, 0x43, 0, 0, 0, 0 };
	// c0 < c1 still gives four colours (no transparent entry).
	Bytes block = alpha + color_block(0x0000, 0xFFFF, { 0xE4, 0x00, 0xFF, 0xAA });
	std::vector<RGBA> expected = {
		{ 0, 0, 0, 0 },
		{ 255, 255, 255, 136 },
		{ 85, 85, 85, 0 },
		{ 170, 170, 170, 255 },
		{ 0, 0, 0, 17 },
		{ 0, 0, 0, 34 },
		{ 0, 0, 0, 51 },
		{ 0, 0, 0, 68 },
		{ 170, 170, 170, 0 },
		{ 170, 170, 170, 0 },
		{ 170, 170, 170, 0 },
		{ 170, 170, 170, 0 },
		{ 85, 85, 85, 0 },
		{ 85, 85, 85, 0 },
		{ 85, 85, 85, 0 },
		{ 85, 85, 85, 0 },
	};
	EXPECT_EQ(decode_4x4(Image::FORMAT_BC2, block), expected);
}

TEST(ImageCompress, Bc3InterpolatedAlpha) {
	const struct {
		int a0, a1;
		std::array<int, 8> table;
	} cases[] = {
		{ 255, 0, { 255, 0, 218, 182, 145, 109, 72, 36 } }, // 8 entries, floored
		{ 0, 255, { 0, 255, 51, 102, 153, 204, 0, 255 } }, // 6 entries, then 0 and 255
		{ 9, 9, { 9, 9, 9, 9, 9, 9, 0, 255 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.a0 << " " << c.a1);
		// Pixel i uses index i & 7, so the 3-bit fields cross every byte edge.
		Bytes block = alpha_block(c.a0, c.a1, index_cycle) + color_block(0xF800, 0x0000, 0);
		std::vector<RGBA> expected;
		for (int i = 0; i < 16; i++)
			expected.push_back({ 255, 0, 0, c.table[i & 7] });
		EXPECT_EQ(decode_4x4(Image::FORMAT_BC3, block), expected);
	}
}

TEST(ImageCompress, Bc4AndBc5FillRedAndGreen) {
	const std::array<int, 8> table = { 200, 100, 185, 171, 157, 142, 128, 114 };
	std::vector<RGBA> bc4, bc5;
	for (int i = 0; i < 16; i++) {
		bc4.push_back({ table[i & 7], 0, 0, 255 });
		bc5.push_back({ table[i & 7], 255, 0, 255 });
	}
	Bytes red = alpha_block(200, 100, index_cycle);
	Bytes green = alpha_block(0, 255, [](int) { return 1; });
	EXPECT_EQ(decode_4x4(Image::FORMAT_BC4, red), bc4);
	EXPECT_EQ(decode_4x4(Image::FORMAT_BC5, red + green), bc5);
}

TEST(ImageCompress, DecodesEveryLevelFromItsOwnBlocks) {
	// 16x16 with levels of 16, 8 and 4 pixels: 16 + 4 + 1 blocks.
	Bytes data;
	for (int i = 0; i < 16; i++)
		data = data + color_block(0xF800, 0xF800, 0); // red
	for (int i = 0; i < 4; i++)
		data = data + color_block(0x07E0, 0x07E0, 0); // green
	data = data + color_block(0x001F, 0x001F, 0); // blue
	Image img = make(16, 16, Image::FORMAT_BC1, data, 2);

	OutputCapture cap;
	EXPECT_EQ(img.decompress(), OK);
	EXPECT_EQ(cap.text(), "decompressing bc\n");
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(img.get_width(), 16);
	EXPECT_EQ(img.get_height(), 16);
	EXPECT_EQ(img.get_mipmaps(), 2);

	const Bytes colors[3] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 } };
	const int sides[3] = { 16, 8, 4 };
	for (int k = 0; k < 3; k++) {
		SCOPED_TRACE(k);
		Bytes expected;
		for (int i = 0; i < sides[k] * sides[k]; i++)
			expected = expected + colors[k];
		EXPECT_EQ(level(img, k), expected);
	}
	EXPECT_EQ(bytes(img).size(), size_t(1024 + 256 + 64));
}

TEST(ImageCompress, LevelsBelowBlockSizeStayInside) {
	// 8x4 then a 4x4 source level (the block minimum) that becomes a 4x2
	// RGBA level: the block's top two rows.
	Bytes data = color_block(0xF800, 0xF800, 0) + color_block(0x07E0, 0x07E0, 0) + color_block(0x001F, 0xFFFF, { 0x00, 0xFF, 0x55, 0x55 });
	Image img = make(8, 4, Image::FORMAT_BC1, data, 1);
	OutputCapture cap;
	EXPECT_EQ(img.decompress(), OK);
	ASSERT_EQ(img.get_mipmaps(), 1);
	Bytes red = { 255, 0, 0, 255 }, green = { 0, 255, 0, 255 }, blue = { 0, 0, 255, 255 }, clear = { 0, 0, 0, 0 };
	Bytes row0 = red + red + red + red + green + green + green + green;
	EXPECT_EQ(level(img, 0), row0 + row0 + row0 + row0);
	EXPECT_EQ(level(img, 1), blue + blue + blue + blue + clear + clear + clear + clear);
	EXPECT_EQ(bytes(img).size(), size_t(128 + 32));

	// 2x2: level 0 holds 2 bytes, no whole block, so its pixels stay 0; the
	// 4x4 minimum level gives its top-left pixel to the 1x1 RGBA level.
	Image small = make(2, 2, Image::FORMAT_BC1, Bytes{ 7, 7 } + color_block(0x07E0, 0x0000, 0), 1);
	EXPECT_EQ(small.decompress(), OK);
	EXPECT_EQ(bytes(small), Bytes(16, 0) + green);
}

TEST(ImageCompress, DecompressLeavesOtherFormatsAlone) {
	const Image::Format formats[] = { Image::FORMAT_RGBA, Image::FORMAT_GRAYSCALE, Image::FORMAT_PVRTC4,
		Image::FORMAT_PVRTC2_ALPHA, Image::FORMAT_ETC, Image::FORMAT_ATC, Image::FORMAT_INDEXED };
	for (Image::Format f : formats) {
		SCOPED_TRACE(f);
		Image img(16, 16, false, f);
		Image before = img;
		OutputCapture cap;
		EXPECT_EQ(img.decompress(), ERR_UNAVAILABLE);
		EXPECT_EQ(cap.text(), "");
		EXPECT_TRUE(img == before);
		EXPECT_EQ(img.get_format(), f);
	}
}

Image *hook_arg = nullptr;
int hook_calls = 0;
void record_hook(Image *p_image) {
	hook_arg = p_image;
	hook_calls++;
}

TEST(ImageCompress, DecompressHooks) {
	const struct {
		Image::Format format;
		void (**hook)(Image *);
	} cases[] = {
		{ Image::FORMAT_PVRTC2, &Image::_image_decompress_pvrtc },
		{ Image::FORMAT_PVRTC4_ALPHA, &Image::_image_decompress_pvrtc },
		{ Image::FORMAT_ETC, &Image::_image_decompress_etc },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.format);
		Image img(16, 16, false, c.format);
		*c.hook = record_hook;
		hook_calls = 0;
		EXPECT_EQ(img.decompress(), OK);
		*c.hook = nullptr;
		EXPECT_EQ(hook_calls, 1);
		EXPECT_EQ(hook_arg, &img);
	}
}

TEST(ImageCompress, CompressCallsHookOfMode) {
	const struct {
		Image::CompressMode mode;
		void (**hook)(Image *);
		const char *message;
	} cases[] = {
		{ Image::COMPRESS_BC, nullptr, "Condition ' !_image_compress_bc_func ' is true. returned: ERR_UNAVAILABLE" },
		{ Image::COMPRESS_PVRTC2, &Image::_image_compress_pvrtc2_func, "Condition ' !_image_compress_pvrtc2_func ' is true. returned: ERR_UNAVAILABLE" },
		{ Image::COMPRESS_PVRTC4, &Image::_image_compress_pvrtc4_func, "Condition ' !_image_compress_pvrtc4_func ' is true. returned: ERR_UNAVAILABLE" },
		{ Image::COMPRESS_ETC, &Image::_image_compress_etc_func, "Condition ' !_image_compress_etc_func ' is true. returned: ERR_UNAVAILABLE" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.message);
		Image img(8, 8, false, Image::FORMAT_RGBA);
		{
			OutputCapture cap;
			EXPECT_EQ(img.compress(c.mode), ERR_UNAVAILABLE);
			EXPECT_EQ(cap.errors(), Messages{ c.message });
		}

		// The BC hook has a setter only.
		if (c.hook)
			*c.hook = record_hook;
		else
			Image::set_compress_bc_func(record_hook);
		hook_calls = 0;
		OutputCapture cap;
		EXPECT_EQ(img.compress(c.mode), OK);
		EXPECT_TRUE(cap.errors().empty());
		EXPECT_EQ(hook_calls, 1);
		EXPECT_EQ(hook_arg, &img);
		if (c.hook)
			*c.hook = nullptr;
		else
			Image::set_compress_bc_func(nullptr);
	}
}

TEST(ImageCompress, CompressedCopies) {
	Image img(8, 8, false, Image::FORMAT_RGBA);
	OutputCapture cap;
	// A number naming no mode: an unchanged copy, nothing reported.
	EXPECT_TRUE(img.compressed(9) == img);
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_TRUE(img.compressed(Image::COMPRESS_BC) == img);
	EXPECT_EQ(cap.errors().size(), 1u);

	Image bc = make(4, 4, Image::FORMAT_BC1, color_block(0xF800, 0xF800, 0));
	Image rgba = bc.decompressed();
	EXPECT_EQ(rgba.get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(bc.get_format(), Image::FORMAT_BC1);
}

} // namespace
