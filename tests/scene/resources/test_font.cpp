/*************************************************************************/
/*  test_font.cpp                                                        */
/*************************************************************************/
// Font: the character and kerning tables, measuring, drawing into a canvas
// item (seen through the fake visual server) and the stored properties.

#include "scene/resources/font.h"

#include "core/array.h"
#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>

#include <string>
#include <vector>

namespace {

// A page with a server texture of its own and a fixed size.
class FontTestPage : public Texture {
	OBJ_TYPE(FontTestPage, Texture);

	// Owned by the page: created in the constructor and freed in the destructor, both through the
	// singleton, so a server must exist at both moments.
	RID rid;

public:
	int get_width() const override { return 64; }
	int get_height() const override { return 32; }
	RID get_rid() const override { return rid; }
	bool has_alpha() const override { return true; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }

	FontTestPage() { rid = VisualServer::get_singleton()->texture_create(); }
	~FontTestPage() { VisualServer::get_singleton()->free(rid); }
};

// The texture-region commands recorded since the last call, as
// (destination, source, page RID id, modulate).
struct FontDrawn {
	Rect2 rect;
	Rect2 src;
	int texture;
	Color modulate;
	// Exact comparison, with no tolerance; the expected rectangles in these tests are whole
	// numbers for that reason.
	bool operator==(const FontDrawn &p_o) const { return rect == p_o.rect && src == p_o.src && texture == p_o.texture && modulate == p_o.modulate; }
};

// Lets a failed comparison print readable commands. The modulate is not printed, so two entries
// that look alike in a failure message may differ in colour.
std::ostream &operator<<(std::ostream &os, const FontDrawn &p_d) {
	return os << String(p_d.rect).utf8().get_data() << " src " << String(p_d.src).utf8().get_data() << " tex " << p_d.texture;
}

// Reading also empties the whole log, so each call returns just what was drawn since the previous
// one. A test can therefore check several draws in turn without clearing in between.
std::vector<FontDrawn> font_drawn(FakeVisualServer &p_vs, RID p_item) {
	std::vector<FontDrawn> out;
	for (const FakeVisualServer::Call &c : p_vs.calls_named("canvas_item_add_texture_rect_region")) {
		// RIDs are logged as their integer ids, hence the comparison with get_id().
		EXPECT_EQ(int(c.args[0]), (int)p_item.get_id());
		EXPECT_FALSE(bool(c.args[5])); // never transposed
		// The command carries destination, texture, source, modulate, while FontDrawn puts the
		// source before the texture, so arguments 2 and 3 swap places.
		out.push_back({ c.args[1], c.args[3], c.args[2], c.args[4] });
	}
	p_vs.clear_log();
	return out;
}

// Counts the "changed" signals of a font.
class FontChangeListener : public Object {
	OBJ_TYPE(FontChangeListener, Object);

protected:
	static void _bind_methods() {
		// The signal is connected by method name, so the method has to be bound under exactly this
		// string.
		ObjectTypeDB::bind_method("on_changed", &FontChangeListener::on_changed);
	}

public:
	int changed_calls = 0;
	void on_changed() { changed_calls++; }
};

class FontTest : public ::testing::Test {
protected:
	// Declared first so that it is destroyed last: members go in reverse order, and the pages free
	// their textures through the server when the Refs below release them.
	FakeVisualServer vs;
	Ref<FontTestPage> page0, page1;
	Ref<Font> font;
	RID item;

