/*************************************************************************/
/*  test_visual_server_wrap_mt.cpp                                       */
/*************************************************************************/
// The render-thread wrapper with real threads, in the three render-thread
// modes (unsafe: no wrapper, the server itself). Where a test needs the
// render thread held still, the wrapped server's init waits on a gate: the
// render thread runs no command before init returns, yet the queue stays free
// for producers (a command that blocked would hold the queue's lock).

#include "raster_canvas_fixture.h"
#include "recording_rasterizer.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_wrap_mt.h"

#include "../fake_visual_server.h"
#include "core/bind/core_bind.h"
#include "core/globals.h"
#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

// A one-way signal between threads.
class WrapMTGate {
	std::mutex m;
	std::condition_variable cv;
	bool opened = false;

public:
	void open() {
		std::lock_guard<std::mutex> l(m);
		opened = true;
		cv.notify_all();
	}
	void wait() {
		std::unique_lock<std::mutex> l(m);
		cv.wait(l, [this] { return opened; });
	}
	// True when opened within p_ms milliseconds.
	bool wait_for(int p_ms) {
		std::unique_lock<std::mutex> l(m);
		return cv.wait_for(l, std::chrono::milliseconds(p_ms), [this] { return opened; });
	}
	bool is_open() {
		std::lock_guard<std::mutex> l(m);
		return opened;
	}
};

// The fake, with a draw counter, an init that can be held, and answers that
// show where and when they were computed.
class WrapMTFake : public FakeVisualServer {
public:
	std::atomic<int> draws{ 0 };
	bool hold_init = false; // set before init
	WrapMTGate in_init; // opened by a held init once it runs
	WrapMTGate release_init; // lets a held init return

	void draw() override {
		FakeVisualServer::draw();
		draws++;
	}
	void init() override {
		FakeVisualServer::init();
		if (hold_init) {
			in_init.open();
			release_init.wait();
		}
	}
	// 100 plus the frames drawn when the call ran.
	int get_render_info(RenderInfo p_info) override {
		FakeVisualServer::get_render_info(p_info);
		return 100 + draws.load();
	}
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) override {
		FakeVisualServer::shader_get_param_list(p_shader, p_param_list);
		p_param_list->push_back(PropertyInfo(Variant::INT, "filled_by_server"));
	}
};

enum WrapMTMode {
	WRAPMT_UNSAFE,
	WRAPMT_SAFE,
	WRAPMT_SEPARATE
};

const char *wrapmt_mode_name(WrapMTMode p_mode) {
	return p_mode == WRAPMT_UNSAFE ? "unsafe" : (p_mode == WRAPMT_SAFE ? "safe" : "separate");
}

class VisualServerWrapMTTest : public ::testing::Test {
protected:
	WrapMTFake *fake = nullptr;
	VisualServerWrapMT *wrapper = nullptr;
	VisualServer *vs = nullptr; // the singleton the callers see
	std::thread init_thread; // runs init when the render thread is held
	std::unique_ptr<varlo_test::OutputCapture> init_quiet; // what that init prints
	bool initialized = false;
	bool finished = false;
	Thread::ID main_id = 0;
	Globals *globals = nullptr; // the settings the wrapper reads

	void make(WrapMTMode p_mode, int p_prealloc = 20) {
		globals = memnew(Globals);
		Globals::get_singleton()->set("render/thread_textures_prealloc", p_prealloc);
		Globals::get_singleton()->set("render/thread_meshes_prealloc", p_prealloc);
		main_id = Thread::get_caller_ID();
		fake = memnew(WrapMTFake);
		if (p_mode != WRAPMT_UNSAFE)
			wrapper = memnew(VisualServerWrapMT(fake, p_mode == WRAPMT_SEPARATE));
		vs = VisualServer::get_singleton();
	}
	void init() {
		varlo_test::OutputCapture quiet;
		vs->init();
		initialized = true;
	}
	// "separate": starts init on a helper thread and returns once the render
	// thread sits in the wrapped init, before it runs any command.
	void init_held() {
		fake->hold_init = true;
		init_quiet.reset(new varlo_test::OutputCapture);
		init_thread = std::thread([this] { wrapper->init(); });
		fake->in_init.wait();
		initialized = true;
	}
	void release_held_init() {
		fake->release_init.open();
		init_thread.join();
		init_quiet.reset();
	}
	void finish() {
		vs->finish();
		finished = true;
	}
	// Waits (in "separate" mode) until the render thread has run everything
	// queued so far.
	void sync() { vs->get_render_info(VisualServer::INFO_OBJECTS_IN_FRAME); }
	// Draws on this thread until p_done opens.
	void draw_until(WrapMTGate &p_done) {
		while (!p_done.is_open()) {
			vs->draw();
			std::this_thread::yield();
		}
	}
	// The thread that ran the wrapped server's init.
	Thread::ID server_id() { return fake->last("init").thread; }

