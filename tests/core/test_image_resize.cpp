/*************************************************************************/
/*  test_image_resize.cpp                                                */
/*************************************************************************/
#include "core/image.h"
#include "core/image_kernels.h"
#include "image_test_bytes.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using image_test::Bytes;
using image_test::bytes;
using image_test::make;
using varlo_test::OutputCapture;

namespace {

// Checks changes to the size and orientation of an Image, and the scaling kernels beneath them.
// The kernel tests call the templates directly on one-byte pixels, so rounding can be followed by
// hand; the later tests go through resize, crop, the flips and resize_to_po2. Those also cover
// what happens around the pixels: levels are rebuilt for the new content, and refused input gives
// one report per call and leaves the image as it was.
typedef std::vector<std::string> Messages;

// One-channel input and output for a kernel: src holds sw * sh values and expected holds dw * dh.
struct KernelCase {
	Bytes src;
	int sw, sh, dw, dh;
	Bytes expected;
};

Bytes run_kernel(bool p_bilinear, const KernelCase &c) {
	std::vector<uint8_t> src(c.src.begin(), c.src.end());
	// The filler makes an output pixel that the kernel skipped show up as 238, a value found in
	// none of the expected results.
	std::vector<uint8_t> dst(c.dw * c.dh, 0xEE);
	if (p_bilinear)
		_scale_bilinear<1>(src.data(), dst.data(), c.sw, c.sh, c.dw, c.dh);
	else
		_scale_nearest<1>(src.data(), dst.data(), c.sw, c.sh, c.dw, c.dh);
	return Bytes(dst.begin(), dst.end());
}

TEST(ImageResize, NearestPicksTopLeftOfEachCell) {
	// The source position is x * sw / dw with the fraction dropped. For 4 to 3 that gives 0, 1, 2,
	// so the last source pixel is not used; for 2 to 3 it gives 0, 0, 1.
	const KernelCase cases[] = {
		{ { 0, 10, 20, 30 }, 4, 1, 2, 1, { 0, 20 } },
		{ { 0, 10, 20, 30 }, 4, 1, 8, 1, { 0, 0, 10, 10, 20, 20, 30, 30 } },
		{ { 0, 10, 20, 30 }, 4, 1, 3, 1, { 0, 10, 20 } },
		{ { 1, 2, 3, 4 }, 2, 2, 1, 1, { 1 } },
		{ { 1, 2, 3, 4 }, 2, 2, 3, 3, { 1, 1, 2, 1, 1, 2, 3, 3, 4 } },
	};
	for (const KernelCase &c : cases) {
		SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
		EXPECT_EQ(run_kernel(false, c), c.expected);
	}
}

TEST(ImageResize, BilinearFixedPointDropsFraction) {
	// Fractions are counted in 256ths and results are cut, not rounded: halfway between 0 and 255
	// is 255 * 128 / 256 = 127. For 2 to 3, output 1 lies at 2/3, or 170 / 256, which gives 169.
	// In the 5 to 2 case, blending with pixel 3 instead of pixel 4 would give 125, not 150.
	const KernelCase cases[] = {
		// Positions 0, 0.5, 1, 1.5; the last clamps to the right edge.
		{ { 0, 255 }, 2, 1, 4, 1, { 0, 127, 255, 255 } },
		{ { 255, 0 }, 2, 1, 4, 1, { 255, 127, 0, 0 } },
		// Halving takes every second pixel unblended.
		{ { 10, 20, 30, 40, 50, 60 }, 6, 1, 3, 1, { 10, 30, 50 } },
		// 5 -> 2: the second output blends pixels 2 and 4 at fraction 128.
		{ { 0, 50, 100, 150, 200 }, 5, 1, 2, 1, { 0, 150 } },
		{ { 0, 255, 255, 0 }, 2, 2, 4, 4, { 0, 127, 255, 255, 127, 127, 127, 127, 255, 127, 0, 0, 255, 127, 0, 0 } },
		{ { 0, 255, 255, 0 }, 2, 2, 3, 3, { 0, 169, 255, 169, 113, 85, 255, 85, 0 } },
		{ { 10, 200, 90, 3 }, 2, 2, 3, 3, { 10, 136, 200, 63, 67, 69, 90, 32, 3 } },
	};
	for (const KernelCase &c : cases) {
		SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
		EXPECT_EQ(run_kernel(true, c), c.expected);
	}
}

TEST(ImageResize, BilinearScalesEveryChannel) {
	Image img = make(2, 1, Image::FORMAT_RGB, { 0, 100, 200, 255, 50, 0 });
	img.resize(4, 1, Image::INTERPOLATE_BILINEAR);
	// Each channel is blended on its own: the second pixel is the mean of 0 and 255, 100 and 50,
	// 200 and 0, cut to 127, 75, 100.
	EXPECT_EQ(bytes(img), (Bytes{ 0, 100, 200, 127, 75, 100, 255, 50, 0, 255, 50, 0 }));
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGB);
}

