/*************************************************************************/
/*  scroll_bar.cpp                                                       */
/*************************************************************************/
// Scroll bar geometry, drawing, input, and touch scrolling from the drag
// slave.
#include "scene/gui/scroll_bar.h"
#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "servers/visual_server.h"

// Turns clicks, wheel, keys and touch drags into Range values, and draws the bar back from that
// value. The geometry getters serve both drawing and input, so a grabber drag scales pointer
// travel by the same track length that places the grabber. Touch scrolling is split in two:
// _drag_slave_input() takes press, motion and release, while the fixed process notification
// measures the speed and runs the coasting. The slave's signals are connected while the bar is in
// the tree, and a path set outside it is resolved on entering.
bool ScrollBar::focus_by_default = false;

void ScrollBar::set_can_focus_by_default(bool p_can_focus) {
	focus_by_default = p_can_focus;
}

double ScrollBar::_arrow_step() const {
	return custom_step >= 0 ? custom_step : get_step();
}

// ---- geometry --------------------------------------------------------------------

double ScrollBar::get_grabber_min_size() const {
	Ref<StyleBox> grabber = get_stylebox("grabber");
	return _along(grabber->get_minimum_size() + grabber->get_center_size());
}

double ScrollBar::get_area_size() const {
	// A 200 px bar with 4 px of box margins, two 16 px buttons and a 12 px minimum grabber leaves
	// 200 - 4 - 32 - 12 = 152. A very short bar can give 0 or less, so code that divides by this
	// has to check.
	Ref<Texture> incr = get_icon("increment");
	Ref<Texture> decr = get_icon("decrement");
	return _along(get_size()) - _along(get_stylebox("scroll")->get_minimum_size()) - _along(widget_texture_size(incr)) - _along(widget_texture_size(decr)) - get_grabber_min_size();
}

double ScrollBar::get_grabber_size() const {
	float range = get_max() - get_min();
	// An empty range gives length 0 and would otherwise be a zero divisor below. With range 400,
	// page 100 and area 152 the length is 0.25 * 152 + 12 = 50.
	if (range <= 0)
		return 0;
	float page = get_page() > 0 ? get_page() : 0;
	return page / range * get_area_size() + get_grabber_min_size();
}

double ScrollBar::get_grabber_offset() const {
	// On the same bar a unit value of 0.75 starts the grabber at 114 and ends it at 164, the whole
	// track, so with a page of a quarter of the range it meets the end at three quarters.
	return get_area_size() * get_unit_value();
}

Size2 ScrollBar::get_minimum_size() const {
	Ref<Texture> incr = get_icon("increment");
	Ref<Texture> decr = get_icon("decrement");
	Ref<StyleBox> bg = get_stylebox("scroll");
	Size2 box = bg->get_minimum_size() + bg->get_center_size();
	Size2 is = widget_texture_size(incr);
	Size2 ds = widget_texture_size(decr);
	Size2 min;
	if (orientation == VERTICAL) {
		min.width = is.width > box.width ? is.width : box.width;
		// At exactly this length get_area_size() is 0: the grabber has its minimum size and no
		// room to travel.
		min.height = is.height + ds.height + bg->get_minimum_size().height + get_grabber_min_size();
	} else {
		min.height = is.height > box.height ? is.height : box.height;
		min.width = is.width + ds.width + bg->get_minimum_size().width + get_grabber_min_size();
	}
	return min;
}

// ---- input -----------------------------------------------------------------------

