/*************************************************************************/
/*  control.h                                                            */
/*************************************************************************/
// Control: the base of every GUI node.
//
// A control is a canvas item that places itself inside its parent's area:
// each side has an anchor mode and a margin, and from these and the parent's
// size the control computes and caches its position and size, never below
// its combined minimum size. It also finds the icons, style boxes, fonts,
// colours and constants it draws with (its own overrides, then the themes of
// its theme owners, then the default theme), and every control without a
// control above it in its canvas is a window root that owns a Window record
// through which the input of all controls below it is dispatched.
//
// The code is cut by concept:
//   control.cpp ........... construction, lifecycle notifications (parent,
//                           viewport, window root, subwindows), bindings
//   control_layout.cpp .... anchors and margins, the rectangle, minimum size,
//                           size flags, editing hooks
//   control_theme.cpp ..... theme lookup, overrides and their properties,
//                           spreading the theme owner
//
// Layout runs down the tree through signals: a parent's "item_rect_changed"
// (or the viewport's "size_changed" for a control without a parent canvas
// item) is connected to each child's "_size_changed" while the child is in
// its canvas. Minimum-size changes go up: one deferred "_update_minimum_size"
// per control per flush, on the control and each control ancestor.
//
// Main thread only, like the scene tree.
#ifndef VARLO_SCENE_GUI_CONTROL_H
#define VARLO_SCENE_GUI_CONTROL_H

#include "core/hash_map.h"
#include "core/list.h"
#include "core/math/math_2d.h"
#include "core/os/input_event.h"
#include "core/path_db.h"
#include "scene/2d/canvas_item.h"
#include "scene/gui/inner_child.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"

class Label;
class Panel;
class Timer;
class Viewport;

/// The base of every GUI node: anchored layout, minimum size, size flags,
/// theme lookup and the window record of window roots.
class Control : public CanvasItem {
	OBJ_TYPE(Control, CanvasItem);

public:
	/// How a side's margin is read against the parent's extent. A fixed
	/// underlying type, so that a mode outside the list, as a script may
	/// pass, is a value set_anchor's range check sees.
	enum AnchorType : int {
		ANCHOR_BEGIN, ///< offset from the parent's left or top edge
		ANCHOR_END, ///< offset back from the right or bottom edge
		ANCHOR_RATIO, ///< fraction of the parent's extent
		ANCHOR_CENTER, ///< offset back from the parent's middle
	};

	/// Which kinds of keyboard focus the control accepts.
	enum FocusMode : int {
		FOCUS_NONE,
		FOCUS_CLICK,
		FOCUS_ALL
	};

	/// Bits of the size flags that containers read.
	enum SizeFlags {
		SIZE_EXPAND = 1,
		SIZE_FILL = 2,
		SIZE_EXPAND_FILL = SIZE_EXPAND | SIZE_FILL
	};

	/// Mouse cursor shapes a control may ask for.
	enum CursorShape : int {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
		CURSOR_MAX
	};

	/// Notifications of controls; they follow the canvas-item ones.
	enum {
		NOTIFICATION_RESIZED = 40, ///< the layout moved or resized the control
		NOTIFICATION_MOUSE_ENTER = 41,
		NOTIFICATION_MOUSE_EXIT = 42,
		NOTIFICATION_FOCUS_ENTER = 43,
		NOTIFICATION_FOCUS_EXIT = 44,
		NOTIFICATION_THEME_CHANGED = 45, ///< an override or the applying theme changed
		NOTIFICATION_MODAL_CLOSE = 46,
	};

