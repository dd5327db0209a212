/*************************************************************************/
/*  viewport.h                                                           */
/*************************************************************************/
#ifndef VARLO_SCENE_MAIN_VIEWPORT_H
#define VARLO_SCENE_MAIN_VIEWPORT_H

// Viewport: the node that turns the subtree below it into something drawn.
//
// Each viewport owns one visual-server viewport and shows a 3D world (its
// own, an assigned one, or the nearest one above it) and its own 2D world.
// Where it stands decides how it is shown: the root (no parent) is attached
// to the screen; a render target draws into a texture, handed out as the
// viewport's RenderTargetTexture; under any other parent it draws nowhere by
// itself. Inside a tree every viewport is in the group "_viewports", through
// which the scene tree updates its worlds once per step and hands it input.
//
// Input arrives in window pixels and is made local (the viewport's canvas
// layer coordinates) before it reaches the nodes of the four input groups
// named after this viewport's instance ID.
//
// The code is cut by concept:
//   viewport.cpp ................ worlds, cameras, canvas, rectangle, stretch,
//                                 listeners, tree entry and exit, bindings
//   viewport_render_target.cpp .. render-target mode, screen capture and the
//                                 RenderTargetTexture
//   viewport_input.cpp .......... input conversion and dispatch, mouse warp,
//                                 physics picking
//
// Everything runs on the main thread; the viewport takes no lock.

#include "core/image.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/os/input_event.h"
#include "core/resource.h"
#include "core/set.h"
#include "scene/main/node.h"
#include "scene/resources/texture.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "servers/visual_server.h"

class Camera;
class Physics2DDirectSpaceState;
class Viewport;

/// The texture a viewport's render target draws into, as a resource that
/// other nodes draw like any texture. It reads its size and server texture
/// from its viewport at every query, so it follows rectangle and mode
/// changes; once the viewport is gone every query fails with a neutral value.
class RenderTargetTexture : public Texture {
	OBJ_TYPE(RenderTargetTexture, Texture);

	/// Texture flags; only the filter flag is ever kept.
	uint32_t flags = 0;
	/// The viewport shown; not owned, null once that viewport is destroyed.
	Viewport *vp = nullptr;

	friend class Viewport;

protected:
	static void _bind_methods();

public:
	/// Width of the viewport's rect, truncated; 0 without viewport.
	virtual int get_width() const override;
	/// Height of the viewport's rect, truncated; 0 without viewport.
	virtual int get_height() const override;
	/// The viewport's rect size; (0,0) without viewport.
	virtual Size2 get_size() const override;
	/// The server texture of the render target (empty while not one).
	virtual RID get_rid() const override;
	/// Render targets are never drawn with alpha.
	virtual bool has_alpha() const override;
	/// Keeps the filter flag only and sends it for the current server texture.
	virtual void set_flags(uint32_t p_flags) override;
	/// The kept flags (0 or FLAG_FILTER).
	virtual uint32_t get_flags() const override;

	/// Bound to p_vp, which creates exactly one texture for itself.
	explicit RenderTargetTexture(Viewport *p_vp = nullptr);
};

/// A node that shows a 3D and a 2D world in its own server viewport.
class Viewport : public Node {
	OBJ_TYPE(Viewport, Node);

public:
	/// When the render target is redrawn (the server's numbers).
	enum RenderTargetUpdateMode : int {
		RENDER_TARGET_UPDATE_DISABLED = VisualServer::RENDER_TARGET_UPDATE_DISABLED,
		RENDER_TARGET_UPDATE_ONCE = VisualServer::RENDER_TARGET_UPDATE_ONCE, ///< one frame, then the server disables it
		RENDER_TARGET_UPDATE_WHEN_VISIBLE = VisualServer::RENDER_TARGET_UPDATE_WHEN_VISIBLE, ///< after a frame that used the texture
		RENDER_TARGET_UPDATE_ALWAYS = VisualServer::RENDER_TARGET_UPDATE_ALWAYS,
	};

private:
	friend class RenderTargetTexture;
	friend class Camera; // a camera joins and leaves `cameras` itself

	// ---- worlds, cameras, canvas -------------------------------------
	Viewport *parent = nullptr; ///< nearest Viewport ancestor while inside the tree; null for the root and outside
	Camera *camera = nullptr; ///< the current 3D camera
	Set<Camera *> cameras; ///< cameras whose nearest viewport is this one; they insert and erase themselves
	RID viewport; ///< the visual-server viewport, created with the node
	RID canvas_item; ///< item drawing this viewport inside a GUI parent
	RID current_canvas; ///< the 2D world's canvas while inside the tree

	// One 3D and one 2D listener of the positional sound servers, created
	// with the node (empty when that server does not exist) and placed by
	// the updates below.
	bool audio_listener = false; ///< 3D listener wanted
	RID listener; ///< the 3D sound listener
	bool audio_listener_2d = false; ///< 2D listener wanted
	RID listener_2d; ///< the 2D sound listener

