/*************************************************************************/
/*  popup_menu.cpp                                                       */
/*************************************************************************/
// Items, stored form, layout, drawing and input of the popup menu.
#include "scene/gui/popup_menu.h"
#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"
#include "core/os/keyboard.h"

// ---- items -----------------------------------------------------------------------

void PopupMenu::_add(const Item &p_item, int p_ID) {
	Item item = p_item;
	// A given ID is taken as it is and leaves idcount alone; a negative one asks for the next
	// automatic number. After a clear() three adds without an ID get 0, 1 and 2.
	if (p_ID >= 0) {
		item.ID = p_ID;
	} else {
		item.ID = idcount++;
	}
	items.push_back(item);
	update();
}

void PopupMenu::add_item(const String &p_label, int p_ID, uint32_t p_accel) {
	Item item;
	item.text = XL_MESSAGE(p_label);
	item.accel = p_accel;
	_add(item, p_ID);
}

void PopupMenu::add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_ID, uint32_t p_accel) {
	Item item;
	item.icon = p_icon;
	item.text = p_label;
	item.accel = p_accel;
	_add(item, p_ID);
}

void PopupMenu::add_check_item(const String &p_label, int p_ID, uint32_t p_accel) {
	Item item;
	item.text = XL_MESSAGE(p_label);
	item.accel = p_accel;
	item.checkable = true;
	_add(item, p_ID);
}

void PopupMenu::add_icon_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_ID, uint32_t p_accel) {
	Item item;
	item.icon = p_icon;
	item.text = XL_MESSAGE(p_label);
	item.accel = p_accel;
	item.checkable = true;
	_add(item, p_ID);
}

void PopupMenu::add_submenu_item(const String &p_label, const String &p_submenu, int p_ID) {
	Item item;
	item.text = XL_MESSAGE(p_label);
	// Only the node path is kept. _activate_submenu looks it up from this menu when the item is
	// opened, so the node may be added after the item.
	item.submenu = p_submenu;
	_add(item, p_ID);
}

void PopupMenu::add_separator() {
	Item item;
	item.separator = true;
	// Pushed directly and not through _add, which would replace the -1 with an automatic ID and
	// use up a number.
	item.ID = -1;
	items.push_back(item);
	update();
}

// One checked setter per field; every one redraws.
#define POPUP_MENU_SETTER(m_name, m_type, m_field, m_value) \
	void PopupMenu::m_name(int p_idx, m_type p_value) {     \
		ERR_FAIL_INDEX(p_idx, items.size());                \
		items[p_idx].m_field = m_value;                     \
		update();                                           \
	}

// The text goes through XL_MESSAGE as in add_item, so get_item_text returns the converted text. In
// all these setters a bad index is reported and changes nothing.
POPUP_MENU_SETTER(set_item_text, const String &, text, XL_MESSAGE(p_value))
POPUP_MENU_SETTER(set_item_icon, const Ref<Texture> &, icon, p_value)
POPUP_MENU_SETTER(set_item_checked, bool, checked, p_value)
POPUP_MENU_SETTER(set_item_ID, int, ID, p_value)
POPUP_MENU_SETTER(set_item_accelerator, uint32_t, accel, p_value)
POPUP_MENU_SETTER(set_item_metadata, const Variant &, metadata, p_value)
POPUP_MENU_SETTER(set_item_disabled, bool, disabled, p_value)
POPUP_MENU_SETTER(set_item_submenu, const String &, submenu, p_value)
POPUP_MENU_SETTER(set_item_as_separator, bool, separator, p_value)
POPUP_MENU_SETTER(set_item_as_checkable, bool, checkable, p_value)
POPUP_MENU_SETTER(set_item_tooltip, const String &, tooltip, p_value)
#undef POPUP_MENU_SETTER

#define POPUP_MENU_GETTER(m_name, m_type, m_field, m_neutral) \
	m_type PopupMenu::m_name(int p_idx) const {               \
		ERR_FAIL_INDEX_V(p_idx, items.size(), m_neutral);     \
		return items[p_idx].m_field;                          \
	}

