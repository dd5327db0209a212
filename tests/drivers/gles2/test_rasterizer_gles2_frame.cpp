/*************************************************************************/
/*  test_rasterizer_gles2_frame.cpp                                      */
/*************************************************************************/
// The frame and 2D-shadow part of the OpenGL driver's drawing side: the
// upload lists begin_frame empties, the scene's viewport data, 2D light
// occluder buffers and 2D light shadow buffers.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "support/test_env.h"

#include <vector>

namespace {

using varlo_test::OutputCapture;
using varlo_test::RasterizerGLES2Test;

// Puts objects straight into the driver's owners and dirty lists, without the calls that normally
// do so. A test can then hand begin_frame exactly the state it wants and read the result back from
// GL.
class GLES2FrameTest : public RasterizerGLES2Test {
protected:
	/// A float RGBA texture of p_w x p_h texels, as a bone or instance
	/// texture is.
	GLuint float_texture(int p_w, int p_h) {
		GLuint tex = 0;
		glGenTextures(1, &tex);
		glBindTexture(GL_TEXTURE_2D, tex);
		// The null pointer reserves storage without defined contents, so the values read back
		// later can only come from the upload under test. 32-bit floats keep the whole numbers
		// used here exact.
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, p_w, p_h, 0, GL_RGBA, GL_FLOAT, nullptr);
		glBindTexture(GL_TEXTURE_2D, 0);
		return tex;
	}

	std::vector<float> read_float_texture(GLuint p_tex, int p_texels) {
		// GL writes the complete level whatever the vector's size, so p_texels must be at least
		// the texture's width times its height.
		std::vector<float> texels(size_t(p_texels) * 4);
		glBindTexture(GL_TEXTURE_2D, p_tex);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
		glBindTexture(GL_TEXTURE_2D, 0);
		return texels;
	}
};

