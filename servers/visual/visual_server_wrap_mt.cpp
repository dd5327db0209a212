/*************************************************************************/
/*  visual_server_wrap_mt.cpp                                            */
/*************************************************************************/
#include "servers/visual/visual_server_wrap_mt.h"

#include "core/globals.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/os/served_wait.h"
#include "core/print_string.h"

VisualServerWrapMT::VisualServerWrapMT(VisualServer *p_contained, bool p_create_thread) :
		command_queue(p_create_thread),
		server_thread(0),
		exit(false),
		draw_thread_up(false),
		queue_state(p_create_thread ? QUEUE_NOT_STARTED : QUEUE_SERVED),
		queuing_callers(0) {
	visual_server = p_contained;
	create_thread = p_create_thread;
	thread = nullptr;
	draw_mutex = nullptr;
	draw_pending = 0;
	alloc_mutex = Mutex::create(true);
	texture_pool_max_size = GLOBAL_DEF("render/thread_textures_prealloc", 20);
	mesh_pool_max_size = GLOBAL_DEF("render/thread_meshes_prealloc", 20);
	pools_closed = false;
	if (!p_create_thread)
		server_thread.store(Thread::get_caller_ID(), std::memory_order_release);
}

VisualServerWrapMT::~VisualServerWrapMT() {
	// Never finished: its queue must not be served any more.
	ServedWait::end_serving(this);
	memdelete(visual_server);
	if (alloc_mutex)
		memdelete(alloc_mutex);
}

/* ---------------------------------------------------------------------- */
/* pools                                                                  */
/* ---------------------------------------------------------------------- */

int VisualServerWrapMT::textureallocn() {
	// No alloc_mutex here: the caller that asked for the refill holds it
	// while it waits for this command, and the queue orders the two.
	for (int i = 0; i < texture_pool_max_size; i++)
		texture_id_pool.push_back(visual_server->texture_create());
	return 0;
}

int VisualServerWrapMT::meshallocn() {
	for (int i = 0; i < mesh_pool_max_size; i++)
		mesh_id_pool.push_back(visual_server->mesh_create());
	return 0;
}

RID VisualServerWrapMT::_pool_take(List<RID> &p_pool, int (VisualServerWrapMT::*p_refill)()) {
	MutexLock lock(alloc_mutex);
	ERR_FAIL_COND_V(pools_closed, RID());
	if (p_pool.empty()) {
		if (!_enter_queue(true))
			return RID();
		int ret = 0;
		command_queue.push_and_ret(this, p_refill, &ret);
		_leave_queue();
		// Still empty when the queue refused the refill (reported there).
		if (p_pool.empty())
			return RID();
	}
	RID rid = p_pool.front()->get();
	p_pool.pop_front();
	return rid;
}

// VS_OPS_BY_HAND: the NEW_POOLED operations.
RID VisualServerWrapMT::texture_create() {
	if (Thread::get_caller_ID() == server_thread.load(std::memory_order_acquire))
		return visual_server->texture_create();
	// A batch of nothing would leave the pool empty for ever.
	ERR_FAIL_COND_V(texture_pool_max_size < 1, RID());
	return _pool_take(texture_id_pool, &VisualServerWrapMT::textureallocn);
}

RID VisualServerWrapMT::mesh_create() {
	if (Thread::get_caller_ID() == server_thread.load(std::memory_order_acquire))
		return visual_server->mesh_create();
	ERR_FAIL_COND_V(mesh_pool_max_size < 1, RID());
	return _pool_take(mesh_id_pool, &VisualServerWrapMT::meshallocn);
}

void VisualServerWrapMT::texture_free_cached_ids() {
	List<RID> rids;
	alloc_mutex->lock();
	rids = texture_id_pool;
	texture_id_pool.clear();
	alloc_mutex->unlock();
	for (const List<RID>::Element *E = rids.front(); E; E = E->next())
		free(E->get());
}

void VisualServerWrapMT::mesh_free_cached_ids() {
	List<RID> rids;
	alloc_mutex->lock();
	rids = mesh_id_pool;
	mesh_id_pool.clear();
	alloc_mutex->unlock();
	for (const List<RID>::Element *E = rids.front(); E; E = E->next())
		free(E->get());
}

