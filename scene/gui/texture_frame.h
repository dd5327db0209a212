/*************************************************************************/
/*  texture_frame.h                                                      */
/*************************************************************************/
// TextureFrame: a control that shows a texture, at its own size from the
// top-left corner or stretched over the control.
#ifndef VARLO_SCENE_GUI_TEXTURE_FRAME_H
#define VARLO_SCENE_GUI_TEXTURE_FRAME_H

#include "scene/gui/control.h"

/// Shows a texture, tinted by a modulate colour.
class TextureFrame : public Control {
	OBJ_TYPE(TextureFrame, Control);

	bool expand = false; ///< stretch over the control
	Color modulate = Color(1, 1, 1, 1);
	Ref<Texture> texture;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stores the texture, redraws and updates the minimum size.
	void set_texture(const Ref<Texture> &p_tex);
	Ref<Texture> get_texture() const;
	/// Stores the tint and redraws.
	void set_modulate(const Color &p_tex);
	Color get_modulate() const;
	/// Stores the flag, redraws and updates the minimum size.
	void set_expand(bool p_expand);
	bool has_expand() const;

	/// The texture's size unless expanding; else (0, 0).
	virtual Size2 get_minimum_size() const override;

	/// A picture lets clicks through to the controls behind it.
	TextureFrame() { set_ignore_mouse(true); }
};

#endif // VARLO_SCENE_GUI_TEXTURE_FRAME_H