TEST_F(GLES2FrameTest, BeginFrameUploadsDirtyBonesAsThreeRowsPerBone) {
	RasterizerGLES2 &r = *rasterizer;
	RID rid = r.skeleton_owner.make_rid(memnew(RasterizerGLES2::Skeleton));
	RasterizerGLES2::Skeleton *skeleton = r.skeleton_owner.get(rid);
	skeleton->bones.resize(2);
	// Each entry carries its own position: bone 1, column 2, row 3 holds 123. A swapped row and
	// column, or the wrong bone, gives a different number.
	for (int b = 0; b < 2; b++)
		for (int c = 0; c < 4; c++)
			for (int row = 0; row < 4; row++)
				skeleton->bones[b].mtx[c][row] = float(b * 100 + c * 10 + row);
	// 3 x 2 bones round up to 8 texels.
	skeleton->tex_id = float_texture(8, 1);
	r._skeleton_dirty_list.add(&skeleton->dirty_list);

	r.begin_frame();
	EXPECT_EQ(r._skeleton_dirty_list.first(), nullptr);
	std::vector<float> texels = read_float_texture(skeleton->tex_id, 8);
	for (int b = 0; b < 2; b++) {
		for (int row = 0; row < 3; row++) {
			SCOPED_TRACE(testing::Message() << "bone " << b << " row " << row);
			// Each texel is one matrix row across the four columns, three texels to a bone. For
			// bone 1, row 2 it is texel 5, which starts at float 20 and holds 102, 112, 122, 132.
			// The fourth row is not uploaded.
			const float *t = &texels[(b * 3 + row) * 4];
			EXPECT_EQ(t[0], float(b * 100 + 0 + row));
			EXPECT_EQ(t[1], float(b * 100 + 10 + row));
			EXPECT_EQ(t[2], float(b * 100 + 20 + row));
			EXPECT_EQ(t[3], float(b * 100 + 30 + row));
		}
	}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2FrameTest, BeginFrameUploadsDirtyInstancesAsTheirMatrices) {
	RasterizerGLES2 &r = *rasterizer;
	RID rid = r.multimesh_owner.make_rid(memnew(RasterizerGLES2::MultiMesh));
	RasterizerGLES2::MultiMesh *mm = r.multimesh_owner.get(rid);
	// Element 0 is left as constructed and has to arrive as the identity. Element 1 gets 1 to 16,
	// so a change in the order of the values would show.
	mm->elements.resize(2);
	for (int k = 0; k < 16; k++)
		mm->elements[1].matrix[k] = float(k + 1);
	// An instance takes four texels, so two of them fill this 8 x 1 texture exactly.
	mm->tw = 8;
	mm->th = 1;
	mm->tex_id = float_texture(8, 1);
	r._multimesh_dirty_list.add(&mm->dirty_list);

	r.begin_frame();
	EXPECT_EQ(r._multimesh_dirty_list.first(), nullptr);
	std::vector<float> texels = read_float_texture(mm->tex_id, 8);
	const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	// Instance 1 starts at float 16, right behind the sixteen of instance 0. Both are uploaded in
	// the order the matrix stores them, with no transposing.
	for (int k = 0; k < 16; k++) {
		EXPECT_EQ(texels[k], identity[k]) << k;
		EXPECT_EQ(texels[16 + k], float(k + 1)) << k;
	}
	glDeleteTextures(1, &mm->tex_id);
	mm->tex_id = 0;
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2FrameTest, UploadsThatWouldOverrunTheStagingBufferOrHaveNoTextureAreSkipped) {
	// The staging buffer is the skinning buffer; without these checks the
	// upload would read and write past it, or upload into texture 0.
	RasterizerGLES2 &r = *rasterizer;
	// A texel is four floats, 16 bytes. The default 2048 KB give 2097152 / 16 = 131072 texels, so
	// the skeleton below gets 43691 bones, which need 131073.
	const int buffer_texels = r.skinned_buffer_size / 16;

	RID big_rid = r.skeleton_owner.make_rid(memnew(RasterizerGLES2::Skeleton));
	RasterizerGLES2::Skeleton *big = r.skeleton_owner.get(big_rid);
	big->bones.resize(buffer_texels / 3 + 1); // rounds up past the buffer
	big->tex_id = 1234567; // never touched
	r._skeleton_dirty_list.add(&big->dirty_list);

	RID bare_rid = r.skeleton_owner.make_rid(memnew(RasterizerGLES2::Skeleton));
	RasterizerGLES2::Skeleton *bare = r.skeleton_owner.get(bare_rid);
	// Four bones would fit easily. What this skeleton lacks is a texture, as its tex_id is not
	// set.
	bare->bones.resize(4);
	r._skeleton_dirty_list.add(&bare->dirty_list);

	RID crowded_rid = r.multimesh_owner.make_rid(memnew(RasterizerGLES2::MultiMesh));
	RasterizerGLES2::MultiMesh *crowded = r.multimesh_owner.get(crowded_rid);
	crowded->elements.resize(3); // 12 texels into a 4 x 1 texture
	crowded->tw = 4;
	crowded->th = 1;
	crowded->tex_id = 7654321;
	r._multimesh_dirty_list.add(&crowded->dirty_list);

	OutputCapture capture;
	r.begin_frame();
	// Three entries but two messages: one of the three is passed over without a report.
	EXPECT_EQ(capture.errors().size(), 2u);
	// Skipped entries leave the lists too. Left in, they would be tried again in each later frame.
	EXPECT_EQ(r._skeleton_dirty_list.first(), nullptr);
	EXPECT_EQ(r._multimesh_dirty_list.first(), nullptr);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
	// These names did not come from glGenTextures, so they are cleared before any clean-up could
	// hand them to GL.
	big->tex_id = 0;
	crowded->tex_id = 0;
}

TEST_F(GLES2FrameTest, BeginFrameEmptiesTheShaderListWhateverCompilingDoes) {
	RasterizerGLES2 &r = *rasterizer;
	RasterizerGLES2::Shader *shaders[2];
	// A reference to the array's pointer, so the loop fills the array itself and both shaders can
	// be checked after the frame.
	for (RasterizerGLES2::Shader *&s : shaders) {
		RID rid = r.shader_owner.make_rid(memnew(RasterizerGLES2::Shader));
		s = r.shader_owner.get(rid);
		s->mode = VisualServer::SHADER_POST_PROCESS;
		r._shader_dirty_list.add(&s->dirty_list);
	}
	r.begin_frame();
	// Whether the shaders compiled is not asked. What counts is that the list is empty and that
	// each shader knows it is out of it, so that it can be added again.
	EXPECT_EQ(r._shader_dirty_list.first(), nullptr);
	EXPECT_FALSE(shaders[0]->dirty_list.in_list());
	EXPECT_FALSE(shaders[1]->dirty_list.in_list());
}

