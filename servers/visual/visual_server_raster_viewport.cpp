/*************************************************************************/
/*  visual_server_raster_viewport.cpp                                    */
/*************************************************************************/
// VisualServerRaster: viewports and render targets, and the drawing of a
// frame (which viewports are due, in which order, and what one viewport
// hands the driver).
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.
#include "servers/visual/visual_server_raster.h"

#include "core/globals.h"
#include "core/os/os.h"

/* ---------------------------------------------------------------------- */
/* Viewport operations                                                    */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::viewport_create() {
	Viewport *viewport = memnew(Viewport);
	RID rid = viewport_owner.make_rid(viewport);
	ERR_FAIL_COND_V(!rid.is_valid(), rid);

	// The viewport keeps its own handle, which can be set only once make_rid has returned it.
	viewport->self = rid;
	viewport->hide_scenario = false;
	viewport->hide_canvas = false;
	viewport->viewport_data = rasterizer->viewport_data_create();
	return rid;
}

void VisualServerRaster::viewport_attach_to_screen(RID p_viewport, int p_screen) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	// Keyed by viewport, so attaching again replaces the screen number instead of adding a second
	// entry.
	screen_viewports[p_viewport] = p_screen;
}

void VisualServerRaster::viewport_detach(RID p_viewport) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	ERR_FAIL_COND(!screen_viewports.has(p_viewport));
	screen_viewports.erase(p_viewport);
}

// Creates or frees the driver's target and keeps viewport_update_list in step. A viewport belongs
// on that list only while it has a render target and its update mode is not disabled.
void VisualServerRaster::viewport_set_as_render_target(RID p_viewport, bool p_enable) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);

	// Asking for the present state does nothing, so a target is not created twice or freed when
	// absent.
	if (viewport->render_target.is_valid() == p_enable)
		return;

	if (p_enable) {
		viewport->render_target = rasterizer->render_target_create();
		// The target takes its size from the rectangle of this moment; viewport_set_rect carries
		// later changes over.
		rasterizer->render_target_set_size(viewport->render_target, viewport->rect.width, viewport->rect.height);
		viewport->render_target_texture = rasterizer->render_target_get_texture(viewport->render_target);
		if (viewport->render_target_update_mode != RENDER_TARGET_UPDATE_DISABLED)
			viewport_update_list.add(&viewport->update_list);
	} else {
		rasterizer->free(viewport->render_target);
		// Both handles are cleared with the target: a valid render_target is what marks the
		// viewport as one, and the texture was obtained from the freed target.
		viewport->render_target = RID();
		viewport->render_target_texture = RID();
		if (viewport->update_list.in_list())
			viewport_update_list.remove(&viewport->update_list);
	}
}

void VisualServerRaster::viewport_set_render_target_update_mode(RID p_viewport, RenderTargetUpdateMode p_mode) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);

	// Re-adding puts the target at the head of the list: drawn first next frame.
	if (viewport->render_target.is_valid() && viewport->update_list.in_list())
		viewport_update_list.remove(&viewport->update_list);

	// The mode is kept even without a render target; viewport_set_as_render_target reads it when
	// one is created.
	viewport->render_target_update_mode = p_mode;

	if (viewport->render_target.is_valid() && viewport->render_target_update_mode != RENDER_TARGET_UPDATE_DISABLED)
		viewport_update_list.add(&viewport->update_list);
}

VisualServer::RenderTargetUpdateMode VisualServerRaster::viewport_get_render_target_update_mode(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, RENDER_TARGET_UPDATE_DISABLED);
	return viewport->render_target_update_mode;
}

RID VisualServerRaster::viewport_get_render_target_texture(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, RID());
	return viewport->render_target_texture;
}

void VisualServerRaster::viewport_set_render_target_vflip(RID p_viewport, bool p_enable) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	// Read when _draw_viewports next binds the target, so the picture already in it is not
	// touched.
	viewport->render_target_vflip = p_enable;
}

