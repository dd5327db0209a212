/*************************************************************************/
/*  viewport.cpp                                                         */
/*************************************************************************/
// Worlds, cameras, canvas, rectangle and stretch, listeners, entering and
// leaving the tree, and the class registration of Viewport.
//
// Nothing here refreshes per frame except update_worlds: rectangles,
// transforms and listeners change only through the setters and hooks, so
// the per-step work is the two visibility updates and nothing else.

#include "scene/main/viewport.h"

#include "core/object_type_db.h"
#include "core/os/os.h"
#include "scene/3d/camera.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "servers/spatial_sound_2d_server.h"
#include "servers/spatial_sound_server.h"

/* ---------------------------------------------------------------------- */
/*  Construction and destruction                                          */
/* ---------------------------------------------------------------------- */

Viewport::Viewport() {
	world_2d = Ref<World2D>(memnew(World2D));
	viewport = VisualServer::get_singleton()->viewport_create();
	// Without a sound server (tools, tests) that listener stays empty and
	// every later call about it is skipped.
	if (SpatialSoundServer::get_singleton())
		listener = SpatialSoundServer::get_singleton()->listener_create();
	if (SpatialSound2DServer::get_singleton())
		listener_2d = SpatialSound2DServer::get_singleton()->listener_create();
	render_target_texture = Ref<RenderTargetTexture>(memnew(RenderTargetTexture(this)));
	physics_last_mousepos = Vector2(1e20, 1e20);

	// Built once: the input walks look the groups up on every event.
	String id = itos(get_instance_ID());
	input_group = "_vp_input" + id;
	gui_input_group = "_vp_gui_input" + id;
	unhandled_input_group = "_vp_unhandled_input" + id;
	unhandled_key_input_group = "_vp_unhandled_key_input" + id;
}

Viewport::~Viewport() {
	VisualServer::get_singleton()->free(viewport);
	if (listener.is_valid() && SpatialSoundServer::get_singleton())
		SpatialSoundServer::get_singleton()->free(listener);
	if (listener_2d.is_valid() && SpatialSound2DServer::get_singleton())
		SpatialSound2DServer::get_singleton()->free(listener_2d);
	// The texture may outlive us in its users' hands: unbind it first so it
	// answers with failure values instead of reading a dead viewport.
	if (render_target_texture.is_valid())
		render_target_texture->vp = nullptr;
}

/* ---------------------------------------------------------------------- */
/*  Tree entry and exit                                                   */
/* ---------------------------------------------------------------------- */

void Viewport::_screen_attach() {
	// A viewport under a GUI control is drawn inside it: a hidden canvas item
	// under the control's item, attached to this viewport, and the control's
	// "resized" and "visibility_changed" connected to the hooks below. That
	// joins here once controls exist; until then a parent is never one.
	if (!get_parent())
		VisualServer::get_singleton()->viewport_attach_to_screen(viewport, 0);
}

void Viewport::_screen_detach() {
	// A GUI control parent's signals are disconnected here (see _screen_attach).
	if (canvas_item.is_valid()) {
		VisualServer::get_singleton()->free(canvas_item);
		canvas_item = RID();
	}
	if (!get_parent())
		VisualServer::get_singleton()->viewport_detach(viewport);
}

