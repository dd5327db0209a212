/*************************************************************************/
/*  rich_text_label_input.cpp                                            */
/*************************************************************************/
// RichTextLabel: links, drag selection, wheel and key scrolling, copying,
// the pointer shape over links and the text search.
#include "scene/gui/rich_text_label.h"

#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/scroll_bar.h"

// Turns mouse and key events into link clicks, a drag selection and scrolling, and serves copying
// and search from the same selection. Positions are an item plus a character, found by
// _find_click; since that reads the layout caches, mouse events and the pointer shape are passed
// over while paragraphs are stale. The drag start in selection.click is the anchor from which each
// motion rebuilds from and to, kept in document order. Copying and search then walk the item tree
// in that order.
bool RichTextLabel::_is_selected(const Item *p_item, int p_char) const {
	if (!selection.active || !selection.from || !selection.to)
		return false;
	// Indices are document order; the character counts only in the two end items. From item 4,
	// character 2, to item 7, character 0, all of item 5 is selected, but not character 1 of item
	// 4.
	const bool after_start = p_item->index > selection.from->index || (p_item == selection.from && p_char >= selection.from_char);
	const bool before_end = p_item->index < selection.to->index || (p_item == selection.to && p_char <= selection.to_char);
	return after_start && before_end;
}

void RichTextLabel::_input_event(InputEvent p_event) {
	// Without its bar (a script freed it) the label scrolls no more.
	VScrollBar *bar = vscroll.get();
	switch (p_event.type) {
		case InputEvent::MOUSE_BUTTON: {
			if (first_invalid_line < lines.size())
				return;
			const InputEventMouseButton &b = p_event.mouse_button;
			if (b.button_index == BUTTON_LEFT) {
				if (b.pressed && !b.doubleclick) {
					Item *item = nullptr;
					int ch = 0;
					bool outside = false;
					_find_click(Point2i(b.x, b.y), &item, &ch, &outside);
					if (!item)
						return;
					Variant meta;
					// A link takes the press, so no drag can start on one.
					if (!outside && _find_meta(item, &meta)) {
						emit_signal("meta_clicked", meta);
					} else if (selection.enabled) {
						selection.click = item;
						selection.click_char = ch;
					}
				} else if (!b.pressed) {
					// Ends the drag only; the selected range stays for copying.
					selection.click = nullptr;
				}
			} else if (b.button_index == BUTTON_WHEEL_UP || b.button_index == BUTTON_WHEEL_DOWN) {
				if (scroll_active && bar) {
					// An eighth of the visible page per notch: 50 for a page of 400. Range clamps
					// the result at both ends.
					const double step = bar->get_page() / 8;
					bar->set_val(bar->get_val() + (b.button_index == BUTTON_WHEEL_UP ? -step : step));
				}
			}
		} break;
		case InputEvent::MOUSE_MOTION: {
			if (first_invalid_line < lines.size() || !selection.click)
				return;
			const InputEventMouseMotion &m = p_event.mouse_motion;
			Item *item = nullptr;
			int ch = 0;
			_find_click(Point2i(m.x, m.y), &item, &ch);
			if (!item)
				return;
			selection.from = selection.click;
			selection.from_char = selection.click_char;
			selection.to = item;
			selection.to_char = ch;
			// Dragging backwards puts the pointer before the anchor; the ends are swapped because
			// every reader expects from to come first.
			if (selection.from->index > selection.to->index || (selection.from == selection.to && selection.from_char > selection.to_char)) {
				SWAP(selection.from, selection.to);
				SWAP(selection.from_char, selection.to_char);
			}
			// to_char is inclusive, so equal ends would select one character; a pointer on its
			// starting character counts as no selection.
			if (selection.from == selection.to && selection.from_char == selection.to_char) {
				selection.active = false;
				return;
			}
			selection.active = true;
			update();
		} break;
		case InputEvent::KEY: {
			const InputEventKey &k = p_event.key;
			if (!k.pressed)
				return;
			bool handled = true;
			switch (k.scancode) {
				case KEY_PAGEUP:
					if (scroll_visible && bar)
						bar->set_val(bar->get_val() - bar->get_page());
					break;
				case KEY_PAGEDOWN:
					if (scroll_visible && bar)
						bar->set_val(bar->get_val() + bar->get_page());
					break;
				case KEY_UP:
				case KEY_DOWN:
					if (scroll_visible && bar) {
						Ref<Font> font = get_font("normal_font");
						const double h = font.is_valid() ? font->get_height() : 0;
						bar->set_val(bar->get_val() + (k.scancode == KEY_UP ? -h : h));
					}
					break;
				case KEY_HOME:
					if (scroll_visible && bar)
						bar->set_val(0);
					break;
				case KEY_END:
					// Range clamps this to max - page: with max 1000 and page 300 the value
					// becomes 700.
					if (scroll_visible && bar)
						bar->set_val(bar->get_max());
					break;
				case KEY_C:
				case KEY_INSERT:
					// Without the command modifier the key is not accepted here.
					if (k.mod.command)
						selection_copy();
					else
						handled = false;
					break;
				default: handled = false; break;
			}
			if (handled)
				accept_event();
		} break;
		default: break;
	}
}

