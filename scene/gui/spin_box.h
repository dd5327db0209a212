/*************************************************************************/
/*  spin_box.h                                                           */
/*************************************************************************/
// SpinBox: a Range whose value is shown and typed in a child LineEdit, with
// an up-and-down arrow icon at the right edge.
//
// The field shows the value with as many decimals as the step has (at most
// four), framed by the prefix and the suffix. Enter or leaving the field
// commits its text, one message-queue flush later; the prefix is passed over
// when the text is read back, so "$ 5" commits 5.
#ifndef VARLO_SCENE_GUI_SPIN_BOX_H
#define VARLO_SCENE_GUI_SPIN_BOX_H

#include "scene/gui/inner_child.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/range.h"

class SpinBox : public Range {
	OBJ_TYPE(SpinBox, Range);

	InnerChild<LineEdit> line_edit;
	int last_w = 0; ///< "updown" width at the last draw: the field's right margin
	String prefix;
	String suffix;

	void _line_edit_focus_exit();

protected:
	/// Rewrites the field from the value.
	virtual void _value_changed(double p_value) override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _input_event(const InputEvent &p_event);
	/// Commits a text: the number after the prefix, clamped.
	void _text_entered(const String &p_text);

	/// The field's minimum widened by the arrows drawn last.
	virtual Size2 get_minimum_size() const override;

	void set_prefix(const String &p_prefix);
	String get_prefix() const;
	void set_suffix(const String &p_suffix);
	String get_suffix() const;
	void set_editable(bool p_editable);
	bool is_editable() const;
	LineEdit *get_line_edit();

	SpinBox();
};

#endif // VARLO_SCENE_GUI_SPIN_BOX_H
