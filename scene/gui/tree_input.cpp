/*************************************************************************/
/*  tree_input.cpp                                                       */
/*************************************************************************/
// Tree: clicks on arrows, buttons, check boxes, number arrows and titles,
// selection by click, the cursor keys, wheel scrolling, and in-place
// editing through the text editor, the value slider and the option menu.
#include "scene/gui/tree.h"

#include "core/math/math_funcs.h"
#include "core/os/keyboard.h"
#include "core/print_string.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/main/scene_tree.h"

namespace {

// Gives every option its position in the comma-separated list as its id: "a,b,c" gets 0, 1 and 2.
// The cell's value holds that same number, and drawing uses it to pick the slice to show.
void tree_fill_options(PopupMenu *p_menu, const String &p_options) {
	p_menu->clear();
	const int count = p_options.get_slice_count(",");
	for (int i = 0; i < count; i++)
		p_menu->add_item(p_options.get_slice(",", i), i);
}

} // namespace

// Walks the visible items from the top down, looking for the row under the click. p_pos.y is
// relative to the top of p_item, while p_pos.x stays relative to the content's left edge. The
// result is -1 once the click has been dealt with, otherwise the height of the item and its open
// children, which the caller takes off before trying the next sibling.
int Tree::propagate_mouse_event(const Point2i &p_pos, int x_ofs, int y_ofs, bool p_doubleclick, TreeItem *p_item, int p_button, const InputModifierState &p_mod) {
	Point2i pos = p_pos;
	int item_h = compute_item_height(p_item) + cache.vseparation;
	const bool skip = p_item == root && hide_root;

	if (!skip && pos.y < item_h) {
		// The strip in front of the first cell belongs to the arrow. A click there ends the walk
		// even when there are no children to fold, so it does not select the row.
		if (pos.x >= x_ofs && pos.x < x_ofs + cache.item_margin) {
			if (p_item->childs)
				p_item->set_collapsed(!p_item->is_collapsed());
			return -1;
		}
		int x = pos.x;
		int col = -1;
		int col_ofs = 0;
		int col_width = 0;
		const ColumnLayout layout = _get_column_layout();
		// Turns x into a position inside the column and sums the widths passed in col_ofs, which
		// later places the editor or menu. A click to the right of the last column leaves col at
		// -1 and does nothing.
		for (int i = 0; i < columns.size(); i++) {
			col_width = _get_column_width(i, layout);
			if (x > col_width) {
				col_ofs += col_width;
				x -= col_width;
				continue;
			}
			col = i;
			break;
		}
		if (col == -1)
			return -1;
		// Makes x and col_width relative to the cell's content, as _draw_row does: the first
		// column loses indent and arrow strip, the others the separation.
		if (col == 0) {
			const int margin = x_ofs + cache.item_margin;
			col_width -= margin;
			col_ofs += margin;
			x -= margin;
		} else {
			col_width -= cache.hseparation;
			x -= cache.hseparation;
		}

		TreeItem::Cell &c = p_item->cells[col];
		// Both are read before the selection below changes. They tell a first click, which
		// selects, from a second one on the same cell, which may open the editor.
		const bool already_selected = c.selected;
		const bool already_cursor = p_item == selected_item && col == selected_col;

		// Same right-to-left order as in _draw_row, with col_width shrinking to the left edge of
		// the buttons. With 100 left, two buttons of 20 and a margin of 4, x above 80 hits the
		// second button and x from 57 to 80 the first, gap included.
		for (int j = c.buttons.size() - 1; j >= 0; j--) {
			const int bw = (int)(c.buttons[j].texture->get_width() + cache.button_pressed->get_minimum_size().width);
			if (x > col_width - bw) {
				pressed_button = j;
				// Only records the press. _draw_row shows the button as pressed from these fields,
				// and the button_pressed signal is sent by _mouse_button when the left button is
				// released.
				cache.click_type = Cache::CLICK_BUTTON;
				cache.click_index = j;
				cache.click_id = c.buttons[j].id;
				cache.click_item = p_item;
				cache.click_column = col;
				update();
				return -1;
			}
			col_width -= bw + cache.button_margin;
		}

		// Editable text and number cells are left out, so a double click on them goes on to the
		// editing code below instead of activating the item.
		if (p_doubleclick && (!c.editable || c.mode == TreeItem::CELL_MODE_CUSTOM || c.mode == TreeItem::CELL_MODE_ICON || c.mode == TreeItem::CELL_MODE_CHECK)) {
			emit_signal("item_activated");
			return -1;
		}

		// With the command key the click toggles this one cell and leaves the rest of the
		// selection alone.
		if (select_mode == SELECT_MULTI && p_mod.command && c.selectable) {
			if (!c.selected) {
				p_item->select(col);
				emit_signal("multi_selected", p_item, col, true);
			} else {
				p_item->deselect(col);
				emit_signal("multi_selected", p_item, col, false);
			}
		} else if (c.selectable) {
			// Shift passes the cursor item as the other end of the range. Without a cursor, or
			// with the cursor on this same item, the click counts as a plain one.
			if (select_mode == SELECT_MULTI && p_mod.shift && selected_item && selected_item != p_item) {
				bool inrange = false;
				print_line("SELECT MULTI AND SHIFT AND ALL");
				select_single_item(p_item, root, col, selected_item, &inrange);
			} else {
				select_single_item(p_item, root, col);
			}
			update();
		}

		if (!c.editable)
			return -1;

		// The editor opens only for a cell that was selected before this click and still is. The
		// cases below can withdraw that, but none of them grants it.
		bool bring_up_editor = c.selected && already_selected;
		String editor_text = c.text;
		// True when the event being handled is the one recorded in focus_in_id. In multi mode such
		// a click does not open the text editor.
		const bool focus_click = get_tree() && get_tree()->get_last_event_id() == focus_in_id;

		switch (c.mode) {
			case TreeItem::CELL_MODE_STRING:
				if (select_mode == SELECT_MULTI && (focus_click || !already_cursor))
					bring_up_editor = false;
				break;
			case TreeItem::CELL_MODE_CHECK:
				bring_up_editor = false;
				// x counts from the start of the content, so the box and the separation after it
				// react, while a click on the text behind them only selects.
				if (x >= 0 && x <= cache.checked->get_width() + cache.hseparation) {
					p_item->set_checked(col, !c.checked);
					item_edited(col, p_item);
					click_handled = true;
				}
				break;
			case TreeItem::CELL_MODE_RANGE:
				// A range cell with text is an option list. Its menu opens on the first click,
				// without the cell having been selected before, and is placed just below the row.
				if (c.text != "") {
					PopupMenu *menu = popup_menu.get();
					ERR_FAIL_NULL_V(menu, -1);
					tree_fill_options(menu, c.text);
					menu->set_size(Size2(col_width, 0));
					menu->set_pos(get_global_pos() + Point2i(col_ofs, _get_title_button_height() + y_ofs + item_h) - cache.offset);
					menu->popup();
					popup_edited_item = p_item;
					popup_edited_item_col = col;
					bring_up_editor = false;
				} else if (x >= col_width - item_h / 2) {
					bring_up_editor = false;
					p_item->set_range(col, c.val + (pos.y < item_h / 2 ? c.step : -c.step));
					item_edited(col, p_item);
				} else {
					editor_text = String::num(c.val, Math::decimals(c.step));
					if (select_mode == SELECT_MULTI && focus_click)
						bring_up_editor = false;
				}
				click_handled = true;
				break;
			case TreeItem::CELL_MODE_ICON: bring_up_editor = false; break;
			case TreeItem::CELL_MODE_CUSTOM: {
				// The edited cell and the popup rectangle are stored before the signal goes out,
				// so they are in place while its handlers run. The signal's argument tells whether
				// the click hit the arrow strip at the right end.
				edited_item = p_item;
				edited_col = col;
				const Point2 at = get_global_pos() + Point2(col_ofs, (int)(_get_title_button_height() + y_ofs + item_h - cache.offset.y));
				custom_popup_rect = Rect2(Point2i(at), Size2(get_column_width(col), item_h));
				emit_signal("custom_popup_edited", x >= col_width - item_h / 2);
				item_edited(col, p_item);
				click_handled = true;
				bring_up_editor = false;
			} break;
		}

		if (!bring_up_editor)
			return -1;
		click_handled = true;
		LineEdit *editor = text_editor.get();
		ERR_FAIL_NULL_V(editor, -1);
		// text_editor_enter has no other way to know which cell the text belongs to, so the cell
		// is recorded before the editor is shown.
		popup_edited_item = p_item;
		popup_edited_item_col = col;
		// The editor covers the cell itself, so item_h is not added here as it is for the option
		// menu. Subtracting cache.offset turns content coordinates back into control coordinates.
		editor->set_pos(get_global_pos() + Point2i(col_ofs, _get_title_button_height() + y_ofs) - cache.offset);
		editor->set_size(Size2(col_width, item_h));
		editor->clear();
		editor->set_text(editor_text);
		editor->select_all();
		editor->show_modal(false);
		editor->grab_focus();
		return -1;
	}

	// Moves on to the children, which are one margin further in and start below this row. A hidden
	// root takes no room, so its children start at the same place. With rows of 20, a click at 50
	// is 30 for the first child and 10 for the second, which handles it.
	if (!skip) {
		x_ofs += cache.item_margin;
		y_ofs += item_h;
		pos.y -= item_h;
	}
	if (!p_item->collapsed) {
		for (TreeItem *c = p_item->childs; c; c = c->next) {
			const int h = propagate_mouse_event(pos, x_ofs, y_ofs, p_doubleclick, c, p_button, p_mod);
			if (h < 0)
				return -1;
			pos.y -= h;
			y_ofs += h;
			item_h += h;
		}
	}
	return item_h;
}

