/*************************************************************************/
/*  shader_graph.h                                                       */
/*************************************************************************/
// ShaderGraph: a Shader whose vertex, fragment and light code is compiled
// from one graph of nodes per stage. A node has an id, a kind and up to two
// values of its own; its input slots are wired to output slots of nodes of
// the same stage; node 0 of each stage is the output node.
//
// Map of the class and its files:
//   shader_graph.cpp .......... nodes, connections, value accessors, the
//                               "_data" stored form, script registration
//   shader_graph_slots.cpp .... the node slot and built-in parameter tables
//                               and the slot queries
//   shader_graph_compile.cpp .. _update_shader: ordering, cycle and missing
//                               input checks, each kind's lines, the ramp
//                               and curve lookup textures
//
// Edits ask for one deferred compilation per flush of the message queue;
// loading compiles at once. A stored form is checked whole before it
// replaces anything; a compilation that meets a connection to a missing
// node or slot reports it naming the graph and keeps the old code.
#ifndef VARLO_SCENE_RESOURCES_SHADER_GRAPH_H
#define VARLO_SCENE_RESOURCES_SHADER_GRAPH_H

#include "core/map.h"
#include "scene/resources/shader.h"

/// A shader compiled from node graphs.
class ShaderGraph : public Shader {
	OBJ_TYPE(ShaderGraph, Shader);

public:
	enum NodeType : int {
		NODE_INPUT, // built-in values the stage reads
		NODE_SCALAR_CONST,
		NODE_VEC_CONST,
		NODE_RGB_CONST,
		NODE_XFORM_CONST,
		NODE_TIME,
		NODE_SCREEN_TEX,
		NODE_SCALAR_OP,
		NODE_VEC_OP,
		NODE_VEC_SCALAR_OP,
		NODE_RGB_OP,
		NODE_XFORM_MULT,
		NODE_XFORM_VEC_MULT,
		NODE_XFORM_VEC_INV_MULT,
		NODE_SCALAR_FUNC,
		NODE_VEC_FUNC,
		NODE_VEC_LEN,
		NODE_DOT_PROD,
		NODE_VEC_TO_SCALAR,
		NODE_SCALAR_TO_VEC,
		NODE_XFORM_TO_VEC,
		NODE_VEC_TO_XFORM,
		NODE_SCALAR_INTERP,
		NODE_VEC_INTERP,
		NODE_COLOR_RAMP,
		NODE_CURVE_MAP,
		NODE_SCALAR_INPUT, // the six uniform kinds, through NODE_CUBEMAP_INPUT
		NODE_VEC_INPUT,
		NODE_RGB_INPUT,
		NODE_XFORM_INPUT,
		NODE_TEXTURE_INPUT,
		NODE_CUBEMAP_INPUT,
		NODE_DEFAULT_TEXTURE,
		NODE_OUTPUT, // built-in values the stage writes; always id 0
		NODE_COMMENT,
		NODE_TYPE_MAX
	};

	enum SlotType : int {
		SLOT_TYPE_SCALAR,
		SLOT_TYPE_VEC,
		SLOT_TYPE_XFORM,
		SLOT_TYPE_TEXTURE,
		SLOT_MAX
	};

	enum ShaderType : int {
		SHADER_TYPE_VERTEX,
		SHADER_TYPE_FRAGMENT,
		SHADER_TYPE_LIGHT,
		SHADER_TYPE_MAX
	};

	enum SlotDir : int {
		SLOT_IN,
		SLOT_OUT
	};

	enum GraphError : int {
		GRAPH_OK,
		GRAPH_ERROR_CYCLIC,
		GRAPH_ERROR_MISSING_CONNECTIONS
	};

	enum ScalarOp : int {
		SCALAR_OP_ADD,
		SCALAR_OP_SUB,
		SCALAR_OP_MUL,
		SCALAR_OP_DIV,
		SCALAR_OP_MOD,
		SCALAR_OP_POW,
		SCALAR_OP_MAX,
		SCALAR_OP_MIN,
		SCALAR_OP_ATAN2,
		SCALAR_MAX_OP
	};

	enum VecOp : int {
		VEC_OP_ADD,
		VEC_OP_SUB,
		VEC_OP_MUL,
		VEC_OP_DIV,
		VEC_OP_MOD,
		VEC_OP_POW,
		VEC_OP_MAX,
		VEC_OP_MIN,
		VEC_OP_CROSS,
		VEC_MAX_OP
	};

