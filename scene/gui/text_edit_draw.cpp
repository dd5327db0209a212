/*************************************************************************/
/*  text_edit_draw.cpp                                                   */
/*************************************************************************/
// TextEdit: the theme cache and the draw pass. One pass walks only the
// visible rows: frame, gutter, line bands, then per character the
// selection box, the glyph and the cursor bar.

#include "scene/gui/text_edit.h"

#include "scene/gui/scroll_bar.h"
#include "servers/visual_server.h"

// ---- Theme cache ----

void TextEdit::_update_caches() {
	cache.style_normal = get_stylebox("normal");
	cache.style_focus = get_stylebox("focus");
	cache.font = get_font("font");
	cache.font_color = get_color("font_color");
	cache.font_selected_color = get_color("font_selected_color");
	cache.keyword_color = get_color("keyword_color");
	cache.selection_color = get_color("selection_color");
	cache.mark_color = get_color("mark_color");
	cache.current_line_color = get_color("current_line_color");
	cache.breakpoint_color = get_color("breakpoint_color");
	cache.brace_mismatch_color = get_color("brace_mismatch_color");
	cache.line_spacing = get_constant("line_spacing");
	cache.row_height = get_row_height();
	cache.tab_icon = get_icon("tab");
	text.set_font(cache.font);
}

Ref<StyleBox> TextEdit::_get_normal_style() const {
	Ref<StyleBox> normal = get_stylebox("normal");
	if (normal.is_valid())
		return normal;
	// No theme at all gives no box: measured as an empty frame.
	if (empty_style.is_null())
		empty_style = Ref<StyleBox>(memnew(StyleBoxEmpty));
	return empty_style;
}

void TextEdit::set_brace_matching(bool p_enabled) {
	brace_matching_enabled = p_enabled;
	update();
}

void TextEdit::set_show_line_numbers(bool p_show) {
	line_numbers = p_show;
	update();
}

Size2 TextEdit::get_minimum_size() const {
	return _get_normal_style()->get_minimum_size();
}

// ---- Scroll bars ----

void TextEdit::_update_scrollbars() {
	Size2 size = get_size();
	HScrollBar *hbar = h_scroll.get();
	VScrollBar *vbar = v_scroll.get();
	if (!hbar || !vbar) {
		cursor.line_ofs = cursor.x_ofs = 0; // a script freed one: no scrolling
		return;
	}
	Size2 hmin = hbar->get_combined_minimum_size();
	Size2 vmin = vbar->get_combined_minimum_size();
	Ref<StyleBox> normal = cache.style_normal.is_valid() ? cache.style_normal : _get_normal_style();
	float top = normal->get_margin(MARGIN_TOP);
	float bottom = normal->get_margin(MARGIN_BOTTOM);

	vbar->set_pos(Point2(size.width - vmin.width, top));
	vbar->set_size(Size2(vmin.width, size.height - top - bottom - top));
	hbar->set_pos(Point2(0, size.height - hmin.height));
	hbar->set_size(Size2(size.width - vmin.width, hmin.height));

	int hscroll_rows = (int)((hmin.height - 1) / get_row_height() + 1);
	int visible_rows = get_visible_rows();
	int total_rows = text.size();
	int vscroll_pixels = (int)vmin.width;
	int visible_width = (int)(size.width - normal->get_minimum_size().width);
	int total_width = text.get_max_width();

	// Each bar takes room from the other's direction, so one is dropped
	// only when the content still fits beside the other.
	bool use_hscroll = true;
	bool use_vscroll = true;
	if (total_rows <= visible_rows && total_width <= visible_width) {
		use_hscroll = false;
		use_vscroll = false;
	} else {
		if (total_rows > visible_rows && total_width <= visible_width - vscroll_pixels)
			use_hscroll = false;
		if (total_rows <= visible_rows - hscroll_rows && total_width > visible_width)
			use_vscroll = false;
	}

	updating_scrolls = true;
	if (use_vscroll) {
		vbar->show();
		vbar->set_max(total_rows);
		vbar->set_page(visible_rows);
		vbar->set_val(cursor.line_ofs);
	} else {
		vbar->hide();
		cursor.line_ofs = 0;
	}
	if (use_hscroll) {
		hbar->show();
		hbar->set_max(total_width);
		hbar->set_page(visible_width);
		hbar->set_val(cursor.x_ofs);
	} else {
		hbar->hide();
	}
	updating_scrolls = false;
}

void TextEdit::_scroll_moved(double p_value) {
	if (updating_scrolls)
		return;
	HScrollBar *hbar = h_scroll.get();
	VScrollBar *vbar = v_scroll.get();
	if (hbar && hbar->is_visible())
		cursor.x_ofs = (int)hbar->get_val();
	if (vbar && vbar->is_visible())
		cursor.line_ofs = (int)vbar->get_val();
	update();
}

