/*************************************************************************/
/*  canvas_item.cpp                                                      */
/*************************************************************************/
#include "scene/2d/canvas_item.h"

#include "core/message_queue.h"
#include "core/script_language.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

// ---- editing hooks ----

Variant CanvasItem::edit_get_state() const {
	return Variant();
}

void CanvasItem::edit_set_state(const Variant &p_state) {
}

void CanvasItem::edit_set_rect(const Rect2 &p_edit_rect) {
}

void CanvasItem::edit_rotate(float p_rot) {
}

Size2 CanvasItem::edit_get_minimum_size() const {
	return Size2(-1, -1);
}

// ---- hierarchy ----

CanvasItem *CanvasItem::get_parent_item() const {
	// A top-level item reports no parent item even when its node parent is one, so walks built on
	// this call, such as is_visible() and get_global_transform(), end here.
	if (toplevel)
		return nullptr;
	return Object::cast_to<CanvasItem>(get_parent());
}

CanvasItem *CanvasItem::get_toplevel() const {
	CanvasItem *ci = const_cast<CanvasItem *>(this);
	// Climbs until an item is top-level or its node parent is not a CanvasItem; a plain Node in
	// between therefore ends the branch.
	while (!ci->toplevel && Object::cast_to<CanvasItem>(ci->get_parent()))
		ci = Object::cast_to<CanvasItem>(ci->get_parent());
	return ci;
}

RID CanvasItem::get_canvas_item() const {
	return canvas_item;
}

// ---- attaching to the canvas ----

void CanvasItem::_enter_canvas() {
	// Root items go directly under a canvas and need the search below; the rest hang under their
	// parent item's server item.
	if (!Object::cast_to<CanvasItem>(get_parent()) || toplevel) {
		Node *n = this;
		Viewport *viewport = nullptr;
		canvas_layer = nullptr;
		// Climbs from the item itself to the nearest Viewport, noting the first CanvasLayer
		// passed. With item, Node, CanvasLayer, Viewport, both are found and the layer's world
		// supplies the canvas; without the layer, the viewport's world does.
		while (n) {
			viewport = Object::cast_to<Viewport>(n);
			if (viewport)
				break;
			if (!canvas_layer)
				canvas_layer = Object::cast_to<CanvasLayer>(n);
			n = n->get_parent();
		}

		RID canvas;
		if (canvas_layer) {
			Ref<World2D> world = canvas_layer->get_world_2d();
			if (world.is_valid())
				canvas = world->get_canvas();
		} else if (viewport) {
			Ref<World2D> world = viewport->find_world_2d();
			if (world.is_valid())
				canvas = world->get_canvas();
		}

		VisualServer::get_singleton()->canvas_item_set_parent(canvas_item, canvas);
		// Root items of one canvas share a group, such as "root_canvas7" for canvas id 7, so one
		// call re-raises them all. A non-empty name also marks the item as a root item elsewhere
		// in this class.
		group = "root_canvas" + itos(canvas.get_id());
		add_to_group(group);
		get_tree()->call_group(SceneTree::GROUP_CALL_UNIQUE, group, "_raise_self");
	} else {
		CanvasItem *parent = get_parent_item();
		VisualServer::get_singleton()->canvas_item_set_parent(canvas_item, parent->get_canvas_item());
		parent->_queue_sort_children();
	}

	// Cleared first, since a flag left over from an earlier stay in the tree would make update()
	// return without queuing anything.
	pending_update = false;
	update();
	notification(NOTIFICATION_ENTER_CANVAS);
}

void CanvasItem::_exit_canvas() {
	// Sent before detaching, so listeners still find the item attached and canvas_layer set.
	notification(NOTIFICATION_EXIT_CANVAS, true);
	VisualServer::get_singleton()->canvas_item_set_parent(canvas_item, RID());
	canvas_layer = nullptr;
	group = "";
}

// ---- child order in the server ----

void CanvasItem::_queue_sort_children() {
	if (pending_children_sort)
		return;
	pending_children_sort = true;
	MessageQueue::get_singleton()->push_call(this, "_sort_children");
}

void CanvasItem::_sort_children() {
	// Cleared ahead of the tree test, so an item that left the tree meanwhile can queue a sort
	// again later.
	pending_children_sort = false;
	if (!is_inside_tree())
		return;
	for (int i = 0; i < get_child_count(); i++) {
		CanvasItem *ci = Object::cast_to<CanvasItem>(get_child(i));
		// Top-level children and those with a group hang under a canvas, not under this item, so
		// their order is not decided here. Raising the others one by one in child order leaves the
		// last child in front.
		if (!ci || ci->toplevel || ci->group != "")
			continue;
		VisualServer::get_singleton()->canvas_item_raise(ci->canvas_item);
	}
}

void CanvasItem::_sort_children_if_queued() {
	if (pending_children_sort)
		_sort_children();
}

void CanvasItem::_raise_self() {
	if (!is_inside_tree())
		return;
	VisualServer::get_singleton()->canvas_item_raise(canvas_item);
}

// ---- notifications ----

