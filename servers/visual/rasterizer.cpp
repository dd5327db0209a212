/*************************************************************************/
/*  rasterizer.cpp                                                       */
/*************************************************************************/
// Fixed-material emulation shared by every back end: a fixed material is a
// plain back-end material plus a record here; its switches become generated
// shader code, one shader per distinct switch set, shared by reference count.
//
// Why a dirty list: switches change many times per frame while a material is
// set up; regenerating at each change would compile shaders nobody draws
// with. The back end calls _update_fixed_materials once at frame start, so a
// material changes shader at most once per frame.
//
// Parameter values never enter the code: they travel as uniforms under the
// "fmp_" names, so editing a colour never recompiles anything.
//
// RASTERIZER_OPS_BY_HAND: the bodies of the base's fixed-material operations (RASTERIZER_BASE) of servers/visual/rasterizer_ops.h.

#include "servers/visual/rasterizer.h"

#include "core/os/memory.h"
#include "core/print_string.h"

namespace {

// Names of the eight parameters, in FixedMaterialParam order.
const char *const rasterizer_fixed_param_names[VisualServer::FIXED_MATERIAL_PARAM_MAX] = {
	"diffuse",
	"detail",
	"specular",
	"emission",
	"specular_exp",
	"glow",
	"normal",
	"shade_param",
};

// How a texture is addressed, by FixedMaterialTexCoordMode.
const char *const rasterizer_fixed_uv_names[4] = { "UV", "uv_xform", "UV2", "uv_sphere" };

} // namespace

//////////////////////////////////////////////////////////////////////////////
// Records

Rasterizer::FixedMaterial::FixedMaterial() :
		dirty_list(this) {
	// current_key keeps the 0 that its own constructor gives it. get_key always sets the valid
	// bit, so the two differ until _update_fixed_materials attaches a first shader, even for a
	// material whose switches are never touched.
	use_alpha = false;
	use_color_array = false;
	discard_alpha = false;
	use_pointsize = false;
	use_xy_normalmap = false;
	point_size = 1.0;
	light_shader = VisualServer::FIXED_MATERIAL_LIGHT_SHADER_LAMBERT;
	for (int i = 0; i < VisualServer::FIXED_MATERIAL_PARAM_MAX; i++)
		texture_tc[i] = VisualServer::FIXED_MATERIAL_TEXCOORD_UV;
	// The kinds of value match what fixed_material_set_parameter accepts: colours for diffuse,
	// specular and emission, numbers for the other five. fixed_material_create passes these same
	// defaults on to the new back-end material, so record and material start out equal.
	param[VisualServer::FIXED_MATERIAL_PARAM_DIFFUSE] = Color(1, 1, 1, 1);
	param[VisualServer::FIXED_MATERIAL_PARAM_DETAIL] = 1.0;
	param[VisualServer::FIXED_MATERIAL_PARAM_SPECULAR] = Color(0, 0, 0, 1);
	param[VisualServer::FIXED_MATERIAL_PARAM_EMISSION] = Color(0, 0, 0, 1);
	param[VisualServer::FIXED_MATERIAL_PARAM_SPECULAR_EXP] = 40;
	param[VisualServer::FIXED_MATERIAL_PARAM_GLOW] = 0;
	param[VisualServer::FIXED_MATERIAL_PARAM_NORMAL] = 1;
	param[VisualServer::FIXED_MATERIAL_PARAM_SHADE_PARAM] = 0;
}

// Packs the switches into a key that starts at 0, so a parameter without a texture leaves both of
// its fields 0 and its texcoord mode cannot split materials that need the same code. Example: a
// diffuse texture (parameter 0) on UV and a normal texture (parameter 6) on UV2 (mode 2) give
// texture_mask 1 + 64 = 65 and texcoord_mask 2 << 12 = 8192.
Rasterizer::FixedMaterialShaderKey Rasterizer::FixedMaterial::get_key() const {
	FixedMaterialShaderKey k;
	k.use_alpha = use_alpha;
	k.use_color_array = use_color_array;
	k.use_pointsize = use_pointsize;
	k.use_xy_normalmap = use_xy_normalmap;
	k.discard_alpha = discard_alpha;
	k.light_shader = light_shader & 3;
	// Keeps the key different from 0 even when every switch is off, since 0 stands for "no shader
	// attached" in _free_shader and _create_shader.
	k.valid = true;
	for (int i = 0; i < VisualServer::FIXED_MATERIAL_PARAM_MAX; i++) {
		if (texture[i].is_valid()) {
			// Eight parameters fill the 8 bits of texture_mask and, at two bits each, the 16 bits
			// of texcoord_mask. A ninth parameter would need wider fields in the key.
			k.texture_mask |= (1 << i);
			// Masked to its two bits: an unchecked out-of-range mode must not
			// spill into the next parameter's field.
			k.texcoord_mask |= (uint32_t(texture_tc[i]) & 3) << (2 * i);
		}
	}
	return k;
}

