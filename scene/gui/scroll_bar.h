/*************************************************************************/
/*  scroll_bar.h                                                         */
/*************************************************************************/
// ScrollBar: a Range drawn as a decrement button, a track with a grabber
// whose length shows the page, and an increment button along one axis.
//
// Arrows and keys step the value, the track and the wheel page it, the
// grabber drags it. A bar can also follow drags on another control, its drag
// slave (the content it scrolls): under the touch-screen hint a press there
// starts touch scrolling, motion moves the value against the pointer, and a
// release with speed coasts to a stop (1000 units per second per second).
//
// Geometry, along the axis: [decr][scroll box margin | track ... ][incr];
// the grabber's start travels over the track length, get_area_size().
#ifndef VARLO_SCENE_GUI_SCROLL_BAR_H
#define VARLO_SCENE_GUI_SCROLL_BAR_H

#include "scene/gui/range.h"

/// The scroll bar on either axis.
class ScrollBar : public Range {
	OBJ_TYPE(ScrollBar, Range);

	enum HiliteStatus {
		HILITE_NONE,
		HILITE_DECR,
		HILITE_RANGE,
		HILITE_INCR,
	};

	static bool focus_by_default;

	Orientation orientation;
	float custom_step = -1; ///< arrow step when 0 or more, else the Range step
	HiliteStatus hilite = HILITE_NONE;

	struct Drag {
		bool active = false;
		float pos_at_click = 0; ///< from the end of the decrement button
		float value_at_click = 0; ///< unit value at the press
	} drag;

	NodePath drag_slave_path;
	Node *drag_slave = nullptr; ///< resolved while inside the tree

	Vector2 drag_slave_speed;
	Vector2 drag_slave_accum; ///< negated pointer travel since the press
	Vector2 drag_slave_from; ///< value at the press, on the bar's axis
	Vector2 last_drag_slave_accum;
	float time_since_motion = 0;
	bool drag_slave_touching = false;
	bool drag_slave_touching_deaccel = false;

	/// The arrows' step.
	double _arrow_step() const;
	/// Along-the-axis component of a vector.
	float _along(const Vector2 &p_v) const { return orientation == HORIZONTAL ? p_v.x : p_v.y; }
	/// The value on the axis component, the other 0.
	Vector2 _on_axis(float p_v) const { return orientation == HORIZONTAL ? Vector2(p_v, 0) : Vector2(0, p_v); }
	void _connect_slave();
	void _disconnect_slave();
	void _stop_touch();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Every bar made afterwards takes FOCUS_ALL.
	static void set_can_focus_by_default(bool p_can_focus);

	void _input_event(InputEvent p_event);
	void _drag_slave_input(const InputEvent &p_input);
	void _drag_slave_exit();

	void set_custom_step(float p_step);
	float get_custom_step() const;
	void set_drag_slave(const NodePath &p_path);
	NodePath get_drag_slave() const;

	/// Grabber minimum length: the grabber box's minimum plus centre size.
	double get_grabber_min_size() const;
	/// The grabber's length: its minimum plus the page's share of the track.
	double get_grabber_size() const;
	/// How far the grabber's start can travel.
	double get_area_size() const;
	/// Where the grabber starts, from the track's start.
	double get_grabber_offset() const;

	virtual Size2 get_minimum_size() const override;

	ScrollBar(Orientation p_orientation = VERTICAL);
	~ScrollBar();
};

class HScrollBar : public ScrollBar {
	OBJ_TYPE(HScrollBar, ScrollBar);

protected:
	static void _bind_methods() {}

public:
	HScrollBar();
};

class VScrollBar : public ScrollBar {
	OBJ_TYPE(VScrollBar, ScrollBar);

protected:
	static void _bind_methods() {}

public:
	VScrollBar();
};

#endif // VARLO_SCENE_GUI_SCROLL_BAR_H
