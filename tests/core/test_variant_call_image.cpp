/*************************************************************************/
/*  test_variant_call_image.cpp                                          */
/*************************************************************************/

// The built-in methods of Image, RID and NodePath values, called by name
// through Variant::call. Each row gives the value called on, the arguments,
// the exact result, the called value afterwards (changed only by the
// methods that edit their image) and the reports the operation prints.
// Then the file methods, the codec hooks, argument counting and the
// published method lists. The Image and NodePath operations are covered in
// depth by their own suites.

#include "core/image.h"
#include "core/object.h"
#include "core/path_db.h"
#include "core/variant.h"

#include "image_test_bytes.h"
#include "support/test_env.h"
#include "variant_call_test_util.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

using namespace varlo_test;
using image_test::Bytes;
using image_test::bytes;
using image_test::make;

namespace {

// Images compare by size, format, level count and every byte; other values
// as in same_bits.
bool same_result(const Variant &a, const Variant &b) {
	if (a.get_type() != Variant::IMAGE || b.get_type() != Variant::IMAGE)
		return same_bits(a, b);
	Image x = a, y = b;
	return x.get_width() == y.get_width() && x.get_height() == y.get_height() && x.get_format() == y.get_format() &&
			x.get_mipmaps() == y.get_mipmaps() && bytes(x) == bytes(y);
}

std::string describe_result(const Variant &v) {
	if (v.get_type() != Variant::IMAGE)
		return describe_value(v);
	Image img = v;
	std::string s = "Image " + std::to_string(img.get_width()) + "x" + std::to_string(img.get_height()) + " format " +
			std::to_string((int)img.get_format()) + " bytes";
	for (int b : bytes(img))
		s += " " + std::to_string(b);
	return s;
}

// The shared table loop, with images compared and shown by their bytes.
// Only the error reports are checked: decompression prints a progress line.
void run_image_rows(const std::vector<CallRow> &p_rows) {
	run_rows(p_rows, RowCheck{ same_result, describe_result, false });
}

// 2x2 RGBA: red, green at alpha 204, transparent blue, (51, 102, 153).
Image rgba_2x2() {
	return make(2, 2, Image::FORMAT_RGBA, { 255, 0, 0, 255, 0, 255, 0, 204, 0, 0, 255, 0, 51, 102, 153, 255 });
}

Image gray(const Bytes &p_bytes) {
	return make((int)p_bytes.size(), 1, Image::FORMAT_GRAYSCALE, p_bytes);
}

// 4x4 BC1: one block, both end colours white, every index 0.
Image bc1_white() {
	return make(4, 4, Image::FORMAT_BC1, { 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 });
}

// 1x1 paletted image: index 0, palette of zeros.
Image indexed_1x1() {
	return make(1, 1, Image::FORMAT_INDEXED, Bytes(1 + 768, 0));
}

bool file_exists(const char *p_path) {
	struct stat st;
	return stat(p_path, &st) == 0;
}

} // namespace

// ---- Image: one row per method, in table order --------------------------------