void Viewport::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			if (!render_target)
				_screen_attach();

			parent = nullptr;
			for (Node *n = get_parent(); n; n = n->get_parent()) {
				parent = Object::cast_to<Viewport>(n);
				if (parent)
					break;
			}

			VisualServer *vs = VisualServer::get_singleton();
			current_canvas = find_world_2d()->get_canvas();
			// A chain without any 3D world just shows no 3D.
			Ref<World> w = find_world();
			if (w.is_valid())
				vs->viewport_set_scenario(viewport, w->get_scenario());
			// Layer 0: canvas layers above it draw over the viewport's own canvas.
			vs->viewport_attach_canvas(viewport, current_canvas);
			// Attaching starts from identity; a transform set before entering
			// (or kept from an earlier stay) would otherwise be lost.
			if (canvas_transform != Matrix32())
				vs->viewport_set_canvas_transform(viewport, current_canvas, canvas_transform);

			_update_listener();
			_update_listener_2d();
			_update_rect();

			// An empty rectangle: the next world update sends the real one.
			if (world_2d.is_valid())
				find_world_2d()->_register_viewport(this, Rect2());

			add_to_group("_viewports");
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (world_2d.is_valid())
				world_2d->_remove_viewport(this);
			if (!render_target)
				_screen_detach();

			VisualServer *vs = VisualServer::get_singleton();
			vs->viewport_set_scenario(viewport, RID());
			// The 2D listener keeps its space: every source of our own 2D
			// world left with the nodes below us.
			if (listener.is_valid() && SpatialSoundServer::get_singleton())
				SpatialSoundServer::get_singleton()->listener_set_space(listener, RID());
			vs->viewport_remove_canvas(viewport, current_canvas);
			remove_from_group("_viewports");
			// Outside the tree nothing keeps the old parent alive: find_world
			// must not walk into it once it is deleted.
			parent = nullptr;
		} break;
		case NOTIFICATION_READY: {
			if (cameras.size() && !camera) {
				Camera *first = nullptr;
				for (Set<Camera *>::Element *E = cameras.front(); E; E = E->next()) {
					if (!first || first->is_greater_than(E->get()))
						first = E->get();
				}
				first->make_current();
			}
		} break;
		case NOTIFICATION_FIXED_PROCESS: {
			_process_picking();
		} break;
	}
}

/* ---------------------------------------------------------------------- */
/*  Rectangle, size override and transforms                               */
/* ---------------------------------------------------------------------- */

RID Viewport::get_viewport() const {
	return viewport;
}

void Viewport::_update_rect() {
	if (!is_inside_tree())
		return;

	// A viewport under a GUI control (not a render target) takes the
	// control's size as its rect here, once controls exist.

	_send_server_rect();

	if (canvas_item.is_valid())
		VisualServer::get_singleton()->canvas_item_set_custom_rect(canvas_item, true, rect);

	emit_signal("size_changed");
	// The texture's size is the rect's: its users must look again.
	render_target_texture->emit_changed();
}

void Viewport::_send_server_rect() {
	VisualServer::ViewportRect vr;
	// A render target draws into its own image, which starts at its corner.
	// Truncated; NaN and reals past the int range saturate.
	const Rect2i pixels(rect);
	vr.x = render_target ? 0 : pixels.pos.x;
	vr.y = render_target ? 0 : pixels.pos.y;
	vr.width = pixels.size.width;
	vr.height = pixels.size.height;
	VisualServer::get_singleton()->viewport_set_rect(viewport, vr);
	last_vp_rect = rect;
}

void Viewport::set_rect(const Rect2 &p_rect) {
	if (rect == p_rect)
		return;
	rect = p_rect;
	_update_rect();
	_update_stretch_transform();
}

Rect2 Viewport::get_rect() const {
	return rect;
}

Rect2 Viewport::get_visible_rect() const {
	Rect2 r;
	if (rect.pos == Vector2() && rect.size == Size2()) {
		OS::VideoMode vm = OS::get_singleton()->get_video_mode(0);
		r = Rect2(Point2(), Size2(vm.width, vm.height));
	} else {
		r = rect;
	}
	if (size_override)
		r.size = size_override_size;
	return r;
}

void Viewport::_update_stretch_transform() {
	stretch_transform = Matrix32();
	if (size_override && size_override_stretch) {
		Size2 scale = rect.size / (size_override_size + size_override_margin * 2);
		stretch_transform.scale_basis(scale);
		stretch_transform.set_origin(size_override_margin * scale);
	}
	_update_global_transform();
}

void Viewport::_update_global_transform() {
	Matrix32 sxf = stretch_transform * global_canvas_transform;
	VisualServer::get_singleton()->viewport_set_global_canvas_transform(viewport, sxf);
	_place_listener_2d();
}

void Viewport::set_canvas_transform(const Matrix32 &p_transform) {
	canvas_transform = p_transform;
	// The canvas is attached only inside the tree; entering sends the value.
	if (is_inside_tree())
		VisualServer::get_singleton()->viewport_set_canvas_transform(viewport, find_world_2d()->get_canvas(), canvas_transform);
	_place_listener_2d();
}

