/*************************************************************************/
/*  y_sort.cpp                                                           */
/*************************************************************************/
// The flag lives on the server item from construction on; see y_sort.h.
#include "scene/2d/y_sort.h"

#include "core/object_type_db.h"

void YSort::set_sort_enabled(bool p_enabled) {
	sort_enabled = p_enabled;
	VisualServer::get_singleton()->canvas_item_set_sort_children_by_y(get_canvas_item(), sort_enabled);
}

bool YSort::is_sort_enabled() const {
	return sort_enabled;
}

void YSort::_bind_methods() {
	ObjectTypeDB::bind_method("set_sort_enabled", &YSort::set_sort_enabled);
	ObjectTypeDB::bind_method("is_sort_enabled", &YSort::is_sort_enabled);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "sort/enabled"), "set_sort_enabled", "is_sort_enabled");
}

YSort::YSort() {
	// A new server item does not sort, unlike a new YSort.
	set_sort_enabled(true);
}
