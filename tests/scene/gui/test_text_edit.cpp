/*************************************************************************/
/*  test_text_edit.cpp                                                   */
/*************************************************************************/
// TextEdit: the line store with its widths and colour-region keys, the
// editing primitives, undo steps and their merging, versions, the deferred
// change signals, the cursor and selection setters, the clipboard and
// search, in a running tree with the fixture's 6 px font.

#include "text_edit_draw_test_util.h"

#include <functional>

#include "core/os/os.h"
#include "scene/gui/text_edit.h"

// Answers tooltip requests with "<word>|<user data>".
class TooltipSource : public Object {
	OBJ_TYPE(TooltipSource, Object);

public:
	String tip(const String &p_word, const Variant &p_ud) { return p_word + "|" + String(p_ud); }

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("tip", &TooltipSource::tip); }
};

// The recorded edits at any position, as the key handlers will call them.
class TextEditTestAccess {
public:
	static void insert(TextEdit *p_te, int p_line, int p_column, const String &p_text) { p_te->_insert_text(p_line, p_column, p_text); }
	static void remove(TextEdit *p_te, int p_from_line, int p_from_column, int p_to_line, int p_to_column) { p_te->_remove_text(p_from_line, p_from_column, p_to_line, p_to_column); }
	static int column_x(TextEdit *p_te, int p_column, const String &p_text) { return p_te->_get_column_x_offset(p_column, p_text); }
	static int column_at(TextEdit *p_te, int p_px, const String &p_text) { return p_te->_get_char_pos_for(p_px, p_text); }
};

namespace {

class TextEditTest : public WidgetTest {
protected:
	TextEdit *te = nullptr;

	void SetUp() override {
		WidgetTest::SetUp();
		te = place(memnew(TextEdit), Rect2(10, 10, 200, 100));
		sig->watch(te, "text_changed", 0);
		OS::get_singleton()->set_clipboard("");
	}

	static std::string s(const String &p_s) { return std::string(p_s.utf8().get_data()); }
	std::string text() const { return s(te->get_text()); }
	std::string cursor() const { return std::to_string(te->cursor_get_line()) + ":" + std::to_string(te->cursor_get_column()); }
	std::string sel() const {
		if (!te->is_selection_active())
			return "none";
		return std::to_string(te->get_selection_from_line()) + ":" + std::to_string(te->get_selection_from_column()) + "-" + std::to_string(te->get_selection_to_line()) + ":" + std::to_string(te->get_selection_to_column());
	}
	// Types p_text one character at a time at the cursor.
	void type(const char *p_text) {
		for (const char *c = p_text; *c; c++) {
			CharType ch[2] = { (CharType)*c, 0 };
			te->insert_text_at_cursor(String(ch));
		}
	}
	// Removes the character before the cursor, as Backspace will.
	void backspace() {
		int l = te->cursor_get_line(), c = te->cursor_get_column();
		te->select(l, c - 1, l, c);
		te->cut();
	}
	// The keys recorded for line p_line: "<column><b|e><region>" each.
	std::string keys(int p_line) const {
		std::string out;
		const Map<int, TextEdit::Text::ColorRegionInfo> &m = te->get_text_store().get_color_region_info(p_line);
		for (const Map<int, TextEdit::Text::ColorRegionInfo>::Element *e = m.front(); e; e = e->next())
			out += (out.empty() ? "" : " ") + std::to_string(e->key()) + (e->get().end ? "e" : "b") + std::to_string(e->get().region);
		return out;
	}
};

// ---- Line store ----

TEST_F(TextEditTest, LineWidthsFollowTheTabStops) {
	// The space is 6 wide: a tab stop is 24.
	struct Row {
		const char *line;
		int width;
	} rows[] = {
		{ "", 0 },
		{ "a", 6 },
		{ "a\t", 24 },
		{ "a\tb", 30 },
		{ "\t", 24 },
		{ "abcd\t", 48 }, // a tab at an exact stop adds a whole stop
		{ "\xc3\xa9", 0 }, // a character the font lacks
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.line);
		String line;
		line.parse_utf8(r.line);
		te->set_text(line);
		EXPECT_EQ(te->get_text_store().get_line_width(0), r.width);
	}
	te->set_text("ab\n\ncde");
	EXPECT_EQ(te->get_char_count(), 7);
	EXPECT_EQ(te->get_text_store().get_max_width(), 18);

	OutputCapture out;
	EXPECT_EQ(te->get_text_store().get_line_width(-1), -1);
	EXPECT_EQ(te->get_text_store().get_line_width(3), -1);
	EXPECT_EQ(out.errors(), std::vector<std::string>(2, "Index p_line out of size (text.size())."));
}

// The widest width is kept up to date edit by edit, not walked over every
// line: after each step it must equal the widest line measured one by one.
TEST_F(TextEditTest, WidestWidthFollowsEveryEdit) {
	const TextEdit::Text &store = te->get_text_store();
	auto widest_by_hand = [&]() {
		int w = 0;
		for (int i = 0; i < te->get_line_count(); i++)
			w = MAX(w, store.get_line_width(i));
		return w;
	};
	struct Step {
		const char *what;
		std::function<void()> edit;
		int widest; // in 6 px characters
	} steps[] = {
		{ "set", [&]() { te->set_text("ab\nabcd\nabc"); }, 4 },
		{ "widest line longer", [&]() { te->set_line(1, "abcdef"); }, 6 },
		{ "widest line shorter", [&]() { te->set_line(1, "a"); }, 3 },
		{ "widest line removed", [&]() { TextEditTestAccess::remove(te, 1, 1, 2, 3); }, 2 },
		{ "two wide lines inserted", [&]() { TextEditTestAccess::insert(te, 0, 0, "abcdefgh\nabcdefgh\n"); }, 8 },
		{ "one of them removed", [&]() { TextEditTestAccess::remove(te, 0, 0, 1, 0); }, 8 },
		{ "undone", [&]() { te->undo(); }, 8 },
		{ "the other too", [&]() { TextEditTestAccess::remove(te, 0, 0, 2, 0); }, 2 },
		{ "more lines than are listed", [&]() {
			 for (int i = 0; i < 100; i++)
				 TextEditTestAccess::insert(te, 1, 0, String(std::string(i % 7, 'x').c_str()) + "\n");
		 },
				6 },
		{ "a hundred lines pasted at once", [&]() {
			 String many;
			 for (int i = 0; i < 100; i++)
				 many += String(std::string(i % 9, 'y').c_str()) + "\n";
			 TextEditTestAccess::insert(te, 2, 0, many);
		 },
				8 },
		{ "and removed at once", [&]() { TextEditTestAccess::remove(te, 2, 0, 102, 0); }, 6 },
		{ "caches cleared", [&]() { te->add_color_region("#", "", Color()); }, 6 },
		{ "cleared", [&]() { te->clear(); }, 0 },
	};
	for (const Step &st : steps) {
		SCOPED_TRACE(st.what);
		st.edit();
		EXPECT_EQ(store.get_max_width(), st.widest * 6);
		EXPECT_EQ(widest_by_hand(), st.widest * 6);
	}
}