Matrix32 Viewport::get_canvas_transform() const {
	return canvas_transform;
}

void Viewport::set_global_canvas_transform(const Matrix32 &p_transform) {
	global_canvas_transform = p_transform;
	_update_global_transform();
}

Matrix32 Viewport::get_global_canvas_transform() const {
	return global_canvas_transform;
}

Matrix32 Viewport::get_final_transform() const {
	return stretch_transform * global_canvas_transform;
}

void Viewport::set_size_override(bool p_enable, const Size2 &p_size, const Vector2 &p_margin) {
	// The margin alone does not count as a change.
	if (size_override == p_enable && p_size == size_override_size)
		return;
	size_override = p_enable;
	// The script default (-1, -1) means "keep the size".
	if (p_size.x >= 0 || p_size.y >= 0)
		size_override_size = p_size;
	size_override_margin = p_margin;
	_update_rect();
	_update_stretch_transform();
}

Size2 Viewport::get_size_override() const {
	return size_override_size;
}

bool Viewport::is_size_override_enabled() const {
	return size_override;
}

void Viewport::set_size_override_stretch(bool p_enable) {
	if (p_enable == size_override_stretch)
		return;
	size_override_stretch = p_enable;
	if (size_override)
		_update_rect();
	_update_stretch_transform();
}

bool Viewport::is_size_override_stretch_enabled() const {
	return size_override_stretch;
}

void Viewport::set_transparent_background(bool p_enable) {
	transparent_bg = p_enable;
	VisualServer::get_singleton()->viewport_set_transparent_background(viewport, p_enable);
}

bool Viewport::has_transparent_background() const {
	return transparent_bg;
}

/* ---------------------------------------------------------------------- */
/*  Worlds                                                                */
/* ---------------------------------------------------------------------- */

Ref<World> Viewport::find_world() const {
	if (own_world.is_valid())
		return own_world;
	if (world.is_valid())
		return world;
	if (parent)
		return parent->find_world();
	return Ref<World>();
}

Ref<World2D> Viewport::find_world_2d() const {
	return world_2d;
}

Ref<World> Viewport::get_world() const {
	return world;
}

bool Viewport::_world_walk_stops_at(Node *p_node) const {
	if (p_node == this)
		return false;
	if (!p_node->is_inside_tree())
		return true;
	// A viewport's subtree shows the world assigned to it, not ours.
	Viewport *v = Object::cast_to<Viewport>(p_node);
	return v && v->world.is_valid();
}

void Viewport::_propagate_enter_world(Node *p_node) {
	if (_world_walk_stops_at(p_node))
		return;
	if (p_node != this && Object::cast_to<Spatial>(p_node))
		p_node->notification(Spatial::NOTIFICATION_ENTER_WORLD);
	for (int i = 0; i < p_node->get_child_count(); i++)
		_propagate_enter_world(p_node->get_child(i));
}

void Viewport::_propagate_exit_world(Node *p_node) {
	if (_world_walk_stops_at(p_node))
		return;
	if (p_node != this && Object::cast_to<Spatial>(p_node))
		p_node->notification(Spatial::NOTIFICATION_EXIT_WORLD, true);
	for (int i = 0; i < p_node->get_child_count(); i++)
		_propagate_exit_world(p_node->get_child(i));
}

void Viewport::_world_switch_begin() {
	if (is_inside_tree())
		_propagate_exit_world(this);
	if (camera && find_world().is_valid())
		camera->notification(Camera::NOTIFICATION_LOST_CURRENT);
}

void Viewport::_world_switch_end() {
	if (is_inside_tree())
		_propagate_enter_world(this);
	if (camera && find_world().is_valid())
		camera->notification(Camera::NOTIFICATION_BECAME_CURRENT);
	if (is_inside_tree()) {
		// Without any world the old scenario must not stay attached: it may
		// be freed with the world that held it.
		Ref<World> w = find_world();
		VisualServer::get_singleton()->viewport_set_scenario(viewport, w.is_valid() ? w->get_scenario() : RID());
	}
	_update_listener();
}

void Viewport::set_world(const Ref<World> &p_world) {
	if (world == p_world)
		return;
	_world_switch_begin();
	world = p_world;
	_world_switch_end();
}

