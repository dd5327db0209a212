/*************************************************************************/
/*  parallax_background.h                                                */
/*************************************************************************/
// ParallaxBackground: a canvas layer whose ParallaxLayer children scroll at
// their own speeds. Its canvas is not moved by the viewport's canvas
// transform, so it listens in the viewport's camera group for the
// transforms the current Camera2D computes ("_camera_moved") and places its
// layers from them, within optional scroll limits. Main thread only.
#ifndef VARLO_SCENE_2D_PARALLAX_BACKGROUND_H
#define VARLO_SCENE_2D_PARALLAX_BACKGROUND_H

#include "scene/main/canvas_layer.h"

/// A canvas layer scrolling its parallax layers after the 2D camera.
class ParallaxBackground : public CanvasLayer {
	OBJ_TYPE(ParallaxBackground, CanvasLayer);

	Point2 offset;
	float scale = 1;
	Point2 base_offset;
	Point2 base_scale = Point2(1, 1);
	String group_name;
	Point2 limit_begin;
	Point2 limit_end;

	/// Places every direct ParallaxLayer child from the scroll state.
	void _update_scroll();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Camera group callback: takes the scroll offset and scale from p_transform.
	void _camera_moved(const Matrix32 &p_transform);

	/// The scroll offset; repositions the layers.
	void set_scroll_offset(const Point2 &p_ofs);
	/// The scroll offset.
	Point2 get_scroll_offset() const;

	/// The scroll scale; stored only, used at the next repositioning.
	void set_scroll_scale(float p_scale);
	/// The scroll scale.
	float get_scroll_scale() const;

	/// Added to the scaled scroll offset; repositions.
	void set_scroll_base_offset(const Point2 &p_ofs);
	/// The base offset.
	Point2 get_scroll_base_offset() const;

	/// Multiplies the scroll offset per axis; repositions.
	void set_scroll_base_scale(const Point2 &p_scale);
	/// The base scale.
	Point2 get_scroll_base_scale() const;

	/// Lower scroll limit per axis (used while below the end); repositions.
	void set_limit_begin(const Point2 &p_ofs);
	/// The lower scroll limit.
	Point2 get_limit_begin() const;

	/// Upper scroll limit per axis; repositions.
	void set_limit_end(const Point2 &p_ofs);
	/// The upper scroll limit.
	Point2 get_limit_end() const;

	ParallaxBackground();
};

#endif // VARLO_SCENE_2D_PARALLAX_BACKGROUND_H
