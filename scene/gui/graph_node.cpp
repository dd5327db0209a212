/*************************************************************************/
/*  graph_node.cpp                                                       */
/*************************************************************************/
// Rows, ports, drawing and dragging of a graph node.
#include "scene/gui/graph_node.h"
#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"

static const char *graph_node_slot_words[6] = { "left_enabled", "left_type", "left_color", "right_enabled", "right_type", "right_color" };

Vector<Control *> GraphNode::_rows() const {
	Vector<Control *> rows;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (c && !c->is_set_as_toplevel())
			rows.push_back(c);
	}
	return rows;
}

GraphNode::Slot GraphNode::_slot(int p_idx) const {
	const Map<int, Slot>::Element *E = slot_info.find(p_idx);
	return E ? E->get() : Slot();
}

// ---- stored per-row settings -------------------------------------------------------

// The slot field a "slot/<row>/<word>" name addresses: 0..5 in the order
// of graph_node_slot_words, -1 for a name that is none of them.
static int graph_node_slot_field(const String &p_name, int *r_row) {
	if (!p_name.begins_with("slot/"))
		return -1;
	*r_row = p_name.get_slice("/", 1).to_int();
	String what = p_name.get_slice("/", 2);
	for (int i = 0; i < 6; i++)
		if (what == graph_node_slot_words[i])
			return i;
	return -1;
}

bool GraphNode::_set(const StringName &p_name, const Variant &p_value) {
	int idx = 0;
	int field = graph_node_slot_field(p_name, &idx);
	if (field < 0)
		return false;
	Slot s = _slot(idx);
	switch (field) {
		case 0: s.enable_left = p_value; break;
		case 1: s.type_left = p_value; break;
		case 2: s.color_left = p_value; break;
		case 3: s.enable_right = p_value; break;
		case 4: s.type_right = p_value; break;
		default: s.color_right = p_value; break;
	}
	set_slot(idx, s.enable_left, s.type_left, s.color_left, s.enable_right, s.type_right, s.color_right);
	update();
	return true;
}

bool GraphNode::_get(const StringName &p_name, Variant &r_ret) const {
	int idx = 0;
	int field = graph_node_slot_field(p_name, &idx);
	if (field < 0)
		return false;
	Slot s = _slot(idx);
	const Variant values[6] = { s.enable_left, s.type_left, s.color_left, s.enable_right, s.type_right, s.color_right };
	r_ret = values[field];
	return true;
}

void GraphNode::_get_property_list(List<PropertyInfo> *p_list) const {
	static const Variant::Type types[6] = { Variant::BOOL, Variant::INT, Variant::COLOR, Variant::BOOL, Variant::INT, Variant::COLOR };
	int rows = _rows().size();
	for (int n = 0; n < rows; n++) {
		String base = "slot/" + itos(n) + "/";
		for (int i = 0; i < 6; i++)
			p_list->push_back(PropertyInfo(types[i], base + graph_node_slot_words[i]));
	}
}

// ---- layout and ports ----------------------------------------------------------------

// The separation is added before a row only once vofs is past the first
// row's start: the first gap lands after the last row instead. The port
// recurrence below repeats it, so ports stay level with their rows.
void GraphNode::_resort() {
	int sep = get_constant("separation");
	Ref<StyleBox> sb = get_stylebox("frame");
	int w = (int)(get_size().width - sb->get_minimum_size().width);
	cache_y.clear();
	int vofs = 0;
	Vector<Control *> rows = _rows();
	for (int i = 0; i < rows.size(); i++) {
		int h = (int)rows[i]->get_combined_minimum_size().height;
		fit_child_in_rect(rows[i], Rect2(sb->get_margin(MARGIN_LEFT), sb->get_margin(MARGIN_TOP) + vofs, w, h));
		cache_y.push_back((int)(vofs + h * 0.5));
		if (vofs > 0)
			vofs += sep;
		vofs += h;
	}
	update();
	connpos_dirty = true;
}

