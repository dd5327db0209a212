/*************************************************************************/
/*  shader_graph_compile.cpp                                             */
/*************************************************************************/
// The compilation of a ShaderGraph into shader code.
//
//   _update_shader
//     clear the default textures (the nodes set theirs again)
//     per stage: _compile_stage
//       check every connection (source node, slot indices and types)
//       order: exchange sort_order of source and destination until settled,
//              at most n*n passes, else the stage is cyclic
//       compile in order: the input node's values, each node's lines
//              (_add_node_code), the output node's assignments
//       put the declarations of the input values read in front
//     all stages GRAPH_OK: set_code
//     clear the pending flag, emit "updated"
//
// Value names: output slot k of node n is the variable nd<n>sl<k>.
#include "scene/resources/shader_graph.h"

#include "core/math/math_funcs.h"
#include "core/set.h"

namespace {

// Indexed by SlotType, so the order here must follow that enum. SLOT_MAX has no entry, which is
// why callers holding a type from a slot query test it before indexing.
const char *const shader_graph_typestr[4] = { "float", "vec3", "mat4", "texture" };
const char *const shader_graph_axisn[3] = { "x", "y", "z" };

// Indexed by ScalarFunc, so the entries must keep the order of that enum. Each $ is replaced by
// the name of the input variable; a name needs no brackets of its own, so the texts add none.
// SCALAR_FUNC_SATURATE, value 18, on node 2 slot 0 gives min(max(nd2sl0,0),1).
const char *const shader_graph_scalar_func_id[ShaderGraph::SCALAR_MAX_FUNC] = {
	"sin($)", "cos($)", "tan($)", "asin($)", "acos($)", "atan($)", "sinh($)", "cosh($)", "tanh($)", "log($)",
	"exp($)", "sqrt($)", "abs($)", "sign($)", "floor($)", "round($)", "ceil($)", "fract($)", "min(max($,0),1)", "-($)"
};

// Indexed by VecFunc. The two colour space conversions take several lines each, so _add_node_code
// writes them out itself and does not use their entries here.
const char *const shader_graph_vec_func_id[ShaderGraph::VEC_MAX_FUNC] = {
	"normalize($)", "max(min($,vec3(1,1,1)),vec3(0,0,0))", "-($)", "1.0/($)", "", ""
};

// A node id as it stands in names of the code: in decimal, a negative one
// led by "m" rather than a minus sign, which no name may hold.
String shader_graph_id_text(int p_id) {
	// Widened before the minus, because the lowest int has no positive counterpart in an int. The
	// letter also keeps the ids 5 and -5 apart: they become "5" and "m5".
	return p_id < 0 ? "m" + itos(-(int64_t)p_id) : itos(p_id);
}

// The one place where value names are built: the node that declares a value and the nodes that
// read it must arrive at the same text. The "sl" between the numbers keeps pairs distinct: node 1
// slot 12 is nd1sl12, node 11 slot 2 is nd11sl2.
String shader_graph_value_name(int p_id, int p_slot) {
	return "nd" + shader_graph_id_text(p_id) + "sl" + itos(p_slot);
}

// The four column lines of a transform: three axes, then the origin.
String shader_graph_xform_columns(const Transform &p_xform) {
	String code;
	for (int c = 0; c < 3; c++) {
		const Vector3 axis = p_xform.basis.get_axis(c);
		code += "\tvec4(vec3(" + rtos(axis.x) + "," + rtos(axis.y) + "," + rtos(axis.z) + "),0),\n";
	}
	const Vector3 o = p_xform.origin;
	// The origin column has w 1 and the axes have w 0, so a product with vec4(v,1) adds the origin
	// and one with vec4(v,0) does not. This is the last argument of the mat4 constructor, hence no
	// trailing comma.
	code += "\tvec4(vec3(" + rtos(o.x) + "," + rtos(o.y) + "," + rtos(o.z) + "),1)\n";
	return code;
}

} // namespace

/*************************************************************************/
/*  One node's lines                                                     */
/*************************************************************************/

