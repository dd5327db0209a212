/*************************************************************************/
/*  visual_server_raster.h                                               */
/*************************************************************************/
// The concrete visual server: keeps every rendering object of the running
// game behind an RID, culls and pairs the 3D ones, and drives a Rasterizer
// frame by frame.
//
// Map of the class (the bodies are spread over visual_server_raster*.cpp by
// theme):
//   records ........ rooms, portals, baked light, samplers, cameras,
//                    instances and scenarios, viewports, cursors, canvases
//   members ........ object tables, scratch arrays of the per-view culls,
//                    settings, change counter, render pass
//   operations ..... every VisualServer operation, in the interface's order
//   internals ...... frame drawing, deferred instance update, pairing,
//                    camera and shadow work, freeing
//
// One frame (draw):
//   begin_frame
//   render-target viewports on the update list, newest first
//   back to the window; one-shot targets leave the list
//   render targets copied to their window rectangles
//   window viewports in RID order
//   used-last-frame flags of the when-visible targets
//   cursors and black bars
//   end_frame; remember whether the driver wants another frame
//
// Everything runs on the one thread that owns the server; nothing is locked.
// The 3D work is deferred: transforms, bases and scenarios only queue their
// instance, and the queue is worked off before anything reads an octree.
#ifndef VARLO_SERVERS_VISUAL_VISUAL_SERVER_RASTER_H
#define VARLO_SERVERS_VISUAL_VISUAL_SERVER_RASTER_H

#include "core/allocators.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/bsp_tree.h"
#include "core/math/camera_matrix.h"
#include "core/math/octree.h"
#include "core/self_list.h"
#include "core/set.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual_server.h"

/// The visual server that renders through a Rasterizer.
class VisualServerRaster : public VisualServer {
	enum {
		MAX_INSTANCE_CULL = 8192, ///< instances one camera or shadow cull keeps
		MAX_LIGHTS_CULLED = 256, ///< lights taking part in one camera render
		MAX_ROOM_CULL = 32, ///< rooms found around the camera
		MAX_EXTERIOR_PORTALS = 128, ///< exterior portals considered per render
		MAX_LIGHT_SAMPLERS = 256, ///< baked-light samplers per render
		INSTANCE_ROOMLESS_MASK = (1 << 20) ///< octree type bit of geometry that belongs to no room
	};

	// ----------------------------------------------------------------------
	// Rooms, portals, baked light, cameras
	// ----------------------------------------------------------------------

	/// A cell of the room-and-portal visibility graph.
	struct Room {
		bool occlude_exterior = true; ///< hides the exterior from the walk
		BSP_Tree bounds; ///< the inside, in the room instance's local space
	};

	/// A flat opening in its own XY plane that joins two rooms.
	struct Portal {
		bool enabled = true;
		float disable_distance = 50; ///< not passed beyond this camera distance; 0: always
		Color disable_color = Color(0, 0, 0, 1);
		float connect_range = 0.8; ///< reach of partner points along the normal
		Vector<Point2> shape; ///< polygon at z = 0
		Rect2 bounds; ///< bounding rectangle of shape
	};

	/// Precomputed light of a region: octree textures or lightmaps.
	struct BakedLight {
		Rasterizer::BakedLightData data; ///< what linked geometry hands the driver
		DVector<int> sampler; ///< the sampler octree, stored as given
		AABB octree_aabb; ///< octree box in the baked light instance's space
		Size2i octree_tex_size; ///< allocated octree texture size, (0, 0) for none
		Size2i light_tex_size; ///< allocated light texture size, (0, 0) for none
	};

	/// A point that samples the baked lights around it.
	struct BakedLightSampler {
		float params[BAKED_LIGHT_SAMPLER_MAX]; ///< by BakedLightSamplerParam
		int resolution = 16; ///< side of each half of the sampled texture, 4 to 64
		Vector<Vector3> dp_cache; ///< resolution² · 2 sampling directions

		BakedLightSampler() {
			params[BAKED_LIGHT_SAMPLER_RADIUS] = 1.0;
			params[BAKED_LIGHT_SAMPLER_STRENGTH] = 1.0;
			params[BAKED_LIGHT_SAMPLER_ATTENUATION] = 1.0;
			params[BAKED_LIGHT_SAMPLER_DETAIL_RATIO] = 0.1;
		}
	};

