/*************************************************************************/
/*  test_png_loader.cpp                                                  */
/*************************************************************************/
// PNG decoding checked pixel by pixel against ImageMagick's own decoding of
// the same files, exact cases on streams written here with libpng, and
// broken streams refused with the loader's messages.

#include "core/image.h"
#include "core/os/file_access.h"
#include "drivers/png/image_loader_png.h"
#include "support/largest_request_pool.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

using varlo_test::OutputCapture;
using varlo_test::run_command;

namespace {

typedef std::vector<uint8_t> Bytes;

// One folder for the whole program, removed when it ends.
std::string png_test_tmpdir() {
	static varlo_test::TempDir dir("varlo_png_");
	return dir.path();
}

void png_test_write_file(const std::string &p_path, const Bytes &p_bytes) {
	std::ofstream out(p_path, std::ios::binary);
	out.write((const char *)p_bytes.data(), p_bytes.size());
}

// ImageMagick's decoding as 8-bit RGBA: the high byte of its 16-bit samples,
// which is what 16-bit files reduce to, and equals every 8-bit sample.
Bytes png_test_reference_rgba(const std::string &p_path) {
	int status = 0;
	std::string raw = run_command("convert '" + p_path + "' -depth 16 -endian MSB rgba:- 2>/dev/null", &status);
	EXPECT_EQ(status, 0);
	Bytes out;
	for (size_t i = 0; i + 1 < raw.size(); i += 2)
		out.push_back((uint8_t)raw[i]);
	return out;
}

// Our image as 8-bit RGBA, with low-depth grey scaled to the full range.
Bytes png_test_image_rgba(const Image &p_img, int p_grey_depth) {
	const int w = p_img.get_width(), h = p_img.get_height();
	DVector<uint8_t> data = p_img.get_data();
	DVector<uint8_t>::Read r = data.read();
	const uint8_t *d = r.ptr();
	const int scale = p_grey_depth < 8 ? 255 / ((1 << p_grey_depth) - 1) : 1;
	Bytes out;
	for (int i = 0; i < w * h; i++) {
		uint8_t px[4] = { 0, 0, 0, 255 };
		switch (p_img.get_format()) {
			case Image::FORMAT_GRAYSCALE: {
				px[0] = px[1] = px[2] = d[i] * scale;
			} break;
			case Image::FORMAT_GRAYSCALE_ALPHA: {
				px[0] = px[1] = px[2] = d[i * 2];
				px[3] = d[i * 2 + 1];
			} break;
			case Image::FORMAT_RGB: {
				memcpy(px, d + i * 3, 3);
			} break;
			case Image::FORMAT_RGBA: {
				memcpy(px, d + i * 4, 4);
			} break;
			case Image::FORMAT_INDEXED: {
				memcpy(px, d + w * h + d[i] * 3, 3);
			} break;
			case Image::FORMAT_INDEXED_ALPHA: {
				memcpy(px, d + w * h + d[i] * 4, 4);
			} break;
			default: {
				ADD_FAILURE() << "unexpected format " << p_img.get_format();
			}
		}
		out.insert(out.end(), px, px + 4);
	}
	return out;
}

Error png_test_load_file(const std::string &p_path, Image *r_img) {
	Error err = OK;
	FileAccess *f = FileAccess::open(p_path.c_str(), FileAccess::READ, &err);
	EXPECT_NE(f, nullptr);
	if (!f)
		return err;
	ImageLoaderPNG loader;
	err = loader.load_image(r_img, f);
	EXPECT_FALSE(f->is_open());
	memdelete(f);
	return err;
}

TEST(PngLoader, FilesDecodeAsImageMagickDecodesThem) {
	struct Case {
		const char *name;
		const char *convert_args;
		Image::Format format;
		int grey_depth;
	};
	const std::string grad_alpha = "-size 13x7 gradient:'rgba(255,0,0,0.2)-rgba(0,40,255,0.9)'";
	const Case cases[] = {
		{ "grey8", "-size 13x7 gradient:black-white -define png:color-type=0 -define png:bit-depth=8", Image::FORMAT_GRAYSCALE, 8 },
		{ "grey1", "-size 13x7 pattern:checkerboard -colorspace gray -define png:color-type=0 -define png:bit-depth=1", Image::FORMAT_GRAYSCALE, 1 },
		{ "grey4", "-size 13x7 gradient:black-white -define png:color-type=0 -define png:bit-depth=4", Image::FORMAT_GRAYSCALE, 4 },
		{ "greyalpha", "-size 13x7 gradient:'graya(10%,0.1)-graya(90%,0.8)' -define png:color-type=4 -define png:bit-depth=8", Image::FORMAT_GRAYSCALE_ALPHA, 8 },
		{ "palette", "-size 13x7 xc:red -fill blue -draw 'rectangle 2,2 5,5' -fill lime -draw 'point 9,1' -define png:color-type=3", Image::FORMAT_INDEXED, 8 },
		{ "palettetrns", "-size 13x7 xc:none -fill red -draw 'rectangle 2,2 5,5' -fill 'rgba(0,0,255,0.5)' -draw 'point 9,1' PNG8:", Image::FORMAT_INDEXED_ALPHA, 8 },
		{ "rgb", "-size 13x7 gradient:red-blue -define png:color-type=2 -define png:bit-depth=8", Image::FORMAT_RGB, 8 },
		{ "rgba", "GRAD -define png:color-type=6 -define png:bit-depth=8", Image::FORMAT_RGBA, 8 },
		{ "rgba16", "GRAD -depth 16 -define png:color-type=6 -define png:bit-depth=16", Image::FORMAT_RGBA, 8 },
		{ "rgb16", "-size 13x7 gradient:'rgb(1000,30000,65535)-rgb(60000,5,300)' -depth 16 -define png:color-type=2 -define png:bit-depth=16", Image::FORMAT_RGB, 8 },
		{ "interlaced", "GRAD -interlace PNG -define png:color-type=6 -define png:bit-depth=8", Image::FORMAT_RGBA, 8 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string args = c.convert_args;
		if (args.compare(0, 4, "GRAD") == 0)
			args = grad_alpha + args.substr(4);
		const std::string path = png_test_tmpdir() + "/" + c.name + ".png";
		// A trailing "PNG8:" names the output coder.
		std::string out = "'" + path + "'";
		if (args.size() > 5 && args.compare(args.size() - 5, 5, "PNG8:") == 0) {
			args.resize(args.size() - 5);
			out = "PNG8:" + out;
		}
		int status = 0;
		run_command("convert " + args + " " + out + " 2>&1", &status);
		ASSERT_EQ(status, 0);

		Image img;
		ASSERT_EQ(png_test_load_file(path, &img), OK);
		EXPECT_EQ(img.get_format(), c.format);
		EXPECT_EQ(img.get_width(), 13);
		EXPECT_EQ(img.get_height(), 7);
		EXPECT_EQ(img.get_mipmaps(), 0);
		EXPECT_EQ(png_test_image_rgba(img, c.grey_depth), png_test_reference_rgba(path));
	}
}

// ---- Streams written here with libpng ---------------------------------------

struct PngSpec {
	int width, height, color, depth;
	Bytes pixels; // packed rows as libpng takes them
	std::vector<png_color> palette;
	Bytes trans; // palette alphas
	int grey_key = -1; // a tRNS colour key of a grey image
};

void png_test_append(png_structp p_png, png_bytep p_data, png_size_t p_len) {
	Bytes *out = (Bytes *)png_get_io_ptr(p_png);
	out->insert(out->end(), p_data, p_data + p_len);
}

Bytes png_test_encode(const PngSpec &p_spec) {
	Bytes out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	png_set_write_fn(png, &out, png_test_append, nullptr);
	png_set_IHDR(png, info, p_spec.width, p_spec.height, p_spec.depth, p_spec.color, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if (!p_spec.palette.empty())
		png_set_PLTE(png, info, p_spec.palette.data(), p_spec.palette.size());
	if (!p_spec.trans.empty())
		png_set_tRNS(png, info, p_spec.trans.data(), p_spec.trans.size(), nullptr);
	png_color_16 key = {};
	if (p_spec.grey_key >= 0) {
		key.gray = p_spec.grey_key;
		png_set_tRNS(png, info, nullptr, 0, &key);
	}
	png_write_info(png, info);
	const size_t row = p_spec.pixels.size() / p_spec.height;
	for (int r = 0; r < p_spec.height; r++)
		png_write_row(png, p_spec.pixels.data() + r * row);
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return out;
}

Bytes png_test_image_bytes(const Image &p_img) {
	DVector<uint8_t> d = p_img.get_data();
	DVector<uint8_t>::Read r = d.read();
	return Bytes(r.ptr(), r.ptr() + d.size());
}

// Decodes from a heap block of exactly the stream's size, so that any read
// past its end is caught.
Image png_test_decode_mem(const Bytes &p_bytes) {
	uint8_t *copy = (uint8_t *)malloc(MAX(p_bytes.size(), (size_t)1));
	if (!p_bytes.empty())
		memcpy(copy, p_bytes.data(), p_bytes.size());
	Image img = _load_mem_png(copy, p_bytes.size());
	free(copy);
	return img;
}

TEST(PngLoader, ExactSamplesOfEachDepthAndType) {
	std::vector<png_color> pal16;
	for (int i = 0; i < 16; i++)
		pal16.push_back(png_color{ (png_byte)(i * 16), (png_byte)(255 - i), (png_byte)(i * 3) });

	struct Case {
		const char *name;
		PngSpec spec;
		Image::Format format;
		Bytes expected_pixels; // the whole buffer without the palette
	};
	const Case cases[] = {
		// 1-bit grey: 1 0 1 1 0 0 0 1 1, read as 0 and 1, not 0 and 255.
		{ "grey1", { 9, 1, PNG_COLOR_TYPE_GRAY, 1, { 0xB1, 0x80 } }, Image::FORMAT_GRAYSCALE, { 1, 0, 1, 1, 0, 0, 0, 1, 1 } },
		// 2-bit grey: 3 2 1 0.
		{ "grey2", { 4, 1, PNG_COLOR_TYPE_GRAY, 2, { 0xE4 } }, Image::FORMAT_GRAYSCALE, { 3, 2, 1, 0 } },
		// 16-bit RGBA keeps each sample's high byte.
		{ "rgba16", { 1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, { 0x12, 0xFF, 0xAB, 0x01, 0x00, 0x80, 0xFF, 0x7F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08 } }, Image::FORMAT_RGBA, { 0x12, 0xAB, 0x00, 0xFF, 0x01, 0x03, 0x05, 0x07 } },
		// 16-bit grey with alpha.
		{ "ga16", { 2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, { 0xFE, 0x00, 0x10, 0xFF, 0x00, 0xFF, 0x80, 0x00 } }, Image::FORMAT_GRAYSCALE_ALPHA, { 0xFE, 0x10, 0x00, 0x80 } },
		// 4-bit palette indices.
		{ "palette4", { 3, 1, PNG_COLOR_TYPE_PALETTE, 4, { 0x0F, 0x30 }, pal16 }, Image::FORMAT_INDEXED, { 0, 15, 3 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Image img = png_test_decode_mem(png_test_encode(c.spec));
		EXPECT_EQ(img.get_format(), c.format);
		EXPECT_EQ(img.get_width(), c.spec.width);
		EXPECT_EQ(img.get_height(), c.spec.height);
		Bytes got = png_test_image_bytes(img);
		got.resize(MIN(got.size(), c.expected_pixels.size() + (size_t)Image::get_format_pallete_size(c.format)));
		Bytes pixels(got.begin(), got.begin() + MIN(got.size(), c.expected_pixels.size()));
		EXPECT_EQ(pixels, c.expected_pixels);
		EXPECT_EQ((int)img.get_data().size(), c.spec.width * c.spec.height * Image::get_format_pixel_size(c.format) + Image::get_format_pallete_size(c.format));
	}
}

TEST(PngLoader, PaletteWithTransparencyGivesAlphaEntries) {
	PngSpec spec{ 4, 2, PNG_COLOR_TYPE_PALETTE, 8, { 0, 1, 2, 3, 4, 5, 14, 15 } };
	for (int i = 0; i < 16; i++)
		spec.palette.push_back(png_color{ (png_byte)(i * 16), (png_byte)(255 - i), (png_byte)(i * 3) });
	spec.trans = { 0, 100, 200 };
	const Image img = png_test_decode_mem(png_test_encode(spec));
	ASSERT_EQ(img.get_format(), Image::FORMAT_INDEXED_ALPHA);
	const Bytes got = png_test_image_bytes(img);
	ASSERT_EQ(got.size(), 8u + 1024u);
	EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), spec.pixels);
	for (int i = 0; i < 256; i++) {
		SCOPED_TRACE(i);
		const uint8_t *e = got.data() + 8 + i * 4;
		if (i < 16) {
			EXPECT_EQ(e[0], i * 16);
			EXPECT_EQ(e[1], 255 - i);
			EXPECT_EQ(e[2], i * 3);
			EXPECT_EQ(e[3], i < 3 ? spec.trans[i] : 255);
		} else {
			// Entries past the file's palette stay zero.
			EXPECT_EQ(e[0] | e[1] | e[2] | e[3], 0);
		}
	}
}

TEST(PngLoader, GreyColourKeyIsIgnored) {
	PngSpec spec{ 3, 1, PNG_COLOR_TYPE_GRAY, 8, { 7, 9, 7 } };
	spec.grey_key = 7;
	const Image img = png_test_decode_mem(png_test_encode(spec));
	EXPECT_EQ(img.get_format(), Image::FORMAT_GRAYSCALE);
	EXPECT_EQ(png_test_image_bytes(img), Bytes({ 7, 9, 7 }));
}

// ---- Broken streams ----------------------------------------------------------

void png_test_put32(Bytes &p_out, uint32_t p_v) {
	for (int s = 24; s >= 0; s -= 8)
		p_out.push_back((p_v >> s) & 0xFF);
}

void png_test_chunk(Bytes &p_out, const char *p_type, const Bytes &p_data) {
	png_test_put32(p_out, p_data.size());
	Bytes body(p_type, p_type + 4);
	body.insert(body.end(), p_data.begin(), p_data.end());
	p_out.insert(p_out.end(), body.begin(), body.end());
	png_test_put32(p_out, crc32(0, body.data(), body.size()));
}

// The signature and an 8-bit header: 33 bytes.
Bytes png_test_start(uint32_t p_width, uint32_t p_height, uint8_t p_color) {
	Bytes out = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
	Bytes ihdr;
	png_test_put32(ihdr, p_width);
	png_test_put32(ihdr, p_height);
	ihdr.insert(ihdr.end(), { 8, p_color, 0, 0, 0 });
	png_test_chunk(out, "IHDR", ihdr);
	return out;
}

// A well-formed stream whose header asks for a big image with one tiny
// IDAT: the file is a few dozen bytes.
Bytes png_test_huge_header(uint32_t p_width, uint32_t p_height, uint8_t p_color) {
	Bytes out = png_test_start(p_width, p_height, p_color);
	png_test_chunk(out, "IDAT", { 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01 });
	png_test_chunk(out, "IEND", {});
	return out;
}

TEST(PngLoader, BrokenStreamsAreRefusedBeforeAllocating) {
	const Bytes good = png_test_encode({ 4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(48, 0x5A) });
	Bytes truncated(good.begin(), good.begin() + good.size() / 2);
	Bytes bad_crc = good;
	bad_crc[30] ^= 0x40; // the header's CRC
	Bytes bad_data = good;
	bad_data[good.size() - 20] ^= 0x40; // the compressed data's checksum
	Bytes bad_signature = good;
	bad_signature[1] = 'Q';

	struct Case {
		const char *name;
		Bytes bytes;
		std::vector<std::string> errors;
	};
	const Case cases[] = {
		{ "truncated", truncated, { "PNG file ends before its data", "PNG Corrupted" } },
		{ "bad crc", bad_crc, { "IHDR: CRC error", "PNG Corrupted" } },
		{ "bad data", bad_data, { "IDAT: incorrect data check", "PNG Corrupted" } },
		{ "bad signature", bad_signature, { "Not a PNG file", "PNG Corrupted" } },
		{ "empty", {}, { "PNG file ends before its data", "PNG Corrupted" } },
		// 16384 * 16384 RGBA: a gigabyte from 57 bytes.
		{ "huge header", png_test_huge_header(16384, 16384, 6), { "PNG image larger than its data", "PNG Corrupted" } },
		// Past the image size limits.
		{ "too wide", png_test_huge_header(16385, 1, 0), { "Image width exceeds user limit in IHDR", "Invalid IHDR data", "PNG Corrupted" } },
		// 65536 * 65536 * 4 wraps to 0 in 32 bits.
		{ "wrapping size", png_test_huge_header(65536, 65536, 6), { "Image width exceeds user limit in IHDR", "Image height exceeds user limit in IHDR", "Invalid IHDR data", "PNG Corrupted" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = png_test_tmpdir() + "/broken.png";
		png_test_write_file(path, c.bytes);
		Image img(2, 2, false, Image::FORMAT_RGB);
		OutputCapture cap;
		EXPECT_EQ(png_test_load_file(path, &img), ERR_FILE_CORRUPT);
		EXPECT_EQ(cap.errors(), c.errors);
		// The image given is left as it was.
		EXPECT_EQ(img.get_width(), 2);
		EXPECT_EQ(img.get_format(), Image::FORMAT_RGB);
	}
}

TEST(PngLoader, MemoryStreamIsNotReadPastItsSize) {
	const Bytes good = png_test_encode({ 4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(48, 0x5A) });
	// Cuts in the signature, the header and the compressed pixels.
	for (size_t cut : { 0, 8, 30, 45 }) {
		SCOPED_TRACE(cut);
		Bytes shorter(good.begin(), good.begin() + cut);
		OutputCapture cap;
		const Image img = png_test_decode_mem(shorter);
		EXPECT_TRUE(img.empty());
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "PNG data ends before its stream", "PNG Corrupted", "Condition ' err ' is true. returned: Image()" }));
	}
	const Image whole = png_test_decode_mem(good);
	EXPECT_EQ(png_test_image_bytes(whole), Bytes(48, 0x5A));
}

// A chunk's length comes from the file: the 41-byte stream below says 956 MB
// of text follow its header. Before the file is found short, the decoder
// may ask for no more than its own working set.
TEST(PngLoader, ChunkLongerThanTheFileIsRefusedWithoutAllocatingIt) {
	const size_t working_set = 1 << 20;
	// The known chunks that libpng would buffer whole, and one it does not know.
	for (const char *type : { "tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "pCAL", "sCAL", "eXIf", "vpAg" }) {
		SCOPED_TRACE(type);
		Bytes bytes = png_test_start(1, 1, PNG_COLOR_TYPE_GRAY);
		png_test_put32(bytes, 956000000);
		bytes.insert(bytes.end(), type, type + 4);
		ASSERT_EQ(bytes.size(), 41u);

		const std::string path = png_test_tmpdir() + "/claims.png";
		png_test_write_file(path, bytes);
		OutputCapture cap;
		{
			varlo_test::RecordLargestRequest record;
			EXPECT_TRUE(png_test_decode_mem(bytes).empty());
			EXPECT_LT(record.largest(), working_set);
		}
		{
			varlo_test::RecordLargestRequest record;
			Image img;
			EXPECT_EQ(png_test_load_file(path, &img), ERR_FILE_CORRUPT);
			EXPECT_LT(record.largest(), working_set);
		}
		const std::string too_large = std::string(type) + ": chunk data is too large";
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ too_large, "PNG data ends before its stream", "PNG Corrupted", "Condition ' err ' is true. returned: Image()", too_large, "PNG file ends before its data", "PNG Corrupted" }));
	}
}

