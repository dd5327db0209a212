/*************************************************************************/
/*  camera.cpp                                                           */
/*************************************************************************/
#include "scene/3d/camera.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "servers/visual_server.h"

#include <cmath>

/* ---------------------------------------------------------------------- */
/*  Projection                                                            */
/* ---------------------------------------------------------------------- */

bool Camera::projection_is_valid(float p_fov_or_size, float p_z_near, float p_z_far, Projection p_mode) {
	// NaN fails every ordered comparison, so the range tests below would let a NaN near plane
	// through. With near 0.1 and far 100, a value of 180 is refused as a field of view, whose half
	// angle has no finite tangent, but accepted as an orthogonal size.
	if (!std::isfinite(p_fov_or_size) || !std::isfinite(p_z_near) || !std::isfinite(p_z_far))
		return false;
	if (p_z_near <= 0 || p_z_far <= p_z_near || p_fov_or_size <= 0)
		return false;
	return p_mode != PROJECTION_PERSPECTIVE || p_fov_or_size < 180;
}

void Camera::set_perspective(float p_fovy_degrees, float p_z_near, float p_z_far) {
	ERR_FAIL_COND(!projection_is_valid(p_fovy_degrees, p_z_near, p_z_far, PROJECTION_PERSPECTIVE));
	// An unchanged projection is not sent again unless force_change asks for it. size is left
	// alone, so it keeps its value for a later switch of mode.
	if (!force_change && fov == p_fovy_degrees && near == p_z_near && far == p_z_far && mode == PROJECTION_PERSPECTIVE)
		return;
	fov = p_fovy_degrees;
	near = p_z_near;
	far = p_z_far;
	mode = PROJECTION_PERSPECTIVE;
	VisualServer::get_singleton()->camera_set_perspective(camera, fov, near, far);
	update_gizmo();
	force_change = false;
}

void Camera::set_orthogonal(float p_size, float p_z_near, float p_z_far) {
	ERR_FAIL_COND(!projection_is_valid(p_size, p_z_near, p_z_far, PROJECTION_ORTHOGONAL));
	if (!force_change && size == p_size && near == p_z_near && far == p_z_far && mode == PROJECTION_ORTHOGONAL)
		return;
	size = p_size;
	near = p_z_near;
	far = p_z_far;
	mode = PROJECTION_ORTHOGONAL;
	force_change = false;
	VisualServer::get_singleton()->camera_set_orthogonal(camera, size, near, far);
	update_gizmo();
}

// Sends fields that _set has already written. The setters would compare those fields with
// themselves and return early, so force_change is raised to get past that test; the setter lowers
// it after sending.
void Camera::_update_camera_mode() {
	force_change = true;
	// A scene writes its fields one by one, so an unusable combination may
	// stand between two writes; it is simply not sent.
	const float extent = mode == PROJECTION_PERSPECTIVE ? fov : size;
	if (!projection_is_valid(extent, near, far, mode)) {
		// No setter runs on this path; left raised, the flag would make the next one send even an
		// unchanged projection.
		force_change = false;
		return;
	}
	if (mode == PROJECTION_PERSPECTIVE)
		set_perspective(fov, near, far);
	else
		set_orthogonal(size, near, far);
}

CameraMatrix Camera::_projection(const Size2 &p_size) const {
	CameraMatrix cm;
	// With KEEP_WIDTH, fov or size measures the width of the view, otherwise its height.
	// set_keep_aspect_mode tells the server the same, so both work with one shape of view.
	const float aspect = p_size.get_aspect();
	if (mode == PROJECTION_ORTHOGONAL)
		cm.set_orthogonal(size, aspect, near, far, keep_aspect == KEEP_WIDTH);
	else
		cm.set_perspective(fov, aspect, near, far, keep_aspect == KEEP_WIDTH);
	return cm;
}

void Camera::set_keep_aspect_mode(KeepAspect p_aspect) {
	keep_aspect = p_aspect;
	VisualServer::get_singleton()->camera_set_use_vertical_aspect(camera, p_aspect == KEEP_WIDTH);
}

void Camera::set_visible_layers(uint32_t p_layers) {
	layers = p_layers;
	VisualServer::get_singleton()->camera_set_visible_layers(camera, layers);
}

void Camera::set_environment(const Ref<Environment> &p_environment) {
	environment = p_environment;
	// An empty reference goes out as an empty RID, so the server does not keep the former
	// environment.
	VisualServer::get_singleton()->camera_set_environment(camera, environment.is_valid() ? environment->get_rid() : RID());
}

