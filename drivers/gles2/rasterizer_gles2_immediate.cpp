/*************************************************************************/
/*  rasterizer_gles2_immediate.cpp                                       */
/*************************************************************************/
// Immediate geometry: chunks built vertex by vertex between immediate_begin
// and immediate_end, kept in RAM (no GL object) with a box that grows with
// every vertex. The current normal, tangent, colour and UVs live in the
// rasterizer and are shared by every immediate; a chunk's mask says which
// of them its vertices take.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

// Records sequences of vertices under a handle and replays nothing itself: it fills the lists that
// a later draw can read. A begin call opens a chunk, attribute calls set current values, each
// vertex call copies those values beside the position, and an end call closes the chunk. The
// building flag enforces that order, so calls made out of turn fail without changing the record.
// Clearing drops the chunks and is refused while one is open.
RID RasterizerGLES2::immediate_create() {
	Immediate *im = memnew(Immediate);
	ERR_FAIL_COND_V(!im, RID());
	return immediate_owner.make_rid(im);
}

void RasterizerGLES2::immediate_begin(RID p_immediate, VisualServer::PrimitiveType p_rimitive, RID p_texture) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(im->building);
	// Drawing maps the primitive through a table of the seven types; a value
	// outside it would be read past the table's end.
	ERR_FAIL_INDEX((int)p_rimitive, (int)VisualServer::PRIMITIVE_MAX);

	Immediate::Chunk ic;
	ic.texture = p_texture;
	ic.primitive = p_rimitive;
	im->chunks.push_back(ic);
	// Each chunk starts with no attributes. The values last set remain in the rasterizer, but
	// vertices ignore them until a setter raises the bit again.
	im->mask = 0;
	im->building = true;
}

void RasterizerGLES2::immediate_vertex(RID p_immediate, const Vector3 &p_vertex) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);

	// The list cannot be empty here: building is set only after begin has appended a chunk, and
	// clear refuses to run until end.
	Immediate::Chunk *c = &im->chunks.back()->get();

	// The first vertex of a lone chunk restarts the box at zero size, so the origin or an older
	// box does not stretch it. Later chunks extend the same box.
	if (c->vertices.empty() && im->chunks.size() == 1) {
		im->aabb = AABB(p_vertex, Vector3());
	} else {
		Vector3 begin = im->aabb.pos;
		// The box stores a corner and a size, so the far corner is rebuilt before comparing.
		// Example: after (1,0,0), vertex (-1,2,0) gives begin (-1,0,0), end (1,2,0) and size
		// (2,2,0).
		Vector3 end = im->aabb.pos + im->aabb.size;
		for (int i = 0; i < 3; i++) {
			if (p_vertex[i] < begin[i])
				begin[i] = p_vertex[i];
			if (p_vertex[i] > end[i])
				end[i] = p_vertex[i];
		}
		im->aabb.pos = begin;
		im->aabb.size = end - begin;
	}

	// Attribute arrays match the vertices index for index when the attribute is set before the
	// chunk's first vertex. Later vertices repeat the current value until it changes.
	if (im->mask & VisualServer::ARRAY_FORMAT_NORMAL)
		c->normals.push_back(chunk_normal);
	if (im->mask & VisualServer::ARRAY_FORMAT_TANGENT)
		c->tangents.push_back(chunk_tangent);
	if (im->mask & VisualServer::ARRAY_FORMAT_COLOR)
		c->colors.push_back(chunk_color);
	if (im->mask & VisualServer::ARRAY_FORMAT_TEX_UV)
		c->uvs.push_back(chunk_uv);
	if (im->mask & VisualServer::ARRAY_FORMAT_TEX_UV2)
		c->uvs2.push_back(chunk_uv2);
	im->mask |= VisualServer::ARRAY_FORMAT_VERTEX;
	c->vertices.push_back(p_vertex);
}

void RasterizerGLES2::immediate_normal(RID p_immediate, const Vector3 &p_normal) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	im->mask |= VisualServer::ARRAY_FORMAT_NORMAL;
	// The bit belongs to this immediate but the value is shared, so with two immediates open, the
	// latest normal set through either is used by both.
	chunk_normal = p_normal;
}

void RasterizerGLES2::immediate_tangent(RID p_immediate, const Plane &p_tangent) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	im->mask |= VisualServer::ARRAY_FORMAT_TANGENT;
	chunk_tangent = p_tangent;
}

void RasterizerGLES2::immediate_color(RID p_immediate, const Color &p_color) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	im->mask |= VisualServer::ARRAY_FORMAT_COLOR;
	chunk_color = p_color;
}

void RasterizerGLES2::immediate_uv(RID p_immediate, const Vector2 &tex_uv) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	im->mask |= VisualServer::ARRAY_FORMAT_TEX_UV;
	chunk_uv = tex_uv;
}

void RasterizerGLES2::immediate_uv2(RID p_immediate, const Vector2 &tex_uv) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	im->mask |= VisualServer::ARRAY_FORMAT_TEX_UV2;
	chunk_uv2 = tex_uv;
}

void RasterizerGLES2::immediate_end(RID p_immediate) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	im->building = false;
}

void RasterizerGLES2::immediate_clear(RID p_immediate) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(im->building);
	// With the list empty, the next begin makes a lone chunk, whose first vertex restarts the box.
	// The material is kept.
	im->chunks.clear();
}

AABB RasterizerGLES2::immediate_get_aabb(RID p_immediate) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND_V(!im, AABB());
	return im->aabb;
}

void RasterizerGLES2::immediate_set_material(RID p_immediate, RID p_material) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	// Allowed at any time, even while a chunk is open, since the material belongs to the whole
	// immediate, unlike the texture, which is per chunk.
	im->material = p_material;
}

RID RasterizerGLES2::immediate_get_material(RID p_immediate) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND_V(!im, RID());
	return im->material;
}
