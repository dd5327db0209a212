/*************************************************************************/
/*  path.cpp                                                             */
/*************************************************************************/
#include "scene/3d/path.h"

#include "core/core_string_names.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"

#include <cmath>

/* ---------------------------------------------------------------------- */
/*  Path                                                                  */
/* ---------------------------------------------------------------------- */

void Path::_curve_changed() {
	if (is_inside_tree() && get_tree()->is_editor_hint())
		update_gizmo();
}

void Path::set_curve(const Ref<Curve3D> &p_curve) {
	if (curve.is_valid())
		curve->disconnect(CoreStringNames::get_singleton()->changed, this, "_curve_changed");
	curve = p_curve;
	if (curve.is_valid())
		curve->connect(CoreStringNames::get_singleton()->changed, this, "_curve_changed");
	_curve_changed();
}

void Path::_bind_methods() {
	ObjectTypeDB::bind_method("set_curve", &Path::set_curve);
	ObjectTypeDB::bind_method("get_curve:Curve3D", &Path::get_curve);
	ObjectTypeDB::bind_method("_curve_changed", &Path::_curve_changed);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve3D"), "set_curve", "get_curve");
}

Path::Path() {
	set_curve(Ref<Curve3D>(memnew(Curve3D)));
}

/* ---------------------------------------------------------------------- */
/*  PathFollow                                                            */
/* ---------------------------------------------------------------------- */

bool PathFollow::_known_length(float &r_length) const {
	if (!path || path->get_curve().is_null())
		return false;
	r_length = path->get_curve()->get_baked_length();
	return r_length != 0;
}

void PathFollow::_update_transform() {
	if (!path)
		return;
	Ref<Curve3D> c = path->get_curve();
	if (c.is_null())
		return;

	float o = offset;
	const float length = c->get_baked_length();
	// A curve of two or more points all at one place has no length to wrap
	// by; the baked cache would then be indexed with NaN.
	if (loop && length != 0)
		o = Math::fposmod(o, length);

	const Vector3 pos = c->interpolate_baked(o, cubic);
	Transform t = get_transform();

	if (rotation_mode == ROTATION_NONE) {
		t.origin = pos;
	} else {
		const Vector3 ahead = c->interpolate_baked(o + lookahead, cubic);
		Vector3 n = (ahead - pos).normalized();
		if (rotation_mode == ROTATION_Y) {
			n.y = 0;
			n = n.normalized();
		}
		if ((double)n.length() < 0.00001)
			n = -t.get_basis().get_axis(2).normalized();

		Vector3 up(0, 1, 0);
		// Travelling straight up or down, the vertical cannot be the up
		// vector: the basis would lose its X and Y axes.
		if (std::fabs(n.dot(up)) > 0.9999f)
			up = Vector3(0, 0, 1);
		if (rotation_mode == ROTATION_XYZ) {
			const float tilt = c->interpolate_baked_tilt(o);
			if (tilt != 0)
				up = Matrix3(-n, tilt).xform(up);
		}
		t.set_look_at(pos, pos + n, up);
	}

	t.origin += t.basis.get_axis(1) * v_offset + t.basis.get_axis(0) * h_offset;
	set_transform(t);
}

void PathFollow::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Node *parent = get_parent();
			if (parent) {
				path = Object::cast_to<Path>(parent);
				if (path)
					_update_transform();
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			path = nullptr;
		} break;
	}
}

void PathFollow::set_offset(float p_offset) {
	offset = p_offset;
	if (path)
		_update_transform();
}

void PathFollow::set_h_offset(float p_h_offset) {
	h_offset = p_h_offset;
	if (path)
		_update_transform();
}

void PathFollow::set_v_offset(float p_v_offset) {
	v_offset = p_v_offset;
	if (path)
		_update_transform();
}

void PathFollow::set_unit_offset(float p_unit_offset) {
	float length;
	if (_known_length(length))
		set_offset(p_unit_offset * length);
}

float PathFollow::get_unit_offset() const {
	float length;
	return _known_length(length) ? offset / length : 0;
}

void PathFollow::set_rotation_mode(int p_rotation_mode) {
	rotation_mode = RotationMode(p_rotation_mode);
	_update_transform();
}