// The first column whose running right edge lies past p_x; -1 for none.
int Tree::_title_column_at(int p_x) const {
	// Widths of 50 and 30 put p_x 49 in column 0, 50 in column 1 and 80 in none.
	int edge = 0;
	const ColumnLayout layout = _get_column_layout();
	for (int i = 0; i < columns.size(); i++) {
		edge += _get_column_width(i, layout);
		if (edge > p_x)
			return i;
	}
	return -1;
}

// Handles a press or a release. The left button goes to the titles or the rows and the wheel to
// the vertical bar; other buttons are ignored.
void Tree::_mouse_button(const InputEventMouseButton &b) {
	if (!b.pressed) {
		if (b.button_index != BUTTON_LEFT)
			return;
		// The signal has to go out before the click fields are reset, because its arguments are
		// read from them.
		if (cache.click_type == Cache::CLICK_BUTTON)
			emit_signal("button_pressed", cache.click_item, cache.click_column, cache.click_id);
		cache.click_type = Cache::CLICK_NONE;
		cache.click_index = -1;
		cache.click_id = -1;
		cache.click_item = nullptr;
		cache.click_column = 0;
		update();
		return;
	}
	if (b.button_index == BUTTON_WHEEL_UP || b.button_index == BUTTON_WHEEL_DOWN) {
		VScrollBar *vbar = v_scroll.get();
		if (!vbar)
			return;
		// One wheel notch scrolls an eighth of the page: 30 for a page of 240.
		const double step = vbar->get_page() / 8;
		vbar->set_val(vbar->get_val() + (b.button_index == BUTTON_WHEEL_UP ? -step : step));
		return;
	}
	if (b.button_index != BUTTON_LEFT)
		return;
	Point2 pos = Point2(b.x, b.y) - cache.bg->get_offset();
	cache.click_type = Cache::CLICK_NONE;
	if (show_column_titles) {
		// Once the title height is taken off, a negative y lies in the title row. Such a press
		// never reaches the rows, even when no column is under it.
		pos.y -= _get_title_button_height();
		if (pos.y < 0) {
			pos.x += cache.offset.x;
			const int col = _title_column_at((int)pos.x);
			if (col != -1) {
				cache.click_type = Cache::CLICK_TITLE;
				cache.click_index = col;
				update();
			}
			return;
		}
	}
	if (!root)
		return;
	click_handled = false;
	// Stays raised for the whole walk, including the handlers of any signal sent during it. It is
	// a count, so a nested raise and lower leaves the outer one standing.
	blocked++;
	// Adding the scroll offset gives the content coordinates the walk works in. The returned
	// height is of no use at the top level.
	propagate_mouse_event(Point2i(pos + cache.offset), 0, 0, b.doubleclick, root, BUTTON_LEFT, b.mod);
	blocked--;
}

