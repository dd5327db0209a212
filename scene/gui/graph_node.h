/*************************************************************************/
/*  graph_node.h                                                         */
/*************************************************************************/
// GraphNode: one box of a node graph, a framed container with a title, an
// optional close button and one row per child control. A row may carry an
// input port on the left edge and an output port on the right; the host
// (GraphEdit) reads the ports' positions, types and colours. The node never
// moves itself: dragging changes its offset, and raising or closing it is
// asked of the host by signals.
#ifndef VARLO_SCENE_GUI_GRAPH_NODE_H
#define VARLO_SCENE_GUI_GRAPH_NODE_H

#include "core/map.h"
#include "scene/gui/container.h"

class GraphNode : public Container {
	OBJ_TYPE(GraphNode, Container);

	struct Slot {
		bool enable_left = false;
		int type_left = 0;
		Color color_left = Color(1, 1, 1, 1);
		bool enable_right = false;
		int type_right = 0;
		Color color_right = Color(1, 1, 1, 1);
	};

	struct ConnCache {
		Vector2 pos; ///< port centre, local, whole pixels
		int type = 0;
		Color color;
	};

	String title;
	bool show_close = false;
	Vector2 offset;
	Rect2 close_rect; ///< as last drawn; empty when not drawn
	Vector<int> cache_y; ///< row centres below the frame's top margin
	Vector<ConnCache> conn_input_cache;
	Vector<ConnCache> conn_output_cache;
	Map<int, Slot> slot_info;
	bool connpos_dirty = true;
	Vector2 drag_from;
	Vector2 drag_accum;
	bool dragging = false;

	/// The child controls that are rows, in child order.
	Vector<Control *> _rows() const;
	void _resort();
	void _connpos_update();
	Slot _slot(int p_idx) const;

protected:
	void _notification(int p_what);
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void _input_event(const InputEvent &p_ev);
	Size2 get_minimum_size() const override;

	void set_title(const String &p_title);
	String get_title() const;
	void set_slot(int p_idx, bool p_enable_left, int p_type_left, const Color &p_color_left, bool p_enable_right, int p_type_right, const Color &p_color_right);
	void clear_slot(int p_idx);
	void clear_all_slots();
	bool is_slot_enabled_left(int p_idx) const;
	int get_slot_type_left(int p_idx) const;
	Color get_slot_color_left(int p_idx) const;
	bool is_slot_enabled_right(int p_idx) const;
	int get_slot_type_right(int p_idx) const;
	Color get_slot_color_right(int p_idx) const;
	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const;

	int get_connection_output_count();
	int get_connection_input_count();
	Vector2 get_connection_output_pos(int p_idx);
	int get_connection_output_type(int p_idx);
	Color get_connection_output_color(int p_idx);
	Vector2 get_connection_input_pos(int p_idx);
	int get_connection_input_type(int p_idx);
	Color get_connection_input_color(int p_idx);

	void set_show_close_button(bool p_enable);
	bool is_close_button_visible() const;
};

#endif // VARLO_SCENE_GUI_GRAPH_NODE_H
