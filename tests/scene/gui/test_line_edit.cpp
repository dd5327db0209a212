/*************************************************************************/
/*  test_line_edit.cpp                                                   */
/*************************************************************************/
// LineEdit: the text store with its length limit, one level of undo, the
// selection, the clipboard, drag and drop, the scroll rule, keys and mouse
// through the tree's input path, drawing with the fixture's 6 px font, and
// what scripts reach.

#include "widget_test_util.h"

#include "core/os/os.h"
#include "scene/gui/line_edit.h"

namespace {

class LineEditTest : public WidgetTest {
protected:
	LineEdit *le = nullptr;

	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("normal", "LineEdit", style("normal", 2, 3, 4, 5));
		theme->set_stylebox("read_only", "LineEdit", style("read_only", 2, 3, 4, 5));
		theme->set_stylebox("focus", "LineEdit", style("focus"));
		theme->set_constant("minimum_spaces", "LineEdit", 2);
		// 36 px of content: six characters of 6 px.
		le = place(memnew(LineEdit), Rect2(10, 10, 42, 18));
		sig->watch(le, "text_changed", 1, "changed");
		sig->watch(le, "text_entered", 1, "entered");
		sig->watch(le, "focus_exit", 0);
		OS::get_singleton()->set_clipboard("");
	}

	static std::string s(const String &p_s) { return std::string(p_s.utf8().get_data()); }
	std::string text() const { return s(le->get_text()); }
	std::string sel() const {
		const LineEdit::Selection &sl = le->get_selection();
		return sl.enabled ? std::to_string(sl.begin) + "-" + std::to_string(sl.end) : "none";
	}

	// One key press (and release) with the given modifiers: "c" Control,
	// "s" Shift, "a" Alt.
	void press_key(uint32_t p_scancode, const char *p_mods = "", uint32_t p_unicode = 0) {
		InputEvent ev;
		ev.type = InputEvent::KEY;
		ev.key.scancode = p_scancode;
		ev.key.unicode = p_unicode;
		ev.key.mod.control = strchr(p_mods, 'c') != nullptr;
		ev.key.mod.shift = strchr(p_mods, 's') != nullptr;
		ev.key.mod.alt = strchr(p_mods, 'a') != nullptr;
		ev.key.pressed = true;
		tree->input_event(ev);
		last_consumed = consumed(le->get_window());
		ev.key.pressed = false;
		tree->input_event(ev);
	}
	void type(const char *p_text) {
		for (const char *c = p_text; *c; c++)
			press_key((uint32_t)*c, "", (uint32_t)*c);
	}
	void focus() {
		le->grab_focus();
		flush();
	}
	// A click in the control's own coordinates.
	void click(int p_x, bool p_double = false) {
		Point2 at = le->get_global_pos() + Point2(p_x, 5);
		motion(at.x, at.y);
		InputEvent ev;
		ev.type = InputEvent::MOUSE_BUTTON;
		ev.mouse_button.x = at.x;
		ev.mouse_button.y = at.y;
		ev.mouse_button.button_index = BUTTON_LEFT;
		ev.mouse_button.pressed = true;
		ev.mouse_button.doubleclick = p_double;
		tree->input_event(ev);
		ev.mouse_button.pressed = false;
		ev.mouse_button.doubleclick = false;
		tree->input_event(ev);
	}
	std::string signals() {
		std::string out;
		for (const std::string &l : log)
			out += (out.empty() ? "" : " ") + l;
		log.clear();
		return out;
	}

	bool last_consumed = false;
};

// ---- Text and the length limit ----

