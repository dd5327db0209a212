/*************************************************************************/
/*  test_gles2_lighting_setup.cpp                                        */
/*************************************************************************/
// Loading a light into the 3D material program: the six per-light rows in
// view space for each light type, sRGB conversion of the colours, the shadow
// uniforms of a light holding a shadow map, and the calls that must send
// nothing. Values are read back from the bound program variant.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"
#include "rasterizer_gles2_test_util.h"
#include "support/test_env.h"

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;
typedef VisualServer VS;
typedef MaterialShaderGLES2 MS;

// The tests share one path: add_light puts a light in slot 0 of the scene, bind_variant selects
// and binds a program, r->_setup_light(0) sends the values, and uniform reads them back from GL.
// Uniforms belong to the program that is bound, so preset values, the call under test and the
// reading must all come after bind_variant.
class GLES2LightingSetupTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	// Custom code id of the specular material, made by the first bind_variant of a test; 0 means
	// not made yet.
	uint32_t custom_code = 0;

	void TearDown() override {
		if (r) {
			// The program lets go of the custom code before free_made releases the shader that
			// owns it. The environment, the shadow light and the scene's light slots are plain
			// pointers to objects about to be freed, so they are cleared or hidden first as well.
			r->material_shader->unbind();
			r->material_shader->set_custom_shader(0);
			r->shadow_clear_near();
			r->current_env = nullptr;
			r->shadow = nullptr;
			r->light_instance_count = 0;
			OutputCapture quiet; // the custom code slot reports its release
			free_made(true);
		}
		varlo_test::RasterizerGLES2RecordTest::TearDown();
	}

	/// A light of p_type placed at p_origin looking down its -Z, entered as
	/// light 0 of the scene.
	RasterizerGLES2::LightInstance *add_light(VS::LightType p_type, const Vector3 &p_origin) {
		RID light = keep(r->light_create(p_type));
		RID instance = keep(r->light_instance_create(light));
		r->light_instance_set_transform(instance, Transform(Matrix3(), p_origin));
		// The values differ from one another and from the defaults where a row is compared, so
		// that two swapped entries would show.
		r->light_set_var(light, VS::LIGHT_PARAM_ENERGY, 2.0f);
		r->light_set_var(light, VS::LIGHT_PARAM_RADIUS, 8.0f);
		r->light_set_var(light, VS::LIGHT_PARAM_ATTENUATION, 1.5f);
		r->light_set_var(light, VS::LIGHT_PARAM_SPOT_ANGLE, 60.0f);
		r->light_set_var(light, VS::LIGHT_PARAM_SPOT_ATTENUATION, 3.0f);
		r->light_set_color(light, VS::LIGHT_COLOR_DIFFUSE, Color(0.5f, 0.25f, 1.0f));
		r->light_set_color(light, VS::LIGHT_COLOR_SPECULAR, Color(0.75f, 1.0f, 0.0f));
		RasterizerGLES2::LightInstance *li = r->light_instance_owner.get(instance);
		// Fills the scene's list directly. A second call in the same test replaces slot 0, and the
		// earlier light stays alive until TearDown.
		r->light_instances[0] = li;
		r->light_instance_count = 1;
		return li;
	}

	/// The custom code of a material that reflects light: without it the
	/// program has no use for the specular colour and drops its uniform.
	uint32_t specular_code() {
		RID shader = keep(r->shader_create(VS::SHADER_MATERIAL));
		r->shader_set_code(shader, "", "SPECULAR = vec3(1.0, 1.0, 1.0);", "", 0, 0, 0);
		RasterizerGLES2::Shader *sh = r->shader_owner.get(shader);
		// Run here directly because custom_code_id is read right after it.
		r->_update_shader(sh);
		EXPECT_TRUE(sh->valid);
		return sh->custom_code_id;
	}

	/// Binds the material program, with a specular material, with the given
	/// conditionals on (and every other light conditional off).
	void bind_variant(const std::vector<MS::Conditionals> &p_on) {
		if (!custom_code)
			custom_code = specular_code();
		r->material_shader->set_custom_shader(custom_code);
		// Conditionals stay set on the shader object from one call to the next. Each one that a
		// test turns on has to be in this list, or it would leak into the variant of the following
		// row.
		const MS::Conditionals all[] = { MS::LIGHT_TYPE_DIRECTIONAL, MS::LIGHT_TYPE_OMNI, MS::LIGHT_TYPE_SPOT, MS::USE_FRAGMENT_LIGHTING, MS::USE_VERTEX_LIGHTING, MS::LIGHT_USE_SHADOW, MS::LIGHT_USE_PSSM, MS::LIGHT_USE_PSSM4, MS::USE_SHADOW_PCF, MS::USE_SHADOW_ESM };
		for (MS::Conditionals c : all)
			r->material_shader->set_conditional(c, false);
		for (MS::Conditionals c : p_on)
			r->material_shader->set_conditional(c, true);
		// Binding is where a variant's build errors would be reported; the text is printed to show
		// which one failed.
		OutputCapture capture;
		r->material_shader->bind();
		ASSERT_EQ(0u, capture.errors().size()) << capture.text();
	}

	/// The first p_count floats of a uniform of the bound variant.
	std::vector<float> uniform(MS::Uniforms p_uniform, int p_count) {
		GLint program = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		// The location is -1 when the GLSL compiler dropped a uniform that the variant does not
		// use.
		const int location = r->material_shader->get_uniform(p_uniform);
		EXPECT_NE(-1, location) << MS::get_uniform_name(p_uniform) << " is not in the variant";
		// Sixteen floats hold a whole mat4. GL writes the complete uniform whatever p_count is, so
		// the array must not shrink to p_count.
		float values[16] = {};
		// Asking GL for location -1 would raise a GL error and upset the later error checks; the
		// result is zeros instead.
		if (location != -1)
			glGetUniformfv(program, location, values);
		return std::vector<float>(values, values + p_count);
	}

	// Flattens matrix[i][j] with j running fastest, the order in which GL returns a mat4, so
	// matrix[i] is taken as column i.
	static std::vector<float> matrix_floats(const CameraMatrix &p_m) {
		std::vector<float> out;
		for (int i = 0; i < 4; i++)
			for (int j = 0; j < 4; j++)
				out.push_back(p_m.matrix[i][j]);
		return out;
	}

	// Sixteen different entries, so a transposed or shifted upload is noticed: base 100 gives 100
	// to 115. Base -1 gives -1 to 14, which overlaps none of the light's matrices and marks a
	// uniform that was not sent.
	static CameraMatrix numbered_matrix(float p_base) {
		CameraMatrix m;
		for (int i = 0; i < 4; i++)
			for (int j = 0; j < 4; j++)
				m.matrix[i][j] = p_base + float(i * 4 + j);
		return m;
	}
};

