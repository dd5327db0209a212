/*************************************************************************/
/*  shader_graph_slots.cpp                                               */
/*************************************************************************/
// The constant tables of ShaderGraph and the slot queries over them.
//
// inout_param_info: per mode and stage, the values the stage reads (SLOT_IN:
// the input node's outputs) and writes (SLOT_OUT: the output node's inputs),
// SLOT_IN rows first. node_slot_info: the slots of every other kind but the
// two transform splitters, which answer without the table.
#include "scene/resources/shader_graph.h"

// Answers how many slots each kind of shader graph node has and what type each one is, by scanning
// two constant tables from the top. The input and output kinds depend on the mode and stage, so
// their slots are the matching rows of the first table, and a slot's index is its position among
// the rows of one direction. Other kinds have fixed slots, found by kind in the second table or
// answered directly. Reordering rows within a mode, stage and direction therefore renumbers slots.
// Both tables end in a sentinel row that stops the scans, so new rows must go above it.
const ShaderGraph::InOutParamInfo ShaderGraph::inout_param_info[] = {
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Vertex", "SRC_VERTEX", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Normal", "SRC_NORMAL", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Tangent", "SRC_TANGENT", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "BinormalF", "SRC_BINORMALF", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Color", "SRC_COLOR", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Alpha", "SRC_ALPHA", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "UV", "SRC_UV", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "UV2", "SRC_UV2", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "WorldMatrix", "WORLD_MATRIX", "", SLOT_TYPE_XFORM, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "InvCameraMatrix", "INV_CAMERA_MATRIX", "", SLOT_TYPE_XFORM, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "ProjectionMatrix", "PROJECTION_MATRIX", "", SLOT_TYPE_XFORM, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "ModelviewMatrix", "MODELVIEW_MATRIX", "", SLOT_TYPE_XFORM, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "InstanceID", "INSTANCE_ID", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Vertex", "VERTEX", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Normal", "NORMAL", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Tangent", "TANGENT", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Binormal", "BINORMAL", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "UV", "UV", ".xy", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "UV2", "UV2", ".xy", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Color", "COLOR.rgb", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Alpha", "COLOR.a", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Var1", "VAR1.rgb", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "Var2", "VAR2.rgb", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "SpecExp", "SPEC_EXP", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_VERTEX, "PointSize", "POINT_SIZE", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Vertex", "VERTEX", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Position", "POSITION.xyz", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Normal", "IN_NORMAL", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Tangent", "TANGENT", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Binormal", "BINORMAL", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "UV", "vec3(UV,0)", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "UV2", "vec3(UV2,0)", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "UVScreen", "vec3(SCREEN_UV,0)", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "PointCoord", "POINT_COORD", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Color", "COLOR.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Alpha", "COLOR.a", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "InvCameraMatrix", "INV_CAMERA_MATRIX", "", SLOT_TYPE_XFORM, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Var1", "VAR1.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Var2", "VAR2.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Diffuse", "DIFFUSE_OUT", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "DiffuseAlpha", "ALPHA_OUT", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Specular", "SPECULAR", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "SpecularExp", "SPEC_EXP", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Emission", "EMISSION", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Glow", "GLOW", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "ShadeParam", "SHADE_PARAM", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Normal", "NORMAL", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "NormalMap", "NORMALMAP", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "NormalMapDepth", "NORMALMAP_DEPTH", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_FRAGMENT, "Discard", "DISCARD", ">0.5", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_LIGHT, "Normal", "NORMAL", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_LIGHT, "LightDir", "LIGHT_DIR", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_LIGHT, "LightDiffuse", "LIGHT_DIFFUSE", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_LIGHT, "LightSpecular", "LIGHT_SPECULAR", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_LIGHT, "EyeVec", "EYE_VEC", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_LIGHT, "Diffuse", "DIFFUSE", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_LIGHT, "Specular", "SPECULAR", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_LIGHT, "SpecExp", "SPECULAR_EXP", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_LIGHT, "ShadeParam", "SHADE_PARAM", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_MATERIAL, SHADER_TYPE_LIGHT, "Light", "LIGHT", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "Vertex", "vec3(SRC_VERTEX,0)", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "UV", "SRC_UV", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "Color", "SRC_COLOR.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "Alpha", "SRC_COLOR.a", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "WorldMatrix", "WORLD_MATRIX", "", SLOT_TYPE_XFORM, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "ExtraMatrix", "EXTRA_MATRIX", "", SLOT_TYPE_XFORM, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "ProjectionMatrix", "PROJECTION_MATRIX", "", SLOT_TYPE_XFORM, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "Vertex", "VERTEX", ".xy", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "UV", "UV", ".xy", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "Color", "COLOR.rgb", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "Alpha", "COLOR.a", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "Var1", "VAR1.rgb", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "Var2", "VAR2.rgb", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_VERTEX, "PointSize", "POINT_SIZE", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "Color", "SRC_COLOR.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "Alpha", "SRC_COLOR.a", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "UV", "vec3(UV,0)", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "UVScreen", "vec3(SCREEN_UV,0)", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "TexPixelSize", "vec3(TEXTURE_PIXEL_SIZE,0)", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "Var1", "VAR1.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "Var2", "VAR2.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "PointCoord", "POINT_COORD", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "Color", "COLOR.rgb", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "Alpha", "COLOR.a", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "Normal", "NORMAL", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "NormalMap", "NORMALMAP", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_FRAGMENT, "NormalMapDepth", "NORMALMAP_DEPTH", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "Color", "COLOR.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "Alpha", "COLOR.a", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "Normal", "NORMAL", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "UV", "vec3(UV,0)", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "LightColor", "LIGHT_COLOR.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "LightAlpha", "LIGHT_COLOR.a", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "LightHeight", "LIGHT_HEIGHT", "", SLOT_TYPE_SCALAR, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "TexPixelSize", "vec3(TEXTURE_PIXEL_SIZE,0)", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "Var1", "VAR1.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "Var2", "VAR2.rgb", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "PointCoord", "POINT_COORD", "", SLOT_TYPE_VEC, SLOT_IN },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "LightColor", "LIGHT.rgb", "", SLOT_TYPE_VEC, SLOT_OUT },
	{ Shader::MODE_CANVAS_ITEM, SHADER_TYPE_LIGHT, "LightAlpha", "LIGHT.a", "", SLOT_TYPE_SCALAR, SLOT_OUT },
	{ Shader::MODE_MAX, SHADER_TYPE_MAX, nullptr, nullptr, nullptr, SLOT_MAX, SLOT_IN },
};

