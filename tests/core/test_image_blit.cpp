/*************************************************************************/
/*  test_image_blit.cpp                                                  */
/*************************************************************************/
#include "core/image.h"
#include "image_test_bytes.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using image_test::Bytes;
using image_test::bytes;
using image_test::make;
using varlo_test::OutputCapture;

namespace {

typedef std::vector<std::string> Messages;

// 4x4 grey source, pixel (x, y) = y * 4 + x + 1.
Image counting_4x4() {
	Bytes b;
	for (int i = 0; i < 16; i++)
		b.push_back(i + 1);
	return make(4, 4, Image::FORMAT_GRAYSCALE, b);
}

TEST(ImageBlit, BlitRectClipsToSourceAndDestination) {
	const struct {
		const char *name;
		Rect2 rect;
		Vector2 dest;
		Bytes expected; // 4x4 destination, zero before
	} cases[] = {
		{ "whole", Rect2(0, 0, 4, 4), Vector2(0, 0), { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
		{ "rect past source", Rect2(2, 2, 4, 4), Vector2(0, 0), { 11, 12, 0, 0, 15, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ "rect outside source", Rect2(5, 5, 2, 2), Vector2(0, 0), Bytes(16, 0) },
		{ "dest past edge", Rect2(0, 0, 4, 4), Vector2(3, 2), { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5 } },
		{ "negative dest", Rect2(0, 0, 4, 4), Vector2(-1, -2), { 10, 11, 12, 0, 14, 15, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
		// Each sum truncates toward zero: columns 0 and 1 both land on 0.
		{ "fractional dest", Rect2(0, 0, 2, 1), Vector2(-0.5, 0), { 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ "far away dest", Rect2(0, 0, 4, 4), Vector2(1e20, -1e20), Bytes(16, 0) },
	};
	Image src = counting_4x4();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Image dst(4, 4, false, Image::FORMAT_GRAYSCALE);
		OutputCapture cap;
		dst.blit_rect(src, c.rect, c.dest);
		EXPECT_EQ(bytes(dst), c.expected);
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(ImageBlit, BlitRectConvertsThroughWorkingColour) {
	Image src = make(2, 1, Image::FORMAT_RGBA, { 10, 20, 31, 255, 90, 0, 0, 7 });
	Image grey(2, 1, false, Image::FORMAT_GRAYSCALE);
	grey.blit_rect(src, Rect2(0, 0, 2, 1), Vector2());
	EXPECT_EQ(bytes(grey), (Bytes{ 20, 30 }));

	Image ga(2, 1, false, Image::FORMAT_GRAYSCALE_ALPHA);
	ga.blit_rect(src, Rect2(0, 0, 2, 1), Vector2());
	EXPECT_EQ(bytes(ga), (Bytes{ 20, 255, 30, 7 }));
}

TEST(ImageBlit, PalettedToPalettedCopiesIndexBytes) {
	Bytes src_bytes = { 3, 4 };
	src_bytes.resize(2 + 768, 50);
	Image src = make(2, 1, Image::FORMAT_INDEXED, src_bytes);
	Bytes dst_bytes = { 0, 0, 0 };
	dst_bytes.resize(3 + 1024, 99);
	Image dst = make(3, 1, Image::FORMAT_INDEXED_ALPHA, dst_bytes);

	dst.blit_rect(src, Rect2(0, 0, 2, 1), Vector2(1, 0));
	Bytes expected = { 0, 3, 4 };
	expected.resize(3 + 1024, 99); // the destination keeps its palette
	EXPECT_EQ(bytes(dst), expected);
}

TEST(ImageBlit, ColourIntoPalettedReportsEachPixel) {
	Image src = make(2, 1, Image::FORMAT_RGB, { 1, 2, 3, 4, 5, 6 });
	Image dst(2, 1, false, Image::FORMAT_INDEXED);
	Bytes before = bytes(dst);
	OutputCapture cap;
	dst.blit_rect(src, Rect2(0, 0, 2, 1), Vector2());
	EXPECT_EQ(cap.errors(), Messages(2, "Method/Function Failed."));
	EXPECT_EQ(bytes(dst), before);
}

TEST(ImageBlit, BlockDestinationsAndSourcesWriteNothing) {
	Image src = counting_4x4();
	Image bc(4, 4, false, Image::FORMAT_BC1);
	Bytes before = bytes(bc);
	OutputCapture cap;
	bc.blit_rect(src, Rect2(0, 0, 4, 4), Vector2());
	EXPECT_EQ(bytes(bc), before);

	// Block bytes read as transparent black.
	Image rgba = make(1, 1, Image::FORMAT_RGBA, { 9, 9, 9, 9 });
	rgba.blit_rect(bc, Rect2(0, 0, 1, 1), Vector2());
	EXPECT_EQ(bytes(rgba), (Bytes{ 0, 0, 0, 0 }));
	EXPECT_TRUE(cap.errors().empty());
}

TEST(ImageBlit, BlitRectRefusesEmptyImages) {
	Image full = counting_4x4();
	Image none;
	OutputCapture cap;
	none.blit_rect(full, Rect2(0, 0, 4, 4), Vector2());
	full.blit_rect(none, Rect2(0, 0, 4, 4), Vector2());
	EXPECT_EQ(cap.errors(), (Messages{ "Condition ' dsize==0 ' is true.", "Condition ' srcdsize==0 ' is true." }));
	EXPECT_EQ(bytes(full), bytes(counting_4x4()));
}

TEST(ImageBlit, BlitRectDetachesSharedBuffer) {
	Image dst(2, 2, false, Image::FORMAT_GRAYSCALE);
	Image other = dst;
	dst.blit_rect(counting_4x4(), Rect2(0, 0, 2, 2), Vector2());
	EXPECT_EQ(bytes(dst), (Bytes{ 1, 2, 5, 6 }));
	EXPECT_EQ(bytes(other), Bytes(4, 0));
}

TEST(ImageBlit, GetRect) {
	Image img = counting_4x4();
	Image part = img.get_rect(Rect2(1, 2, 2.9, 2));
	EXPECT_EQ(part.get_width(), 2);
	EXPECT_EQ(part.get_height(), 2);
	EXPECT_EQ(part.get_mipmaps(), 0);
	EXPECT_EQ(bytes(part), (Bytes{ 10, 11, 14, 15 }));

	img.generate_mipmaps();
	Image with_levels = img.get_rect(Rect2(0, 0, 2, 2));
	EXPECT_EQ(with_levels.get_mipmaps(), 1);
	EXPECT_EQ(bytes(with_levels), (Bytes{ 1, 2, 5, 6, 0 })); // level 1 stays zero
}

TEST(ImageBlit, BrushTransferMovesByBrushRed) {
	const struct {
		int dst, src, brush, expected;
	} cases[] = {
		{ 0, 255, 0, 0 },
		{ 0, 255, 255, 254 },
		{ 0, 255, 128, 127 },
		{ 255, 0, 128, 127 }, // negative step floors: -127.5 -> -128
		{ 255, 0, 255, 0 },
		{ 100, 100, 200, 100 },
		{ 10, 20, 64, 12 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.dst << " -> " << c.src << " by " << c.brush);
		Image img = make(1, 1, Image::FORMAT_GRAYSCALE, { c.dst });
		img.brush_transfer(make(1, 1, Image::FORMAT_GRAYSCALE, { c.src }), make(1, 1, Image::FORMAT_GRAYSCALE, { c.brush }), Vector2());
		EXPECT_EQ(bytes(img), Bytes{ c.expected });
	}
}

TEST(ImageBlit, BrushTransferAllChannelsAndIntensityBrush) {
	Image img = make(1, 1, Image::FORMAT_RGBA, { 0, 100, 255, 0 });
	Image src = make(1, 1, Image::FORMAT_RGBA, { 255, 200, 0, 255 });
	// An intensity brush decodes as white: it moves by 255 whatever its byte.
	img.brush_transfer(src, make(1, 1, Image::FORMAT_INTENSITY, { 0 }), Vector2());
	EXPECT_EQ(bytes(img), (Bytes{ 254, 199, 0, 254 }));
}

TEST(ImageBlit, BrushCoversOnlyPixelsInside) {
	const struct {
		Vector2 at;
		Bytes expected;
	} cases[] = {
		{ Vector2(-1, -1), { 254, 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ Vector2(2, 2), { 0, 0, 0, 0, 0, 0, 0, 0, 254 } },
		{ Vector2(1.7, 0.2), { 0, 254, 254, 0, 254, 254, 0, 0, 0 } },
		{ Vector2(3, 0), Bytes(9, 0) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
		Image img(3, 3, false, Image::FORMAT_GRAYSCALE);
		Image src = make(3, 3, Image::FORMAT_GRAYSCALE, Bytes(9, 255));
		Image brush = make(2, 2, Image::FORMAT_GRAYSCALE, Bytes(4, 255));
		img.brush_transfer(src, brush, c.at);
		EXPECT_EQ(bytes(img), c.expected);
	}
}

TEST(ImageBlit, BrushTransferRefusesOtherSize) {
	Image img(3, 3, false, Image::FORMAT_GRAYSCALE);
	Image before = img;
	OutputCapture cap;
	img.brush_transfer(Image(3, 2, false, Image::FORMAT_GRAYSCALE), make(1, 1, Image::FORMAT_GRAYSCALE, { 255 }), Vector2());
	EXPECT_EQ(cap.errors(), Messages{ "Condition ' width != p_src.width || height !=p_src.height ' is true." });
	EXPECT_TRUE(img == before);
}

TEST(ImageBlit, BrushedLeavesOriginal) {
	Image img = make(1, 1, Image::FORMAT_GRAYSCALE, { 0 });
	Image out = img.brushed(make(1, 1, Image::FORMAT_GRAYSCALE, { 255 }), make(1, 1, Image::FORMAT_GRAYSCALE, { 128 }), Vector2());
	EXPECT_EQ(bytes(out), Bytes{ 127 });
	EXPECT_EQ(bytes(img), Bytes{ 0 });
}

} // namespace