// Without any theme (no default style box either) the editor still takes
// text and moves its cursor, measuring its frame as empty.
TEST_F(TextEditTest, NoStyleBoxAnywhere) {
	Theme::set_default_style(Ref<StyleBox>());
	TextEdit *bare = memnew(TextEdit);
	bare->set_text("ab\ncd");
	bare->cursor_set_line(1);
	bare->cursor_set_column(2);
	EXPECT_EQ(bare->cursor_get_line(), 1);
	EXPECT_EQ(bare->cursor_get_column(), 2);
	EXPECT_EQ(bare->get_visible_rows(), 0);
	EXPECT_EQ(bare->get_minimum_size(), Size2());
	memdelete(bare);
}

// 1.4 million characters of 6 px pass what the 24-bit width cache holds.
TEST_F(TextEditTest, AVeryLongLineKeepsTheWidestWidth) {
	String line;
	std::string big(1400000, 'a');
	line.parse_utf8(big.c_str());
	te->set_text(line);
	EXPECT_EQ(te->get_text_store().get_line_width(0), (1 << 23) - 1);
	EXPECT_EQ(te->get_line(0).length(), 1400000);
	int l, c;
	te->insert_text_at_cursor("b");
	EXPECT_TRUE(te->search("ba", TextEdit::SEARCH_MATCH_CASE, 0, 0, l, c));
}

// A single line of a million characters: set whole, then added to at its
// end by the recorded edits and undone, with nothing lost or moved on the
// way. (Setting the cursor on such a line measures the line from its start
// each time, so the cursor stays at the start here.)
TEST_F(TextEditTest, AMillionCharacterLineTakesAnInsertAtItsEnd) {
	const int n = 1024 * 1024;
	std::string big(n, 'a');
	big[0] = 'q';
	big[n / 2] = 'm';
	String line;
	ASSERT_FALSE(line.parse_utf8(big.c_str(), n));
	te->set_text(line);
	ASSERT_EQ(te->get_line_count(), 1);
	ASSERT_EQ(te->get_line(0).length(), n);
	EXPECT_EQ(cursor(), "0:0");
	TextEditTestAccess::insert(te, 0, n, "bc");
	TextEditTestAccess::insert(te, 0, n + 2, "d\ne");
	ASSERT_EQ(te->get_line_count(), 2);
	const String edited = te->get_line(0);
	ASSERT_EQ(edited.length(), n + 3);
	EXPECT_EQ(s(edited.substr(n - 2, 5)), "aabcd");
	EXPECT_EQ(edited[0], 'q');
	EXPECT_EQ(edited[n / 2], 'm');
	EXPECT_EQ(s(te->get_line(1)), "e");
	EXPECT_EQ(te->get_text_store().get_line_width(0), 6 * (n + 3));
	int l, c;
	ASSERT_TRUE(te->search("bcd", TextEdit::SEARCH_MATCH_CASE, 0, 0, l, c));
	EXPECT_EQ(c, n);
	te->undo(); // the two inserts are one step
	ASSERT_EQ(te->get_line_count(), 1);
	EXPECT_TRUE(te->get_line(0) == line);
	te->redo();
	EXPECT_TRUE(te->get_line(0) == edited);
	EXPECT_EQ(s(te->get_line(1)), "e");
}

// A tab stop is at most the widest line width the cache holds (2^23 - 1):
// a tab size of two billion overflowed the stop and the widths.
TEST_F(TextEditTest, TabStopsOfAHugeTabSizeAreBounded) {
	struct Row {
		int tab_size;
		const char *line;
		int tab_w, width, column_2_x;
		int column_after; // the column at 1 px right of column 2
	} rows[] = {
		{ 1, "a\t\tb", 6, 24, 12, 2 },
		{ 4, "a\t\tb", 24, 54, 24, 2 },
		// Past the widest width every tab is 0 wide.
		{ 2000000000, "a\t\tb", 8388607, 8388607, 8388607, 3 },
		{ 2000000000, "\t\t\t\t", 8388607, 8388607, 8388607, 4 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.tab_size) + " " + r.line);
		te->set_tab_size(r.tab_size);
		te->set_text(r.line);
		EXPECT_EQ(te->get_text_store().get_tab_width(), r.tab_w);
		EXPECT_EQ(te->get_text_store().get_line_width(0), r.width);
		EXPECT_EQ(TextEditTestAccess::column_x(te, 2, r.line), r.column_2_x);
		EXPECT_EQ(TextEditTestAccess::column_at(te, r.column_2_x + 1, r.line), r.column_after);
		te->cursor_set_column(4);
		drawn(te);
	}
}

// A font without a space glyph gives a tab stop of 0, which the tab rule
// divides by.
TEST_F(TextEditTest, FontWithoutASpaceStillMeasuresTabs) {
	Ref<Font> bare = Ref<Font>(memnew(Font));
	bare->set_height(10);
	bare->add_texture(glyphs);
	bare->add_char('a', 0, Rect2('a', 0, 6, 10), Size2(), 6);
	theme->set_font("font", "TextEdit", bare);
	TextEdit *bare_te = place(memnew(TextEdit), Rect2(0, 0, 100, 50));
	bare_te->set_text("a\ta");
	EXPECT_GT(bare_te->get_text_store().get_tab_width(), 0);
	EXPECT_GT(bare_te->get_text_store().get_line_width(0), 12);
}

