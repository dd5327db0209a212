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
	void _draw_viewport_camera(Viewport *p_viewport, bool p_ignore_camera);
	void _draw_cursors_and_margins();
	/// The window size of screen p_screen.
	void _window_size(int p_screen, int &r_w, int &r_h) const;
	/// Makes viewport_rect the whole window of screen 0, telling the driver
	/// only when it changes.
	void _set_window_viewport();

	// Lifecycle.
	void _clean_up_owner(RID_OwnerBase *p_owner, String p_type);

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
	void _free_attached_instances(RID p_rid, bool p_free_scenario = false);

	/// Field-by-field equality of two viewport rectangles.
	static bool _rect_equal(const ViewportRect &p_a, const ViewportRect &p_b) {
		return p_a.x == p_b.x && p_a.y == p_b.y && p_a.width == p_b.width && p_a.height == p_b.height;
	}

	/// Counts one change of what the next frame shows.
	inline void _changed() { changes++; }

public:
	// Texture
	RID texture_create() override;
	void texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) override;
	void texture_set_data(RID p_texture, const Image &p_image, CubeMapSide p_cube_side) override;
	Image texture_get_data(RID p_texture, CubeMapSide p_cube_side) override;
	void texture_set_flags(RID p_texture, uint32_t p_flags) override;
	uint32_t texture_get_flags(RID p_texture) override;
	Image::Format texture_get_format(RID p_texture) override;
	uint32_t texture_get_width(RID p_texture) override;
	uint32_t texture_get_height(RID p_texture) override;
	void texture_set_size_override(RID p_texture, int p_width, int p_height) override;
	bool texture_can_stream(RID p_texture) override;
	void texture_set_reload_hook(RID p_texture, ObjectID p_owner, const StringName &p_function) override;

	// Shader
	RID shader_create(ShaderMode p_mode = SHADER_MATERIAL) override;
	void shader_set_mode(RID p_shader, ShaderMode p_mode) override;
	ShaderMode shader_get_mode(RID p_shader) override;
	void shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) override;
	String shader_get_fragment_code(RID p_shader) override;
	String shader_get_vertex_code(RID p_shader) override;
	String shader_get_light_code(RID p_shader) override;
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) override;
	void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) override;
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_name) override;

	// Material
	RID material_create() override;
	void material_set_shader(RID p_material, RID p_shader) override;
	RID material_get_shader(RID p_material) override;
	void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) override;
	Variant material_get_param(RID p_material, const StringName &p_param) override;
	void material_set_flag(RID p_material, MaterialFlag p_flag, bool p_enabled) override;
	bool material_get_flag(RID p_material, MaterialFlag p_flag) override;
	void material_set_depth_draw_mode(RID p_material, MaterialDepthDrawMode p_mode) override;
	MaterialDepthDrawMode material_get_depth_draw_mode(RID p_material) override;
	void material_set_blend_mode(RID p_material, MaterialBlendMode p_mode) override;
	MaterialBlendMode material_get_blend_mode(RID p_material) override;
	void material_set_line_width(RID p_material, float p_line_width) override;
	float material_get_line_width(RID p_material) override;

	// Fixed material
	RID fixed_material_create() override;
	void fixed_material_set_flag(RID p_material, FixedMaterialFlags p_flag, bool p_enabled) override;
	bool fixed_material_get_flag(RID p_material, FixedMaterialFlags p_flag) override;
	void fixed_material_set_param(RID p_material, FixedMaterialParam p_parameter, const Variant &p_value) override;
	Variant fixed_material_get_param(RID p_material, FixedMaterialParam p_parameter) override;
	void fixed_material_set_texture(RID p_material, FixedMaterialParam p_parameter, RID p_texture) override;
	RID fixed_material_get_texture(RID p_material, FixedMaterialParam p_parameter) override;
	void fixed_material_set_light_shader(RID p_material, FixedMaterialLightShader p_shader) override;
	FixedMaterialLightShader fixed_material_get_light_shader(RID p_material) override;
	void fixed_material_set_texcoord_mode(RID p_material, FixedMaterialParam p_parameter, FixedMaterialTexCoordMode p_mode) override;
	FixedMaterialTexCoordMode fixed_material_get_texcoord_mode(RID p_material, FixedMaterialParam p_parameter) override;
	void fixed_material_set_uv_transform(RID p_material, const Transform &p_transform) override;
	Transform fixed_material_get_uv_transform(RID p_material) override;
	void fixed_material_set_point_size(RID p_material, float p_size) override;
	float fixed_material_get_point_size(RID p_material) override;

	// Mesh
	RID mesh_create() override;
	void mesh_add_surface(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) override;
	Array mesh_get_surface_arrays(RID p_mesh, int p_surface) override;
	Array mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) override;
	void mesh_add_custom_surface(RID p_mesh, const Variant &p_dat) override;
	void mesh_set_morph_target_count(RID p_mesh, int p_amount) override;
	int mesh_get_morph_target_count(RID p_mesh) override;
	void mesh_set_morph_target_mode(RID p_mesh, MorphTargetMode p_mode) override;
	MorphTargetMode mesh_get_morph_target_mode(RID p_mesh) override;
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned = false) override;
	RID mesh_surface_get_material(RID p_mesh, int p_surface) override;
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) override;
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) override;
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) override;
	PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) override;
	void mesh_remove_surface(RID p_mesh, int p_surface) override;
	int mesh_get_surface_count(RID p_mesh) override;
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override;
	AABB mesh_get_custom_aabb(RID p_mesh) override;

	// Multimesh
	RID multimesh_create() override;
	void multimesh_set_instance_count(RID p_multimesh, int p_count) override;
	int multimesh_get_instance_count(RID p_multimesh) override;
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override;
	void multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) override;
	void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) override;
	void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) override;
	RID multimesh_get_mesh(RID p_multimesh) override;
	AABB multimesh_get_aabb(RID p_multimesh, const AABB &p_aabb) override;
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) override;
	Color multimesh_instance_get_color(RID p_multimesh, int p_index) override;
	void multimesh_set_visible_instances(RID p_multimesh, int p_visible) override;
	int multimesh_get_visible_instances(RID p_multimesh) override;

	// Immediate geometry
	RID immediate_create() override;
	void immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture) override;
	void immediate_vertex(RID p_immediate, const Vector3 &p_vertex) override;
	void immediate_normal(RID p_immediate, const Vector3 &p_normal) override;
	void immediate_tangent(RID p_immediate, const Plane &p_tangent) override;
	void immediate_color(RID p_immediate, const Color &p_color) override;
	void immediate_uv(RID p_immediate, const Vector2 &p_uv) override;
	void immediate_uv2(RID p_immediate, const Vector2 &p_uv2) override;
	void immediate_end(RID p_immediate) override;
	void immediate_clear(RID p_immediate) override;
	void immediate_set_material(RID p_immediate, RID p_material) override;
	RID immediate_get_material(RID p_immediate) override;

	// Particles
	RID particles_create() override;
	void particles_set_amount(RID p_particles, int p_amount) override;
	int particles_get_amount(RID p_particles) override;
	void particles_set_emitting(RID p_particles, bool p_emitting) override;
	bool particles_is_emitting(RID p_particles) override;
	void particles_set_visibility_aabb(RID p_particles, const AABB &p_visibility) override;
	AABB particles_get_visibility_aabb(RID p_particles) override;
	void particles_set_emission_half_extents(RID p_particles, const Vector3 &p_half_extents) override;
	Vector3 particles_get_emission_half_extents(RID p_particles) override;
	void particles_set_emission_base_velocity(RID p_particles, const Vector3 &p_base_velocity) override;
	Vector3 particles_get_emission_base_velocity(RID p_particles) override;
	void particles_set_emission_points(RID p_particles, const DVector<Vector3> &p_points) override;
	DVector<Vector3> particles_get_emission_points(RID p_particles) override;
	void particles_set_gravity_normal(RID p_particles, const Vector3 &p_normal) override;
	Vector3 particles_get_gravity_normal(RID p_particles) override;
	void particles_set_variable(RID p_particles, ParticleVariable p_variable, float p_value) override;
	float particles_get_variable(RID p_particles, ParticleVariable p_variable) override;
	void particles_set_randomness(RID p_particles, ParticleVariable p_variable, float p_randomness) override;
	float particles_get_randomness(RID p_particles, ParticleVariable p_variable) override;
	void particles_set_color_phases(RID p_particles, int p_phases) override;
	int particles_get_color_phases(RID p_particles) override;
	void particles_set_color_phase_pos(RID p_particles, int p_phase, float p_pos) override;
	float particles_get_color_phase_pos(RID p_particles, int p_phase) override;
	void particles_set_color_phase_color(RID p_particles, int p_phase, const Color &p_color) override;
	Color particles_get_color_phase_color(RID p_particles, int p_phase) override;
	void particles_set_attractors(RID p_particles, int p_attractors) override;
	int particles_get_attractors(RID p_particles) override;
	void particles_set_attractor_pos(RID p_particles, int p_attractor, const Vector3 &p_pos) override;
	Vector3 particles_get_attractor_pos(RID p_particles, int p_attractor) override;
	void particles_set_attractor_strength(RID p_particles, int p_attractor, float p_force) override;
	float particles_get_attractor_strength(RID p_particles, int p_attractor) override;
	void particles_set_material(RID p_particles, RID p_material, bool p_owned = false) override;
	RID particles_get_material(RID p_particles) override;
	void particles_set_height_from_velocity(RID p_particles, bool p_enable) override;
	bool particles_has_height_from_velocity(RID p_particles) override;
	void particles_set_use_local_coordinates(RID p_particles, bool p_enable) override;
	bool particles_is_using_local_coordinates(RID p_particles) override;

	// Light
	RID light_create(LightType p_type) override;
	LightType light_get_type(RID p_light) override;
	void light_set_color(RID p_light, LightColor p_type, const Color &p_color) override;
	Color light_get_color(RID p_light, LightColor p_type) override;
	void light_set_shadow(RID p_light, bool p_enabled) override;
	bool light_has_shadow(RID p_light) override;
	void light_set_volumetric(RID p_light, bool p_enabled) override;
	bool light_is_volumetric(RID p_light) override;
	void light_set_projector(RID p_light, RID p_texture) override;
	RID light_get_projector(RID p_light) override;
	void light_set_param(RID p_light, LightParam p_var, float p_value) override;
	float light_get_param(RID p_light, LightParam p_var) override;
	void light_set_operator(RID p_light, LightOp p_op) override;
	LightOp light_get_operator(RID p_light) override;
	void light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode) override;
	LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) override;
	void light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode) override;
	LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) override;
	void light_directional_set_shadow_param(RID p_light, LightDirectionalShadowParam p_param, float p_value) override;
	float light_directional_get_shadow_param(RID p_light, LightDirectionalShadowParam p_param) override;

	// Skeleton
	RID skeleton_create() override;
	void skeleton_resize(RID p_skeleton, int p_bones) override;
	int skeleton_get_bone_count(RID p_skeleton) override;
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override;
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) override;

	// Room
	RID room_create() override;
	void room_set_bounds(RID p_room, const BSP_Tree &p_bounds) override;
	BSP_Tree room_get_bounds(RID p_room) override;

	// Portal
	RID portal_create() override;
	void portal_set_shape(RID p_portal, const Vector<Vector2> &p_shape) override;
	Vector<Vector2> portal_get_shape(RID p_portal) override;
	void portal_set_enabled(RID p_portal, bool p_enabled) override;
	bool portal_is_enabled(RID p_portal) override;
	void portal_set_disable_distance(RID p_portal, float p_distance) override;
	float portal_get_disable_distance(RID p_portal) override;
	void portal_set_disabled_color(RID p_portal, const Color &p_color) override;
	Color portal_get_disabled_color(RID p_portal) override;
	void portal_set_connect_range(RID p_portal, float p_range) override;
	float portal_get_connect_range(RID p_portal) override;

	// Baked light
	RID baked_light_create() override;
	void baked_light_set_mode(RID p_baked_light, BakedLightMode p_mode) override;
	BakedLightMode baked_light_get_mode(RID p_baked_light) override;
	void baked_light_set_octree(RID p_baked_light, DVector<uint8_t> p_octree) override;
	DVector<uint8_t> baked_light_get_octree(RID p_baked_light) override;
	void baked_light_set_light(RID p_baked_light, DVector<uint8_t> p_light) override;
	DVector<uint8_t> baked_light_get_light(RID p_baked_light) override;
	void baked_light_set_sampler_octree(RID p_baked_light, const DVector<int> &p_sampler) override;
	DVector<int> baked_light_get_sampler_octree(RID p_baked_light) override;
	void baked_light_set_lightmap_multiplier(RID p_baked_light, float p_multiplier) override;
	float baked_light_get_lightmap_multiplier(RID p_baked_light) override;
	void baked_light_add_lightmap(RID p_baked_light, RID p_texture, int p_id) override;
	void baked_light_clear_lightmaps(RID p_baked_light) override;

	// Baked-light sampler
	RID baked_light_sampler_create() override;
	void baked_light_sampler_set_param(RID p_baked_light_sampler, BakedLightSamplerParam p_param, float p_value) override;
	float baked_light_sampler_get_param(RID p_baked_light_sampler, BakedLightSamplerParam p_param) override;
	void baked_light_sampler_set_resolution(RID p_baked_light_sampler, int p_resolution) override;
	int baked_light_sampler_get_resolution(RID p_baked_light_sampler) override;

	// Camera
	RID camera_create() override;
	void camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far) override;
	void camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far) override;
	void camera_set_transform(RID p_camera, const Transform &p_transform) override;
	void camera_set_visible_layers(RID p_camera, uint32_t p_layers) override;
	uint32_t camera_get_visible_layers(RID p_camera) override;
	void camera_set_environment(RID p_camera, RID p_env) override;
	RID camera_get_environment(RID p_camera) override;
	void camera_set_use_vertical_aspect(RID p_camera, bool p_enable) override;
	bool camera_is_using_vertical_aspect(RID p_camera, bool p_enable) override;

	// Viewport
	RID viewport_create() override;
	void viewport_attach_to_screen(RID p_viewport, int p_screen) override;
	void viewport_detach(RID p_viewport) override;
	void viewport_set_render_target_to_screen_rect(RID p_viewport, const Rect2 &p_rect) override;
	void viewport_set_as_render_target(RID p_viewport, bool p_enable) override;
	void viewport_set_render_target_update_mode(RID p_viewport, RenderTargetUpdateMode p_mode) override;
	RenderTargetUpdateMode viewport_get_render_target_update_mode(RID p_viewport) override;
	RID viewport_get_render_target_texture(RID p_viewport) override;
	void viewport_set_render_target_vflip(RID p_viewport, bool p_enable) override;
	bool viewport_get_render_target_vflip(RID p_viewport) override;
	void viewport_set_render_target_clear_on_new_frame(RID p_viewport, bool p_enable) override;
	bool viewport_get_render_target_clear_on_new_frame(RID p_viewport) override;
	void viewport_render_target_clear(RID p_viewport) override;
	void viewport_queue_screen_capture(RID p_viewport) override;
	Image viewport_get_screen_capture(RID p_viewport) override;
	void viewport_set_rect(RID p_viewport, const ViewportRect &p_rect) override;
	ViewportRect viewport_get_rect(RID p_viewport) override;
	void viewport_set_hide_scenario(RID p_viewport, bool p_hide) override;
	void viewport_set_hide_canvas(RID p_viewport, bool p_hide) override;
	void viewport_set_disable_environment(RID p_viewport, bool p_disable) override;
	void viewport_attach_camera(RID p_viewport, RID p_camera = RID()) override;
	void viewport_set_scenario(RID p_viewport, RID p_scenario) override;
	RID viewport_get_attached_camera(RID p_viewport) override;
	RID viewport_get_scenario(RID p_viewport) override;
	void viewport_attach_canvas(RID p_viewport, RID p_canvas) override;
	void viewport_remove_canvas(RID p_viewport, RID p_canvas) override;
	void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Matrix32 &p_transform) override;
	Matrix32 viewport_get_canvas_transform(RID p_viewport, RID p_canvas) override;
	void viewport_set_transparent_background(RID p_viewport, bool p_enabled) override;
	bool viewport_has_transparent_background(RID p_viewport) override;
	void viewport_set_global_canvas_transform(RID p_viewport, const Matrix32 &p_transform) override;
	Matrix32 viewport_get_global_canvas_transform(RID p_viewport) override;
	void viewport_set_canvas_layer(RID p_viewport, RID p_canvas, int p_layer) override;

	// Environment
	RID environment_create() override;
	void environment_set_background(RID p_env, EnvironmentBG p_bg) override;
	EnvironmentBG environment_get_background(RID p_env) override;
	void environment_set_background_param(RID p_env, EnvironmentBGParam p_param, const Variant &p_value) override;
	Variant environment_get_background_param(RID p_env, EnvironmentBGParam p_param) override;
	void environment_set_enable_fx(RID p_env, EnvironmentFx p_effect, bool p_enabled) override;
	bool environment_is_fx_enabled(RID p_env, EnvironmentFx p_effect) override;
	void environment_fx_set_param(RID p_env, EnvironmentFxParam p_param, const Variant &p_value) override;
	Variant environment_fx_get_param(RID p_env, EnvironmentFxParam p_param) override;

	// Scenario
	RID scenario_create() override;
	void scenario_set_debug(RID p_scenario, ScenarioDebugMode p_debug_mode) override;
	void scenario_set_environment(RID p_scenario, RID p_environment) override;
	RID scenario_get_environment(RID p_scenario, RID p_environment) override;
	void scenario_set_fallback_environment(RID p_scenario, RID p_environment) override;

	// Instance
	RID instance_create() override;
	void instance_set_base(RID p_instance, RID p_base) override;
	RID instance_get_base(RID p_instance) override;
	void instance_set_scenario(RID p_instance, RID p_scenario) override;
	RID instance_get_scenario(RID p_instance) override;
	void instance_set_layer_mask(RID p_instance, uint32_t p_mask) override;
	uint32_t instance_get_layer_mask(RID p_instance) override;
	AABB instance_get_base_aabb(RID p_instance) override;
	void instance_set_transform(RID p_instance, const Transform &p_transform) override;
	Transform instance_get_transform(RID p_instance) override;
	void instance_attach_object_instance_ID(RID p_instance, uint32_t p_ID) override;
	uint32_t instance_get_object_instance_ID(RID p_instance) override;
	void instance_set_morph_target_weight(RID p_instance, int p_shape, float p_weight) override;
	float instance_get_morph_target_weight(RID p_instance, int p_shape) override;
	void instance_attach_skeleton(RID p_instance, RID p_skeleton) override;
	RID instance_get_skeleton(RID p_instance) override;
	void instance_set_exterior(RID p_instance, bool p_enabled) override;
	bool instance_is_exterior(RID p_instance) override;
	void instance_set_room(RID p_instance, RID p_room) override;
	RID instance_get_room(RID p_instance) override;
	void instance_set_extra_visibility_margin(RID p_instance, real_t p_margin) override;
	real_t instance_get_extra_visibility_margin(RID p_instance) override;

	// Instance culling
	Vector<RID> instances_cull_aabb(const AABB &p_aabb, RID p_scenario) override;
	Vector<RID> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) override;
	Vector<RID> instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) override;

	// Instance geometry and instance light
	void instance_geometry_set_flag(RID p_instance, InstanceFlags p_flags, bool p_enabled) override;
	bool instance_geometry_get_flag(RID p_instance, InstanceFlags p_flags) override;
	void instance_geometry_set_material_override(RID p_instance, RID p_material) override;
	RID instance_geometry_get_material_override(RID p_instance) override;
	void instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max) override;
	float instance_geometry_get_draw_range_max(RID p_instance) override;
	float instance_geometry_get_draw_range_min(RID p_instance) override;
	void instance_geometry_set_baked_light(RID p_instance, RID p_baked_light) override;
	RID instance_geometry_get_baked_light(RID p_instance) override;
	void instance_geometry_set_baked_light_sampler(RID p_instance, RID p_baked_light_sampler) override;
	RID instance_geometry_get_baked_light_sampler(RID p_instance) override;
	void instance_geometry_set_baked_light_texture_index(RID p_instance, int p_tex_id) override;
	int instance_geometry_get_baked_light_texture_index(RID p_instance) override;
	void instance_light_set_enabled(RID p_instance, bool p_enabled) override;
	bool instance_light_is_enabled(RID p_instance) override;

	// Canvas
	RID canvas_create() override;
	void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring) override;
	Point2 canvas_get_item_mirroring(RID p_canvas, RID p_item) override;
	void canvas_set_modulate(RID p_canvas, const Color &p_color) override;

	// Canvas item
	RID canvas_item_create() override;
	void canvas_item_set_parent(RID p_item, RID p_parent) override;
	RID canvas_item_get_parent(RID p_item) override;
	void canvas_item_set_visible(RID p_item, bool p_visible) override;
	bool canvas_item_is_visible(RID p_item) override;
	void canvas_item_set_light_mask(RID p_item, int p_mask) override;
	void canvas_item_set_blend_mode(RID p_item, MaterialBlendMode p_blend) override;
	void canvas_item_attach_viewport(RID p_item, RID p_viewport) override;
	void canvas_item_set_transform(RID p_item, const Matrix32 &p_transform) override;
	void canvas_item_set_clip(RID p_item, bool p_clip) override;
	void canvas_item_set_distance_field_mode(RID p_item, bool p_distance_field) override;
	void canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect) override;
	void canvas_item_set_opacity(RID p_item, float p_opacity) override;
	float canvas_item_get_opacity(RID p_item, float p_opacity) override;
	void canvas_item_set_self_opacity(RID p_item, float p_self_opacity) override;
	float canvas_item_get_self_opacity(RID p_item, float p_self_opacity) override;
	void canvas_item_set_on_top(RID p_item, bool p_on_top) override;
	bool canvas_item_is_on_top(RID p_item) override;
	void canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width = 1.0) override;
	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) override;
	void canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color) override;
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) override;
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) override;
	void canvas_item_add_style_box(RID p_item, const Rect2 &p_rect, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, bool p_draw_center, const Color &p_modulate) override;
	void canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width) override;
	void canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture) override;
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, int p_count) override;
	void canvas_item_add_triangle_array_ptr(RID p_item, int p_count, const int *p_indices, const Point2 *p_points, const Color *p_colors, const Point2 *p_uvs, RID p_texture) override;
	void canvas_item_add_set_transform(RID p_item, const Matrix32 &p_transform) override;
	void canvas_item_add_set_blend_mode(RID p_item, MaterialBlendMode p_blend) override;
	void canvas_item_add_clip_ignore(RID p_item, bool p_ignore) override;
	void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) override;
	void canvas_item_set_z(RID p_item, int p_z) override;
	void canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) override;
	void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) override;
	void canvas_item_clear(RID p_item) override;
	void canvas_item_raise(RID p_item) override;
	void canvas_item_set_material(RID p_item, RID p_material) override;
	void canvas_item_set_use_parent_material(RID p_item, bool p_enable) override;

	// Canvas light
	RID canvas_light_create() override;
	void canvas_light_attach_to_canvas(RID p_light, RID p_canvas) override;
	void canvas_light_set_enabled(RID p_light, bool p_enabled) override;
	void canvas_light_set_scale(RID p_light, float p_scale) override;
	void canvas_light_set_transform(RID p_light, const Matrix32 &p_transform) override;
	void canvas_light_set_texture(RID p_light, RID p_texture) override;
	void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) override;
	void canvas_light_set_color(RID p_light, const Color &p_color) override;
	void canvas_light_set_height(RID p_light, float p_height) override;
	void canvas_light_set_energy(RID p_light, float p_energy) override;
	void canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z) override;
	void canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer) override;
	void canvas_light_set_item_mask(RID p_light, int p_mask) override;
	void canvas_light_set_item_shadow_mask(RID p_light, int p_mask) override;
	void canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) override;
	void canvas_light_set_shadow_enabled(RID p_light, bool p_enabled) override;
	void canvas_light_set_shadow_buffer_size(RID p_light, int p_size) override;
	void canvas_light_set_shadow_esm_multiplier(RID p_light, float p_multiplier) override;

	// Canvas light occluder
	RID canvas_light_occluder_create() override;
	void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) override;
	void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled) override;
	void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) override;
	void canvas_light_occluder_set_transform(RID p_occluder, const Matrix32 &p_xform) override;
	void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) override;

	// Canvas occluder polygon
	RID canvas_occluder_polygon_create() override;
	void canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const DVector<Vector2> &p_shape, bool p_close) override;
	void canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const DVector<Vector2> &p_shape) override;
	void canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, CanvasOccluderPolygonCullMode p_mode) override;

	// Canvas-item material
	RID canvas_item_material_create() override;
	void canvas_item_material_set_shader(RID p_material, RID p_shader) override;
	void canvas_item_material_set_shader_param(RID p_material, const StringName &p_param, const Variant &p_value) override;
	Variant canvas_item_material_get_shader_param(RID p_material, const StringName &p_param) override;
	void canvas_item_material_set_shading_mode(RID p_material, CanvasItemShadingMode p_mode) override;

	// Cursors
	void cursor_set_rotation(float p_rotation, int p_cursor) override;
	void cursor_set_texture(RID p_texture, const Point2 &p_center_offset, int p_cursor) override;
	void cursor_set_visible(bool p_visible, int p_cursor) override;
	void cursor_set_pos(const Point2 &p_pos, int p_cursor) override;
	void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) override;
	void black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) override;

	// Release
	void free(RID p_rid) override;

	// Custom shade model
	void custom_shade_model_set_shader(int p_model, RID p_shader) override;
	RID custom_shade_model_get_shader(int p_model) override;
	void custom_shade_model_set_name(int p_model, const String &p_name) override;
	String custom_shade_model_get_name(int p_model) override;
	void custom_shade_model_set_param_info(int p_model, const List<PropertyInfo> &p_info) override;
	void custom_shade_model_get_param_info(int p_model, List<PropertyInfo> *p_info) override;

	// Frame and lifecycle
	void draw() override;
	void flush() override;
	bool has_changed() override;
	void init() override;
	void finish() override;
	int get_render_info(RenderInfo p_info) override;

	// Built-in resources
	RID get_test_cube() override;

	// Boot image, clear colour, features
	void set_boot_image(const Image &p_image, const Color &p_color, bool p_scale) override;
	void set_default_clear_color(const Color &p_color) override;
	bool has_feature(Features p_feature) override;

	/// Builds the server on a driver that stays owned by the caller.
	VisualServerRaster(Rasterizer *p_rasterizer);
	~VisualServerRaster();
};

#endif // VARLO_SERVERS_VISUAL_VISUAL_SERVER_RASTER_H
