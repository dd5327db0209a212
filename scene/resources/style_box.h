// StyleBox: the background a control draws into a rectangle, and how far the
// control's content keeps from each edge of it.
//
// The base owns the four content margins a user may set; a negative margin
// means "none set", and the concrete style's own margin for that side counts
// instead. What a box looks like and its natural margins come from the
// concrete classes. StyleBoxEmpty, the style that draws nothing and needs no
// room, lives here beside the base. Main thread only.
#ifndef VARLO_SCENE_RESOURCES_STYLE_BOX_H
#define VARLO_SCENE_RESOURCES_STYLE_BOX_H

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
	/// emits "changed"; a side outside 0..3 is refused.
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

/// A texture drawn as a nine-patch: the corner bands keep their size, the
/// edges stretch along one axis and the centre (optional) along both. The
/// expand margins let the picture reach past the rectangle (shadows, glows)
/// without moving the content.
class StyleBoxTexture : public StyleBox {
	OBJ_TYPE(StyleBoxTexture, StyleBox);

	float expand_margin[4] = { 0, 0, 0, 0 };
	float margin[4] = { 0, 0, 0, 0 }; ///< nine-patch bands, also the style margins
	Ref<Texture> texture;
	bool draw_center = true;

protected:
	/// The nine-patch band of the side.
	virtual float get_style_margin(Margin p_margin) const override;
	static void _bind_methods();

public:
	/// Stores p_texture when it is a texture, else no texture; emits "changed".
	void set_texture(RES p_texture);
	RES get_texture() const;
	/// The unstretched band of a side, in texels; emits "changed".
	void set_margin_size(Margin p_margin, float p_size);
	float get_margin_size(Margin p_margin) const;
	/// How far the picture reaches past the rectangle; emits "changed".
	void set_expand_margin_size(Margin p_expand_margin, float p_size);
	float get_expand_margin_size(Margin p_expand_margin) const;
	/// Whether the centre patch is drawn; emits "changed".
	void set_draw_center(bool p_draw);
	bool get_draw_center() const;

	/// The texture's size less the content margins; (0, 0) without one.
	virtual Size2 get_center_size() const override;
	/// One nine-patch command over p_rect grown by the expand margins.
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const override;
};

#endif // VARLO_SCENE_RESOURCES_STYLE_BOX_H
