/*************************************************************************/
/*  interpolated_camera.h                                                */
/*************************************************************************/
// InterpolatedCamera: a Camera that moves, each idle frame while enabled,
// part of the way toward a target node's global transform (and, following a
// camera of the same projection, toward its near, far and field of view or
// size). The part is speed x frame time, clamped to 0..1 so that a long
// frame or a high speed lands on the target rather than past it; a negative
// speed is refused.
#ifndef VARLO_SCENE_3D_INTERPOLATED_CAMERA_H
#define VARLO_SCENE_3D_INTERPOLATED_CAMERA_H

#include "scene/3d/camera.h"

/// A camera that follows a target smoothly.
class InterpolatedCamera : public Camera {
	OBJ_TYPE(InterpolatedCamera, Camera);

	bool enabled = false;
	float speed = 1;
	NodePath target;

	void _set_target(Object *p_target);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_target_path(const NodePath &p_path);
	NodePath get_target_path() const { return target; }
	/// Stores the path to p_target.
	void set_target(const Spatial *p_target);
	/// Refuses a negative or non-finite rate.
	void set_speed(float p_speed);
	float get_speed() const { return speed; }
	void set_interpolation_enabled(bool p_enable);
	bool is_interpolation_enabled() const { return enabled; }

	InterpolatedCamera() {}
};

#endif // VARLO_SCENE_3D_INTERPOLATED_CAMERA_H