void GraphNode::_connpos_update() {
	int edgeofs = get_constant("port_offset");
	int sep = get_constant("separation");
	Ref<StyleBox> sb = get_stylebox("frame");
	conn_input_cache.clear();
	conn_output_cache.clear();
	int vofs = 0;
	int idx = 0;
	Vector<Control *> rows = _rows();
	for (int i = 0; i < rows.size(); i++) {
		int h = (int)rows[i]->get_combined_minimum_size().height;
		int y = (int)(sb->get_margin(MARGIN_TOP) + vofs);
		if (const Map<int, Slot>::Element *E = slot_info.find(idx)) {
			const Slot *s = &E->get();
			if (s->enable_left) {
				ConnCache cc;
				cc.pos = Vector2(edgeofs, y + h / 2);
				cc.type = s->type_left;
				cc.color = s->color_left;
				conn_input_cache.push_back(cc);
			}
			if (s->enable_right) {
				ConnCache cc;
				cc.pos = Vector2((int)(get_size().width - edgeofs), y + h / 2);
				cc.type = s->type_right;
				cc.color = s->color_right;
				conn_output_cache.push_back(cc);
			}
		}
		if (vofs > 0)
			vofs += sep;
		vofs += h;
		idx++;
	}
	connpos_dirty = false;
}

Size2 GraphNode::get_minimum_size() const {
	int sep = get_constant("separation");
	Ref<StyleBox> sb = get_stylebox("frame");
	Size2 ms(widget_string_size(get_font("title_font"), title).width, 0);
	if (show_close)
		ms.width += widget_texture_size(get_icon("close")).width + sep;
	Vector<Control *> rows = _rows();
	for (int i = 0; i < rows.size(); i++) {
		Size2i size = rows[i]->get_combined_minimum_size();
		if (i > 0)
			ms.height += sep;
		ms.height += size.height;
		ms.width = MAX(ms.width, size.width);
	}
	return ms + sb->get_minimum_size();
}

void GraphNode::_notification(int p_what) {
	if (p_what == NOTIFICATION_SORT_CHILDREN) {
		_resort();
		return;
	}
	if (p_what != NOTIFICATION_DRAW)
		return;
	RID ci = get_canvas_item();
	Ref<StyleBox> sb = get_stylebox("frame");
	Ref<Texture> port = get_icon("port");
	Ref<Texture> close = get_icon("close");
	int close_offset = get_constant("close_offset");
	Ref<Font> title_font = get_font("title_font");
	int title_offset = get_constant("title_offset");
	Color title_color = get_color("title_color");
	int edgeofs = get_constant("port_offset");
	Size2 port_size = widget_texture_size(port);
	Point2i icofs = -port_size * 0.5;
	icofs.y = (int)(icofs.y + sb->get_margin(MARGIN_TOP));
	sb->draw(ci, Rect2(Point2(), get_size()));
	int w = (int)(get_size().width - sb->get_minimum_size().width);
	Size2 close_size = widget_texture_size(close);
	if (show_close)
		w -= close_size.width;
	widget_draw_string(title_font, ci, Point2(sb->get_margin(MARGIN_LEFT), widget_font_ascent(title_font) - widget_font_height(title_font) + title_offset), title, title_color, w);
	if (show_close) {
		Vector2 cpos = Point2(w + sb->get_margin(MARGIN_LEFT), close_offset - close_size.height);
		widget_draw_texture(close, ci, cpos);
		close_rect = Rect2(cpos, close_size);
	} else {
		close_rect = Rect2();
	}
	for (Map<int, Slot>::Element *E = slot_info.front(); E; E = E->next()) {
		if (E->key() < 0 || E->key() >= cache_y.size())
			continue;
		const Slot &s = E->get();
		if (s.enable_left)
			widget_draw_texture(port, ci, Point2i(icofs + Point2i(edgeofs, cache_y[E->key()])), s.color_left);
		if (s.enable_right)
			widget_draw_texture(port, ci, Point2i(icofs + Point2i((int)(get_size().width - edgeofs), cache_y[E->key()])), s.color_right);
	}
}