TEST(ImageResize, BilinearRowPositionDoesNotWrapAtMaxHeight) {
	// 16383 * 16384 * 256 needs 37 bits: a 32-bit position would pick
	// wrong rows and blend them.
	Bytes column(Image::MAX_HEIGHT);
	// Neighbouring rows differ by 7 modulo 256, so reading or blending in the next row changes the
	// value.
	for (int y = 0; y < Image::MAX_HEIGHT; y++)
		column[y] = (y * 7) & 255;
	Image img = make(1, Image::MAX_HEIGHT, Image::FORMAT_GRAYSCALE, column);
	// The width has to change, because a resize to the same size does nothing. The height stays,
	// so each output row must be a plain copy of its source row, twice as wide.
	img.resize(2, Image::MAX_HEIGHT, Image::INTERPOLATE_BILINEAR);

	Bytes out = bytes(img);
	ASSERT_EQ(out.size(), size_t(2 * Image::MAX_HEIGHT));
	// Counting keeps a failure down to one message instead of thousands.
	int mismatches = 0;
	for (int y = 0; y < Image::MAX_HEIGHT; y++)
		mismatches += (out[y * 2] != column[y]) + (out[y * 2 + 1] != column[y]);
	EXPECT_EQ(mismatches, 0);
}

TEST(ImageResize, NearestPowerOfTwo) {
	// Values between powers go up, not to the closer one: 129 gives 256. Powers of two and 0 stay
	// as they are, including the highest bit, which has no larger power in 32 bits.
	const struct {
		uint32_t in, out;
	} cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 100, 128 }, { 128, 128 }, { 129, 256 }, { 0x80000000u, 0x80000000u } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(nearest_power_of_2(c.in), c.out);
	}
}

TEST(ImageResize, SameSizeChangesNothing) {
	Image img(4, 4, true, Image::FORMAT_RGBA);
	Image before = img;
	img.resize(4, 4, Image::INTERPOLATE_NEAREST);
	EXPECT_TRUE(img == before); // still the very same buffer
	EXPECT_EQ(img.get_mipmaps(), 2);
}

