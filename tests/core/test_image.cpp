/*************************************************************************/
/*  test_image.cpp                                                       */
/*************************************************************************/
#include "core/image.h"
#include "image_test_bytes.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using image_test::Bytes;
using image_test::bytes;
using varlo_test::OutputCapture;

namespace {

typedef Image I;

// The parentheses matter: Bytes(n, v) makes n copies of v, whereas the braced form used further
// down, as in Bytes{ 200 }, lists the bytes themselves.
DVector<uint8_t> filled(int p_size, uint8_t p_value = 0) {
	return image_test::to_dvector(Bytes(p_size, p_value));
}

// ---- Format table ------------------------------------------------------------

TEST(Image, FormatTable) {
	// The size of one level follows from these columns as (width * height * pixel_size) >> shift,
	// and the palette bytes are added once per image. For BC1 at 64x64 that is 4096 * 1 >> 1 =
	// 2048 bytes.
	struct Row {
		I::Format format;
		int pixel_size, shift, palette;
	};
	const Row rows[] = {
		{ I::FORMAT_GRAYSCALE, 1, 0, 0 },
		{ I::FORMAT_INTENSITY, 1, 0, 0 },
		{ I::FORMAT_GRAYSCALE_ALPHA, 2, 0, 0 },
		{ I::FORMAT_RGB, 3, 0, 0 },
		{ I::FORMAT_RGBA, 4, 0, 0 },
		{ I::FORMAT_INDEXED, 1, 0, 768 },
		{ I::FORMAT_INDEXED_ALPHA, 1, 0, 1024 },
		{ I::FORMAT_YUV_422, 2, 0, 0 },
		{ I::FORMAT_YUV_444, 3, 0, 0 },
		{ I::FORMAT_BC1, 1, 1, 0 },
		{ I::FORMAT_BC2, 1, 0, 0 },
		{ I::FORMAT_BC3, 1, 0, 0 },
		{ I::FORMAT_BC4, 1, 1, 0 },
		{ I::FORMAT_BC5, 1, 0, 0 },
		{ I::FORMAT_PVRTC2, 1, 2, 0 },
		{ I::FORMAT_PVRTC2_ALPHA, 1, 2, 0 },
		{ I::FORMAT_PVRTC4, 1, 1, 0 },
		{ I::FORMAT_PVRTC4_ALPHA, 1, 1, 0 },
		{ I::FORMAT_ETC, 1, 1, 0 },
		{ I::FORMAT_ATC, 1, 1, 0 },
		{ I::FORMAT_ATC_ALPHA_EXPLICIT, 1, 0, 0 },
		{ I::FORMAT_ATC_ALPHA_INTERPOLATED, 1, 0, 0 },
	};
	// One capture spans the whole table, so the check after the loop proves that no listed format
	// logs an error from any of the three queries.
	OutputCapture cap;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.format);
		EXPECT_EQ(I::get_format_pixel_size(row.format), row.pixel_size);
		EXPECT_EQ(I::get_format_pixel_rshift(row.format), row.shift);
		EXPECT_EQ(I::get_format_pallete_size(row.format), row.palette);
	}
	EXPECT_TRUE(cap.errors().empty());
	// The 22 rows above plus FORMAT_CUSTOM make 23. A newly added format breaks this line, which
	// is the cue to give it a row in the table.
	EXPECT_EQ(I::FORMAT_MAX, 23);
	EXPECT_EQ(I::MAX_WIDTH, 16384);
	EXPECT_EQ(I::MAX_HEIGHT, 16384);
}

TEST(Image, CustomAndUnknownFormatsReportPixelSize) {
	const I::Format formats[] = { I::FORMAT_CUSTOM, I::FORMAT_MAX, (I::Format)99 };
	for (I::Format f : formats) {
		SCOPED_TRACE(f);
		// A fresh capture per format keeps the error lists apart, so each pass can demand exactly
		// one message.
		OutputCapture cap;
		EXPECT_EQ(I::get_format_pixel_size(f), 1);
		EXPECT_EQ(I::get_format_pixel_rshift(f), 0);
		EXPECT_EQ(I::get_format_pallete_size(f), 0);
		// Three queries run but a single message is expected. Its "returning: 1" matches the value
		// from get_format_pixel_size, so the shift and palette queries must answer 0 silently.
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Method/Function Failed, returning: 1" });
	}
}

