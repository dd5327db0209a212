/*************************************************************************/
/*  test_rich_text_label_layout.cpp                                      */
/*************************************************************************/
// RichTextLabel laid out, drawn and hit-tested with a font whose every
// character advances 6 px (height 10, ascent 8) and a line separation of
// 1 px; then its input: links, drag selection, copying, wheel and keys,
// the pointer shape, the scroll bar and the search.

#include "widget_test_util.h"

#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"

namespace {

typedef RichTextLabel RTL;

class RichTextLayoutTest : public WidgetTest {
protected:
	RTL *rt = nullptr;

	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_font("normal_font", "RichTextLabel", font);
		theme->set_color("default_color", "RichTextLabel", Color(1, 1, 1));
		theme->set_color("font_color_selected", "RichTextLabel", Color(1, 0, 0));
		theme->set_color("selection_color", "RichTextLabel", Color(0, 0, 1));
		theme->set_constant("line_separation", "RichTextLabel", 1);
		rt = place(memnew(RTL), Rect2(0, 0, 200, 100));
		OS::get_singleton()->set_clipboard("");
	}

	static std::string s(const String &p_s) { return std::string(p_s.utf8().get_data()); }
	static std::string ints(const Vector<int> &p_v) {
		std::string out;
		for (int i = 0; i < p_v.size(); i++)
			out += (i ? "," : "") + std::to_string(p_v[i]);
		return out;
	}
	void layout() {
		rt->update();
		flush();
	}
	// Every glyph drawn, as "<char>@x,y", visual lines split by " | ".
	std::string glyphs() {
		vs->clear_log();
		layout();
		std::string out;
		int last_y = -1;
		for (const FakeVisualServer::Call &call : vs->calls()) {
			if (call.name != "canvas_item_add_texture_rect_region")
				continue;
			Rect2 r = call.args[1];
			Rect2 src = call.args[3];
			if (last_y != -1)
				out += (int)r.pos.y != last_y ? " | " : " ";
			last_y = (int)r.pos.y;
			out += std::string(1, (char)(int)src.pos.x) + "@" + std::to_string((int)r.pos.x) + "," + std::to_string((int)r.pos.y);
		}
		return out;
	}
	// What a hit test at (x, y) finds: "<item text>:<char>" and "+out".
	std::string hit(int p_x, int p_y) {
		RTL::Item *item = nullptr;
		int ch = -1;
		bool outside = false;
		rt->_find_click(Point2i(p_x, p_y), &item, &ch, &outside);
		if (!item)
			return "none";
		std::string name = item->type == RTL::ITEM_TEXT ? s(static_cast<RTL::ItemText *>(item)->text) : "kind" + std::to_string(item->type);
		return name + ":" + std::to_string(ch) + (outside ? "+out" : "");
	}
	void drag(int p_x0, int p_y0, int p_x1, int p_y1) {
		press(p_x0, p_y0);
		motion(p_x1, p_y1, 1);
		release(p_x1, p_y1);
	}
	void ctrl_key(uint32_t p_key) {
		InputEvent ev = key_event(p_key, true);
		ev.key.mod.command = true;
		tree->input_event(ev);
	}
};

