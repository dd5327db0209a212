/*************************************************************************/
/*  button_array.cpp                                                     */
/*************************************************************************/
// Sizing, drawing, input and the dynamic properties of the button arrays.
#include "scene/gui/button_array.h"
#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"

// ---- dynamic properties ----------------------------------------------------------

bool ButtonArray::_set(const StringName &p_name, const Variant &p_value) {
	// Names have the form "button/count" or "button/2/text": slice 1 is either a setting or an
	// index, and slice 2 is the field of that button. Names without the prefix are left for others
	// to handle by returning false.
	String n = p_name;
	if (!n.begins_with("button/"))
		return false;
	String what = n.get_slice("/", 1);
	if (what == "count") {
		int new_size = p_value;
		// Refused before anything moves: a negative count changes nothing.
		ERR_FAIL_COND_V(new_size < 0, false);
		// Both tests compare with the old size, so they must run before the resize. Growing from
		// empty selects the first button.
		if (new_size > 0 && buttons.size() == 0)
			selected = 0;
		// Shrinking moves a lost selection to the new last button: going from 5 to 3 with 4
		// selected gives 2. A count of 0 gives -1, which stands for no selection.
		if (new_size < buttons.size() && selected >= new_size)
			selected = new_size - 1;
		buttons.resize(new_size);
		minimum_size_changed();
	} else if (what == "align") {
		set_align(Align((int)p_value));
	} else if (what == "selected") {
		set_selected(p_value);
	} else if (what == "min_button_size") {
		min_button_size = p_value;
	} else {
		int idx = what.to_int();
		// Entries do not grow the list, so the count has to be set before the texts and icons.
		ERR_FAIL_INDEX_V(idx, buttons.size(), false);
		String f = n.get_slice("/", 2);
		if (f == "text")
			buttons[idx].text = p_value;
		else if (f == "icon")
			buttons[idx].icon = Ref<Texture>(p_value);
		else
			return false;
		minimum_size_changed();
	}
	update();
	return true;
}

bool ButtonArray::_get(const StringName &p_name, Variant &r_ret) const {
	String n = p_name;
	if (!n.begins_with("button/"))
		return false;
	String what = n.get_slice("/", 1);
	if (what == "count") {
		r_ret = buttons.size();
	} else if (what == "align") {
		r_ret = get_align();
	} else if (what == "selected") {
		r_ret = get_selected();
	} else if (what == "min_button_size") {
		r_ret = min_button_size;
	} else {
		int idx = what.to_int();
		ERR_FAIL_INDEX_V(idx, buttons.size(), false);
		String f = n.get_slice("/", 2);
		if (f == "text")
			r_ret = buttons[idx].text;
		else if (f == "icon")
			r_ret = buttons[idx].icon;
		else
			return false;
	}
	return true;
}

void ButtonArray::_get_property_list(List<PropertyInfo> *p_list) const {
	// The count is listed ahead of the entries and the selection, both of which are checked
	// against the list size when set; a restore in list order therefore works.
	p_list->push_back(PropertyInfo(Variant::INT, "button/count", PROPERTY_HINT_RANGE, "0,512,1"));
	p_list->push_back(PropertyInfo(Variant::INT, "button/min_button_size", PROPERTY_HINT_RANGE, "0,1024,1"));
	p_list->push_back(PropertyInfo(Variant::INT, "button/align", PROPERTY_HINT_ENUM, "Begin,Center,End,Fill,Expand"));
	for (int i = 0; i < buttons.size(); i++) {
		String base = "button/" + itos(i) + "/";
		p_list->push_back(PropertyInfo(Variant::STRING, base + "text"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, base + "icon", PROPERTY_HINT_RESOURCE_TYPE, "Texture"));
	}
	// An empty list has no valid index to offer, so the selection is then left out.
	if (buttons.size() >= 1)
		p_list->push_back(PropertyInfo(Variant::INT, "button/selected", PROPERTY_HINT_RANGE, "0," + itos(buttons.size() - 1) + ",1"));
}

// ---- layout and drawing ------------------------------------------------------------