// ---- Size rule -----------------------------------------------------------------

TEST(Image, DataSizeAndRequiredMipmaps) {
	struct Row {
		int w, h;
		I::Format format;
		int mipmaps; // asked for; -1 full chain
		int size;
		int levels; // after level 0
	};
	// Each size is the sum of its levels, with sides halved and rounded down but not below the
	// format's minimum. For 5x3 grayscale that gives 15, then 2x1 = 2, then 1x1 = 1. For 64x64
	// PVRTC2, with two bits of shift, it gives 1024 + 256 + 64 + 32 = 1376, the last level being
	// 16x8.
	const Row rows[] = {
		{ 256, 256, I::FORMAT_RGBA, 0, 262144, 0 },
		{ 256, 256, I::FORMAT_RGBA, -1, 349524, 8 },
		{ 256, 64, I::FORMAT_RGB, -1, 65541, 8 },
		{ 5, 3, I::FORMAT_GRAYSCALE, -1, 15 + 2 + 1, 2 },
		{ 64, 64, I::FORMAT_BC1, -1, 2728, 4 }, // stops at 4x4
		{ 64, 64, I::FORMAT_PVRTC2, -1, 1376, 3 }, // stops at 16x8
		{ 32, 32, I::FORMAT_PVRTC4, -1, 512 + 128 + 32, 2 }, // stops at 8x8
		{ 64, 64, I::FORMAT_ATC, -1, 2048 + 512 + 128 + 32, 3 }, // 8x8, not 4x4
		{ 64, 64, I::FORMAT_ATC_ALPHA_EXPLICIT, -1, 4096 + 1024 + 256 + 64, 3 },
		{ 32, 32, I::FORMAT_ETC, -1, 512 + 128 + 32 + 8, 3 },
		{ 6, 6, I::FORMAT_BC1, 0, 18, 0 }, // no rounding to whole blocks
		{ 1, 1, I::FORMAT_PVRTC2, 0, 0, 0 },
		{ 2, 2, I::FORMAT_BC1, -1, 2 + 8, 1 }, // next level raised to 4x4
		{ 16, 16, I::FORMAT_INDEXED, 0, 256 + 768, 0 },
		{ 4, 4, I::FORMAT_INDEXED_ALPHA, -1, 16 + 4 + 1 + 1024, 2 },
		{ 4, 2, I::FORMAT_YUV_422, 0, 16, 0 },
		{ 4, 4, I::FORMAT_RGBA, 5, 64 + 16 + 4 * 4, 5 }, // 1x1 repeated
		{ 1, 1, I::FORMAT_RGBA, 1000000, 4 * 1000001, 1000000 },
		{ 16384, 16384, I::FORMAT_RGBA, -1, 1431655764, 14 },
		{ 100000, 100000, I::FORMAT_RGBA, 0, -1, 0 }, // no int holds it
	};
	OutputCapture cap;
	// Counts the rows whose creation must be refused, so the expected number of errors follows the
	// table when rows are added or removed.
	size_t refused = 0;
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.w << "x" << row.h << " format " << row.format << " mipmaps " << row.mipmaps);
		EXPECT_EQ(I::get_image_data_size(row.w, row.h, row.format, row.mipmaps), row.size);
		// get_image_required_mipmaps takes no requested count and always describes the full chain,
		// so it is compared just for the rows that ask for one.
		if (row.mipmaps < 0) {
			EXPECT_EQ(I::get_image_required_mipmaps(row.w, row.h, row.format), row.levels);
		}
		// Keeps real allocations to 8 MiB. The 16384x16384 chain of about 1.4 GB is checked by
		// arithmetic alone, and the -1 result cannot serve as a buffer length. The row with a
		// million mipmaps needs 4000004 bytes and still passes.
		if (row.size >= 0 && row.size <= (1 << 23)) {
			Image img;
			// Feeds the computed size back into create, which insists on an exact match, so the
			// static size query and the creation check are held to the same rule. A refused
			// creation leaves the default image with no bytes, hence the 0 expected below.
			img.create(row.w, row.h, row.mipmaps, row.format, filled(row.size));
			EXPECT_EQ(img.get_data().size(), row.mipmaps < 0 ? 0 : row.size); // negative counts are refused
			refused += row.mipmaps < 0;
		}
	}
	// Only the negative-count creations report.
	EXPECT_EQ(cap.errors(), std::vector<std::string>(refused, "Condition ' p_mipmaps<0 ' is true."));
}