//////////////////////////////////////////////////////////////////////////////
// Generated code

void Rasterizer::_fixed_material_shader_code(const FixedMaterialShaderKey &p_key, String &r_vertex, String &r_fragment, String &r_light) const {
	// The text depends on the key alone, never on a material's values; that is what allows
	// _create_shader to hand one shader to all materials with an equal key. Any new switch that
	// alters the text must therefore also become part of the key.
	r_fragment = _fixed_material_fragment_code(p_key);

	// The fragment code declares a uniform of this same name, so one material parameter feeds both
	// stages. The vertex stage gets the plain value; a specular_exp texture scales it in the
	// fragment stage.
	const String spec_exp = _fixed_material_param_names[VisualServer::FIXED_MATERIAL_PARAM_SPECULAR_EXP];
	String vertex = "uniform float " + spec_exp + ";\n";
	vertex += "SPEC_EXP=" + spec_exp + ";\n";
	// The uniform exists only in shaders with this switch, which is why _update_fixed_materials
	// passes the point size again only when use_pointsize is set.
	if (p_key.use_pointsize) {
		const String point_size = _fixed_material_point_size_name;
		vertex += "uniform float " + point_size + ";\n";
		vertex += "POINT_SIZE=" + point_size + ";\n";
	}
	r_vertex = vertex;

	r_light = _fixed_material_light_code(p_key.light_shader);
}

