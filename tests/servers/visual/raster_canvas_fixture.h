/*************************************************************************/
/*  raster_canvas_fixture.h                                              */
/*************************************************************************/
// Shared scene for the canvas tests of the concrete visual server: a
// VisualServerRaster over a recording rasterizer that also snapshots every
// canvas layer the server hands over (the items in list order with the
// per-frame fields the walk wrote), and draws the viewport requests the way
// a driver does, through the server's callback.
//
// Items are told apart by their light mask: each test item gets a distinct
// tag there, which the walk carries into the driver record unchanged.
#ifndef VARLO_TESTS_SERVERS_VISUAL_RASTER_CANVAS_FIXTURE_H
#define VARLO_TESTS_SERVERS_VISUAL_RASTER_CANVAS_FIXTURE_H

#include "core/globals.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/servers/visual/recording_rasterizer.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace raster_canvas_test {

/// The recording driver plus snapshots of what each canvas layer carried.
class CanvasRecorder : public RecordingRasterizer {
public:
	/// One item as the driver saw it in a layer.
	struct Drawn {
		const Rasterizer::CanvasItem *item = nullptr;
		int tag = 0; // the item's light mask
		Matrix32 final_transform;
		float final_opacity = 0;
		Rect2 global_rect;
		int clip_owner = 0; // tag of the clip owner, 0 for none
		Rect2 clip_rect; // the clip owner's final_clip_rect
		int material_owner = 0; // tag of the material owner, 0 for none
		bool viewport = false;
		Rect2 viewport_rect;
		bool back_buffer = false;
		bool back_buffer_full = false;
		Rect2 back_buffer_rect;
	};
	/// One canvas_render_items call.
	struct Layer {
		int z = 0;
		Color modulate;
		std::vector<Drawn> items;
		std::vector<const Rasterizer::CanvasLight *> lights;
	};

	/// One canvas_light_shadow_buffer_update call.
	struct ShadowUpdate {
		uint32_t buffer = 0;
		int light_mask = 0;
		float near_distance = 0;
		float far_distance = 0;
		/// The occluders handed over: polygon buffer id, bounds, cull mode.
		std::vector<uint32_t> polygon_buffers;
		std::vector<Rect2> aabbs;
		std::vector<int> cull_modes;
	};

	std::vector<Layer> layers;
	std::vector<ShadowUpdate> shadow_updates;
	/// Draw and delete viewport requests as a driver does (off: leave them).
	bool consume_viewport_requests = true;

	void canvas_light_shadow_buffer_update(RID p_buffer, const Matrix32 &p_light_xform, int p_light_mask, float p_near, float p_far, CanvasLightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) override {
		RecordingRasterizer::canvas_light_shadow_buffer_update(p_buffer, p_light_xform, p_light_mask, p_near, p_far, p_occluders, p_xform_cache);
		ShadowUpdate u;
		u.buffer = p_buffer.get_id();
		u.light_mask = p_light_mask;
		u.near_distance = p_near;
		u.far_distance = p_far;
		for (CanvasLightOccluderInstance *o = p_occluders; o; o = o->next) {
			u.polygon_buffers.push_back(o->polygon_buffer.get_id());
			u.aabbs.push_back(o->aabb_cache);
			u.cull_modes.push_back(o->cull_cache);
		}
		shadow_updates.push_back(u);
	}

	void canvas_render_items(CanvasItem *p_item_list, int p_z, const Color &p_modulate, CanvasLight *p_light) override {
		RecordingRasterizer::canvas_render_items(p_item_list, p_z, p_modulate, p_light);
		Layer layer;
		layer.z = p_z;
		layer.modulate = p_modulate;
		for (CanvasLight *l = p_light; l; l = l->next_ptr)
			layer.lights.push_back(l);
		for (CanvasItem *ci = p_item_list; ci; ci = ci->next) {
			Drawn d;
			d.item = ci;
			d.tag = ci->light_mask;
			d.final_transform = ci->final_transform;
			d.final_opacity = ci->final_opacity;
			d.global_rect = ci->global_rect_cache;
			if (ci->final_clip_owner) {
				d.clip_owner = ci->final_clip_owner->light_mask;
				d.clip_rect = ci->final_clip_owner->final_clip_rect;
			}
			if (ci->material_owner)
				d.material_owner = ci->material_owner->light_mask;
			if (ci->vp_render) {
				d.viewport = true;
				d.viewport_rect = ci->vp_render->rect;
			}
			if (ci->copy_back_buffer) {
				d.back_buffer = true;
				d.back_buffer_full = ci->copy_back_buffer->full;
				d.back_buffer_rect = ci->copy_back_buffer->screen_rect;
			}
			layer.items.push_back(d);
		}
		layers.push_back(layer);

		// As a driver does: each request is drawn once, then deleted.
		for (CanvasItem *ci = p_item_list; ci && consume_viewport_requests; ci = ci->next) {
			if (!ci->vp_render)
				continue;
			CanvasItem::ViewportRender *request = ci->vp_render;
			ci->vp_render = nullptr;
			if (draw_viewport_func)
				draw_viewport_func(request->owner, request->udata, request->rect);
			memdelete(request);
		}
	}

