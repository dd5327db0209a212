/*************************************************************************/
/*  screen_button.h                                                      */
/*************************************************************************/
// TouchScreenButton: an on-screen button for touch input. It draws a normal
// or pressed texture at its origin, hit-tests touches against the texture's
// rectangle or a bit mask, is held by one finger at a time, emits "pressed"
// and "released", and, when bound to an input action, presses and releases
// that action in Input and feeds the matching action events into the scene
// tree, so game code can treat it like a key. Main thread only.
#ifndef VARLO_SCENE_2D_SCREEN_BUTTON_H
#define VARLO_SCENE_2D_SCREEN_BUTTON_H

#include "scene/2d/node_2d.h"
#include "scene/resources/bit_mask.h"
#include "scene/resources/texture.h"

/// A 2D node acting as a touch-screen button.
class TouchScreenButton : public Node2D {
	OBJ_TYPE(TouchScreenButton, Node2D);

public:
	/// When the button is shown and takes input.
	enum VisibilityMode : int {
		VISIBILITY_ALWAYS,
		VISIBILITY_TOUCHSCREEN_ONLY
	};

private:
	Ref<Texture> texture;
	Ref<Texture> texture_pressed;
	Ref<BitMap> bitmask;
	StringName action;
	bool passby_press = false;
	int finger_pressed = -1;
	int action_id = -1;
	VisibilityMode visibility = VISIBILITY_ALWAYS;

	/// True when the button neither draws nor takes input on this machine.
	bool _is_inactive() const;
	/// Whether the touch point (window coordinates) lies on the button.
	bool _is_point_inside(const Point2 &p_point) const;
	/// Presses or releases the bound action and tells the scene tree.
	void _send_action(bool p_pressed);
	/// Takes the hold for p_finger: signal, action, redraw.
	void _press(int p_finger);
	/// Gives the hold up: signal (still held), action, then the state.
	void _release();
	/// action_id from the action name and the input map; -1 when unknown.
	void _resolve_action_id();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Drawn while not pressed; its size is the hit rectangle without a mask.
	void set_texture(const Ref<Texture> &p_texture);
	/// The normal texture.
	Ref<Texture> get_texture() const;

	/// Drawn while pressed, when set.
	void set_texture_pressed(const Ref<Texture> &p_texture);
	/// The pressed texture.
	Ref<Texture> get_texture_pressed() const;

	/// Optional hit mask: a touch counts only where its bit is set.
	void set_bitmask(const Ref<BitMap> &p_bitmask);
	/// The hit mask.
	Ref<BitMap> get_bitmask() const;

	/// The input action to drive; unknown or empty drives none.
	void set_action(const String &p_action);
	/// The action name.
	String get_action() const;

	/// Whether the button shows only with a touch screen.
	void set_visibility_mode(VisibilityMode p_mode);
	/// The visibility mode.
	VisibilityMode get_visibility_mode() const;

	/// A finger sliding on presses, sliding off releases.
	void set_passby_press(bool p_enable);
	/// Whether pass-by press is on.
	bool is_passby_press_enabled() const;

	/// True while a finger holds the button.
	bool is_pressed() const;

	/// The input handler the viewport calls by name.
	void _input(const InputEvent &p_event);

	/// (0, 0) and the normal texture's size; (0, 0, 1, 1) without one.
	Rect2 get_item_rect() const override;

	TouchScreenButton();
};

#endif // VARLO_SCENE_2D_SCREEN_BUTTON_H
