/*************************************************************************/
/*  test_text_edit_completion.cpp                                        */
/*************************************************************************/
// TextEdit's completion list and code hint: the request and answer, the
// filtering by the typed prefix, the list keys and clicks, and where the
// list and the hint panel are drawn (the drawing fixture's font: 6 px
// characters, 14 px rows; the list at most 7 rows and 60 px wide).

#include "text_edit_draw_test_util.h"

namespace {

class TextEditCompletionTest : public TextEditDrawTest {
protected:
	static std::string s(const String &p_s) { return std::string(p_s.utf8().get_data()); }

	void press_key(uint32_t p_scancode, const char *p_mods = "", uint32_t p_unicode = 0) {
		InputEvent ev = text_edit_key_press(p_scancode, p_mods, p_unicode);
		tree->input_event(ev);
		ev.key.pressed = false;
		tree->input_event(ev);
	}
	void type_keys(const char *p_text) {
		for (const char *c = p_text; *c; c++)
			press_key((uint32_t)*c, "", (uint32_t)*c);
	}
	// "<options> [<highlighted>]", or "hidden".
	std::string list() const {
		if (!te->is_completion_active())
			return "hidden";
		std::string out;
		for (int i = 0; i < te->get_completion_options().size(); i++)
			out += s(te->get_completion_options()[i]) + " ";
		return out + "[" + s(te->get_completion_current()) + "]";
	}
	std::string state() const { return s(te->get_text()) + " " + std::to_string(te->cursor_get_column()) + " " + list(); }
	static Vector<String> strings(std::initializer_list<const char *> p_list) {
		Vector<String> v;
		for (const char *c : p_list)
			v.push_back(c);
		return v;
	}
	void edit(const String &p_text, int p_line, int p_column) {
		te->set_text(p_text);
		te->cursor_set_line(p_line);
		te->cursor_set_column(p_column);
	}
};

TEST_F(TextEditCompletionTest, CandidatesFollowTheTypedPrefix) {
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 60));
	te->grab_focus();
	sig->watch(te, "request_completion", 0);
	te->set_completion(true, Vector<String>());
	edit("pr", 0, 2);
	press_key(KEY_SPACE, "c", ' ');
	EXPECT_EQ(take(), "request_completion");
	EXPECT_EQ(s(te->get_text_for_completion()), std::string("pr\xef\xbf\xbf"));

	// The first match is highlighted, and stays so while it matches.
	te->code_complete(strings({ "print", "printerr", "pass" }));
	EXPECT_EQ(list(), "print printerr [print]");
	type_keys("in");
	EXPECT_EQ(state(), "prin 4 print printerr [print]");
	press_key(KEY_DOWN);
	type_keys("t");
	EXPECT_EQ(state(), "print 5 print printerr [printerr]");
	press_key(KEY_BACKSPACE);
	press_key(KEY_BACKSPACE);
	press_key(KEY_BACKSPACE);
	EXPECT_EQ(state(), "pr 2 print printerr [printerr]");
	press_key(KEY_BACKSPACE);
	EXPECT_EQ(state(), "p 1 print printerr pass [printerr]");
	press_key(KEY_RETURN);
	EXPECT_EQ(state(), "printerr 8 hidden");

	// A single candidate already typed in full leaves nothing to show.
	edit("print", 0, 5);
	te->code_complete(strings({ "print", "pass" }));
	EXPECT_EQ(list(), "hidden");

	// Confirming over text that already continues the candidate only
	// moves the cursor; a candidate ending in "(" gets its ")" with the
	// cursor between them.
	edit("print", 0, 2);
	te->code_complete(strings({ "print" }));
	press_key(KEY_TAB);
	EXPECT_EQ(state(), "print 5 hidden");
	te->set_auto_brace_completion(true);
	edit("x fo", 0, 4);
	te->code_complete(strings({ "foo(", "bar" }));
	press_key(KEY_RETURN);
	EXPECT_EQ(state(), "x foo() 6 hidden");
	te->undo(); // the rest and its ")" were typed as one step
	EXPECT_EQ(s(te->get_text()), "x fo");
}

TEST_F(TextEditCompletionTest, RequestNeedsAWordOrAPrefixBeforeTheCursor) {
	struct Row {
		const char *text;
		int column;
		const char *prefixes; // one-character prefixes
		bool asked;
	} rows[] = {
		{ "ab", 2, "", true },
		{ "ab", 1, "", true },
		{ "ab", 0, "", false },
		{ "ab ", 3, "", false }, // a blank is not part of a word
		{ "ab ", 3, " ", true },
		{ "a.", 2, "", false }, // punctuation neither
		{ "a.", 2, ".", true },
		{ "a\"", 2, "", true }, // a quote opens a completable string
	};
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 60));
	te->grab_focus();
	sig->watch(te, "request_completion", 0);
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.text) + " @" + std::to_string(r.column) + " prefixes '" + r.prefixes + "'");
		Vector<String> prefixes;
		for (const char *c = r.prefixes; *c; c++)
			prefixes.push_back(String::chr(*c));
		te->set_completion(true, prefixes);
		edit(r.text, 0, r.column);
		press_key(KEY_SPACE, "c", ' ');
		EXPECT_EQ(take(), r.asked ? "request_completion" : "");
	}
	// Without completion Ctrl+Space asks nothing.
	te->set_completion(false, Vector<String>());
	edit("ab", 0, 2);
	press_key(KEY_SPACE, "c", ' ');
	EXPECT_EQ(take(), "");
}