void ShaderGraph::_add_node_code(ShaderType p_type, Node *p_node, const Vector<String> &p_inputs, String &r_code) {
	const Mode mode = get_mode();
	const int id = p_node->id;
	// N is the bare name of an output and H the same name led by its type. A line that starts with
	// H declares the variable; the cases that compute inside a block declare it with H first and
	// then assign through N, since a declaration inside the block would end with it.
	auto N = [&](int k) { return shader_graph_value_name(id, k); };
	auto H = [&](int k) {
		const SlotType st = get_node_output_slot_type(mode, p_type, p_node->type, k);
		return String(st < SLOT_MAX ? shader_graph_typestr[st] : "float") + " " + N(k);
	};
	auto I = [&](int k) { return k < p_inputs.size() ? p_inputs[k] : String(); };
	const Variant &param1 = p_node->param1;
	const Variant &param2 = p_node->param2;

	switch (p_node->type) {
		case NODE_SCALAR_CONST: {
			r_code += H(0) + "=" + rtos(double(param1)) + ";\n";
		} break;
		case NODE_VEC_CONST: {
			const Vector3 v = param1;
			r_code += H(0) + "=vec3(" + rtos(v.x) + "," + rtos(v.y) + "," + rtos(v.z) + ");\n";
		} break;
		case NODE_RGB_CONST: {
			const Color c = param1;
			r_code += H(0) + "=vec3(" + rtos(c.r) + "," + rtos(c.g) + "," + rtos(c.b) + ");\n";
			r_code += H(1) + "=" + rtos(c.a) + ";\n";
		} break;
		case NODE_XFORM_CONST: {
			r_code += H(0) + "=mat4(\n" + shader_graph_xform_columns(param1) + ");";
		} break;
		case NODE_TIME: {
			r_code += H(0) + "=TIME;\n";
		} break;
		case NODE_SCREEN_TEX: {
			r_code += H(0) + "=texscreen(" + I(0) + ".xy);\n";
		} break;
		case NODE_SCALAR_OP:
		case NODE_VEC_OP:
		case NODE_VEC_SCALAR_OP: {
			const int op = param1;
			String code;
			const bool vs = p_node->type == NODE_VEC_SCALAR_OP;
			if (vs) {
				switch (op) {
					case VEC_SCALAR_OP_MUL: code = I(0) + "*" + I(1) + ";"; break;
					case VEC_SCALAR_OP_DIV: code = I(0) + "/" + I(1) + ";"; break;
					case VEC_SCALAR_OP_POW: code = "pow(" + I(0) + "," + I(1) + ");"; break;
					default: break;
				}
			} else {
				// Scalar and vector operations share this switch, which works because ScalarOp and
				// VecOp give the same numbers to the same operations from ADD (0) to MIN (7).
				// Value 8 is where they part: atan2 for scalars, cross for vectors. A new
				// operation has to keep the two enums in step or get a switch of its own.
				switch (op) {
					case SCALAR_OP_ADD: code = I(0) + "+" + I(1) + ";"; break;
					case SCALAR_OP_SUB: code = I(0) + "-" + I(1) + ";"; break;
					case SCALAR_OP_MUL: code = I(0) + "*" + I(1) + ";"; break;
					case SCALAR_OP_DIV: code = I(0) + "/" + I(1) + ";"; break;
					case SCALAR_OP_MOD: code = "mod(" + I(0) + "," + I(1) + ");"; break;
					case SCALAR_OP_POW: code = "pow(" + I(0) + "," + I(1) + ");"; break;
					case SCALAR_OP_MAX: code = "max(" + I(0) + "," + I(1) + ");"; break;
					case SCALAR_OP_MIN: code = "min(" + I(0) + "," + I(1) + ");"; break;
					case SCALAR_OP_ATAN2:
						code = (p_node->type == NODE_SCALAR_OP ? "atan2(" : "cross(") + I(0) + "," + I(1) + ");";
						break;
					default: break;
				}
			}
			r_code += H(0) + "=" + code + "\n";
		} break;
		case NODE_RGB_OP: {
			const int op = param1;
			switch (op) {
				case RGB_OP_SCREEN: r_code += H(0) + "=vec3(1.0)-(vec3(1.0)-" + I(0) + ")*(vec3(1.0)-" + I(1) + ");\n"; break;
				case RGB_OP_DIFFERENCE: r_code += H(0) + "=abs(" + I(0) + "-" + I(1) + ");\n"; break;
				case RGB_OP_DARKEN: r_code += H(0) + "=min(" + I(0) + "," + I(1) + ");\n"; break;
				case RGB_OP_LIGHTEN: r_code += H(0) + "=max(" + I(0) + "," + I(1) + ");\n"; break;
				case RGB_OP_DODGE: r_code += H(0) + "=(" + I(0) + ")/(vec3(1.0)-" + I(1) + ");\n"; break;
				case RGB_OP_BURN: r_code += H(0) + "=vec3(1.0)-(vec3(1.0)-" + I(0) + ")/(" + I(1) + ");\n"; break;
				case RGB_OP_OVERLAY:
				case RGB_OP_SOFT_LIGHT:
				case RGB_OP_HARD_LIGHT: {
					// First and second tails, by mode: overlay, soft light, hard light.
					static const char *const tails[3][2] = {
						{ " = 2.0 * base * blend;\n", " = 1.0 - 2.0 * (1.0 - blend) * (1.0 - base);\n" },
						{ " = (base * (blend+0.5));\n", " = (1 - (1-base) * (1-(blend-0.5)));\n" },
						{ " = (base * (2*blend));\n", " = (1 - (1-base) * (1-2*(blend-0.5)));\n" },
					};
					const int mode_row = op == RGB_OP_OVERLAY ? 0 : (op == RGB_OP_SOFT_LIGHT ? 1 : 2);
					const char *first = tails[mode_row][0];
					const char *second = tails[mode_row][1];
					// Declared ahead of the three blocks so that the result outlives them. Each
					// axis gets its own braces because every block declares base and blend anew.
					r_code += H(0) + ";\n";
					for (int a = 0; a < 3; a++) {
						const String ax = shader_graph_axisn[a];
						r_code += "{\n";
						r_code += "\tfloat base=" + I(0) + "." + ax + ";\n";
						r_code += "\tfloat blend=" + I(1) + "." + ax + ";\n";
						r_code += "\tif (base < 0.5) {\n";
						r_code += "\t\t" + N(0) + "." + ax + first;
						r_code += "\t} else {\n";
						r_code += "\t\t" + N(0) + "." + ax + second;
						r_code += "\t}\n";
						r_code += "}\n";
					}
				} break;
				default: break;
			}
		} break;
		case NODE_XFORM_MULT: {
			r_code += H(0) + "=" + I(0) + "*" + I(1) + ";\n";
		} break;
		case NODE_XFORM_VEC_MULT:
		case NODE_XFORM_VEC_INV_MULT: {
			const bool inv = p_node->type == NODE_XFORM_VEC_INV_MULT;
			const String m = inv ? I(1) : I(0);
			const String v = inv ? I(0) : I(1);
			// A true param1 sets w to 0, so the vector is treated as a direction and the origin of
			// the transform has no effect; otherwise w is 1 and the origin is added.
			r_code += H(0) + "=(" + m + "*vec4(" + v + (bool(param1) ? ",0)).xyz;\n" : ",1)).xyz;\n");
		} break;
		case NODE_SCALAR_FUNC: {
			const int func = param1;
			ERR_FAIL_INDEX(func, SCALAR_MAX_FUNC);
			r_code += H(0) + "=" + String(shader_graph_scalar_func_id[func]).replace("$", I(0)) + ";\n";
		} break;
		case NODE_VEC_FUNC: {
			const int func = param1;
			ERR_FAIL_INDEX(func, VEC_MAX_FUNC);
			if (func == VEC_FUNC_RGB2HSV) {
				r_code += H(0) + ";\n";
				// The braces keep c, K, p, q, d and e local, so several such nodes can stand in
				// one stage. The tiny e keeps both divisions defined when d or q.x is 0: grey
				// (0.5,0.5,0.5) gives d = 0 and the result (0,0,0.5).
				r_code += "{\n";
				r_code += "\tvec3 c = " + I(0) + ";\n";
				r_code += "\tvec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);\n";
				r_code += "\tvec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));\n";
				r_code += "\tvec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));\n";
				r_code += "\tfloat d = q.x - min(q.w, q.y);\n";
				r_code += "\tfloat e = 1.0e-10;\n";
				r_code += "\t" + N(0) + "=vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);\n";
				r_code += "}\n";
			} else if (func == VEC_FUNC_HSV2RGB) {
				r_code += H(0) + ";\n";
				r_code += "{\n";
				r_code += "\tvec3 c = " + I(0) + ";\n";
				// The fract and abs line makes one triangle wave per channel, shifted by thirds of
				// the hue circle. For c = (0,1,1), p is (3,1,1); less 1 and clamped that is
				// (1,0,0), pure red. Saturation then mixes from white towards that colour and
				// value scales it.
				r_code += "\tvec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);\n";
				r_code += "\tvec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);\n";
				r_code += "\t" + N(0) + "=c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);\n";
				r_code += "}\n";
			} else {
				r_code += H(0) + "=" + String(shader_graph_vec_func_id[func]).replace("$", I(0)) + ";\n";
			}
		} break;
		case NODE_VEC_LEN: {
			r_code += H(0) + "=length(" + I(0) + ");\n";
		} break;
		case NODE_DOT_PROD: {
			r_code += H(0) + "=dot(" + I(1) + "," + I(0) + ");\n";
		} break;
		case NODE_VEC_TO_SCALAR: {
			r_code += H(0) + "=" + I(0) + ".x;\n";
			r_code += H(1) + "=" + I(0) + ".y;\n";
			r_code += H(2) + "=" + I(0) + ".z;\n";
		} break;
		case NODE_SCALAR_TO_VEC: {
			r_code += H(0) + "=vec3(" + I(0) + "," + I(1) + "," + I(2) + ");\n";
		} break;
		case NODE_XFORM_TO_VEC: {
			// The shader language has no axis members on a mat4: each axis and
			// the origin are the transform applied to a unit or origin vector.
			r_code += H(0) + "=(" + I(0) + "*vec4(1,0,0,0)).xyz;\n";
			r_code += H(1) + "=(" + I(0) + "*vec4(0,1,0,0)).xyz;\n";
			r_code += H(2) + "=(" + I(0) + "*vec4(0,0,1,0)).xyz;\n";
			r_code += H(3) + "=(" + I(0) + "*vec4(0,0,0,1)).xyz;\n";
		} break;
		case NODE_VEC_TO_XFORM: {
			r_code += H(0) + "=mat4(vec4(" + I(0) + ",0),vec4(" + I(1) + ",0),vec4(" + I(2) + ",0),vec4(" + I(3) + ",1));\n";
		} break;
		case NODE_SCALAR_INTERP:
		case NODE_VEC_INTERP: {
			r_code += H(0) + "=mix(" + I(0) + "," + I(1) + "," + I(2) + ");\n";
		} break;
		case NODE_COLOR_RAMP: {
			// Baking happens while the lines are written, since _update_shader has just cleared
			// the default textures. _bake_color_ramp sets the texture under the same "cramp_" name
			// that is declared as a uniform here; if the two names differed, the uniform would not
			// get the ramp.
			_bake_color_ramp(p_node);
			const String name = "cramp_" + shader_graph_id_text(id);
			r_code += "uniform texture " + name + ";\n";
			r_code += "vec4 " + name + "_r=tex(" + name + ",vec2(" + I(0) + ",0));\n";
			r_code += H(0) + "=" + name + "_r.rgb;\n";
			r_code += H(1) + "=" + name + "_r.a;\n";
		} break;
		case NODE_CURVE_MAP: {
			// As with the ramp, the "cmap_" name must match the one _bake_curve_map sets its
			// texture under. The table is greyscale, so one channel of the sample is the height.
			_bake_curve_map(p_node);
			const String name = "cmap_" + shader_graph_id_text(id);
			r_code += "uniform texture " + name + ";\n";
			r_code += H(0) + "=tex(" + name + ",vec2(" + I(0) + ",0)).r;\n";
		} break;
		case NODE_SCALAR_INPUT: {
			const String name = param1;
			r_code += "uniform float " + name + "=" + rtos(float(param2)) + ";\n";
			r_code += H(0) + "=" + name + ";\n";
		} break;
		case NODE_VEC_INPUT: {
			const String name = param1;
			const Vector3 v = param2;
			r_code += "uniform vec3 " + name + "=vec3(" + rtos(v.x) + "," + rtos(v.y) + "," + rtos(v.z) + ");\n";
			r_code += H(0) + "=" + name + ";\n";
		} break;
		case NODE_RGB_INPUT: {
			const String name = param1;
			const Color c = param2;
			r_code += "uniform color " + name + "=vec4(" + rtos(c.r) + "," + rtos(c.g) + "," + rtos(c.b) + "," + rtos(c.a) + ");\n";
			r_code += H(0) + "=" + name + ".rgb;\n";
		} break;
		case NODE_XFORM_INPUT: {
			const String name = param1;
			// The shader language folds no matrix constructor into a
			// constant, and a uniform takes only a constant: the default
			// transform cannot be written, so the uniform is declared bare.
			r_code += "uniform mat4 " + name + ";";
			r_code += H(0) + "=" + name + ";\n";
		} break;
		case NODE_TEXTURE_INPUT:
		case NODE_CUBEMAP_INPUT: {
			const bool cube = p_node->type == NODE_CUBEMAP_INPUT;
			const String name = param1;
			// The sample is kept in a variable of its own so that colour and alpha come from one
			// texture read. The node id in its name keeps two texture nodes of a stage apart.
			const String rt = "rt_read_tex" + shader_graph_id_text(id);
			r_code += String(cube ? "uniform cubemap " : "uniform texture ") + name + ";";
			r_code += "vec4 " + rt + (cube ? "=texcube(" + name + "," + I(0) + ");\n" : "=tex(" + name + "," + I(0) + ".xy);\n");
			r_code += H(0) + "=" + rt + ".rgb;\n";
			r_code += H(1) + "=" + rt + ".a;\n";
		} break;
		case NODE_DEFAULT_TEXTURE: {
			// TEXTURE is read only in the fragment stage of a canvas item. Elsewhere the node
			// yields opaque black, so both of its outputs are still declared for the nodes that
			// read them.
			if (mode == MODE_CANVAS_ITEM && p_type == SHADER_TYPE_FRAGMENT) {
				const String rt = "rt_default_tex" + shader_graph_id_text(id);
				r_code += "vec4 " + rt + "=tex(TEXTURE," + I(0) + ".xy);\n";
				r_code += H(0) + "=" + rt + ".rgb;\n";
				r_code += H(1) + "=" + rt + ".a;\n";
			} else {
				r_code += H(0) + "=vec3(0,0,0);\n";
				r_code += H(1) + "=1.0;\n";
			}
		} break;
		// Comment nodes add no code. Input and output nodes do not come here, as _compile_stage
		// handles them itself.
		default:
			break;
	}
}

