/*************************************************************************/
/*  tool_button.cpp                                                      */
/*************************************************************************/
// The flat default.
#include "scene/gui/tool_button.h"

// Turns on the flat style as soon as the Button base is built, adding no other behaviour.
ToolButton::ToolButton() :
		Button("") {
	set_flat(true);
}
