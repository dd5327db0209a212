/*************************************************************************/
/*  test_image_loader_webp.cpp                                           */
/*************************************************************************/
// The WebP loader and the lossy packing hooks. Files are made by convert
// and cwebp in a temporary directory and every pixel we decode must equal
// what dwebp decodes; packing is compared byte for byte with libwebp's
// encoder called directly at the expected quality factor.

#include "drivers/webp/image_loader_webp.h"

#include "core/image.h"
#include "core/io/image_loader.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <webp/decode.h>
#include <webp/encode.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string, not an error, so the callers find out from
// what they check next: the PNM parser refuses an empty text and the broken-file test asserts a
// minimum size.
std::string webp_read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

void webp_write_file(const std::string &p_path, const std::string &p_bytes) {
	std::ofstream out(p_path, std::ios::binary | std::ios::trunc);
	out.write(p_bytes.data(), p_bytes.size());
}

// The samples of a PPM (P6) or PAM (P7, RGB_ALPHA) of 8-bit samples.
bool webp_parse_pnm(const std::string &p_bytes, int &r_w, int &r_h, int &r_channels, std::vector<uint8_t> &r_samples) {
	std::istringstream in(p_bytes);
	std::string magic;
	in >> magic;
	if (magic == "P6") {
		int maxval = 0;
		in >> r_w >> r_h >> maxval;
		// One single whitespace byte separates the header from the samples. It is taken with get()
		// because skipping whitespace would also swallow leading samples that happen to have the
		// value of a space or newline.
		in.get();
		r_channels = 3;
		// A larger maxval would mean two bytes per sample, which the size computed below does not
		// allow for.
		if (maxval != 255)
			return false;
	} else if (magic == "P7") {
		std::string key;
		r_channels = 0;
		// The header is read as pairs of key and value, in any order, until ENDHDR or the end of
		// the input. A header without DEPTH leaves r_channels at 0, which the caller's channel
		// check turns down.
		while (in >> key && key != "ENDHDR") {
			if (key == "WIDTH")
				in >> r_w;
			else if (key == "HEIGHT")
				in >> r_h;
			else if (key == "DEPTH")
				in >> r_channels;
			else
				in >> key; // MAXVAL, TUPLTYPE: their value
		}
		in.get();
	} else {
		return false;
	}
	// The cast comes first so that the whole product is computed as size_t. A 37 by 23 picture
	// takes 2553 bytes with three channels and 3404 with four.
	r_samples.assign(size_t(r_w) * r_h * r_channels, 0);
	in.read((char *)r_samples.data(), r_samples.size());
	// A file cut short delivers fewer bytes than asked for and is refused here; bytes after the
	// last sample are ignored.
	return size_t(in.gcount()) == r_samples.size();
}

std::vector<uint8_t> webp_bytes(const DVector<uint8_t> &p_data) {
	DVector<uint8_t>::Read r = p_data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + p_data.size());
}

DVector<uint8_t> webp_dvector(const std::string &p_bytes) {
	DVector<uint8_t> d;
	d.resize(p_bytes.size());
	DVector<uint8_t>::Write w = d.write();
	if (!p_bytes.empty())
		memcpy(w.ptr(), p_bytes.data(), p_bytes.size());
	return d;
}

// A p_w by p_h picture with a smooth gradient and, when p_alpha_step is
// not 0, alpha stepping by it per pixel (wrapping at 256).
Image webp_picture(int p_w, int p_h, Image::Format p_format, int p_alpha_step) {
	// The picture is drawn in RGBA and converted at the end, so the same drawing serves each
	// format and the conversion decides what is kept. With a step of 7, pixel 36 gets alpha 252
	// and pixel 37 wraps to 3.
	Image img(p_w, p_h, false, Image::FORMAT_RGBA);
	for (int y = 0; y < p_h; y++)
		for (int x = 0; x < p_w; x++)
			img.put_pixel(x, y, Color(x / float(p_w), y / float(p_h), 0.5f, p_alpha_step ? ((x + y * p_w) * p_alpha_step % 256) / 255.0f : 1.0f));
	img.convert(p_format);
	return img;
}