	// Finishes and deletes the server, ready for the next make.
	void teardown_server() {
		if (init_thread.joinable())
			release_held_init();
		if (initialized && !finished)
			finish();
		if (wrapper)
			memdelete(wrapper); // deletes the fake with it
		else if (fake)
			memdelete(fake);
		EXPECT_EQ(VisualServer::get_singleton(), nullptr);
		fake = nullptr;
		wrapper = nullptr;
		vs = nullptr;
		initialized = finished = false;
		memdelete(globals);
		globals = nullptr;
	}
	void TearDown() override {
		if (fake)
			teardown_server();
	}
};

// Four producers, 50 calls each: every call runs on the server thread (the
// caller itself without a wrapper), and each producer's calls in its order.
TEST_F(VisualServerWrapMTTest, ProducerCallsRunOnServerThreadInOrder) {
	for (WrapMTMode mode : { WRAPMT_UNSAFE, WRAPMT_SAFE, WRAPMT_SEPARATE }) {
		SCOPED_TRACE(wrapmt_mode_name(mode));
		make(mode);
		init();
		const int producers = 4, calls = 50;
		Thread::ID ids[producers];
		varlo_test::run_together(producers, [&](int i) {
			ids[i] = Thread::get_caller_ID();
			for (int k = 0; k < calls; k++)
				vs->canvas_item_set_z(RID(), i * 1000 + k);
		});
		if (mode == WRAPMT_SAFE)
			vs->draw(); // runs what the producers queued
		else if (mode == WRAPMT_SEPARATE)
			sync();

		std::vector<FakeVisualServer::Call> log = fake->calls_named("canvas_item_set_z");
		ASSERT_EQ((int)log.size(), producers * calls);
		int next[producers] = {};
		for (const FakeVisualServer::Call &c : log) {
			const int z = c.args[1];
			const int p = z / 1000;
			ASSERT_TRUE(p >= 0 && p < producers);
			EXPECT_EQ(z % 1000, next[p]++);
			const Thread::ID expected = mode == WRAPMT_UNSAFE ? ids[p] : (mode == WRAPMT_SAFE ? main_id : server_id());
			EXPECT_EQ(c.thread, expected);
		}
		if (mode == WRAPMT_SEPARATE) {
			EXPECT_NE(server_id(), main_id);
		}

		teardown_server();
	}
}

// "safe": a result asked for by a second thread is computed at the start of
// the main thread's next draw or flush, on the main thread, and only then
// handed back.
TEST_F(VisualServerWrapMTTest, SafeModeResultWaitsForNextFrame) {
	for (bool by_draw : { true, false }) {
		SCOPED_TRACE(by_draw ? "draw" : "flush");
		make(WRAPMT_SAFE);
		init();
		WrapMTGate returned;
		int result = 0;
		std::thread t([&] {
			result = vs->get_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME);
			returned.open();
		});
		EXPECT_FALSE(returned.wait_for(30)); // no frame yet
		while (!returned.is_open()) {
			if (by_draw)
				vs->draw();
			else
				vs->flush();
			std::this_thread::yield();
		}
		t.join();
		// The value of the moment it ran: 100 plus the frames drawn before.
		int frames_before = 0;
		for (const FakeVisualServer::Call &c : fake->calls()) {
			if (c.name == "get_render_info")
				break;
			frames_before += c.name == "draw" ? 1 : 0;
		}
		EXPECT_EQ(result, 100 + frames_before);
		EXPECT_EQ(fake->last("get_render_info").thread, main_id);
		EXPECT_EQ(fake->count("draw") > 0, by_draw);
		EXPECT_EQ(fake->count("flush"), 0); // never passed on
		teardown_server();
	}
}

