/*************************************************************************/
/*  range.h                                                              */
/*************************************************************************/
// Range: the base of every control that shows or edits one number between a
// minimum and a maximum (scroll bars, sliders, the spin box, progress bars).
//
// The numbers live in a value record that several ranges may hold at once,
// so that they show and edit one value; a change made through any of them is
// announced by every holder inside the tree. The record has no count of its
// own: its set of owners is its reference count, and the last owner to
// leave frees it.
//
// Invariant after every operation: min <= val, and val <= max - page unless
// min itself is above max - page (then val == min). Step is stored for the
// subclasses; Range never rounds to it.
//
// NaN is refused everywhere with an error (it would defeat every clamp and
// make each set look like a change), and so are a negative step and page.
#ifndef VARLO_SCENE_GUI_RANGE_H
#define VARLO_SCENE_GUI_RANGE_H

#include "core/set.h"
#include "scene/gui/control.h"

/// A control holding a clamped value in a record it may share.
class Range : public Control {
	OBJ_TYPE(Range, Control);

	/// The value record; owners hold it by pointer.
	struct Shared {
		double val = 1;
		double min = 0;
		double max = 100;
		double step = 1;
		double page = 0;
		bool exp_unit_value = false; ///< base-2 logarithmic unit value
		Set<Range *> owners; ///< by address; empty means freed

		/// Tell each owner inside the tree, in owner order.
		void emit_value_changed();
		void emit_changed();
	};

	Shared *shared = nullptr; ///< never null while the range exists
	bool _rounded_values = false; ///< values set through this range are rounded

	void _ref_shared(Shared *p_shared);
	void _unref_shared();
	/// The script entry of share: the node must be a Range.
	void _share(Node *p_range);

	void _value_changed_notify();
	void _changed_notify();

protected:
	/// Called with the new value before "value_changed" goes out.
	virtual void _value_changed(double p_value) {}
	static void _bind_methods();

public:
	/// Rounds (when on), clamps and announces a change.
	void set_val(double p_val);
	/// Store the limit, re-apply the value, announce "changed".
	void set_min(double p_min);
	void set_max(double p_max);
	void set_page(double p_page);
	/// Stores the step and announces "changed"; the value stays.
	void set_step(double p_step);

	double get_val() const;
	double get_min() const;
	double get_max() const;
	double get_step() const;
	double get_page() const;

	/// The value as a fraction of min..max, linear or base-2 logarithmic;
	/// 0 when the range has no extent.
	double get_unit_value() const;
	void set_unit_value(double p_unit);

	void set_rounded_values(bool p_enable);
	bool get_rounded_values() const;
	void set_exp_unit_value(bool p_enable);
	bool is_unit_value_exp() const;

	/// p_range takes this range's record and announces it.
	void share(Range *p_range);
	/// A record of its own with the same numbers (the exponential flag off).
	void unshare();

	Range();
	~Range();
};

#endif // VARLO_SCENE_GUI_RANGE_H
