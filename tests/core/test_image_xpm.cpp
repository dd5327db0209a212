/*************************************************************************/
/*  test_image_xpm.cpp                                                   */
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

// Checks how Image turns XPM text into pixels, through the constructor and through create(). Each
// test feeds an array of C strings (a header, then one line per colour, then one line per row) and
// compares size, format, raw bytes and the exact error list. Good input must give the expected
// bytes with no report. A bad header or a cut colour table must leave the old image alone, while a
// fault in the pixel rows comes after the new image exists and leaves it partly filled. An
// OutputCapture has to be alive before the call under test, or the report is missed.
typedef Image I;

// The default mouse cursor.
const char *cursor_xpm[] = {
	"16 16 4 1",
	" \tc None",
	".\tc #000000",
	"+\tc #FF00FF",
	"@\tc #FFFFFF",
	"...+++++++++++++",
	".@...+++++++++++",
	".@@@...+++++++++",
	".@@@@@....++++++",
	".@@@@@@@@....+++",
	".@@@@@@@@@@@..++",
	".@@@@@@@@@@@@.++",
	".@@@@@@@@@@@.+++",
	".@@@@@@@@@@.++++",
	".@@@@@@@@@.+++++",
	".@@@@@@@@@.+++++",
	".@@@@..@@@@.++++",
	".@@@.++.@@@@.+++",
	".@@.++++.@@@@.++",
	".@.++++++.@@@.++",
	"...++++++++...++",
};

// The RGBA bytes the cursor should give.
Bytes cursor_rgba() {
	Bytes out;
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			// Pixel rows start at index 5, after the header and the four colour lines, so y = 0
			// reads "...+++++++++++++".
			switch (cursor_xpm[5 + y][x]) {
				case '.':
					out.insert(out.end(), { 0, 0, 0, 255 });
					break;
				case '@':
					out.insert(out.end(), { 255, 255, 255, 255 });
					break;
				// '+' lands here although its colour is #FF00FF: magenta stands for transparency,
				// and its pixels come out as four zero bytes, not as magenta with alpha 0.
				default:
					out.insert(out.end(), { 0, 0, 0, 0 });
			}
		}
	}
	return out;
}

TEST(ImageXPM, DefaultCursor) {
	OutputCapture cap;
	Image img(cursor_xpm);
	EXPECT_EQ(img.get_width(), 16);
	EXPECT_EQ(img.get_height(), 16);
	EXPECT_EQ(img.get_mipmaps(), 0);
	EXPECT_EQ(img.get_format(), I::FORMAT_RGBA);
	EXPECT_EQ(bytes(img), cursor_rgba());
	EXPECT_TRUE(cap.errors().empty());
}