// Results and out-parameters come back from the render thread to any caller.
TEST_F(VisualServerWrapMTTest, SeparateModeResultsAndOutParameters) {
	make(WRAPMT_SEPARATE);
	init();
	EXPECT_EQ(vs->get_render_info(VisualServer::INFO_OBJECTS_IN_FRAME), 100);
	List<PropertyInfo> params;
	vs->shader_get_param_list(RID(), &params);
	ASSERT_EQ(params.size(), 1);
	EXPECT_EQ(params.front()->get().name, "filled_by_server");
	String name;
	std::thread([&] { name = vs->custom_shade_model_get_name(3); }).join();
	for (const char *op : { "get_render_info", "shader_get_param_list", "custom_shade_model_get_name" })
		EXPECT_EQ(fake->last(op).thread, server_id()) << op;
}

// Pointer arguments reach the server as the caller's own pointers; values
// are copied.
TEST_F(VisualServerWrapMTTest, TriangleArrayPointersAreCarriedNotCopied) {
	make(WRAPMT_SEPARATE);
	init();
	const int indices[3] = { 0, 1, 2 };
	const Point2 points[3] = { Point2(0, 0), Point2(1, 0), Point2(0, 1) };
	const Color colors[3];
	vs->canvas_item_add_triangle_array_ptr(RID(), 1, indices, points, colors, nullptr, RID());
	String text = "copied";
	vs->canvas_item_add_set_blend_mode(RID(), VisualServer::MATERIAL_BLEND_MODE_ADD);
	vs->custom_shade_model_set_name(1, text);
	text = "changed after the call";
	sync();

	FakeVisualServer::Call c = fake->last("canvas_item_add_triangle_array_ptr");
	ASSERT_EQ(c.args.size(), 7u);
	char buf[32];
	const void *expected[4] = { indices, points, colors, nullptr };
	for (int i = 0; i < 4; i++) {
		snprintf(buf, sizeof(buf), "%p", expected[i]);
		EXPECT_EQ(String(c.args[2 + i]), String(buf)) << i;
	}
	EXPECT_EQ(String(fake->last("custom_shade_model_set_name").args[1]), "copied");
	EXPECT_EQ(int(fake->last("canvas_item_add_set_blend_mode").args[1]), (int)VisualServer::MATERIAL_BLEND_MODE_ADD);
}

// "safe", batches of 20: the first texture_create of a second thread waits
// for a frame, the next 19 come at once from the pool, the 21st waits again.
TEST_F(VisualServerWrapMTTest, TexturePoolRefillsByWholeBatches) {
	make(WRAPMT_SAFE);
	init();
	WrapMTGate first, go_on, twenty, calling_21st, done;
	RID rids[21];
	std::thread t([&] {
		rids[0] = vs->texture_create();
		first.open();
		go_on.wait();
		for (int i = 1; i < 20; i++)
			rids[i] = vs->texture_create();
		twenty.open();
		calling_21st.wait();
		rids[20] = vs->texture_create();
		done.open();
	});
	EXPECT_FALSE(first.wait_for(30)); // no frame yet
	draw_until(first);
	EXPECT_EQ(fake->count("texture_create"), 20);

	const int draws_before = fake->draws.load();
	go_on.open();
	const bool no_frame_needed = twenty.wait_for(2000);
	EXPECT_TRUE(no_frame_needed);
	if (!no_frame_needed)
		draw_until(twenty); // let the thread end
	EXPECT_EQ(fake->draws.load(), draws_before);
	EXPECT_EQ(fake->count("texture_create"), 20);

	calling_21st.open();
	EXPECT_FALSE(done.wait_for(30)); // the pool is empty: waits for a frame
	draw_until(done);
	t.join();
	EXPECT_EQ(fake->count("texture_create"), 40);

	std::set<ID> distinct;
	for (const RID &r : rids) {
		EXPECT_TRUE(fake->is_live(r));
		distinct.insert(r.get_id());
	}
	EXPECT_EQ(distinct.size(), 21u);
	for (const FakeVisualServer::Call &c : fake->calls_named("texture_create"))
		EXPECT_EQ(c.thread, main_id);
}

// Draw requests that pile up before the render thread reaches them collapse;
// a flush after a draw cancels it.
TEST_F(VisualServerWrapMTTest, SeparateModeCoalescesDrawRequests) {
	struct Row {
		const char *requests; // d: draw, f: flush
		int frames;
	} rows[] = {
		{ "d", 1 },
		{ "dd", 1 },
		{ "ddd", 1 },
		{ "df", 0 },
		{ "fd", 1 },
		{ "f", 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.requests);
		make(WRAPMT_SEPARATE);
		init_held();
		for (const char *r = row.requests; *r; r++) {
			if (*r == 'd')
				vs->draw();
			else
				vs->flush();
		}
		release_held_init();
		sync();
		EXPECT_EQ(fake->count("draw"), row.frames);
		EXPECT_EQ(fake->count("flush"), 0);
		teardown_server();
	}
}

