/*************************************************************************/
/*  test_container_box.cpp                                               */
/*************************************************************************/
// Containers and box layout: deferred coalesced sorting, placing one child
// in a slot, the box's minimum size and the sharing of its length.

#include "control_test_util.h"

#include "scene/gui/box_container.h"
#include "scene/gui/center_container.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/split_container.h"

#include <cmath>

namespace {

// One child of a layout row, described along the box's axis so that the same data serves both
// directions.
struct BoxChild {
	float min; // along the axis
	int flags; // size flags along the axis
	float ratio;
};

// One layout case. "expected" is matched to "children" by index and must have as many entries.
struct BoxRow {
	const char *name;
	bool vertical;
	int length; // the box along its axis
	int sep;
	std::vector<BoxChild> children;
	std::vector<std::pair<float, float>> expected; // (offset, length) per child
};

class ContainerBoxTest : public ControlTreeTest {
protected:
	// The separation is set before the box enters the tree and the size after it. The layout is
	// still pending on return, so the caller has to flush.
	BoxContainer *make_box(bool p_vertical, int p_sep, Size2 p_size) {
		BoxContainer *box = p_vertical ? (BoxContainer *)memnew(VBoxContainer) : (BoxContainer *)memnew(HBoxContainer);
		box->add_constant_override("separation", p_sep);
		root()->add_child(box);
		box->set_size(p_size);
		return box;
	}

