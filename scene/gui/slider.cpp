/*************************************************************************/
/*  slider.cpp                                                           */
/*************************************************************************/
// Slider input and drawing.
#include "scene/gui/slider.h"
#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"
#include "core/os/keyboard.h"

// Turns clicks, drags, the wheel and keys into values of the range, and draws track, ticks and
// grabber from the current value. A left press sets the value by position and then records the
// press point and resulting unit value in grab; motion works from that record until the release.
// Drawing stores no grabber position: it spreads the unit value over the track length less the
// grabber's size, the same length a drag divides by, so grabber and pointer move together.
Size2 Slider::get_minimum_size() const {
	Ref<StyleBox> style = get_stylebox("slider");
	Size2 ms = style->get_minimum_size() + style->get_center_size();
	return Size2((int)ms.width, (int)ms.height);
}

void Slider::_input_event(InputEvent p_event) {
	bool horizontal = orientation == HORIZONTAL;
	if (p_event.type == InputEvent::MOUSE_BUTTON) {
		const InputEventMouseButton &mb = p_event.mouse_button;
		if (mb.button_index == BUTTON_LEFT) {
			if (mb.pressed) {
				grab.pos = horizontal ? mb.x : mb.y;
				// The whole length counts here, not the grabber's travel. On a track of 200 with a
				// range of 0 to 100, a click at 50 gives 25 when horizontal and 75 when vertical,
				// because y grows downwards and values grow upwards.
				double length = horizontal ? get_size().width : get_size().height;
				double pos = grab.pos;
				// Linear whatever the unit mapping: the click is a place.
				if (horizontal)
					set_val(get_min() + (get_max() - get_min()) * pos / length);
				else
					set_val(get_max() - (get_max() - get_min()) * pos / length);
				grab.active = true;
				// Read after set_val, so the drag starts from the value the range really took.
				grab.uvalue = get_unit_value();
			} else {
				grab.active = false;
			}
		} else if (mb.pressed) {
			if (mb.button_index == BUTTON_WHEEL_UP)
				set_val(get_val() + get_step());
			else if (mb.button_index == BUTTON_WHEEL_DOWN)
				set_val(get_val() - get_step());
		}
		return;
	}
	if (p_event.type == InputEvent::MOUSE_MOTION) {
		if (!grab.active)
			return;
		Size2i size = Size2i(get_size());
		Ref<Texture> grabber = get_icon("grabber");
		// Measured from the press rather than from the last motion, so rounding does not add up
		// during a drag.
		float motion = (horizontal ? p_event.mouse_motion.x : p_event.mouse_motion.y) - grab.pos;
		if (!horizontal)
			motion = -motion;
		float area = horizontal ? size.x - widget_texture_size(grabber).width : size.y - widget_texture_size(grabber).height;
		// A slider no longer than its grabber has no travel, and the division below would fail or
		// reverse the direction.
		if (area <= 0)
			return;
		// A track of 200 with a grabber of 20 leaves 180: moving 90 pixels adds 0.5 to the unit
		// value.
		set_unit_value(grab.uvalue + motion / area);
		return;
	}
	if (p_event.is_pressed()) {
		// The first direction action decides, also when its axis is wrong.
		struct {
			const char *action;
			bool horizontal;
			int sign;
		} actions[] = { { "ui_left", true, -1 }, { "ui_right", true, 1 }, { "ui_up", false, 1 }, { "ui_down", false, -1 } };
		for (const auto &a : actions) {
			if (!p_event.is_action(a.action))
				continue;
			// Returns without accept_event, so this slider does not claim an action meant for the
			// other axis.
			if (horizontal != a.horizontal)
				return;
			set_val(get_val() + a.sign * _key_step());
			accept_event();
			return;
		}
		if (p_event.type == InputEvent::KEY) {
			if (p_event.key.scancode == KEY_HOME) {
				set_val(get_min());
				accept_event();
			} else if (p_event.key.scancode == KEY_END) {
				set_val(get_max());
				accept_event();
			}
		}
	}
}

