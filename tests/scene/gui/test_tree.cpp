/*************************************************************************/
/*  test_tree.cpp                                                        */
/*************************************************************************/
// Tree and TreeItem: cells and their ranges, option lists and buttons, the
// hierarchy and its reordering, collapsing with the cursor inside, items
// freed while the tree refers to them, columns and their widths, the three
// select modes, row geometry and search, under the fixture's 10 px font.

#include "widget_test_util.h"

#include "core/os/os.h"
#include "scene/gui/tree.h"

namespace {

class TreeTest : public WidgetTest {
protected:
	Tree *t = nullptr;

	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("bg", "Tree", style("bg", 5, 2, 5, 2));
		theme->set_constant("vseparation", "Tree", 4);
		theme->set_icon("checked", "Tree", tex(16, 16));
		t = place(memnew(Tree), Rect2(0, 0, 400, 200));
		sig->watch(t, "item_collapsed", 1, "collapsed");
		sig->watch(t, "cell_selected", 0);
		sig->watch(t, "item_selected", 0);
	}

	static std::string s(const String &p_s) { return std::string(p_s.utf8().get_data()); }

	// root > a (a1, a2), b, c
	TreeItem *root = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr, *c = nullptr;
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
		c = t->create_item(root);
		c->set_text(0, "c");
	}
	static std::string children(TreeItem *p_item) {
		std::string out;
		for (TreeItem *it = p_item->get_children(); it; it = it->get_next())
			out += s(it->get_text(0)) + (it->get_next() ? "," : "");
		return out;
	}
	std::string selected() {
		std::string out;
		for (TreeItem *it = t->get_next_selected(nullptr); it; it = t->get_next_selected(it))
			out += (out.empty() ? "" : ",") + s(it->get_text(0));
		return out;
	}
};

// ---- Cells ----

TEST_F(TreeTest, SetCellModeResetsItsOwnFieldsOnly) {
	TreeItem *it = t->create_item();
	Ref<ImageTexture> icon = tex(8, 8);
	it->set_text(0, "x");
	it->set_icon(0, icon);
	it->set_checked(0, true);
	it->set_range_config(0, -5, 5, 0.5, true);
	it->set_range(0, 2);
	it->set_icon_max_width(0, 4);
	it->set_editable(0, true);
	it->set_selectable(0, false);
	it->set_tooltip(0, "tip");
	it->set_metadata(0, 7);
	it->set_custom_bg_color(0, Color(1, 0, 0));
	it->add_button(0, icon, 3);
	it->set_icon_region(0, Rect2(1.7, 2, 3, 4));

	it->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	double min, max, step;
	it->get_range_config(0, min, max, step);
	EXPECT_EQ(it->get_cell_mode(0), TreeItem::CELL_MODE_CHECK);
	EXPECT_EQ(s(it->get_text(0)), "");
	EXPECT_TRUE(it->get_icon(0).is_null());
	EXPECT_FALSE(it->is_checked(0));
	EXPECT_EQ(min, 0);
	EXPECT_EQ(max, 100);
	EXPECT_EQ(step, 1);
	EXPECT_EQ(it->get_range(0), 0);
	EXPECT_EQ(it->get_icon_max_width(0), 0);
	// Kept.
	EXPECT_TRUE(it->is_editable(0));
	EXPECT_FALSE(it->is_selectable(0));
	EXPECT_EQ(s(it->get_tooltip(0)), "tip");
	EXPECT_EQ((int)it->get_metadata(0), 7);
	EXPECT_EQ(it->get_custom_bg_color(0), Color(1, 0, 0));
	EXPECT_EQ(it->get_button_count(0), 1);
	EXPECT_TRUE(it->is_range_exponential(0));
	EXPECT_EQ(it->get_icon_region(0), Rect2(1, 2, 3, 4));
	it->clear_custom_bg_color(0);
	EXPECT_EQ(it->get_custom_bg_color(0), Color(0, 0, 0, 1));
}