TEST_F(TextEditCompletionTest, ListKeys) {
	struct Row {
		int start; // highlighted entry before the key
		uint32_t key;
		const char *mods;
		uint32_t unicode;
		const char *expected; // text, cursor column, list
	} rows[] = {
		{ 0, KEY_DOWN, "", 0, "c 1 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 [c1]" },
		{ 0, KEY_UP, "", 0, "c 1 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 [c0]" },
		{ 3, KEY_PAGEUP, "", 0, "c 1 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 [c0]" },
		{ 1, KEY_PAGEDOWN, "", 0, "c 1 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 [c8]" },
		{ 5, KEY_PAGEDOWN, "", 0, "c 1 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 [c9]" },
		{ 5, KEY_HOME, "", 0, "c 1 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 [c0]" },
		{ 0, KEY_HOME, "", 0, "c 0 hidden" }, // leaves the list, moves the cursor
		{ 5, KEY_END, "", 0, "c 1 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 [c9]" },
		{ 9, KEY_END, "", 0, "c 1 hidden" },
		{ 2, KEY_RETURN, "", 0, "c2 2 hidden" },
		{ 2, KEY_TAB, "", 0, "c2 2 hidden" },
		{ 2, KEY_SHIFT, "", 0, "c 1 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 [c2]" },
		{ 0, KEY_ESCAPE, "", 0, "c 1 hidden" },
		{ 0, KEY_SPACE, "", ' ', "c  2 hidden" }, // types the blank
		{ 0, KEY_A, "c", 0, "c 1 hidden" }, // Ctrl with any key
		{ 0, KEY_X, "", 'x', "cx 2 hidden" }, // nothing matches
		{ 4, KEY_1, "", '1', "c1 2 hidden" }, // the one match is typed out
		{ 0, KEY_BACKSPACE, "", 0, " 0 hidden" }, // no prefix left
	};
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 60));
	te->grab_focus();
	te->set_completion(true, Vector<String>());
	const Vector<String> candidates = strings({ "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9" });
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.start) + " key " + std::to_string(r.key));
		edit("c", 0, 1);
		te->code_complete(candidates);
		for (int i = 0; i < r.start; i++)
			press_key(KEY_DOWN);
		press_key(r.key, r.mods, r.unicode);
		EXPECT_EQ(state(), r.expected);
	}
	// Read-only, the shown list takes no key at all.
	edit("c", 0, 1);
	te->code_complete(candidates);
	te->set_readonly(true);
	press_key(KEY_DOWN);
	press_key(KEY_RETURN);
	EXPECT_EQ(state(), "c 1 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 [c0]");
	te->set_readonly(false);

	// A character typed where the same one follows moves over it.
	edit("c2)", 0, 1);
	te->code_complete(strings({ "c2x", "c2y" }));
	type_keys("2");
	EXPECT_EQ(state(), "c2) 2 c2x c2y [c2x]");
}

TEST_F(TextEditCompletionTest, ListIsDrawnBesideTheCursor) {
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 120));
	te->grab_focus();
	te->set_completion(true, Vector<String>());
	Vector<String> many;
	for (int i = 0; i < 60; i++)
		many.push_back("w" + itos(i / 10) + itos(i % 10));
	edit("w", 0, 1);
	te->code_complete(many);

	// 60 candidates: the widest width at once (60 + 2 px), 7 rows below
	// the cursor's row, the typed "w" banded, and a bar 7/60 of the list's
	// height that shows which part is in view; the highlighted entry keeps
	// to the middle row except near the list's ends.
	struct Case {
		int index;
		int hl_y;
		const char *rows; // the candidates and the bar
	} cases[] = {
		{ 0, 17, "w00/font@4,17 w01/font@4,31 w02/font@4,45 w03/font@4,59 w04/font@4,73 w05/font@4,87 w06/font@4,101 scroll@66,17,3,11" },
		{ 2, 45, "w00/font@4,17 w01/font@4,31 w02/font@4,45 w03/font@4,59 w04/font@4,73 w05/font@4,87 w06/font@4,101 scroll@66,17,3,11" },
		{ 30, 59, "w27/font@4,17 w28/font@4,31 w29/font@4,45 w30/font@4,59 w31/font@4,73 w32/font@4,87 w33/font@4,101 scroll@66,61,3,11" },
		{ 59, 101, "w53/font@4,17 w54/font@4,31 w55/font@4,45 w56/font@4,59 w57/font@4,73 w58/font@4,87 w59/font@4,101 scroll@66,103,3,11" },
	};
	int at = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.index);
		for (; at < c.index; at++)
			press_key(KEY_DOWN);
		EXPECT_EQ(frame(), "normal@0,0,200,120 focus@0,0,200,120 list@3,16,67,100 hl@4," + std::to_string(c.hl_y) + ",62,14 current@4,2,192,14 w/font@4,2 font@10,2,1,14 existing@4,17,6,98 " + c.rows);
	}
	EXPECT_EQ(te->get_completion_rect(), Rect2i(4, 17, 62, 98));

	// Five candidates: as wide as the widest, no bar. Past the bottom edge
	// the list opens above the cursor; past the right edge it moves left
	// until it and the bar's room end at the edge. A candidate that starts
	// with a region's begin key takes the region's colour.
	te->set_size(Size2(200, 200));
	te->add_color_region("#", "", colors["cmt"]);
	te->set_completion(true, strings({ "#" }));
	edit("\n\n\n\n\n\n\n\n\n\n" + String(std::string(30, 'x').c_str()) + "#", 10, 31);
	te->code_complete(strings({ "#if", "#else", "#end", "z", "zz" }));
	// The cursor's column scrolls the view by 15 px: the bar is at 175.
	std::string f = frame();
	EXPECT_EQ(f.substr(0, f.find(" current")), "normal@0,0,200,200 focus@0,0,200,200 list@166,69,34,72 hl@167,70,32,14");
	EXPECT_EQ(f.substr(f.find(" existing")), " existing@167,70,0,70 #if/cmt@167,70 #else/cmt@167,84 #end/cmt@167,98 z/font@167,112 zz/font@167,126");
}

