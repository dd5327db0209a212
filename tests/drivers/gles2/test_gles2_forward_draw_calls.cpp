/*************************************************************************/
/*  test_gles2_forward_draw_calls.cpp                                    */
/*************************************************************************/
// The draw calls of one 3D element (RasterizerGLES2::_render) on a real GL:
// what each geometry kind draws, read back from a float target through a
// small program of the test's own (position, colour, uv and the four
// instance-matrix attributes at the driver's slots), and the counters.

#include "drivers/gles2/program_draw_util.h"
#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"
#include "support/test_env.h"

#include <GL/glew.h>

#include <string>
#include <vector>

namespace {

using program_draw_util::FloatTarget;
using program_draw_util::RGBA;

// Places each vertex by the constant instance matrix of attributes 8..11
// and outputs colour x texture of unit `tex`.
const char *FORWARD_DRAW_CALLS_VS =
		"#version 120\n"
		"attribute vec3 vertex;\n"
		"attribute vec4 color_attrib;\n"
		"attribute vec2 uv_in;\n"
		"attribute vec4 m0;\n"
		"attribute vec4 m1;\n"
		"attribute vec4 m2;\n"
		"attribute vec4 m3;\n"
		"varying vec4 color;\n"
		"varying vec2 uv;\n"
		"void main() {\n"
		"  color = color_attrib;\n"
		"  uv = uv_in;\n"
		"  gl_PointSize = 1.0;\n"
		"  gl_Position = mat4(m0, m1, m2, m3) * vec4(vertex, 1.0);\n"
		"}\n";
const char *FORWARD_DRAW_CALLS_FS =
		"#version 120\n"
		"uniform sampler2D tex;\n"
		"varying vec4 color;\n"
		"varying vec2 uv;\n"
		"void main() { gl_FragColor = color * texture2D(tex, uv); }\n";

// The flag that says the program's stored uniforms wait to be sent.
struct ForwardDrawCallsUniformsPeek : public MaterialShaderGLES2 {
	static bool &dirty(ShaderGLES2 *p_shader) { return p_shader->*(&ForwardDrawCallsUniformsPeek::uniforms_dirty); }
};

class GLES2ForwardDrawCallsTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	GLuint program = 0;
	GLuint white = 0;

	void SetUp() override {
		RasterizerGLES2RecordTest::SetUp();
		if (HasFatalFailure())
			return;
		program = glCreateProgram();
		const char *sources[2] = { FORWARD_DRAW_CALLS_VS, FORWARD_DRAW_CALLS_FS };
		const GLenum stages[2] = { GL_VERTEX_SHADER, GL_FRAGMENT_SHADER };
		for (int i = 0; i < 2; i++) {
			GLuint sh = glCreateShader(stages[i]);
			glShaderSource(sh, 1, &sources[i], nullptr);
			glCompileShader(sh);
			glAttachShader(program, sh);
			glDeleteShader(sh);
		}
		const char *names[7] = { "vertex", "color_attrib", "uv_in", "m0", "m1", "m2", "m3" };
		const int slots[7] = { 0, 3, 4, 8, 9, 10, 11 };
		for (int i = 0; i < 7; i++)
			glBindAttribLocation(program, slots[i], names[i]);
		glLinkProgram(program);
		GLint linked = 0;
		glGetProgramiv(program, GL_LINK_STATUS, &linked);
		ASSERT_EQ(linked, GL_TRUE);
		glUseProgram(program);
		glUniform1i(glGetUniformLocation(program, "tex"), 0);
		white = program_draw_util::make_flat_texture(1, 1, RGBA{ { 1, 1, 1, 1 } }, 0);
		// Identity instance matrix and white colour unless a test says else.
		set_instance(Transform());
		r->_set_color_attrib(Color(1, 1, 1, 1));
		for (int a = 0; a < 12; a++)
			glDisableVertexAttribArray(a);
		glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
		// Culling is material set-up's, which these draws go without.
		glDisable(GL_CULL_FACE);
	}

