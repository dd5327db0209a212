/*************************************************************************/
/*  audio_driver_output_thread.h                                         */
/*************************************************************************/
#ifndef VARLO_SERVERS_AUDIO_AUDIO_DRIVER_OUTPUT_THREAD_H
#define VARLO_SERVERS_AUDIO_AUDIO_DRIVER_OUTPUT_THREAD_H

// What the stereo 16-bit drivers share once their device is open: the output
// thread, the recursive lock the mixer state is guarded by, and the period
// buffers. A driver opens its device in init, sets mix_rate and buffer_size,
// and hands the device to start_output; its thread then pulls one period from
// the mixer (silence until start), narrows it to 16 bits, has the device write
// it, and closes the device as its last act.
//
// finish returns within about a second whatever the device does. A device's
// write waits for room in turns of a bounded length and looks at the exit
// flag between them, so the thread normally ends within one turn. A sound
// library can still block inside a call of its own that nothing bounds (ALSA's
// file plugin writing into a pipe nobody reads, a plugin closing its stream on
// a server that stopped). So everything the thread uses inside the device
// (the device, the buffers, its flags) lives in a session apart from the
// driver: when the thread is still inside the device FINISH_WAIT_USEC after
// finish asked it to stop, finish leaves the session to it, reports it, and
// returns. From then on the thread touches nothing but its session: once the
// library lets it go, it closes the device and ends, and a later finish (of
// any driver) joins it and frees the session. Until then the session stays on
// a list of left sessions, reachable, so a process that exits meanwhile does
// not report it as a leak.
//
// The lock outlives finish, to free_lock or the driver's destruction: a
// thread that took it before finish may still release it after, and one
// that asks for it then gets it at once (there is no thread to wait for).
// Freed by finish, it would go under a thread that is just taking it.

#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "servers/audio/audio_driver_sw.h"

#include <atomic>
#include <stddef.h>

class AudioDriverOutputThread : public AudioDriverSW {
public:
	// A driver's open device, as the output thread uses it. Its calls touch
	// nothing of the driver (which may be gone by the time a call the library
	// held returns) and print nothing (the thread says what failed, while the
	// driver is still there to say it for).
	class Device {
	public:
		enum WriteResult {
			WRITE_DONE,
			WRITE_STOPPED, // p_exit was seen set
			WRITE_FAILED
		};

		// The line printed when a write failed, with the library's error text
		// for its "%s".
		const char *const failure_format;

		// Writes p_frames interleaved stereo frames of p_samples, waiting for
		// room in turns of a bounded length and looking at p_exit between
		// them. On WRITE_FAILED r_error gets the library's error text (static).
		virtual WriteResult write(const int16_t *p_samples, size_t p_frames, const std::atomic<bool> &p_exit, const char *&r_error) = 0;
		// Releases the device; nothing once released.
		virtual void close() = 0;

		explicit Device(const char *p_failure_format) :
				failure_format(p_failure_format) {}
		// Subclasses close in their own destructor.
		virtual ~Device() {}
	};

private:
	// Everything the output thread uses while inside its device
	// (audio_driver_output_thread.cpp).
	struct Session;

	// The running thread's session; null until start_output and after
	// finish.
	Session *session;
	// The lock the mixer state is guarded by; null until the first start.
	std::atomic<Mutex *> mutex;

	// Sessions finish left to their threads, newest first; touched only by
	// start_output and finish, which the platform calls on one thread.
	static Session *left_sessions;

	// How long finish waits for the thread to leave its device before it
	// leaves the session to it, and how often it looks meanwhile.
	static const uint64_t FINISH_WAIT_USEC = 1000000;
	static const uint32_t FINISH_POLL_USEC = 1000;

	// The output loop, one period per turn; p_udata is the session.
	static void thread_func(void *p_udata);
	// Joins and frees the left sessions whose thread has ended.
	static void reap_left_sessions();
	static void free_session(Session *p_session);

protected:
	// Frames per second, as the device runs.
	unsigned int mix_rate;
	OutputFormat output_format;
	// Frames per period.
	size_t buffer_size;
	int channels;

	// Flags the thread polls once per period (active) or sets as its last
	// act (thread_exited, not set by a thread finish left to itself).
	std::atomic<bool> active;
	std::atomic<bool> thread_exited;

	// Back to the state before init: stereo at 44100 Hz.
	void reset_output();
	// Allocates the period buffers and starts the thread on p_device, which
	// it owns from then on. When the thread cannot start, closes the device
	// too (nobody else would: finish keys on the thread) and returns
	// ERR_CANT_CREATE.
	Error start_output(Device *p_device);

public:
	virtual void start() override;
	virtual int get_mix_rate() const override;
	virtual OutputFormat get_output_format() const override;
	// Do nothing until the first init that opened its device.
	virtual void lock() override;
	virtual void unlock() override;
	// Nothing when init did not start a thread. A driver's destructor calls
	// it.
	virtual void finish() override;
	// Frees the lock (a later init makes another): for a platform's
	// teardown, once nothing uses the driver and before the memory pools
	// go, which is before the driver itself goes.
	void free_lock();

	AudioDriverOutputThread();
	virtual ~AudioDriverOutputThread();
};

#endif // VARLO_SERVERS_AUDIO_AUDIO_DRIVER_OUTPUT_THREAD_H
