/*************************************************************************/
/*  test_tree_draw.cpp                                                   */
/*************************************************************************/
// Tree drawing under the fixture's font (every character 6 px, height 10,
// ascent 8): rows, indentation and arrows, collapsed and hidden roots,
// selection marks, custom backgrounds, buttons, number and option cells,
// the scroll bars and the title row.

#include "widget_test_util.h"

#include <functional>
#include <time.h>

#include "scene/gui/scroll_bar.h"
#include "scene/gui/tree.h"

namespace {

// A custom cell's drawer that changes the tree while the frame draws it.
class TreeDrawChanger : public Object {
	OBJ_TYPE(TreeDrawChanger, Object);

public:
	std::function<void()> change;
	int calls = 0;
	void draw(Object *p_item, const Rect2 &p_rect) {
		calls++;
		if (change)
			change();
		change = nullptr;
	}

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("draw", &TreeDrawChanger::draw); }
};

class TreeDrawTest : public WidgetTest {
protected:
	Tree *t = nullptr;
	TreeItem *root = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;

	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("bg", "Tree", style("bg", 5, 2, 5, 2));
		theme->set_stylebox("selected", "Tree", style("sel"));
		theme->set_stylebox("selected_focus", "Tree", style("self"));
		theme->set_stylebox("button_pressed", "Tree", style("bp", 1, 1, 1, 1));
		theme->set_stylebox("title_button_normal", "Tree", style("title", 0, 3, 0, 3));
		theme->set_constant("vseparation", "Tree", 4);
		theme->set_constant("item_margin", "Tree", 12);
		theme->set_constant("hseparation", "Tree", 3);
		theme->set_constant("button_margin", "Tree", 2);
		theme->set_icon("checked", "Tree", tex(16, 16));
		theme->set_icon("unchecked", "Tree", tex(16, 15));
		theme->set_icon("arrow", "Tree", tex(8, 8));
		theme->set_icon("arrow_collapsed", "Tree", tex(8, 6));
		theme->set_icon("select_arrow", "Tree", tex(7, 7));
		theme->set_icon("updown", "Tree", tex(5, 9));
		t = place(memnew(Tree), Rect2(0, 0, 400, 200));
	}

	static std::string s(const String &p_s) { return std::string(p_s.utf8().get_data()); }

	// root > a (a1, a2), b
	void build() {
		root = t->create_item();
		root->set_text(0, "root");
		a = t->create_item(root);
		a->set_text(0, "a");
		a1 = t->create_item(a);
		a1->set_text(0, "a1");
		a2 = t->create_item(a);
		a2->set_text(0, "a2");
		b = t->create_item(root);
		b->set_text(0, "b");
	}

	// The frame as a list: style boxes "tag@x,y,w,h" first (the style log),
	// then in call order "tex<w>x<h>@x,y", "rect@x,y,w,h" and glyph runs
	// "<text>@x,y" (a run breaks where a glyph does not follow the last).
	std::string frame() {
		vs->clear_log();
		log.clear();
		t->update();
		LogStyle::recording = true;
		flush();
		LogStyle::recording = false;
		std::string out = take();
		std::string run;
		Point2 run_at, next;
		auto end_run = [&]() {
			if (!run.empty())
				out += (out.empty() ? "" : " ") + run + "@" + std::to_string((int)run_at.x) + "," + std::to_string((int)run_at.y);
			run.clear();
		};
		for (const FakeVisualServer::Call &call : vs->calls()) {
			if (call.name == "canvas_item_add_texture_rect_region") {
				Rect2 r = call.args[1];
				Rect2 src = call.args[3];
				if (r.size.y == 10 && src.size.y == 10) { // a glyph
					if (run.empty() || r.pos != next) {
						end_run();
						run_at = r.pos;
					}
					run += (char)(int)src.pos.x;
					next = r.pos + Point2(6, 0);
					continue;
				}
			}
			if (call.name == "canvas_item_add_texture_rect" || call.name == "canvas_item_add_texture_rect_region") {
				end_run();
				Rect2 r = call.args[1];
				out += (out.empty() ? "" : " ") + std::string("tex") + std::to_string((int)r.size.x) + "x" + std::to_string((int)r.size.y) + "@" + std::to_string((int)r.pos.x) + "," + std::to_string((int)r.pos.y);
			} else if (call.name == "canvas_item_add_rect") {
				end_run();
				out += (out.empty() ? "" : " ") + std::string("rect@") + LogStyle::rect(call.args[1]);
			}
		}
		end_run();
		return out;
	}
};