// has_feature is answered on the calling thread even while the server
// thread could not answer.
TEST_F(VisualServerWrapMTTest, HasFeatureAnswersAtOnceFromAnyThread) {
	for (WrapMTMode mode : { WRAPMT_UNSAFE, WRAPMT_SAFE, WRAPMT_SEPARATE }) {
		SCOPED_TRACE(wrapmt_mode_name(mode));
		make(mode);
		fake->features[VisualServer::FEATURE_MULTITHREADED] = true;
		if (mode == WRAPMT_SEPARATE)
			init_held(); // the render thread runs nothing now
		else
			init();
		// "safe": no frame is drawn while the second thread asks.
		WrapMTGate answered;
		bool answer = false;
		Thread::ID asker = 0;
		std::thread t([&] {
			asker = Thread::get_caller_ID();
			answer = vs->has_feature(VisualServer::FEATURE_MULTITHREADED);
			answered.open();
		});
		const bool at_once = answered.wait_for(2000);
		EXPECT_TRUE(at_once);
		if (!at_once && mode == WRAPMT_SAFE)
			draw_until(answered);
		t.join();
		EXPECT_TRUE(answer);
		EXPECT_FALSE(vs->has_feature(VisualServer::FEATURE_SHADERS));
		std::vector<FakeVisualServer::Call> log = fake->calls_named("has_feature");
		ASSERT_EQ(log.size(), 2u);
		EXPECT_EQ(log[0].thread, asker);
		EXPECT_EQ(log[1].thread, main_id);
		teardown_server();
	}
}

TEST_F(VisualServerWrapMTTest, MipmapPolicyStaysOnTheWrapper) {
	make(WRAPMT_SAFE);
	vs->set_mipmap_policy(VisualServer::MIPMAPS_DISABLED);
	EXPECT_EQ(wrapper->get_mipmap_policy(), VisualServer::MIPMAPS_DISABLED);
	EXPECT_EQ(fake->get_mipmap_policy(), VisualServer::MIPMAPS_ENABLED);
}

// The built-in test texture is built through the wrapper's own forwarders
// (from the main thread of "separate" mode: pool, then queued steps) and
// cached in the wrapper, not in the wrapped server.
TEST_F(VisualServerWrapMTTest, TestTextureCachedInWrapperOnly) {
	make(WRAPMT_SEPARATE);
	init();
	RID tex = vs->get_test_texture();
	EXPECT_EQ(vs->get_test_texture(), tex);
	sync();
	EXPECT_TRUE(fake->is_live(tex));
	EXPECT_EQ(fake->count("texture_create"), 20); // one pool batch
	EXPECT_EQ(fake->count("texture_allocate"), 1);
	EXPECT_EQ(fake->count("texture_set_data"), 1);
	EXPECT_EQ(fake->last("texture_set_data").thread, server_id());
	EXPECT_FALSE(fake->cached_test_texture().is_valid());
}

// finish releases the RIDs still pooled while the wrapped server runs, on the
// server thread and before the wrapped finish; the ones handed out stay; the
// render thread has ended; the pools hand out nothing afterwards.
TEST_F(VisualServerWrapMTTest, FinishReleasesPooledRidsAndClosesThePools) {
	for (WrapMTMode mode : { WRAPMT_SAFE, WRAPMT_SEPARATE }) {
		SCOPED_TRACE(wrapmt_mode_name(mode));
		make(mode);
		init();
		WrapMTGate got;
		RID tex, mesh;
		std::thread t([&] {
			tex = vs->texture_create();
			mesh = vs->mesh_create();
			got.open();
		});
		if (mode == WRAPMT_SAFE)
			draw_until(got);
		t.join();
		finish();

		std::vector<FakeVisualServer::Call> log = fake->calls();
		std::set<int> created, freed;
		size_t finish_at = log.size();
		for (size_t i = 0; i < log.size(); i++) {
			const FakeVisualServer::Call &c = log[i];
			if (c.name == "texture_create" || c.name == "mesh_create")
				created.insert(int(c.result));
			if (c.name == "free") {
				EXPECT_LT(i, finish_at);
				EXPECT_EQ(c.thread, server_id());
				freed.insert(int(c.args[0]));
			}
			if (c.name == "finish") {
				finish_at = i;
				EXPECT_EQ(c.thread, server_id());
			}
		}
		ASSERT_LT(finish_at, log.size());
		EXPECT_EQ(created.size(), 40u);
		EXPECT_EQ(freed.size(), 38u);
		EXPECT_EQ(freed.count((int)tex.get_id()) + freed.count((int)mesh.get_id()), 0u);
		EXPECT_EQ(fake->live_count(), 2);

		// Never handed out after finish, from a thread that is not the server's.
		varlo_test::OutputCapture cap;
		RID after;
		std::thread([&] { after = vs->texture_create(); }).join();
		EXPECT_FALSE(after.is_valid());
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' pools_closed ' is true. returned: RID()" });
		teardown_server();
	}
}

