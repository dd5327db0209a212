/*************************************************************************/
/*  tab_container.cpp                                                    */
/*************************************************************************/
// Pages, the tab strip's layout, drawing and clicks.
#include "scene/gui/tab_container.h"
#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"

// ---- pages -----------------------------------------------------------------------

Vector<Control *> TabContainer::_get_tabs() const {
	// The position in this list is the tab index used throughout the class. Children that are not
	// controls, or that are top level, take no index: with children Timer, A and B, page A is tab
	// 0. Hidden pages stay in the list, so hiding a page does not renumber the tabs.
	Vector<Control *> pages;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (c && !c->is_set_as_toplevel())
			pages.push_back(c);
	}
	return pages;
}

// A title from the metadata goes through XL_MESSAGE, while the node name used as fallback is shown
// as it is. Drawing and width measurement both read the title here, so they agree on the text.
String TabContainer::_tab_title(Control *p_page) const {
	if (p_page->has_meta("_tab_name"))
		return XL_MESSAGE(String(p_page->get_meta("_tab_name")));
	return p_page->get_name();
}

Ref<Texture> TabContainer::_tab_icon(Control *p_page) const {
	if (!p_page->has_meta("_tab_icon"))
		return Ref<Texture>();
	Ref<Texture> icon = p_page->get_meta("_tab_icon");
	return icon;
}

// The strip's height is the taller of the two tab style boxes plus the tallest content, be it text
// or icon. All pages are measured, so the height does not change with the selection. With boxes of
// 8 and 10, a font of 14 and one icon of 16, it is 10 + 16 = 26.
int TabContainer::_get_top_margin() const {
	Ref<StyleBox> tab_bg = get_stylebox("tab_bg");
	Ref<StyleBox> tab_fg = get_stylebox("tab_fg");
	int h = (int)MAX(tab_bg->get_minimum_size().height, tab_fg->get_minimum_size().height);
	int content = (int)widget_font_height(get_font("font"));
	Vector<Control *> pages = _get_tabs();
	for (int i = 0; i < pages.size(); i++) {
		Ref<Texture> icon = _tab_icon(pages[i]);
		if (icon.is_valid())
			content = MAX(content, (int)icon->get_height());
	}
	return h + content;
}

void TabContainer::_set_page_rect(Control *p_page) const {
	Ref<StyleBox> panel = get_stylebox("panel");
	// The margins are reset to 0 first because the loop below adds to what is there; without the
	// reset, repeated calls would push the page further in each time. With a strip of 26 and panel
	// margins of 4, the top margin becomes 30 and the others 4.
	p_page->set_area_as_parent_rect(0);
	if (tabs_visible)
		p_page->set_margin(MARGIN_TOP, _get_top_margin());
	for (int i = 0; i < 4; i++)
		p_page->set_margin(Margin(i), p_page->get_margin(Margin(i)) + panel->get_margin(Margin(i)));
}

int TabContainer::_tab_content_width(Control *p_page) const {
	String title = _tab_title(p_page);
	int w = (int)widget_string_size(get_font("font"), title).width;
	Ref<Texture> icon = _tab_icon(p_page);
	if (icon.is_valid()) {
		w += icon->get_width();
		// The separation counts only between an icon and a text. With a separation of 4, a title
		// 40 wide and an icon of 16 give 60; the icon without a title gives 16.
		if (title != "")
			w += get_constant("hseparation");
	}
	return w;
}

int TabContainer::_tab_width(int p_index, Control *p_page) const {
	// The current tab may have a style box of another width, so selecting a tab can move the ones
	// after it. Drawing adds up the same truncated widths, which lets a click be matched to a tab
	// by subtracting them one by one.
	Ref<StyleBox> sb = get_stylebox(p_index == current ? "tab_fg" : "tab_bg");
	return _tab_content_width(p_page) + (int)sb->get_minimum_size().width;
}

void TabContainer::add_child_notify(Node *p_child) {
	Control::add_child_notify(p_child);
	Control *c = Object::cast_to<Control>(p_child);
	if (!c || c->is_set_as_toplevel())
		return;
	// The new child is already in the list, so a count of 1 means it is the first page. That page
	// becomes current and is announced once it is placed and connected; later pages start hidden
	// and leave the selection alone.
	bool first = get_tab_count() == 1;
	if (first) {
		c->show();
		current = 0;
	} else {
		c->hide();
	}
	_set_page_rect(c);
	update();
	p_child->connect("renamed", this, "_child_renamed_callback");
	if (first)
		emit_signal("tab_changed", 0);
}

