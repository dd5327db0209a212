/*************************************************************************/
/*  test_pvrtc_codec.cpp                                                 */
/*************************************************************************/
// PVRTC decoding of blocks built by hand, checked against values worked
// out from the block format, and round trips through the 4-bit encoder.
#include "drivers/pvr/pvrtc_decoder.h"
#include "drivers/pvr/pvrtc_encoder.h"
#include "drivers/pvr/texture_loader_pvr.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Opaque colour words: black and white as colour A (no lowest blue bit)
// and as colour B.
const uint32_t PVRTC_A_BLACK = 0x8000;
const uint32_t PVRTC_A_WHITE = 0xfffe;
const uint32_t PVRTC_B_BLACK = 0x8000;
const uint32_t PVRTC_B_WHITE = 0xffff;

void pvrtc_test_put(std::vector<uint8_t> &r_data, int p_block, uint32_t p_modulation, uint32_t p_colors) {
	for (int i = 0; i < 4; i++) {
		r_data[p_block * 8 + i] = uint8_t(p_modulation >> (8 * i));
		r_data[p_block * 8 + 4 + i] = uint8_t(p_colors >> (8 * i));
	}
}

std::vector<uint8_t> pvrtc_test_pixel(const std::vector<uint8_t> &p_rgba, int p_width, int p_x, int p_y) {
	const size_t o = (size_t(p_y) * p_width + p_x) * 4;
	return { p_rgba[o], p_rgba[o + 1], p_rgba[o + 2], p_rgba[o + 3] };
}

TEST(PVRTCCodec, TwiddleIndices) {
	struct Case {
		uint32_t h, w, y, x, index;
	};
	const Case cases[] = {
		{ 4, 8, 1, 3, 11 }, // row bit 0 at bit 0, column bits at 1 and 3
		{ 2, 2, 1, 1, 3 },
		{ 2, 2, 0, 1, 2 },
		{ 8, 4, 3, 1, 7 },
		{ 8, 4, 5, 1, 19 }, // the row's bit 2 goes above the interleaved bits
		{ 1, 4, 0, 3, 3 }, // one row: the column is the index
	};
	for (const Case &c : cases)
		EXPECT_EQ(pvrtc_twiddle_uv(c.h, c.w, c.y, c.x), c.index) << c.h << " " << c.w << " " << c.y << " " << c.x;

	struct Bad {
		uint32_t h, w, y, x;
		const char *error;
	};
	const Bad bad[] = {
		{ 4, 4, 4, 0, "Condition ' p_y >= p_height ' is true. returned: 0" },
		{ 4, 4, 0, 4, "Condition ' p_x >= p_width ' is true. returned: 0" },
		{ 3, 4, 0, 0, "Condition ' !is_po2(p_height) ' is true. returned: 0" },
		{ 4, 6, 0, 0, "Condition ' !is_po2(p_width) ' is true. returned: 0" },
	};
	for (const Bad &b : bad) {
		OutputCapture cap;
		EXPECT_EQ(pvrtc_twiddle_uv(b.h, b.w, b.y, b.x), 0u);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ b.error });
	}
}

TEST(PVRTCCodec, ModulationValuesBlendTheTwoColours) {
	// 8x8, four blocks of black A and white B; every pixel takes the same
	// modulation value.
	struct Case {
		uint32_t modulation;
		uint32_t mode;
		std::vector<uint8_t> pixel;
	};
	const Case cases[] = {
		{ 0x00000000, 0, { 0, 0, 0, 255 } },
		{ 0x55555555, 0, { 95, 95, 95, 255 } }, // 3/8
		{ 0xaaaaaaaa, 0, { 159, 159, 159, 255 } }, // 5/8
		{ 0xffffffff, 0, { 255, 255, 255, 255 } },
		{ 0x55555555, 1, { 127, 127, 127, 255 } }, // punch-through table: 4/8
		{ 0xaaaaaaaa, 1, { 127, 127, 127, 0 } }, // value 2 in mode 1: punched out
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.modulation);
		std::vector<uint8_t> data(32);
		for (int b = 0; b < 4; b++)
			pvrtc_test_put(data, b, c.modulation, PVRTC_A_BLACK | (PVRTC_B_WHITE << 16) | c.mode);
		std::vector<uint8_t> out(8 * 8 * 4);
		ASSERT_TRUE(pvrtc_decompress(data.data(), int(data.size()), false, 8, 8, false, out.data()));
		for (int y = 0; y < 8; y++)
			for (int x = 0; x < 8; x++)
				ASSERT_EQ(pvrtc_test_pixel(out, 8, x, y), c.pixel) << x << "," << y;
	}
}