TEST_F(RichTextLayoutTest, WrapAndAlignTable) {
	struct Case {
		const char *text;
		int width;
		RTL::Align align;
		const char *offsets, *heights, *spaces;
		int height;
	};
	const Case cases[] = {
		{ "ab cd", 200, RTL::ALIGN_LEFT, "0", "10", "1", 11 },
		{ "", 200, RTL::ALIGN_LEFT, "0", "10", "0", 11 },
		// Each visual line is centred on its own width.
		{ "aaaa bbbb", 40, RTL::ALIGN_CENTER, "5,8", "10,10", "0,0", 22 },
		{ "ab", 40, RTL::ALIGN_RIGHT, "28", "10", "0", 11 },
		// The spare width plus the gaps' own spaces, shared by the gaps.
		{ "ab cd ef", 40, RTL::ALIGN_FILL, "16,28", "10,10", "1,0", 22 },
		// "abc" fits, "abc " does not: the word moves down with its space.
		{ "ab abc d", 40, RTL::ALIGN_LEFT, "0,0", "10,10", "0,1", 22 },
		// Too wide for any line: an empty line first, then it overflows,
		// and the word after it starts yet another line.
		{ "abcdefghij x", 30, RTL::ALIGN_LEFT, "0,0,0", "10,10,10", "0,0,0", 33 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		rt->clear();
		rt->set_size(Size2(c.width, 100));
		if (c.align != RTL::ALIGN_LEFT)
			rt->push_align(c.align);
		rt->add_text(c.text);
		layout();
		const RTL::Line &l = rt->get_paragraph(rt->get_paragraph_count() - 1);
		EXPECT_EQ(ints(l.offset_caches), c.offsets);
		EXPECT_EQ(ints(l.height_caches), c.heights);
		EXPECT_EQ(ints(l.space_caches), c.spaces);
		EXPECT_EQ(l.height_cache, c.height);
		EXPECT_EQ(rt->get_first_invalid_line(), rt->get_paragraph_count());
	}
}

TEST_F(RichTextLayoutTest, DrawnGlyphsFollowTheCachedLines) {
	struct Case {
		const char *text;
		RTL::Align align;
		const char *glyphs;
	};
	// The aligned paragraphs are paragraph 1, below an empty paragraph 0.
	const Case cases[] = {
		{ "aaaa bbbb", RTL::ALIGN_CENTER, "a@5,11 a@11,11 a@17,11 a@23,11  @29,11 | b@8,22 b@14,22 b@20,22 b@26,22" },
		// The first line's gap takes all 16 spare pixels; the last line of a
		// fill paragraph has no gap and is not stretched.
		{ "ab cd ef", RTL::ALIGN_FILL, "a@0,11 b@6,11  @12,11 c@28,11 d@34,11  @40,11 | e@0,22 f@6,22" },
		{ "abcdefg x", RTL::ALIGN_LEFT, "a@0,11 b@6,11 c@12,11 d@18,11 e@24,11 f@30,11 g@36,11  @42,11 | x@0,22" },
	};
	rt->set_size(Size2(40, 100));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		rt->clear();
		if (c.align != RTL::ALIGN_LEFT)
			rt->push_align(c.align);
		rt->add_text(c.text);
		EXPECT_EQ(glyphs(), c.glyphs);
	}
}

TEST_F(RichTextLayoutTest, UnderlineAndSelectionDrawing) {
	rt->push_meta("go");
	rt->add_text("ab");
	rt->pop();
	rt->add_text("cd");
	rt->set_selection_enabled(true);
	layout();
	// A press on a link does not select: drag from "cd" back into "ab".
	drag(14, 5, 10, 5);
	ASSERT_TRUE(rt->get_selection().active);
	vs->clear_log();
	layout();
	std::vector<std::string> lines, rects;
	std::vector<Color> glyph_colors;
	for (const FakeVisualServer::Call &call : vs->calls()) {
		if (call.name == "canvas_item_add_line") {
			Point2 a = call.args[1], b = call.args[2];
			Color col = call.args[3];
			lines.push_back(std::to_string((int)a.x) + "," + std::to_string((int)a.y) + "-" + std::to_string((int)b.x) + "," + std::to_string((int)b.y) + " a" + std::to_string(col.a));
		} else if (call.name == "canvas_item_add_rect") {
			Rect2 r = call.args[1];
			rects.push_back(LogStyle::rect(r) + (Color(call.args[2]) == Color(0, 0, 1) ? " sel" : ""));
		} else if (call.name == "canvas_item_add_texture_rect_region") {
			glyph_colors.push_back(call.args[4]);
		}
	}
	// Meta text is underlined 2 px below the baseline at half alpha, a
	// selected character keeps its line colour.
	EXPECT_EQ(lines, (std::vector<std::string>{ "0,10-6,10 a0.500000", "6,10-12,10 a0.500000" }));
	EXPECT_EQ(rects, (std::vector<std::string>{ "6,0,6,10 sel", "12,0,6,10 sel" }));
	ASSERT_EQ(glyph_colors.size(), 4u);
	EXPECT_EQ(glyph_colors[0], Color(1, 1, 1));
	EXPECT_EQ(glyph_colors[1], Color(1, 0, 0));
	EXPECT_EQ(glyph_colors[2], Color(1, 0, 0));
	EXPECT_EQ(glyph_colors[3], Color(1, 1, 1));
}