// Googletest builds a new fixture for each test, so each one works in a temporary directory of its
// own and file names such as src.png can be reused between tests.
class WebPLoaderTest : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;

	void SetUp() override {
		register_webp_driver();
		// A fatal failure in SetUp keeps the test body from running, so no command is started
		// without a directory to work in.
		ASSERT_TRUE(scratch.make("varlo_webp_"));
		dir = scratch.path();
	}
	std::string sh(const std::string &p_command) {
		// The status starts as a failure, so only a command reported as having exited with 0
		// passes. The check is an EXPECT because ASSERT cannot be used in a function that returns
		// a value; the test therefore goes on after a failed command.
		int status = -1;
		std::string out = varlo_test::run_command("cd '" + dir + "' && " + p_command, &status);
		EXPECT_EQ(status, 0) << p_command;
		return out;
	}
};

TEST_F(WebPLoaderTest, DecodesEveryPixelLikeDwebp) {
	struct Case {
		const char *name;
		const char *source; // convert's picture, 37 by 23
		const char *cwebp_options;
		bool alpha;
	};
	// Lossy and lossless are each tried with and without alpha. The upper-case extension of the
	// last name also checks that the loader is found whatever the case of the letters.
	const Case cases[] = {
		{ "lossy.webp", "plasma:fractal", "-q 80", false },
		{ "lossy_alpha.webp", "gradient:'rgba(255,0,0,0.1)'-'rgba(0,0,255,0.9)'", "-q 60", true },
		{ "lossless.webp", "plasma:fractal", "-lossless", false },
		{ "lossless_alpha.WEBP", "gradient:'rgba(0,255,0,0.3)'-'rgba(0,0,0,1)'", "-lossless", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The PNG32 and PNG24 prefixes force the alpha channel in or out, so convert cannot choose
		// by itself and the stream's alpha matches the case.
		sh(std::string("convert -seed 3 -size 37x23 ") + c.source + (c.alpha ? " PNG32:src.png" : " PNG24:src.png"));
		sh(std::string("cwebp -quiet ") + c.cwebp_options + " src.png -o " + c.name);
		int w = 0, h = 0, channels = 0;
		std::vector<uint8_t> expected;
		sh(std::string("dwebp -quiet ") + c.name + (c.alpha ? " -pam" : " -ppm") + " -o out.pnm");
		ASSERT_TRUE(webp_parse_pnm(webp_read_file(dir + "/out.pnm"), w, h, channels, expected));
		ASSERT_EQ(channels, c.alpha ? 4 : 3);

		Image img;
		// Capturing starts after the tools have run, so the text compared below is only what the
		// load prints.
		varlo_test::OutputCapture capture;
		ASSERT_EQ(img.load(String::utf8((dir + "/" + c.name).c_str())), OK);
		EXPECT_EQ(capture.text(), std::string("width: 37\nheight: 23\nalpha: ") + (c.alpha ? "1" : "0") + "\n");
		EXPECT_EQ(img.get_width(), 37);
		EXPECT_EQ(img.get_height(), 23);
		EXPECT_EQ(img.get_mipmaps(), 0);
		EXPECT_EQ(img.get_format(), c.alpha ? Image::FORMAT_RGBA : Image::FORMAT_RGB);
		EXPECT_EQ(webp_bytes(img.get_data()), expected);
	}
}

TEST_F(WebPLoaderTest, RefusesBrokenFilesAndKeepsTheImage) {
	sh("convert -seed 3 -size 64x64 plasma:fractal src.png && cwebp -quiet -q 90 src.png -o good.webp");
	const std::string good = webp_read_file(dir + "/good.webp");
	ASSERT_GT(good.size(), 1000u);
	const char *not_webp = "Method/Function Failed, returning: ERR_FILE_CORRUPT";
	const char *bad_decode = "Condition ' errdec ' is true. returned: ERR_FILE_CORRUPT";
	// The cuts fail at different stages. Twenty bytes hold the RIFF and chunk headers but no
	// picture header, so nothing is printed; half the file still gives the dimensions, which are
	// printed before the decoding fails.
	const struct {
		const char *name;
		std::string bytes;
		const char *printed; // before the error
		const char *error;
	} cases[] = {
		{ "empty", "", "", not_webp },
		{ "png", webp_read_file(dir + "/src.png"), "", not_webp },
		{ "headers only", good.substr(0, 20), "", not_webp },
		{ "data cut in half", good.substr(0, good.size() / 2), "width: 64\nheight: 64\nalpha: 0\n", bad_decode },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = dir + "/broken.webp";
		webp_write_file(path, c.bytes);
		// The target differs from the 64 by 64 source in size and format, so even a partly stored
		// result would show in the comparison with the copy.
		Image img(2, 2, false, Image::FORMAT_GRAYSCALE);
		const Image before = img;
		varlo_test::OutputCapture capture;
		EXPECT_EQ(ImageLoader::load_image(String::utf8(path.c_str()), &img), ERR_FILE_CORRUPT);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ c.error });
		EXPECT_EQ(capture.text().substr(0, strlen(c.printed)), c.printed);
		EXPECT_TRUE(img == before);
	}
}