Size2 ButtonArray::get_minimum_size() const {
	// Besides returning the size, this stores each button's length along the main axis in
	// _ms_cache, which _draw() uses as its starting length. Drawing therefore depends on a
	// measurement having been made for the current list.
	Ref<StyleBox> style_normal = get_stylebox("normal");
	Ref<StyleBox> style_selected = get_stylebox("selected");
	Ref<Font> font_normal = get_font("font");
	Ref<Font> font_selected = get_font("font_selected");
	int icon_sep = get_constant("icon_separator");
	int button_sep = get_constant("button_separator");
	// Index 0 of a size or point is x and 1 is y, so main and 1 - main let the same code serve
	// rows and columns.
	int main = orientation == HORIZONTAL ? 0 : 1;

	Size2 minsize;
	for (int i = 0; i < buttons.size(); i++) {
		const Button &b = buttons[i];
		// The selected button has its own style box and font, so it may measure differently from
		// the same button unselected.
		Ref<StyleBox> sb = i == selected ? style_selected : style_normal;
		Ref<Font> f = i == selected ? font_selected : font_normal;
		Size2 ms = widget_string_size(f, b.text);
		if (b.icon.is_valid()) {
			ms.height = MAX(ms.height, b.icon->get_height());
			ms.width += b.icon->get_width() + icon_sep;
		}
		ms += sb->get_minimum_size();
		b._ms_cache = (int)ms[main];
		// Lengths add up along the main axis, with a separator before each button but the first:
		// 40, 50 and 60 with a separator of 4 give 158. Across it, the largest button decides.
		minsize[main] += ms[main] + (i > 0 ? button_sep : 0);
		minsize[1 - main] = MAX(minsize[1 - main], ms[1 - main]);
	}
	return minsize;
}

void ButtonArray::_draw() {
	Size2 size = get_size();
	Size2 minsize = get_combined_minimum_size();
	Ref<StyleBox> style_normal = get_stylebox("normal");
	Ref<StyleBox> style_selected = get_stylebox("selected");
	Ref<StyleBox> style_focus = get_stylebox("focus");
	Ref<StyleBox> style_hover = get_stylebox("hover");
	Ref<Font> font_normal = get_font("font");
	Ref<Font> font_selected = get_font("font_selected");
	int icon_sep = get_constant("icon_separator");
	int button_sep = get_constant("button_separator");
	Color color_normal = get_color("font_color");
	Color color_selected = get_color("font_color_selected");
	int main = orientation == HORIZONTAL ? 0 : 1;

	int sep = button_sep;
	int ofs = 0;
	int expand = 0;
	// The length beyond the minimum, which the alignment then spends on the start offset, the gaps
	// or the buttons themselves.
	float free = size[main] - minsize[main];
	switch (align) {
		case ALIGN_CENTER: ofs = Math::floor(free / 2); break;
		case ALIGN_END: ofs = Math::floor(free); break;
		case ALIGN_FILL:
			// A single button has no gap to widen, and the test also keeps the divisor above zero.
			// With four buttons and 50 free, each of the three gaps grows by 16 and 2 pixels stay
			// unused at the end.
			if (buttons.size() > 1)
				sep += Math::floor(free / (buttons.size() - 1));
			break;
		// The spare length is divided in the loop by whole numbers: 50 over four buttons adds 12
		// to each.
		case ALIGN_EXPAND_FILL: expand = (int)free; break;
		default: break;
	}
	int cross = (int)size[1 - main];
	RID ci = get_canvas_item();

	for (int i = 0; i < buttons.size(); i++) {
		Button &b = buttons[i];
		int s = b._ms_cache;
		if (expand > 0)
			s += expand / buttons.size();
		// Applied after the expansion, as a lower limit on the drawn length; -1 turns it off.
		if (min_button_size != -1 && s < min_button_size)
			s = (int)min_button_size;
		Rect2 r;
		r.pos[main] = ofs;
		r.size[main] = s;
		// Every button fills the full size across, however small its own content is.
		r.size[1 - main] = cross;

		Ref<Font> f;
		Color c;
		if (i == selected) {
			draw_style_box(style_selected, r);
			f = font_selected;
			c = color_selected;
			if (has_focus())
				draw_style_box(style_focus, r);
		} else {
			// The hover style applies only to buttons that are not selected; the selected one
			// looks the same under the pointer.
			draw_style_box(i == hover ? style_hover : style_normal, r);
			f = font_normal;
			c = color_normal;
		}

		Size2 ts = widget_string_size(f, b.text);
		if (b.icon.is_valid())
			ts.width += b.icon->get_width();
		// The ascent moves y from the top of the text to its baseline, and rounding down keeps the
		// text on whole pixels.
		Point2 text_ofs = ((r.size - ts) / 2.0 + Point2(0, widget_font_ascent(f))).floor();
		if (b.icon.is_valid()) {
			// The icon takes the starting x of the content and is centred vertically by its own
			// height; the text then moves right past it.
			draw_texture(b.icon, r.pos + Point2(text_ofs.x, Math::floor((r.size.height - b.icon->get_height()) / 2)));
			text_ofs.x += b.icon->get_width() + icon_sep;
		}
		widget_draw_string(f, ci, r.pos + text_ofs, b.text, c);

		// The drawn place is kept for _button_at(), so the mouse is tested against what was last
		// painted, with alignment and expansion included.
		b._pos_cache = ofs;
		b._size_cache = s;
		ofs += s + sep;
	}
}