void VisualServerWrapMT::_pools_close(List<RID> &r_rids) {
	MutexLock lock(alloc_mutex);
	for (const List<RID>::Element *E = texture_id_pool.front(); E; E = E->next())
		r_rids.push_back(E->get());
	for (const List<RID>::Element *E = mesh_id_pool.front(); E; E = E->next())
		r_rids.push_back(E->get());
	texture_id_pool.clear();
	mesh_id_pool.clear();
	pools_closed = true;
}

/* ---------------------------------------------------------------------- */
/* queue state                                                            */
/* ---------------------------------------------------------------------- */

bool VisualServerWrapMT::_enter_queue(bool p_waits) {
	// Counted before the state is read, and finish stores the state before
	// it reads the count (both sequentially consistent): either this caller
	// sees the queue closed, or finish sees this caller and waits for it.
	queuing_callers.fetch_add(1);
	const int state = queue_state.load();
	const bool server_finished = state == QUEUE_FINISHED;
	// A call without a result may wait in the ring for the render thread.
	const bool waits_before_init = p_waits && state == QUEUE_NOT_STARTED;
	if (server_finished || waits_before_init)
		queuing_callers.fetch_sub(1);
	ERR_FAIL_COND_V(server_finished, false);
	ERR_FAIL_COND_V(waits_before_init, false);
	return true;
}

void VisualServerWrapMT::_leave_queue() {
	queuing_callers.fetch_sub(1);
}

void VisualServerWrapMT::_queue_close() {
	queue_state.store(QUEUE_FINISHED);
	while (queuing_callers.load() > 0) {
		// "safe": this thread is the one that runs what they queue (and
		// makes room for one that waits on a full ring).
		if (!create_thread)
			command_queue.flush_all();
		OS::get_singleton()->delay_usec(1000);
	}
}

/* ---------------------------------------------------------------------- */
/* render thread                                                          */
/* ---------------------------------------------------------------------- */

void VisualServerWrapMT::thread_draw() {
	draw_mutex->lock();
	draw_pending--;
	// Only the newest request draws: older ones would show a frame that is
	// already stale, and a flush queued after a draw cancels it.
	const bool draw_now = draw_pending == 0;
	draw_mutex->unlock();
	if (draw_now)
		visual_server->draw();
}

void VisualServerWrapMT::thread_flush() {
	draw_mutex->lock();
	draw_pending--;
	draw_mutex->unlock();
}

void VisualServerWrapMT::thread_exit() {
	exit = true;
}

void VisualServerWrapMT::_serve_queue(void *p_user) {
	static_cast<VisualServerWrapMT *>(p_user)->command_queue.flush_all();
}

void VisualServerWrapMT::_thread_callback(void *p_user) {
	static_cast<VisualServerWrapMT *>(p_user)->thread_loop();
}

void VisualServerWrapMT::thread_loop() {
	server_thread.store(Thread::get_caller_ID(), std::memory_order_release);
	OS::get_singleton()->make_rendering_thread();
	visual_server->init();

	exit = false;
	draw_thread_up.store(true, std::memory_order_release);
	while (!exit)
		command_queue.wait_and_flush_one();

	// What was queued behind the exit marker still runs, against a live
	// server. The semaphore posts it leaves behind no longer matter.
	command_queue.lock();
	while (command_queue.flush_one()) {
	}
	command_queue.unlock();

	visual_server->finish();
}

/* ---------------------------------------------------------------------- */
/* frame and lifecycle                                                    */
/* ---------------------------------------------------------------------- */

// VS_OPS_BY_HAND: the GET_ANY_THREAD and FRAME operations.
bool VisualServerWrapMT::has_feature(Features p_feature) {
	return visual_server->has_feature(p_feature);
}

void VisualServerWrapMT::draw() {
	if (create_thread) {
		ERR_FAIL_COND(!draw_mutex);
		draw_mutex->lock();
		draw_pending++;
		draw_mutex->unlock();
		command_queue.push(this, &VisualServerWrapMT::thread_draw);
	} else {
		command_queue.flush_all();
		visual_server->draw();
	}
}

void VisualServerWrapMT::flush() {
	if (create_thread) {
		ERR_FAIL_COND(!draw_mutex);
		draw_mutex->lock();
		draw_pending++;
		draw_mutex->unlock();
		command_queue.push(this, &VisualServerWrapMT::thread_flush);
	} else {
		command_queue.flush_all();
	}
}