TEST_F(WebPLoaderTest, PacksAtTheQualityFactorLikeTheEncoder) {
	ASSERT_EQ(Image::lossy_packer, &_webp_lossy_pack);
	ASSERT_EQ(Image::lossy_unpacker, &_webp_lossy_unpack);
	const Image rgb = webp_picture(19, 13, Image::FORMAT_RGB, 0);
	// The factor is the quality times 100, held between 0 and 100: 0.7 gives 70, while 1.5 would
	// give 150 and is held to 100, and -1 is held to 0.
	const struct {
		float quality;
		float factor;
	} cases[] = { { 0.7f, 70.0f }, { 1.5f, 100.0f }, { -1.0f, 0.0f }, { 0.0f, 0.0f }, { 1.0f, 100.0f }, { 0.25f, 25.0f } };
	DVector<uint8_t> pixels = rgb.get_data();
	DVector<uint8_t>::Read r = pixels.read();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.quality);
		uint8_t *out = nullptr;
		// The rows are packed without padding, hence a stride of 57 bytes. The encoder allocates
		// the output, which has to be copied before WebPFree releases it.
		const size_t size = WebPEncodeRGB(r.ptr(), 19, 13, 19 * 3, c.factor, &out);
		ASSERT_GT(size, 0u);
		std::vector<uint8_t> expected = { 'W', 'E', 'B', 'P' };
		expected.insert(expected.end(), out, out + size);
		WebPFree(out);
		EXPECT_EQ(webp_bytes(Image::lossy_packer(rgb, c.quality)), expected);
	}
}

