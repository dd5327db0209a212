/*************************************************************************/
/*  path.h                                                               */
/*************************************************************************/
// Path holds a Curve3D; a PathFollow placed directly under it keeps a
// distance along the curve and, when a placement setting changes or it
// enters the tree, samples the curve and rewrites its own local transform,
// optionally facing along the curve and tilted with it. Children of the
// follower are carried along.
//
// A looping follower does not wrap its offset on a curve of length 0 (the
// wrap would divide by it), and on a stretch running straight up or down
// the facing takes another up vector, since the vertical cannot be one.
#ifndef VARLO_SCENE_3D_PATH_H
#define VARLO_SCENE_3D_PATH_H

#include "scene/3d/spatial.h"
#include "scene/resources/curve.h"

/// A 3D curve in the scene.
class Path : public Spatial {
	OBJ_TYPE(Path, Spatial);

	Ref<Curve3D> curve;

	void _curve_changed();

protected:
	static void _bind_methods();

public:
	void set_curve(const Ref<Curve3D> &p_curve);
	Ref<Curve3D> get_curve() const { return curve; }

	Path();
};

/// Places itself along its parent Path's curve.
class PathFollow : public Spatial {
	OBJ_TYPE(PathFollow, Spatial);

public:
	enum RotationMode : int {
		ROTATION_NONE = 0,
		ROTATION_Y = 1,
		ROTATION_XY = 2,
		ROTATION_XYZ = 3,
	};

private:
	Path *path = nullptr;
	real_t offset = 0;
	real_t h_offset = 0;
	real_t v_offset = 0;
	real_t lookahead = 0.1f;
	bool cubic = true;
	bool loop = true;
	RotationMode rotation_mode = ROTATION_XYZ;

	void _update_transform();
	// The curve's baked length when the follower is on a path with a curve.
	bool _known_length(float &r_length) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_offset(float p_offset);
	float get_offset() const { return offset; }
	void set_h_offset(float p_h_offset);
	float get_h_offset() const { return h_offset; }
	void set_v_offset(float p_v_offset);
	float get_v_offset() const { return v_offset; }
	void set_unit_offset(float p_unit_offset);
	float get_unit_offset() const;
	void set_lookahead(float p_lookahead) { lookahead = p_lookahead; }
	float get_lookahead() const { return lookahead; }
	void set_rotation_mode(int p_rotation_mode);
	int get_rotation_mode() const { return rotation_mode; }
	void set_cubic_interpolation(bool p_enable) { cubic = p_enable; }
	bool get_cubic_interpolation() const { return cubic; }
	void set_loop(bool p_loop) { loop = p_loop; }
	bool has_loop() const { return loop; }

	PathFollow() {}
};

#endif // VARLO_SCENE_3D_PATH_H
