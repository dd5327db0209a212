/*************************************************************************/
/*  test_gles2_forward.cpp                                               */
/*************************************************************************/
// Forward drawing of a render list (RasterizerGLES2::_render_list_forward)
// on a real GL: the conditionals it records per element, the blend, cull and
// colour-mask state it leaves, the already-drawn flags, the counters and the
// per-element uniforms read back from the bound program. Elements are made
// by hand around immediate geometry, which brings its own vertex arrays.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"

#include <GL/glew.h>

#include <vector>

namespace {

// Draws short hand-made render lists through the forward pass and then inspects what the call left
// behind: GL state, recorded shader conditionals, cached driver fields and uniforms. The fixture
// owns one geometry, one material and one instance, and the elements added to the opaque list
// point at them. A typical row clears the list, sets the driver's fields, adds elements, draws
// once and reads back. Driver state outlives a row, so the tests reset what they changed, above
// all pointers to their own locals. The order matters because uniforms are read from whichever
// program is current after the draw.
typedef MaterialShaderGLES2 FwdMS;
typedef RasterizerGLES2::RenderList::Element FwdElement;

// Reads the conditionals recorded for the next bind of a program.
struct ForwardConditionalPeek : public MaterialShaderGLES2 {
	// Tells whether a conditional is set in the version the shader will select at its next bind.
	// Naming the member through the derived struct is what allows access to a protected member of
	// the base; the resulting pointer then works on a plain ShaderGLES2, so no object of this
	// struct is needed.
	static bool requested(const ShaderGLES2 *p_shader, FwdMS::Conditionals p_which) {
		const ShaderGLES2::VersionKey &key = p_shader->*(&ForwardConditionalPeek::new_conditional_version);
		// The version is a bit set indexed by the conditional's enum value: value 3 is tested with
		// 1u << 3, which is 8.
		return (key.version & (1u << p_which)) != 0;
	}
};

// Holds the objects that list elements refer to by address. They are members, not locals of add(),
// because the pointers must stay valid until the draw has run.
class GLES2ForwardTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	RasterizerGLES2::Immediate geometry;
	Rasterizer::InstanceData instance;
	RasterizerGLES2::Material material;
	// Elements keep raw pointers to these bools and the pass writes through them, so they are
	// released in TearDown and not when a row ends.
	std::vector<bool *> flags; // owned already-drawn flags

	void SetUp() override {
		RasterizerGLES2RecordTest::SetUp();
		// A fatal failure in the base set-up only returns from that function, so it has to be
		// tested here before the driver pointer is used.
		if (HasFatalFailure())
			return;
		r->opaque_render_list.clear();
		// As end of scene leaves it before each list.
		glBlendEquation(GL_FUNC_ADD);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		glDisable(GL_BLEND);
		// The driver's cached blend mode must agree with the factors just given to GL. If the two
		// differed, the pass would start from a state that does not exist.
		r->current_blend_mode = VisualServer::MATERIAL_BLEND_MODE_MIX;
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		// The counters start from zero so that tests can compare them with exact numbers.
		r->_rinfo = RasterizerGLES2::_Rinfo();
		// The program the uniforms are read back from, until material
		// set-up binds its own: the variant lit per vertex by a directional
		// light, which reads every uniform checked here.
		r->material_shader->set_conditional(FwdMS::USE_VERTEX_LIGHTING, true);
		r->material_shader->set_conditional(FwdMS::LIGHT_TYPE_DIRECTIONAL, true);
		// The conditionals set above only take effect at a bind, which also makes this program the
		// current one for uniform().
		r->material_shader->bind();
	}

	void TearDown() override {
		for (bool *f : flags)
			delete f;
		// Unbinds the program and puts blending and the colour mask back before the base class
		// tears down, so that the next test does not inherit them.
		glUseProgram(0);
		glDisable(GL_BLEND);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		RasterizerGLES2RecordTest::TearDown();
	}

	// A fresh list and the blend state end of scene leaves before a list,
	// drawn into p_rt (null: the window; else a transparent target).
	void reset_for_row(RasterizerGLES2::RenderTarget *p_rt) {
		r->opaque_render_list.clear();
		glBlendEquation(GL_FUNC_ADD);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		glDisable(GL_BLEND);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		r->current_blend_mode = VisualServer::MATERIAL_BLEND_MODE_MIX;
		r->_rinfo = RasterizerGLES2::_Rinfo();
		// A target passed in is usually a local of the test, so the test itself must set
		// current_rt back to null before it returns.
		r->current_rt = p_rt;
		r->current_rt_transparent = p_rt != nullptr;
	}

