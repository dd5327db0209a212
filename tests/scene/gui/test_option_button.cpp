/*************************************************************************/
/*  test_option_button.cpp                                               */
/*************************************************************************/
// PopupMenu as the drop-down buttons use it, MenuButton (opening on the
// press, the ignored release, accelerators) and OptionButton (selection
// rules, a selection kept valid and shown through every list change, the
// stored items, the arrow).

#include "widget_test_util.h"

#include "core/os/keyboard.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/option_button.h"

namespace {

// Menu: panel margins 2, rows 10 high with 2 between: row i spans local y
// 2 + 12 i .. 12 + 12 i (the gap above a row counts as the row).
class DropDownTest : public WidgetTest {
protected:
	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("panel", "PopupMenu", style("panel", 2, 2, 2, 2));
		theme->set_constant("vseparation", "PopupMenu", 2);
		theme->set_constant("hseparation", "PopupMenu", 3);
		theme->set_icon("checked", "PopupMenu", tex(8, 8));
		theme->set_icon("unchecked", "PopupMenu", tex(8, 8));
	}
	std::string str(const String &p_s) { return std::string(p_s.utf8().get_data()); }
};

TEST_F(DropDownTest, PopupMenuItemsIdsAndStoredForm) {
	PopupMenu *m = place(memnew(PopupMenu), Rect2(0, 0, 10, 10));
	m->add_item("a");
	m->add_item("b", 10);
	m->add_separator();
	m->add_check_item("c", -1, KEY_MASK_CTRL | KEY_S);
	EXPECT_EQ(m->get_item_ID(0), 0);
	EXPECT_EQ(m->get_item_ID(1), 10);
	EXPECT_EQ(m->get_item_ID(2), -1);
	EXPECT_EQ(m->get_item_ID(3), 1);
	EXPECT_EQ(m->find_item_by_accelerator(KEY_MASK_CTRL | KEY_S), 3);
	EXPECT_EQ(m->find_item_by_accelerator(KEY_MASK_ALT | KEY_S), -1);
	// Width: check 8 + 3 + text 6, plus the accelerator column.
	int accel_w = 2 * 3 + (int)font->get_string_size(keycode_get_string(KEY_MASK_CTRL | KEY_S)).width;
	EXPECT_EQ(m->get_minimum_size(), Size2(4 + 17 + accel_w, 4 + 10 * 4 + 2 * 3));

	Array stored = m->get("items");
	EXPECT_EQ(stored.size(), 40);
	PopupMenu *copy = place(memnew(PopupMenu), Rect2(0, 0, 10, 10));
	copy->set("items", stored);
	ASSERT_EQ(copy->get_item_count(), 4);
	EXPECT_TRUE(copy->is_item_separator(2));
	EXPECT_EQ(copy->get_item_ID(2), -1);
	EXPECT_EQ(copy->get_item_accelerator(3), KEY_MASK_CTRL | KEY_S);
	EXPECT_TRUE(copy->is_item_checkable(3));

	OutputCapture cap;
	Array bad;
	bad.resize(15);
	copy->set("items", bad);
	copy->activate_item(2);
	copy->activate_item(9);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_items.size() % 10 ' is true.", "Condition ' items[p_item].separator ' is true.", "Index p_item out of size (items.size())." }));
	EXPECT_EQ(copy->get_item_count(), 4);
	m->clear();
	m->add_item("x");
	EXPECT_EQ(m->get_item_ID(0), 0);
}

TEST_F(DropDownTest, PopupMenuKeysAndHideReport) {
	PopupMenu *m = place(memnew(PopupMenu), Rect2(0, 0, 80, 60));
	m->add_item("a", 1);
	m->add_separator();
	m->add_item("b", 2);
	m->add_item("c", 3);
	m->set_item_disabled(3, true);
	sig->watch(m, "item_pressed", 1);
	sig->watch(m, "popup_hide", 0);
	m->popup();
	EXPECT_TRUE(m->is_visible());
	EXPECT_TRUE(m->has_focus());
	key(KEY_RETURN); // no highlight yet
	key(KEY_UP);
	EXPECT_EQ(take(), "");
	key(KEY_DOWN); // to "a"
	key(KEY_DOWN); // over the separator to "b"
	key(KEY_DOWN); // "c" is disabled: stays on "b"
	key(KEY_RETURN);
	EXPECT_EQ(take(), "item_pressed(2) popup_hide");
	EXPECT_FALSE(m->is_visible());
	// Hidden by hand after a pop-up: reported once.
	m->popup();
	m->hide();
	m->hide();
	EXPECT_EQ(take(), "popup_hide");
}

