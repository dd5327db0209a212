/*************************************************************************/
/*  menu_button.cpp                                                      */
/*************************************************************************/
// Opening the menu and firing accelerators.
#include "scene/gui/menu_button.h"

#include "core/object_type_db.h"
#include "core/os/keyboard.h"

void MenuButton::pressed() {
	// A handler of "about_to_show" may free the button or the menu.
	CallLock lock(this);
	emit_signal("about_to_show");
	PopupMenu *menu = popup.get();
	if (is_deletion_pending())
		return;
	ERR_FAIL_NULL(menu);
	Size2 size = get_size();
	Point2 gp = get_global_pos();
	menu->set_global_pos(gp + Size2(0, size.height));
	menu->set_size(Size2(size.width, 0));
	menu->set_parent_rect(Rect2(Point2(gp - menu->get_global_pos()), size));
	menu->popup();
	// The menu takes over the press that opened it, so a drag onto an item
	// and a release there chooses it, while a release in place does not.
	menu->call_deferred("grab_click_focus");
	menu->set_invalidate_click_until_motion();
}

void MenuButton::_input_event(InputEvent p_event) {
	BaseButton::_input_event(p_event);
}

void MenuButton::_unhandled_key_input(InputEvent p_event) {
	if (p_event.type != InputEvent::KEY || !p_event.key.pressed)
		return;
	if (!get_parent() || !is_visible() || is_disabled())
		return;
	const InputEventKey &k = p_event.key;
	uint32_t code = k.scancode ? k.scancode : (uint32_t)k.unicode;
	if (k.mod.control)
		code |= KEY_MASK_CTRL;
	if (k.mod.alt)
		code |= KEY_MASK_ALT;
	if (k.mod.meta)
		code |= KEY_MASK_META;
	if (k.mod.shift)
		code |= KEY_MASK_SHIFT;
	// Without its menu (a script freed it) the button has no accelerators.
	PopupMenu *menu = popup.get();
	if (!menu)
		return;
	int item = menu->find_item_by_accelerator(code);
	if (item >= 0 && !menu->is_item_disabled(item))
		menu->activate_item(item);
}

PopupMenu *MenuButton::get_popup() { return popup.get(); }

void MenuButton::_set_items(const Array &p_items) {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL(menu);
	menu->set("items", p_items);
}

Array MenuButton::_get_items() const {
	PopupMenu *menu = popup.get();
	ERR_FAIL_NULL_V(menu, Array());
	return menu->get("items");
}

void MenuButton::_bind_methods() {
	ObjectTypeDB::bind_method("get_popup", &MenuButton::get_popup);
	ObjectTypeDB::bind_method("_unhandled_key_input", &MenuButton::_unhandled_key_input);
	ObjectTypeDB::bind_method("_set_items", &MenuButton::_set_items);
	ObjectTypeDB::bind_method("_get_items", &MenuButton::_get_items);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_items", "_get_items");
	ObjectTypeDB::add_signal(type, MethodInfo("about_to_show"));
}

MenuButton::MenuButton() :
		Button("") {
	set_flat(true);
	set_focus_mode(FOCUS_NONE);
	PopupMenu *menu = memnew(PopupMenu);
	popup = menu;
	menu->hide();
	add_child(menu);
	menu->set_as_toplevel(true);
	set_process_unhandled_key_input(true);
	set_click_on_press(true);
}