/*************************************************************************/
/*  Lookup textures                                                      */
/*************************************************************************/

void ShaderGraph::_bake_color_ramp(const Node *p_node) {
	const DVector<Color> colors = p_node->param1;
	const DVector<real_t> offsets = p_node->param2;
	// Stored data may hold fewer offsets than colours: the colours without
	// an offset are left out rather than read past the offsets.
	const int cc = MIN(colors.size(), offsets.size());
	const int len = 512;
	DVector<uint8_t> cramp;
	cramp.resize(len * 4);
	{
		// The surrounding block ends the write access before the array is handed to the Image.
		DVector<uint8_t>::Write w = cramp.write();
		int at = 0;
		Color color_at(0, 0, 0, 1);
		// Draws one segment per colour plus a closing one. The first starts from opaque black at 0
		// and the closing one runs to opaque white, unless the last colour already sits at the
		// end. With a single red at 0.25, pixels 0 to 127 go from black to red and 128 to 511 from
		// red to white; with no colours the whole table goes from black to white.
		for (int i = 0; i <= cc; i++) {
			int pos;
			Color to;
			if (i == cc) {
				if (at == len)
					break;
				pos = len;
				to = Color(1, 1, 1, 1);
			} else {
				to = colors[i];
				const float p = offsets[i] * len;
				// Clamped at both ends: a negative offset would write
				// before the table.
				pos = p < len ? MAX(int(p), 0) : len;
				// True only for NaN, which fails the comparison above and would otherwise land at
				// the end of the table. The check in _compile_stage does not look inside arrays,
				// so such an offset can get this far.
				if (!(p == p))
					pos = 0;
			}
			// The body runs only when pos is greater than at, so the division is never by zero.
			// Two colours at the same offset give an empty segment, and thus a hard edge between
			// them.
			for (int j = at; j < pos; j++) {
				const float t = float(j - at) / float(pos - at);
				const Color c(color_at.r + (to.r - color_at.r) * t, color_at.g + (to.g - color_at.g) * t, color_at.b + (to.b - color_at.b) * t, color_at.a + (to.a - color_at.a) * t);
				// Clamped before the narrowing to a byte, or a channel above 1 would wrap round to
				// a dark value.
				w[j * 4 + 0] = uint8_t(Math::fast_ftoi(CLAMP(c.r * 255.0, 0, 255)));
				w[j * 4 + 1] = uint8_t(Math::fast_ftoi(CLAMP(c.g * 255.0, 0, 255)));
				w[j * 4 + 2] = uint8_t(Math::fast_ftoi(CLAMP(c.b * 255.0, 0, 255)));
				w[j * 4 + 3] = uint8_t(Math::fast_ftoi(CLAMP(c.a * 255.0, 0, 255)));
			}
			at = pos;
			color_at = to;
		}
		// A falling offset leaves pixels behind it unwritten; they stay as
		// the last segment that reached them, never undefined.
	}
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(Image(len, 1, 0, Image::FORMAT_RGBA, cramp), Texture::FLAG_FILTER | Texture::FLAG_MIPMAPS);
	set_default_texture_param("cramp_" + shader_graph_id_text(p_node->id), tex);
}