	// Returns the address of a bool allocated on its own. The vector may move its pointers as it
	// grows, but the bools stay where they are, so addresses handed out earlier remain good.
	// Passing true makes the element look like a later pass of its surface.
	bool *new_flag(bool p_drawn = false) {
		flags.push_back(new bool(p_drawn));
		return flags.back();
	}

	// An element of the test's surface; p_flag shared between the elements
	// of one surface.
	FwdElement *add(bool *p_flag, uint8_t p_light_type = 3, uint8_t p_sort_flags = 0, bool p_mirror = false) {
		// The element's fields are filled in one by one here, so a test that needs something else
		// changes the returned element before it draws.
		FwdElement *e = r->opaque_render_list.add_element();
		e->depth = 0;
		e->instance = &instance;
		e->skeleton = nullptr;
		e->owner = nullptr;
		e->additive = false;
		e->geometry = &geometry;
		// The same geometry and material go into each element, which lets neighbours in the list
		// share their set-up; the counter checks rely on this.
		e->geometry_cmp = &geometry;
		e->material = &material;
		// The pass finds out through this pointer whether the surface was drawn before. Two
		// elements given the same pointer act as the first and second pass of one surface.
		e->additive_ptr = p_flag;
		e->mirror = p_mirror;
		e->light = 0xFFFF;
		e->light_type = p_light_type;
		e->sort_flags = p_sort_flags;
		return e;
	}

	// Draws the opaque list whatever the flags say, so an alpha pass is a matter of the argument
	// and not of another list. The parameter order differs from the driver's: p_alpha_pass comes
	// first here and last there. With the defaults the view is the identity and world space equals
	// camera space.
	void draw(bool p_alpha_pass = false, bool p_reverse_cull = false, bool p_fragment_light = false, const CameraMatrix &p_projection = CameraMatrix(), const Transform &p_view = Transform()) {
		r->_render_list_forward(&r->opaque_render_list, p_view, p_view.affine_inverse(), p_projection, p_reverse_cull, p_fragment_light, p_alpha_pass);
	}

	// Answers from the recorded request, not from the bound program, so it also works after a draw
	// of an empty list.
	bool cond(FwdMS::Conditionals p_which) const {
		return ForwardConditionalPeek::requested(r->material_shader, p_which);
	}

	// A float uniform (or the first p_count floats of a vector or matrix)
	// of the program current now.
	static std::vector<float> uniform(const char *p_name, int p_count) {
		GLint program = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		// A uniform that is missing from the program, or was optimised out of it, leaves -99 in
		// the result, which no expected value matches; a zero could pass for a real reading. The
		// buffer has 16 places because GL writes the entire uniform, up to a 4x4 matrix, before
		// the result is cut to p_count.
		std::vector<float> v(16, -99.0f);
		const GLint loc = glGetUniformLocation(program, p_name);
		if (loc >= 0)
			glGetUniformfv(program, loc, v.data());
		v.resize(p_count);
		return v;
	}

	// Meant for state made of a single integer, since GL writes as many values as the state has.
	// The colour mask has four and is read into an array instead. The -1 stays if GL refuses the
	// query.
	static GLint gl_int(GLenum p_what) {
		GLint v = -1;
		glGetIntegerv(p_what, &v);
		return v;
	}
};