Control::CursorShape RichTextLabel::get_cursor_shape(const Point2 &p_pos) const {
	if (!underline_meta || selection.click || first_invalid_line < lines.size())
		return CURSOR_ARROW;
	Item *item = nullptr;
	// The pointer pass reads the caches and draws nothing.
	const_cast<RichTextLabel *>(this)->_find_click(Point2i(p_pos), &item);
	return item && _find_meta(item, nullptr) ? CURSOR_POINTING_HAND : CURSOR_ARROW;
}

void RichTextLabel::set_selection_enabled(bool p_enabled) {
	selection.enabled = p_enabled;
	if (p_enabled) {
		set_focus_mode(FOCUS_ALL);
		return;
	}
	// Focus goes together with selection, and an active range is dropped so that it is no longer
	// drawn or copied.
	set_focus_mode(FOCUS_NONE);
	if (selection.active) {
		selection.active = false;
		update();
	}
}

void RichTextLabel::selection_copy() {
	if (!selection.enabled || !selection.active)
		return;
	String text;
	for (Item *it = selection.from; it; it = _get_next_item(it)) {
		if (it->type == ITEM_TEXT) {
			const String &t = static_cast<ItemText *>(it)->text;
			// Only the end items are cut. From character 1 of "hello" to character 2 of "world" in
			// the next paragraph, the copy is "ello", a newline and "wor".
			const int from = it == selection.from ? selection.from_char : 0;
			const int to = it == selection.to ? selection.to_char : t.length() - 1;
			if (to >= from)
				text += t.substr(from, to - from + 1);
		} else if (it->type == ITEM_NEWLINE) {
			text += "\n";
		}
		if (it == selection.to)
			break;
	}
	// A selection without text, such as a lone image, leaves the clipboard as it was.
	if (!text.empty())
		OS::get_singleton()->set_clipboard(text);
}

bool RichTextLabel::search(const String &p_string, bool p_from_selection) {
	ERR_FAIL_COND_V(!selection.enabled, false);
	Item *it = main;
	int charidx = 0;
	if (p_from_selection && selection.active && selection.to) {
		// Starting one past the last match lets repeated calls step through the matches; there is
		// no wrap to the beginning.
		it = selection.to;
		charidx = selection.to_char + 1;
	}
	int line = -1;
	// The start offset applies to the first item only, later ones are searched from 0.
	for (; it; it = _get_next_item(it), charidx = 0) {
		if (it->type == ITEM_NEWLINE) {
			line = static_cast<ItemNewline *>(it)->line;
			continue;
		}
		if (it->type != ITEM_TEXT || p_string.empty())
			continue;
		// Each text item is searched alone, so a phrase split by a colour or font change is not
		// found.
		const int res = static_cast<ItemText *>(it)->text.find(p_string, charidx);
		if (res == -1)
			continue;
		selection.from = it;
		selection.from_char = res;
		selection.to = it;
		selection.to_char = res + p_string.length() - 1;
		selection.active = true;
		update();
		// No newline item was passed on the way, so the number comes from the next one ahead, or
		// is the last paragraph when none follows.
		if (line == -1) {
			line = lines.size() - 1;
			for (Item *n = it; n; n = _get_next_item(n)) {
				if (n->type == ITEM_NEWLINE) {
					line = static_cast<ItemNewline *>(n)->line;
					break;
				}
			}
		}
		// Two paragraphs of context above the match; a match near the top
		// scrolls to the top rather than to a paragraph that does not exist.
		scroll_to_line(MAX(line - 2, 0));
		return true;
	}
	return false;
}

void RichTextLabel::set_meta_underline(bool p_underline) {
	underline_meta = p_underline;
	// A redraw is enough: the underline does not change the layout, so no paragraph goes stale.
	update();
}