TEST_F(LineEditTest, SetTextAndMaxLengthCutTextToTheLimit) {
	struct Row {
		int limit;
		const char *set, *expected;
	} rows[] = {
		{ 0, "abcdef", "abcdef" },
		{ 3, "abcd", "abc" }, // cut, not emptied
		{ 3, "abc", "abc" },
		{ 1, "", "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.set);
		le->set_max_length(0);
		le->set_text(r.set);
		le->set_cursor_pos(2);
		le->set_max_length(r.limit);
		EXPECT_EQ(text(), r.expected);
		EXPECT_EQ(le->get_cursor_pos(), 0);
		le->set_text(r.set);
		EXPECT_EQ(text(), r.expected);
	}
	EXPECT_EQ(signals(), "");

	OutputCapture out;
	le->set_max_length(-1);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' p_max_length<0 ' is true." });
	EXPECT_EQ(le->get_max_length(), 1);
}

TEST_F(LineEditTest, AppendAndDeleteChar) {
	le->set_text("ad");
	le->set_cursor_pos(1);
	le->append_at_cursor("bc");
	EXPECT_EQ(text(), "abcd");
	EXPECT_EQ(le->get_cursor_pos(), 3);
	le->set_max_length(5);
	le->append_at_cursor("xy"); // refused whole
	EXPECT_EQ(text(), "abcd");
	EXPECT_EQ(signals(), "");

	le->set_cursor_pos(0);
	le->delete_char(); // nothing before the cursor
	EXPECT_EQ(signals(), "");
	le->set_cursor_pos(4);
	le->delete_char();
	EXPECT_EQ(text(), "abc");
	EXPECT_EQ(le->get_cursor_pos(), 3);
	EXPECT_EQ(signals(), "changed(abc)");
}

// ---- Selection ----

TEST_F(LineEditTest, SelectClampsAndIgnoresEmptyRanges) {
	le->set_text("abcdef");
	struct Row {
		int from, to;
		const char *expected;
	} rows[] = {
		{ 1, 3, "1-3" },
		{ 0, 0, "none" },
		{ 2, -1, "2-6" },
		{ 3, 2, "2-6" }, // unchanged
		{ -4, 2, "0-2" }, // script bounds clamped
		{ 4, 99, "4-6" },
		{ 6, 9, "4-6" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.from) + "," + std::to_string(r.to));
		le->select(r.from, r.to);
		EXPECT_EQ(sel(), r.expected);
		EXPECT_EQ(le->get_cursor_pos(), 0);
	}
	le->select(0, 0);
	le->set_text("");
	le->select_all();
	EXPECT_EQ(sel(), "none");
}

TEST_F(LineEditTest, SelectionDeleteCarriesTheCursor) {
	struct Row {
		int cursor, expected_cursor;
	} rows[] = { { 5, 3 }, { 2, 1 }, { 0, 0 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.cursor);
		le->set_text("abcdef");
		le->set_cursor_pos(r.cursor);
		le->select(1, 3);
		le->selection_delete();
		EXPECT_EQ(text(), "adef");
		EXPECT_EQ(le->get_cursor_pos(), r.expected_cursor);
		EXPECT_EQ(sel(), "none");
		EXPECT_EQ(signals(), "changed(adef)");
	}
	le->selection_delete(); // no selection
	EXPECT_EQ(signals(), "");
}

// A selection kept across a shorter set_text names characters that are
// gone; deleting it removes only those that exist.
TEST_F(LineEditTest, SelectionPastAShorterTextDeletesWhatExists) {
	le->set_text("abcdef");
	le->select(2, 6);
	le->set_text("abc");
	EXPECT_EQ(sel(), "2-6");
	le->set_cursor_pos(3);
	le->selection_delete();
	EXPECT_EQ(text(), "ab");
	EXPECT_EQ(le->get_cursor_pos(), 2);
	le->set_text("xyz");
	le->select_all();
	EXPECT_EQ(sel(), "0-3");
}

// ---- Scroll and pixels ----

TEST_F(LineEditTest, CursorScrollsTheWindowOnlyAsFarAsNeeded) {
	le->set_size(Size2(36, 18)); // 30 px of content: five characters
	le->set_text("abcdefghij");
	struct Row {
		int to, window;
	} rows[] = { { 7, 3 }, { 2, 2 }, { 4, 2 }, { 10, 6 }, { 0, 0 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.to);
		le->set_cursor_pos(r.to);
		EXPECT_EQ(le->get_window_pos(), r.window);
	}
	le->set_window_pos(-3);
	EXPECT_EQ(le->get_window_pos(), 0);
}

TEST_F(LineEditTest, ClickPlacesTheCursorAtTheNearestBoundary) {
	le->set_text("abcdef");
	// The style box's left offset is 2: character i spans 2 + 6i .. 8 + 6i.
	struct Row {
		int x, cursor;
	} rows[] = { { 0, 0 }, { 4, 0 }, { 6, 1 }, { 8, 1 }, { 11, 1 }, { 12, 2 }, { 40, 6 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.x);
		le->set_cursor_at_pixel_pos(r.x);
		EXPECT_EQ(le->get_cursor_pos(), r.cursor);
	}
}

// ---- Keys ----

