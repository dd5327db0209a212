/*************************************************************************/
/*  tree_draw.cpp                                                        */
/*************************************************************************/
// Tree: the theme cache, content size, scroll bars and the frame: the
// background, the rows with their arrows, cells, buttons, guides and
// marks, and the row of column titles.
#include "scene/gui/tree.h"

#include "core/math/math_funcs.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/scene_tree.h"
#include "servers/visual_server.h"

// Draws the tree from three prepared inputs: the theme values gathered here, the scroll offset and
// a flat list of the rows not hidden by a collapsed parent. _draw refreshes the theme first,
// because row and title drawing read it, then the scroll bars, which set the offset, and then
// takes the column widths. Rows are stored in content coordinates and the offset is subtracted
// while drawing. The same list gives the content height that decides whether the vertical bar
// shows. It is rebuilt when the layout version or a theme value behind the row heights changes.
void Tree::update_cache() {
	cache.font = get_font("font");
	cache.tb_font = get_font("title_button_font");
	cache.bg = get_stylebox("bg");
	cache.selected = get_stylebox("selected");
	cache.selected_focus = get_stylebox("selected_focus");
	cache.cursor = get_stylebox("cursor");
	cache.cursor_unfocus = get_stylebox("cursor_unfocused");
	cache.button_pressed = get_stylebox("button_pressed");
	cache.title_button = get_stylebox("title_button_normal");
	cache.title_button_hover = get_stylebox("title_button_hover");
	cache.title_button_pressed = get_stylebox("title_button_pressed");
	cache.title_button_color = get_color("title_button_color");
	cache.checked = get_icon("checked");
	cache.unchecked = get_icon("unchecked");
	cache.arrow_collapsed = get_icon("arrow_collapsed");
	cache.arrow = get_icon("arrow");
	cache.select_arrow = get_icon("select_arrow");
	cache.updown = get_icon("updown");
	cache.font_color = get_color("font_color");
	cache.font_color_selected = get_color("font_color_selected");
	cache.guide_color = get_color("guide_color");
	cache.hseparation = get_constant("hseparation");
	cache.vseparation = get_constant("vseparation");
	cache.item_margin = get_constant("item_margin");
	cache.guide_width = get_constant("guide_width");
	cache.button_margin = get_constant("button_margin");
	VScrollBar *vbar = v_scroll.get();
	if (cache.font.is_valid() && vbar)
		vbar->set_custom_step(cache.font->get_height());
}

// Adds the item's own row to the heights of its children by recursion, stopping at collapsed
// items. The separation comes straight from the theme, so the result does not depend on
// update_cache having run.
int Tree::get_item_height(TreeItem *p_item) const {
	int height = compute_item_height(p_item) + get_constant("vseparation");
	if (!p_item->collapsed) {
		for (TreeItem *c = p_item->childs; c; c = c->next)
			height += get_item_height(c);
	}
	return height;
}

// ---- Rows ----

void Tree::_add_rows(TreeItem *p_item, int p_level, int &r_y, int p_vsep) const {
	// Children of a hidden root keep its level 0 and so are drawn without indent; below a shown
	// item the level rises by one.
	int child_level = p_level;
	if (!(p_item == root && hide_root)) {
		Row row;
		row.item = p_item;
		row.level = p_level;
		// r_y is shared by the whole recursion, so a row starts exactly where the one before it
		// ended. The list therefore comes out sorted by y and without gaps, which the binary
		// search in _draw relies on.
		row.y = r_y;
		row.height = compute_item_height(p_item) + p_vsep;
		rows.push_back(row);
		r_y += row.height;
		child_level++;
	}
	if (!p_item->collapsed) {
		for (TreeItem *c = p_item->childs; c; c = c->next)
			_add_rows(c, child_level, r_y, p_vsep);
	}
}

