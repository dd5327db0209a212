/*************************************************************************/
/*  visual_server_wrap_mt.h                                              */
/*************************************************************************/
#ifndef VARLO_SERVERS_VISUAL_VISUAL_SERVER_WRAP_MT_H
#define VARLO_SERVERS_VISUAL_VISUAL_SERVER_WRAP_MT_H

// A VisualServer that lets any thread call the server while the wrapped
// server itself only ever runs on one thread, the server thread.
//
// Calls made on the server thread go straight through. Calls from any other
// thread become commands in a CommandQueueMT: those without a result return
// at once, those with a result (or an out-parameter) wait until the server
// thread has run them.
//
// Two ways of running, chosen at construction:
//   - without a render thread ("safe"): the constructing thread is the server
//     thread and runs everything queued at the start of its next draw/flush;
//   - with one ("separate"): init starts a render thread that takes the
//     rendering context, runs commands one at a time as they arrive, and
//     collapses draw requests that pile up into one frame.
//
// Off the server thread, a call that no thread would ever run is reported
// and refused with the neutral value instead of waiting for ever: after
// finish in both modes, and in "separate" a call that waits before init (a
// call without a result is kept and runs once the render thread is up).
//
// texture_create and mesh_create are the common calls from loading threads;
// they are served from pools of ready-made RIDs refilled by whole batches, so
// a loader meets the server thread once per batch instead of once per object.
//
// The base-class utility routines (mipmap policy, test/white textures, sphere
// mesh, surfaces from mesh data or planes, instance_create2) are not
// overridden: they run on the wrapper and reach the wrapped server step by
// step through the forwarders, so their caches are the wrapper's own.

#include "core/command_queue_mt.h"
#include "core/list.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "servers/visual_server.h"

#include <atomic>
#include <utility>

// Forwarders, in slot order. VSWMT_FUNC<kind>(arity, [result type,] name,
// parameter types...): FUNC queues without waiting, FUNCR waits for the
// result, FUNCS waits until an out-parameter is filled; FUNC0/FUNC0R take no
// arguments. Parameters are named p1..pn. Pointer parameters (the triangle
// array of canvas_item_add_triangle_array_ptr, the out-lists) are carried as
// pointers: the caller's data must outlive the command.
#define VSWMT_P1(t1) t1 p1
#define VSWMT_P2(t1, t2) t1 p1, t2 p2
#define VSWMT_P3(t1, t2, t3) t1 p1, t2 p2, t3 p3
#define VSWMT_P4(t1, t2, t3, t4) t1 p1, t2 p2, t3 p3, t4 p4
#define VSWMT_P5(t1, t2, t3, t4, t5) t1 p1, t2 p2, t3 p3, t4 p4, t5 p5
#define VSWMT_P6(t1, t2, t3, t4, t5, t6) t1 p1, t2 p2, t3 p3, t4 p4, t5 p5, t6 p6
#define VSWMT_P7(t1, t2, t3, t4, t5, t6, t7) t1 p1, t2 p2, t3 p3, t4 p4, t5 p5, t6 p6, t7 p7
#define VSWMT_A1 , p1
#define VSWMT_A2 , p1, p2
#define VSWMT_A3 , p1, p2, p3
#define VSWMT_A4 , p1, p2, p3, p4
#define VSWMT_A5 , p1, p2, p3, p4, p5
#define VSWMT_A6 , p1, p2, p3, p4, p5, p6
#define VSWMT_A7 , p1, p2, p3, p4, p5, p6, p7
#define VSWMT_FUNC0(m_name) \
	void m_name() override { _wrapmt_push(&VisualServer::m_name); }
#define VSWMT_FUNC0R(m_r, m_name) \
	m_r m_name() override { return _wrapmt_ret<m_r>(&VisualServer::m_name); }
