/*************************************************************************/
/*  line_edit.h                                                          */
/*************************************************************************/
// LineEdit: a single-line text field.
//
// The text with a length limit, a cursor and a horizontal scroll index, a
// selection made with Shift or the mouse, the clipboard, drag and drop of
// the selected text, one level of undo (the text before the last edit) and
// a secret mode that draws "*" for every character. Other controls embed it
// (the spin box, the tree's in-place editor) through set_text, get_text,
// select, select_all, clear, set_editable and the "text_entered" signal.
//
// Text that would pass max_length is cut to the limit by set_text and
// set_max_length (nothing set by code is thrown away whole), and refused
// whole by typing, pasting and dropping, which then emit nothing.
// Main thread only.
#ifndef VARLO_SCENE_GUI_LINE_EDIT_H
#define VARLO_SCENE_GUI_LINE_EDIT_H

#include "scene/gui/control.h"

class LineEdit : public Control {
	OBJ_TYPE(LineEdit, Control);

public:
	struct Selection {
		int begin = 0; ///< first selected character
		int end = 0; ///< one past the last selected character
		int cursor_start = 0; ///< anchor of a mouse or Shift selection
		bool enabled = false; ///< begin < end
		bool creating = false; ///< a mouse selection is being dragged out
		bool old_shift = false; ///< Shift held at the previous handled key
		bool doubleclick = false; ///< made by a double click
		bool drag_attempt = false; ///< button went down inside the selection
	};

private:
	bool editable = true;
	bool pass = false; ///< secret mode
	String undo_text; ///< the text before the last edit
	String text;
	int cursor_pos = 0;
	int window_pos = 0; ///< first character drawn
	int max_length = 0; ///< 0: no limit
	Selection selection;

	void clear_internal();
	/// append_at_cursor's body; false when the limit refused p_text.
	bool _append(const String &p_text);
	/// The integer advance of character p_idx, no kerning.
	int _char_width(const Ref<Font> &p_font, int p_idx) const;
	void _remove(int p_from, int p_to);
	void _key(const InputEventKey &p_key);
	void _mouse(const InputEvent &p_event);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _input_event(InputEvent p_event);
	/// The "normal" box, the font's height and "minimum_spaces" spaces.
	virtual Size2 get_minimum_size() const override;

	// ---- Text ----
	/// Replaces the text, cut to max_length; cursor and scroll go to the
	/// start and the undo text becomes the new text. Emits nothing.
	void set_text(const String &p_text);
	String get_text() const;
	/// Empties the text and the undo text; the selection is kept.
	void clear();
	/// Inserts at the cursor unless the limit would be passed (then nothing).
	void append_at_cursor(const String &p_text);
	/// Removes the character before the cursor; emits "text_changed".
	void delete_char();
	/// A negative limit is refused; a lower one cuts the text to it.
	void set_max_length(int p_max_length);
	int get_max_length() const;
	void set_editable(bool p_editable);
	bool is_editable() const;
	void set_secret(bool p_secret);
	bool is_secret() const;

	// ---- Cursor and scroll ----
	/// Clamps, then scrolls only as far as needed to show the cursor.
	void set_cursor_pos(int p_pos);
	int get_cursor_pos() const;
	void set_window_pos(int p_pos);
	int get_window_pos() const { return window_pos; }
	/// The cursor at the character boundary nearest to p_x.
	void set_cursor_at_pixel_pos(int p_x);

	// ---- Selection ----
	/// (0, 0) clears; p_to below 0 or past the end means the end.
	void select(int p_from = 0, int p_to = -1);
	void select_all();
	void selection_clear();
	/// Removes the selected characters and emits "text_changed"; the
	/// selection is cleared either way.
	void selection_delete();
	void selection_fill_at_cursor();
	void shift_selection_check_pre(bool p_shift);
	void shift_selection_check_post(bool p_shift);
	const Selection &get_selection() const { return selection; }

	// ---- Clipboard ----
	void copy_text();
	void cut_text();
	void paste_text();

	// ---- Drag and drop ----
	virtual Variant get_drag_data(const Point2 &p_point) override;
	virtual bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override;
	virtual void drop_data(const Point2 &p_point, const Variant &p_data) override;

	LineEdit();
};

#endif // VARLO_SCENE_GUI_LINE_EDIT_H
