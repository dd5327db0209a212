/*************************************************************************/
/*  texture_button.h                                                     */
/*************************************************************************/
// TextureButton: a BaseButton drawn from a texture per draw mode, with an
// optional focus overlay, a click mask restricting where it can be hit, a
// scale and a tint. Every texture and the mask that can size the button
// announce a change of its minimum size.
#ifndef VARLO_SCENE_GUI_TEXTURE_BUTTON_H
#define VARLO_SCENE_GUI_TEXTURE_BUTTON_H

#include "scene/gui/base_button.h"
#include "scene/resources/bit_mask.h"

class TextureButton : public BaseButton {
	OBJ_TYPE(TextureButton, BaseButton);

	Ref<Texture> normal;
	Ref<Texture> pressed;
	Ref<Texture> hover;
	Ref<Texture> disabled;
	Ref<Texture> focused;
	Ref<BitMap> click_mask;
	Size2 scale = Size2(1, 1);
	Color modulate = Color(1, 1, 1, 1);

	/// The texture of the current draw mode; null when there is none.
	Ref<Texture> _current_texture() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// normal, else pressed, else hover, else the mask, times scale.
	virtual Size2 get_minimum_size() const override;
	/// Through the mask when there is one; never with a scale of 0 or less.
	virtual bool has_point(const Point2 &p_point) const override;

	void set_normal_texture(const Ref<Texture> &p_normal);
	void set_pressed_texture(const Ref<Texture> &p_pressed);
	void set_hover_texture(const Ref<Texture> &p_hover);
	void set_disabled_texture(const Ref<Texture> &p_disabled);
	void set_focused_texture(const Ref<Texture> &p_focused);
	void set_click_mask(const Ref<BitMap> &p_click_mask);
	void set_scale(Size2 p_scale);
	void set_modulate(const Color &p_modulate);

	Ref<Texture> get_normal_texture() const;
	Ref<Texture> get_pressed_texture() const;
	Ref<Texture> get_hover_texture() const;
	Ref<Texture> get_disabled_texture() const;
	Ref<Texture> get_focused_texture() const;
	Ref<BitMap> get_click_mask() const;
	Size2 get_scale() const;
	Color get_modulate() const;

	TextureButton();
};

#endif // VARLO_SCENE_GUI_TEXTURE_BUTTON_H