bool VisualServerRaster::viewport_get_render_target_vflip(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, false);
	return viewport->render_target_vflip;
}

void VisualServerRaster::viewport_set_render_target_clear_on_new_frame(RID p_viewport, bool p_enable) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->render_target_clear_on_new_frame = p_enable;
}

bool VisualServerRaster::viewport_get_render_target_clear_on_new_frame(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, false);
	return viewport->render_target_clear_on_new_frame;
}

void VisualServerRaster::viewport_render_target_clear(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	// A request for one clear, honoured and reset in _draw_viewport. It matters when clearing on
	// each new frame is off and the old picture would otherwise stay.
	viewport->render_target_clear = true;
}

void VisualServerRaster::viewport_set_render_target_to_screen_rect(RID p_viewport, const Rect2 &p_rect) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	// An area other than the default Rect2() makes _draw_viewports copy the target to the window
	// after drawing it.
	viewport->rt_to_screen_rect = p_rect;
}

void VisualServerRaster::viewport_queue_screen_capture(RID p_viewport) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	// The image is taken at the end of the next _draw_viewport for this viewport. The flag also
	// makes a target that updates only when visible due, even if it was not seen.
	viewport->queue_capture = true;
}

Image VisualServerRaster::viewport_get_screen_capture(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, Image());
	// Handed out once: take the image, then leave an empty one behind.
	Image capture = viewport->capture;
	viewport->capture = Image();
	return capture;
}

void VisualServerRaster::viewport_set_rect(RID p_viewport, const ViewportRect &p_rect) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	// A width or height of 0 makes a screen viewport take that dimension from its window.
	viewport->rect = p_rect;
	if (viewport->render_target.is_valid())
		rasterizer->render_target_set_size(viewport->render_target, viewport->rect.width, viewport->rect.height);
}

VisualServer::ViewportRect VisualServerRaster::viewport_get_rect(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, ViewportRect());
	return viewport->rect;
}

void VisualServerRaster::viewport_set_hide_scenario(RID p_viewport, bool p_hide) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->hide_scenario = p_hide;
}

void VisualServerRaster::viewport_set_hide_canvas(RID p_viewport, bool p_hide) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->hide_canvas = p_hide;
}

void VisualServerRaster::viewport_set_disable_environment(RID p_viewport, bool p_disable) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->disable_environment = p_disable;
}

void VisualServerRaster::viewport_attach_camera(RID p_viewport, RID p_camera) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	if (p_camera.is_valid()) {
		// A handle of another kind is refused and the previous camera stays. Only the handle is
		// stored, so drawing checks ownership again before using it.
		ERR_FAIL_COND(!camera_owner.owns(p_camera));
		viewport->camera = p_camera;
	} else {
		viewport->camera = RID();
	}
}

void VisualServerRaster::viewport_set_scenario(RID p_viewport, RID p_scenario) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	if (p_scenario.is_valid()) {
		ERR_FAIL_COND(!scenario_owner.owns(p_scenario));
		viewport->scenario = p_scenario;
	} else {
		viewport->scenario = RID();
	}
}

RID VisualServerRaster::viewport_get_attached_camera(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, RID());
	return viewport->camera;
}

RID VisualServerRaster::viewport_get_scenario(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, RID());
	return viewport->scenario;
}

void VisualServerRaster::viewport_attach_canvas(RID p_viewport, RID p_canvas) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	Canvas *canvas = canvas_owner.get(p_canvas);
	ERR_FAIL_COND(!canvas);
	// A canvas can be attached to one viewport only once; its transform and layer there live in a
	// single CanvasData.
	ERR_FAIL_COND(viewport->canvas_map.has(p_canvas));

	Viewport::CanvasData cd;
	cd.canvas = canvas;
	// The link is recorded on both sides, and viewport_remove_canvas undoes both. CanvasData holds
	// a plain pointer, so the canvas must outlive its entry.
	canvas->viewports.insert(p_viewport);
	viewport->canvas_map[p_canvas] = cd;
}

