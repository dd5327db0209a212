/*************************************************************************/
/*  test_control_input.cpp                                               */
/*************************************************************************/
// The window input dispatcher through a running scene tree: delivery and
// bubbling, mouse capture, hit testing, cancelled event IDs, the modal
// stack with outside clicks and "ui_cancel", and key events to the focus
// owner.

#include "gui_input_test_util.h"
#include "tests/support/node_freer.h"

namespace {

using ControlInputTest = GuiTreeTest;

TEST_F(ControlInputTest, PressBubblesUntilAControlStopsOrAccepts) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(10, 10, 200, 200));
	GuiProbe *b = gadd("b", a, Rect2(50, 50, 100, 100));
	for (GuiProbe *p : { w, a, b })
		p->watch_signal();

	struct Row {
		bool b_stop, a_stop, b_accept;
		const char *expected;
	} rows[] = {
		{ true, true, false, "b:press1@10,20 b:signal" },
		{ false, true, false, "b:press1@10,20 b:signal a:press1@10,20 a:signal" },
		{ false, false, false, "b:press1@10,20 b:signal a:press1@10,20 a:signal w:press1@10,20 w:signal" },
		{ false, false, true, "b:press1@10,20" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.expected);
		b->set_stop_mouse(row.b_stop);
		a->set_stop_mouse(row.a_stop);
		b->accept = row.b_accept;
		press(70, 80);
		EXPECT_EQ(take(), row.expected);
		EXPECT_TRUE(consumed(w));
		release(70, 80);
		take();
	}
}

// A control freeing itself from its input handler: its turn ends as usual
// (signal, bubbling to the parent), then it goes.
TEST_F(ControlInputTest, AControlFreeingItselfInItsHandlerGoesAfterItsTurn) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(10, 10, 200, 200));
	GuiProbe *b = gadd("b", a, Rect2(50, 50, 100, 100));
	for (GuiProbe *p : { a, b })
		p->watch_signal();
	b->set_stop_mouse(false);
	b->free_on_input = true;
	const ObjectID id = b->get_instance_ID();

	varlo_test::OutputCapture cap;
	press(70, 80);
	EXPECT_EQ(take(), "b:press1@10,20 b:signal a:press1@10,20 a:signal");
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(a->get_child_count(), 0);
	release(70, 80);
	EXPECT_EQ(take(), "");
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
}

TEST_F(ControlInputTest, ATopLevelControlNeverPassesAnEventOn) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *t = memnew(GuiProbe);
	t->tag = "t";
	t->set_as_toplevel(true);
	t->set_stop_mouse(false);
	w->add_child(t);
	t->set_pos(Point2(100, 100));
	t->set_size(Size2(50, 50));

	press(110, 120);
	EXPECT_EQ(take(), "t:press1@10,20");
}

TEST_F(ControlInputTest, TheHolderOfTheMouseGetsEveryMouseEventUntilItsButtonIsReleased) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	gadd("a", w, Rect2(10, 10, 200, 200));
	gadd("b", w, Rect2(60, 60, 100, 100));

	struct Step {
		const char *name;
		std::function<void()> act;
		const char *expected;
	} steps[] = {
		{ "left press", [&] { press(70, 80); }, "b:press1@10,20" },
		{ "left drag outside", [&] { motion(300, 250, 1); }, "b:enter b:motion@240,190" },
		{ "right press", [&] { press(300, 250, 2); }, "b:press2@240,190" },
		{ "right release", [&] { release(300, 250, 2); }, "b:release2@240,190" },
		{ "left release", [&] { release(300, 250, 1); }, "b:release1@240,190" },
		{ "motion hit-tested", [&] { motion(300, 250, 2); }, "b:exit w:enter w:motion@300,250" },
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.name);
		s.act();
		EXPECT_EQ(take(), s.expected);
	}
	EXPECT_EQ(rec(w)->mouse_focus, nullptr);
	EXPECT_EQ(rec(w)->mouse_focus_button, -1);
}

TEST_F(ControlInputTest, APressOverNoControlIsLeftForOthers) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 200, 100));
	press(350, 250, 3);
	EXPECT_EQ(take(), "");
	EXPECT_FALSE(consumed(w));
	EXPECT_EQ(rec(w)->mouse_focus, nullptr);
	EXPECT_EQ(rec(w)->mouse_focus_button, 3);
}

