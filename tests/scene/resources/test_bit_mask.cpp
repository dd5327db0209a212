/*************************************************************************/
/*  test_bit_mask.cpp                                                    */
/*************************************************************************/
// BitMap: sizing, bit addressing, image alpha, the stored "data" dictionary
// and the loader that reads image files as bit maps.

#include "scene/resources/bit_mask.h"

#include "core/io/image_loader.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The stored bytes of a bitmap, read through its "data" property.
std::vector<uint8_t> bit_mask_bytes(const Ref<BitMap> &p_bm) {
	// Goes through the property, not a member, so the tests compare exactly what would be stored.
	// In these bytes the pixel at x, y is bit y * width + x, lowest bit of each byte first.
	Dictionary d = p_bm->get("data");
	DVector<uint8_t> data = d["data"];
	std::vector<uint8_t> out;
	DVector<uint8_t>::Read r = data.read();
	for (int i = 0; i < data.size(); i++)
		out.push_back(r[i]);
	return out;
}

// Turns a literal byte list into the array type that images and stored dictionaries take. The
// resize has to come before the write accessor is taken, because the accessor points into the
// storage that exists at that moment. An empty list gives an empty array.
DVector<uint8_t> bit_mask_dvector(const std::vector<uint8_t> &p_bytes) {
	DVector<uint8_t> out;
	out.resize(p_bytes.size());
	DVector<uint8_t>::Write w = out.write();
	for (size_t i = 0; i < p_bytes.size(); i++)
		w[i] = p_bytes[i];
	return out;
}

// The byte counts follow width * height / 8 + 1, so a bit count that is a multiple of 8 still gets
// a spare byte: 10 x 3 is 30 bits in 4 bytes, while 8 x 1 is 8 bits in 2. A width of 1.9 is cut to
// 1, not rounded to 2.
TEST(BitMapCreate, SizesTruncateAndClearEveryByte) {
	struct Row {
		Size2 size;
		Size2 expected;
		size_t bytes;
	} rows[] = {
		{ Size2(10, 3), Size2(10, 3), 4 },
		{ Size2(8, 1), Size2(8, 1), 2 },
		{ Size2(8, 8), Size2(8, 8), 9 },
		{ Size2(1.9, 4), Size2(1, 4), 1 },
		{ Size2(1, 1), Size2(1, 1), 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(String(row.size).utf8().get_data());
		Ref<BitMap> bm = memnew(BitMap);
		// Start from a bitmap with every bit set, so that the zeros expected below show that
		// create clears old contents and don't merely come from a fresh object.
		bm->create(Size2(3, 3));
		bm->set_bit_rect(Rect2(0, 0, 3, 3), true);
		bm->create(row.size);
		EXPECT_EQ(bm->get_size(), row.expected);
		EXPECT_EQ(bit_mask_bytes(bm), std::vector<uint8_t>(row.bytes, 0));
		EXPECT_EQ(bm->get_true_bit_count(), 0);
	}
}

// A refused create must leave both the size and the bits alone. Each row fails one side: 0.5 and
// -3 are widths below 1, and the last row has a height of 0.
TEST(BitMapCreate, RefusedSizesKeepThePreviousBits) {
	struct Row {
		Size2 size;
		const char *error;
	} rows[] = {
		{ Size2(0.5, 4), "Condition ' p_size.width<1 ' is true." },
		{ Size2(-3, 4), "Condition ' p_size.width<1 ' is true." },
		{ Size2(4, 0), "Condition ' p_size.height<1 ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.error);
		Ref<BitMap> bm = memnew(BitMap);
		bm->create(Size2(3, 2));
		// In a bitmap 3 wide, x 1, y 1 is index 1 * 3 + 1 = 4, which is the 0x10 expected after
		// the refused call.
		bm->set_bit(Point2(1, 1), true);
		varlo_test::OutputCapture capture;
		bm->create(row.size);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.error });
		EXPECT_EQ(bm->get_size(), Size2(3, 2));
		EXPECT_EQ(bit_mask_bytes(bm), std::vector<uint8_t>{ 0x10 });
	}
}

