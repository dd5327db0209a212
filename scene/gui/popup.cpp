/*************************************************************************/
/*  popup.cpp                                                            */
/*************************************************************************/
// The pop-up sequence and the hide report.
#include "scene/gui/popup.h"

#include "core/object_type_db.h"

void Popup::_fix_size() {
	Control *window = get_window();
	ERR_FAIL_COND(!window);
	Point2 pos = get_global_pos();
	Size2 size = get_size();
	Point2 limit = get_viewport_rect().size;
	for (int axis = 0; axis < 2; axis++) {
		float &p = axis == 0 ? pos.x : pos.y;
		float s = axis == 0 ? size.x : size.y;
		float l = axis == 0 ? limit.x : limit.y;
		if (p + s > l)
			p = l - s;
		if (p < 0)
			p = 0;
	}
	if (pos != get_global_pos())
		set_global_pos(pos);
}

void Popup::popup() {
	emit_signal("about_to_show");
	show_modal(exclusive);
	_fix_size();
	Control *focus = find_next_valid_focus();
	if (focus)
		focus->grab_focus();
	_post_popup();
	notification(NOTIFICATION_POST_POPUP);
	popped_up = true;
}

void Popup::_notification(int p_what) {
	if (p_what == NOTIFICATION_VISIBILITY_CHANGED && popped_up && !is_visible()) {
		popped_up = false;
		notification(NOTIFICATION_POPUP_HIDE);
		emit_signal("popup_hide");
	}
}

void Popup::set_exclusive(bool p_exclusive) { exclusive = p_exclusive; }
bool Popup::is_exclusive() const { return exclusive; }

void Popup::_bind_methods() {
	ObjectTypeDB::bind_method("popup", &Popup::popup);
	ObjectTypeDB::bind_method("set_exclusive", &Popup::set_exclusive);
	ObjectTypeDB::bind_method("is_exclusive", &Popup::is_exclusive);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("about_to_show"));
	ObjectTypeDB::add_signal(type, MethodInfo("popup_hide"));
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "popup/exclusive"), "set_exclusive", "is_exclusive");
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_POST_POPUP", NOTIFICATION_POST_POPUP);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_POPUP_HIDE", NOTIFICATION_POPUP_HIDE);
}

Popup::Popup() {
	set_as_toplevel(true);
	hide();
}
