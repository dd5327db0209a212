/*************************************************************************/
/*  option_button.cpp                                                    */
/*************************************************************************/
// Selection, the item list, the stored form, and the arrow.
#include "scene/gui/option_button.h"
#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"

#include <cstdlib>

// Keeps the choice as an index into the popup menu's items and mirrors the chosen item on the
// button face. A press opens the menu; the menu answers with an item ID, _selected turns that into
// an index, and _select stores it, refreshes the face and may emit "item_selected". Item edits are
// passed on to the menu, which holds the texts, icons and IDs. The menu pointer can be null, so it
// is fetched and tested before each use.
Size2 OptionButton::get_minimum_size() const {
	Size2 minsize = Button::get_minimum_size();
	if (has_icon("arrow"))
		minsize.width += widget_texture_size(Control::get_icon("arrow")).width;
	return minsize;
}

void OptionButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || !has_icon("arrow"))
		return;
	Ref<Texture> arrow = Control::get_icon("arrow");
	if (arrow.is_null())
		return;
	Size2 size = get_size();
	// Right-aligned and centred vertically: on a 200 by 30 button a 12 by 16 arrow with an
	// arrow_margin of 4 lands at x 184, y 7.
	Point2 ofs(size.width - arrow->get_width() - get_constant("arrow_margin"), (int)std::abs((size.height - arrow->get_height()) / 2));
	arrow->draw(get_canvas_item(), ofs);
}

void OptionButton::pressed() {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	Size2 size = get_size();
	// Placed before popup(), which shows the menu where it stands and moves it only to keep it
	// inside the viewport. A 120 by 24 button at (100, 40) puts the menu at (100, 64).
	menu->set_global_pos(get_global_pos() + Size2(0, size.height));
	menu->set_size(Size2(size.width, 0));
	menu->popup();
}

// ---- selection ---------------------------------------------------------------------

void OptionButton::_refresh_current() {
	PopupMenu *menu = popup.get();
	if (!menu)
		return;
	// Every item is rewritten, so the previous choice loses its check without being remembered.
	// With current at -1 no index matches and all checks go.
	for (int i = 0; i < menu->get_item_count(); i++)
		menu->set_item_checked(i, i == current);
	if (current < 0) {
		set_text("");
		set_icon(Ref<Texture>());
		return;
	}
	set_text(menu->get_item_text(current));
	set_icon(menu->get_item_icon(current));
}

void OptionButton::_select(int p_idx, bool p_emit) {
	// Named as the member: the reports below quote it.
	PopupMenu *popup = this->popup.get();
	ERR_FAIL_NULL(popup);
	// A negative index or the present choice is dropped without a report, so select() cannot clear
	// the selection and choosing the same item again emits nothing.
	if (p_idx < 0 || p_idx == current)
		return;
	ERR_FAIL_INDEX(p_idx, popup->get_item_count());
	current = p_idx;
	// The index is stored before the refresh and the signal, so a handler calling get_selected()
	// already sees the new value.
	_refresh_current();
	if (p_emit && is_inside_tree())
		emit_signal("item_selected", current);
}

void OptionButton::_selected(int p_id) {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	int selid = -1;
	// The menu reports an ID while the selection is an index. With IDs 7, 3, 9 a report of 9 gives
	// index 2; for a repeated ID the search stops at its first item.
	for (int i = 0; i < menu->get_item_count(); i++) {
		if (menu->get_item_ID(i) == p_id) {
			selid = i;
			break;
		}
	}
	// clang-format off
	ERR_FAIL_COND(selid==-1);
	// clang-format on
	_select(selid, true);
}

void OptionButton::_select_int(int p_idx) {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	// Setter of the "selected" property: an index past the end is ignored here, without the error
	// report _select would give.
	if (p_idx < 0 || p_idx >= menu->get_item_count())
		return;
	_select(p_idx, false);
}

void OptionButton::select(int p_idx) {
	_select(p_idx, false);
}

