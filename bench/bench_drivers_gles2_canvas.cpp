/*************************************************************************/
/*  bench_drivers_gles2_canvas.cpp                                       */
/*************************************************************************/
// One frame of 10k textured canvas items (a square each, one shared 16x16
// texture, z spread over 16 layers; /24 items of 24x24 pixels, about 19
// times the window's area drawn, /4 items of 4x4, about half of it) through VisualServerRaster
// over the OpenGL driver, drawn into the 640x480 window of Mesa's software
// renderer; every frame ends with glFinish so the GL's work is counted.
// Times in ms per frame; CPU is the whole process's (the GL's rasterizer
// thread too), so it reads as the frame's cost on one core even when the
// machine is busy. Counters per frame: draw_calls (the render statistics
// of get_render_info) and draw_commands (the GL draws the canvas issued; a
// batch of items is one).
//
//   Canvas10kTextured .. the engine's frame; the second argument is 1 with
//                        canvas batching, 0 with every item drawn by itself
//   BareGL10kQuads ..... the peer: the same 10k quads, texture and blending
//                        with bare GL calls, one glDrawArrays per quad
//                        after a uniform update, as a canvas draws them
//   BareGL10kBatched ... the same quads in one glDrawArrays: what the GL
//                        costs without per-item calls
//
// Run with LP_NUM_THREADS=1 (set here unless the environment says
// otherwise) on one core: taskset -c 3. It needs the tests' GL context
// (test_support linked); without it the program says so and measures
// nothing.

#include <benchmark/benchmark.h>

#ifdef VARLO_BENCH_TEST_SUPPORT
#include "support/gl_test_context.h"

#include "core/globals.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "drivers/gles2/rasterizer_gles2_private.h"
#include "servers/visual/visual_server_raster.h"

#include <GL/glew.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const int CANVAS_BENCH_ITEMS = 10000;
const int CANVAS_BENCH_W = 640; // the platform's default video mode
const int CANVAS_BENCH_H = 480;

// Deterministic positions (xorshift; the engine's generator is not used).
struct CanvasBenchRandom {
	uint32_t state = 2463534242u;
	float next(float p_lo, float p_hi) {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return p_lo + (p_hi - p_lo) * float((state >> 8) / 16777216.0);
	}
};

// The item positions for items of p_side pixels, the same for the
// engine's frame and the peers.
std::vector<Vector2> canvas_bench_positions(float p_side) {
	std::vector<Vector2> pos;
	CanvasBenchRandom random;
	for (int i = 0; i < CANVAS_BENCH_ITEMS; i++) {
		const float x = random.next(0, CANVAS_BENCH_W - p_side);
		pos.push_back(Vector2(x, random.next(0, CANVAS_BENCH_H - p_side)));
	}
	return pos;
}

// The GL context, or false with the benchmark marked skipped.
bool canvas_bench_gl(benchmark::State &state) {
	setenv("LP_NUM_THREADS", "1", 0);
	std::string error;
	if (!varlo_test::GLTestContext::ensure(&error, CANVAS_BENCH_W, CANVAS_BENCH_H)) {
		state.SkipWithError(error.c_str());
		return false;
	}
	return true;
}

// 16x16 RGBA: a checker of two half-transparent colours, so blending and
// filtering do real work.
Image canvas_bench_texture_image() {
	DVector<uint8_t> d;
	d.resize(16 * 16 * 4);
	{
		DVector<uint8_t>::Write w = d.write();
		for (int i = 0; i < 16 * 16; i++) {
			const bool odd = ((i % 16) / 4 + (i / 16) / 4) % 2;
			const uint8_t px[4] = { uint8_t(odd ? 230 : 40), uint8_t(odd ? 120 : 200), uint8_t(odd ? 30 : 240), uint8_t(odd ? 200 : 160) };
			memcpy(w.ptr() + i * 4, px, 4);
		}
	}
	return Image(16, 16, 0, Image::FORMAT_RGBA, d);
}

// The server over the driver with 10k items of p_side pixels, made for
// one run and freed after it.
struct CanvasBenchScene {
	bool ok = false;
	std::string error;
	Globals *globals = nullptr;
	RasterizerGLES2 *rasterizer = nullptr;
	VisualServerRaster *vs = nullptr;
	RID vp, canvas, texture;
	std::vector<RID> items;