void CanvasItem::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			first_draw = true;
			pending_children_sort = false;
			// The item may come back under another parent: a cache from its
			// last place would be wrong.
			global_invalid = true;
			// The list entry depends only on the node parent, not on the top-level flag. Top-level
			// children are thus listed too, and _notify_transform() has to skip them.
			CanvasItem *parent = Object::cast_to<CanvasItem>(get_parent());
			if (parent)
				C = parent->children_items.push_back(this);
			_enter_canvas();
			if (!block_transform_notify && !xform_change.in_list())
				get_tree()->xform_change_list.add(&xform_change);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// Unlinked while get_tree() can still be used, so the tree's list keeps no link to an
			// item outside it.
			if (xform_change.in_list())
				get_tree()->xform_change_list.remove(&xform_change);
			_exit_canvas();
			if (C) {
				Object::cast_to<CanvasItem>(get_parent())->children_items.erase(C);
				C = nullptr;
			}
		} break;
		case NOTIFICATION_MOVED_IN_PARENT: {
			// A root item is ordered among the canvas's root items through its group; any other
			// item asks its parent for one deferred sort, however many siblings moved.
			if (group != "") {
				get_tree()->call_group(SceneTree::GROUP_CALL_UNIQUE, group, "_raise_self");
			} else {
				CanvasItem *p = get_parent_item();
				ERR_FAIL_COND(!p);
				p->_queue_sort_children();
			}
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			emit_signal("visibility_changed");
		} break;
	}
}

// ---- visibility ----

bool CanvasItem::is_visible() const {
	if (!is_inside_tree())
		return false;
	// Checks the item's own flag, then each parent item's. For a top-level item the walk stops
	// after the first step, so a hidden node parent does not matter.
	for (const CanvasItem *ci = this; ci; ci = ci->get_parent_item()) {
		if (ci->hidden)
			return false;
	}
	return true;
}

bool CanvasItem::is_hidden() const {
	return hidden;
}

void CanvasItem::_propagate_visibility_changed(bool p_visible) {
	// A listener may free the item: it goes once this returns, its
	// children with it, so they hear nothing more.
	CallLock lock(this);
	notification(NOTIFICATION_VISIBILITY_CHANGED);
	if (p_visible)
		update();
	else
		emit_signal("hide");
	// Returns before _block(), which keeps _block() and _unblock() paired.
	if (is_deletion_pending())
		return;

	_block();
	for (int i = 0; i < get_child_count(); i++) {
		CanvasItem *ci = Object::cast_to<CanvasItem>(get_child(i));
		// A top-level child's visibility does not follow its ancestors, so
		// nothing changed for it or below it.
		if (ci && !ci->hidden && !ci->toplevel)
			ci->_propagate_visibility_changed(p_visible);
	}
	_unblock();
}

void CanvasItem::show() {
	if (!hidden)
		return;
	hidden = false;
	VisualServer::get_singleton()->canvas_item_set_visible(canvas_item, true);
	// Under a hidden parent only the flag changes; the notification comes when that parent is
	// shown and passes it down.
	if (is_inside_tree() && is_visible())
		_propagate_visibility_changed(true);
}

void CanvasItem::hide() {
	if (hidden)
		return;
	// Read before the flag is set, because is_visible() is false afterwards and the branch would
	// never be told.
	const bool was_visible = is_inside_tree() && is_visible();
	hidden = true;
	VisualServer::get_singleton()->canvas_item_set_visible(canvas_item, false);
	if (was_visible)
		_propagate_visibility_changed(false);
}

void CanvasItem::_set_visible_(bool p_visible) {
	if (p_visible)
		show();
	else
		hide();
}

bool CanvasItem::_is_visible_() const {
	return !is_hidden();
}

// ---- redraw ----

void CanvasItem::update() {
	// However many calls arrive before the redraw runs, one is queued. The flag stays set until
	// the redraw ends, so a call made while drawing is dropped too.
	if (!is_inside_tree() || pending_update)
		return;
	pending_update = true;
	MessageQueue::get_singleton()->push_call(this, "_update_callback");
}

void CanvasItem::_update_callback() {
	if (!is_inside_tree()) {
		pending_update = false;
		return;
	}

	// Clearing happens even when the item is not visible, so a hidden item can end up with no
	// commands; becoming visible again therefore has to queue a redraw.
	VisualServer::get_singleton()->canvas_item_clear(canvas_item);
	if (is_visible()) {
		// The first redraw while visible after entering the tree also announces visibility, since
		// entering sends no such notification itself.
		if (first_draw) {
			notification(NOTIFICATION_VISIBILITY_CHANGED);
			first_draw = false;
		}
		// Commands are recorded in a fixed order: notification handlers, then "draw" listeners,
		// then the script.
		drawing = true;
		notification(NOTIFICATION_DRAW);
		emit_signal("draw");
		if (get_script_instance())
			get_script_instance()->call_multilevel_reversed("_draw", nullptr, 0);
		drawing = false;
	}
	pending_update = false;
}

