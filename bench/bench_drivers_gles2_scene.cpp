/*************************************************************************/
/*  bench_drivers_gles2_scene.cpp                                        */
/*************************************************************************/
// One frame of 1k lit mesh instances (the server's test cube, a 10x10x10
// grid seen by a perspective camera) with one directional light casting
// shadows, through VisualServerRaster over the OpenGL driver into the
// 640x480 window of Mesa's software renderer; every frame ends with
// glFinish so the GL's work is counted. Times in ms per frame; counters per
// frame from get_render_info: draw_calls, objects, vertices.
//
//   Scene1kShadowed ... the frame as above
//   Scene1kUnshadowed . the same with the light's shadow off: what the
//                       shadow map costs is the difference
//   BareGL1kCubes ..... the peer of the unshadowed frame: the same 1k cubes
//                       (36 vertices, normals, the test texture mipmapped)
//                       drawn with bare GL calls, one draw per cube after a
//                       matrix upload, lit per pixel by one directional
//                       light (diffuse, specular, emission as the test
//                       cube's material asks); no culling on the CPU
//
// Run with LP_NUM_THREADS=1 (set here unless the environment says
// otherwise) on one core: taskset -c 3. It needs the tests' GL context
// (test_support linked). A frame of the engine that draws nothing (no draw
// calls) marks its benchmarks skipped instead of timing an empty frame.

#include <benchmark/benchmark.h>

#ifdef VARLO_BENCH_TEST_SUPPORT
#include "support/gl_test_context.h"

#include "core/globals.h"
#include "core/math/camera_matrix.h"
#include "core/os/memory.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "servers/visual/visual_server_raster.h"

#include <GL/glew.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

const int SCENE_BENCH_SIDE = 10; // instances per grid edge
const int SCENE_BENCH_W = 640; // the platform's default video mode
const int SCENE_BENCH_H = 480;

const float SCENE_BENCH_STEP = 2.5f;

// The instance transforms of the grid, the same for the engine and the peer.
std::vector<Transform> scene_bench_grid() {
	std::vector<Transform> out;
	const float half = (SCENE_BENCH_SIDE - 1) * SCENE_BENCH_STEP / 2;
	for (int x = 0; x < SCENE_BENCH_SIDE; x++) {
		for (int y = 0; y < SCENE_BENCH_SIDE; y++) {
			for (int z = 0; z < SCENE_BENCH_SIDE; z++) {
				Transform t;
				t.origin = Vector3(x * SCENE_BENCH_STEP - half, y * SCENE_BENCH_STEP - half, z * SCENE_BENCH_STEP - half);
				t.basis.scale(Vector3(0.5, 0.5, 0.5));
				out.push_back(t);
			}
		}
	}
	return out;
}

// From the front, a little above, looking at the grid's centre.
Transform scene_bench_camera() {
	return Transform().looking_at(Vector3(0, -6, -30), Vector3(0, 1, 0)).translated(Vector3(0, 6, 30));
}

Transform scene_bench_light() {
	return Transform().looking_at(Vector3(-1, -2, -1), Vector3(0, 1, 0));
}

// The server over the driver with the scene above, made for one run and
// freed after it.
struct SceneBench {
	bool ok = false;
	std::string error;
	Globals *globals = nullptr;
	Rasterizer *rasterizer = nullptr;
	VisualServerRaster *vs = nullptr;
	RID vp, camera, scenario, cube, light, light_instance;
	std::vector<RID> instances;

	SceneBench() {
		setenv("LP_NUM_THREADS", "1", 0);
		if (!varlo_test::GLTestContext::ensure(&error, SCENE_BENCH_W, SCENE_BENCH_H))
			return;
		globals = memnew(Globals);
		rasterizer = create_rasterizer_gles2(false, true, true, false);
		vs = memnew(VisualServerRaster(rasterizer));
		vs->init();

		vp = vs->viewport_create();
		VisualServer::ViewportRect rect;
		rect.width = SCENE_BENCH_W;
		rect.height = SCENE_BENCH_H;
		vs->viewport_set_rect(vp, rect);
		vs->viewport_attach_to_screen(vp, 0);
		scenario = vs->scenario_create();
		vs->viewport_set_scenario(vp, scenario);
		camera = vs->camera_create();
		vs->camera_set_perspective(camera, 60, 0.1, 100);
		vs->camera_set_transform(camera, scene_bench_camera());
		vs->viewport_attach_camera(vp, camera);

		cube = vs->get_test_cube();
		for (const Transform &t : scene_bench_grid()) {
			RID inst = vs->instance_create2(cube, scenario);
			vs->instance_set_transform(inst, t);
			instances.push_back(inst);
		}

		light = vs->light_create(VisualServer::LIGHT_DIRECTIONAL);
		vs->light_set_shadow(light, true);
		light_instance = vs->instance_create2(light, scenario);
		vs->instance_set_transform(light_instance, scene_bench_light());

		vs->draw(); // the first frame compiles the programs
		glFinish();
		const int calls = rasterizer->get_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME);
		if (calls == 0) {
			error = "the frame drew nothing (0 draw calls): the 3D road is not built yet";
			return;
		}
		ok = true;
	}
	~SceneBench() {
		if (!vs)
			return;
		for (RID rid : instances)
			vs->free(rid);
		vs->free(light_instance);
		vs->free(light);
		vs->free(camera);
		vs->free(scenario);
		vs->free(vp);
		vs->finish();
		memdelete(vs);
		memdelete(rasterizer);
		memdelete(globals);
	}
};

