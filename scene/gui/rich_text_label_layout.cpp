/*************************************************************************/
/*  rich_text_label_layout.cpp                                           */
/*************************************************************************/
// RichTextLabel: the three-mode paragraph pass, validation of the paragraph
// caches, drawing, the hit test and the scroll bar.
#include "scene/gui/rich_text_label.h"

#include "scene/gui/scroll_bar.h"
#include "servers/visual_server.h"

namespace {

// Lays out paragraphs by walking their items and splitting text into words, with one walk shared
// by caching, drawing and hit testing. The cache pass stores an offset, a height and a gap count
// per visual line; the draw and pointer passes read these back and have to break lines at the same
// places. Heights add up over paragraphs, so _draw() and _find_click() can turn the scroll offset
// into a first paragraph. _draw() validates the caches before it settles the scroll bar, because
// showing or hiding the bar changes the text width and forces a second layout.
struct RichTextPass {
	int line = 0;
	int line_ofs = 0;
	int wofs = 0;
	// Where the cache pass would be: fill-aligned lines widen their gaps in
	// the draw and pointer passes, and the fit test must not see that, or
	// those passes would break lines where the cache pass did not.
	int lofs = 0;
	int line_height = 0;
	int lh = 0;
	int spaces = 0;
	int spaces_size = 0;
	int rchar = 0;
};

bool rich_text_y_in(int p_y, int p_top, int p_lh) { return p_y >= p_top && p_y <= p_top + p_lh; }

} // namespace

