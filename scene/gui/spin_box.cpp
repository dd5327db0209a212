/*************************************************************************/
/*  spin_box.cpp                                                         */
/*************************************************************************/
// The field's text, the arrows and the wheel.
#include "scene/gui/spin_box.h"
#include "scene/gui/widget_theme.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

// Keeps a text field and a number in step: a changed value rewrites the field, and committed text
// is parsed back into the value. Enter and loss of focus both end in _text_entered, while clicks
// and the wheel change the value directly. Drawing measures the arrow icon and stores its width in
// last_w, which sets the field's right margin and widens the minimum size, so the arrows count as
// zero wide until the first draw.
Size2 SpinBox::get_minimum_size() const {
	LineEdit *field = line_edit.get();
	Size2 ms = field ? field->get_combined_minimum_size() : Size2();
	ms.width += last_w;
	return ms;
}

void SpinBox::_value_changed(double) {
	// A step of 0.5 gives one decimal, so 2.5 with prefix "$" and suffix "kg" reads "$ 2.5 kg".
	String value = String::num(get_val(), Math::decimals(get_step()));
	if (prefix != "")
		value = prefix + " " + value;
	if (suffix != "")
		value += " " + suffix;
	LineEdit *field = line_edit.get();
	ERR_FAIL_NULL(field);
	field->set_text(value);
}

void SpinBox::_text_entered(const String &p_text) {
	// The field shows "<prefix> <number>": read the number, not the prefix.
	String number = p_text;
	// Text typed without the prefix passes unchanged. The suffix is not cut off; it goes to
	// to_double behind the number.
	if (prefix != "" && number.begins_with(prefix))
		number = number.substr(prefix.length(), number.length() - prefix.length());
	set_val(number.to_double());
	// Called directly because the typed text must be replaced even when the number equals the
	// current value and set_val has no change to report.
	_value_changed(0);
}

void SpinBox::_line_edit_focus_exit() {
	LineEdit *field = line_edit.get();
	ERR_FAIL_NULL(field);
	_text_entered(field->get_text());
}

void SpinBox::_input_event(const InputEvent &p_event) {
	if (p_event.type != InputEvent::MOUSE_BUTTON)
		return;
	const InputEventMouseButton &mb = p_event.mouse_button;
	// Releases are ignored, or each click would count twice. A press marked as a double click is
	// dropped too.
	if (!mb.pressed || mb.doubleclick)
		return;
	// y grows downwards: in a box 30 high, 0 to 14 is the up half and 15 onwards the down half.
	// The wheel ignores the halves.
	bool up = mb.y < get_size().height / 2;
	switch (mb.button_index) {
		case BUTTON_LEFT: set_val(get_val() + (up ? get_step() : -get_step())); break;
		case BUTTON_RIGHT: set_val(up ? get_max() : get_min()); break;
		case BUTTON_WHEEL_UP: set_val(get_val() + get_step()); break;
		case BUTTON_WHEEL_DOWN: set_val(get_val() - get_step()); break;
		default: break;
	}
}

void SpinBox::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			_value_changed(0);
			break;
		case NOTIFICATION_DRAW: {
			Ref<Texture> updown = get_icon("updown");
			int w = (int)widget_texture_size(updown).width;
			LineEdit *field = line_edit.get();
			// True on the first draw and after the icon's width changes. The margin keeps the
			// field clear of the arrows; without a field, last_w stays as it was.
			if (w != last_w && field) {
				field->set_margin(MARGIN_RIGHT, w);
				last_w = w;
			}
			Size2i size = Size2i(get_size());
			widget_draw_texture(updown, get_canvas_item(), Point2(size.x - w, (size.y - (int)widget_texture_size(updown).height) / 2));
		} break;
		default:
			break;
	}
}

void SpinBox::set_prefix(const String &p_prefix) {
	prefix = p_prefix;
	// Rebuilds the text from the value, so typing not yet committed is lost.
	_value_changed(0);
}

String SpinBox::get_prefix() const { return prefix; }

void SpinBox::set_suffix(const String &p_suffix) {
	suffix = p_suffix;
	_value_changed(0);
}

String SpinBox::get_suffix() const { return suffix; }

void SpinBox::set_editable(bool p_editable) {
	LineEdit *field = line_edit.get();
	ERR_FAIL_NULL(field);
	field->set_editable(p_editable);
}

bool SpinBox::is_editable() const {
	LineEdit *field = line_edit.get();
	ERR_FAIL_NULL_V(field, false);
	return field->is_editable();
}

LineEdit *SpinBox::get_line_edit() { return line_edit.get(); }

void SpinBox::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &SpinBox::_input_event);
	ObjectTypeDB::bind_method("_text_entered", &SpinBox::_text_entered);
	ObjectTypeDB::bind_method("set_suffix", &SpinBox::set_suffix);
	ObjectTypeDB::bind_method("get_suffix", &SpinBox::get_suffix);
	ObjectTypeDB::bind_method("set_prefix", &SpinBox::set_prefix);
	ObjectTypeDB::bind_method("get_prefix", &SpinBox::get_prefix);
	ObjectTypeDB::bind_method("set_editable", &SpinBox::set_editable);
	ObjectTypeDB::bind_method("is_editable", &SpinBox::is_editable);
	ObjectTypeDB::bind_method("_line_edit_focus_exit", &SpinBox::_line_edit_focus_exit);
	ObjectTypeDB::bind_method("get_line_edit", &SpinBox::get_line_edit);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::STRING, "prefix"), "set_prefix", "get_prefix");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::STRING, "suffix"), "set_suffix", "get_suffix");
}

SpinBox::SpinBox() {
	LineEdit *field = memnew(LineEdit);
	line_edit = field;
	add_child(field);
	// The field first fills the whole box; the first draw pulls in its right edge.
	field->set_area_as_parent_rect(0);
	// Deferred because the commit rewrites the field's text, which should not happen while the
	// field is still emitting its own signal.
	field->connect("text_entered", this, "_text_entered", Vector<Variant>(), CONNECT_DEFERRED);
	field->connect("focus_exit", this, "_line_edit_focus_exit", Vector<Variant>(), CONNECT_DEFERRED);
}