	// The test program current with a white texture on unit 0 (a new
	// target unbinds the texture of the active unit).
	void use_program() {
		glUseProgram(program);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, white);
	}

	void TearDown() override {
		glUseProgram(0);
		glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
		if (white)
			glDeleteTextures(1, &white);
		if (program)
			glDeleteProgram(program);
		RasterizerGLES2RecordTest::TearDown();
	}

	static void set_instance(const Transform &p_xform) {
		float m[16];
		ShaderGLES2::transform_to_gl_matrix(p_xform, m);
		for (int c = 0; c < 4; c++)
			glVertexAttrib4fv(8 + c, &m[c * 4]);
	}

	// A surface of p_arrays in a new mesh, with its positions bound to
	// attribute 0 as the geometry set-up would.
	RasterizerGLES2::Surface *make_surface(VisualServer::PrimitiveType p_primitive, const Array &p_arrays) {
		RID mesh = keep(r->mesh_create());
		r->mesh_add_surface(mesh, p_primitive, p_arrays, Array(), false);
		RasterizerGLES2::Mesh *m = r->mesh_owner.get(mesh);
		if (!m || m->surfaces.size() != 1)
			return nullptr;
		RasterizerGLES2::Surface *s = m->surfaces[0];
		const RasterizerGLES2::Surface::ArrayData &ad = s->array[VisualServer::ARRAY_VERTEX];
		glBindBuffer(GL_ARRAY_BUFFER, s->array_local ? 0 : s->vertex_id);
		const uint8_t *base = s->array_local ? s->array_local : nullptr;
		glVertexAttribPointer(0, ad.count, ad.datatype, ad.normalize, s->stride, base + ad.ofs);
		glEnableVertexAttribArray(0);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		return s;
	}

	static Array arrays(const std::vector<Vector3> &p_vertices, const std::vector<int> &p_indices) {
		Array a;
		a.resize(VisualServer::ARRAY_MAX);
		DVector<Vector3> v;
		v.resize(p_vertices.size());
		{
			DVector<Vector3>::Write w = v.write();
			for (size_t i = 0; i < p_vertices.size(); i++)
				w[i] = p_vertices[i];
		}
		a[VisualServer::ARRAY_VERTEX] = v;
		if (!p_indices.empty()) {
			DVector<int> idx;
			idx.resize(p_indices.size());
			DVector<int>::Write w = idx.write();
			for (size_t i = 0; i < p_indices.size(); i++)
				w[i] = p_indices[i];
			w = DVector<int>::Write();
			a[VisualServer::ARRAY_INDEX] = idx;
		}
		return a;
	}

	// Pixels of the target whose red channel is p_value.
	static int count_red(const FloatTarget &p_target, float p_value) {
		int n = 0;
		for (const RGBA &px : p_target.pixels())
			n += px[0] == p_value ? 1 : 0;
		return n;
	}

	void expect_counters(int p_objects, int p_vertices, int p_draw_calls) {
		EXPECT_EQ(r->_rinfo.object_count, p_objects);
		EXPECT_EQ(r->_rinfo.vertex_count, p_vertices);
		EXPECT_EQ(r->_rinfo.draw_calls, p_draw_calls);
	}
};

// Two triangles that cover the left half of clip space.
const std::vector<Vector3> FORWARD_DRAW_CALLS_LEFT_HALF = {
	Vector3(-1, -1, 0), Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(-1, 1, 0)
};

