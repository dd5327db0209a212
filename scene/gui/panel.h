/*************************************************************************/
/*  panel.h                                                              */
/*************************************************************************/
// Panel: a control that draws its themed "panel" style box over its whole
// rectangle; the window's tooltip panel is one.
#ifndef VARLO_SCENE_GUI_PANEL_H
#define VARLO_SCENE_GUI_PANEL_H

#include "scene/gui/control.h"

/// A themed background.
class Panel : public Control {
	OBJ_TYPE(Panel, Control);

protected:
	void _notification(int p_what);
	static void _bind_methods() {}
};

#endif // VARLO_SCENE_GUI_PANEL_H