const Vector<Tree::Row> &Tree::_get_rows() const {
	// What compute_item_height reads from the theme.
	Ref<Font> font = get_font("font");
	// Second half of the cache key, next to layout_version: font height (0 without a font),
	// separation and check icon height. Comparing the values catches a theme change that leaves
	// the version as it was.
	const int theme[3] = { font.is_valid() ? (int)font->get_height() : 0, get_constant("vseparation"), (int)get_icon("checked")->get_height() };
	const bool same_theme = theme[0] == rows_theme[0] && theme[1] == rows_theme[1] && theme[2] == rows_theme[2];
	if (rows_version == layout_version && same_theme)
		return rows;
	// Callers get a reference to this very list, so a later call that finds it stale refills what
	// an earlier caller still holds.
	rows.clear();
	// Two rows of 20 under a hidden root with a separation of 4 leave y at 40 and rows_height at
	// 44; with a shown root the two numbers are equal.
	int y = 0;
	if (root)
		_add_rows(root, 0, y, theme[1]);
	// A hidden root draws no row but counts its separation, as
	// get_item_height does.
	rows_height = root ? y + (hide_root ? theme[1] : 0) : 0;
	rows_version = layout_version;
	for (int i = 0; i < 3; i++)
		rows_theme[i] = theme[i];
	return rows;
}

// Size of the content, not of the control: the background's offset plus all rows in height, and
// plus the minimum column widths in width. update_scrollbars compares it with the room there is.
Size2 Tree::get_internal_min_size() const {
	Ref<StyleBox> bg = get_stylebox("bg");
	Size2 size = Size2i(bg->get_offset());
	if (root) {
		// Called for its side effect of bringing rows_height up to date; the list itself is not
		// needed here.
		_get_rows();
		size.height += rows_height;
	}
	// Minimum widths are used because the laid-out ones depend on whether the vertical bar shows,
	// and that is decided from this result.
	for (int i = 0; i < columns.size(); i++)
		size.width += columns[i].min_width;
	return size;
}

// Places both bars, shows a bar where the content does not fit, and leaves the scroll position in
// cache.offset, which both drawing and mouse hit testing use to convert between control and
// content coordinates.
void Tree::update_scrollbars() {
	const Size2 size = get_size();
	const int tbh = _get_title_button_height();
	HScrollBar *hbar = h_scroll.get();
	VScrollBar *vbar = v_scroll.get();
	if (!hbar || !vbar) {
		cache.offset = Point2(); // a script freed one: the tree scrolls no more
		return;
	}
	const Size2 hmin = hbar->get_combined_minimum_size();
	const Size2 vmin = vbar->get_combined_minimum_size();
	Ref<StyleBox> bg = get_stylebox("bg");
	const float top = bg->get_margin(MARGIN_TOP);
	const float bottom = bg->get_margin(MARGIN_BOTTOM);

	vbar->set_begin(Point2(size.width - vmin.width, top));
	vbar->set_end(Point2(size.width, size.height - top - bottom));
	hbar->set_begin(Point2(0, size.height - hmin.height));
	hbar->set_end(Point2(size.width - vmin.width, size.height));

	const Size2 content = get_internal_min_size();
	// The other bar's thickness is deducted even while that bar is hidden, so neither test depends
	// on the outcome of the other. With a height of 300 and a bar of 12, content of 287 hides the
	// vertical bar and 288 shows it.
	if (content.height < size.height - hmin.height) {
		vbar->hide();
		// A hidden bar can still hold an old value, so the offset is zeroed here instead of being
		// read from it.
		cache.offset.y = 0;
	} else {
		vbar->show();
		vbar->set_max(content.height);
		// The page is the height left for rows: 300 less a bar of 12 and titles of 20 gives 268.
		// The wheel step is an eighth of it.
		vbar->set_page(size.height - hmin.height - tbh);
		// Read after the maximum and the page are set, since both limit the value the bar can
		// hold.
		cache.offset.y = vbar->get_val();
	}
	if (content.width < size.width - vmin.width) {
		hbar->hide();
		cache.offset.x = 0;
	} else {
		hbar->show();
		hbar->set_max(content.width);
		hbar->set_page(size.width - vmin.width);
		cache.offset.x = hbar->get_val();
	}
}

