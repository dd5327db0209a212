/*************************************************************************/
/*  popup_panel.h                                                        */
/*************************************************************************/
// PopupPanel: a popup that draws the "panel" style box behind its content
// and can fit one child inside the panel's margins.
#ifndef VARLO_SCENE_GUI_POPUP_PANEL_H
#define VARLO_SCENE_GUI_POPUP_PANEL_H

#include "scene/gui/popup.h"

class PopupPanel : public Popup {
	OBJ_TYPE(PopupPanel, Popup);

protected:
	void _notification(int p_what);

public:
	/// Anchors p_child to fill the panel less the style's margins, as they
	/// are now (a later theme change does not move it).
	void set_child_rect(Control *p_child);
};

#endif // VARLO_SCENE_GUI_POPUP_PANEL_H