// ---- Levels --------------------------------------------------------------------

TEST(Image, MipmapLevelsOfRGBChain) {
	Image img(256, 64, true, I::FORMAT_RGB);
	ASSERT_EQ(img.get_mipmaps(), 8);
	ASSERT_EQ(img.get_data().size(), 65541);

	struct Row {
		int ofs, size, w, h;
	};
	// Each offset is the previous offset plus the previous size, for example 49152 + 12288 =
	// 61440. Once a side reaches 1 it stays there while the other goes on halving: 8x2, 4x1, 2x1,
	// 1x1.
	const Row rows[] = {
		{ 0, 49152, 256, 64 },
		{ 49152, 12288, 128, 32 },
		{ 61440, 3072, 64, 16 },
		{ 64512, 768, 32, 8 },
		{ 65280, 192, 16, 4 },
		{ 65472, 48, 8, 2 },
		{ 65520, 12, 4, 1 },
		{ 65532, 6, 2, 1 },
		{ 65538, 3, 1, 1 },
		{ 65541, 3, 1, 1 }, // past the chain: unchecked, the halving goes on
	};
	for (int i = 0; i < 10; i++) {
		SCOPED_TRACE(i);
		// No valid result is negative, so a -7 left over in any of these shows an output parameter
		// that was not written.
		int ofs = -7, size = -7, w = -7, h = -7;
		img.get_mipmap_offset_size_and_dimensions(i, ofs, size, w, h);
		EXPECT_EQ(ofs, rows[i].ofs);
		EXPECT_EQ(size, rows[i].size);
		EXPECT_EQ(w, rows[i].w);
		EXPECT_EQ(h, rows[i].h);
		int ofs2 = -7, size2 = -7;
		img.get_mipmap_offset_and_size(i, ofs2, size2);
		EXPECT_EQ(ofs2, rows[i].ofs);
		EXPECT_EQ(size2, rows[i].size);
		// Unlike the two calls above, get_mipmap_offset checks its range. Level 9 would log an
		// error and return -1, so it is left out here.
		if (i <= 8) {
			EXPECT_EQ(img.get_mipmap_offset(i), rows[i].ofs);
		}
	}
}

TEST(Image, MipmapOffsetOutOfRange) {
	Image img(8, 8, true, I::FORMAT_RGBA);
	ASSERT_EQ(img.get_mipmaps(), 3);
	// An 8x8 image has levels 0 to 3, so 4 is the first index past the end and -1 the last one
	// before the start.
	const int bad[] = { -1, 4, 100 };
	for (int level : bad) {
		SCOPED_TRACE(level);
		OutputCapture cap;
		EXPECT_EQ(img.get_mipmap_offset(level), -1);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Index p_mipmap out of size ((mipmaps+1))." });
	}
	EXPECT_EQ(img.get_mipmap_offset(0), 0);
}

TEST(Image, PaletteFollowsTheLastLevel) {
	Image img(4, 4, true, I::FORMAT_INDEXED);
	EXPECT_EQ(img.get_mipmaps(), 2);
	// The levels take 16 + 4 + 1 = 21 bytes and the 768 palette bytes come after them. A palette
	// stored in front would shift the offsets checked below.
	EXPECT_EQ(img.get_data().size(), 16 + 4 + 1 + 768);
	EXPECT_EQ(img.get_mipmap_offset(1), 16); // the palette moves no level
	EXPECT_EQ(img.get_mipmap_offset(2), 20);
}