	void SetUp() override {
		page0 = Ref<FontTestPage>(memnew(FontTestPage));
		page1 = Ref<FontTestPage>(memnew(FontTestPage));
		font = Ref<Font>(memnew(Font));
		// Height 12 and ascent 9 leave a descent of 3. Glyph rows are placed from the ascent, and
		// measured strings are as tall as the height.
		font->set_height(12);
		font->set_ascent(9);
		font->add_texture(page0);
		font->add_texture(page1);
		// 'A': 7 wide, advance 8, offset (1, 2); 'V': page 1, advance 6;
		// ' ': no image, advance 4.
		font->add_char('A', 0, Rect2(2, 3, 7, 9), Vector2(1, 2), 8);
		font->add_char('V', 1, Rect2(10, 0, 6, 8), Vector2(0, 1), 6);
		// Texture index -1 marks a character that has an advance but nothing to draw. Its rect is
		// 3 wide and its advance 4, so a test can tell which one moved the pen.
		font->add_char(' ', -1, Rect2(0, 0, 3, 0), Vector2(), 4);
		font->add_kerning_pair('A', 'V', 2);
		item = vs.canvas_item_create();
		// Creating the pages and the item was logged too; tests start from an empty log.
		vs.clear_log();
	}
	int page_id(const Ref<FontTestPage> &p_page) { return (int)p_page->get_rid().get_id(); }
};

// The limit lies at zero, not at -1: -0.5 also becomes the rect width 7, while an advance of 0 is
// kept as a real zero-width character.
TEST(FontTable, AddCharTurnsANegativeAdvanceIntoTheWidth) {
	struct Row {
		float advance;
		float stored;
	} rows[] = { { -1, 7 }, { -0.5f, 7 }, { 0, 0 }, { 3.5f, 3.5f } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.advance);
		Ref<Font> font = memnew(Font);
		font->add_char(0x263A, 5, Rect2(1, 2, 7, 3), Vector2(-1, 4), row.advance);
		Font::Character c = font->get_character(0x263A);
		EXPECT_EQ(c.advance, row.stored);
		EXPECT_EQ(c.texture_idx, 5); // not checked when added
		EXPECT_EQ(c.rect, Rect2(1, 2, 7, 3));
		EXPECT_EQ(c.h_align, -1);
		EXPECT_EQ(c.v_align, 4);
	}
}

TEST(FontTable, ScriptDefaultsGiveNoOffsetAndTheWidthAsAdvance) {
	Ref<Font> font = memnew(Font);
	// Going through call() uses the defaults bound for scripts instead of the C++ ones. With
	// offset and advance left out, 'z' gets the width 5 as its advance.
	font->call("add_char", 'z', 0, Rect2(1, 1, 5, 2));
	Font::Character c = font->get_character('z');
	EXPECT_EQ(c.advance, 5);
	EXPECT_EQ(c.h_align, 0);
	EXPECT_EQ(c.v_align, 0);
	font->add_kerning_pair('z', 'y', 3);
	// The second character defaults to 0: no kerning looked up.
	EXPECT_EQ(Size2(font->call("get_char_size", 'z')), Size2(5, 2));
	// A stored kerning is subtracted, so the pair 'z', 'y' measures 5 - 3 = 2 wide. The height is
	// that of the glyph's rect.
	EXPECT_EQ(Size2(font->call("get_char_size", 'z', 'y')), Size2(2, 2));
}

// A script's character of NaN or 1e30 pixels read back through the chars
// array was an undefined conversion; the reals saturate into its ints.
TEST(FontTable, CharsArraySaturatesRealsBeyondTheIntRange) {
	Ref<Font> font = memnew(Font);
	// NaN is not below zero, so add_char keeps it as the advance instead of putting the width in
	// its place. That is visible in the last int: 0 from NaN, where the width of -1e30 would have
	// given INT_MIN.
	font->add_char('q', 2, Rect2(NAN, 1e30f, -1e30f, 4.5f), Vector2(INFINITY, -INFINITY), NAN);
	const DVector<int> chars = font->call("_get_chars");
	std::vector<int> got;
	for (int i = 0; i < chars.size(); i++)
		got.push_back(chars[i]);
	// One record is nine ints: character, page index, x, y, width, height, horizontal offset,
	// vertical offset, advance. NaN turns into 0, the huge values stop at the int limits, and 4.5
	// is cut to 4.
	EXPECT_EQ(got, std::vector<int>({ 'q', 2, 0, INT_MAX, INT_MIN, 4, INT_MAX, INT_MIN, 0 }));
}

