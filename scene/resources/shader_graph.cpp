/*************************************************************************/
/*  shader_graph.cpp                                                     */
/*************************************************************************/
// ShaderGraph's nodes, connections, value accessors, stored form and script
// registration. The compilation is in shader_graph_compile.cpp, the tables
// and slot queries in shader_graph_slots.cpp.
#include "scene/resources/shader_graph.h"

#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

namespace {

// This is a range test, so it relies on the enum declaring the input kinds side by side from
// NODE_SCALAR_INPUT to NODE_CUBEMAP_INPUT. A new input kind has to be declared between those two,
// and other kinds kept out of the range, or naming and renaming will treat it wrongly.
bool shader_graph_is_input_kind(int p_type) {
	return p_type >= ShaderGraph::NODE_SCALAR_INPUT && p_type <= ShaderGraph::NODE_CUBEMAP_INPUT;
}

} // namespace

// Looks a node up without creating it, which indexing the map with an unknown id would do. The
// stage is not checked here, so callers validate p_type first; an unknown id gives nullptr. The
// pointer refers to the entry inside the map and must not be kept across node_remove, clear or
// _set_data.
ShaderGraph::Node *ShaderGraph::_node(int p_type, int p_id) {
	Map<int, Node>::Element *E = shader[p_type].node_map.find(p_id);
	return E ? &E->get() : nullptr;
}

// Read-only twin of the lookup above, used by the const accessors, with the same demand that the
// caller has checked the stage.
const ShaderGraph::Node *ShaderGraph::_node(int p_type, int p_id) const {
	const Map<int, Node>::Element *E = shader[p_type].node_map.find(p_id);
	return E ? &E->get() : nullptr;
}

// Picks the most specific text that identifies this graph: the resource path, then the resource
// name, then a fixed placeholder. A graph with an empty path named "Water" gives "Water"; with
// both empty it gives "(unsaved)".
String ShaderGraph::_label() const {
	if (!get_path().empty())
		return get_path();
	return get_name().empty() ? String("(unsaved)") : get_name();
}

// Merges a burst of edits into one deferred _update_shader call. The first edit raises the flag
// and queues the call; later edits return early while the flag is up. One node_add followed by
// three connect_node calls therefore queues a single update, which runs once the whole batch is in
// place.
void ShaderGraph::_request_update() {
	if (_pending_update_shader)
		return;
	_pending_update_shader = true;
	// The call is made by name, so it depends on "_update_shader" being registered in
	// _bind_methods; renaming one without the other would stop edits from reaching the
	// compilation.
	call_deferred("_update_shader");
}

/*************************************************************************/
/*  Nodes                                                                */
/*************************************************************************/

String ShaderGraph::_find_unique_name(const String &p_base) {
	// Tries the bare name first, then numbered ones from 2 upwards. With "Scalar" and "Scalar_2"
	// in use, n = 1 and n = 2 are taken and n = 3 yields "Scalar_3". The loop ends because a graph
	// holds finitely many nodes, and gaps are reused: if "Scalar_2" is free again, it is the next
	// one given out.
	for (int n = 1;; n++) {
		const String name = n == 1 ? p_base : p_base + "_" + itos(n);
		bool taken = false;
		// All stages are searched, not just the one being edited, so an input in the fragment
		// stage cannot get the name of one in the vertex stage. The taken flag stops both loops at
		// the first match.
		for (int t = 0; t < SHADER_TYPE_MAX && !taken; t++) {
			// The kind is tested before param1 is read as a name, because other kinds keep
			// different things there: a constant, an operator number or a comment's text.
			for (const Map<int, Node>::Element *E = shader[t].node_map.front(); E && !taken; E = E->next())
				taken = shader_graph_is_input_kind(E->get().type) && String(E->get().param1) == name;
		}
		if (!taken)
			return name;
	}
}

// Creates a node under an id chosen by the caller, fills in the starting values that its kind's
// accessors expect, and requests an update. The checks all come before the map is touched, so a
// refused call leaves the graph unchanged.
void ShaderGraph::node_add(ShaderType p_type, NodeType p_node_type, int p_id) {
	ERR_FAIL_INDEX(p_type, 3);
	// Id 0 belongs to the output node that the constructor and clear put into each stage. Together
	// with the next check this keeps callers from adding a second output or replacing the first.
	ERR_FAIL_COND(p_id==0);
	ERR_FAIL_COND(p_node_type==NODE_OUTPUT);
	// A used id is refused rather than overwritten; otherwise the final store would replace the
	// old node while connections from other nodes still pointed at the id.
	ERR_FAIL_COND(shader[p_type].node_map.has(p_id ));
	ERR_FAIL_INDEX(p_node_type, NODE_TYPE_MAX);
	// A stage takes at most one NODE_INPUT, so the existing nodes are scanned for one. The other
	// stages are not looked at and may each have their own.
	if (p_node_type == NODE_INPUT) {
		for (Map<int, Node>::Element *E = shader[p_type].node_map.front(); E; E = E->next())
			ERR_FAIL_COND(E->get().type==NODE_INPUT);
	}

	// The node is built locally and stored only at the end. Which of param1 and param2 is used,
	// and with what type, depends on the kind; the cases below must agree with the accessors that
	// read the values back.
	Node node;
	node.type = p_node_type;
	node.id = p_id;
	switch (p_node_type) {
		case NODE_SCALAR_CONST:
			// Stored as an integer zero; the getter converts to float, so it reads back as 0.0
			// until the setter stores a real number.
			node.param1 = 0;
			break;
		case NODE_VEC_CONST:
			node.param1 = Vector3();
			break;
		case NODE_RGB_CONST:
			node.param1 = Color();
			break;
		case NODE_XFORM_CONST:
			node.param1 = Transform();
			break;
		case NODE_SCREEN_TEX: {
			// The pair is [filter size, filter strength]. The four filter accessors check that
			// their index exists in this array, so both entries have to be created here for them
			// to work on a fresh node.
			Array arr;
			arr.push_back(0);
			arr.push_back(0);
			node.param2 = arr;
		} break;
		// Operator and function kinds keep the enum value in param1 as a plain integer, and a new
		// node starts with number 0 of its own enum.
		case NODE_SCALAR_OP:
		case NODE_VEC_OP:
		case NODE_VEC_SCALAR_OP:
		case NODE_RGB_OP:
		case NODE_SCALAR_FUNC:
		case NODE_VEC_FUNC:
			node.param1 = 0;
			break;
		case NODE_COLOR_RAMP:
			// Two parallel arrays, colors in param1 and offsets in param2, paired by index. Both
			// start empty, which satisfies the equal-length rule in color_ramp_node_set_ramp.
			node.param1 = DVector<Color>();
			node.param2 = DVector<real_t>();
			break;
		case NODE_CURVE_MAP:
			node.param1 = DVector<Vector2>();
			break;
		case NODE_SCALAR_INPUT:
			// Input kinds keep their name in param1 and their value in param2, whereas the
			// constant kinds above keep the value in param1. The name is made unique right away:
			// adding three scalar inputs gives "Scalar", "Scalar_2" and "Scalar_3". The new node
			// is not in the map yet, so it cannot clash with itself.
			node.param1 = _find_unique_name("Scalar");
			node.param2 = 0;
			break;
		case NODE_VEC_INPUT:
			node.param1 = _find_unique_name("Vec3");
			node.param2 = Vector3();
			break;
		case NODE_RGB_INPUT:
			node.param1 = _find_unique_name("Color");
			node.param2 = Color();
			break;
		case NODE_XFORM_INPUT:
			node.param1 = _find_unique_name("XForm");
			node.param2 = Transform();
			break;
		case NODE_TEXTURE_INPUT:
			// Only the name is set; param2 stays nil until texture_input_node_set_value stores a
			// texture. The cubemap input works the same way.
			node.param1 = _find_unique_name("Tex");
			break;
		case NODE_CUBEMAP_INPUT:
			node.param1 = _find_unique_name("Cube");
			break;
		// The remaining kinds, such as the default texture or the length of a vector, start with
		// both parameters nil.
		default:
			break;
	}
	shader[p_type].node_map[p_id] = node;
	_request_update();
}

