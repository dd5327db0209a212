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
// In "safe" mode the server thread is also the serving thread of ServedWait
// (core/os/served_wait.h) from init to finish: while it blocks in a wait a
// script reaches (a Thread's join, a Mutex, a Semaphore) it runs what the
// other threads queued, woken as soon as one of them blocks on the queue.
// A thread it waits for that waits for a result (a pooled RID, a getter)
// or for room in the ring is therefore answered without a frame, by the
// same calls on the same thread as at a frame.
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

	// The forwarders (visual_server_wrap_mt.cpp) pass the operation first,
	// then the caller's arguments. The method pointer is a function
	// argument, not a template argument, so that operations of one
	// signature share one instantiation.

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
	// "safe": runs the queue for a served wait of the server thread; p_user
	// is the wrapper.
	static void _serve_queue(void *p_user);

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

	// Every operation of servers/visual_server_ops.h but the built-in
	// routines. Most forward by kind (generated in visual_server_wrap_mt.cpp);
	// these depart from plain forwarding (VS_OPS_BY_HAND, same file):
	//   texture_create, mesh_create (NEW_POOLED): served from the pools off
	//     the server thread;
	//   has_feature (GET_ANY_THREAD): asks the wrapped server directly, from
	//     any thread;
	//   draw (FRAME): "safe": runs the queued commands, then draws;
	//     "separate": queues a draw request and returns at once;
	//   flush (FRAME): as draw, without drawing;
	//   init (FRAME): "safe": initialises the wrapped server and serves the
	//     queue in the server thread's script waits; "separate":
	//     starts the render thread and returns once it has initialised the
	//     wrapped server;
	//   finish (FRAME): "separate": releases the pools, stops the render
	//     thread (which finishes the wrapped server); "safe": the same on
	//     this thread.
#define VS_OP(m_kind, m_ret, m_name, m_params, m_args) m_ret m_name m_params override;
#include "servers/visual_server_ops.h"
};

#endif // VARLO_SERVERS_VISUAL_VISUAL_SERVER_WRAP_MT_H