	/// The input record a window root owns while it is in the tree. Its
	/// control pointers are cleared when the control they name hides or
	/// leaves the tree, so it never points outside the tree.
	struct Window {
		bool key_event_accepted = false; ///< set by accept_event during a delivery
		Control *mouse_focus = nullptr; ///< captured the mouse with a press
		int mouse_focus_button = -1; ///< button of that press
		Control *key_focus = nullptr; ///< keyboard focus owner
		Control *mouse_over = nullptr; ///< under the pointer at the last motion
		Control *tooltip = nullptr; ///< whose tooltip is pending
		InnerChild<Panel> tooltip_popup; ///< the window's TooltipPanel (a child of the root)
		InnerChild<Label> tooltip_label; ///< the TooltipLabel inside it
		Point2 tooltip_pos; ///< pointer, root-local, when the tooltip timer started
		Point2 last_mouse_pos; ///< pointer of the last motion, canvas coordinates
		Point2 drag_accum; ///< pointer travel since the left button went down
		bool drag_attempted = false; ///< drag data already asked for this press
		Variant drag_data; ///< what is being dragged; nil when nothing
		Control *drag_preview = nullptr; ///< follows the pointer while dragging
		InnerChild<Timer> tooltip_timer; ///< shows tooltips (a child of the root)
		List<Control *> modal_stack; ///< open modals, oldest first
		uint32_t cancelled_input_ID = 0; ///< events with this ID are ignored
		Matrix32 focus_inv_xform; ///< canvas to local of the last mouse target
		bool subwindow_order_dirty = false; ///< modal stack and subwindows need sorting
		List<Control *> subwindows; ///< the window's top-level subwindows
		bool disable_input = false; ///< the window ignores every event
	};

	/// Orders controls by their place in the tree (an ancestor first, then
	/// siblings by index): the order a window's subwindows and modals keep,
	/// so that each list ends with the control drawn last.
	struct CComparator {
		bool operator()(const Control *p_a, const Control *p_b) const { return p_b->is_greater_than(p_a); }
	};

private:
	/// The control's whole state; the defaults are every widget's start.
	struct Data {
		Point2 pos_cache; ///< top-left in the parent area, as last laid out
		Size2 size_cache; ///< size as last laid out
		float margin[4] = { 0, 0, 0, 0 }; ///< per side, read by its anchor
		AnchorType anchor[4] = { ANCHOR_BEGIN, ANCHOR_BEGIN, ANCHOR_BEGIN, ANCHOR_BEGIN };
		FocusMode focus_mode = FOCUS_NONE;
		int h_size_flags = SIZE_FILL;
		int v_size_flags = SIZE_FILL;
		float expand = 1.0; ///< stretch ratio
		bool pending_min_size_update = false; ///< a deferred update is queued
		Point2 custom_minimum_size;
		bool ignore_mouse = false; ///< never the target of a mouse event
		bool stop_mouse = true; ///< mouse events do not bubble past it
		Control *parent = nullptr; ///< the parent node when it is a control
		Control *window = nullptr; ///< the window root (maybe this control)
		bool modal = false;
		bool modal_exclusive = false;
		Ref<Theme> theme; ///< the theme set on this control
		Control *theme_owner = nullptr; ///< nearest control whose theme applies
		String tooltip;
		CursorShape default_cursor = CURSOR_ARROW;
		List<Control *>::Element *MI = nullptr; ///< entry in the window's modal stack
		List<Control *>::Element *SI = nullptr; ///< entry in the window's subwindows
		CanvasItem *parent_canvas_item = nullptr; ///< whose rect is the parent area
		Viewport *viewport = nullptr; ///< nearest viewport above
		ObjectID modal_prev_focus_owner = 0; ///< focus to restore when the modal closes
		NodePath focus_neighbour[4];
		HashMap<StringName, Ref<Texture>, StringNameHasher> icon_override;
		HashMap<StringName, Ref<StyleBox>, StringNameHasher> style_override;
		HashMap<StringName, Ref<Font>, StringNameHasher> font_override;
		HashMap<StringName, Color, StringNameHasher> color_override;
		HashMap<StringName, int, StringNameHasher> constant_override;
	} data;

	/// Owned while this control is a window root inside the tree.
	Window *window = nullptr;

	/// Lets the tests read the window record and the pending mark.
	friend class ControlTestAccess;

	// ---- layout ----
	/// Side coordinate of a margin read by its anchor, floored.
	static float _a2s(float p_val, AnchorType p_anchor, float p_range);
	/// The margin that puts a side at p_val under p_anchor; p_keep when a
	/// ratio of a parent without extent would not be finite.
	static float _s2a(float p_val, AnchorType p_anchor, float p_range, float p_keep);
	/// The parent's extent along an axis (lowest bit of p_idx); 1 outside the tree.
	float _get_parent_range(int p_idx) const;

