/*************************************************************************/
/*  graph_edit.cpp                                                       */
/*************************************************************************/
// Connections, scrolling, port hit tests and connection dragging of the
// node-graph canvas.
#include "scene/gui/graph_edit.h"
#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"
#include "core/os/input.h"
#include "core/os/keyboard.h"

#include <cmath>

// ---- the layer -----------------------------------------------------------------------

bool GraphEditFilter::has_point(const Point2 &p_point) const {
	// The test is whether some port lies near the point, so a press anywhere else passes through
	// to the node or canvas beneath the layer.
	const GraphEdit *ge = Object::cast_to<GraphEdit>(get_parent());
	return ge && ge->top_layer.get() == this && ge->_filter_input(p_point);
}

// ---- construction and children -------------------------------------------------------

GraphEdit::GraphEdit() {
	GraphEditFilter *layer = memnew(GraphEditFilter);
	// top_layer is set before add_child, because add_child_notify runs inside that call and
	// already looks for the layer.
	top_layer = layer;
	add_child(layer);
	layer->set_stop_mouse(false);
	layer->set_area_as_parent_rect(0);
	// The layer's drawing and input are handled by the editor, which holds the connection list and
	// the state of a drag.
	layer->connect("draw", this, "_top_layer_draw");
	layer->connect("input_event", this, "_top_layer_input");

	HScrollBar *hs = memnew(HScrollBar);
	h_scroll = hs;
	hs->set_name("_h_scroll");
	// The scroll bars belong to the layer, so loops over the editor's own children do not meet
	// them, and they stay above the nodes.
	layer->add_child(hs);
	VScrollBar *vs = memnew(VScrollBar);
	v_scroll = vs;
	vs->set_name("_v_scroll");
	layer->add_child(vs);
	updating = false;
	connecting = false;
	right_disconnects = false;
	hs->connect("value_changed", this, "_scroll_moved");
	vs->connect("value_changed", this, "_scroll_moved");
}

void GraphEdit::_update_layer() {
	GraphEditFilter *layer = top_layer.get();
	if (layer)
		layer->update();
}

void GraphEdit::add_child_notify(Node *p_child) {
	Control::add_child_notify(p_child);
	GraphEditFilter *layer = top_layer.get();
	// The raise is deferred until the add has finished. The layer then becomes the last child
	// again and draws above the new node.
	if (layer)
		layer->call_deferred("raise");
	GraphNode *gn = Object::cast_to<GraphNode>(p_child);
	if (gn) {
		// The node is bound as an extra argument, since the handler has to know which node sent
		// the signal.
		gn->connect("offset_changed", this, "_graph_node_moved", varray(gn));
		gn->connect("raise_request", this, "_graph_node_raised", varray(gn));
		// This only asks for a redraw. The new node gets its position when _top_layer_draw runs
		// _update_scroll.
		_graph_node_moved(gn);
		// Mouse events over a node also reach the editor, so panning works there too.
		gn->set_stop_mouse(false);
	}
}

void GraphEdit::remove_child_notify(Node *p_child) {
	Control::remove_child_notify(p_child);
	// Children leave one by one as the editor is deleted, the layer among
	// them: it is raised only while it lives.
	GraphEditFilter *layer = top_layer.get();
	if (layer && p_child != layer)
		layer->call_deferred("raise");
	// Connections that name the leaving node are not removed here; _top_layer_draw drops them when
	// it no longer finds the node.
	GraphNode *gn = Object::cast_to<GraphNode>(p_child);
	if (gn) {
		gn->disconnect("offset_changed", this, "_graph_node_moved");
		gn->disconnect("raise_request", this, "_graph_node_raised");
	}
}

// Sets no position itself: the redraw it requests recomputes the scroll ranges and places the
// nodes from their offsets.
void GraphEdit::_graph_node_moved(Node *p_gn) {
	GraphNode *gn = Object::cast_to<GraphNode>(p_gn);
	ERR_FAIL_COND(!gn);
	_update_layer();
}

void GraphEdit::_graph_node_raised(Node *p_gn) {
	GraphNode *gn = Object::cast_to<GraphNode>(p_gn);
	ERR_FAIL_COND(!gn);
	// The order matters: the node becomes the last child, then the layer goes after it. The other
	// way round, the node would cover the connections and ports.
	gn->raise();
	GraphEditFilter *layer = top_layer.get();
	if (layer)
		layer->raise();
}

// ---- connections -----------------------------------------------------------------------

