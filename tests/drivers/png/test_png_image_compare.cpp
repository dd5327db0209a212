/*************************************************************************/
/*  test_png_image_compare.cpp                                           */
/*************************************************************************/
// The tests' reference-image comparison: what passes and fails, the
// pictures written on a mismatch, update mode, and that a missing or
// unreadable reference never passes.

#include "core/image.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using varlo_test::compare_with_reference;
using varlo_test::ImageCompareResult;

namespace {

// Runs compare_with_reference over small pictures whose bytes are known and checks the verdict,
// the counts, the message and the files it reports. The fixture saves a 4x3 RGBA picture as the
// reference before each test. The tests then alter single bytes of the same picture, or swap in
// another reference, and compare again. Pictures written on a failure are read back through the
// PNG decoder and then deleted by forget, because they land below the build folder and not in the
// scratch folder. Update mode is switched by an environment variable that the whole process
// shares, so it has to be cleared before another comparison is meant to be a real one.
typedef std::vector<uint8_t> ImageCompareBytes;

const int IMAGE_COMPARE_TEST_W = 4;
const int IMAGE_COMPARE_TEST_H = 3;

// The reference picture: every channel of pixel i is distinct, alpha
// included.
ImageCompareBytes image_compare_test_pixels() {
	ImageCompareBytes px(IMAGE_COMPARE_TEST_W * IMAGE_COMPARE_TEST_H * 4);
	// The 48 bytes run from 10 to 104, so adding the small deltas used below cannot wrap a byte.
	for (size_t i = 0; i < px.size(); i++)
		px[i] = uint8_t(10 + i * 2);
	return px;
}

// p_px must hold p_w * p_h * 4 bytes, in RGBA order with no padding between rows; the length is
// not checked here.
Image image_compare_test_image(const ImageCompareBytes &p_px, int p_w = IMAGE_COMPARE_TEST_W, int p_h = IMAGE_COMPARE_TEST_H) {
	DVector<uint8_t> d;
	for (uint8_t b : p_px)
		d.push_back(b);
	return Image(p_w, p_h, 0, Image::FORMAT_RGBA, d);
}

// Gives back the decoded buffer in whatever format the file has, with no conversion to RGBA. A
// missing or empty file gives an empty vector, which then fails the caller's equality check.
ImageCompareBytes image_compare_test_read_png(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	// The extra parentheses around the first argument keep this from being parsed as a function
	// declaration.
	ImageCompareBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (bytes.empty())
		return ImageCompareBytes();
	Image img = _load_mem_png(bytes.data(), (int)bytes.size());
	DVector<uint8_t> d = img.get_data();
	// The Read must stay in scope until the bytes are copied out through its pointer.
	DVector<uint8_t>::Read r = d.read();
	return ImageCompareBytes(r.ptr(), r.ptr() + d.size());
}

// A scratch folder holding ref_<test name>.png (the picture above) for
// each test. A reference outside tests/ writes its failure pictures by file
// name below the build folder, so each test names its own: tests run in
// parallel.
class ImageCompareTest : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;
	std::string ref;

	void SetUp() override {
		// A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
		// folder and reference.
		ASSERT_TRUE(scratch.make("varlo_image_compare_"));
		dir = scratch.path();
		ref = dir + "/ref_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
		Image img = image_compare_test_image(image_compare_test_pixels());
		ASSERT_EQ(ResourceSaverPNG::save_image(String(ref.c_str()), img), OK);
	}
	void TearDown() override {
		// Also covers a test that ends early with the variable set; otherwise the next test in
		// this process would write its reference instead of comparing.
		unsetenv("VARLO_UPDATE_REFERENCES");
	}
	// Removes what a failing comparison wrote below the build folder.
	static void forget(const ImageCompareResult &p_r) {
		// With an error_code, remove reports a failure there instead of throwing, so cleanup
		// cannot fail the test.
		std::error_code ec;
		if (!p_r.actual_path.empty())
			std::filesystem::remove(p_r.actual_path, ec);
		if (!p_r.diff_path.empty())
			std::filesystem::remove(p_r.diff_path, ec);
	}
};