// ---- Creation ------------------------------------------------------------------

TEST(Image, DefaultIsEmptyGrayscale) {
	Image img;
	EXPECT_TRUE(img.empty());
	EXPECT_EQ(img.get_width(), 0);
	EXPECT_EQ(img.get_height(), 0);
	EXPECT_EQ(img.get_mipmaps(), 0);
	EXPECT_EQ(img.get_format(), I::FORMAT_GRAYSCALE);
}

TEST(Image, CreateZeroFilled) {
	struct Row {
		int w, h;
		bool mipmaps;
		I::Format format;
		int size, levels;
	};
	// A zero side is accepted by this form of create and the other side is kept as given. The form
	// that takes data refuses it, so the two must not be assumed to share one size check.
	const Row rows[] = {
		{ 256, 256, false, I::FORMAT_RGBA, 262144, 0 },
		{ 256, 256, true, I::FORMAT_RGBA, 349524, 8 },
		{ 64, 64, true, I::FORMAT_BC1, 2728, 4 },
		{ 16, 16, false, I::FORMAT_INDEXED, 1024, 0 },
		{ 16384, 1, false, I::FORMAT_GRAYSCALE, 16384, 0 },
		{ 0, 0, true, I::FORMAT_RGBA, 0, 0 }, // zero side: no bytes
		{ 0, 7, false, I::FORMAT_RGB, 0, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.w << "x" << row.h << " format " << row.format);
		OutputCapture cap;
		Image img(row.w, row.h, row.mipmaps, row.format);
		EXPECT_EQ(img.get_width(), row.w);
		EXPECT_EQ(img.get_height(), row.h);
		EXPECT_EQ(img.get_format(), row.format);
		EXPECT_EQ(img.get_mipmaps(), row.levels);
		Bytes b = bytes(img);
		ASSERT_EQ((int)b.size(), row.size);
		EXPECT_EQ(Bytes(row.size, 0), b);
		EXPECT_EQ(img.empty(), row.size == 0);
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(Image, CreateRefusesBadSizesAndFormats) {
	struct Row {
		int w, h;
		I::Format format;
		const char *message;
	};
	// Each row breaks a single argument, so the message shows which check fired. The limits are
	// inclusive: 16384 is accepted elsewhere in these tests and 16385 is the first size refused.
	const Row rows[] = {
		{ 16385, 1, I::FORMAT_RGBA, "Condition ' p_width<0 || p_width>MAX_WIDTH ' is true." },
		{ -1, 1, I::FORMAT_RGBA, "Condition ' p_width<0 || p_width>MAX_WIDTH ' is true." },
		{ 1, 16385, I::FORMAT_RGBA, "Condition ' p_height<0 || p_height>MAX_HEIGHT ' is true." },
		{ 1, -5, I::FORMAT_RGBA, "Condition ' p_height<0 || p_height>MAX_HEIGHT ' is true." },
		{ 4, 4, I::FORMAT_MAX, "Index p_format out of size (FORMAT_MAX)." },
		{ 4, 4, (I::Format)-1, "Index p_format out of size (FORMAT_MAX)." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.w << "x" << row.h << " format " << row.format);
		Image img(2, 2, false, I::FORMAT_RGB);
		// The copy shares img's buffer, and equality compares buffers rather than contents. It
		// therefore detects a refused create that replaced the buffer, even with one holding the
		// same zeros.
		Image before = img;
		OutputCapture cap;
		img.create(row.w, row.h, false, row.format);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.message });
		EXPECT_TRUE(img == before); // same buffer
		EXPECT_EQ(img.get_width(), 2);
		EXPECT_EQ(img.get_height(), 2);
		EXPECT_EQ(img.get_format(), I::FORMAT_RGB);
	}
}

