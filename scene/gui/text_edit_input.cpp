/*************************************************************************/
/*  text_edit_input.cpp                                                  */
/*************************************************************************/
// The keyboard of TextEdit: typing, deletion, the clipboard keys, undo and
// redo, cursor moves with Shift selection, word moves, Tab indentation of
// a selection and automatic indentation on Return.
//
// A key press runs: Insert aliases -> keys that act on an active selection
// -> the key table (_handle_key) -> typing a character -> the end of a
// Shift selection unless the key continued it.
#include "scene/gui/text_edit.h"

#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/scroll_bar.h"

void TextEdit::backspace_at_cursor() {
	if (readonly || (cursor.line == 0 && cursor.column == 0))
		return;
	int prev_line = cursor.column ? cursor.line : cursor.line - 1;
	int prev_column = cursor.column ? cursor.column - 1 : text[cursor.line - 1].length();
	if (auto_brace_completion_enabled && cursor.column > 0 && _is_pair_left_symbol(text[cursor.line][cursor.column - 1]))
		_consume_backspace_for_pair_symbol(prev_line, prev_column);
	else
		_remove_text(prev_line, prev_column, cursor.line, cursor.column);
	cursor_set_line(prev_line);
	cursor_set_column(prev_column);
}

bool TextEdit::_is_pair_left_symbol(CharType c) { return c == '"' || c == '\'' || c == '(' || c == '[' || c == '{'; }

bool TextEdit::_is_pair_right_symbol(CharType c) { return c == '"' || c == '\'' || c == ')' || c == ']' || c == '}'; }

CharType TextEdit::_get_right_pair_symbol(CharType c) {
	switch (c) {
		case '"': return '"';
		case '\'': return '\'';
		case '(': return ')';
		case '[': return ']';
		case '{': return '}';
		default: return 0;
	}
}

void TextEdit::_consume_pair_symbol(CharType p_ch) {
	const int c = cursor.column;
	const CharType partner_ch[2] = { _get_right_pair_symbol(p_ch), 0 };
	const String partner = partner_ch[0] ? String(partner_ch) : String();
	const CharType ch[2] = { p_ch, 0 };
	if (selection.active) {
		const int one_line = selection.from_line == selection.to_line ? 1 : 0;
		const int to_line = selection.to_line;
		const int to_column = selection.to_column + one_line;
		_begin_compex_operation();
		_insert_text(selection.from_line, selection.from_column, String(ch));
		if (!partner.empty())
			_insert_text(to_line, to_column, partner);
		_end_compex_operation();
		cursor_set_line(to_line);
		cursor_set_column(to_column);
		deselect();
		update();
		return;
	}
	const String &line = text[cursor.line];
	if ((p_ch == '"' || p_ch == '\'') && c > 0 && _is_text_char(line[c - 1])) {
		_insert_text_at_cursor(String(ch));
	} else if (c < line.length() && _is_text_char(line[c])) {
		_insert_text_at_cursor(String(ch));
	} else if (c < line.length() && _is_pair_right_symbol(p_ch) && line[c] == p_ch) {
		// Typed over the partner inserted with its left symbol.
	} else {
		_insert_text_at_cursor(String(ch) + partner);
	}
	cursor_set_column(c + 1);
}

void TextEdit::_consume_backspace_for_pair_symbol(int p_prev_line, int p_prev_column) {
	const String &line = text[cursor.line];
	const bool partner_follows = cursor.column < line.length() && line[cursor.column] == _get_right_pair_symbol(line[cursor.column - 1]);
	_remove_text(p_prev_line, p_prev_column, cursor.line, cursor.column + (partner_follows ? 1 : 0));
}

void TextEdit::_pre_shift_selection() {
	if (!selection.active || selection.selecting_mode != Selection::MODE_SHIFT) {
		selection.selecting_line = cursor.line;
		selection.selecting_column = cursor.column;
		selection.active = true;
		selection.selecting_mode = Selection::MODE_SHIFT;
	}
}

void TextEdit::_post_shift_selection() {
	if (selection.active && selection.selecting_mode == Selection::MODE_SHIFT) {
		select(selection.selecting_line, selection.selecting_column, cursor.line, cursor.column);
		update();
	}
	selection.selecting_test = true;
}

// Tab over a selection: a tab at the start of every selected line, or
// (with Shift) one leading space or tab off each, as one undo step.
void TextEdit::_indent_selection(bool p_unindent) {
	String sel = _base_get_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
	String out;
	bool line_start = true;
	for (int i = 0; i < sel.length(); i++) {
		CharType c = sel[i];
		if (line_start && !p_unindent)
			out += "\t";
		if (!(line_start && p_unindent && (c == ' ' || c == '\t')))
			out += c;
		line_start = c == '\n';
	}
	if (line_start && !p_unindent)
		out += "\t";
	if (out == sel)
		return;
	int from_line = selection.from_line, from_column = selection.from_column;
	cursor_set_line(from_line);
	cursor_set_column(from_column);
	_begin_compex_operation();
	_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
	_insert_text_at_cursor(out);
	_end_compex_operation();
	select(from_line, from_column, cursor.line, cursor.column);
	update();
}

