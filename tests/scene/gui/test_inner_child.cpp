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
#include "scene/gui/panel.h"
#include "scene/gui/spin_box.h"

#include <functional>

namespace {

// The first child of p_node that is a T.
template <class T>
Object *inner_child_of_type(Node *p_node) {
	for (int i = 0; i < p_node->get_child_count(); i++)
		if (Object::cast_to<T>(p_node->get_child(i)))
			return p_node->get_child(i);
	return nullptr;
}

class InnerChildTest : public WidgetTest {
public:
	using WidgetTest::drawn;
	using WidgetTest::motion;
	// What a script does: obj.free().
	static void script_free(Object *p_object) {
		Variant::CallError ce;
		p_object->call("free", nullptr, 0, ce);
	}
	void click(int p_x, int p_y) {
		motion(p_x, p_y);
		press(p_x, p_y);
		release(p_x, p_y);
		flush();
	}
};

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
		std::function<Control *()> make;
		const char *getter; // bound getter of the child; empty: none bound
		std::function<Object *(Control *)> child;
		std::function<void(InnerChildTest *, Control *)> act;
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
		// Every window root has these two, made as it enters the tree.
		{ "window root's tooltip timer, then a motion", [] { return memnew(Control); }, "", [](Control *c) { return inner_child_of_type<Timer>(c); },
				[](InnerChildTest *t, Control *) { t->motion(20, 20); t->motion(21, 20); }, {} },
		{ "window root's tooltip panel, then a tooltip shown", [] { Control *c = memnew(Control); c->set_tooltip("tip"); return c; }, "", [](Control *c) { return inner_child_of_type<Panel>(c); },
				[](InnerChildTest *t, Control *c) { t->motion(20, 20); c->call("_window_show_tooltip"); }, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Control *widget = place(r.make(), Rect2(10, 10, 100, 20));
		Object *child = r.child(widget);
		ASSERT_NE(child, nullptr);
		script_free(child);
		flush();
		if (*r.getter) {
			EXPECT_EQ((Object *)widget->call(r.getter), nullptr);
		}
		OutputCapture out;
		r.act(this, widget);
		flush();
		EXPECT_EQ(out.errors(), r.errors);
		memdelete(widget);
		flush();
	}
}

// The editor's children leave one by one as it is deleted, its layer
// first (until a flush raises it); a graph node leaving after the layer
// used to raise the freed layer.
TEST_F(InnerChildTest, GraphEditWithANodeIsDeletedCleanly) {
	for (bool in_tree : { false, true }) {
		SCOPED_TRACE(in_tree ? "in the tree" : "detached");
		GraphEdit *ge = memnew(GraphEdit);
		if (in_tree)
			root()->add_child(ge);
		ge->add_child(memnew(GraphNode));
		OutputCapture out;
		memdelete(ge);
		flush();
		EXPECT_EQ(out.errors(), std::vector<std::string>());
	}
}

} // namespace
