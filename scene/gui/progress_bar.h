/*************************************************************************/
/*  progress_bar.h                                                       */
/*************************************************************************/
// ProgressBar: a display-only Range drawn as a background box, a fill box
// that follows the unit value and, optionally, the percentage text.
#ifndef VARLO_SCENE_GUI_PROGRESS_BAR_H
#define VARLO_SCENE_GUI_PROGRESS_BAR_H

#include "scene/gui/range.h"

class ProgressBar : public Range {
	OBJ_TYPE(ProgressBar, Range);

	bool percent_visible = true;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// The "bg" box, high enough for the text whether it shows or not.
	virtual Size2 get_minimum_size() const override;
	void set_percent_visible(bool p_visible);
	bool is_percent_visible() const;

	ProgressBar();
};

#endif // VARLO_SCENE_GUI_PROGRESS_BAR_H
