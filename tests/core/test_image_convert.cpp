/*************************************************************************/
/*  test_image_convert.cpp                                               */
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
using image_test::palette;
using image_test::to_dvector;
using varlo_test::OutputCapture;

namespace {

typedef Image I;

// Every case is a 2x2 image, so a swapped x and y would show.
TEST(ImageConvert, PairsOfFormats) {
	struct Row {
		const char *name;
		I::Format from;
		Bytes bytes;
		I::Format to;
		Bytes expected;
	};
	const Bytes rgba = { 10, 20, 31, 77, 1, 2, 3, 0, 255, 255, 255, 255, 90, 0, 0, 128 };
	const Bytes rgb = { 10, 20, 31, 1, 2, 3, 255, 255, 255, 90, 0, 0 };
	const Row rows[] = {
		{ "rgba to rgb", I::FORMAT_RGBA, rgba, I::FORMAT_RGB, rgb },
		{ "rgba to grayscale", I::FORMAT_RGBA, rgba, I::FORMAT_GRAYSCALE, { 20, 2, 255, 30 } },
		{ "rgba to intensity", I::FORMAT_RGBA, rgba, I::FORMAT_INTENSITY, { 77, 0, 255, 128 } },
		{ "rgba to grayscale alpha", I::FORMAT_RGBA, rgba, I::FORMAT_GRAYSCALE_ALPHA, { 20, 77, 2, 0, 255, 255, 30, 128 } },
		{ "rgb to rgba", I::FORMAT_RGB, rgb, I::FORMAT_RGBA, { 10, 20, 31, 255, 1, 2, 3, 255, 255, 255, 255, 255, 90, 0, 0, 255 } },
		{ "rgb to intensity", I::FORMAT_RGB, rgb, I::FORMAT_INTENSITY, { 255, 255, 255, 255 } },
		{ "intensity to grayscale", I::FORMAT_INTENSITY, { 0, 9, 99, 255 }, I::FORMAT_GRAYSCALE, { 255, 255, 255, 255 } },
		{ "intensity to rgba", I::FORMAT_INTENSITY, { 0, 9, 99, 255 }, I::FORMAT_RGBA, { 255, 255, 255, 0, 255, 255, 255, 9, 255, 255, 255, 99, 255, 255, 255, 255 } },
		{ "grayscale to rgb", I::FORMAT_GRAYSCALE, { 40, 0, 7, 255 }, I::FORMAT_RGB, { 40, 40, 40, 0, 0, 0, 7, 7, 7, 255, 255, 255 } },
		{ "grayscale alpha to rgba", I::FORMAT_GRAYSCALE_ALPHA, { 40, 9, 0, 0, 7, 8, 255, 255 }, I::FORMAT_RGBA, { 40, 40, 40, 9, 0, 0, 0, 0, 7, 7, 7, 8, 255, 255, 255, 255 } },
		{ "indexed to rgb", I::FORMAT_INDEXED, cat({ 0, 7, 200, 255 }, palette(3)), I::FORMAT_RGB, { 0, 255, 0, 7, 248, 3, 200, 55, 100, 255, 0, 127 } },
		{ "indexed to rgba", I::FORMAT_INDEXED, cat({ 0, 7, 200, 255 }, palette(3)), I::FORMAT_RGBA, { 0, 255, 0, 255, 7, 248, 3, 255, 200, 55, 100, 255, 255, 0, 127, 255 } },
		{ "indexed alpha to rgba", I::FORMAT_INDEXED_ALPHA, cat({ 0, 7, 200, 255 }, palette(4)), I::FORMAT_RGBA, { 0, 255, 0, 255, 7, 248, 3, 252, 200, 55, 100, 155, 255, 0, 127, 128 } },
		{ "indexed alpha to grayscale alpha", I::FORMAT_INDEXED_ALPHA, cat({ 0, 7, 200, 255 }, palette(4)), I::FORMAT_GRAYSCALE_ALPHA, { 85, 255, 86, 252, 118, 155, 127, 128 } },
		{ "yuv444 to rgb", I::FORMAT_YUV_444, { 235, 128, 128, 81, 90, 240, 16, 128, 128, 0, 255, 0 }, I::FORMAT_RGB, { 254, 254, 254, 254, 0, 0, 0, 0, 0, 0, 35, 237 } },
		{ "yuv422 to rgb", I::FORMAT_YUV_422, { 100, 90, 200, 240, 235, 128, 235, 128 }, I::FORMAT_RGB, { 255, 21, 21, 255, 137, 137, 254, 254, 254, 254, 254, 254 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Image img(2, 2, 0, row.from, to_dvector(row.bytes));
		ASSERT_EQ(img.get_width(), 2);
		OutputCapture cap;
		img.convert(row.to);
		EXPECT_TRUE(cap.errors().empty());
		EXPECT_EQ(img.get_format(), row.to);
		EXPECT_EQ(img.get_width(), 2);
		EXPECT_EQ(img.get_height(), 2);
		EXPECT_EQ(img.get_mipmaps(), 0);
		EXPECT_EQ(bytes(img), row.expected);
	}
}

TEST(ImageConvert, AlphaLostThroughRGB) {
	Image img(1, 2, 0, I::FORMAT_RGBA, to_dvector({ 1, 2, 3, 4, 5, 6, 7, 0 }));
	img.convert(I::FORMAT_RGB);
	img.convert(I::FORMAT_RGBA);
	EXPECT_EQ(bytes(img), (Bytes{ 1, 2, 3, 255, 5, 6, 7, 255 }));
}

TEST(ImageConvert, MipmapsBecomeAFullChain) {
	Image img(64, 64, 2, I::FORMAT_RGBA, to_dvector(Bytes(I::get_image_data_size(64, 64, I::FORMAT_RGBA, 2), 0)));
	ASSERT_EQ(img.get_mipmaps(), 2);
	img.convert(I::FORMAT_RGB);
	EXPECT_EQ(img.get_format(), I::FORMAT_RGB);
	EXPECT_EQ(img.get_mipmaps(), 6);
	EXPECT_EQ(img.get_data().size(), I::get_image_data_size(64, 64, I::FORMAT_RGB, -1));
}

TEST(ImageConvert, RefusedOrIgnored) {
	struct Row {
		const char *name;
		I::Format from;
		int w, h;
		int size;
		I::Format to;
		const char *message; // nullptr: silent
	};
	const Row rows[] = {
		{ "to bc1", I::FORMAT_RGBA, 4, 4, 64, I::FORMAT_BC1, "Method/Function Failed." },
		{ "to custom", I::FORMAT_RGBA, 4, 4, 64, I::FORMAT_CUSTOM, "Method/Function Failed." },
		{ "from bc1", I::FORMAT_BC1, 4, 4, 8, I::FORMAT_RGBA, "Method/Function Failed." },
		{ "from custom", I::FORMAT_CUSTOM, 4, 4, 3, I::FORMAT_RGBA, "Method/Function Failed." },
		{ "negative format", I::FORMAT_RGBA, 4, 4, 64, (I::Format)-1, "Method/Function Failed." },
		{ "to yuv444", I::FORMAT_RGBA, 4, 4, 64, I::FORMAT_YUV_444, "Condition ' p_new_format == FORMAT_YUV_422 || p_new_format == FORMAT_YUV_444 ' is true." },
		{ "to yuv422", I::FORMAT_RGB, 4, 4, 48, I::FORMAT_YUV_422, "Condition ' p_new_format == FORMAT_YUV_422 || p_new_format == FORMAT_YUV_444 ' is true." },
		{ "to indexed", I::FORMAT_RGBA, 4, 4, 64, I::FORMAT_INDEXED, nullptr },
		{ "to indexed alpha", I::FORMAT_RGB, 4, 4, 48, I::FORMAT_INDEXED_ALPHA, nullptr },
		{ "to the same format", I::FORMAT_RGB, 4, 4, 48, I::FORMAT_RGB, nullptr },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Image img(row.w, row.h, 0, row.from, to_dvector(Bytes(row.size, 9)));
		ASSERT_EQ(img.get_width(), row.w);
		Image before = img;
		OutputCapture cap;
		img.convert(row.to);
		if (row.message) {
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.message });
		} else {
			EXPECT_EQ(cap.text(), "");
		}
		EXPECT_TRUE(img == before); // the very same buffer
		EXPECT_EQ(img.get_format(), row.from);
	}

	OutputCapture cap;
	Image empty;
	empty.convert(I::FORMAT_RGBA);
	EXPECT_EQ(empty.get_format(), I::FORMAT_GRAYSCALE);
	EXPECT_EQ(cap.text(), "");
}

TEST(ImageConvert, Converted) {
	Image img(1, 1, 0, I::FORMAT_RGB, to_dvector({ 10, 20, 31 }));
	Image gray = img.converted(I::FORMAT_GRAYSCALE);
	EXPECT_EQ(bytes(gray), Bytes{ 20 });
	EXPECT_EQ(gray.get_format(), I::FORMAT_GRAYSCALE);
	EXPECT_EQ(bytes(img), (Bytes{ 10, 20, 31 })); // left alone
	EXPECT_EQ(img.get_format(), I::FORMAT_RGB);

	const int bad[] = { 23, -1, 1000 };
	for (int f : bad) {
		SCOPED_TRACE(f);
		OutputCapture cap;
		Image out = img.converted(f);
		EXPECT_TRUE(out.empty());
		EXPECT_EQ(out.get_width(), 0);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Index p_new_format out of size (FORMAT_MAX)." });
	}

	OutputCapture cap;
	Image same = img.converted(I::FORMAT_BC1);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Method/Function Failed." });
	EXPECT_TRUE(same == img);
	EXPECT_EQ(same.get_format(), I::FORMAT_RGB);
}

} // namespace