// Removes a node together with every link that starts at it. Links are stored at their
// destination, so the node's incoming ones vanish with the node, while its outgoing ones have to
// be searched for in all other nodes of the stage. Skipping that search would leave inputs that
// refer to an id no longer in the map.
void ShaderGraph::node_remove(ShaderType p_type, int p_id) {
	// The output node can't be removed, so a stage keeps the entry with id 0 that the constructor
	// gave it.
	ERR_FAIL_COND(p_id==0);
	ERR_FAIL_INDEX(p_type, 3);
	ERR_FAIL_COND(!shader[p_type].node_map.has(p_id));
	for (Map<int, Node>::Element *E = shader[p_type].node_map.front(); E; E = E->next()) {
		Map<int, SourceSlot> &conns = E->get().connections;
		for (Map<int, SourceSlot>::Element *C = conns.front(); C;) {
			// The successor is fetched before the erase, because erasing destroys the element and
			// its next link. One source may feed several inputs of the same node, so the loop goes
			// on after a match.
			Map<int, SourceSlot>::Element *next = C->next();
			if (C->get().id == p_id)
				conns.erase(C);
			C = next;
		}
	}
	shader[p_type].node_map.erase(p_id);
	_request_update();
}

void ShaderGraph::node_set_pos(ShaderType p_type, int p_id, const Vector2 &p_pos) {
	ERR_FAIL_INDEX(p_type, 3);
	ERR_FAIL_COND(!shader[p_type].node_map.has(p_id));
	_node(p_type, p_id)->pos = p_pos;
	_request_update();
}

// An unknown stage or id is reported and gives (0, 0), which is also a possible position; the
// result alone does not tell the two apart.
Vector2 ShaderGraph::node_get_pos(ShaderType p_type, int p_id) const {
	ERR_FAIL_INDEX_V(p_type, 3, Vector2());
	ERR_FAIL_COND_V(!shader[p_type].node_map.has(p_id), Vector2());
	return _node(p_type, p_id)->pos;
}

// Failure returns NODE_TYPE_MAX, which is not a kind node_add accepts, so callers can test for it.
ShaderGraph::NodeType ShaderGraph::node_get_type(ShaderType p_type, int p_id) const {
	ERR_FAIL_INDEX_V(p_type, 3, NODE_TYPE_MAX);
	ERR_FAIL_COND_V(!shader[p_type].node_map.has(p_id), NODE_TYPE_MAX);
	return _node(p_type, p_id)->type;
}

// Appends to the list without clearing it, in ascending id order because the map is sorted by key.
// The output node's 0 is included.
void ShaderGraph::get_node_list(ShaderType p_type, List<int> *p_node_list) const {
	ERR_FAIL_INDEX(p_type, 3);
	for (const Map<int, Node>::Element *E = shader[p_type].node_map.front(); E; E = E->next())
		p_node_list->push_back(E->key());
}

// Script-facing form of get_node_list, bound under that name, which returns the ids as an array
// instead of filling a caller's list. A bad stage is reported by the inner call and gives an empty
// array.
Array ShaderGraph::_get_node_list(ShaderType p_type) const {
	Array arr(true);
	List<int> ids;
	get_node_list(p_type, &ids);
	for (List<int>::Element *E = ids.front(); E; E = E->next())
		arr.push_back(E->get());
	return arr;
}

// A snapshot of what can be edited inside one node: position and both parameters. Id, kind and
// connections are left out, so node_set_state is meant to receive it for a node of the same kind.
Variant ShaderGraph::node_get_state(ShaderType p_type, int p_id) const {
	ERR_FAIL_INDEX_V(p_type, 3, Variant());
	ERR_FAIL_COND_V(!shader[p_type].node_map.has(p_id), Variant());
	const Node *n = _node(p_type, p_id);
	Dictionary s;
	s["pos"] = n->pos;
	s["param1"] = n->param1;
	s["param2"] = n->param2;
	return s;
}

void ShaderGraph::node_set_state(ShaderType p_type, int p_id, const Variant &p_state) {
	ERR_FAIL_INDEX(p_type, 3);
	ERR_FAIL_COND(!shader[p_type].node_map.has(p_id));
	const Dictionary d = p_state;
	// All three keys are demanded before anything is written, so an incomplete state leaves the
	// node as it was. The values then go in as they are, without the type and finiteness checks of
	// the per-kind setters; the caller has to supply a state that fits the node's kind.
	ERR_FAIL_COND(!d.has("pos"));
	ERR_FAIL_COND(!d.has("param1"));
	ERR_FAIL_COND(!d.has("param2"));
	Node *n = _node(p_type, p_id);
	n->pos = d["pos"];
	n->param1 = d["param1"];
	n->param2 = d["param2"];
}

