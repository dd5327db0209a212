/*************************************************************************/
/*  interpolated_camera.cpp                                              */
/*************************************************************************/
#include "scene/3d/interpolated_camera.h"

#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"

#include <cmath>

// Moves the camera a fraction of the way towards a target node on every processed frame, and
// blends the lens values too when the target is a camera of the same projection. The target is
// held as a path and resolved again each frame, so a missing one merely pauses the motion. The
// enabled flag switches processing on and off, except in the editor, where the camera is left
// where it was placed.
void InterpolatedCamera::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// Enabling before the node is in a tree turns processing on, since the editor cannot
			// be detected yet; this turns it off again.
			if (get_tree()->is_editor_hint() && enabled)
				set_process(false);
		} break;
		case NOTIFICATION_PROCESS: {
			if (!enabled || !has_node(target))
				break;
			Spatial *node = Object::cast_to<Spatial>(get_node(target));
			if (!node)
				break;

			// The share of the remaining gap closed this frame: speed 3 and a frame of 0.1 s give
			// 0.3, so a gap of 10 shrinks to 7, then to 4.9. The negated test below also turns NaN
			// into 0.
			float delta = speed * get_process_delta_time();
			// Clamped: past 1 the camera would overshoot by more each frame.
			if (!(delta >= 0))
				delta = 0;
			else if (delta > 1)
				delta = 1;
			set_global_transform(get_global_transform().interpolate_with(node->get_global_transform(), delta));

			Camera *cam = Object::cast_to<Camera>(node);
			// A field of view and an orthogonal size cannot be blended with each other, so with
			// differing projections only the transform follows.
			if (cam && cam->get_projection() == get_projection()) {
				// The new values are all computed before a setter below changes the ones they are
				// derived from.
				const float new_near = get_znear() + (cam->get_znear() - get_znear()) * delta;
				const float new_far = get_zfar() + (cam->get_zfar() - get_zfar()) * delta;
				if (cam->get_projection() == PROJECTION_ORTHOGONAL) {
					const float size = get_size() + (cam->get_size() - get_size()) * delta;
					set_orthogonal(size, new_near, new_far);
				} else {
					const float fov = get_fov() + (cam->get_fov() - get_fov()) * delta;
					set_perspective(fov, new_near, new_far);
				}
			}
		} break;
	}
}

void InterpolatedCamera::set_target_path(const NodePath &p_path) {
	target = p_path;
}

void InterpolatedCamera::set_target(const Spatial *p_target) {
	ERR_FAIL_NULL(p_target);
	// Storing a path rather than the pointer means a target that is deleted later shows up as a
	// failed has_node.
	target = get_path_to(p_target);
}

void InterpolatedCamera::_set_target(Object *p_target) {
	ERR_FAIL_NULL(p_target);
	// An object that is not a Spatial becomes null in the cast and is refused by set_target,
	// leaving the old target.
	set_target(Object::cast_to<Spatial>(p_target));
}

void InterpolatedCamera::set_speed(float p_speed) {
	// NaN, infinities and negative values leave the old speed in force; 0 is accepted and holds
	// the camera still.
	ERR_FAIL_COND(!std::isfinite(p_speed) || p_speed < 0);
	speed = p_speed;
}

void InterpolatedCamera::set_interpolation_enabled(bool p_enable) {
	if (enabled == p_enable)
		return;
	enabled = p_enable;
	if (p_enable) {
		// In the editor only the flag is stored. The tree may be asked only while the node is
		// inside one, hence the order of the two tests.
		if (is_inside_tree() && get_tree()->is_editor_hint())
			return;
		set_process(true);
	} else {
		set_process(false);
	}
}

void InterpolatedCamera::_bind_methods() {
	ObjectTypeDB::bind_method("set_target_path", &InterpolatedCamera::set_target_path);
	ObjectTypeDB::bind_method("get_target_path", &InterpolatedCamera::get_target_path);
	// Scripts get the Object version under the public name, so the type check happens in the cast.
	ObjectTypeDB::bind_method("set_target", &InterpolatedCamera::_set_target);
	ObjectTypeDB::bind_method("set_speed", &InterpolatedCamera::set_speed);
	ObjectTypeDB::bind_method("get_speed", &InterpolatedCamera::get_speed);
	ObjectTypeDB::bind_method("set_interpolation_enabled", &InterpolatedCamera::set_interpolation_enabled);
	ObjectTypeDB::bind_method("is_interpolation_enabled", &InterpolatedCamera::is_interpolation_enabled);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::NODE_PATH, "target"), "set_target_path", "get_target_path");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "speed"), "set_speed", "get_speed");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabled"), "set_interpolation_enabled", "is_interpolation_enabled");
}