void scene_bench_frame(benchmark::State &state, bool p_shadow) {
	SceneBench s;
	if (!s.ok) {
		state.SkipWithError(s.error.c_str());
		return;
	}
	s.vs->light_set_shadow(s.light, p_shadow);
	for (auto _ : state) {
		s.vs->draw();
		glFinish();
	}
	state.counters["instances"] = SCENE_BENCH_SIDE * SCENE_BENCH_SIDE * SCENE_BENCH_SIDE;
	state.counters["draw_calls"] = s.rasterizer->get_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME);
	state.counters["objects"] = s.rasterizer->get_render_info(VisualServer::INFO_OBJECTS_IN_FRAME);
	state.counters["vertices"] = s.rasterizer->get_render_info(VisualServer::INFO_VERTICES_IN_FRAME);
}

void Scene1kShadowed(benchmark::State &state) {
	scene_bench_frame(state, true);
}

void Scene1kUnshadowed(benchmark::State &state) {
	scene_bench_frame(state, false);
}

// The peer's program: per-pixel light in view space.
const char *scene_bench_vs = "#version 120\n"
							 "attribute vec3 vertex; attribute vec3 normal_in; attribute vec2 uv_in;\n"
							 "uniform mat4 mvp; uniform mat4 modelview;\n"
							 "varying vec3 normal; varying vec3 pos; varying vec2 uv;\n"
							 "void main() { uv = uv_in; normal = normalize((modelview * vec4(normal_in, 0.0)).xyz);\n"
							 "  pos = (modelview * vec4(vertex, 1.0)).xyz; gl_Position = mvp * vec4(vertex, 1.0); }\n";
const char *scene_bench_fs = "#version 120\n"
							 "uniform sampler2D tex; uniform vec3 light_dir;\n"
							 "varying vec3 normal; varying vec3 pos; varying vec2 uv;\n"
							 "void main() { vec3 n = normalize(normal); vec3 l = -light_dir;\n"
							 "  vec3 h = normalize(l - normalize(pos));\n"
							 "  vec3 diffuse = texture2D(tex, uv).rgb * max(dot(n, l), 0.0);\n"
							 "  float spec = pow(max(dot(n, h), 0.0), 70.0);\n"
							 "  gl_FragColor = vec4(diffuse + vec3(spec) + vec3(0.2), 1.0); }\n";

// A matrix as GL reads it: columns first.
void scene_bench_gl_matrix(const CameraMatrix &p_m, float *r_out) {
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++)
			r_out[i * 4 + j] = p_m.matrix[i][j];
}

