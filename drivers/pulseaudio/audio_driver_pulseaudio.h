/*************************************************************************/
/*  audio_driver_pulseaudio.h                                            */
/*************************************************************************/
#ifndef AUDIO_DRIVER_PULSEAUDIO_H
#define AUDIO_DRIVER_PULSEAUDIO_H

// Sound output through the PulseAudio server's simple blocking interface:
// one playback stream of signed 16-bit little-endian stereo at 44100 Hz on
// the default server and device. One output thread pulls a period from the
// mixer and writes it whole with a blocking write, which paces the thread.
// A failed write ends the thread (no reconnection); the engine runs on
// without sound.

#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "servers/audio/audio_server_sw.h"

#include <atomic>

struct pa_simple;

class AudioDriverPulseAudio : public AudioDriverSW {
	// The output thread and the lock the mixer state is guarded by; null
	// until init and after finish.
	Thread *thread;
	Mutex *mutex;

	// The playback stream while connected.
	pa_simple *pulse;

	// One period as the mixer makes it and as the server takes it,
	// buffer_size x channels samples each, interleaved.
	int32_t *samples_in;
	int16_t *samples_out;

protected:
	// Frames per second; the server converts whatever its device runs at.
	unsigned int mix_rate;
	OutputFormat output_format;
	// Frames per period.
	unsigned int buffer_size;
	int channels;

	// Flags one thread writes and the other polls once per period.
	std::atomic<bool> active;
	std::atomic<bool> thread_exited;
	std::atomic<bool> exit_thread;
	bool pcm_open;

private:
	// The output loop, one period per turn; p_udata is the driver.
	static void thread_func(void *p_udata);
	// Disconnects and frees the sample arrays.
	void release();

public:
	// "PulseAudio".
	virtual const char *get_name() const override { return "PulseAudio"; }
	virtual Error init() override;
	virtual void start() override;
	virtual int get_mix_rate() const override;
	virtual OutputFormat get_output_format() const override;
	// Do nothing before init and after finish.
	virtual void lock() override;
	virtual void unlock() override;
	// Nothing when init did not start a thread.
	virtual void finish() override;

	AudioDriverPulseAudio();
	~AudioDriverPulseAudio();
};

#endif // AUDIO_DRIVER_PULSEAUDIO_H