void VisualServerRaster::viewport_remove_canvas(RID p_viewport, RID p_canvas) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	Canvas *canvas = canvas_owner.get(p_canvas);
	ERR_FAIL_COND(!canvas);
	Map<RID, Viewport::CanvasData>::Element *E = viewport->canvas_map.find(p_canvas);
	ERR_FAIL_COND(!E);

	canvas->viewports.erase(p_viewport);
	viewport->canvas_map.erase(E);
}

void VisualServerRaster::viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Matrix32 &p_transform) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	Map<RID, Viewport::CanvasData>::Element *E = viewport->canvas_map.find(p_canvas);
	ERR_FAIL_COND(!E);
	// Edits the entry in place, so the canvas must already be attached. The same canvas can have
	// another transform in another viewport.
	E->get().transform = p_transform;
}

Matrix32 VisualServerRaster::viewport_get_canvas_transform(RID p_viewport, RID p_canvas) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, Matrix32());
	Map<RID, Viewport::CanvasData>::Element *E = viewport->canvas_map.find(p_canvas);
	ERR_FAIL_COND_V(!E, Matrix32());
	return E->get().transform;
}

void VisualServerRaster::viewport_set_global_canvas_transform(RID p_viewport, const Matrix32 &p_transform) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	// Applied on the left of each canvas transform, so it moves the viewport's canvases together,
	// along with their lights and occluders.
	viewport->global_transform = p_transform;
}

Matrix32 VisualServerRaster::viewport_get_global_canvas_transform(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, Matrix32());
	return viewport->global_transform;
}

void VisualServerRaster::viewport_set_canvas_layer(RID p_viewport, RID p_canvas, int p_layer) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	Map<RID, Viewport::CanvasData>::Element *E = viewport->canvas_map.find(p_canvas);
	ERR_FAIL_COND(!E);
	// No sorting is needed here: _viewport_canvas_lights builds the layer-ordered map anew for
	// each drawing.
	E->get().layer = p_layer;
}

void VisualServerRaster::viewport_set_transparent_background(RID p_viewport, bool p_enabled) {
	_changed();
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->transparent_bg = p_enabled;
}

bool VisualServerRaster::viewport_has_transparent_background(RID p_viewport) {
	Viewport *viewport = viewport_owner.get(p_viewport);
	ERR_FAIL_COND_V(!viewport, false);
	return viewport->transparent_bg;
}

/* ---------------------------------------------------------------------- */
/* Frame drawing                                                          */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::draw() {
	// Reset before drawing, not after, so that whatever is counted during the frame is still there
	// afterwards.
	changes = 0;

	// Read every frame, so a change takes effect on the next one.
	shadows_enabled = GLOBAL_DEF("render/shadows_enabled", true);
	room_cull_enabled = GLOBAL_DEF("render/room_cull_enabled", true);
	light_discard_enabled = GLOBAL_DEF("render/light_discard_enabled", true);

	rasterizer->begin_frame();
	_draw_viewports();
	_draw_cursors_and_margins();
	rasterizer->end_frame();

	// Asked once the frame is finished, so the answer takes in what was just drawn.
	draw_extra_frame = rasterizer->needs_to_draw_next_frame();
}

