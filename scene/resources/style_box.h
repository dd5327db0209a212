/*************************************************************************/
/*  style_box.h                                                          */
/*************************************************************************/
// StyleBox: the background a control draws into a rectangle, and how far the
// control's content keeps from each edge of it.
//
// The base owns the four content margins a user may set; a negative margin
// means "none set", and the concrete style's own margin for that side counts
// instead. What a box looks like and its natural margins come from the
// concrete classes, all here beside the base:
//   StyleBoxEmpty ...... draws nothing, needs no room
//   StyleBoxTexture .... a nine-patch texture, optionally drawn past the rect
//   StyleBoxFlat ....... a flat fill framed by light and dark pixel rings
//   StyleBoxImageMask .. draws nothing; hit-tests against a bright-pixel mask
//
// Margins are sizes in pixels. A NaN is refused everywhere (it would turn a
// whole layout into NaN); the nine-patch and expand bands also refuse
// negative sizes, while a negative content margin keeps its meaning "unset".
// Main thread only.
#ifndef VARLO_SCENE_RESOURCES_STYLE_BOX_H
#define VARLO_SCENE_RESOURCES_STYLE_BOX_H

#include "core/color.h"
#include "core/image.h"
#include "core/math/math_2d.h"
#include "core/resource.h"
#include "core/rid.h"
#include "scene/resources/texture.h"

/// Abstract background style with content margins.
class StyleBox : public Resource {
	OBJ_TYPE(StyleBox, Resource);
	OBJ_SAVE_TYPE(StyleBox);

	/// Per side the content margin set by the user; negative: none set.
	float margin[4];

protected:
	/// The concrete style's natural margin for a side.
	virtual float get_style_margin(Margin p_margin) const = 0;
	static void _bind_methods();

public:
	/// Registers the "sbx" resource base extension.
	static void register_custom_data_to_otdb();
	/// "sbx".
	virtual String get_base_extension() const override { return "sbx"; }

	/// Whether a point of p_rect hits the box; every point in the base.
	virtual bool test_mask(const Point2 &p_point, const Rect2 &p_rect) const;

	/// Stores a side's content margin (negative: back to the style's) and
	/// emits "changed"; a side outside 0..3 and a NaN are refused.
	void set_default_margin(Margin p_margin, float p_value);
	/// The stored content margin; 0 for a side outside 0..3.
	float get_default_margin(Margin p_margin) const;
	/// The content margin in effect: the stored one unless negative, else
	/// the style's; 0 for a side outside 0..3.
	float get_margin(Margin p_margin) const;
	/// (left + right, top + bottom) of get_margin.
	Size2 get_minimum_size() const;
	/// (left, top) of get_margin: where content starts.
	Point2 get_offset() const;
	/// Size of a fixed centre decoration; (0, 0) in the base.
	virtual Size2 get_center_size() const;
	/// Draws the box into p_rect of the canvas item.
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const = 0;

	StyleBox();
};

/// The style box that draws nothing and has no margins of its own.
class StyleBoxEmpty : public StyleBox {
	OBJ_TYPE(StyleBoxEmpty, StyleBox);

protected:
	/// 0 for every side.
	virtual float get_style_margin(Margin p_margin) const override { return 0; }

public:
	/// Draws nothing.
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const override {}
};

/// A texture drawn as a nine-patch: corners at their size, edges stretched
/// along one axis, the centre in both (or left out). The expand margins let
/// the picture reach past the rectangle (shadows, glows) without moving the
/// content.
class StyleBoxTexture : public StyleBox {
	OBJ_TYPE(StyleBoxTexture, StyleBox);

	/// Per side, pixels drawn beyond the target rectangle.
	float expand_margin[4];
	/// Per side, the unstretched band of the texture; also the style margin.
	float patch_margin[4];
	Ref<Texture> texture;
	bool draw_center;

protected:
	/// The nine-patch margin of the side.
	virtual float get_style_margin(Margin p_margin) const override;
	static void _bind_methods();

public:
	/// Keeps p_texture when it is a Texture, else none; emits "changed".
	void set_texture(RES p_texture);
	RES get_texture() const;

	/// Nine-patch band of a side; a side outside 0..3, a negative size and a
	/// NaN are refused. Emits "changed".
	void set_margin_size(Margin p_margin, float p_size);
	/// 0 for a side outside 0..3.
	float get_margin_size(Margin p_margin) const;

	/// How far the drawing reaches past a side; refused as set_margin_size
	/// refuses. Emits "changed".
	void set_expand_margin_size(Margin p_expand_margin, float p_size);
	/// 0 for a side outside 0..3.
	float get_expand_margin_size(Margin p_expand_margin) const;

	/// Whether the centre patch is drawn; emits "changed".
	void set_draw_center(bool p_draw);
	bool get_draw_center() const;

	/// The texture's size less the content margins; (0, 0) without one.
	virtual Size2 get_center_size() const override;
	/// One nine-patch command over p_rect grown by the expand margins.
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	StyleBoxTexture();
};

/// A flat fill in a frame of one-pixel rings, light on the top and left,
/// dark on the bottom and right, optionally fading towards the fill inwards.
class StyleBoxFlat : public StyleBox {
	OBJ_TYPE(StyleBoxFlat, StyleBox);

	Color bg_color;
	Color light_color;
	Color dark_color;
	/// Number of rings; 0 or less draws none.
	int border_size;
	bool draw_center;
	bool blend;

protected:
	/// border_size on every side.
	virtual float get_style_margin(Margin p_margin) const override;
	static void _bind_methods();

public:
	/// Every setter stores as given and emits "changed".
	void set_bg_color(const Color &p_color);
	Color get_bg_color() const;
	void set_light_color(const Color &p_color);
	Color get_light_color() const;
	void set_dark_color(const Color &p_color);
	Color get_dark_color() const;
	void set_border_size(int p_size);
	int get_border_size() const;
	/// Whether inner rings fade towards the fill colour.
	void set_border_blend(bool p_blend);
	bool get_border_blend() const;
	/// Whether the inside of the rings is filled (the property "draw_bg").
	void set_draw_center(bool p_draw);
	bool get_draw_center() const;

	/// (0, 0).
	virtual Size2 get_center_size() const override;
	/// Four rectangles a ring, then the centre, on whole pixels.
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	StyleBoxFlat();
};

/// Draws nothing; answers whether a point falls on a bright pixel of an
/// image laid over the rectangle, stretched nine-patch fashion (expand) or
/// at its own size from the top-left corner. Its setters emit nothing.
class StyleBoxImageMask : public StyleBox {
	OBJ_TYPE(StyleBoxImageMask, StyleBox);

	/// A pixel belongs to the mask when its grey level is above one half.
	Image image;
	/// With expand: per side, the image band mapped one to one.
	float expand_margin[4];
	bool expand;

protected:
	/// 0 for every side.
	virtual float get_style_margin(Margin p_margin) const override;
	static void _bind_methods();

public:
	void set_image(const Image &p_image);
	Image get_image() const;
	void set_expand(bool p_expand);
	bool get_expand() const;
	/// A side outside 0..3, a negative size and a NaN are refused.
	void set_expand_margin_size(Margin p_expand_margin, float p_size);
	/// 0 for a side outside 0..3.
	float get_expand_margin_size(Margin p_expand_margin) const;

	/// Whether p_point hits a bright pixel of the image over p_rect.
	virtual bool test_mask(const Point2 &p_point, const Rect2 &p_rect) const override;
	/// Draws nothing.
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const override {}

	StyleBoxImageMask();
};

#endif // VARLO_SCENE_RESOURCES_STYLE_BOX_H
