/*************************************************************************/
/*  test_gles2_matgeo_geometry.cpp                                       */
/*************************************************************************/
// Geometry set-up: which vertex attributes a surface turns on and where they
// point, and the morph blending and software skinning written into the
// scratch buffer, read back exactly.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"
#include "program_draw_util.h"
#include "rasterizer_gles2_test_util.h"
#include "support/test_env.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Small surfaces are built through the rasterizer's own mesh calls and passed to _setup_geometry,
// and its return code, the attribute state GL reports and the bytes in skinned_buffer are compared
// with values worked out in the test. The fixture builds the surfaces and queries GL, while the
// free helpers supply vertex data and read floats out of packed bytes. Attribute arrays and
// capabilities belong to the GL context and outlive a test, so tests first set a state that a
// wrong set-up would disturb and afterwards switch off what they turned on. The last test also
// draws, to show that material and geometry set-up work together.
typedef VisualServer VS;
using varlo_test::OutputCapture;

// T has to be named by the caller, since it appears only in the result; F is deduced from the
// lambda. p_value runs once per index, from 0 to p_n - 1.
template <class T, class F>
DVector<T> matgeo_geo_fill(int p_n, F p_value) {
	DVector<T> v;
	v.resize(p_n);
	typename DVector<T>::Write w = v.write();
	for (int i = 0; i < p_n; i++)
		w[i] = p_value(i);
	return v;
}

// Three vertices with position, normal, colour and uv; p_shift moves the
// positions and uvs, p_color is every vertex's colour.
Array matgeo_geo_arrays(float p_shift, const Color &p_color) {
	// Slots left unassigned stay nil, which means the array is absent. Callers can still fill
	// further slots, as the skinning test does with bones and weights.
	Array a;
	a.resize(VS::ARRAY_MAX);
	// Vertex 1 is (1, 2, -4) with shift 0 and (3, 2, -2) with shift 2. Small whole numbers keep
	// later float comparisons exact.
	a[VS::ARRAY_VERTEX] = matgeo_geo_fill<Vector3>(3, [p_shift](int i) { return Vector3(i + p_shift, 2.0f * i, -4.0f + p_shift); });
	// Shift 0 gives (0, 1, 0) and any other shift (0, 0, 1), so a blend of the two changes both y
	// and z.
	a[VS::ARRAY_NORMAL] = matgeo_geo_fill<Vector3>(3, [p_shift](int) { return Vector3(0, p_shift == 0 ? 1 : 0, p_shift == 0 ? 0 : 1); });
	a[VS::ARRAY_COLOR] = matgeo_geo_fill<Color>(3, [p_color](int) { return p_color; });
	a[VS::ARRAY_TEX_UV] = matgeo_geo_fill<Vector2>(3, [p_shift](int i) { return Vector2(0.5f * i, p_shift); });
	return a;
}

// Copying the bytes avoids alignment and aliasing trouble, as packed vertex data is only a byte
// array. Four readable bytes are needed at p_at.
float matgeo_geo_float(const uint8_t *p_at) {
	float f;
	memcpy(&f, p_at, 4);
	return f;
}

class GLES2MatgeoGeometryTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	// The first surface of a new mesh.
	RasterizerGLES2::Surface *surface_of(RID p_mesh) {
		// The result of adding a surface is not looked at in add(), so a mesh that got none shows
		// up here as nullptr; tests assert on that before using the pointer.
		RasterizerGLES2::Mesh *m = r->mesh_owner.get(p_mesh);
		return m && m->surfaces.size() ? m->surfaces[0] : nullptr;
	}
	RasterizerGLES2::Surface *add(VS::PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend = Array(), int p_morphs = 0, VS::MorphTargetMode p_mode = VS::MORPH_MODE_NORMALIZED) {
		RID mesh = keep(r->mesh_create());
		// Count and mode are set first so that they are in place when the surface is built.
		// Callers keep p_morphs equal to the number of entries in p_blend.
		r->mesh_set_morph_target_count(mesh, p_morphs);
		r->mesh_set_morph_target_mode(mesh, p_mode);
		r->mesh_add_surface(mesh, p_primitive, p_arrays, p_blend, false);
		return surface_of(mesh);
	}
	static bool attrib_enabled(int p_index) {
		// A failed query leaves the variable as it was, so starting from 0 makes a bad index read
		// as disabled.
		GLint on = 0;
		glGetVertexAttribiv(p_index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
		return on != 0;
	}
	static const void *attrib_pointer(int p_index) {
		// For an attribute sourced from a buffer object this is a byte offset disguised as a
		// pointer; for client memory it is a real address. Tests compare with one or the other
		// accordingly.
		void *p = nullptr;
		glGetVertexAttribPointerv(p_index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &p);
		return p;
	}
	static int attrib_stride(int p_index) {
		GLint s = 0;
		glGetVertexAttribiv(p_index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &s);
		return s;
	}
};