// Draws in a fixed order: due render targets, copies of targets to the window, then screen
// viewports. Last it notes which targets were seen, which decides what is due next frame.
void VisualServerRaster::_draw_viewports() {
	// Render targets first, so that window viewports showing their textures
	// see this frame's pictures.
	List<Viewport *> to_blit;
	List<Viewport *> to_disable;
	for (SelfList<Viewport> *E = viewport_update_list.first(); E; E = E->next()) {
		Viewport *vp = E->self();
		ERR_CONTINUE(!vp);

		// Only a target that updates when visible can be skipped, and only if the last frame did
		// not show it and no capture waits. Other modes on the list are due each time.
		bool due = !(vp->render_target_update_mode == RENDER_TARGET_UPDATE_WHEN_VISIBLE && !vp->rendered_in_prev_frame && !vp->queue_capture);
		if (!due)
			continue;

		if (!(vp->rt_to_screen_rect == Rect2()))
			to_blit.push_back(vp);

		rasterizer->set_render_target(vp->render_target, vp->transparent_bg, vp->render_target_vflip);
		_draw_viewport(vp, 0, 0, vp->rect.width, vp->rect.height);

		if (vp->render_target_update_mode == RENDER_TARGET_UPDATE_ONCE) {
			// Leaves the list after the loop, so the walk stays valid.
			vp->render_target_update_mode = RENDER_TARGET_UPDATE_DISABLED;
			to_disable.push_back(vp);
		}
	}

	// Back to the window; without this, the copies and screen viewports below would go into the
	// last target.
	rasterizer->set_render_target(RID(), false, false);

	for (List<Viewport *>::Element *E = to_disable.front(); E; E = E->next()) {
		viewport_update_list.remove(&E->get()->update_list);
	}

	for (List<Viewport *>::Element *E = to_blit.front(); E; E = E->next()) {
		Viewport *viewport = E->get();
		_set_window_viewport();
		rasterizer->canvas_begin();
		// The copy replaces what is in the window, so transparent parts of the target do not mix
		// with it. Screen viewports come later and draw over it.
		rasterizer->canvas_disable_blending();
		rasterizer->canvas_begin_rect(Matrix32());
		rasterizer->canvas_draw_rect(viewport->rt_to_screen_rect, 0, Rect2(Point2(), viewport->rt_to_screen_rect.size), viewport->render_target_texture, Color(1, 1, 1, 1));
	}

	for (Map<RID, int>::Element *E = screen_viewports.front(); E; E = E->next()) {
		Viewport *vp = viewport_owner.get(E->key());
		ERR_CONTINUE(!vp);
		Viewport *viewport = vp;

		int window_w, window_h;
		_window_size(E->get(), window_w, window_h);
		// Each dimension falls back by itself: a 0 x 600 rectangle in a 1280 x 720 window is drawn
		// at 1280 x 600.
		int width = viewport->rect.width ? viewport->rect.width : window_w;
		int height = viewport->rect.height ? viewport->rect.height : window_h;
		_draw_viewport(viewport, 0, 0, width, height);
	}

	// Must follow the screen viewports, since their drawing is what uses the textures. Skipped
	// targets are asked too, so one whose old picture shows up in this frame is redrawn in the
	// next.
	for (SelfList<Viewport> *E = viewport_update_list.first(); E; E = E->next()) {
		Viewport *viewport = E->self();
		if (viewport->render_target_update_mode == RENDER_TARGET_UPDATE_WHEN_VISIBLE)
			viewport->rendered_in_prev_frame = rasterizer->render_target_renedered_in_frame(viewport->render_target);
	}
}