void TabContainer::remove_child_notify(Node *p_child) {
	Control::remove_child_notify(p_child);
	Control *c = Object::cast_to<Control>(p_child);
	if (!c || c->is_set_as_toplevel())
		return;
	Vector<Control *> pages = _get_tabs();
	int idx = pages.find(c);
	// The removed page is still counted here. When it is the last, the one
	// before it becomes current; when it lies at or before the current one,
	// the current index is mended so that a shown page and the tab drawn as
	// current stay one: re-selected once the page has left.
	bool reselect = false;
	// With pages A, B, C, D and C current (2), removing A makes the index 1, where C will be;
	// removing C keeps 2, which D will take over. With D current (3), the index becomes 2
	// whichever page goes: C if D left, otherwise still D. Removing a page behind the current one
	// needs no change.
	if (current == pages.size() - 1) {
		current--;
		reselect = true;
	} else if (idx >= 0 && idx < current) {
		current--;
		reselect = true;
	} else if (idx == current) {
		reselect = true;
	}
	// The index drops below 0 when the sole page goes. It returns to 0, the index the next first
	// page gets, and nothing is selected or emitted. Otherwise the selection is deferred, since
	// the leaving page still holds its place in the list during this call.
	if (current < 0)
		current = 0;
	else if (reselect)
		call_deferred("set_current_tab", current);
	p_child->disconnect("renamed", this, "_child_renamed_callback");
	update();
}

void TabContainer::_child_renamed_callback() {
	update();
}

// ---- selection and settings ----------------------------------------------------

int TabContainer::get_tab_count() const { return _get_tabs().size(); }

// An index outside the existing pages is rejected before anything changes. There is no early
// return for an unchanged index: after a removal the same number can stand for another page, which
// must still be shown and reported.
void TabContainer::set_current_tab(int p_current) {
	ERR_FAIL_INDEX(p_current, get_tab_count());
	current = p_current;
	Vector<Control *> pages = _get_tabs();
	for (int i = 0; i < pages.size(); i++) {
		if (i == current) {
			pages[i]->show();
			_set_page_rect(pages[i]);
		} else {
			pages[i]->hide();
		}
	}
	emit_signal("tab_changed", current);
	update();
}

int TabContainer::get_current_tab() const { return current; }

void TabContainer::set_tab_align(TabAlign p_align) {
	ERR_FAIL_INDEX(p_align, 3);
	align = p_align;
	update();
}

TabContainer::TabAlign TabContainer::get_tab_align() const { return align; }

void TabContainer::set_tabs_visible(bool p_visible) {
	if (p_visible == tabs_visible)
		return;
	tabs_visible = p_visible;
	// This is the sum _set_page_rect() arrives at for the top margin, written as an absolute value
	// to hidden pages too. With a strip of 26 and a panel margin of 4, hiding the tabs moves the
	// pages from 30 to 4. The other three margins do not depend on the strip.
	int top = (p_visible ? _get_top_margin() : 0) + (int)get_stylebox("panel")->get_margin(MARGIN_TOP);
	Vector<Control *> pages = _get_tabs();
	for (int i = 0; i < pages.size(); i++)
		pages[i]->set_margin(MARGIN_TOP, top);
	update();
}

bool TabContainer::are_tabs_visible() const { return tabs_visible; }

void TabContainer::set_tab_title(int p_tab, const String &p_title) {
	Vector<Control *> pages = _get_tabs();
	Control *child = p_tab >= 0 && p_tab < pages.size() ? pages[p_tab] : nullptr;
	ERR_FAIL_COND(!child);
	child->set_meta("_tab_name", p_title);
}

String TabContainer::get_tab_title(int p_tab) const {
	Vector<Control *> pages = _get_tabs();
	Control *child = p_tab >= 0 && p_tab < pages.size() ? pages[p_tab] : nullptr;
	ERR_FAIL_COND_V(!child, "");
	// The stored text is returned untranslated, unlike in _tab_title(), so that reading a title
	// and setting it again does not replace the source text with its translation.
	if (child->has_meta("_tab_name"))
		return child->get_meta("_tab_name");
	return child->get_name();
}

void TabContainer::set_tab_icon(int p_tab, const Ref<Texture> &p_icon) {
	Vector<Control *> pages = _get_tabs();
	Control *child = p_tab >= 0 && p_tab < pages.size() ? pages[p_tab] : nullptr;
	ERR_FAIL_COND(!child);
	child->set_meta("_tab_icon", p_icon);
}

Ref<Texture> TabContainer::get_tab_icon(int p_tab) const {
	Vector<Control *> pages = _get_tabs();
	Control *child = p_tab >= 0 && p_tab < pages.size() ? pages[p_tab] : nullptr;
	ERR_FAIL_COND_V(!child, Ref<Texture>());
	return _tab_icon(child);
}