int TextEdit::get_v_scroll() const {
	VScrollBar *vbar = v_scroll.get();
	ERR_FAIL_NULL_V(vbar, 0);
	return (int)vbar->get_val();
}

void TextEdit::set_v_scroll(int p_line) {
	VScrollBar *vbar = v_scroll.get();
	ERR_FAIL_NULL(vbar);
	vbar->set_val(p_line);
	cursor.line_ofs = p_line;
}

int TextEdit::get_h_scroll() const {
	HScrollBar *hbar = h_scroll.get();
	ERR_FAIL_NULL_V(hbar, 0);
	return (int)hbar->get_val();
}

void TextEdit::set_h_scroll(int p_px) {
	HScrollBar *hbar = h_scroll.get();
	ERR_FAIL_NULL(hbar);
	hbar->set_val(p_px);
}

// ---- Draw pass ----

bool TextEdit::_step_color_region(int p_region, bool p_end, int &r_in_region) const {
	if (r_in_region == -1) {
		if (!p_end)
			r_in_region = p_region;
		return false;
	}
	// Inside a region only its own closing key counts.
	const ColorRegion &cr = color_regions[r_in_region];
	if (p_region == r_in_region && !cr.line_only && (p_end || cr.eq)) {
		r_in_region = -1;
		return true;
	}
	return false;
}

// ---- Brace matching ----

static CharType _text_edit_brace_partner(CharType c) {
	switch (c) {
		case '(': return ')';
		case '[': return ']';
		case '{': return '}';
		case ')': return '(';
		case ']': return '[';
		case '}': return '{';
		default: return 0;
	}
}

// Counts p_ch into the depth of the brackets nested in the scanned one;
// true when it closes that one.
static bool _text_edit_brace_closes(CharType p_ch, CharType p_brace, CharType p_partner, int &r_stack) {
	if (p_ch == p_brace)
		r_stack++;
	else if (p_ch == p_partner)
		r_stack--;
	return r_stack == 0;
}

// Two scans: forward from a bracket that opens at the cursor, backward
// from one that closes just before it. Quoted text is passed over, and a
// string never runs on into the next line.
void TextEdit::_match_braces(BraceMatch &r_match) const {
	const String &cur = text[cursor.line];
	if (cursor.column < cur.length() && (cur[cursor.column] == '(' || cur[cursor.column] == '[' || cur[cursor.column] == '{')) {
		const CharType c = cur[cursor.column];
		const CharType partner = _text_edit_brace_partner(c);
		r_match.open_scanned = true;
		int stack = 1;
		for (int i = cursor.line; i < text.size() && !r_match.open_matching; i++) {
			const String &s = text[i];
			const int len = s.length();
			for (int j = i == cursor.line ? cursor.column + 1 : 0; j < len; j++) {
				const CharType ch = s[j];
				if (ch == '"' || ch == '\'') {
					// An odd run of backslashes escapes what follows it.
					for (j++; j < len && s[j] != ch; j++) {
						if (s[j] != '\\')
							continue;
						int run = 0;
						while (j < len && s[j] == '\\') {
							run++;
							j++;
						}
						if (run % 2 == 0)
							j--; // look at the character after the run
					}
					continue;
				}
				if (_text_edit_brace_closes(ch, c, partner, stack)) {
					r_match.open_matching = true;
					r_match.open_match_line = i;
					r_match.open_match_column = j;
					break;
				}
			}
		}
		r_match.open_mismatch = !r_match.open_matching;
	}

	if (cursor.column > 0 && cursor.column <= cur.length() && (cur[cursor.column - 1] == ')' || cur[cursor.column - 1] == ']' || cur[cursor.column - 1] == '}')) {
		const CharType c = cur[cursor.column - 1];
		const CharType partner = _text_edit_brace_partner(c);
		r_match.close_scanned = true;
		int stack = 1;
		for (int i = cursor.line; i >= 0 && !r_match.close_matching; i--) {
			const String &s = text[i];
			for (int j = i == cursor.line ? cursor.column - 2 : s.length() - 1; j >= 0; j--) {
				const CharType ch = s[j];
				if (ch == '"' || ch == '\'') {
					// Leftwards to the same quote; one with an odd run of
					// backslashes before it is escaped.
					for (j--; j >= 0; j--) {
						if (s[j] != ch)
							continue;
						int run = 0;
						while (j - run - 1 >= 0 && s[j - run - 1] == '\\')
							run++;
						if (run % 2 == 0)
							break;
						// Go on with the character left of the backslashes
						// (not the one after it, which may close the string).
						j -= run;
					}
					continue;
				}
				if (_text_edit_brace_closes(ch, c, partner, stack)) {
					r_match.close_matching = true;
					r_match.close_match_line = i;
					r_match.close_match_column = j;
					break;
				}
			}
		}
		r_match.close_mismatch = !r_match.close_matching;
	}
}