TEST_F(ControlInputTest, AnEventWithTheCancelledIDIsIgnored) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	InputEvent ev;
	ev.type = InputEvent::MOUSE_BUTTON;
	ev.mouse_button.button_index = 1;
	ev.mouse_button.pressed = true;
	ev.mouse_button.x = 5;
	ev.mouse_button.y = 6;

	// A new window has cancelled nothing yet but the ID 0.
	w->_window_input_event(ev);
	EXPECT_EQ(take(), "");
	ev.ID = 7;
	w->_window_input_event(ev);
	EXPECT_EQ(take(), "w:press1@5,6");
	EXPECT_EQ(rec(w)->cancelled_input_ID, 7u);
	w->_window_input_event(ev);
	EXPECT_EQ(take(), "");
}

TEST_F(ControlInputTest, AHiddenWindowIgnoresInput) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	w->hide();
	press(5, 5);
	EXPECT_EQ(take(), "");
	EXPECT_EQ(rec(w)->mouse_focus_button, -1);
}

TEST_F(ControlInputTest, HitTestingPrefersLaterChildrenAndSubwindows) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *p = gadd("p", w, Rect2(0, 0, 100, 100));
	GuiProbe *q = gadd("q", p, Rect2(0, 0, 50, 50));
	GuiProbe *r = gadd("r", w, Rect2(20, 20, 100, 100));
	GuiProbe *t = memnew(GuiProbe);
	t->set_as_toplevel(true);
	w->add_child(t);
	t->set_pos(Point2(300, 200));
	t->set_size(Size2(50, 50));
	w->move_child(t, 0); // first among the children, still found first

	struct Row {
		const char *name;
		std::function<void()> setup;
		Point2 at;
		Control *expected;
		Point2 local;
	} rows[] = {
		{ "child over parent", [] {}, Point2(10, 10), q, Point2(10, 10) },
		{ "later sibling", [] {}, Point2(30, 30), r, Point2(10, 10) },
		{ "right edge is outside", [] {}, Point2(120, 50), w, Point2(120, 50) },
		{ "subwindow", [] {}, Point2(310, 205), t, Point2(10, 5) },
		{ "ignored control", [&] { r->set_ignore_mouse(true); }, Point2(30, 30), q, Point2(30, 30) },
		{ "hidden parent", [&] { p->hide(); }, Point2(10, 10), w, Point2(10, 10) },
		{ "ignored window", [&] { w->set_ignore_mouse(true); }, Point2(10, 10), nullptr, Point2() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		row.setup();
		Matrix32 inv;
		Control *found = w->_find_control_at_pos(w, row.at, Matrix32(), inv);
		EXPECT_EQ(found, row.expected);
		if (found) {
			EXPECT_EQ(inv.xform(row.at), row.local);
		}
	}
}

TEST_F(ControlInputTest, APressOutsideModalsClosesThemOrIsSwallowed) {
	struct Row {
		const char *name;
		bool exclusive;
		Point2 at;
		const char *expected;
		bool modal_open;
	} rows[] = {
		{ "outside", false, Point2(10, 10), "m:modal_close a:press1@10,10", false },
		{ "outside exclusive", true, Point2(10, 10), "", true },
		{ "inside", false, Point2(150, 160), "m:press1@50,60", true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
		gadd("a", w, Rect2(0, 0, 50, 50));
		GuiProbe *m = memnew(GuiProbe);
		m->tag = "m";
		m->set_as_toplevel(true);
		m->hide();
		w->add_child(m);
		m->set_pos(Point2(100, 100));
		m->set_size(Size2(100, 100));

		m->show_modal(row.exclusive);
		EXPECT_TRUE(w->window_has_modal_stack());
		press((int)row.at.x, (int)row.at.y);
		EXPECT_EQ(take(), row.expected);
		EXPECT_TRUE(consumed(w));
		EXPECT_EQ(m->is_visible(), row.modal_open);
		EXPECT_EQ(w->window_has_modal_stack(), row.modal_open);
		memdelete(w);
		take();
	}
}

TEST_F(ControlInputTest, StackedModalsCloseFromTheLastUntilOneHoldsThePoint) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *modals[2];
	const Rect2 rects[2] = { Rect2(100, 100, 200, 100), Rect2(0, 0, 50, 50) };
	for (int i = 0; i < 2; i++) {
		modals[i] = memnew(GuiProbe);
		modals[i]->tag = "m" + std::to_string(i);
		modals[i]->set_as_toplevel(true);
		modals[i]->hide();
		w->add_child(modals[i]);
		modals[i]->set_pos(rects[i].pos);
		modals[i]->set_size(rects[i].size);
		modals[i]->show_modal();
	}
	press(250, 150);
	EXPECT_EQ(take(), "m1:modal_close m0:press1@150,50");
	EXPECT_FALSE(modals[1]->is_visible());
	EXPECT_TRUE(modals[0]->is_visible());
}

