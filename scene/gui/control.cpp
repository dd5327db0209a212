/*************************************************************************/
/*  control.cpp                                                          */
/*************************************************************************/
// Control construction, the lifecycle notifications (finding the parent
// control, the viewport and the window root, the layout connection, the
// window record of a window root, subwindow entries) and the bindings.

#include "scene/gui/control.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "core/os/main_loop.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

// ---- Canvas steps ----------------------------------------------------------

void Control::_gui_enter_canvas() {
	// Parent, window and viewport are worked out afresh on each canvas entry, because the control
	// may have been moved elsewhere since the last one. data.parent stays null when the parent
	// node is not a control.
	data.window = nullptr;
	data.viewport = nullptr;
	data.parent = Object::cast_to<Control>(get_parent());

	// The window root is the outermost control reached without passing a
	// canvas layer. A control is a subwindow when a top-level item (maybe
	// itself) or a node that is no canvas item comes before any other
	// control on the way up.
	Control *candidate = this;
	// gap records that a top-level item or a node that is no canvas item has been passed.
	// gap_valid turns false when another control is reached before any such gap.
	bool gap = false;
	bool gap_valid = true;
	bool window_found = false;
	Viewport *viewport = nullptr;
	// One walk answers three questions: the window root, the viewport and whether this is a
	// subwindow. It starts at the control itself, so a root finds itself, and it goes on past a
	// canvas layer because the viewport lies further up.
	for (Node *n = this; n; n = n->get_parent()) {
		Control *c = Object::cast_to<Control>(n);
		if (!window_found && c) {
			// Control > plain node > this: the plain node sets gap first, so gap_valid survives
			// and this becomes a subwindow. Control > control > this: the inner control arrives
			// while gap is still false, so gap_valid is lost for good, even if that inner control
			// is itself top-level.
			if (!gap && c != this)
				gap_valid = false;
			// Each control met replaces the one before, so the last to be stored is the outermost
			// below the canvas layer or the viewport.
			candidate = c;
		}
		CanvasItem *ci = Object::cast_to<CanvasItem>(n);
		// This test comes after the control test in the same pass, so a top-level control opens a
		// gap only for the controls above it.
		if (!ci || ci->is_set_as_toplevel())
			gap = true;
		if (Object::cast_to<CanvasLayer>(n))
			window_found = true;
		// Assigned at every step, so it holds null when the walk runs out of parents without
		// meeting a viewport.
		viewport = Object::cast_to<Viewport>(n);
		if (viewport)
			break;
	}

	// Not null from here on: the walk begins with this control as the candidate.
	data.window = candidate;
	data.viewport = viewport;
	data.parent_canvas_item = get_parent_item();

	const SceneStringNames *names = SceneStringNames::get_singleton();
	// Exactly one source drives the layout, with the parent canvas item preferred.
	// _gui_exit_canvas tests in the same order, so it disconnects the connection that was made
	// here; change both together.
	if (data.parent_canvas_item)
		data.parent_canvas_item->connect(names->item_rect_changed, this, "_size_changed");
	else if (data.viewport)
		data.viewport->connect("size_changed", this, "_size_changed");

	if (gap && gap_valid && data.window != this) {
		// The root makes its record in its own _gui_enter_tree, so it can still be missing here;
		// then no entry is made and data.SI stays null.
		Window *w = data.window->window;
		if (w) {
			// The list element is kept so that leaving can erase the entry without a search. A new
			// entry goes to the end, which need not be its place in tree order, hence the dirty
			// mark.
			data.SI = w->subwindows.push_back(this);
			w->subwindow_order_dirty = true;
		}
	}
}