TEST_F(VisualServerWrapMTTest, InitPrintsRenderThreadLines) {
	make(WRAPMT_SEPARATE);
	varlo_test::OutputCapture cap;
	vs->init();
	initialized = true;
	EXPECT_EQ(cap.text(), "CREATING RENDER THREAD\nSTARTING RENDER THREAD\nDONE RENDER THREAD\n");
	EXPECT_NE(server_id(), main_id);
}

// "separate" before init: there is no render thread to take requests.
TEST_F(VisualServerWrapMTTest, DrawAndFlushBeforeInitReportAndQueueNothing) {
	make(WRAPMT_SEPARATE);
	{
		varlo_test::OutputCapture cap;
		vs->draw();
		vs->flush();
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !draw_mutex ' is true.", "Condition ' !draw_mutex ' is true." }));
	}
	init();
	sync();
	EXPECT_EQ(fake->count("draw"), 0);
	vs->draw();
	sync();
	EXPECT_EQ(fake->count("draw"), 1); // the count of requests was left sound
}

// A pool size below 1 would refill nothing: reported, empty RID, no wait.
TEST_F(VisualServerWrapMTTest, PoolSizeBelowOneGivesEmptyRid) {
	make(WRAPMT_SAFE, 0);
	init();
	varlo_test::OutputCapture cap;
	RID tex, mesh;
	std::thread([&] {
		tex = vs->texture_create();
		mesh = vs->mesh_create();
	}).join();
	EXPECT_FALSE(tex.is_valid());
	EXPECT_FALSE(mesh.is_valid());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' texture_pool_max_size < 1 ' is true. returned: RID()", "Condition ' mesh_pool_max_size < 1 ' is true. returned: RID()" }));
	EXPECT_EQ(fake->count("texture_create"), 0);
	// The server thread itself still creates directly.
	EXPECT_TRUE(vs->texture_create().is_valid());
}

// Off the server thread, with no thread left (or yet) to run the queue: the
// calls that wait answer the neutral value at once, and calls without a
// result stop being queued once the server has finished, past the ring's
// size too; each is reported. "separate" keeps a call without a result made
// before init and runs it once the render thread is up.
TEST_F(VisualServerWrapMTTest, CallsNoThreadWillRunAreRefusedAtOnce) {
	struct Row {
		WrapMTMode mode;
		bool started; // init ran, and finish after it
		const char *refusal; // of the calls that wait
		const char *pool_refusal;
	} rows[] = {
		{ WRAPMT_SEPARATE, false, "Condition ' waits_before_init ' is true. returned: false", "Condition ' waits_before_init ' is true. returned: false" },
		{ WRAPMT_SEPARATE, true, "Condition ' server_finished ' is true. returned: false", "Condition ' pools_closed ' is true. returned: RID()" },
		{ WRAPMT_SAFE, true, "Condition ' server_finished ' is true. returned: false", "Condition ' pools_closed ' is true. returned: RID()" },
	};
	// More calls without a result than the ring holds.
	const int flood = 6000;
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(wrapmt_mode_name(r.mode)) + (r.started ? ", finished" : ", never started"));
		make(r.mode);
		if (r.started) {
			init();
			finish();
		}
		const size_t calls_before = fake->calls().size();
		varlo_test::OutputCapture cap;
		// Owned with the caller: a caller stuck for ever is left behind.
		struct Answers {
			int info = -1;
			List<PropertyInfo> params;
			RID tex;
			WrapMTGate returned;
		};
		std::shared_ptr<Answers> a = std::make_shared<Answers>();
		VisualServer *server = vs;
		const int plain_calls = r.started ? flood : 1;
		std::thread caller([a, server, plain_calls] {
			a->info = server->get_render_info(VisualServer::INFO_OBJECTS_IN_FRAME);
			server->shader_get_param_list(RID(), &a->params);
			a->tex = server->texture_create();
			for (int i = 0; i < plain_calls; i++)
				server->canvas_item_set_z(RID(), i);
			a->returned.open();
		});
		if (!a->returned.wait_for(20000)) {
			caller.detach();
			// The server stays for the stuck caller.
			fake = nullptr;
			wrapper = nullptr;
			FAIL() << "a call waits for a thread that will never run it";
		}
		caller.join();
		EXPECT_EQ(a->info, 0);
		EXPECT_EQ(a->params.size(), 0);
		EXPECT_FALSE(a->tex.is_valid());
		std::vector<std::string> expected = { r.refusal, r.refusal, r.pool_refusal };
		if (r.started)
			expected.resize(3 + flood, "Condition ' server_finished ' is true. returned: false");
		EXPECT_EQ(cap.errors(), expected);
		EXPECT_EQ(fake->calls().size(), calls_before); // nothing reached the server

		if (!r.started) {
			init();
			sync();
			EXPECT_EQ(fake->count("canvas_item_set_z"), 1);
			EXPECT_EQ(fake->last("canvas_item_set_z").thread, server_id());
		}
		teardown_server();
	}
}

