/*************************************************************************/
/*  rasterizer_gles2_test_util.h                                         */
/*************************************************************************/
// Shared fixture of the OpenGL driver's tests: a current GL context (see
// support/gl_test_context.h), a settings store of the test's own, and a
// RasterizerGLES2 constructed and initialised as the platform and the visual
// server do it (switches false, true, true, false by default).
//
// A test that needs other settings or switches derives from the fixture and
// overrides configure() (called with the store before the driver reads it)
// or the two switch getters.
#ifndef VARLO_TESTS_DRIVERS_GLES2_RASTERIZER_GLES2_TEST_UTIL_H
#define VARLO_TESTS_DRIVERS_GLES2_RASTERIZER_GLES2_TEST_UTIL_H

#include "support/gl_test_context.h"

#include "core/globals.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "drivers/gles2/rasterizer_gles2_private.h"
#include "servers/visual/visual_server_raster.h"

#include <string>
#include <vector>

namespace varlo_test {

class RasterizerGLES2Test : public GLTest {
protected:
	Globals *globals = nullptr;
	RasterizerGLES2 *rasterizer = nullptr;

	/// Settings written here are what the constructor and init read.
	virtual void configure(Globals *p_globals) { (void)p_globals; }
	/// Third constructor switch: keep RAM copies for a VRAM reload.
	virtual bool keep_ram_copy() const { return true; }
	/// Fourth constructor switch: textures may carry reload hooks.
	virtual bool use_reload_hooks() const { return false; }
	/// False to get a constructed driver on which init has not run.
	virtual bool run_init() const { return true; }

	void SetUp() override {
		GLTest::SetUp();
		if (HasFatalFailure())
			return;
		globals = memnew(Globals);
		configure(globals);
		rasterizer = memnew(RasterizerGLES2(false, keep_ram_copy(), true, use_reload_hooks()));
		if (run_init())
			rasterizer->init();
		drain_gl_errors();
	}

	/// Every owner of the driver, dependants first: light instances before
	/// their lights, render targets with their textures.
	static constexpr int RECORD_OWNER_COUNT = 17;
	void record_owners(RID_OwnerBase *(&r_owners)[RECORD_OWNER_COUNT]) const {
		RasterizerGLES2 *r = rasterizer;
		RID_OwnerBase *owners[RECORD_OWNER_COUNT] = {
			&r->light_instance_owner, &r->particles_instance_owner, &r->render_target_owner,
			&r->texture_owner, &r->shader_owner, &r->material_owner, &r->mesh_owner,
			&r->multimesh_owner, &r->immediate_owner, &r->particles_owner, &r->skeleton_owner,
			&r->light_owner, &r->environment_owner, &r->sampled_light_owner,
			&r->viewport_data_owner, &r->canvas_occluder_owner, &r->canvas_light_shadow_owner
		};
		for (int i = 0; i < RECORD_OWNER_COUNT; i++)
			r_owners[i] = owners[i];
	}

	/// Frees every record still held (the driver's destructor releases
	/// none), dependants first.
	void free_all_records() {
		RID_OwnerBase *owners[RECORD_OWNER_COUNT];
		record_owners(owners);
		for (RID_OwnerBase *owner : owners) {
			List<RID> rids;
			owner->get_owned_list(&rids);
			for (List<RID>::Element *E = rids.front(); E; E = E->next())
				rasterizer->free(E->get());
		}
	}

	void TearDown() override {
		if (rasterizer) {
			if (run_init())
				rasterizer->finish();
			free_all_records();
			memdelete(rasterizer);
			rasterizer = nullptr;
		}
		if (globals) {
			memdelete(globals);
			globals = nullptr;
		}
		GLTest::TearDown();
	}

	/// The first pending GL error (GL_NO_ERROR when none); clears them all.
	static GLenum drain_gl_errors() {
		GLenum first = glGetError();
		while (glGetError() != GL_NO_ERROR) {
		}
		return first;
	}

	/// Loses the GL context, makes a new one and lets the driver rebuild.
	void lose_and_reload() {
		GLTestContext::lose_context();
		std::string error;
		ASSERT_TRUE(GLTestContext::recreate_context(&error)) << error;
		drain_gl_errors();
		rasterizer->reload_vram();
	}
};

/// The driver's fixture for tests that make records one by one: what a test
/// makes through keep() is freed at its end, in the order given, while the
/// driver still holds it (a test may free some itself).
class RasterizerGLES2RecordTest : public RasterizerGLES2Test {
protected:
	/// Short name of the driver under test.
	RasterizerGLES2 *r = nullptr;
	/// Records made by the test, oldest first.
	std::vector<RID> made;