	enum VecScalarOp : int {
		VEC_SCALAR_OP_MUL,
		VEC_SCALAR_OP_DIV,
		VEC_SCALAR_OP_POW,
		VEC_SCALAR_MAX_OP
	};

	enum RGBOp : int {
		RGB_OP_SCREEN,
		RGB_OP_DIFFERENCE,
		RGB_OP_DARKEN,
		RGB_OP_LIGHTEN,
		RGB_OP_OVERLAY,
		RGB_OP_DODGE,
		RGB_OP_BURN,
		RGB_OP_SOFT_LIGHT,
		RGB_OP_HARD_LIGHT,
		RGB_MAX_OP
	};

	enum ScalarFunc : int {
		SCALAR_FUNC_SIN,
		SCALAR_FUNC_COS,
		SCALAR_FUNC_TAN,
		SCALAR_FUNC_ASIN,
		SCALAR_FUNC_ACOS,
		SCALAR_FUNC_ATAN,
		SCALAR_FUNC_SINH,
		SCALAR_FUNC_COSH,
		SCALAR_FUNC_TANH,
		SCALAR_FUNC_LOG,
		SCALAR_FUNC_EXP,
		SCALAR_FUNC_SQRT,
		SCALAR_FUNC_ABS,
		SCALAR_FUNC_SIGN,
		SCALAR_FUNC_FLOOR,
		SCALAR_FUNC_ROUND,
		SCALAR_FUNC_CEIL,
		SCALAR_FUNC_FRAC,
		SCALAR_FUNC_SATURATE,
		SCALAR_FUNC_NEGATE,
		SCALAR_MAX_FUNC
	};

	enum VecFunc : int {
		VEC_FUNC_NORMALIZE,
		VEC_FUNC_SATURATE,
		VEC_FUNC_NEGATE,
		VEC_FUNC_RECIPROCAL,
		VEC_FUNC_RGB2HSV,
		VEC_FUNC_HSV2RGB,
		VEC_MAX_FUNC
	};

	/// The far end of a connection: an output slot of a node.
	struct SourceSlot {
		int id = 0;
		int slot = 0;
		bool operator==(const SourceSlot &p_slot) const { return id == p_slot.id && slot == p_slot.slot; }
	};

	/// One connection, flat.
	struct Connection {
		int src_id = 0;
		int src_slot = 0;
		int dst_id = 0;
		int dst_slot = 0;
	};

	/// One built-in parameter of a stage, as listed.
	struct SlotInfo {
		String name;
		SlotType type = SLOT_TYPE_SCALAR;
		SlotDir dir = SLOT_IN;
	};

	/// One row of the node slot table; a list ends at SLOT_MAX or at three.
	struct NodeSlotInfo {
		enum {
			MAX_INS = 3,
			MAX_OUTS = 3
		};
		NodeType type;
		SlotType ins[MAX_INS];
		SlotType outs[MAX_OUTS];
	};

	/// One row of the built-in parameter table; the end row has no name.
	struct InOutParamInfo {
		Mode shader_mode;
		ShaderType shader_type;
		const char *name;
		const char *variable; // read from (SLOT_IN) or written to (SLOT_OUT)
		const char *postfix; // appended to the value the output node assigns
		SlotType slot_type;
		SlotDir dir;
	};

	static const InOutParamInfo inout_param_info[];
	static const NodeSlotInfo node_slot_info[];

private:
	struct Node {
		Vector2 pos;
		NodeType type = NODE_TYPE_MAX;
		Variant param1;
		Variant param2;
		int id = 0;
		int order = 0;
		int sort_order = 0; // working field of the compilation's ordering
		Map<int, SourceSlot> connections; // input slot -> its source
	};

	struct ShaderData {
		Map<int, Node> node_map;
		GraphError error = GRAPH_OK;
	};

	ShaderData shader[SHADER_TYPE_MAX];
	bool _pending_update_shader = false;

	// Compilation (shader_graph_compile.cpp).
	void _add_node_code(ShaderType p_type, Node *p_node, const Vector<String> &p_inputs, String &r_code);
	// False when the compilation cannot go on (a connection naming no node).
	bool _compile_stage(ShaderType p_type, String &r_code);
	void _bake_color_ramp(const Node *p_node);
	void _bake_curve_map(const Node *p_node);

	// Node of a stage, or null; reports nothing.
	Node *_node(int p_type, int p_id);
	const Node *_node(int p_type, int p_id) const;
	// How the graph names itself in a report.
	String _label() const;
	// Whether every number in p_value (a real, vector, colour or transform)
	// is finite; true for values of other types. The compiled code writes
	// these numbers as they are, and "nan" or "inf" is no constant.
	static bool _is_finite_value(const Variant &p_value);

protected:
	void _request_update();
	static void _bind_methods();

