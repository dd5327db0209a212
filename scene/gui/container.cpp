/*************************************************************************/
/*  container.cpp                                                        */
/*************************************************************************/
// Deferred sorting of a container's children and placing one child.
#include "scene/gui/container.h"

#include "core/message_queue.h"
#include "core/object_type_db.h"

#include <cmath>

// Watches the Control children for changes that affect layout and answers with one deferred sort.
// The signals connected on adding lead to queue_sort, which puts a single _sort_children call in
// the message queue; that call notifies the container, whose subclass places the children through
// fit_child_in_rect. The flag pending_sort joins requests made in between into one pass.
void Container::add_child_notify(Node *p_child) {
	Control *control = Object::cast_to<Control>(p_child);
	if (!control)
		return;
	control->connect("size_flags_changed", this, "queue_sort");
	control->connect("minimum_size_changed", this, "_child_minsize_changed");
	control->connect("visibility_changed", this, "_child_minsize_changed");
	queue_sort();
}

// Must mirror add_child_notify signal for signal, or a removed child would keep triggering sorts
// here.
void Container::remove_child_notify(Node *p_child) {
	Control *control = Object::cast_to<Control>(p_child);
	if (!control)
		return;
	control->disconnect("size_flags_changed", this, "queue_sort");
	control->disconnect("minimum_size_changed", this, "_child_minsize_changed");
	control->disconnect("visibility_changed", this, "_child_minsize_changed");
	queue_sort();
}

Size2 Container::_child_minimum_size(const Control *p_child) {
	const float limit = 1 << 20;
	Size2 ms = p_child->get_combined_minimum_size();
	// Keeps unusable sizes out of the layout arithmetic: infinity and NaN become 0, and finite
	// values are held within 1048576 either way.
	for (int i = 0; i < 2; i++)
		ms[i] = std::isfinite(ms[i]) ? CLAMP(ms[i], -limit, limit) : 0;
	return ms;
}

void Container::_child_minsize_changed() {
	Size2 ms = get_combined_minimum_size();
	Size2 size = get_size();
	// Exceeding on one axis is enough: at 100x40, a new minimum of 120x30 is announced.
	if (ms.width > size.width || ms.height > size.height)
		minimum_size_changed();
	queue_sort();
}

void Container::_sort_children() {
	// Leaving the flag set is harmless: entering the tree clears it.
	if (!is_inside_tree())
		return;
	notification(NOTIFICATION_SORT_CHILDREN);
	// Emitted after the notification, so connected handlers run on the finished built-in layout
	// and can adjust it.
	emit_signal("sort_children");
	pending_sort = false;
}

void Container::fit_child_in_rect(Control *p_child, const Rect2 &p_rect) {
	ERR_FAIL_NULL(p_child);
	ERR_FAIL_COND(p_child->get_parent()!=this); // spacing kept: it is the reported text

	Size2 minsize = _child_minimum_size(p_child);
	Rect2 r = p_rect;

	// Without the fill flag the child keeps its minimum size and is centred: 31 in a width of 100
	// starts at 34. A child larger than the rectangle gets a negative offset and sticks out on
	// both sides.
	if (!(p_child->get_h_size_flags() & SIZE_FILL)) {
		r.size.x = minsize.x;
		r.pos.x += (float)std::floor((double)((p_rect.size.x - minsize.x) / 2.0f));
	}
	if (!(p_child->get_v_size_flags() & SIZE_FILL)) {
		r.size.y = minsize.y;
		r.pos.y += (float)std::floor((double)((p_rect.size.y - minsize.y) / 2.0f));
	}

	// Anchors go to the beginning first, so that the position and size set next count from the
	// container's top-left corner.
	for (int i = 0; i < 4; i++)
		p_child->set_anchor(Margin(i), ANCHOR_BEGIN);

	p_child->set_pos(r.pos);
	p_child->set_size(r.size);
}

void Container::_fit_child_in_rect_bind(Object *p_child, const Rect2 &p_rect) {
	Control *child = Object::cast_to<Control>(p_child);
	ERR_FAIL_NULL(child);
	fit_child_in_rect(child, p_rect);
}

void Container::queue_sort() {
	if (!is_inside_tree())
		return;
	if (pending_sort)
		return;
	MessageQueue::get_singleton()->push_call(this, "_sort_children");
	pending_sort = true;
}

void Container::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// A queued sort that ran outside the tree returned with the flag still set; without
			// this reset queue_sort would refuse each later request.
			pending_sort = false;
			queue_sort();
			break;
		case NOTIFICATION_RESIZED:
		case NOTIFICATION_THEME_CHANGED:
			queue_sort();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (is_visible())
				queue_sort();
			break;
	}
}

void Container::_bind_methods() {
	ObjectTypeDB::bind_method("_sort_children", &Container::_sort_children);
	ObjectTypeDB::bind_method("_child_minsize_changed", &Container::_child_minsize_changed);
	ObjectTypeDB::bind_method("queue_sort", &Container::queue_sort);
	ObjectTypeDB::bind_method("fit_child_in_rect", &Container::_fit_child_in_rect_bind);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("sort_children"));
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_SORT_CHILDREN", NOTIFICATION_SORT_CHILDREN);
}

Container::Container() {}
