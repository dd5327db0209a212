/*************************************************************************/
/*  test_rasterizer_fixed_material.cpp                                   */
/*************************************************************************/
// Fixed-material emulation of the driver base, run on the recording driver:
// the generated code per key, shaders shared by key, the dirty list and the
// checks of every fixed-material operation.

#include "servers/fake_visual_server.h"
#include "servers/visual/recording_rasterizer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

typedef VisualServer VS;

// The recording driver with the base's bookkeeping in reach.
class FixedMaterialProbe : public RecordingRasterizer {
public:
	using Rasterizer::_update_fixed_materials;
	using Rasterizer::fixed_material_dirty_list;
	using Rasterizer::fixed_material_shaders;
	using Rasterizer::fixed_materials;

	// Computes the key from the settings as they are now, so a setter's effect shows before any
	// update. The RID must belong to a live fixed material, since the lookup result is used
	// without a check.
	uint32_t key_of(const RID &p_material) {
		return fixed_materials.find(p_material)->get()->get_key().key;
	}
	// Looks up the key the material was last updated with, not the one its settings would give
	// now. Call it after _update_fixed_materials, when the shader map has an entry for that key.
	int refcount_of(const RID &p_material) {
		FixedMaterialShaderKey key = fixed_materials.find(p_material)->get()->current_key;
		return fixed_material_shaders.find(key)->get().refcount;
	}
	// Goes from the material's record to the shader RID it holds, and from there to that shader's
	// record with the generated code.
	const Record *shader_of(const RID &p_material) { return record(record(p_material)->shader); }
};

// Each test gets its own driver, so shader maps, dirty lists and call logs start fresh.
class RasterizerFixedMaterial : public ::testing::Test {
protected:
	FixedMaterialProbe r;

	void SetUp() override { r.init(); }
	// Runs while the driver is still alive, so misuse recorded during the test body fails every
	// test of this fixture, including those that don't look for it.
	void TearDown() override { EXPECT_TRUE(r.violations.empty()); }

	// The material's parameters as the driver's material holds them.
	Variant material_value(const RID &p_material, const char *p_name) {
		// Reads what reached the driver's material, not the copy kept by the fixed material. Tests
		// compare both, because a setter could store a value and fail to pass it on, or the
		// reverse.
		return r.record(p_material)->named.at(p_name);
	}
};

using varlo_test::str;

// The fragment code of a material without textures or flags, from the
// specular colour on: the common tail of every row below.
const std::string fm_frag_specular_to_emission =
		"uniform color fmp_specular;\ncolor specular=fmp_specular;\nSPECULAR=specular.rgb;\n"
		"uniform float fmp_specular_exp;\nfloat specular_exp=fmp_specular_exp;\nSPEC_EXP=specular_exp;\n"
		"uniform color fmp_emission;\ncolor emission=fmp_emission;\nEMISSION=emission.rgb;\n";
const std::string fm_frag_glow = "uniform float fmp_glow;\nfloat glow=fmp_glow;\nGLOW=glow;\n";
const std::string fm_frag_shade = "uniform float fmp_shade_param;\nSHADE_PARAM=fmp_shade_param;\n";
// Ends before the DIFFUSE assignment, so that rows can insert the colour array, texture and detail
// lines, which all change the local variable first.
const std::string fm_frag_diffuse = "uniform color fmp_diffuse;\ncolor diffuse=fmp_diffuse;\n";
// Declares uv_sphere, the name that every texture in sphere mode reads. Scale and offset are both
// (0.5, -0.5), so a ref.xy of (0, 0) gives (0.5, -0.5) and (1, 1) gives (1, -1).
const std::string fm_frag_sphere =
		"vec3 eye_normal = normalize(VERTEX);\n"
		"vec3 ref = (eye_normal - 2.0*dot(NORMAL, eye_normal)*NORMAL);\n"
		"ref.z+=1.0;\n"
		"vec2 uv_sphere = ref.xy*vec2(0.5,0.0-0.5)+vec2(0.5,0.0-0.5);\n";
// The vertex code sets the specular exponent from the uniform in every row, even in the one where
// the fragment code also multiplies it by a texture.
const std::string fm_vertex_plain = "uniform float fmp_specular_exp;\nSPEC_EXP=fmp_specular_exp;\n";

// One row is a way to set up a material and the three code strings it must produce. The setup
// receives the driver as its recording base class, so it works through the material setters and
// not through the bookkeeping the probe exposes.
struct FixedMaterialCodeRow {
	const char *what;
	std::function<void(RecordingRasterizer &, RID, RID)> setup; // driver, material, a texture
	std::string fragment, vertex, light;
};

