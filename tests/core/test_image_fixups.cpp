/*************************************************************************/
/*  test_image_fixups.cpp                                                */
/*************************************************************************/
#include "core/image.h"
#include "image_test_bytes.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <array>
#include <math.h>

using image_test::Bytes;
using image_test::bytes;
using image_test::level;
using image_test::make;
using varlo_test::OutputCapture;

namespace {

typedef std::vector<std::string> Messages;

// The sRGB decoding curve of IEC 61966-2-1, as an independent oracle.
int srgb_oracle(int c) {
	double s = c / 255.0;
	double l = s <= 0.04045 ? s / 12.92 : pow((s + 0.055) / 1.055, 2.4);
	return (int)floor(255.0 * l);
}

TEST(ImageFixups, SrgbToLinearTable) {
	// Every value once in each of r, g and b.
	Bytes rgb;
	for (int c = 0; c < 256; c++)
		rgb.insert(rgb.end(), { c, c, 255 - c });
	Image img = make(256, 1, Image::FORMAT_RGB, rgb);
	img.srgb_to_linear();
	Bytes out = bytes(img);
	for (int c = 0; c < 256; c++) {
		SCOPED_TRACE(c);
		EXPECT_EQ(out[c * 3], srgb_oracle(c));
		EXPECT_EQ(out[c * 3 + 1], srgb_oracle(c));
		EXPECT_EQ(out[c * 3 + 2], srgb_oracle(255 - c));
	}

	const struct {
		int in, out;
	} fixed[] = { { 12, 0 }, { 13, 1 }, { 22, 2 }, { 64, 13 }, { 128, 55 }, { 192, 134 }, { 225, 192 }, { 254, 252 }, { 255, 255 } };
	for (const auto &f : fixed)
		EXPECT_EQ(out[f.in * 3], f.out) << f.in;
}

TEST(ImageFixups, SrgbToLinearKeepsAlphaAndConvertsEveryLevel) {
	Bytes data;
	for (int i = 0; i < 5; i++) // 2x2 and its 1x1 level
		data.insert(data.end(), { 255, 128, 0, 77 });
	Image img = make(2, 2, Image::FORMAT_RGBA, data, 1);
	img.srgb_to_linear();
	Bytes expected;
	for (int i = 0; i < 5; i++)
		expected.insert(expected.end(), { 255, 55, 0, 77 });
	EXPECT_EQ(bytes(img), expected);
}

TEST(ImageFixups, SrgbToLinearRefusesOtherFormats) {
	Image grey = make(1, 1, Image::FORMAT_GRAYSCALE, { 128 });
	Image empty_rgba;
	OutputCapture cap;
	grey.srgb_to_linear();
	empty_rgba.srgb_to_linear();
	EXPECT_EQ(cap.errors(), Messages{ "Condition ' format!=FORMAT_RGB && format!=FORMAT_RGBA ' is true." });
	EXPECT_EQ(bytes(grey), Bytes{ 128 });
}

TEST(ImageFixups, PremultiplyAlphaRounds) {
	const struct {
		Bytes in, out;
	} cases[] = {
		{ { 255, 255, 255, 255 }, { 255, 255, 255, 255 } }, // alpha 255 keeps every channel
		{ { 200, 100, 50, 128 }, { 100, 50, 25, 128 } },
		{ { 10, 20, 30, 0 }, { 0, 0, 0, 0 } },
		{ { 255, 1, 128, 1 }, { 1, 0, 1, 1 } }, // 255/255, 1/255, 128/255
		{ { 200, 3, 255, 254 }, { 199, 3, 254, 254 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3]);
		Image img = make(1, 1, Image::FORMAT_RGBA, c.in);
		img.premultiply_alpha();
		EXPECT_EQ(bytes(img), c.out);
	}
}

TEST(ImageFixups, PremultiplyAlphaLevelZeroOfRgbaOnly) {
	Bytes data = { 100, 100, 100, 0, 100, 100, 100, 0, 100, 100, 100, 0 }; // 2x1, 1x1
	Image img = make(2, 1, Image::FORMAT_RGBA, data, 1);
	img.premultiply_alpha();
	EXPECT_EQ(bytes(img), (Bytes{ 0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 100, 0 }));

	Image rgb = make(1, 1, Image::FORMAT_RGB, { 9, 9, 9 });
	OutputCapture cap;
	rgb.premultiply_alpha();
	EXPECT_EQ(bytes(rgb), (Bytes{ 9, 9, 9 }));
	EXPECT_TRUE(cap.errors().empty());
}

// Builds a w x h RGBA image from (r, g, b, a) pixels.
Image rgba_image(int w, int h, const std::vector<std::array<int, 4>> &p_pixels) {
	Bytes b;
	for (const auto &p : p_pixels)
		b.insert(b.end(), p.begin(), p.end());
	return make(w, h, Image::FORMAT_RGBA, b);
}

TEST(ImageFixups, FixAlphaEdges) {
	typedef std::array<int, 4> P;
	const P red = { 255, 0, 0, 255 }, green = { 0, 255, 0, 255 }, none = { 0, 0, 255, 0 };
	const P red0 = { 255, 0, 0, 0 };
	const struct {
		const char *name;
		int w, h;
		std::vector<P> in, out;
	} cases[] = {
		{ "row", 10, 1,
				{ red, red, red, none, none, none, none, none, none, none },
				{ red, red, red, red0, red0, red0, red0, none, none, none } },
		{ "alpha 19 recoloured, 20 kept", 3, 1,
				{ red, { 0, 0, 255, 19 }, { 0, 0, 255, 20 } },
				{ red, { 255, 0, 0, 19 }, { 0, 0, 255, 20 } } },
		{ "alpha 19 never gives colour", 2, 1,
				{ { 255, 0, 0, 19 }, none },
				{ { 255, 0, 0, 19 }, none } },
		{ "tie: first in scan", 3, 1,
				{ red, none, green },
				{ red, red0, green } },
		{ "tie: upper row first", 1, 3,
				{ green, none, red },
				{ green, { 0, 255, 0, 0 }, red } },
		{ "window corner counts", 5, 5,
				{ red, none, none, none, none,
						none, none, none, none, none,
						none, none, none, none, none,
						none, none, none, none, none,
						none, none, none, none, none },
				{ red, red0, red0, red0, red0,
						red0, red0, red0, red0, red0,
						red0, red0, red0, red0, red0,
						red0, red0, red0, red0, red0,
						red0, red0, red0, red0, red0 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Image img = rgba_image(c.w, c.h, c.in);
		Image other = img;
		img.fix_alpha_edges();
		EXPECT_EQ(bytes(img), bytes(rgba_image(c.w, c.h, c.out)));
		EXPECT_EQ(bytes(other), bytes(rgba_image(c.w, c.h, c.in))); // copy untouched
	}
}

TEST(ImageFixups, NormalmapToXy) {
	Image img = make(1, 1, Image::FORMAT_RGBA, { 10, 20, 30, 40 });
	img.normalmap_to_xy();
	EXPECT_EQ(img.get_format(), Image::FORMAT_GRAYSCALE_ALPHA);
	EXPECT_EQ(bytes(img), (Bytes{ 20, 10 }));

	Image rgb = make(2, 1, Image::FORMAT_RGB, { 1, 2, 3, 200, 100, 0 });
	rgb.normalmap_to_xy();
	EXPECT_EQ(bytes(rgb), (Bytes{ 2, 1, 100, 200 }));
}

TEST(ImageFixups, NormalmapToXyLeavesBlockFormats) {
	Image bc(4, 4, false, Image::FORMAT_BC1);
	Image before = bc;
	OutputCapture cap;
	bc.normalmap_to_xy();
	EXPECT_EQ(cap.errors(), Messages{ "Method/Function Failed." }); // from convert
	EXPECT_TRUE(bc == before);
	EXPECT_EQ(bc.get_format(), Image::FORMAT_BC1);
}

TEST(ImageFixups, MakeNormalmap) {
	// Heights 0, 1, 1 along x: slopes 1 (one-sided), 0.5 (central), 0.
	Image ramp = make(3, 1, Image::FORMAT_GRAYSCALE, { 0, 255, 255 });
	ramp.make_normalmap(1.0);
	EXPECT_EQ(ramp.get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(ramp.get_width(), 3);
	EXPECT_EQ(ramp.get_mipmaps(), 0);
	EXPECT_EQ(bytes(ramp), (Bytes{ 37, 128, 218, 70, 128, 242, 128, 128, 255 }));

	// Along y: rows grow downward and the normal's y points up.
	Image down = make(1, 2, Image::FORMAT_GRAYSCALE, { 0, 255 });
	down.make_normalmap(1.0);
	EXPECT_EQ(bytes(down), (Bytes{ 128, 218, 218, 128, 218, 218 }));

	// The scale multiplies the slope: 1 * 0.5 as for the central slope above.
	Image scaled = make(2, 1, Image::FORMAT_GRAYSCALE_ALPHA, { 0, 9, 255, 9 });
	scaled.make_normalmap(0.5);
	EXPECT_EQ(bytes(scaled), (Bytes{ 70, 128, 242, 70, 128, 242 }));

	// A flat map of any plain format.
	Image flat = make(1, 2, Image::FORMAT_RGBA, { 7, 7, 7, 255, 7, 7, 7, 0 });
	flat.make_normalmap(3.0);
	EXPECT_EQ(bytes(flat), (Bytes{ 128, 128, 255, 128, 128, 255 }));
}

TEST(ImageFixups, MakeNormalmapRefusals) {
	const struct {
		Image image;
		const char *message;
	} cases[] = {
		{ Image(4, 4, false, Image::FORMAT_BC1), "Method/Function Failed." },
		{ Image(4, 4, false, Image::FORMAT_INDEXED), "Method/Function Failed." },
		{ Image(), "Condition ' empty() ' is true." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.message);
		Image img = c.image;
		OutputCapture cap;
		img.make_normalmap();
		EXPECT_EQ(cap.errors(), Messages{ c.message });
		EXPECT_TRUE(img == c.image);
		EXPECT_EQ(img.get_format(), c.image.get_format());
	}
}

} // namespace