// y comes in as the paragraph's top and leaves as its bottom, separation included, which is how
// the callers step to the next paragraph. The lambdas fit, line_break and advance return true once
// a pointer pass has its answer, and y is then left part way.
void RichTextLabel::_process_line(int &y, int p_width, int p_line, ProcessMode p_mode, const Ref<Font> &p_base_font, const Color &p_base_color, const Point2i &p_click_pos, Item **r_click_item, int *r_click_char, bool *r_outside) {
	ERR_FAIL_INDEX(p_line, lines.size());
	Line &l = lines[p_line];
	const bool cache = p_mode == PROCESS_CACHE;
	const bool draw = p_mode == PROCESS_DRAW;
	const bool pointer = p_mode == PROCESS_POINTER && r_click_item;
	RID ci = get_canvas_item();

	if (r_outside)
		*r_outside = false;
	if (draw && r_click_item)
		*r_click_item = nullptr;

	Item *first = l.from ? l.from : main;
	const int margin = _find_margin(first, p_base_font);
	const Align align = _find_align(first);
	const bool fill = align == ALIGN_FILL;
	RichTextPass s;
	if (!cache) {
		// The pass begins at the paragraph's first visual line.
		const int line = s.line;
		// A paragraph must have been through the cache pass before it can be drawn or hit; without
		// a cached line the method stops here and leaves y as it was.
		ERR_FAIL_INDEX(line, l.offset_caches.size());
		s.line_ofs = l.offset_caches[0];
	} else {
		l.offset_caches.clear();
		l.height_caches.clear();
		l.space_caches.clear();
	}
	// For a fill line the cached offset is spare width to spread over the gaps, not a start
	// position, so it stays out of wofs.
	s.wofs = margin + (!cache && !fill ? s.line_ofs : 0);
	s.lofs = margin;
	{
		// An empty first line has no glyph to give it height, so it starts from the first item's
		// font; after a break the height restarts at 0.
		Ref<Font> f = _find_font(first);
		if (f.is_null())
			f = p_base_font;
		s.line_height = f.is_valid() ? (int)f->get_height() : 0;
	}
	const int separation = get_constant("line_separation");
	Color selected_color, selection_color;
	if (draw) {
		selected_color = get_color("font_color_selected");
		selection_color = get_color("selection_color");
	}

	auto cached_height = [&]() {
		return s.line < l.height_caches.size() ? l.height_caches[s.line] : 1;
	};
	auto result = [&](Item *p_item, bool p_outside) {
		*r_click_item = p_item;
		if (r_click_char)
			*r_click_char = s.rchar;
		if (r_outside)
			*r_outside = p_outside;
	};
	// True when the pointer pass found its result.
	auto line_break = [&](Item *p_at) {
		if (cache) {
			const int used = s.wofs - margin;
			int ofs = 0;
			// With width 200, margin 20 and 100 used, centre gives (200 - 20 - 100) / 2 = 40 and
			// right gives 80. Fill adds back the natural width of the gaps: at margin 0, three 50
			// px words with a 5 px space after each use 165, so 200 - 165 + 15 = 50 is left to
			// share.
			switch (align) {
				case ALIGN_LEFT: ofs = 0; break;
				case ALIGN_CENTER: ofs = (p_width - margin - used) / 2; break;
				case ALIGN_RIGHT: ofs = p_width - margin - used; break;
				case ALIGN_FILL: ofs = p_width - margin - used + s.spaces_size; break;
			}
			l.offset_caches.push_back(ofs);
			l.height_caches.push_back(s.line_height);
			l.space_caches.push_back(s.spaces);
			s.wofs = margin;
		} else {
			s.line++;
			if (s.line < l.offset_caches.size())
				s.line_ofs = l.offset_caches[s.line];
			s.wofs = margin + (fill ? 0 : s.line_ofs);
		}
		s.lofs = margin;
		y += s.line_height + separation;
		s.line_height = 0;
		s.spaces = 0;
		s.spaces_size = 0;
		if (!cache)
			s.lh = cached_height();
		if (pointer && rich_text_y_in(p_click_pos.y, y, s.lh) && p_click_pos.x < s.wofs) {
			result(p_at, true);
			return true;
		}
		return false;
	};
	auto fit = [&](Item *p_item, int p_w) {
		// A width that lands exactly on p_width still fits: with lofs 60 and p_width 100, 40 stays
		// and 41 wraps. The piece is not tested again after the break, so one wider than the label
		// is placed anyway and runs past the edge.
		if (s.lofs + p_w <= p_width)
			return false;
		// The last gap before a wrap normally trails the line and gets no share. The three-word
		// example in line_break() is left with 2 gaps of 25, and 150 + 50 fills the 200.
		if (cache && s.spaces > 0)
			s.spaces--;
		if (pointer && rich_text_y_in(p_click_pos.y, y, s.lh) && p_click_pos.x > s.wofs) {
			result(p_item, true);
			return true;
		}
		return line_break(p_item);
	};
	auto advance = [&](Item *p_item, int p_w, int p_fw) {
		if (pointer && rich_text_y_in(p_click_pos.y, y, s.lh) && p_click_pos.x >= s.wofs && p_click_pos.x < s.wofs + p_fw) {
			result(p_item, false);
			return true;
		}
		s.wofs += p_fw;
		s.lofs += p_w;
		return false;
	};
	// A fill line with gaps shares its spare width among them.
	auto fill_line = [&]() {
		// Asking for more than 0 gaps also keeps the division by the gap count below from dividing
		// by zero.
		return !cache && fill && s.line < l.space_caches.size() && l.space_caches[s.line] > 0;
	};

	Item *it = first;
	Item *next_para = p_line + 1 < lines.size() ? lines[p_line + 1].from : nullptr;
	while (it) {
		if (it->type == ITEM_TEXT) {
			const String &text = static_cast<ItemText *>(it)->text;
			Ref<Font> font = _find_font(it);
			if (font.is_null())
				font = p_base_font;
			// Without a font nothing can be measured; leaving the loop still reaches the final
			// line_break(), so the paragraph gets a cached line.
			if (font.is_null())
				break;
			const int fh = (int)font->get_height();
			const int ascent = (int)font->get_ascent();
			Color color;
			bool underline = false;
			if (draw) {
				color = _find_color(it, p_base_color);
				underline = _find_underline(it) || _find_meta(it, nullptr);
			}
			const int len = text.length();
			const CharType *c = text.c_str();
			s.rchar = 0;
			int start = 0;
			while (start < len) {
				if (!cache)
					s.lh = cached_height();
				int end = start;
				int w = 0;
				int space_w = 0;
				// A piece is a word with the spaces after it: "ab  cd" splits into "ab  " and
				// "cd". Spaces therefore stay at the end of the line that wraps, and a run of them
				// counts as one gap.
				while (end < len) {
					if (end > start && c[end] != ' ' && c[end - 1] == ' ')
						break;
					const int cw = (int)font->get_char_size(c[end], c[end + 1]).width;
					w += cw;
					if (c[end] == ' ')
						space_w += cw;
					end++;
				}
				int fw = fill_line() ? w - space_w : w;
				if (fit(it, w))
					return;
				const bool ends_with_space = c[end - 1] == ' ';
				if (ends_with_space) {
					s.spaces++;
					if (cache)
						s.spaces_size += (int)font->get_char_size(' ').width;
					else if (fill_line()) {
						const int ln = MIN(s.line, l.offset_caches.size() - 1);
						fw += l.offset_caches[ln] / l.space_caches[ln];
					}
				}
				if (!cache) {
					int pofs = s.wofs;
					for (int i = start; i < end; i++) {
						int cw = (int)font->get_char_size(c[i], c[i + 1]).width;
						if (pointer && r_click_char && rich_text_y_in(p_click_pos.y, y, s.lh)) {
							// A character is named once the click is past its middle: with 10 px
							// characters from 0, x = 17 gives 12, beyond 10 but not 20, so index
							// 1; x = 14 gives 9 and stays at 0. This has to run before advance(),
							// which reports rchar.
							if (p_click_pos.x - cw / 2 > pofs)
								s.rchar = i;
						} else if (draw) {
							// Text of different sizes shares the line's bottom: with lh 30, fh 20
							// and ascent 15 the baseline is y + 25.
							const int baseline = y + s.lh - fh + ascent;
							if (_is_selected(it, i)) {
								VisualServer::get_singleton()->canvas_item_add_rect(ci, Rect2(pofs, y, cw, s.lh), selection_color);
								font->draw_char(ci, Point2(pofs, baseline), c[i], c[i + 1], selected_color);
							} else {
								cw = (int)font->draw_char(ci, Point2(pofs, baseline), c[i], c[i + 1], color);
							}
							if (underline) {
								Color uc = color;
								uc.a *= 0.5f;
								const int uy = baseline + 2;
								VisualServer::get_singleton()->canvas_item_add_line(ci, Point2(pofs, uy), Point2(pofs + cw, uy), uc, 1);
							}
						}
						pofs += cw;
					}
				}
				if (advance(it, w, fw))
					return;
				s.line_height = MAX(s.line_height, fh);
				start = end;
			}
		} else if (it->type == ITEM_IMAGE) {
			const Ref<Texture> &image = static_cast<ItemImage *>(it)->image;
			if (!cache)
				s.lh = cached_height();
			Ref<Font> font = _find_font(it);
			if (font.is_null())
				font = p_base_font;
			const int descent = font.is_valid() ? (int)font->get_descent() : 0;
			if (pointer && r_click_char)
				*r_click_char = 0;
			const int iw = (int)image->get_width();
			const int ih = (int)image->get_height();
			if (fit(it, iw))
				return;
			// The image stands one font descent above the line's bottom. The height recorded below
			// adds that descent, so a 32 px image with descent 4 makes a 36 px line and starts at
			// its top.
			if (draw)
				image->draw(ci, Point2(s.wofs, y + s.lh - descent - ih));
			if (advance(it, iw, iw))
				return;
			if (ih + descent > s.line_height)
				s.line_height = ih + descent;
		} else if (it->type == ITEM_NEWLINE) {
			if (!cache)
				s.lh = cached_height();
		}

		Item *next = _get_next_item(it);
		if (!next) {
			if (pointer && p_click_pos.y > y + s.lh) {
				result(it, true);
				return;
			}
			break;
		}
		if (next == next_para) {
			if (pointer && rich_text_y_in(p_click_pos.y, y, s.lh)) {
				result(it, true);
				return;
			}
			it = next;
			break;
		}
		it = next;
	}
	// An item outside the paragraph is what a click left of its last
	// visual line's start would name.
	line_break(it == next_para ? next_para : nullptr);
}