TEST_F(TreeTest, RangeStepsThenClamps) {
	TreeItem *it = t->create_item();
	struct Row {
		double min, max, step, value, stored;
	} rows[] = {
		{ 0, 100, 0.5, 1.3, 1.5 },
		{ 0, 100, 1, 150, 100 },
		{ 0, 100, 1, -3, 0 },
		{ 10, 5, 1, 7, 5 },
		{ 10, 5, 1, -20, 5 },
		{ 0, 1, 0, 0.3, 0.3 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.value);
		it->set_range_config(0, r.min, r.max, r.step);
		it->set_range(0, r.value);
		EXPECT_EQ(it->get_range(0), r.stored);
	}
	it->set_range_config(0, 0, 10, 1);
	it->set_range(0, 5);
	it->set_range_config(0, 6, 10, 1); // not clamped until the next set_range
	EXPECT_EQ(it->get_range(0), 5);
	Dictionary d = it->call("get_range_config", 0);
	EXPECT_EQ((double)d["min"], 6);
	EXPECT_EQ((bool)d["expr"], false);
}

// An option list of n options allows 0 to n - 1, so no value names an
// option that is not there.
TEST_F(TreeTest, OptionListRangeEndsAtTheLastOption) {
	TreeItem *it = t->create_item();
	it->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	struct Row {
		const char *options;
		double max;
	} rows[] = { { "one,two,three", 2 }, { "only", 0 }, { "", 0 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.options);
		it->set_text(0, r.options);
		double min, max, step;
		it->get_range_config(0, min, max, step);
		EXPECT_EQ(min, 0);
		EXPECT_EQ(max, r.max);
		EXPECT_EQ(step, 0);
		it->set_range(0, 3);
		EXPECT_EQ(it->get_range(0), r.max);
	}
	TreeItem *str = t->create_item(it);
	str->set_text(0, "a,b");
	double min, max, step;
	str->get_range_config(0, min, max, step);
	EXPECT_EQ(max, 100);
}

TEST_F(TreeTest, ButtonsAndBadIndices) {
	TreeItem *it = t->create_item();
	Ref<ImageTexture> icon = tex(8, 8);
	it->add_button(0, icon, 5);
	it->add_button(0, icon, 9);
	it->add_button(0, icon, -1);
	EXPECT_EQ(it->get_button_id(0, 2), 2);
	it->erase_button(0, 0);
	EXPECT_EQ(it->get_button_by_id(0, 2), 1);
	EXPECT_EQ(it->get_button_by_id(0, 5), -1);

	OutputCapture out;
	EXPECT_EQ(it->get_button_count(1), -1);
	EXPECT_EQ(it->get_button_id(0, 7), -1);
	EXPECT_EQ(s(it->get_text(-1)), "");
	it->set_text(3, "x");
	it->add_button(0, Ref<Texture>());
	it->set_custom_draw(0, nullptr, "draw");
	EXPECT_EQ(out.errors(), (std::vector<std::string>{
									"Index p_column out of size (cells.size()).",
									"Index p_idx out of size (cells[p_column].buttons.size()).",
									"Index p_column out of size (cells.size()).",
									"Index p_column out of size (cells.size()).",
									"Condition ' !p_button.is_valid() ' is true.",
									"Parameter ' p_object ' is null.",
							}));
	EXPECT_EQ(it->get_button_count(0), 2);
}

// ---- Hierarchy ----

TEST_F(TreeTest, CreateItemWithoutParentMakesANewRoot) {
	TreeItem *first = t->create_item();
	TreeItem *second = t->create_item();
	EXPECT_EQ(t->get_root(), second);
	EXPECT_EQ(first->get_parent(), second);
	TreeItem *third = t->create_item(second);
	EXPECT_EQ(first->get_next(), third);
	Object *script_root = t->call("create_item", Variant(t)); // not an item: no parent
	EXPECT_EQ(t->get_root(), script_root);
	EXPECT_EQ(t->get_last_item(), third);
}

