/*************************************************************************/
/*  test_text_edit_draw.cpp                                              */
/*************************************************************************/
// TextEdit drawing under the fixture's font (every character 6 px, height
// 10, ascent 8) with "line_spacing" 4, so rows are 14 high and a row's
// glyphs start 2 px into it.

#include "widget_test_util.h"

#include <map>

#include "scene/gui/text_edit.h"

namespace {

class TextEditDrawTest : public WidgetTest {
protected:
	TextEdit *te = nullptr;
	// Every colour the editor can draw with, by the name the frame shows.
	std::map<std::string, Color> colors = {
		{ "font", Color(1, 1, 1, 1) },
		{ "sel", Color(0, 0, 1, 1) },
		{ "selection", Color(0, 0, 0.5, 1) },
		{ "mark", Color(0, 0.5, 0, 1) },
		{ "breakpoint", Color(0.5, 0, 0, 1) },
		{ "current", Color(0.25, 0.25, 0.25, 1) },
	};

	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("normal", "TextEdit", style("normal", 4, 2, 4, 2));
		theme->set_stylebox("focus", "TextEdit", style("focus"));
		theme->set_constant("line_spacing", "TextEdit", 4);
		theme->set_icon("tab", "TextEdit", tex(8, 6));
		theme->set_color("font_color", "TextEdit", colors["font"]);
		theme->set_color("font_selected_color", "TextEdit", colors["sel"]);
		theme->set_color("selection_color", "TextEdit", colors["selection"]);
		theme->set_color("mark_color", "TextEdit", colors["mark"]);
		theme->set_color("breakpoint_color", "TextEdit", colors["breakpoint"]);
		theme->set_color("current_line_color", "TextEdit", colors["current"]);
	}

	std::string name_of(const Color &p_c) {
		for (const auto &it : colors)
			if (it.second == p_c)
				return it.first;
		Color dim = colors["font"];
		dim.a *= 0.4f;
		return p_c == dim ? "dim" : "?";
	}

	// The frame as a list: style boxes "tag@x,y,w,h" first (the style log),
	// then in call order "<colour>@x,y,w,h" for filled rectangles,
	// "tex<w>x<h>@x,y" for the tab icon and glyph runs "<text>/<colour>@x,y"
	// (a run breaks where a glyph does not follow the last one or changes
	// colour).
	std::string frame() {
		vs->clear_log();
		log.clear();
		te->update();
		LogStyle::recording = true;
		flush();
		LogStyle::recording = false;
		std::string out = take();
		std::string run;
		Point2 run_at, next;
		Color run_color;
		auto add = [&](const std::string &p_item) { out += (out.empty() ? "" : " ") + p_item; };
		auto end_run = [&]() {
			if (!run.empty())
				add(run + "/" + name_of(run_color) + "@" + std::to_string((int)run_at.x) + "," + std::to_string((int)run_at.y));
			run.clear();
		};
		for (const FakeVisualServer::Call &call : vs->calls()) {
			if (call.name == "canvas_item_add_texture_rect_region") {
				Rect2 r = call.args[1];
				Rect2 src = call.args[3];
				Color m = call.args[4];
				if (src.size.y == 10) { // a glyph
					if (run.empty() || r.pos != next || m != run_color) {
						end_run();
						run_at = r.pos;
						run_color = m;
					}
					run += (char)(int)src.pos.x;
					next = r.pos + Point2(6, 0);
					continue;
				}
			}
			if (call.name == "canvas_item_add_texture_rect" || call.name == "canvas_item_add_texture_rect_region") {
				end_run();
				Rect2 r = call.args[1];
				add("tex" + std::to_string((int)r.size.x) + "x" + std::to_string((int)r.size.y) + "@" + std::to_string((int)r.pos.x) + "," + std::to_string((int)r.pos.y));
			} else if (call.name == "canvas_item_add_rect") {
				end_run();
				add(name_of(call.args[2]) + "@" + LogStyle::rect(call.args[1]));
			}
		}
		end_run();
		return out;
	}
};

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
		String s = "x";
		for (int i = 1; i < c.lines; i++)
			s += "\nx";
		te->set_text(s);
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
	// The icon is centred in its row: a tab at 6 is 18 wide, at 24 a whole
	// stop. In the 62 px text area "abcdefghij" fits; "k" would reach the
	// right edge, so it and the cursor bar after it stay undrawn.
	EXPECT_EQ(frame(), "normal@0,0,70,46 "
					   "a/font@4,2 tex8x6@10,6 b/font@28,2 "
					   "abcd/font@4,16 tex8x6@28,20 b/font@52,16 "
					   "current@4,30,62,14 abcdefghij/font@4,30");
	te->set_draw_tabs(false);
	EXPECT_EQ(frame(), "normal@0,0,70,46 a/font@4,2 b/font@28,2 abcd/font@4,16 b/font@52,16 current@4,30,62,14 abcdefghij/font@4,30");
}

} // namespace
