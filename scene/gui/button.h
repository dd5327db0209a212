/*************************************************************************/
/*  button.h                                                             */
/*************************************************************************/
// Button: a text and an optional icon over a style box chosen by the draw
// mode; the base of the check, tool, menu and option buttons.
//
// Every theme item is looked up under the control's own class name, so each
// subclass is styled by entries of its own type.
#ifndef VARLO_SCENE_GUI_BUTTON_H
#define VARLO_SCENE_GUI_BUTTON_H

#include "scene/gui/base_button.h"

/// The standard push button.
class Button : public BaseButton {
	OBJ_TYPE(Button, BaseButton);

public:
	enum TextAlign : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT
	};

private:
	bool flat = false; ///< no background in DRAW_NORMAL
	String text; ///< already translated
	Ref<Texture> icon;
	bool clip_text = false; ///< the text is cut instead of widening the button
	TextAlign align = ALIGN_CENTER;

	/// get_minimum_size is asked on every layout pass that reaches the
	/// button (a scrolled list asks thousands per frame) and costs a text
	/// measure and five theme look-ups; it changes only with the text, the
	/// icon, clipping and the theme, each of which drops the cache.
	mutable Size2 minsize_cache;
	mutable bool minsize_valid = false;

	/// The button's own icon, else the theme's "icon" when it has one.
	Ref<Texture> _effective_icon() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Style box minimum plus the text (unless clipped) and the icon.
	virtual Size2 get_minimum_size() const override;

	void set_text(const String &p_text);
	String get_text() const;
	void set_icon(const Ref<Texture> &p_icon);
	/// The button's own icon, not the theme's.
	Ref<Texture> get_icon() const;
	/// The theme lookup stays reachable beside it.
	using Control::get_icon;
	void set_flat(bool p_flat);
	bool is_flat() const;
	void set_clip_text(bool p_clip_text);
	bool get_clip_text() const;
	void set_text_align(TextAlign p_align);
	TextAlign get_text_align() const;

	Button(const String &p_text = String());
};

#endif // VARLO_SCENE_GUI_BUTTON_H