	/// How a 3D view is projected and what it may see. Holds no matrix: each
	/// user builds one for the viewport being drawn.
	struct Camera {
		enum Type {
			PERSPECTIVE,
			ORTHOGONAL
		};
		Type type = PERSPECTIVE;
		float fov = 60; ///< degrees
		float znear = 0.1;
		float zfar = 100;
		float size = 1; ///< orthogonal extent in world units
		uint32_t visible_layers = 0xFFFFFFFF;
		bool vaspect = false; ///< fov and size measure the horizontal extent
		RID env;
		Transform transform; ///< always orthonormal
	};

	// ----------------------------------------------------------------------
	// Instances and scenarios
	// ----------------------------------------------------------------------

	/// Routes the nodes of every InstanceSet into the server's small-block
	/// pool; the pointer is set by the constructor, so one server exists at
	/// a time.
	struct OctreeAllocator {
		static BalloonAllocator<64, 8> *allocator;

		static void *alloc(size_t p_size) { return allocator->alloc(p_size); }
		static void free(void *p_ptr) {
			if (allocator)
				allocator->free(p_ptr);
		}
	};

	struct Instance;
	struct Scenario;

	/// Lights of a geometry, geometry of a light: churns with every pairing.
	typedef Set<Instance *, Comparator<Instance *>, OctreeAllocator> InstanceSet;

	/// One base resource placed into at most one scenario.
	struct Instance {
		/// Per-type record of a room instance.
		struct RoomInfo {
			Transform affine_inverse; ///< world to the space of the room's bounds
			Room *room = nullptr;
			List<Instance *> owned_geometry_instances;
			List<Instance *> owned_portal_instances;
			List<Instance *> owned_room_instances;
			List<Instance *> owned_light_instances;
			Set<Instance *> disconnected_child_portals;
			Set<Instance *> owned_autoroom_geometry; ///< kept by pairing
			uint64_t last_visited_pass = 0;
		};

		/// Per-type record of a portal instance.
		struct PortalInfo {
			Portal *portal = nullptr;
			Set<Instance *> candidate_set; ///< overlapping portals, kept by pairing
			Instance *connected = nullptr; ///< the partner; mutual
			uint64_t last_visited_pass = 0;
			Plane plane_cache; ///< world plane through the origin, normal along local Z
			Vector<Vector3> transformed_point_cache; ///< shape in world space
		};

		/// Per-type record of a baked light instance.
		struct BakedLightInfo {
			BakedLight *baked_light = nullptr;
			Transform affine_inverse; ///< world to the unit cube of the octree box
			List<Instance *> owned_instances; ///< linked geometry, in link order
		};

		/// Per-type record of a baked-light sampler instance.
		struct BakedLightSamplerInfo {
			Set<Instance *> baked_lights; ///< overlapping baked lights, kept by pairing
			Set<Instance *> owned_instances; ///< linked geometry
			BakedLightSampler *sampler = nullptr;
			int resolution = 0; ///< of the texture now made; 0 before the first processing
			RID sampled_light; ///< the driver's sampled-light texture
			uint64_t last_pass = 0;
		};

		/// Per-type record of a light instance.
		struct LightInfo {
			RID instance; ///< the driver's light instance
			int light_set_index = -1;
			uint64_t last_version = 0; ///< version after the last shadow update
			uint64_t last_add_pass = 0; ///< pass in which it was last handed over
			List<RID>::Element *D = nullptr; ///< entry in the scenario's directional_lights
			InstanceSet affected; ///< overlapping geometry, kept by pairing
			bool enabled = true;
			float dtc = 0; ///< distance from the camera plane, for sorting
		};

		/// Per-type record of a particles instance.
		struct ParticlesInfo {
			RID instance; ///< the driver's particles instance
		};

