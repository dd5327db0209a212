/*************************************************************************/
/*  test_inner_child.cpp                                                 */
/*************************************************************************/
// A widget's inner children freed by a script (through the bound getter or
// get_child): the widget then reports at the call that needs the child and
// does nothing, its getter gives null, and it is deleted cleanly. Under
// AddressSanitizer each row read freed memory before the handles.

#include "widget_test_util.h"

#include "scene/gui/color_picker.h"
#include "scene/gui/dialogs.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/inner_child.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/option_button.h"
#include "scene/gui/panel.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/tree.h"

#include <functional>

namespace {

// The first node below p_node that is a T, in pre-order.
template <class T>
Object *inner_child_of_type(Node *p_node) {
	// Each child is tested before its own descendants, and the first hit ends the search. p_node
	// itself is never tested, so a widget that is a T can't be returned as its own inner child.
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *child = p_node->get_child(i);
		// The cast also accepts classes derived from T. The hit goes back as a plain Object, so
		// searches for different T fit the one std::function type of the table's child column.
		if (Object::cast_to<T>(child))
			return child;
		if (Object *deeper = inner_child_of_type<T>(child))
			return deeper;
	}
	// Null from a subtree only sends the caller's loop on to the next sibling; null from the
	// outermost call means no T at any depth, which the table test stops on before freeing
	// anything.
	return nullptr;
}

// A tree of a root and two rows, one editable as text and one as a range.
void inner_child_fill_tree(Tree *p_tree) {
	TreeItem *root = p_tree->create_item();
	// The order of the two rows matters: the range slider row of the table reaches the range item
	// as the root's first child's next.
	TreeItem *text = p_tree->create_item(root);
	text->set_text(0, "a");
	text->set_editable(0, true);
	TreeItem *range = p_tree->create_item(root);
	range->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	range->set_range_config(0, 0, 10, 1);
	range->set_editable(0, true);
	// Selected here so that edit_selected() has the text cell to work on without a click; the
	// range slider row moves the selection to the other item first.
	text->select(0);
}

// The table's lambdas call these helpers through an InnerChildTest pointer. Protected members
// would be refused there, even inside a test body whose class derives from this one, so they are
// made public. Only click uses release, so it isn't listed.
class InnerChildTest : public WidgetTest {
public:
	using WidgetTest::drawn;
	using WidgetTest::flush;
	using WidgetTest::key;
	using WidgetTest::motion;
	using WidgetTest::press;
	void wheel(int p_x, int p_y) {
		// The wheel is sent as a single button press with no release after it.
		press(p_x, p_y, BUTTON_WHEEL_DOWN);
		flush();
	}
	// What a script does: obj.free().
	static void script_free(Object *p_object) {
		Variant::CallError ce;
		// Goes by method name with no arguments (null array, count 0), the way a script's call
		// arrives, instead of deleting the child directly with memdelete.
		p_object->call("free", nullptr, 0, ce);
	}
	void click(int p_x, int p_y) {
		// The pointer is moved to the spot before the button goes down, so the press doesn't come
		// from wherever an earlier row left it.
		motion(p_x, p_y);
		press(p_x, p_y);
		release(p_x, p_y);
		flush();
	}
};

// Three states of a handle: set from a raw pointer, its target deleted behind its back, and never
// set. Nothing tells the handle about the deletion; after it only the handle is read, since label
// itself is dangling.
TEST_F(InnerChildTest, HandleReadsNullOnceTheChildIsDeleted) {
	Label *label = memnew(Label);
	InnerChild<Label> handle = label;
	EXPECT_EQ(handle.get(), label);
	memdelete(label);
	EXPECT_EQ(handle.get(), nullptr);
	EXPECT_EQ(InnerChild<Label>().get(), nullptr);
}

