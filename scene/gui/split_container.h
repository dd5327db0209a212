/*************************************************************************/
/*  split_container.h                                                    */
/*************************************************************************/
// SplitContainer: shares its area between its first two visible Control
// children, separated by a band the user drags with the left mouse button.
// HSplitContainer puts them side by side, VSplitContainer one above the
// other. The split is a signed offset from a rest position that depends on
// which children expand; every sort clamps it against both minimum sizes.
// Main thread only.
#ifndef VARLO_SCENE_GUI_SPLIT_CONTAINER_H
#define VARLO_SCENE_GUI_SPLIT_CONTAINER_H

#include "scene/gui/container.h"

/// Two children and a draggable band between them.
class SplitContainer : public Container {
	OBJ_TYPE(SplitContainer, Container);

	bool vertical; ///< fixed at construction
	int expand_ofs = 0; ///< the split offset along the axis
	int middle_sep = 0; ///< where the first child ends and the band begins
	bool dragging = false;
	int drag_from = 0; ///< mouse coordinate where the drag began
	int drag_ofs = 0; ///< split offset when the drag began
	bool collapsed = false;
	bool dragger_visible = true;
	bool mouse_inside = false;

	/// The p_idx-th (0 or 1) visible, non-top-level Control child; null if none.
	Control *_getch(int p_idx) const;
	/// Band width in the layout: the separation, widened to the grabber.
	int _layout_separation() const;
	/// Clamps the offset and places both children.
	void _resort();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Left press inside the band starts a drag, release ends it, motion moves it.
	void _input_event(const InputEvent &p_event);

	/// Stores the offset unclamped and re-sorts; an equal value does nothing.
	void set_split_offset(int p_offset);
	int get_split_offset() const;
	/// Collapsing removes the band and ends a drag in progress.
	void set_collapsed(bool p_collapsed);
	bool is_collapsed() const;
	/// Hiding the dragger ends a drag in progress.
	void set_dragger_visible(bool p_visible);
	bool is_dragger_visible() const;
	/// Whether a drag of the band is in progress.
	bool is_dragging() const;

	/// Resize cursor over the band or while dragging; else the split cursor.
	CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const override;
	/// Both children's minimums along the axis plus the band; the larger across.
	virtual Size2 get_minimum_size() const override;

	explicit SplitContainer(bool p_vertical = false);
};

/// Children side by side; the band is dragged left and right.
class HSplitContainer : public SplitContainer {
	OBJ_TYPE(HSplitContainer, SplitContainer);

public:
	HSplitContainer() :
			SplitContainer(false) {}
};

/// Children one above the other; the band is dragged up and down.
class VSplitContainer : public SplitContainer {
	OBJ_TYPE(VSplitContainer, SplitContainer);

public:
	VSplitContainer() :
			SplitContainer(true) {}
};

#endif // VARLO_SCENE_GUI_SPLIT_CONTAINER_H