void Tree::_input_event(InputEvent p_event) {
	switch (p_event.type) {
		case InputEvent::MOUSE_BUTTON:
			// The cache is filled by _draw, and a mouse event can come before the first frame.
			// Without this, cache.bg below would still be null.
			if (cache.font.is_null())
				update_cache();
			_mouse_button(p_event.mouse_button);
			break;
		case InputEvent::MOUSE_MOTION: {
			if (cache.font.is_null())
				update_cache();
			const InputEventMouseMotion &m = p_event.mouse_motion;
			Point2 pos = Point2(m.x, m.y) - cache.bg->get_offset();
			// Kept so that moving within the same title, or over the rows, asks for no redraw on
			// account of a changed hover.
			const Cache::ClickType old_type = cache.hover_type;
			const int old_index = cache.hover_index;
			cache.hover_type = Cache::CLICK_NONE;
			cache.hover_index = 0;
			if (show_column_titles) {
				pos.y -= _get_title_button_height();
				if (pos.y < 0) {
					pos.x += cache.offset.x;
					const int col = _title_column_at((int)pos.x);
					if (col != -1) {
						cache.hover_type = Cache::CLICK_TITLE;
						cache.hover_index = col;
						update();
					}
				}
			}
			if (old_type != cache.hover_type || old_index != cache.hover_index)
				update();
		} break;
		case InputEvent::KEY: _key(p_event.key); break;
		default: break;
	}
}

