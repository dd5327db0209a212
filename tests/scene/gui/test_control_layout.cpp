/*************************************************************************/
/*  test_control_layout.cpp                                              */
/*************************************************************************/
// Control layout: rectangles from anchors and margins in a 400 by 300 root,
// anchor changes that keep a side in place, the position and size setters,
// the signals of a layout pass, children following their parent, the
// deferred minimum-size update, size flags, and bad input.

#include "control_test_util.h"

#include <cmath>
#include <limits>

namespace {

// Builds small trees of probe controls under a 400 by 300 root, drives them through the public
// setters and compares the resulting rectangles, margins and logged signals. The setters for
// margins, position and size take effect at once inside the tree, so their results are read
// straight away. Minimum-size work is deferred, so those tests call flush() before they look at
// sizes or signals. watch() starts the logging of a control's signals, and take() returns the log
// and empties it, which makes each take() cover the steps since the one before.
typedef Control C;

// One case of the placement table. Both arrays run left, top, right, bottom, because the test
// casts their index straight to Margin; a reordered row would land on the wrong sides. The last
// two fields are the rectangle the layout pass must arrive at.
struct LayoutRow {
	const char *name;
	C::AnchorType anchor[4];
	float margin[4];
	Size2 min;
	Point2 pos;
	Size2 size;
};

// Adds nothing to ControlTreeTest; it gives these tests their suite name, and GoogleTest builds a
// new fixture object for each of them.
class ControlLayoutTest : public ControlTreeTest {};

TEST_F(ControlLayoutTest, PlacesByAnchorsAndMargins) {
	const C::AnchorType B = C::ANCHOR_BEGIN, E = C::ANCHOR_END, R = C::ANCHOR_RATIO, M = C::ANCHOR_CENTER;
	// An end margin counts inward from the far edge, a ratio multiplies the parent's extent, and a
	// center margin is subtracted from the middle: left 200 - 50 = 150, right 200 + 50 = 250,
	// width 100. Each edge is floored before the size is taken, so 10.7 and 20.2 give 20 - 10 =
	// 10, although the edges are 9.5 apart. Flooring goes down for negative numbers too: -2.5
	// becomes -3, and the width is 3 + 3 = 6. The minimum is applied per axis, so (100, 50)
	// against (0, 60) gives (100, 60).
	const LayoutRow rows[] = {
		{ "begin", { B, B, B, B }, { 10, 20, 110, 70 }, Size2(), Point2(10, 20), Size2(100, 50) },
		{ "end", { B, B, E, E }, { 10, 20, 10, 20 }, Size2(), Point2(10, 20), Size2(380, 260) },
		{ "ratio", { R, B, R, B }, { 0.25f, 0, 0.75f, 0 }, Size2(), Point2(100, 0), Size2(200, 0) },
		{ "center", { M, M, M, M }, { 50, 30, -50, -30 }, Size2(), Point2(150, 120), Size2(100, 60) },
		{ "floored", { B, B, B, B }, { 10.7f, 0.5f, 20.2f, 9.9f }, Size2(), Point2(10, 0), Size2(10, 9) },
		{ "negative floored", { B, B, B, B }, { -2.5f, -0.5f, 3, 1 }, Size2(), Point2(-3, -1), Size2(6, 2) },
		{ "raised to minimum", { B, B, B, B }, { 10, 20, 110, 70 }, Size2(150, 80), Point2(10, 20), Size2(150, 80) },
		{ "minimum one axis", { B, B, B, B }, { 10, 20, 110, 70 }, Size2(0, 60), Point2(10, 20), Size2(100, 60) },
	};
	for (const LayoutRow &row : rows) {
		SCOPED_TRACE(row.name);
		ControlProbe *c = memnew(ControlProbe);
		c->min_size = row.min;
		// The probe is still outside the tree here, so an anchor change converts no margin and the
		// row's numbers go in as written. The first placement against the real parent size happens
		// in add_child() below.
		for (int i = 0; i < 4; i++) {
			c->set_anchor((Margin)i, row.anchor[i]);
			c->set_margin((Margin)i, row.margin[i]);
		}
		root()->add_child(c);
		EXPECT_EQ(c->get_pos(), row.pos);
		EXPECT_EQ(c->get_size(), row.size);
		EXPECT_EQ(c->get_rect(), Rect2(row.pos, row.size));
		// The item rectangle is in the control's own space, so it starts at the origin wherever
		// the control is placed.
		EXPECT_EQ(c->get_item_rect(), Rect2(Point2(), row.size));
		EXPECT_EQ(c->get_transform().get_origin(), row.pos);
		memdelete(c);
	}
}

TEST_F(ControlLayoutTest, AnchorChangeInsideTheTreeKeepsTheSide) {
	// The right side sits at 110 in a parent 400 wide. To keep it there the margin becomes 400 -
	// 110 = 290 from the end, 110 / 400 = 0.275 as a ratio, 200 - 110 = 90 from the center, and
	// 110 unchanged from the beginning.
	struct Row {
		C::AnchorType to;
		float margin;
	} rows[] = { { C::ANCHOR_END, 290 }, { C::ANCHOR_RATIO, 0.275f }, { C::ANCHOR_CENTER, 90 }, { C::ANCHOR_BEGIN, 110 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.to);
		ControlProbe *c = add("c");
		c->set_begin(Size2(10, 0));
		c->set_end(Size2(110, 50));
		c->set_anchor(MARGIN_RIGHT, row.to);
		EXPECT_EQ(c->get_anchor(MARGIN_RIGHT), row.to);
		EXPECT_EQ(c->get_margin(MARGIN_RIGHT), row.margin);
		EXPECT_EQ(c->get_size(), Size2(100, 50)); // no layout pass ran
		c->set_margin(MARGIN_TOP, 0); // one now: the side is still at 110
		EXPECT_EQ(c->get_rect(), Rect2(10, 0, 100, 50));
		memdelete(c);
	}
}

TEST_F(ControlLayoutTest, AnchorChangeOutsideTheTreeKeepsTheNumber) {
	ControlProbe *c = memnew(ControlProbe);
	c->set_begin(Size2(10, 0));
	c->set_end(Size2(110, 50));
	// Without a parent size there is nothing to convert against, so 110 stays and changes its
	// meaning. Once in the tree it is a distance from the end: the right side is at 400 - 110 =
	// 290 and the width is 290 - 10 = 280.
	c->set_anchor(MARGIN_RIGHT, C::ANCHOR_END);
	EXPECT_EQ(c->get_margin(MARGIN_RIGHT), 110);
	root()->add_child(c);
	EXPECT_EQ(c->get_rect(), Rect2(10, 0, 280, 50));
	memdelete(c);
}

TEST_F(ControlLayoutTest, SetPosKeepsTheSizeAndSetSizeKeepsTheBegin) {
	ControlProbe *c = add("c");
	c->set_begin(Size2(10, 20));
	c->set_anchor(MARGIN_RIGHT, C::ANCHOR_END);
	c->set_anchor(MARGIN_BOTTOM, C::ANCHOR_END);
	// Must follow the two anchor changes, since set_end() stores plain margins that are read under
	// the current anchors: 400 - 290 = 110 and 300 - 230 = 70.
	c->set_end(Size2(290, 230)); // right at 110, bottom at 70

	// Moving has to rewrite the end margins as well, or the control would stretch. The right side
	// goes to 50 + 100 = 150, which is 250 from the end, and the bottom to 60 + 50 = 110, which is
	// 190 from it.
	c->set_pos(Point2(50, 60));
	EXPECT_EQ(c->get_rect(), Rect2(50, 60, 100, 50));
	EXPECT_EQ(c->get_begin(), Size2(50, 60));
	EXPECT_EQ(c->get_end(), Size2(250, 190));

	// The begin margins stay and the end margins take up the change: 400 - (50 + 30) = 320 and 300
	// - (60 + 40) = 200.
	c->set_size(Size2(30, 40));
	EXPECT_EQ(c->get_rect(), Rect2(50, 60, 30, 40));
	EXPECT_EQ(c->get_begin(), Size2(50, 60));
	EXPECT_EQ(c->get_end(), Size2(320, 200));

	// Below the minimum the minimum wins, in set_size and in set_pos.
	c->min_size = Size2(35, 45);
	c->set_size(Size2(1, 1));
	EXPECT_EQ(c->get_rect(), Rect2(50, 60, 35, 45));
	c->set_pos(Point2(0, 0));
	EXPECT_EQ(c->get_rect(), Rect2(0, 0, 35, 45));
}

TEST_F(ControlLayoutTest, SetAreaAsParentRectInsetsEveryEdge) {
	ControlProbe *c = add("c");
	// Anchors the near sides to the beginning and the far sides to the end, so the same inset of 5
	// on all four gives 400 - 10 = 390 by 300 - 10 = 290, and the control would grow with its
	// parent.
	c->set_area_as_parent_rect(5);
	EXPECT_EQ(c->get_rect(), Rect2(5, 5, 390, 290));
	EXPECT_EQ(c->get_anchor(MARGIN_LEFT), C::ANCHOR_BEGIN);
	EXPECT_EQ(c->get_anchor(MARGIN_BOTTOM), C::ANCHOR_END);
}

TEST_F(ControlLayoutTest, ARectangleStaysWithinTwoToThe28Pixels) {
	// The widgets lay out in int pixels: margins a script sets to INT_MIN or
	// 1e30 gave a rectangle whose sums overflowed them.
	const float bound = 268435456.0f;
	// Finite, so the setters take it. The width from -largest to largest overflows a float to
	// infinity, and the limit has to hold for that too.
	const float largest = std::numeric_limits<float>::max();
	// Position and size are limited separately. With the left side held at -bound and the width at
	// bound, the right side ends at 0 and not at bound. The sum of a position and a size then
	// stays within 2 to the 29, which fits an int.
	struct Row {
		const char *name;
		float left, top, right, bottom; // margins, every anchor at the beginning
		Rect2 rect;
	} rows[] = {
		{ "in range", 10, 20, 30, 60, Rect2(10, 20, 20, 40) },
		{ "INT_MIN inset", -2147483648.0f, 0, 2147483648.0f, 4, Rect2(-bound, 0, bound, 4) },
		{ "1e30", -1e30f, 0, 1e30f, 1e30f, Rect2(-bound, 0, bound, bound) },
		{ "the largest floats", -largest, -largest, largest, largest, Rect2(-bound, -bound, bound, bound) }, // a size of infinity
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ControlProbe *c = add("c");
		c->set_margin(MARGIN_LEFT, row.left);
		c->set_margin(MARGIN_TOP, row.top);
		c->set_margin(MARGIN_RIGHT, row.right);
		c->set_margin(MARGIN_BOTTOM, row.bottom);
		EXPECT_EQ(c->get_rect(), row.rect);
		memdelete(c);
	}
}

TEST_F(ControlLayoutTest, GlobalPositionGoesThroughTheParentTransform) {
	ControlProbe *p = add("p");
	p->set_pos(Point2(30, 40));
	ControlProbe *c = add("c", p);
	// The position is given in global space and stored relative to the parent: (35, 50) less the
	// parent's (30, 40) is (5, 10). The window rectangle below reads (35, 50) as well, so it is
	// not measured from p, although p is the window root.
	c->set_global_pos(Point2(35, 50));
	EXPECT_EQ(c->get_pos(), Point2(5, 10));
	EXPECT_EQ(c->get_global_pos(), Point2(35, 50));
	EXPECT_EQ(c->get_global_rect(), Rect2(35, 50, 0, 0));
	EXPECT_EQ(c->get_window_rect(), Rect2(35, 50, 0, 0));
}

TEST_F(ControlLayoutTest, APassSignalsOnlyWhatChanged) {
	ControlProbe *c = add("c");
	c->set_begin(Size2(10, 20));
	c->set_end(Size2(110, 70));
	// Called after the setup, so the signals of the first placement stay out of the log.
	c->watch();

	// A move at constant size still emits resized along with item_rect_changed, so a handler of
	// resized can't assume that the size differs.
	c->set_pos(Point2(11, 20)); // the position alone moves
	EXPECT_EQ(take(), "c:resized c:item_rect_changed");
	c->set_pos(Point2(11, 20));
	// Stores the value the margin already has after the move to x = 11. The rectangle comes out
	// the same, so nothing is signalled.
	c->set_margin(MARGIN_LEFT, 11);
	EXPECT_EQ(take(), "");
	c->set_anchor(MARGIN_RIGHT, C::ANCHOR_END); // runs no pass
	EXPECT_EQ(take(), "");
}

TEST_F(ControlLayoutTest, ChildrenFollowTheirParentAndTheRootFollowsTheViewport) {
	ControlProbe *p = add("p");
	p->set_area_as_parent_rect();
	ControlProbe *c = add("c", p);
	c->set_begin(Size2(10, 10));
	c->set_anchor(MARGIN_RIGHT, C::ANCHOR_END);
	c->set_anchor(MARGIN_BOTTOM, C::ANCHOR_END);
	c->set_end(Size2(10, 10));
	EXPECT_EQ(c->get_rect(), Rect2(10, 10, 380, 280));
	EXPECT_EQ(p->get_parent_area_size(), Size2(400, 300));
	EXPECT_EQ(c->get_parent_area_size(), Size2(400, 300));
	EXPECT_EQ(c->get_parent_control(), p);

	// Reaches p through the viewport and c through p without a flush(). The fixed margins of 10 on
	// each side leave c 640 - 20 = 620 by 480 - 20 = 460.
	tree->get_root()->set_rect(Rect2(0, 0, 640, 480));
	EXPECT_EQ(p->get_rect(), Rect2(0, 0, 640, 480));
	EXPECT_EQ(c->get_rect(), Rect2(10, 10, 620, 460));
}

TEST_F(ControlLayoutTest, MinimumSizeChangesCoalesceIntoOneUpdatePerControl) {
	ControlProbe *p = add("p");
	ControlProbe *c = add("c", p);
	p->watch();
	c->watch();
	// set_min() changes the probe's minimum and asks for an update, unlike a plain write to
	// min_size. The three requests here share one queued update.
	c->set_min(Size2(5, 5));
	c->set_min(Size2(10, 10));
	c->set_custom_minimum_size(Size2(12, 3));
	EXPECT_EQ(take(), "");
	EXPECT_EQ(c->get_size(), Size2(0, 0));
	flush();
	// The control is resized first, then reports its new minimum, and then the parent reports in
	// turn. p emits no resized, because its own rectangle did not change.
	EXPECT_EQ(take(), "c:resized c:item_rect_changed c:minimum_size_changed p:minimum_size_changed");
	// The combined minimum is the larger of the two per axis: (10, 10) from the probe and (12, 3)
	// from the custom size give (12, 10).
	EXPECT_EQ(c->get_size(), Size2(12, 10));
	EXPECT_EQ(c->get_combined_minimum_size(), Size2(12, 10));
	EXPECT_EQ(c->edit_get_minimum_size(), Size2(12, 10));
}

TEST_F(ControlLayoutTest, TopLevelControlStopsTheUpwardChain) {
	ControlProbe *p = add("p");
	ControlProbe *c = memnew(ControlProbe);
	c->tag = "c";
	// Set before add_child(), so the control is already top-level when it enters the tree.
	// Compared with the test above, the missing entry is p:minimum_size_changed.
	c->set_as_toplevel(true);
	p->add_child(c);
	p->watch();
	c->watch();
	c->set_min(Size2(4, 4));
	flush();
	EXPECT_EQ(take(), "c:resized c:item_rect_changed c:minimum_size_changed");
}

// A control that left the tree with an update queued used to keep its
// pending mark, so every later minimum-size change was dropped.
TEST_F(ControlLayoutTest, LeavingTheTreeWithAnUpdateQueuedLosesNoLaterChange) {
	ControlProbe *c = add("c");
	c->set_custom_minimum_size(Size2(10, 10));
	EXPECT_TRUE(ControlTestAccess::pending(c));
	// Removing the control has to clear the mark itself. The queued call is still to come, but it
	// does nothing for a control outside the tree, so it can't be relied on to clear it.
	root()->remove_child(c);
	EXPECT_FALSE(ControlTestAccess::pending(c));
	flush(); // the queued update finds the control outside: nothing
	root()->add_child(c);
	// Started after the control is back in the tree, so the log holds just the change that
	// follows.
	c->watch();

	c->set_custom_minimum_size(Size2(20, 30));
	flush();
	EXPECT_EQ(take(), "c:resized c:item_rect_changed c:minimum_size_changed");
	EXPECT_EQ(c->get_size(), Size2(20, 30));
}

// In a parent without extent no ratio puts a side anywhere; the margin used
// to become infinite (or NaN), which then spread through the layout.
TEST_F(ControlLayoutTest, RatioAnchorInAZeroSizeParentKeepsTheMarginFinite) {
	ControlProbe *p = add("p"); // 0 by 0
	ControlProbe *c = add("c", p);
	c->set_end(Size2(50, 40));
	// Keeping the side at 50 would need the ratio 50 / 0, which is infinite, so the margin keeps
	// its number and only the anchor changes.
	c->set_anchor(MARGIN_RIGHT, C::ANCHOR_RATIO);
	EXPECT_EQ(c->get_margin(MARGIN_RIGHT), 50);
	c->set_anchor(MARGIN_LEFT, C::ANCHOR_RATIO); // from 0: 0 / 0
	EXPECT_EQ(c->get_margin(MARGIN_LEFT), 0);
	c->set_anchor(MARGIN_BOTTOM, C::ANCHOR_RATIO);
	// Neither setter can turn an edge into a ratio here, so the margins of the three ratio sides
	// keep their numbers. The top is still anchored to the beginning and takes 7 from set_pos().
	c->set_size(Size2(30, 30));
	c->set_pos(Point2(7, 7));
	for (int i = 0; i < 4; i++)
		EXPECT_TRUE(std::isfinite(c->get_margin((Margin)i))) << i;
	EXPECT_EQ(c->get_margin(MARGIN_BOTTOM), 40);

	// Left is 0 * 2 = 0, right 50 * 2 = 100 and bottom 40 * 2 = 80. The top stays at 7, which
	// leaves a height of 73.
	p->set_size(Size2(2, 2)); // the kept numbers act as ratios again
	EXPECT_EQ(c->get_rect(), Rect2(0, 7, 100, 73));
}

TEST_F(ControlLayoutTest, NonFiniteInputIsRefusedAndNegativeSizesFloorAtTheMinimum) {
	ControlProbe *c = add("c");
	c->set_begin(Size2(10, 20));
	c->set_end(Size2(110, 70));
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	varlo_test::OutputCapture cap;
	c->set_size(Size2(nan, 5));
	c->set_pos(Point2(0, inf));
	c->set_margin(MARGIN_LEFT, nan);
	c->set_begin(Size2(nan, nan));
	c->set_end(Size2(0, -inf));
	c->set_global_pos(Point2(nan, 0));
	c->set_custom_minimum_size(Size2(nan, 1));
	// One error for each of the seven calls. A vector with one bad component is refused whole: the
	// 5 in the first call and the 0 in set_end() are not stored either, as the unchanged rectangle
	// shows.
	EXPECT_EQ(cap.errors().size(), 7u);
	EXPECT_EQ(cap.errors()[0], "Condition ' !control_layout_finite(p_size) ' is true.");
	EXPECT_EQ(cap.errors()[2], "Condition ' !std::isfinite(p_value) ' is true.");
	EXPECT_EQ(c->get_rect(), Rect2(10, 20, 100, 50));
	EXPECT_EQ(c->get_custom_minimum_size(), Size2());

	// Negative but finite, so it passes the check and is raised to the minimum, which is 0 by 0
	// here.
	c->set_size(Size2(-10, -10));
	EXPECT_EQ(c->get_rect(), Rect2(10, 20, 0, 0));
}

TEST_F(ControlLayoutTest, OutsideTheTreeOnlyValuesAreStored) {
	ControlProbe *c = memnew(ControlProbe);
	c->tag = "c";
	c->watch();
	varlo_test::OutputCapture cap;
	EXPECT_EQ(c->get_parent_area_size(), Size2());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true. returned: Size2()" }));
	// Against a unit parent: a right margin of 0.5 under a ratio anchor.
	c->set_anchor(MARGIN_RIGHT, C::ANCHOR_RATIO);
	// With a parent extent of 1 the ratio equals the width itself: 0.5 / 1 = 0.5.
	c->set_size(Size2(0.5f, 3));
	EXPECT_EQ(c->get_margin(MARGIN_RIGHT), 0.5f);
	c->set_custom_minimum_size(Size2(4, 4));
	// The setters above changed margins and the custom minimum, but no pass ran, so the rectangle
	// is still empty and no signal went out.
	EXPECT_EQ(c->get_rect(), Rect2());
	EXPECT_EQ(take(), "");
	memdelete(c);
}

TEST_F(ControlLayoutTest, SizeFlagsSignalOnlyChanges) {
	ControlProbe *c = add("c");
	c->watch();
	EXPECT_EQ(c->get_h_size_flags(), C::SIZE_FILL);
	EXPECT_EQ(c->get_v_size_flags(), C::SIZE_FILL);
	EXPECT_EQ(c->get_stretch_ratio(), 1.0f);
	// Each setter compares with the stored value first; writing the defaults back emits nothing.
	c->set_h_size_flags(C::SIZE_FILL);
	c->set_v_size_flags(C::SIZE_FILL);
	c->set_stretch_ratio(1);
	EXPECT_EQ(take(), "");
	c->set_h_size_flags(C::SIZE_EXPAND_FILL);
	c->set_v_size_flags(C::SIZE_EXPAND);
	c->set_stretch_ratio(2.5f);
	EXPECT_EQ(take(), "c:size_flags_changed c:size_flags_changed c:size_flags_changed");
	EXPECT_EQ(c->get_h_size_flags(), C::SIZE_EXPAND_FILL);
	EXPECT_EQ(c->get_v_size_flags(), C::SIZE_EXPAND);
	EXPECT_EQ(c->get_stretch_ratio(), 2.5f);
	// A NaN never equals the stored ratio.
	c->set_stretch_ratio(NAN);
	c->set_stretch_ratio(NAN);
	EXPECT_EQ(take(), "c:size_flags_changed c:size_flags_changed");
}

TEST_F(ControlLayoutTest, EditingHooksSnapToWholeUnits) {
	ControlProbe *c = add("c");
	// Rounds to the nearest unit, with 30.5 going up to 31, where the layout pass floors: 20.6
	// becomes 21 here and would become 20 from a margin.
	c->edit_set_rect(Rect2(10.4f, 20.6f, 30.5f, 40.2f));
	EXPECT_EQ(c->get_rect(), Rect2(10, 21, 31, 40));
	EXPECT_EQ(c->edit_get_state(), Variant(Rect2(10, 21, 31, 40)));
	// Takes the same kind of value that edit_get_state() returns, so a saved state can be handed
	// back to restore the rectangle.
	c->edit_set_state(Rect2(1, 2, 3, 4));
	EXPECT_EQ(c->get_rect(), Rect2(1, 2, 3, 4));
}

} // namespace