// Builds the text in dependency order: texture coordinates first, then the normal map, then the
// colours that sample through those coordinates. Declarations are emitted only for what the key
// uses, and each parameter's texture uniform is its name plus "_tex", matching the names set up in
// the constructor.
String Rasterizer::_fixed_material_fragment_code(const FixedMaterialShaderKey &p_key) const {
	// Collects the modes first so that a coordinate shared by several textures is computed once.
	// Example: diffuse and glow both on mode 1 set the single bit 2, and uv_xform is declared one
	// time.
	int texcoords_used = 0; // bit per mode in use by a present texture
	for (int i = 0; i < VisualServer::FIXED_MATERIAL_PARAM_MAX; i++) {
		if (p_key.texture_mask & (1 << i))
			texcoords_used |= 1 << ((p_key.texcoord_mask >> (2 * i)) & 3);
	}
	// The address text of parameter i's texture.
	auto uv = [&](int p_param) -> String {
		// Meaningful only for a parameter whose texture is present: get_key leaves the field 0 for
		// the others, which would read as plain UV.
		return rasterizer_fixed_uv_names[(p_key.texcoord_mask >> (2 * p_param)) & 3];
	};
	auto present = [&](VisualServer::FixedMaterialParam p_param) -> bool {
		return p_key.texture_mask & (1 << p_param);
	};

	String code;
	// Has to come before the uv_xform lines, which read UV: with both in use, the transform then
	// applies to the point's own coordinate.
	if (p_key.use_pointsize)
		code += "UV=POINT_COORD;\n";

	// The coordinate is extended with 0 and 1, so the matrix's translation moves the texture as
	// well as its rotation and scale.
	if (texcoords_used & (1 << VisualServer::FIXED_MATERIAL_TEXCOORD_UV_TRANSFORM)) {
		code += "uniform mat4 fmp_uv_xform;\n";
		code += "vec2 uv_xform = (fmp_uv_xform * vec4(UV,0,1)).xy;\n";
	}

	const String sphere_code = String("vec3 eye_normal = normalize(VERTEX);\n") +
			"vec3 ref = (eye_normal - 2.0*dot(NORMAL, eye_normal)*NORMAL);\n" +
			"ref.z+=1.0;\n" +
			"vec2 uv_sphere = ref.xy*vec2(0.5,0.0-0.5)+vec2(0.5,0.0-0.5);\n";
	// Cleared once the sphere lines are written, so uv_sphere is declared exactly once: before the
	// normal map if that samples through it, otherwise just after.
	bool sphere_pending = texcoords_used & (1 << VisualServer::FIXED_MATERIAL_TEXCOORD_SPHERE);

	if (present(VisualServer::FIXED_MATERIAL_PARAM_NORMAL)) {
		// A sphere-mapped normal map reads uv_sphere, so the sphere
		// coordinates are declared ahead of the normal-map lines.
		String address = uv(VisualServer::FIXED_MATERIAL_PARAM_NORMAL);
		if (address == "uv_sphere" && sphere_pending) {
			code += sphere_code;
			sphere_pending = false;
		}
		code += "uniform float fmp_normal;\n";
		code += "uniform texture fmp_normal_tex;\n";
		// The two-channel form takes x from the texture's alpha and y from its green, maps both
		// from 0..1 to -1..1 and rebuilds z for a unit-length normal. Example: alpha 0.8 and green
		// 0.5 give x = 0.6, y = 0 and z = sqrt(1 - 0.36) = 0.8.
		if (p_key.use_xy_normalmap) {
			code += "vec2 ywnormal=tex( fmp_normal_tex," + address + ").wy * vec2(2.0,2.0) - vec2(1.0,1.0);\n";
			code += "NORMALMAP=vec3(ywnormal,sqrt(1 - (ywnormal.x * ywnormal.x) - (ywnormal.y * ywnormal.y) ));\n";
		} else {
			// x and y are expanded from 0..1 to -1..1 while z is used as stored: a texel of (0.5,
			// 0.5, 1) gives the unbent normal (0, 0, 1).
			code += "NORMALMAP=tex( fmp_normal_tex," + address + ").xyz * vec3(2.0,2.0,1.0) - vec3(1.0,1.0,0.0);\n";
		}
		code += "NORMALMAP_DEPTH=fmp_normal;\n";
	}

	if (sphere_pending)
		code += sphere_code;

	// The diffuse colour is a running product of the material's colour, the vertex colour if
	// switched on, and the texture if present. The detail texture is blended over that result, so
	// it is tinted by none of them.
	code += "uniform color fmp_diffuse;\n";
	code += "color diffuse=fmp_diffuse;\n";
	if (p_key.use_color_array)
		code += "diffuse*=COLOR;\n";
	if (present(VisualServer::FIXED_MATERIAL_PARAM_DIFFUSE)) {
		code += "uniform texture fmp_diffuse_tex;\n";
		code += "diffuse*=tex( fmp_diffuse_tex," + uv(VisualServer::FIXED_MATERIAL_PARAM_DIFFUSE) + ");\n";
	}
	if (present(VisualServer::FIXED_MATERIAL_PARAM_DETAIL)) {
		code += "uniform texture fmp_detail_tex;\n";
		code += "uniform float fmp_detail;\n";
		code += "color detail=tex( fmp_detail_tex," + uv(VisualServer::FIXED_MATERIAL_PARAM_DETAIL) + ");\n";
		// The detail texture's alpha times fmp_detail is the blend weight, and diffuse keeps its
		// own alpha. Example: a detail alpha of 0.5 with fmp_detail 1 mixes both colours half and
		// half.
		code += "diffuse=vec4(mix(diffuse.rgb,detail.rgb,detail.a*fmp_detail),diffuse.a);\n";
	}
	// Alpha reaches the back end only through DIFFUSE_ALPHA. Without use_alpha the diffuse alpha
	// is dropped and discard_alpha changes nothing in the text, though it still makes a different
	// key.
	if (p_key.use_alpha) {
		code += "DIFFUSE_ALPHA=diffuse;\n";
		if (p_key.discard_alpha)
			code += "DISCARD=diffuse.a<0.5;\n";
	} else {
		code += "DIFFUSE=diffuse.rgb;\n";
	}

	// Specular, specular exponent, emission and glow follow one pattern: a local starts as the
	// uniform and a present texture multiplies it. A texture can thus only scale the set value,
	// and a uniform of 0, the default for glow, stays 0 whatever the texture holds.
	code += "uniform color fmp_specular;\n";
	code += "color specular=fmp_specular;\n";
	if (present(VisualServer::FIXED_MATERIAL_PARAM_SPECULAR)) {
		code += "uniform texture fmp_specular_tex;\n";
		code += "specular*=tex( fmp_specular_tex," + uv(VisualServer::FIXED_MATERIAL_PARAM_SPECULAR) + ");\n";
	}
	code += "SPECULAR=specular.rgb;\n";

	code += "uniform float fmp_specular_exp;\n";
	code += "float specular_exp=fmp_specular_exp;\n";
	if (present(VisualServer::FIXED_MATERIAL_PARAM_SPECULAR_EXP)) {
		code += "uniform texture fmp_specular_exp_tex;\n";
		code += "specular_exp*=tex( fmp_specular_exp_tex," + uv(VisualServer::FIXED_MATERIAL_PARAM_SPECULAR_EXP) + ").r;\n";
	}
	code += "SPEC_EXP=specular_exp;\n";

	code += "uniform color fmp_emission;\n";
	code += "color emission=fmp_emission;\n";
	if (present(VisualServer::FIXED_MATERIAL_PARAM_EMISSION)) {
		code += "uniform texture fmp_emission_tex;\n";
		code += "emission*=tex( fmp_emission_tex," + uv(VisualServer::FIXED_MATERIAL_PARAM_EMISSION) + ");\n";
	}
	code += "EMISSION=emission.rgb;\n";

	code += "uniform float fmp_glow;\n";
	code += "float glow=fmp_glow;\n";
	if (present(VisualServer::FIXED_MATERIAL_PARAM_GLOW)) {
		code += "uniform texture fmp_glow_tex;\n";
		code += "glow*=tex( fmp_glow_tex," + uv(VisualServer::FIXED_MATERIAL_PARAM_GLOW) + ").r;\n";
	}
	code += "GLOW=glow;\n";

	// Unlike the parameters above, a shade_param texture replaces the number instead of scaling
	// it, so the value set through fixed_material_set_parameter has no effect while a texture is
	// present.
	if (present(VisualServer::FIXED_MATERIAL_PARAM_SHADE_PARAM)) {
		code += "uniform texture fmp_shade_param_tex;\n";
		code += "SHADE_PARAM=tex( fmp_shade_param_tex," + uv(VisualServer::FIXED_MATERIAL_PARAM_SHADE_PARAM) + ").r;\n";
	} else {
		code += "uniform float fmp_shade_param;\n";
		code += "SHADE_PARAM=fmp_shade_param;\n";
	}
	return code;
}

