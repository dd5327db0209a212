/*************************************************************************/
/*  test_texture.cpp                                                     */
/*************************************************************************/
// The texture resources against a recording visual server: what each kind
// reports, the server calls it makes and the canvas commands it draws.
#include "scene/resources/texture.h"

#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <cmath>

namespace {

using varlo_test::OutputCapture;
using Calls = std::vector<FakeVisualServer::Call>;

// An image whose bytes count up, so that copies can be told apart.
Image texture_test_image(int p_w, int p_h, Image::Format p_format, int p_seed = 0) {
	// Formats other than the four named count as one byte per pixel. The tests here pass only RGB
	// and RGBA, so a 4 x 2 RGBA image has 32 bytes.
	const int bpp = p_format == Image::FORMAT_RGBA ? 4 : (p_format == Image::FORMAT_RGB ? 3 : (p_format == Image::FORMAT_GRAYSCALE_ALPHA ? 2 : 1));
	DVector<uint8_t> data;
	data.resize(p_w * p_h * bpp);
	{
		// The block ends the write access before the data goes to the Image. The cast wraps at
		// 256, so byte 37 is 259 - 256 = 3. As 7 is odd, the pattern repeats only after 256 bytes,
		// and images with seeds 1 and 2 differ in every byte.
		DVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < p_w * p_h * bpp; i++)
			w[i] = uint8_t(i * 7 + p_seed);
	}
	return Image(p_w, p_h, 0, p_format, data);
}

std::vector<uint8_t> texture_test_bytes(const Image &p_image) {
	// Held in a local so that the data outlives the read access, which is destroyed first.
	const DVector<uint8_t> data = p_image.get_data();
	DVector<uint8_t>::Read r = data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
}

// The fake server records a RID argument as its integer id, so expected argument lists have to
// hold the same int to compare equal.
int rid_arg(const RID &p_rid) {
	return (int)p_rid.get_id();
}

// A rectangle command as recorded: destination, texture, tile or source.
struct DrawnRect {
	Rect2 rect;
	Rect2 src; // region draws only
};

std::vector<DrawnRect> texture_test_regions(const FakeVisualServer &p_vs) {
	std::vector<DrawnRect> out;
	// The recorded arguments are item, destination, texture, source, in that order, so 1 and 3 are
	// the two rectangles.
	for (const FakeVisualServer::Call &c : p_vs.calls_named("canvas_item_add_texture_rect_region"))
		out.push_back({ c.args[1], c.args[3] });
	return out;
}

TEST(TextureImage, CreateFromImageAllocatesUploadsAndFreesWithTheObject) {
	FakeVisualServer vs;
	RID rid;
	{
		// The only reference lives in this block. Its end must free the server texture, which is
		// why rid is kept outside and tested after the block.
		Ref<ImageTexture> tex = memnew(ImageTexture);
		rid = tex->get_rid();
		EXPECT_EQ(tex->get_width(), 0);
		EXPECT_EQ(tex->get_flags(), 7u);
		vs.clear_log();
		Image img = texture_test_image(4, 2, Image::FORMAT_RGBA);
		tex->create_from_image(img, Texture::FLAG_FILTER);
		EXPECT_EQ(vs.call_names(), (std::vector<String>{ "texture_allocate", "texture_set_data" }));
		const FakeVisualServer::Call alloc = vs.last("texture_allocate");
		// Arguments are texture, width, height, format, flags. The last shows that the flags given
		// to create_from_image replace the default 7 read above.
		EXPECT_EQ(alloc.args, (std::vector<Variant>{ rid_arg(rid), 4, 2, (int)Image::FORMAT_RGBA, 4 }));
		// The third argument is the side of the texture. A flat one uses 0, while the cube map
		// test below expects 3 for SIDE_TOP.
		EXPECT_EQ(vs.last("texture_set_data").args[2], Variant(0));
		EXPECT_EQ(tex->get_size(), Size2(4, 2));
		EXPECT_TRUE(tex->has_alpha());
		EXPECT_EQ(texture_test_bytes(tex->get_data()), texture_test_bytes(img));
	}
	EXPECT_FALSE(vs.is_live(rid));
}

TEST(TextureImage, HasAlphaOnlyForFormatsWithAlpha) {
	FakeVisualServer vs;
	// BC3 is the row to watch: its blocks can store alpha, yet has_alpha is expected to be false
	// for it, unlike for the uncompressed formats with alpha and the indexed one.
	const struct {
		Image::Format format;
		bool alpha;
	} rows[] = {
		{ Image::FORMAT_GRAYSCALE, false },
		{ Image::FORMAT_GRAYSCALE_ALPHA, true },
		{ Image::FORMAT_RGB, false },
		{ Image::FORMAT_RGBA, true },
		{ Image::FORMAT_INDEXED_ALPHA, true },
		{ Image::FORMAT_BC3, false },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(int(row.format));
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create(8, 8, row.format);
		EXPECT_EQ(tex->has_alpha(), row.alpha);
		EXPECT_EQ(tex->get_format(), row.format);
	}
}