// ---- slots -------------------------------------------------------------------------

void GraphNode::set_slot(int p_idx, bool p_enable_left, int p_type_left, const Color &p_color_left, bool p_enable_right, int p_type_right, const Color &p_color_right) {
	ERR_FAIL_COND(p_idx<0); // spacing kept: it is the reported text
	const Color white(1, 1, 1, 1);
	if (!p_enable_left && p_type_left == 0 && p_color_left == white && !p_enable_right && p_type_right == 0 && p_color_right == white) {
		slot_info.erase(p_idx);
	} else {
		Slot s;
		s.enable_left = p_enable_left;
		s.type_left = p_type_left;
		s.color_left = p_color_left;
		s.enable_right = p_enable_right;
		s.type_right = p_type_right;
		s.color_right = p_color_right;
		slot_info[p_idx] = s;
	}
	update();
	connpos_dirty = true;
}

void GraphNode::clear_slot(int p_idx) {
	slot_info.erase(p_idx);
	update();
	connpos_dirty = true;
}

void GraphNode::clear_all_slots() {
	slot_info.clear();
	update();
	connpos_dirty = true;
}

bool GraphNode::is_slot_enabled_left(int p_idx) const { return _slot(p_idx).enable_left; }
int GraphNode::get_slot_type_left(int p_idx) const { return _slot(p_idx).type_left; }
Color GraphNode::get_slot_color_left(int p_idx) const { return _slot(p_idx).color_left; }
bool GraphNode::is_slot_enabled_right(int p_idx) const { return _slot(p_idx).enable_right; }
int GraphNode::get_slot_type_right(int p_idx) const { return _slot(p_idx).type_right; }
Color GraphNode::get_slot_color_right(int p_idx) const { return _slot(p_idx).color_right; }

// The six port queries: recompute lazily, then index one side's cache.
#define GRAPH_NODE_PORT_QUERY(m_name, m_type, m_cache, m_field, m_neutral) \
	m_type GraphNode::m_name(int p_idx) {                                  \
		if (connpos_dirty)                                                 \
			_connpos_update();                                             \
		ERR_FAIL_INDEX_V(p_idx, m_cache.size(), m_neutral);                \
		return m_cache[p_idx].m_field;                                     \
	}

GRAPH_NODE_PORT_QUERY(get_connection_output_pos, Vector2, conn_output_cache, pos, Vector2())
GRAPH_NODE_PORT_QUERY(get_connection_output_type, int, conn_output_cache, type, 0)
GRAPH_NODE_PORT_QUERY(get_connection_output_color, Color, conn_output_cache, color, Color())
GRAPH_NODE_PORT_QUERY(get_connection_input_pos, Vector2, conn_input_cache, pos, Vector2())
GRAPH_NODE_PORT_QUERY(get_connection_input_type, int, conn_input_cache, type, 0)
GRAPH_NODE_PORT_QUERY(get_connection_input_color, Color, conn_input_cache, color, Color())
#undef GRAPH_NODE_PORT_QUERY

int GraphNode::get_connection_output_count() {
	if (connpos_dirty)
		_connpos_update();
	return conn_output_cache.size();
}

int GraphNode::get_connection_input_count() {
	if (connpos_dirty)
		_connpos_update();
	return conn_input_cache.size();
}

// ---- title, offset, input ------------------------------------------------------------

void GraphNode::set_title(const String &p_title) {
	title = p_title;
	minimum_size_changed();
	update();
}

String GraphNode::get_title() const { return title; }

void GraphNode::set_offset(const Vector2 &p_offset) {
	offset = p_offset;
	emit_signal("offset_changed");
	update();
}

Vector2 GraphNode::get_offset() const { return offset; }

void GraphNode::set_show_close_button(bool p_enable) {
	show_close = p_enable;
	update();
}

bool GraphNode::is_close_button_visible() const { return show_close; }