String Rasterizer::_fixed_material_light_code(uint32_t p_light_shader) {
	// The light models are single statements run together; the shader
	// language does not need the line breaks.
	String light;
	// The key holds two bits for the light model, which the four cases use up; a fifth model needs
	// a wider field in FixedMaterialShaderKey and a wider mask in get_key.
	switch (p_light_shader) {
		case VisualServer::FIXED_MATERIAL_LIGHT_SHADER_LAMBERT: {
			// The back end's standard lighting applies.
		} break;
		case VisualServer::FIXED_MATERIAL_LIGHT_SHADER_WRAP: {
			// SHADE_PARAM moves the edge of the light past the point where the surface turns away,
			// and the division keeps a surface facing the light at 1. Example: with 0.5, a dot
			// product of -0.2 gives 0.3 / 1.5 = 0.2 instead of 0; with 0 the term is the plain
			// clamped dot product.
			light += "float NdotL = max(0.0,((dot( NORMAL, LIGHT_DIR )+SHADE_PARAM)/(1.0+SHADE_PARAM)));";
			light += "vec3 half_vec = normalize(LIGHT_DIR + EYE_VEC);";
			light += "float eye_light = max(dot(NORMAL, half_vec),0.0);";
			light += "LIGHT = LIGHT_DIFFUSE * DIFFUSE * NdotL;";
			// Limits the highlight to surfaces the diffuse term lights; the half vector alone
			// could still give a highlight on a side turned away from the light.
			light += "if (NdotL > 0.0) {";
			light += "\tLIGHT+=LIGHT_SPECULAR * SPECULAR * pow( eye_light, SPECULAR_EXP );";
			light += "};";
		} break;
		case VisualServer::FIXED_MATERIAL_LIGHT_SHADER_VELVET: {
			light += "float NdotL = max(0.0,dot( NORMAL, LIGHT_DIR ));";
			light += "vec3 half_vec = normalize(LIGHT_DIR + EYE_VEC);";
			light += "float eye_light = max(dot(NORMAL, half_vec),0.0);";
			light += "LIGHT = LIGHT_DIFFUSE * DIFFUSE * NdotL;";
			// The rim grows as the normal turns away from the z axis and does not depend on NdotL,
			// so it also shows on the unlit side. Example: a normal with z = 0.2 and SHADE_PARAM
			// 0.5 gets 0.8 * 0.5 = 0.4.
			light += "float rim = (1.0-abs(dot(NORMAL,vec3(0,0,1))))*SHADE_PARAM;";
			light += "LIGHT += LIGHT_DIFFUSE * DIFFUSE * rim;";
			light += "if (NdotL > 0.0) {";
			light += "\tLIGHT+=LIGHT_SPECULAR * SPECULAR * pow( eye_light, SPECULAR_EXP );";
			light += "};";
		} break;
		case VisualServer::FIXED_MATERIAL_LIGHT_SHADER_TOON: {
			// NdotL stays unclamped here because SHADE_PARAM may place the step between dark and
			// lit below zero; the specular line clamps it separately.
			light += "float NdotL = dot( NORMAL, LIGHT_DIR );";
			light += "vec3 light_ref = reflect( LIGHT_DIR, NORMAL );";
			light += "float eye_light = clamp( dot( light_ref, vec3(0,0,0)-EYE_VEC), 0.0, 1.0 );";
			// The step is 0.1 wide and centred on SHADE_PARAM: at 0 the surface goes from dark to
			// fully lit between NdotL -0.05 and 0.05.
			light += "float NdotL_diffuse = smoothstep( max( SHADE_PARAM-0.05, 0.0-1.0), min( SHADE_PARAM+0.05, 1.0), NdotL );";
			// Turns the exponent into the threshold the highlight must pass, so a lower exponent
			// gives a smaller highlight. Example: the default 40 gives 1 - 40/64 = 0.375, and the
			// highlight fades in between 0.325 and 0.425.
			light += "float spec_radius=clamp((1.0-(SPECULAR_EXP/64.0)),0.0,1.0);";
			light += "float NdotL_specular = smoothstep( max( spec_radius-0.05, 0.0), min( spec_radius+0.05, 1.0), eye_light )*max(NdotL,0);";
			light += "LIGHT = NdotL_diffuse * LIGHT_DIFFUSE*DIFFUSE + NdotL_specular * LIGHT_SPECULAR*SPECULAR;";
		} break;
	}
	return light;
}

