/*************************************************************************/
/*  test_control_lifecycle.cpp                                           */
/*************************************************************************/
// Control lifecycle: window roots and subwindows found on entering the
// canvas, the window record with its tooltip timer and groups, the
// references a window drops when a control hides or leaves, redraws on
// reordering, the position pushed to the server on every redraw; the
// defaults every control starts with, what destroying one releases, the
// tree order of subwindows and the tooltip popup's two classes.

#include "control_test_util.h"

#include "scene/gui/tooltip_popup.h"

#include "scene/2d/node_2d.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/timer.h"

namespace {

// Attaches, hides, moves and removes probe controls and then inspects the private state behind
// them through ControlTestAccess. A control that becomes a window root gets a record when it
// enters the canvas; the record owns the focus, hover, drag and tooltip state of the controls
// below it and goes away when the root leaves. A pointer to a record is therefore good only while
// its root stays in the tree. Signals and draws reach the log that take() empties, and deferred
// work waits for flush().
class ControlLifecycleTest : public ControlTreeTest {
protected:
	// Name of the group that window roots join for their viewport's input. It contains the
	// viewport's instance id, so it has to be built at run time from the current tree.
	String gui_group() { return "_vp_gui_input" + itos(tree->get_root()->get_instance_ID()); }
};

TEST_F(ControlLifecycleTest, FindsWindowRootsAndSubwindows) {
	ControlProbe *a = add("a");
	ControlProbe *b = add("b", a);
	ControlProbe *t = memnew(ControlProbe);
	// Set before add_child(), because entering the canvas is what decides whether the control
	// becomes a subwindow.
	t->set_as_toplevel(true);
	a->add_child(t);
	Node *n = memnew(Node);
	a->add_child(n);
	ControlProbe *d = add("d", n);
	Node2D *n2 = memnew(Node2D);
	a->add_child(n2);
	ControlProbe *e = add("e", n2);
	CanvasLayer *layer = memnew(CanvasLayer);
	a->add_child(layer);
	ControlProbe *f = add("f", layer);

	// A control with a canvas parent belongs to that parent's window. Without one it is a
	// subwindow of the nearest window above, as for t and d, or a window root itself, as for a and
	// f. The Node2D carries the canvas chain on, so e is an ordinary member of a's window. The
	// parent control is a separate matter: it is just the direct parent when that is a Control, so
	// t has one and e has none.
	struct Row {
		const char *name;
		Control *c;
		Control *window;
		bool is_window;
		bool subwindow;
		CanvasItem *parent_item;
		Control *parent;
	} rows[] = {
		{ "root child", a, a, true, false, nullptr, nullptr },
		{ "child", b, a, false, false, a, a },
		{ "top-level child", t, a, false, true, nullptr, a },
		{ "under a plain node", d, a, false, true, nullptr, nullptr },
		{ "under a Node2D", e, a, false, false, n2, nullptr },
		{ "under a canvas layer", f, f, true, false, nullptr, nullptr },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(row.c->get_window(), row.window);
		EXPECT_EQ(row.c->is_window(), row.is_window);
		EXPECT_EQ(ControlTestAccess::record(row.c) != nullptr, row.is_window);
		EXPECT_EQ(ControlTestAccess::is_subwindow(row.c), row.subwindow);
		EXPECT_EQ(ControlTestAccess::parent_canvas_item(row.c), row.parent_item);
		EXPECT_EQ(row.c->get_parent_control(), row.parent);
		EXPECT_EQ(ControlTestAccess::viewport(row.c), tree->get_root());
		EXPECT_EQ(row.c->is_in_group("windows"), row.is_window);
		EXPECT_EQ(row.c->is_in_group(gui_group()), row.is_window);
	}
	// The window's own tooltip popup is its first subwindow.
	const List<Control *> &subs = ControlTestAccess::record(a)->subwindows;
	// The popup, t and d, in the order they entered. An ASSERT, because the lines below
	// dereference the elements.
	ASSERT_EQ(subs.size(), 3);
	EXPECT_EQ(subs.front()->get(), (Control *)ControlTestAccess::record(a)->tooltip_popup.get());
	EXPECT_EQ(subs.front()->next()->get(), t);
	EXPECT_EQ(subs.back()->get(), d);

	// Leaving the canvas takes the subwindow entry out again.
	a->remove_child(t);
	EXPECT_EQ(ControlTestAccess::record(a)->subwindows.size(), 2);
	EXPECT_FALSE(ControlTestAccess::is_subwindow(t));
	EXPECT_EQ(t->get_window(), nullptr);
	// Once removed, t is no longer freed along with the tree, so the test has to delete it.
	memdelete(t);
}

TEST_F(ControlLifecycleTest, AWindowRootsTooltipTimerWaitsTheProjectDelay) {
	// The default row must come first: the setting made by the second row stays in Globals after
	// its pass through the loop.
	struct Row {
		const char *name;
		bool set;
		float wait;
	} rows[] = { { "default", false, 0.7f }, { "project", true, 1.5f } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		if (row.set)
			Globals::get_singleton()->set("display/tooltip_delay", 1.5);
		// The delay is read as the control enters the tree and its timer is made, so the setting
		// has to be in place before this line.
		ControlProbe *a = add("a");
		Timer *timer = ControlTestAccess::record(a)->tooltip_timer.get();
		ASSERT_NE(timer, nullptr);
		EXPECT_EQ(timer->get_parent(), a);
		EXPECT_EQ(timer->get_wait_time(), row.wait);
		EXPECT_TRUE(timer->is_connected("timeout", a, "_window_show_tooltip"));
		memdelete(a);
	}
}

TEST_F(ControlLifecycleTest, LeavingTheTreeDropsTheWindowRecord) {
	ControlProbe *a = add("a");
	ControlProbe *b = add("b", a);
	// The timer and the popup are ordinary children of the window root, so they count in
	// get_child_count() and take up child indices.
	EXPECT_EQ(a->get_child_count(), 3); // the tooltip timer and popup, and b

	root()->remove_child(a);
	EXPECT_EQ(ControlTestAccess::record(a), nullptr);
	EXPECT_FALSE(a->is_window());
	// Timer and popup go with the record, while b, an ordinary child, stays. If they were left
	// behind, entering again would add a second pair and the count at the end would be 5.
	EXPECT_EQ(a->get_child_count(), 1);
	EXPECT_EQ(a->get_child(0), b);
	List<Node *> members;
	tree->get_nodes_in_group("windows", &members);
	EXPECT_EQ(members.size(), 0);
	tree->get_nodes_in_group(gui_group(), &members);
	EXPECT_EQ(members.size(), 0);

	root()->add_child(a); // a fresh record, a fresh timer and popup
	EXPECT_TRUE(a->is_window());
	EXPECT_EQ(a->get_child_count(), 3);
}

TEST_F(ControlLifecycleTest, HidingOrLeavingClearsTheWindowsReferencesQuietly) {
	ControlProbe *a = add("a");
	ControlProbe *b = add("b", a);
	// Runs the updates queued by the setup before logging starts, so they don't appear in the
	// result below.
	flush();
	a->watch();
	b->watch();
	Control::Window *w = ControlTestAccess::record(a);
	// Written straight into the record, so no focus or hover handling runs and any signal in the
	// log comes from the hiding itself.
	w->key_focus = w->mouse_focus = w->mouse_over = w->tooltip = b;

	b->hide();
	EXPECT_EQ(w->key_focus, nullptr);
	EXPECT_EQ(w->mouse_focus, nullptr);
	EXPECT_EQ(w->mouse_over, nullptr);
	EXPECT_EQ(w->tooltip, nullptr);
	flush(); // hiding asked for a minimum-size update, no focus signal
	EXPECT_EQ(take(), "b:minimum_size_changed a:minimum_size_changed");

	// Shown again first, so that the next step tests leaving the tree and not the hidden state.
	b->show();
	w->key_focus = w->mouse_over = b;
	a->remove_child(b);
	EXPECT_EQ(w->key_focus, nullptr);
	EXPECT_EQ(w->mouse_over, nullptr);
	EXPECT_EQ(take(), "");
	memdelete(b);
}

TEST_F(ControlLifecycleTest, HidingTheWindowRootDropsTheDrag) {
	ControlProbe *a = add("a");
	ControlProbe *preview = add("preview", a);
	Control::Window *w = ControlTestAccess::record(a);
	w->drag_data = 5;
	// The preview is also a child of a, which makes three children with the timer and the popup.
	// The count of 2 below shows that hiding takes the preview out of the tree besides clearing
	// the pointer.
	w->drag_preview = preview;
	a->hide();
	EXPECT_EQ(w->drag_data, Variant());
	EXPECT_EQ(w->drag_preview, nullptr);
	EXPECT_EQ(a->get_child_count(), 2); // only the tooltip timer and popup are left
}

TEST_F(ControlLifecycleTest, MovingAmongSiblingsRedrawsTheControlAndItsParent) {
	ControlProbe *p = add("p");
	ControlProbe *c1 = add("c1", p);
	ControlProbe *c2 = add("c2", p);
	ControlProbe *c3 = add("c3", p);
	flush();
	// Turned on after the first flush(), so the initial draws are not logged.
	p->log_draw = c1->log_draw = c2->log_draw = c3->log_draw = true;
	// The index counts p's timer and popup, which come first because p made them on entering.
	// Index 1 therefore puts c3 between those two, and c1 moves from index 2 to 3, which is why c1
	// must redraw as well.
	p->move_child(c3, 1);
	flush();
	std::string got = take();
	EXPECT_NE(got.find("p:draw"), std::string::npos) << got;
	EXPECT_NE(got.find("c1:draw"), std::string::npos) << got;
	EXPECT_NE(got.find("c3:draw"), std::string::npos) << got;
	// The first and last match are the same, so the parent draws once although more than one of
	// its children moved.
	EXPECT_EQ(got.find("p:draw"), got.rfind("p:draw")) << got;
}

TEST_F(ControlLifecycleTest, EveryRedrawPushesThePositionAndRect) {
	ControlProbe *c = add("c");
	c->set_begin(Size2(10, 20));
	c->set_end(Size2(110, 70));
	flush();
	FakeVisualServer::Call xform = vs->last("canvas_item_set_transform");
	FakeVisualServer::Call rect = vs->last("canvas_item_set_custom_rect");
	// Recorded arguments are compared as Variants, so the id is converted to an int as in the
	// recorded call.
	const Variant item((int)c->get_canvas_item().get_id());
	Matrix32 m;
	m.set_origin(Point2(10, 20));
	// The transform holds the position, and the custom rectangle holds the size in local space.
	// Comparing the item id as well proves that the last recorded call was for this control.
	EXPECT_EQ(xform.args, (std::vector<Variant>{ item, Variant(m) }));
	EXPECT_EQ(rect.args, (std::vector<Variant>{ item, Variant(true), Variant(Rect2(0, 0, 100, 50)) }));
}

TEST_F(ControlLifecycleTest, AnEditorMarkDisablesTheWindowsInput) {
	tree->set_editor_hint(true);
	Node *holder = memnew(Node);
	// The mark sits on an ancestor and not on the control, so the record has to look up the tree
	// for it. It is set before the control is added, because the record is made on entering.
	holder->set_meta("_editor_disable_input", true);
	root()->add_child(holder);
	ControlProbe *marked = add("marked", holder);
	ControlProbe *free_one = add("free");
	EXPECT_TRUE(ControlTestAccess::record(marked)->disable_input);
	EXPECT_FALSE(ControlTestAccess::record(free_one)->disable_input);
}

// Every widget starts from these.
TEST_F(ControlLifecycleTest, AFreshControlHasTheFixedDefaults) {
	// A plain Control and not a probe, and never added to the tree, so the values come from the
	// constructor alone.
	Control *c = memnew(Control);
	for (int side = 0; side < 4; side++) {
		SCOPED_TRACE(side);
		EXPECT_EQ(c->get_anchor((Margin)side), Control::ANCHOR_BEGIN);
		EXPECT_EQ(c->get_margin((Margin)side), 0);
		EXPECT_TRUE(c->get_focus_neighbour((Margin)side).is_empty());
	}
	EXPECT_EQ(c->get_pos(), Point2());
	EXPECT_EQ(c->get_size(), Size2());
	EXPECT_EQ(c->get_custom_minimum_size(), Size2());
	EXPECT_EQ(c->get_focus_mode(), Control::FOCUS_NONE);
	EXPECT_EQ(c->get_h_size_flags(), Control::SIZE_FILL);
	EXPECT_EQ(c->get_v_size_flags(), Control::SIZE_FILL);
	EXPECT_EQ(c->get_stretch_ratio(), 1.0f);
	// Ignoring and stopping the mouse are two flags with different defaults, so each is checked.
	EXPECT_FALSE(c->is_ignoring_mouse());
	EXPECT_TRUE(c->is_stopping_mouse());
	EXPECT_EQ(c->get_default_cursor_shape(), Control::CURSOR_ARROW);
	EXPECT_EQ(c->_get_tooltip(), "");
	EXPECT_TRUE(c->get_theme().is_null());
	EXPECT_EQ(c->get_parent_control(), nullptr);
	EXPECT_EQ(c->get_window(), nullptr);
	EXPECT_FALSE(c->is_window());
	memdelete(c);
}

// The overrides and the theme hold one reference each, dropped with the
// control.
TEST_F(ControlLifecycleTest, DestroyingAControlReleasesItsThemeAndOverrides) {
	Ref<Theme> theme = memnew(Theme);
	Ref<Texture> icon = memnew(ImageTexture);
	Ref<StyleBox> style = memnew(StyleBoxEmpty);
	Ref<Font> font = memnew(Font);
	// Plain pointers, so the array adds no references of its own. The Ref variables above keep the
	// objects alive after the control is gone.
	const Reference *held[] = { theme.ptr(), icon.ptr(), style.ptr(), font.ptr() };
	int before[4];
	// Taken as a baseline, so the test needs no fixed starting count; what matters is one more
	// while the control lives and the same number afterwards.
	for (int i = 0; i < 4; i++)
		before[i] = held[i]->reference_get_count();
	Control *c = memnew(Control);
	c->set_theme(theme);
	c->add_icon_override("i", icon);
	c->add_style_override("s", style);
	c->add_font_override("f", font);
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(held[i]->reference_get_count(), before[i] + 1) << i;
	memdelete(c);
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(held[i]->reference_get_count(), before[i]) << i;
}

TEST_F(ControlLifecycleTest, TheComparatorOrdersByPlaceInTheTree) {
	ControlProbe *parent = add("p");
	ControlProbe *first = add("a", parent);
	ControlProbe *second = add("b", parent);
	List<Control *> list;
	// Pushed in the reverse of tree order, so an untouched list would fail. A parent sorts before
	// its children, and siblings sort by their index.
	list.push_back(second);
	list.push_back(first);
	list.push_back(parent);
	list.sort_custom<Control::CComparator>();
	std::vector<Control *> got;
	for (List<Control *>::Element *E = list.front(); E; E = E->next())
		got.push_back(E->get());
	EXPECT_EQ(got, (std::vector<Control *>{ parent, first, second }));
}

TEST_F(ControlLifecycleTest, TheTooltipClassesAreAPanelAndALabelOfTheirOwnName) {
	TooltipPanel *panel = memnew(TooltipPanel);
	TooltipLabel *label = memnew(TooltipLabel);
	// Theme items are looked up by a control's type name, so the separate names let a theme style
	// the tooltip apart from other panels and labels.
	EXPECT_EQ(panel->get_type(), "TooltipPanel");
	EXPECT_TRUE(panel->is_type("Panel"));
	EXPECT_TRUE(panel->is_type("Control"));
	EXPECT_TRUE(panel->is_stopping_mouse());
	EXPECT_EQ(label->get_type(), "TooltipLabel");
	EXPECT_TRUE(label->is_type("Label"));
	EXPECT_EQ(label->get_text(), "");
	// The opposite of the panel, which stops the mouse.
	EXPECT_TRUE(label->is_ignoring_mouse());
	memdelete(label);
	memdelete(panel);
}

} // namespace