class MenuButtonTest : public DropDownTest {
protected:
	MenuButton *mb = nullptr;
	PopupMenu *menu = nullptr;
	void SetUp() override {
		DropDownTest::SetUp();
		mb = place(memnew(MenuButton), Rect2(20, 30, 60, 20));
		menu = mb->get_popup();
		menu->add_item("open", 5);
		menu->add_item("save", 6, KEY_MASK_CTRL | KEY_S);
		menu->add_item("gone", 7, KEY_F1);
		menu->set_item_disabled(2, true);
		sig->watch(mb, "about_to_show", 0, "button.about_to_show");
		sig->watch(menu, "about_to_show", 0, "menu.about_to_show");
		sig->watch(menu, "item_pressed", 1);
	}
	void key_with(uint32_t p_scancode, bool p_ctrl, bool p_echo = false) {
		InputEvent ev;
		ev.type = InputEvent::KEY;
		ev.key.scancode = p_scancode;
		ev.key.pressed = true;
		ev.key.echo = p_echo;
		ev.key.mod.control = p_ctrl;
		tree->input_event(ev);
	}
};

TEST_F(MenuButtonTest, OpensOnThePressBelowTheButton) {
	EXPECT_EQ(mb->get_focus_mode(), Control::FOCUS_NONE);
	EXPECT_TRUE(mb->is_flat());
	motion(30, 40);
	press(30, 40);
	EXPECT_TRUE(menu->is_visible());
	EXPECT_EQ(take(), "button.about_to_show menu.about_to_show");
	EXPECT_EQ(menu->get_global_pos(), Point2(20, 50));
	// As wide as the button, or as its items need (the accelerator column).
	EXPECT_GT(menu->get_minimum_size().width, 60);
	EXPECT_EQ(menu->get_size(), Size2(menu->get_minimum_size().width, 4 + 30 + 4));
	flush();
	// Released in place: the menu stays open and nothing fires.
	release(30, 40);
	EXPECT_TRUE(menu->is_visible());
	EXPECT_EQ(take(), "");
}

TEST_F(MenuButtonTest, DragOntoAnItemAndReleaseChoosesIt) {
	motion(30, 40);
	press(30, 40);
	flush();
	// Three right and three back: no travel counts.
	motion(33, 40, 1, 3, 0);
	motion(30, 40, 1, -3, 0);
	motion(30, 65, 1, 0, 25); // row 1 of the menu (local y 15)
	release(30, 65);
	EXPECT_EQ(take(), "button.about_to_show menu.about_to_show item_pressed(6)");
	EXPECT_FALSE(menu->is_visible());
}

TEST_F(MenuButtonTest, AcceleratorsFireWhileClosedUnlessBlocked) {
	key_with(KEY_S, true);
	EXPECT_EQ(take(), "item_pressed(6)");
	key_with(KEY_S, true, true); // an echo counts too
	EXPECT_EQ(take(), "item_pressed(6)");
	key_with(KEY_S, false);
	key_with(KEY_F1, false); // disabled item
	EXPECT_EQ(take(), "");
	mb->set_disabled(true);
	key_with(KEY_S, true);
	mb->set_disabled(false);
	mb->hide();
	key_with(KEY_S, true);
	EXPECT_EQ(take(), "");

	// Copying the items reproduces the menu.
	MenuButton *other = place(memnew(MenuButton), Rect2(100, 30, 60, 20));
	other->set("items", mb->get("items"));
	EXPECT_EQ(other->get_popup()->get_item_count(), 3);
	EXPECT_EQ(other->get_popup()->get_item_accelerator(1), KEY_MASK_CTRL | KEY_S);
}

class OptionButtonTest : public DropDownTest {
protected:
	OptionButton *ob = nullptr;
	Ref<ImageTexture> icons[3];
	void SetUp() override {
		DropDownTest::SetUp();
		theme->set_icon("arrow", "OptionButton", tex(7, 30));
		theme->set_constant("arrow_margin", "OptionButton", 2);
		ob = place(memnew(OptionButton), Rect2(20, 30, 80, 20));
		sig->watch(ob, "item_selected", 1);
		for (int i = 0; i < 3; i++)
			icons[i] = tex(4 + i, 4);
	}
	void TearDown() override {
		for (Ref<ImageTexture> &icon : icons)
			icon = Ref<ImageTexture>();
		DropDownTest::TearDown();
	}
	// The list: the button's popup child.
	PopupMenu *menu() {
		for (int i = 0; i < ob->get_child_count(); i++)
			if (PopupMenu *m = Object::cast_to<PopupMenu>(ob->get_child(i)))
				return m;
		return nullptr;
	}
	// "zero", "one", "two" with icons, the IDs 10, 11, 12.
	void fill() {
		const char *names[] = { "zero", "one", "two" };
		for (int i = 0; i < 3; i++)
			ob->add_icon_item(icons[i], names[i], 10 + i);
	}
	// What the button shows: "<text>/<icon width or ->" and the selection.
	std::string shown() {
		Ref<Texture> icon = ob->get_icon();
		return str(ob->get_text()) + "/" + (icon.is_valid() ? std::to_string(icon->get_width()) : "-") + " #" + std::to_string(ob->get_selected());
	}
};