void TabContainer::get_translatable_strings(List<String> *p_strings) const {
	Vector<Control *> pages = _get_tabs();
	for (int i = 0; i < pages.size(); i++) {
		// Pages named by their node name are skipped, in line with _tab_title(), which does not
		// translate that name.
		if (!pages[i]->has_meta("_tab_name"))
			continue;
		String name = pages[i]->get_meta("_tab_name");
		if (name != "")
			p_strings->push_back(name);
	}
}

// Every visible page counts, whatever names its tab.
Size2 TabContainer::get_minimum_size() const {
	Size2 ms;
	Vector<Control *> pages = _get_tabs();
	for (int i = 0; i < pages.size(); i++) {
		// Hidden pages are skipped, so the minimum follows the page being shown and not the
		// largest one.
		if (!pages[i]->is_visible())
			continue;
		Size2 cms = pages[i]->get_combined_minimum_size();
		ms.x = MAX(ms.x, cms.x);
		ms.y = MAX(ms.y, cms.y);
	}
	ms.y += MAX(get_stylebox("tab_bg")->get_minimum_size().height, get_stylebox("tab_fg")->get_minimum_size().height);
	ms.y += widget_font_height(get_font("font"));
	return ms;
}

// ---- strip -----------------------------------------------------------------------

void TabContainer::_input_event(const InputEvent &p_event) {
	if (p_event.type != InputEvent::MOUSE_BUTTON || !p_event.mouse_button.pressed || p_event.mouse_button.button_index != BUTTON_LEFT)
		return;
	Point2 pos(p_event.mouse_button.x, p_event.mouse_button.y);
	if (pos.y > _get_top_margin() || pos.x < tabs_ofs_cache)
		return;
	Vector<Control *> pages = _get_tabs();
	// From here r is the distance from the left edge of tab i. With tabs 60 wide starting at 40, a
	// click at 115 gives r = 75; the first tab takes off 60, and 15 falls inside the second.
	float r = pos.x - tabs_ofs_cache;
	bool more = false;
	int found = -1;
	for (int i = tab_display_ofs; i < pages.size(); i++) {
		// Tabs behind the last drawn one cannot be hit. Reaching one means that the click lies
		// right of the drawn tabs and that there is something left to scroll to.
		if (i > last_tab_cache) {
			more = true;
			break;
		}
		int w = _tab_width(i, pages[i]);
		if (r < w) {
			found = i;
			break;
		}
		r -= w;
	}
	if (buttons_visible_cache) {
		int inc_w = (int)widget_texture_size(get_icon("increment")).width;
		int dec_w = (int)widget_texture_size(get_icon("decrement")).width;
		float width = get_size().width;
		// The increment arrow lies at the right edge with the decrement arrow to its left, as
		// drawn. In a control 200 wide with arrows of 16, x above 184 scrolls forward and x above
		// 168 up to 184 scrolls back, unless the first tab is already showing.
		if (pos.x > width - inc_w) {
			if (more) {
				tab_display_ofs++;
				update();
			}
		} else if (pos.x > width - inc_w - dec_w && tab_display_ofs > 0) {
			tab_display_ofs--;
			update();
		}
	}
	// A click on an arrow leaves this at -1, because drawing keeps the tabs left of the arrows.
	if (found != -1)
		set_current_tab(found);
}

