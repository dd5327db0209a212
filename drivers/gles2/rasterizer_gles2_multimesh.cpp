/*************************************************************************/
/*  rasterizer_gles2_multimesh.cpp                                       */
/*************************************************************************/
// Multimesh records: one mesh drawn once per element, each element with its
// own transform (kept column-major, the form the GL calls take) and colour.
// With texture instancing the matrices are mirrored into a float texture of
// four texels per element, reallocated only when the count crosses a power
// of two and uploaded at most once a frame through the dirty list.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include <GL/glew.h>

#include <cmath>

namespace {

// Instance texture size for P (a power of two) elements, as square as a
// power-of-two size allows, four texels (one matrix) per element.
void gles2_multimesh_tex_size(uint32_t p_pot, int *r_w, int *r_h) {
	int tw, th;
	if (p_pot & 0xAAAAAAAA) {
		tw = (int)std::sqrt((double)p_pot * 2.0);
		th = tw / 2;
	} else {
		tw = (int)std::sqrt((double)p_pot);
		th = tw;
	}
	tw *= 4;
	if (th == 0)
		th = 1;
	*r_w = tw;
	*r_h = th;
}

} // namespace

RID RasterizerGLES2::multimesh_create() {
	MultiMesh *multimesh = memnew(MultiMesh);
	ERR_FAIL_COND_V(!multimesh, RID());
	return multimesh_owner.make_rid(multimesh);
}

void RasterizerGLES2::multimesh_set_instance_count(RID p_multimesh, int p_count) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	// Refused before the texture is touched, where the vector would refuse it.
	ERR_FAIL_COND(p_count < 0);

	if (use_texture_instancing) {
		const uint32_t pot = next_power_of_2((uint32_t)p_count);
		if (pot != next_power_of_2((uint32_t)multimesh->elements.size())) {
			int tw = 1, th = 1;
			if (p_count) {
				gles2_multimesh_tex_size(pot, &tw, &th);
				// The upload is staged through the skinned buffer (64 bytes an
				// element) and the texture must fit the GL's largest size.
				GLint max_size = 0;
				glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
				ERR_FAIL_COND((uint64_t)pot * 64 > (uint64_t)skinned_buffer_size || (max_size > 0 && (tw > max_size || th > max_size)));
			}
			if (multimesh->tex_id) {
				glDeleteTextures(1, &multimesh->tex_id);
				multimesh->tex_id = 0;
			}
			if (p_count) {
				multimesh->tw = tw;
				multimesh->th = th;
				glGenTextures(1, &multimesh->tex_id);
				glActiveTexture(GL_TEXTURE0);
				glBindTexture(GL_TEXTURE_2D, multimesh->tex_id);
				glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, tw, th, 0, GL_RGBA, GL_FLOAT, nullptr);
				glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
				glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
				glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
				glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
				glBindTexture(GL_TEXTURE_2D, 0);
			}
		}
		if (!multimesh->dirty_list.in_list())
			_multimesh_dirty_list.add(&multimesh->dirty_list);
	}

	const int old_count = multimesh->elements.size();
	ERR_FAIL_COND(multimesh->elements.resize(p_count) != OK);
	// A new element's colour is otherwise whatever the memory held; opaque
	// white draws the mesh unchanged until a colour is set.
	for (int i = old_count; i < p_count; i++) {
		unsigned char *c = multimesh->elements[i].color;
		c[0] = c[1] = c[2] = c[3] = 255;
	}
}

int RasterizerGLES2::multimesh_get_instance_count(RID p_multimesh) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, -1);
	return multimesh->elements.size();
}

void RasterizerGLES2::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	multimesh->mesh = p_mesh;
}

void RasterizerGLES2::multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	multimesh->aabb = p_aabb;
}

void RasterizerGLES2::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->elements.size());

	float *m = multimesh->elements[p_index].matrix;
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++)
			m[c * 4 + r] = p_transform.basis.elements[r][c];
		m[c * 4 + 3] = 0;
	}
	m[12] = p_transform.origin.x;
	m[13] = p_transform.origin.y;
	m[14] = p_transform.origin.z;
	m[15] = 1;

	if (multimesh->tex_id && !multimesh->dirty_list.in_list())
		_multimesh_dirty_list.add(&multimesh->dirty_list);
}

void RasterizerGLES2::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->elements.size());

	unsigned char *c = multimesh->elements[p_index].color;
	const float channels[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
	for (int i = 0; i < 4; i++) {
		float x = 255.0f * channels[i];
		if (x < 0)
			c[i] = 0;
		else if (x > 255)
			c[i] = 255;
		else if (x != x)
			c[i] = 0; // no byte stands for NaN, and casting it is undefined
		else
			c[i] = (unsigned char)(int)x;
	}

	if (multimesh->tex_id && !multimesh->dirty_list.in_list())
		_multimesh_dirty_list.add(&multimesh->dirty_list);
}

RID RasterizerGLES2::multimesh_get_mesh(RID p_multimesh) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, RID());
	return multimesh->mesh;
}

AABB RasterizerGLES2::multimesh_get_aabb(RID p_multimesh) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, AABB());
	return multimesh->aabb;
}

Transform RasterizerGLES2::multimesh_instance_get_transform(RID p_multimesh, int p_index) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Transform());
	ERR_FAIL_INDEX_V(p_index, multimesh->elements.size(), Transform());

	const float *m = multimesh->elements[p_index].matrix;
	Transform t;
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++)
			t.basis.elements[r][c] = m[c * 4 + r];
	}
	t.origin = Vector3(m[12], m[13], m[14]);
	return t;
}

Color RasterizerGLES2::multimesh_instance_get_color(RID p_multimesh, int p_index) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Color(0, 0, 0, 1));
	ERR_FAIL_INDEX_V(p_index, multimesh->elements.size(), Color(0, 0, 0, 1));

	const unsigned char *c = multimesh->elements[p_index].color;
	return Color(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0);
}

void RasterizerGLES2::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	multimesh->visible = p_visible;
}

int RasterizerGLES2::multimesh_get_visible_instances(RID p_multimesh) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, -1);
	return multimesh->visible;
}