void ShaderGraph::_bake_curve_map(const Node *p_node) {
	const DVector<Vector2> points = p_node->param1;
	uint8_t heights[256];
	bool mapped[256];
	for (int i = 0; i < 256; i++) {
		heights[i] = 0;
		mapped[i] = false;
	}
	const int pc = points.size();
	Vector2 prev2, prev;
	// Joins (0,0), the given points and (1,1) with one segment per neighbouring pair, so pc points
	// make pc + 1 segments. i + 1 is the far end of the segment; prev2 and next2 only shape its
	// tangents, and the end points are repeated where no neighbour exists. With no points a single
	// segment runs from corner to corner, where x equals y throughout, so the table is the
	// identity.
	for (int i = -1; i < pc; i++) {
		const Vector2 next = i + 1 < pc ? points[i + 1] : Vector2(1, 1);
		const Vector2 next2 = i + 2 < pc ? points[i + 2] : Vector2(1, 1);
		_plot_curve(prev2, prev, next, next2, heights, mapped);
		prev2 = prev;
		prev = next;
	}
	DVector<uint8_t> cmap;
	cmap.resize(256);
	{
		DVector<uint8_t>::Write w = cmap.write();
		uint8_t pp = 0;
		// A column the curve did not touch repeats the last height to its left. This fills the
		// gaps of steps wider than one column and the stretch beyond the last column reached.
		for (int i = 0; i < 256; i++) {
			if (mapped[i])
				pp = heights[i];
			w[i] = pp;
		}
	}
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(Image(256, 1, 0, Image::FORMAT_GRAYSCALE, cmap), Texture::FLAG_FILTER | Texture::FLAG_MIPMAPS);
	set_default_texture_param("cmap_" + shader_graph_id_text(p_node->id), tex);
}

