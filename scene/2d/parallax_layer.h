/*************************************************************************/
/*  parallax_layer.h                                                     */
/*************************************************************************/
// ParallaxLayer: one sheet of scenery under a ParallaxBackground. It follows
// the background's scroll offset scaled by its own motion scale, takes the
// scroll scale as its scale, and may repeat its content at a fixed distance
// ("mirroring"), which the visual server draws as shifted copies while the
// layer's position wraps within one repeat. Main thread only.
#ifndef VARLO_SCENE_2D_PARALLAX_LAYER_H
#define VARLO_SCENE_2D_PARALLAX_LAYER_H

#include "scene/2d/node_2d.h"

/// A scenery layer of a parallax background.
class ParallaxLayer : public Node2D {
	OBJ_TYPE(ParallaxLayer, Node2D);

	Point2 orig_offset;
	Size2 motion_scale = Size2(1, 1);
	Vector2 mirroring;

	/// Passes the mirroring to the server when the parent is a background.
	void _update_mirroring();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// How fast the layer follows the scroll, per axis; moves nothing now.
	void set_motion_scale(const Size2 &p_scale);
	/// The motion scale.
	Size2 get_motion_scale() const;

	/// Repeat distance per axis in the layer's units, 0 for none.
	void set_mirroring(const Vector2 &p_mirroring);
	/// The repeat distance.
	Vector2 get_mirroring() const;

	/// Places the layer for the scroll offset p_offset and scale p_scale.
	void set_base_offset_and_scale(const Point2 &p_offset, float p_scale);

	ParallaxLayer();
};

#endif // VARLO_SCENE_2D_PARALLAX_LAYER_H