// Draws the cell's icon, if it has one, and then its text in what is left of the rectangle.
// Without a font the icon still appears.
void Tree::draw_item_rect(const TreeItem::Cell &p_cell, const Rect2i &p_rect, const Color &p_color) {
	Rect2i rect = p_rect;
	RID ci = get_canvas_item();
	if (p_cell.icon.is_valid()) {
		Size2i s = Size2i(p_cell.get_icon_size());
		if (p_cell.icon_max_w > 0 && s.width > p_cell.icon_max_w) {
			// The height must be scaled before the width is overwritten, as it divides by the
			// original width: 64 by 32 with a maximum of 16 gives a height of 16 * 32 / 64 = 8.
			s.height = p_cell.icon_max_w * s.height / s.width;
			s.width = p_cell.icon_max_w;
		}
		p_cell.draw_icon(ci, Point2(rect.pos) + Point2(0, (rect.size.height - s.height) / 2), Size2(s));
		rect.pos.x += s.width + cache.hseparation;
		rect.size.width -= s.width + cache.hseparation;
	}
	if (cache.font.is_null())
		return;
	// The font draws from the baseline, so the ascent is added to the centred top. A row of 20
	// with a font height of 14 and an ascent of 11 puts the baseline 3 + 11 = 14 below the top.
	rect.pos.y = (int)(rect.pos.y + Math::floor((rect.size.height - cache.font->get_height()) / 2.0) + cache.font->get_ascent());
	cache.font->draw(ci, Point2(rect.pos), p_cell.text, p_color, rect.size.width);
}

