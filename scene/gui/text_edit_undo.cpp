/*************************************************************************/
/*  text_edit_undo.cpp                                                   */
/*************************************************************************/
// The editing core of TextEdit: the primitives on the line store, the
// recorded edits with their merging into undo steps, complex operations,
// undo and redo, and the deferred change signals.
//
//   _insert_text / _remove_text   (recorded; restart the idle timer)
//     -> _base_insert_text / _base_remove_text   (the store; no record)
//       -> _text_changed_notify   (one deferred "text_changed" per batch)
//   undo / redo -> _do_text_op -> the primitives
#include "scene/gui/text_edit.h"

#include "core/message_queue.h"
#include "scene/main/timer.h"

// ---- Primitives ----

bool TextEdit::_base_insert_text(int p_line, int p_char, const String &p_text, int &r_end_line, int &r_end_column) {
	ERR_FAIL_INDEX_V(p_line, text.size(), false);
	ERR_FAIL_COND_V_UNNAMED(p_char<0, false);

	// Inserting past the end of a line pads it with spaces.
	if (text[p_line].length() < p_char) {
		String padded = text[p_line];
		while (padded.length() < p_char)
			padded += " ";
		text.set(p_line, padded);
	}
	String pre = text[p_line].substr(0, p_char);
	String post = text[p_line].substr(p_char, text[p_line].length() - p_char);

	Vector<String> pieces = p_text.replace("\r", "").split("\n");
	if (pieces.empty())
		pieces.push_back(String());
	text.set(p_line, pre + pieces[0]);
	if (pieces.size() > 1) {
		Vector<String> new_lines;
		new_lines.resize(pieces.size() - 1);
		for (int i = 1; i < pieces.size(); i++)
			new_lines.set(i - 1, pieces[i]);
		text.insert_lines(p_line + 1, new_lines);
	}
	int last = p_line + pieces.size() - 1;
	text.set(last, text[last] + post);

	r_end_line = last;
	r_end_column = text[last].length() - post.length();
	_text_changed_notify();
	return true;
}

bool TextEdit::_check_range(int p_from_line, int p_from_column, int p_to_line, int p_to_column) const {
	ERR_FAIL_INDEX_V(p_from_line, text.size(), false);
	ERR_FAIL_INDEX_V(p_from_column, text[p_from_line].length()+1, false);
	ERR_FAIL_INDEX_V(p_to_line, text.size(), false);
	ERR_FAIL_INDEX_V(p_to_column, text[p_to_line].length()+1, false);
	return true;
}

bool TextEdit::_base_remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) {
	if (!_check_range(p_from_line, p_from_column, p_to_line, p_to_column))
		return false;
	ERR_FAIL_COND_V_UNNAMED(p_to_line < p_from_line, false);
	ERR_FAIL_COND_V_UNNAMED(p_to_line == p_from_line && p_to_column<p_from_column, false);
	String pre = text[p_from_line].substr(0, p_from_column);
	String post = text[p_to_line].substr(p_to_column, text[p_to_line].length() - p_to_column);
	text.remove_lines(p_from_line + 1, p_to_line - p_from_line);
	text.set(p_from_line, pre + post);
	_text_changed_notify();
	return true;
}

String TextEdit::_base_get_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) const {
	if (!_check_range(p_from_line, p_from_column, p_to_line, p_to_column))
		return String();
	ERR_FAIL_COND_V(p_to_line < p_from_line, String());
	ERR_FAIL_COND_V(p_to_line == p_from_line && p_to_column<p_from_column, String());
	String ret;
	for (int i = p_from_line; i <= p_to_line; i++) {
		int begin = i == p_from_line ? p_from_column : 0;
		int end = i == p_to_line ? p_to_column : text[i].length();
		if (i > p_from_line)
			ret += "\n";
		ret += text[i].substr(begin, end - begin);
	}
	return ret;
}

// ---- Change signals ----

void TextEdit::_text_changed_notify() {
	if (text_changed_dirty || setting_text)
		return;
	if (is_inside_tree())
		MessageQueue::get_singleton()->push_call(this, "_text_changed_emit");
	text_changed_dirty = true;
}

void TextEdit::_cursor_changed_notify() {
	if (cursor_changed_dirty)
		return;
	if (is_inside_tree())
		MessageQueue::get_singleton()->push_call(this, "_cursor_changed_emit");
	cursor_changed_dirty = true;
}