static bool graph_edit_same(const GraphEdit::Connection &p_c, const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) {
	// Direction counts: A port 0 to B port 1 is not the same connection as B port 1 to A port 0.
	return p_c.from == p_from && p_c.from_port == p_from_port && p_c.to == p_to && p_c.to_port == p_to_port;
}

// Neither the names nor the ports are checked against the children. Only an exact duplicate is
// turned away, so one port may hold several connections.
Error GraphEdit::connect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) {
	if (is_node_connected(p_from, p_from_port, p_to, p_to_port))
		return OK;
	Connection c;
	c.from = p_from;
	c.from_port = p_from_port;
	c.to = p_to;
	c.to_port = p_to_port;
	connections.push_back(c);
	_update_layer();
	return OK;
}

bool GraphEdit::is_node_connected(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) {
	for (List<Connection>::Element *E = connections.front(); E; E = E->next())
		if (graph_edit_same(E->get(), p_from, p_from_port, p_to, p_to_port))
			return true;
	return false;
}

void GraphEdit::disconnect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) {
	for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		if (graph_edit_same(E->get(), p_from, p_from_port, p_to, p_to_port)) {
			connections.erase(E);
			_update_layer();
			// Leaving at once is enough, because connect_node admits no duplicates, and it is
			// needed, because the erased element can no longer be followed to the next.
			return;
		}
	}
}

void GraphEdit::clear_connections() {
	connections.clear();
	_update_layer();
}

// Replaces whatever the caller's list held with a copy; the pointer must not be null.
void GraphEdit::get_connection_list(List<Connection> *r_connections) const {
	*r_connections = connections;
}

// The form bound for scripts under the name get_connection_list: one Dictionary per connection, in
// list order, with the node names as plain strings. Changing the result leaves the editor's list
// alone.
Array GraphEdit::_get_connection_list() const {
	Array arr;
	for (const List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		Dictionary d;
		d["from"] = String(E->get().from);
		d["from_port"] = E->get().from_port;
		d["to"] = String(E->get().to);
		d["to_port"] = E->get().to_port;
		arr.push_back(d);
	}
	return arr;
}

// Takes effect on a left press over an input port: when on, an existing connection there is picked
// up; when off, a new drag starts from the input.
void GraphEdit::set_right_disconnects(bool p_enable) { right_disconnects = p_enable; }
bool GraphEdit::is_right_disconnects_enabled() const { return right_disconnects; }

// ---- scrolling -----------------------------------------------------------------------

void GraphEdit::_update_scroll() {
	HScrollBar *hs = h_scroll.get();
	VScrollBar *vs = v_scroll.get();
	// The updating flag turns away a nested call while the ranges are being changed below.
	if (updating || !hs || !vs)
		return;
	updating = true;
	Rect2 screen;
	for (int i = 0; i < get_child_count(); i++) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (gn)
			screen = screen.merge(Rect2(gn->get_offset(), gn->get_size()));
	}
	// One editor size is added on each side, so the outermost nodes can be scrolled right out of
	// view. With a single node at (0, 0) of width 300 and an editor 800 wide, the range runs from
	// -800 to 1100 with a page of 800.
	screen.pos -= get_size();
	screen.size += get_size() * 2.0;
	hs->set_min(screen.pos.x);
	hs->set_max(screen.pos.x + screen.size.x);
	hs->set_page(get_size().x);
	if (hs->get_max() - hs->get_min() <= hs->get_page())
		hs->hide();
	else
		hs->show();
	vs->set_min(screen.pos.y);
	vs->set_max(screen.pos.y + screen.size.y);
	vs->set_page(get_size().y);
	if (vs->get_max() - vs->get_min() <= vs->get_page())
		vs->hide();
	else
		vs->show();
	// Called directly, because a node's offset may have changed while the scroll values stayed the
	// same, and then no value_changed would arrive.
	_update_scroll_offset();
	updating = false;
}

void GraphEdit::_update_scroll_offset() {
	HScrollBar *hs = h_scroll.get();
	VScrollBar *vs = v_scroll.get();
	if (!hs || !vs)
		return;
	for (int i = 0; i < get_child_count(); i++) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		// The offset is the node's lasting place on the canvas and the position is derived from
		// it. Offset (300, 200) with scroll values (120, -50) gives position (180, 250).
		if (gn)
			gn->set_pos(gn->get_offset() - Point2(hs->get_val(), vs->get_val()));
	}
}

// Both bars share this handler, so the argument is ignored and both values are read afresh.
void GraphEdit::_scroll_moved(double p_value) {
	_update_scroll_offset();
	_update_layer();
}

