/*************************************************************************/
/*  test_text_edit_draw.cpp                                              */
/*************************************************************************/
// TextEdit drawing under the fixture's font (every character 6 px, height
// 10, ascent 8) with "line_spacing" 4, so rows are 14 high and a row's
// glyphs start 2 px into it.

#include "text_edit_draw_test_util.h"

#include "scene/gui/scroll_bar.h"

namespace {

TEST_F(TextEditDrawTest, RowsGutterBandsAndCursor) {
	// 60 px high less the frame's 4 holds 4 rows: the fifth line is not drawn.
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 60));
	te->set_text("ab\ncd\nef\ngh\nij");
	te->set_show_line_numbers(true);
	te->set_line_as_marked(1, true);
	te->set_line_as_breakpoint(2, true);
	te->cursor_set_line(0);
	te->cursor_set_column(2);
	// One digit for 5 lines; the gutter is two zeros wide; the text area
	// runs from 4 + 12 to 200 - 4. The cursor after the line's end is a bar
	// where the next character would be.
	EXPECT_EQ(frame(), "normal@0,0,200,60 "
					   "1/dim@4,2 current@16,2,180,14 ab/font@16,2 font@28,2,1,14 "
					   "2/dim@4,16 mark@16,16,180,14 cd/font@16,16 "
					   "3/dim@4,30 breakpoint@16,30,180,14 ef/font@16,30 "
					   "4/dim@4,44 gh/font@16,44");

	// Without numbers the text starts at the frame's margin; the focus box
	// goes over the frame; the cursor bar stands at its character's left
	// edge, drawn after the glyph.
	te->set_show_line_numbers(false);
	te->set_line_as_marked(1, false);
	te->set_line_as_breakpoint(2, false);
	te->cursor_set_line(1);
	te->cursor_set_column(1);
	te->grab_focus();
	flush();
	EXPECT_EQ(frame(), "normal@0,0,200,60 focus@0,0,200,60 "
					   "ab/font@4,2 "
					   "current@4,16,192,14 cd/font@4,16 font@10,16,1,14 "
					   "ef/font@4,30 gh/font@4,44");
}

TEST_F(TextEditDrawTest, GutterWidthFollowsTheLineCount) {
	struct Case {
		int lines;
		const char *expected; // the one visible row
	} cases[] = {
		{ 8, "1/dim@4,2 current@16,2,180,14 x/font@16,2 font@16,2,1,14" },
		{ 9, "01/dim@4,2 current@22,2,174,14 x/font@22,2 font@22,2,1,14" },
		{ 99, "001/dim@4,2 current@28,2,168,14 x/font@28,2 font@28,2,1,14" },
	};
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 18));
	te->set_show_line_numbers(true);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.lines);
		te->set_text(lines(c.lines, "x"));
		te->cursor_set_line(0);
		te->cursor_set_column(0);
		EXPECT_EQ(frame(), std::string("normal@0,0,200,18 ") + c.expected);
	}
}

TEST_F(TextEditDrawTest, SelectionCoversCharactersNotLineEnds) {
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 32));
	te->set_text("abcd\nefgh");
	te->cursor_set_line(1);
	te->cursor_set_column(3);
	te->select(0, 2, 1, 1);
	EXPECT_EQ(frame(), "normal@0,0,200,32 "
					   "ab/font@4,2 selection@16,2,6,14 c/sel@16,2 selection@22,2,6,14 d/sel@22,2 "
					   "current@4,16,192,14 selection@4,16,6,14 e/sel@4,16 fgh/font@10,16 font@22,16,1,14");
}

