/*************************************************************************/
/*  test_image_mipmaps.cpp                                               */
/*************************************************************************/
#include "core/image.h"
#include "image_test_bytes.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using image_test::Bytes;
using image_test::bytes;
using image_test::level;
using image_test::make;
using varlo_test::OutputCapture;

namespace {

// Checks how an Image builds, keeps and drops its chain of smaller levels. The tests set up an
// image, call generate_mipmaps or clear_mipmaps, then compare the mipmap count, the bytes of
// single levels and the size or content of the whole buffer. Where a call should be refused, an
// OutputCapture created just before it collects the reports, and a copy taken earlier shows that
// the image did not change.
typedef std::vector<std::string> Messages;

struct ChainCase {
	const char *name;
	int w, h;
	Image::Format format;
	Bytes level0;
	std::vector<Bytes> levels; // expected levels 1..n of the full chain
};

TEST(ImageMipmaps, FullChainLevels) {
	const ChainCase cases[] = {
		// Box filter, floored; level 2 comes from level 1 (whose floors give
		// 1), not from level 0 (whose average is 2).
		{ "po2 4x4", 4, 4, Image::FORMAT_GRAYSCALE,
				{ 0, 1, 0, 1, 3, 3, 3, 3, 0, 1, 2, 3, 3, 3, 3, 3 },
				{ { 1, 1, 1, 2 }, { 1 } } },
		// 0,0,0,3 -> 0 and 255,255,255,254 -> 254: never rounded up.
		{ "po2 RGBA 2x2", 2, 2, Image::FORMAT_RGBA,
				{ 0, 255, 7, 1, 0, 255, 7, 1, 0, 255, 7, 1, 3, 254, 7, 1 },
				{ { 0, 254, 7, 1 } } },
		// Non-square: once the short side is 1, pairs along the long side.
		{ "po2 8x2", 8, 2, Image::FORMAT_GRAYSCALE,
				{ 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15 },
				{ { 1, 5, 9, 13 }, { 3, 11 }, { 7 } } },
		{ "po2 1x4", 1, 4, Image::FORMAT_INTENSITY,
				{ 10, 20, 30, 41 },
				{ { 15, 35 }, { 25 } } },
		// General path: bilinear halving takes pixels 0, 2, 4 of rows 0, 2,
		// 4 unblended; the 1x1 level is level 1's top-left pixel.
		{ "general 6x6", 6, 6, Image::FORMAT_GRAYSCALE,
				{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
						18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35 },
				{ { 0, 2, 4, 12, 14, 16, 24, 26, 28 }, { 0 } } },
		{ "general 3x1 GA", 3, 1, Image::FORMAT_GRAYSCALE_ALPHA,
				{ 10, 20, 30, 40, 50, 60 },
				{ { 10, 20 } } },
	};
	for (const ChainCase &c : cases) {
		SCOPED_TRACE(c.name);
		Image img = make(c.w, c.h, c.format, c.level0);
		OutputCapture cap;
		EXPECT_EQ(img.generate_mipmaps(), OK);
		EXPECT_TRUE(cap.errors().empty());
		// Stops the test on a wrong count, because the loop below asks for each expected level by
		// index and a shorter chain would not have it.
		ASSERT_EQ(img.get_mipmaps(), (int)c.levels.size());
		EXPECT_EQ(level(img, 0), c.level0);
		for (size_t i = 0; i < c.levels.size(); i++) {
			SCOPED_TRACE(i + 1);
			EXPECT_EQ(level(img, (int)i + 1), c.levels[i]);
		}
		// The levels lie end to end with no padding: 4x4 grayscale takes 16 + 4 + 1 = 21 bytes.
		// Passing -1 asks for the size of the full chain.
		EXPECT_EQ((int)bytes(img).size(), Image::get_image_data_size(c.w, c.h, c.format, -1));
	}
}

TEST(ImageMipmaps, KeepExistingComputesOnlyMissingLevels) {
	// Level 1 holds values no filter would give; it is kept and level 2 is
	// made from it.
	Bytes data(16, 0);
	// Level 0 is all zeros, so a rebuilt level 1 would be zeros too. When it is kept, level 2
	// becomes (40 + 80 + 120 + 160) / 4 = 100.
	data.insert(data.end(), { 40, 80, 120, 160 });
	Image img = make(4, 4, Image::FORMAT_GRAYSCALE, data, 1);

	EXPECT_EQ(img.generate_mipmaps(-1, true), OK);
	EXPECT_EQ(img.get_mipmaps(), 2);
	EXPECT_EQ(level(img, 1), (Bytes{ 40, 80, 120, 160 }));
	EXPECT_EQ(level(img, 2), (Bytes{ 100 }));

	// The chain is full now: nothing is computed, the buffer stays shared.
	Image copy = img;
	EXPECT_EQ(img.generate_mipmaps(-1, true), OK);
	EXPECT_TRUE(img == copy);
	EXPECT_EQ(img.get_mipmaps(), 2);
}

TEST(ImageMipmaps, ExplicitCounts) {
	Image img(4, 4, true, Image::FORMAT_RGBA);
	// The image starts with a full chain, so a count of 0 has to remove levels and leave 4 * 4 * 4
	// = 64 bytes.
	EXPECT_EQ(img.generate_mipmaps(0, false), OK);
	EXPECT_EQ(img.get_mipmaps(), 0);
	EXPECT_EQ(bytes(img).size(), 64u);

	// Past the full chain the 1x1 level repeats.
	Bytes level0;
	// Red runs from 0 to 120 in steps of 8. Level 1 gets the reds 20, 36, 84 and 100, whose
	// average is the 60 expected in level 2.
	for (int i = 0; i < 16; i++)
		level0.insert(level0.end(), { 8 * i, 200, 4, 255 });
	img = make(4, 4, Image::FORMAT_RGBA, level0);
	EXPECT_EQ(img.generate_mipmaps(5, false), OK);
	EXPECT_EQ(img.get_mipmaps(), 5);
	// After the 4x4 and 2x2 levels, levels 2 to 5 take one 4-byte pixel each.
	EXPECT_EQ(bytes(img).size(), 64u + 16 + 4 * 4);
	Bytes last = level(img, 2);
	EXPECT_EQ(last, (Bytes{ 60, 200, 4, 255 }));
	for (int i = 3; i <= 5; i++)
		EXPECT_EQ(level(img, i), last) << i;
}

TEST(ImageMipmaps, RefusesUnmodifiableAndEmpty) {
	const struct {
		Image image;
		Error error;
		const char *message;
	} cases[] = {
		{ Image(8, 8, true, Image::FORMAT_BC1), ERR_UNAVAILABLE, "Method/Function Failed, returning: ERR_UNAVAILABLE" },
		{ Image(4, 4, false, Image::FORMAT_INDEXED), ERR_UNAVAILABLE, "Method/Function Failed, returning: ERR_UNAVAILABLE" },
		{ Image(), ERR_UNCONFIGURED, "Condition ' width<=0 || height<=0 ' is true. returned: ERR_UNCONFIGURED" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.message);
		Image img = c.image;
		OutputCapture cap;
		EXPECT_EQ(img.generate_mipmaps(), c.error);
		// Comparing the whole list demands exactly one report with this full text, so rewording
		// the condition in the image code breaks the test.
		EXPECT_EQ(cap.errors(), Messages{ c.message });
		EXPECT_TRUE(img == c.image);
		EXPECT_EQ(img.get_mipmaps(), c.image.get_mipmaps());
	}
}

TEST(ImageMipmaps, ClearDropsLevelsOfAnyFormatButCustom) {
	Image bc(8, 8, true, Image::FORMAT_BC1);
	ASSERT_EQ(bc.get_mipmaps(), 1);
	bc.clear_mipmaps();
	EXPECT_EQ(bc.get_mipmaps(), 0);
	// Four 4x4 blocks of 8 bytes remain from the 8x8 level.
	EXPECT_EQ(bytes(bc).size(), 32u);

	Image rgb(4, 2, true, Image::FORMAT_RGB);
	rgb.clear_mipmaps();
	EXPECT_EQ(rgb.get_mipmaps(), 0);
	EXPECT_EQ(bytes(rgb).size(), 24u);
}

TEST(ImageMipmaps, ClearKeepsPalette) {
	// With its chain the image has 16 + 4 + 1 index bytes before the palette. Dropping the levels
	// must move the palette from offset 21 to offset 16.
	Image img(4, 4, true, Image::FORMAT_INDEXED);
	Bytes pal(768);
	// Neighbouring bytes differ, so a palette copied from a wrong offset does not compare equal.
	for (int i = 0; i < 768; i++)
		pal[i] = (i * 13) & 255;
	img.set_pallete(image_test::to_dvector(pal));
	img.put_indexed_pixel(1, 0, 9);

	img.clear_mipmaps();
	EXPECT_EQ(img.get_mipmaps(), 0);
	Bytes expected(16, 0);
	expected[1] = 9;
	expected.insert(expected.end(), pal.begin(), pal.end());
	EXPECT_EQ(bytes(img), expected);
}

TEST(ImageMipmaps, ClearRefusesCustom) {
	Image img = make(4, 4, Image::FORMAT_CUSTOM, { 1, 2, 3 }, 2);
	Image before = img;
	OutputCapture cap;
	img.clear_mipmaps();
	EXPECT_EQ(cap.errors(), Messages{ "Method/Function Failed." });
	EXPECT_EQ(img.get_mipmaps(), 2);
	EXPECT_TRUE(img == before);
}

} // namespace