// A script's background job: one call of the server that waits for its
// answer, made on a script Thread, and what the job tells the thread that
// waits for it.
enum WrapMTJobCall {
	WRAPMT_JOB_TEXTURE, // texture_create, from an empty pool
	WRAPMT_JOB_MESH, // mesh_create, from an empty pool
	WRAPMT_JOB_NEW, // canvas_item_create: a RID made by the server
	WRAPMT_JOB_GETTER, // get_render_info: a result
	WRAPMT_JOB_FILLER, // shader_get_param_list: an out-parameter
	WRAPMT_JOB_FLOOD, // more calls without a result than the ring holds
};
const int wrapmt_flood_calls = 20000;

// How the server thread waits for the job: joins it, takes a Mutex the job
// holds for its call, waits on a Semaphore the job posts after its call, or
// drops the last reference to the running Thread (whose end joins it).
enum WrapMTJobWait {
	WRAPMT_WAIT_JOIN,
	WRAPMT_WAIT_MUTEX,
	WRAPMT_WAIT_SEMAPHORE,
	WRAPMT_WAIT_DROP,
};

class WrapMTJob : public Object {
	OBJ_TYPE(WrapMTJob, Object);

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("run", &WrapMTJob::run); }

public:
	WrapMTJobCall what = WRAPMT_JOB_TEXTURE;
	Ref<_Mutex> mutex; // held for the call when set
	Ref<_Semaphore> held; // posted once the mutex is held
	Ref<_Semaphore> done; // posted after the call when set
	std::atomic<int> answer{ -1 };

	// The answer: the RID's id, the getter's value, the list's size, or the
	// flood's count.
	int run(const Variant &) {
		if (mutex.is_valid()) {
			mutex->call("lock");
			held->call("post");
		}
		VisualServer *vs = VisualServer::get_singleton();
		int a = -1;
		switch (what) {
			case WRAPMT_JOB_TEXTURE:
				a = vs->texture_create().get_id();
				break;
			case WRAPMT_JOB_MESH:
				a = vs->mesh_create().get_id();
				break;
			case WRAPMT_JOB_NEW:
				a = vs->canvas_item_create().get_id();
				break;
			case WRAPMT_JOB_GETTER:
				a = vs->get_render_info(VisualServer::INFO_OBJECTS_IN_FRAME);
				break;
			case WRAPMT_JOB_FILLER: {
				List<PropertyInfo> params;
				vs->shader_get_param_list(RID(), &params);
				a = params.size();
			} break;
			case WRAPMT_JOB_FLOOD:
				for (int i = 0; i < wrapmt_flood_calls; i++)
					vs->canvas_item_set_z(RID(), i);
				a = wrapmt_flood_calls;
				break;
		}
		answer = a;
		if (mutex.is_valid())
			mutex->call("unlock");
		if (done.is_valid())
			done->call("post");
		return a;
	}
};

