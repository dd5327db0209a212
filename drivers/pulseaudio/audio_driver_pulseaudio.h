/*************************************************************************/
/*  audio_driver_pulseaudio.h                                            */
/*************************************************************************/
#ifndef VARLO_DRIVERS_PULSEAUDIO_AUDIO_DRIVER_PULSEAUDIO_H
#define VARLO_DRIVERS_PULSEAUDIO_AUDIO_DRIVER_PULSEAUDIO_H

// Sound output through the PulseAudio server's simple blocking interface:
// one playback stream of signed 16-bit little-endian stereo at 44100 Hz on
// the default server and device. One output thread pulls a period from the
// mixer and writes it whole with a blocking write, which paces the thread.
// A failed write ends the thread (no reconnection); the engine runs on
// without sound.

#include "servers/audio/audio_driver_output_thread.h"

struct pa_simple;

class AudioDriverPulseAudio : public AudioDriverOutputThread {
	// The playback stream while connected.
	pa_simple *pulse;

protected:
	bool pcm_open;

	virtual bool write_period() override;
	virtual void close_output() override;

public:
	// "PulseAudio".
	virtual const char *get_name() const override { return "PulseAudio"; }
	// Whether a server answers on the default address; none is spawned
	// for the question.
	virtual bool has_device() override;
	virtual Error init() override;

	AudioDriverPulseAudio();
	~AudioDriverPulseAudio();
};

#endif // VARLO_DRIVERS_PULSEAUDIO_AUDIO_DRIVER_PULSEAUDIO_H