TEST_F(TextEditTest, ColorRegionKeysPerLine) {
	te->add_color_region("/*", "*/", Color(1, 0, 0));
	te->add_color_region("<!--", "-->", Color(0, 1, 0));
	te->add_color_region("/*", "", Color(0, 0, 1)); // same begin key: never found
	te->add_color_region("\"", "\"", Color(1, 1, 0));
	struct Row {
		const char *line, *keys;
	} rows[] = {
		{ "a = b /* c */ d", "6b0 11e0" },
		{ "a = \\/* c", "" }, // escaped
		{ "<!-- x -->", "0b1 7e1" }, // an end key shorter than the begin key, near the end
		{ "x -->", "2e1" },
		{ "-->", "0e1" },
		{ "\"a\\\"b\"", "0b3 5b3" },
		{ "abc", "" },
	};
	for (int i = 0; i < (int)(sizeof(rows) / sizeof(rows[0])); i++) {
		SCOPED_TRACE(rows[i].line);
		te->set_text(rows[i].line);
		EXPECT_EQ(keys(0), rows[i].keys);
	}
	te->clear_colors();
	EXPECT_EQ(keys(0), "");
}

// ---- Editing primitives ----

TEST_F(TextEditTest, InsertSplitsLinesPadsAndKeepsFlags) {
	te->insert_text_at_cursor("a\r\nb");
	EXPECT_EQ(text(), "a\nb");
	EXPECT_EQ(cursor(), "1:1");

	te->set_text("ab");
	te->insert_at("", 0);
	te->set_line(1, "xy");
	te->set_line(7, "ignored");
	EXPECT_EQ(text(), "\nxy");

	te->set_text("old");
	te->set_line_as_breakpoint(0, true);
	te->cursor_set_column(0);
	te->insert_text_at_cursor("new\n");
	EXPECT_TRUE(te->is_line_set_as_breakpoint(0));
	EXPECT_FALSE(te->is_line_set_as_breakpoint(1));
	EXPECT_EQ(s(te->get_line(1)), "old");
	EXPECT_EQ(s(te->get_line(2)), "");
	EXPECT_EQ(s(te->get_line(-1)), "");

	te->set_text("one\ntwo\nthree");
	for (int i = 0; i < 3; i++)
		te->set_line_as_breakpoint(i, true);
	te->select(0, 1, 2, 2);
	te->cut();
	EXPECT_EQ(text(), "oree");
	List<int> bps;
	te->get_breakpoints(&bps);
	ASSERT_EQ(bps.size(), 1);
	EXPECT_EQ(bps.front()->get(), 0);

	// Lines after several inserted or removed at once keep their flags:
	// "<breakpoint lines> m<marked lines>".
	auto flags = [&]() {
		std::string out;
		for (int i = 0; i < te->get_line_count(); i++)
			out += te->is_line_set_as_breakpoint(i) ? std::to_string(i) : "";
		out += " m";
		for (int i = 0; i < te->get_line_count(); i++)
			out += te->get_text_store().is_marked(i) ? std::to_string(i) : "";
		return out;
	};
	te->set_text("a\nb\nc\nd");
	te->set_line_as_breakpoint(2, true);
	te->set_line_as_marked(3, true);
	te->cursor_set_line(1);
	te->cursor_set_column(0);
	te->insert_text_at_cursor("x\ny\nz\n");
	EXPECT_EQ(text(), "a\nx\ny\nz\nb\nc\nd");
	EXPECT_EQ(flags(), "5 m6");
	te->select(0, 1, 4, 0);
	te->cut();
	EXPECT_EQ(text(), "ab\nc\nd");
	EXPECT_EQ(flags(), "1 m2");
}

TEST_F(TextEditTest, InsertPastTheLineEndPadsWithSpaces) {
	te->set_text("ab");
	TextEditTestAccess::insert(te, 0, 5, "x");
	EXPECT_EQ(text(), "ab   x");
	OutputCapture out;
	TextEditTestAccess::insert(te, 1, 0, "y");
	TextEditTestAccess::insert(te, 0, -1, "y");
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Index p_line out of size (text.size()).", "Condition ' p_char<0 ' is true." }));
	EXPECT_EQ(text(), "ab   x");
}

// ---- Undo steps ----

TEST_F(TextEditTest, TypingAndBackspacingMergeIntoSteps) {
	te->set_text("");
	type("abc");
	te->undo();
	EXPECT_EQ(text(), "");
	EXPECT_EQ(cursor(), "0:0");
	te->redo();
	EXPECT_EQ(text(), "abc");

	// Backspacing three characters: one removal step, text in order.
	te->set_text("abcd");
	te->cursor_set_column(4);
	for (int i = 0; i < 3; i++)
		backspace();
	EXPECT_EQ(text(), "a");
	te->undo();
	EXPECT_EQ(text(), "abcd");
	EXPECT_EQ(cursor(), "0:1");

	// Forward deletions at one place: separate steps.
	te->set_text("abcd");
	for (int i = 0; i < 3; i++) {
		te->select(0, 0, 0, 1);
		te->cut();
	}
	te->undo();
	EXPECT_EQ(text(), "cd");

	// Typing, moving, typing: two steps.
	te->set_text("xy");
	te->cursor_set_column(2);
	type("ab");
	te->cursor_set_column(0);
	type("c");
	te->undo();
	EXPECT_EQ(text(), "xyab");
	te->undo();
	EXPECT_EQ(text(), "xy");
	te->undo(); // nothing left
	EXPECT_EQ(text(), "xy");

	// After an undo, a new edit drops what redo would re-apply.
	type("q");
	te->undo();
	type("z");
	te->redo();
	EXPECT_EQ(text(), "xyz");
}

TEST_F(TextEditTest, IdleTimeClosesTheStep) {
	te->set_text("");
	type("ab");
	te->get_child(0)->emit_signal("timeout");
	type("c");
	te->undo();
	EXPECT_EQ(text(), "ab");
}

TEST_F(TextEditTest, ComplexOperationsUndoAsOne) {
	te->set_text("ab");
	te->cursor_set_column(2);
	te->_begin_compex_operation();
	type("c");
	te->cursor_set_column(0);
	type("d");
	te->_end_compex_operation();
	EXPECT_EQ(text(), "dabc");
	te->undo();
	EXPECT_EQ(text(), "ab");
	te->redo();
	EXPECT_EQ(text(), "dabc");

	te->_begin_compex_operation();
	type("e");
	te->_end_compex_operation(); // one operation: a plain step
	te->undo();
	EXPECT_EQ(text(), "dabc");
	te->undo();
	EXPECT_EQ(text(), "ab");

	te->clear_undo_history();
	OutputCapture out;
	te->_end_compex_operation();
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' undo_stack.size() == 0 ' is true." });
}