POPUP_MENU_GETTER(get_item_text, String, text, "")
POPUP_MENU_GETTER(get_item_icon, Ref<Texture>, icon, Ref<Texture>())
POPUP_MENU_GETTER(is_item_checked, bool, checked, false)
POPUP_MENU_GETTER(get_item_ID, int, ID, 0)
POPUP_MENU_GETTER(get_item_accelerator, uint32_t, accel, 0)
POPUP_MENU_GETTER(get_item_metadata, Variant, metadata, Variant())
POPUP_MENU_GETTER(is_item_disabled, bool, disabled, false)
POPUP_MENU_GETTER(get_item_submenu, String, submenu, "")
POPUP_MENU_GETTER(is_item_separator, bool, separator, false)
POPUP_MENU_GETTER(is_item_checkable, bool, checkable, false)
POPUP_MENU_GETTER(get_item_tooltip, String, tooltip, "")
#undef POPUP_MENU_GETTER

int PopupMenu::get_item_index(int p_ID) const {
	// IDs are not kept unique, so the lowest index with this ID is returned, or -1 if there is
	// none.
	for (int i = 0; i < items.size(); i++)
		if (items[i].ID == p_ID)
			return i;
	return -1;
}

int PopupMenu::get_item_count() const { return items.size(); }

// Indices kept across a removal would name another item, or none: a
// rebuilt, shorter menu would read past its end on Up, open the submenu of
// a removed item from the timer, or choose whatever item moved up.
void PopupMenu::_forget_hover() {
	mouse_over = -1;
	submenu_over = -1;
	// A running timer has to stop here: with both indices at -1 _submenu_timeout would find them
	// equal and ask for the submenu of item -1.
	Timer *timer = submenu_timer.get();
	if (timer)
		timer->stop();
}

void PopupMenu::remove_item(int p_idx) {
	// The item list refuses a bad index itself, with its own report.
	const int count = items.size();
	items.remove(p_idx);
	// An unchanged count means the removal was refused, and the hover indices still name the right
	// items.
	if (items.size() == count)
		return;
	_forget_hover();
	update();
}

void PopupMenu::clear() {
	items.clear();
	_forget_hover();
	update();
	// Automatic numbering starts again, so a menu rebuilt by the same calls gets the same IDs each
	// time.
	idcount = 0;
}

String PopupMenu::get_tooltip(const Point2 &p_pos) const {
	// Looked up by position and not from mouse_over, so disabled items and separators, which
	// pointer motion never highlights, can show a tooltip too.
	int over = _get_mouse_over(p_pos);
	if (over < 0)
		return "";
	return items[over].tooltip;
}

void PopupMenu::get_translatable_strings(List<String> *p_strings) const {
	for (int i = 0; i < items.size(); i++)
		if (items[i].text != "")
			p_strings->push_back(items[i].text);
}

// ---- stored form: ten values per item ---------------------------------------------

Array PopupMenu::_get_items() const {
	Array a;
	for (int i = 0; i < items.size(); i++) {
		// The order of these ten values is a format: _set_items reads each by its offset. A value
		// added or moved here must be changed there as well, together with the step of 10, and
		// arrays stored earlier would no longer fit.
		const Item &it = items[i];
		a.push_back(it.text);
		a.push_back(it.icon);
		a.push_back(it.checkable);
		a.push_back(it.checked);
		a.push_back(it.disabled);
		a.push_back(it.ID);
		a.push_back(it.accel);
		a.push_back(it.metadata);
		a.push_back(it.submenu);
		a.push_back(it.separator);
	}
	return a;
}

void PopupMenu::_set_items(const Array &p_items) {
	// Tested before clear(), so an array of, say, 25 values is refused and the present items stay.
	// An empty array passes and leaves an empty menu.
	ERR_FAIL_COND(p_items.size() % 10);
	clear();
	for (int i = 0; i < p_items.size(); i += 10) {
		// The size before the add is the index of the new item, which the setters below then fill
		// in.
		int idx = items.size();
		add_item(p_items[i + 0], p_items[i + 5], 0);
		set_item_icon(idx, p_items[i + 1]);
		set_item_as_checkable(idx, p_items[i + 2]);
		set_item_checked(idx, p_items[i + 3]);
		set_item_disabled(idx, p_items[i + 4]);
		// Not a repeat of the add: a stored ID of -1, as separators have, was turned into an
		// automatic number by add_item and is put back here.
		set_item_ID(idx, p_items[i + 5]);
		set_item_metadata(idx, p_items[i + 7]);
		set_item_as_separator(idx, p_items[i + 9]);
		set_item_accelerator(idx, (int)p_items[i + 6]);
		set_item_submenu(idx, p_items[i + 8]);
	}
}