		RID self;
		OctreeElementID octree_id = 0; ///< 0: no element
		Scenario *scenario = nullptr;
		bool update = false; ///< on the update list
		bool update_aabb = false; ///< the next update recomputes the base bounds
		Instance *update_next = nullptr;
		VisualServer::InstanceType base_type = INSTANCE_NONE;
		RID base_rid;
		AABB aabb; ///< base bounds in the instance's space, margin included
		AABB transformed_aabb; ///< world bounds kept in the octree
		uint32_t object_ID = 0;
		bool visible = true;
		bool cast_shadows = true;
		bool receive_shadows = true;
		bool visible_in_all_rooms = false;
		uint32_t layer_mask = 1;
		float draw_range_begin = 0;
		float draw_range_end = 0; ///< the range applies only when above 0
		float extra_margin = 0;
		Rasterizer::InstanceData data;
		Set<Instance *> auto_rooms;
		Set<Instance *> valid_auto_rooms;
		Instance *room = nullptr;
		List<Instance *>::Element *RE = nullptr; ///< entry in the room's owned list
		Instance *baked_light = nullptr;
		List<Instance *>::Element *BLE = nullptr; ///< entry in the baked light's owned list
		Instance *sampled_light = nullptr;
		bool exterior = false;
		uint64_t last_render_pass = 0;
		uint64_t last_frame_pass = 0;
		uint64_t version = 1;
		InstanceSet lights; ///< overlapping lights, kept by pairing
		bool light_cache_dirty = true;
		RoomInfo *room_info = nullptr;
		LightInfo *light_info = nullptr;
		ParticlesInfo *particles_info = nullptr;
		PortalInfo *portal_info = nullptr;
		BakedLightInfo *baked_light_info = nullptr;
		BakedLightSamplerInfo *baked_light_sampler_info = nullptr;

		Instance();
		~Instance();
	};

	/// One 3D world.
	struct Scenario {
		ScenarioDebugMode debug = SCENARIO_DEBUG_DISABLED;
		RID self;
		Octree<Instance, true> octree;
		List<RID> directional_lights; ///< directional light instances placed here
		RID environment;
		RID fallback_environment;
		Instance *dirty_instances = nullptr;
	};

	/// Depth range of the geometry a camera keeps, for the shadow code.
	struct CullRange {
		Plane nearp; ///< through the camera, normal along the view direction
		float min;
		float max;
		float z_near;
		float z_far;
	};

	// ----------------------------------------------------------------------
	// Viewports and cursors
	// ----------------------------------------------------------------------

	struct Canvas;

	/// A rectangle showing one scenario through one camera and any number of
	/// canvases, drawn to the window, into a render target, or both.
	struct Viewport {
		/// Sort key of the drawing order: layer, then canvas RID.
		struct CanvasKey {
			int layer = 0;
			RID canvas;

			bool operator<(const CanvasKey &p_canvas) const {
				if (layer == p_canvas.layer)
					return canvas < p_canvas.canvas;
				return layer < p_canvas.layer;
			}
			CanvasKey() {}
			CanvasKey(const RID &p_canvas, int p_layer) :
					layer(p_layer), canvas(p_canvas) {}
		};

		/// One attached canvas.
		struct CanvasData {
			Canvas *canvas = nullptr;
			Matrix32 transform;
			int layer = 0;
		};

		RID self;
		ViewportRect rect; ///< in pixels of the parent target
		RID camera;
		RID scenario;
		RID viewport_data; ///< the driver's per-viewport data
		RenderTargetUpdateMode render_target_update_mode = RENDER_TARGET_UPDATE_WHEN_VISIBLE;
		RID render_target; ///< valid exactly while a render target
		RID render_target_texture;
		Rect2 rt_to_screen_rect; ///< empty: no copy to the window
		bool hide_scenario = false;
		bool hide_canvas = false;
		bool transparent_bg = false;
		bool queue_capture = false;
		bool render_target_vflip = false;
		bool render_target_clear_on_new_frame = true;
		bool render_target_clear = true; ///< one clear requested
		bool disable_environment = false;
		Image capture; ///< last captured pixels, handed out once
		bool rendered_in_prev_frame = false;
		Matrix32 global_transform;
		Map<RID, CanvasData> canvas_map;
		SelfList<Viewport> update_list; ///< membership in viewport_update_list

		// The update-list link leaves its list by itself when destroyed.
		Viewport() :
				update_list(this) {}
	};