// Draws one viewport into whatever target is bound: 3D scene or clear first, then canvases by
// layer, then a waiting capture. When the environment uses canvases as background, the 3D pass
// moves in among the canvases instead. The driver's drawing area is restored at the end.
void VisualServerRaster::_draw_viewport(Viewport *p_viewport, int p_ofs_x, int p_ofs_y, int p_parent_w, int p_parent_h) {
	ViewportRect desired_rect = p_viewport->rect;
	ViewportRect old_rect = viewport_rect;

	// The parent size replaces the viewport's own only when both dimensions are given; the
	// position is kept.
	if (p_parent_w != 0 && p_parent_h != 0) {
		desired_rect.width = p_parent_w;
		desired_rect.height = p_parent_h;
	}

	// Leaves before any driver call or flag reset, so a capture stays queued until the viewport
	// has a usable size.
	ERR_FAIL_COND(desired_rect.width<=0 || desired_rect.height<=0);

	desired_rect.x += p_ofs_x;
	desired_rect.y += p_ofs_y;

	// A render target's origin is its own corner: always tell the driver.
	if (p_viewport->render_target.is_valid() || !_rect_equal(viewport_rect, desired_rect)) {
		viewport_rect = desired_rect;
		rasterizer->set_viewport(viewport_rect);
	}

	bool scenario_draw_canvas_bg = false;
	int scenario_canvas_max_layer = 0;

	// A canvas background needs canvases, so hiding them leaves this false. The canvas block below
	// can then rely on being the one place that runs the delayed 3D pass.
	if (!p_viewport->hide_canvas && !p_viewport->disable_environment && scenario_owner.owns(p_viewport->scenario)) {
		Scenario *scenario = scenario_owner.get(p_viewport->scenario);
		if (scenario->environment.is_valid() && rasterizer->is_environment(scenario->environment)) {
			scenario_draw_canvas_bg = rasterizer->environment_get_background(scenario->environment) == ENV_BG_CANVAS;
			scenario_canvas_max_layer = rasterizer->environment_get_background_param(scenario->environment, ENV_BG_PARAM_CANVAS_MAX_LAYER);
		}
	}

	bool can_draw_3d = !p_viewport->hide_scenario && camera_owner.owns(p_viewport->camera) && scenario_owner.owns(p_viewport->scenario);

	// Announced before the clear and the first canvas, since those make up the background.
	if (scenario_draw_canvas_bg)
		rasterizer->begin_canvas_bg();

	// With an ordinary background the 3D pass runs right away and no clear is issued here.
	// Otherwise the old contents stay unless a clear is asked for, by the standing flag or the
	// single request.
	if (!scenario_draw_canvas_bg && can_draw_3d) {
		_draw_viewport_camera(p_viewport, false);
	} else if (p_viewport->render_target_clear_on_new_frame || p_viewport->render_target_clear) {
		if (p_viewport->transparent_bg) {
			rasterizer->clear_viewport(Color(0, 0, 0, 0));
		} else {
			Color cc = clear_color;
			// Zero alpha keeps the cleared area apart from what the canvases then paint into the
			// background.
			if (scenario_draw_canvas_bg)
				cc.a = 0;
			rasterizer->clear_viewport(cc);
		}
		p_viewport->render_target_clear = false;
	}

	if (!p_viewport->hide_canvas) {
		// Starts at 0,0 whatever the viewport's position, because canvas transforms lead to
		// coordinates relative to its corner.
		Rect2 clip_rect(0, 0, viewport_rect.width, viewport_rect.height);
		Rasterizer::CanvasLight *lights = nullptr;
		Rasterizer::CanvasLight *lights_with_shadow = nullptr;
		Rect2 shadow_rect;
		// The background checks below rely on this map running from the lowest layer up.
		Map<Viewport::CanvasKey, Viewport::CanvasData *> canvas_map;

		_viewport_canvas_lights(p_viewport, clip_rect, canvas_map, lights, lights_with_shadow, shadow_rect);
		if (lights_with_shadow)
			_viewport_canvas_shadows(p_viewport, lights_with_shadow, shadow_rect);

		// If even the lowest canvas lies above the limit, none belongs to the background, so the
		// scene comes first. With limit 0 and layers 1 and 2, both are drawn over it.
		if (scenario_draw_canvas_bg && canvas_map.front() && canvas_map.front()->key().layer > scenario_canvas_max_layer) {
			_draw_viewport_camera(p_viewport, !can_draw_3d);
			scenario_draw_canvas_bg = false;
		}

		for (Map<Viewport::CanvasKey, Viewport::CanvasData *>::Element *E = canvas_map.front(); E; E = E->next()) {
			Matrix32 xform = p_viewport->global_transform * E->get()->transform;

			int canvas_layer = E->get()->layer;
			Rasterizer::CanvasLight *canvas_lights = nullptr;
			// The viewport's lights hang together by filter_next_ptr, while next_ptr is relinked
			// for each canvas, so a canvas's light list holds only until the next one is built.
			// Layer limits are inclusive: a light for 0 to 1 reaches layer 1 but not 2.
			for (Rasterizer::CanvasLight *ptr = lights; ptr; ptr = ptr->filter_next_ptr) {
				if (canvas_layer >= ptr->layer_min && canvas_layer <= ptr->layer_max) {
					ptr->next_ptr = canvas_lights;
					canvas_lights = ptr;
				}
			}

			_render_canvas(E->get()->canvas, xform, canvas_lights);

			// With limit 0 and layers -1, 0 and 1, the scene is drawn after layer 0 and layer 1
			// lands on top. Clearing the flag keeps the pass from running twice.
			if (scenario_draw_canvas_bg && E->key().layer >= scenario_canvas_max_layer) {
				_draw_viewport_camera(p_viewport, !can_draw_3d);
				scenario_draw_canvas_bg = false;
			}
		}

		// Reached when there are no canvases or they all lie below the limit, such as layers 0 to
		// 2 with limit 10; the scene must still be drawn.
		if (scenario_draw_canvas_bg) {
			_draw_viewport_camera(p_viewport, !can_draw_3d);
			scenario_draw_canvas_bg = false;
		}
	}

	// Taken after the last canvas and before the drawing area is restored, so the image holds the
	// finished viewport.
	if (p_viewport->queue_capture) {
		rasterizer->capture_viewport(&p_viewport->capture);
		p_viewport->queue_capture = false;
	}

	// Puts back the caller's area, and skips the driver call when nothing changed.
	if (!_rect_equal(viewport_rect, old_rect)) {
		viewport_rect = old_rect;
		rasterizer->set_viewport(viewport_rect);
	}
}