// ---- layout ------------------------------------------------------------------------

String PopupMenu::_get_accel_text(uint32_t p_accel) const {
	return keycode_get_string(p_accel);
}

float PopupMenu::_item_height(const Item &p_item, float p_font_h) const {
	// Height of a row without the separation above it. Drawing and _get_mouse_over both use it, so
	// the row under the pointer is the row seen; get_minimum_size writes the same rule out itself
	// and has to follow any change.
	return p_item.icon.is_valid() ? MAX(p_item.icon->get_height(), p_font_h) : p_font_h;
}

Size2 PopupMenu::get_minimum_size() const {
	int hsep = get_constant("hseparation");
	int vsep = get_constant("vseparation");
	// The size starts from the box's margins. Rows add up in height, while the width is the widest
	// label part plus the widest accelerator part, even if they belong to different rows. With a
	// separation of 4, a label of 40 with an accelerator of 30 and a label of 70 without one need
	// 70 + 38 = 108.
	Size2 minsize = get_stylebox("panel")->get_minimum_size();
	Ref<Font> font = get_font("font");
	int font_h = (int)widget_font_height(font);
	int check_w = (int)widget_texture_size(get_icon("checked")).width;
	float max_w = 0;
	int accel_max_w = 0;
	for (int i = 0; i < items.size(); i++) {
		const Item &it = items[i];
		float w = 0;
		float h = font_h;
		if (it.icon.is_valid()) {
			h = MAX(it.icon->get_height(), font_h);
			w += it.icon->get_width() + hsep;
		}
		if (it.checkable)
			w += check_w + hsep;
		w += widget_string_size(font, it.text).width;
		// The separation lies between rows only: three rows of 14 with a separation of 4 take 14 +
		// 18 + 18 = 50.
		if (i > 0)
			h += vsep;
		if (it.accel) {
			int accel_w = (int)(hsep * 2 + widget_string_size(font, _get_accel_text(it.accel)).width);
			accel_max_w = MAX(accel_w, accel_max_w);
		}
		minsize.height += h;
		max_w = MAX(max_w, w);
	}
	minsize.width += max_w + accel_max_w;
	return minsize;
}

int PopupMenu::_get_mouse_over(const Point2 &p_pos) const {
	if (p_pos.x < 0 || p_pos.x >= get_size().width)
		return -1;
	Ref<StyleBox> style = get_stylebox("panel");
	float font_h = widget_font_height(get_font("font"));
	int vsep = get_constant("vseparation");
	// Walks down the rows as the drawing does and returns the first whose bottom edge is below the
	// point. With a top margin of 5, rows of 14 and a separation of 4 the bottoms are at 19 and
	// 37, so y 20, in the gap, belongs to item 1. Points in the top margin or below the last row
	// give -1. Separators and disabled items are returned too; callers filter them.
	float y = style->get_margin(MARGIN_TOP);
	if (y > p_pos.y)
		return -1;
	for (int i = 0; i < items.size(); i++) {
		if (i > 0)
			y += vsep;
		y += _item_height(items[i], font_h);
		if (y > p_pos.y)
			return i;
	}
	return -1;
}

bool PopupMenu::has_point(const Point2 &p_point) const {
	// The menu claims points outside its own rectangle as well. _motion depends on this to notice
	// the pointer over an autohide area and close the menu.
	if (parent_rect.has_point(p_point))
		return true;
	for (const List<Rect2>::Element *E = autohide_areas.front(); E; E = E->next())
		if (E->get().has_point(p_point))
			return true;
	return Control::has_point(p_point);
}