TEST_F(GLES2MatgeoGeometryTest, ImmediateAndParticlesChangeNothing) {
	RID imm = keep(r->immediate_create());
	RID parts = keep(r->particles_create());
	const RasterizerGLES2::Geometry *geometries[] = { r->immediate_owner.get(imm), r->particles_owner.get(parts) };
	for (const RasterizerGLES2::Geometry *g : geometries) {
		// Normal on and vertex off is the reverse of what an ordinary surface with only positions
		// needs, so any attribute set-up done here would show.
		glEnableVertexAttribArray(VS::ARRAY_NORMAL);
		glDisableVertexAttribArray(VS::ARRAY_VERTEX);
		glEnable(GL_POINT_SPRITE);
		EXPECT_EQ(OK, r->_setup_geometry(g, nullptr, nullptr, nullptr));
		EXPECT_TRUE(attrib_enabled(VS::ARRAY_NORMAL));
		EXPECT_FALSE(attrib_enabled(VS::ARRAY_VERTEX));
		EXPECT_TRUE(glIsEnabled(GL_POINT_SPRITE));
	}
	// An array left enabled without a valid pointer could be read by a later draw.
	glDisableVertexAttribArray(VS::ARRAY_NORMAL);
	glDisable(GL_POINT_SPRITE);
}

// A buffer surface: one bind, its present arrays on at their offsets, the
// rest off with a white constant colour; points switch point sprites on and
// the next surface of another kind switches them off.
TEST_F(GLES2MatgeoGeometryTest, BufferSurfaceBindsItsArraysAndPointsTogglePointSprites) {
	Array a;
	a.resize(VS::ARRAY_MAX);
	a[VS::ARRAY_VERTEX] = matgeo_geo_fill<Vector3>(3, [](int i) { return Vector3(i, 0, 0); });
	a[VS::ARRAY_TEX_UV] = matgeo_geo_fill<Vector2>(3, [](int i) { return Vector2(i, 1); });
	RasterizerGLES2::Surface *points = add(VS::PRIMITIVE_POINTS, a);
	RasterizerGLES2::Surface *tris = add(VS::PRIMITIVE_TRIANGLES, a);
	ASSERT_TRUE(points && tris);
	// A null array_local means the vertices live in a GL buffer, so the attribute pointers below
	// are offsets and not addresses.
	ASSERT_EQ(nullptr, points->array_local);

	// The array is switched on and the constant made non-white, so that turning it off and
	// resetting it to white are both visible.
	glEnableVertexAttribArray(VS::ARRAY_COLOR);
	glVertexAttrib4f(VS::ARRAY_COLOR, 0.25f, 0.5f, 0.75f, 0.0f);
	EXPECT_EQ(OK, r->_setup_geometry(points, nullptr, nullptr, nullptr));
	GLint bound = 0;
	glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
	EXPECT_EQ((GLint)points->vertex_id, bound);
	// The loop stops before ARRAY_INDEX because indices are not a vertex attribute.
	for (int i = 0; i < VS::ARRAY_INDEX; i++) {
		SCOPED_TRACE(i);
		const bool present = i == VS::ARRAY_VERTEX || i == VS::ARRAY_TEX_UV;
		EXPECT_EQ(present, attrib_enabled(i));
		if (present) {
			EXPECT_EQ((uintptr_t)points->array[i].ofs, (uintptr_t)attrib_pointer(i));
			EXPECT_EQ(points->stride, attrib_stride(i));
		}
	}
	// This constant is what each vertex gets while the colour array is off.
	GLfloat color[4] = {};
	glGetVertexAttribfv(VS::ARRAY_COLOR, GL_CURRENT_VERTEX_ATTRIB, color);
	EXPECT_EQ(1.0f, color[0]);
	EXPECT_EQ(1.0f, color[1]);
	EXPECT_EQ(1.0f, color[2]);
	EXPECT_EQ(1.0f, color[3]);
	EXPECT_TRUE(glIsEnabled(GL_POINT_SPRITE));
	EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE));

	// A multimesh surface stands for the surface it repeats.
	RasterizerGLES2::MultiMeshSurface mms;
	// The triangles have a buffer of their own, so the binding must move away from the points'
	// buffer set up above.
	mms.surface = tris;
	EXPECT_EQ(OK, r->_setup_geometry(&mms, nullptr, nullptr, nullptr));
	glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
	EXPECT_EQ((GLint)tris->vertex_id, bound);
	EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE));
	EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE));
	// With a buffer still bound, a client-memory address passed later would be taken as an offset
	// into it.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST_F(GLES2MatgeoGeometryTest, UnconfiguredSurfaceIsRefusedUntouched) {
	RasterizerGLES2::Surface surf;
	// The surface claims normals that its configured format lacks, and that mismatch alone must
	// stop the set-up.
	surf.format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_NORMAL;
	surf.configured_format = VS::ARRAY_FORMAT_VERTEX;
	// Neither format has tangents, so a set-up that went on to the attributes would turn this one
	// off. Finding it still on shows that the refusal came first.
	glEnableVertexAttribArray(VS::ARRAY_TANGENT);
	OutputCapture capture;
	EXPECT_EQ(ERR_UNCONFIGURED, r->_setup_geometry(&surf, nullptr, nullptr, nullptr));
	ASSERT_EQ(1u, capture.errors().size());
	// The text contains the condition as written in the source, so renaming surf there changes
	// this string.
	EXPECT_EQ("Condition ' surf->format != surf->configured_format ' is true. returned: ERR_UNCONFIGURED", capture.errors()[0]);
	EXPECT_TRUE(attrib_enabled(VS::ARRAY_TANGENT));
	glDisableVertexAttribArray(VS::ARRAY_TANGENT);
}

