/*************************************************************************/
/*  test_image_loader_jpg.cpp                                            */
/*************************************************************************/
// The JPEG loader checked against the peer tools: files are made by
// convert and cjpeg in a temporary directory, and every pixel we decode must
// equal what djpeg decodes with its default settings (the same decoder
// settings as ours: islow DCT, fancy upsampling). Broken files are refused
// with the loader's error and leave the caller's image as it was.

#include "drivers/jpg/image_loader_jpg.h"

#include "core/image.h"
#include "core/io/image_loader.h"
#include "core/os/memory.h"
#include "support/largest_request_pool.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string jpg_read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

void jpg_write_file(const std::string &p_path, const std::string &p_bytes) {
	std::ofstream out(p_path, std::ios::binary | std::ios::trunc);
	out.write(p_bytes.data(), p_bytes.size());
}

// A PPM (P6) or PGM (P5) of 8-bit samples as packed RGB.
bool jpg_parse_pnm(const std::string &p_bytes, int &r_w, int &r_h, std::vector<uint8_t> &r_rgb) {
	std::istringstream in(p_bytes);
	std::string magic;
	int maxval = 0;
	in >> magic >> r_w >> r_h >> maxval;
	in.get(); // the single white space before the samples
	if ((magic != "P6" && magic != "P5") || maxval != 255)
		return false;
	const int channels = magic == "P6" ? 3 : 1;
	std::string samples(size_t(r_w) * r_h * channels, '\0');
	in.read(&samples[0], samples.size());
	if (size_t(in.gcount()) != samples.size())
		return false;
	r_rgb.clear();
	for (size_t i = 0; i < samples.size(); i += channels)
		for (int c = 0; c < 3; c++)
			r_rgb.push_back(uint8_t(samples[i + (channels == 3 ? c : 0)]));
	return true;
}

std::vector<uint8_t> jpg_image_bytes(const Image &p_image) {
	DVector<uint8_t> data = p_image.get_data();
	DVector<uint8_t>::Read r = data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
}

class JPGLoaderTest : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;

	void SetUp() override {
		register_jpg_driver();
		ASSERT_TRUE(scratch.make("varlo_jpg_"));
		dir = scratch.path();
	}
	// Runs a shell command in the temporary directory; fails the test when
	// it does not exit cleanly.
	std::string sh(const std::string &p_command) {
		int status = -1;
		std::string out = varlo_test::run_command("cd '" + dir + "' && " + p_command, &status);
		EXPECT_EQ(status, 0) << p_command;
		return out;
	}
	// A 37 by 23 colourful picture (odd sizes leave partial blocks) as
	// JPEG made by cjpeg with p_options.
	std::string make_jpeg(const std::string &p_name, const std::string &p_options, const char *p_size = "37x23") {
		sh(std::string("convert -seed 7 -size ") + p_size + " plasma:fractal src.ppm");
		sh("cjpeg " + p_options + " -outfile " + p_name + " src.ppm");
		return dir + "/" + p_name;
	}
};

TEST_F(JPGLoaderTest, DecodesEveryPixelLikeDjpeg) {
	struct Case {
		const char *name;
		const char *cjpeg_options;
		bool grey;
	};
	const Case cases[] = {
		{ "yuv420.jpg", "-quality 75", false },
		{ "yuv444.jpg", "-quality 90 -sample 1x1", false },
		{ "yuv422.jpg", "-quality 60 -sample 2x1", false },
		{ "grey.jpg", "-grayscale", true },
		{ "progressive.jpeg", "-progressive", false },
		{ "restarts.jpg", "-restart 1B", false },
		{ "optimized.JPG", "-optimize -quality 95", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = make_jpeg(c.name, c.cjpeg_options);
		int w = 0, h = 0;
		std::vector<uint8_t> expected;
		ASSERT_TRUE(jpg_parse_pnm(sh("djpeg '" + path + "'"), w, h, expected));

		Image img;
		ASSERT_EQ(img.load(String::utf8(path.c_str())), OK);
		EXPECT_EQ(img.get_width(), 37);
		EXPECT_EQ(img.get_height(), 23);
		EXPECT_EQ(img.get_mipmaps(), 0);
		EXPECT_EQ(img.get_format(), Image::FORMAT_RGB);
		const std::vector<uint8_t> got = jpg_image_bytes(img);
		EXPECT_EQ(got, expected);
		if (c.grey) {
			for (size_t i = 0; i < got.size(); i += 3) {
				ASSERT_EQ(got[i], got[i + 1]) << "pixel " << i / 3;
				ASSERT_EQ(got[i], got[i + 2]) << "pixel " << i / 3;
			}
		}
	}
}

TEST_F(JPGLoaderTest, RecognizesBothExtensionsInAnyCase) {
	ImageLoaderJPG loader;
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 2);
	EXPECT_TRUE(extensions.front()->get() == "jpg");
	EXPECT_TRUE(extensions.back()->get() == "jpeg");
	const struct {
		const char *path;
		bool recognized;
	} cases[] = {
		{ "a.jpg", true }, { "a.JPG", true }, { "b/c.JpEg", true }, { "a.jpe", false }, { "a.png", false }, { "jpg", true }
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(loader.recognize(c.path), c.recognized);
	}
}

