/*************************************************************************/
/*  popup.h                                                              */
/*************************************************************************/
// Popup: the base of controls shown above the interface for a while (menus,
// dialogs): top level, hidden until popped up, shown through its window's
// modal stack, which also closes it on a click outside or "ui_cancel".
#ifndef VARLO_SCENE_GUI_POPUP_H
#define VARLO_SCENE_GUI_POPUP_H

#include "scene/gui/control.h"

class Popup : public Control {
	OBJ_TYPE(Popup, Control);

	bool exclusive = false; ///< not closed by a click outside or "ui_cancel"
	bool popped_up = false; ///< shown by a pop-up and not yet seen hidden

	/// Emits "about_to_show"; false when a handler freed the popup.
	bool _about_to_show();
	/// Shows, keeps inside the viewport, focuses and reports the pop-up.
	void _show_popped();
	/// The popup's window's size, or the parent area for a window root.
	Size2 _reference_area() const;
	void _popup_at(const Rect2 &p_rect);
	void _popup_centered(const Size2 &p_size, bool p_by_ratio, float p_ratio);

protected:
	/// Runs after the popup is shown and focused.
	virtual void _post_popup() {}
	/// Keeps the popup inside the viewport, the left and top edges winning.
	void _fix_size();
	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_POST_POPUP = 80,
		NOTIFICATION_POPUP_HIDE = 81,
	};

	/// Pops up where the popup stands.
	virtual void popup();
	/// Centred in the reference area; a zero size keeps the current one.
	void popup_centered(const Size2 &p_size = Size2());
	void popup_centered_ratio(float p_ratio = 0.75);
	/// Sized to fit p_minsize and every shown child with its margins.
	void popup_centered_minsize(const Size2 &p_minsize = Size2());
	void set_exclusive(bool p_exclusive);
	bool is_exclusive() const;

	Popup();
};

#endif // VARLO_SCENE_GUI_POPUP_H
