/*************************************************************************/
/*  test_dialogs.cpp                                                     */
/*************************************************************************/
// WindowDialog (title-bar hit area and dragging), AcceptDialog (the button
// row, OK, cancel paths, custom actions, the Tab order and Return on each
// stop, Enter in a registered line edit, a handler that frees the dialog)
// and ConfirmationDialog.

#include "widget_test_util.h"

#include "scene/gui/dialogs.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/texture_button.h"

namespace {

// Logs the hooks with whether the dialog is still shown.
class LogDialog : public ConfirmationDialog {
	OBJ_TYPE(LogDialog, ConfirmationDialog);

protected:
	void rec(const std::string &p_what) {
		if (ControlProbe::log)
			ControlProbe::log->push_back(p_what + (is_visible() ? "+shown" : "+hidden"));
	}
	void ok_pressed() override { rec("ok_pressed"); }
	void cancel_pressed() override { rec("cancel_pressed"); }
	void custom_action(const String &p_action) override { rec("custom_action_hook"); }
};

class DialogTest : public WidgetTest {
protected:
	LogDialog *dlg = nullptr;
	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_constant("titlebar_height", "WindowDialog", 18);
		dlg = place(memnew(LogDialog), Rect2(50, 60, 200, 100));
		sig->watch(dlg, "confirmed", 0);
		sig->watch(dlg, "popup_hide", 0);
		sig->watch(dlg, "custom_action", 1);
		dlg->popup();
		take();
	}
	// The row's children: "|" for a spacer, else the button's text.
	std::string row() {
		std::string s;
		Node *hbc = dlg->get_ok()->get_parent();
		for (int i = 0; i < hbc->get_child_count(); i++) {
			Button *b = Object::cast_to<Button>(hbc->get_child(i));
			s += b ? std::string(b->get_text().utf8().get_data()) : std::string("|");
		}
		return s;
	}
};

TEST_F(DialogTest, TitleBarPressStartsADragAndKeepsTheDialog) {
	struct Case {
		int y; // global; the dialog's top is at 60
		bool stays;
	} cases[] = { { 43, true }, { 59, true }, { 41, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.y);
		if (!dlg->is_visible())
			dlg->popup();
		press(100, c.y);
		release(100, c.y);
		EXPECT_EQ(dlg->is_visible(), c.stays);
	}
	dlg->popup();
	press(100, 50);
	motion(130, 10, 1, 30, -40);
	EXPECT_EQ(dlg->get_pos(), Point2(80, 20));
	motion(140, 0, 1, 10, -100); // upwards only as far as the top edge
	EXPECT_EQ(dlg->get_pos(), Point2(90, 0));
	release(140, 0);
	motion(150, 0, 0, 10, 0);
	EXPECT_EQ(dlg->get_pos(), Point2(90, 0));
	// A press in the body starts nothing.
	press(150, 50);
	motion(160, 60, 1, 10, 10);
	EXPECT_EQ(dlg->get_pos(), Point2(90, 0));
}

TEST_F(DialogTest, ButtonRowAndCancelSide) {
	EXPECT_EQ(row(), "|Cancel|OK|");
	dlg->add_button("B", true, "");
	EXPECT_EQ(row(), "|Cancel|OK|B|");
	AcceptDialog::set_swap_ok_cancel(true);
	ConfirmationDialog *swapped = memnew(ConfirmationDialog);
	AcceptDialog::set_swap_ok_cancel(false);
	Button *named = swapped->add_cancel("Stop");
	EXPECT_EQ(swapped->get_cancel()->get_text(), "Cancel");
	EXPECT_EQ(named->get_text(), "Stop");
	std::string s;
	Node *hbc = swapped->get_ok()->get_parent();
	for (int i = 0; i < hbc->get_child_count(); i++) {
		Button *b = Object::cast_to<Button>(hbc->get_child(i));
		s += b ? std::string(b->get_text().utf8().get_data()) : std::string("|");
	}
	EXPECT_EQ(s, "|Stop|OK|Cancel|");
	EXPECT_EQ(swapped->get_title(), "Please Confirm...");
	memdelete(swapped);
}