TEST_F(TextEditTest, VersionsTellUnsavedText) {
	te->set_text("ab");
	uint32_t v = te->get_version();
	te->tag_saved_version();
	EXPECT_EQ(te->get_saved_version(), v);
	te->cursor_set_column(2);
	type("c");
	EXPECT_NE(te->get_version(), te->get_saved_version());
	uint32_t typed = te->get_version();
	te->undo();
	EXPECT_EQ(te->get_version(), typed);
	te->clear_undo_history();
	EXPECT_EQ(te->get_saved_version(), 0u);
	EXPECT_EQ(te->get_version(), typed);
}

// A removal the primitive refuses changed nothing: no undo step that
// only prints errors, no version that reads as unsaved.
TEST_F(TextEditTest, RefusedRemovalRecordsNothing) {
	te->set_text("ab");
	te->cursor_set_column(2);
	type("c");
	te->tag_saved_version();
	struct Row {
		int fl, fc, tl, tc;
		const char *error;
		const char *removal_error; // when the removal words it otherwise than the read
	} rows[] = {
		{ 3, 0, 3, 1, "Index p_from_line out of size (text.size()).", nullptr },
		{ 0, 9, 0, 9, "Index p_from_column out of size (text[p_from_line].length()+1).", nullptr },
		{ 0, 0, 2, 0, "Index p_to_line out of size (text.size()).", nullptr },
		{ 0, 0, 0, 9, "Index p_to_column out of size (text[p_to_line].length()+1).", nullptr },
		{ 0, 2, 0, 1, "Condition ' p_to_line == p_from_line && p_to_column<p_from_column ' is true. returned: String()", "Condition ' p_to_line == p_from_line && p_to_column<p_from_column ' is true." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.error);
		OutputCapture out;
		TextEditTestAccess::remove(te, r.fl, r.fc, r.tl, r.tc);
		// The range read and the removal both refuse it.
		EXPECT_EQ(out.errors(), std::vector<std::string>({ r.error, r.removal_error ? r.removal_error : r.error }));
		EXPECT_EQ(te->get_version(), te->get_saved_version());
	}
	OutputCapture out;
	te->undo(); // the typing, not a phantom removal
	EXPECT_EQ(text(), "ab");
	EXPECT_EQ(out.errors(), std::vector<std::string>());
}

// clear and set_text keep no selection that may name lines that are gone.
TEST_F(TextEditTest, NewTextDropsTheSelection) {
	for (int use_clear = 0; use_clear < 2; use_clear++) {
		SCOPED_TRACE(use_clear);
		te->set_text("one\ntwo\nthree");
		te->select(1, 1, 2, 3);
		if (use_clear)
			te->clear();
		else
			te->set_text("x");
		EXPECT_EQ(sel(), "none");
		OutputCapture out;
		te->cut();
		te->insert_text_at_cursor("y");
		EXPECT_EQ(out.errors(), std::vector<std::string>());
		EXPECT_EQ(text(), use_clear ? "y" : "yx");
	}
}

TEST_F(TextEditTest, MaxCharsAndWrapSayTheyAreNotBuilt) {
	OutputCapture out;
	te->call("set_max_chars", 3);
	te->call("set_wrap", true);
	ASSERT_EQ(out.errors().size(), 2u);
	EXPECT_NE(out.errors()[0].find("no character limit"), std::string::npos);
	EXPECT_NE(out.errors()[1].find("does not wrap"), std::string::npos);
}

// ---- Change signals ----

TEST_F(TextEditTest, OneTextChangedPerBatch) {
	te->set_text("");
	take();
	log.clear();
	type("abcde");
	EXPECT_EQ(take(), "");
	flush();
	EXPECT_EQ(take(), "text_changed");

	TextEdit *outside = memnew(TextEdit);
	sig->watch(outside, "text_changed", 0, "outside");
	outside->insert_text_at_cursor("a");
	outside->insert_text_at_cursor("b");
	flush();
	EXPECT_EQ(take(), "");
	place(outside, Rect2(0, 0, 50, 50));
	EXPECT_EQ(take(), "outside");
}

// ---- Cursor and selection ----

TEST_F(TextEditTest, CursorClampsAndKeepsItsPreferredColumn) {
	te->set_text("abcdef\nab\nabcdef");
	te->cursor_set_line(-5);
	EXPECT_EQ(cursor(), "0:0");
	te->cursor_set_column(1000);
	EXPECT_EQ(cursor(), "0:6");
	te->cursor_set_column(5);
	te->cursor_set_line(1);
	EXPECT_EQ(cursor(), "1:2");
	te->cursor_set_line(99);
	EXPECT_EQ(cursor(), "2:5");
}

TEST_F(TextEditTest, SelectClampsOrdersAndEmpties) {
	te->set_text("abcdef\nab\nabc");
	struct Row {
		int fl, fc, tl, tc;
		const char *expected;
	} rows[] = {
		{ 0, 1, 0, 4, "0:1-0:4" },
		{ 0, 4, 0, 1, "0:1-0:4" },
		{ 0, 2, 0, 2, "none" },
		{ 2, 1, 0, 3, "0:3-2:1" },
		{ 0, 0, 9, 99, "0:0-2:3" },
		{ 1, 50, 1, 0, "1:0-1:2" },
		{ -3, -2, 0, 2, "0:0-0:2" }, // script bounds clamped
		{ 0, 3, -1, -7, "0:0-0:3" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.expected);
		te->select(r.fl, r.fc, r.tl, r.tc);
		EXPECT_EQ(sel(), r.expected);
	}
	te->select(0, 1, 1, 1);
	EXPECT_EQ(s(te->get_selection_text()), "bcdef\na");
	te->deselect();
	OutputCapture out;
	EXPECT_EQ(te->get_selection_from_line(), -1);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' !selection.active ' is true. returned: -1" });
	te->set_text("");
	te->select_all();
	EXPECT_EQ(sel(), "none");
}