void ScrollBar::_input_event(InputEvent p_event) {
	switch (p_event.type) {
		case InputEvent::MOUSE_BUTTON: {
			const InputEventMouseButton &b = p_event.mouse_button;
			accept_event();
			// The wheel moves a quarter page per press event, 25 for a page of 100; its releases
			// fall through to the button test below and do nothing.
			if (b.button_index == BUTTON_WHEEL_DOWN && b.pressed) {
				set_val(get_val() + get_page() / 4.0);
				accept_event();
			}
			if (b.button_index == BUTTON_WHEEL_UP && b.pressed) {
				set_val(get_val() - get_page() / 4.0);
				accept_event();
			}
			if (b.button_index != BUTTON_LEFT)
				return;
			if (!b.pressed) {
				drag.active = false;
				update();
				return;
			}
			double pos = orientation == HORIZONTAL ? b.x : b.y;
			double total = _along(get_size());
			double decr = _along(widget_texture_size(get_icon("decrement")));
			double incr = _along(widget_texture_size(get_icon("increment")));
			if (pos < decr) {
				set_val(get_val() - _arrow_step());
			} else if (pos > total - incr) {
				set_val(get_val() + _arrow_step());
			} else {
				// From here pos is measured from the end of the decrement button, the same origin
				// that the motion case uses.
				pos -= decr;
				double grabber_ofs = get_grabber_offset();
				if (pos < grabber_ofs) {
					set_val(get_val() - get_page());
					return;
				}
				pos -= grabber_ofs;
				if (pos < get_grabber_size()) {
					drag.active = true;
					// Press position and unit value are kept together so that motion can add a
					// difference to them; the grabber then keeps its place under the pointer
					// instead of jumping its start there.
					drag.pos_at_click = grabber_ofs + pos;
					drag.value_at_click = get_unit_value();
					update();
				} else {
					set_val(get_val() + get_page());
				}
			}
		} break;
		case InputEvent::MOUSE_MOTION: {
			accept_event();
			const InputEventMouseMotion &m = p_event.mouse_motion;
			double pos = orientation == HORIZONTAL ? m.x : m.y;
			double decr = _along(widget_texture_size(get_icon("decrement")));
			if (drag.active) {
				// A bar no longer than its buttons has no track to drag along.
				double area = get_area_size();
				// Moving 38 px over an area of 152 adds 0.25 to the unit value taken at the press.
				if (area > 0)
					set_unit_value(drag.value_at_click + (pos - decr - drag.pos_at_click) / area);
				return;
			}
			double total = _along(get_size());
			double incr = _along(widget_texture_size(get_icon("increment")));
			HiliteStatus new_hilite = pos < decr ? HILITE_DECR : (pos > total - incr ? HILITE_INCR : HILITE_RANGE);
			if (new_hilite != hilite) {
				hilite = new_hilite;
				update();
			}
		} break;
		case InputEvent::KEY: {
			if (!p_event.key.pressed)
				return;
			switch (p_event.key.scancode) {
				case KEY_HOME: set_val(get_min()); break;
				case KEY_END: set_val(get_max()); break;
				case KEY_LEFT:
					if (orientation == HORIZONTAL)
						set_val(get_val() - _arrow_step());
					break;
				case KEY_RIGHT:
					if (orientation == HORIZONTAL)
						set_val(get_val() + _arrow_step());
					break;
				case KEY_UP:
					if (orientation == VERTICAL)
						set_val(get_val() - _arrow_step());
					break;
				case KEY_DOWN:
					if (orientation == VERTICAL)
						set_val(get_val() + _arrow_step());
					break;
				default: break;
			}
		} break;
		default:
			break;
	}
}

// ---- drawing and notifications ---------------------------------------------------

