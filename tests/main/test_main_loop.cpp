/*************************************************************************/
/*  test_main_loop.cpp                                                   */
/*************************************************************************/
// The frame loop run against a clock the test moves by hand. Slices of
// 1/64 s and elapsed times in whole slices (15,625 microseconds) keep every
// step count and step length exact.

#include "core/globals.h"
#include "core/os/main_loop.h"
#include "core/os/memory.h"
#include "main/main.h"
#include "main/performance.h"
#include "servers/fake_visual_server.h"
#include "servers/physics/fake_physics_server.h"
#include "servers/physics_2d/fake_physics_2d_server.h"
#include "support/child_run.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdarg.h>
#include <vector>

namespace {

const uint64_t loop_slice_usec = 15625; // 1/64 s

// Time passes only when the test or a sleep says so; printing still reaches
// the test platform so that captures keep working.
class ClockOS : public OS_Unix {
	OS *printer;

public:
	mutable uint64_t now = 0;
	mutable std::vector<uint32_t> sleeps;
	bool drawable = true;

	explicit ClockOS(OS *p_printer) :
			printer(p_printer) {}
	uint64_t get_ticks_usec() const override { return now; }
	void delay_usec(uint32_t p_usec) const override {
		sleeps.push_back(p_usec);
		now += p_usec;
	}
	bool can_draw() const override { return drawable; }
	void vprint(const char *p_format, va_list p_list, bool p_stderr) override { printer->vprint(p_format, p_list, p_stderr); }
	// Reports in the form the captures read, as the test platform's.
	bool is_stdout_terminal() const override { return true; }
};

// The OS singleton cannot be handed back once replaced, so the clock stays
// the platform from its first use on: each test that uses it runs in a fresh
// process of its own (expect_in_fresh_process), as the frame loop's clocks
// and counters cannot be set back either, and starts from the start-up's.
ClockOS *loop_clock() {
	static ClockOS *clock = new ClockOS(OS::get_singleton());
	return clock;
}

// A server whose picture changes when the test says so.
class ChangingVisualServer : public FakeVisualServer {
public:
	bool changed = false;
	bool has_changed() override {
		FakeVisualServer::has_changed();
		return changed;
	}
};

class CountingLoop : public MainLoop {
public:
	ClockOS *clock = nullptr;
	std::vector<float> fixed; // the step lengths handed to iteration
	std::vector<float> idles;
	int quit_at = -1; // iteration returns true on this call (0-based)
	uint64_t fixed_cost = 0; // microseconds each fixed step takes
	uint64_t idle_cost = 0;