Ref<Environment> Camera::get_environment() const {
	return environment;
}

void Camera::set_v_offset(float p_offset) {
	v_offset = p_offset;
	_update_camera();
}

void Camera::set_h_offset(float p_offset) {
	h_offset = p_offset;
	_update_camera();
}

/* ---------------------------------------------------------------------- */
/*  Transform and the current-camera protocol                             */
/* ---------------------------------------------------------------------- */

Transform Camera::get_camera_transform() const {
	// Scale inherited from parents is removed, so a parent scaled by 2 does not stretch distances
	// in camera space.
	return get_global_transform().orthonormalized();
}

// Pushes the pose to the server, then tells the viewport and the World if this camera is in use.
// The offsets run along the camera's own up and right axes, which are unit length, so they count
// in world units: an unrotated camera at (0, 1, 0) with v_offset 2 is sent with origin (0, 3, 0).
// Only this sent copy holds them; get_camera_transform leaves them out.
void Camera::_update_camera() {
	Transform t = get_camera_transform();
	t.origin += t.basis.get_axis(1) * v_offset;
	t.origin += t.basis.get_axis(0) * h_offset;
	VisualServer::get_singleton()->camera_set_transform(camera, t);

	if (is_inside_tree() && is_current() && viewport_ptr)
		viewport_ptr->_camera_transform_changed_notify();
	if (is_current()) {
		Ref<World> w = get_world();
		if (w.is_valid())
			w->_update_camera(this);
	}
}

void Camera::_request_camera_update() {
	_update_camera();
}

// Outside the tree the wish is only stored, and NOTIFICATION_ENTER_WORLD acts on it.
void Camera::make_current() {
	current = true;
	if (!is_inside_tree())
		return;
	if (viewport_ptr)
		viewport_ptr->_set_camera(this);
}

void Camera::clear_current() {
	current = false;
	if (!is_inside_tree())
		return;
	// A camera the viewport is not using just drops its wish, as it has no place to hand over.
	if (viewport_ptr && viewport_ptr->get_camera() == this) {
		// The place is emptied first, because _camera_make_next_current declines while the
		// viewport has a camera. This camera is still in the group, so it passes itself as the one
		// to leave out; otherwise it could take the place right back.
		viewport_ptr->_set_camera(nullptr);
		get_tree()->call_group(SceneTree::GROUP_CALL_REALTIME, camera_group, "_camera_make_next_current", this);
	}
}

void Camera::_camera_make_next_current(Node *p_exclude) {
	if (this == p_exclude || !is_inside_tree())
		return;
	// With candidates A and B, A fills the place and B then stops here.
	if (get_viewport()->get_camera())
		return;
	make_current();
}

// Inside the tree the viewport's choice counts, so a camera displaced by another answers false
// even while its own flag is still true. Outside, the stored wish answers.
bool Camera::is_current() const {
	if (is_inside_tree())
		return viewport_ptr && viewport_ptr->get_camera() == this;
	return current;
}

void Camera::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			viewport_ptr = nullptr;
			// The nearest Viewport above wins, so a camera in a nested viewport serves that one
			// and not the outer.
			for (Node *p = get_parent(); p; p = p->get_parent()) {
				viewport_ptr = Object::cast_to<Viewport>(p);
				if (viewport_ptr)
					break;
			}
			// A viewport with instance ID 42 gives _vp_cameras42, which keeps hand-overs within
			// one viewport.
			camera_group = "_vp_cameras" + itos(get_viewport()->get_instance_ID());
			add_to_group(camera_group);
			if (viewport_ptr)
				viewport_ptr->cameras.insert(this);
			if (current)
				make_current();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			_request_camera_update();
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			// Runs while viewport_ptr and the group are still set, since the hand-over needs both.
			// A camera not in use loses its wish here, so it will not take the viewport when it
			// comes back.
			if (is_current()) {
				clear_current();
				current = true; // taken again on re-entering
			} else {
				current = false;
			}
			if (viewport_ptr)
				viewport_ptr->cameras.erase(this);
			viewport_ptr = nullptr;
			remove_from_group(camera_group);
		} break;
		case NOTIFICATION_BECAME_CURRENT: {
			Ref<World> w = get_world();
			if (w.is_valid())
				w->_register_camera(this);
		} break;
		case NOTIFICATION_LOST_CURRENT: {
			Ref<World> w = get_world();
			if (w.is_valid())
				w->_remove_camera(this);
		} break;
	}
}