// The code is compared as whole strings, so the order of declarations, the spaces and the line
// breaks all count. Any change to the generator has to be repeated in these rows.
TEST_F(RasterizerFixedMaterial, GeneratedCodePerKey) {
	// The four rows cover the four light shaders. The default one expects an empty light string,
	// which means that no light code is generated for it.
	const std::vector<FixedMaterialCodeRow> rows = {
		{ "defaults", [](RecordingRasterizer &, RID, RID) {},
				fm_frag_diffuse + "DIFFUSE=diffuse.rgb;\n" + fm_frag_specular_to_emission + fm_frag_glow + fm_frag_shade,
				fm_vertex_plain, "" },
		{ "diffuse on UV2, alpha with discard, colour array, wrap light",
				[](RecordingRasterizer &d, RID m, RID t) {
					// The diffuse colour is multiplied first by the vertex colour and then by the
					// texture, here read at UV2.
					d.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_DIFFUSE, t);
					d.fixed_material_set_texcoord_mode(m, VS::FIXED_MATERIAL_PARAM_DIFFUSE, VS::FIXED_MATERIAL_TEXCOORD_UV2);
					d.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_USE_ALPHA, true);
					// Discarding works together with alpha: the row expects the whole colour in
					// DIFFUSE_ALPHA instead of its rgb in DIFFUSE, and fragments with alpha below
					// 0.5 dropped.
					d.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_DISCARD_ALPHA, true);
					d.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_USE_COLOR_ARRAY, true);
					// Wrap light lets the shade parameter reach past the edge of the lit side.
					// With a parameter of 1, a surface at a right angle to the light gets
					// (0+1)/(1+1) = 0.5, and one facing away gets 0.
					d.fixed_material_set_light_shader(m, VS::FIXED_MATERIAL_LIGHT_SHADER_WRAP);
				},
				fm_frag_diffuse + "diffuse*=COLOR;\nuniform texture fmp_diffuse_tex;\ndiffuse*=tex( fmp_diffuse_tex,UV2);\n"
								  "DIFFUSE_ALPHA=diffuse;\nDISCARD=diffuse.a<0.5;\n" +
						fm_frag_specular_to_emission + fm_frag_glow + fm_frag_shade,
				fm_vertex_plain,
				"float NdotL = max(0.0,((dot( NORMAL, LIGHT_DIR )+SHADE_PARAM)/(1.0+SHADE_PARAM)));"
				"vec3 half_vec = normalize(LIGHT_DIR + EYE_VEC);"
				"float eye_light = max(dot(NORMAL, half_vec),0.0);"
				"LIGHT = LIGHT_DIFFUSE * DIFFUSE * NdotL;"
				"if (NdotL > 0.0) {"
				"\tLIGHT+=LIGHT_SPECULAR * SPECULAR * pow( eye_light, SPECULAR_EXP );"
				"};" },
		{ "point size, detail on uv_xform, xy normal map, sphere glow, shade texture, toon light",
				[](RecordingRasterizer &d, RID m, RID t) {
					// Replaces UV by the point coordinate as the very first line, so the transform
					// and the texture reads after it use the new value. It also adds the size
					// uniform to the vertex code.
					d.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_USE_POINT_SIZE, true);
					// Two channels are read, w for x and y for y, and z is rebuilt from the unit
					// length. A sample of (0.5, 0.5) becomes (0, 0), which gives z = 1, the
					// undisturbed normal.
					d.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_USE_XY_NORMALMAP, true);
					d.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_DISCARD_ALPHA, true); // no effect without alpha
					// The detail colour is blended in by its own alpha times the detail amount, so
					// a full alpha with an amount of 0.5 mixes both halves equally. The diffuse
					// alpha is kept.
					d.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_DETAIL, t);
					// The transformed coordinate is declared once near the top and then read by
					// name, so it must come before the detail lines.
					d.fixed_material_set_texcoord_mode(m, VS::FIXED_MATERIAL_PARAM_DETAIL, VS::FIXED_MATERIAL_TEXCOORD_UV_TRANSFORM);
					d.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_NORMAL, t);
					d.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_GLOW, t);
					// Puts the sphere block into the code although only the glow reads it. Glow is
					// a single number, so just the red channel of the texture is multiplied in.
					d.fixed_material_set_texcoord_mode(m, VS::FIXED_MATERIAL_PARAM_GLOW, VS::FIXED_MATERIAL_TEXCOORD_SPHERE);
					// This texture replaces the number instead of scaling it: the expected code
					// has no fmp_shade_param uniform, unlike glow, which keeps its uniform and
					// multiplies.
					d.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_SHADE_PARAM, t);
					// Toon light turns the soft falloff into a step 0.1 wide around the shade
					// parameter. The highlight's threshold comes from the exponent: the default 40
					// gives 1-40/64 = 0.375, so the highlight fades in between 0.325 and 0.425.
					d.fixed_material_set_light_shader(m, VS::FIXED_MATERIAL_LIGHT_SHADER_TOON);
				},
				"UV=POINT_COORD;\n"
				"uniform mat4 fmp_uv_xform;\nvec2 uv_xform = (fmp_uv_xform * vec4(UV,0,1)).xy;\n"
				"uniform float fmp_normal;\nuniform texture fmp_normal_tex;\n"
				"vec2 ywnormal=tex( fmp_normal_tex,UV).wy * vec2(2.0,2.0) - vec2(1.0,1.0);\n"
				"NORMALMAP=vec3(ywnormal,sqrt(1 - (ywnormal.x * ywnormal.x) - (ywnormal.y * ywnormal.y) ));\n"
				"NORMALMAP_DEPTH=fmp_normal;\n" +
						fm_frag_sphere + fm_frag_diffuse +
						"uniform texture fmp_detail_tex;\nuniform float fmp_detail;\n"
						"color detail=tex( fmp_detail_tex,uv_xform);\n"
						"diffuse=vec4(mix(diffuse.rgb,detail.rgb,detail.a*fmp_detail),diffuse.a);\n"
						"DIFFUSE=diffuse.rgb;\n" +
						fm_frag_specular_to_emission +
						"uniform float fmp_glow;\nfloat glow=fmp_glow;\nuniform texture fmp_glow_tex;\n"
						"glow*=tex( fmp_glow_tex,uv_sphere).r;\nGLOW=glow;\n"
						"uniform texture fmp_shade_param_tex;\nSHADE_PARAM=tex( fmp_shade_param_tex,UV).r;\n",
				fm_vertex_plain + "uniform float fmp_point_size;\nPOINT_SIZE=fmp_point_size;\n",
				"float NdotL = dot( NORMAL, LIGHT_DIR );"
				"vec3 light_ref = reflect( LIGHT_DIR, NORMAL );"
				"float eye_light = clamp( dot( light_ref, vec3(0,0,0)-EYE_VEC), 0.0, 1.0 );"
				"float NdotL_diffuse = smoothstep( max( SHADE_PARAM-0.05, 0.0-1.0), min( SHADE_PARAM+0.05, 1.0), NdotL );"
				"float spec_radius=clamp((1.0-(SPECULAR_EXP/64.0)),0.0,1.0);"
				"float NdotL_specular = smoothstep( max( spec_radius-0.05, 0.0), min( spec_radius+0.05, 1.0), eye_light )*max(NdotL,0);"
				"LIGHT = NdotL_diffuse * LIGHT_DIFFUSE*DIFFUSE + NdotL_specular * LIGHT_SPECULAR*SPECULAR;" },
		// A sphere-mapped normal map reads the sphere coordinates, so they
		// are declared before the normal-map lines rather than after them.
		{ "sphere normal map, specular, specular exponent and emission textures, velvet light",
				[](RecordingRasterizer &d, RID m, RID t) {
					// Without the xy flag the normal is read from three channels: x and y are
					// stretched from 0..1 to -1..1, while z is taken as stored.
					d.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_NORMAL, t);
					d.fixed_material_set_texcoord_mode(m, VS::FIXED_MATERIAL_PARAM_NORMAL, VS::FIXED_MATERIAL_TEXCOORD_SPHERE);
					// The three textures scale their uniforms rather than replace them. Colours
					// multiply by the whole sample, the exponent by the red channel.
					d.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_SPECULAR, t);
					d.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_SPECULAR_EXP, t);
					d.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_EMISSION, t);
					// Velvet adds a rim that is 0 where the normal points along the view axis and
					// grows to the full shade parameter where it is at right angles to it. The rim
					// stands outside the NdotL test, so unlit sides get it too.
					d.fixed_material_set_light_shader(m, VS::FIXED_MATERIAL_LIGHT_SHADER_VELVET);
				},
				fm_frag_sphere +
						"uniform float fmp_normal;\nuniform texture fmp_normal_tex;\n"
						"NORMALMAP=tex( fmp_normal_tex,uv_sphere).xyz * vec3(2.0,2.0,1.0) - vec3(1.0,1.0,0.0);\n"
						"NORMALMAP_DEPTH=fmp_normal;\n" +
						fm_frag_diffuse + "DIFFUSE=diffuse.rgb;\n" +
						"uniform color fmp_specular;\ncolor specular=fmp_specular;\n"
						"uniform texture fmp_specular_tex;\nspecular*=tex( fmp_specular_tex,UV);\nSPECULAR=specular.rgb;\n"
						"uniform float fmp_specular_exp;\nfloat specular_exp=fmp_specular_exp;\n"
						"uniform texture fmp_specular_exp_tex;\nspecular_exp*=tex( fmp_specular_exp_tex,UV).r;\nSPEC_EXP=specular_exp;\n"
						"uniform color fmp_emission;\ncolor emission=fmp_emission;\n"
						"uniform texture fmp_emission_tex;\nemission*=tex( fmp_emission_tex,UV);\nEMISSION=emission.rgb;\n" +
						fm_frag_glow + fm_frag_shade,
				fm_vertex_plain,
				"float NdotL = max(0.0,dot( NORMAL, LIGHT_DIR ));"
				"vec3 half_vec = normalize(LIGHT_DIR + EYE_VEC);"
				"float eye_light = max(dot(NORMAL, half_vec),0.0);"
				"LIGHT = LIGHT_DIFFUSE * DIFFUSE * NdotL;"
				"float rim = (1.0-abs(dot(NORMAL,vec3(0,0,1))))*SHADE_PARAM;"
				"LIGHT += LIGHT_DIFFUSE * DIFFUSE * rim;"
				"if (NdotL > 0.0) {"
				"\tLIGHT+=LIGHT_SPECULAR * SPECULAR * pow( eye_light, SPECULAR_EXP );"
				"};" },
	};

	RID texture = r.texture_create();
	for (const FixedMaterialCodeRow &row : rows) {
		SCOPED_TRACE(row.what);
		RID m = r.fixed_material_create();
		row.setup(r, m, texture);
		// Creation and the setters generate no code; this call builds the shader for the final
		// settings of the row.
		r._update_fixed_materials();
		const RecordingRasterizer::Record *shader = r.shader_of(m);
		// Stops here if there is no shader, because the next lines read through the pointer.
		ASSERT_NE(shader, nullptr);
		EXPECT_EQ(shader->shader_mode, VS::SHADER_MATERIAL);
		EXPECT_EQ(str(shader->fragment_code), row.fragment);
		EXPECT_EQ(str(shader->vertex_code), row.vertex);
		EXPECT_EQ(str(shader->light_code), row.light);
		// The material is the sole user of its shader, so freeing it must remove the shader as
		// well. The check after the loop shows that no row left one behind.
		r.free(m);
	}
	EXPECT_TRUE(r.fixed_material_shaders.empty());
}