// The key table; false for a key it does not handle.
bool TextEdit::_handle_key(const InputEventKey &k) {
	const bool ctrl = k.mod.command, shift = k.mod.shift, alt = k.mod.alt;
	const bool only_ctrl = ctrl && !shift && !alt && !k.mod.meta;
	switch (k.scancode) {
		case KEY_SPACE:
			if (!ctrl || !completion_enabled)
				return false;
			query_code_comple();
			return true;
		case KEY_A:
			if (!only_ctrl)
				return false;
			select_all();
			return true;
		case KEY_C:
			if (!only_ctrl)
				return false;
			if (selection.active) {
				OS::get_singleton()->set_clipboard(get_selection_text());
				cut_copy_line = false;
			} else {
				OS::get_singleton()->set_clipboard(text[cursor.line]);
				cut_copy_line = true;
			}
			return true;
		case KEY_X:
			if (!only_ctrl)
				return false;
			if (readonly)
				return true;
			if (selection.active) {
				OS::get_singleton()->set_clipboard(get_selection_text());
				_remove_selection();
				cut_copy_line = false;
			} else {
				int line = cursor.line;
				OS::get_singleton()->set_clipboard(text[line]);
				cursor_set_line(line);
				cursor_set_column(0);
				_remove_text(line, 0, line, text[line].length());
				backspace_at_cursor();
				cursor_set_line(cursor.line + 1);
				cut_copy_line = true;
			}
			update();
			return true;
		case KEY_V: {
			if (!only_ctrl)
				return false;
			if (readonly)
				return true;
			String clip = OS::get_singleton()->get_clipboard();
			if (selection.active) {
				_remove_selection();
			} else if (cut_copy_line) {
				// A whole line copied without a selection goes above the
				// cursor line as a line of its own.
				cursor_set_column(0);
				clip += "\n";
			}
			if (!clip.empty()) // as paste(): nothing to insert, no step
				_insert_text_at_cursor(clip);
			update();
			return true;
		}
		case KEY_U:
			if (!ctrl || shift)
				return false;
			if (!readonly) {
				int from = selection.active ? selection.from_line : cursor.line;
				int to = selection.active ? selection.to_line : cursor.line;
				for (int i = from; i <= to; i++) {
					if (text[i].length() && text[i][0] == '#')
						_remove_text(i, 0, i, 1);
				}
				update();
			}
			return true;
		case KEY_Z:
			if (!ctrl)
				return false;
			if (!readonly) {
				if (shift)
					redo();
				else
					undo();
			}
			return true;
		case KEY_ESCAPE:
			if (!completion_hint.empty())
				_cancel_code_hint();
			return true;
		case KEY_TAB:
			if (readonly || selection.active)
				return true;
			if (!shift)
				_insert_text_at_cursor("\t");
			else if (cursor.column > 0 && cursor.column <= text[cursor.line].length() && text[cursor.line][cursor.column - 1] == '\t')
				backspace_at_cursor();
			return true;
		case KEY_BACKSPACE:
			backspace_at_cursor();
			return true;
		case KEY_RETURN:
		case KEY_ENTER: {
			if (readonly)
				return true;
			String ins = "\n";
			for (int i = 0; i < text[cursor.line].length() && text[cursor.line][i] == '\t'; i++)
				ins += "\t";
			_insert_text_at_cursor(ins);
			_push_current_op();
			return true;
		}
		case KEY_DELETE: {
			if (readonly)
				return true;
			int last = text.size() - 1;
			int len = text[cursor.line].length();
			if (cursor.line == last && cursor.column >= len)
				return true;
			if (cursor.column < len)
				_remove_text(cursor.line, cursor.column, cursor.line, cursor.column + 1);
			else
				_remove_text(cursor.line, cursor.column, cursor.line + 1, 0);
			update();
			return true;
		}
		case KEY_HOME: {
			if (shift)
				_pre_shift_selection();
			int target = 0;
			while (target < text[cursor.line].length() && (text[cursor.line][target] == ' ' || text[cursor.line][target] == '\t'))
				target++;
			cursor_set_column(cursor.column == target ? 0 : target);
			if (ctrl)
				cursor_set_line(0);
			if (shift)
				_post_shift_selection();
			return true;
		}
		case KEY_END:
			if (shift)
				_pre_shift_selection();
			if (ctrl)
				cursor_set_line(text.size() - 1);
			cursor_set_column(text[cursor.line].length());
			if (shift)
				_post_shift_selection();
			return true;
		case KEY_LEFT:
		case KEY_RIGHT: {
			// Alt moves nothing; the shift selection starts only for a move.
			if (alt)
				return false;
			if (shift)
				_pre_shift_selection();
			const bool left = k.scancode == KEY_LEFT;
			const String &line = text[cursor.line];
			if (ctrl) {
				// Over the non-word characters, then over the word.
				int c = cursor.column;
				bool seen = false;
				while (left ? c > 0 : c < line.length()) {
					bool t = _is_text_char(line[left ? c - 1 : c]);
					if (seen && !t)
						break;
					seen = t;
					c += left ? -1 : 1;
				}
				cursor_set_column(c);
			} else if (left && cursor.column == 0) {
				if (cursor.line > 0) {
					cursor_set_line(cursor.line - 1);
					cursor_set_column(text[cursor.line].length());
				}
			} else if (!left && cursor.column == line.length()) {
				if (cursor.line < text.size() - 1) {
					cursor_set_line(cursor.line + 1);
					cursor_set_column(0);
				}
			} else {
				cursor_set_column(cursor.column + (left ? -1 : 1));
			}
			if (shift)
				_post_shift_selection();
			return true;
		}
		case KEY_UP:
		case KEY_DOWN:
			if (alt)
				return false;
			if (shift)
				_pre_shift_selection();
			cursor_set_line(cursor.line + (k.scancode == KEY_UP ? -1 : 1));
			if (shift)
				_post_shift_selection();
			_cancel_code_hint();
			return true;
		case KEY_PAGEUP:
		case KEY_PAGEDOWN:
			if (shift)
				_pre_shift_selection();
			cursor_set_line(cursor.line + (k.scancode == KEY_PAGEUP ? -get_visible_rows() : get_visible_rows()));
			if (shift)
				_post_shift_selection();
			return true;
		default: return false;
	}
}