TEST(TextureImage, FlagsPropertyWaitsForTheImageWhileEmpty) {
	FakeVisualServer vs;
	Ref<ImageTexture> tex = memnew(ImageTexture);
	vs.clear_log();
	// With no server texture yet there is nothing to set flags on. The 3 is kept and must turn up
	// as the flags of the allocation that the first image causes.
	tex->set("flags", 3);
	EXPECT_EQ(vs.count("texture_set_flags"), 0);
	tex->set("image", texture_test_image(2, 2, Image::FORMAT_RGB));
	EXPECT_EQ(vs.last("texture_allocate").args[4], Variant(3));
	// Now that the texture is allocated, the same property goes straight to the server.
	tex->set("flags", 5);
	EXPECT_EQ(vs.last("texture_set_flags").args[1], Variant(5));
	EXPECT_EQ(int(tex->get("flags")), 5);
	// A value that is not an image is not the texture's to handle.
	vs.clear_log();
	// Starts as true, so the false below can only have been written by set.
	bool valid = true;
	tex->set("image", 12, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(vs.count("texture_allocate"), 0);
}

TEST(TextureImage, SizeOverrideAndSizePropertyTreatZeroDifferently) {
	FakeVisualServer vs;
	// All rows start from a 16 x 8 texture. Through set_size_override a zero side keeps the
	// present size, so (0, 50) gives 16 x 50; the property takes zero literally and gives 0 x 50.
	// Fractions are cut, not rounded: 20.9 becomes 20 and 3.7 becomes 3.
	const struct {
		bool property;
		Vector2 value;
		int w, h;
	} rows[] = {
		{ false, Vector2(0, 50), 16, 50 },
		{ false, Vector2(20.9, 0), 20, 8 },
		{ true, Vector2(0, 50), 0, 50 },
		{ true, Vector2(3.7, 4.2), 3, 4 },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.property);
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create(16, 8, Image::FORMAT_RGB);
		if (row.property)
			tex->set("size", row.value);
		else
			tex->set_size_override(row.value);
		EXPECT_EQ(tex->get_width(), row.w);
		EXPECT_EQ(tex->get_height(), row.h);
		// The server must get the resulting size, with kept sides filled in, not the value passed
		// by the caller.
		EXPECT_EQ(vs.last("texture_set_size_override").args, (std::vector<Variant>{ rid_arg(tex->get_rid()), row.w, row.h }));
	}
}

// A size no int holds (NaN, an infinity, past 2^31) is refused by both and
// changes nothing: it used to be converted, which is undefined.
TEST(TextureImage, SizesPastTheIntRangeAreRefused) {
	FakeVisualServer vs;
	// Each value has one good side and one bad one, so a single bad side is enough to refuse the
	// whole size.
	for (const Vector2 &bad : { Vector2(NAN, 5), Vector2(5, INFINITY), Vector2(-INFINITY, 5), Vector2(5.9e13f, 1), Vector2(1, -3e9f) }) {
		for (bool property : { false, true }) {
			SCOPED_TRACE(std::to_string(bad.x) + "," + std::to_string(bad.y) + (property ? " property" : ""));
			Ref<ImageTexture> tex = memnew(ImageTexture);
			tex->create(16, 8, Image::FORMAT_RGB);
			vs.clear_log();
			varlo_test::OutputCapture capture;
			if (property)
				tex->set("size", bad);
			else
				tex->set_size_override(bad);
			// The two ways in check separately and report different texts. The property's
			// "returned: true" means that it counts as handled even when its value is refused.
			EXPECT_EQ(capture.errors(), std::vector<std::string>{ property ? "Condition ' !image_texture_size_fits(s) ' is true. returned: true" : "Condition ' !image_texture_size_fits(p_size) ' is true." });
			EXPECT_EQ(tex->get_width(), 16);
			// The good side must not slip through either: for (5, infinity) the width stays 16 and
			// does not become 5.
			EXPECT_EQ(tex->get_height(), 8);
			EXPECT_EQ(vs.count("texture_set_size_override"), 0);
		}
	}
}