// Returns the stored result without examining the graph. Edits do not touch this field themselves,
// they only schedule _update_shader, so right after an edit it can still describe the graph before
// it. A bad stage reports an error and gives GRAPH_OK.
ShaderGraph::GraphError ShaderGraph::get_graph_error(ShaderType p_type) const {
	ERR_FAIL_INDEX_V(p_type, 3, GRAPH_OK);
	return shader[p_type].error;
}

/*************************************************************************/
/*  Connections                                                          */
/*************************************************************************/

Error ShaderGraph::connect_node(ShaderType p_type, int p_src_id, int p_src_slot, int p_dst_id, int p_dst_slot) {
	ERR_FAIL_INDEX_V(p_type, 3, ERR_INVALID_PARAMETER);
	// Only the direct loop is refused here. A longer one, such as 2 into 3 and then 3 into 2,
	// passes these checks.
	ERR_FAIL_COND_V(p_src_id==p_dst_id, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!shader[p_type].node_map.has(p_src_id), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!shader[p_type].node_map.has(p_dst_id), ERR_INVALID_PARAMETER);
	const NodeType type_src = _node(p_type, p_src_id)->type;
	const NodeType type_dst = _node(p_type, p_dst_id)->type;
	// The slot counts depend on mode, stage and kind, so both kinds are fetched first. The range
	// checks must precede the type comparison, which queries the slots by these same indices. With
	// two output slots, 0 and 1 pass and 2 is refused.
	ERR_FAIL_INDEX_V(p_src_slot, get_node_output_slot_count(get_mode(),p_type,type_src), ERR_INVALID_PARAMETER);
	ERR_FAIL_INDEX_V(p_dst_slot, get_node_input_slot_count(get_mode(),p_type,type_dst), ERR_INVALID_PARAMETER);
	// No conversion happens on a link: a scalar output fits only a scalar input. Going from one
	// type to another needs a node in between, such as NODE_SCALAR_TO_VEC.
	ERR_FAIL_COND_V(get_node_output_slot_type(get_mode(),p_type,type_src,p_src_slot) != get_node_input_slot_type(get_mode(),p_type,type_dst,p_dst_slot), ERR_INVALID_PARAMETER);

	SourceSlot ts;
	ts.id = p_src_id;
	ts.slot = p_src_slot;
	// The link is stored at the destination, keyed by its input slot. An input thus has at most
	// one source, and connecting to an occupied slot silently replaces the old link. An output can
	// feed any number of inputs.
	_node(p_type, p_dst_id)->connections[p_dst_slot] = ts;
	_request_update();
	return OK;
}

// True only if the destination slot is fed by exactly this source node and source slot. Unknown
// nodes and free slots give false without an error report, so it can be used as a plain query.
bool ShaderGraph::is_node_connected(ShaderType p_type, int p_src_id, int p_src_slot, int p_dst_id, int p_dst_slot) const {
	ERR_FAIL_INDEX_V(p_type, 3, false);
	const Node *n = _node(p_type, p_dst_id);
	if (!n)
		return false;
	const Map<int, SourceSlot>::Element *C = n->connections.find(p_dst_slot);
	if (!C)
		return false;
	SourceSlot ts;
	ts.id = p_src_id;
	ts.slot = p_src_slot;
	return C->get() == ts;
}

void ShaderGraph::disconnect_node(ShaderType p_type, int p_src_id, int p_src_slot, int p_dst_id, int p_dst_slot) {
	ERR_FAIL_INDEX(p_type, 3);
	// The link is erased by destination slot alone, so the full match has to come first. If slot 0
	// of node 4 is now fed by node 7, a late request to disconnect node 2 from it leaves node 7's
	// link in place.
	if (is_node_connected(p_type, p_src_id, p_src_slot, p_dst_id, p_dst_slot))
		_node(p_type, p_dst_id)->connections.erase(p_dst_slot);
	_request_update();
}

// Gathers links from their destinations, so each appears once, ordered by destination id and then
// input slot. It appends to the list and does not clear it.
void ShaderGraph::get_node_connections(ShaderType p_type, List<Connection> *p_connections) const {
	ERR_FAIL_INDEX(p_type, 3);
	for (const Map<int, Node>::Element *E = shader[p_type].node_map.front(); E; E = E->next()) {
		for (const Map<int, SourceSlot>::Element *C = E->get().connections.front(); C; C = C->next()) {
			Connection c;
			c.dst_id = E->key();
			c.dst_slot = C->key();
			c.src_id = C->get().id;
			c.src_slot = C->get().slot;
			p_connections->push_back(c);
		}
	}
}

// Script-facing form of get_node_connections, bound under that name: one dictionary per link, with
// keys named after the parameters of connect_node.
Array ShaderGraph::_get_connections(ShaderType p_type) const {
	Array arr(true);
	List<Connection> conns;
	get_node_connections(p_type, &conns);
	for (List<Connection>::Element *E = conns.front(); E; E = E->next()) {
		Dictionary d(true);
		d["src_id"] = E->get().src_id;
		d["src_slot"] = E->get().src_slot;
		d["dst_id"] = E->get().dst_id;
		d["dst_slot"] = E->get().dst_slot;
		arr.push_back(d);
	}
	return arr;
}

// Empties one stage and puts a fresh output node back under id 0, so connect_node still has a
// destination there. The other stages keep their nodes, and input names used in the cleared stage
// become free for the whole graph.
void ShaderGraph::clear(ShaderType p_type) {
	ERR_FAIL_INDEX(p_type, 3);
	shader[p_type].node_map.clear();
	Node out;
	out.pos = Vector2(300, 300);
	out.type = NODE_OUTPUT;
	out.id = 0;
	shader[p_type].node_map[0] = out;
	_request_update();
}

/*************************************************************************/
/*  Values by kind                                                       */
/*************************************************************************/

// The three checks every accessor makes, then the node as `n`.
#define SG_NODE_OR_FAIL(m_cond)                        \
	ERR_FAIL_INDEX(p_type, 3);                         \
	ERR_FAIL_COND(!shader[p_type].node_map.has(p_id)); \
	Node &n = shader[p_type].node_map[p_id];           \
	ERR_FAIL_COND(m_cond)

// Reading twin of the macro above, which binds the node as const and returns m_retval on failure.
// The condition is pasted in after n is declared, which is why callers can write tests on n.type.
// The has() check must stay ahead of the indexing. Both macros assume that the enclosing method's
// parameters are called p_type and p_id.
#define SG_NODE_OR_FAIL_V(m_cond, m_retval)                        \
	ERR_FAIL_INDEX_V(p_type, 3, m_retval);                         \
	ERR_FAIL_COND_V(!shader[p_type].node_map.has(p_id), m_retval); \
	const Node &n = shader[p_type].node_map[p_id];                 \
	ERR_FAIL_COND_V(m_cond, m_retval)

