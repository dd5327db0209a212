/*************************************************************************/
/*  check_box.h                                                          */
/*************************************************************************/
// CheckBox: a toggle button with its text on the left and a check mark at
// the left edge; anywhere below a ButtonGroup it shows radio marks instead.
// The room for the mark comes from the content margins of its style boxes.
#ifndef VARLO_SCENE_GUI_CHECK_BOX_H
#define VARLO_SCENE_GUI_CHECK_BOX_H

#include "scene/gui/button.h"

class CheckBox : public Button {
	OBJ_TYPE(CheckBox, Button);

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	/// Whether any node parent is a ButtonGroup. This walk follows node
	/// parents, not canvas items, so it may disagree with group membership.
	bool is_radio() const;

	CheckBox(const String &p_text = String());
};

#endif // VARLO_SCENE_GUI_CHECK_BOX_H