TEST(VariantCallImage, EveryMethod) {
	const Image a = rgba_2x2();
	Image a_pixel_written = a;
	a_pixel_written.put_pixel(0, 1, Color(1, 1, 1, 1));

	// 3x3 grey-alpha: alpha 2 at (0, 0) does not count, 3 at (1, 1) and
	// 255 at (2, 1) do.
	Bytes ga(18, 0);
	ga[1] = 2;
	ga[(1 * 3 + 1) * 2 + 1] = 3;
	ga[(1 * 3 + 2) * 2 + 1] = 255;
	const Image alpha_3x3 = make(3, 3, Image::FORMAT_GRAYSCALE_ALPHA, ga);

	const Image target = gray({ 0, 200 });
	const Image source = gray({ 100, 100 });
	const Image brush = gray({ 128 }); // moves 128/256 of the way

	run_image_rows({
			{ "get_format", a, {}, (int)Image::FORMAT_RGBA },
			{ "get_format", Image(), {}, (int)Image::FORMAT_GRAYSCALE },
			{ "get_format", bc1_white(), {}, (int)Image::FORMAT_BC1 },
			{ "get_width", gray({ 1, 2, 3 }), {}, 3 },
			{ "get_height", gray({ 1, 2, 3 }), {}, 1 },
			{ "empty", a, {}, false },
			{ "empty", Image(), {}, true },
			{ "get_pixel", a, { 1, 0 }, Color(0, 1, 0, 0.8f) }, // level 0 by default
			{ "get_pixel", a, { 1, 1, 0 }, Color(0.2f, 0.4f, 0.6f, 1) },
			{ "put_pixel", a, { 0, 1, Color(1, 1, 1, 1) }, Variant(), a_pixel_written },
			{ "put_pixel", a, { 0, 1, Color(1, 1, 1, 1), 0 }, Variant(), a_pixel_written },
			{ "brushed", target, { source, brush, Vector2(1, 0) }, gray({ 0, 150 }) },
			{ "brushed", target, { source, brush }, gray({ 50, 200 }) }, // pos (0, 0)
			{ "load", a, { "/nonexistent-dir/x.png" }, (int)ERR_FILE_CANT_OPEN },
			{ "save_png", a, { "never-written.png" }, (int)ERR_UNAVAILABLE }, // no PNG saver
			{ "brush_transfer", target, { source, brush, Vector2(1, 0) }, Variant(), gray({ 0, 150 }) },
			{ "brush_transfer", target, { source, brush }, Variant(), gray({ 50, 200 }) },
			{ "get_used_rect", alpha_3x3, {}, Rect2(1, 1, 2, 1) },
			{ "get_used_rect", make(2, 1, Image::FORMAT_RGB, Bytes(6, 0)), {}, Rect2(0, 0, 2, 1) },
			{ "get_rect", a, { Rect2(1, 0, 1, 2) }, make(1, 2, Image::FORMAT_RGBA, { 0, 255, 0, 204, 51, 102, 153, 255 }) },
			// The empty area at (0, 0): a new image without bytes to copy into.
			{ "get_rect", a, {}, Image(0, 0, false, Image::FORMAT_RGBA), Variant(), { "Condition ' dsize==0 ' is true." } },
			{ "compressed", a, { 9 }, a }, // names no mode: an unchanged copy
			{ "decompressed", bc1_white(), {}, make(4, 4, Image::FORMAT_RGBA, Bytes(64, 255)) },
			{ "decompressed", a, {}, a },
			{ "resized", gray({ 10, 200 }), { 4, 1, (int)Image::INTERPOLATE_NEAREST }, gray({ 10, 10, 200, 200 }) },
			{ "get_data", a, {}, image_test::to_dvector(bytes(a)) },
			{ "get_data", Image(), {}, DVector<uint8_t>() },
			{ "blit_rect", gray({ 0, 0, 0 }), { gray({ 7, 9 }), Rect2(0, 0, 2, 1), Vector2(2, 0) }, Variant(), gray({ 0, 0, 7 }) },
			{ "blit_rect", gray({ 0, 0, 0 }), { gray({ 7, 9 }), Rect2(0, 0, 2, 1) }, Variant(), gray({ 7, 9, 0 }) },
			{ "converted", a, { (int)Image::FORMAT_GRAYSCALE }, make(2, 2, Image::FORMAT_GRAYSCALE, { 85, 85, 85, 102 }) },
			{ "converted", a, {}, make(2, 2, Image::FORMAT_GRAYSCALE, { 85, 85, 85, 102 }) }, // format 0
			{ "converted", a, { (int)Image::FORMAT_INDEXED }, a }, // no palette is built
	});
}

TEST(VariantCallImage, ArgumentsAreConvertedToTheirDeclaredTypes) {
	const Image a = rgba_2x2();
	Image a_black = a;
	a_black.put_pixel(0, 0, Color(0, 0, 0, 1));
	run_image_rows({
			// int: a String is read with to_int, a float truncates.
			{ "get_pixel", a, { "1", 0.9, -0.5 }, Color(0, 1, 0, 0.8f) },
			// Color: any other type is opaque black.
			{ "put_pixel", a, { 0, 0, 5 }, Variant(), a_black },
			// Vector2: a Vector3 gives its x and y.
			{ "blit_rect", gray({ 0, 0, 0 }), { gray({ 7, 9 }), Rect2(0, 0, 2, 1), Vector3(1, 0, 9) }, Variant(), gray({ 0, 7, 9 }) },
			// Rect2: any other type is the zero rectangle.
			{ "get_rect", a, { Vector2(1, 1) }, Image(0, 0, false, Image::FORMAT_RGBA), Variant(), { "Condition ' dsize==0 ' is true." } },
			// Image: any other type is an empty image, which has another size.
			{ "brushed", gray({ 1, 2 }), { 5, gray({ 255 }) }, gray({ 1, 2 }), Variant(),
					{ "Condition ' width != p_src.width || height !=p_src.height ' is true." } },
	});
}

