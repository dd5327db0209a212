/*************************************************************************/
/*  base_button.h                                                        */
/*************************************************************************/
// BaseButton: the press and toggle state machine every clickable button
// stands on.
//
// The left mouse button and the "ui_accept" action drive one small state
// machine (idle, mouse press, key press); the draw mode is read from it, and
// an activation runs one of six fixed sequences of callbacks and signals
// (which depends on the input path and the toggle mode). Subclasses draw by
// get_draw_mode() and may override pressed() and toggled().
//
// A button below a ButtonGroup (found through its canvas-item parents) joins
// it on entering the tree and leaves it on exiting, so the group never holds
// a button that is outside the tree.
#ifndef VARLO_SCENE_GUI_BASE_BUTTON_H
#define VARLO_SCENE_GUI_BASE_BUTTON_H

#include "scene/gui/control.h"

class ButtonGroup;

/// The press, hover and toggle logic shared by all buttons.
class BaseButton : public Control {
	OBJ_TYPE(BaseButton, Control);

public:
	enum DrawMode {
		DRAW_NORMAL,
		DRAW_PRESSED,
		DRAW_HOVER,
		DRAW_DISABLED,
	};

private:
	bool toggle_mode = false;

	struct Status {
		bool pressed = false; ///< the stored on/off state (toggle mode)
		bool hovering = false; ///< the pointer is over the control
		bool press_attempt = false; ///< a press is in progress
		bool pressing_inside = false; ///< during a press, the pointer is inside
		bool disabled = false;
		bool click_on_press = false; ///< mouse activation on the press
		int pressing_button = 0; ///< "ui_accept" presses held
	} status;

	/// The group joined on entering the tree; not owned.
	ButtonGroup *group = nullptr;

	/// The activation sequences; the script callbacks sit where each path
	/// has always called them.
	void _activate_mouse_on_press();
	void _activate_mouse_on_release();
	void _activate_accept();
	void _call_script(const StringName &p_method);
	void _call_script(const StringName &p_method, bool p_arg);

protected:
	/// Activation hooks; the base calls the script's "pressed" / "toggled".
	virtual void pressed();
	virtual void toggled(bool p_pressed);
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// The input state machine, reached through the GUI dispatch.
	virtual void _input_event(InputEvent p_event);

	/// In toggle mode only: stores the state and redraws, emitting nothing.
	void set_pressed(bool p_pressed);
	/// The stored state in toggle mode, else whether a press is in progress.
	bool is_pressed() const;
	bool is_pressing() const;
	bool is_hovered() const;
	void set_toggle_mode(bool p_on);
	bool is_toggle_mode() const;
	/// Also switches the focus mode (none when disabled, all when enabled).
	void set_disabled(bool p_disabled);
	bool is_disabled() const;
	void set_click_on_press(bool p_click_on_press);
	bool get_click_on_press() const;
	/// How the button is to be drawn now.
	DrawMode get_draw_mode() const;

	BaseButton();
};

#endif // VARLO_SCENE_GUI_BASE_BUTTON_H