// Unlike sizes and rectangles, which are truncated, single positions are rounded. That puts the
// edges at halves: -0.4 becomes column 0 but -0.5 becomes -1 and is refused, and 9.5 becomes 10,
// one past the last column. The 1e30 row needs a range check that holds for values too large for
// an int.
TEST(BitMapBits, PositionsRoundHalfAwayFromZero) {
	struct Row {
		Point2 pos;
		// Bit index in the 10 x 3 bitmap, y * 10 + x after rounding: 0, 1.5 rounds to row 2 and
		// gives 20, and 9.4, 2 gives 29.
		int index; // -1: out of range
		const char *error;
	} rows[] = {
		{ Point2(2.5, 0), 3, nullptr },
		{ Point2(2.4, 0), 2, nullptr },
		{ Point2(-0.4, 0), 0, nullptr },
		{ Point2(0, 1.5), 20, nullptr },
		{ Point2(9.4, 2), 29, nullptr },
		{ Point2(-0.5, 0), -1, "Index x out of size (width)." },
		{ Point2(9.5, 0), -1, "Index x out of size (width)." },
		{ Point2(0, 2.5), -1, "Index y out of size (height)." },
		{ Point2(0, -1), -1, "Index y out of size (height)." },
		{ Point2(1e30, 0), -1, "Index x out of size (width)." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(String(row.pos).utf8().get_data());
		Ref<BitMap> bm = memnew(BitMap);
		bm->create(Size2(10, 3));
		varlo_test::OutputCapture capture;
		bm->set_bit(row.pos, true);
		bool got = bm->get_bit(row.pos);
		std::vector<uint8_t> expected(4, 0);
		if (row.index >= 0) {
			// Index 29, for example, is byte 3, bit 5, so the last byte becomes 0x20 and the
			// others stay 0.
			expected[row.index / 8] = (uint8_t)(1 << (row.index % 8));
			EXPECT_TRUE(got);
			EXPECT_TRUE(capture.errors().empty());
		} else {
			EXPECT_FALSE(got);
			// The message is expected twice, once from set_bit and once from get_bit. The bytes
			// checked below must then still be all zero.
			EXPECT_EQ(capture.errors(), (std::vector<std::string>{ row.error, row.error }));
		}
		EXPECT_EQ(bit_mask_bytes(bm), expected);
	}
}

// With a width of 8, row 1 fills byte 1 exactly. Clearing x 3 removes 0x08 from 0xFF and leaves
// 0xF7, while the row before it and the spare last byte stay 0.
TEST(BitMapBits, ClearingOneBitKeepsTheOthersOfItsByte) {
	Ref<BitMap> bm = memnew(BitMap);
	bm->create(Size2(8, 2));
	for (int x = 0; x < 8; x++)
		bm->set_bit(Point2(x, 1), true);
	bm->set_bit(Point2(3, 1), false);
	EXPECT_EQ(bit_mask_bytes(bm), (std::vector<uint8_t>{ 0x00, 0xF7, 0x00 }));
	EXPECT_EQ(bm->get_true_bit_count(), 7);
	EXPECT_FALSE(bm->get_bit(Point2(3, 1)));
	EXPECT_TRUE(bm->get_bit(Point2(4, 1)));
}

// Position and size are each truncated and the result is then cut to the bitmap. A rectangle at
// 8.7 with size 5 starts at 8 and keeps columns and rows 8 and 9, so 4 bits. One at -5 with width
// 3 ends before column 0 and touches nothing, without wrapping into other rows.
TEST(BitMapBits, RectanglesAreTruncatedAndClippedToTheBitmap) {
	struct Row {
		Rect2 rect;
		int count;
		std::vector<Point2> set; // some bits that must be set
	} rows[] = {
		{ Rect2(-2, -2, 4, 4), 4, { Point2(0, 0), Point2(1, 1) } },
		{ Rect2(8.7, 8.7, 5, 5), 4, { Point2(8, 8), Point2(9, 9) } },
		{ Rect2(0, 0, 10, 10), 100, { Point2(9, 0) } },
		{ Rect2(3, 4, 2.9, 1), 2, { Point2(3, 4), Point2(4, 4) } },
		{ Rect2(20, 20, 5, 5), 0, {} },
		{ Rect2(-5, 0, 3, 3), 0, {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(String(row.rect).utf8().get_data());
		Ref<BitMap> bm = memnew(BitMap);
		bm->create(Size2(10, 10));
		bm->set_bit_rect(row.rect, true);
		EXPECT_EQ(bm->get_true_bit_count(), row.count);
		for (const Point2 &p : row.set)
			EXPECT_TRUE(bm->get_bit(p));
		// Clearing with the same rectangle must reach the same bits as setting did, so the count
		// returns to 0.
		bm->set_bit_rect(row.rect, false);
		EXPECT_EQ(bm->get_true_bit_count(), 0);
	}
}

TEST(BitMapImage, AlphaAboveZeroSetsTheBit) {
	// 3 x 2 RGBA: alphas 0, 1, 255 / 128, 0, 0.
	const uint8_t alphas[6] = { 0, 1, 255, 128, 0, 0 };
	std::vector<uint8_t> rgba;
	for (uint8_t a : alphas) {
		// Red is 200 in every pixel, including those with alpha 0, so a mask made from brightness
		// instead of alpha would set the wrong bits.
		rgba.insert(rgba.end(), { 200, 10, 0, a });
	}
	Image image(3, 2, 0, Image::FORMAT_RGBA, bit_mask_dvector(rgba));
	Ref<BitMap> bm = memnew(BitMap);
	bm->create_from_image_alpha(image);
	EXPECT_EQ(bm->get_size(), Size2(3, 2));
	// Pixels 1, 2 and 3 have alpha above 0: 0x02 + 0x04 + 0x08 = 0x0E. An alpha of 1 is already
	// enough.
	EXPECT_EQ(bit_mask_bytes(bm), std::vector<uint8_t>{ 0x0E });
	// The caller's image is not converted.
	EXPECT_EQ(image.get_format(), Image::FORMAT_RGBA);

	// No alpha channel: every pixel counts as opaque.
	Image rgb(5, 4, false, Image::FORMAT_RGB);
	bm->create_from_image_alpha(rgb);
	EXPECT_EQ(bm->get_size(), Size2(5, 4));
	EXPECT_EQ(bm->get_true_bit_count(), 20);
}

// Both failures must come before the bitmap is resized, or the 2 x 2 size and its one bit would be
// lost.
TEST(BitMapImage, EmptyOrUnconvertibleImagesChangeNothing) {
	Ref<BitMap> bm = memnew(BitMap);
	bm->create(Size2(2, 2));
	bm->set_bit(Point2(1, 0), true);
	varlo_test::OutputCapture capture;
	bm->create_from_image_alpha(Image());
	Image compressed(4, 4, false, Image::FORMAT_BC1);
	bm->create_from_image_alpha(compressed);
	// The empty image gives the first message. The compressed one gives the other two: the
	// conversion fails, and the format check after it then stops the call.
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' p_image.empty() ' is true.",
										"Method/Function Failed.", // the conversion's own report
										"Condition ' img.get_format()!=Image::FORMAT_INTENSITY ' is true." }));
	EXPECT_EQ(bm->get_size(), Size2(2, 2));
	EXPECT_EQ(bit_mask_bytes(bm), std::vector<uint8_t>{ 0x02 });
}

