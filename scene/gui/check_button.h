/*************************************************************************/
/*  check_button.h                                                       */
/*************************************************************************/
// CheckButton: a toggle button with its text on the left and an on/off
// switch at the right edge.
#ifndef VARLO_SCENE_GUI_CHECK_BUTTON_H
#define VARLO_SCENE_GUI_CHECK_BUTTON_H

#include "scene/gui/button.h"

class CheckButton : public Button {
	OBJ_TYPE(CheckButton, Button);

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	CheckButton();
};

#endif // VARLO_SCENE_GUI_CHECK_BUTTON_H