void Control::_gui_exit_canvas() {
	const SceneStringNames *names = SceneStringNames::get_singleton();
	// Clearing the parent canvas item here and the viewport further down leaves nothing behind
	// that a second call could disconnect again.
	if (data.parent_canvas_item) {
		data.parent_canvas_item->disconnect(names->item_rect_changed, this, "_size_changed");
		data.parent_canvas_item = nullptr;
	} else if (data.viewport) {
		data.viewport->disconnect("size_changed", this, "_size_changed");
	}

	// Has to be read before data.window is cleared below, since the record is found through it.
	Window *w = _get_window_record();
	if (data.MI) {
		// With no record left, its lists and their elements went with it, so the saved element
		// must not be used and is only forgotten.
		if (w)
			w->modal_stack.erase(data.MI);
		data.MI = nullptr;
	}
	if (data.SI) {
		if (w)
			w->subwindows.erase(data.SI);
		data.SI = nullptr;
	}

	data.viewport = nullptr;
	data.window = nullptr;
	data.parent = nullptr;
}

// ---- Tree steps ------------------------------------------------------------

void Control::_gui_enter_tree() {
	// Depends on data.window, which _gui_enter_canvas sets. Only a control that is its own root
	// gets a record; the others reach that one through data.window.
	if (data.window == this) {
		window = memnew(Window);

		// The group name carries the viewport's instance ID, so viewport 7 reaches its window
		// roots through "_vp_gui_input7" and no root of another viewport. _gui_exit_tree builds
		// the same name again to leave the group.
		if (data.viewport)
			add_to_group("_vp_gui_input" + itos(data.viewport->get_instance_ID()));
		add_to_group("windows");

		_window_make_tooltip();

		window->drag_attempted = false;
		window->drag_preview = nullptr;

		// An editor may mark a scene's part as display only.
		if (get_tree()->is_editor_hint()) {
			// Unlike the walk in _gui_enter_canvas, this one does not stop at a viewport: a mark
			// on any ancestor, or on the root itself, disables the window. The mark only has to be
			// present; its value is not read.
			for (Node *n = this; n; n = n->get_parent()) {
				if (n->has_meta("_editor_disable_input")) {
					window->disable_input = true;
					break;
				}
			}
		}
	}

	// Runs for every control, root or not, and after the record is made, so the first layout
	// already finds the window complete.
	_size_changed();
}

// Clears a pointer only when it names this control, so whatever other controls hold in the record
// stays. The drag preview and the modal and subwindow entries are not covered; the exit and hide
// steps deal with those themselves.
void Control::_forget_in_window(Window *p_window) {
	if (p_window->mouse_focus == this)
		p_window->mouse_focus = nullptr;
	if (p_window->key_focus == this)
		p_window->key_focus = nullptr;
	if (p_window->mouse_over == this)
		p_window->mouse_over = nullptr;
	if (p_window->tooltip == this)
		p_window->tooltip = nullptr;
}

void Control::_gui_exit_tree() {
	// Any control may be named in its root's record, so this part is not limited to roots. It
	// needs data.window, and therefore has to run before _gui_exit_canvas clears it.
	Window *w = _get_window_record();
	if (w) {
		// No focus notification: the control is leaving, nothing should
		// answer for it any more.
		_forget_in_window(w);
		// A preview freed by its maker must not be moved or freed again.
		if (w->drag_preview == this)
			w->drag_preview = nullptr;
	}

	// A minimum-size update queued now would find the control outside the
	// tree and do nothing; left set, the mark would swallow every later
	// change.
	data.pending_min_size_update = false;

	// Tests the control's own record, not data.window. The viewport must still be known here,
	// because the group name is rebuilt from its ID.
	if (window) {
		if (data.viewport)
			remove_from_group("_vp_gui_input" + itos(data.viewport->get_instance_ID()));
		remove_from_group("windows");
		// Before the record is deleted, because the record holds the handles of the tooltip's
		// timer, panel and label.
		_window_free_tooltip();
		memdelete(window);
		// The null makes _get_window_record and is_window answer correctly for this control and
		// the controls below it, and keeps the destructor from deleting the record twice.
		window = nullptr;
	}
}

