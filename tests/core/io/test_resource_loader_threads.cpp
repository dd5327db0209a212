/*************************************************************************/
/*  test_resource_loader_threads.cpp                                     */
/*************************************************************************/
#include "core/io/resource_loader.h"
#include "core/os/os.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

// What the format does for one file; set before a test starts its threads,
// only read while they run.
struct RltPlan {
	bool refuse = false; // gives no resource
	bool slow_free = false; // makes an RltSlowFreeRes
	std::string uses; // a resource it loads first, failing when that fails
	int meet = 0; // waits (half a second at most) until this many loads have entered the format
	bool hold = false; // waits until rlt_let_go (ten seconds at most)
};

std::map<std::string, RltPlan> rlt_plans; // by "res://" path
std::atomic<int> rlt_loads(0); // calls of the format's load
std::atomic<bool> rlt_let_go(false);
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
		rlt_loads++;
		if (std::find(rlt_chain.begin(), rlt_chain.end(), path) != rlt_chain.end())
			return RES();
		auto planned = rlt_plans.find(path);
		const RltPlan plan = planned != rlt_plans.end() ? planned->second : RltPlan();
		if (plan.meet > 0)
			rlt_wait_for([&]() { return rlt_loads.load() >= plan.meet; }, 500);
		if (plan.hold)
			rlt_wait_for([]() { return rlt_let_go.load(); }, 10000);
		if (plan.refuse)
			return RES();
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

class ResourceLoaderThreads : public ::testing::Test {
protected:
	ScratchProject project;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_rlt", false));
		static bool registered = false;
		if (!registered) {
			registered = true;
			ResourceLoader::add_resource_format_loader(&rlt_format);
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

} // namespace
