/*************************************************************************/
/*  test_resource_loader_threads.cpp                                     */
/*************************************************************************/
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "core/os/served_wait.h"
#include "support/main_thread_scope.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;
using varlo_test::ScratchProject;
using varlo_test::str;

namespace {

typedef std::vector<std::string> RltStrings;

std::atomic<int> rlt_releases_begun(0); // RltSlowFreeRes destructors entered
std::atomic<int> rlt_calls_while_dying(0); // calls into one after that

// Frees its server data slowly, as a texture or a mesh does: its release
// stays in its destructor for a few milliseconds, with its cache entry still
// in place until the base destructor takes it out.
class RltSlowFreeRes : public Resource {
	OBJ_TYPE(RltSlowFreeRes, Resource);

	std::atomic<bool> releasing{ false };

public:
	void _resource_path_changed() override {
		if (releasing.load())
			rlt_calls_while_dying++;
	}
	~RltSlowFreeRes() {
		releasing = true;
		rlt_releases_begun++;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
};

// Holds rlt_many_count stored numbers, "n0" on, which the binary format sets
// one by one as it reads them: a resource handed out before its load ended
// shows fewer of them, or none.
class RltManyRes : public Resource {
	OBJ_TYPE(RltManyRes, Resource);

public:
	static const int rlt_many_count = 3000;
	std::vector<int> values = std::vector<int>(rlt_many_count, -1); // by index; -1 until set
	int set_count = 0;

	// Whether every number is there, with the value the test stored.
	bool complete() const {
		if (set_count != rlt_many_count)
			return false;
		for (int i = 0; i < rlt_many_count; i++) {
			if (values[i] != i * 7)
				return false;
		}
		return true;
	}

protected:
	// The index of a name "n<index>"; -1 for any other name.
	static int _index(const StringName &p_name) {
		const String name = p_name;
		if (!name.begins_with("n"))
			return -1;
		const int i = name.substr(1, name.length() - 1).to_int();
		return i >= 0 && i < rlt_many_count ? i : -1;
	}
	bool _set(const StringName &p_name, const Variant &p_value) {
		const int i = _index(p_name);
		if (i < 0)
			return false;
		values[i] = int(p_value);
		set_count++;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		const int i = _index(p_name);
		if (i < 0)
			return false;
		r_ret = values[i];
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		for (int i = 0; i < rlt_many_count; i++)
			p_list->push_back(PropertyInfo(Variant::INT, "n" + itos(i)));
	}
};

// What the format does for one file; set before a test starts its threads,
// only read while they run.
struct RltPlan {
	bool refuse = false; // gives no resource
	bool named = false; // the resource it makes takes the path first, then waits as planned (gone when it refuses)
	bool slow_free = false; // makes an RltSlowFreeRes
	std::string uses; // a resource it loads first, failing when that fails
	int meet = 0; // waits (half a second at most) until this many loads have entered the format
	bool hold = false; // waits until rlt_let_go (ten seconds at most)
	// Asks the serving thread for a call, as a load asks the visual server,
	// and waits (ten seconds at most) until that thread has served it.
	bool ask_server = false;
};

std::map<std::string, RltPlan> rlt_plans; // by "res://" path
std::atomic<int> rlt_loads(0); // calls of the format's load
std::atomic<bool> rlt_let_go(false);
std::atomic<bool> rlt_asked(false); // a load's call waits for the serving thread
std::atomic<int> rlt_served(0); // calls that thread served
thread_local std::vector<std::string> rlt_chain; // the files this thread's format calls are reading

// Waits until p_done answers true or p_ms milliseconds have passed.
template <class F>
void rlt_wait_for(F p_done, int p_ms) {
	auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_ms);
	while (!p_done() && std::chrono::steady_clock::now() < until)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Reads ".rlt" files by plan. Like the engine's own formats it refuses a
// file this thread is already reading, which would otherwise load itself
// without end.
class RltFormat : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path) override {
		const std::string path = str(p_original_path);
		auto planned = rlt_plans.find(path);
		const RltPlan plan = planned != rlt_plans.end() ? planned->second : RltPlan();
		rlt_loads++; // after the plan is read: a test may change it once a load is in
		if (std::find(rlt_chain.begin(), rlt_chain.end(), path) != rlt_chain.end())
			return RES();
		RES named;
		if (plan.named) {
			named = RES(memnew(Resource));
			named->set_path(p_original_path);
		}
		if (plan.meet > 0)
			rlt_wait_for([&]() { return rlt_loads.load() >= plan.meet; }, 500);
		if (plan.hold)
			rlt_wait_for([]() { return rlt_let_go.load(); }, 10000);
		if (plan.ask_server) {
			rlt_asked = true;
			ServedWait::wake();
			rlt_wait_for([]() { return rlt_served.load() > 0; }, 10000);
		}
		if (plan.refuse)
			return RES();
		if (plan.named)
			return named;
		rlt_chain.push_back(path);
		bool used = plan.uses == "" || ResourceLoader::load(plan.uses.c_str()).is_valid();
		rlt_chain.pop_back();
		if (!used)
			return RES();
		if (plan.slow_free)
			return RES(memnew(RltSlowFreeRes));
		return RES(memnew(Resource));
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("rlt"); }
	bool handles_type(const String &p_type) const override { return p_type == "Resource"; }
};