/* ---------------------------------------------------------------------- */
/*  Rays and projections                                                  */
/* ---------------------------------------------------------------------- */

Vector3 Camera::project_local_ray_normal(const Point2 &p_pos) const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());
	ERR_FAIL_COND_V(!viewport_ptr, Vector3());
	const Size2 vs = viewport_ptr->get_camera_rect_size();
	const Point2 cpos = viewport_ptr->get_camera_coords(p_pos);
	// Orthogonal rays are parallel, so the answer needs no view size and comes before the check
	// for an empty view.
	if (mode == PROJECTION_ORTHOGONAL)
		return Vector3(0, 0, -1);
	// A viewport of no width or height has no aspect: the ray would be NaN.
	ERR_FAIL_COND_V(vs.x == 0 || vs.y == 0, Vector3());
	CameraMatrix cm;
	cm.set_perspective(fov, vs.get_aspect(), near, far, keep_aspect == KEEP_WIDTH);
	float w, h;
	cm.get_viewport_size(w, h);
	// w and h are half the near plane's extents, so pixels are first mapped to -1..1, with y
	// flipped because screen rows grow downwards. In an 800 by 600 view the point (400, 300) gives
	// (0, 0, -1), and (0, 0) gives the direction of (-w, h, -near).
	return Vector3((cpos.x / vs.x * 2.0f - 1.0f) * w, ((1.0f - cpos.y / vs.y) * 2.0f - 1.0f) * h, -near).normalized();
}

Vector3 Camera::project_ray_normal(const Point2 &p_pos) const {
	const Vector3 ray = project_local_ray_normal(p_pos);
	// Only the basis is applied: a direction turns with the camera but does not move with it.
	return get_camera_transform().basis.xform(ray).normalized();
}

Vector3 Camera::project_ray_origin(const Point2 &p_pos) const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());
	ERR_FAIL_COND_V(!viewport_ptr, Vector3());
	const Size2 viewport_size = viewport_ptr->get_camera_rect_size();
	const Point2 cpos = viewport_ptr->get_camera_coords(p_pos);
	ERR_FAIL_COND_V(viewport_size.y == 0, Vector3());
	if (mode == PROJECTION_PERSPECTIVE)
		return get_camera_transform().origin;

	// Perspective rays all start at the eye; orthogonal ones start on the near plane, at the
	// pixel's offset from the view's centre. With size 10 kept by height, a 200 by 100 view spans
	// 20 by 10, and (50, 25) becomes (-5, 2.5, -near) in camera space.
	const Vector2 pos = cpos / viewport_size;
	const float aspect = viewport_size.get_aspect();
	float hsize, vsize;
	if (keep_aspect == KEEP_WIDTH) {
		hsize = size;
		vsize = size / aspect;
	} else {
		hsize = size * aspect;
		vsize = size;
	}
	const Vector3 ray(pos.x * hsize - hsize / 2, (1.0f - pos.y) * vsize - vsize / 2, -near);
	return get_camera_transform().xform(ray);
}

Vector3 Camera::project_position(const Point2 &p_point) const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());
	ERR_FAIL_COND_V(!viewport_ptr, Vector3());
	const Size2 vs = viewport_ptr->get_visible_rect().size;
	ERR_FAIL_COND_V(vs.x == 0 || vs.y == 0, Vector3());
	// Unlike the ray methods, this reads the point against the visible rectangle without
	// get_camera_coords.
	const CameraMatrix cm = _projection(vs);
	float w, h;
	cm.get_viewport_size(w, h);
	const Vector3 p((p_point.x / vs.x * 2.0f - 1.0f) * w, ((1.0f - p_point.y / vs.y) * 2.0f - 1.0f) * h, -near);
	return get_camera_transform().xform(p);
}

Point2 Camera::unproject_position(const Vector3 &p_pos) const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector2());
	ERR_FAIL_COND_V(!viewport_ptr, Vector2());
	const Size2 vs = viewport_ptr->get_visible_rect().size;
	ERR_FAIL_COND_V(vs.x == 0 || vs.y == 0, Vector2());
	const CameraMatrix cm = _projection(vs);
	const Vector3 l = get_camera_transform().xform_inv(p_pos);
	// The Plane serves as a four-component vector: the normal holds x, y, z and d holds w.
	// Dividing by d gives -1..1 across the view, so (0.5, 0.5) in an 800 by 600 view lands on
	// (600, 150). In perspective a point behind the eye still gets coordinates, so check
	// is_position_behind as well.
	const Plane p = cm.xform4(Plane(l, 1.0f));
	const float x = p.normal.x / p.d;
	const float y = p.normal.y / p.d;
	return Point2((x * 0.5f + 0.5f) * vs.x, (-y * 0.5f + 0.5f) * vs.y);
}