TEST_F(TreeTest, MoveToTopAndBottom) {
	struct Row {
		int which;
		bool bottom;
		const char *order;
	} rows[] = {
		{ 0, true, "b,c,a" },
		{ 1, true, "a,c,b" },
		{ 2, true, "a,b,c" },
		{ 2, false, "c,a,b" },
		{ 0, false, "a,b,c" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.order);
		t->clear();
		build();
		TreeItem *items[] = { a, b, c };
		if (r.bottom)
			items[r.which]->move_to_bottom();
		else
			items[r.which]->move_to_top();
		EXPECT_EQ(children(root), r.order);
	}
}

TEST_F(TreeTest, RemoveChildDetachesWithoutDeleting) {
	build();
	root->remove_child(b);
	EXPECT_EQ(children(root), "a,c");
	EXPECT_EQ(b->get_parent(), nullptr);
	EXPECT_EQ(b->get_next(), nullptr);
	OutputCapture out;
	root->remove_child(a1);
	root->remove_child(nullptr);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Method/Function Failed.", "Parameter ' p_item ' is null." }));
	EXPECT_EQ(children(a), "a1,a2");
	memdelete(b);
}

// Building appends after the item made last; once that one is freed,
// detached or moved, the next item still goes to the end of its parent.
TEST_F(TreeTest, AppendingAfterTheLastMadeItemChanged) {
	build();
	memdelete(c);
	t->create_item(root)->set_text(0, "d");
	EXPECT_EQ(children(root), "a,b,d");
	TreeItem *e = t->create_item(root);
	e->set_text(0, "e");
	root->remove_child(e);
	t->create_item(root)->set_text(0, "f");
	EXPECT_EQ(children(root), "a,b,d,f");
	memdelete(e);
	TreeItem *g = t->create_item(root);
	g->set_text(0, "g");
	g->move_to_top();
	t->create_item(root)->set_text(0, "h");
	EXPECT_EQ(children(root), "g,a,b,d,f,h");
	t->create_item(a)->set_text(0, "a3");
	EXPECT_EQ(children(a), "a1,a2,a3");
}

// A detached item may outlive its tree; freeing it then must not reach
// into the freed tree.
TEST_F(TreeTest, DetachedItemFreedAfterItsTree) {
	build();
	root->remove_child(b);
	memdelete(t);
	t = nullptr;
	memdelete(b);
}

TEST_F(TreeTest, VisibleWalksSkipCollapsedChildren) {
	build();
	EXPECT_EQ(a->get_next_visible(), a1);
	EXPECT_EQ(a2->get_next_visible(), b);
	EXPECT_EQ(c->get_next_visible(), nullptr);
	EXPECT_EQ(b->get_prev_visible(), a2);
	EXPECT_EQ(a->get_prev_visible(), root);
	a->set_collapsed(true);
	EXPECT_EQ(a->get_next_visible(), b);
	EXPECT_EQ(b->get_prev_visible(), a);
	t->set_hide_root(true);
	EXPECT_EQ(a->get_prev_visible(), nullptr);
}

TEST_F(TreeTest, CollapsingMovesTheCursorOutOfTheSubtree) {
	build();
	a1->select(0);
	EXPECT_EQ(t->get_selected(), a1);
	EXPECT_EQ(take(), "cell_selected");
	a->set_collapsed(true);
	EXPECT_EQ(t->get_selected(), a);
	EXPECT_EQ(t->get_selected_column(), 0);
	EXPECT_FALSE(a1->is_selected(0));
	EXPECT_EQ(take(), "cell_selected collapsed(" + SignalLog::str(Variant(a)) + ")");
	a->set_collapsed(true);
	EXPECT_EQ(take(), "");
}

