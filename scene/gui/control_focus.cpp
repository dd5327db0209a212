/*************************************************************************/
/*  control_focus.cpp                                                    */
/*************************************************************************/
// Keyboard focus: focus modes, taking and releasing focus across every
// window of the tree, Tab-order traversal, directional neighbours (explicit
// paths, else the nearest control beyond an edge) and handing the mouse
// capture to another control.

#include "scene/gui/control.h"

#include "core/error_macros.h"
#include "core/math/geometry.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

namespace {

// A control the traversals may stop at or walk through.
Control *focus_walk_candidate(Node *p_node) {
	Control *c = Object::cast_to<Control>(p_node);
	if (c && c->is_visible() && !c->is_set_as_toplevel())
		return c;
	return nullptr;
}

// The corners of a control's rectangle on its canvas, clockwise from the
// top-left.
void focus_corners(const Control *p_control, Point2 *r_points) {
	const Matrix32 xform = p_control->get_global_transform();
	const Rect2 rect = p_control->get_item_rect();
	r_points[0] = xform.xform(rect.pos);
	r_points[1] = xform.xform(rect.pos + Point2(rect.size.x, 0));
	r_points[2] = xform.xform(rect.pos + rect.size);
	r_points[3] = xform.xform(rect.pos + Point2(0, rect.size.y));
}

} // namespace

// Pre-order successor of p_from that is not inside p_from, below the same
// top-level control; null past the last one.
static Control *_next_control(Control *p_from) {
	Control *parent = Object::cast_to<Control>(p_from->get_parent());
	if (p_from->is_set_as_toplevel() || !parent)
		return nullptr;

	int next = p_from->get_position_in_parent();
	ERR_FAIL_INDEX_V(next, parent->get_child_count(), __null);
	for (int i = next + 1; i < parent->get_child_count(); i++) {
		Control *c = focus_walk_candidate(parent->get_child(i));
		if (c)
			return c;
	}
	return _next_control(parent);
}

// The last control in pre-order inside p_from, or p_from itself.
static Control *_prev_control(Control *p_from) {
	for (int i = p_from->get_child_count() - 1; i >= 0; i--) {
		Control *c = focus_walk_candidate(p_from->get_child(i));
		if (c)
			return _prev_control(c);
	}
	return p_from;
}

// ---- Modes, taking and releasing -------------------------------------------

void Control::set_focus_mode(FocusMode p_focus_mode) {
	if (is_inside_tree() && p_focus_mode == FOCUS_NONE && data.focus_mode != FOCUS_NONE && has_focus())
		release_focus();
	data.focus_mode = p_focus_mode;
}

Control::FocusMode Control::get_focus_mode() const {
	return data.focus_mode;
}

bool Control::has_focus() const {
	Window *w = _get_window_record();
	return w && w->key_focus == this;
}

void Control::grab_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	ERR_FAIL_COND(!data.window);

	if (data.focus_mode == FOCUS_NONE)
		return;
	if (has_focus())
		return;

	get_tree()->call_group(SceneTree::GROUP_CALL_REALTIME, "windows", "_window_remove_focus");
	Window *w = _get_window_record();
	if (!w)
		return;
	w->key_focus = this;
	notification(NOTIFICATION_FOCUS_ENTER);
	update();
}

void Control::release_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	ERR_FAIL_COND(!data.window);

	if (!has_focus())
		return;
	get_tree()->call_group(SceneTree::GROUP_CALL_REALTIME, "windows", "_window_remove_focus");
	update();
}

Control *Control::get_focus_owner() const {
	ERR_FAIL_COND_V(!is_inside_tree(), __null);
	ERR_FAIL_COND_V(!data.window, __null);
	Window *w = _get_window_record();
	return w ? w->key_focus : nullptr;
}

void Control::_window_remove_focus() {
	if (!window || !window->key_focus)
		return;
	// Cleared first: a handler asking has_focus already hears no.
	Control *f = window->key_focus;
	window->key_focus = nullptr;
	f->notification(NOTIFICATION_FOCUS_EXIT, true);
}

// ---- Traversal -------------------------------------------------------------

Control *Control::find_next_valid_focus() const {
	// A start outside the cycle it walks (hidden, or not reachable from
	// where the walk wraps) is never met again; a second wrap means a full
	// lap has found nothing.
	int wraps = 0;
	Control *from = const_cast<Control *>(this);
	while (true) {
		Control *next = nullptr;
		for (int i = 0; i < from->get_child_count(); i++) {
			next = focus_walk_candidate(from->get_child(i));
			if (next)
				break;
		}
		if (!next)
			next = _next_control(from);
		if (!next) {
			if (++wraps > 1)
				return nullptr;
			for (Control *c = const_cast<Control *>(this); c; c = Object::cast_to<Control>(c->get_parent())) {
				if (c->is_set_as_toplevel()) {
					next = c;
					break;
				}
			}
			if (!next)
				next = get_window();
			if (!next)
				return nullptr;
		}

		if (next == this)
			return data.focus_mode == FOCUS_ALL ? next : nullptr;
		if (next->data.focus_mode == FOCUS_ALL)
			return next;
		from = next;
	}
}