	Array _get_node_list(ShaderType p_type) const;
	Array _get_connections(ShaderType p_type) const;

public:
	/// Draws one Catmull-Rom segment from p_b to p_c into a 256-entry
	/// height table, marking the columns written.
	static void _plot_curve(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c, const Vector2 &p_d, uint8_t *p_heights, bool *p_useds);

	// ---- Nodes -----------------------------------------------------------

	/// Refuses id 0, NODE_OUTPUT, a used id and a second NODE_INPUT.
	void node_add(ShaderType p_type, NodeType p_node_type, int p_id);
	/// Also erases every connection the node fed; id 0 is refused.
	void node_remove(ShaderType p_type, int p_id);
	void node_set_pos(ShaderType p_type, int p_id, const Vector2 &p_pos);
	Vector2 node_get_pos(ShaderType p_type, int p_id) const;
	NodeType node_get_type(ShaderType p_type, int p_id) const;
	/// Appends the stage's ids in ascending order.
	void get_node_list(ShaderType p_type, List<int> *p_node_list) const;
	/// {"pos", "param1", "param2"} of the node.
	Variant node_get_state(ShaderType p_type, int p_id) const;
	/// Restores a state record; asks for no compilation.
	void node_set_state(ShaderType p_type, int p_id, const Variant &p_state);
	GraphError get_graph_error(ShaderType p_type) const;
	/// The first of p_base, p_base_2, ... that no input node of any stage is
	/// named.
	String _find_unique_name(const String &p_base);

	// ---- Connections -----------------------------------------------------

	/// Slot indices and types must match; no cycle check (compilation finds
	/// them).
	Error connect_node(ShaderType p_type, int p_src_id, int p_src_slot, int p_dst_id, int p_dst_slot);
	bool is_node_connected(ShaderType p_type, int p_src_id, int p_src_slot, int p_dst_id, int p_dst_slot) const;
	void disconnect_node(ShaderType p_type, int p_src_id, int p_src_slot, int p_dst_id, int p_dst_slot);
	void get_node_connections(ShaderType p_type, List<Connection> *p_connections) const;
	/// Empties the stage but for a new output node at (300, 300).
	void clear(ShaderType p_type);

	// ---- Values by kind ----------------------------------------------------