// Pans on a middle drag, or on a left drag with the space key held.
void GraphEdit::_input_event(const InputEvent &p_ev) {
	if (p_ev.type != InputEvent::MOUSE_MOTION)
		return;
	const InputEventMouseMotion &m = p_ev.mouse_motion;
	const int middle = 4, left = 1;
	bool space = Input::get_singleton() && Input::get_singleton()->is_key_pressed(KEY_SPACE);
	HScrollBar *hs = h_scroll.get();
	VScrollBar *vs = v_scroll.get();
	if (hs && vs && ((m.button_mask & middle) || ((m.button_mask & left) && space))) {
		// Subtracting makes the canvas follow the pointer: a move of 10 to the right lowers the
		// value by 10 and shifts the nodes 10 to the right. The bars' value_changed signal then
		// does the repositioning.
		hs->set_val(hs->get_val() - m.relative_x);
		vs->set_val(vs->get_val() - m.relative_y);
	}
}

// ---- ports ---------------------------------------------------------------------------

float GraphEdit::_grab_radius() const {
	// Half the port icon's width. The hit test and the drag code share it, so a point the layer
	// claims is also one that grabs a port.
	return widget_texture_size(get_icon("port", "GraphNode")).width * 0.5;
}

// Expects the point in the editor's coordinates, where a port lies at its node's position plus its
// place within the node. A distance equal to the radius is already a miss.
bool GraphEdit::_filter_input(const Point2 &p_point) const {
	float grab_r = _grab_radius();
	for (int i = get_child_count() - 1; i >= 0; i--) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (!gn)
			continue;
		for (int j = 0; j < gn->get_connection_output_count(); j++)
			if ((gn->get_pos() + gn->get_connection_output_pos(j)).distance_to(p_point) < grab_r)
				return true;
		for (int j = 0; j < gn->get_connection_input_count(); j++)
			if ((gn->get_pos() + gn->get_connection_input_pos(j)).distance_to(p_point) < grab_r)
				return true;
	}
	return false;
}

// Runs a drag in three stages: a left press over a port records where it starts, motion moves the
// loose end and snaps it to a matching port, and release sends the request if a port was snapped
// to.
void GraphEdit::_top_layer_input(const InputEvent &p_ev) {
	float grab_r = _grab_radius();
	if (p_ev.type == InputEvent::MOUSE_BUTTON && p_ev.mouse_button.button_index == BUTTON_LEFT && p_ev.mouse_button.pressed) {
		Vector2 mpos(p_ev.mouse_button.x, p_ev.mouse_button.y);
		// Children are searched from last to first, so where ports overlap, the node drawn on top
		// wins.
		for (int i = get_child_count() - 1; i >= 0; i--) {
			GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
			if (!gn)
				continue;
			for (int j = 0; j < gn->get_connection_output_count(); j++) {
				Vector2 pos = gn->get_connection_output_pos(j) + gn->get_pos();
				if (pos.distance_to(mpos) < grab_r) {
					connecting = true;
					connecting_from = gn->get_name();
					connecting_index = j;
					connecting_out = true;
					connecting_type = gn->get_connection_output_type(j);
					connecting_color = gn->get_connection_output_color(j);
					connecting_target = false;
					// The loose end starts on the port itself, giving a curve of no length until
					// the mouse moves.
					connecting_to = pos;
					return;
				}
			}
			for (int j = 0; j < gn->get_connection_input_count(); j++) {
				Vector2 pos = gn->get_connection_input_pos(j) + gn->get_pos();
				if (pos.distance_to(mpos) >= grab_r)
					continue;
				if (right_disconnects) {
					// The first listed connection into this port whose source still exists is
					// picked up, and the drag goes on from its output end. Pressing B port 1 on A
					// port 0 to B port 1 requests that disconnection; releasing on C port 0 then
					// requests A port 0 to C port 0.
					for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
						if (E->get().to != gn->get_name() || E->get().to_port != j)
							continue;
						GraphNode *fr = Object::cast_to<GraphNode>(has_node(NodePath(String(E->get().from))) ? get_node(NodePath(String(E->get().from))) : nullptr);
						if (!fr)
							continue;
						const Connection c = E->get(); // a handler may remove it
						connecting_from = c.from;
						connecting_index = c.from_port;
						connecting_out = true;
						connecting_type = fr->get_connection_output_type(c.from_port);
						connecting_color = fr->get_connection_output_color(c.from_port);
						connecting_target = false;
						connecting_to = pos;
						emit_signal("disconnection_request", String(c.from), c.from_port, String(c.to), c.to_port);
						// The handler may have removed the source node, so the drag begins only if
						// that node is still there; _top_layer_draw needs it to place the curve.
						if (has_node(connecting_from) && Object::cast_to<GraphNode>(get_node(connecting_from)))
							connecting = true;
						return;
					}
				}
				// Reached when picking up is off or no usable connection ends here: the drag
				// starts from the input and looks for an output.
				connecting = true;
				connecting_from = gn->get_name();
				connecting_index = j;
				connecting_out = false;
				connecting_type = gn->get_connection_input_type(j);
				connecting_color = gn->get_connection_input_color(j);
				connecting_target = false;
				connecting_to = pos;
				return;
			}
		}
	}
	if (p_ev.type == InputEvent::MOUSE_MOTION && connecting) {
		Vector2 mpos(p_ev.mouse_motion.x, p_ev.mouse_motion.y);
		connecting_to = mpos;
		// The target is cleared on each motion and searched for anew, so moving off a port loses
		// the snap.
		connecting_target = false;
		_update_layer();
		for (int i = get_child_count() - 1; i >= 0; i--) {
			GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
			if (!gn)
				continue;
			// Only the opposite side is searched: inputs when dragging from an output, outputs
			// when dragging from an input. The starting node is not excluded, so a request may
			// link a node to itself.
			int count = connecting_out ? gn->get_connection_input_count() : gn->get_connection_output_count();
			for (int j = 0; j < count; j++) {
				Vector2 pos = (connecting_out ? gn->get_connection_input_pos(j) : gn->get_connection_output_pos(j)) + gn->get_pos();
				int type = connecting_out ? gn->get_connection_input_type(j) : gn->get_connection_output_type(j);
				// Port types must be equal for a snap; otherwise the loose end stays at the
				// pointer.
				if (type == connecting_type && pos.distance_to(mpos) < grab_r) {
					connecting_target = true;
					connecting_to = pos;
					connecting_target_to = gn->get_name();
					connecting_target_index = j;
					return;
				}
			}
		}
	}
	if (p_ev.type == InputEvent::MOUSE_BUTTON && p_ev.mouse_button.button_index == BUTTON_LEFT && !p_ev.mouse_button.pressed) {
		if (connecting && connecting_target) {
			String from = connecting_from;
			int from_slot = connecting_index;
			String to = connecting_target_to;
			int to_slot = connecting_target_index;
			// Requests run from output to input whichever way the user dragged. A drag from input
			// B port 1 to output A port 0 is swapped and reported as A port 0 to B port 1.
			if (!connecting_out) {
				SWAP(from, to);
				SWAP(from_slot, to_slot);
			}
			emit_signal("connection_request", from, from_slot, to, to_slot);
		}
		// A left release ends the drag even with no target, and the redraw removes the loose
		// curve.
		connecting = false;
		_update_layer();
	}
}

