/*************************************************************************/
/*  line_edit.cpp                                                        */
/*************************************************************************/
// Text store, selection, clipboard, drag and drop, keys, mouse and drawing
// of the single-line field.
#include "scene/gui/line_edit.h"

#include "core/object_type_db.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/label.h"
#include "servers/visual_server.h"

// ---- Text ----

void LineEdit::clear_internal() {
	// The members are set directly instead of through set_cursor_pos, since position 0 is valid
	// for an empty text and needs no scrolling. The selection is left as it was, so its range can
	// reach past the new text; the code that cuts, copies or drops it clamps the range first.
	cursor_pos = 0;
	window_pos = 0;
	undo_text = "";
	text = "";
	update();
}

void LineEdit::set_text(const String &p_text) {
	// Code that sets a text longer than the limit (the spin box, the tree's
	// editor) gets it cut, not an empty field. Taken before the field is
	// emptied: p_text may be the field's own text (set_max_length).
	String t = max_length > 0 && p_text.length() > max_length ? p_text.substr(0, max_length) : p_text;
	// With the field empty and the cursor at 0, _append inserts the whole string, and its limit
	// check passes because the string was cut beforehand.
	clear_internal();
	_append(t);
	// An undo right after this must not bring back the empty field the
	// text was built in.
	undo_text = text;
	update();
	// _append left the cursor behind the inserted text and may have scrolled to it, so both go
	// back to the start.
	cursor_pos = 0;
	window_pos = 0;
}

String LineEdit::get_text() const { return text; }

void LineEdit::clear() { clear_internal(); }

// Shared by set_text, typing, pasting and dropping. It emits no signal; callers that report a
// change do so when it returns true. With a limit of 5 and 3 characters present, inserting 2
// succeeds and inserting 3 returns false with the text, cursor and undo text untouched.
bool LineEdit::_append(const String &p_text) {
	if (max_length > 0 && text.length() + p_text.length() > max_length)
		return false;
	undo_text = text;
	// "abcd" with the cursor at 2 and "XY" inserted becomes "abXYcd", and the cursor moves to 4.
	// The text has to be assigned first, because set_cursor_pos clamps to the current length.
	text = text.substr(0, cursor_pos) + p_text + text.substr(cursor_pos, text.length() - cursor_pos);
	set_cursor_pos(cursor_pos + p_text.length());
	return true;
}

void LineEdit::append_at_cursor(const String &p_text) { _append(p_text); }

// At position 0 nothing happens and no signal goes out. The undo text is not stored here; _key
// does that before calling.
void LineEdit::delete_char() {
	if (text.empty() || cursor_pos <= 0)
		return;
	text = text.substr(0, cursor_pos - 1) + text.substr(cursor_pos, text.length() - cursor_pos);
	set_cursor_pos(cursor_pos - 1);
	emit_signal("text_changed", text);
}

void LineEdit::set_max_length(int p_max_length) {
	ERR_FAIL_COND(p_max_length<0);
	max_length = p_max_length;
	// Running the text through set_text applies the cut, but also moves the cursor and scroll to
	// the start and resets the undo text, even when the text already fits.
	set_text(text);
}

int LineEdit::get_max_length() const { return max_length; }

void LineEdit::set_editable(bool p_editable) {
	// Checked by the keys that change the text, by drops and by the choice of box in drawing.
	// Calls from code such as set_text and append_at_cursor work regardless.
	editable = p_editable;
	update();
}

bool LineEdit::is_editable() const { return editable; }

void LineEdit::set_secret(bool p_secret) {
	pass = p_secret;
	update();
}

bool LineEdit::is_secret() const { return pass; }

// ---- Cursor and scroll ----

int LineEdit::_char_width(const Ref<Font> &p_font, int p_idx) const {
	// The width is truncated per character, so 7.6 counts as 7, as it does in drawing. Without a
	// font the width is 0. p_idx must lie inside the text.
	return p_font.is_null() ? 0 : (int)p_font->get_char_size(text[p_idx]).width;
}