TEST(FontTable, AbsentCharactersAndPagesGiveNeutralValues) {
	Ref<Font> font = memnew(Font);
	varlo_test::OutputCapture capture;
	// A missing character comes back as a default Character whose page index is 0, not the -1 of
	// an imageless glyph. The index alone does not show that the character is absent; the reported
	// error does.
	Font::Character c = font->get_character('x');
	EXPECT_EQ(c.texture_idx, 0);
	EXPECT_EQ(c.rect, Rect2());
	EXPECT_EQ(c.advance, 0);
	EXPECT_TRUE(font->get_texture(0).is_null());
	EXPECT_TRUE(font->get_texture(-1).is_null());
	// A null page is refused outright, so it takes up no index.
	font->add_texture(Ref<Texture>());
	EXPECT_EQ(font->get_texture_count(), 0);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Method/Function Failed, returning: Character()", "Index p_idx out of size (textures.size()).", "Index p_idx out of size (textures.size()).", "Condition ' p_texture.is_null() ' is true." }));
}

// Each record is first, second, amount. Sorting by the second character and then by the first puts
// B-A and 0x10000-A ahead of A-B and A-Z, whatever the order of adding.
TEST(FontTable, KerningPairsOrderBySecondCharacterAndZeroRemoves) {
	Ref<Font> font = memnew(Font);
	font->add_kerning_pair('B', 'A', 1);
	font->add_kerning_pair('A', 'B', 2);
	font->add_kerning_pair('C', 'A', 3);
	font->add_kerning_pair(0x10000, 'A', 4);
	font->add_kerning_pair('A', 'Z', 0); // absent: stored as 0
	font->add_kerning_pair('C', 'A', 0); // present: removed
	EXPECT_EQ(font->get_kerning_pair('A', 'B'), 2);
	EXPECT_EQ(font->get_kerning_pair('B', 'A'), 1);
	EXPECT_EQ(font->get_kerning_pair('C', 'A'), 0);
	// An absent pair reads as 0, just like a stored 0. Only the "kernings" array tells the two
	// apart.
	EXPECT_EQ(font->get_kerning_pair('Q', 'Q'), 0);
	DVector<int> k = font->get("kernings");
	std::vector<int> got;
	for (int i = 0; i < k.size(); i++)
		got.push_back(k[i]);
	EXPECT_EQ(got, (std::vector<int>{ 'B', 'A', 1, 0x10000, 'A', 4, 'A', 'B', 2, 'A', 'Z', 0 }));
}

// A string is as wide as the sum of its advances, less the kerning of each adjacent pair, and as
// tall as the font even when it is empty. Pairs are ordered: "AV" is 8 - 2 + 6 = 12, but "VA" is
// 14 because only A-V has an entry. Unknown characters add nothing.
TEST_F(FontTest, StringsMeasureTheirAdvancesLessKerning) {
	struct Row {
		const char *text;
		float width;
	} rows[] = {
		{ "", 0 },
		{ "A", 8 },
		{ "AV", 8 - 2 + 6 },
		{ "VA", 6 + 8 },
		{ "A V", 8 + 4 + 6 },
		{ "xyz", 0 },
		{ "AxV", 8 + 6 }, // the kerning needs the pair to be adjacent
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.text);
		EXPECT_EQ(font->get_string_size(row.text), Size2(row.width, 12));
	}
	// A single character takes its height from its own rect, 9 here, and not from the font's 12.
	// The kerning is taken off its width when the next character is given.
	EXPECT_EQ(font->get_char_size('A', 'V'), Size2(6, 9));
	EXPECT_EQ(font->get_char_size('A'), Size2(8, 9));
	// An unknown character measures zero in both directions.
	EXPECT_EQ(font->get_char_size('q', 'V'), Size2());
	EXPECT_EQ(font->get_descent(), 3);
	EXPECT_EQ(Size2(font->call("get_char_size", 'A')), Size2(8, 9));
}

