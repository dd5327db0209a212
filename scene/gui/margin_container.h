/*************************************************************************/
/*  margin_container.h                                                   */
/*************************************************************************/
// MarginContainer: every child gets the container's whole area less the
// theme's "margin" on the left side.
#ifndef VARLO_SCENE_GUI_MARGIN_CONTAINER_H
#define VARLO_SCENE_GUI_MARGIN_CONTAINER_H

#include "scene/gui/container.h"

/// Insets its Control children from the left edge.
class MarginContainer : public Container {
	OBJ_TYPE(MarginContainer, Container);

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	/// Largest child minimum per axis, the width plus the margin.
	virtual Size2 get_minimum_size() const override;
};

#endif // VARLO_SCENE_GUI_MARGIN_CONTAINER_H