void VisualServerWrapMT::init() {
	if (!create_thread) {
		visual_server->init();
		// From now on a script's wait on this thread runs what the other
		// threads queued: one of them may be what it waits for.
		ServedWait::begin_serving(_serve_queue, this);
		return;
	}

	draw_mutex = Mutex::create(true);
	print_line("CREATING RENDER THREAD");
	OS::get_singleton()->release_rendering_thread();
	thread = Thread::create(_thread_callback, this);
	if (!thread) {
		// Without a render thread, draw and flush would queue requests
		// that nothing ever takes: they stay refused as before init.
		memdelete(draw_mutex);
		draw_mutex = nullptr;
	}
	// Without a thread nothing would ever raise draw_thread_up.
	ERR_FAIL_COND(!thread);
	queue_state.store(QUEUE_SERVED);
	print_line("STARTING RENDER THREAD");
	while (!draw_thread_up.load(std::memory_order_acquire))
		OS::get_singleton()->delay_usec(1000);
	print_line("DONE RENDER THREAD");
}

void VisualServerWrapMT::finish() {
	// Unclaimed pooled RIDs are released while the wrapped server still
	// runs: queued ahead of the exit marker on the render thread, or at once
	// on this one. Closing the pools first keeps them from being handed out
	// after the server has finished.
	List<RID> pooled;
	if (thread) {
		_queue_close();
		_pools_close(pooled);
		for (const List<RID>::Element *E = pooled.front(); E; E = E->next())
			command_queue.push(visual_server, &VisualServer::free, E->get());
		command_queue.push(this, &VisualServerWrapMT::thread_exit);
		Thread::wait_to_finish(thread);
		memdelete(thread);
		thread = nullptr;
		// A thread started later may get the render thread's ID: it must
		// not reach the finished server directly.
		server_thread.store(0, std::memory_order_release);
	} else if (!create_thread) {
		// Commands other threads queued since the last frame run first, so
		// that none of those threads is left waiting for a result.
		_queue_close();
		command_queue.flush_all();
		ServedWait::end_serving(this);
		_pools_close(pooled);
		for (const List<RID>::Element *E = pooled.front(); E; E = E->next())
			visual_server->free(E->get());
		visual_server->finish();
	} else {
		// "separate", never started: what was queued for it is dropped
		// with the queue.
		queue_state.store(QUEUE_FINISHED);
	}
	if (draw_mutex) {
		memdelete(draw_mutex);
		draw_mutex = nullptr;
	}
}

/* ---------------------------------------------------------------------- */
/* forwarders: every other operation, by its kind                         */
/* ---------------------------------------------------------------------- */

// The arguments of the list, (a, b) or (), after a leading comma when there
// are any (__VA_OPT__, which GCC and Clang take in C++17 too).
#define VSWMT_AFTER(...) __VA_OPT__(, ) __VA_ARGS__
#define VSWMT_CMD(m_ret, m_name, m_params, m_args) \
	auto VisualServerWrapMT::m_name m_params->m_ret { _wrapmt_push(&VisualServer::m_name VSWMT_AFTER m_args); }
#define VSWMT_GET(m_ret, m_name, m_params, m_args) \
	auto VisualServerWrapMT::m_name m_params->m_ret { return _wrapmt_ret<m_ret>(&VisualServer::m_name VSWMT_AFTER m_args); }
#define VSWMT_FILL(m_ret, m_name, m_params, m_args) \
	auto VisualServerWrapMT::m_name m_params->m_ret { _wrapmt_sync(&VisualServer::m_name VSWMT_AFTER m_args); }
#define VSWMT_NEW VSWMT_GET
// By hand, above.
#define VSWMT_NEW_POOLED(m_ret, m_name, m_params, m_args)
#define VSWMT_FRAME(m_ret, m_name, m_params, m_args)
#define VSWMT_GET_ANY_THREAD(m_ret, m_name, m_params, m_args)

#define VS_OP(m_kind, m_ret, m_name, m_params, m_args) VSWMT_##m_kind(m_ret, m_name, m_params, m_args)
#define VS_DEFAULT(m_value)
#include "servers/visual_server_ops.h"

#undef VSWMT_AFTER
#undef VSWMT_CMD
#undef VSWMT_GET
#undef VSWMT_FILL
#undef VSWMT_NEW
#undef VSWMT_NEW_POOLED
#undef VSWMT_FRAME
#undef VSWMT_GET_ANY_THREAD