void PopupMenu::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_MOUSE_ENTER:
			// Key input goes to the focused control, so entering the menu with the pointer makes
			// the arrow keys and Return work on it.
			grab_focus();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			if (mouse_over >= 0) {
				// This also holds back a waiting submenu: when the timer fires, mouse_over no
				// longer equals submenu_over and nothing opens.
				mouse_over = -1;
				update();
			}
			break;
		case NOTIFICATION_DRAW: {
			RID ci = get_canvas_item();
			Size2 size = get_size();
			Ref<StyleBox> style = get_stylebox("panel");
			Ref<StyleBox> hover = get_stylebox("hover");
			Ref<StyleBox> separator = get_stylebox("separator");
			Ref<Font> font = get_font("font");
			Ref<Texture> check = get_icon("checked");
			Ref<Texture> uncheck = get_icon("unchecked");
			Ref<Texture> submenu = get_icon("submenu");
			Color font_color = get_color("font_color");
			Color font_color_disabled = get_color("font_color_disabled");
			Color font_color_accel = get_color("font_color_accel");
			Color font_color_hover = get_color("font_color_hover");
			float font_h = widget_font_height(font);
			int hsep = get_constant("hseparation");
			int vsep = get_constant("vseparation");

			style->draw(ci, Rect2(Point2(), size));
			Point2 ofs = style->get_offset();
			for (int i = 0; i < items.size(); i++) {
				// Not const, because drawing records the row's position in _ofs_cache below.
				Item &it = items[i];
				if (i > 0)
					ofs.y += vsep;
				Point2 item_ofs = ofs;
				float h = _item_height(it, font_h);
				// The highlight reaches one separation beyond the row on every side. A row at (5,
				// 5), 100 wide and 14 high, with both separations at 4, gets a box at (1, 1) of
				// 108 by 22.
				if (i == mouse_over)
					hover->draw(ci, Rect2(ofs + Point2(-hsep, -vsep), Size2(size.width - style->get_minimum_size().width + hsep * 2, h + vsep * 2)));
				if (it.separator) {
					int sep_h = (int)(separator->get_center_size().height + separator->get_minimum_size().height);
					separator->draw(ci, Rect2(ofs + Point2(0, Math::floor((h - sep_h) / 2)), Size2(size.width - style->get_minimum_size().width, sep_h)));
				}
				if (it.checkable) {
					Size2 cs = widget_texture_size(check);
					widget_draw_texture(it.checked ? check : uncheck, ci, item_ofs + Point2(0, Math::floor((h - cs.height) / 2)));
					item_ofs.x += cs.width + hsep;
				}
				if (it.icon.is_valid()) {
					it.icon->draw(ci, item_ofs + Point2(0, Math::floor((h - it.icon->get_height()) / 2)));
					item_ofs.x += it.icon->get_width() + hsep;
				}
				if (it.submenu != "") {
					Size2 ss = widget_texture_size(submenu);
					widget_draw_texture(submenu, ci, Point2(size.width - style->get_margin(MARGIN_RIGHT) - ss.width, item_ofs.y + Math::floor(h - ss.height) / 2));
				}
				// Text is drawn from its baseline, so the ascent is added here. It must come after
				// the check mark, the icon and the submenu arrow, which are placed from the top of
				// the row.
				item_ofs.y += widget_font_ascent(font);
				if (!it.separator)
					widget_draw_string(font, ci, item_ofs + Point2(0, Math::floor((h - font_h) / 2)), it.text, it.disabled ? font_color_disabled : (i == mouse_over ? font_color_hover : font_color));
				if (it.accel) {
					String text = _get_accel_text(it.accel);
					// Aligned to the right margin: in a menu 200 wide with a right margin of 5, a
					// text 30 wide starts at x 165.
					float x = size.width - style->get_margin(MARGIN_RIGHT) - widget_string_size(font, text).width;
					widget_draw_string(font, ci, Point2(x, item_ofs.y + Math::floor((h - font_h) / 2)), text, i == mouse_over ? font_color_hover : font_color_accel);
				}
				// Top of the row in menu coordinates, which _activate_submenu uses to place the
				// submenu and its autohide areas. It is written only by drawing, so it is as
				// recent as the last draw.
				it._ofs_cache = (int)ofs.y;
				ofs.y += h;
			}
		} break;
		default:
			break;
	}
}

// ---- input and activation ---------------------------------------------------------------

