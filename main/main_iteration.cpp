/*************************************************************************/
/*  main_iteration.cpp                                                   */
/*************************************************************************/
// One frame of the engine. Fixed steps catch up with the elapsed time (but
// never more than MAX_FIXED_STEPS_PER_FRAME of it, so a stall cannot snowball
// into ever longer frames); one variable step, drawing and pacing follow.
// Each fixed step hands the physics servers (3D, then 2D) the previous
// step's results (sync, flush_queries) before the main loop's step and
// steps them after. The positional sound servers update after the
// variable step (3D, then 2D); the audio server refreshes its main-thread
// streams after drawing.

#include "main/main.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/script_language.h"
#include "main/performance.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/spatial_sound_2d_server.h"
#include "servers/spatial_sound_server.h"
#include "servers/visual_server.h"

uint64_t Main::last_ticks = 0;
uint64_t Main::target_ticks = 0;
float Main::time_accum = 0;
uint32_t Main::frames = 0;
uint32_t Main::frame = 0;
bool Main::force_redraw_requested = false;

// The longest steps of the current one-second window, in microseconds.
static uint64_t main_fixed_process_max = 0;
static uint64_t main_idle_process_max = 0;

static const uint32_t MAIN_FPS_WINDOW_USEC = 1000000;
// The sleep of a frame that draws only on change (or cannot draw at all).
static const uint32_t MAIN_LOW_PROCESSOR_SLEEP_USEC = 25000;

double Main::frame_step(uint64_t p_ticks_elapsed, float p_frame_slice) {
	double step = p_ticks_elapsed / 1000000.0;
	if (step > MAX_FIXED_STEPS_PER_FRAME * p_frame_slice)
		step = MAX_FIXED_STEPS_PER_FRAME * p_frame_slice;
	return step;
}

uint64_t Main::clamp_target_ticks(uint64_t p_target, uint64_t p_now, uint64_t p_time_step) {
	// Near the tick origin there is no tick one step back to fall behind to.
	uint64_t earliest = p_now > p_time_step ? p_now - p_time_step : 0;
	if (p_target < earliest)
		return earliest;
	if (p_target > p_now + p_time_step)
		return p_now + p_time_step;
	return p_target;
}

static void _main_flush_messages() {
	if (MessageQueue::get_singleton())
		MessageQueue::get_singleton()->flush();
	// Whatever main loop runs: the deletions other threads handed here (the
	// deletion rule, core/object.h).
	ObjectDB::flush_handed_deletions();
}

bool Main::iteration() {
	OS *os = OS::get_singleton();
	MainLoop *main_loop = os->get_main_loop();
	// Nothing to run: the run loop ends rather than spinning.
	ERR_FAIL_COND_V(!main_loop, true);

	uint64_t ticks = os->get_ticks_usec();
	uint64_t ticks_elapsed = ticks - last_ticks;
	float frame_slice = 1.0 / os->get_iterations_per_second();

	frame += ticks_elapsed;
	last_ticks = ticks;

	double step = frame_step(ticks_elapsed, frame_slice);
	time_accum += step;
	float time_scale = os->get_time_scale();
	bool exit = false;

	PhysicsServer *ps = PhysicsServer::get_singleton();
	Physics2DServer *ps2d = Physics2DServer::get_singleton();
	while (time_accum > frame_slice) {
		uint64_t fixed_begin = os->get_ticks_usec();
		// The callbacks of the last step run here, on this thread, before
		// the scene's fixed step reads the bodies.
		if (ps) {
			ps->sync();
			ps->flush_queries();
		}
		if (ps2d) {
			ps2d->sync();
			ps2d->flush_queries();
		}
		if (main_loop->iteration(frame_slice * time_scale)) {
			exit = true;
			break;
		}
		_main_flush_messages();
		// A time scale of 0 gives a step of 0, which the servers refuse.
		if (ps)
			ps->step(frame_slice * time_scale);
		if (ps2d)
			ps2d->step(frame_slice * time_scale);
		// Unscaled: the time scale changes step lengths, not their number.
		time_accum -= frame_slice;
		_main_flush_messages();
		uint64_t fixed_time = os->get_ticks_usec() - fixed_begin;
		if (fixed_time > main_fixed_process_max)
			main_fixed_process_max = fixed_time;
	}

	uint64_t idle_begin = os->get_ticks_usec();
	// A quit asked for in the variable step (or in the input before it)
	// ends the program with this frame: waiting for the next fixed step
	// would run the game on for up to a whole step after it asked to stop.
	if (main_loop->idle(step * time_scale))
		exit = true;
	_main_flush_messages();

	if (SpatialSoundServer::get_singleton())
		SpatialSoundServer::get_singleton()->update(step * time_scale);
	if (SpatialSound2DServer::get_singleton())
		SpatialSound2DServer::get_singleton()->update(step * time_scale);

	VisualServer *vs = VisualServer::get_singleton();
	if (vs) {
		if (!os->can_draw()) {
			vs->flush();
		} else if (!force_redraw_requested && os->is_in_low_processor_usage_mode()) {
			if (vs->has_changed()) {
				vs->draw();
				os->frames_drawn++;
			}
		} else {
			vs->draw();
			os->frames_drawn++;
			force_redraw_requested = false;
		}
	}

	if (AudioServer::get_singleton())
		AudioServer::get_singleton()->update();

	for (int i = 0; i < ScriptServer::get_language_count(); i++)
		ScriptServer::get_language(i)->frame();

	uint64_t idle_time = os->get_ticks_usec() - idle_begin;
	if (idle_time > main_idle_process_max)
		main_idle_process_max = idle_time;

	if (ScriptDebugger::get_singleton())
		ScriptDebugger::get_singleton()->idle_poll();

	frames++;
	if (frame > MAIN_FPS_WINDOW_USEC) {
		if (bool(_GLOBAL_DEF("debug/print_fps", os->is_stdout_verbose())))
			print_line("FPS: " + itos(frames));
		os->_fps = frames;
		if (Performance::get_singleton()) {
			Performance::get_singleton()->set_process_time(main_idle_process_max / 1000000.0);
			Performance::get_singleton()->set_fixed_process_time(main_fixed_process_max / 1000000.0);
		}
		main_idle_process_max = 0;
		main_fixed_process_max = 0;
		// Counts of reports that stopped repeating show within a second.
		_err_flush_repeats(os->get_ticks_usec(), false);
		_GLOBAL_DEF("debug/print_metrics", false);
		frame %= MAIN_FPS_WINDOW_USEC;
		frames = 0;
	}

	if (os->is_in_low_processor_usage_mode() || !os->can_draw()) {
		os->delay_usec(MAIN_LOW_PROCESSOR_SLEEP_USEC);
	} else if (os->get_frame_delay() != 0) {
		os->delay_usec(os->get_frame_delay() * 1000);
	}

	// The OS keeps an int and gives it as a float: the largest ints round up
	// to 2^31 there, which no int holds; any rate that high paces nothing.
	const float fps = os->get_target_fps();
	int target_fps = fps < 2147483648.0f ? int(fps) : INT32_MAX;
	if (target_fps > 0) {
		uint64_t time_step = 1000000 / target_fps;
		target_ticks += time_step;
		uint64_t now = os->get_ticks_usec();
		if (now < target_ticks)
			os->delay_usec(uint32_t(target_ticks - now));
		target_ticks = clamp_target_ticks(target_ticks, os->get_ticks_usec(), time_step);
	}

	return exit;
}

void Main::force_redraw() {
	force_redraw_requested = true;
}