//////////////////////////////////////////////////////////////////////////////
// Shared shaders

RID Rasterizer::_create_shader(const FixedMaterialShaderKey &p_key) {
	// Key 0 marks a material without a shader; storing an entry under it would create a shader
	// that _free_shader, which ignores such keys, could never release.
	ERR_FAIL_COND_V(!p_key.valid, RID());

	Map<FixedMaterialShaderKey, FixedMaterialShader>::Element *E = fixed_material_shaders.find(p_key);
	if (E) {
		// Each call that returns a shader counts as one holder and must be matched by one
		// _free_shader with the same key. Example: two materials with equal switches share one
		// shader at count 2, and it goes when the second of them lets go.
		E->get().refcount++;
		return E->get().shader;
	}

	// The shader is generated only on the first request for a key; the entry inserted below lets
	// later requests find it.
	RID shader = shader_create(VisualServer::SHADER_MATERIAL);
	String vertex, fragment, light;
	_fixed_material_shader_code(p_key, vertex, fragment, light);
	shader_set_code(shader, vertex, fragment, light, 0, 0, 0);

	FixedMaterialShader fms;
	fms.refcount = 1;
	fms.shader = shader;
	fixed_material_shaders.insert(p_key, fms);
	return shader;
}

void Rasterizer::_free_shader(const FixedMaterialShaderKey &p_key) {
	if (!p_key.valid)
		return; // no shader was attached

	Map<FixedMaterialShaderKey, FixedMaterialShader>::Element *E = fixed_material_shaders.find(p_key);
	// A valid key without an entry means that takes and releases are out of balance; it is
	// reported, and no count changes.
	ERR_FAIL_COND(!E);

	E->get().refcount--;
	if (E->get().refcount == 0) {
		// The RID is copied out first because erasing the entry destroys the element it is stored
		// in. The free call takes this RID and is the driver's operation, not the C library
		// function.
		RID shader = E->get().shader;
		fixed_material_shaders.erase(E);
		free(shader);
	}
}

// Works through the dirty list until it is empty. Until this has run, a new material has no
// generated shader and a changed one still uses the code of its previous switches.
void Rasterizer::_update_fixed_materials() {
	while (fixed_material_dirty_list.first()) {
		FixedMaterial *fm = fixed_material_dirty_list.first()->self();

		FixedMaterialShaderKey key = fm->get_key();
		// Being on the list does not mean that the code changes: a switch turned on and off again
		// before the update ends with the old key and costs nothing. When the keys do differ,
		// releasing the old one cannot drop the shader requested next, as that belongs to another
		// key.
		if (key != fm->current_key) {
			_free_shader(fm->current_key);
			RID shader = _create_shader(key);
			fm->current_key = key;
			material_set_shader(fm->self, shader);

			// The new shader starts without values: pass again those the
			// new code may read that are not passed on every change.
			if (fm->texture[VisualServer::FIXED_MATERIAL_PARAM_DETAIL].is_valid())
				material_set_param(fm->self, _fixed_material_param_names[VisualServer::FIXED_MATERIAL_PARAM_DETAIL], fm->param[VisualServer::FIXED_MATERIAL_PARAM_DETAIL]);
			if (fm->texture[VisualServer::FIXED_MATERIAL_PARAM_NORMAL].is_valid())
				material_set_param(fm->self, _fixed_material_param_names[VisualServer::FIXED_MATERIAL_PARAM_NORMAL], fm->param[VisualServer::FIXED_MATERIAL_PARAM_NORMAL]);
			// Passed with every new shader, even if no texture uses the transform mode, while
			// detail and normal depth depend on their textures and point size on its switch.
			material_set_param(fm->self, _fixed_material_uv_xform_name, Variant(fm->uv_xform));
			if (fm->use_pointsize)
				material_set_param(fm->self, _fixed_material_point_size_name, Variant(fm->point_size));
		}

		// Needed on both paths, changed key or not: the loop always takes the first entry, so one
		// left in place would be visited forever.
		fixed_material_dirty_list.remove(&fm->dirty_list);
	}
}