	// Counts the box's "sort_children" in the log as "<tag>:sort".
	ControlProbe *watch_sorts(Container *p_c, const std::string &p_tag) {
		// The probe is made outside the container, so listening does not add a child that would
		// change the layout. The bound string becomes the text that it logs after its tag.
		ControlProbe *probe = add(p_tag + "probe");
		probe->tag = p_tag;
		p_c->connect("sort_children", probe, "on_signal", varray(String("sort")));
		return probe;
	}
};

// First the minimums and separations are taken off, then the expanding children share what they
// can by ratio, and the last of them takes the rounding remainder.
TEST_F(ContainerBoxTest, SharesLengthByMinimumExpandAndRatio) {
	const int E = Control::SIZE_EXPAND_FILL, F = Control::SIZE_FILL;
	// For 101 with gap 4, 97 / 2 gives 48 and the last child 49. In the 70 case an even share of
	// 50 is too little, so the child keeps 70 and the other gets 30. With zero ratios the first
	// keeps 10 and the last stretches to the edge, 90.
	const BoxRow rows[] = {
		{ "even shares", false, 100, 4, { { 10, E, 1 }, { 20, E, 1 } }, { { 0, 48 }, { 52, 48 } } },
		{ "last expanding child reaches the edge", false, 101, 4, { { 10, E, 1 }, { 20, E, 1 } }, { { 0, 48 }, { 52, 49 } } },
		{ "vertical even shares", true, 100, 4, { { 10, E, 1 }, { 20, E, 1 } }, { { 0, 48 }, { 52, 48 } } },
		{ "ratios one and two", false, 300, 0, { { 0, E, 1 }, { 0, E, 2 } }, { { 0, 100 }, { 100, 200 } } },
		{ "share below minimum leaves the sharing", false, 100, 0, { { 70, E, 1 }, { 0, E, 1 } }, { { 0, 70 }, { 70, 30 } } },
		{ "no expanding child packs from the start", false, 100, 4, { { 10, F, 1 }, { 20, F, 1 } }, { { 0, 10 }, { 14, 20 } } },
		{ "ratios summing to zero keep minimums", false, 100, 0, { { 10, E, 0 }, { 20, E, 0 } }, { { 0, 10 }, { 10, 90 } } },
		{ "too small keeps minimums", false, 20, 4, { { 10, E, 1 }, { 20, E, 1 } }, { { 0, 10 }, { 14, 20 } } },
	};
	for (const BoxRow &row : rows) {
		SCOPED_TRACE(row.name);
		BoxContainer *box = make_box(row.vertical, row.sep, row.vertical ? Size2(30, row.length) : Size2(row.length, 30));
		std::vector<ControlProbe *> kids;
		for (const BoxChild &bc : row.children) {
			ControlProbe *c = add("c", box);
			// The minimum is given along the axis only. The cross size of 30 checked below can
			// then come only from filling the box.
			c->set_min(row.vertical ? Size2(0, bc.min) : Size2(bc.min, 0));
			if (row.vertical)
				c->set_v_size_flags(bc.flags);
			else
				c->set_h_size_flags(bc.flags);
			c->set_stretch_ratio(bc.ratio);
			kids.push_back(c);
		}
		// Sorting is deferred, so the children have no final rectangles before this.
		flush();
		for (size_t i = 0; i < kids.size(); i++) {
			Rect2 r = kids[i]->get_rect();
			EXPECT_EQ(row.vertical ? r.pos.y : r.pos.x, row.expected[i].first) << i;
			EXPECT_EQ(row.vertical ? r.size.y : r.size.x, row.expected[i].second) << i;
			// Across the axis every child fills the box.
			EXPECT_EQ(row.vertical ? r.size.x : r.size.y, 30) << i;
		}
		memdelete(box);
	}
}

// Fractions are dropped: 10 + 4 + 20 = 34 across, and the larger height, 8.9, counts as 8. The
// hidden and the top-level child add neither size nor a separation.
TEST_F(ContainerBoxTest, MinimumSizeCountsOwnVisibilityAndSkipsTopLevel) {
	BoxContainer *box = make_box(false, 4, Size2(10, 10));
	ControlProbe *a = add("a", box);
	ControlProbe *b = add("b", box);
	ControlProbe *hidden = add("h", box);
	ControlProbe *top = add("t", box);
	a->set_min(Size2(10.7f, 5));
	b->set_min(Size2(20, 8.9f));
	hidden->set_min(Size2(100, 100));
	hidden->hide();
	top->set_min(Size2(100, 100));
	top->set_as_toplevel(true);
	EXPECT_EQ(box->get_minimum_size(), Size2(34, 8));

	// Only the child's own flag counts: a hidden box still measures its children.
	box->hide();
	EXPECT_EQ(box->get_minimum_size(), Size2(34, 8));
	// An empty box measures zero; the separation of 4 does not push it below.
	EXPECT_EQ(make_box(true, 4, Size2())->get_minimum_size(), Size2(0, 0));
}

// Callers may ask for a sort as often as they like; the requests made before one flush lead to a
// single "sort_children".
TEST_F(ContainerBoxTest, SortsAreDeferredAndCoalesced) {
	BoxContainer *box = make_box(false, 0, Size2(100, 10));
	ControlProbe *c = add("c", box);
	watch_sorts(box, "box");
	// Runs the sort caused by building the box and forgets it, so that what follows is counted
	// from zero.
	flush();
	take();

	box->queue_sort();
	box->queue_sort();
	c->set_h_size_flags(Control::SIZE_EXPAND_FILL);
	c->set_stretch_ratio(2);
	EXPECT_EQ(take(), "");
	flush();
	EXPECT_EQ(take(), "box:sort");
	EXPECT_EQ(c->get_size().x, 100);

	// Unchanged flags, reordering and plain non-control children queue nothing.
	c->set_h_size_flags(Control::SIZE_EXPAND_FILL);
	box->move_child(c, 0);
	Node *plain = memnew(Node);
	box->add_child(plain);
	flush();
	EXPECT_EQ(take(), "");

	// A child's growing minimum grows the box and re-sorts it.
	c->set_min(Size2(150, 0));
	flush();
	EXPECT_EQ(take(), "box:sort");
	// The box was 100 wide and cannot be smaller than its minimum, so the child's 150 widens it
	// too.
	EXPECT_EQ(box->get_size().x, 150);
}

TEST_F(ContainerBoxTest, OutsideTheTreeNothingQueuesAndEnteringSorts) {
	HBoxContainer *box = memnew(HBoxContainer);
	watch_sorts(box, "box");
	ControlProbe *c = memnew(ControlProbe);
	c->set_min(Size2(10, 0));
	box->add_child(c);
	// Ignored outside the tree, and not remembered as a request. The layout below is caused by
	// entering the tree.
	box->queue_sort();
	flush();
	EXPECT_EQ(take(), "");
	root()->add_child(box);
	flush();
	// Tests for some sort and not for an exact number, since entering may trigger more than one.
	EXPECT_NE(take(), "");
	EXPECT_EQ(c->get_size().x, 10);
}

TEST_F(ContainerBoxTest, FitChildCentresWithoutFillAndRefusesStrangers) {
	struct Row {
		float slot, min, pos, size;
	};
	// The offset is half the spare space rounded down: (11 - 4) / 2 gives 3, and (3 - 4) / 2 =
	// -0.5 gives -1, so a child too large for its slot sticks out at the start.
	const Row rows[] = { { 11, 4, 3, 4 }, { 3, 4, -1, 4 }, { 10, 4, 3, 4 } };
	BoxContainer *box = make_box(false, 0, Size2(100, 100));
	ControlProbe *c = add("c", box);
	// Clears fill on the horizontal axis only. Vertically the child still fills, hence its height
	// of 30 in each case.
	c->set_h_size_flags(0);
	for (const Row &row : rows) {
		c->set_min(Size2(row.min, 2));
		box->fit_child_in_rect(c, Rect2(10, 20, row.slot, 30));
		EXPECT_EQ(c->get_pos(), Point2(10 + row.pos, 20)) << row.slot;
		EXPECT_EQ(c->get_size(), Size2(row.size, 30)) << row.slot;
	}

	ControlProbe *stranger = add("s");
	stranger->set_pos(Point2(5, 5));
	varlo_test::OutputCapture out;
	// The stranger belongs to another parent, so the call reports an error and returns before
	// moving it.
	box->fit_child_in_rect(stranger, Rect2(50, 50, 10, 10));
	ASSERT_EQ(out.errors().size(), 1u);
	EXPECT_EQ(out.errors()[0], "Condition ' p_child->get_parent()!=this ' is true.");
	EXPECT_EQ(stranger->get_pos(), Point2(5, 5));
}

TEST_F(ContainerBoxTest, SpacerExpandsAtEitherEnd) {
	BoxContainer *box = make_box(false, 0, Size2(100, 10));
	ControlProbe *c = add("c", box);
	c->set_min(Size2(30, 0));
	// True puts the spacer first. It expands over 100 - 30 = 70 and pushes the child to the right
	// edge.
	box->add_spacer(true);
	flush();
	// A window root's box also holds its tooltip timer, which is no control.
	EXPECT_EQ(box->get_child(0)->get_type(), "Control");
	EXPECT_EQ(c->get_rect(), Rect2(70, 0, 30, 10));
	// The second spacer goes last. The two share the 70 evenly, which centres the child at 35.
	box->add_spacer(false);
	flush();
	EXPECT_EQ(c->get_rect(), Rect2(35, 0, 30, 10));
}

} // namespace