// The key decides which materials share a shader, so each setting that changes the generated code
// needs its bits here, and settings that do not change it must stay out to avoid duplicate
// shaders.
TEST_F(RasterizerFixedMaterial, KeyPacksSwitchesAndPresentTexturesOnly) {
	RID m = r.fixed_material_create();
	RID t = r.texture_create();
	EXPECT_EQ(r.key_of(m), 0x80000000u); // only the valid bit

	// A mode without a texture is not part of the key.
	r.fixed_material_set_texcoord_mode(m, VS::FIXED_MATERIAL_PARAM_NORMAL, VS::FIXED_MATERIAL_TEXCOORD_SPHERE);
	EXPECT_EQ(r.key_of(m), 0x80000000u);

	// The sphere mode set earlier was remembered, though it did not count. With the texture
	// present it enters the key without being set again.
	r.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_NORMAL, t);
	r.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_DIFFUSE, t);
	r.fixed_material_set_texcoord_mode(m, VS::FIXED_MATERIAL_PARAM_DIFFUSE, VS::FIXED_MATERIAL_TEXCOORD_UV2);
	r.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_USE_ALPHA, true);
	r.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_USE_XY_NORMALMAP, true);
	r.fixed_material_set_light_shader(m, VS::FIXED_MATERIAL_LIGHT_SHADER_TOON);
	// valid | xy normal map | alpha | toon | textures 0 and 6 | modes 2 at 0, 3 at 12
	EXPECT_EQ(r.key_of(m), 0x80000000u | (1u << 30) | (1u << 26) | (3u << 24) | (0x41u << 16) | 2u | (3u << 12));
	r.free(m);
}