TEST_F(GLES2ForwardTest, LightTypeCodeDrivesTheLightConditionals) {
	struct Row {
		const char *name;
		uint8_t light_type;
		bool unshaded;
		VisualServer::ScenarioDebugMode debug;
		bool dir, omni, spot, shadow, pssm, pssm4, shadeless;
	};
	// Together the rows spell out the type code: 0, 1, 2 and 3 in the low bits are directional,
	// omni, spot and none; 8 adds the shadow, 16 the splits and 32 the four-split form. So 0 | 8 |
	// 16 = 24 asks for a directional light with a two-split shadow. An unshaded material or the
	// shadeless debug mode overrides the code and leaves SHADELESS alone set among these seven.
	const Row rows[] = {
		{ "directional", 0, false, VisualServer::SCENARIO_DEBUG_DISABLED, true, false, false, false, false, false, false },
		{ "omni (bit 64 ignored)", 1 | 64, false, VisualServer::SCENARIO_DEBUG_DISABLED, false, true, false, false, false, false, false },
		{ "spot with shadow", 2 | 8 | 64, false, VisualServer::SCENARIO_DEBUG_DISABLED, false, false, true, true, false, false, false },
		{ "no light", 3, false, VisualServer::SCENARIO_DEBUG_DISABLED, false, false, false, false, false, false, false },
		{ "directional, two splits", 0 | 8 | 16, false, VisualServer::SCENARIO_DEBUG_DISABLED, true, false, false, true, true, false, false },
		{ "directional, four splits", 0 | 8 | 16 | 32, false, VisualServer::SCENARIO_DEBUG_DISABLED, true, false, false, true, true, true, false },
		{ "unshaded material", 0 | 8 | 16, true, VisualServer::SCENARIO_DEBUG_DISABLED, false, false, false, false, false, false, true },
		{ "shadeless debug", 1 | 8, false, VisualServer::SCENARIO_DEBUG_SHADELESS, false, false, false, false, false, false, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		r->opaque_render_list.clear();
		// Written in each row, not just where it is true, because the material is shared and would
		// carry the flag into the next row.
		material.flags[VisualServer::MATERIAL_FLAG_UNSHADED] = row.unshaded;
		r->current_debug = row.debug;
		add(new_flag(), row.light_type);
		draw();
		EXPECT_EQ(cond(FwdMS::LIGHT_TYPE_DIRECTIONAL), row.dir);
		EXPECT_EQ(cond(FwdMS::LIGHT_TYPE_OMNI), row.omni);
		EXPECT_EQ(cond(FwdMS::LIGHT_TYPE_SPOT), row.spot);
		EXPECT_EQ(cond(FwdMS::LIGHT_USE_SHADOW), row.shadow);
		EXPECT_EQ(cond(FwdMS::LIGHT_USE_PSSM), row.pssm);
		EXPECT_EQ(cond(FwdMS::LIGHT_USE_PSSM4), row.pssm4);
		EXPECT_EQ(cond(FwdMS::SHADELESS), row.shadeless);
	}
	r->current_debug = VisualServer::SCENARIO_DEBUG_DISABLED;
}

TEST_F(GLES2ForwardTest, LightingModeFollowsThePassKind) {
	struct Row {
		const char *name;
		bool shadow_pass;
		bool fragment_light;
		bool vertex_lighting, fragment_lighting;
	};
	const Row rows[] = {
		{ "vertex lighting", false, false, true, false },
		{ "fragment lighting", false, true, false, true },
		{ "shadow pass", true, true, false, false },
	};
	// Only the address counts in this test: a non-null r->shadow is what makes the pass a shadow
	// pass, which then takes neither lighting mode even when fragment lighting is asked for.
	RasterizerGLES2::LightInstance light;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		r->shadow = row.shadow_pass ? &light : nullptr;
		// Set beforehand, so that finding it false afterwards shows that the set-up cleared it.
		r->material_shader->set_conditional(FwdMS::USE_SKELETON, true);
		// An empty list: only the set-up before the loop runs.
		r->opaque_render_list.clear();
		draw(false, false, row.fragment_light);
		EXPECT_EQ(cond(FwdMS::USE_VERTEX_LIGHTING), row.vertex_lighting);
		EXPECT_EQ(cond(FwdMS::USE_FRAGMENT_LIGHTING), row.fragment_lighting);
		EXPECT_FALSE(cond(FwdMS::USE_SKELETON));
		EXPECT_EQ(gl_int(GL_BLEND), GL_FALSE);
	}
	// The driver must not keep a pointer to the local light beyond this test.
	r->shadow = nullptr;
}

TEST_F(GLES2ForwardTest, ShadowPassClearsLightConditionalsAndDrawsEveryElementAsAFirstPass) {
	RasterizerGLES2::LightInstance light;
	const FwdMS::Conditionals cleared[] = {
		FwdMS::LIGHT_TYPE_DIRECTIONAL, FwdMS::LIGHT_TYPE_OMNI, FwdMS::LIGHT_TYPE_SPOT, FwdMS::LIGHT_USE_SHADOW,
		FwdMS::LIGHT_USE_PSSM, FwdMS::LIGHT_USE_PSSM4, FwdMS::SHADELESS, FwdMS::ENABLE_AMBIENT_OCTREE, FwdMS::ENABLE_AMBIENT_LIGHTMAP
	};
	// All of these start as true, so a false afterwards can only come from the draw.
	for (FwdMS::Conditionals c : cleared)
		r->material_shader->set_conditional(c, true);
	r->shadow = &light;
	bool *drawn = new_flag(true); // a later pass in a scene
	// 0x7F has the shadow bit and both split bits set (8, 16 and 32). In a normal pass these would
	// switch conditionals on; in a shadow pass none may get through.
	add(drawn, 0x7F);
	add(drawn, 0x7F);
	draw();
	r->shadow = nullptr;
	for (FwdMS::Conditionals c : cleared) {
		SCOPED_TRACE(int(c));
		EXPECT_FALSE(cond(c));
	}
	// The flag was true from the start, which in a scene pass would mean additive blending.
	// Blending off and the mode still MIX show that the shadow pass does not treat the elements as
	// later passes.
	EXPECT_EQ(gl_int(GL_BLEND), GL_FALSE);
	EXPECT_TRUE(*drawn);
	EXPECT_EQ(r->current_blend_mode, VisualServer::MATERIAL_BLEND_MODE_MIX);
}