TEST_F(DialogTest, OkCancelAndCustomPaths) {
	struct Case {
		const char *name;
		std::function<void(LogDialog *)> act;
		const char *log;
		bool shown_after;
	} cases[] = {
		{ "ok", [](LogDialog *d) { d->get_ok()->emit_signal("pressed"); }, "popup_hide ok_pressed+hidden confirmed", false },
		{ "ok kept", [](LogDialog *d) { d->set_hide_on_ok(false); d->get_ok()->emit_signal("pressed"); d->set_hide_on_ok(true); }, "ok_pressed+shown confirmed", true },
		{ "cancel", [](LogDialog *d) { d->get_cancel()->emit_signal("pressed"); }, "cancel_pressed+shown popup_hide", false },
		{ "close", [](LogDialog *d) { d->get_close_button()->emit_signal("pressed"); }, "cancel_pressed+shown popup_hide", false },
		{ "custom", [](LogDialog *d) { d->add_button("Act", false, "act")->emit_signal("pressed"); }, "custom_action(act) custom_action_hook+shown", true },
		{ "plain button", [](LogDialog *d) { d->add_button("Nothing")->emit_signal("pressed"); }, "", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if (!dlg->is_visible())
			dlg->popup();
		take();
		c.act(dlg);
		EXPECT_EQ(take(), c.log);
		EXPECT_EQ(dlg->is_visible(), c.shown_after);
	}
}

// Tab walks the dialog's controls in tree order, and the first of them is
// the title bar's close button: a texture button that takes focus like
// every button but, with no focused texture, shows none. Return there
// presses it, which cancels; kept to clicks, it leaves the Tab order.
TEST_F(DialogTest, TabReachesTheCloseButtonWhereReturnCancels) {
	Control *close = dlg->get_close_button();
	Control *ok = dlg->get_ok();
	auto focus_name = [this]() {
		Control *f = dlg->get_ok()->get_focus_owner();
		if (f == dlg->get_ok())
			return std::string("ok");
		if (f == dlg->get_cancel())
			return std::string("cancel");
		if (f == dlg->get_close_button())
			return std::string("close");
		return std::string(f ? "other" : "none");
	};
	ASSERT_TRUE(ok->has_focus()); // a pop-up focuses OK
	EXPECT_EQ(close->get_focus_mode(), Control::FOCUS_ALL);
	EXPECT_TRUE(Object::cast_to<TextureButton>(close)->get_focused_texture().is_null());

	struct Row {
		Control::FocusMode close_mode;
		const char *tabs; // the focus after each Tab from OK
	} rows[] = {
		{ Control::FOCUS_ALL, "close cancel ok close" },
		{ Control::FOCUS_CLICK, "cancel ok cancel ok" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.close_mode);
		close->set_focus_mode(row.close_mode);
		ok->grab_focus();
		std::string seen;
		for (int i = 0; i < 4; i++) {
			key(KEY_TAB);
			seen += (i ? " " : "") + focus_name();
		}
		EXPECT_EQ(seen, row.tabs);
	}

	close->set_focus_mode(Control::FOCUS_ALL);
	ok->grab_focus();
	key(KEY_TAB);
	ASSERT_TRUE(close->has_focus());
	take();
	key(KEY_RETURN);
	key(KEY_RETURN, false);
	EXPECT_EQ(take(), "cancel_pressed+shown popup_hide");
	EXPECT_FALSE(dlg->is_visible());
}

TEST_F(DialogTest, EnterInARegisteredLineEditAccepts) {
	LineEdit *edit = memnew(LineEdit);
	dlg->add_child(edit);
	dlg->register_text_enter(edit);
	edit->emit_signal("text_entered", String("x"));
	EXPECT_EQ(take(), "popup_hide ok_pressed+hidden confirmed");
	OutputCapture cap;
	dlg->register_text_enter(nullptr);
	Control stray;
	dlg->set_child_rect(&stray);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Parameter ' p_line_edit ' is null.", "Condition ' p_child->get_parent()!=this ' is true." }));
}

TEST_F(DialogTest, ChildRectReadsTheCurrentMargins) {
	theme->set_constant("margin", "Dialogs", 5);
	theme->set_constant("button_margin", "Dialogs", 20);
	Control *c = memnew(Control);
	dlg->add_child(c);
	dlg->set_child_rect(c);
	EXPECT_EQ(Rect2(c->get_pos(), c->get_size()), Rect2(5, 5, 190, 65));
}

TEST_F(DialogTest, HandlerThatFreesTheDialogOnHide) {
	NodeFreer *freer = memnew(NodeFreer);
	freer->target = dlg;
	dlg->connect("popup_hide", freer, "free0");
	dlg->get_ok()->emit_signal("pressed");
	EXPECT_EQ(freer->target, nullptr);
	EXPECT_EQ(take(), "popup_hide");
	memdelete(freer);
}

} // namespace
