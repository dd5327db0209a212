/*************************************************************************/
/*  test_kl_script_loader_threads.cpp                                    */
/*************************************************************************/
// Tests for script files loaded on several threads at once: a script whose
// compile takes milliseconds reaches every thread compiled, and two scripts
// that preload each other load on two threads as they do on one.

#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_resource.h"
#include "modules/rivoduda/register_types.h"

#include "core/io/resource_loader.h"
#include "core/path_remap.h"
#include "core/translation.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using varlo_test::ScratchProject;

namespace {

using varlo_test::str;

// Source text of p_functions small functions after p_head, which the
// parser and the compiler take some milliseconds over.
std::string kl_slt_source(const std::string &p_head, int p_functions) {
	std::string text = p_head;
	for (int i = 0; i < p_functions; i++)
		text += "func f" + std::to_string(i) + "(a):\n\treturn a + " + std::to_string(i) + "\n";
	return text;
}

// Waits until p_done answers true or p_ms milliseconds have passed.
template <class F>
void kl_slt_wait_for(F p_done, int p_ms) {
	auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_ms);
	while (!p_done() && std::chrono::steady_clock::now() < until)
		std::this_thread::yield();
}

// Runs p_body(i) on p_count threads started together; a run still going
// after half a minute is a deadlock, which ends the program with a failure
// rather than hang it.
void kl_slt_run_or_die(int p_count, const std::function<void(int)> &p_body) {
	std::atomic<bool> done(false);
	std::thread runner([&]() {
		varlo_test::run_together(p_count, p_body);
		done = true;
	});
	auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (!done.load() && std::chrono::steady_clock::now() < until)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	if (!done) {
		fprintf(stderr, "deadlock: the loads did not return within 30 s\n");
		fflush(stderr);
		_exit(1);
	}
	runner.join();
}

// Instances are made one at a time: only the load is under test here.
std::mutex kl_slt_new_lock;

// Whether p_script is compiled and makes an instance, on the calling thread.
bool kl_slt_instances(Ref<RIVoduda> p_script) {
	if (p_script.is_null() || !p_script->is_valid() || !p_script->can_instance())
		return false;
	std::lock_guard<std::mutex> hold(kl_slt_new_lock);
	Variant::CallError ce;
	Variant made = p_script->call("new", nullptr, 0, ce);
	return ce.error == Variant::CallError::CALL_OK && made.get_type() == Variant::OBJECT && (Object *)made != nullptr;
}

// Compiles p_script from an empty text, which lets go of what its constants
// held: two scripts that preload each other hold each other until then.
void kl_slt_let_go(Ref<RIVoduda> p_script) {
	if (p_script.is_null())
		return;
	p_script->set_source_code("");
	p_script->reload();
}

// A project whose "res://" is a scratch folder, with the module installed.
class KLScriptLoaderThreads : public ::testing::Test {
protected:
	ScratchProject project;
	TranslationServer *ts = nullptr;
	PathRemap *remap = nullptr;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_klslt", false));
		ts = memnew(TranslationServer);
		remap = memnew(PathRemap);
		register_rivoduda_types();
		RIVodudaLanguage::get_singleton()->init();
	}
	void TearDown() override {
		EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
		unregister_rivoduda_types();
		memdelete(remap);
		memdelete(ts);
		project.release();
	}

	void write(const std::string &p_name, const std::string &p_text) { ScratchProject::write_file(project.root() + "/game/" + p_name, p_text); }
};

} // namespace

// Threads that ask for a script while another compiles it, before and after
// it has taken its path, wait for that load: each gets the one script,
// compiled, and can make an instance of it at once.
TEST_F(KLScriptLoaderThreads, LoadsOfOneScriptAtOnceAllGetItCompiled) {
	write("big.kl", kl_slt_source("", 1200));
	const int rounds = 10;
	const int count = 4;
	for (int round = 0; round < rounds; round++) {
		SCOPED_TRACE(round);
		std::vector<Ref<RIVoduda>> got(count);
		bool instanced[count] = {};
		std::atomic<bool> first_done(false);
		kl_slt_run_or_die(count, [&](int i) {
			// The others come once the first load has named the script, or
			// as it starts.
			if (i >= 2)
				kl_slt_wait_for([&]() { return ResourceCache::has("res://big.kl") || first_done.load(); }, 10000);
			got[i] = ResourceLoader::load("res://big.kl");
			if (i == 0)
				first_done = true;
			instanced[i] = kl_slt_instances(got[i]);
		});
		ASSERT_TRUE(got[0].is_valid());
		EXPECT_EQ(str(got[0]->get_path()), "res://big.kl");
		for (int i = 0; i < count; i++) {
			SCOPED_TRACE(i);
			EXPECT_EQ(got[i], got[0]);
			EXPECT_TRUE(instanced[i]);
		}
	}
}

// Two scripts that preload each other, loaded on two threads at once. The
// load of a.kl comes while b.kl compiles, and its preload of b.kl waits for
// that load, which then preloads a.kl: waiting for it would close a circle,
// so it takes the unfinished a.kl, as the inner load on one thread does, and
// returns only once a.kl is compiled too. Both threads get both scripts
// compiled, each constant naming the one script of its path, as one thread
// loading either gets them.
TEST_F(KLScriptLoaderThreads, ScriptsPreloadingEachOtherLoadOnTwoThreadsAsOnOne) {
	write("a.kl", "const OTHER = preload(\"res://b.kl\")\n" + kl_slt_source("", 100));
	write("b.kl", kl_slt_source("", 1200) + "const OTHER = preload(\"res://a.kl\")\n");
	const char *paths[] = { "res://a.kl", "res://b.kl" };

	for (int first = 0; first < 2; first++) {
		SCOPED_TRACE(paths[first]);
		Ref<RIVoduda> s = ResourceLoader::load(paths[first]);
		ASSERT_TRUE(s.is_valid());
		Ref<RIVoduda> other = s->get("OTHER");
		EXPECT_TRUE(kl_slt_instances(s));
		EXPECT_TRUE(kl_slt_instances(other));
		EXPECT_EQ(Ref<RIVoduda>(other->get("OTHER")), s);
		kl_slt_let_go(s);
		kl_slt_let_go(other);
	}

	const int rounds = 10;
	for (int round = 0; round < rounds; round++) {
		SCOPED_TRACE(round);
		Ref<RIVoduda> got[2], other[2];
		bool instanced[2][2] = {};
		std::atomic<bool> b_done(false);
		kl_slt_run_or_die(2, [&](int i) {
			if (i == 0)
				kl_slt_wait_for([&]() { return ResourceCache::has(paths[1]) || b_done.load(); }, 10000);
			got[i] = ResourceLoader::load(paths[i]);
			if (i == 1)
				b_done = true;
			if (got[i].is_valid())
				other[i] = got[i]->get("OTHER");
			instanced[i][0] = kl_slt_instances(got[i]);
			instanced[i][1] = kl_slt_instances(other[i]);
		});
		for (int i = 0; i < 2; i++) {
			SCOPED_TRACE(paths[i]);
			ASSERT_TRUE(got[i].is_valid());
			EXPECT_EQ(str(got[i]->get_path()), paths[i]);
			EXPECT_EQ(other[i], got[1 - i]);
			EXPECT_TRUE(instanced[i][0]);
			EXPECT_TRUE(instanced[i][1]);
		}
		for (int i = 0; i < 2; i++) {
			kl_slt_let_go(got[i]);
			kl_slt_let_go(other[i]);
		}
	}
}
