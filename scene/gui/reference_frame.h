/*************************************************************************/
/*  reference_frame.h                                                    */
/*************************************************************************/
// ReferenceFrame: an invisible control in a running game that shows its
// themed "border" outline only while editing, to mark out an area.
#ifndef VARLO_SCENE_GUI_REFERENCE_FRAME_H
#define VARLO_SCENE_GUI_REFERENCE_FRAME_H

#include "scene/gui/control.h"

/// An outline drawn in editor-hint mode only.
class ReferenceFrame : public Control {
	OBJ_TYPE(ReferenceFrame, Control);

protected:
	void _notification(int p_what);
	static void _bind_methods() {}
};

#endif // VARLO_SCENE_GUI_REFERENCE_FRAME_H