// show_modal first hides a visible control; a "hide" listener that frees
// it ends the call there, with no modal left behind.
TEST_F(ControlInputTest, AHideListenerFreeingTheModalEndsShowModal) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *m = memnew(GuiProbe);
	m->tag = "m";
	m->set_as_toplevel(true);
	w->add_child(m);
	NodeFreer *freer = memnew(NodeFreer);
	freer->target = m;
	m->connect("hide", freer, "free0");
	ObjectID id = m->get_instance_ID();
	m->show_modal();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	memdelete(freer);
	EXPECT_FALSE(w->window_has_modal_stack());
}

TEST_F(ControlInputTest, ShowModalNeedsASubwindowOrWindowRoot) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 50, 50));
	varlo_test::OutputCapture out;
	a->show_modal();
	ASSERT_EQ(out.errors().size(), 1u);
	EXPECT_EQ(out.errors()[0], "Condition ' !data.SI && data.window!=this ' is true.");
	EXPECT_FALSE(w->window_has_modal_stack());
}

TEST_F(ControlInputTest, MotionOutsideAnOpenModalHasNoEffect) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	gadd("a", w, Rect2(0, 0, 50, 50));
	GuiProbe *m = memnew(GuiProbe);
	m->tag = "m";
	m->set_as_toplevel(true);
	m->hide();
	w->add_child(m);
	m->set_pos(Point2(100, 100));
	m->set_size(Size2(100, 100));
	m->show_modal();

	motion(10, 10);
	EXPECT_EQ(take(), "");
	EXPECT_EQ(rec(w)->mouse_over, nullptr);
	EXPECT_EQ(rec(w)->tooltip, nullptr);
	motion(110, 120);
	EXPECT_EQ(take(), "m:enter m:motion@10,20");

	// Hidden by its owner, the modal leaves the stack: the window is
	// reachable again and the modal can open once more.
	m->hide();
	take();
	motion(10, 10);
	EXPECT_EQ(take(), "a:enter a:motion@10,10");
	varlo_test::OutputCapture out;
	m->show_modal();
	EXPECT_TRUE(out.errors().empty());
	EXPECT_TRUE(m->is_visible());
}

TEST_F(ControlInputTest, UiCancelClosesTheLastOpenModalAndGivesFocusBack) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 50, 50));
	a->set_focus_mode(Control::FOCUS_ALL);
	a->grab_focus();

	struct Row {
		bool exclusive;
		const char *expected;
		bool open_after;
	} rows[] = {
		{ true, "f:key1", true },
		{ false, "f:key1 m:modal_close f:focus_exit a:focus_enter", false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.exclusive);
		GuiProbe *m = memnew(GuiProbe);
		m->tag = "m";
		m->set_as_toplevel(true);
		m->hide();
		w->add_child(m);
		GuiProbe *f = gadd("f", m, Rect2(0, 0, 10, 10));
		f->set_focus_mode(Control::FOCUS_ALL);
		m->show_modal(row.exclusive);
		f->grab_focus();
		take();

		key(KEY_ESCAPE);
		EXPECT_EQ(take(), row.expected);
		EXPECT_EQ(m->is_visible(), row.open_after);
		memdelete(m);
		a->grab_focus();
		take();
	}
}