int OptionButton::get_selected() const { return current; }

int OptionButton::get_selected_ID() const {
	// 0 is returned without a selection and may also be a real ID; get_selected() being -1 tells
	// the two apart.
	return current < 0 ? 0 : get_item_ID(current);
}

Variant OptionButton::get_selected_metadata() const {
	return current < 0 ? Variant() : get_item_metadata(current);
}

// ---- items -------------------------------------------------------------------------

void OptionButton::add_item(const String &p_label, int p_ID) {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	menu->add_check_item(p_label, p_ID);
	// The first entry of an empty list is chosen at once, and silently, since select() passes
	// p_emit as false.
	if (menu->get_item_count() == 1)
		select(0);
}

void OptionButton::add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_ID) {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	menu->add_icon_check_item(p_icon, p_label, p_ID);
	if (menu->get_item_count() == 1)
		select(0);
}

void OptionButton::add_separator() {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	menu->add_separator();
}

void OptionButton::set_item_text(int p_idx, const String &p_text) {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	menu->set_item_text(p_idx, p_text);
	// The refresh reads the text back from the menu, which may store it in another form than
	// p_text.
	if (p_idx == current)
		_refresh_current();
}

void OptionButton::set_item_icon(int p_idx, const Ref<Texture> &p_icon) {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	menu->set_item_icon(p_idx, p_icon);
	if (p_idx == current)
		_refresh_current();
}

void OptionButton::set_item_ID(int p_idx, int p_ID) {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	menu->set_item_ID(p_idx, p_ID);
}

void OptionButton::set_item_metadata(int p_idx, const Variant &p_metadata) {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	menu->set_item_metadata(p_idx, p_metadata);
}

void OptionButton::set_item_disabled(int p_idx, bool p_disabled) {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	menu->set_item_disabled(p_idx, p_disabled);
}

String OptionButton::get_item_text(int p_idx) const {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL_V(menu, String());
	return menu->get_item_text(p_idx);
}

Ref<Texture> OptionButton::get_item_icon(int p_idx) const {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL_V(menu, Ref<Texture>());
	return menu->get_item_icon(p_idx);
}

int OptionButton::get_item_ID(int p_idx) const {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL_V(menu, 0);
	return menu->get_item_ID(p_idx);
}

Variant OptionButton::get_item_metadata(int p_idx) const {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL_V(menu, Variant());
	return menu->get_item_metadata(p_idx);
}

bool OptionButton::is_item_disabled(int p_idx) const {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL_V(menu, false);
	return menu->is_item_disabled(p_idx);
}

int OptionButton::get_item_count() const {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL_V(menu, 0);
	return menu->get_item_count();
}

void OptionButton::remove_item(int p_idx) {
	// Named as the member: the reports below quote it.
	PopupMenu *popup = this->popup.get();
	ERR_FAIL_NULL(popup);
	ERR_FAIL_INDEX(p_idx, popup->get_item_count());
	popup->remove_item(p_idx);
	int count = popup->get_item_count();
	// With current at 2 of four items, removing 0 moves it to 1, so the same item stays chosen;
	// removing 2 keeps the index, which now names the former item 3. With current at 3, removing 3
	// leaves three items and current becomes 2. Removing the only item gives -1. None of these
	// emits "item_selected".
	if (p_idx < current)
		current--;
	if (current >= count)
		current = count - 1;
	_refresh_current();
}

void OptionButton::clear() {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	menu->clear();
	// Reset before the refresh, which would otherwise ask the emptied menu for an item's text.
	current = -1;
	_refresh_current();
}

void OptionButton::get_translatable_strings(List<String> *p_strings) const {
	PopupMenu *menu = popup.get();
	if (!menu)
		return;
	menu->get_translatable_strings(p_strings);
}

// ---- stored form: five values per item ----------------------------------------------

