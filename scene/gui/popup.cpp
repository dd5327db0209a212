/*************************************************************************/
/*  popup.cpp                                                            */
/*************************************************************************/
// The pop-up sequence, the centred variants and the hide report.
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

// A handler of "about_to_show" or "popup_hide" (run by the hide inside
// show_modal) may free the popup or its owner. The operations hold a call
// lock, so such a deletion waits for them, and each step after an emission
// first checks that none was asked for.
bool Popup::_about_to_show() {
	emit_signal("about_to_show");
	return !is_deletion_pending();
}

void Popup::_show_popped() {
	show_modal(exclusive);
	if (is_deletion_pending())
		return;
	// Refused by show_modal (outside the tree, no window): no pop-up
	// happened, so none may be reported hidden later.
	if (!is_inside_tree() || is_hidden())
		return;
	_fix_size();
	Control *focus = find_next_valid_focus();
	if (focus)
		focus->grab_focus();
	_post_popup();
	notification(NOTIFICATION_POST_POPUP);
	popped_up = true;
}

Size2 Popup::_reference_area() const {
	Control *window = get_window();
	if (window == this)
		return get_parent_area_size();
	return window->get_size();
}

void Popup::_popup_at(const Rect2 &p_rect) {
	set_pos(p_rect.pos);
	set_size(p_rect.size);
	_show_popped();
}

void Popup::popup() {
	CallLock lock(this);
	if (!_about_to_show())
		return;
	_show_popped();
}

// The two centred variants differ only in the size: given (zero: the
// current one, read after "about_to_show") or a share of the area.
void Popup::_popup_centered(const Size2 &p_size, bool p_by_ratio, float p_ratio) {
	Control *window = get_window();
	ERR_FAIL_COND(!window);
	CallLock lock(this);
	if (!_about_to_show())
		return;
	Size2 area = _reference_area();
	Size2 size = p_by_ratio ? (area * p_ratio).floor() : (p_size == Size2() ? get_size() : p_size);
	_popup_at(Rect2(((area - size) / 2).floor(), size));
}

void Popup::popup_centered(const Size2 &p_size) {
	_popup_centered(p_size, false, 0);
}

void Popup::popup_centered_ratio(float p_ratio) {
	_popup_centered(Size2(), true, p_ratio);
}

void Popup::popup_centered_minsize(const Size2 &p_minsize) {
	Size2 total = p_minsize;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_hidden())
			continue;
		Size2 m = c->get_combined_minimum_size();
		for (int axis = 0; axis < 2; axis++) {
			const Margin begin = axis == 0 ? MARGIN_LEFT : MARGIN_TOP;
			const Margin end = axis == 0 ? MARGIN_RIGHT : MARGIN_BOTTOM;
			float &v = axis == 0 ? m.x : m.y;
			if (c->get_anchor(begin) == ANCHOR_BEGIN)
				v += c->get_margin(begin);
			if (c->get_anchor(end) == ANCHOR_END)
				v += c->get_margin(end);
		}
		total.x = MAX(total.x, m.x);
		total.y = MAX(total.y, m.y);
	}
	popup_centered(total);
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
	ObjectTypeDB::bind_method("popup_centered", &Popup::popup_centered, Variant(Size2()));
	ObjectTypeDB::bind_method("popup_centered_ratio", &Popup::popup_centered_ratio, Variant(0.75));
	ObjectTypeDB::bind_method("popup_centered_minsize", &Popup::popup_centered_minsize, Variant(Size2()));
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
