/*************************************************************************/
/*  button_array.h                                                       */
/*************************************************************************/
// ButtonArray: one control showing a row (HButtonArray) or a column
// (VButtonArray) of text-and-icon buttons, exactly one of them selected,
// all drawn by the control itself from plain records (no child nodes).
//
// Hit testing reads the ranges stored by the last drawing. The buttons are
// reached by scripts and scenes through the dynamic "button/..." properties.
// Every change of the list announces a change of the minimum size.
#ifndef VARLO_SCENE_GUI_BUTTON_ARRAY_H
#define VARLO_SCENE_GUI_BUTTON_ARRAY_H

#include "scene/gui/control.h"

class ButtonArray : public Control {
	OBJ_TYPE(ButtonArray, Control);

public:
	/// Any int is a valid value: "button/align" stores it unchecked, and
	/// values beyond these lay out as ALIGN_BEGIN.
	enum Align : int {
		ALIGN_BEGIN,
		ALIGN_CENTER,
		ALIGN_END,
		ALIGN_FILL,
		ALIGN_EXPAND_FILL
	};

private:
	Orientation orientation;
	Align align = ALIGN_CENTER;
	int selected = -1;
	int hover = -1;
	double min_button_size = -1; ///< smallest drawn extent; -1: none

	struct Button {
		String text;
		Ref<Texture> icon;
		mutable int _ms_cache = 0; ///< minimum extent along the axis
		int _pos_cache = 0; ///< start along the axis at the last drawing
		int _size_cache = 0; ///< extent along the axis at the last drawing
	};
	Vector<Button> buttons;

	/// The button whose drawn range holds p_pos along the axis; -1 for none.
	int _button_at(int p_pos) const;
	void _draw();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _input_event(const InputEvent &p_event);
	virtual Size2 get_minimum_size() const override;
	virtual void get_translatable_strings(List<String> *p_strings) const override;

	void add_button(const String &p_text);
	void add_icon_button(const Ref<Texture> &p_icon, const String &p_text = "");
	void set_button_text(int p_button, const String &p_text);
	void set_button_icon(int p_button, const Ref<Texture> &p_icon);
	String get_button_text(int p_button) const;
	Ref<Texture> get_button_icon(int p_button) const;
	int get_button_count() const;
	int get_selected() const;
	int get_hovered() const;
	/// Selects without the signal.
	void set_selected(int p_selected);
	/// The selection follows its button; erasing it selects the one before.
	void erase_button(int p_button);
	void clear();
	void set_align(Align p_align);
	Align get_align() const;

	ButtonArray(Orientation p_orientation = HORIZONTAL);
};

class HButtonArray : public ButtonArray {
	OBJ_TYPE(HButtonArray, ButtonArray);

protected:
	static void _bind_methods() {}

public:
	HButtonArray() :
			ButtonArray(HORIZONTAL) {}
};

class VButtonArray : public ButtonArray {
	OBJ_TYPE(VButtonArray, ButtonArray);

protected:
	static void _bind_methods() {}

public:
	VButtonArray() :
			ButtonArray(VERTICAL) {}
};

#endif // VARLO_SCENE_GUI_BUTTON_ARRAY_H