void ButtonArray::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY:
			// This signal is added to each instance when it is ready, while "button_selected" is
			// registered once for the class in _bind_methods().
			add_user_signal(MethodInfo("mouse_sub_enter"));
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		default:
			break;
	}
}

// ---- input -------------------------------------------------------------------------

int ButtonArray::_button_at(int p_pos) const {
	// The start is inside and the end is not, so two touching buttons never both match. A position
	// in a gap, or past the last button, gives -1. Only the main axis is checked.
	for (int i = 0; i < buttons.size(); i++)
		if (p_pos >= buttons[i]._pos_cache && p_pos < buttons[i]._pos_cache + buttons[i]._size_cache)
			return i;
	return -1;
}

void ButtonArray::_input_event(const InputEvent &p_event) {
	bool horizontal = orientation == HORIZONTAL;
	// The selection stops at both ends without wrapping. At an end the condition fails and the
	// event is not accepted here, which leaves it free for other use, such as moving the focus.
	if (p_event.is_pressed() && p_event.is_action(horizontal ? "ui_left" : "ui_up") && selected > 0) {
		set_selected(selected - 1);
		accept_event();
		// set_selected() emits nothing, so a change made from code is silent and only input
		// reports itself; each input path has to send the signal on its own.
		emit_signal("button_selected", selected);
		return;
	}
	if (p_event.is_pressed() && p_event.is_action(horizontal ? "ui_right" : "ui_down") && selected < buttons.size() - 1) {
		set_selected(selected + 1);
		accept_event();
		emit_signal("button_selected", selected);
		return;
	}
	if (p_event.type == InputEvent::MOUSE_BUTTON && p_event.mouse_button.pressed && p_event.mouse_button.button_index == BUTTON_LEFT) {
		int at = _button_at(horizontal ? p_event.mouse_button.x : p_event.mouse_button.y);
		// A click in a gap keeps the selection. A click on the button already selected still sends
		// the signal.
		if (at >= 0) {
			set_selected(at);
			emit_signal("button_selected", at);
		}
		return;
	}
	if (p_event.type == InputEvent::MOUSE_MOTION) {
		int at = _button_at(horizontal ? p_event.mouse_motion.x : p_event.mouse_motion.y);
		// Motion within one button does nothing, which saves a redraw and a signal for each mouse
		// move.
		if (at != hover) {
			// Stored before the signal, which carries no index, so a handler can read the new
			// button from get_hovered(); that is -1 over a gap.
			hover = at;
			emit_signal("mouse_sub_enter");
			update();
		}
	}
}

// ---- the list ----------------------------------------------------------------------
// Every change of the list can change the minimum size, and says so.

void ButtonArray::add_button(const String &p_text) {
	Button b;
	b.text = p_text;
	buttons.push_back(b);
	update();
	// The first button added to an empty list becomes the selected one.
	if (selected == -1)
		selected = 0;
	minimum_size_changed();
}

void ButtonArray::add_icon_button(const Ref<Texture> &p_icon, const String &p_text) {
	Button b;
	b.text = p_text;
	b.icon = p_icon;
	buttons.push_back(b);
	if (selected == -1)
		selected = 0;
	update();
	minimum_size_changed();
}

void ButtonArray::set_button_text(int p_button, const String &p_text) {
	ERR_FAIL_INDEX(p_button, buttons.size());
	buttons[p_button].text = p_text;
	update();
	minimum_size_changed();
}

void ButtonArray::set_button_icon(int p_button, const Ref<Texture> &p_icon) {
	ERR_FAIL_INDEX(p_button, buttons.size());
	buttons[p_button].icon = p_icon;
	update();
	minimum_size_changed();
}