TEST_F(TextEditTest, CutCopyPaste) {
	OS *os = OS::get_singleton();
	te->set_text("hello\nworld");
	te->select(0, 3, 1, 2);
	te->copy();
	EXPECT_EQ(s(os->get_clipboard()), "lo\nwo");
	te->cut();
	EXPECT_EQ(text(), "helrld");
	EXPECT_EQ(cursor(), "0:3");
	te->select(0, 0, 0, 1);
	te->paste();
	EXPECT_EQ(text(), "lo\nwoelrld");
	EXPECT_EQ(cursor(), "1:2");
}

// Clipboard bytes that are no UTF-8, or that hold a 0, decode to an empty
// text or to the part before the fault: the paste inserts that and nothing
// else, the text around it stays whole, and one undo takes the paste back.
TEST_F(TextEditTest, PasteOfUndecodableOrNulTextKeepsTheText) {
	OS *os = OS::get_singleton();
	struct Case {
		const char *name;
		const char *bytes;
		int len;
		const char *clip;
		const char *after;
		const char *cursor;
	};
	const Case cases[] = {
		{ "a byte no sequence starts with", "\xFFxy", -1, "", "hello\nworld", "0:2" },
		{ "an overlong two-byte form", "\xC0\xAFxy", -1, "", "hello\nworld", "0:2" },
		{ "a sequence cut short at the end", "xy\xE2\x82", -1, "", "hello\nworld", "0:2" },
		{ "a bad continuation byte", "x\ny\xC3(z", -1, "x\ny", "hex\nyllo\nworld", "1:1" },
		{ "a 0 byte ends the text", "xy\0zw", 5, "xy", "hexyllo\nworld", "0:4" },
		{ "a 0 byte first", "\0xy", 3, "", "hello\nworld", "0:2" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		te->set_text("hello\nworld");
		te->cursor_set_line(0);
		te->cursor_set_column(2);
		flush();
		take();
		log.clear();
		const uint32_t version = te->get_version();
		os->set_clipboard(String::utf8(c.bytes, c.len));
		EXPECT_EQ(s(os->get_clipboard()), c.clip);
		OutputCapture out;
		te->paste();
		flush();
		EXPECT_EQ(text(), c.after);
		EXPECT_EQ(cursor(), c.cursor);
		const bool changed = c.clip[0] != 0;
		// Nothing inserted: no change to announce, no unsaved version.
		EXPECT_EQ(take(), changed ? "text_changed" : "");
		EXPECT_EQ(te->get_version() != version, changed);
		te->undo();
		EXPECT_EQ(text(), "hello\nworld");
		EXPECT_EQ(cursor(), "0:2");
		te->redo();
		EXPECT_EQ(text(), c.after);
		EXPECT_EQ(out.errors(), std::vector<std::string>());
	}

	// Over a selection the paste replaces it even with nothing to insert;
	// one undo brings the selected text back whole.
	te->set_text("hello\nworld");
	te->select(0, 1, 1, 2);
	os->set_clipboard(String::utf8("\xFFxy"));
	te->paste();
	EXPECT_EQ(text(), "hrld");
	EXPECT_EQ(cursor(), "0:1");
	te->undo();
	EXPECT_EQ(text(), "hello\nworld");

	// A 0 code point held by the text itself is one character like any
	// other: what follows it is pasted too and undone with it.
	CharType held[] = { 'x', 0, 'y' };
	String with_nul;
	for (CharType ch : held)
		with_nul += ch;
	ASSERT_EQ(with_nul.length(), 3);
	os->set_clipboard(with_nul);
	te->set_text("ab");
	te->cursor_set_column(1);
	te->paste();
	ASSERT_EQ(te->get_line(0).length(), 5);
	EXPECT_EQ(te->get_line(0)[2], 0);
	EXPECT_EQ(s(te->get_line(0).substr(3, 2)), "yb");
	EXPECT_EQ(cursor(), "0:4");
	te->undo();
	EXPECT_EQ(text(), "ab");
	EXPECT_EQ(cursor(), "0:1");
}

// ---- Search ----

TEST_F(TextEditTest, SearchTable) {
	const uint32_t CASE = TextEdit::SEARCH_MATCH_CASE, WORDS = TextEdit::SEARCH_WHOLE_WORDS, BACK = TextEdit::SEARCH_BACKWARDS;
	struct Row {
		const char *text, *key;
		uint32_t flags;
		int from_line, from_column;
		int line, column;
	} rows[] = {
		{ "ab xab", "ab", CASE, 0, 3, 0, 4 },
		{ "ab xab", "ab", CASE, 0, 5, 0, 0 }, // the last pass comes back
		{ "ab\nxAB", "AB", 0, 0, 1, 1, 1 },
		{ "ab\nxAB", "AB", CASE, 0, 0, 1, 1 },
		{ "ab\nab", "AB", CASE, 0, 0, -1, -1 },
		{ "xab ab", "ab", CASE | WORDS, 0, 0, 0, 4 }, // past a rejected one
		{ "xab abx\nab", "ab", CASE | WORDS, 0, 0, 1, 0 },
		{ "ab ab", "ab", CASE | BACK, 0, 3, 0, 3 }, // from where a match begins
		{ "ab abx", "ab", CASE | BACK | WORDS, 0, 5, 0, 0 },
		{ "ab", "", CASE, 0, 0, -1, -1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.text) + " / " + r.key + " flags " + std::to_string(r.flags));
		te->set_text(r.text);
		int line = 7, column = 7;
		bool found = te->search(r.key, r.flags, r.from_line, r.from_column, line, column);
		EXPECT_EQ(found, r.line >= 0);
		if (found || r.key[0]) {
			EXPECT_EQ(line, r.line);
			EXPECT_EQ(column, r.column);
		}
	}
	te->set_text("q ab");
	Variant found = te->call("search", "ab", CASE, 0, 0);
	DVector<int> at = found;
	ASSERT_EQ(at.size(), 2);
	EXPECT_EQ(at[0], 2);
	EXPECT_EQ(at[1], 0);
	EXPECT_EQ(((DVector<int>)te->call("search", "zz", CASE, 0, 0)).size(), 0);

	OutputCapture out;
	int l, c;
	EXPECT_FALSE(te->search("ab", 0, 3, 0, l, c));
	EXPECT_FALSE(te->search("ab", 0, 0, 9, l, c));
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Index p_from_line out of size (text.size()).", "Index p_from_column out of size (text[p_from_line].length()+1)." }));
}

