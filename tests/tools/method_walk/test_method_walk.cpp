/*************************************************************************/
/*  test_method_walk.cpp                                                 */
/*************************************************************************/
// No script call can crash or hang the engine: every class that can be made
// and every singleton is walked (method_walk.h), each in a forked child of
// its own, two at a time, under the sanitizers. A child that dies (a crash,
// a sanitizer report), takes more than a second of processor time (or ten
// of wall time) in one call (ten, or thirty, in a frame), or asks the
// engine's allocator for more than 256 MB fails the walk, named by its step:
//
//   Label: crashed (signal 6) at step 1234: Label.set_text(1mb)
//
// The process first leaves the network (method_walk::refuse_network()): the
// children's connects, sends and look-ups are refused at once.
//
// The walk is the same for the same seed. VARLO_WALK_SEED (default 1),
// VARLO_WALK_ROUNDS (1), VARLO_WALK_SECONDS (the bound on the whole walk,
// 60), VARLO_WALK_JOBS (2) and VARLO_WALK_CLASS (a class or a
// comma-separated list of them, to walk only those) change it; the seed and
// the settings are printed. VARLO_WALK_TRACE=1 prints every step a child
// takes, and the processor time of those that take over a tenth of the
// bound; VARLO_WALK_ROW="Class: step; step" replays those steps alone in
// the rows' test.
//
// Each fault the walk found is mended, and the steps that found it are kept
// below (`regression_rows`) and replayed the same way. The probe class of
// this file checks that the walk names what it must.

#include "method_walk.h"

#include "support/instruments.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));
extern "C" void __sanitizer_symbolize_pc(void *p_pc, const char *p_format, char *r_out, size_t p_out_size) __attribute__((weak));