// One alteration of the reference picture and the result expected. The index of a changed byte
// divided by 4 gives its pixel: byte 47 is the alpha of pixel 11, the last one.
struct ImageCompareCase {
	const char *name;
	std::vector<int> changed; // byte indices moved by delta
	int delta;
	int tolerance;
	int max_differing;
	bool passed;
	int differing;
	// The largest channel difference found, including differences within the tolerance: the second
	// case expects 2 here with no pixel counted as differing.
	int max_difference;
};

TEST_F(ImageCompareTest, ToleranceAndDifferingCount) {
	// A pixel counts once, however many of its channels are past the tolerance. Bytes 4 to 8 cover
	// all of pixel 1 and the red of pixel 2, so five changed bytes make 2 differing pixels. The
	// count may equal the allowed number and still pass.
	const ImageCompareCase cases[] = {
		{ "identical", {}, 0, 0, 0, true, 0, 0 },
		{ "within tolerance", { 0, 6, 47 }, 2, 2, 0, true, 0, 2 },
		{ "one past tolerance", { 5 }, 3, 2, 0, false, 1, 3 },
		{ "alpha counts", { 3 }, 1, 0, 0, false, 1, 1 },
		{ "pixels, not channels, are counted", { 4, 5, 6, 7, 8 }, 5, 4, 1, false, 2, 5 },
		{ "allowed count reached", { 4, 8 }, 5, 4, 2, true, 2, 5 },
		{ "allowed count passed", { 4, 8, 12 }, 5, 4, 2, false, 3, 5 },
	};
	for (const ImageCompareCase &c : cases) {
		ImageCompareBytes px = image_compare_test_pixels();
		for (int i : c.changed)
			px[i] = uint8_t(px[i] + c.delta);
		ImageCompareResult r = compare_with_reference(image_compare_test_image(px), ref, c.tolerance, c.max_differing);
		EXPECT_EQ(r.passed, c.passed) << c.name << ": " << r.message;
		EXPECT_EQ(r.differing, c.differing) << c.name;
		EXPECT_EQ(r.max_difference, c.max_difference) << c.name;
		// Picture paths are filled in exactly when the comparison fails, even where a passing case
		// has differing pixels within the allowed count.
		EXPECT_EQ(r.passed, r.actual_path.empty()) << c.name;
		EXPECT_EQ(r.passed, r.diff_path.empty()) << c.name;
		forget(r);
	}
}

TEST_F(ImageCompareTest, MismatchWritesActualAndDiff) {
	ImageCompareBytes px = image_compare_test_pixels();
	px[1 * 4 + 2] = 200; // pixel (1, 0), blue
	px[6 * 4 + 0] = 0; // pixel (2, 1), red
	Image actual = image_compare_test_image(px);
	ImageCompareResult r = compare_with_reference(actual, ref, 0, 0);
	ASSERT_FALSE(r.passed);
	EXPECT_EQ(r.differing, 2);
	// Byte 6 was 10 + 6 * 2 = 22 and became 200. The other change, byte 24 from 58 to 0, is
	// smaller.
	EXPECT_EQ(r.max_difference, 200 - 22);
	// An absolute reference outside tests/ keeps its file name.
	const std::string suffix_actual = "/image_compare/ref_MismatchWritesActualAndDiff_actual.png";
	const std::string suffix_diff = "/image_compare/ref_MismatchWritesActualAndDiff_diff.png";
	// Stops the test before the unsigned subtraction below could wrap. Just the end of the path is
	// compared, since the build folder differs between machines.
	ASSERT_GE(r.actual_path.size(), suffix_actual.size());
	EXPECT_EQ(r.actual_path.substr(r.actual_path.size() - suffix_actual.size()), suffix_actual);
	EXPECT_EQ(r.diff_path.substr(r.diff_path.size() - suffix_diff.size()), suffix_diff);
	EXPECT_EQ(r.message, "2 of 12 pixels differ by more than 0 (allowed 0; largest difference 178; first at 1,0) from " + ref + "; actual image: " + r.actual_path + "; difference: " + r.diff_path);

	// The actual picture is written unaltered, alpha included.
	EXPECT_EQ(image_compare_test_read_png(r.actual_path), px);
	// Differing pixels red, the others a dim grey of the actual picture.
	ImageCompareBytes want;
	for (int i = 0; i < IMAGE_COMPARE_TEST_W * IMAGE_COMPARE_TEST_H; i++) {
		const uint8_t *p = &px[i * 4];
		const bool bad = i == 1 || i == 6;
		// A quarter of the mean of red, green and blue: pixel 0 gives (10 + 12 + 14) / 12 = 3.
		// Alpha plays no part, and the result is opaque.
		const uint8_t grey = uint8_t((p[0] + p[1] + p[2]) / 12);
		ImageCompareBytes one = bad ? ImageCompareBytes{ 255, 0, 0, 255 } : ImageCompareBytes{ grey, grey, grey, 255 };
		want.insert(want.end(), one.begin(), one.end());
	}
	EXPECT_EQ(image_compare_test_read_png(r.diff_path), want);
	forget(r);
}