TEST_F(GLES2ForwardDrawCallsTest, MeshSurfaceDrawsItsIndicesOrAllVertices) {
	struct Row {
		const char *name;
		std::vector<int> indices;
		int expected_pixels; // of an 8x8 target
	};
	const Row rows[] = {
		{ "indexed quad", { 0, 1, 2, 2, 3, 0 }, 32 },
		// The diagonal passes no pixel centre: 4+3+3+2+2+1+1+0 pixels.
		{ "one indexed triangle", { 0, 1, 2 }, 16 },
		{ "no index array: the fourth vertex starts no triangle", {}, 16 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		FloatTarget target(8, 8);
		RasterizerGLES2::Surface *s = make_surface(VisualServer::PRIMITIVE_TRIANGLES, arrays(FORWARD_DRAW_CALLS_LEFT_HALF, row.indices));
		ASSERT_NE(s, nullptr);
		use_program();
		r->_rinfo = RasterizerGLES2::_Rinfo();
		r->_render(s, nullptr, nullptr, nullptr, Transform());
		EXPECT_EQ(count_red(target, 1.0f), row.expected_pixels);
		expect_counters(1, 4, 1);
		glDisableVertexAttribArray(0);
	}
}

TEST_F(GLES2ForwardDrawCallsTest, IndexWidthFollowsTheVertexCount) {
	// Only the last three vertices form a visible triangle, reachable only
	// through indices at the top of the range: read with the wrong width
	// they name other (degenerate) vertices.
	for (int n : { 65536, 65537 }) {
		SCOPED_TRACE(n);
		std::vector<Vector3> v(n, Vector3(0, 0, 0));
		v[n - 3] = Vector3(-1, -1, 0);
		v[n - 2] = Vector3(3, -1, 0);
		v[n - 1] = Vector3(-1, 3, 0);
		FloatTarget target(4, 4);
		RasterizerGLES2::Surface *s = make_surface(VisualServer::PRIMITIVE_TRIANGLES, arrays(v, { n - 3, n - 2, n - 1 }));
		ASSERT_NE(s, nullptr);
		EXPECT_EQ(s->array[VisualServer::ARRAY_INDEX].size, n > 65536 ? 4u : 2u);
		use_program();
		r->_rinfo = RasterizerGLES2::_Rinfo();
		r->_render(s, nullptr, nullptr, nullptr, Transform());
		EXPECT_EQ(count_red(target, 1.0f), 16);
		expect_counters(1, n, 1);
		glDisableVertexAttribArray(0);
	}
}

TEST_F(GLES2ForwardDrawCallsTest, MultiMeshDrawsEachInstanceByItsMatrix) {
	// A unit quad over clip x in [-1, 0]; instance i moves it by i along x,
	// so instance 0 covers the left half and instance 1 the right half.
	const std::vector<Vector3> quad = FORWARD_DRAW_CALLS_LEFT_HALF;
	struct Row {
		int instances;
		int expected_pixels;
	};
	const Row rows[] = { { 0, 0 }, { 1, 32 }, { 2, 64 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.instances);
		FloatTarget target(8, 8);
		RasterizerGLES2::Surface *s = make_surface(VisualServer::PRIMITIVE_TRIANGLES, arrays(quad, { 0, 1, 2, 2, 3, 0 }));
		ASSERT_NE(s, nullptr);
		RasterizerGLES2::MultiMesh mm;
		mm.elements.resize(row.instances);
		for (int i = 0; i < row.instances; i++)
			mm.elements[i].matrix[12] = float(i);
		RasterizerGLES2::MultiMeshSurface ms;
		ms.surface = s;
		// The material program holds the stored uniforms the draw sends
		// first; the pixels come from the test's program.
		r->material_shader->bind();
		ForwardDrawCallsUniformsPeek::dirty(r->material_shader) = true;
		use_program();
		r->_rinfo = RasterizerGLES2::_Rinfo();
		r->_render(&ms, nullptr, nullptr, &mm, Transform());
		EXPECT_EQ(count_red(target, 1.0f), row.expected_pixels);
		expect_counters(1, 4 * row.instances, row.instances);
		EXPECT_FALSE(ForwardDrawCallsUniformsPeek::dirty(r->material_shader));
		glDisableVertexAttribArray(0);
		set_instance(Transform());
	}
}

TEST_F(GLES2ForwardDrawCallsTest, ImmediateChunkTextureStandsInForTheMaterialsAndIsRestored) {
	FloatTarget target(3, 1);
	// The material's first texture (red) on unit tc0_idx; the second chunk
	// brings its own (green).
	GLuint red = program_draw_util::make_flat_texture(1, 1, RGBA{ { 1, 0, 0, 1 } }, 0);
	r->tc0_idx = 0;
	r->tc0_id_cache = red;

	RID green = keep(r->texture_create());
	r->texture_allocate(green, 1, 1, Image::FORMAT_RGBA, 0);
	DVector<uint8_t> texel;
	texel.resize(4);
	{
		DVector<uint8_t>::Write w = texel.write();
		w[0] = 0;
		w[1] = 255;
		w[2] = 0;
		w[3] = 255;
	}
	r->texture_set_data(green, Image(1, 1, 0, Image::FORMAT_RGBA, texel), VisualServer::CUBEMAP_LEFT);

	RID im_rid = keep(r->immediate_create());
	const float xs[3] = { -2.0f / 3.0f, 0.0f, 2.0f / 3.0f }; // centres of the three pixels
	for (int c = 0; c < 3; c++) {
		r->immediate_begin(im_rid, VisualServer::PRIMITIVE_POINTS, c == 1 ? green : RID());
		r->immediate_uv(im_rid, Vector2(0.5f, 0.5f));
		r->immediate_vertex(im_rid, Vector3(xs[c], 0, 0));
		r->immediate_end(im_rid);
	}
	glUseProgram(program);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, red);
	r->_rinfo = RasterizerGLES2::_Rinfo();
	r->_render(r->immediate_owner.get(im_rid), nullptr, nullptr, nullptr, Transform());

	const RGBA expected[3] = { { { 1, 0, 0, 1 } }, { { 0, 1, 0, 1 } }, { { 1, 0, 0, 1 } } };
	for (int x = 0; x < 3; x++) {
		SCOPED_TRACE(x);
		EXPECT_EQ(target.pixel(x, 0), expected[x]);
	}
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(GLuint(bound), red);
	// Immediate geometry is not counted as vertices or draw calls.
	expect_counters(1, 0, 0);
	glDeleteTextures(1, &red);
}