TEST(TextureImage, StorageChoosesTheImageHintAndTheTextKeepsTheQuality) {
	FakeVisualServer vs;
	const struct {
		ImageTexture::Storage storage;
		PropertyHint hint;
	} rows[] = {
		{ ImageTexture::STORAGE_RAW, PROPERTY_HINT_NONE },
		{ ImageTexture::STORAGE_COMPRESS_LOSSY, PROPERTY_HINT_IMAGE_COMPRESS_LOSSY },
		{ ImageTexture::STORAGE_COMPRESS_LOSSLESS, PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(int(row.storage));
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->set_storage(row.storage);
		// The quality travels as the text of the image's hint, "0.5". That is expected for raw
		// storage too, where the hint itself is PROPERTY_HINT_NONE.
		tex->set_lossy_storage_quality(0.5);
		List<PropertyInfo> list;
		tex->get_property_list(&list);
		std::vector<std::string> names;
		// Points into the list and not at a copy, so it is valid only while list lives and is left
		// unchanged, here until the end of the loop body.
		const PropertyInfo *image = nullptr;
		bool in_texture = false;
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			// A category entry opens each class's part of the list. Only entries after the one
			// named ImageTexture count, so properties of base classes do not get into the
			// comparison.
			if (E->get().usage & PROPERTY_USAGE_CATEGORY) {
				in_texture = E->get().name == "ImageTexture";
				continue;
			}
			// The object's own script entry follows every class's list.
			if (!in_texture || E->get().name == "script/script")
				continue;
			names.push_back(E->get().name.utf8().get_data());
			if (E->get().name == "image")
				image = &E->get();
		}
		EXPECT_EQ(names, (std::vector<std::string>{ "flags", "image", "size", "storage", "lossy_quality" }));
		ASSERT_NE(image, nullptr);
		EXPECT_EQ(image->hint, row.hint);
		EXPECT_EQ(image->hint_string, "0.5");
	}
}

TEST(TextureImage, DrawsNothingOnlyWhenBothSidesAreZero) {
	FakeVisualServer vs;
	const RID item = vs.canvas_item_create();
	// Three commands stand for the three draw calls below. The 0 x 10 row shows that one zero side
	// does not suppress drawing.
	const struct {
		Vector2 size;
		int commands;
	} rows[] = {
		{ Vector2(0, 0), 0 },
		{ Vector2(0, 10), 3 },
		{ Vector2(4, 2), 3 },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.commands);
		Ref<ImageTexture> tex = memnew(ImageTexture);
		// The property is used because it accepts zero sides; set_size_override would take them as
		// "keep". No image is created, so this is the texture's whole size.
		tex->set("size", row.size);
		tex->set_flags(Texture::FLAG_REPEAT);
		// Drops the calls made by setting size and flags, so the log's length is the number of
		// draw commands.
		vs.clear_log();
		tex->draw(item, Point2(5, 6));
		tex->draw_rect(item, Rect2(0, 0, 9, 9), true);
		tex->draw_rect_region(item, Rect2(1, 1, 2, 2), Rect2(0, 0, 1, 1));
		EXPECT_EQ((int)vs.calls().size(), row.commands);
		if (row.commands) {
			const Calls rects = vs.calls_named("canvas_item_add_texture_rect");
			// draw never tiles, even with FLAG_REPEAT; draw_rect passes the tile choice on.
			EXPECT_EQ(rects[0].args, (std::vector<Variant>{ rid_arg(item), Rect2(Point2(5, 6), row.size), rid_arg(tex->get_rid()), false, Color(1, 1, 1, 1), false }));
			EXPECT_EQ(rects[1].args[3], Variant(true));
			EXPECT_EQ(texture_test_regions(vs)[0].src, Rect2(0, 0, 1, 1));
		}
	}
}

TEST(TextureImage, AlphaEditsTouchOnlyRgbaAndDetachTheReloadHook) {
	FakeVisualServer vs;
	// An RGB image has no alpha to multiply by, so neither the pixels nor the hook may be touched.
	// One number per row covers both: an edit that uploads also sets the hook, exactly once.
	const struct {
		Image::Format format;
		int uploads;
	} rows[] = {
		{ Image::FORMAT_RGB, 0 },
		{ Image::FORMAT_RGBA, 1 },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(int(row.format));
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create_from_image(texture_test_image(2, 2, row.format));
		vs.clear_log();
		tex->premultiply_alpha();
		EXPECT_EQ(vs.count("texture_set_data"), row.uploads);
		EXPECT_EQ(vs.count("texture_set_reload_hook"), row.uploads);
		if (row.uploads) {
			EXPECT_EQ(vs.last("texture_set_reload_hook").args, (std::vector<Variant>{ rid_arg(tex->get_rid()), 0, String() }));
		}
	}
}

TEST(TextureImage, ReloadFromFileSkipsPathsInsideOtherFiles) {
	FakeVisualServer vs;
	Ref<ImageTexture> tex = memnew(ImageTexture);
	// The "::" marks a resource stored inside another file. There is no image file of that name to
	// load, so the reload must leave without a server call.
	tex->set_path("res://scene.scn::3");
	vs.clear_log();
	tex->reload_from_file();
	EXPECT_TRUE(vs.calls().empty());
}