TEST(PVRTCCodec, ColoursMixTheFourBlocksAround) {
	// Block (0,0) is black, the other three white; modulation 0 shows
	// colour A alone. Pixel (2,2) is block 0's centre; (4,2) lies half way
	// to the block on its right; (4,4) between all four.
	std::vector<uint8_t> data(32);
	pvrtc_test_put(data, 0, 0, PVRTC_A_BLACK | (PVRTC_B_BLACK << 16));
	for (int b = 1; b < 4; b++)
		pvrtc_test_put(data, b, 0, PVRTC_A_WHITE | (PVRTC_B_WHITE << 16));
	std::vector<uint8_t> out(8 * 8 * 4);
	ASSERT_TRUE(pvrtc_decompress(data.data(), int(data.size()), false, 8, 8, false, out.data()));
	struct Case {
		int x, y;
		std::vector<uint8_t> pixel;
	};
	const Case cases[] = {
		{ 2, 2, { 0, 0, 0, 255 } },
		{ 4, 2, { 127, 127, 127, 255 } },
		{ 2, 4, { 127, 127, 127, 255 } },
		{ 4, 4, { 191, 191, 191, 255 } },
		{ 0, 0, { 0, 0, 0, 255 } }, // clamped: before the first centre
		{ 7, 7, { 255, 255, 255, 255 } },
	};
	for (const Case &c : cases)
		EXPECT_EQ(pvrtc_test_pixel(out, 8, c.x, c.y), c.pixel) << c.x << "," << c.y;
}

TEST(PVRTCCodec, EdgePixelsUseTheirOwnBlocksModulation) {
	// All four blocks black to white; only block (0,0) has modulation 0.
	// The first two rows and columns belong to block (0,0) and must show
	// its modulation, not that of the block beyond the first centre.
	std::vector<uint8_t> data(32);
	pvrtc_test_put(data, 0, 0x00000000, PVRTC_A_BLACK | (PVRTC_B_WHITE << 16));
	for (int b = 1; b < 4; b++)
		pvrtc_test_put(data, b, 0xffffffff, PVRTC_A_BLACK | (PVRTC_B_WHITE << 16));
	std::vector<uint8_t> out(8 * 8 * 4);
	ASSERT_TRUE(pvrtc_decompress(data.data(), int(data.size()), false, 8, 8, false, out.data()));
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 8; x++) {
			const uint8_t v = (x < 4 && y < 4) ? 0 : 255;
			EXPECT_EQ(pvrtc_test_pixel(out, 8, x, y), (std::vector<uint8_t>{ v, v, v, 255 })) << x << "," << y;
		}
	}
}

TEST(PVRTCCodec, TwoBitBlocksCoverEightByFour) {
	// 16x8 in 2-bit mode: four blocks of 8x4. Mode 0 has one bit per pixel,
	// row by row: 0x55555555 sets the even columns.
	struct Case {
		uint32_t modulation;
		bool even_white, odd_white;
	};
	const Case cases[] = {
		{ 0x00000000, false, false },
		{ 0xffffffff, true, true },
		{ 0x55555555, true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.modulation);
		std::vector<uint8_t> data(32);
		for (int b = 0; b < 4; b++)
			pvrtc_test_put(data, b, c.modulation, PVRTC_A_BLACK | (PVRTC_B_WHITE << 16));
		std::vector<uint8_t> out(16 * 8 * 4);
		ASSERT_TRUE(pvrtc_decompress(data.data(), int(data.size()), true, 16, 8, false, out.data()));
		for (int y = 0; y < 8; y++) {
			for (int x = 0; x < 16; x++) {
				const uint8_t v = ((x % 2 == 0) ? c.even_white : c.odd_white) ? 255 : 0;
				ASSERT_EQ(pvrtc_test_pixel(out, 16, x, y), (std::vector<uint8_t>{ v, v, v, 255 })) << x << "," << y;
			}
		}
	}
}