TEST_F(GLES2ForwardTest, LaterPassesOfASurfaceAddTheirLight) {
	struct Row {
		const char *name;
		bool alpha_pass;
		bool transparent_rt;
		GLint src_rgb, dst_rgb;
		GLboolean alpha_written;
	};
	// The alpha pass scales the added light by the source alpha, while the opaque pass adds it in
	// full. Alpha is written only for a transparent target in these rows.
	const Row rows[] = {
		{ "opaque pass", false, false, GL_ONE, GL_ONE, GL_FALSE },
		{ "alpha pass", true, false, GL_SRC_ALPHA, GL_ONE, GL_FALSE },
		{ "opaque pass, transparent target", false, true, GL_ONE, GL_ONE, GL_TRUE },
	};
	RasterizerGLES2::RenderTarget rt;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		reset_for_row(row.transparent_rt ? &rt : nullptr);
		// Both elements share one flag. The first finds it false, draws unblended in the opaque
		// pass and sets it; the second finds it true and switches to additive blending. The state
		// read after the draw is therefore the second element's.
		bool *drawn = new_flag();
		add(drawn);
		add(drawn);
		draw(row.alpha_pass);
		EXPECT_TRUE(*drawn);
		EXPECT_EQ(gl_int(GL_BLEND), GL_TRUE);
		EXPECT_EQ(gl_int(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
		EXPECT_EQ(gl_int(GL_BLEND_SRC_RGB), row.src_rgb);
		EXPECT_EQ(gl_int(GL_BLEND_DST_RGB), row.dst_rgb);
		// The value 9 is neither GL_TRUE nor GL_FALSE, so a query that wrote nothing cannot pass
		// for a result.
		GLboolean mask[4] = { 9, 9, 9, 9 };
		glGetBooleanv(GL_COLOR_WRITEMASK, mask);
		EXPECT_EQ(mask[3], row.alpha_written);
		EXPECT_EQ(r->current_blend_mode, VisualServer::MATERIAL_BLEND_MODE_ADD);
		// The second (last) element adds no ambient light or emission.
		EXPECT_EQ(uniform("const_light_mult", 1), std::vector<float>({ 0.0f }));
		// One material, one geometry, one program-wide upload for the run.
		EXPECT_EQ(r->_rinfo.mat_change_count, 1);
		// Two elements were drawn but the second reused the set-up of the first: two objects, one
		// surface, one material change.
		EXPECT_EQ(r->_rinfo.surface_count, 1);
		EXPECT_EQ(r->_rinfo.shader_change_count, 1);
		EXPECT_EQ(r->_rinfo.object_count, 2);
	}
	// The target is a local of this test, so the driver lets go of it here.
	r->current_rt = nullptr;
	r->current_rt_transparent = false;
}

TEST_F(GLES2ForwardTest, FirstPassOfTheOpaqueListIsNotBlended) {
	add(new_flag());
	draw();
	EXPECT_EQ(gl_int(GL_BLEND), GL_FALSE);
	GLboolean mask[4] = { 9, 9, 9, 9 };
	glGetBooleanv(GL_COLOR_WRITEMASK, mask);
	EXPECT_EQ(mask[3], GL_TRUE);
	// A factor of 1 keeps ambient light and emission in the first pass; the later pass above has
	// 0, so they are not added twice.
	EXPECT_EQ(uniform("const_light_mult", 1), std::vector<float>({ 1.0f }));
}

TEST_F(GLES2ForwardTest, AlphaPassBlendsByTheMaterialsMode) {
	struct Row {
		const char *name;
		VisualServer::MaterialBlendMode mode;
		bool transparent_rt;
		GLint equation, src_rgb, dst_rgb, src_alpha, dst_alpha;
	};
	// Colour and alpha factors are listed apart because a transparent target treats them
	// differently in mix. With a source alpha of 0.5 over an empty target, a factor of GL_ONE
	// stores 0.5, while GL_SRC_ALPHA would store 0.5 × 0.5 = 0.25 and make the result too
	// transparent.
	const Row rows[] = {
		{ "mix", VisualServer::MATERIAL_BLEND_MODE_MIX, false, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA },
		{ "mix, transparent target", VisualServer::MATERIAL_BLEND_MODE_MIX, true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA },
		{ "add", VisualServer::MATERIAL_BLEND_MODE_ADD, false, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE },
		{ "sub", VisualServer::MATERIAL_BLEND_MODE_SUB, false, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE },
		{ "mul blends as mix", VisualServer::MATERIAL_BLEND_MODE_MUL, false, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA },
		{ "mul, transparent target", VisualServer::MATERIAL_BLEND_MODE_MUL, true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA },
		// Premultiplied alpha sets nothing: the previous (sub) factors stay.
		{ "premultiplied alpha", VisualServer::MATERIAL_BLEND_MODE_PREMULT_ALPHA, false, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE },
	};
	RasterizerGLES2::RenderTarget rt;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		reset_for_row(row.transparent_rt ? &rt : nullptr);
		// Start from another mode, so that every row programs its own.
		glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE);
		// The cached mode has to change along with the GL factors. With a stale MIX here, a mix
		// row could pass without the draw having set anything, and the premultiplied row would no
		// longer describe the factors it inherits.
		r->current_blend_mode = VisualServer::MATERIAL_BLEND_MODE_SUB;
		material.blend_mode = row.mode;
		add(new_flag());
		draw(true);
		EXPECT_EQ(gl_int(GL_BLEND), GL_TRUE);
		EXPECT_EQ(gl_int(GL_BLEND_EQUATION_RGB), row.equation);
		EXPECT_EQ(gl_int(GL_BLEND_SRC_RGB), row.src_rgb);
		EXPECT_EQ(gl_int(GL_BLEND_DST_RGB), row.dst_rgb);
		EXPECT_EQ(gl_int(GL_BLEND_SRC_ALPHA), row.src_alpha);
		EXPECT_EQ(gl_int(GL_BLEND_DST_ALPHA), row.dst_alpha);
		// The cached mode follows the material even where the factors were left alone, as in the
		// premultiplied row.
		EXPECT_EQ(r->current_blend_mode, row.mode);
		GLboolean mask[4] = { 9, 9, 9, 9 };
		glGetBooleanv(GL_COLOR_WRITEMASK, mask);
		EXPECT_EQ(mask[3], row.transparent_rt ? GL_TRUE : GL_FALSE);
	}
	r->current_rt = nullptr;
	r->current_rt_transparent = false;
}

