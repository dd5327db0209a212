/*************************************************************************/
/*  tabs.cpp                                                             */
/*************************************************************************/
// Layout, drawing and clicks of the tab bar.
#include "scene/gui/tabs.h"

#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"

Size2 Tabs::get_minimum_size() const {
	Ref<StyleBox> tab_bg = get_stylebox("tab_bg");
	Ref<StyleBox> tab_fg = get_stylebox("tab_fg");
	Ref<Font> font = get_font("font");
	Size2 ms(0, MAX(tab_bg->get_minimum_size().height, tab_fg->get_minimum_size().height) + widget_font_height(font));
	for (int i = 0; i < tabs.size(); i++) {
		Ref<Texture> icon = tabs[i].icon;
		if (icon.is_valid()) {
			ms.height = MAX(ms.height, icon->get_size().height);
			ms.width += icon->get_size().width;
			if (tabs[i].text != "")
				ms.width += get_constant("hseparation");
		}
		// Widths add up over all tabs, as the bar has no scrolling, and the current tab is
		// measured with its own style box. The result therefore depends on the selection as well
		// as on texts and icons.
		ms.width += widget_string_size(font, tabs[i].text).width;
		ms.width += (i == current ? tab_fg : tab_bg)->get_minimum_size().width;
	}
	return ms;
}

void Tabs::_input_event(const InputEvent &p_event) {
	if (p_event.type != InputEvent::MOUSE_BUTTON || !p_event.mouse_button.pressed || p_event.mouse_button.button_index != BUTTON_LEFT)
		return;
	float x = p_event.mouse_button.x;
	for (int i = 0; i < tabs.size(); i++) {
		// The right edges grow from tab to tab, so the first one beyond x belongs to the tab that
		// was hit. With edges 50, 90 and 150, x = 89 selects tab 1 and x = 90 already tab 2. A
		// click right of the last edge selects nothing.
		if (tabs[i].ofs_cache > x) {
			set_current_tab(i);
			return;
		}
	}
}

void Tabs::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	RID ci = get_canvas_item();
	Ref<StyleBox> tab_bg = get_stylebox("tab_bg");
	Ref<StyleBox> tab_fg = get_stylebox("tab_fg");
	Ref<Font> font = get_font("font");
	Color color_fg = get_color("font_color_fg");
	Color color_bg = get_color("font_color_bg");
	int hsep = get_constant("hseparation");
	int h = (int)get_size().height;
	int x = 0;
	for (int i = 0; i < tabs.size(); i++) {
		Tab &tab = tabs[i];
		int w = (int)widget_string_size(font, tab.text).width;
		// w stays the width of the text alone, needed again to advance x after drawing it; l is
		// the whole content with icon and separation, and sets the width of the style box.
		int l = w;
		if (tab.icon.is_valid()) {
			l += tab.icon->get_width();
			if (tab.text != "")
				l += hsep;
		}
		Ref<StyleBox> sb = i == current ? tab_fg : tab_bg;
		Color col = i == current ? color_fg : color_bg;
		Size2 ms = sb->get_minimum_size();
		int mx = (int)ms.x, my = (int)ms.y;
		sb->draw(ci, Rect2(x, 0, l + mx, h));
		x = (int)(x + sb->get_margin(MARGIN_LEFT));
		float top = sb->get_margin(MARGIN_TOP);
		if (tab.icon.is_valid()) {
			tab.icon->draw(ci, Point2(x, (int)(top + ((h - my) - tab.icon->get_height()) / 2.0f)));
			x += tab.icon->get_width();
			if (tab.text != "")
				x += hsep;
		}
		// The text is centred in the height left by the style box, then lowered by the ascent to
		// reach its baseline. With h = 30, my = 10, a top margin of 4, a font height of 14 and an
		// ascent of 11, y is 4 + 3 + 11 = 18.
		widget_draw_string(font, ci, Point2(x, (int)(top + ((h - my) - widget_font_height(font)) / 2 + widget_font_ascent(font))), tab.text, col);
		x = (int)(x + w + sb->get_margin(MARGIN_RIGHT));
		// Clicks are tested against this edge, so it is renewed on each draw; the next tab starts
		// at the same x.
		tab.ofs_cache = x;
	}
}