// The camera turned a quarter about Y (exact entries) and moved: world X
// becomes view -Z, world Z becomes view X.
Transform lighting_setup_camera_inverse() {
	// A point (x, y, z) becomes (z + 1, y + 2, 3 - x). With entries of 0, 1 and -1 the results
	// have no rounding and can be compared with ==.
	return Transform(Matrix3(0, 0, 1, 0, 1, 0, -1, 0, 0), Vector3(1, 2, 3));
}

// A directional light has no position and an omni light no direction; those rows are expected as
// zeros.
TEST_F(GLES2LightingSetupTest, SixRowsInViewSpaceForEachLightType) {
	struct Row {
		const char *name;
		VS::LightType type;
		std::vector<float> pos;
		std::vector<float> direction;
	};
	// Light at (4, 5, 6) facing world -Z: view position (6+1, 5+2, -4+3),
	// view direction (-1, 0, 0).
	const Row rows[] = {
		{ "directional", VS::LIGHT_DIRECTIONAL, { 0, 0, 0 }, { -1, 0, 0 } },
		{ "omni", VS::LIGHT_OMNI, { 7, 7, -1 }, { 0, 0, 0 } },
		{ "spot", VS::LIGHT_SPOT, { 7, 7, -1 }, { -1, 0, 0 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		add_light(row.type, Vector3(4, 5, 6));
		r->camera_transform_inverse = lighting_setup_camera_inverse();
		// The spot variant reads all six rows, whatever the light's type.
		bind_variant({ MS::LIGHT_TYPE_SPOT, MS::USE_FRAGMENT_LIGHTING });
		// Rows a type leaves out must be sent as zero, not kept.
		for (MS::Uniforms u : { MS::LIGHT_POS, MS::LIGHT_DIRECTION })
			glUniform3f(r->material_shader->get_uniform(u), 9, 9, 9);

		// Writes to the variant bound above, over the preset nines.
		r->_setup_light(0);

		EXPECT_EQ(row.pos, uniform(MS::LIGHT_POS, 3));
		EXPECT_EQ(row.direction, uniform(MS::LIGHT_DIRECTION, 3));
		// One row made of energy, radius and attenuation, in that order.
		EXPECT_EQ((std::vector<float>{ 2.0f, 8.0f, 1.5f }), uniform(MS::LIGHT_ATTENUATION, 3));
		// cos 60 degrees, the spot exponent, 0.
		EXPECT_EQ((std::vector<float>{ 0.5f, 3.0f, 0.0f }), uniform(MS::LIGHT_SPOT_ATTENUATION, 3));
		// No sRGB conversion applies here, so both colours arrive as they were set, without their
		// alpha.
		EXPECT_EQ((std::vector<float>{ 0.5f, 0.25f, 1.0f }), uniform(MS::LIGHT_DIFFUSE, 3));
		EXPECT_EQ((std::vector<float>{ 0.75f, 1.0f, 0.0f }), uniform(MS::LIGHT_SPECULAR, 3));
		EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
	}
}

TEST_F(GLES2LightingSetupTest, DirectionFollowsCameraRotationOnlyAndSpotAngleGivesCosine) {
	struct Row {
		const char *name;
		// Translation of the inverse camera transform, added after the rotation; it is not the
		// camera's place in the world.
		Vector3 camera_origin;
		float spot_angle;
		std::vector<float> pos;
		float cutoff;
		float tolerance;
	};
	// The light at (4, 5, 6) turns into (6, 5, -4) and the origin is added: with (-10, 20, 30)
	// that is (-4, 25, 26). The direction gets the rotation alone and is the same in both rows.
	// The cosine of 90 degrees is not exactly 0 in floating point, hence the tolerance; that of 0
	// degrees is exactly 1.
	const Row rows[] = {
		{ "camera at origin, 90 degrees", Vector3(0, 0, 0), 90.0f, { 6, 5, -4 }, 0.0f, 1e-7f },
		{ "camera moved, 0 degrees", Vector3(-10, 20, 30), 0.0f, { -4, 25, 26 }, 1.0f, 0.0f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RasterizerGLES2::LightInstance *li = add_light(VS::LIGHT_SPOT, Vector3(4, 5, 6));
		// Replaces the 60 degrees set by add_light.
		li->base->vars[VS::LIGHT_PARAM_SPOT_ANGLE] = row.spot_angle;
		r->camera_transform_inverse = Transform(Matrix3(0, 0, 1, 0, 1, 0, -1, 0, 0), row.camera_origin);
		bind_variant({ MS::LIGHT_TYPE_SPOT, MS::USE_FRAGMENT_LIGHTING });
		r->_setup_light(0);
		EXPECT_EQ(row.pos, uniform(MS::LIGHT_POS, 3));
		EXPECT_EQ((std::vector<float>{ -1, 0, 0 }), uniform(MS::LIGHT_DIRECTION, 3));
		EXPECT_NEAR(row.cutoff, uniform(MS::LIGHT_SPOT_ATTENUATION, 1)[0], row.tolerance);
	}
}

TEST_F(GLES2LightingSetupTest, ColoursAreLinearisedOnlyUnderAnSrgbEnvironment) {
	struct Row {
		const char *name;
		int env; // 0 none, 1 without sRGB, 2 with sRGB
		std::vector<float> diffuse;
		std::vector<float> specular;
	};
	// sRGB 0.5, 0.25, 0.75 are linear 0.21404114, 0.05087609, 0.52252155.
	const Row rows[] = {
		{ "no environment", 0, { 0.5f, 0.25f, 1.0f }, { 0.75f, 1.0f, 0.0f } },
		{ "environment without sRGB", 1, { 0.5f, 0.25f, 1.0f }, { 0.75f, 1.0f, 0.0f } },
		{ "environment with sRGB", 2, { 0.21404114f, 0.05087609f, 1.0f }, { 0.52252155f, 1.0f, 0.0f } },
	};
	RID environment = keep(r->environment_create());
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// One environment serves the three rows, so the effect is switched on or off again in
		// each, even where the environment is not used.
		r->environment_set_enable_fx(environment, VS::ENV_FX_SRGB, row.env == 2);
		r->current_env = row.env ? r->environment_owner.get(environment) : nullptr;
		add_light(VS::LIGHT_OMNI, Vector3());
		// The omni light is loaded into the spot variant, which holds both colour uniforms.
		// Channels of 0 and 1 are the same in sRGB and linear, so only the values between them
		// tell whether a conversion took place.
		bind_variant({ MS::LIGHT_TYPE_SPOT, MS::USE_FRAGMENT_LIGHTING });
		r->_setup_light(0);
		const std::vector<float> diffuse = uniform(MS::LIGHT_DIFFUSE, 3);
		const std::vector<float> specular = uniform(MS::LIGHT_SPECULAR, 3);
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(row.diffuse[i], diffuse[i], 1e-7f) << i;
			EXPECT_NEAR(row.specular[i], specular[i], 1e-7f) << i;
		}
	}
}

// Two things vary apart from each other: the light's mode and the driver's filter decide what is
// sent, while the bound variant decides which uniforms exist to be checked.
TEST_F(GLES2LightingSetupTest, ShadowedLightSendsItsMapMatricesSplitsAndFilterValues) {
	struct Row {
		const char *name;
		VS::LightDirectionalShadowMode mode;
		Rasterizer::ShadowFilterTechnique filter;
		// One matrix for each split: 1 without splits, otherwise 2 or 4. The rest must keep their
		// preset values.
		int matrices_sent; // of SHADOW_MATRIX .. SHADOW_MATRIX4
		bool split_sent;
		bool esm_sent;
	};
	const Row rows[] = {
		{ "orthogonal, ESM", VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, Rasterizer::SHADOW_FILTER_ESM, 1, false, true },
		{ "perspective, PCF5", VS::LIGHT_DIRECTIONAL_SHADOW_PERSPECTIVE, Rasterizer::SHADOW_FILTER_PCF5, 1, false, false },
		{ "2 splits, ESM", VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, Rasterizer::SHADOW_FILTER_ESM, 2, true, true },
		{ "4 splits, PCF13", VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, Rasterizer::SHADOW_FILTER_PCF13, 4, true, false },
		{ "4 splits, ESM", VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, Rasterizer::SHADOW_FILTER_ESM, 4, true, true },
	};
	const MS::Uniforms matrices[4] = { MS::SHADOW_MATRIX, MS::SHADOW_MATRIX2, MS::SHADOW_MATRIX3, MS::SHADOW_MATRIX4 };
	// The shadow map goes to the last texture unit.
	const int unit = r->max_texture_units - 1;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RasterizerGLES2::LightInstance *li = add_light(VS::LIGHT_DIRECTIONAL, Vector3());
		li->base->directional_shadow_mode = row.mode;
		li->base->vars[VS::LIGHT_PARAM_SHADOW_ESM_MULTIPLIER] = 60.0f;
		li->base->vars[VS::LIGHT_PARAM_SHADOW_DARKENING] = 0.25f;
		for (int i = 0; i < 4; i++) {
			li->shadow_projection[i] = numbered_matrix(100.0f * (i + 1));
			// Gives 0.5, 1.5, 2.5 and 3.5. The uniform has three components, so the fourth split
			// is not sent.
			li->shadow_split[i] = 0.5f + i;
		}
		r->_shadow_make_maps(); // as the first shadowed light does
		RasterizerGLES2::ShadowBuffer &sb = r->near_shadow_buffers[2]; // 256 texels
		// The loan is made by hand at both ends, which lets the test choose the map and so the
		// expected texel size.
		li->near_shadow_buffer = &sb;
		sb.owner = li;
		r->shadow_filter = row.filter;

		// Every shadow uniform is present in one of the two variants; the
		// filter uniform of the other kind is preset to tell sent from kept.
		for (MS::Conditionals filter_variant : { MS::USE_SHADOW_PCF, MS::USE_SHADOW_ESM }) {
			// Both split conditionals are on even for lights without splits, so that all four
			// matrix uniforms exist and the unsent ones can be examined.
			bind_variant({ MS::LIGHT_TYPE_DIRECTIONAL, MS::USE_FRAGMENT_LIGHTING, MS::LIGHT_USE_SHADOW, MS::LIGHT_USE_PSSM, MS::LIGHT_USE_PSSM4, filter_variant });
			for (MS::Uniforms m : matrices)
				r->material_shader->set_uniform(m, numbered_matrix(-1.0f));
			glUniform3f(r->material_shader->get_uniform(MS::LIGHT_PSSM_SPLIT), -1, -1, -1);
			if (filter_variant == MS::USE_SHADOW_ESM)
				glUniform1f(r->material_shader->get_uniform(MS::ESM_MULTIPLIER), -1);
			// Moves away from the last unit, so that finding it active afterwards proves that the
			// call selected it.
			glActiveTexture(GL_TEXTURE0);

			r->_setup_light(0);

			for (int i = 0; i < 4; i++)
				EXPECT_EQ(matrix_floats(i < row.matrices_sent ? li->shadow_projection[i] : numbered_matrix(-1.0f)), uniform(matrices[i], 16)) << i;
			EXPECT_EQ(row.split_sent ? (std::vector<float>{ 0.5f, 1.5f, 2.5f }) : (std::vector<float>{ -1, -1, -1 }), uniform(MS::LIGHT_PSSM_SPLIT, 3));
			EXPECT_EQ(0.25f, uniform(MS::SHADOW_DARKENING, 1)[0]);
			if (filter_variant == MS::USE_SHADOW_ESM) {
				// The multiplier follows the driver's filter, not the variant: under PCF it keeps
				// the preset -1 although this program has the uniform.
				EXPECT_EQ(row.esm_sent ? 60.0f : -1.0f, uniform(MS::ESM_MULTIPLIER, 1)[0]);
			} else {
				// Sent in each row, those with the ESM filter included: one texel of the 256 map
				// in both directions.
				EXPECT_EQ((std::vector<float>{ 1.0f / 256, 1.0f / 256 }), uniform(MS::SHADOW_TEXEL_SIZE, 2));
			}
			GLint program = 0, sampler = -1, active = 0, bound = 0;
			glGetIntegerv(GL_CURRENT_PROGRAM, &program);
			// The sampler holds the bare unit number, while GL_ACTIVE_TEXTURE gives GL_TEXTURE0
			// plus that number. The binding query answers for the active unit, which the check
			// before it has shown to be the right one.
			glGetUniformiv(program, r->material_shader->get_uniform(MS::SHADOW_TEXTURE), &sampler);
			EXPECT_EQ(unit, sampler);
			glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
			EXPECT_EQ(GLint(GL_TEXTURE0 + unit), active);
			glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
			EXPECT_EQ(GLint(sb.depth), bound);
		}
		// Ends this loan before the next row lends the same map to a new light.
		r->shadow_clear_near();
	}
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

// The variant and the filter both call for shadows, but the light holds no near map, and that
// alone decides that no shadow value is sent.
TEST_F(GLES2LightingSetupTest, UnshadowedLightBindsNoMapAndKeepsShadowUniforms) {
	add_light(VS::LIGHT_DIRECTIONAL, Vector3());
	r->shadow_filter = Rasterizer::SHADOW_FILTER_ESM;
	bind_variant({ MS::LIGHT_TYPE_DIRECTIONAL, MS::USE_FRAGMENT_LIGHTING, MS::LIGHT_USE_SHADOW, MS::USE_SHADOW_ESM });
	// 7 and 8 serve as marks that must survive the call; they are set after the bind because they
	// go to the current program.
	glUniform1f(r->material_shader->get_uniform(MS::SHADOW_DARKENING), 7);
	glUniform1f(r->material_shader->get_uniform(MS::ESM_MULTIPLIER), 8);
	glActiveTexture(GL_TEXTURE0 + r->max_texture_units - 1);
	// A known texture on the last unit reveals a shadow map bound in its place, and going back to
	// unit 0 reveals a change of active unit.
	glBindTexture(GL_TEXTURE_2D, r->white_tex);
	glActiveTexture(GL_TEXTURE0);

	r->_setup_light(0);

	EXPECT_EQ(7.0f, uniform(MS::SHADOW_DARKENING, 1)[0]);
	EXPECT_EQ(8.0f, uniform(MS::ESM_MULTIPLIER, 1)[0]);
	GLint active = 0, bound = 0;
	glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
	EXPECT_EQ(GLint(GL_TEXTURE0), active);
	// The binding can be queried for the active unit only, so the last unit is selected once the
	// active one has been checked.
	glActiveTexture(GL_TEXTURE0 + r->max_texture_units - 1);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(GLint(r->white_tex), bound);
	glActiveTexture(GL_TEXTURE0);
}

TEST_F(GLES2LightingSetupTest, ShadowPassNoLightAndUnknownNumbersSendNothing) {
	RasterizerGLES2::LightInstance *li = add_light(VS::LIGHT_SPOT, Vector3(1, 1, 1));
	struct Row {
		const char *name;
		bool in_shadow_pass;
		uint16_t light;
		std::vector<std::string> errors;
	};
	// A shadow pass and the number 0xFFFF are ordinary cases and stay silent. With one light in
	// the scene 0 is the only valid number, so 1 is reported.
	const Row rows[] = {
		{ "shadow pass", true, 0, {} },
		{ "no light", false, 0xFFFF, {} },
		// Only numbers add_light gave out in this scene name a light.
		{ "past the scene's lights", false, 1, { "Index int(p_light) out of size (light_instance_count)." } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		bind_variant({ MS::LIGHT_TYPE_SPOT, MS::USE_FRAGMENT_LIGHTING });
		glUniform3f(r->material_shader->get_uniform(MS::LIGHT_POS), 9, 9, 9);
		// A non-null shadow light marks a shadow pass; even the valid light 0 must then be
		// skipped.
		r->shadow = row.in_shadow_pass ? li : nullptr;
		OutputCapture capture;
		r->_setup_light(row.light);
		// Compares the whole list, so an empty one also requires that nothing was reported.
		EXPECT_EQ(row.errors, capture.errors());
		EXPECT_EQ((std::vector<float>{ 9, 9, 9 }), uniform(MS::LIGHT_POS, 3));
	}
	r->shadow = nullptr;
}

} // namespace