// ---- drawing -------------------------------------------------------------------------

void GraphEdit::_draw_cos_line(const Vector2 &p_from, const Vector2 &p_to, const Color &p_color) {
	const int steps = 20;
	Rect2 r(MIN(p_from.x, p_to.x), MIN(p_from.y, p_to.y), Math::abs(p_to.x - p_from.x), Math::abs(p_to.y - p_from.y));
	Vector2 sign(p_to.x > p_from.x ? 1 : -1, p_to.y > p_from.y ? 1 : -1);
	// Points run from the left edge of the bounding box to the right, so a line that rises to the
	// right needs its height mirrored. From (0, 100) to (200, 0) the signs differ: the curve
	// starts at y 100, passes (100, 50) and ends at y 0.
	bool flip = sign.x * sign.y < 0;
	GraphEditFilter *layer = top_layer.get();
	if (!layer)
		return;
	Vector2 prev;
	for (int i = 0; i <= steps; i++) {
		float d = i / float(steps);
		float c = (float)(0.5 - 0.5 * std::cos(d * Math_PI));
		if (flip)
			c = 1.0f - c;
		Vector2 p = r.pos + Vector2(d * r.size.width, c * r.size.height);
		// The first point has no predecessor to draw from.
		if (i > 0)
			layer->draw_line(prev, p, p_color, 2);
		prev = p;
	}
}