// Two materials with default settings have the same key. One shader is made for both, and its
// reference count decides when it goes.
TEST_F(RasterizerFixedMaterial, EqualKeysShareOneShaderUntilTheLastLetsGo) {
	RID a = r.fixed_material_create();
	RID b = r.fixed_material_create();
	EXPECT_EQ(r.count("shader_create"), 0); // nothing before the frame start
	r._update_fixed_materials();

	EXPECT_EQ(r.count("shader_create"), 1);
	EXPECT_EQ(r.record(a)->shader, r.record(b)->shader);
	EXPECT_EQ(r.refcount_of(a), 2);
	// Copied now because the material records are gone after the frees, while the test still has
	// to ask about the shader.
	RID shader = r.record(a)->shader;

	r.free(a);
	// The shader must outlive the first material, as the second one still draws with it.
	EXPECT_NE(r.record(shader), nullptr);
	EXPECT_EQ(r.refcount_of(b), 1);

	r.free(b);
	// The last reference takes along the driver's shader and the map entry, so a later material
	// with this key would have to build a new one.
	EXPECT_EQ(r.record(shader), nullptr);
	EXPECT_TRUE(r.fixed_material_shaders.empty());
	EXPECT_TRUE(r.fixed_materials.empty());
}

// Follows one material as it leaves a shared shader: the old shader loses one reference, the new
// one starts with one, and the other material is untouched.
TEST_F(RasterizerFixedMaterial, KeyChangeMovesOneReferenceAndPassesValuesAgain) {
	RID a = r.fixed_material_create();
	RID b = r.fixed_material_create();
	RID t = r.texture_create();
	r._update_fixed_materials();
	RID shared = r.record(a)->shader;

	// Of these three calls only the texture changes the key. The other two store values whose
	// passing on is examined below.
	r.fixed_material_set_texture(a, VS::FIXED_MATERIAL_PARAM_DETAIL, t);
	r.fixed_material_set_parameter(a, VS::FIXED_MATERIAL_PARAM_DETAIL, 0.5);
	r.fixed_material_set_point_size(a, 3.0);
	// The setters have already passed their values once, so the log is emptied to leave just the
	// calls made by the update.
	r.clear_log();
	r._update_fixed_materials();

	EXPECT_NE(r.record(a)->shader, shared);
	// Both counts are 1: the shared shader went from 2 to 1, and the new one is held by this
	// material alone.
	EXPECT_EQ(r.refcount_of(b), 1);
	EXPECT_EQ(r.refcount_of(a), 1);
	// After the shader change: the detail amount and the UV transform again;
	// the point size only while points are sized.
	std::vector<std::string> passed;
	for (const RecordingRasterizer::Call &c : r.calls_named("material_set_param"))
		passed.push_back(c.strings[0]);
	EXPECT_EQ(passed, (std::vector<std::string>{ "fmp_detail", "fmp_uv_xform" }));
	EXPECT_EQ(material_value(a, "fmp_detail"), Variant(0.5));

	r.free(a);
	r.free(b);
}