void PopupMenu::_motion(const Point2 &p_pos, const Vector2 &p_relative) {
	// After opening, the first release stays disarmed until the pointer is more than 4 away from
	// where it began. Steps are added as vectors, so trembling back and forth cancels out: (3, 0)
	// and (0, 2) give about 3.6 and do not count yet, a further (2, 0) gives about 5.4 and does.
	if (invalidated_click) {
		moved += p_relative;
		if (moved.length() > 4)
			invalidated_click = false;
	}
	for (const List<Rect2>::Element *E = autohide_areas.front(); E; E = E->next()) {
		// The menu's own rectangle wins where it overlaps an area. The hide is deferred so that it
		// runs after this input event has been handled.
		if (!Rect2(Point2(), get_size()).has_point(p_pos) && E->get().has_point(p_pos)) {
			call_deferred("hide");
			return;
		}
	}
	int over = _get_mouse_over(p_pos);
	// Over a gap in the choices, such as a separator or a disabled item, the last highlight stays.
	if (over < 0 || items[over].separator || items[over].disabled || items[over].ID < 0)
		return;
	if (over != mouse_over) {
		// Left before the timer fired: coming back must start it again.
		if (submenu_over >= 0 && over != submenu_over) {
			submenu_over = -1;
			Timer *timer = submenu_timer.get();
			if (timer)
				timer->stop();
		}
		mouse_over = over;
		update();
	}
	// Comparing with submenu_over starts the timer once per visit; otherwise every small movement
	// over the item would start the wait again.
	if (items[over].submenu != "" && over != submenu_over) {
		submenu_over = over;
		Timer *timer = submenu_timer.get();
		if (timer)
			timer->start();
	}
}

// A tall menu moves by three rows per wheel step while it sticks out on
// that side; the highlight follows the item now under the pointer.
void PopupMenu::_scroll(int p_dir, const Point2 &p_at) {
	float top = get_global_pos().y;
	// Wheel up works only while the top is above the viewport, wheel down only while the bottom is
	// below it.
	if (p_dir < 0 ? top >= 0 : top + get_size().height <= get_viewport_rect().size.height)
		return;
	// Three text rows with their separations: a font height of 14 and a separation of 4 give a
	// step of 54. Icon heights are not counted.
	int s = (int)((widget_font_height(get_font("font")) + get_constant("vseparation")) * 3);
	Point2 pos = get_pos();
	pos.y += p_dir < 0 ? s : -s;
	set_pos(pos);
	// The pointer stayed still while the menu moved, so its position inside the menu shifts the
	// other way: after a move down by 54, a local y of 60 becomes 6. The zero movement keeps
	// scrolling from arming the first click.
	_motion(Point2(p_at.x, p_at.y + (p_dir < 0 ? -s : s)), Vector2());
}

void PopupMenu::_input_event(const InputEvent &p_event) {
	switch (p_event.type) {
		case InputEvent::KEY: {
			if (!p_event.key.pressed)
				break;
			uint32_t code = p_event.key.scancode;
			if (code == KEY_RETURN || code == KEY_ENTER) {
				// Refused as a click refuses it.
				if (mouse_over >= 0 && mouse_over < items.size() && !items[mouse_over].separator && !items[mouse_over].disabled)
					activate_item(mouse_over);
			} else if (code == KEY_UP || code == KEY_DOWN) {
				if (code == KEY_UP && mouse_over < 0)
					break;
				int dir = code == KEY_UP ? -1 : 1;
				// Steps over separators and disabled items and does not wrap; if none is left in
				// that direction, the highlight stays. Without a highlight Down starts at -1 + 1 =
				// 0, the first item.
				for (int i = mouse_over + dir; i >= 0 && i < items.size(); i += dir) {
					if (!items[i].separator && !items[i].disabled) {
						mouse_over = i;
						update();
						break;
					}
				}
			}
		} break;
		case InputEvent::MOUSE_BUTTON: {
			const InputEventMouseButton &b = p_event.mouse_button;
			// Everything below acts on the release, the wheel included. This is what lets one drag
			// open the menu and choose an item.
			if (b.pressed)
				break;
			if (b.button_index == BUTTON_WHEEL_UP || b.button_index == BUTTON_WHEEL_DOWN) {
				_scroll(b.button_index == BUTTON_WHEEL_UP ? -1 : 1, Point2(b.x, b.y));
				break;
			}
			if (b.button_index != BUTTON_LEFT)
				break;
			int over = _get_mouse_over(Point2(b.x, b.y));
			// The release of the press that opened the menu is swallowed once, unless enough
			// motion came first. Clearing the flag lets the next click through.
			if (invalidated_click) {
				invalidated_click = false;
				break;
			}
			if (over < 0 || items[over].separator || items[over].disabled)
				break;
			// A click opens the submenu without waiting for the timer. It emits no "item_pressed",
			// and this menu stays open.
			if (items[over].submenu != "")
				_activate_submenu(over);
			else
				activate_item(over);
		} break;
		case InputEvent::MOUSE_MOTION: {
			const InputEventMouseMotion &m = p_event.mouse_motion;
			_motion(Point2(m.x, m.y), Vector2(m.relative_x, m.relative_y));
		} break;
		default:
			break;
	}
}