	explicit CanvasBenchScene(float p_side) {
		globals = memnew(Globals);
		rasterizer = memnew(RasterizerGLES2(false, true, true, false));
		vs = memnew(VisualServerRaster(rasterizer));
		vs->init();
		vp = vs->viewport_create();
		VisualServer::ViewportRect rect;
		rect.width = CANVAS_BENCH_W;
		rect.height = CANVAS_BENCH_H;
		vs->viewport_set_rect(vp, rect);
		vs->viewport_attach_to_screen(vp, 0);
		canvas = vs->canvas_create();
		vs->viewport_attach_canvas(vp, canvas);
		texture = vs->texture_create_from_image(canvas_bench_texture_image());

		const std::vector<Vector2> pos = canvas_bench_positions(p_side);
		for (int i = 0; i < CANVAS_BENCH_ITEMS; i++) {
			RID ci = vs->canvas_item_create();
			vs->canvas_item_set_parent(ci, canvas);
			Matrix32 m;
			m.elements[2] = pos[i];
			vs->canvas_item_set_transform(ci, m);
			vs->canvas_item_set_z(ci, i % 16);
			vs->canvas_item_add_texture_rect(ci, Rect2(0, 0, p_side, p_side), texture, false);
			items.push_back(ci);
		}
		vs->draw(); // the first frame compiles the programs and computes bounds
		glFinish();
		// Something must have been drawn, or the figures mean nothing: at
		// least a tenth of what the items cover without overlap.
		std::string px = varlo_test::GLTestContext::read_pixels(0, 0, CANVAS_BENCH_W, CANVAS_BENCH_H);
		int lit = 0;
		for (size_t i = 0; i + 3 < px.size(); i += 4)
			lit += (px[i] || px[i + 1] || px[i + 2]) ? 1 : 0;
		const int want = std::min<int>(CANVAS_BENCH_W * CANVAS_BENCH_H, int(CANVAS_BENCH_ITEMS * p_side * p_side)) / 10;
		if (lit < want) {
			error = "the first frame left the window (nearly) empty: " + std::to_string(lit) + " pixels drawn";
			return;
		}
		ok = true;
	}
	~CanvasBenchScene() {
		for (RID rid : items)
			vs->free(rid);
		vs->free(texture);
		vs->free(canvas);
		vs->free(vp);
		vs->finish();
		memdelete(vs);
		memdelete(rasterizer);
		memdelete(globals);
	}
};

// state.range(0) is the side of an item in pixels, state.range(1) the
// canvas batching switch.
void Canvas10kTextured(benchmark::State &state) {
	if (!canvas_bench_gl(state))
		return;
	CanvasBenchScene s(float(state.range(0)));
	s.rasterizer->canvas_batching = state.range(1) != 0;
	if (!s.ok) {
		state.SkipWithError(s.error.c_str());
		return;
	}
	for (auto _ : state) {
		s.vs->draw();
		glFinish();
	}
	state.counters["draw_calls"] = s.rasterizer->get_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME);
	state.counters["draw_commands"] = s.rasterizer->_rinfo.ci_draw_commands;
}

// The peer's program: a position offset per draw, a texture, a modulate.
const char *canvas_bench_vs = "#version 120\n"
							  "attribute vec2 vertex; attribute vec2 uv_in; uniform vec2 offset; uniform vec2 screen;\n"
							  "varying vec2 uv;\n"
							  "void main() { uv = uv_in; vec2 p = (vertex + offset) / screen * 2.0 - 1.0; gl_Position = vec4(p.x, -p.y, 0.0, 1.0); }\n";
const char *canvas_bench_fs = "#version 120\n"
							  "uniform sampler2D tex; uniform vec4 modulate; varying vec2 uv;\n"
							  "void main() { gl_FragColor = texture2D(tex, uv) * modulate; }\n";

struct CanvasBenchBareGL {
	GLuint program = 0, vbo = 0, tex = 0;
	GLint offset_loc = -1;

	explicit CanvasBenchBareGL(float p_side) {
		GLuint shaders[2] = { glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER) };
		const char *src[2] = { canvas_bench_vs, canvas_bench_fs };
		program = glCreateProgram();
		for (int i = 0; i < 2; i++) {
			glShaderSource(shaders[i], 1, &src[i], nullptr);
			glCompileShader(shaders[i]);
			glAttachShader(program, shaders[i]);
		}
		glBindAttribLocation(program, 0, "vertex");
		glBindAttribLocation(program, 1, "uv_in");
		glLinkProgram(program);
		for (GLuint s : shaders)
			glDeleteShader(s);
		offset_loc = glGetUniformLocation(program, "offset");

