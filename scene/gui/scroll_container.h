/*************************************************************************/
/*  scroll_container.h                                                   */
/*************************************************************************/
// ScrollContainer: shows one content child larger than itself through a
// clipped window, scrolled by a horizontal and a vertical bar it owns as
// children, by the mouse wheel (vertically) and, under the touch-screen
// hint, by dragging the content with inertia.
//
// Every content child sits at (-scroll.x, -scroll.y) with its combined
// minimum size on an enabled axis and the container's full extent on a
// disabled one. A bar shows only while the content does not fit; the room
// of the other bar is subtracted whether that bar shows or not.
//
// Frame flow: a bar's "value_changed" -> _scroll_moved -> queue_sort ->
// NOTIFICATION_SORT_CHILDREN (place the children); NOTIFICATION_DRAW ->
// update_scrollbars (show, hide, size the bars) -> clip.
#ifndef VARLO_SCENE_GUI_SCROLL_CONTAINER_H
#define VARLO_SCENE_GUI_SCROLL_CONTAINER_H

#include "scene/gui/container.h"
#include "scene/gui/inner_child.h"
#include "scene/gui/scroll_bar.h"

/// A container that scrolls its content child.
class ScrollContainer : public Container {
	OBJ_TYPE(ScrollContainer, Container);

	InnerChild<HScrollBar> h_scroll;
	InnerChild<VScrollBar> v_scroll;

	/// Both bars; false when a script freed either, and the container then
	/// neither scrolls nor lays them out.
	bool _get_bars(HScrollBar *&r_h, VScrollBar *&r_v) const;

	Size2 child_max_size; ///< largest content minimum size of the last layout
	Size2 scroll; ///< offset applied to the content

	Vector2 drag_speed; ///< scroll units per second
	Vector2 drag_accum; ///< negated finger travel since the press
	Vector2 drag_from; ///< bar values at the press
	Vector2 last_drag_accum; ///< drag_accum at the last speed sample
	float time_since_motion = 0;
	bool drag_touching = false;
	bool drag_touching_deaccel = false;
	bool scroll_h = true;
	bool scroll_v = true;

	void _cancel_drag();
	/// Places the content children.
	void _sort_children();
	/// One fixed step of a touch drag or its inertia.
	void _drag_step(float p_dt);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// 1 by 1: layouts may make it as small as they like.
	virtual Size2 get_minimum_size() const override;
	/// Pointer events outside the container do not reach the content.
	virtual bool clips_input() const override;

	void _input_event(const InputEvent &p_input_event);
	/// The bars' "value_changed": the content follows them.
	void _scroll_moved(float p_to);
	/// Anchors the bars to the right and bottom edges and raises them.
	void _update_scrollbar_pos();
	/// Shows, hides and sizes the bars for the content.
	void update_scrollbars();

	void set_enable_h_scroll(bool p_enable);
	bool is_h_scroll_enabled() const;
	void set_enable_v_scroll(bool p_enable);
	bool is_v_scroll_enabled() const;
	/// Set the bar's value (clamped) and end any touch drag.
	void set_h_scroll(int p_pos);
	int get_h_scroll() const;
	void set_v_scroll(int p_pos);
	int get_v_scroll() const;

	ScrollContainer();
};

#endif // VARLO_SCENE_GUI_SCROLL_CONTAINER_H