TEST_F(TreeDrawTest, RowsIndentArrowsAndCollapse) {
	build();
	// Rows are 14 + 4 high; text baselines in their middle; the arrow in
	// the indentation gap left of the first cell.
	EXPECT_EQ(frame(), "bg@0,0,400,200 tex8x8@5,7 root@17,6 tex8x8@17,25 a@29,24 a1@41,42 a2@41,60 b@29,78");
	a->set_collapsed(true);
	EXPECT_EQ(frame(), "bg@0,0,400,200 tex8x8@5,7 root@17,6 tex8x6@17,26 a@29,24 b@29,42");
	t->set_hide_root(true);
	EXPECT_EQ(frame(), "bg@0,0,400,200 tex8x6@5,8 a@17,6 b@17,24");
	// The hidden root still adds its separation to the content.
	EXPECT_EQ(t->get_internal_min_size(), Size2(5 + 1, 2 + 4 + 18 + 18));
	EXPECT_EQ(t->get_item_height(root), 40);
}

// The rows in view are found from a layout kept between frames: every
// change to the items must be seen by the next frame (and a freed item
// never drawn again, which ASan would report).
TEST_F(TreeDrawTest, RowsFollowEveryChangeOfTheItems) {
	const std::string first = "bg@0,0,400,200 tex8x8@5,7 root@17,6 tex8x8@17,25 a@29,24 ";
	struct Step {
		const char *what;
		std::function<void()> change;
		const char *rows; // after the root and "a"
	} steps[] = {
		{ "nothing", [] {}, "a1@41,42 a2@41,60 b@29,78" },
		{ "a child freed", [&] { memdelete(a1); }, "a2@41,42 b@29,60" },
		{ "a child added", [&] { t->create_item(a)->set_text(0, "a3"); }, "a2@41,42 a3@41,60 b@29,78" },
		{ "moved to the bottom", [&] { a2->move_to_bottom(); }, "a3@41,42 a2@41,60 b@29,78" },
		{ "moved to the top", [&] { a2->move_to_top(); }, "a2@41,42 a3@41,60 b@29,78" },
		{ "detached", [&] { root->remove_child(b); }, "a2@41,42 a3@41,60" },
		{ "a taller row", [&] { a2->set_icon(0, tex(10, 30)); }, "tex10x30@41,42 a2@54,52 a3@41,80" },
	};
	build();
	for (const Step &st : steps) {
		SCOPED_TRACE(st.what);
		st.change();
		EXPECT_EQ(frame(), first + st.rows);
	}
	memdelete(b);
	// Rows 12 px taller from the theme (the separation counts twice): laid
	// out again.
	theme->set_constant("vseparation", "Tree", 10);
	std::string f = frame();
	EXPECT_EQ(f.substr(0, f.find(" a2")), "bg@0,0,400,200 tex8x8@5,13 root@17,12 tex8x8@17,43 a@29,42 tex10x30@41,72");
}

TEST_F(TreeDrawTest, OnlyTheRowsInViewAreDrawn) {
	// 40 rows of 18 px in a 196 px high view: scrolled by 100 px, the rows
	// from r5 (its bottom at 108) to r16 (its top at 188) are drawn, then
	// the scroll bar's two arrows.
	root = t->create_item();
	t->set_hide_root(true);
	for (int i = 0; i < 40; i++)
		t->create_item(root)->set_text(0, "r" + itos(i));
	frame();
	t->get_v_scroll()->set_val(100);
	EXPECT_EQ(frame(), "bg@0,0,400,200 r5@17,-4 r6@17,14 r7@17,32 r8@17,50 r9@17,68 r10@17,86 r11@17,104 r12@17,122 r13@17,140 r14@17,158 r15@17,176 r16@17,194 tex1x1@0,0 tex1x1@0,193");
}