void RichTextLabel::_validate_line_caches() {
	if (first_invalid_line == lines.size())
		return;
	const Size2 size = get_size();
	Ref<Font> base_font = get_font("normal_font");
	const int width = (int)(size.width - scroll_w);
	// Paragraphs before first_invalid_line keep their sums, and each later one builds on its
	// predecessor: heights 20, 35 and 15 accumulate to 20, 55 and 70.
	for (int i = first_invalid_line; i < lines.size(); i++) {
		int y = 0;
		_process_line(y, width, i, PROCESS_CACHE, base_font, Color(0, 0, 0, 1));
		lines[i].height_cache = y;
		lines[i].height_accum_cache = y + (i > 0 ? lines[i - 1].height_accum_cache : 0);
	}
	const int total = lines.size() ? lines[lines.size() - 1].height_accum_cache : 0;
	first_invalid_line = lines.size();

	VScrollBar *bar = vscroll.get();
	if (!bar)
		return;
	// _scroll_changed() returns early while this flag is set, so a change of content is not taken
	// for the user scrolling away from the end.
	updating_scroll = true;
	bar->set_max(total);
	bar->set_page(size.height);
	if (scroll_follow && scroll_following)
		bar->set_val(total - size.height);
	updating_scroll = false;
}

void RichTextLabel::_update_scroll() {
	const int total = lines.size() ? lines[lines.size() - 1].height_accum_cache : 0;
	VScrollBar *bar = vscroll.get();
	const bool exceeds = total > get_size().height && scroll_active && bar;
	if (exceeds == scroll_visible)
		return;
	if (exceeds) {
		scroll_visible = true;
		first_invalid_line = 0;
		scroll_w = (int)bar->get_combined_minimum_size().width;
		bar->show();
		bar->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_END, scroll_w);
	} else {
		scroll_visible = false;
		if (bar)
			bar->hide();
		scroll_w = 0;
		// Lay out again for the whole width: text wrapped for the narrower
		// one would otherwise keep its breaks until the next change.
		first_invalid_line = 0;
	}
	_validate_line_caches();
}

