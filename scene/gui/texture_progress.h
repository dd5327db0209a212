/*************************************************************************/
/*  texture_progress.h                                                   */
/*************************************************************************/
// TextureProgress: a display-only Range drawn from three textures: one
// under, one revealed from the left as the unit value grows, one over. The
// textures are drawn at their own size, never stretched.
#ifndef VARLO_SCENE_GUI_TEXTURE_PROGRESS_H
#define VARLO_SCENE_GUI_TEXTURE_PROGRESS_H

#include "scene/gui/range.h"

class TextureProgress : public Range {
	OBJ_TYPE(TextureProgress, Range);

	Ref<Texture> under;
	Ref<Texture> progress;
	Ref<Texture> over;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// The size of under, else over, else progress, else 1 by 1.
	virtual Size2 get_minimum_size() const override;

	void set_under_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_under_texture() const;
	void set_progress_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_progress_texture() const;
	void set_over_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_over_texture() const;

	TextureProgress();
};

#endif // VARLO_SCENE_GUI_TEXTURE_PROGRESS_H