TEST_F(FontTest, DrawPlacesEachGlyphFromTheBaseline) {
	Color m(0.5, 1, 1, 0.25);
	// Along x: 'A' lands at 100 + 1 = 101, 'V' at 106 + 0, then the space moves the pen from 112
	// to 116 without a command, and the last 'A' lands at 117.
	font->draw(item, Point2(100, 50), "AV A", m);
	// y = 50 - ascent 9 + v_align; the pen moves 8 - 2, then 6, then 4.
	EXPECT_EQ(font_drawn(vs, item), (std::vector<FontDrawn>{ { Rect2(101, 43, 7, 9), Rect2(2, 3, 7, 9), page_id(page0), m }, { Rect2(106, 42, 6, 8), Rect2(10, 0, 6, 8), page_id(page1), m }, { Rect2(117, 43, 7, 9), Rect2(2, 3, 7, 9), page_id(page0), m } }));

	// The return value is how far the caller should move the pen: the advance less the kerning
	// with the next character, 8 - 2 = 6.
	EXPECT_EQ(font->draw_char(item, Point2(10, 20), 'A', 'V', m), 6);
	EXPECT_EQ(font->draw_char(item, Point2(10, 20), 'A'), 8); // next -1: no pair
	// A space returns its advance and draws nothing; an unknown character returns 0 and draws
	// nothing. Neither appears in the log below.
	EXPECT_EQ(font->draw_char(item, Point2(10, 20), ' '), 4);
	EXPECT_EQ(font->draw_char(item, Point2(10, 20), 'z'), 0);
	EXPECT_EQ(font_drawn(vs, item), (std::vector<FontDrawn>{ { Rect2(11, 13, 7, 9), Rect2(2, 3, 7, 9), page_id(page0), m }, { Rect2(11, 13, 7, 9), Rect2(2, 3, 7, 9), page_id(page0), Color(1, 1, 1, 1) } }));
}

// A glyph is drawn while pen plus rect width stays within the clip width, equality included. For
// "AA" the second glyph needs 8 + 7 = 15, so 15 shows both and 10 only one; for " A" it needs 4 +
// 7 = 11. The horizontal offset does not count, and -1 switches clipping off.
TEST_F(FontTest, DrawStopsAtTheFirstGlyphPastTheClipWidth) {
	struct Row {
		const char *text;
		int clip_w;
		int glyphs;
	} rows[] = {
		{ "AA", 10, 1 }, // the second glyph would end at 8 + 1 + 7 > 10: its rect, not advance, counts
		{ "AA", 15, 2 },
		{ "AA", -1, 2 },
		{ "AA", 6, 0 },
		{ "AAA", 16, 2 },
		{ " A", 11, 1 },
		{ " A", 10, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE((String(row.text) + " " + itos(row.clip_w)).utf8().get_data());
		font->draw(item, Point2(), row.text, Color(1, 1, 1, 1), row.clip_w);
		EXPECT_EQ(font_drawn(vs, item).size(), (size_t)row.glyphs);
	}
}

// Free width is the given width less 16. At 101 that is 85: centring moves the text by 42, rounded
// down so that glyphs stay on whole pixels, and right alignment by the full 85. The extra 1 in
// each expected x is the offset of 'A' itself.
TEST_F(FontTest, AlignedDrawingOffsetsByTheFreeWidth) {
	// "AA" measures 16.
	struct Row {
		HAlign align;
		float width;
		float x;
	} rows[] = {
		{ HALIGN_LEFT, 101, 1 },
		{ HALIGN_CENTER, 101, 1 + 42 }, // floor(85 / 2)
		{ HALIGN_CENTER, 66, 1 + 25 },
		{ HALIGN_RIGHT, 101, 1 + 85 },
		{ HALIGN_RIGHT, 16, 1 }, // no free width: drawn from the left
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.x);
		// With the baseline at 9 and an ascent of 9, the glyph's top sits at its vertical offset,
		// 2.
		font->draw_halign(item, Point2(0, 9), row.align, row.width, "AA", Color(1, 1, 1, 1));
		std::vector<FontDrawn> d = font_drawn(vs, item);
		ASSERT_EQ(d.size(), 2u);
		EXPECT_EQ(d[0].rect.pos, Point2(row.x, 2));
	}
	// Narrower than the text: clipped at the width.
	font->draw_halign(item, Point2(0, 9), HALIGN_CENTER, 12.9, "AA", Color(1, 1, 1, 1));
	// The first 'A' needs 7 and fits into 12.9; the second needs 15 and is cut.
	EXPECT_EQ(font_drawn(vs, item).size(), 1u);
}