// Evaluates the cubic by forward differences: the position and its first three differences are
// computed once, and after that each step is only additions. p_b and p_c are the ends of the
// segment, p_a and p_d only set the tangents. Both tables must have 256 entries. They are not
// reset here, so successive segments build up one curve.
void ShaderGraph::_plot_curve(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c, const Vector2 &p_d, uint8_t *p_heights, bool *p_useds) {
	static const float CR_basis[4][4] = {
		{ -0.5f, 1.5f, -1.5f, 0.5f },
		{ 1.0f, -2.5f, 2.0f, -0.5f },
		{ -0.5f, 0.0f, 0.5f, 0.0f },
		{ 0.0f, 1.0f, 0.0f, 0.0f },
	};
	const int xmax = 255;
	const int ymax = 255;
	float geometry[4][4] = {};
	const Vector2 *pts[4] = { &p_a, &p_b, &p_c, &p_d };
	for (int i = 0; i < 4; i++) {
		geometry[i][0] = pts[i]->x * xmax;
		geometry[i][1] = pts[i]->y * ymax;
	}
	// Four steps per table column, so even a segment across the full width moves about a quarter
	// of a column per step on average.
	const int ntimes = 4 * xmax;
	const double d = 1.0 / ntimes;
	const double d2 = d * d;
	const double d3 = d2 * d;
	// Turns the coefficients of a cubic, highest power first, into the starting position and
	// differences for a step of d. For a*t^3 + b*t^2 + c*t the first difference is a*d^3 + b*d^2 +
	// c*d, the second 6*a*d^3 + 2*b*d^2 and the third 6*a*d^3, which stays constant.
	const float tmp2[4][4] = {
		{ 0, 0, 0, 1 },
		{ float(d3), float(d2), float(d), 0 },
		{ float(6 * d3), float(2 * d2), 0, 0 },
		{ float(6 * d3), 0, 0, 0 },
	};
	float tmp1[4][4];
	float deltas[4][4];
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++) {
			float s = 0;
			for (int k = 0; k < 4; k++)
				s += CR_basis[i][k] * geometry[k][j];
			tmp1[i][j] = s;
		}
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++) {
			float s = 0;
			for (int k = 0; k < 4; k++)
				s += tmp2[i][k] * tmp1[k][j];
			deltas[i][j] = s;
		}

	double x = p_b.x * xmax;
	double dx = deltas[1][0];
	double dx2 = deltas[2][0];
	const double dx3 = deltas[3][0];
	double y = p_b.y * ymax;
	double dy = deltas[1][1];
	double dy2 = deltas[2][1];
	const double dy3 = deltas[3][1];

	// NaN or out-of-range points are clamped into the tables like any other.
	auto clamp_col = [](double v) { return v >= 0 ? (v <= 255 ? int(v) : 255) : 0; };
	int lastx = clamp_col(x);
	int lasty = clamp_col(y);
	p_heights[lastx] = lasty;
	p_useds[lastx] = true;
	for (int i = 0; i < ntimes; i++) {
		// Each value is advanced by the difference as it stood before this step, so x must be
		// updated before dx and dx before dx2. Another order would trace a different curve.
		x += dx;
		dx += dx2;
		dx2 += dx3;
		y += dy;
		dy += dy2;
		dy2 += dy3;
		const int newx = clamp_col(Math::round(x));
		const int newy = clamp_col(Math::round(y));
		// Written only when the rounded point has moved. Where the curve passes a column more than
		// once, the height written last stays.
		if (newx != lastx || newy != lasty) {
			p_useds[newx] = true;
			p_heights[newx] = newy;
		}
		lastx = newx;
		lasty = newy;
	}
}