static const int REGION_CHECKPOINT = 256;

int TextEdit::_region_at_line(int p_line) {
	// A checkpoint holds while no line above it changed.
	const int first_changed = text.get_first_changed();
	int valid = region_checkpoints.size();
	if (first_changed < INT32_MAX)
		valid = MIN(valid, first_changed / REGION_CHECKPOINT + 1);
	region_checkpoints.resize(valid);
	text.mark_unchanged();

	int k = MIN(p_line / REGION_CHECKPOINT, valid - 1);
	int in_region = k >= 0 ? region_checkpoints[k] : -1;
	int from = k >= 0 ? k * REGION_CHECKPOINT : 0;
	if (k < 0)
		region_checkpoints.push_back(-1); // line 0 starts outside
	for (int i = from; i < p_line; i++) {
		if (in_region >= 0 && color_regions[in_region].line_only)
			in_region = -1;
		for (const Map<int, Text::ColorRegionInfo>::Element *E = text.get_color_region_info(i).front(); E; E = E->next())
			_step_color_region(E->get().region, E->get().end, in_region);
		if ((i + 1) % REGION_CHECKPOINT == 0 && (i + 1) / REGION_CHECKPOINT == region_checkpoints.size())
			region_checkpoints.push_back(in_region);
	}
	return in_region;
}

// The decimal text of p_number padded with zeros to p_width characters.
static String _text_edit_line_number(int p_number, int p_width) {
	String s = itos(p_number);
	while (s.length() < p_width)
		s = "0" + s;
	return s;
}