// A material can be on the dirty list and still need nothing. The update compares keys and skips
// the shader work when they are equal.
TEST_F(RasterizerFixedMaterial, UnchangedKeyLeavesTheShaderAndTheList) {
	RID m = r.fixed_material_create();
	r._update_fixed_materials();
	RID shader = r.record(m)->shader;

	r.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_USE_ALPHA, true);
	// Setting the flag and taking it back returns the key to its old value, but the first change
	// has already put the material on the list.
	r.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_USE_ALPHA, false);
	r.fixed_material_set_uv_transform(m, Transform());
	r.clear_log();
	r._update_fixed_materials();

	EXPECT_EQ(r.count("material_set_shader"), 0);
	EXPECT_EQ(r.count("shader_create"), 0);
	EXPECT_EQ(r.record(m)->shader, shader);
	// The entry is removed even when the key did not change; otherwise it would be looked at again
	// on each update.
	EXPECT_EQ(r.fixed_material_dirty_list.first(), nullptr);
	r.free(m);
}

// Materials are put at the front of the list and the update walks it from there, so the last one
// added is the first one updated.
TEST_F(RasterizerFixedMaterial, DirtyListIsUpdatedMostRecentFirst) {
	RID a = r.fixed_material_create();
	RID b = r.fixed_material_create();
	RID c = r.fixed_material_create();
	r._update_fixed_materials();

	// Values that never change the key never put a material on the list.
	r.fixed_material_set_uv_transform(b, Transform());
	r.fixed_material_set_point_size(b, 2.0);
	r.fixed_material_set_parameter(b, VS::FIXED_MATERIAL_PARAM_GLOW, 1);
	EXPECT_EQ(r.fixed_material_dirty_list.first(), nullptr);

	r.fixed_material_set_flag(a, VS::FIXED_MATERIAL_FLAG_USE_ALPHA, true);
	r.fixed_material_set_flag(c, VS::FIXED_MATERIAL_FLAG_USE_ALPHA, true);
	// A second change neither adds a second entry nor moves the first to the front. The order
	// therefore stays c, a; moving it would give a, c.
	r.fixed_material_set_flag(a, VS::FIXED_MATERIAL_FLAG_USE_COLOR_ARRAY, true); // already on the list
	r.clear_log();
	r._update_fixed_materials();

	std::vector<int64_t> order;
	for (const RecordingRasterizer::Call &call : r.calls_named("material_set_shader"))
		order.push_back(call.ints[0]);
	// Material b is missing here because its three calls left the key alone, and a appears once
	// despite its two changes.
	EXPECT_EQ(order, (std::vector<int64_t>{ c.get_id(), a.get_id() }));
	r.free(a);
	r.free(b);
	r.free(c);
}

TEST_F(RasterizerFixedMaterial, CreatedAndFreedInOneFrameLeavesNothing) {
	RID m = r.fixed_material_create();
	r.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_USE_ALPHA, true);
	// Freeing has to take the material off the dirty list too, or the update that follows would
	// visit a record that no longer exists.
	r.free(m);
	r._update_fixed_materials();

	EXPECT_TRUE(r.fixed_materials.empty());
	EXPECT_EQ(r.fixed_material_dirty_list.first(), nullptr);
	// The material never reached an update, so there was no shader to build and none to release.
	EXPECT_EQ(r.count("shader_create"), 0);
	EXPECT_EQ(r.record(m), nullptr);
}