// Looks at the stored type and tests the kinds that contain floating-point numbers. Anything else
// counts as finite: the operator setters pass an int and the texture setters a reference, and both
// end in the default case. A new value type with floats in it needs its own case here, or SG_VALUE
// setters will accept a NaN in it.
bool ShaderGraph::_is_finite_value(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::REAL: {
			const real_t r = p_value;
			return is_finite(r);
		}
		case Variant::VECTOR3: {
			const Vector3 v = p_value;
			return is_finite(v);
		}
		case Variant::COLOR: {
			const Color c = p_value;
			return is_finite(c);
		}
		case Variant::TRANSFORM: {
			const Transform t = p_value;
			return is_finite(t);
		}
		default:
			return true;
	}
}

// A setter that stores into a value and asks for a compilation, and its
// getter that converts the value back. A value with a NaN or infinite number
// is refused.
#define SG_VALUE(m_set, m_get, m_type, m_arg, m_kind, m_field, m_store, m_load, m_neutral) \
	void ShaderGraph::m_set(ShaderType p_type, int p_id, m_arg p_value) {                  \
		SG_NODE_OR_FAIL(n.type!=m_kind);                                                   \
		ERR_FAIL_COND(!_is_finite_value(Variant(m_store)));                                \
		n.m_field = m_store;                                                               \
		_request_update();                                                                 \
	}                                                                                      \
	m_type ShaderGraph::m_get(ShaderType p_type, int p_id) const {                         \
		SG_NODE_OR_FAIL_V(n.type!=m_kind, m_neutral);                                      \
		return m_load;                                                                     \
	}

// The kind test is quoted into the reports: laid out by hand.
// clang-format off
SG_VALUE(scalar_const_node_set_value, scalar_const_node_get_value, float, float, NODE_SCALAR_CONST, param1, p_value, float(n.param1), 0)
SG_VALUE(vec_const_node_set_value, vec_const_node_get_value, Vector3, const Vector3 &, NODE_VEC_CONST, param1, p_value, Vector3(n.param1), Vector3())
SG_VALUE(rgb_const_node_set_value, rgb_const_node_get_value, Color, const Color &, NODE_RGB_CONST, param1, p_value, Color(n.param1), Color())
SG_VALUE(xform_const_node_set_value, xform_const_node_get_value, Transform, const Transform &, NODE_XFORM_CONST, param1, p_value, Transform(n.param1), Transform())
SG_VALUE(scalar_op_node_set_op, scalar_op_node_get_op, ShaderGraph::ScalarOp, ScalarOp, NODE_SCALAR_OP, param1, int(p_value), ScalarOp(int(n.param1)), SCALAR_MAX_OP)
SG_VALUE(vec_op_node_set_op, vec_op_node_get_op, ShaderGraph::VecOp, VecOp, NODE_VEC_OP, param1, int(p_value), VecOp(int(n.param1)), VEC_MAX_OP)
SG_VALUE(vec_scalar_op_node_set_op, vec_scalar_op_node_get_op, ShaderGraph::VecScalarOp, VecScalarOp, NODE_VEC_SCALAR_OP, param1, int(p_value), VecScalarOp(int(n.param1)), VEC_SCALAR_MAX_OP)
SG_VALUE(rgb_op_node_set_op, rgb_op_node_get_op, ShaderGraph::RGBOp, RGBOp, NODE_RGB_OP, param1, int(p_value), RGBOp(int(n.param1)), RGB_MAX_OP)
SG_VALUE(xform_vec_mult_node_set_no_translation, xform_vec_mult_node_get_no_translation, bool, bool, NODE_XFORM_VEC_MULT && n.type!=NODE_XFORM_VEC_INV_MULT, param1, p_value, bool(n.param1), false)
SG_VALUE(scalar_input_node_set_value, scalar_input_node_get_value, float, float, NODE_SCALAR_INPUT, param2, p_value, float(n.param2), 0)
SG_VALUE(vec_input_node_set_value, vec_input_node_get_value, Vector3, const Vector3 &, NODE_VEC_INPUT, param2, p_value, Vector3(n.param2), Vector3())
SG_VALUE(rgb_input_node_set_value, rgb_input_node_get_value, Color, const Color &, NODE_RGB_INPUT, param2, p_value, Color(n.param2), Color())
SG_VALUE(xform_input_node_set_value, xform_input_node_get_value, Transform, const Transform &, NODE_XFORM_INPUT, param2, p_value, Transform(n.param2), Transform())
SG_VALUE(texture_input_node_set_value, texture_input_node_get_value, Ref<Texture>, const Ref<Texture> &, NODE_TEXTURE_INPUT, param2, p_value, Ref<Texture>(n.param2), Ref<Texture>())
SG_VALUE(cubemap_input_node_set_value, cubemap_input_node_get_value, Ref<CubeMap>, const Ref<CubeMap> &, NODE_CUBEMAP_INPUT, param2, p_value, Ref<CubeMap>(n.param2), Ref<CubeMap>())

// clang-format on
#undef SG_VALUE

// The filter pair lives only in a screen-texture node: a texture-input node
// holds its texture in the same place, so it is refused here rather than
// failing on every call further down.
void ShaderGraph::texture_node_set_filter_size(ShaderType p_type, int p_id, int p_size) {
	SG_NODE_OR_FAIL(n.type != NODE_SCREEN_TEX);
	// The size is entry 0 and the strength entry 1 of the pair made by node_add. The index is
	// still checked, since node_set_state and _set_data can put an array of another length into
	// param2. The array is stored back afterwards, so the change does not depend on whether arr
	// shares its data with param2.
	Array arr = n.param2;
	ERR_FAIL_INDEX(0, arr.size());
	arr[0] = p_size;
	n.param2 = arr;
	_request_update();
}

int ShaderGraph::texture_node_get_filter_size(ShaderType p_type, int p_id) const {
	// Returns 0 for a failed call as well as for an untouched node, whose filter entries start at
	// 0.
	SG_NODE_OR_FAIL_V(n.type != NODE_SCREEN_TEX, 0);
	const Array arr = n.param2;
	ERR_FAIL_INDEX_V(0, arr.size(), 0);
	return arr[0];
}

