/*************************************************************************/
/*  node_2d.h                                                            */
/*************************************************************************/
// Node2D: the canvas item of the 2D scene, with a position, a rotation, a
// scale and a z index. Every 2D scene node derives from it.
//
// The local transform is kept in two forms: the three values that scripts
// and scene files edit, and the matrix the canvas machinery uses. A matrix
// set directly (set_transform) is authoritative until a getter or setter of
// the values decomposes it again. Every change goes to the server at once
// and, inside the tree, invalidates the global transforms below. Main thread
// only.
#ifndef VARLO_SCENE_2D_NODE_2D_H
#define VARLO_SCENE_2D_NODE_2D_H

#include "scene/2d/canvas_item.h"

/// A 2D scene node placed by position, rotation, scale and z index.
class Node2D : public CanvasItem {
	OBJ_TYPE(Node2D, CanvasItem);

	// Stale while _xform_dirty; mutable because the getters refresh them.
	mutable Point2 pos;
	mutable float angle = 0;
	mutable Size2 _scale = Size2(1, 1);
	int z = 0;
	bool z_relative = true;
	Matrix32 _mat;
	mutable bool _xform_dirty = false;

	void _update_transform();
	void _update_xform_values() const;
	void _set_rotd(float p_angle);
	float _get_rotd() const;

protected:
	static void _bind_methods();

public:
	/// Array of position, rotation (radians) and scale.
	Variant edit_get_state() const override;
	/// Takes a three-element array as edit_get_state gives it.
	void edit_set_state(const Variant &p_state) override;
	/// Fits the item rectangle onto p_edit_rect (parent space).
	void edit_set_rect(const Rect2 &p_edit_rect) override;
	/// Adds p_rot radians to the rotation.
	void edit_rotate(float p_rot) override;
	/// Pivot hooks for editing tools: none in Node2D.
	virtual void edit_set_pivot(const Point2 &p_pivot);
	/// (0, 0).
	virtual Point2 edit_get_pivot() const;
	/// False.
	virtual bool edit_has_pivot() const;

	/// Position in the parent item's space.
	void set_pos(const Point2 &p_pos);
	/// Rotation in radians.
	void set_rot(float p_angle);
	/// Scale; a zero component becomes 0.00001 so the matrix stays invertible.
	void set_scale(const Size2 &p_scale);
	/// The position.
	Point2 get_pos() const;
	/// The rotation in radians.
	float get_rot() const;
	/// The scale.
	Size2 get_scale() const;

	/// Adds p_radians to the rotation.
	void rotate(float p_radians);
	/// Moves along the node's own x axis; with p_scaled the scale applies.
	void move_x(float p_delta, bool p_scaled = false);
	/// Moves along the node's own y axis; with p_scaled the scale applies.
	void move_y(float p_delta, bool p_scaled = false);
	/// Adds p_amount to the position.
	void translate(const Vector2 &p_amount);
	/// Adds p_amount to the global position.
	void global_translate(const Vector2 &p_amount);
	/// Multiplies the scale component-wise.
	void scale(const Size2 &p_amount);

	/// Places the origin globally; rotation and scale stay.
	void set_global_pos(const Point2 &p_pos);
	/// The origin of the global transform.
	Point2 get_global_pos() const;
	/// Sets the local matrix as given (shear and mirroring kept).
	void set_transform(const Matrix32 &p_transform);
	/// Sets the local matrix that gives p_transform globally.
	void set_global_transform(const Matrix32 &p_transform);

	/// -4096..4096; other values are refused.
	void set_z(int p_z);
	/// The z index.
	int get_z() const;
	/// Whether z adds to the parent item's z.
	void set_z_as_relative(bool p_enabled);
	/// The relative-z flag.
	bool is_z_relative() const;

	/// The transform from this node's space to p_parent's, through Node2D
	/// parents only; identity (after a report) when the chain breaks.
	Matrix32 get_relative_transform(const Node *p_parent) const;

	/// A script's "_get_item_rect", else (-32, -32, 64, 64).
	Rect2 get_item_rect() const override;
	/// The local matrix.
	Matrix32 get_transform() const override;

	Node2D();
};

#endif // VARLO_SCENE_2D_NODE_2D_H