// Items freed while the tree holds them as cursor or edited item: the
// tree lets go of them, and a freed parent takes its subtree along.
TEST_F(TreeTest, ItemsFreedWhileSelectedOrEdited) {
	build();
	a1->select(0);
	t->item_edited(0, a2);
	EXPECT_EQ(t->get_edited(), a2);
	a1->call("free");
	EXPECT_EQ(t->get_selected(), nullptr);
	EXPECT_EQ(children(a), "a2");
	memdelete(a);
	EXPECT_EQ(t->get_edited(), nullptr);
	EXPECT_EQ(children(root), "b,c");
	b->select(0);
	t->clear();
	EXPECT_EQ(t->get_root(), nullptr);
	EXPECT_EQ(t->get_selected(), nullptr);
	EXPECT_EQ(t->get_selected_column(), 0);
}

// ---- Columns ----

TEST_F(TreeTest, ColumnsResizeCellsAndShareTheWidth) {
	build();
	t->set_columns(3);
	EXPECT_EQ(a1->get_button_count(2), 0);
	EXPECT_TRUE(a1->is_selectable(2));
	// 400 less the bg margins 5 + 5: A (expanding, 1), B (100), C (expanding, 3).
	t->set_column_min_width(0, 1);
	t->set_column_expand(1, false);
	t->set_column_min_width(1, 100);
	t->set_column_min_width(2, 3);
	t->set_column_min_width(2, 0); // ignored
	EXPECT_EQ(t->get_column_width(0), 72);
	EXPECT_EQ(t->get_column_width(1), 100);
	EXPECT_EQ(t->get_column_width(2), 217);
	t->set_column_min_width(0, 300); // the area is short: minimum widths
	EXPECT_EQ(t->get_column_width(0), 300);
	EXPECT_EQ(t->get_column_width(2), 3);
	EXPECT_EQ(t->get_item_rect(a, 1), Rect2(300, t->get_item_offset(a), 100, 14));

	b->select(2);
	t->set_columns(1);
	EXPECT_EQ(t->get_selected_column(), 0);
	OutputCapture out;
	t->set_columns(0);
	EXPECT_EQ(t->get_column_width(4), -1);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' p_columns<1 ' is true.", "Index p_column out of size (columns.size())." }));
	EXPECT_EQ(t->get_columns(), 1);
}

// Two expanding columns of INT_MAX pixels overflowed the sum of the widths
// (undefined behaviour at the first click). The columns' minimum widths
// together stay within a control's 2^28 pixels; a width past that is
// refused with a report and the column keeps its own.
TEST_F(TreeTest, ColumnWidthsTogetherStayWithinTheLayoutBound) {
	build();
	t->set_columns(2);
	const int half = 1 << 27;
	t->set_column_min_width(0, half);
	t->set_column_min_width(1, half);
	EXPECT_EQ(t->get_column_width(0), half);
	EXPECT_EQ(t->get_column_width(1), half);
	OutputCapture out;
	for (int bad : { half + 1, 2147483647 }) {
		t->set_column_min_width(1, bad);
		EXPECT_EQ(t->get_column_width(1), half) << bad;
	}
	EXPECT_EQ(out.errors(), std::vector<std::string>(2, "Condition ' others + p_min_width > TREE_COLUMNS_WIDTH_BOUND ' is true."));
	// Narrower, the first leaves room for a wider second.
	t->set_column_min_width(0, 1);
	t->set_column_min_width(1, 2147483647 / 8);
	EXPECT_EQ(t->get_column_width(1), 2147483647 / 8);
	EXPECT_EQ(out.errors().size(), 2u);
}

// ---- Selection ----