TEST_F(GLES2FrameTest, BeginSceneMakesTheViewportDataCurrent) {
	RID vd = rasterizer->viewport_data_create();
	rasterizer->begin_scene(vd, RID(), VisualServer::SCENARIO_DEBUG_WIREFRAME);
	// The scene keeps the object the RID stands for, not the RID, so it is compared with what the
	// owner returns.
	EXPECT_EQ(rasterizer->current_vd, rasterizer->viewport_data_owner.get(vd));
	EXPECT_EQ(rasterizer->current_debug, VisualServer::SCENARIO_DEBUG_WIREFRAME);
}

// ---- 2D light occluders ----

TEST_F(GLES2FrameTest, OccluderSegmentsBecomeQuadsOfFourVerticesAndSixIndices) {
	RID occ = rasterizer->canvas_light_occluder_create();
	RasterizerGLES2::CanvasOccluder *o = rasterizer->canvas_occluder_owner.get(occ);
	// A new occluder has no points and no GL buffers; the buffers come with the first polylines.
	EXPECT_EQ(o->len, 0);
	EXPECT_EQ(o->vertex_id, 0u);

	DVector<Vector2> lines;
	// The points are read in pairs, as separate segments: (1, 2) to (3, 4) and (5, 6) to (7, 8).
	// Nothing joins (3, 4) to (5, 6).
	lines.push_back(Vector2(1, 2));
	lines.push_back(Vector2(3, 4));
	lines.push_back(Vector2(5, 6));
	lines.push_back(Vector2(7, 8));
	rasterizer->canvas_light_occluder_set_polylines(occ, lines);
	EXPECT_EQ(o->len, 4);
	std::vector<float> vertices(2 * 4 * 3);
	glBindBuffer(GL_ARRAY_BUFFER, o->vertex_id);
	glGetBufferSubData(GL_ARRAY_BUFFER, 0, vertices.size() * sizeof(float), vertices.data());
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	// Each segment becomes an upright quad, walked round its edge: both points at z 16384, then
	// back in reverse order at -16384.
	const std::vector<float> expected_vertices = {
		1, 2, 16384, 3, 4, 16384, 3, 4, -16384, 1, 2, -16384,
		5, 6, 16384, 7, 8, 16384, 7, 8, -16384, 5, 6, -16384
	};
	EXPECT_EQ(vertices, expected_vertices);
	std::vector<uint16_t> indices(12);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, o->index_id);
	glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, indices.size() * sizeof(uint16_t), indices.data());
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	// Two triangles to a quad that share its diagonal. The second quad repeats the first one's
	// pattern with 4 added.
	const std::vector<uint16_t> expected_indices = { 0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4 };
	EXPECT_EQ(indices, expected_indices);

	// Same count: the buffers are overwritten in place.
	GLuint vb = o->vertex_id;
	lines.set(0, Vector2(9, 9));
	rasterizer->canvas_light_occluder_set_polylines(occ, lines);
	// An unchanged name shows that the buffer was kept, which spares a new allocation when points
	// move but their number stays the same.
	EXPECT_EQ(o->vertex_id, vb);
	// No points: both buffers go.
	rasterizer->canvas_light_occluder_set_polylines(occ, DVector<Vector2>());
	EXPECT_EQ(o->vertex_id, 0u);
	EXPECT_EQ(o->index_id, 0u);
	EXPECT_EQ(o->len, 0);
	// Asks GL itself, as a cleared field alone would not show that the buffer was deleted.
	EXPECT_EQ(glIsBuffer(vb), GLboolean(GL_FALSE));
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2FrameTest, MoreOccluderSegmentsThanSixteenBitIndicesReachAreRefused) {
	RID occ = rasterizer->canvas_light_occluder_create();
	DVector<Vector2> lines;
	lines.resize(2 * 16384 + 2); // one segment more than 65536 / 4
	OutputCapture capture;
	rasterizer->canvas_light_occluder_set_polylines(occ, lines);
	EXPECT_EQ(capture.errors().size(), 1u);
	// The refusal leaves the occluder as it was: no points and no buffer.
	EXPECT_EQ(rasterizer->canvas_occluder_owner.get(occ)->len, 0);
	EXPECT_EQ(rasterizer->canvas_occluder_owner.get(occ)->vertex_id, 0u);

	// The largest count accepted: 16384 segments make 65536 vertices, whose last index, 65535, is
	// the highest that 16 bits hold. One more segment would need indices up to 65539. len counts
	// points, so it reads 32768.
	lines.resize(2 * 16384);
	rasterizer->canvas_light_occluder_set_polylines(occ, lines);
	EXPECT_EQ(rasterizer->canvas_occluder_owner.get(occ)->len, 2 * 16384);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2FrameTest, LightShadowBuffersAreSixteenHighAndCappedInWidth) {
	struct Row {
		int width;
		int expected_size;
		bool depth;
	};
	const int max = rasterizer->max_texture_size;
	// A plain width, one above the GL's limit that is cut down to it, and one made without depth
	// textures.
	const Row rows[] = { { 256, 256, true }, { max + 100, max, true }, { 64, 64, false } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.width);
		// Set on the driver before each creation, so that one GL can take both paths.
		rasterizer->read_depth_supported = row.depth;
		RID rid = rasterizer->canvas_light_shadow_buffer_create(row.width);
		ASSERT_TRUE(rid.is_valid());
		RasterizerGLES2::CanvasLightShadow *cls = rasterizer->canvas_light_shadow_owner.get(rid);
		EXPECT_EQ(cls->size, row.expected_size);
		EXPECT_EQ(cls->height, 16);
		glBindTexture(GL_TEXTURE_2D, cls->depth);
		GLint w = 0, h = 0, depth_bits = 0;
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_DEPTH_SIZE, &depth_bits);
		EXPECT_EQ(w, row.expected_size);
		EXPECT_EQ(h, 16);
		// A colour texture reports no depth bits, so this tells which of the two kinds was made.
		EXPECT_EQ(depth_bits > 0, row.depth);
		glBindFramebuffer(GL_FRAMEBUFFER, cls->fbo);
		EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		rasterizer->free(rid);
	}
	OutputCapture capture;
	EXPECT_FALSE(rasterizer->canvas_light_shadow_buffer_create(0).is_valid());
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' p_width <= 0 ' is true. returned: RID()" });
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