TEST(Image, CreateLeavesSharersAlone) {
	Image a;
	a.create(1, 1, 0, I::FORMAT_GRAYSCALE, filled(1, 200));
	// Both images now refer to one buffer. The create below must give b a new one, because zeroing
	// the shared bytes in place would also wipe the 200 held by a.
	Image b = a;
	b.create(1, 1, false, I::FORMAT_GRAYSCALE);
	EXPECT_EQ(bytes(a), Bytes{ 200 });
	EXPECT_EQ(bytes(b), Bytes{ 0 });
}

TEST(Image, CreateWithDataSharesTheBytes) {
	DVector<uint8_t> d = filled(2 * 2 * 3, 9);
	Image img(2, 2, 0, I::FORMAT_RGB, d);
	EXPECT_EQ(img.get_width(), 2);
	EXPECT_EQ(img.get_height(), 2);
	EXPECT_EQ(img.get_mipmaps(), 0);
	EXPECT_EQ(img.get_format(), I::FORMAT_RGB);
	EXPECT_EQ(bytes(img), Bytes(12, 9));
	// The very buffer is shared: a second image over it compares equal.
	Image other(2, 2, 0, I::FORMAT_RGB, d);
	EXPECT_TRUE(img == other);
}

TEST(Image, CreateWithDataChecks) {
	struct Row {
		int w, h, mipmaps;
		I::Format format;
		int data_size;
		const char *message; // nullptr: accepted
	};
	// The sides are checked as "side - 1" against the limit, so 0 becomes -1 and fails while 16384
	// passes. 4x4 RGBA with one mipmap needs 64 + 16 = 80 bytes, so 64 is refused. The 84 bytes in
	// the row with -1 mipmaps would fit the full chain exactly, which shows that the count itself
	// is rejected.
	const Row rows[] = {
		{ 16384, 1, 0, I::FORMAT_GRAYSCALE, 16384, nullptr },
		{ 1, 16384, 0, I::FORMAT_GRAYSCALE, 16384, nullptr },
		{ 16385, 1, 0, I::FORMAT_GRAYSCALE, 16385, "Index p_width-1 out of size (MAX_WIDTH)." },
		{ 0, 1, 0, I::FORMAT_GRAYSCALE, 0, "Index p_width-1 out of size (MAX_WIDTH)." },
		{ 1, 16385, 0, I::FORMAT_GRAYSCALE, 16385, "Index p_height-1 out of size (MAX_HEIGHT)." },
		{ 1, 0, 0, I::FORMAT_GRAYSCALE, 0, "Index p_height-1 out of size (MAX_HEIGHT)." },
		{ 4, 4, 0, I::FORMAT_RGBA, 63, "Condition ' p_data.size()!=size ' is true." },
		{ 4, 4, 0, I::FORMAT_RGBA, 65, "Condition ' p_data.size()!=size ' is true." },
		{ 4, 4, 1, I::FORMAT_RGBA, 64, "Condition ' p_data.size()!=size ' is true." },
		{ 4, 4, 0, I::FORMAT_INDEXED, 16, "Condition ' p_data.size()!=size ' is true." }, // palette missing
		{ 4, 4, -1, I::FORMAT_RGBA, 84, "Condition ' p_mipmaps<0 ' is true." },
		{ 4, 4, 0, I::FORMAT_MAX, 16, "Index p_format out of size (FORMAT_MAX)." },
		{ 4, 4, 0, I::FORMAT_CUSTOM, 7, nullptr }, // custom: any size
		{ 4, 4, 3, I::FORMAT_CUSTOM, 0, nullptr },
		{ 64, 64, 4, I::FORMAT_BC1, 2728, nullptr },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.w << "x" << row.h << " format " << row.format << " size " << row.data_size);
		// Starts from a 1x1 RGB image, which matches no row's size and format, so a refusal that
		// had already changed some fields would show up below.
		Image img(1, 1, false, I::FORMAT_RGB);
		Image before = img;
		DVector<uint8_t> d = filled(row.data_size, 5);
		// Opened after the setup, so the list holds just what the create under test reports.
		OutputCapture cap;
		img.create(row.w, row.h, row.mipmaps, row.format, d);
		if (row.message) {
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.message });
			EXPECT_TRUE(img == before);
			EXPECT_EQ(img.get_width(), 1);
			EXPECT_EQ(img.get_height(), 1);
			EXPECT_EQ(img.get_mipmaps(), 0);
			EXPECT_EQ(img.get_format(), I::FORMAT_RGB);
		} else {
			EXPECT_TRUE(cap.errors().empty());
			EXPECT_EQ(img.get_width(), row.w);
			EXPECT_EQ(img.get_height(), row.h);
			EXPECT_EQ(img.get_mipmaps(), row.mipmaps);
			EXPECT_EQ(img.get_format(), row.format);
			EXPECT_EQ(img.get_data().size(), row.data_size);
		}
	}
}

