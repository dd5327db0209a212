/*************************************************************************/
/*  canvas_layer.h                                                       */
/*************************************************************************/
// A node that gives the 2D items below it a canvas of their own, drawn on a
// chosen layer of the enclosing viewport with its own offset, rotation and
// scale.
//
// The layer owns a private World2D. While inside the tree it attaches that
// world's canvas to the visual-server viewport of the nearest Viewport
// ancestor (or itself), with its layer number and transform; outside the
// tree it only stores values and sends them in full on attaching. The
// transform is authoritative: offset, rotation and scale are derived from it
// lazily after a direct set_transform. Main thread only.
#ifndef VARLO_SCENE_MAIN_CANVAS_LAYER_H
#define VARLO_SCENE_MAIN_CANVAS_LAYER_H

#include "core/math/math_2d.h"
#include "core/rid.h"
#include "scene/main/node.h"
#include "scene/resources/world_2d.h"

class Viewport;

/// Node drawing its subtree's 2D items on a canvas layer of its own.
class CanvasLayer : public Node {
	OBJ_TYPE(CanvasLayer, Node);

	// Set by set_transform: ofs, rot and scale no longer describe transform.
	// Mutable because the getters refresh the decomposed values.
	mutable bool locrotscale_dirty;
	mutable Vector2 ofs;
	mutable Vector2 scale;
	mutable real_t rot;
	int layer;
	Matrix32 transform;
	Ref<World2D> canvas;
	RID viewport; // the attached visual-server viewport; empty when detached
	Viewport *vp; // the Viewport found on entering the tree; not owned

	void _update_xform();
	void _update_locrotscale() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Draw-order layer in the viewport; above 0 draws over the viewport's
	/// own canvas, below 0 beneath it. Not clamped.
	void set_layer(int p_layer);
	/// The draw-order layer.
	int get_layer() const;

	/// Sets the canvas transform as given; offset, rotation and scale are
	/// derived from it at their next access.
	void set_transform(const Matrix32 &p_xform);
	/// The canvas transform as stored.
	Matrix32 get_transform() const;

	/// Sets the offset (the transform's origin) and rebuilds the transform.
	void set_offset(const Vector2 &p_offset);
	/// The offset.
	Vector2 get_offset() const;

	/// Sets the rotation in radians and rebuilds the transform.
	void set_rotation(real_t p_radians);
	/// The rotation in radians.
	real_t get_rotation() const;

	/// Sets the rotation in degrees (the stored "rotation" property).
	void _set_rotationd(real_t p_degrees);
	/// The rotation in degrees.
	real_t _get_rotationd() const;

	/// Sets the scale along the two axes and rebuilds the transform.
	void set_scale(const Vector2 &p_scale);
	/// The scale along the two axes.
	Vector2 get_scale() const;

	/// The layer's own 2D world.
	Ref<World2D> get_world_2d() const;
	/// The attached visual-server viewport; empty when not attached.
	RID get_viewport() const;
	/// The enclosing viewport's visible size; (1, 1) outside the tree.
	Size2 get_viewport_size() const;

	CanvasLayer();
};

#endif // VARLO_SCENE_MAIN_CANVAS_LAYER_H