// One row: its arrow, then each cell.
void Tree::_draw_row(const Point2i &p_pos, const Point2 &p_draw_ofs, TreeItem *p_item, int p_height, const ColumnLayout &p_layout) {
	RID ci = get_canvas_item();
	VisualServer *vs = VisualServer::get_singleton();
	// Row positions, x and w stay in content coordinates; screen() takes off the scroll offset and
	// adds the frame and title offset just before something is drawn.
	const Point2i offset = Point2i(cache.offset);
	const Point2i draw_ofs = Point2i(p_draw_ofs);
	auto screen = [&](const Point2i &p) { return p - offset + draw_ofs; };

	const int H = p_height;
	// The arrow lies in the strip of item_margin width to the left of the first cell, the same
	// strip propagate_mouse_event takes as a click on the arrow.
	if (p_item->childs) {
		Ref<Texture> arrow = p_item->collapsed ? cache.arrow_collapsed : cache.arrow;
		arrow->draw(ci, Point2(screen(p_pos) + Point2i(0, (H - arrow->get_height()) / 2)));
	}
	int x = p_pos.x + cache.item_margin;
	for (int i = 0; i < columns.size() && i < p_item->cells.size(); i++) {
		const TreeItem::Cell &cell = p_item->cells[i];
		int w = _get_column_width(i, p_layout);
		if (i == 0) {
			// The first column begins at content x 0, so indent and arrow come out of its width:
			// 100 wide at level 2 with a margin of 16 leaves 100 - 48 = 52. If nothing is left,
			// the cell is skipped and x moves on to the second column.
			w -= x;
			if (w <= 0) {
				x = _get_column_width(0, p_layout);
				continue;
			}
		} else {
			x += cache.hseparation;
			w -= cache.hseparation;
		}

		int bw = 0;
		// Buttons are laid from the right edge inwards, last one first. w shrinks to the space
		// left for the content while bw collects what the buttons took, so that the column's full
		// width can be restored at the end of the loop.
		for (int j = cell.buttons.size() - 1; j >= 0; j--) {
			Ref<Texture> b = cell.buttons[j].texture;
			Size2 s = b->get_size() + cache.button_pressed->get_minimum_size();
			Point2i o = screen(Point2i(x + w - (int)s.width, p_pos.y));
			if (cache.click_type == Cache::CLICK_BUTTON && cache.click_item == p_item && cache.click_column == i && cache.click_index == j)
				cache.button_pressed->draw(ci, Rect2(Point2(o), s));
			o.y = (int)(o.y + (H - s.height) / 2);
			o += Point2i(cache.button_pressed->get_offset());
			b->draw(ci, Point2(o));
			w = (int)(w - (cache.button_margin + s.width));
			bw = (int)(bw + cache.button_margin + s.width);
		}

		Rect2i item_rect = Rect2i(screen(Point2i(x, p_pos.y)), Size2i(w, H));
		Rect2i cell_rect = item_rect;
		// Reaches back over the separation, so that the guide line, custom background and cursor
		// join up with the cell to the left, while the content stays inset.
		if (i > 0) {
			cell_rect.pos.x -= cache.hseparation;
			cell_rect.size.width += cache.hseparation;
		}
		vs->canvas_item_add_line(ci, Point2(cell_rect.pos.x, cell_rect.pos.y + cell_rect.size.height), Point2(cell_rect.pos.x + cell_rect.size.width, cell_rect.pos.y + cell_rect.size.height), cache.guide_color, 1);

		Ref<StyleBox> mark = has_focus() ? cache.selected_focus : cache.selected;
		// In row mode the highlight is drawn once, with the first cell and across the whole inner
		// width. Doing it again for a later cell would paint over the cells already drawn.
		if (i == 0 && cell.selected && select_mode == SELECT_ROW) {
			Ref<StyleBox> bg = cache.bg;
			Rect2i row_rect = Rect2i(Point2i((int)bg->get_margin(MARGIN_LEFT), item_rect.pos.y), Size2i((int)(get_size().width - bg->get_minimum_size().width), H));
			mark->draw(ci, Rect2(row_rect));
		}
		if (cell.selected && select_mode != SELECT_ROW)
			mark->draw(ci, Rect2(item_rect));
		if (cell.custom_bg_color)
			vs->canvas_item_add_rect(ci, Rect2(cell_rect), cell.bg_color);

		const Color color = cell.custom_color ? cell.color : get_color(cell.selected ? "font_color_selected" : "font_color");
		Point2i t = item_rect.pos;
		if (cache.font.is_valid())
			t.y = (int)(Math::floor((H - cache.font->get_height()) / 2.0) + (int)cache.font->get_ascent() + item_rect.pos.y);
		auto right_mark = [&](const Ref<Texture> &p_mark) {
			p_mark->draw(ci, Point2(item_rect.pos.x + item_rect.size.width - p_mark->get_width(), item_rect.pos.y + Math::floor((H - p_mark->get_height()) / 2.0)));
		};

		switch (cell.mode) {
			case TreeItem::CELL_MODE_STRING: draw_item_rect(cell, item_rect, color); break;
			case TreeItem::CELL_MODE_CHECK: {
				Ref<Texture> box = cell.checked ? cache.checked : cache.unchecked;
				box->draw(ci, Point2(item_rect.pos.x, item_rect.pos.y + (H - cache.checked->get_height()) / 2));
				Rect2i rest = item_rect;
				// Box and separation together are also the clickable width for the check box in
				// propagate_mouse_event, so the two have to change together.
				const int cw = cache.checked->get_width() + cache.hseparation;
				rest.pos.x += cw;
				rest.size.width -= cw;
				draw_item_rect(cell, rest, color);
			} break;
			case TreeItem::CELL_MODE_RANGE:
				if (cell.text != "") {
					// Left alone when not editable: the option list has
					// no value text of its own to show then.
					if (cell.editable && cache.font.is_valid()) {
						String option = cell.text.get_slice(",", (int)cell.val);
						cache.font->draw(ci, Point2(t), option, color, item_rect.size.width - cache.select_arrow->get_width());
						right_mark(cache.select_arrow);
					}
				} else if (cache.font.is_valid()) {
					String value = String::num(cell.val, Math::decimals(cell.step));
					cache.font->draw(ci, Point2(t), value, color, item_rect.size.width - cache.updown->get_width());
					if (cell.editable)
						right_mark(cache.updown);
				}
				break;
			case TreeItem::CELL_MODE_ICON:
				if (cell.icon.is_valid()) {
					Size2i s = Size2i(cell.get_icon_size());
					if (cell.icon_max_w > 0 && s.width > cell.icon_max_w)
						s.height = s.height * cell.icon_max_w / s.width;
					Point2i at = item_rect.pos + Point2i((item_rect.size.width - s.width) / 2, (item_rect.size.height - s.height) / 2);
					draw_texture_rect(cell.icon, Rect2(Point2(at), Size2(s)), false);
				}
				break;
			case TreeItem::CELL_MODE_CUSTOM: {
				// Any object a script names, which another thread may free
				// meanwhile: counted for the call, its deletion waits for it.
				Object *obj = ObjectDB::lock_instance(cell.custom_draw_obj);
				if (obj) {
					// The drawer is script code: it may change the columns
					// (every item's cells move) or free items, this one too.
					// Then nothing read before the call holds: this frame
					// ends here (_draw stops too), and the change asked for
					// the next one.
					const uint64_t version = layout_version;
					obj->call(cell.custom_draw_callback, p_item, Rect2(item_rect));
					obj->_unlock_call(); // may delete it
					if (layout_version != version)
						return;
				}
				if (cell.editable) {
					Rect2i rest = item_rect;
					rest.size.width -= cache.select_arrow->get_width();
					draw_item_rect(cell, rest, color);
					right_mark(cache.select_arrow);
				} else {
					draw_item_rect(cell, item_rect, color);
				}
			} break;
		}

		// Moves to the column's right edge. A column from 100 to 180 with a separation of 4 and
		// one 16 wide button with a margin of 2 has x 104, w 58 and bw 18, which add up to 180.
		x = i == 0 ? _get_column_width(0, p_layout) : x + bw + w;
		// In multi mode the cursor is separate from the selection, so it gets its own frame, drawn
		// last to lie on top of the content.
		if (select_mode == SELECT_MULTI && p_item == selected_item && i == selected_col)
			(has_focus() ? cache.cursor : cache.cursor_unfocus)->draw(ci, Rect2(cell_rect));
	}
}