TEST_F(OptionButtonTest, SelectionRules) {
	EXPECT_EQ(ob->get_selected(), -1);
	EXPECT_EQ(ob->get_selected_ID(), 0);
	EXPECT_EQ(ob->get_selected_metadata().get_type(), Variant::NIL);
	fill();
	EXPECT_EQ(shown(), "zero/4 #0");
	ob->select(2);
	EXPECT_EQ(shown(), "two/6 #2");
	EXPECT_EQ(take(), "");
	EXPECT_TRUE(menu()->is_item_checked(2));
	EXPECT_FALSE(menu()->is_item_checked(0));

	// A choice in the menu emits the index; the same choice again nothing.
	menu()->activate_item(1);
	EXPECT_EQ(take(), "item_selected(1)");
	menu()->activate_item(1);
	EXPECT_EQ(take(), "");
	ob->set_item_ID(2, 11);
	menu()->activate_item(2);
	EXPECT_EQ(shown(), "one/5 #1");

	OutputCapture cap;
	ob->select(3);
	ob->_selected(99);
	ob->set("selected", 7);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_idx out of size (popup->get_item_count()).", "Condition ' selid==-1 ' is true." }));
	EXPECT_EQ(ob->get_selected(), 1);

	// A list that starts with a separator has no selection.
	ob->clear();
	ob->add_separator();
	ob->add_item("a");
	EXPECT_EQ(ob->get_selected(), -1);
}

// After a change of the list the button shows the selected item, and the
// selection names an item of the list.
TEST_F(OptionButtonTest, SelectionStaysValidAndShownThroughListChanges) {
	struct Row {
		const char *what;
		int select;
		const char *expected;
	} rows[] = {
		{ "remove selected last", 2, "one/5 #1" },
		{ "remove selected middle", 1, "two/6 #1" },
		{ "remove before selected", 2, "two/6 #1" },
		{ "remove after selected", 0, "zero/4 #0" },
		{ "clear", 1, "/- #-1" },
		{ "rename selected", 1, "uno/5 #1" },
		{ "new icon on selected", 1, "one/9 #1" },
		{ "restore items", 2, "zero/4 #0" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		ob->clear();
		fill();
		ob->select(r.select);
		std::string w = r.what;
		if (w == "remove selected last")
			ob->remove_item(2);
		else if (w == "remove selected middle")
			ob->remove_item(1);
		else if (w == "remove before selected")
			ob->remove_item(0);
		else if (w == "remove after selected")
			ob->remove_item(2);
		else if (w == "clear")
			ob->clear();
		else if (w == "rename selected")
			ob->set_item_text(1, "uno");
		else if (w == "new icon on selected")
			ob->set_item_icon(1, tex(9, 9));
		else
			ob->set("items", ob->get("items"));
		EXPECT_EQ(shown(), r.expected);
		int sel = ob->get_selected();
		EXPECT_LT(sel, ob->get_item_count());
		for (int i = 0; i < ob->get_item_count(); i++)
			EXPECT_EQ(menu()->is_item_checked(i), i == sel) << i;
	}
	// Removing every item leaves no selection.
	ob->clear();
	fill();
	for (int i = 0; i < 3; i++)
		ob->remove_item(0);
	EXPECT_EQ(shown(), "/- #-1");
	EXPECT_EQ(take(), "");
}

TEST_F(OptionButtonTest, StoredItemsAndBadArrays) {
	fill();
	ob->set_item_disabled(1, true);
	ob->set_item_metadata(2, "meta");
	Array items = ob->get("items");
	ASSERT_EQ(items.size(), 15);
	OptionButton *copy = place(memnew(OptionButton), Rect2(0, 0, 80, 20));
	copy->set("items", items);
	EXPECT_EQ(copy->get_item_count(), 3);
	EXPECT_TRUE(copy->is_item_disabled(1));
	EXPECT_EQ(copy->get_item_ID(2), 12);
	EXPECT_EQ(str(copy->get_item_metadata(2)), "meta");

	OutputCapture cap;
	Array bad;
	bad.resize(7);
	copy->set("items", bad);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_items.size() % 5 ' is true." }));
	EXPECT_EQ(copy->get_item_count(), 3);
}

TEST_F(OptionButtonTest, ArrowAndMenuPlacement) {
	fill();
	Size2 button_min = ob->Button::get_minimum_size();
	EXPECT_EQ(ob->get_minimum_size(), button_min + Size2(7, 0));
	// Lower than the arrow: a positive offset of half the difference.
	EXPECT_EQ(drawn(ob).substr(0, 13), "tex4x4@0,8 te");
	std::string d = drawn(ob);
	EXPECT_NE(d.find("tex7x30@71,5"), std::string::npos) << d;

	motion(30, 40);
	press(30, 40);
	EXPECT_FALSE(menu()->is_visible());
	release(30, 40);
	EXPECT_TRUE(menu()->is_visible());
	EXPECT_EQ(menu()->get_global_pos(), Point2(20, 50));
	// Choosing in the open menu.
	motion(30, 70);
	press(30, 70);
	release(30, 70);
	EXPECT_EQ(take(), "item_selected(1)");
	EXPECT_FALSE(menu()->is_visible());
}

} // namespace
