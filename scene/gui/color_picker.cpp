/*************************************************************************/
/*  color_picker.cpp                                                     */
/*************************************************************************/
// The colour picker's widgets, its three slider mappings, and its button.
#include "scene/gui/color_picker.h"

#include "core/object_type_db.h"

// ---- ColorPicker -----------------------------------------------------------------

ColorPicker::ColorPicker() {
	// Builds the left column (swatch and mode chooser) and the right one (four channel rows and
	// the text field). The field updating starts out true, so signals raised during the building
	// are ignored by the handlers that test it.
	VBoxContainer *vbl = memnew(VBoxContainer);
	add_child(vbl);
	Control *box = memnew(Control);
	color_box = box;
	box->set_v_size_flags(SIZE_EXPAND_FILL);
	vbl->add_child(box);
	box->connect("draw", this, "_color_box_draw");
	OptionButton *modes = memnew(OptionButton);
	mode_box = modes;
	// The order must match the Mode enum: set_mode receives the selected item's number and selects
	// items by the mode's number.
	modes->add_item("RGB");
	modes->add_item("HSV");
	modes->add_item("RAW");
	vbl->add_child(modes);
	modes->connect("item_selected", this, "set_mode");

	VBoxContainer *vbr = memnew(VBoxContainer);
	add_child(vbr);
	vbr->set_h_size_flags(SIZE_EXPAND_FILL);
	for (int i = 0; i < 4; i++) {
		HBoxContainer *hbc = memnew(HBoxContainer);
		Label *label = memnew(Label);
		labels[i] = label;
		hbc->add_child(label);
		HSlider *slider = memnew(HSlider);
		scroll[i] = slider;
		hbc->add_child(slider);
		SpinBox *spin = memnew(SpinBox);
		values[i] = spin;
		// The number field shares the slider's range, so limits, step and value are set on the
		// slider alone and just its signal is connected.
		slider->share(spin);
		hbc->add_child(spin);
		slider->set_min(0);
		slider->set_page(0);
		slider->set_h_size_flags(SIZE_EXPAND_FILL);
		slider->connect("value_changed", this, "_value_changed");
		vbr->add_child(hbc);
	}
	HBoxContainer *hhb = memnew(HBoxContainer);
	vbr->add_child(hhb);
	Label *html_num = memnew(Label);
	hhb->add_child(html_num);
	html_num->set_text("#");
	LineEdit *field = memnew(LineEdit);
	html = field;
	hhb->add_child(field);
	field->connect("text_entered", this, "_html_entered");
	field->set_h_size_flags(SIZE_EXPAND_FILL);

	// _update_color restores the flag it found, so it remains true until the widgets have their
	// first values; from then on edits count as the user's.
	updating = true;
	mode = MODE_RGB;
	_update_controls();
	_update_color();
	updating = false;
}

void ColorPicker::_update_controls() {
	// Index 3 is the alpha row in each mode, so hiding its three parts removes alpha from view
	// while the slider keeps holding its value.
	Control *alpha_parts[3] = { values[3].get(), scroll[3].get(), labels[3].get() };
	for (Control *part : alpha_parts) {
		if (part && edit_alpha)
			part->show();
		else if (part)
			part->hide();
	}
}

void ColorPicker::_update_html() {
	LineEdit *field = html.get();
	// The alpha digits appear only when alpha is editable and below 1; an opaque colour gets the
	// shorter text.
	if (field)
		field->set_text(color.to_html(edit_alpha && color.a < 1));
}

void ColorPicker::_update_box() {
	Control *box = color_box.get();
	if (box)
		box->update();
}