// Each row gives a kind, its input types and its output types. A list is read from the left and
// ends at its first SLOT_MAX, so the real slots must come first with no gap between them. The
// order of the rows themselves doesn't matter, because lookup is by kind, but a kind listed twice
// would only ever be answered from its first row.
const ShaderGraph::NodeSlotInfo ShaderGraph::node_slot_info[] = {
	{ NODE_SCALAR_CONST, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX } },
	{ NODE_VEC_CONST, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_RGB_CONST, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_TYPE_SCALAR, SLOT_MAX } },
	{ NODE_XFORM_CONST, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_XFORM, SLOT_MAX, SLOT_MAX } },
	{ NODE_TIME, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX } },
	{ NODE_SCREEN_TEX, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_SCALAR_OP, { SLOT_TYPE_SCALAR, SLOT_TYPE_SCALAR, SLOT_MAX }, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX } },
	{ NODE_VEC_OP, { SLOT_TYPE_VEC, SLOT_TYPE_VEC, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_VEC_SCALAR_OP, { SLOT_TYPE_VEC, SLOT_TYPE_SCALAR, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_RGB_OP, { SLOT_TYPE_VEC, SLOT_TYPE_VEC, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_XFORM_MULT, { SLOT_TYPE_XFORM, SLOT_TYPE_XFORM, SLOT_MAX }, { SLOT_TYPE_XFORM, SLOT_MAX, SLOT_MAX } },
	{ NODE_XFORM_VEC_MULT, { SLOT_TYPE_XFORM, SLOT_TYPE_VEC, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_XFORM_VEC_INV_MULT, { SLOT_TYPE_VEC, SLOT_TYPE_XFORM, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_SCALAR_FUNC, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX } },
	{ NODE_VEC_FUNC, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_VEC_LEN, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX } },
	{ NODE_DOT_PROD, { SLOT_TYPE_VEC, SLOT_TYPE_VEC, SLOT_MAX }, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX } },
	{ NODE_VEC_TO_SCALAR, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_SCALAR, SLOT_TYPE_SCALAR, SLOT_TYPE_SCALAR } },
	{ NODE_SCALAR_TO_VEC, { SLOT_TYPE_SCALAR, SLOT_TYPE_SCALAR, SLOT_TYPE_SCALAR }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_SCALAR_INTERP, { SLOT_TYPE_SCALAR, SLOT_TYPE_SCALAR, SLOT_TYPE_SCALAR }, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX } },
	{ NODE_VEC_INTERP, { SLOT_TYPE_VEC, SLOT_TYPE_VEC, SLOT_TYPE_SCALAR }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_COLOR_RAMP, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_TYPE_SCALAR, SLOT_MAX } },
	{ NODE_CURVE_MAP, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX } },
	{ NODE_SCALAR_INPUT, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_SCALAR, SLOT_MAX, SLOT_MAX } },
	{ NODE_VEC_INPUT, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_RGB_INPUT, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX } },
	{ NODE_XFORM_INPUT, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_XFORM, SLOT_MAX, SLOT_MAX } },
	{ NODE_TEXTURE_INPUT, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_TYPE_SCALAR, SLOT_MAX } },
	{ NODE_CUBEMAP_INPUT, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_TYPE_SCALAR, SLOT_MAX } },
	{ NODE_DEFAULT_TEXTURE, { SLOT_TYPE_VEC, SLOT_MAX, SLOT_MAX }, { SLOT_TYPE_VEC, SLOT_TYPE_SCALAR, SLOT_MAX } },
	{ NODE_COMMENT, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_MAX, SLOT_MAX, SLOT_MAX } },
	{ NODE_TYPE_MAX, { SLOT_MAX, SLOT_MAX, SLOT_MAX }, { SLOT_MAX, SLOT_MAX, SLOT_MAX } },
};