// In "safe" mode the server thread (the main thread) waits in one of the
// ways a script can for a job that waits for the server: it is answered
// without a frame, the same answer a frame gives, computed on the server
// thread. "separate" never needed the main thread.
TEST_F(VisualServerWrapMTTest, ServerThreadWaitingForAJobThatWaitsForItServesIt) {
	ObjectTypeDB::register_type<WrapMTJob>();
	struct Row {
		WrapMTMode mode;
		WrapMTJobCall what;
		WrapMTJobWait wait;
		const char *name; // of the call that answers
		int answer; // -1: a RID id the call handed out
	} rows[] = {
		{ WRAPMT_SAFE, WRAPMT_JOB_TEXTURE, WRAPMT_WAIT_JOIN, "texture_create", -1 },
		{ WRAPMT_SAFE, WRAPMT_JOB_MESH, WRAPMT_WAIT_JOIN, "mesh_create", -1 },
		{ WRAPMT_SAFE, WRAPMT_JOB_NEW, WRAPMT_WAIT_JOIN, "canvas_item_create", -1 },
		{ WRAPMT_SAFE, WRAPMT_JOB_GETTER, WRAPMT_WAIT_JOIN, "get_render_info", 100 },
		{ WRAPMT_SAFE, WRAPMT_JOB_FILLER, WRAPMT_WAIT_JOIN, "shader_get_param_list", 1 },
		{ WRAPMT_SAFE, WRAPMT_JOB_FLOOD, WRAPMT_WAIT_JOIN, "canvas_item_set_z", wrapmt_flood_calls },
		{ WRAPMT_SAFE, WRAPMT_JOB_TEXTURE, WRAPMT_WAIT_MUTEX, "texture_create", -1 },
		{ WRAPMT_SAFE, WRAPMT_JOB_TEXTURE, WRAPMT_WAIT_SEMAPHORE, "texture_create", -1 },
		{ WRAPMT_SAFE, WRAPMT_JOB_TEXTURE, WRAPMT_WAIT_DROP, "texture_create", -1 },
		{ WRAPMT_SEPARATE, WRAPMT_JOB_TEXTURE, WRAPMT_WAIT_JOIN, "texture_create", -1 },
	};
	for (const Row &row : rows) {
		const std::string trace = std::string(wrapmt_mode_name(row.mode)) + " " + row.name + " wait " + std::to_string(row.wait);
		SCOPED_TRACE(trace);
		WrapMTJob job;
		job.what = row.what;
		WrapMTGate served, rescue_over;
		// The main thread of the scene: makes the server, starts the job,
		// waits for it and checks what the server did. Run on a helper, so
		// that a wait that never ends is seen here.
		std::thread main_thread([&] {
			SCOPED_TRACE(trace);
			make(row.mode);
			init();
			if (row.wait == WRAPMT_WAIT_MUTEX) {
				job.mutex = Ref<_Mutex>(memnew(_Mutex));
				job.held = Ref<_Semaphore>(memnew(_Semaphore));
			}
			if (row.wait == WRAPMT_WAIT_SEMAPHORE)
				job.done = Ref<_Semaphore>(memnew(_Semaphore));
			Ref<_Thread> t = memnew(_Thread);
			EXPECT_EQ((int)t->call("start", &job, "run"), OK);
			switch (row.wait) {
				case WRAPMT_WAIT_JOIN:
					break;
				case WRAPMT_WAIT_MUTEX:
					job.held->call("wait");
					job.mutex->call("lock");
					job.mutex->call("unlock");
					break;
				case WRAPMT_WAIT_SEMAPHORE:
					job.done->call("wait");
					break;
				case WRAPMT_WAIT_DROP:
					t = Ref<_Thread>();
					break;
			}
			Variant joined = t.is_valid() ? t->call("wait_to_finish") : Variant(job.answer.load());
			served.open();
			rescue_over.wait();

			EXPECT_EQ(joined, Variant(job.answer.load()));
			EXPECT_EQ(fake->draws.load(), 0); // no frame answered it
			if (row.what == WRAPMT_JOB_FLOOD) {
				vs->draw(); // the flood's tail, queued after the last wait
				EXPECT_EQ(fake->count(row.name), wrapmt_flood_calls);
				EXPECT_EQ(int(fake->last(row.name).args[1]), wrapmt_flood_calls - 1);
			}
			std::vector<FakeVisualServer::Call> log = fake->calls_named(row.name);
			ASSERT_FALSE(log.empty());
			EXPECT_EQ(log.back().thread, row.mode == WRAPMT_SAFE ? main_id : server_id());
			// A RID: the one made, or the first of the batch a pool was
			// refilled with.
			EXPECT_EQ(job.answer.load(), row.answer >= 0 ? row.answer : int(log.front().result));
			teardown_server();
		});
		if (!served.wait_for(20000)) {
			ADD_FAILURE() << "the job waits for a frame the waiting thread does not draw";
			// Answer from here, so that both threads can end.
			while (!served.wait_for(10))
				wrapper->flush();
		}
		rescue_over.open();
		main_thread.join();
	}
}

} // namespace