TEST_F(GLES2ForwardDrawCallsTest, ImmediateAttributeSwitchedOnLateLeavesEarlierVerticesNeutral) {
	// The colour is switched on after the first vertex: the chunk holds two
	// colours for three vertices, and those two belong to the last two. The
	// first vertex draws white (as a chunk without colours would), never a
	// colour shifted from its neighbour or read past the array's end.
	FloatTarget target(3, 1);
	RID im_rid = keep(r->immediate_create());
	r->immediate_begin(im_rid, VisualServer::PRIMITIVE_POINTS, RID());
	r->immediate_vertex(im_rid, Vector3(-2.0f / 3.0f, 0, 0));
	r->immediate_color(im_rid, Color(0, 1, 0, 1));
	r->immediate_vertex(im_rid, Vector3(0, 0, 0));
	r->immediate_color(im_rid, Color(0, 0, 1, 1));
	r->immediate_vertex(im_rid, Vector3(2.0f / 3.0f, 0, 0));
	r->immediate_end(im_rid);
	const RasterizerGLES2::Immediate *im = r->immediate_owner.get(im_rid);
	ASSERT_EQ(im->chunks.front()->get().colors.size(), 2);

	use_program();
	r->_render(im, nullptr, nullptr, nullptr, Transform());
	const RGBA expected[3] = { { { 1, 1, 1, 1 } }, { { 0, 1, 0, 1 } }, { { 0, 0, 1, 1 } } };
	for (int x = 0; x < 3; x++) {
		SCOPED_TRACE(x);
		EXPECT_EQ(target.pixel(x, 0), expected[x]);
	}
}

