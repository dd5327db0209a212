/*************************************************************************/
/*  text_edit_completion.cpp                                             */
/*************************************************************************/
// TextEdit's code completion and code hint.
//
// The protocol: Ctrl+Space -> query_code_comple emits "request_completion"
// -> the owner reads get_text_for_completion and answers code_complete ->
// _update_completion_candidates keeps the candidates that begin with the
// word typed before the cursor. Typing and Backspace while the list is
// shown filter it again; Return, Tab or a double click insert the rest of
// the highlighted candidate.
//
// Both are drawn last in the draw pass, placed from the cursor bar that
// pass drew: the list below the cursor's row (above it when it would pass
// the bottom edge), the hint panel ending at the top of the cursor's row.
#include "scene/gui/text_edit.h"

#include "core/os/keyboard.h"
#include "core/print_string.h"
#include "scene/gui/scroll_bar.h"
#include "servers/visual_server.h"

// Part of a word that can be completed: anything but punctuation, and the
// quotes that open a string (completing a path or a name in it).
static bool _text_edit_is_completable(CharType c) {
	return !TextEdit::_is_symbol(c) || c == '"' || c == '\'';
}

// The hint marks the bounds of its underlined argument with this code.
static const CharType HINT_MARK = 0xFFFF;
static const int HINT_NOT_PLACED = -0xFFFF;

// ---- The protocol ----

void TextEdit::set_completion(bool p_enabled, const Vector<String> &p_prefixes) {
	completion_prefixes.clear();
	completion_enabled = p_enabled;
	for (int i = 0; i < p_prefixes.size(); i++)
		completion_prefixes.insert(p_prefixes[i]);
}

void TextEdit::query_code_comple() {
	const String &l = text[cursor.line];
	const int c = CLAMP(cursor.column, 0, l.length());
	if (c == 0)
		return;
	// A blank is not part of a word: after one, only a prefix asks.
	const CharType before = l[c - 1];
	if ((before > 32 && _text_edit_is_completable(before)) || completion_prefixes.has(String::chr(before)))
		emit_signal("request_completion");
}

void TextEdit::code_complete(const Vector<String> &p_strings) {
	completion_strings = p_strings;
	completion_active = true;
	completion_current = "";
	completion_index = 0;
	_update_completion_candidates();
}

void TextEdit::_update_completion_candidates() {
	const String &l = text[cursor.line];
	int cofs = CLAMP(cursor.column, 0, l.length());
	String s;
	bool after_keyword = false;

	if (cofs > 0 && l[cofs - 1] == ' ') {
		// After a blank: is the word before it a keyword?
		int k = cofs - 1;
		while (k >= 0 && l[k] == ' ')
			k--;
		String word;
		while (k >= 0 && l[k] > 32 && _text_edit_is_completable(l[k])) {
			word = String::chr(l[k]) + word;
			k--;
		}
		after_keyword = keywords.has(word);
		print_line("KW " + word + "? " + itos(after_keyword));
	} else {
		while (cofs > 0 && l[cofs - 1] > 32 && _text_edit_is_completable(l[cofs - 1])) {
			s = String::chr(l[cofs - 1]) + s;
			if (l[cofs - 1] == '\'' || l[cofs - 1] == '"')
				break;
			cofs--;
		}
	}

	update();
	if (!after_keyword && s.empty() && (cofs == 0 || !completion_prefixes.has(String::chr(l[cofs - 1])))) {
		_cancel_completion();
		return;
	}

	completion_options.clear();
	completion_index = 0;
	completion_base = s;
	// The highlight stays on the candidate highlighted before while it
	// still matches: the first one sharing the longest start with it.
	int best = -1;
	for (int i = 0; i < completion_strings.size(); i++) {
		const String &cand = completion_strings[i];
		if (!cand.begins_with(s))
			continue;
		completion_options.push_back(cand);
		const int n = MIN(cand.length(), completion_current.length());
		int common = 0;
		while (common < n && cand[common] == completion_current[common])
			common++;
		if (common > best) {
			best = common;
			completion_index = completion_options.size() - 1;
		}
	}

	if (completion_options.empty()) {
		_cancel_completion();
		return;
	}
	completion_current = completion_options[completion_index];
	// A single candidate already typed in full leaves nothing to complete.
	if (completion_options.size() == 1 && completion_options[0] == s)
		_cancel_completion();
	completion_enabled = true;
}