	/// A software cursor drawn over every frame.
	struct Cursor {
		Point2 pos;
		float rot = 0;
		RID texture; ///< empty: the default arrow
		Point2 center;
		bool visible = false;
	};

	// --- canvas
	// The 2D world: canvases hold top-level items, items hold children; the
	// lists are plain pointers, the owners below own the records.

	struct CanvasItem;

	/// Root of a 2D world: its top-level items and what is attached to it.
	struct Canvas {
		/// One entry of the top-level list.
		struct ChildItem {
			/// Repeat offset in canvas units; a non-zero component draws the tree again shifted.
			Point2 mirror;
			/// The top-level item.
			CanvasItem *item = nullptr;
		};

		/// Viewports that show this canvas on a layer.
		Set<RID> viewports;
		/// 2D lights attached here.
		Set<Rasterizer::CanvasLight *> lights;
		/// Light occluders attached here.
		Set<Rasterizer::CanvasLightOccluderInstance *> occluders;
		/// Top-level items in drawing order.
		Vector<ChildItem> child_items;
		/// Multiplies everything drawn for this canvas.
		Color modulate = Color(1, 1, 1, 1);

		/// Index of the first entry holding p_item, -1 when none (linear).
		int find_item(CanvasItem *p_item) const;
		/// Removes the entry holding p_item, if any.
		void erase_item(CanvasItem *p_item);
	};

	/// The server's canvas item: the driver's record plus the tree links and
	/// the state the frame walk derives the driver fields from.
	struct CanvasItem : public Rasterizer::CanvasItem {
		/// The canvas or canvas item whose list holds this item; empty: hangs nowhere.
		RID parent;
		/// A viewport drawn inside this item.
		RID viewport;
		/// z layer, CANVAS_ITEM_Z_MIN..CANVAS_ITEM_Z_MAX.
		int z = 0;
		/// z adds to the parent's resulting z (true) or stands alone.
		bool z_relative = true;
		/// Children drawn by the y of their own origin.
		bool sort_y = false;
		/// Inherited by the item and all its descendants.
		float opacity = 1;
		/// Applies to this item's own drawing only.
		float self_opacity = 1;
		/// Draw with the nearest ancestor's material that does not defer upward.
		bool use_parent_material = false;
		/// Children in drawing order.
		Vector<CanvasItem *> child_items;

		// A viewport request the driver never consumed dies with the item.
		~CanvasItem() {
			if (vp_render)
				memdelete(vp_render);
		}
	};

	/// y-sort order of siblings: by the y of each item's own origin.
	struct CanvasItemPtrSort {
		inline bool operator()(const CanvasItem *p_left, const CanvasItem *p_right) const {
			return p_left->xform.elements[2].y < p_right->xform.elements[2].y;
		}
	};

	/// An occluder shape: a segment list kept in a driver buffer.
	struct CanvasLightOccluderPolygon {
		/// Declared for the record's shape; nothing sets or reads it.
		bool active = false;
		/// Bounds of the segment end points.
		Rect2 aabb;
		/// Which facing of the segments casts shadows.
		CanvasOccluderPolygonCullMode cull_mode = CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
		/// The driver's occluder buffer, owned for the record's whole life.
		RID occluder;
		/// Placed occluders that use this polygon.
		Set<Rasterizer::CanvasLightOccluderInstance *> owners;
	};

	/// Number of z layers, one per value of CANVAS_ITEM_Z_MIN..CANVAS_ITEM_Z_MAX.
	enum { CANVAS_Z_LAYERS = CANVAS_ITEM_Z_MAX - CANVAS_ITEM_Z_MIN + 1 };