// Sets the width and height of the first start-of-frame segment.
std::string jpg_with_size(std::string p_jpeg, int p_width, int p_height) {
	for (size_t i = 2; i + 9 < p_jpeg.size(); i++) {
		const uint8_t m = uint8_t(p_jpeg[i + 1]);
		if (uint8_t(p_jpeg[i]) == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2)) {
			p_jpeg[i + 5] = char(p_height >> 8);
			p_jpeg[i + 6] = char(p_height & 0xFF);
			p_jpeg[i + 7] = char(p_width >> 8);
			p_jpeg[i + 8] = char(p_width & 0xFF);
			return p_jpeg;
		}
	}
	return std::string();
}

TEST_F(JPGLoaderTest, RefusesBrokenFilesAndKeepsTheImage) {
	const std::string good = jpg_read_file(make_jpeg("good.jpg", "", "160x120"));
	ASSERT_GT(good.size(), 2000u);
	sh("convert -size 4x4 xc:red png:- > not_a_jpeg.png");
	const std::string png = jpg_read_file(dir + "/not_a_jpeg.png");
	ASSERT_EQ(png.substr(1, 3), "PNG");

	const char *corrupt = "Condition ' ret!=0 ' is true. returned: ERR_FILE_CORRUPT";
	const char *bad_decode = "Condition ' errdec ' is true. returned: ERR_FILE_CORRUPT";
	const char *bad_size = "Condition ' bad_size ' is true. returned: ERR_FILE_CORRUPT";
	const struct {
		const char *name;
		std::string bytes;
		const char *error;
	} cases[] = {
		{ "empty", "", "Condition ' src_image_len == 0 ' is true. returned: ERR_FILE_CORRUPT" },
		{ "png", png, corrupt },
		{ "only the start marker", good.substr(0, 2), corrupt },
		{ "headers cut", good.substr(0, 100), corrupt },
		// The decoder used to answer OK here with rows it never wrote.
		{ "scan cut in half", good.substr(0, good.size() / 2), bad_decode },
		{ "wider than the limit", jpg_with_size(good, 16385, 23), bad_size },
		{ "taller than the limit", jpg_with_size(good, 37, 16385), bad_size },
		// Within the limits, but the data runs out long before.
		{ "widest, little data", jpg_with_size(good, 16384, 300), bad_decode },
		{ "tallest, little data", jpg_with_size(good, 300, 16384), bad_decode },
		{ "no rows", jpg_with_size(good, 37, 0), corrupt },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = dir + "/broken.jpg";
		jpg_write_file(path, c.bytes);
		Image img(2, 2, false, Image::FORMAT_RGBA);
		const Image before = img;
		varlo_test::OutputCapture capture;
		EXPECT_EQ(ImageLoader::load_image(String::utf8(path.c_str()), &img), ERR_FILE_CORRUPT);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ c.error });
		EXPECT_TRUE(img == before);
		EXPECT_EQ(img.get_format(), Image::FORMAT_RGBA);
	}
}

// The pixels are allocated with the rows decoded: a file of a few kilobytes
// that declares the largest size asks for about a megabyte before it is
// refused, not the 768 MiB its header claims.
TEST_F(JPGLoaderTest, ClaimedSizeCostsOnlyTheRowsTheDataHolds) {
	const std::string good = jpg_read_file(make_jpeg("claim.jpg", "", "160x120"));
	ASSERT_GT(good.size(), 2000u);
	const struct {
		int width, height;
		size_t band; // the first band: the rows of about a megabyte
	} cases[] = {
		{ 16384, 16384, 21 * 16384 * 3 },
		{ 1024, 16384, 341 * 1024 * 3 },
		{ 16384, 1024, 21 * 16384 * 3 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
		const std::string bytes = jpg_with_size(good, c.width, c.height);
		ASSERT_FALSE(bytes.empty());
		Image img;
		varlo_test::OutputCapture capture;
		Error err;
		size_t largest;
		{
			varlo_test::RecordLargestRequest record;
			err = ImageLoaderJPG::load_image_from_buffer(&img, reinterpret_cast<const uint8_t *>(bytes.data()), int(bytes.size()));
			largest = record.largest();
		}
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' errdec ' is true. returned: ERR_FILE_CORRUPT" });
		// The band and the few bytes the vector keeps with it.
		EXPECT_GE(largest, c.band);
		EXPECT_LE(largest, c.band + 16);
		EXPECT_TRUE(img.empty());
	}
}

TEST_F(JPGLoaderTest, DecodesFromMemoryOnlyTheBytesGiven) {
	const std::string good = jpg_read_file(make_jpeg("mem.jpg", "-quality 80"));
	Image img;
	ASSERT_EQ(ImageLoaderJPG::load_image_from_buffer(&img, (const uint8_t *)good.data(), (int)good.size()), OK);
	EXPECT_EQ(img.get_width(), 37);
	varlo_test::OutputCapture capture;
	// The library makes up the end marker when the data runs out, with a
	// warning: an image without one is refused like any cut stream.
	Image no_end;
	EXPECT_EQ(ImageLoaderJPG::load_image_from_buffer(&no_end, (const uint8_t *)good.data(), (int)good.size() - 2), ERR_FILE_CORRUPT);
	// The same bytes with the last quarter hidden from the decoder.
	Image cut;
	EXPECT_EQ(ImageLoaderJPG::load_image_from_buffer(&cut, (const uint8_t *)good.data(), (int)(good.size() * 3 / 4)), ERR_FILE_CORRUPT);
	EXPECT_TRUE(cut.empty());
	EXPECT_EQ(ImageLoaderJPG::load_image_from_buffer(&cut, nullptr, 0), ERR_FILE_CORRUPT);
	EXPECT_EQ(capture.errors().size(), 3u);
}

} // namespace