void Tree::_draw() {
	update_cache();
	update_scrollbars();
	RID ci = get_canvas_item();
	VisualServer *vs = VisualServer::get_singleton();
	vs->canvas_item_set_clip(ci, true);

	const Size2 size = get_size();
	Ref<StyleBox> bg = cache.bg;
	Point2 draw_ofs = bg->get_offset();
	Size2 draw_size = size - bg->get_minimum_size();
	bg->draw(ci, Rect2(Point2(), size));
	if (has_focus()) {
		// Clipping is lifted for the focus box alone, which may reach past the control's edge, and
		// restored before any row is drawn.
		vs->canvas_item_add_clip_ignore(ci, true);
		get_stylebox("bg_focus")->draw(ci, Rect2(Point2(), size));
		vs->canvas_item_add_clip_ignore(ci, false);
	}
	const int tbh = _get_title_button_height();
	draw_ofs.y += tbh;
	draw_size.height -= tbh;
	// After update_scrollbars: whether the vertical bar shows changes the
	// width the expanding columns share.
	const ColumnLayout layout = _get_column_layout();
	if (root) {
		// The first row reaching into the view, then each row until one
		// starts below it.
		const Vector<Row> &all = _get_rows();
		// Finds the first row whose bottom lies below the top of the view. With rows of 20 and an
		// offset of 20, row 0 ends exactly at the edge and is passed over, so drawing starts at
		// row 1.
		int lo = 0, hi = all.size();
		while (lo < hi) {
			const int mid = (lo + hi) / 2;
			if (all[mid].y + all[mid].height - cache.offset.y > 0)
				hi = mid;
			else
				lo = mid + 1;
		}
		// A custom cell's drawer may change the rows (see _draw_row).
		const uint64_t version = layout_version;
		for (int i = lo; i < all.size() && all[i].y - cache.offset.y <= draw_size.height && layout_version == version; i++)
			_draw_row(Point2i(all[i].level * cache.item_margin, all[i].y), draw_ofs, all[i].item, all[i].height, layout);
	}

	if (!show_column_titles)
		return;
	int x = (int)bg->get_margin(MARGIN_LEFT);
	for (int i = 0; i < columns.size(); i++) {
		// The pressed look wins over the hover look when both apply to the same title.
		Ref<StyleBox> sb = cache.title_button;
		if (cache.click_type == Cache::CLICK_TITLE && cache.click_index == i)
			sb = cache.title_button_pressed;
		else if (cache.hover_type == Cache::CLICK_TITLE && cache.hover_index == i)
			sb = cache.title_button_hover;
		// Titles follow the horizontal scroll but not the vertical one, so they stay above their
		// columns while the rows move beneath.
		Rect2 rect = Rect2(x - cache.offset.x, bg->get_margin(MARGIN_TOP), _get_column_width(i, layout), tbh);
		sb->draw(ci, rect);
		x = (int)(x + rect.size.width);
		if (cache.tb_font.is_null())
			continue;
		Point2 at = rect.pos + Point2((int)sb->get_offset().x, (int)((tbh - cache.tb_font->get_height()) / 2 + cache.tb_font->get_ascent()));
		cache.tb_font->draw_halign(ci, at, HALIGN_CENTER, (int)(rect.size.width - sb->get_minimum_size().width), columns[i].title, cache.title_button_color);
	}
}