TEST(ImageXPM, SmallImages) {
	struct Row {
		const char *name;
		std::vector<const char *> lines;
		I::Format format;
		int w, h;
		Bytes bytes;
	};
	// RGBA is expected just where a colour is magenta; the other rows give three bytes per pixel.
	// Colour digits are read in pairs with 0 for what is absent: "#F0A" gives F0, A0, 00, that is
	// 240, 160, 0, and "#12G456" keeps 12 (18) and drops everything from the G on.
	const Row rows[] = {
		{ "no magenta: rgb", { "2 1 2 1", "a c #102030", "b c #FFFFFF", "ab" }, I::FORMAT_RGB, 2, 1, { 16, 32, 48, 255, 255, 255 } },
		{ "tabs in the header", { "2\t1\t2\t1", "a c #102030", "b c #FFFFFF", "ba" }, I::FORMAT_RGB, 2, 1, { 255, 255, 255, 16, 32, 48 } },
		{ "lower-case magenta", { "2 1 2 1", "a c #ff00ff", "b c #aBcDeF", "ab" }, I::FORMAT_RGBA, 2, 1, { 0, 0, 0, 0, 171, 205, 239, 255 } },
		{ "two chars per pixel", { "2 2 2 2", "ab c #010203", "ba c #040506", "abba", "baab" }, I::FORMAT_RGB, 2, 2, { 1, 2, 3, 4, 5, 6, 4, 5, 6, 1, 2, 3 } },
		{ "extra header fields", { "1 1 1 1 0 0 XPMEXT", "x c #0A0B0C", "x" }, I::FORMAT_RGB, 1, 1, { 10, 11, 12 } },
		{ "key given twice: the last wins", { "1 1 2 1", "x c #0A0B0C", "x c #0D0E0F", "x" }, I::FORMAT_RGB, 1, 1, { 13, 14, 15 } },
		{ "short colour: missing digits 0", { "1 1 1 1", "x c #F0A", "x" }, I::FORMAT_RGB, 1, 1, { 240, 160, 0 } },
		{ "digits stop at a non-digit", { "1 1 1 1", "x c #12G456", "x" }, I::FORMAT_RGB, 1, 1, { 18, 0, 0 } },
		{ "blanks around c", { "1 1 1 1", "x \t c\t #010101", "x" }, I::FORMAT_RGB, 1, 1, { 1, 1, 1 } },
		{ "unused colour name", { "1 1 2 1", "  c None", "x c #000001", "x" }, I::FORMAT_RGB, 1, 1, { 0, 0, 1 } },
		{ "longer row", { "1 1 1 1", "x c #000001", "xyz" }, I::FORMAT_RGB, 1, 1, { 0, 0, 1 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// The rows are const, so data() on them would give pointers that create() does not accept;
		// a copy supplies a mutable array.
		std::vector<const char *> lines = row.lines;
		OutputCapture cap;
		Image img;
		img.create(lines.data());
		EXPECT_TRUE(cap.errors().empty());
		EXPECT_EQ(img.get_format(), row.format);
		EXPECT_EQ(img.get_width(), row.w);
		EXPECT_EQ(img.get_height(), row.h);
		EXPECT_EQ(bytes(img), row.bytes);
	}
}

TEST(ImageXPM, BrokenHeaderLeavesTheImageAsItWas) {
	struct Row {
		const char *header;
		const char *message;
	};
	// Each header breaks one limit, and the message shows which check stopped it. A width of 32768
	// fails the first width check, while 32767 passes that one and fails the later MAX_WIDTH
	// check. The empty header has zero for every field, yet the report is about the colour count,
	// so that check runs before the size checks.
	const Row rows[] = {
		{ "1 1 32767 1", "Condition ' colormap_size > 32766 ' is true." },
		{ "1 1 1 6", "Condition ' pixelchars > 5 ' is true." },
		{ "32768 1 1 1", "Condition ' size_width > 32767 ' is true." },
		{ "1 32768 1 1", "Condition ' size_height > 32767 ' is true." },
		{ "1 1 0 1", "Condition ' colormap_size < 1 || pixelchars < 1 ' is true." },
		{ "1 1 1 0", "Condition ' colormap_size < 1 || pixelchars < 1 ' is true." },
		{ "1 1 1 -1", "Condition ' colormap_size < 1 || pixelchars < 1 ' is true." },
		{ "1  1 1 1", "Condition ' size_height < 1 || size_height > MAX_HEIGHT ' is true." }, // an empty field reads as 0
		{ "0 1 1 1", "Condition ' size_width < 1 || size_width > MAX_WIDTH ' is true." },
		{ "32767 1 1 1", "Condition ' size_width < 1 || size_width > MAX_WIDTH ' is true." },
		{ "1 16385 1 1", "Condition ' size_height < 1 || size_height > MAX_HEIGHT ' is true." },
		{ "", "Condition ' colormap_size < 1 || pixelchars < 1 ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.header);
		// With mipmaps a 4x4 RGBA image holds 16 + 4 + 1 = 21 pixels, or 84 bytes, and two levels
		// below the base. Those are the numbers checked after the failed call.
		Image img(4, 4, true, I::FORMAT_RGBA);
		img.put_pixel(0, 0, Color(1, 0, 0, 1));
		Image before = img;
		// The colour and pixel lines would suit a valid 1x1 image, which leaves the header as the
		// sole reason to fail.
		const char *lines[] = { row.header, "x c #000000", "x" };
		OutputCapture cap;
		img.create(lines);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.message });
		// Unchanged: the level count still agrees with the bytes.
		EXPECT_TRUE(img == before);
		EXPECT_EQ(img.get_mipmaps(), 2);
		EXPECT_EQ(img.get_data().size(), 84);
		EXPECT_EQ(img.get_width(), 4);
		EXPECT_EQ(img.get_format(), I::FORMAT_RGBA);
	}
}

TEST(ImageXPM, BadRowsStopWithWhatWasWritten) {
	struct Row {
		const char *name;
		std::vector<const char *> lines;
		const char *message;
		Bytes bytes;
	};
	// Pixels before the fault keep their colour and the rest stay zero. In the first row "aa" and
	// the next 'a' are written, then 'b' has no colour: three pixels of 1, 2, 3 and one of zeros.
	// In the two-character case "aba" yields "ab", and the single 'a' left over is shorter than a
	// key.
	const Row rows[] = {
		{ "unknown key", { "2 2 1 1", "a c #010203", "aa", "ab" }, "Condition ' !colorptr ' is true.", { 1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 0 } },
		{ "colour name gives no entry", { "2 1 2 1", "a c #010203", "b c red", "ab" }, "Condition ' !colorptr ' is true.", { 1, 2, 3, 0, 0, 0 } },
		{ "not a colour key", { "2 1 2 1", "a c #010203", "b m #FFFFFF", "ab" }, "Condition ' !colorptr ' is true.", { 1, 2, 3, 0, 0, 0 } },
		{ "short row", { "3 1 1 1", "a c #010203", "aa" }, "Condition ' key_len < pixelchars ' is true.", { 1, 2, 3, 1, 2, 3, 0, 0, 0 } },
		{ "short row, two chars", { "2 1 1 2", "ab c #010203", "aba" }, "Condition ' key_len < pixelchars ' is true.", { 1, 2, 3, 0, 0, 0 } },
		{ "array shorter than the header", { "1 2 1 1", "a c #010203", "a", nullptr }, "Parameter ' line_ptr ' is null.", { 1, 2, 3, 0, 0, 0 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<const char *> lines = row.lines;
		// Starting from a grayscale image makes the later RGB check meaningful: the format can
		// only have changed if the new image was created before the bad row was met.
		Image img(1, 1, false, I::FORMAT_GRAYSCALE);
		OutputCapture cap;
		img.create(lines.data());
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.message });
		EXPECT_EQ(img.get_format(), I::FORMAT_RGB);
		EXPECT_EQ(img.get_mipmaps(), 0);
		EXPECT_EQ(bytes(img), row.bytes);
	}
}

TEST(ImageXPM, ColourTableCutShort) {
	// A NULL among the colour lines: nothing was created yet.
	const char *lines[] = { "1 1 2 1", "a c #010203", nullptr };
	Image img(1, 1, false, I::FORMAT_GRAYSCALE);
	Image before = img;
	OutputCapture cap;
	img.create(lines);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Parameter ' line_ptr ' is null." });
	EXPECT_TRUE(img == before);

	// Empties the capture, so the next comparison sees the null-array report alone.
	cap.take();
	img.create((const char **)nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Parameter ' p_xpm ' is null." });
}

} // namespace