// Text and profiles are not part of the image: a stream whose compressed
// text inflates a thousandfold loads with no room made for the text.
TEST(PngLoader, AncillaryChunksAreNotInflated) {
	const Bytes good = png_test_encode({ 2, 1, PNG_COLOR_TYPE_GRAY, 8, { 3, 4 } });
	const std::string text(4 << 20, 'a');
	Bytes squeezed(compressBound(text.size()));
	uLongf squeezed_len = squeezed.size();
	ASSERT_EQ(compress2(squeezed.data(), &squeezed_len, (const Bytef *)text.data(), text.size(), 9), Z_OK);
	squeezed.resize(squeezed_len);
	ASSERT_LT(squeezed.size(), 8192u);

	Bytes ztxt = { 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0 }; // keyword, method
	ztxt.insert(ztxt.end(), squeezed.begin(), squeezed.end());
	Bytes chunks;
	png_test_chunk(chunks, "zTXt", ztxt);
	png_test_chunk(chunks, "tEXt", Bytes(64 << 10, 'b'));
	Bytes bytes = good;
	bytes.insert(bytes.begin() + 33, chunks.begin(), chunks.end()); // after the header

	varlo_test::RecordLargestRequest record;
	const Image img = png_test_decode_mem(bytes);
	EXPECT_EQ(png_test_image_bytes(img), Bytes({ 3, 4 }));
	EXPECT_LT(record.largest(), (size_t)(1 << 20));
}