	/// Tags of every drawn item, layer after layer.
	std::vector<int> tags() const {
		std::vector<int> t;
		for (const Layer &l : layers)
			for (const Drawn &d : l.items)
				t.push_back(d.tag);
		return t;
	}
	/// The snapshot of the first drawn item with this tag (null when none).
	const Drawn *drawn(int p_tag) const {
		for (const Layer &l : layers)
			for (const Drawn &d : l.items)
				if (d.tag == p_tag)
					return &d;
		return nullptr;
	}
	/// The z of the layer that drew the item with this tag (-99999 when none).
	int z_of(int p_tag) const {
		for (const Layer &l : layers)
			for (const Drawn &d : l.items)
				if (d.tag == p_tag)
					return l.z;
		return -99999;
	}
	/// Forgets the log and the snapshots before the next frame.
	void reset() {
		log.clear();
		layers.clear();
		shadow_updates.clear();
	}
};

/// A server with one window viewport of 800 by 600 showing one canvas.
class RasterCanvasTest : public ::testing::Test {
protected:
	CanvasRecorder rasterizer;
	// The frame reads its settings from here.
	Globals *globals = nullptr;
	VisualServerRaster *vs = nullptr;
	RID viewport;
	RID canvas;

	void SetUp() override {
		globals = memnew(Globals);
		vs = memnew(VisualServerRaster(&rasterizer));
		vs->init();
		viewport = vs->viewport_create();
		VisualServer::ViewportRect rect;
		rect.width = 800;
		rect.height = 600;
		vs->viewport_set_rect(viewport, rect);
		vs->viewport_attach_to_screen(viewport, 0);
		canvas = vs->canvas_create();
		vs->viewport_attach_canvas(viewport, canvas);
	}
	void TearDown() override {
		EXPECT_TRUE(rasterizer.violations.empty()) << (rasterizer.violations.empty() ? "" : rasterizer.violations[0]);
		vs->finish();
		memdelete(vs);
		memdelete(globals);
	}

	/// A new item under p_parent tagged through its light mask, with one
	/// 10 by 10 rectangle at the origin so that it has something to draw.
	RID item(RID p_parent, int p_tag, const Matrix32 &p_xform = Matrix32()) {
		RID ci = vs->canvas_item_create();
		vs->canvas_item_set_parent(ci, p_parent);
		vs->canvas_item_set_light_mask(ci, p_tag);
		vs->canvas_item_set_transform(ci, p_xform);
		vs->canvas_item_add_rect(ci, Rect2(0, 0, 10, 10), Color(1, 1, 1, 1));
		return ci;
	}
	/// Replaces the shown canvas by a new empty one; the items of the old
	/// one are left hanging nowhere.
	void fresh_canvas() {
		vs->free(canvas);
		canvas = vs->canvas_create();
		vs->viewport_attach_canvas(viewport, canvas);
	}
	/// The driver record of an item with that tag, found through a frame
	/// (the item must be drawn in it).
	const Rasterizer::CanvasItem *record_of(int p_tag) {
		frame();
		const CanvasRecorder::Drawn *d = rasterizer.drawn(p_tag);
		return d ? d->item : nullptr;
	}
	/// One frame from a clean log.
	void frame() {
		rasterizer.reset();
		vs->draw();
	}
	/// A transform that only moves.
	static Matrix32 at(real_t p_x, real_t p_y) {
		Matrix32 m;
		m.elements[2] = Vector2(p_x, p_y);
		return m;
	}
};

} // namespace raster_canvas_test

#endif // VARLO_TESTS_SERVERS_VISUAL_RASTER_CANVAS_FIXTURE_H
