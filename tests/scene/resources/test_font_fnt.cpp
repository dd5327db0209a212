/*************************************************************************/
/*  test_font_fnt.cpp                                                    */
/*************************************************************************/
// Font::create_from_fnt: BMFont text descriptions with pages loaded beside
// them through the resource loader.

#include "scene/resources/font.h"

#include "core/io/resource_loader.h"
#include "servers/fake_visual_server.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class FontFntPage : public Texture {
	OBJ_TYPE(FontFntPage, Texture);

public:
	// Tells the pages apart, as they are alike in size and have no server texture.
	String source;
	int get_width() const override { return 16; }
	int get_height() const override { return 16; }
	// Without a server texture a page needs no visual server, so most tests here run without one.
	RID get_rid() const override { return RID(); }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
};

// Loads ".tpg" files that exist as pages remembering their path; every
// path asked for is kept in order.
class FontFntPageLoader : public ResourceFormatLoader {
public:
	std::vector<std::string> asked;
	RES load(const String &p_path, const String &p_original_path) override {
		// Noted before the existence check, so that paths which fail to load are recorded as well.
		asked.push_back(p_path.utf8().get_data());
		// Only readability counts; the content is never looked at, so tests can write empty files
		// as pages.
		if (access(p_path.utf8().get_data(), R_OK) != 0)
			return RES();
		Ref<FontFntPage> page = memnew(FontFntPage);
		page->source = p_path;
		return page;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		p_extensions->push_back("tpg");
	}
	bool handles_type(const String &p_type) const override { return p_type == "Texture" || p_type == ""; }
	String get_resource_type(const String &p_path) const override { return "Texture"; }
};

// The resource loader keeps the pointer, so the object is static and outlives every test. The flag
// stops a second registration for later tests.
FontFntPageLoader *font_fnt_loader() {
	static FontFntPageLoader loader;
	static bool added = false;
	if (!added) {
		ResourceLoader::add_resource_format_loader(&loader);
		added = true;
	}
	return &loader;
}

class FontFntTest : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;
	Ref<Font> font;

	void SetUp() override {
		// The loader is shared by all tests in the process, so paths left by an earlier one have
		// to go.
		font_fnt_loader()->asked.clear();
		ASSERT_TRUE(scratch.make("varlo_font_fnt_"));
		dir = scratch.path();
		font = Ref<Font>(memnew(Font));
	}
	// Writes in binary mode so that carriage returns and a missing final line feed reach the
	// parser exactly as given. Returns the full path, ready for create_from_fnt.
	String write(const std::string &p_name, const std::string &p_text) {
		std::string path = dir + "/" + p_name;
		FILE *f = fopen(path.c_str(), "wb");
		fwrite(p_text.data(), 1, p_text.size(), f);
		fclose(f);
		return String(path.c_str());
	}
};

TEST_F(FontFntTest, ADescriptionFillsTheFont) {
	write("font_0.tpg", "");
	write("font_1.tpg", "");
	// The text mixes the forms a description may take: a quoted name with a space, an unquoted
	// file name, keys the font has no use for, repeated spaces, a CRLF ending and characters with
	// keys left out.
	String path = write("a.fnt",
			"info face=\"Deja Vu\" size=16 bold=0\n"
			"common lineHeight=19 base=15 scaleW=256 pages=2\n"
			"page id=0 file=\"font_0.tpg\"\n"
			"page id=1 file=font_1.tpg\n"
			"chars count=3\n"
			"char id=65 x=2 y=3 width=7 height=9 xoffset=0 yoffset=2 xadvance=8 page=0 chnl=15\n"
			"char id=86   x=10 y=0 width=6 height=8 xoffset=-1 yoffset=1 page=1\r\n"
			"char id=32 x=0 y=0 width=0 height=0 xadvance=4 page=0\n"
			"kernings count=1\n"
			"kerning first=65 second=86 amount=-2\n");
	EXPECT_EQ(font->create_from_fnt(path), OK);

	EXPECT_EQ(font->get_name(), "Deja Vu");
	EXPECT_EQ(font->get_height(), 19);
	EXPECT_EQ(font->get_ascent(), 15);
	EXPECT_EQ(font->get_descent(), 4);
	ASSERT_EQ(font->get_texture_count(), 2);
	// Page names are relative to the description, so its directory is put in front; the pages are
	// asked for in file order.
	EXPECT_EQ(font_fnt_loader()->asked, (std::vector<std::string>{ dir + "/font_0.tpg", dir + "/font_1.tpg" }));
	EXPECT_EQ(Ref<FontFntPage>(font->get_texture(1))->source, String((dir + "/font_1.tpg").c_str()));

	struct Row {
		CharType c;
		int page;
		Rect2 rect;
		float h_align, v_align, advance;
	} rows[] = {
		{ 65, 0, Rect2(2, 3, 7, 9), 0, 2, 8 },
		{ 86, 1, Rect2(10, 0, 6, 8), -1, 1, 6 }, // no xadvance: the width
		{ 32, 0, Rect2(), 0, 0, 4 },
	};
	EXPECT_EQ(font->get_character_count(), 3);
	for (const Row &row : rows) {
		SCOPED_TRACE((int)row.c);
		Font::Character c = font->get_character(row.c);
		EXPECT_EQ(c.texture_idx, row.page);
		EXPECT_EQ(c.rect, row.rect);
		EXPECT_EQ(c.h_align, row.h_align);
		EXPECT_EQ(c.v_align, row.v_align);
		EXPECT_EQ(c.advance, row.advance);
	}
	// The file's amount is added to the advance while Font subtracts its kerning, so -2 is stored
	// as 2. "AV" then measures 8 + 6 - 2 = 12.
	EXPECT_EQ(font->get_kerning_pair(65, 86), 2);
	EXPECT_EQ(font->get_string_size("AV"), Size2(8 + 6 - 2, 19));
}

