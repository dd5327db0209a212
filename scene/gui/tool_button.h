/*************************************************************************/
/*  tool_button.h                                                        */
/*************************************************************************/
// ToolButton: a flat button, drawing a background only when hovered,
// pressed or disabled.
#ifndef VARLO_SCENE_GUI_TOOL_BUTTON_H
#define VARLO_SCENE_GUI_TOOL_BUTTON_H

#include "scene/gui/button.h"

class ToolButton : public Button {
	OBJ_TYPE(ToolButton, Button);

protected:
	static void _bind_methods() {}

public:
	ToolButton();
};

#endif // VARLO_SCENE_GUI_TOOL_BUTTON_H