bool PathFollow::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "offset")
		set_offset(p_value);
	else if (name == "unit_offset")
		set_unit_offset(p_value);
	else if (name == "rotation_mode")
		set_rotation_mode(p_value);
	else if (name == "v_offset")
		set_v_offset(p_value);
	else if (name == "h_offset")
		set_h_offset(p_value);
	else if (name == "cubic_interp")
		set_cubic_interpolation(p_value);
	else if (name == "loop")
		set_loop(p_value);
	else if (name == "lookahead")
		set_lookahead(p_value);
	else
		return false;
	return true;
}

bool PathFollow::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "offset")
		r_ret = get_offset();
	else if (name == "unit_offset")
		r_ret = get_unit_offset();
	else if (name == "rotation_mode")
		r_ret = get_rotation_mode();
	else if (name == "v_offset")
		r_ret = get_v_offset();
	else if (name == "h_offset")
		r_ret = get_h_offset();
	else if (name == "cubic_interp")
		r_ret = get_cubic_interpolation();
	else if (name == "loop")
		r_ret = has_loop();
	else if (name == "lookahead")
		r_ret = get_lookahead();
	else
		return false;
	return true;
}

void PathFollow::_get_property_list(List<PropertyInfo> *p_list) const {
	float max = 10000;
	if (path && path->get_curve().is_valid())
		max = path->get_curve()->get_baked_length();
	p_list->push_back(PropertyInfo(Variant::REAL, "offset", PROPERTY_HINT_RANGE, "0," + rtos(max) + ",0.01"));
	p_list->push_back(PropertyInfo(Variant::REAL, "unit_offset", PROPERTY_HINT_RANGE, "0,1,0.0001", PROPERTY_USAGE_EDITOR));
	p_list->push_back(PropertyInfo(Variant::REAL, "h_offset"));
	p_list->push_back(PropertyInfo(Variant::REAL, "v_offset"));
	p_list->push_back(PropertyInfo(Variant::INT, "rotation_mode", PROPERTY_HINT_ENUM, "None,Y,XY,XYZ"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "cubic_interp"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "loop"));
	p_list->push_back(PropertyInfo(Variant::REAL, "lookahead", PROPERTY_HINT_RANGE, "0.001,1024.0,0.001"));
}

void PathFollow::_bind_methods() {
	ObjectTypeDB::bind_method("set_offset", &PathFollow::set_offset);
	ObjectTypeDB::bind_method("get_offset", &PathFollow::get_offset);
	ObjectTypeDB::bind_method("set_h_offset", &PathFollow::set_h_offset);
	ObjectTypeDB::bind_method("get_h_offset", &PathFollow::get_h_offset);
	ObjectTypeDB::bind_method("set_v_offset", &PathFollow::set_v_offset);
	ObjectTypeDB::bind_method("get_v_offset", &PathFollow::get_v_offset);
	ObjectTypeDB::bind_method("set_unit_offset", &PathFollow::set_unit_offset);
	ObjectTypeDB::bind_method("get_unit_offset", &PathFollow::get_unit_offset);
	ObjectTypeDB::bind_method("set_rotation_mode", &PathFollow::set_rotation_mode);
	ObjectTypeDB::bind_method("get_rotation_mode", &PathFollow::get_rotation_mode);
	ObjectTypeDB::bind_method("set_cubic_interpolation", &PathFollow::set_cubic_interpolation);
	ObjectTypeDB::bind_method("get_cubic_interpolation", &PathFollow::get_cubic_interpolation);
	ObjectTypeDB::bind_method("set_loop", &PathFollow::set_loop);
	ObjectTypeDB::bind_method("has_loop", &PathFollow::has_loop);

	const StringName type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "ROTATION_NONE", ROTATION_NONE);
	ObjectTypeDB::bind_integer_constant(type, "ROTATION_Y", ROTATION_Y);
	ObjectTypeDB::bind_integer_constant(type, "ROTATION_XY", ROTATION_XY);
	ObjectTypeDB::bind_integer_constant(type, "ROTATION_XYZ", ROTATION_XYZ);
}