TEST_F(TextEditTest, WordUnderCursor) {
	te->set_text("foo bar_1+x");
	struct Row {
		int column;
		const char *word;
	} rows[] = { { 0, "" }, { 1, "foo" }, { 3, "" }, { 6, "bar_1" }, { 10, "" } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.column);
		te->cursor_set_column(r.column);
		EXPECT_EQ(s(te->get_word_under_cursor()), r.word);
	}
}

} // namespace

// ---- Rows and tooltips ----

namespace {

TEST_F(TextEditTest, TooltipsAskTheHookAboutTheWordUnderThePointer) {
	te->set_text("foo(bar)  baz\n\nx");
	te->set_tooltip("own");
	EXPECT_EQ(s(te->get_tooltip(Point2(3, 3))), "own"); // no hook
	TooltipSource *src = memnew(TooltipSource);
	te->set_tooltip_request_func(src, "tip", 7);
	// Rows are 10 + "line_spacing" 0 high; characters 6 wide.
	struct Row {
		Point2 at;
		const char *tooltip;
	} rows[] = {
		{ Point2(3, 3), "foo|7" },
		{ Point2(20, 3), "(|7" },
		{ Point2(27, 3), "bar|7" },
		{ Point2(50, 3), "own" }, // the blank between words
		{ Point2(3, 13), "own" }, // an empty line
		{ Point2(3, 23), "x|7" },
		{ Point2(3, 95), "x|7" }, // below the text: its last line's end
		{ Point2(3, 105), "own" }, // past the visible rows
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.tooltip);
		EXPECT_EQ(s(te->get_tooltip(r.at)), r.tooltip);
	}
	// Freed: the hook finds nothing and the editor answers for itself.
	memdelete(src);
	EXPECT_EQ(s(te->get_tooltip(Point2(3, 3))), "own");
}

// A negative "line_spacing" larger than the font gives no row 0 high:
// every row computation divides by it.
TEST_F(TextEditTest, RowsAreAtLeastOnePixelHigh) {
	theme->set_constant("line_spacing", "TextEdit", -30);
	TextEdit *tight = place(memnew(TextEdit), Rect2(0, 0, 100, 40));
	tight->set_text("a\nb");
	EXPECT_EQ(tight->get_row_height(), 1);
	EXPECT_EQ(tight->get_visible_rows(), 40);
	TooltipSource src;
	tight->set_tooltip_request_func(&src, "tip", 0);
	EXPECT_EQ(s(tight->get_tooltip(Point2(1, 1))), "b|0"); // row 1
}

} // namespace

// ---- Keys ----

namespace {

class TextEditKeyTest : public TextEditTest {
protected:
	bool last_consumed = false;

	// One key press and release; p_mods: "c" Control, "s" Shift, "a" Alt.
	void press_key(uint32_t p_scancode, const char *p_mods = "", uint32_t p_unicode = 0) {
		InputEvent ev = text_edit_key_press(p_scancode, p_mods, p_unicode);
		tree->input_event(ev);
		last_consumed = consumed(te->get_window());
		ev.key.pressed = false;
		tree->input_event(ev);
	}
	void type_keys(const char *p_text) {
		for (const char *c = p_text; *c; c++)
			press_key((uint32_t)*c, "", (uint32_t)*c);
	}
};

TEST_F(TextEditKeyTest, KeyTable) {
	struct Row {
		const char *start;
		int line, column;
		uint32_t key;
		const char *mods;
		const char *text, *cursor, *selection;
		bool accepted;
	} rows[] = {
		{ "ab\ncd", 1, 0, KEY_BACKSPACE, "", "abcd", "0:2", "none", true },
		{ "ab", 0, 0, KEY_BACKSPACE, "", "ab", "0:0", "none", true },
		{ "ab\ncd", 0, 2, KEY_DELETE, "", "abcd", "0:2", "none", true },
		{ "ab", 0, 2, KEY_DELETE, "", "ab", "0:2", "none", true },
		{ "\t\tx", 0, 3, KEY_RETURN, "", "\t\tx\n\t\t", "1:2", "none", true },
		{ "ab", 0, 1, KEY_TAB, "", "a\tb", "0:2", "none", true },
		{ "a\tb", 0, 2, KEY_TAB, "s", "ab", "0:1", "none", true },
		{ "  ab", 0, 4, KEY_HOME, "", "  ab", "0:2", "none", true },
		{ "  ab", 0, 2, KEY_HOME, "", "  ab", "0:0", "none", true },
		{ "ab\ncd", 1, 1, KEY_HOME, "c", "ab\ncd", "0:0", "none", true },
		{ "ab\ncd", 0, 0, KEY_END, "cs", "ab\ncd", "1:2", "0:0-1:2", true },
		{ "ab\ncd", 1, 0, KEY_LEFT, "", "ab\ncd", "0:2", "none", true },
		{ "ab\ncd", 0, 2, KEY_RIGHT, "", "ab\ncd", "1:0", "none", true },
		{ "foo  bar", 0, 8, KEY_LEFT, "c", "foo  bar", "0:5", "none", true },
		{ "foo  bar", 0, 0, KEY_RIGHT, "c", "foo  bar", "0:3", "none", true },
		{ "ab", 0, 1, KEY_LEFT, "a", "ab", "0:1", "none", false },
		{ "abc\nd", 0, 3, KEY_DOWN, "", "abc\nd", "1:1", "none", true },
		{ "#a\n#b\nc", 0, 0, KEY_U, "c", "a\n#b\nc", "0:0", "none", true },
		{ "ab", 0, 1, KEY_B, "c", "ab", "0:1", "none", false },
		{ "ab", 0, 1, KEY_F1, "", "ab", "0:1", "none", false },
	};
	te->grab_focus();
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.start) + " key " + std::to_string(r.key & 0xffff) + r.mods);
		te->set_text(r.start);
		te->cursor_set_line(r.line);
		te->cursor_set_column(r.column);
		press_key(r.key, r.mods);
		EXPECT_EQ(text(), r.text);
		EXPECT_EQ(cursor(), r.cursor);
		EXPECT_EQ(sel(), r.selection);
		EXPECT_EQ(last_consumed, r.accepted);
	}
}

