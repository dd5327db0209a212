/*************************************************************************/
/*  scroll_container.cpp                                                 */
/*************************************************************************/
// Layout of the content, the bars, the wheel and touch dragging.
#include "scene/gui/scroll_container.h"

#include "core/object_type_db.h"
#include "core/os/os.h"
#include "servers/visual_server.h"

// Keeps the scroll position in two child bars and moves the content to match. Wheel, touch drag
// and inertia only set bar values; the bars' change signal copies them into scroll and queues a
// sort. The sort places the children and records their largest minimum size in child_max_size, and
// the redraw it asks for sizes the bars from that record. Drag state is shared: the input handler
// starts and releases a drag, while the fixed step samples its speed and runs out the inertia.
Size2 ScrollContainer::get_minimum_size() const {
	return Size2(1, 1);
}

bool ScrollContainer::clips_input() const {
	return true;
}

// Both pointers are written even on failure and either may then be null, so callers return at once
// on false and dereference only after true.
bool ScrollContainer::_get_bars(HScrollBar *&r_h, VScrollBar *&r_v) const {
	r_h = h_scroll.get();
	r_v = v_scroll.get();
	return r_h && r_v;
}

// The bars keep the value they have reached; only the motion ends. time_since_motion is left alone
// because the next press resets it.
void ScrollContainer::_cancel_drag() {
	set_fixed_process(false);
	drag_touching_deaccel = false;
	drag_touching = false;
	drag_speed = Vector2();
	drag_accum = Vector2();
	last_drag_accum = Vector2();
	drag_from = Vector2();
}

// ---- input -----------------------------------------------------------------------

void ScrollContainer::_input_event(const InputEvent &p_input_event) {
	HScrollBar *hbar;
	VScrollBar *vbar;
	if (!_get_bars(hbar, vbar))
		return;
	switch (p_input_event.type) {
		case InputEvent::MOUSE_BUTTON: {
			const InputEventMouseButton &mb = p_input_event.mouse_button;
			// A notch moves an eighth of a page: with a page of 400 the bar moves by 50. A hidden
			// bar ignores the wheel.
			if (mb.button_index == BUTTON_WHEEL_UP && mb.pressed && vbar->is_visible())
				vbar->set_val(vbar->get_val() - vbar->get_page() / 8);
			if (mb.button_index == BUTTON_WHEEL_DOWN && mb.pressed && vbar->is_visible())
				vbar->set_val(vbar->get_val() + vbar->get_page() / 8);

			if (!OS::get_singleton()->has_touchscreen_ui_hint() || mb.button_index != BUTTON_LEFT)
				break;
			if (mb.pressed) {
				// A press during inertia catches the moving content: the old run ends before a new
				// drag starts from the bars' present values.
				if (drag_touching)
					_cancel_drag();
				drag_speed = Vector2();
				drag_accum = Vector2();
				last_drag_accum = Vector2();
				// Targets are this start plus the whole travel, not the last position plus a step.
				// A finger that went 40 units past the end must come back 40 before the bar moves
				// again.
				drag_from = Vector2(hbar->get_val(), vbar->get_val());
				drag_touching = true;
				drag_touching_deaccel = false;
				time_since_motion = 0;
				set_fixed_process(true);
			} else if (drag_touching) {
				// No speed in the last sample means the finger had come to rest, so the drag ends
				// here. Otherwise drag_touching stays set and the fixed step carries on as
				// inertia.
				if (drag_speed == Vector2()) {
					drag_touching_deaccel = false;
					drag_touching = false;
					set_fixed_process(false);
				} else {
					drag_touching_deaccel = true;
				}
			}
		} break;
		case InputEvent::MOUSE_MOTION: {
			if (!drag_touching || drag_touching_deaccel)
				break;
			const InputEventMouseMotion &mm = p_input_event.mouse_motion;
			// Subtracted so that the content follows the finger: moving 30 to the left raises the
			// horizontal value by 30.
			drag_accum -= Vector2(mm.relative_x, mm.relative_y);
			Vector2 target = drag_from + drag_accum;
			// A disabled axis throws its travel away; otherwise the speed sample would pick it up
			// and give that axis inertia.
			if (scroll_h)
				hbar->set_val(target.x);
			else
				drag_accum.x = 0;
			if (scroll_v)
				vbar->set_val(target.y);
			else
				drag_accum.y = 0;
			time_since_motion = 0;
		} break;
		default:
			break;
	}
}