	Matrix32 canvas_transform; ///< world to viewport, for the 2D world's canvas
	Matrix32 global_canvas_transform; ///< applied to every canvas of the viewport
	Matrix32 stretch_transform; ///< derived from the size override

	Rect2 rect; ///< position and size in the parent's pixels
	Rect2 to_screen_rect; ///< where a render target is shown on screen; empty: not shown
	bool size_override = false;
	bool size_override_stretch = false;
	Size2 size_override_size = Size2(1, 1);
	Size2 size_override_margin; ///< extra border on each side of the override size
	Rect2 last_vp_rect; ///< the rectangle last sent to the server

	bool transparent_bg = false;
	bool render_target_vflip = false;
	bool render_target_clear_on_new_frame = true;
	bool render_target_gen_mipmaps = false; ///< stored and reported only

	// ---- picking -------------------------------------------------------
	bool physics_object_picking = false;
	List<InputEvent> physics_picking_events; ///< pointer events for the next physics step, oldest first
	Vector2 physics_last_mousepos; ///< last motion taken by picking; (1e20, 1e20) for none
	ObjectID physics_object_capture = 0; ///< 3D object taking every pointer event while a drag lasts
	ObjectID physics_object_over = 0; ///< 3D object under the mouse
	Map<ObjectID, uint64_t> physics_2d_mouseover; ///< 2D objects under the pointer, each with the tree frame that last hit it

	Ref<World2D> world_2d; ///< every viewport has its own
	Ref<World> world; ///< the assigned 3D world
	Ref<World> own_world; ///< a private 3D world

	StringName input_group; ///< "_vp_input" + instance ID
	StringName gui_input_group; ///< "_vp_gui_input" + instance ID
	StringName unhandled_input_group; ///< "_vp_unhandled_input" + instance ID
	StringName unhandled_key_input_group; ///< "_vp_unhandled_key_input" + instance ID

	bool render_target = false;
	RenderTargetUpdateMode render_target_update_mode = RENDER_TARGET_UPDATE_WHEN_VISIBLE;
	RID render_target_texture_rid; ///< the server's texture while in render-target mode
	Ref<RenderTargetTexture> render_target_texture;

	// ---- internal steps ----------------------------------------------
	/// Rect to the server, custom rect, "size_changed"; nothing outside the tree.
	void _update_rect();
	/// Sends the rect (origin 0 for a render target) to the server.
	void _send_server_rect();
	/// Rebuilds the stretch transform from the size override.
	void _update_stretch_transform();
	/// Sends stretch times global canvas transform to the server and places
	/// the 2D listener through it.
	void _update_global_transform();
	/// Puts the 3D listener into or out of the world's sound space.
	void _update_listener();
	/// Puts the 2D listener into or out of the 2D world's sound space.
	void _update_listener_2d();
	/// Whether the parent lets this viewport be heard: none, or a visible
	/// GUI control.
	bool _parent_lets_listen() const;
	/// Puts the 2D listener at the canvas point shown at the centre of the
	/// visible rect, with the visible extent as its pan range.
	void _place_listener_2d();
	/// Shows the viewport where its parent decides (screen or nothing).
	void _screen_attach();
	/// Undoes _screen_attach.
	void _screen_detach();
	/// True where the world walk must not enter: nodes outside the tree, and viewports with a world of their own.
	bool _world_walk_stops_at(Node *p_node) const;
	/// Tells the 3D nodes of the subtree that they entered a world.
	void _propagate_enter_world(Node *p_node);
	/// Tells the 3D nodes of the subtree that they left their world.
	void _propagate_exit_world(Node *p_node);
	/// Common part of set_world and set_use_own_world around the change.
	void _world_switch_begin();
	void _world_switch_end();
	/// Window pixels to viewport pixels (before the inverse final transform).
	Matrix32 _get_input_pre_xform() const;
	/// Window pixels to local coordinates.
	Matrix32 _get_input_xform() const;
	/// Converts the positions of a copy of the event to local coordinates.
	void _make_input_local(InputEvent &r_event) const;
	/// Consumes the collected pointer events (run on fixed process).
	void _process_picking();
	/// The 3D object under the mouse is now p_id (0 for none): exit the old
	/// one, enter the new one.
	void _test_new_mouseover(ObjectID p_id);
	/// Hands one pointer event at the local point p_pos to the 2D objects
	/// under it, entering new ones and leaving those it no longer meets.
	void _pick_2d(Physics2DDirectSpaceState *p_space, const InputEvent &p_event, const Vector2 &p_pos);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// ---- worlds, cameras, canvas, listeners ----------------------------
	/// The visual-server viewport.
	RID get_viewport() const;
	/// Stores a changed rect and updates the server and the stretch.
	void set_rect(const Rect2 &p_rect);
	/// The rect as set (or taken from a GUI parent).
	Rect2 get_rect() const;
	/// The rect, the window size while the rect is zero, the override size while on.
	Rect2 get_visible_rect() const;

