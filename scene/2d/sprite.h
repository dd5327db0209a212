/*************************************************************************/
/*  sprite.h                                                             */
/*************************************************************************/
// Sprite: the 2D node that draws one texture, a cell of a sprite sheet cut
// into equal cells, or a free region of it; ViewportSprite: the same for the
// picture a Viewport renders into its render target.
//
// Pictures are placed in whole units: the offset and the centring shift are
// truncated toward zero. Flips negate the drawn size, which the server takes
// as a mirrored picture in the same rectangle. Both nodes redraw when the
// texture they show announces a change. Main thread only.
#ifndef VARLO_SCENE_2D_SPRITE_H
#define VARLO_SCENE_2D_SPRITE_H

#include "scene/2d/node_2d.h"
#include "scene/resources/texture.h"

/// A textured rectangle: whole texture, sheet cell or region.
class Sprite : public Node2D {
	OBJ_TYPE(Sprite, Node2D);

	Ref<Texture> texture;
	bool centered = true;
	Point2 offset;
	bool hflip = false;
	bool vflip = false;
	bool region = false;
	Rect2 region_rect;
	int frame = 0;
	int vframes = 1;
	int hframes = 1;
	Color modulate = Color(1, 1, 1, 1);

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

	/// Watches the new texture's "changed"; the same texture again is a no-op.
	void set_texture(const Ref<Texture> &p_texture);
	/// The texture, or null.
	Ref<Texture> get_texture() const;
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
	/// Draw region_rect instead of a sheet cell.
	void set_region(bool p_region);
	/// The region flag.
	bool is_region() const;
	/// Source rectangle in texture pixels, used while the region flag is set.
	void set_region_rect(const Rect2 &p_region_rect);
	/// The region rectangle.
	Rect2 get_region_rect() const;
	/// Sheet cell, row-major; outside 0..vframes*hframes-1 is refused.
	void set_frame(int p_frame);
	/// The sheet cell.
	int get_frame() const;
	/// Rows of the sheet; below 1 is refused.
	void set_vframes(int p_amount);
	/// Rows of the sheet.
	int get_vframes() const;
	/// Columns of the sheet; below 1 is refused.
	void set_hframes(int p_amount);
	/// Columns of the sheet.
	int get_hframes() const;
	/// Colour multiplied into the texture.
	void set_modulate(const Color &p_color);
	/// The modulate colour.
	Color get_modulate() const;

	/// The drawn rectangle in whole units; (0, 0, 1, 1) without a texture.
	Rect2 get_item_rect() const override;

	Sprite();
};

/// Shows the render target of a Viewport found by a node path.
class ViewportSprite : public Node2D {
	OBJ_TYPE(ViewportSprite, Node2D);

	Ref<Texture> texture; // the viewport's render target while attached
	NodePath viewport_path;
	bool centered = true;
	Point2 offset;
	Color modulate = Color(1, 1, 1, 1);

	void _detach();
	void _attach();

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

	/// Path to the Viewport; inside the tree it is resolved at once.
	void set_viewport_path(const NodePath &p_viewport);
	/// The path.
	NodePath get_viewport_path() const;
	/// Centre (true) or top-left corner (false) at the offset.
	void set_centered(bool p_center);
	/// The centring flag.
	bool is_centered() const;
	/// Shift of the picture, truncated toward zero when drawn.
	void set_offset(const Point2 &p_offset);
	/// The offset.
	Point2 get_offset() const;
	/// Colour multiplied into the picture.
	void set_modulate(const Color &p_color);
	/// The modulate colour.
	Color get_modulate() const;

	/// The drawn rectangle; (0, 0, 1, 1) while not attached.
	Rect2 get_item_rect() const override;

	ViewportSprite();
};

/// Truncates toward zero to a 32-bit integer; NaN gives 0 and values beyond
/// the range clamp to it, so bad input from a scene cannot make the
/// conversion undefined. Shared by the sprite nodes.
int sprite_truncate(float p_value);

/// The whole-unit corner of a picture placed at p_offset: the offset
/// truncated toward zero, less (p_shift_x, p_shift_y) when p_centered. The
/// subtraction saturates at the 32-bit range instead of overflowing.
Point2 sprite_corner(const Point2 &p_offset, bool p_centered, int p_shift_x, int p_shift_y);

#endif // VARLO_SCENE_2D_SPRITE_H
