/*************************************************************************/
/*  color_picker.h                                                       */
/*************************************************************************/
// ColorPicker: edits one colour through a swatch, a mode chooser (RGB, HSV,
// RAW), four channel sliders with number fields and a hexadecimal text
// field; every edit by the user emits "color_changed", set_color is silent.
// ColorPickerButton: a button showing the colour that opens a picker in a
// panel just above itself and passes its "color_changed" on.
#ifndef VARLO_SCENE_GUI_COLOR_PICKER_H
#define VARLO_SCENE_GUI_COLOR_PICKER_H

#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/inner_child.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/option_button.h"
#include "scene/gui/popup_panel.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"

class ColorPicker : public HBoxContainer {
	OBJ_TYPE(ColorPicker, HBoxContainer);

public:
	enum Mode : int {
		MODE_RGB,
		MODE_HSV,
		MODE_RAW
	};

private:
	Mode mode = MODE_RGB;
	// Inner children; a part a script freed is left out (the sliders hold
	// the channels, so without one of them no choice is read back).
	InnerChild<OptionButton> mode_box;
	InnerChild<Control> color_box;
	InnerChild<HSlider> scroll[4];
	InnerChild<SpinBox> values[4];
	InnerChild<Label> labels[4];
	InnerChild<LineEdit> html;
	bool edit_alpha = true;
	Color color = Color(0, 0, 0, 1);
	bool updating = true; ///< the picker writes its own widgets: their signals are ignored

	void _update_controls();
	/// Sliders, text and swatch from the colour.
	void _update_color();
	void _update_html();
	/// Redraws the colour swatch.
	void _update_box();
	void _value_changed(double p_value);
	void _html_entered(const String &p_html);
	void _color_box_draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_color(const Color &p_color);
	Color get_color() const;
	void set_mode(Mode p_mode);
	Mode get_mode() const;
	void set_edit_alpha(bool p_show);
	bool is_editing_alpha() const;

	ColorPicker();
};

class ColorPickerButton : public Button {
	OBJ_TYPE(ColorPickerButton, Button);

	InnerChild<PopupPanel> popup;
	InnerChild<ColorPicker> picker; ///< a child of the popup

	void _color_changed(const Color &p_color);

protected:
	void pressed() override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_color(const Color &p_color);
	Color get_color() const;
	void set_edit_alpha(bool p_show);
	bool is_editing_alpha() const;
	ColorPicker *get_picker() { return picker.get(); }
	PopupPanel *get_popup() { return popup.get(); }

	ColorPickerButton();
};

#endif // VARLO_SCENE_GUI_COLOR_PICKER_H
