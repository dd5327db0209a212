/*************************************************************************/
/*  control_input.cpp                                                    */
/*************************************************************************/
// The GUI input dispatcher of a window root: hit testing, mouse capture,
// delivery with bubbling, consuming events for every window of the tree,
// the modal stack and the subwindow order, and the script names of the
// dispatcher, focus and tooltip operations.
//
// Handlers run inside the dispatch and may move focus, hide controls or
// take the window root out of the tree, which deletes its record; every
// step after a call into user code reads the record again.

#include "scene/gui/control.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "core/script_language.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"

// ---- Entry ----------------------------------------------------------------

void Control::_gui_input(const InputEvent &p_event) {
	_window_input_event(p_event);
}

// The event is taken by value because the mouse paths overwrite its coordinates with the
// receiver's local ones; the caller's copy must keep the original position.
void Control::_window_input_event(InputEvent p_event) {
	if (!window || window->disable_input)
		return;
	// A window that consumed this event has already announced its ID to the "windows" group, so
	// this root drops it instead of handling it a second time.
	if (p_event.ID == window->cancelled_input_ID)
		return;
	if (!is_visible())
		return;

	switch (p_event.type) {
		case InputEvent::KEY:
		case InputEvent::JOYSTICK_BUTTON:
		case InputEvent::ACTION: _window_key(p_event); break;
		case InputEvent::MOUSE_BUTTON: _window_mouse_button(p_event); break;
		case InputEvent::MOUSE_MOTION: _window_mouse_motion(p_event); break;
		default: break;
	}
}

// Hit testing starts from this transform, because the walk multiplies in the root's own transform
// itself; a root without a parent canvas item starts from identity.
Matrix32 Control::_window_parent_xform() const {
	if (data.parent_canvas_item)
		return data.parent_canvas_item->get_global_transform();
	return Matrix32();
}

void Control::_window_consume(const InputEvent &p_event) {
	// Handlers have usually run by now and may have taken the root out of the tree, where
	// get_tree() cannot be used.
	if (!is_inside_tree())
		return;
	get_tree()->call_group(SceneTree::GROUP_CALL_REALTIME, "windows", "_cancel_input_ID", (int64_t)p_event.ID);
	get_tree()->set_input_as_handled();
}

// With modals open, the answer is yes just for the top one and its descendants. Callers check
// p_over for null first.
bool Control::_window_modal_allows(Control *p_over) const {
	if (!window || window->modal_stack.empty())
		return true;
	Control *top = window->modal_stack.back()->get();
	return p_over == top || top->is_a_parent_of(p_over);
}

// ---- Mouse buttons ---------------------------------------------------------

