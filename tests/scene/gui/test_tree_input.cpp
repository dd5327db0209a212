/*************************************************************************/
/*  test_tree_input.cpp                                                  */
/*************************************************************************/
// Tree input under the fixture's font: rows 18 px high (10 + 4 + 4), a
// "bg" box whose offset is (5, 2), 12 px of indentation; the root hidden,
// so row r starts at y 2 + 18 r. Arrow zones, selection, activation,
// check boxes, number arrows, cell buttons, the option menu, the text
// editor and the keys.

#include "widget_test_util.h"

#include "core/os/keyboard.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/tree.h"

namespace {

class TreeInputTest : public WidgetTest {
protected:
	Tree *t = nullptr;
	TreeItem *root = nullptr;
	std::vector<TreeItem *> rows;

	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("bg", "Tree", style("bg", 5, 2, 5, 2));
		theme->set_constant("vseparation", "Tree", 4);
		theme->set_constant("item_margin", "Tree", 12);
		theme->set_constant("hseparation", "Tree", 3);
		theme->set_constant("button_margin", "Tree", 2);
		theme->set_icon("checked", "Tree", tex(16, 10));
		t = place(memnew(Tree), Rect2(0, 0, 400, 200));
		t->set_hide_root(true);
		root = t->create_item();
		for (int i = 0; i < 14; i++) {
			rows.push_back(t->create_item(root));
			rows.back()->set_text(0, ("r" + std::to_string(i)).c_str());
		}
		for (const char *s : { "item_selected", "cell_selected", "item_activated", "item_edited" })
			sig->watch(t, s, 0);
		sig->watch(t, "item_collapsed", 1);
		flush();
	}

	static std::string s(const String &p_s) { return std::string(p_s.utf8().get_data()); }
	int row_y(int p_row, int p_dy = 9) const { return 2 + 18 * p_row + p_dy; }
	void click(int p_x, int p_y, bool p_double = false) {
		InputEvent ev;
		ev.type = InputEvent::MOUSE_BUTTON;
		ev.mouse_button.x = p_x;
		ev.mouse_button.y = p_y;
		ev.mouse_button.button_index = BUTTON_LEFT;
		ev.mouse_button.pressed = true;
		ev.mouse_button.doubleclick = p_double;
		tree->input_event(ev);
		ev.mouse_button.pressed = false;
		ev.mouse_button.doubleclick = false;
		tree->input_event(ev);
	}
	std::string selected() const {
		std::string out;
		for (TreeItem *it = t->get_next_selected(nullptr); it; it = t->get_next_selected(it))
			out += (out.empty() ? "" : ",") + s(it->get_text(0));
		return out;
	}
	std::string signals() {
		std::string out;
		for (const std::string &l : log)
			out += (out.empty() ? "" : " ") + l;
		log.clear();
		return out;
	}
};

TEST_F(TreeInputTest, ArrowZoneSelectionAndActivation) {
	TreeItem *child = t->create_item(rows[0]);
	child->set_text(0, "child");
	flush();
	log.clear();
	// The arrow zone: the first 12 px of the row.
	click(10, row_y(0));
	EXPECT_TRUE(rows[0]->is_collapsed());
	EXPECT_EQ(selected(), "");
	click(10, row_y(1)); // no children: nothing
	EXPECT_EQ(selected(), "");
	EXPECT_EQ(signals().rfind("item_collapsed(", 0), 0u);
	click(60, row_y(1));
	EXPECT_EQ(selected(), "r1");
	EXPECT_EQ(signals(), "cell_selected");
	click(60, row_y(1));
	EXPECT_EQ(signals(), "");
	click(60, row_y(2));
	click(60, row_y(2), true);
	EXPECT_EQ(selected(), "r2");
	EXPECT_EQ(signals(), "cell_selected item_activated");
}

TEST_F(TreeInputTest, RowModeSelectsEveryColumn) {
	t->set_columns(3);
	t->set_select_mode(Tree::SELECT_ROW);
	click(60, row_y(3));
	EXPECT_EQ(signals(), "item_selected item_selected item_selected");
	EXPECT_EQ(t->get_selected(), rows[3]);
	EXPECT_EQ(t->get_selected_column(), 0);
	click(60, row_y(3));
	EXPECT_EQ(signals(), "");
}