TEST_F(TreeDrawTest, SelectionMarksAndCustomBackground) {
	build();
	t->set_hide_root(true);
	a->set_collapsed(true);
	b->select(0);
	t->set_select_mode(Tree::SELECT_ROW);
	// One mark across the whole width, whatever the indentation.
	EXPECT_EQ(frame(), "bg@0,0,400,200 sel@5,20,390,18 tex8x6@5,8 a@17,6 b@17,24");
	t->set_select_mode(Tree::SELECT_SINGLE);
	b->set_custom_bg_color(0, Color(1, 0, 0));
	const int w = t->get_column_width(0) - 12;
	EXPECT_EQ(frame(), "bg@0,0,400,200 sel@17,20," + std::to_string(w) + ",18 tex8x6@5,8 a@17,6 rect@17,20," + std::to_string(w) + ",18 b@17,24");
}

TEST_F(TreeDrawTest, CellContentsByMode) {
	t->set_hide_root(true);
	root = t->create_item();
	struct Case {
		const char *what;
		std::function<void(TreeItem *)> make;
		std::string drawn;
	};
	const int right = 5 + t->get_column_width(0); // the cell's right end
	const std::string r7 = std::to_string(right - 7), r5 = std::to_string(right - 5);
	const Case cases[] = {
		{ "number, two decimals", [](TreeItem *it) { it->set_cell_mode(0, TreeItem::CELL_MODE_RANGE); it->set_range_config(0, 0, 10, 0.01); it->set_range(0, 3.5); }, "3.5@17,6" },
		{ "number, editable", [](TreeItem *it) { it->set_cell_mode(0, TreeItem::CELL_MODE_RANGE); it->set_range(0, 2); it->set_editable(0, true); }, "2@17,6 tex5x9@" + r5 + ",6" },
		{ "option", [](TreeItem *it) { it->set_cell_mode(0, TreeItem::CELL_MODE_RANGE); it->set_text(0, "Low,Medium,High"); it->set_range(0, 1); it->set_editable(0, true); }, "Medium@17,6 tex7x7@" + r7 + ",7" },
		{ "a single option", [](TreeItem *it) { it->set_cell_mode(0, TreeItem::CELL_MODE_RANGE); it->set_text(0, "Low"); it->set_range(0, 5); it->set_editable(0, true); }, "Low@17,6 tex7x7@" + r7 + ",7" },
		{ "option, not editable", [](TreeItem *it) { it->set_cell_mode(0, TreeItem::CELL_MODE_RANGE); it->set_text(0, "Low,High"); }, "" },
		{ "check", [](TreeItem *it) { it->set_cell_mode(0, TreeItem::CELL_MODE_CHECK); it->set_checked(0, true); it->set_text(0, "on"); }, "tex16x16@17,6 on@36,9" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		root->clear_children();
		TreeItem *it = t->create_item(root);
		c.make(it);
		std::string f = frame();
		EXPECT_EQ(f.find(' ') == std::string::npos ? "" : f.substr(f.find(' ') + 1), c.drawn);
	}
}

TEST_F(TreeDrawTest, ButtonsFromTheRightAndScrollBars) {
	t->set_hide_root(true);
	root = t->create_item();
	TreeItem *it = t->create_item(root);
	it->set_text(0, "x");
	for (int i = 0; i < 3; i++)
		it->add_button(0, tex(8, 4 + i), i);
	// Each button padded by the pressed box's 2 px and 2 px of margin; the
	// last one is the rightmost.
	const int right = 5 + t->get_column_width(0);
	std::string expect = "bg@0,0,400,200";
	for (int j = 2; j >= 0; j--) {
		const int x = right - 10 - (2 - j) * 12;
		const int h = 4 + j + 2;
		expect += " tex8x" + std::to_string(4 + j) + "@" + std::to_string(x + 1) + "," + std::to_string(2 + (18 - h) / 2 + 1);
	}
	expect += " x@17,6";
	EXPECT_EQ(frame(), expect);
	EXPECT_FALSE(t->get_v_scroll()->is_visible());
	EXPECT_FALSE(t->get_h_scroll()->is_visible());

	for (int i = 0; i < 20; i++)
		t->create_item(root)->set_text(0, "row");
	frame();
	VScrollBar *v = t->get_v_scroll();
	ASSERT_TRUE(v->is_visible());
	EXPECT_EQ(v->get_max(), t->get_internal_min_size().height);
	EXPECT_EQ(v->get_page(), 200 - t->get_h_scroll()->get_combined_minimum_size().height);
}

// A custom cell's drawer runs script code in the middle of the frame: what
// it changes (the columns, so every item's cells move; rows below, or its
// own row, freed; the whole tree) is never read stale (ASan). The frame
// stops drawing rows at the change; the next one is the frame of a tree
// changed before it.
TEST_F(TreeDrawTest, ACustomDrawerChangingTheTreeMidFrame) {
	ObjectTypeDB::register_type<TreeDrawChanger>();
	TreeDrawChanger *changer = memnew(TreeDrawChanger);
	const struct Row {
		const char *what;
		std::function<void()> change;
	} rows[] = {
		{ "columns added", [&] { t->set_columns(40); } },
		{ "rows below freed", [&] { memdelete(a1); memdelete(b); } },
		{ "its own row freed", [&] { memdelete(a); } },
		{ "the tree cleared", [&] { t->clear(); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// A tree as it is after the change, for the frame to match.
		auto make = [&]() {
			t->clear();
			t->set_columns(1);
			build();
			a->set_cell_mode(0, TreeItem::CELL_MODE_CUSTOM);
			a->set_custom_draw(0, changer, "draw");
		};
		make();
		row.change();
		const std::string changed_before = frame();
		make();
		changer->change = row.change;
		changer->calls = 0;
		frame();
		EXPECT_EQ(changer->calls, 1);
		EXPECT_EQ(frame(), changed_before);
	}
	memdelete(changer);
}

// Every cell's width comes from one layout of the columns per frame: two
// rows at 1,000 and at 8,000 columns, each the best of three frames, cost
// about 8 times as much at the larger count (a width walk per cell made it
// 64); below 16 leaves room for a loaded machine.
TEST_F(TreeDrawTest, FrameTimeGrowsWithTheColumnsNotTheirSquare) {
	t->create_item(t->create_item());
	// The thread's own processor time, the best of five frames: a test run
	// beside others on two cores is often descheduled for a whole frame.
	auto thread_usec = []() {
		timespec now;
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
		return (uint64_t)now.tv_sec * 1000000 + (uint64_t)now.tv_nsec / 1000;
	};
	auto best_frame_usec = [&](int p_columns) {
		t->set_columns(p_columns);
		uint64_t best = UINT64_MAX;
		for (int i = 0; i < 5; i++) {
			vs->clear_log();
			const uint64_t start = thread_usec();
			t->update();
			flush();
			best = MIN(best, thread_usec() - start);
		}
		return best;
	};
	const uint64_t few = best_frame_usec(1000);
	const uint64_t many = best_frame_usec(8000);
	EXPECT_LT(many, few * 16) << few << " us at 1,000 columns, " << many << " us at 8,000";
}

TEST_F(TreeDrawTest, TitleRow) {
	// A taller title font: the row is still as high as the cell font's.
	Ref<Font> title_font = Ref<Font>(memnew(Font));
	title_font->set_height(14);
	title_font->set_ascent(11);
	title_font->add_texture(glyphs);
	for (CharType c = 32; c < 127; c++)
		title_font->add_char(c, 0, Rect2(c, 0, 6, 10), Size2(), 6);
	theme->set_font("title_button_font", "Tree", title_font);
	t->set_columns(2);
	t->set_column_titles_visible(true);
	t->set_column_title(0, "ab");
	t->set_column_title(1, "cd");
	// The cell font's height plus the title box's.
	EXPECT_EQ(t->get_item_rect(t->create_item(), 0).pos.y, 16);
	const int w0 = t->get_column_width(0), w1 = t->get_column_width(1);
	std::string f = frame();
	const std::string titles = "title@5,2," + std::to_string(w0) + ",16 title@" + std::to_string(5 + w0) + ",2," + std::to_string(w1) + ",16";
	EXPECT_EQ(f.find("bg@0,0,400,200 " + titles + " "), 0u) << f;
	// Centred in the column, the baseline (16 - 14) / 2 + 11 below the top.
	EXPECT_NE(f.find("ab@" + std::to_string(5 + (w0 - 12) / 2) + ",3"), std::string::npos) << f;
}

} // namespace