void PopupMenu::_submenu_timeout() {
	// Opens only if the highlight is still on the item the timer was started for. The reset
	// afterwards lets later motion over that item start the timer again.
	if (mouse_over == submenu_over) {
		_activate_submenu(mouse_over);
		submenu_over = -1;
	}
}

void PopupMenu::_activate_submenu(int p_over) {
	ERR_FAIL_INDEX(p_over, items.size());
	Node *n = get_node(items[p_over].submenu);
	ERR_FAIL_COND(!n);
	Popup *pm = Object::cast_to<Popup>(n);
	ERR_FAIL_COND(!pm);
	// A submenu already open is left as it is, since both the timer and a click can lead here.
	if (pm->is_visible())
		return;
	Point2 p = get_global_pos();
	// Right of this menu, with the first rows level if both use the same box. For a menu at (100,
	// 50), 120 wide, an item cached at 41 and a top offset of 5 give (220, 86); the submenu's own
	// offset of 5 then puts its first row at 91, which is 50 + 41.
	pm->set_pos(p + Point2(get_size().width, items[p_over]._ofs_cache - get_stylebox("panel")->get_offset().y));
	// Taken before popup(), whose handlers may delete this menu; afterwards the ID shows whether
	// it still exists before any member is read.
	const ObjectID id = get_instance_ID();
	pm->popup();
	PopupMenu *sub = Object::cast_to<PopupMenu>(pm);
	// The submenu's handlers may have freed it, or this menu.
	if (!sub || ObjectDB::get_instance(id) != this || !sub->is_visible() || p_over >= items.size())
		return;
	// This menu's rectangle in the submenu's coordinates. The submenu's position is read again
	// because popup() may have shifted it into the viewport. Unshifted, the example above gives
	// (-120, -36).
	Rect2 r(p - sub->get_global_pos(), get_size());
	// Areas left from an earlier opening would otherwise pile up and describe old positions.
	sub->clear_autohide_areas();
	// Two areas cover this menu above and below the opened item, leaving its own row free so the
	// pointer can rest there. With the item cached at 41, the next at 59 and a height of 78, the
	// first area is 41 high and the second starts at 59 with a height of 19. The last item has no
	// second area.
	sub->add_autohide_area(Rect2(r.pos.x, r.pos.y, r.size.x, items[p_over]._ofs_cache));
	if (p_over < items.size() - 1) {
		int from = items[p_over + 1]._ofs_cache;
		sub->add_autohide_area(Rect2(r.pos.x, r.pos.y + from, r.size.x, r.size.y - from));
	}
}

void PopupMenu::activate_item(int p_item) {
	// A disabled item is not refused here; the callers test for that before they call.
	ERR_FAIL_INDEX(p_item, items.size());
	ERR_FAIL_COND(items[p_item].separator);
	// A handler may free the menu (or its owner): hide only what is left.
	CallLock lock(this);
	// Listeners get the item's ID, not its index. The menu hides only after they have run.
	emit_signal("item_pressed", items[p_item].ID);
	if (!is_deletion_pending())
		hide();
}

int PopupMenu::find_item_by_accelerator(uint32_t p_accel) const {
	// The whole code has to match, modifier bits included, and the first match wins. Disabled
	// items are found too, so the caller has to check.
	for (int i = 0; i < items.size(); i++)
		if (items[i].accel == p_accel)
			return i;
	return -1;
}

// In this menu's own coordinates, like the autohide areas: a button of 120 by 24 directly above
// the menu is the rectangle at (0, -24).
void PopupMenu::set_parent_rect(const Rect2 &p_rect) { parent_rect = p_rect; }
void PopupMenu::add_autohide_area(const Rect2 &p_area) { autohide_areas.push_back(p_area); }
void PopupMenu::clear_autohide_areas() { autohide_areas.clear(); }

void PopupMenu::set_invalidate_click_until_motion() {
	// Motion from an earlier opening must not count towards the distance that arms the click.
	moved = Vector2();
	invalidated_click = true;
}