	/// Remembers a record for the end of the test and hands it back.
	RID keep(RID p_rid) {
		made.push_back(p_rid);
		return p_rid;
	}

	/// True when some owner of the driver holds the record.
	bool holds(RID p_rid) const {
		RID_OwnerBase *owners[RECORD_OWNER_COUNT];
		record_owners(owners);
		for (RID_OwnerBase *owner : owners)
			if (owner->owns(p_rid))
				return true;
		return false;
	}

	/// Frees the kept records still held, newest first when p_newest_first
	/// (instances before what they instance), oldest first otherwise.
	void free_made(bool p_newest_first) {
		const size_t n = made.size();
		for (size_t i = 0; i < n; i++) {
			const RID rid = made[p_newest_first ? n - 1 - i : i];
			if (holds(rid))
				r->free(rid);
		}
	}

	void SetUp() override {
		RasterizerGLES2Test::SetUp();
		r = rasterizer;
	}
	void TearDown() override {
		if (r)
			free_made(false);
		RasterizerGLES2Test::TearDown();
	}
};

/// The driver under a VisualServerRaster that starts it, on a window of
/// window_size() pixels square (the frame takes its size from the OS).
/// Whatever the test makes through the server and hands to keep() is freed
/// newest first before the server goes.
class RasterizerGLES2ServerTest : public RasterizerGLES2Test {
protected:
	VisualServerRaster *vs = nullptr;
	std::vector<RID> made;
	OS::VideoMode saved_mode;

	/// The side of the window the frame is drawn for.
	virtual int window_size() const = 0;
	// The server starts the driver itself.
	bool run_init() const override { return false; }

	RID keep(RID p_rid) {
		made.push_back(p_rid);
		return p_rid;
	}

	void SetUp() override {
		RasterizerGLES2Test::SetUp();
		if (HasFatalFailure())
			return;
		saved_mode = OS::get_singleton()->get_video_mode(0);
		OS::get_singleton()->set_video_mode(OS::VideoMode(window_size(), window_size()), 0);
		vs = memnew(VisualServerRaster(rasterizer));
		vs->init();
	}

	void TearDown() override {
		if (vs) {
			for (size_t i = made.size(); i > 0; i--)
				vs->free(made[i - 1]);
			vs->finish();
			memdelete(vs);
			vs = nullptr;
			OS::get_singleton()->set_video_mode(saved_mode, 0);
		}
		RasterizerGLES2Test::TearDown();
	}

	/// A canvas in a p_size square viewport at the window's top left, both
	/// kept.
	RID screen_canvas(int p_size) {
		RID viewport = keep(vs->viewport_create());
		VisualServer::ViewportRect rect;
		rect.width = p_size;
		rect.height = p_size;
		vs->viewport_set_rect(viewport, rect);
		vs->viewport_attach_to_screen(viewport, 0);
		RID canvas = keep(vs->canvas_create());
		vs->viewport_attach_canvas(viewport, canvas);
		return canvas;
	}

	/// A p_size square RGBA texture from p_texel(x, y), kept.
	template <class F>
	RID make_texture(int p_size, F p_texel, uint32_t p_flags) {
		DVector<uint8_t> data;
		data.resize(p_size * p_size * 4);
		{
			DVector<uint8_t>::Write w = data.write();
			for (int y = 0; y < p_size; y++)
				for (int x = 0; x < p_size; x++) {
					Color c = p_texel(x, y);
					uint8_t *px = &w[(y * p_size + x) * 4];
					px[0] = uint8_t(c.r * 255);
					px[1] = uint8_t(c.g * 255);
					px[2] = uint8_t(c.b * 255);
					px[3] = uint8_t(c.a * 255);
				}
		}
		Image image;
		image.create(p_size, p_size, 0, Image::FORMAT_RGBA, data);
		return keep(vs->texture_create_from_image(image, p_flags));
	}
};

} // namespace varlo_test

#endif // VARLO_TESTS_DRIVERS_GLES2_RASTERIZER_GLES2_TEST_UTIL_H