// Bad calls from a producer thread reach the concrete server on the render
// thread: the one with a result answers the neutral value, the queued one is
// reported there, and the queue goes on.
TEST(VisualServerWrapMTRaster, BadRidsFromAnotherThreadAreReportedAndTheQueueGoesOn) {
	Globals *globals = memnew(Globals);
	RecordingRasterizer rast;
	VisualServerRaster *raster = memnew(VisualServerRaster(&rast));
	VisualServerWrapMT *wrapper = memnew(VisualServerWrapMT(raster, true));
	{
		varlo_test::OutputCapture quiet;
		wrapper->init();
	}
	RID camera = wrapper->camera_create();

	varlo_test::OutputCapture cap;
	uint32_t width = 1;
	int objects = -1;
	std::thread producer([&] {
		width = wrapper->texture_get_width(camera);
		wrapper->canvas_item_add_rect(camera, Rect2(0, 0, 1, 1), Color());
		objects = wrapper->get_render_info(VisualServer::INFO_OBJECTS_IN_FRAME);
	});
	producer.join();
	EXPECT_EQ(width, 0u);
	EXPECT_EQ(objects, 0);
	// The driver's own check (here the recording driver's), then the
	// server's look-up and its check.
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !r ' is true. returned: 0", "Condition ' !elem ' is true. returned: __null", "Condition ' !canvas_item ' is true." }));

	wrapper->free(camera);
	wrapper->finish();
	memdelete(wrapper);
	memdelete(globals);
}

// The separate render thread draws the canvases on a thread's stack, not
// the main thread's. Each canvas draw kept its two z layer lists there
// (128 KiB), so a viewport shown inside a canvas item, which draws its
// canvas within the outer one, overflowed the render thread's stack.
TEST(VisualServerWrapMTRaster, SeparateThreadDrawsViewportsNestedInCanvasItems) {
	Globals *globals = memnew(Globals);
	raster_canvas_test::CanvasRecorder rast;
	VisualServerRaster *raster = memnew(VisualServerRaster(&rast));
	VisualServerWrapMT *wrapper = memnew(VisualServerWrapMT(raster, true));
	{
		varlo_test::OutputCapture quiet;
		wrapper->init();
	}
	std::vector<RID> rids;
	auto tagged_item = [&](RID p_canvas, int p_tag) {
		RID ci = wrapper->canvas_item_create();
		wrapper->canvas_item_set_parent(ci, p_canvas);
		wrapper->canvas_item_set_light_mask(ci, p_tag);
		wrapper->canvas_item_set_custom_rect(ci, true, Rect2(0, 0, 100, 50));
		wrapper->canvas_item_add_rect(ci, Rect2(0, 0, 10, 10), Color(1, 1, 1, 1));
		rids.push_back(ci);
		return ci;
	};
	RID window = wrapper->viewport_create();
	VisualServer::ViewportRect rect;
	rect.width = 800;
	rect.height = 600;
	wrapper->viewport_set_rect(window, rect);
	wrapper->viewport_attach_to_screen(window, 0);
	RID outer = wrapper->canvas_create();
	wrapper->viewport_attach_canvas(window, outer);
	rids.push_back(outer);
	rids.push_back(window);
	// The window's canvas shows viewport 1, whose canvas shows viewport 2.
	for (int level = 1; level <= 2; level++) {
		RID inner = wrapper->viewport_create();
		RID inner_canvas = wrapper->canvas_create();
		wrapper->viewport_attach_canvas(inner, inner_canvas);
		wrapper->canvas_item_attach_viewport(tagged_item(outer, level), inner);
		rids.push_back(inner_canvas);
		rids.push_back(inner);
		outer = inner_canvas;
	}
	tagged_item(outer, 3);
	wrapper->draw();
	// A call with a result waits for the render thread to reach it.
	wrapper->get_render_info(VisualServer::INFO_OBJECTS_IN_FRAME);
	for (int tag = 1; tag <= 3; tag++)
		EXPECT_NE(rast.drawn(tag), nullptr) << tag;

	for (RID r : rids)
		wrapper->free(r);
	wrapper->finish();
	memdelete(wrapper);
	memdelete(globals);
}