TEST_F(FontTest, GlyphsOnMissingPagesAreReportedAndSkipped) {
	// Pages 0 and 1 exist, so 2 is the first index past the end, and -2 lies below the -1 reserved
	// for imageless characters. add_char accepts both; the check comes when drawing.
	font->add_char('B', 2, Rect2(0, 0, 5, 5), Vector2(), 5);
	font->add_char('C', -2, Rect2(0, 0, 5, 5), Vector2(), 5);
	varlo_test::OutputCapture capture;
	font->draw(item, Point2(0, 9), "BACA");
	// The pen does not move for skipped glyphs.
	std::vector<FontDrawn> d = font_drawn(vs, item);
	ASSERT_EQ(d.size(), 2u);
	// Had the advance of 5 been applied for 'B' and 'C', the two 'A's would be at 6 and 19 instead
	// of 1 and 9.
	EXPECT_EQ(d[0].rect.pos, Point2(1, 2));
	EXPECT_EQ(d[1].rect.pos, Point2(9, 2));
	// draw_char returns 0 for such a glyph, not its advance of 5, which agrees with draw leaving
	// the pen in place.
	EXPECT_EQ(font->draw_char(item, Point2(), 'B'), 0);
	const std::string draw_err = "Condition ' c->texture_idx<-1 || c->texture_idx>=textures.size() ' is true. Continuing..:";
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ draw_err, draw_err, "Condition ' c->texture_idx<-1 || c->texture_idx>=textures.size() ' is true. returned: 0" }));
	EXPECT_TRUE(font_drawn(vs, item).empty());
}

TEST_F(FontTest, StoredPropertiesRestoreTheFontTruncated) {
	font->add_char('q', 0, Rect2(1.7, 2.2, 3.9, 4.5), Vector2(-1.5, 0.9), 5.99);
	font->set_distance_field_hint(true);

	Ref<Font> copy = memnew(Font);
	List<PropertyInfo> props;
	font->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		// Entries without the storage flag, such as headings, are not carried over.
		if (pi.usage & PROPERTY_USAGE_STORAGE) {
			names.push_back(pi.name.utf8().get_data());
			copy->set(pi.name, font->get(pi.name));
		}
	}
	// Names and order are both pinned: renaming a property would stop existing font files from
	// restoring it.
	EXPECT_EQ(names, (std::vector<std::string>{ "resource/name", "textures", "chars", "kernings", "height", "ascent", "distance_field", "script/script" }));

	EXPECT_EQ(copy->get_texture_count(), 2);
	// The page itself is shared; both fonts refer to the same texture.
	EXPECT_EQ(copy->get_texture(1), font->get_texture(1));
	EXPECT_EQ(copy->get_height(), 12);
	EXPECT_EQ(copy->get_ascent(), 9);
	EXPECT_TRUE(copy->is_distance_field_hint());
	EXPECT_EQ(copy->get_kerning_pair('A', 'V'), 2);
	EXPECT_EQ(copy->get_character_count(), 4);
	Font::Character q = copy->get_character('q');
	EXPECT_EQ(q.rect, Rect2(1, 2, 3, 4));
	EXPECT_EQ(q.h_align, -1);
	EXPECT_EQ(q.v_align, 0);
	EXPECT_EQ(q.advance, 5);
	// The imageless mark and the advance that differs from the width both survive the trip.
	Font::Character sp = copy->get_character(' ');
	EXPECT_EQ(sp.texture_idx, -1);
	EXPECT_EQ(sp.advance, 4);
}