TEST_F(LineEditTest, KeyTable) {
	struct Row {
		const char *start;
		int cursor;
		uint32_t key;
		const char *mods;
		const char *text;
		int cursor_after;
		const char *selection;
		bool accepted;
		const char *signals;
	} rows[] = {
		{ "abc", 1, KEY_BACKSPACE, "", "bc", 0, "none", true, "changed(bc)" },
		{ "abc", 0, KEY_BACKSPACE, "", "abc", 0, "none", true, "" },
		{ "abc", 1, KEY_DELETE, "", "ac", 1, "none", true, "changed(ac)" },
		{ "abc", 3, KEY_DELETE, "", "abc", 3, "none", true, "" },
		{ "abc", 1, KEY_RIGHT, "", "abc", 2, "none", true, "" },
		{ "abc", 0, KEY_LEFT, "", "abc", 0, "none", true, "" },
		{ "abc", 1, KEY_END, "", "abc", 3, "none", true, "" },
		{ "abc", 2, KEY_HOME, "s", "abc", 0, "0-2", true, "" },
		{ "abcdef", 2, KEY_U, "c", "cdef", 0, "none", true, "changed(cdef)" },
		{ "abcdef", 2, KEY_K, "c", "ab", 2, "none", true, "changed(ab)" },
		{ "abc", 3, KEY_K, "c", "abc", 3, "none", true, "changed(abc)" },
		{ "abc", 1, KEY_A, "c", "abc", 1, "none", false, "" },
		{ "abc", 1, KEY_B, "a", "abc", 1, "none", false, "" },
		{ "abc", 1, KEY_F1, "", "abc", 1, "none", false, "" },
		{ "abc", 1, KEY_RETURN, "", "abc", 1, "none", false, "entered(abc) focus_exit" },
	};
	focus();
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.start) + " key " + std::to_string(r.key) + r.mods);
		le->set_text(r.start);
		le->set_cursor_pos(r.cursor);
		signals();
		press_key(r.key, r.mods);
		EXPECT_EQ(text(), r.text);
		EXPECT_EQ(le->get_cursor_pos(), r.cursor_after);
		EXPECT_EQ(sel(), r.selection);
		EXPECT_EQ(last_consumed, r.accepted);
		EXPECT_EQ(signals(), r.signals);
		EXPECT_TRUE(le->has_focus());
	}
}

TEST_F(LineEditTest, ShiftArrowsSelectAndAPlainArrowClears) {
	focus();
	le->set_text("abcdef");
	le->set_cursor_pos(5);
	press_key(KEY_LEFT, "s");
	press_key(KEY_LEFT, "s");
	EXPECT_EQ(sel(), "3-5");
	EXPECT_EQ(le->get_cursor_pos(), 3);
	press_key(KEY_LEFT);
	EXPECT_EQ(sel(), "none");
	EXPECT_EQ(le->get_cursor_pos(), 2);

	// Typing over a selection replaces it.
	le->select(1, 4);
	type("X");
	EXPECT_EQ(text(), "aXef");
	EXPECT_EQ(signals(), "changed(aef) changed(aXef)");
}

TEST_F(LineEditTest, ReadOnlyFieldMovesButDoesNotEdit) {
	focus();
	le->set_text("abc");
	le->set_editable(false);
	le->set_cursor_pos(3);
	for (uint32_t k : { (uint32_t)KEY_BACKSPACE, (uint32_t)KEY_DELETE, (uint32_t)'x' }) {
		press_key(k, "", k == 'x' ? 'x' : 0);
		EXPECT_TRUE(last_consumed);
	}
	for (uint32_t k : { (uint32_t)KEY_X, (uint32_t)KEY_V, (uint32_t)KEY_U, (uint32_t)KEY_K, (uint32_t)KEY_Z })
		press_key(k, "c");
	EXPECT_EQ(text(), "abc");
	EXPECT_EQ(signals(), "");
	press_key(KEY_LEFT, "s");
	EXPECT_EQ(sel(), "2-3");
	EXPECT_EQ(drawn(le), "read_only@0,0,42,18 focus@0,0,42,18 text:abc@2,3");
}

TEST_F(LineEditTest, UndoRestoresTheTextBeforeTheLastEdit) {
	focus();
	le->set_text("ab");
	le->set_cursor_pos(2);
	type("c");
	press_key(KEY_Z, "c");
	EXPECT_EQ(text(), "ab");
	EXPECT_EQ(le->get_cursor_pos(), 2);
	press_key(KEY_Z, "c"); // the undo text stays: the same text again
	EXPECT_EQ(text(), "ab");
	EXPECT_EQ(signals(), "changed(abc) changed(ab) changed(ab)");
}

// A tree cell edited in place is filled with set_text; an undo then must
// not empty it, or Enter writes an empty cell.
TEST_F(LineEditTest, UndoRightAfterSetTextKeepsTheText) {
	focus();
	le->set_text("cell");
	press_key(KEY_Z, "c");
	EXPECT_EQ(text(), "cell");
	le->clear();
	press_key(KEY_Z, "c");
	EXPECT_EQ(text(), "");
}

