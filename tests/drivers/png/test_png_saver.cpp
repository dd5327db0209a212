/*************************************************************************/
/*  test_png_saver.cpp                                                   */
/*************************************************************************/
// The lossless packed form and the PNG saver: round trips per format, the
// conversions the writer makes, ImageMagick reading what we write, and the
// refusals.

#include "core/image.h"
#include "core/os/file_access.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"
#include "servers/visual_server.h"
#include "support/scratch_project.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;
using varlo_test::run_command;

namespace {

// One table of 3 by 1 images serves both halves of these tests: each row goes through
// Image::lossless_packer and lossless_unpacker, and is also saved as a file, and both results are
// compared with the row's expected format and bytes. Pixels are kept as plain byte vectors, turned
// into a DVector to build an Image and back again to compare. The loader object is built before
// the packer or unpacker is called, because building it installs them. Refusals are checked by
// return value together with the error text captured around the call.
typedef std::vector<uint8_t> PngSaveBytes;

DVector<uint8_t> png_save_test_dvector(const PngSaveBytes &p_bytes) {
	DVector<uint8_t> out;
	for (uint8_t b : p_bytes)
		out.push_back(b);
	return out;
}

PngSaveBytes png_save_test_bytes(const DVector<uint8_t> &p_data) {
	// The bytes are copied into the returned vector while r is still alive, so the result does not
	// depend on the read access afterwards.
	DVector<uint8_t>::Read r = p_data.read();
	return PngSaveBytes(r.ptr(), r.ptr() + p_data.size());
}

// A palette of two entries, the rest zero.
PngSaveBytes png_save_test_palette(int p_entry, const PngSaveBytes &p_first_two) {
	// p_entry is the number of bytes per entry: 3 gives 768 bytes, 4 gives 1024. The copy below
	// checks no length, so p_first_two must not be longer than that.
	PngSaveBytes pal(256 * p_entry, 0);
	std::copy(p_first_two.begin(), p_first_two.end(), pal.begin());
	return pal;
}

// p_a is taken by value, so it can be extended and returned without touching the caller's vector.
// The cases pass the pixel indices first and the palette second, the order in which an indexed
// image holds them.
PngSaveBytes png_save_test_concat(PngSaveBytes p_a, const PngSaveBytes &p_b) {
	p_a.insert(p_a.end(), p_b.begin(), p_b.end());
	return p_a;
}

struct PngSaveCase {
	const char *name;
	Image::Format format;
	PngSaveBytes data; // 3 by 1 pixels, palette included
	Image::Format written; // the format the PNG holds
	// Indexed rows are expected with the palette applied: indices 1, 0, 1 over the entries 10 20
	// 30 and 40 50 60 give 40 50 60, 10 20 30, 40 50 60.
	PngSaveBytes written_pixels;
};

// 3 by 1 images of every format the writer takes.
std::vector<PngSaveCase> png_save_cases() {
	// The intensity row ends in 254, not 255, yet expects plain RGB, so it also covers a value
	// just short of fully opaque.
	return {
		{ "grey", Image::FORMAT_GRAYSCALE, { 0, 128, 255 }, Image::FORMAT_GRAYSCALE, { 0, 128, 255 } },
		{ "grey alpha", Image::FORMAT_GRAYSCALE_ALPHA, { 1, 2, 3, 4, 5, 6 }, Image::FORMAT_GRAYSCALE_ALPHA, { 1, 2, 3, 4, 5, 6 } },
		{ "rgb", Image::FORMAT_RGB, { 9, 8, 7, 6, 5, 4, 3, 2, 1 }, Image::FORMAT_RGB, { 9, 8, 7, 6, 5, 4, 3, 2, 1 } },
		{ "rgba", Image::FORMAT_RGBA, { 1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255 }, Image::FORMAT_RGBA, { 1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255 } },
		// Intensity is alpha over white: opaque values give RGB.
		{ "intensity opaque", Image::FORMAT_INTENSITY, { 255, 255, 254 }, Image::FORMAT_RGB, { 255, 255, 255, 255, 255, 255, 255, 255, 255 } },
		{ "indexed", Image::FORMAT_INDEXED, png_save_test_concat({ 1, 0, 1 }, png_save_test_palette(3, { 10, 20, 30, 40, 50, 60 })), Image::FORMAT_RGB, { 40, 50, 60, 10, 20, 30, 40, 50, 60 } },
		// A palette with alpha always counts as transparent, even when opaque.
		{ "indexed alpha", Image::FORMAT_INDEXED_ALPHA, png_save_test_concat({ 0, 1, 1 }, png_save_test_palette(4, { 10, 20, 30, 255, 40, 50, 60, 7 })), Image::FORMAT_RGBA, { 10, 20, 30, 255, 40, 50, 60, 7, 40, 50, 60, 7 } },
	};
}

TEST(PngPack, RoundTripByFormat) {
	ImageLoaderPNG loader;
	for (const PngSaveCase &c : png_save_cases()) {
		SCOPED_TRACE(c.name);
		const Image img(3, 1, 0, c.format, png_save_test_dvector(c.data));
		const PngSaveBytes packed = png_save_test_bytes(Image::lossless_packer(img));
		// Fatal on failure, since the next check reads the first 12 bytes. More than 12 also means
		// that something follows the header.
		ASSERT_GT(packed.size(), 12u);
		// Four bytes of prefix, "PNG" and a space, come before the eight-byte signature that
		// starts a PNG stream.
		EXPECT_EQ(PngSaveBytes(packed.begin(), packed.begin() + 12), PngSaveBytes({ 'P', 'N', 'G', ' ', 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' }));
		// The source image is not changed.
		EXPECT_EQ(img.get_format(), c.format);

		const Image back = Image::lossless_unpacker(png_save_test_dvector(packed));
		// The format compared is the written one, not the source's: an indexed image comes back as
		// RGB or RGBA.
		EXPECT_EQ(back.get_format(), c.written);
		EXPECT_EQ(back.get_width(), 3);
		EXPECT_EQ(back.get_height(), 1);
		EXPECT_EQ(png_save_test_bytes(back.get_data()), c.written_pixels);
	}
}

TEST(PngPack, RefusedInputs) {
	ImageLoaderPNG loader;
	const std::string prefix_error = "Condition ' r[0]!='P' || r[1]!='N' || r[2]!='G' || r[3]!=' ' ' is true. returned: Image()";
	struct Case {
		const char *name;
		PngSaveBytes bytes;
		std::vector<std::string> errors;
	};
	// The first three rows stop at the prefix check with one error each. The last row passes it
	// with no stream behind it, so the decoder runs out of data and three errors follow, compared
	// in this order.
	const Case cases[] = {
		{ "empty", {}, { prefix_error } },
		{ "three bytes", { 'P', 'N', 'G' }, { prefix_error } },
		{ "no space", { 'P', 'N', 'G', 'x', 0x89, 'P', 'N', 'G' }, { prefix_error } },
		{ "prefix only", { 'P', 'N', 'G', ' ' }, { "PNG data ends before its stream", "PNG Corrupted", "Condition ' err ' is true. returned: Image()" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A new capture for each row keeps the errors of earlier rows out of the comparison.
		OutputCapture cap;
		EXPECT_TRUE(Image::lossless_unpacker(png_save_test_dvector(c.bytes)).empty());
		EXPECT_EQ(cap.errors(), c.errors);
	}

	// No decoder for this compressed format is installed.
	OutputCapture cap;
	const Image pvrtc(8, 8, 0, Image::FORMAT_PVRTC2, png_save_test_dvector(PngSaveBytes(16, 0)));
	// Makes sure the refusal below is about the format and not about an image that failed to be
	// built.
	ASSERT_FALSE(pvrtc.empty());
	EXPECT_EQ(Image::lossless_packer(pvrtc).size(), 0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' img.get_format() > Image::FORMAT_INDEXED_ALPHA ' is true. returned: DVector<uint8_t>()" }));
}

// One folder for the whole program, removed when it ends.
std::string png_save_test_dir() {
	// Constructed on the first call and shared by later ones, so tests that use the same file name
	// write to the same file.
	static varlo_test::TempDir dir("varlo_png_save_");
	return dir.path();
}

// The refusals above, each compared as the whole line printed: the check
// is quoted as it is written, so a change of its text fails here.
TEST(PngPack, RefusalsPrintTheirFixedLines) {
	ImageLoaderPNG loader; // installs the packer and unpacker
	Image pvrtc(8, 8, 0, Image::FORMAT_PVRTC2, png_save_test_dvector(PngSaveBytes(16, 0)));
	// The lambdas hold pvrtc by reference and run during this call, while it and the loader still
	// exist.
	varlo_test::expect_report_lines({
			{ "unpacking without the prefix", [&] { Image::lossless_unpacker(png_save_test_dvector({ 'P', 'N', 'G' })); }, { "ERROR: _lossless_unpack_png: Condition ' r[0]!='P' || r[1]!='N' || r[2]!='G' || r[3]!=' ' ' is true. returned: Image()" } },
			{ "packing a compressed image", [&] { Image::lossless_packer(pvrtc); }, { "ERROR: _lossless_pack_png: Condition ' img.get_format() > Image::FORMAT_INDEXED_ALPHA ' is true. returned: DVector<uint8_t>()" } },
			{ "saving a compressed image", [&] { ResourceSaverPNG::save_image((png_save_test_dir() + "/x.png").c_str(), pvrtc); }, { "ERROR: save_image: Condition ' p_img.get_format() > Image::FORMAT_INDEXED_ALPHA ' is true. returned: ERR_INVALID_PARAMETER" } },
	});
}

// ImageMagick's reading of a file as 8-bit RGBA.
PngSaveBytes png_save_test_imagemagick_rgba(const std::string &p_path) {
	int status = 0;
	const std::string raw = run_command("convert '" + p_path + "' -depth 8 rgba:- 2>/dev/null", &status);
	// EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
	// function that returns one.
	EXPECT_EQ(status, 0);
	// The output is binary. Copying by range keeps zero bytes, which reading it as a C string
	// would cut at.
	return PngSaveBytes(raw.begin(), raw.end());
}

// Widens pixels to the layout ImageMagick is asked for, so one comparison fits each written
// format. Grey is repeated over the three colours and missing alpha becomes 255: the grey alpha
// pair 3, 4 turns into 3, 3, 3, 4.
PngSaveBytes png_save_test_as_rgba(Image::Format p_format, const PngSaveBytes &p_pixels) {
	PngSaveBytes out;
	const int ps = Image::get_format_pixel_size(p_format);
	// Steps one whole pixel at a time, so the length of p_pixels must be a multiple of ps.
	for (size_t i = 0; i < p_pixels.size(); i += ps) {
		const uint8_t *p = p_pixels.data() + i;
		switch (p_format) {
			case Image::FORMAT_GRAYSCALE: out.insert(out.end(), { p[0], p[0], p[0], 255 }); break;
			case Image::FORMAT_GRAYSCALE_ALPHA: out.insert(out.end(), { p[0], p[0], p[0], p[1] }); break;
			case Image::FORMAT_RGB: out.insert(out.end(), { p[0], p[1], p[2], 255 }); break;
			// Copies four bytes as they are, so a format that gets here must be RGBA, as it is for
			// the rows of the table.
			default: out.insert(out.end(), p, p + 4);
		}
	}
	return out;
}

TEST(PngSaver, SavedImageIsConvertedInPlaceAndReadsBack) {
	ResourceSaverPNG saver;
	for (const PngSaveCase &c : png_save_cases()) {
		SCOPED_TRACE(c.name);
		Image img(3, 1, 0, c.format, png_save_test_dvector(c.data));
		const std::string path = png_save_test_dir() + "/saved.png";
		// Every row writes the same path. Stopping on a failed save keeps the checks below from
		// reading the file of the row before.
		ASSERT_EQ(img.save_png(path.c_str()), OK);
		EXPECT_EQ(img.get_format(), c.written);
		EXPECT_EQ(png_save_test_bytes(img.get_data()), c.written_pixels);
		// The file is read by a separate program, so a mistake shared by the engine's own writer
		// and reader would still show.
		EXPECT_EQ(png_save_test_imagemagick_rgba(path), png_save_test_as_rgba(c.written, c.written_pixels));
	}
}

TEST(PngSaver, RefusedSaves) {
	ResourceSaverPNG saver;
	{
		OutputCapture cap;
		Image pvrtc(8, 8, 0, Image::FORMAT_PVRTC2, png_save_test_dvector(PngSaveBytes(16, 0)));
		EXPECT_EQ(ResourceSaverPNG::save_image((png_save_test_dir() + "/x.png").c_str(), pvrtc), ERR_INVALID_PARAMETER);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' p_img.get_format() > Image::FORMAT_INDEXED_ALPHA ' is true. returned: ERR_INVALID_PARAMETER" }));
	}
	const String bad_path = (png_save_test_dir() + "/no/such/dir/x.png").c_str();
	// Opening the path directly first finds out which error this system gives for it. The save
	// must then return that same code, so no particular one is written into the test.
	Error open_err = OK;
	EXPECT_EQ(FileAccess::open(bad_path, FileAccess::WRITE, &open_err), nullptr);
	ASSERT_NE(open_err, OK);
	// Capturing starts after the trial open, so that only what the save reports is compared.
	OutputCapture cap;
	// RGB passes the format check, which lets the save get as far as opening the file.
	Image rgb(1, 1, false, Image::FORMAT_RGB);
	EXPECT_EQ(ResourceSaverPNG::save_image(bad_path, rgb), open_err);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Method/Function Failed, returning: err" }));
}

TEST(PngSaver, FlagsTextAgainstProjectDefaults) {
	varlo_test::ScratchProject project;
	ASSERT_TRUE(project.make("varlo_png_flags", false));
	const uint32_t MIP = VisualServer::TEXTURE_FLAG_MIPMAPS, REP = VisualServer::TEXTURE_FLAG_REPEAT, FIL = VisualServer::TEXTURE_FLAG_FILTER;
	const uint32_t ANI = VisualServer::TEXTURE_FLAG_ANISOTROPIC_FILTER, LIN = VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR;
	struct Case {
		const char *name;
		int filter, mipmaps, repeat; // the settings; -1: not set
		uint32_t flags;
		const char *text;
	};
	// A filter, mipmap or repeat line is expected only where the flag differs from the project
	// setting. In the second row filter is set and the flags are 0, which gives "filter=false";
	// mipmaps and repeat are off on both sides and give nothing.
	const Case cases[] = {
		{ "all match", 1, 1, 0, FIL | MIP, "" },
		{ "filter off against on", 1, 0, 0, 0, "filter=false\n" },
		{ "missing settings count as false", -1, -1, -1, FIL | MIP | REP, "filter=true\ngen_mipmaps=true\nrepeat=true\n" },
		{ "each differs", 0, 1, 1, FIL, "filter=true\ngen_mipmaps=false\nrepeat=false\n" },
		{ "anisotropic and linear always written", 0, 0, 0, ANI | LIN, "anisotropic=true\ntolinear=true\n" },
		{ "everything", 0, 0, 0, FIL | MIP | REP | ANI | LIN, "filter=true\ngen_mipmaps=true\nrepeat=true\nanisotropic=true\ntolinear=true\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const char *keys[] = { "image_loader/filter", "image_loader/gen_mipmaps", "image_loader/repeat" };
		// Same order as keys, since the loop pairs the two by index.
		const int values[] = { c.filter, c.mipmaps, c.repeat };
		// All three settings are written again for every row, an empty Variant standing for -1, so
		// no value carries over from the row before.
		for (int i = 0; i < 3; i++)
			project.globals()->set(keys[i], values[i] < 0 ? Variant() : Variant(values[i] == 1));
		EXPECT_EQ(ResourceSaverPNG::make_flags_text(c.flags), String(c.text));
	}
	project.release();
}

TEST(PngSaver, OnlyImageTexturesAreSaved) {
	ResourceSaverPNG saver;
	const RES not_texture = RES(memnew(Resource));
	// An empty reference and a resource of another type must be refused alike: not recognized, no
	// extension offered, and the same error from save.
	for (const RES &res : { RES(), not_texture }) {
		EXPECT_FALSE(saver.recognize(res));
		List<String> ext;
		saver.get_recognized_extensions(res, &ext);
		EXPECT_EQ(ext.size(), 0);
		OutputCapture cap;
		EXPECT_EQ(saver.save((png_save_test_dir() + "/t.png").c_str(), res), ERR_INVALID_PARAMETER);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !texture.is_valid() ' is true. returned: ERR_INVALID_PARAMETER" }));
	}
}

} // namespace