void BareGL1kCubes(benchmark::State &state) {
	setenv("LP_NUM_THREADS", "1", 0);
	std::string error;
	if (!varlo_test::GLTestContext::ensure(&error, SCENE_BENCH_W, SCENE_BENCH_H)) {
		state.SkipWithError(error.c_str());
		return;
	}
	GLuint shaders[2] = { glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER) };
	const char *src[2] = { scene_bench_vs, scene_bench_fs };
	GLuint program = glCreateProgram();
	for (int i = 0; i < 2; i++) {
		glShaderSource(shaders[i], 1, &src[i], nullptr);
		glCompileShader(shaders[i]);
		glAttachShader(program, shaders[i]);
	}
	glBindAttribLocation(program, 0, "vertex");
	glBindAttribLocation(program, 1, "normal_in");
	glBindAttribLocation(program, 2, "uv_in");
	glLinkProgram(program);
	for (GLuint sh : shaders)
		glDeleteShader(sh);
	GLint linked = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &linked);
	if (!linked) {
		glDeleteProgram(program);
		state.SkipWithError("the peer's program did not link");
		return;
	}

	// The cube: 6 faces of 2 triangles, position, normal, uv per vertex.
	std::vector<float> v;
	static const float face_uv[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
	static const int face_order[6] = { 0, 1, 2, 2, 3, 0 };
	for (int i = 0; i < 6; i++) {
		Vector3 corners[4];
		for (int j = 0; j < 4; j++) {
			const float s = (j & 2) ? -1 : 1;
			const float t = (j & 1) ? -1 : 1;
			const float c[3] = { 1, s, s * t };
			for (int k = 0; k < 3; k++) {
				if (i < 3)
					corners[j][(i + k) % 3] = c[k];
				else
					corners[3 - j][(i + k) % 3] = -c[k];
			}
		}
		Vector3 normal;
		normal[i % 3] = i < 3 ? 1 : -1;
		for (int n = 0; n < 6; n++) {
			const int j = face_order[n];
			const float vert[8] = { corners[j].x, corners[j].y, corners[j].z, normal.x, normal.y, normal.z, face_uv[j][0], face_uv[j][1] };
			v.insert(v.end(), vert, vert + 8);
		}
	}
	GLuint vbo = 0, tex = 0;
	glGenBuffers(1, &vbo);
	glBindBuffer(GL_ARRAY_BUFFER, vbo);
	glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(float), v.data(), GL_STATIC_DRAW);

	// A 64x64 checker standing in for the test texture, mipmapped.
	std::vector<uint8_t> texels(64 * 64 * 4);
	for (int i = 0; i < 64 * 64; i++) {
		const uint8_t c = (((i % 64) / 8 + (i / 64) / 8) % 2) ? 220 : 90;
		texels[i * 4 + 0] = c;
		texels[i * 4 + 1] = uint8_t(255 - c);
		texels[i * 4 + 2] = 128;
		texels[i * 4 + 3] = 255;
	}
	glGenTextures(1, &tex);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	glGenerateMipmap(GL_TEXTURE_2D);

	CameraMatrix projection;
	projection.set_perspective(60, float(SCENE_BENCH_W) / SCENE_BENCH_H, 0.1, 100);
	const Transform view = scene_bench_camera().affine_inverse();
	const Vector3 light_dir = view.basis.xform(-scene_bench_light().basis.get_axis(2)).normalized();
	const std::vector<Transform> grid = scene_bench_grid();
	std::vector<float> mvps(grid.size() * 16), modelviews(grid.size() * 16);
	for (size_t i = 0; i < grid.size(); i++) {
		const Transform mv = view * grid[i];
		scene_bench_gl_matrix(projection * CameraMatrix(mv), &mvps[i * 16]);
		scene_bench_gl_matrix(CameraMatrix(mv), &modelviews[i * 16]);
	}
	const GLint mvp_loc = glGetUniformLocation(program, "mvp");
	const GLint mv_loc = glGetUniformLocation(program, "modelview");

	for (auto _ : state) {
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glViewport(0, 0, SCENE_BENCH_W, SCENE_BENCH_H);
		glClearColor(0.3, 0.3, 0.3, 1);
		glClearDepth(1);
		glDepthMask(GL_TRUE);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_LEQUAL);
		glEnable(GL_CULL_FACE);
		glDisable(GL_BLEND);
		glUseProgram(program);
		glUniform1i(glGetUniformLocation(program, "tex"), 0);
		glUniform3f(glGetUniformLocation(program, "light_dir"), light_dir.x, light_dir.y, light_dir.z);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, tex);
		glBindBuffer(GL_ARRAY_BUFFER, vbo);
		for (int a = 0; a < 3; a++)
			glEnableVertexAttribArray(a);
		glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, (void *)0);
		glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, (void *)12);
		glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, (void *)24);
		for (size_t i = 0; i < grid.size(); i++) {
			glUniformMatrix4fv(mvp_loc, 1, GL_FALSE, &mvps[i * 16]);
			glUniformMatrix4fv(mv_loc, 1, GL_FALSE, &modelviews[i * 16]);
			glDrawArrays(GL_TRIANGLES, 0, 36);
		}
		for (int a = 0; a < 3; a++)
			glDisableVertexAttribArray(a);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glUseProgram(0);
		glFinish();
	}
	state.counters["draw_calls"] = double(grid.size());
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDeleteTextures(1, &tex);
	glDeleteBuffers(1, &vbo);
	glDeleteProgram(program);
}

} // namespace

BENCHMARK(Scene1kShadowed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Scene1kUnshadowed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareGL1kCubes)->Unit(benchmark::kMillisecond)->UseRealTime();

#else

namespace {

void BM_GLES2Scene_NeedsGLContext(benchmark::State &state) {
	state.SkipWithError("built without the test support's GL context (link test_support)");
	for (auto _ : state) {
	}
}

BENCHMARK(BM_GLES2Scene_NeedsGLContext);

} // namespace

#endif