TEST_F(GLES2ForwardTest, MirrorAndReverseCullChooseTheCulledFace) {
	struct Row {
		bool mirror, reverse;
		GLint face;
		float normal_mult;
	};
	// The front face is culled when exactly one of mirror and reverse is set; two together cancel
	// out. The normal's sign follows the mirror alone, so the last row culls the back face and
	// still has -1.
	const Row rows[] = {
		{ false, false, GL_BACK, 1.0f },
		{ true, false, GL_FRONT, -1.0f },
		{ false, true, GL_FRONT, 1.0f },
		{ true, true, GL_BACK, -1.0f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "mirror " << row.mirror << " reverse " << row.reverse);
		// Start from the other face, so that every row must change it.
		const bool other = row.face == GL_BACK;
		glCullFace(other ? GL_FRONT : GL_BACK);
		// The driver remembers the culled face in this field. It is set together with GL, since a
		// mismatch could make the pass believe the right face is already chosen.
		r->cull_front = other;
		r->opaque_render_list.clear();
		// Lit (by no light in particular), so that the program reads normals.
		add(new_flag(), 0, 0, row.mirror);
		draw(false, row.reverse);
		EXPECT_EQ(gl_int(GL_CULL_FACE_MODE), row.face);
		EXPECT_EQ(r->cull_front, row.face == GL_FRONT);
		EXPECT_EQ(uniform("normal_mult", 1), std::vector<float>({ row.normal_mult }));
	}
}

TEST_F(GLES2ForwardTest, FlippedRenderTargetTurnsTheWindingOnlyDuringTheCall) {
	RasterizerGLES2::RenderTarget rt;
	r->current_rt = &rt;
	r->current_rt_vflip = true;
	add(new_flag());
	draw();
	// Read after the call returned, so GL_CW is the winding the rest of the frame goes on with,
	// not the one used while drawing to the flipped target.
	EXPECT_EQ(gl_int(GL_FRONT_FACE), GL_CW);
	r->current_rt = nullptr;
	r->current_rt_vflip = false;
}