Array OptionButton::_get_items() const {
	// The order of the five values is a format shared with _set_items, which reads them by offset,
	// so both must change together.
	Array items;
	for (int i = 0; i < get_item_count(); i++) {
		items.push_back(get_item_text(i));
		items.push_back(get_item_icon(i));
		items.push_back(is_item_disabled(i));
		items.push_back(get_item_ID(i));
		items.push_back(get_item_metadata(i));
	}
	return items;
}

void OptionButton::_set_items(const Array &p_items) {
	// Tested before clear(), so a malformed array, say of 7 values, leaves the present items
	// alone. An empty array passes and only clears.
	ERR_FAIL_COND(p_items.size() % 5);
	clear();
	for (int i = 0; i < p_items.size(); i += 5) {
		// The count before the add is the new item's index. add_item selects the first one, so
		// set_item_icon then also brings its icon onto the button.
		int idx = get_item_count();
		add_item(p_items[i + 0], p_items[i + 3]);
		set_item_icon(idx, p_items[i + 1]);
		set_item_disabled(idx, p_items[i + 2]);
		set_item_metadata(idx, p_items[i + 4]);
	}
}

void OptionButton::_bind_methods() {
	ObjectTypeDB::bind_method("_selected", &OptionButton::_selected);
	ObjectTypeDB::bind_method("add_item", &OptionButton::add_item, Variant(-1));
	ObjectTypeDB::bind_method("add_icon_item", &OptionButton::add_icon_item);
	ObjectTypeDB::bind_method("set_item_text", &OptionButton::set_item_text);
	ObjectTypeDB::bind_method("set_item_icon", &OptionButton::set_item_icon);
	ObjectTypeDB::bind_method("set_item_disabled", &OptionButton::set_item_disabled);
	ObjectTypeDB::bind_method("set_item_ID", &OptionButton::set_item_ID);
	ObjectTypeDB::bind_method("set_item_metadata", &OptionButton::set_item_metadata);
	ObjectTypeDB::bind_method("get_item_text", &OptionButton::get_item_text);
	ObjectTypeDB::bind_method("get_item_icon:Texture", &OptionButton::get_item_icon);
	ObjectTypeDB::bind_method("get_item_ID", &OptionButton::get_item_ID);
	ObjectTypeDB::bind_method("get_item_metadata", &OptionButton::get_item_metadata);
	ObjectTypeDB::bind_method("is_item_disabled", &OptionButton::is_item_disabled);
	ObjectTypeDB::bind_method("get_item_count", &OptionButton::get_item_count);
	ObjectTypeDB::bind_method("add_separator", &OptionButton::add_separator);
	ObjectTypeDB::bind_method("clear", &OptionButton::clear);
	ObjectTypeDB::bind_method("select", &OptionButton::select);
	ObjectTypeDB::bind_method("get_selected", &OptionButton::get_selected);
	ObjectTypeDB::bind_method("get_selected_ID", &OptionButton::get_selected_ID);
	ObjectTypeDB::bind_method("get_selected_metadata", &OptionButton::get_selected_metadata);
	ObjectTypeDB::bind_method("remove_item", &OptionButton::remove_item);
	ObjectTypeDB::bind_method("_select_int", &OptionButton::_select_int);
	ObjectTypeDB::bind_method("_set_items", &OptionButton::_set_items);
	ObjectTypeDB::bind_method("_get_items", &OptionButton::_get_items);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "selected"), "_select_int", "get_selected");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_items", "_get_items");
	ObjectTypeDB::add_signal(type, MethodInfo("item_selected", PropertyInfo(Variant::INT, "ID")));
}

OptionButton::OptionButton() :
		Button("") {
	PopupMenu *menu = memnew(PopupMenu);
	popup = menu;
	menu->hide();
	menu->set_as_toplevel(true);
	add_child(menu);
	// The connection names its method by string: renaming _selected means changing this and its
	// bind_method entry too.
	menu->connect("item_pressed", this, "_selected");
	set_text_align(ALIGN_LEFT);
}
