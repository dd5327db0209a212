/*************************************************************************/
/*  test_rasterizer_gles2_free.cpp                                       */
/*************************************************************************/
// Kind tests, freeing and the VRAM reload of the OpenGL driver: every record
// kind is released by its RID with what it holds in GL, and after a lost GL
// context every record comes back with new GL objects and its contents.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "core/object_type_db.h"
#include "drivers/gles2/rasterizer_gles2_programs.h"
#include "support/test_env.h"

namespace {

using varlo_test::OutputCapture;
using varlo_test::RasterizerGLES2Test;

// Puts records of each kind into a live driver, then either frees them by RID or loses the GL
// context under them, and asks GL itself which objects exist afterwards. Many records are filled
// in by hand through the driver's owners, so a test controls what a record holds without running
// the code that normally fills it. GL names are copied out before a free, because the record that
// held them is gone afterwards. The reload tests go the other way: the RIDs and records stay, and
// only the GL names inside them may change.
class GLES2FreeTest : public RasterizerGLES2Test {};

// Records the driver side makes that other families' operations would
// otherwise create, put straight into their owners.
template <class T>
RID gles2_free_make(RID_Owner<T> &p_owner) {
	// The record is default constructed and belongs to the owner from here on, so a test must free
	// it through the driver and not delete it by hand. Fields such as a mode, a count or a GL name
	// have to be set by the test before they matter.
	return p_owner.make_rid(memnew(T));
}

TEST_F(GLES2FreeTest, KindTestsAnswerByOwnerAndFreeReleasesEachKindOnce) {
	RasterizerGLES2 &r = *rasterizer;
	struct Row {
		const char *kind;
		RID rid;
		bool (RasterizerGLES2::*test)(const RID &);
	};
	// All thirteen records are made before the loop starts, so every kind test has a live record
	// of its own kind while it is asked about the others. Only the texture and the occluder go
	// through their public create call.
	const Row rows[] = {
		{ "texture", r.texture_create(), &RasterizerGLES2::is_texture },
		{ "material", gles2_free_make(r.material_owner), &RasterizerGLES2::is_material },
		{ "mesh", gles2_free_make(r.mesh_owner), &RasterizerGLES2::is_mesh },
		{ "multimesh", gles2_free_make(r.multimesh_owner), &RasterizerGLES2::is_multimesh },
		{ "immediate", gles2_free_make(r.immediate_owner), &RasterizerGLES2::is_immediate },
		{ "particles", gles2_free_make(r.particles_owner), &RasterizerGLES2::is_particles },
		{ "light", gles2_free_make(r.light_owner), &RasterizerGLES2::is_light },
		{ "light instance", gles2_free_make(r.light_instance_owner), &RasterizerGLES2::is_light_instance },
		{ "particles instance", gles2_free_make(r.particles_instance_owner), &RasterizerGLES2::is_particles_instance },
		{ "skeleton", gles2_free_make(r.skeleton_owner), &RasterizerGLES2::is_skeleton },
		{ "environment", gles2_free_make(r.environment_owner), &RasterizerGLES2::is_environment },
		{ "shader", gles2_free_make(r.shader_owner), &RasterizerGLES2::is_shader },
		{ "occluder", r.canvas_light_occluder_create(), &RasterizerGLES2::is_canvas_light_occluder },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.kind);
		// Sums the answers of all kind tests for one RID. A mesh RID, for example, must collect
		// twelve times 0 and one 1; a total of 2 would mean that two owners claim the same RID.
		int answering = 0;
		for (const Row &probe : rows)
			answering += (r.*probe.test)(row.rid);
		EXPECT_EQ(answering, 1);
		// The sum alone would also be 1 if a single wrong test answered, so the row's own test is
		// asked by name.
		EXPECT_TRUE((r.*row.test)(row.rid));
		// The capture starts before the first free, so the empty text at the end covers the first
		// release as well as the repeated one.
		OutputCapture capture;
		r.free(row.rid);
		EXPECT_FALSE((r.*row.test)(row.rid));
		// Freeing again finds nothing and says nothing.
		r.free(row.rid);
		EXPECT_EQ(capture.text(), "");
	}
}