void Control::_window_mouse_button(InputEvent &p_event) {
	InputEventMouseButton &mb = p_event.mouse_button;
	window->key_event_accepted = false;
	const Point2 mpos = get_canvas_transform().affine_inverse().xform(Point2(mb.x, mb.y));

	if (mb.pressed) {
		// A press of another button while one is held goes to the holder.
		if (!window->mouse_focus || mb.button_index == window->mouse_focus_button) {
			// The loop below treats the back of the list as the front-most modal, so the order
			// must be right before it reads it.
			_window_sort_modal_stack();
			// Each pass closes one modal that the press missed. With A below B and a press outside
			// both, B closes, then A, and the press goes on to whatever lies there. If A is
			// exclusive, B still closes but the press is swallowed at A.
			while (!window->modal_stack.empty()) {
				Control *top = window->modal_stack.back()->get();
				if (top->has_point(top->get_global_transform().affine_inverse().xform(mpos)))
					break;
				if (top->data.modal_exclusive) {
					_window_consume(p_event);
					return;
				}
				// Closing notifies the modal and may move focus, so the record can be gone
				// afterwards; the loop condition then reads the stack afresh.
				_window_close_modal(top);
				if (!window)
					return;
			}

			// A hit also stores the control's inverse transform in focus_inv_xform. That transform
			// serves the later events of the capture, so positions stay relative to where the
			// control was at the press unless grab_click_focus replaces it.
			window->mouse_focus = _find_control_at_pos(this, mpos, _window_parent_xform(), window->focus_inv_xform);
			window->mouse_focus_button = mb.button_index;
			// A press that hits nothing is left unconsumed, so other receivers can still take it.
			if (!window->mouse_focus)
				return;
			// A fresh press re-arms drag detection: the travel starts from zero and get_drag_data
			// may be asked once more.
			if (mb.button_index == 1) {
				window->drag_accum = Point2();
				window->drag_attempted = false;
				window->drag_data = Variant();
			}
		}

		mb.global_x = (int)mpos.x;
		mb.global_y = (int)mpos.y;
		const Point2 local = window->focus_inv_xform.xform(mpos);
		mb.x = (int)local.x;
		mb.y = (int)local.y;

		// Focus moves before delivery, so the control's handler already sees has_focus() true. The
		// focus notifications can run user code, which is why the record and mouse_focus are read
		// again below.
		Control *holder = window->mouse_focus;
		if (holder->get_focus_mode() != FOCUS_NONE && holder != window->key_focus && mb.button_index == 1)
			holder->grab_focus();
		if (!window)
			return;
		if (window->mouse_focus && window->mouse_focus->can_process())
			_window_call_input(window->mouse_focus, p_event);
		_window_consume(p_event);
		_window_hide_tooltip_panel();
		return;
	}

	// The preview is deleted before drop_data or any release handler runs.
	if (window->drag_preview && mb.button_index == 1) {
		memdelete(window->drag_preview);
		window->drag_preview = nullptr;
	}

	// Starting a drag clears mouse_focus, so the release that ends one arrives here without a
	// holder. The drop goes to the control last seen under the pointer, using the transform stored
	// by that hit test.
	if (!window->mouse_focus) {
		if (window->mouse_over && window->drag_data.get_type() != Variant::NIL && mb.button_index == 1) {
			// The handler gets its own copy; it may start another drag.
			const Variant dropped = window->drag_data;
			window->mouse_over->drop_data(window->focus_inv_xform.xform(mpos), dropped);
			if (window)
				window->drag_data = Variant();
		}
		return;
	}

	mb.global_x = (int)mpos.x;
	mb.global_y = (int)mpos.y;
	const Point2 local = window->focus_inv_xform.xform(mpos);
	mb.x = (int)local.x;
	mb.y = (int)local.y;
	if (window->mouse_focus->can_process())
		_window_call_input(window->mouse_focus, p_event);
	if (!window)
		return;

	// Other buttons reach the holder without ending the capture. If button 1 captured the mouse,
	// pressing and releasing button 2 leaves the holder in place until button 1 comes up.
	if (mb.button_index == window->mouse_focus_button) {
		window->mouse_focus = nullptr;
		window->mouse_focus_button = -1;
	}
	// A drag can still be pending here: button 1 starts it, button 2 is then pressed and captures
	// a control, and releasing button 1 ends the drag without a drop.
	if (window->drag_data.get_type() != Variant::NIL && mb.button_index == 1)
		window->drag_data = Variant();
	_window_consume(p_event);
}

// ---- Mouse motion ----------------------------------------------------------