void ShaderGraph::texture_node_set_filter_strength(ShaderType p_type, int p_id, float p_strength) {
	SG_NODE_OR_FAIL(n.type != NODE_SCREEN_TEX);
	Array arr = n.param2;
	// The check is on index 1, so an array holding just the size is refused here although
	// texture_node_set_filter_size would accept it.
	ERR_FAIL_INDEX(1, arr.size());
	arr[1] = p_strength;
	n.param2 = arr;
	_request_update();
}

float ShaderGraph::texture_node_get_filter_strength(ShaderType p_type, int p_id) const {
	SG_NODE_OR_FAIL_V(n.type != NODE_SCREEN_TEX, 0);
	const Array arr = n.param2;
	ERR_FAIL_INDEX_V(1, arr.size(), 0);
	return arr[1];
}

void ShaderGraph::scalar_func_node_set_function(ShaderType p_type, int p_id, ScalarFunc p_func) {
	SG_NODE_OR_FAIL(n.type!=NODE_SCALAR_FUNC);
	// Converted to int so that the range check works on a plain number; scripts can pass any
	// integer. The enum's end marker SCALAR_MAX_FUNC is refused too, which leaves it free to mean
	// failure in the getter below.
	const int func = p_func;
	ERR_FAIL_INDEX(func, SCALAR_MAX_FUNC);
	n.param1 = func;
	_request_update();
}

ShaderGraph::ScalarFunc ShaderGraph::scalar_func_node_get_function(ShaderType p_type, int p_id) const {
	SG_NODE_OR_FAIL_V(n.type!=NODE_SCALAR_FUNC, SCALAR_MAX_FUNC);
	return ScalarFunc(int(n.param1));
}

void ShaderGraph::vec_func_node_set_function(ShaderType p_type, int p_id, VecFunc p_func) {
	SG_NODE_OR_FAIL(n.type!=NODE_VEC_FUNC);
	// Same range rule as for scalar functions, against the vector enum: VEC_MAX_FUNC and anything
	// above it is refused, and the old function stays.
	const int func = p_func;
	ERR_FAIL_INDEX(func, VEC_MAX_FUNC);
	n.param1 = func;
	_request_update();
}

ShaderGraph::VecFunc ShaderGraph::vec_func_node_get_function(ShaderType p_type, int p_id) const {
	SG_NODE_OR_FAIL_V(n.type!=NODE_VEC_FUNC, VEC_MAX_FUNC);
	return VecFunc(int(n.param1));
}

void ShaderGraph::color_ramp_node_set_ramp(ShaderType p_type, int p_id, const DVector<Color> &p_colors, const DVector<real_t> &p_offsets) {
	SG_NODE_OR_FAIL(false);
	// Colors and offsets are paired by index, so three colors with two offsets are refused before
	// either array is stored. Two empty arrays pass and clear the ramp. Both are set in one call
	// so that the lengths can't differ in between.
	ERR_FAIL_COND(p_colors.size()!=p_offsets.size());
	n.param1 = p_colors;
	n.param2 = p_offsets;
	_request_update();
}

DVector<Color> ShaderGraph::color_ramp_node_get_colors(ShaderType p_type, int p_id) const {
	SG_NODE_OR_FAIL_V(false, DVector<Color>());
	return n.param1;
}

DVector<real_t> ShaderGraph::color_ramp_node_get_offsets(ShaderType p_type, int p_id) const {
	SG_NODE_OR_FAIL_V(false, DVector<real_t>());
	return n.param2;
}

// Replaces the whole point list; there is no call for changing a single point, so callers read the
// list, edit it and set it again.
void ShaderGraph::curve_map_node_set_points(ShaderType p_type, int p_id, const DVector<Vector2> &p_points) {
	SG_NODE_OR_FAIL(false);
	n.param1 = p_points;
	_request_update();
}

DVector<Vector2> ShaderGraph::curve_map_node_get_points(ShaderType p_type, int p_id) const {
	SG_NODE_OR_FAIL_V(false, DVector<Vector2>());
	return n.param1;
}

// Renames an input, adding a number if another input in any stage already has the name. The name
// that results may therefore differ from the one asked for, and callers should read it back with
// input_node_get_name.
void ShaderGraph::input_node_set_name(ShaderType p_type, int p_id, const String &p_name) {
	ERR_FAIL_INDEX(p_type, 3);
	ERR_FAIL_COND(!shader[p_type].node_map.has(p_id));
	// An empty name or one with spaces is refused. The numbered variants need no check of their
	// own, because a valid identifier followed by "_2" is still valid.
	ERR_FAIL_COND(!p_name.is_valid_identifier());
	Node &n = shader[p_type].node_map[p_id];
	ERR_FAIL_COND(!shader_graph_is_input_kind(n.type));
	// The node's own name is cleared before the search, which would otherwise find it and count it
	// as taken. Without this line, renaming "Speed" to "Speed" would turn it into "Speed_2". The
	// kind was checked just before, so a refused call has not lost the old value.
	n.param1 = "";
	n.param1 = _find_unique_name(p_name);
	_request_update();
}

String ShaderGraph::input_node_get_name(ShaderType p_type, int p_id) {
	SG_NODE_OR_FAIL_V(!shader_graph_is_input_kind(n.type), String());
	return n.param1;
}

// The text goes into param1. Unlike the value setters, this requests no update, so editing a
// comment alone causes no compilation.
void ShaderGraph::comment_node_set_text(ShaderType p_type, int p_id, const String &p_comment) {
	SG_NODE_OR_FAIL(n.type!=NODE_COMMENT);
	n.param1 = p_comment;
}

String ShaderGraph::comment_node_get_text(ShaderType p_type, int p_id) const {
	SG_NODE_OR_FAIL_V(n.type!=NODE_COMMENT, String());
	return n.param1;
}

#undef SG_NODE_OR_FAIL
#undef SG_NODE_OR_FAIL_V

/*************************************************************************/
/*  Stored form                                                          */
/*************************************************************************/

