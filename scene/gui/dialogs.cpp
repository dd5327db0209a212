/*************************************************************************/
/*  dialogs.cpp                                                          */
/*************************************************************************/
// The window, popup, accept and confirmation dialogs.
#include "scene/gui/dialogs.h"

#include "core/object_type_db.h"
#include "scene/gui/line_edit.h"

// ---- WindowDialog --------------------------------------------------------------

WindowDialog::WindowDialog() {
	// The dialog keeps the button only as a child. Other methods fetch it through
	// close_button.get() and test the result, since it may be null by then.
	TextureButton *close = memnew(TextureButton);
	close_button = close;
	add_child(close);
	close->connect("pressed", this, "_closed");
}

// Reached from the close button and from the buttons made by add_cancel(). The hook runs first,
// while the dialog is still shown, and may lead to the dialog being freed, so hide() is called
// only if no deletion is pending.
void WindowDialog::_closed() {
	CallLock lock(this);
	_close_pressed();
	if (!is_deletion_pending())
		hide();
}

// A popup may have been hidden in mid-drag without seeing the button release. Clearing the flag
// keeps the next popup from following the mouse at once.
void WindowDialog::_post_popup() {
	dragging = false;
}

// The title bar lies at negative y, outside the control's own rectangle. With a bar of 24 and a
// size of 200 by 100, the tested area starts at y -24 and is 124 high, so a point at y -10 counts
// as inside.
bool WindowDialog::has_point(const Point2 &p_point) const {
	Rect2 r(Point2(), get_size());
	int bar = get_constant("titlebar_height", "WindowDialog");
	r.pos.y -= bar;
	r.size.y += bar;
	return r.has_point(p_point);
}

void WindowDialog::_input_event(const InputEvent &p_event) {
	if (p_event.type == InputEvent::MOUSE_BUTTON && p_event.mouse_button.button_index == BUTTON_LEFT) {
		const InputEventMouseButton &b = p_event.mouse_button;
		// Only a press above the top edge starts a drag, as the contents begin at y 0. The release
		// is accepted at any position, because the pointer may have moved by then.
		if (b.pressed && b.y < 0)
			dragging = true;
		else if (dragging && !b.pressed)
			dragging = false;
	}
	if (p_event.type == InputEvent::MOUSE_MOTION && dragging) {
		const InputEventMouseMotion &m = p_event.mouse_motion;
		// Motion is added as a step relative to the last event, so no grab offset has to be
		// remembered.
		Point2 pos = get_pos() + Point2(m.relative_x, m.relative_y);
		// Keeps the dialog's top edge from going above 0: at y 5, a motion of -8 gives -3, which
		// becomes 0. The other three sides have no limit here.
		if (pos.y < 0)
			pos.y = 0;
		set_pos(pos);
	}
}

void WindowDialog::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		// Icons and offsets come from the theme, so they are read on entering the tree and again
		// at each theme change, not in the constructor.
		case NOTIFICATION_THEME_CHANGED: {
			TextureButton *close = close_button.get();
			if (!close)
				break;
			close->set_normal_texture(get_icon("close", "WindowDialog"));
			close->set_pressed_texture(get_icon("close", "WindowDialog"));
			close->set_hover_texture(get_icon("close_hilite", "WindowDialog"));
			// With the left side anchored to the end, the horizontal offset counts inwards from
			// the right edge and the button follows a resize. The vertical offset is negated to
			// lift the button into the title bar: 22 and 20 put it 22 from the right edge and 20
			// above the top.
			close->set_anchor(MARGIN_LEFT, ANCHOR_END);
			close->set_begin(Point2(get_constant("close_h_ofs", "WindowDialog"), -get_constant("close_v_ofs", "WindowDialog")));
		} break;
		case NOTIFICATION_DRAW: {
			Size2 size = get_size();
			Ref<StyleBox> panel = get_stylebox("panel", "WindowDialog");
			draw_style_box(panel, Rect2(Point2(), size));
			int title_height = get_constant("title_height", "WindowDialog");
			Color title_color = get_color("title_color", "WindowDialog");
			Ref<Font> font = get_font("title_font", "WindowDialog");
			// Without a font the panel is still drawn and only the title is left out.
			if (font.is_null())
				break;
			// Centres the title: in a dialog 300 wide, a title 100 wide starts at x 100. A title
			// wider than the dialog gives a negative x.
			int x = (int)((size.x - font->get_string_size(title).x) / 2);
			// draw_string() takes the baseline, so the ascent is added to the top of the title
			// area. With a height of 20 and an ascent of 14 the baseline is at -6, above the
			// panel.
			float y = -title_height + font->get_ascent();
			int clip = (int)(size.x - panel->get_minimum_size().x);
			draw_string(font, Point2(x, y), title, title_color, clip);
		} break;
		default:
			break;
	}
}

