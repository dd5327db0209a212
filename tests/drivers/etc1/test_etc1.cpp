/*************************************************************************/
/*  test_etc1.cpp                                                        */
/*************************************************************************/
// ETC1 blocks decoded from hand-built bit patterns, packing round trips,
// and the level walks of the Image hooks.
#include "drivers/etc1/etc1_block.h"
#include "drivers/etc1/image_etc.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

void etc1_test_block(uint8_t r_block[8], uint32_t p_high, uint32_t p_low) {
	for (int i = 0; i < 4; i++) {
		r_block[i] = uint8_t(p_high >> (24 - 8 * i));
		r_block[4 + i] = uint8_t(p_low >> (24 - 8 * i));
	}
}

TEST(ETC1Block, UnpacksKnownBlocks) {
	struct Case {
		const char *name;
		uint32_t high, low;
		// Expected red of pixel (x, y) for the four corners (0,0), (3,0),
		// (0,3), (3,3); green and blue follow from the base colours.
		int first_half, second_half;
		bool flip;
	};
	const Case cases[] = {
		// Two 4-bit colours 0x8 (136) everywhere; tables 0 {2, 8} and 7
		// {47, 183}; every index 1 (+large), split left/right.
		{ "individual +large", 0x88888800u | (0 << 5) | (7 << 2), 0x0000ffffu, 144, 255, false },
		// Every index 2 (-small).
		{ "individual -small", 0x88888800u | (0 << 5) | (7 << 2), 0xffff0000u, 134, 89, false },
		// 5-bit colour 16 (132) with difference -1 (15: 123), tables 1
		// {5, 17} and 2 {9, 29}, index 0 (+small), split top/bottom.
		{ "differential flipped", (uint32_t(16 << 3 | 7) << 24) | (uint32_t(16 << 3 | 7) << 16) | (uint32_t(16 << 3 | 7) << 8) | (1 << 5) | (2 << 2) | 2 | 1,
				0x00000000u, 137, 132, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		uint8_t block[8];
		etc1_test_block(block, c.high, c.low);
		uint8_t pixels[64];
		etc1_unpack_block(block, pixels);
		for (int p = 0; p < 16; p++) {
			const int x = p % 4, y = p / 4;
			const bool second = c.flip ? y >= 2 : x >= 2;
			const int expected = second ? c.second_half : c.first_half;
			for (int k = 0; k < 3; k++)
				ASSERT_EQ(pixels[p * 4 + k], expected) << x << "," << y << " channel " << k;
			ASSERT_EQ(pixels[p * 4 + 3], 255);
		}
	}
}

TEST(ETC1Block, PixelIndicesAreColumnMajor) {
	// Only bit 1 of the low half set: pixel index 1 (+large) for the pixel
	// at column 0, row 1; all others index 0 (+small).
	uint8_t block[8];
	etc1_test_block(block, 0x88888800u, 0x00000002u);
	uint8_t pixels[64];
	etc1_unpack_block(block, pixels);
	for (int p = 0; p < 16; p++)
		EXPECT_EQ(pixels[p * 4], p == 4 ? 144 : 138) << p;
}

TEST(ETC1Block, FlatColoursRoundTripWithinSix) {
	const uint8_t colours[][3] = { { 0, 0, 0 }, { 255, 255, 255 }, { 200, 30, 90 }, { 17, 128, 250 }, { 99, 99, 100 } };
	for (const auto &c : colours) {
		uint8_t pixels[64];
		for (int p = 0; p < 16; p++) {
			pixels[p * 4 + 0] = c[0];
			pixels[p * 4 + 1] = c[1];
			pixels[p * 4 + 2] = c[2];
			pixels[p * 4 + 3] = 255;
		}
		uint8_t block[8];
		const uint64_t err = etc1_pack_block(block, pixels);
		uint8_t out[64];
		etc1_unpack_block(block, out);
		uint64_t measured = 0;
		for (int p = 0; p < 16; p++) {
			for (int k = 0; k < 3; k++) {
				const int d = int(out[p * 4 + k]) - int(c[k]);
				// Base colours have 5 bits and one brightness offset (at
				// least 2) serves all three channels.
				EXPECT_LE(std::abs(d), 6) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
				measured += uint64_t(d * d);
			}
		}
		EXPECT_EQ(err, measured);
	}
}

TEST(ETC1Block, TransparentPaddingWeighsNothing) {
	// A 2x1 level's block: two coloured pixels, the rest black with alpha
	// 0. The two pixels decode as if the block were theirs alone.
	uint8_t pixels[64] = {};
	for (int p = 0; p < 2; p++) {
		pixels[p * 4 + 0] = 200;
		pixels[p * 4 + 1] = 30;
		pixels[p * 4 + 2] = 90;
		pixels[p * 4 + 3] = 255;
	}
	uint8_t block[8], out[64];
	etc1_pack_block(block, pixels);
	etc1_unpack_block(block, out);
	for (int p = 0; p < 2; p++)
		for (int k = 0; k < 3; k++)
			EXPECT_LE(std::abs(int(out[p * 4 + k]) - int(pixels[p * 4 + k])), 6) << p << " " << k;
}

TEST(ETC1Block, TwoColourHalvesAreKeptApart) {
	// A left half far from its right half needs the 4-bit colour coding;
	// a top/bottom split needs the flip.
	for (int flip = 0; flip < 2; flip++) {
		uint8_t pixels[64];
		for (int p = 0; p < 16; p++) {
			const bool second = flip ? p / 4 >= 2 : p % 4 >= 2;
			pixels[p * 4 + 0] = second ? 240 : 16;
			pixels[p * 4 + 1] = second ? 16 : 240;
			pixels[p * 4 + 2] = 128;
			pixels[p * 4 + 3] = 255;
		}
		uint8_t block[8], out[64];
		etc1_pack_block(block, pixels);
		etc1_unpack_block(block, out);
		for (int i = 0; i < 64; i++)
			EXPECT_LE(std::abs(int(out[i]) - int(pixels[i])), 8) << flip << " byte " << i;
	}
}

Image etc1_test_image(int p_w, int p_h, Image::Format p_format, const uint8_t *p_colour) {
	const int ps = p_format == Image::FORMAT_RGBA ? 4 : 3;
	DVector<uint8_t> d;
	d.resize(p_w * p_h * ps);
	for (int i = 0; i < p_w * p_h; i++)
		for (int k = 0; k < ps; k++)
			d.set(i * ps + k, p_colour[k]);
	return Image(p_w, p_h, 0, p_format, d);
}

TEST(ETC1Hooks, CompressWalksEveryLevel) {
	_register_etc1_compress_func();
	const uint8_t colour[4] = { 200, 30, 90, 7 };
	struct Case {
		int w, h;
		Image::Format format;
		int mipmaps;
		int level1_offset;
		int size;
	};
	const Case cases[] = {
		// 1024 + 256 + 64 + 16 + 8 (4x2) + 8 (2x1) + 8 (1x1).
		{ 64, 32, Image::FORMAT_RGB, 6, 1024, 1384 },
		// Alpha is dropped: the colours alone are packed.
		{ 8, 8, Image::FORMAT_RGBA, 3, 32, 56 },
		{ 4, 4, Image::FORMAT_RGB, 2, 8, 24 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
		Image img = etc1_test_image(c.w, c.h, c.format, colour);
		ASSERT_EQ(img.compress(Image::COMPRESS_ETC), OK);
		EXPECT_EQ(img.get_format(), Image::FORMAT_ETC);
		EXPECT_EQ(img.get_width(), c.w);
		EXPECT_EQ(img.get_height(), c.h);
		EXPECT_EQ(img.get_mipmaps(), c.mipmaps);
		EXPECT_EQ(img.get_mipmap_offset(1), c.level1_offset);
		EXPECT_EQ(img.get_data().size(), c.size);

		ASSERT_EQ(img.decompress(), OK);
		EXPECT_EQ(img.get_format(), Image::FORMAT_RGB);
		EXPECT_EQ(img.get_mipmaps(), c.mipmaps);
		DVector<uint8_t> d = img.get_data();
		ASSERT_EQ(d.size(), Image::get_image_data_size(c.w, c.h, Image::FORMAT_RGB, c.mipmaps));
		// Every pixel of every level comes back within the flat-colour
		// precision, the levels below 4x4 too: the black padding of their
		// blocks does not pull their colours.
		for (int i = 0; i < d.size(); i++)
			ASSERT_LE(std::abs(int(d[i]) - int(colour[i % 3])), 6) << "byte " << i;
	}
}

TEST(ETC1Hooks, ImagesSmallerThanABlockStayAsTheyWere) {
	// The image size rule has no FORMAT_ETC level below 4x4, so a 2x2 image
	// has no ETC form: it is reported and kept, not emptied.
	_register_etc1_compress_func();
	const uint8_t colour[3] = { 250, 40, 7 };
	Image img = etc1_test_image(2, 2, Image::FORMAT_RGB, colour);
	OutputCapture cap;
	_compress_etc(&img);
	std::vector<std::string> errors = cap.errors();
	ASSERT_FALSE(errors.empty());
	EXPECT_EQ(errors.back(), "Condition ' result.empty() ' is true.");
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(img.get_width(), 2);
	DVector<uint8_t> d = img.get_data();
	ASSERT_EQ(d.size(), 12);
	for (int i = 0; i < 12; i++)
		EXPECT_EQ(d[i], colour[i % 3]) << i;
}

TEST(ETC1Hooks, DecompressesAFourByFourImage) {
	_register_etc1_compress_func();
	DVector<uint8_t> data;
	data.resize(8);
	const uint8_t block[8] = { 0x88, 0x88, 0x88, 0x00, 0x00, 0x00, 0xff, 0xff };
	for (int i = 0; i < 8; i++)
		data.set(i, block[i]);
	Image img(4, 4, 0, Image::FORMAT_ETC, data);
	ASSERT_FALSE(img.empty());
	ASSERT_EQ(img.decompress(), OK);
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGB);
	DVector<uint8_t> d = img.get_data();
	ASSERT_EQ(d.size(), 48);
	for (int i = 0; i < 48; i++)
		EXPECT_EQ(d[i], 144) << i; // 136 + 8 everywhere
}

TEST(ETC1Hooks, RefusalsLeaveTheImageAlone) {
	_register_etc1_compress_func();
	const uint8_t colour[3] = { 1, 2, 3 };
	struct Case {
		const char *name;
		Image img;
		bool compress;
		const char *error;
	};
	DVector<uint8_t> bc;
	bc.resize(8);
	const Case cases[] = {
		{ "48x48", etc1_test_image(48, 48, Image::FORMAT_RGB, colour), true,
				"Condition ' nearest_power_of_2(imgw)!=imgw || nearest_power_of_2(imgh)!=imgh ' is true." },
		{ "already compressed", Image(4, 4, 0, Image::FORMAT_BC1, bc), true,
				"Condition ' p_img->get_format()>=Image::FORMAT_BC1 ' is true." },
		{ "not ETC", etc1_test_image(4, 4, Image::FORMAT_RGB, colour), false,
				"Condition ' p_img->get_format()!=Image::FORMAT_ETC ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image img = c.img;
		OutputCapture cap;
		if (c.compress)
			_compress_etc(&img);
		else
			_decompress_etc(&img);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
		EXPECT_EQ(img.get_format(), c.img.get_format());
		EXPECT_EQ(img.get_width(), c.img.get_width());
		DVector<uint8_t> got = img.get_data(), had = c.img.get_data();
		ASSERT_EQ(got.size(), had.size());
		for (int i = 0; i < got.size(); i++)
			ASSERT_EQ(got[i], had[i]) << i;
	}
}

} // namespace
