/*************************************************************************/
/*  test_control_focus.cpp                                               */
/*************************************************************************/
// Keyboard focus: taking and releasing it across windows, Tab and Shift+Tab
// traversal (with its bound when the start is outside the walked cycle),
// explicit and geometric neighbours, and handing over the mouse capture.

#include "gui_input_test_util.h"

#include "scene/2d/node_2d.h"
#include "scene/main/canvas_layer.h"

namespace {

using ControlFocusTest = GuiTreeTest;

TEST_F(ControlFocusTest, FocusMovesAcrossWindowsExitBeforeEnter) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 10, 10));
	CanvasLayer *layer = memnew(CanvasLayer);
	root()->add_child(layer);
	GuiProbe *v = gadd("v", layer, Rect2(0, 0, 400, 300));
	GuiProbe *b = gadd("b", v, Rect2(0, 0, 10, 10));
	GuiProbe *n = gadd("n", w, Rect2(0, 0, 10, 10));
	a->set_focus_mode(Control::FOCUS_CLICK);
	b->set_focus_mode(Control::FOCUS_ALL);

	struct Step {
		const char *name;
		std::function<void()> act;
		const char *expected;
		Control *owner_w, *owner_v;
	} steps[] = {
		{ "grab", [&] { a->grab_focus(); }, "a:focus_enter", a, nullptr },
		{ "grab again", [&] { a->grab_focus(); }, "", a, nullptr },
		{ "FOCUS_NONE", [&] { n->grab_focus(); }, "", a, nullptr },
		{ "other window", [&] { b->grab_focus(); }, "a:focus_exit b:focus_enter", nullptr, b },
		{ "release elsewhere", [&] { a->release_focus(); }, "", nullptr, b },
		{ "release", [&] { b->release_focus(); }, "b:focus_exit", nullptr, nullptr },
		{ "mode drops focus", [&] { b->grab_focus(); b->set_focus_mode(Control::FOCUS_NONE); }, "b:focus_enter b:focus_exit", nullptr, nullptr },
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.name);
		s.act();
		EXPECT_EQ(take(), s.expected);
		EXPECT_EQ(a->get_focus_owner(), s.owner_w);
		EXPECT_EQ(b->get_focus_owner(), s.owner_v);
	}
}

TEST_F(ControlFocusTest, TabOrderSkipsClickOnlyHiddenAndTopLevelControls) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *c1 = gadd("c1", w, Rect2(0, 0, 10, 10));
	GuiProbe *c2 = gadd("c2", w, Rect2(0, 0, 10, 10));
	GuiProbe *c3 = gadd("c3", w, Rect2(0, 0, 10, 10));
	GuiProbe *c31 = gadd("c31", c3, Rect2(0, 0, 10, 10));
	GuiProbe *h = gadd("h", w, Rect2(0, 0, 10, 10));
	GuiProbe *t = memnew(GuiProbe);
	t->set_as_toplevel(true);
	w->add_child(t);
	GuiProbe *t1 = gadd("t1", t, Rect2(0, 0, 10, 10));
	GuiProbe *t2 = gadd("t2", t, Rect2(0, 0, 10, 10));
	h->hide();
	for (GuiProbe *p : { c1, c3, c31, h, t, t1, t2 })
		p->set_focus_mode(Control::FOCUS_ALL);
	c2->set_focus_mode(Control::FOCUS_CLICK);

	struct Row {
		Control *from, *next, *prev;
	} rows[] = {
		{ c1, c3, c31 },
		{ c2, c3, c1 },
		{ c3, c31, c1 },
		{ c31, c1, c3 },
		{ t1, t2, t },
		{ t2, t, t1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.from->get_name().operator String().utf8().get_data());
		EXPECT_EQ(row.from->find_next_valid_focus(), row.next);
		EXPECT_EQ(row.from->find_prev_valid_focus(), row.prev);
	}

	// The same walk from the keyboard.
	c1->grab_focus();
	key(KEY_TAB);
	EXPECT_TRUE(c3->has_focus());
	key(KEY_BACKTAB);
	EXPECT_TRUE(c1->has_focus());
	key(KEY_BACKTAB);
	EXPECT_TRUE(c31->has_focus());
}

TEST_F(ControlFocusTest, TheOnlyFocusableControlTraversesToItself) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 10, 10));
	GuiProbe *b = gadd("b", w, Rect2(0, 0, 10, 10));
	a->set_focus_mode(Control::FOCUS_ALL);
	b->set_focus_mode(Control::FOCUS_CLICK);
	EXPECT_EQ(a->find_next_valid_focus(), a);
	EXPECT_EQ(a->find_prev_valid_focus(), a);
	a->set_focus_mode(Control::FOCUS_CLICK);
	EXPECT_EQ(b->find_next_valid_focus(), nullptr);
	EXPECT_EQ(b->find_prev_valid_focus(), nullptr);
}

// A start the walk cannot come back to (hidden, or below a node that is no
// control) ends after one lap instead of circling for ever.
TEST_F(ControlFocusTest, TraversalFromOutsideItsCycleEndsAfterOneLap) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 10, 10));
	a->set_focus_mode(Control::FOCUS_CLICK);
	GuiProbe *h = gadd("h", w, Rect2(0, 0, 10, 10));
	gadd("h1", h, Rect2(0, 0, 10, 10))->set_focus_mode(Control::FOCUS_CLICK);
	h->set_focus_mode(Control::FOCUS_ALL);
	h->hide();
	Node2D *n = memnew(Node2D);
	w->add_child(n);
	GuiProbe *d = gadd("d", n, Rect2(0, 0, 10, 10));
	d->set_focus_mode(Control::FOCUS_ALL);

	struct Row {
		const char *name;
		Control *from;
	} rows[] = {
		{ "hidden start", h },
		{ "start below a Node2D", d },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(row.from->find_next_valid_focus(), nullptr);
	}
	EXPECT_EQ(h->find_prev_valid_focus(), nullptr);

	// With a focusable control in the cycle the walk still finds it.
	a->set_focus_mode(Control::FOCUS_ALL);
	EXPECT_EQ(h->find_next_valid_focus(), a);
	EXPECT_EQ(h->find_prev_valid_focus(), a);
	EXPECT_EQ(d->find_next_valid_focus(), a);
}

