/*************************************************************************/
/*  center_container.cpp                                                 */
/*************************************************************************/
// Centring children at their minimum size.
#include "scene/gui/center_container.h"

#include "core/object_type_db.h"

#include <cmath>

// Reports the room the children need and, on each sort notification, places them at their minimum
// size around one point. Both steps measure through _child_minimum_size, so they agree on the
// bounded size. Children overlap rather than queue up, hence the maximum per axis: minimums of
// 40x10 and 20x30 give 40x30.
Size2 CenterContainer::get_minimum_size() const {
	if (use_top_left)
		return Size2();
	Size2 ms;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel() || c->is_hidden())
			continue;
		Size2 minsize = _child_minimum_size(c);
		ms.width = MAX(ms.width, minsize.width);
		ms.height = MAX(ms.height, minsize.height);
	}
	return ms;
}

void CenterContainer::_notification(int p_what) {
	if (p_what != NOTIFICATION_SORT_CHILDREN)
		return;
	Size2 size = get_size();
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel())
			continue;
		Size2 minsize = _child_minimum_size(c);
		// Rounding down keeps whole pixels: a width of 101 with a child of 50 gives 25, and a
		// child of 51 centred on the corner starts at -26.
		Point2 ofs = use_top_left ? Point2(std::floor(-minsize.x * 0.5f), std::floor(-minsize.y * 0.5f)) : Point2(std::floor((size.x - minsize.x) / 2), std::floor((size.y - minsize.y) / 2));
		// The rectangle is exactly the minimum size, so the child's fill flags make no difference
		// here.
		fit_child_in_rect(c, Rect2(ofs, minsize));
	}
}

void CenterContainer::set_use_top_left(bool p_enable) {
	use_top_left = p_enable;
	queue_sort();
}

bool CenterContainer::is_using_top_left() const {
	return use_top_left;
}

void CenterContainer::_bind_methods() {
	ObjectTypeDB::bind_method("set_use_top_left", &CenterContainer::set_use_top_left);
	ObjectTypeDB::bind_method("is_using_top_left", &CenterContainer::is_using_top_left);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "use_top_left"), "set_use_top_left", "is_using_top_left");
}

CenterContainer::CenterContainer() {}
