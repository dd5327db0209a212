/*************************************************************************/
/*  bench_drivers_gles2_texture.cpp                                      */
/*************************************************************************/
// Uploading a 2048x2048 RGBA texture with mipmaps through the OpenGL
// driver (texture_set_data: kept copy, format table, upload, GL-made mip
// chain) beside the same upload done with bare GL calls; and the same with
// the image bringing its own mip levels. Times in milliseconds, each
// iteration ended with glFinish so the GL's work is counted.
//
// It needs a GL context: the test support's private display and software
// GL (test_support linked and tests/ on the include path). Without it the
// program reports that and measures nothing.

#include <benchmark/benchmark.h>

#ifdef VARLO_BENCH_TEST_SUPPORT
#include "support/gl_test_context.h"
#include "support/test_env.h"

#include "core/globals.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "servers/visual/rasterizer.h"

#include <GL/glew.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

const int GLES2_BENCH_SIDE = 2048;

Image gles2_bench_image(bool p_mipmaps) {
	std::mt19937 rng(99);
	DVector<uint8_t> d;
	d.resize(GLES2_BENCH_SIDE * GLES2_BENCH_SIDE * 4);
	{
		DVector<uint8_t>::Write w = d.write();
		for (int i = 0; i < d.size(); i++)
			w[i] = uint8_t(rng());
	}
	Image img(GLES2_BENCH_SIDE, GLES2_BENCH_SIDE, 0, Image::FORMAT_RGBA, d);
	if (p_mipmaps)
		img.generate_mipmaps();
	return img;
}

// The driver made once for every benchmark of the program.
struct GLES2BenchDriver {
	bool ok = false;
	std::string error;
	Globals *globals = nullptr;
	Rasterizer *rasterizer = nullptr;

	GLES2BenchDriver() {
		ok = varlo_test::GLTestContext::ensure(&error);
		if (!ok)
			return;
		// The settings are read by the constructor and init only; the store
		// goes before the engine's core shuts down at the end.
		globals = memnew(Globals);
		rasterizer = create_rasterizer_gles2(false, true, true, false);
		rasterizer->init();
		memdelete(globals);
		globals = nullptr;
	}
};

GLES2BenchDriver &gles2_bench_driver() {
	static GLES2BenchDriver driver;
	return driver;
}

// The driver, or null with the benchmark marked skipped when there is no GL.
GLES2BenchDriver *gles2_bench_ready(benchmark::State &state) {
	GLES2BenchDriver &d = gles2_bench_driver();
	if (!d.ok) {
		state.SkipWithError(d.error.c_str());
		return nullptr;
	}
	return &d;
}

// The driver's upload of the image (with its own mip levels or not) into a
// texture allocated once.
void gles2_bench_upload_varlo(benchmark::State &state, bool p_own_mipmaps) {
	GLES2BenchDriver *d = gles2_bench_ready(state);
	if (!d)
		return;
	Image img = gles2_bench_image(p_own_mipmaps);
	RID tex = d->rasterizer->texture_create();
	d->rasterizer->texture_allocate(tex, GLES2_BENCH_SIDE, GLES2_BENCH_SIDE, Image::FORMAT_RGBA, VisualServer::TEXTURE_FLAGS_DEFAULT);
	for (auto _ : state) {
		d->rasterizer->texture_set_data(tex, img, VisualServer::CUBEMAP_LEFT);
		glFinish();
	}
	d->rasterizer->free(tex);
}

void BM_GLES2Texture_UploadWithGLMipmaps_Varlo(benchmark::State &state) {
	gles2_bench_upload_varlo(state, false);
}

void BM_GLES2Texture_UploadWithGLMipmaps_BareGL(benchmark::State &state) {
	GLES2BenchDriver *d = gles2_bench_ready(state);
	if (!d)
		return;
	Image img = gles2_bench_image(false);
	DVector<uint8_t> data = img.get_data();
	GLuint tex = 0;
	glGenTextures(1, &tex);
	for (auto _ : state) {
		DVector<uint8_t>::Read r = data.read();
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, tex);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLES2_BENCH_SIDE, GLES2_BENCH_SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE, r.ptr());
		glGenerateMipmap(GL_TEXTURE_2D);
		glFinish();
	}
	glDeleteTextures(1, &tex);
}

void BM_GLES2Texture_UploadOwnMipmaps_Varlo(benchmark::State &state) {
	gles2_bench_upload_varlo(state, true);
}

void BM_GLES2Texture_UploadOwnMipmaps_BareGL(benchmark::State &state) {
	GLES2BenchDriver *d = gles2_bench_ready(state);
	if (!d)
		return;
	Image img = gles2_bench_image(true);
	DVector<uint8_t> data = img.get_data();
	GLuint tex = 0;
	glGenTextures(1, &tex);
	for (auto _ : state) {
		DVector<uint8_t>::Read r = data.read();
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, tex);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		int w = GLES2_BENCH_SIDE, h = GLES2_BENCH_SIDE;
		for (int level = 0; level <= img.get_mipmaps(); level++) {
			int ofs = 0, size = 0;
			img.get_mipmap_offset_and_size(level, ofs, size);
			glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, r.ptr() + ofs);
			w = w > 1 ? w >> 1 : 1;
			h = h > 1 ? h >> 1 : 1;
		}
		glFinish();
	}
	glDeleteTextures(1, &tex);
}

BENCHMARK(BM_GLES2Texture_UploadWithGLMipmaps_Varlo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLES2Texture_UploadWithGLMipmaps_BareGL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLES2Texture_UploadOwnMipmaps_Varlo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLES2Texture_UploadOwnMipmaps_BareGL)->Unit(benchmark::kMillisecond);

} // namespace

#else

namespace {

void BM_GLES2Texture_NeedsGLContext(benchmark::State &state) {
	state.SkipWithError("built without the test support's GL context (link test_support)");
	for (auto _ : state) {
	}
}

BENCHMARK(BM_GLES2Texture_NeedsGLContext);

} // namespace

#endif