TEST_F(ControlFocusTest, ExplicitNeighboursAreFollowedAndLoopsEnd) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 10, 10));
	GuiProbe *b = gadd("b", w, Rect2(0, 0, 10, 10));
	GuiProbe *c = gadd("c", w, Rect2(0, 0, 10, 10));
	Node *plain = memnew(Node);
	plain->set_name("plain");
	w->add_child(plain);
	a->set_focus_neighbour(MARGIN_LEFT, NodePath("../b"));
	b->set_focus_neighbour(MARGIN_LEFT, NodePath("../a"));
	a->set_focus_neighbour(MARGIN_RIGHT, NodePath("../b"));
	b->set_focus_neighbour(MARGIN_RIGHT, NodePath("../c"));
	a->set_focus_neighbour(MARGIN_TOP, NodePath("../plain"));
	c->set_focus_mode(Control::FOCUS_CLICK);

	// b cannot take focus, so the request passes through it.
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), c);
	b->set_focus_mode(Control::FOCUS_CLICK);
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), b);
	b->set_focus_mode(Control::FOCUS_NONE);

	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_LEFT), nullptr);

	varlo_test::OutputCapture out;
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_TOP), nullptr);
	ASSERT_EQ(out.errors().size(), 1u);
	EXPECT_EQ(out.errors()[0], "Method/Function Failed, returning: __null");
	a->set_focus_neighbour((Margin)4, NodePath("x"));
	EXPECT_EQ(out.errors().back(), "Index p_margin out of size (4).");
	EXPECT_EQ(a->get_focus_neighbour((Margin)-1), NodePath());
}

TEST_F(ControlFocusTest, GeometricNeighbourIsTheNearestControlBeyondTheEdge) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *c = gadd("c", w, Rect2(0, 0, 50, 50));
	GuiProbe *d = gadd("d", w, Rect2(100, 0, 50, 50));
	GuiProbe *e = gadd("e", w, Rect2(60, 0, 50, 50));
	GuiProbe *f = gadd("f", w, Rect2(40, 100, 50, 50));
	GuiProbe *g = gadd("g", w, Rect2(200, 200, 50, 50));
	for (GuiProbe *p : { c, d, e, f, g })
		p->set_focus_mode(Control::FOCUS_ALL);
	g->hide();

	struct Row {
		const char *name;
		Control *from;
		Margin margin;
		Control *expected;
	} rows[] = {
		{ "c right", c, MARGIN_RIGHT, e },
		{ "c down", c, MARGIN_BOTTOM, f },
		{ "c left", c, MARGIN_LEFT, nullptr },
		{ "e left", e, MARGIN_LEFT, c },
		{ "e right overlaps d", e, MARGIN_RIGHT, nullptr },
		{ "d left", d, MARGIN_LEFT, c },
		{ "f up", f, MARGIN_TOP, c },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(row.from->_get_focus_neighbour(row.margin), row.expected);
	}

	// The arrow keys ask the same question.
	c->grab_focus();
	key(KEY_RIGHT);
	EXPECT_TRUE(e->has_focus());
	key(KEY_LEFT);
	EXPECT_TRUE(c->has_focus());
	key(KEY_DOWN);
	EXPECT_TRUE(f->has_focus());
}

TEST_F(ControlFocusTest, GrabClickFocusHandsTheCaptureOver) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	gadd("a", w, Rect2(0, 0, 100, 100));
	GuiProbe *b = gadd("b", w, Rect2(200, 0, 100, 100));

	b->grab_click_focus();
	flush();
	EXPECT_EQ(take(), "");

	press(10, 10);
	motion(30, 40, 1);
	take();
	b->grab_click_focus();
	flush();
	EXPECT_EQ(take(), "a:release1@30,40 b:press1@-170,40");
	EXPECT_EQ(rec(w)->mouse_focus, b);

	// The capture ends with the original button.
	release(30, 40);
	EXPECT_EQ(take(), "b:release1@-170,40");
	EXPECT_EQ(rec(w)->mouse_focus, nullptr);
}

} // namespace

namespace {

TEST_F(ControlFocusTest, FocusCallsOutsideTheTreeFailAndChangeNothing) {
	Control *c = memnew(Control);
	c->set_focus_mode(Control::FOCUS_ALL);
	varlo_test::OutputCapture out;
	c->grab_focus();
	c->release_focus();
	EXPECT_EQ(c->get_focus_owner(), nullptr);
	c->grab_click_focus();
	const std::vector<std::string> expected = {
		"Condition ' !is_inside_tree() ' is true.",
		"Condition ' !is_inside_tree() ' is true.",
		"Condition ' !is_inside_tree() ' is true. returned: __null",
		"Condition ' !is_inside_tree() ' is true.",
	};
	EXPECT_EQ(out.errors(), expected);
	EXPECT_FALSE(c->has_focus());
	EXPECT_EQ(c->get_focus_mode(), Control::FOCUS_ALL);
	memdelete(c);
}

} // namespace