TEST_F(GLES2ForwardTest, AmbientLightIsTheEnvironmentsColourTimesEnergyOnTheFirstPass) {
	struct Row {
		const char *name;
		bool env, ambient_on, srgb, additive;
		std::vector<float> expected;
	};
	const Color base(0.5f, 0.25f, 1.0f);
	// In the sRGB row the colour is made linear first and multiplied by the energy afterwards; the
	// other order would give different numbers.
	const Color lin = base.to_linear();
	const std::vector<float> none = { 0, 0, 0 };
	// With an energy of 2 the base colour (0.5, 0.25, 1) becomes (1, 0.5, 2); the result is not
	// clamped to 1. A later pass gets zero, or the ambient light would be added once for each
	// light.
	const Row rows[] = {
		{ "no environment", false, false, false, false, none },
		{ "ambient light off", true, false, false, false, none },
		{ "first pass", true, true, false, false, { 1.0f, 0.5f, 2.0f } },
		{ "first pass, sRGB", true, true, true, false, { lin.r * 2.0f, lin.g * 2.0f, lin.b * 2.0f } },
		{ "later pass", true, true, false, true, none },
	};
	// Built directly, without a RID: the pass reads the environment through r->current_env, so a
	// local is enough as long as the pointer is cleared at the end.
	RasterizerGLES2::Environment env;
	env.fx_param[VisualServer::ENV_FX_PARAM_AMBIENT_LIGHT_COLOR] = base;
	env.fx_param[VisualServer::ENV_FX_PARAM_AMBIENT_LIGHT_ENERGY] = 2.0f;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		env.fx_enabled[VisualServer::ENV_FX_AMBIENT_LIGHT] = row.ambient_on;
		env.fx_enabled[VisualServer::ENV_FX_SRGB] = row.srgb;
		r->current_env = row.env ? &env : nullptr;
		r->opaque_render_list.clear();
		add(new_flag(row.additive));
		draw();
		// Compared exactly, which works because doubling a float loses no precision.
		EXPECT_EQ(uniform("ambient_light", 3), row.expected);
	}
	r->current_env = nullptr;
}

TEST_F(GLES2ForwardTest, OnlyTheFirstPassWritesGlow) {
	struct Row {
		const char *name;
		bool glow_on, alpha_pass, additive;
		bool expected; // USE_GLOW after the call, starting from true
	};
	// The pass touches the conditional only if glow is on and the pass is opaque. The last two
	// rows use a later-pass element, which would switch USE_GLOW off if those two conditions were
	// not checked.
	const Row rows[] = {
		{ "first pass", true, false, false, true },
		{ "later pass", true, false, true, false },
		{ "glow off: untouched", false, false, true, true },
		{ "alpha pass: untouched", true, true, true, true },
	};
	RasterizerGLES2::Environment env;
	r->current_env = &env;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		env.fx_enabled[VisualServer::ENV_FX_GLOW] = row.glow_on;
		// Set again in each row, because an earlier row may have cleared it and the untouched rows
		// need it to start as true.
		r->material_shader->set_conditional(FwdMS::USE_GLOW, true);
		r->opaque_render_list.clear();
		add(new_flag(row.additive));
		draw(row.alpha_pass);
		EXPECT_EQ(cond(FwdMS::USE_GLOW), row.expected);
	}
	r->current_env = nullptr;
}

TEST_F(GLES2ForwardTest, MultiMeshElementsSelectAttributeInstancing) {
	struct Row {
		uint8_t sort_flags;
		bool attribute;
	};
	// Bit 2 of the sort flags decides: 2 and 3 have it, 0 and 1 do not. The row with 3 shows that
	// the bit is tested by itself and not by comparing the whole value.
	const Row rows[] = { { 2, true }, { 0, false }, { 1, false }, { 3, true } };
	// The expected results hold only for a driver using attribute instancing, so another
	// configuration stops here instead of failing row by row.
	ASSERT_TRUE(r->use_attribute_instancing);
	ASSERT_FALSE(r->use_texture_instancing);
	for (const Row &row : rows) {
		SCOPED_TRACE(int(row.sort_flags));
		r->opaque_render_list.clear();
		add(new_flag(), 3, row.sort_flags);
		draw();
		EXPECT_EQ(cond(FwdMS::USE_ATTRIBUTE_INSTANCING), row.attribute);
		EXPECT_FALSE(cond(FwdMS::USE_UNIFORM_INSTANCING));
		EXPECT_FALSE(cond(FwdMS::USE_TEXTURE_INSTANCING));
	}
}