	/// Draws one canvas of a viewport layer: walks its trees into z layers and flushes them.
	void _render_canvas(Canvas *p_canvas, const Matrix32 &p_transform, Rasterizer::CanvasLight *p_lights);
	/// One top-level tree with z layers of its own (mirrored canvases).
	void _render_canvas_item_tree(CanvasItem *p_canvas_item, const Matrix32 &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, Rasterizer::CanvasLight *p_lights);
	/// The recursive step of the walk: one item and its subtree into the given layers.
	void _render_canvas_item(CanvasItem *p_canvas_item, const Matrix32 &p_transform, const Rect2 &p_clip_rect, float p_opacity, int p_z, Rasterizer::CanvasItem **z_list, Rasterizer::CanvasItem **z_last_list, CanvasItem *p_canvas_clip, CanvasItem *p_material_owner);
	/// Driver callback: draws a viewport shown inside a canvas item, then resumes canvas drawing.
	static void _render_canvas_item_viewport(VisualServer *p_self, void *p_vp, const Rect2 &p_rect);
	/// True when p_item is p_parent or one of p_parent's ancestors (the move would close a loop).
	bool _canvas_item_is_ancestor_or_self(RID p_item, RID p_parent);
	/// Removes the item from its parent's list and clears its parent.
	void _canvas_item_detach(CanvasItem *p_canvas_item);
	// Moves a 2D light or placed occluder from the canvas r_canvas names to
	// p_canvas (anything that is not a canvas detaches), keeping the
	// canvases' member sets in step.
	template <class T>
	void _canvas_reattach(T *p_record, RID &r_canvas, Set<T *> Canvas::*p_members, RID p_canvas);
	/// Viewports being drawn inside canvas items right now: a viewport met
	/// again inside its own drawing is refused instead of nesting forever.
	Set<Viewport *> canvas_nested_viewports;
	/// The z layer lists of the canvas draws under way, one block per level
	/// (a viewport drawn inside a canvas item starts the next): 2 x
	/// CANVAS_Z_LAYERS pointers, 128 KiB, which on the stack took half of a
	/// render thread's. Kept from frame to frame.
	Vector<Vector<Rasterizer::CanvasItem *>> canvas_z_lists;
	int canvas_z_depth = 0;
	/// The zeroed lists of the next level, z_list then z_last_list; the
	/// caller lowers canvas_z_depth when its draw is done.
	Rasterizer::CanvasItem **_canvas_z_lists_enter();
	// --- end canvas

	// ----------------------------------------------------------------------
	// Members
	// ----------------------------------------------------------------------

	BalloonAllocator<64, 8> octree_allocator; ///< nodes of every InstanceSet

	RID_Owner<Rasterizer::CanvasItemMaterial> canvas_item_material_owner;
	RID_Owner<CanvasLightOccluderPolygon> canvas_light_occluder_polygon_owner;
	RID_Owner<Rasterizer::CanvasLightOccluderInstance> canvas_light_occluder_owner;
	RID_Owner<Rasterizer::CanvasLight> canvas_light_owner;

	SelfList<Viewport>::List viewport_update_list; ///< render targets that may be drawn
	Map<RID, int> screen_viewports; ///< window viewports and their screen index

	Color clear_color = Color(0.3, 0.3, 0.3, 1.0);
	Cursor cursors[MAX_CURSORS];
	RID default_cursor_texture;

	// Fixed buffers of the per-view culls: a frame allocates nothing for them.
	Instance *instance_cull_result[MAX_INSTANCE_CULL];
	Instance *instance_shadow_cull_result[MAX_INSTANCE_CULL];
	Instance *light_cull_result[MAX_LIGHTS_CULLED];
	int light_cull_count = 0;
	Instance *exterior_portal_cull_result[MAX_EXTERIOR_PORTALS];
	int exterior_portal_cull_count = 0;
	bool exterior_visited = false;
	Instance *light_sampler_cull_result[MAX_LIGHT_SAMPLERS];
	int light_samplers_culled = 0;
	Instance *room_cull_result[MAX_ROOM_CULL];
	int room_cull_count = 0;
	bool room_cull_enabled = true;
	bool light_discard_enabled = true;
	bool shadows_enabled = true;

	int black_margin[4]; ///< by Margin
	RID black_image[4]; ///< by Margin

	Vector<Vector3> aabb_random_points; ///< in the unit cube, made by init
	Vector<Vector3> transformed_aabb_random_points; ///< scratch of the same length

	Instance *instance_update_list = nullptr; ///< newest first
	RID test_cube;