namespace {

// Counts the parameter rows of a mode and stage in one direction.
int shader_graph_param_count(Shader::Mode p_mode, ShaderGraph::ShaderType p_type, ShaderGraph::SlotDir p_dir) {
	int count = 0;
	// The null name of the sentinel ends the scan. Every real row therefore needs a name, since a
	// null one in the middle would hide all the rows after it.
	for (int i = 0; ShaderGraph::inout_param_info[i].name; i++) {
		const ShaderGraph::InOutParamInfo &row = ShaderGraph::inout_param_info[i];
		// All three fields must match. For the canvas item light stage this gives 11 for SLOT_IN
		// and 2 for SLOT_OUT. A combination that no row carries gives 0 rather than an error.
		if (row.shader_mode == p_mode && row.shader_type == p_type && row.dir == p_dir)
			count++;
	}
	return count;
}

// The slot type of parameter row p_idx of a mode, stage and direction, or
// SLOT_MAX when there is none.
ShaderGraph::SlotType shader_graph_param_type(Shader::Mode p_mode, ShaderGraph::ShaderType p_type, ShaderGraph::SlotDir p_dir, int p_idx) {
	// Counts the matching rows passed so far, which is the slot index of the next match. It is
	// separate from i, which runs over the rows of all modes and stages.
	int count = 0;
	for (int i = 0; ShaderGraph::inout_param_info[i].name; i++) {
		const ShaderGraph::InOutParamInfo &row = ShaderGraph::inout_param_info[i];
		// Skipped rows leave count alone, so rows of other stages or of the other direction can
		// sit between matching ones without shifting the indices.
		if (row.shader_mode != p_mode || row.shader_type != p_type || row.dir != p_dir)
			continue;
		// The comparison comes before the increment, which makes indices start at 0. Asking for
		// SLOT_OUT index 1 of the canvas item light stage passes LightColor with count 0, then
		// stops at LightAlpha with count 1 and returns SLOT_TYPE_SCALAR.
		if (count == p_idx)
			return row.slot_type;
		count++;
	}
	// Reached when p_idx is at or past the number of matching rows, and also when it is negative,
	// since count starts at 0 and only grows. Callers need no range check of their own, but must
	// test for this value.
	return ShaderGraph::SLOT_MAX;
}

// The row of a kind in the node slot table, or null.
const ShaderGraph::NodeSlotInfo *shader_graph_slot_row(ShaderGraph::NodeType p_type) {
	// The loop tests the kind against the sentinel before comparing it with p_type, so asking for
	// NODE_TYPE_MAX itself finds nothing instead of returning the sentinel row.
	for (int i = 0; ShaderGraph::node_slot_info[i].type != ShaderGraph::NODE_TYPE_MAX; i++) {
		if (ShaderGraph::node_slot_info[i].type == p_type)
			return &ShaderGraph::node_slot_info[i];
	}
	// Besides unknown kinds, this is the result for NODE_INPUT, NODE_OUTPUT and the two transform
	// kinds, none of which has a row. The public queries must deal with those four before they
	// come here.
	return nullptr;
}

// Gives the number of slots in one list of a node_slot_info row by counting entries up to the
// first SLOT_MAX, with three as the upper limit. { SLOT_TYPE_VEC, SLOT_TYPE_SCALAR, SLOT_MAX }
// gives 2, and a list that starts with SLOT_MAX gives 0.
int shader_graph_list_len(const ShaderGraph::SlotType *p_list) {
	int n = 0;
	// The bound has to be tested before the element is read. A full list, such as the inputs of
	// NODE_SCALAR_TO_VEC, has no closing SLOT_MAX, so only n < 3 stops the loop there. A kind with
	// more than three slots on a side needs this limit raised along with the lists.
	while (n < 3 && p_list[n] != ShaderGraph::SLOT_MAX)
		n++;
	return n;
}

} // namespace