void CanvasItem::item_rect_changed() {
	update();
	emit_signal("item_rect_changed");
}

// ---- top level ----

void CanvasItem::set_as_toplevel(bool p_toplevel) {
	if (toplevel == p_toplevel)
		return;
	// Outside the tree there is nothing to move; _enter_canvas() reads the flag on entry.
	if (!is_inside_tree()) {
		toplevel = p_toplevel;
		return;
	}
	_exit_canvas();
	// Set between the two calls because _enter_canvas() chooses between canvas and parent item by
	// this flag.
	toplevel = p_toplevel;
	_enter_canvas();
	// Gaining or losing the parent's transform moves the whole branch.
	_notify_transform(this);
}

bool CanvasItem::is_set_as_toplevel() const {
	return toplevel;
}

// ---- server state ----

void CanvasItem::set_blend_mode(BlendMode p_blend_mode) {
	ERR_FAIL_INDEX(p_blend_mode, 5);
	blend_mode = p_blend_mode;
	VisualServer::get_singleton()->canvas_item_set_blend_mode(canvas_item, VisualServer::MaterialBlendMode(blend_mode));
}

CanvasItem::BlendMode CanvasItem::get_blend_mode() const {
	return blend_mode;
}

void CanvasItem::set_light_mask(int p_light_mask) {
	light_mask = p_light_mask;
	VisualServer::get_singleton()->canvas_item_set_light_mask(canvas_item, light_mask);
}

int CanvasItem::get_light_mask() const {
	return light_mask;
}

void CanvasItem::set_opacity(float p_opacity) {
	opacity = p_opacity;
	VisualServer::get_singleton()->canvas_item_set_opacity(canvas_item, opacity);
}

float CanvasItem::get_opacity() const {
	return opacity;
}

void CanvasItem::set_self_opacity(float p_self_opacity) {
	self_opacity = p_self_opacity;
	VisualServer::get_singleton()->canvas_item_set_self_opacity(canvas_item, self_opacity);
}

float CanvasItem::get_self_opacity() const {
	return self_opacity;
}

void CanvasItem::set_draw_behind_parent(bool p_enable) {
	if (behind == p_enable)
		return;
	behind = p_enable;
	VisualServer::get_singleton()->canvas_item_set_on_top(canvas_item, !behind);
}

bool CanvasItem::is_draw_behind_parent_enabled() const {
	return behind;
}

void CanvasItem::_set_on_top(bool p_on_top) {
	set_draw_behind_parent(!p_on_top);
}

bool CanvasItem::_is_on_top() const {
	return !behind;
}

void CanvasItem::set_material(const Ref<CanvasItemMaterial> &p_material) {
	material = p_material;
	VisualServer::get_singleton()->canvas_item_set_material(canvas_item, material.is_valid() ? material->get_rid() : RID());
}

Ref<CanvasItemMaterial> CanvasItem::get_material() const {
	return material;
}

void CanvasItem::set_use_parent_material(bool p_use_parent_material) {
	use_parent_material = p_use_parent_material;
	VisualServer::get_singleton()->canvas_item_set_use_parent_material(canvas_item, use_parent_material);
}

bool CanvasItem::get_use_parent_material() const {
	return use_parent_material;
}

// ---- transforms ----

void CanvasItem::set_block_transform_notify(bool p_enable) {
	// Affects later changes only: an item already in the tree's change list stays there.
	block_transform_notify = p_enable;
}

bool CanvasItem::is_block_transform_notify_enabled() const {
	return block_transform_notify;
}

Matrix32 CanvasItem::get_global_transform() const {
	// Recomputes only the stale part of the chain, recursing up to the root item. With a parent
	// translated by (100, 0) and a local translation of (5, 2), the result is translated by (105,
	// 2).
	if (global_invalid) {
		const CanvasItem *pi = get_parent_item();
		if (pi)
			global_transform = pi->get_global_transform() * get_transform();
		else
			global_transform = get_transform();
		global_invalid = false;
	}
	return global_transform;
}

void CanvasItem::_notify_transform(CanvasItem *p_node) {
	// The shortcut holds because reading a global transform first refreshes all parent items: a
	// stale item cannot have an up-to-date item below it, top-level branches aside.
	if (p_node->xform_change.in_list() && p_node->global_invalid)
		return; // already stale and queued: so is everything below

	p_node->global_invalid = true;
	// A blocked item is still marked stale and its children are still visited; only its own
	// queuing is left out.
	if (!p_node->xform_change.in_list() && !p_node->block_transform_notify && p_node->is_inside_tree())
		get_tree()->xform_change_list.add(&p_node->xform_change);

	for (List<CanvasItem *>::Element *E = p_node->children_items.front(); E; E = E->next()) {
		CanvasItem *ci = E->get();
		if (ci->toplevel)
			continue;
		_notify_transform(ci);
	}
}

CanvasItem::CanvasItem() :
		xform_change(this) {
	canvas_item = VisualServer::get_singleton()->canvas_item_create();
}

CanvasItem::~CanvasItem() {
	VisualServer::get_singleton()->free(canvas_item);
}