void Tree::_key(const InputEventKey &k) {
	// Shift is let through when it yields a character, so capitals reach the search, while shift
	// with an arrow key is ignored.
	if (!k.pressed || k.mod.alt || k.mod.command || k.mod.meta || (k.mod.shift && k.unicode == 0) || !root)
		return;
	if (hide_root && !root->get_next_visible())
		return;

	// Moves the cursor to p_next, as a key does; false when the key
	// found nowhere to go.
	auto move_to = [&](TreeItem *p_next, bool p_forward) {
		// In multi mode only the cursor moves and the selection stays as it is; the space key
		// changes that.
		if (select_mode == SELECT_MULTI) {
			if (!p_next)
				return false;
			selected_item = p_next;
			emit_signal("cell_selected");
			update();
			return true;
		}
		const int col = MAX(selected_col, 0);
		// Cells that cannot be selected are stepped over in the direction of travel. Running off
		// the end gives false and leaves the selection unchanged.
		while (p_next && !p_next->cells[col].selectable)
			p_next = p_forward ? p_next->get_next_visible() : p_next->get_prev_visible();
		if (!p_next)
			return false;
		p_next->select(col);
		return true;
	};

	bool consumed = true;
	switch (k.scancode) {
		case KEY_RIGHT:
		case KEY_LEFT: {
			const bool right = k.scancode == KEY_RIGHT;
			if (!selected_item)
				return;
			// There is no column to go to at the first or last one, nor in row mode, where whole
			// rows are selected. The key is then swallowed unless the cursor may leave the tree.
			if (select_mode == SELECT_ROW || (right ? selected_col >= columns.size() - 1 : selected_col <= 0)) {
				consumed = !cursor_can_exit_tree;
				break;
			}
			if (select_mode == SELECT_MULTI) {
				selected_col += right ? 1 : -1;
				emit_signal("cell_selected");
			} else {
				selected_item->select(selected_col + (right ? 1 : -1));
			}
			update();
			if (right)
				ensure_cursor_is_visible();
		} break;
		case KEY_DOWN:
		case KEY_UP: {
			const bool down = k.scancode == KEY_DOWN;
			TreeItem *next;
			if (down) {
				next = !selected_item ? (hide_root ? root->get_next_visible() : root) : selected_item->get_next_visible();
			} else if (!selected_item) {
				next = get_last_item();
				selected_col = 0;
			} else {
				next = selected_item->get_prev_visible();
			}
			// While a search is active, up and down jump to the next match in that direction
			// instead of the next row. With no match the cursor stays and the key still counts as
			// used.
			if (last_keypress != 0) {
				int col = 0;
				next = next ? _search_item_text(next, incr_search, &col, true, !down) : nullptr;
				if (!next)
					break;
			}
			if (!move_to(next, down)) {
				// Up on the first row stays unconsumed only when the cursor
				// may leave the tree, as for the other cursor keys.
				consumed = !cursor_can_exit_tree;
				break;
			}
			ensure_cursor_is_visible();
		} break;
		case KEY_PAGEDOWN:
		case KEY_PAGEUP: {
			const bool down = k.scancode == KEY_PAGEDOWN;
			if (!selected_item)
				return;
			TreeItem *next = selected_item;
			// Goes up to ten rows, or fewer near the ends: from the third row page up stops at the
			// first.
			for (int i = 0; i < 10; i++) {
				TreeItem *n = down ? next->get_next_visible() : next->get_prev_visible();
				if (!n)
					break;
				next = n;
			}
			if (next == selected_item)
				return;
			if (!move_to(next, down)) {
				consumed = !cursor_can_exit_tree;
				break;
			}
			ensure_cursor_is_visible();
		} break;
		case KEY_RETURN:
		case KEY_ENTER:
		case KEY_F2:
			// Editing is tried first. Cells edit_selected turns down, such as check boxes, icons
			// and those not editable, activate the item instead.
			if (selected_item && !edit_selected())
				emit_signal("item_activated");
			break;
		case KEY_SPACE:
			if (select_mode == SELECT_MULTI) {
				if (!selected_item)
					return;
				TreeItem::Cell &c = selected_item->cells[selected_col];
				if (c.selected) {
					selected_item->deselect(selected_col);
					emit_signal("multi_selected", selected_item, selected_col, false);
				} else if (c.selectable) {
					selected_item->select(selected_col);
					emit_signal("multi_selected", selected_item, selected_col, true);
				}
			}
			break;
		default:
			if (k.unicode > 0) {
				_do_incr_search(String::chr(k.unicode));
			} else {
				// Other keys end the search, except shift, which may be pressed on the way to a
				// capital letter.
				if (k.scancode != KEY_SHIFT)
					last_keypress = 0;
				consumed = false;
			}
			break;
	}
	if (consumed)
		accept_event();
}

