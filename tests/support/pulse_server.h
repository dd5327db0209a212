/*************************************************************************/
/*  pulse_server.h                                                       */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_PULSE_SERVER_H
#define VARLO_TESTS_SUPPORT_PULSE_SERVER_H

// A PulseAudio daemon of a test's own: private runtime folder and socket in
// a scratch directory, one null sink "varlo_null" at 44100 Hz, 16-bit
// stereo, and a parec recording of that sink's monitor, so that what a
// program played can be read back sample for sample. The sink takes no
// rewinds: a sink that rewinds plays again what a late client sent (the
// monitor then records a stretch twice, or out of order) and a recording
// must hold each block once, in the order it was played. Clients reach it
// through the PULSE_SERVER and PULSE_COOKIE values of environment().

#include <sys/types.h>

#include <string>
#include <vector>

namespace varlo_test {

class PulseServer {
	std::string dir;
	pid_t daemon = 0;
	pid_t recorder = 0;
	// The daemon's own process (daemon is the time limit in front of it)
	// while set_stopped has stopped it.
	pid_t stopped = 0;

public:
	// Starts the daemon in p_dir and waits until it serves; empty on
	// success, else what is missing (with the daemon's log).
	std::string start(const std::string &p_dir);
	// Records the sink's monitor into recording(); empty on success.
	std::string start_recorder();
	void stop_recorder();
	// Stops the recorder once it has recorded another half second by the
	// sound server's clock (what a program that just ended left in its
	// stream has played by then), however slow the machine is; gives up
	// after 30 s.
	void stop_recorder_after_drain();
	// Ends the daemon (and the recorder), resuming it first when stopped.
	void stop();
	// Stops the daemon's process (SIGSTOP) or lets it go on (SIGCONT): a
	// stopped daemon still has its socket, so clients connect and send, but
	// it answers nothing and takes no more frames. False when it is not
	// running.
	bool set_stopped(bool p_stopped);
	// pactl with p_args against this daemon, its output.
	std::string pactl(const std::string &p_args) const;
	// "PULSE_SERVER=..." and "PULSE_COOKIE=..." for a child's environment.
	std::vector<std::string> environment() const;
	// The recorded interleaved 16-bit stereo samples so far.
	std::vector<int16_t> recording() const;

	~PulseServer() { stop(); }
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_PULSE_SERVER_H