bool Camera::is_position_behind(const Vector3 &p_pos) const {
	const Transform t = get_global_transform();
	// The dividing plane is the near plane, not the eye: with the eye at the origin looking along
	// -z and near 0.1, a point at z -0.05 counts as behind and one at z -1 does not. The axis is
	// normalized because this transform still carries scale.
	const Vector3 eyedir = -t.basis.get_axis(2).normalized();
	return eyedir.dot(p_pos) < eyedir.dot(t.origin) + near;
}

Vector<Plane> Camera::get_frustum() const {
	ERR_FAIL_COND_V(!is_inside_world(), Vector<Plane>());
	ERR_FAIL_COND_V(!viewport_ptr, Vector<Plane>());
	const Size2 vs = viewport_ptr->get_visible_rect().size;
	return _projection(vs).get_projection_planes(get_camera_transform());
}

/* ---------------------------------------------------------------------- */
/*  Stored properties                                                     */
/* ---------------------------------------------------------------------- */

bool Camera::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "projection") {
		const int m = p_value;
		// Other numbers leave the mode as it was, though the name still counts as handled.
		if (m == PROJECTION_PERSPECTIVE || m == PROJECTION_ORTHOGONAL)
			mode = Projection(m);
	} else if (name == "fov" || name == "fovy" || name == "fovx") {
		// The three names share one field; keep_aspect alone decides whether it measures width or
		// height.
		fov = p_value;
	} else if (name == "size" || name == "sizex" || name == "sizey") {
		size = p_value;
	} else if (name == "near") {
		near = p_value;
	} else if (name == "far") {
		far = p_value;
	} else if (name == "keep_aspect") {
		set_keep_aspect_mode(KeepAspect(int(p_value)));
	} else if (name == "vaspect") {
		set_keep_aspect_mode(bool(p_value) ? KEEP_WIDTH : KEEP_HEIGHT);
	} else if (name == "h_offset") {
		h_offset = p_value;
	} else if (name == "v_offset") {
		v_offset = p_value;
	} else if (name == "current") {
		if (bool(p_value))
			make_current();
		else
			clear_current();
	} else if (name == "visible_layers") {
		set_visible_layers(int(p_value));
	} else if (name == "environment") {
		set_environment(p_value);
	} else {
		return false;
	}
	_update_camera_mode();
	return true;
}

// For "current" the editor gets the stored wish, even if the viewport uses another camera; a
// running scene gets the answer of is_current.
bool Camera::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "projection")
		r_ret = int(mode);
	else if (name == "fov" || name == "fovy" || name == "fovx")
		r_ret = fov;
	else if (name == "size" || name == "sizex" || name == "sizey")
		r_ret = size;
	else if (name == "near")
		r_ret = near;
	else if (name == "far")
		r_ret = far;
	else if (name == "keep_aspect")
		r_ret = int(keep_aspect);
	else if (name == "current")
		r_ret = (is_inside_tree() && get_tree()->is_editor_hint()) ? current : is_current();
	else if (name == "visible_layers")
		r_ret = int(layers);
	else if (name == "environment")
		r_ret = environment;
	else if (name == "h_offset")
		r_ret = h_offset;
	else if (name == "v_offset")
		r_ret = v_offset;
	else
		return false;
	return true;
}