void Tabs::add_tab(const String &p_str, const Ref<Texture> &p_icon) {
	Tab t;
	t.text = p_str;
	t.icon = p_icon;
	// The new tab's ofs_cache is 0 until the bar is drawn, so it cannot be hit before it is
	// visible.
	tabs.push_back(t);
	update();
	minimum_size_changed();
}

void Tabs::remove_tab(int p_idx) {
	ERR_FAIL_INDEX(p_idx, tabs.size());
	tabs.remove(p_idx);
	// Removing a tab before the current one shifts the index so that the same tab stays current:
	// with tab 2 current, removing tab 0 gives 1. Removing the current tab selects the one before
	// it.
	if (p_idx <= current)
		current--;
	update();
	minimum_size_changed();
	// The order of these two checks matters. Removing tab 0 while it is current gives -1, which is
	// raised to 0 so that the next tab takes over; if no tab is left, the second check turns 0
	// into -1.
	if (current < 0)
		current = 0;
	if (current >= tabs.size())
		current = tabs.size() - 1;
	// The signal goes out after each removal, even if the same tab stays current, and carries -1
	// when the bar has become empty. Receivers must not use the value as an index unchecked.
	emit_signal("tab_changed", current);
}

int Tabs::get_tab_count() const { return tabs.size(); }

void Tabs::set_current_tab(int p_current) {
	ERR_FAIL_INDEX(p_current, get_tab_count());
	current = p_current;
	emit_signal("tab_changed", current);
	update();
}

int Tabs::get_current_tab() const { return current; }

void Tabs::set_tab_title(int p_tab, const String &p_title) {
	ERR_FAIL_INDEX(p_tab, tabs.size());
	tabs[p_tab].text = p_title;
	update();
	minimum_size_changed();
}

String Tabs::get_tab_title(int p_tab) const {
	ERR_FAIL_INDEX_V(p_tab, tabs.size(), "");
	return tabs[p_tab].text;
}

void Tabs::set_tab_icon(int p_tab, const Ref<Texture> &p_icon) {
	ERR_FAIL_INDEX(p_tab, tabs.size());
	tabs[p_tab].icon = p_icon;
	update();
	minimum_size_changed();
}

Ref<Texture> Tabs::get_tab_icon(int p_tab) const {
	ERR_FAIL_INDEX_V(p_tab, tabs.size(), Ref<Texture>());
	return tabs[p_tab].icon;
}

void Tabs::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &Tabs::_input_event);
	ObjectTypeDB::bind_method("get_tab_count", &Tabs::get_tab_count);
	ObjectTypeDB::bind_method("set_current_tab", &Tabs::set_current_tab);
	ObjectTypeDB::bind_method("get_current_tab", &Tabs::get_current_tab);
	ObjectTypeDB::bind_method("set_tab_title", &Tabs::set_tab_title);
	ObjectTypeDB::bind_method("get_tab_title", &Tabs::get_tab_title);
	ObjectTypeDB::bind_method("set_tab_icon", &Tabs::set_tab_icon);
	ObjectTypeDB::bind_method("get_tab_icon:Texture", &Tabs::get_tab_icon);
	ObjectTypeDB::bind_method("add_tab", &Tabs::add_tab);
	ObjectTypeDB::bind_method("remove_tab", &Tabs::remove_tab);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("tab_changed", PropertyInfo(Variant::INT, "tab")));
	// The hint range is wider than what the setter accepts: set_current_tab() rejects -1 and any
	// index without a tab, leaving the selection as it was.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "current_tab", PROPERTY_HINT_RANGE, "-1,4096,1", PROPERTY_USAGE_EDITOR), "set_current_tab", "get_current_tab");
}
