/*************************************************************************/
/*  split_container.cpp                                                  */
/*************************************************************************/
// Split layout, band drawing and dragging.
#include "scene/gui/split_container.h"

#include "core/object_type_db.h"

// Shares the area between the first two eligible children and lets the user drag the gap between
// them. _resort does the layout: it limits expand_ofs, derives middle_sep, where the first child
// ends, and places both children. Drawing, hit tests and the cursor read middle_sep from the last
// layout, so input and setters change the offset or a flag and queue a sort rather than move
// children themselves. Further children are not placed.
Control *SplitContainer::_getch(int p_idx) const {
	int idx = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		// Skipped children do not use up an index: hide the first child and the second becomes
		// number 0.
		if (!c || !c->is_visible() || c->is_set_as_toplevel())
			continue;
		if (idx == p_idx)
			return c;
		idx++;
	}
	return nullptr;
}

int SplitContainer::_layout_separation() const {
	int sep = get_constant("separation");
	Ref<Texture> g = get_icon("grabber");
	if (g.is_valid()) {
		int gsize = vertical ? g->get_height() : g->get_width();
		// The gap must hold the grabber: a separation of 8 with an icon of 12 gives 12.
		if (gsize >= sep)
			sep = gsize;
	}
	return sep;
}

void SplitContainer::_resort() {
	Control *first = _getch(0);
	Control *second = _getch(1);
	if (!first)
		return;
	// A lone child gets the whole area. expand_ofs is untouched, so the split returns to its place
	// when a second child shows.
	if (!second) {
		fit_child_in_rect(first, Rect2(Point2(), get_size()));
		return;
	}

	// Indexes Size2, 0 for width and 1 for height, so one calculation serves both directions.
	int axis = vertical ? 1 : 0;
	bool first_expanded = (vertical ? first->get_v_size_flags() : first->get_h_size_flags()) & SIZE_EXPAND;
	bool second_expanded = (vertical ? second->get_v_size_flags() : second->get_h_size_flags()) & SIZE_EXPAND;
	// The expand flags choose the rest position that expand_ofs is counted from: the middle of the
	// spare room if both expand, the far end if only the first does, else the near end.
	bool ratio = first_expanded && second_expanded;
	bool expand_first = first_expanded && !second_expanded;

	Size2 ms_first = _child_minimum_size(first);
	Size2 ms_second = _child_minimum_size(second);
	Size2 size = get_size();

	int sep = (collapsed || !dragger_visible) ? 0 : _layout_separation();
	int total = (int)size[axis] - sep;
	int minimum = (int)(ms_first[axis] + ms_second[axis]);
	// Spare room beyond both minimum sizes. Held at 0 or more, since a negative value would swap
	// the limits of the clamps below.
	int available = MAX(total - minimum, 0);
	int half = available / 2;

	// The stored offset is neither used nor changed here, so expanding again brings back the old
	// split.
	if (collapsed) {
		if (ratio)
			middle_sep = (int)(ms_first[axis] + half);
		else if (expand_first)
			middle_sep = (int)(size[axis] - ms_second[axis] - sep);
		else
			middle_sep = (int)ms_first[axis];
	} else if (ratio) {
		// With a size of 410, a gap of 10 and minimums of 100 and 50, the spare room is 250. The
		// offset runs from -125 to 125 and offset 0 puts the split at 225.
		expand_ofs = CLAMP(expand_ofs, -half, half);
		middle_sep = (int)(expand_ofs + (ms_first[axis] + half));
	} else if (expand_first) {
		// In the same example offset 0 puts the split at 350 and -250 brings it down to 100, the
		// first child's minimum.
		expand_ofs = CLAMP(expand_ofs, -available, 0);
		middle_sep = (int)(expand_ofs + (size[axis] - ms_second[axis] - sep));
	} else {
		// Here offset 0 is the first child's minimum, 100, and 250 pushes the split to 350,
		// leaving the second child its 50.
		expand_ofs = CLAMP(expand_ofs, 0, available);
		middle_sep = (int)(expand_ofs + ms_first[axis]);
	}

	if (vertical) {
		fit_child_in_rect(first, Rect2(0, 0, size.width, middle_sep));
		int sofs = middle_sep + sep;
		fit_child_in_rect(second, Rect2(0, sofs, size.width, size.height - sofs));
	} else {
		fit_child_in_rect(first, Rect2(0, 0, middle_sep, size.height));
		int sofs = middle_sep + sep;
		fit_child_in_rect(second, Rect2(sofs, 0, size.width - sofs, size.height));
	}
	update();
}

Size2 SplitContainer::get_minimum_size() const {
	int axis = vertical ? 1 : 0;
	// The collapsed state is not considered, so collapsing leaves the minimum size unchanged.
	int sep = dragger_visible ? _layout_separation() : 0;
	Size2i minimum;
	for (int i = 0; i < 2; i++) {
		Control *c = _getch(i);
		if (!c)
			break;
		if (i == 1) {
			if (vertical)
				minimum.height += sep;
			else
				minimum.width += sep;
		}
		// Sizes add up along the split and the larger one counts across it: 100 by 40 beside 50 by
		// 60 with a gap of 10 needs 160 by 60.
		Size2 ms = _child_minimum_size(c);
		if (axis) {
			minimum.height = (int)(minimum.height + ms.height);
			minimum.width = MAX(minimum.width, (int)ms.width);
		} else {
			minimum.width = (int)(minimum.width + ms.width);
			minimum.height = MAX(minimum.height, (int)ms.height);
		}
	}
	return Size2(minimum.width, minimum.height);
}

void SplitContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_SORT_CHILDREN: _resort(); break;
		case NOTIFICATION_MOUSE_ENTER:
			mouse_inside = true;
			update();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			mouse_inside = false;
			update();
			break;
		case NOTIFICATION_DRAW: {
			if (!_getch(0) || !_getch(1))
				return;
			// Autohide depends on mouse_inside, which is why entering and leaving ask for a
			// redraw.
			if (collapsed || (!mouse_inside && get_constant("autohide")))
				return;
			if (!dragger_visible)
				return;
			int sep = get_constant("separation");
			Ref<Texture> tex = get_icon("grabber");
			if (tex.is_null())
				return;
			Size2 size = get_size();
			if (vertical)
				draw_texture(tex, Point2((int)((size.width - tex->get_width()) / 2), middle_sep + (sep - tex->get_height()) / 2));
			else
				draw_texture(tex, Point2(middle_sep + (sep - tex->get_width()) / 2, (int)((size.height - tex->get_height()) / 2)));
		} break;
	}
}

void SplitContainer::_input_event(const InputEvent &p_event) {
	if (collapsed || !_getch(0) || !_getch(1) || !dragger_visible)
		return;

	if (p_event.type == InputEvent::MOUSE_BUTTON) {
		const InputEventMouseButton &mb = p_event.mouse_button;
		if (mb.button_index != 1)
			return;
		if (mb.pressed) {
			int sep = get_constant("separation");
			int pos = vertical ? mb.y : mb.x;
			// Both edges are excluded: a split at 100 with a separation of 10 accepts 101 to 109.
			if (pos > middle_sep && pos < middle_sep + sep) {
				dragging = true;
				drag_from = pos;
				drag_ofs = expand_ofs;
			}
		} else {
			dragging = false;
		}
	}

	if (p_event.type == InputEvent::MOUSE_MOTION && dragging) {
		const InputEventMouseMotion &mm = p_event.mouse_motion;
		// Counted from the press: start 105, offset 20 and pointer at 135 give 50. No limit is
		// applied here; the queued _resort clamps the result.
		expand_ofs = drag_ofs + ((vertical ? mm.y : mm.x) - drag_from);
		queue_sort();
	}
}

Control::CursorShape SplitContainer::get_cursor_shape(const Point2 &p_pos) const {
	CursorShape split_cursor = get_default_cursor_shape();
	CursorShape resize_cursor = vertical ? CURSOR_VSIZE : CURSOR_HSIZE;
	if (collapsed)
		return split_cursor;
	// The pointer can leave the gap during a drag, for instance once the split reaches its limit,
	// and the resize cursor must stay.
	if (dragging)
		return resize_cursor;
	int sep = get_constant("separation");
	float pos = vertical ? p_pos.y : p_pos.x;
	if (pos > middle_sep && pos < middle_sep + sep)
		return resize_cursor;
	return split_cursor;
}

void SplitContainer::set_split_offset(int p_offset) {
	if (expand_ofs == p_offset)
		return;
	// Stored unclamped, so get_split_offset can return an out-of-range value until the next layout
	// limits it.
	expand_ofs = p_offset;
	queue_sort();
}

int SplitContainer::get_split_offset() const {
	return expand_ofs;
}

void SplitContainer::set_collapsed(bool p_collapsed) {
	if (collapsed == p_collapsed)
		return;
	collapsed = p_collapsed;
	// Input is ignored while collapsed, so the release that would end a
	// drag never arrives: end it here or the split follows plain motion later.
	if (collapsed)
		dragging = false;
	queue_sort();
}

bool SplitContainer::is_collapsed() const {
	return collapsed;
}

void SplitContainer::set_dragger_visible(bool p_visible) {
	dragger_visible = p_visible;
	// Same as collapsing: no release reaches a hidden dragger.
	if (!dragger_visible)
		dragging = false;
	queue_sort();
	update();
}

bool SplitContainer::is_dragger_visible() const {
	return dragger_visible;
}

bool SplitContainer::is_dragging() const {
	return dragging;
}

void SplitContainer::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &SplitContainer::_input_event);
	ObjectTypeDB::bind_method("set_split_offset", &SplitContainer::set_split_offset);
	ObjectTypeDB::bind_method("get_split_offset", &SplitContainer::get_split_offset);
	ObjectTypeDB::bind_method("set_collapsed", &SplitContainer::set_collapsed);
	ObjectTypeDB::bind_method("is_collapsed", &SplitContainer::is_collapsed);
	ObjectTypeDB::bind_method("set_dragger_visible", &SplitContainer::set_dragger_visible);
	ObjectTypeDB::bind_method("is_dragger_visible", &SplitContainer::is_dragger_visible);

	const StringName type = get_type_static();
	// The setter only queues a sort, so an offset set through this property takes effect at the
	// next layout.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "split/offset"), "set_split_offset", "get_split_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "split/collapsed"), "set_collapsed", "is_collapsed");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "split/dragger_visible"), "set_dragger_visible", "is_dragger_visible");
}

SplitContainer::SplitContainer(bool p_vertical) :
		vertical(p_vertical) {
	// This split shape applies outside the gap; inside it get_cursor_shape answers with the resize
	// shape.
	set_default_cursor_shape(vertical ? CURSOR_VSPLIT : CURSOR_HSPLIT);
}
