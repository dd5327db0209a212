/*************************************************************************/
/*  audio_driver_alsa.h                                                  */
/*************************************************************************/
#ifndef AUDIO_DRIVER_ALSA_H
#define AUDIO_DRIVER_ALSA_H

// Sound output on the ALSA playback device "default": interleaved signed
// 16-bit little-endian stereo near 44100 Hz, two periods of a power of two
// frames each. One output thread pulls a period from the mixer and writes it
// with a blocking write, which paces the thread; underruns and suspends are
// recovered silently, anything else ends the thread and the engine runs on
// without sound.

#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "servers/audio/audio_server_sw.h"

#include <alsa/asoundlib.h>

#include <atomic>

class AudioDriverALSA : public AudioDriverSW {
	// The output thread and the lock the mixer state is guarded by; null
	// until init and after finish.
	Thread *thread;
	Mutex *mutex;

	// The playback handle while the device is open.
	snd_pcm_t *pcm_handle;

	// One period as the mixer makes it and as the device takes it,
	// buffer_size x channels samples each, interleaved.
	int32_t *samples_in;
	int16_t *samples_out;

protected:
	// Frames per second: 44100 asked for, then what the device grants.
	unsigned int mix_rate;
	OutputFormat output_format;
	// Frames per period, as the device granted it.
	snd_pcm_uframes_t buffer_size;
	int channels;

	// Flags one thread writes and the other polls once per period.
	std::atomic<bool> active;
	std::atomic<bool> thread_exited;
	std::atomic<bool> exit_thread;
	bool pcm_open;

private:
	// The output loop, one period per turn; p_udata is the driver.
	static void thread_func(void *p_udata);
	// Writes one period of samples_out; false once the thread must stop.
	bool write_period();
	// Releases the device and the sample arrays.
	void release();

public:
	// "ALSA".
	virtual const char *get_name() const override { return "ALSA"; }
	virtual Error init() override;
	virtual void start() override;
	virtual int get_mix_rate() const override;
	virtual OutputFormat get_output_format() const override;
	// Do nothing before init and after finish.
	virtual void lock() override;
	virtual void unlock() override;
	// Nothing when init did not start a thread.
	virtual void finish() override;

	AudioDriverALSA();
	~AudioDriverALSA();
};

#endif // AUDIO_DRIVER_ALSA_H