void ScrollContainer::_drag_step(float p_dt) {
	HScrollBar *hbar;
	VScrollBar *vbar;
	if (!_get_bars(hbar, vbar))
		return;
	if (!drag_touching_deaccel) {
		// A sample right after each motion, and one more once the finger
		// has rested: lifting it after a pause then ends without inertia.
		if (time_since_motion == 0 || time_since_motion > 0.1) {
			// Each motion zeroes time_since_motion, so its travel is sampled in the very next step
			// and one p_dt is the right divisor: 5 units in a step of 0.02 give 250 per second.
			drag_speed = (drag_accum - last_drag_accum) / p_dt;
			last_drag_accum = drag_accum;
		}
		time_since_motion += p_dt;
		return;
	}

	// Inertia continues from the bars' current values. With a maximum of 1000 and a page of 300,
	// the position is held between 0 and 700.
	Vector2 pos = Vector2(hbar->get_val(), vbar->get_val()) + drag_speed * p_dt;
	bool turnoff_h = false;
	bool turnoff_v = false;
	if (pos.x < 0) {
		pos.x = 0;
		turnoff_h = true;
	}
	if (pos.x > hbar->get_max() - hbar->get_page()) {
		pos.x = hbar->get_max() - hbar->get_page();
		turnoff_h = true;
	}
	if (pos.y < 0) {
		pos.y = 0;
		turnoff_v = true;
	}
	if (pos.y > vbar->get_max() - vbar->get_page()) {
		pos.y = vbar->get_max() - vbar->get_page();
		turnoff_v = true;
	}
	if (scroll_h)
		hbar->set_val(pos.x);
	if (scroll_v)
		vbar->set_val(pos.y);

	float sgn_x = drag_speed.x < 0 ? -1 : 1;
	// Friction takes 1000 units per second off the speed each second: in a step of 0.02, 500
	// becomes 480.
	float val_x = Math::abs(drag_speed.x) - p_dt * 1000;
	if (val_x < 0)
		turnoff_h = true;
	float sgn_y = drag_speed.y < 0 ? -1 : 1;
	float val_y = Math::abs(drag_speed.y) - p_dt * 1000;
	if (val_y < 0)
		turnoff_v = true;
	drag_speed = Vector2(sgn_x * val_x, sgn_y * val_y);

	// The flags are rebuilt every step, so the run ends only in a step where both axes are at an
	// end or out of speed. One axis can stop while the other glides on.
	if (turnoff_h && turnoff_v) {
		set_fixed_process(false);
		drag_touching = false;
		drag_touching_deaccel = false;
	}
}

// ---- layout and bars ---------------------------------------------------------------

void ScrollContainer::_update_scrollbar_pos() {
	HScrollBar *hbar;
	VScrollBar *vbar;
	if (!_get_bars(hbar, vbar))
		return;
	Size2 hmin = hbar->get_combined_minimum_size();
	Size2 vmin = vbar->get_combined_minimum_size();

	// A margin on an END anchor counts inwards from the far edge: a bar 12 wide gets its left side
	// 12 pixels before the container's right edge.
	vbar->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_END, vmin.width);
	vbar->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0);
	vbar->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, 0);
	vbar->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0);

	hbar->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_BEGIN, 0);
	hbar->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0);
	hbar->set_anchor_and_margin(MARGIN_TOP, ANCHOR_END, hmin.height);
	hbar->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0);

	// Content is added after the bars made in the constructor and would be drawn over them, so
	// they are moved to the front.
	hbar->raise();
	vbar->raise();
}

void ScrollContainer::update_scrollbars() {
	HScrollBar *hbar;
	VScrollBar *vbar;
	if (!_get_bars(hbar, vbar))
		return;
	Size2 size = get_size();
	Size2 hmin = hbar->get_combined_minimum_size();
	Size2 vmin = vbar->get_combined_minimum_size();
	// Measured by the last _sort_children; before the first sort it is still empty.
	Size2 min = child_max_size;

	// In a container 200 high with a horizontal bar 12 high, content up to 188 hides the vertical
	// bar and 189 shows it.
	if (!scroll_v || min.height <= size.height - hmin.height) {
		vbar->hide();
		scroll.y = 0;
	} else {
		vbar->show();
		scroll.y = vbar->get_val();
	}
	vbar->set_max(min.height);
	vbar->set_page(size.height - hmin.height);

	if (!scroll_h || min.width <= size.width - vmin.width) {
		hbar->hide();
		scroll.x = 0;
	} else {
		hbar->show();
		hbar->set_max(min.width);
		hbar->set_page(size.width - vmin.width);
		scroll.x = hbar->get_val();
	}
}

// Reads both bars rather than p_to, so one handler serves either signal.
void ScrollContainer::_scroll_moved(float p_to) {
	HScrollBar *hbar;
	VScrollBar *vbar;
	if (!_get_bars(hbar, vbar))
		return;
	scroll.x = hbar->get_val();
	scroll.y = vbar->get_val();
	queue_sort();
	update();
}

void ScrollContainer::_sort_children() {
	// Starts from zero on each pass, so a removed or shrunken child no longer counts.
	child_max_size = Size2();
	Size2 size = get_size();
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		// The bars are placed by anchors; sorted with the content, they would scroll away with it.
		if (!c || c->is_set_as_toplevel() || c == h_scroll || c == v_scroll)
			continue;
		Size2 minsize = c->get_combined_minimum_size();
		child_max_size.x = MAX(child_max_size.x, minsize.x);
		child_max_size.y = MAX(child_max_size.y, minsize.y);

		// A scroll of (0, 120) puts the content's top edge 120 pixels above the window.
		Rect2 r(-scroll, minsize);
		if (!scroll_h) {
			r.pos.x = 0;
			r.size.width = size.width;
		}
		if (!scroll_v) {
			r.pos.y = 0;
			r.size.height = size.height;
		}
		fit_child_in_rect(c, r);
	}
	// The redraw runs update_scrollbars, which needs the child_max_size just measured.
	update();
}

void ScrollContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_THEME_CHANGED:
			// Deferred so that the child order changes after the notification, not during it. The
			// call goes by name, so the method has to stay bound.
			call_deferred("_update_scrollbar_pos");
			break;
		case NOTIFICATION_SORT_CHILDREN:
			_sort_children();
			break;
		case NOTIFICATION_DRAW:
			update_scrollbars();
			VisualServer::get_singleton()->canvas_item_set_clip(get_canvas_item(), true);
			break;
		case NOTIFICATION_FIXED_PROCESS:
			// drag_touching stays true during inertia, so this test covers both phases.
			if (drag_touching)
				_drag_step(get_fixed_process_delta_time());
			break;
		default:
			break;
	}
}

// ---- properties --------------------------------------------------------------------

void ScrollContainer::set_enable_h_scroll(bool p_enable) {
	scroll_h = p_enable;
	// The sort also leads to the bar's update, since it ends by asking for a redraw.
	queue_sort();
}

bool ScrollContainer::is_h_scroll_enabled() const { return scroll_h; }

void ScrollContainer::set_enable_v_scroll(bool p_enable) {
	scroll_v = p_enable;
	queue_sort();
}

bool ScrollContainer::is_v_scroll_enabled() const { return scroll_v; }

void ScrollContainer::set_h_scroll(int p_pos) {
	HScrollBar *hbar = h_scroll.get();
	ERR_FAIL_NULL(hbar);
	hbar->set_val(p_pos);
	// Without this, the next motion of a running drag would put the bar back to drag_from plus the
	// travel, and inertia would move it on.
	_cancel_drag();
}

int ScrollContainer::get_h_scroll() const {
	HScrollBar *hbar = h_scroll.get();
	ERR_FAIL_NULL_V(hbar, 0);
	// Truncated: a bar value of 12.7 reads as 12.
	return (int)hbar->get_val();
}

void ScrollContainer::set_v_scroll(int p_pos) {
	VScrollBar *vbar = v_scroll.get();
	ERR_FAIL_NULL(vbar);
	vbar->set_val(p_pos);
	_cancel_drag();
}

int ScrollContainer::get_v_scroll() const {
	VScrollBar *vbar = v_scroll.get();
	ERR_FAIL_NULL_V(vbar, 0);
	return (int)vbar->get_val();
}

void ScrollContainer::_bind_methods() {
	// The signal connections in the constructor find this method by its string, so renaming it
	// means changing both places.
	ObjectTypeDB::bind_method("_scroll_moved", &ScrollContainer::_scroll_moved);
	ObjectTypeDB::bind_method("_input_event", &ScrollContainer::_input_event);
	ObjectTypeDB::bind_method("set_enable_h_scroll", &ScrollContainer::set_enable_h_scroll);
	ObjectTypeDB::bind_method("is_h_scroll_enabled", &ScrollContainer::is_h_scroll_enabled);
	ObjectTypeDB::bind_method("set_enable_v_scroll", &ScrollContainer::set_enable_v_scroll);
	ObjectTypeDB::bind_method("is_v_scroll_enabled", &ScrollContainer::is_v_scroll_enabled);
	ObjectTypeDB::bind_method("_update_scrollbar_pos", &ScrollContainer::_update_scrollbar_pos);
	ObjectTypeDB::bind_method("set_h_scroll", &ScrollContainer::set_h_scroll);
	ObjectTypeDB::bind_method("get_h_scroll", &ScrollContainer::get_h_scroll);
	ObjectTypeDB::bind_method("set_v_scroll", &ScrollContainer::set_v_scroll);
	ObjectTypeDB::bind_method("get_v_scroll", &ScrollContainer::get_v_scroll);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "scroll/horizontal"), "set_enable_h_scroll", "is_h_scroll_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "scroll/vertical"), "set_enable_v_scroll", "is_v_scroll_enabled");
}

ScrollContainer::ScrollContainer() {
	HScrollBar *hbar = memnew(HScrollBar);
	h_scroll = hbar;
	hbar->set_name("_h_scroll");
	add_child(hbar);
	VScrollBar *vbar = memnew(VScrollBar);
	v_scroll = vbar;
	vbar->set_name("_v_scroll");
	add_child(vbar);
	// A range starts at 1; an unscrolled view starts at 0, or the content
	// sits a pixel off as soon as a bar shows.
	hbar->set_val(0);
	vbar->set_val(0);
	// Connected after the values are set, so the initial zeros do not call back into a container
	// still under construction.
	hbar->connect("value_changed", this, "_scroll_moved");
	vbar->connect("value_changed", this, "_scroll_moved");
}