// Opens the editor that fits the cursor cell, from the keyboard or from code, and returns whether
// it did. The row is scrolled into view first, as the position below is computed from the scroll
// value.
bool Tree::edit_selected() {
	TreeItem *s = selected_item;
	ERR_FAIL_COND_V(!s, false);
	ensure_cursor_is_visible();
	const int col = selected_col;
	ERR_FAIL_INDEX_V(col, columns.size(), false);
	TreeItem::Cell &c = s->cells[col];
	if (!c.editable)
		return false;
	Rect2 rect;
	const ColumnLayout layout = _get_column_layout();
	// Builds the cell's rectangle relative to the control: the widths of the columns before it,
	// and the item's offset less the vertical scroll.
	for (int i = 0; i < col; i++)
		rect.pos.x += _get_column_width(i, layout);
	VScrollBar *vbar = v_scroll.get();
	rect.pos.y = get_item_offset(s) - (vbar ? vbar->get_val() : 0);
	rect.size = Size2(_get_column_width(col, layout), compute_item_height(s) + cache.vseparation);
	popup_edited_item = s;
	popup_edited_item_col = col;

	if (c.mode == TreeItem::CELL_MODE_CUSTOM) {
		edited_item = s;
		edited_col = col;
		custom_popup_rect = Rect2(Point2i(get_global_pos() + rect.pos), Size2i(rect.size));
		emit_signal("custom_popup_edited", false);
		item_edited(col, s);
		return true;
	}
	if (c.mode == TreeItem::CELL_MODE_RANGE && c.text != "") {
		PopupMenu *menu = popup_menu.get();
		ERR_FAIL_NULL_V(menu, false);
		tree_fill_options(menu, c.text);
		menu->set_size(Size2(rect.size.width, 0));
		menu->set_pos(get_global_pos() + rect.pos + Point2(0, rect.size.height));
		menu->popup();
		return true;
	}
	if (c.mode == TreeItem::CELL_MODE_STRING || c.mode == TreeItem::CELL_MODE_RANGE) {
		LineEdit *editor = text_editor.get();
		ERR_FAIL_NULL_V(editor, false);
		HSlider *slider = value_editor.get();
		// Checked before anything is moved or shown, so a missing slider does not leave a
		// half-prepared text editor behind.
		ERR_FAIL_COND_V(c.mode == TreeItem::CELL_MODE_RANGE && !slider, false);
		const Point2 at = Point2i(get_global_pos() + rect.pos);
		editor->set_pos(at);
		editor->set_size(rect.size);
		editor->clear();
		editor->set_text(c.mode == TreeItem::CELL_MODE_STRING ? c.text : rtos(c.val));
		editor->select_all();
		if (c.mode == TreeItem::CELL_MODE_RANGE) {
			slider->set_pos(at + Point2(0, (int)editor->get_size().height));
			slider->set_size(Size2(rect.size.width, 1));
			slider->show_modal(false);
			// Setting limits and value one by one can make the slider report changes. Without the
			// flag value_editor_changed would write those in-between values into the cell and
			// announce edits nobody made.
			updating_value_editor = true;
			slider->set_min(c.min);
			slider->set_max(c.max);
			slider->set_step(c.step);
			slider->set_val(c.val);
			slider->set_exp_unit_value(c.expr);
			updating_value_editor = false;
		}
		// Shown after the slider and then focused, so typing goes to the text field while the
		// slider sits below it.
		editor->show_modal(false);
		editor->grab_focus();
		return true;
	}
	return false;
}