void Viewport::set_use_own_world(bool p_own) {
	if (p_own == own_world.is_valid())
		return;
	_world_switch_begin();
	own_world = p_own ? Ref<World>(memnew(World)) : Ref<World>();
	_world_switch_end();
}

bool Viewport::is_using_own_world() const {
	return own_world.is_valid();
}

void Viewport::update_worlds() {
	if (!is_inside_tree())
		return;

	// The canvas area shown: the visible rect taken back into canvas space.
	Rect2 shown = (global_canvas_transform * canvas_transform).affine_inverse().xform(get_visible_rect());
	find_world_2d()->_update_viewport(this, shown);
	find_world_2d()->_update();

	Ref<World> w = find_world();
	if (w.is_valid())
		w->_update(get_tree()->get_frame());
}

/* ---------------------------------------------------------------------- */
/*  Cameras and listeners                                                 */
/* ---------------------------------------------------------------------- */

Camera *Viewport::get_camera() const {
	return camera;
}

void Viewport::_set_camera(Camera *p_camera) {
	if (camera == p_camera)
		return;
	if (camera && find_world().is_valid())
		camera->notification(Camera::NOTIFICATION_LOST_CURRENT);
	camera = p_camera;
	VisualServer::get_singleton()->viewport_attach_camera(viewport, camera ? camera->get_camera() : RID());
	if (camera && find_world().is_valid())
		camera->notification(Camera::NOTIFICATION_BECAME_CURRENT);
	_update_listener();
	_camera_transform_changed_notify();
}

void Viewport::_camera_transform_changed_notify() {
	SpatialSoundServer *ss = SpatialSoundServer::get_singleton();
	if (camera && ss && listener.is_valid())
		ss->listener_set_transform(listener, camera->get_camera_transform());
}

bool Viewport::_parent_lets_listen() const {
	Node *p = get_parent();
	if (!p)
		return true;
	Control *c = Object::cast_to<Control>(p);
	return c && c->is_visible();
}

void Viewport::_update_listener() {
	SpatialSoundServer *ss = SpatialSoundServer::get_singleton();
	if (!ss || !listener.is_valid())
		return;
	// Hears through the current camera only; a chain without any 3D world
	// has no space to hear in.
	RID space;
	if (is_inside_tree() && audio_listener && camera && _parent_lets_listen()) {
		Ref<World> w = find_world();
		if (w.is_valid())
			space = w->get_sound_space();
	}
	ss->listener_set_space(listener, space);
}

void Viewport::_update_listener_2d() {
	SpatialSound2DServer *ss = SpatialSound2DServer::get_singleton();
	if (!ss || !listener_2d.is_valid())
		return;
	RID space;
	if (is_inside_tree() && audio_listener_2d && _parent_lets_listen())
		space = find_world_2d()->get_sound_space();
	ss->listener_set_space(listener_2d, space);
}

void Viewport::_place_listener_2d() {
	SpatialSound2DServer *ss = SpatialSound2DServer::get_singleton();
	if (!ss || !listener_2d.is_valid())
		return;
	// The visible rect is in the units before the stretch (the override
	// size), so the stretch must not be undone again here: with it a
	// stretched root would hear from a point off the centre shown.
	Matrix32 to_canvas = (global_canvas_transform * canvas_transform).affine_inverse();
	Size2 size = get_visible_rect().size;
	Matrix32 at;
	at.set_origin(to_canvas.xform(size * 0.5));
	ss->listener_set_transform(listener_2d, at);
	// Panned fully at the edge of the larger extent shown.
	Size2 extent = size * to_canvas.get_scale();
	ss->listener_set_param(listener_2d, SpatialSound2DServer::LISTENER_PARAM_PAN_RANGE, MAX(extent.x, extent.y));
}

void Viewport::set_as_audio_listener(bool p_enable) {
	if (p_enable == audio_listener)
		return;
	audio_listener = p_enable;
	_update_listener();
}

bool Viewport::is_audio_listener() const {
	return audio_listener;
}

void Viewport::set_as_audio_listener_2d(bool p_enable) {
	if (p_enable == audio_listener_2d)
		return;
	audio_listener_2d = p_enable;
	_update_listener_2d();
}