void LineEdit::set_cursor_pos(int p_pos) {
	cursor_pos = CLAMP(p_pos, 0, text.length());
	if (!is_inside_tree()) {
		// Outside the tree no theme lookup or measuring takes place; the scroll just follows the
		// cursor.
		window_pos = cursor_pos;
		return;
	}
	Ref<StyleBox> style = get_stylebox("normal");
	Ref<Font> font = get_font("font");
	if (cursor_pos < window_pos) {
		set_window_pos(cursor_pos);
	} else if (cursor_pos > window_pos) {
		int window_width = (int)(get_size().width - style->get_minimum_size().width);
		// Without this return, a control narrower than its box margins would make the loop below
		// scroll past the cursor.
		if (window_width < 0)
			return;
		// Scroll only until the characters between the window and the
		// cursor are narrower than the content.
		int width_to_cursor = 0;
		for (int i = window_pos; i < cursor_pos; i++)
			width_to_cursor += _char_width(font, i);
		int wp = window_pos;
		// With 50 pixels of content, 10-pixel characters, the window at 0 and the cursor at 7, the
		// width starts at 70 and drops to 60, 50 and 40, which leaves the window at 3.
		while (width_to_cursor >= window_width && wp < text.length()) {
			width_to_cursor -= _char_width(font, wp);
			wp++;
		}
		if (wp != window_pos)
			set_window_pos(wp);
	}
	update();
}

int LineEdit::get_cursor_pos() const { return cursor_pos; }

void LineEdit::set_window_pos(int p_pos) { window_pos = p_pos < 0 ? 0 : p_pos; }

// Walks from the first visible character, adding widths until the right edge passes p_x. With a
// box offset of 4 and 10-pixel characters, x = 17 falls in the left half of the second character
// and gives index 1, while x = 20 falls in its right half and gives 2. A position beyond the last
// character puts the cursor at the end of the text.
void LineEdit::set_cursor_at_pixel_pos(int p_x) {
	Ref<Font> font = get_font("font");
	int ofs = window_pos;
	int pixel_ofs = (int)get_stylebox("normal")->get_offset().x;
	while (ofs < text.length()) {
		int char_w = _char_width(font, ofs);
		pixel_ofs += char_w;
		if (pixel_ofs > p_x) {
			if (pixel_ofs - p_x < char_w / 2)
				ofs++; // the right half of the character
			break;
		}
		ofs++;
	}
	set_cursor_pos(ofs);
}

// ---- Selection ----

void LineEdit::select(int p_from, int p_to) {
	if (p_from == 0 && p_to == 0) {
		selection_clear();
		return;
	}
	int len = text.length();
	p_from = CLAMP(p_from, 0, len);
	if (p_to < 0 || p_to > len)
		p_to = len;
	// An empty range such as (3, 3) keeps the current selection. With 5 characters, (2, 9) has
	// already become (2, 5) here. The cursor does not move in either case.
	if (p_from >= p_to)
		return;
	selection.enabled = true;
	selection.begin = p_from;
	selection.end = p_to;
	selection.creating = false;
	selection.old_shift = false;
	selection.doubleclick = false;
	update();
}

void LineEdit::select_all() {
	// Selecting in an empty text would set enabled with begin equal to end, which breaks the rule
	// that an enabled selection is not empty.
	if (text.empty())
		return;
	selection.begin = 0;
	selection.end = text.length();
	selection.enabled = true;
	update();
}

void LineEdit::selection_clear() {
	selection.begin = 0;
	selection.end = 0;
	selection.cursor_start = 0;
	selection.enabled = false;
	selection.creating = false;
	selection.old_shift = false;
	selection.doubleclick = false;
	update();
}