void TextEdit::_draw() {
	RID ci = get_canvas_item();
	VisualServer *vs = VisualServer::get_singleton();
	const Ref<Font> &font = cache.font;
	const Ref<StyleBox> &normal = cache.style_normal;
	if (font.is_null() || normal.is_null())
		return;

	// Gutter: one digit more than the line count needs, as room.
	int digits = 1;
	for (int n = (text.size() + 1) / 10; n > 0; n /= 10)
		digits++;
	if (line_numbers) {
		line_number_char_count = digits;
		cache.line_number_w = (int)((digits + 1) * font->get_char_size('0').width);
	} else {
		line_number_char_count = 0;
		cache.line_number_w = 0;
	}

	_update_scrollbars();

	int xmargin_beg = (int)(normal->get_margin(MARGIN_LEFT) + cache.line_number_w);
	int xmargin_end = (int)(cache.size.width - normal->get_margin(MARGIN_RIGHT));

	Rect2 frame(Point2(), cache.size);
	normal->draw(ci, frame);
	if (has_focus() && cache.style_focus.is_valid())
		cache.style_focus->draw(ci, frame);

	int ascent = (int)font->get_ascent();
	int visible_rows = get_visible_rows();
	int tab_w = text.get_tab_width();
	int row_h = get_row_height();
	Color color = cache.font_color;
	int in_region = -1; // colour region the text is in
	int deregion = 0; // characters of an end key still in the region's colour
	cursor_pos = Point2i();

	if (syntax_coloring) {
		if (custom_bg_color.a > 0.01) {
			Point2i ofs = Point2i(normal->get_offset()) / 2;
			vs->canvas_item_add_rect(ci, Rect2(ofs, get_size() - normal->get_minimum_size() + ofs), custom_bg_color);
		}
		// Lines above the view only carry a region into it.
		in_region = _region_at_line(MIN(cursor.line_ofs, text.size()));
	}

	BraceMatch braces;
	if (brace_matching_enabled)
		_match_braces(braces);

	for (int i = 0; i < visible_rows; i++) {
		int line = i + cursor.line_ofs;
		if (line < 0 || line >= text.size())
			continue;
		const String &str = text[line];
		int char_margin = xmargin_beg - cursor.x_ofs;
		int char_ofs = 0;
		int ofs_y = i * row_h + cache.line_spacing / 2;

		if (cache.line_number_w) {
			Color fc = cache.font_color;
			fc.a *= 0.4f;
			font->draw(ci, Point2(normal->get_margin(MARGIN_LEFT), ofs_y + font->get_ascent()), _text_edit_line_number(line + 1, line_number_char_count), fc);
		}

		Rect2 band(xmargin_beg, ofs_y, xmargin_end - xmargin_beg, row_h);
		if (text.is_marked(line))
			vs->canvas_item_add_rect(ci, band, cache.mark_color);
		if (text.is_breakpoint(line))
			vs->canvas_item_add_rect(ci, band, cache.breakpoint_color);
		if (line == cursor.line)
			vs->canvas_item_add_rect(ci, band, cache.current_line_color);

		int len = str.length();
		bool clipped = false;
		bool prev_is_char = false;
		bool in_keyword = false;
		Color keyword_color;
		const Map<int, Text::ColorRegionInfo> &regions = text.get_color_region_info(line);
		for (int j = 0; j < len; j++) {
			CharType c = str[j];
			CharType next = j + 1 < len ? str[j + 1] : 0;
			if (syntax_coloring) {
				if (deregion > 0) {
					deregion--;
					if (deregion == 0)
						in_region = -1;
				}
				// While an end key is drawn, its characters keep the
				// region's colour and change no state.
				if (deregion == 0) {
					color = cache.font_color;
					bool is_char = _is_text_char(c);
					bool is_symbol = _is_symbol(c);
					if (j == 0 && in_region >= 0 && color_regions[in_region].line_only)
						in_region = -1;
					const Map<int, Text::ColorRegionInfo>::Element *key = is_symbol ? regions.find(j) : nullptr;
					if (key) {
						int was = in_region;
						if (_step_color_region(key->get().region, key->get().end, in_region) && was >= 0) {
							// The region closes once its end key is drawn.
							in_region = was;
							const ColorRegion &cr = color_regions[was];
							deregion = cr.eq ? cr.begin_key.length() : cr.end_key.length();
						}
					}
					if (!is_char)
						in_keyword = false;
					if (in_region == -1 && !in_keyword && is_char && !prev_is_char) {
						int to = j;
						while (to < len && _is_text_char(str[to]))
							to++;
						const Color *kw = keywords.getptr(str.substr(j, to - j));
						if (kw) {
							in_keyword = true;
							keyword_color = *kw;
						}
					}
					prev_is_char = is_char;
					if (in_region >= 0)
						color = color_regions[in_region].color;
					else if (in_keyword)
						color = keyword_color;
					else if (is_symbol)
						color = symbol_color;
				}
			}
			if (clipped)
				continue; // colouring state only
			int char_w = c == '\t' ? tab_w - (char_ofs % tab_w) : (int)font->get_char_size(c, next).width;
			if (char_ofs + char_margin < xmargin_beg) {
				char_ofs += char_w;
				continue;
			}
			// The character reaching the right edge and all after it stay
			// undrawn, and so does a cursor bar at the line's end.
			if (char_ofs + char_margin + char_w >= xmargin_end) {
				clipped = true;
				if (!syntax_coloring)
					break;
				continue;
			}
			int x = char_ofs + char_margin;
			bool in_selection = selection.active && line >= selection.from_line && line <= selection.to_line && !(line <= selection.from_line && j < selection.from_column) && !(line >= selection.to_line && j >= selection.to_column);
			if (in_selection)
				vs->canvas_item_add_rect(ci, Rect2(x, ofs_y, char_w, row_h), cache.selection_color);
			Color glyph_color = in_selection ? cache.font_selected_color : color;
			if (brace_matching_enabled) {
				const bool at_cursor_line = line == cursor.line;
				const bool open = (braces.open_matching && line == braces.open_match_line && j == braces.open_match_column) || (braces.open_scanned && at_cursor_line && j == cursor.column);
				const bool close = (braces.close_matching && line == braces.close_match_line && j == braces.close_match_column) || (braces.close_scanned && at_cursor_line && j == cursor.column - 1);
				if (open || close) {
					// Only the unmatched bracket itself takes the mismatch
					// colour; the characters after it keep their own.
					Color brace_color = (open ? braces.open_mismatch : braces.close_mismatch) ? cache.brace_mismatch_color : color;
					if (!in_selection)
						glyph_color = brace_color;
					font->draw_char(ci, Point2(x, ofs_y + ascent), '_', 0, glyph_color);
				}
			}
			if (c >= 32)
				font->draw_char(ci, Point2(x, ofs_y + ascent), c, next, glyph_color);
			else if (c == '\t' && draw_tabs && cache.tab_icon.is_valid())
				cache.tab_icon->draw(ci, Point2(x, ofs_y + (row_h - cache.tab_icon->get_height()) / 2), glyph_color);
			if (line == cursor.line && j == cursor.column) {
				cursor_pos = Point2i(x, ofs_y);
				vs->canvas_item_add_rect(ci, Rect2(x, ofs_y, 1, row_h), cache.font_color);
			}
			char_ofs += char_w;
		}
		if (line == cursor.line && cursor.column == len && !clipped) {
			cursor_pos = Point2i(char_ofs + char_margin, ofs_y);
			vs->canvas_item_add_rect(ci, Rect2(cursor_pos, Size2(1, row_h)), cache.font_color);
		}
	}

	if (completion_active)
		_draw_completion();
	if (!completion_hint.empty())
		_draw_code_hint();
}