// Defaults are checked in both places that hold them, the driver's material and the fixed
// material's own record. Without the first, the uniforms would have no value before a setter is
// called.
TEST_F(RasterizerFixedMaterial, CreationPassesEveryDefault) {
	RID m = r.fixed_material_create();

	EXPECT_TRUE(r.material_get_flag(m, VS::MATERIAL_FLAG_COLOR_ARRAY_SRGB));
	const struct {
		VS::FixedMaterialParam param;
		const char *name;
		Variant value;
	} defaults[] = {
		{ VS::FIXED_MATERIAL_PARAM_DIFFUSE, "fmp_diffuse", Color(1, 1, 1, 1) },
		{ VS::FIXED_MATERIAL_PARAM_DETAIL, "fmp_detail", 1.0 },
		{ VS::FIXED_MATERIAL_PARAM_SPECULAR, "fmp_specular", Color(0, 0, 0, 1) },
		{ VS::FIXED_MATERIAL_PARAM_EMISSION, "fmp_emission", Color(0, 0, 0, 1) },
		{ VS::FIXED_MATERIAL_PARAM_SPECULAR_EXP, "fmp_specular_exp", 40 },
		{ VS::FIXED_MATERIAL_PARAM_GLOW, "fmp_glow", 0 },
		{ VS::FIXED_MATERIAL_PARAM_NORMAL, "fmp_normal", 1 },
		{ VS::FIXED_MATERIAL_PARAM_SHADE_PARAM, "fmp_shade_param", 0 },
	};
	for (const auto &d : defaults) {
		SCOPED_TRACE(d.name);
		EXPECT_EQ(material_value(m, d.name), d.value);
		EXPECT_EQ(r.fixed_material_get_parameter(m, d.param), d.value);
		// The type is checked apart from the value, so that 40 stays an integer and 1.0 a real
		// number even where the two kinds compare as equal.
		EXPECT_EQ(r.fixed_material_get_parameter(m, d.param).get_type(), d.value.get_type());
		EXPECT_EQ(r.fixed_material_get_texture(m, d.param), RID());
		EXPECT_EQ(r.fixed_material_get_texcoord_mode(m, d.param), VS::FIXED_MATERIAL_TEXCOORD_UV);
	}
	// Walks through all flags by number, so one added before the end marker is expected to start
	// switched off as well.
	for (int f = 0; f < VS::FIXED_MATERIAL_FLAG_MAX; f++)
		EXPECT_FALSE(r.fixed_material_get_flag(m, VS::FixedMaterialFlags(f)));
	EXPECT_EQ(r.fixed_material_get_light_shader(m), VS::FIXED_MATERIAL_LIGHT_SHADER_LAMBERT);
	EXPECT_EQ(r.fixed_material_get_point_size(m), 1.0f);
	EXPECT_EQ(r.fixed_material_get_uv_transform(m), Transform());
	EXPECT_EQ(r.material_get_shader(m), RID()); // until the frame starts
	r.free(m);
}

// Writes one value through each kind of setter, then reads it back twice: from the fixed material
// and from the driver's material.
TEST_F(RasterizerFixedMaterial, SettersStoreAndPassTheirValues) {
	RID m = r.fixed_material_create();
	RID t = r.texture_create();
	Transform xform(Matrix3(), Vector3(1, 2, 3));

	r.fixed_material_set_parameter(m, VS::FIXED_MATERIAL_PARAM_SPECULAR, Color(0.5, 0.25, 0, 1));
	r.fixed_material_set_parameter(m, VS::FIXED_MATERIAL_PARAM_GLOW, 0.75);
	r.fixed_material_set_texture(m, VS::FIXED_MATERIAL_PARAM_EMISSION, t);
	r.fixed_material_set_texcoord_mode(m, VS::FIXED_MATERIAL_PARAM_EMISSION, VS::FIXED_MATERIAL_TEXCOORD_UV2);
	r.fixed_material_set_uv_transform(m, xform);
	r.fixed_material_set_light_shader(m, VS::FIXED_MATERIAL_LIGHT_SHADER_VELVET);
	// Exactly representable as a float, so the comparisons after the conversion from double need
	// no tolerance.
	r.fixed_material_set_point_size(m, 4.5);
	r.fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_DISCARD_ALPHA, true);
	r.fixed_material_set_flag(m, VS::FixedMaterialFlags(7), true); // stores nothing

	EXPECT_EQ(r.fixed_material_get_parameter(m, VS::FIXED_MATERIAL_PARAM_SPECULAR), Variant(Color(0.5, 0.25, 0, 1)));
	EXPECT_EQ(r.fixed_material_get_parameter(m, VS::FIXED_MATERIAL_PARAM_GLOW), Variant(0.75));
	EXPECT_EQ(r.fixed_material_get_texture(m, VS::FIXED_MATERIAL_PARAM_EMISSION), t);
	EXPECT_EQ(r.fixed_material_get_texcoord_mode(m, VS::FIXED_MATERIAL_PARAM_EMISSION), VS::FIXED_MATERIAL_TEXCOORD_UV2);
	EXPECT_EQ(r.fixed_material_get_uv_transform(m), xform);
	EXPECT_EQ(r.fixed_material_get_light_shader(m), VS::FIXED_MATERIAL_LIGHT_SHADER_VELVET);
	EXPECT_EQ(r.fixed_material_get_point_size(m), 4.5f);
	EXPECT_TRUE(r.fixed_material_get_flag(m, VS::FIXED_MATERIAL_FLAG_DISCARD_ALPHA));
	// A flag number out of range reads as off, also right after it was set.
	EXPECT_FALSE(r.fixed_material_get_flag(m, VS::FixedMaterialFlags(7)));

	// Without a visual server the values go straight to the material.
	EXPECT_EQ(material_value(m, "fmp_specular"), Variant(Color(0.5, 0.25, 0, 1)));
	EXPECT_EQ(material_value(m, "fmp_glow"), Variant(0.75));
	// The texture travels under the parameter's name with _tex added, the same name the generated
	// code declares.
	EXPECT_EQ(material_value(m, "fmp_emission_tex"), Variant(t));
	EXPECT_EQ(material_value(m, "fmp_uv_xform"), Variant(xform));
	// The setter passes the size on at once although the point size flag is off. That differs from
	// the update after a shader change, which passes it just for materials that use the flag.
	EXPECT_EQ(material_value(m, "fmp_point_size"), Variant(4.5f));
	r.free(m);
}