TEST_F(GLES2ForwardTest, DepthScaleAndBillboardShapeTheWorldTransform) {
	struct Row {
		const char *name;
		bool depth_scale, billboard, ortho;
		Vector3 origin;
		std::vector<float> expected; // column-major 4x4
	};
	// The camera plane through the origin faces the viewer (+z): a point at
	// z = -5 lies 5 in front of it, at signed distance -5. The orthogonal
	// projection is 4 units high (m[1][1] 0.5), so its factor is 2 at every
	// distance.
	const Row rows[] = {
		{ "plain", false, false, false, Vector3(1, 2, -5), { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, -5, 1 } },
		{ "depth scale, perspective", true, false, false, Vector3(0, 0, -5), { 10, 0, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0, 0, 0, -5, 1 } },
		{ "depth scale, orthogonal, near", true, false, true, Vector3(0, 0, -1), { 4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 0, -1, 1 } },
		{ "depth scale, orthogonal, far", true, false, true, Vector3(0, 0, -50), { 4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 0, -50, 1 } },
		// Facing back along the viewer's z axis, up the viewer's y axis,
		// the size of 2 kept.
		{ "billboard", false, true, false, Vector3(3, 0, 0), { -2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, 0, 3, 0, 0, 1 } },
	};
	// Set by hand because the pass is called directly; it has to match the identity view that
	// draw() uses by default, or the distances would be wrong.
	r->camera_plane = Plane(Vector3(0, 0, 1), 0);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// The perspective used is 90 degrees over a square, whose m[1][1] is 1, so the projection
		// adds no factor of its own and the depth scale is the bare distance.
		CameraMatrix projection;
		if (row.ortho)
			projection.set_orthogonal(-2, 2, -2, 2, 0.1f, 100.0f);
		else
			projection.set_perspective(90.0f, 1.0f, 0.1f, 100.0f);
		// Scaled by 2 and turned a quarter about z: the billboard replaces
		// the turn, the depth scale multiplies the scale.
		Transform xf;
		// Only the billboard row is turned. Its expected matrix has no trace of the quarter turn,
		// which shows that the rotation is replaced and not combined.
		xf.basis = Matrix3(Vector3(0, 0, 1), row.billboard ? Math_PI / 2 : 0.0f);
		xf.basis.scale(Vector3(2, 2, 2));
		xf.origin = row.origin;
		// The element refers to the instance by address, so changing it before add() or before
		// draw() comes to the same thing; it must be done before the draw.
		instance.transform = xf;
		instance.depth_scale = row.depth_scale;
		instance.billboard = row.billboard;
		r->opaque_render_list.clear();
		add(new_flag());
		draw(false, false, false, projection);
		const std::vector<float> got = uniform("world_transform", 16);
		for (int k = 0; k < 16; k++)
			EXPECT_NEAR(got[k], row.expected[k], 1e-5f) << "entry " << k;
	}
}

} // namespace