void TextEdit::_text_changed_emit() {
	emit_signal("text_changed");
	text_changed_dirty = false;
}

void TextEdit::_cursor_changed_emit() {
	emit_signal("cursor_changed");
	cursor_changed_dirty = false;
}

// ---- Recorded edits ----

void TextEdit::_insert_text(int p_line, int p_char, const String &p_text, int *r_end_line, int *r_end_column) {
	Timer *idle = idle_detect.get();
	if (!setting_text && idle && idle->is_inside_tree())
		idle->start();
	if (undo_enabled)
		_clear_redo();

	int end_line, end_column;
	if (!_base_insert_text(p_line, p_char, p_text, end_line, end_column))
		return;
	if (r_end_line)
		*r_end_line = end_line;
	if (r_end_column)
		*r_end_column = end_column;
	if (!undo_enabled)
		return;

	TextOperation op;
	op.type = TextOperation::TYPE_INSERT;
	op.from_line = p_line;
	op.from_column = p_char;
	op.to_line = end_line;
	op.to_column = end_column;
	op.text = p_text;
	op.version = ++version;

	// Typing: an insertion that starts where the pending one ends grows it.
	if (current_op.type == TextOperation::TYPE_INSERT && current_op.to_line == p_line && current_op.to_column == p_char) {
		current_op.text += p_text;
		current_op.to_line = end_line;
		current_op.to_column = end_column;
		current_op.version = op.version;
		return;
	}
	_push_current_op();
	current_op = op;
}

void TextEdit::_remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) {
	Timer *idle = idle_detect.get();
	if (!setting_text && idle && idle->is_inside_tree())
		idle->start();
	if (undo_enabled)
		_clear_redo();

	String removed = _base_get_text(p_from_line, p_from_column, p_to_line, p_to_column);
	// A refused range changed nothing: recording it would leave an undo
	// step that only prints errors and a version that says "unsaved".
	if (!_base_remove_text(p_from_line, p_from_column, p_to_line, p_to_column))
		return;
	if (!undo_enabled)
		return;

	TextOperation op;
	op.type = TextOperation::TYPE_REMOVE;
	op.from_line = p_from_line;
	op.from_column = p_from_column;
	op.to_line = p_to_line;
	op.to_column = p_to_column;
	op.text = removed;
	op.version = ++version;

	// Backspacing: a removal that ends where the pending one begins grows it.
	if (current_op.type == TextOperation::TYPE_REMOVE && current_op.from_line == p_to_line && current_op.from_column == p_to_column) {
		current_op.text = removed + current_op.text;
		current_op.from_line = p_from_line;
		current_op.from_column = p_from_column;
		current_op.version = op.version;
		return;
	}
	_push_current_op();
	current_op = op;
}

void TextEdit::_insert_text_at_cursor(const String &p_text) {
	int new_line = cursor.line, new_column = cursor.column;
	_insert_text(cursor.line, cursor.column, p_text, &new_line, &new_column);
	cursor_set_line(new_line);
	cursor_set_column(new_column);
	update();
}

// ---- Undo history ----

void TextEdit::_push_current_op() {
	if (current_op.type == TextOperation::TYPE_NONE)
		return;
	if (next_operation_is_complex) {
		current_op.chain_forward = true;
		next_operation_is_complex = false;
	}
	undo_stack.push_back(current_op);
	current_op.type = TextOperation::TYPE_NONE;
	current_op.text = "";
	current_op.chain_forward = false;
}

void TextEdit::_begin_compex_operation() {
	_push_current_op();
	next_operation_is_complex = true;
}

void TextEdit::_end_compex_operation() {
	_push_current_op();
	ERR_FAIL_COND(undo_stack.size() == 0);
	if (undo_stack.back()->get().chain_forward) {
		// The bracket recorded a single operation: a plain step.
		undo_stack.back()->get().chain_forward = false;
		return;
	}
	undo_stack.back()->get().chain_backward = true;
}

void TextEdit::_clear_redo() {
	if (!undo_stack_pos)
		return;
	_push_current_op();
	while (undo_stack_pos) {
		List<TextOperation>::Element *next = undo_stack_pos->next();
		undo_stack.erase(undo_stack_pos);
		undo_stack_pos = next;
	}
}