// The width of 9 makes rows straddle bytes, so a mistake in the row stride would show. The set
// bits are indices 0, 13 (1 * 9 + 4) and 26 (2 * 9 + 8), which land in bytes 0, 1 and 3 as 0x01,
// 0x20 and 0x04.
TEST(BitMapData, StoredDictionaryRestoresSizeAndBits) {
	Ref<BitMap> bm = memnew(BitMap);
	bm->create(Size2(9, 3));
	bm->set_bit(Point2(0, 0), true);
	bm->set_bit(Point2(8, 2), true);
	bm->set_bit(Point2(4, 1), true);

	Dictionary d = bm->get("data");
	EXPECT_EQ(Size2(d["size"]), Size2(9, 3));
	EXPECT_EQ(bit_mask_bytes(bm), (std::vector<uint8_t>{ 0x01, 0x20, 0x00, 0x04 }));

	Ref<BitMap> copy = memnew(BitMap);
	copy->set("data", d);
	EXPECT_EQ(copy->get_size(), Size2(9, 3));
	EXPECT_EQ(bit_mask_bytes(copy), bit_mask_bytes(bm));
	EXPECT_TRUE(copy->get_bit(Point2(8, 2)));
	EXPECT_EQ(copy->get_true_bit_count(), 3);
}