TEST(FontProperties, WrongLengthsAreRefusedAsAWhole) {
	Ref<Font> font = memnew(Font);
	// Ten ints hold one whole character record and one int more. Nothing is added, so the length
	// is checked before the first record is read.
	DVector<int> ten;
	for (int i = 0; i < 10; i++)
		ten.push_back(i + 1);
	DVector<int> eighteen;
	// Two records of nine. 'a' is on page 0 with rect (1, 2, 3, 4), offsets 5 and 6 and advance
	// -1; 'b' has no image, rect (0, 0, 9, 9) and advance 3.
	for (int v : std::initializer_list<int>{ 'a', 0, 1, 2, 3, 4, 5, 6, -1, 'b', -1, 0, 0, 9, 9, 0, 0, 3 })
		eighteen.push_back(v);
	DVector<int> four;
	for (int v : std::initializer_list<int>{ 'a', 'b', 1, 2 })
		four.push_back(v);
	// Neither a number nor a Font is a texture. Unlike the int arrays, this one is judged element
	// by element: each bad entry gives its own error and is skipped.
	Array textures;
	textures.push_back(5);
	textures.push_back(Ref<Font>(memnew(Font)));

	varlo_test::OutputCapture capture;
	font->set("chars", ten);
	font->set("kernings", four);
	font->set("textures", textures);
	EXPECT_EQ(font->get_character_count(), 0);
	EXPECT_EQ(DVector<int>(font->get("kernings")).size(), 0);
	EXPECT_EQ(font->get_texture_count(), 0);
	const std::string tex_err = "Condition ' !tex.is_valid() ' is true. Continuing..:";
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' len%9 ' is true.", "Condition ' len%3 ' is true.", tex_err, tex_err }));

	font->set("chars", eighteen);
	EXPECT_EQ(font->get_character_count(), 2);
	EXPECT_EQ(font->get_character('a').advance, 3); // a negative advance becomes the width
	EXPECT_EQ(font->get_character('b').rect, Rect2(0, 0, 9, 9));
	EXPECT_EQ(font->get_character('b').advance, 3);
	EXPECT_EQ(font->get_character('b').texture_idx, -1);
}

TEST(FontProperties, OnlyTheDistanceFieldHintEmitsChanged) {
	ObjectTypeDB::register_type<FontChangeListener>();
	Ref<Font> font = memnew(Font);
	FontChangeListener *l = memnew(FontChangeListener);
	ASSERT_EQ(font->connect("changed", l, "on_changed"), OK);
	font->set_height(3);
	font->set_ascent(2);
	font->add_char('a', 0, Rect2(0, 0, 1, 1));
	font->add_kerning_pair('a', 'a', 1);
	EXPECT_EQ(l->changed_calls, 0);
	font->set_distance_field_hint(true);
	// Setting the same value again emits once more, as the setter does not compare with the old
	// one.
	font->set_distance_field_hint(true);
	EXPECT_EQ(l->changed_calls, 2);
	// The listener is a plain Object owned by this test, so it is disconnected before being
	// deleted; otherwise the font would keep a connection to freed memory.
	font->disconnect("changed", l, "on_changed");
	memdelete(l);
}

TEST(FontProperties, ClearRestoresTheStateAfterConstruction) {
	Ref<Font> font = memnew(Font);
	EXPECT_EQ(font->get_height(), 1);
	EXPECT_EQ(font->get_base_extension(), "fnt");
	font->set_height(20);
	font->set_ascent(15);
	font->add_char('a', 0, Rect2(0, 0, 1, 1));
	font->add_kerning_pair('a', 'a', 1);
	font->set_distance_field_hint(true);
	font->clear();
	EXPECT_EQ(font->get_height(), 1);
	EXPECT_EQ(font->get_ascent(), 0);
	EXPECT_EQ(font->get_character_count(), 0);
	// The key list is checked instead of the amount, since an absent pair and a stored 0 both read
	// as 0.
	EXPECT_EQ(font->get_kerning_pair_keys().size(), 0);
	EXPECT_FALSE(font->is_distance_field_hint());
}

} // namespace