TEST_F(ImageCompareTest, RefusalsNeverPass) {
	{
		// The temporary stream is destroyed at the end of this statement, which flushes and closes
		// the file before it is compared.
		std::ofstream(dir + "/garbage.png", std::ios::binary) << "not a png at all";
	}
	struct RefusalCase {
		const char *name;
		Image actual;
		std::string reference;
		int tolerance;
		int max_differing;
		std::string message; // "" when checked by prefix below
		// For messages that end in the path of the actual picture, which is known only after the
		// call; the check appends it.
		std::string prefix;
	};
	const Image good = image_compare_test_image(image_compare_test_pixels());
	// Tolerance 255 with 1000 allowed pixels would accept any two pictures of this size, so the
	// first three cases can fail only through the refusal itself.
	const RefusalCase cases[] = {
		{ "size mismatch", image_compare_test_image(ImageCompareBytes(5 * 3 * 4, 7), 5, 3), ref, 255, 1000, "", "size differs: actual 5x3, reference 4x3 (" + ref + "); actual image: " },
		{ "missing", good, dir + "/none.png", 255, 1000, "", "reference image missing: " + dir + "/none.png (VARLO_UPDATE_REFERENCES=1 writes it from the actual image); actual image: " },
		{ "unreadable", good, dir + "/garbage.png", 255, 1000, "", "reference image unreadable (not a PNG): " + dir + "/garbage.png; actual image: " },
		{ "empty actual", Image(), ref, 0, 0, "actual image is empty or not convertible to RGBA8", "" },
		{ "negative tolerance", good, ref, -1, 0, "bad comparison bounds: tolerance -1, differing pixels 0", "" },
		{ "tolerance past 255", good, ref, 256, 0, "bad comparison bounds: tolerance 256, differing pixels 0", "" },
		{ "negative count", good, ref, 0, -1, "bad comparison bounds: tolerance 0, differing pixels -1", "" },
	};
	// The PNG decoder's own reports on the garbage file are not checked here.
	varlo_test::OutputCapture quiet;
	for (const RefusalCase &c : cases) {
		ImageCompareResult r = compare_with_reference(c.actual, c.reference, c.tolerance, c.max_differing);
		EXPECT_FALSE(r.passed) << c.name;
		if (c.prefix.empty())
			EXPECT_EQ(r.message, c.message) << c.name;
		else
			EXPECT_EQ(r.message, c.prefix + r.actual_path) << c.name;
		// Bad bounds and an empty actual image are refused without writing a picture; the refusals
		// with a prefix do write the actual one.
		EXPECT_EQ(r.actual_path.empty(), c.prefix.empty()) << c.name;
		EXPECT_FALSE(varlo_test::image_matches_reference(c.actual, c.reference, c.tolerance, c.max_differing)) << c.name;
		forget(r);
	}
}

TEST_F(ImageCompareTest, RelativeReferenceLivesBelowTests) {
	// A path below tests/ that does not exist: the message names it below
	// the tests' sources, the actual picture goes below the build folder.
	const Image good = image_compare_test_image(image_compare_test_pixels());
	ImageCompareResult r = compare_with_reference(good, "drivers/png/data/ref/image_compare_never_made.png", 0, 0);
	EXPECT_FALSE(r.passed);
	const std::string src = "/tests/drivers/png/data/ref/image_compare_never_made.png (VARLO_UPDATE_REFERENCES=1 writes it from the actual image); actual image: ";
	EXPECT_NE(r.message.find(src), std::string::npos) << r.message;
	// A relative reference keeps its folders below image_compare, whereas an absolute one outside
	// tests/ keeps its file name alone.
	const std::string out = "/image_compare/drivers/png/data/ref/image_compare_never_made_actual.png";
	ASSERT_GE(r.actual_path.size(), out.size());
	EXPECT_EQ(r.actual_path.substr(r.actual_path.size() - out.size()), out);
	EXPECT_EQ(image_compare_test_read_png(r.actual_path), image_compare_test_pixels());
	forget(r);
}