// Alt with an arrow moves nothing, so with Shift too it selects nothing: a
// selection that a Backspace removed, with the text now shorter than its
// old range, must not come back through Shift+Alt+arrow.
TEST_F(TextEditKeyTest, ShiftAltArrowsLeaveNoSelection) {
	const struct {
		uint32_t key;
		const char *name;
	} keys[] = { { KEY_LEFT, "Left" }, { KEY_RIGHT, "Right" }, { KEY_UP, "Up" }, { KEY_DOWN, "Down" } };
	te->grab_focus();
	for (const auto &k : keys) {
		SCOPED_TRACE(k.name);
		te->set_text("ab\ncd\nef");
		te->select(0, 0, 2, 2);
		press_key(KEY_BACKSPACE);
		type_keys("s");
		OutputCapture out;
		press_key(k.key, "sa");
		EXPECT_FALSE(last_consumed);
		EXPECT_EQ(sel(), "none");
		EXPECT_EQ(s(te->get_selection_text()), "");
		EXPECT_EQ(text(), "s");
		EXPECT_EQ(cursor(), "0:1");
		EXPECT_EQ(out.errors(), std::vector<std::string>());
	}
}

// Return and Enter over a selection put the new line in at the cursor
// and keep the selected text (only a typed character replaces it); the
// selection ends, as left over the moved text it would name columns its
// line no longer has.
TEST_F(TextEditKeyTest, ReturnOverASelectionKeepsTheTextAndEndsTheSelection) {
	struct Row {
		uint32_t key;
		const char *mods;
	} rows[] = { { KEY_RETURN, "" }, { KEY_ENTER, "" }, { KEY_RETURN, "a" }, { KEY_RETURN, "c" } };
	te->grab_focus();
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.key == KEY_RETURN ? "Return" : "Enter") + r.mods);
		te->set_text("d$_1");
		te->cursor_set_column(1);
		te->select(0, 1, 0, 4); // "$_1", which the new line moves down
		OutputCapture out;
		press_key(r.key, r.mods);
		EXPECT_TRUE(last_consumed);
		EXPECT_EQ(text(), "d\n$_1");
		EXPECT_EQ(cursor(), "1:0");
		EXPECT_EQ(sel(), "none");
		EXPECT_EQ(s(te->get_selection_text()), "");
		EXPECT_EQ(out.errors(), std::vector<std::string>());
		press_key(KEY_Z, "c"); // the new line
		EXPECT_EQ(text(), "d$_1");
	}
}

// Undo and redo drop the selection: the text they put back or take away
// can be shorter than the range it named.
TEST_F(TextEditKeyTest, UndoAndRedoDropTheSelection) {
	te->grab_focus();
	te->set_text("");
	type_keys("abc");
	OutputCapture out;
	press_key(KEY_A, "c");
	press_key(KEY_Z, "c");
	EXPECT_EQ(text(), "");
	EXPECT_EQ(sel(), "none");
	EXPECT_EQ(s(te->get_selection_text()), "");
	press_key(KEY_Z, "cs");
	press_key(KEY_A, "c");
	press_key(KEY_BACKSPACE);
	press_key(KEY_Z, "c");
	EXPECT_EQ(text(), "abc");
	press_key(KEY_A, "c");
	press_key(KEY_Z, "cs"); // the Backspace again
	EXPECT_EQ(text(), "");
	EXPECT_EQ(sel(), "none");
	EXPECT_EQ(s(te->get_selection_text()), "");
	EXPECT_EQ(out.errors(), std::vector<std::string>());
}

TEST_F(TextEditKeyTest, PageKeysMoveByTheVisibleRows) {
	std::string lines;
	for (int i = 0; i < 40; i++)
		lines += "line" + std::to_string(i) + (i < 39 ? "\n" : "");
	te->set_text(lines.c_str());
	const int page = te->get_visible_rows();
	ASSERT_GT(page, 1);
	ASSERT_LT(2 * page, 40);
	te->grab_focus();
	te->cursor_set_line(0);
	te->cursor_set_column(5);
	struct Step {
		uint32_t key;
		const char *mods;
		int line;
		bool selecting;
	};
	// The column the cursor had is kept; Shift extends a selection; the
	// ends clamp.
	const Step steps[] = {
		{ KEY_PAGEDOWN, "", page, false },
		{ KEY_PAGEDOWN, "s", 2 * page, true },
		{ KEY_PAGEUP, "", page, false },
		{ KEY_PAGEUP, "", 0, false },
		{ KEY_PAGEUP, "", 0, false },
	};
	for (const Step &st : steps) {
		press_key(st.key, st.mods);
		EXPECT_TRUE(last_consumed);
		EXPECT_EQ(te->cursor_get_line(), st.line) << st.key;
		EXPECT_EQ(te->cursor_get_column(), 5) << st.key;
		EXPECT_EQ(te->is_selection_active(), st.selecting) << st.key;
	}
	te->cursor_set_line(35);
	press_key(KEY_PAGEDOWN);
	EXPECT_EQ(te->cursor_get_line(), 39);
}

TEST_F(TextEditKeyTest, PairSymbolsTable) {
	struct Row {
		const char *start;
		int column;
		int sel_from, sel_to; ///< on line 0; -1: no selection
		const char *typed; ///< characters, or "\b" for Backspace
		const char *text;
		int cursor_column;
	} rows[] = {
		{ "", 0, -1, -1, "(", "()", 1 },
		{ "", 0, -1, -1, "()", "()", 2 }, // the partner is typed over
		{ "", 0, -1, -1, "\"", "\"\"", 1 },
		{ "ab", 2, -1, -1, "'", "ab'", 3 }, // a quote after a word stays single
		{ "ab", 0, -1, -1, "[", "[ab", 1 }, // before a word: alone
		{ "", 0, -1, -1, "]", "]", 1 }, // a right bracket has no partner
		{ "x ab y", 0, 2, 4, "{", "x {ab} y", 5 }, // wraps the selection
		{ "()", 1, -1, -1, "\b", "", 0 }, // both go
		{ "(x", 1, -1, -1, "\b", "x", 0 },
	};
	te->grab_focus();
	te->set_auto_brace_completion(true);
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.start) + " + " + r.typed);
		te->set_text(r.start);
		te->cursor_set_line(0);
		te->cursor_set_column(r.column);
		if (r.sel_from >= 0)
			te->select(0, r.sel_from, 0, r.sel_to);
		for (const char *c = r.typed; *c; c++) {
			if (*c == '\b')
				press_key(KEY_BACKSPACE);
			else
				press_key((uint32_t)*c, "", (uint32_t)*c);
		}
		EXPECT_EQ(text(), r.text);
		EXPECT_EQ(te->cursor_get_column(), r.cursor_column);
		EXPECT_FALSE(te->is_selection_active());
	}
	// One undo step takes back a wrapped selection.
	te->set_text("ab");
	te->select(0, 0, 0, 2);
	press_key('(', "", '(');
	EXPECT_EQ(text(), "(ab)");
	te->undo();
	EXPECT_EQ(text(), "ab");
}