TEST_F(WebPLoaderTest, AlphaInThePixelsNotTheFormatPicksTheStream) {
	const struct {
		const char *name;
		Image image;
		Image::Format unpacked;
	} cases[] = {
		{ "grey", webp_picture(16, 8, Image::FORMAT_GRAYSCALE, 0), Image::FORMAT_RGB },
		{ "rgb", webp_picture(16, 8, Image::FORMAT_RGB, 0), Image::FORMAT_RGB },
		{ "rgba, opaque", webp_picture(16, 8, Image::FORMAT_RGBA, 0), Image::FORMAT_RGB },
		{ "rgba, see-through", webp_picture(16, 8, Image::FORMAT_RGBA, 7), Image::FORMAT_RGBA },
		{ "grey alpha, see-through", webp_picture(16, 8, Image::FORMAT_GRAYSCALE_ALPHA, 3), Image::FORMAT_RGBA },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const DVector<uint8_t> packed = _webp_lossy_pack(c.image, 1.0f);
		const std::vector<uint8_t> bytes = webp_bytes(packed);
		ASSERT_GT(bytes.size(), 16u);
		EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8).substr(0, 8), std::string("WEBPRIFF"));
		WebPBitstreamFeatures features;
		// The stream starts after the four-byte WEBP prefix, which libwebp does not know, so
		// pointer and length both move by 4 here and in the decoding below.
		ASSERT_EQ(WebPGetFeatures(bytes.data() + 4, bytes.size() - 4, &features), VP8_STATUS_OK);
		EXPECT_EQ(features.has_alpha != 0, c.unpacked == Image::FORMAT_RGBA);
		EXPECT_EQ(features.format, 1); // lossy

		const Image back = _webp_lossy_unpack(packed);
		EXPECT_EQ(back.get_width(), 16);
		EXPECT_EQ(back.get_height(), 8);
		EXPECT_EQ(back.get_mipmaps(), 0);
		EXPECT_EQ(back.get_format(), c.unpacked);
		// Unpacking is decoding: the same pixels as libwebp gives.
		std::vector<uint8_t> expected(16 * 8 * (c.unpacked == Image::FORMAT_RGBA ? 4 : 3));
		// The last argument is the stride for 16 pixels: 64 bytes with alpha, 48 without.
		if (c.unpacked == Image::FORMAT_RGBA)
			ASSERT_NE(WebPDecodeRGBAInto(bytes.data() + 4, bytes.size() - 4, expected.data(), expected.size(), 64), nullptr);
		else
			ASSERT_NE(WebPDecodeRGBInto(bytes.data() + 4, bytes.size() - 4, expected.data(), expected.size(), 48), nullptr);
		EXPECT_EQ(webp_bytes(back.get_data()), expected);
	}
}

TEST_F(WebPLoaderTest, BadPackingInputGivesEmptyResults) {
	const std::vector<uint8_t> packed = webp_bytes(_webp_lossy_pack(webp_picture(32, 32, Image::FORMAT_RGB, 0), 0.9f));
	// This leaves more than 100 bytes of stream, so the half used by the cut case still contains
	// the headers and the failure comes from decoding.
	ASSERT_GT(packed.size(), 104u);
	const std::string stream(packed.begin() + 4, packed.end());
	// The size in this message is what remains after the four-byte prefix: -4 for an empty array
	// and 0 for the prefix alone. It is tested before the prefix itself, as the empty case shows.
	const char *too_short = "Condition ' size<=0 ' is true. returned: Image()";
	const char *no_prefix = "Condition ' r[0]!='W' || r[1]!='E' || r[2]!='B' || r[3]!='P' ' is true. returned: Image()";
	const struct {
		const char *name;
		std::string bytes;
		const char *error;
	} unpack_cases[] = {
		{ "empty", "", too_short },
		{ "prefix only", "WEBP", too_short },
		{ "bare stream", stream, no_prefix },
		{ "wrong prefix", "PNG " + stream, no_prefix },
		{ "not a stream", "WEBPnot a webp stream at all", "Method/Function Failed, returning: Image()" },
		{ "stream cut", "WEBP" + stream.substr(0, stream.size() / 2), "Condition ' errdec ' is true. returned: Image()" },
	};
	for (const auto &c : unpack_cases) {
		SCOPED_TRACE(c.name);
		varlo_test::OutputCapture capture;
		EXPECT_TRUE(_webp_lossy_unpack(webp_dvector(c.bytes)).empty());
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ c.error });
	}

	varlo_test::OutputCapture capture;
	EXPECT_EQ(_webp_lossy_pack(Image(), 0.5f).size(), 0);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' p_image.empty() ' is true. returned: DVector<uint8_t>()" });
	// A block-compressed image cannot be converted: refused before the
	// encoder could read past its bytes.
	DVector<uint8_t> blocks;
	// BC1 keeps each 4 by 4 block in 8 bytes, so this image has 32 bytes where an RGB one of the
	// same size would have 192.
	blocks.resize(Image::get_image_data_size(8, 8, Image::FORMAT_BC1));
	EXPECT_EQ(_webp_lossy_pack(Image(8, 8, 0, Image::FORMAT_BC1, blocks), 0.5f).size(), 0);
}

} // namespace