TEST(PVRTCCodec, DecoderHookReplacesImageByRGBA) {
	ResourceFormatPVR loader; // installs the hooks
	// 16x16 PVRTC4 with one further level: 128 + 32 bytes of flat red.
	std::vector<uint8_t> bytes(160);
	for (int b = 0; b < 20; b++)
		pvrtc_test_put(bytes, b, 0, 0xfc00 | (0xfc00u << 16));
	DVector<uint8_t> data;
	data.resize(160);
	for (int i = 0; i < 160; i++)
		data.set(i, bytes[i]);
	Image img(16, 16, 1, Image::FORMAT_PVRTC4, data);
	ASSERT_FALSE(img.empty());
	ASSERT_EQ(img.decompress(), OK);
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(img.get_width(), 16);
	EXPECT_EQ(img.get_mipmaps(), 4); // rebuilt from the decoded level
	DVector<uint8_t> out = img.get_data();
	for (int i = 0; i < 16 * 16; i++) {
		ASSERT_EQ(out[i * 4 + 0], 255);
		ASSERT_EQ(out[i * 4 + 1], 0);
		ASSERT_EQ(out[i * 4 + 2], 0);
		ASSERT_EQ(out[i * 4 + 3], 255);
	}

	Image rgb(4, 4, false, Image::FORMAT_RGB);
	OutputCapture cap;
	_pvrtc_decompress(&rgb);
	EXPECT_EQ(rgb.get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_img->get_format()!=Image::FORMAT_PVRTC2 && p_img->get_format()!=Image::FORMAT_PVRTC2_ALPHA && p_img->get_format()!=Image::FORMAT_PVRTC4 && p_img->get_format()!=Image::FORMAT_PVRTC4_ALPHA ' is true." });
}

TEST(PVRTCCodec, ImageSmallerThanTwoByTwoBlocksIsRefused) {
	// The decoder always reads at least 2x2 blocks; a 4x4 PVRTC4 image
	// holds one. It is reported and kept rather than read past its data.
	ResourceFormatPVR loader; // installs the hooks
	DVector<uint8_t> data;
	data.resize(8);
	for (int i = 0; i < 8; i++)
		data.set(i, uint8_t(i));
	Image img(4, 4, 0, Image::FORMAT_PVRTC4, data);
	ASSERT_FALSE(img.empty());
	OutputCapture cap;
	img.decompress();
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_width<=0 || p_height<=0 || int64_t(bw) * bh * 8 > p_data_size ' is true. returned: false" });
	EXPECT_EQ(img.get_format(), Image::FORMAT_PVRTC4);
	EXPECT_EQ(img.get_data().size(), 8);
}

// A smooth test picture: red across, green down, blue and alpha fixed.
Image pvrtc_test_picture(int p_w, int p_h, uint8_t p_alpha) {
	DVector<uint8_t> d;
	d.resize(p_w * p_h * 4);
	for (int y = 0; y < p_h; y++) {
		for (int x = 0; x < p_w; x++) {
			d.set((y * p_w + x) * 4 + 0, uint8_t(x * 255 / (p_w - 1)));
			d.set((y * p_w + x) * 4 + 1, uint8_t(y * 255 / (p_h - 1)));
			d.set((y * p_w + x) * 4 + 2, 96);
			d.set((y * p_w + x) * 4 + 3, p_alpha);
		}
	}
	return Image(p_w, p_h, 0, Image::FORMAT_RGBA, d);
}

TEST(PVRTCCodec, CompressorSizesFormatsAndRoundTrip) {
	ResourceFormatPVR loader; // installs the hooks
	struct Case {
		int w, h;
		uint8_t alpha;
		Image::CompressMode mode;
		int out_w, out_h;
		Image::Format format;
	};
	const Case cases[] = {
		{ 64, 64, 255, Image::COMPRESS_PVRTC4, 64, 64, Image::FORMAT_PVRTC4 },
		{ 60, 60, 255, Image::COMPRESS_PVRTC4, 64, 64, Image::FORMAT_PVRTC4 },
		// 64 grows by 8 to 72, which is then taken to the next power of two.
		{ 64, 60, 255, Image::COMPRESS_PVRTC4, 128, 64, Image::FORMAT_PVRTC4 },
		{ 32, 32, 128, Image::COMPRESS_PVRTC4, 32, 32, Image::FORMAT_PVRTC4_ALPHA },
		{ 32, 32, 255, Image::COMPRESS_PVRTC2, 32, 32, Image::FORMAT_PVRTC4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
		Image src = pvrtc_test_picture(c.w, c.h, c.alpha);
		Image img = src;
		ASSERT_EQ(img.compress(c.mode), OK);
		EXPECT_EQ(img.get_format(), c.format);
		EXPECT_EQ(img.get_width(), c.out_w);
		EXPECT_EQ(img.get_height(), c.out_h);
		EXPECT_EQ(img.get_mipmaps(), Image::get_image_required_mipmaps(c.out_w, c.out_h, c.format));
		if (c.out_w != c.w || c.out_h != c.h)
			continue;
		// A smooth picture comes back within 6 per channel on average and
		// 40 at worst (the colour box corners are quantised to 4 or 5 bits).
		ASSERT_EQ(img.decompress(), OK);
		DVector<uint8_t> a = src.get_data();
		DVector<uint8_t> b = img.get_data();
		long total = 0;
		int worst = 0;
		for (int i = 0; i < c.w * c.h * 4; i++) {
			const int d = std::abs(int(a[i]) - int(b[i]));
			total += d;
			worst = d > worst ? d : worst;
		}
		EXPECT_LE(total / (c.w * c.h * 4), 6);
		EXPECT_LE(worst, 40);
	}
}

TEST(PVRTCCodec, EncoderRefusesSidesItCannotTwiddle) {
	std::vector<uint8_t> rgba(24 * 16 * 4, 0), out(24 * 16 / 2, 0x77);
	OutputCapture cap;
	EXPECT_FALSE(pvrtc_encode_rgba_4bpp(rgba.data(), 24, 16, out.data()));
	EXPECT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(out[0], 0x77);
}

} // namespace