// Appends one SlotInfo to r_slots for each parameter of the given mode and stage, in table order
// and in both directions. Entries already in the list are kept, so a caller that wants only this
// stage must pass an empty list. A mode and stage without rows adds nothing.
void ShaderGraph::get_input_output_node_slot_info(Mode p_mode, ShaderType p_type, List<SlotInfo> *r_slots) {
	for (int i = 0; inout_param_info[i].name; i++) {
		const InOutParamInfo &row = inout_param_info[i];
		// The direction is deliberately not part of this filter, unlike in the count and type
		// helpers. The material light stage thus yields ten entries: nine SLOT_IN ones followed by
		// the single SLOT_OUT one.
		if (row.shader_mode != p_mode || row.shader_type != p_type)
			continue;
		SlotInfo si;
		si.name = row.name;
		si.type = row.slot_type;
		// The direction is needed to tell entries apart, because a name can occur twice in a
		// stage: the material vertex stage has a "Vertex" it reads and another it writes. It also
		// lets a caller recover a slot index, by counting only the entries of the same direction.
		si.dir = row.dir;
		r_slots->push_back(si);
	}
}

// Gives the number of input slots of a kind; valid indices for get_node_input_slot_type run from 0
// to one less than this. The mode and stage matter only for the input and output kinds. A kind
// that is not known gives 0 without reporting an error.
int ShaderGraph::get_node_input_slot_count(Mode p_mode, ShaderType p_shader_type, NodeType p_type) {
	// Directions are named from the stage's point of view: what the stage writes enters the
	// graph's output node, so input slots are counted from SLOT_OUT rows. Both kinds share this
	// branch and get the same number, 12 for the material vertex stage.
	if (p_type == NODE_INPUT || p_type == NODE_OUTPUT)
		return shader_graph_param_count(p_mode, p_shader_type, SLOT_OUT);
	// Four vectors go in and one transform comes out. Four slots would not fit the three-entry
	// lists of node_slot_info, which is why this kind and its inverse are answered in code. The
	// numbers here must agree with the types given by the two type queries.
	if (p_type == NODE_VEC_TO_XFORM)
		return 4;
	if (p_type == NODE_XFORM_TO_VEC)
		return 1;
	const NodeSlotInfo *row = shader_graph_slot_row(p_type);
	// A missing row and a row with an empty list both end up as 0, so a caller can't tell an
	// unknown kind from one without inputs, such as NODE_TIME or NODE_COMMENT.
	return row ? shader_graph_list_len(row->ins) : 0;
}

