/*************************************************************************/
/*  slider.h                                                             */
/*************************************************************************/
// Slider: a Range shown as a track with a grabber and optional tick marks,
// set by a click anywhere (linear), a drag (in unit values, so exponential
// when the range is), the wheel (by the range's step), the direction actions
// (by the custom step) and Home and End.
#ifndef VARLO_SCENE_GUI_SLIDER_H
#define VARLO_SCENE_GUI_SLIDER_H

#include "scene/gui/range.h"

class Slider : public Range {
	OBJ_TYPE(Slider, Range);

	struct Grab {
		int pos = 0; ///< axis coordinate of the press
		float uvalue = 0; ///< unit value just after the press
		bool active = false;
	} grab;

	int ticks = 0;
	bool mouse_inside = false;
	Orientation orientation;
	float custom_step = -1; ///< keyboard step when 0 or more, else the range's
	bool ticks_on_borders = false;

	double _key_step() const { return custom_step >= 0 ? custom_step : get_step(); }

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _input_event(InputEvent p_event);
	/// The "slider" box's minimum plus centre size, truncated.
	virtual Size2 get_minimum_size() const override;

	void set_ticks(int p_count);
	int get_ticks() const;
	void set_ticks_on_borders(bool p_on);
	bool get_ticks_on_borders() const;
	void set_custom_step(float p_step);
	float get_custom_step() const;

	Slider(Orientation p_orientation = VERTICAL);
};

class HSlider : public Slider {
	OBJ_TYPE(HSlider, Slider);

protected:
	static void _bind_methods() {}

public:
	HSlider();
};

class VSlider : public Slider {
	OBJ_TYPE(VSlider, Slider);

protected:
	static void _bind_methods() {}

public:
	VSlider();
};

#endif // VARLO_SCENE_GUI_SLIDER_H
