/*************************************************************************/
/*  image_compare.cpp                                                    */
/*************************************************************************/
#include "support/image_compare.h"

#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#ifndef VARLO_TESTS_SOURCE_DIR
#error "VARLO_TESTS_SOURCE_DIR must name the tests' source folder"
#endif
#ifndef VARLO_TESTS_BINARY_DIR
#error "VARLO_TESTS_BINARY_DIR must name the tests' build folder"
#endif

namespace varlo_test {

namespace {

namespace image_compare_fs = std::filesystem;

// A reference path as given, made absolute below the tests' sources.
image_compare_fs::path image_compare_reference_file(const std::string &p_reference) {
	image_compare_fs::path p(p_reference);
	// A relative reference such as "drivers/gles2/data/ref/canvas_rect.png" is joined to the
	// source folder; an absolute one is used untouched.
	return p.is_absolute() ? p : image_compare_fs::path(VARLO_TESTS_SOURCE_DIR) / p;
}

// Where the actual and difference pictures of p_reference go: its path
// below tests/ under the build's image_compare/ (an absolute reference
// outside tests/ keeps its file name only).
image_compare_fs::path image_compare_output_base(const std::string &p_reference) {
	image_compare_fs::path p(p_reference);
	image_compare_fs::path rel = p;
	if (p.is_absolute()) {
		// The comparison is on path text alone, without looking at the disk. No common base gives
		// an empty path and a place outside tests/ gives one starting with "..", so both fall back
		// to the file name.
		rel = p.lexically_relative(VARLO_TESTS_SOURCE_DIR);
		if (rel.empty() || *rel.begin() == "..")
			rel = p.filename();
	}
	// Dropping the extension lets the caller append its own ending: "ref/canvas_rect.png" becomes
	// "ref/canvas_rect", then "ref/canvas_rect_actual.png".
	rel.replace_extension();
	return image_compare_fs::path(VARLO_TESTS_BINARY_DIR) / "image_compare" / rel;
}

// The image as RGBA8 (a copy; compressed or custom formats stay as they
// are and are refused by the caller).
Image image_compare_rgba(const Image &p_image) {
	Image img = p_image;
	// The range test leans on the order of Image's format enum: whatever comes after
	// FORMAT_YUV_444 is left unconverted, so callers must check the format they get back.
	if (img.get_format() != Image::FORMAT_RGBA && img.get_format() <= Image::FORMAT_YUV_444)
		img.convert(Image::FORMAT_RGBA);
	return img;
}

// Writes p_image as a PNG at p_path, making its folder; false on failure.
bool image_compare_write(const image_compare_fs::path &p_path, const Image &p_image) {
	std::error_code ec;
	// With an error code passed in, a failure is reported through ec instead of thrown, and a
	// folder that already exists is no error.
	image_compare_fs::create_directories(p_path.parent_path(), ec);
	if (ec)
		return false;
	Image copy = p_image;
	return ResourceSaverPNG::save_image(String(p_path.string().c_str()), copy) == OK;
}

// The reference decoded, or an empty image with r_error saying why.
Image image_compare_read(const image_compare_fs::path &p_path, std::string *r_error) {
	std::ifstream in(p_path, std::ios::binary);
	if (!in) {
		*r_error = "reference image missing: " + p_path.string() + " (VARLO_UPDATE_REFERENCES=1 writes it from the actual image)";
		return Image();
	}
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	Image img;
	// The decoder is given an int length, so the size is bounded before the cast. An empty or
	// oversized file skips decoding and ends in the "unreadable" message below.
	if (!bytes.empty() && bytes.size() < (size_t)INT32_MAX)
		img = _load_mem_png(bytes.data(), (int)bytes.size());
	if (img.empty()) {
		*r_error = "reference image unreadable (not a PNG): " + p_path.string();
		return Image();
	}
	return image_compare_rgba(img);
}

std::string image_compare_size(const Image &p_image) {
	return std::to_string(p_image.get_width()) + "x" + std::to_string(p_image.get_height());
}

} // namespace

ImageCompareResult compare_with_reference(const Image &p_actual, const std::string &p_reference, int p_tolerance, int p_max_differing) {
	ImageCompareResult r;
	// Checked before update mode is looked at, so a call with bad bounds never writes a reference.
	// A tolerance of 255 is accepted and matches any pixel.
	if (p_tolerance < 0 || p_tolerance > 255 || p_max_differing < 0) {
		r.message = "bad comparison bounds: tolerance " + std::to_string(p_tolerance) + ", differing pixels " + std::to_string(p_max_differing);
		return r;
	}
	// Converting first means update mode also stores RGBA8, and an empty or unconvertible picture
	// returns before it can overwrite a reference.
	const Image actual = image_compare_rgba(p_actual);
	if (actual.empty() || actual.get_format() != Image::FORMAT_RGBA) {
		r.message = "actual image is empty or not convertible to RGBA8";
		return r;
	}
	const image_compare_fs::path ref_path = image_compare_reference_file(p_reference);

	const char *update = getenv("VARLO_UPDATE_REFERENCES");
	// Only the exact value "1" switches to writing. No comparison happens then: passed tells
	// whether the write succeeded, and the difference counts stay 0.
	if (update && std::string(update) == "1") {
		r.passed = image_compare_write(ref_path, actual);
		r.message = (r.passed ? "reference written: " : "could not write reference: ") + ref_path.string();
		// Printed here because image_matches_reference drops the message when the result passed.
		printf("%s\n", r.message.c_str());
		return r;
	}

	Image reference = image_compare_read(ref_path, &r.message);
	const image_compare_fs::path out = image_compare_output_base(p_reference);
	const image_compare_fs::path actual_out = out.string() + "_actual.png";
	if (reference.empty()) {
		// The comparison fails whether or not this write works; a failed write only leaves
		// actual_path empty and the message without a path.
		if (image_compare_write(actual_out, actual))
			r.actual_path = actual_out.string();
		if (!r.actual_path.empty())
			r.message += "; actual image: " + r.actual_path;
		return r;
	}
	// One index walks both buffers below, with the actual picture's width and height, so the sizes
	// must agree before any pixel is read. No difference picture is made here, as the pixels do
	// not correspond.
	if (reference.get_width() != actual.get_width() || reference.get_height() != actual.get_height()) {
		r.message = "size differs: actual " + image_compare_size(actual) + ", reference " + image_compare_size(reference) + " (" + ref_path.string() + ")";
		if (image_compare_write(actual_out, actual)) {
			r.actual_path = actual_out.string();
			r.message += "; actual image: " + r.actual_path;
		}
		return r;
	}

	const int w = actual.get_width();
	const int h = actual.get_height();
	const DVector<uint8_t> a_data = actual.get_data();
	const DVector<uint8_t> b_data = reference.get_data();
	DVector<uint8_t>::Read a = a_data.read();
	DVector<uint8_t>::Read b = b_data.read();
	// Matching pixels show as a dim grey copy of the actual picture, the
	// differing ones in full red, so the faults stand out.
	DVector<uint8_t> diff_data;
	diff_data.resize(w * h * 4);
	int first_x = -1, first_y = -1;
	{
		// The write access ends with this block, before diff_data is handed to the Image that gets
		// saved.
		DVector<uint8_t>::Write d = diff_data.write();
		for (int i = 0; i < w * h; i++) {
			const uint8_t *pa = a.ptr() + i * 4;
			const uint8_t *pb = b.ptr() + i * 4;
			int worst = 0;
			for (int c = 0; c < 4; c++) {
				// The worst channel decides, alpha included: (10, 20, 30, 255) against (12, 20,
				// 25, 255) gives 2, 0, 5, 0, so the pixel matches at tolerance 5 and differs at 4.
				const int delta = abs(int(pa[c]) - int(pb[c]));
				worst = delta > worst ? delta : worst;
			}
			// Taken from matching pixels too, so a passing result can still report a nonzero
			// max_difference.
			r.max_difference = worst > r.max_difference ? worst : r.max_difference;
			uint8_t *pd = d.ptr() + i * 4;
			if (worst > p_tolerance) {
				// Must be tested before the count goes up. In a picture 256 wide, index 700 is
				// reported as x 188, y 2.
				if (r.differing == 0) {
					first_x = i % w;
					first_y = i / w;
				}
				r.differing++;
				pd[0] = 255;
				pd[1] = 0;
				pd[2] = 0;
			} else {
				// Dividing the sum by 12 is a quarter of the average: white gives 765 / 12 = 63,
				// which keeps matching pixels far darker than the red ones.
				const uint8_t grey = uint8_t((int(pa[0]) + int(pa[1]) + int(pa[2])) / 12);
				pd[0] = pd[1] = pd[2] = grey;
			}
			// Opaque even where the actual picture is transparent, so every pixel of the
			// difference picture is visible.
			pd[3] = 255;
		}
	}
	// The limit is inclusive: with 3 allowed, 3 differing pixels pass and 4 fail. A pass returns
	// with an empty message and writes no pictures.
	r.passed = r.differing <= p_max_differing;
	if (r.passed)
		return r;

	std::ostringstream msg;
	msg << r.differing << " of " << w * h << " pixels differ by more than " << p_tolerance
		<< " (allowed " << p_max_differing << "; largest difference " << r.max_difference
		<< "; first at " << first_x << "," << first_y << ") from " << ref_path.string();
	const image_compare_fs::path diff_out = out.string() + "_diff.png";
	// The two pictures are written independently, and the message names only those that reached
	// the disk.
	if (image_compare_write(actual_out, actual)) {
		r.actual_path = actual_out.string();
		msg << "; actual image: " << r.actual_path;
	}
	if (image_compare_write(diff_out, Image(w, h, 0, Image::FORMAT_RGBA, diff_data))) {
		r.diff_path = diff_out.string();
		msg << "; difference: " << r.diff_path;
	}
	r.message = msg.str();
	return r;
}

::testing::AssertionResult image_matches_reference(const Image &p_actual, const std::string &p_reference, int p_tolerance, int p_max_differing) {
	ImageCompareResult r = compare_with_reference(p_actual, p_reference, p_tolerance, p_max_differing);
	if (r.passed)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << r.message;
}

Image image_from_rgba(const uint8_t *p_rgba, int p_width, int p_height, bool p_bottom_first) {
	// The empty Image returned here makes a later compare_with_reference fail as an empty actual
	// image.
	if (!p_rgba || p_width <= 0 || p_height <= 0)
		return Image();
	// Rows are taken as tightly packed, so p_rgba must hold p_width * p_height * 4 bytes with no
	// padding.
	const int row = p_width * 4;
	DVector<uint8_t> data;
	data.resize(row * p_height);
	{
		DVector<uint8_t>::Write w = data.write();
		for (int y = 0; y < p_height; y++) {
			// For a height of 4 with the bottom row first, output row 0 copies source row 3 and
			// output row 3 copies source row 0.
			const int src = p_bottom_first ? p_height - 1 - y : y;
			memcpy(w.ptr() + y * row, p_rgba + src * row, row);
		}
	}
	return Image(p_width, p_height, 0, Image::FORMAT_RGBA, data);
}

} // namespace varlo_test