TEST(TextureAtlas, SizesFollowRegionMarginOrAtlas) {
	FakeVisualServer vs;
	Ref<ImageTexture> big = memnew(ImageTexture);
	big->create(256, 128, Image::FORMAT_RGBA);
	// Without an atlas the size is 1 x 1. A region of zero size means the whole atlas, and the
	// margin is then left out: 256, not 264. Otherwise the two are added before the fraction is
	// cut: 10.5 + 0.6 = 11.1 gives 11, where cutting each first would give 10.
	const struct {
		bool atlas;
		Rect2 region, margin;
		int w, h;
	} rows[] = {
		{ false, Rect2(), Rect2(), 1, 1 },
		{ true, Rect2(10, 20, 0, 0), Rect2(4, 4, 8, 8), 256, 128 },
		{ true, Rect2(0, 0, 32, 32), Rect2(4, 4, 8, 8), 40, 40 },
		{ true, Rect2(0, 0, 10.5, 3), Rect2(0, 0, 0.6, 0), 11, 3 },
	};
	for (const auto &row : rows) {
		Ref<AtlasTexture> at = memnew(AtlasTexture);
		if (row.atlas)
			at->set_atlas(big);
		at->set_region(row.region);
		at->set_margin(row.margin);
		EXPECT_EQ(at->get_width(), row.w);
		EXPECT_EQ(at->get_height(), row.h);
		EXPECT_EQ(at->get_rid(), row.atlas ? big->get_rid() : RID());
		EXPECT_EQ(at->has_alpha(), row.atlas);
	}
}

// The size is the region's plus the margin's, in whole pixels: a region or
// a margin that is not a number of pixels an int holds (NaN, an infinity,
// 1e30, 2^31), or whose sizes add up past that range, was an undefined
// conversion in get_width and get_height. It is refused with a report, as
// LargeTexture's and ImageTexture's sizes are, and changes nothing.
TEST(TextureAtlas, ARegionOrMarginThatIsNoNumberOfPixelsIsRefused) {
	FakeVisualServer vs;
	Ref<ImageTexture> big = memnew(ImageTexture);
	big->create(256, 128, Image::FORMAT_RGBA);
	const float nan = NAN, inf = INFINITY;
	// Floats just under 2^31 are 128 apart, so this is 2^31 - 128. Adding a small number either
	// changes nothing or jumps to 2^31, and the last rows rely on that.
	const float below_2_31 = 2147483520.0f; // the largest float under 2^31
	// Each setter checks its new value together with the other rectangle's present one, because a
	// size is the sum of both. The condition text shows which one was new.
	const std::string region_report = "Condition ' !atlas_texture_fits(p_region, margin) ' is true.";
	const std::string margin_report = "Condition ' !atlas_texture_fits(region, p_margin) ' is true.";
	// Valid values set first in every row. They give 100 + 8 = 108 by 32 + 8 = 40, the size that
	// must still be there after a refusal.
	const Rect2 region(0, 0, 100, 32), margin(4, 4, 8, 8);
	// A width of 0 marks a row as refused. 100 + 2147483520 = 2147483620 lies nearer to 2^31 than
	// to the float below it, so the sum rounds up and out of range. With a margin of only 8 the
	// sum rounds back to 2147483520 and is taken.
	const struct {
		const char *name;
		bool is_margin;
		Rect2 value;
		int w, h; // when taken
	} rows[] = {
		{ "region width NaN", false, Rect2(0, 0, nan, 32), 0, 0 },
		{ "region height inf", false, Rect2(0, 0, 100, inf), 0, 0 },
		{ "region width -inf", false, Rect2(0, 0, -inf, 32), 0, 0 },
		{ "region width 1e30", false, Rect2(0, 0, 1e30f, 32), 0, 0 },
		{ "region height 2^31", false, Rect2(0, 0, 100, 2147483648.0f), 0, 0 },
		{ "region x NaN", false, Rect2(nan, 0, 100, 32), 0, 0 },
		{ "region y -1e30", false, Rect2(0, -1e30f, 100, 32), 0, 0 },
		{ "margin width inf", true, Rect2(4, 4, inf, 8), 0, 0 },
		{ "margin height -1e30", true, Rect2(4, 4, 8, -1e30f), 0, 0 },
		{ "margin x NaN", true, Rect2(nan, 4, 8, 8), 0, 0 },
		{ "margin width adding up to 2^31", true, Rect2(4, 4, below_2_31, 8), 0, 0 },
		{ "region width just under 2^31", false, Rect2(0, 0, below_2_31, 32), int(below_2_31), 40 },
		// The region's 32 is lost to the rounding of the float sum get_height makes.
		{ "margin height just over -2^31", true, Rect2(4, 4, 8, -below_2_31), 108, -int(below_2_31) },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		Ref<AtlasTexture> at = memnew(AtlasTexture);
		at->set_atlas(big);
		at->set_region(region);
		at->set_margin(margin);
		// Starts after the valid setters, so only the tested call can add a report.
		OutputCapture capture;
		if (row.is_margin)
			at->set_margin(row.value);
		else
			at->set_region(row.value);
		const bool taken = row.w != 0;
		EXPECT_EQ(capture.errors(), taken ? std::vector<std::string>() : std::vector<std::string>{ row.is_margin ? margin_report : region_report });
		EXPECT_EQ(at->get_region(), taken && !row.is_margin ? row.value : region);
		EXPECT_EQ(at->get_margin(), taken && row.is_margin ? row.value : margin);
		EXPECT_EQ(at->get_width(), taken ? row.w : 108);
		EXPECT_EQ(at->get_height(), taken ? row.h : 40);
	}
}