bool Viewport::is_audio_listener_2d() const {
	return audio_listener_2d;
}

/* ---------------------------------------------------------------------- */
/*  GUI parent hooks                                                      */
/* ---------------------------------------------------------------------- */

void Viewport::_parent_resized() {
	_update_rect();
}

void Viewport::_parent_visibility_changed() {
	// Only a GUI control parent shows or hides the canvas item, and with it
	// the listeners.
	Control *c = Object::cast_to<Control>(get_parent());
	if (!c)
		return;
	if (canvas_item.is_valid())
		VisualServer::get_singleton()->canvas_item_set_visible(canvas_item, c->is_visible());
	_update_listener();
	_update_listener_2d();
}

void Viewport::_parent_draw() {
}

/* ---------------------------------------------------------------------- */
/*  Registration                                                          */
/* ---------------------------------------------------------------------- */

void Viewport::_bind_methods() {
	ObjectTypeDB::bind_method("set_rect", &Viewport::set_rect);
	ObjectTypeDB::bind_method("get_rect", &Viewport::get_rect);
	ObjectTypeDB::bind_method("find_world_2d:World2D", &Viewport::find_world_2d);
	ObjectTypeDB::bind_method("set_world", &Viewport::set_world);
	ObjectTypeDB::bind_method("get_world:World", &Viewport::get_world);
	ObjectTypeDB::bind_method("find_world:World", &Viewport::find_world);
	ObjectTypeDB::bind_method("set_canvas_transform", &Viewport::set_canvas_transform);
	ObjectTypeDB::bind_method("get_canvas_transform", &Viewport::get_canvas_transform);
	ObjectTypeDB::bind_method("set_global_canvas_transform", &Viewport::set_global_canvas_transform);
	ObjectTypeDB::bind_method("get_global_canvas_transform", &Viewport::get_global_canvas_transform);
	ObjectTypeDB::bind_method("get_final_transform", &Viewport::get_final_transform);
	ObjectTypeDB::bind_method("get_visible_rect", &Viewport::get_visible_rect);
	ObjectTypeDB::bind_method("set_transparent_background", &Viewport::set_transparent_background);
	ObjectTypeDB::bind_method("has_transparent_background", &Viewport::has_transparent_background);
	ObjectTypeDB::bind_method("_parent_visibility_changed", &Viewport::_parent_visibility_changed);
	ObjectTypeDB::bind_method("_parent_resized", &Viewport::_parent_resized);
	ObjectTypeDB::bind_method("_vp_input", &Viewport::_vp_input);
	ObjectTypeDB::bind_method("_vp_unhandled_input", &Viewport::_vp_unhandled_input);
	ObjectTypeDB::bind_method("set_size_override", &Viewport::set_size_override, Vector2(-1, -1), Vector2(0, 0));
	ObjectTypeDB::bind_method("get_size_override", &Viewport::get_size_override);
	ObjectTypeDB::bind_method("is_size_override_enabled", &Viewport::is_size_override_enabled);
	ObjectTypeDB::bind_method("set_size_override_stretch", &Viewport::set_size_override_stretch);
	ObjectTypeDB::bind_method("is_size_override_stretch_enabled", &Viewport::is_size_override_stretch_enabled);
	ObjectTypeDB::bind_method("queue_screen_capture", &Viewport::queue_screen_capture);
	ObjectTypeDB::bind_method("get_screen_capture", &Viewport::get_screen_capture);
	ObjectTypeDB::bind_method("set_as_render_target", &Viewport::set_as_render_target);
	ObjectTypeDB::bind_method("is_set_as_render_target", &Viewport::is_set_as_render_target);
	ObjectTypeDB::bind_method("set_render_target_vflip", &Viewport::set_render_target_vflip);
	ObjectTypeDB::bind_method("get_render_target_vflip", &Viewport::get_render_target_vflip);
	ObjectTypeDB::bind_method("set_render_target_clear_on_new_frame", &Viewport::set_render_target_clear_on_new_frame);
	ObjectTypeDB::bind_method("get_render_target_clear_on_new_frame", &Viewport::get_render_target_clear_on_new_frame);
	ObjectTypeDB::bind_method("render_target_clear", &Viewport::render_target_clear);
	ObjectTypeDB::bind_method("set_render_target_filter", &Viewport::set_render_target_filter);
	ObjectTypeDB::bind_method("get_render_target_filter", &Viewport::get_render_target_filter);
	ObjectTypeDB::bind_method("set_render_target_gen_mipmaps", &Viewport::set_render_target_gen_mipmaps);
	ObjectTypeDB::bind_method("get_render_target_gen_mipmaps", &Viewport::get_render_target_gen_mipmaps);
	ObjectTypeDB::bind_method("set_render_target_update_mode", &Viewport::set_render_target_update_mode);
	ObjectTypeDB::bind_method("get_render_target_update_mode", &Viewport::get_render_target_update_mode);
	ObjectTypeDB::bind_method("get_render_target_texture:RenderTargetTexture", &Viewport::get_render_target_texture);
	ObjectTypeDB::bind_method("set_physics_object_picking", &Viewport::set_physics_object_picking);
	ObjectTypeDB::bind_method("get_physics_object_picking", &Viewport::get_physics_object_picking);
	ObjectTypeDB::bind_method("get_viewport", &Viewport::get_viewport);
	ObjectTypeDB::bind_method("input", &Viewport::input);
	ObjectTypeDB::bind_method("unhandled_input", &Viewport::unhandled_input);
	ObjectTypeDB::bind_method("update_worlds", &Viewport::update_worlds);
	ObjectTypeDB::bind_method("set_use_own_world", &Viewport::set_use_own_world);
	ObjectTypeDB::bind_method("is_using_own_world", &Viewport::is_using_own_world);
	ObjectTypeDB::bind_method("get_camera:Camera", &Viewport::get_camera);
	ObjectTypeDB::bind_method("set_as_audio_listener", &Viewport::set_as_audio_listener);
	ObjectTypeDB::bind_method("is_audio_listener", &Viewport::is_audio_listener);
	ObjectTypeDB::bind_method("set_as_audio_listener_2d", &Viewport::set_as_audio_listener_2d);
	ObjectTypeDB::bind_method("is_audio_listener_2d", &Viewport::is_audio_listener_2d);
	ObjectTypeDB::bind_method("set_render_target_to_screen_rect", &Viewport::set_render_target_to_screen_rect);
	ObjectTypeDB::bind_method("warp_mouse", &Viewport::warp_mouse);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::RECT2, "rect"), "set_rect", "get_rect");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "own_world"), "set_use_own_world", "is_using_own_world");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "world", PROPERTY_HINT_RESOURCE_TYPE, "World"), "set_world", "get_world");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "transparent_bg"), "set_transparent_background", "has_transparent_background");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "render_target/enabled"), "set_as_render_target", "is_set_as_render_target");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "render_target/v_flip"), "set_render_target_vflip", "get_render_target_vflip");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "render_target/clear_on_new_frame"), "set_render_target_clear_on_new_frame", "get_render_target_clear_on_new_frame");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "render_target/filter"), "set_render_target_filter", "get_render_target_filter");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "render_target/gen_mipmaps"), "set_render_target_gen_mipmaps", "get_render_target_gen_mipmaps");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::INT, "render_target/update_mode", PROPERTY_HINT_ENUM, "Disabled,Once,When Visible,Always"), "set_render_target_update_mode", "get_render_target_update_mode");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "audio_listener/enable_2d"), "set_as_audio_listener_2d", "is_audio_listener_2d");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "audio_listener/enable_3d"), "set_as_audio_listener", "is_audio_listener");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "physics/object_picking"), "set_physics_object_picking", "get_physics_object_picking");

	ObjectTypeDB::add_signal(get_type_static(), MethodInfo("size_changed"));

	ObjectTypeDB::bind_integer_constant(get_type_static(), "RENDER_TARGET_UPDATE_DISABLED", RENDER_TARGET_UPDATE_DISABLED);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "RENDER_TARGET_UPDATE_ONCE", RENDER_TARGET_UPDATE_ONCE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "RENDER_TARGET_UPDATE_WHEN_VISIBLE", RENDER_TARGET_UPDATE_WHEN_VISIBLE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "RENDER_TARGET_UPDATE_ALWAYS", RENDER_TARGET_UPDATE_ALWAYS);
}