	// ---- lifecycle ----
	/// Parent, viewport, window root, layout connection, subwindow entry.
	void _gui_enter_canvas();
	/// Undoes _gui_enter_canvas.
	void _gui_exit_canvas();
	/// Window record and tooltip timer for a window root; first layout.
	void _gui_enter_tree();
	/// Clears the window's references to this control; drops its record.
	void _gui_exit_tree();
	// Clears every pointer of p_window's record that names this control.
	void _forget_in_window(Window *p_window);
	/// Hide: the window's references cleared; show: layout.
	void _gui_visibility_changed();
	/// The window record this control belongs to; null when none.
	Window *_get_window_record() const;

	// ---- theme ----
	/// The walk of the five getters: override (empty type only), theme
	/// owners up the tree, default theme. p_default_font adds the font-only
	/// step: an owner's theme with a default font answers every font it lacks.
	template <class T, class M>
	T _theme_lookup(const M &p_overrides, const StringName &p_name, const StringName &p_type, bool (Theme::*p_has)(const StringName &, const StringName &) const, T (Theme::*p_get)(const StringName &, const StringName &) const, bool p_default_font) const;
	/// The same walk for the has_* family, without the default-font step.
	template <class M>
	bool _theme_has(const M &p_overrides, const StringName &p_name, const StringName &p_type, bool (Theme::*p_has)(const StringName &, const StringName &) const) const;

	// ---- input ----
	/// The three paths of the dispatcher; each works on the caller's copy.
	void _window_mouse_button(InputEvent &p_event);
	void _window_mouse_motion(InputEvent &p_event);
	void _window_key(const InputEvent &p_event);
	/// Makes every window ignore the event and skips unhandled input.
	void _window_consume(const InputEvent &p_event);
	/// Global transform of the root's parent canvas item; identity when none.
	Matrix32 _window_parent_xform() const;
	/// Closes the last modal when it is not exclusive.
	void _window_close_modal(Control *p_modal);
	/// Whether p_over may be reached while a modal is open.
	bool _window_modal_allows(Control *p_over) const;

	// ---- focus ----
	/// The geometric neighbour search below p_at.
	void _window_find_focus_neighbour(const Vector2 &p_dir, Node *p_at, const Point2 *p_points, float p_min, float &r_closest_dist, Control **r_closest);

	// ---- tooltip ----
	/// A window root's tooltip timer, then its hidden popup with the label.
	void _window_make_tooltip();
	/// Frees what _window_make_tooltip made; the record stays.
	void _window_free_tooltip();
	/// The window's tooltip panel as a node; null when it has none.
	Node *_window_tooltip_panel_node() const;
	/// Hides the window's tooltip panel, when there is one.
	void _window_hide_tooltip_panel();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_notification);
	static void _bind_methods();