// Removes [p_from, p_to) clamped to the text, carrying the cursor and the
// scroll with it. A selection kept across set_text may name characters
// that are gone; only those that exist are removed.
void LineEdit::_remove(int p_from, int p_to) {
	int len = text.length();
	p_from = CLAMP(p_from, 0, len);
	p_to = CLAMP(p_to, p_from, len);
	text = text.substr(0, p_from) + text.substr(p_to, len - p_to);
	// A cursor behind the range moves back by its length, one inside it lands on its start, and
	// one before it stays. Removing [2, 5) takes a cursor at 7 to 4, one at 4 to 2, and leaves one
	// at 1.
	cursor_pos -= CLAMP(cursor_pos - p_from, 0, p_to - p_from);
	cursor_pos = MIN(cursor_pos, text.length());
	if (cursor_pos < window_pos)
		window_pos = cursor_pos;
}

void LineEdit::selection_delete() {
	if (selection.enabled) {
		undo_text = text;
		_remove(selection.begin, selection.end);
		// The signal goes out before the selection is cleared, so a handler still finds the old
		// range in get_selection.
		emit_signal("text_changed", text);
	}
	selection_clear();
}

// Orders the anchor and the cursor, so selecting backwards works: anchor 5 and cursor 2 give [2,
// 5). If both are equal the selection is disabled.
void LineEdit::selection_fill_at_cursor() {
	selection.begin = MIN(selection.cursor_start, cursor_pos);
	selection.end = MAX(selection.cursor_start, cursor_pos);
	selection.enabled = selection.begin != selection.end;
}

// Must run before the cursor moves. The first key with Shift records the old position as the
// anchor, and later ones keep it: from 3, Shift+Right twice selects [3, 4) and then [3, 5). A move
// without Shift drops the selection.
void LineEdit::shift_selection_check_pre(bool p_shift) {
	if (p_shift && !selection.old_shift)
		selection.cursor_start = cursor_pos;
	if (!p_shift)
		selection_clear();
}

void LineEdit::shift_selection_check_post(bool p_shift) {
	if (p_shift)
		selection_fill_at_cursor();
}

// ---- Clipboard ----

void LineEdit::copy_text() {
	if (!selection.enabled)
		return;
	int from = MIN(selection.begin, text.length());
	int to = MIN(selection.end, text.length());
	OS::get_singleton()->set_clipboard(text.substr(from, to - from));
}

void LineEdit::cut_text() {
	if (!selection.enabled)
		return;
	undo_text = text;
	// The copy has to come before the deletion, which clears the range.
	copy_text();
	selection_delete();
}

void LineEdit::paste_text() {
	String paste = OS::get_singleton()->get_clipboard();
	// Tested before the selection is removed, so an empty clipboard does not cost the user the
	// selected text.
	if (paste.empty())
		return;
	if (selection.enabled)
		selection_delete();
	if (_append(paste))
		emit_signal("text_changed", text);
}

// ---- Drag and drop ----

Variant LineEdit::get_drag_data(const Point2 &p_point) {
	// A drag starts only if _mouse saw the button go down inside the selection; an empty Variant
	// means there is nothing to drag. The returned string is the type can_drop_data accepts.
	if (!selection.drag_attempt || !selection.enabled)
		return Variant();
	int from = MIN(selection.begin, text.length());
	int to = MIN(selection.end, text.length());
	String t = text.substr(from, to - from);
	Label *preview = memnew(Label);
	preview->set_text(t);
	set_drag_preview(preview);
	return t;
}

bool LineEdit::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	return p_data.get_type() == Variant::STRING && editable;
}

void LineEdit::drop_data(const Point2 &p_point, const Variant &p_data) {
	if (p_data.get_type() != Variant::STRING || !editable)
		return;
	String dropped = p_data;
	// Without a selection the range is empty, so the _remove call below changes nothing.
	int from = selection.enabled ? CLAMP(selection.begin, 0, text.length()) : 0;
	int to = selection.enabled ? CLAMP(selection.end, from, text.length()) : 0;
	int selected = to - from;
	// The limit is checked before the selection is taken out, so a drop
	// the limit refuses leaves the field as it was.
	if (max_length > 0 && text.length() - selected + dropped.length() > max_length)
		return;
	// The drop position is measured while the text still matches what is drawn; _remove then
	// carries the cursor along. Dragging "bc" in "abcdef" to position 5 leaves "adef" with the
	// cursor at 3, then gives "adebcf" with [3, 5) selected.
	set_cursor_at_pixel_pos((int)p_point.x);
	_remove(from, to);
	_append(dropped);
	selection.begin = cursor_pos - selected;
	selection.end = cursor_pos;
	emit_signal("text_changed", text);
}

