/*************************************************************************/
/*  camera.h                                                             */
/*************************************************************************/
// Camera: the 3D node a viewport sees the world through. It owns a server
// camera that follows its projection settings and its global transform.
//
// Current-camera protocol: a camera asks its viewport to take it
// (make_current); the viewport tells the old one NOTIFICATION_LOST_CURRENT
// and the new one NOTIFICATION_BECAME_CURRENT, on which the camera joins or
// leaves its World's visibility indexer. A current camera that gives up
// (clear_current, leaving the world) hands over, through a realtime call on
// the group "_vp_cameras<viewport id>", to the first other camera of that
// viewport in tree order. The wish to be current (`current`) survives
// leaving the world, so a camera put back becomes current again.
//
// A projection with a near plane not above 0, a far plane not beyond the
// near one, or a field of view or size that is not a finite positive value
// (a field of view also below 180 degrees) is refused with a report; the
// server keeps the last good one.
#ifndef VARLO_SCENE_3D_CAMERA_H
#define VARLO_SCENE_3D_CAMERA_H

#include "core/math/camera_matrix.h"
#include "scene/3d/spatial.h"
#include "scene/resources/environment.h"

/// A 3D camera with perspective or orthogonal projection.
class Camera : public Spatial {
	OBJ_TYPE(Camera, Spatial);

public:
	enum Projection : int {
		PROJECTION_PERSPECTIVE = 0,
		PROJECTION_ORTHOGONAL = 1,
	};

	enum KeepAspect : int {
		KEEP_WIDTH = 0,
		KEEP_HEIGHT = 1,
	};

	enum {
		NOTIFICATION_BECAME_CURRENT = 50,
		NOTIFICATION_LOST_CURRENT = 51,
	};

private:
	bool force_change = false;
	bool current = false;
	Projection mode = PROJECTION_PERSPECTIVE;
	float fov = 0;
	float size = 1;
	float near = 0;
	float far = 0;
	float v_offset = 0;
	float h_offset = 0;
	KeepAspect keep_aspect = KEEP_HEIGHT;
	RID camera;
	String camera_group;
	uint32_t layers = 0xfffff;
	Viewport *viewport_ptr = nullptr;
	Ref<Environment> environment;

	// The projection matrix of the current mode for a view of p_size.
	CameraMatrix _projection(const Size2 &p_size) const;

protected:
	void _update_camera();
	virtual void _request_camera_update();
	void _update_camera_mode();

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Whether (fov or size, near, far) make a usable projection.
	static bool projection_is_valid(float p_fov_or_size, float p_z_near, float p_z_far, Projection p_mode);

	void set_perspective(float p_fovy_degrees, float p_z_near, float p_z_far);
	void set_orthogonal(float p_size, float p_z_near, float p_z_far);

	void make_current();
	void clear_current();
	bool is_current() const;
	/// Hand-over step: becomes current unless excluded or the place is taken.
	void _camera_make_next_current(Node *p_exclude);

	RID get_camera() const { return camera; }
	/// The global transform, orthonormalized.
	virtual Transform get_camera_transform() const;

	Vector3 project_ray_normal(const Point2 &p_pos) const;
	Vector3 project_local_ray_normal(const Point2 &p_pos) const;
	Vector3 project_ray_origin(const Point2 &p_pos) const;
	/// A screen point carried onto the near plane.
	Vector3 project_position(const Point2 &p_point) const;
	/// A world point carried to the screen.
	Point2 unproject_position(const Vector3 &p_pos) const;
	bool is_position_behind(const Vector3 &p_pos) const;
	/// The six clipping planes in world space; empty outside the world.
	Vector<Plane> get_frustum() const;

	float get_fov() const { return fov; }
	float get_size() const { return size; }
	float get_znear() const { return near; }
	float get_zfar() const { return far; }
	Projection get_projection() const { return mode; }

	void set_visible_layers(uint32_t p_layers);
	uint32_t get_visible_layers() const { return layers; }
	void set_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_environment() const;
	void set_keep_aspect_mode(KeepAspect p_aspect);
	KeepAspect get_keep_aspect_mode() const { return keep_aspect; }
	void set_v_offset(float p_offset);
	float get_v_offset() const { return v_offset; }
	void set_h_offset(float p_offset);
	float get_h_offset() const { return h_offset; }

	/// The viewport's listener follows the current camera; nothing here.
	void _update_audio_listener_state() {}
	virtual bool _can_gizmo_scale() const { return false; }

	Camera();
	~Camera();
};

#endif // VARLO_SCENE_3D_CAMERA_H