#define VSWMT_FUNC(m_n, m_name, ...) \
	void m_name(VSWMT_P##m_n(__VA_ARGS__)) override { _wrapmt_push(&VisualServer::m_name VSWMT_A##m_n); }
#define VSWMT_FUNCR(m_n, m_r, m_name, ...) \
	m_r m_name(VSWMT_P##m_n(__VA_ARGS__)) override { return _wrapmt_ret<m_r>(&VisualServer::m_name VSWMT_A##m_n); }
#define VSWMT_FUNCS(m_n, m_name, ...) \
	void m_name(VSWMT_P##m_n(__VA_ARGS__)) override { _wrapmt_sync(&VisualServer::m_name VSWMT_A##m_n); }

/// Forwards every operation to a wrapped server on the server thread.
class VisualServerWrapMT : public VisualServer {
	// Field order follows the lifecycle: the wrapped server and its queue,
	// then the render thread's state, then the pools.

	VisualServer *visual_server; // owned
	CommandQueueMT command_queue;

	// 0 in "separate" mode until the render thread has started; no thread
	// has ID 0, so until then every call is queued. Atomic: written by the
	// render thread, read by every caller.
	std::atomic<Thread::ID> server_thread;
	// Set by the exit marker; read and written on the render thread only.
	bool exit;
	Thread *thread;
	// Set by the render thread once the wrapped server is initialised;
	// polled by init.
	std::atomic<bool> draw_thread_up;
	bool create_thread;

	// Whether a thread will run what is queued. "separate" starts without
	// one until init has started the render thread; "safe" has the main
	// thread's frames until finish. Calls queued while none will come would
	// wait, or fill the ring and spin, for ever: those are refused instead,
	// except a call without a result before init, which runs once the
	// render thread is up.
	enum QueueState {
		QUEUE_NOT_STARTED,
		QUEUE_SERVED,
		QUEUE_FINISHED
	};
	std::atomic<int> queue_state;
	// Callers between the state check and the end of their push (or of the
	// wait for its answer); finish lets them all through before the queue
	// stops being served.
	std::atomic<int> queuing_callers;

	Mutex *draw_mutex; // recursive; exists between init and finish in "separate" mode
	int draw_pending; // draw and flush requests queued, not yet taken (draw_mutex)

	Mutex *alloc_mutex; // recursive; guards both pools and pools_closed
	int texture_pool_max_size;
	List<RID> texture_id_pool;
	int mesh_pool_max_size;
	List<RID> mesh_id_pool;
	// Set by finish: the pools are released and never handed out again.
	bool pools_closed;

	// Runs one operation of the wrapped server now or queues it, without
	// waiting for it.
	template <class M, class... A>
	void _wrapmt_push(M p_method, A &&...p_args) {
		if (Thread::get_caller_ID() == server_thread.load(std::memory_order_acquire))
			(visual_server->*p_method)(std::forward<A>(p_args)...);
		else if (_enter_queue(false)) {
			command_queue.push(visual_server, p_method, std::forward<A>(p_args)...);
			_leave_queue();
		}
	}

	// Runs one operation of the wrapped server now, or queues it and waits
	// for its result. A call the queue refuses gives the neutral value.
	template <class R, class M, class... A>
	R _wrapmt_ret(M p_method, A &&...p_args) {
		if (Thread::get_caller_ID() == server_thread.load(std::memory_order_acquire))
			return (visual_server->*p_method)(std::forward<A>(p_args)...);
		R ret = R();
		if (!_enter_queue(true))
			return ret;
		command_queue.push_and_ret(visual_server, p_method, std::forward<A>(p_args)..., &ret);
		_leave_queue();
		return ret;
	}

	// Runs one operation that fills an out-parameter now, or queues it and
	// waits until it has run.
	template <class M, class... A>
	void _wrapmt_sync(M p_method, A &&...p_args) {
		if (Thread::get_caller_ID() == server_thread.load(std::memory_order_acquire)) {
			(visual_server->*p_method)(std::forward<A>(p_args)...);
		} else if (_enter_queue(true)) {
			command_queue.push_and_sync(visual_server, p_method, std::forward<A>(p_args)...);
			_leave_queue();
		}
	}

	// Off the server thread, before queuing a call (p_waits: and waiting
	// for it): false, reported, when no thread would ever run it; else the
	// caller counts as queuing until _leave_queue.
	bool _enter_queue(bool p_waits);
	void _leave_queue();
	// Refuses new callers, then returns once every caller still queuing is
	// through (and answered, when it waits); "safe" runs their calls itself.
	void _queue_close();

	// Hands out the first pooled RID, refilling the pool by a whole batch
	// (on the server thread) when it is empty.
	RID _pool_take(List<RID> &p_pool, int (VisualServerWrapMT::*p_refill)());
	// Empties both pools under alloc_mutex and closes them.
	void _pools_close(List<RID> &r_rids);

	// The render thread's entry point; p_user is the wrapper.
	static void _thread_callback(void *p_user);

	VisualServerWrapMT(const VisualServerWrapMT &) = delete;
	VisualServerWrapMT &operator=(const VisualServerWrapMT &) = delete;

public:
	/// Wraps p_contained (owned from now on); with p_create_thread, init
	/// starts a render thread that becomes the server thread, otherwise the
	/// constructing thread is the server thread.
	VisualServerWrapMT(VisualServer *p_contained, bool p_create_thread);
	/// Deletes the wrapped server.
	~VisualServerWrapMT();

	/// Server thread: refills the texture pool by one batch; returns 0.
	int textureallocn();
	/// Server thread: refills the mesh pool by one batch; returns 0.
	int meshallocn();
	/// Hands every pooled texture RID to free and empties the pool.
	void texture_free_cached_ids();
	/// Hands every pooled mesh RID to free and empties the pool.
	void mesh_free_cached_ids();

	/// The render thread's body: init, run commands until the exit marker,
	/// run what is left, finish.
	void thread_loop();
	/// Marker run on the render thread: draws when it is the last request.
	void thread_draw();
	/// Marker run on the render thread: takes one request without drawing.
	void thread_flush();
	/// Marker run on the render thread: ends its loop.
	void thread_exit();

	// Departures from plain forwarding.

	/// Served from the texture pool off the server thread.
	RID texture_create() override;
	/// Served from the mesh pool off the server thread.
	RID mesh_create() override;
	/// Asks the wrapped server directly, from any thread.
	bool has_feature(Features p_feature) override;
	/// "safe": runs the queued commands, then draws; "separate": queues a
	/// draw request and returns at once.
	void draw() override;
	/// As draw, without drawing.
	void flush() override;
	/// "safe": initialises the wrapped server; "separate": starts the render
	/// thread and returns once it has initialised the wrapped server.
	void init() override;
	/// "separate": releases the pools, stops the render thread (which
	/// finishes the wrapped server); "safe": the same on this thread.
	void finish() override;

	// Everything else forwards by signature.

	// Texture
	VSWMT_FUNC(5, texture_allocate, RID, int, int, Image::Format, uint32_t)
	VSWMT_FUNC(3, texture_set_data, RID, const Image &, CubeMapSide)
	VSWMT_FUNCR(2, Image, texture_get_data, RID, CubeMapSide)
	VSWMT_FUNC(2, texture_set_flags, RID, uint32_t)
	VSWMT_FUNCR(1, uint32_t, texture_get_flags, RID)
	VSWMT_FUNCR(1, Image::Format, texture_get_format, RID)
	VSWMT_FUNCR(1, uint32_t, texture_get_width, RID)
	VSWMT_FUNCR(1, uint32_t, texture_get_height, RID)
	VSWMT_FUNC(3, texture_set_size_override, RID, int, int)
	VSWMT_FUNCR(1, bool, texture_can_stream, RID)
	VSWMT_FUNC(3, texture_set_reload_hook, RID, ObjectID, const StringName &)

	// Shader
	VSWMT_FUNCR(1, RID, shader_create, ShaderMode)
	VSWMT_FUNC(2, shader_set_mode, RID, ShaderMode)
	VSWMT_FUNCR(1, ShaderMode, shader_get_mode, RID)
	VSWMT_FUNC(7, shader_set_code, RID, const String &, const String &, const String &, int, int, int)
	VSWMT_FUNCR(1, String, shader_get_fragment_code, RID)
	VSWMT_FUNCR(1, String, shader_get_vertex_code, RID)
	VSWMT_FUNCR(1, String, shader_get_light_code, RID)
	VSWMT_FUNCS(2, shader_get_param_list, RID, List<PropertyInfo> *)
	VSWMT_FUNC(3, shader_set_default_texture_param, RID, const StringName &, RID)
	VSWMT_FUNCR(2, RID, shader_get_default_texture_param, RID, const StringName &)

	// Material
	VSWMT_FUNC0R(RID, material_create)
	VSWMT_FUNC(2, material_set_shader, RID, RID)
	VSWMT_FUNCR(1, RID, material_get_shader, RID)
	VSWMT_FUNC(3, material_set_param, RID, const StringName &, const Variant &)
	VSWMT_FUNCR(2, Variant, material_get_param, RID, const StringName &)
	VSWMT_FUNC(3, material_set_flag, RID, MaterialFlag, bool)
	VSWMT_FUNCR(2, bool, material_get_flag, RID, MaterialFlag)
	VSWMT_FUNC(2, material_set_depth_draw_mode, RID, MaterialDepthDrawMode)
	VSWMT_FUNCR(1, MaterialDepthDrawMode, material_get_depth_draw_mode, RID)
	VSWMT_FUNC(2, material_set_blend_mode, RID, MaterialBlendMode)
	VSWMT_FUNCR(1, MaterialBlendMode, material_get_blend_mode, RID)
	VSWMT_FUNC(2, material_set_line_width, RID, float)
	VSWMT_FUNCR(1, float, material_get_line_width, RID)

	// Fixed material
	VSWMT_FUNC0R(RID, fixed_material_create)
	VSWMT_FUNC(3, fixed_material_set_flag, RID, FixedMaterialFlags, bool)
	VSWMT_FUNCR(2, bool, fixed_material_get_flag, RID, FixedMaterialFlags)
	VSWMT_FUNC(3, fixed_material_set_param, RID, FixedMaterialParam, const Variant &)
	VSWMT_FUNCR(2, Variant, fixed_material_get_param, RID, FixedMaterialParam)
	VSWMT_FUNC(3, fixed_material_set_texture, RID, FixedMaterialParam, RID)
	VSWMT_FUNCR(2, RID, fixed_material_get_texture, RID, FixedMaterialParam)
	VSWMT_FUNC(2, fixed_material_set_light_shader, RID, FixedMaterialLightShader)
	VSWMT_FUNCR(1, FixedMaterialLightShader, fixed_material_get_light_shader, RID)
	VSWMT_FUNC(3, fixed_material_set_texcoord_mode, RID, FixedMaterialParam, FixedMaterialTexCoordMode)
	VSWMT_FUNCR(2, FixedMaterialTexCoordMode, fixed_material_get_texcoord_mode, RID, FixedMaterialParam)
	VSWMT_FUNC(2, fixed_material_set_uv_transform, RID, const Transform &)
	VSWMT_FUNCR(1, Transform, fixed_material_get_uv_transform, RID)
	VSWMT_FUNC(2, fixed_material_set_point_size, RID, float)
	VSWMT_FUNCR(1, float, fixed_material_get_point_size, RID)

	// Mesh
	VSWMT_FUNC(5, mesh_add_surface, RID, PrimitiveType, const Array &, const Array &, bool)
	VSWMT_FUNCR(2, Array, mesh_get_surface_arrays, RID, int)
	VSWMT_FUNCR(2, Array, mesh_get_surface_morph_arrays, RID, int)
	VSWMT_FUNC(2, mesh_add_custom_surface, RID, const Variant &)
	VSWMT_FUNC(2, mesh_set_morph_target_count, RID, int)
	VSWMT_FUNCR(1, int, mesh_get_morph_target_count, RID)
	VSWMT_FUNC(2, mesh_set_morph_target_mode, RID, MorphTargetMode)
	VSWMT_FUNCR(1, MorphTargetMode, mesh_get_morph_target_mode, RID)
	VSWMT_FUNC(4, mesh_surface_set_material, RID, int, RID, bool)
	VSWMT_FUNCR(2, RID, mesh_surface_get_material, RID, int)
	VSWMT_FUNCR(2, int, mesh_surface_get_array_len, RID, int)
	VSWMT_FUNCR(2, int, mesh_surface_get_array_index_len, RID, int)
	VSWMT_FUNCR(2, uint32_t, mesh_surface_get_format, RID, int)
	VSWMT_FUNCR(2, PrimitiveType, mesh_surface_get_primitive_type, RID, int)
	VSWMT_FUNC(2, mesh_remove_surface, RID, int)
	VSWMT_FUNCR(1, int, mesh_get_surface_count, RID)
	VSWMT_FUNC(2, mesh_set_custom_aabb, RID, const AABB &)
	VSWMT_FUNCR(1, AABB, mesh_get_custom_aabb, RID)

	// Multimesh
	VSWMT_FUNC0R(RID, multimesh_create)
	VSWMT_FUNC(2, multimesh_set_instance_count, RID, int)
	VSWMT_FUNCR(1, int, multimesh_get_instance_count, RID)
	VSWMT_FUNC(2, multimesh_set_mesh, RID, RID)
	VSWMT_FUNC(2, multimesh_set_aabb, RID, const AABB &)
	VSWMT_FUNC(3, multimesh_instance_set_transform, RID, int, const Transform &)
	VSWMT_FUNC(3, multimesh_instance_set_color, RID, int, const Color &)
	VSWMT_FUNCR(1, RID, multimesh_get_mesh, RID)
	VSWMT_FUNCR(2, AABB, multimesh_get_aabb, RID, const AABB &)
	VSWMT_FUNCR(2, Transform, multimesh_instance_get_transform, RID, int)
	VSWMT_FUNCR(2, Color, multimesh_instance_get_color, RID, int)
	VSWMT_FUNC(2, multimesh_set_visible_instances, RID, int)
	VSWMT_FUNCR(1, int, multimesh_get_visible_instances, RID)

	// Immediate geometry
	VSWMT_FUNC0R(RID, immediate_create)
	VSWMT_FUNC(3, immediate_begin, RID, PrimitiveType, RID)
	VSWMT_FUNC(2, immediate_vertex, RID, const Vector3 &)
	VSWMT_FUNC(2, immediate_normal, RID, const Vector3 &)
	VSWMT_FUNC(2, immediate_tangent, RID, const Plane &)
	VSWMT_FUNC(2, immediate_color, RID, const Color &)
	VSWMT_FUNC(2, immediate_uv, RID, const Vector2 &)
	VSWMT_FUNC(2, immediate_uv2, RID, const Vector2 &)
	VSWMT_FUNC(1, immediate_end, RID)
	VSWMT_FUNC(1, immediate_clear, RID)
	VSWMT_FUNC(2, immediate_set_material, RID, RID)
	VSWMT_FUNCR(1, RID, immediate_get_material, RID)

	// Particles
	VSWMT_FUNC0R(RID, particles_create)
	VSWMT_FUNC(2, particles_set_amount, RID, int)
	VSWMT_FUNCR(1, int, particles_get_amount, RID)
	VSWMT_FUNC(2, particles_set_emitting, RID, bool)
	VSWMT_FUNCR(1, bool, particles_is_emitting, RID)
	VSWMT_FUNC(2, particles_set_visibility_aabb, RID, const AABB &)
	VSWMT_FUNCR(1, AABB, particles_get_visibility_aabb, RID)
	VSWMT_FUNC(2, particles_set_emission_half_extents, RID, const Vector3 &)
	VSWMT_FUNCR(1, Vector3, particles_get_emission_half_extents, RID)
	VSWMT_FUNC(2, particles_set_emission_base_velocity, RID, const Vector3 &)
	VSWMT_FUNCR(1, Vector3, particles_get_emission_base_velocity, RID)
	VSWMT_FUNC(2, particles_set_emission_points, RID, const DVector<Vector3> &)
	VSWMT_FUNCR(1, DVector<Vector3>, particles_get_emission_points, RID)
	VSWMT_FUNC(2, particles_set_gravity_normal, RID, const Vector3 &)
	VSWMT_FUNCR(1, Vector3, particles_get_gravity_normal, RID)
	VSWMT_FUNC(3, particles_set_variable, RID, ParticleVariable, float)
	VSWMT_FUNCR(2, float, particles_get_variable, RID, ParticleVariable)
	VSWMT_FUNC(3, particles_set_randomness, RID, ParticleVariable, float)
	VSWMT_FUNCR(2, float, particles_get_randomness, RID, ParticleVariable)
	VSWMT_FUNC(2, particles_set_color_phases, RID, int)
	VSWMT_FUNCR(1, int, particles_get_color_phases, RID)
	VSWMT_FUNC(3, particles_set_color_phase_pos, RID, int, float)
	VSWMT_FUNCR(2, float, particles_get_color_phase_pos, RID, int)
	VSWMT_FUNC(3, particles_set_color_phase_color, RID, int, const Color &)
	VSWMT_FUNCR(2, Color, particles_get_color_phase_color, RID, int)
	VSWMT_FUNC(2, particles_set_attractors, RID, int)
	VSWMT_FUNCR(1, int, particles_get_attractors, RID)
	VSWMT_FUNC(3, particles_set_attractor_pos, RID, int, const Vector3 &)
	VSWMT_FUNCR(2, Vector3, particles_get_attractor_pos, RID, int)
	VSWMT_FUNC(3, particles_set_attractor_strength, RID, int, float)
	VSWMT_FUNCR(2, float, particles_get_attractor_strength, RID, int)
	VSWMT_FUNC(3, particles_set_material, RID, RID, bool)
	VSWMT_FUNCR(1, RID, particles_get_material, RID)
	VSWMT_FUNC(2, particles_set_height_from_velocity, RID, bool)
	VSWMT_FUNCR(1, bool, particles_has_height_from_velocity, RID)
	VSWMT_FUNC(2, particles_set_use_local_coordinates, RID, bool)
	VSWMT_FUNCR(1, bool, particles_is_using_local_coordinates, RID)

	// Light
	VSWMT_FUNCR(1, RID, light_create, LightType)
	VSWMT_FUNCR(1, LightType, light_get_type, RID)
	VSWMT_FUNC(3, light_set_color, RID, LightColor, const Color &)
	VSWMT_FUNCR(2, Color, light_get_color, RID, LightColor)
	VSWMT_FUNC(2, light_set_shadow, RID, bool)
	VSWMT_FUNCR(1, bool, light_has_shadow, RID)
	VSWMT_FUNC(2, light_set_volumetric, RID, bool)
	VSWMT_FUNCR(1, bool, light_is_volumetric, RID)
	VSWMT_FUNC(2, light_set_projector, RID, RID)
	VSWMT_FUNCR(1, RID, light_get_projector, RID)
	VSWMT_FUNC(3, light_set_param, RID, LightParam, float)
	VSWMT_FUNCR(2, float, light_get_param, RID, LightParam)
	VSWMT_FUNC(2, light_set_operator, RID, LightOp)
	VSWMT_FUNCR(1, LightOp, light_get_operator, RID)
	VSWMT_FUNC(2, light_omni_set_shadow_mode, RID, LightOmniShadowMode)
	VSWMT_FUNCR(1, LightOmniShadowMode, light_omni_get_shadow_mode, RID)
	VSWMT_FUNC(2, light_directional_set_shadow_mode, RID, LightDirectionalShadowMode)
	VSWMT_FUNCR(1, LightDirectionalShadowMode, light_directional_get_shadow_mode, RID)
	VSWMT_FUNC(3, light_directional_set_shadow_param, RID, LightDirectionalShadowParam, float)
	VSWMT_FUNCR(2, float, light_directional_get_shadow_param, RID, LightDirectionalShadowParam)

	// Skeleton
	VSWMT_FUNC0R(RID, skeleton_create)
	VSWMT_FUNC(2, skeleton_resize, RID, int)
	VSWMT_FUNCR(1, int, skeleton_get_bone_count, RID)
	VSWMT_FUNC(3, skeleton_bone_set_transform, RID, int, const Transform &)
	VSWMT_FUNCR(2, Transform, skeleton_bone_get_transform, RID, int)

	// Room
	VSWMT_FUNC0R(RID, room_create)
	VSWMT_FUNC(2, room_set_bounds, RID, const BSP_Tree &)
	VSWMT_FUNCR(1, BSP_Tree, room_get_bounds, RID)

	// Portal
	VSWMT_FUNC0R(RID, portal_create)
	VSWMT_FUNC(2, portal_set_shape, RID, const Vector<Vector2> &)
	VSWMT_FUNCR(1, Vector<Vector2>, portal_get_shape, RID)
	VSWMT_FUNC(2, portal_set_enabled, RID, bool)
	VSWMT_FUNCR(1, bool, portal_is_enabled, RID)
	VSWMT_FUNC(2, portal_set_disable_distance, RID, float)
	VSWMT_FUNCR(1, float, portal_get_disable_distance, RID)
	VSWMT_FUNC(2, portal_set_disabled_color, RID, const Color &)
	VSWMT_FUNCR(1, Color, portal_get_disabled_color, RID)
	VSWMT_FUNC(2, portal_set_connect_range, RID, float)
	VSWMT_FUNCR(1, float, portal_get_connect_range, RID)

	// Baked light
	VSWMT_FUNC0R(RID, baked_light_create)
	VSWMT_FUNC(2, baked_light_set_mode, RID, BakedLightMode)
	VSWMT_FUNCR(1, BakedLightMode, baked_light_get_mode, RID)
	VSWMT_FUNC(2, baked_light_set_octree, RID, DVector<uint8_t>)
	VSWMT_FUNCR(1, DVector<uint8_t>, baked_light_get_octree, RID)
	VSWMT_FUNC(2, baked_light_set_light, RID, DVector<uint8_t>)
	VSWMT_FUNCR(1, DVector<uint8_t>, baked_light_get_light, RID)
	VSWMT_FUNC(2, baked_light_set_sampler_octree, RID, const DVector<int> &)
	VSWMT_FUNCR(1, DVector<int>, baked_light_get_sampler_octree, RID)
	VSWMT_FUNC(2, baked_light_set_lightmap_multiplier, RID, float)
	VSWMT_FUNCR(1, float, baked_light_get_lightmap_multiplier, RID)
	VSWMT_FUNC(3, baked_light_add_lightmap, RID, RID, int)
	VSWMT_FUNC(1, baked_light_clear_lightmaps, RID)

	// Baked-light sampler
	VSWMT_FUNC0R(RID, baked_light_sampler_create)
	VSWMT_FUNC(3, baked_light_sampler_set_param, RID, BakedLightSamplerParam, float)
	VSWMT_FUNCR(2, float, baked_light_sampler_get_param, RID, BakedLightSamplerParam)
	VSWMT_FUNC(2, baked_light_sampler_set_resolution, RID, int)
	VSWMT_FUNCR(1, int, baked_light_sampler_get_resolution, RID)

	// Camera
	VSWMT_FUNC0R(RID, camera_create)
	VSWMT_FUNC(4, camera_set_perspective, RID, float, float, float)
	VSWMT_FUNC(4, camera_set_orthogonal, RID, float, float, float)
	VSWMT_FUNC(2, camera_set_transform, RID, const Transform &)
	VSWMT_FUNC(2, camera_set_visible_layers, RID, uint32_t)
	VSWMT_FUNCR(1, uint32_t, camera_get_visible_layers, RID)
	VSWMT_FUNC(2, camera_set_environment, RID, RID)
	VSWMT_FUNCR(1, RID, camera_get_environment, RID)
	VSWMT_FUNC(2, camera_set_use_vertical_aspect, RID, bool)
	VSWMT_FUNCR(2, bool, camera_is_using_vertical_aspect, RID, bool)

	// Viewport
	VSWMT_FUNC0R(RID, viewport_create)
	VSWMT_FUNC(2, viewport_attach_to_screen, RID, int)
	VSWMT_FUNC(1, viewport_detach, RID)
	VSWMT_FUNC(2, viewport_set_render_target_to_screen_rect, RID, const Rect2 &)
	VSWMT_FUNC(2, viewport_set_as_render_target, RID, bool)
	VSWMT_FUNC(2, viewport_set_render_target_update_mode, RID, RenderTargetUpdateMode)
	VSWMT_FUNCR(1, RenderTargetUpdateMode, viewport_get_render_target_update_mode, RID)
	VSWMT_FUNCR(1, RID, viewport_get_render_target_texture, RID)
	VSWMT_FUNC(2, viewport_set_render_target_vflip, RID, bool)
	VSWMT_FUNCR(1, bool, viewport_get_render_target_vflip, RID)
	VSWMT_FUNC(2, viewport_set_render_target_clear_on_new_frame, RID, bool)
	VSWMT_FUNCR(1, bool, viewport_get_render_target_clear_on_new_frame, RID)
	VSWMT_FUNC(1, viewport_render_target_clear, RID)
	VSWMT_FUNC(1, viewport_queue_screen_capture, RID)
	VSWMT_FUNCR(1, Image, viewport_get_screen_capture, RID)
	VSWMT_FUNC(2, viewport_set_rect, RID, const ViewportRect &)
	VSWMT_FUNCR(1, ViewportRect, viewport_get_rect, RID)
	VSWMT_FUNC(2, viewport_set_hide_scenario, RID, bool)
	VSWMT_FUNC(2, viewport_set_hide_canvas, RID, bool)
	VSWMT_FUNC(2, viewport_set_disable_environment, RID, bool)
	VSWMT_FUNC(2, viewport_attach_camera, RID, RID)
	VSWMT_FUNC(2, viewport_set_scenario, RID, RID)
	VSWMT_FUNCR(1, RID, viewport_get_attached_camera, RID)
	VSWMT_FUNCR(1, RID, viewport_get_scenario, RID)
	VSWMT_FUNC(2, viewport_attach_canvas, RID, RID)
	VSWMT_FUNC(2, viewport_remove_canvas, RID, RID)
	VSWMT_FUNC(3, viewport_set_canvas_transform, RID, RID, const Matrix32 &)
	VSWMT_FUNCR(2, Matrix32, viewport_get_canvas_transform, RID, RID)
	VSWMT_FUNC(2, viewport_set_transparent_background, RID, bool)
	VSWMT_FUNCR(1, bool, viewport_has_transparent_background, RID)
	VSWMT_FUNC(2, viewport_set_global_canvas_transform, RID, const Matrix32 &)
	VSWMT_FUNCR(1, Matrix32, viewport_get_global_canvas_transform, RID)
	VSWMT_FUNC(3, viewport_set_canvas_layer, RID, RID, int)

	// Environment
	VSWMT_FUNC0R(RID, environment_create)
	VSWMT_FUNC(2, environment_set_background, RID, EnvironmentBG)
	VSWMT_FUNCR(1, EnvironmentBG, environment_get_background, RID)
	VSWMT_FUNC(3, environment_set_background_param, RID, EnvironmentBGParam, const Variant &)
	VSWMT_FUNCR(2, Variant, environment_get_background_param, RID, EnvironmentBGParam)
	VSWMT_FUNC(3, environment_set_enable_fx, RID, EnvironmentFx, bool)
	VSWMT_FUNCR(2, bool, environment_is_fx_enabled, RID, EnvironmentFx)
	VSWMT_FUNC(3, environment_fx_set_param, RID, EnvironmentFxParam, const Variant &)
	VSWMT_FUNCR(2, Variant, environment_fx_get_param, RID, EnvironmentFxParam)

	// Scenario
	VSWMT_FUNC0R(RID, scenario_create)
	VSWMT_FUNC(2, scenario_set_debug, RID, ScenarioDebugMode)
	VSWMT_FUNC(2, scenario_set_environment, RID, RID)
	VSWMT_FUNCR(2, RID, scenario_get_environment, RID, RID)
	VSWMT_FUNC(2, scenario_set_fallback_environment, RID, RID)

	// Instance
	VSWMT_FUNC0R(RID, instance_create)
	VSWMT_FUNC(2, instance_set_base, RID, RID)
	VSWMT_FUNCR(1, RID, instance_get_base, RID)
	VSWMT_FUNC(2, instance_set_scenario, RID, RID)
	VSWMT_FUNCR(1, RID, instance_get_scenario, RID)
	VSWMT_FUNC(2, instance_set_layer_mask, RID, uint32_t)
	VSWMT_FUNCR(1, uint32_t, instance_get_layer_mask, RID)
	VSWMT_FUNCR(1, AABB, instance_get_base_aabb, RID)
	VSWMT_FUNC(2, instance_set_transform, RID, const Transform &)
	VSWMT_FUNCR(1, Transform, instance_get_transform, RID)
	VSWMT_FUNC(2, instance_attach_object_instance_ID, RID, uint32_t)
	VSWMT_FUNCR(1, uint32_t, instance_get_object_instance_ID, RID)
	VSWMT_FUNC(3, instance_set_morph_target_weight, RID, int, float)
	VSWMT_FUNCR(2, float, instance_get_morph_target_weight, RID, int)
	VSWMT_FUNC(2, instance_attach_skeleton, RID, RID)
	VSWMT_FUNCR(1, RID, instance_get_skeleton, RID)
	VSWMT_FUNC(2, instance_set_exterior, RID, bool)
	VSWMT_FUNCR(1, bool, instance_is_exterior, RID)
	VSWMT_FUNC(2, instance_set_room, RID, RID)
	VSWMT_FUNCR(1, RID, instance_get_room, RID)
	VSWMT_FUNC(2, instance_set_extra_visibility_margin, RID, real_t)
	VSWMT_FUNCR(1, real_t, instance_get_extra_visibility_margin, RID)

	// Instance culling
	VSWMT_FUNCR(2, Vector<RID>, instances_cull_aabb, const AABB &, RID)
	VSWMT_FUNCR(3, Vector<RID>, instances_cull_ray, const Vector3 &, const Vector3 &, RID)
	VSWMT_FUNCR(2, Vector<RID>, instances_cull_convex, const Vector<Plane> &, RID)

	// Instance geometry and instance light
	VSWMT_FUNC(3, instance_geometry_set_flag, RID, InstanceFlags, bool)
	VSWMT_FUNCR(2, bool, instance_geometry_get_flag, RID, InstanceFlags)
	VSWMT_FUNC(2, instance_geometry_set_material_override, RID, RID)
	VSWMT_FUNCR(1, RID, instance_geometry_get_material_override, RID)
	VSWMT_FUNC(3, instance_geometry_set_draw_range, RID, float, float)
	VSWMT_FUNCR(1, float, instance_geometry_get_draw_range_max, RID)
	VSWMT_FUNCR(1, float, instance_geometry_get_draw_range_min, RID)
	VSWMT_FUNC(2, instance_geometry_set_baked_light, RID, RID)
	VSWMT_FUNCR(1, RID, instance_geometry_get_baked_light, RID)
	VSWMT_FUNC(2, instance_geometry_set_baked_light_sampler, RID, RID)
	VSWMT_FUNCR(1, RID, instance_geometry_get_baked_light_sampler, RID)
	VSWMT_FUNC(2, instance_geometry_set_baked_light_texture_index, RID, int)
	VSWMT_FUNCR(1, int, instance_geometry_get_baked_light_texture_index, RID)
	VSWMT_FUNC(2, instance_light_set_enabled, RID, bool)
	VSWMT_FUNCR(1, bool, instance_light_is_enabled, RID)

	// Canvas
	VSWMT_FUNC0R(RID, canvas_create)
	VSWMT_FUNC(3, canvas_set_item_mirroring, RID, RID, const Point2 &)
	VSWMT_FUNCR(2, Point2, canvas_get_item_mirroring, RID, RID)
	VSWMT_FUNC(2, canvas_set_modulate, RID, const Color &)

	// Canvas item
	VSWMT_FUNC0R(RID, canvas_item_create)
	VSWMT_FUNC(2, canvas_item_set_parent, RID, RID)
	VSWMT_FUNCR(1, RID, canvas_item_get_parent, RID)
	VSWMT_FUNC(2, canvas_item_set_visible, RID, bool)
	VSWMT_FUNCR(1, bool, canvas_item_is_visible, RID)
	VSWMT_FUNC(2, canvas_item_set_light_mask, RID, int)
	VSWMT_FUNC(2, canvas_item_set_blend_mode, RID, MaterialBlendMode)
	VSWMT_FUNC(2, canvas_item_attach_viewport, RID, RID)
	VSWMT_FUNC(2, canvas_item_set_transform, RID, const Matrix32 &)
	VSWMT_FUNC(2, canvas_item_set_clip, RID, bool)
	VSWMT_FUNC(2, canvas_item_set_distance_field_mode, RID, bool)
	VSWMT_FUNC(3, canvas_item_set_custom_rect, RID, bool, const Rect2 &)
	VSWMT_FUNC(2, canvas_item_set_opacity, RID, float)
	VSWMT_FUNCR(2, float, canvas_item_get_opacity, RID, float)
	VSWMT_FUNC(2, canvas_item_set_self_opacity, RID, float)
	VSWMT_FUNCR(2, float, canvas_item_get_self_opacity, RID, float)
	VSWMT_FUNC(2, canvas_item_set_on_top, RID, bool)
	VSWMT_FUNCR(1, bool, canvas_item_is_on_top, RID)
	VSWMT_FUNC(5, canvas_item_add_line, RID, const Point2 &, const Point2 &, const Color &, float)
	VSWMT_FUNC(3, canvas_item_add_rect, RID, const Rect2 &, const Color &)
	VSWMT_FUNC(4, canvas_item_add_circle, RID, const Point2 &, float, const Color &)
	VSWMT_FUNC(6, canvas_item_add_texture_rect, RID, const Rect2 &, RID, bool, const Color &, bool)
	VSWMT_FUNC(6, canvas_item_add_texture_rect_region, RID, const Rect2 &, RID, const Rect2 &, const Color &, bool)
	VSWMT_FUNC(7, canvas_item_add_style_box, RID, const Rect2 &, RID, const Vector2 &, const Vector2 &, bool, const Color &)
	VSWMT_FUNC(6, canvas_item_add_primitive, RID, const Vector<Point2> &, const Vector<Color> &, const Vector<Point2> &, RID, float)
	VSWMT_FUNC(5, canvas_item_add_polygon, RID, const Vector<Point2> &, const Vector<Color> &, const Vector<Point2> &, RID)
	VSWMT_FUNC(7, canvas_item_add_triangle_array, RID, const Vector<int> &, const Vector<Point2> &, const Vector<Color> &, const Vector<Point2> &, RID, int)
	VSWMT_FUNC(7, canvas_item_add_triangle_array_ptr, RID, int, const int *, const Point2 *, const Color *, const Point2 *, RID)
	VSWMT_FUNC(2, canvas_item_add_set_transform, RID, const Matrix32 &)
	VSWMT_FUNC(2, canvas_item_add_set_blend_mode, RID, MaterialBlendMode)
	VSWMT_FUNC(2, canvas_item_add_clip_ignore, RID, bool)
	VSWMT_FUNC(2, canvas_item_set_sort_children_by_y, RID, bool)
	VSWMT_FUNC(2, canvas_item_set_z, RID, int)
	VSWMT_FUNC(2, canvas_item_set_z_as_relative_to_parent, RID, bool)
	VSWMT_FUNC(3, canvas_item_set_copy_to_backbuffer, RID, bool, const Rect2 &)
	VSWMT_FUNC(1, canvas_item_clear, RID)
	VSWMT_FUNC(1, canvas_item_raise, RID)
	VSWMT_FUNC(2, canvas_item_set_material, RID, RID)
	VSWMT_FUNC(2, canvas_item_set_use_parent_material, RID, bool)

	// Canvas light
	VSWMT_FUNC0R(RID, canvas_light_create)
	VSWMT_FUNC(2, canvas_light_attach_to_canvas, RID, RID)
	VSWMT_FUNC(2, canvas_light_set_enabled, RID, bool)
	VSWMT_FUNC(2, canvas_light_set_scale, RID, float)
	VSWMT_FUNC(2, canvas_light_set_transform, RID, const Matrix32 &)
	VSWMT_FUNC(2, canvas_light_set_texture, RID, RID)
	VSWMT_FUNC(2, canvas_light_set_texture_offset, RID, const Vector2 &)
	VSWMT_FUNC(2, canvas_light_set_color, RID, const Color &)
	VSWMT_FUNC(2, canvas_light_set_height, RID, float)
	VSWMT_FUNC(2, canvas_light_set_energy, RID, float)
	VSWMT_FUNC(3, canvas_light_set_z_range, RID, int, int)
	VSWMT_FUNC(3, canvas_light_set_layer_range, RID, int, int)
	VSWMT_FUNC(2, canvas_light_set_item_mask, RID, int)
	VSWMT_FUNC(2, canvas_light_set_item_shadow_mask, RID, int)
	VSWMT_FUNC(2, canvas_light_set_mode, RID, CanvasLightMode)
	VSWMT_FUNC(2, canvas_light_set_shadow_enabled, RID, bool)
	VSWMT_FUNC(2, canvas_light_set_shadow_buffer_size, RID, int)
	VSWMT_FUNC(2, canvas_light_set_shadow_esm_multiplier, RID, float)

	// Canvas light occluder
	VSWMT_FUNC0R(RID, canvas_light_occluder_create)
	VSWMT_FUNC(2, canvas_light_occluder_attach_to_canvas, RID, RID)
	VSWMT_FUNC(2, canvas_light_occluder_set_enabled, RID, bool)
	VSWMT_FUNC(2, canvas_light_occluder_set_polygon, RID, RID)
	VSWMT_FUNC(2, canvas_light_occluder_set_transform, RID, const Matrix32 &)
	VSWMT_FUNC(2, canvas_light_occluder_set_light_mask, RID, int)

	// Canvas occluder polygon
	VSWMT_FUNC0R(RID, canvas_occluder_polygon_create)
	VSWMT_FUNC(3, canvas_occluder_polygon_set_shape, RID, const DVector<Vector2> &, bool)
	VSWMT_FUNC(2, canvas_occluder_polygon_set_shape_as_lines, RID, const DVector<Vector2> &)
	VSWMT_FUNC(2, canvas_occluder_polygon_set_cull_mode, RID, CanvasOccluderPolygonCullMode)

	// Canvas-item material
	VSWMT_FUNC0R(RID, canvas_item_material_create)
	VSWMT_FUNC(2, canvas_item_material_set_shader, RID, RID)
	VSWMT_FUNC(3, canvas_item_material_set_shader_param, RID, const StringName &, const Variant &)
	VSWMT_FUNCR(2, Variant, canvas_item_material_get_shader_param, RID, const StringName &)
	VSWMT_FUNC(2, canvas_item_material_set_shading_mode, RID, CanvasItemShadingMode)

	// Cursors
	VSWMT_FUNC(2, cursor_set_rotation, float, int)
	VSWMT_FUNC(3, cursor_set_texture, RID, const Point2 &, int)
	VSWMT_FUNC(2, cursor_set_visible, bool, int)
	VSWMT_FUNC(2, cursor_set_pos, const Point2 &, int)
	VSWMT_FUNC(4, black_bars_set_margins, int, int, int, int)
	VSWMT_FUNC(4, black_bars_set_images, RID, RID, RID, RID)

	// Release
	VSWMT_FUNC(1, free, RID)

	// Custom shade model
	VSWMT_FUNC(2, custom_shade_model_set_shader, int, RID)
	VSWMT_FUNCR(1, RID, custom_shade_model_get_shader, int)
	VSWMT_FUNC(2, custom_shade_model_set_name, int, const String &)
	VSWMT_FUNCR(1, String, custom_shade_model_get_name, int)
	VSWMT_FUNC(2, custom_shade_model_set_param_info, int, const List<PropertyInfo> &)
	VSWMT_FUNCS(2, custom_shade_model_get_param_info, int, List<PropertyInfo> *)

	// Frame and lifecycle
	VSWMT_FUNC0R(bool, has_changed)
	VSWMT_FUNCR(1, int, get_render_info, RenderInfo)

	// Built-in resources
	VSWMT_FUNC0R(RID, get_test_cube)

	// Boot image, clear colour, features
	VSWMT_FUNC(3, set_boot_image, const Image &, const Color &, bool)
	VSWMT_FUNC(1, set_default_clear_color, const Color &)
};

#undef VSWMT_FUNC0
#undef VSWMT_FUNC0R
#undef VSWMT_FUNC
#undef VSWMT_FUNCR
#undef VSWMT_FUNCS
#undef VSWMT_P1
#undef VSWMT_P2
#undef VSWMT_P3
#undef VSWMT_P4
#undef VSWMT_P5
#undef VSWMT_P6
#undef VSWMT_P7
#undef VSWMT_A1
#undef VSWMT_A2
#undef VSWMT_A3
#undef VSWMT_A4
#undef VSWMT_A5
#undef VSWMT_A6
#undef VSWMT_A7

#endif // VARLO_SERVERS_VISUAL_VISUAL_SERVER_WRAP_MT_H