TEST_F(TextEditDrawTest, TabsStopsIconsAndTheRightEdge) {
	// A space is 6 px and a tab 4 spaces: stops every 24 px.
	te = place(memnew(TextEdit), Rect2(0, 0, 70, 46));
	te->set_draw_tabs(true);
	te->set_text("a\tb\nabcd\tb\nabcdefghijk");
	te->cursor_set_line(2);
	te->cursor_set_column(11);
	// The cursor after "k" scrolls the view until it stands 20 px inside
	// the 62 px text area: 25 px.
	EXPECT_EQ(frame(), "normal@0,0,70,46 b/font@27,16 current@4,30,62,14 fghijk/font@9,30 font@45,30,1,14");
	// Scrolled back: the icon is centred in its row: a tab at 6 is 18 wide,
	// at 24 a whole stop. In the 62 px text area "abcdefghij" fits; "k"
	// would reach the right edge, so it and the cursor bar after it stay
	// undrawn.
	te->set_h_scroll(0);
	EXPECT_EQ(frame(), "normal@0,0,70,46 "
					   "a/font@4,2 tex8x6@10,6 b/font@28,2 "
					   "abcd/font@4,16 tex8x6@28,20 b/font@52,16 "
					   "current@4,30,62,14 abcdefghij/font@4,30");
	te->set_draw_tabs(false);
	EXPECT_EQ(frame(), "normal@0,0,70,46 a/font@4,2 b/font@28,2 abcd/font@4,16 b/font@52,16 current@4,30,62,14 abcdefghij/font@4,30");
}

TEST_F(TextEditDrawTest, SyntaxColours) {
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 46));
	te->add_keyword_color("if", colors["kw"]);
	te->set_symbol_color(colors["sym"]);
	te->add_color_region("<!--", "-->", colors["cmt"]);
	te->set_custom_bg_color(colors["bg"]);
	te->set_syntax_coloring(true);
	te->set_text("ifx if(\na<!--b\nc-->d");
	te->cursor_set_line(2);
	te->cursor_set_column(0);
	// Only a whole word is a keyword; a region runs across lines and both
	// its keys take its colour. The background fill sits half the frame's
	// margins in.
	EXPECT_EQ(frame(), "normal@0,0,200,46 bg@2,1,194,43 "
					   "ifx /font@4,2 if/kw@28,2 (/sym@40,2 "
					   "a/font@4,16 <!--b/cmt@10,16 "
					   "current@4,30,192,14 c/cmt@4,30 font@4,30,1,14 -->/cmt@10,30 d/font@28,30");

	// A region opened above the view colours the rows below it; without
	// colouring everything is in the font colour.
	te->set_custom_bg_color(Color(0, 0, 0, 0));
	te->set_text("<!--\nx\ny-->z\nif\n\n");
	te->cursor_set_line(5);
	frame();
	te->set_v_scroll(1);
	EXPECT_EQ(frame(), "normal@0,0,200,46 x/cmt@4,2 y-->/cmt@4,16 z/font@28,16 if/kw@4,30");
	// What opened the region above the view is remembered only until a
	// line above it changes.
	te->set_line(0, "<!-");
	EXPECT_EQ(frame(), "normal@0,0,200,46 x/font@4,2 y/font@4,16 -->/sym@10,16 z/font@28,16 if/kw@4,30");
	te->set_line(0, "<!--");
	EXPECT_EQ(frame(), "normal@0,0,200,46 x/cmt@4,2 y-->/cmt@4,16 z/font@28,16 if/kw@4,30");
	te->set_syntax_coloring(false);
	EXPECT_EQ(frame(), "normal@0,0,200,46 x/font@4,2 y-->z/font@4,16 if/font@4,30");
}