	void scalar_const_node_set_value(ShaderType p_type, int p_id, float p_value);
	float scalar_const_node_get_value(ShaderType p_type, int p_id) const;
	void vec_const_node_set_value(ShaderType p_type, int p_id, const Vector3 &p_value);
	Vector3 vec_const_node_get_value(ShaderType p_type, int p_id) const;
	void rgb_const_node_set_value(ShaderType p_type, int p_id, const Color &p_value);
	Color rgb_const_node_get_value(ShaderType p_type, int p_id) const;
	void xform_const_node_set_value(ShaderType p_type, int p_id, const Transform &p_value);
	Transform xform_const_node_get_value(ShaderType p_type, int p_id) const;
	/// The screen texture's filter pair; texture-input nodes hold their
	/// texture where the pair would be and are refused.
	void texture_node_set_filter_size(ShaderType p_type, int p_id, int p_size);
	int texture_node_get_filter_size(ShaderType p_type, int p_id) const;
	void texture_node_set_filter_strength(ShaderType p_type, int p_id, float p_strength);
	float texture_node_get_filter_strength(ShaderType p_type, int p_id) const;
	void scalar_op_node_set_op(ShaderType p_type, int p_id, ScalarOp p_op);
	ScalarOp scalar_op_node_get_op(ShaderType p_type, int p_id) const;
	void vec_op_node_set_op(ShaderType p_type, int p_id, VecOp p_op);
	VecOp vec_op_node_get_op(ShaderType p_type, int p_id) const;
	void vec_scalar_op_node_set_op(ShaderType p_type, int p_id, VecScalarOp p_op);
	VecScalarOp vec_scalar_op_node_get_op(ShaderType p_type, int p_id) const;
	void rgb_op_node_set_op(ShaderType p_type, int p_id, RGBOp p_op);
	RGBOp rgb_op_node_get_op(ShaderType p_type, int p_id) const;
	void xform_vec_mult_node_set_no_translation(ShaderType p_type, int p_id, bool p_no_translation);
	bool xform_vec_mult_node_get_no_translation(ShaderType p_type, int p_id) const;
	void scalar_func_node_set_function(ShaderType p_type, int p_id, ScalarFunc p_func);
	ScalarFunc scalar_func_node_get_function(ShaderType p_type, int p_id) const;
	void vec_func_node_set_function(ShaderType p_type, int p_id, VecFunc p_func);
	VecFunc vec_func_node_get_function(ShaderType p_type, int p_id) const;
	/// Any node kind; as many offsets as colours.
	void color_ramp_node_set_ramp(ShaderType p_type, int p_id, const DVector<Color> &p_colors, const DVector<real_t> &p_offsets);
	DVector<Color> color_ramp_node_get_colors(ShaderType p_type, int p_id) const;
	DVector<real_t> color_ramp_node_get_offsets(ShaderType p_type, int p_id) const;
	void curve_map_node_set_points(ShaderType p_type, int p_id, const DVector<Vector2> &p_points);
	DVector<Vector2> curve_map_node_get_points(ShaderType p_type, int p_id) const;
	/// An identifier, made unique across the graph.
	void input_node_set_name(ShaderType p_type, int p_id, const String &p_name);
	String input_node_get_name(ShaderType p_type, int p_id);
	void scalar_input_node_set_value(ShaderType p_type, int p_id, float p_value);
	float scalar_input_node_get_value(ShaderType p_type, int p_id) const;
	void vec_input_node_set_value(ShaderType p_type, int p_id, const Vector3 &p_value);
	Vector3 vec_input_node_get_value(ShaderType p_type, int p_id) const;
	void rgb_input_node_set_value(ShaderType p_type, int p_id, const Color &p_value);
	Color rgb_input_node_get_value(ShaderType p_type, int p_id) const;
	void xform_input_node_set_value(ShaderType p_type, int p_id, const Transform &p_value);
	Transform xform_input_node_get_value(ShaderType p_type, int p_id) const;
	void texture_input_node_set_value(ShaderType p_type, int p_id, const Ref<Texture> &p_texture);
	Ref<Texture> texture_input_node_get_value(ShaderType p_type, int p_id) const;
	void cubemap_input_node_set_value(ShaderType p_type, int p_id, const Ref<CubeMap> &p_cubemap);
	Ref<CubeMap> cubemap_input_node_get_value(ShaderType p_type, int p_id) const;
	/// Asks for no compilation.
	void comment_node_set_text(ShaderType p_type, int p_id, const String &p_comment);
	String comment_node_get_text(ShaderType p_type, int p_id) const;

	// ---- Slot queries (no graph needed) --------------------------------

	static void get_input_output_node_slot_info(Mode p_mode, ShaderType p_type, List<SlotInfo> *r_slots);
	static int get_node_input_slot_count(Mode p_mode, ShaderType p_shader_type, NodeType p_type);
	static int get_node_output_slot_count(Mode p_mode, ShaderType p_shader_type, NodeType p_type);
	static SlotType get_node_input_slot_type(Mode p_mode, ShaderType p_shader_type, NodeType p_type, int p_idx);
	static SlotType get_node_output_slot_type(Mode p_mode, ShaderType p_shader_type, NodeType p_type, int p_idx);

	// ---- Compilation and stored form -----------------------------------

	/// Compiles the three stages; sets the code only when all compiled.
	/// Always clears the pending flag; emits "updated" unless it stopped
	/// on a connection to a missing node.
	void _update_shader();
	Dictionary _get_data() const;
	/// Checked whole first: a malformed form changes nothing.
	void _set_data(const Dictionary &p_data);

	String get_base_extension() const override { return "sgp"; }
	/// Claims "sgp" for ShaderGraph in the type registry.
	static void register_custom_data_to_otdb();

	explicit ShaderGraph(Mode p_mode);
	~ShaderGraph() override;
};

/// A shader graph of 3D materials.
class MaterialShaderGraph : public ShaderGraph {
	OBJ_TYPE(MaterialShaderGraph, ShaderGraph);

public:
	MaterialShaderGraph() :
			ShaderGraph(MODE_MATERIAL) {}
};

/// A shader graph of 2D canvas items.
class CanvasItemShaderGraph : public ShaderGraph {
	OBJ_TYPE(CanvasItemShaderGraph, ShaderGraph);

public:
	CanvasItemShaderGraph() :
			ShaderGraph(MODE_CANVAS_ITEM) {}
};

#endif // VARLO_SCENE_RESOURCES_SHADER_GRAPH_H