void TextEdit::_confirm_completion() {
	const String rest = completion_current.substr(completion_base.length(), completion_current.length() - completion_base.length());
	const String &l = text[cursor.line];
	bool already_there = cursor.column + rest.length() <= l.length();
	for (int i = 0; already_there && i < rest.length(); i++)
		already_there = l[cursor.column + i] == rest[i];
	if (already_there) {
		cursor_set_column(cursor.column + rest.length());
	} else {
		insert_text_at_cursor(rest);
		if (rest.ends_with("(") && auto_brace_completion_enabled) {
			// The cursor stands between the parentheses.
			insert_text_at_cursor(")");
			cursor.column--;
		}
	}
	_cancel_completion();
}

void TextEdit::_cancel_completion() {
	if (!completion_active)
		return;
	completion_active = false;
	update();
}

void TextEdit::set_code_hint(const String &p_hint) {
	completion_hint = p_hint;
	completion_hint_offset = HINT_NOT_PLACED;
	update();
}

void TextEdit::_cancel_code_hint() {
	completion_hint = "";
	update();
}

String TextEdit::get_text_for_completion() const {
	String out;
	for (int i = 0; i < text.size(); i++) {
		if (i > 0)
			out += "\n";
		const String &l = text[i];
		if (i == cursor.line) {
			const int c = CLAMP(cursor.column, 0, l.length());
			out += l.substr(0, c) + String::chr(HINT_MARK) + l.substr(c, l.length() - c);
		} else {
			out += l;
		}
	}
	return out;
}

Control::CursorShape TextEdit::get_cursor_shape(const Point2 &p_pos) const {
	if (completion_active && completion_rect.has_point(p_pos))
		return CURSOR_ARROW;
	return CURSOR_IBEAM;
}

// ---- Keys and mouse on the shown list ----

void TextEdit::_completion_show_index(int p_index) {
	completion_index = p_index;
	completion_current = completion_options[completion_index];
	update();
}

bool TextEdit::_handle_completion_key(const InputEventKey &p_key) {
	const int count = completion_options.size();
	const int page = get_constant("completion_lines");
	switch (p_key.scancode) {
		case KEY_UP:
			if (completion_index > 0)
				_completion_show_index(completion_index - 1);
			return true;
		case KEY_DOWN:
			if (completion_index < count - 1)
				_completion_show_index(completion_index + 1);
			return true;
		case KEY_PAGEUP:
			_completion_show_index(MAX(completion_index - page, 0));
			return true;
		case KEY_PAGEDOWN:
			_completion_show_index(MAX(MIN(completion_index + page, count - 1), 0));
			return true;
		case KEY_HOME:
			// At the first entry Home leaves the list and moves the cursor.
			if (completion_index <= 0)
				return false;
			_completion_show_index(0);
			return true;
		case KEY_END:
			if (completion_index >= count - 1)
				return false;
			_completion_show_index(count - 1);
			return true;
		case KEY_RETURN:
		case KEY_TAB:
			_confirm_completion();
			return true;
		case KEY_BACKSPACE:
			backspace_at_cursor();
			_update_completion_candidates();
			return true;
		case KEY_SHIFT:
			return true;
		default: return false;
	}
}

bool TextEdit::_completion_mouse_button(const InputEventMouseButton &p_button) {
	if (!completion_active || !completion_rect.has_point(Point2(p_button.x, p_button.y)))
		return false;
	if (!p_button.pressed)
		return true;
	const int count = completion_options.size();
	if (p_button.button_index == BUTTON_WHEEL_UP) {
		if (completion_index > 0)
			_completion_show_index(completion_index - 1);
	} else if (p_button.button_index == BUTTON_WHEEL_DOWN) {
		if (completion_index < count - 1)
			_completion_show_index(completion_index + 1);
	} else if (p_button.button_index == BUTTON_LEFT) {
		const int row = completion_line_ofs + ((int)p_button.y - completion_rect.pos.y) / get_row_height();
		_completion_show_index(CLAMP(row, 0, count - 1));
		if (p_button.doubleclick)
			_confirm_completion();
	}
	return true;
}

// ---- Drawing ----