void Control::_window_mouse_motion(InputEvent &p_event) {
	InputEventMouseMotion &mm = p_event.mouse_motion;
	window->key_event_accepted = false;
	const Matrix32 localizer = get_canvas_transform().affine_inverse();
	const Point2 mpos = localizer.xform(Point2(mm.x, mm.y));
	// Speed and relative motion are differences, so they go through the basis without the
	// translation. With a canvas offset of 100, x 150 becomes 50, but a step of 5 stays 5.
	const Vector2 speed = localizer.basis_xform(Vector2(mm.speed_x, mm.speed_y));
	const Vector2 rel = localizer.basis_xform(Vector2(mm.relative_x, mm.relative_y));
	// grab_click_focus has no event of its own and builds its release and press from this
	// position.
	window->last_mouse_pos = mpos;

	// Travel adds up until it exceeds 10, so small jitters during a click start no drag. Steps of
	// 4, 4 and 4 along x give 4, 8 and 12, and the third one asks the control.
	if (!window->drag_attempted && window->mouse_focus && (mm.button_mask & 1)) {
		window->drag_accum += rel;
		if (window->drag_accum.length() > 10) {
			// Asked where the travel began, not where the pointer is now.
			const Point2 from = window->focus_inv_xform.xform(mpos) - window->drag_accum;
			const Variant offered = window->mouse_focus->get_drag_data(from);
			if (!window)
				return;
			window->drag_data = offered;
			// Giving up the capture lets the hit test below find the control under the pointer,
			// which is the possible drop target, rather than the drag's source.
			if (offered.get_type() != Variant::NIL)
				window->mouse_focus = nullptr;
			// Set even when nothing was offered, so a refusal is not asked again during the same
			// press.
			window->drag_attempted = true;
		}
	}

	// A holder keeps receiving motion outside its rectangle. Without one, the hit test also
	// refreshes focus_inv_xform for the control it finds.
	Control *over = window->mouse_focus;
	if (!over)
		over = _find_control_at_pos(this, mpos, _window_parent_xform(), window->focus_inv_xform);

	// Motion over controls behind a modal is dropped before mouse_over changes. During a drag this
	// filter is off, so data can be carried out of the modal.
	if (window->drag_data.get_type() == Variant::NIL && over && !_window_modal_allows(over))
		return;

	if (over != window->mouse_over) {
		if (window->mouse_over)
			window->mouse_over->notification(NOTIFICATION_MOUSE_EXIT);
		if (!window)
			return;
		if (over)
			over->notification(NOTIFICATION_MOUSE_ENTER);
		if (!window)
			return;
	}
	window->mouse_over = over;

	// Every motion that gets this far cancels pending tooltips, and the timer is started again
	// below; a tooltip therefore needs the pointer to rest.
	get_tree()->call_group(SceneTree::GROUP_CALL_REALTIME, "windows", "_cancel_tooltip");
	if (!window)
		return;

	if (window->drag_preview)
		window->drag_preview->set_pos(mpos);

	if (!over) {
		OS::get_singleton()->set_cursor_shape(OS::CURSOR_ARROW);
		return;
	}

	mm.global_x = (int)mpos.x;
	mm.global_y = (int)mpos.y;
	mm.speed_x = speed.x;
	mm.speed_y = speed.y;
	mm.relative_x = (int)rel.x;
	mm.relative_y = (int)rel.y;

	Timer *tooltip_timer = window->tooltip_timer.get();
	if (mm.button_mask == 0 && tooltip_timer && _window_modal_allows(over)) {
		window->tooltip = over;
		// The tooltip position is kept in the root's local space, not in that of the control under
		// the pointer.
		window->tooltip_pos = (_window_parent_xform() * get_transform()).affine_inverse().xform(mpos);
		tooltip_timer->start();
	}

	const Point2 local = window->focus_inv_xform.xform(mpos);
	mm.x = (int)local.x;
	mm.y = (int)local.y;
	OS::get_singleton()->set_cursor_shape((OS::CursorShape)over->get_cursor_shape(local));

	// The handler may free the control; the drop question needs it alive.
	const ObjectID over_id = over->get_instance_ID();
	if (over->can_process())
		_window_call_input(over, p_event);
	if (!window)
		return;
	_window_consume(p_event);

	if (window && window->drag_data.get_type() != Variant::NIL && (mm.button_mask & 1)) {
		Control *still = Object::cast_to<Control>(ObjectDB::get_instance(over_id));
		if (still)
			still->can_drop_data(local, window->drag_data);
	}
}

// ---- Keys, joystick buttons and actions ------------------------------------