TEST(TextureAtlas, DrawsRegionsOfTheAtlas) {
	FakeVisualServer vs;
	const RID item = vs.canvas_item_create();
	Ref<ImageTexture> big = memnew(ImageTexture);
	big->create(256, 128, Image::FORMAT_RGBA);
	// For draw, the margin's position shifts the destination: 100 + 4 = 104. For draw_rect, the
	// scale comes from the size with margin: 80 / 40 = 2, so the offset 4 becomes 8 and the
	// region's 32 becomes 64. A whole-atlas region scales by the atlas size: 128 / 256 = 0.5.
	const struct {
		const char *name;
		Rect2 region, margin;
		int op; // 0 draw at (100, 100); 1 draw_rect; 2 draw_rect_region
		// For draw_rect_region, src counts from the corner of the margin. A src of 0 to 10 loses
		// the first 4 to the border and leaves 6 pixels, read from x = 64; at scale 20 / 10 = 2
		// they land at 8 and are 12 wide. With a mirrored destination the offset is still added,
		// 40 + 4 = 44, and only the width turns negative, -32. A src at (100, 100) misses the 32 x
		// 32 region.
		Rect2 rect, src;
		std::vector<Rect2> expected; // destination, source; empty: nothing drawn
	} rows[] = {
		{ "whole atlas from (10,20)", Rect2(10, 20, 0, 0), Rect2(), 0, Rect2(), Rect2(), { Rect2(100, 100, 256, 128), Rect2(10, 20, 256, 128) } },
		{ "margin offsets", Rect2(0, 0, 32, 32), Rect2(4, 4, 8, 8), 0, Rect2(), Rect2(), { Rect2(104, 104, 32, 32), Rect2(0, 0, 32, 32) } },
		{ "draw_rect scales by the untrimmed size", Rect2(0, 0, 32, 32), Rect2(4, 4, 8, 8), 1, Rect2(0, 0, 80, 80), Rect2(), { Rect2(8, 8, 64, 64), Rect2(0, 0, 32, 32) } },
		{ "draw_rect of a whole-atlas region", Rect2(0, 0, 0, 0), Rect2(), 1, Rect2(0, 0, 128, 64), Rect2(), { Rect2(0, 0, 128, 64), Rect2(0, 0, 256, 128) } },
		{ "region part", Rect2(64, 0, 32, 32), Rect2(4, 4, 8, 8), 2, Rect2(0, 0, 20, 20), Rect2(0, 0, 10, 10), { Rect2(8, 8, 12, 12), Rect2(64, 0, 6, 6) } },
		{ "mirrored x keeps the border on its side", Rect2(64, 0, 32, 32), Rect2(4, 4, 8, 8), 2, Rect2(40, 0, -40, 40), Rect2(0, 0, 40, 40), { Rect2(44, 4, -32, 32), Rect2(64, 0, 32, 32) } },
		{ "outside the region", Rect2(64, 0, 32, 32), Rect2(), 2, Rect2(0, 0, 10, 10), Rect2(100, 100, 5, 5), {} },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		Ref<AtlasTexture> at = memnew(AtlasTexture);
		at->set_atlas(big);
		at->set_region(row.region);
		at->set_margin(row.margin);
		vs.clear_log();
		if (row.op == 0)
			at->draw(item, Point2(100, 100));
		else if (row.op == 1)
			at->draw_rect(item, row.rect, true);
		else
			at->draw_rect_region(item, row.rect, row.src);
		const std::vector<DrawnRect> drawn = texture_test_regions(vs);
		// Even a whole atlas has to be drawn by the region command, so the plain one is expected
		// in no row.
		EXPECT_EQ(vs.count("canvas_item_add_texture_rect"), 0);
		if (row.expected.empty()) {
			EXPECT_TRUE(drawn.empty());
			// Filled with marker values, so that the check after the false return shows the
			// destination was not written.
			Rect2 r(1, 2, 3, 4), s(5, 6, 7, 8);
			EXPECT_FALSE(at->get_rect_region(row.rect, row.src, r, s));
			EXPECT_EQ(r, Rect2(1, 2, 3, 4));
			continue;
		}
		ASSERT_EQ(drawn.size(), 1u);
		EXPECT_EQ(drawn[0].rect, row.expected[0]);
		EXPECT_EQ(drawn[0].src, row.expected[1]);
		EXPECT_EQ(vs.last("canvas_item_add_texture_rect_region").args[2], Variant(rid_arg(big->get_rid())));
		// get_rect_region has to give the same two rectangles that the draw call sent, so that
		// callers who do their own drawing match it.
		if (row.op == 2) {
			Rect2 r, s;
			EXPECT_TRUE(at->get_rect_region(row.rect, row.src, r, s));
			EXPECT_EQ(r, row.expected[0]);
			EXPECT_EQ(s, row.expected[1]);
		}
	}
}