void TextEdit::_draw_completion() {
	RID ci = get_canvas_item();
	VisualServer *vs = VisualServer::get_singleton();
	const Ref<Font> &font = cache.font;
	Ref<StyleBox> box = get_stylebox("completion");
	Ref<StyleBox> csel = get_stylebox("completion_selected");
	const int maxlines = get_constant("completion_lines");
	const int cmax_width = (int)(get_constant("completion_max_width") * font->get_char_size('x').width);
	Color existing = get_color("completion_existing");
	existing.a = 0.2f;
	int scrollw = get_constant("completion_scroll_width");
	const Color scrollc = get_color("completion_scroll_color");
	const int row_h = get_row_height();
	const int count = completion_options.size();

	const int lines = MIN(count, maxlines);
	const int h = lines * row_h;
	const int nofs = (int)font->get_string_size(completion_base).width;

	// Past 50 candidates the list takes its widest width rather than
	// measuring every one.
	int w = 0;
	if (count >= 50) {
		w = cmax_width;
	} else {
		for (int i = 0; i < count; i++)
			w = MAX(w, MIN((int)font->get_string_size(completion_options[i]).width, cmax_width));
	}

	const int th = (int)(h + box->get_minimum_size().height);
	const Size2 size = get_size();
	if (cursor_pos.y + row_h + th > size.height)
		completion_rect.pos.y = cursor_pos.y - th;
	else
		completion_rect.pos.y = (int)(cursor_pos.y + row_h + box->get_offset().y);
	if (cursor_pos.x - nofs + w + scrollw > size.width)
		completion_rect.pos.x = (int)(size.width - w - scrollw);
	else
		completion_rect.pos.x = cursor_pos.x - nofs;
	completion_rect.size = Size2i(w + 2, h);
	if (count <= maxlines)
		scrollw = 0;

	const Point2 at = Point2(completion_rect.pos);
	box->draw(ci, Rect2(at - box->get_offset(), Size2(completion_rect.size) + box->get_minimum_size() + Size2(scrollw, 0)));

	// The highlighted candidate stays in the middle row while the list
	// can scroll.
	const int line_from = CLAMP(completion_index - lines / 2, 0, count - lines);
	csel->draw(ci, Rect2(Point2(at.x, at.y + (completion_index - line_from) * row_h), Size2(completion_rect.size.x, row_h)));
	vs->canvas_item_add_rect(ci, Rect2(at, Size2(nofs, completion_rect.size.y)), existing);

	for (int i = 0; i < lines; i++) {
		const int l = line_from + i;
		ERR_CONTINUE(l < 0 || l>= completion_options.size());
		Color color = cache.font_color;
		for (int j = 0; j < color_regions.size(); j++) {
			if (completion_options[l].begins_with(color_regions[j].begin_key))
				color = color_regions[j].color;
		}
		font->draw(ci, Point2(at.x, at.y + i * row_h + font->get_ascent()), completion_options[l], color, completion_rect.size.x);
	}

	if (scrollw) {
		const float r = (float)maxlines / count;
		const float o = (float)line_from / count;
		vs->canvas_item_add_rect(ci, Rect2(at.x + completion_rect.size.x, at.y + o * completion_rect.size.y, scrollw, completion_rect.size.y * r), scrollc);
	}
	completion_line_ofs = line_from;
}

// The width of p_line before its first (or last) marker, markers measured
// as the font measures them; 0 without a marker.
static int _text_edit_hint_width_before(const Ref<Font> &p_font, const String &p_line, bool p_last) {
	const int at = p_last ? p_line.rfind(String::chr(HINT_MARK)) : p_line.find(String::chr(HINT_MARK));
	return at < 0 ? 0 : (int)p_font->get_string_size(p_line.substr(0, at)).width;
}

void TextEdit::_draw_code_hint() {
	RID ci = get_canvas_item();
	Ref<StyleBox> sb = get_stylebox("panel", "TooltipPanel");
	const Ref<Font> &font = cache.font;
	const Color font_color = get_color("font_color", "TooltipLabel");

	const Vector<String> lines = completion_hint.split("\n");
	const int sc = lines.size();
	int max_w = 0;
	for (int i = 0; i < sc; i++)
		max_w = MAX(max_w, (int)font->get_string_size(lines[i]).width);
	const int offset = _text_edit_hint_width_before(font, lines[0], false);
	const int spacing = cache.line_spacing * (sc - 1);

	const Size2 size = Size2(max_w, sc * font->get_height() + spacing);
	const Size2 minsize = size + sb->get_minimum_size();
	// The first marker sits at the cursor; the panel keeps that x until
	// the hint is set again.
	if (completion_hint_offset == HINT_NOT_PLACED)
		completion_hint_offset = cursor_pos.x - offset;

	const Point2 hint_ofs = Point2(completion_hint_offset, cursor_pos.y - minsize.height);
	sb->draw(ci, Rect2(hint_ofs, minsize));

	for (int i = 0; i < sc; i++) {
		const int s_i = cache.line_spacing * i;
		const int begin = _text_edit_hint_width_before(font, lines[i], false);
		const int end = _text_edit_hint_width_before(font, lines[i], true);
		const Point2 origin = hint_ofs + sb->get_offset();
		font->draw(ci, origin + Point2(0, font->get_ascent() + font->get_height() * i + s_i), lines[i].replace(String::chr(HINT_MARK), ""), font_color);
		if (end > 0) {
			const Point2 b = origin + Point2(begin, font->get_height() * (i + 1) + s_i - 1);
			draw_line(b, b + Point2(end - begin, 0), font_color);
		}
	}
}