void Rasterizer::_free_fixed_material(const RID &p_material) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	if (!E)
		return; // a plain material

	FixedMaterial *fm = E->get();
	// Gives back the reference taken in _update_fixed_materials. A material freed before its first
	// update still has key 0, for which this call does nothing.
	_free_shader(fm->current_key);
	if (fm->dirty_list.in_list())
		fixed_material_dirty_list.remove(&fm->dirty_list);
	// The record is owned through the map, so its entry and its dirty link both go before the
	// memory does; otherwise a later lookup or update could reach a deleted record.
	fixed_materials.erase(E);
	memdelete(fm);
}

//////////////////////////////////////////////////////////////////////////////
// Fixed-material operations

// Values go through the server so that it counts them as a change; without
// a server (a driver driven on its own) they go straight to the material.
static void rasterizer_fixed_pass_param(Rasterizer *p_self, RID p_material, const StringName &p_name, const Variant &p_value) {
	// The server is looked up on each call, so the same code works whether or not one exists at
	// that moment.
	VisualServer *vs = VisualServer::get_singleton();
	if (vs)
		vs->material_set_param(p_material, p_name, p_value);
	else
		p_self->material_set_param(p_material, p_name, p_value);
}

RID Rasterizer::fixed_material_create() {
	RID material = material_create();
	ERR_FAIL_COND_V(!material.is_valid(), RID());

	// Created only after the back end has delivered a material, so a failed creation leaves no
	// record behind.
	FixedMaterial *fm = memnew(FixedMaterial);
	fixed_materials.insert(material, fm);
	fm->self = material;

	material_set_flag(material, VisualServer::MATERIAL_FLAG_COLOR_ARRAY_SRGB, true);
	// These go straight to the driver's own operation, not through the server as later changes do.
	for (int i = 0; i < VisualServer::FIXED_MATERIAL_PARAM_MAX; i++)
		material_set_param(material, _fixed_material_param_names[i], fm->param[i]);

	// Only queues the material: its shader is attached by the next _update_fixed_materials, which
	// reads fm->self, so self must be set by then.
	fixed_material_dirty_list.add(&fm->dirty_list);
	return material;
}

void Rasterizer::fixed_material_set_flag(RID p_material, VisualServer::FixedMaterialFlags p_flag, bool p_enabled) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND(!E);
	FixedMaterial &fm = *E->get();

	// An unknown flag changes no switch; the material is still queued below, but its key comes out
	// equal and the update leaves its shader alone.
	switch (p_flag) {
		case VisualServer::FIXED_MATERIAL_FLAG_USE_ALPHA: fm.use_alpha = p_enabled; break;
		case VisualServer::FIXED_MATERIAL_FLAG_USE_COLOR_ARRAY: fm.use_color_array = p_enabled; break;
		case VisualServer::FIXED_MATERIAL_FLAG_USE_POINT_SIZE: fm.use_pointsize = p_enabled; break;
		case VisualServer::FIXED_MATERIAL_FLAG_DISCARD_ALPHA: fm.discard_alpha = p_enabled; break;
		case VisualServer::FIXED_MATERIAL_FLAG_USE_XY_NORMALMAP: fm.use_xy_normalmap = p_enabled; break;
		default: break;
	}

	// A record has a single link and so can be queued only once; several changes in one frame
	// share that one entry.
	if (!fm.dirty_list.in_list())
		fixed_material_dirty_list.add(&fm.dirty_list);
}

bool Rasterizer::fixed_material_get_flag(RID p_material, VisualServer::FixedMaterialFlags p_flag) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND_V(!E, false);
	const FixedMaterial &fm = *E->get();

	switch (p_flag) {
		case VisualServer::FIXED_MATERIAL_FLAG_USE_ALPHA: return fm.use_alpha;
		case VisualServer::FIXED_MATERIAL_FLAG_USE_COLOR_ARRAY: return fm.use_color_array;
		case VisualServer::FIXED_MATERIAL_FLAG_USE_POINT_SIZE: return fm.use_pointsize;
		case VisualServer::FIXED_MATERIAL_FLAG_DISCARD_ALPHA: return fm.discard_alpha;
		case VisualServer::FIXED_MATERIAL_FLAG_USE_XY_NORMALMAP: return fm.use_xy_normalmap;
		default: return false;
	}
}