void ScrollBar::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			RID ci = get_canvas_item();
			Ref<Texture> decr = hilite == HILITE_DECR ? get_icon("decrement_hilite") : get_icon("decrement");
			Ref<Texture> incr = hilite == HILITE_INCR ? get_icon("increment_hilite") : get_icon("increment");
			Ref<StyleBox> bg = has_focus() ? get_stylebox("scroll_focus") : get_stylebox("scroll");
			// The drag test keeps the grabber lit when the pointer leaves the bar in mid-drag,
			// since leaving sets hilite to HILITE_NONE.
			Ref<StyleBox> grabber = (drag.active || hilite == HILITE_RANGE) ? get_stylebox("grabber_hilite") : get_stylebox("grabber");

			VisualServer *vs = VisualServer::get_singleton();
			Size2 ds = widget_texture_size(decr);
			Size2 is = widget_texture_size(incr);
			if (decr.is_valid())
				vs->canvas_item_add_texture_rect(ci, Rect2(Point2(), ds), decr->get_rid(), false, Color(1, 1, 1, 1), false);

			Point2 ofs = _on_axis(_along(ds));
			Size2 area = get_size() - _on_axis(_along(is) + _along(ds));
			bg->draw(ci, Rect2(ofs, area));

			ofs += _on_axis(_along(area));
			if (incr.is_valid())
				vs->canvas_item_add_texture_rect(ci, Rect2(ofs, is), incr->get_rid(), false, Color(1, 1, 1, 1), false);

			double start = get_grabber_offset() + _along(ds) + bg->get_margin(orientation == HORIZONTAL ? MARGIN_LEFT : MARGIN_TOP);
			Rect2 grabber_rect;
			if (orientation == HORIZONTAL)
				grabber_rect = Rect2(start, 0, get_grabber_size(), get_size().height);
			else
				grabber_rect = Rect2(0, start, get_size().width, get_grabber_size());
			grabber->draw(ci, grabber_rect);
		} break;
		case NOTIFICATION_ENTER_TREE:
			// A node that is not a Control casts to null, and _connect_slave() then does nothing.
			if (has_node(drag_slave_path))
				drag_slave = Object::cast_to<Control>(get_node(drag_slave_path));
			_connect_slave();
			break;
		case NOTIFICATION_EXIT_TREE:
			_disconnect_slave();
			drag_slave = nullptr;
			break;
		case NOTIFICATION_FIXED_PROCESS:
			if (!drag_slave_touching)
				break;
			if (drag_slave_touching_deaccel) {
				float dt = get_fixed_process_delta_time();
				float pos = get_val() + _along(drag_slave_speed) * dt;
				bool stop = false;
				if (pos < 0) {
					pos = 0;
					stop = true;
				}
				if (pos > get_max() - get_page()) {
					pos = get_max() - get_page();
					stop = true;
				}
				set_val(pos);
				float speed = _along(drag_slave_speed);
				float sgn = speed < 0 ? -1 : 1;
				// Each step takes off 1000 * dt, so a speed of 300 fades in 0.3 s after some 45
				// units. Sign and size are split so that the slowdown works in both directions,
				// and a size below 0 stops the motion before it could reverse.
				float v = Math::abs(speed) - dt * 1000;
				if (v < 0)
					stop = true;
				drag_slave_speed = _on_axis(sgn * v);
				if (stop)
					_stop_touch();
			} else {
				float dt = get_fixed_process_delta_time();
				// Speed is sampled on the step after a motion event: travel of 10 in a 0.02 s step
				// gives 500. Once the pointer has rested for more than 0.1 s it is sampled again;
				// the travel has not changed by then, so the speed drops to 0 and a release after
				// a pause does not coast.
				if (time_since_motion == 0 || time_since_motion > 0.1) {
					drag_slave_speed = (drag_slave_accum - last_drag_slave_accum) / dt;
					last_drag_slave_accum = drag_slave_accum;
				}
				time_since_motion += dt;
			}
			break;
		case NOTIFICATION_MOUSE_EXIT:
			hilite = HILITE_NONE;
			update();
			break;
		default:
			break;
	}
}

// ---- drag slave --------------------------------------------------------------------

void ScrollBar::_connect_slave() {
	if (!drag_slave)
		return;
	// The method names are looked up at run time and have to match those bound in _bind_methods().
	drag_slave->connect("input_event", this, "_drag_slave_input");
	drag_slave->connect("exit_tree", this, "_drag_slave_exit", Vector<Variant>(), CONNECT_ONESHOT);
}

void ScrollBar::_disconnect_slave() {
	if (!drag_slave)
		return;
	drag_slave->disconnect("input_event", this, "_drag_slave_input");
	drag_slave->disconnect("exit_tree", this, "_drag_slave_exit");
}