void WindowDialog::set_title(const String &p_title) {
	// The translation is what gets stored, so get_title() returns the translated text, not the
	// argument.
	title = XL_MESSAGE(p_title);
	update();
}

String WindowDialog::get_title() const { return title; }
TextureButton *WindowDialog::get_close_button() { return close_button.get(); }

void WindowDialog::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &WindowDialog::_input_event);
	ObjectTypeDB::bind_method("set_title", &WindowDialog::set_title);
	ObjectTypeDB::bind_method("get_title", &WindowDialog::get_title);
	ObjectTypeDB::bind_method("_closed", &WindowDialog::_closed);
	ObjectTypeDB::bind_method("get_close_button:TextureButton", &WindowDialog::get_close_button);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::STRING, "window/title", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_title", "get_title");
}

// ---- PopupDialog ----------------------------------------------------------------

void PopupDialog::_notification(int p_what) {
	// Borrows the panel style of PopupMenu, so a theme that changes that style changes this dialog
	// too.
	if (p_what == NOTIFICATION_DRAW)
		draw_style_box(get_stylebox("panel", "PopupMenu"), Rect2(Point2(), get_size()));
}

// ---- AcceptDialog ---------------------------------------------------------------

AcceptDialog::AcceptDialog() {
	// Read before the dialog is in a tree: the default theme's values.
	int margin = get_constant("margin", "Dialogs");
	// Both values are fixed into the layout below; a later theme change does not move the label or
	// the button row.
	int button_margin = get_constant("button_margin", "Dialogs");

	Label *text = memnew(Label);
	label = text;
	text->set_anchor(MARGIN_RIGHT, ANCHOR_END);
	text->set_anchor(MARGIN_BOTTOM, ANCHOR_END);
	text->set_begin(Point2(margin, margin));
	// With end anchors these are distances from the right and bottom edges. For a button_margin of
	// 32 the label stops 42 above the bottom while the row starts at 32, leaving a gap of 10.
	text->set_end(Point2(margin, button_margin + 10));
	add_child(text);

	HBoxContainer *row = memnew(HBoxContainer);
	hbc = row;
	row->set_area_as_parent_rect(margin);
	row->set_anchor_and_margin(MARGIN_TOP, ANCHOR_END, button_margin);
	add_child(row);
	// A spacer on each side of OK centres it. add_button() relies on this pattern and adds one
	// spacer with each new button to keep the spacing even.
	row->add_spacer(false);
	Button *ok_button = memnew(Button);
	ok = ok_button;
	ok_button->set_text("OK");
	row->add_child(ok_button);
	row->add_spacer(false);
	ok_button->connect("pressed", this, "_ok");

	set_as_toplevel(true);
	// The default: OK hides the dialog before "confirmed" is emitted. FileDialog turns this off,
	// since it must check the choice first.
	hide_on_ok = true;
	set_title("Alert!");
}

// A handler of "popup_hide" (from the hide) or of "confirmed" may free the
// dialog: each step after one checks that it is still wanted.
void AcceptDialog::_ok_pressed() {
	CallLock lock(this);
	if (hide_on_ok) {
		hide();
		if (is_deletion_pending())
			return;
	}
	// The subclass hook runs before the signal, so a subclass has done its part by the time
	// outside handlers of "confirmed" run.
	ok_pressed();
	if (is_deletion_pending())
		return;
	emit_signal("confirmed");
}

void AcceptDialog::_builtin_text_entered(const String &p_text) {
	_ok_pressed();
}

void AcceptDialog::_post_popup() {
	WindowDialog::_post_popup();
	// Gives OK the focus, so that the keyboard can accept the dialog at once. Code that wants the
	// focus elsewhere has to take it after the popup.
	Button *ok_button = ok.get();
	if (ok_button)
		ok_button->grab_focus();
}

// WindowDialog::_closed() calls this, so the close button and Cancel both end in cancel_pressed()
// and then in hide().
void AcceptDialog::_close_pressed() {
	cancel_pressed();
}

void AcceptDialog::_notification(int p_what) {
	// Dismissing the modal popup counts as cancelling too, though it does not pass through
	// _closed().
	if (p_what == NOTIFICATION_MODAL_CLOSE)
		cancel_pressed();
}

// Receives the action string bound in add_button(). The signal goes out before the hook, the
// reverse of _ok_pressed(), and the hook is skipped if a handler freed the dialog.
void AcceptDialog::_custom_action(const String &p_action) {
	CallLock lock(this);
	emit_signal("custom_action", p_action);
	if (!is_deletion_pending())
		custom_action(p_action);
}