void Slider::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_MOUSE_ENTER:
			mouse_inside = true;
			update();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			mouse_inside = false;
			update();
			break;
		case NOTIFICATION_DRAW: {
			RID ci = get_canvas_item();
			Size2i size = Size2i(get_size());
			Ref<StyleBox> style = get_stylebox("slider");
			Ref<Texture> grabber = get_icon(mouse_inside || has_focus() ? "grabber_hilite" : "grabber");
			Ref<Texture> tick = get_icon("tick");
			bool horizontal = orientation == HORIZONTAL;
			Size2 track = style->get_minimum_size() + style->get_center_size();
			if (horizontal)
				style->draw(ci, Rect2(0, 0, size.x, (int)track.height));
			else
				style->draw(ci, Rect2(0, 0, (int)track.width, size.y));
			Size2 g = widget_texture_size(grabber);
			float area = horizontal ? size.x - g.width : size.y - g.height;

			// Spacing divides by count - 1, so fewer than two ticks draw nothing.
			if (ticks > 1) {
				Size2 t = widget_texture_size(tick);
				int tick_area = horizontal ? size.x - (int)t.width : size.y - (int)t.height;
				// More ticks than pixels along the track put several on one
				// pixel: one a pixel draws the same picture (a script's
				// INT_MAX ticks drew 2^31 textures a frame).
				const int64_t count = MAX((int64_t)2, MIN((int64_t)ticks, (int64_t)MAX(tick_area, 0) + 1));
				for (int64_t i = 0; i < count; i++) {
					// The end ticks are skipped, not redistributed: 5 ticks over 100 pixels fall
					// at 0, 25, 50, 75 and 100, and without borders the middle three stay where
					// they are.
					if (!ticks_on_borders && (i == 0 || i + 1 == count))
						continue;
					// The 64-bit index keeps the product from overflowing before the division.
					int ofs = (int)(i * tick_area / (count - 1));
					widget_draw_texture(tick, ci, horizontal ? Point2(ofs, 0) : Point2(0, ofs));
				}
			}

			// Drawn last so that the grabber covers the ticks. With a length of 200, a grabber of
			// 20 and a unit value of 0.25, it starts at 45 when horizontal and at 135 from the top
			// when vertical.
			double u = get_unit_value();
			if (horizontal)
				widget_draw_texture(grabber, ci, Point2((int)(u * area), (int)(size.y / 2 - g.height / 2)));
			else
				widget_draw_texture(grabber, ci, Point2((int)(size.x / 2 - g.width / 2), (int)(size.y - u * area - g.height)));
		} break;
		default:
			break;
	}
}

void Slider::set_ticks(int p_count) {
	// Stored as given; the limit on the number drawn is applied at draw time.
	ticks = p_count;
	update();
}

int Slider::get_ticks() const { return ticks; }

void Slider::set_ticks_on_borders(bool p_on) {
	ticks_on_borders = p_on;
	update();
}

bool Slider::get_ticks_on_borders() const { return ticks_on_borders; }
// Affects only the direction actions, so no redraw is needed.
void Slider::set_custom_step(float p_step) { custom_step = p_step; }
float Slider::get_custom_step() const { return custom_step; }

void Slider::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &Slider::_input_event);
	ObjectTypeDB::bind_method("set_ticks", &Slider::set_ticks);
	ObjectTypeDB::bind_method("get_ticks", &Slider::get_ticks);
	ObjectTypeDB::bind_method("get_ticks_on_borders", &Slider::get_ticks_on_borders);
	ObjectTypeDB::bind_method("set_ticks_on_borders", &Slider::set_ticks_on_borders);
	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "tick_count", PROPERTY_HINT_RANGE, "0,4096,1"), "set_ticks", "get_ticks");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "ticks_on_borders"), "set_ticks_on_borders", "get_ticks_on_borders");
}

Slider::Slider(Orientation p_orientation) :
		orientation(p_orientation) {
	// Key and action input goes to the focused control, so the slider has to accept focus.
	set_focus_mode(FOCUS_ALL);
}

HSlider::HSlider() :
		Slider(HORIZONTAL) {
	// Clears the size flags across the track, so a container is not asked to expand or fill the
	// slider in height.
	set_v_size_flags(0);
}

VSlider::VSlider() :
		Slider(VERTICAL) {
	set_h_size_flags(0);
}