// {"shaders": [vertex, fragment, light]}; each stage six entries a node:
// id, kind, position, param1, param2, [slot, source id, source slot, ...].
Dictionary ShaderGraph::_get_data() const {
	Array shaders;
	for (int t = 0; t < SHADER_TYPE_MAX; t++) {
		Array data;
		// Six entries for each node, sized up front and filled by offset: a stage with three nodes
		// gives 18 entries, the second node starting at index 6. _set_data reads the same offsets,
		// so the order can't change without breaking graphs already stored.
		data.resize(shader[t].node_map.size() * 6);
		int idx = 0;
		for (const Map<int, Node>::Element *E = shader[t].node_map.front(); E; E = E->next()) {
			const Node &n = E->get();
			data[idx + 0] = E->key();
			data[idx + 1] = n.type;
			data[idx + 2] = n.pos;
			data[idx + 3] = n.param1;
			data[idx + 4] = n.param2;
			Array conns;
			// Three entries for each link. A node whose slot 0 is fed by node 5, slot 1, and whose
			// slot 2 is fed by node 7, slot 0, gives [0, 5, 1, 2, 7, 0].
			conns.resize(n.connections.size() * 3);
			int cidx = 0;
			for (const Map<int, SourceSlot>::Element *C = n.connections.front(); C; C = C->next()) {
				conns[cidx + 0] = C->key();
				conns[cidx + 1] = C->get().id;
				conns[cidx + 2] = C->get().slot;
				cidx += 3;
			}
			data[idx + 5] = conns;
			idx += 6;
		}
		shaders.push_back(data);
	}
	Dictionary d;
	d["shaders"] = shaders;
	return d;
}

// Counterpart of _get_data, used as the setter of the "_data" property. It replaces all stages at
// once and then updates the shader in the same call.
void ShaderGraph::_set_data(const Dictionary &p_data) {
	const Dictionary d = p_data;
	ERR_FAIL_COND(!d.has("shaders"));
	const Array sh = d["shaders"];
	// All three stages must be present, in the order vertex, fragment, light; a stage's position
	// in the array is its only label.
	ERR_FAIL_COND(sh.size()!=3);

	// Every stage is read into a new one first: a malformed entry anywhere
	// refuses the whole form, leaving the graph as it was.
	ShaderData loaded[SHADER_TYPE_MAX];
	for (int t = 0; t < SHADER_TYPE_MAX; t++) {
		const Array data = sh[t];
		// The entries are read in steps of six, so a length such as 13 would make the third round
		// read past the end. The check on links below does the same for steps of three.
		ERR_FAIL_COND((data.size()%6)!=0);
		for (int i = 0; i < data.size(); i += 6) {
			Node n;
			n.id = data[i + 0];
			n.type = NodeType(int(data[i + 1]));
			n.pos = data[i + 2];
			n.param1 = data[i + 3];
			n.param2 = data[i + 4];
			const Array conns = data[i + 5];
			ERR_FAIL_COND((conns.size()%3)!=0);
			for (int j = 0; j < conns.size(); j += 3) {
				SourceSlot s;
				s.id = conns[j + 1];
				s.slot = conns[j + 2];
				// The first of the three numbers is the input slot and becomes the key, the other
				// two form the source. If a slot occurs twice, the later link wins; the same goes
				// for node ids in the line that stores the node.
				n.connections[conns[j + 0]] = s;
			}
			loaded[t].node_map[n.id] = n;
		}
	}
	// Reached only when every stage has been read. Just the nodes are taken over; the error field
	// is not part of the stored form.
	for (int t = 0; t < SHADER_TYPE_MAX; t++)
		shader[t].node_map = loaded[t].node_map;
	// The flag is raised as _request_update would do, but _update_shader is called directly, so a
	// loaded graph does not wait for a deferred call.
	_pending_update_shader = true;
	_update_shader();
}

/*************************************************************************/
/*  Registration and lifetime                                            */
/*************************************************************************/