public:
	// ---- layout ----
	/// Changes a side's anchor; inside the tree the side keeps its place.
	void set_anchor(Margin p_margin, AnchorType p_anchor);
	AnchorType get_anchor(Margin p_margin) const;
	/// Stores a side's margin and lays out again.
	void set_margin(Margin p_margin, float p_value);
	float get_margin(Margin p_margin) const;
	/// set_anchor, then set_margin.
	void set_anchor_and_margin(Margin p_margin, AnchorType p_anchor, float p_pos);
	/// Left and top margins.
	void set_begin(const Size2 &p_point);
	Size2 get_begin() const;
	/// Right and bottom margins.
	void set_end(const Size2 &p_point);
	Size2 get_end() const;
	/// Moves the control, keeping its size (at least the minimum).
	void set_pos(const Point2 &p_point);
	Point2 get_pos() const;
	/// Resizes the control; the left and top margins stay.
	void set_size(const Size2 &p_size);
	Size2 get_size() const;
	/// Moves the control to a point of its canvas.
	void set_global_pos(const Point2 &p_point);
	Point2 get_global_pos() const;
	/// (cached position, cached size).
	Rect2 get_rect() const;
	/// (global position, cached size).
	Rect2 get_global_rect() const;
	/// The global rect moved by the viewport's visible rect position.
	Rect2 get_window_rect() const;
	/// ((0, 0), cached size).
	virtual Rect2 get_item_rect() const override;
	/// Translation by the cached position; a control never rotates or scales.
	virtual Matrix32 get_transform() const override;
	/// Size of the area the control is laid out in; (0, 0) outside the tree.
	Size2 get_parent_area_size() const;
	/// The parent node when it is a control.
	Control *get_parent_control() const;
	/// Fills the parent, inset by p_margin on every side.
	void set_area_as_parent_rect(int p_margin = 0);
	/// Recomputes the rectangle from anchors and margins.
	void _size_changed();

	/// Content size; subclasses and scripts override it.
	virtual Size2 get_minimum_size() const;
	/// Per axis the larger of get_minimum_size and the custom minimum.
	virtual Size2 get_combined_minimum_size() const;
	void set_custom_minimum_size(const Size2 &p_custom);
	Size2 get_custom_minimum_size() const;
	/// Queues one deferred minimum-size update here and up the controls.
	void minimum_size_changed();
	/// The deferred step of minimum_size_changed.
	void _update_minimum_size();

	/// Size flags and stretch ratio read by containers.
	void set_h_size_flags(int p_flags);
	int get_h_size_flags() const;
	void set_v_size_flags(int p_flags);
	int get_v_size_flags() const;
	void set_stretch_ratio(float p_ratio);
	float get_stretch_ratio() const;

	/// Editing hooks for tools that move and size items.
	virtual Variant edit_get_state() const override;
	virtual void edit_set_state(const Variant &p_state) override;
	virtual void edit_set_rect(const Rect2 &p_edit_rect) override;
	virtual Size2 edit_get_minimum_size() const override;

	// ---- theme ----
	/// Sets the control's own theme and spreads the new owner below.
	void set_theme(const Ref<Theme> &p_theme);
	/// The control's own theme, not the one that applies.
	Ref<Theme> get_theme() const;
	/// Per-control overrides; null resources are refused.
	void add_icon_override(const StringName &p_name, const Ref<Texture> &p_icon);
	void add_style_override(const StringName &p_name, const Ref<StyleBox> &p_style);
	void add_font_override(const StringName &p_name, const Ref<Font> &p_font);
	void add_color_override(const StringName &p_name, const Color &p_color);
	void add_constant_override(const StringName &p_name, int p_constant);
	/// Theme items: override (empty type only), theme owners, default theme.
	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<Font> get_font(const StringName &p_name, const StringName &p_type = StringName()) const;
	Color get_color(const StringName &p_name, const StringName &p_type = StringName()) const;
	int get_constant(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_icon(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_stylebox(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_font(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_color(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_constant(const StringName &p_name, const StringName &p_type = StringName()) const;
	/// Sets the theme owner of this control and its unthemed control subtree.
	void _propagate_theme_changed(Control *p_owner);

	// ---- lifecycle ----
	/// The window root of this control; null outside a canvas.
	Control *get_window() const;
	/// Inside the tree and owning a window record.
	bool is_window() const;
	/// Inside the tree, no parent canvas item, not a window root, top-level.
	bool is_toplevel_control() const;

	// ---- input ----
	/// Entry point reached through the viewport's GUI group.
	void _gui_input(const InputEvent &p_event);
	/// The dispatcher of a window root.
	virtual void _window_input_event(InputEvent p_event);
	/// Delivers to p_control and bubbles up its parent controls.
	void _window_call_input(Control *p_control, const InputEvent &p_input);
	/// Hit testing: the control under p_global (canvas coordinates) below
	/// p_node, whose parent has the global transform p_xform.
	Control *_find_control_at_pos(CanvasItem *p_node, const Point2 &p_global, const Matrix32 &p_xform, Matrix32 &r_inv_xform);
	/// Kept for the interface; finds nothing.
	Control *_find_next_visible_control_at_pos(Node *p_node, const Point2 &p_global, Matrix32 &r_xform) const;
	/// Whether a local point hits the control: the script's answer, else its rectangle.
	virtual bool has_point(const Point2 &p_point) const;
	/// True in a class that hides its children outside has_point.
	virtual bool clips_input() const;
	/// Stops the event being delivered.
	void accept_event();
	/// The window root's side of accept_event.
	void _window_accept_event();
	/// Every event with this ID is ignored from now on.
	void _window_cancel_input_ID(int p_input);
	/// Hit testing passes through this control to its children.
	void set_ignore_mouse(bool p_ignore);
	bool is_ignoring_mouse() const;
	/// Mouse events stop here instead of bubbling to the parent control.
	void set_stop_mouse(bool p_stop);
	bool is_stopping_mouse() const;
	/// Gives typed text to the keyboard focus owner's "set_text".
	void _input_text(const String &p_text);
	/// Opens the control as a modal of its window.
	void show_modal(bool p_exclusive = false);
	/// Takes the control off the modal stack; may hand focus back.
	void _modal_stack_remove();
	/// Sorts the modal stack into tree order.
	void _window_sort_modal_stack();
	/// Sorts the modal stack and the subwindows when their order is stale.
	void _window_sort_subwindows();
	/// Belongs to a window with an open modal.
	bool window_has_modal_stack() const;

	// ---- focus ----
	/// How the control may take focus; FOCUS_NONE drops the focus it has.
	void set_focus_mode(FocusMode p_focus_mode);
	FocusMode get_focus_mode() const;
	/// This control is its window's keyboard focus owner.
	bool has_focus() const;
	/// Takes keyboard focus from every window of the tree.
	void grab_focus();
	/// Gives up focus when this control has it.
	void release_focus();
	/// The keyboard focus owner of this control's window.
	Control *get_focus_owner() const;
	/// Group call: drops this window's focus owner.
	void _window_remove_focus();
	/// The next / previous FOCUS_ALL control in tree order, wrapping; null
	/// when there is none.
	Control *find_next_valid_focus() const;
	Control *find_prev_valid_focus() const;
	/// Explicit neighbour paths by margin.
	void set_focus_neighbour(Margin p_margin, const NodePath &p_neighbour);
	NodePath get_focus_neighbour(Margin p_margin) const;
	/// The neighbour in a direction: the explicit path followed, else the
	/// nearest FOCUS_ALL control beyond that edge. p_count bounds the chain.
	Control *_get_focus_neighbour(Margin p_margin, int p_count = 0);
	/// Takes over the mouse capture of another control.
	void grab_click_focus();

	// ---- tooltip ----
	/// The text shown at the next tooltip showing.
	void set_tooltip(const String &p_tooltip);
	/// The tooltip at a local position; the same text everywhere here.
	virtual String get_tooltip(const Point2 &p_pos) const;
	String _get_tooltip() const;
	/// Timer step: shows the pending tooltip beside the pointer.
	void _window_show_tooltip();
	/// Group call: drops the pending tooltip and hides the panel.
	void _window_cancel_tooltip();
	/// The shape asked for at the next motion over the control.
	void set_default_cursor_shape(CursorShape p_cursor);
	CursorShape get_default_cursor_shape() const;
	/// The cursor at a local position; the default shape here.
	virtual CursorShape get_cursor_shape(const Point2 &p_pos) const;
	/// Moves the pointer to a local position.
	void warp_mouse(const Point2 &p_to_pos);
	/// Drag and drop, answered by scripts unless a class overrides them.
	virtual Variant get_drag_data(const Point2 &p_point);
	virtual bool can_drop_data(const Point2 &p_point, const Variant &p_data) const;
	virtual void drop_data(const Point2 &p_point, const Variant &p_data);
	/// Starts a drag from code.
	void force_drag(const Variant &p_data, Control *p_control);
	/// Installs the control that follows the pointer during a drag.
	void set_drag_preview(Control *p_control);

	Control();
	~Control();
};

#endif // VARLO_SCENE_GUI_CONTROL_H