void Control::_window_key(const InputEvent &p_event) {
	const SceneStringNames *names = SceneStringNames::get_singleton();
	if (window->key_focus) {
		window->key_event_accepted = false;
		if (window->key_focus->can_process()) {
			// Unlike mouse events, keys do not bubble to parent controls; the focus owner is the
			// one receiver.
			window->key_focus->call_multilevel(names->_input_event, p_event);
			if (!window)
				return;
			// key_focus is read again because the handler may have moved it; the signal then comes
			// from the new owner.
			if (window->key_focus)
				window->key_focus->emit_signal(names->input_event, p_event);
			if (!window)
				return;
		}
		// accept_event has already marked the input as handled in the tree, so what remains is to
		// cancel the ID for the windows.
		if (window->key_event_accepted) {
			get_tree()->call_group(SceneTree::GROUP_CALL_REALTIME, "windows", "_cancel_input_ID", (int64_t)p_event.ID);
			return;
		}
	}

	if (p_event.is_pressed() && p_event.is_action("ui_cancel") && !window->modal_stack.empty()) {
		_window_sort_modal_stack();
		Control *top = window->modal_stack.back()->get();
		// An exclusive modal stays open on cancel. Closing one can give focus back to an earlier
		// control, so the navigation below reads key_focus anew.
		if (!top->data.modal_exclusive) {
			_window_close_modal(top);
			if (!window)
				return;
		}
	}

	if (window->key_focus && p_event.is_pressed()) {
		// Each matching action overrides the one before it.
		Control *next = nullptr;
		Control *from = window->key_focus;
		if (p_event.is_action("ui_focus_next"))
			next = from->find_next_valid_focus();
		if (p_event.is_action("ui_focus_prev"))
			next = from->find_prev_valid_focus();
		if (p_event.is_action("ui_up"))
			next = from->_get_focus_neighbour(MARGIN_TOP);
		if (p_event.is_action("ui_left"))
			next = from->_get_focus_neighbour(MARGIN_LEFT);
		if (p_event.is_action("ui_right"))
			next = from->_get_focus_neighbour(MARGIN_RIGHT);
		if (p_event.is_action("ui_down"))
			next = from->_get_focus_neighbour(MARGIN_BOTTOM);
		// With no control to move to, the key is not cancelled and stays available to others. The
		// tree is checked because focus handlers may have removed the root.
		if (next) {
			next->grab_focus();
			if (is_inside_tree())
				get_tree()->call_group(SceneTree::GROUP_CALL_REALTIME, "windows", "_cancel_input_ID", (int64_t)p_event.ID);
		}
	}
}

// ---- Delivery and hit testing ----------------------------------------------

void Control::_window_call_input(Control *p_control, const InputEvent &p_input) {
	const SceneStringNames *names = SceneStringNames::get_singleton();
	const bool is_mouse = p_input.type == InputEvent::MOUSE_BUTTON || p_input.type == InputEvent::MOUSE_MOTION;
	Control *c = p_control;
	while (c) {
		// A handler may free the control: that waits until its turn,
		// signal included, is over.
		CallLock lock(c);
		c->call_multilevel(names->_input_event, p_input);
		// accept_event sets this flag for mouse events too, despite its name. The mouse paths
		// clear it before delivery; a stale true would end the loop at the first control, before
		// its signal.
		if (!window || window->key_event_accepted)
			break;
		c->emit_signal(names->input_event, p_input);
		if (!window || window->key_event_accepted || c->is_set_as_toplevel())
			break;
		if (c->data.stop_mouse && is_mouse)
			break;
		// The parent is read while the lock still keeps this control alive.
		c = c->data.parent;
	}
}