// A region opened hundreds of lines above the view, scrolled to from
// below and from above, and reopened by an edit far above.
TEST_F(TextEditDrawTest, RegionsOpenedFarAboveTheView) {
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 46));
	te->add_color_region("<!--", "-->", colors["cmt"]);
	te->set_syntax_coloring(true);
	te->set_text("<!--\n" + lines(299, "x") + "\n-->\n" + lines(299, "y"));
	frame();
	struct Case {
		int line_ofs;
		const char *rows;
	} cases[] = {
		{ 400, "y/font@4,2 y/font@4,16 y/font@4,30" },
		{ 100, "x/cmt@4,2 x/cmt@4,16 x/cmt@4,30" },
		{ 299, "x/cmt@4,2 -->/cmt@4,16 y/font@4,30" },
		{ 550, "y/font@4,2 y/font@4,16 y/font@4,30" },
		{ 257, "x/cmt@4,2 x/cmt@4,16 x/cmt@4,30" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line_ofs);
		te->set_v_scroll(c.line_ofs);
		EXPECT_EQ(frame(), std::string("normal@0,0,200,46 ") + c.rows);
	}
	te->set_line(0, "<!-");
	te->set_v_scroll(257);
	EXPECT_EQ(frame(), "normal@0,0,200,46 x/font@4,2 x/font@4,16 x/font@4,30");
	te->set_line(0, "<!--");
	te->set_line(1, "-->");
	te->set_v_scroll(100);
	EXPECT_EQ(frame(), "normal@0,0,200,46 x/font@4,2 x/font@4,16 x/font@4,30");
}

TEST_F(TextEditDrawTest, ScrollBarsShowWhatDoesNotFit) {
	// 4 rows of a 192 px wide text area.
	struct Case {
		int lines;
		int line_chars;
		const char *expected; // "v<max>/<page> h<max>/<page>", "-" when hidden
	} cases[] = {
		{ 3, 1, "- -" },
		{ 20, 1, "v20/4 -" },
		{ 20, 30, "v20/4 -" }, // 180 px fits beside the vertical bar
		{ 20, 31, "v20/4 h186/192" },
		{ 1, 40, "- h240/192" },
		{ 4, 40, "v4/4 h240/192" }, // the horizontal bar takes a row
	};
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 60));
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.lines) + " x " + std::to_string(c.line_chars));
		te->set_text(lines(c.lines, String(std::string(c.line_chars, 'w').c_str())));
		frame();
		std::string got;
		for (bool vertical : { true, false }) {
			ScrollBar *sb = bar(vertical);
			got += got.empty() ? "" : " ";
			got += sb->is_visible() ? std::string(vertical ? "v" : "h") + std::to_string((int)sb->get_max()) + "/" + std::to_string((int)sb->get_page()) : "-";
		}
		EXPECT_EQ(got, c.expected);
	}
	// The vertical bar runs down the right edge inside the frame's top and
	// bottom margins, the horizontal one along the bottom beside it.
	EXPECT_EQ(bar(true)->get_rect(), Rect2(190, 2, 10, 54));
	EXPECT_EQ(bar(false)->get_rect(), Rect2(0, 50, 190, 10));
}

TEST_F(TextEditDrawTest, ScrollingMovesTheRows) {
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 32));
	String s = "abcdefghij" + String(std::string(40, 'w').c_str());
	for (int i = 1; i < 10; i++)
		s += "\n" + itos(i);
	te->set_text(s);
	te->cursor_set_line(9);
	frame();
	te->set_v_scroll(5);
	EXPECT_EQ(te->get_v_scroll(), 5);
	EXPECT_EQ(frame(), "normal@0,0,200,32 5/font@4,2 6/font@4,16");
	// Characters scrolled out on the left are measured, not drawn.
	te->set_v_scroll(0);
	te->set_h_scroll(12);
	EXPECT_EQ(te->get_h_scroll(), 12);
	std::string f = frame();
	EXPECT_EQ(f.substr(0, f.find(' ', 18)), "normal@0,0,200,32 cdefghijwwwwwwwwwwwwwwwwwwwwwww/font@4,2");

	// Short text: both bars hide, the view returns to the first line, and
	// a horizontal scroll asked for then changes nothing.
	te->set_h_scroll(0);
	te->set_text("a\nb");
	te->set_v_scroll(2);
	const std::string from_the_top = "normal@0,0,200,32 current@4,2,192,14 a/font@4,2 font@4,2,1,14 b/font@4,16";
	EXPECT_EQ(frame(), from_the_top);
	te->set_h_scroll(6);
	EXPECT_EQ(frame(), from_the_top);
}

