/*************************************************************************/
/*  sprite_3d.h                                                          */
/*************************************************************************/
// 3D sprites: a flat textured rectangle in the 3D world, drawn through an
// immediate-geometry object that is the node's instance base.
//
// SpriteBase3D keeps the common settings and coalesces every change of a
// frame into one deferred rebuild. Its modulate colour passes down a chain
// of directly nested sprites; the product is cached and marked stale when a
// modulate above changes and whenever the sprite links to or unlinks from a
// parent sprite, so a sprite added under a tinted one takes the tint and a
// sprite moved away drops it. Sprite3D draws a texture (whole, one grid
// cell or a region); AnimatedSprite3D draws one frame of a SpriteFrames.
#ifndef VARLO_SCENE_3D_SPRITE_3D_H
#define VARLO_SCENE_3D_SPRITE_3D_H

#include "core/list.h"
#include "scene/2d/animated_sprite.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/texture.h"

/// Settings shared by the 3D sprites.
class SpriteBase3D : public GeometryInstance {
	OBJ_TYPE(SpriteBase3D, GeometryInstance);

public:
	enum DrawFlags : int {
		FLAG_TRANSPARENT = 0,
		FLAG_SHADED = 1,
		FLAG_MAX = 2,
	};

	enum AlphaCutMode : int {
		ALPHA_CUT_DISABLED = 0,
		ALPHA_CUT_DISCARD = 1,
		ALPHA_CUT_OPAQUE_PREPASS = 2,
	};

private:
	bool color_dirty = true;
	Color color_accum = Color(0, 0, 0, 1);
	SpriteBase3D *parent_sprite = nullptr;
	List<SpriteBase3D *> children;
	List<SpriteBase3D *>::Element *pI = nullptr;

	bool centered = true;
	Point2 offset;
	bool hflip = false;
	bool vflip = false;
	Color modulate = Color(1, 1, 1, 1);
	float opacity = 1;
	Vector3::Axis axis = Vector3::AXIS_Z;
	float pixel_size = 0.01f;
	AABB aabb;
	RID immediate;
	bool flags[FLAG_MAX] = { true, false };
	AlphaCutMode alpha_cut = ALPHA_CUT_DISABLED;
	bool pending_update = false;

	void _im_update();
	void _propagate_color_changed();
	void _mark_color_changed();

protected:
	Color _get_color_accum();
	void _notification(int p_what);
	static void _bind_methods();
	virtual void _draw() = 0;
	/// Records the rectangle p_final_rect (texture pixels) sampling
	/// p_final_src_rect of a texture of p_tsize.
	void _draw_quad(const Ref<Texture> &p_texture, const Vector2 &p_tsize, const Rect2 &p_src_rect, const Point2i &p_size);
	RID get_immediate() const { return immediate; }
	/// The rectangle's corner from the offset and centring, as drawn.
	Point2i _frame_offset(const Point2i &p_size) const;

public:
	void set_centered(bool p_center);
	bool is_centered() const { return centered; }
	void set_offset(const Point2 &p_offset);
	Point2 get_offset() const { return offset; }
	void set_flip_h(bool p_flip);
	bool is_flipped_h() const { return hflip; }
	void set_flip_v(bool p_flip);
	bool is_flipped_v() const { return vflip; }
	/// Also tints every sprite nested under this one.
	void set_modulate(const Color &p_color);
	Color get_modulate() const { return modulate; }
	/// This sprite's alpha only; not inherited.
	void set_opacity(float p_amount);
	float get_opacity() const { return opacity; }
	void set_pixel_size(float p_amount);
	float get_pixel_size() const { return pixel_size; }
	/// X, Y or Z; any other value is refused.
	void set_axis(int p_axis);
	int get_axis() const { return axis; }
	void set_draw_flag(DrawFlags p_flag, bool p_enable);
	bool get_draw_flag(DrawFlags p_flag) const;
	void set_alpha_cut_mode(AlphaCutMode p_mode);
	AlphaCutMode get_alpha_cut_mode() const { return alpha_cut; }

	/// The rectangle in texture pixels.
	virtual Rect2 get_item_rect() const = 0;
	/// Queues one rebuild for the next flush.
	void _queue_update();

	AABB get_aabb() const override { return aabb; }
	/// Always empty.
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	SpriteBase3D();
	~SpriteBase3D();
};

/// A texture, a grid cell of it or a region, in 3D.
class Sprite3D : public SpriteBase3D {
	OBJ_TYPE(Sprite3D, SpriteBase3D);

	Ref<Texture> texture;
	bool region = false;
	Rect2 region_rect;
	int frame = 0;
	int vframes = 1;
	int hframes = 1;

	// The frame size and source rectangle in pixels.
	void _frame_rect(const Vector2 &p_tsize, Point2i &r_size, Rect2 &r_src) const;

protected:
	void _draw() override;
	static void _bind_methods();

public:
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_region(bool p_region);
	bool is_region() const { return region; }
	void set_region_rect(const Rect2 &p_region_rect);
	Rect2 get_region_rect() const { return region_rect; }
	void set_frame(int p_frame);
	int get_frame() const { return frame; }
	void set_vframes(int p_amount);
	int get_vframes() const { return vframes; }
	void set_hframes(int p_amount);
	int get_hframes() const { return hframes; }

	Rect2 get_item_rect() const override;

	Sprite3D() {}
};

/// One frame of a SpriteFrames in 3D.
class AnimatedSprite3D : public SpriteBase3D {
	OBJ_TYPE(AnimatedSprite3D, SpriteBase3D);

	Ref<SpriteFrames> frames;
	int frame = 0;

	Ref<Texture> _current_texture() const;

protected:
	void _draw() override;
	static void _bind_methods();

public:
	void set_sprite_frames(const Ref<SpriteFrames> &p_sprite_frames);
	Ref<SpriteFrames> get_sprite_frames() const { return frames; }
	void set_frame(int p_frame);
	int get_frame() const { return frame; }

	Rect2 get_item_rect() const override;

	AnimatedSprite3D() {}
};

#endif // VARLO_SCENE_3D_SPRITE_3D_H