void TextEdit::_do_text_op(const TextOperation &p_op, bool p_reverse) {
	ERR_FAIL_COND(p_op.type==TextOperation::TYPE_NONE);
	bool insert = (p_op.type == TextOperation::TYPE_INSERT) != p_reverse;
	if (!insert) {
		_base_remove_text(p_op.from_line, p_op.from_column, p_op.to_line, p_op.to_column);
		return;
	}
	int check_line, check_column;
	if (!_base_insert_text(p_op.from_line, p_op.from_column, p_op.text, check_line, check_column))
		return;
	ERR_FAIL_COND(check_line != p_op.to_line);
	ERR_FAIL_COND(check_column != p_op.to_column);
}

void TextEdit::undo() {
	_push_current_op();
	if (!undo_stack_pos) {
		if (!undo_stack.size())
			return;
		undo_stack_pos = undo_stack.back();
	} else if (undo_stack_pos == undo_stack.front()) {
		return; // everything is undone
	} else {
		undo_stack_pos = undo_stack_pos->prev();
	}
	_do_text_op(undo_stack_pos->get(), true);
	if (undo_stack_pos->get().chain_backward) {
		// The last step of a complex operation: undo back to its first.
		while (undo_stack_pos->prev()) {
			undo_stack_pos = undo_stack_pos->prev();
			_do_text_op(undo_stack_pos->get(), true);
			if (undo_stack_pos->get().chain_forward)
				break;
		}
	}
	cursor_set_line(undo_stack_pos->get().from_line);
	cursor_set_column(undo_stack_pos->get().from_column);
	// The text changed under the selection, which may name columns gone now.
	deselect();
}

void TextEdit::redo() {
	_push_current_op();
	if (!undo_stack_pos)
		return;
	_do_text_op(undo_stack_pos->get(), false);
	if (undo_stack_pos->get().chain_forward) {
		while (undo_stack_pos->next()) {
			undo_stack_pos = undo_stack_pos->next();
			_do_text_op(undo_stack_pos->get(), false);
			if (undo_stack_pos->get().chain_backward)
				break;
		}
	}
	cursor_set_line(undo_stack_pos->get().from_line);
	cursor_set_column(undo_stack_pos->get().from_column);
	undo_stack_pos = undo_stack_pos->next();
	deselect();
}

void TextEdit::clear_undo_history() {
	saved_version = 0;
	current_op.type = TextOperation::TYPE_NONE;
	undo_stack_pos = nullptr;
	undo_stack.clear();
}

// ---- Whole-text and line operations ----

void TextEdit::_clear() {
	clear_undo_history();
	text.clear();
	cursor.column = 0;
	cursor.line = 0;
	cursor.x_ofs = 0;
	cursor.line_ofs = 0;
	cursor.last_fit_x = 0;
	// The old selection may name lines that are gone now; the next key
	// would delete through it.
	selection.active = false;
	selection.selecting_mode = Selection::MODE_NONE;
}

void TextEdit::clear() {
	setting_text = true;
	_clear();
	setting_text = false;
	update();
}

void TextEdit::set_text(const String &p_text) {
	setting_text = true;
	clear();
	_insert_text_at_cursor(p_text);
	clear_undo_history();
	cursor.column = 0;
	cursor.line = 0;
	cursor.x_ofs = 0;
	cursor.line_ofs = 0;
	cursor.last_fit_x = 0;
	cursor_set_line(0);
	cursor_set_column(0);
	update();
	setting_text = false;
}

String TextEdit::get_text() const {
	String longthing;
	for (int i = 0; i < text.size(); i++) {
		if (i > 0)
			longthing += "\n";
		longthing += text[i];
	}
	return longthing;
}

String TextEdit::get_line(int p_line) const {
	if (p_line < 0 || p_line >= text.size())
		return String();
	return text[p_line];
}

int TextEdit::get_line_count() const { return text.size(); }

void TextEdit::set_line(int p_line, const String &p_text) {
	if (p_line < 0 || p_line >= text.size())
		return;
	_remove_text(p_line, 0, p_line, text[p_line].length());
	_insert_text(p_line, 0, p_text);
	if (cursor.line == p_line)
		cursor.column = MIN(cursor.column, p_text.length());
}

void TextEdit::insert_at(const String &p_text, int p_line) {
	cursor_set_column(0);
	cursor_set_line(p_line);
	_insert_text(p_line, 0, p_text + "\n");
}

void TextEdit::insert_text_at_cursor(const String &p_text) {
	_remove_selection();
	_insert_text_at_cursor(p_text);
	update();
}