void VisualServerRaster::_viewport_canvas_lights(Viewport *p_viewport, const Rect2 &p_clip_rect, Map<Viewport::CanvasKey, Viewport::CanvasData *> &r_canvas_map, Rasterizer::CanvasLight *&r_lights, Rasterizer::CanvasLight *&r_lights_with_shadow, Rect2 &r_shadow_rect) {
	// Lights touching the viewport, and the area their shadows need.
	for (Map<RID, Viewport::CanvasData>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
		// Must match the transform used to draw the canvas, or its lights would be shifted against
		// its items.
		Matrix32 xf = p_viewport->global_transform * E->get().transform;

		for (Set<Rasterizer::CanvasLight *>::Element *F = E->get().canvas->lights.front(); F; F = F->next()) {
			Rasterizer::CanvasLight *cl = F->get();
			if (!cl->enabled || !cl->texture.is_valid())
				continue;

			// The texture is centred on the light: 256 x 128 at scale 0.5 gives size (128,64) and,
			// without texture offset, a rectangle from (-64,-32) to (64,32).
			Vector2 tsize(rasterizer->texture_get_width(cl->texture), rasterizer->texture_get_height(cl->texture));
			tsize *= cl->scale;
			Vector2 offset = tsize / 2.0;
			cl->rect_cache = Rect2(-offset + cl->texture_offset, tsize);
			cl->xform_cache = xf * cl->xform;
			// A light of no area (zero-size texture, scale 0 or NaN) lights
			// nothing, and its texture mapping could not be inverted.
			if (!(Math::abs(tsize.x * tsize.y) > 0))
				continue;

			// Lights outside the viewport are left off both lists. The lists are threaded through
			// the lights themselves and hold good only for this drawing; the caller passes both
			// heads in as null.
			if (p_clip_rect.intersects_transformed(cl->xform_cache, cl->rect_cache)) {
				cl->filter_next_ptr = r_lights;
				r_lights = cl;
				cl->texture_cache = nullptr;
				Matrix32 scale;
				// Maps the unit square onto the light's rectangle; the inverse taken below turns a
				// viewport position into texture coordinates from 0 to 1. For the rectangle from
				// (-64,-32) to (64,32) and an identity transform, (0,0) becomes (0.5,0.5).
				scale.scale(cl->rect_cache.size);
				scale.elements[2] = cl->rect_cache.pos;
				cl->light_shader_xform = (cl->xform_cache * scale).affine_inverse();
				cl->light_shader_pos = cl->xform_cache[2];
				if (cl->shadow_buffer.is_valid()) {
					cl->shadows_next_ptr = r_lights_with_shadow;
					// The first light sets the area outright; merging with an empty rectangle
					// would stretch it to the origin.
					if (r_lights_with_shadow == nullptr) {
						r_shadow_rect = cl->xform_cache.xform(cl->rect_cache);
					} else {
						r_shadow_rect = r_shadow_rect.merge(cl->xform_cache.xform(cl->rect_cache));
					}
					r_lights_with_shadow = cl;
					// The full diagonal, not half of it: about 143 for 128 x 64. The shadow pass
					// derives its distances from this.
					cl->radius_cache = cl->rect_cache.size.length();
				}
			}
		}

		// Canvases without lights are entered too, since this map drives their drawing. The key
		// joins handle and layer, so two canvases on one layer stay apart. The values point into
		// the viewport's own map, which must not change while they are in use.
		r_canvas_map[Viewport::CanvasKey(E->key(), E->get().layer)] = &E->get();
	}
}