TEST_F(TextEditDrawTest, BracesUnderlineTheirPartners) {
	struct Case {
		const char *text;
		int line, column;
		const char *expected;
	} cases[] = {
		// After ")" whose "(" is on the line above: both underlined.
		{ "f(a\nb)c", 1, 2, "f/font@4,2 _/font@10,2 (a/font@10,2 current@4,16,192,14 b/font@4,16 _/font@10,16 )c/font@10,16 font@16,16,1,14" },
		// Without its "(", the ")" is underlined and drawn in the mismatch
		// colour, and only it: "c" after it keeps the font colour.
		{ "a\nb)c", 1, 2, "a/font@4,2 current@4,16,192,14 b/font@4,16 _/mismatch@10,16 )/mismatch@10,16 c/font@16,16 font@16,16,1,14" },
		// Brackets inside a string are passed over: "(" matches the last ")".
		{ "(\")\")", 0, 0, "current@4,2,192,14 _/font@4,2 (/font@4,2 font@4,2,1,14 \")\"/font@10,2 _/font@28,2 )/font@28,2" },
		// Backwards, an escaped quote does not end the string, and the quote
		// just left of its backslash does.
		{ "(\"\\\"\")", 0, 6, "current@4,2,192,14 _/font@4,2 (\"\\\"\"/font@4,2 _/font@34,2 )/font@34,2 font@40,2,1,14" },
		// An opening bracket without a partner.
		{ "x[y", 0, 1, "current@4,2,192,14 x/font@4,2 _/mismatch@10,2 [/mismatch@10,2 font@10,2,1,14 y/font@16,2" },
	};
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 32));
	te->set_brace_matching(true);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		te->set_text(c.text);
		te->cursor_set_line(c.line);
		te->cursor_set_column(c.column);
		EXPECT_EQ(frame(), std::string("normal@0,0,200,32 ") + c.expected);
	}
	te->set_brace_matching(false);
	EXPECT_EQ(frame(), "normal@0,0,200,32 current@4,2,192,14 x[/font@4,2 font@10,2,1,14 y/font@16,2");
}

TEST_F(TextEditDrawTest, TheViewFollowsTheCursor) {
	// 3 rows of a 62 px text area; six lines and a 96 px one want both
	// bars, so the cursor is kept in 2 rows and 62 - 10 - 20 = 32 px.
	te = place(memnew(TextEdit), Rect2(0, 0, 70, 46));
	te->set_text("l0\nl1\nabcdefghijklmnop\nl3\nl4\nl5");
	frame();
	te->cursor_set_line(2);
	te->cursor_set_column(16);
	EXPECT_EQ(frame(), "normal@0,0,70,46 current@4,16,62,14 lmnop/font@5,16 font@35,16,1,14");
	EXPECT_EQ(te->get_v_scroll(), 1);
	te->cursor_set_column(0);
	te->cursor_set_line(5);
	EXPECT_EQ(frame(), "normal@0,0,70,46 l4/font@4,2 current@4,16,62,14 l/font@4,16 font@4,16,1,14 5/font@10,16");
	te->cursor_set_line(1);
	EXPECT_EQ(frame(), "normal@0,0,70,46 current@4,2,62,14 l/font@4,2 font@4,2,1,14 1/font@10,2 abcdefghij/font@4,16 l3/font@4,30");

	// Made lower, the view scrolls so that the cursor's row stays in it.
	te->cursor_set_line(0);
	te->cursor_set_line(1);
	te->set_size(Size2(70, 32));
	EXPECT_EQ(frame(), "normal@0,0,70,32 current@4,2,62,14 l/font@4,2 font@4,2,1,14 1/font@10,2 abcdefghij/font@4,16");

	// The wheel scrolls three lines a step.
	te->set_size(Size2(70, 46));
	te->cursor_set_line(0);
	frame();
	press(30, 20, BUTTON_WHEEL_DOWN);
	EXPECT_EQ(frame(), "normal@0,0,70,46 l3/font@4,2 l4/font@4,16 l5/font@4,30");
	press(30, 20, BUTTON_WHEEL_UP);
	EXPECT_EQ(te->get_v_scroll(), 0);
}

} // namespace