// The counterpart of get_node_input_slot_count for output slots, with the same order of cases:
// stage-dependent kinds, then the transform kinds, then the table.
int ShaderGraph::get_node_output_slot_count(Mode p_mode, ShaderType p_shader_type, NodeType p_type) {
	// The values a stage reads leave the graph's input node, so output slots are counted from
	// SLOT_IN rows. For the material vertex stage this is 13, for both kinds.
	if (p_type == NODE_INPUT || p_type == NODE_OUTPUT)
		return shader_graph_param_count(p_mode, p_shader_type, SLOT_IN);
	if (p_type == NODE_VEC_TO_XFORM)
		return 1;
	// The mirror of the case above: one transform is taken apart into four vectors.
	if (p_type == NODE_XFORM_TO_VEC)
		return 4;
	const NodeSlotInfo *row = shader_graph_slot_row(p_type);
	return row ? shader_graph_list_len(row->outs) : 0;
}

// Gives the type of input slot p_idx, counted from 0. SLOT_MAX is returned, with an error
// reported, when the table-based cases find no such slot. Unlike the count query, an unknown kind
// is treated as an error here.
ShaderGraph::SlotType ShaderGraph::get_node_input_slot_type(Mode p_mode, ShaderType p_shader_type, NodeType p_type, int p_idx) {
	if (p_type == NODE_INPUT || p_type == NODE_OUTPUT) {
		// The direction must be the one used by get_node_input_slot_count, so that each index
		// below that count finds a row here.
		const SlotType t = shader_graph_param_type(p_mode, p_shader_type, SLOT_OUT, p_idx);
		// No real parameter row has SLOT_MAX as its type, so the value can only mean that p_idx
		// was out of range or that the mode and stage have no rows in this direction.
		if (t == SLOT_MAX)
			ERR_FAIL_V(SLOT_MAX);
		return t;
	}
	// All four inputs have the same type, so the answer doesn't depend on p_idx.
	if (p_type == NODE_VEC_TO_XFORM)
		return SLOT_TYPE_VEC;
	if (p_type == NODE_XFORM_TO_VEC)
		return SLOT_TYPE_XFORM;
	const NodeSlotInfo *row = shader_graph_slot_row(p_type);
	// The row has to be checked first, since the length test reads through it. Testing against the
	// used length rather than 3 also rejects the SLOT_MAX padding: NODE_SCALAR_OP accepts 0 and 1
	// but not 2, and NODE_COMMENT accepts nothing.
	if (!row || p_idx < 0 || p_idx >= shader_graph_list_len(row->ins))
		ERR_FAIL_V(SLOT_MAX);
	// The index is now known to lie on a real slot, so the result is never SLOT_MAX. For
	// NODE_VEC_INTERP, indices 0 and 1 give SLOT_TYPE_VEC and index 2 gives SLOT_TYPE_SCALAR.
	return row->ins[p_idx];
}

// Does for output slots what get_node_input_slot_type does for inputs, with the same error result.
// A change to how one of them treats a kind usually has to be made in the other and in the two
// count queries too.
ShaderGraph::SlotType ShaderGraph::get_node_output_slot_type(Mode p_mode, ShaderType p_shader_type, NodeType p_type, int p_idx) {
	if (p_type == NODE_INPUT || p_type == NODE_OUTPUT) {
		// Index 3 in the material vertex stage passes Vertex, Normal and Tangent and lands on
		// BinormalF, giving SLOT_TYPE_SCALAR.
		const SlotType t = shader_graph_param_type(p_mode, p_shader_type, SLOT_IN, p_idx);
		if (t == SLOT_MAX)
			ERR_FAIL_V(SLOT_MAX);
		return t;
	}
	if (p_type == NODE_VEC_TO_XFORM)
		return SLOT_TYPE_XFORM;
	if (p_type == NODE_XFORM_TO_VEC)
		return SLOT_TYPE_VEC;
	const NodeSlotInfo *row = shader_graph_slot_row(p_type);
	// The length is taken from outs, which can differ from ins for the same kind:
	// NODE_TEXTURE_INPUT has one input but two outputs, so index 1 is valid here and fails in the
	// input query.
	if (!row || p_idx < 0 || p_idx >= shader_graph_list_len(row->outs))
		ERR_FAIL_V(SLOT_MAX);
	return row->outs[p_idx];
}