RltFormat rlt_format;

// Runs p_body(i) on p_count threads started together; a run still going
// after half a minute is a deadlock, which ends the program with a failure
// rather than hang it.
void rlt_run_or_die(int p_count, const std::function<void(int)> &p_body) {
	std::atomic<bool> done(false);
	std::thread runner([&]() {
		varlo_test::run_together(p_count, p_body);
		done = true;
	});
	rlt_wait_for([&]() { return done.load(); }, 30000);
	if (!done) {
		fprintf(stderr, "deadlock: the loads did not return within 30 s\n");
		fflush(stderr);
		_exit(1);
	}
	runner.join();
}

class ResourceLoaderThreads : public ::testing::Test {
protected:
	ScratchProject project;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_rlt", false));
		static bool registered = false;
		if (!registered) {
			registered = true;
			ResourceLoader::add_resource_format_loader(&rlt_format);
			ObjectTypeDB::register_type<RltManyRes>();
		}
		rlt_plans.clear();
		rlt_loads = 0;
		rlt_let_go = false;
	}
	void TearDown() override {
		project.release();
		EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	}

	// Writes the file of p_path ("res://<name>") and plans its load.
	void plan(const std::string &p_path, const RltPlan &p_plan) {
		ScratchProject::write_file(project.root() + "/game/" + p_path.substr(6), "rlt\n");
		rlt_plans[p_path] = p_plan;
	}
};

// A release that has begun is final: a load of the path reads the file anew
// and takes the entry over, without a call into the resource going away.
// ThreadSanitizer saw such a call race the destructor.
TEST_F(ResourceLoaderThreads, ALoadTakingOverADyingEntryCallsNothingOfIt) {
	RltPlan slow_free;
	slow_free.slow_free = true;
	plan("res://slow_free.rlt", slow_free);
	const int rounds = 20;
	const int calls_before = rlt_calls_while_dying.load();

	RES current = ResourceLoader::load("res://slow_free.rlt");
	ASSERT_TRUE(current.is_valid());
	for (int round = 0; round < rounds; round++) {
		SCOPED_TRACE(round);
		const int begun = rlt_releases_begun.load();
		std::thread dropper([&]() { current.unref(); });
		rlt_wait_for([&]() { return rlt_releases_begun.load() != begun; }, 10000);
		RES fresh = ResourceLoader::load("res://slow_free.rlt");
		dropper.join();
		ASSERT_TRUE(fresh.is_valid());
		EXPECT_EQ(str(fresh->get_path()), "res://slow_free.rlt");
		EXPECT_EQ(ResourceCache::get("res://slow_free.rlt"), fresh);
		current = fresh;
	}
	EXPECT_EQ(rlt_calls_while_dying.load() - calls_before, 0);
	EXPECT_EQ(rlt_loads.load(), rounds + 1); // a dying resource is never handed out
	current.unref();
}

// Loads of one path at once read the file once and all get that resource,
// which has the path; none is reported.
TEST_F(ResourceLoaderThreads, ConcurrentLoadsOfOnePathGiveOneResource) {
	RltPlan meet;
	meet.meet = 2; // the first load waits for a second to come in beside it
	plan("res://one.rlt", meet);
	const int count = 4;
	std::vector<RES> got(count);
	OutputCapture cap;
	rlt_run_or_die(count, [&](int i) { got[i] = ResourceLoader::load("res://one.rlt"); });
	EXPECT_EQ(cap.errors(), RltStrings{});
	EXPECT_EQ(rlt_loads.load(), 1);
	ASSERT_TRUE(got[0].is_valid());
	for (int i = 0; i < count; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(got[i], got[0]);
	}
	EXPECT_EQ(str(got[0]->get_path()), "res://one.rlt");
}