void Camera::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "projection", PROPERTY_HINT_ENUM, "Perspective,Orthogonal"));
	// fov and size are saved but not shown in the editor, while fovx, fovy, sizex and sizey are
	// shown but not saved. The one field is thus stored once, under a name that does not depend on
	// keep_aspect.
	const int stored = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK;
	if (mode == PROJECTION_PERSPECTIVE) {
		p_list->push_back(PropertyInfo(Variant::REAL, "fov", PROPERTY_HINT_RANGE, "1,179,0.1", stored));
		if (keep_aspect == KEEP_WIDTH)
			p_list->push_back(PropertyInfo(Variant::REAL, "fovx", PROPERTY_HINT_RANGE, "1,179,0.1", PROPERTY_USAGE_EDITOR));
		else
			p_list->push_back(PropertyInfo(Variant::REAL, "fovy", PROPERTY_HINT_RANGE, "1,179,0.1", PROPERTY_USAGE_EDITOR));
	} else {
		p_list->push_back(PropertyInfo(Variant::REAL, "size", PROPERTY_HINT_RANGE, "1,16384,0.01", stored));
		if (keep_aspect == KEEP_WIDTH)
			p_list->push_back(PropertyInfo(Variant::REAL, "sizex", PROPERTY_HINT_RANGE, "0.1,16384,0.01", PROPERTY_USAGE_EDITOR));
		else
			p_list->push_back(PropertyInfo(Variant::REAL, "sizey", PROPERTY_HINT_RANGE, "0.1,16384,0.01", PROPERTY_USAGE_EDITOR));
	}
	p_list->push_back(PropertyInfo(Variant::REAL, "near", PROPERTY_HINT_EXP_RANGE, "0.01,4096.0,0.01"));
	p_list->push_back(PropertyInfo(Variant::REAL, "far", PROPERTY_HINT_EXP_RANGE, "0.01,4096.0,0.01"));
	p_list->push_back(PropertyInfo(Variant::INT, "keep_aspect", PROPERTY_HINT_ENUM, "Keep Width,Keep Height"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "current"));
	p_list->push_back(PropertyInfo(Variant::INT, "visible_layers", PROPERTY_HINT_ALL_FLAGS));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"));
	p_list->push_back(PropertyInfo(Variant::REAL, "h_offset"));
	p_list->push_back(PropertyInfo(Variant::REAL, "v_offset"));
}

void Camera::_bind_methods() {
	ObjectTypeDB::bind_method("project_ray_normal", &Camera::project_ray_normal);
	ObjectTypeDB::bind_method("project_local_ray_normal", &Camera::project_local_ray_normal);
	ObjectTypeDB::bind_method("project_ray_origin", &Camera::project_ray_origin);
	ObjectTypeDB::bind_method("unproject_position", &Camera::unproject_position);
	ObjectTypeDB::bind_method("is_position_behind", &Camera::is_position_behind);
	ObjectTypeDB::bind_method("project_position", &Camera::project_position);
	ObjectTypeDB::bind_method("set_perspective", &Camera::set_perspective);
	ObjectTypeDB::bind_method("set_orthogonal", &Camera::set_orthogonal);
	ObjectTypeDB::bind_method("make_current", &Camera::make_current);
	ObjectTypeDB::bind_method("clear_current", &Camera::clear_current);
	ObjectTypeDB::bind_method("is_current", &Camera::is_current);
	ObjectTypeDB::bind_method("get_camera_transform", &Camera::get_camera_transform);
	ObjectTypeDB::bind_method("get_fov", &Camera::get_fov);
	ObjectTypeDB::bind_method("get_size", &Camera::get_size);
	ObjectTypeDB::bind_method("get_zfar", &Camera::get_zfar);
	ObjectTypeDB::bind_method("get_znear", &Camera::get_znear);
	ObjectTypeDB::bind_method("get_projection", &Camera::get_projection);
	// Must stay bound under this name, as clear_current reaches it through a group call.
	ObjectTypeDB::bind_method("_camera_make_next_current", &Camera::_camera_make_next_current);
	ObjectTypeDB::bind_method("set_visible_layers", &Camera::set_visible_layers);
	ObjectTypeDB::bind_method("get_visible_layers", &Camera::get_visible_layers);
	ObjectTypeDB::bind_method("set_environment", &Camera::set_environment);
	ObjectTypeDB::bind_method("get_environment:Environment", &Camera::get_environment);
	ObjectTypeDB::bind_method("set_keep_aspect_mode", &Camera::set_keep_aspect_mode);
	ObjectTypeDB::bind_method("get_keep_aspect_mode", &Camera::get_keep_aspect_mode);

	const StringName type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "PROJECTION_PERSPECTIVE", PROJECTION_PERSPECTIVE);
	ObjectTypeDB::bind_integer_constant(type, "PROJECTION_ORTHOGONAL", PROJECTION_ORTHOGONAL);
	ObjectTypeDB::bind_integer_constant(type, "KEEP_WIDTH", KEEP_WIDTH);
	ObjectTypeDB::bind_integer_constant(type, "KEEP_HEIGHT", KEEP_HEIGHT);
}

Camera::Camera() {
	camera = VisualServer::get_singleton()->camera_create();
	// fov, near and far start at 0, so these values differ and the early return cannot skip the
	// first send.
	set_perspective(60.0f, 0.1f, 100.0f);
	VisualServer::get_singleton()->camera_set_visible_layers(camera, layers);
}

Camera::~Camera() {
	VisualServer::get_singleton()->free(camera);
}