void PopupMenu::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &PopupMenu::_input_event);
	// The defaults are the ID -1, for an automatic number, and the accelerator 0, for none.
	ObjectTypeDB::bind_method("add_icon_item", &PopupMenu::add_icon_item, Variant(-1), Variant(0));
	ObjectTypeDB::bind_method("add_item", &PopupMenu::add_item, Variant(-1), Variant(0));
	ObjectTypeDB::bind_method("add_icon_check_item", &PopupMenu::add_icon_check_item, Variant(-1), Variant(0));
	ObjectTypeDB::bind_method("add_check_item", &PopupMenu::add_check_item, Variant(-1), Variant(0));
	ObjectTypeDB::bind_method("add_submenu_item", &PopupMenu::add_submenu_item, Variant(-1));
	ObjectTypeDB::bind_method("set_item_text", &PopupMenu::set_item_text);
	ObjectTypeDB::bind_method("set_item_icon", &PopupMenu::set_item_icon);
	ObjectTypeDB::bind_method("set_item_accelerator", &PopupMenu::set_item_accelerator);
	ObjectTypeDB::bind_method("set_item_metadata", &PopupMenu::set_item_metadata);
	ObjectTypeDB::bind_method("set_item_checked", &PopupMenu::set_item_checked);
	ObjectTypeDB::bind_method("set_item_disabled", &PopupMenu::set_item_disabled);
	ObjectTypeDB::bind_method("set_item_submenu", &PopupMenu::set_item_submenu);
	ObjectTypeDB::bind_method("set_item_as_separator", &PopupMenu::set_item_as_separator);
	ObjectTypeDB::bind_method("set_item_as_checkable", &PopupMenu::set_item_as_checkable);
	ObjectTypeDB::bind_method("set_item_ID", &PopupMenu::set_item_ID);
	ObjectTypeDB::bind_method("get_item_text", &PopupMenu::get_item_text);
	ObjectTypeDB::bind_method("get_item_icon", &PopupMenu::get_item_icon);
	ObjectTypeDB::bind_method("get_item_metadata", &PopupMenu::get_item_metadata);
	ObjectTypeDB::bind_method("get_item_accelerator", &PopupMenu::get_item_accelerator);
	ObjectTypeDB::bind_method("get_item_submenu", &PopupMenu::get_item_submenu);
	ObjectTypeDB::bind_method("is_item_separator", &PopupMenu::is_item_separator);
	ObjectTypeDB::bind_method("is_item_checkable", &PopupMenu::is_item_checkable);
	ObjectTypeDB::bind_method("is_item_checked", &PopupMenu::is_item_checked);
	ObjectTypeDB::bind_method("is_item_disabled", &PopupMenu::is_item_disabled);
	ObjectTypeDB::bind_method("get_item_ID", &PopupMenu::get_item_ID);
	ObjectTypeDB::bind_method("get_item_index", &PopupMenu::get_item_index);
	ObjectTypeDB::bind_method("get_item_count", &PopupMenu::get_item_count);
	ObjectTypeDB::bind_method("add_separator", &PopupMenu::add_separator);
	ObjectTypeDB::bind_method("remove_item", &PopupMenu::remove_item);
	ObjectTypeDB::bind_method("clear", &PopupMenu::clear);
	ObjectTypeDB::bind_method("_set_items", &PopupMenu::_set_items);
	ObjectTypeDB::bind_method("_get_items", &PopupMenu::_get_items);
	// The timer finds its handler by this name, so it must stay the same as in the constructor's
	// connect().
	ObjectTypeDB::bind_method("_submenu_timeout", &PopupMenu::_submenu_timeout);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_items", "_get_items");
	ObjectTypeDB::add_signal(type, MethodInfo("item_pressed", PropertyInfo(Variant::INT, "ID")));
}

PopupMenu::PopupMenu() {
	set_focus_mode(FOCUS_ALL);
	Timer *timer = memnew(Timer);
	submenu_timer = timer;
	timer->set_wait_time(0.3);
	// One timeout per start; a repeating timer would keep calling _submenu_timeout after the
	// pointer has come to rest.
	timer->set_one_shot(true);
	timer->connect("timeout", this, "_submenu_timeout");
	add_child(timer);
}
