// Scene drawing of the OpenGL driver: the part the resource side relies on
// (shadow maps, 2D occluders and shadow buffers, render lists).
//
// Drawing itself joins later: every other drawing operation here does
// nothing and returns its neutral value, so a frame runs through the whole
// server without putting anything on screen.

#include "drivers/gles2/rasterizer_gles2.h"

#include "core/os/memory.h"

namespace {

// Occluder segments become quads of four vertices and six 16-bit indices.
const int GLES2_DRAW_OCCLUDER_VERTS_PER_SEGMENT = 4;
const int GLES2_DRAW_OCCLUDER_INDICES_PER_SEGMENT = 6;
// The highest vertex number has to fit in 16 bits: 65536 / 4 gives 16384 segments, and the last of
// them starts at vertex 65532 and ends at 65535.
const int GLES2_DRAW_MAX_OCCLUDER_SEGMENTS = 65536 / GLES2_DRAW_OCCLUDER_VERTS_PER_SEGMENT;

} // namespace

// ============================================================================
// Canvas
// ============================================================================

void RasterizerGLES2::canvas_debug_viewport_shadows(CanvasLight *p_lights_with_shadow) {}

// ============================================================================
// 2D occluders and light shadow buffers
// ============================================================================

RID RasterizerGLES2::canvas_light_occluder_create() {
	CanvasOccluder *occluder = memnew(CanvasOccluder);
	return canvas_occluder_owner.make_rid(occluder);
}

// Takes points in pairs, each pair being one independent segment, so five points give two segments
// and the last point adds no geometry. The GL buffers are reused while the point count stays the
// same and recreated when it changes. An empty list just releases them.
void RasterizerGLES2::canvas_light_occluder_set_polylines(RID p_occluder, const DVector<Vector2> &p_lines) {
	CanvasOccluder *occluder = canvas_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	// Indices are 16 bits: more segments than their quads can number are
	// refused before anything changes.
	ERR_FAIL_COND(p_lines.size() / 2 > GLES2_DRAW_MAX_OCCLUDER_SEGMENTS);

	occluder->lines = p_lines;

	// Zeroing the ids matters as much as deleting the buffers: the generation steps further down
	// create a buffer only where the id is 0. With len at 0 as well, the record is already
	// consistent if the empty list returns early.
	if (p_lines.size() != occluder->len) {
		if (occluder->index_id) {
			glDeleteBuffers(1, &occluder->index_id);
			occluder->index_id = 0;
		}
		if (occluder->vertex_id) {
			glDeleteBuffers(1, &occluder->vertex_id);
			occluder->vertex_id = 0;
		}
		occluder->len = 0;
	}

	if (p_lines.size() == 0)
		return;

	int segments = p_lines.size() / 2;
	Vector<float> vertices;
	vertices.resize(segments * GLES2_DRAW_OCCLUDER_VERTS_PER_SEGMENT * 3);
	Vector<uint16_t> indices;
	indices.resize(segments * GLES2_DRAW_OCCLUDER_INDICES_PER_SEGMENT);
	{
		// The read access lives only in this block, so it is released before the uploads, which
		// use the local vectors alone.
		DVector<Vector2>::Read r = p_lines.read();
		float *vw = vertices.ptr();
		uint16_t *iw = indices.ptr();
		for (int s = 0; s < segments; s++) {
			const Vector2 &a = r[s * 2 + 0];
			const Vector2 &b = r[s * 2 + 1];
			// z 0: the segment itself; z 1: the same end pushed away from
			// the light by the shadow program.
			const float quad[12] = { a.x, a.y, 0, b.x, b.y, 0, b.x, b.y, 1, a.x, a.y, 1 };
			for (int k = 0; k < 12; k++)
				vw[s * 12 + k] = quad[k];
			// Each segment owns its four vertices, so indices are offset by four per segment:
			// segment 2 has base 8 and yields the triangles 8, 9, 10 and 10, 11, 8.
			uint16_t base = uint16_t(s * GLES2_DRAW_OCCLUDER_VERTS_PER_SEGMENT);
			const uint16_t quad_idx[6] = { 0, 1, 2, 2, 3, 0 };
			for (int k = 0; k < 6; k++)
				iw[s * 6 + k] = uint16_t(base + quad_idx[k]);
		}
	}

	if (!occluder->vertex_id)
		glGenBuffers(1, &occluder->vertex_id);
	glBindBuffer(GL_ARRAY_BUFFER, occluder->vertex_id);
	glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(float), vertices.ptr(), GL_STATIC_DRAW);
	// Left bound, this buffer would make later client-memory vertex pointers be read as offsets
	// into it.
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	if (!occluder->index_id)
		glGenBuffers(1, &occluder->index_id);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, occluder->index_id);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(uint16_t), indices.ptr(), GL_STATIC_DRAW);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	// Counts points, not segments or indices, because the next call compares it with the size of
	// its own list.
	occluder->len = p_lines.size();
}

RID RasterizerGLES2::canvas_light_shadow_buffer_create(int p_width) {
	static const int SHADOW_BUFFER_HEIGHT = 16;
	ERR_FAIL_COND_V(p_width <= 0, RID());

	CanvasLightShadow *cls = memnew(CanvasLightShadow);
	// The width is capped only when a texture limit is known: a request for 8192 under a limit of
	// 4096 gives 4096, while a limit of 0 leaves it as asked. The size field holds the real width.
	cls->size = (max_texture_size > 0 && p_width > max_texture_size) ? max_texture_size : p_width;
	cls->height = SHADOW_BUFFER_HEIGHT;

	glActiveTexture(GL_TEXTURE0);
	glGenFramebuffers(1, &cls->fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, cls->fbo);
	glGenRenderbuffers(1, &cls->rbo);

	// Either branch leaves the texture of the buffer in the depth field: a real depth texture
	// here, or an RGBA colour texture in the other branch, where the renderbuffer serves the depth
	// test.
	if (read_depth_supported) {
		glGenTextures(1, &cls->depth);
		glBindTexture(GL_TEXTURE_2D, cls->depth);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, cls->size, cls->height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, cls->depth, 0);
		// This framebuffer has no colour attachment, so colour drawing and reading are switched
		// off; otherwise some drivers report it as incomplete. The setting belongs to the bound
		// framebuffer and leaves the base one unchanged.
		glDrawBuffer(GL_NONE);
		glReadBuffer(GL_NONE);
	} else {
		glBindRenderbuffer(GL_RENDERBUFFER, cls->rbo);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, cls->size, cls->height);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, cls->rbo);
		glGenTextures(1, &cls->depth);
		glBindTexture(GL_TEXTURE_2D, cls->depth);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, cls->size, cls->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cls->depth, 0);
	}

	// The check applies to the framebuffer currently bound, so the result is saved before the base
	// framebuffer is bound again.
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, base_framebuffer);
	glBindTexture(GL_TEXTURE_2D, 0);
	// No RID exists yet, so a failed buffer must be released here in full. The renderbuffer is
	// generated in both branches and needs deleting in both. The local status stays usable after
	// the record is gone.
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		glDeleteFramebuffers(1, &cls->fbo);
		glDeleteRenderbuffers(1, &cls->rbo);
		glDeleteTextures(1, &cls->depth);
		memdelete(cls);
	}
	ERR_FAIL_COND_V(status != 0x8CD5, RID());

	return canvas_light_shadow_owner.make_rid(cls);
}

void RasterizerGLES2::canvas_light_shadow_buffer_update(RID p_buffer, const Matrix32 &p_light_xform, int p_light_mask, float p_near, float p_far, CanvasLightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) {}