void AcceptDialog::set_hide_on_ok(bool p_hide) { hide_on_ok = p_hide; }
bool AcceptDialog::get_hide_on_ok() const { return hide_on_ok; }

void AcceptDialog::set_text(const String &p_text) {
	Label *text = label.get();
	ERR_FAIL_NULL(text);
	text->set_text(p_text);
}

String AcceptDialog::get_text() const {
	Label *text = label.get();
	ERR_FAIL_NULL_V(text, String());
	return text->get_text();
}

// The flag is static and is read when add_cancel() runs, so buttons already placed do not move.
void AcceptDialog::set_swap_ok_cancel(bool p_swap) { swap_ok_cancel = p_swap; }

Button *AcceptDialog::add_button(const String &p_text, bool p_right, const String &p_action) {
	HBoxContainer *row = hbc.get();
	ERR_FAIL_NULL_V(row, __null);
	Button *button = memnew(Button);
	button->set_text(p_text);
	row->add_child(button);
	// From spacer, OK, spacer, a right button gives spacer, OK, spacer, button, spacer. A left one
	// is moved to the front and then gets a spacer before it: spacer, button, spacer, OK, spacer.
	if (p_right) {
		row->add_spacer(false);
	} else {
		row->move_child(button, 0);
		row->add_spacer(true);
	}
	// With an empty action nothing is connected here, and the caller connects the returned button
	// itself, as add_cancel() does.
	if (p_action != "")
		button->connect("pressed", this, "_custom_action", varray(p_action));
	return button;
}

Button *AcceptDialog::add_cancel(const String &p_name) {
	String text = p_name == "" ? "Cancel" : p_name;
	// The empty action keeps Cancel from reporting "custom_action"; the press goes to _closed()
	// instead.
	Button *button = add_button(text, swap_ok_cancel, "");
	ERR_FAIL_NULL_V(button, __null);
	button->connect("pressed", this, "_closed");
	return button;
}

void AcceptDialog::register_text_enter(Node *p_line_edit) {
	ERR_FAIL_NULL(p_line_edit);
	p_line_edit->connect("text_entered", this, "_builtin_text_entered");
}

void AcceptDialog::set_child_rect(Control *p_child) {
	ERR_FAIL_NULL(p_child);
	// The rectangle is set relative to the parent, so the control must already be a direct child:
	// call add_child() first.
	ERR_FAIL_COND(p_child->get_parent()!=this); // spacing kept: it is the reported text
	p_child->set_area_as_parent_rect(get_constant("margin", "Dialogs"));
	// Replaces the bottom margin just set, so that the child ends where the label does, 10 above
	// the button row.
	p_child->set_margin(MARGIN_BOTTOM, get_constant("button_margin", "Dialogs") + 10);
}

void AcceptDialog::_bind_methods() {
	// Signals are connected by name, so the bound names must match the strings passed to
	// connect(): "_ok" here stands for _ok_pressed().
	ObjectTypeDB::bind_method("_ok", &AcceptDialog::_ok_pressed);
	ObjectTypeDB::bind_method("get_ok", &AcceptDialog::get_ok);
	ObjectTypeDB::bind_method("get_label", &AcceptDialog::get_label);
	ObjectTypeDB::bind_method("set_hide_on_ok", &AcceptDialog::set_hide_on_ok);
	ObjectTypeDB::bind_method("get_hide_on_ok", &AcceptDialog::get_hide_on_ok);
	ObjectTypeDB::bind_method("add_button:Button", &AcceptDialog::add_button, Variant(false), Variant(""));
	ObjectTypeDB::bind_method("add_cancel:Button", &AcceptDialog::add_cancel);
	ObjectTypeDB::bind_method("_builtin_text_entered", &AcceptDialog::_builtin_text_entered);
	ObjectTypeDB::bind_method("register_text_enter:LineEdit", &AcceptDialog::register_text_enter);
	ObjectTypeDB::bind_method("_custom_action", &AcceptDialog::_custom_action);
	ObjectTypeDB::bind_method("set_text", &AcceptDialog::set_text);
	ObjectTypeDB::bind_method("get_text", &AcceptDialog::get_text);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("confirmed"));
	ObjectTypeDB::add_signal(type, MethodInfo("custom_action", PropertyInfo(Variant::STRING, "action")));
}

// ---- ConfirmationDialog --------------------------------------------------------

ConfirmationDialog::ConfirmationDialog() {
	set_title("Please Confirm...");
	// Runs after the AcceptDialog constructor has built the button row, which add_cancel() needs.
	// The empty name selects the text "Cancel".
	cancel = add_cancel("");
}

void ConfirmationDialog::_bind_methods() {
	ObjectTypeDB::bind_method("get_cancel:Button", &ConfirmationDialog::get_cancel);
}
