/*************************************************************************/
/*  test_popup.cpp                                                       */
/*************************************************************************/
// Popup (the pop-up sequence and its order, the centred variants, the hide
// report, pop-ups refused by the modal stack, handlers that free the popup)
// and PopupPanel.

#include "widget_test_util.h"

#include "scene/gui/popup_panel.h"

namespace {

// Logs its own pop-up notifications and the _post_popup hook.
class LogPopup : public Popup {
	OBJ_TYPE(LogPopup, Popup);

protected:
	// The hook and the notification below write to the same ControlProbe log that the signal
	// watcher feeds, so one string shows how all three interleave. A null log means nothing is
	// recorded.
	void _post_popup() override {
		if (ControlProbe::log)
			ControlProbe::log->push_back("post_popup");
	}
	void _notification(int p_what) {
		if (!ControlProbe::log)
			return;
		if (p_what == NOTIFICATION_POST_POPUP)
			ControlProbe::log->push_back("POST_POPUP");
		if (p_what == NOTIFICATION_POPUP_HIDE)
			ControlProbe::log->push_back("POPUP_HIDE");
	}
};

// Places a 100 by 50 LogPopup at (10, 20) and watches both of its signals. The test bodies drain
// the log with take(), so a check covers just what happened since the previous take().
class PopupTest : public WidgetTest {
protected:
	LogPopup *pop = nullptr;
	void SetUp() override {
		WidgetTest::SetUp();
		pop = place(memnew(LogPopup), Rect2(10, 20, 100, 50));
		sig->watch(pop, "about_to_show", 0);
		sig->watch(pop, "popup_hide", 0);
	}
};

TEST_F(PopupTest, SequenceOrderAndHideReport) {
	pop->popup();
	EXPECT_EQ(take(), "about_to_show post_popup POST_POPUP");
	EXPECT_TRUE(pop->is_visible());
	// Popping up a shown popup hides it inside show_modal first.
	pop->popup();
	// about_to_show is emitted while the popup is still up. The hide report comes after it, and
	// the hook and notification of the second opening follow.
	EXPECT_EQ(take(), "about_to_show POPUP_HIDE popup_hide post_popup POST_POPUP");
	EXPECT_TRUE(pop->is_visible());
	pop->hide();
	// The second hide() finds the popup already hidden and must add no second report.
	pop->hide();
	EXPECT_EQ(take(), "POPUP_HIDE popup_hide");
	// Shown and hidden directly: no pop-up, no report.
	pop->show();
	pop->hide();
	EXPECT_EQ(take(), "");
}

// The viewport is 400 by 300, and the position is half of the remaining space with the fraction
// dropped. For 61 by 31 that is (400 - 61) / 2 = 169.5, so 169, and (300 - 31) / 2 = 134.5, so
// 134. A ratio scales the viewport first: 0.75 gives 300 by 225, placed at (50, 37).
TEST_F(PopupTest, CentredVariants) {
	struct Case {
		const char *name;
		int kind; // 0 centred, 1 ratio, 2 minsize
		Size2 arg;
		float ratio;
		Rect2 expected;
	} cases[] = {
		{ "zero keeps size", 0, Size2(), 0, Rect2(150, 125, 100, 50) },
		{ "given size", 0, Size2(61, 31), 0, Rect2(169, 134, 61, 31) },
		{ "ratio 1 fills", 1, Size2(), 1.0, Rect2(0, 0, 400, 300) },
		{ "ratio 0.75", 1, Size2(), 0.75, Rect2(50, 37, 300, 225) },
		{ "ratio 0.33", 1, Size2(), 0.33, Rect2(134, 100, 132, 99) },
		{ "minsize of no child", 2, Size2(40, 30), 0, Rect2(180, 135, 40, 30) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The variants resize the popup, so the size is put back for each row. The first row
		// depends on it, because a zero argument keeps the current size.
		pop->set_size(Size2(100, 50));
		if (c.kind == 0)
			pop->popup_centered(c.arg);
		else if (c.kind == 1)
			pop->popup_centered_ratio(c.ratio);
		else
			pop->popup_centered_minsize(c.arg);
		EXPECT_EQ(Rect2(pop->get_pos(), pop->get_size()), c.expected);
		pop->hide();
	}
}

// popup() moves a popup that sticks out back into the 400 by 300 viewport. At x 350 with width 100
// the right edge would be 450, so x becomes 300. For the 500 wide popup the right edge alone would
// ask for x -100, but the left edge has the last word and gives 0.
TEST_F(PopupTest, FixSizeKeepsInsideTheViewport) {
	struct Case {
		Rect2 at;
		Point2 expected;
	} cases[] = {
		{ Rect2(350, 280, 100, 50), Point2(300, 250) },
		{ Rect2(-20, -5, 100, 50), Point2(0, 0) },
		{ Rect2(30, 40, 500, 400), Point2(0, 0) }, // larger: left and top win
		{ Rect2(30, 40, 100, 50), Point2(30, 40) },
	};
	for (const Case &c : cases) {
		pop->set_pos(c.at.pos);
		pop->set_size(c.at.size);
		pop->popup();
		EXPECT_EQ(pop->get_pos(), c.expected) << c.at.pos.x;
		pop->hide();
	}
}

TEST_F(PopupTest, MinsizeAddsMarginsOfAnchoredSidesAndPrintsNothing) {
	ControlProbe *both = memnew(ControlProbe);
	both->min_size = Size2(30, 12);
	pop->add_child(both);
	// Left at BEGIN and right at END both hold the child off the popup's edges, so both margins
	// add to the width. In height it needs at most 12 + 4 = 16, less than the second child's 20.
	both->set_anchor_and_margin(MARGIN_LEFT, Control::ANCHOR_BEGIN, 10);
	both->set_anchor_and_margin(MARGIN_RIGHT, Control::ANCHOR_END, 10);
	both->set_anchor_and_margin(MARGIN_TOP, Control::ANCHOR_BEGIN, 4);
	both->set_anchor_and_margin(MARGIN_BOTTOM, Control::ANCHOR_BEGIN, 0);
	ControlProbe *ratio = memnew(ControlProbe);
	ratio->min_size = Size2(45, 20);
	pop->add_child(ratio);
	// RATIO and CENTER margins are no distance from an edge and must not be added. If they were,
	// the width would be 45 + 0.5 + 7 = 52.5 and beat the first child's 50.
	ratio->set_anchor_and_margin(MARGIN_LEFT, Control::ANCHOR_RATIO, 0.5);
	ratio->set_anchor_and_margin(MARGIN_RIGHT, Control::ANCHOR_CENTER, 7);
	ratio->set_anchor_and_margin(MARGIN_TOP, Control::ANCHOR_CENTER, 3);
	ratio->set_anchor_and_margin(MARGIN_BOTTOM, Control::ANCHOR_RATIO, 0.9);
	// A hidden child must not count, or the popup would grow to 300 by 200.
	ControlProbe *hidden = memnew(ControlProbe);
	hidden->min_size = Size2(300, 200);
	pop->add_child(hidden);
	hidden->hide();

	OutputCapture cap;
	// The argument acts as a lower bound, here smaller than what the children need. The capture
	// around the call shows that the mixed anchors cause no message.
	pop->popup_centered_minsize(Size2(5, 5));
	// Width: 30 + 10 + 10 from the first child; height: 20 from the second.
	EXPECT_EQ(pop->get_size(), Size2(50, 20));
	EXPECT_EQ(cap.text(), "");
}

TEST_F(PopupTest, RefusedPopupIsNeverReportedHidden) {
	LogPopup *outside = memnew(LogPopup);
	sig->watch(outside, "popup_hide", 0, "outside.popup_hide");
	{
		OutputCapture cap;
		// Outside the tree popup() stops at its first condition, so neither the hook nor the
		// notification runs.
		outside->popup();
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true." }));
	}
	EXPECT_EQ(take(), "");
	root()->add_child(outside);
	// A plain show() and hide() after the refusal must stay silent. A popup that had noted itself
	// as popped up before being refused would report popup_hide here.
	outside->show();
	outside->hide();
	EXPECT_EQ(take(), "");
	OutputCapture cap;
	outside->popup_centered();
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
	outside->hide();
	// about_to_show is missing because this test watches just popup_hide on this popup. The hide
	// report now appears, since this time the pop-up succeeded.
	EXPECT_EQ(take(), "post_popup POST_POPUP POPUP_HIDE outside.popup_hide");
}

// popup_centered() emits signals half way through its work, and a handler may delete the popup
// there. It must then return without touching its members. The cases cover the signal before the
// modal stack is asked and the one sent while a shown popup is hidden inside it.
TEST_F(PopupTest, HandlersThatFreeThePopup) {
	struct Case {
		const char *signal;
		bool shown_first;
	} cases[] = { { "about_to_show", false }, { "popup_hide", true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.signal);
		LogPopup *p = place(memnew(LogPopup), Rect2(0, 0, 20, 20));
		if (c.shown_first)
			p->popup();
		NodeFreer *freer = memnew(NodeFreer);
		freer->target = p;
		p->connect(c.signal, freer, "free0");
		// Drops the log of the first opening, so that the last check sees just the call that frees
		// the popup.
		take();
		p->popup_centered(Size2(30, 30));
		EXPECT_EQ(freer->target, nullptr);
		memdelete(freer);
		// POPUP_HIDE is notified before the popup_hide signal, so it is logged before the handler
		// deletes the popup. No post_popup may follow in either case.
		EXPECT_EQ(take(), c.shown_first ? "POPUP_HIDE" : "");
	}
}

TEST_F(PopupTest, ExclusiveSurvivesOutsideClickAndCancel) {
	GuiProbe *under = place(memnew(GuiProbe), Rect2(300, 200, 50, 50));
	under->tag = "under";
	InputMap *im = InputMap::get_singleton();
	// The input map is a singleton and may already hold the action, so it is added just when
	// absent.
	if (!im->has_action("ui_cancel"))
		im->add_action("ui_cancel");
	im->action_add_event("ui_cancel", key_event(KEY_ESCAPE, true));
	for (bool exclusive : { true, false }) {
		SCOPED_TRACE(exclusive);
		pop->set_exclusive(exclusive);
		pop->popup();
		take();
		key(KEY_ESCAPE);
		EXPECT_EQ(pop->is_visible(), exclusive);
		// Escape has closed the plain popup but not the exclusive one. Popping up again brings
		// both cases to the same shown state before the click.
		pop->popup();
		take();
		// The point lies inside the probe at (300, 200) and well outside the popup, which ends at
		// (110, 70).
		press(310, 210);
		EXPECT_EQ(pop->is_visible(), exclusive);
		// Swallowed by an exclusive popup; passed on once a plain one closed.
		EXPECT_EQ(take().find("under:") != std::string::npos, !exclusive);
		pop->hide();
	}
}

TEST_F(PopupTest, PanelDrawsAndFitsAChild) {
	theme->set_stylebox("panel", "PopupPanel", style("panel", 3, 4, 5, 6));
	PopupPanel *panel = place(memnew(PopupPanel), Rect2(10, 10, 80, 60));
	Control *child = memnew(Control);
	panel->add_child(child);
	panel->set_child_rect(child);
	// The child gets the panel less its style margins: origin (3, 4), width 80 - 3 - 5 = 72 and
	// height 60 - 4 - 6 = 50.
	EXPECT_EQ(Rect2(child->get_pos(), child->get_size()), Rect2(3, 4, 72, 50));
	panel->popup();
	EXPECT_EQ(drawn(panel), "panel@0,0,80,60");
	OutputCapture cap;
	panel->set_child_rect(nullptr);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Parameter ' p_child ' is null." }));
}

} // namespace