// ---- Equality ------------------------------------------------------------------

TEST(Image, EqualityIsBufferIdentity) {
	Image empty_a;
	Image empty_b(0, 5, false, I::FORMAT_RGBA);
	Image a(2, 2, false, I::FORMAT_RGB);
	Image copy = a;
	Image assigned;
	// Assignment to an existing image is covered separately from copy construction, since both
	// have to share the buffer.
	assigned = a;
	Image same_bytes(2, 2, false, I::FORMAT_RGB);

	EXPECT_TRUE(empty_a == empty_b); // both without bytes, whatever the size
	EXPECT_TRUE(a == copy);
	EXPECT_TRUE(a == assigned);
	EXPECT_TRUE(a == a);
	EXPECT_FALSE(a == same_bytes); // equal bytes, separate buffers
	EXPECT_FALSE(a == empty_a);
	// Repeated with the operands swapped, so that an empty image on either side is covered.
	EXPECT_FALSE(empty_a == a);

	copy.put_pixel(0, 0, Color(1, 1, 1)); // the copy detaches
	EXPECT_FALSE(a == copy);
	EXPECT_EQ(bytes(a), Bytes(12, 0));
}

// ---- Hooks ---------------------------------------------------------------------

std::string saved_path;
// The fakes are free functions with no context argument, so they report what they received through
// variables at namespace scope.
int saved_width = 0;

Error fake_save_png(const String &p_path, Image &p_img) {
	// The text is copied into the std::string within this statement, so nothing depends on the
	// temporary returned by utf8() afterwards.
	saved_path = p_path.utf8().get_data();
	saved_width = p_img.get_width();
	// Differs from the ERR_UNAVAILABLE that save_png gives without a hook, so the caller can tell
	// that the hook's own result was passed through.
	return ERR_FILE_CANT_WRITE;
}

const uint8_t *png_seen = nullptr;
int png_size_seen = -1;

// Records the pointer and length without reading the bytes. The 3x2 RGBA result has nothing to do
// with the input, so seeing it proves that the constructor took over the hook's image.
Image fake_png_loader(const uint8_t *p_png, int p_size) {
	png_seen = p_png;
	png_size_seen = p_size;
	return Image(3, 2, false, I::FORMAT_RGBA);
}

// The hooks are static and shared by all tests in the process. This test holds in any order only
// as long as each test that installs a hook sets it back to nullptr.
TEST(Image, HooksStartEmpty) {
	EXPECT_EQ(I::save_png_func, nullptr);
	EXPECT_EQ(I::_png_mem_loader_func, nullptr);
	EXPECT_EQ(I::_image_compress_pvrtc2_func, nullptr);
	EXPECT_EQ(I::_image_compress_pvrtc4_func, nullptr);
	EXPECT_EQ(I::_image_compress_etc_func, nullptr);
	EXPECT_EQ(I::_image_decompress_pvrtc, nullptr);
	EXPECT_EQ(I::_image_decompress_bc, nullptr);
	EXPECT_EQ(I::_image_decompress_etc, nullptr);
	EXPECT_EQ(I::lossy_packer, nullptr);
	EXPECT_EQ(I::lossy_unpacker, nullptr);
	EXPECT_EQ(I::lossless_packer, nullptr);
	EXPECT_EQ(I::lossless_unpacker, nullptr);
}