// ---- Image: reports of the operations --------------------------------------------

TEST(VariantCallImage, OperationReportsReachTheOutput) {
	const Image a = rgba_2x2();
	const Messages failed = { "Method/Function Failed." };
	run_image_rows({
			{ "get_pixel", a, { 2, 0 }, Color(0, 0, 0, 1), Variant(), { "Index p_x out of size (w)." } },
			{ "get_pixel", a, { 0, -1 }, Color(0, 0, 0, 1), Variant(), { "Index p_y out of size (h)." } },
			{ "get_pixel", a, { 0, 0, 1 }, Color(0, 0, 0, 1), Variant(), { "Index p_mipmap out of size (mipmaps+1)." } },
			{ "get_pixel", bc1_white(), { 0, 0 }, Color(0, 0, 0, 0) }, // compressed: no colour, no report
			{ "put_pixel", indexed_1x1(), { 0, 0, Color(1, 1, 1, 1) }, Variant(), Variant(), failed },
			{ "put_pixel", a, { 5, 0, Color(1, 1, 1, 1) }, Variant(), Variant(), { "Index p_x out of size (w)." } },
			{ "brush_transfer", gray({ 1, 2 }), { gray({ 1 }), gray({ 255 }) }, Variant(), Variant(),
					{ "Condition ' width != p_src.width || height !=p_src.height ' is true." } },
			{ "blit_rect", Image(), { a, Rect2(0, 0, 2, 2) }, Variant(), Variant(), { "Condition ' dsize==0 ' is true." } },
			{ "get_rect", Image(), { Rect2(0, 0, 1, 1) }, Image(1, 1, false, Image::FORMAT_GRAYSCALE), Variant(),
					{ "Condition ' srcdsize==0 ' is true." } },
			{ "compressed", a, { 1 }, a, Variant(),
					{ "Condition ' !_image_compress_pvrtc2_func ' is true. returned: ERR_UNAVAILABLE" } },
			{ "converted", a, { 23 }, Image(), Variant(), { "Index p_new_format out of size (FORMAT_MAX)." } },
			{ "resized", a, { 0, 1 }, a, Variant(), { "Condition ' p_width<=0 ' is true." } },
			{ "resized", a, { 1, 16385 }, a, Variant(), { "Condition ' p_height>MAX_HEIGHT ' is true." } },
			{ "resized", indexed_1x1(), { 2, 2 }, indexed_1x1(), Variant(), failed },
	});
}

// ---- Image: defaults that need a peer ----------------------------------------------

TEST(VariantCallImage, ResizedDefaultsToBilinear) {
	const Image src = gray({ 0, 100, 200 });
	Variant self = src;
	Variant::CallError err;
	Variant ret = call(self, "resized", { 5, 2 }, err);
	ASSERT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(same_result(ret, src.resized(5, 2, Image::INTERPOLATE_BILINEAR)));
	EXPECT_FALSE(same_result(ret, src.resized(5, 2, Image::INTERPOLATE_NEAREST)));
}

namespace {

int bc_calls = 0;
// Stands in for a BC compressor: marks the image by turning it grey.
void fake_bc_compressor(Image *p_image) {
	bc_calls++;
	p_image->convert(Image::FORMAT_GRAYSCALE);
}

} // namespace

TEST(VariantCallImage, CompressedDefaultsToBcAndLeavesTheValueAlone) {
	const Image a = rgba_2x2();
	Image::set_compress_bc_func(fake_bc_compressor);
	bc_calls = 0;
	run_image_rows({
			{ "compressed", a, {}, make(2, 2, Image::FORMAT_GRAYSCALE, { 85, 85, 85, 102 }) },
	});
	EXPECT_EQ(bc_calls, 1);
	Image::set_compress_bc_func(nullptr);

	// Without the hook the default mode reports its missing compressor.
	run_image_rows({
			{ "compressed", a, {}, a, Variant(), { "Condition ' !_image_compress_bc_func ' is true. returned: ERR_UNAVAILABLE" } },
	});
}