// ---- Input ----

void LineEdit::_key(const InputEventKey &k) {
	if (k.mod.command) {
		// Stays true for the listed shortcuts even if the field is read-only, so those keys are
		// consumed without effect. Other command combinations are not accepted.
		bool act = true;
		switch (k.scancode) {
			case KEY_C: copy_text(); break;
			case KEY_X:
				if (editable)
					cut_text();
				break;
			case KEY_V:
			case KEY_Y:
				if (editable)
					paste_text();
				break;
			case KEY_U:
				if (editable) {
					selection_clear();
					undo_text = text;
					// Drops what precedes the cursor: "hello world" with the cursor at 6 becomes
					// "world". The selection was cleared first because its indices would no longer
					// match.
					text = text.substr(cursor_pos, text.length() - cursor_pos);
					set_cursor_pos(0);
					emit_signal("text_changed", text);
				}
				break;
			case KEY_K:
				if (editable) {
					selection_clear();
					undo_text = text;
					// Drops what follows the cursor, which needs no move since it now stands at
					// the end of the text.
					text = text.substr(0, cursor_pos);
					emit_signal("text_changed", text);
				}
				break;
			case KEY_Z:
				if (editable) {
					int old = cursor_pos;
					// The undo text is kept rather than swapped, so a second undo in a row gives
					// the same text and there is no redo.
					text = undo_text;
					set_cursor_pos(MIN(old, text.length()));
					emit_signal("text_changed", text);
				}
				break;
			default: act = false; break;
		}
		if (act)
			accept_event();
		return;
	}
	if (k.mod.alt || k.mod.meta)
		return;

	bool shift = k.mod.shift;
	switch (k.scancode) {
		case KEY_RETURN:
		case KEY_ENTER:
			// Not accepted: the key goes on to the parent controls.
			emit_signal("text_entered", text);
			// Sent to the field's own handler, which hides the virtual keyboard.
			notification(NOTIFICATION_FOCUS_EXIT);
			return;
		case KEY_BACKSPACE:
			if (editable) {
				undo_text = text;
				if (selection.enabled)
					selection_delete();
				else
					delete_char();
			}
			break;
		case KEY_DELETE:
			if (editable) {
				undo_text = text;
				if (selection.enabled) {
					// selection_delete stores the undo text, clears the selection and emits the
					// signal itself.
					selection_delete();
				} else if (cursor_pos < text.length()) {
					// Deletes forward by stepping right and then deleting backward: "abc" with the
					// cursor at 1 becomes "ac", cursor still 1. The length test matters, since at
					// the end the step would be clamped and the last character removed.
					set_cursor_pos(cursor_pos + 1);
					delete_char();
				}
			}
			break;
		case KEY_LEFT:
		case KEY_RIGHT:
		case KEY_HOME:
		case KEY_END: {
			// May be -1 or one past the end; set_cursor_pos clamps it.
			int to = k.scancode == KEY_LEFT ? cursor_pos - 1 : k.scancode == KEY_RIGHT ? cursor_pos + 1
					: k.scancode == KEY_HOME                                           ? 0
																					   : text.length();
			shift_selection_check_pre(shift);
			set_cursor_pos(to);
			shift_selection_check_post(shift);
		} break;
		default: {
			// Keys without a printable character are left unaccepted, and old_shift keeps its
			// value.
			if (k.unicode < 32)
				return;
			if (editable) {
				if (selection.enabled)
					selection_delete();
				CharType s[2] = { (CharType)k.unicode, 0 };
				// A character the limit refuses changes nothing, so it
				// tells nobody that something changed.
				if (_append(String(s)))
					emit_signal("text_changed", text);
			}
		} break;
	}
	accept_event();
	// Read by shift_selection_check_pre at the next key to tell whether a Shift selection is being
	// continued.
	selection.old_shift = shift;
	update();
}