Control *Control::find_prev_valid_focus() const {
	// As forward: the walk passes its top once per lap, so a second pass
	// without meeting the start ends it.
	int laps = 0;
	Control *from = const_cast<Control *>(this);
	while (true) {
		Control *prev = nullptr;
		Control *parent = Object::cast_to<Control>(from->get_parent());
		if (from->is_set_as_toplevel() || !parent) {
			if (++laps > 1)
				return nullptr;
			prev = _prev_control(from);
		} else {
			for (int i = from->get_position_in_parent() - 1; i >= 0; i--) {
				Control *c = focus_walk_candidate(parent->get_child(i));
				if (c) {
					prev = _prev_control(c);
					break;
				}
			}
			if (!prev)
				prev = parent;
		}

		if (prev == this)
			return data.focus_mode == FOCUS_ALL ? prev : nullptr;
		if (prev->data.focus_mode == FOCUS_ALL)
			return prev;
		from = prev;
	}
}

// ---- Directional neighbours ------------------------------------------------

void Control::set_focus_neighbour(Margin p_margin, const NodePath &p_neighbour) {
	ERR_FAIL_INDEX(p_margin, 4);
	data.focus_neighbour[p_margin] = p_neighbour;
}

NodePath Control::get_focus_neighbour(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, NodePath());
	return data.focus_neighbour[p_margin];
}

Control *Control::_get_focus_neighbour(Margin p_margin, int p_count) {
	ERR_FAIL_INDEX_V(p_margin, 4, __null);
	// Neighbours that cannot take focus pass the request on; a loop of
	// them ends here.
	if (p_count >= 512)
		return nullptr;

	if (!data.focus_neighbour[p_margin].is_empty()) {
		Node *n = get_node(data.focus_neighbour[p_margin]);
		if (!n)
			return nullptr;
		Control *c = Object::cast_to<Control>(n);
		if (!c)
			ERR_FAIL_V(__null);
		if (!c->is_hidden() && c->data.focus_mode != FOCUS_NONE)
			return c;
		return c->_get_focus_neighbour(p_margin, p_count + 1);
	}

	Point2 points[4];
	focus_corners(this, points);

	static const Vector2 dirs[4] = { Vector2(-1, 0), Vector2(0, -1), Vector2(1, 0), Vector2(0, 1) };
	const Vector2 dir = dirs[p_margin];
	float maxd = -10000000;
	for (int i = 0; i < 4; i++)
		maxd = MAX(maxd, dir.dot(points[i]));

	Node *base = this;
	while (base) {
		Control *c = Object::cast_to<Control>(base);
		if (c && (c->data.SI || c == data.window))
			break;
		base = base->get_parent();
	}
	if (!base)
		return nullptr;

	float dist = 10000000;
	Control *closest = nullptr;
	_window_find_focus_neighbour(dir, base, points, maxd, dist, &closest);
	return closest;
}

void Control::_window_find_focus_neighbour(const Vector2 &p_dir, Node *p_at, const Point2 *p_points, float p_min, float &r_closest_dist, Control **r_closest) {
	if (Object::cast_to<Viewport>(p_at))
		return;

	Control *c = Object::cast_to<Control>(p_at);
	if (c && c != this && c->data.focus_mode == FOCUS_ALL && c->is_visible()) {
		Point2 points[4];
		focus_corners(c, points);
		float cmin = 10000000;
		for (int i = 0; i < 4; i++)
			cmin = MIN(cmin, p_dir.dot(points[i]));

		// Only controls wholly beyond the far edge count.
		if (cmin > p_min - 0.00001) {
			for (int i = 0; i < 4; i++) {
				for (int j = 0; j < 4; j++) {
					Vector2 ca, cb;
					const float d = Geometry::get_closest_points_between_segments(p_points[i], p_points[(i + 1) % 4], points[j], points[(j + 1) % 4], ca, cb);
					if (d < r_closest_dist) {
						r_closest_dist = d;
						*r_closest = c;
					}
				}
			}
		}
	}

	for (int i = 0; i < p_at->get_child_count(); i++) {
		Node *child = p_at->get_child(i);
		Control *cc = Object::cast_to<Control>(child);
		if (cc && cc->data.SI)
			continue;
		_window_find_focus_neighbour(p_dir, child, p_points, p_min, r_closest_dist, r_closest);
	}
}

// ---- Mouse capture hand-over -----------------------------------------------

void Control::grab_click_focus() {
	ERR_FAIL_COND(!is_inside_tree());

	Window *w = _get_window_record();
	if (!w || !w->mouse_focus || w->mouse_focus == this)
		return;

	Control *old = w->mouse_focus;
	InputEvent ie;
	ie.type = InputEvent::MOUSE_BUTTON;
	ie.mouse_button.button_index = w->mouse_focus_button;
	Point2 p = old->get_global_transform().affine_inverse().xform(w->last_mouse_pos);
	ie.mouse_button.x = (int)p.x;
	ie.mouse_button.y = (int)p.y;
	ie.mouse_button.pressed = false;
	old->call_deferred("_input_event", ie);

	w->mouse_focus = this;
	w->focus_inv_xform = get_global_transform().affine_inverse();
	p = w->focus_inv_xform.xform(w->last_mouse_pos);
	ie.mouse_button.x = (int)p.x;
	ie.mouse_button.y = (int)p.y;
	ie.mouse_button.pressed = true;
	call_deferred("_input_event", ie);
}