// A load that fails leaves each waiter to try the file itself: each fails
// with the report and the line naming the file, as a load of its own would.
TEST_F(ResourceLoaderThreads, AFailedLoadLetsEveryWaiterTryAndReport) {
	RltPlan bad;
	bad.meet = 2;
	bad.refuse = true;
	plan("res://bad.rlt", bad);
	const int count = 3;
	std::vector<RES> got(count);
	OutputCapture cap;
	rlt_run_or_die(count, [&](int i) { got[i] = ResourceLoader::load("res://bad.rlt"); });
	for (int i = 0; i < count; i++)
		EXPECT_TRUE(got[i].is_null()) << i;
	EXPECT_EQ(rlt_loads.load(), count);
	EXPECT_EQ(cap.errors(), RltStrings(count, "Method/Function Failed, returning: RES()"));
	const std::string line = "cannot load 'res://bad.rlt': the file holds nothing this engine reads (damaged, cut short or of another kind)\n";
	const std::string text = cap.text();
	int lines = 0;
	for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
		lines++;
	EXPECT_EQ(lines, count);
}

// A load that fails after its resource took the path wakes its waiter with
// nothing: the waiter, come once the path was taken, never gets that
// resource, but tries the file itself and reports its own failure.
TEST_F(ResourceLoaderThreads, AWaiterNeverGetsTheNamedResourceOfALoadThatFails) {
	RltPlan bad;
	bad.named = true;
	bad.meet = 2; // holds the named resource until a second load enters the format
	bad.refuse = true;
	plan("res://named_bad.rlt", bad);
	RES got[2];
	OutputCapture cap;
	rlt_run_or_die(2, [&](int i) {
		if (i == 1)
			rlt_wait_for([]() { return ResourceCache::has("res://named_bad.rlt"); }, 10000);
		got[i] = ResourceLoader::load("res://named_bad.rlt");
	});
	EXPECT_TRUE(got[0].is_null());
	EXPECT_TRUE(got[1].is_null());
	EXPECT_EQ(rlt_loads.load(), 2);
	EXPECT_EQ(cap.errors(), RltStrings(2, "Method/Function Failed, returning: RES()"));
	const std::string line = "cannot load 'res://named_bad.rlt': the file holds nothing this engine reads (damaged, cut short or of another kind)\n";
	const std::string text = cap.text();
	int lines = 0;
	for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
		lines++;
	EXPECT_EQ(lines, 2);
}

// Threads that ask for a binary resource while another reads it, before
// and after its main resource has taken the path, wait for that load: each
// gets the one resource with every property read.
TEST_F(ResourceLoaderThreads, LoadsOfOneBinaryResourceAtOnceAllGetItWhole) {
	{
		Ref<RltManyRes> many = memnew(RltManyRes);
		for (int i = 0; i < RltManyRes::rlt_many_count; i++)
			many->set("n" + itos(i), i * 7);
		ASSERT_EQ(ResourceSaver::save("res://many.res", many), OK);
	}
	const int rounds = 10;
	const int count = 4;
	for (int round = 0; round < rounds; round++) {
		SCOPED_TRACE(round);
		std::vector<Ref<RltManyRes>> got(count);
		bool whole[count] = {};
		std::atomic<bool> first_done(false);
		rlt_run_or_die(count, [&](int i) {
			// The others come once the first load has named the resource,
			// or as it starts.
			while (i >= 2 && !ResourceCache::has("res://many.res") && !first_done.load())
				std::this_thread::yield();
			got[i] = ResourceLoader::load("res://many.res");
			if (i == 0)
				first_done = true;
			whole[i] = got[i].is_valid() && got[i]->complete();
		});
		ASSERT_TRUE(got[0].is_valid());
		EXPECT_EQ(str(got[0]->get_path()), "res://many.res");
		for (int i = 0; i < count; i++) {
			SCOPED_TRACE(i);
			EXPECT_EQ(got[i], got[0]);
			EXPECT_TRUE(whole[i]);
		}
	}
}

// An interactive load of a path that another thread is loading, and has
// named already, waits for that load too: the loader it gives is done, with
// the finished resource.
TEST_F(ResourceLoaderThreads, AnInteractiveLoadWaitsForAThreadsLoadOfThePath) {
	RltPlan held;
	held.named = true;
	held.hold = true;
	plan("res://inter.rlt", held);
	RES on_thread;
	std::thread loader([&]() { on_thread = ResourceLoader::load("res://inter.rlt"); });
	rlt_wait_for([]() { return ResourceCache::has("res://inter.rlt"); }, 10000);
	std::thread releaser([]() {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		rlt_let_go = true;
	});
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("res://inter.rlt");
	const bool let_go_before = rlt_let_go.load();
	releaser.join();
	loader.join();
	EXPECT_TRUE(let_go_before);
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(ril->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ril->get_resource(), on_thread);
	EXPECT_EQ(rlt_loads.load(), 1);
}