TEST_F(GLES2ForwardDrawCallsTest, ImmediateBeingBuiltOrEmptyDrawsNothing) {
	FloatTarget target(2, 2);
	RID im_rid = keep(r->immediate_create());
	r->immediate_begin(im_rid, VisualServer::PRIMITIVE_TRIANGLES, RID());
	r->immediate_vertex(im_rid, Vector3(-1, -1, 0));
	r->immediate_vertex(im_rid, Vector3(3, -1, 0));
	r->immediate_vertex(im_rid, Vector3(-1, 3, 0));
	use_program();
	r->_render(r->immediate_owner.get(im_rid), nullptr, nullptr, nullptr, Transform());
	EXPECT_EQ(count_red(target, 1.0f), 0);
	r->immediate_end(im_rid);
	r->_render(r->immediate_owner.get(im_rid), nullptr, nullptr, nullptr, Transform());
	EXPECT_EQ(count_red(target, 1.0f), 4);
}

class GLES2ForwardParticlesTest : public GLES2ForwardDrawCallsTest {
protected:
	RasterizerGLES2::ParticlesInstance *make_instance(int p_amount, RID *r_particles) {
		*r_particles = keep(r->particles_create());
		r->particles_set_amount(*r_particles, p_amount);
		r->particles_set_variable(*r_particles, VisualServer::PARTICLE_LIFETIME, 1.0f);
		RID inst = keep(r->particles_instance_create(*r_particles));
		return r->particles_instance_owner.get(inst);
	}

	// Triangles GL made while drawing one particle element.
	GLuint primitives_of(RID p_particles, RasterizerGLES2::ParticlesInstance *p_instance) {
		GLuint query = 0, n = 0;
		glGenQueries(1, &query);
		glBeginQuery(GL_PRIMITIVES_GENERATED, query);
		r->_render(r->particles_owner.get(p_particles), nullptr, nullptr, p_instance, Transform());
		glEndQuery(GL_PRIMITIVES_GENERATED);
		glGetQueryObjectuiv(query, GL_QUERY_RESULT, &n);
		glDeleteQueries(1, &query);
		return n;
	}
};

TEST_F(GLES2ForwardParticlesTest, OnlyActiveParticlesAreDrawnButAllAreCounted) {
	FloatTarget target(4, 4);
	RID particles;
	RasterizerGLES2::ParticlesInstance *inst = make_instance(10, &particles);
	ASSERT_NE(inst, nullptr);
	// From a clock of 0 a step of 0.65 lifetimes emits the particles whose
	// start times 0.1 .. 0.6 it passes: six of ten.
	r->time_delta = 0.65;
	r->material_shader->bind();
	r->_rinfo = RasterizerGLES2::_Rinfo();
	EXPECT_EQ(primitives_of(particles, inst), 12u);
	expect_counters(1, 40, 10);
	int active = 0;
	for (int i = 0; i < inst->particles_process.particle_data.size(); i++)
		active += inst->particles_process.particle_data[i].active ? 1 : 0;
	EXPECT_EQ(active, 6);
}

TEST_F(GLES2ForwardParticlesTest, RefusedSystemDrawsNothingWhateverThePreviousSystemLeft) {
	FloatTarget target(4, 4);
	r->time_delta = 0.65;
	r->material_shader->bind();
	// A first system fills the shared drawing order, then goes away: the
	// order keeps pointers into its freed particles.
	RID first_particles;
	RasterizerGLES2::ParticlesInstance *first = make_instance(10, &first_particles);
	EXPECT_EQ(primitives_of(first_particles, first), 12u);
	r->free(made.back());
	made.pop_back();

	struct Row {
		int amount;
		const char *refusal; // prepare's own message
	};
	const Row rows[] = {
		{ 1024, "Condition ' p_system->amount<=0 || p_system->amount>=ParticleSystemSW::MAX_PARTICLES ' is true." },
		// The simulation keeps 1024 particles of these.
		{ 1500, "Condition ' p_process->particle_data.size() != p_system->amount ' is true." },
	};
	for (const Row &row : rows) {
		const int amount = row.amount;
		SCOPED_TRACE(amount);
		RID particles;
		RasterizerGLES2::ParticlesInstance *inst = make_instance(amount, &particles);
		r->_rinfo = RasterizerGLES2::_Rinfo();
		varlo_test::OutputCapture capture;
		EXPECT_EQ(primitives_of(particles, inst), 0u);
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ row.refusal }));
		// The counters were advanced before the system was refused.
		expect_counters(1, 4 * amount, amount);
	}
}