TEST(TextureAtlas, WithoutAnAtlasDrawsNothing) {
	FakeVisualServer vs;
	const RID item = vs.canvas_item_create();
	Ref<AtlasTexture> at = memnew(AtlasTexture);
	vs.clear_log();
	at->draw(item, Point2());
	at->draw_rect(item, Rect2(0, 0, 4, 4), false);
	at->draw_rect_region(item, Rect2(0, 0, 4, 4), Rect2(0, 0, 1, 1));
	// Flags belong to the atlas. Without one they are not kept for later, and get_flags answers 0.
	at->set_flags(3);
	EXPECT_TRUE(vs.calls().empty());
	EXPECT_EQ(at->get_flags(), 0u);
}

TEST(TextureAtlas, AnAtlasThatLeadsBackToTheTextureIsRefused) {
	FakeVisualServer vs;
	Ref<AtlasTexture> a = memnew(AtlasTexture);
	Ref<AtlasTexture> b = memnew(AtlasTexture);
	Ref<AtlasTexture> c = memnew(AtlasTexture);
	// b leads to c and c to a, so making b the atlas of a would close a loop of three. The large
	// texture holds b as a piece and would close it by another kind of texture.
	b->set_atlas(c);
	c->set_atlas(a);
	Ref<LargeTexture> large = memnew(LargeTexture);
	large->add_piece(Point2(), b);
	struct Row {
		const char *name;
		Ref<Texture> atlas;
	} rows[] = { { "itself", a }, { "through two others", b }, { "through a large texture", large } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		OutputCapture out;
		a->set_atlas(row.atlas);
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' texture_draws(p_atlas.ptr(), this) ' is true." });
		// a had no atlas before, so null here shows that the refusal came before the assignment.
		EXPECT_TRUE(a->get_atlas().is_null());
		EXPECT_EQ(a->get_width(), 1); // no atlas: answered without recursing
	}
	// A chain without a loop is kept.
	Ref<ImageTexture> image = memnew(ImageTexture);
	// The refusals must leave a usable: a plain image leads nowhere and is accepted.
	a->set_atlas(image);
	EXPECT_EQ(a->get_atlas(), Ref<Texture>(image));
}

// A size past the range of an int (NaN, infinity, 1e30) was an undefined
// conversion (INT_MIN on this processor); it is refused with a report.
TEST(TextureLarge, ASizeBeyondTheIntRangeIsRefused) {
	Ref<LargeTexture> lt = memnew(LargeTexture);
	lt->set_size(Size2(300, 200));
	OutputCapture capture;
	// Again one bad side per value. The last is exactly 2^31, one more than the largest int, and
	// tests the edge of the range.
	for (const Size2 &bad : { Size2(1e30, 1), Size2(1, -1e30), Size2(NAN, 1), Size2(1, INFINITY), Size2(2147483648.0f, 1) }) {
		lt->set_size(bad);
		EXPECT_EQ(lt->get_size(), Size2(300, 200)) << bad.x << ", " << bad.y;
	}
	// One report for each value, even where both infinity and NaN are involved.
	EXPECT_EQ(capture.errors().size(), 5u);
}

TEST(TextureLarge, DataArrayRoundTripsAndBadArraysChangeNothing) {
	FakeVisualServer vs;
	Ref<ImageTexture> a = memnew(ImageTexture);
	a->create(256, 256, Image::FORMAT_RGB);
	Ref<LargeTexture> lt = memnew(LargeTexture);
	// The array holds an offset and a texture for each piece and ends with the size. With no
	// pieces only the size is left, which makes one element.
	Array empty = lt->_get_data();
	ASSERT_EQ(empty.size(), 1);
	EXPECT_EQ(empty[0], Variant(Vector2(0, 0)));

	// add_piece returns the index of the new piece, or -1 when it refuses one.
	EXPECT_EQ(lt->add_piece(Point2(0, 0), a), 0);
	EXPECT_EQ(lt->add_piece(Point2(256, 0), a), 1);
	{
		OutputCapture capture;
		EXPECT_EQ(lt->add_piece(Point2(1, 1), Ref<Texture>()), -1);
		EXPECT_NE(capture.text().find("Condition ' p_texture.is_null() ' is true. returned: -1"), std::string::npos);
	}
	// The size is cut to whole pixels, 512.9 to 512. Two pieces then give 2 x 2 + 1 = 5 elements,
	// with the second offset at 2 and the size at 4.
	lt->set_size(Size2(512.9, 256));
	Array data = lt->_get_data();
	EXPECT_EQ(data.size(), 5);
	EXPECT_EQ(data[2], Variant(Vector2(256, 0)));
	EXPECT_EQ(data[4], Variant(Vector2(512, 256)));

	// A well-formed array has an odd length. Zero elements lack even the size, and four cannot be
	// pairs plus a size.
	const struct {
		int size;
		const char *message;
	} bad[] = {
		{ 0, "Condition ' p_array.size()<1 ' is true." },
		{ 4, "Condition ' !(p_array.size()&1) ' is true." },
	};
	for (const auto &row : bad) {
		Array arr;
		for (int i = 0; i < row.size; i++)
			arr.push_back(Vector2(i, i));
		OutputCapture capture;
		lt->_set_data(arr);
		EXPECT_NE(capture.text().find(row.message), std::string::npos) << row.size;
		// The length has to be checked before the old pieces are cleared, or a bad array would
		// leave the texture empty.
		EXPECT_EQ(lt->get_piece_count(), 2);
		EXPECT_EQ(lt->get_width(), 512);
	}

	Ref<LargeTexture> copy = memnew(LargeTexture);
	copy->_set_data(data);
	EXPECT_EQ(copy->get_piece_count(), 2);
	EXPECT_EQ(copy->get_piece_offset(1), Vector2(256, 0));
	// The array carries references, so the rebuilt texture shares the same ImageTexture and no
	// pixels are copied.
	EXPECT_EQ(copy->get_piece_texture(0), Ref<Texture>(a));
	EXPECT_EQ(copy->get_size(), Size2(512, 256));
	// A large texture has no server texture of its own, only those of its pieces, hence the empty
	// RID.
	EXPECT_EQ(copy->get_rid(), RID());
}

