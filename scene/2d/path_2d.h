/*************************************************************************/
/*  path_2d.h                                                            */
/*************************************************************************/
// Path2D and PathFollow2D: a curve placed in a 2D scene, and a node that
// places itself at a distance along it.
//
// Path2D holds a Curve2D in its own space and draws it only under the
// editor hint. PathFollow2D, a direct child of a Path2D, moves to `offset`
// along the baked curve each time one of its placing setters runs or it
// enters the tree: nothing moves by itself, and followers do not watch the
// curve. Its properties are dynamic so that the "offset" range can name the
// path's baked length. Main thread only.
#ifndef VARLO_SCENE_2D_PATH_2D_H
#define VARLO_SCENE_2D_PATH_2D_H

#include "scene/2d/node_2d.h"
#include "scene/resources/curve.h"

/// A node holding a 2D curve in its own space.
class Path2D : public Node2D {
	OBJ_TYPE(Path2D, Node2D);

	Ref<Curve2D> curve;

	void _curve_changed();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Replaces the curve, moving the "changed" connection with it.
	void set_curve(const Ref<Curve2D> &p_curve);
	/// The curve; a new empty one from construction on.
	Ref<Curve2D> get_curve() const;

	Path2D();
};

/// A node placed at a distance along its parent Path2D's curve.
class PathFollow2D : public Node2D {
	OBJ_TYPE(PathFollow2D, Node2D);

	Path2D *path = nullptr; // the parent while in the tree; not owned
	real_t offset = 0;
	real_t h_offset = 0;
	real_t v_offset = 0;
	real_t lookahead = 4;
	bool cubic = true;
	bool loop = true;
	bool rotate = true;

	// Places the node from offset, h_offset and v_offset; nothing without a
	// path or a curve.
	void _update_transform();
	// The parent's curve while in a path, else null.
	Ref<Curve2D> _get_curve() const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Distance along the baked curve.
	void set_offset(float p_offset);
	/// The distance along the baked curve.
	float get_offset() const;
	/// Shift along the path's direction (x without rotation).
	void set_h_offset(float p_h_offset);
	/// The shift along the path.
	float get_h_offset() const;
	/// Shift across the path (y without rotation).
	void set_v_offset(float p_v_offset);
	/// The shift across the path.
	float get_v_offset() const;
	/// Offset as a fraction of the baked length; nothing outside a path or
	/// on a path of length 0.
	void set_unit_offset(float p_unit_offset);
	/// The offset as a fraction of the baked length, else 0.
	float get_unit_offset() const;
	/// Whether the node turns to the path's direction.
	void set_rotate(bool p_rotate);
	/// The rotate flag.
	bool is_rotating() const;
	/// Cubic rather than linear sampling of the baked points.
	void set_cubic_interpolation(bool p_enable);
	/// The cubic flag.
	bool get_cubic_interpolation() const;
	/// Whether offsets wrap around the baked length.
	void set_loop(bool p_loop);
	/// The loop flag.
	bool has_loop() const;
	/// Distance ahead at which the direction of travel is sampled.
	void set_lookahead(float p_lookahead);
	/// The look-ahead distance.
	float get_lookahead() const;

	PathFollow2D();
};

#endif // VARLO_SCENE_2D_PATH_2D_H