void ColorPicker::_update_color() {
	// The previous state is put back at the end, not plain false, because the constructor calls
	// this with the flag already set and needs it to stay so.
	const bool was = updating;
	updating = true;
	static const char *rgb[4] = { "R", "G", "B", "A" };
	static const char *hsv[4] = { "H", "S", "V", "A" };
	for (int i = 0; i < 4; i++) {
		Label *label = labels[i].get();
		if (label)
			label->set_text(mode == MODE_HSV ? hsv[i] : rgb[i]);
		HSlider *slider = scroll[i].get();
		if (!slider)
			continue;
		// Range and step come before the values below, so that a value is not fitted to the
		// previous mode's limits: 200 in RGB would not fit under the 100 of an HSV channel.
		double max = mode == MODE_HSV ? (i == 0 ? 359 : 100) : 255;
		slider->set_max(max);
		slider->set_step(mode == MODE_RGB ? 1 : 0.01);
	}
	double v[4];
	// The colour is the reference and the sliders are a view of it, scaled by mode. A channel of
	// 1.0 shows as 255 in RGB and as 1 in RAW, where the slider can go on to 255; in HSV full
	// saturation shows as 100. _value_changed must use the same factors in reverse.
	if (mode == MODE_HSV) {
		v[0] = color.get_h() * 359;
		v[1] = color.get_s() * 100;
		v[2] = color.get_v() * 100;
		v[3] = color.a * 100;
	} else {
		const double scale = mode == MODE_RGB ? 255 : 1;
		v[0] = color.r * scale;
		v[1] = color.g * scale;
		v[2] = color.b * scale;
		v[3] = color.a * scale;
	}
	for (int i = 0; i < 4; i++) {
		HSlider *slider = scroll[i].get();
		if (slider)
			slider->set_val(v[i]);
	}
	_update_html();
	_update_box();
	updating = was;
}

// Reads the whole colour back from the four sliders, whichever one moved.
void ColorPicker::_value_changed(double p_value) {
	if (updating)
		return;
	double v[4];
	for (int i = 0; i < 4; i++) {
		// The values are collected first, so a missing slider leaves the colour untouched and
		// nothing is emitted.
		HSlider *slider = scroll[i].get();
		if (!slider)
			return;
		v[i] = slider->get_val();
	}
	if (mode == MODE_HSV) {
		// A hue of 1.0 is a full turn and equals 0, so the top is held just short of it: slider
		// 359 gives 1.0 and becomes 0.9972, while 179.5 gives 0.5.
		double h = CLAMP(v[0] / 359.0, 0.0, 0.9972);
		color.set_hsv(h, v[1] / 100.0, v[2] / 100.0, 1.0);
		// Alpha follows set_hsv, which is handed a fixed 1.0 and would otherwise overwrite it.
		color.a = v[3] / 100.0;
	} else {
		const double scale = mode == MODE_RGB ? 255 : 1;
		color = Color(v[0] / scale, v[1] / scale, v[2] / scale, v[3] / scale);
	}
	// The sliders are not rewritten from the colour here: a grey carries no hue, so doing that
	// would lose the hue position once saturation reaches 0.
	updating = true;
	_update_html();
	updating = false;
	_update_box();
	emit_signal("color_changed", color);
}

// Text that is not a colour (a typo, an emptied field) must not stand for
// a choice: the colour stays, the field shows it again, nothing is emitted.
void ColorPicker::_html_entered(const String &p_html) {
	if (updating)
		return;
	if (!Color::html_is_valid(p_html)) {
		updating = true;
		_update_html();
		updating = false;
		return;
	}
	color = Color::html(p_html);
	// Moves the sliders to the new colour and rewrites the text in the picker's own form; the
	// guard inside keeps this from returning through _value_changed, so the signal below goes out
	// once.
	_update_color();
	emit_signal("color_changed", color);
}

void ColorPicker::_color_box_draw() {
	// Runs on the swatch's "draw" signal, which _update_box brings about by asking for a redraw.
	Control *box = color_box.get();
	if (box)
		box->draw_rect(Rect2(Point2(), box->get_size()), color);
}

void ColorPicker::_notification(int p_what) {
	if (p_what == NOTIFICATION_THEME_CHANGED)
		_update_controls();
}

void ColorPicker::set_color(const Color &p_color) {
	color = p_color;
	_update_color();
}

Color ColorPicker::get_color() const { return color; }

void ColorPicker::set_mode(Mode p_mode) {
	// A number outside 0 to 2 is refused before anything changes.
	ERR_FAIL_INDEX(p_mode, 3);
	mode = p_mode;
	// The chooser is touched only when it differs, as after a call from code; when the user picked
	// the item it already matches.
	OptionButton *modes = mode_box.get();
	if (modes && modes->get_selected() != int(p_mode))
		modes->select(p_mode);
	_update_controls();
	// The colour itself is unchanged; it is just shown on the new scale.
	_update_color();
}

ColorPicker::Mode ColorPicker::get_mode() const { return mode; }

void ColorPicker::set_edit_alpha(bool p_show) {
	edit_alpha = p_show;
	_update_controls();
	_update_color();
	_update_box();
}

bool ColorPicker::is_editing_alpha() const { return edit_alpha; }