namespace {

using method_walk::Engine;
using method_walk::SeededChooser;
using method_walk::Target;
using method_walk::Walker;

const int64_t WALK_STEP_CPU_NS = 1000000000; // a hang: one second of processor time
const int64_t WALK_STEP_WALL_NS = 10000000000; // or ten of wall time (blocked)
// A frame draws everything the walk has set up, a megabyte of text in a
// label or a menu too, glyph by glyph as it must: seconds under the
// sanitizers, so a frame is a hang only after ten (thirty of wall time).
const int64_t WALK_FRAME_CPU_NS = 10000000000;
const int64_t WALK_FRAME_WALL_NS = 30000000000;
const size_t WALK_ALLOCATION_LIMIT = 256u * 1024 * 1024;

int64_t walk_clock_ns(clockid_t p_clock) {
	timespec ts;
	if (clock_gettime(p_clock, &ts) != 0)
		return 0;
	return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// What a child tells its parent, in memory both share: the step it is in
// and when it began it.
struct WalkSlot {
	std::atomic<uint64_t> serial; // steps begun
	std::atomic<int64_t> step_cpu_ns;
	std::atomic<int64_t> step_wall_ns;
	std::atomic<bool> step_is_frame;
	char step[1024];
	char fault[256]; // set by the child before it stops itself
};

WalkSlot *walk_current_slot = nullptr; // the child's own

void walk_set_text(char *p_into, size_t p_size, const std::string &p_text) {
	const size_t n = MIN(p_text.size(), p_size - 1);
	memcpy(p_into, p_text.data(), n);
	p_into[n] = 0;
}

// The static pool with a cap: a request over the limit is a fault of the
// step that made it, reported with its stack. Same layout as the installed
// pool, which it replaces in place (blocks stay good across the swap).
class WalkCappedPool : public MemoryPoolStaticMalloc {
	static void check(size_t p_bytes) {
		if (p_bytes <= WALK_ALLOCATION_LIMIT)
			return;
		char text[128];
		snprintf(text, sizeof(text), "asked the allocator for %zu bytes (over 256 MB)", p_bytes);
		if (walk_current_slot)
			walk_set_text(walk_current_slot->fault, sizeof(walk_current_slot->fault), text);
		fprintf(stderr, "method walk: %s\n", text);
		if (__sanitizer_print_stack_trace)
			__sanitizer_print_stack_trace();
		abort();
	}

public:
	void *alloc(size_t p_bytes, const char *p_description) override {
		check(p_bytes);
		return MemoryPoolStaticMalloc::alloc(p_bytes, p_description);
	}
	void *realloc(void *p_memory, size_t p_bytes) override {
		check(p_bytes);
		return MemoryPoolStaticMalloc::realloc(p_memory, p_bytes);
	}
};
static_assert(sizeof(WalkCappedPool) == sizeof(MemoryPoolStaticMalloc), "the capped pool replaces the pool in place");

void walk_cap_allocations() {
	MemoryPoolStaticMalloc *pool = static_cast<MemoryPoolStaticMalloc *>(MemoryPoolStatic::get_singleton());
	pool->~MemoryPoolStaticMalloc();
	::new ((void *)pool) WalkCappedPool;
}

// One walk to run in a child: body takes the steps, with the choices of a
// generator seeded with seed.
struct WalkJob {
	std::string name;
	uint64_t seed = 0;
	std::function<void(Walker &)> body;
};

// What went wrong in a job; empty when nothing did.
struct WalkFailure {
	std::string name;
	std::string what; // "crashed (signal 6)", "hung", "asked the allocator for..."
	std::string step;
	uint64_t step_number = 0;
	std::string output; // the end of what the child printed
};

struct WalkRun {
	std::vector<WalkFailure> failures;
	int jobs_run = 0;
	int jobs_started = 0;
	int jobs_total = 0;
	uint64_t steps = 0;
	double seconds = 0;
};

// The engine and the folder it writes in, made once per process: each
// child starts from this state.
Engine *walk_engine = nullptr;
varlo_test::TempDir *walk_folder = nullptr;
std::string walk_folder_before;

void walk_start_engine() {
	if (walk_engine)
		return;
	char cwd[4096];
	walk_folder_before = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
	// Before the engine's threads: the walk's connects are refused.
	method_walk::refuse_network();
	walk_folder = new varlo_test::TempDir("varlo_method_walk_");
	ASSERT_FALSE(walk_folder->path().empty());
	// "res://" and relative paths name this folder: what the walk saves
	// stays in it.
	ASSERT_EQ(chdir(walk_folder->path().c_str()), 0);
	walk_engine = new Engine;
	walk_engine->start();
}

void walk_stop_engine() {
	if (!walk_engine)
		return;
	walk_engine->stop();
	delete walk_engine;
	walk_engine = nullptr;
	if (chdir(walk_folder_before.c_str()) != 0)
		perror("chdir");
	delete walk_folder;
	walk_folder = nullptr;
}

std::string walk_read_tail(FILE *p_file, size_t p_max) {
	fflush(p_file);
	const long size = ftell(p_file);
	const long from = size > (long)p_max ? size - (long)p_max : 0;
	std::string text(size - from, '\0');
	if (fseek(p_file, from, SEEK_SET) != 0 || fread(&text[0], 1, text.size(), p_file) != text.size())
		return std::string();
	return text;
}

// A hung child is asked for its stack before it is killed (not safe in a
// signal handler in general; the child is stopped for good right after).
void walk_hang_handler(int) {
	fprintf(stderr, "method walk: the step hung here:\n");
	// The unwinder of the C library crosses the signal frame.
	void *pcs[48];
	const int count = backtrace(pcs, 48);
	for (int i = 2; i < count; i++) {
		char line[512] = "";
		if (__sanitizer_symbolize_pc)
			__sanitizer_symbolize_pc(pcs[i], "%p %F %L", line, sizeof(line));
		else
			snprintf(line, sizeof(line), "%p", pcs[i]);
		fprintf(stderr, "    #%d %s\n", i - 2, line);
	}
	fflush(stderr);
	_exit(3);
}

[[noreturn]] void walk_child(WalkSlot *p_slot, const WalkJob &p_job) {
	walk_current_slot = p_slot;
	signal(SIGUSR1, walk_hang_handler);
	walk_cap_allocations();
	varlo_test::OutputCapture quiet; // the engine's reports of bad arguments
	SeededChooser chooser(p_job.seed);
	Walker walker(*walk_engine, chooser);
	// VARLO_WALK_TRACE=1 prints every step: the steps that led to a failure.
	const bool trace = getenv("VARLO_WALK_TRACE") && *getenv("VARLO_WALK_TRACE") == '1';
	walker.on_step = [p_slot, &quiet, trace](const std::string &p_step) {
		quiet.take();
		if (trace) {
			// The processor time of the step before, where it nears the bound.
			const int64_t spent = p_slot->serial ? walk_clock_ns(CLOCK_PROCESS_CPUTIME_ID) - p_slot->step_cpu_ns : 0;
			if (spent > WALK_STEP_CPU_NS / 10)
				fprintf(stderr, "(the step took %lld ms of processor time)\n", (long long)(spent / 1000000));
			fprintf(stderr, "step %llu: %s\n", (unsigned long long)p_slot->serial + 1, p_step.c_str());
		}
		walk_set_text(p_slot->step, sizeof(p_slot->step), p_step);
		p_slot->step_is_frame = p_step.size() > 6 && p_step.compare(p_step.size() - 6, 6, ".frame") == 0;
		p_slot->step_cpu_ns = walk_clock_ns(CLOCK_PROCESS_CPUTIME_ID);
		p_slot->step_wall_ns = walk_clock_ns(CLOCK_MONOTONIC);
		p_slot->serial++;
	};
	p_job.body(walker);
	walker.end();
	p_slot->step[0] = 0;
	fflush(stdout);
	fflush(stderr);
	_exit(0);
}

// Runs the jobs in forked children, p_parallel at a time, until all have
// run or p_seconds have passed; what failed is named by its step.
WalkRun walk_run_jobs(const std::vector<WalkJob> &p_jobs, int p_parallel, double p_seconds) {
	WalkRun run;
	run.jobs_total = (int)p_jobs.size();
	p_parallel = MAX(1, p_parallel);
	WalkSlot *slots = (WalkSlot *)mmap(nullptr, sizeof(WalkSlot) * p_parallel, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	if (slots == MAP_FAILED) {
		ADD_FAILURE() << "no shared memory for the walk";
		return run;
	}
	struct Running {
		pid_t pid = 0;
		int job = -1;
		FILE *output = nullptr;
		bool hung = false;
		int64_t hung_at = 0; // when it was asked for its stack
	};
	std::vector<Running> running(p_parallel);
	const int64_t started = walk_clock_ns(CLOCK_MONOTONIC);
	size_t next = 0;
	int active = 0;
	while (true) {
		const bool in_time = (walk_clock_ns(CLOCK_MONOTONIC) - started) < (int64_t)(p_seconds * 1e9);
		for (int i = 0; i < p_parallel && in_time && next < p_jobs.size(); i++) {
			if (running[i].pid)
				continue;
			WalkSlot *slot = &slots[i];
			new (slot) WalkSlot();
			slot->serial = 0;
			slot->step[0] = slot->fault[0] = 0;
			Running &r = running[i];
			r.job = (int)next++;
			r.output = tmpfile();
			r.hung = false;
			fflush(stdout);
			fflush(stderr);
			r.pid = fork();
			if (r.pid == 0) {
				if (r.output) {
					dup2(fileno(r.output), 1);
					dup2(fileno(r.output), 2);
				}
				walk_child(slot, p_jobs[r.job]);
			}
			if (r.pid < 0) {
				ADD_FAILURE() << "cannot fork for " << p_jobs[r.job].name;
				r.pid = 0;
				continue;
			}
			active++;
			run.jobs_started++;
		}
		if (active == 0)
			break;
		usleep(10000);
		for (int i = 0; i < p_parallel; i++) {
			Running &r = running[i];
			if (!r.pid)
				continue;
			WalkSlot &slot = slots[i];
			int status = 0;
			const pid_t done = waitpid(r.pid, &status, WNOHANG);
			if (done == 0) {
				// Still running: a hang when its step has taken too long.
				clockid_t cpu_clock;
				const bool stepping = slot.step[0] != 0 && slot.serial > 0;
				const int64_t now = walk_clock_ns(CLOCK_MONOTONIC);
				if (r.hung && now - r.hung_at > 5000000000) {
					kill(r.pid, SIGKILL); // it did not answer
				} else if (stepping && !r.hung && clock_getcpuclockid(r.pid, &cpu_clock) == 0) {
					const int64_t cpu = walk_clock_ns(cpu_clock) - slot.step_cpu_ns;
					const int64_t wall = now - slot.step_wall_ns;
					const bool frame = slot.step_is_frame;
					if (cpu > (frame ? WALK_FRAME_CPU_NS : WALK_STEP_CPU_NS) || wall > (frame ? WALK_FRAME_WALL_NS : WALK_STEP_WALL_NS)) {
						r.hung = true;
						r.hung_at = now;
						kill(r.pid, SIGUSR1);
					}
				}
				continue;
			}
			active--;
			run.jobs_run++;
			run.steps += slot.serial;
			const bool clean = done == r.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
			if (!clean) {
				WalkFailure f;
				f.name = p_jobs[r.job].name;
				f.step = slot.step;
				f.step_number = slot.serial;
				if (r.hung)
					f.what = std::string("hung (over ") + (slot.step_is_frame ? "ten seconds of processor time, or thirty of wall time, in a frame)" : "a second of processor time, or ten of wall time, in one step)");
				else if (slot.fault[0])
					f.what = slot.fault;
				else if (WIFSIGNALED(status))
					f.what = "crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
				else
					f.what = "ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
				if (r.output)
					f.output = walk_read_tail(r.output, 40000);
				run.failures.push_back(f);
			} else if (r.output && getenv("VARLO_WALK_TRACE") && *getenv("VARLO_WALK_TRACE") == '1') {
				// A clean child's trace too: where its time went.
				fprintf(stderr, "%s", walk_read_tail(r.output, SIZE_MAX / 2).c_str());
			}
			if (r.output)
				fclose(r.output);
			r = Running();
		}
	}
	run.seconds = (walk_clock_ns(CLOCK_MONOTONIC) - started) / 1e9;
	munmap(slots, sizeof(WalkSlot) * p_parallel);
	return run;
}

std::string walk_failure_text(const WalkFailure &p_failure) {
	return p_failure.name + ": " + p_failure.what + " at step " + std::to_string(p_failure.step_number) + ": " + p_failure.step + "\n--- the child's last output:\n" + p_failure.output;
}

/* ---------------------------------------------------------------------- */
/*  The probe: what the walk must name                                    */
/* ---------------------------------------------------------------------- */

// Bound methods that fail in each of the ways the walk looks for.
class MethodWalkProbe : public Object {
	OBJ_TYPE(MethodWalkProbe, Object);

public:
	void crash() {
		volatile int *p = nullptr;
		*p = 1;
	}
	void spin() {
		volatile uint64_t n = 0;
		while (true)
			n++;
	}
	void allocate(int p_megabytes) {
		void *block = Memory::alloc_static((size_t)p_megabytes * 1024 * 1024, "");
		if (block)
			Memory::free_static(block);
	}
	void overflow(int p_value) {
		volatile int v = p_value;
		v = v + 1; // signed overflow for int_max
		(void)v;
	}

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("crash", &MethodWalkProbe::crash);
		ObjectTypeDB::bind_method("spin", &MethodWalkProbe::spin);
		ObjectTypeDB::bind_method("allocate", &MethodWalkProbe::allocate);
		ObjectTypeDB::bind_method("overflow", &MethodWalkProbe::overflow);
	}
};

// A row: a class and the steps that showed a fault, "; "-separated.
struct WalkRow {
	const char *type;
	const char *steps;
};

WalkJob walk_row_job(const WalkRow &p_row) {
	WalkJob job;
	job.name = std::string(p_row.type) + ": " + p_row.steps;
	const String type = p_row.type;
	const String steps = p_row.steps;
	job.body = [type, steps](Walker &p_walker) {
		Target target{ type, String() };
		List<Globals::Singleton> singletons;
		Globals::get_singleton()->get_singletons(&singletons);
		for (const List<Globals::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
			if (E->get().ptr && E->get().ptr->get_type() == type && !ObjectTypeDB::can_instance(type))
				target.singleton = E->get().name;
		}
		p_walker.begin(target);
		Vector<String> list = steps.split("; ");
		for (int i = 0; i < list.size(); i++)
			p_walker.step_text(list[i]);
		p_walker.step_text("frame");
		if (target.singleton.empty())
			p_walker.step_text("free");
		p_walker.step_text("frame");
	};
	return job;
}

class MethodWalkEnv : public ::testing::Test {
protected:
	static void SetUpTestSuite() { walk_start_engine(); }
	static void TearDownTestSuite() { walk_stop_engine(); }
};

typedef MethodWalkEnv MethodWalkProbeTest;

TEST_F(MethodWalkProbeTest, NamesTheStepOfACrashAHangAHugeAllocationAndUndefinedBehaviour) {
	ASSERT_NE(walk_engine, nullptr);
	ObjectTypeDB::register_type<MethodWalkProbe>();
	struct Case {
		WalkRow row;
		const char *what; // how the failure begins
		const char *step;
		bool needs_ubsan; // the fault shows only under UndefinedBehaviorSanitizer
	};
	const Case cases[] = {
		{ { "MethodWalkProbe", "allocate(1)" }, "", "", false },
		{ { "MethodWalkProbe", "crash()" }, "crashed (signal ", "MethodWalkProbe.crash()", false },
		{ { "MethodWalkProbe", "spin()" }, "hung", "MethodWalkProbe.spin()", false },
		{ { "MethodWalkProbe", "allocate(300)" }, "asked the allocator for 314572800 bytes (over 256 MB)", "MethodWalkProbe.allocate(300)", false },
		{ { "MethodWalkProbe", "overflow(int_max)" }, "ended with status 1", "MethodWalkProbe.overflow(int_max)", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.row.steps);
		if (c.needs_ubsan && !varlo_test::instrument_built(varlo_test::INSTRUMENT_UNDEFINED_BEHAVIOUR))
			continue;
		WalkRun run = walk_run_jobs({ walk_row_job(c.row) }, 1, 60);
		ASSERT_EQ(run.jobs_run, 1);
		if (!*c.what) {
			EXPECT_TRUE(run.failures.empty()) << (run.failures.empty() ? "" : walk_failure_text(run.failures[0]));
			continue;
		}
		ASSERT_EQ(run.failures.size(), 1u);
		EXPECT_EQ(run.failures[0].what.rfind(c.what, 0), 0u) << walk_failure_text(run.failures[0]);
		EXPECT_EQ(run.failures[0].step, c.step);
	}
	VARLO_SKIP_WITHOUT(varlo_test::INSTRUMENT_UNDEFINED_BEHAVIOUR, "the row of undefined behaviour");
}

int walk_env_int(const char *p_name, int p_default) {
	const char *v = getenv(p_name);
	return v && *v ? atoi(v) : p_default;
}

/* ---------------------------------------------------------------------- */
/*  Regression rows                                                       */
/* ---------------------------------------------------------------------- */

// The steps that found each mended fault, as the walk printed them (less
// the steps before that did not matter).
// clang-format off
const WalkRow regression_rows[] = {
	// Enumerations without a fixed underlying type held out-of-range ints.
	{ "Node", "set_pause_mode(1000000); get_pause_mode(); set_pause_mode(-1); duplicate()" },
	{ "Control", "set_default_cursor_shape(1000000); get_default_cursor_shape(); set_focus_mode(int_min)" },
	{ "FixedMaterial", "set_light_shader(1000000); get_light_shader(); set_depth_draw_mode(-1); get_depth_draw_mode()" },
	{ "ImageTexture", "set_storage(1000000); get_property_list()" },
	{ "SceneTree", "set_screen_stretch(1000000, 3, -1e30)" },
	{ "Tween", "set_tween_process_mode(3); set_active(true)" },
	{ "TouchScreenButton", "set_visibility_mode(3); get_visibility_mode()" },
	{ "Physics2DServerSW", "body_create(1000000, -1)" },
	// A window's tooltip timer and panel freed by a script (get_children).
	{ "Label", "free_child(0); free_child(0); frame; _cancel_tooltip(); free" },
	{ "Control", "free_child(1); _input_event(InputEvent(click)); frame; free" },
	// An atlas texture shown through itself.
	{ "AtlasTexture", "set_atlas(self); get_width(); draw_rect(null, Rect2(0,0,4,4), true)" },
	// A null translation among the server's.
	{ "TranslationServer", "add_translation(null); XL_MESSAGE(\"walk\")" },
	// The Marshalls singleton freed by a script's own count.
	{ "_Marshalls", "init_ref(); unreference(); variant_to_base64(1)" },
	// A script sending the death notification: a node frees its children.
	{ "Tree", "notification(1); set_theme(new:Theme); frame" },
	// Black bars of negative width.
	{ "VisualServer", "black_bars_set_margins(int_min, int_min, int_min, int_min); frame" },
	// A tessellation of INT_MAX stages.
	{ "Curve2D", "add_point(Vector2(1,2)); add_point(Vector2(0,0)); tesselate(int_max, 4.0)" },
	// The particles' timer freed by a script (get_children).
	{ "Particles", "free_child(0); set_emit_timeout(0.5); set_emitting(true); frame" },
	// A 3D sheet of INT_MAX x 3 cells.
	{ "Sprite3D", "set_hframes(int_max); set_vframes(3); set_frame(3); frame" },
	// The root of a tree freed by a script.
	{ "SceneTree", "get_root(); free_result; init(); get_root(); free" },
	// Controls laid out beyond the int range by a script's margins.
	{ "TextEdit", "set_area_as_parent_rect(int_min); frame" },
	{ "SpinBox", "set_area_as_parent_rect(int_min); frame" },
	{ "HBoxContainer", "add_child(new:Button); set_area_as_parent_rect(int_min); frame" },
	// A large texture drawn through itself.
	{ "LargeTexture", "add_piece(Vector2(1,2), self); has_alpha(); set_piece_texture(0, self); draw(null, Vector2(1,2))" },
	// A bound enumeration converted into a server's own.
	{ "Viewport", "set_render_target_update_mode(1e30); set_render_target_update_mode(-1); frame" },
	// The root of a tree not running freed by a script, then used.
	{ "SceneTree", "get_root(); free_result; set_screen_stretch(1, null, Vector2(1,2)); frame" },
	// A slider of INT_MAX ticks.
	{ "VSlider", "set_ticks(int_max); frame" },
	// A visibility notifier over millions of canvas cells.
	{ "VisibilityEnabler2D", "set_rect(Rect2(0,0,4,4)); set_scale(Vector2(1e30,1e30)); frame; set_pos(Vector2(1,2)); frame" },
	// A tile set whose last id is INT_MAX.
	{ "TileSet", "create_tile(int_max); get_last_unused_tile_id()" },
	// Enumerations a script sets to any int: stored, then read back.
	{ "SamplePlayer", "set_default_filter(int_max, 0.5, 0.5); get_default_filter_type(); set_default_reverb(-1, 0.5); get_default_reverb_room()" },
	{ "PhysicsServerSW", "body_create(0, true); body_set_axis_lock(result, int_max); body_get_axis_lock(result)" },
	// Tree columns of INT_MAX pixels summed in an int.
	{ "Tree", "set_columns(3); set_column_min_width(0, int_max); set_column_min_width(1, int_max); get_column_width(0); _input_event(InputEvent(click)); frame" },
	// Reals past the range of an int converted into one.
	{ "LargeTexture", "set_size(Vector2(1e30,1e30)); get_size()" },
	{ "Node2D", "make_input_local(InputEvent(click,int_max)); set_scale(Vector2(1e30,1e30)); make_input_local(InputEvent(click))" },
	{ "_Geometry", "make_atlas(Vector2Array(nan))" },
	{ "StyleBoxFlat", "draw(null, Rect2(nan)); draw(null, Rect2(0,0,-4,-4))" },
	{ "Area2D", "set_priority(int_max); get_priority(); set_priority(nan)" },
	{ "Viewport", "set_rect(Rect2(nan)); frame" },
	{ "ProximityGroup", "set_translation(Vector3(nan,inf,-inf)); frame; set_translation(Vector3(1,2,3)); frame" },
	{ "SceneTree", "set_screen_stretch(1, 1, Vector2(1e30,1e30)); frame" },
	{ "Font", "add_char(3, 0, Rect2(nan), Vector2(nan,inf), nan); _get_chars()" },
	{ "RichTextLabel", "set_meta_underline(true); add_text(\"walk\"); frame; get_cursor_shape(Vector2(1e30,1e30))" },
	{ "_OS", "set_video_mode(Vector2(1e30,1e30), true, false, 1); get_video_mode_size()" },
	// A stream read of 1e30 (INT_MAX) bytes, allocated whole before reading.
	{ "StreamPeerSSL", "get_data(1e30); get_partial_data(int_max)" },
};
// clang-format on

typedef MethodWalkEnv MethodWalkRows;

TEST_F(MethodWalkRows, EveryRowOfAMendedFaultRunsClean) {
	ASSERT_NE(walk_engine, nullptr);
	// VARLO_WALK_ROW="Class: step; step" replays that row alone instead.
	const char *one = getenv("VARLO_WALK_ROW");
	const std::string one_text = one ? one : "";
	const size_t colon = one_text.find(": ");
	const std::string one_type = colon == std::string::npos ? "" : one_text.substr(0, colon);
	const std::string one_steps = colon == std::string::npos ? "" : one_text.substr(colon + 2);
	std::vector<WalkJob> jobs;
	if (!one_type.empty())
		jobs.push_back(walk_row_job(WalkRow{ one_type.c_str(), one_steps.c_str() }));
	for (const WalkRow &row : regression_rows) {
		if (one_type.empty())
			jobs.push_back(walk_row_job(row));
	}
	WalkRun run = walk_run_jobs(jobs, walk_env_int("VARLO_WALK_JOBS", 2), 600);
	EXPECT_EQ(run.jobs_run, run.jobs_total);
	for (const WalkFailure &f : run.failures)
		ADD_FAILURE() << walk_failure_text(f);
}

/* ---------------------------------------------------------------------- */
/*  Enumeration arguments                                                 */
/* ---------------------------------------------------------------------- */

// A script passes any int where a bound method takes an enumeration. Every
// bound enumeration has a fixed underlying type (held at compile time by
// core/method_bind.h), so any int is a value of it; many setters store such
// a value as given, by design. What must never follow is a crash or
// undefined behaviour: each enumeration argument of each method of each
// target gets each of these numbers in turn, the others valid values, then
// the getter reads it back, and a frame draws what it set.
const char *const walk_enum_numbers[] = { "-1", "1000000", "int_min", "int_max" };

void walk_enum_arguments(Walker &p_walker, const Target &p_target) {
	p_walker.begin(p_target);
	const Vector<StringName> methods = p_walker.methods_of(p_target.type);
	for (int m = 0; m < methods.size(); m++) {
		MethodBind *bind = ObjectTypeDB::get_method(p_target.type, methods[m]);
		for (int arg = 0; arg < bind->get_argument_count(); arg++) {
			if (!bind->is_argument_enum(arg))
				continue;
			for (const char *number : walk_enum_numbers) {
				Vector<String> args;
				for (int i = 0; i < bind->get_argument_count(); i++)
					args.push_back(i == arg ? String(number) : p_walker.choose_value(bind->get_argument_type(i), bind->get_argument_class(i), true));
				if (!p_walker.self())
					p_walker.begin(p_target);
				p_walker.step_call(methods[m], args);
				p_walker.step_read_back(methods[m], args);
			}
		}
	}
	p_walker.step_text("frame");
	p_walker.end();
}

typedef MethodWalkEnv MethodWalkEnums;

TEST_F(MethodWalkEnums, NoEnumerationArgumentOutOfRangeCrashesOrIsUndefined) {
	ASSERT_NE(walk_engine, nullptr);
	std::vector<WalkJob> jobs;
	int probed = 0;
	for (const Target &t : method_walk::walk_targets()) {
		if (t.type == "MethodWalkProbe")
			continue;
		List<MethodInfo> infos;
		ObjectTypeDB::get_method_list(t.type, &infos);
		for (const List<MethodInfo>::Element *E = infos.front(); E; E = E->next()) {
			MethodBind *bind = ObjectTypeDB::get_method(t.type, E->get().name);
			for (int arg = 0; bind && arg < bind->get_argument_count(); arg++)
				probed += bind->is_argument_enum(arg);
		}
		WalkJob job;
		job.name = t.type.utf8().get_data();
		job.seed = method_walk::name_hash(job.name.c_str());
		job.body = [t](Walker &p_walker) { walk_enum_arguments(p_walker, t); };
		jobs.push_back(job);
	}
	// The scene's and the servers' classes take a few hundred.
	EXPECT_GT(probed, 200);
	WalkRun run = walk_run_jobs(jobs, walk_env_int("VARLO_WALK_JOBS", 2), 240);
	printf("method walk: %d enumeration arguments of %d targets, %llu steps in %.1f s\n", probed, run.jobs_total, (unsigned long long)run.steps, run.seconds);
	EXPECT_EQ(run.jobs_run, run.jobs_total);
	for (const WalkFailure &f : run.failures)
		ADD_FAILURE() << walk_failure_text(f);
}

// Where the method's own check refuses a number no enumerator names, the
// report is the fixed one and the call returns its neutral value: a sample
// through Object::call, as a script calls.
TEST_F(MethodWalkEnums, ASampleOfRangeChecksReportAsFixed) {
	ASSERT_NE(walk_engine, nullptr);
	struct Row {
		const char *type;
		const char *method;
		std::vector<Variant> args;
		Variant result;
		const char *line;
	};
	// clang-format off
	const Row rows[] = {
		{ "HTTPClient", "request", { -1, "/", DVector<String>(), "" }, (int)ERR_INVALID_PARAMETER, "ERROR: request: Index p_method out of size (METHOD_MAX)." },
		{ "HTTPClient", "request", { 8, "/", DVector<String>(), "" }, (int)ERR_INVALID_PARAMETER, "ERROR: request: Index p_method out of size (METHOD_MAX)." },
		{ "Environment", "set_background", { -1 }, Variant(), "ERROR: set_background: Index p_bg out of size (BG_MAX)." },
		{ "Environment", "is_fx_enabled", { INT_MAX }, false, "ERROR: is_fx_enabled: Index p_effect out of size (FX_MAX)." },
		{ "FixedMaterial", "set_blend_mode", { 5 }, Variant(), "ERROR: set_blend_mode: Index p_blend_mode out of size (5)." },
		{ "FixedMaterial", "get_parameter", { INT_MIN }, Variant(), "ERROR: get_parameter: Index p_parameter out of size (PARAM_MAX)." },
		{ "OmniLight", "get_parameter", { -1 }, 0.0, "ERROR: get_parameter: Index p_param out of size (PARAM_MAX)." },
		{ "SpatialSamplePlayer", "get_param", { 1000000 }, 0.0, "ERROR: get_param: Index p_param out of size (PARAM_MAX)." },
		{ "SamplePlayer", "set_default_filter", { -1, 0.5, 0.5, 0.5 }, Variant(), "ERROR: set_default_filter: Index p_filter out of size (FILTER_HIGH_SHELF + 1)." },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.type) + "." + row.method + " " + std::string(Variant(row.args[0]).operator String().utf8().get_data()));
		Object *o = ObjectTypeDB::instance(row.type);
		ASSERT_NE(o, nullptr);
		Variant held = Object::cast_to<Reference>(o) ? Variant(Ref<Reference>(Object::cast_to<Reference>(o))) : Variant(o);
		std::vector<const Variant *> ptrs;
		for (const Variant &a : row.args)
			ptrs.push_back(&a);
		Variant::CallError ce;
		varlo_test::OutputCapture cap;
		const Variant result = o->call(row.method, ptrs.data(), (int)ptrs.size(), ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(result, row.result);
		EXPECT_EQ(cap.report_lines(), std::vector<std::string>{ row.line });
		if (!Object::cast_to<Reference>(o))
			memdelete(o);
	}
}

/* ---------------------------------------------------------------------- */
/*  The walk                                                              */
/* ---------------------------------------------------------------------- */

typedef MethodWalkEnv MethodWalk;

TEST_F(MethodWalk, NoBoundMethodCrashesHangsOrAllocatesTooMuch) {
	ASSERT_NE(walk_engine, nullptr);
	const uint64_t seed = (uint64_t)walk_env_int("VARLO_WALK_SEED", 1);
	const int rounds = walk_env_int("VARLO_WALK_ROUNDS", 1);
	const int seconds = walk_env_int("VARLO_WALK_SECONDS", 60);
	const int parallel = walk_env_int("VARLO_WALK_JOBS", 2);
	const char *only = getenv("VARLO_WALK_CLASS");
	Vector<String> only_list;
	if (only && *only)
		only_list = String(only).split(",");

	std::vector<WalkJob> jobs;
	for (const Target &t : method_walk::walk_targets()) {
		if (!only_list.empty() && only_list.find(t.type) < 0 && only_list.find(t.singleton) < 0)
			continue;
		// The probe fails by design; it is registered when its own test ran
		// first in this process.
		if (t.type == "MethodWalkProbe")
			continue;
		WalkJob job;
		job.name = std::string(t.type.utf8().get_data()) + (t.singleton.empty() ? "" : std::string(" (") + t.singleton.utf8().get_data() + ")");
		job.seed = seed ^ method_walk::name_hash(t.type.utf8().get_data());
		job.body = [t, rounds](Walker &p_walker) { p_walker.walk(t, rounds); };
		jobs.push_back(job);
	}
	ASSERT_FALSE(jobs.empty()) << "nothing to walk";
	printf("method walk: seed %llu, %d rounds, %d targets, at most %d s on %d children at a time, %s\n",
			(unsigned long long)seed, rounds, (int)jobs.size(), seconds, parallel,
			method_walk::network_refused() ? "with no network" : "the networked classes left out (no network namespace)");
	WalkRun run = walk_run_jobs(jobs, parallel, seconds);
	printf("method walk: %d of %d targets walked in %.1f s, %llu steps\n", run.jobs_run, run.jobs_total, run.seconds, (unsigned long long)run.steps);
	if (run.jobs_started < run.jobs_total)
		printf("method walk: the time bound stopped the walk before %s\n", jobs[run.jobs_started].name.c_str());
	for (const WalkFailure &f : run.failures)
		ADD_FAILURE() << walk_failure_text(f) << "\nreplay: VARLO_WALK_SEED=" << seed << " VARLO_WALK_ROUNDS=" << rounds << " VARLO_WALK_CLASS=" << f.name.substr(0, f.name.find(' '));
}

} // namespace
