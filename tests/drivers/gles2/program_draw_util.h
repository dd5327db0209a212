/*************************************************************************/
/*  program_draw_util.h                                                  */
/*************************************************************************/
#ifndef VARLO_TESTS_DRIVERS_GLES2_PROGRAM_DRAW_UTIL_H
#define VARLO_TESTS_DRIVERS_GLES2_PROGRAM_DRAW_UTIL_H

// Small GL helpers for tests that draw with a built-in program and read the
// result back as floats: a float render target (so values come back without
// 8-bit rounding), float source textures with nearest sampling, vertex
// arrays by generic attribute index, and constant matrices. Header-only;
// every name lives in namespace program_draw_util.

#include "core/math/camera_matrix.h"

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace program_draw_util {

typedef std::array<float, 4> RGBA;

// An RGBA32F colour target of p_width x p_height (with a 32-bit float depth
// buffer when asked), bound as the draw and read framebuffer with its
// viewport while it lives.
class FloatTarget {
	GLuint fbo = 0;
	GLuint color = 0;
	GLuint depth = 0;

public:
	int width;
	int height;

	FloatTarget(int p_width, int p_height, bool p_with_depth = false) :
			width(p_width), height(p_height) {
		glGenTextures(1, &color);
		glBindTexture(GL_TEXTURE_2D, color);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glGenFramebuffers(1, &fbo);
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
		if (p_with_depth) {
			glGenTextures(1, &depth);
			glBindTexture(GL_TEXTURE_2D, depth);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
		}
		glBindTexture(GL_TEXTURE_2D, 0);
		glViewport(0, 0, width, height);
		glDisable(GL_BLEND);
		glDisable(GL_DEPTH_TEST);
		glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	~FloatTarget() {
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteFramebuffers(1, &fbo);
		glDeleteTextures(1, &color);
		if (depth) {
			glDeleteTextures(1, &depth);
		}
	}
	FloatTarget(const FloatTarget &) = delete;
	FloatTarget &operator=(const FloatTarget &) = delete;

	// Whether GL accepts the target for drawing.
	bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

	// The colour of pixel (p_x, p_y), row 0 at the bottom.
	RGBA pixel(int p_x, int p_y) const {
		RGBA px = { { -1.0f, -1.0f, -1.0f, -1.0f } };
		glReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_FLOAT, px.data());
		return px;
	}

	// Every pixel, rows bottom first.
	std::vector<RGBA> pixels() const {
		std::vector<RGBA> all(width * height);
		glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, all.data());
		return all;
	}

	// The depth written at pixel (p_x, p_y).
	float depth_at(int p_x, int p_y) const {
		float d = -1.0f;
		glReadPixels(p_x, p_y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
		return d;
	}
};

// A p_width x p_height RGBA32F texture (rows bottom first), nearest
// sampling, clamped at the edges; bound on texture unit p_unit.
inline GLuint make_float_texture(int p_width, int p_height, const std::vector<RGBA> &p_texels, int p_unit = 0) {
	GLuint tex = 0;
	glActiveTexture(GL_TEXTURE0 + p_unit);
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, p_width, p_height, 0, GL_RGBA, GL_FLOAT, p_texels.data());
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glActiveTexture(GL_TEXTURE0);
	return tex;
}

// A texture of one texel value everywhere.
inline GLuint make_flat_texture(int p_width, int p_height, const RGBA &p_value, int p_unit = 0) {
	return make_float_texture(p_width, p_height, std::vector<RGBA>(p_width * p_height, p_value), p_unit);
}

// One vertex array: p_size floats per vertex for generic attribute p_index.
struct VertexArray {
	GLuint index;
	int size;
	std::vector<float> values;
};

// Draws p_count vertices as p_mode from the given arrays (each in a buffer
// of its own) and disables them again.
inline void draw_arrays(GLenum p_mode, int p_count, const std::vector<VertexArray> &p_arrays) {
	std::vector<GLuint> buffers(p_arrays.size());
	glGenBuffers((GLsizei)buffers.size(), buffers.data());
	for (size_t i = 0; i < p_arrays.size(); i++) {
		glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
		glBufferData(GL_ARRAY_BUFFER, p_arrays[i].values.size() * sizeof(float), p_arrays[i].values.data(), GL_STATIC_DRAW);
		glEnableVertexAttribArray(p_arrays[i].index);
		glVertexAttribPointer(p_arrays[i].index, p_arrays[i].size, GL_FLOAT, GL_FALSE, 0, nullptr);
	}
	glDrawArrays(p_mode, 0, p_count);
	glFinish();
	for (size_t i = 0; i < p_arrays.size(); i++) {
		glDisableVertexAttribArray(p_arrays[i].index);
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glDeleteBuffers((GLsizei)buffers.size(), buffers.data());
}

// The clip-space corners of the whole target, as vec4, in fan order.
inline std::vector<float> clip_quad() {
	return { -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1 };
}

// The texture coordinates of the whole texture, in the same order.
inline std::vector<float> uv_quad() {
	return { 0, 0, 1, 0, 1, 1, 0, 1 };
}

// A matrix that sends every point to (p_x, p_y, p_z): no linear part, only
// the translation column.
inline CameraMatrix constant_matrix(float p_x, float p_y, float p_z = 0.0f) {
	CameraMatrix m;
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			m.matrix[c][r] = 0.0f;
		}
	}
	m.matrix[3][0] = p_x;
	m.matrix[3][1] = p_y;
	m.matrix[3][2] = p_z;
	m.matrix[3][3] = 1.0f;
	return m;
}

// A built-in program's stage as the cache hands it to GL when no custom
// code is selected: the version line, the switched-on define lines, then the
// source with each marker word and the line feed in front of it removed.
inline std::string assemble_stage(const char *p_code, const std::vector<std::string> &p_define_lines) {
	std::string text = "#version 120\n";
	for (const std::string &d : p_define_lines) {
		text += d;
	}
	std::string code = p_code;
	const char *markers[] = { "VERTEX_SHADER_GLOBALS", "VERTEX_SHADER_CODE", "FRAGMENT_SHADER_GLOBALS", "FRAGMENT_SHADER_CODE", "LIGHT_SHADER_CODE" };
	for (const char *m : markers) {
		const size_t at = code.find(std::string("\n") + m);
		if (at != std::string::npos) {
			code.erase(at, 1 + std::string(m).size());
		}
	}
	return text + code;
}

// The depth packing of the built-in programs, as the GL computes it in
// 32-bit floats: base-256 digits in [0, 1), most significant in alpha.
inline RGBA pack_depth(float p_depth) {
	const float scale[4] = { 256.0f * 256.0f * 256.0f, 256.0f * 256.0f, 256.0f, 1.0f };
	RGBA q;
	for (int i = 0; i < 4; i++) {
		float v = p_depth * scale[i];
		q[i] = v - std::floor(v);
	}
	return { { q[0], q[1] - q[0] / 256.0f, q[2] - q[1] / 256.0f, q[3] - q[2] / 256.0f } };
}

// The reading of a packed texel.
inline float unpack_depth(const RGBA &p_texel) {
	return p_texel[0] / (256.0f * 256.0f * 256.0f) + p_texel[1] / (256.0f * 256.0f) + p_texel[2] / 256.0f + p_texel[3];
}

} // namespace program_draw_util

#endif // VARLO_TESTS_DRIVERS_GLES2_PROGRAM_DRAW_UTIL_H