TEST_F(InnerChildTest, WidgetWithAFreedChildReportsAndGoesOn) {
	struct Row {
		const char *name;
		// Called only when the row's turn comes, so one row's widget is deleted before the next is
		// built.
		std::function<Control *()> make;
		// An empty string, not a null pointer, means none: the loop reads the first character.
		const char *getter; // bound getter of the child; empty: none bound
		// Run once the widget is placed in the tree, because some children exist only from then
		// on. It may do more than look up: the TextEdit row deletes the timer here and returns the
		// bar, so both are gone when act runs.
		std::function<Object *(Control *)> child;
		std::function<void(InnerChildTest *, Control *)> act;
		// Compared whole and in order. The AcceptDialog label row lists the same line twice, so
		// one report too few fails just like one too many; an empty list means act must report
		// nothing.
		std::vector<std::string> errors; // reported by act
	} rows[] = {
		{ "MenuButton popup, then a click", [] { return memnew(MenuButton); }, "get_popup", [](Control *c) { return static_cast<MenuButton *>(c)->get_popup(); },
				[](InnerChildTest *t, Control *) { t->click(20, 20); }, { "Parameter ' menu ' is null." } },
		{ "SpinBox field, then set_val", [] { return memnew(SpinBox); }, "get_line_edit", [](Control *c) { return static_cast<SpinBox *>(c)->get_line_edit(); },
				[](InnerChildTest *, Control *c) { c->call("set_val", 5); }, { "Parameter ' field ' is null." } },
		{ "AcceptDialog OK button, then popup_centered", [] { return memnew(AcceptDialog); }, "get_ok", [](Control *c) { return static_cast<AcceptDialog *>(c)->get_ok(); },
				[](InnerChildTest *, Control *c) { c->call("popup_centered", Size2(100, 50)); }, {} },
		{ "AcceptDialog label, then set_text", [] { return memnew(AcceptDialog); }, "get_label", [](Control *c) { return static_cast<AcceptDialog *>(c)->get_label(); },
				[](InnerChildTest *, Control *c) { c->call("set_text", "x"); c->call("get_text"); }, { "Parameter ' text ' is null.", "Parameter ' text ' is null." } },
		{ "AcceptDialog button row, then add_button", [] { return memnew(AcceptDialog); }, "", [](Control *c) { return inner_child_of_type<HBoxContainer>(c); },
				[](InnerChildTest *, Control *c) { EXPECT_EQ((Object *)c->call("add_button", "More"), nullptr); }, { "Parameter ' row ' is null." } },
		{ "GraphEdit layer, then a connection and a resize", [] { return memnew(GraphEdit); }, "", [](Control *c) { return inner_child_of_type<GraphEditFilter>(c); },
				[](InnerChildTest *t, Control *c) { c->call("connect_node", "A", 0, "B", 0); c->set_size(Size2(300, 200)); t->drawn(c); }, {} },
		{ "ColorPickerButton picker, then a click and set_color", [] { return memnew(ColorPickerButton); }, "", [](Control *c) { return static_cast<ColorPickerButton *>(c)->get_picker(); },
				[](InnerChildTest *t, Control *c) { t->click(20, 20); c->call("set_color", Color(1, 0, 0, 1)); },
				{ "Parameter ' chooser ' is null.", "Parameter ' chooser ' is null." } },
		{ "LineEditFileChooser dialog, then browse", [] { return memnew(LineEditFileChooser); }, "get_file_dialog", [](Control *c) { return static_cast<LineEditFileChooser *>(c)->get_file_dialog(); },
				[](InnerChildTest *, Control *c) { c->call("_browse"); }, { "Parameter ' chooser ' is null." } },
		{ "OptionButton menu, then items, a choice and a click", [] { return memnew(OptionButton); }, "", [](Control *c) { return inner_child_of_type<PopupMenu>(c); },
				[](InnerChildTest *t, Control *c) { c->call("add_item", "a", 1); c->call("select", 0); t->click(20, 20); EXPECT_EQ(c->call("get_item_count"), Variant(0)); },
				{ "Parameter ' menu ' is null.", "Parameter ' popup ' is null.", "Parameter ' menu ' is null.", "Parameter ' menu ' is null." } },
		{ "ScrollContainer bar, then a wheel, a draw and the scroll", [] { return memnew(ScrollContainer); }, "", [](Control *c) { return inner_child_of_type<VScrollBar>(c); },
				[](InnerChildTest *t, Control *c) { Control *big = memnew(Control); big->set_custom_minimum_size(Size2(500, 500)); c->add_child(big); t->flush(); t->wheel(20, 20); t->drawn(c); c->call("set_v_scroll", 5); c->call("get_v_scroll"); },
				{ "Parameter ' vbar ' is null.", "Parameter ' vbar ' is null." } },
		{ "RichTextLabel bar, then text, a wheel, a draw and a scroll", [] { return memnew(RichTextLabel); }, "", [](Control *c) { return inner_child_of_type<VScrollBar>(c); },
				[](InnerChildTest *t, Control *c) { c->call("add_text", "a\nb\nc\nd\ne\nf"); t->drawn(c); t->wheel(20, 20); Object::cast_to<RichTextLabel>(c)->scroll_to_line(1); },
				{ "Parameter ' bar ' is null." } },
		{ "Tree text editor, then an edit", [] { Tree *t = memnew(Tree); inner_child_fill_tree(t); return t; }, "", [](Control *c) { return inner_child_of_type<LineEdit>(c); },
				[](InnerChildTest *t, Control *c) { t->drawn(c); EXPECT_FALSE(Object::cast_to<Tree>(c)->edit_selected()); },
				{ "Parameter ' editor ' is null." } },
		{ "Tree scroll bar, then a draw, a wheel and an edit", [] { Tree *t = memnew(Tree); inner_child_fill_tree(t); return t; }, "", [](Control *c) { return inner_child_of_type<VScrollBar>(c); },
				[](InnerChildTest *t, Control *c) { t->drawn(c); t->wheel(20, 20); Object::cast_to<Tree>(c)->edit_selected(); c->call("get_scroll"); },
				{} },
		{ "Tree range slider, then a range edit", [] { Tree *t = memnew(Tree); inner_child_fill_tree(t); return t; }, "", [](Control *c) { return inner_child_of_type<HSlider>(c); },
				[](InnerChildTest *, Control *c) { Object::cast_to<Tree>(c)->get_root()->get_children()->get_next()->select(0); Object::cast_to<Tree>(c)->edit_selected(); },
				{ "Condition ' c.mode == TreeItem::CELL_MODE_RANGE && !slider ' is true. returned: false" } },
		{ "TextEdit bar and timer, then typing, a wheel, a draw and the scroll", [] { return memnew(TextEdit); }, "", [](Control *c) { Object *bar = inner_child_of_type<VScrollBar>(c); memdelete(Object::cast_to<Node>(inner_child_of_type<Timer>(c))); return bar; },
				[](InnerChildTest *t, Control *c) { c->call("set_text", "a\nb\nc\nd\ne\nf\ng\nh"); c->call("insert_text_at_cursor", "x"); t->drawn(c); t->wheel(20, 20); Object::cast_to<TextEdit>(c)->set_v_scroll(2); },
				{ "Parameter ' vbar ' is null." } },
		{ "PopupMenu timer, then a pointer over a submenu item", [] { PopupMenu *m = memnew(PopupMenu); m->add_submenu_item("sub", "s"); m->add_item("b"); return m; }, "", [](Control *c) { return inner_child_of_type<Timer>(c); },
				[](InnerChildTest *t, Control *c) { c->call("popup"); t->flush(); t->motion(15, 15); t->motion(16, 16); t->drawn(c); },
				{} },
		{ "ColorPicker slider, then a colour and a draw", [] { return memnew(ColorPicker); }, "", [](Control *c) { return inner_child_of_type<HSlider>(c); },
				[](InnerChildTest *t, Control *c) { c->call("set_color", Color(1, 0, 0, 1)); c->call("set_mode", 1); c->call("set_edit_alpha", true); t->drawn(c); EXPECT_EQ(c->call("get_color"), Variant(Color(1, 0, 0, 1))); },
				{} },
		{ "FileDialog listing, then a pop-up, a mode and the selection", [] { return memnew(FileDialog); }, "", [](Control *c) { return inner_child_of_type<Tree>(c); },
				[](InnerChildTest *t, Control *c) { c->call("popup_centered", Size2(300, 200)); t->flush(); c->call("set_mode", 0); c->call("get_current_file"); c->call("invalidate"); },
				{ "Parameter ' listing ' is null." } },
		// Every window root has these two, made as it enters the tree.
		{ "window root's tooltip timer, then a motion", [] { return memnew(Control); }, "", [](Control *c) { return inner_child_of_type<Timer>(c); },
				[](InnerChildTest *t, Control *) { t->motion(20, 20); t->motion(21, 20); }, {} },
		{ "window root's tooltip panel, then a tooltip shown", [] { Control *c = memnew(Control); c->set_tooltip("tip"); return c; }, "", [](Control *c) { return inner_child_of_type<Panel>(c); },
				[](InnerChildTest *t, Control *c) { t->motion(20, 20); c->call("_window_show_tooltip"); }, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// Covers x 10 to 110 and y 10 to 30, so the clicks and wheel turns at (20, 20) land inside
		// the widget. A row that moves or resizes it must keep that in mind.
		Control *widget = place(r.make(), Rect2(10, 10, 100, 20));
		Object *child = r.child(widget);
		// Fatal on purpose: script_free would call through the null pointer. It leaves the whole
		// test, so later rows don't run.
		ASSERT_NE(child, nullptr);
		script_free(child);
		// Work queued by the free is finished before the capture opens, so r.errors holds only
		// what act causes.
		flush();
		if (*r.getter) {
			// Also asked before the capture, so a report from the getter itself would not count
			// against the row.
			EXPECT_EQ((Object *)widget->call(r.getter), nullptr);
		}
		OutputCapture out;
		r.act(this, widget);
		// Inside the capture, so reports from work that act only queued are compared too.
		flush();
		EXPECT_EQ(out.errors(), r.errors);
		// The widget now goes with its child already missing. This comes after the comparison, so
		// what matters here is getting through the deletion, not what it prints.
		memdelete(widget);
		flush();
	}
}

// The editor's children leave one by one as it is deleted, its layer
// first (until a flush raises it); a graph node leaving after the layer
// used to raise the freed layer.
TEST_F(InnerChildTest, GraphEditWithANodeIsDeletedCleanly) {
	// Run both ways because the detached editor never enters a tree, so its children leave it
	// without leaving a tree as well.
	for (bool in_tree : { false, true }) {
		SCOPED_TRACE(in_tree ? "in the tree" : "detached");
		GraphEdit *ge = memnew(GraphEdit);
		if (in_tree)
			root()->add_child(ge);
		// No flush may come between this and the memdelete: it would raise the layer, which would
		// then no longer be the first child to leave.
		ge->add_child(memnew(GraphNode));
		OutputCapture out;
		memdelete(ge);
		// Runs whatever the deletion left queued while the capture is still open, so a late call
		// on a freed child would be reported here.
		flush();
		EXPECT_EQ(out.errors(), std::vector<std::string>());
	}
}

} // namespace