TEST_F(GLES2ForwardParticlesTest, EachParticleIsDrawnWhereItIs) {
	// One still particle, a quarter unit in size, at the emitter half a unit
	// right of the centre; camera and projection are identities, so clip
	// space is world space. Its quad covers x 0.25..0.75, y -0.25..0.25:
	// columns 5 and 6, rows 3 and 4 of an 8x8 target.
	FloatTarget target(8, 8);
	RID particles;
	RasterizerGLES2::ParticlesInstance *inst = make_instance(2, &particles);
	const VisualServer::ParticleVariable still[] = {
		VisualServer::PARTICLE_SPREAD, VisualServer::PARTICLE_GRAVITY, VisualServer::PARTICLE_LINEAR_VELOCITY,
		VisualServer::PARTICLE_TANGENTIAL_ACCELERATION
	};
	for (VisualServer::ParticleVariable v : still)
		r->particles_set_variable(particles, v, 0.0f);
	r->particles_set_variable(particles, VisualServer::PARTICLE_INITIAL_SIZE, 0.25f);
	r->particles_set_variable(particles, VisualServer::PARTICLE_FINAL_SIZE, 0.25f);
	r->particles_set_emission_half_extents(particles, Vector3());
	inst->transform = Transform(Matrix3(), Vector3(0.5f, 0, 0));
	// Of two particles starting at 0 and 0.5 lifetimes, a step of 0.65
	// emits the second only.
	r->time_delta = 0.65;
	// Quads face the viewer's position: put it straight in front.
	r->camera_transform = Transform(Matrix3(), Vector3(0.5f, 0, 10));

	r->material_shader->set_conditional(MaterialShaderGLES2::SHADELESS, true);
	r->material_shader->bind();
	r->material_shader->set_uniform(MaterialShaderGLES2::CAMERA_INVERSE_TRANSFORM, Transform());
	r->material_shader->set_uniform(MaterialShaderGLES2::PROJECTION_TRANSFORM, CameraMatrix());
	r->material_shader->set_uniform(MaterialShaderGLES2::WORLD_TRANSFORM, Transform());
	glDisable(GL_CULL_FACE);
	r->_render(r->particles_owner.get(particles), nullptr, nullptr, inst, Transform());

	const std::vector<RGBA> px = target.pixels();
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 8; x++) {
			const bool covered = (x == 5 || x == 6) && (y == 3 || y == 4);
			EXPECT_EQ(px[y * 8 + x][3] != 0.0f, covered) << "pixel " << x << ", " << y;
		}
	}
	r->material_shader->set_conditional(MaterialShaderGLES2::SHADELESS, false);
}

TEST_F(GLES2ForwardParticlesTest, WithoutOwnerNothingIsSimulated) {
	RID particles = keep(r->particles_create());
	r->_rinfo = RasterizerGLES2::_Rinfo();
	varlo_test::OutputCapture capture;
	r->_render(r->particles_owner.get(particles), nullptr, nullptr, nullptr, Transform());
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !p_owner ' is true." }));
	expect_counters(1, 0, 0);
}

TEST_F(GLES2ForwardDrawCallsTest, SetupSkeletonBindsTheBoneTextureOnItsUnit) {
	GLuint bones = program_draw_util::make_flat_texture(1, 1, RGBA{ { 0, 0, 0, 0 } }, 0);
	RasterizerGLES2::Skeleton skeleton;
	skeleton.tex_id = bones;
	r->_setup_skeleton(&skeleton);
	glActiveTexture(GL_TEXTURE0 + r->max_texture_units - 2);
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(GLuint(bound), bones);
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE0);
	r->_setup_skeleton(nullptr);
	glDeleteTextures(1, &bones);
}

} // namespace