TEST_F(TreeInputTest, TextEditorOpensOnTheSecondClickAndWritesBack) {
	rows[1]->set_editable(0, true);
	LineEdit *le = t->get_text_editor();
	click(60, row_y(1));
	EXPECT_FALSE(le->is_visible());
	click(60, row_y(1));
	ASSERT_TRUE(le->is_visible());
	EXPECT_EQ(s(le->get_text()), "r1");
	EXPECT_TRUE(le->get_selection().enabled);
	EXPECT_EQ(le->get_selection().begin, 0);
	EXPECT_EQ(le->get_selection().end, 2);
	// At the cell, less the scroll offset.
	EXPECT_EQ(le->get_pos(), Point2(12, 18) - t->get_cache().offset);
	log.clear();
	le->set_text("renamed");
	key(KEY_RETURN);
	EXPECT_EQ(s(rows[1]->get_text(0)), "renamed");
	EXPECT_FALSE(le->is_visible());
	EXPECT_EQ(signals(), "item_edited");
}

// The item an open editor writes to is freed: what the editor then hands
// back goes nowhere, and the other rows keep what they hold.
TEST_F(TreeInputTest, ItemFreedWhileItsEditorIsOpen) {
	enum Editor {
		TEXT,
		VALUE,
		OPTIONS,
	};
	for (Editor editor : { TEXT, VALUE, OPTIONS }) {
		SCOPED_TRACE(editor);
		TreeItem *item = rows[1];
		item->set_editable(0, true);
		if (editor == TEXT) {
			click(60, row_y(1));
			click(60, row_y(1)); // the second click opens the editor
		} else {
			item->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
			item->set_range_config(0, 0, 10, 1);
			item->set_range(0, 5);
			if (editor == OPTIONS)
				item->set_text(0, "Low,Medium,High");
			item->select(0);
			ASSERT_TRUE(t->edit_selected());
		}
		LineEdit *le = t->get_text_editor();
		HSlider *slider = t->get_value_editor();
		PopupMenu *menu = t->get_popup_menu();
		ASSERT_EQ(le->is_visible(), editor != OPTIONS);
		ASSERT_EQ(slider->is_visible(), editor == VALUE);
		ASSERT_EQ(menu->is_visible(), editor == OPTIONS);
		log.clear();
		const std::string next = s(rows[2]->get_text(0));

		OutputCapture out;
		item->call("free");
		rows.erase(rows.begin() + 1);
		EXPECT_EQ(t->get_selected(), nullptr);
		if (editor == VALUE)
			slider->set_val(8);
		if (editor == OPTIONS) {
			menu->emit_signal("item_pressed", 2);
			menu->hide();
		} else {
			le->set_text("renamed");
			key(KEY_RETURN);
			EXPECT_FALSE(le->is_visible());
		}
		slider->hide();
		EXPECT_EQ(signals(), "");
		EXPECT_EQ(out.errors(), std::vector<std::string>());
		// The rows around the gap are untouched and still edit as before.
		EXPECT_EQ(s(rows[0]->get_text(0)), "r0");
		EXPECT_EQ(s(rows[1]->get_text(0)), next);
		rows[1]->set_editable(0, true);
		rows[1]->select(0);
		ASSERT_TRUE(t->edit_selected());
		le->set_text("kept");
		key(KEY_RETURN);
		EXPECT_EQ(s(rows[1]->get_text(0)), "kept");
		EXPECT_EQ(signals(), "cell_selected item_edited");
	}
}