void GraphNode::_input_event(const InputEvent &p_ev) {
	if (p_ev.type == InputEvent::MOUSE_BUTTON && p_ev.mouse_button.button_index == BUTTON_LEFT) {
		const InputEventMouseButton &b = p_ev.mouse_button;
		if (b.pressed) {
			Vector2 mpos(b.x, b.y);
			if (close_rect.size != Size2() && close_rect.has_point(mpos)) {
				emit_signal("close_request");
				return;
			}
			drag_from = offset;
			drag_accum = Vector2();
			dragging = true;
			emit_signal("raise_request");
		} else {
			dragging = false;
			emit_signal("dragged", drag_from, offset);
		}
	}
	if (p_ev.type == InputEvent::MOUSE_MOTION && dragging) {
		drag_accum += Vector2(p_ev.mouse_motion.relative_x, p_ev.mouse_motion.relative_y);
		set_offset(drag_from + drag_accum);
	}
}

void GraphNode::_bind_methods() {
	ObjectTypeDB::bind_method("set_title", &GraphNode::set_title);
	ObjectTypeDB::bind_method("get_title", &GraphNode::get_title);
	ObjectTypeDB::bind_method("_input_event", &GraphNode::_input_event);
	ObjectTypeDB::bind_method("set_slot", &GraphNode::set_slot);
	ObjectTypeDB::bind_method("clear_slot", &GraphNode::clear_slot);
	ObjectTypeDB::bind_method("clear_all_slots", &GraphNode::clear_all_slots);
	ObjectTypeDB::bind_method("is_slot_enabled_left", &GraphNode::is_slot_enabled_left);
	ObjectTypeDB::bind_method("get_slot_type_left", &GraphNode::get_slot_type_left);
	ObjectTypeDB::bind_method("get_slot_color_left", &GraphNode::get_slot_color_left);
	ObjectTypeDB::bind_method("is_slot_enabled_right", &GraphNode::is_slot_enabled_right);
	ObjectTypeDB::bind_method("get_slot_type_right", &GraphNode::get_slot_type_right);
	ObjectTypeDB::bind_method("get_slot_color_right", &GraphNode::get_slot_color_right);
	ObjectTypeDB::bind_method("set_offset", &GraphNode::set_offset);
	ObjectTypeDB::bind_method("get_offset", &GraphNode::get_offset);
	ObjectTypeDB::bind_method("get_connection_output_count", &GraphNode::get_connection_output_count);
	ObjectTypeDB::bind_method("get_connection_input_count", &GraphNode::get_connection_input_count);
	ObjectTypeDB::bind_method("get_connection_output_pos", &GraphNode::get_connection_output_pos);
	ObjectTypeDB::bind_method("get_connection_output_type", &GraphNode::get_connection_output_type);
	ObjectTypeDB::bind_method("get_connection_output_color", &GraphNode::get_connection_output_color);
	ObjectTypeDB::bind_method("get_connection_input_pos", &GraphNode::get_connection_input_pos);
	ObjectTypeDB::bind_method("get_connection_input_type", &GraphNode::get_connection_input_type);
	ObjectTypeDB::bind_method("get_connection_input_color", &GraphNode::get_connection_input_color);
	ObjectTypeDB::bind_method("set_show_close_button", &GraphNode::set_show_close_button);
	ObjectTypeDB::bind_method("is_close_button_visible", &GraphNode::is_close_button_visible);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::STRING, "title"), "set_title", "get_title");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "show_close"), "set_show_close_button", "is_close_button_visible");
	ObjectTypeDB::add_signal(type, MethodInfo("offset_changed"));
	ObjectTypeDB::add_signal(type, MethodInfo("dragged", PropertyInfo(Variant::VECTOR2, "from"), PropertyInfo(Variant::VECTOR2, "to")));
	ObjectTypeDB::add_signal(type, MethodInfo("raise_request"));
	ObjectTypeDB::add_signal(type, MethodInfo("close_request"));
}