void RichTextLabel::_scroll_changed(double) {
	VScrollBar *bar = vscroll.get();
	if (updating_scroll || !bar)
		return;
	// Being at the end turns following on and leaving it turns it off: with max 500 and page 100,
	// the end is 400.
	scroll_following = scroll_follow && bar->get_val() >= bar->get_max() - bar->get_page();
	update();
}

void RichTextLabel::_draw() {
	_validate_line_caches();
	_update_scroll();

	RID ci = get_canvas_item();
	VisualServer *vs = VisualServer::get_singleton();
	const Size2 size = get_size();
	vs->canvas_item_set_clip(ci, true);
	if (has_focus()) {
		vs->canvas_item_add_clip_ignore(ci, true);
		draw_style_box(get_stylebox("focus"), Rect2(Point2(), size));
		vs->canvas_item_add_clip_ignore(ci, false);
	}

	const int ofs = _scroll_offset();
	int from_line = 0;
	while (from_line < lines.size() && lines[from_line].height_accum_cache < ofs)
		from_line++;
	if (from_line >= lines.size())
		return;
	// The first paragraph may start above the top edge: with heights 20, 35 and 15 and ofs 30,
	// paragraph 1 starts at 55 - 35 - 30 = -10.
	int y = lines[from_line].height_accum_cache - lines[from_line].height_cache - ofs;
	Ref<Font> base_font = get_font("normal_font");
	const Color base_color = get_color("default_color");
	const int width = (int)(size.width - scroll_w);
	while (y < size.height && from_line < lines.size()) {
		_process_line(y, width, from_line, PROCESS_DRAW, base_font, base_color);
		from_line++;
	}
}

// Works on the caches as they stand and repeats the paragraph search and text width of _draw(), so
// a click is matched against the same layout. A null item means no hit.
void RichTextLabel::_find_click(const Point2i &p_click, Item **r_click_item, int *r_click_char, bool *r_outside) {
	if (r_click_item)
		*r_click_item = nullptr;
	const int ofs = _scroll_offset();
	int from_line = 0;
	while (from_line < lines.size() && lines[from_line].height_accum_cache < ofs)
		from_line++;
	if (from_line >= lines.size())
		return;
	const Size2 size = get_size();
	int y = lines[from_line].height_accum_cache - lines[from_line].height_cache - ofs;
	Ref<Font> base_font = get_font("normal_font");
	const Color base_color = get_color("default_color");
	const int width = (int)(size.width - scroll_w);
	while (y < size.height && from_line < lines.size()) {
		_process_line(y, width, from_line, PROCESS_POINTER, base_font, base_color, p_click, r_click_item, r_click_char, r_outside);
		if (r_click_item && *r_click_item)
			return;
		from_line++;
	}
}

void RichTextLabel::set_scroll_active(bool p_active) {
	if (scroll_active == p_active)
		return;
	scroll_active = p_active;
	update();
}

void RichTextLabel::set_scroll_follow(bool p_follow) {
	scroll_follow = p_follow;
	VScrollBar *bar = vscroll.get();
	// Following begins at once when no bar shows or it is at the end; otherwise it waits until the
	// user scrolls there.
	if (!scroll_visible || !bar || bar->get_val() >= bar->get_max() - bar->get_page())
		scroll_following = true;
}

VScrollBar *RichTextLabel::get_v_scroll() const { return vscroll.get(); }

int RichTextLabel::_scroll_offset() const {
	VScrollBar *bar = vscroll.get();
	return bar ? (int)bar->get_val() : 0;
}

void RichTextLabel::set_offset(int p_pixel) {
	VScrollBar *bar = vscroll.get();
	ERR_FAIL_NULL(bar);
	bar->set_val(p_pixel);
}

void RichTextLabel::scroll_to_line(int p_line) {
	ERR_FAIL_INDEX(p_line, lines.size());
	VScrollBar *bar = vscroll.get();
	ERR_FAIL_NULL(bar);
	// Both the target height and the bar's maximum come from the caches, so they are brought up to
	// date before the value is set.
	_validate_line_caches();
	bar->set_val(lines[p_line].height_accum_cache);
}