// Searches front to back: subwindows from the end of their list, then children from last to first,
// then the node itself. With overlapping siblings A and B in that order, B wins. r_inv_xform is
// written on a hit and left untouched on a miss.
Control *Control::_find_control_at_pos(CanvasItem *p_node, const Point2 &p_global, const Matrix32 &p_xform, Matrix32 &r_inv_xform) {
	if (Object::cast_to<Viewport>(p_node))
		return nullptr;

	Control *c = Object::cast_to<Control>(p_node);
	if (c == this && window) {
		_window_sort_subwindows();
		for (List<Control *>::Element *E = window->subwindows.back(); E; E = E->prev()) {
			Control *sw = E->get();
			// A subwindow is entered directly rather than through its ancestors, so its full
			// visibility counts; the walk below needs just each node's own hidden flag, as a
			// hidden ancestor has already ended it.
			if (!sw->is_visible())
				continue;
			Matrix32 xf;
			if (sw->data.parent_canvas_item)
				xf = sw->data.parent_canvas_item->get_global_transform();
			Control *found = _find_control_at_pos(sw, p_global, xf, r_inv_xform);
			if (found)
				return found;
		}
	}

	if (p_node->is_hidden())
		return nullptr;

	const Matrix32 matrix = p_xform * p_node->get_transform();

	// A clipping control hides its children from points outside itself. Without clipping, a child
	// that sticks out of its parent can still be hit there.
	const bool clipped = c && c->clips_input() && !c->has_point(matrix.affine_inverse().xform(p_global));
	if (!clipped && p_node != _window_tooltip_panel_node()) {
		for (int i = p_node->get_child_count() - 1; i >= 0; i--) {
			CanvasItem *ci = Object::cast_to<CanvasItem>(p_node->get_child(i));
			if (!ci || ci->is_set_as_toplevel())
				continue;
			Control *found = _find_control_at_pos(ci, p_global, matrix, r_inv_xform);
			if (found)
				return found;
		}
	}

	if (!c)
		return nullptr;

	const Matrix32 inv = matrix.affine_inverse();
	// Tested after the children, so a control that ignores the mouse lets the point through to
	// what lies behind it while its children remain hittable.
	if (c->data.ignore_mouse || !c->has_point(inv.xform(p_global)))
		return nullptr;
	// The drag preview follows the pointer and would otherwise be hit in place of the drop target
	// beneath it.
	Control *preview = window ? window->drag_preview : nullptr;
	if (preview && (c == preview || preview->is_a_parent_of(c)))
		return nullptr;
	r_inv_xform = inv;
	return c;
}

Control *Control::_find_next_visible_control_at_pos(Node *p_node, const Point2 &p_global, Matrix32 &r_xform) const {
	return nullptr;
}

bool Control::has_point(const Point2 &p_point) const {
	// A script's has_point decides if the call succeeds; when it does not, the rectangle test
	// below applies.
	if (get_script_instance()) {
		Variant point = p_point;
		const Variant *args[1] = { &point };
		Variant::CallError ce;
		Variant ret = get_script_instance()->call("has_point", args, 1, ce);
		if (ce.error == Variant::CallError::CALL_OK)
			return ret;
	}
	const Size2 size = get_size();
	// The right and bottom edges are outside: at width 100, x 0 is in and x 100 is out, so two
	// controls that touch do not both claim the shared edge.
	return p_point.x >= 0 && p_point.y >= 0 && p_point.x < size.x && p_point.y < size.y;
}

bool Control::clips_input() const {
	return false;
}

// ---- Accepting and cancelling ----------------------------------------------

void Control::accept_event() {
	// Called from a handler, this reaches the root's record, whose flag the delivery code checks
	// after each call. Outside the tree it does nothing.
	if (is_inside_tree() && data.window)
		data.window->_window_accept_event();
}

void Control::_window_accept_event() {
	if (!window)
		return;
	window->key_event_accepted = true;
	if (is_inside_tree())
		get_tree()->set_input_as_handled();
}

// One ID is kept, so a newer one replaces it. The cast restores the unsigned value from the signed
// parameter: -1 becomes 4294967295.
void Control::_window_cancel_input_ID(int p_input) {
	if (window)
		window->cancelled_input_ID = (uint32_t)p_input;
}

void Control::set_ignore_mouse(bool p_ignore) {
	data.ignore_mouse = p_ignore;
}

