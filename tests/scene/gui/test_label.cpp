/*************************************************************************/
/*  test_label.cpp                                                       */
/*************************************************************************/
// Label: the word cache (lines, character count, minimum size), wrapping of
// Latin and non-Latin text, horizontal and vertical alignment, justified
// lines, visible characters, shadows and outlines, and bad input.

#include "control_test_util.h"

#include "core/image.h"
#include "scene/gui/label.h"

#include <map>
#include <math.h>

namespace {

// Advances of the test font: letters and digits 6, space 4, 'X' 9 (there is
// no lower-case 'x'), the CJK character 10. Height 10, ascent 8. Each
// character's source rectangle starts at its own x, so a drawn quad tells
// which character it is.
const CharType CJK = 0x4E00;

class LabelTest : public ControlTreeTest {
protected:
	Ref<Font> font;
	Ref<ImageTexture> page;
	std::map<int, CharType> char_at_src; // source x -> character

	void add_char(CharType p_c, int p_advance) {
		int src_x = (int)char_at_src.size() * 16;
		char_at_src[src_x] = p_c;
		font->add_char(p_c, 0, Rect2(src_x, 0, p_advance, 10), Size2(), p_advance);
	}

	void SetUp() override {
		ControlTreeTest::SetUp();
		page = Ref<ImageTexture>(memnew(ImageTexture));
		page->create(2048, 16, Image::FORMAT_RGBA);
		font = Ref<Font>(memnew(Font));
		font->set_height(10);
		font->set_ascent(8);
		font->add_texture(page);
		for (CharType c = 'a'; c <= 'z'; c++)
			if (c != 'x')
				add_char(c, 6);
		for (CharType c = 'A'; c <= 'Z'; c++)
			add_char(c, c == 'X' ? 9 : 6);
		add_char(' ', 4);
		add_char('.', 6);
		add_char(CJK, 10);
	}

	void TearDown() override {
		font = Ref<Font>();
		page = Ref<ImageTexture>();
		ControlTreeTest::TearDown();
	}

	// Wrapping is set before the size: a label is never narrower than its
	// minimum, which is the whole text while it does not wrap.
	Label *make(const String &p_text, Size2 p_size = Size2(100, 10), bool p_autowrap = false) {
		Label *l = memnew(Label);
		l->set_autowrap(p_autowrap);
		l->add_font_override("font", font);
		l->add_color_override("font_color", Color(1, 1, 1, 1));
		l->add_color_override("font_color_shadow", Color(0, 0, 0, 0));
		root()->add_child(l);
		l->set_text(p_text);
		l->set_size(p_size);
		flush();
		return l;
	}