String ButtonArray::get_button_text(int p_button) const {
	// A bad index reports an error and gives an empty text; the icon getter likewise gives an
	// empty reference.
	ERR_FAIL_INDEX_V(p_button, buttons.size(), "");
	return buttons[p_button].text;
}

Ref<Texture> ButtonArray::get_button_icon(int p_button) const {
	ERR_FAIL_INDEX_V(p_button, buttons.size(), Ref<Texture>());
	return buttons[p_button].icon;
}

int ButtonArray::get_button_count() const { return buttons.size(); }
int ButtonArray::get_selected() const { return selected; }
int ButtonArray::get_hovered() const { return hover; }

void ButtonArray::set_selected(int p_selected) {
	// An empty list refuses every index, so -1 cannot be set from here; it comes from clear() or
	// from removing the last button.
	ERR_FAIL_INDEX(p_selected, buttons.size());
	selected = p_selected;
	update();
}

void ButtonArray::erase_button(int p_button) {
	ERR_FAIL_INDEX(p_button, buttons.size());
	buttons.remove(p_button);
	// Keeps the same button selected when an earlier one goes: with 2 selected, erasing 0 gives 1.
	// Erasing the selected button itself selects the one before it.
	if (p_button <= selected)
		selected--;
	// Erasing the first button while it is selected would give -1, so the new first button is
	// taken instead.
	if (selected < 0)
		selected = 0;
	// Once the list is empty, this turns the 0 back into -1, so the order of these two checks
	// matters.
	if (selected >= buttons.size())
		selected = buttons.size() - 1;
	update();
	minimum_size_changed();
}

void ButtonArray::clear() {
	buttons.clear();
	selected = -1;
	update();
	minimum_size_changed();
}

void ButtonArray::set_align(Align p_align) {
	align = p_align;
	// The alignment only places the buttons within the size given, so the minimum size stays as it
	// was.
	update();
}

ButtonArray::Align ButtonArray::get_align() const { return align; }

void ButtonArray::get_translatable_strings(List<String> *p_strings) const {
	for (int i = 0; i < buttons.size(); i++)
		p_strings->push_back(buttons[i].text);
}

void ButtonArray::_bind_methods() {
	ObjectTypeDB::bind_method("add_button", &ButtonArray::add_button);
	// The extra argument is the default for the text, so a script can add a button with an icon
	// alone.
	ObjectTypeDB::bind_method("add_icon_button", &ButtonArray::add_icon_button, Variant(""));
	ObjectTypeDB::bind_method("set_button_text", &ButtonArray::set_button_text);
	ObjectTypeDB::bind_method("set_button_icon", &ButtonArray::set_button_icon);
	ObjectTypeDB::bind_method("get_button_text", &ButtonArray::get_button_text);
	ObjectTypeDB::bind_method("get_button_icon", &ButtonArray::get_button_icon);
	ObjectTypeDB::bind_method("get_button_count", &ButtonArray::get_button_count);
	ObjectTypeDB::bind_method("get_selected", &ButtonArray::get_selected);
	ObjectTypeDB::bind_method("get_hovered", &ButtonArray::get_hovered);
	ObjectTypeDB::bind_method("set_selected", &ButtonArray::set_selected);
	ObjectTypeDB::bind_method("erase_button", &ButtonArray::erase_button);
	ObjectTypeDB::bind_method("clear", &ButtonArray::clear);
	ObjectTypeDB::bind_method("_input_event", &ButtonArray::_input_event);

	const StringName type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "ALIGN_BEGIN", ALIGN_BEGIN);
	ObjectTypeDB::bind_integer_constant(type, "ALIGN_CENTER", ALIGN_CENTER);
	ObjectTypeDB::bind_integer_constant(type, "ALIGN_END", ALIGN_END);
	ObjectTypeDB::bind_integer_constant(type, "ALIGN_FILL", ALIGN_FILL);
	ObjectTypeDB::bind_integer_constant(type, "ALIGN_EXPAND_FILL", ALIGN_EXPAND_FILL);
	ObjectTypeDB::add_signal(type, MethodInfo("button_selected", PropertyInfo(Variant::INT, "button")));
}

ButtonArray::ButtonArray(Orientation p_orientation) :
		orientation(p_orientation) {
	// The arrow actions act on the focused control, so the array has to be able to take the focus.
	set_focus_mode(FOCUS_ALL);
}