void GraphEdit::_top_layer_draw() {
	// Must come first: it places the nodes, and the port positions used below are taken from them.
	_update_scroll();
	if (connecting) {
		Node *fromn = has_node(connecting_from) ? get_node(connecting_from) : nullptr;
		ERR_FAIL_COND(!fromn);
		GraphNode *from = Object::cast_to<GraphNode>(fromn);
		ERR_FAIL_COND(!from);
		Vector2 pos = from->get_pos() + (connecting_out ? from->get_connection_output_pos(connecting_index) : from->get_connection_input_pos(connecting_index));
		Color col = connecting_color;
		// A snapped curve is drawn brighter, to show that releasing now will make a request.
		if (connecting_target) {
			col.r += 0.4;
			col.g += 0.4;
			col.b += 0.4;
		}
		_draw_cos_line(pos, connecting_to, col);
	}
	// Stale connections are gathered here and erased after the loop, since erasing the current
	// element would break the step to the next one.
	List<List<Connection>::Element *> to_erase;
	for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		NodePath fromp = String(E->get().from);
		NodePath top = String(E->get().to);
		GraphNode *gfrom = Object::cast_to<GraphNode>(has_node(fromp) ? get_node(fromp) : nullptr);
		GraphNode *gto = Object::cast_to<GraphNode>(has_node(top) ? get_node(top) : nullptr);
		// Nodes are looked up by name at each draw, so removing or renaming one drops its
		// connections here, without a signal.
		if (!gfrom || !gto) {
			to_erase.push_back(E);
			continue;
		}
		Vector2 frompos = gfrom->get_connection_output_pos(E->get().from_port) + gfrom->get_pos();
		Color color = gfrom->get_connection_output_color(E->get().from_port);
		Vector2 topos = gto->get_connection_input_pos(E->get().to_port) + gto->get_pos();
		_draw_cos_line(frompos, topos, color);
	}
	while (to_erase.size()) {
		connections.erase(to_erase.front()->get());
		to_erase.pop_front();
	}
}

void GraphEdit::_notification(int p_what) {
	HScrollBar *hs = h_scroll.get();
	VScrollBar *vs = v_scroll.get();
	// The bars are laid out once the editor is ready, from their own minimum sizes. The vertical
	// one takes a strip of that width along the layer's right edge, the horizontal one a strip of
	// that height along the bottom.
	if (p_what == NOTIFICATION_READY && hs && vs) {
		Size2 hmin = hs->get_combined_minimum_size();
		Size2 vmin = vs->get_combined_minimum_size();
		vs->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_END, vmin.width);
		vs->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0);
		vs->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, 0);
		vs->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0);
		hs->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_BEGIN, 0);
		hs->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0);
		hs->set_anchor_and_margin(MARGIN_TOP, ANCHOR_END, hmin.height);
		hs->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0);
	}
	if (p_what == NOTIFICATION_DRAW)
		VisualServer::get_singleton()->canvas_item_set_clip(get_canvas_item(), true);
	// The scroll pages and the margin around the nodes are taken from the editor's size, so both
	// are recomputed when it changes.
	if (p_what == NOTIFICATION_RESIZED) {
		_update_scroll();
		_update_layer();
	}
}

void GraphEdit::_bind_methods() {
	ObjectTypeDB::bind_method("connect_node:Error", &GraphEdit::connect_node);
	ObjectTypeDB::bind_method("is_node_connected", &GraphEdit::is_node_connected);
	ObjectTypeDB::bind_method("disconnect_node", &GraphEdit::disconnect_node);
	ObjectTypeDB::bind_method("get_connection_list", &GraphEdit::_get_connection_list);
	ObjectTypeDB::bind_method("set_right_disconnects", &GraphEdit::set_right_disconnects);
	ObjectTypeDB::bind_method("is_right_disconnects_enabled", &GraphEdit::is_right_disconnects_enabled);
	// The handlers from here on are bound because connect and signals reach them by name.
	ObjectTypeDB::bind_method("_graph_node_moved", &GraphEdit::_graph_node_moved);
	ObjectTypeDB::bind_method("_graph_node_raised", &GraphEdit::_graph_node_raised);
	ObjectTypeDB::bind_method("_top_layer_input", &GraphEdit::_top_layer_input);
	ObjectTypeDB::bind_method("_top_layer_draw", &GraphEdit::_top_layer_draw);
	ObjectTypeDB::bind_method("_scroll_moved", &GraphEdit::_scroll_moved);
	ObjectTypeDB::bind_method("_input_event", &GraphEdit::_input_event);

	const StringName type = get_type_static();
	// Both signals carry the same four arguments, in output to input order, so a handler can pass
	// them straight to connect_node or disconnect_node.
	const PropertyInfo args[4] = { PropertyInfo(Variant::STRING, "from"), PropertyInfo(Variant::INT, "from_slot"), PropertyInfo(Variant::STRING, "to"), PropertyInfo(Variant::INT, "to_slot") };
	ObjectTypeDB::add_signal(type, MethodInfo("connection_request", args[0], args[1], args[2], args[3]));
	ObjectTypeDB::add_signal(type, MethodInfo("disconnection_request", args[0], args[1], args[2], args[3]));
}