bool Control::is_ignoring_mouse() const {
	return data.ignore_mouse;
}

// Ends the bubbling of mouse events at this control, after its own handler and signal have run.
void Control::set_stop_mouse(bool p_stop) {
	data.stop_mouse = p_stop;
}

bool Control::is_stopping_mouse() const {
	return data.stop_mouse;
}

void Control::_input_text(const String &p_text) {
	if (!window || !window->key_focus)
		return;
	// Called by name, since the focus owner's concrete type is not known here.
	window->key_focus->call("set_text", p_text);
}

// ---- Modal stack and subwindows --------------------------------------------

void Control::_window_close_modal(Control *p_modal) {
	// The modal is told while still on the stack, then removed, which may hand focus back, and
	// hidden last.
	p_modal->notification(NOTIFICATION_MODAL_CLOSE);
	p_modal->_modal_stack_remove();
	p_modal->hide();
}

void Control::show_modal(bool p_exclusive) {
	ERR_FAIL_COND(!is_inside_tree());
	ERR_FAIL_COND(!data.SI && data.window!=this);
	ERR_FAIL_COND(!data.window);

	// A "hide" or visibility listener may free the control: it goes once
	// this returns, and nothing more is done to it.
	CallLock lock(this);
	if (is_visible())
		hide();
	if (is_deletion_pending())
		return;

	// A second push would overwrite the pointer to the first stack element, and
	// _modal_stack_remove could then no longer erase that one.
	ERR_FAIL_COND(data.MI);
	show();
	if (is_deletion_pending())
		return;
	raise();

	Window *w = _get_window_record();
	ERR_FAIL_COND(!w);
	data.MI = w->modal_stack.push_back(this);
	data.modal_exclusive = p_exclusive;
	// The owner is kept as an ID because it may be freed while the modal is open; 0 means there is
	// no focus to give back.
	data.modal_prev_focus_owner = w->key_focus ? w->key_focus->get_instance_ID() : 0;
}

void Control::_modal_stack_remove() {
	List<Control *>::Element *next = nullptr;
	if (data.window && data.MI) {
		// The neighbour must be fetched before the erase, which destroys the element.
		next = data.MI->next();
		Window *w = _get_window_record();
		if (w)
			w->modal_stack.erase(data.MI);
		data.MI = nullptr;
	}

	if (!data.modal_prev_focus_owner)
		return;

	// Say A opened over focus owner X, and B over a control inside A. If A goes first, B inherits
	// X, so closing B returns focus to X and not into A.
	if (next) {
		// The modal above takes over the duty of giving focus back.
		next->get()->data.modal_prev_focus_owner = data.modal_prev_focus_owner;
	} else {
		Control *prev = Object::cast_to<Control>(ObjectDB::get_instance(data.modal_prev_focus_owner));
		if (!prev || !prev->is_inside_tree() || !prev->is_visible())
			return;
		prev->grab_focus();
	}
	// Cleared so that a repeated removal does not move the focus again.
	data.modal_prev_focus_owner = 0;
}

void Control::_window_sort_modal_stack() {
	if (window)
		window->modal_stack.sort_custom<CComparator>();
}

void Control::_window_sort_subwindows() {
	// Hit tests call this on every pass through the root, so sorting waits until the order has
	// been marked dirty.
	if (!window || !window->subwindow_order_dirty)
		return;
	window->modal_stack.sort_custom<CComparator>();
	window->subwindows.sort_custom<CComparator>();
	window->subwindow_order_dirty = false;
}

bool Control::window_has_modal_stack() const {
	Window *w = _get_window_record();
	return w && !w->modal_stack.empty();
}

// ---- Script names ----------------------------------------------------------

// The Variant side of bound Control parameters lives here, with the class
// it casts to: the core cannot see Control.
Variant::operator Control *() const {
	// An object of another class gives null rather than a mistyped pointer.
	return Object::cast_to<Control>(operator Object *());
}