// Gathers the occluders near the shadowed lights, then updates the shadow buffer of each light. It
// needs the transforms and radii that _viewport_canvas_lights has just cached.
void VisualServerRaster::_viewport_canvas_shadows(Viewport *p_viewport, Rasterizer::CanvasLight *p_lights_with_shadow, const Rect2 &p_shadow_rect) {
	Rasterizer::CanvasLightOccluderInstance *occluders = nullptr;
	for (Map<RID, Viewport::CanvasData>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
		Matrix32 xf = p_viewport->global_transform * E->get().transform;
		for (Set<Rasterizer::CanvasLightOccluderInstance *>::Element *F = E->get().canvas->occluders.front(); F; F = F->next()) {
			Rasterizer::CanvasLightOccluderInstance *occluder = F->get();
			occluder->xform_cache = xf * occluder->xform;
			// Tested against the joint area of the shadowed lights, not each one, so a light may
			// be handed occluders that it does not reach.
			if (p_shadow_rect.intersects_transformed(occluder->xform_cache, occluder->aabb_cache)) {
				occluder->next = occluders;
				occluders = occluder;
			}
		}
	}

	for (Rasterizer::CanvasLight *light = p_lights_with_shadow; light; light = light->shadows_next_ptr) {
		// The inverse brings occluders into the light's space. With a radius of 143 the distances
		// run from 0.143 to about 157, so the near one stays above zero and the far one passes the
		// rectangle's corners. The resulting matrix is written into the light.
		rasterizer->canvas_light_shadow_buffer_update(light->shadow_buffer, light->xform_cache.affine_inverse(), light->item_shadow_mask, light->radius_cache / 1000.0, light->radius_cache * 1.1, occluders, &light->shadow_matrix_cache);
	}

	// The shadow passes moved the driver's drawing area.
	rasterizer->set_viewport(viewport_rect);
}

void VisualServerRaster::_draw_viewport_camera(Viewport *p_viewport, bool p_ignore_camera) {
	// May stay null: callers ask for the pass without a camera when can_draw_3d is false, which
	// includes a viewport with no valid camera.
	Camera *camera = nullptr;
	if (camera_owner.owns(p_viewport->camera))
		camera = camera_owner.get(p_viewport->camera);
	// Not checked here. Callers come only after scenario_owner has confirmed the handle, through
	// can_draw_3d or the canvas background test.
	Scenario *scenario = scenario_owner.get(p_viewport->scenario);

	// Queued instance changes, such as those from instance_set_room, have to be applied before the
	// scenario is rendered.
	_update_instances();

	if (p_ignore_camera)
		_render_no_camera(p_viewport, camera, scenario);
	else
		_render_camera(p_viewport, camera, scenario);
}