// Loading a dictionary is all or nothing: both keys must be there, the size must be usable and the
// data length must match it exactly. The zero size row carries 1 byte, just what 0 / 8 + 1 asks
// for, so only the size check can refuse it. The huge size must be refused before its bit count is
// used, since 1e18 does not fit a 32-bit int.
TEST(BitMapData, DamagedDictionariesAreRefusedAndChangeNothing) {
	struct Row {
		const char *name;
		bool has_size;
		Variant size;
		bool has_data;
		std::vector<uint8_t> data;
		const char *error;
	} rows[] = {
		{ "no size", false, Variant(), true, { 0 }, "Condition ' !p_d.has(\"size\") ' is true." },
		{ "no data", true, Size2(2, 2), false, {}, "Condition ' !p_d.has(\"data\") ' is true." },
		// 16 x 16 bits need 33 bytes; fewer would be read past, more kept
		// without meaning.
		{ "short data", true, Size2(16, 16), true, std::vector<uint8_t>(3, 0xFF), "Condition ' data.size()!=expected ' is true." },
		{ "long data", true, Size2(2, 2), true, std::vector<uint8_t>(2, 0xFF), "Condition ' data.size()!=expected ' is true." },
		{ "empty data", true, Size2(4, 4), true, {}, "Condition ' data.size()!=expected ' is true." },
		{ "zero size", true, Size2(0, 4), true, { 0 }, "Condition ' p_size.width<1 ' is true." },
		{ "huge size", true, Size2(1e9, 1e9), true, { 0 }, "Condition ' !_bit_mask_size_fits(p_size) ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Ref<BitMap> bm = memnew(BitMap);
		bm->create(Size2(3, 3));
		// Index 2 * 3 + 2 = 8 is the first bit of the second byte, hence the 0x00, 0x01 that must
		// survive each refusal.
		bm->set_bit(Point2(2, 2), true);
		Dictionary d;
		if (row.has_size)
			d["size"] = row.size;
		if (row.has_data)
			d["data"] = bit_mask_dvector(row.data);
		varlo_test::OutputCapture capture;
		bm->set("data", d);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.error });
		EXPECT_EQ(bm->get_size(), Size2(3, 3));
		EXPECT_EQ(bit_mask_bytes(bm), (std::vector<uint8_t>{ 0x00, 0x01 }));
	}
}

