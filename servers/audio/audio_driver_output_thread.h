/*************************************************************************/
/*  audio_driver_output_thread.h                                         */
/*************************************************************************/
#ifndef VARLO_SERVERS_AUDIO_AUDIO_DRIVER_OUTPUT_THREAD_H
#define VARLO_SERVERS_AUDIO_AUDIO_DRIVER_OUTPUT_THREAD_H

// What the stereo 16-bit drivers share once their device is open: the output
// thread, the recursive lock the mixer state is guarded by, the two period
// buffers and the flags the two threads poll. A driver opens its device in
// init, sets mix_rate and buffer_size, and calls start_output; its thread
// then pulls one period from the mixer (silence until start), narrows it to
// 16 bits and hands it to write_period, which blocks on the device.

#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "servers/audio/audio_driver_sw.h"

#include <atomic>
#include <stddef.h>

class AudioDriverOutputThread : public AudioDriverSW {
	// The output thread and the lock the mixer state is guarded by; null
	// until start_output and after finish.
	Thread *thread;
	Mutex *mutex;

	// The output loop, one period per turn; p_udata is the driver.
	static void thread_func(void *p_udata);

protected:
	// One period as the mixer makes it and as the device takes it,
	// buffer_size x channels samples each, interleaved.
	int32_t *samples_in;
	int16_t *samples_out;

	// Frames per second, as the device runs.
	unsigned int mix_rate;
	OutputFormat output_format;
	// Frames per period.
	size_t buffer_size;
	int channels;

	// Flags one thread writes and the other polls once per period.
	std::atomic<bool> active;
	std::atomic<bool> thread_exited;
	std::atomic<bool> exit_thread;

	// Back to the state before init: stereo at 44100 Hz, nothing allocated.
	void reset_output();
	// Allocates the period buffers and starts the thread. When the thread
	// cannot start, closes the device too (nobody else would: finish keys
	// on the thread) and returns ERR_CANT_CREATE.
	Error start_output();
	// Ends the thread for good after a device error, with p_message (one
	// line, newline included) on the error output.
	void fail_output(const char *p_message, const char *p_detail);

	// Writes one period of samples_out; false once the thread must stop.
	virtual bool write_period() = 0;
	// Closes the device; called once the thread is gone.
	virtual void close_output() = 0;

public:
	virtual void start() override;
	virtual int get_mix_rate() const override;
	virtual OutputFormat get_output_format() const override;
	// Do nothing before init and after finish.
	virtual void lock() override;
	virtual void unlock() override;
	// Nothing when init did not start a thread. A driver's destructor calls
	// it, while its close_output is still there to call.
	virtual void finish() override;

	AudioDriverOutputThread();
	virtual ~AudioDriverOutputThread();
};

#endif // VARLO_SERVERS_AUDIO_AUDIO_DRIVER_OUTPUT_THREAD_H
