/*************************************************************************/
/*  tooltip_popup.h                                                      */
/*************************************************************************/
// The two parts of a window's tooltip popup: the panel behind the text and
// the label holding it. They add nothing to Panel and Label; their own class
// names let a theme style tooltips apart from every other panel and label
// (an empty theme type looks items up under the class name).
#ifndef VARLO_SCENE_GUI_TOOLTIP_POPUP_H
#define VARLO_SCENE_GUI_TOOLTIP_POPUP_H

#include "scene/gui/label.h"
#include "scene/gui/panel.h"

/// The background of the tooltip popup; styled by "panel" of "TooltipPanel".
class TooltipPanel : public Panel {
	OBJ_TYPE(TooltipPanel, Panel);

public:
	TooltipPanel() {}
};

/// The tooltip text; its font, colours and shadow come from "TooltipLabel".
class TooltipLabel : public Label {
	OBJ_TYPE(TooltipLabel, Label);

public:
	TooltipLabel() {}
};

#endif // VARLO_SCENE_GUI_TOOLTIP_POPUP_H
