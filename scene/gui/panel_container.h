/*************************************************************************/
/*  panel_container.h                                                    */
/*************************************************************************/
// PanelContainer: draws a "panel" style box as its background and gives
// every child the area inside the box's content margins.
#ifndef VARLO_SCENE_GUI_PANEL_CONTAINER_H
#define VARLO_SCENE_GUI_PANEL_CONTAINER_H

#include "scene/gui/container.h"

/// A container with a style-box background.
class PanelContainer : public Container {
	OBJ_TYPE(PanelContainer, Container);

	/// The own class's "panel", else the one of "PanelContainer".
	Ref<StyleBox> _get_panel_style() const;

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	/// Largest visible child minimum plus the style box's margins.
	virtual Size2 get_minimum_size() const override;
};

#endif // VARLO_SCENE_GUI_PANEL_CONTAINER_H