	/// The 2D world's transform; also places the 2D listener.
	void set_canvas_transform(const Matrix32 &p_transform);
	Matrix32 get_canvas_transform() const;
	/// The transform over every canvas of the viewport.
	void set_global_canvas_transform(const Matrix32 &p_transform);
	Matrix32 get_global_canvas_transform() const;
	/// Stretch times global canvas transform: canvas-layer space to pixels.
	Matrix32 get_final_transform() const;

	/// Renders and reports at p_size (a negative size keeps the old one).
	void set_size_override(bool p_enable, const Size2 &p_size = Size2(-1, -1), const Vector2 &p_margin = Vector2());
	Size2 get_size_override() const;
	bool is_size_override_enabled() const;
	/// Scales the override size (with its margins) to the rect.
	void set_size_override_stretch(bool p_enable);
	bool is_size_override_stretch_enabled() const;

	/// Passed to the server on every call.
	void set_transparent_background(bool p_enable);
	bool has_transparent_background() const;

	/// Assigns a 3D world; the subtree moves over to it.
	void set_world(const Ref<World> &p_world);
	/// The assigned 3D world (not the one found).
	Ref<World> get_world() const;
	/// Own world, else assigned world, else the parent viewport's.
	Ref<World> find_world() const;
	/// This viewport's 2D world (never inherited).
	Ref<World2D> find_world_2d() const;
	/// Gives the viewport a private 3D world, or drops it.
	void set_use_own_world(bool p_own);
	bool is_using_own_world() const;

	/// The current 3D camera, or null.
	Camera *get_camera() const;
	/// Makes p_camera (or none) current; called by the cameras themselves.
	void _set_camera(Camera *p_camera);
	/// Moves the 3D listener with the current camera.
	void _camera_transform_changed_notify();

	void set_as_audio_listener(bool p_enable);
	bool is_audio_listener() const;
	void set_as_audio_listener_2d(bool p_enable);
	bool is_audio_listener_2d() const;

	/// Per-step visibility update of both worlds; nothing outside the tree.
	void update_worlds();

	/// Hooks of a GUI parent's "resized", "visibility_changed" and draw.
	void _parent_resized();
	void _parent_visibility_changed();
	void _parent_draw();

	// ---- render target and capture ---------------------------------------
	/// Switches render-target mode; the texture picks up the new server texture.
	void set_as_render_target(bool p_enable);
	bool is_set_as_render_target() const;
	/// Stored and always passed to the server.
	void set_render_target_update_mode(RenderTargetUpdateMode p_mode);
	RenderTargetUpdateMode get_render_target_update_mode() const;
	void set_render_target_vflip(bool p_enable);
	bool get_render_target_vflip() const;
	void set_render_target_clear_on_new_frame(bool p_enable);
	bool get_render_target_clear_on_new_frame() const;
	/// Clears the render target once, at its next drawing.
	void render_target_clear();
	/// The filter flag lives in the texture.
	void set_render_target_filter(bool p_enable);
	bool get_render_target_filter() const;
	void set_render_target_gen_mipmaps(bool p_enable);
	bool get_render_target_gen_mipmaps() const;
	/// The texture resource, valid in either mode.
	Ref<RenderTargetTexture> get_render_target_texture() const;
	/// Shows the render target on screen in p_rect (empty: not shown).
	void set_render_target_to_screen_rect(const Rect2 &p_rect);
	Rect2 get_render_target_to_screen_rect() const;
	/// Asks the server to keep the next drawn image.
	void queue_screen_capture();
	/// Hands over the kept image once; empty until another is drawn.
	Image get_screen_capture() const;

	// ---- input and picking ---------------------------------------------------
	/// From the scene tree: makes a copy local and passes it to input.
	void _vp_input(const InputEvent &p_ev);
	/// From the scene tree: makes a copy local and passes it to unhandled_input.
	void _vp_unhandled_input(const InputEvent &p_ev);
	/// Delivers a local event to the input nodes, then the GUI roots.
	void input(const InputEvent &p_event);
	/// Delivers a local event to the unhandled-input nodes and to picking.
	void unhandled_input(const InputEvent &p_event);
	/// Moves the pointer to a local point.
	void warp_mouse(const Vector2 &p_pos);
	/// A local point in the viewport's own pixels (for camera rays).
	Vector2 get_camera_coords(const Vector2 &p_viewport_coords) const;
	/// The size last sent to the server (for camera rays).
	Size2 get_camera_rect_size() const;
	/// Turns picking (and with it fixed processing) on or off.
	void set_physics_object_picking(bool p_enable);
	bool get_physics_object_picking() const;

	Viewport();
	~Viewport();
};

#endif // VARLO_SCENE_MAIN_VIEWPORT_H
