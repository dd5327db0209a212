/*************************************************************************/
/*  line_edit.cpp                                                        */
/*************************************************************************/
// Text store, keys and drawing of the single-line field.
#include "scene/gui/line_edit.h"

#include "core/object_type_db.h"
#include "core/os/keyboard.h"
#include "servers/visual_server.h"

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

void LineEdit::set_text(const String &p_text) {
	text = p_text;
	cursor_pos = 0;
	window_pos = 0;
	update();
}

String LineEdit::get_text() const { return text; }

void LineEdit::clear() {
	set_text("");
}

void LineEdit::set_cursor_pos(int p_pos) {
	cursor_pos = CLAMP(p_pos, 0, text.length());
	if (cursor_pos < window_pos)
		window_pos = cursor_pos;
	update();
}

int LineEdit::get_cursor_pos() const { return cursor_pos; }

void LineEdit::set_editable(bool p_editable) {
	editable = p_editable;
	update();
}

bool LineEdit::is_editable() const { return editable; }

void LineEdit::_insert(CharType p_char) {
	CharType s[2] = { p_char, 0 };
	text = text.substr(0, cursor_pos) + String(s) + text.substr(cursor_pos, text.length() - cursor_pos);
	cursor_pos++;
	emit_signal("text_changed", text);
}

void LineEdit::_input_event(InputEvent p_event) {
	if (p_event.type != InputEvent::KEY || !p_event.key.pressed)
		return;
	const InputEventKey &k = p_event.key;
	if (k.mod.control || k.mod.alt || k.mod.meta)
		return;
	switch (k.scancode) {
		case KEY_RETURN:
		case KEY_ENTER:
			// Not accepted: the key goes on to the parent controls.
			emit_signal("text_entered", text);
			notification(NOTIFICATION_FOCUS_EXIT);
			return;
		case KEY_BACKSPACE:
			if (editable && cursor_pos > 0) {
				text = text.substr(0, cursor_pos - 1) + text.substr(cursor_pos, text.length() - cursor_pos);
				set_cursor_pos(cursor_pos - 1);
				emit_signal("text_changed", text);
			}
			break;
		case KEY_DELETE:
			if (editable && cursor_pos < text.length()) {
				text = text.substr(0, cursor_pos) + text.substr(cursor_pos + 1, text.length() - cursor_pos - 1);
				emit_signal("text_changed", text);
			}
			break;
		case KEY_LEFT: set_cursor_pos(cursor_pos - 1); break;
		case KEY_RIGHT: set_cursor_pos(cursor_pos + 1); break;
		case KEY_HOME: set_cursor_pos(0); break;
		case KEY_END: set_cursor_pos(text.length()); break;
		default:
			if (k.unicode < 32)
				return;
			if (editable)
				_insert(k.unicode);
			break;
	}
	accept_event();
	update();
}

void LineEdit::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	RID ci = get_canvas_item();
	Size2 size = get_size();
	Ref<StyleBox> style = get_stylebox(editable ? "normal" : "read_only");
	style->draw(ci, Rect2(Point2(), size));
	if (has_focus())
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
	Color cursor_color = get_color("cursor_color");
	VisualServer *vs = VisualServer::get_singleton();

	int char_ofs = window_pos;
	for (; char_ofs < text.length(); char_ofs++) {
		CharType c = text[char_ofs];
		CharType next = char_ofs + 1 < text.length() ? text[char_ofs + 1] : 0;
		int char_width = (int)font->get_char_size(c, next).width;
		if (ofs + char_width > ofs_max)
			break;
		font->draw_char(ci, Point2(ofs, y_ofs + ascent), c, next, font_color);
		if (cursor_pos == char_ofs && has_focus())
			vs->canvas_item_add_rect(ci, Rect2(ofs, y_ofs, 1, y_area), cursor_color);
		ofs += char_width;
	}
	if (cursor_pos == char_ofs && has_focus())
		vs->canvas_item_add_rect(ci, Rect2(ofs, y_ofs, 1, y_area), cursor_color);
}

void LineEdit::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &LineEdit::_input_event);
	ObjectTypeDB::bind_method("clear", &LineEdit::clear);
	ObjectTypeDB::bind_method("set_text", &LineEdit::set_text);
	ObjectTypeDB::bind_method("get_text", &LineEdit::get_text);
	ObjectTypeDB::bind_method("set_cursor_pos", &LineEdit::set_cursor_pos);
	ObjectTypeDB::bind_method("get_cursor_pos", &LineEdit::get_cursor_pos);
	ObjectTypeDB::bind_method("set_editable", &LineEdit::set_editable);
	ObjectTypeDB::bind_method("is_editable", &LineEdit::is_editable);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("text_changed", PropertyInfo(Variant::STRING, "text")));
	ObjectTypeDB::add_signal(type, MethodInfo("text_entered", PropertyInfo(Variant::STRING, "text")));
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::STRING, "text"), "set_text", "get_text");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
}

LineEdit::LineEdit() {
	set_focus_mode(FOCUS_ALL);
	set_default_cursor_shape(CURSOR_IBEAM);
	set_stop_mouse(true);
}