	RID_Owner<Room> room_owner;
	RID_Owner<Portal> portal_owner;
	RID_Owner<BakedLight> baked_light_owner;
	RID_Owner<BakedLightSampler> baked_light_sampler_owner;
	RID_Owner<Camera> camera_owner;
	RID_Owner<Viewport> viewport_owner;
	RID_Owner<Scenario> scenario_owner;
	RID_Owner<Instance> instance_owner;
	RID_Owner<Canvas> canvas_owner;
	RID_Owner<CanvasItem> canvas_item_owner;

	Map<RID, Set<RID>> instance_dependency_map; ///< base or scenario -> its instances
	Map<RID, Set<Instance *>> skeleton_dependency_map; ///< skeleton -> attached instances

	ViewportRect viewport_rect; ///< last handed to the driver's set_viewport
	uint64_t render_pass = 0; ///< one per camera render; only grows
	int changes = 0; ///< calls that alter the next frame since the last draw
	bool draw_extra_frame = false; ///< the driver asked for one more frame

	Rasterizer *rasterizer; ///< not owned

	// ----------------------------------------------------------------------
	// Internals
	// ----------------------------------------------------------------------

	// Frame drawing.
	void _draw_viewports();
	void _draw_viewport(Viewport *p_viewport, int p_ofs_x, int p_ofs_y, int p_parent_w, int p_parent_h);
	/// _draw_viewport's 2D lights: those that reach the viewport, linked
	/// through filter_next_ptr (the shadowed ones also through
	/// shadows_next_ptr, with the area their shadows cover), and the
	/// viewport's canvases by layer.
	void _viewport_canvas_lights(Viewport *p_viewport, const Rect2 &p_clip_rect, Map<Viewport::CanvasKey, Viewport::CanvasData *> &r_canvas_map, Rasterizer::CanvasLight *&r_lights, Rasterizer::CanvasLight *&r_lights_with_shadow, Rect2 &r_shadow_rect);
	/// _draw_viewport's 2D shadow buffers, from the occluders in the shadowed area.
	void _viewport_canvas_shadows(Viewport *p_viewport, Rasterizer::CanvasLight *p_lights_with_shadow, const Rect2 &p_shadow_rect);
	void _draw_viewport_camera(Viewport *p_viewport, bool p_ignore_camera);
	void _draw_cursors_and_margins();
	/// The window size of screen p_screen.
	void _window_size(int p_screen, int &r_w, int &r_h) const;
	/// Makes viewport_rect the whole window of screen 0, telling the driver
	/// only when it changes.
	void _set_window_viewport();

	// Lifecycle.
	void _clean_up_owner(RID_OwnerBase *p_owner, String p_type);

	// instance_set_base's release of the old base (p_instance: the
	// instance's RID), and of a room's links.
	void _instance_release_base(Instance *instance, RID p_instance);
	void _instance_release_room_info(Instance *instance);

	// Deferred instance update.
	void _instance_queue_update(Instance *p_instance, bool p_update_aabb = false);
	void _dependency_queue_update(RID p_rid, bool p_update_aabb);
	void _update_instances();
	void _update_instance_aabb(Instance *p_instance);
	void _update_instance(Instance *p_instance);
	/// Type word, pairable flag and mask of a new octree element.
	void _instance_octree_registration(const Instance *p_instance, uint32_t &r_type, bool &r_pairable, uint32_t &r_mask) const;