// With a visual server alive, parameter changes are sent to it instead of being made on the driver
// directly.
TEST_F(RasterizerFixedMaterial, ValuesGoThroughTheVisualServerWhenOneExists) {
	FakeVisualServer server;
	RID m = r.fixed_material_create();
	// Removes the driver's creation calls from its log, so that the count of 0 below speaks of the
	// two setters alone.
	r.clear_log();

	r.fixed_material_set_parameter(m, VS::FIXED_MATERIAL_PARAM_NORMAL, 2);
	r.fixed_material_set_point_size(m, 3.0);

	EXPECT_EQ(r.count("material_set_param"), 0);
	std::vector<FakeVisualServer::Call> calls = server.calls_named("material_set_param");
	// Exactly two calls also means that creation passed its defaults straight to the driver and
	// not through the server. The check must stop the test when it fails, since the next lines
	// index the list.
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].args[0], Variant(int(m.get_id())));
	EXPECT_EQ(calls[0].args[1], Variant("fmp_normal"));
	EXPECT_EQ(calls[0].args[2], Variant(2));
	EXPECT_EQ(calls[1].args[1], Variant("fmp_point_size"));
	EXPECT_EQ(calls[1].args[2], Variant(3.0f));
	r.free(m);
}

// Each refused call must print one error and leave values, dirty list and shader as they were.
// Getters must also return their fallback value.
TEST_F(RasterizerFixedMaterial, RefusalsReportAndChangeNothing) {
	RID m = r.fixed_material_create();
	RID unknown = r.texture_create(); // a RID, but no fixed material
	// Messages are compared in full. Setters print the bare condition, while getters add the value
	// they return, so the rows append that part.
	const std::string no_material = "Condition ' !E ' is true.";
	const std::string bad_index = "Index p_parameter out of size (VisualServer::FIXED_MATERIAL_PARAM_MAX).";
	// The eight parameters have the numbers 0 to 7, so 8 is the first one out of range.
	const VS::FixedMaterialParam p9 = VS::FixedMaterialParam(8);

	struct Row {
		const char *what;
		std::function<void()> call;
		std::string error;
	};
	// The rows come in three groups: a value of the wrong type, a parameter out of range and a RID
	// without a fixed material. The lambdas run later, inside the loop, and getter rows check the
	// returned value there.
	const std::vector<Row> rows = {
		{ "colour parameter given a number", [&] { r.fixed_material_set_parameter(m, VS::FIXED_MATERIAL_PARAM_DIFFUSE, 1.0); }, "Method/Function Failed." },
		{ "number parameter given a colour", [&] { r.fixed_material_set_parameter(m, VS::FIXED_MATERIAL_PARAM_GLOW, Color()); }, "Method/Function Failed." },
		{ "number parameter given a string", [&] { r.fixed_material_set_parameter(m, VS::FIXED_MATERIAL_PARAM_DETAIL, "1"); }, "Method/Function Failed." },
		{ "set parameter 8", [&] { r.fixed_material_set_parameter(m, p9, 1); }, bad_index },
		{ "set texture 8", [&] { r.fixed_material_set_texture(m, p9, unknown); }, bad_index },
		{ "set texcoord mode -1", [&] { r.fixed_material_set_texcoord_mode(m, VS::FixedMaterialParam(-1), VS::FIXED_MATERIAL_TEXCOORD_UV2); }, bad_index },
		{ "get parameter 8", [&] { EXPECT_EQ(r.fixed_material_get_parameter(m, p9), Variant()); }, bad_index },
		{ "get texture 8", [&] { EXPECT_EQ(r.fixed_material_get_texture(m, p9), RID()); }, bad_index },
		{ "get texcoord mode 8", [&] { EXPECT_EQ(r.fixed_material_get_texcoord_mode(m, p9), VS::FIXED_MATERIAL_TEXCOORD_UV); }, bad_index },
		{ "set flag", [&] { r.fixed_material_set_flag(unknown, VS::FIXED_MATERIAL_FLAG_USE_ALPHA, true); }, no_material },
		{ "set parameter", [&] { r.fixed_material_set_parameter(unknown, VS::FIXED_MATERIAL_PARAM_GLOW, 1); }, no_material },
		{ "set texcoord mode", [&] { r.fixed_material_set_texcoord_mode(unknown, VS::FIXED_MATERIAL_PARAM_GLOW, VS::FIXED_MATERIAL_TEXCOORD_UV2); }, no_material },
		{ "set uv transform", [&] { r.fixed_material_set_uv_transform(unknown, Transform()); }, no_material },
		{ "set light shader", [&] { r.fixed_material_set_light_shader(unknown, VS::FIXED_MATERIAL_LIGHT_SHADER_TOON); }, no_material },
		{ "set point size", [&] { r.fixed_material_set_point_size(unknown, 2.0); }, no_material },
		{ "get flag", [&] { EXPECT_FALSE(r.fixed_material_get_flag(unknown, VS::FIXED_MATERIAL_FLAG_USE_ALPHA)); }, no_material + " returned: false" },
		{ "get parameter", [&] { EXPECT_EQ(r.fixed_material_get_parameter(unknown, VS::FIXED_MATERIAL_PARAM_GLOW), Variant()); }, no_material + " returned: Variant()" },
		{ "get texture", [&] { EXPECT_EQ(r.fixed_material_get_texture(unknown, VS::FIXED_MATERIAL_PARAM_GLOW), RID()); }, no_material + " returned: RID()" },
		{ "get texcoord mode", [&] { EXPECT_EQ(r.fixed_material_get_texcoord_mode(unknown, VS::FIXED_MATERIAL_PARAM_GLOW), VS::FIXED_MATERIAL_TEXCOORD_UV); }, no_material + " returned: VisualServer::FIXED_MATERIAL_TEXCOORD_UV" },
		{ "get uv transform", [&] { EXPECT_EQ(r.fixed_material_get_uv_transform(unknown), Transform()); }, no_material + " returned: Transform()" },
		{ "get light shader", [&] { EXPECT_EQ(r.fixed_material_get_light_shader(unknown), VS::FIXED_MATERIAL_LIGHT_SHADER_LAMBERT); }, no_material + " returned: VisualServer::FIXED_MATERIAL_LIGHT_SHADER_LAMBERT" },
		{ "get point size", [&] { EXPECT_EQ(r.fixed_material_get_point_size(unknown), 1.0f); }, no_material + " returned: 1.0" },
	};

	// Gives the material its shader and empties the dirty list, so an entry found in the loop can
	// only come from a refused call.
	r._update_fixed_materials();
	RID shader = r.record(m)->shader;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// A new capture for each row keeps the errors apart, so the comparison also catches a call
		// that reports twice.
		varlo_test::OutputCapture capture;
		r.clear_log();
		row.call();
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.error });
		EXPECT_EQ(r.count("material_set_param"), 0);
		EXPECT_EQ(r.fixed_material_dirty_list.first(), nullptr);
	}
	// Nothing was stored on the material either.
	EXPECT_EQ(r.fixed_material_get_parameter(m, VS::FIXED_MATERIAL_PARAM_DIFFUSE), Variant(Color(1, 1, 1, 1)));
	EXPECT_EQ(r.fixed_material_get_parameter(m, VS::FIXED_MATERIAL_PARAM_GLOW), Variant(0));
	EXPECT_EQ(r.fixed_material_get_parameter(m, VS::FIXED_MATERIAL_PARAM_DETAIL), Variant(1.0));
	// If a refused call had changed the key, this update would move the material to another
	// shader.
	r._update_fixed_materials();
	EXPECT_EQ(r.record(m)->shader, shader);

	// An unknown material given a texture is named before the report.
	varlo_test::OutputCapture capture;
	r.fixed_material_set_texture(unknown, VS::FIXED_MATERIAL_PARAM_DIFFUSE, unknown);
	// The id is looked for within the whole output, because this line is ordinary text and does
	// not appear among the captured errors.
	EXPECT_NE(capture.text().find("Not found: " + std::to_string(unknown.get_id()) + "\n"), std::string::npos);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ no_material });
	r.free(m);
}