void TextEdit::_mouse_button(const InputEventMouseButton &b) {
	if (_completion_mouse_button(b))
		return;
	_cancel_completion();
	_cancel_code_hint();
	if (!b.pressed) {
		selection.selecting_mode = Selection::MODE_NONE;
		notification(NOTIFICATION_FOCUS_ENTER);
		return;
	}
	if (b.button_index == BUTTON_WHEEL_UP || b.button_index == BUTTON_WHEEL_DOWN) {
		VScrollBar *vbar = v_scroll.get();
		if (vbar)
			vbar->set_val(vbar->get_val() + (b.button_index == BUTTON_WHEEL_UP ? -3 : 3));
		return;
	}
	if (b.button_index != BUTTON_LEFT)
		return;
	int row, col;
	if (!_get_mouse_pos(Point2i(b.x, b.y), row, col))
		return;
	const int prev_line = cursor.line, prev_col = cursor.column;
	cursor_set_line(row);
	cursor_set_column(col);
	const bool moved = cursor.line != prev_line || cursor.column != prev_col;
	if (!b.mod.shift || !moved) {
		selection.active = false;
		selection.selecting_mode = Selection::MODE_POINTER;
		selection.selecting_line = row;
		selection.selecting_column = col;
	} else if (selection.active) {
		const bool at_or_before_from = cursor.line < selection.from_line || (cursor.line == selection.from_line && cursor.column <= selection.from_column);
		const bool at_or_after_to = cursor.line > selection.to_line || (cursor.line == selection.to_line && cursor.column >= selection.to_column);
		if (at_or_before_from || (!at_or_after_to && !selection.shiftclick_left)) {
			selection.from_line = cursor.line;
			selection.from_column = cursor.column;
		} else {
			selection.to_line = cursor.line;
			selection.to_column = cursor.column;
		}
		if (selection.from_line > selection.to_line || (selection.from_line == selection.to_line && selection.from_column > selection.to_column)) {
			SWAP(selection.from_line, selection.to_line);
			SWAP(selection.from_column, selection.to_column);
		}
		update();
	} else {
		selection.active = true;
		selection.selecting_mode = Selection::MODE_POINTER;
		selection.from_line = prev_line;
		selection.from_column = prev_col;
		selection.to_line = cursor.line;
		selection.to_column = cursor.column;
		if (selection.from_line > selection.to_line || (selection.from_line == selection.to_line && selection.from_column > selection.to_column)) {
			SWAP(selection.from_line, selection.to_line);
			SWAP(selection.from_column, selection.to_column);
			selection.shiftclick_left = false;
		} else {
			selection.shiftclick_left = true;
		}
		selection.selecting_line = prev_line;
		selection.selecting_column = prev_col;
		update();
	}

	const uint32_t now = OS::get_singleton()->get_ticks_msec();
	const String &line = text[cursor.line];
	if (!b.doubleclick && last_dblclk && now - last_dblclk < 600 && cursor.line == prev_line) {
		select(cursor.line, 0, cursor.line, line.length());
		last_dblclk = 0;
	} else if (b.doubleclick && line.length()) {
		int beg = MIN(cursor.column, line.length());
		int end = beg;
		if (beg == line.length() || line[beg] > 32) {
			const bool symbol = beg < line.length() && _is_symbol(line[beg]);
			while (beg > 0 && line[beg - 1] > 32 && _is_symbol(line[beg - 1]) == symbol)
				beg--;
			while (end + 1 < line.length() && line[end + 1] > 32 && _is_symbol(line[end + 1]) == symbol)
				end++;
			if (end < line.length())
				end++;
			select(cursor.line, beg, cursor.line, end);
		}
		last_dblclk = now;
	}
	update();
}