TEST_F(GLES2FreeTest, FreeReleasesTheGLObjectsARecordHolds) {
	RasterizerGLES2 &r = *rasterizer;
	RID tex = r.texture_create();
	r.texture_allocate(tex, 4, 4, Image::FORMAT_RGBA, 0);
	r.texture_set_data(tex, Image(4, 4, false, Image::FORMAT_RGBA), VisualServer::CUBEMAP_LEFT);
	GLuint tex_name = r._texture_get_name(tex);
	// 4 x 4 texels of 4 bytes each make 64. The render target does not exist yet, so the figure is
	// the texture's alone.
	EXPECT_EQ(r.get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 64);

	RID target = r.render_target_create();
	r.render_target_set_size(target, 8, 8);
	RasterizerGLES2::RenderTarget *rt = r.render_target_owner.get(target);
	// The names are copied here because rt points into a record that the free below destroys.
	// Reading rt->fbo after that would touch released memory.
	GLuint rt_fbo = rt->fbo, rt_color = rt->color;
	RID rt_tex = rt->texture;

	RID occluder = r.canvas_light_occluder_create();
	DVector<Vector2> lines;
	lines.push_back(Vector2(0, 0));
	lines.push_back(Vector2(1, 0));
	r.canvas_light_occluder_set_polylines(occluder, lines);
	GLuint occ_vb = r.canvas_occluder_owner.get(occluder)->vertex_id;

	RID shadow = r.canvas_light_shadow_buffer_create(64);
	GLuint shadow_fbo = r.canvas_light_shadow_owner.get(shadow)->fbo;

	RID skeleton = gles2_free_make(r.skeleton_owner);
	RasterizerGLES2::Skeleton *skel = r.skeleton_owner.get(skeleton);
	// The list element is a member of the skeleton record itself. Freeing the record without
	// unlinking it would leave the list pointing into released memory, to be walked at the next
	// skeleton update.
	r._skeleton_dirty_list.add(&skel->dirty_list);

	r.free(tex);
	EXPECT_EQ(glIsTexture(tex_name), GLboolean(GL_FALSE));
	// The 8 x 8 render target is still alive at this point, so a counter of 0 also shows that its
	// colour buffer is not counted as texture memory.
	EXPECT_EQ(r.get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 0);
	r.free(target);
	EXPECT_EQ(glIsFramebuffer(rt_fbo), GLboolean(GL_FALSE));
	EXPECT_EQ(glIsTexture(rt_color), GLboolean(GL_FALSE));
	// The texture record was made by the render target and goes with it, although nobody freed its
	// RID directly.
	EXPECT_FALSE(r.is_texture(rt_tex));
	r.free(occluder);
	EXPECT_EQ(glIsBuffer(occ_vb), GLboolean(GL_FALSE));
	r.free(shadow);
	EXPECT_EQ(glIsFramebuffer(shadow_fbo), GLboolean(GL_FALSE));
	r.free(skeleton);
	// The skeleton was the only element added, so an empty list means that it was unlinked.
	EXPECT_EQ(r._skeleton_dirty_list.first(), nullptr);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

// The record is shared: its tex_id is the target's colour buffer. Freeing it alone would leave the
// render target with a texture RID that finds nothing, so the driver has to refuse before it
// deletes anything.
TEST_F(GLES2FreeTest, ARenderTargetsTextureGoesOnlyWithItsRenderTarget) {
	RID target = rasterizer->render_target_create();
	rasterizer->render_target_set_size(target, 8, 8);
	RID tex = rasterizer->render_target_get_texture(target);
	OutputCapture capture;
	rasterizer->free(tex);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' texture->render_target ' is true." });
	EXPECT_TRUE(rasterizer->is_texture(tex));
	// The two names still agree, so the refused call did not clear the record on its way out.
	EXPECT_EQ(rasterizer->texture_owner.get(tex)->tex_id, rasterizer->render_target_owner.get(target)->color);
}

// Builds two surfaces by hand, each with every kind of heap block set here: vertex array, index
// array, the morph target array and one inner array per morph target. The inner arrays have to be
// released before the array that points to them.
TEST_F(GLES2FreeTest, MeshesReleaseEverySurfaceAndItsRAMArrays) {
	RasterizerGLES2 &r = *rasterizer;
	RID mesh = gles2_free_make(r.mesh_owner);
	RasterizerGLES2::Mesh *m = r.mesh_owner.get(mesh);
	// Must match the length of the morph_targets_local arrays made below. No other field set here
	// tells how many inner arrays there are to release.
	m->morph_target_count = 2;
	for (int i = 0; i < 2; i++) {
		RasterizerGLES2::Surface *s = memnew(RasterizerGLES2::Surface);
		s->mesh = m;
		s->array_local = memnew_arr(uint8_t, 48);
		s->index_array_local = memnew_arr(uint8_t, 12);
		s->morph_targets_local = memnew_arr(RasterizerGLES2::Surface::MorphTarget, 2);
		for (int k = 0; k < 2; k++)
			s->morph_targets_local[k].array = memnew_arr(uint8_t, 24);
		glGenBuffers(1, &s->vertex_id);
		// A name from glGenBuffers becomes a buffer object only when it is first bound. Without
		// this bind glIsBuffer would answer false from the start, and the check after the free
		// would prove nothing.
		glBindBuffer(GL_ARRAY_BUFFER, s->vertex_id);
		glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
		m->surfaces.push_back(s);
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	// The name is taken from the second surface, so a free that stopped after the first one would
	// be noticed.
	GLuint vb = m->surfaces[1]->vertex_id;
	// The leak checker sees anything left behind.
	r.free(mesh);
	EXPECT_FALSE(r.is_mesh(mesh));
	EXPECT_EQ(glIsBuffer(vb), GLboolean(GL_FALSE));
}

TEST_F(GLES2FreeTest, AShaderGivesItsCustomCodeSlotBackToTheProgramOfItsMode) {
	RasterizerGLES2 &r = *rasterizer;
	struct Row {
		VisualServer::ShaderMode mode;
		ShaderGLES2 *program; // where the slot lives; null: no slot
		const char *expected;
	};
	// The expected text holds the id that create_custom_shader returned, so the first two rows
	// rely on it being 1. The text is compared as a whole, so any further output of the free fails
	// the row too.
	const Row rows[] = {
		{ VisualServer::SHADER_MATERIAL, r.material_shader, "freed code id 1\n" },
		{ VisualServer::SHADER_CANVAS_ITEM, r.canvas_shader, "freed code id 1\n" },
		{ VisualServer::SHADER_POST_PROCESS, nullptr, "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(int(row.mode));
		RID shader = gles2_free_make(r.shader_owner);
		RasterizerGLES2::Shader *s = r.shader_owner.get(shader);
		s->mode = row.mode;
		// The post process row gets id 1 although no program handed it out. Its silence therefore
		// shows that the mode decides whether a slot is given back, not a missing id.
		s->custom_code_id = row.program ? row.program->create_custom_shader() : 1;
		// As with the skeleton, the list element lives inside the record, so a queued shader has
		// to leave the list before it is deleted.
		r._shader_dirty_list.add(&s->dirty_list);
		OutputCapture capture;
		r.free(shader);
		EXPECT_EQ(capture.text(), row.expected);
		EXPECT_EQ(r._shader_dirty_list.first(), nullptr);
	}
}

TEST_F(GLES2FreeTest, AParticleSystemTakesTheMaterialItOwnsAlong) {
	RasterizerGLES2 &r = *rasterizer;
	struct Row {
		bool owned;
		bool material_left;
	};
	const Row rows[] = {
		{ true, false },
		{ false, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.owned);
		RID material = r.material_create();
		RID particles = r.particles_create();
		// The last argument makes the particle system the owner of the material. It is the only
		// difference between the rows, and it alone decides whether the material survives the free
		// below.
		r.particles_set_material(particles, material, row.owned);
		OutputCapture capture;
		r.free(particles);
		EXPECT_FALSE(r.is_particles(particles));
		EXPECT_EQ(r.is_material(material), row.material_left);
		EXPECT_EQ(capture.text(), "");
		// In the owned row the material is already gone and this call finds nothing, which is
		// silent. In the other row it releases the material that the test still owns.
		r.free(material);
	}
}

TEST_F(GLES2FreeTest, AMeshTakesTheMaterialsItsSurfacesOwnAlongAndAReloadKeepsOwnership) {
	RasterizerGLES2 &r = *rasterizer;
	Array arrays;
	// The array is indexed by array type, so it needs its full length before one slot can be
	// filled. The slots other than the vertices stay empty, and three points make one triangle
	// without indices.
	arrays.resize(VisualServer::ARRAY_MAX);
	DVector<Vector3> points;
	points.push_back(Vector3(0, 0, 0));
	points.push_back(Vector3(1, 0, 0));
	points.push_back(Vector3(0, 1, 0));
	arrays[VisualServer::ARRAY_VERTEX] = points;

	RID owned = r.material_create();
	RID borrowed = r.material_create();
	RID mesh = r.mesh_create();
	r.mesh_add_surface(mesh, VisualServer::PRIMITIVE_TRIANGLES, arrays, Array(), false);
	r.mesh_add_surface(mesh, VisualServer::PRIMITIVE_TRIANGLES, arrays, Array(), false);
	// Surface 0 owns its material and surface 1 only uses it, so one free of the mesh has to treat
	// its two surfaces differently.
	r.mesh_surface_set_material(mesh, 0, owned, true);
	r.mesh_surface_set_material(mesh, 1, borrowed, false);

	// Rebuilt after a lost context, the surfaces still own what they owned.
	std::string error;
	// The order is fixed: reload_vram makes GL objects, so a new context must be current before it
	// runs. The assertion ends the test if there is none, rather than letting GL calls run without
	// a context.
	varlo_test::GLTestContext::lose_context();
	ASSERT_TRUE(varlo_test::GLTestContext::recreate_context(&error)) << error;
	r.reload_vram();
	// The getter shows only that the link survived. Whether ownership did as well comes out when
	// the mesh is freed below.
	ASSERT_EQ(r.mesh_surface_get_material(mesh, 0), owned);

	OutputCapture capture;
	r.free(mesh);
	EXPECT_FALSE(r.is_mesh(mesh));
	EXPECT_FALSE(r.is_material(owned));
	EXPECT_TRUE(r.is_material(borrowed));
	EXPECT_EQ(capture.text(), "");
	r.free(borrowed);
}

// ---- VRAM reload ----

class GLES2ReloadTest : public RasterizerGLES2Test {};

TEST_F(GLES2ReloadTest, EveryTextureAndRenderTargetComesBackAfterALostContext) {
	RasterizerGLES2 &r = *rasterizer;
	DVector<uint8_t> bytes;
	// The values run from 0 to 195 in steps of 13, so no two bytes are alike and a swapped channel
	// or texel shows up in the comparison.
	for (int i = 0; i < 16; i++)
		bytes.push_back(uint8_t(i * 13));
	Image rgba(2, 2, 0, Image::FORMAT_RGBA, bytes);
	RID tex = r.texture_create();
	r.texture_allocate(tex, 2, 2, Image::FORMAT_RGBA, VisualServer::TEXTURE_FLAG_FILTER);
	r.texture_set_data(tex, rgba, VisualServer::CUBEMAP_LEFT);

	RID cube = r.texture_create();
	r.texture_allocate(cube, 2, 2, Image::FORMAT_RGBA, VisualServer::TEXTURE_FLAG_CUBEMAP);
	// Only one of the six faces gets data, so the reload also has to cope with faces that have no
	// copy to upload.
	r.texture_set_data(cube, rgba, VisualServer::CUBEMAP_TOP);

	RID target = r.render_target_create();
	r.render_target_set_size(target, 32, 16);
	RID rt_tex = r.render_target_get_texture(target);

	RID occluder = r.canvas_light_occluder_create();
	DVector<Vector2> lines;
	lines.push_back(Vector2(0, 0));
	lines.push_back(Vector2(3, 4));
	r.canvas_light_occluder_set_polylines(occluder, lines);

	RID vd = r.viewport_data_create();
	r._shadow_make_maps(); // as the first shadowed light does
	RID never_allocated = r.texture_create();
	// Taken after the uploads and compared after the reload. Uploading the kept copies again must
	// replace each texture's share, since adding to it would double the figure.
	int mem = r.get_render_info(VisualServer::INFO_TEXTURE_MEM_USED);

	OutputCapture capture;
	lose_and_reload();
	// Nothing to report: the texture never allocated waits for its size.
	EXPECT_EQ(capture.errors(), std::vector<std::string>());
	EXPECT_FALSE(r.texture_owner.get(never_allocated)->active);
	EXPECT_NE(r._texture_get_name(never_allocated), 0u);

	EXPECT_TRUE(r.keep_copies);
	EXPECT_EQ(glIsTexture(r.white_tex), GLboolean(GL_TRUE));
	// The texture is back with its contents, flags and share of memory.
	RasterizerGLES2::Texture *t = r.texture_owner.get(tex);
	ASSERT_TRUE(t->active);
	EXPECT_EQ(glIsTexture(t->tex_id), GLboolean(GL_TRUE));
	std::vector<uint8_t> got(16);
	glBindTexture(GL_TEXTURE_2D, t->tex_id);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(got[i], uint8_t(i * 13)) << i;
	GLint mag = 0;
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
	EXPECT_EQ(mag, GL_LINEAR);
	EXPECT_EQ(r.get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), mem);
	// The copy is still there after it was used, so the texture could survive another lost
	// context.
	EXPECT_FALSE(r.texture_get_data(tex, VisualServer::CUBEMAP_LEFT).empty());

	RasterizerGLES2::Texture *c = r.texture_owner.get(cube);
	glBindTexture(GL_TEXTURE_CUBE_MAP, c->tex_id);
	glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
	EXPECT_EQ(got[5], uint8_t(5 * 13));

	// The render target has a framebuffer of its size again, and its
	// texture names the new colour buffer.
	RasterizerGLES2::RenderTarget *rt = r.render_target_owner.get(target);
	EXPECT_EQ(rt->width, 32);
	EXPECT_EQ(rt->height, 16);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	// Both fields must follow the new colour buffer. A texture record left with the old name would
	// refer to an object of the lost context.
	EXPECT_EQ(r.texture_owner.get(rt_tex)->tex_id, rt->color);
	EXPECT_TRUE(r.texture_owner.get(rt_tex)->active);

	// Shadow maps, viewport data and occluders are made again too.
	ASSERT_GT(r.near_shadow_buffers.size(), 0);
	EXPECT_EQ(glIsFramebuffer(r.near_shadow_buffers[0].fbo), GLboolean(GL_TRUE));
	EXPECT_EQ(glIsFramebuffer(r.viewport_data_owner.get(vd)->lum_fbo), GLboolean(GL_TRUE));
	EXPECT_EQ(glIsBuffer(r.canvas_occluder_owner.get(occluder)->vertex_id), GLboolean(GL_TRUE));
	EXPECT_EQ(r.canvas_occluder_owner.get(occluder)->len, 2);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

// Counts the reload calls a texture hook receives.
class GLES2ReloadHookTarget : public Object {
	OBJ_TYPE(GLES2ReloadHookTarget, Object);

public:
	int calls = 0;
	RID last;
	void _reload(RID p_rid) {
		calls++;
		last = p_rid;
	}

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("_reload", &GLES2ReloadHookTarget::_reload);
	}
};

class GLES2ReloadWithHooksTest : public RasterizerGLES2Test {
protected:
	bool use_reload_hooks() const override { return true; }
};

TEST_F(GLES2ReloadWithHooksTest, ATextureWithAHookAndNoCopyIsCalledBackOnce) {
	// Registered before an instance is made, because registration binds _reload, and the hook is
	// called by that name.
	ObjectTypeDB::register_type<GLES2ReloadHookTarget>();
	GLES2ReloadHookTarget *target = memnew(GLES2ReloadHookTarget);
	RID tex = rasterizer->texture_create();
	rasterizer->texture_allocate(tex, 2, 2, Image::FORMAT_RGB, 0);
	// The hook is set before the data is uploaded, so no copy is kept of it. The reload then has
	// nothing of its own to upload and must turn to the hook.
	rasterizer->texture_set_reload_hook(tex, target->get_instance_ID(), "_reload");
	rasterizer->texture_set_data(tex, Image(2, 2, false, Image::FORMAT_RGB), VisualServer::CUBEMAP_LEFT);

	lose_and_reload();
	EXPECT_EQ(target->calls, 1);
	EXPECT_EQ(target->last, tex);
	// Allocated again from its own values, waiting for the hook's data.
	EXPECT_TRUE(rasterizer->texture_owner.get(tex)->active);
	memdelete(target);
}

// The shadow maps are made on demand. A reload that made them regardless would spend memory on a
// scene without shadows, and one that left wrong state behind would block the later request.
TEST_F(GLES2ReloadTest, ShadowMapsNoLightAskedForAreStillNotMadeAfterALostContext) {
	lose_and_reload();
	EXPECT_EQ(rasterizer->near_shadow_buffers.size(), 0);
	EXPECT_EQ(rasterizer->blur_shadow_buffer.fbo, 0u);
	// The first request after the reload makes them in the new context.
	rasterizer->_shadow_make_maps();
	ASSERT_GT(rasterizer->near_shadow_buffers.size(), 0);
	EXPECT_EQ(glIsFramebuffer(rasterizer->near_shadow_buffers[0].fbo), GLboolean(GL_TRUE));
	EXPECT_EQ(glIsFramebuffer(rasterizer->blur_shadow_buffer.fbo), GLboolean(GL_TRUE));
}

class GLES2ReloadSmallShadowsTest : public RasterizerGLES2Test {
protected:
	// Passes a limit of 8 to the driver's settings, small enough that the next test gets a blur
	// map but no near maps.
	void configure(Globals *p_globals) override { p_globals->set("rasterizer/max_shadow_buffer_size", 8); }
};

TEST_F(GLES2ReloadSmallShadowsTest, WithoutNearMapsTheBlurMapIsLeftAlone) {
	rasterizer->_shadow_make_maps(); // as the first shadowed light does
	ASSERT_EQ(rasterizer->near_shadow_buffers.size(), 0);
	GLuint blur_fbo = rasterizer->blur_shadow_buffer.fbo;
	lose_and_reload();
	EXPECT_EQ(rasterizer->blur_shadow_buffer.fbo, blur_fbo);
	EXPECT_EQ(rasterizer->blur_shadow_buffer.size, 8);
}

TEST_F(GLES2ReloadTest, ShadersTakeNewSlotsAndMaterialsRebuildTheirParameters) {
	RasterizerGLES2 &r = *rasterizer;
	RID shader = gles2_free_make(r.shader_owner);
	RasterizerGLES2::Shader *s = r.shader_owner.get(shader);
	s->mode = VisualServer::SHADER_MATERIAL;
	s->custom_code_id = r.material_shader->create_custom_shader();
	// Shader and material both stand at version 5, so the material counts as up to date. After the
	// reload the shader is at 1 and the material at 0; they differ again, which makes the material
	// rebuild its parameters.
	s->version = 5;
	s->valid = true;
	RID material = gles2_free_make(r.material_owner);
	r.material_owner.get(material)->shader_version = 5;

	lose_and_reload();
	// The pointer taken before the loss is still used, as a reload changes the record in place and
	// does not replace it.
	EXPECT_EQ(s->version, 1u);
	EXPECT_FALSE(s->valid);
	EXPECT_EQ(r.material_owner.get(material)->shader_version, 0u);
}

} // namespace
