// Range: a control holding a value between a minimum and a maximum, with a
// step and a page (the part of the range shown at once). The value is kept
// in [min, max - page]. Labels use it to scroll by lines.
#ifndef VARLO_SCENE_GUI_RANGE_H
#define VARLO_SCENE_GUI_RANGE_H

#include "scene/gui/control.h"

/// A control with a clamped value record.
class Range : public Control {
	OBJ_TYPE(Range, Control);

	/// The value record.
	struct Shared {
		double val = 1;
		double min = 0;
		double max = 100;
		double step = 1;
		double page = 0;
	} shared;

protected:
	static void _bind_methods();

public:
	/// Stores p_val clamped to at most max - page, then to at least min;
	/// emits "value_changed" when it changes.
	void set_val(double p_val);
	/// Stores the field, re-applies the value and emits "changed".
	void set_min(double p_min);
	void set_max(double p_max);
	void set_step(double p_step);
	void set_page(double p_page);

	double get_val() const;
	double get_min() const;
	double get_max() const;
	double get_step() const;
	double get_page() const;

	Range();
};

#endif // VARLO_SCENE_GUI_RANGE_H