TEST_F(ControlInputTest, KeysGoOnlyToTheFocusOwner) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 100, 100));
	GuiProbe *b = gadd("b", a, Rect2(0, 0, 50, 50));
	for (GuiProbe *p : { w, a, b }) {
		p->watch_signal();
		p->set_focus_mode(Control::FOCUS_CLICK);
	}

	key('q');
	EXPECT_EQ(take(), "");
	b->grab_focus();
	take();

	struct Step {
		const char *name;
		std::function<void()> act;
		const char *expected;
	} steps[] = {
		{ "press", [&] { key('q'); }, "b:key113 b:signal" },
		{ "release", [&] { key('q', false); }, "b:keyup113 b:signal" },
		{ "handler moves focus", [&] { b->focus_on_key = a; key('q'); }, "b:key113 b:focus_exit a:focus_enter a:signal" },
		{ "handler releases focus", [&] { a->release_on_key = true; key('q'); }, "a:key113 a:focus_exit" },
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.name);
		s.act();
		EXPECT_EQ(take(), s.expected);
	}
}

TEST_F(ControlInputTest, AnAcceptedKeyDoesNotMoveFocus) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 100, 100));
	GuiProbe *b = gadd("b", w, Rect2(0, 100, 100, 100));
	a->set_focus_mode(Control::FOCUS_ALL);
	b->set_focus_mode(Control::FOCUS_ALL);
	a->grab_focus();

	a->accept = true;
	key(KEY_TAB);
	EXPECT_TRUE(a->has_focus());
	EXPECT_TRUE(consumed(w));
	a->accept = false;
	key(KEY_TAB);
	EXPECT_TRUE(b->has_focus());
	EXPECT_TRUE(consumed(w));
}

TEST_F(ControlInputTest, ALeftClickGivesFocusToAClickFocusControl) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	struct Row {
		Control::FocusMode mode;
		int button;
		bool focused;
	} rows[] = {
		{ Control::FOCUS_CLICK, 1, true },
		{ Control::FOCUS_ALL, 1, true },
		{ Control::FOCUS_CLICK, 2, false },
		{ Control::FOCUS_NONE, 1, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.mode << " " << row.button);
		GuiProbe *a = gadd("a", w, Rect2(0, 0, 100, 100));
		a->set_focus_mode(row.mode);
		press(10, 10, row.button);
		release(10, 10, row.button);
		EXPECT_EQ(a->has_focus(), row.focused);
		memdelete(a);
	}
}

} // namespace

namespace {

// Takes typed text through its "set_text" method.
class TextProbe : public Control {
	OBJ_TYPE(TextProbe, Control);

public:
	String text;
	void set_text(const String &p_text) { text = p_text; }

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("set_text", &TextProbe::set_text); }
};

TEST_F(ControlInputTest, TypedTextGoesToTheFocusOwner) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	TextProbe *t = memnew(TextProbe);
	w->add_child(t);
	t->set_focus_mode(Control::FOCUS_CLICK);

	w->_input_text("lost");
	EXPECT_EQ(t->text, "");
	t->grab_focus();
	w->_input_text("typed");
	EXPECT_EQ(t->text, "typed");
}

TEST_F(ControlInputTest, AnEditorMarkedWindowIgnoresInputInEditorMode) {
	struct Row {
		bool editor;
		bool marked;
		const char *expected;
	} rows[] = {
		{ false, true, "w:press1@5,5" },
		{ true, false, "w:press1@5,5" },
		{ true, true, "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.editor << row.marked);
		tree->set_editor_hint(row.editor);
		Node *holder = memnew(Node);
		if (row.marked)
			holder->set_meta("_editor_disable_input", true);
		root()->add_child(holder);
		gadd("w", holder, Rect2(0, 0, 400, 300));
		press(5, 5);
		release(5, 5);
		EXPECT_EQ(take().substr(0, 12), row.expected);
		memdelete(holder);
	}
	tree->set_editor_hint(false);
}

TEST_F(ControlInputTest, ASubwindowMovedAmongItsSiblingsIsHitInItsNewOrder) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *subs[2];
	for (int i = 0; i < 2; i++) {
		subs[i] = memnew(GuiProbe);
		subs[i]->tag = "s" + std::to_string(i);
		subs[i]->set_as_toplevel(true);
		w->add_child(subs[i]);
		subs[i]->set_pos(Point2(100, 100));
		subs[i]->set_size(Size2(50, 50));
	}
	press(110, 110);
	release(110, 110);
	EXPECT_EQ(take(), "s1:press1@10,10 s1:release1@10,10");
	w->move_child(subs[0], w->get_child_count() - 1);
	press(110, 110);
	EXPECT_EQ(take(), "s0:press1@10,10");
}

} // namespace
