/*************************************************************************/
/*  widget_theme.h                                                       */
/*************************************************************************/
// Private to scene/gui: measuring and drawing theme items that may be
// missing. The default theme answers every lookup with a fallback, but a
// program without a font or a server without textures leaves some of them
// null; the widgets then measure them as empty and draw nothing for them.
#ifndef VARLO_SCENE_GUI_WIDGET_THEME_H
#define VARLO_SCENE_GUI_WIDGET_THEME_H

#include "scene/resources/font.h"
#include "scene/resources/texture.h"

inline Size2 widget_texture_size(const Ref<Texture> &p_texture) {
	return p_texture.is_valid() ? p_texture->get_size() : Size2();
}

inline void widget_draw_texture(const Ref<Texture> &p_texture, RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1, 1)) {
	if (p_texture.is_valid())
		p_texture->draw(p_canvas_item, p_pos, p_modulate);
}

inline Size2 widget_string_size(const Ref<Font> &p_font, const String &p_text) {
	return p_font.is_valid() ? p_font->get_string_size(p_text) : Size2();
}

inline float widget_font_height(const Ref<Font> &p_font) {
	return p_font.is_valid() ? p_font->get_height() : 0;
}

inline float widget_font_ascent(const Ref<Font> &p_font) {
	return p_font.is_valid() ? p_font->get_ascent() : 0;
}

inline void widget_draw_string(const Ref<Font> &p_font, RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate, int p_clip_w = -1) {
	if (p_font.is_valid())
		p_font->draw(p_canvas_item, p_pos, p_text, p_modulate, p_clip_w);
}

#endif // VARLO_SCENE_GUI_WIDGET_THEME_H
