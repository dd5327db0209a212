/*************************************************************************/
/*  control_tooltip.cpp                                                  */
/*************************************************************************/
// Pointer services of the window dispatcher: tooltips shown after the
// pointer rests, the cursor shape a control asks for, moving the pointer,
// and drag and drop (drag data, drop questions, the preview that follows
// the pointer).

#include "scene/gui/control.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/script_language.h"
#include "scene/gui/tooltip_popup.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"

namespace {

// Calls a script method of p_control; false when there is no script or
// the call fails, which counts as the method being absent.
bool tooltip_script_call(const Control *p_control, const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret) {
	ScriptInstance *si = p_control->get_script_instance();
	if (!si)
		return false;
	Variant::CallError ce;
	r_ret = si->call(p_method, p_args, p_argcount, ce);
	return ce.error == Variant::CallError::CALL_OK;
}

} // namespace

// ---- Tooltips --------------------------------------------------------------

void Control::set_tooltip(const String &p_tooltip) {
	data.tooltip = p_tooltip;
}

String Control::get_tooltip(const Point2 &p_pos) const {
	return data.tooltip;
}

String Control::_get_tooltip() const {
	return data.tooltip;
}

void Control::_window_make_tooltip() {
	Timer *timer = memnew(Timer);
	add_child(timer);
	timer->force_parent_owned();
	float delay = 0.7;
	if (Globals::get_singleton())
		delay = GLOBAL_DEF("display/tooltip_delay", 0.7);
	timer->set_wait_time(delay);
	timer->connect("timeout", this, "_window_show_tooltip");
	window->tooltip_timer = timer;
	window->tooltip = nullptr;

	// Made once and reused for every tooltip: top-level so that it is
	// placed in the window's coordinates whatever the root's layout does,
	// and hidden until a tooltip is shown.
	TooltipPanel *panel = memnew(TooltipPanel);
	panel->set_as_toplevel(true);
	panel->hide();
	add_child(panel);
	panel->force_parent_owned();
	TooltipLabel *label = memnew(TooltipLabel);
	panel->add_child(label);
	label->force_parent_owned();
	window->tooltip_popup = panel;
	window->tooltip_label = label;
}

void Control::_window_free_tooltip() {
	// A script may have freed either already.
	Timer *timer = window->tooltip_timer.get();
	if (timer)
		memdelete(timer);
	window->tooltip_timer = nullptr;
	// The label goes with the panel.
	Panel *panel = window->tooltip_popup.get();
	if (panel)
		memdelete(panel);
	window->tooltip_popup = nullptr;
	window->tooltip_label = nullptr;
	window->tooltip = nullptr;
}

Node *Control::_window_tooltip_panel_node() const {
	return window ? window->tooltip_popup.get() : nullptr;
}

void Control::_window_hide_tooltip_panel() {
	CanvasItem *panel = Object::cast_to<CanvasItem>(_window_tooltip_panel_node());
	if (panel)
		panel->hide();
}

void Control::_window_cancel_tooltip() {
	if (!window)
		return;
	window->tooltip = nullptr;
	Timer *timer = window->tooltip_timer.get();
	if (timer)
		timer->stop();
	_window_hide_tooltip_panel();
}

void Control::_window_show_tooltip() {
	if (!window || !window->tooltip)
		return;

	// The control's transform is taken as orthonormal: controls neither
	// rotate nor scale themselves.
	const Matrix32 xform = window->tooltip->get_global_transform();
	const Vector2 d = window->tooltip_pos - xform.get_origin();
	const Point2 local(xform[0].dot(d), xform[1].dot(d));
	const String text = window->tooltip->get_tooltip(local);
	Label *label = window->tooltip_label.get();
	Panel *panel = window->tooltip_popup.get();
	if (text.empty() || !label || !panel)
		return;

	// With no theme holding the style (and no default style installed) the
	// text is shown without margins rather than not at all.
	const Ref<StyleBox> sb = get_stylebox("panel", "TooltipPanel");
	float margin[4] = { 0, 0, 0, 0 };
	Size2 sb_min;
	if (sb.is_valid()) {
		for (int m = 0; m < 4; m++)
			margin[m] = sb->get_margin(Margin(m));
		sb_min = sb->get_minimum_size();
	}
	label->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_BEGIN, margin[MARGIN_LEFT]);
	label->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, margin[MARGIN_TOP]);
	label->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, margin[MARGIN_RIGHT]);
	label->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, margin[MARGIN_BOTTOM]);
	label->set_text(text);

	Rect2 r(window->tooltip_pos + Point2(10, 10), label->get_combined_minimum_size() + sb_min);
	const Size2 vp = get_viewport_rect().size;
	if (r.pos.x + r.size.x > vp.x)
		r.pos.x = vp.x - r.size.x;
	else if (r.pos.x < 0)
		r.pos.x = 0;
	if (r.pos.y + r.size.y > vp.y)
		r.pos.y = vp.y - r.size.y;
	else if (r.pos.y < 0)
		r.pos.y = 0;

	panel->set_pos(r.pos);
	panel->set_size(r.size);
	panel->raise();
	panel->show();
}

// ---- Cursor shapes and the pointer -----------------------------------------

void Control::set_default_cursor_shape(CursorShape p_cursor) {
	data.default_cursor = p_cursor;
}

Control::CursorShape Control::get_default_cursor_shape() const {
	return data.default_cursor;
}

Control::CursorShape Control::get_cursor_shape(const Point2 &p_pos) const {
	return data.default_cursor;
}

void Control::warp_mouse(const Point2 &p_to_pos) {
	ERR_FAIL_COND(!is_inside_tree());
	get_viewport()->warp_mouse(get_global_transform().xform(p_to_pos));
}

// ---- Drag and drop ---------------------------------------------------------

Variant Control::get_drag_data(const Point2 &p_point) {
	Variant point = p_point;
	const Variant *args[1] = { &point };
	Variant ret;
	if (tooltip_script_call(this, "get_drag_data", args, 1, ret))
		return ret;
	return Variant();
}

bool Control::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	Variant point = p_point;
	const Variant *args[2] = { &point, &p_data };
	Variant ret;
	if (tooltip_script_call(this, "can_drop_data", args, 2, ret))
		return ret;
	return false;
}

void Control::drop_data(const Point2 &p_point, const Variant &p_data) {
	Variant point = p_point;
	const Variant *args[2] = { &point, &p_data };
	Variant ret;
	tooltip_script_call(this, "drop_data", args, 2, ret);
}

void Control::force_drag(const Variant &p_data, Control *p_control) {
	ERR_FAIL_COND(!is_inside_tree());
	ERR_FAIL_COND(!data.window);
	ERR_FAIL_COND(p_data.get_type()==Variant::NIL);

	Window *w = _get_window_record();
	ERR_FAIL_COND(!w);
	w->drag_data = p_data;
	w->mouse_focus = nullptr;
	if (p_control)
		data.window->set_drag_preview(p_control);
}

void Control::set_drag_preview(Control *p_control) {
	ERR_FAIL_NULL(p_control);
	ERR_FAIL_COND(!is_inside_tree() || !data.window);
	ERR_FAIL_COND(p_control->is_inside_tree());
	ERR_FAIL_COND(p_control->get_parent()!=__null);

	Window *w = _get_window_record();
	ERR_FAIL_COND(!w);
	if (w->drag_preview) {
		memdelete(w->drag_preview);
		w->drag_preview = nullptr;
	}
	p_control->set_as_toplevel(true);
	p_control->set_pos(w->last_mouse_pos);
	data.window->add_child(p_control);
	w->drag_preview = p_control;
}