// A character or paste the limit refuses changed nothing, so no
// "text_changed" may say it did.
TEST_F(LineEditTest, RefusedInputEmitsNothing) {
	focus();
	le->set_max_length(3);
	le->set_text("ab");
	le->set_cursor_pos(2);
	OS::get_singleton()->set_clipboard("xy");
	press_key(KEY_V, "c");
	EXPECT_EQ(text(), "ab");
	EXPECT_TRUE(last_consumed);
	type("c");
	type("d");
	EXPECT_EQ(text(), "abc");
	EXPECT_EQ(signals(), "changed(abc)");
}

// ---- Clipboard ----

TEST_F(LineEditTest, CopyCutPasteThroughTheClipboard) {
	focus();
	OS *os = OS::get_singleton();
	le->set_text("hello");
	press_key(KEY_C, "c"); // no selection: the clipboard stays
	EXPECT_EQ(s(os->get_clipboard()), "");
	le->select(1, 3);
	press_key(KEY_C, "c");
	EXPECT_EQ(s(os->get_clipboard()), "el");
	le->set_cursor_pos(5);
	press_key(KEY_X, "c");
	EXPECT_EQ(text(), "hlo");
	EXPECT_EQ(le->get_cursor_pos(), 3);
	press_key(KEY_V, "c");
	EXPECT_EQ(text(), "hloel");
	press_key(KEY_Z, "c");
	EXPECT_EQ(text(), "hlo");
	le->set_cursor_pos(0);
	press_key(KEY_Y, "c");
	EXPECT_EQ(text(), "elhlo");
	EXPECT_EQ(signals(), "changed(hlo) changed(hloel) changed(hlo) changed(elhlo)");

	// An empty clipboard changes nothing.
	os->set_clipboard("");
	press_key(KEY_V, "c");
	EXPECT_EQ(text(), "elhlo");
	EXPECT_EQ(signals(), "");
}

