/*************************************************************************/
/*  test_container_cells.cpp                                             */
/*************************************************************************/
// Grid, centre, margin and panel containers: cells, centring, the left
// margin, the style box inset, their minimum sizes, and the column count
// below 1 refused.

#include "control_test_util.h"

#include "scene/gui/center_container.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/panel_container.h"

namespace {

// Shared helper for the container tests. make() puts a container under the root and gives it a
// fixed size; a test then adds probes with known minimum sizes and calls flush() so that the
// queued layout runs before any child rectangle is read.
class ContainerCellsTest : public ControlTreeTest {
protected:
	template <class T>
	T *make(Size2 p_size) {
		T *c = memnew(T);
		root()->add_child(c);
		c->set_size(p_size);
		return c;
	}
};

TEST_F(ContainerCellsTest, GridPlacesCellsAndSharesSpareRoom) {
	GridContainer *grid = make<GridContainer>(Size2(100, 50));
	grid->add_constant_override("separation", 4);
	grid->set_columns(2);
	std::vector<ControlProbe *> kids;
	for (int i = 0; i < 4; i++) {
		kids.push_back(add("c", grid));
		kids.back()->set_min(Size2(10, 10));
	}
	// One expanding child widens its whole column. The minimums and the gap take 10 + 4 + 10 = 24
	// of 100, so column 0 gets the spare 76 and becomes 86 wide, and column 1 starts at 86 + 4 =
	// 90. No child expands vertically, so the rows stay 10 high and the second starts at 14.
	kids[0]->set_h_size_flags(Control::SIZE_EXPAND_FILL);
	flush();
	EXPECT_EQ(kids[0]->get_rect(), Rect2(0, 0, 86, 10));
	EXPECT_EQ(kids[1]->get_rect(), Rect2(90, 0, 10, 10));
	EXPECT_EQ(kids[2]->get_rect(), Rect2(0, 14, 86, 10));
	EXPECT_EQ(kids[3]->get_rect(), Rect2(90, 14, 10, 10));
	// The minimum ignores the expand flag and the current size: 10 + 4 + 10 on both axes.
	EXPECT_EQ(grid->get_minimum_size(), Size2(24, 24));

	// A hidden child takes no cell: the later ones move one back.
	kids[1]->hide();
	flush();
	// Column 0 still expands because of kids[0], so kids[2] lands in the narrow column and kids[3]
	// takes the wide one.
	EXPECT_EQ(kids[2]->get_rect(), Rect2(90, 0, 10, 10));
	EXPECT_EQ(kids[3]->get_rect(), Rect2(0, 14, 86, 10));
}

TEST_F(ContainerCellsTest, GridOneColumnSharesHeightEquallyWhateverTheRatios) {
	GridContainer *grid = make<GridContainer>(Size2(20, 100));
	std::vector<ControlProbe *> kids;
	for (int i = 0; i < 3; i++) {
		kids.push_back(add("c", grid));
		kids.back()->set_min(Size2(5, 10));
		kids.back()->set_stretch_ratio(i + 1);
	}
	// The rows need 3 * 10 = 30 of the 100. The ratios of these two children are 1 and 3, which
	// would split the spare room as 17.5 and 52.5 if the grid used them.
	kids[0]->set_v_size_flags(Control::SIZE_EXPAND_FILL);
	kids[2]->set_v_size_flags(Control::SIZE_EXPAND_FILL);
	flush();
	// Spare 70 over two rows: 35 each.
	EXPECT_EQ(kids[0]->get_rect(), Rect2(0, 0, 5, 45));
	EXPECT_EQ(kids[1]->get_rect(), Rect2(0, 45, 5, 10));
	EXPECT_EQ(kids[2]->get_rect(), Rect2(0, 55, 5, 45));
	EXPECT_EQ(make<GridContainer>(Size2())->get_minimum_size(), Size2(0, 0));
}

TEST_F(ContainerCellsTest, GridRefusesColumnsBelowOne) {
	GridContainer *grid = make<GridContainer>(Size2(100, 50));
	grid->set_columns(2);
	ControlProbe *a = add("a", grid);
	ControlProbe *b = add("b", grid);
	a->set_min(Size2(10, 10));
	b->set_min(Size2(10, 10));
	const int bad[] = { 0, -3 };
	for (int columns : bad) {
		// A new capture for each pass, so that the count of one error belongs to this call alone.
		varlo_test::OutputCapture out;
		grid->set_columns(columns);
		ASSERT_EQ(out.errors().size(), 1u) << columns;
		EXPECT_EQ(out.errors()[0], "Condition ' p_columns < 1 ' is true.");
		EXPECT_EQ(grid->get_columns(), 2);
		EXPECT_EQ(grid->get_minimum_size(), Size2(20, 10));
		flush();
		// At x = 10 the second child is still in the second column; a single column would have put
		// it below the first.
		EXPECT_EQ(b->get_pos(), Point2(10, 0));
	}
	// The property setter goes through the same refusal.
	varlo_test::OutputCapture out;
	grid->set("columns", 0);
	EXPECT_EQ(grid->get_columns(), 2);
}

TEST_F(ContainerCellsTest, CentreContainerCentresOrUsesTopLeft) {
	CenterContainer *cc = make<CenterContainer>(Size2(100, 50));
	ControlProbe *c = add("c", cc);
	c->set_min(Size2(31, 10));
	flush();
	// (100 - 31) / 2 = 34.5 goes down to 34, and (50 - 10) / 2 = 20.
	EXPECT_EQ(c->get_rect(), Rect2(34, 20, 31, 10));
	EXPECT_EQ(cc->get_minimum_size(), Size2(31, 10));

	cc->set_use_top_left(true);
	flush();
	// The child is now centred on the container's origin. -31 / 2 = -15.5 goes down to -16, not
	// towards zero to -15.
	EXPECT_EQ(c->get_rect(), Rect2(-16, -5, 31, 10));
	EXPECT_EQ(cc->get_minimum_size(), Size2(0, 0));
}

TEST_F(ContainerCellsTest, MarginContainerInsetsTheLeftSideOnly) {
	MarginContainer *mc = make<MarginContainer>(Size2(100, 40));
	mc->add_constant_override("margin", 8);
	ControlProbe *c = add("c", mc);
	c->set_min(Size2(20, 15));
	flush();
	// The left margin moves the child to 8 and narrows it to 100 - 8 = 92, while the height stays
	// the full 40. The minimum grows in width only, to 20 + 8 = 28.
	EXPECT_EQ(c->get_rect(), Rect2(8, 0, 92, 40));
	EXPECT_EQ(mc->get_minimum_size(), Size2(28, 15));
}

TEST_F(ContainerCellsTest, PanelContainerInsetsByTheStyleMargins) {
	PanelContainer *pc = make<PanelContainer>(Size2(100, 50));
	Ref<StyleBoxEmpty> style = memnew(StyleBoxEmpty);
	// In Margin order: left, top, right, bottom. The sides take 4 + 6 = 10 of the width and 2 + 8
	// = 10 of the height, which leaves 90 by 40 and adds 10 to both minimums.
	const float margins[4] = { 4, 2, 6, 8 };
	for (int i = 0; i < 4; i++)
		style->set_default_margin(Margin(i), margins[i]);
	pc->add_style_override("panel", style);
	ControlProbe *c = add("c", pc);
	c->set_min(Size2(20, 15));
	flush();
	EXPECT_EQ(c->get_rect(), Rect2(4, 2, 90, 40));
	EXPECT_EQ(pc->get_minimum_size(), Size2(30, 25));
}

} // namespace
