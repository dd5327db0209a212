/*************************************************************************/
/*  center_container.h                                                   */
/*************************************************************************/
// CenterContainer: every child at its minimum size, centred on the
// container's middle or, with use_top_left, on its top-left corner.
#ifndef VARLO_SCENE_GUI_CENTER_CONTAINER_H
#define VARLO_SCENE_GUI_CENTER_CONTAINER_H

#include "scene/gui/container.h"

/// Centres each Control child independently.
class CenterContainer : public Container {
	OBJ_TYPE(CenterContainer, Container);

	/// Centre on the origin instead of the middle.
	bool use_top_left = false;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stores the flag and re-sorts.
	void set_use_top_left(bool p_enable);
	bool is_using_top_left() const;

	/// (0, 0) with use_top_left; else the largest child minimum per axis.
	virtual Size2 get_minimum_size() const override;

	CenterContainer();
};

#endif // VARLO_SCENE_GUI_CENTER_CONTAINER_H
