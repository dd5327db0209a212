/*************************************************************************/
/*  viewport_render_target.cpp                                           */
/*************************************************************************/
// Render-target mode, screen capture, and the RenderTargetTexture that hands
// a viewport's render target out as a texture.
//
// The server owns the render target and its texture; the viewport only
// switches the mode, forwards the settings and keeps the texture's RID, which
// the RenderTargetTexture reads at every query so that its users see a mode
// switch as soon as the texture emits "changed".

#include "scene/main/viewport.h"

/* ---------------------------------------------------------------------- */
/*  RenderTargetTexture                                                   */
/* ---------------------------------------------------------------------- */

RenderTargetTexture::RenderTargetTexture(Viewport *p_vp) :
		vp(p_vp) {
}

int RenderTargetTexture::get_width() const {
	ERR_FAIL_COND_V(!vp, 0);
	return (int)vp->rect.size.width;
}

int RenderTargetTexture::get_height() const {
	ERR_FAIL_COND_V(!vp, 0);
	return (int)vp->rect.size.height;
}

Size2 RenderTargetTexture::get_size() const {
	ERR_FAIL_COND_V(!vp, Size2());
	return vp->rect.size;
}

RID RenderTargetTexture::get_rid() const {
	ERR_FAIL_COND_V(!vp, RID());
	return vp->render_target_texture_rid;
}

bool RenderTargetTexture::has_alpha() const {
	return false;
}

void RenderTargetTexture::set_flags(uint32_t p_flags) {
	ERR_FAIL_COND(!vp);
	// Mipmaps and repeat make no sense for an image redrawn every frame.
	flags = (p_flags & FLAG_FILTER) ? (uint32_t)FLAG_FILTER : 0;
	// Sent also for an empty RID (screen mode): the server reports it, and
	// the flag goes out again when render-target mode gives a real texture.
	VisualServer::get_singleton()->texture_set_flags(vp->render_target_texture_rid, flags);
}

uint32_t RenderTargetTexture::get_flags() const {
	return flags;
}

void RenderTargetTexture::_bind_methods() {
}

/* ---------------------------------------------------------------------- */
/*  Viewport: render-target mode                                          */
/* ---------------------------------------------------------------------- */

void Viewport::set_as_render_target(bool p_enable) {
	if (render_target == p_enable)
		return;
	render_target = p_enable;
	VisualServer *vs = VisualServer::get_singleton();
	vs->viewport_set_as_render_target(viewport, p_enable);
	if (is_inside_tree()) {
		// The server's rect carries the window position only outside
		// render-target mode: sent again, or a render target would draw at
		// its old window offset and a window viewport at the corner.
		_send_server_rect();
		if (p_enable)
			_screen_detach();
		else
			_screen_attach();
	}
	render_target_texture_rid = p_enable ? vs->viewport_get_render_target_texture(viewport) : RID();
	// Sends the kept filter flag for the new texture RID.
	render_target_texture->set_flags(render_target_texture->flags);
	render_target_texture->emit_changed();
}

bool Viewport::is_set_as_render_target() const {
	return render_target;
}

void Viewport::set_render_target_update_mode(RenderTargetUpdateMode p_mode) {
	render_target_update_mode = p_mode;
	// Always passed on: the server turns ONCE into DISABLED after drawing,
	// so setting ONCE again must reach it to draw one more frame.
	VisualServer::get_singleton()->viewport_set_render_target_update_mode(viewport, (VisualServer::RenderTargetUpdateMode)p_mode);
}

Viewport::RenderTargetUpdateMode Viewport::get_render_target_update_mode() const {
	return render_target_update_mode;
}

void Viewport::set_render_target_vflip(bool p_enable) {
	render_target_vflip = p_enable;
	VisualServer::get_singleton()->viewport_set_render_target_vflip(viewport, p_enable);
}

bool Viewport::get_render_target_vflip() const {
	return render_target_vflip;
}

void Viewport::set_render_target_clear_on_new_frame(bool p_enable) {
	render_target_clear_on_new_frame = p_enable;
	VisualServer::get_singleton()->viewport_set_render_target_clear_on_new_frame(viewport, p_enable);
}

bool Viewport::get_render_target_clear_on_new_frame() const {
	return render_target_clear_on_new_frame;
}

void Viewport::render_target_clear() {
	VisualServer::get_singleton()->viewport_render_target_clear(viewport);
}

void Viewport::set_render_target_filter(bool p_enable) {
	render_target_texture->set_flags(p_enable ? (uint32_t)RenderTargetTexture::FLAG_FILTER : 0);
}

bool Viewport::get_render_target_filter() const {
	return (render_target_texture->get_flags() & RenderTargetTexture::FLAG_FILTER) != 0;
}

void Viewport::set_render_target_gen_mipmaps(bool p_enable) {
	render_target_gen_mipmaps = p_enable;
}

bool Viewport::get_render_target_gen_mipmaps() const {
	return render_target_gen_mipmaps;
}

Ref<RenderTargetTexture> Viewport::get_render_target_texture() const {
	return render_target_texture;
}

void Viewport::set_render_target_to_screen_rect(const Rect2 &p_rect) {
	to_screen_rect = p_rect;
	VisualServer::get_singleton()->viewport_set_render_target_to_screen_rect(viewport, to_screen_rect);
}

Rect2 Viewport::get_render_target_to_screen_rect() const {
	return to_screen_rect;
}

/* ---------------------------------------------------------------------- */
/*  Viewport: screen capture                                              */
/* ---------------------------------------------------------------------- */

void Viewport::queue_screen_capture() {
	VisualServer::get_singleton()->viewport_queue_screen_capture(viewport);
}

Image Viewport::get_screen_capture() const {
	return VisualServer::get_singleton()->viewport_get_screen_capture(viewport);
}