TEST_F(TreeInputTest, CheckBoxesNumberArrowsButtonsAndOptions) {
	TreeItem *check = rows[0], *number = rows[1], *option = rows[2], *buttons = rows[3];
	check->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	check->set_editable(0, true);
	number->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	number->set_range_config(0, 0, 10, 1);
	number->set_range(0, 5);
	number->set_editable(0, true);
	option->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	option->set_text(0, "Low,Medium,High");
	option->set_editable(0, true);
	buttons->add_button(0, tex(8, 8), 42);
	buttons->add_button(0, tex(8, 8), 43);
	flush();
	sig->watch(t, "button_pressed", 3);
	log.clear();

	// Text of the check cell: selected, not toggled; its box: toggled.
	click(60, row_y(0));
	EXPECT_FALSE(check->is_checked(0));
	click(20, row_y(0));
	EXPECT_TRUE(check->is_checked(0));
	EXPECT_EQ(signals(), "cell_selected item_edited");

	// The right 9 px of the number cell: up in the upper half, down below.
	const int right = 5 + t->get_column_width(0) - 3;
	struct Step {
		int dy;
		double val;
	};
	const Step steps[] = { { 3, 6 }, { 14, 5 }, { 14, 4 }, { 3, 5 } };
	for (const Step &st : steps) {
		click(right, row_y(1, st.dy));
		EXPECT_EQ(number->get_range(0), st.val) << st.dy;
	}
	EXPECT_EQ(signals(), "cell_selected item_edited item_edited item_edited item_edited");
	number->set_range(0, 10);
	click(right, row_y(1, 3));
	EXPECT_EQ(number->get_range(0), 10);

	// The option menu below the row at the cell's width.
	click(60, row_y(2));
	PopupMenu *menu = t->get_popup_menu();
	ASSERT_TRUE(menu->is_visible());
	ASSERT_EQ(menu->get_item_count(), 3);
	EXPECT_EQ(s(menu->get_item_text(2)), "High");
	EXPECT_EQ(menu->get_pos(), Point2(12, 54) - t->get_cache().offset);
	log.clear();
	menu->emit_signal("item_pressed", 2);
	EXPECT_EQ(option->get_range(0), 2);
	EXPECT_EQ(signals(), "item_edited");
	menu->hide();

	// A press on the first button, released elsewhere: reported on release.
	const TreeItem *cursor = t->get_selected();
	// The buttons take the cell's right 8 + 2 + 8 px.
	const int first_button = 5 + 12 + (t->get_column_width(0) - 12) - 10 - 4;
	InputEvent ev;
	ev.type = InputEvent::MOUSE_BUTTON;
	ev.mouse_button.button_index = BUTTON_LEFT;
	ev.mouse_button.x = first_button;
	ev.mouse_button.y = row_y(3);
	ev.mouse_button.pressed = true;
	tree->input_event(ev);
	EXPECT_EQ(signals(), "");
	ev.mouse_button.pressed = false;
	ev.mouse_button.x = 300;
	ev.mouse_button.y = 150;
	tree->input_event(ev);
	const std::string pressed = signals();
	EXPECT_EQ(pressed.rfind("button_pressed(", 0), 0u) << pressed;
	EXPECT_NE(pressed.find(",0,42)"), std::string::npos) << pressed;
	EXPECT_EQ(t->get_pressed_button(), 0);
	EXPECT_EQ(t->get_selected(), cursor);
}

TEST_F(TreeInputTest, KeyTable) {
	rows[0]->set_selectable(0, false);
	rows[5]->set_editable(0, true);
	t->grab_focus();
	struct Case {
		uint32_t key;
		bool alt;
		const char *cursor;
		const char *signals;
		bool consumed;
	};
	const Case cases[] = {
		// No cursor yet: the first displayed row, past the unselectable r0.
		{ KEY_DOWN, false, "r1", "cell_selected", true },
		{ KEY_PAGEDOWN, false, "r11", "cell_selected", true },
		{ KEY_PAGEDOWN, false, "r13", "cell_selected", true },
		{ KEY_PAGEUP, false, "r3", "cell_selected", true },
		{ KEY_UP, false, "r2", "cell_selected", true },
		{ KEY_RETURN, false, "r2", "item_activated", true },
		{ KEY_SPACE, false, "r2", "", true },
		{ KEY_A, true, "r2", "", false },
		{ KEY_DOWN, false, "r3", "cell_selected", true },
	};
	for (const Case &c : cases) {
		InputEvent ev = key_event(c.key, true);
		ev.key.mod.alt = c.alt;
		tree->input_event(ev);
		EXPECT_EQ(selected(), c.cursor) << c.key;
		EXPECT_EQ(signals(), c.signals) << c.key;
		EXPECT_EQ(consumed(t), c.consumed) << c.key;
	}
	// Return on an editable cell opens the editor rather than activating.
	rows[5]->select(0);
	log.clear();
	key(KEY_RETURN);
	EXPECT_TRUE(t->get_text_editor()->is_visible());
	EXPECT_EQ(signals(), "");
}

TEST_F(TreeInputTest, EditSelectedFailures) {
	OutputCapture out;
	EXPECT_FALSE(t->edit_selected());
	EXPECT_NE(out.text().find("Condition ' !s ' is true. returned: false"), std::string::npos);
	rows[1]->select(0);
	EXPECT_FALSE(t->edit_selected()); // not editable
	rows[1]->set_cell_mode(0, TreeItem::CELL_MODE_ICON);
	rows[1]->set_editable(0, true);
	EXPECT_FALSE(t->edit_selected());
	t->text_editor_enter("x"); // nothing open for an icon cell
	EXPECT_NE(out.text().find("Method/Function Failed."), std::string::npos);
}

} // namespace