		// Per quad, 4 corners of (x, y, u, v) as a fan; the batched draw
		// reads all quads' corners already placed, as triangles.
		Image img = canvas_bench_texture_image();
		DVector<uint8_t> d = img.get_data();
		DVector<uint8_t>::Read r = d.read();
		glGenTextures(1, &tex);
		glBindTexture(GL_TEXTURE_2D, tex);
		// The sampling the engine's default texture flags ask for: filtered,
		// mipmapped, repeating.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, r.ptr());
		glGenerateMipmap(GL_TEXTURE_2D);

		const float s = p_side;
		std::vector<float> v = { 0, 0, 0, 0, s, 0, 1, 0, s, s, 1, 1, 0, s, 0, 1 };
		const std::vector<Vector2> pos = canvas_bench_positions(p_side);
		for (const Vector2 &p : pos) {
			const float c[6][4] = { { 0, 0, 0, 0 }, { s, 0, 1, 0 }, { s, s, 1, 1 }, { 0, 0, 0, 0 }, { s, s, 1, 1 }, { 0, s, 0, 1 } };
			for (const auto &k : c) {
				v.push_back(k[0] + p.x);
				v.push_back(k[1] + p.y);
				v.push_back(k[2]);
				v.push_back(k[3]);
			}
		}
		glGenBuffers(1, &vbo);
		glBindBuffer(GL_ARRAY_BUFFER, vbo);
		glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(float), v.data(), GL_STATIC_DRAW);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}
	~CanvasBenchBareGL() {
		glDeleteBuffers(1, &vbo);
		glDeleteTextures(1, &tex);
		glDeleteProgram(program);
	}

	// Binds the state both peers share; p_offset_floats is where the
	// corners start in the buffer.
	void begin(int p_offset_floats) {
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glViewport(0, 0, CANVAS_BENCH_W, CANVAS_BENCH_H);
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glDisable(GL_DEPTH_TEST);
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		glUseProgram(program);
		glUniform2f(glGetUniformLocation(program, "screen"), CANVAS_BENCH_W, CANVAS_BENCH_H);
		glUniform4f(glGetUniformLocation(program, "modulate"), 1, 1, 1, 1);
		glUniform1i(glGetUniformLocation(program, "tex"), 0);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, tex);
		glBindBuffer(GL_ARRAY_BUFFER, vbo);
		glEnableVertexAttribArray(0);
		glEnableVertexAttribArray(1);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, (void *)(intptr_t)(p_offset_floats * 4));
		glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, (void *)(intptr_t)(p_offset_floats * 4 + 8));
	}
	void end() {
		glDisableVertexAttribArray(0);
		glDisableVertexAttribArray(1);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glUseProgram(0);
	}
};

void BareGL10kQuads(benchmark::State &state) {
	if (!canvas_bench_gl(state))
		return;
	CanvasBenchBareGL peer(float(state.range(0)));
	const std::vector<Vector2> pos = canvas_bench_positions(float(state.range(0)));
	for (auto _ : state) {
		peer.begin(0);
		for (const Vector2 &p : pos) {
			glUniform2f(peer.offset_loc, p.x, p.y);
			glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
		}
		peer.end();
		glFinish();
	}
	state.counters["draw_calls"] = CANVAS_BENCH_ITEMS;
}

void BareGL10kBatched(benchmark::State &state) {
	if (!canvas_bench_gl(state))
		return;
	CanvasBenchBareGL peer(float(state.range(0)));
	for (auto _ : state) {
		peer.begin(16);
		glUniform2f(peer.offset_loc, 0, 0);
		glDrawArrays(GL_TRIANGLES, 0, CANVAS_BENCH_ITEMS * 6);
		peer.end();
		glFinish();
	}
	state.counters["draw_calls"] = 1;
}

} // namespace

BENCHMARK(Canvas10kTextured)->ArgNames({ "side", "batched" })->ArgsProduct({ { 24, 4 }, { 0, 1 } })->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BareGL10kQuads)->Arg(24)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BareGL10kBatched)->Arg(24)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

#else

namespace {

void BM_GLES2Canvas_NeedsGLContext(benchmark::State &state) {
	state.SkipWithError("built without the test support's GL context (link test_support)");
	for (auto _ : state) {
	}
}

BENCHMARK(BM_GLES2Canvas_NeedsGLContext);

} // namespace

#endif