void ShaderGraph::_bind_methods() {
	// Has to be registered although scripts don't need it, because _request_update calls it by
	// this name.
	ObjectTypeDB::bind_method("_update_shader", &ShaderGraph::_update_shader);
	ObjectTypeDB::bind_method("node_add", &ShaderGraph::node_add);
	ObjectTypeDB::bind_method("node_remove", &ShaderGraph::node_remove);
	ObjectTypeDB::bind_method("node_set_pos", &ShaderGraph::node_set_pos);
	ObjectTypeDB::bind_method("node_get_pos", &ShaderGraph::node_get_pos);
	ObjectTypeDB::bind_method("node_get_type", &ShaderGraph::node_get_type);
	// Scripts get the array version under the public name, since the C++ method of that name fills
	// a List through a pointer. "get_node_connections" below is bound in the same way.
	ObjectTypeDB::bind_method("get_node_list", &ShaderGraph::_get_node_list);
	ObjectTypeDB::bind_method("scalar_const_node_set_value", &ShaderGraph::scalar_const_node_set_value);
	ObjectTypeDB::bind_method("scalar_const_node_get_value", &ShaderGraph::scalar_const_node_get_value);
	ObjectTypeDB::bind_method("vec_const_node_set_value", &ShaderGraph::vec_const_node_set_value);
	ObjectTypeDB::bind_method("vec_const_node_get_value", &ShaderGraph::vec_const_node_get_value);
	ObjectTypeDB::bind_method("rgb_const_node_set_value", &ShaderGraph::rgb_const_node_set_value);
	ObjectTypeDB::bind_method("rgb_const_node_get_value", &ShaderGraph::rgb_const_node_get_value);
	ObjectTypeDB::bind_method("xform_const_node_set_value", &ShaderGraph::xform_const_node_set_value);
	ObjectTypeDB::bind_method("xform_const_node_get_value", &ShaderGraph::xform_const_node_get_value);
	ObjectTypeDB::bind_method("texture_node_set_filter_size", &ShaderGraph::texture_node_set_filter_size);
	ObjectTypeDB::bind_method("texture_node_get_filter_size", &ShaderGraph::texture_node_get_filter_size);
	ObjectTypeDB::bind_method("texture_node_set_filter_strength", &ShaderGraph::texture_node_set_filter_strength);
	ObjectTypeDB::bind_method("texture_node_get_filter_strength", &ShaderGraph::texture_node_get_filter_strength);
	ObjectTypeDB::bind_method("scalar_op_node_set_op", &ShaderGraph::scalar_op_node_set_op);
	ObjectTypeDB::bind_method("scalar_op_node_get_op", &ShaderGraph::scalar_op_node_get_op);
	ObjectTypeDB::bind_method("vec_op_node_set_op", &ShaderGraph::vec_op_node_set_op);
	ObjectTypeDB::bind_method("vec_op_node_get_op", &ShaderGraph::vec_op_node_get_op);
	ObjectTypeDB::bind_method("vec_scalar_op_node_set_op", &ShaderGraph::vec_scalar_op_node_set_op);
	ObjectTypeDB::bind_method("vec_scalar_op_node_get_op", &ShaderGraph::vec_scalar_op_node_get_op);
	ObjectTypeDB::bind_method("rgb_op_node_set_op", &ShaderGraph::rgb_op_node_set_op);
	ObjectTypeDB::bind_method("rgb_op_node_get_op", &ShaderGraph::rgb_op_node_get_op);
	ObjectTypeDB::bind_method("xform_vec_mult_node_set_no_translation", &ShaderGraph::xform_vec_mult_node_set_no_translation);
	ObjectTypeDB::bind_method("xform_vec_mult_node_get_no_translation", &ShaderGraph::xform_vec_mult_node_get_no_translation);
	ObjectTypeDB::bind_method("scalar_func_node_set_function", &ShaderGraph::scalar_func_node_set_function);
	ObjectTypeDB::bind_method("scalar_func_node_get_function", &ShaderGraph::scalar_func_node_get_function);
	ObjectTypeDB::bind_method("vec_func_node_set_function", &ShaderGraph::vec_func_node_set_function);
	ObjectTypeDB::bind_method("vec_func_node_get_function", &ShaderGraph::vec_func_node_get_function);
	ObjectTypeDB::bind_method("input_node_set_name", &ShaderGraph::input_node_set_name);
	ObjectTypeDB::bind_method("input_node_get_name", &ShaderGraph::input_node_get_name);
	ObjectTypeDB::bind_method("scalar_input_node_set_value", &ShaderGraph::scalar_input_node_set_value);
	ObjectTypeDB::bind_method("scalar_input_node_get_value", &ShaderGraph::scalar_input_node_get_value);
	ObjectTypeDB::bind_method("vec_input_node_set_value", &ShaderGraph::vec_input_node_set_value);
	ObjectTypeDB::bind_method("vec_input_node_get_value", &ShaderGraph::vec_input_node_get_value);
	ObjectTypeDB::bind_method("rgb_input_node_set_value", &ShaderGraph::rgb_input_node_set_value);
	ObjectTypeDB::bind_method("rgb_input_node_get_value", &ShaderGraph::rgb_input_node_get_value);
	ObjectTypeDB::bind_method("xform_input_node_set_value", &ShaderGraph::xform_input_node_set_value);
	ObjectTypeDB::bind_method("xform_input_node_get_value", &ShaderGraph::xform_input_node_get_value);
	ObjectTypeDB::bind_method("texture_input_node_set_value", &ShaderGraph::texture_input_node_set_value);
	ObjectTypeDB::bind_method("texture_input_node_get_value:Texture", &ShaderGraph::texture_input_node_get_value);
	ObjectTypeDB::bind_method("cubemap_input_node_set_value", &ShaderGraph::cubemap_input_node_set_value);
	ObjectTypeDB::bind_method("cubemap_input_node_get_value:CubeMap", &ShaderGraph::cubemap_input_node_get_value);
	ObjectTypeDB::bind_method("comment_node_set_text", &ShaderGraph::comment_node_set_text);
	ObjectTypeDB::bind_method("comment_node_get_text", &ShaderGraph::comment_node_get_text);
	ObjectTypeDB::bind_method("color_ramp_node_set_ramp", &ShaderGraph::color_ramp_node_set_ramp);
	ObjectTypeDB::bind_method("color_ramp_node_get_colors", &ShaderGraph::color_ramp_node_get_colors);
	ObjectTypeDB::bind_method("color_ramp_node_get_offsets", &ShaderGraph::color_ramp_node_get_offsets);
	ObjectTypeDB::bind_method("curve_map_node_set_points", &ShaderGraph::curve_map_node_set_points);
	ObjectTypeDB::bind_method("curve_map_node_get_points", &ShaderGraph::curve_map_node_get_points);
	ObjectTypeDB::bind_method("connect_node:Error", &ShaderGraph::connect_node);
	ObjectTypeDB::bind_method("is_node_connected", &ShaderGraph::is_node_connected);
	ObjectTypeDB::bind_method("disconnect_node", &ShaderGraph::disconnect_node);
	ObjectTypeDB::bind_method("get_node_connections", &ShaderGraph::_get_connections);
	ObjectTypeDB::bind_method("clear", &ShaderGraph::clear);
	ObjectTypeDB::bind_method("node_set_state", &ShaderGraph::node_set_state);
	ObjectTypeDB::bind_method("node_get_state:var", &ShaderGraph::node_get_state);
	// Registered so that the "_data" property can refer to its setter and getter by name.
	ObjectTypeDB::bind_method("_set_data", &ShaderGraph::_set_data);
	ObjectTypeDB::bind_method("_get_data", &ShaderGraph::_get_data);

	const StringName type = get_type_static();
	// This one property carries the entire graph. PROPERTY_USAGE_NOEDITOR has it saved with the
	// resource but not shown in the inspector.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::DICTIONARY, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_data", "_get_data");

// Registers an enumerator under its own spelling, so the script name and the C++ name can't drift
// apart. A new enumerator still needs its own line here before scripts can see it. The macro uses
// the local variable type and is undefined after the list.
#define SG_CONSTANT(m_name) ObjectTypeDB::bind_integer_constant(type, #m_name, m_name)
	SG_CONSTANT(NODE_INPUT);
	SG_CONSTANT(NODE_SCALAR_CONST);
	SG_CONSTANT(NODE_VEC_CONST);
	SG_CONSTANT(NODE_RGB_CONST);
	SG_CONSTANT(NODE_XFORM_CONST);
	SG_CONSTANT(NODE_TIME);
	SG_CONSTANT(NODE_SCREEN_TEX);
	SG_CONSTANT(NODE_SCALAR_OP);
	SG_CONSTANT(NODE_VEC_OP);
	SG_CONSTANT(NODE_VEC_SCALAR_OP);
	SG_CONSTANT(NODE_RGB_OP);
	SG_CONSTANT(NODE_XFORM_MULT);
	SG_CONSTANT(NODE_XFORM_VEC_MULT);
	SG_CONSTANT(NODE_XFORM_VEC_INV_MULT);
	SG_CONSTANT(NODE_SCALAR_FUNC);
	SG_CONSTANT(NODE_VEC_FUNC);
	SG_CONSTANT(NODE_VEC_LEN);
	SG_CONSTANT(NODE_DOT_PROD);
	SG_CONSTANT(NODE_VEC_TO_SCALAR);
	SG_CONSTANT(NODE_SCALAR_TO_VEC);
	SG_CONSTANT(NODE_XFORM_TO_VEC);
	SG_CONSTANT(NODE_VEC_TO_XFORM);
	SG_CONSTANT(NODE_SCALAR_INTERP);
	SG_CONSTANT(NODE_VEC_INTERP);
	SG_CONSTANT(NODE_COLOR_RAMP);
	SG_CONSTANT(NODE_CURVE_MAP);
	SG_CONSTANT(NODE_SCALAR_INPUT);
	SG_CONSTANT(NODE_VEC_INPUT);
	SG_CONSTANT(NODE_RGB_INPUT);
	SG_CONSTANT(NODE_XFORM_INPUT);
	SG_CONSTANT(NODE_TEXTURE_INPUT);
	SG_CONSTANT(NODE_CUBEMAP_INPUT);
	SG_CONSTANT(NODE_DEFAULT_TEXTURE);
	SG_CONSTANT(NODE_OUTPUT);
	SG_CONSTANT(NODE_COMMENT);
	SG_CONSTANT(NODE_TYPE_MAX);
	SG_CONSTANT(SLOT_TYPE_SCALAR);
	SG_CONSTANT(SLOT_TYPE_VEC);
	SG_CONSTANT(SLOT_TYPE_XFORM);
	SG_CONSTANT(SLOT_TYPE_TEXTURE);
	SG_CONSTANT(SLOT_MAX);
	SG_CONSTANT(SHADER_TYPE_VERTEX);
	SG_CONSTANT(SHADER_TYPE_FRAGMENT);
	SG_CONSTANT(SHADER_TYPE_LIGHT);
	SG_CONSTANT(SHADER_TYPE_MAX);
	SG_CONSTANT(SLOT_IN);
	SG_CONSTANT(SLOT_OUT);
	SG_CONSTANT(GRAPH_OK);
	SG_CONSTANT(GRAPH_ERROR_CYCLIC);
	SG_CONSTANT(GRAPH_ERROR_MISSING_CONNECTIONS);
	SG_CONSTANT(SCALAR_OP_ADD);
	SG_CONSTANT(SCALAR_OP_SUB);
	SG_CONSTANT(SCALAR_OP_MUL);
	SG_CONSTANT(SCALAR_OP_DIV);
	SG_CONSTANT(SCALAR_OP_MOD);
	SG_CONSTANT(SCALAR_OP_POW);
	SG_CONSTANT(SCALAR_OP_MAX);
	SG_CONSTANT(SCALAR_OP_MIN);
	SG_CONSTANT(SCALAR_OP_ATAN2);
	SG_CONSTANT(SCALAR_MAX_OP);
	SG_CONSTANT(VEC_OP_ADD);
	SG_CONSTANT(VEC_OP_SUB);
	SG_CONSTANT(VEC_OP_MUL);
	SG_CONSTANT(VEC_OP_DIV);
	SG_CONSTANT(VEC_OP_MOD);
	SG_CONSTANT(VEC_OP_POW);
	SG_CONSTANT(VEC_OP_MAX);
	SG_CONSTANT(VEC_OP_MIN);
	SG_CONSTANT(VEC_OP_CROSS);
	SG_CONSTANT(VEC_MAX_OP);
	SG_CONSTANT(VEC_SCALAR_OP_MUL);
	SG_CONSTANT(VEC_SCALAR_OP_DIV);
	SG_CONSTANT(VEC_SCALAR_OP_POW);
	SG_CONSTANT(VEC_SCALAR_MAX_OP);
	SG_CONSTANT(RGB_OP_SCREEN);
	SG_CONSTANT(RGB_OP_DIFFERENCE);
	SG_CONSTANT(RGB_OP_DARKEN);
	SG_CONSTANT(RGB_OP_LIGHTEN);
	SG_CONSTANT(RGB_OP_OVERLAY);
	SG_CONSTANT(RGB_OP_DODGE);
	SG_CONSTANT(RGB_OP_BURN);
	SG_CONSTANT(RGB_OP_SOFT_LIGHT);
	SG_CONSTANT(RGB_OP_HARD_LIGHT);
	SG_CONSTANT(RGB_MAX_OP);
	SG_CONSTANT(SCALAR_FUNC_SIN);
	SG_CONSTANT(SCALAR_FUNC_COS);
	SG_CONSTANT(SCALAR_FUNC_TAN);
	SG_CONSTANT(SCALAR_FUNC_ASIN);
	SG_CONSTANT(SCALAR_FUNC_ACOS);
	SG_CONSTANT(SCALAR_FUNC_ATAN);
	SG_CONSTANT(SCALAR_FUNC_SINH);
	SG_CONSTANT(SCALAR_FUNC_COSH);
	SG_CONSTANT(SCALAR_FUNC_TANH);
	SG_CONSTANT(SCALAR_FUNC_LOG);
	SG_CONSTANT(SCALAR_FUNC_EXP);
	SG_CONSTANT(SCALAR_FUNC_SQRT);
	SG_CONSTANT(SCALAR_FUNC_ABS);
	SG_CONSTANT(SCALAR_FUNC_SIGN);
	SG_CONSTANT(SCALAR_FUNC_FLOOR);
	SG_CONSTANT(SCALAR_FUNC_ROUND);
	SG_CONSTANT(SCALAR_FUNC_CEIL);
	SG_CONSTANT(SCALAR_FUNC_FRAC);
	SG_CONSTANT(SCALAR_FUNC_SATURATE);
	SG_CONSTANT(SCALAR_FUNC_NEGATE);
	SG_CONSTANT(SCALAR_MAX_FUNC);
	SG_CONSTANT(VEC_FUNC_NORMALIZE);
	SG_CONSTANT(VEC_FUNC_SATURATE);
	SG_CONSTANT(VEC_FUNC_NEGATE);
	SG_CONSTANT(VEC_FUNC_RECIPROCAL);
	SG_CONSTANT(VEC_FUNC_RGB2HSV);
	SG_CONSTANT(VEC_FUNC_HSV2RGB);
	SG_CONSTANT(VEC_MAX_FUNC);
#undef SG_CONSTANT

	ObjectTypeDB::add_signal(type, MethodInfo("updated"));
}

// Ties the "sgp" extension to this class, next to the "shd" that its base class claims for itself.
void ShaderGraph::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("sgp", get_type_static());
}

// Gives every stage its output node under id 0, which node_add refuses to create and node_remove
// refuses to delete. No update is requested here, so a new graph schedules its first one when it
// is edited or loaded.
ShaderGraph::ShaderGraph(Mode p_mode) :
		Shader(p_mode) {
	for (int t = 0; t < SHADER_TYPE_MAX; t++) {
		Node out;
		out.pos = Vector2(250, 20);
		out.type = NODE_OUTPUT;
		out.id = 0;
		shader[t].node_map[0] = out;
	}
}

ShaderGraph::~ShaderGraph() {
}