void Control::_gui_visibility_changed() {
	if (!is_visible()) {
		Window *w = _get_window_record();
		if (w) {
			if (w->mouse_focus == this)
				w->mouse_focus = nullptr;
			// A drag belongs to the whole window, so it ends only when the root itself is hidden.
			// Hiding any other control leaves the drag data and the preview as they are.
			if (data.window == this) {
				w->drag_data = Variant();
				if (w->drag_preview) {
					memdelete(w->drag_preview);
					// Cleared right after the delete, so no later step moves or frees the old
					// preview through the record.
					w->drag_preview = nullptr;
				}
			}
			_forget_in_window(w);
		}
		// A hidden modal no longer stands on the modal stack.
		_modal_stack_remove();
		// Containers lay out their remaining children again.
		minimum_size_changed();
	} else {
		// On showing only the rectangle is computed again. Focus, modal state and drag data
		// dropped by hiding are not restored here.
		_size_changed();
	}
}

// Null in two cases: the control is outside a canvas, or its root has not made its record yet or
// has already freed it. Callers must check the result.
Control::Window *Control::_get_window_record() const {
	return data.window ? data.window->window : nullptr;
}

void Control::_notification(int p_notification) {
	const SceneStringNames *names = SceneStringNames::get_singleton();
	switch (p_notification) {
		// _gui_enter_tree and _gui_exit_tree both rely on data.window, so the canvas step has to
		// come first on entry and last on exit. Otherwise a root would make no record, or a
		// leaving control would stay named in one.
		case NOTIFICATION_ENTER_TREE: _gui_enter_tree(); break;
		case NOTIFICATION_EXIT_TREE: _gui_exit_tree(); break;
		case NOTIFICATION_ENTER_CANVAS: _gui_enter_canvas(); break;
		case NOTIFICATION_EXIT_CANVAS: _gui_exit_canvas(); break;
		case NOTIFICATION_MOVED_IN_PARENT: {
			// The order among siblings decides what is drawn on top, so the parent is redrawn as
			// well as this control.
			if (data.parent)
				data.parent->update();
			update();
			if (data.SI) {
				// Only marks the order stale; the sorting is left to _window_sort_subwindows, so
				// several moves in a row cost one sort.
				Window *w = _get_window_record();
				if (w)
					w->subwindow_order_dirty = true;
			}
		} break;
		case NOTIFICATION_PARENTED: {
			// Asks the node for its parent because data.parent is filled on canvas entry, while
			// parenting can happen outside the tree. A control with its own theme skips this and
			// keeps that theme for its subtree.
			Control *parent = Object::cast_to<Control>(get_parent());
			if (parent && data.theme.is_null() && parent->data.theme_owner)
				_propagate_theme_changed(parent->data.theme_owner);
		} break;
		case NOTIFICATION_UNPARENTED: {
			// The owner came from above and no longer applies once the control is detached. A
			// control with its own theme keeps its owner.
			if (data.theme.is_null() && data.theme_owner)
				_propagate_theme_changed(nullptr);
		} break;
		case NOTIFICATION_DRAW: {
			// The server learns the position at every redraw; every layout
			// change that moves the control asks for one.
			VisualServer::get_singleton()->canvas_item_set_transform(get_canvas_item(), get_transform());
			// The rectangle starts at (0, 0) because the transform already carries the position. A
			// control at (30, 10) sized 100 x 20 sends that translation and the rectangle (0, 0,
			// 100, 20).
			VisualServer::get_singleton()->canvas_item_set_custom_rect(get_canvas_item(), true, Rect2(Point2(), data.size_cache));
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			// Outside the tree there is no window record to tidy and no area to lay out in;
			// entering the tree does the first layout.
			if (is_inside_tree())
				_gui_visibility_changed();
		} break;
		case MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST: {
			// Any control that receives this can release its window's focus owner; it need not be
			// the owner or the root. Once the owner is gone, the other receivers find null and do
			// nothing.
			Window *w = _get_window_record();
			if (w && w->key_focus)
				w->key_focus->release_focus();
		} break;
		case NOTIFICATION_RESIZED: emit_signal(names->resized); break;
		case NOTIFICATION_MOUSE_ENTER: emit_signal(names->mouse_enter); break;
		case NOTIFICATION_MOUSE_EXIT: emit_signal(names->mouse_exit); break;
		case NOTIFICATION_FOCUS_ENTER: {
			// The focus cases also ask for a redraw, unlike the mouse ones, so a widget that draws
			// its focus state is brought up to date.
			emit_signal(names->focus_enter);
			update();
		} break;
		case NOTIFICATION_FOCUS_EXIT: {
			emit_signal(names->focus_exit);
			update();
		} break;
		case NOTIFICATION_THEME_CHANGED: update(); break;
		default: break;
	}
}