TEST_F(TextEditKeyTest, MouseClicksDragsAndWordAndLineSelection) {
	te->set_text("foo bar+baz\nsecond line");
	ASSERT_EQ(te->get_row_height(), 10);
	// A press at a character boundary of row r (6 px characters, 10 px rows,
	// the control at 10, 10).
	auto mouse = [&](int p_col, int p_row, bool p_pressed, bool p_shift = false, bool p_double = false) {
		InputEvent ev;
		ev.type = InputEvent::MOUSE_BUTTON;
		ev.mouse_button.x = 10 + 6 * p_col;
		ev.mouse_button.y = 10 + 10 * p_row + 5;
		ev.mouse_button.button_index = BUTTON_LEFT;
		ev.mouse_button.pressed = p_pressed;
		ev.mouse_button.doubleclick = p_double;
		ev.mouse_button.mod.shift = p_shift;
		tree->input_event(ev);
	};
	mouse(2, 0, true);
	EXPECT_EQ(cursor(), "0:2");
	EXPECT_EQ(sel(), "none");
	motion(10 + 6 * 3, 10 + 15, 1);
	EXPECT_EQ(sel(), "0:2-1:3");
	EXPECT_EQ(cursor(), "1:3");
	mouse(3, 1, false);
	motion(10 + 6 * 5, 10 + 15, 1); // released: no longer selecting
	EXPECT_EQ(sel(), "0:2-1:3");

	// Shift+click without a selection selects from the old cursor; with
	// one, it moves the nearer end.
	mouse(0, 0, true);
	mouse(0, 0, false);
	mouse(4, 0, true, true);
	mouse(4, 0, false);
	EXPECT_EQ(sel(), "0:0-0:4");
	mouse(6, 0, true, true);
	mouse(6, 0, false);
	EXPECT_EQ(sel(), "0:0-0:6");

	// Double clicks select a run of one class; a third click the line.
	struct Word {
		int col;
		const char *sel;
	};
	const Word words[] = { { 5, "0:4-0:7" }, { 7, "0:7-0:8" }, { 11, "0:8-0:11" } };
	for (const Word &w : words) {
		mouse(w.col, 0, true);
		mouse(w.col, 0, false);
		mouse(w.col, 0, true, false, true);
		mouse(w.col, 0, false);
		EXPECT_EQ(sel(), w.sel) << w.col;
	}
	mouse(11, 0, true);
	mouse(11, 0, false);
	EXPECT_EQ(sel(), "0:0-0:11");
}

// Ctrl+V with a clipboard that decoded to nothing: without a selection
// nothing changes, over one the selection goes and one Ctrl+Z brings it back.
TEST_F(TextEditKeyTest, PasteKeyWithAnUndecodableClipboard) {
	te->grab_focus();
	OS::get_singleton()->set_clipboard(String::utf8("\xFF\xFE"));
	te->set_text("hello\nworld");
	te->cursor_set_column(2);
	const uint32_t version = te->get_version();
	press_key(KEY_V, "c");
	EXPECT_EQ(text(), "hello\nworld");
	EXPECT_EQ(cursor(), "0:2");
	EXPECT_EQ(te->get_version(), version);
	te->select(0, 1, 1, 2);
	press_key(KEY_V, "c");
	EXPECT_EQ(text(), "hrld");
	EXPECT_EQ(cursor(), "0:1");
	press_key(KEY_Z, "c");
	EXPECT_EQ(text(), "hello\nworld");
	press_key(KEY_Z, "c"); // nothing before the selection's removal
	EXPECT_EQ(text(), "hello\nworld");
}

TEST_F(TextEditKeyTest, TypingSelectionAndUndoKeys) {
	te->grab_focus();
	te->set_text("");
	type_keys("abc");
	EXPECT_EQ(text(), "abc");
	press_key(KEY_LEFT, "s");
	press_key(KEY_LEFT, "s");
	EXPECT_EQ(sel(), "0:1-0:3");
	type_keys("X"); // replaces the selection
	EXPECT_EQ(text(), "aX");
	press_key(KEY_Z, "c"); // the X
	EXPECT_EQ(text(), "a");
	press_key(KEY_Z, "c"); // the removed selection
	EXPECT_EQ(text(), "abc");
	press_key(KEY_Z, "cs");
	press_key(KEY_Z, "cs");
	EXPECT_EQ(text(), "aX");

	// Ctrl+C without a selection copies the line; Ctrl+V puts it above.
	te->set_text("one\ntwo");
	te->cursor_set_line(1);
	press_key(KEY_C, "c");
	EXPECT_EQ(s(OS::get_singleton()->get_clipboard()), "two");
	te->cursor_set_line(0);
	press_key(KEY_V, "c");
	EXPECT_EQ(text(), "two\none\ntwo");
	// Ctrl+X without a selection cuts the line.
	press_key(KEY_X, "c");
	EXPECT_EQ(text(), "two\ntwo");

	// Tab over a selection indents its lines as one undo step.
	te->set_text("a\nb");
	te->select(0, 0, 1, 1);
	press_key(KEY_TAB);
	EXPECT_EQ(text(), "\ta\n\tb");
	press_key(KEY_TAB, "s");
	EXPECT_EQ(text(), "a\nb");
	te->undo();
	EXPECT_EQ(text(), "\ta\n\tb");

	// Read-only: keys are accepted and change nothing.
	te->set_readonly(true);
	te->deselect();
	for (uint32_t k : { (uint32_t)KEY_BACKSPACE, (uint32_t)KEY_DELETE, (uint32_t)KEY_RETURN }) {
		press_key(k);
		EXPECT_TRUE(last_consumed);
	}
	type_keys("q");
	press_key(KEY_V, "c");
	EXPECT_EQ(text(), "\ta\n\tb");
}

} // namespace