// Does not queue the material: values are uniforms and not part of the key, so no shader is
// generated for them. A value of the wrong type is rejected before either the record or the
// material changes.
void Rasterizer::fixed_material_set_parameter(RID p_material, VisualServer::FixedMaterialParam p_parameter, const Variant &p_value) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND(!E);
	ERR_FAIL_INDEX(p_parameter, VisualServer::FIXED_MATERIAL_PARAM_MAX);

	switch (p_parameter) {
		case VisualServer::FIXED_MATERIAL_PARAM_DIFFUSE:
		case VisualServer::FIXED_MATERIAL_PARAM_SPECULAR:
		case VisualServer::FIXED_MATERIAL_PARAM_EMISSION:
			if (p_value.get_type() != Variant::COLOR)
				ERR_FAIL();
			break;
		default:
			if (p_value.get_type() != Variant::INT && p_value.get_type() != Variant::REAL)
				ERR_FAIL();
			break;
	}

	// Kept as the Variant given, so fixed_material_get_parameter returns an integer as an integer.
	// _update_fixed_materials also reads this copy when it passes detail and normal depth to a new
	// shader.
	E->get()->param[p_parameter] = p_value;
	rasterizer_fixed_pass_param(this, p_material, _fixed_material_param_names[p_parameter], p_value);
}

Variant Rasterizer::fixed_material_get_parameter(RID p_material, VisualServer::FixedMaterialParam p_parameter) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND_V(!E, Variant());
	ERR_FAIL_INDEX_V(p_parameter, VisualServer::FIXED_MATERIAL_PARAM_MAX, Variant());
	return E->get()->param[p_parameter];
}

void Rasterizer::fixed_material_set_texture(RID p_material, VisualServer::FixedMaterialParam p_parameter, RID p_texture) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	if (!E)
		print_line("Not found: " + itos(p_material.get_id()));
	ERR_FAIL_COND(!E);
	ERR_FAIL_INDEX(p_parameter, VisualServer::FIXED_MATERIAL_PARAM_MAX);
	FixedMaterial &fm = *E->get();

	// The key records just whether a texture is present. Replacing one valid texture with another
	// therefore keeps the shader, while setting the first one or clearing it leads to different
	// code.
	fm.texture[p_parameter] = p_texture;
	rasterizer_fixed_pass_param(this, p_material, _fixed_material_tex_names[p_parameter], Variant(p_texture));

	if (!fm.dirty_list.in_list())
		fixed_material_dirty_list.add(&fm.dirty_list);
}

RID Rasterizer::fixed_material_get_texture(RID p_material, VisualServer::FixedMaterialParam p_parameter) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	// An unknown material gives the same invalid RID as a parameter without a texture; only the
	// reported error tells them apart.
	ERR_FAIL_COND_V(!E, RID());
	ERR_FAIL_INDEX_V(p_parameter, VisualServer::FIXED_MATERIAL_PARAM_MAX, RID());
	return E->get()->texture[p_parameter];
}

void Rasterizer::fixed_material_set_texcoord_mode(RID p_material, VisualServer::FixedMaterialParam p_parameter, VisualServer::FixedMaterialTexCoordMode p_mode) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND(!E);
	ERR_FAIL_INDEX(p_parameter, VisualServer::FIXED_MATERIAL_PARAM_MAX);
	FixedMaterial &fm = *E->get();

	// The mode is remembered even while the parameter has no texture, but get_key leaves it out
	// until one is set.
	fm.texture_tc[p_parameter] = p_mode;

	if (!fm.dirty_list.in_list())
		fixed_material_dirty_list.add(&fm.dirty_list);
}

VisualServer::FixedMaterialTexCoordMode Rasterizer::fixed_material_get_texcoord_mode(RID p_material, VisualServer::FixedMaterialParam p_parameter) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND_V(!E, VisualServer::FIXED_MATERIAL_TEXCOORD_UV);
	ERR_FAIL_INDEX_V(p_parameter, VisualServer::FIXED_MATERIAL_PARAM_MAX, VisualServer::FIXED_MATERIAL_TEXCOORD_UV);
	return E->get()->texture_tc[p_parameter];
}