void LineEdit::_mouse(const InputEvent &p_event) {
	if (p_event.type == InputEvent::MOUSE_MOTION) {
		const InputEventMouseMotion &m = p_event.mouse_motion;
		if ((m.button_mask & 1) && selection.creating) {
			set_cursor_at_pixel_pos(m.x);
			selection_fill_at_cursor();
		}
		return;
	}
	const InputEventMouseButton &b = p_event.mouse_button;
	if (b.button_index != BUTTON_LEFT)
		return;
	if (b.pressed) {
		set_cursor_at_pixel_pos(b.x);
		// A double click selects the whole text. The cursor then lies inside the selection, so the
		// test below keeps it, and the doubleclick flag stops the release from clearing it.
		if (b.doubleclick) {
			selection.enabled = true;
			selection.begin = 0;
			selection.end = text.length();
			selection.doubleclick = true;
		}
		selection.drag_attempt = false;
		// Both ends count as inside. A press outside starts a new selection with its anchor here;
		// a press inside may become a drag, so the selection has to survive until the release.
		if (!selection.enabled || cursor_pos < selection.begin || cursor_pos > selection.end) {
			selection_clear();
			selection.cursor_start = cursor_pos;
			selection.creating = true;
		} else {
			selection.drag_attempt = true;
		}
	} else {
		// A plain click inside the selection ends here and clears it, while one just dragged out
		// stays.
		if (!selection.creating && !selection.doubleclick)
			selection_clear();
		selection.creating = false;
		selection.doubleclick = false;
		// Shows the virtual keyboard again on a click, even if the field already had the focus.
		notification(NOTIFICATION_FOCUS_ENTER);
	}
	update();
}

void LineEdit::_input_event(InputEvent p_event) {
	switch (p_event.type) {
		case InputEvent::KEY:
			if (p_event.key.pressed)
				_key(p_event.key);
			break;
		case InputEvent::MOUSE_BUTTON:
		case InputEvent::MOUSE_MOTION: _mouse(p_event); break;
		default: break;
	}
}

// ---- Drawing ----

Size2 LineEdit::get_minimum_size() const {
	Ref<StyleBox> style = get_stylebox("normal");
	Ref<Font> font = get_font("font");
	Size2 min = style->get_minimum_size();
	if (font.is_null())
		return min;
	min.height += font->get_height();
	min.width += get_constant("minimum_spaces") * font->get_char_size(' ').width;
	return min;
}