// Reads ".tbm" files: width and height bytes, then one alpha byte per pixel
// (as RGBA with that alpha).
class BitMapTestImageLoader : public ImageFormatLoader {
public:
	Error load_image(Image *p_image, FileAccess *p_f) override {
		int w = p_f->get_8();
		int h = p_f->get_8();
		// The length must match exactly before any pixel is read, so the loop below stays inside
		// the file. Each side is one byte, so w * h is at most 255 * 255 and cannot overflow.
		if (w == 0 || h == 0 || p_f->get_len() != (uint64_t)(2 + w * h))
			return ERR_FILE_CORRUPT;
		std::vector<uint8_t> rgba;
		for (int i = 0; i < w * h; i++)
			rgba.insert(rgba.end(), { 0, 0, 0, p_f->get_8() });
		p_image->create(w, h, 0, Image::FORMAT_RGBA, bit_mask_dvector(rgba));
		return OK;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		p_extensions->push_back("tbm");
	}
};

class BitMapLoaderTest : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;
	void SetUp() override {
		// The image loader is registered by address and stays registered after a test ends, so it
		// has to outlive each fixture object. The flag keeps later tests from adding it a second
		// time.
		static BitMapTestImageLoader image_loader;
		static bool added = false;
		if (!added) {
			ImageLoader::add_image_format_loader(&image_loader);
			added = true;
		}
		ASSERT_TRUE(scratch.make("varlo_bit_mask_"));
		dir = scratch.path();
	}
	String write(const std::string &p_name, const std::vector<uint8_t> &p_bytes) {
		std::string path = dir + "/" + p_name;
		FILE *f = fopen(path.c_str(), "wb");
		fwrite(p_bytes.data(), 1, p_bytes.size(), f);
		fclose(f);
		return String(path.c_str());
	}
};

TEST_F(BitMapLoaderTest, ImageFilesLoadAsTheirAlpha) {
	String path = write("mask.tbm", { 3, 3, 0, 9, 0, 9, 9, 9, 0, 9, 0 });
	ResourceFormatLoaderBitMap loader;
	Ref<BitMap> bm = loader.load(path);
	ASSERT_TRUE(bm.is_valid());
	EXPECT_EQ(bm->get_size(), Size2(3, 3));
	// The alphas form a plus sign: pixels 1, 3, 4, 5 and 7 are set, giving 0x02 + 0x08 + 0x10 +
	// 0x20 + 0x80 = 0xBA. Pixel 8 is clear, so the second byte is 0.
	EXPECT_EQ(bit_mask_bytes(bm), (std::vector<uint8_t>{ 0xBA, 0x00 }));

	EXPECT_TRUE(loader.handles_type("BitMap"));
	EXPECT_FALSE(loader.handles_type("Texture"));
	// The extension is matched without regard to case, and only the last one counts, so a .png.txt
	// path is not taken.
	EXPECT_EQ(loader.get_resource_type("res://a/MASK.TBM"), "BitMap");
	EXPECT_EQ(loader.get_resource_type("res://a/mask.png.txt"), "");
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	EXPECT_NE(extensions.find("tbm"), nullptr);
}

// The first file promises 3 x 3 pixels, 11 bytes in all, but holds 3, so the image loader rejects
// it. The second would be valid content, but its extension has no image loader.
TEST_F(BitMapLoaderTest, UndecodableFilesGiveNull) {
	struct Row {
		const char *name;
		std::vector<uint8_t> bytes;
	} rows[] = {
		{ "bad.tbm", { 3, 3, 1 } },
		{ "mask.unknown", { 1, 1, 9 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		String path = write(row.name, row.bytes);
		ResourceFormatLoaderBitMap loader;
		varlo_test::OutputCapture capture;
		RES res = loader.load(path);
		EXPECT_TRUE(res.is_null());
		// Only the last message is compared, as the image loading underneath may report errors of
		// its own first.
		EXPECT_EQ(capture.errors().back(), "Condition ' err ' is true. returned: RES()");
	}
	ResourceFormatLoaderBitMap loader;
	varlo_test::OutputCapture capture;
	EXPECT_TRUE(loader.load(String((dir + "/missing.tbm").c_str())).is_null());
}

} // namespace