TEST(TextureLarge, DrawsEachPieceScaledAndClipped) {
	FakeVisualServer vs;
	const RID item = vs.canvas_item_create();
	Ref<ImageTexture> a = memnew(ImageTexture);
	a->create(256, 256, Image::FORMAT_RGB);
	Ref<ImageTexture> b = memnew(ImageTexture);
	b->create(256, 256, Image::FORMAT_RGBA);
	Ref<LargeTexture> lt = memnew(LargeTexture);
	// Flags come from the pieces, so with none the answer is 0.
	EXPECT_EQ(lt->get_flags(), 0u);
	lt->add_piece(Point2(0, 0), a);
	lt->add_piece(Point2(256, 0), b);
	lt->set_size(Size2(512, 256));
	// Only b is RGBA: one piece with alpha is enough for the whole.
	EXPECT_TRUE(lt->has_alpha());

	vs.clear_log();
	// The scale is 256 / 512 = 0.5 by 128 / 256 = 0.5, so each piece becomes 128 x 128 and the
	// second starts at 256 x 0.5 = 128. The tile argument is not handed on: a piece that tiled
	// would repeat within its own part.
	lt->draw_rect(item, Rect2(0, 0, 256, 128), true);
	Calls rects = vs.calls_named("canvas_item_add_texture_rect");
	ASSERT_EQ(rects.size(), 2u);
	EXPECT_EQ(rects[0].args[1], Variant(Rect2(0, 0, 128, 128)));
	EXPECT_EQ(rects[1].args[1], Variant(Rect2(128, 0, 128, 128)));
	EXPECT_EQ(rects[0].args[3], Variant(false));
	EXPECT_EQ(rects[1].args[2], Variant(rid_arg(b->get_rid())));

	vs.clear_log();
	// The source runs from x = 128 to 384, across the seam at 256. It takes the right half of a
	// and the left half of b, each with its source counted from its own piece and placed side by
	// side at scale 1.
	lt->draw_rect_region(item, Rect2(0, 0, 256, 256), Rect2(128, 0, 256, 256));
	const std::vector<DrawnRect> drawn = texture_test_regions(vs);
	ASSERT_EQ(drawn.size(), 2u);
	EXPECT_EQ(drawn[0].rect, Rect2(0, 0, 128, 256));
	EXPECT_EQ(drawn[0].src, Rect2(128, 0, 128, 256));
	EXPECT_EQ(drawn[1].rect, Rect2(128, 0, 128, 256));
	EXPECT_EQ(drawn[1].src, Rect2(0, 0, 128, 256));

	vs.clear_log();
	// Drawn unscaled, each piece lands at the position plus its offset: 10 + 256 = 266.
	lt->draw(item, Point2(10, 10));
	rects = vs.calls_named("canvas_item_add_texture_rect");
	ASSERT_EQ(rects.size(), 2u);
	EXPECT_EQ(rects[1].args[1], Variant(Rect2(266, 10, 256, 256)));
}

TEST(TextureLarge, APieceThatLeadsBackToTheTextureIsRefused) {
	FakeVisualServer vs;
	Ref<LargeTexture> large = memnew(LargeTexture);
	Ref<AtlasTexture> atlas = memnew(AtlasTexture);
	Ref<LargeTexture> outer = memnew(LargeTexture);
	atlas->set_atlas(outer);
	Ref<ImageTexture> image = memnew(ImageTexture);
	ASSERT_EQ(large->add_piece(Point2(), image), 0);
	outer->add_piece(Point2(), atlas);
	struct Row {
		const char *name;
		Ref<Texture> piece;
	} rows[] = { { "itself", large }, { "through an atlas and a large texture", atlas } };
	outer->add_piece(Point2(), large); // atlas -> outer -> large
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		OutputCapture out;
		// A piece can get in by add_piece or by set_piece_texture, so both have to refuse a loop.
		// They are called in this order and the reports are expected in the same order.
		EXPECT_EQ(large->add_piece(Point2(1, 1), row.piece), -1);
		large->set_piece_texture(0, row.piece);
		EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' texture_draws(p_texture.ptr(), this) ' is true. returned: -1", "Condition ' texture_draws(p_texture.ptr(), this) ' is true." }));
		EXPECT_EQ(large->get_piece_count(), 1);
		// Still the image from the start: a refused replacement must not empty the slot.
		EXPECT_EQ(large->get_piece_texture(0), Ref<Texture>(image));
		EXPECT_FALSE(large->has_alpha()); // answered without recursing
	}
	outer->clear(); // let the chain go
}