TEST_F(TextEditCompletionTest, ListClicksWheelAndPointerShape) {
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 120));
	te->set_completion(true, Vector<String>());
	edit("c", 0, 1);
	te->code_complete(strings({ "c0", "c1", "c2", "c3" }));
	frame(); // places the list: rows of 14 px from y 17
	EXPECT_EQ(te->get_cursor_shape(Point2(10, 50)), Control::CURSOR_ARROW);
	EXPECT_EQ(te->get_cursor_shape(Point2(100, 50)), Control::CURSOR_IBEAM);

	press(10, 17 + 14 * 2 + 3);
	release(10, 17 + 14 * 2 + 3);
	EXPECT_EQ(state(), "c 1 c0 c1 c2 c3 [c2]");
	press(10, 20, BUTTON_WHEEL_DOWN);
	EXPECT_EQ(state(), "c 1 c0 c1 c2 c3 [c3]");
	press(10, 20, BUTTON_WHEEL_UP);
	press(10, 20, BUTTON_WHEEL_UP);
	EXPECT_EQ(state(), "c 1 c0 c1 c2 c3 [c1]");
	InputEvent dbl;
	dbl.type = InputEvent::MOUSE_BUTTON;
	dbl.mouse_button.x = 10;
	dbl.mouse_button.y = 17 + 3;
	dbl.mouse_button.button_index = BUTTON_LEFT;
	dbl.mouse_button.pressed = true;
	dbl.mouse_button.doubleclick = true;
	tree->input_event(dbl);
	EXPECT_EQ(state(), "c0 2 hidden");

	// A click outside the list hides it and goes on to place the cursor.
	edit("c", 0, 1);
	te->code_complete(strings({ "c0", "c1" }));
	frame();
	press(100, 5);
	EXPECT_EQ(state(), "c 1 hidden");
}

TEST_F(TextEditCompletionTest, CodeHintPanelAboveTheCursor) {
	te = place(memnew(TextEdit), Rect2(0, 0, 200, 100));
	te->grab_focus();
	edit("\n\nfoo(", 2, 4);
	// Two lines; the first holds one argument between two markers (which
	// the font lacks, so they measure 0).
	const String mark = String::chr(0xFFFF);
	te->set_code_hint("foo(" + mark + "a" + mark + ", b)\nmore");
	// The panel (margins 2) is 54 + 4 wide and 2 rows + 4 spacing + 4 high,
	// and ends at the top of the cursor's row (y 30); the first marker
	// stands at the cursor (x 28), and the argument is underlined.
	const std::string panel = "panel@4,2,58,28";
	const std::string text = "foo(a, b)/hint@6,4 hint-@30,13,6 more/hint@6,18";
	std::string f = frame();
	EXPECT_EQ(f.substr(0, f.find(" current")), "normal@0,0,200,100 focus@0,0,200,100 " + panel);
	EXPECT_EQ(f.substr(f.find("foo(a")), text);
	// The panel keeps its x while the cursor moves on the line.
	te->cursor_set_column(0);
	f = frame();
	EXPECT_EQ(f.substr(f.find("panel"), panel.size()), panel);

	// Escape, Up and a click hide it.
	press_key(KEY_ESCAPE);
	EXPECT_EQ(s(te->get_code_hint()), "");
	EXPECT_EQ(frame().find("panel"), std::string::npos);
	te->set_code_hint("x");
	press_key(KEY_UP);
	EXPECT_EQ(s(te->get_code_hint()), "");
	te->set_code_hint("x");
	press(50, 50);
	EXPECT_EQ(s(te->get_code_hint()), "");
}

} // namespace