void ColorPicker::_bind_methods() {
	ObjectTypeDB::bind_method("set_color", &ColorPicker::set_color);
	ObjectTypeDB::bind_method("get_color", &ColorPicker::get_color);
	ObjectTypeDB::bind_method("set_mode", &ColorPicker::set_mode);
	ObjectTypeDB::bind_method("get_mode", &ColorPicker::get_mode);
	ObjectTypeDB::bind_method("set_edit_alpha", &ColorPicker::set_edit_alpha);
	ObjectTypeDB::bind_method("is_editing_alpha", &ColorPicker::is_editing_alpha);
	// The constructor connects the next three by name, as it does set_mode, so the registered
	// names must match those strings.
	ObjectTypeDB::bind_method("_value_changed", &ColorPicker::_value_changed);
	ObjectTypeDB::bind_method("_html_entered", &ColorPicker::_html_entered);
	ObjectTypeDB::bind_method("_color_box_draw", &ColorPicker::_color_box_draw);
	ObjectTypeDB::add_signal(get_type_static(), MethodInfo("color_changed", PropertyInfo(Variant::COLOR, "color")));
}

// ---- ColorPickerButton ---------------------------------------------------------

ColorPickerButton::ColorPickerButton() {
	PopupPanel *panel = memnew(PopupPanel);
	ColorPicker *chooser = memnew(ColorPicker);
	popup = panel;
	picker = chooser;
	panel->add_child(chooser);
	panel->set_child_rect(chooser);
	chooser->connect("color_changed", this, "_color_changed");
	add_child(panel);
}

void ColorPickerButton::_color_changed(const Color &p_color) {
	// The button's face shows the picker's colour, so it is redrawn before the signal is passed
	// on.
	update();
	emit_signal("color_changed", p_color);
}

void ColorPickerButton::pressed() {
	PopupPanel *panel = popup.get();
	ColorPicker *chooser = picker.get();
	ERR_FAIL_NULL(panel);
	ERR_FAIL_NULL(chooser);
	// The height follows the picker, whose alpha row may be hidden. With a minimum of 290 the
	// panel is 300 high, and for a button at y 500 it spans 200 to 500, ending at the button's top
	// edge.
	Size2 ms = Size2(350, chooser->get_combined_minimum_size().height + 10);
	panel->set_pos(get_global_pos() - Size2(0, ms.height));
	panel->set_size(ms);
	panel->popup();
}

void ColorPickerButton::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		// The swatch shows the picker's colour; none once a script freed it.
		ColorPicker *chooser = picker.get();
		// The swatch fills what the style box leaves free: with an offset of (4, 4) and a minimum
		// size of 8x8, a 40x20 button gets 32x12 at (4, 4).
		Ref<StyleBox> normal = get_stylebox("normal");
		if (chooser)
			draw_rect(Rect2(normal->get_offset(), get_size() - normal->get_minimum_size()), chooser->get_color());
	}
}

void ColorPickerButton::set_color(const Color &p_color) {
	ColorPicker *chooser = picker.get();
	ERR_FAIL_NULL(chooser);
	chooser->set_color(p_color);
	// The picker emits nothing for a colour set from code, so _color_changed does not run and the
	// redraw is requested here.
	update();
}

Color ColorPickerButton::get_color() const {
	ColorPicker *chooser = picker.get();
	ERR_FAIL_NULL_V(chooser, Color());
	return chooser->get_color();
}

void ColorPickerButton::set_edit_alpha(bool p_show) {
	ColorPicker *chooser = picker.get();
	ERR_FAIL_NULL(chooser);
	chooser->set_edit_alpha(p_show);
}

bool ColorPickerButton::is_editing_alpha() const {
	ColorPicker *chooser = picker.get();
	ERR_FAIL_NULL_V(chooser, false);
	return chooser->is_editing_alpha();
}

void ColorPickerButton::_bind_methods() {
	ObjectTypeDB::bind_method("set_color", &ColorPickerButton::set_color);
	ObjectTypeDB::bind_method("get_color", &ColorPickerButton::get_color);
	ObjectTypeDB::bind_method("set_edit_alpha", &ColorPickerButton::set_edit_alpha);
	ObjectTypeDB::bind_method("is_editing_alpha", &ColorPickerButton::is_editing_alpha);
	ObjectTypeDB::bind_method("_color_changed", &ColorPickerButton::_color_changed);
	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("color_changed", PropertyInfo(Variant::COLOR, "color")));
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "edit_alpha"), "set_edit_alpha", "is_editing_alpha");
}