TEST_F(TreeTest, SelectModes) {
	build();
	t->set_columns(2);
	a->select(1);
	b->select(0);
	EXPECT_EQ(selected(), "b");
	EXPECT_EQ(take(), "cell_selected cell_selected");

	t->set_select_mode(Tree::SELECT_ROW);
	c->select(1);
	EXPECT_EQ(selected(), "c");
	EXPECT_TRUE(c->is_selected(0) && c->is_selected(1));
	EXPECT_EQ(t->get_selected_column(), 0);
	EXPECT_EQ(take(), "item_selected item_selected"); // one per cell of the row

	t->set_select_mode(Tree::SELECT_MULTI);
	a1->set_collapsed(true);
	a1->select(0);
	a->select(0);
	b->set_selectable(0, false);
	b->select(0);
	EXPECT_EQ(selected(), "a,a1,c");
	EXPECT_EQ(t->get_selected(), c); // MULTI selection does not move the cursor
	a1->set_as_cursor(0);
	EXPECT_EQ(t->get_selected(), a1);
	a->deselect(0);
	EXPECT_EQ(selected(), "a1,c");
	t->set_select_mode(Tree::SELECT_SINGLE);
	a1->deselect(0); // only in MULTI
	EXPECT_EQ(selected(), "a1,c");
}

// ---- Geometry and search ----

TEST_F(TreeTest, RowOffsets) {
	build();
	// A row: font 10 + vseparation 4 = 14, then another 4 between rows.
	EXPECT_EQ(t->compute_item_height(root), 14);
	EXPECT_EQ(t->get_item_offset(root), 0);
	EXPECT_EQ(t->get_item_offset(a), 18);
	EXPECT_EQ(t->get_item_offset(b), 72);
	a->set_collapsed(true);
	EXPECT_EQ(t->get_item_offset(a1), -1);
	EXPECT_EQ(t->get_item_offset(b), 36);
	t->set_hide_root(true);
	EXPECT_EQ(t->get_item_offset(a), 4);
	b->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	EXPECT_EQ(t->compute_item_height(b), 20);
	EXPECT_EQ(t->get_item_rect(c), Rect2(0, t->get_item_offset(c), 400, 14));
}

TEST_F(TreeTest, TooltipOfTheCellUnderThePointer) {
	build();
	t->set_columns(2);
	t->set_tooltip("own");
	b->set_tooltip(1, "tip");
	b->set_text(1, "second");
	// bg offsets (5, 2); rows 18 apart; two columns of 195.
	const int b_y = 2 + t->get_item_offset(b) + 5;
	struct Row {
		Point2 at;
		const char *tooltip;
	} rows[] = {
		{ Point2(10, b_y), "b" }, // no tooltip: the text
		{ Point2(210, b_y), "tip" },
		{ Point2(398, b_y), "own" }, // right of the last column
		{ Point2(10, 0), "own" }, // over the top margin
		{ Point2(10, 2 + t->get_item_offset(a1) + 5), "a1" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.tooltip);
		EXPECT_EQ(s(t->get_tooltip(r.at)), r.tooltip);
	}
	a->set_collapsed(true);
	EXPECT_EQ(s(t->get_tooltip(Point2(10, 2 + t->get_item_offset(b) + 5))), "b");
	EXPECT_EQ(t->get_item_offset(b), 36);
}

TEST_F(TreeTest, IncrementalSearchByTyping) {
	root = t->create_item();
	const char *names[] = { "Apple", "apricot", "Banana" };
	TreeItem *rows[3];
	for (int i = 0; i < 3; i++) {
		rows[i] = t->create_item(root);
		rows[i]->set_text(0, names[i]);
	}
	t->_do_incr_search("a");
	t->_do_incr_search("p");
	EXPECT_EQ(t->get_selected(), rows[0]);
	t->_do_incr_search("r");
	EXPECT_EQ(t->get_selected(), rows[1]);
	t->_do_incr_search("x"); // no match: the cursor stays
	EXPECT_EQ(t->get_selected(), rows[1]);

	rows[2]->set_selectable(0, false);
	int col = -1;
	EXPECT_EQ(t->search_item_text("ban", &col, true), nullptr);
	EXPECT_EQ(t->search_item_text("ban", &col, false), rows[2]);
	EXPECT_EQ(col, 0);
	EXPECT_EQ(t->search_item_text("", &col), nullptr);
}

} // namespace