namespace {

class ContainerBadInputTest : public ControlTreeTest {};

// Minimum sizes that are negative or not numbers never reach the layout:
// the combined minimum keeps the custom minimum (0) instead.
TEST_F(ContainerBadInputTest, ChildMinimumsNegativeOrNaNPlaceFiniteRects) {
	// Three kinds of bad value: negative, not a number, and infinite. A NaN fails each ordinary
	// comparison, so a plain "less than zero" test would let it through.
	const Size2 bad[] = { Size2(-10, -5), Size2(NAN, NAN), Size2(INFINITY, -INFINITY) };
	for (const Size2 &min : bad) {
		HBoxContainer *box = memnew(HBoxContainer);
		root()->add_child(box);
		box->set_size(Size2(100, 20));
		ControlProbe *a = add("a", box);
		ControlProbe *b = add("b", box);
		a->set_min(min);
		b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
		flush();
		// The bad child is counted as 0 wide, so the expanding one gets the full box from its
		// start.
		EXPECT_EQ(b->get_rect(), Rect2(0, 0, 100, 20)) << min.x;
		memdelete(box);
	}
}

TEST_F(ContainerBadInputTest, EveryLayoutKeepsBadChildMinimumsFinite) {
	// One maker for each container, since each has its own layout code. The lambdas capture
	// nothing and so convert to plain function pointers.
	Container *(*makers[])() = {
		[]() -> Container * { return memnew(VBoxContainer); },
		[]() -> Container * { return memnew(GridContainer); },
		[]() -> Container * { return memnew(CenterContainer); },
		[]() -> Container * { return memnew(MarginContainer); },
		[]() -> Container * { return memnew(PanelContainer); },
		[]() -> Container * { return memnew(HSplitContainer); },
	};
	for (auto make : makers) {
		Container *c = make();
		SCOPED_TRACE(String(c->get_type()).utf8().get_data());
		root()->add_child(c);
		c->set_size(Size2(100, 20));
		ControlProbe *a = add("a", c);
		ControlProbe *b = add("b", c);
		a->set_min(Size2(INFINITY, NAN));
		// 1e30 is finite, so it passes a finiteness check and tests the handling of very large
		// sizes, such as a conversion to int that would overflow.
		b->set_min(Size2(-INFINITY, 1e30f));
		flush();
		// The children's own rects follow their own minimums; the container's
		// arithmetic stays in range (the sanitizer build checks the sums).
		Size2 ms = c->get_minimum_size();
		EXPECT_TRUE(std::isfinite(ms.x) && std::isfinite(ms.y));
		// 3 << 20 is 3145728, a ceiling far above a sensible width yet well inside int. The
		// height, which has the 1e30 in it, is checked for being finite only.
		EXPECT_LE(ms.x, 3 << 20);
		memdelete(c);
	}
}

} // namespace
