/*************************************************************************/
/*  polygon_2d.h                                                         */
/*************************************************************************/
// Polygon2D: a 2D node that fills an outline with one colour, optionally
// textured, or with "invert" the space around the outline up to a border,
// for masks and for terrain drawn as the space around a shape.
//
// The outline is triangulated afresh on every redraw and handed to the
// server as one triangle-array command; only the item rectangle is cached.
// Main thread only.
#ifndef VARLO_SCENE_2D_POLYGON_2D_H
#define VARLO_SCENE_2D_POLYGON_2D_H

#include "core/dvector.h"
#include "scene/2d/node_2d.h"
#include "scene/resources/texture.h"

/// A filled, optionally textured or inverted polygon.
class Polygon2D : public Node2D {
	OBJ_TYPE(Polygon2D, Node2D);

	DVector<Vector2> polygon;
	DVector<Vector2> uv;
	Color color = Color(1, 1, 1, 1);
	Ref<Texture> texture;
	Vector2 tex_scale = Vector2(1, 1);
	Vector2 tex_ofs;
	float tex_rot = 0;
	bool invert = false;
	float invert_border = 100;
	Vector2 offset;
	mutable bool rect_cache_dirty = true;
	mutable Rect2 item_rect;

	void _set_texture_rotationd(float p_rot);
	float _get_texture_rotationd() const;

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

	/// Outline points in local space, either winding.
	void set_polygon(const DVector<Vector2> &p_polygon);
	/// The outline.
	DVector<Vector2> get_polygon() const;
	/// Texture coordinates in texture pixels, one per drawn point; used only
	/// when their count matches the drawn outline.
	void set_uv(const DVector<Vector2> &p_uv);
	/// The texture coordinates.
	DVector<Vector2> get_uv() const;
	/// Fill colour, multiplied into the texture.
	void set_color(const Color &p_color);
	/// The fill colour.
	Color get_color() const;
	/// Optional texture; its changes are not watched.
	void set_texture(const Ref<Texture> &p_texture);
	/// The texture, or null.
	Ref<Texture> get_texture() const;
	/// Origin of the texture transform.
	void set_texture_offset(const Vector2 &p_offset);
	/// The texture offset.
	Vector2 get_texture_offset() const;
	/// Rotation of the texture transform, in radians.
	void set_texture_rotation(float p_rot);
	/// The texture rotation in radians.
	float get_texture_rotation() const;
	/// Scale of the texture transform.
	void set_texture_scale(const Vector2 &p_scale);
	/// The texture scale.
	Vector2 get_texture_scale() const;
	/// Fill the outside of the outline, up to the border.
	void set_invert(bool p_invert);
	/// The invert flag.
	bool get_invert() const;
	/// Width of the filled margin around the outline when inverted.
	void set_invert_border(float p_border);
	/// The border width.
	float get_invert_border() const;
	/// Shift added to every outline point.
	void set_offset(const Vector2 &p_offset);
	/// The offset.
	Vector2 get_offset() const;

	/// Bounds of the shifted outline grown by 20; inversion plays no part.
	Rect2 get_item_rect() const override;

	/// The outline of the area outside p_points and inside their bounds
	/// grown by p_border: p_points with a bridge of seven points inserted
	/// after the lowest point (largest y), running to the grown bounds,
	/// around them against the outline's winding and back through a slit.
	static Vector<Vector2> invert_outline(const Vector<Vector2> &p_points, float p_border);

	Polygon2D();
};

#endif // VARLO_SCENE_2D_POLYGON_2D_H