// ---- Image: in-place edits -----------------------------------------------------

TEST(VariantCallImage, EditsChangeOnlyTheCalledVariable) {
	Variant img = gray({ 10, 20 });
	Variant earlier_copy = img;
	Variant data_before = img.call("get_data");

	Variant::CallError err;
	Variant ret = call(img, "put_pixel", { 1, 0, Color(1, 1, 1, 1) }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ret.get_type(), Variant::NIL);

	EXPECT_EQ(bytes(img), (Bytes{ 10, 255 }));
	EXPECT_EQ(bytes(earlier_copy), (Bytes{ 10, 20 }));
	// get_data shared the old buffer; the edit copied it first.
	EXPECT_TRUE(same_variant(data_before, image_test::to_dvector({ 10, 20 })));
	EXPECT_TRUE(same_variant(img.call("get_data"), image_test::to_dvector({ 10, 255 })));
}

// ---- Image: files ---------------------------------------------------------------

namespace {

struct SaveRecord {
	int calls = 0;
	String path;
	int width = -1;
	Error answer = OK;
} save_record;

Error recording_saver(const String &p_path, Image &p_img) {
	save_record.calls++;
	save_record.path = p_path;
	save_record.width = p_img.get_width();
	return save_record.answer;
}

} // namespace

// Without a path, load and save_png are refused as a call with too few
// arguments: no file named after a default value is ever read or written.
TEST(VariantCallImage, LoadAndSaveWithoutPathAreRefused) {
	ASSERT_FALSE(file_exists("0")) << "a file named 0 already exists in the working directory";
	SavePNGFunc old_saver = Image::save_png_func;
	Image::save_png_func = recording_saver;
	save_record = SaveRecord();

	for (const char *method : { "save_png", "load" }) {
		SCOPED_TRACE(method);
		Variant img = rgba_2x2();
		Variant::CallError err;
		OutputCapture cap;
		Variant ret = call(img, method, {}, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
		EXPECT_EQ(err.argument, 1);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		EXPECT_TRUE(same_result(img, rgba_2x2()));
		EXPECT_EQ(cap.text(), "");
	}
	EXPECT_EQ(save_record.calls, 0);
	EXPECT_FALSE(file_exists("0"));

	// With a path the hook gets it, the called value's image, and its answer
	// comes back as the result.
	const struct {
		Error answer;
		int expected;
	} rows[] = { { OK, 0 }, { ERR_FILE_CANT_WRITE, (int)ERR_FILE_CANT_WRITE } };
	for (const auto &r : rows) {
		save_record = SaveRecord();
		save_record.answer = r.answer;
		Variant img = rgba_2x2();
		Variant::CallError err;
		Variant ret = call(img, "save_png", { "out/picture.png" }, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(same_variant(ret, r.expected));
		EXPECT_EQ(save_record.calls, 1);
		EXPECT_TRUE(save_record.path == "out/picture.png");
		EXPECT_EQ(save_record.width, 2);
	}

	Image::save_png_func = old_saver;
}

// ---- Image: argument counting and the method list ----------------------------------

TEST(VariantCallImage, MissingArgumentsWithoutDefaultAreRefused) {
	const struct {
		const char *method;
		Args args;
		int expected_count;
	} rows[] = {
		{ "get_pixel", { 0 }, 3 }, // two missing
		{ "put_pixel", { 0, 0 }, 4 },
		{ "blit_rect", { Image() }, 3 },
		{ "resized", { 4 }, 3 },
		{ "compressed", {}, -1 }, // covered by the default: runs
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.method);
		Variant img = rgba_2x2();
		Variant::CallError err;
		OutputCapture cap;
		Variant ret = call(img, r.method, r.args, err);
		if (r.expected_count < 0) {
			EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
			continue;
		}
		EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
		EXPECT_EQ(err.argument, r.expected_count);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		EXPECT_TRUE(same_result(img, rgba_2x2()));
	}
}

TEST(VariantCallImage, MethodList) {
	check_method_list(Image(), { "get_format", "get_width", "get_height", "empty", "get_pixel", "put_pixel", "brushed", "load", "save_png", "brush_transfer", "get_used_rect", "get_rect", "compressed", "decompressed", "resized", "get_data", "blit_rect", "converted" },
			{
					{ "get_format", {}, {} },
					{ "get_data", {}, {} },
					{ "get_pixel", { Variant::INT, Variant::INT, Variant::INT }, { 0 } },
					{ "put_pixel", { Variant::INT, Variant::INT, Variant::COLOR, Variant::INT }, { 0 } },
					{ "brushed", { Variant::IMAGE, Variant::IMAGE, Variant::VECTOR2 }, { 0 } },
					{ "load", { Variant::STRING }, {} },
					{ "save_png", { Variant::STRING }, {} },
					{ "get_used_rect", {}, { 0 } }, // stored, never used
					{ "decompressed", {}, { 0 } },
					{ "get_rect", { Variant::RECT2 }, { 0 } },
					{ "resized", { Variant::INT, Variant::INT, Variant::INT }, { 1 } },
					{ "blit_rect", { Variant::IMAGE, Variant::RECT2, Variant::VECTOR2 }, { 0 } },
					{ "converted", { Variant::INT }, { 0 } },
			});
}

// ---- RID -------------------------------------------------------------------------

TEST(VariantCallRid, GetId) {
	RID rid = sample_rid();
	ASSERT_NE(rid.get_id(), 0u);
	run_image_rows({
			{ "get_id", RID(), {}, 0 },
			{ "get_id", rid, {}, (int)rid.get_id() },
			{ "get_id", rid, { "surplus" }, (int)rid.get_id() },
	});
	check_method_list(RID(), { "get_id" }, { { "get_id", {}, {} } });
}

// ---- NodePath -----------------------------------------------------------------------

TEST(VariantCallNodePath, EveryMethod) {
	const NodePath full("/a/b:c:d"); // names a, b; subname c; property d
	const Messages no_data = { "Condition ' !data ' is true. returned: StringName()" };
	run_image_rows({
			{ "is_absolute", full, {}, true },
			{ "is_absolute", NodePath("a"), {}, false },
			{ "is_absolute", NodePath(), {}, false },
			{ "get_name_count", full, {}, 2 },
			{ "get_name_count", NodePath(), {}, 0 },
			{ "get_name", full, { 1 }, "b" },
			{ "get_name", full, { "0" }, "a" }, // the index is converted
			{ "get_name", NodePath("a/b"), { 5 }, "", Variant(), { "Index p_idx out of size (data->path.size())." } },
			{ "get_name", NodePath("a/b"), { -1 }, "", Variant(), { "Index p_idx out of size (data->path.size())." } },
			{ "get_name", NodePath(), { 0 }, "", Variant(), no_data },
			{ "get_subname_count", full, {}, 1 },
			{ "get_subname_count", NodePath(), {}, 0 },
			{ "get_subname", full, { 0 }, "c" },
			{ "get_subname", full, { 3 }, "", Variant(), { "Index p_idx out of size (data->subpath.size())." } },
			{ "get_subname", NodePath(), { 0 }, "", Variant(), no_data },
			{ "get_property", full, {}, "d" },
			{ "get_property", NodePath("a/b"), {}, "" },
			{ "get_property", NodePath(), {}, "" },
			{ "is_empty", NodePath(), {}, true },
			{ "is_empty", NodePath("a"), {}, false },
	});
}

TEST(VariantCallNodePath, ArgumentCountingAndMethodList) {
	Variant path = NodePath("a/b");
	Variant::CallError err;
	Variant ret = call(path, "get_name", {}, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(err.argument, 1);
	EXPECT_EQ(ret.get_type(), Variant::NIL);

	check_method_list(NodePath(), { "is_absolute", "get_name_count", "get_name", "get_subname_count", "get_subname", "get_property", "is_empty" },
			{
					{ "get_name", { Variant::INT }, {} },
					{ "get_subname", { Variant::INT }, {} },
					{ "is_empty", {}, {} },
			});
}