// The material draws unshaded and adds its colour to what is already there, so brightness shows
// how often a pixel was drawn: five layers of (0.1, 0.1, 0.2) add up to (0.5, 0.5, 1.0).
TEST_F(RasterizerFixedMaterial, OverdrawDebugMaterialAddsFlatBlue) {
	RID m = r.create_overdraw_debug_material();

	EXPECT_EQ(r.fixed_material_get_parameter(m, VS::FIXED_MATERIAL_PARAM_DIFFUSE), Variant(Color(0.1, 0.1, 0.2, 1)));
	EXPECT_EQ(r.fixed_material_get_parameter(m, VS::FIXED_MATERIAL_PARAM_SPECULAR), Variant(Color(0, 0, 0, 1)));
	EXPECT_TRUE(r.fixed_material_get_flag(m, VS::FIXED_MATERIAL_FLAG_USE_ALPHA));
	EXPECT_TRUE(r.material_get_flag(m, VS::MATERIAL_FLAG_UNSHADED));
	EXPECT_EQ(r.material_get_blend_mode(m), VS::MATERIAL_BLEND_MODE_ADD);
	// The default material is checked here just for being a material the driver knows; its
	// settings are not examined.
	EXPECT_TRUE(r.is_material(r.create_default_material()));
	r.free(m);
}

// Records of fixed materials the back end never freed go with the driver
// (the leak checker of the sanitizer build fails this test otherwise).
TEST_F(RasterizerFixedMaterial, DriverDestroyedWithLiveFixedMaterials) {
	// A separate driver on the heap, so that it can be destroyed inside the test while its output
	// is captured. The fixture's own driver is destroyed after the test body.
	FixedMaterialProbe *driver = new FixedMaterialProbe;
	driver->init();
	driver->fixed_material_create();
	RID m = driver->fixed_material_create();
	driver->_update_fixed_materials();
	// Leaves the two materials in different states, one updated and one waiting on the dirty list,
	// so destruction has to cope with both.
	driver->fixed_material_set_flag(m, VS::FIXED_MATERIAL_FLAG_USE_ALPHA, true); // on the dirty list
	varlo_test::OutputCapture capture;
	delete driver;
	// Destruction with materials still alive must print no errors, whatever order the records, the
	// shader map and the dirty list are taken down in.
	EXPECT_EQ(capture.errors(), std::vector<std::string>{});
}

} // namespace
