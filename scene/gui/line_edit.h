/*************************************************************************/
/*  line_edit.h                                                          */
/*************************************************************************/
// LineEdit: a single-line text field.
//
// What is here is the text store with its cursor, typing, Backspace and
// Delete, the cursor keys, Enter ("text_entered", then a focus-exit
// notification while the field keeps the focus) and drawing with the
// cursor. Selection, clipboard, undo, secret mode, length limits and mouse
// placement of the cursor belong here too and join later.
#ifndef VARLO_SCENE_GUI_LINE_EDIT_H
#define VARLO_SCENE_GUI_LINE_EDIT_H

#include "scene/gui/control.h"

class LineEdit : public Control {
	OBJ_TYPE(LineEdit, Control);

	String text;
	bool editable = true;
	int cursor_pos = 0;
	int window_pos = 0; ///< first character drawn

	void _insert(CharType p_char);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _input_event(InputEvent p_event);
	/// The "normal" box, the font's height and "minimum_spaces" spaces.
	virtual Size2 get_minimum_size() const override;

	/// Replaces the text; cursor and scroll go to the start.
	void set_text(const String &p_text);
	String get_text() const;
	void clear();
	void set_cursor_pos(int p_pos);
	int get_cursor_pos() const;
	void set_editable(bool p_editable);
	bool is_editable() const;

	LineEdit();
};

#endif // VARLO_SCENE_GUI_LINE_EDIT_H