void TabContainer::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	RID ci = get_canvas_item();
	Size2 size = get_size();
	Ref<StyleBox> panel = get_stylebox("panel");
	if (!tabs_visible) {
		panel->draw(ci, Rect2(Point2(), size));
		return;
	}
	Ref<StyleBox> tab_bg = get_stylebox("tab_bg");
	Ref<StyleBox> tab_fg = get_stylebox("tab_fg");
	Ref<Texture> increment = get_icon("increment");
	Ref<Texture> decrement = get_icon("decrement");
	Ref<Font> font = get_font("font");
	Color color_fg = get_color("font_color_fg");
	Color color_bg = get_color("font_color_bg");
	int side_margin = get_constant("side_margin");
	int hsep = get_constant("hseparation");
	int top = _get_top_margin();
	Vector<Control *> pages = _get_tabs();

	int all_w = 0;
	for (int i = 0; i < pages.size(); i++)
		all_w += _tab_width(i, pages[i]);
	int right = (int)size.width;
	int x = 0;
	// The strip's start, scroll position and arrow state are settled here and kept for
	// _input_event(), which relies on the last drawing. At a width of 200 with tabs totalling 120,
	// centring starts at 40. Once the total fits, any scrolling is undone.
	if (size.width >= all_w) {
		x = align == ALIGN_LEFT ? side_margin : (align == ALIGN_CENTER ? (right - all_w) / 2 : right - all_w - side_margin);
		tab_display_ofs = 0;
		buttons_visible_cache = false;
	} else {
		right -= (int)(widget_texture_size(increment).width + widget_texture_size(decrement).width);
		buttons_visible_cache = true;
	}
	tabs_ofs_cache = x;
	// Starting from -1 means that no tab can be clicked if not even the first one fits.
	last_tab_cache = -1;
	bool more = false;
	for (int i = tab_display_ofs; i < pages.size(); i++) {
		Ref<StyleBox> sb = i == current ? tab_fg : tab_bg;
		Color col = i == current ? color_fg : color_bg;
		Size2 ms = sb->get_minimum_size();
		int mx = (int)ms.x, my = (int)ms.y;
		int c = _tab_content_width(pages[i]);
		// A tab is drawn whole or not at all. With the limit at 168 and tabs of 60, the third
		// would end at 180, so drawing stops after two and the increment arrow is shown as usable.
		if (x + mx + c > right) {
			more = true;
			break;
		}
		sb->draw(ci, Rect2(x, 0, c + mx, top));
		int px = x + (int)sb->get_margin(MARGIN_LEFT);
		float sb_top = sb->get_margin(MARGIN_TOP);
		String title = _tab_title(pages[i]);
		Ref<Texture> icon = _tab_icon(pages[i]);
		if (icon.is_valid()) {
			// The content is centred in the height the style box leaves free. With a strip of 30,
			// a box minimum of 10, a top margin of 4 and an icon of 12, the icon's y is 4 + (20 -
			// 12) / 2 = 8.
			icon->draw(ci, Point2(px, (int)(sb_top + ((top - my) - icon->get_height()) / 2.0f)));
			px += icon->get_width() + (title != "" ? hsep : 0);
		}
		widget_draw_string(font, ci, Point2(px, (int)(sb_top + ((top - my) - widget_font_height(font)) / 2 + widget_font_ascent(font))), title, col);
		x += c + mx;
		last_tab_cache = i;
	}
	if (buttons_visible_cache) {
		int y = (top - (int)widget_texture_size(increment).height) / 2;
		// An arrow at half opacity has nothing to scroll to: decrement at the first tab, increment
		// when no tab was cut off.
		widget_draw_texture(decrement, ci, Point2(right, y), Color(1, 1, 1, tab_display_ofs == 0 ? 0.5 : 1.0));
		widget_draw_texture(increment, ci, Point2(right + widget_texture_size(decrement).width, y), Color(1, 1, 1, more ? 1.0 : 0.5));
	}
	panel->draw(ci, Rect2(0, top, size.width, size.height - top));
}

void TabContainer::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &TabContainer::_input_event);
	ObjectTypeDB::bind_method("get_tab_count", &TabContainer::get_tab_count);
	ObjectTypeDB::bind_method("set_current_tab", &TabContainer::set_current_tab);
	ObjectTypeDB::bind_method("get_current_tab", &TabContainer::get_current_tab);
	ObjectTypeDB::bind_method("set_tab_align", &TabContainer::set_tab_align);
	ObjectTypeDB::bind_method("get_tab_align", &TabContainer::get_tab_align);
	ObjectTypeDB::bind_method("set_tabs_visible", &TabContainer::set_tabs_visible);
	ObjectTypeDB::bind_method("are_tabs_visible", &TabContainer::are_tabs_visible);
	ObjectTypeDB::bind_method("set_tab_title", &TabContainer::set_tab_title);
	ObjectTypeDB::bind_method("get_tab_title", &TabContainer::get_tab_title);
	ObjectTypeDB::bind_method("set_tab_icon", &TabContainer::set_tab_icon);
	ObjectTypeDB::bind_method("get_tab_icon:Texture", &TabContainer::get_tab_icon);
	// This private callback is bound because the "renamed" connection finds it by name;
	// set_current_tab likewise has to stay bound for the deferred call made on removal.
	ObjectTypeDB::bind_method("_child_renamed_callback", &TabContainer::_child_renamed_callback);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("tab_changed", PropertyInfo(Variant::INT, "tab")));
	// The names in the hint must keep the order of TabAlign, since the property holds the number.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "tab_align", PROPERTY_HINT_ENUM, "Left,Center,Right"), "set_tab_align", "get_tab_align");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "current_tab", PROPERTY_HINT_RANGE, "-1,4096,1", PROPERTY_USAGE_EDITOR), "set_current_tab", "get_current_tab");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "tabs_visible"), "set_tabs_visible", "are_tabs_visible");
}