// While one load waits inside its format, a load of another path goes
// through: loads of different paths do not queue behind each other.
TEST_F(ResourceLoaderThreads, ALoadOfOnePathHoldsUpNoOther) {
	RltPlan hold;
	hold.hold = true;
	plan("res://held.rlt", hold);
	plan("res://quick.rlt", RltPlan());
	RES held;
	std::atomic<bool> held_done(false);
	std::thread slow([&]() {
		held = ResourceLoader::load("res://held.rlt");
		held_done = true;
	});
	rlt_wait_for([]() { return rlt_loads.load() >= 1; }, 10000);
	RES quick = ResourceLoader::load("res://quick.rlt");
	EXPECT_FALSE(held_done.load());
	rlt_let_go = true;
	slow.join();
	ASSERT_TRUE(quick.is_valid());
	ASSERT_TRUE(held.is_valid());
	EXPECT_EQ(str(quick->get_path()), "res://quick.rlt");
	EXPECT_EQ(str(held->get_path()), "res://held.rlt");
}

// The main thread waits for another thread's load of the path as any
// other does, when it serves no calls queued for it (the visual server's
// other thread models, where a load waits for no frame): one resource.
TEST_F(ResourceLoaderThreads, TheMainThreadWaitsForAThreadsLoadToo) {
	varlo_test::MainThreadScope main_thread(Thread::get_caller_ID());
	RltPlan hold;
	hold.hold = true;
	plan("res://shared.rlt", hold);
	RES on_thread;
	std::thread loader([&]() { on_thread = ResourceLoader::load("res://shared.rlt"); });
	rlt_wait_for([]() { return rlt_loads.load() >= 1; }, 10000);
	// Let go while this thread waits (or, were it not to wait, reads).
	std::thread releaser([]() {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		rlt_let_go = true;
	});
	RES on_main = ResourceLoader::load("res://shared.rlt");
	releaser.join();
	loader.join();
	ASSERT_TRUE(on_main.is_valid());
	EXPECT_EQ(on_main, on_thread);
	EXPECT_EQ(rlt_loads.load(), 1);
	EXPECT_EQ(str(on_main->get_path()), "res://shared.rlt");
}

// The main thread that serves the calls other threads queue for it waits
// for another thread's load of the path, serving that load's calls
// meanwhile: one resource, read once, and no hang.
TEST_F(ResourceLoaderThreads, TheServingMainThreadWaitsForAThreadsLoadServingItsCalls) {
	varlo_test::MainThreadScope main_thread(Thread::get_caller_ID());
	struct Server {
		static void serve(void *) {
			if (rlt_asked.exchange(false))
				rlt_served++;
		}
	};
	int owner = 0;
	ASSERT_TRUE(ServedWait::begin_serving(&Server::serve, &owner));
	rlt_asked = false;
	rlt_served = 0;
	RltPlan ask;
	ask.ask_server = true;
	plan("res://served.rlt", ask);
	RES on_thread;
	std::thread loader([&]() { on_thread = ResourceLoader::load("res://served.rlt"); });
	rlt_wait_for([]() { return rlt_loads.load() >= 1; }, 10000);
	RES on_main = ResourceLoader::load("res://served.rlt");
	loader.join();
	ServedWait::end_serving(&owner);
	ASSERT_TRUE(on_main.is_valid());
	EXPECT_EQ(on_main, on_thread);
	EXPECT_EQ(rlt_loads.load(), 1);
	EXPECT_EQ(rlt_served.load(), 1);
	EXPECT_EQ(str(on_main->get_path()), "res://served.rlt");
}

// A load inside a load never waits for a load of its own thread, nor for
// one that waits for it: sub-resources load as on one thread, and a circle
// of files fails as it does there instead of hanging both threads.
TEST_F(ResourceLoaderThreads, NestedLoadsNeverWaitForThemselves) {
	RltPlan a, self, x, y;
	a.uses = "res://b.rlt";
	self.uses = "res://self.rlt";
	x.uses = "res://y.rlt";
	x.meet = 2; // both outer loads are under way before either goes on
	y.uses = "res://x.rlt";
	y.meet = 2;
	plan("res://a.rlt", a);
	plan("res://b.rlt", RltPlan());
	plan("res://self.rlt", self);
	plan("res://x.rlt", x);
	plan("res://y.rlt", y);

	OutputCapture cap;
	RES got_a, got_self;
	rlt_run_or_die(1, [&](int) {
		got_a = ResourceLoader::load("res://a.rlt");
		got_self = ResourceLoader::load("res://self.rlt");
	});
	ASSERT_TRUE(got_a.is_valid());
	EXPECT_EQ(str(got_a->get_path()), "res://a.rlt");
	EXPECT_TRUE(got_self.is_null());

	rlt_loads = 0;
	RES got[2];
	rlt_run_or_die(2, [&](int i) { got[i] = ResourceLoader::load(i == 0 ? "res://x.rlt" : "res://y.rlt"); });
	EXPECT_TRUE(got[0].is_null());
	EXPECT_TRUE(got[1].is_null());
}

} // namespace
