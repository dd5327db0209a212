/*************************************************************************/
/*  popup.h                                                              */
/*************************************************************************/
// Popup: the base of controls shown above the interface for a while (menus,
// dialogs): top level, hidden until popped up, shown through its window's
// modal stack, which also closes it on a click outside or "ui_cancel".
//
// Built so far: popup() and the hide report. The centred pop-ups and
// PopupPanel join later.
#ifndef VARLO_SCENE_GUI_POPUP_H
#define VARLO_SCENE_GUI_POPUP_H

#include "scene/gui/control.h"

class Popup : public Control {
	OBJ_TYPE(Popup, Control);

	bool exclusive = false; ///< not closed by a click outside or "ui_cancel"
	bool popped_up = false; ///< shown by a pop-up and not yet seen hidden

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
	void set_exclusive(bool p_exclusive);
	bool is_exclusive() const;

	Popup();
};

#endif // VARLO_SCENE_GUI_POPUP_H