TEST_F(RichTextLayoutTest, HitTestTable) {
	rt->add_text("ab cd\nef");
	layout();
	struct Case {
		int x, y;
		const char *found;
	};
	const Case cases[] = {
		{ 1, 5, "ab cd:0" },
		// The character whose middle lies left of the point.
		{ 10, 5, "ab cd:1" },
		{ 9, 5, "ab cd:0" },
		// Beside the end of the visual line.
		{ 100, 5, "ab cd:4+out" },
		{ 3, 15, "ef:0" },
		// Below the content.
		{ 3, 60, "ef:0+out" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(hit(c.x, c.y), c.found) << c.x << "," << c.y;
}

TEST_F(RichTextLayoutTest, LinksEmitOnPressOnTheTextOnly) {
	sig->watch(rt, "meta_clicked", 1);
	rt->add_text("xy ");
	rt->push_meta("go");
	rt->add_text("ab");
	rt->pop();
	rt->add_text("\n");
	layout();
	press(20, 5);
	release(20, 5);
	EXPECT_EQ(take(), "meta_clicked(go)");
	InputEvent dbl;
	dbl.type = InputEvent::MOUSE_BUTTON;
	dbl.mouse_button.x = 20;
	dbl.mouse_button.y = 5;
	dbl.mouse_button.button_index = BUTTON_LEFT;
	dbl.mouse_button.pressed = true;
	dbl.mouse_button.doubleclick = true;
	tree->input_event(dbl);
	// Right of the link's end: the hit test names it, but outside.
	press(150, 5);
	EXPECT_EQ(take(), "");
	EXPECT_EQ(rt->get_cursor_shape(Point2(150, 5)), Control::CURSOR_POINTING_HAND);
	EXPECT_EQ(rt->get_cursor_shape(Point2(20, 5)), Control::CURSOR_POINTING_HAND);
	EXPECT_EQ(rt->get_cursor_shape(Point2(2, 5)), Control::CURSOR_ARROW);
	rt->set_meta_underline(false);
	EXPECT_EQ(rt->get_cursor_shape(Point2(20, 5)), Control::CURSOR_ARROW);
	press(20, 5);
	EXPECT_EQ(take(), "meta_clicked(go)");
}

TEST_F(RichTextLayoutTest, DragSelectsAndCopiesAcrossParagraphs) {
	rt->add_text("abcd\nefgh");
	rt->set_selection_enabled(true);
	EXPECT_EQ(rt->get_focus_mode(), Control::FOCUS_ALL);
	layout();
	ctrl_key(KEY_C);
	EXPECT_EQ(s(OS::get_singleton()->get_clipboard()), "");
	// From "efgh" backwards to "abcd": the ends are put in order.
	drag(16, 15, 10, 5);
	const RTL::Selection &sel = rt->get_selection();
	ASSERT_TRUE(sel.active);
	EXPECT_EQ(sel.from_char, 1);
	EXPECT_EQ(sel.to_char, 2);
	rt->grab_focus();
	ctrl_key(KEY_C);
	EXPECT_EQ(s(OS::get_singleton()->get_clipboard()), "bcd\nefg");
	// Back onto the starting character collapses the selection.
	press(10, 5);
	motion(10, 5, 1);
	EXPECT_FALSE(sel.active);
	release(10, 5);
	rt->set_selection_enabled(false);
	EXPECT_EQ(rt->get_focus_mode(), Control::FOCUS_NONE);
}

TEST_F(RichTextLayoutTest, ScrollBarWheelKeysAndLines) {
	for (int i = 0; i < 20; i++)
		rt->add_text("line of text\n");
	// 21 paragraphs of 11 px: taller than the 100 px control.
	layout();
	VScrollBar *vs_bar = rt->get_v_scroll();
	ASSERT_TRUE(vs_bar->is_visible());
	EXPECT_EQ(rt->get_line_count(), 21);
	EXPECT_EQ(vs_bar->get_max(), 231);
	EXPECT_EQ(vs_bar->get_page(), 100);
	EXPECT_EQ(ints(rt->get_paragraph(0).height_caches), "10");
	press(5, 5, BUTTON_WHEEL_DOWN);
	release(5, 5, BUTTON_WHEEL_DOWN);
	EXPECT_EQ(vs_bar->get_val(), 25);
	rt->set_selection_enabled(true); // keys need the focus
	rt->grab_focus();
	struct Case {
		uint32_t key;
		double val;
	};
	const Case keys[] = { { KEY_DOWN, 35 }, { KEY_PAGEDOWN, 131 }, { KEY_UP, 121 }, { KEY_HOME, 0 }, { KEY_END, 131 }, { KEY_PAGEUP, 31 } };
	for (const Case &k : keys) {
		key(k.key);
		EXPECT_EQ(vs_bar->get_val(), k.val) << k.key;
	}
	rt->scroll_to_line(3);
	EXPECT_EQ(vs_bar->get_val(), 44);
	{
		OutputCapture out;
		rt->scroll_to_line(21);
		EXPECT_NE(out.text().find("Index p_line out of size (lines.size())."), std::string::npos);
	}
	EXPECT_EQ(vs_bar->get_val(), 44);
	rt->set_scroll_active(false);
	press(5, 5, BUTTON_WHEEL_DOWN);
	EXPECT_EQ(vs_bar->get_val(), 44);
	layout();
	EXPECT_FALSE(vs_bar->is_visible());
}

TEST_F(RichTextLayoutTest, ScrollBarNarrowsTheText) {
	rt->set_size(Size2(198, 30));
	// One paragraph that only wraps once the scroll bar takes its width.
	std::string word(33, 'a');
	rt->add_text((word + "\n\n\n\n").c_str());
	layout();
	ASSERT_TRUE(rt->get_v_scroll()->is_visible());
	EXPECT_GE(rt->get_v_scroll()->get_combined_minimum_size().width, 1);
	EXPECT_EQ(ints(rt->get_paragraph(0).height_caches), "10,10");
}

TEST_F(RichTextLayoutTest, FollowKeepsAppendedTextInView) {
	rt->set_scroll_follow(true);
	for (int i = 0; i < 30; i++) {
		rt->add_text("x\n");
		layout();
	}
	EXPECT_EQ(rt->get_v_scroll()->get_val(), 31 * 11 - 100);
}

TEST_F(RichTextLayoutTest, SearchTable) {
	rt->set_size(Size2(200, 30));
	rt->add_text("one two\nthree\nfour two\nfive\nsix\nseven two");
	layout();
	{
		OutputCapture out;
		EXPECT_FALSE(rt->search("two"));
		EXPECT_NE(out.text().find("Condition ' !selection.enabled ' is true. returned: false"), std::string::npos);
	}
	rt->set_selection_enabled(true);
	const RTL::Selection &sel = rt->get_selection();
	EXPECT_FALSE(rt->search(""));
	// A match in the first paragraph scrolls to the top, without an error.
	{
		OutputCapture out;
		EXPECT_TRUE(rt->search("two", true));
		EXPECT_TRUE(out.errors().empty()) << out.text();
	}
	EXPECT_EQ(sel.from_char, 4);
	EXPECT_EQ(sel.to_char, 6);
	EXPECT_EQ(rt->get_v_scroll()->get_val(), 11);
	EXPECT_TRUE(rt->search("two", true));
	EXPECT_EQ(s(static_cast<RTL::ItemText *>(sel.from)->text), "four two");
	EXPECT_EQ(sel.from_char, 5);
	EXPECT_TRUE(rt->search("two", true));
	EXPECT_EQ(s(static_cast<RTL::ItemText *>(sel.from)->text), "seven two");
	EXPECT_FALSE(rt->search("two", true));
	EXPECT_EQ(s(static_cast<RTL::ItemText *>(sel.from)->text), "seven two");
}

} // namespace