TEST(Image, SavePNGThroughHook) {
	Image img(5, 1, false, I::FORMAT_RGB);
	{
		OutputCapture cap;
		// With no hook installed the failure is reported by the return value alone, and nothing is
		// printed.
		EXPECT_EQ(img.save_png("user://a.png"), ERR_UNAVAILABLE);
		EXPECT_EQ(cap.text(), "");
	}
	I::save_png_func = fake_save_png;
	EXPECT_EQ(img.save_png("user://a.png"), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(saved_path, "user://a.png");
	EXPECT_EQ(saved_width, 5);
	// The checks above use EXPECT, which carries on after a failure, so this reset is still
	// reached. An ASSERT in their place could leave the hook installed for later tests.
	I::save_png_func = nullptr;
}

TEST(Image, ImageFromPNGBytesThroughHook) {
	// Four bytes are enough, because the fake loader does not parse them.
	const uint8_t png[] = { 0x89, 'P', 'N', 'G' };
	{
		OutputCapture cap;
		Image img(png, 4);
		EXPECT_TRUE(img.empty());
		EXPECT_EQ(img.get_width(), 0);
		EXPECT_EQ(cap.text(), "");
	}
	I::_png_mem_loader_func = fake_png_loader;
	Image img(png, 4);
	// Compares addresses, not contents: the loader must receive the caller's own buffer rather
	// than a copy.
	EXPECT_EQ(png_seen, png);
	EXPECT_EQ(png_size_seen, 4);
	EXPECT_EQ(img.get_width(), 3);
	EXPECT_EQ(img.get_height(), 2);
	EXPECT_EQ(img.get_format(), I::FORMAT_RGBA);
	EXPECT_EQ(img.get_data().size(), 24);
	I::_png_mem_loader_func = nullptr;
}

TEST(Image, LoadWithoutFileSystemCannotOpen) {
	Image img(2, 2, false, I::FORMAT_RGB);
	Image before = img;
	OutputCapture cap;
	EXPECT_EQ(img.load("res://icon.png"), ERR_FILE_CANT_OPEN);
	// A failed load must leave the image on its old buffer, not reset it to empty.
	EXPECT_TRUE(img == before);
	EXPECT_EQ(cap.text(), "");
}

// ---- BColor --------------------------------------------------------------------

TEST(Image, BColor) {
	struct Row {
		uint8_t r, g, b;
		uint8_t gray;
	};
	// Gray is the integer mean of the three channels: 255 / 3 = 85, and 2 / 3 drops to 0. The
	// white row adds up to 765, which would go wrong if the sum were kept in eight bits.
	const Row rows[] = {
		{ 0, 0, 0, 0 },
		{ 255, 255, 255, 255 },
		{ 255, 0, 0, 85 },
		{ 10, 20, 31, 20 }, // 61 / 3, fraction dropped
		{ 1, 1, 0, 0 },
	};
	for (const Row &row : rows) {
		// The casts to int are needed because a stream prints uint8_t as a character.
		SCOPED_TRACE(testing::Message() << int(row.r) << "," << int(row.g) << "," << int(row.b));
		// The alpha of 7 must not enter the mean, so black still gives 0 and white 255.
		I::BColor c(row.r, row.g, row.b, 7);
		EXPECT_EQ(c.gray(), row.gray);
		EXPECT_EQ(c.col[0], row.r);
		EXPECT_EQ(c.col[1], row.g);
		EXPECT_EQ(c.col[2], row.b);
		EXPECT_EQ(c.col[3], 7);
	}
	// Four one-byte channels with no padding, so an array of these is laid out as tightly packed
	// four-byte pixels.
	EXPECT_EQ(sizeof(I::BColor), 4u);
}

} // namespace