	bool iteration(float p_time) override {
		clock->now += fixed_cost;
		fixed.push_back(p_time);
		return int(fixed.size()) - 1 == quit_at;
	}
	bool idle_quits = false; // idle returns true
	bool idle(float p_time) override {
		clock->now += idle_cost;
		idles.push_back(p_time);
		return idle_quits;
	}
};

// p_loop runs on p_clock at 64 fixed steps a second, unscaled and unpaced.
void loop_run_plain(ClockOS *p_clock, CountingLoop *p_loop) {
	p_loop->clock = p_clock;
	p_clock->set_main_loop(p_loop);
	p_clock->set_iterations_per_second(64);
	p_clock->set_time_scale(1);
	p_clock->set_target_fps(0);
	p_clock->set_frame_delay(0);
	p_clock->set_low_processor_usage_mode(false);
}

TEST(MainFrameLoop, FixedStepsPacingAndFrameRate) {
	varlo_test::expect_in_fresh_process([] {
		ClockOS *clock = loop_clock();
		Globals *globals = memnew(Globals);
		Performance *perf = memnew(Performance);
		CountingLoop loop;
		loop_run_plain(clock, &loop);

		struct Frame {
			uint64_t elapsed_usec; // since the start of the previous frame
			float time_scale;
			int quit_at;
			uint64_t fixed_cost, idle_cost;
			int fixed_steps; // calls of iteration
			float fixed_len; // the length each was given
			float idle_len;
			bool result;
		};
		const Frame frames[] = {
			// The first frame counts from the tick origin, capped at 8 slices;
			// strictly more than a slice must remain for a step to run.
			{ 1000000, 1, -1, 0, 0, 7, 0.015625f, 0.125f, false },
			// A second with one slice carried: 8 steps, the rest dropped.
			{ 1000000, 1, -1, 10, 250, 8, 0.015625f, 0.125f, false },
			{ 3 * loop_slice_usec, 1, -1, 0, 0, 3, 0.015625f, 0.046875f, false },
			// The time scale stretches the steps, not their number.
			{ 2 * loop_slice_usec, 2, -1, 0, 0, 2, 0.03125f, 0.0625f, false },
			// Quitting on the first step still runs the variable step once.
			{ 2 * loop_slice_usec, 1, 0, 0, 0, 1, 0.015625f, 0.03125f, true },
			// The steps the quit left unspent run next time.
			{ 0, 1, -1, 0, 0, 2, 0.015625f, 0.0f, false },
		};
		uint64_t frame_start = 0;
		int index = 0;
		for (const Frame &f : frames) {
			SCOPED_TRACE(index++);
			frame_start += f.elapsed_usec;
			clock->now = frame_start;
			clock->set_time_scale(f.time_scale);
			loop.quit_at = f.quit_at;
			loop.fixed_cost = f.fixed_cost;
			loop.idle_cost = f.idle_cost;
			loop.fixed.clear();
			loop.idles.clear();
			clock->sleeps.clear();

			EXPECT_EQ(Main::iteration(), f.result);
			EXPECT_EQ(loop.fixed, std::vector<float>(f.fixed_steps, f.fixed_len));
			EXPECT_EQ(loop.idles, std::vector<float>(1, f.idle_len));
			EXPECT_TRUE(clock->sleeps.empty());
			if (index == 2) {
				// Two frames made the first window longer than a second.
				EXPECT_EQ(clock->get_frames_per_second(), 2.0f);
				EXPECT_EQ(perf->get_monitor(Performance::TIME_FPS), 2.0f);
				EXPECT_EQ(perf->get_monitor(Performance::TIME_PROCESS), float(250 / 1000000.0));
				EXPECT_EQ(perf->get_monitor(Performance::TIME_FIXED_PROCESS), float(10 / 1000000.0));
			}
		}

		// Pacing: every sleep moves the clock, so each row follows the last.
		struct Pace {
			bool low_processor;
			uint32_t frame_delay_msec;
			int target_fps;
			uint64_t elapsed_usec;
			std::vector<uint32_t> sleeps;
		};
		const Pace paces[] = {
			{ true, 10, 0, 0, { 25000 } },
			{ false, 10, 0, 0, { 10000 } },
			// The target starts far behind: it is pulled up to one step back
			// rather than letting frames run back to back to catch up.
			{ false, 0, 64, 0, {} },
			{ false, 0, 64, 0, {} },
			{ false, 0, 64, 0, { 15625 } },
			{ false, 0, 64, 5000, { 10625 } },
			// After a stall the next frame is not early, and not a burst.
			{ false, 0, 64, 10000000, {} },
			{ false, 0, 64, 0, {} },
			{ false, 0, 64, 0, { 15625 } },
			// The largest rate reads back as 2^31, past the int range: a step
			// of no time, so no sleep.
			{ false, 0, INT32_MAX, 0, {} },
		};
		for (const Pace &p : paces) {
			SCOPED_TRACE(index++);
			clock->now += p.elapsed_usec;
			clock->set_low_processor_usage_mode(p.low_processor);
			clock->set_frame_delay(p.frame_delay_msec);
			clock->set_target_fps(p.target_fps);
			clock->sleeps.clear();
			Main::iteration();
			EXPECT_EQ(clock->sleeps, p.sleeps);
		}

		clock->set_low_processor_usage_mode(false);
		clock->set_frame_delay(0);
		clock->set_target_fps(0);
		clock->set_main_loop(nullptr);
		memdelete(perf);
		memdelete(globals);
	});
}

// A quit asked for in the variable step ends the program with that frame,
// also when the frame ran no fixed step (a frame rate above the fixed rate)
// or a fixed step that went on.
TEST(MainFrameLoop, QuitInTheVariableStepEndsThisFrame) {
	varlo_test::expect_in_fresh_process([] {
		ClockOS *clock = loop_clock();
		Globals *globals = memnew(Globals);
		CountingLoop loop;
		loop_run_plain(clock, &loop);

		// Whatever earlier frames left unspent is cut below one 1/64 s slice
		// here; at one fixed step a second the rows then know their counts.
		Main::iteration();
		clock->set_iterations_per_second(1);
		struct Row {
			uint64_t elapsed_usec;
			bool idle_quits;
			int fixed_steps;
			bool result;
		};
		const Row rows[] = {
			{ 100000, false, 0, false },
			{ 100000, true, 0, true },
			{ 2000000, true, 2, true },
			{ 1000000, false, 1, false },
		};
		for (const Row &row : rows) {
			SCOPED_TRACE(row.elapsed_usec);
			clock->now += row.elapsed_usec;
			loop.idle_quits = row.idle_quits;
			loop.fixed.clear();
			EXPECT_EQ(Main::iteration(), row.result);
			EXPECT_EQ((int)loop.fixed.size(), row.fixed_steps);
		}
		clock->set_iterations_per_second(64);
		clock->set_main_loop(nullptr);
		memdelete(globals);
	});
}

TEST(MainFrameLoop, DrawingRules) {
	varlo_test::expect_in_fresh_process([] {
		ClockOS *clock = loop_clock();
		Globals *globals = memnew(Globals);
		ChangingVisualServer *vs = memnew(ChangingVisualServer);
		CountingLoop loop;
		loop.clock = clock;
		clock->set_main_loop(&loop);
		clock->set_iterations_per_second(64);
		clock->set_time_scale(1);

		struct Row {
			bool can_draw, low_processor, changed, force;
			const char *calls; // the server's calls, blank-separated
			int drawn; // frames added to the OS's count
		};
		const Row rows[] = {
			{ true, false, false, false, "draw", 1 },
			{ true, true, false, false, "has_changed", 0 },
			{ true, true, true, false, "has_changed draw", 1 },
			{ true, true, false, true, "draw", 1 },
			// The request is spent by the frame that drew.
			{ true, true, false, false, "has_changed", 0 },
			// A frame that cannot draw keeps the request for the next one.
			{ false, false, false, true, "flush", 0 },
			{ true, true, false, false, "draw", 1 },
			{ true, true, false, false, "has_changed", 0 },
		};
		int index = 0;
		for (const Row &row : rows) {
			SCOPED_TRACE(index++);
			clock->drawable = row.can_draw;
			clock->set_low_processor_usage_mode(row.low_processor);
			vs->changed = row.changed;
			if (row.force)
				Main::force_redraw();
			size_t logged = vs->calls().size();
			uint64_t drawn = clock->get_frames_drawn();
			clock->sleeps.clear();
			clock->now += loop_slice_usec;

			Main::iteration();
			std::vector<FakeVisualServer::Call> calls = vs->calls();
			String names;
			for (size_t i = logged; i < calls.size(); i++)
				names += (names.empty() ? "" : " ") + calls[i].name;
			EXPECT_EQ(names, String(row.calls));
			EXPECT_EQ(clock->get_frames_drawn() - drawn, uint64_t(row.drawn));
			// Only a frame that draws whenever it can runs without the pause.
			const bool paused = row.low_processor || !row.can_draw;
			EXPECT_EQ(clock->sleeps, paused ? std::vector<uint32_t>{ 25000 } : std::vector<uint32_t>{});
		}

		clock->drawable = true;
		clock->set_low_processor_usage_mode(false);
		clock->set_main_loop(nullptr);
		memdelete(vs);
		memdelete(globals);
	});
}

// The 2D physics server's calls, and the main loop's fixed steps between
// them, in the order they came.
class LoopAroundPhysics : public CountingLoop {
public:
	FakePhysics2DServer *ps2d = nullptr;
	bool iteration(float p_time) override {
		ps2d->record("iteration");
		return CountingLoop::iteration(p_time);
	}
};

// One frame of two slices at p_time_scale, the loop quitting on its
// p_quit_at-th step: the calls p_log recorded, as words, a step's with its
// length.
std::string loop_physics_frame(ClockOS *p_clock, LoopAroundPhysics &p_loop, FakePhysics2DServer &p_log, float p_time_scale, int p_quit_at) {
	p_clock->set_time_scale(p_time_scale);
	p_loop.quit_at = p_quit_at;
	p_loop.fixed.clear();
	p_log.calls.clear();
	p_clock->now += 2 * loop_slice_usec;
	Main::iteration();
	std::string got;
	for (const FakePhysics2DServer::Call &call : p_log.calls) {
		got += (got.empty() ? "" : " ") + call.name;
		if (call.name == "step" || call.name == "3d.step")
			got += "(" + std::string(String(call.args[0]).utf8().get_data()) + ")";
	}
	return got;
}

// A frame of loop_physics_frame and the calls it records.
struct LoopPhysicsRow {
	float time_scale;
	int quit_at;
	const char *calls;
};

// Runs the step the last row's quit left and sets the clock back.
void loop_physics_finish(ClockOS *p_clock, Globals *p_globals) {
	Main::iteration();
	p_clock->set_time_scale(1);
	p_clock->set_main_loop(nullptr);
	memdelete(p_globals);
}

// p_loop runs on p_clock as loop_run_plain sets it, past a first frame of
// two slices: nothing is unspent at the start-up, so that frame runs one
// step and leaves one slice, and each frame of two slices after runs two.
void loop_physics_start(ClockOS *p_clock, LoopAroundPhysics &p_loop) {
	loop_run_plain(p_clock, &p_loop);
	p_clock->now += 2 * loop_slice_usec;
	Main::iteration();
}

TEST(MainFrameLoop, EachFixedStepFlushesThe2DPhysicsServerBeforeAndStepsItAfter) {
	varlo_test::expect_in_fresh_process([] {
		ClockOS *clock = loop_clock();
		Globals *globals = memnew(Globals);
		FakePhysics2DServer ps2d;
		LoopAroundPhysics loop;
		loop.ps2d = &ps2d;
		loop_physics_start(clock, loop);

		const LoopPhysicsRow rows[] = {
			{ 1, -1, "sync flush_queries iteration step(0.015625) sync flush_queries iteration step(0.015625)" },
			{ 2, -1, "sync flush_queries iteration step(0.03125) sync flush_queries iteration step(0.03125)" },
			// A step that ends the program is not simulated.
			{ 1, 0, "sync flush_queries iteration" },
		};
		for (const LoopPhysicsRow &row : rows) {
			SCOPED_TRACE(row.calls);
			EXPECT_EQ(row.calls, loop_physics_frame(clock, loop, ps2d, row.time_scale, row.quit_at));
		}
		loop_physics_finish(clock, globals);
	});
}

// A 3D server that writes its frame calls into the 2D server's record, so
// the one list holds both servers' order.
class FrameLogPhysicsServer : public FakePhysicsServer {
public:
	FakePhysics2DServer *log = nullptr;
	void sync() override {
		FakePhysicsServer::sync();
		log->record("3d.sync");
	}
	void flush_queries() override {
		FakePhysicsServer::flush_queries();
		log->record("3d.flush_queries");
	}
	void step(float p_step) override {
		FakePhysicsServer::step(p_step);
		log->record("3d.step", p_step);
	}
};

TEST(MainFrameLoop, EachFixedStepFlushesThe3DPhysicsServerFirstAndStepsItFirst) {
	varlo_test::expect_in_fresh_process([] {
		ClockOS *clock = loop_clock();
		Globals *globals = memnew(Globals);
		FakePhysics2DServer ps2d;
		FrameLogPhysicsServer ps;
		ps.log = &ps2d;
		LoopAroundPhysics loop;
		loop.ps2d = &ps2d;
		loop_physics_start(clock, loop);

		// clang-format off
		const LoopPhysicsRow rows[] = {
			{ 1, -1, "3d.sync 3d.flush_queries sync flush_queries iteration 3d.step(0.015625) step(0.015625) "
			         "3d.sync 3d.flush_queries sync flush_queries iteration 3d.step(0.015625) step(0.015625)" },
			{ 2, -1, "3d.sync 3d.flush_queries sync flush_queries iteration 3d.step(0.03125) step(0.03125) "
			         "3d.sync 3d.flush_queries sync flush_queries iteration 3d.step(0.03125) step(0.03125)" },
			// A step that ends the program is simulated by neither server.
			{ 1, 0, "3d.sync 3d.flush_queries sync flush_queries iteration" },
		};
		// clang-format on
		for (const LoopPhysicsRow &row : rows) {
			SCOPED_TRACE(row.calls);
			ps.calls.clear();
			EXPECT_EQ(row.calls, loop_physics_frame(clock, loop, ps2d, row.time_scale, row.quit_at));
			// Nothing else of the 3D server is called by the frame.
			std::string own;
			for (const FakePhysicsServer::Call &call : ps.calls)
				own += (own.empty() ? "" : " ") + call.name;
			EXPECT_EQ(own, row.quit_at < 0 ? "sync flush_queries step sync flush_queries step" : "sync flush_queries");
		}
		loop_physics_finish(clock, globals);
	});
}

TEST(MainFrameLoop, NoMainLoopEndsTheRun) {
	varlo_test::expect_in_fresh_process([] {
		ClockOS *clock = loop_clock();
		clock->set_main_loop(nullptr);
		clock->sleeps.clear();
		varlo_test::OutputCapture cap;
		EXPECT_TRUE(Main::iteration());
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !main_loop ' is true. returned: true" });
		EXPECT_TRUE(clock->sleeps.empty());
	});
}

TEST(MainFrameLoop, StepAndTargetArithmetic) {
	const float slice = 1.0f / 60;
	struct StepRow {
		uint64_t elapsed;
		double step;
	};
	const StepRow steps[] = {
		{ 0, 0.0 },
		{ 50000, 0.05 },
		{ 133333, 0.133333 },
		{ 1000000, 8 * slice },
		{ 0xffffffffffffull, 8 * slice },
	};
	for (const StepRow &r : steps)
		EXPECT_EQ(Main::frame_step(r.elapsed, slice), r.step) << r.elapsed;

	struct TargetRow {
		uint64_t target, now, step, result;
	};
	const TargetRow targets[] = {
		{ 100000, 100000, 33333, 100000 },
		{ 10, 100000, 33333, 66667 },
		{ 200000, 100000, 33333, 133333 },
		{ 133333, 100000, 33333, 133333 },
		// Near the tick origin the earliest target is the origin itself.
		{ 0, 1000, 33333, 0 },
		{ 90000, 1000, 33333, 34333 },
	};
	for (const TargetRow &r : targets)
		EXPECT_EQ(Main::clamp_target_ticks(r.target, r.now, r.step), r.result) << r.target << " " << r.now;
}

} // namespace