TEST(ImageResize, RebuildsFullChainOfNewSize) {
	// One level after level 0, not a full chain: the result has the full
	// chain of 16 by 4 (16x4, 8x2, 4x1, 2x1, 1x1).
	Image img = make(2, 2, Image::FORMAT_GRAYSCALE, { 8, 8, 8, 8, 8 }, 1);
	img.resize(16, 4, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(img.get_width(), 16);
	EXPECT_EQ(img.get_height(), 4);
	EXPECT_EQ(img.get_mipmaps(), 4);
	// With every source byte equal to 8, this checks the size of each level and that all of them
	// were filled.
	EXPECT_EQ(bytes(img), Bytes(64 + 16 + 4 + 2 + 1, 8));
}

TEST(ImageResize, ResizedLeavesOriginal) {
	Image img = make(2, 1, Image::FORMAT_GRAYSCALE, { 0, 255 });
	Image big = img.resized(4, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(bytes(big), (Bytes{ 0, 127, 255, 255 }));
	EXPECT_EQ(bytes(img), (Bytes{ 0, 255 }));
	EXPECT_EQ(img.get_width(), 2);
}

TEST(ImageResize, UnknownInterpolationGivesZeroBytes) {
	OutputCapture cap;
	Image img = make(1, 1, Image::FORMAT_RGBA, { 9, 9, 9, 9 });
	Image out = img.resized(2, 1, 7);
	// The result has the requested size, 2 * 1 * 4 bytes, but none of the source's nines, as no
	// kernel has written to it.
	EXPECT_EQ(bytes(out), Bytes(8, 0));
	EXPECT_TRUE(cap.errors().empty());
}

TEST(ImageResize, ImageWithoutPixels) {
	OutputCapture cap;
	Image img;
	// On an image without pixels these three calls do nothing and report nothing, unlike on
	// formats that cannot be modified.
	img.flip_x();
	img.flip_y();
	img.resize_to_po2();
	EXPECT_TRUE(img.empty());
	// Resizing has no source to scale and gives zeros, while the crop below fills the new pixel
	// with opaque black.
	img.resize(3, 2);
	EXPECT_EQ(img.get_width(), 3);
	EXPECT_EQ(img.get_height(), 2);
	EXPECT_EQ(bytes(img), Bytes(6, 0));

	Image rgba(0, 0, false, Image::FORMAT_RGBA);
	rgba.crop(1, 1);
	EXPECT_EQ(bytes(rgba), (Bytes{ 0, 0, 0, 255 }));
	EXPECT_TRUE(cap.errors().empty());
}

struct BadCase {
	Image::Format format;
	int w, h;
	const char *message;
};

// Each row has a single fault, so its message shows which check refused it. 16385 is one past the
// largest accepted side, 16384.
const BadCase bad_cases[] = {
	{ Image::FORMAT_BC1, 8, 8, "Method/Function Failed." },
	{ Image::FORMAT_INDEXED, 8, 8, "Method/Function Failed." },
	{ Image::FORMAT_YUV_444, 8, 8, "Method/Function Failed." },
	{ Image::FORMAT_RGBA, 0, 8, "Condition ' p_width<=0 ' is true." },
	{ Image::FORMAT_RGBA, 8, -1, "Condition ' p_height<=0 ' is true." },
	{ Image::FORMAT_RGBA, 16385, 8, "Condition ' p_width>MAX_WIDTH ' is true." },
	{ Image::FORMAT_RGBA, 8, 16385, "Condition ' p_height>MAX_HEIGHT ' is true." },
};

TEST(ImageResize, BadInputIsReportedAndChangesNothing) {
	for (const BadCase &c : bad_cases) {
		// Both operations must refuse the same input with the same text.
		for (int op = 0; op < 2; op++) {
			SCOPED_TRACE(testing::Message() << c.message << (op ? " crop" : " resize"));
			Image img(4, 4, false, c.format);
			Image before = img;
			OutputCapture cap;
			if (op)
				img.crop(c.w, c.h);
			else
				img.resize(c.w, c.h);
			EXPECT_EQ(cap.errors(), Messages{ c.message });
			EXPECT_TRUE(img == before);
			EXPECT_EQ(img.get_width(), 4);
			EXPECT_EQ(img.get_format(), c.format);
		}
	}
}

TEST(ImageResize, OtherOperationsRefuseUnmodifiableFormats) {
	const Image::Format formats[] = { Image::FORMAT_BC1, Image::FORMAT_INDEXED };
	for (Image::Format f : formats) {
		SCOPED_TRACE(f);
		Image img(4, 4, false, f);
		Image before = img;
		OutputCapture cap;
		img.flip_x();
		img.flip_y();
		// 4x4 is already a power of two, yet a report is expected, so the format has to be checked
		// before the size is found to need no change.
		img.resize_to_po2();
		EXPECT_EQ(cap.errors(), Messages(3, "Method/Function Failed."));
		EXPECT_TRUE(img == before);
	}
}

TEST(ImageResize, MaxSizeIsAccepted) {
	OutputCapture cap;
	Image img = make(1, 1, Image::FORMAT_GRAYSCALE, { 5 });
	// The limit itself is allowed; 16385 is the first width refused.
	img.resize(Image::MAX_WIDTH, 1, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(img.get_width(), Image::MAX_WIDTH);
	EXPECT_EQ(bytes(img), Bytes(Image::MAX_WIDTH, 5));
	EXPECT_TRUE(cap.errors().empty());
}

TEST(ImageResize, ResizeToPowerOfTwo) {
	const struct {
		int w, h;
		bool square;
		int ew, eh;
	} cases[] = {
		{ 64, 64, false, 64, 64 },
		{ 100, 64, false, 128, 64 },
		{ 1, 3, false, 1, 4 },
		{ 64, 32, true, 64, 32 }, // the flag never picks a square size
		{ 3, 5, true, 4, 8 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " square " << c.square);
		Image img(c.w, c.h, false, Image::FORMAT_GRAYSCALE);
		Image before = img;
		img.resize_to_po2(c.square);
		EXPECT_EQ(img.get_width(), c.ew);
		EXPECT_EQ(img.get_height(), c.eh);
		// The buffer may be replaced only when the size changes; an image that already fits must
		// still equal its copy.
		EXPECT_EQ(img == before, c.w == c.ew && c.h == c.eh);
	}
}

TEST(ImageResize, CropKeepsTopLeftAndFillsOpaqueBlack) {
	const struct {
		Image::Format format;
		Bytes src; // 1 by 1
		Bytes expected; // 2 by 1
	} cases[] = {
		{ Image::FORMAT_GRAYSCALE, { 77 }, { 77, 0 } },
		{ Image::FORMAT_INTENSITY, { 77 }, { 77, 255 } },
		{ Image::FORMAT_GRAYSCALE_ALPHA, { 77, 3 }, { 77, 3, 0, 255 } },
		{ Image::FORMAT_RGB, { 1, 2, 3 }, { 1, 2, 3, 0, 0, 0 } },
		{ Image::FORMAT_RGBA, { 1, 2, 3, 4 }, { 1, 2, 3, 4, 0, 0, 0, 255 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.format);
		Image img = make(1, 1, c.format, c.src);
		img.crop(2, 1);
		EXPECT_EQ(img.get_width(), 2);
		EXPECT_EQ(img.get_height(), 1);
		EXPECT_EQ(bytes(img), c.expected);
	}
}

TEST(ImageResize, CropGrowsAndShrinks) {
	Image img = make(2, 2, Image::FORMAT_GRAYSCALE, { 1, 2, 3, 4 });
	img.crop(3, 3);
	// Rows are copied one by one into the new width, which puts the padding after 1, 2 and after
	// 3, 4. A single block copy would give 1, 2, 3 in the first row.
	EXPECT_EQ(bytes(img), (Bytes{ 1, 2, 0, 3, 4, 0, 0, 0, 0 }));
	img.crop(1, 2);
	EXPECT_EQ(bytes(img), (Bytes{ 1, 3 }));
}

TEST(ImageResize, CropRebuildsChain) {
	Image img = make(2, 2, Image::FORMAT_GRAYSCALE, { 4, 8, 12, 16, 99 }, 1);
	img.crop(4, 2);
	EXPECT_EQ(img.get_mipmaps(), 2);
	// 4x2 level 0, then 2x1 (box filter) and 1x1 (pair average).
	EXPECT_EQ(bytes(img), (Bytes{ 4, 8, 0, 0, 12, 16, 0, 0, 10, 0, 5 }));
}

TEST(ImageResize, Flips) {
	const struct {
		Image::Format format;
		int w, h;
		Bytes src, flipped_x, flipped_y;
	} cases[] = {
		{ Image::FORMAT_GRAYSCALE, 3, 1, { 1, 2, 3 }, { 3, 2, 1 }, { 1, 2, 3 } },
		{ Image::FORMAT_GRAYSCALE, 1, 3, { 1, 2, 3 }, { 1, 2, 3 }, { 3, 2, 1 } },
		{ Image::FORMAT_GRAYSCALE_ALPHA, 2, 1, { 1, 2, 3, 4 }, { 3, 4, 1, 2 }, { 1, 2, 3, 4 } },
		{ Image::FORMAT_RGB, 2, 2, { 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4 }, { 2, 2, 2, 1, 1, 1, 4, 4, 4, 3, 3, 3 }, { 3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2 } },
		{ Image::FORMAT_RGBA, 2, 1, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 5, 6, 7, 8, 1, 2, 3, 4 }, { 1, 2, 3, 4, 5, 6, 7, 8 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.format << " " << c.w << "x" << c.h);
		Image x = make(c.w, c.h, c.format, c.src);
		x.flip_x();
		EXPECT_EQ(bytes(x), c.flipped_x);
		// Flipping a second time must restore the source bytes exactly.
		x.flip_x();
		EXPECT_EQ(bytes(x), c.src);

		Image y = make(c.w, c.h, c.format, c.src);
		y.flip_y();
		EXPECT_EQ(bytes(y), c.flipped_y);
		y.flip_y();
		EXPECT_EQ(bytes(y), c.src);
	}
}

TEST(ImageResize, FlipRebuildsMipmapsFromFlippedLevel) {
	// 2 by 2 with a stale level 1 (99): after the flip it is recomputed.
	Image img = make(2, 2, Image::FORMAT_GRAYSCALE, { 0, 4, 8, 12, 99 }, 1);
	img.flip_y();
	EXPECT_EQ(img.get_mipmaps(), 1);
	// The rows trade places, and level 1 becomes (8 + 12 + 0 + 4) / 4 = 6.
	EXPECT_EQ(bytes(img), (Bytes{ 8, 12, 0, 4, 6 }));
}

} // namespace