TEST_F(ImageCompareTest, UpdateModeWritesReference) {
	ImageCompareBytes px = image_compare_test_pixels();
	// Makes the picture differ from ref in one pixel, so the later comparison with ref fails
	// unless it is wrongly taken as an update.
	px[0] = 255;
	// The folder sub does not exist yet, so update mode has to create it.
	const std::string made = dir + "/sub/made.png";
	setenv("VARLO_UPDATE_REFERENCES", "1", 1);
	ImageCompareResult r = compare_with_reference(image_compare_test_image(px), made, 0, 0);
	EXPECT_TRUE(r.passed) << r.message;
	EXPECT_EQ(r.message, "reference written: " + made);
	EXPECT_EQ(image_compare_test_read_png(made), px);
	// Any other value is not update mode: the old reference is compared.
	setenv("VARLO_UPDATE_REFERENCES", "yes", 1);
	r = compare_with_reference(image_compare_test_image(px), ref, 0, 0);
	EXPECT_FALSE(r.passed);
	EXPECT_EQ(r.differing, 1);
	forget(r);
	// Must come before the last check, which would otherwise rewrite the reference instead of
	// comparing with it.
	unsetenv("VARLO_UPDATE_REFERENCES");
	EXPECT_TRUE(varlo_test::image_matches_reference(image_compare_test_image(px), made, 0, 0));
}

TEST_F(ImageCompareTest, BothSidesReadAsRGBA8) {
	// An RGB reference reads with alpha 255; an RGB actual likewise.
	const ImageCompareBytes rgb = { 1, 2, 3, 4, 5, 6 };
	DVector<uint8_t> d;
	for (uint8_t b : rgb)
		d.push_back(b);
	Image rgb_img(2, 1, 0, Image::FORMAT_RGB, d);
	const std::string rgb_ref = dir + "/rgb.png";
	Image written = rgb_img;
	ASSERT_EQ(ResourceSaverPNG::save_image(String(rgb_ref.c_str()), written), OK);
	// The last case differs from the filled-in alpha by 1 (254 against 255), which shows that the
	// added alpha is compared like any other channel.
	const struct {
		Image actual;
		bool passed;
		int differing;
	} cases[] = {
		{ rgb_img, true, 0 },
		{ image_compare_test_image({ 1, 2, 3, 255, 4, 5, 6, 255 }, 2, 1), true, 0 },
		{ image_compare_test_image({ 1, 2, 3, 254, 4, 5, 6, 255 }, 2, 1), false, 1 },
	};
	for (const auto &c : cases) {
		ImageCompareResult r = compare_with_reference(c.actual, rgb_ref, 0, 0);
		EXPECT_EQ(r.passed, c.passed) << r.message;
		EXPECT_EQ(r.differing, c.differing);
		forget(r);
	}
}

// Whole rows trade places while the four bytes of each pixel keep their order.
TEST(ImageCompare, ConvertsAndFlipsRows) {
	// Two rows of one pixel each, bottom first as GL reads them.
	const uint8_t gl_rows[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	const struct {
		bool bottom_first;
		ImageCompareBytes want;
	} cases[] = {
		{ true, { 5, 6, 7, 8, 1, 2, 3, 4 } },
		{ false, { 1, 2, 3, 4, 5, 6, 7, 8 } },
	};
	for (const auto &c : cases) {
		Image img = varlo_test::image_from_rgba(gl_rows, 1, 2, c.bottom_first);
		ASSERT_EQ(img.get_format(), Image::FORMAT_RGBA);
		DVector<uint8_t> d = img.get_data();
		DVector<uint8_t>::Read r = d.read();
		EXPECT_EQ(ImageCompareBytes(r.ptr(), r.ptr() + d.size()), c.want) << c.bottom_first;
	}
	// A zero width gives an empty image.
	EXPECT_TRUE(varlo_test::image_from_rgba(gl_rows, 0, 2, false).empty());
}

} // namespace