// ---- Window queries --------------------------------------------------------

Control *Control::get_window() const {
	// Returns the root control, possibly this one, and not the Window record, which stays private
	// to Control's own code.
	return data.window;
}

bool Control::is_window() const {
	// Tests the owned record, so a root answers false between its canvas entry and the making of
	// its record.
	return is_inside_tree() && window;
}

bool Control::is_toplevel_control() const {
	// A top-level control below an outer control of the same canvas owns no record and can pass. A
	// top-level control that is itself the root owns one and fails.
	return is_inside_tree() && !data.parent_canvas_item && !window && is_set_as_toplevel();
}

// ---- Bindings --------------------------------------------------------------

void Control::_bind_methods() {
	// Scripts pass arguments by position; the order of these lists is the
	// order scripts and tools see them in.
	ObjectTypeDB::bind_method("_window_input_event", &Control::_window_input_event);
	ObjectTypeDB::bind_method("_gui_input", &Control::_gui_input);
	ObjectTypeDB::bind_method("_input_text", &Control::_input_text);
	ObjectTypeDB::bind_method("_window_remove_focus", &Control::_window_remove_focus);
	// The registered name is what string calls must use, and here and in the next line it lacks
	// the "window" of the C++ name.
	ObjectTypeDB::bind_method("_cancel_input_ID", &Control::_window_cancel_input_ID);
	ObjectTypeDB::bind_method("_cancel_tooltip", &Control::_window_cancel_tooltip);
	ObjectTypeDB::bind_method("_window_show_tooltip", &Control::_window_show_tooltip);
	// The connections made in _gui_enter_canvas name this method by string, so renaming it only
	// here would stop layout from following the parent.
	ObjectTypeDB::bind_method("_size_changed", &Control::_size_changed);
	ObjectTypeDB::bind_method("_update_minimum_size", &Control::_update_minimum_size);
	ObjectTypeDB::bind_method("accept_event", &Control::accept_event);
	ObjectTypeDB::bind_method("get_minimum_size", &Control::get_minimum_size);
	ObjectTypeDB::bind_method("get_combined_minimum_size", &Control::get_combined_minimum_size);
	ObjectTypeDB::bind_method("is_window", &Control::is_window);
	ObjectTypeDB::bind_method("get_window", &Control::get_window);
	ObjectTypeDB::bind_method("set_anchor", &Control::set_anchor);
	ObjectTypeDB::bind_method("get_anchor", &Control::get_anchor);
	ObjectTypeDB::bind_method("set_margin", &Control::set_margin);
	ObjectTypeDB::bind_method("set_anchor_and_margin", &Control::set_anchor_and_margin);
	ObjectTypeDB::bind_method("set_begin", &Control::set_begin);
	ObjectTypeDB::bind_method("set_end", &Control::set_end);
	ObjectTypeDB::bind_method("set_pos", &Control::set_pos);
	ObjectTypeDB::bind_method("set_size", &Control::set_size);
	ObjectTypeDB::bind_method("set_custom_minimum_size", &Control::set_custom_minimum_size);
	ObjectTypeDB::bind_method("set_global_pos", &Control::set_global_pos);
	ObjectTypeDB::bind_method("get_margin", &Control::get_margin);
	ObjectTypeDB::bind_method("get_begin", &Control::get_begin);
	ObjectTypeDB::bind_method("get_end", &Control::get_end);
	ObjectTypeDB::bind_method("get_pos", &Control::get_pos);
	ObjectTypeDB::bind_method("get_size", &Control::get_size);
	ObjectTypeDB::bind_method("get_custom_minimum_size", &Control::get_custom_minimum_size);
	ObjectTypeDB::bind_method("get_parent_area_size", &Control::get_parent_area_size);
	ObjectTypeDB::bind_method("get_global_pos", &Control::get_global_pos);
	ObjectTypeDB::bind_method("get_rect", &Control::get_rect);
	ObjectTypeDB::bind_method("get_global_rect", &Control::get_global_rect);
	// A member pointer does not carry C++ default arguments, so defaults for scripts are given
	// again here and must be kept equal to those in the header.
	ObjectTypeDB::bind_method("set_area_as_parent_rect", &Control::set_area_as_parent_rect, Variant(0));
	ObjectTypeDB::bind_method("show_modal", &Control::show_modal, Variant(false));
	ObjectTypeDB::bind_method("set_focus_mode", &Control::set_focus_mode);
	ObjectTypeDB::bind_method("has_focus", &Control::has_focus);
	ObjectTypeDB::bind_method("grab_focus", &Control::grab_focus);
	ObjectTypeDB::bind_method("release_focus", &Control::release_focus);
	// The part after the colon names the returned type and is not part of the name used for
	// lookup: the theme property below finds "get_theme:Theme" as "get_theme".
	ObjectTypeDB::bind_method("get_focus_owner:Control", &Control::get_focus_owner);
	ObjectTypeDB::bind_method("set_h_size_flags", &Control::set_h_size_flags);
	ObjectTypeDB::bind_method("get_h_size_flags", &Control::get_h_size_flags);
	ObjectTypeDB::bind_method("set_stretch_ratio", &Control::set_stretch_ratio);
	ObjectTypeDB::bind_method("get_stretch_ratio", &Control::get_stretch_ratio);
	ObjectTypeDB::bind_method("set_v_size_flags", &Control::set_v_size_flags);
	ObjectTypeDB::bind_method("get_v_size_flags", &Control::get_v_size_flags);
	ObjectTypeDB::bind_method("set_theme", &Control::set_theme);
	ObjectTypeDB::bind_method("get_theme:Theme", &Control::get_theme);
	ObjectTypeDB::bind_method("add_icon_override", &Control::add_icon_override);
	ObjectTypeDB::bind_method("add_style_override", &Control::add_style_override);
	ObjectTypeDB::bind_method("add_font_override", &Control::add_font_override);
	ObjectTypeDB::bind_method("add_color_override", &Control::add_color_override);
	ObjectTypeDB::bind_method("add_constant_override", &Control::add_constant_override);
	// An empty type: the control's own overrides, then its class name.
	ObjectTypeDB::bind_method("get_icon:Texture", &Control::get_icon, Variant(""));
	ObjectTypeDB::bind_method("get_stylebox:StyleBox", &Control::get_stylebox, Variant(""));
	ObjectTypeDB::bind_method("get_font:Font", &Control::get_font, Variant(""));
	ObjectTypeDB::bind_method("get_color", &Control::get_color, Variant(""));
	ObjectTypeDB::bind_method("get_constant", &Control::get_constant, Variant(""));
	ObjectTypeDB::bind_method("get_parent_control:Control", &Control::get_parent_control);
	ObjectTypeDB::bind_method("set_tooltip", &Control::set_tooltip);
	ObjectTypeDB::bind_method("get_tooltip", &Control::get_tooltip, Variant(Point2()));
	// A getter without arguments for the "hint/tooltip" property, since get_tooltip takes a
	// position and may be overridden to answer by place.
	ObjectTypeDB::bind_method("_get_tooltip", &Control::_get_tooltip);
	ObjectTypeDB::bind_method("set_default_cursor_shape", &Control::set_default_cursor_shape);
	ObjectTypeDB::bind_method("get_default_cursor_shape", &Control::get_default_cursor_shape);
	ObjectTypeDB::bind_method("get_cursor_shape", &Control::get_cursor_shape, Variant(Point2()));
	ObjectTypeDB::bind_method("set_focus_neighbour", &Control::set_focus_neighbour);
	ObjectTypeDB::bind_method("get_focus_neighbour", &Control::get_focus_neighbour);
	ObjectTypeDB::bind_method("set_ignore_mouse", &Control::set_ignore_mouse);
	ObjectTypeDB::bind_method("is_ignoring_mouse", &Control::is_ignoring_mouse);
	ObjectTypeDB::bind_method("force_drag", &Control::force_drag);
	ObjectTypeDB::bind_method("set_stop_mouse", &Control::set_stop_mouse);
	ObjectTypeDB::bind_method("is_stopping_mouse", &Control::is_stopping_mouse);
	ObjectTypeDB::bind_method("grab_click_focus", &Control::grab_click_focus);
	ObjectTypeDB::bind_method("set_drag_preview", &Control::set_drag_preview);
	ObjectTypeDB::bind_method("warp_mouse", &Control::warp_mouse);

	// After the methods: a property finds its accessors among them. The
	// margins are listed as whole numbers though they hold reals. Usage 519
	// stores a value only when it is not zero; rect/pos and rect/size are
	// not stored at all (the anchors and margins rebuild them).
	const StringName type = get_type_static();
	// Suits only properties whose starting value is zero or empty, such as ANCHOR_BEGIN (0), a
	// margin of 0 or no theme: a value left out of the scene then loads back unchanged.
	const uint32_t stored_nonzero = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	const uint32_t unstored = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORE_IF_NONZERO;
	// The index of each name is passed to the accessors as their Margin argument, so this order
	// must match that enum.
	const char *sides[4] = { "left", "top", "right", "bottom" };
	// The hint lists its names in the order of AnchorType, so choosing "Ratio" stores 2.
	for (int i = 0; i < 4; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, String("anchor/") + sides[i], PROPERTY_HINT_ENUM, "Begin,End,Ratio,Center", stored_nonzero), "set_anchor", "get_anchor", i);
	// Listed after the anchors because set_anchor inside the tree keeps the side in place by
	// changing its margin. Values applied in the listed order therefore end with the margins that
	// were given.
	for (int i = 0; i < 4; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, String("margin/") + sides[i], PROPERTY_HINT_RANGE, "-4096,4096", stored_nonzero), "set_margin", "get_margin", i);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "rect/pos", PROPERTY_HINT_NONE, "", unstored), "set_pos", "get_pos");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "rect/size", PROPERTY_HINT_NONE, "", unstored), "set_size", "get_size");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "rect/min_size", PROPERTY_HINT_NONE, "", stored_nonzero), "set_custom_minimum_size", "get_custom_minimum_size");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::STRING, "hint/tooltip", PROPERTY_HINT_MULTILINE_TEXT, "", stored_nonzero), "set_tooltip", "_get_tooltip");
	for (int i = 0; i < 4; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::NODE_PATH, String("focus_neighbour/") + sides[i]), "set_focus_neighbour", "get_focus_neighbour", i);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "focus/ignore_mouse"), "set_ignore_mouse", "is_ignoring_mouse");
	// Has no store-if-nonzero flag: stop_mouse starts as true, so a false left out of the scene
	// would load back as true.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "focus/stop_mouse"), "set_stop_mouse", "is_stopping_mouse");
	// Always stored: 0 (neither flag) is not the default fill, and a scene
	// that left it out would load it back as fill.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "size_flags/horizontal", PROPERTY_HINT_FLAGS, "Expand,Fill"), "set_h_size_flags", "get_h_size_flags");
	// The hint names the bits from the lowest up: Expand is 1, Fill is 2, and both together give
	// 3, which equals SIZE_EXPAND_FILL.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "size_flags/vertical", PROPERTY_HINT_FLAGS, "Expand,Fill"), "set_v_size_flags", "get_v_size_flags");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "size_flags/stretch_ratio", PROPERTY_HINT_RANGE, "1,128,0.01"), "set_stretch_ratio", "get_stretch_ratio");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "theme/theme", PROPERTY_HINT_RESOURCE_TYPE, "Theme", stored_nonzero), "set_theme", "get_theme");

	// Scenes store anchors as these integers, so reordering AnchorType would change the layout of
	// scenes already saved.
	ObjectTypeDB::bind_integer_constant(type, "ANCHOR_BEGIN", ANCHOR_BEGIN);
	ObjectTypeDB::bind_integer_constant(type, "ANCHOR_END", ANCHOR_END);
	ObjectTypeDB::bind_integer_constant(type, "ANCHOR_RATIO", ANCHOR_RATIO);
	ObjectTypeDB::bind_integer_constant(type, "ANCHOR_CENTER", ANCHOR_CENTER);
	ObjectTypeDB::bind_integer_constant(type, "FOCUS_NONE", FOCUS_NONE);
	ObjectTypeDB::bind_integer_constant(type, "FOCUS_CLICK", FOCUS_CLICK);
	ObjectTypeDB::bind_integer_constant(type, "FOCUS_ALL", FOCUS_ALL);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_RESIZED", NOTIFICATION_RESIZED);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_MOUSE_ENTER", NOTIFICATION_MOUSE_ENTER);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_MOUSE_EXIT", NOTIFICATION_MOUSE_EXIT);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_FOCUS_ENTER", NOTIFICATION_FOCUS_ENTER);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_FOCUS_EXIT", NOTIFICATION_FOCUS_EXIT);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_THEME_CHANGED", NOTIFICATION_THEME_CHANGED);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_MODAL_CLOSE", NOTIFICATION_MODAL_CLOSE);
	// The shapes follow the enum; CURSOR_MAX is left out because it only marks the end of the
	// range.
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_ARROW", CURSOR_ARROW);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_IBEAM", CURSOR_IBEAM);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_POINTING_HAND", CURSOR_POINTING_HAND);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_CROSS", CURSOR_CROSS);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_WAIT", CURSOR_WAIT);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_BUSY", CURSOR_BUSY);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_DRAG", CURSOR_DRAG);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_CAN_DROP", CURSOR_CAN_DROP);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_FORBIDDEN", CURSOR_FORBIDDEN);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_VSIZE", CURSOR_VSIZE);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_HSIZE", CURSOR_HSIZE);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_BDIAGSIZE", CURSOR_BDIAGSIZE);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_FDIAGSIZE", CURSOR_FDIAGSIZE);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_MOVE", CURSOR_MOVE);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_VSPLIT", CURSOR_VSPLIT);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_HSPLIT", CURSOR_HSPLIT);
	ObjectTypeDB::bind_integer_constant(type, "CURSOR_HELP", CURSOR_HELP);
	ObjectTypeDB::bind_integer_constant(type, "SIZE_EXPAND", SIZE_EXPAND);
	ObjectTypeDB::bind_integer_constant(type, "SIZE_FILL", SIZE_FILL);
	ObjectTypeDB::bind_integer_constant(type, "SIZE_EXPAND_FILL", SIZE_EXPAND_FILL);

	// The names must match those that emit_signal uses. The resized, mouse and focus signals are
	// sent from _notification above.
	ObjectTypeDB::add_signal(type, MethodInfo("resized"));
	ObjectTypeDB::add_signal(type, MethodInfo("input_event", PropertyInfo(Variant::INPUT_EVENT, "ev")));
	ObjectTypeDB::add_signal(type, MethodInfo("mouse_enter"));
	ObjectTypeDB::add_signal(type, MethodInfo("mouse_exit"));
	ObjectTypeDB::add_signal(type, MethodInfo("focus_enter"));
	ObjectTypeDB::add_signal(type, MethodInfo("focus_exit"));
	ObjectTypeDB::add_signal(type, MethodInfo("size_flags_changed"));
	ObjectTypeDB::add_signal(type, MethodInfo("minimum_size_changed"));
}

// Nothing to do: the member initializers of Data and the null window pointer give the starting
// state.
Control::Control() {}

Control::~Control() {
	// Normally gone with the tree exit; a control destroyed some other way
	// must not leak its record.
	if (window)
		memdelete(window);
}