// A height of 1 or an empty name is the new font's own value, meaning that the line set nothing. A
// quoted value runs to its closing quote and is lost without one, the last of repeated keys wins,
// 7.9 is read as 7, and a trailing carriage return is not part of the value. A size key does not
// change the height.
TEST_F(FontFntTest, LinesParseTheirPairsByTheSameRules) {
	struct Row {
		const char *line;
		const char *name;
		float height;
	} rows[] = {
		{ "info face=Mono size=3", "Mono", 1 },
		{ "info face=\"A B\"  size=3", "A B", 1 },
		{ "info face=\"unterminated size=3", "", 1 },
		{ "info size=\"2\" face=Last face=Kept", "Kept", 1 },
		{ "common lineHeight=7.9 base=x3", "", 7 },
		{ "common lineHeight=-12", "", -12 },
		{ "common lineHeight=7\r", "", 7 },
		{ "common lineHeight=", "", 0 }, // present but empty: read as 0
		{ "lineHeight=5", "", 1 }, // no space: no record type
		{ "common", "", 1 },
		{ "common lineHeight", "", 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.line);
		// A new font per row keeps the defaults known; the file itself is overwritten each time.
		Ref<Font> f = memnew(Font);
		String path = write("line.fnt", std::string(row.line) + "\n");
		EXPECT_EQ(f->create_from_fnt(path), OK);
		EXPECT_EQ(f->get_name(), row.name);
		EXPECT_EQ(f->get_height(), row.height);
	}
}

// Pages are appended as they load, and the id in the file reserves no place. With page 0 missing,
// b.tpg becomes index 0, so 'A' on page 0 draws from it, while 'B' on page 1 points past the end.
TEST_F(FontFntTest, MissingPagesAreLeftOutAndLaterPagesMoveDown) {
	write("b.tpg", "");
	String path = write("m.fnt",
			"page id=0 file=\"missing.tpg\"\n"
			"page id=1 file=\"b.tpg\"\n"
			"char id=66 page=1 width=3 height=3\n"
			"char id=65 page=0 width=3 height=3");
	varlo_test::OutputCapture capture;
	// A missing page does not fail the load as a whole; it is only reported.
	EXPECT_EQ(font->create_from_fnt(path), OK);
	// The resource loader may report errors of its own first, so just the last message is
	// compared.
	ASSERT_FALSE(capture.errors().empty());
	EXPECT_EQ(capture.errors().back(), "Can't load font texture!");
	ASSERT_EQ(font->get_texture_count(), 1);
	EXPECT_EQ(Ref<FontFntPage>(font->get_texture(0))->source, String((dir + "/b.tpg").c_str()));
	// The last line has no line feed and still counts.
	EXPECT_EQ(font->get_character_count(), 2);

	// 'B' names page 1, which no longer exists: kept, and refused when drawn.
	FakeVisualServer vs;
	// Empties the capture of the loading errors, leaving only what drawing reports.
	capture.take();
	font->draw(RID(), Point2(), "AB");
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' c->texture_idx<-1 || c->texture_idx>=textures.size() ' is true. Continuing..:" }));
	EXPECT_EQ(vs.count("canvas_item_add_texture_rect_region"), 1); // 'A' only
}

TEST_F(FontFntTest, KerningAmountsAreNegatedWithoutOverflow) {
	struct Row {
		const char *amount;
		int stored;
	} rows[] = {
		{ "-2", 2 },
		{ "3", -3 },
		{ "0", 0 },
		{ "2147483647", -2147483647 },
		// The one amount whose negation is no int wraps as 32-bit arithmetic
		// does, instead of overflowing.
		{ "-2147483648", INT_MIN },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.amount);
		String path = write("k.fnt", std::string("kerning first=1 second=2 amount=") + row.amount + "\n");
		EXPECT_EQ(font->create_from_fnt(path), OK);
		EXPECT_EQ(font->get_kerning_pair(1, 2), row.stored);
		// The same font is loaded again for every row. Had the -3 of the second row survived into
		// the third, the amount 0 would have removed the pair and left no keys; one key shows that
		// each load starts from cleared tables.
		EXPECT_EQ(font->get_kerning_pair_keys().size(), 1); // a 0 for an absent pair is stored too
	}
}

TEST_F(FontFntTest, EmptyAndMissingFiles) {
	font->set_height(30);
	font->add_char('x', 0, Rect2(0, 0, 1, 1));
	// An empty description is valid. It resets the font, so the height goes from 30 back to 1 and
	// the character is gone.
	EXPECT_EQ(font->create_from_fnt(write("empty.fnt", "")), OK);
	EXPECT_EQ(font->get_height(), 1);
	EXPECT_EQ(font->get_character_count(), 0);

	font->set_height(30);
	varlo_test::OutputCapture capture;
	// The file is opened before anything is cleared, so a failed open leaves the old contents
	// usable.
	EXPECT_EQ(font->create_from_fnt(String((dir + "/none.fnt").c_str())), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(capture.errors().back(), "Method/Function Failed, returning: ERR_FILE_NOT_FOUND");
	EXPECT_EQ(font->get_height(), 30); // untouched
}

} // namespace