void Rasterizer::fixed_material_set_uv_transform(RID p_material, const Transform &p_transform) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND(!E);

	// The record's copy is needed later: a shader swap passes it again. The matrix is a uniform,
	// so moving a texture each frame generates no code.
	E->get()->uv_xform = p_transform;
	rasterizer_fixed_pass_param(this, p_material, _fixed_material_uv_xform_name, Variant(p_transform));
}

Transform Rasterizer::fixed_material_get_uv_transform(RID p_material) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND_V(!E, Transform());
	return E->get()->uv_xform;
}

void Rasterizer::fixed_material_set_light_shader(RID p_material, VisualServer::FixedMaterialLightShader p_shader) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND(!E);
	FixedMaterial &fm = *E->get();

	// The model's own setting, SHADE_PARAM, is not reset here, so the same number takes on a
	// different meaning under the new model.
	fm.light_shader = p_shader;

	if (!fm.dirty_list.in_list())
		fixed_material_dirty_list.add(&fm.dirty_list);
}

VisualServer::FixedMaterialLightShader Rasterizer::fixed_material_get_light_shader(RID p_material) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND_V(!E, VisualServer::FIXED_MATERIAL_LIGHT_SHADER_LAMBERT);
	return E->get()->light_shader;
}

void Rasterizer::fixed_material_set_point_size(RID p_material, float p_size) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	ERR_FAIL_COND(!E);

	// Stores and passes the number only; it takes effect once the point size flag is on, as the
	// uniform is absent from the code before that.
	E->get()->point_size = p_size;
	rasterizer_fixed_pass_param(this, p_material, _fixed_material_point_size_name, Variant(p_size));
}

float Rasterizer::fixed_material_get_point_size(RID p_material) {
	Map<RID, FixedMaterial *>::Element *E = fixed_materials.find(p_material);
	// Falls back to the same 1.0 that a new record starts with.
	ERR_FAIL_COND_V(!E, 1.0);
	return E->get()->point_size;
}

//////////////////////////////////////////////////////////////////////////////
// Materials for back ends

RID Rasterizer::create_default_material() {
	// Gets no record in fixed_materials, so the fixed-material operations report an error for it.
	return material_create();
}

// Blending is additive and lighting is off, so each surface drawn over a pixel adds the same small
// amount and brightness counts the layers: five of them sum to (0.5, 0.5, 1.0), where blue reaches
// full strength. Specular and emission are black, leaving diffuse as the one contribution.
RID Rasterizer::create_overdraw_debug_material() {
	RID mat = fixed_material_create();
	fixed_material_set_parameter(mat, VisualServer::FIXED_MATERIAL_PARAM_SPECULAR, Color(0, 0, 0, 1));
	fixed_material_set_parameter(mat, VisualServer::FIXED_MATERIAL_PARAM_DIFFUSE, Color(0.1, 0.1, 0.2, 1));
	fixed_material_set_parameter(mat, VisualServer::FIXED_MATERIAL_PARAM_EMISSION, Color(0, 0, 0, 1));
	fixed_material_set_flag(mat, VisualServer::FIXED_MATERIAL_FLAG_USE_ALPHA, true);
	material_set_flag(mat, VisualServer::MATERIAL_FLAG_UNSHADED, true);
	material_set_blend_mode(mat, VisualServer::MATERIAL_BLEND_MODE_ADD);
	return mat;
}

//////////////////////////////////////////////////////////////////////////////
// Construction

Rasterizer::Rasterizer() {
	// These names must spell the uniforms exactly as the literals in _fixed_material_fragment_code
	// do, and the table must stay in enum order, or a value would be passed under a name the code
	// does not read.
	for (int i = 0; i < VisualServer::FIXED_MATERIAL_PARAM_MAX; i++) {
		_fixed_material_param_names[i] = String("fmp_") + rasterizer_fixed_param_names[i];
		_fixed_material_tex_names[i] = String("fmp_") + rasterizer_fixed_param_names[i] + "_tex";
	}
	_fixed_material_uv_xform_name = "fmp_uv_xform";
	_fixed_material_point_size_name = "fmp_point_size";
	draw_viewport_func = nullptr;
}

Rasterizer::~Rasterizer() {
	// Records of materials the back end never freed would otherwise be lost
	// with the map; each one's link leaves the dirty list as it goes.
	while (fixed_materials.front()) {
		// Taken afresh on each pass because erasing invalidates the element. The back end's part
		// of the object is already destroyed here, so driver operations such as free can no longer
		// be reached; the loop deletes records and leaves the shared shaders' counts alone.
		Map<RID, FixedMaterial *>::Element *E = fixed_materials.front();
		FixedMaterial *fm = E->get();
		fixed_materials.erase(E);
		memdelete(fm);
	}
}
