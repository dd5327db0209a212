/*************************************************************************/
/*  box_container.h                                                      */
/*************************************************************************/
// BoxContainer: children side by side (HBoxContainer) or stacked
// (VBoxContainer), sharing the box's length by minimum sizes, expand flags
// and stretch ratios. Children are packed from the start edge; the last
// expanding child ends exactly at the far edge so truncated shares leave no
// gap. Main thread only.
#ifndef VARLO_SCENE_GUI_BOX_CONTAINER_H
#define VARLO_SCENE_GUI_BOX_CONTAINER_H

#include "scene/gui/container.h"

class MarginContainer;

/// Lays out its visible Control children along one axis.
class BoxContainer : public Container {
	OBJ_TYPE(BoxContainer, Container);

	/// Stacked top to bottom rather than left to right; fixed at construction.
	bool vertical;

	/// Shares out the length and places every counted child.
	void _resort();

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	/// Adds an empty control that expands along the axis; first when p_begin.
	void add_spacer(bool p_begin);

	/// Per axis: the largest child across, the sum of children (plus the
	/// separations) along.
	virtual Size2 get_minimum_size() const override;

	explicit BoxContainer(bool p_vertical = false);
};

/// Children left to right.
class HBoxContainer : public BoxContainer {
	OBJ_TYPE(HBoxContainer, BoxContainer);

public:
	HBoxContainer() :
			BoxContainer(false) {}
};

/// Children top to bottom.
class VBoxContainer : public BoxContainer {
	OBJ_TYPE(VBoxContainer, BoxContainer);

public:
	/// Adds a caption and, below it, a margin container holding p_control;
	/// returns that margin container.
	MarginContainer *add_margin_child(const String &p_label, Control *p_control, bool p_expand = false);

	VBoxContainer() :
			BoxContainer(true) {}
};

#endif // VARLO_SCENE_GUI_BOX_CONTAINER_H
