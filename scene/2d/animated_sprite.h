/*************************************************************************/
/*  animated_sprite.h                                                    */
/*************************************************************************/
// SpriteFrames: an ordered list of frame textures, the frame source of
// flip-book animation; AnimatedSprite: the 2D node that shows one frame of
// such a list.
//
// The node follows its list: every signalled change of the list clamps the
// node's frame index into the new range and redraws. Frames are placed in
// whole units like every sprite picture. Main thread only.
#ifndef VARLO_SCENE_2D_ANIMATED_SPRITE_H
#define VARLO_SCENE_2D_ANIMATED_SPRITE_H

#include "core/resource.h"
#include "scene/2d/node_2d.h"
#include "scene/resources/texture.h"

/// The frames of an animation, in playing order; an entry may be null.
class SpriteFrames : public Resource {
	OBJ_TYPE(SpriteFrames, Resource);

	Vector<Ref<Texture> > frames;

	void _set_frames(const Array &p_frames);
	Array _get_frames() const;

protected:
	static void _bind_methods();

public:
	/// Inserts before p_at_pos when that is a valid index, else appends.
	void add_frame(const Ref<Texture> &p_frame, int p_at_pos = -1);
	/// The number of frames.
	int get_frame_count() const;
	/// The frame at p_idx; null (after a report) out of range.
	Ref<Texture> get_frame(int p_idx) const;
	/// Replaces a frame without announcing it; out of range is refused.
	void set_frame(int p_idx, const Ref<Texture> &p_frame);
	/// Removes a frame; announces the change even when refused.
	void remove_frame(int p_idx);
	/// Empties the list.
	void clear();

	SpriteFrames();
};

/// Shows one frame of a SpriteFrames.
class AnimatedSprite : public Node2D {
	OBJ_TYPE(AnimatedSprite, Node2D);

	Ref<SpriteFrames> frames;
	int frame = 0;
	bool centered = true;
	Point2 offset;
	bool hflip = false;
	bool vflip = false;
	Color modulate = Color(1, 1, 1, 1);

	void _res_changed();
	// The frame drawn now, or null when there is nothing to draw.
	Ref<Texture> _current_texture() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Pivot: the offset.
	void edit_set_pivot(const Point2 &p_pivot) override;
	/// The offset.
	Point2 edit_get_pivot() const override;
	/// True.
	bool edit_has_pivot() const override;

	/// Follows the new list and clamps the frame index into it.
	void set_sprite_frames(const Ref<SpriteFrames> &p_frames);
	/// The list, or null.
	Ref<SpriteFrames> get_sprite_frames() const;
	/// Clamped into the list; ignored without one; emits "frame_changed".
	void set_frame(int p_frame);
	/// The frame index.
	int get_frame() const;
	/// Centre (true) or top-left corner (false) at the offset.
	void set_centered(bool p_center);
	/// The centring flag.
	bool is_centered() const;
	/// Shift of the picture, truncated toward zero when drawn.
	void set_offset(const Point2 &p_offset);
	/// The offset.
	Point2 get_offset() const;
	/// Mirror horizontally.
	void set_flip_h(bool p_flip);
	/// The horizontal flip.
	bool is_flipped_h() const;
	/// Mirror vertically.
	void set_flip_v(bool p_flip);
	/// The vertical flip.
	bool is_flipped_v() const;
	/// Colour multiplied into the frame.
	void set_modulate(const Color &p_color);
	/// The modulate colour.
	Color get_modulate() const;

	/// The frame's rectangle, or Node2D's default when nothing is shown.
	Rect2 get_item_rect() const override;

	AnimatedSprite();
};

#endif // VARLO_SCENE_2D_ANIMATED_SPRITE_H