	// The label's drawing as "<char>@x,y" of each quad (top-left), in order;
	// a shadow quad is marked with a leading "~".
	std::string drawn(Label *p_label) {
		vs->clear_log();
		p_label->update();
		flush();
		std::string s;
		for (const FakeVisualServer::Call &call : vs->calls_named("canvas_item_add_texture_rect_region")) {
			Rect2 r = call.args[1];
			Rect2 src = call.args[3];
			Color mod = call.args[4];
			CharType c = char_at_src[(int)src.pos.x];
			std::string name = c == CJK ? "CJK" : std::string(1, (char)c);
			s += (s.empty() ? "" : " ") + std::string(mod.r == 0 ? "~" : "") + name + "@" + std::to_string((int)r.pos.x) + "," + std::to_string((int)r.pos.y);
		}
		return s;
	}
};

TEST_F(LabelTest, MeasuresLinesCharactersAndMinimumSize) {
	struct Row {
		const char *text;
		bool uppercase;
		int lines, chars;
		Size2 min;
	};
	const Row rows[] = {
		{ "", false, 1, 1, Size2(4, 10) },
		{ "ab", false, 1, 4, Size2(20, 10) },
		{ "a\nb", false, 2, 4, Size2(14, 20) },
		{ "ab  cd", false, 1, 6, Size2(40, 10) },
		{ "x", false, 1, 3, Size2(8, 10) },
		{ "x", true, 1, 3, Size2(17, 10) },
		{ "a\n\nb", false, 3, 4, Size2(14, 30) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.text);
		Label *l = make(row.text);
		l->set_uppercase(row.uppercase);
		EXPECT_EQ(l->get_line_count(), row.lines);
		EXPECT_EQ(l->get_total_character_count(), row.chars);
		EXPECT_EQ(l->get_minimum_size(), row.min);
		// Without wrapping every line is on the page, so the first drawn line is 0.
		EXPECT_EQ(l->get_val(), 0);
		EXPECT_EQ(l->get_max(), row.lines);
		memdelete(l);
	}
}

TEST_F(LabelTest, ClipAndAutowrapChangeTheMinimumSize) {
	Label *l = make("abc");
	l->set_clip_text(true);
	EXPECT_EQ(l->get_minimum_size(), Size2(1, 10));
	l->set_autowrap(true);
	EXPECT_EQ(l->get_minimum_size(), Size2(1, 1));
	Label *outside = memnew(Label("a\nb"));
	EXPECT_EQ(outside->get_line_count(), 1);
	memdelete(outside);
}

TEST_F(LabelTest, WrapsWholeLatinWordsAndCutsNonLatinText) {
	struct Row {
		const char *name;
		String text;
		float width;
		int lines;
		std::string drawing;
	};
	const Row rows[] = {
		{ "words move whole", "aaa bbb ccc", 30, 3, "a@0,0 a@6,0 a@12,0 b@0,10 b@6,10 b@12,10 c@0,20 c@6,20 c@12,20" },
		// The overflowing line still ends with a wrap break, so an empty line follows.
		{ "a long word overflows", "abcdefgh", 20, 2, "a@0,0 b@6,0 c@12,0 d@18,0 e@24,0 f@30,0 g@36,0 h@42,0" },
		{ "spaces after a break vanish", "aaaa   bb", 26, 2, "a@0,0 a@6,0 a@12,0 a@18,0 b@0,10 b@6,10" },
		{ "non-Latin cut before the overflow", String(L"\u4E00\u4E00\u4E00\u4E00"), 25, 2, "CJK@0,0 CJK@10,0 CJK@0,10 CJK@10,10" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Label *l = make(row.text, Size2(row.width, 40), true);
		EXPECT_EQ(l->get_line_count(), row.lines);
		EXPECT_EQ(drawn(l), row.drawing);
		memdelete(l);
	}
}

TEST_F(LabelTest, AlignsLinesHorizontallyAndVertically) {
	struct Row {
		const char *name;
		const char *text;
		Label::Align align;
		Label::VAlign valign;
		Size2 size;
		bool autowrap;
		std::string drawing;
	};
	const Label::Align L = Label::ALIGN_LEFT, C = Label::ALIGN_CENTER, R = Label::ALIGN_RIGHT, F = Label::ALIGN_FILL;
	const Label::VAlign T = Label::VALIGN_TOP;
	const Row rows[] = {
		{ "centre", "ab", C, T, Size2(100, 10), false, "a@44,0 b@50,0" },
		{ "right", "ab", R, T, Size2(100, 10), false, "a@88,0 b@94,0" },
		{ "leading spaces drawn but not centred", "  ab", C, T, Size2(100, 10), false, "a@52,0 b@58,0" },
		{ "fill justifies a wrapped line only", "aa bb cc", F, T, Size2(40, 20), true, "a@0,0 a@6,0 b@28,0 b@34,0 c@0,10 c@6,10" },
		{ "left keeps the space", "aa bb cc", L, T, Size2(40, 20), true, "a@0,0 a@6,0 b@16,0 b@22,0 c@0,10 c@6,10" },
		{ "valign centre", "ab", L, Label::VALIGN_CENTER, Size2(100, 50), false, "a@0,20 b@6,20" },
		{ "valign bottom", "ab", L, Label::VALIGN_BOTTOM, Size2(100, 50), false, "a@0,40 b@6,40" },
		{ "valign fill, one line stays on top", "ab", L, Label::VALIGN_FILL, Size2(100, 50), false, "a@0,0 b@6,0" },
		{ "valign fill spreads lines", "a\nb", L, Label::VALIGN_FILL, Size2(100, 50), false, "a@0,0 b@0,40" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Label *l = make(row.text, row.size, row.autowrap);
		l->set_align(row.align);
		l->set_valign(row.valign);
		EXPECT_EQ(drawn(l), row.drawing);
		memdelete(l);
	}
}

TEST_F(LabelTest, VisibleCharactersLimitTheDrawing) {
	struct Row {
		float percent;
		std::string drawing;
	};
	const Row rows[] = {
		{ 0.5f, "a@0,0 b@6,0 c@16,0" },
		{ -1, "a@0,0 b@6,0 c@16,0 d@22,0" },
		{ 1, "a@0,0 b@6,0 c@16,0 d@22,0" },
		{ 0, "" },
	};
	Label *l = make("ab cd");
	for (const Row &row : rows) {
		l->set_percent_visible(row.percent);
		EXPECT_EQ(l->get_percent_visible(), row.percent);
		EXPECT_EQ(drawn(l), row.drawing) << row.percent;
	}
	{
		// NaN passes the sign check; its count of characters was undefined.
		varlo_test::OutputCapture out;
		l->set_percent_visible(NAN);
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' Math::is_nan(p_percent) ' is true." });
	}
	EXPECT_EQ(l->get_percent_visible(), 0);
	EXPECT_EQ(drawn(l), "");
	for (float huge : { INFINITY, 1e30f }) {
		// A count past the int range had no int to become; the label keeps its own.
		varlo_test::OutputCapture out;
		l->set_percent_visible(huge);
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' !(chars < 2147483648.0f) ' is true." }) << huge;
		EXPECT_EQ(l->get_percent_visible(), 0);
		EXPECT_EQ(drawn(l), "");
	}
	// The count is fixed when set: a longer text still draws three characters.
	l->set_percent_visible(0.5f);
	l->set_text("abcdefgh");
	EXPECT_EQ(drawn(l), "a@0,0 b@6,0 c@12,0");
}

TEST_F(LabelTest, DrawsShadowsAndOutlinesBeforeTheText) {
	Label *l = make("ab");
	l->add_color_override("font_color_shadow", Color(0, 0, 0, 1));
	l->add_constant_override("shadow_offset_x", 1);
	l->add_constant_override("shadow_offset_y", 2);
	EXPECT_EQ(drawn(l), "~a@1,2 ~b@7,2 a@0,0 b@6,0");
	l->add_constant_override("shadow_as_outline", 1);
	EXPECT_EQ(drawn(l), "~a@1,2 ~a@-1,2 ~a@1,-2 ~a@-1,-2 ~b@7,2 ~b@5,2 ~b@7,-2 ~b@5,-2 a@0,0 b@6,0");
	// No visible characters: no shadow either.
	l->set_visible_characters(0);
	EXPECT_EQ(drawn(l), "");
}

TEST_F(LabelTest, ScrollsFromTheRangeValue) {
	Label *l = make("a\nb\nc\nd", Size2(100, 20), true);
	// Four lines, two fit: the value a new range starts with (1) stays.
	EXPECT_EQ(l->get_line_count(), 4);
	EXPECT_EQ(l->get_val(), 1);
	EXPECT_EQ(drawn(l), "b@0,0 c@0,10 d@0,20");
}

TEST_F(LabelTest, RefusesAlignmentsOutOfRange) {
	Label *l = make("ab");
	l->set_align(Label::ALIGN_RIGHT);
	l->set_valign(Label::VALIGN_BOTTOM);
	varlo_test::OutputCapture out;
	l->set_align(Label::Align(4));
	l->set_valign(Label::VAlign(-1));
	ASSERT_EQ(out.errors().size(), 2u);
	EXPECT_EQ(out.errors()[0], "Index p_align out of size (4).");
	EXPECT_EQ(out.errors()[1], "Index p_align out of size (4).");
	EXPECT_EQ(l->get_align(), Label::ALIGN_RIGHT);
	EXPECT_EQ(l->get_valign(), Label::VALIGN_BOTTOM);
}

TEST_F(LabelTest, WithoutAFontMeasuresNothingAndDrawsNothing) {
	Label *l = memnew(Label);
	root()->add_child(l);
	l->set_text("ab\ncd");
	l->set_size(Size2(50, 20));
	flush();
	EXPECT_EQ(l->get_minimum_size().height, 0);
	EXPECT_EQ(l->get_line_height(), 0);
	l->set_autowrap(true);
	EXPECT_EQ(l->get_line_count(), 2);
	EXPECT_EQ(drawn(l), "");
}

} // namespace

namespace {

class LabelRangeTest : public ControlTreeTest {};

// The value record under the label: kept in [min, max - page].
TEST_F(LabelRangeTest, ValueStaysWithinMinimumAndMaximumLessPage) {
	Range *r = memnew(Range);
	EXPECT_EQ(r->get_val(), 1);
	EXPECT_EQ(r->get_min(), 0);
	EXPECT_EQ(r->get_max(), 100);
	EXPECT_EQ(r->get_step(), 1);
	EXPECT_EQ(r->get_page(), 0);
	struct Row {
		const char *op;
		double arg, val;
	};
	const Row rows[] = {
		{ "val", 8, 8 },
		{ "max", 10, 8 },
		{ "page", 4, 6 },
		{ "val", -3, 0 },
		{ "val", 50, 6 },
		{ "max", 2, 0 },
	};
	ControlProbe *probe = add("r");
	// Only a range inside the tree announces; "changed" carries the value.
	root()->add_child(r);
	r->connect("changed", probe, "on_signal");
	for (const Row &row : rows) {
		std::string op = row.op;
		if (op == "val")
			r->set_val(row.arg);
		else if (op == "max")
			r->set_max(row.arg);
		else
			r->set_page(row.arg);
		EXPECT_EQ(r->get_val(), row.val) << op << " " << row.arg;
		EXPECT_EQ(take(), op == "val" ? "" : "r:" + std::to_string((int)row.val)) << op;
	}
	memdelete(r);
}

} // namespace