namespace {

TEST_F(GLES2ForwardTest, ScreenIsCopiedOnceBeforeTheFirstMaterialReadingItAndBlendingResumes) {
	// Light passes of the opaque list: the first element blends with ADD
	// (GL_ONE, GL_ONE); the next two read the screen. The copy in between
	// turns blending off and sets the MIX factors; the pass must carry on
	// blending as it was, and copy no more than once.
	RasterizerGLES2::Shader reads_screen;
	// The two fields stand in for a compiled shader: the pass learns from the material's cached
	// shader that the screen is read.
	reads_screen.valid = true;
	reads_screen.has_texscreen = true;
	RasterizerGLES2::Material screen_material;
	screen_material.shader_cache = &reads_screen;

	// Both flags are needed for a copy to happen in this pass: the frame has a material that reads
	// the screen, and no copy has been taken yet.
	r->texscreen_used = true;
	r->texscreen_copied = false;
	add(new_flag(true), 0);
	// The flags are separate but all start as true, so the three elements are light passes of
	// surfaces already drawn. The material is swapped on the returned element before the draw
	// looks at it.
	add(new_flag(true), 0)->material = &screen_material;
	add(new_flag(true), 0)->material = &screen_material;
	draw();

	EXPECT_TRUE(r->texscreen_copied);
	// These values are the ones the first element had set. Had the copy's state remained, blending
	// would be off, or the factors would be those of MIX under a cached mode of ADD.
	EXPECT_EQ(gl_int(GL_BLEND), GL_TRUE);
	EXPECT_EQ(gl_int(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
	EXPECT_EQ(gl_int(GL_BLEND_SRC_RGB), GL_ONE);
	EXPECT_EQ(gl_int(GL_BLEND_DST_RGB), GL_ONE);
	EXPECT_EQ(r->current_blend_mode, VisualServer::MATERIAL_BLEND_MODE_ADD);
	// The element after the copy is set up from scratch; the one after it
	// shares its material and geometry.
	EXPECT_EQ(r->_rinfo.mat_change_count, 2);
	// Two surfaces are counted though the three elements share one geometry: the first set-up and
	// the one repeated after the copy. The third element adds none.
	EXPECT_EQ(r->_rinfo.surface_count, 2);
	// Both flags belong to the driver and would otherwise let a later draw believe that a copy is
	// due or already made.
	r->texscreen_used = false;
	r->texscreen_copied = false;
}

} // namespace

namespace {

TEST_F(GLES2ForwardTest, AmbientSourceComesFromTheSampledOrTheBakedLight) {
	RID sampled = keep(r->sampled_light_dp_create(4, 4));
	RID lightmap = keep(r->texture_create());
	r->texture_allocate(lightmap, 1, 1, Image::FORMAT_RGBA, 0);
	RID octree = keep(r->texture_create());
	r->texture_allocate(octree, 1, 1, Image::FORMAT_RGBA, 0);
	// The raw GL names are fetched from the owners so that they can be compared with what GL
	// reports as bound.
	const GLuint sampled_tex = r->sampled_light_owner.get(sampled)->texture;
	const GLuint lightmap_tex = r->texture_owner.get(lightmap)->tex_id;
	const GLuint octree_tex = r->texture_owner.get(octree)->tex_id;

	Rasterizer::BakedLightData lightmaps;
	lightmaps.mode = VisualServer::BAKED_LIGHT_LIGHTMAPS;
	// The entry sits at id 3 and nowhere else, so the row that asks for id 4 finds no lightmap and
	// must end with no source and nothing bound.
	lightmaps.lightmaps[3] = lightmap;
	Rasterizer::BakedLightData octree_light;
	octree_light.mode = VisualServer::BAKED_LIGHT_OCTREE;
	octree_light.octree_texture = octree;
	Transform octree_xform;

	struct Row {
		const char *name;
		bool sampled;
		Rasterizer::BakedLightData *baked;
		int lightmap_id;
		bool additive;
		bool dp, lightmap, octree;
		GLuint bound; // on unit max_texture_units - 3
	};
	// The sampled light wins when both sources are present, and a baked source counts in the first
	// pass only. At most one of the three conditionals is on in a row, which fits their sharing
	// one texture unit.
	const Row rows[] = {
		{ "sampled light", true, nullptr, -1, false, true, false, false, sampled_tex },
		{ "sampled light replaces the baked one", true, &lightmaps, 3, false, true, false, false, sampled_tex },
		{ "lightmap", false, &lightmaps, 3, false, false, true, false, lightmap_tex },
		{ "lightmap id without entry", false, &lightmaps, 4, false, false, false, false, 0 },
		{ "octree", false, &octree_light, -1, false, false, false, true, octree_tex },
		{ "baked light ignored in a later pass", false, &lightmaps, 3, true, false, false, false, 0 },
	};
	const int unit = r->max_texture_units - 3;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		glActiveTexture(GL_TEXTURE0 + unit);
		// Unbinding first keeps a texture left by the previous row from passing as this row's
		// result; the rows expecting 0 depend on it.
		glBindTexture(GL_TEXTURE_2D, 0);
		glActiveTexture(GL_TEXTURE0);
		instance.sampled_light = row.sampled ? sampled : RID();
		instance.baked_light = row.baked;
		// Set in all rows for simplicity of the table, though only an octree needs the transform;
		// the pointer must be valid when that row is drawn.
		instance.baked_light_octree_xform = &octree_xform;
		instance.baked_lightmap_id = row.lightmap_id;
		reset_for_row(nullptr);
		add(new_flag(row.additive));
		draw();
		EXPECT_EQ(cond(FwdMS::ENABLE_AMBIENT_DP_SAMPLER), row.dp);
		EXPECT_EQ(cond(FwdMS::ENABLE_AMBIENT_LIGHTMAP), row.lightmap);
		EXPECT_EQ(cond(FwdMS::ENABLE_AMBIENT_OCTREE), row.octree);
		glActiveTexture(GL_TEXTURE0 + unit);
		EXPECT_EQ(GLuint(gl_int(GL_TEXTURE_BINDING_2D)), row.bound);
		glActiveTexture(GL_TEXTURE0);
	}
	// The instance points at locals of this test, so the references are dropped before those go
	// out of scope.
	instance.sampled_light = RID();
	instance.baked_light = nullptr;
	instance.baked_light_octree_xform = nullptr;
	instance.baked_lightmap_id = -1;
}

} // namespace
