/*************************************************************************/
/*  camera_2d.h                                                          */
/*************************************************************************/
// Camera2D: the node that picks which part of the 2D world its viewport
// shows. While current it turns its global position and its settings
// (anchor, drag margins or fixed offsets, smoothing, limits, offset, zoom)
// into the viewport's canvas transform and tells the viewport's camera group
// ("_camera_moved"), where parallax backgrounds listen.
//
// Cameras of one viewport share the group "__cameras_<viewport id>", so
// making one current clears the others with a single group call. Main
// thread only.
#ifndef VARLO_SCENE_2D_CAMERA_2D_H
#define VARLO_SCENE_2D_CAMERA_2D_H

#include "scene/2d/node_2d.h"

class Viewport;

/// A 2D camera driving the canvas transform of its viewport.
class Camera2D : public Node2D {
	OBJ_TYPE(Camera2D, Node2D);

	Point2 camera_pos;
	Point2 smoothed_camera_pos;
	bool first = true;
	Viewport *viewport = nullptr;
	StringName group_name;
	StringName canvas_group_name;
	RID canvas;
	Vector2 offset;
	Vector2 zoom = Vector2(1, 1);
	bool centered = true;
	bool rotating = false;
	bool current = false;
	float smoothing = 0;
	int limit[4];
	float drag_margin[4];
	bool h_drag_enabled = true;
	bool v_drag_enabled = true;
	float h_ofs = 0;
	float v_ofs = 0;
	Point2 camera_screen_center;

	/// Moves r_view so the area it covers lies within the limits, the left
	/// and top limits winning when the view is larger than they allow.
	void _clamp_to_limits(Rect2 &r_view) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

	/// Recomputes the view and hands it to the viewport and the camera
	/// group; does nothing unless current and inside a running tree.
	void _update_scroll();
	/// Group callback: become current if p_which is this camera, else stop.
	void _make_current(Object *p_which);
	/// Setter of the "current" property.
	void _set_current(bool p_current);

public:
	/// The canvas transform this camera wants for its viewport.
	virtual Matrix32 get_camera_transform();

	/// Shift added to the view after the first limit clamp; updates.
	void set_offset(const Vector2 &p_offset);
	/// The offset.
	Vector2 get_offset() const;

	/// View centred on the camera (true), or with its top-left corner on
	/// the node, following it without drag margins.
	void set_centered(bool p_centered);
	/// Whether the view is centred.
	bool is_centered() const;

	/// The view turns with the camera's global rotation; updates.
	void set_rotating(bool p_rotating);
	/// Whether the view turns with the camera.
	bool is_rotating() const;

	/// Makes this camera the current one of its viewport.
	void make_current();
	/// Makes no camera of the viewport current.
	void clear_current();
	/// Whether this camera drives its viewport.
	bool is_current() const;

	/// One view edge in canvas coordinates; takes effect at the next update.
	void set_limit(Margin p_margin, int p_limit);
	/// One view edge; 0 for a bad margin.
	int get_limit(Margin p_margin) const;

	/// Use drag margins vertically (true) or the fixed offset v_ofs.
	void set_v_drag_enabled(bool p_enabled);
	/// Whether vertical drag margins are used.
	bool is_v_drag_enabled() const;
	/// Use drag margins horizontally (true) or the fixed offset h_ofs.
	void set_h_drag_enabled(bool p_enabled);
	/// Whether horizontal drag margins are used.
	bool is_h_drag_enabled() const;

	/// Fixed vertical displacement used while vertical drag is off.
	void set_v_offset(float p_offset);
	/// The fixed vertical displacement.
	float get_v_offset() const;
	/// Fixed horizontal displacement used while horizontal drag is off.
	void set_h_offset(float p_offset);
	/// The fixed horizontal displacement.
	float get_h_offset() const;

	/// One drag margin, a fraction of half the viewport size.
	void set_drag_margin(Margin p_margin, float p_drag_margin);
	/// One drag margin; 0 for a bad margin.
	float get_drag_margin(Margin p_margin) const;

	/// The drag-limited position (not the eased one).
	Vector2 get_camera_pos() const;
	/// Centre of the last computed view, in canvas coordinates.
	Vector2 get_camera_screen_center() const;

	/// Canvas units per viewport pixel on each axis; updates. A zero or
	/// non-finite component is refused with a report.
	void set_zoom(const Vector2 &p_zoom);
	/// The zoom.
	Vector2 get_zoom() const;

	/// Follow-smoothing speed; above 0 the view eases once per fixed step.
	void set_follow_smoothing(float p_speed);
	/// The follow-smoothing speed.
	float get_follow_smoothing() const;

	/// Runs the update now.
	void force_update_scroll();

	Camera2D();
};

#endif // VARLO_SCENE_2D_CAMERA_2D_H