// ---- compressed storage against expanded data ----

void gles2_frame_fake_etc_decompress(Image *p_image) {
	// Stands in for a real decoder: grey texels of the image's size.
	DVector<uint8_t> data;
	// Three bytes to a texel, as the RGB format given below expects.
	data.resize(p_image->get_width() * p_image->get_height() * 3);
	{
		// The inner block ends the write access before the array is handed to the image.
		DVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < data.size(); i++)
			w[i] = 128;
	}
	p_image->create(p_image->get_width(), p_image->get_height(), 0, Image::FORMAT_RGB, data);
}

TEST_F(GLES2FrameTest, DataExpandedAfterTheStorageWasMadeCompressedIsRefused) {
	// ETC storage is compressed until the flags ask for linear colour; the
	// next upload is then expanded pixels, which must not go to GL as if
	// they were ETC blocks.
	rasterizer->etc_supported = true;
	void (*saved)(Image *) = Image::_image_decompress_etc;
	Image::_image_decompress_etc = gles2_frame_fake_etc_decompress;
	DVector<uint8_t> block;
	// One ETC block covers 4 x 4 texels in 8 bytes, so this is the complete image.
	block.resize(8);
	Image etc(4, 4, 0, Image::FORMAT_ETC, block);

	RID tex = rasterizer->texture_create();
	rasterizer->texture_allocate(tex, 4, 4, Image::FORMAT_ETC, 0);
	EXPECT_TRUE(rasterizer->texture_owner.get(tex)->compressed);
	// Changes the flags but not the storage, which stays compressed. That sets up the mismatch the
	// next upload runs into.
	rasterizer->texture_set_flags(tex, VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR);
	OutputCapture capture;
	rasterizer->texture_set_data(tex, etc, VisualServer::CUBEMAP_LEFT);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' compressed != texture->compressed ' is true." });
	// The refused upload must not be counted as memory in use.
	EXPECT_EQ(rasterizer->get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 0);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));

	// Allocated again under the new flags, the same data goes up expanded.
	rasterizer->texture_allocate(tex, 4, 4, Image::FORMAT_ETC, VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR);
	rasterizer->texture_set_data(tex, etc, VisualServer::CUBEMAP_LEFT);
	// 4 * 4 * 3 = 48 bytes of RGB. The compressed block would have counted as 8, so the number
	// also shows that the expanded pixels were stored.
	EXPECT_EQ(rasterizer->get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 48);
	Image::_image_decompress_etc = saved;
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

} // namespace