void LineEdit::_notification(int p_what) {
	switch (p_what) {
		// A narrower field may hide the cursor; setting the same position again repeats the scroll
		// calculation for the new size.
		case NOTIFICATION_RESIZED: set_cursor_pos(get_cursor_pos()); return;
		case NOTIFICATION_FOCUS_ENTER:
			if (OS::get_singleton()->has_virtual_keyboard())
				OS::get_singleton()->show_virtual_keyboard(get_text(), get_global_rect());
			return;
		case NOTIFICATION_FOCUS_EXIT:
			if (OS::get_singleton()->has_virtual_keyboard())
				OS::get_singleton()->hide_virtual_keyboard();
			return;
		case NOTIFICATION_DRAW: break;
		default: return;
	}
	RID ci = get_canvas_item();
	Size2 size = get_size();
	Ref<StyleBox> style = get_stylebox(editable ? "normal" : "read_only");
	style->draw(ci, Rect2(Point2(), size));
	bool focused = has_focus();
	if (focused)
		get_stylebox("focus")->draw(ci, Rect2(Point2(), size));

	Ref<Font> font = get_font("font");
	if (font.is_null())
		return;
	int ofs = (int)style->get_offset().x;
	int ofs_max = (int)(size.width - style->get_minimum_size().width);
	int y_area = (int)(size.height - style->get_minimum_size().height);
	int y_ofs = (int)style->get_offset().y;
	int ascent = (int)font->get_ascent();
	Color font_color = get_color("font_color");
	Color font_color_selected = get_color("font_color_selected");
	Color selection_color = get_color("selection_color");
	Color cursor_color = get_color("cursor_color");
	VisualServer *vs = VisualServer::get_singleton();

	int char_ofs = window_pos;
	for (; char_ofs < text.length(); char_ofs++) {
		CharType c = pass ? '*' : text[char_ofs];
		// The following character is passed for kerning, 0 at the end of the text. In secret mode
		// both are "*", so the drawn widths do not depend on the real text.
		CharType next = pass ? '*' : (char_ofs + 1 < text.length() ? text[char_ofs + 1] : 0);
		int char_width = (int)font->get_char_size(c, next).width;
		if (ofs + char_width > ofs_max)
			break;
		bool selected = selection.enabled && char_ofs >= selection.begin && char_ofs < selection.end;
		// Added before the character so that the highlight lies behind it.
		if (selected)
			vs->canvas_item_add_rect(ci, Rect2(ofs, y_ofs, char_width, y_area), selection_color);
		font->draw_char(ci, Point2(ofs, y_ofs + ascent), c, next, selected ? font_color_selected : font_color);
		if (cursor_pos == char_ofs && focused)
			vs->canvas_item_add_rect(ci, Rect2(ofs, y_ofs, 1, y_area), cursor_color);
		ofs += char_width;
	}
	// The index now names the first character not drawn, so this covers a cursor at the end of the
	// text or right behind the last character that fitted.
	if (cursor_pos == char_ofs && focused)
		vs->canvas_item_add_rect(ci, Rect2(ofs, y_ofs, 1, y_area), cursor_color);
}

// ---- Script interface ----

void LineEdit::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &LineEdit::_input_event);
	ObjectTypeDB::bind_method("clear", &LineEdit::clear);
	ObjectTypeDB::bind_method("select_all", &LineEdit::select_all);
	ObjectTypeDB::bind_method("set_text", &LineEdit::set_text);
	ObjectTypeDB::bind_method("get_text", &LineEdit::get_text);
	ObjectTypeDB::bind_method("set_cursor_pos", &LineEdit::set_cursor_pos);
	ObjectTypeDB::bind_method("get_cursor_pos", &LineEdit::get_cursor_pos);
	ObjectTypeDB::bind_method("set_max_length", &LineEdit::set_max_length);
	ObjectTypeDB::bind_method("get_max_length", &LineEdit::get_max_length);
	ObjectTypeDB::bind_method("append_at_cursor", &LineEdit::append_at_cursor);
	ObjectTypeDB::bind_method("set_editable", &LineEdit::set_editable);
	ObjectTypeDB::bind_method("is_editable", &LineEdit::is_editable);
	ObjectTypeDB::bind_method("set_secret", &LineEdit::set_secret);
	ObjectTypeDB::bind_method("is_secret", &LineEdit::is_secret);
	// The defaults repeat those of the C++ declaration, so a script calling select without
	// arguments selects the whole text.
	ObjectTypeDB::bind_method("select", &LineEdit::select, Variant(0), Variant(-1));

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("text_changed", PropertyInfo(Variant::STRING, "text")));
	ObjectTypeDB::add_signal(type, MethodInfo("text_entered", PropertyInfo(Variant::STRING, "text")));
	// Properties name their setter and getter by the strings bound above, so renaming a binding
	// means changing it here too.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::STRING, "text"), "set_text", "get_text");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "max_length"), "set_max_length", "get_max_length");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "secret"), "set_secret", "is_secret");
}

LineEdit::LineEdit() {
	set_focus_mode(FOCUS_ALL);
	set_default_cursor_shape(CURSOR_IBEAM);
	set_stop_mouse(true);
}