/*************************************************************************/
/*  Stages and the whole                                                 */
/*************************************************************************/

bool ShaderGraph::_compile_stage(ShaderType p_type, String &r_code) {
	const Mode mode = get_mode();
	ShaderData &sd = shader[p_type];
	Map<int, Node> &nodes = sd.node_map;

	// Stored data (and node_set_state) keep whatever they held: a node's
	// numbers are written as constants, which "nan" and "inf" are not.
	for (Map<int, Node>::Element *E = nodes.front(); E; E = E->next()) {
		if (_is_finite_value(E->get().param1) && _is_finite_value(E->get().param2))
			continue;
		ERR_PRINT(("ShaderGraph " + _label() + ": node " + itos(E->key()) + " holds a number that is not finite.").utf8().get_data());
		sd.error = GRAPH_ERROR_MISSING_CONNECTIONS;
		return true;
	}
	// A connection must name a node, and slots that the two kinds have, of
	// one type, before anything is read.
	for (Map<int, Node>::Element *E = nodes.front(); E; E = E->next()) {
		for (Map<int, SourceSlot>::Element *C = E->get().connections.front(); C; C = C->next()) {
			// The ordering and the code generation below look up source nodes by id without
			// testing again, so they depend on this check having passed for every connection.
			const Map<int, Node>::Element *G = nodes.find(C->get().id);
			if (!G) {
				ERR_PRINT(("ShaderGraph " + _label() + ": node " + itos(E->key()) + " is fed by node " + itos(C->get().id) + ", which is not in the graph.").utf8().get_data());
				return false;
			}
			const NodeType st = G->get().type;
			const NodeType dt = E->get().type;
			const int ss = C->get().slot;
			const int ds = C->key();
			const bool slots_ok = ss >= 0 && ss < get_node_output_slot_count(mode, p_type, st) && ds >= 0 && ds < get_node_input_slot_count(mode, p_type, dt);
			// The type queries are reached only once both indices are known to be in range.
			const bool types_ok = slots_ok && get_node_output_slot_type(mode, p_type, st, ss) == get_node_input_slot_type(mode, p_type, dt, ds);
			if (!types_ok) {
				ERR_PRINT(("ShaderGraph " + _label() + ": the connection from node " + itos(C->get().id) + " slot " + itos(ss) + " to node " + itos(E->key()) + " slot " + itos(ds) + " joins " + (slots_ok ? "slots of different types" : "a slot its node lacks") + ".").utf8().get_data());
				sd.error = GRAPH_ERROR_MISSING_CONNECTIONS;
				return true;
			}
		}
	}

	// Numbering, then exchanges until every source comes before its
	// destination; more than n*n passes means a cycle.
	int idx = 0;
	// The first numbering follows the map's order of ids. The passes below only exchange numbers,
	// so they remain a permutation of 0 to n - 1 and the order vector is later filled without
	// gaps. If node 0 is fed by node 5, they start as 0 and 1, the first pass swaps them and the
	// second finds nothing to do.
	for (Map<int, Node>::Element *E = nodes.front(); E; E = E->next())
		E->get().sort_order = idx++;
	const int n = idx;
	const int limit = n * n;
	int passes = 0;
	while (passes <= limit) {
		int swaps = 0;
		for (Map<int, Node>::Element *E = nodes.front(); E; E = E->next()) {
			for (Map<int, SourceSlot>::Element *C = E->get().connections.front(); C; C = C->next()) {
				Node &src = nodes[C->get().id];
				if (src.sort_order > E->get().sort_order) {
					SWAP(src.sort_order, E->get().sort_order);
					swaps++;
				}
			}
		}
		passes++;
		if (swaps == 0) {
			// Zero marks a settled order; running out of passes leaves the counter positive, which
			// the test after the loop takes as a cycle.
			passes = 0;
			break;
		}
	}
	if (passes > 0) {
		sd.error = GRAPH_ERROR_CYCLIC;
		return true;
	}

	Vector<Node *> order;
	order.resize(n);
	for (Map<int, Node>::Element *E = nodes.front(); E; E = E->next())
		order[E->get().sort_order] = &E->get();

	String code;
	bool failed = false;
	// Declared whether or not anything is wired to them, because the closing line of the output
	// node reads DIFFUSE_OUT, and ALPHA_OUT too when alpha is used.
	if (p_type == SHADER_TYPE_FRAGMENT && mode == MODE_MATERIAL) {
		code += "vec3 DIFFUSE_OUT=vec3(0,0,0);\n";
		code += "float ALPHA_OUT=0;\n";
	}

	Map<String, String> inputs_xlate;
	Map<String, String> input_names_xlate;
	Set<String> inputs_used;
	for (int i = 0; i < n && !failed; i++) {
		Node *node = order[i];
		if (node->type == NODE_INPUT) {
			// k counts only the table rows of this mode, stage and direction, and is the slot
			// index that connections refer to. Inserting a row among them would shift the slots
			// after it and change the meaning of existing connections.
			int k = 0;
			for (int r = 0; inout_param_info[r].name; r++) {
				const InOutParamInfo &row = inout_param_info[r];
				if (row.shader_mode != mode || row.shader_type != p_type || row.dir != SLOT_IN)
					continue;
				const String vname = shader_graph_value_name(node->id, k);
				// Only noted here. The declaration is put into the code at the end, and only for
				// values that some node reads.
				inputs_xlate[vname] = String(shader_graph_typestr[row.slot_type]) + " " + vname + "=" + row.variable + ";\n";
				input_names_xlate[vname] = row.variable;
				k++;
			}
		} else if (node->type == NODE_OUTPUT) {
			bool use_alpha = false;
			int k = 0;
			for (int r = 0; inout_param_info[r].name; r++) {
				const InOutParamInfo &row = inout_param_info[r];
				if (row.shader_mode != mode || row.shader_type != p_type || row.dir != SLOT_OUT)
					continue;
				const Map<int, SourceSlot>::Element *C = node->connections.find(k);
				if (C) {
					const String vname = shader_graph_value_name(C->get().id, C->get().slot);
					if (nodes[C->get().id].type == NODE_INPUT)
						inputs_used.insert(vname);
					code += String(row.variable) + "=" + vname + row.postfix + ";\n";
					if (p_type == SHADER_TYPE_FRAGMENT && mode == MODE_MATERIAL && String(row.name) == "DiffuseAlpha")
						use_alpha = true;
				}
				// Counted for unwired slots as well, so k stays in step with the table. An output
				// slot may stay open; its variable is then simply not assigned.
				k++;
			}
			if (p_type == SHADER_TYPE_FRAGMENT && mode == MODE_MATERIAL)
				code += use_alpha ? "DIFFUSE_ALPHA=vec4(DIFFUSE_OUT,ALPHA_OUT);\n" : "DIFFUSE=DIFFUSE_OUT;\n";
		} else {
			Vector<String> inputs;
			const int m = get_node_input_slot_count(mode, p_type, node->type);
			for (int s = 0; s < m; s++) {
				const Map<int, SourceSlot>::Element *C = node->connections.find(s);
				// Unlike the output node, other nodes need all their inputs. This holds for a node
				// that feeds nothing too, as every node of the stage is compiled.
				if (!C) {
					sd.error = GRAPH_ERROR_MISSING_CONNECTIONS;
					failed = true;
					break;
				}
				const String vname = shader_graph_value_name(C->get().id, C->get().slot);
				inputs.push_back(vname);
				if (nodes[C->get().id].type == NODE_INPUT)
					inputs_used.insert(vname);
			}
			if (failed)
				break;
			// _update_shader cleared this texture, so it is set again under the uniform's name,
			// which is param1.
			if (node->type == NODE_TEXTURE_INPUT || node->type == NODE_CUBEMAP_INPUT)
				set_default_texture_param(String(node->param1), node->param2);
			_add_node_code(p_type, node, inputs, code);
		}
	}

	if (failed)
		return true;
	// The set holds each name once, however many nodes read it. Code is put in front twice per
	// round, first the declaration and then its lead, so the lead ends up above the line that uses
	// it: SRC_COLOR is first built from COLOR.rgb and then copied into the node's variable.
	for (Set<String>::Element *E = inputs_used.front(); E; E = E->next()) {
		ERR_CONTINUE(!inputs_xlate.has(E->get()));
		code = inputs_xlate[E->get()] + code;
		const String v = input_names_xlate[E->get()];
		String lead;
		if (p_type == SHADER_TYPE_VERTEX && mode == MODE_MATERIAL) {
			if (v == "SRC_COLOR")
				lead = "vec3 SRC_COLOR=COLOR.rgb;\n";
			else if (v == "SRC_ALPHA")
				lead = "float SRC_ALPHA=COLOR.a;\n";
			else if (v == "SRC_UV")
				lead = "vec3 SRC_UV=vec3(UV,0);\n";
			else if (v == "SRC_UV2")
				lead = "vec3 SRC_UV2=vec3(UV2,0);\n";
		} else if (p_type == SHADER_TYPE_FRAGMENT && mode == MODE_MATERIAL) {
			if (v == "IN_NORMAL")
				lead = "vec3 IN_NORMAL=NORMAL;\n";
		} else if (p_type == SHADER_TYPE_VERTEX && mode == MODE_CANVAS_ITEM) {
			if (v == "SRC_COLOR")
				lead = "vec3 SRC_COLOR=COLOR.rgb;\n";
			else if (v == "SRC_UV")
				lead = "vec3 SRC_UV=vec3(UV,0);\n";
		}
		code = lead + code;
	}
	sd.error = GRAPH_OK;
	r_code = code;
	return true;
}

void ShaderGraph::_update_shader() {
	List<StringName> names;
	get_default_texture_param_list(&names);
	for (List<StringName>::Element *E = names.front(); E; E = E->next())
		set_default_texture_param(E->get(), Ref<Texture>());

	String code[SHADER_TYPE_MAX];
	// A stage with a graph error does not end the loop, so one pass brings the error of every
	// stage up to date. One failed stage is enough to keep the previous code of all three.
	for (int t = 0; t < SHADER_TYPE_MAX; t++) {
		if (!_compile_stage(ShaderType(t), code[t])) {
			// Cleared on this exit too, or no later edit would ever ask for
			// a compilation again.
			_pending_update_shader = false;
			return;
		}
	}

	bool all_ok = true;
	for (int t = 0; t < SHADER_TYPE_MAX; t++)
		all_ok = all_ok && shader[t].error == GRAPH_OK;
	if (all_ok)
		set_code(code[SHADER_TYPE_VERTEX], code[SHADER_TYPE_FRAGMENT], code[SHADER_TYPE_LIGHT], 0, 0);

	_pending_update_shader = false;
	emit_signal("updated");
}