// The widest rows the size limits allow, at the deepest samples, still fit
// in what the decoder may ask for.
TEST(PngLoader, WidestRowsStillDecode) {
	Bytes pixels(Image::MAX_WIDTH * 8);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (uint8_t)(i * 7);
	const Image img = png_test_decode_mem(png_test_encode({ Image::MAX_WIDTH, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, pixels }));
	ASSERT_EQ(img.get_width(), Image::MAX_WIDTH);
	const Bytes got = png_test_image_bytes(img);
	ASSERT_EQ(got.size(), (size_t)Image::MAX_WIDTH * 4);
	for (size_t i = 0; i < got.size(); i++)
		ASSERT_EQ(got[i], pixels[i * 2]) << i;
}

TEST(PngLoader, BuiltInImageThroughTheHook) {
	ImageLoaderPNG loader;
	const Bytes good = png_test_encode({ 2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, { 1, 2, 3, 4 } });
	const Image img(good.data(), (int)good.size());
	EXPECT_EQ(img.get_format(), Image::FORMAT_GRAYSCALE_ALPHA);
	EXPECT_EQ(png_test_image_bytes(img), Bytes({ 1, 2, 3, 4 }));
	List<String> ext;
	loader.get_recognized_extensions(&ext);
	ASSERT_EQ(ext.size(), 1);
	EXPECT_EQ(ext.front()->get(), "png");
}

} // namespace

#include "drivers/png/register_png_driver.h"

namespace {

TEST(PngLoader, RegistrationInstallsLoaderSaverAndHooks) {
	register_png_driver();
	register_png_driver(); // a second call adds nothing
	List<String> ext;
	ImageLoader::get_recognized_extensions(&ext);
	EXPECT_EQ(ext.size(), 1);
	EXPECT_NE(Image::_png_mem_loader_func, nullptr);
	EXPECT_NE(Image::lossless_packer, nullptr);
	EXPECT_NE(Image::lossless_unpacker, nullptr);
	EXPECT_NE(Image::save_png_func, nullptr);

	// Saved through the hook, read back through the registry.
	const std::string path = png_test_tmpdir() + "/registered.PNG";
	Image rgba(2, 1, false, Image::FORMAT_RGBA);
	rgba.put_pixel(1, 0, Color(1, 0, 0, 1));
	ASSERT_EQ(rgba.save_png(path.c_str()), OK);
	Image back;
	ASSERT_EQ(ImageLoader::load_image(path.c_str(), &back), OK);
	EXPECT_EQ(back.get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(png_test_image_bytes(back), Bytes({ 0, 0, 0, 0, 255, 0, 0, 255 }));
}

} // namespace