TEST(TextureLarge, NullPieceTextureIsRefused) {
	FakeVisualServer vs;
	Ref<ImageTexture> a = memnew(ImageTexture);
	a->create(4, 4, Image::FORMAT_RGBA);
	Ref<LargeTexture> lt = memnew(LargeTexture);
	lt->add_piece(Point2(), a);
	{
		OutputCapture capture;
		lt->set_piece_texture(0, Ref<Texture>());
		// Only piece 0 exists, so this gives the index report searched for below.
		lt->set_piece_offset(3, Point2(1, 1));
		EXPECT_NE(capture.text().find("Index p_idx out of size (pieces.size())."), std::string::npos);
	}
	EXPECT_EQ(lt->get_piece_texture(0), Ref<Texture>(a));
	// Every query goes through each piece's texture: still safe.
	EXPECT_TRUE(lt->has_alpha());
	// These are the default flags of the one piece, passed through.
	EXPECT_EQ(lt->get_flags(), 7u);
}

TEST(TextureCubeMap, FirstSideAllocatesWithTheWaitingFlags) {
	FakeVisualServer vs;
	Ref<CubeMap> cube = memnew(CubeMap);
	const RID rid = cube->get_rid();
	vs.clear_log();
	// As with an empty ImageTexture, flags set before any image wait for the allocation and cause
	// no server call.
	cube->set_flags(5);
	EXPECT_TRUE(vs.calls().empty());
	EXPECT_TRUE(cube->get_side(CubeMap::SIDE_TOP).empty());
	// Different seeds for the two sides, so reading back the left one would fail if the top had
	// been stored over it.
	const Image left = texture_test_image(8, 8, Image::FORMAT_RGB, 1);
	cube->set_side(CubeMap::SIDE_LEFT, left);
	// The first side has already allocated the texture for all sides, so this one only uploads, as
	// side 3.
	cube->set_side(CubeMap::SIDE_TOP, texture_test_image(8, 8, Image::FORMAT_RGB, 2));
	EXPECT_EQ(vs.calls_named("texture_allocate").size(), 1u);
	// 2053 is 2048 + 5: the cube map adds 2048 to the flags it sends, here and in
	// texture_set_flags (2048 + 2 = 2050). get_flags leaves it out and returns the 2 that was set.
	EXPECT_EQ(vs.last("texture_allocate").args, (std::vector<Variant>{ rid_arg(rid), 8, 8, (int)Image::FORMAT_RGB, 2053 }));
	EXPECT_EQ(vs.last("texture_set_data").args[2], Variant(3));
	EXPECT_EQ(texture_test_bytes(cube->get_side(CubeMap::SIDE_LEFT)), texture_test_bytes(left));
	cube->set_flags(2);
	EXPECT_EQ(vs.last("texture_set_flags").args[1], Variant(2050));
	EXPECT_EQ(cube->get_flags(), 2u);
	EXPECT_EQ(cube->get_width(), 8);
}

TEST(TextureCubeMap, BadSidesAreReportedAndChangeNothing) {
	FakeVisualServer vs;
	Ref<CubeMap> cube = memnew(CubeMap);
	vs.clear_log();
	// A side of -1 sends the row through the "side/left" property instead of set_side. There the
	// 42 converts to an empty image, so it ends in the same report as the empty image row. Side 6
	// is one past the last, as sides run from 0 to 5.
	const struct {
		const char *name;
		int side;
		Variant value;
		const char *message;
	} rows[] = {
		{ "side out of range", 6, texture_test_image(2, 2, Image::FORMAT_RGB), "Index p_side out of size (6)." },
		{ "empty image", 0, Image(), "Condition ' p_image.empty() ' is true." },
		{ "not an image", -1, 42, "Condition ' p_image.empty() ' is true." },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		OutputCapture capture;
		if (row.side < 0)
			cube->set("side/left", row.value);
		else
			cube->set_side(CubeMap::Side(row.side), row.value);
		EXPECT_NE(capture.text().find(row.message), std::string::npos);
	}
	// All refusals come before the allocation, so after three bad calls the cube map still has no
	// server texture and its width is 0.
	EXPECT_TRUE(vs.calls().empty());
	EXPECT_EQ(cube->get_width(), 0);
}

} // namespace
