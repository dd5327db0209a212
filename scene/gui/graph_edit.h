/*************************************************************************/
/*  graph_edit.h                                                         */
/*************************************************************************/
// GraphEdit: the canvas of a node graph. Its GraphNode children sit at their
// offsets less the scroll values; connections (output port to input port,
// by node name) are drawn as smooth curves on a layer above the nodes, and
// the user drags new ones from port to compatible port. User gestures are
// only reported ("connection_request", "disconnection_request"): the
// program changes the list with connect_node and disconnect_node.
#ifndef VARLO_SCENE_GUI_GRAPH_EDIT_H
#define VARLO_SCENE_GUI_GRAPH_EDIT_H

#include "scene/gui/graph_node.h"
#include "scene/gui/inner_child.h"
#include "scene/gui/scroll_bar.h"

class GraphEdit;

// The layer above the nodes: draws the connections and claims the mouse
// only over ports, while it is the layer of the GraphEdit it is a child of.
class GraphEditFilter : public Control {
	OBJ_TYPE(GraphEditFilter, Control);

public:
	bool has_point(const Point2 &p_point) const override;
};

class GraphEdit : public Control {
	OBJ_TYPE(GraphEdit, Control);

public:
	struct Connection {
		StringName from;
		StringName to;
		int from_port = 0;
		int to_port = 0;
	};

private:
	InnerChild<HScrollBar> h_scroll; ///< children of the layer
	InnerChild<VScrollBar> v_scroll;
	bool connecting = false;
	String connecting_from;
	bool connecting_out = false;
	int connecting_index = 0;
	int connecting_type = 0;
	Color connecting_color = Color(0, 0, 0, 1);
	bool connecting_target = false;
	Vector2 connecting_to;
	String connecting_target_to;
	int connecting_target_index = 0;
	bool right_disconnects = false;
	bool updating = false;
	List<Connection> connections;
	InnerChild<GraphEditFilter> top_layer;

	friend class GraphEditFilter;
	bool _filter_input(const Point2 &p_point) const;
	float _grab_radius() const;
	void _update_scroll();
	void _update_scroll_offset();
	/// Redraws the layer, when there is one.
	void _update_layer();
	void _scroll_moved(double p_value);
	void _graph_node_moved(Node *p_gn);
	void _graph_node_raised(Node *p_gn);
	void _top_layer_input(const InputEvent &p_ev);
	void _top_layer_draw();
	void _draw_cos_line(const Vector2 &p_from, const Vector2 &p_to, const Color &p_color);
	Array _get_connection_list() const;

protected:
	void _notification(int p_what);
	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;
	static void _bind_methods();

public:
	void _input_event(const InputEvent &p_ev);

	/// Adds the connection unless an identical one exists; OK either way.
	Error connect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port);
	bool is_node_connected(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port);
	void disconnect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port);
	void clear_connections();
	void get_connection_list(List<Connection> *r_connections) const;
	void set_right_disconnects(bool p_enable);
	bool is_right_disconnects_enabled() const;

	GraphEdit();
};

#endif // VARLO_SCENE_GUI_GRAPH_EDIT_H