void ScrollBar::set_drag_slave(const NodePath &p_path) {
	// The old slave is disconnected before its pointer is lost. Outside the tree nothing is
	// connected, so storing the path is enough.
	if (is_inside_tree())
		_disconnect_slave();
	drag_slave = nullptr;
	drag_slave_path = p_path;
	if (is_inside_tree()) {
		if (has_node(p_path))
			drag_slave = Object::cast_to<Control>(get_node(p_path));
		_connect_slave();
	}
}

NodePath ScrollBar::get_drag_slave() const { return drag_slave_path; }

void ScrollBar::_drag_slave_exit() {
	// The one-shot exit connection is already gone.
	if (drag_slave)
		drag_slave->disconnect("input_event", this, "_drag_slave_input");
	// Cleared so that a later _disconnect_slave() does not touch a node that has left. The path
	// stays, and the slave is looked up again when the bar next enters the tree.
	drag_slave = nullptr;
}

void ScrollBar::_stop_touch() {
	set_fixed_process(false);
	drag_slave_touching = false;
	drag_slave_touching_deaccel = false;
}

void ScrollBar::_drag_slave_input(const InputEvent &p_input) {
	if (p_input.type == InputEvent::MOUSE_BUTTON) {
		const InputEventMouseButton &b = p_input.mouse_button;
		if (b.button_index != BUTTON_LEFT)
			return;
		if (b.pressed) {
			if (drag_slave_touching)
				_stop_touch();
			drag_slave_speed = Vector2();
			drag_slave_accum = Vector2();
			last_drag_slave_accum = Vector2();
			drag_slave_from = _on_axis(get_val());
			drag_slave_touching = OS::get_singleton()->has_touchscreen_ui_hint();
			drag_slave_touching_deaccel = false;
			time_since_motion = 0;
			if (drag_slave_touching)
				set_fixed_process(true);
		} else if (drag_slave_touching) {
			// Without a measured speed there is nothing to coast; otherwise the fixed process
			// carries on and stops itself.
			if (drag_slave_speed == Vector2())
				_stop_touch();
			else
				drag_slave_touching_deaccel = true;
		}
	} else if (p_input.type == InputEvent::MOUSE_MOTION) {
		if (!drag_slave_touching || drag_slave_touching_deaccel)
			return;
		// Moving up by 30 makes relative_y -30 and the travel +30, so a value of 100 at the press
		// becomes 130. The value is computed from the press and the whole travel, not stepped from
		// the current one; travel across the axis is dropped by _along().
		drag_slave_accum -= Vector2(p_input.mouse_motion.relative_x, p_input.mouse_motion.relative_y);
		set_val(_along(drag_slave_from + drag_slave_accum));
		// 0 marks fresh motion for the speed sampling in the fixed process.
		time_since_motion = 0;
	}
}

void ScrollBar::set_custom_step(float p_step) { custom_step = p_step; }
float ScrollBar::get_custom_step() const { return custom_step; }

void ScrollBar::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &ScrollBar::_input_event);
	ObjectTypeDB::bind_method("set_custom_step", &ScrollBar::set_custom_step);
	ObjectTypeDB::bind_method("get_custom_step", &ScrollBar::get_custom_step);
	ObjectTypeDB::bind_method("_drag_slave_input", &ScrollBar::_drag_slave_input);
	ObjectTypeDB::bind_method("_drag_slave_exit", &ScrollBar::_drag_slave_exit);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "custom_step", PROPERTY_HINT_RANGE, "-1,4096"), "set_custom_step", "get_custom_step");
}

ScrollBar::ScrollBar(Orientation p_orientation) :
		orientation(p_orientation) {
	if (focus_by_default)
		set_focus_mode(FOCUS_ALL);
}

ScrollBar::~ScrollBar() {}

HScrollBar::HScrollBar() :
		ScrollBar(HORIZONTAL) {
	// Flags of 0 ask for neither fill nor expand, so a container leaves the bar at its minimum
	// thickness.
	set_v_size_flags(0);
}

VScrollBar::VScrollBar() :
		ScrollBar(VERTICAL) {
	set_h_size_flags(0);
}