	// Pairing.
	static void *instance_pair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int);
	static void instance_unpair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int, void *);

	// Rooms and portals.
	void _portal_disconnect(Instance *p_portal, bool p_cleanup = false);
	void _portal_attempt_connect(Instance *p_portal);
	void _instance_validate_autorooms(Instance *p_geometry);

	// Cameras and per-camera rendering.
	CameraMatrix _camera_projection(const Camera *p_camera, float p_near, float p_far) const;
	Vector<Vector3> _camera_generate_endpoints(Instance *p_light, Camera *p_camera, float p_range_min, float p_range_max);
	Vector<Plane> _camera_generate_orthogonal_planes(Instance *p_light, Camera *p_camera, float p_range_min, float p_range_max);
	void _render_camera(Viewport *p_viewport, Camera *p_camera, Scenario *p_scenario);
	// The steps of _render_camera. Culls the camera's view into
	// instance_cull_result (returns how many), light_cull_result and
	// light_sampler_cull_result, and the depth range of what it keeps.
	int _camera_cull(Camera *p_camera, Scenario *p_scenario, const CameraMatrix &p_projection, CullRange &r_cull_range, uint64_t p_pass);
	/// Whether a visible geometry instance stays in the view (draw range,
	/// rooms); widens the depth range and collects its sampler when it does.
	bool _camera_keeps_geometry(Instance *p_instance, CullRange &r_cull_range, uint64_t p_pass);
	/// The shadow passes of the view: directional lights, then the culled
	/// lights that light something, nearest first.
	void _camera_shadows(Camera *p_camera, Scenario *p_scenario, const CullRange &p_cull_range, uint64_t p_pass);
	/// The 3D scene: its lights, then the culled geometry.
	void _camera_submit(Viewport *p_viewport, Scenario *p_scenario, RID p_environment, int p_cull_count, uint64_t p_pass);
	void _cull_rooms_from_camera(Camera *p_camera, Scenario *p_scenario);
	void _cull_room(Camera *p_camera, Instance *p_room, Instance *p_from_portal);
	void _cull_portal(Camera *p_camera, Instance *p_portal, Instance *p_from_portal);
	/// False when p_to_portal cannot be seen through p_from_portal.
	bool _test_portal_cull(Camera *p_camera, Instance *p_from_portal, Instance *p_to_portal);
	void _process_sampled_light(const Transform &p_camera, Instance *p_sampler, bool p_linear_colorspace);
	void _update_baked_light_sampler_dp_cache(BakedLightSampler *p_sampler);

	/// Orders light instances nearest to the camera plane first.
	struct _InstanceLightsort {
		bool operator()(const Instance *p_A, const Instance *p_B) const {
			return p_A->light_info->dtc < p_B->light_info->dtc;
		}
	};
	void _render_no_camera(Viewport *p_viewport, Camera *p_camera, Scenario *p_scenario);
	void _light_instance_update_shadow(Instance *p_light, Scenario *p_scenario, Camera *p_camera, const CullRange &p_cull_range);
	void _light_instance_update_pssm_shadow(Instance *p_light, Scenario *p_scenario, Camera *p_camera, const CullRange &p_cull_range);
	void _light_instance_update_lispsm_shadow(Instance *p_light, Scenario *p_scenario, Camera *p_camera, const CullRange &p_cull_range);
	/// Culls the casters inside p_planes and hands them to the open shadow pass.
	void _shadow_submit_casters(Scenario *p_scenario, const Vector<Plane> &p_planes);
	/// Hands the first p_count of instance_shadow_cull_result to the open pass.
	void _shadow_submit_casters_culled(int p_count);
	/// Passes one geometry instance, with its current light list, to the rasterizer.
	void _instance_submit_geometry(Instance *p_instance);

	// Freeing.
	// free's work for the records that take more than a few lines; each
	// cuts the links other records hold to p_rid, then deletes it.
	void _free_viewport(RID p_rid);
	void _free_instance(RID p_rid);
	void _free_canvas(RID p_rid);
	void _free_canvas_light_occluder(RID p_rid);
	void _free_canvas_occluder_polygon(RID p_rid);
	void _free_attached_instances(RID p_rid, bool p_free_scenario = false);

	/// Field-by-field equality of two viewport rectangles.
	static bool _rect_equal(const ViewportRect &p_a, const ViewportRect &p_b) {
		return p_a.x == p_b.x && p_a.y == p_b.y && p_a.width == p_b.width && p_a.height == p_b.height;
	}

	/// Counts one change of what the next frame shows.
	inline void _changed() { changes++; }

public:
	// Every VisualServer operation but the built-in routines; the bodies,
	// by hand (VS_OPS_BY_HAND), are spread over visual_server_raster*.cpp.
#define VS_OP(m_kind, m_ret, m_name, m_params, m_args) m_ret m_name m_params override;
#include "servers/visual_server_ops.h"

	/// Builds the server on a driver that stays owned by the caller.
	VisualServerRaster(Rasterizer *p_rasterizer);
	~VisualServerRaster();
};

#endif // VARLO_SERVERS_VISUAL_VISUAL_SERVER_RASTER_H