// Morph targets blended into the scratch buffer: the floats by the weights,
// the colour bytes in 8-bit fixed point; attributes then point there with the
// morph-target stride.
TEST_F(GLES2MatgeoGeometryTest, MorphTargetsBlendIntoTheScratchBuffer) {
	// The fixed-point weights are 255 times the float weight with the fraction dropped, kept
	// within 0 to 255. A weight of 0.25 gives 63 (from 63.75) for the target and 191 (from 191.25)
	// for the base.
	struct Row {
		const char *what;
		VS::MorphTargetMode mode;
		float weight;
		float base_weight; // weight of the base floats
		int base_fixed; // weight of the base colour bytes
		int target_fixed;
	};
	const Row rows[] = {
		{ "normalized 0.25", VS::MORPH_MODE_NORMALIZED, 0.25f, 0.75f, 191, 63 },
		// Relative colour bytes add up past 255 and stay at 255.
		{ "relative 0.5", VS::MORPH_MODE_RELATIVE, 0.5f, 1.0f, 255, 127 },
		// Weights past 1: the base floats go negative, its colour weight
		// stops at 0.
		{ "normalized 1.5", VS::MORPH_MODE_NORMALIZED, 1.5f, -0.5f, 0, 255 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Array blend;
		blend.push_back(matgeo_geo_arrays(2.0f, Color(0.5f, 1.0f, 0.0f, 1.0f)));
		RasterizerGLES2::Surface *s = add(VS::PRIMITIVE_TRIANGLES, matgeo_geo_arrays(0.0f, Color(1.0f, 0.5f, 0.25f, 1.0f)), blend, 1, row.mode);
		ASSERT_TRUE(s);
		ASSERT_NE(nullptr, s->array_local);
		ASSERT_EQ(1, s->morph_target_count);

		// A filler pattern keeps bytes left by an earlier row from passing as fresh output.
		memset(r->skinned_buffer, 0xEE, s->stride * s->array_len);
		// Only a pointer is passed, without a length, so the array needs one weight for each morph
		// target of the surface.
		const float morphs[1] = { row.weight };
		EXPECT_EQ(OK, r->_setup_geometry(s, nullptr, nullptr, morphs));

		EXPECT_EQ((const void *)r->skinned_buffer, attrib_pointer(VS::ARRAY_VERTEX));
		EXPECT_EQ(s->local_stride, attrib_stride(VS::ARRAY_VERTEX));
		EXPECT_EQ((const void *)(r->skinned_buffer + s->array[VS::ARRAY_COLOR].ofs), attrib_pointer(VS::ARRAY_COLOR));

		const uint8_t *target = s->morph_targets_local[0].array;
		for (int v = 0; v < s->array_len; v++) {
			SCOPED_TRACE(v);
			// The output and the morph target advance by local_stride, but the base vertices by
			// the full stride. The offsets inside a vertex are the same in all three.
			const uint8_t *out = r->skinned_buffer + v * s->local_stride;
			const uint8_t *in = s->array_local + v * s->stride;
			const uint8_t *tg = target + v * s->local_stride;
			const int float_arrays[3][2] = { { VS::ARRAY_VERTEX, 3 }, { VS::ARRAY_NORMAL, 3 }, { VS::ARRAY_TEX_UV, 2 } };
			for (const auto &fa : float_arrays) {
				const uint32_t ofs = s->array[fa[0]].ofs;
				for (int k = 0; k < fa[1]; k++) {
					// For x of vertex 1 at normalized 0.25 this is 1 * 0.75 + 3 * 0.25 = 1.5.
					// Exact equality works because all inputs and weights are exact binary
					// fractions.
					const float expected = matgeo_geo_float(in + ofs + 4 * k) * row.base_weight + matgeo_geo_float(tg + ofs + 4 * k) * row.weight;
					EXPECT_EQ(expected, matgeo_geo_float(out + ofs + 4 * k)) << "array " << fa[0] << " component " << k;
				}
			}
			// Each product is shifted down before the sum, so rounding loses a little: two bytes
			// of 255 at normalized 0.25 give 190 + 62 = 252. At relative 0.5 they give 254 + 126 =
			// 380, which is held at 255.
			const uint32_t cofs = s->array[VS::ARRAY_COLOR].ofs;
			for (int k = 0; k < 4; k++)
				EXPECT_EQ(std::min(255, ((row.base_fixed * in[cofs + k]) >> 8) + ((row.target_fixed * tg[cofs + k]) >> 8)), out[cofs + k]) << "colour " << k;
		}
	}
	// The packed inputs are what the sums above were taken over.
	RasterizerGLES2::Surface *s = surface_of(made.back());
	// If the inputs were all zero the sums would match without proving anything. Vertex 0 of the
	// target has x = 0 + 2, and the base's red is a full byte.
	EXPECT_EQ(2.0f, matgeo_geo_float(s->morph_targets_local[0].array + s->array[VS::ARRAY_VERTEX].ofs));
	EXPECT_EQ(255, s->array_local[s->array[VS::ARRAY_COLOR].ofs]);
}

TEST_F(GLES2MatgeoGeometryTest, MorphTargetOfAnotherLayoutIsRefused) {
	const VS::MorphTargetMode modes[] = { VS::MORPH_MODE_NORMALIZED, VS::MORPH_MODE_RELATIVE };
	for (VS::MorphTargetMode mode : modes) {
		SCOPED_TRACE(mode);
		Array blend;
		blend.push_back(matgeo_geo_arrays(2.0f, Color(0, 0, 0, 1)));
		RasterizerGLES2::Surface *s = add(VS::PRIMITIVE_TRIANGLES, matgeo_geo_arrays(0.0f, Color(1, 1, 1, 1)), blend, 1, mode);
		ASSERT_TRUE(s);
		const uint32_t saved = s->morph_targets_local[0].configured_format;
		// Only the recorded format changes, not the packed bytes, so the refusal must come from
		// comparing formats.
		s->morph_targets_local[0].configured_format = VS::ARRAY_FORMAT_VERTEX;
		glEnableVertexAttribArray(VS::ARRAY_TANGENT);
		const float morphs[1] = { 0.5f };
		OutputCapture capture;
		EXPECT_EQ(ERR_INVALID_DATA, r->_setup_geometry(s, nullptr, nullptr, morphs));
		// The format is put back before any assertion can leave the test, so the mesh is never
		// cleaned up with a false one.
		s->morph_targets_local[0].configured_format = saved;
		ASSERT_EQ(1u, capture.errors().size());
		EXPECT_EQ("Condition ' surf->morph_format != surf->morph_targets_local[i].configured_format ' is true. returned: ERR_INVALID_DATA", capture.errors()[0]);
		EXPECT_TRUE(attrib_enabled(VS::ARRAY_TANGENT));
		glDisableVertexAttribArray(VS::ARRAY_TANGENT);
	}
}

// Skinning: a surface whose vertices all hang on bone 1, moved by (10, 20,
// 30). Wanted only with enough bones and scratch room; without morphing the
// attributes take the stride without bones and weights, with morphing the
// full stride.
TEST_F(GLES2MatgeoGeometryTest, SkinningWantsBonesAndRoom) {
	struct Row {
		const char *what;
		int bones; // bones of the skeleton
		bool morph;
		int buffer_size; // scratch bytes; 0: as made
		bool skinned;
	};
	// Bone 1 is the highest used, so two bones are just enough and one is too few. Sixteen bytes
	// cannot hold even one vertex, whose position and normal alone take 24.
	const Row rows[] = {
		{ "skinned", 2, false, 0, true },
		{ "skinned and morphed", 2, true, 0, true },
		{ "one bone too few", 1, false, 0, false },
		{ "no bones", 0, false, 0, false },
		{ "scratch buffer too small", 2, false, 16, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Array a = matgeo_geo_arrays(0.0f, Color(1, 1, 1, 1));
		// Twelve floats are four influences for each of three vertices. The first is bone 1 at
		// weight 1; the other three name bone 0 at weight 0 and add nothing.
		a[VS::ARRAY_BONES] = matgeo_geo_fill<float>(12, [](int i) { return i % 4 == 0 ? 1.0f : 0.0f; });
		a[VS::ARRAY_WEIGHTS] = matgeo_geo_fill<float>(12, [](int i) { return i % 4 == 0 ? 1.0f : 0.0f; });
		Array blend;
		if (row.morph)
			blend.push_back(matgeo_geo_arrays(0.0f, Color(1, 1, 1, 1)));
		RasterizerGLES2::Surface *s = add(VS::PRIMITIVE_TRIANGLES, a, blend, row.morph ? 1 : 0);
		ASSERT_TRUE(s);
		ASSERT_NE(nullptr, s->array_local);
		ASSERT_EQ(1, s->max_bone);

		RID sk = keep(r->skeleton_create());
		r->skeleton_resize(sk, row.bones);
		// Bone 1 exists only in a skeleton of two or more. Its basis is the identity, so it moves
		// vertices without turning them.
		if (row.bones > 1)
			r->skeleton_bone_set_transform(sk, 1, Transform(Matrix3(), Vector3(10, 20, 30)));
		const RasterizerGLES2::Skeleton *skel = r->skeleton_owner.get(sk);

		// Only the recorded size is lowered; the buffer itself stays. It is restored straight
		// after the call, before any check, so that a failure cannot pass the small size on to
		// other tests.
		const int saved_size = r->skinned_buffer_size;
		if (row.buffer_size)
			r->skinned_buffer_size = row.buffer_size;
		// At weight 0 morphing leaves the vertices unchanged, so both skinned rows expect the same
		// positions and differ only in stride.
		const float morphs[1] = { 0.0f };
		EXPECT_EQ(OK, r->_setup_geometry(s, nullptr, skel, row.morph ? morphs : nullptr));
		r->skinned_buffer_size = saved_size;

		const int bones_weights = s->array[VS::ARRAY_BONES].size + s->array[VS::ARRAY_WEIGHTS].size;
		// Bones and weights stay off in every row, including those that are not skinned.
		EXPECT_FALSE(attrib_enabled(VS::ARRAY_BONES));
		EXPECT_FALSE(attrib_enabled(VS::ARRAY_WEIGHTS));
		// Too few bones or too little room is not an error: the call still returns OK and the
		// attributes point at the unskinned vertices.
		if (!row.skinned) {
			EXPECT_EQ((const void *)s->array_local, attrib_pointer(VS::ARRAY_VERTEX));
			EXPECT_EQ(s->stride, attrib_stride(VS::ARRAY_VERTEX));
			continue;
		}
		// The surface's own offsets are used below with either stride, which works because bones
		// and weights come after the other arrays in a vertex.
		const int stride = row.morph ? s->stride : s->stride - bones_weights;
		EXPECT_EQ((const void *)r->skinned_buffer, attrib_pointer(VS::ARRAY_VERTEX));
		EXPECT_EQ(stride, attrib_stride(VS::ARRAY_VERTEX));
		for (int v = 0; v < 3; v++) {
			const uint8_t *out = r->skinned_buffer + v * stride;
			// Vertex 1 goes from (1, 2, -4) to (11, 22, 26).
			EXPECT_EQ(v + 10.0f, matgeo_geo_float(out + 0)) << v;
			EXPECT_EQ(2.0f * v + 20.0f, matgeo_geo_float(out + 4)) << v;
			EXPECT_EQ(-4.0f + 30.0f, matgeo_geo_float(out + 8)) << v;
			// Normals turn with the bone, which does not turn.
			EXPECT_EQ(1.0f, matgeo_geo_float(out + s->array[VS::ARRAY_NORMAL].ofs + 4)) << v;
			EXPECT_EQ(0.5f * v, matgeo_geo_float(out + s->array[VS::ARRAY_TEX_UV].ofs)) << v;
		}
	}
}

// Set up together and drawn: a shadeless material and a surface whose only
// morph target moves its triangle from the left half of the target to the
// right half. At full weight the triangle is drawn where the target puts it,
// in the material's colour.
TEST_F(GLES2MatgeoGeometryTest, MorphedSurfaceDrawsWhereItsTargetIsInTheMaterialColour) {
	RID s = keep(r->shader_create(VS::SHADER_MATERIAL));
	r->shader_set_code(s, "", "uniform color tint;\nDIFFUSE = tint.rgb;\n", "", 0, 0, 0);
	RasterizerGLES2::Shader *sh = r->shader_owner.get(s);
	r->_update_shader(sh);
	ASSERT_TRUE(sh->valid);
	RID m = keep(r->material_create());
	r->material_set_shader(m, s);
	r->material_set_param(m, "tint", Color(0.25f, 0.5f, 0.75f, 1.0f));
	RasterizerGLES2::Material *mat = r->material_owner.get(m);
	// The cached pointer is filled in by hand because _setup_material is called directly, with no
	// scene pass before it.
	mat->shader_cache = sh;
	// With culling off, the winding of the triangle cannot hide it.
	mat->flags[VS::MATERIAL_FLAG_DOUBLE_SIDED] = true;

	Array base;
	base.resize(VS::ARRAY_MAX);
	// The corners are (-1, -1), (0, -1) and (-1, 1); the morph target shifts each of them by 1 in
	// x.
	base[VS::ARRAY_VERTEX] = matgeo_geo_fill<Vector3>(3, [](int i) { return Vector3(i == 1 ? 0.0f : -1.0f, i == 2 ? 1.0f : -1.0f, 0.0f); });
	Array moved;
	moved.resize(VS::ARRAY_MAX);
	moved[VS::ARRAY_VERTEX] = matgeo_geo_fill<Vector3>(3, [](int i) { return Vector3(i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : -1.0f, 0.0f); });
	Array blend;
	blend.push_back(moved);
	RasterizerGLES2::Surface *surf = add(VS::PRIMITIVE_TRIANGLES, base, blend, 1);
	ASSERT_TRUE(surf);

	program_draw_util::FloatTarget target(8, 8);
	MaterialShaderGLES2 *program = r->material_shader;
	// The conditional comes before _setup_material, which binds the variant it selects. The
	// transforms follow, since uniforms go to the bound program.
	program->set_conditional(MaterialShaderGLES2::SHADELESS, true);
	r->_setup_material(surf, mat, false, true);
	// With all three transforms at identity, the vertex positions are already clip coordinates.
	program->set_uniform(MaterialShaderGLES2::WORLD_TRANSFORM, Transform());
	program->set_uniform(MaterialShaderGLES2::CAMERA_INVERSE_TRANSFORM, Transform());
	program->set_uniform(MaterialShaderGLES2::PROJECTION_TRANSFORM, CameraMatrix());
	// In normalized mode a weight of 1 leaves the base a weight of 0, so only the target's
	// positions count.
	const float morphs[1] = { 1.0f };
	ASSERT_EQ(OK, r->_setup_geometry(surf, mat, nullptr, morphs));
	glDrawArrays(GL_TRIANGLES, 0, 3);

	const program_draw_util::RGBA tint = { { 0.25f, 0.5f, 0.75f, 1.0f } };
	const program_draw_util::RGBA clear = { { 0.0f, 0.0f, 0.0f, 0.0f } };
	// Each pixel is 0.25 wide in clip space, so this one's centre is at (0.125, -0.625), where the
	// moved triangle spans x from 0 to 0.8125. Pixel (0, 1) is centred at x = -0.875, within the
	// unmoved span of -1 to -0.1875.
	EXPECT_EQ(tint, target.pixel(4, 1)); // inside the moved triangle
	EXPECT_EQ(clear, target.pixel(0, 1)); // inside the unmoved one only
	EXPECT_EQ(clear, target.pixel(7, 7));

	// The material program belongs to the rasterizer, so its variant and custom code are reset
	// before the attributes are switched off.
	program->set_conditional(MaterialShaderGLES2::SHADELESS, false);
	program->set_custom_shader(0);
	program->unbind();
	for (int i = 0; i < VS::ARRAY_INDEX; i++)
		glDisableVertexAttribArray(i);
}

} // namespace