// Clipboard bytes that are no UTF-8, or that hold a 0, decode to an empty
// text or to the part before the fault: the paste inserts that, or changes
// nothing and says nothing, and the undo key brings the old text back.
TEST_F(LineEditTest, PasteOfUndecodableOrNulTextKeepsTheText) {
	focus();
	OS *os = OS::get_singleton();
	struct Case {
		const char *name;
		const char *bytes;
		int len;
		const char *after;
		int cursor;
	};
	const Case cases[] = {
		{ "a byte no sequence starts with", "\xFFxy", -1, "hello", 2 },
		{ "an overlong two-byte form", "\xC1\x81xy", -1, "hello", 2 },
		{ "a sequence cut short at the end", "xy\xF0\x9F\x98", -1, "hello", 2 },
		{ "a bad continuation byte", "xy\xE2\x28\xA1", -1, "hexyllo", 4 },
		{ "a 0 byte ends the text", "xy\0zw", 5, "hexyllo", 4 },
		{ "a 0 byte first", "\0xy", 3, "hello", 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		le->set_text("hello");
		le->set_cursor_pos(2);
		signals();
		os->set_clipboard(String::utf8(c.bytes, c.len));
		OutputCapture out;
		press_key(KEY_V, "c");
		EXPECT_EQ(text(), c.after);
		EXPECT_EQ(le->get_cursor_pos(), c.cursor);
		const bool changed = std::string(c.after) != "hello";
		EXPECT_EQ(signals(), changed ? "changed(" + std::string(c.after) + ")" : "");
		press_key(KEY_Z, "c");
		EXPECT_EQ(text(), "hello");
		EXPECT_EQ(out.errors(), std::vector<std::string>());
	}

	// A 0 code point held by the text itself is one character like any
	// other: what follows it is pasted too.
	String with_nul = "x";
	with_nul += CharType(0);
	with_nul += "y";
	ASSERT_EQ(with_nul.length(), 3);
	os->set_clipboard(with_nul);
	le->set_text("ab");
	le->set_cursor_pos(1);
	press_key(KEY_V, "c");
	ASSERT_EQ(le->get_text().length(), 5);
	EXPECT_EQ(le->get_text()[2], 0);
	EXPECT_EQ(s(le->get_text().substr(3, 2)), "yb");
	EXPECT_EQ(le->get_cursor_pos(), 4);
	press_key(KEY_Z, "c");
	EXPECT_EQ(text(), "ab");
}

// ---- Mouse, drag and drop ----

TEST_F(LineEditTest, MouseSelectsByDragAndDoubleClick) {
	le->set_text("abcdef");
	click(9);
	EXPECT_EQ(le->get_cursor_pos(), 1);
	EXPECT_TRUE(le->has_focus());

	Point2 g = le->get_global_pos();
	press(g.x + 2, g.y + 5);
	motion(g.x + 20, g.y + 5, 1);
	release(g.x + 20, g.y + 5);
	EXPECT_EQ(sel(), "0-3");

	click(30, true);
	EXPECT_EQ(sel(), "0-6"); // kept on release
	click(10); // inside, no drag: cleared on release
	EXPECT_EQ(sel(), "none");
	EXPECT_EQ(le->get_cursor_pos(), 1);
}

TEST_F(LineEditTest, DraggingTheSelectionMovesIt) {
	struct Row {
		int drop_x;
		const char *text, *selection;
	} rows[] = {
		{ 32, "adebcf", "3-5" }, // the boundary after e (index 5)
		{ 2, "bcadef", "0-2" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		le->set_text("abcdef");
		le->select(1, 3);
		Point2 g = le->get_global_pos();
		press(g.x + 12, g.y + 5); // inside the selection: a drag may start
		Variant data = le->get_drag_data(Point2(12, 5));
		ASSERT_EQ(s(data), "bc");
		ASSERT_TRUE(le->can_drop_data(Point2(r.drop_x, 5), data));
		le->drop_data(Point2(r.drop_x, 5), data);
		release(g.x + r.drop_x, g.y + 5);
		EXPECT_EQ(text(), r.text);
		EXPECT_EQ(signals(), std::string("changed(") + r.text + ")");
		le->select(0, 0);
	}
	EXPECT_TRUE(le->get_drag_data(Point2()).get_type() == Variant::NIL);

	le->set_editable(false);
	EXPECT_FALSE(le->can_drop_data(Point2(), "x"));
	le->drop_data(Point2(), "x");
	EXPECT_EQ(text(), "bcadef");
}

// A drop the limit refuses must not take the field's own selection with it.
TEST_F(LineEditTest, RefusedDropKeepsTheSelectedText) {
	le->set_max_length(6);
	le->set_text("abcdef");
	le->select(0, 2);
	le->drop_data(Point2(2, 5), "wxyz");
	EXPECT_EQ(text(), "abcdef");
	EXPECT_EQ(signals(), "");
	le->drop_data(Point2(2, 5), "wx");
	EXPECT_EQ(text(), "wxcdef");
}

// ---- Drawing and size ----

TEST_F(LineEditTest, DrawsWhatFitsWithSelectionAndCursor) {
	// The right edge is the width less the box's minimum width, counted
	// from the left offset: 36 px from x = 2, so five characters fit.
	le->set_text("abcdefgh");
	EXPECT_EQ(drawn(le), "normal@0,0,42,18 text:abcde@2,3");
	focus();
	le->set_cursor_pos(6);
	le->select(1, 3);
	vs->clear_log();
	drawn(le);
	std::vector<std::string> rects;
	for (const FakeVisualServer::Call &call : vs->calls()) {
		if (call.name == "canvas_item_add_rect")
			rects.push_back(LogStyle::rect(call.args[1]));
	}
	// The cursor at 6 scrolled the window to b: selection boxes behind b
	// and c, the cursor after the last drawn character.
	EXPECT_EQ(le->get_window_pos(), 1);
	EXPECT_EQ(rects, (std::vector<std::string>{ "2,3,6,10", "8,3,6,10", "32,3,1,10" }));

	le->set_secret(true);
	le->select(0, 0);
	EXPECT_EQ(drawn(le), "normal@0,0,42,18 focus@0,0,42,18 text:*****@2,3");
	EXPECT_EQ(text(), "abcdefgh");
	EXPECT_EQ(le->get_minimum_size(), Size2(6 + 2 * 6, 8 + 10));
}

TEST_F(LineEditTest, ScriptInterface) {
	le->call("set_text", "abc");
	EXPECT_EQ(s(le->call("get_text")), "abc");
	le->set("max_length", 2);
	EXPECT_EQ(text(), "ab");
	EXPECT_EQ((int)le->get("max_length"), 2);
	le->set("secret", true);
	EXPECT_TRUE((bool)le->call("is_secret"));
	le->set("editable", false);
	EXPECT_FALSE((bool)le->get("editable"));
	le->call("select");
	EXPECT_EQ(sel(), "0-2");
	le->call("select", 1);
	EXPECT_EQ(sel(), "1-2");
	le->call("clear");
	EXPECT_EQ(text(), "");
	EXPECT_EQ(le->get_focus_mode(), Control::FOCUS_ALL);
	EXPECT_EQ(le->get_default_cursor_shape(), Control::CURSOR_IBEAM);
}

} // namespace