void TextEdit::_input_event(InputEvent p_event) {
	if (p_event.type == InputEvent::MOUSE_BUTTON) {
		_mouse_button(p_event.mouse_button);
		return;
	}
	if (p_event.type == InputEvent::MOUSE_MOTION) {
		const InputEventMouseMotion &m = p_event.mouse_motion;
		int row, col;
		if ((m.button_mask & 1) /* left button held */ && _get_mouse_pos(Point2i(m.x, m.y), row, col) && selection.selecting_mode == Selection::MODE_POINTER) {
			select(selection.selecting_line, selection.selecting_column, row, col);
			cursor_set_line(row);
			cursor_set_column(col);
			update();
		}
		return;
	}
	if (p_event.type != InputEvent::KEY || !p_event.key.pressed)
		return;
	InputEventKey k = p_event.key;
	const bool no_mods = !k.mod.shift && !k.mod.alt && !k.mod.meta;

	if (completion_active) {
		if (readonly)
			return;
		if (!k.mod.command && !k.mod.meta) {
			if (!k.mod.alt && _handle_completion_key(k)) {
				accept_event();
				return;
			}
			if (k.unicode > 32) {
				const CharType typed = (CharType)k.unicode;
				const String &line = text[cursor.line];
				if (cursor.column < line.length() && line[cursor.column] == typed) {
					cursor_set_column(cursor.column + 1); // typed over
				} else if (auto_brace_completion_enabled && (_is_pair_left_symbol(typed) || _is_pair_right_symbol(typed))) {
					_consume_pair_symbol(typed);
				} else {
					_insert_text_at_cursor(String::chr(typed));
				}
				_update_completion_candidates();
				accept_event();
				return;
			}
		}
		_cancel_completion();
	}

	// Insert aliases of copy and paste.
	if (k.scancode == KEY_INSERT && k.mod.command && no_mods) {
		k.scancode = KEY_C;
	} else if (k.scancode == KEY_INSERT && k.mod.shift && !k.mod.command && !k.mod.alt && !k.mod.meta) {
		k.scancode = KEY_V;
		k.mod.command = true;
		k.mod.shift = false;
	}

	if (selection.active) {
		if (readonly)
			return;
		switch (k.scancode) {
			case KEY_BACKSPACE:
			case KEY_DELETE:
				accept_event();
				_remove_selection();
				update();
				return;
			case KEY_C:
			case KEY_X:
				if (!(k.mod.command && no_mods))
					_remove_selection();
				break;
			case KEY_TAB:
				_indent_selection(k.mod.shift);
				accept_event();
				return;
			case KEY_RETURN:
			case KEY_ENTER:
				// The new line goes in at the cursor and the selected text
				// stays; the selection would name text the line moved.
				deselect();
				break;
			case KEY_HOME:
			case KEY_END:
			case KEY_LEFT:
			case KEY_UP:
			case KEY_RIGHT:
			case KEY_DOWN:
			case KEY_PAGEUP:
			case KEY_PAGEDOWN:
				if (!k.mod.command && !k.mod.shift && !k.mod.alt) {
					selection.active = false;
					selection.selecting_mode = Selection::MODE_NONE;
					update();
				}
				break;
			default:
				// A left pair symbol keeps the selection, to wrap it.
				if (k.unicode >= 32 && !k.mod.command && !k.mod.alt && !k.mod.meta && !(auto_brace_completion_enabled && _is_pair_left_symbol(k.unicode)))
					_remove_selection();
				break;
		}
	}

	selection.selecting_test = false;
	if (_handle_key(k)) {
		accept_event();
	} else if (!k.mod.command) {
		if (k.unicode < 32 || readonly)
			return;
		const CharType typed = (CharType)k.unicode;
		if (auto_brace_completion_enabled && (_is_pair_left_symbol(typed) || _is_pair_right_symbol(typed))) {
			_consume_pair_symbol(typed);
		} else {
			CharType ch[2] = { typed, 0 };
			_insert_text_at_cursor(String(ch));
		}
		accept_event();
	}
	if (!selection.selecting_test)
		selection.selecting_mode = Selection::MODE_NONE;
}