void Tree::text_editor_enter(const String &p_text) {
	LineEdit *editor = text_editor.get();
	if (editor)
		editor->hide();
	// The columns may have been reduced since the editor opened, so the stored index is checked
	// before it is used.
	if (!popup_edited_item || popup_edited_item_col < 0 || popup_edited_item_col >= columns.size())
		return;
	TreeItem::Cell &c = popup_edited_item->cells[popup_edited_item_col];
	switch (c.mode) {
		case TreeItem::CELL_MODE_STRING: c.text = p_text; break;
		case TreeItem::CELL_MODE_RANGE: {
			double v = p_text.to_double();
			// Snapping comes before the limits because it can step over them: 11 with a step of 3
			// snaps to 12, and a maximum of 10 then brings it back to 10. A step of zero or less
			// skips the snapping.
			if (c.step > 0)
				v = Math::stepify(v, c.step);
			if (v < c.min)
				v = c.min;
			else if (v > c.max)
				v = c.max;
			c.val = v;
		} break;
		default: ERR_FAIL();
	}
	item_edited(popup_edited_item_col, popup_edited_item);
	update();
}

void Tree::value_editor_changed(double p_value) {
	// Changes made while edit_selected sets the slider up are ignored; a later one goes straight
	// into the cell and is reported as an edit.
	if (updating_value_editor || !popup_edited_item)
		return;
	popup_edited_item->cells[popup_edited_item_col].val = p_value;
	item_edited(popup_edited_item_col, popup_edited_item);
	update();
}

void Tree::popup_select(int p_option) {
	if (!popup_edited_item || popup_edited_item_col < 0 || popup_edited_item_col >= columns.size())
		return;
	// The option number becomes the cell's value: choosing "b" in "a,b,c" stores 1, and drawing
	// then shows slice 1.
	popup_edited_item->cells[popup_edited_item_col].val = p_option;
	update();
	item_edited(popup_edited_item_col, popup_edited_item);
}
